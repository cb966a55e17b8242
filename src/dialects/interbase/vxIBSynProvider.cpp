/*
 * Presents the InterBase dialect to the rest of the program: which scanner, parser and extenders
 * to use, which aggregates and operators to offer, and how to read metadata. Server detection and
 * metadata loading first try the InterBase routine and fall back to the base provider when it
 * gives no answer. Paging works in two directions on the ROWS clause: GetQueryLimits reads it as
 * offset and count, and TransformQueryLimits writes such a pair into a copy of the query. The
 * provider is created through the registry, by its meta-object.
 */
#include "dialects/interbase/vxIBSynProvider.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/interbase/IBNodes.h"
#include "dialects/interbase/IBPars.h"
#include "dialects/interbase/IBScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

#include <memory>

// The extenders have to be attached for paging to work: GetQueryLimits and TransformQueryLimits
// both find the ROWS clause through the statement's extender.
TvxIBSyntaxProvider::TvxIBSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    RegisterIBExtenders(this);
}

TvxBaseScannerClass TvxIBSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<IBScanner>();
}

TvxBaseParserClass TvxIBSyntaxProvider::GetParserClass() const
{
    return vxParserClass<IBParser>();
}

std::vector<int> TvxIBSyntaxProvider::GetStringTokenIds() const
{
    return {ibtkString};
}

// Count is listed here for its star form and again among the prefixed one-parameter aggregates.
void TvxIBSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Count");
}

// Deliberately leaves the list empty; the one-parameter aggregates are returned by
// GetPrefixed1ParamAggregateNames.
void TvxIBSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
}

void TvxIBSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Avg") << QStringLiteral("Count") << QStringLiteral("Max") << QStringLiteral("Min")
          << QStringLiteral("Sum");
}

// The same nine operators that the parser's predicate table treats as comparison operators; a
// change here needs the matching change there.
void TvxIBSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    sl.clear();
    sl << QStringLiteral("=") << QStringLiteral("<") << QStringLiteral(">") << QStringLiteral("<=")
       << QStringLiteral(">=") << QStringLiteral("!<") << QStringLiteral("!>") << QStringLiteral("<>")
       << QStringLiteral("!=");
}

bool IBIsCharacterType(const QString &ATypeName)
{
    static const char *const names[] = {"char",         "character",       "nchar",   "national char",
                                        "national character", "varchar", "char varying", "character varying"};
    const QString name = ATypeName.trimmed();
    // Compares the whole name after trimming, ignoring case: " VarChar " matches, but
    // "varchar(20)" doesn't, so callers must pass the bare type name. A name that isn't found
    // makes IsFixedSizeType return true.
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TvxIBSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    return !IBIsCharacterType(ATypeName);
}

QString TvxIBSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // Classes are tested by name through Qt's meta-object, so derived classes match too. A null
    // object or another class gets the base provider's answer.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsIbForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxIBSyntaxProvider::ServerName() const
{
    return QStringLiteral("Interbase");
}

TvxSyntaxSupportConectedServer TvxIBSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                                            QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    // Only scsDontKnow passes the question on; a definite answer, positive or negative, is final.
    const TvxSyntaxSupportConectedServer answer = InterbaseIsSupportConnectedServer(AMetadataProvider, AConnection);
    if (answer != scsDontKnow)
        return answer;
    return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
}

void TvxIBSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TvxMetadataContainer *AMetadataContainer,
                                              TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // A true result means the objects were loaded and the generic loader must not run as well.
    // Mind the argument order: this routine takes the database before the filter, the base method
    // takes them the other way round.
    if (InterbaseLoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxIBSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                TvxMetadataContainer *AMetadataContainer,
                                                TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // Same pattern and same swapped last two arguments as in LoadMetadataObjects.
    if (InterbaseLoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

void TvxIBSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                        TvxMetadataObject *AMetadataObject)
{
    // The caller must supply a context whose metadata provider can execute SQL, because the
    // columns are read by querying the server.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    // The RDB$ system tables are the same on both servers.
    FirebirdLoadFieldsForObject(ASQLContext, AConnection, AMetadataObject);
}

// Accepts a null statement. The result points into the statement's own tree, so it isn't the
// caller's to delete and is valid only as long as the statement.
TSQLSubQuerySelectExpression *IBSingleSelect(TSQLSubSelectStatement *AStatement)
{
    if (!AStatement || AStatement->Count() != 1)
        return nullptr;
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
}

bool TvxIBSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    // Both outputs are cleared first and filled only just before a true return, so after false
    // they are empty.
    ALimitOffset.clear();
    ALimitCount.clear();
    auto *extender = IBExtender<TIBSQLSelectStatementExtender>(AQuery);
    // A null query ends here too, since IBExtender returns null for it. A percentage depends on
    // the size of the result and can't be given as a row count.
    if (!extender || !extender->Rows || extender->Rows->Percent || !extender->Rows->Count)
        return false;
    // ROWS m TO n is the rows m to n: offset m - 1, count n - m + 1. Only
    // whole numbers can be told as an offset and a count.
    TSQLBuilder *builder = AQuery->SQLContext()->SQLBuilderExpressionForServer();
    // The bounds are expressions, so they are written out as SQL and then tested; a parameter or a
    // calculation fails the number test and gives false.
    const QString first = extender->Rows->Count->SimpleSQL(builder).trimmed();
    if (!vxIsLimitNumber(first))
        return false;
    // ROWS n alone leaves the offset empty rather than "0", the form from which
    // TransformQueryLimits writes ROWS n again.
    if (!extender->Rows->ToBy) {
        ALimitCount = first;
        return true;
    }
    const QString last = extender->Rows->ToBy->SimpleSQL(builder).trimmed();
    if (!vxIsLimitNumber(last))
        return false;
    const qint64 from = first.toLongLong();
    const qint64 to = last.toLongLong();
    // Rows are numbered from 1, so a smaller start is refused. An end one below the start is
    // allowed and means no rows: ROWS 6 TO 5 gives offset 5 and count 0. ROWS 6 TO 4 would give a
    // negative count and is refused.
    if (from < 1 || to < from - 1)
        return false;
    ALimitOffset = QString::number(from - 1);
    ALimitCount = QString::number(to - from + 1);
    return true;
}

TSQLSubSelectStatement *TvxIBSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                  const QString &ALimitOffset,
                                                                  const QString &ALimitCount)
{
    if (!AQuery)
        return nullptr;
    // The values first: a bad one leaves nothing behind.
    vxRequireLimitNumbers(ALimitOffset, ALimitCount);
    const QString offsetText = ALimitOffset.trimmed();
    const QString countText = ALimitCount.trimmed();
    // ROWS m TO n needs an end row, and without a count none can be worked out. The check runs
    // before the query is cloned.
    if (!offsetText.isEmpty() && countText.isEmpty())
        throw EvxSQLError(VXQB_MSG("vxQBLimitOffsetNeedsCount",
                                   "A row offset needs a row count on this server: \"%s\"")
                              .replace(QStringLiteral("%s"), offsetText),
                          offsetText);
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // The work is done on a clone, so AQuery stays as it was; the unique_ptr frees the copy if a
    // later step throws.
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    result->RestoreColumnPrefixRecursive(true);
    // ROWS has to go on a statement with one plain SELECT block, so other statements are wrapped
    // first. release() hands the copy to WrapQuery, and reset() takes over the statement it
    // returns.
    if (!IBSingleSelect(result.get()))
        result.reset(WrapQuery(result.release(), true));
    if (IBSingleSelect(result.get())) {
        if (auto *extender = IBExtender<TIBSQLSelectStatementExtender>(result.get())) {
            // Removes the clause copied from the source query. When both values are empty nothing
            // replaces it, so the result has no limit. The cast gives the null a definite pointer
            // type for Set.
            extender->Rows.Set(static_cast<TSQLSubQueryRowsClause *>(nullptr));
            if (!countText.isEmpty()) {
                TvxOwned<TSQLSubQueryRowsClause> rows = TSQLSubQueryRowsClause::New(context);
                if (offsetText.isEmpty()) {
                    rows->Count.Set(vxLimitNumber(context, countText));
                } else {
                    const qint64 offset = offsetText.toLongLong();
                    const qint64 count = countText.toLongLong();
                    // Converts to first and last row, both counted from 1: offset 20 and count 10
                    // give ROWS 21 TO 30, because 20 + 1 = 21 and 20 + 10 = 30. GetQueryLimits
                    // reverses this.
                    rows->Count.Set(vxLimitNumber(context, QString::number(offset + 1)));
                    rows->ToBy.Set(vxLimitNumber(context, QString::number(offset + count)));
                }
                extender->Rows.Set(std::move(rows));
            }
        }
    }
    // The tree may have been wrapped and changed, so it is prepared again before it is handed out.
    // The two lists only serve this call; their contents aren't used afterwards.
    TastNodesList cte, sources;
    result->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    return result.release();
}

void RegisterIBSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // Registers the class, not an instance: with the meta-object the registry can create providers
    // through the invokable constructor.
    ARegistry->RegisterSyntaxProvider(&TvxIBSyntaxProvider::staticMetaObject);
}
