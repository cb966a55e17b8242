/*
 * Supplies the Transact-SQL behaviour of the SQL core: scanner and parser classes, name lists,
 * catalog loading, row limits and date literals. The server version is the shared state; it
 * decides which operators, joins and paging forms are available and is passed to the parser. The
 * catalog methods first run DetectStep, so a version still to be detected is known before a query
 * is chosen, then try a MSSQL... function and fall back to the base class when it reports no
 * result. TransformQueryLimits works on a clone and writes TOP, OFFSET/FETCH or ROW_NUMBER()
 * according to that version. GetDateString and its siblings write convert(...) literals which
 * GetDate, GetTime and GetDateTime can read back.
 */
#include "dialects/mssql/vxMSSQLSynProvider.h"

#include "core/vxASTLogical.h"
#include "core/vxASTWriting.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBHelper.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/mssql/MSSQLNodes.h"
#include "dialects/mssql/MSSQLPars.h"
#include "dialects/mssql/MSSQLScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataStats.h"
#include "platform/DataSet.h"
#include "platform/Exception.h"

#include <QDateTime>

#include <memory>
#include <optional>

using namespace vxplatform;

namespace {

// A row limit as the whole number it must be; nothing for an empty text.
std::optional<qint64> LimitValue(const QString &AText, bool AOffset)
{
    // " 10 " gives 10 and blank text gives no value, while "1.5", "-1" and a number too large for
    // qint64 throw. Only the parsed number goes on into the SQL, not the text itself.
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        throw EvxSQLError((AOffset ? VXQB_MSG("vxQBRowOffsetNotWholeNumber",
                                              "The row offset must be a whole number, not \"%s\".")
                                   : VXQB_MSG("vxQBRowCountNotWholeNumber",
                                              "The row count must be a whole number, not \"%s\"."))
                              .replace(QStringLiteral("%s"), text),
                          nullptr);
    return value;
}

// A number constant of the tree, never text of the caller's.
TvxOwned<TSQLExpressionItem> NumberNode(TvxBaseSQLContext *AContext, qint64 AValue)
{
    TvxOwned<TSQLExpressionConstant> constant = TSQLExpressionConstant::New(AContext);
    constant->AddNumber(QString::number(AValue), false, 2);
    return constant;
}

// Gives a borrowed pointer into the statement, or null when the statement is null, has no parts,
// or starts with something other than a plain select, so callers have to test it.
TSQLSubQuerySelectExpression *FirstSelect(TSQLSubSelectStatement *AStatement)
{
    if (!AStatement || AStatement->Count() == 0)
        return nullptr;
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
}

} // namespace

TvxMSSQLSyntaxProvider::TvxMSSQLSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    // The extenders hold what the common nodes have no place for, such as Top, Into and ForClause;
    // the methods below reach them through MSSQLExtender.
    RegisterMSSQLExtenders(this);
    SetIdentCaseSens(icsNonSensitive);
    // "top 0" makes the server describe the columns without returning a row.
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select top 0 {0} from {1} a"));
}

void TvxMSSQLSyntaxProvider::Assign(QObject *ASource)
{
    // The base part is copied first, and the version then goes through its setter so that the
    // detect flag follows it and listeners are told. A source of another dialect gives only its
    // base part.
    TvxBaseSyntaxProvider::Assign(ASource);
    if (auto *source = qobject_cast<TvxMSSQLSyntaxProvider *>(ASource))
        SetServerVersion(source->ServerVersion());
}

// Version and detect flag are kept in agreement: svMSSQLAuto means the version is to be detected,
// any other value that it is fixed. This setter and WriteDetectServerVersion call each other, and
// the early return for an unchanged value is what ends that recursion.
void TvxMSSQLSyntaxProvider::SetServerVersion(TvxQBServerVersionMSSQL AValue)
{
    if (AValue == fServerVersion)
        return;
    // Must be stored before the flag is written: WriteDetectServerVersion reads fServerVersion,
    // and with the old value still in place the two methods would keep calling each other.
    fServerVersion = AValue;
    WriteDetectServerVersion(AValue == svMSSQLAuto);
    SendNotifications();
}

void TvxMSSQLSyntaxProvider::SetServerVersionOrdinal(int AValue)
{
    // Clamps instead of refusing: -3 becomes 0 and 99 becomes the ordinal of svMSSQL2022, so the
    // cast cannot leave the range of the enum.
    SetServerVersion(static_cast<TvxQBServerVersionMSSQL>(qBound(0, AValue, int(svMSSQL2022))));
}

void TvxMSSQLSyntaxProvider::WriteDetectServerVersion(bool AValue)
{
    TvxBaseSyntaxProvider::WriteDetectServerVersion(AValue);
    // Turning detection on resets the version to svMSSQLAuto. Turning it off while no version is
    // known needs a concrete one, and svMSSQL2008 is taken; a version already chosen is left
    // alone.
    if (DetectServerVersion())
        SetServerVersion(svMSSQLAuto);
    else if (fServerVersion == svMSSQLAuto)
        SetServerVersion(svMSSQL2008);
}

int TvxMSSQLSyntaxProvider::ParserServerVersion(TvxQBServerVersionMSSQL AVersion)
{
    // The parser compares major version numbers, which lie 6 above the enum's ordinals: ordinal 5
    // gives 11. An unknown version parses as 14, the same major that ServerVersionOfMajor falls
    // back to.
    return AVersion == svMSSQLAuto ? 14 : 6 + static_cast<int>(AVersion);
}

TvxQBServerVersionMSSQL TvxMSSQLSyntaxProvider::ServerVersionOfMajor(int AMajor)
{
    // The reverse of ParserServerVersion for majors 7 to 16, so 11 gives ordinal 5. A major
    // outside that range yields svMSSQL2017; the result is never svMSSQLAuto.
    if (AMajor >= 7 && AMajor <= 16)
        return static_cast<TvxQBServerVersionMSSQL>(AMajor - 6);
    return svMSSQL2017;
}

TvxBaseScannerClass TvxMSSQLSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<MSSQLScanner>();
}

bool TvxMSSQLSyntaxProvider::IsValidIdentInternal(const QString &AIdent) const
{
    // Bare, a source's alias HASH, LOOP, MERGE or REMOTE before JOIN reads as
    // a join hint, and F_VERSION, F_ERROR ... are the scanner's words for the
    // @@ values.
    static const char *const words[] = {"HASH", "LOOP", "MERGE", "REMOTE"};
    for (const char *word : words)
        if (AIdent.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    // An F_ name is refused only when the scanner really has it as a keyword, so other names with
    // that prefix remain valid. Keywords without the prefix are not looked up here.
    return !AIdent.startsWith(QLatin1String("F_"), Qt::CaseInsensitive) || MSSQLScanner::KeywordKind(AIdent) < 0;
}

TvxBaseParserClass TvxMSSQLSyntaxProvider::GetParserClass() const
{
    return vxParserClass<MSSQLParser>();
}

void TvxMSSQLSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    // Set after the base class has done its part, so the dialect's version is the one that stays.
    // It is read anew on each call, so a parser set up earlier keeps its old number.
    AParser->ServerVersion = ParserServerVersion(fServerVersion);
}

std::vector<int> TvxMSSQLSyntaxProvider::GetStringTokenIds() const
{
    // Both kinds are needed, because the scanner gives N'text' a token kind of its own.
    return {mtkString, mtkNString};
}

void TvxMSSQLSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names = {QStringLiteral("Count"), QStringLiteral("Count_Big")};
}

void TvxMSSQLSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names = {QStringLiteral("Approx_count_distinct"), QStringLiteral("Grouping")};
}

void TvxMSSQLSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    for (const char *name : {"Avg", "Count", "Count_Big", "Checksum_Agg", "Max", "Min", "Sum", "StDev", "StDevP", "Var",
                             "VarP"})
        Names << QString::fromLatin1(name);
}

void TvxMSSQLSyntaxProvider::GetMultiParamAggregateNames(QStringList &ANames)
{
    ANames = {QStringLiteral("Grouping_Id")};
}

void TvxMSSQLSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    // The base names stay in front; the dialect's are appended to them, whereas the aggregate
    // lists above replace what the caller passed.
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    static const char *const names[] = {
        "Approx_persentile_cont", "Approx_persentile_disc", "Rank", "Dense_Rank", "NTile", "Row_Number", "DateAdd",
        "DateDiff", "DateName", "DatePart", "Day", "GetDate", "GetUTCDate", "Month", "Year", "Abs", "Degrees", "Rand",
        "ACos", "Exp", "Round", "ASin", "Floor", "Sign", "ATan", "Log", "Sin", "ATn2", "Log10", "SqRt", "Ceiling", "Pi",
        "Square", "Cos", "Power", "Tan", "Cot", "Radians", "Col_Length", "FullTextCatalogProperty", "Col_Name",
        "FullTextServiceProperty", "ColumnProperty", "Index_Col", "DatabaseProperty", "IndexKey_Property",
        "DatabasePropertyEx", "IndexProperty", "Db_Id", "Object_Id", "Db_Name", "Object_Name", "File_Id",
        "ObjectProperty", "File_IdEx", "ObjectPropertyEx", "File_Name", "SQL_Variant_Property", "FileGroup_Id",
        "Type_Id", "FileGroup_Name", "Type_Name", "FileGroupProperty", "TypeProperty", "FileProperty",
        "Has_Perms_By_Name", "Is_Member", "Is_SrvRoleMember", "Permissions", "Schema_Id", "Schema_Name", "SUser_Id",
        "SUser_SId", "SUser_SName", "SUser_Name", "User_Id", "User_Name", "ASCII", "NChar", "SoundEx", "Char",
        "PatIndex", "Space", "CharIndex", "QuoteName", "Str", "Difference", "Replace", "Stuff", "Left", "Replicate",
        "SubString", "Len", "Reverse", "Unicode", "Lower", "Right", "Upper", "LTrim", "RTrim", "App_Name", "Cast",
        "Convert", "Coalesce", "CollationProperty", "Columns_Updated", "DataLength", "Error_Line", "Error_Message",
        "Error_Number", "Error_Procedure", "Error_Severity", "Error_State", "FormatMessage", "GetANSINull", "Host_Id",
        "Host_Name", "Ident_Current", "IdntT_Incr", "Ident_Seed", "Identity", "IsDate", "IsNull", "IsNumeric", "NewId",
        "NullIf", "ParseName", "RowCount_Big", "Scope_Identity", "ServerProperty", "sessionProperty", "Stats_Date",
        "Update", "User_Name", "XAct_State", "Patindex", "TextValid", "TextPtr", "Parse", "Try_Convert", "Try_Parse",
        "DateFromParts", "Datetime2FromParts", "DatetimeFromParts", "DatetomeOffsetFromParts", "EOMonth",
        "SmallDatetimeFromParts", "TimeFromParts", "Choose", "IIF", "Concat", "Format", "Cume_Dist", "Lead",
        "First_Value", "Percentile_Cont", "Lag", "Percentile_Disc", "Last_Value", "Percent_Rank"};
    // Catches an entry lost or added by accident, such as two names joined by a missing comma; an
    // intended change of the list has to change this number too.
    static_assert(sizeof(names) / sizeof(names[0]) == 160);
    for (const char *name : names)
        Names << QString::fromLatin1(name);
}

void TvxMSSQLSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    sl = {QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
          QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("!>"), QStringLiteral("!<")};
}

void TvxMSSQLSyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    TvxBaseSyntaxProvider::GetUnionOperatorsList(sl);
    // EXCEPT and INTERSECT came with SQL Server 2005. While the version is unknown they are not
    // offered.
    if (fServerVersion >= svMSSQL2005)
        sl << QStringLiteral("Except") << QStringLiteral("Intersect");
}

bool TvxMSSQLSyntaxProvider::IsSupportTransactSQLJoins() const
{
    // The old outer joins "*=" and "=*" are offered for these two versions only; an unknown
    // version counts as not having them.
    return fServerVersion == svMSSQL7 || fServerVersion == svMSSQL2000;
}

QString TvxMSSQLSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // The classes are matched by name through Qt's meta-object, so derived classes match too and
    // their headers are not needed here. A null object goes straight to the base class.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsMSForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxMSSQLSyntaxProvider::ServerName() const
{
    return QStringLiteral("MS SQL Server");
}

TvxSyntaxSupportConectedServer TvxMSSQLSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                                                QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    // Only a definite answer is returned; scsDontKnow leaves the question to the base class.
    const TvxSyntaxSupportConectedServer answer = MSSQLIsSupportConnectedServer(AMetadataProvider, AConnection);
    if (answer != scsDontKnow)
        return answer;
    return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
}

// --- catalog -----------------------------------------------------------------------------

void TvxMSSQLSyntaxProvider::DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    // Runs at the start of each catalog method, but does the work only while detection is on. A
    // successful detection sets a concrete version, and SetServerVersion then switches detection
    // off, so later calls pass through.
    if (DetectServerVersion())
        DoDetectServerVersion(ASQLContext ? ASQLContext->MetadataProvider() : nullptr, AConnection);
}

void TvxMSSQLSyntaxProvider::DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    TvxBaseSyntaxProvider::DoDetectServerVersion(AMetadataProvider, AConnection);
    // The result always is a concrete version, since ServerVersionOfMajor maps unknown majors to
    // svMSSQL2017.
    SetServerVersion(ServerVersionOfMajor(MSSQLDoDetectServerVersion(AMetadataProvider, AConnection)));
}

void TvxMSSQLSyntaxProvider::GetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                            TSQLQualifiedNamesList *AList)
{
    DetectStep(ASQLContext, AConnection);
    // A false result means that the list was not obtained here, and the base class gets its turn.
    // The other catalog methods follow the same pattern.
    if (!MSSQLGetServersList(ASQLContext, AConnection, AList))
        TvxBaseSyntaxProvider::GetServersList(ASQLContext, AConnection, AList);
}

void TvxMSSQLSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TSQLQualifiedNamesList *AList, TSQLQualifiedName *AServer)
{
    DetectStep(ASQLContext, AConnection);
    if (!MSSQLGetDatabasesList(ASQLContext, AConnection, AList, AServer))
        TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, AList, AServer);
}

void TvxMSSQLSyntaxProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                            TSQLIdentifiersCollection *ASchemas, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (!MSSQLGetSchemasList(ASQLContext, AConnection, ASchemas, ADatabase))
        TvxBaseSyntaxProvider::GetSchemasList(ASQLContext, AConnection, ASchemas, ADatabase);
}

void TvxMSSQLSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TvxMetadataContainer *AContainer, TvxMetadataFilter *AFilter,
                                                 TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (!MSSQLLoadMetadataObjects(ASQLContext, AConnection, AContainer, ADatabase, AFilter))
        TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AContainer, AFilter, ADatabase);
}

void TvxMSSQLSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataContainer *AContainer, TvxMetadataFilter *AFilter,
                                                   TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (!MSSQLLoadMetadataRelations(ASQLContext, AConnection, AContainer, ADatabase, AFilter))
        TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AContainer, AFilter, ADatabase);
}

TSQLQualifiedName *TvxMSSQLSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    DetectStep(ASQLContext, AConnection);
    // The name returned becomes the caller's to delete, as LoadMetadataCustomAggregateNames does
    // with its unique_ptr.
    if (TSQLQualifiedName *name = MSSQLGetDefaultDatabaseName(ASQLContext, AConnection))
        return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

void TvxMSSQLSyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TSQLIdentifiersCollection *AList)
{
    DetectStep(ASQLContext, AConnection);
    if (!MSSQLGetDefaultSchemaNames(ASQLContext, AConnection, AList))
        TvxBaseSyntaxProvider::GetDefaultSchemaNames(ASQLContext, AConnection, AList);
    // dbo is added whichever way the list was filled, and only when it is not in it yet, so it
    // always ends up among the default schemas without being doubled.
    if (!AList->ContainsSameIdStr(QStringLiteral("dbo")))
        AList->AddIdentifier(QStringLiteral("dbo"));
}

// Fills the container's list of user-defined aggregates. It is optional information: without a
// provider that can run SQL, without a container or without a database name it returns quietly.
void TvxMSSQLSyntaxProvider::LoadMetadataCustomAggregateNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                              TvxMetadataContainer *AContainer,
                                                              TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    TvxBaseMetadataProvider *provider = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
    if (!provider || !provider->CanExecSQL() || !AContainer)
        return;
    try {
        // Owns only a default name fetched here. When the caller passed ADatabase, name points to
        // the caller's object and must not be deleted.
        std::unique_ptr<TSQLQualifiedName> database;
        TSQLQualifiedName *name = ADatabase;
        if (!name || name->Count() == 0) {
            database.reset(GetDefaultDatabaseName(ASQLContext, AConnection));
            name = database.get();
        }
        if (!name || name->Count() == 0)
            return;
        // With its trailing dot the prefix makes the query read the catalog of that database and
        // not of the current one.
        const QString prefix = name->QualifiedNameForServer() + QStringLiteral(".");
        TvxBaseMetadataProvider::TDataSetPtr rows = provider->ExecSQLDatasetUR(AConnection, MSSQLCustomAggregatesSQL(prefix), nullptr);
        if (!rows)
            return;
        for (; !rows->Eof(); rows->Next()) {
            // database.schema.name, each part a name of its own (a name
            // with a space or a dot stays one part).
            const QString schema = rows->FieldByName(QStringLiteral("SCHEMA_NAME")).AsString();
            const QString object = rows->FieldByName(QStringLiteral("OBJECT_NAME")).AsString();
            if (object.isEmpty())
                continue;
            std::unique_ptr<TSQLQualifiedName> aggregate(TSQLQualifiedName::Create(ASQLContext));
            // Prefixes are put in front one by one, so the parts have to come from the inside out:
            // object, then schema, then the parts of the database name.
            aggregate->AddName(object, false);
            aggregate->AddPrefix(schema, false);
            for (int i = 0; i < name->Count(); ++i)
                aggregate->AddPrefix(name->Items(i)->Clone(ASQLContext));
            // Loading again, or for a second database, must not double a name. The local
            // unique_ptr still owns the aggregate after Add.
            if (AContainer->CustomAggregateFunctions()->FindByName(aggregate.get()) < 0)
                AContainer->CustomAggregateFunctions()->Add(aggregate.get());
        }
    } catch (const EAssertionFailed &) {
        // Failed assertions are programming errors and are passed on; any other standard exception
        // merely ends the loading.
        throw;
    } catch (const std::exception &) {
        // The list keeps what was added.
    }
}

void TvxMSSQLSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataObject *AObject)
{
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AObject != nullptr);
    DetectStep(ASQLContext, AConnection);
    // The last argument depends on the version, so DetectStep has to run before it: with an
    // unknown version it would be false even on a newer server.
    MSSQLLoadFieldsForObject(ASQLContext, AConnection, AObject, fServerVersion >= svMSSQL2005);
}

bool TvxMSSQLSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    // These are the types that take a length. The comparison is with the bare name in any letter
    // case, so "VarChar" gives false, but "varchar(10)" matches nothing and gives true.
    for (const char *sized : {"char", "varchar", "nchar", "nvarchar", "binary", "varbinary"})
        if (ATypeName.compare(QLatin1String(sized), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// --- statements ------------------------------------------------------------------------

bool TvxMSSQLSyntaxProvider::IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AQuery)
{
    auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(AQuery);
    return ext && ext->Into;
}

bool TvxMSSQLSyntaxProvider::IsQueryWithForClause(TSQLSelectStatement *AQuery)
{
    auto *ext = MSSQLExtender<TMSSQLSubSelectStatementExtender>(AQuery);
    return ext && ext->ForClause;
}

bool TvxMSSQLSyntaxProvider::IsQueryWithIntoClause(TSQLSelectStatement *AQuery)
{
    if (!AQuery)
        return false;
    if (TvxBaseSyntaxProvider::IsQueryWithIntoClause(AQuery))
        return true;
    // INTO is kept in the extender of a select, and Transact-SQL allows it only in the first query
    // of a union, so looking at the first part is enough.
    return IsUnionSubQueryWithInto(FirstSelect(AQuery));
}

bool TvxMSSQLSyntaxProvider::IsQueryTransformable(TSQLSelectStatement *AQuery)
{
    // A query with a FOR clause is refused on top of whatever the base class refuses.
    return TvxBaseSyntaxProvider::IsQueryTransformable(AQuery) && !IsQueryWithForClause(AQuery);
}

bool TvxMSSQLSyntaxProvider::IsSupportLimitOffset() const
{
    return fServerVersion >= svMSSQL2005;
}

// Returns whether the query has a limit at all and gives its numbers as server SQL. Limits of the
// whole statement win over those of its only select, and TOP is looked at last. True with both
// texts empty is possible, for instance for a TOP that is not a TSQLSubQueryTopRows.
bool TvxMSSQLSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    ALimitOffset.clear();
    ALimitCount.clear();
    if (!AQuery)
        return false;
    TvxBaseSQLContext *context = AQuery->SQLContext();
    auto text = [context](TastNode *ANode) {
        return ANode && context ? ANode->SimpleSQL(context->SQLBuilderExpressionForServer()) : QString();
    };
    if (AQuery->ResultOffset || AQuery->FetchFirst) {
        if (AQuery->ResultOffset)
            ALimitOffset = text(AQuery->ResultOffset->Count.get());
        if (AQuery->FetchFirst)
            ALimitCount = text(AQuery->FetchFirst->Count.get());
        return true;
    }
    // In a union a limit of one part does not limit the whole result, so it is not reported.
    if (AQuery->Count() != 1)
        return false;
    TSQLSubQuerySelectExpression *q = FirstSelect(AQuery);
    if (!q)
        return false;
    if (q->ResultOffset || q->FetchFirst) {
        if (q->ResultOffset)
            ALimitOffset = text(q->ResultOffset->Count.get());
        if (q->FetchFirst)
            ALimitCount = text(q->FetchFirst->Count.get());
        return true;
    }
    auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(q);
    if (!ext || !ext->Top)
        return false;
    if (auto *rows = dynamic_cast<TSQLSubQueryTopRows *>(ext->Top.get()))
        ALimitCount = text(rows->Count.get());
    return true;
}

// Returns a new statement which the caller owns; AQuery itself is not changed. An empty text means
// that this limit is not wanted, and both are checked before anything is cloned.
TSQLSubSelectStatement *TvxMSSQLSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                     const QString &ALimitOffset,
                                                                     const QString &ALimitCount)
{
    VX_ASSERT(AQuery != nullptr);
    const std::optional<qint64> offset = LimitValue(ALimitOffset, true);
    const std::optional<qint64> count = LimitValue(ALimitCount, false);
    // Before 2005 (and while the version is not known) a server has no way
    // to skip rows: ROW_NUMBER() came with 2005, OFFSET with 2012.
    if (offset && fServerVersion < svMSSQL2005)
        throw EvxSQLError(VXQB_MSG("vxQBMSSQLOffsetNeeds2005",
                                   "This version of MS SQL Server cannot skip rows: a row offset needs SQL Server 2005 "
                                   "or later."),
                          nullptr);
    TvxBaseSQLContext *context = AQuery->SQLContext();
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    // Done before any wrapping, which moves the query one level down.
    result->RestoreColumnPrefixRecursive(true);
    auto firstIsPlain = [](TSQLSubSelectStatement *AStatement) {
        return AStatement->Count() == 1 && FirstSelect(AStatement) != nullptr;
    };
    // A union, or a statement that does not begin with a plain select, has no single select to
    // carry TOP or the row number. It is wrapped, so that the limit applies to its whole result.
    // WrapQuery takes over the released statement, and q must be looked up afterwards.
    if (!firstIsPlain(result.get())) {
        if (TSQLSubQuerySelectExpression *first = FirstSelect(result.get()))
            ExpandQueryColumns(first);
        result.reset(WrapQuery(result.release(), true));
    }
    TSQLSubQuerySelectExpression *q = FirstSelect(result.get());
    VX_ASSERT(q != nullptr);
    // The limits of q are dropped before new ones are set. Otherwise an old TOP would cut the rows
    // before the new paging counts them, and Transact-SQL does not accept TOP together with OFFSET
    // in one select.
    if (auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(q))
        ext->Top.Set(static_cast<TSQLSubQueryTopPart *>(nullptr));
    q->ResultOffset.Set(static_cast<TSQLResultOffsetClause *>(nullptr));
    q->FetchFirst.Set(static_cast<TSQLFetchFirstClause *>(nullptr));

    if (offset && fServerVersion < svMSSQL2012) {
        // ROW_NUMBER() paging (2005, 2008).
        result->RestoreColumnPrefixRecursive(true);
        result->PrepareAndFixupRecursive();
        ExpandQueryColumns(q);
        // ROW_NUMBER() demands an ORDER BY in its OVER clause. For a query without an ordering
        // @@version fills the place: it has the same value in every row and so asks for no
        // particular order.
        QString ordering = QStringLiteral("order by @@version");
        if (result->OrderBy && result->OrderBy->Count() > 0) {
            ordering = result->OrderBy->SimpleSQL(context->SQLBuilderExpressionForServer());
            // The clause's text may come with or without its leading keyword; OVER needs it
            // exactly once.
            if (!ordering.trimmed().startsWith(QLatin1String("order"), Qt::CaseInsensitive))
                ordering = QStringLiteral("order by ") + ordering;
        }
        std::unique_ptr<TSQLSelectItem> rowNumber(
            context->ParseSelectItem(QStringLiteral("ROW_NUMBER() OVER (") + ordering + QStringLiteral(") as RNColumn")));
        VX_ASSERT(rowNumber != nullptr);
        // Added after the columns were expanded, so RNColumn is the last column of the inner
        // query; the removal further down relies on that.
        q->SelectItems->Add(rowNumber.release());
        // The filter on RNColumn needs an outer query, because SQL does not let WHERE use an alias
        // of the same select. From here on q is the inner select and outer the new one.
        result.reset(WrapQuery(result.release(), true));
        TSQLSubQuerySelectExpression *outer = FirstSelect(result.get());
        VX_ASSERT(outer != nullptr);
        TvxOwned<TSQLExpressionAnd> where = TSQLExpressionAnd::New(context);
        where->Add(context->ParseLogicalExpression(QStringLiteral("(RNColumn > %1)").arg(*offset), true, false));
        // Row numbers start at 1. Offset 20 with count 10 gives RNColumn > 20 and RNColumn <= 30,
        // which are rows 21 to 30; without a count only the lower bound is written.
        if (count)
            where->Add(context->ParseLogicalExpression(
                QStringLiteral("(RNColumn <= %1)").arg(*offset + *count), true, false));
        outer->Where.Set(std::move(where));
        result->RestoreColumnPrefixRecursive(true);
        result->PrepareAndFixupRecursive();
        ExpandQueryColumns(outer);
        // RNColumn served only the filter and is taken out of the result; the filter may still use
        // it, since it stays a column of the inner query. The test keeps the select list from
        // becoming empty.
        if (outer->SelectItems && outer->SelectItems->Count() > 1)
            outer->SelectItems->Delete(outer->SelectItems->Count() - 1);
    } else if (offset) {
        // OFFSET ... ROWS FETCH NEXT ... ROWS ONLY (2012 on).
        TvxOwned<TSQLResultOffsetClause> skip = TSQLResultOffsetClause::New(context);
        skip->Count.Set(NumberNode(context, *offset));
        result->ResultOffset.Set(std::move(skip));
        if (count) {
            TvxOwned<TSQLFetchFirstClause> fetch = TSQLFetchFirstClause::New(context);
            fetch->Count.Set(NumberNode(context, *count));
            result->FetchFirst.Set(std::move(fetch));
        }
        // Transact-SQL accepts OFFSET only after an ORDER BY, so a query without one gets the
        // constant @@version, as in the paging above.
        if (!result->OrderBy && !q->OrderBy) {
            TvxOwned<TSQLOrderByClause> order = TSQLOrderByClause::New(context);
            TvxOwned<TSQLOrderByItem> item = TSQLOrderByItem::New(context);
            item->Expression.Set(context->ParseExpression(QStringLiteral("@@version")));
            order->Add(std::move(item));
            result->OrderBy.Set(std::move(order));
        }
    } else if (count) {
        // Without an offset TOP is enough and works in every version, so this branch needs no
        // version check.
        TvxOwned<TSQLSubQueryTopRows> top = TSQLSubQueryTopRows::New(context);
        top->Count.Set(NumberNode(context, *count));
        if (auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(q))
            ext->Top.Set(std::move(top));
    }
    // The tree has changed since it was cloned, so it is prepared again before the caller gets it.
    result->PrepareAndFixupRecursive();
    return result.release();
}

// --- date and time literals ---------------------------------------------------------------

QString TvxMSSQLSyntaxProvider::GetDateString(const QDate &ADate)
{
    // Style 120 makes the server read year, month and day in this order, whatever date format the
    // session has set.
    return QStringLiteral("convert(datetime, '") + ADate.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral("', 120)");
}

QString TvxMSSQLSyntaxProvider::GetTimeString(const QTime &ATime)
{
    return QStringLiteral("convert(time, '") + ATime.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("', 108)");
}

QString TvxMSSQLSyntaxProvider::GetDateTimeString(const QDateTime &ADateTime)
{
    // At midnight only the date is written, which means the same to the server because a missing
    // time is taken as 00:00:00. An invalid time is left out in the same way.
    const bool withTime = ADateTime.time().isValid() && ADateTime.time() != QTime(0, 0);
    const QString text = ADateTime.toString(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral("convert(datetime, '%1', 120)").arg(text);
}

// Gives the text inside convert(type, 'text', ...) without its quotes, or an empty string when the
// expression has any other form. Brackets around the whole call or around the literal are ignored.
// The style argument is not looked at, so the text is returned as written and is not checked to be
// a date.
QString MSSQLExtractConvertLiteral(TSQLExpressionItem *AExpr, const QString &ATypeName)
{
    auto strip = [](TSQLExpressionItem *AItem) {
        while (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(AItem))
            AItem = brackets->LExpression.get();
        return AItem;
    };
    auto *convert = dynamic_cast<TSQLExpressionConvert *>(strip(AExpr));
    if (!convert || convert->FunctionName)
        return QString();
    auto *type = dynamic_cast<TSQLTypeStandard *>(convert->CastToType.get());
    // Only a type of one single part is accepted, so one written with a size or precision of its
    // own does not match.
    if (!type || !type->Tokens || type->Tokens->Count() != 1)
        return QString();
    // The type's name may be stored as a token or as a qualified name; both are compared in any
    // letter case, and a qualified name must have one part only.
    TastNode *part = type->Tokens->Items(0);
    bool matches = false;
    if (auto *token = dynamic_cast<TastToken *>(part))
        matches = token->Token().compare(ATypeName, Qt::CaseInsensitive) == 0;
    else if (auto *name = dynamic_cast<TSQLQualifiedName *>(part))
        matches = name->Count() == 1 && name->Items(0) &&
                  name->Items(0)->Token().compare(ATypeName, Qt::CaseInsensitive) == 0;
    if (!matches)
        return QString();
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(strip(convert->LExpression.get()));
    // The argument has to be one string literal and nothing else; a number, a column or a composed
    // expression gives an empty result.
    if (!constant || constant->Count() != 1)
        return QString();
    auto *string = dynamic_cast<TastTokenString *>(constant->Items(0));
    if (!string)
        return QString();
    return UnquoteSQLString(string->Token());
}

QString TvxMSSQLSyntaxProvider::GetDate(TSQLExpressionItem *AParsedExpression)
{
    // "DateTime" and not "Date", because GetDateString writes convert(datetime, ...). The same
    // literal is accepted by GetDateTime, so the text may contain a time. An empty text leads to
    // the base class.
    const QString text = MSSQLExtractConvertLiteral(AParsedExpression, QStringLiteral("DateTime"));
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetDate(AParsedExpression) : text;
}

QString TvxMSSQLSyntaxProvider::GetTime(TSQLExpressionItem *AParsedExpression)
{
    // Matches the convert(time, ...) that GetTimeString writes; a datetime literal is left to the
    // base class.
    const QString text = MSSQLExtractConvertLiteral(AParsedExpression, QStringLiteral("Time"));
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetTime(AParsedExpression) : text;
}

QString TvxMSSQLSyntaxProvider::GetDateTime(TSQLExpressionItem *AParsedExpression)
{
    const QString text = MSSQLExtractConvertLiteral(AParsedExpression, QStringLiteral("DateTime"));
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetDateTime(AParsedExpression) : text;
}

void RegisterMSSQLSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    // The class is registered through its Qt meta-object; no provider is created here.
    VX_ASSERT(ARegistry != nullptr);
    ARegistry->RegisterSyntaxProvider(&TvxMSSQLSyntaxProvider::staticMetaObject);
}
