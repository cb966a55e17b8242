// The demo used as a person uses it, with the keys and the mouse only, on
// the sample database: the tree walked with the arrows and Enter adding
// tables, a join drawn from one box's field to another's, a grid cell
// typed into, the SQL text edited (the design follows), the dialect chosen
// with the keyboard (an error it meets is shown, never thrown through the
// event loop), and the query saved through the file dialog. A screenshot
// per step goes to build/screenshots/person/.

#include "languages_fixture.h"

#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQueryBuilder.h"
#include "common/vxScreenshots.h"
#include "criteria/vxCriteriaBuilder.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryNodes.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxEventGuard.h"

#include <QFileDialog>
#include <QMimeData>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidgetItemIterator>

namespace persontest {

class DemoPerson : public languagestest::TDemoFixture
{
protected:
    // Where a person's keys go: the focused control, else the main window.
    QWidget *Focused() const { return QApplication::focusWidget() ? QApplication::focusWidget() : Main; }
    // Errors of the event handlers go where the program sends them.
    void SetUp() override
    {
        languagestest::TDemoFixture::SetUp();
        fPreviousHandler = SetApplicationErrorHandler([this](const QString &AText) { Errors << AText; });
    }
    void TearDown() override
    {
        SetApplicationErrorHandler(fPreviousHandler);
        languagestest::TDemoFixture::TearDown();
    }
    TvxApplicationErrorHandler fPreviousHandler;
    QStringList Errors;
    void Shot(const QString &AName)
    {
        languagestest::Settle();
        demotest::SaveShot(Main, QStringLiteral("person/") + AName);
    }
    static TvxUnionSubQuery *Member(TfmZKDBuilder *AWindow)
    {
        return AWindow->QueryBuilder->Query()->ActiveUnionSubquery();
    }
    static QStringList SourceNames(TfmZKDBuilder *AWindow)
    {
        QStringList names;
        // The sample's objects are shown qualified with the default database.
        for (TvxDatasource *ds : Member(AWindow)->FromClause()->GetDatasources())
            names << ds->NameInQuery().section(QLatin1Char('.'), -1);
        return names;
    }
    static TvxDatasource *Source(TfmZKDBuilder *AWindow, const QString &AName)
    {
        for (TvxDatasource *ds : Member(AWindow)->FromClause()->GetDatasources())
            if (ds->NameInQuery() == AName || ds->NameInQuery().endsWith(QLatin1Char('.') + AName))
                return ds;
        return nullptr;
    }
    static TvxQueryBuilderDatasourceFieldsList *Fields(TfmZKDBuilder *AWindow, const QString &AName)
    {
        TvxDatasource *ds = Source(AWindow, AName);
        auto *box = ds ? dynamic_cast<TvxQueryBuilderDataSourceControl *>(ds->DSControl()) : nullptr;
        return box ? box->FieldsList() : nullptr;
    }
    static int Row(TvxQueryBuilderDatasourceFieldsList *AList, const QString &AField)
    {
        for (int i = 0; i < AList->Count(); ++i)
            if (AList->item(i)->text() == AField)
                return i;
        return -1;
    }
    // Walks the metadata tree with Down from its first node to the object
    // named AName, as a person does, and presses Enter.
    void AddWithTheKeys(TfmZKDBuilder *AWindow, const QString &AName)
    {
        TvxTreeViewMetadata *tree = AWindow->QueryBuilder->MetadataTree();
        ASSERT_TRUE(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_Home);
        for (int i = 0; i < 60; ++i) {
            TvxMetadataObject *object = TvxTreeViewMetadata::NodeMetadataObject(tree->currentItem());
            if (object && object->NameStrNotQuoted() == AName)
                break;
            QTest::keyClick(tree, Qt::Key_Down);
        }
        TvxMetadataObject *object = TvxTreeViewMetadata::NodeMetadataObject(tree->currentItem());
        ASSERT_TRUE(object && object->NameStrNotQuoted() == AName) << AName.toStdString();
        QTest::keyClick(tree, Qt::Key_Return);
        languagestest::Settle();
    }
    // Answers the file dialog that opens next with AFile.
    static void AnswerFileDialog(const QString &AFile, bool *ASeen)
    {
        QTimer::singleShot(50, [AFile, ASeen] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            *ASeen = true;
            dialog->selectFile(AFile);
            QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_Return);
        });
    }
};

} // namespace persontest

using persontest::DemoPerson;

TEST_F(DemoPerson, BuildsAndSavesAQueryWithTheKeysAndTheMouse)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    Shot(QStringLiteral("01_connected"));

    // The tree: a click on it, then the keys.
    TvxTreeViewMetadata *tree = w->QueryBuilder->MetadataTree();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    languagestest::Settle();
    ASSERT_TRUE(tree->hasFocus());
    AddWithTheKeys(w, QStringLiteral("customers"));
    AddWithTheKeys(w, QStringLiteral("orders"));
    AddWithTheKeys(w, QStringLiteral("employees"));
    EXPECT_EQ(SourceNames(w), (QStringList{"customers", "orders", "employees"}));
    Shot(QStringLiteral("02_three_tables_by_enter"));
    // Boxes added from the keys do not lie on one another.
    const QList<TvxDatasource *> sources = Member(w)->FromClause()->GetDatasources();
    for (int i = 0; i < sources.size(); ++i)
        for (int j = i + 1; j < sources.size(); ++j) {
            auto *a = dynamic_cast<QWidget *>(sources.at(i)->DSControl());
            auto *b = dynamic_cast<QWidget *>(sources.at(j)->DSControl());
            ASSERT_TRUE(a && b);
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << sources.at(i)->NameInQuery().toStdString() << " lies on " << sources.at(j)->NameInQuery().toStdString();
        }

    // A join drawn with the mouse from orders.ship_city to customers.city
    // (no foreign key joins them: the keys' links came with the tables).
    const int linksBefore = int(Member(w)->FromClause()->GetLinksRecursive().size());
    {
        TvxQueryBuilderDatasourceFieldsList *from = Fields(w, QStringLiteral("orders"));
        TvxQueryBuilderDatasourceFieldsList *to = Fields(w, QStringLiteral("customers"));
        ASSERT_TRUE(from && to);
        TvxDatasource *orders = Source(w, QStringLiteral("orders"));
        TvxMetadataField *field = nullptr;
        for (int i = 0; i < orders->Fields()->Count(); ++i)
            if (orders->Fields()->Items(i)->NameStr() == QLatin1String("ship_city"))
                field = orders->Fields()->Items(i);
        ASSERT_NE(field, nullptr);
        QMimeData data;
        data.setData(TvxQueryBuilderDatasourceFieldsList::FieldMimeType(),
                     TvxQueryBuilderDatasourceFieldsList::FieldMimeData(w->QueryBuilder, orders, field));
        const int row = Row(to, QStringLiteral("city"));
        ASSERT_GE(row, 0);
        const QPoint at = to->ItemRect(row).center();
        QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to->viewport(), &enter);
        QDragMoveEvent move(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to->viewport(), &drop);
        languagestest::Settle();
    }
    EXPECT_EQ(int(Member(w)->FromClause()->GetLinksRecursive().size()), linksBefore + 1);
    EXPECT_TRUE(w->GetCurrentEditorText().simplified().contains(QRegularExpression(
        QStringLiteral("orders\\.ship_city = customers\\.city|customers\\.city = orders\\.ship_city"))))
        << w->GetCurrentEditorText().toStdString();
    Shot(QStringLiteral("03_join_drawn"));

    // Fields ticked with the mouse, a criteria typed into the grid.
    for (const auto &[table, name] : {std::pair{"customers", "company_name"}, std::pair{"orders", "freight"}}) {
        TvxQueryBuilderDatasourceFieldsList *list = Fields(w, QLatin1String(table));
        ASSERT_NE(list, nullptr);
        const int row = Row(list, QLatin1String(name));
        ASSERT_GE(row, 0) << name;
        const QRect r = list->ItemRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + list->CheckWidth() / 2, r.center().y()));
        languagestest::Settle();
    }
    auto *grid = qobject_cast<TvxQueryBuilderSelectListControl *>(Member(w)->SelectList()->SelectListControl());
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    ASSERT_TRUE(grid->SetCell(grid->FirstConditionColumnNum(), 2));
    QTest::keyClick(grid, Qt::Key_F2);
    languagestest::Settle();
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(grid->InplaceEditor(), "> 100");
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    languagestest::Settle();
    EXPECT_TRUE(w->GetCurrentEditorText().contains(QStringLiteral("orders.freight > 100")))
        << w->GetCurrentEditorText().toStdString();
    Shot(QStringLiteral("04_grid_filled"));

    // The SQL text edited: a table added by hand; leaving the editor, the
    // design shows it.
    w->sqlEditor->setFocus();
    QTest::keyClick(w->sqlEditor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->sqlEditor,
                     "SELECT c.company_name, p.product_name FROM customers c, products p WHERE c.country = 'Norway'");
    w->sqlEditor->SuggestionController()->CancelSuggestions();
    languagestest::Settle();
    Shot(QStringLiteral("05_sql_typed"));
    tree->setFocus();
    languagestest::Settle();
    EXPECT_EQ(Member(w)->FromClause()->GetDatasources().size(), 2);
    EXPECT_TRUE(Source(w, QStringLiteral("customers")) || Source(w, QStringLiteral("c")));
    Shot(QStringLiteral("06_design_follows_the_text"));

    // The dialect chosen with the keyboard: the combo box's list, then Enter.
    // PostgreSQL's catalog questions are not SQLite's: the error is shown
    // (it does not escape the event loop), and the query stays.
    w->cbSyntaxProvider->setFocus();
    languagestest::Settle();
    QTest::keyClick(w->cbSyntaxProvider, Qt::Key_Down, Qt::AltModifier);
    languagestest::Settle();
    QAbstractItemView *list = w->cbSyntaxProvider->view();
    ASSERT_TRUE(list->isVisible());
    int postgres = -1;
    for (int i = 0; i < w->cbSyntaxProvider->count(); ++i)
        if (w->cbSyntaxProvider->itemText(i).contains(QStringLiteral("PostgreSQL")))
            postgres = i;
    ASSERT_GE(postgres, 0);
    for (int i = 0; i < 30 && list->currentIndex().row() != postgres; ++i)
        QTest::keyClick(list, list->currentIndex().row() < postgres ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    languagestest::Settle();
    EXPECT_EQ(w->cbSyntaxProvider->currentIndex(), postgres);
    EXPECT_LE(Errors.size(), 1) << Errors.join(QLatin1Char('\n')).toStdString();
    Errors.clear();
    EXPECT_EQ(Member(w)->FromClause()->GetDatasources().size(), 2) << "the query stays";
    Shot(QStringLiteral("07_dialect_postgresql"));

    // Saved (Ctrl+S asks for a name).
    const QString file = Temp.filePath(QStringLiteral("norway.sql"));
    const QString savedSql = w->GetCurrentEditorText();
    bool seen = false;
    AnswerFileDialog(file, &seen);
    w->QueryBuilder->setFocus();
    QTest::keyClick(Focused(), Qt::Key_S, Qt::ControlModifier);
    languagestest::Settle();
    ASSERT_TRUE(seen) << "Ctrl+S asks for a file name";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(w->windowTitle(), file);
    Shot(QStringLiteral("08_saved"));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}
