/*
 * Builds and runs the dialog that lists a query builder's metadata objects on four tabs and adds
 * the chosen ones to the active query. FillSchemas derives the filter entries from the metadata
 * container. FillLists then sorts the container's objects, and FillList keeps those that pass the
 * tree options and the filter. Each list item carries a pointer to its object, which AddSelected
 * hands to the active union member. Size, limits, icons and visible tabs come from the options
 * held by the core, and the size goes back there when the dialog is hidden. The filter must be
 * filled before the lists, because Accepts and ItemCaption read its current entry.
 */
#include "builder/vxAddObject.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSizePolicy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "builder/vxQueryBuilder.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxMetadataSorting.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxImageList.h"
#include "widgets/vxQBLocalizerForm.h"

namespace {

// Item data role, on column 0, for the metadata object behind a row. FillList stores it as a void
// pointer and ItemObject reads it back, so both must keep to the same type.
constexpr int kObjectRole = Qt::UserRole + 1;

// The designed heights of the two panels (at 96 dots per inch).
constexpr int kTopHeight = 60;
constexpr int kBottomHeight = 34;

// Answers null when the option holds no object or one that is not a TvxImageList; callers then
// show empty icons.
TvxImageList *ImagesOf(QObject *AList)
{
    return qobject_cast<TvxImageList *>(AList);
}

// A list of names the filter offers: appends a copy of AName unless it is
// empty or an equal name is there already.
void AddEntry(TSQLQualifiedNamesList &AList, TSQLQualifiedName *AName, TvxBaseSQLContext *AContext)
{
    // An empty name is refused as well as a duplicate, so an object without a database adds no
    // blank entry and only its schema, if it has one, reaches the list.
    if (IsQualifiedNameEmpty(AName) || AList.FindByName(AName) >= 0)
        return;
    // A clone is stored because FillSchemas goes on to extend the name it passed, adding the
    // schema to the database part. Keeping the caller's name would turn the database entry into
    // the longer one.
    AList.Add(AName->Clone(AContext));
}

bool HasLink(TSQLQualifiedName *AName)
{
    return AName && !IsQualifiedNameEmpty(AName->DBLink.get());
}

} // namespace

// Creates every widget first and connects the signals next. Localize and ApplyOptions come last,
// as both reach into all the panels and lists. The lists and the filter stay empty here until
// ShowModal or ShowMy fills them.
TvxAddObjectForm::TvxAddObjectForm(TvxQueryBuilder *AOwner, TvxMetadataContainer *AMetadataContainer)
    : QDialog(AOwner), fQueryBuilder(AOwner), fMetadataContainer(AMetadataContainer)
{
    setObjectName(QStringLiteral("TvxAddObjectForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    // Must exist before anything can ask for the selected entry: SelectedEntry reads the list
    // without testing the pointer.
    fSchemaList = std::make_unique<TSQLQualifiedNamesList>(fQueryBuilder->Core()->SQLContext());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pTop = new QWidget(this);
    pTop->setObjectName(QStringLiteral("pTop"));
    auto *top = new QGridLayout(pTop);
    top->setContentsMargins(8, 6, 8, 6);
    top->setVerticalSpacing(6);
    lInstruction = new QLabel(pTop);
    lInstruction->setObjectName(QStringLiteral("lInstruction"));
    lInstruction->setWordWrap(true);
    lFilterBySchema = new QLabel(pTop);
    lFilterBySchema->setObjectName(QStringLiteral("lFilterBySchema"));
    cbSchemas = new QComboBox(pTop);
    cbSchemas->setObjectName(QStringLiteral("cbSchemas"));
    // As wide as its longest entry ("(All objects)" in the language shown,
    // or a schema's name): the chosen entry is never cut.
    cbSchemas->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lFilterBySchema->setBuddy(cbSchemas);
    top->addWidget(lInstruction, 0, 0, 1, 2);
    top->addWidget(lFilterBySchema, 1, 0);
    top->addWidget(cbSchemas, 1, 1);
    top->setColumnStretch(1, 1);
    layout->addWidget(pTop);

    pcObjects = new QTabWidget(this);
    pcObjects->setObjectName(QStringLiteral("pcObjects"));
    // Every tab's caption whole: the dialog is at least as wide as the tabs.
    pcObjects->setUsesScrollButtons(false);
    pcObjects->setElideMode(Qt::ElideNone);
    // Both name tables are indexed by kind, as are fPages, fLists and the option arrays further
    // down. A new kind needs an entry at the same position in each of them.
    const char *const pageNames[] = {"tsTables", "tsViews", "tsProcedures", "tsSynonyms"};
    const char *const listNames[] = {"lTables", "lViews", "lProcedures", "lSynonyms"};
    for (int kind = 0; kind < kKindCount; ++kind) {
        auto *page = new QWidget(pcObjects);
        page->setObjectName(QString::fromLatin1(pageNames[kind]));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *list = new QTreeWidget(page);
        list->setObjectName(QString::fromLatin1(listNames[kind]));
        list->setColumnCount(2);
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Tables and views can be added several at a time, procedures and synonyms one at a time.
        // The comparison relies on the table and view kinds having the lowest values.
        list->setSelectionMode(kind <= kViews ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
        list->setColumnWidth(0, 200);
        list->header()->setStretchLastSection(true);
        pageLayout->addWidget(list);
        pcObjects->addTab(page, QString());
        fPages[kind] = page;
        fLists[kind] = list;
        // The flag silences selection changes while a list is being cleared and refilled;
        // FillLists updates the button once by itself at the end.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
            if (fListHandlersAttached)
                UpdateAddButton();
        });
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this, list](QTreeWidgetItem *, int) { vxGuardEvent([&] { ListDoubleClicked(list); }); });
    }
    tsTables = fPages[kTables];
    tsViews = fPages[kViews];
    tsProcedures = fPages[kProcedures];
    tsSynonyms = fPages[kSynonyms];
    lTables = fLists[kTables];
    lViews = fLists[kViews];
    lProcedures = fLists[kProcedures];
    lSynonyms = fLists[kSynonyms];
    layout->addWidget(pcObjects, 1);

    pBottom = new QWidget(this);
    pBottom->setObjectName(QStringLiteral("pBottom"));
    auto *bottom = new QHBoxLayout(pBottom);
    bottom->setContentsMargins(8, 4, 8, 5);
    // As high as its buttons need (at least the designed height), no higher.
    pBottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bAdd = new QPushButton(pBottom);
    bAdd->setObjectName(QStringLiteral("bAdd"));
    bAdd->setMinimumWidth(ScaleByDPI(120));
    bAdd->setEnabled(false);
    // Without this the button would become the default whenever it has the focus, as push buttons
    // in a dialog do. Close therefore stays the default button.
    bAdd->setAutoDefault(false);
    bClose = new QPushButton(pBottom);
    bClose->setObjectName(QStringLiteral("bClose"));
    bClose->setMinimumWidth(ScaleByDPI(75));
    bClose->setDefault(true);
    bottom->addWidget(bAdd);
    bottom->addStretch(1);
    bottom->addWidget(bClose);
    layout->addWidget(pBottom);

    connect(bAdd, &QPushButton::clicked, this, [this] { vxGuardEvent([&] { AddSelected(); }); });
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
    // Each page keeps its own selection, so the button has to be judged again whenever another
    // page comes to the front.
    connect(pcObjects, &QTabWidget::currentChanged, this, [this](int) { UpdateAddButton(); });
    // Refilling the combo box changes its index several times. Without the flag each change would
    // rebuild the lists, some of them against a half-filled filter.
    connect(cbSchemas, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!fFillingSchemas)
            vxGuardEvent([&] { FillLists(); });
    });

    Localizer = new TvxQBLocalizerForm(this);
    Localizer->OnLocalize = [this](QObject *) {
        Localize();
    };
    Localizer->Loaded();
    Localize();
    ApplyOptions();
    pcObjects->setCurrentWidget(tsTables);
}

TvxAddObjectForm::~TvxAddObjectForm() = default;

// Asks the core at each call and caches nothing, so the dialog works with the options the core
// holds at that moment.
TvxAddObjectFormOptions *TvxAddObjectForm::Options() const
{
    return fQueryBuilder->Core()->AddObjectFormOptions();
}

// Sets the visible texts again in the current language. It can run while the dialog is open, so it
// leaves the lists and the chosen filter entry as they are.
void TvxAddObjectForm::Localize()
{
    setWindowTitle(VXQB_TEXT("TvxAddObjectForm", "Caption", "Add new object"));
    pcObjects->setTabText(pcObjects->indexOf(tsTables),
                          VXQB_TEXT("TvxAddObjectForm", "pcObjects.tsTables.Caption", "Tables"));
    pcObjects->setTabText(pcObjects->indexOf(tsViews),
                          VXQB_TEXT("TvxAddObjectForm", "pcObjects.tsViews.Caption", "Views"));
    pcObjects->setTabText(pcObjects->indexOf(tsProcedures),
                          VXQB_TEXT("TvxAddObjectForm", "pcObjects.tsProcedures.Caption", "Procedures"));
    pcObjects->setTabText(pcObjects->indexOf(tsSynonyms),
                          VXQB_TEXT("TvxAddObjectForm", "pcObjects.tsSynonyms.Caption", "Synonyms"));
    lInstruction->setText(
        VXQB_TEXT("TvxAddObjectForm", "pTop.lInstruction.Caption",
                  "Select an object and press the \"Add Object\" button to add new object to the query"));
    lFilterBySchema->setText(
        VXQB_TEXT("TvxAddObjectForm", "pTop.lFilterBySchema.Caption", "Filter objects by Schema name:"));
    bAdd->setText(VXQB_TEXT("TvxAddObjectForm", "pBottom.bAdd.Caption", "&Add Object"));
    bClose->setText(VXQB_TEXT("TvxAddObjectForm", "pBottom.bClose.Caption", "Close"));
    const QStringList columns{VXQB_MSG("vxQBName", "Name"), VXQB_MSG("vxQBDescription", "Description")};
    for (QTreeWidget *list : fLists)
        list->setHeaderLabels(columns);
    // Only the first entry is a translatable text; the others are names from the catalog. During
    // construction the combo box is still empty and there is nothing to rename.
    if (cbSchemas->count() > 0)
        cbSchemas->setItemText(0, VXQB_MSG("vxQBAllObjects", "(All objects)"));
    // New captions may need more room than the old ones, so the minimum sizes are worked out again
    // at once.
    UpdateSizeLimits();
}

void TvxAddObjectForm::NotifyOptionsChanged(QObject *)
{
    ApplyOptions();
}

// Centres the dialog on the owner's window or on the screen, or leaves it where it is for the
// other position settings. For a window frame at (100, 100) of 1000 by 800 the centre is (599,
// 499), and a dialog of 400 by 300 moves to (399, 349).
void TvxAddObjectForm::ApplyPosition()
{
    QRect area;
    switch (Options()->Position()) {
    case QBOptionEnums::poMainFormCenter:
    case QBOptionEnums::poOwnerFormCenter:
        if (QWidget *window = fQueryBuilder->window(); window && window != this && window->isVisible())
            area = window->frameGeometry();
        break;
    case QBOptionEnums::poScreenCenter:
    case QBOptionEnums::poDesktopCenter: break;
    default: return;
    }
    // Reached with an empty area for the two screen settings, and also when the owner's window is
    // hidden or is this dialog itself. The screen of the builder is preferred to the primary one.
    if (area.isEmpty())
        if (const QScreen *screen =
                fQueryBuilder->screen() ? fQueryBuilder->screen() : QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    if (!area.isEmpty())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TvxAddObjectForm::ApplyOptions()
{
    // A change notice that arrives while the options are being applied returns here, so the method
    // does not run inside itself.
    if (fApplyingOptions)
        return;
    fApplyingOptions = true;
    TvxAddObjectFormOptions *options = Options();
    // The panels' layouts are brought up to date first: while the dialog is
    // hidden Qt activates no layout, so the sizes its layout keeps may still
    // be those of an earlier language or font.
    for (QWidget *panel : {pTop, pBottom}) {
        panel->layout()->invalidate();
        panel->layout()->activate();
    }
    pcObjects->updateGeometry();
    layout()->invalidate();
    // The limits go first because Qt clamps a resize to the minimum and maximum in force; with
    // outdated limits the stored size could be cut.
    UpdateSizeLimits();
    resize(options->Width(), options->Height());
    // A dialog already on screen stays where the user put it when an option changes.
    if (!isVisible())
        ApplyPosition();

    TvxImageList *small = ImagesOf(options->ImageListSmall());
    TvxImageList *large = ImagesOf(options->ImageListLarge());
    const bool visible[kKindCount] = {options->TablesVisible(), options->ViewsVisible(), options->ProceduresVisible(),
                                      options->SynonymsVisible()};
    const int images[kKindCount] = {options->ImageIndexTables(), options->ImageIndexViews(), options->ImageIndexProcs(),
                                    options->ImageIndexSynonyms()};
    const TvxListViewStyle style = options->ListViewStyle();
    for (int kind = 0; kind < kKindCount; ++kind) {
        const int index = pcObjects->indexOf(fPages[kind]);
        pcObjects->setTabIcon(index, small ? small->Image(images[kind]) : QIcon());
        pcObjects->setTabVisible(index, visible[kind]);
        // A hidden page needs no styling; it gets it when the method runs with the page visible.
        if (!visible[kind])
            continue;
        QTreeWidget *list = fLists[kind];
        // A report shows the header and the description; the other styles
        // list the names alone, with large images for vsIcon.
        const bool report = style == vsReport;
        list->setHeaderHidden(!report);
        list->setColumnHidden(1, !report);
        // Icon style falls back to the small images when there is no large list. FillList makes
        // the same choice for new items, and the two must agree or the icons would differ after a
        // refill.
        TvxImageList *itemImages = style == vsIcon ? (large ? large : small) : small;
        const int iconSize = style == vsIcon ? 32 : 16;
        list->setIconSize(QSize(iconSize, iconSize));
        const QIcon icon = itemImages ? itemImages->Image(images[kind]) : QIcon();
        // Existing rows get the new icon in place, so a change of style or images needs no refill
        // and the selection survives.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setIcon(0, icon);
    }
    fApplyingOptions = false;
}

// Recomputes the minimum sizes from the inside out: first the combo box, then the two panels, then
// the dialog, since each layout's minimum includes that of its contents.
void TvxAddObjectForm::UpdateSizeLimits()
{
    // The changes below can raise layout events, and event() answers those by calling this method.
    // The flag stops a nested run. Sizes are set only when they differ, so an event delivered
    // later finds nothing to change and the chain ends.
    if (fUpdatingSizeLimits)
        return;
    fUpdatingSizeLimits = true;
    // The panels: at least their designed heights and what their texts need
    // (the instruction wraps: the top panel grows with it).
    const auto keepMinimum = [](QWidget *APanel, int AHeight) {
        // The width comes from the layout alone, the height is the larger of layout and design. At
        // 96 dots per inch a top panel needing 52 pixels gets 60, and one needing 75 keeps 75.
        const QSize minimum = APanel->layout()->totalMinimumSize().expandedTo(QSize(0, ScaleByDPI(AHeight)));
        if (APanel->minimumSize() != minimum)
            APanel->setMinimumSize(minimum);
    };
    // The schema filter holds its longest entry: the combo box keeps the
    // minimum it computed for its first, empty list, so it is set here from
    // its entries as they are now (a new list, a new language, a new font).
    if (cbSchemas->minimumWidth() != cbSchemas->sizeHint().width())
        cbSchemas->setMinimumWidth(cbSchemas->sizeHint().width());
    keepMinimum(pTop, kTopHeight);
    keepMinimum(pBottom, kBottomHeight);
    // The dialog: the options' limits, but never below what the content
    // needs (the wrapped instruction counted at the height the narrowest
    // dialog gives it).
    const TvxAddObjectSizeConstraints *constraints = Options()->Constraints();
    // Takes the larger value in each direction. With a MinWidth of 300 and content that needs 340,
    // the minimum width is 340.
    QSize minimum = layout()->totalMinimumSize().expandedTo(QSize(constraints->MinWidth(), constraints->MinHeight()));
    // The wrapped instruction takes more lines in a narrower dialog, so the height is measured at
    // the minimum width, where it is needed most.
    if (layout()->hasHeightForWidth())
        minimum.setHeight(std::max(minimum.height(), layout()->totalHeightForWidth(minimum.width())));
    if (minimumSize() != minimum)
        setMinimumSize(minimum);
    // A maximum of zero or less means no limit. A positive one is raised to the minimum when it is
    // smaller: MaxWidth 320 with a minimum of 340 gives 340, so the two limits cannot contradict
    // each other.
    const QSize maximum(
        constraints->MaxWidth() > 0 ? std::max(constraints->MaxWidth(), minimum.width()) : QWIDGETSIZE_MAX,
        constraints->MaxHeight() > 0 ? std::max(constraints->MaxHeight(), minimum.height()) : QWIDGETSIZE_MAX);
    if (maximumSize() != maximum)
        setMaximumSize(maximum);
    fUpdatingSizeLimits = false;
}

bool TvxAddObjectForm::event(QEvent *AEvent)
{
    // The base class handles the event first and its answer is returned unchanged; updating the
    // limits is only a side effect.
    const bool result = QDialog::event(AEvent);
    switch (AEvent->type()) {
    // A text, the font or the style changed: the limits follow (the
    // dialog's layout has already answered a layout request by now).
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Polish: UpdateSizeLimits(); break;
    default: break;
    }
    return result;
}

// Fills the filter and the lists, then blocks until the dialog is closed and returns its result
// code. Selection changes are followed only while the dialog runs.
int TvxAddObjectForm::ShowModal()
{
    FillSchemas();
    FillLists();
    ApplyOptions();
    fListHandlersAttached = true;
    const int result = exec();
    fListHandlersAttached = false;
    return result;
}

// Shows the dialog and returns without waiting for it to close, so the selection handlers stay
// attached afterwards. Calling it again while the dialog is open refills it and brings it to the
// front.
void TvxAddObjectForm::ShowMy()
{
    fListHandlersAttached = false;
    ApplyOptions();
    FillSchemas();
    FillLists();
    fListHandlersAttached = true;
    show();
    raise();
    activateWindow();
}

// Rebuilds the filter entries from the container and restores the earlier choice where possible.
// It does not refill the object lists: the index change at the end is silenced, so callers must
// run FillLists afterwards, as ShowModal and ShowMy do.
void TvxAddObjectForm::FillSchemas()
{
    TvxBaseSQLContext *context = fQueryBuilder->Core()->SQLContext();
    // The builder's catalog as it is now (a host may have shared another).
    fMetadataContainer = fQueryBuilder->Core()->MetadataContainer();
    fFillingSchemas = true;
    // 1. The chosen entry survives the refill when it is still there.
    std::unique_ptr<TSQLQualifiedName> remembered;
    // Row 0 of the combo box is "(All objects)", so row n stands for entry n - 1 of fSchemaList.
    // With that first row chosen, or none, the result is negative and nothing is remembered.
    const int selected = cbSchemas->currentIndex() - 1;
    // The name is taken out of the list, not just pointed to, so that it outlives the Clear below;
    // the unique pointer owns it from here.
    if (selected >= 0 && selected < fSchemaList->Count())
        remembered.reset(fSchemaList->Extract(fSchemaList->Items(selected)));
    fSchemaList->Clear();
    // 2. Databases, and databases with schemas (or schemas alone).
    if (fMetadataContainer) {
        // Each object offers up to two entries, and AddEntry drops repeats. Objects in sales.dbo,
        // sales.dbo and sales.hr give three: sales, sales with dbo, and sales with hr.
        for (int i = 0; i < fMetadataContainer->Count(); ++i) {
            TvxMetadataObject *object = fMetadataContainer->Items(i);
            std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(context));
            if (object->Database())
                name->AddName(object->Database());
            if (!IsQualifiedNameEmpty(object->DBLink()))
                name->DBLink.Set(object->DBLink()->Clone(context));
            AddEntry(*fSchemaList, name.get(), context);
            if (object->Schema() && !object->Schema()->Token().isEmpty()) {
                // The same name is extended, so the second entry holds the database and the schema
                // together, or the schema alone when there is no database.
                name->AddName(static_cast<TastToken *>(object->Schema()->Clone(context)));
                AddEntry(*fSchemaList, name.get(), context);
            }
        }
    }
    // 3., 4. Sorted, after "(All objects)".
    fSchemaList->SortByNames();
    cbSchemas->clear();
    cbSchemas->addItem(VXQB_MSG("vxQBAllObjects", "(All objects)"));
    for (int i = 0; i < fSchemaList->Count(); ++i)
        cbSchemas->addItem(fSchemaList->Items(i)->QualifiedNameWithoutQuotes());
    // 5. A filter with nothing to choose is off.
    cbSchemas->setEnabled(cbSchemas->count() >= 2 && !cbSchemas->itemText(1).isEmpty());
    // 6. The remembered entry again, else everything.
    int index = 0;
    // Looked up by name, since the entry may stand at another position after the refill. If it is
    // gone, index 0 shows all objects.
    if (remembered)
        if (const int found = fSchemaList->FindByName(remembered.get()); found >= 0)
            index = found + 1;
    cbSchemas->setCurrentIndex(index);
    fFillingSchemas = false;
}

// The entry behind the chosen row, or null for "(All objects)" and for an empty combo box. The
// name still belongs to fSchemaList, so the pointer must not be kept across a FillSchemas.
TSQLQualifiedName *TvxAddObjectForm::SelectedEntry() const
{
    const int index = cbSchemas->currentIndex() - 1;
    return index >= 0 && index < fSchemaList->Count() ? fSchemaList->Items(index) : nullptr;
}

bool TvxAddObjectForm::Accepts(TvxMetadataObject *AObject) const
{
    if (cbSchemas->currentIndex() == 0)
        return true;
    TSQLQualifiedName *fullName = AObject->FullName();
    TSQLQualifiedName *entry = SelectedEntry();
    if (!entry)
        // No valid choice: only names of one part without a link.
        return fullName->Count() == 1 && !HasLink(fullName);
    // Either both names have a link or neither has; a local object does not appear under a linked
    // entry with the same database, nor the reverse.
    if (HasLink(fullName) != HasLink(entry))
        return false;
    // The check above has settled that both sides have a link when the entry has one, so both can
    // be compared here.
    if (HasLink(entry) &&
        fQueryBuilder->Core()->SQLContext()->CompareQualifiedNames(fullName->DBLink.get(), entry->DBLink.get()) != 0)
        return false;
    return fullName->StartsWith(entry);
}

// Chooses the text of a row. An alternative name wins outright; otherwise the candidate with fewer
// name parts is used, counting parts and not letters.
QString TvxAddObjectForm::ItemCaption(TvxMetadataObject *AObject) const
{
    const QString altName = AObject->AltName();
    if (!altName.isEmpty())
        return altName;
    TvxBaseSQLContext *context = fQueryBuilder->Core()->SQLContext();
    // The name as the builder would write it, and the full name less the
    // parts the filter already says: the shorter one (the first on a tie).
    std::unique_ptr<TSQLQualifiedName> asObject(
        AObject->GetNameAsObject(true, true, true, fQueryBuilder->Core()->ObjectPrefixSkipping()));
    std::unique_ptr<TSQLQualifiedName> full;
    if (TSQLQualifiedName *entry = SelectedEntry()) {
        // Drops as many leading parts as the filter entry has. With sales and dbo chosen,
        // sales.dbo.Orders becomes Orders, which beats a two-part dbo.Orders.
        full.reset(AObject->FullName()->GetNameWithoutPrefixes(entry->Count()));
        // Accepts let the object through only with the same link as the entry, so repeating the
        // link in the row would say nothing new. The cast selects the overload of Set.
        if (HasLink(entry))
            full->DBLink.Set(static_cast<TSQLQualifiedName *>(nullptr));
    } else {
        full.reset(AObject->FullName()->Clone(context));
    }
    // The full name wins when there is no object name or when it has strictly fewer parts. If
    // neither exists, the line below falls back to the object's own unquoted name.
    TSQLQualifiedName *shorter = !asObject || (full && full->Count() < asObject->Count()) ? full.get() : asObject.get();
    return shorter ? shorter->QualifiedNameWithoutQuotes() : AObject->NameStrNotQuoted();
}

// Applies the show options of the metadata tree here too, choosing between the system and the user
// switch of the kind. The default branch serves the synonyms.
bool TvxAddObjectForm::ShownByTree(TvxMetadataObject *AObject, TKind AKind) const
{
    const TvxMetadataTreeOptions *tree = fQueryBuilder->Core()->TreeOptionsMetadata();
    const bool system = AObject->System();
    switch (AKind) {
    case kTables: return system ? tree->ShowSystemTables() : tree->ShowUserTables();
    case kViews: return system ? tree->ShowSystemViews() : tree->ShowUserViews();
    case kProcedures: return system ? tree->ShowSystemProcedures() : tree->ShowUserProcedures();
    default: return system ? tree->ShowSystemSynonyms() : tree->ShowUserSynonyms();
    }
}

// Collects and sorts the objects once, then lets each visible page pick its own from the same
// sorted list. Without a container the visible lists simply end up empty.
void TvxAddObjectForm::FillLists()
{
    QList<TvxMetadataObject *> objects;
    fMetadataContainer = fQueryBuilder->Core()->MetadataContainer();
    if (fMetadataContainer) {
        objects.reserve(fMetadataContainer->Count());
        for (int i = 0; i < fMetadataContainer->Count(); ++i)
            objects.append(fMetadataContainer->Items(i));
    }
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    vxSortMetadataObjects(objects, core->TreeOptionsMetadata()->SortingType(),
                          core->SQLContext()->SQLBuilderMetadata());
    const TvxAddObjectFormOptions *options = Options();
    const bool visible[kKindCount] = {options->TablesVisible(), options->ViewsVisible(), options->ProceduresVisible(),
                                      options->SynonymsVisible()};
    for (int kind = 0; kind < kKindCount; ++kind)
        if (visible[kind])
            FillList(TKind(kind), objects);
    // Needed here because FillList mutes the selection handler, and the refill has just removed
    // whatever was selected.
    UpdateAddButton();
}

// Rebuilds one page. A row needs a visible object of this kind that both the tree options and the
// schema filter let through.
void TvxAddObjectForm::FillList(TKind AKind, const QList<TvxMetadataObject *> &AObjects)
{
    QTreeWidget *list = fLists[AKind];
    // The earlier state is saved and restored, not just switched on at the end: ShowModal and
    // ShowMy fill the lists with the handlers detached, the schema filter usually with them
    // attached.
    const bool attached = fListHandlersAttached;
    fListHandlersAttached = false;
    list->setUpdatesEnabled(false);
    list->clear();
    const TvxAddObjectFormOptions *options = Options();
    const int images[kKindCount] = {options->ImageIndexTables(), options->ImageIndexViews(), options->ImageIndexProcs(),
                                    options->ImageIndexSynonyms()};
    TvxImageList *itemImages = options->ListViewStyle() == vsIcon && ImagesOf(options->ImageListLarge())
                                   ? ImagesOf(options->ImageListLarge())
                                   : ImagesOf(options->ImageListSmall());
    const QIcon icon = itemImages ? itemImages->Image(images[AKind]) : QIcon();
    QList<QTreeWidgetItem *> items;
    for (TvxMetadataObject *object : AObjects) {
        // The kind order of an object is compared directly with the page kind, so the two
        // numberings must stay the same.
        if (!object->Visible() || vxMetadataObjectKindOrder(object) != AKind || !ShownByTree(object, AKind) ||
            !Accepts(object))
            continue;
        auto *item = new QTreeWidgetItem;
        item->setText(0, ItemCaption(object));
        const QString description =
            !object->ShortDescription().isEmpty() ? object->ShortDescription() : object->LongDescription();
        item->setText(1, description);
        item->setIcon(0, icon);
        // A plain pointer that the item does not own. It is good only while the container keeps
        // the object, so the lists must be refilled after the catalog changes.
        item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void *>(object)));
        items.append(item);
    }
    // The items are created without a parent and handed over together; from here the tree widget
    // owns and deletes them.
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(true);
    fListHandlersAttached = attached;
}

// The counterpart of the setData call in FillList; a null item gives a null object.
TvxMetadataObject *TvxAddObjectForm::ItemObject(const QTreeWidgetItem *AItem)
{
    return AItem ? static_cast<TvxMetadataObject *>(AItem->data(0, kObjectRole).value<void *>()) : nullptr;
}

// Enables the button when the page in front has at least one selected row. Selections on the other
// pages do not count, and with no current page the button is disabled.
void TvxAddObjectForm::UpdateAddButton()
{
    bool enabled = false;
    QWidget *page = pcObjects->currentWidget();
    for (int kind = 0; kind < kKindCount; ++kind)
        if (page && page == fPages[kind])
            enabled = !fLists[kind]->selectedItems().isEmpty();
    bAdd->setEnabled(enabled);
}

// Adds the objects selected on the current page to the active member of the active subquery. Does
// nothing when there is no such member.
void TvxAddObjectForm::AddSelected()
{
    TvxSubQuery *query = fQueryBuilder->Core()->ActiveSubQuery();
    TvxUnionSubQuery *member = query ? query->ActiveUnionSubquery() : nullptr;
    if (!member)
        return;
    QTreeWidget *list = nullptr;
    for (int kind = 0; kind < kKindCount; ++kind)
        if (pcObjects->currentWidget() == fPages[kind])
            list = fLists[kind];
    if (!list)
        return;
    // In list order, whatever order they were selected in.
    QList<TvxMetadataObject *> objects;
    // Walks the rows from top to bottom, since selectedItems promises no order. Selecting the
    // third row and then the first still adds the first one first. The pointers are gathered
    // before anything is added, so the items are not needed once adding starts.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *item = list->topLevelItem(i); item->isSelected())
            objects.append(ItemObject(item));
    for (TvxMetadataObject *object : std::as_const(objects))
        if (object)
            member->AddObjectUI(object, QPoint(0, 0));
}

// Adds the whole selection, not just the row that was clicked, in the same way as the Add button.
void TvxAddObjectForm::ListDoubleClicked(QTreeWidget *AList)
{
    if (AList->currentItem())
        AddSelected();
}

void TvxAddObjectForm::hideEvent(QHideEvent *AEvent)
{
    QDialog::hideEvent(AEvent);
    // A spontaneous event comes from the window system, for example when the window is minimised.
    // Only a hide made by the program or by closing the dialog stores the size.
    if (AEvent->spontaneous())
        return;
    TvxAddObjectFormOptions *options = Options();
    // The scope stays open to the end of the method and so spans both setters. ApplyOptions reads
    // the stored size back the next time the dialog is shown.
    TvxUpdateScope scope(options);
    // SetWidth and SetHeight store a size that differs from the stored one.
    options->SetWidth(width());
    options->SetHeight(height());
}
