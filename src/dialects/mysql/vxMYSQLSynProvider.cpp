/*
 * Ties the generic SQL tool to MySQL: it attaches the dialect's extenders to syntax-tree nodes,
 * picks a scanner and the parser, reads the catalog and rewrites LIMIT and date text. The server
 * version and the two string and quote flags are shared state: the scanner choice and the parser
 * parameters read them, and detection refreshes them. Most catalog calls run DetectStep first,
 * then try a MySQL routine, and fall back to the base class when it reports that it did not handle
 * the request. INTO and LIMIT live in the extender of a SELECT block, not in the block itself, so
 * the query methods go through MySQLSelectExtender.
 */
#include "dialects/mysql/vxMYSQLSynProvider.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/mysql/MYSQLPars.h"
#include "dialects/mysql/MYSQLScan.h"
#include "dialects/mysql/vxMYSQLNodes.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

namespace {

// The one SELECT block of a query without unions, else nil.
TSQLSubQuerySelectExpression *SingleSelect(TSQLSubSelectStatement *AStatement)
{
    // A union has more than one item and is refused, since one block's LIMIT does not speak for
    // the whole query.
    if (!AStatement || AStatement->Count() != 1)
        return nullptr;
    // The single item need not be a plain SELECT block; the cast then gives nil, and callers treat
    // it like a union.
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
}

// A version part of the text: the digit twice-written as a fraction ("05").
QString VersionPartToString(int APart)
{
    // 5 gives "05" and 12 gives "12", while 0 stays "0". The leading zero matters because the
    // parts are fractions: a bare "5" stands for 50.
    return APart != 0 && APart < 10 ? QStringLiteral("0%1").arg(APart) : QString::number(APart);
}

} // namespace

TvxMYSQLSyntaxProvider::TvxMYSQLSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    // These settings and registrations are made in the constructor, so they are in place before a
    // caller can parse with the provider.
    SetIdentCaseSens(icsNonSensitive);
    RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(), TMYSQLSubQuerySelectExpressionExtender::StaticClass());
    RegisterExtender(TSQLGroupByList::StaticClass(), TMYSQLGroupByListExtender::StaticClass());
    RegisterExtender(TastTokenString::StaticClass(), TMYSQLastTokenStringExtender::StaticClass());
    RegisterExtender(TSQLAliasExpressionAlias::StaticClass(), TMYSQLAliasExpressionAliasExtender::StaticClass());
    RegisterExtender(TSQLSubSelectStatement::StaticClass(), TMYSQLSubSelectStatementExtender::StaticClass());
    // Full statements get their own extender class, derived from the one registered for
    // sub-queries, so its override can differ while sharing BuildStatement.
    RegisterExtender(TSQLSelectStatement::StaticClass(), TMYSQLSelectStatementExtender::StaticClass());
    // LIMIT 0 makes the server describe the columns without sending a row.
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select {0} from {1} a limit 0"));
}

void TvxMYSQLSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    if (auto *source = qobject_cast<TvxMYSQLSyntaxProvider *>(ASource)) {
        // The version travels as text and is parsed again, so it passes through
        // SetServerVersionInt and notifies only if the number differs. The two flags are copied
        // directly, without a notification.
        SetServerVersion(source->GetServerVersion());
        fAnsiQuotes = source->fAnsiQuotes;
        fNoBackslashEscapes = source->fNoBackslashEscapes;
    }
}

// --- the server version -----------------------------------------------------------

QString TvxMYSQLSyntaxProvider::MySQLVersionToString(int AVersion)
{
    // Splits the number by decimal places: 80012 gives major 8, minor 0 and patch 12, hence
    // "8.0.12".
    QString text = QString::number(AVersion / 10000);
    const int minor = (AVersion % 10000) / 100;
    text += QLatin1Char('.');
    // A two-digit minor ending in zero loses that zero, as in a decimal fraction: 51000 has minor
    // 10 and gives "5.1", whereas 50100 has minor 1 and gives "5.01".
    text += minor <= 9 || minor % 10 != 0 ? VersionPartToString(minor) : QString::number(minor / 10);
    const int patch = AVersion % 100;
    // A zero patch is left out, so 51000 has no third part. Otherwise the rule for the minor
    // applies: 50010 gives "5.0.1".
    if (patch != 0) {
        text += QLatin1Char('.');
        text += patch < 10 || patch % 10 != 0 ? VersionPartToString(patch) : QString::number(patch / 10);
    }
    return text;
}

QString TvxMYSQLSyntaxProvider::GetServerVersion() const
{
    return MySQLVersionToString(fServerVersionInt);
}

void TvxMYSQLSyntaxProvider::SetServerVersion(const QString &AValue)
{
    // The text is parsed before anything is stored, so a parse error leaves the old version in
    // place.
    SetServerVersionInt(MySQLParseServerVersion(AValue));
}

void TvxMYSQLSyntaxProvider::SetServerVersionInt(int AValue)
{
    // Detection can run before each catalog call and usually finds the same number; returning here
    // keeps those repeats from notifying listeners.
    if (AValue == fServerVersionInt)
        return;
    fServerVersionInt = AValue;
    SendNotifications();
}

// --- scanner and parser -----------------------------------------------------------

TvxBaseScannerClass TvxMYSQLSyntaxProvider::GetScannerClass() const
{
    // The two flags are independent, which makes four scanners. They have to match the session's
    // sql_mode, because it decides whether "abc" is a name or a string and whether a backslash can
    // hide a closing quote.
    if (fNoBackslashEscapes)
        return fAnsiQuotes ? vxScannerClass<MYSQLANSINoEscapesScanner>() : vxScannerClass<MYSQLNoEscapesScanner>();
    return fAnsiQuotes ? vxScannerClass<MYSQLANSIScanner>() : vxScannerClass<MYSQLScanner>();
}

TvxBaseParserClass TvxMYSQLSyntaxProvider::GetParserClass() const
{
    // One parser serves the four scanners, so the differences between SQL modes must be settled at
    // token level.
    return vxParserClass<MYSQLParser>();
}

void TvxMYSQLSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    // The parser gets a copy of the number, so a later version change does not reach a parser that
    // is already set up.
    if (AParser)
        AParser->ServerVersion = fServerVersionInt;
}

std::vector<int> TvxMYSQLSyntaxProvider::GetStringTokenIds() const
{
    return {mykString};
}

// --- name lists ----------------------------------------------------------------

void TvxMYSQLSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names.clear();
    // COUNT is the aggregate that takes a star; it is listed again among the prefixed ones for
    // COUNT(DISTINCT x).
    Names << QStringLiteral("Count");
}

void TvxMYSQLSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    // MySQL does not accept DISTINCT inside these, which is why they are kept apart from the
    // prefixed list.
    for (const char *name : {"Bit_And", "Bit_Or", "Bit_XOr", "Std", "StdDev", "StdDev_Pop", "StdDev_Samp", "Var_Pop",
                             "Var_Samp", "Variance"})
        Names << QString::fromLatin1(name);
}

void TvxMYSQLSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    // These take DISTINCT before the argument, as in GROUP_CONCAT(DISTINCT a).
    for (const char *name : {"Avg", "Count", "Max", "Min", "Sum", "Group_Concat"})
        Names << QString::fromLatin1(name);
}

void TvxMYSQLSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    // Unlike the aggregate lists, this one does not clear after the base call: the base's names
    // stay and the MySQL ones are appended, with no check here for duplicates.
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    static const char *const names[] = {
        "If", "IfNull", "NullIf", "ASCII", "Bin", "Bit_Length", "Char_Length", "Char", "Character_Length",
        "Concat_Ws", "Concat", "Conv", "ELT", "Export_Set", "Field", "Find_In_Set", "Format", "Hex", "Insert",
        "Instr", "LCase", "Left", "Length", "Load_File", "Locate", "Lower", "LPad", "LTrim", "Make_Set", "Mid",
        "Oct", "Octet_Length", "Ord", "Position", "Quote", "Repeat", "Replace", "Reverse", "Right", "RPad", "RTrim",
        "SoundEx", "Space", "StrCmp", "SubString_Index", "SubString", "SubStr", "Trim", "UCase", "UnHex", "Upper",
        "AddDate", "AddTime", "Convert_TZ", "CurDate", "Current_Date", "Current_Time", "Current_TimeStamp",
        "CurTime", "Date_Add", "Date_Format", "Date_Sub", "Date", "DateDiff", "Day", "DayName", "DayOfMonth",
        "DayOfWeek", "DayOfYear", "Extract", "From_Days", "From_UnixTime", "Get_Format", "Hour", "Last_Day",
        "LocalTime", "LocalTimestamp", "MakeDate", "MakeTime", "Microsecond", "Minute", "Month", "MonthName", "Now",
        "Period_Add", "Period_Diff", "Quarter", "Sec_To_Time", "Second", "Str_To_Date", "SubDate", "SubTime",
        "SysDate", "Time_Format", "Time_To_Sec", "Time", "TimeDiff", "Timestamp", "TimestampAdd", "TimestampDiff",
        "To_Days", "Unix_Timestamp", "UTC_Date", "UTC_Time", "UTC_Timestamp", "Week", "WeekDay", "WeekOfYear",
        "Year", "YearWeek", "Cast", "ExtractValue", "UpdateXML", "AES_Decrypt", "AES_Encrypt", "Benchmark",
        "Bit_Count", "Charset", "Coercibility", "Collation", "Compress", "Connection_Id", "Current_User",
        "Database", "Decode", "Default", "DES_Decrypt", "DES_Encrypt", "Encode", "Encrypt", "Found_Rows", "Get_Lock",
        "INet_AToN", "INet_NToA", "Is_Free_Lock", "Is_Used_Lock", "Last_Insert_Id", "Master_Pos_Wait", "MD5",
        "Name_Const", "Old_Password", "Password", "Release_Lock", "Row_Count", "Schema", "Session_User", "SHA1", "SHA",
        "Sleep", "System_User", "Uncompress", "Uncompressed_Length", "User", "UUID", "Values", "Version",
        "Coalesce", "Greatest", "Interval", "Least"};
    for (const char *name : names)
        Names << QString::fromLatin1(name);
}

void TvxMYSQLSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    sl.clear();
    // <=> is MySQL's null-safe equality: NULL <=> NULL is 1, where NULL = NULL is NULL.
    for (const char *op : {"=", "<=>", "<", "<=", ">", ">=", "<>", "!="})
        sl << QString::fromLatin1(op);
}

bool TvxMYSQLSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    // Whole names are compared, ignoring case: "VarChar" is found, but a name with its length
    // attached, such as "varchar(20)", is not. Pass the bare type name.
    for (const char *sized : {"char", "varchar", "binary", "varbinary"})
        if (ATypeName.compare(QLatin1String(sized), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QString TvxMYSQLSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // Classes are matched by name through Qt's meta-object system, so subclasses match too. A null
    // object or another class goes to the base.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsMYForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxMYSQLSyntaxProvider::ServerName() const
{
    return QStringLiteral("MySQL");
}

// --- connection and catalog ----------------------------------------------------------

TvxSyntaxSupportConectedServer TvxMYSQLSyntaxProvider::IsSupportConnectedServer(
    TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    const TvxSyntaxSupportConectedServer answer = MySQLIsSupportConnectedServer(AMetadataProvider, AConnection);
    // Only an undecided answer goes to the base; a definite yes or no from the MySQL check is
    // final.
    if (answer == scsDontKnow)
        return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
    return answer;
}

void TvxMYSQLSyntaxProvider::DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    TvxBaseSyntaxProvider::DoDetectServerVersion(AMetadataProvider, AConnection);
    // Without a provider that can run SQL, the version and both flags keep their values, whether
    // defaults or set by hand.
    if (!AMetadataProvider || !AMetadataProvider->CanExecSQL())
        return;
    SetServerVersionInt(MySQLDoDetectServerVersion(AMetadataProvider, AConnection));
    // sql_mode belongs to the session, so both flags are read over the same connection as the
    // version.
    fAnsiQuotes = CalcMySqlAnsiQuotes(AMetadataProvider, AConnection);
    fNoBackslashEscapes = MySQLNoBackslashEscapes(AMetadataProvider, AConnection);
}

void TvxMYSQLSyntaxProvider::DoDetectServerAnsiQuotes(TvxBaseMetadataProvider *AMetadataProvider,
                                                      QObject *AConnection)
{
    // Refreshes this one flag and leaves the version and the backslash flag as they are.
    fAnsiQuotes = CalcMySqlAnsiQuotes(AMetadataProvider, AConnection);
}

void TvxMYSQLSyntaxProvider::DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    // With detection switched off, values set by hand survive catalog calls. A null context is
    // passed on as a null provider, for which DoDetectServerVersion changes none of the MySQL
    // settings.
    if (DetectServerVersion())
        DoDetectServerVersion(ASQLContext ? ASQLContext->MetadataProvider() : nullptr, AConnection);
}

void TvxMYSQLSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    DetectStep(ASQLContext, AConnection);
    // The MySQL list is used only when no server is named; a request naming one goes straight to
    // the base.
    if (IsQualifiedNameEmpty(AServer) && MySQLGetDatabasesList(ASQLContext, AConnection, ADatabasesList))
        return;
    TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, ADatabasesList, AServer);
}

void TvxMYSQLSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    // The MySQL routine takes the database before the filter, the base method the filter before
    // the database. Keep the two orders apart when editing.
    if (MySQLLoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxMYSQLSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataContainer *AMetadataContainer,
                                                   TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    DetectStep(ASQLContext, AConnection);
    if (MySQLLoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    // Here the fallback is optional: with the flag off, its default, relations the MySQL routine
    // did not load are not requested through the base.
    if (fTryToSelectLinksViaDriver)
        TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                     ADatabase);
}

void TvxMYSQLSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataObject *AMetadataObject)
{
    // Unlike its neighbours, this method runs no detection and has no base fallback, so the caller
    // must bring a context whose provider can execute SQL.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    // The catalog query names the object with literals that read alike in
    // every sql_mode.
    MySQLLoadFieldsForObject(ASQLContext, AConnection, AMetadataObject);
}

TSQLQualifiedName *TvxMYSQLSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext,
                                                                  QObject *AConnection)
{
    DetectStep(ASQLContext, AConnection);
    // A null result means no name was found here, and the base is asked; a non-null one is handed
    // to the caller unchanged.
    if (TSQLQualifiedName *name = MySQLGetDefaultDatabaseName(ASQLContext, AConnection))
        return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

// --- INTO and paging ---------------------------------------------------------------

bool TvxMYSQLSyntaxProvider::IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AUnionSubQuery)
{
    // The block may be null, because IsQueryWithIntoClause passes on the result of a cast. No
    // extender counts as no INTO.
    TMYSQLSubQuerySelectExpressionExtender *extender = MySQLSelectExtender(AUnionSubQuery);
    return extender && extender->IntoFile;
}

bool TvxMYSQLSyntaxProvider::IsQueryWithIntoClause(TSQLSelectStatement *AQuery)
{
    if (!AQuery)
        return false;
    if (TvxBaseSyntaxProvider::IsQueryWithIntoClause(AQuery))
        return true;
    // The count is tested before Items(0) is read, so an empty query answers false.
    return AQuery->Count() > 0 &&
           IsUnionSubQueryWithInto(dynamic_cast<TSQLSubQuerySelectExpression *>(AQuery->Items(0)));
}

bool TvxMYSQLSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount)
{
    // Clearing first means that a false result leaves both texts empty, never with values from an
    // earlier call.
    ALimitOffset.clear();
    ALimitCount.clear();
    TMYSQLSubQuerySelectExpressionExtender *extender = MySQLSelectExtender(SingleSelect(AQuery));
    if (!extender || !extender->Limit)
        return false;
    vxLimitTexts(AQuery->SQLContext(), extender->Limit.get(), ALimitOffset, ALimitCount);
    return true;
}

TSQLSubSelectStatement *TvxMYSQLSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                     const QString &ALimitOffset,
                                                                     const QString &ALimitCount)
{
    // Refused before anything is allocated. The null result also covers a null query, so AQuery
    // can be used below.
    if (!SingleSelect(AQuery))
        return nullptr;
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // The new limit first: a bad value leaves nothing behind.
    TvxOwned<TSQLLimit> limit = vxNewLimitNode(context, ALimitOffset, ALimitCount);
    // The work is done on a clone, so the caller's query keeps its own limit. The owning wrapper
    // frees the clone if a later step throws.
    TvxOwned<TSQLSelectStatement> copy(AQuery->Clone(context));
    copy->RestoreColumnPrefixRecursive(true);
    // The block is looked up again in the clone, because the block found in AQuery belongs to the
    // original tree. Set replaces the cloned limit, and a null new limit removes it.
    if (TMYSQLSubQuerySelectExpressionExtender *extender = MySQLSelectExtender(SingleSelect(copy.get())))
        extender->Limit.Set(std::move(limit));
    TastNodesList cte, sources;
    // Run after the limit is in place, so the fixup sees the tree in its final shape.
    copy->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    // Ownership passes to the caller only here, once nothing more can fail.
    return copy.release();
}

// --- dates and times ---------------------------------------------------------------

QString TvxMYSQLSyntaxProvider::GetDateString(const QDate &ADate)
{
    // QString::arg fills only the %1; %Y, %m and %d have no digit after the percent sign and reach
    // MySQL intact. 5 March 2024 gives str_to_date('2024-03-05', '%Y-%m-%d').
    return QStringLiteral("str_to_date('%1', '%Y-%m-%d')").arg(ADate.toString(QStringLiteral("yyyy-MM-dd")));
}

QString TvxMYSQLSyntaxProvider::GetTimeString(const QTime &ATime)
{
    // The two patterns must describe the same layout: Qt's hh without AM/PM is the 24-hour %H, and
    // Qt's mm is MySQL's %i, since %m would be the month. Milliseconds are dropped.
    return QStringLiteral("str_to_date('%1', '%H:%i:%s')").arg(ATime.toString(QStringLiteral("hh:mm:ss")));
}

QString TvxMYSQLSyntaxProvider::GetDateTimeString(const QDateTime &ADateTime)
{
    // Exactly midnight is written as a plain date, so 2024-03-05 00:00:00 gives the same text as
    // GetDateString; one second later gives the full form.
    if (ADateTime.time() == QTime(0, 0))
        return GetDateString(ADateTime.date());
    return QStringLiteral("str_to_date('%1', '%Y-%m-%d %H:%i:%s')")
        .arg(ADateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

QString TvxMYSQLSyntaxProvider::GetDate(TSQLExpressionItem *AParsedExpression)
{
    // Reads back what GetDateString writes. GetTime and GetDateTime look for the same function
    // name, so the caller chooses the method by the kind of value it expects. An empty result
    // sends the expression to the base.
    const QString text = ExtractFunctionLiteral(AParsedExpression, QStringLiteral("str_to_date"));
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetDate(AParsedExpression) : text;
}

QString TvxMYSQLSyntaxProvider::GetTime(TSQLExpressionItem *AParsedExpression)
{
    const QString text = ExtractFunctionLiteral(AParsedExpression, QStringLiteral("str_to_date"));
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetTime(AParsedExpression) : text;
}

QString TvxMYSQLSyntaxProvider::GetDateTime(TSQLExpressionItem *AParsedExpression)
{
    const QString text = ExtractFunctionLiteral(AParsedExpression, QStringLiteral("str_to_date"));
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetDateTime(AParsedExpression) : text;
}

void RegisterMYSQLSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // The registry receives the class's meta-object, not an instance. Qt can construct from a
    // meta-object only through a Q_INVOKABLE constructor, so the provider's constructor must keep
    // that mark.
    ARegistry->RegisterSyntaxProvider(&TvxMYSQLSyntaxProvider::staticMetaObject);
}
