// The builder options dialog and its options file: defaults of a missing
// file, every option from the dialog to the builder and through the file to
// a new window, word wrap, Cancel, the layout clipboard, and the SQL text
// the layouts give.

#include <gtest/gtest.h>

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxSQLBuilder.h"
#include "demo/fuSQLBuilderOptions.h"
#include "demo/fuZKDOptions.h"
#include "demo_fixture.h"
#include "model/vxLinkPainters.h"
#include "model/vxQueryBuilderOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using demotest::TBuilderWindow;

namespace {

// Drives the options dialog against real builder windows and an ini file in a temporary directory
// that belongs to a single test. Settings take two routes: constructing a dialog reads the file
// into its controls, while showing it loads the controls from the builder it points to. They leave
// through OK or SaveSettingsToObject, which write to the builder, and through SaveOptions or the
// save-defaults button, which write the file. The builder pointers have to be set before showing
// or saving to objects, and edits have to come after showing, since the loading would overwrite
// them.
class OptionsDialog : public ::testing::Test
{
protected:
    // The path lies inside Dir, so it is the same for every dialog of one test. That lets a second
    // dialog read what the first one wrote, and no file exists until a test creates it.
    QString FileName() const { return Dir.filePath(QStringLiteral("options.ini")); }
    // The dialog has no parent, so the returned pointer is its sole owner. The file is read during
    // construction, so anything a test wants the dialog to find must be on disk before this call.
    std::unique_ptr<TfmZKDOptions> NewDialog() { return std::make_unique<TfmZKDOptions>(nullptr, FileName()); }
    // Shows the dialog on AWindow and closes it with AButton.
    static void ShowAndClose(TfmZKDOptions &ADialog, TBuilderWindow &AWindow, QPushButton *AButton,
                             const std::function<void()> &AEdit = {})
    {
        // Both pointers are set before show() because showing fills the controls from these two
        // objects. They stay set afterwards, so a test that moves on to another window has to
        // assign them again.
        ADialog.QueryBuilder = AWindow.Builder.get();
        ADialog.SQLBuilder = AWindow.SQLBuilder.get();
        ADialog.show();
        // A failed ASSERT in this helper returns from the helper only. The calling test records
        // the failure but carries on with its next statement.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ADialog));
        // The edit runs between loading and closing. Changes made to the controls before show()
        // would be replaced by the builder's values, as the Cancel test shows with a border width
        // of 7 taken from the window.
        if (AEdit)
            AEdit();
        // AButton must belong to ADialog. The click is handled synchronously, so the dialog must
        // already be hidden when the next line checks it.
        QTest::mouseClick(AButton, Qt::LeftButton);
        ASSERT_FALSE(ADialog.isVisible());
    }
    // Removed with its contents when the fixture is destroyed. Google Test builds a new fixture
    // for each test, so no options file carries over from one test to another.
    QTemporaryDir Dir;
};

TEST_F(OptionsDialog, MissingFileGivesTheDefaultsAndIsNotCreated)
{
    auto dialog = NewDialog();
    TfmZKDOptions &d = *dialog;
    EXPECT_TRUE(d.checkAllowSleepMode->isChecked());
    EXPECT_FALSE(d.checkParsingErrorOnUnknownObjects->isChecked());
    EXPECT_FALSE(d.checkShowTreePane->isChecked());
    EXPECT_TRUE(d.checkShowMTreePane->isChecked());
    EXPECT_TRUE(d.checkShowColumnsPane->isChecked());
    EXPECT_EQ(d.editSplitVertical->value(), 2);
    EXPECT_EQ(d.editSplitHorizontal->value(), 6);
    EXPECT_EQ(d.editBorderWidth->value(), 3);
    EXPECT_EQ(d.cbBorderStyle->currentIndex(), 0);
    EXPECT_EQ(d.cbBkDarkness->currentIndex(), 0);
    EXPECT_EQ(d.cbTabStyle->currentIndex(), 0);
    EXPECT_EQ(d.cbAddObjectWindow->currentIndex(), 0);
    // Here the default is the second entry, not the first as in the combo boxes above. The check
    // near the end of this test ties index 1 to the Access link painter.
    EXPECT_EQ(d.cbLinkPainter->currentIndex(), 1);
    EXPECT_TRUE(d.checkTreeShowFields->isChecked());
    EXPECT_TRUE(d.checkTreeShowObjects->isChecked());
    EXPECT_EQ(d.editTreeFields->text(), "Expressions");
    EXPECT_EQ(d.editTreeObjects->text(), "Objects");
    EXPECT_EQ(d.editTreeUnions->text(), "Unions");
    EXPECT_FALSE(d.checkExpandFields->isChecked());
    EXPECT_FALSE(d.checkExpandDatasources->isChecked());
    EXPECT_TRUE(d.checkExpandSubqueries->isChecked());
    EXPECT_TRUE(d.checkExpandUnions->isChecked());
    // Index 6 stands for grouping by database, schema and type: the builder reports
    // ogtDatabaseSchemaType after these settings are applied below. The same 6 is what the file
    // stores under GroupingType.
    EXPECT_EQ(d.cbDatabaseObjectsGroupingMode->currentIndex(), 6);
    for (QCheckBox *user : {d.checkMetadataShowUserTables, d.checkMetadataShowUserViews,
                            d.checkMetadataShowUserProcedures, d.checkMetadataShowUserSynonyms})
        EXPECT_TRUE(user->isChecked()) << user->objectName().toStdString();
    for (QCheckBox *system : {d.checkMetadataShowSystemTables, d.checkMetadataShowSystemViews,
                              d.checkMetadataShowSystemProcedures, d.checkMetadataShowSystemSynonyms})
        EXPECT_FALSE(system->isChecked()) << system->objectName().toStdString();
    EXPECT_TRUE(d.checkWordWrap->isChecked());
    EXPECT_TRUE(d.editRightMargin->isEnabled());
    EXPECT_EQ(d.editRightMargin->value(), 80);
    EXPECT_TRUE(d.checkParenthesizeANDGroups->isChecked());
    EXPECT_FALSE(d.checkParenthesizeSingleCriterion->isChecked());
    // The three layouts are separate objects with equal defaults, so each is checked in full. The
    // twelve values checked here are the twelve keys that a layout section holds in the file.
    for (TSQLBuilderSelectFormat *f : {d.MainSelectFormat(), d.ExpressionSelectFormat(), d.DerivedSelectFormat()}) {
        EXPECT_TRUE(f->MainPartsFromNewLine());
        EXPECT_TRUE(f->NewLineAfterPartKeywords());
        EXPECT_EQ(f->IndentInPart(), 2);
        EXPECT_EQ(f->IndentGlobal(), 0);
        EXPECT_TRUE(f->SelectListFormat()->NewLineAfterItem());
        EXPECT_FALSE(f->FromClauseFormat()->NewLineAfterDatasource());
        EXPECT_TRUE(f->FromClauseFormat()->NewLineAfterJoin());
        EXPECT_EQ(f->WhereFormat()->NewLineAfter(), nlAllLogical);
        EXPECT_EQ(f->WhereFormat()->IndentNestedConditions(), 2);
        EXPECT_FALSE(f->GroupByFormat()->NewLineAfterItem());
        EXPECT_EQ(f->HavingFormat()->NewLineAfter(), nlAllLogical);
        EXPECT_EQ(f->HavingFormat()->IndentNestedConditions(), 2);
    }
    EXPECT_EQ(d.PageControl->currentWidget(), d.tsBehavior);
    // Reading a missing file must not leave an empty one behind. The check is repeated at the end
    // of the test because applying settings to a builder must not write the file either.
    EXPECT_FALSE(QFile::exists(FileName()));
    // A new window gets the defaults.
    TBuilderWindow window;
    // SaveSettingsToObject writes to whatever these two pointers name, so both are set first. The
    // dialog is never shown here, which means the values applied are the ones from construction
    // and not ones loaded from the window.
    d.QueryBuilder = window.Builder.get();
    d.SQLBuilder = window.SQLBuilder.get();
    d.SaveSettingsToObject();
    // The painter class is represented by its Qt meta-object. Each class has one static
    // meta-object, so comparing addresses identifies the class.
    EXPECT_EQ(window.Builder->Core()->LinkPainterClass(), &TvxQueryBuilderLinkPainterAccess::staticMetaObject);
    EXPECT_EQ(window.Builder->Core()->TreeOptionsMetadata()->GroupingType(), ogtDatabaseSchemaType);
    EXPECT_EQ(window.Builder->Core()->TreeOptions()->FromNodeText(), "Objects");
    EXPECT_FALSE(QFile::exists(FileName()));
}

// One option: how the dialog changes it, and how a builder shows the change.
struct TOptionCase {
    // Used for the trace message alone, so a failure inside the loop tells which option it belongs
    // to.
    const char *Name;
    // Runs while the dialog is visible. It has to move the option away from its default, otherwise
    // the test could not tell the change from an untouched builder.
    std::function<void(TfmZKDOptions &)> Change;
    // Must return false for a window with default settings and true once the change is applied.
    // The test relies on both answers, so a condition that also holds by default stops it at its
    // first assertion.
    std::function<bool(TBuilderWindow &)> Changed;
};

// Builds the table that the next test walks through. Most entries set a control, but the last
// three edit the dialog's layout objects directly. Some captions are chosen to strain the file
// format: one contains " = ", which must not be taken for the separator between key and value, and
// one contains a non-ASCII letter, which must survive the encoding.
QList<TOptionCase> OptionCases()
{
    // The entries capture this helper by value with [=]. Capturing it by reference would leave the
    // returned functions pointing at a local that is gone once OptionCases returns.
    const auto core = [](TBuilderWindow &w) { return w.Builder->Core(); };
    return {
        {"AllowSleepMode", [](TfmZKDOptions &d) { d.checkAllowSleepMode->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->AllowSleepMode; }},
        {"ParsingErrorOnUnknownObjects", [](TfmZKDOptions &d) { d.checkParsingErrorOnUnknownObjects->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->ParsingErrorOnUnknownObjects; }},
        {"ShowTreePane", [](TfmZKDOptions &d) { d.checkShowTreePane->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptions()->TreeVisible(); }},
        {"ShowMetadataTreePane", [](TfmZKDOptions &d) { d.checkShowMTreePane->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptionsMetadata()->TreeVisible(); }},
        {"ShowColumnsPane", [](TfmZKDOptions &d) { d.checkShowColumnsPane->setChecked(false); },
         [](TBuilderWindow &w) { return !w.Builder->ColumnsPaneVisible(); }},
        {"SplitVertical", [](TfmZKDOptions &d) { d.editSplitVertical->setValue(9); },
         [=](TBuilderWindow &w) { return core(w)->TreeSplitterWidth() == 9; }},
        {"SplitHorizontal", [](TfmZKDOptions &d) { d.editSplitHorizontal->setValue(11); },
         [=](TBuilderWindow &w) { return core(w)->SplitterHeight() == 11; }},
        {"BorderWidth", [](TfmZKDOptions &d) { d.editBorderWidth->setValue(0); },
         [=](TBuilderWindow &w) { return core(w)->BorderWidth() == 0; }},
        {"BorderStyle", [](TfmZKDOptions &d) { d.cbBorderStyle->setCurrentIndex(2); },
         [=](TBuilderWindow &w) { return core(w)->BorderStyle() == qbbsUltraFlat; }},
        {"BkDarkness", [](TfmZKDOptions &d) { d.cbBkDarkness->setCurrentIndex(2); },
         [=](TBuilderWindow &w) { return core(w)->BkImageDarkness() == bgidDark; }},
        {"TabStyle", [](TfmZKDOptions &d) { d.cbTabStyle->setCurrentIndex(2); },
         [=](TBuilderWindow &w) { return core(w)->TabStyle() == tsFlatButtons; }},
        {"AddObjectStyle", [](TfmZKDOptions &d) { d.cbAddObjectWindow->setCurrentIndex(3); },
         [=](TBuilderWindow &w) { return core(w)->AddObjectFormOptions()->ListViewStyle() == vsReport; }},
        {"LinkPainter", [](TfmZKDOptions &d) { d.cbLinkPainter->setCurrentIndex(2); },
         [=](TBuilderWindow &w) {
             return core(w)->LinkPainterClass() == &TvxQueryBuilderLinkPainterMSSQL::staticMetaObject;
         }},
        {"ShowFields", [](TfmZKDOptions &d) { d.checkTreeShowFields->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptions()->ShowFields(); }},
        {"ShowObjects", [](TfmZKDOptions &d) { d.checkTreeShowObjects->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptions()->ShowFrom(); }},
        {"FieldsCaption", [](TfmZKDOptions &d) { d.editTreeFields->setText("Spalten"); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptions()->FieldsNodeText() == "Spalten"; }},
        {"ObjectsCaption", [](TfmZKDOptions &d) { d.editTreeObjects->setText("Tabellen = Quellen"); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptions()->FromNodeText() == "Tabellen = Quellen"; }},
        {"UnionsCaption", [](TfmZKDOptions &d) { d.editTreeUnions->setText(QString::fromUtf8("Vereinigungen ü")); },
         [=](TBuilderWindow &w) {
             return core(w)->TreeOptions()->UnionsNodeText() == QString::fromUtf8("Vereinigungen ü");
         }},
        {"ExpandFields", [](TfmZKDOptions &d) { d.checkExpandFields->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptions()->ExpandFieldsNodes(); }},
        {"ExpandObjects", [](TfmZKDOptions &d) { d.checkExpandDatasources->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptions()->ExpandFromNodes(); }},
        {"ExpandSubqueries", [](TfmZKDOptions &d) { d.checkExpandSubqueries->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptions()->ExpandQueryNodes(); }},
        {"ExpandUnions", [](TfmZKDOptions &d) { d.checkExpandUnions->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptions()->ExpandUnionsNodes(); }},
        {"GroupingType", [](TfmZKDOptions &d) { d.cbDatabaseObjectsGroupingMode->setCurrentIndex(2); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptionsMetadata()->GroupingType() == ogtType; }},
        {"ShowUserTables", [](TfmZKDOptions &d) { d.checkMetadataShowUserTables->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptionsMetadata()->ShowUserTables(); }},
        {"ShowUserViews", [](TfmZKDOptions &d) { d.checkMetadataShowUserViews->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptionsMetadata()->ShowUserViews(); }},
        {"ShowUserProcedures", [](TfmZKDOptions &d) { d.checkMetadataShowUserProcedures->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptionsMetadata()->ShowUserProcedures(); }},
        {"ShowUserSynonyms", [](TfmZKDOptions &d) { d.checkMetadataShowUserSynonyms->setChecked(false); },
         [=](TBuilderWindow &w) { return !core(w)->TreeOptionsMetadata()->ShowUserSynonyms(); }},
        {"ShowSystemTables", [](TfmZKDOptions &d) { d.checkMetadataShowSystemTables->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptionsMetadata()->ShowSystemTables(); }},
        {"ShowSystemViews", [](TfmZKDOptions &d) { d.checkMetadataShowSystemViews->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptionsMetadata()->ShowSystemViews(); }},
        {"ShowSystemProcedures", [](TfmZKDOptions &d) { d.checkMetadataShowSystemProcedures->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptionsMetadata()->ShowSystemProcedures(); }},
        {"ShowSystemSynonyms", [](TfmZKDOptions &d) { d.checkMetadataShowSystemSynonyms->setChecked(true); },
         [=](TBuilderWindow &w) { return core(w)->TreeOptionsMetadata()->ShowSystemSynonyms(); }},
        {"WordWrap", [](TfmZKDOptions &d) { QTest::mouseClick(d.checkWordWrap, Qt::LeftButton); },
         [](TBuilderWindow &w) { return w.SQLBuilder->RightMargin() == 0; }},
        {"RightMargin", [](TfmZKDOptions &d) { d.editRightMargin->setValue(120); },
         [](TBuilderWindow &w) { return w.SQLBuilder->RightMargin() == 120; }},
        {"ParenthesizeANDGroups", [](TfmZKDOptions &d) { d.checkParenthesizeANDGroups->setChecked(false); },
         [](TBuilderWindow &w) { return !w.SQLBuilder->ParenthesizeANDGroups(); }},
        {"ParenthesizeSingleCriterion", [](TfmZKDOptions &d) { d.checkParenthesizeSingleCriterion->setChecked(true); },
         [](TBuilderWindow &w) { return w.SQLBuilder->ParenthesizeSingleCriterion(); }},
        {"MainQuery", [](TfmZKDOptions &d) { d.MainSelectFormat()->SetIndentGlobal(4); },
         [](TBuilderWindow &w) { return w.SQLBuilder->MainQueryFormat()->IndentGlobal() == 4; }},
        {"Subqueries", [](TfmZKDOptions &d) { d.ExpressionSelectFormat()->WhereFormat()->SetNewLineAfter(nlNone); },
         [](TBuilderWindow &w) { return w.SQLBuilder->ExpressionsSubQueryFormat()->WhereFormat()->NewLineAfter() == nlNone; }},
        {"DerivedQueries", [](TfmZKDOptions &d) { d.DerivedSelectFormat()->GroupByFormat()->SetNewLineAfterItem(true); },
         [](TBuilderWindow &w) { return w.SQLBuilder->FromSubQueryFormat()->GroupByFormat()->NewLineAfterItem(); }},
    };
}

// Takes each option through the whole chain: defaults to a window, change in the shown dialog, OK
// to the builder, save to the file, then a second dialog and a second window. For SplitVertical
// the first window starts at 2, shows 9 after OK, and the second window must show 9 from the file
// alone.
TEST_F(OptionsDialog, EveryOptionReachesTheBuilderAndSurvivesTheFile)
{
    for (const TOptionCase &c : OptionCases()) {
        SCOPED_TRACE(c.Name);
        // All cases share one directory. Without this removal the dialog would start from the
        // previous case's saved change instead of the defaults, and two changes would be mixed.
        QFile::remove(FileName());
        auto dialog = NewDialog();
        // The window starts with the dialog's (default) settings.
        TBuilderWindow window;
        // Gives the window the defaults before the dialog is shown on it. Showing loads the
        // controls from the window, so any other starting values there would end up in the dialog
        // and later in the file.
        dialog->QueryBuilder = window.Builder.get();
        dialog->SQLBuilder = window.SQLBuilder.get();
        dialog->SaveSettingsToObject();
        // Proves that the condition is false beforehand, so the later true result can only come
        // from the change. This ASSERT is in the test body and therefore ends the whole test,
        // including the remaining cases.
        ASSERT_FALSE(c.Changed(window));
        ShowAndClose(*dialog, window, dialog->bOk, [&] { c.Change(*dialog); });
        EXPECT_TRUE(c.Changed(window)) << "OK applies the change";
        // The dialog is already closed, but its controls still hold the values accepted with OK,
        // and those are what gets saved.
        QTest::mouseClick(dialog->bSaveDefaults, Qt::LeftButton);
        ASSERT_TRUE(QFile::exists(FileName()));
        // A dialog made over the file gives a new window the change.
        auto reread = NewDialog();
        // A fresh window and a fresh dialog share nothing with the first pair except the file, so
        // a true result here shows that the value was both written and read.
        TBuilderWindow next;
        reread->QueryBuilder = next.Builder.get();
        reread->SQLBuilder = next.SQLBuilder.get();
        reread->SaveSettingsToObject();
        EXPECT_TRUE(c.Changed(next)) << "read back from the file";
    }
}

// Pins the file layout itself, which a round trip cannot do: a key renamed in both the reader and
// the writer would still pass the previous test. Saving an untouched dialog writes every key with
// its default.
TEST_F(OptionsDialog, TheFileHoldsTheKeysInOrderWithBooleansAsDigits)
{
    auto dialog = NewDialog();
    dialog->SaveOptions();
    vxplatform::TMemIniFile file(FileName());
    // The lists are compared as a whole, so the order of the sections matters as well as their
    // names. The same holds for the key lists below.
    EXPECT_EQ(file.ReadSections(), (QStringList{"Behavior", "Common", "TreePane", "MetadataTreePane", "Builder",
                                                "MainQuery", "Subqueries", "DerivedQueries"}));
    EXPECT_EQ(file.ReadSectionValues("Behavior"), (QStringList{"AllowSleepMode=1", "ParsingErrorOnUnknownObjects=0"}));
    EXPECT_EQ(file.ReadSection("Common"),
              (QStringList{"ShowTreePane", "ShowMetadataTreePane", "ShowColumnsPane", "SplitVertical", "SplitHorizontal",
                           "BorderWidth", "BorderStyle", "BkDarkness", "TabStyle", "AddObjectStyle", "LinkPainter"}));
    // The enumerated setting is stored as a number: the default nlAllLogical appears as 3 for both
    // WhereNewLine and HavingNewLine. Booleans appear as 0 or 1.
    EXPECT_EQ(file.ReadSectionValues("MainQuery"),
              (QStringList{"MainPartNewLine=1", "KeywordsNewLine=1", "PartIndent=2", "GlobalIndent=0",
                           "SelectItemNewLine=1", "FromObjectNewLine=0", "FromJoinNewLine=1", "WhereNewLine=3",
                           "WhereIndent=2", "GroupItemNewLine=0", "HavingNewLine=3", "HavingIndent=2"}));
    EXPECT_EQ(file.ReadString("MetadataTreePane", "GroupingType"), "6");
    // The sizes match the option cases above: grouping plus eight show flags here, two show flags,
    // three captions and four expand flags for TreePane, and four text options for Builder. A new
    // option in these sections changes the number.
    EXPECT_EQ(file.ReadSection("MetadataTreePane").size(), 9);
    EXPECT_EQ(file.ReadSection("TreePane").size(), 9);
    EXPECT_EQ(file.ReadSection("Builder").size(), 4);
}

// An unusable number falls back to the default of its own key and not to a common value: 42 for
// GroupingType gives 6, 9 for WhereNewLine gives nlAllLogical, and a PartIndent of 100000000 gives
// 2.
TEST_F(OptionsDialog, StoredNumbersOutsideTheListsGiveTheDefaults)
{
    // This object is still alive when the dialog is made below, so the test depends on each write
    // having reached the disk by then.
    vxplatform::TIniFile file(FileName());
    file.WriteInteger("Common", "BorderStyle", 7);
    file.WriteInteger("Common", "LinkPainter", -1);
    file.WriteInteger("MetadataTreePane", "GroupingType", 42);
    file.WriteInteger("MainQuery", "WhereNewLine", 9);
    // Indents outside the dialog's 0..100: the format would refuse them.
    file.WriteInteger("MainQuery", "PartIndent", 100000000);
    file.WriteInteger("MainQuery", "GlobalIndent", -1);
    // Together with the 100 written for DerivedQueries below, this marks the upper edge of the
    // range: 101 is rejected and gives the default 2, while 100 is still accepted.
    file.WriteInteger("Subqueries", "WhereIndent", 101);
    file.WriteInteger("DerivedQueries", "HavingIndent", 2000000000);
    file.WriteInteger("DerivedQueries", "GlobalIndent", 100);
    file.WriteInteger("Common", "LinkPainter", 2);
    // One past the last valid entry: index 2 is bgidDark in the option cases, so 3 is the smallest
    // number above the list.
    file.WriteInteger("Common", "BkDarkness", 3);
    auto dialog = NewDialog();
    EXPECT_EQ(dialog->cbBorderStyle->currentIndex(), 0);
    EXPECT_EQ(dialog->cbBkDarkness->currentIndex(), 0);
    EXPECT_EQ(dialog->cbDatabaseObjectsGroupingMode->currentIndex(), 6);
    EXPECT_EQ(dialog->MainSelectFormat()->WhereFormat()->NewLineAfter(), nlAllLogical);
    EXPECT_EQ(dialog->MainSelectFormat()->IndentInPart(), 2);
    EXPECT_EQ(dialog->MainSelectFormat()->IndentGlobal(), 0);
    EXPECT_EQ(dialog->ExpressionSelectFormat()->WhereFormat()->IndentNestedConditions(), 2);
    EXPECT_EQ(dialog->DerivedSelectFormat()->HavingFormat()->IndentNestedConditions(), 2);
    EXPECT_EQ(dialog->DerivedSelectFormat()->IndentGlobal(), 100);
    // A stored 2 gives MS SQL Server style links in every new window.
    EXPECT_EQ(dialog->cbLinkPainter->currentIndex(), 2);
    // Two windows in a row from one dialog show that applying the settings does not use them up or
    // alter them.
    for (int i = 0; i < 2; ++i) {
        TBuilderWindow window;
        dialog->QueryBuilder = window.Builder.get();
        dialog->SQLBuilder = window.SQLBuilder.get();
        dialog->SaveSettingsToObject();
        EXPECT_EQ(window.Builder->Core()->LinkPainterClass(), &TvxQueryBuilderLinkPainterMSSQL::staticMetaObject);
    }
}

// The builder has no separate wrap flag in this test: a right margin of 0 means no wrapping, and
// the dialog splits that one number into a check box and an edit. The three showings go from 80 to
// 80, from 0 to 0, and from 0 back to 80.
TEST_F(OptionsDialog, WordWrapRoundTrip)
{
    auto dialog = NewDialog();
    TBuilderWindow window;
    window.SQLBuilder->SetRightMargin(80);
    ShowAndClose(*dialog, window, dialog->bOk, [&] {
        EXPECT_TRUE(dialog->checkWordWrap->isChecked());
        EXPECT_EQ(dialog->editRightMargin->value(), 80);
    });
    EXPECT_EQ(window.SQLBuilder->RightMargin(), 80);
    window.SQLBuilder->SetRightMargin(0);
    ShowAndClose(*dialog, window, dialog->bOk, [&] {
        EXPECT_FALSE(dialog->checkWordWrap->isChecked());
        EXPECT_FALSE(dialog->editRightMargin->isEnabled());
        // The disabled edit keeps showing a usable margin instead of the builder's 0. OK must
        // still write 0, because the unticked box takes precedence over the edit.
        EXPECT_EQ(dialog->editRightMargin->value(), 80);
    });
    EXPECT_EQ(window.SQLBuilder->RightMargin(), 0);
    // Ticking it again enables the edit, and OK sets its margin.
    ShowAndClose(*dialog, window, dialog->bOk, [&] {
        QTest::mouseClick(dialog->checkWordWrap, Qt::LeftButton);
        EXPECT_TRUE(dialog->editRightMargin->isEnabled());
    });
    // The builder held 0 before this showing, so the 80 comes from the edit, which was only
    // enabled and not typed into.
    EXPECT_EQ(window.SQLBuilder->RightMargin(), 80);
}

// Cancel skips the writing to the builder but does not reset the controls. A later
// SaveSettingsToObject therefore passes on both what was loaded from the first window and what was
// edited before Cancel.
TEST_F(OptionsDialog, CancelLeavesTheBuilderButTheNextWindowGetsWhatWasShown)
{
    auto dialog = NewDialog();
    TBuilderWindow window;
    window.Builder->Core()->SetBorderWidth(7);
    window.SQLBuilder->SetParenthesizeSingleCriterion(true);
    const int splitter = window.Builder->Core()->SplitterHeight();
    // Guards the test's own premise: if the splitter were already 15, the check after Cancel would
    // pass even if the edit had been applied.
    ASSERT_NE(splitter, 15);
    ShowAndClose(*dialog, window, dialog->bCancel, [&] {
        EXPECT_EQ(dialog->editBorderWidth->value(), 7);
        dialog->editSplitHorizontal->setValue(15);
    });
    EXPECT_EQ(window.Builder->Core()->SplitterHeight(), splitter);
    TBuilderWindow next;
    dialog->QueryBuilder = next.Builder.get();
    dialog->SQLBuilder = next.SQLBuilder.get();
    dialog->SaveSettingsToObject();
    // 7 was loaded from the first window when the dialog was shown, whereas the 15 on the next
    // line was typed in and then cancelled. Both reach the new window.
    EXPECT_EQ(next.Builder->Core()->BorderWidth(), 7);
    EXPECT_EQ(next.Builder->Core()->SplitterHeight(), 15);
    EXPECT_TRUE(next.SQLBuilder->ParenthesizeSingleCriterion());
}

// Copying fills a layout object held by the dialog, and pasting copies that into one of the
// dialog's three layouts. The builder's layouts are not touched until OK, which is why the test
// can paste 5 and still find 0 in the builder after Cancel.
TEST_F(OptionsDialog, CopyAndPasteALayout)
{
    auto dialog = NewDialog();
    TBuilderWindow window;
    // Two values that differ from the defaults, one number and one nested flag, so the paste is
    // seen to carry the inner clause formats as well as the top level.
    window.SQLBuilder->MainQueryFormat()->SetIndentGlobal(5);
    window.SQLBuilder->MainQueryFormat()->FromClauseFormat()->SetNewLineAfterDatasource(true);
    dialog->QueryBuilder = window.Builder.get();
    dialog->SQLBuilder = window.SQLBuilder.get();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Brings the page with the copy and paste buttons to the front, so the simulated clicks go to
    // visible widgets.
    dialog->PageControl->setCurrentWidget(dialog->tsSQLBuilder);
    for (QPushButton *paste : {dialog->sbPasteMain, dialog->sbPasteExpression, dialog->sbPasteDerived})
        EXPECT_FALSE(paste->isEnabled());
    QTest::mouseClick(dialog->sbCopyMain, Qt::LeftButton);
    // One copy enables all three paste buttons, including the one of the layout that was copied.
    for (QPushButton *paste : {dialog->sbPasteMain, dialog->sbPasteExpression, dialog->sbPasteDerived})
        EXPECT_TRUE(paste->isEnabled());
    QTest::mouseClick(dialog->sbPasteDerived, Qt::LeftButton);
    EXPECT_EQ(dialog->DerivedSelectFormat()->IndentGlobal(), 5);
    EXPECT_TRUE(dialog->DerivedSelectFormat()->FromClauseFormat()->NewLineAfterDatasource());
    QTest::mouseClick(dialog->bCancel, Qt::LeftButton);
    // The pasted 5 lived in the dialog's layout only, and Cancel dropped it before it could reach
    // the builder.
    EXPECT_EQ(window.SQLBuilder->FromSubQueryFormat()->IndentGlobal(), 0);
    // The next showing reloads the formats from the SQL builder and disables
    // the paste buttons; the copied layout is still there.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->DerivedSelectFormat()->IndentGlobal(), 0);
    EXPECT_FALSE(dialog->sbPasteExpression->isEnabled());
    EXPECT_EQ(dialog->ClipSelectFormat()->IndentGlobal(), 5);
    QTest::mouseClick(dialog->bOk, Qt::LeftButton);
}

// Follows one layout edit from the nested formatting dialog to the generated SQL. The nested
// dialog changes the main layout of the options dialog, OK passes that to the SQL builder, and the
// text is then compared with one made independently.
TEST_F(OptionsDialog, LayoutButtonsEditTheFormatThroughTheFormattingDialog)
{
    auto dialog = NewDialog();
    TBuilderWindow window;
    window.Builder->Core()->SetSQL("SELECT a, b FROM t WHERE a = 1 AND b = 2 OR a = 3");
    const QString before = window.SQLBuilder->Sql();
    // Once the formatting dialog shows: untick "new line after each select
    // list item", indent parts by 4 and close it.
    const auto editFormat = [&] {
        TfmSQLBuilderOptions *format = dialog->FormatDialog();
        EXPECT_TRUE(format->isVisible());
        // Compares pointers, not contents: the formatting dialog must have been given the options
        // dialog's own main layout, the one that OK later applies.
        EXPECT_EQ(format->SelectFormat, dialog->MainSelectFormat());
        format->checkNewLineAfterSelectItem->setChecked(false);
        format->editPartIndent->setValue(4);
        QTest::mouseClick(format->bOk, Qt::LeftButton);
    };
    ShowAndClose(*dialog, window, dialog->bOk, [&] {
        dialog->PageControl->setCurrentWidget(dialog->tsSQLBuilder);
        // Queued before the click because the click opens the formatting dialog, and the edit has
        // to run while that dialog is open. It also closes the dialog, which lets the sequence go
        // on to OK.
        QTimer::singleShot(0, dialog.get(), editFormat);
        QTest::mouseClick(dialog->bMainQuery, Qt::LeftButton);
    });
    EXPECT_FALSE(window.SQLBuilder->MainQueryFormat()->SelectListFormat()->NewLineAfterItem());
    // The text is the one the SQL text builder gives with that layout.
    TvxSQLBuilderPlainText reference;
    // The second text builder reads the same query but has its own layouts. Only the two edited
    // settings are changed in it, so equal texts also show that the dialog left the other settings
    // at values giving the same output.
    reference.SetQueryBuilder(window.Builder->Core());
    reference.MainQueryFormat()->SelectListFormat()->SetNewLineAfterItem(false);
    reference.MainQueryFormat()->SetIndentInPart(4);
    const QString after = window.SQLBuilder->Sql();
    // Makes sure the layout change has a visible effect on this query. Without it, equal texts
    // could simply mean that neither setting mattered.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, reference.Sql());
    // The select list stays on one line now.
    EXPECT_TRUE(after.startsWith("Select a, b")) << after.toStdString();
    EXPECT_FALSE(before.startsWith("Select a, b")) << before.toStdString();
    // Detaches the local text builder from the window's core while both objects still exist.
    reference.SetQueryBuilder(nullptr);
}

// Checks the texts of all five pages twice, in the normal direction and then under the
// right-to-left helper. The factory makes a new dialog whenever it is called, with its default
// settings as no file is written here.
TEST_F(OptionsDialog, TextsFitOnEveryPage)
{
    // The check works on plain QWidgets, so ownership is handed over under the base type. The cast
    // in the page functions back to TfmZKDOptions is valid because this factory makes nothing
    // else.
    const auto make = [this] { return std::unique_ptr<QWidget>(NewDialog().release()); };
    QList<std::function<void(QWidget *)>> pages;
    // Each function captures i by value. A reference would refer to a loop variable that no longer
    // exists when the functions are called.
    for (int i = 0; i < 5; ++i)
        pages << [i](QWidget *w) { static_cast<TfmZKDOptions *>(w)->PageControl->setCurrentIndex(i); };
    vxExpectTextFits(QStringLiteral("demo_options"), make, pages);
    // Stays in effect until the end of the test, so the first run has to come before it.
    demotest::TRightToLeft rtl;
    vxExpectTextFits(QStringLiteral("demo_options_rtl"), make, pages);
}

TEST_F(OptionsDialog, Scale2)
{
    // The screenshots are only of use at the doubled scale factor, which is set from outside the
    // process, so an ordinary run skips the test instead of failing it.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_demo_scale2 (QT_SCALE_FACTOR=2)";
    auto dialog = NewDialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    for (int i = 0; i < 5; ++i) {
        dialog->PageControl->setCurrentIndex(i);
        // Lets the pending layout and paint events of the newly selected page run before the
        // picture is taken. The files are numbered 0 to 4 after the page index.
        QApplication::processEvents();
        vxSaveScreenshot(dialog.get(), QStringLiteral("scale2/demo_options_%1").arg(i));
    }
}

} // namespace
