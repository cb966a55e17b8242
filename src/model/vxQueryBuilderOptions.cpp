/*
 * Keeps the query builder's option objects consistent when they are created, copied, changed and
 * destroyed. Assign methods write through the ordinary setters inside a TvxUpdateScope, so the
 * rules of the setters hold for copied values and the changes are reported together. Select-list
 * and tree options answer a notification by asking their builder to re-apply its view, while the
 * fields-list options first re-sort their columns. Image lists belong to others and are watched
 * through TvxImageListRef, which clears itself when a list is destroyed. The pixels-per-inch value
 * is shared by the whole process and has to be set before the select-list options are built if
 * their default widths are to follow it.
 */
#include "model/vxQueryBuilderOptions.h"

#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "model/vxQueryBuilderCore.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace vxplatform;

// ---------------------------------------------------------------------------
// Screen resolution

namespace {
// One value for the whole process, atomic so that different threads can read and set it. At 96,
// ScaleByDPI returns its argument unchanged.
std::atomic<int> gPixelsPerInch{96};

// The source as a T, or nil.
template <typename T>
T *SameClass(QObject *ASource)
{
    // Gives null for a null source as well as for an unrelated class, and accepts a descendant of
    // T. One null test in the Assign methods therefore covers both cases.
    return qobject_cast<T *>(ASource);
}
} // namespace

int vxScreenPixelsPerInch()
{
    return gPixelsPerInch.load();
}

// A value of 0 or less stores 96, so ScaleByDPI is not left multiplying by zero or a negative
// number. Only later calls see the change: widths already computed by a TvxSelectListOptions
// constructor stay as they are.
void vxSetScreenPixelsPerInch(int AValue)
{
    gPixelsPerInch.store(AValue > 0 ? AValue : 96);
}

int ScaleByDPI(int AValue)
{
    // The product is formed as a double, so the fraction survives until lround, which rounds
    // halves away from zero. 55 gives 69 at 120 pixels per inch (68.75) and 83 at 144 (82.5).
    return static_cast<int>(std::lround(static_cast<double>(AValue) * vxScreenPixelsPerInch() / 96.0));
}

// ---------------------------------------------------------------------------
// TvxSelectListOptions

TvxSelectListOptions::TvxSelectListOptions(TvxQueryBuilderCore *AQueryBuilder)
    : TvxUpdatablePersistent(AQueryBuilder, nullptr),
      fSelectColumnWidth(ScaleByDPI(40)),
      fExpressionColumnWidth(ScaleByDPI(100)),
      fAggregateColumnWidth(ScaleByDPI(80)),
      fAliasColumnWidth(ScaleByDPI(60)),
      fSortTypeColumnWidth(ScaleByDPI(60)),
      fSortOrderColumnWidth(ScaleByDPI(55)),
      fGroupingColumnWidth(ScaleByDPI(70)),
      fGroupingTypeColumnWidth(ScaleByDPI(80)),
      fConditionsTypeColumnWidth(ScaleByDPI(80)),
      fConditionsColumnWidth(ScaleByDPI(80)),
      fQueryBuilder(AQueryBuilder)
{
}

// The builder pointer is borrowed, so there is nothing to release by hand.
TvxSelectListOptions::~TvxSelectListOptions() = default;

QString TvxSelectListOptions::ToolbarImageResource(const QString &AButton)
{
    // Only the case is normalised; the name is not checked against the known buttons. "insert" and
    // "Insert" both give "VXQBGRIDTOOLBAR_INSERT".
    return QStringLiteral("VXQBGRIDTOOLBAR_") + AButton.toUpper();
}

// Common path of the six toolbar image setters. The old and new images are not compared, so
// storing the same image again still notifies.
void TvxSelectListOptions::SetImage(QVariant &AField, const QVariant &AValue)
{
    AField = AValue;
    NotifyUpdated();
}

void TvxSelectListOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxSelectListOptions>(ASource);
    // The call is qualified on purpose: a plain Assign(ASource) is virtual and would come straight
    // back here without end.
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    // Holds the notifications back until the end of the method, so that listeners do not see a
    // half-copied set of options.
    TvxUpdateScope scope(this);
    SetUseMSStyleGrouping(source->UseMSStyleGrouping());
    SetAcceptTabs(source->AcceptTabs());
    SetShowToolbarColumn(source->ShowToolbarColumn());
    SetToolbarDeleteAlwaysVisible(source->ToolbarDeleteAlwaysVisible());
    SetCreateColumnAliasesFromAltNames(source->CreateColumnAliasesFromAltNames());
    SetCreateColumnAliasesForUnnamedColumns(source->CreateColumnAliasesForUnnamedColumns());
    SetResolveColumnNamingConflictsAutomatically(source->ResolveColumnNamingConflictsAutomatically());
    // Widths on both sides are already screen pixels, so they are copied without another
    // ScaleByDPI.
    SetSelectColumnWidth(source->SelectColumnWidth());
    SetExpressionColumnWidth(source->ExpressionColumnWidth());
    SetAggregateColumnWidth(source->AggregateColumnWidth());
    SetAliasColumnWidth(source->AliasColumnWidth());
    SetSortTypeColumnWidth(source->SortTypeColumnWidth());
    SetSortOrderColumnWidth(source->SortOrderColumnWidth());
    SetGroupingColumnWidth(source->GroupingColumnWidth());
    SetGroupingTypeColumnWidth(source->GroupingTypeColumnWidth());
    SetConditionsTypeColumnWidth(source->ConditionsTypeColumnWidth());
    SetConditionsColumnWidth(source->ConditionsColumnWidth());
    SetOLEDragAndDrop(source->OLEDragAndDrop());
    // These three have setters that do not notify, so copying the fields directly gives the same
    // result.
    fDisableDirectEditingIn = source->fDisableDirectEditingIn;
    fUseCustomExpressionBuilder = source->fUseCustomExpressionBuilder;
    fDropdownInExpressionColumn = source->fDropdownInExpressionColumn;
    SetGridLinesColor(source->GridLinesColor());
    SetAlwaysQuoteColumnAliases(source->AlwaysQuoteColumnAliases());
}

void TvxSelectListOptions::DoUpdated()
{
    TvxUpdatablePersistent::DoUpdated();
    // Options built without a builder are allowed; they notify through the base class and have no
    // view to re-apply.
    if (fQueryBuilder)
        fQueryBuilder->RequestApplyView(this);
}

// ---------------------------------------------------------------------------
// Column options

TvxFieldsListBaseColumnOptions::TvxFieldsListBaseColumnOptions(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(AParent)
{
}

// Shared first step of the column Assign methods. It opens no scope of its own, so each caller has
// to open one before calling it.
void TvxFieldsListBaseColumnOptions::AssignBase(QObject *ASource)
{
    auto *source = SameClass<TvxFieldsListBaseColumnOptions>(ASource);
    if (!source) {
        // Reached for null and for objects that are not column options. The qualified name avoids
        // the virtual Assign, which would lead back into this method.
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    SetVisible(source->Visible());
    SetDrawOrder(source->DrawOrder());
    SetWidth(source->Width());
    SetMargin(source->Margin());
    SetPrefix(source->Prefix());
    SetSuffix(source->Suffix());
}

void TvxFieldsListBaseColumnOptions::Assign(QObject *ASource)
{
    // Opened before AssignBase so that up to six changed values are reported together.
    TvxUpdateScope scope(this);
    AssignBase(ASource);
}

TvxFieldsListMarkColumnOptions::TvxFieldsListMarkColumnOptions(IvxBatchUpdatable *AParent)
    : TvxFieldsListBaseColumnOptions(AParent)
{
    // Fields are written directly instead of through the setters, so the parent gets no
    // notification while it is still creating its columns. The other column constructors do the
    // same.
    fDrawOrder = 0;
    fWidth = 10;
    fMargin = 0;
}

void TvxFieldsListMarkColumnOptions::SetPKIcon(const QVariant &AValue)
{
    fPKIcon = AValue;
    // Sent on each call, even when the same icon is stored again.
    NotifyUpdated();
}

void TvxFieldsListMarkColumnOptions::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    AssignBase(ASource);
    // A source of another column kind has already supplied the base values; the icon then keeps
    // its present value.
    if (auto *source = SameClass<TvxFieldsListMarkColumnOptions>(ASource))
        SetPKIcon(source->PKIcon());
}

TvxFieldsListBaseTextColumnOptions::TvxFieldsListBaseTextColumnOptions(IvxBatchUpdatable *AParent)
    : TvxFieldsListBaseColumnOptions(AParent)
{
}

void TvxFieldsListBaseTextColumnOptions::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    AssignBase(ASource);
    // A mark column can be the source too. It has no font settings, so style and colour stay
    // unchanged in that case.
    if (auto *source = SameClass<TvxFieldsListBaseTextColumnOptions>(ASource)) {
        SetFontStyle(source->FontStyle());
        SetFontColor(source->FontColor());
    }
}

TvxFieldsListNameColumnOptions::TvxFieldsListNameColumnOptions(IvxBatchUpdatable *AParent)
    : TvxFieldsListBaseTextColumnOptions(AParent)
{
    fDrawOrder = 1;
}

void TvxFieldsListNameColumnOptions::Assign(QObject *ASource)
{
    // The inherited Assign opens a scope of its own. This outer one keeps the batch open until the
    // primary-key settings are copied as well.
    TvxUpdateScope scope(this);
    TvxFieldsListBaseTextColumnOptions::Assign(ASource);
    // Copying from a type or description column stops at the text settings and leaves the
    // primary-key style and colour alone.
    if (auto *source = SameClass<TvxFieldsListNameColumnOptions>(ASource)) {
        SetPKFontStyle(source->PKFontStyle());
        SetPKFontColor(source->PKFontColor());
    }
}

TvxFieldsListTypeColumnOptions::TvxFieldsListTypeColumnOptions(IvxBatchUpdatable *AParent)
    : TvxFieldsListBaseTextColumnOptions(AParent)
{
    fDrawOrder = 2;
    fMargin = 3;
    // Replaces the inherited clNone, so type names start out grey instead of in the list's own
    // colour.
    fFontColor = clGrayText;
}

void TvxFieldsListTypeColumnOptions::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    TvxFieldsListBaseTextColumnOptions::Assign(ASource);
    // The letter case exists only on type columns, so other column kinds leave it unchanged.
    if (auto *source = SameClass<TvxFieldsListTypeColumnOptions>(ASource))
        SetFieldTypeCase(source->FieldTypeCase());
}

TvxFieldsListDescriptionColumnOptions::TvxFieldsListDescriptionColumnOptions(IvxBatchUpdatable *AParent)
    : TvxFieldsListBaseTextColumnOptions(AParent)
{
    // The one column that starts hidden. It still gets a draw order, which places it last once it
    // is shown.
    fVisible = false;
    fDrawOrder = 3;
    fMargin = 3;
    fFontColor = clGrayText;
}

// ---------------------------------------------------------------------------
// TvxFieldsListOptions

TvxFieldsListOptions::TvxFieldsListOptions(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(AParent)
{
    {
        // Keeps notifications back while some of the four column pointers are still null;
        // BuildOrderedColumnsList reads all four.
        TvxUpdateScope scope(this);
        // Owned through the QObject tree as well, so property paths walk
        // into them; freed explicitly in the destructor.
        fMarkColumnOptions = new TvxFieldsListMarkColumnOptions(this);
        fNameColumnOptions = new TvxFieldsListNameColumnOptions(this);
        fTypeColumnOptions = new TvxFieldsListTypeColumnOptions(this);
        fDescriptionColumnOptions = new TvxFieldsListDescriptionColumnOptions(this);
        // The constructor argument only makes this object the update parent. The QObject parent is
        // set here, in a separate step.
        for (QObject *column : {static_cast<QObject *>(fMarkColumnOptions), static_cast<QObject *>(fNameColumnOptions),
                                static_cast<QObject *>(fTypeColumnOptions),
                                static_cast<QObject *>(fDescriptionColumnOptions)})
            column->setParent(this);
    }
    // Fills the list explicitly, so OrderColumnsList is complete from the start and does not
    // depend on a first notification.
    BuildOrderedColumnsList();
}

TvxFieldsListOptions::~TvxFieldsListOptions()
{
    // Comes first, while the columns still exist for anyone who reacts to the announcement.
    NotifyDestroying();
    // Deleting a QObject child also removes it from its parent's child list, so the QObject
    // destructor does not delete the columns a second time.
    delete fDescriptionColumnOptions;
    delete fMarkColumnOptions;
    delete fNameColumnOptions;
    delete fTypeColumnOptions;
}

void TvxFieldsListOptions::SetMarkColumnOptions(TvxFieldsListMarkColumnOptions *AValue)
{
    // Writing back the pointer the getter returned is a no-op. Any other pointer is copied from
    // and not kept, so the caller still owns it.
    if (AValue != fMarkColumnOptions)
        fMarkColumnOptions->Assign(AValue);
}

void TvxFieldsListOptions::SetNameColumnOptions(TvxFieldsListNameColumnOptions *AValue)
{
    if (AValue != fNameColumnOptions)
        fNameColumnOptions->Assign(AValue);
}

void TvxFieldsListOptions::SetTypeColumnOptions(TvxFieldsListTypeColumnOptions *AValue)
{
    if (AValue != fTypeColumnOptions)
        fTypeColumnOptions->Assign(AValue);
}

void TvxFieldsListOptions::SetDescriptionColumnOptions(TvxFieldsListDescriptionColumnOptions *AValue)
{
    // The description column inherits its Assign from the text column, so this copies the base and
    // font values only.
    if (AValue != fDescriptionColumnOptions)
        fDescriptionColumnOptions->Assign(AValue);
}

void TvxFieldsListOptions::SetCollapseExpandButtonLocation(TvxAlign AValue)
{
    if (AValue == fCollapseExpandButtonLocation)
        return;
    // Tested before anything is stored, so a refused value leaves both the field and the listeners
    // untouched.
    if (AValue != alTop && AValue != alBottom)
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBCollapseExpandButtonLocationInvalid",
                     "TvxFieldsListOptions.CollapseExpandButtonLocation: the only valid values are alTop and alBottom"));
    fCollapseExpandButtonLocation = AValue;
    NotifyUpdated();
}

void TvxFieldsListOptions::BuildOrderedColumnsList()
{
    // Refilled in the fixed order mark, name, type, description before each sort. Sorting the
    // previous result instead would let earlier settings decide ties.
    fOrderedColumnsList = {fMarkColumnOptions, fNameColumnOptions, fTypeColumnOptions, fDescriptionColumnOptions};
    std::stable_sort(fOrderedColumnsList.begin(), fOrderedColumnsList.end(),
                     [](const TvxFieldsListBaseColumnOptions *A, const TvxFieldsListBaseColumnOptions *B) {
                         // With the default orders 0, 1, 2, 3, setting the description to 0 ties
                         // it with the mark column: the result is mark, description, name, type.
                         return A->DrawOrder() < B->DrawOrder();
                     });
}

void TvxFieldsListOptions::DoUpdated()
{
    // Must come before the inherited call, so that listeners reading OrderColumnsList during the
    // notification already get the new order.
    BuildOrderedColumnsList();
    TvxUpdatablePersistent::DoUpdated();
}

void TvxFieldsListOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxFieldsListOptions>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    // Copies values into this object's own columns. Taking over the source's pointers would make
    // two objects delete the same columns.
    fMarkColumnOptions->Assign(source->fMarkColumnOptions);
    fNameColumnOptions->Assign(source->fNameColumnOptions);
    fTypeColumnOptions->Assign(source->fTypeColumnOptions);
    fDescriptionColumnOptions->Assign(source->fDescriptionColumnOptions);
    SetSortType(source->SortType());
    SetHideAsteriskItem(source->HideAsteriskItem());
    SetSelectAllFieldsByDefault(source->SelectAllFieldsByDefault());
    SetShowCollapseExpandButton(source->ShowCollapseExpandButton());
    // Cannot be refused here: the source passed the same check, or still has its initial alBottom.
    SetCollapseExpandButtonLocation(source->CollapseExpandButtonLocation());
}

// ---------------------------------------------------------------------------
// TvxLinkOptions

TvxLinkOptions::TvxLinkOptions(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(AParent) {}

void TvxLinkOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxLinkOptions>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetLinkManipulations(source->LinkManipulations());
    SetCreateLinksFromRelations(source->CreateLinksFromRelations());
    SetCreateLinksByIdenticalFieldNames(source->CreateLinksByIdenticalFieldNames());
    SetLinkCompatibleTypesOnly(source->LinkCompatibleTypesOnly());
    // The setters of these two do not notify either, so nothing is lost by writing the fields.
    fCreateWhereJoinsByDefault = source->fCreateWhereJoinsByDefault;
    fDefaultLinkType = source->fDefaultLinkType;
}

// ---------------------------------------------------------------------------
// View, design pane, data sources

TvxOptionsView::TvxOptionsView(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(AParent) {}

void TvxOptionsView::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxOptionsView>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetSplitterResizeUpdate(source->SplitterResizeUpdate());
    SetTreeMargins(source->TreeMargins());
}

TvxDesignPaneOptions::TvxDesignPaneOptions(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(AParent) {}

void TvxDesignPaneOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxDesignPaneOptions>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetLayoutHorzMargin(source->LayoutHorzMargin());
    SetLayoutVertMargin(source->LayoutVertMargin());
    SetLayoutHorzInterval(source->LayoutHorzInterval());
    SetLayoutVertInterval(source->LayoutVertInterval());
}

TvxDatasourceOptions::TvxDatasourceOptions(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(AParent) {}

void TvxDatasourceOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxDatasourceOptions>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetShowLinkedObjectsButton(source->ShowLinkedObjectsButton());
    SetDefaultTableWidth(source->DefaultTableWidth());
    SetTableWidthMode(source->TableWidthMode());
    // The source holds no negative height, as its own setter has already turned one into 0.
    SetMaxTableHeight(source->MaxTableHeight());
}

// ---------------------------------------------------------------------------
// Image list references

bool TvxImageListRef::Set(QObject *AValue, const std::function<void()> &AOnFreed)
{
    // Keeps the existing connection and the callback given with it; the new AOnFreed is dropped.
    if (AValue == fList)
        return false;
    // Without this, destroying the former list later would clear the reference to the new one.
    if (fConnection)
        QObject::disconnect(fConnection);
    fList = AValue;
    // A null value ends here with no connection. The handler captures this object's address, so
    // the reference has to stay in place while it is connected.
    if (fList)
        fConnection = QObject::connect(fList, &QObject::destroyed, [this, AOnFreed] {
            // Cleared before the callback, because a listener may read the list at once. The
            // signal comes from the QObject destructor, when the derived parts of the list are
            // already gone.
            fList = nullptr;
            QObject::disconnect(fConnection);
            if (AOnFreed)
                AOnFreed();
        });
    return true;
}

TvxImageListRef::~TvxImageListRef()
{
    // The list may outlive this reference, and its handler would then write to freed memory.
    if (fConnection)
        QObject::disconnect(fConnection);
}

// ---------------------------------------------------------------------------
// TvxTreeOptions

TvxTreeOptions::TvxTreeOptions(TvxQueryBuilderCore *AQueryBuilder)
    : TvxUpdatablePersistent(AQueryBuilder, nullptr), fQueryBuilder(AQueryBuilder)
{
}

void TvxTreeOptions::SetImageList(QObject *AValue)
{
    // Notifies in two cases: now, if the list differs, and later, if the list is destroyed. The
    // callback may capture this object because the reference is its member and disconnects when it
    // dies.
    if (fImageList.Set(AValue, [this] { NotifyUpdated(); }))
        NotifyUpdated();
}

void TvxTreeOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxTreeOptions>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetTreeVisible(source->TreeVisible());
    SetTreeColor(source->TreeColor());
    SetUnionsNodeText(source->UnionsNodeText());
    SetShowFields(source->ShowFields());
    SetFieldsNodeText(source->FieldsNodeText());
    SetCTEsNodeText(source->CTEsNodeText());
    SetSubQueriesNodeText(source->SubQueriesNodeText());
    SetShowFrom(source->ShowFrom());
    SetFromNodeText(source->FromNodeText());
    // Shares the source's list; no copy of the images is made. Each object watches the list
    // through its own connection.
    SetImageList(source->ImageList());
    SetQueriesImageIndex(source->QueriesImageIndex());
    SetFieldsImageIndex(source->FieldsImageIndex());
    SetFieldImageIndex(source->FieldImageIndex());
    SetFromImageIndex(source->FromImageIndex());
    SetFromObjImageIndex(source->FromObjImageIndex());
    SetExpandCTENodes(source->ExpandCTENodes());
    SetExpandQueryNodes(source->ExpandQueryNodes());
    SetExpandUnionsNodes(source->ExpandUnionsNodes());
    SetExpandFieldsNodes(source->ExpandFieldsNodes());
    SetExpandFromNodes(source->ExpandFromNodes());
}

void TvxTreeOptions::DoUpdated()
{
    // The base class goes first, then the view is requested, in the same order as in the other
    // option classes that know a builder.
    TvxUpdatablePersistent::DoUpdated();
    if (fQueryBuilder)
        fQueryBuilder->RequestApplyView(this);
}

// ---------------------------------------------------------------------------
// TvxMetadataTreeOptions

TvxMetadataTreeOptions::TvxMetadataTreeOptions(TvxQueryBuilderCore *AQueryBuilder)
    : TvxUpdatablePersistent(AQueryBuilder, nullptr), fQueryBuilder(AQueryBuilder)
{
}

QStringList TvxMetadataTreeOptions::BuiltInImageResources()
{
    // The positions are fixed by the default image indexes in the header, such as 4 for tables and
    // 6 for the folder. Reordering or inserting entries changes which picture each node gets.
    return {QStringLiteral("VXQBTREEDATABASE"), QStringLiteral("VXQBTREEPROCEDURE"), QStringLiteral("VXQBTREESCHEMA"),
            QStringLiteral("VXQBTREESYNONYM"),  QStringLiteral("VXQBTREETABLE"),     QStringLiteral("VXQBTREEVIEW"),
            QStringLiteral("VXQBTREEFOLDER")};
}

void TvxMetadataTreeOptions::SetImageList(QObject *AValue)
{
    if (fImageList.Set(AValue, [this] { NotifyUpdated(); }))
        NotifyUpdated();
}

void TvxMetadataTreeOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxMetadataTreeOptions>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetTreeVisible(source->TreeVisible());
    SetTreeColor(source->TreeColor());
    SetShowUserTables(source->ShowUserTables());
    SetShowSystemTables(source->ShowSystemTables());
    SetShowUserViews(source->ShowUserViews());
    SetShowSystemViews(source->ShowSystemViews());
    SetShowUserProcedures(source->ShowUserProcedures());
    SetShowSystemProcedures(source->ShowSystemProcedures());
    SetShowUserSynonyms(source->ShowUserSynonyms());
    SetShowSystemSynonyms(source->ShowSystemSynonyms());
    SetTablesNodeName(source->TablesNodeName());
    SetViewsNodeName(source->ViewsNodeName());
    SetProceduresNodeName(source->ProceduresNodeName());
    SetSynonymsNodeName(source->SynonymsNodeName());
    SetGroupingType(source->GroupingType());
    SetSortingType(source->SortingType());
    // The image indexes are copied below along with the list, since they are positions in it.
    SetImageList(source->ImageList());
    SetDatabaseImageIndex(source->DatabaseImageIndex());
    SetSchemaImageIndex(source->SchemaImageIndex());
    SetTablesNodeImageIndex(source->TablesNodeImageIndex());
    SetViewsNodeImageIndex(source->ViewsNodeImageIndex());
    SetProceduresNodeImageIndex(source->ProceduresNodeImageIndex());
    SetUserTablesImageIndex(source->UserTablesImageIndex());
    SetSystemTablesImageIndex(source->SystemTablesImageIndex());
    SetUserViewsImageIndex(source->UserViewsImageIndex());
    SetSystemViewsImageIndex(source->SystemViewsImageIndex());
    SetUserProceduresImageIndex(source->UserProceduresImageIndex());
    SetSystemProceduresImageIndex(source->SystemProceduresImageIndex());
    SetUserSynonymsImageIndex(source->UserSynonymsImageIndex());
    SetSystemSynonymsImageIndex(source->SystemSynonymsImageIndex());
}

void TvxMetadataTreeOptions::DoUpdated()
{
    TvxUpdatablePersistent::DoUpdated();
    if (fQueryBuilder)
        fQueryBuilder->RequestApplyView(this);
}

// ---------------------------------------------------------------------------
// Add-object dialog

TvxAddObjectSizeConstraints::TvxAddObjectSizeConstraints(QObject *AParent) : QObject(AParent) {}

void TvxAddObjectSizeConstraints::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxAddObjectSizeConstraints>(ASource);
    // This class derives from QObject alone and has no inherited Assign to fall back on, so it
    // raises by itself. A null source is reported as "nil".
    if (!source)
        throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(ASource ? QString::fromLatin1(ASource->metaObject()->className())
                                         : QStringLiteral("nil"),
                                 QStringLiteral("TvxAddObjectSizeConstraints")));
    // No notification follows; SetConstraints in the form options sends it.
    fMaxHeight = source->fMaxHeight;
    fMaxWidth = source->fMaxWidth;
    fMinHeight = source->fMinHeight;
    fMinWidth = source->fMinWidth;
}

TvxAddObjectFormOptions::TvxAddObjectFormOptions(TvxQueryBuilderCore *AQueryBuilder)
    : TvxUpdatablePersistent(AQueryBuilder, nullptr), fQueryBuilder(AQueryBuilder)
{
    fConstraints = new TvxAddObjectSizeConstraints(this);
    // Replaces the class defaults of 342 and 294 with 430 each for the dialog.
    fConstraints->SetMinHeight(430);
    fConstraints->SetMinWidth(430);
}

TvxAddObjectFormOptions::~TvxAddObjectFormOptions()
{
    NotifyDestroying();
    // Removes the object from the QObject tree as well, so it is not deleted again by its parent.
    delete fConstraints;
}

void TvxAddObjectFormOptions::SetImageListSmall(QObject *AValue)
{
    if (fImageListSmall.Set(AValue, [this] { NotifyUpdated(); }))
        NotifyUpdated();
}

void TvxAddObjectFormOptions::SetImageListLarge(QObject *AValue)
{
    if (fImageListLarge.Set(AValue, [this] { NotifyUpdated(); }))
        NotifyUpdated();
}

void TvxAddObjectFormOptions::SetConstraints(TvxAddObjectSizeConstraints *AValue)
{
    // Null and the object's own constraints skip the copy, since there is nothing to take over.
    if (AValue && AValue != fConstraints)
        fConstraints->Assign(AValue);
    NotifyUpdated();
}

int TvxAddObjectFormOptions::Width() const
{
    // Two tests are needed: the function may not be installed, and an installed one returns an
    // empty value while no dialog exists.
    if (DialogSize)
        if (const std::optional<QSize> size = DialogSize())
            return size->width();
    return fWidth;
}

int TvxAddObjectFormOptions::Height() const
{
    if (DialogSize)
        if (const std::optional<QSize> size = DialogSize())
            return size->height();
    return fHeight;
}

// Replaces both stored measures with what the dialog really has. If SetWidth(300) leads to a
// dialog of 430 by 500, fWidth becomes 430 and fHeight 500.
void TvxAddObjectFormOptions::TakeDialogSize()
{
    if (!DialogSize)
        return;
    if (const std::optional<QSize> size = DialogSize()) {
        fWidth = size->width();
        fHeight = size->height();
    }
}

void TvxAddObjectFormOptions::SetWidth(int AValue)
{
    // Compared with the stored width, not with the live one that Width() may return.
    if (AValue == fWidth)
        return;
    fWidth = AValue;
    NotifyUpdated();
    // Follows the notification, so that a dialog resized in response to it is measured at its new
    // size.
    TakeDialogSize();
}

void TvxAddObjectFormOptions::SetHeight(int AValue)
{
    if (AValue == fHeight)
        return;
    fHeight = AValue;
    NotifyUpdated();
    // Refreshes the width too, as the dialog reports both measures at once.
    TakeDialogSize();
}

void TvxAddObjectFormOptions::Assign(QObject *ASource)
{
    auto *source = SameClass<TvxAddObjectFormOptions>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope scope(this);
    SetEnabled(source->Enabled());
    SetShowAsModal(source->ShowAsModal());
    SetListViewStyle(source->ListViewStyle());
    SetImageListSmall(source->ImageListSmall());
    SetImageListLarge(source->ImageListLarge());
    SetImageIndexTables(source->ImageIndexTables());
    SetImageIndexViews(source->ImageIndexViews());
    SetImageIndexProcs(source->ImageIndexProcs());
    SetImageIndexSynonyms(source->ImageIndexSynonyms());
    SetImageIndexQueries(source->ImageIndexQueries());
    SetPosition(source->Position());
    // Passes the source's object only to read it; the four limits are copied into this object's
    // own constraints.
    SetConstraints(source->Constraints());
    // Uses the getter, so a source with an open dialog passes on the size seen on screen.
    SetWidth(source->Width());
    SetHeight(source->Height());
    SetTablesVisible(source->TablesVisible());
    SetViewsVisible(source->ViewsVisible());
    SetProceduresVisible(source->ProceduresVisible());
    SetSynonymsVisible(source->SynonymsVisible());
}
