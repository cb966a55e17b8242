/*
 * Adapts the shared SQL provider to MS Access by supplying the scanner, parser, function names,
 * form names and date literals, and by editing the TOP clause of a parsed query. TOP and INTO both
 * sit on the extender that AccessSelectExtender gives for a SELECT, so the row limits and the INTO
 * test reach them through FirstSelect. The version set on the provider is handed to the parser in
 * SetParserParams. Dates go out between # signs and are read back by LiteralText, with the base
 * class as fallback. The registration function also installs a probe through which the metadata
 * side reads the loading options.
 */
#include "dialects/msaccess/vxACCESSSynProvider.h"

#include <QDateTime>

#include <memory>
#include <optional>

#include "core/vxASTWriting.h"
#include "core/vxConditionHelpers.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/msaccess/ACCESSNodes.h"
#include "dialects/msaccess/ACCESSPars.h"
#include "dialects/msaccess/ACCESSScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

// Gives the first item of a statement as a plain SELECT. The cast yields null when that item is
// another kind of node, such as a bracketed group, so null, empty and non-SELECT input all end in
// the same answer.
TSQLSubQuerySelectExpression *FirstSelect(TSQLSubSelectStatement *AStatement)
{
    if (!AStatement || AStatement->Count() == 0)
        return nullptr;
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
}

// A row count as the whole number it must be; nothing for an empty text.
std::optional<qint64> CountValue(const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // " 10 " gives 10 and "0" gives 0, while "-1", "1.5" and a number too large for 64 bits are
    // refused. The message quotes the trimmed text.
    if (!ok || value < 0)
        throw EvxSQLError(
            VXQB_MSG("vxQBRowCountNotWholeNumber", "The row count must be a whole number, not \"%s\".")
                .replace(QStringLiteral("%s"), text),
            nullptr);
    return value;
}

// The text of a #date# or a string literal, also in brackets: the delimiters
// taken off and a doubled quote read as one; empty for anything else.
QString LiteralText(TSQLExpressionItem *AExpression)
{
    // The literal must be a constant made of exactly one string token. A number, or a constant of
    // several items, gives the empty text, which sends the callers to the base class.
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(UnwrapBrackets(AExpression));
    if (!constant || constant->Count() != 1)
        return QString();
    auto *token = dynamic_cast<TastTokenString *>(constant->Items(0));
    if (!token)
        return QString();
    const QString text = token->Token();
    if (text.size() < 2)
        return QString();
    // One character comes off at both ends, so #2024-01-31# gives 2024-01-31. The length test
    // above keeps the size passed to mid from going negative.
    QString inner = text.mid(1, text.size() - 2);
    const QChar quote = text.front();
    // Doubling is undone for the quote that opened the literal: 'it''s' gives it's, but "it''s"
    // keeps both single quotes. Text between # signs has no such rule and stays as it is.
    if (quote == u'\'' || quote == u'"')
        inner.replace(QString(2, quote), QString(quote));
    return inner;
}

} // namespace

TvxMSAccessSyntaxProvider::TvxMSAccessSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    // The limit and INTO methods below read TOP and INTO from these extenders, so they are
    // registered while the provider is being built.
    RegisterAccessExtenders(this);
    SetQueryToLoadFieldsTemplateDefault(QStringLiteral("select top 1 {0} from {1} a"));
}

void TvxMSAccessSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    if (auto *source = qobject_cast<TvxMSAccessSyntaxProvider *>(ASource)) {
        // Going through the setter sends a notification even when both providers have the same
        // version. The two loading flags are copied directly and send none.
        SetServerVersion(source->ServerVersion());
        fLoadQueriesWithParameters = source->fLoadQueriesWithParameters;
        fLoadLinkedTables = source->fLoadLinkedTables;
    }
}

void TvxMSAccessSyntaxProvider::SetServerVersion(TvxQBServerVersionMSAccess AValue)
{
    fServerVersion = AValue;
    SendNotifications();
}

void TvxMSAccessSyntaxProvider::SetServerVersionOrdinal(int AValue)
{
    // Guards the enum against stray property values: 0 selects svMSJET3, while 1, 7 or -1 all
    // become svMSJET4.
    SetServerVersion(AValue == svMSJET3 ? svMSJET3 : svMSJET4);
}

void TvxMSAccessSyntaxProvider::SetBracketsInComplexJoinMandatory(bool AValue)
{
    // Unlike SetServerVersion, an unchanged value returns here and the users are not notified.
    if (AValue == fBracketsInComplexJoinMandatory)
        return;
    fBracketsInComplexJoinMandatory = AValue;
    SendNotifications();
}

TvxBaseScannerClass TvxMSAccessSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<ACCESSScanner>();
}

TvxBaseParserClass TvxMSAccessSyntaxProvider::GetParserClass() const
{
    return vxParserClass<ACCESSParser>();
}

void TvxMSAccessSyntaxProvider::SetParserParams(TvxBaseParser *AParser)
{
    TvxBaseSyntaxProvider::SetParserParams(AParser);
    // The parser wants the Jet number, not the enum's ordinal: ordinal 0 becomes 3 and ordinal 1
    // becomes 4.
    AParser->ServerVersion = fServerVersion == svMSJET3 ? 3 : 4;
}

std::vector<int> TvxMSAccessSyntaxProvider::GetStringTokenIds() const
{
    return {ackString};
}

void TvxMSAccessSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names = {QStringLiteral("Count")};
}

void TvxMSAccessSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names = {QStringLiteral("Count"), QStringLiteral("Avg"), QStringLiteral("Max"), QStringLiteral("Min"),
             QStringLiteral("Sum")};
}

void TvxMSAccessSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
}

void TvxMSAccessSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    static const char *const names[] = {
        "Rank",     "All",       "BNot",     "Distinct",  "First",      "Last",      "Not",       "Abs",
        "Asc",      "Atn",       "CBool",    "CByte",     "CCur",       "CDate",     "CDbl",      "Chr",
        "ChrB",     "ChrW",      "Chr$",     "ChrB$",     "CInt",       "CLng",      "Cos",       "CSng",
        "CStr",     "Cvar",      "CVDate",   "CVErr",     "Date",       "Date$",     "DateAdd",   "DateDiff",
        "DatePart", "DateSerial", "DateValue", "Day",     "DDB",        "Error",     "Error$",    "Exp",
        "Fix",      "Format",    "Format$",  "FV",        "Hex",        "Hex$",      "Hour",      "IIF",
        "InStr",    "Int",       "IPmt",     "IRR",       "IsDate",     "IsEmpty",   "IsError",   "IsNull",
        "IsNumeric", "IsObject", "LCase",    "LCase$",    "Left",       "LeftB",     "Left$",     "LeftB$",
        "Len",      "Log",       "LTrim",    "LTrim$",    "Mid",        "Mid$",      "Minute",    "MIRR",
        "Month",    "Now",       "NPer",     "NPV",       "Oct",        "Oct$",      "Pmt",       "PPmt",
        "PV",       "QBColor",   "Rate",     "RGB",       "Right",      "RightB",    "Right$",    "RightB$",
        "Rnd",      "RTrim",     "RTrim$",   "Second",    "Sgn",        "Sin",       "SLN",       "Space",
        "Space$",   "Sqr",       "Str",      "Str$",      "StrComp",    "StrConv",   "String",    "String$",
        "SYD",      "Tan",       "Time",     "Time$",     "Timer",      "TimeSerial", "TimeValue", "Trim",
        "Trim$",    "TypeName",  "UCase",    "UCase$",    "Val",        "VarType",   "Weekday",   "Year"};
    // The build stops when a name is added or dropped without changing this number, which catches
    // an accidental edit of the table.
    static_assert(sizeof(names) / sizeof(names[0]) == 120);
    // These names are appended to what the base put in the list, whereas the aggregate and
    // operator methods replace the list they are given.
    for (const char *name : names)
        Names << QString::fromLatin1(name);
}

void TvxMSAccessSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    sl = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
          QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<=")};
}

bool TvxMSAccessSyntaxProvider::IsValidIdentInternal(const QString &AIdent) const
{
    // Order_ID fails the test and so needs quoting, OrderID passes, and [Order_ID] passes because
    // it is already in brackets.
    return AIdent.startsWith(u'[') || !AIdent.contains(u'_');
}

QString TvxMSAccessSyntaxProvider::GetUpperCaseFunctionName() const
{
    return QStringLiteral("UCase");
}

QString TvxMSAccessSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // The test goes by class name at run time, so the classes themselves need not be included.
    // Null and other classes fall through to the base.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsAccessForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxMSAccessSyntaxProvider::ServerName() const
{
    return QStringLiteral("MS Access");
}

TvxSyntaxSupportConectedServer
TvxMSAccessSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    VX_ASSERT(AMetadataProvider != nullptr);
    // A definite answer from the Access check is final; the base is asked just when that check
    // cannot tell.
    const TvxSyntaxSupportConectedServer answer = MSAccessIsSupportConnectedServer(AMetadataProvider, AConnection);
    if (answer != scsDontKnow)
        return answer;
    return TvxBaseSyntaxProvider::IsSupportConnectedServer(AMetadataProvider, AConnection);
}

// --- statements ----------------------------------------------------------------------

bool TvxMSAccessSyntaxProvider::IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AUnionSubQuery) const
{
    auto *ext = AccessSelectExtender(AUnionSubQuery);
    return ext && ext->Into;
}

bool TvxMSAccessSyntaxProvider::IsQueryWithIntoClause(TSQLSelectStatement *AQuery)
{
    if (!AQuery)
        return false;
    if (TvxBaseSyntaxProvider::IsQueryWithIntoClause(AQuery))
        return true;
    // An Access INTO target belongs to the SELECT block rather than to the statement, so the first
    // block is looked at once the base has found nothing.
    return IsUnionSubQueryWithInto(FirstSelect(AQuery));
}

// --- row limits --------------------------------------------------------------------------

bool TvxMSAccessSyntaxProvider::GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset,
                                               QString &ALimitCount)
{
    // Both texts are emptied before the first return, so a false result does not leave the caller
    // with old values.
    ALimitOffset.clear();
    ALimitCount.clear();
    if (!AQuery || AQuery->Count() != 1)
        return false;
    TSQLSubQuerySelectExpression *q = FirstSelect(AQuery);
    auto *ext = AccessSelectExtender(q);
    if (!ext || !ext->Top)
        return false;
    auto *rows = dynamic_cast<TSQLSubQueryTopRows *>(ext->Top.get());
    TvxBaseSQLContext *context = AQuery->SQLContext();
    if (rows && rows->Count && context)
        ALimitCount = rows->Count->SimpleSQL(context->SQLBuilderExpressionForServer());
    // True means that a TOP is present. The count text is still empty if the TOP has no count node
    // or the query has no context to write it with.
    return true;
}

TSQLSubSelectStatement *TvxMSAccessSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *AQuery,
                                                                        const QString &ALimitOffset,
                                                                        const QString &ALimitCount)
{
    Q_UNUSED(ALimitOffset) // the dialect has no way to skip rows
    if (!AQuery)
        return nullptr;
    // A bad count throws here, before the query is cloned.
    const std::optional<qint64> count = CountValue(ALimitCount);
    TvxBaseSQLContext *context = AQuery->SQLContext();
    // The edits below go to this clone, so AQuery keeps the TOP it had.
    std::unique_ptr<TSQLSubSelectStatement> result(AQuery->Clone(context));
    result->RestoreColumnPrefixRecursive(true);
    // A TOP can be set on one plain SELECT, so other shapes are wrapped in an outer query first.
    // The clone is released to WrapQuery, and result then owns what comes back.
    if (result->Count() != 1 || !FirstSelect(result.get()))
        result.reset(WrapQuery(result.release(), true));
    if (result->Count() == 1) {
        if (auto *ext = AccessSelectExtender(FirstSelect(result.get()))) {
            // The old TOP goes even when no count was given. With TOP 5 in the query, a count of
            // "10" gives TOP 10 and an empty count leaves no limit. The cast gives the null a
            // definite type for Set.
            ext->Top.Set(static_cast<TSQLSubQueryTopPart *>(nullptr));
            if (count) {
                TvxOwned<TSQLSubQueryTopRows> top = TSQLSubQueryTopRows::New(context);
                TvxOwned<TSQLExpressionConstant> number = TSQLExpressionConstant::New(context);
                number->AddNumber(QString::number(*count), false, 2);
                top->Count.Set(std::move(number));
                ext->Top.Set(std::move(top));
            }
        }
    }
    // Runs after the TOP is in place so that the new nodes take part in it. The caller then owns
    // the released tree.
    result->PrepareAndFixupRecursive();
    return result.release();
}

// --- dates -------------------------------------------------------------------------------

QString TvxMSAccessSyntaxProvider::GetDateString(const QDate &ADate)
{
    return QStringLiteral("#%1#").arg(ADate.toString(QStringLiteral("yyyy-MM-dd")));
}

QString TvxMSAccessSyntaxProvider::GetTimeString(const QTime &ATime)
{
    return QStringLiteral("#%1#").arg(ATime.toString(QStringLiteral("HH:mm:ss")));
}

QString TvxMSAccessSyntaxProvider::GetDateTimeString(const QDateTime &ADateTime)
{
    const QTime time = ADateTime.time();
    // 31 January 2024 at 00:00:00 gives #2024-01-31#, and at 08:05 it gives #2024-01-31 08:05:00#.
    if (time.msecsSinceStartOfDay() == 0)
        return GetDateString(ADateTime.date());
    return QStringLiteral("#%1#").arg(ADateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString TvxMSAccessSyntaxProvider::GetDate(TSQLExpressionItem *AParsedExpression)
{
    // An empty text stands for both "not a literal" and a literal with nothing in it, and the base
    // handles either. GetTime and GetDateTime follow the same path.
    const QString text = LiteralText(AParsedExpression);
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetDate(AParsedExpression) : text;
}

QString TvxMSAccessSyntaxProvider::GetTime(TSQLExpressionItem *AParsedExpression)
{
    const QString text = LiteralText(AParsedExpression);
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetTime(AParsedExpression) : text;
}

QString TvxMSAccessSyntaxProvider::GetDateTime(TSQLExpressionItem *AParsedExpression)
{
    const QString text = LiteralText(AParsedExpression);
    return text.isEmpty() ? TvxBaseSyntaxProvider::GetDateTime(AParsedExpression) : text;
}

QString TvxMSAccessSyntaxProvider::QuoteDateLiteral(const QString &ADate)
{
    // A "#" inside would end the date literal and let the rest read as SQL:
    // such a text is written as a string literal instead.
    if (ADate.contains(QLatin1Char('#')))
        return QuoteStringValue(ADate);
    return QLatin1Char('#') + ADate + QLatin1Char('#');
}

void RegisterMSAccessSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    ARegistry->RegisterSyntaxProvider(&TvxMSAccessSyntaxProvider::staticMetaObject);
    // The ODBC metadata provider asks the dialect about an Access catalog.
    static const bool probe = [] {
        // The static initialiser runs this once per process, while the class registration above is
        // repeated for every registry passed in.
        RegisterADOAccessDialectProbe([](TvxBaseSyntaxProvider *ASyntax, TvxADOAccessDialect &AResult) {
            auto *access = qobject_cast<TvxMSAccessSyntaxProvider *>(ASyntax);
            if (!access)
                return false;
            // Starting from a default value keeps data left by the caller out of the answer. For
            // another dialect the probe returns false before this point and AResult is not
            // touched.
            AResult = TvxADOAccessDialect();
            AResult.IsAccess = true;
            AResult.LoadLinkedTables = access->LoadLinkedTables();
            AResult.LoadQueriesWithParameters = access->LoadQueriesWithParameters();
            return true;
        });
        return true;
    }();
    (void)probe;
}
