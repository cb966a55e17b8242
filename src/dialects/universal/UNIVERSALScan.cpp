#include "dialects/universal/UNIVERSALScan.h"

#include "platform/Exception.h"

#include <string>
#include <unordered_map>

using namespace vxplatform;

namespace {

// The keyword list, in kind order. The order is part of the dialect: every
// keyword's kind is utkFirstKeyword plus its index here.
const char16_t *const kKeywords[] = {
    u"absent", u"absolute", u"according", u"action", u"add", u"all", u"allocate", u"alter", u"and", u"any",
    u"are", u"as", u"asc", u"assertion", u"at", u"authorization", u"avg", u"base64", u"begin", u"between",
    u"binary", u"bit", u"bit_length", u"boolean", u"both", u"breadth", u"by", u"call", u"cascade", u"cascaded",
    u"case", u"cast", u"catalog", u"char", u"char_length", u"character", u"character_length", u"check",
    u"close", u"coalesce", u"collate", u"collation", u"collection", u"column", u"columns", u"commit",
    u"connect", u"connection", u"constant", u"constraint", u"constraints", u"content", u"continue", u"convert",
    u"corresponding", u"count", u"create", u"cross", u"current", u"current_date", u"current_time",
    u"current_timestamp", u"current_user", u"cursor", u"cycle", u"d", u"date", u"day", u"days", u"deallocate",
    u"dec", u"decimal", u"declare", u"default", u"deferrable", u"deferred", u"delete", u"dense_rank", u"depth",
    u"desc", u"describe", u"descriptor", u"diagnostics", u"disconnect", u"distinct", u"do", u"document",
    u"domain", u"double", u"dow", u"doy", u"drop", u"element", u"else", u"elseif", u"empty", u"end",
    u"end-exec", u"epoch", u"escape", u"except", u"exception", u"exclude", u"exec", u"execute", u"exists",
    u"external", u"extract", u"false", u"fetch", u"first", u"float", u"fn", u"following", u"for", u"foreign",
    u"from", u"full", u"get", u"global", u"go", u"goto", u"grant", u"group", u"having", u"hex", u"hour",
    u"hours", u"id", u"identity", u"if", u"ignore", u"immediate", u"in", u"independent", u"index",
    u"indicator", u"initially", u"inner", u"inout", u"input", u"insensitive", u"insert", u"int", u"integer",
    u"intersect", u"interval", u"into", u"is", u"isolation", u"iterate", u"join", u"keep", u"key", u"language",
    u"last", u"latest", u"leading", u"leave", u"left", u"level", u"like", u"local", u"location",
    u"longvarchar", u"loop", u"lower", u"match", u"max", u"microsecond", u"microseconds", u"millisecond",
    u"milliseconds", u"min", u"minute", u"minutes", u"module", u"month", u"months", u"name", u"names",
    u"namespace", u"national", u"natural", u"nchar", u"next", u"nil", u"no", u"not", u"null", u"nullif",
    u"nulls", u"numeric", u"octet_length", u"of", u"offset", u"oj", u"on", u"only", u"open", u"option", u"or",
    u"order", u"others", u"out", u"outer", u"output", u"over", u"overlaps", u"pad", u"partial", u"partition",
    u"passing", u"path", u"pipe", u"position", u"preceding", u"precision", u"prepare", u"preserve", u"primary",
    u"prior", u"privileges", u"procedure", u"public", u"quarter", u"raise", u"range", u"read", u"real",
    u"recursive", u"ref", u"references", u"relative", u"repeat", u"replace", u"restrict", u"returning",
    u"revoke", u"right", u"rollback", u"row", u"rows", u"schema", u"scroll", u"search", u"second", u"seconds",
    u"section", u"select", u"sequence", u"session", u"session_user", u"set", u"size", u"smallint", u"some",
    u"source", u"space", u"sql", u"sql_bigint", u"sql_binary", u"sql_bit", u"sql_char", u"sql_date",
    u"sql_decimal", u"sql_double", u"sql_float", u"sql_guid", u"sql_integer", u"sql_interval_day",
    u"sql_interval_day_to_hour", u"sql_interval_day_to_minute", u"sql_interval_day_to_second",
    u"sql_interval_hour", u"sql_interval_hour_to_minute", u"sql_interval_hour_to_second",
    u"sql_interval_minute", u"sql_interval_minute_to_second", u"sql_interval_month", u"sql_interval_second",
    u"sql_interval_year", u"sql_interval_year_to_month", u"sql_longvarbinary", u"sql_longvarchar",
    u"sql_numeric", u"sql_real", u"sql_smallint", u"sql_time", u"sql_timestamp", u"sql_tinyint",
    u"sql_tsi_day", u"sql_tsi_frac_second", u"sql_tsi_hour", u"sql_tsi_minute", u"sql_tsi_month",
    u"sql_tsi_quarter", u"sql_tsi_second", u"sql_tsi_week", u"sql_tsi_year", u"sql_varbinary", u"sql_varchar",
    u"sql_wchar", u"sql_wlongvarchar", u"sql_wvarchar", u"sqlcode", u"sqlerror", u"sqlstate", u"strip",
    u"substring", u"sum", u"system_user", u"table", u"temporary", u"then", u"ties", u"time", u"timeseries",
    u"timestamp", u"timezone_hour", u"timezone_minute", u"to", u"top", u"trailing", u"transaction",
    u"translate", u"translation", u"trim", u"true", u"ts", u"type", u"unbounded", u"union", u"unique",
    u"unknown", u"until", u"untyped", u"update", u"upper", u"uri", u"usage", u"use", u"user", u"using",
    u"value", u"values", u"varbinary", u"varchar", u"varying", u"vector", u"view", u"week", u"when",
    u"whenever", u"where", u"while", u"whitespace", u"with", u"within", u"work", u"write", u"xml", u"xmlagg",
    u"xmlattributes", u"xmlbinary", u"xmlcast", u"xmlcomment", u"xmlconcat", u"xmldocument", u"xmlelement",
    u"xmlexists", u"xmlforest", u"xmliterate", u"xmlnamespaces", u"xmlparse", u"xmlpi", u"xmlquery",
    u"xmlschema", u"xmlserialize", u"xmltable", u"xmltext", u"xmlvalidate", u"year", u"years", u"zone", u"~",
    u"t", u"guid"
};
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == utkKeywordCount, "one kind per keyword");
static_assert(utkComma - utkFirstSymbol == asComma && utkLineComment == utkComma + 1,
              "the symbols in the order of TvxAnsiSymbol");

// The longest keyword; longer identifiers are never looked up.
constexpr int kLongestKeyword = 32;

enum TStartState : int16_t {
    sIdentifier = 0, // the default: every character without an entry
    sSpace,
    sNoToken,
    sBracket,
    sQuote,
    sBackquote,
    sString,
    sSymbol,
    sNumber,
    sQuestion,
    sColon,
    sAt,
    sEndExec,
};

struct TKeywordIndex
{
    std::unordered_map<std::u16string, int> Kinds;
    TKeywordIndex()
    {
        for (int i = 0; i < utkKeywordCount; ++i)
            Kinds.emplace(kKeywords[i], utkFirstKeyword + i);
    }
};

const TKeywordIndex &KeywordIndex()
{
    static const TKeywordIndex index;
    return index;
}

int LookupKeyword(QStringView AText)
{
    const qsizetype n = AText.size();
    if (n == 0 || n > kLongestKeyword)
        return -1;
    char16_t lower[kLongestKeyword];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = AText[i].unicode();
        if (c < 128)
            lower[i] = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
        else
            lower[i] = QChar(c).toLower().unicode();
    }
    const auto &kinds = KeywordIndex().Kinds;
    auto it = kinds.find(std::u16string(lower, static_cast<size_t>(n)));
    return it == kinds.end() ? -1 : it->second;
}

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.Integer = utkInteger;
    k.Real = utkReal;
    k.HexNumber = utkHexNumber;
    k.Identifier = utkIdentifier;
    k.FirstSymbol = utkFirstSymbol;
    k.EndExec = LookupKeyword(u"end-exec");
    k.LineComment = utkLineComment;
    k.BlockComment = utkBlockComment;
    k.Unknown = utkUnknown;
    return k;
}

} // namespace

UNIVERSALScanner::UNIVERSALScanner() : TvxAnsiScanner(ScannerKinds()) {}

// --- tables -------------------------------------------------------------------

const std::vector<QString> &UNIVERSALScanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(utkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int UNIVERSALScanner::KeywordKind(QStringView AText)
{
    return LookupKeyword(AText);
}

const TvxTokenTable &UNIVERSALScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"integer", utkInteger},
            {"real", utkReal},
            {"hex number", utkHexNumber},
            {"identifier", utkIdentifier},
            {"bracketed identifier", utkBracketedIdentifier},
            {"quoted identifier", utkQuotedIdentifier},
            {"backquoted identifier", utkBackquotedIdentifier},
            {"string", utkString},
            {"question parameter", utkQuestionParameter},
            {"colon parameter", utkColonParameter},
            {"at parameter", utkAtParameter},
            {"line comment", utkLineComment},
            {"block comment", utkBlockComment},
            {"unknown character", utkUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        const auto &words = Keywords();
        for (int i = 0; i < utkKeywordCount; ++i)
            t.AddKeyword(words[i], utkFirstKeyword + i);
        AddSymbols(t, utkFirstSymbol);
        // "~" is a keyword of the list that the grammar writes as a symbol.
        t.AddSymbol(QStringLiteral("~"), LookupKeyword(u"~"));
        return t;
    }();
    return table;
}

// --- scanning -----------------------------------------------------------------

void UNIVERSALScanner::InitStartTable()
{
    start->SetDefaultState(sIdentifier);
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), sSpace);
    start->SetItems(char16_t(160), sSpace);
    for (char16_t c : {u'$', u'&', u'\\', u']', u'^'})
        start->SetItems(c, sNoToken);
    start->SetItems(u'[', sBracket);
    start->SetItems(u'"', sQuote);
    start->SetItems(u'`', sBackquote);
    start->SetItems(u'\'', sString);
    SetSymbolStarts(sSymbol);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, sNumber);
    start->SetItems(u'?', sQuestion);
    start->SetItems(u':', sColon);
    start->SetItems(u'@', sAt);
    start->SetItems(u'e', sEndExec);
}

void UNIVERSALScanner::CheckKeyword(TvxToken &Token)
{
    const int kind = LookupKeyword(Token.view());
    if (kind >= 0)
        Token.SetKind(kind);
}

bool UNIVERSALScanner::IsIdentChar(int c) const
{
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '#' || c == '$' || (c >= '0' && c <= '9') || c == '@' || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || c == '_' || c == 126 || c == 127;
    return (c >= 128 && c <= 159) || c >= 161;
}

TvxToken UNIVERSALScanner::NextToken()
{
    TvxToken t;
    if (ReadNewLineToken(t) || ReadComment(t))
        return t;

    t = BeginToken();
    if (ch == -1) {
        EndToken(t, utkEof);
        return t;
    }
    switch (start->GetItems(char16_t(ch))) {
    case sSpace:
        ReadSpace(t, utkSpace);
        return t;
    case sNoToken:
        ReadNextChar();
        EndToken(t, utkUnknown);
        return t;
    case sBracket:
        t.SetKind(utkBracketedIdentifier);
        ReadQuoted(t, ']');
        return t;
    case sQuote:
        t.SetKind(utkQuotedIdentifier);
        ReadQuoted(t, '"');
        return t;
    case sBackquote:
        t.SetKind(utkBackquotedIdentifier);
        ReadQuoted(t, '`');
        return t;
    case sString:
        t.SetKind(utkString);
        ReadQuoted(t, '\'');
        return t;
    case sSymbol:
        ReadSymbol(t);
        return t;
    case sNumber:
        ReadNumber(t);
        return t;
    case sQuestion:
        ReadParameter(t, utkQuestionParameter, true, u"[\"`");
        return t;
    case sColon:
        ReadParameter(t, utkColonParameter, false, u"[\"`");
        return t;
    case sAt:
        ReadParameter(t, utkAtParameter, false, u"[\"`");
        return t;
    case sEndExec:
        ReadIdentifierOrEndExec(t);
        return t;
    case sIdentifier:
    default:
        ReadIdentifier(t);
        return t;
    }
}
