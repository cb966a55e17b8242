/*
 * Supplies the Oracle side of the query builder: scanner and parser classes, function and operator
 * names, date literals, catalog loading, paging and result types. The server version is the main
 * shared state; it selects the aggregate names, the number given to the parser and the way a query
 * is paged. Most catalog loaders run DetectStep first, then try the Oracle routine and leave the
 * work to the base class when that routine returns false. Type calculation goes the other way
 * round: the base class is asked first, and the Oracle tables fill in what it did not settle.
 */
#include "dialects/oracle/vxOracleSynProvider.h"

#include <QDateTime>

#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxASTLogical.h"
#include "core/vxASTStatements.h"
#include "core/vxConditionHelpers.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBHelper.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/oracle/ORACLENodes.h"
#include "dialects/oracle/ORACLEPars.h"
#include "dialects/oracle/ORACLEScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

using namespace vxplatform;

TvxOracleSyntaxProvider::TvxOracleSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    RegisterOracleExtenders(this);
    // The condition rownum<0 is never true, so the query returns no rows but still describes its
    // columns.
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select {0} from {1} a where rownum<0"));
}

// The base part is copied from any source, the version only from another Oracle provider. It goes
// through SetServerVersion, so listeners hear of it when it differs.
void TvxOracleSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    if (auto *source = qobject_cast<TvxOracleSyntaxProvider *>(ASource))
        SetServerVersion(source->ServerVersion());
}

// Setting the version it already has does nothing, so repeated detection on each catalog call does
// not send a notification every time.
void TvxOracleSyntaxProvider::SetServerVersion(TvxQBServerVersionOracle AValue)
{
    if (AValue == fServerVersion)
        return;
    fServerVersion = AValue;
    SendNotifications();
}

// Takes the position in the enum, not the release number, and clamps it: -1 becomes 0 and anything
// past svOracle19 becomes svOracle19.
void TvxOracleSyntaxProvider::SetServerVersionOrdinal(int AValue)
{
    SetServerVersion(static_cast<TvxQBServerVersionOracle>(qBound(0, AValue, int(svOracle19))));
}

// Turns the enum into the release number that the grammar compares with. The array is indexed by
// the enum's position, so a new version must be added at the same place in both, and the upper
// bound here and in SetServerVersionOrdinal must move with it.
int TvxOracleSyntaxProvider::ParserServerVersion(TvxQBServerVersionOracle AVersion)
{
    static const int numbers[] = {7, 8, 9, 10, 11, 12, 18, 19};
    return numbers[qBound(0, int(AVersion), int(svOracle19))];
}

// The reverse of ParserServerVersion for the number the server reports. A number without a case of
// its own, 18 included, gives svOracle18.
TvxQBServerVersionOracle TvxOracleSyntaxProvider::VersionOfNumber(int ANumber)
{
    switch (ANumber) {
    case 7: return svOracle7;
    case 8: return svOracle8;
    case 9: return svOracle9;
    case 10: return svOracle10;
    case 11: return svOracle11;
    case 12: return svOracle12;
    case 19: return svOracle19;
    default: return svOracle18;
    }
}

TvxBaseScannerClass TvxOracleSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<ORACLEScanner>();
}

bool TvxOracleSyntaxProvider::IsValidIdentInternal(const QString &AIdent) const
{
    // Bare, ROWID reads as the pseudo-column.
    return AIdent.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) != 0;
}

TvxBaseParserClass TvxOracleSyntaxProvider::GetParserClass() const
{
    return vxParserClass<ORACLEParser>();
}

// The base settings go in first, then the version as a release number such as 12, not as the
// enum's position.
void TvxOracleSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    AParser->ServerVersion = ParserServerVersion(fServerVersion);
}

// Q'...' and NQ'...' texts need no kinds of their own here, since the scanner gives them otkString
// and otkNString too.
std::vector<int> TvxOracleSyntaxProvider::GetStringTokenIds() const
{
    return {otkString, otkNString};
}

void TvxOracleSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Count");
}

// The list is cleared and then built in alphabetical order, with the version checks placed where
// their names belong. For svOracle10, for example, it holds Grouping, Grouping_Id, Median,
// Stats_Mode, StdDev_Pop, StdDev_Samp, Var_Pop and Var_Samp, but neither of the XML aggregates,
// which need svOracle11.
void TvxOracleSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Grouping");
    if (fServerVersion >= svOracle9)
        Names << QStringLiteral("Grouping_Id");
    if (fServerVersion >= svOracle10)
        Names << QStringLiteral("Median") << QStringLiteral("Stats_Mode");
    Names << QStringLiteral("StdDev_Pop") << QStringLiteral("StdDev_Samp");
    if (fServerVersion >= svOracle11)
        Names << QStringLiteral("Sys_XmlAgg");
    Names << QStringLiteral("Var_Pop") << QStringLiteral("Var_Samp");
    if (fServerVersion >= svOracle11)
        Names << QStringLiteral("XmlAgg");
}

// These aggregates accept DISTINCT in front of their argument in Oracle, unlike those of
// Get1ParamAggregateNames. Collect is offered from svOracle10 on.
void TvxOracleSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Avg");
    if (fServerVersion >= svOracle10)
        Names << QStringLiteral("Collect");
    Names << QStringLiteral("Count") << QStringLiteral("Max") << QStringLiteral("Min") << QStringLiteral("StdDev")
          << QStringLiteral("Sum") << QStringLiteral("Variance");
}

// Unlike the aggregate lists, this one does not clear Names itself: the base class fills it first
// and the Oracle names are appended. The server version plays no part, so the same names are
// offered for each version.
void TvxOracleSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    for (const char *name : {"Abs",
                             "ACos",
                             "ASin",
                             "ATan",
                             "ATan2",
                             "BitAnd",
                             "Ceil",
                             "Cos",
                             "CosH",
                             "Exp",
                             "Floor",
                             "Ln",
                             "Log",
                             "Mod",
                             "NanVl",
                             "Power",
                             "Remainder",
                             "Round",
                             "Sign",
                             "Sin",
                             "SinH",
                             "SqRt",
                             "Tan",
                             "TanH",
                             "Trunc",
                             "Width_Bucket",
                             "Chr",
                             "Concat",
                             "InitCap",
                             "Lower",
                             "LPad",
                             "LTrim",
                             "NLS_InitCap",
                             "NLS_Lower",
                             "NLSSort",
                             "NLS_Upper",
                             "RegExp_Replace",
                             "RegExp_SubStr",
                             "Replace",
                             "RPad",
                             "RTrim",
                             "SoundEx",
                             "SubStr",
                             "Translate",
                             "Treat",
                             "Trim",
                             "Upper",
                             "RegExp_Like",
                             "NLS_Charset_Decl_Len",
                             "NLS_Charset_Id",
                             "NLS_Charset_Name",
                             "ASCII",
                             "Instr",
                             "Length",
                             "RegExp_Instr",
                             "Add_Months",
                             "Current_Timestamp",
                             "DbTimeZone",
                             "Extract",
                             "From_TZ",
                             "Last_Day",
                             "LocalTimestamp",
                             "Months_Between",
                             "New_Time",
                             "Next_Day",
                             "NumToDSInterval",
                             "NumToYMInterval",
                             "SessionTimeZone",
                             "Sys_Extract_UTC",
                             "SysDate",
                             "SysTimestamp",
                             "To_Char",
                             "To_Timestamp",
                             "To_Timestamp_TZ",
                             "To_DSInterval",
                             "To_YMInterval",
                             "TZ_Offset",
                             "Greatest",
                             "Least",
                             "ASCIIStr",
                             "Bin_To_Num",
                             "Cast",
                             "CharToRowId",
                             "Compose",
                             "Convert",
                             "Decompose",
                             "HexToRaw",
                             "RawToHex",
                             "RawToNHex",
                             "RowIdToChar",
                             "RowIdToNChar",
                             "SCN_To_Timestamp",
                             "Timestamp_To_SCN",
                             "To_Binary_Double",
                             "To_Binary_Float",
                             "To_CLOB",
                             "To_Date",
                             "To_LOB",
                             "To_Multi_Byte",
                             "To_NChar",
                             "To_NCLOB",
                             "To_Number",
                             "To_Single_Byte",
                             "UniStr",
                             "BFileName",
                             "Empty_BLOB",
                             "Empty_CLOB",
                             "Cardinality",
                             "Collect",
                             "PowerMultiSet",
                             "PowerMultiSet_By_Cardinality",
                             "SET",
                             "Sys_Connect_By_Path",
                             "Cluster_Id",
                             "Cluster_Probability",
                             "Cluster_Set",
                             "Feature_Id",
                             "Feature_Set",
                             "Feature_Value",
                             "Prediction",
                             "Prediction_Bounds",
                             "Prediction_Cost",
                             "Prediction_Details",
                             "Prediction_Probability",
                             "Prediction_Set",
                             "AppendChildXML",
                             "DeleteXML",
                             "Depth",
                             "ExistsNode",
                             "ExtractValue",
                             "InsertChildXML",
                             "InsertXMLBefore",
                             "Path",
                             "Sys_DbURIGen",
                             "Sys_XMLAgg",
                             "Sys_XMLGen",
                             "UpdateXML",
                             "XMLAgg",
                             "XMLCast",
                             "XMLCData",
                             "XMLColAttVal",
                             "XMLComment",
                             "XMLConcat",
                             "XMLDiff",
                             "XMLElement",
                             "XMLExists",
                             "XMLForest",
                             "XMLParse",
                             "XMLPatch",
                             "XMLPi",
                             "XMLQuery",
                             "XMLRoot",
                             "XMLSequence",
                             "XMLSerialize",
                             "XMLTable",
                             "XMLTransform",
                             "Decode",
                             "Dump",
                             "Ora_Hash",
                             "VSize",
                             "Coalesce",
                             "LnNVL",
                             "NullIf",
                             "NVL",
                             "NVL2",
                             "Sys_Context",
                             "Sys_GUID",
                             "Sys_TypeId",
                             "UId",
                             "User",
                             "UserEnv",
                             "Value"})
        Names << QString::fromLatin1(name);
}

void TvxOracleSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    sl.clear();
    // Every comparison operator the grammar reads: a cell's "A !< 5" is a
    // condition, not a value to compare the row with.
    sl << QStringLiteral("=") << QStringLiteral("<") << QStringLiteral("<=") << QStringLiteral(">")
       << QStringLiteral(">=") << QStringLiteral("<>") << QStringLiteral("!=") << QStringLiteral("!<")
       << QStringLiteral("!>");
}

// Oracle writes the set difference as MINUS where the SQL standard has EXCEPT.
void TvxOracleSyntaxProvider::GetUnionOperatorsList(QStringList &AList)
{
    AList.clear();
    AList << QStringLiteral("Union") << QStringLiteral("Union All") << QStringLiteral("Intersect")
          << QStringLiteral("Minus");
}

QString TvxOracleSyntaxProvider::ServerName() const
{
    return QStringLiteral("Oracle");
}

// DUAL is Oracle's one-row table, which gives the SELECT the FROM clause it needs.
QString TvxOracleSyntaxProvider::GetSimpleEmptyFromSubquery() const
{
    return QStringLiteral("(SELECT NULL FROM DUAL)");
}

// The caller owns the returned token, which is why the loaders below put it into a unique_ptr at
// once. PUBLIC is the owner under which Oracle keeps public synonyms, so an object without a
// schema is looked up there.
TastTokenIdentifier *TvxOracleSyntaxProvider::GetEmptySchemaName(TvxBaseSQLContext *ASQLContext)
{
    return TastTokenIdentifier::New(ASQLContext, QStringLiteral("PUBLIC"), false).release();
}

// The classes are tested by name through Qt's meta-object system, which also accepts classes
// derived from them. Renaming one of them breaks the match without a build error. A null object,
// or one of another class, is left to the base class.
QString TvxOracleSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsOracleForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

// A function that returns a collection can stand in FROM only inside TABLE(...), so "pkg.rows(1)"
// becomes "TABLE(pkg.rows(1))". The text form is made here; the two methods below write the same
// wrapper into a builder.
QString TvxOracleSyntaxProvider::CreateWrapperForStoredProc(const QString &AStoredProcCallExpression)
{
    return QStringLiteral("TABLE(") + AStoredProcCallExpression + QStringLiteral(")");
}

// Opens the bracket that EndBuildWrapperForStoredProc closes, so the two calls must come in a pair
// with the call expression written between them.
void TvxOracleSyntaxProvider::BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *)
{
    ABuilder->WriteKeyword(QStringLiteral("Table"));
    ABuilder->WriteSymbol(QStringLiteral("("));
}

void TvxOracleSyntaxProvider::EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *)
{
    ABuilder->WriteSymbol(QStringLiteral(")"));
}

// The listed types take a length, and every other name counts as fixed. The comparison is with the
// bare type name in any case: " VARCHAR2 " is found, but "varchar2(20)" is not, because the length
// is part of the text.
bool TvxOracleSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    static const QStringList sized = {
        QStringLiteral("char"),     QStringLiteral("nchar"),     QStringLiteral("varchar"), QStringLiteral("nvarchar"),
        QStringLiteral("varchar2"), QStringLiteral("nvarchar2"), QStringLiteral("raw")};
    return !sized.contains(ATypeName.trimmed().toLower());
}

bool TvxOracleSyntaxProvider::IsVariablePrecisionType(const QString &ATypeName)
{
    if (ATypeName.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0)
        return true;
    return TvxBaseSyntaxProvider::IsVariablePrecisionType(ATypeName);
}

// 38 is the greatest precision Oracle lets a NUMBER column declare.
int TvxOracleSyntaxProvider::GetDefaultTypePrecision(const QString &ATypeName)
{
    if (ATypeName.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0)
        return 38;
    return TvxBaseSyntaxProvider::GetDefaultTypePrecision(ATypeName);
}

// --- date and time literals ---------------------------------------------------------------

QString TvxOracleSyntaxProvider::GetDateString(const QDate &ADate)
{
    // The two masks describe the same layout in two notations: Qt writes the value with
    // "yyyy-MM-dd" and Oracle reads it back with "YYYY-MM-DD". They must be changed together, or
    // the server misreads the literal. Naming the mask keeps the literal independent of the
    // session's NLS_DATE_FORMAT.
    return QStringLiteral("to_date('%1', 'YYYY-MM-DD')").arg(ADate.toString(QStringLiteral("yyyy-MM-dd")));
}

QString TvxOracleSyntaxProvider::GetTimeString(const QTime &ATime)
{
    // Minutes are "mm" for Qt but "MI" for Oracle, where MM means the month. With no date in the
    // mask Oracle fills in the first day of the current month, so only the time part of the value
    // has a meaning.
    return QStringLiteral("to_date('%1', 'HH24:MI:SS')").arg(ATime.toString(QStringLiteral("HH:mm:ss")));
}

QString TvxOracleSyntaxProvider::GetDateTimeString(const QDateTime &ADateTime)
{
    const QTime time = ADateTime.time();
    // Midnight counts as having no time, so such a value is written in the shorter form with the
    // date alone; Oracle sets the missing time to midnight, which gives the same value.
    const bool hasTime = time.isValid() && (time.hour() || time.minute() || time.second() || time.msec());
    if (hasTime)
        return QStringLiteral("to_date('%1', 'YYYY-MM-DD HH24:MI:SS')")
            .arg(ADateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return QStringLiteral("to_date('%1', 'YYYY-MM-DD')").arg(ADateTime.date().toString(QStringLiteral("yyyy-MM-dd")));
}

// Finds the text inside a TO_DATE call, the form the three methods above write. For
// (to_date('12:30:00', 'HH24:MI:SS')) the brackets are taken off, the name matches, the first
// argument is a constant of one string token, and the result is 12:30:00. An empty result means
// that the expression has another shape, and the callers then turn to the base class.
QString TvxOracleSyntaxProvider::ToDateLiteral(TSQLExpressionItem *AParsedExpression)
{
    auto *function = dynamic_cast<TSQLExpressionFunction *>(UnwrapBrackets(AParsedExpression));
    // A name of more than one part, such as pkg.to_date, is a user's function and not the built-in
    // one, so it is turned down here.
    if (!function || !function->Name || function->Name->Count() != 1 || !function->Params ||
        function->Params->Count() < 1)
        return QString();
    if (function->Name->Items(0)->Token().compare(QLatin1String("to_date"), Qt::CaseInsensitive) != 0)
        return QString();
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(
        UnwrapBrackets(static_cast<TSQLExpressionItem *>(function->Params->Items(0))));
    // A constant made of several tokens is not a plain string, so it gives no literal.
    if (!constant || constant->Count() != 1)
        return QString();
    auto *string = dynamic_cast<TastTokenString *>(constant->Items(0));
    return string ? UnquoteSQLString(string->Token()) : QString();
}

// This method and the two below share one rule: the text of a TO_DATE literal is returned as it
// was written, without converting it, and an empty one sends the expression to the base class.
QString TvxOracleSyntaxProvider::GetDate(TSQLExpressionItem *AParsedExpression)
{
    const QString literal = ToDateLiteral(AParsedExpression);
    return literal.isEmpty() ? TvxBaseSyntaxProvider::GetDate(AParsedExpression) : literal;
}

QString TvxOracleSyntaxProvider::GetTime(TSQLExpressionItem *AParsedExpression)
{
    const QString literal = ToDateLiteral(AParsedExpression);
    return literal.isEmpty() ? TvxBaseSyntaxProvider::GetTime(AParsedExpression) : literal;
}

QString TvxOracleSyntaxProvider::GetDateTime(TSQLExpressionItem *AParsedExpression)
{
    const QString literal = ToDateLiteral(AParsedExpression);
    return literal.isEmpty() ? TvxBaseSyntaxProvider::GetDateTime(AParsedExpression) : literal;
}

// --- connection and catalog ----------------------------------------------------------

TvxSyntaxSupportConectedServer
TvxOracleSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    return OracleIsSupportConnectedServer(AMetadataProvider, AConnection);
}

// Runs before the catalog is read, so that the version is settled by then. It does nothing unless
// detection is switched on, which leaves a version chosen by hand in place. Without a context the
// detection is called with a null metadata provider.
void TvxOracleSyntaxProvider::DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    if (DetectServerVersion())
        DoDetectServerVersion(ASQLContext ? ASQLContext->MetadataProvider() : nullptr, AConnection);
}

// The base step runs first, then the number found by the Oracle routine is mapped to the enum.
// Storing it through SetServerVersion notifies the listeners only when the version changes.
void TvxOracleSyntaxProvider::DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    TvxBaseSyntaxProvider::DoDetectServerVersion(AMetadataProvider, AConnection);
    SetServerVersion(VersionOfNumber(OracleDoDetectServerVersion(AMetadataProvider, AConnection)));
}

// The pattern of the loaders from here to LoadMetadataRelations: detect the version, let the
// Oracle routine try, and stop when it returns true. A false result passes the whole request on to
// the base class.
void TvxOracleSyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                    TSQLIdentifiersCollection *ASchemas)
{
    DetectStep(ASQLContext, AConnection);
    if (OracleGetDefaultSchemaNames(ASQLContext, AConnection, ASchemas))
        return;
    TvxBaseSyntaxProvider::GetDefaultSchemaNames(ASQLContext, AConnection, ASchemas);
}

void TvxOracleSyntaxProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                             TSQLIdentifiersCollection *ASchemas, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (OracleGetSchemasList(ASQLContext, AConnection, ASchemas, ADatabase))
        return;
    TvxBaseSyntaxProvider::GetSchemasList(ASQLContext, AConnection, ASchemas, ADatabase);
}

void TvxOracleSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataContainer *AMetadataContainer,
                                                  TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    // The Oracle routine takes the database before the filter, while the base method takes the
    // filter first. Keep this in mind when copying a call from one to the other; the relations
    // loader below has the same difference.
    if (OracleLoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxOracleSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                    TvxMetadataContainer *AMetadataContainer,
                                                    TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (OracleLoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

// Needs a context whose metadata provider can run SQL, and the object itself; the asserts state
// this before anything is sent to the server. The name and schema go to the catalog routine as
// texts without quotes.
void TvxOracleSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                            TvxMetadataObject *AMetadataObject)
{
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    DetectStep(ASQLContext, AConnection);
    TSQLBuilder *builder = ASQLContext->SQLBuilderExpressionForServerWithoutQuotes();
    const QString name = AMetadataObject->Name() ? AMetadataObject->Name()->SimpleSQL(builder) : QString();
    QString schema = AMetadataObject->Schema() ? AMetadataObject->Schema()->SimpleSQL(builder) : QString();
    // An object without a schema is looked up under PUBLIC. The token from GetEmptySchemaName is
    // owned here and freed once its text has been copied out.
    if (schema.isEmpty()) {
        std::unique_ptr<TastTokenIdentifier> empty(GetEmptySchemaName(ASQLContext));
        schema = empty->Token();
    }
    OracleLoadFieldsForObject(ASQLContext, AConnection, AMetadataObject, name, schema);
}

namespace {

// The texts of an object's name and schema as the server writes them, without
// quotes.
void ObjectTexts(TvxBaseSQLContext *ASQLContext, TvxMetadataObject *AObject, QString &AName, QString &ASchema)
{
    TSQLBuilder *builder = ASQLContext->SQLBuilderExpressionForServerWithoutQuotes();
    AName = AObject->Name() ? AObject->Name()->SimpleSQL(builder) : QString();
    ASchema = AObject->Schema() ? AObject->Schema()->SimpleSQL(builder) : QString();
}

} // namespace

// Name and schema are taken from the procedure by ObjectTexts, which gives an empty text for a
// part that is not set.
void TvxOracleSyntaxProvider::LoadParamsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                               TvxMetadataProcedure *AMetadataProcedure)
{
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataProcedure != nullptr);
    QString name, schema;
    ObjectTexts(ASQLContext, AMetadataProcedure, name, schema);
    OracleLoadParamsForProcedure(ASQLContext, AConnection, AMetadataProcedure, name, schema);
}

void TvxOracleSyntaxProvider::LoadFieldsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                               TvxMetadataProcedure *AMetadataProcedure)
{
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataProcedure != nullptr);
    DetectStep(ASQLContext, AConnection);
    QString name, schema;
    ObjectTexts(ASQLContext, AMetadataProcedure, name, schema);
    // The same rule as for the fields of an object: without a schema, the procedure is looked up
    // under PUBLIC.
    if (schema.isEmpty()) {
        std::unique_ptr<TastTokenIdentifier> empty(GetEmptySchemaName(ASQLContext));
        schema = empty->Token();
    }
    OracleLoadFieldsForProcedure(ASQLContext, AConnection, AMetadataProcedure, name, schema);
}

// --- paging ------------------------------------------------------------------------

bool TvxOracleSyntaxProvider::GetQueryLimits(TSQLSelectStatement *, QString &ALimitOffset, QString &ALimitCount)
{
    // Both texts are emptied as well, so a caller that ignores the false result does not go on
    // with old values.
    ALimitOffset.clear();
    ALimitCount.clear();
    return false;
}

namespace {

TSQLSubQuerySelectExpression *FirstBlock(TSQLSubSelectStatement *AStatement)
{
    return AStatement ? AStatement->FirstUnionSubQuery() : nullptr;
}

// WHERE of a block made the AND list holding ACondition.
void SetAndCondition(TvxBaseSQLContext *AContext, TSQLSubQuerySelectExpression *ABlock,
                     TvxOwned<TSQLExpressionItem> ACondition)
{
    // The list is new and is set as the whole WHERE, so this suits the wrapper blocks built below,
    // which have no condition of their own to keep.
    TvxOwned<TSQLExpressionAnd> where = TSQLExpressionAnd::New(AContext);
    where->Add(std::move(ACondition));
    ABlock->Where.Set(std::move(where));
}

// Builds "ALeft AOperator ARight" as a tree and takes over both operands, so the caller's pointers
// are empty afterwards.
TvxOwned<TSQLExpressionItem> Comparison(TvxBaseSQLContext *AContext, TvxOwned<TSQLExpressionItem> ALeft,
                                        const QString &AOperator, TvxOwned<TSQLExpressionItem> ARight)
{
    TvxOwned<TSQLExpressionOperatorBinary> bin = TSQLExpressionOperatorBinary::New(AContext);
    bin->LExpression.Set(std::move(ALeft));
    bin->OperatorObj.Set(TSQLOperator::New(AContext, AOperator));
    bin->RExpression.Set(std::move(ARight));
    return bin;
}

} // namespace

// Returns a copy of the query limited to ALimitCount rows after the first ALimitOffset; either
// text may be empty. AQuery itself is not changed, and the caller owns the result. From svOracle12
// on the limits become OFFSET and FETCH FIRST clauses. Older servers lack these, so the query is
// wrapped twice and filtered by ROWNUM. Offset 20 and count 10 give rows 21 to 30 either way. A
// null query gives null.
TSQLSubSelectStatement *TvxOracleSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                      const QString &ALimitOffset,
                                                                      const QString &ALimitCount)
{
    if (!AQuery)
        return nullptr;
    // The values first: a bad one leaves nothing behind.
    vxRequireLimitNumbers(ALimitOffset, ALimitCount);
    const QString offsetText = ALimitOffset.trimmed();
    const QString countText = ALimitCount.trimmed();
    TvxBaseSQLContext *context = AQuery->SQLContext();
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    result->RestoreColumnPrefixRecursive(true);
    // With no limits the caller still gets a separate copy, prepared like the limited ones, and no
    // wrapper is added.
    if (offsetText.isEmpty() && countText.isEmpty()) {
        result->PrepareAndFixupRecursive();
        return result.release();
    }
    if (fServerVersion >= svOracle12) {
        // Clauses the query already had are removed first, so the new limits replace them. With an
        // offset alone, for example, an old FETCH FIRST must not stay behind. The casts give the
        // null the pointer type that Set expects.
        result->ResultOffset.Set(static_cast<TSQLResultOffsetClause *>(nullptr));
        result->FetchFirst.Set(static_cast<TSQLFetchFirstClause *>(nullptr));
        if (!offsetText.isEmpty()) {
            TvxOwned<TSQLResultOffsetClause> offset = TSQLResultOffsetClause::New(context);
            offset->Count.Set(vxLimitNumber(context, offsetText));
            result->ResultOffset.Set(std::move(offset));
        }
        if (!countText.isEmpty()) {
            TvxOwned<TSQLFetchFirstClause> fetch = TSQLFetchFirstClause::New(context);
            fetch->Count.Set(vxLimitNumber(context, countText));
            result->FetchFirst.Set(std::move(fetch));
        }
    } else {
        // Two ROWNUM wrappers: the inner one numbers the rows and keeps the
        // first offset + count of them, the outer one drops the first offset.
        if (TSQLSubQuerySelectExpression *first = FirstBlock(result.get()))
            ExpandQueryColumns(first);
        // Ownership moves through WrapQuery: result is empty from here until the finished outer
        // query is stored in it at the end of this branch. Numbering in a wrapper matters because
        // Oracle assigns ROWNUM before it sorts, so within the sorted block itself the numbers
        // would not follow ORDER BY.
        std::unique_ptr<TSQLSubSelectStatement> inner(WrapQuery(result.release(), false));
        inner->RestoreColumnPrefixRecursive(true);
        inner->PrepareAndFixupRecursive();
        TSQLSubQuerySelectExpression *innerBlock = FirstBlock(inner.get());
        VX_ASSERT(innerBlock != nullptr);
        ExpandQueryColumns(innerBlock);
        // The alias carries the number out to the outer block, where a plain ROWNUM would count
        // the outer rows afresh. It is added after the inner columns were expanded, so it is the
        // last column, and the removal at the end relies on that.
        std::unique_ptr<TSQLSelectItem> rowNumber(context->ParseSelectItem(QStringLiteral("RowNum as RNColumn")));
        VX_ASSERT(rowNumber != nullptr);
        innerBlock->SelectItems->Add(rowNumber.release());
        if (!countText.isEmpty()) {
            // The inner block must let through the skipped rows as well as the wanted ones: offset
            // 20 and count 10 keep RowNum <= 30. With no offset the limit is the count itself.
            const qint64 last = countText.toLongLong() + (offsetText.isEmpty() ? 0 : offsetText.toLongLong());
            TvxOwned<TSQLExpressionItem> rowNum(context->ParseExpression(QStringLiteral("RowNum")));
            SetAndCondition(context, innerBlock,
                            Comparison(context, std::move(rowNum), QStringLiteral("<="),
                                       vxLimitNumber(context, QString::number(last))));
        }
        // The offset needs a second level, because ROWNUM is given only to rows that pass the
        // condition. "RowNum > 20" would reject the first row, the next would be numbered 1 again,
        // and nothing would ever be returned. By now RNColumn is an ordinary column and can be
        // compared freely.
        std::unique_ptr<TSQLSubSelectStatement> outer(WrapQuery(inner.release(), true));
        TSQLSubQuerySelectExpression *outerBlock = FirstBlock(outer.get());
        VX_ASSERT(outerBlock != nullptr);
        if (!offsetText.isEmpty()) {
            TvxOwned<TSQLObjectColumn> name = TSQLObjectColumn::New(context);
            name->AddName(QStringLiteral("RNColumn"), false);
            TvxOwned<TSQLExpressionColumn> column = TSQLExpressionColumn::New(context);
            column->Column.Set(std::move(name));
            // The comparison is strict: with offset 20 the rows numbered 1 to 20 are dropped and
            // row 21 is the first one kept. Without an offset the outer block gets no condition
            // and serves only to hide RNColumn.
            SetAndCondition(
                context, outerBlock,
                Comparison(context, std::move(column), QStringLiteral(">"), vxLimitNumber(context, offsetText)));
        }
        outer->RestoreColumnPrefixRecursive(true);
        outer->PrepareAndFixupRecursive();
        // The outer columns are expanded into a list so that the helper column can be taken out of
        // it. RNColumn was added last to the inner block and so stands last here, and the caller
        // sees the columns of the original query. The check on the count keeps a list of one item
        // from being emptied.
        ExpandQueryColumns(outerBlock);
        if (outerBlock->SelectItems && outerBlock->SelectItems->Count() > 1)
            outerBlock->SelectItems->Delete(outerBlock->SelectItems->Count() - 1);
        result = std::move(outer);
    }
    // Done once more for both branches, because each has changed the tree since the copy was
    // prepared.
    result->RestoreColumnPrefixRecursive(true);
    result->PrepareAndFixupRecursive();
    return result.release();
}

// --- result types ------------------------------------------------------------------

namespace {

// Gives the lower-cased name of a function called by a single name, and an empty text for a
// qualified one such as pkg.round, so that a user's function is not given the type of a built-in
// one. The callers compare the result with lower case literals.
QString OneName(TSQLExpressionItem *AExpr, TSQLQualifiedName *AName)
{
    Q_UNUSED(AExpr);
    if (!AName || AName->Count() != 1)
        return QString();
    return AName->Items(0)->Token().toLower();
}

// Always returns true, so that a caller can set the type and report success in one statement.
bool SetType(TSQLExpressionItem *AExpr, TFieldType AType, const char *AName)
{
    AExpr->DataType = AType;
    AExpr->DataTypeName = QString::fromLatin1(AName);
    return true;
}

// The type of the parameter at AIndex, when it is found.
bool TypeOfParameter(TvxBaseSyntaxProvider *AProvider, TSQLExpressionItem *AExpr, TastNodeWithList *AParams, int AIndex)
{
    if (!AParams || AParams->Count() <= AIndex)
        return false;
    auto *param = dynamic_cast<TSQLExpressionItem *>(AParams->Items(AIndex));
    // The parameter may not have been calculated yet, so its type is worked out first, which can
    // descend into nested calls. On failure AExpr is left untouched, and an unknown type counts as
    // a failure.
    if (!param || !AProvider->CalcExpressionType(param) || param->DataType == ftUnknown)
        return false;
    AExpr->DataType = param->DataType;
    AExpr->DataTypeName = param->DataTypeName;
    return true;
}

// Letter case is ignored, so the tables may write names in the spelling shown to the user, such as
// "Bin_To_Num", though OneName gives them in lower case.
bool InList(const QString &AName, std::initializer_list<const char *> ANames)
{
    for (const char *n : ANames)
        if (AName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Returns true once AExpr has its type. Aggregates that the base class can type never reach the
// Oracle names below, so a name listed here takes effect only when the base class returned false.
bool TvxOracleSyntaxProvider::CalcAggregateExpressionType(TSQLExpressionItem *AExpr)
{
    if (TvxBaseSyntaxProvider::CalcAggregateExpressionType(AExpr))
        return true;
    auto *aggregate = dynamic_cast<TSQLExpressionAggregate *>(AExpr);
    if (!aggregate)
        return false;
    const QString name = OneName(AExpr, aggregate->Name);
    if (name.isEmpty())
        return false;
    if (name == QLatin1String("collect"))
        return SetType(AExpr, ftDataSet, "TABLE");
    if (InList(name, {"grouping", "grouping_id"}))
        return SetType(AExpr, ftInteger, "Integer");
    if (InList(name, {"xmlagg", "sys_xmlagg"}))
        return SetType(AExpr, ftString, "Varchar2");
    if (InList(name, {"stddev", "variance", "median", "stddev_pop", "stddev_samp", "var_pop", "var_samp"}))
        return SetType(AExpr, ftFloat, "Number");
    // The result has the type of the argument: the MIN of a string column is a string. When the
    // argument's type cannot be found, the aggregate stays without one and false is returned.
    if (InList(name, {"stats_mode", "min", "sum"}))
        return TypeOfParameter(this, AExpr, aggregate->Params, 0);
    return false;
}

// Works in three steps after the base class: the table of functions with a fixed result type, the
// functions that take the type of their first argument, and DECODE. A false result means that none
// of them settled the type.
bool TvxOracleSyntaxProvider::CalcFunctionExpressionType(TSQLExpressionItem *AExpr)
{
    if (TvxBaseSyntaxProvider::CalcFunctionExpressionType(AExpr))
        return true;
    auto *function = dynamic_cast<TSQLExpressionFunction *>(AExpr);
    if (!function)
        return false;
    const QString name = OneName(AExpr, function->Name);
    if (name.isEmpty())
        return false;
    // Must stay a plain aggregate. In that form the arrays behind the name lists live as long as
    // the static table; a constructor taking the list would leave Names pointing at an array that
    // is already gone.
    struct TGroup
    {
        std::initializer_list<const char *> Names;
        TFieldType Type;
        const char *TypeName;
    };
    // The table is searched from the top and the first group that holds the name wins, so a name
    // entered in two groups would get the type of the earlier one.
    static const TGroup groups[] = {
        {{"ACos",
          "ASin",
          "ATan",
          "ATan2",
          "Cos",
          "CosH",
          "Exp",
          "Ln",
          "Log",
          "Sin",
          "SinH",
          "Tan",
          "TanH",
          "Sqrt",
          "NanVl",
          "Bin_To_Num",
          "To_Binary_Double",
          "To_Binary_Float",
          "To_Number",
          "Cluster_Probability",
          "Prediction_Cost",
          "Prediction_Probability"},
         ftFloat,
         "NUMBER"},
        {{"BitAnd",
          "Ceil",
          "Floor",
          "Mod",
          "Round",
          "Sign",
          "Width_Bucket",
          "NLS_Charset_Decl_Len",
          "NLS_Charset_Id",
          "ASCII",
          "Instr",
          "Length",
          "RegExp_Instr",
          "Months_Between",
          "Timestamp_To_SCN",
          "Cardinality",
          "Cluster_Id",
          "Feature_Id",
          "Depth",
          "ExistsNode",
          "Ora_Hash",
          "VSize"},
         ftInteger,
         "Integer"},
        {{"Chr",
          "Concat",
          "InitCap",
          "Lower",
          "LPad",
          "LTrim",
          "NLS_InitCap",
          "NLS_Lower",
          "NLSSort",
          "NLS_Upper",
          "RegExp_Replace",
          "RegExp_SubStr",
          "Replace",
          "RPad",
          "RTrim",
          "SoundEx",
          "Substr",
          "Translate",
          "Treat",
          "Trim",
          "Upper",
          "NLS_Charset_Name",
          "To_Char",
          "To_NChar",
          "ASCIIStr",
          "Compose",
          "Convert",
          "Decompose",
          "RowIdToChar",
          "RowIdToNChar",
          "RawToHex",
          "RawToNHex",
          "To_Multi_Byte",
          "To_Single_Byte",
          "UniStr",
          "Sys_Connect_By_Path",
          "Prediction_Details",
          "Extract",
          "ExtractValue",
          "Path",
          "Sys_DbURIGen",
          "XmlCData",
          "XMLColAttVal",
          "XMLComment",
          "XMLConcat",
          "XMLDiff",
          "XMLElement",
          "AppendChildXML",
          "DeleteXML",
          "InsertChildXML",
          "InsertXMLBefore",
          "Sys_XMLGen",
          "UpdateXML",
          "XMLForest",
          "XMLParse",
          "XMLPatch",
          "XMLPi",
          "XMLQuery",
          "XMLRoot",
          "XMLSequence",
          "XMLSerialize",
          "XMLTable",
          "XMLTransform",
          "Dump",
          "Sys_Context",
          "Sys_GUID",
          "Sys_TypeId",
          "UserEnv"},
         ftString,
         "Varchar2"},
        {{"Regexp_Like", "LnNVL", "XmlExists"}, ftBoolean, "BOOLEAN"},
        {{"CharToRowId"}, ftVarBytes, "Rowid"},
        {{"Add_Months", "Last_Day", "New_Time", "Next_Day", "To_Date"}, ftDate, "Date"},
        {{"TZ_Offset"}, ftTime, "Time"},
        {{"Current_Timestamp", "From_TZ", "LocalTimestamp", "Sys_Extract_UTC", "To_Timestamp", "To_Timestamp_TZ",
          "SCN_To_Timestamp"},
         ftDateTime,
         "Timestamp"},
        {{"NumToDSInterval", "NumToYMInterval", "To_DSInterval", "To_YMInterval"}, ftOraInterval, "Interval"},
        {{"HexToRaw"}, ftVarBytes, "Raw"},
        {{"to_clob", "to_nclob", "Empty_CLOB"}, ftOraClob, "CLOB"},
        {{"to_lob", "Empty_BLOB", "BFileName"}, ftOraBlob, "BLOB"},
        {{"PowerMultiSet", "PowerMultiSet_By_Cardinality", "Set"}, ftDataSet, "TABLE"},
        {{"Cluster_Set", "Feature_Set", "Prediction_Set"}, ftArray, "VARRAY"},
        {{"Prediction_Bounds", "Value"}, ftObject, "Object"},
    };
    for (const TGroup &group : groups)
        if (InList(name, group.Names))
            return SetType(AExpr, group.Type, group.TypeName);
    // These have no fixed type; they follow their first argument, so TRUNC of a date stays a date
    // and ABS of an integer stays an integer.
    if (InList(name, {"Abs", "Power", "Remainder", "Trunc", "Greatest", "Least", "Coalesce", "NVL", "NVL2",
                      "Feature_Value", "Prediction", "NullIf"}))
        return TypeOfParameter(this, AExpr, function->Params, 0);
    // DECODE takes the value, a search value and then the result for it, so the first result is
    // the parameter at index 2. DECODE(x, 1, 'a', 'b') gets the type of 'a'. With fewer than three
    // parameters there is no result to take a type from.
    if (name == QLatin1String("decode") && function->Params && function->Params->Count() > 2)
        return TypeOfParameter(this, AExpr, function->Params, 2);
    return false;
}

// Registers the class by its Qt meta-object, so no provider instance is needed at this point. The
// registry must not be null.
void RegisterOracleSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    ARegistry->RegisterSyntaxProvider(&TvxOracleSyntaxProvider::staticMetaObject);
}
