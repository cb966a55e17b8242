/*
 * Shows the options of a query builder and an SQL builder on five pages. The controls, with three
 * layout formats, hold the working state, which has two sources: the settings file, read once by
 * the constructor and written by Save defaults, and the attached QueryBuilder and SQLBuilder, read
 * at each showing and written after OK. An object that is not set is skipped, and its controls
 * keep what they had. Combo boxes work by position, so the order of their entries has to match the
 * enums and the stored numbers. Texts come from Localize, which must run before any position is
 * selected.
 */
#include "demo/fuZKDOptions.h"

#include "builder/vxQueryBuilder.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "demo/fuSQLBuilderOptions.h"
#include "demo/fuZKDForms.h"
#include "demo/uOptionsFile.h"
#include "model/vxLinkPainters.h"
#include "model/vxQBBase.h"
#include "model/vxQueryBuilderOptions.h"
#include "widgets/vxQBLocalizerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Section names of the settings file, shared by LoadOptions and SaveOptions. Changing one makes
// values stored earlier unreachable, and the defaults come back.
const QString kBehavior = QStringLiteral("Behavior");
const QString kCommon = QStringLiteral("Common");
const QString kTreePane = QStringLiteral("TreePane");
const QString kMetadataTreePane = QStringLiteral("MetadataTreePane");
const QString kBuilder = QStringLiteral("Builder");

// The link painters of the list, by entry.
const QMetaObject *LinkPainterOfEntry(int AIndex)
{
    // The cases follow the order in which Localize fills cbLinkPainter. Loading looks for the
    // builder's class among them and saving turns the chosen entry back into a class, so both
    // directions rest on this one table.
    switch (AIndex) {
    case 0:
        return &TvxQueryBuilderLinkPainterSimple::staticMetaObject;
    case 1:
        return &TvxQueryBuilderLinkPainterAccess::staticMetaObject;
    case 2:
        return &TvxQueryBuilderLinkPainterMSSQL::staticMetaObject;
    // Any other position, -1 for no selection included, has no painter; SaveSettingsToObject then
    // leaves the builder's painter alone.
    default:
        return nullptr;
    }
}

// Makes a check box without a caption. The caption comes from Localize, and the object name is the
// widget's segment in the localizer's text path.
QCheckBox *NewCheck(QWidget *AParent, const QString &AName)
{
    auto *check = new QCheckBox(AParent);
    check->setObjectName(AName);
    return check;
}

// The label gets no text and no buddy here; the page builders link it to its control where there
// is one.
QLabel *NewLabel(QWidget *AParent, const QString &AName)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    return label;
}

// The range also guards later setValue calls: QSpinBox moves a number outside it to the nearest
// bound. With 1 to 20, a stored 35 shows as 20 and a stored 0 as 1.
QSpinBox *NewSpin(QWidget *AParent, const QString &AName, int AMin, int AMax)
{
    auto *spin = new QSpinBox(AParent);
    spin->setObjectName(AName);
    spin->setRange(AMin, AMax);
    return spin;
}

// The box is made empty and gets its entries from Localize, so its width has to follow its
// contents; a new language may bring longer ones.
QComboBox *NewCombo(QWidget *AParent, const QString &AName)
{
    auto *combo = new QComboBox(AParent);
    combo->setObjectName(AName);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// Like the other helpers, it leaves the widget to its parent, which deletes it.
QLineEdit *NewEdit(QWidget *AParent, const QString &AName)
{
    auto *edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    return edit;
}

// Replaces the entries of a list and keeps its selection.
void SetItems(QComboBox *ACombo, const QStringList &AItems)
{
    // The position is read first, because clear drops the selection. It is kept as a number and
    // not as text, since the texts change with the language; the new list therefore needs the same
    // entries in the same order. On the first filling the index is -1 and entry 0 is chosen.
    const int index = ACombo->currentIndex();
    ACombo->clear();
    ACombo->addItems(AItems);
    ACombo->setCurrentIndex(index < 0 ? 0 : index);
}

// A stored entry position; one outside the list gives the default.
void SelectEntry(QComboBox *ACombo, int AIndex, int ADefault)
{
    // Guards against a number in the settings file that no entry has. The grouping list has
    // entries 0 to 8, so a stored 9 or -1 gives its default 6. The check uses the current count,
    // so the list must have been filled before.
    ACombo->setCurrentIndex(AIndex >= 0 && AIndex < ACombo->count() ? AIndex : ADefault);
}

// Appends the page behind the existing tabs, so the order of the calls gives the tab index. The
// empty caption is set by that index in Localize.
QWidget *NewPage(QTabWidget *ATabs, const QString &AName)
{
    auto *page = new QWidget(ATabs);
    page->setObjectName(AName);
    ATabs->addTab(page, QString());
    return page;
}

} // namespace

// Builds everything, then words it, then reads the stored options, in that order. The builders are
// not needed here; QueryBuilder and SQLBuilder are read when the dialog is shown. An empty
// AOptionsFile selects the default settings file.
TfmZKDOptions::TfmZKDOptions(QWidget *AParent, const QString &AOptionsFile, TfmSQLBuilderOptions *AFormatDialog)
    : QDialog(AParent), fFormatDialog(AFormatDialog)
{
    setObjectName(QStringLiteral("fmZKDOptions"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A format dialog passed in is used as it is and does not become a child here. One made here
    // has this dialog as parent and is deleted with it.
    if (!fFormatDialog)
        fFormatDialog = new TfmSQLBuilderOptions(this);

    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Every page's tab stays in sight: the dialog grows to hold them all.
    PageControl->tabBar()->setUsesScrollButtons(false);
    PageControl->tabBar()->setElideMode(Qt::ElideNone);
    layout->addWidget(PageControl, 1);
    // These five calls decide the tab positions 0 to 4 that Localize writes captions to. Moving a
    // page means changing both places.
    BuildBehaviorPage();
    BuildVisualPage();
    BuildMetadataTreePage();
    BuildQueryTreePage();
    BuildSQLBuilderPage();

    bSaveDefaults = zkddemo::NewButton(this, QStringLiteral("bSaveDefaults"));
    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {bSaveDefaults}, {bOk, bCancel}));
    // QDialog::accept and reject both end in the virtual done, so the override at the end decides
    // whether the settings are written. No separate accept override is needed.
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Saving defaults writes what the controls show now into the settings file. It does not close
    // the dialog and does not touch the attached builders.
    connect(bSaveDefaults, &QPushButton::clicked, this, [this] { SaveOptions(); });

    // Set up after the pages and buttons, because the callback runs Localize, which writes to all
    // of them.
    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    // Has to come before LoadOptions: this call fills the combo boxes, and SelectEntry cannot
    // select a position in an empty list.
    Localize();

    // Creation: the settings file, the four formats, the stored options.
    fSettings = std::make_unique<vxplatform::TIniFile>(AOptionsFile.isEmpty() ? DefaultOptionsFile() : AOptionsFile);
    // fClipSelectFormat is the clipboard of the Copy and Paste buttons; the other three are the
    // working formats of the SQL page. They are made before LoadOptions, which reads stored values
    // into those three.
    fClipSelectFormat = std::make_unique<TSQLBuilderSelectFormat>();
    fMainSelectFormat = std::make_unique<TSQLBuilderSelectFormat>();
    fExpressionSelectFormat = std::make_unique<TSQLBuilderSelectFormat>();
    fDerivedSelectFormat = std::make_unique<TSQLBuilderSelectFormat>();
    // Gives the controls a starting state that also holds when no builder is attached. What an
    // attached builder has replaces it at the first showing.
    LoadOptions();
    PageControl->setCurrentWidget(tsBehavior);
}

// The settings and the four formats are freed by their smart pointers, the widgets by Qt as
// children of the dialog.
TfmZKDOptions::~TfmZKDOptions() = default;

// The file lies next to the executable, wherever the program was started from. Qt needs the
// application object to exist before it can tell that directory.
QString TfmZKDOptions::DefaultOptionsFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("options.ini"));
}

// Builds the page about loading SQL, with each note directly above the check box it explains.
void TfmZKDOptions::BuildBehaviorPage()
{
    tsBehavior = NewPage(PageControl, QStringLiteral("tsBehavior"));
    auto *layout = new QVBoxLayout(tsBehavior);
    lblBehaviorNote = zkddemo::NewNote(tsBehavior, QStringLiteral("lblBehaviorNote"));
    layout->addWidget(lblBehaviorNote);
    gbLoadingSQL = new QGroupBox(tsBehavior);
    gbLoadingSQL->setObjectName(QStringLiteral("gbLoadingSQL"));
    auto *group = new QVBoxLayout(gbLoadingSQL);
    lblSleepModeNote = zkddemo::NewNote(gbLoadingSQL, QStringLiteral("lblSleepModeNote"));
    checkAllowSleepMode = NewCheck(gbLoadingSQL, QStringLiteral("checkAllowSleepMode"));
    lblUnknownObjectsNote = zkddemo::NewNote(gbLoadingSQL, QStringLiteral("lblUnknownObjectsNote"));
    checkParsingErrorOnUnknownObjects = NewCheck(gbLoadingSQL, QStringLiteral("checkParsingErrorOnUnknownObjects"));
    group->addWidget(lblSleepModeNote);
    group->addWidget(checkAllowSleepMode);
    // The gap separates the two pairs of note and check box; ScaleByDPI keeps it in proportion on
    // dense screens.
    group->addSpacing(ScaleByDPI(8));
    group->addWidget(lblUnknownObjectsNote);
    group->addWidget(checkParsingErrorOnUnknownObjects);
    layout->addWidget(gbLoadingSQL);
    // The stretch takes the spare height, so the group stays at the top of a page made taller by
    // its neighbours.
    layout->addStretch(1);
}

// Builds a grid of three columns: labels, controls, and a third one that the border row uses for
// its second control. The check boxes span all three.
void TfmZKDOptions::BuildVisualPage()
{
    tsVisual = NewPage(PageControl, QStringLiteral("tsVisual"));
    auto *grid = new QGridLayout(tsVisual);
    checkShowTreePane = NewCheck(tsVisual, QStringLiteral("checkShowTreePane"));
    checkShowMTreePane = NewCheck(tsVisual, QStringLiteral("checkShowMTreePane"));
    checkShowColumnsPane = NewCheck(tsVisual, QStringLiteral("checkShowColumnsPane"));
    grid->addWidget(checkShowTreePane, 0, 0, 1, 3);
    grid->addWidget(checkShowMTreePane, 1, 0, 1, 3);
    grid->addWidget(checkShowColumnsPane, 2, 0, 1, 3);
    int row = 3;
    // Adds one labelled row and moves on to the next. It captures row by reference, so the calls
    // below place themselves one under another, and a new row can go in between without
    // renumbering.
    const auto addRow = [&](QLabel *ALabel, QWidget *AControl, QWidget *AExtra = nullptr) {
        // Lets a shortcut letter in the label's text move the focus to the control.
        ALabel->setBuddy(AControl);
        grid->addWidget(ALabel, row, 0);
        // Without an extra control, this one spans columns 1 and 2, so a wide combo box does not
        // widen the column of the small spin boxes. Leading alignment keeps it at its own width,
        // on the left or the right according to the reading direction.
        grid->addWidget(AControl, row, 1, 1, AExtra ? 1 : 2, Qt::AlignLeading);
        if (AExtra)
            grid->addWidget(AExtra, row, 2, Qt::AlignLeading);
        ++row;
    };
    lblSplitVertical = NewLabel(tsVisual, QStringLiteral("lblSplitVertical"));
    // A splitter needs at least one pixel to be caught with the mouse, and the range keeps to that
    // lower bound.
    editSplitVertical = NewSpin(tsVisual, QStringLiteral("editSplitVertical"), 1, 20);
    addRow(lblSplitVertical, editSplitVertical);
    lblSplitHorizontal = NewLabel(tsVisual, QStringLiteral("lblSplitHorizontal"));
    editSplitHorizontal = NewSpin(tsVisual, QStringLiteral("editSplitHorizontal"), 1, 20);
    addRow(lblSplitHorizontal, editSplitHorizontal);
    lblBorder = NewLabel(tsVisual, QStringLiteral("lblBorder"));
    // Unlike the splitters, the border may be 0 wide.
    editBorderWidth = NewSpin(tsVisual, QStringLiteral("editBorderWidth"), 0, 20);
    cbBorderStyle = NewCombo(tsVisual, QStringLiteral("cbBorderStyle"));
    addRow(lblBorder, editBorderWidth, cbBorderStyle);
    lblTabStyle = NewLabel(tsVisual, QStringLiteral("lblTabStyle"));
    cbTabStyle = NewCombo(tsVisual, QStringLiteral("cbTabStyle"));
    addRow(lblTabStyle, cbTabStyle);
    lblBkDarkness = NewLabel(tsVisual, QStringLiteral("lblBkDarkness"));
    cbBkDarkness = NewCombo(tsVisual, QStringLiteral("cbBkDarkness"));
    addRow(lblBkDarkness, cbBkDarkness);
    lblAddObjectWindow = NewLabel(tsVisual, QStringLiteral("lblAddObjectWindow"));
    cbAddObjectWindow = NewCombo(tsVisual, QStringLiteral("cbAddObjectWindow"));
    addRow(lblAddObjectWindow, cbAddObjectWindow);
    lblLinkPainter = NewLabel(tsVisual, QStringLiteral("lblLinkPainter"));
    cbLinkPainter = NewCombo(tsVisual, QStringLiteral("cbLinkPainter"));
    addRow(lblLinkPainter, cbLinkPainter);
    grid->setColumnStretch(2, 1);
    // Seven rows were added from row 3 on, so row is 10 here, the first empty one. Stretching it
    // pushes the controls to the top.
    grid->setRowStretch(row, 1);
}

// Builds the page for the metadata tree: the grouping mode on top, below it the kinds of objects
// in two columns, user objects first and system objects second.
void TfmZKDOptions::BuildMetadataTreePage()
{
    tsMetadataTree = NewPage(PageControl, QStringLiteral("tsMetadataTree"));
    auto *grid = new QGridLayout(tsMetadataTree);
    lblMetadataTreeNote = zkddemo::NewNote(tsMetadataTree, QStringLiteral("lblMetadataTreeNote"));
    grid->addWidget(lblMetadataTreeNote, 0, 0, 1, 2);
    lblGroupingMode = NewLabel(tsMetadataTree, QStringLiteral("lblGroupingMode"));
    cbDatabaseObjectsGroupingMode = NewCombo(tsMetadataTree, QStringLiteral("cbDatabaseObjectsGroupingMode"));
    lblGroupingMode->setBuddy(cbDatabaseObjectsGroupingMode);
    // The label stands above its combo box and not beside it, since the entries are long, up to
    // three grouping levels in one text.
    grid->addWidget(lblGroupingMode, 1, 0, 1, 2);
    grid->addWidget(cbDatabaseObjectsGroupingMode, 2, 0, 1, 2, Qt::AlignLeading);
    checkMetadataShowUserTables = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowUserTables"));
    checkMetadataShowUserViews = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowUserViews"));
    checkMetadataShowUserProcedures = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowUserProcedures"));
    checkMetadataShowUserSynonyms = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowUserSynonyms"));
    checkMetadataShowSystemTables = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowSystemTables"));
    checkMetadataShowSystemViews = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowSystemViews"));
    checkMetadataShowSystemProcedures = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowSystemProcedures"));
    checkMetadataShowSystemSynonyms = NewCheck(tsMetadataTree, QStringLiteral("checkMetadataShowSystemSynonyms"));
    // Both lists name the kinds in the same order: tables, views, procedures, synonyms. The loop
    // pairs them by index, so each row shows one kind.
    const QList<QCheckBox *> user{checkMetadataShowUserTables, checkMetadataShowUserViews,
                                  checkMetadataShowUserProcedures, checkMetadataShowUserSynonyms};
    const QList<QCheckBox *> system{checkMetadataShowSystemTables, checkMetadataShowSystemViews,
                                    checkMetadataShowSystemProcedures, checkMetadataShowSystemSynonyms};
    // The four pairs fill rows 3 to 6, which is why the stretch below goes to row 7. A fifth kind
    // needs a new entry in both lists, a higher bound here and another stretch row.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(user[i], 3 + i, 0);
        grid->addWidget(system[i], 3 + i, 1);
    }
    grid->setRowStretch(7, 1);
}

// Builds the page for the query tree: what it shows, the captions of its list nodes, and which
// nodes open by themselves.
void TfmZKDOptions::BuildQueryTreePage()
{
    tsQueryTree = NewPage(PageControl, QStringLiteral("tsQueryTree"));
    auto *grid = new QGridLayout(tsQueryTree);
    lblQueryTreeNote = zkddemo::NewNote(tsQueryTree, QStringLiteral("lblQueryTreeNote"));
    grid->addWidget(lblQueryTreeNote, 0, 0, 1, 2);
    checkTreeShowFields = NewCheck(tsQueryTree, QStringLiteral("checkTreeShowFields"));
    checkTreeShowObjects = NewCheck(tsQueryTree, QStringLiteral("checkTreeShowObjects"));
    grid->addWidget(checkTreeShowFields, 1, 0, 1, 2);
    grid->addWidget(checkTreeShowObjects, 2, 0, 1, 2);
    int row = 3;
    // Takes references to the member pointers, because it creates the widgets and stores them in
    // the members as well as placing them. Like addRow on the visual page, it counts row up
    // itself.
    const auto addEdit = [&](QLabel *&ALabel, QLineEdit *&AEdit, const QString &ALabelName, const QString &AName) {
        ALabel = NewLabel(tsQueryTree, ALabelName);
        AEdit = NewEdit(tsQueryTree, AName);
        ALabel->setBuddy(AEdit);
        grid->addWidget(ALabel, row, 0);
        grid->addWidget(AEdit, row, 1);
        ++row;
    };
    addEdit(lblTreeFields, editTreeFields, QStringLiteral("lblTreeFields"), QStringLiteral("editTreeFields"));
    addEdit(lblTreeObjects, editTreeObjects, QStringLiteral("lblTreeObjects"), QStringLiteral("editTreeObjects"));
    addEdit(lblTreeUnions, editTreeUnions, QStringLiteral("lblTreeUnions"), QStringLiteral("editTreeUnions"));
    gbExpanding = new QGroupBox(tsQueryTree);
    gbExpanding->setObjectName(QStringLiteral("gbExpanding"));
    auto *group = new QGridLayout(gbExpanding);
    lblExpandingNote = zkddemo::NewNote(gbExpanding, QStringLiteral("lblExpandingNote"));
    checkExpandFields = NewCheck(gbExpanding, QStringLiteral("checkExpandFields"));
    checkExpandDatasources = NewCheck(gbExpanding, QStringLiteral("checkExpandDatasources"));
    checkExpandSubqueries = NewCheck(gbExpanding, QStringLiteral("checkExpandSubqueries"));
    checkExpandUnions = NewCheck(gbExpanding, QStringLiteral("checkExpandUnions"));
    group->addWidget(lblExpandingNote, 0, 0, 1, 2);
    group->addWidget(checkExpandFields, 1, 0);
    group->addWidget(checkExpandDatasources, 1, 1);
    group->addWidget(checkExpandSubqueries, 2, 0);
    group->addWidget(checkExpandUnions, 2, 1);
    // The three edits took rows 3 to 5, so the group goes to row 6. The increment leaves row at 7
    // for the stretch below.
    grid->addWidget(gbExpanding, row++, 0, 1, 2);
    // The caption edits take the spare width, while the labels keep what their texts need.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
}

// Builds the page for the written SQL: line width, brackets, and one row of layout buttons for
// each of the three kinds of query.
void TfmZKDOptions::BuildSQLBuilderPage()
{
    tsSQLBuilder = NewPage(PageControl, QStringLiteral("tsSQLBuilder"));
    auto *layout = new QVBoxLayout(tsSQLBuilder);
    lblSQLBuilderNote = zkddemo::NewNote(tsSQLBuilder, QStringLiteral("lblSQLBuilderNote"));
    layout->addWidget(lblSQLBuilderNote);
    auto *wrap = new QHBoxLayout();
    checkWordWrap = NewCheck(tsSQLBuilder, QStringLiteral("checkWordWrap"));
    lblRightMargin = NewLabel(tsSQLBuilder, QStringLiteral("lblRightMargin"));
    // The lower bound of 20 keeps 0 out of the editor. That matters because a margin of 0 in the
    // SQL builder means no wrapping, which here is expressed by the check box alone.
    editRightMargin = NewSpin(tsSQLBuilder, QStringLiteral("editRightMargin"), 20, 100000);
    lblRightMargin->setBuddy(editRightMargin);
    wrap->addWidget(checkWordWrap);
    wrap->addSpacing(ScaleByDPI(12));
    wrap->addWidget(lblRightMargin);
    wrap->addWidget(editRightMargin);
    wrap->addStretch(1);
    layout->addLayout(wrap);
    checkParenthesizeANDGroups = NewCheck(tsSQLBuilder, QStringLiteral("checkParenthesizeANDGroups"));
    checkParenthesizeSingleCriterion = NewCheck(tsSQLBuilder, QStringLiteral("checkParenthesizeSingleCriterion"));
    layout->addWidget(checkParenthesizeANDGroups);
    layout->addWidget(checkParenthesizeSingleCriterion);
    // Makes one box with its Edit, Copy and Paste buttons. The format is passed as a getter and
    // not as a pointer, because the formats are created only after the pages are built; a pointer
    // taken now would still be null.
    const auto addLayoutRow = [&](QGroupBox *&ABox, QPushButton *&AEdit, QPushButton *&ACopy, QPushButton *&APaste,
                                  const QString &ABoxName, const QString &AEditName, const QString &ACopyName,
                                  const QString &APasteName, TSQLBuilderSelectFormat *(TfmZKDOptions::*AFormat)() const) {
        ABox = new QGroupBox(tsSQLBuilder);
        ABox->setObjectName(ABoxName);
        auto *row = new QHBoxLayout(ABox);
        AEdit = zkddemo::NewButton(ABox, AEditName);
        ACopy = zkddemo::NewButton(ABox, ACopyName);
        APaste = zkddemo::NewButton(ABox, APasteName);
        // The stretch gives the Edit button the spare width, and the two small buttons stay at
        // their size.
        row->addWidget(AEdit, 1);
        row->addWidget(ACopy);
        row->addWidget(APaste);
        layout->addWidget(ABox);
        // The getter is called at the click, on this dialog, so each handler gets the format that
        // exists at that moment. AFormat is captured by value, as the lambda outlives this call.
        connect(AEdit, &QPushButton::clicked, this, [this, AFormat] { EditFormat((this->*AFormat)()); });
        connect(ACopy, &QPushButton::clicked, this, [this, AFormat] { CopyFormat((this->*AFormat)()); });
        connect(APaste, &QPushButton::clicked, this, [this, AFormat] { PasteFormat((this->*AFormat)()); });
    };
    // Each row gets its own getter, and that getter alone ties the three buttons to a format. A
    // wrong one would make a row edit another kind of query without any visible sign.
    addLayoutRow(gbMainQuery, bMainQuery, sbCopyMain, sbPasteMain, QStringLiteral("gbMainQuery"),
                 QStringLiteral("bMainQuery"), QStringLiteral("sbCopyMain"), QStringLiteral("sbPasteMain"),
                 &TfmZKDOptions::MainSelectFormat);
    addLayoutRow(gbExpressionSubquery, bExpressionSubquery, sbCopyExpression, sbPasteExpression,
                 QStringLiteral("gbExpressionSubquery"), QStringLiteral("bExpressionSubquery"),
                 QStringLiteral("sbCopyExpression"), QStringLiteral("sbPasteExpression"),
                 &TfmZKDOptions::ExpressionSelectFormat);
    addLayoutRow(gbDerivedSubquery, bDerivedSubquery, sbCopyDerived, sbPasteDerived, QStringLiteral("gbDerivedSubquery"),
                 QStringLiteral("bDerivedSubquery"), QStringLiteral("sbCopyDerived"), QStringLiteral("sbPasteDerived"),
                 &TfmZKDOptions::DerivedSelectFormat);
    layout->addStretch(1);
    // The clicked signal comes from the user only and not from setChecked. Code that sets the box,
    // such as LoadOptions and LoadSettingsFromObject, therefore calls checkWordWrapClick itself.
    connect(checkWordWrap, &QCheckBox::clicked, this, [this] { checkWordWrapClick(); });
}

// Words the whole dialog again, once at construction and on each language change. Control values
// survive it: check boxes and edits are not touched, and SetItems puts the position of each combo
// box back.
void TfmZKDOptions::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDOptions", "Caption", "Zentiq Options"));
    // Captions go by tab index, so this order has to be that of the Build calls in the
    // constructor.
    PageControl->setTabText(0, VXQB_TEXT("TfmZKDOptions", "PageControl.tsBehavior.Caption", "Behavior Options"));
    PageControl->setTabText(1, VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.Caption", "Visual Options"));
    PageControl->setTabText(2, VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.Caption", "Metadata Tree Options"));
    PageControl->setTabText(3, VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.Caption", "Query Tree Options"));
    PageControl->setTabText(4, VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.Caption", "SQL Builder Options"));

    lblBehaviorNote->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsBehavior.lblBehaviorNote.Caption",
                                       "These options decide how the query builder treats SQL text that it loads."));
    gbLoadingSQL->setTitle(VXQB_TEXT("TfmZKDOptions", "PageControl.tsBehavior.gbLoadingSQL.Caption", " Loading SQL "));
    lblSleepModeNote->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsBehavior.gbLoadingSQL.lblSleepModeNote.Caption",
        "In sleep mode the builder keeps SQL text it cannot show (a statement other than SELECT) unchanged, "
        "instead of reporting an error."));
    checkAllowSleepMode->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsBehavior.gbLoadingSQL.checkAllowSleepMode.Caption", "Allow Sleep Mode"));
    lblUnknownObjectsNote->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsBehavior.gbLoadingSQL.lblUnknownObjectsNote.Caption",
        "Loading a query that names objects missing from the metadata may either add them as they are or stop "
        "with an error."));
    checkParsingErrorOnUnknownObjects->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsBehavior.gbLoadingSQL.checkParsingErrorOnUnknownObjects.Caption",
                  "Loading Error On Unknown Objects"));

    checkShowTreePane->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.checkShowTreePane.Caption", "Show Query Tree pane"));
    checkShowMTreePane->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.checkShowMTreePane.Caption", "Show Metadata Tree pane"));
    checkShowColumnsPane->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.checkShowColumnsPane.Caption", "Show Columns pane"));
    lblSplitVertical->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.lblSplitVertical.Caption", "Vertical splitter witdth:"));
    lblSplitHorizontal->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.lblSplitHorizontal.Caption", "Horizontal splitter height:"));
    // The label has a buddy, so a single ampersand would mark a shortcut letter; the doubled one
    // shows as one.
    lblBorder->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.lblBorder.Caption", "Border width && style:"));
    // The position of an entry is converted directly to TvxBorderStyle and back, and is also the
    // number in the settings file. Entries may be reworded, but not reordered or left out, in any
    // language. The same holds for the lists below.
    SetItems(cbBorderStyle, {VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbBorderStyle.Items0", "3D style"),
                             VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbBorderStyle.Items1", "Flat style"),
                             VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbBorderStyle.Items2", "Ultraflat style"),
                             VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbBorderStyle.Items3", "No border")});
    lblTabStyle->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.lblTabStyle.Caption", "SubQuery tabs style:"));
    // The positions stand for the values of TTabStyle.
    SetItems(cbTabStyle, {VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbTabStyle.Items0", "Tabs"),
                          VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbTabStyle.Items1", "Buttons"),
                          VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbTabStyle.Items2", "Flat Buttons")});
    lblBkDarkness->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.lblBkDarkness.Caption", "Bk image darkness:"));
    // The positions stand for the values of TvxBkImageDarkness.
    SetItems(cbBkDarkness,
             {VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbBkDarkness.Items0", "Light gray on White"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbBkDarkness.Items1", "Dark gray on Light gray"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbBkDarkness.Items2", "Light gray on Dark gray")});
    lblAddObjectWindow->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.lblAddObjectWindow.Caption",
                                          "Add Object Window object list style:"));
    // The positions stand for the values of TvxListViewStyle.
    SetItems(cbAddObjectWindow,
             {VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbAddObjectWindow.Items0", "Icon style"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbAddObjectWindow.Items1", "Small Icon style"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbAddObjectWindow.Items2", "List style"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbAddObjectWindow.Items3", "Report style")});
    lblLinkPainter->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.lblLinkPainter.Caption", "Link painting style:"));
    // These entries do not map to an enum; LinkPainterOfEntry gives the painter class for each
    // position, so a new entry needs a new case there and a wider search loop in
    // LoadSettingsFromObject.
    SetItems(cbLinkPainter,
             {VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbLinkPainter.Items0", "Simple style"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbLinkPainter.Items1", "MS Access style"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsVisual.cbLinkPainter.Items2", "SQL Server Enterpise Manager style")});

    lblMetadataTreeNote->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.lblMetadataTreeNote.Caption",
                                           "The metadata tree lists the database objects that can be added to the "
                                           "query. Choose how they are grouped and which kinds are shown."));
    lblGroupingMode->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.lblGroupingMode.Caption",
                                       "Database objects grouping mode:"));
    // Nine entries, 0 to 8, for the values of TvxQBObjectsGroupingType. The default in LoadOptions
    // is 6, which is Group by Database, Schema, Object Type.
    SetItems(cbDatabaseObjectsGroupingMode,
             {VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items0", "No grouping"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items1",
                        "Group by Database"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items2",
                        "Group by Object Type"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items3",
                        "Group by Database, Schema"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items4",
                        "Group by Database, Object Type"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items5",
                        "Group by Object Type, Database"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items6",
                        "Group by Database, Schema, Object Type"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items7",
                        "Group by Database, Object Type, Schema"),
              VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.cbDatabaseObjectsGroupingMode.Items8",
                        "Group by Object Type, Database, Schema")});
    checkMetadataShowUserTables->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsMetadataTree.checkMetadataShowUserTables.Caption", "Show user tables"));
    checkMetadataShowUserViews->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsMetadataTree.checkMetadataShowUserViews.Caption", "Show user views"));
    checkMetadataShowUserProcedures->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsMetadataTree.checkMetadataShowUserProcedures.Caption", "Show user procedures"));
    checkMetadataShowUserSynonyms->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsMetadataTree.checkMetadataShowUserSynonyms.Caption", "Show user synonyms"));
    checkMetadataShowSystemTables->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsMetadataTree.checkMetadataShowSystemTables.Caption", "Show system tables"));
    checkMetadataShowSystemViews->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsMetadataTree.checkMetadataShowSystemViews.Caption", "Show system views"));
    checkMetadataShowSystemProcedures->setText(VXQB_TEXT("TfmZKDOptions",
                                                         "PageControl.tsMetadataTree.checkMetadataShowSystemProcedures.Caption",
                                                         "Show system procedures"));
    checkMetadataShowSystemSynonyms->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsMetadataTree.checkMetadataShowSystemSynonyms.Caption", "Show system synonyms"));

    lblQueryTreeNote->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.lblQueryTreeNote.Caption",
                                        "The query tree shows the structure of the query: its sub-queries, unions, "
                                        "expressions and data sources."));
    checkTreeShowFields->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.checkTreeShowFields.Caption",
                                           "Show list of fields for each subquery"));
    checkTreeShowObjects->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.checkTreeShowObjects.Caption",
                                            "Show list of data source objects for each subquery"));
    // Only the label is translated. The caption in the edit beside it belongs to the user and
    // stays as typed when the language changes.
    lblTreeFields->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.lblTreeFields.Caption",
                                     "Expressions list node caption:"));
    lblTreeObjects->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.lblTreeObjects.Caption",
                                      "Data source objects node caption:"));
    lblTreeUnions->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.lblTreeUnions.Caption", "Union subqueries node caption:"));
    gbExpanding->setTitle(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.gbExpanding.Caption", " Automatic nodes expanding "));
    lblExpandingNote->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.gbExpanding.lblExpandingNote.Caption",
                                        "Checking these options will result in automatic axpanding of appropriate nodes."));
    checkExpandFields->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.gbExpanding.checkExpandFields.Caption", "Fields list node"));
    checkExpandDatasources->setText(VXQB_TEXT(
        "TfmZKDOptions", "PageControl.tsQueryTree.gbExpanding.checkExpandDatasources.Caption", "Data source objects node"));
    checkExpandSubqueries->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.gbExpanding.checkExpandSubqueries.Caption", "Subquery nodes"));
    checkExpandUnions->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsQueryTree.gbExpanding.checkExpandUnions.Caption",
                                         "Union subqueries node"));

    lblSQLBuilderNote->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.lblSQLBuilderNote.Caption",
                                         "These options shape the SQL text that the builder writes: line width, "
                                         "brackets around conditions and the layout of each kind of query."));
    checkWordWrap->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.checkWordWrap.Caption", "Enable word wrap"));
    lblRightMargin->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.lblRightMargin.Caption", "Maximum characters in line:"));
    // The sample conditions in these two captions show where the brackets go. The first option
    // encloses each group joined by AND, the second each single condition.
    checkParenthesizeANDGroups->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.checkParenthesizeANDGroups.Caption",
                  "Parenthesize AND Groups: (Condition1 AND Condition2) OR (Condition3 AND Condition4)"));
    checkParenthesizeSingleCriterion->setText(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.checkParenthesizeSingleCriterion.Caption",
                  "Parenthesize Single Criterion: (Condition1) AND (Condition2) OR (Condition3) AND (Condition4)"));
    gbMainQuery->setTitle(VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.gbMainQuery.Caption", "  Main query  "));
    bMainQuery->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.gbMainQuery.bMainQuery.Caption",
                                  "Main query layout options"));
    gbExpressionSubquery->setTitle(VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.gbExpressionSubquery.Caption",
                                             "  Subqueries in expressions "));
    bExpressionSubquery->setText(VXQB_TEXT("TfmZKDOptions",
                                           "PageControl.tsSQLBuilder.gbExpressionSubquery.bExpressionSubquery.Caption",
                                           "Expression subqueries layout options"));
    gbDerivedSubquery->setTitle(
        VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.gbDerivedSubquery.Caption", "  Derived subqueries "));
    bDerivedSubquery->setText(VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.gbDerivedSubquery.bDerivedSubquery.Caption",
                                        "Derived subqueries layout options"));
    // The three Copy buttons share one text key and the three Paste buttons another, so their keys
    // do not follow the object names as the others do.
    const QString copy = VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.sbCopy.Caption", "Copy layout");
    const QString paste = VXQB_TEXT("TfmZKDOptions", "PageControl.tsSQLBuilder.sbPaste.Caption", "Paste layout");
    for (QPushButton *button : {sbCopyMain, sbCopyExpression, sbCopyDerived})
        button->setText(copy);
    for (QPushButton *button : {sbPasteMain, sbPasteExpression, sbPasteDerived})
        button->setText(paste);

    bSaveDefaults->setText(VXQB_TEXT("TfmZKDOptions", "pButtons.bSaveDefaults.Caption", "Save defaults"));
    bOk->setText(VXQB_TEXT("TfmZKDOptions", "pButtons.bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDOptions", "pButtons.bCancel.Caption", "Cancel"));
    // Done after the last text, since the fitted size depends on all of them, those on hidden
    // pages included.
    zkddemo::FitDialogToTexts(this, QSize(500, 380));
}

// Enables the margin only while wrapping is on. The number stays in the disabled editor, so
// ticking the box again brings the earlier margin back.
void TfmZKDOptions::checkWordWrapClick()
{
    editRightMargin->setEnabled(checkWordWrap->isChecked());
    lblRightMargin->setEnabled(checkWordWrap->isChecked());
}

void TfmZKDOptions::LoadSelectFormat(const QString &ASection, TSQLBuilderSelectFormat *AFormat)
{
    // The namespace is needed: the bare name would find this method and not the shared function.
    // The wrapper adds the dialog's settings file, so callers name only the section and the
    // format.
    zkdoptions::LoadSelectFormat(*fSettings, ASection, AFormat);
}

void TfmZKDOptions::SaveSelectFormat(const QString &ASection, TSQLBuilderSelectFormat *AFormat)
{
    // Counterpart of LoadSelectFormat, with the same section names, so that what is written here
    // is found at the next start.
    zkdoptions::SaveSelectFormat(*fSettings, ASection, AFormat);
}

// Fills all controls and the three working formats from the settings file. Every read names a
// default, which is what a missing key yields, so a missing file gives a complete set of options.
// The key names and sections must equal those in SaveOptions; some differ from the control names,
// as ShowObjects does for checkTreeShowObjects.
void TfmZKDOptions::LoadOptions()
{
    const vxplatform::TIniFile &s = *fSettings;
    checkAllowSleepMode->setChecked(s.ReadBool(kBehavior, QStringLiteral("AllowSleepMode"), true));
    checkParsingErrorOnUnknownObjects->setChecked(
        s.ReadBool(kBehavior, QStringLiteral("ParsingErrorOnUnknownObjects"), false));
    checkShowTreePane->setChecked(s.ReadBool(kCommon, QStringLiteral("ShowTreePane"), false));
    checkShowMTreePane->setChecked(s.ReadBool(kCommon, QStringLiteral("ShowMetadataTreePane"), true));
    checkShowColumnsPane->setChecked(s.ReadBool(kCommon, QStringLiteral("ShowColumnsPane"), true));
    // The spin boxes bring a stored number into their ranges by themselves, so it is not checked
    // here as the combo box positions are.
    editSplitVertical->setValue(s.ReadInteger(kCommon, QStringLiteral("SplitVertical"), 2));
    editSplitHorizontal->setValue(s.ReadInteger(kCommon, QStringLiteral("SplitHorizontal"), 6));
    editBorderWidth->setValue(s.ReadInteger(kCommon, QStringLiteral("BorderWidth"), 3));
    // The first default is for a missing key, the second for a number that no entry has. Both are
    // the same in each of these calls, so either case ends at the same entry.
    SelectEntry(cbBorderStyle, s.ReadInteger(kCommon, QStringLiteral("BorderStyle"), 0), 0);
    SelectEntry(cbBkDarkness, s.ReadInteger(kCommon, QStringLiteral("BkDarkness"), 0), 0);
    SelectEntry(cbTabStyle, s.ReadInteger(kCommon, QStringLiteral("TabStyle"), 0), 0);
    SelectEntry(cbAddObjectWindow, s.ReadInteger(kCommon, QStringLiteral("AddObjectStyle"), 0), 0);
    // The default is entry 1, the Access painter, and not the first entry as in the lists above.
    SelectEntry(cbLinkPainter, s.ReadInteger(kCommon, QStringLiteral("LinkPainter"), 1), 1);
    checkTreeShowFields->setChecked(s.ReadBool(kTreePane, QStringLiteral("ShowFields"), true));
    checkTreeShowObjects->setChecked(s.ReadBool(kTreePane, QStringLiteral("ShowObjects"), true));
    // These defaults are fixed English words and do not pass through the localizer, because the
    // captions are user data once they are stored.
    editTreeFields->setText(s.ReadString(kTreePane, QStringLiteral("FieldsCaption"), QStringLiteral("Expressions")));
    editTreeObjects->setText(s.ReadString(kTreePane, QStringLiteral("ObjectsCaption"), QStringLiteral("Objects")));
    editTreeUnions->setText(s.ReadString(kTreePane, QStringLiteral("UnionsCaption"), QStringLiteral("Unions")));
    checkExpandFields->setChecked(s.ReadBool(kTreePane, QStringLiteral("ExpandFields"), false));
    checkExpandDatasources->setChecked(s.ReadBool(kTreePane, QStringLiteral("ExpandObjects"), false));
    checkExpandSubqueries->setChecked(s.ReadBool(kTreePane, QStringLiteral("ExpandSubqueries"), true));
    checkExpandUnions->setChecked(s.ReadBool(kTreePane, QStringLiteral("ExpandUnions"), true));
    // Reads 6 for a missing key, and 6 again for a number outside 0 to 8.
    SelectEntry(cbDatabaseObjectsGroupingMode, s.ReadInteger(kMetadataTreePane, QStringLiteral("GroupingType"), 6), 6);
    checkMetadataShowUserTables->setChecked(s.ReadBool(kMetadataTreePane, QStringLiteral("ShowUserTables"), true));
    checkMetadataShowUserViews->setChecked(s.ReadBool(kMetadataTreePane, QStringLiteral("ShowUserViews"), true));
    checkMetadataShowUserProcedures->setChecked(
        s.ReadBool(kMetadataTreePane, QStringLiteral("ShowUserProcedures"), true));
    checkMetadataShowUserSynonyms->setChecked(s.ReadBool(kMetadataTreePane, QStringLiteral("ShowUserSynonyms"), true));
    // User objects are shown unless the file says otherwise, while system objects default to
    // hidden.
    checkMetadataShowSystemTables->setChecked(s.ReadBool(kMetadataTreePane, QStringLiteral("ShowSystemTables"), false));
    checkMetadataShowSystemViews->setChecked(s.ReadBool(kMetadataTreePane, QStringLiteral("ShowSystemViews"), false));
    checkMetadataShowSystemProcedures->setChecked(
        s.ReadBool(kMetadataTreePane, QStringLiteral("ShowSystemProcedures"), false));
    checkMetadataShowSystemSynonyms->setChecked(
        s.ReadBool(kMetadataTreePane, QStringLiteral("ShowSystemSynonyms"), false));
    // Wrapping and margin are stored as two values here, while the SQL builder has one number for
    // both. The file can therefore keep a margin while wrapping is off.
    checkWordWrap->setChecked(s.ReadBool(kBuilder, QStringLiteral("WordWrap"), true));
    editRightMargin->setValue(s.ReadInteger(kBuilder, QStringLiteral("RightMargin"), 80));
    checkParenthesizeANDGroups->setChecked(s.ReadBool(kBuilder, QStringLiteral("ParenthesizeANDGroups"), true));
    checkParenthesizeSingleCriterion->setChecked(
        s.ReadBool(kBuilder, QStringLiteral("ParenthesizeSingleCriterion"), false));
    // setChecked does not send clicked, so the margin editor is matched to the check box by hand.
    checkWordWrapClick();
    // The sections are named after the query kinds and not after the fields: Subqueries belongs to
    // the expression format, DerivedQueries to the derived one. The clipboard format is not
    // stored.
    LoadSelectFormat(QStringLiteral("MainQuery"), fMainSelectFormat.get());
    LoadSelectFormat(QStringLiteral("Subqueries"), fExpressionSelectFormat.get());
    LoadSelectFormat(QStringLiteral("DerivedQueries"), fDerivedSelectFormat.get());
}

// Writes the state of the controls, not that of the builders, so edits not yet confirmed with OK
// are stored too, and a later Cancel does not take them back. The lines mirror LoadOptions; an
// option added in one method needs the same key, section and type in the other.
void TfmZKDOptions::SaveOptions()
{
    vxplatform::TIniFile &s = *fSettings;
    s.WriteBool(kBehavior, QStringLiteral("AllowSleepMode"), checkAllowSleepMode->isChecked());
    s.WriteBool(kBehavior, QStringLiteral("ParsingErrorOnUnknownObjects"), checkParsingErrorOnUnknownObjects->isChecked());
    s.WriteBool(kCommon, QStringLiteral("ShowTreePane"), checkShowTreePane->isChecked());
    s.WriteBool(kCommon, QStringLiteral("ShowMetadataTreePane"), checkShowMTreePane->isChecked());
    s.WriteBool(kCommon, QStringLiteral("ShowColumnsPane"), checkShowColumnsPane->isChecked());
    s.WriteInteger(kCommon, QStringLiteral("SplitVertical"), editSplitVertical->value());
    s.WriteInteger(kCommon, QStringLiteral("SplitHorizontal"), editSplitHorizontal->value());
    s.WriteInteger(kCommon, QStringLiteral("BorderWidth"), editBorderWidth->value());
    // Stores the position, not the text, so the file reads the same in every language. It also
    // makes the order of the entries part of the file format.
    s.WriteInteger(kCommon, QStringLiteral("BorderStyle"), cbBorderStyle->currentIndex());
    s.WriteInteger(kCommon, QStringLiteral("BkDarkness"), cbBkDarkness->currentIndex());
    s.WriteInteger(kCommon, QStringLiteral("TabStyle"), cbTabStyle->currentIndex());
    s.WriteInteger(kCommon, QStringLiteral("AddObjectStyle"), cbAddObjectWindow->currentIndex());
    s.WriteInteger(kCommon, QStringLiteral("LinkPainter"), cbLinkPainter->currentIndex());
    s.WriteBool(kTreePane, QStringLiteral("ShowFields"), checkTreeShowFields->isChecked());
    s.WriteBool(kTreePane, QStringLiteral("ShowObjects"), checkTreeShowObjects->isChecked());
    s.WriteString(kTreePane, QStringLiteral("FieldsCaption"), editTreeFields->text());
    s.WriteString(kTreePane, QStringLiteral("ObjectsCaption"), editTreeObjects->text());
    s.WriteString(kTreePane, QStringLiteral("UnionsCaption"), editTreeUnions->text());
    s.WriteBool(kTreePane, QStringLiteral("ExpandFields"), checkExpandFields->isChecked());
    // The key says ExpandObjects although the control says Datasources; LoadOptions reads the same
    // key.
    s.WriteBool(kTreePane, QStringLiteral("ExpandObjects"), checkExpandDatasources->isChecked());
    s.WriteBool(kTreePane, QStringLiteral("ExpandSubqueries"), checkExpandSubqueries->isChecked());
    s.WriteBool(kTreePane, QStringLiteral("ExpandUnions"), checkExpandUnions->isChecked());
    // Kept in the section of the metadata tree, while visibility of that pane is stored under the
    // common section with the other panes.
    s.WriteInteger(kMetadataTreePane, QStringLiteral("GroupingType"), cbDatabaseObjectsGroupingMode->currentIndex());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowUserTables"), checkMetadataShowUserTables->isChecked());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowUserViews"), checkMetadataShowUserViews->isChecked());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowUserProcedures"), checkMetadataShowUserProcedures->isChecked());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowUserSynonyms"), checkMetadataShowUserSynonyms->isChecked());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowSystemTables"), checkMetadataShowSystemTables->isChecked());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowSystemViews"), checkMetadataShowSystemViews->isChecked());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowSystemProcedures"), checkMetadataShowSystemProcedures->isChecked());
    s.WriteBool(kMetadataTreePane, QStringLiteral("ShowSystemSynonyms"), checkMetadataShowSystemSynonyms->isChecked());
    s.WriteBool(kBuilder, QStringLiteral("WordWrap"), checkWordWrap->isChecked());
    // The margin is written even when wrapping is off, so the number survives until wrapping is
    // switched on again.
    s.WriteInteger(kBuilder, QStringLiteral("RightMargin"), editRightMargin->value());
    s.WriteBool(kBuilder, QStringLiteral("ParenthesizeANDGroups"), checkParenthesizeANDGroups->isChecked());
    s.WriteBool(kBuilder, QStringLiteral("ParenthesizeSingleCriterion"), checkParenthesizeSingleCriterion->isChecked());
    // The formats are written from the dialog's working objects, with whatever was edited or
    // pasted since the dialog was shown.
    SaveSelectFormat(QStringLiteral("MainQuery"), fMainSelectFormat.get());
    SaveSelectFormat(QStringLiteral("Subqueries"), fExpressionSelectFormat.get());
    SaveSelectFormat(QStringLiteral("DerivedQueries"), fDerivedSelectFormat.get());
}

// Puts the state of the attached objects into the controls, replacing what the settings file or an
// earlier showing left there. The two parts are independent: with only one object set, the
// controls of the other keep their values.
void TfmZKDOptions::LoadSettingsFromObject()
{
    if (QueryBuilder) {
        TvxQueryBuilderCore *b = QueryBuilder->Core();
        // AllowSleepMode and ParsingErrorOnUnknownObjects are plain fields of the core, unlike the
        // options below, which go through getters and setters.
        checkAllowSleepMode->setChecked(b->AllowSleepMode);
        checkParsingErrorOnUnknownObjects->setChecked(b->ParsingErrorOnUnknownObjects);
        checkShowTreePane->setChecked(b->TreeOptions()->TreeVisible());
        checkShowMTreePane->setChecked(b->TreeOptionsMetadata()->TreeVisible());
        // The columns pane belongs to the QueryBuilder widget itself, while the other options here
        // are read from its core.
        checkShowColumnsPane->setChecked(QueryBuilder->ColumnsPaneVisible());
        // The spin boxes limit what they show: a splitter width of 25 appears as 20, the upper
        // bound set on the visual page.
        editSplitVertical->setValue(b->TreeSplitterWidth());
        editSplitHorizontal->setValue(b->SplitterHeight());
        editBorderWidth->setValue(b->BorderWidth());
        // The enum value serves as the entry position, which works because Localize lists the
        // entries in the order of the enum.
        cbBorderStyle->setCurrentIndex(int(b->BorderStyle()));
        cbTabStyle->setCurrentIndex(int(b->TabStyle()));
        cbBkDarkness->setCurrentIndex(int(b->BkImageDarkness()));
        cbAddObjectWindow->setCurrentIndex(int(b->AddObjectFormOptions()->ListViewStyle()));
        // The core stores a class and not a number, so the three known painters are compared in
        // turn. A painter that is none of them leaves the combo box at its earlier entry.
        for (int i = 0; i < 3; ++i)
            if (b->LinkPainterClass() == LinkPainterOfEntry(i))
                cbLinkPainter->setCurrentIndex(i);
        cbDatabaseObjectsGroupingMode->setCurrentIndex(int(b->TreeOptionsMetadata()->GroupingType()));
        TvxMetadataTreeOptions *m = b->TreeOptionsMetadata();
        checkMetadataShowUserTables->setChecked(m->ShowUserTables());
        checkMetadataShowUserViews->setChecked(m->ShowUserViews());
        checkMetadataShowUserProcedures->setChecked(m->ShowUserProcedures());
        checkMetadataShowUserSynonyms->setChecked(m->ShowUserSynonyms());
        checkMetadataShowSystemTables->setChecked(m->ShowSystemTables());
        checkMetadataShowSystemViews->setChecked(m->ShowSystemViews());
        checkMetadataShowSystemProcedures->setChecked(m->ShowSystemProcedures());
        checkMetadataShowSystemSynonyms->setChecked(m->ShowSystemSynonyms());
        TvxTreeOptions *t = b->TreeOptions();
        checkTreeShowFields->setChecked(t->ShowFields());
        // The tree options speak of From where the dialog speaks of objects or data sources;
        // ShowFrom, FromNodeText and ExpandFromNodes are the counterparts.
        checkTreeShowObjects->setChecked(t->ShowFrom());
        editTreeFields->setText(t->FieldsNodeText());
        editTreeObjects->setText(t->FromNodeText());
        editTreeUnions->setText(t->UnionsNodeText());
        checkExpandFields->setChecked(t->ExpandFieldsNodes());
        checkExpandDatasources->setChecked(t->ExpandFromNodes());
        // The query nodes of the tree options are the subquery nodes of the dialog.
        checkExpandSubqueries->setChecked(t->ExpandQueryNodes());
        checkExpandUnions->setChecked(t->ExpandUnionsNodes());
    }
    if (SQLBuilder) {
        // One number carries two controls. A margin of 0 unticks word wrap and puts 80 in the
        // editor as a proposal; a margin of 120 ticks it and shows 120. Without the substitute,
        // the spin box would turn 0 into its lower bound of 20.
        const int margin = SQLBuilder->RightMargin();
        checkWordWrap->setChecked(margin != 0);
        editRightMargin->setValue(margin != 0 ? margin : 80);
        // Needed after setChecked for the same reason as in LoadOptions: the click handler does
        // not run by itself.
        checkWordWrapClick();
        checkParenthesizeANDGroups->setChecked(SQLBuilder->ParenthesizeANDGroups());
        checkParenthesizeSingleCriterion->setChecked(SQLBuilder->ParenthesizeSingleCriterion());
        // The dialog's own format objects take over the builder's values. The layout buttons work
        // on these objects, so the builder's formats are not changed before OK.
        fMainSelectFormat->Assign(SQLBuilder->MainQueryFormat());
        fExpressionSelectFormat->Assign(SQLBuilder->ExpressionsSubQueryFormat());
        fDerivedSelectFormat->Assign(SQLBuilder->FromSubQueryFormat());
    }
}

// The reverse of LoadSettingsFromObject, called by done after OK. Each control has its line in
// both methods; one missing here would show an option that has no effect. An object that is not
// set is skipped.
void TfmZKDOptions::SaveSettingsToObject()
{
    if (QueryBuilder) {
        TvxQueryBuilderCore *b = QueryBuilder->Core();
        b->AllowSleepMode = checkAllowSleepMode->isChecked();
        b->ParsingErrorOnUnknownObjects = checkParsingErrorOnUnknownObjects->isChecked();
        b->TreeOptions()->SetTreeVisible(checkShowTreePane->isChecked());
        b->TreeOptionsMetadata()->SetTreeVisible(checkShowMTreePane->isChecked());
        QueryBuilder->SetColumnsPaneVisible(checkShowColumnsPane->isChecked());
        b->SetTreeSplitterWidth(editSplitVertical->value());
        b->SetSplitterHeight(editSplitHorizontal->value());
        b->SetBorderWidth(editBorderWidth->value());
        // Converts the position back to the enum without a check, relying on the entries being in
        // enum order and on one being selected.
        b->SetBorderStyle(TvxBorderStyle(cbBorderStyle->currentIndex()));
        b->SetTabStyle(TTabStyle(cbTabStyle->currentIndex()));
        b->SetBkImageDarkness(TvxBkImageDarkness(cbBkDarkness->currentIndex()));
        b->AddObjectFormOptions()->SetListViewStyle(TvxListViewStyle(cbAddObjectWindow->currentIndex()));
        // The painter is set only when the entry has a class, so a null class is not passed on.
        if (const QMetaObject *painter = LinkPainterOfEntry(cbLinkPainter->currentIndex()))
            b->SetLinkPainterClass(painter);
        TvxMetadataTreeOptions *m = b->TreeOptionsMetadata();
        // The setters for the metadata tree are enclosed in one update. Keep new ones between the
        // two calls, and do not leave the block early, or EndUpdate would be missed.
        m->BeginUpdate();
        m->SetGroupingType(TvxQBObjectsGroupingType(cbDatabaseObjectsGroupingMode->currentIndex()));
        m->SetShowUserTables(checkMetadataShowUserTables->isChecked());
        m->SetShowUserViews(checkMetadataShowUserViews->isChecked());
        m->SetShowUserProcedures(checkMetadataShowUserProcedures->isChecked());
        m->SetShowUserSynonyms(checkMetadataShowUserSynonyms->isChecked());
        m->SetShowSystemTables(checkMetadataShowSystemTables->isChecked());
        m->SetShowSystemViews(checkMetadataShowSystemViews->isChecked());
        m->SetShowSystemProcedures(checkMetadataShowSystemProcedures->isChecked());
        m->SetShowSystemSynonyms(checkMetadataShowSystemSynonyms->isChecked());
        m->EndUpdate();
        TvxTreeOptions *t = b->TreeOptions();
        // The query tree has its own options object and so its own pair of calls, with the same
        // rule.
        t->BeginUpdate();
        t->SetShowFields(checkTreeShowFields->isChecked());
        t->SetShowFrom(checkTreeShowObjects->isChecked());
        t->SetFieldsNodeText(editTreeFields->text());
        t->SetFromNodeText(editTreeObjects->text());
        t->SetUnionsNodeText(editTreeUnions->text());
        t->SetExpandFieldsNodes(checkExpandFields->isChecked());
        t->SetExpandFromNodes(checkExpandDatasources->isChecked());
        t->SetExpandQueryNodes(checkExpandSubqueries->isChecked());
        t->SetExpandUnionsNodes(checkExpandUnions->isChecked());
        t->EndUpdate();
    }
    if (SQLBuilder) {
        // Folds the two controls back into one number. Ticked with 100 gives 100, and unticked
        // gives 0 whatever the disabled editor holds. As the editor starts at 20, a ticked box
        // cannot give 0 by accident.
        SQLBuilder->SetRightMargin(checkWordWrap->isChecked() ? editRightMargin->value() : 0);
        SQLBuilder->SetParenthesizeANDGroups(checkParenthesizeANDGroups->isChecked());
        SQLBuilder->SetParenthesizeSingleCriterion(checkParenthesizeSingleCriterion->isChecked());
        // The builder is handed plain pointers, and the dialog stays the owner of the three
        // formats. They match the three Assign calls in LoadSettingsFromObject: main, expression,
        // derived.
        SQLBuilder->SetMainQueryFormat(fMainSelectFormat.get());
        SQLBuilder->SetExpressionsSubQueryFormat(fExpressionSelectFormat.get());
        SQLBuilder->SetFromSubQueryFormat(fDerivedSelectFormat.get());
    }
}

// One format dialog serves all three kinds of query, so it has to be told which format to edit
// before each run. exec returns when it is closed.
void TfmZKDOptions::EditFormat(TSQLBuilderSelectFormat *AFormat)
{
    // Points at a working format of this dialog, so a change made there reaches the SQL builder
    // only through OK here.
    fFormatDialog->SelectFormat = AFormat;
    fFormatDialog->exec();
}

// Takes the layout of one row into the clipboard format, replacing the one copied before. A later
// change to the source row does not follow by itself; Copy has to be pressed again.
void TfmZKDOptions::CopyFormat(TSQLBuilderSelectFormat *AFormat)
{
    fClipSelectFormat->Assign(AFormat);
    // From now on there is something to paste. The row copied from is enabled too, which allows
    // going back to the copied layout after further edits.
    for (QPushButton *button : {sbPasteMain, sbPasteExpression, sbPasteDerived})
        button->setEnabled(true);
}

// Writes into the working format of the row at once, without asking. The clipboard keeps its
// layout, so one copy can be pasted into several rows.
void TfmZKDOptions::PasteFormat(TSQLBuilderSelectFormat *AFormat)
{
    AFormat->Assign(fClipSelectFormat.get());
}

// Reads the attached objects at each showing, so edits dropped by Cancel last time do not come
// back for objects that are set.
void TfmZKDOptions::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // The window system also sends show events, for example when a minimized window returns.
    // Reading the objects again then would throw away what the user has entered so far.
    if (AEvent->spontaneous())
        return;
    LoadSettingsFromObject();
    // Each showing starts with nothing to paste, even if the clipboard format still holds a layout
    // from last time; Copy enables the buttons again.
    for (QPushButton *button : {sbPasteMain, sbPasteExpression, sbPasteDerived})
        button->setEnabled(false);
}

// OK, Cancel and the Escape key all end here, with the result telling them apart; only Accepted
// writes the settings.
void TfmZKDOptions::done(int AResult)
{
    // Hides the dialog and sends its finished and accepted signals before the settings are
    // written, so a slot on those signals still sees the old values. A caller of exec gets control
    // back afterwards, with the new values in place.
    QDialog::done(AResult);
    if (AResult == QDialog::Accepted)
        SaveSettingsToObject();
}
