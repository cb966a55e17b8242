/*
 * Keeps one query as a tree of sub-queries and converts it to and from SQL text. Text set through
 * SetSQL is parsed, normalised by PrepareLoadedStatement and loaded into the tree by
 * LoadStatement; SQL() prints the tree's own result AST, while ResultQueryAST makes and caches a
 * bound copy until the query next changes. Text that is not a SELECT can instead put the builder
 * to sleep, where it is held as it stands. Edits run between BeginUpdate and EndUpdate, and
 * changes reach the host through QuerySQLUpdated. Work that must not run inside the current call
 * is queued and done when the host calls ProcessDeferredCalls.
 */
#include "model/vxQueryBuilderCore.h"
#include "model/vxLinkPainters.h"
#include "model/vxQueryLayout.h"
#include "model/vxMetadataLoading.h"
#include "metadata/vxMetadataFilter.h"
#include "model/vxQueryStatistics.h"
#include "model/vxExpressionBuilderParams.h"

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxParser.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDatasource.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

#include <QScopeGuard>

namespace {
// Holds an update open for a scope, so that an early return or an exception still balances the
// counter. The destructor is noexcept(false) because EndUpdate can throw, and a destructor is
// otherwise noexcept, which would end the program.
struct TvxCoreUpdateGuard
{
    TvxQueryBuilderCore *Builder;
    explicit TvxCoreUpdateGuard(TvxQueryBuilderCore *ABuilder) : Builder(ABuilder) { Builder->BeginUpdate(); }
    ~TvxCoreUpdateGuard() noexcept(false) { Builder->EndUpdate(); }
};

// The kept texts of the FROM members that the query's own tree holds on
// loan: each is kept by its lender while its tree stays the same, and is
// good in the epoch of the print only.
class TvxQueryKeptTexts final : public IvxKeptSQLTexts
{
public:
    TvxQueryKeptTexts(const TvxTreeLoans &ALoans, quint64 AEpoch) : fLoans(ALoans), fEpoch(AEpoch) {}

    // Null means there is no text to reuse: the node is not on loan, its lender is gone, or the
    // lender holds nothing for this serial and epoch.
    const TSQLKeptText *FindKeptText(const TastNodeBase *ANode) override
    {
        const TvxTreeLoans::TLoan *loan = fLoans.Find(ANode);
        // The loan stores a plain pointer to its lender, which may have been deleted since, so it
        // is checked before it is dereferenced.
        if (!loan || !TvxQueryBuilderControlOwner::IsAlive(loan->Lender))
            return nullptr;
        return loan->Lender->KeptText(loan->Serial, fEpoch);
    }
    // Mirrors FindKeptText: the text goes to the lender under the same serial and epoch it will be
    // asked for with. For a node that is not on loan it is dropped.
    void KeepText(const TastNodeBase *ANode, TSQLKeptText &&AText) override
    {
        const TvxTreeLoans::TLoan *loan = fLoans.Find(ANode);
        if (loan && TvxQueryBuilderControlOwner::IsAlive(loan->Lender))
            loan->Lender->KeepText(loan->Serial, fEpoch, std::move(AText));
    }

private:
    // Held by reference, so an object of this class must not outlive the loans it was given. SQL()
    // keeps it on the stack for one print.
    const TvxTreeLoans &fLoans;
    quint64 fEpoch;
};

} // namespace

// A select counts as empty when it has no columns, or just the all-columns item, and no sources,
// WHERE, GROUP BY or HAVING. "Select *" with an empty FROM clause is empty; "Select a" is not, as
// its one item is no all-columns item. A null node is empty too.
bool IsEmptySelectExpression(TSQLSubQuerySelectExpression *ANode)
{
    if (!ANode)
        return true;
    TSQLSelectItems *items = ANode->SelectItems.get();
    const bool emptyList = !items || items->Count() == 0 ||
                           (items->Count() == 1 && dynamic_cast<TSQLSelectItemAllColumns *>(items->Items(0)));
    const bool emptyFrom = !ANode->From.get() || ANode->From.get()->Count() == 0;
    return emptyList && emptyFrom && !ANode->Where.get() && !ANode->GroupBy.get() && !ANode->Having.get();
}

// Applies the test above to a whole query. A null node is empty, but a node with zero members or
// with two (a union) is not, and neither is a single empty select that has a WITH clause with
// entries.
bool IsEmptySelectQuery(TSQLSubQueryExpressions *ANode)
{
    if (!ANode)
        return true;
    if (ANode->Count() != 1)
        return false;
    auto *select = dynamic_cast<TSQLSubQuerySelectExpression *>(ANode->Items(0));
    if (!select || !IsEmptySelectExpression(select))
        return false;
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(ANode);
    return !statement || !statement->WithClause.get() || statement->WithClause.get()->Count() == 0;
}

// The order matters: the container is built on the SQL context, the context is then pointed back
// at the container, and fQuery must exist before the update guard, since BeginUpdate passes the
// call on to it. The builder ends up with one empty union member, which is made active.
TvxQueryBuilderCore::TvxQueryBuilderCore(QObject *AParent) : QObject(AParent)
{
    fLog.SetContext(TvxLogHelper::MakeContext(QStringLiteral("TvxQueryBuilder"), this));
    CreateOptionObjects();
    fSQLContext = std::make_unique<TvxBaseSQLContext>();
    fSQLContext->OnSyntaxProviderChangedEvent()->AddHandler(vxMethod<&TvxQueryBuilderCore::SyntaxProviderChanged>(this));
    fMetadataContainer = std::make_unique<TvxMetadataContainer>(nullptr, fSQLContext.get());
    fSQLContext->SetMetadataContainer(fMetadataContainer.get());
    // The lambda captures this, so the destructor resets the callback before anything is torn
    // down.
    fMetadataContainer->GetMetadataObjectVisible = [this](TvxMetadataContainer *AContainer,
                                                          TvxMetadataObject *AObject, bool &AVisible) {
        IsMetadataObjectVisible(AContainer, AObject, AVisible);
    };
    fMetadataFilter = std::make_unique<TvxMetadataFilter>();
    fSubQueries = std::make_unique<TvxSubQueriesList>();
    fQuery = new TvxQuery(this);
    {
        TvxCoreUpdateGuard update(this);
        auto *statement = TSQLSelectStatement::Create(fSQLContext.get());
        fQuery->LoadFromAST(statement);
        // Assigned directly and not through SetActiveSubQuery, so setting up the first query
        // raises no changing or changed events.
        fActiveSubquery = fQuery;
        TvxUnionSubQuery *member = fQuery->Add();
        fQuery->SetActiveUnionSubquery(member);
    }
}

// Tears down in dependency order: first whatever could call back, then the query tree, then the
// container, and last the SQL context that the others rely on. fDestroying makes the notification
// methods return early on the way.
TvxQueryBuilderCore::~TvxQueryBuilderCore()
{
    // Removed first, because setting the syntax provider to null further down must no longer reach
    // this object.
    fSQLContext->OnSyntaxProviderChangedEvent()->RemoveHandler(
        vxMethod<&TvxQueryBuilderCore::SyntaxProviderChanged>(this));
    fDestroying = true;
    // A load still running is stopped first; what it loaded is dropped.
    CancelAsyncMetadataLoading();
    fMetadataContainer->GetMetadataObjectVisible = nullptr;
    // Listeners are told while the query, the container and the context still exist, so they can
    // still detach from them.
    fOnDestroyEvent.Fire(this);
    // Their records and copies live in the SQL context.
    fStatistics.reset();
    fParameters.reset();
    ClearQuery();
    fSQLContext->BeginUpdate();
    // Nothing will process the deferred calls any more, so controls waiting in the queue are
    // deleted here, including those marked to be kept.
    DestroyQueuedControlsNow();
    fSQLContext->SetMetadataProvider(nullptr);
    fSQLContext->SetSyntaxProvider(nullptr);
    delete fQuery;
    fQuery = nullptr;
    fResultQueryAST.reset();
    fSubQueries.reset();
    // The context lets go of the container before the container is freed, so it holds no dangling
    // pointer in between.
    fSQLContext->SetMetadataContainer(nullptr);
    fMetadataContainer.reset();
    fSQLContext->EndUpdate();
    fSQLContext.reset();
}

// A shared container takes precedence while one is set; otherwise the builder's own is used.
TvxMetadataContainer *TvxQueryBuilderCore::MetadataContainer() const
{
    if (fSharedMetadataContainer)
        return static_cast<TvxMetadataContainer *>(fSharedMetadataContainer.data());
    return fMetadataContainer.get();
}

// Passing the builder's own container, or null, ends the sharing. The context is pointed at the
// result in either case, so that look-ups and this accessor agree.
void TvxQueryBuilderCore::ShareMetadataContainer(TvxMetadataContainer *ASource)
{
    if (ASource == fMetadataContainer.get())
        fSharedMetadataContainer = nullptr;
    else
        fSharedMetadataContainer = ASource;
    fSQLContext->SetMetadataContainer(MetadataContainer());
}

TvxBaseSyntaxProvider *TvxQueryBuilderCore::SyntaxProvider() const
{
    return fSQLContext->SyntaxProvider();
}

void TvxQueryBuilderCore::SetSyntaxProvider(TvxBaseSyntaxProvider *AValue)
{
    fSQLContext->SetSyntaxProvider(AValue);
}

TvxBaseMetadataProvider *TvxQueryBuilderCore::MetadataProvider() const
{
    return fSQLContext->MetadataProvider();
}

void TvxQueryBuilderCore::SetMetadataProvider(TvxBaseMetadataProvider *AValue)
{
    fSQLContext->SetMetadataProvider(AValue);
}

IvxExpressionEditor *TvxQueryBuilderCore::ExpressionEditor() const
{
    // The editor's object went: it is forgotten, never called.
    return fExpressionEditorObject ? fExpressionEditor : nullptr;
}

// Keeps the interface pointer together with the object behind it, since the object is what tells
// ExpressionEditor() whether the editor still exists. An editor without such an object is not
// accepted, and both fields end up null.
void TvxQueryBuilderCore::SetExpressionEditor(IvxExpressionEditor *AValue)
{
    fExpressionEditor = AValue;
    fExpressionEditorObject = AValue ? AValue->ExpressionEditorObject() : nullptr;
    if (!fExpressionEditorObject)
        fExpressionEditor = nullptr;
}

bool TvxQueryBuilderCore::HasCustomExpressionBuilder() const
{
    return bool(OnCustomExpressionBuilder) || ExpressionEditor() != nullptr;
}

bool TvxQueryBuilderCore::WorkOffline() const
{
    return fMetadataContainer->WorkOffline();
}

void TvxQueryBuilderCore::SetWorkOffline(bool AValue)
{
    fMetadataContainer->SetWorkOffline(AValue);
}

// A change of this setting empties the query through Clear, which keeps the layout. Setting the
// present value again leaves the query alone.
void TvxQueryBuilderCore::SetCanReorderDatasources(bool AValue)
{
    if (AValue == fCanReorderDatasources)
        return;
    fCanReorderDatasources = AValue;
    Clear();
}

// ---------------------------------------------------------------------------
// SQL format

QList<TSQLBuilder *> TvxQueryBuilderCore::AllBuilders() const
{
    // The six builders of the context that share the prefix and keyword options. Setters that loop
    // over this list keep them equal, which is why the getters can read just one of them.
    TvxBaseSQLContext *c = fSQLContext.get();
    return {c->SQLBuilderExpression(),          c->SQLBuilderExpressionQuoted(),
            c->SQLBuilderExpressionNonQuoted(), c->SQLBuilderExpressionForServer(),
            c->SQLBuilderExpressionForServerWithoutQuotes(), c->SQLBuilderMetadata()};
}

bool TvxQueryBuilderCore::QuoteAllIdentifiers() const
{
    return fSQLContext->SQLBuilderExpression()->QuoteIdentifiers() == icAll;
}

// Only the expression builder and the one for the server take the setting; the other four keep
// their quotation. The getter reads the first of the two, so both have to be set together.
void TvxQueryBuilderCore::SetQuoteAllIdentifiers(bool AValue)
{
    if (AValue == QuoteAllIdentifiers())
        return;
    const TvxIdentQuotation quotation = AValue ? icAll : icIfNeed;
    fSQLContext->BeginUpdate();
    fSQLContext->SQLBuilderExpression()->SetQuoteIdentifiers(quotation);
    fSQLContext->SQLBuilderExpressionForServer()->SetQuoteIdentifiers(quotation);
    fSQLContext->EndUpdate();
    // No node has changed, but its printed text may have, so the whole tree is told that its SQL
    // is out of date.
    fQuery->NotifySQLUpdatedRecursive();
}

TvxObjectPrefixSkipping TvxQueryBuilderCore::ObjectPrefixSkipping() const
{
    return fSQLContext->SQLBuilderExpression()->ObjectPrefixSkipping();
}

void TvxQueryBuilderCore::SetObjectPrefixSkipping(TvxObjectPrefixSkipping AValue)
{
    if (AValue == ObjectPrefixSkipping())
        return;
    fSQLContext->BeginUpdate();
    // All six builders are changed inside one context update, so nobody sees some of them with the
    // old value and some with the new.
    for (TSQLBuilder *builder : AllBuilders())
        builder->SetObjectPrefixSkipping(AValue);
    fSQLContext->EndUpdate();
    fQuery->NotifySQLUpdatedRecursive();
}

bool TvxQueryBuilderCore::UseAltNames() const
{
    return fSQLContext->SQLBuilderExpression()->UseAltNames();
}

// Sets four builders and leaves the two for the server as they are, so the builder that SQL()
// prints with does not follow this option. The query is not notified from here.
void TvxQueryBuilderCore::SetUseAltNames(bool AValue)
{
    TvxBaseSQLContext *c = fSQLContext.get();
    c->BeginUpdate();
    for (TSQLBuilder *builder : {c->SQLBuilderExpression(), c->SQLBuilderExpressionQuoted(),
                                 c->SQLBuilderExpressionNonQuoted(), c->SQLBuilderMetadata()})
        builder->SetUseAltNames(AValue);
    c->EndUpdate();
}

TvxSkipKeywordMode TvxQueryBuilderCore::OuterKeywordInLinks() const
{
    return fSQLContext->SQLBuilderExpression()->OuterKeywordInLinks();
}

TvxSkipKeywordMode TvxQueryBuilderCore::InnerKeywordInLinks() const
{
    return fSQLContext->SQLBuilderExpression()->InnerKeywordInLinks();
}

TvxSkipKeywordMode TvxQueryBuilderCore::AsKeywordInExpressionAlias() const
{
    return fSQLContext->SQLBuilderExpression()->AsKeywordInExpressionAlias();
}

TvxSkipKeywordMode TvxQueryBuilderCore::AsKeywordInObjectAlias() const
{
    return fSQLContext->SQLBuilderExpression()->AsKeywordInObjectAlias();
}

// Like the three keyword setters below, this gives all six builders the same value and sends no
// notification to the query. A caller that needs the text reported again has to see to that
// itself.
void TvxQueryBuilderCore::SetOuterKeywordInLinks(TvxSkipKeywordMode AValue)
{
    fSQLContext->BeginUpdate();
    for (TSQLBuilder *builder : AllBuilders())
        builder->SetOuterKeywordInLinks(AValue);
    fSQLContext->EndUpdate();
}

void TvxQueryBuilderCore::SetInnerKeywordInLinks(TvxSkipKeywordMode AValue)
{
    fSQLContext->BeginUpdate();
    for (TSQLBuilder *builder : AllBuilders())
        builder->SetInnerKeywordInLinks(AValue);
    fSQLContext->EndUpdate();
}

void TvxQueryBuilderCore::SetAsKeywordInExpressionAlias(TvxSkipKeywordMode AValue)
{
    fSQLContext->BeginUpdate();
    for (TSQLBuilder *builder : AllBuilders())
        builder->SetAsKeywordInExpressionAlias(AValue);
    fSQLContext->EndUpdate();
}

void TvxQueryBuilderCore::SetAsKeywordInObjectAlias(TvxSkipKeywordMode AValue)
{
    fSQLContext->BeginUpdate();
    for (TSQLBuilder *builder : AllBuilders())
        builder->SetAsKeywordInObjectAlias(AValue);
    fSQLContext->EndUpdate();
}

// ---------------------------------------------------------------------------
// SQL

bool TvxQueryBuilderCore::IsSelectStatement(const QString &ASQL)
{
    return fSQLContext->IsSelectStatement(ASQL);
}

// Asleep, this gives back the held text unchanged. Awake, it prints the result tree with the
// builder for the server, and an empty query gives an empty string rather than a bare "Select *".
QString TvxQueryBuilderCore::SQL()
{
    if (fSleepMode)
        return fSleepModeText;
    // The text is the query's own result tree printed: the bound copy of it
    // (ResultQueryAST, whose binding costs several times the printing) is
    // made only for those who read its columns, and is not needed here. Its
    // shape is the copy's, so it tells the empty query as well.
    auto *tree = dynamic_cast<TSQLSelectStatement *>(fQuery->GetCachedResultAST());
    // This also covers a result that is missing or no select statement: the cast then gives null,
    // which counts as empty, so tree is not null below.
    if (IsEmptySelectQuery(tree))
        return QString();
    // The FROM members whose trees did not change since the last read are
    // written as the text they were written as then, where the builder
    // stands as it stood then (TSQLBuilder::KeptTexts says where it can).
    TSQLBuilder *builder = fSQLContext->SQLBuilderExpressionForServer();
    // The epoch is worked out before printing starts, so the texts looked up and the texts stored
    // during this print carry the same number.
    TvxQueryKeptTexts kept(fQuery->Loans(), PrintEpoch(builder));
    {
        // The inner block ends the build scope before Result() is read. The builder's earlier kept
        // texts are put back even if BuildSQL throws; otherwise the builder would go on pointing
        // at the local kept object.
        TSQLBuildScope build(builder);
        IvxKeptSQLTexts *outer = builder->SetKeptTexts(&kept);
        const auto restore = qScopeGuard([&] { builder->SetKeptTexts(outer); });
        tree->BuildSQL(builder, builder->MainQueryFormat());
    }
    return builder->Result();
}

// Gives a number that stays the same as long as nothing outside the tree that affects printing has
// changed: the builder, the options, the dialect and the catalogs. If the epoch is 4 and a catalog
// revision goes from 12 to 13, the next print gets 5, and texts stored under 4 are no longer asked
// for.
quint64 TvxQueryBuilderCore::PrintEpoch(TSQLBuilder *ABuilder)
{
    TPrintEnvironment now;
    now.Builder = ABuilder;
    now.Options = vxOptionsRevision();
    now.Provider = fSQLContext->SyntaxProvider();
    now.Syntax = fSQLContext->SyntaxGeneration();
    if (TvxMetadataContainer *catalog = fSQLContext->MetadataContainer()) {
        now.Catalog = catalog;
        now.CatalogRevision = catalog->Revision();
    }
    // The builder can have a container other than the context's, so both are recorded. A null
    // container leaves its fields at their defaults.
    if (TvxMetadataContainer *catalog = ABuilder->MetadataContainer()) {
        now.BuilderCatalog = catalog;
        now.BuilderCatalogRevision = catalog->Revision();
    }
    // Only the latest environment is remembered. Going from A to B and back to A therefore gives
    // three different epochs, which costs a reprint but cannot match an outdated text.
    if (!(now == fPrintEnvironment)) {
        fPrintEnvironment = now;
        ++fPrintEpoch;
    }
    return fPrintEpoch;
}

// Takes one of three ways: text that is no SELECT puts the builder to sleep when AllowSleepMode is
// set, a statement that prints the same as the present query changes nothing in the tree, and any
// other statement replaces the query.
void TvxQueryBuilderCore::SetSQL(const QString &Value)
{
    fLog.DebugFmt(QStringLiteral("SetSyncSql: Sql = \"%s\""), Value);
    // Blank text does not lead to sleep: it falls through to ParseSqlText, which turns it into an
    // empty select, so setting an empty string clears the query.
    if (AllowSleepMode && !Value.trimmed().isEmpty() && !IsSelectStatement(Value)) {
        // Sleep is entered before the text is stored, because SetSleepModeText announces the
        // change and readers must then find the builder asleep.
        SetSleepMode(true);
        SetSleepModeText(Value);
        return;
    }
    SetSleepMode(false);
    std::unique_ptr<TSQLSelectStatement> statement(ParseSqlText(Value));
    // Null means the error has already been handed to OnSQLError; the query tree is left as it
    // was.
    if (!statement)
        return;
    TSQLBuilder *builder = fSQLContext->SQLBuilderExpressionForServer();
    // Both sides are printed by the same builder, so text that differs from the query just in
    // spacing or line breaks does not rebuild it, and the sub-queries and their controls survive.
    if (statement->SimpleSQL(builder) == fQuery->GetResultSQL(builder))
        return;
    LoadStatement(statement.release());
}

// Builds "Select *", with an empty FROM clause where the dialect demands one. IsEmptySelectQuery
// recognises exactly this shape, so SQL() shows it as an empty string. A syntax provider must be
// set, and the caller owns the result.
TSQLSelectStatement *TvxQueryBuilderCore::CreateEmptySelectStatement()
{
    auto *statement = TSQLSelectStatement::Create(fSQLContext.get());
    auto *select = TSQLSubQuerySelectExpression::Create(fSQLContext.get());
    auto *items = TSQLSelectItems::Create(fSQLContext.get());
    items->Add(TSQLSelectItemAllColumns::Create(fSQLContext.get()));
    select->SelectItems.Set(items);
    if (SyntaxProvider()->IsFromClauseMandatory())
        select->From.Set(TSQLFromClause::Create(fSQLContext.get()));
    statement->Add(select);
    return statement;
}

// Returns a prepared statement that the caller owns, or null once OnSQLError has been told of the
// error. Without that handler the EvxSQLError goes on to the caller.
TSQLSelectStatement *TvxQueryBuilderCore::ParseSqlText(const QString &Value)
{
    // Thrown outside the try block and of another type, so a missing dialect reaches the caller
    // even when OnSQLError is set.
    if (!SyntaxProvider())
        throw EvxQueryBuilderError(vxQBMsg::NoSyntaxProvider());
    std::unique_ptr<TSQLSelectStatement> statement;
    try {
        if (!Value.trimmed().isEmpty())
            statement.reset(fSQLContext->ParseSelect(Value));
        // Catches both blank text and a parse that yields no statement.
        if (!statement)
            statement.reset(CreateEmptySelectStatement());
        // Done inside the try block, so an EvxSQLError raised while preparing is reported in the
        // same way as one from the parser.
        PrepareLoadedStatement(statement.get());
        if (ParsingErrorOnUnknownObjects) {
            TastNodesList nodes;
            statement->GetMyChildrenRecursive(nodes, true);
            for (TastNodeBase *node : std::as_const(nodes)) {
                auto *object = dynamic_cast<TSQLFromObject *>(node);
                // Names that refer to a common table expression or were found in the catalog are
                // known. The first one that is neither ends the loading.
                if (!object || object->CTEObject() || object->MetadataObject() || !object->FromObj.get())
                    continue;
                TSQLDatabaseObject *name = object->FromObj.get();
                const QString text = name->SimpleSQL(fSQLContext->SQLBuilderExpression());
                TvxPos position;
                // The error points at the token stored at index 0 of the name. A name without
                // parts leaves the position at its default.
                if (name->Count() > 0)
                    if (TastToken *last = name->Items(0))
                        position = last->Position();
                throw EvxSQLError(VXQB_MSG("vxQBUnknownObjectName", "Unknown object name: \"%s\"")
                                      .replace(QStringLiteral("%s"), text),
                                  text, position);
            }
        }
    } catch (const EvxSQLError &e) {
        statement.reset();
        if (!OnSQLError)
            throw;
        OnSQLError(this, Value, e.Message(), e.ErrorTokenValue(), e.ErrorPos());
        return nullptr;
    }
    return statement.release();
}

// Brings a parsed or supplied tree into the form LoadStatement expects: ORDER BY moved to the
// single select, the tree simplified, old source data cleared, then column prefixes restored and
// references fixed up. Both ways in, ParseSqlText and SetSqlAst, go through here.
void TvxQueryBuilderCore::PrepareLoadedStatement(TSQLSelectStatement *AStatement)
{
    TastNodesList nodes;
    // The root is added by hand so that its own ORDER BY is looked at along with those of the
    // statements below it.
    nodes.append(AStatement);
    AStatement->GetMyChildrenRecursive(nodes, true);
    for (TastNodeBase *node : std::as_const(nodes)) {
        // (Tested by class record: most nodes are no statement, and a failed
        // dynamic_cast costs a search of the type's bases.)
        if (!node->InheritsFrom(TSQLSubSelectStatement::StaticClass()) ||
            node->InheritsFrom(TSQLSubSelectStatementProxy::StaticClass()))
            continue;
        auto *statement = static_cast<TSQLSubSelectStatement *>(node);
        // An ORDER BY is moved only when the statement has one member. "Select a From t Order By
        // a" has a count of 1 and hands the clause to its select; a union of two selects has a
        // count of 2 and keeps it, as there it sorts the combined result.
        if (!statement->OrderBy.get() || statement->Count() != 1)
            continue;
        auto *select = dynamic_cast<TSQLSubQuerySelectExpression *>(statement->Items(0));
        // A select that has its own ORDER BY keeps it; moving the outer one in would overwrite it.
        if (!select || select->OrderBy.get())
            continue;
        // Extract detaches the clause from the statement before the select receives it, so the
        // node does not have two owners.
        TSQLOrderByClause *orderBy = statement->OrderBy.Extract();
        select->OrderBy.Set(orderBy);
    }
    AStatement->SimplifyTreeRecursive();
    TastNodesList sources;
    AStatement->GetReferencedDatasourcesRecursive(sources);
    // Whatever an earlier use left in Data is cleared, so the sources start from null before
    // prefixes and references are resolved.
    for (TastNodeBase *source : std::as_const(sources))
        source->Data = nullptr;
    AStatement->RestoreColumnPrefixRecursive(true);
    AStatement->PrepareAndFixupRecursive();
}

// Replaces the query with a statement that is already prepared and belongs to this builder's SQL
// context. It takes ownership at once, so the tree is freed if anything fails before the hand-over
// to LoadFromAST.
void TvxQueryBuilderCore::LoadStatement(TSQLSelectStatement *AStatement)
{
    std::unique_ptr<TSQLSelectStatement> statement(AStatement);
    VX_ASSERT(AStatement != nullptr);
    VX_ASSERT(AStatement->SQLContext() == fSQLContext.get());
    {
        BeginUpdate();
        // While this is set, SetActiveSubQuery goes on even if a handler refuses the switch,
        // because the old sub-queries are about to go in any case.
        fQueryLoadingFlag = true;
        struct TEnd
        {
            TvxQueryBuilderCore *Core;
            ~TEnd() noexcept(false)
            {
                // The flag is dropped before EndUpdate, so the notifications and the metadata
                // loading that EndUpdate may start do not run as part of the loading. This order
                // is why TvxCoreUpdateGuard is not used here.
                Core->fQueryLoadingFlag = false;
                Core->EndUpdate();
            }
        } end{this};
        // The layout has to be read before ClearQuery removes the objects it describes. It is
        // applied again once the new tree is in place.
        const std::unique_ptr<TvxLayoutItem> layout = TvxLayout::GetLayout(fQuery);
        ClearQuery();
        fQuery->LoadFromAST(statement.release());
        TvxLayout::SetLayout(fQuery, layout.get());
    }
    // Posted after the update has ended, so that controls left over from the old query are deleted
    // on a later pass.
    PostDestroyQueuedControls();
}

// Both checks throw before ownership passes, so after such an error the caller still owns the
// tree. Unlike SetSQL, this does not compare with the present query but reloads it each time.
void TvxQueryBuilderCore::SetSqlAst(TSQLSelectStatement *AValue)
{
    if (!AValue)
        throw EvxQueryBuilderError(QStringLiteral("TvxQueryBuilder.SetSqlAst: cannot load null AST tree"));
    if (AValue->SQLContext() != fSQLContext.get())
        throw EvxQueryBuilderError(
            QStringLiteral("TvxQueryBuilder.SetSqlAst: cannot load AST tree referencing different SQLContext"));
    // Taken over from here on: a statement that fails to prepare is freed.
    std::unique_ptr<TSQLSelectStatement> statement(AValue);
    PrepareLoadedStatement(statement.get());
    LoadStatement(statement.release());
}

// Gives null while asleep, as the held text has no tree. Otherwise the result comes from
// CloneResultAST for the context asked for, not from the cached tree itself.
TSQLSelectStatement *TvxQueryBuilderCore::GetSqlAst(TvxBaseSQLContext *ASqlContext)
{
    if (fSleepMode)
        return nullptr;
    if (!fResultQueryAST)
        RebuildResultQueryAST();
    return static_cast<TSQLSelectStatement *>(fQuery->CloneResultAST(ASqlContext));
}

// Built on the first call after a change and null if the result is no select statement. The
// builder keeps ownership and the pointer dies with the next change of the query, so callers must
// not hold on to it.
TSQLSelectStatement *TvxQueryBuilderCore::ResultQueryAST()
{
    if (!fResultQueryAST)
        RebuildResultQueryAST();
    return fResultQueryAST.get();
}

void TvxQueryBuilderCore::RebuildResultQueryAST()
{
    InvalidateStatistics();
    fResultQueryAST.reset();
    std::unique_ptr<TastNode> tree(fQuery->ResultAST());
    // If the cast fails, the unique_ptr still frees the tree and the cache stays empty. Ownership
    // moves only once the type is known.
    auto *statement = dynamic_cast<TSQLSelectStatement *>(tree.get());
    if (!statement)
        return;
    tree.release();
    fResultQueryAST.reset(statement);
    statement->RestoreColumnPrefixRecursive(true);
    TastNodesList cte, sources;
    statement->PrepareAndFixupRecursive(&cte, &sources, nullptr);
}

void TvxQueryBuilderCore::ResetResultQueryAST()
{
    InvalidateStatistics();
    fResultQueryAST.reset();
}

// The whole query is printed from the bound copy with the plain expression builder, whereas SQL()
// uses the builder for the server, so the two texts can differ. Only this case looks at sleep
// mode; a missing sub-query or member gives an empty string.
QString TvxQueryBuilderCore::GetActivePartSQL(TvxQueryPart ATargetQueryPart)
{
    switch (ATargetQueryPart) {
    case vxqpQuery:
        if (fSleepMode)
            return fSleepModeText;
        return ResultQueryAST() ? ResultQueryAST()->SimpleSQL(fSQLContext->SQLBuilderExpression()) : QString();
    case vxqpSubQuery:
        return fActiveSubquery ? fActiveSubquery->SQL() : QString();
    case vxqpUnionSubQuery:
        if (fActiveSubquery && fActiveSubquery->ActiveUnionSubquery())
            return fActiveSubquery->ActiveUnionSubquery()->SQL();
        return QString();
    }
    return QString();
}

// Removes the content and leaves no union member behind; the caller has to load or add one. The
// root query is made active first, so that no sub-query is active while it is being deleted.
void TvxQueryBuilderCore::ClearQuery()
{
    if (!fDestroying) {
        fQuery->SetActiveUnionSubquery(nullptr);
        // SetActiveSubQuery returns at once for the sub-query that is already active, so the pair
        // of events is raised by hand here. Listeners hear of the clearing either way.
        if (fActiveSubquery == fQuery) {
            ActiveSubQueryChanging(fQuery);
            ActiveSubQueryChanged(fQuery);
        } else {
            SetActiveSubQuery(fQuery);
        }
        fUniqueQueryNameCounter = 1;
    }
    fQuery->Clear();
}

// Unlike ClearQuery, this leaves a usable query: one fresh union member, active, with the earlier
// layout applied again. During destruction just the clearing is done.
void TvxQueryBuilderCore::Clear()
{
    TvxCoreUpdateGuard update(this);
    const std::unique_ptr<TvxLayoutItem> layout = fDestroying ? nullptr : TvxLayout::GetLayout(fQuery);
    ClearQuery();
    if (!fDestroying) {
        TvxUnionSubQuery *member = fQuery->Add();
        // Set only when nothing is active yet, so a member that became active while it was added
        // is not activated twice.
        if (!fQuery->ActiveUnionSubquery())
            fQuery->SetActiveUnionSubquery(member);
        TvxLayout::SetLayout(fQuery, layout.get());
    }
}

// ---------------------------------------------------------------------------
// Sleep mode and notifications

void TvxQueryBuilderCore::SetSleepMode(bool AValue)
{
    // A repeated value raises no event. The flag changes before OnSleep or OnWake runs, so the
    // handlers see the new state, and waking also drops the held text.
    if (fSleepMode == AValue)
        return;
    if (AValue) {
        fSleepMode = true;
        if (OnSleep)
            OnSleep(this);
    } else {
        fSleepMode = false;
        fSleepModeText.clear();
        if (OnWake)
            OnWake(this);
    }
}

void TvxQueryBuilderCore::SetSleepModeText(const QString &AText)
{
    if (AText == fSleepModeText)
        return;
    // Set before Clear, so that the changes Clear makes are not taken for a user's edit that would
    // ask OnWakeQuery or wake the builder. EndUpdate resets it when the outermost update ends.
    fSleepModeSettingText = true;
    TvxCoreUpdateGuard update(this);
    Clear();
    fSleepModeText = AText;
    QuerySQLUpdated();
}

// Empties the model while the builder stays asleep and its text stays as it is. It runs as the
// deferred answer to an edit that OnWakeQuery refused.
void TvxQueryBuilderCore::ClearQueryKeepingSleepText()
{
    fSleepModeSettingText = true;
    TvxCoreUpdateGuard update(this);
    Clear();
}

// Decides what a change of the model means. Awake, it is reported. Asleep, OnWakeQuery may refuse
// it; with no handler it is allowed, and the builder wakes before reporting.
void TvxQueryBuilderCore::QuerySQLUpdated()
{
    // A builder being destroyed tells its host nothing more.
    if (fDestroying)
        return;
    bool allow = true;
    if (fSleepMode && !fSleepModeSettingText && OnWakeQuery)
        OnWakeQuery(this, allow);
    if (allow) {
        if (!fSleepModeSettingText)
            SetSleepMode(false);
        // The cached tree goes before the listeners are called, so one that reads ResultQueryAST
        // gets the new query and not the last one.
        ResetResultQueryAST();
        FireSQLUpdated();
    } else if (fSleepMode) {
        // The refused edit is still running further up the call stack, so the model is cleared
        // later and not under its feet.
        PostDeferredCall(dcClearKeepingSleepText);
    }
}

void TvxQueryBuilderCore::FireSQLUpdated()
{
    if (OnSQLUpdated)
        OnSQLUpdated(this);
    fOnSqlUpdatedEvent.Fire(this);
}

void TvxQueryBuilderCore::SyntaxProviderChanged(QObject *)
{
    if (!fDestroying)
        QuerySQLUpdated();
}

void TvxQueryBuilderCore::BeginUpdate()
{
    ++fUpdating;
    fQuery->BeginUpdate();
}

// Ends one level of the update. When the outermost level ends, missing metadata may be loaded as
// well, provided the builder is awake, online and has both providers.
void TvxQueryBuilderCore::EndUpdate()
{
    --fUpdating;
    struct TEnd
    {
        TvxQueryBuilderCore *Core;
        ~TEnd()
        {
            // Runs when the method is left, even by an exception, and so after fQuery->EndUpdate,
            // whose notifications still need the flag. Going from depth 2 to 1 keeps it set; going
            // from 1 to 0 clears it.
            if (Core->fUpdating == 0)
                Core->fSleepModeSettingText = false;
        }
    } end{this};
    fQuery->EndUpdate();
    if (fUpdating == 0 && PartialMetadataLoading && !fPartialLoadingRunning && !fDestroying && !fSleepMode &&
        !WorkOffline() && SyntaxProvider() && MetadataProvider()) {
        // Loading may itself open and close updates on this builder; without the flag, each
        // outermost EndUpdate inside it would start the loading again.
        fPartialLoadingRunning = true;
        struct TDone
        {
            bool &Flag;
            ~TDone() { Flag = false; }
        } done{fPartialLoadingRunning};
        // The edit that ended here stands; a load that failed (a lost
        // connection, a server error) reaches the application's error
        // handler after the current event, never the caller of EndUpdate.
        try {
            DoPartialMetadataLoding();
        } catch (const std::exception &e) {
            fLog.Exception(QStringLiteral("DoPartialMetadataLoding"), e);
            ReportAsyncError(std::current_exception());
        }
    }
}

// ---------------------------------------------------------------------------
// Active sub-query and union member

bool TvxQueryBuilderCore::ActiveSubQueryChanging(TvxSubQuery *ASubQuery)
{
    // Asks whether the active sub-query may change. The host's handler can refuse, and then the
    // union member is not asked about. The event for subscribers fires even on a refusal, so they
    // can hear of a change that never follows.
    if (fDestroying)
        return true;
    bool allow = true;
    if (OnActiveSubQueryChanging)
        OnActiveSubQueryChanging(this, ASubQuery, allow);
    fOnActiveSubQueryChangingEvent.Fire(this);
    if (allow)
        allow = ActiveUnionSubQueryChanging(ASubQuery ? ASubQuery->ActiveUnionSubquery() : nullptr);
    return allow;
}

bool TvxQueryBuilderCore::ActiveUnionSubQueryChanging(TvxUnionSubQuery *AUnionSubQuery)
{
    if (fDestroying)
        return true;
    bool allow = true;
    if (OnActiveUnionSubQueryChanging)
        OnActiveUnionSubQueryChanging(this, AUnionSubQuery, allow);
    // Here the subscribers hear of the change only if it is allowed, unlike for the sub-query
    // event above.
    if (allow)
        fOnActiveUnionSubQueryChangingEvent.Fire(this);
    return allow;
}

// In SetActiveSubQuery and SubQueryRemoved the argument is the sub-query that was left, not the
// new one. Handlers read the new one from the builder. The union member event follows for the same
// argument.
void TvxQueryBuilderCore::ActiveSubQueryChanged(TvxSubQuery *ASubQuery)
{
    if (fDestroying)
        return;
    if (OnActiveSubQueryChanged)
        OnActiveSubQueryChanged(this, ASubQuery);
    fOnActiveSubQueryChangedEvent.Fire(this);
    ActiveUnionSubQueryChanged(ASubQuery ? ASubQuery->ActiveUnionSubquery() : nullptr);
}

void TvxQueryBuilderCore::ActiveUnionSubQueryChanged(TvxUnionSubQuery *AUnionSubQuery)
{
    if (fDestroying)
        return;
    if (OnActiveUnionSubQueryChanged)
        OnActiveUnionSubQueryChanged(this, AUnionSubQuery);
    fOnActiveUnionSubQueryChangedEvent.Fire(this);
}

void TvxQueryBuilderCore::SetActiveSubQuery(TvxSubQuery *Value)
{
    if (Value == fActiveSubquery)
        return;
    if (!ActiveSubQueryChanging(Value) && !fQueryLoadingFlag) {
        // After a refusal the page of the still active sub-query is activated again, so that what
        // is on screen agrees with fActiveSubquery.
        if (fIsControlsCreated && fActiveSubquery)
            if (IvxSubQueryControl *page = fActiveSubquery->IQueryPage())
                page->Activate();
        return;
    }
    TvxSubQuery *old = fActiveSubquery;
    // Set before any page is activated: should a page call back here with the same value, the
    // check at the top ends it.
    fActiveSubquery = Value;
    if (fIsControlsCreated && Value) {
        if (!Value->ControlsCreated())
            Value->CreateControl();
        if (IvxSubQueryControl *page = Value->IQueryPage())
            page->Activate();
        Value->ShowActiveUnionSubQuery();
    }
    UpdateStructureTreePosition(Value);
    ActiveSubQueryChanged(old);
}

// If the active sub-query is going away, the root query takes its place. The answer of the
// changing event is ignored, since the removal cannot be refused here.
void TvxQueryBuilderCore::SubQueryRemoved(TvxSubQuery *ASubQuery)
{
    if (ASubQuery != fActiveSubquery || ASubQuery == fQuery)
        return;
    if (!fDestroying)
        ActiveSubQueryChanging(fQuery);
    fActiveSubquery = fQuery;
    if (!fDestroying)
        ActiveSubQueryChanged(ASubQuery);
}

int TvxQueryBuilderCore::RegisterSubQuery(TvxSubQuery *ASubQuery)
{
    return fSubQueries->Add(ASubQuery);
}

// Taken off the list first, so handlers of the switch to the root query no longer find it among
// the registered sub-queries.
void TvxQueryBuilderCore::UnregisterSubQuery(TvxSubQuery *ASubQuery)
{
    if (fSubQueries)
        fSubQueries->Remove(ASubQuery);
    SubQueryRemoved(ASubQuery);
}

QList<TvxUnionSubQuery *> TvxQueryBuilderCore::GetUnionSubQueriesList() const
{
    QList<TvxUnionSubQuery *> result;
    for (TvxSubQuery *query : fSubQueries->GetList())
        query->GatherUnionSubQueries(result);
    return result;
}

// ---------------------------------------------------------------------------
// Names and messages

bool TvxQueryBuilderCore::IsUniqueQueryName(TastTokenIdentifier *AName)
{
    // A name is unique when each union member of every registered sub-query accepts it, not just
    // those of the active one.
    for (TvxUnionSubQuery *member : GetUnionSubQueriesList())
        if (!member->IsUniqueAlias(AName))
            return false;
    return true;
}

// Appends rising numbers to the base name until one is free: with an empty base and "Query3" in
// use, it goes on to "Query4". The caller owns the token. It is null if the parser yields no
// identifier, which also ends the loop.
TastTokenIdentifier *TvxQueryBuilderCore::CreateUniqueQueryName(const QString &ABaseName)
{
    const QString base = ABaseName.isEmpty() ? QStringLiteral("Query") : ABaseName;
    std::unique_ptr<TastTokenIdentifier> name;
    do {
        name.reset(fSQLContext->ParseIdentifierQuoteIfNeed(base + QString::number(NextUniqueQueryNumber())));
    } while (name && !IsUniqueQueryName(name.get()));
    return name.release();
}

QString TvxQueryBuilderCore::CreateUniqueQueryNameStr()
{
    std::unique_ptr<TastTokenIdentifier> name(CreateUniqueQueryName());
    return name ? name->Token() : QString();
}

// An unknown id throws before any handler is called. OnUserMessage takes precedence and
// OnShowWarning is used only without it; the parameters live just for the length of the call.
void TvxQueryBuilderCore::DoUserMessage(int AMessageId)
{
    QString text;
    switch (AMessageId) {
    case vxMsgColumnNameAlreadyUsed:
        text = VXQB_MSG("vxQBColumnNameAlreadyUsed", "The column with same name already exists in the current sub-query.");
        break;
    case vxMsgDeletingAliasCauseConflict:
        text = VXQB_MSG("vxQBDeletingAliasCauseConflict",
                        "Deleting an alias has led to duplicated column names in the current sub-query.");
        break;
    case vxMsgSelectingExpressionCauseConflict:
        text = VXQB_MSG("vxQBSelectingExpressionCauseConflict",
                        "Adding this expression has led to duplicated column names in the current sub-query.");
        break;
    default:
        throw EvxQueryBuilderError(QStringLiteral("Unknown user message ID: %1").arg(AMessageId));
    }
    if (OnUserMessage) {
        TvxUserMessageParams params;
        params.MessageId = static_cast<TvxUserMessageId>(AMessageId);
        params.Text = text;
        OnUserMessage(this, &params);
    } else if (OnShowWarning) {
        OnShowWarning(text);
    }
}

void TvxQueryBuilderCore::DoGetTabHeaderText(TvxSubQuery *ASubQuery, QString &ACaption)
{
    if (OnGetTabHeaderText)
        OnGetTabHeaderText(this, ASubQuery, ACaption);
}

// ---------------------------------------------------------------------------
// Update log

bool TvxQueryBuilderCore::IsUpdateLogExpired() const
{
    // Expired means that no start time is set or that at least a full second has passed: 999 ms is
    // still current, 1000 ms is not. UTC keeps changes of the local clock for summer time out of
    // the sum.
    return !fUpdateLogCreationTime.isValid() ||
           fUpdateLogCreationTime.msecsTo(QDateTime::currentDateTimeUtc()) > 999;
}

// Empties the log and restarts its clock but keeps the list, so GetUpdateLogText then gives an
// empty text and not the hint for a missing log.
void TvxQueryBuilderCore::ClearUpdateLog()
{
    if (!fUpdateLog)
        return;
    fUpdateLog->clear();
    fUpdateLogCreationTime = QDateTime::currentDateTimeUtc();
}

void TvxQueryBuilderCore::LogBeginUpdate(TvxQueryBuilderControlOwner *AOwner, const QString &ATag, int ALevel)
{
    AppendUpdateLogLine(QStringLiteral("+"), AOwner, ATag, ALevel);
}

void TvxQueryBuilderCore::LogEndUpdate(TvxQueryBuilderControlOwner *AOwner, const QString &ATag, int ALevel)
{
    AppendUpdateLogLine(QStringLiteral("-"), AOwner, ATag, ALevel);
}

// Creates the log on the first line. A begin at level 2 with the tag "Load", from an owner of
// class TvxQuery, is written as "+TvxQuery(2): Load"; the matching end starts with "-".
void TvxQueryBuilderCore::AppendUpdateLogLine(const QString &ASign, TvxQueryBuilderControlOwner *AOwner,
                                              const QString &ATag, int ALevel)
{
    if (!fUpdateLog) {
        fUpdateLog = std::make_unique<QStringList>();
        fUpdateLogCreationTime = QDateTime::currentDateTimeUtc();
    }
    fUpdateLog->append(ASign + QString::fromLatin1(AOwner->metaObject()->className()) + QStringLiteral("(") +
                       QString::number(ALevel) + QStringLiteral("): ") + ATag);
}

QString TvxQueryBuilderCore::GetUpdateLogText() const
{
    if (!fUpdateLog)
        return QStringLiteral("Turn on IsWriteUpdateLog to get the log");
    return fUpdateLog->join(QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------
// Context menu

void TvxQueryBuilderCore::ClearPopupMenu()
{
    fPopupMenu.Images = nullptr;
    fPopupMenu.Items()->Clear();
}

// A null parent puts the item at the top level. The menu takes ownership, and the returned pointer
// serves for adding child items.
TvxMenuItem *TvxQueryBuilderCore::AddPopupMenuItem(TvxMenuItem *AParent, const QString &ACaption, QObject *AData,
                                                   bool AEnabled, bool AChecked, bool ADefault,
                                                   TvxMenuItem::TClickHandler AOnClick)
{
    auto item = std::make_unique<TvxMenuItem>();
    item->Caption = ACaption;
    item->Data = AData;
    item->Enabled = AEnabled;
    item->Checked = AChecked;
    item->Default = ADefault;
    item->OnClick = std::move(AOnClick);
    return (AParent ? AParent : fPopupMenu.Items())->Add(std::move(item));
}

// To be called last, once the other items are in. The host's handler runs before the separator and
// the About item are added, so it does not see those two.
void TvxQueryBuilderCore::FinishPopupMenu(TvxQueryBuilderControlOwner *AControlOwner, QObject *AForControl)
{
    if (OnValidatePopupMenu)
        OnValidatePopupMenu(this, AControlOwner, AForControl, &fPopupMenu);
    AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, {});
    AddPopupMenuItem(nullptr, VXQB_MSG("vxQBAbout", "About Zentiq..."), nullptr, true, false, false,
                     [this](TvxMenuItem *) {
                         if (OnAbout)
                             OnAbout();
                     });
}

void TvxQueryBuilderCore::UpdateStructureTreePosition(TvxQueryBuilderControlOwner *AObject)
{
    if (OnUpdateStructureTreePosition)
        OnUpdateStructureTreePosition(AObject);
}

// ---------------------------------------------------------------------------
// Deferred work

void TvxQueryBuilderCore::QueueControlForDestruction(QObject *AControl)
{
    // The deletion is put off because the control may still be handling the event that led here.
    // It is marked and detached from its parent first, so the parent cannot delete it a second
    // time.
    if (!AControl)
        return;
    if (fControlFactory)
        fControlFactory->MarkControlDestroying(AControl);
    AControl->setParent(nullptr);
    fControlsToDestroy.push_back(AControl);
    // One posted call deletes the whole queue, so controls queued while it is pending need no call
    // of their own.
    if (!fDestroyContainedControlsMsgPosted)
        PostDestroyQueuedControls();
}

void TvxQueryBuilderCore::PostDestroyQueuedControls()
{
    if (fControlsToDestroy.empty())
        return;
    PostDeferredCall(dcDestroyQueuedControls);
    fDestroyContainedControlsMsgPosted = true;
}

// Protects a control from DestroyQueuedControls until ReleaseKeptControl is called. Releasing
// posts nothing by itself; the control is deleted by the next pass.
void TvxQueryBuilderCore::KeepControl(QObject *AControl)
{
    if (!fControlsToKeep.contains(AControl))
        fControlsToKeep.append(AControl);
}

void TvxQueryBuilderCore::ReleaseKeptControl(QObject *AControl)
{
    fControlsToKeep.removeAll(AControl);
}

// Deletes the queued controls except the kept ones, which stay in the queue for a later pass.
// Resetting the flag lets the next queued control post a new call.
void TvxQueryBuilderCore::DestroyQueuedControls()
{
    std::vector<QObject *> kept;
    for (QObject *control : fControlsToDestroy) {
        if (fControlsToKeep.contains(control))
            kept.push_back(control);
        else
            delete control;
    }
    fControlsToDestroy = kept;
    fDestroyContainedControlsMsgPosted = false;
}

void TvxQueryBuilderCore::DestroyQueuedControlsNow()
{
    for (QObject *control : fControlsToDestroy)
        delete control;
    fControlsToDestroy.clear();
    fControlsToKeep.clear();
    fDestroyContainedControlsMsgPosted = false;
}

// Queues the work and tells the host, which is expected to call ProcessDeferredCalls once the
// current event is over.
void TvxQueryBuilderCore::PostDeferredCall(TvxDeferredCallKind AKind)
{
    fDeferredCalls.append(AKind);
    if (OnDeferredCallPosted)
        OnDeferredCallPosted();
}

int TvxQueryBuilderCore::ProcessDeferredCalls()
{
    int count = 0;
    while (!fDeferredCalls.isEmpty()) {
        // Taken off the queue before it runs. If RaiseAsyncError throws, the calls behind it stay
        // queued for the next round, and the failed one is not repeated. Calls posted meanwhile
        // are handled by the same loop.
        const TvxDeferredCallKind kind = fDeferredCalls.takeFirst();
        ++count;
        switch (kind) {
        case dcClearKeepingSleepText:
            ClearQueryKeepingSleepText();
            break;
        case dcDestroyQueuedControls:
            DestroyQueuedControls();
            break;
        case dcRaiseAsyncError:
            RaiseAsyncError();
            break;
        }
    }
    return count;
}

void TvxQueryBuilderCore::ReportAsyncError(std::exception_ptr AError)
{
    // There is room for one error: a second one reported before the first was raised replaces it.
    fAsyncException = std::move(AError);
    PostDeferredCall(dcRaiseAsyncError);
}

void TvxQueryBuilderCore::RaiseAsyncError()
{
    // Moved out before it is thrown, so each error is raised once. When two calls were posted for
    // one stored error, the second finds null and does nothing.
    std::exception_ptr error = std::move(fAsyncException);
    fAsyncException = nullptr;
    if (error)
        std::rethrow_exception(error);
}

// ---------------------------------------------------------------------------
// Catalog look-ups of the FROM side

namespace {
// A missing catalog or name counts as not found. The class reference restricts the search, so a
// match of another kind does not count.
bool IsNameOfClass(TvxMetadataContainer *ACatalog, TSQLQualifiedName *AName, TvxMetadataObjectClass AClass)
{
    return ACatalog && AName && ACatalog->FindObjectByFullNameOfClass(AName, AClass) != nullptr;
}
} // namespace

bool TvxQueryBuilderCore::IsNameOfTable(TSQLQualifiedName *AName) const
{
    return IsNameOfClass(fMetadataContainer.get(), AName, &TvxMetadataTable::StaticClass());
}

bool TvxQueryBuilderCore::IsNameOfView(TSQLQualifiedName *AName) const
{
    return IsNameOfClass(fMetadataContainer.get(), AName, &TvxMetadataView::StaticClass());
}

bool TvxQueryBuilderCore::IsNameOfProcedure(TSQLQualifiedName *AName) const
{
    return IsNameOfClass(fMetadataContainer.get(), AName, &TvxMetadataProcedure::StaticClass());
}

bool TvxQueryBuilderCore::IsAsteriskItemVisible() const
{
    return SyntaxProvider() && SyntaxProvider()->IsSupportAllTableFieldsSelection() && !FieldsListOptions()->HideAsteriskItem();
}

// ---------------------------------------------------------------------------
// What the menus ask of the widget

void TvxQueryBuilderCore::ShowAddObjectForm()
{
    if (OnShowAddObjectForm)
        OnShowAddObjectForm();
}

// Without a handler this counts as cancelled, and AValue stays untouched. ConfirmQuery below does
// the opposite: with nobody to ask, the answer is yes.
bool TvxQueryBuilderCore::InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    return OnInputQuery && OnInputQuery(ACaption, APrompt, AValue);
}

bool TvxQueryBuilderCore::ConfirmQuery(const QString &AText)
{
    return !OnConfirmQuery || OnConfirmQuery(AText);
}

void TvxQueryBuilderCore::UpdateSubQueryTabs()
{
    if (OnUpdateSubQueryTabs)
        OnUpdateSubQueryTabs();
}

void TvxQueryBuilderCore::SetActiveSubQueryHideUnusedFields(bool AValue)
{
    TvxSubQuery *active = ActiveSubQuery();
    if (!active)
        return;
    // Reaches the members of the active sub-query's union, not just the active one. A data source
    // without a box is skipped.
    for (TvxUnionSubQuery *member : active->PlainUnionSubQueries())
        for (TvxDatasource *ds : member->FromClause()->GetDatasources())
            if (IvxDatasourceBoxState *box = ds->IBoxState())
                box->SetHideUnusedFields(AValue);
}

// ---------------------------------------------------------------------------
// Raisers of the fields-list events

bool TvxQueryBuilderCore::DoDatasourceFieldAdding(TvxDatasource *ADatasource, TvxMetadataField *AField)
{
    // Without a handler the field may be added. The handler can refuse through allow, as it can in
    // DoDatasourceFieldRemoving; the two raisers for added and removed fields only report. A null
    // data source passes a null union member.
    bool allow = true;
    if (OnDatasourceFieldAdding)
        OnDatasourceFieldAdding(this, ADatasource ? ADatasource->ParentUnionSubQuery() : nullptr, ADatasource, AField,
                                allow);
    return allow;
}

bool TvxQueryBuilderCore::DoDatasourceFieldRemoving(TvxDatasource *ADatasource, TvxMetadataField *AField)
{
    bool allow = true;
    if (OnDatasourceFieldRemoving)
        OnDatasourceFieldRemoving(this, ADatasource ? ADatasource->ParentUnionSubQuery() : nullptr, ADatasource,
                                  AField, allow);
    return allow;
}

void TvxQueryBuilderCore::DoDatasourceFieldAdded(TvxDatasource *ADatasource, TvxMetadataField *AField,
                                                 TvxSelectItem *ASelectItem)
{
    if (OnDatasourceFieldAdded)
        OnDatasourceFieldAdded(this, ADatasource ? ADatasource->ParentUnionSubQuery() : nullptr, ADatasource, AField,
                               ASelectItem);
}

void TvxQueryBuilderCore::DoDatasourceFieldRemoved(TvxDatasource *ADatasource, TvxMetadataField *AField)
{
    if (OnDatasourceFieldRemoved)
        OnDatasourceFieldRemoved(this, ADatasource ? ADatasource->ParentUnionSubQuery() : nullptr, ADatasource,
                                 AField);
}
