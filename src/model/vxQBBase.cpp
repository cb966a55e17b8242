/*
 * Produces the SQL text of a bound query builder, or of its active sub-query or union member, and
 * passes edited text back to the same part. The query builder's events, a changed target part and
 * changed formatting options lead to DoSQLUpdated, which tells the host that the text is stale;
 * GetSql then builds the text anew on each call and caches nothing. Printing goes through
 * fBuilder, which Initialize creates and which must exist before text is built or options are
 * assigned. The last part maps the formatting options to XML element paths through one key table
 * that both saving and loading walk.
 */
#include "model/vxQBBase.h"

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTStatements.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "platform/Properties.h"
#include "platform/XmlDom.h"

using namespace vxplatform;

TvxBaseSQLBuilder::TvxBaseSQLBuilder(QObject *AOwner) : QObject(AOwner) {}

// Must run before Assign or BuildSQLText, which use fBuilder without a check.
void TvxBaseSQLBuilder::Initialize()
{
    fBuilder.reset(CreateSQLBuilder());
    fBuilder->GetOnUpdated()->AddHandler(vxMethod<&TvxBaseSQLBuilder::BuilderOptionsUpdated>(this));
    // The host's handler is looked up at each call, so it can be set or replaced after Initialize.
    // The host gets this object as sender, not the inner TSQLBuilder.
    fBuilder->OnBeginBuildSQLForNode = [this](TSQLBuilder *, TastNodeBase *ANode) {
        if (OnBeginBuildSQLForNode)
            OnBeginBuildSQLForNode(this, ANode);
    };
    fBuilder->OnEndBuildSQLForNode = [this](TSQLBuilder *, TastNodeBase *ANode) {
        if (OnEndBuildSQLForNode)
            OnEndBuildSQLForNode(this, ANode);
    };
}

TvxBaseSQLBuilder::~TvxBaseSQLBuilder()
{
    // Unbinds first, so that the query builder and its context keep no handlers that point into a
    // destroyed object.
    SetQueryBuilder(nullptr);
    // fBuilder is still null when Initialize never ran.
    if (fBuilder)
        fBuilder->GetOnUpdated()->RemoveHandler(vxMethod<&TvxBaseSQLBuilder::BuilderOptionsUpdated>(this));
}

void TvxBaseSQLBuilder::Assign(QObject *ASource)
{
    auto *source = qobject_cast<TvxBaseSQLBuilder *>(ASource);
    // A null source ends here too, because qobject_cast returns null for it; the message then
    // names it "nil".
    if (!source)
        throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                                .arg(ASource ? QString::fromLatin1(ASource->metaObject()->className())
                                             : QStringLiteral("nil"),
                                     QString::fromLatin1(metaObject()->className())));
    SetTargetQueryPart(source->TargetQueryPart());
    fBuilder->Assign(source->SQLBuilder());
}

void TvxBaseSQLBuilder::Loaded()
{
    // The flag has to fall before the call: DoSQLUpdated returns at once while it is set. This one
    // report stands for the changes swallowed during loading.
    fLoading = false;
    DoSQLUpdated();
}

// The common end of the change notifications. It carries no text; a listener that wants it calls
// GetSql.
void TvxBaseSQLBuilder::DoSQLUpdated()
{
    if (fLoading)
        return;
    if (OnSQLUpdated)
        OnSQLUpdated(this);
}

void TvxBaseSQLBuilder::SetTargetQueryPart(TvxQueryPart AValue)
{
    if (fTargetQueryPart == AValue)
        return;
    fTargetQueryPart = AValue;
    // Only the text is reported here. OnQueryPartChanging and OnQueryPartChanged are kept for a
    // change of the active part inside the query builder.
    DoSQLUpdated();
}

// --- binding

void TvxBaseSQLBuilder::Unsubscribe()
{
    // Expects a bound query builder. The removals must match the handlers added in
    // DoSetQueryBuilder one for one, so a subscription added there needs its counterpart here.
    TvxQueryBuilderCore *qb = fQueryBuilder;
    if (TvxBaseSQLContext *ctx = qb->SQLContext())
        ctx->OnSyntaxProviderChangedEvent()->RemoveHandler(
            vxMethod<&TvxBaseSQLBuilder::ContextSyntaxProviderChanged>(this));
    qb->OnActiveUnionSubQueryChangedEvent()->RemoveHandler(
        vxMethod<&TvxBaseSQLBuilder::ActiveUnionSubQueryChanged>(this));
    qb->OnActiveSubQueryChangedEvent()->RemoveHandler(vxMethod<&TvxBaseSQLBuilder::ActiveSubQueryChanged>(this));
    qb->OnSqlUpdatedEvent()->RemoveHandler(vxMethod<&TvxBaseSQLBuilder::QueryBuilderSqlUpdated>(this));
    qb->OnActiveUnionSubQueryChangingEvent()->RemoveHandler(
        vxMethod<&TvxBaseSQLBuilder::ActiveUnionSubQueryChanging>(this));
    qb->OnActiveSubQueryChangingEvent()->RemoveHandler(vxMethod<&TvxBaseSQLBuilder::ActiveSubQueryChanging>(this));
    qb->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxBaseSQLBuilder::QueryBuilderDestroying>(this));
}

void TvxBaseSQLBuilder::DoSetQueryBuilder(TvxQueryBuilderCore *AValue)
{
    // Binding the same query builder again must stop here, or its handlers would be removed and
    // added anew and the text reported without a change.
    if (fQueryBuilder == AValue)
        return;
    // Runs while fQueryBuilder still holds the old object, since Unsubscribe reads it from the
    // field.
    if (fQueryBuilder)
        Unsubscribe();
    fQueryBuilder = AValue;
    // Unbinding ends without a report: OnSQLUpdated does not fire although GetSql returns an empty
    // string from now on.
    if (!fQueryBuilder)
        return;
    fQueryBuilder->OnDestroyEvent()->AddHandler(vxMethod<&TvxBaseSQLBuilder::QueryBuilderDestroying>(this));
    fQueryBuilder->OnActiveUnionSubQueryChangingEvent()->AddHandler(
        vxMethod<&TvxBaseSQLBuilder::ActiveUnionSubQueryChanging>(this));
    fQueryBuilder->OnActiveSubQueryChangingEvent()->AddHandler(
        vxMethod<&TvxBaseSQLBuilder::ActiveSubQueryChanging>(this));
    fQueryBuilder->OnSqlUpdatedEvent()->AddHandler(vxMethod<&TvxBaseSQLBuilder::QueryBuilderSqlUpdated>(this));
    fQueryBuilder->OnActiveSubQueryChangedEvent()->AddHandler(
        vxMethod<&TvxBaseSQLBuilder::ActiveSubQueryChanged>(this));
    fQueryBuilder->OnActiveUnionSubQueryChangedEvent()->AddHandler(
        vxMethod<&TvxBaseSQLBuilder::ActiveUnionSubQueryChanged>(this));
    if (TvxBaseSQLContext *ctx = fQueryBuilder->SQLContext())
        ctx->OnSyntaxProviderChangedEvent()->AddHandler(
            vxMethod<&TvxBaseSQLBuilder::ContextSyntaxProviderChanged>(this));
    // Comes after the subscriptions, so a listener that reads the text at once finds the binding
    // complete.
    DoSQLUpdated();
}

// --- notifications

void TvxBaseSQLBuilder::BuilderOptionsUpdated(QObject *)
{
    DoSQLUpdated();
}

void TvxBaseSQLBuilder::QueryBuilderSqlUpdated(QObject *)
{
    DoSQLUpdated();
}

void TvxBaseSQLBuilder::QueryBuilderDestroying(QObject *)
{
    // Lets go of the query builder while it can still be asked to remove handlers; a pointer kept
    // longer would dangle.
    SetQueryBuilder(nullptr);
}

void TvxBaseSQLBuilder::ActiveSubQueryChanging(QObject *)
{
    // Switching the active sub-query matters only when that is the target part. With vxqpQuery as
    // target neither part event fires.
    if (fTargetQueryPart == vxqpSubQuery && OnQueryPartChanging)
        OnQueryPartChanging(this);
}

void TvxBaseSQLBuilder::ActiveSubQueryChanged(QObject *)
{
    if (fTargetQueryPart != vxqpSubQuery)
        return;
    // The text is reported before the part change, the same order as for union members.
    DoSQLUpdated();
    if (OnQueryPartChanged)
        OnQueryPartChanged(this);
}

void TvxBaseSQLBuilder::ActiveUnionSubQueryChanging(QObject *)
{
    if (fTargetQueryPart == vxqpUnionSubQuery && OnQueryPartChanging)
        OnQueryPartChanging(this);
}

void TvxBaseSQLBuilder::ActiveUnionSubQueryChanged(QObject *)
{
    if (fTargetQueryPart != vxqpUnionSubQuery)
        return;
    // While the query builder is in an update the text report is left out, but the part change
    // below is still announced.
    if (!fQueryBuilder->IsUpdating())
        DoSQLUpdated();
    if (OnQueryPartChanged)
        OnQueryPartChanged(this);
}

void TvxBaseSQLBuilder::ContextSyntaxProviderChanged(QObject *)
{
    SyntaxProviderChanged();
}

// --- text

QString TvxBaseSQLBuilder::BuildSQLText(TastNode *ANode)
{
    if (!ANode)
        return QString();
    // Begins and ends the build (also when printing raises) around the node.
    return ANode->SimpleSQL(fBuilder.get());
}

// Returns an empty string when there is nothing to print: no query builder, no active part or an
// empty query. SetSqlText raises an exception for a missing query builder or part instead.
QString TvxBaseSQLBuilder::GetSql()
{
    if (!fQueryBuilder)
        return QString();
    // In sleep mode the query builder's own text is returned as it is: the target part and the
    // formatting options have no effect.
    if (fQueryBuilder->SleepMode())
        return fQueryBuilder->SQL();
    switch (fTargetQueryPart) {
    case vxqpQuery: {
        // This tree is only borrowed, unlike the trees of the two cases below, which are held in a
        // unique_ptr and freed on return.
        TSQLSelectStatement *ast = fQueryBuilder->ResultQueryAST();
        return IsEmptySelectQuery(ast) ? QString() : BuildSQLText(ast);
    }
    case vxqpSubQuery: {
        TvxSubQuery *sq = fQueryBuilder->ActiveSubQuery();
        if (!sq)
            return QString();
        std::unique_ptr<TastNode> copy(sq->ResultAST());
        auto *statement = dynamic_cast<TSQLSubSelectStatement *>(copy.get());
        // The condition covers both tests: a result that is null or of another class gives an
        // empty string, just like an empty query.
        return !statement || IsEmptySelectQuery(statement) ? QString() : BuildSQLText(statement);
    }
    case vxqpUnionSubQuery: {
        TvxSubQuery *sq = fQueryBuilder->ActiveSubQuery();
        TvxUnionSubQuery *member = sq ? sq->ActiveUnionSubquery() : nullptr;
        if (!member)
            return QString();
        std::unique_ptr<TSQLSubQuerySelectExpression> copy(member->ResultQueryAST());
        if (!copy)
            return QString();
        // A member's own tree may lack its sorting, which is then taken from the select list. Only
        // the temporary tree is changed, not the member.
        if (!copy->OrderBy)
            copy->OrderBy.Set(member->SelectList()->GetOrderByClause());
        return IsEmptySelectExpression(copy.get()) ? QString() : BuildSQLText(copy.get());
    }
    }
    return QString();
}

void TvxBaseSQLBuilder::SetSqlText(const QString &AValue)
{
    if (!fQueryBuilder)
        throw Exception(QStringLiteral("TvxBaseSqlBuilder.QueryBuilder property is not assigned"));
    // In sleep mode the text replaces the whole query, whatever the target part, which matches
    // what GetSql returns then.
    if (fQueryBuilder->SleepMode() || fTargetQueryPart == vxqpQuery) {
        fQueryBuilder->SetSQL(AValue);
        return;
    }
    TvxSubQuery *sq = fQueryBuilder->ActiveSubQuery();
    if (!sq)
        throw Exception(QStringLiteral("TvxBaseSqlBuilder: the query builder has no active sub-query"));
    if (fTargetQueryPart == vxqpSubQuery) {
        sq->SetSQL(AValue);
        return;
    }
    TvxUnionSubQuery *member = sq->ActiveUnionSubquery();
    if (!member)
        throw Exception(QStringLiteral("TvxBaseSqlBuilder: the active sub-query has no active union member"));
    member->SetSQL(AValue);
}

// --- properties XML

namespace {

// One key of the document: an element path and the property behind it.
struct TPropertyKey
{
    QString Path;
    QString Property;
};

// APath must end in "/" and AProp in ".", since the names are simply appended. For example
// "having-format/" and "HavingFormat." give "having-format/new-line-after" and
// "HavingFormat.NewLineAfter".
void AddConditionKeys(QList<TPropertyKey> &AKeys, const QString &APath, const QString &AProp)
{
    AKeys << TPropertyKey{APath + "new-line-after", AProp + "NewLineAfter"}
          << TPropertyKey{APath + "indent-nested-conditions", AProp + "IndentNestedConditions"};
}

// Adds the 15 keys of one select format. Prefixes nest: "main-query-format/" with
// "MainQueryFormat." leads to "main-query-format/where-format/new-line-after" for
// MainQueryFormat.WhereFormat.NewLineAfter.
void AddSelectFormatKeys(QList<TPropertyKey> &AKeys, const QString &APath, const QString &AProp)
{
    AKeys << TPropertyKey{APath + "indent-global", AProp + "IndentGlobal"}
          << TPropertyKey{APath + "main-parts-from-new-line", AProp + "MainPartsFromNewLine"}
          << TPropertyKey{APath + "indent-in-part", AProp + "IndentInPart"}
          << TPropertyKey{APath + "new-line-after-part-keywords", AProp + "NewLineAfterPartKeywords"}
          << TPropertyKey{APath + "select-list-format/new-line-after-item", AProp + "SelectListFormat.NewLineAfterItem"}
          << TPropertyKey{APath + "from-clause-format/new-line-after-datasource",
                          AProp + "FromClauseFormat.NewLineAfterDatasource"}
          << TPropertyKey{APath + "from-clause-format/new-line-after-join", AProp + "FromClauseFormat.NewLineAfterJoin"};
    // The path says "join-conditions-format" but the property JoinConditionFormat, so neither name
    // can be derived from the other. A changed path would leave that option unread in documents
    // already saved.
    AddConditionKeys(AKeys, APath + "from-clause-format/join-conditions-format/",
                     AProp + "FromClauseFormat.JoinConditionFormat.");
    AddConditionKeys(AKeys, APath + "where-format/", AProp + "WhereFormat.");
    AKeys << TPropertyKey{APath + "group-by-format/new-line-after-item", AProp + "GroupByFormat.NewLineAfterItem"};
    AddConditionKeys(AKeys, APath + "having-format/", AProp + "HavingFormat.");
    AKeys << TPropertyKey{APath + "order-by-format/new-line-after-item", AProp + "OrderByFormat.NewLineAfterItem"};
}

const QList<TPropertyKey> &PropertyKeys()
{
    // Built once, on first use: 7 general keys and 15 for each of the three select formats, 52 in
    // all. A new option needs only an entry here to be both saved and loaded.
    static const QList<TPropertyKey> keys = [] {
        QList<TPropertyKey> k = {
            {"right-margin", "RightMargin"},
            {"keyword-format", "KeywordFormat"},
            {"quote-all-identifiers", "QuoteAllIdentifiers"},
            {"object-prefix-skipping", "ObjectPrefixSkipping"},
            {"use-alternative-object-names", "UseAltNames"},
            {"outer-keyword-in-links", "OuterKeywordInLinks"},
            {"inner-keyword-in-links", "InnerKeywordInLinks"},
        };
        AddSelectFormatKeys(k, "main-query-format/", "MainQueryFormat.");
        AddSelectFormatKeys(k, "expressions-subquery-format/", "ExpressionsSubQueryFormat.");
        AddSelectFormatKeys(k, "from-subquery-format/", "FromSubQueryFormat.");
        return k;
    }();
    return keys;
}

} // namespace

void TvxBaseSQLBuilder::GetPropertiesXMLNodes(IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARootElement)
{
    for (const TPropertyKey &key : PropertyKeys())
        SavePropertyToXML(ADoc, ARootElement, key.Path, key.Property, TPublishedObject(this));
}

void TvxBaseSQLBuilder::SetPropertiesXMLNodes(IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARootElement)
{
    // Values are written as a child element "value"; documents that carry
    // the value in an attribute "value" of the key's element load as well.
    // All options change in one batch: the text is reported once.
    BeginUpdate();
    try {
        for (const TPropertyKey &key : PropertyKeys()) {
            const QString text = GetPropertyXMLText(ADoc, ARootElement, key.Path);
            // A missing or empty element leaves the property at its current value, so a partial
            // document changes only the options it names.
            if (!text.isEmpty())
                SetPropValueByPath(TPublishedObject(this), key.Property, text);
        }
    } catch (...) {
        // Closes the batch before the exception goes on, or the update would stay open. Options
        // set before the failure keep their new values.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TvxBaseSQLBuilder::GetPropertiesXMLByXPath(const QString &AIncludeXPath, const QString &AExcludeXPath)
{
    // The callback writes the full key set; the two XPath expressions are handed to the helper
    // along with it.
    return PropertiesXMLByXPath([this](IvxXMLDOMDocument &ADoc,
                                       const IvxXMLDOMElement &ARoot) { GetPropertiesXMLNodes(ADoc, ARoot); },
                                AIncludeXPath, AExcludeXPath);
}

void TvxBaseSQLBuilder::SetPropertiesXML(const QString &AValue)
{
    LoadPropertiesXML(AValue, [this](IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARoot) {
        SetPropertiesXMLNodes(ADoc, ARoot);
    });
}
