/*
 * Adapts the general syntax provider to Informix: it supplies the scanner and parser, the server's
 * metadata and the paging of queries. Two settings, the server version and whether double quotes
 * delimit names, are copied into the parser or scanner before a parse and can be detected from a
 * live connection. Most metadata methods try an Informix query first and fall back to the base
 * class when it gives no answer. Paging is read from and written to an extender on the query's
 * single select block, and a query with no such block is wrapped first.
 */
#include "dialects/informix/vxInformixSynProvider.h"

#include <memory>

#include "core/vxASTStatements.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/informix/INFORMIXNodes.h"
#include "dialects/informix/INFORMIXPars.h"
#include "dialects/informix/INFORMIXScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

namespace {

// The only block of a statement, nil when it has several parts or its part
// is no plain block.
TSQLSubQuerySelectExpression *SingleSelect(TSQLSubSelectStatement *AStatement)
{
    // A missing statement counts as one without a block, so callers need no null test of their
    // own. Items(0) is read only once the count is known to be 1.
    if (!AStatement || AStatement->Count() != 1)
        return nullptr;
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
}

} // namespace

// Registers the dialect's extenders at construction, before the provider is used. The paging
// methods look for their values in such an extender, not in the select expression itself.
TvxInformixSyntaxProvider::TvxInformixSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    RegisterInformixExtenders(this);
    // Unquoted names are compared without regard to case.
    SetIdentCaseSens(icsNonSensitive);
}

// A source of another class, or a null one, fails the cast, and the two Informix settings then
// keep their values. The setters are used so that listeners hear of each value that differs.
void TvxInformixSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    if (auto *source = qobject_cast<TvxInformixSyntaxProvider *>(ASource)) {
        SetServerVersion(source->ServerVersion());
        SetSupportQuotedIdentifiers(source->SupportQuotedIdentifiers());
    }
}

// Setting the present value again returns early and notifies nobody. The new value is stored
// before the notification, so listeners that read it back see the new one.
void TvxInformixSyntaxProvider::SetServerVersion(TvxInformixVersion AValue)
{
    if (fServerVersion == AValue)
        return;
    fServerVersion = AValue;
    SendNotifications();
}

// Clamps before the cast, so that no number outside the enum gets in: -1 becomes ordinal 0, and a
// value above svInformixDS11 becomes svInformixDS11.
void TvxInformixSyntaxProvider::SetServerVersionOrdinal(int AValue)
{
    SetServerVersion(static_cast<TvxInformixVersion>(qBound(0, AValue, int(svInformixDS11))));
}

// Takes a release number, not an ordinal. The ends are open: 7, 0 and negative numbers give
// svInformixDS8, while 12 and 14 give svInformixDS11.
TvxInformixVersion TvxInformixSyntaxProvider::VersionOfNumber(int ANumber)
{
    if (ANumber <= 8)
        return svInformixDS8;
    if (ANumber == 9)
        return svInformixDS9;
    if (ANumber == 10)
        return svInformixDS10;
    return svInformixDS11;
}

// This setting also decides the quote characters for names and the kinds that count as strings, so
// the notification matters to code that keeps either of them.
void TvxInformixSyntaxProvider::SetSupportQuotedIdentifiers(bool AValue)
{
    if (fSupportQuotedIdentifiers == AValue)
        return;
    fSupportQuotedIdentifiers = AValue;
    SendNotifications();
}

// The answer goes through the setter, so listeners are told only when the server disagrees with
// the present setting.
void TvxInformixSyntaxProvider::DoDetectSupportQuotedIdentifiers(TvxBaseMetadataProvider *AMetadataProvider,
                                                                 QObject *AConnection)
{
    SetSupportQuotedIdentifiers(CalcInformixSupportQuotedIdentifiers(AMetadataProvider, AConnection));
}

// The two parameter methods below cast to this class. A scanner of an unrelated class would fail
// the cast and never learn how to read "text".
TvxBaseScannerClass TvxInformixSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<INFORMIXScanner>();
}

TvxBaseParserClass TvxInformixSyntaxProvider::GetParserClass() const
{
    return vxParserClass<INFORMIXParser>();
}

// The base class sees the parser first, even a null one; the Informix values are set only on a
// real parser.
void TvxInformixSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    if (!AParser)
        return;
    // The enum counts from 0 and the parser from 8, so ordinal 0 becomes 8. Reordering the enum
    // would change the numbers given here.
    AParser->ServerVersion = static_cast<int>(fServerVersion) + 8;
    AParser->DoubleQuotedIdentifiers = fSupportQuotedIdentifiers;
    // The scanner (perhaps kept from an earlier parse) reads "text" as this
    // parse must: the tokens of the text are read after this.
    if (auto *scanner = dynamic_cast<INFORMIXScanner *>(AParser->GetScanner()))
        scanner->SetQuotedStrings(!fSupportQuotedIdentifiers);
}

// The flag is inverted on the way: the provider says that quotes delimit names, the scanner asks
// whether they delimit strings. SetParserParams sets the same value, and the two must agree.
void TvxInformixSyntaxProvider::SetScannerParams(TvxBaseScanner *AScanner)
{
    TvxBaseSyntaxProvider::SetScannerParams(AScanner);
    if (auto *scanner = dynamic_cast<INFORMIXScanner *>(AScanner))
        scanner->SetQuotedStrings(!fSupportQuotedIdentifiers);
}

// Where quotes delimit names, only 'text' is a string, and listing ifxkQuotedIdentifier would make
// names count as strings.
std::vector<int> TvxInformixSyntaxProvider::GetStringTokenIds() const
{
    if (fSupportQuotedIdentifiers)
        return {ifxkString};
    // A scanner made before the setting changed still gives "text" as a
    // quoted identifier: it is a string all the same.
    return {ifxkString, ifxkQuotedIdentifier, ifxkDoubleQuotedText};
}

// Empty where quotes delimit strings, because a name written as "x" would there be read back as a
// string. GetQuoteEnd must follow the same condition, or names would be quoted on one side only.
QString TvxInformixSyntaxProvider::GetQuoteBegin() const
{
    return fSupportQuotedIdentifiers ? QStringLiteral("\"") : QString();
}

QString TvxInformixSyntaxProvider::GetQuoteEnd() const
{
    return fSupportQuotedIdentifiers ? QStringLiteral("\"") : QString();
}

// Replaces what the list held, as the next two methods do, while GetBuiltinFunctionNames adds to
// it.
void TvxInformixSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Count");
}

void TvxInformixSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
}

// Count is here as well as in the star list because it takes both forms, COUNT(*) and COUNT(x).
void TvxInformixSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Avg") << QStringLiteral("Count") << QStringLiteral("Max") << QStringLiteral("Min")
          << QStringLiteral("Sum") << QStringLiteral("Range") << QStringLiteral("StdEv") << QStringLiteral("Variance");
}

// The base class fills the list first and the Informix names are appended after its own.
// Duplicates are not looked for.
void TvxInformixSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    for (const char *name :
         {"Abs",         "Ceil",          "Floor",         "Greatest",         "Least",           "Mod",
          "Pow",         "Power",         "Root",          "Round",            "Trunc",           "SqRt",
          "Ifx_Bit_LeftShift", "Ifx_Bit_RightShift", "Cardinality", "DBInfo",   "Encrypt_AES",     "Encrypt_TDES",
          "Decrypt_Char", "Decrypt_Binary", "GetHint",     "Exp",              "Ln",              "LogN",
          "Log10",       "Hex",           "Len",           "Length",           "Char_Length",     "Character_Length",
          "Octet_Length", "SecLabel_To_Char", "SecLabel_By_Comp", "SecLabel_By_Name", "Sign",      "FileToBlob",
          "FileToClob",  "LoToFile",      "LoCopy",        "Add_Months",       "Date",            "Day",
          "Month",       "Quarter",       "WeekDay",       "Year",             "Months_Between",  "Last_Day",
          "Next_Day",    "Extend",        "MDY",           "To_Char",          "To_Date",         "To_Number",
          "Cos",         "CosH",          "Sin",           "SinH",             "Tan",             "TanH",
          "ACos",        "ACosH",         "ASin",          "ASinH",            "ATan",            "ATanH",
          "ATan2",       "Degrees",       "Radians",       "Concat",           "ASCII",           "Trim",
          "LTrim",       "RTrim",         "Space",         "Reverse",          "Replace",         "LPad",
          "RPad",        "Chr",           "Upper",         "Lower",            "InitCap",         "CharIndex",
          "InStr",       "Left",          "Right",         "SubStr",           "SubStrB",         "SubString",
          "SubString_Index", "Format_Units", "Ifx_Allow_NewLine"})
        Names << QString::fromLatin1(name);
}

QString TvxInformixSyntaxProvider::GetDatabaseNameSeparator() const
{
    return QStringLiteral(":");
}

// False for the character types listed, true for anything else. The whole name is compared in any
// letter case, so "VARCHAR" gives false and "integer" true. The name must come without its length,
// as "varchar(20)" matches no entry.
bool TvxInformixSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    static const char *const sized[] = {"char",      "character",           "nchar",   "national char",
                                        "national character", "nvarchar", "varchar", "char varying",
                                        "character varying"};
    for (const char *n : sized)
        if (ATypeName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// Tests by class name, so this code needs no header of either class, and derived classes match
// too. A null object goes straight to the base class.
QString TvxInformixSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxInformixSyntaxProvider::ServerName() const
{
    return QStringLiteral("Informix");
}

// --- the server and its catalog --------------------------------------------------------

TvxSyntaxSupportConectedServer
TvxInformixSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    // A provider is required here, unlike in DoDetectServerVersion, which accepts null. The base
    // class is asked only when the Informix check cannot tell; a clear yes or no is final.
    VX_ASSERT(AMetadataProvider != nullptr);
    const TvxSyntaxSupportConectedServer answer = InformixIsSupportConnectedServer(AMetadataProvider, AConnection);
    if (answer != scsDontKnow)
        return answer;
    return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
}

// Without a provider that can run SQL, the version and the quote setting keep their present
// values. Otherwise both are read from the server, each through its setter.
void TvxInformixSyntaxProvider::DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    TvxBaseSyntaxProvider::DoDetectServerVersion(AMetadataProvider, AConnection);
    if (!AMetadataProvider || !AMetadataProvider->CanExecSQL())
        return;
    SetServerVersion(VersionOfNumber(InformixDoDetectServerVersion(AMetadataProvider, AConnection)));
    DoDetectSupportQuotedIdentifiers(AMetadataProvider, AConnection);
}

// The methods that load schemas, objects, relations and fields call this before their own queries,
// so these run with the detected settings. A null context becomes a null provider, which
// DoDetectServerVersion accepts. GetDatabasesList and GetDefaultDatabaseName do not call it.
void TvxInformixSyntaxProvider::DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    if (DetectServerVersion())
        DoDetectServerVersion(ASQLContext ? ASQLContext->MetadataProvider() : nullptr, AConnection);
}

// The Informix query is tried only when no server is named, since it has no parameter for one.
// With a server name, or when the query reports false, the base class does the work.
void TvxInformixSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    if (IsQualifiedNameEmpty(AServer) && InformixGetDatabasesList(ASQLContext, AConnection, ADatabasesList))
        return;
    TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, ADatabasesList, AServer);
}

// A true result from the Informix query ends the call. The base class runs only after false, so
// the list is not filled twice on success.
void TvxInformixSyntaxProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               TSQLIdentifiersCollection *ASchemasList,
                                               TSQLQualifiedName *AFromDatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (InformixGetSchemasList(ASQLContext, AConnection, ASchemasList, AFromDatabase))
        return;
    TvxBaseSyntaxProvider::GetSchemasList(ASQLContext, AConnection, ASchemasList, AFromDatabase);
}

// Uses the same query as GetSchemasList with no database given, so the schemas it returns all
// serve as default names.
void TvxInformixSyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                      TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    DetectStep(ASQLContext, AConnection);
    if (InformixGetSchemasList(ASQLContext, AConnection, ADefaultSchemaNames, nullptr))
        return;
    TvxBaseSyntaxProvider::GetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames);
}

// A null result means that the Informix query found no name, and only then is the base class
// asked.
TSQLQualifiedName *TvxInformixSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext,
                                                                     QObject *AConnection)
{
    if (TSQLQualifiedName *name = InformixGetDefaultDatabaseName(ASQLContext, AConnection))
        return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

// Mind the order of the last two arguments: the Informix function takes the database before the
// filter, the base class the filter before the database. LoadMetadataRelations has the same
// difference.
void TvxInformixSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                    TvxMetadataContainer *AMetadataContainer,
                                                    TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (InformixLoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxInformixSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                      TvxMetadataContainer *AMetadataContainer,
                                                      TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (InformixLoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

// Has no fallback to the base class, unlike the other loaders, so the context, a provider that can
// run SQL and the object are preconditions, checked before detection starts.
void TvxInformixSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                              TvxMetadataObject *AMetadataObject)
{
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    DetectStep(ASQLContext, AConnection);
    InformixLoadFieldsForObject(ASQLContext, AConnection, AMetadataObject);
}

// --- paging -------------------------------------------------------------------------------

bool TvxInformixSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset,
                                               QString &ALimitCount)
{
    // Cleared before any test, so that a false result leaves both texts empty and no old value
    // survives in the caller's variables.
    ALimitOffset.clear();
    ALimitCount.clear();
    auto *extender = InformixExtender<TinfSQLSubQuerySelectExpressionExtender>(SingleSelect(AQuery));
    // One of the two values is enough for the query to count as limited.
    if (!extender || (extender->SkipCount.isEmpty() && extender->SelectCount.isEmpty()))
        return false;
    ALimitCount = extender->SelectCount;
    if (extender->SelectRowsType) {
        // SKIP 20 FIRST 10 gives offset "20" and count "10". With another word, such as MIDDLE,
        // the offset stays empty, because those rows are not counted from the top. The comparison
        // minds letter case and uses the spelling that TransformQueryLimits writes.
        const QString type = extender->SelectRowsType->Token();
        if (type == QLatin1String("First") || type == QLatin1String("Limit"))
            ALimitOffset = extender->SkipCount;
    }
    return true;
}

// Works on a copy and leaves AQuery as it was; the caller owns the statement returned. A null
// query gives null before the values are looked at.
TSQLSubSelectStatement *TvxInformixSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                        const QString &ALimitOffset,
                                                                        const QString &ALimitCount)
{
    if (!AQuery)
        return nullptr;
    // The values first: paging values are whole numbers, never SQL text.
    vxRequireLimitNumbers(ALimitOffset, ALimitCount);
    // Blanks around a value are dropped, so a text of blanks only counts as no limit.
    const QString offsetText = ALimitOffset.trimmed();
    const QString countText = ALimitCount.trimmed();
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // Held by a unique_ptr, so that the copy is freed if a later step throws.
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    result->RestoreColumnPrefixRecursive(true);
    // A union, for example, has several parts and no one block to hold SKIP and FIRST. It is
    // wrapped into an outer query that has one. WrapQuery takes over the released statement, and
    // its result is owned here from then on.
    if (!SingleSelect(result.get()))
        result.reset(WrapQuery(result.release(), true));
    if (auto *extender = InformixExtender<TinfSQLSubQuerySelectExpressionExtender>(SingleSelect(result.get()))) {
        // The old limits go first, whatever their form, so new ones replace them and are not mixed
        // with them. With both values empty, this removes paging from the copy.
        extender->SkipCount.clear();
        extender->SelectRowsType.Set(static_cast<TastTokenKeyword *>(nullptr));
        extender->SelectCount.clear();
        // Written back as plain whole numbers ("007" stays a number).
        if (!offsetText.isEmpty())
            extender->SkipCount = QString::number(offsetText.toLongLong());
        // Offset " 20 " and count "010" become SKIP 20 and FIRST 10. toLongLong gives 0 for text
        // it cannot read, which is why the values are checked at the top. Without a count no row
        // keyword is set either, as it would stand without a number.
        if (!countText.isEmpty()) {
            extender->SelectRowsType.Set(TastTokenKeyword::New(context, QStringLiteral("First")));
            extender->SelectCount = QString::number(countText.toLongLong());
        }
    }
    // Runs last, so that it sees the wrapped query and its new limits. The two lists serve this
    // call only and are dropped afterwards.
    TastNodesList cte, sources;
    result->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    return result.release();
}

// The registry gets the class's meta object, not an instance, so no provider is created here.
void RegisterInformixSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    ARegistry->RegisterSyntaxProvider(&TvxInformixSyntaxProvider::staticMetaObject);
}
