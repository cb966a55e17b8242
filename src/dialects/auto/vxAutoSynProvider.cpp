/*
 * Stands in for the dialect of a connection that is not known beforehand: it finds out the dialect
 * and hands calls to an inner provider for it. The inner provider is the detected or assigned one,
 * or else a universal fallback that exists from construction. Catalog operations, which carry both
 * a context and a connection, run the detection first if it is still due. The other calls take the
 * inner provider as it is, so their answers can change once a detection has run.
 */
#include "dialects/auto/vxAutoSynProvider.h"

#include "core/vxProviderRegistries.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

namespace {

const QString kDetect = QStringLiteral("TvxAutoSyntaxProvider.DetectSyntaxProvider: ");

// Writes the closing line of a detection however it ends.
class TDetectionLog
{
public:
    // Keeps a reference to ALog, not a copy, so the helper has to outlive this object.
    explicit TDetectionLog(const TvxLogHelper &ALog) : fLog(ALog)
    {
        fLog.Debug(kDetect + QStringLiteral("start syntax detection"));
    }
    // Runs on each way out of the scope, so the early return after a successful detection and an
    // exception thrown by a probe both get their closing line.
    ~TDetectionLog() { fLog.Debug(kDetect + QStringLiteral("end syntax detection")); }
    // A copy would write the closing line a second time when it is destroyed.
    TDetectionLog(const TDetectionLog &) = delete;
    TDetectionLog &operator=(const TDetectionLog &) = delete;

private:
    const TvxLogHelper &fLog;
};

} // namespace

// The fallback is created here and not on demand, so the const getters have a provider to ask from
// the start, before any connection is known.
TvxAutoSyntaxProvider::TvxAutoSyntaxProvider(QObject *AOwner)
    : TvxBaseSyntaxProvider(AOwner), fFallback(std::make_unique<TvxUniversalSyntaxProvider>())
{
}

// Defined here, where the provider classes are complete types, because unique_ptr needs that to
// delete what it holds.
TvxAutoSyntaxProvider::~TvxAutoSyntaxProvider() = default;

// From another auto provider, the inner class is taken over first and the inner settings after it,
// so that Assign runs between two inner providers of the same class. For a source of another type,
// or null, the cast gives null and just the base part runs.
void TvxAutoSyntaxProvider::Assign(QObject *ASource)
{
    if (auto *source = qobject_cast<TvxAutoSyntaxProvider *>(ASource)) {
        SetSyntaxProviderInternalClass(source->SyntaxProviderInternalClass());
        SyntaxProviderInternal()->Assign(source->SyntaxProviderInternal());
    }
    TvxBaseSyntaxProvider::Assign(ASource);
}

// Each forwarded call gets its target here. The result is not null, but it belongs to this object
// and is deleted when a detection or a change of class replaces it, so ask again instead of
// keeping the pointer.
TvxBaseSyntaxProvider *TvxAutoSyntaxProvider::SyntaxProviderInternal() const
{
    return fSyntaxProviderInternal ? fSyntaxProviderInternal.get() : fFallback.get();
}

// Gives the run-time class of the provider in use, since metaObject is virtual. With nothing
// detected or assigned that is the class of the fallback, not null.
TvxSyntaxProviderClass TvxAutoSyntaxProvider::SyntaxProviderInternalClass() const
{
    return SyntaxProviderInternal()->metaObject();
}

void TvxAutoSyntaxProvider::SetSyntaxProviderInternalClass(TvxSyntaxProviderClass AValue)
{
    // Compares with the provider in use, the fallback included: asking for the universal class
    // while nothing is detected or assigned creates no object, and the fallback goes on answering.
    // Null differs from any class in use, so it gets past this test and, below, drops the inner
    // provider and returns to the fallback.
    if (AValue == SyntaxProviderInternalClass())
        return;
    // The member is empty before the old provider is destroyed, so a call that reaches this object
    // meanwhile goes to the fallback. It also stays empty if creating the new provider throws.
    std::unique_ptr<TvxBaseSyntaxProvider> old = std::move(fSyntaxProviderInternal);
    old.reset();
    if (AValue)
        fSyntaxProviderInternal.reset(CreateSyntaxProvider(AValue));
}

// Chooses the inner provider anew, even if one is already in place. The class found by probing
// wins; if there is none, a new universal provider is set up for the server it recognises. Either
// way a detection that runs to its end leaves fSyntaxProviderInternal set, and one that throws
// leaves it empty.
void TvxAutoSyntaxProvider::DetectSyntaxProvider(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    const TDetectionLog closing(Log());
    // Dropped before probing, so calls made to this object during the detection are answered by
    // the fallback and not by the dialect of an earlier connection.
    fSyntaxProviderInternal.reset();

    // Without a metadata provider there is nothing to probe: the universal
    // dialect answers, for a server it does not know.
    TvxBaseMetadataProvider *metadata = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
    TvxSyntaxProviderClass detected = nullptr;
    // The list in fSyntaxProviders is handed to the detection when there is one; otherwise the
    // overload without a list is used. With no metadata provider neither runs, and the null class
    // leads to the universal branch below.
    if (metadata)
        detected = fSyntaxProviders ? DetectSyntaxProviderClass(*fSyntaxProviders, metadata, AConnection)
                                    : DetectSyntaxProviderClass(metadata, AConnection);
    if (detected) {
        Log().Debug(kDetect + QStringLiteral("detected syntax: ") + QString::fromLatin1(detected->className()));
        // Held in a local until the logger is set, so the member receives a provider that is ready
        // for use, and an exception on the way frees the new object.
        std::unique_ptr<TvxBaseSyntaxProvider> inner(CreateSyntaxProvider(detected));
        inner->SetLogger(Logger());
        fSyntaxProviderInternal = std::move(inner);
        return;
    }

    Log().Debug(kDetect + QStringLiteral("autodetection failed, use TvxUniversalSyntaxProvider"));
    // A new object and not fFallback: the server settings made below stay out of the fallback,
    // which has to remain neutral for the next detection.
    auto universal = std::make_unique<TvxUniversalSyntaxProvider>();
    universal->SetLogger(Logger());
    universal->SetAutoDetectServer(false);
    // The universal dialect still adapts to the server it recognises; it
    // keeps that server from now on.
    TvxUniversalSyntaxServerType server = ustUnknown;
    // Asking the server takes a metadata provider that can execute SQL. Without one the server
    // stays ustUnknown, and that value is stored below like a recognised one.
    if (metadata && metadata->CanExecSQL())
        server = universal->DetectServer(ASQLContext, AConnection);
    universal->SetPreferredServer(server);
    universal->SetUsedServer(server);
    // Called outside the test above, so it is reached with an unknown server too, and even with a
    // null ASQLContext.
    universal->DetectStringRules(ASQLContext, AConnection);
    // Stored as the last step, so the universal provider becomes visible to forwarded calls when
    // its server and string rules are settled.
    fSyntaxProviderInternal = std::move(universal);
}

// The gate of the catalog operations. The first call detects with its own context and connection;
// while IsSyntaxProviderDetected holds, later calls reuse the result, even if they pass another
// connection. To switch to a different server, call DetectSyntaxProvider directly.
TvxBaseSyntaxProvider *TvxAutoSyntaxProvider::Detected(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    if (!IsSyntaxProviderDetected())
        DetectSyntaxProvider(ASQLContext, AConnection);
    // Read after the detection, which may just have replaced the inner provider.
    return SyntaxProviderInternal();
}

// AppendLimitsForFieldsQuery is set on this object, but the inner provider builds the query from
// its own copy of the flag. Copying it before each query keeps the two in step, also when the
// inner provider was replaced or the flag changed since the last one.
TvxBaseSyntaxProvider *TvxAutoSyntaxProvider::ForFieldsQuery()
{
    TvxBaseSyntaxProvider *inner = SyntaxProviderInternal();
    inner->SetAppendLimitsForFieldsQuery(AppendLimitsForFieldsQuery());
    return inner;
}

// --- identifiers

TvxIdentCaseSensitivity TvxAutoSyntaxProvider::GetIdentCaseSens() const
{
    return SyntaxProviderInternal()->IdentCaseSens();
}

void TvxAutoSyntaxProvider::WriteIdentCaseSens(TvxIdentCaseSensitivity AValue)
{
    // The value is stored in the inner provider and goes away with it. Set it once the dialect is
    // settled, because a newly created inner provider starts with its own value.
    SyntaxProviderInternal()->SetIdentCaseSens(AValue);
}

// The opening quote, the closing quote and the set of quote characters all come from the inner
// provider. Read them together, with no detection in between, or they may belong to two dialects.
QString TvxAutoSyntaxProvider::GetQuoteBegin() const
{
    return SyntaxProviderInternal()->QuoteBegin();
}

QString TvxAutoSyntaxProvider::GetQuoteEnd() const
{
    return SyntaxProviderInternal()->QuoteEnd();
}

QString TvxAutoSyntaxProvider::GetIdentifierQuoteChars() const
{
    return SyntaxProviderInternal()->IdentifierQuoteChars();
}

// --- forwarded as they are

#define VX_AUTO_FORWARD(result, name, params, args, constness)                                                         \
    result TvxAutoSyntaxProvider::name params constness { return SyntaxProviderInternal()->name args; }

// Each line expands to a plain call, here return SyntaxProviderInternal()->GetScannerClass(). The
// parameters and the arguments stand in their own brackets so that their commas do not split the
// macro's arguments, and the last argument is left empty for a method that is not const. No
// detection is triggered: until one has run, the universal fallback answers. A virtual method
// added to the base class needs a line here too, or this provider answers with the base version
// and not with that of the dialect.
VX_AUTO_FORWARD(TvxBaseScannerClass, GetScannerClass, (), (), const)
VX_AUTO_FORWARD(TvxBaseParserClass, GetParserClass, (), (), const)
VX_AUTO_FORWARD(void, SetScannerParams, (TvxBaseScanner * AScanner), (AScanner), )
VX_AUTO_FORWARD(void, SetParserParams, (TvxBaseParser * AParser), (AParser), )
VX_AUTO_FORWARD(bool, IsValidIdentInternal, (const QString &AIdent), (AIdent), const)
VX_AUTO_FORWARD(std::vector<int>, GetStringTokenIds, (), (), const)
VX_AUTO_FORWARD(const TastNodeClass *, FindExtenderClass, (const TastNodeClass *ANodeClass, bool FromParent),
                (ANodeClass, FromParent), const)
VX_AUTO_FORWARD(void, GetStarAggregateNames, (QStringList & Names), (Names), )
VX_AUTO_FORWARD(void, Get1ParamAggregateNames, (QStringList & Names), (Names), )
VX_AUTO_FORWARD(void, GetPrefixed1ParamAggregateNames, (QStringList & Names), (Names), )
VX_AUTO_FORWARD(void, GetBuiltinFunctionNames, (QStringList & Names), (Names), )
VX_AUTO_FORWARD(void, GetComparisonOperators, (QStringList & sl), (sl), )
VX_AUTO_FORWARD(void, GetUnionOperatorsList, (QStringList & sl), (sl), )
VX_AUTO_FORWARD(int, FindFieldInFieldsList, (TSQLObjectColumn * AField, TvxMetadataFieldsList *AFieldsList),
                (AField, AFieldsList), )
VX_AUTO_FORWARD(int, IsColumnOfDBObject, (TSQLObjectColumn * Column, TSQLDatabaseObject *DBObject), (Column, DBObject), )
VX_AUTO_FORWARD(void, ConnectionChanged, (TvxBaseMetadataProvider * AMetadataProvider), (AMetadataProvider), )

VX_AUTO_FORWARD(bool, IsSupportANSIJoins, (), (), const)
VX_AUTO_FORWARD(bool, IsForceBinaryANSIJoins, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportOracleJoins, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportTransactSQLJoins, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportCrossJoin, (), (), const)
VX_AUTO_FORWARD(bool, IsUniversalExpressions, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportAllTableFieldsSelection, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportViews, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportProcedures, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportSynonyms, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportUnions, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportBracketsInUnions, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportDerivedTables, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportCTE, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportRecursiveCTE, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportNullOrdering, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportSubQueryUnions, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportSubQueryBracketsInUnions, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportSubQueryDerivedTables, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportSubQueryCTE, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportDatabases, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportSchemas, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportEmptyBracketsInStoredProcs, (), (), const)
VX_AUTO_FORWARD(bool, IsOuterKeywordInLinksMandatory, (), (), const)
VX_AUTO_FORWARD(bool, IsInnerKeywordInLinksMandatory, (), (), const)
VX_AUTO_FORWARD(bool, IsAsKeywordInExpressionAliasMandatory, (), (), const)
VX_AUTO_FORWARD(bool, IsAsKeywordInObjectAliasMandatory, (), (), const)

VX_AUTO_FORWARD(QString, GetUpperCaseFunctionName, (), (), const)
VX_AUTO_FORWARD(QString, GetEditPropsFormClass, (QObject * ForObj), (ForObj), )
VX_AUTO_FORWARD(QString, ServerName, (), (), const)
VX_AUTO_FORWARD(TvxSyntaxSupportConectedServer, IsSupportConnectedServer,
                (TvxBaseMetadataProvider * AMetadataProvider, QObject *AConnection), (AMetadataProvider, AConnection), )

VX_AUTO_FORWARD(void, NotifyMetadataObjectsLoaded,
                (QObject * AConnection, TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                 TSQLQualifiedName *ADatabase),
                (AConnection, AMetadataContainer, AMetadataFilter, ADatabase), )
VX_AUTO_FORWARD(TastTokenIdentifier *, GetEmptySchemaName, (TvxBaseSQLContext * ASQLContext), (ASQLContext), )
VX_AUTO_FORWARD(QString, CreateWrapperForStoredProc, (const QString &AStoredProcCallExpression),
                (AStoredProcCallExpression), )
VX_AUTO_FORWARD(void, BeginBuildWrapperForStoredProc, (TSQLBuilder * ABuilder, TSQLBuilderSelectFormat *AFormat),
                (ABuilder, AFormat), )
VX_AUTO_FORWARD(void, EndBuildWrapperForStoredProc, (TSQLBuilder * ABuilder, TSQLBuilderSelectFormat *AFormat),
                (ABuilder, AFormat), )
VX_AUTO_FORWARD(bool, IsVariablePrecisionType, (const QString &ATypeName), (ATypeName), )
VX_AUTO_FORWARD(int, GetDefaultTypePrecision, (const QString &ATypeName), (ATypeName), )
VX_AUTO_FORWARD(int, GetDefaultTypeScale, (const QString &ATypeName), (ATypeName), )
VX_AUTO_FORWARD(bool, IsFixedSizeType, (const QString &ATypeName), (ATypeName), )
VX_AUTO_FORWARD(bool, CanDetectServerVersion, (), (), const)
VX_AUTO_FORWARD(void, DoDetectServerVersion, (TvxBaseMetadataProvider * AMetadataProvider, QObject *AConnection),
                (AMetadataProvider, AConnection), )
VX_AUTO_FORWARD(bool, IsSupportLimitOffset, (), (), const)
VX_AUTO_FORWARD(bool, IsSupportLimitCount, (), (), const)
VX_AUTO_FORWARD(bool, IsBackslashEscapeInStrings, (), (), const)
VX_AUTO_FORWARD(TSQLSubSelectStatement *, TransformQueryLimits,
                (TSQLSelectStatement * AQuery, const QString &ALimitOffset, const QString &ALimitCount),
                (AQuery, ALimitOffset, ALimitCount), )
VX_AUTO_FORWARD(QString, GetDateString, (const QDate &ADate), (ADate), )
VX_AUTO_FORWARD(QString, GetDate, (TSQLExpressionItem * AParsedExpression), (AParsedExpression), )
VX_AUTO_FORWARD(bool, TryParseDate, (const QString &ADateString, QDate &ADate), (ADateString, ADate), )
VX_AUTO_FORWARD(QString, GetTimeString, (const QTime &ATime), (ATime), )
VX_AUTO_FORWARD(QString, GetTime, (TSQLExpressionItem * AParsedExpression), (AParsedExpression), )
VX_AUTO_FORWARD(bool, TryParseTime, (const QString &ATimeString, QTime &ATime), (ATimeString, ATime), )
VX_AUTO_FORWARD(QString, GetDateTimeString, (const QDateTime &ADateTime), (ADateTime), )
VX_AUTO_FORWARD(QString, GetDateTime, (TSQLExpressionItem * AParsedExpression), (AParsedExpression), )
VX_AUTO_FORWARD(bool, TryParseDateTime, (const QString &ADateTimeString, QDateTime &ADateTime),
                (ADateTimeString, ADateTime), )
VX_AUTO_FORWARD(QString, QuoteDateLiteral, (const QString &ADate), (ADate), )

#undef VX_AUTO_FORWARD

bool TvxAutoSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    // Cleared first, so text left over from an earlier call does not pass for a limit when the
    // inner provider finds none and leaves the strings alone.
    ALimitOffset.clear();
    ALimitCount.clear();
    return SyntaxProviderInternal()->GetQueryLimits(AQuery, ALimitOffset, ALimitCount);
}

// --- fields queries

QString TvxAutoSyntaxProvider::GetQueryToLoadFieldsForObject(const QString &AFieldName,
                                                             const QString &AObjectExpression)
{
    // The fields queries get neither a context nor a connection, so they cannot start a detection.
    // Before one has run, the text is in the fallback's syntax.
    return ForFieldsQuery()->GetQueryToLoadFieldsForObject(AFieldName, AObjectExpression);
}

QString TvxAutoSyntaxProvider::GetQueryToLoadFieldsForTable(const QString &AFieldName, const QString &ATableName)
{
    return ForFieldsQuery()->GetQueryToLoadFieldsForTable(AFieldName, ATableName);
}

QString TvxAutoSyntaxProvider::GetQueryToLoadFieldsForView(const QString &AFieldName, const QString &AViewName)
{
    return ForFieldsQuery()->GetQueryToLoadFieldsForView(AFieldName, AViewName);
}

QString TvxAutoSyntaxProvider::GetQueryToLoadFieldsForProcedure(const QString &AFieldName,
                                                                const QString &AProcedureExpression,
                                                                const QString &AParams)
{
    // AParams is passed on as it came; how it is joined to AProcedureExpression is up to the
    // dialect.
    return ForFieldsQuery()->GetQueryToLoadFieldsForProcedure(AFieldName, AProcedureExpression, AParams);
}

QString TvxAutoSyntaxProvider::GetQueryToLoadFieldsForSynonym(const QString &AFieldName, const QString &ASynonymName)
{
    return ForFieldsQuery()->GetQueryToLoadFieldsForSynonym(AFieldName, ASynonymName);
}

// --- catalog operations: detect first

#define VX_AUTO_DETECT_FIRST(result, name, params, args)                                                               \
    result TvxAutoSyntaxProvider::name params { return Detected(ASQLContext, AConnection)->name args; }

// Each line expands to Detected(ASQLContext, AConnection)->GetServersList(...) or the like. The
// macro body uses those two names literally, so a method listed here must have parameters called
// exactly ASQLContext and AConnection. The inner provider then receives the caller's own arguments
// and works directly on the lists and metadata objects passed in. A new operation that reads the
// catalog belongs in this group; with the plain forwarding macro it could run on the fallback
// before the server's dialect is known.
VX_AUTO_DETECT_FIRST(void, GetServersList,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AServersList),
                     (ASQLContext, AConnection, AServersList))
VX_AUTO_DETECT_FIRST(void, GetDatabasesList,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                      TSQLQualifiedName *AServer),
                     (ASQLContext, AConnection, ADatabasesList, AServer))
VX_AUTO_DETECT_FIRST(void, LoadMetadataObjects,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                      TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase),
                     (ASQLContext, AConnection, AMetadataContainer, AMetadataFilter, ADatabase))
VX_AUTO_DETECT_FIRST(void, LoadMetadataRelations,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                      TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase),
                     (ASQLContext, AConnection, AMetadataContainer, AMetadataFilter, ADatabase))
VX_AUTO_DETECT_FIRST(void, LoadMetadataForTable,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataTable *AMetadataTable),
                     (ASQLContext, AConnection, AMetadataTable))
VX_AUTO_DETECT_FIRST(void, LoadMetadataForView,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataView *AMetadataView),
                     (ASQLContext, AConnection, AMetadataView))
VX_AUTO_DETECT_FIRST(void, LoadMetadataForProcedure,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataProcedure *AMetadataProcedure),
                     (ASQLContext, AConnection, AMetadataProcedure))
VX_AUTO_DETECT_FIRST(void, LoadMetadataForSynonym,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataSynonym *AMetadataSynonym),
                     (ASQLContext, AConnection, AMetadataSynonym))
VX_AUTO_DETECT_FIRST(void, LoadFieldsForQuery,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, const QString &AQuery,
                      TvxMetadataFieldsList *AFieldsList),
                     (ASQLContext, AConnection, AQuery, AFieldsList))
VX_AUTO_DETECT_FIRST(void, LoadFieldsForObjectFromServer,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataObject *AMetadataObject),
                     (ASQLContext, AConnection, AMetadataObject))
VX_AUTO_DETECT_FIRST(void, LoadFieldsForTableFromServer,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataTable *AMetadataTable),
                     (ASQLContext, AConnection, AMetadataTable))
VX_AUTO_DETECT_FIRST(void, LoadFieldsForViewFromServer,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataView *AMetadataView),
                     (ASQLContext, AConnection, AMetadataView))
VX_AUTO_DETECT_FIRST(void, LoadParamsForProcedureFromServer,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataProcedure *AMetadataProcedure),
                     (ASQLContext, AConnection, AMetadataProcedure))
VX_AUTO_DETECT_FIRST(void, LoadFieldsForProcedureFromServer,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataProcedure *AMetadataProcedure),
                     (ASQLContext, AConnection, AMetadataProcedure))
VX_AUTO_DETECT_FIRST(void, LoadFieldsForSynonymFromServer,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection, TvxMetadataSynonym *AMetadataSynonym),
                     (ASQLContext, AConnection, AMetadataSynonym))
VX_AUTO_DETECT_FIRST(TSQLQualifiedName *, GetDefaultDatabaseName, (TvxBaseSQLContext * ASQLContext, QObject *AConnection),
                     (ASQLContext, AConnection))
VX_AUTO_DETECT_FIRST(void, GetDefaultSchemaNames,
                     (TvxBaseSQLContext * ASQLContext, QObject *AConnection,
                      TSQLIdentifiersCollection *ADefaultSchemaNames),
                     (ASQLContext, AConnection, ADefaultSchemaNames))

#undef VX_AUTO_DETECT_FIRST
