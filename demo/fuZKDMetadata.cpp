/*
 * Edits a query builder's metadata filter and queues commands that load or remove metadata by
 * database, schema mask and object mask. The constructor builds both pages without texts, Localize
 * words them, and each showing reads the builder anew, so QueryBuilder has to be set before the
 * dialog is shown. Filter edits go into the builder's filter at once, while queued commands wait
 * for accept. Two pairs stay in step by index: lbFilterItems with the filter's items, and
 * clbActions with fActions. fShowingItem tells filling the controls from editing them, and
 * fDBFilterChanged tells OK whether to reload.
 */
#include "demo/fuZKDMetadata.h"

#include "builder/vxQueryBuilder.h"
#include "core/vxQBTexts.h"
#include "demo/fuZKDForms.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "model/vxQueryBuilderOptions.h"
#include "platform/Exception.h"
#include "widgets/vxQBLocalizerForm.h"
#include "widgets/vxNamed.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// Builds the sentence shown in clbActions, in the current language, so Localize calls it again for
// queued entries. With the default texts, an add command for database Sales, schema mask dbo and
// object mask Cust% reads: Add metadata from Sales database; schema name like 'dbo'; object name
// like 'Cust%'.
QString TMetadataActionItem::Text() const
{
    // The default database has whole sentences of its own, since an empty name put in for %1 would
    // leave a gap in the text.
    QString text;
    if (IsAdd)
        text = Database.isEmpty() ? VXQB_TEXT("TfmZKDMetadata", "msgAddDefault", "Add metadata from default database")
                                  : VXQB_TEXT("TfmZKDMetadata", "msgAdd", "Add metadata from %1 database").arg(Database);
    else
        text = Database.isEmpty()
                   ? VXQB_TEXT("TfmZKDMetadata", "msgRemoveDefault", "Remove metadata from default database")
                   : VXQB_TEXT("TfmZKDMetadata", "msgRemove", "Remove metadata from %1 database").arg(Database);
    // Each mask is put into its own piece before that piece is appended. Masks often hold percent
    // signs, and one such as %1 would be taken for a placeholder if arg ran over the joined text.
    if (!SchemaFilter.isEmpty())
        text += VXQB_TEXT("TfmZKDMetadata", "msgSchemaLike", "; schema name like '%1'").arg(SchemaFilter);
    if (!ObjectFilter.isEmpty())
        text += VXQB_TEXT("TfmZKDMetadata", "msgObjectLike", "; object name like '%1'").arg(ObjectFilter);
    return text;
}

namespace {

// The name of a filter item by its position counted from 1.
QString ItemName(int APosition)
{
    // Callers pass the row plus 1, or the filter's count after adding, so row 0 reads Item 1. The
    // name says nothing about the item's content; it has to be made again only when the language
    // changes.
    return VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.Item", "Item %1").arg(APosition);
}

} // namespace

// The order matters: the pages and buttons come first, because Localize writes to nearly all of
// them, then the localizer, which Localize also uses, and the texts last. The builder is not read
// here, as QueryBuilder is still null; showEvent does that.
TfmZKDMetadata::TfmZKDMetadata(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmZKDMetadata"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    PageControl = vxNamed(new QTabWidget(this), QStringLiteral("PageControl"));
    // Without scroll buttons and shortened captions both tabs stay readable in full, so the tab
    // bar asks for the width its texts need.
    PageControl->tabBar()->setUsesScrollButtons(false);
    PageControl->tabBar()->setElideMode(Qt::ElideNone);
    layout->addWidget(PageControl, 1);
    // The calls fix the tab positions: the information page is tab 0 and the filter page tab 1,
    // which Localize relies on when it sets the captions.
    BuildInfoPage();
    BuildFilterPage();
    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));
    // OK goes to the override below, which may keep the dialog open when a command fails. Cancel
    // goes straight to QDialog and leaves the queue as it is.
    connect(bOk, &QPushButton::clicked, this, &TfmZKDMetadata::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The localizer is a child of the dialog, which deletes it. Its callback captures this and
    // touches the widgets, so it is set up after they all exist.
    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    // The widgets were made with empty texts, so they are worded here once, before the dialog is
    // first shown.
    Localize();
    PageControl->setCurrentWidget(tsMetadataInfo);
    // No filter item is listed yet, so this disables Remove, Clear and the item group until a
    // filter is read.
    UpdateFilterControls();
}

// fActions frees the queued commands; the widgets and the localizer are children of the dialog and
// go with it.
TfmZKDMetadata::~TfmZKDMetadata() = default;

// Builds the page on which commands are queued. The object names matter beyond debugging: they are
// the path segments of the localizer's text keys, as in
// PageControl.tsMetadataInfo.gbMetadata.lblDatabases, so renaming a widget means changing its keys
// in Localize too.
void TfmZKDMetadata::BuildInfoPage()
{
    tsMetadataInfo = vxNamed(new QWidget(PageControl), QStringLiteral("tsMetadataInfo"));
    PageControl->addTab(tsMetadataInfo, QString());
    auto *layout = new QVBoxLayout(tsMetadataInfo);
    lblInfoNote = zkddemo::NewNote(tsMetadataInfo, QStringLiteral("lblInfoNote"));
    layout->addWidget(lblInfoNote);
    gbMetadata = vxNamed(new QGroupBox(tsMetadataInfo), QStringLiteral("gbMetadata"));
    auto *grid = new QGridLayout(gbMetadata);
    lblDatabases = vxNamed(new QLabel(gbMetadata), QStringLiteral("lblDatabases"));
    lbDatabases = vxNamed(new QListWidget(gbMetadata), QStringLiteral("lbDatabases"));
    // The buddy receives the focus when the label's text, in whatever language, carries a shortcut
    // letter marked with an ampersand.
    lblDatabases->setBuddy(lbDatabases);
    lblMetadataSchemaName = vxNamed(new QLabel(gbMetadata), QStringLiteral("lblMetadataSchemaName"));
    edMetadataSchemaName = vxNamed(new QLineEdit(gbMetadata), QStringLiteral("edMetadataSchemaName"));
    lblMetadataSchemaName->setBuddy(edMetadataSchemaName);
    lblMetadataObjectName = vxNamed(new QLabel(gbMetadata), QStringLiteral("lblMetadataObjectName"));
    edMetadataObjectName = vxNamed(new QLineEdit(gbMetadata), QStringLiteral("edMetadataObjectName"));
    lblMetadataObjectName->setBuddy(edMetadataObjectName);
    lblUnderscoreNote = zkddemo::NewNote(gbMetadata, QStringLiteral("lblUnderscoreNote"));
    lblPercentNote = zkddemo::NewNote(gbMetadata, QStringLiteral("lblPercentNote"));
    bAddAction = zkddemo::NewButton(gbMetadata, QStringLiteral("bAddAction"));
    bRemoveAction = zkddemo::NewButton(gbMetadata, QStringLiteral("bRemoveAction"));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(bAddAction);
    buttons->addWidget(bRemoveAction);
    grid->addWidget(lblDatabases, 0, 0);
    // The list spans six rows, 1 to 6, so it stands beside the two edits, the notes and the
    // buttons, which end in row 6. A row added on the right needs a larger span here.
    grid->addWidget(lbDatabases, 1, 0, 6, 1);
    grid->addWidget(lblMetadataSchemaName, 0, 1);
    grid->addWidget(edMetadataSchemaName, 1, 1);
    grid->addWidget(lblMetadataObjectName, 2, 1);
    grid->addWidget(edMetadataObjectName, 3, 1);
    grid->addWidget(lblUnderscoreNote, 4, 1);
    grid->addWidget(lblPercentNote, 5, 1);
    grid->addLayout(buttons, 6, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    lbDatabases->setMinimumHeight(ScaleByDPI(80));
    layout->addWidget(gbMetadata);
    lblActions = vxNamed(new QLabel(tsMetadataInfo), QStringLiteral("lblActions"));
    clbActions = vxNamed(new QListWidget(tsMetadataInfo), QStringLiteral("clbActions"));
    lblActions->setBuddy(clbActions);
    layout->addWidget(lblActions);
    // The stretch gives spare height to the queue and not to the group above it.
    layout->addWidget(clbActions, 1);
    // Both buttons read the same three controls; only the flag tells loading from removing.
    connect(bAddAction, &QPushButton::clicked, this, [this] { QueueAction(true); });
    connect(bRemoveAction, &QPushButton::clicked, this, [this] { QueueAction(false); });
}

// Builds the page that edits the filter: the item list with its buttons above, the controls of the
// selected item below. Signals are connected at the end, when all the controls that ItemEdited
// reads exist.
void TfmZKDMetadata::BuildFilterPage()
{
    tsFilter = vxNamed(new QWidget(PageControl), QStringLiteral("tsFilter"));
    PageControl->addTab(tsFilter, QString());
    auto *layout = new QVBoxLayout(tsFilter);
    lblFilterNote = zkddemo::NewNote(tsFilter, QStringLiteral("lblFilterNote"));
    layout->addWidget(lblFilterNote);
    auto *row = new QHBoxLayout();
    lbFilterItems = vxNamed(new QListWidget(tsFilter), QStringLiteral("lbFilterItems"));
    auto *listButtons = new QVBoxLayout();
    bAddFilterItem = zkddemo::NewButton(tsFilter, QStringLiteral("bAddFilterItem"));
    bRemoveFilterItem = zkddemo::NewButton(tsFilter, QStringLiteral("bRemoveFilterItem"));
    bClearFilter = zkddemo::NewButton(tsFilter, QStringLiteral("bClearFilter"));
    listButtons->addWidget(bAddFilterItem);
    listButtons->addWidget(bRemoveFilterItem);
    listButtons->addWidget(bClearFilter);
    listButtons->addStretch(1);
    row->addWidget(lbFilterItems, 1);
    row->addLayout(listButtons);
    layout->addLayout(row, 1);

    gbFilterItem = vxNamed(new QGroupBox(tsFilter), QStringLiteral("gbFilterItem"));
    auto *grid = new QGridLayout(gbFilterItem);
    // The two radio buttons share gbFilterItem as parent, which makes them exclude each other
    // without a button group.
    rbFilterInclude = vxNamed(new QRadioButton(gbFilterItem), QStringLiteral("rbFilterInclude"));
    rbFilterExclude = vxNamed(new QRadioButton(gbFilterItem), QStringLiteral("rbFilterExclude"));
    lblApplyFor = vxNamed(new QLabel(gbFilterItem), QStringLiteral("lblApplyFor"));
    cbFilterTables = vxNamed(new QCheckBox(gbFilterItem), QStringLiteral("cbFilterTables"));
    cbFilterViews = vxNamed(new QCheckBox(gbFilterItem), QStringLiteral("cbFilterViews"));
    cbFilterProcedures = vxNamed(new QCheckBox(gbFilterItem), QStringLiteral("cbFilterProcedures"));
    lblFilterSchemaName = vxNamed(new QLabel(gbFilterItem), QStringLiteral("lblFilterSchemaName"));
    edFilterSchemaName = vxNamed(new QLineEdit(gbFilterItem), QStringLiteral("edFilterSchemaName"));
    lblFilterSchemaName->setBuddy(edFilterSchemaName);
    lblFilterObjectName = vxNamed(new QLabel(gbFilterItem), QStringLiteral("lblFilterObjectName"));
    edFilterObjectName = vxNamed(new QLineEdit(gbFilterItem), QStringLiteral("edFilterObjectName"));
    lblFilterObjectName->setBuddy(edFilterObjectName);
    grid->addWidget(rbFilterInclude, 0, 0);
    grid->addWidget(rbFilterExclude, 1, 0);
    grid->addWidget(lblApplyFor, 2, 0);
    grid->addWidget(cbFilterTables, 3, 0);
    grid->addWidget(cbFilterViews, 4, 0);
    grid->addWidget(cbFilterProcedures, 5, 0);
    grid->addWidget(lblFilterSchemaName, 0, 1);
    grid->addWidget(edFilterSchemaName, 1, 1);
    grid->addWidget(lblFilterObjectName, 2, 1);
    grid->addWidget(edFilterObjectName, 3, 1);
    grid->setColumnStretch(1, 1);
    // Row 6 is empty and takes the spare height, which keeps the check boxes in rows 3 to 5 close
    // together.
    grid->setRowStretch(6, 1);
    grid->setHorizontalSpacing(ScaleByDPI(16));
    layout->addWidget(gbFilterItem);

    connect(bAddFilterItem, &QPushButton::clicked, this, [this] { AddFilterItem(); });
    connect(bRemoveFilterItem, &QPushButton::clicked, this, [this] { RemoveFilterItem(); });
    connect(bClearFilter, &QPushButton::clicked, this, [this] { ClearFilter(); });
    // Selecting another entry fills the item controls. This also fires when code moves the
    // selection, for example while entries are added or taken out.
    connect(lbFilterItems, &QListWidget::currentRowChanged, this, [this] { ShowFilterItem(); });
    // Every item control leads to the same handler, which writes the whole item and so need not
    // know which control changed.
    for (QRadioButton *radio : {rbFilterInclude, rbFilterExclude})
        connect(radio, &QRadioButton::toggled, this, [this] { ItemEdited(); });
    for (QCheckBox *check : {cbFilterTables, cbFilterViews, cbFilterProcedures})
        connect(check, &QCheckBox::toggled, this, [this] { ItemEdited(); });
    for (QLineEdit *edit : {edFilterSchemaName, edFilterObjectName}) {
        // Masks reach the item with each keystroke, so OK finds them there without a separate
        // commit.
        connect(edit, &QLineEdit::textChanged, this, [this] { ItemEdited(); });
        connect(edit, &QLineEdit::editingFinished, this, [this] { ItemEdited(); });
    }
}

// Sets every text again and runs in the constructor and on each language change. It changes
// captions and the names of list entries, but no selection, tick or mask, so the dialog may be
// open meanwhile.
void TfmZKDMetadata::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDMetadata", "Caption", "Zentiq Metadata Properties"));
    // The tabs are addressed by position, in the order in which the constructor built the pages.
    PageControl->setTabText(0, VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.Caption", "Metadata Information"));
    PageControl->setTabText(1, VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.Caption", "DB Objects Filtration"));
    lblInfoNote->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.lblInfoNote.Caption",
                                   "Queue commands that load the metadata of a database, or remove it, limited by "
                                   "schema and object name masks. The ticked commands run when you press OK."));
    gbMetadata->setTitle(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.Caption",
                                   " Add or remove metadata information "));
    lblDatabases->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.lblDatabases.Caption",
                                    "Database:"));
    lblMetadataSchemaName->setText(VXQB_TEXT(
        "TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.lblMetadataSchemaName.Caption", "Filter by Schema name:"));
    lblMetadataObjectName->setText(VXQB_TEXT(
        "TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.lblMetadataObjectName.Caption", "Filter by Object name:"));
    lblUnderscoreNote->setText(VXQB_TEXT("TfmZKDMetadata",
                                         "PageControl.tsMetadataInfo.gbMetadata.lblUnderscoreNote.Caption",
                                         "An underscore (_) stands for any single character."));
    lblPercentNote->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.lblPercentNote.Caption",
                                      "A percent sign (%) stands for any series of characters."));
    bAddAction->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.bAddAction.Caption", "Add"));
    bAddAction->setToolTip(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.bAddAction.Hint",
                                     "Press this button to include the add metadata information command to the queue"));
    bRemoveAction->setText(
        VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.bRemoveAction.Caption", "Remove"));
    bRemoveAction->setToolTip(
        VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.gbMetadata.bRemoveAction.Hint",
                  "Press this button to include the remove metadata information command to the queue"));
    lblActions->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.lblActions.Caption", "Actions:"));
    // Entries already queued are worded again from their commands. The row is used as the index
    // into fActions, which holds as long as both grow together in QueueAction.
    for (int i = 0; i < clbActions->count(); ++i)
        clbActions->item(i)->setText(fActions[size_t(i)]->Text());
    // The list is still empty when the constructor calls this. Later only entry 0 is translated,
    // since the others are database names from the server.
    if (lbDatabases->count() > 0)
        lbDatabases->item(0)->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.Default", "(Default)"));

    lblFilterNote->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.lblFilterNote.Caption",
                                     "The filter decides which database objects are loaded into the metadata. Each "
                                     "item includes or excludes the objects whose schema and name match its masks."));
    bAddFilterItem->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.bAddFilterItem.Caption", "Add"));
    bRemoveFilterItem->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.bRemoveFilterItem.Caption", "Remove"));
    bClearFilter->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.bClearFilter.Caption", "Clear"));
    gbFilterItem->setTitle(
        VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.Caption", " Database Objects Filter Item "));
    rbFilterInclude->setText(
        VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.rbFilterInclude.Caption", "Include range"));
    rbFilterExclude->setText(
        VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.rbFilterExclude.Caption", "Exclude range"));
    lblApplyFor->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.lblApplyFor.Caption",
                                   "Apply this filter item to:"));
    cbFilterTables->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.cbFilterTables.Caption", "Tables"));
    cbFilterViews->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.cbFilterViews.Caption", "Views"));
    cbFilterProcedures->setText(
        VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.cbFilterProcedures.Caption", "Procedures"));
    lblFilterSchemaName->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.lblFilterSchemaName.Caption",
                                           "Filter by Schema name:"));
    lblFilterObjectName->setText(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsFilter.gbFilterItem.lblFilterObjectName.Caption",
                                           "Filter by Object name:"));
    for (int i = 0; i < lbFilterItems->count(); ++i)
        lbFilterItems->item(i)->setText(ItemName(i + 1));
    bOk->setText(VXQB_TEXT("TfmZKDMetadata", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDMetadata", "bCancel.Caption", "Cancel"));
    // Comes last, because the size is worked out from the texts set above.
    zkddemo::FitDialogToTexts(this, QSize(520, 420));
}

// A callback set in OnShowMessage replaces the message box, so accept can run without a modal box
// waiting for a click.
void TfmZKDMetadata::ShowMessage(const QString &AMessage)
{
    if (OnShowMessage)
        OnShowMessage(AMessage);
    else
        QMessageBox::critical(this, windowTitle(), AMessage);
}

// Reads the database list and the filter from the builder each time the dialog is shown. Without a
// builder it leaves the default database and an empty filter page. The action queue is not
// touched, so commands from earlier showings stay.
void TfmZKDMetadata::LoadSettingsFromObject()
{
    lbDatabases->clear();
    lbDatabases->addItem(VXQB_TEXT("TfmZKDMetadata", "PageControl.tsMetadataInfo.Default", "(Default)"));
    if (QueryBuilder) {
        TvxQueryBuilderCore *core = QueryBuilder->Core();
        // The server is asked only when the builder is online and has both providers; otherwise
        // the default entry stands alone.
        if (!core->WorkOffline() && core->MetadataProvider() && core->SyntaxProvider()) {
            try {
                lbDatabases->addItems(core->GetDatabasesList(QString()));
            } catch (const vxplatform::Exception &) {
                // A server that cannot list its databases leaves the default one.
            }
        }
    }
    // Row 0 exists in every case, as the default entry was added before the server was asked.
    lbDatabases->setCurrentRow(0);

    lbFilterItems->clear();
    TvxMetadataFilter *filter = QueryBuilder ? QueryBuilder->Core()->MetadataFilter() : nullptr;
    // A missing builder counts as an empty filter, so the code below needs no case of its own.
    const int count = filter ? filter->Count() : 0;
    for (int i = 0; i < count; ++i)
        lbFilterItems->addItem(ItemName(i + 1));
    if (count > 0)
        lbFilterItems->setCurrentRow(0);
    // Called directly as well, so the controls are filled whether or not the row change above sent
    // its signal. With no item it returns, and the next call blanks the controls.
    ShowFilterItem();
    UpdateFilterControls();
    // Cleared last: what was just read counts as the unchanged state, and OK reloads only after
    // edits made from here on.
    fDBFilterChanged = false;
}

// Maps the current row to the filter item with the same index, or gives null without a builder or
// a selection. The row is also checked against the filter's count, because the list is longer than
// the filter for a moment in RemoveFilterItem, and taking an entry out can send a row change just
// then.
TvxMetadataFilterItem *TfmZKDMetadata::SelectedItem() const
{
    if (!QueryBuilder)
        return nullptr;
    TvxMetadataFilter *filter = QueryBuilder->Core()->MetadataFilter();
    const int row = lbFilterItems->currentRow();
    return row >= 0 && row < filter->Count() ? filter->GetItem(row) : nullptr;
}

void TfmZKDMetadata::ShowFilterItem()
{
    // Without an item the controls keep what they show; blanking them is left to
    // UpdateFilterControls.
    TvxMetadataFilterItem *item = SelectedItem();
    if (!item)
        return;
    // Showing writes nothing back: the item keeps its values and the filter
    // is not marked as changed.
    fShowingItem = true;
    (item->Exclude() ? rbFilterExclude : rbFilterInclude)->setChecked(true);
    // Each change here sends a signal to ItemEdited. Without the flag, the first one would write
    // all the controls, some still holding the previous item's values, into the newly selected
    // item.
    cbFilterTables->setChecked(item->ApplyFor().testFlag(mfTables));
    cbFilterViews->setChecked(item->ApplyFor().testFlag(mfViews));
    cbFilterProcedures->setChecked(item->ApplyFor().testFlag(mfProcedures));
    edFilterSchemaName->setText(item->SchemaMask());
    edFilterObjectName->setText(item->ObjectMask());
    fShowingItem = false;
}

// Matches the page to whether there are items at all. Call it after each change of the number of
// entries.
void TfmZKDMetadata::UpdateFilterControls()
{
    const bool any = lbFilterItems->count() > 0;
    bRemoveFilterItem->setEnabled(any);
    bClearFilter->setEnabled(any);
    if (!any) {
        // The flag keeps ItemEdited out while the controls are blanked, so clearing them is not
        // taken for an edit.
        fShowingItem = true;
        cbFilterTables->setChecked(false);
        cbFilterViews->setChecked(false);
        cbFilterProcedures->setChecked(false);
        edFilterSchemaName->clear();
        edFilterObjectName->clear();
        fShowingItem = false;
    }
    // Disabling the group disables all the item controls in it.
    gbFilterItem->setEnabled(any);
}

// Writes all item controls into the selected item and marks the filter as changed. It does nothing
// while ShowFilterItem or UpdateFilterControls fills the controls, or when no item is selected.
void TfmZKDMetadata::ItemEdited()
{
    if (fShowingItem)
        return;
    TvxMetadataFilterItem *item = SelectedItem();
    if (!item)
        return;
    item->SetExclude(rbFilterExclude->isChecked());
    // Starts from the item's own set, so that flags other than these three keep their values.
    TvxMetadataFilterApplyForSet applyFor = item->ApplyFor();
    applyFor.setFlag(mfTables, cbFilterTables->isChecked());
    applyFor.setFlag(mfViews, cbFilterViews->isChecked());
    applyFor.setFlag(mfProcedures, cbFilterProcedures->isChecked());
    item->SetApplyFor(applyFor);
    item->SetSchemaMask(edFilterSchemaName->text());
    item->SetObjectMask(edFilterObjectName->text());
    fDBFilterChanged = true;
}

// Appends an item to the filter and selects its entry, so its values can be edited at once.
void TfmZKDMetadata::AddFilterItem()
{
    if (!QueryBuilder)
        return;
    TvxMetadataFilter *filter = QueryBuilder->Core()->MetadataFilter();
    // The filter grows before the list, since SelectedItem refuses a row beyond the filter's
    // count. With two items, Add makes the count 3, the entry is named Item 3 and row 2 is
    // selected.
    filter->Add();
    lbFilterItems->addItem(ItemName(filter->Count()));
    lbFilterItems->setCurrentRow(lbFilterItems->count() - 1);
    ShowFilterItem();
    UpdateFilterControls();
    fDBFilterChanged = true;
}

// Deletes the selected item from the filter and one entry from the list. With three items and row
// 0 selected, the filter's second and third items move up to 0 and 1, and the list drops Item 3,
// so the names still run from 1 without gaps.
void TfmZKDMetadata::RemoveFilterItem()
{
    const int row = lbFilterItems->currentRow();
    if (!QueryBuilder || row < 0)
        return;
    TvxMetadataFilter *filter = QueryBuilder->Core()->MetadataFilter();
    if (row < filter->Count())
        filter->Delete(row);
    // The names are positions: the last entry goes.
    delete lbFilterItems->takeItem(lbFilterItems->count() - 1);
    if (lbFilterItems->count() > 0) {
        // If row 0 was current already, setting it again sends no signal although another item now
        // stands there; the direct ShowFilterItem call covers that case.
        lbFilterItems->setCurrentRow(0);
        ShowFilterItem();
    }
    UpdateFilterControls();
    fDBFilterChanged = true;
}

// Empties filter and list together. UpdateFilterControls then blanks and disables the item
// controls.
void TfmZKDMetadata::ClearFilter()
{
    if (!QueryBuilder)
        return;
    QueryBuilder->Core()->MetadataFilter()->Clear();
    lbFilterItems->clear();
    UpdateFilterControls();
    fDBFilterChanged = true;
}

// Turns the current inputs into a command and a ticked entry at the end of clbActions. Nothing
// runs yet; the inputs stay, so a similar command can be queued next.
void TfmZKDMetadata::QueueAction(bool AIsAdd)
{
    auto action = std::make_unique<TMetadataActionItem>();
    action->IsAdd = AIsAdd;
    const int database = lbDatabases->currentRow();
    // Row 0 is the default database and row -1 means no selection; both leave Database empty. The
    // other rows carry the database name as their text.
    if (database > 0)
        action->Database = lbDatabases->item(database)->text();
    // Trimmed so that a mask of blanks counts as no mask.
    action->SchemaFilter = edMetadataSchemaName->text().trimmed();
    action->ObjectFilter = edMetadataObjectName->text().trimmed();
    // Passing the list to the constructor appends the entry and hands it to the list, so its row
    // equals the index at which the command is stored below.
    auto *entry = new QListWidgetItem(action->Text(), clbActions);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Checked);
    fActions.push_back(std::move(action));
}

// Runs the ticked commands in queue order, then reloads if needed. An exception from the container
// leaves this method at once: commands before the failing one have run, and the later ones and the
// reload have not.
void TfmZKDMetadata::SaveSettingsToObject()
{
    if (!QueryBuilder)
        return;
    TvxQueryBuilderCore *core = QueryBuilder->Core();
    TvxMetadataContainer *container = core->MetadataContainer();
    for (int i = 0; i < clbActions->count(); ++i) {
        // An unticked entry is skipped but stays queued, so it can be ticked again for a later OK.
        if (clbActions->item(i)->checkState() != Qt::Checked)
            continue;
        const TMetadataActionItem &action = *fActions[size_t(i)];
        if (action.IsAdd)
            container->LoadMetadataByMask(action.ObjectFilter, action.SchemaFilter, action.Database, true);
        else
            container->ClearMetadataByMask(action.ObjectFilter, action.SchemaFilter, action.Database, true);
    }
    // The reload comes after the commands and is left out when the filter is untouched or the
    // builder works offline.
    if (fDBFilterChanged && !core->WorkOffline())
        core->RefreshMetadata();
}

// Spontaneous show events come from the window system, for instance when a minimized window is
// restored. Reading the settings again then would reset the database selection and clear
// fDBFilterChanged, and OK would miss the reload.
void TfmZKDMetadata::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!AEvent->spontaneous())
        LoadSettingsFromObject();
}

// Closes the dialog only when all the work succeeded; QDialog::accept is reached after
// SaveSettingsToObject returns normally.
void TfmZKDMetadata::accept()
{
    try {
        SaveSettingsToObject();
    } catch (const vxplatform::Exception &e) {
        // Errors of loading stay in this dialog; the commands stay queued.
        ShowMessage(e.Message());
        // The dialog stays open after the message, so the user can untick the failing command and
        // press OK again.
        return;
    }
    QDialog::accept();
}
