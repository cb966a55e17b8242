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
#include "builder/vxQBTreeViews.h"
#include "builder/vxQueryBuilder.h"
#include "common/vxScreenshots.h"
#include "demo/fuQueryStats.h"
#include "demo/fuZKDConnect.h"
#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDEditODBCConnection.h"
#include "demo/fuZKDForms.h"
#include "widgets/vxMenuAccelerators.h"
#include "demo/fuZKDMetadata.h"
#include "demo/fuZKDOptions.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSQLBuilderPlainText.h"
#include "model/vxQueryNodes.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <QAbstractSpinBox>
#include <QHash>
#include <QRadioButton>
#include <QTabWidget>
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

namespace sessiontest {

// The menus of the bar with what their opening builds (the language list,
// the window list) in place.
QList<QMenu *> BuiltMenus(TMainForm *AMain)
{
    QList<QMenu *> menus;
    for (QAction *title : AMain->menuBar()->actions())
        if (QMenu *menu = title->menu()) {
            Q_EMIT menu->aboutToShow();
            menus.append(menu);
        }
    return menus;
}

// One line per text of AActions without an accelerator, or with one an
// earlier text of them already uses.
QStringList AcceleratorFaults(const QString &AWhere, const QList<QAction *> &AActions)
{
    QStringList faults;
    QHash<QChar, QString> used;
    for (QAction *action : AActions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QChar key = vxMenuMnemonic(action->text());
        if (key.isNull())
            faults << QStringLiteral("%1: \"%2\" has no accelerator").arg(AWhere, action->text());
        else if (used.contains(key.toCaseFolded()))
            faults << QStringLiteral("%1: \"%2\" takes the accelerator of \"%3\"")
                          .arg(AWhere, action->text(), used.value(key.toCaseFolded()));
        else
            used.insert(key.toCaseFolded(), action->text());
    }
    return faults;
}

} // namespace sessiontest

// Every menu and every menu command is reached with the keyboard: each has
// an accelerator of its own in its menu (the language and window lists
// included), in English and in every built-in language.
TEST_F(DemoSession, EveryMenuCommandHasAnAcceleratorOfItsOwnInEveryLanguage)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    QStringList languages{QString()};
    for (int i = 0; i < LanguageManager()->LanguagesCount(); ++i)
        languages << LanguageManager()->GetLanguage(i)->LanguageName();
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        if (language.isEmpty())
            Main->miDefault->trigger();
        else
            ASSERT_TRUE(languagestest::ChooseLanguage(Main, language));
        languagestest::Settle();
        QStringList faults = sessiontest::AcceleratorFaults(QStringLiteral("menu bar"), Main->menuBar()->actions());
        for (QMenu *menu : sessiontest::BuiltMenus(Main))
            faults += sessiontest::AcceleratorFaults(menu->title(), menu->actions());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    Main->miDefault->trigger();
    languagestest::Settle();
}

// The commands that had no key of their own, given by their accelerators
// only (Alt and the menu's letter, then the command's letter), as a person
// without a mouse does: Parse Query, Query Statistics and a language.
TEST_F(DemoSession, AcceleratorsGiveTheCommandsThatHaveNoKey)
{
    TfmZKDBuilder *w = OpenOn(sessiontest::kCustomers);
    ASSERT_NE(w, nullptr);
    const auto give = [&](QMenu *AMenu, QAction *AAction) {
        const QChar menuKey = vxMenuMnemonic(AMenu->title());
        const QChar key = vxMenuMnemonic(AAction->text());
        ASSERT_FALSE(menuKey.isNull() || key.isNull()) << AAction->text().toStdString();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, menuKey.toLatin1(), Qt::AltModifier);
        languagestest::Settle();
        ASSERT_TRUE(AMenu->isVisible()) << "Alt+" << menuKey.toLatin1() << " opens " << AMenu->title().toStdString();
        QTest::keyClick(AMenu, key.toLatin1());
        languagestest::Settle();
        EXPECT_FALSE(AMenu->isVisible());
    };
    // Parse Query reads the text typed into the editor.
    TypeSql(w, QStringLiteral("SELECT employees.last_name FROM employees"));
    give(Main->miQuery, Main->acQueryParse);
    EXPECT_TRUE(w->QueryBuilder->Core()->SQL().contains(QStringLiteral("employees")))
        << w->QueryBuilder->Core()->SQL().toStdString();
    // The statistics.
    give(Main->miQuery, Main->acQueryStats);
    EXPECT_TRUE(Main->LastStatisticsText().contains(QStringLiteral("employees")));
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TfmQueryStats *>(top))
            dialog->close();
    languagestest::Settle();
    // A language from the Languages menu, and back to the default.
    ActivateMain();
    w->sqlEditor->setFocus();
    Main->BuildLanguagesMenu();
    QAction *german = nullptr;
    for (QAction *item : Main->miLanguages->actions())
        if (vxPlainMenuText(item->text()) == QLatin1String("German"))
            german = item;
    ASSERT_NE(german, nullptr);
    give(Main->miLanguages, german);
    ASSERT_NE(LanguageManager()->CurrentLanguage(), nullptr);
    EXPECT_EQ(LanguageManager()->CurrentLanguage()->LanguageName(), QStringLiteral("German"));
    ActivateMain();
    w->sqlEditor->setFocus();
    give(Main->miLanguages, Main->miDefault);
    EXPECT_EQ(LanguageManager()->CurrentLanguageIndex(), -1);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
}

namespace sessiontest {

QString FocusName(const QWidget *AWidget)
{
    if (!AWidget)
        return QStringLiteral("(none)");
    QStringList names;
    for (const QWidget *w = AWidget; w && names.size() < 3; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            names.prepend(w->objectName());
    return QString::fromLatin1(AWidget->metaObject()->className()) + QLatin1Char(' ') + names.join(QLatin1Char('.'));
}

// The controls Tab reaches from AStart, in order, until the focus comes
// back to AStart (or stays put, or ALimit steps went by). A control that
// takes Tab for itself (a text editor, a grid moving between its cells) is
// left with Ctrl+Tab, as such controls are.
QList<QWidget *> TabChain(QWidget *AStart, Qt::KeyboardModifiers AModifiers = Qt::NoModifier, int ALimit = 80)
{
    QList<QWidget *> chain{AStart};
    AStart->setFocus(Qt::TabFocusReason);
    languagestest::Settle();
    for (int i = 0; i < ALimit; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        QTest::keyClick(focus, Qt::Key_Tab, AModifiers);
        languagestest::Settle();
        QWidget *next = QApplication::focusWidget();
        if (next == focus) {
            QTest::keyClick(focus, Qt::Key_Tab, AModifiers | Qt::ControlModifier);
            languagestest::Settle();
            next = QApplication::focusWidget();
        }
        if (next == AStart || next == focus)
            break;
        chain.append(next);
    }
    return chain;
}

// The controls of ATop a person can reach with Tab: shown, enabled, taking
// the focus from the keyboard, and not the inner part of another control.
QList<QWidget *> TabControls(QWidget *ATop)
{
    QList<QWidget *> controls;
    for (QWidget *w : ATop->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(ATop) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        bool inner = false;
        for (QWidget *p = w->parentWidget(); p && p != ATop; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView *>(p) || qobject_cast<QComboBox *>(p) ||
                qobject_cast<QAbstractSpinBox *>(p) || !p->isEnabled())
                inner = true;
        // Of a group of radio buttons Tab stops at the one ticked (the
        // arrows move between them).
        if (auto *radio = qobject_cast<QRadioButton *>(w); radio && radio->autoExclusive() && !radio->isChecked())
            for (QRadioButton *other : radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
                if (other != radio && other->isChecked() && other->isVisibleTo(ATop))
                    inner = true;
        if (!inner)
            controls.append(w);
    }
    return controls;
}

} // namespace sessiontest

// Each dialog of the program, walked with Tab: every control a person can
// use is reached, and the walk comes round to where it began.
TEST_F(DemoSession, TabReachesEveryControlOfEachDialog)
{
    TfmZKDBuilder *w = OpenOn(sessiontest::kCustomers);
    ASSERT_NE(w, nullptr);
    const auto check = [](QWidget *ADialog, const QString &AName) {
        const QList<QWidget *> controls = sessiontest::TabControls(ADialog);
        ASSERT_FALSE(controls.isEmpty()) << AName.toStdString();
        const QList<QWidget *> chain = sessiontest::TabChain(controls.first());
        QStringList missed, names;
        for (QWidget *c : chain)
            names << sessiontest::FocusName(c);
        for (QWidget *c : controls)
            if (!chain.contains(c))
                missed << sessiontest::FocusName(c);
        EXPECT_TRUE(missed.isEmpty()) << AName.toStdString() << ": not reached by Tab:\n  "
                                      << missed.join(QStringLiteral("\n  ")).toStdString() << "\nwalk:\n  "
                                      << names.join(QStringLiteral("\n  ")).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), controls.first())
            << AName.toStdString() << ": Tab does not come round:\n  " << names.join(QStringLiteral("\n  ")).toStdString();
    };
    const auto show = [](QWidget *ADialog) {
        ADialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ADialog));
        ADialog->activateWindow();
        QTest::qWaitForWindowActive(ADialog);
        languagestest::Settle();
    };
    TfmZKDOptions *options = zkddemo::OptionsDialog();
    options->QueryBuilder = w->QueryBuilder;
    options->SQLBuilder = w->vxSQLBuilderPlainText;
    show(options);
    for (int page = 0; page < options->PageControl->count(); ++page) {
        options->PageControl->setCurrentIndex(page);
        languagestest::Settle();
        check(options, QStringLiteral("options page %1").arg(page));
    }
    options->hide();
    TfmZKDMetadata *metadata = zkddemo::MetadataDialog();
    metadata->QueryBuilder = w->QueryBuilder;
    show(metadata);
    for (int page = 0; page < metadata->PageControl->count(); ++page) {
        metadata->PageControl->setCurrentIndex(page);
        languagestest::Settle();
        check(metadata, QStringLiteral("metadata page %1").arg(page));
    }
    metadata->hide();
    {
        TfmZKDConnect connect;
        show(&connect);
        check(&connect, QStringLiteral("connect"));
        TfmZKDEditConnection edit(&connect, ctFireDAC);
        show(&edit);
        check(&edit, QStringLiteral("edit connection"));
        TfmZKDEditODBCConnection odbc(&connect);
        show(&odbc);
        check(&odbc, QStringLiteral("ODBC connection"));
    }
    EXPECT_TRUE(languagestest::WhileModal([&] { w->sbAddObject->click(); },
                                          [&](QDialog *ADialog) { check(ADialog, QStringLiteral("add object")); }));
    EXPECT_TRUE(languagestest::WhileModal([&] { w->sbQueryProperties->click(); },
                                          [&](QDialog *ADialog) { check(ADialog, QStringLiteral("query properties")); }));
}
