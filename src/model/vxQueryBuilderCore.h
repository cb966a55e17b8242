#pragma once
// The non-visual core of the query builder.
//
// Everything the query model asks of the builder lives here: the SQL context
// and the catalog, the flags and events a host sets, the SQL property with
// sleep mode, update batching of the whole model, the active sub-query and
// union member, unique query names, the update log, the context menu (as a
// plain menu model) and the queue of controls to free. The query-builder
// widget owns one TvxQueryBuilderCore, installs its control factory and
// properties-dialog runner, and drains the deferred calls from its event
// loop (it learns of each posted call through OnDeferredCallPosted).
//
// Without a control factory no control is ever made (IsControlsCreated stays
// false): that is the model's state without controls, in which it is tested.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "core/vxLog.h"
#include "core/vxSQLBuilder.h"
#include "core/vxScanner.h"
#include "core/vxUpdatable.h"
#include "model/vxControlOwner.h"
#include "model/vxMenuModel.h"
#include "model/vxQBOptionEnums.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxQueryParameters.h"
#include "platform/Graphics.h"

class TvxBaseSQLContext;
class TvxBaseSyntaxProvider;
class TvxBaseMetadataProvider;
class TvxMetadataContainer;
class TSQLSelectStatement;
class TSQLSubSelectStatement;
class TastTokenIdentifier;
class TvxQuery;
class TvxSubQuery;
class TvxUnionSubQuery;
class TvxSubQueriesList;
class TvxDatasource;
class TvxMetadataFieldsList;
class TvxMetadataField;
class TvxMetadataRelation;
class TvxLink;
class TvxSelectItem;
class TvxMetadataProcedure;
class TSQLFromSource;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;
class TvxMetadataFilter;
class TvxMetadataObject;
class TvxMetadataClass;
class TvxMetadataLoadingThread;
class TvxQueryBuilderLinkPainter;
class TvxQueryStatistics;
class IvxExpressionEditor;
class IvxExpressionBuilderParams;

namespace vxplatform {
class IvxXMLDOMDocument;
class IvxXMLDOMElement;
} // namespace vxplatform

// The part of the query a text is asked for.
enum TvxQueryPart { vxqpQuery, vxqpSubQuery, vxqpUnionSubQuery };

// The kinds of deferred call (the builder window's messages).
enum TvxDeferredCallKind { dcClearKeepingSleepText = 1, dcDestroyQueuedControls = 2, dcRaiseAsyncError = 3 };

class TSQLSubQueryExpressions;
class TSQLSubQuerySelectExpression;

// One entry of a name list: the text and the object it names.
struct TvxObjectName
{
    QString Text;
    TSQLQualifiedName *FullName = nullptr;
};
using TvxObjectNames = QList<TvxObjectName>;
// The texts of a name list, in order.
QStringList ObjectNameTexts(const TvxObjectNames &ANames);

// A SELECT block that selects nothing but "*" (or nothing) from nothing, with
// no criteria and no grouping; a nil block counts as empty.
bool IsEmptySelectExpression(TSQLSubQuerySelectExpression *ANode);
// A statement (or union tree) of exactly one empty SELECT block and no common
// table expressions; nil counts as empty.
bool IsEmptySelectQuery(TSQLSubQueryExpressions *ANode);

class TvxQueryBuilderCore : public QObject, public IvxQueryProvider
{
    Q_OBJECT
    // --- SQL and the dialect
    Q_PROPERTY(bool WorkOffline READ WorkOffline WRITE SetWorkOffline)
    Q_PROPERTY(bool AllowSleepMode MEMBER AllowSleepMode)
    Q_PROPERTY(bool ParsingErrorOnUnknownObjects MEMBER ParsingErrorOnUnknownObjects)
    Q_PROPERTY(bool LoadJoinsFromWhereClause MEMBER LoadJoinsFromWhereClause)
    Q_PROPERTY(bool CanReorderDatasources READ CanReorderDatasources WRITE SetCanReorderDatasources)
    Q_PROPERTY(bool UseAltNames READ UseAltNames WRITE SetUseAltNames)
    Q_PROPERTY(bool QuoteAllIdentifiers READ QuoteAllIdentifiers WRITE SetQuoteAllIdentifiers)
    Q_PROPERTY(SQLBuilderEnums::TvxObjectPrefixSkipping ObjectPrefixSkipping READ ObjectPrefixSkipping WRITE
                   SetObjectPrefixSkipping)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode OuterKeywordInLinks READ OuterKeywordInLinks WRITE
                   SetOuterKeywordInLinks)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode InnerKeywordInLinks READ InnerKeywordInLinks WRITE
                   SetInnerKeywordInLinks)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode AsKeywordInExpressionAlias READ AsKeywordInExpressionAlias WRITE
                   SetAsKeywordInExpressionAlias)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode AsKeywordInObjectAlias READ AsKeywordInObjectAlias WRITE
                   SetAsKeywordInObjectAlias)
    Q_PROPERTY(bool GenerateShortObjectAliases MEMBER GenerateShortObjectAliases)
    Q_PROPERTY(bool PartialMetadataLoading MEMBER PartialMetadataLoading)
    Q_PROPERTY(bool UseCustomExpressionBuilder READ UseCustomExpressionBuilder WRITE SetUseCustomExpressionBuilder
                   STORED false)
    // --- the view
    Q_PROPERTY(vxplatform::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QBOptionEnums::TvxBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(vxplatform::TColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(int SplitterHeight READ SplitterHeight WRITE SetSplitterHeight)
    Q_PROPERTY(int TreeSplitterWidth READ TreeSplitterWidth WRITE SetTreeSplitterWidth)
    Q_PROPERTY(bool SwapSidePanels READ SwapSidePanels WRITE SetSwapSidePanels)
    Q_PROPERTY(QBOptionEnums::TTabStyle TabStyle READ TabStyle WRITE SetTabStyle)
    Q_PROPERTY(bool TabHotTrack READ TabHotTrack WRITE SetTabHotTrack)
    Q_PROPERTY(vxplatform::TColor SubqueriesTabColor READ SubqueriesTabColor WRITE SetSubqueriesTabColor)
    Q_PROPERTY(bool SubQueryTabsVisible MEMBER SubQueryTabsVisible)
    Q_PROPERTY(bool UnionNavBarVisible MEMBER UnionNavBarVisible)
    Q_PROPERTY(QBOptionEnums::TvxUnionNavBarPosition UnionNavBarPos READ UnionNavBarPos WRITE SetUnionNavBarPos)
    Q_PROPERTY(bool ColumnsPaneVisible READ ColumnsPaneVisible WRITE SetColumnsPaneVisible)
    Q_PROPERTY(int DefColumnsPaneHeight READ DefColumnsPaneHeight WRITE SetDefColumnsPaneHeight)
    Q_PROPERTY(vxplatform::TColor BkColor READ BkColor WRITE SetBkColor)
    Q_PROPERTY(QVariant BkImage READ BkImage WRITE SetBkImage)
    Q_PROPERTY(QBOptionEnums::TvxBkImagePos BkImagePos READ BkImagePos WRITE SetBkImagePos)
    Q_PROPERTY(QBOptionEnums::TvxBkImageDarkness BkImageDarkness READ BkImageDarkness WRITE SetBkImageDarkness)
    Q_PROPERTY(vxplatform::TColor TableColor READ TableColor WRITE SetTableColor)
    Q_PROPERTY(vxplatform::TFont TableFont READ TableFont WRITE SetTableFont)
    Q_PROPERTY(bool TableChecksCountInCaption MEMBER TableChecksCountInCaption)
    Q_PROPERTY(vxplatform::TColor GridColor READ GridColor WRITE SetGridColor)
    Q_PROPERTY(vxplatform::TColor GridAlternateRowColor READ GridAlternateRowColor WRITE SetGridAlternateRowColor)
    Q_PROPERTY(vxplatform::TFont GridFont READ GridFont WRITE SetGridFont)
    Q_PROPERTY(vxplatform::TFont TreeFont READ TreeFont WRITE SetTreeFont)
    Q_PROPERTY(QString LinkPainterClassName READ LinkPainterClassName WRITE SetLinkPainterClassName)
    Q_PROPERTY(bool SnapToGrid MEMBER SnapToGrid)
    Q_PROPERTY(int GridSize READ GridSize WRITE SetGridSize)
    Q_PROPERTY(bool OLEDragDrop MEMBER OLEDragDrop)
    Q_PROPERTY(int ColumnWidthExpression READ ColumnWidthExpression WRITE SetColumnWidthExpression STORED false)
    Q_PROPERTY(int DefaultTableWidth READ DefaultTableWidth WRITE SetDefaultTableWidth STORED false)
    Q_PROPERTY(int MaxTableHeight READ MaxTableHeight WRITE SetMaxTableHeight STORED false)
    Q_PROPERTY(bool UseTableIcons READ UseTableIcons WRITE SetUseTableIcons STORED false)
    // --- option objects (the setters copy into the builder's own objects)
    Q_PROPERTY(TvxOptionsView *OptionsView READ OptionsView WRITE SetOptionsView)
    Q_PROPERTY(TvxDesignPaneOptions *DesignPaneOptions READ DesignPaneOptions WRITE SetDesignPaneOptions)
    Q_PROPERTY(TvxDatasourceOptions *DatasourceOptions READ DatasourceOptions WRITE SetDatasourceOptions)
    Q_PROPERTY(TvxAddObjectFormOptions *AddObjectFormOptions READ AddObjectFormOptions WRITE SetAddObjectFormOptions)
    Q_PROPERTY(TvxTreeOptions *TreeOptions READ TreeOptions WRITE SetTreeOptions)
    Q_PROPERTY(TvxMetadataTreeOptions *TreeOptionsMetadata READ TreeOptionsMetadata WRITE SetTreeOptionsMetadata)
    Q_PROPERTY(TvxSelectListOptions *SelectListOptions READ SelectListOptions WRITE SetSelectListOptions)
    Q_PROPERTY(TvxFieldsListOptions *FieldsListOptions READ FieldsListOptions WRITE SetFieldsListOptions)
    Q_PROPERTY(TvxLinkOptions *LinkOptions READ LinkOptions WRITE SetLinkOptions)

public:
    explicit TvxQueryBuilderCore(QObject *AParent = nullptr);
    ~TvxQueryBuilderCore() override;

    // --- parts
    TvxBaseSQLContext *SQLContext() const { return fSQLContext.get(); }
    // --- parameters and statistics (vxQueryBuilderParameters.cpp)
    // The parameters of the query, found anew after every change.
    TvxParametersList *Parameters();
    // What the query uses and outputs: the result statement is rebuilt when
    // stale, then the statistics pass runs when the statistics are stale.
    TvxQueryStatistics *QueryStatistics();
    // The query provider: the SQL-updated notification and the result tree.
    TvxNotificationEvent *GetOnSQLUpdatedEvent() override { return &fOnSqlUpdatedEvent; }
    TSQLSubSelectStatement *GetResultAst() override;
    TvxNotificationEvent *GetOnProviderDestroyEvent() override { return &fOnDestroyEvent; }
    TSQLSubSelectStatement *ResultAst() { return GetResultAst(); }
    // The catalog the builder reads: its own, or the one it shares.
    TvxMetadataContainer *MetadataContainer() const;
    // Reads another builder's catalog in place of its own (nil: its own
    // again), without copying it: for private builders that work on a copy
    // of a query. The builder only reads it; its own catalog keeps its
    // settings and is what metadata loading fills.
    void ShareMetadataContainer(TvxMetadataContainer *ASource);
    TvxQuery *Query() const { return fQuery; }
    TvxSubQueriesList *SubQueries() const { return fSubQueries.get(); }
    TvxBaseSyntaxProvider *SyntaxProvider() const;
    void SetSyntaxProvider(TvxBaseSyntaxProvider *AValue);
    TvxBaseMetadataProvider *MetadataProvider() const;
    void SetMetadataProvider(TvxBaseMetadataProvider *AValue);
    bool WorkOffline() const;
    void SetWorkOffline(bool AValue);
    TvxLogHelper &Log() { return fLog; }
    bool IsDestroying() const { return fDestroying; }

    // --- controls (installed by the widget library)
    IvxControlFactory *ControlFactory() const { return fControlFactory; }
    void SetControlFactory(IvxControlFactory *AValue) { fControlFactory = AValue; }
    bool IsControlsCreated() const { return fIsControlsCreated; }
    void SetControlsCreated(bool AValue) { fIsControlsCreated = AValue; }
    TvxPropertiesDialogRunner PropertiesDialogRunner;

    // --- SQL in and out
    // In sleep mode the kept text; else the query's SQL for the server, ""
    // for the empty query.
    QString SQL();
    // Parses and loads a SELECT, keeps a non-SELECT text in sleep mode, loads
    // the empty query for a blank text. Parse errors go to OnSQLError when it
    // is assigned, else propagate; the model is then unchanged.
    void SetSQL(const QString &Value);
    // The same text as SQL, under the name hosts use for a synchronous read
    // and write.
    QString SyncSQL() { return SQL(); }
    void SetSyncSQL(const QString &Value) { SetSQL(Value); }
    bool SleepMode() const { return fSleepMode; }
    bool IsSelectStatement(const QString &ASQL);
    // A copy of the result statement in ASqlContext (nil in sleep mode).
    TSQLSelectStatement *GetSqlAst(TvxBaseSQLContext *ASqlContext);
    // Loads the statement, taken over once it passes the checks (null, and
    // another context, which the caller keeps); it must belong to this context.
    void SetSqlAst(TSQLSelectStatement *AValue);
    // The cached result statement, rebuilt first when stale; owned here.
    TSQLSelectStatement *ResultQueryAST();
    void RebuildResultQueryAST();
    void ResetResultQueryAST();
    QString GetActivePartSQL(TvxQueryPart ATargetQueryPart);
    // Empties the query (one empty union member stays).
    void Clear();

    // --- layout document: the SQL with the place and size of every box
    // The document ("" when it cannot be built).
    QString LayoutSQL();
    // Sets the document's SQL, then restores the boxes of every sub-query
    // that prints as it was saved. The document is checked whole before
    // anything changes: text that is not XML, an SQL that is not a SELECT,
    // and a missing or non-numeric attribute raise EvxQueryBuilderError.
    void SetLayoutSQL(const QString &Value);

    // --- metadata loading
    // Every load below ends with the data sources refreshing their fields
    // from the catalog. A nil database is the default one.
    TvxMetadataFilter *MetadataFilter() const { return fMetadataFilter.get(); }
    // By MetadataFilter, then OnMetadataLoaded.
    void LoadMetadata(TSQLQualifiedName *ADatabase = nullptr);
    void LoadMetadataByFilter(TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase = nullptr);
    // Masks compared case-sensitively.
    void LoadMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                            TSQLQualifiedName *ADatabase = nullptr);
    void ClearMetadata(TSQLQualifiedName *ADatabase = nullptr);
    void ClearMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                             TSQLQualifiedName *ADatabase = nullptr);
    // Cancels a background load, empties the catalog and loads it by
    // MetadataFilter. Raises without a syntax or a metadata provider.
    void RefreshMetadata();
    // Loads by a snapshot of MetadataFilter on a thread of its own, over
    // clones of the providers and a copy of the connection, into a private
    // catalog that is merged on the main thread (objects the catalog holds
    // already are kept). A running load is cancelled first. The providers
    // are checked and the connection is made here; their errors propagate.
    // A failure of the thread goes to ReportAsyncError.
    void LoadMetadataAsync(TSQLQualifiedName *ADatabase = nullptr);
    // Empties the catalog at once, then LoadMetadataAsync.
    void RefreshMetadataAsync();
    // Stops a background load early: what it loaded so far is merged, and
    // the thread is gone when this returns.
    void CancelAsyncMetadataLoading();
    // A background loader exists (running or finished but not yet freed).
    bool HasAsyncMetadataLoader() const { return fAsyncMetadataLoader != nullptr; }
    // The loader's thread still works.
    bool IsAsyncMetadataLoading() const;
    void RefreshDatasourcesMetadata();
    void RefreshSubQueryDatasourcesMetadata(TvxSubQuery *ASubQuery);
    // The catalog's visibility callback: the OnFilter* events by kind.
    void IsMetadataObjectVisible(TvxMetadataContainer *AContainer, TvxMetadataObject *AObject, bool &AVisible);
    // The visible objects of the kind whose system flag is ASystem, in
    // catalog order: each object's full name without quotes and its
    // full-name node (owned by the catalog object).
    TvxObjectNames GetTableNames(bool ASystem) const;
    TvxObjectNames GetViewNames(bool ASystem) const;
    TvxObjectNames GetProcedureNames(bool ASystem) const;
    TvxObjectNames GetSynonymNames(bool ASystem) const;
    // Opens the metadata container editor on the catalog with MetadataFilter
    // for its loading wizard (ShowMetadataContainerEditor); true when the
    // user confirmed it. Without a registered editor nothing changes and the
    // answer is false.
    bool EditMetadataContainer();
    // The databases of AServer (nil: the connected one); empty while the
    // catalog works offline.
    void GetDatabasesList(TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer);
    // The same as names, asking the server even while offline.
    QStringList GetDatabasesList(const QString &AServer);
    // Loads the objects the query names that the catalog lacks (run at the
    // end of the outermost update when PartialMetadataLoading is on). Names
    // the server did not know are remembered and not asked for again until
    // the catalog is loaded, cleared or refreshed.
    void DoPartialMetadataLoding();
    void FireMetadataLoaded();
    // The raisers the boxes, the grid and the model call; each fires only
    // when its handler is assigned. The vetoable ones answer the allow flag
    // (true without a handler).
    bool DoDatasourceFieldAdding(TvxDatasource *ADatasource, TvxMetadataField *AField);
    bool DoDatasourceFieldRemoving(TvxDatasource *ADatasource, TvxMetadataField *AField);
    void DoDatasourceFieldAdded(TvxDatasource *ADatasource, TvxMetadataField *AField, TvxSelectItem *ASelectItem);
    void DoDatasourceFieldRemoved(TvxDatasource *ADatasource, TvxMetadataField *AField);
    // Called on the main thread by the background loader.
    void AsyncLoadingStarted();
    void AsyncLoadingStopped();
    void AsyncLoadingComplete(TvxMetadataContainer *ALoaded, TvxBaseSQLContext *ALoadedContext);
    void AsyncLoadingFailed(std::exception_ptr AError);

    // --- update batching
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return fUpdating > 0; }
    bool IsQueryLoading() const { return fQueryLoadingFlag; }
    // Called by the root query after every outermost update that changed it.
    void QuerySQLUpdated();

    // --- active sub-query and union member
    TvxSubQuery *ActiveSubQuery() const { return fActiveSubquery; }
    void SetActiveSubQuery(TvxSubQuery *Value);
    bool ActiveSubQueryChanging(TvxSubQuery *ASubQuery);
    void ActiveSubQueryChanged(TvxSubQuery *ASubQuery);
    bool ActiveUnionSubQueryChanging(TvxUnionSubQuery *AUnionSubQuery);
    void ActiveUnionSubQueryChanged(TvxUnionSubQuery *AUnionSubQuery);
    // The model tells the core that a sub-query goes.
    void SubQueryRemoved(TvxSubQuery *ASubQuery);
    int RegisterSubQuery(TvxSubQuery *ASubQuery);
    void UnregisterSubQuery(TvxSubQuery *ASubQuery);
    QList<TvxUnionSubQuery *> GetUnionSubQueriesList() const;

    // The add-object dialog (OnShowAddObjectForm; nothing without it).
    void ShowAddObjectForm();
    // An input box (OnInputQuery): AValue in and out; false when cancelled
    // or when there is no input box.
    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue);
    // A Yes/Cancel question (OnConfirmQuery): true for Yes; true also when
    // there is no one to ask, so callers without a widget go ahead.
    bool ConfirmQuery(const QString &AText);
    void UpdateSubQueryTabs();
    // Every box of the active sub-query shows only its used fields, or all.
    void SetActiveSubQueryHideUnusedFields(bool AValue);

    // --- names and messages
    bool IsUniqueQueryName(TastTokenIdentifier *AName);
    // base + the next number, until no union member uses it as an alias; the
    // caller owns the token. An empty base is "Query".
    TastTokenIdentifier *CreateUniqueQueryName(const QString &ABaseName = QString());
    QString CreateUniqueQueryNameStr();
    int NextUniqueQueryNumber() { return fUniqueQueryNameCounter++; }
    // The localized text of AMessageId through OnUserMessage (or, without a
    // handler, OnShowWarning; nothing more without either).
    void DoUserMessage(int AMessageId);
    void DoGetTabHeaderText(TvxSubQuery *ASubQuery, QString &ACaption);

    // --- update log
    bool WriteExtendedUpdateLogToException() const { return fWriteExtendedUpdateLogToException; }
    void SetWriteExtendedUpdateLogToException(bool AValue) { fWriteExtendedUpdateLogToException = AValue; }
    bool IsUpdateLogExpired() const;
    void ClearUpdateLog();
    void LogBeginUpdate(TvxQueryBuilderControlOwner *AOwner, const QString &ATag, int ALevel);
    void LogEndUpdate(TvxQueryBuilderControlOwner *AOwner, const QString &ATag, int ALevel);
    QString GetUpdateLogText() const;

    // --- the context menu
    TvxPopupMenu *PopupMenu() { return &fPopupMenu; }
    void ClearPopupMenu();
    TvxMenuItem *AddPopupMenuItem(TvxMenuItem *AParent, const QString &ACaption, QObject *AData, bool AEnabled,
                                  bool AChecked, bool ADefault, TvxMenuItem::TClickHandler AOnClick);
    void FinishPopupMenu(TvxQueryBuilderControlOwner *AControlOwner, QObject *AForControl);
    // The design pane's image list of the linked-object items (set by the
    // widget library; pictures 0 and 1: to referenced, to referencing).
    QObject *DatasourceMenuImages = nullptr;
    // Selects the object's node in the structure tree (widget side).
    std::function<void(TvxQueryBuilderControlOwner *AObject)> OnUpdateStructureTreePosition;
    void UpdateStructureTreePosition(TvxQueryBuilderControlOwner *AObject);

    // --- deferred work (the builder window's posted messages)
    // Puts the control into its destroying state and queues it; the queue is
    // freed by a deferred call.
    void QueueControlForDestruction(QObject *AControl);
    void PostDestroyQueuedControls();
    void KeepControl(QObject *AControl);
    void ReleaseKeptControl(QObject *AControl);
    int QueuedControlsCount() const { return static_cast<int>(fControlsToDestroy.size()); }
    // Frees the whole queue, kept controls too (the widget's controls go).
    void DestroyQueuedControlsNow();
    // Queues a deferred call; OnDeferredCallPosted tells the host.
    void PostDeferredCall(TvxDeferredCallKind AKind);
    // Runs the queued calls in order (calls queued meanwhile included);
    // returns how many ran.
    int ProcessDeferredCalls();
    int PendingDeferredCalls() const { return fDeferredCalls.size(); }
    std::function<void()> OnDeferredCallPosted;
    // Stores the error of a background job and re-raises it from a deferred
    // call.
    void ReportAsyncError(std::exception_ptr AError);

    // --- SQL format (forwarded to the SQL context's builders)
    bool QuoteAllIdentifiers() const;
    // A changed value quotes every identifier (or only where needed) in the
    // expression and server builders and regenerates the SQL.
    void SetQuoteAllIdentifiers(bool AValue);
    TvxObjectPrefixSkipping ObjectPrefixSkipping() const;
    // A changed value goes to all six builders and regenerates the SQL.
    void SetObjectPrefixSkipping(TvxObjectPrefixSkipping AValue);
    bool UseAltNames() const;
    // Written to the expression, quoted, non-quoted and metadata builders.
    void SetUseAltNames(bool AValue);
    TvxSkipKeywordMode OuterKeywordInLinks() const;
    TvxSkipKeywordMode InnerKeywordInLinks() const;
    TvxSkipKeywordMode AsKeywordInExpressionAlias() const;
    TvxSkipKeywordMode AsKeywordInObjectAlias() const;
    // Written to all six builders, without a change test.
    void SetOuterKeywordInLinks(TvxSkipKeywordMode AValue);
    void SetInnerKeywordInLinks(TvxSkipKeywordMode AValue);
    void SetAsKeywordInExpressionAlias(TvxSkipKeywordMode AValue);
    void SetAsKeywordInObjectAlias(TvxSkipKeywordMode AValue);

    // --- flags read by the model
    bool AllowSleepMode = true;
    bool ParsingErrorOnUnknownObjects = false;
    bool LoadJoinsFromWhereClause = true;
    bool GenerateShortObjectAliases = false;
    bool PartialMetadataLoading = false;
    bool SubQueryTabsVisible = true;
    bool UnionNavBarVisible = true;
    // The number of marked columns before a box's caption: (3)Orders.
    bool TableChecksCountInCaption = false;
    // Boxes snap to the grid when moved.
    bool SnapToGrid = true;
    // The design pane accepts text dropped from other programs.
    bool OLEDragDrop = false;
    // The image indexes of the box icons by kind (-1: none).
    int ImageIndexTables = -1;
    int ImageIndexViews = -1;
    int ImageIndexProcs = -1;
    int ImageIndexQueries = -1;

    // --- option objects (owned; the setters copy into them)
    TvxLinkOptions *LinkOptions() const { return fLinkOptions.get(); }
    void SetLinkOptions(TvxLinkOptions *AValue);
    TvxDesignPaneOptions *DesignPaneOptions() const { return fDesignPaneOptions.get(); }
    void SetDesignPaneOptions(TvxDesignPaneOptions *AValue);
    TvxFieldsListOptions *FieldsListOptions() const { return fFieldsListOptions.get(); }
    void SetFieldsListOptions(TvxFieldsListOptions *AValue);
    TvxSelectListOptions *SelectListOptions() const { return fSelectListOptions.get(); }
    void SetSelectListOptions(TvxSelectListOptions *AValue);
    TvxOptionsView *OptionsView() const { return fOptionsView.get(); }
    void SetOptionsView(TvxOptionsView *AValue);
    TvxDatasourceOptions *DatasourceOptions() const { return fDatasourceOptions.get(); }
    void SetDatasourceOptions(TvxDatasourceOptions *AValue);
    TvxAddObjectFormOptions *AddObjectFormOptions() const { return fAddObjectFormOptions.get(); }
    void SetAddObjectFormOptions(TvxAddObjectFormOptions *AValue);
    TvxTreeOptions *TreeOptions() const { return fTreeOptions.get(); }
    void SetTreeOptions(TvxTreeOptions *AValue);
    TvxMetadataTreeOptions *TreeOptionsMetadata() const { return fTreeOptionsMetadata.get(); }
    void SetTreeOptionsMetadata(TvxMetadataTreeOptions *AValue);
    // SelectListOptions.UseCustomExpressionBuilder is not empty; True sets
    // both columns, False none.
    bool UseCustomExpressionBuilder() const;
    void SetUseCustomExpressionBuilder(bool AValue);

    // --- view settings: a changed value asks for ApplyView (OnApplyViewEvent)
    vxplatform::TColor Color() const { return fColor; }
    void SetColor(vxplatform::TColor AValue) { SetViewValue(fColor, AValue); }
    TvxBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TvxBorderStyle AValue) { SetViewValue(fBorderStyle, AValue); }
    // Margin around the side panels and union pages; the least splitter size.
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int AValue) { SetViewValue(fBorderWidth, AValue); }
    // Panel colour with qbbsUltraFlat.
    vxplatform::TColor BorderColor() const { return fBorderColor; }
    void SetBorderColor(vxplatform::TColor AValue) { SetViewValue(fBorderColor, AValue); }
    int SplitterHeight() const { return fSplitterHeight; }
    void SetSplitterHeight(int AValue) { SetViewValue(fSplitterHeight, AValue); }
    int TreeSplitterWidth() const { return fTreeSplitterWidth; }
    void SetTreeSplitterWidth(int AValue) { SetViewValue(fTreeSplitterWidth, AValue); }
    // Metadata tree on the left, structure tree on the right.
    bool SwapSidePanels() const { return fSwapSidePanels; }
    void SetSwapSidePanels(bool AValue) { SetViewValue(fSwapSidePanels, AValue); }
    TTabStyle TabStyle() const { return fTabStyle; }
    void SetTabStyle(TTabStyle AValue) { SetViewValue(fTabStyle, AValue); }
    bool TabHotTrack() const { return fTabHotTrack; }
    void SetTabHotTrack(bool AValue) { SetViewValue(fTabHotTrack, AValue); }
    vxplatform::TColor SubqueriesTabColor() const { return fSubqueriesTabColor; }
    void SetSubqueriesTabColor(vxplatform::TColor AValue) { SetViewValue(fSubqueriesTabColor, AValue); }
    TvxUnionNavBarPosition UnionNavBarPos() const { return fUnionNavBarPos; }
    void SetUnionNavBarPos(TvxUnionNavBarPosition AValue) { SetViewValue(fUnionNavBarPos, AValue); }
    TvxQueryPart FilterTabsByActiveQueryPart() const { return fFilterTabsByActiveQueryPart; }
    void SetFilterTabsByActiveQueryPart(TvxQueryPart AValue) { SetViewValue(fFilterTabsByActiveQueryPart, AValue); }
    // The columns grid under the design pane.
    bool ColumnsPaneVisible() const { return fColumnsPaneVisible; }
    void SetColumnsPaneVisible(bool AValue) { SetViewValue(fColumnsPaneVisible, AValue); }
    // Values below 60 become 0.
    int DefColumnsPaneHeight() const { return fDefColumnsPaneHeight; }
    void SetDefColumnsPaneHeight(int AValue) { SetViewValue(fDefColumnsPaneHeight, AValue < 60 ? 0 : AValue); }
    double DefColumnsPaneRatio() const { return fDefColumnsPaneRatio; }
    void SetDefColumnsPaneRatio(double AValue) { SetViewValue(fDefColumnsPaneRatio, AValue); }
    vxplatform::TColor BkColor() const { return fBkColor; }
    void SetBkColor(vxplatform::TColor AValue) { SetViewValue(fBkColor, AValue); }
    // The design pane's background picture (null: none).
    QVariant BkImage() const { return fBkImage; }
    void SetBkImage(const QVariant &AValue);
    TvxBkImagePos BkImagePos() const { return fBkImagePos; }
    void SetBkImagePos(TvxBkImagePos AValue) { SetViewValue(fBkImagePos, AValue); }
    TvxBkImageDarkness BkImageDarkness() const { return fBkImageDarkness; }
    void SetBkImageDarkness(TvxBkImageDarkness AValue) { SetViewValue(fBkImageDarkness, AValue); }
    vxplatform::TColor TableColor() const { return fTableColor; }
    void SetTableColor(vxplatform::TColor AValue) { SetViewValue(fTableColor, AValue); }
    vxplatform::TFont TableFont() const { return fTableFont; }
    void SetTableFont(const vxplatform::TFont &AValue) { SetViewValue(fTableFont, AValue); }
    vxplatform::TColor GridColor() const { return fGridColor; }
    void SetGridColor(vxplatform::TColor AValue) { SetViewValue(fGridColor, AValue); }
    // clNone: no alternating colour.
    vxplatform::TColor GridAlternateRowColor() const { return fGridAlternateRowColor; }
    void SetGridAlternateRowColor(vxplatform::TColor AValue) { SetViewValue(fGridAlternateRowColor, AValue); }
    vxplatform::TFont GridFont() const { return fGridFont; }
    void SetGridFont(const vxplatform::TFont &AValue) { SetViewValue(fGridFont, AValue); }
    // The font of both trees.
    vxplatform::TFont TreeFont() const { return fTreeFont; }
    void SetTreeFont(const vxplatform::TFont &AValue) { SetViewValue(fTreeFont, AValue); }
    // Snapping step in pixels, clamped to 0..100.
    int GridSize() const { return fGridSize; }
    void SetGridSize(int AValue) { fGridSize = AValue < 0 ? 0 : (AValue > 100 ? 100 : AValue); }
    // SelectListOptions.ExpressionColumnWidth.
    int ColumnWidthExpression() const;
    void SetColumnWidthExpression(int AValue);
    // DatasourceOptions.DefaultTableWidth and MaxTableHeight.
    int DefaultTableWidth() const;
    void SetDefaultTableWidth(int AValue);
    int MaxTableHeight() const;
    void SetMaxTableHeight(int AValue);
    // Accepted and ignored.
    bool UseTableIcons() const { return false; }
    void SetUseTableIcons(bool) {}
    // Fired (sender: the object that changed: the builder itself for its view
    // settings, or one of its option objects or its link painter) when the
    // view must be re-applied; only while the controls exist.
    TvxNotificationEvent *OnApplyViewEvent() { return &fOnApplyViewEvent; }
    void RequestApplyView(QObject *ASender);

    // --- link painter (owned)
    TvxQueryBuilderLinkPainter *LinkPainter() const { return fLinkPainter.get(); }
    // Takes AValue over; the current painter is freed.
    void SetLinkPainter(TvxQueryBuilderLinkPainter *AValue);
    // The current painter's class name ("" when none); writing creates a
    // painter by name from the registry (Access style for an unknown name).
    QString LinkPainterClassName() const;
    void SetLinkPainterClassName(const QString &AValue);
    // The current painter's class (nil when none); writing creates one of
    // that class from the registry (none when it is not registered).
    const QMetaObject *LinkPainterClass() const;
    void SetLinkPainterClass(const QMetaObject *AValue);

    // --- properties XML: settings of the builder and of its tree and grid
    // options, under the groups "system" and "visual"
    QString PropertiesXML() { return GetPropertiesXMLByXPath(QString(), QString()); }
    // An empty or ill-formed text does nothing. The keys found below the
    // document element are checked first and applied in one update: a value
    // of the wrong type or out of range raises EPropertyError and nothing
    // changes.
    void SetPropertiesXML(const QString &AValue);
    // The document with only what AIncludeXPath selects (and the ancestors
    // and descendants), then without what AExcludeXPath selects; an empty
    // expression does nothing; a malformed one raises.
    QString GetPropertiesXMLByXPath(const QString &AIncludeXPath, const QString &AExcludeXPath);
    // Both: everything; one: only that group; none: the empty root.
    QString GetPropertiesXMLByTypes(bool ANonVisual, bool AVisual);
    void GetPropertiesXMLNodes(vxplatform::IvxXMLDOMDocument &ADoc, const vxplatform::IvxXMLDOMElement &ARootElement);
    void SetPropertiesXMLNodes(vxplatform::IvxXMLDOMDocument &ADoc, const vxplatform::IvxXMLDOMElement &ARootElement);
    // The stream property "Metadata": the catalog's XML, stored when the
    // catalog is loaded.
    bool IsMetadataStored() const;
    QString WriteMetadataProperty() const;
    void ReadMetadataProperty(const QString &AValue);

    // The catalog has a table, view or procedure of that full name.
    bool IsNameOfTable(TSQLQualifiedName *AName) const;
    bool IsNameOfView(TSQLQualifiedName *AName) const;
    bool IsNameOfProcedure(TSQLQualifiedName *AName) const;
    // The dialect can select all columns of one source and the fields list
    // shows the "*" row.
    bool IsAsteriskItemVisible() const;
    bool CanReorderDatasources() const { return fCanReorderDatasources; }
    // A change empties the query.
    void SetCanReorderDatasources(bool AValue);

    // --- events (one handler each)
    std::function<void(QObject *ASender)> OnMetadataLoaded;
    // Visibility of catalog objects by full name; AVisible starts true.
    std::function<void(QObject *ASender, const QString &AName, bool &AVisible)> OnFilterTable;
    std::function<void(QObject *ASender, const QString &AName, bool &AVisible)> OnFilterView;
    std::function<void(QObject *ASender, const QString &AName, bool &AVisible)> OnFilterProcedure;
    std::function<void(QObject *ASender, const QString &AName, bool &AVisible)> OnFilterSynonym;
    // The metadata tree's loading state (widget side): true when a
    // background load starts, false when it ends.
    std::function<void(bool ALoading)> OnBackgroundLoadingChanged;
    std::function<void(QObject *ASender)> OnSQLUpdated;
    std::function<void(QObject *ASender, const QString &ASQL, const QString &AError, const QString &AErrToken,
                       const TvxPos &AErrTokenPos)>
        OnSQLError;
    std::function<void(QObject *ASender)> OnSleep;
    std::function<void(QObject *ASender)> OnWake;
    std::function<void(TvxQueryBuilderCore *ASender, bool &AAllow)> OnWakeQuery;
    std::function<void(TvxQueryBuilderCore *ASender, TvxUserMessageParams *AParams)> OnUserMessage;
    // The warning box of DoUserMessage when no handler is assigned (widget side).
    std::function<void(const QString &AText)> OnShowWarning;
    // An error box with an OK button (widget side): a refused change.
    std::function<void(const QString &AText)> OnShowError;
    std::function<void(QObject *ASender, TvxSubQuery *ASubQuery, bool &AAllow)> OnActiveSubQueryChanging;
    std::function<void(QObject *ASender, TvxSubQuery *ASubQuery)> OnActiveSubQueryChanged;
    std::function<void(QObject *ASender, TvxUnionSubQuery *ASubQuery, bool &AAllow)> OnActiveUnionSubQueryChanging;
    std::function<void(QObject *ASender, TvxUnionSubQuery *ASubQuery)> OnActiveUnionSubQueryChanged;
    std::function<void(TvxQueryBuilderCore *ASender, TvxSubQuery *AFor, QString &ACaption)> OnGetTabHeaderText;
    std::function<void(TvxQueryBuilderCore *ASender, TvxQueryBuilderControlOwner *AOwner, QObject *AControl)>
        OnAfterCreateControl;
    std::function<void(TvxQueryBuilderCore *ASender, TvxQueryBuilderControlOwner *AOwner, QObject *AControl)>
        OnBeforeDestroyControl;
    std::function<void(TvxQueryBuilderCore *ASender, TvxQueryBuilderControlOwner *AControlOwner, bool &AAllow)>
        OnBeforePropertiesDialog;
    std::function<void(TvxQueryBuilderCore *ASender, TvxQueryBuilderControlOwner *AControlOwner)>
        OnAfterPropertiesDialog;
    std::function<void(TvxQueryBuilderCore *ASender, TvxQueryBuilderControlOwner *AControlOwner, QObject *AForControl,
                       TvxPopupMenu *APopupMenu)>
        OnValidatePopupMenu;
    // The FROM side.
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TSQLFromSource *ADatasourceAST,
                       bool &AAllow, QPoint &APos)>
        OnBeforeAddDatasource;
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource)>
        OnAfterAddDatasource;
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource,
                       bool &AAllow)>
        OnBeforeDeleteDatasource;
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource,
                       QString &ACaption)>
        OnCustomizeDatasourceCaption;
    std::function<void(TvxQueryBuilderCore *ASender, TvxDatasource *ADatasource, TvxMetadataFieldsList *AFields)>
        OnCustomizeDatasourceFieldsList;
    std::function<void(TvxQueryBuilderCore *ASender, TSQLQualifiedName *AStoredProcName,
                       TvxMetadataProcedure *AStoredProc, QString &AResultExpression, bool &AAbort)>
        OnQueryProcedureParameters;
    // Every automatic link (foreign keys, equal field names) asks first; the
    // fields are nil where a data source has no such field, the relation nil
    // for a link of equal names.
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *AFromDatasource,
                       TvxMetadataField *AFromField, TvxDatasource *AToDatasource, TvxMetadataField *AToField,
                       TvxMetadataRelation *ACorrespondingMetadataRelation, bool &AAllow)>
        OnLinkCreating;
    std::function<void(TvxQueryBuilderCore *ASender, TvxLink *ALink)> OnLinkCreated;
    // While a field is dragged onto a field of another box (same arguments
    // as OnLinkCreating, which also asks before the dropped link is made).
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *AFromDatasource,
                       TvxMetadataField *AFromField, TvxDatasource *AToDatasource, TvxMetadataField *AToField,
                       TvxMetadataRelation *ACorrespondingMetadataRelation, bool &AAllow)>
        OnLinkDragOver;
    // Before a link line is deleted with the Delete key or its menu.
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxLink *ALink, bool &AAllow)>
        OnLinkDeleting;
    // Before a field (nil: the "*" row) is dragged out of a box.
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource,
                       TvxMetadataField *AField, bool &AAllowDrag)>
        OnBeforeDatasourceFieldDrag;
    // A field (nil: all fields) is about to be checked or unchecked in a box,
    // or dropped on the columns grid; and after the change.
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource,
                       TvxMetadataField *AField, bool &AAllow)>
        OnDatasourceFieldAdding;
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource,
                       TvxMetadataField *AField, bool &AAllow)>
        OnDatasourceFieldRemoving;
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource,
                       TvxMetadataField *AField, TvxSelectItem *ASelectItem)>
        OnDatasourceFieldAdded;
    std::function<void(TvxQueryBuilderCore *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxDatasource *ADatasource,
                       TvxMetadataField *AField)>
        OnDatasourceFieldRemoved;
    // Widget side: the add-object dialog, and the sub-query tabs rebuilt.
    std::function<void()> OnShowAddObjectForm;
    std::function<bool(const QString &ACaption, const QString &APrompt, QString &AValue)> OnInputQuery;
    std::function<bool(const QString &AText)> OnConfirmQuery;
    std::function<void()> OnUpdateSubQueryTabs;
    // The About item's action (widget side).
    std::function<void()> OnAbout;
    // A host's own expression builder, asked for on a cell of the columns
    // grid (see vxExpressionBuilderParams.h).
    std::function<void(TvxQueryBuilderCore *ASender, std::shared_ptr<IvxExpressionBuilderParams> AParams)>
        OnCustomExpressionBuilder;
    // The expression editor the grid's ellipsis opens when no host handler
    // (OnCustomExpressionBuilder) is set; nil by default. Not owned: the
    // editor may go first, the builder then forgets it.
    IvxExpressionEditor *ExpressionEditor() const;
    void SetExpressionEditor(IvxExpressionEditor *AValue);
    // A host handler or an expression editor is there for the grid's cells.
    bool HasCustomExpressionBuilder() const;

    // Multicast notifications.
    TvxNotificationEvent *OnDestroyEvent() { return &fOnDestroyEvent; }
    TvxNotificationEvent *OnSqlUpdatedEvent() { return &fOnSqlUpdatedEvent; }
    TvxNotificationEvent *OnActiveSubQueryChangingEvent() { return &fOnActiveSubQueryChangingEvent; }
    TvxNotificationEvent *OnActiveSubQueryChangedEvent() { return &fOnActiveSubQueryChangedEvent; }
    TvxNotificationEvent *OnActiveUnionSubQueryChangingEvent() { return &fOnActiveUnionSubQueryChangingEvent; }
    TvxNotificationEvent *OnActiveUnionSubQueryChangedEvent() { return &fOnActiveUnionSubQueryChangedEvent; }

private:
    template <typename T>
    void SetViewValue(T &AField, const T &AValue)
    {
        if (AField == AValue)
            return;
        AField = AValue;
        RequestApplyView(this);
    }
    void CreateOptionObjects();
    TSQLSelectStatement *ParseSqlText(const QString &Value);
    TSQLSelectStatement *CreateEmptySelectStatement();
    void PrepareLoadedStatement(TSQLSelectStatement *AStatement);
    void LoadStatement(TSQLSelectStatement *AStatement);
    void ClearQuery();
    void SetSleepMode(bool AValue);
    void SetSleepModeText(const QString &AText);
    void ClearQueryKeepingSleepText();
    void FireSQLUpdated();
    // The six builders of the SQL context.
    QList<TSQLBuilder *> AllBuilders() const;
    void AppendUpdateLogLine(const QString &ASign, TvxQueryBuilderControlOwner *AOwner, const QString &ATag,
                             int ALevel);
    void SyntaxProviderChanged(QObject *ASender);
    void DestroyQueuedControls();
    void RaiseAsyncError();
    void CheckProviders() const;
    TvxObjectNames ObjectNames(const TvxMetadataClass *AClass, bool ASystem) const;
    void ForgetPartialLoadingMisses() { fPartialLoadingMisses.clear(); }
    // The schemas an unqualified name is looked for in: the catalog's default
    // schemas, else those the server names; none where it has no schemas.
    QStringList PartialLoadingDefaultSchemas();

    std::unique_ptr<TvxBaseSQLContext> fSQLContext;
    std::unique_ptr<TvxMetadataContainer> fMetadataContainer;
    QPointer<QObject> fSharedMetadataContainer; // a TvxMetadataContainer
    TvxQuery *fQuery = nullptr;
    std::unique_ptr<TSQLSelectStatement> fResultQueryAST;
    // What the texts of unchanged parts kept from one SQL read to the next
    // were written with (builder, option values, dialect, catalog), and its
    // number: a kept text is good only in the epoch it was written in.
    struct TPrintEnvironment
    {
        const void *Builder = nullptr;
        quint64 Options = 0;
        const void *Provider = nullptr;
        quint64 Syntax = 0;
        const void *Catalog = nullptr;
        quint64 CatalogRevision = 0;
        const void *BuilderCatalog = nullptr;
        quint64 BuilderCatalogRevision = 0;
        friend bool operator==(const TPrintEnvironment &, const TPrintEnvironment &) = default;
    };
    quint64 PrintEpoch(TSQLBuilder *ABuilder);
    TPrintEnvironment fPrintEnvironment;
    quint64 fPrintEpoch = 0;
    bool fIsControlsCreated = false;
    TvxSubQuery *fActiveSubquery = nullptr;
    std::unique_ptr<TvxSubQueriesList> fSubQueries;
    int fUpdating = 0;
    TvxPopupMenu fPopupMenu;
    bool fQueryLoadingFlag = false;
    bool fDestroying = false;
    IvxExpressionEditor *fExpressionEditor = nullptr;
    QPointer<QObject> fExpressionEditorObject;
    TvxNotificationEvent fOnDestroyEvent;
    TvxNotificationEvent fOnSqlUpdatedEvent;
    TvxNotificationEvent fOnActiveSubQueryChangingEvent;
    TvxNotificationEvent fOnActiveSubQueryChangedEvent;
    TvxNotificationEvent fOnActiveUnionSubQueryChangingEvent;
    TvxNotificationEvent fOnActiveUnionSubQueryChangedEvent;
    std::vector<QObject *> fControlsToDestroy; // owned
    QList<QObject *> fControlsToKeep;
    bool fDestroyContainedControlsMsgPosted = false;
    bool fWriteExtendedUpdateLogToException = false;
    QDateTime fUpdateLogCreationTime;
    std::unique_ptr<QStringList> fUpdateLog;
    std::exception_ptr fAsyncException;
    bool fSleepMode = false;
    QString fSleepModeText;
    bool fSleepModeSettingText = false;
    bool fCanReorderDatasources = true;
    int fUniqueQueryNameCounter = 1;
    IvxControlFactory *fControlFactory = nullptr;
    QList<TvxDeferredCallKind> fDeferredCalls;
    TvxLogHelper fLog;
    std::unique_ptr<TvxMetadataFilter> fMetadataFilter;
    std::shared_ptr<TvxMetadataLoadingThread> fAsyncMetadataLoader;
    // Upper-cased names partial loading asked the server for in vain.
    QSet<QString> fPartialLoadingMisses;
    bool fPartialLoadingRunning = false;

    // Option objects.
    std::unique_ptr<TvxLinkOptions> fLinkOptions;
    std::unique_ptr<TvxDesignPaneOptions> fDesignPaneOptions;
    std::unique_ptr<TvxFieldsListOptions> fFieldsListOptions;
    std::unique_ptr<TvxSelectListOptions> fSelectListOptions;
    std::unique_ptr<TvxOptionsView> fOptionsView;
    std::unique_ptr<TvxDatasourceOptions> fDatasourceOptions;
    std::unique_ptr<TvxAddObjectFormOptions> fAddObjectFormOptions;
    std::unique_ptr<TvxTreeOptions> fTreeOptions;
    std::unique_ptr<TvxMetadataTreeOptions> fTreeOptionsMetadata;
    std::unique_ptr<TvxQueryBuilderLinkPainter> fLinkPainter;
    TvxNotificationEvent fOnApplyViewEvent;
    // View settings.
    vxplatform::TColor fColor = vxplatform::clBtnFace;
    TvxBorderStyle fBorderStyle = qbbs3D;
    int fBorderWidth = 0;
    vxplatform::TColor fBorderColor = vxplatform::clNavy;
    int fSplitterHeight = 3;
    int fTreeSplitterWidth = 3;
    bool fSwapSidePanels = false;
    TTabStyle fTabStyle = tsTabs;
    bool fTabHotTrack = false;
    vxplatform::TColor fSubqueriesTabColor = vxplatform::clNone;
    TvxUnionNavBarPosition fUnionNavBarPos = unbTopRight;
    TvxQueryPart fFilterTabsByActiveQueryPart = vxqpQuery;
    bool fColumnsPaneVisible = true;
    int fDefColumnsPaneHeight = 0;
    double fDefColumnsPaneRatio = 0.3;
    vxplatform::TColor fBkColor = vxplatform::clWindow;
    QVariant fBkImage;
    TvxBkImagePos fBkImagePos = bkipTopLeft;
    TvxBkImageDarkness fBkImageDarkness = bgidWhite;
    vxplatform::TColor fTableColor = vxplatform::clWindow;
    vxplatform::TFont fTableFont;
    vxplatform::TColor fGridColor = vxplatform::clWindow;
    vxplatform::TColor fGridAlternateRowColor = vxplatform::clNone;
    vxplatform::TFont fGridFont;
    vxplatform::TFont fTreeFont;
    int fGridSize = 2;
    // Made on first use; last, so that they go first (they listen to the
    // builder's notifications).
    void RecalculateStatistics();
    void InvalidateStatistics();
    std::unique_ptr<TvxQueryStatistics> fStatistics;
    std::unique_ptr<TvxParametersList> fParameters;
};
