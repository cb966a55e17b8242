/*
 * Plugs DB2 into the shared syntax provider: it names the scanner and parser classes, answers
 * questions about names, types and aggregates, loads catalog metadata and pages queries. The
 * catalog methods mostly try a DB2 query first and fall back to the base class when it gives no
 * answer. LoadMetadataObjects also decides which system views are in use and keeps that in
 * fUseQsys2, which LoadFieldsForObjectFromServer reads later, so objects are to be loaded before
 * their fields. Paging works on a clone of the parsed query and returns a new statement.
 */
#include "dialects/db2/vxDB2SynProvider.h"

#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/db2/DB2Nodes.h"
#include "dialects/db2/DB2Pars.h"
#include "dialects/db2/DB2Scan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

namespace {

const QString kLogPrefix = QStringLiteral("TvxDB2SyntaxProvider.LoadMetadataObjects: ");

// The only SELECT block of a statement, nil when it has several or its first
// is no plain block.
TSQLSubQuerySelectExpression *SingleSelect(TSQLSubSelectStatement *AStatement)
{
    // A null statement is accepted and gives null, so callers need just one check. A UNION of two
    // blocks has a count of 2 and gives null as well.
    if (!AStatement || AStatement->Count() != 1)
        return nullptr;
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
}

} // namespace

TvxDB2SyntaxProvider::TvxDB2SyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    RegisterDB2Extenders(this);
    // The FETCH FIRST clause caps the result at one row, since the query serves to learn the
    // fields and not to read the data.
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select {0} from {1} a fetch first row only for read only"));
}

void TvxDB2SyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    // A source of another dialect passes on only what the base class copies. The setters are used
    // so that a changed value also sends notifications. fUseQsys2 is not copied, as
    // LoadMetadataObjects works it out anew.
    if (auto *source = qobject_cast<TvxDB2SyntaxProvider *>(ASource)) {
        SetObeySchemaListFromDriver(source->ObeySchemaListFromDriver());
        SetNamingConvention(source->NamingConvention());
    }
}

void TvxDB2SyntaxProvider::SetNamingConvention(TvxDb2NamingConventions AValue)
{
    // An unchanged value sends no notification.
    if (fNamingConvention == AValue)
        return;
    fNamingConvention = AValue;
    SendNotifications();
}

void TvxDB2SyntaxProvider::SetObeySchemaListFromDriver(bool AValue)
{
    if (fObeySchemaListFromDriver == AValue)
        return;
    fObeySchemaListFromDriver = AValue;
    SendNotifications();
}

TvxBaseScannerClass TvxDB2SyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<DB2Scanner>();
}

bool TvxDB2SyntaxProvider::IsValidIdentInternal(const QString &AIdent) const
{
    // Bare, FROM ends a select list or an alias ("A AS FROM FROM T" reads FROM
    // as the clause), and the register names read as the special registers.
    static const char *const words[] = {"FROM",           "USER",           "SESSION_USER",   "SYSTEM_USER",
                                        "CURRENT_USER",   "CURRENT_PATH",   "CURRENT_SCHEMA", "CURRENT_SERVER",
                                        "CURRENT_TIMEZONE"};
    // Whole words are compared in any letter case: "from" is refused, "from1" is accepted.
    for (const char *word : words)
        if (AIdent.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

TvxBaseParserClass TvxDB2SyntaxProvider::GetParserClass() const
{
    return vxParserClass<DB2Parser>();
}

std::vector<int> TvxDB2SyntaxProvider::GetStringTokenIds() const
{
    // These are the four string kinds ReadDialectToken and the shared scanner can produce; N'...',
    // G'...' and GX'...' share the last one. A new string kind in the scanner has to be added here
    // too.
    return {db2kHexString, db2kString, db2kUnicodeHexString, db2kGraphicString};
}

void TvxDB2SyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Count") << QStringLiteral("Count_Big");
}

void TvxDB2SyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Grouping");
}

void TvxDB2SyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Avg") << QStringLiteral("Count") << QStringLiteral("Count_Big") << QStringLiteral("Max")
          << QStringLiteral("Min") << QStringLiteral("StdDev") << QStringLiteral("StdDev_Samp") << QStringLiteral("Sum")
          << QStringLiteral("Var") << QStringLiteral("Var_Pop") << QStringLiteral("Variance")
          << QStringLiteral("Var_Samp") << QStringLiteral("Variance_Samp");
}

void TvxDB2SyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    // Unlike the aggregate lists, which are cleared and filled anew, this one extends what the
    // base class supplies.
    TvxBaseSyntaxProvider::GetUnionOperatorsList(sl);
    sl << QStringLiteral("Except") << QStringLiteral("Except All") << QStringLiteral("Intersect")
       << QStringLiteral("Intersect All");
}

QString TvxDB2SyntaxProvider::GetObjectNameSeparator() const
{
    // Also used to build the catalog names in LoadMetadataObjects: system naming gives
    // SYSIBM/SYSTABLES, otherwise SYSIBM.SYSTABLES.
    return fNamingConvention == db2ncSystem ? QStringLiteral("/") : QStringLiteral(".");
}

QString TvxDB2SyntaxProvider::GetSimpleEmptyFromSubquery() const
{
    // DB2 traditionally wants a FROM clause in a select; SYSDUMMY1 is its catalog table with a
    // single row, so this yields exactly one NULL.
    return QStringLiteral("(SELECT NULL FROM SYSIBM.SYSDUMMY1)");
}

bool TvxDB2SyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    static const char *const sized[] = {"char", "character", "varchar", "graphic", "vargraphic"};
    // Expects the bare type name. Surrounding blanks and letter case do not matter: " VARCHAR "
    // gives false, "integer" gives true.
    const QString name = ATypeName.trimmed();
    for (const char *n : sized)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QString TvxDB2SyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // Classes are matched by name through the Qt meta-object, so derived classes match too and no
    // header of theirs is needed. A null object goes straight to the base class.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsDb2Form");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxDB2SyntaxProvider::ServerName() const
{
    return QStringLiteral("IBM DB2");
}

// --- the catalog --------------------------------------------------------------------------

TvxSyntaxSupportConectedServer
TvxDB2SyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    const TvxSyntaxSupportConectedServer answer = DB2IsSupportConnectedServer(AMetadataProvider, AConnection);
    // A definite yes or no from the DB2 check is final; only "don't know" is passed on to the base
    // class.
    if (answer != scsDontKnow)
        return answer;
    return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
}

void TvxDB2SyntaxProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TSQLIdentifiersCollection *ASchemasList, TSQLQualifiedName *AFromDatabase)
{
    // The order of the two tests matters: with the driver flag set, the DB2 query is not run at
    // all. Otherwise the base class steps in when that query reports failure.
    if (fObeySchemaListFromDriver || !DB2GetSchemasList(ASQLContext, AConnection, ASchemasList, AFromDatabase))
        TvxBaseSyntaxProvider::GetSchemasList(ASQLContext, AConnection, ASchemasList, AFromDatabase);
}

void TvxDB2SyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               TvxMetadataContainer *AMetadataContainer,
                                               TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // Reset on each load, because the provider may now be used with another server and a value
    // left from the previous one would pick the wrong views.
    fUseQsys2 = false;
    const QString separator = GetObjectNameSeparator();
    // SYSIBM is preferred and QSYS2 is tried only when SYSIBM cannot be reached. If neither
    // answers, the flag stays false and the SYSIBM queries are attempted anyway.
    if (ASQLContext->IsTableExists(AConnection, QStringLiteral("SYSIBM") + separator + QStringLiteral("SYSTABLES"))) {
        Log().Debug(kLogPrefix + QStringLiteral("SYSIBM.SYSTABLES is accessible, will use SYSIBM system views"));
    } else {
        Log().Debug(kLogPrefix + QStringLiteral("SYSIBM.SYSTABLES is not accesible, try QSYS2.SYSTABLES"));
        if (ASQLContext->IsTableExists(AConnection,
                                       QStringLiteral("QSYS2") + separator + QStringLiteral("SYSTABLES"))) {
            Log().Debug(kLogPrefix + QStringLiteral("QSYS2.SYSTABLES is accessible, will use QSYS2 system views"));
            fUseQsys2 = true;
        } else {
            Log().Debug(kLogPrefix + QStringLiteral("QSYS2.SYSTABLES is NOT accessible, will use SYSIBM system views"));
        }
    }
    // The driver goes first when the flag asks for it. Its result stands if the container holds at
    // least one object afterwards; an empty container lets the SQL queries below have a try.
    if (fObeySchemaListFromDriver) {
        Log().Debug(kLogPrefix +
                    QStringLiteral("ObeySchemaListFromDriver=true, load objects by undelying driver calls"));
        TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                   ADatabase);
        if (AMetadataContainer->Count() > 0)
            return;
    }
    Log().Debug(kLogPrefix + QStringLiteral("ObeySchemaListFromDriver=false, load objects by SQL queries"));
    const bool loaded =
        fUseQsys2
            ? DB2LoadMetadataObjectsQSys2(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter)
            : DB2LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter);
    // The base class is the last resort, but not when the flag is set: it has then already run
    // above without filling the container.
    if (!loaded && !fObeySchemaListFromDriver)
        TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                   ADatabase);
}

void TvxDB2SyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    if (DB2LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

void TvxDB2SyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                         TvxMetadataObject *AMetadataObject)
{
    // The field query needs a context whose provider can execute SQL. There is no fallback to the
    // base class here, so these conditions are asserted up front.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    // The views chosen by the last LoadMetadataObjects call are used; before any such call the
    // flag has whatever value it was initialised with.
    DB2LoadFieldsForObject(ASQLContext, AConnection, AMetadataObject, fUseQsys2);
}

TSQLQualifiedName *TvxDB2SyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    // A null result means DB2 gave no name, and the base class is asked instead.
    if (TSQLQualifiedName *name = DB2GetDefaultDatabaseName(ASQLContext, AConnection))
        return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

void TvxDB2SyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    if (!DB2GetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames))
        TvxBaseSyntaxProvider::GetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames);
}

// --- stored procedures --------------------------------------------------------------------

QString TvxDB2SyntaxProvider::CreateWrapperForStoredProc(const QString &AStoredProcCallExpression)
{
    // The text form of the wrapper: P(1) becomes TABLE(P(1)). The two methods below write the same
    // wrapper through a builder, so a change to one form belongs in the other as well.
    return QStringLiteral("TABLE(") + AStoredProcCallExpression + QStringLiteral(")");
}

void TvxDB2SyntaxProvider::BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *)
{
    // Opens a parenthesis that EndBuildWrapperForStoredProc closes; the two calls must come in
    // pairs around the procedure call.
    ABuilder->WriteKeyword(QStringLiteral("Table"));
    ABuilder->WriteSymbol(QStringLiteral("("));
}

void TvxDB2SyntaxProvider::EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *)
{
    ABuilder->WriteSymbol(QStringLiteral(")"));
}

// --- paging -------------------------------------------------------------------------------

bool TvxDB2SyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    // Both results are cleared first, so they are empty whenever false is returned. The offset
    // stays empty even on success, because only FETCH FIRST is read here. A query that
    // TransformQueryLimits paged with an offset carries its limits in WHERE conditions, so this
    // reports false for it.
    ALimitOffset.clear();
    ALimitCount.clear();
    TSQLSubQuerySelectExpression *q = SingleSelect(AQuery);
    // A null query ends here too, since SingleSelect gives null for it; the dereference of AQuery
    // below relies on that.
    if (!q || !q->FetchFirst || !q->FetchFirst->Count)
        return false;
    ALimitCount = q->FetchFirst->Count->SimpleSQL(AQuery->SQLContext()->SQLBuilderExpressionForServer()).trimmed();
    return true;
}

TSQLSubSelectStatement *TvxDB2SyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                   const QString &ALimitOffset,
                                                                   const QString &ALimitCount)
{
    VX_ASSERT(AQuery != nullptr);
    // The values first: paging values are whole numbers, never SQL text.
    vxRequireLimitNumbers(ALimitOffset, ALimitCount);
    const QString offsetText = ALimitOffset.trimmed();
    const QString countText = ALimitCount.trimmed();
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // The caller's query is left untouched: all work is done on this clone, which the caller owns
    // once it is returned.
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    result->RestoreColumnPrefixRecursive(true);
    // Limits can only be attached to a single block. A UNION is therefore wrapped as the subquery
    // of a new outer select, after the columns of its first block have been listed.
    if (!SingleSelect(result.get())) {
        if (auto *first =
                dynamic_cast<TSQLSubQuerySelectExpression *>(result->Count() > 0 ? result->Items(0) : nullptr))
            ExpandQueryColumns(first);
        result.reset(WrapQuery(result.release(), true));
    }
    TSQLSubQuerySelectExpression *q = SingleSelect(result.get());
    VX_ASSERT(q != nullptr);
    // Any FETCH FIRST already present is dropped, so the new limits replace it instead of adding
    // to it. With both values empty, the result is the query without a limit. The cast picks the
    // overload of Set.
    q->FetchFirst.Set(static_cast<TSQLFetchFirstClause *>(nullptr));
    // An offset of "0" is not empty and takes this route as well, with the condition RNColumn > 0.
    if (!offsetText.isEmpty()) {
        const qint64 offset = offsetText.toLongLong();
        std::unique_ptr<TSQLSelectItem> rowNumber(
            context->ParseSelectItem(QStringLiteral("ROW_NUMBER() OVER () as RNColumn")));
        VX_ASSERT(rowNumber != nullptr);
        // The columns are listed before the row number is added, which makes RNColumn the last
        // item; the removal at the end counts on this.
        ExpandQueryColumns(q);
        q->SelectItems->Add(rowNumber.release());
        // WHERE cannot refer to a select alias or a window function of its own block, so the
        // numbered query becomes a subquery and the conditions go into the new outer block.
        // Ownership passes into WrapQuery by release and comes back with its result.
        result.reset(WrapQuery(result.release(), true));
        TSQLSubQuerySelectExpression *outer = SingleSelect(result.get());
        VX_ASSERT(outer != nullptr);
        TvxOwned<TSQLExpressionAnd> where = TSQLExpressionAnd::New(context);
        where->Add(context->ParseLogicalExpression(QStringLiteral("(RNColumn > %1)").arg(offset), true, false));
        // With offset 20 and count 10 the conditions are RNColumn > 20 and RNColumn <= 20+10,
        // which keep rows 21 to 30. Without a count only the lower bound is set.
        if (!countText.isEmpty())
            where->Add(context->ParseLogicalExpression(
                QStringLiteral("(RNColumn <= %1+%2)").arg(offset).arg(countText.toLongLong()), true, false));
        outer->Where.Set(std::move(where));
        // The outer block is prepared before its columns are expanded, as the subquery has just
        // been put under it.
        result->RestoreColumnPrefixRecursive(true);
        result->PrepareAndFixupRecursive();
        ExpandQueryColumns(outer);
        // The helper column is taken out of the outer list so that the caller sees just the
        // query's own columns. A list with a single item is left alone, because deleting it would
        // leave the select empty.
        if (outer->SelectItems && outer->SelectItems->Count() > 1)
            outer->SelectItems->Delete(outer->SelectItems->Count() - 1);
    } else if (!countText.isEmpty()) {
        // Without an offset no wrapping is needed: a count of 10 becomes a FETCH FIRST clause of
        // 10 rows on the block itself.
        TvxOwned<TSQLFetchFirstClause> fetch = TSQLFetchFirstClause::New(context);
        fetch->Count.Set(vxLimitNumber(context, countText));
        q->FetchFirst.Set(std::move(fetch));
    }
    // Run for all routes, since each of them may have changed the tree after it was last prepared.
    result->RestoreColumnPrefixRecursive(true);
    result->PrepareAndFixupRecursive();
    return result.release();
}

void RegisterDB2SyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // The class is registered through its meta-object; no provider instance is created here.
    ARegistry->RegisterSyntaxProvider(&TvxDB2SyntaxProvider::staticMetaObject);
}
