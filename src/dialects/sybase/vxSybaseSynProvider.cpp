/*
 * Describes the Sybase dialect to the rest of the library for two products, Anywhere and
 * Enterprise, told apart by fServerVersion. That field steers identifier case, the parser's
 * version, the union operators and the choice among catalog routines. Methods that read the
 * catalog go through DetectStep, which may probe the server and change the field; they then try a
 * Sybase routine and mostly fall back on the base class when it reports failure. The row-limit
 * methods work on the query tree instead: one reads the prefix held by the extender, the other
 * builds a limited copy of the query.
 */
#include "dialects/sybase/vxSybaseSynProvider.h"

#include <memory>
#include <optional>

#include "core/vxASTWriting.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/sybase/SybaseNodes.h"
#include "dialects/sybase/SybasePars.h"
#include "dialects/sybase/SybaseScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

// Null for a null or empty statement and also when the first item is not a plain SELECT block, so
// callers need a single check. Only item 0 is looked at; a caller that cares about further items
// has to test Count itself.
TSQLSubQuerySelectExpression *FirstSelect(TSQLSubSelectStatement *AStatement)
{
    if (!AStatement || AStatement->Count() == 0)
        return nullptr;
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
}

// A row count as the whole number it must be; nothing for an empty text.
std::optional<qint64> CountValue(const QString &AText)
{
    // Spaces around the number do not matter: " 10 " gives 10. Zero is accepted, and an empty or
    // blank text means no count at all, which differs from zero.
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Reached by "abc", "5.5" and "-1", and by a number too large for 64 bits, for which
    // toLongLong also clears ok. The message quotes the trimmed text.
    if (!ok || value < 0)
        throw EvxSQLError(
            VXQB_MSG("vxQBRowCountNotWholeNumber", "The row count must be a whole number, not \"%s\".")
                .replace(QStringLiteral("%s"), text),
            nullptr);
    return value;
}

} // namespace

TvxSybaseSyntaxProvider::TvxSybaseSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    SetIdentCaseSens(icsNonSensitive);
    // Row limits depend on this: without the registered extender SybaseSelectExtender finds
    // nothing, so GetQueryLimits would report no limit and TransformQueryLimits would have no
    // place to put one.
    RegisterSybaseExtenders(this);
    // One row is enough to learn the fields of a source, hence top 1. The placeholder {0} stands
    // in the select list and {1} at the source, which gets the alias a.
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select top 1 {0} from {1} a"));
}

void TvxSybaseSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    // Only a provider of this class or one derived from it has a version to copy; with another
    // source, or null, the present version stays. Going through the setter means listeners hear of
    // a change.
    if (auto *source = qobject_cast<TvxSybaseSyntaxProvider *>(ASource))
        SetServerVersion(source->ServerVersion());
}

void TvxSybaseSyntaxProvider::SetServerVersion(TvxQBServerVersionSybase AValue)
{
    // Detection can set the same product again on one catalog call after another. Leaving here
    // keeps those repeats from sending a notification each time; only a real change gets through.
    if (AValue == fServerVersion)
        return;
    fServerVersion = AValue;
    SendNotifications();
}

void TvxSybaseSyntaxProvider::SetServerVersionOrdinal(int AValue)
{
    // Any ordinal other than that of svSybaseASE, out-of-range ones included, ends up as
    // svSybaseASA, so the field cannot take a value outside the two products.
    SetServerVersion(AValue == svSybaseASE ? svSybaseASE : svSybaseASA);
}

TvxIdentCaseSensitivity TvxSybaseSyntaxProvider::GetIdentCaseSens() const
{
    // Worked out from the product at each call, so the answer changes as soon as detection or the
    // setter changes the version. The value set in the constructor is not consulted here.
    return fServerVersion == svSybaseASE ? icsSensitiveUpperCase : icsNonSensitive;
}

TvxBaseScannerClass TvxSybaseSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<SybaseScanner>();
}

TvxBaseParserClass TvxSybaseSyntaxProvider::GetParserClass() const
{
    return vxParserClass<SybaseParser>();
}

void TvxSybaseSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    // Set after the base class has filled in its parameters, so that the product's number is the
    // one that stands. The parser's "since9" predicate compares it with 9: the 100 of Anywhere
    // passes and the 0 of Enterprise does not, which decides whether EXCEPT and INTERSECT can be
    // parsed.
    AParser->ServerVersion = ParserServerVersion(fServerVersion);
}

std::vector<int> TvxSybaseSyntaxProvider::GetStringTokenIds() const
{
    // Single-quoted text only: double-quoted and bracketed text are names in this dialect and have
    // token kinds of their own.
    return {stkString};
}

void TvxSybaseSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    // Assignment replaces whatever the caller's list held; the two aggregate lists below do the
    // same, while GetBuiltinFunctionNames adds to what the base class supplies.
    Names = {QStringLiteral("Count"), QStringLiteral("Count_Big")};
}

void TvxSybaseSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names = {QStringLiteral("StdDev"),  QStringLiteral("StdDev_Pop"), QStringLiteral("StdDev_Samp"),
             QStringLiteral("Var_Pop"), QStringLiteral("Var_Samp"),   QStringLiteral("Variance")};
}

void TvxSybaseSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    // Count is also among the star aggregates, since it takes either a star or an argument.
    Names = {QStringLiteral("Avg"), QStringLiteral("Count"), QStringLiteral("List"),
             QStringLiteral("Max"), QStringLiteral("Min"),   QStringLiteral("Sum")};
}

void TvxSybaseSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    // Called first so that the dialect's names are appended to the base class's list, whatever
    // that call does with the earlier content.
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    // SQL Anywhere's functions, then Enterprise's system functions (a few
    // names stand in both lists).
    static const char *const names[] = {"Rank",
                                        "Dense_Rank",
                                        "Percent_Rank",
                                        "NTile",
                                        "Row_Number",
                                        "Cast",
                                        "Convert",
                                        "HexToInt",
                                        "IntToHex",
                                        "IsDate",
                                        "IsNumeric",
                                        "Date",
                                        "DateAdd",
                                        "DateDiff",
                                        "DateFormat",
                                        "DateName",
                                        "DatePart",
                                        "DateTime",
                                        "Day",
                                        "DayName",
                                        "Days",
                                        "DoW",
                                        "GetDate",
                                        "Hour",
                                        "Hours",
                                        "Minute",
                                        "Minutes",
                                        "Month",
                                        "MonthName",
                                        "Months",
                                        "Now",
                                        "Quarter",
                                        "Second",
                                        "Seconds",
                                        "Today",
                                        "Weeks",
                                        "Year",
                                        "Years",
                                        "YMD",
                                        "ArgN",
                                        "Coalesce",
                                        "Compress",
                                        "Conflict",
                                        "Decompress",
                                        "Decrypt",
                                        "Encrypt",
                                        "ErrorMsg",
                                        "Estimate",
                                        "Estimate_Source",
                                        "Expirience_Estimate",
                                        "Explanation",
                                        "ExprType",
                                        "Get_Identity",
                                        "Graphical_Plan",
                                        "Graphical_ULPlan",
                                        "Greather",
                                        "Hash",
                                        "Identity",
                                        "IfNull",
                                        "Index_Estimate",
                                        "IsNull",
                                        "Lesser",
                                        "Long_ULPlan",
                                        "NewId",
                                        "NullIf",
                                        "Number",
                                        "Plan",
                                        "ReWrite",
                                        "Short_ULPlan",
                                        "SQLDialect",
                                        "TraceBack",
                                        "TransactSQL",
                                        "VarExists",
                                        "WatcomSQL",
                                        "Abs",
                                        "ACos",
                                        "ASin",
                                        "ATan",
                                        "ATn2",
                                        "Ceiling",
                                        "Cos",
                                        "Cot",
                                        "Degrees",
                                        "Exp",
                                        "Floor",
                                        "Log",
                                        "Log10",
                                        "Mod",
                                        "Pi",
                                        "Power",
                                        "Radians",
                                        "Rand",
                                        "Remainder",
                                        "Round",
                                        "Sign",
                                        "Sin",
                                        "SqRt",
                                        "Tan",
                                        "Truncate",
                                        "TruncNum",
                                        "HTML_Decode",
                                        "HTML_Encode",
                                        "HTTP_Decode",
                                        "HTTP_Encode",
                                        "HTTP_Variable",
                                        "Next_HTTP_Header",
                                        "Next_HTTP_Variable",
                                        "ASCII",
                                        "Base64_Decode",
                                        "Base64_Encode",
                                        "Byte_Length",
                                        "Byte_Substr",
                                        "Char",
                                        "CharIndex",
                                        "Char_Length",
                                        "Compare",
                                        "Compress",
                                        "CSConvert",
                                        "Decompress",
                                        "Decrypt",
                                        "Difference",
                                        "Encrypt",
                                        "Hash",
                                        "InsertStr",
                                        "LCase",
                                        "Left",
                                        "Length",
                                        "Locate",
                                        "Lower",
                                        "LTrim",
                                        "OpenXML",
                                        "PatIndex",
                                        "Repeat",
                                        "Replace",
                                        "Replicate",
                                        "Right",
                                        "RTrim",
                                        "Similar",
                                        "SortKey",
                                        "SoundEx",
                                        "Space",
                                        "Str",
                                        "String",
                                        "StrToUUID",
                                        "Stuff",
                                        "SubString",
                                        "Trim",
                                        "UCase",
                                        "Upper",
                                        "UUIDToStr",
                                        "XMLAgg",
                                        "XMLConcat",
                                        "XMLElement",
                                        "XMLForest",
                                        "XMLGen",
                                        "Connection_Property",
                                        "DataLength",
                                        "Db_Id",
                                        "Db_Name",
                                        "Db_Extended_Property",
                                        "Db_Property",
                                        "Event_Condition",
                                        "Event_Condition_Name",
                                        "Event_Parameter",
                                        "Next_Connection",
                                        "Next_Database",
                                        "Property",
                                        "Property_Description",
                                        "Property_Name",
                                        "Property_Number",
                                        "Col_Length",
                                        "Col_Name",
                                        "CurUnreservedPgs",
                                        "Data_Pgs",
                                        "DataLength",
                                        "Db_Id",
                                        "Db_Name",
                                        "Host_Id",
                                        "Host_Name",
                                        "Index_Col",
                                        "Lct_Admin",
                                        "Object_Id",
                                        "Object_Name",
                                        "Proc_Role",
                                        "Reserved_Pgs",
                                        "RowCnt",
                                        "Show_Role",
                                        "SUser_Id",
                                        "SUser_Name",
                                        "TSEqual",
                                        "Used_Pgs",
                                        "User_Id",
                                        "User_Name",
                                        "Valid_Name",
                                        "Valid_User",
                                        "TextPtr"};
    // Counts entries, repeated ones included, so adding or removing a name means changing this
    // number as well. The loop below does not filter repeats: Hash and Db_Id stand twice in the
    // array and are added twice.
    static_assert(sizeof(names) / sizeof(names[0]) == 196);
    for (const char *name : names)
        Names << QString::fromLatin1(name);
}

void TvxSybaseSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    // The same nine comparisons that MakePredicates in SybasePars.cpp names by token kind. The
    // outer-join "*=" is accepted by the parser through its star entry but is not part of this
    // list.
    sl = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
          QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("!>"), QStringLiteral("!<")};
}

void TvxSybaseSyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    TvxBaseSyntaxProvider::GetUnionOperatorsList(sl);
    // Keeps the list in step with the parser, which takes these two operators only from version 9
    // on, a condition that Enterprise with its 0 does not meet.
    if (fServerVersion == svSybaseASA)
        sl << QStringLiteral("Except") << QStringLiteral("Intersect");
}

QString TvxSybaseSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    if (ForObj) {
        // The test goes by class name through Qt's meta-object, so it needs no header of these
        // classes and also holds for classes derived from them. A null object or one of another
        // class goes to the base class.
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsSbForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxSybaseSyntaxProvider::ServerName() const
{
    return QStringLiteral("Sybase ASA/ASE");
}

TvxSyntaxSupportConectedServer
TvxSybaseSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    const TvxSyntaxSupportConectedServer answer = SybaseIsSupportConnectedServer(AMetadataProvider, AConnection);
    // Only a definite answer from the Sybase probe, yes or no, is final; when it cannot tell, the
    // base class decides.
    if (answer != scsDontKnow)
        return answer;
    return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
}

// --- catalog -----------------------------------------------------------------------------

void TvxSybaseSyntaxProvider::DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    // Has to run before fServerVersion is used to choose a catalog routine, or the choice would
    // rest on an outdated product. With detection switched off the version set by hand is kept. A
    // null context is passed on as a null provider, which DoDetectServerVersion answers by leaving
    // the version alone.
    if (DetectServerVersion())
        DoDetectServerVersion(ASQLContext ? ASQLContext->MetadataProvider() : nullptr, AConnection);
}

void TvxSybaseSyntaxProvider::DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    TvxBaseSyntaxProvider::DoDetectServerVersion(AMetadataProvider, AConnection);
    // The probe needs a provider that runs SQL; without one the version stays.
    if (!AMetadataProvider || !AMetadataProvider->CanExecSQL())
        return;
    // There are just two outcomes: a server that the probe does not recognise as Anywhere is taken
    // for Enterprise. The setter notifies listeners only if this differs from the version held so
    // far.
    SetServerVersion(SybaseIsAnywhere(AMetadataProvider, AConnection) ? svSybaseASA : svSybaseASE);
}

void TvxSybaseSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               TSQLQualifiedNamesList *AList, TSQLQualifiedName *AServer)
{
    DetectStep(ASQLContext, AConnection);
    // The Sybase routine below has no parameter for a server, so a request that names one can only
    // be passed to the base class. An empty name counts as no server.
    if (AServer && AServer->Count() > 0) {
        TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, AList, AServer);
        return;
    }
    // The routine's false means that it did not supply the list, and the base class then gets the
    // same request. The schema, object and relation methods below follow the same pattern.
    if (!SybaseGetDatabasesList(ASQLContext, AConnection, AList))
        TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, AList, AServer);
}

void TvxSybaseSyntaxProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                             TSQLIdentifiersCollection *ASchemas, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    // The same routine serves both products here, so the version found by DetectStep plays no part
    // in the choice.
    if (!SybaseGetSchemasList(ASQLContext, AConnection, ASchemas, ADatabase))
        TvxBaseSyntaxProvider::GetSchemasList(ASQLContext, AConnection, ASchemas, ADatabase);
}

void TvxSybaseSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataContainer *AContainer, TvxMetadataFilter *AFilter,
                                                  TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    bool loaded = false;
    // Enterprise has one routine. For Anywhere two are tried in turn, and the second runs only if
    // the first returns false, because || stops at the first success. If none succeeds, loaded
    // stays false and the base class takes over. Mind the argument order: the Sybase routines take
    // the database before the filter, the base method the filter before the database.
    if (fServerVersion == svSybaseASE)
        loaded = SybaseLoadMetadataObjects(ASQLContext, AConnection, AContainer, ADatabase, AFilter);
    else
        loaded = SybaseAnywhereLoadMetadataObjects(ASQLContext, AConnection, AContainer, ADatabase, AFilter) ||
                 SybaseAnywhereOldLoadMetadataObjects(ASQLContext, AConnection, AContainer, ADatabase, AFilter);
    if (!loaded)
        TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AContainer, AFilter, ADatabase);
}

void TvxSybaseSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                    TvxMetadataContainer *AContainer, TvxMetadataFilter *AFilter,
                                                    TSQLQualifiedName *ADatabase)
{
    // The version is not used for a choice here, but the call still brings fServerVersion up to
    // date for the other methods.
    DetectStep(ASQLContext, AConnection);
    // The catalog routine reads the product itself and takes each one's way.
    if (!SybaseLoadMetadataRelations(ASQLContext, AConnection, AContainer, ADatabase, AFilter))
        TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AContainer, AFilter, ADatabase);
}

void TvxSybaseSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                            TvxMetadataObject *AObject)
{
    // Unlike the other loaders this one has no fallback: it needs a context, a provider able to
    // run SQL and an object to fill. The checks stand before DetectStep, which would accept a
    // missing provider and just keep the version.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AObject != nullptr);
    DetectStep(ASQLContext, AConnection);
    // The last argument tells the routine which product it faces, so it must be read after
    // DetectStep, which may have just changed the field.
    SybaseLoadFieldsForObject(ASQLContext, AConnection, AObject, fServerVersion == svSybaseASA);
}

TSQLQualifiedName *TvxSybaseSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    DetectStep(ASQLContext, AConnection);
    // Null means that the routine found no name, and only then is the base class asked.
    if (TSQLQualifiedName *name = SybaseGetDefaultDatabaseName(ASQLContext, AConnection))
        return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

void TvxSybaseSyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                    TSQLIdentifiersCollection *AList)
{
    DetectStep(ASQLContext, AConnection);
    // Each product has its own routine, and exactly one of them runs; Anywhere's is not tried on
    // Enterprise or the other way round. A false result from the chosen one leads to the base
    // class.
    const bool loaded = fServerVersion == svSybaseASE
                            ? SybaseGetDefaultSchemaNames(ASQLContext, AConnection, AList)
                            : SybaseAnywhereGetDefaultSchemaNames(ASQLContext, AConnection, AList);
    if (!loaded)
        TvxBaseSyntaxProvider::GetDefaultSchemaNames(ASQLContext, AConnection, AList);
}

bool TvxSybaseSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    // These are the types declared with a length. The whole text is compared in any letter case,
    // so a bare type name is expected: "VarChar" gives false, "int" gives true.
    for (const char *sized : {"char", "nchar", "varchar", "nvarchar", "binary", "varbinary"})
        if (ATypeName.compare(QLatin1String(sized), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// --- row limits --------------------------------------------------------------------------

bool TvxSybaseSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    // Cleared before any test, so a false result never leaves old text in the caller's strings.
    ALimitOffset.clear();
    ALimitCount.clear();
    // With several blocks joined by union operators, a prefix belongs to one block and does not
    // limit the whole query, so no limit is reported.
    if (!AQuery || AQuery->Count() != 1)
        return false;
    TSQLSubQuerySelectExpression *q = FirstSelect(AQuery);
    // FirstSelect may return null; SybaseSelectExtender accepts that and returns null in turn, so
    // the check below covers both cases.
    auto *ext = SybaseSelectExtender(q);
    if (!ext || !ext->Top)
        return false;
    if (auto *rows = dynamic_cast<TSQLSubQueryTopRows *>(ext->Top.get())) {
        TvxBaseSQLContext *context = AQuery->SQLContext();
        // The count is an expression and not necessarily a number, so it is written out as SQL
        // with the context's builder for the server: Top 10 gives "10". Without a count or a
        // context the text stays empty, yet the result is still true, since a prefix is there.
        if (rows->Count && context)
            ALimitCount = rows->Count->SimpleSQL(context->SQLBuilderExpressionForServer());
    } else if (dynamic_cast<TSQLSubQueryFirstSkipClause *>(ext->Top.get())) {
        // FIRST carries no number and stands for one row.
        ALimitCount = QStringLiteral("1");
    }
    return true;
}

TSQLSubSelectStatement *TvxSybaseSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                      const QString &ALimitOffset,
                                                                      const QString &ALimitCount)
{
    Q_UNUSED(ALimitOffset) // the dialect has no way to skip rows
    if (!AQuery)
        return nullptr;
    // Read before the query is cloned, so a bad text throws before any work is done on the tree.
    const std::optional<qint64> count = CountValue(ALimitCount);
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // The changes are made to a copy, and AQuery keeps its own prefix. The unique_ptr frees the
    // copy if a later step throws.
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    result->RestoreColumnPrefixRecursive(true);
    // TOP can limit only a single SELECT block. A union, or a first item that is not a plain
    // block, is therefore wrapped so that the prefix can go on an outer SELECT. WrapQuery receives
    // the released pointer, and its result becomes the new owner's object.
    if (result->Count() != 1 || !FirstSelect(result.get()))
        result.reset(WrapQuery(result.release(), true));
    if (result->Count() == 1) {
        if (auto *ext = SybaseSelectExtender(FirstSelect(result.get()))) {
            // The old prefix goes in every case, so an empty count removes the limit. For Select
            // Top 5 a From t, a count of "10" gives Top 10, and "" gives no prefix. The cast gives
            // the null a definite pointer type for the call to Set.
            ext->Top.Set(static_cast<TSQLSubQueryTopPart *>(nullptr));
            if (count) {
                TvxOwned<TSQLSubQueryTopRows> top = TSQLSubQueryTopRows::New(context);
                TvxOwned<TSQLExpressionConstant> number = TSQLExpressionConstant::New(context);
                number->AddNumber(QString::number(*count), false, 2);
                // The parts are put together from the inside out, the number into the prefix and
                // the prefix into the extender; each move hands over ownership, so number and top
                // must not be used afterwards.
                top->Count.Set(std::move(number));
                ext->Top.Set(std::move(top));
            }
        }
    }
    // Runs last, when wrapping and the new prefix are in place, so that it sees the tree in its
    // final shape.
    result->PrepareAndFixupRecursive();
    // Ownership passes to the caller, who has to delete the statement.
    return result.release();
}

void RegisterSybaseSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // Hands over the class's meta-object and not an instance, so no provider is constructed here.
    ARegistry->RegisterSyntaxProvider(&TvxSybaseSyntaxProvider::staticMetaObject);
}
