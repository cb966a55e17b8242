/*
 * Describes SQLite to the rest of the program: which scanner and parser to use, which names and
 * operators exist, how catalog data is loaded, and how row limits and dates are written and read
 * back. The constructor ties the SQLite extenders to the shared node classes, and the paging
 * methods later find a statement's LIMIT through them. Catalog methods try the SQLite helper
 * functions and mostly fall back to the base provider when these give no answer. The date methods
 * come in pairs, one writing a function call and one extracting its literal from a parsed
 * expression.
 */
#include "dialects/sqlite/vxSQLiteSynProvider.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/sqlite/SQLitePars.h"
#include "dialects/sqlite/SQLiteScan.h"
#include "dialects/sqlite/vxSQLiteNodes.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

#include <QSet>

#include <memory>

TvxSQLiteSyntaxProvider::TvxSQLiteSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    // Identifiers are set to compare without regard to letter case, as SQLite treats names.
    SetIdentCaseSens(icsNonSensitive);
    // Each call pairs a node class with the extender class that carries its SQLite additions.
    // Without the two statement pairs SQLiteLimitExtender would find nothing, so GetQueryLimits
    // would report empty texts and TransformQueryLimits would drop its new limit.
    RegisterExtender(TSQLSubSelectStatement::StaticClass(), TSQLtSubSelectStatementExtender::StaticClass());
    RegisterExtender(TSQLSelectStatement::StaticClass(), TSQLtSelectStatementExtender::StaticClass());
    RegisterExtender(TSQLOrderByItem::StaticClass(), TSQLOrderByItemExtender::StaticClass());
    RegisterExtender(TSQLWithClauseItem::StaticClass(), TSQLiteWithClauseItemExtender::StaticClass());
}

// Answers false for a keyword and true for any other text; only the word list is consulted, not
// the characters of the name. The set is built once, on the first call.
bool TvxSQLiteSyntaxProvider::IsValidIdentInternal(const QString &AIdent) const
{
    // SQLite's keywords (its documentation's list of SQL keywords).
    static const QSet<QString> keywords = [] {
        QSet<QString> words;
        for (const char *w :
             {"abort", "action", "add", "after", "all", "alter", "always", "analyze", "and", "as", "asc", "attach",
              "autoincrement", "before", "begin", "between", "by", "cascade", "case", "cast", "check", "collate",
              "column", "commit", "conflict", "constraint", "create", "cross", "current", "current_date",
              "current_time", "current_timestamp", "database", "default", "deferrable", "deferred", "delete", "desc",
              "detach", "distinct", "do", "drop", "each", "else", "end", "escape", "except", "exclude", "exclusive",
              "exists", "explain", "fail", "filter", "first", "following", "for", "foreign", "from", "full",
              "generated", "glob", "group", "groups", "having", "if", "ignore", "immediate", "in", "index",
              "indexed", "initially", "inner", "insert", "instead", "intersect", "into", "is", "isnull", "join",
              "key", "last", "left", "like", "limit", "match", "materialized", "natural", "no", "not", "nothing",
              "notnull", "null", "nulls", "of", "offset", "on", "or", "order", "others", "outer", "over",
              "partition", "plan", "pragma", "preceding", "primary", "query", "raise", "range", "recursive",
              "references", "regexp", "reindex", "release", "rename", "replace", "restrict", "returning", "right",
              "rollback", "row", "rows", "savepoint", "select", "set", "table", "temp", "temporary", "then", "ties",
              "to", "transaction", "trigger", "unbounded", "union", "unique", "update", "using", "vacuum", "values",
              "view", "virtual", "when", "where", "window", "with", "without"})
            words.insert(QString::fromLatin1(w));
        return words;
    }();
    // The words in the set must stay lower case, because the name is lowered before the lookup:
    // "Select" becomes "select", is found, and the answer is false.
    return !keywords.contains(AIdent.toLower());
}

TvxBaseScannerClass TvxSQLiteSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<SQLiteScanner>();
}

TvxBaseParserClass TvxSQLiteSyntaxProvider::GetParserClass() const
{
    return vxParserClass<SQLiteParser>();
}

std::vector<int> TvxSQLiteSyntaxProvider::GetStringTokenIds() const
{
    // Only single-quoted text counts as a string. Text in double quotes has its own kind,
    // sqkQuotedIdentifier, and is a name.
    return {sqkString};
}

// --- name lists ----------------------------------------------------------------

void TvxSQLiteSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    // The caller's list is replaced, not extended. Count is the one aggregate that takes a star,
    // as in Count(*).
    Names.clear();
    Names << QStringLiteral("Count");
}

void TvxSQLiteSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    // Left empty on purpose of the split: the one-argument aggregates are all given by
    // GetPrefixed1ParamAggregateNames, since SQLite allows DISTINCT before the argument of each.
    Names.clear();
}

void TvxSQLiteSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Avg") << QStringLiteral("Count") << QStringLiteral("Group_Concat") << QStringLiteral("Max")
          << QStringLiteral("Min") << QStringLiteral("Sum") << QStringLiteral("Total");
}

void TvxSQLiteSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    // SQLite has two spellings for equality, "=" and "==", and two for inequality, "<>" and "!=",
    // so both of each are offered.
    sl.clear();
    sl << QStringLiteral("=") << QStringLiteral("==") << QStringLiteral("<>") << QStringLiteral("!=")
       << QStringLiteral(">") << QStringLiteral(">=") << QStringLiteral("<") << QStringLiteral("<=");
}

void TvxSQLiteSyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    // The base list comes first and is extended, not cleared. Except and Intersect are added
    // without an ALL form, which SQLite does not have.
    TvxBaseSyntaxProvider::GetUnionOperatorsList(sl);
    sl << QStringLiteral("Except") << QStringLiteral("Intersect");
}

void TvxSQLiteSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    // These names are added to the base provider's. Max and Min appear here as well as among the
    // aggregates, because with two or more arguments SQLite treats them as ordinary scalar
    // functions.
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    for (const char *name :
         {"Date",     "Time",        "DateTime", "JulianDay", "StrfTime", "Abs",        "Changes",
          "Coalesce", "Glob",        "IfNull",   "Hex",       "Last_Insert_Rowid",      "Length",
          "Like",     "Load_Extension", "Lower", "LTrim",     "Max",      "Min",        "NullIf",
          "Quote",    "Random",      "RandomBlob", "Replace", "Round",    "RTrim",      "SoundEx",
          "SQLite_CompileOption_Get", "SQLite_CompileOption_Used", "SQLite_Source_Id", "SQLite_Version",
          "SubStr",   "Total_Changes", "Trim",   "TypeOf",    "Upper",    "ZeroBlob"})
        Names << QString::fromLatin1(name);
}

bool TvxSQLiteSyntaxProvider::IsFixedSizeType(const QString &)
{
    // The type name is not looked at: every type counts as fixed in size. SQLite itself does not
    // enforce the length in a type such as VARCHAR(10).
    return true;
}

QString TvxSQLiteSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // Classes are matched by name through Qt's meta-object system, so derived classes match too
    // and their headers are not needed here. A null object or any other class goes to the base
    // provider.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsSQLiteForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxSQLiteSyntaxProvider::ServerName() const
{
    return QStringLiteral("SQLite");
}

// --- connection and catalog ----------------------------------------------------------

TvxSyntaxSupportConectedServer TvxSQLiteSyntaxProvider::IsSupportConnectedServer(
    TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    if (!AMetadataProvider)
        return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
    const TvxSyntaxSupportConectedServer answer = SQLiteIsSupportConnectedServer(AMetadataProvider, AConnection);
    // Only a definite answer is returned from here; scsDontKnow passes the question on to the base
    // provider.
    if (answer == scsDontKnow)
        return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
    return answer;
}

void TvxSQLiteSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    // The SQLite lookup runs only when no server is named. If a server is given, or the lookup
    // returns false, the base provider fills the list.
    if (IsQualifiedNameEmpty(AServer) && SQLiteGetDatabasesList(ASQLContext, AConnection, ADatabasesList))
        return;
    TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, ADatabasesList, AServer);
}

TSQLQualifiedName *TvxSQLiteSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    return SQLiteGetDefaultDatabaseName(ASQLContext, AConnection);
}

void TvxSQLiteSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataContainer *AMetadataContainer,
                                                  TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // The helper takes the database before the filter, while the base method takes them the other
    // way round. The base method runs only when the helper returns false.
    if (SQLiteLoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxSQLiteSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                    TvxMetadataContainer *AMetadataContainer,
                                                    TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *)
{
    // Relations are read by running SQL, so without a context, a container or a provider able to
    // execute it the method returns and leaves the container as it is.
    if (!ASQLContext || !AMetadataContainer || !ASQLContext->MetadataProvider() ||
        !ASQLContext->MetadataProvider()->CanExecSQL())
        return;
    // The tables first: loading adds relations to the container's objects.
    std::vector<TvxMetadataObject *> tables;
    for (int i = 0; i < AMetadataContainer->Count(); ++i) {
        TvxMetadataObject *object = AMetadataContainer->Items(i);
        // Objects other than tables are passed over. A null filter lets every table through.
        if (dynamic_cast<TvxMetadataTable *>(object) &&
            (!AMetadataFilter || AMetadataFilter->FilterMetadataObject(object)))
            tables.push_back(object);
    }
    SQLiteLoadRelationsOfTables(ASQLContext, AConnection, AMetadataContainer, tables);
}

void TvxSQLiteSyntaxProvider::LoadMetadataFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataContainer *AMetadataContainer,
                                                           TvxMetadataFilter *AMetadataFilter,
                                                           TSQLQualifiedName *ADatabase)
{
    // Unlike LoadMetadataObjects, this always goes on to the base provider after the SQLite step.
    // The filter and the database name are used by that second call alone.
    SQLiteLoadFieldsForObjects(ASQLContext, AConnection, AMetadataContainer);
    TvxBaseSyntaxProvider::LoadMetadataFieldsForObjects(ASQLContext, AConnection, AMetadataContainer,
                                                        AMetadataFilter, ADatabase);
}

void TvxSQLiteSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                            TvxMetadataObject *AMetadataObject)
{
    // The context and the object must not be null; the connection is passed on unchecked.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(AMetadataObject != nullptr);
    SQLiteLoadFieldsForObject(ASQLContext, AConnection, AMetadataObject);
}

// --- paging ------------------------------------------------------------------------

bool TvxSQLiteSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    // Both texts are cleared before any test, so they never keep values from an earlier call.
    // False means only that there was no query; a query without a LIMIT extender gives true with
    // empty texts.
    ALimitOffset.clear();
    ALimitCount.clear();
    if (!AQuery)
        return false;
    if (TSQLtSubSelectStatementExtender *extender = SQLiteLimitExtender(AQuery))
        vxLimitTexts(AQuery->SQLContext(), extender->Limit.get(), ALimitOffset, ALimitCount);
    return true;
}

// Builds a changed copy and leaves AQuery as it was. The caller owns the returned statement; a
// null query gives null.
TSQLSubSelectStatement *TvxSQLiteSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                      const QString &ALimitOffset,
                                                                      const QString &ALimitCount)
{
    if (!AQuery)
        return nullptr;
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // The new limit first: a bad value leaves nothing behind. SQLite has no
    // OFFSET without LIMIT: an offset alone gets LIMIT -1 (no limit).
    const bool offsetOnly = ALimitCount.trimmed().isEmpty() && !ALimitOffset.trimmed().isEmpty();
    // For an offset alone, "1" is a placeholder count that gets the node built and is replaced
    // just below. With offset "20" and an empty count the node starts as limit 1, offset 20, and
    // ends as limit -1, offset 20: all rows from the 21st on.
    TvxOwned<TSQLLimit> limit =
        vxNewLimitNode(context, ALimitOffset, offsetOnly ? QStringLiteral("1") : ALimitCount);
    if (offsetOnly) {
        TvxOwned<TSQLExpressionConstant> none = TSQLExpressionConstant::New(context);
        none->AddSymbol(QStringLiteral("-"), false, 2);
        none->AddNumber(QStringLiteral("1"), false, 2);
        limit->Limit.Set(std::move(none));
    }
    // Held by an owning pointer until the end, so the copy is freed if a later step throws.
    TvxOwned<TSQLSelectStatement> copy(AQuery->Clone(context));
    copy->RestoreColumnPrefixRecursive(true);
    // The copy's own extender takes ownership of the new limit, which replaces the one cloned from
    // AQuery.
    if (TSQLtSubSelectStatementExtender *extender = SQLiteLimitExtender(copy.get()))
        extender->Limit.Set(std::move(limit));
    // The two lists are there for the fixup call and are not read afterwards. The call comes last
    // so that it works on the tree with its new limit in place.
    TastNodesList cte, sources;
    copy->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    return copy.release();
}

// --- dates and times ---------------------------------------------------------------
// SQLite's date functions read ISO texts with ":" between the parts of a
// time, whatever the locale writes.

QString TvxSQLiteSyntaxProvider::GetDateString(const QDate &ADate)
{
    // 5 March 2024 becomes date('2024-03-05').
    return QStringLiteral("date('%1')").arg(ADate.toString(QStringLiteral("yyyy-MM-dd")));
}

QString TvxSQLiteSyntaxProvider::GetDate(TSQLExpressionItem *AParsedExpression)
{
    // The counterpart of GetDateString: it looks for the literal inside a date call.
    return ExtractFunctionLiteral(AParsedExpression, QStringLiteral("date"));
}

QString TvxSQLiteSyntaxProvider::GetTimeString(const QTime &ATime)
{
    // Hours run from 00 to 23 and fractions of a second are dropped: half past five in the
    // afternoon becomes time('17:30:00').
    return QStringLiteral("time('%1')").arg(ATime.toString(QStringLiteral("hh:mm:ss")));
}

QString TvxSQLiteSyntaxProvider::GetTime(TSQLExpressionItem *AParsedExpression)
{
    return ExtractFunctionLiteral(AParsedExpression, QStringLiteral("time"));
}

QString TvxSQLiteSyntaxProvider::GetDateTimeString(const QDateTime &ADateTime)
{
    // Exactly midnight is written as a plain date: 2024-03-05 00:00 gives date('2024-03-05'),
    // while 17:30 on that day gives datetime('2024-03-05 17:30:00').
    if (ADateTime.time() == QTime(0, 0))
        return GetDateString(ADateTime.date());
    return QStringLiteral("datetime('%1')").arg(ADateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

QString TvxSQLiteSyntaxProvider::GetDateTime(TSQLExpressionItem *AParsedExpression)
{
    // Both functions are tried because GetDateTimeString writes either one. An empty first result
    // means that no date literal was found, and the DateTime call is tried next.
    QString result = ExtractFunctionLiteral(AParsedExpression, QStringLiteral("Date"));
    if (result.isEmpty())
        result = ExtractFunctionLiteral(AParsedExpression, QStringLiteral("DateTime"));
    return result;
}

void RegisterSQLiteSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // The registry receives the class's meta-object; no provider is created here.
    ARegistry->RegisterSyntaxProvider(&TvxSQLiteSyntaxProvider::staticMetaObject);
}
