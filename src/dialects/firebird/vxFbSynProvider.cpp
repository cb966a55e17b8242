/*
 * Connects the Firebird dialect to the SQL engine: it supplies scanner and parser, answers what
 * the server supports, loads the catalog and pages queries. One stored version drives both the
 * parser's number and the answers that differ by release. While detection is on, a load of objects
 * or relations first asks the server for its version; storing the result switches detection off.
 * Those loads try the Firebird catalog first and fall back to the base class when it returns
 * false. Paging works on a clone of the statement.
 */
#include "dialects/firebird/vxFbSynProvider.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/firebird/FBNodes.h"
#include "dialects/firebird/FBPars.h"
#include "dialects/firebird/FBScan.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

#include <memory>

TvxFirebirdSyntaxProvider::TvxFirebirdSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    RegisterFirebirdExtenders(this);
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select first 1 {0} from {1} a"));
}

void TvxFirebirdSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    // The version is copied last and through the setter, so that it also settles the detection
    // flag. A source of another class leaves the version as the base assignment left it.
    if (auto *source = qobject_cast<TvxFirebirdSyntaxProvider *>(ASource))
        SetServerVersion(source->ServerVersion());
}

void TvxFirebirdSyntaxProvider::SetServerVersion(TvxFirebirdVersion AValue)
{
    // This test ends the mutual recursion with WriteDetectServerVersion. Going from 3.0 to Auto,
    // the field is set, the flag is written as true, and that calls back here with Auto, which now
    // equals the field and returns. The field must therefore be stored before the flag is written.
    if (AValue == fServerVersion)
        return;
    fServerVersion = AValue;
    WriteDetectServerVersion(AValue == svFirebirdAuto);
    SendNotifications();
}

void TvxFirebirdSyntaxProvider::SetServerVersionOrdinal(int AValue)
{
    // Out-of-range numbers are clamped: -1 becomes 0 (svFirebird1) and 9 becomes 6
    // (svFirebirdAuto).
    SetServerVersion(static_cast<TvxFirebirdVersion>(qBound(0, AValue, int(svFirebirdAuto))));
}

void TvxFirebirdSyntaxProvider::WriteDetectServerVersion(bool AValue)
{
    TvxBaseSyntaxProvider::WriteDetectServerVersion(AValue);
    // Keeps the flag and the version in step: detection on means Auto. Switching it off while the
    // version is still Auto needs a concrete version, and 4.0 is taken; a version already chosen
    // stays.
    if (DetectServerVersion())
        SetServerVersion(svFirebirdAuto);
    else if (fServerVersion == svFirebirdAuto)
        SetServerVersion(svFirebird4);
}

// These numbers rise with the release and can be compared, which the enum does not allow for Auto,
// its highest value. Auto gives 20 here, so a test for 30 or more fails for it, while Since2()
// holds for it by enum order.
int TvxFirebirdSyntaxProvider::ParserServerVersion(TvxFirebirdVersion AVersion)
{
    switch (AVersion) {
    case svFirebird1: return 10;
    case svFirebird1_5: return 15;
    case svFirebird2_5: return 25;
    case svFirebird3: return 30;
    case svFirebird4: return 40;
    default: return 20; // 2.0 and Auto
    }
}

TvxFirebirdVersion TvxFirebirdSyntaxProvider::VersionOfNumber(int ANumber)
{
    // No case gives Auto, so storing the result through SetServerVersion switches detection off. A
    // number such as 40 or 50 takes the default.
    switch (ANumber) {
    case 20: return svFirebird2;
    case 25: return svFirebird2_5;
    case 30: return svFirebird3;
    default: return svFirebird4;
    }
}

TvxBaseScannerClass TvxFirebirdSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<FBScanner>();
}

TvxBaseParserClass TvxFirebirdSyntaxProvider::GetParserClass() const
{
    return vxParserClass<FBParser>();
}

void TvxFirebirdSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    AParser->ServerVersion = ParserServerVersion(fServerVersion);
}

std::vector<int> TvxFirebirdSyntaxProvider::GetStringTokenIds() const
{
    // The scanner gives x'...' literals a kind of their own, so both kinds have to be listed.
    return {fbtkString, fbtkHexString};
}

void TvxFirebirdSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Count");
}

void TvxFirebirdSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    // The answer is empty because the aggregates with one argument are listed by
    // GetPrefixed1ParamAggregateNames instead.
    Names.clear();
}

void TvxFirebirdSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Avg") << QStringLiteral("Count") << QStringLiteral("Max") << QStringLiteral("Min")
          << QStringLiteral("Sum");
    if (Since2())
        Names << QStringLiteral("List");
}

void TvxFirebirdSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    // The names are appended to what the list already holds, while the aggregate and operator
    // getters clear it first. The list does not depend on the server version.
    for (const char *name :
         {"Abs", "ACos", "ACosh", "ASCII_Char", "ASCII_Val", "ASin", "ASinh", "ATan", "ATan2", "ATanh", "Avg", "As",
          "Base64_Decode", "Base64_Encode", "Bin_And", "Bin_Not", "Bin_Or", "Bin_Shl", "Bin_Shr", "Bin_Xor",
          "Bit_Length", "Blob_Append", "Case", "Cast", "Coalesce", "Count", "Ceil", "Ceiling", "Char_Length",
          "Character_Length", "Char_To_UUID", "Cos", "CosH", "Cot", "Compare_Decfloat", "Crypt_Hash",
          "Normalize_Decfloat", "Distinct", "Date", "Day", "Decimal", "Decrypt", "DateAdd", "DateDiff", "Decode",
          "Encrypt", "Exp", "Extract", "First_Day", "Floor", "Gen_UUID", "Gen_ID", "Hash", "Hex_Decode",
          "Hex_Encode", "Hour", "IF", "IIF", "IN", "Like", "Integer", "Last_Day", "Left", "Ln", "Log", "Log10",
          "Lower", "LPad", "Minute", "Month", "NullIF", "MaxValue", "MinValue", "Min", "Max", "Make_DBKey", "Mod",
          "Octet_Length", "Overlay", "Pi", "Position", "Power", "Quantize", "Rand", "RDB$ERROR",
          "RDB$GET_TRANSACTION_CN", "RDB$ROLE_IN_USE", "RDB$SYSTEM_PRIVILEGE", "Replace", "Reverse", "Right",
          "Round", "RPad", "Rsa_Private", "Rsa_Public", "Rsa_Encrypt", "Rsa_Decrypt", "Rsa_Sign_Hash",
          "Rsa_Verify_Hash", "Sign", "Sin", "SinH", "SqRt", "SubString", "Sum", "Second", "Millisecond", "Tan",
          "TanH", "Totalorder", "Trim", "Trunc", "Time", "Then", "Timestamp", "Upper", "UUID_To_Char", "VarChar",
          "Week", "WeekDay", "When", "Where", "While", "Year", "Yearday"})
        Names << QString::fromLatin1(name);
}

void TvxFirebirdSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    sl.clear();
    sl << QStringLiteral("=") << QStringLiteral("<") << QStringLiteral(">") << QStringLiteral("<=")
       << QStringLiteral(">=") << QStringLiteral("!<") << QStringLiteral("!>") << QStringLiteral("<>")
       << QStringLiteral("!=");
}

bool TvxFirebirdSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    return !IBIsCharacterType(ATypeName);
}

QString TvxFirebirdSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    if (ForObj) {
        // Classes are matched by name through the meta-object, so derived classes match too and
        // their headers are not needed here. A null object goes to the base class.
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsFbForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxFirebirdSyntaxProvider::ServerName() const
{
    return QStringLiteral("Firebird");
}

// --- connection and catalog ----------------------------------------------------------

TvxSyntaxSupportConectedServer TvxFirebirdSyntaxProvider::IsSupportConnectedServer(
    TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    const TvxSyntaxSupportConectedServer answer = FirebirdIsSupportConnectedServer(AMetadataProvider, AConnection);
    // Only scsDontKnow passes the question on to the base class; a definite answer from the
    // Firebird check is final.
    if (answer != scsDontKnow)
        return answer;
    return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
}

void TvxFirebirdSyntaxProvider::DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    // A null context is allowed and hands on a null metadata provider. Once a version has been
    // stored the flag is off, so later loads skip this step.
    if (DetectServerVersion())
        DoDetectServerVersion(ASQLContext ? ASQLContext->MetadataProvider() : nullptr, AConnection);
}

void TvxFirebirdSyntaxProvider::DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    TvxBaseSyntaxProvider::DoDetectServerVersion(AMetadataProvider, AConnection);
    // The setter does more than store the version: a result of 25 becomes svFirebird2_5 and also
    // switches detection off. The base class runs first, while detection is still on.
    SetServerVersion(VersionOfNumber(FirebirdDoDetectServerVersion(AMetadataProvider, AConnection)));
}

void TvxFirebirdSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                    TvxMetadataContainer *AMetadataContainer,
                                                    TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    // True means the catalog was read and nothing more is to be done. The Firebird function takes
    // the database before the filter, the base method the filter before the database.
    if (FirebirdLoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxFirebirdSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                      TvxMetadataContainer *AMetadataContainer,
                                                      TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (FirebirdLoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

void TvxFirebirdSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                              TvxMetadataObject *AMetadataObject)
{
    // The context, a metadata provider able to run SQL and the object are all required. Unlike the
    // two loaders above, this one neither detects the version nor falls back to the base class.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    FirebirdLoadFieldsForObject(ASQLContext, AConnection, AMetadataObject);
}

// --- paging ------------------------------------------------------------------------

bool TvxFirebirdSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset,
                                               QString &ALimitCount)
{
    // Both outputs are cleared first, so an answer of false leaves them empty and not with the
    // caller's old text.
    ALimitOffset.clear();
    ALimitCount.clear();
    TSQLSubQuerySelectExpression *q = IBSingleSelect(AQuery);
    auto *extender = IBExtender<TIBSQLSubQuerySelectExpressionExtender>(q);
    if (!extender || !extender->First)
        return false;
    TSQLBuilder *builder = AQuery->SQLContext()->SQLBuilderExpressionForServer();
    // FIRST 10 SKIP 20 gives the count "10" and the offset "20". FIRST alone leaves the offset
    // empty and still returns true.
    if (extender->First->Count)
        ALimitCount = extender->First->Count->SimpleSQL(builder);
    if (extender->First->Skip)
        ALimitOffset = extender->First->Skip->SimpleSQL(builder);
    return true;
}

TSQLSubSelectStatement *TvxFirebirdSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                        const QString &ALimitOffset,
                                                                        const QString &ALimitCount)
{
    if (!AQuery)
        return nullptr;
    // The values first: a bad one leaves nothing behind.
    vxRequireLimitNumbers(ALimitOffset, ALimitCount);
    const QString offsetText = ALimitOffset.trimmed();
    const QString countText = ALimitCount.trimmed();
    // SKIP is only written inside the clause that holds the count, so an offset of "20" with an
    // empty count is refused. This happens before the clone is made.
    if (!offsetText.isEmpty() && countText.isEmpty())
        throw EvxSQLError(VXQB_MSG("vxQBLimitOffsetNeedsCount",
                                   "A row offset needs a row count on this server: \"%s\"")
                              .replace(QStringLiteral("%s"), offsetText),
                          offsetText);
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // The smart pointer owns the copy until the end, so an exception in a later step frees it.
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    result->RestoreColumnPrefixRecursive(true);
    // FIRST needs a single SELECT block to sit on, which a union lacks. The tree is released to
    // WrapQuery and the wrapped statement it returns is owned in its place.
    if (!IBSingleSelect(result.get()))
        result.reset(WrapQuery(result.release(), true));
    // The block is looked up only now, since wrapping may have put a new outer SELECT in place.
    TSQLSubQuerySelectExpression *q = IBSingleSelect(result.get());
    // A page takes the place of the statement's own ROWS or OFFSET / FETCH:
    // the server refuses FIRST / SKIP beside either.
    if (!countText.isEmpty()) {
        if (auto *statement = IBExtender<TIBSQLSelectStatementExtender>(result.get()))
            statement->Rows.Set(static_cast<TSQLSubQueryRowsClause *>(nullptr));
        result->ResultOffset.Set(static_cast<TSQLResultOffsetClause *>(nullptr));
        result->FetchFirst.Set(static_cast<TSQLFetchFirstClause *>(nullptr));
    }
    if (auto *extender = IBExtender<TIBSQLSubQuerySelectExpressionExtender>(q)) {
        // The old FIRST / SKIP goes even when no count is given, so empty limits yield a copy
        // without them, while its ROWS or OFFSET / FETCH stay. With count 10 and offset 20,
        // "select a from t" becomes "select first 10 skip 20 a from t".
        extender->First.Set(static_cast<TSQLSubQueryFirstSkipClause *>(nullptr));
        if (!countText.isEmpty()) {
            TvxOwned<TSQLSubQueryFirstSkipClause> first = TSQLSubQueryFirstSkipClause::New(context);
            first->Count.Set(vxLimitNumber(context, countText));
            if (!offsetText.isEmpty())
                first->Skip.Set(vxLimitNumber(context, offsetText));
            extender->First.Set(std::move(first));
        }
    }
    TastNodesList cte, sources;
    // The fixup comes last so that it sees the tree in its final shape, with any wrapper and the
    // new limits.
    result->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    return result.release();
}

void RegisterFirebirdSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // The class is registered by its meta-object, not as an instance. Creating one through
    // QMetaObject::newInstance depends on the constructor staying Q_INVOKABLE.
    ARegistry->RegisterSyntaxProvider(&TvxFirebirdSyntaxProvider::staticMetaObject);
}
