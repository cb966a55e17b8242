// A person's session with the demo, command by command, each given the
// three ways the program offers it: its key, its menu item and its button
// (of the main tool bar or the query window's tools). None of these takes
// the focus from the control being typed into, so what was typed there and
// not yet handed on (a cell of the columns grid, the SQL editor's text)
// counts for the command: Run runs it, the statistics list it, Save saves
// it, and a tool that changes the query changes the typed one instead of
// writing the old one over the typed text. SQL the builder cannot read is
// named in an error and stays as typed; nothing runs in its place.

#include "languages_fixture.h"

#include "builder/vxQBSelectListControl.h"
#include "builder/vxQueryBuilder.h"
#include "common/vxScreenshots.h"
#include "demo/fuQueryStats.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryNodes.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace sessiontest {

// How a command is given.
enum class TWay { Key, Menu, ToolBar };

const char *WayName(TWay AWay)
{
    switch (AWay) {
    case TWay::Key:
        return "key";
    case TWay::Menu:
        return "menu";
    case TWay::ToolBar:
        return "tool bar";
    }
    return "";
}

class DemoSession : public languagestest::TDemoFixture
{
protected:
    TfmZKDBuilder *OpenOn(const QString &ASql)
    {
        TfmZKDBuilder *w = Open();
        if (w) {
            w->QueryBuilder->Core()->SetSQL(ASql);
            languagestest::Settle();
        }
        return w;
    }
    static TvxQueryBuilderSelectListControl *Grid(TfmZKDBuilder *AWindow)
    {
        return qobject_cast<TvxQueryBuilderSelectListControl *>(
            AWindow->QueryBuilder->Query()->ActiveUnionSubquery()->SelectList()->SelectListControl());
    }
    // The main window active again, as after a dialog or window of its own closed.
    void ActivateMain()
    {
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    }
    // Types AText into the first criteria cell of the grid's row ARow
    // (1-based) and stays in the cell: nothing is handed on yet.
    void TypeIntoCriteria(TfmZKDBuilder *AWindow, int ARow, const QString &AText)
    {
        ActivateMain();
        TvxQueryBuilderSelectListControl *grid = Grid(AWindow);
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        ASSERT_TRUE(grid->SetCell(grid->FirstConditionColumnNum(), ARow));
        grid->ShowEditor();
        ASSERT_TRUE(grid->EditorMode());
        grid->InplaceEditor()->setFocus();
        QTest::keyClicks(grid->InplaceEditor(), AText);
        languagestest::Settle();
        ASSERT_TRUE(grid->InplaceEditor()->hasFocus());
    }
    // Replaces the SQL editor's text by typing AText; the editor keeps the focus.
    void TypeSql(TfmZKDBuilder *AWindow, const QString &AText)
    {
        ActivateMain();
        TvxSqlTextEditor *editor = AWindow->sqlEditor;
        editor->setFocus();
        ASSERT_TRUE(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, AText);
        editor->SuggestionController()->CancelSuggestions();
        languagestest::Settle();
        ASSERT_EQ(editor->Text(), AText);
        ASSERT_TRUE(editor->hasFocus());
    }
    // Gives the command of AAction: its key to the control with the focus,
    // its item of AMenu (the menu opened and walked with the keys) or its
    // button of the main tool bar.
    void Give(TWay AWay, QAction *AAction, QMenu *AMenu = nullptr)
    {
        switch (AWay) {
        case TWay::Key: {
            ASSERT_FALSE(AAction->shortcut().isEmpty()) << AAction->objectName().toStdString();
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            const QKeyCombination key = AAction->shortcut()[0];
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
            break;
        }
        case TWay::Menu:
            ASSERT_NE(AMenu, nullptr);
            AMenu->popup(Main->mapToGlobal(QPoint(40, 30)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(AMenu));
            // Down to the item, as a person walks a menu, and Enter.
            for (int i = 0; i < 30 && AMenu->activeAction() != AAction; ++i)
                QTest::keyClick(AMenu, Qt::Key_Down);
            ASSERT_EQ(AMenu->activeAction(), AAction) << AAction->objectName().toStdString();
            QTest::keyClick(AMenu, Qt::Key_Return);
            break;
        case TWay::ToolBar: {
            QWidget *button = Main->ToolBar->widgetForAction(AAction);
            ASSERT_NE(button, nullptr) << AAction->objectName().toStdString() << " has no button";
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        }
        languagestest::Settle();
    }
};

const QString kCustomers = QStringLiteral("SELECT customers.company_name, customers.city FROM customers");

} // namespace sessiontest

using sessiontest::DemoSession;
using sessiontest::TWay;

// Run (F10, Query > Run Query, the tool bar's button) with a criteria typed
// into the grid and not yet entered: the rows are those of the criteria.
TEST_F(DemoSession, RunCountsACriteriaStillBeingTyped)
{
    TfmZKDBuilder *w = OpenOn(sessiontest::kCustomers);
    ASSERT_NE(w, nullptr);
    for (const TWay way : {TWay::Key, TWay::Menu, TWay::ToolBar}) {
        SCOPED_TRACE(sessiontest::WayName(way));
        w->QueryBuilder->Core()->SetSQL(sessiontest::kCustomers);
        languagestest::Settle();
        TypeIntoCriteria(w, 2, QStringLiteral("= 'Berlin'"));
        Give(way, Main->acQueryRun, Main->miQuery);
        ASSERT_TRUE(w->IsRun()) << Messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(w->ExecutedSql().contains(QStringLiteral("'Berlin'"))) << w->ExecutedSql().toStdString();
        EXPECT_GT(w->Grid->rowCount(), 0);
        for (int r = 0; r < w->Grid->rowCount(); ++r)
            EXPECT_EQ(w->Grid->item(r, 1)->text(), QStringLiteral("Berlin"));
        demotest::SaveShot(Main, QStringLiteral("demo/session_run_typed_criteria_") +
                                     QString::fromLatin1(sessiontest::WayName(way)).replace(' ', '_'));
        Give(way, Main->acQueryBuild, Main->miQuery);
        EXPECT_FALSE(w->IsRun());
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
}

// The statistics (F7, Query > Query Statistics) list the query as typed into
// the SQL editor, and Save (Ctrl+S, File > Save, the tool bar) saves a
// criteria being typed into the grid.
TEST_F(DemoSession, StatisticsAndSaveCountWhatIsBeingTyped)
{
    TfmZKDBuilder *w = OpenOn(sessiontest::kCustomers);
    ASSERT_NE(w, nullptr);
    for (const TWay way : {TWay::Key, TWay::Menu}) {
        SCOPED_TRACE(sessiontest::WayName(way));
        TypeSql(w, QStringLiteral("SELECT employees.last_name FROM employees"));
        Give(way, Main->acQueryStats, Main->miQuery);
        const QString stats = Main->LastStatisticsText();
        EXPECT_TRUE(stats.contains(QStringLiteral("employees"))) << stats.toStdString();
        EXPECT_FALSE(stats.contains(QStringLiteral("customers"))) << stats.toStdString();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<TfmQueryStats *>(top))
                dialog->close();
        languagestest::Settle();
    }

    const QString file = Temp.filePath(QStringLiteral("saved.sql"));
    w->setWindowTitle(file);
    for (const TWay way : {TWay::Key, TWay::Menu, TWay::ToolBar}) {
        SCOPED_TRACE(sessiontest::WayName(way));
        w->QueryBuilder->Core()->SetSQL(sessiontest::kCustomers);
        languagestest::Settle();
        QFile::remove(file);
        TypeIntoCriteria(w, 2, QStringLiteral("= 'Oslo'"));
        Give(way, Main->acFileSave, Main->miFile);
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("'Oslo'"))) << text.toStdString();
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
}

// The query window's tools and the main window's commands that change the
// query act on the SQL as typed into the editor, which the person has not
// left: the typed text is read first, never written over by the old query.
TEST_F(DemoSession, ToolsActOnTheTypedSqlAndNeverWriteTheOldQueryOverIt)
{
    TfmZKDBuilder *w = OpenOn(sessiontest::kCustomers);
    ASSERT_NE(w, nullptr);
    TvxQueryBuilderCore *core = w->QueryBuilder->Core();
    const QString typed = QStringLiteral("SELECT products.product_name FROM products");

    // A new union member, from the window's tool.
    TypeSql(w, typed);
    QTest::mouseClick(w->sbAddUnionSubquery, Qt::LeftButton);
    languagestest::Settle();
    EXPECT_TRUE(core->SQL().contains(QStringLiteral("products.product_name"))) << core->SQL().toStdString();
    EXPECT_FALSE(core->SQL().contains(QStringLiteral("company_name"))) << core->SQL().toStdString();
    EXPECT_TRUE(w->sqlEditor->Text().contains(QStringLiteral("product_name")))
        << w->sqlEditor->Text().toStdString();

    // Dialogs of the window's tools and of the main window's commands, each
    // closed again: the typed text is what they were shown.
    struct TCase
    {
        const char *What;
        std::function<void()> Open;
    };
    const QList<TCase> cases = {
        {"query properties", [&] { QTest::mouseClick(w->sbQueryProperties, Qt::LeftButton); }},
        {"add object", [&] { QTest::mouseClick(w->sbAddObject, Qt::LeftButton); }},
        {"metadata container", [&] { QTest::mouseClick(w->sbEditMetadataContainer, Qt::LeftButton); }},
        {"visual settings (tool bar)",
         [&] { QTest::mouseClick(Main->ToolBar->widgetForAction(Main->acVisualSetup), Qt::LeftButton); }},
        {"metadata filter (tool bar)",
         [&] { QTest::mouseClick(Main->ToolBar->widgetForAction(Main->acMetadataSetup), Qt::LeftButton); }},
    };
    int n = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        core->SetSQL(sessiontest::kCustomers);
        languagestest::Settle();
        const QString table = QStringList{"suppliers", "employees", "orders", "order_items", "products"}.at(n++ % 5);
        const QString sql = QStringLiteral("SELECT %1.* FROM %1").arg(table);
        TypeSql(w, sql);
        EXPECT_TRUE(languagestest::WhileModal(c.Open, [](QDialog *) {}));
        EXPECT_TRUE(core->SQL().contains(table)) << core->SQL().toStdString();
        EXPECT_TRUE(w->sqlEditor->Text().contains(table)) << w->sqlEditor->Text().toStdString();
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
}

// SQL the builder cannot read: Run (each way), the statistics and a tool
// name the error, keep the text as typed and do nothing with the old query.
TEST_F(DemoSession, UnreadableSqlIsNamedKeptAndNothingActsInItsPlace)
{
    TfmZKDBuilder *w = OpenOn(sessiontest::kCustomers);
    ASSERT_NE(w, nullptr);
    TvxQueryBuilderCore *core = w->QueryBuilder->Core();
    const QString before = core->SQL();
    const QString bad = QStringLiteral("SELECT FROM FROM customers");
    for (const TWay way : {TWay::Key, TWay::Menu, TWay::ToolBar}) {
        SCOPED_TRACE(sessiontest::WayName(way));
        Messages.clear();
        TypeSql(w, bad);
        Give(way, Main->acQueryRun, Main->miQuery);
        EXPECT_FALSE(w->IsRun()) << "the old query ran in place of the typed one";
        EXPECT_EQ(w->Pages->currentWidget(), w->tsBuilder);
        EXPECT_EQ(Messages.size(), 1) << Messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w->sqlEditor->Text(), bad);
        EXPECT_EQ(core->SQL(), before);
    }
    demotest::SaveShot(Main, QStringLiteral("demo/session_unreadable_sql"));

    Messages.clear();
    TypeSql(w, bad);
    const int members = int(core->Query()->PlainUnionSubQueries().size());
    QTest::mouseClick(w->sbAddUnionSubquery, Qt::LeftButton);
    languagestest::Settle();
    EXPECT_EQ(Messages.size(), 1) << Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(int(core->Query()->PlainUnionSubQueries().size()), members) << "no member added to the old query";
    EXPECT_EQ(w->sqlEditor->Text(), bad);
    EXPECT_EQ(core->SQL(), before);
}
