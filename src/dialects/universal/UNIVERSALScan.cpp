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
    sBang,
    sLess,
    sGreater,
    sBar,
    sSingle,
    sDot,
    sZero,
    sNumber,
    sQuestion,
    sColon,
    sAt,
    sEndExec,
};

bool IsSpaceChar(int c)
{
    return (c >= 1 && c <= 9) || c == 11 || c == 12 || (c >= 14 && c <= 32) || c == 160;
}

bool IsIdentChar(int c)
{
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '#' || c == '$' || (c >= '0' && c <= '9') || c == '@' || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || c == '_' || c == 126 || c == 127;
    return (c >= 128 && c <= 159) || c >= 161;
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}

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

} // namespace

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
        const char *const symbols[] = {";", "(", ")", "*", "=", ".*", "+", "-", "||", "/", "%", "{",
                                       "}", "?=", "<>", "!=", "<=", "!>", "<", ">=", "!<", ">", ".", ","};
        static_assert(sizeof(symbols) / sizeof(symbols[0]) == utkLineComment - utkFirstSymbol);
        for (int i = 0; i < utkLineComment - utkFirstSymbol; ++i)
            t.AddSymbol(QString::fromLatin1(symbols[i]), utkFirstSymbol + i);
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
    start->SetItems(u'!', sBang);
    start->SetItems(u'<', sLess);
    start->SetItems(u'>', sGreater);
    start->SetItems(u'|', sBar);
    for (char16_t c : {u'(', u')', u'*', u'+', u',', u';', u'=', u'%', u'{', u'}', u'-', u'/'})
        start->SetItems(c, sSingle);
    start->SetItems(u'.', sDot);
    start->SetItems(u'0', sZero);
    for (char16_t c = u'1'; c <= u'9'; ++c)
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

void UNIVERSALScanner::ReadDigits()
{
    while (IsDigit(ch))
        ReadNextChar();
}

// After the "e" of an exponent (current character): an optional sign, then
// at least one digit; partial when the sign or the first digit is missing.
void UNIVERSALScanner::ReadExponent(TvxToken &AToken)
{
    ReadNextChar(); // e
    if (ch == '+' || ch == '-')
        ReadNextChar();
    if (!IsDigit(ch)) {
        EndToken(AToken, utkReal);
        AToken.SetPartial(true);
        return;
    }
    ReadDigits();
    EndToken(AToken, utkReal);
}

// At the first character after the ".".
void UNIVERSALScanner::ReadFraction(TvxToken &AToken)
{
    ReadDigits();
    if (ch == 'e') {
        ReadExponent(AToken);
        return;
    }
    EndToken(AToken, utkReal);
}

// At the opening character: reads to the closing one; a doubled closing
// character stays in the text. Line breaks inside keep the line count.
void UNIVERSALScanner::ReadQuoted(TvxToken &AToken, int AClose)
{
    const int kind = AToken.kind();
    ReadNextChar(); // the opening character
    for (;;) {
        if (ch == -1) {
            EndToken(AToken, kind);
            AToken.SetPartial(true);
            return;
        }
        if (ch == AClose) {
            ReadNextChar();
            if (ch == AClose) {
                ReadNextChar();
                continue;
            }
            EndToken(AToken, kind);
            return;
        }
        TvxToken eol;
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
}

// At the prefix character of a parameter.
void UNIVERSALScanner::ReadParameter(TvxToken &AToken, int AKind, bool AAllowEqual)
{
    ReadNextChar(); // the prefix
    if (IsIdentChar(ch)) {
        while (IsIdentChar(ch))
            ReadNextChar();
        EndToken(AToken, AKind);
        return;
    }
    if (ch == '[' || ch == '"' || ch == '`') {
        AToken.SetKind(AKind);
        ReadQuoted(AToken, ch == '[' ? ']' : ch);
        return;
    }
    if (AAllowEqual && ch == '=') {
        ReadNextChar();
        EndToken(AToken, utkQuestionEqual);
        return;
    }
    EndToken(AToken, AKind);
}

TvxToken UNIVERSALScanner::NextToken()
{
    TvxToken t;
    if (ReadNewLineToken(t))
        return t;
    if (ch == '-' && Buffer->Peek() == '-') {
        t = BeginToken();
        while (ch != -1 && ch != '\r' && ch != '\n')
            ReadNextChar();
        EndToken(t, utkLineComment);
        t.SetIsComment(true);
        return t;
    }
    if (ch == '/' && Buffer->Peek() == '*') {
        t = BeginToken();
        ReadNextChar();
        ReadNextChar();
        int depth = 1;
        bool closed = false;
        for (;;) {
            if (ch == -1)
                break; // an unterminated comment runs to the end of the text
            if (ch == '/') {
                ReadNextChar();
                if (ch == '*') {
                    ReadNextChar();
                    ++depth;
                }
                continue;
            }
            if (ch == '*') {
                ReadNextChar();
                if (ch == '/') {
                    ReadNextChar();
                    if (depth == 1) {
                        closed = true;
                        break;
                    }
                    --depth;
                }
                continue;
            }
            TvxToken eol;
            if (ReadNewLineToken(eol))
                continue;
            ReadNextChar();
        }
        EndToken(t, utkBlockComment);
        t.SetIsComment(true);
        // Unterminated, it is partial: no parse steps over it, as a server
        // would not.
        t.SetPartial(!closed);
        return t;
    }

    t = BeginToken();
    if (ch == -1) {
        EndToken(t, utkEof);
        return t;
    }
    const int first = ch;
    switch (start->GetItems(char16_t(ch))) {
    case sSpace:
        while (IsSpaceChar(ch))
            ReadNextChar();
        EndToken(t, utkSpace);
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
    case sBang: {
        ReadNextChar();
        int kind = -1;
        if (ch == '=')
            kind = utkBangEqual;
        else if (ch == '>')
            kind = utkNotGreater;
        else if (ch == '<')
            kind = utkNotLess;
        if (kind < 0) {
            EndToken(t, utkBangEqual);
            t.SetPartial(true);
            return t;
        }
        ReadNextChar();
        EndToken(t, kind);
        return t;
    }
    case sLess:
        ReadNextChar();
        if (ch == '>' || ch == '=') {
            const int kind = ch == '>' ? utkNotEqual : utkLessEqual;
            ReadNextChar();
            EndToken(t, kind);
            return t;
        }
        EndToken(t, utkLess);
        return t;
    case sGreater:
        ReadNextChar();
        if (ch == '=') {
            ReadNextChar();
            EndToken(t, utkGreaterEqual);
            return t;
        }
        EndToken(t, utkGreater);
        return t;
    case sBar:
        ReadNextChar();
        if (ch == '|') {
            ReadNextChar();
            EndToken(t, utkConcat);
            return t;
        }
        EndToken(t, utkConcat);
        t.SetPartial(true);
        return t;
    case sSingle: {
        int kind = utkUnknown;
        switch (first) {
        case '(': kind = utkLParen; break;
        case ')': kind = utkRParen; break;
        case '*': kind = utkStar; break;
        case '+': kind = utkPlus; break;
        case ',': kind = utkComma; break;
        case ';': kind = utkSemicolon; break;
        case '=': kind = utkEqual; break;
        case '%': kind = utkPercent; break;
        case '{': kind = utkLBrace; break;
        case '}': kind = utkRBrace; break;
        case '-': kind = utkMinus; break;
        case '/': kind = utkSlash; break;
        }
        ReadNextChar();
        EndToken(t, kind);
        return t;
    }
    case sDot:
        ReadNextChar();
        if (IsDigit(ch)) {
            ReadFraction(t);
            return t;
        }
        if (ch == '*') {
            ReadNextChar();
            EndToken(t, utkDotStar);
            return t;
        }
        EndToken(t, utkDot);
        return t;
    case sZero:
        ReadNextChar();
        if (ch == 'x') {
            ReadNextChar();
            if (!IsHexDigit(ch)) {
                EndToken(t, utkHexNumber);
                t.SetPartial(true);
                return t;
            }
            while (IsHexDigit(ch))
                ReadNextChar();
            EndToken(t, utkHexNumber);
            return t;
        }
        [[fallthrough]];
    case sNumber:
        ReadDigits();
        if (ch == '.') {
            ReadNextChar();
            ReadFraction(t);
            return t;
        }
        if (ch == 'e') {
            ReadExponent(t);
            return t;
        }
        EndToken(t, utkInteger);
        return t;
    case sQuestion:
        ReadParameter(t, utkQuestionParameter, true);
        return t;
    case sColon:
        ReadParameter(t, utkColonParameter, false);
        return t;
    case sAt:
        ReadParameter(t, utkAtParameter, false);
        return t;
    case sEndExec: {
        // Read as an identifier, except that exactly "end-" starts END-EXEC.
        ReadNextChar();
        int n = 1;
        bool end = true;
        static const char kEnd[] = "end";
        while (IsIdentChar(ch)) {
            if (n >= 3 || ch != kEnd[n])
                end = false;
            ReadNextChar();
            ++n;
        }
        if (end && n == 3 && ch == '-') {
            ReadNextChar();
            bool complete = true;
            for (char c : {'e', 'x', 'e', 'c'}) {
                if (ch != c) {
                    complete = false;
                    break;
                }
                ReadNextChar();
            }
            EndToken(t, LookupKeyword(u"end-exec"));
            t.SetPartial(!complete);
            return t;
        }
        EndToken(t, utkIdentifier);
        CheckKeyword(t);
        return t;
    }
    case sIdentifier:
    default:
        while (IsIdentChar(ch))
            ReadNextChar();
        if (pos == t.offset()) { // never stop without consuming a character
            ReadNextChar();
            EndToken(t, utkUnknown);
            return t;
        }
        EndToken(t, utkIdentifier);
        CheckKeyword(t);
        return t;
    }
}
