/*
 * Connects PostgreSQL to the shared SQL engine: it supplies the scanner and parser classes, the
 * lists of functions, aggregates and operators, and the loading of metadata from a server. The
 * constructor registers the extenders that the INTO and limit methods later look up on the nodes.
 * Most metadata methods first try a PostgreSQL catalog helper and turn to the base class if it
 * gives no answer. Two settings are kept between calls: the extra comparison operators, which are
 * handed to the parser, and the backslash rule for strings, which some of the metadata calls
 * refresh from the connection.
 */
#include "dialects/postgresql/vxPGSQLSynProvider.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTLists.h"
#include "core/vxASTStatements.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/postgresql/PGSQLPars.h"
#include "dialects/postgresql/PGSQLScan.h"
#include "dialects/postgresql/vxPGSQLNodes.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/catalog/vxCatalogStringRules.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataStats.h"
#include "platform/DataSet.h"
#include "platform/Exception.h"

#include <QHash>

#include <memory>

using namespace vxplatform;

namespace {

// The entries carry the letter case in which the names are shown. GetBuiltinFunctionNames hands
// them out as they stand, and PGSQLBuiltinFunctionSpelling finds them by their lower-case form.
// Two entries that differ just in case would share one key there, and the later one would win.
const char16_t *const kBuiltinFunctions[] = {
    u"Abbrev", u"Abs", u"Acos", u"Age", u"Area", u"Array_Agg", u"Array_Append", u"Array_Cat", u"Array_Dims",
    u"Array_Fill", u"Array_Length", u"Array_Lower", u"Array_NDims", u"Array_Prepend", u"Array_To_String",
    u"Array_Upper", u"Ascii", u"ASin", u"ATan", u"ATan2", u"Avg", u"Bit_And", u"Bit_Length", u"Bit_Or",
    u"Bool_And", u"Bool_Or", u"Box", u"Broadcast", u"BTrim", u"CbRt", u"Ceil", u"Ceiling", u"Center",
    u"Char_Length", u"Chr", u"Circle", u"Clock_Timestamp", u"Coalesce", u"Col_Description", u"Concat",
    u"Concat_Ws", u"Convert", u"Convert_From", u"Convert_To", u"Corr", u"Cos", u"Cot", u"Count", u"Covar_Pop",
    u"Covar_Samp", u"Cume_Dist", u"Current_Database", u"Current_Query", u"Current_Schema", u"Current_Schemas",
    u"Current_Setting", u"CurrVal", u"Cursor_To_Xml", u"Cursor_To_XmlSchema", u"Database_To_Xml",
    u"Database_To_Xml_And_XmlSchema", u"Database_To_XmlSchema", u"Date_Part", u"Date_Trunc", u"Decode", u"Degrees",
    u"Dense_Rank", u"Diameter", u"Div", u"Encode", u"Enum_First", u"Enum_Last", u"Enum_Range", u"Every", u"Exp",
    u"Extract", u"Family", u"First_Value", u"Floor", u"Format", u"Format_Type", u"Generate_Series",
    u"Generate_Subscripts", u"Get_Bit", u"Get_Byte", u"Get_Current_Ts_Config", u"Greatest",
    u"Has_Any_Column_Privilege", u"Has_Column_Privilege", u"Has_Database_Privilege",
    u"Has_Foreign_Data_Wrapper_Privilege", u"Has_Function_Privilege", u"Has_Language_Privilege",
    u"Has_Schema_Privilege", u"Has_Sequence_Privilege", u"Has_Server_Privilege", u"Has_Table_Privilege",
    u"Has_Tablespace_Privilege", u"Height", u"Host", u"Hostmask", u"Inet_Client_Addr", u"Inet_Client_Port",
    u"Inet_Server_Addr", u"Inet_Server_Port", u"InitCap", u"IsClosed", u"IsFinite", u"IsOpen", u"Justify_Days",
    u"Justify_Hours", u"Justify_Interval", u"Lag", u"LastVal", u"Last_value", u"Lead", u"Least", u"Left",
    u"Length", u"Ln", u"Log", u"Lower", u"LPad", u"LSeg", u"LTrim", u"MaskLen", u"Max", u"md5", u"Min", u"Mod",
    u"NetMask", u"Network", u"NextVal", u"Now", u"NPoints", u"Nth_Value", u"NTile", u"NullIf", u"NumNode",
    u"Obj_Description", u"Octet_Length", u"Overlay", u"Path", u"PClose", u"Percent_Rank", u"pg_Advisory_Lock",
    u"pg_Advisory_Lock_Shared", u"pg_Advisory_Unlock", u"pg_Advisory_Unlock_All", u"pg_Advisory_Unlock_Shared",
    u"pg_Advisory_xact_Lock", u"pg_Advisory_xact_Lock_Shared", u"pg_Backend_Pid", u"pg_Cancel_Backend",
    u"pg_Client_Encoding", u"pg_Collation_Is_Visible", u"pg_Column_Size", u"pg_Conf_Load_Time",
    u"pg_Conversion_Is_Visible", u"pg_Create_Restore_Point", u"pg_Current_xlog_Insert_Location",
    u"pg_Current_xlog_Location", u"pg_Database_Size", u"pg_Describe_Object", u"pg_Function_Is_Visible",
    u"pg_Get_ConstraintDef", u"pg_Get_Expr", u"pg_Get_Function_Arguments", u"pg_Get_FunctionDef",
    u"pg_Get_Function_Identity_Arguments", u"pg_Get_Function_Result", u"pg_Get_IndexDef", u"pg_Get_Keywords",
    u"pg_Get_RuleDef", u"pg_Get_Serial_Sequence", u"pg_Get_TriggerDef", u"pg_Get_UserById", u"pg_Get_ViewDef",
    u"pg_Has_Role", u"pg_Indexes_Size", u"pg_Is_In_Recovery", u"pg_Is_Other_Temp_Schema",
    u"pg_Is_xlog_Teplay_Paused", u"pg_Last_xact_Replay_Timestamp", u"pg_Last_xlog_Receive_Location",
    u"pg_Last_xlog_Replay_Location", u"pg_Listening_Channels", u"pg_Ls_Dir", u"pg_My_Temp_Schema",
    u"pg_OpClass_Is_Visible", u"pg_Operator_Is_Visible", u"pg_Options_To_Table", u"pg_Postmaster_Start_Time",
    u"pg_Read_Binary_File", u"pg_Read_File", u"pg_Relation_FileNode", u"pg_Relation_FilePath", u"pg_Relation_Size",
    u"pg_Reload_Conf", u"pg_Rotate_Logfile", u"pg_Size_Pretty", u"pg_Sleep", u"pg_Start_Backup", u"pg_Stat_File",
    u"pg_Stop_Backup", u"pg_Switch_xlog", u"pg_Table_Is_Visible", u"pg_Table_Size", u"pg_Tablespace_Databases",
    u"pg_Tablespace_Size", u"pg_Terminate_Backend", u"pg_Total_Relation_Size", u"pg_Try_Advisory_Lock",
    u"pg_Try_Advisory_Lock_Shared", u"pg_Try_Advisory_xact_Lock", u"pg_Try_Advisory_xact_Lock_Shared",
    u"pg_Ts_Config_Is_Visible", u"pg_Ts_Dict_Is_Visible", u"pg_Ts_Parser_Is_Visible", u"pg_Ts_Template_Is_Visible",
    u"pg_Type_Is_Visible", u"pg_TypeOf", u"pg_xlogFile_Name", u"pg_xlogFile_Name_Offset", u"pg_xlog_Replay_Pause",
    u"pg_xlog_Replay_Resume", u"Pi", u"PlainTo_TsQuery", u"Point", u"Polygon", u"POpen", u"Position", u"Power",
    u"Query_To_Xml", u"Query_To_Xml_And_XmlSchema", u"Query_To_XmlSchema", u"QueryTree", u"Quote_Ident",
    u"Quote_Literal", u"Quote_Nullable", u"Radians", u"Radius", u"Random", u"Rank", u"Regexp_Matches",
    u"Regexp_Replace", u"Regexp_Split_To_Array", u"Regexp_Split_To_Table", u"Regr_AvgX", u"Regr_AvgY",
    u"Regr_Count", u"Regr_Intercept", u"Regr_r2", u"Regr_Slope", u"Regr_sxx", u"Regr_sxy", u"Regr_syy", u"Repeat",
    u"Replace", u"Reverse", u"Right", u"Round", u"Row_Number", u"RPad", u"RTrim", u"Schema_To_Xml",
    u"Schema_To_Xml_And_XmlSchema", u"Schema_To_XmlSchema", u"Set_Bit", u"Set_Byte", u"Set_Config", u"Set_MaskLen",
    u"SetSeed", u"SetVal", u"SetWeight", u"ShObj_Description", u"Sign", u"Sin", u"Split_Part", u"SqRt",
    u"Statement_Timestamp", u"StdDev", u"StdDev_Pop", u"StdDev_Samp", u"String_Agg", u"String_To_Array", u"Strip",
    u"StrPos", u"Substr", u"Substring", u"Sum", u"Table_To_Xml", u"Table_To_Xml_and_XmlSchema",
    u"Table_To_XmlSchema", u"Tan", u"Text", u"TimeOfDay", u"To_Ascii", u"To_Char", u"To_Date", u"To_Hex",
    u"To_Number", u"To_Timestamp", u"To_TsQuery", u"To_TsVector", u"Transaction_Timestamp", u"Translate", u"Trim",
    u"Trunc", u"Ts_Debug", u"Ts_HeadLine", u"Ts_Lexize", u"Ts_Parse", u"Ts_Rank", u"Ts_Rank_Cd", u"Ts_Rewrite",
    u"Ts_Stat", u"Ts_Token_Type", u"TsVector_Update_Trigger", u"TsVector_Update_Trigger_Column", u"txid_Current",
    u"txid_Current_Snapshot", u"txid_Snapshot_XIp", u"txid_Snapshot_XMax", u"txid_Snapshot_XMin",
    u"txid_Visible_In_Snapshot", u"UnNest", u"Upper", u"Variance", u"Var_pop", u"Var_samp", u"Version", u"Width",
    u"Width_Bucket", u"World", u"XmlAgg", u"XmlComment", u"XmlConcat", u"XmlElement", u"XmlExists", u"XmlForest",
    u"Xml_Is_Well_Formed", u"Xml_Is_Well_Formed_Content", u"Xml_Is_Well_Formed_Document", u"XmlPi", u"XmlRoot",
    u"XPath", u"XPath_Exists",
};

// This is the complete list for GetPrefixed1ParamAggregateNames, which clears its output before it
// adds these names.
const char16_t *const kPrefixedAggregates[] = {
    u"Array_Agg", u"Avg", u"Bit_And", u"Bit_Or", u"Bit_Xor", u"Bool_And", u"Bool_Or", u"Count", u"Every",
    u"Json_Agg", u"Jsonb_Agg", u"Max", u"Min", u"Range_Agg", u"Range_Intersect_Agg", u"StdDev", u"StdDev_Pop",
    u"StdDev_Samp", u"Sum", u"Variance", u"Var_Pop", u"Var_Samp", u"XmlAgg"};

// These names are added to those of the base class in GetMultiParamAggregateNames.
const char16_t *const kMultiParamAggregates[] = {
    u"Corr", u"Covar_Pop", u"Covar_Samp", u"Regr_AvgX", u"Regr_AvgY", u"Regr_Count", u"Regr_Intercept",
    u"Regr_R2", u"Regr_Slope", u"Regr_SXX", u"Regr_SXY", u"Regr_SYY", u"String_Agg"};

// PostgreSQL turns aggfnoid into the name of the function, with its schema where the bare name
// would not find it, which is why the loader parses the result as a qualified name. The pronargs
// condition keeps aggregates with one argument, and distinct folds overloads that give the same
// text.
const QString kCustomAggregatesQuery = QStringLiteral(
    "select distinct cast(a.aggfnoid as varchar) from pg_aggregate a inner join pg_proc p on a.aggfnoid=p.oid "
    "where p.pronargs=1");

// The text of a node written with the context's expression builder.
QString ExpressionText(TastNode *ANode)
{
    // A missing node, context or expression builder gives an empty text, which GetQueryLimits
    // passes on just like an absent limit.
    if (!ANode || !ANode->SQLContext() || !ANode->SQLContext()->SQLBuilderExpression())
        return QString();
    return ANode->SimpleSQL(ANode->SQLContext()->SQLBuilderExpression());
}

// A row limit: a non-negative whole number as a constant, or nil for an
// empty text; anything else is refused, so no text reaches the SQL.
TvxOwned<TSQLExpressionItem> LimitValue(TvxBaseSQLContext *AContext, const QString &AText, const char *AWhat)
{
    // Spaces at the ends do not count: " 10 " gives the constant 10 and "  " gives nil. "ten",
    // "1.5" and "-1" raise the exception, whose message quotes the text as it was passed in.
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return nullptr;
    bool ok = false;
    // A number too large for 64 unsigned bits, above 18446744073709551615, also fails here and is
    // refused.
    const qulonglong value = text.toULongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("%1 must be a whole number, not \"%2\"").arg(QString::fromLatin1(AWhat), AText));
    TvxOwned<TSQLExpressionConstant> constant = TSQLExpressionConstant::New(AContext);
    // The constant is built from the parsed value and not from the text, so "007" is written as 7.
    constant->AddNumber(QString::number(value), false, 2);
    return constant;
}

} // namespace

TvxPGSQLSyntaxProvider::TvxPGSQLSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    // PostgreSQL folds unquoted names to lower case and compares quoted ones exactly: Name and
    // name are the same identifier, "Name" is another.
    SetIdentCaseSens(icsSensitiveLowerCase);
    // Each call pairs a node class with the extender class that holds its PostgreSQL parts.
    // PgStatementExtender and its siblings depend on these pairs: without one, the lookup on such
    // a node finds nothing, and INTO or the limits would seem to be absent.
    RegisterExtender(TSQLWithClauseItem::StaticClass(), TPGWithClauseItemExtender::StaticClass());
    RegisterExtender(TSQLSubSelectStatement::StaticClass(), TPgSQLSubSelectStatementExtender::StaticClass());
    // The whole statement has its own extender, derived from that of the query expression, so that
    // it can also apply the global indent.
    RegisterExtender(TSQLSelectStatement::StaticClass(), TPgSQLSelectStatementExtender::StaticClass());
    RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(),
                     TPgSQLSubQuerySelectExpressionExtender::StaticClass());
    RegisterExtender(TSQLSubQuerySelectModeDistinct::StaticClass(),
                     TPostgreSQLSelectModeDistinctExtender::StaticClass());
    // {0} takes the field list and {1} the object, which gets the alias a. With limit 0 the server
    // returns the columns and no rows.
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select {0} from {1} a limit 0"));
}

void TvxPGSQLSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    // A source of another class brings nothing beyond what the base class copies.
    if (auto *source = qobject_cast<TvxPGSQLSyntaxProvider *>(ASource)) {
        // The operators go through the setter, which sends a notification if they change; the
        // backslash rule is copied without one.
        SetComparisonOperators(source->ComparisonOperators());
        fBackslashEscapes = source->fBackslashEscapes;
    }
}

// Asks the server how it treats backslashes in strings and keeps the answer for later. Without a
// provider that can run SQL the last known value stays. GetDatabasesList, LoadMetadataObjects and
// GetDefaultDatabaseName call this before their catalog helper.
void TvxPGSQLSyntaxProvider::DetectStringRules(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
    if (provider && provider->CanExecSQL())
        fBackslashEscapes = PgSQLBackslashEscapes(provider, AConnection);
}

void TvxPGSQLSyntaxProvider::SetComparisonOperators(const QStringList &AValue)
{
    // An equal list sends no notification. The comparison includes the order, so the same
    // operators in another order count as a change.
    if (AValue == fComparisonOperators)
        return;
    fComparisonOperators = AValue;
    SendNotifications();
}

// Null is allowed: PgSelectExtender returns null for it and the result is false.
// IsQueryWithIntoClause depends on this when it passes on the first block unchecked.
bool TvxPGSQLSyntaxProvider::IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AUnionSubQuery)
{
    TPgSQLSubQuerySelectExpressionExtender *ext = PgSelectExtender(AUnionSubQuery);
    return ext && ext->IntoClause;
}

TvxBaseScannerClass TvxPGSQLSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<PGSQLScanner>();
}

TvxBaseParserClass TvxPGSQLSyntaxProvider::GetParserClass() const
{
    return vxParserClass<PGSQLParser>();
}

void TvxPGSQLSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    // Just the PostgreSQL parser knows these operators, so a parser of another class gets the base
    // parameters alone.
    if (auto *parser = dynamic_cast<PGSQLParser *>(AParser))
        parser->SetComparisonOperators(fComparisonOperators);
}

std::vector<int> TvxPGSQLSyntaxProvider::GetStringTokenIds() const
{
    // PostgreSQL has several forms of string constant, such as X'1F', B'01', E'a', U&'a' and 'a',
    // and the scanner has a token for each. A form left out here would not be taken for a string
    // by the callers of this method.
    return {pgkHexString, pgkBitString, pgkEscapeString, pgkUnicodeString, pgkString};
}

void TvxPGSQLSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    // Count is the one aggregate called with a star, as count(*). It is in kPrefixedAggregates
    // too, for calls with an argument.
    Names.clear();
    Names << QStringLiteral("Count");
}

void TvxPGSQLSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    // The list stays empty because the aggregates with one argument are all given by
    // GetPrefixed1ParamAggregateNames.
    Names.clear();
}

void TvxPGSQLSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    for (const char16_t *name : kPrefixedAggregates)
        Names << QString::fromUtf16(name);
}

void TvxPGSQLSyntaxProvider::GetMultiParamAggregateNames(QStringList &ANames)
{
    // The base class fills the list first and the names here are appended, with no check for
    // duplicates.
    TvxBaseSyntaxProvider::GetMultiParamAggregateNames(ANames);
    for (const char16_t *name : kMultiParamAggregates)
        ANames << QString::fromUtf16(name);
}

void TvxPGSQLSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    // As with the multi-parameter aggregates, the names add to those of the base class and do not
    // replace them.
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    for (const char16_t *name : kBuiltinFunctions)
        Names << QString::fromUtf16(name);
}

void TvxPGSQLSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    // Replaces whatever the list held with the 15 operators PostgreSQL has built in, among them ~~
    // for LIKE and ~ for regular expressions. Custom operators follow unless they are there
    // already: with "=" and "<->" set, just "<->" is added, as number 16.
    sl = QStringLiteral("=,>,<,>=,<=,<>,!=,~~,~~*,!~~,!~~*,~,~*,!~,!~*").split(QLatin1Char(','));
    for (const QString &op : fComparisonOperators)
        if (!sl.contains(op))
            sl << op;
}

void TvxPGSQLSyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    sl.clear();
    // PostgreSQL accepts ALL after each of the three set operators, hence the pairs.
    sl << QStringLiteral("Union") << QStringLiteral("Union All") << QStringLiteral("Except")
       << QStringLiteral("Except All") << QStringLiteral("Intersect") << QStringLiteral("Intersect All");
}

QString TvxPGSQLSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // The classes are tested by name through Qt's meta-object data, which also matches derived
    // classes, so their headers are not needed here. The first match wins; a null object or
    // another class goes to the base class.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsPgForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxPGSQLSyntaxProvider::ServerName() const
{
    return QStringLiteral("PostgreSQL");
}

TvxSyntaxSupportConectedServer TvxPGSQLSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                                                QObject *AConnection)
{
    // A provider is required here, while the connection is passed on unchecked. The base class is
    // asked just when the PostgreSQL check cannot tell; a clear yes or no is final.
    VX_ASSERT(AMetadataProvider != nullptr);
    const TvxSyntaxSupportConectedServer result = PgSQLIsSupportConnectedServer(AMetadataProvider, AConnection);
    if (result == scsDontKnow)
        return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
    return result;
}

void TvxPGSQLSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    DetectStringRules(ASQLContext, AConnection);
    // The catalog helper is tried when no server is named. With a server given, or when the helper
    // returns false, the base class does the work.
    if (IsQualifiedNameEmpty(AServer) && PgSQLGetDatabasesList(ASQLContext, AConnection, ADatabasesList))
        return;
    TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, ADatabasesList, AServer);
}

void TvxPGSQLSyntaxProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                            TSQLIdentifiersCollection *ASchemasList, TSQLQualifiedName *AFromDatabase)
{
    // True from the helper means that the list has been dealt with. The other catalog helpers that
    // return a bool follow the same pattern.
    if (PgSQLGetSchemasList(ASQLContext, AConnection, ASchemasList, AFromDatabase))
        return;
    TvxBaseSyntaxProvider::GetSchemasList(ASQLContext, AConnection, ASchemasList, AFromDatabase);
}

void TvxPGSQLSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // The string rules are read first, so that they are up to date when the objects are loaded.
    DetectStringRules(ASQLContext, AConnection);
    // The helper takes the database before the filter, while the base method takes the filter
    // before the database. Mind the order when changing either call.
    if (PgSQLLoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxPGSQLSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataContainer *AMetadataContainer,
                                                   TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // The order of the last two arguments differs between the helper and the base method here as
    // well.
    if (PgSQLLoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

// Adds the server's one-argument aggregates that the context does not know yet. This is extra
// knowledge and may fail: without a provider that can run SQL, or on an ordinary error, the method
// returns quietly and loading can go on.
void TvxPGSQLSyntaxProvider::LoadMetadataCustomAggregateNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                              TvxMetadataContainer *AMetadataContainer,
                                                              TSQLQualifiedName *)
{
    if (!ASQLContext || !AMetadataContainer)
        return;
    TvxBaseMetadataProvider *provider = ASQLContext->MetadataProvider();
    // Version detection runs just when it is switched on, and before the first query of this
    // method.
    if (DetectServerVersion() && provider)
        DoDetectServerVersion(provider, AConnection);
    if (!provider || !provider->CanExecSQL())
        return;
    try {
        // A server recognised as Redshift is left out, so the catalog query is not sent to it. The
        // check is inside the try block, so an error it raises is handled like one of the query.
        if (RedshiftIsSupportConnectedServer(provider, AConnection) == scsSupport)
            return;
        TvxBaseMetadataProvider::TDataSetPtr dataset =
            provider->ExecSQLDatasetUR(AConnection, kCustomAggregatesQuery, nullptr);
        if (!dataset)
            return;
        TvxMetadataQualifiedNamesList *aggregates = AMetadataContainer->CustomAggregateFunctions();
        TSQLIdentifiersCollection *defaultSchemas = AMetadataContainer->DefaultSchemaNames();
        for (dataset->First(); !dataset->Eof(); dataset->Next()) {
            // The query has a single column, so the first field is the right one even when the
            // driver gives it another name.
            TField *field = dataset->FindField(QStringLiteral("aggfnoid"));
            if (!field)
                field = &dataset->Fields().Fields(0);
            // A name that cannot be read as a qualified name is skipped, and the loop goes on with
            // the next row.
            std::unique_ptr<TSQLQualifiedName> name(ASQLContext->ParseQualifiedNameQuoteIfNeed(field->AsString()));
            if (!name)
                continue;
            // A schema among the default ones is left out (public.my_agg is my_agg).
            if (name->Count() == 2 && defaultSchemas) {
                // The parts are counted from the object name outwards: in public.my_agg, my_agg is
                // at 0 and public at 1. If the schema is not a plain identifier the cast gives
                // null, the loop does not run and the name keeps its prefix.
                auto *schema = dynamic_cast<TastTokenIdentifier *>(name->Items(1));
                for (int i = 0; schema && i < defaultSchemas->Count(); ++i)
                    if (ASQLContext->IsIdentifiersEqual(schema, defaultSchemas->Items(i))) {
                        name->RemoveFirstPrefix();
                        // The prefix may be removed once at most, so the search ends with the
                        // first match.
                        break;
                    }
            }
            // This check has to follow the removal of the prefix, because the known names are
            // looked up in the form in which they would be added. It keeps out names already in
            // the list and aggregates the context knows in any of its groups.
            if (aggregates->FindByName(name.get()) >= 0 || ASQLContext->IsNameOfAggregate(name.get()) ||
                ASQLContext->IsNameOfPrefixedAggregate(name.get()) || ASQLContext->IsNameOfStarAggregate(name.get()) ||
                ASQLContext->IsNameOfMultiparamAggregate(name.get()))
                continue;
            aggregates->Add(name.get());
        }
    } catch (const EAssertionFailed &) {
        // Failed assertions are passed on, as they point to a programming error and not to a
        // server problem. Handlers are tried in order, so this one has to stand before the general
        // one.
        throw;
    } catch (const std::exception &) {
        // The names read so far stay.
    }
}

void TvxPGSQLSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataObject *AMetadataObject)
{
    // Unlike the list methods, this one has no fallback to the base class, so the context, a
    // provider that can run SQL and the object are all required. The connection is not checked
    // here.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    PgSQLLoadFieldsForObject(ASQLContext, AConnection, AMetadataObject);
}

TSQLQualifiedName *TvxPGSQLSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    DetectStringRules(ASQLContext, AConnection);
    // Null from the helper means that it found no name, and the base class is asked instead.
    if (TSQLQualifiedName *name = PgSQLGetDefaultDatabaseName(ASQLContext, AConnection))
        return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

void TvxPGSQLSyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    // The string rules are not refreshed here, nor in GetSchemasList and LoadMetadataRelations.
    if (PgSQLGetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames))
        return;
    TvxBaseSyntaxProvider::GetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames);
}

// Tells whether a type goes without a length: false for the listed types, true for any other name,
// unknown ones included. The whole name is compared, ignoring case, so VARCHAR gives false, and
// the length must not be part of the text.
bool TvxPGSQLSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    static const QStringList sized = {QStringLiteral("char"),        QStringLiteral("character"),
                                      QStringLiteral("varchar"),     QStringLiteral("character varying"),
                                      QStringLiteral("bit"),         QStringLiteral("varbit"),
                                      QStringLiteral("bit varying")};
    return !sized.contains(ATypeName, Qt::CaseInsensitive);
}

bool TvxPGSQLSyntaxProvider::IsQueryWithIntoClause(TSQLSelectStatement *AQuery)
{
    if (!AQuery)
        return false;
    // Just the first SELECT of a union is looked at, since that is where PostgreSQL allows INTO.
    return TvxBaseSyntaxProvider::IsQueryWithIntoClause(AQuery) || IsUnionSubQueryWithInto(AQuery->FirstUnionSubQuery());
}

// Returns true for any query, even one without limits; false means that no query was given. For
// LIMIT 10 OFFSET 20 the count is "10" and the offset "20", and a part that is absent stays empty.
bool TvxPGSQLSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    // Both outputs are cleared before the first return, so no old text is left in them on any
    // path.
    ALimitOffset.clear();
    ALimitCount.clear();
    if (!AQuery)
        return false;
    TPgSQLSubSelectStatementExtender *ext = PgStatementExtender(AQuery);
    if (!ext)
        return true;
    if (ext->Offset && ext->Offset->Offset)
        ALimitOffset = ExpressionText(ext->Offset->Offset.get());
    if (!ext->Limit)
        return true;
    if (ext->Limit->Limit)
        ALimitCount = ExpressionText(ext->Limit->Limit.get());
    // The limit node may be of a kind that holds an offset of its own. That offset is read last
    // and so replaces one taken from the separate OFFSET node.
    if (auto *offsetLimit = dynamic_cast<TSQLOffsetLimit *>(ext->Limit.get()))
        if (offsetLimit->Offset)
            ALimitOffset = ExpressionText(offsetLimit->Offset.get());
    return true;
}

// Makes a copy of the query with new limits and leaves AQuery as it is; the caller owns the
// result. The count "10" with the offset "20" gives LIMIT 10 OFFSET 20. An empty text removes that
// limit from the copy, so two empty texts give the query without any.
TSQLSubSelectStatement *TvxPGSQLSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                     const QString &ALimitOffset,
                                                                     const QString &ALimitCount)
{
    if (!AQuery)
        return nullptr;
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // Checked before anything is made.
    TvxOwned<TSQLExpressionItem> count = LimitValue(context, ALimitCount, "LIMIT");
    TvxOwned<TSQLExpressionItem> offset = LimitValue(context, ALimitOffset, "OFFSET");
    // The smart pointer frees the copy if a later step throws; release() at the end hands it over
    // to the caller.
    std::unique_ptr<TSQLSelectStatement> clone(AQuery->Clone(context));
    clone->RestoreColumnPrefixRecursive(true);
    if (TPgSQLSubSelectStatementExtender *ext = PgStatementExtender(clone.get())) {
        // The old limit is removed first, so it cannot survive when the new count is empty. This
        // also drops an offset held inside the limit node. The cast gives the null a pointer type,
        // as Set is also called with owned nodes.
        ext->Limit.Set(static_cast<TSQLLimit *>(nullptr));
        if (count) {
            TvxOwned<TSQLLimit> limit = TSQLLimit::New(context);
            // The constant is moved into the new node and the node into the extender, so count
            // must not be used after this.
            limit->Limit.Set(std::move(count));
            ext->Limit.Set(std::move(limit));
        }
        // The offset is replaced in the same way, independently of the count: either one can be
        // set without the other.
        ext->Offset.Set(static_cast<TSQLOffset *>(nullptr));
        if (offset) {
            TvxOwned<TSQLOffset> node = TSQLOffset::New(context);
            node->Offset.Set(std::move(offset));
            ext->Offset.Set(std::move(node));
        }
    }
    // This runs after the new nodes are in place, so that they are part of the tree it works on.
    clone->PrepareAndFixupRecursive();
    return clone.release();
}

// Gives the listed spelling of a function whatever the case of AName: ARRAY_AGG and array_agg both
// return Array_Agg. An unknown name returns an empty string, which callers can take as "not built
// in".
QString PGSQLBuiltinFunctionSpelling(const QString &AName)
{
    // The table is built once, on the first call, and later calls just look up the lower-case name
    // in it.
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> h;
        for (const char16_t *name : kBuiltinFunctions) {
            const QString spelled = QString::fromUtf16(name);
            h.insert(spelled.toLower(), spelled);
        }
        return h;
    }();
    return spellings.value(AName.toLower());
}

void RegisterPGSQLSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // The registry gets the meta-object of the class and not an instance, so no provider is
    // created here.
    ARegistry->RegisterSyntaxProvider(&TvxPGSQLSyntaxProvider::staticMetaObject);
}
