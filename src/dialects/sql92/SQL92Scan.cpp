/*
 * Sets up the shared ANSI scanner for SQL-92: ScannerKinds hands it the dialect's token kinds and
 * the keyword index, and the two overrides pass straight on to shared ANSI rules. The array
 * kKeywords feeds the index, the list Keywords returns and the names TokenTable offers the
 * grammar. A word's position there fixes its kind in all three, so scanner and grammar agree on
 * the numbers. The index, the list and the table are built on first use and then kept.
 */
#include "dialects/sql92/SQL92Scan.h"

#include <string>
#include <unordered_map>

namespace {

// The keyword list, in kind order: every keyword's kind is stkFirstKeyword
// plus its index here. The aggregate names come first, the ODBC escape words
// last.
const char16_t *const kKeywords[] = {
    u"avg", u"min", u"max", u"sum", u"count", u"absolute", u"action", u"add", u"all", u"allocate", u"alter",
    u"and", u"any", u"are", u"as", u"asc", u"assertion", u"at", u"authorization", u"begin", u"between", u"bit",
    u"bit_length", u"both", u"by", u"cascade", u"cascaded", u"case", u"cast", u"catalog", u"char", u"character",
    u"char_length", u"character_length", u"check", u"close", u"coalesce", u"collate", u"collation", u"column",
    u"commit", u"connect", u"connection", u"constraint", u"constraints", u"continue", u"convert",
    u"corresponding", u"create", u"cross", u"current", u"current_date", u"current_time", u"current_timestamp",
    u"current_user", u"cursor", u"date", u"day", u"deallocate", u"dec", u"decimal", u"declare", u"default",
    u"deferrable", u"deferred", u"delete", u"desc", u"describe", u"descriptor", u"diagnostics", u"disconnect",
    u"distinct", u"domain", u"double", u"drop", u"else", u"end", u"escape", u"except", u"exception", u"exec",
    u"execute", u"exists", u"external", u"extract", u"false", u"fetch", u"first", u"float", u"for", u"foreign",
    u"found", u"from", u"full", u"get", u"global", u"go", u"goto", u"grant", u"group", u"having", u"hour",
    u"identity", u"immediate", u"in", u"indicator", u"initially", u"inner", u"input", u"insensitive", u"insert",
    u"int", u"integer", u"intersect", u"interval", u"into", u"is", u"isolation", u"join", u"key", u"language",
    u"last", u"leading", u"left", u"level", u"like", u"local", u"lower", u"match", u"minute", u"module",
    u"month", u"names", u"national", u"natural", u"nchar", u"next", u"no", u"not", u"null", u"nullif",
    u"numeric", u"octet_length", u"of", u"on", u"only", u"open", u"option", u"or", u"order", u"outer",
    u"output", u"overlaps", u"pad", u"partial", u"position", u"precision", u"prepare", u"preserve", u"primary",
    u"prior", u"privileges", u"procedure", u"public", u"read", u"real", u"references", u"relative",
    u"restrict", u"revoke", u"right", u"rollback", u"rows", u"schema", u"scroll", u"second", u"section",
    u"select", u"session", u"session_user", u"set", u"size", u"smallint", u"some", u"space", u"sql",
    u"sqlcode", u"sqlerror", u"sqlstate", u"substring", u"system_user", u"table", u"temporary", u"then",
    u"time", u"timestamp", u"timezone_hour", u"timezone_minute", u"to", u"trailing", u"transaction",
    u"translate", u"translation", u"trim", u"true", u"union", u"unique", u"unknown", u"update", u"upper",
    u"usage", u"user", u"using", u"value", u"values", u"varchar", u"varying", u"view", u"when", u"whenever",
    u"where", u"with", u"work", u"write", u"year", u"zone", u"~", u"d", u"t", u"ts", u"guid", u"call", u"fn"};
// Adding or removing a word means changing stkKeywordCount as well, because the later kinds are
// counted from it. With stkFirstKeyword at 12 and 233 words, the keywords take 12 to 244,
// stkEndExec is 245 and the symbols start at 246.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == stkKeywordCount, "one kind per keyword");
// The shared scanner is told only the first symbol's kind, so each symbol must sit at the same
// offset here as in TvxAnsiSymbol; the comma, for instance, is at 246 + 23 = 269. The check looks
// at the end of the range, so the order inside it must be kept by hand.
static_assert(stkComma - stkFirstSymbol == asComma && stkLineComment == stkComma + 1,
              "the symbols in the order of TvxAnsiSymbol");

// The longest keyword; longer identifiers are never looked up.
constexpr int kLongestKeyword = 17;

// ScannerKinds passes the address of this index to each scanner, so it has to be one lasting
// object; the static provides that.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        // The first word, "avg", gets 12, "min" gets 13, and the last, "fn", at index 232, gets
        // 244.
        for (int i = 0; i < stkKeywordCount; ++i)
            kinds.Add(kKeywords[i], stkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

int LookupKeyword(QStringView AText)
{
    // The limit of 17 is the length of "current_timestamp". A longer word added to the list needs
    // a higher limit, or it would never be found.
    return TvxAnsiScanner::FindKeyword(KeywordIndex(), AText, kLongestKeyword);
}

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = stkQuotedIdentifier;
    k.String = stkString;
    k.QuestionParameter = stkQuestionParameter;
    k.ColonParameter = stkColonParameter;
    k.AtParameter = stkAtParameter;
    k.Integer = stkInteger;
    k.Real = stkReal;
    k.HexNumber = stkHexNumber;
    k.Identifier = stkIdentifier;
    k.FirstSymbol = stkFirstSymbol;
    k.EndExec = stkEndExec;
    k.LineComment = stkLineComment;
    k.BlockComment = stkBlockComment;
    k.Unknown = stkUnknown;
    // The same index and length limit that LookupKeyword uses, so the scanner and KeywordKind work
    // from one list.
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

SQL92Scanner::SQL92Scanner() : TvxAnsiScanner(ScannerKinds()) {}

const std::vector<QString> &SQL92Scanner::Keywords()
{
    // Element i has the kind stkFirstKeyword + i; TokenTable relies on this order when it adds the
    // words.
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(stkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int SQL92Scanner::KeywordKind(QStringView AText)
{
    return LookupKeyword(AText);
}

const TvxTokenTable &SQL92Scanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"integer", stkInteger},
            {"real", stkReal},
            {"hex number", stkHexNumber},
            {"identifier", stkIdentifier},
            {"quoted identifier", stkQuotedIdentifier},
            {"string", stkString},
            {"question parameter", stkQuestionParameter},
            {"colon parameter", stkColonParameter},
            {"at parameter", stkAtParameter},
            {"line comment", stkLineComment},
            {"block comment", stkBlockComment},
            {"unknown character", stkUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        const auto &words = Keywords();
        for (int i = 0; i < stkKeywordCount; ++i)
            t.AddKeyword(words[i], stkFirstKeyword + i);
        // This name is not in kKeywords, so KeywordKind gives -1 for it; it is added here under
        // its own kind, 245, so that the grammar can still name it.
        t.AddKeyword(QStringLiteral("end-exec"), stkEndExec);
        AddSymbols(t, stkFirstSymbol);
        // "~" is a keyword of the list that the grammar writes as a symbol.
        t.AddSymbol(QStringLiteral("~"), LookupKeyword(u"~"));
        // By now "~" has been added twice, as a keyword and as a symbol, both times with kind 238
        // (12 plus its index 226), so either spelling means the same token.
        return t;
    }();
    return table;
}

// The shared ANSI rule applies unchanged, whereas SQL-89 has a rule of its own; a change to the
// shared one alters where identifiers end in this dialect.
bool SQL92Scanner::IsIdentChar(int c) const
{
    return IsAnsiIdentChar(c);
}

// The shared table is kept as it is. SQL-89 redirects "e" to its word state because it has no
// END-EXEC; this dialect has that token, so the entry for "e" must stay.
void SQL92Scanner::InitStartTable()
{
    InitAnsiStartTable();
}

