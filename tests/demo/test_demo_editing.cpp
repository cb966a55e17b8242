// The demo's Edit commands and the SQL editor's exit, on the real windows:
// Ctrl+A/C/X/V, the Edit menu and the tool bar act on whatever control has
// the focus (the SQL editor, a grid's cell editor), enabled as that control
// allows; the SQL text goes to the builder when the focus moves to another
// control of the window, never when it moves to the editor's find dialog,
// a menu or another window.

#include "common/test_paths.h"
#include "demo_sample.h"
#include <gtest/gtest.h>

#include "builder/vxQBSelectListControl.h"
#include "builder/vxQueryBuilder.h"
#include "criteria/vxCriteriaBuilder.h"
#include "transformer/vxCriteriaItems.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDBuilder.h"
#include "demo/fuZKDDemoMain.h"
#include "demo/uSampleConnection.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "model/vxQueryBuilderCore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using demotest::kSample;
using demotest::Settle;

class DemoEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kSample)) << "build the demo's sample first (vxqb_demo_sample)";
        ASSERT_TRUE(Temp.isValid());
        const QString database = Temp.filePath(QStringLiteral("sample.sqlite"));
        ASSERT_TRUE(QFile::copy(kSample, database));
        SetConnectionsFile(Temp.filePath(QStringLiteral("connections.ini")));
        Factory = zkddemo::RegisterSampleConnection(database, Temp.filePath(QStringLiteral("connections.ini")));
        ASSERT_NE(Factory, nullptr);
        zkddemo::Prompts().ShowMessage = [this](const QString &AText) { Messages << AText; };
        zkddemo::Prompts().Confirm = [](const QString &) { return false; };
        zkddemo::CreateProcessForms();
        Main = zkddemo::MainForm();
        Main->resize(1280, 860);
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
        Window = Main->OpenQuery(QStringLiteral("Noname1"), zkddemo::SampleConnectionName(), Factory, false);
        ASSERT_NE(Window, nullptr);
        Settle();
        Editor = Window->sqlEditor;
    }
    void TearDown() override
    {
        zkddemo::FreeProcessForms();
        zkddemo::Prompts() = {};
        SetConnectionsFile(QString());
    }
    // The editor holds ASql as typed text: changed, not yet given to the builder.
    void TypeSql(const QString &ASql)
    {
        Editor->setFocus();
        ASSERT_TRUE(Editor->hasFocus());
        Editor->SetText(QString());
        QTest::keyClicks(Editor, ASql);
        Editor->SuggestionController()->CancelSuggestions();
        Settle();
    }
    bool Enabled(QAction *AAction) const { return AAction->isEnabled(); }

    QTemporaryDir Temp;
    TZKDBaseConnectionFactory *Factory = nullptr;
    TMainForm *Main = nullptr;
    TfmZKDBuilder *Window = nullptr;
    TvxSqlTextEditor *Editor = nullptr;
    QStringList Messages;
};

} // namespace

TEST_F(DemoEditing, ClipboardKeysMenuAndToolBarReachTheSqlEditor)
{
    TypeSql(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(Enabled(Main->acEditCopy)) << "nothing selected";
    EXPECT_FALSE(Enabled(Main->acEditCut));
    EXPECT_TRUE(Enabled(Main->acEditSelectAll));

    // Ctrl+A is the window's shortcut: it selects the editor's text, and typing replaces it.
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Editor->SelectedText(), QStringLiteral("SELECT 1"));
    EXPECT_TRUE(Enabled(Main->acEditCopy));
    EXPECT_TRUE(Enabled(Main->acEditCut));
    QTest::keyClick(Editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT 1"));
    QTest::keyClicks(Editor, QStringLiteral("SELECT 2"));
    Editor->SuggestionController()->CancelSuggestions();
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT 2"));

    // The menu's and the tool bar's actions (one action each) do the same.
    Main->acEditSelectAll->trigger();
    Main->acEditCut->trigger();
    EXPECT_EQ(Editor->Text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT 2"));
    EXPECT_FALSE(Enabled(Main->acEditSelectAll)) << "an empty text";
    EXPECT_TRUE(Enabled(Main->acEditPaste));
    Main->acEditPaste->trigger();
    Settle();
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT 2"));
    EXPECT_FALSE(Editor->IsSuggestionWindowVisible()) << "a paste opens no completion list";
    QTest::keyClick(Editor, Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT 2SELECT 2"));
    EXPECT_FALSE(Editor->IsSuggestionWindowVisible());

    // Read-only: no cut, no paste.
    Editor->Options()->SetReadOnly(true);
    Main->acEditSelectAll->trigger();
    EXPECT_TRUE(Enabled(Main->acEditCopy));
    EXPECT_FALSE(Enabled(Main->acEditCut));
    EXPECT_FALSE(Enabled(Main->acEditPaste));
    Editor->Options()->SetReadOnly(false);
}

TEST_F(DemoEditing, EditCommandsReachAGridCellEditor)
{
    Window->QueryBuilder->Core()->SetSQL(QStringLiteral("SELECT customers.company_name FROM customers"));
    Settle();
    auto *grid = Window->findChild<TvxQueryBuilderSelectListControl *>();
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    grid->SetCurrentItemIndex(0);
    ASSERT_TRUE(grid->SetCell(grid->AliasColumnNum(), grid->Row()));
    grid->FocusForEditing();
    Settle();
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr) << "the cell editor has the focus";
    cell->setText(QStringLiteral("name"));
    cell->deselect();
    Settle();
    EXPECT_FALSE(Enabled(Main->acEditCopy));
    Main->acEditSelectAll->trigger();
    EXPECT_EQ(cell->selectedText(), QStringLiteral("name"));
    Main->acEditCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("name"));
    Main->acEditCut->trigger();
    EXPECT_EQ(cell->text(), QString());
    Main->acEditPaste->trigger();
    EXPECT_EQ(cell->text(), QStringLiteral("name"));
}

TEST_F(DemoEditing, TheSqlTextGoesToTheBuilderOnlyWhenTheFocusMovesToAnotherControl)
{
    TypeSql(QStringLiteral("SELECT FROM FROM"));
    const QString before = Window->QueryBuilder->Core()->SQL();

    // The editor's find dialog: another window, no exit.
    Editor->ShowFindAndReplaceDialog();
    Settle();
    QWidget *find = QApplication::activeWindow();
    ASSERT_NE(find, nullptr);
    EXPECT_NE(find, Main) << "the find dialog is a window of its own";
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(" | ").toStdString();
    find->close();
    Settle();

    // The editor's context menu and the window losing the focus: no exit.
    Editor->setFocus();
    auto *menu = new QMenu(Editor);
    menu->addAction(QStringLiteral("item"));
    menu->popup(Editor->mapToGlobal(QPoint(10, 10)));
    Settle();
    menu->close();
    delete menu;
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.close();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    Settle();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(" | ").toStdString();
    EXPECT_EQ(Window->QueryBuilder->Core()->SQL(), before);

    // Another control of the window: the text is parsed, and its error shown once.
    Window->cbSyntaxProvider->setFocus();
    Settle();
    EXPECT_EQ(Messages.size(), 1) << Messages.join(" | ").toStdString();

    // A good text goes to the builder.
    Messages.clear();
    TypeSql(QStringLiteral("SELECT customers.company_name FROM customers"));
    Window->cbSyntaxProvider->setFocus();
    Settle();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(" | ").toStdString();
    EXPECT_TRUE(Window->QueryBuilder->Core()->SQL().contains(QStringLiteral("company_name")))
        << Window->QueryBuilder->Core()->SQL().toStdString();
}

// Leaving the editor with its find dialog open: the error box blocks no
// window (the find dialog stays usable) and covers none of the dialog.
TEST_F(DemoEditing, AnErrorLeavesTheEditorsFindDialogUsableAndInSight)
{
    TypeSql(QStringLiteral("SELECT FROM FROM"));
    Editor->ShowFindAndReplaceDialog();
    Settle();
    QWidget *find = QApplication::activeWindow();
    ASSERT_NE(find, nullptr);
    ASSERT_NE(find, Main);
    // Real boxes from here on; a modal one is recorded and closed.
    zkddemo::Prompts() = {};
    QStringList modal;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *blocking = QApplication::activeModalWidget()) {
            modal << QString::fromLatin1(blocking->metaObject()->className());
            blocking->close();
        }
    });
    watch.start();

    // The person goes back to the window and clicks another control.
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    Window->cbSyntaxProvider->setFocus();
    Settle();
    watch.stop();
    EXPECT_TRUE(modal.isEmpty()) << "a modal " << modal.join(QStringLiteral(", ")).toStdString()
                                 << " blocks the find dialog";

    QMessageBox *box = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr) << "the error is shown";
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_FALSE(box->text().isEmpty());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(box->frameGeometry().intersects(find->frameGeometry()))
        << "box " << box->frameGeometry().x() << "," << box->frameGeometry().y() << " "
        << box->frameGeometry().width() << "x" << box->frameGeometry().height() << ", find dialog "
        << find->frameGeometry().x() << "," << find->frameGeometry().y() << " " << find->frameGeometry().width()
        << "x" << find->frameGeometry().height();
    // Both are on the screen.
    const QRect screen = find->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box->frameGeometry()));
    // The find dialog still takes input: its window is not blocked.
    find->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(find));

    // A second error replaces the first box.
    QPointer<QMessageBox> first = box;
    Editor->setFocus();
    QTest::keyClicks(Editor, QStringLiteral(" x"));
    Editor->SuggestionController()->CancelSuggestions();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    Window->cbSyntaxProvider->setFocus();
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int boxes = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible())
            ++boxes;
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    find->close();
}

// Cell editors open while the query changes under them: the columns grid's
// editor when SQL is set and when its row goes, the criteria builder's
// value editor when the query is set again. Nothing crashes, the old text
// goes nowhere, and no view hears of an editor it does not hold (the
// demo's tests fail on that warning).
TEST_F(DemoEditing, CellEditorsOpenWhileTheQueryChanges)
{
    TvxQueryBuilderCore *core = Window->QueryBuilder->Core();
    core->SetSQL(QStringLiteral("SELECT customers.company_name, customers.city FROM customers"));
    Settle();
    // A query set anew has a grid of its own.
    const auto openAlias = [&](int ARow, const QString &AText) {
        auto *grid = Window->findChild<TvxQueryBuilderSelectListControl *>();
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        grid->SetCurrentItemIndex(ARow);
        ASSERT_TRUE(grid->SetCell(grid->AliasColumnNum(), grid->Row()));
        grid->FocusForEditing();
        Settle();
        auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(cell, nullptr);
        cell->setText(AText);
    };
    const auto leave = [&] {
        Window->cbSyntaxProvider->setFocus();
        Settle();
    };
    openAlias(1, QStringLiteral("town"));
    core->SetSQL(QStringLiteral("SELECT orders.order_id FROM orders"));
    Settle();
    leave();
    EXPECT_FALSE(core->SQL().contains(QStringLiteral("town"))) << core->SQL().toStdString();

    core->SetSQL(QStringLiteral("SELECT customers.company_name, customers.city FROM customers"));
    Settle();
    openAlias(1, QStringLiteral("town"));
    core->SetSQL(QStringLiteral("SELECT customers.company_name FROM customers"));
    Settle();
    leave();
    EXPECT_FALSE(core->SQL().contains(QStringLiteral("town"))) << core->SQL().toStdString();

    // The criteria builder of a run query.
    core->SetSQL(QStringLiteral("SELECT customers.company_name, customers.city FROM customers"));
    Settle();
    Window->SetIsRun(true);
    Settle();
    TvxCriteriaBuilder *criteria = Window->vxCriteriaBuilder1;
    ASSERT_NE(criteria, nullptr);
    TvxJunctionItem *root = criteria->Root();
    ASSERT_NE(root, nullptr);
    QTest::mouseClick(criteria->PlusLabel(root), Qt::LeftButton);
    Settle();
    QComboBox *picker = criteria->ColumnPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_GE(picker->count(), 1);
    picker->setCurrentIndex(0);
    QTest::keyClick(picker, Qt::Key_Return);
    Settle();
    auto *item = qobject_cast<TvxConditionItem *>(root->Items()->GetItem(0));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(criteria->ValueLabel(item, 1), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(criteria->ValueEditor() && criteria->ValueEditor()->isVisible());
    criteria->ValueEditor()->setText(QStringLiteral("x"));
    Window->SetIsRun(false);
    core->SetSQL(QStringLiteral("SELECT orders.order_id FROM orders"));
    Settle();
    leave();
    Window->SetIsRun(true);
    Settle();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(" | ").toStdString();
}
