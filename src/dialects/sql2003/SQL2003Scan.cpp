/*
 * Turns SQL-2003 text into tokens by giving the shared ANSI scanner this dialect's kinds, and
 * builds the token table that names the same kinds for the grammar. Both draw on the word and
 * symbol lists below, so a new keyword reaches them together. While scanning, the start table
 * sends n, u and x to dialect states, ReadDialectToken turns the state into a string kind, and
 * ReadPrefixed decides between a prefixed string and an identifier. The lookup tables are local
 * statics, built on first use and shared by all scanners.
 */
#include "dialects/sql2003/SQL2003Scan.h"

#include <string>
#include <unordered_map>

namespace {

// The alphabetical keyword block: every word's kind is s3kFirstKeyword plus
// its index here (END-EXEC is read by NextToken, not by the keyword check).
const char16_t *const kBlock[] = {
    u"abs", u"all", u"allocate", u"alter", u"and", u"any", u"are", u"array", u"as", u"asensitive", u"asymmetric",
    u"at", u"atomic", u"authorization", u"avg", u"begin", u"between", u"bigint", u"binary", u"blob", u"boolean",
    u"both", u"by", u"call", u"called", u"cardinality", u"cascaded", u"case", u"cast", u"ceil", u"ceiling", u"char",
    u"char_length", u"character", u"character_length", u"check", u"clob", u"close", u"coalesce", u"collate",
    u"collect", u"column", u"commit", u"condition", u"connect", u"constraint", u"convert", u"corr",
    u"corresponding", u"count", u"covar_pop", u"covar_samp", u"create", u"cross", u"cube", u"cume_dist", u"current",
    u"current_date", u"current_default_transform_group", u"current_path", u"current_role", u"current_time",
    u"current_timestamp", u"current_transform_group_for_type", u"current_user", u"cursor", u"cycle", u"date",
    u"day", u"deallocate", u"dec", u"decimal", u"declare", u"default", u"delete", u"dense_rank", u"deref",
    u"describe", u"deterministic", u"disconnect", u"distinct", u"double", u"drop", u"dynamic", u"each", u"element",
    u"else", u"end", u"end-exec", u"escape", u"every", u"except", u"exec", u"execute", u"exists", u"exp",
    u"external", u"extract", u"false", u"fetch", u"filter", u"float", u"floor", u"for", u"foreign", u"free",
    u"from", u"full", u"function", u"fusion", u"get", u"global", u"grant", u"group", u"grouping", u"having",
    u"hold", u"hour", u"identity", u"in", u"indicator", u"inner", u"inout", u"insensitive", u"insert", u"int",
    u"integer", u"intersect", u"intersection", u"interval", u"into", u"is", u"join", u"language", u"large",
    u"lateral", u"leading", u"left", u"like", u"ln", u"local", u"localtime", u"localtimestamp", u"lower", u"match",
    u"max", u"member", u"merge", u"method", u"min", u"minute", u"mod", u"modifies", u"module", u"month",
    u"multiset", u"national", u"natural", u"nchar", u"nclob", u"new", u"no", u"none", u"normalize", u"not", u"null",
    u"nullif", u"numeric", u"octet_length", u"of", u"old", u"on", u"only", u"open", u"or", u"order", u"out",
    u"outer", u"over", u"overlaps", u"overlay", u"parameter", u"partition", u"percent_rank", u"percentile_cont",
    u"percentile_disc", u"position", u"power", u"precision", u"prepare", u"primary", u"procedure", u"range",
    u"rank", u"reads", u"real", u"recursive", u"ref", u"references", u"referencing", u"regr_avgx", u"regr_avgy",
    u"regr_count", u"regr_intercept", u"regr_r2", u"regr_slope", u"regr_sxx", u"regr_sxy", u"regr_syy", u"release",
    u"result", u"return", u"returns", u"revoke", u"right", u"rollback", u"rollup", u"row", u"row_number", u"rows",
    u"savepoint", u"scope", u"scroll", u"search", u"second", u"select", u"sensitive", u"session_user", u"set",
    u"similar", u"smallint", u"some", u"specific", u"specifictype", u"sql", u"sqlexception", u"sqlstate",
    u"sqlwarning", u"sqrt", u"start", u"static", u"stddev_pop", u"stddev_samp", u"submultiset", u"substring",
    u"sum", u"symmetric", u"system", u"system_user", u"table", u"tablesample", u"then", u"time", u"timestamp",
    u"timezone_hour", u"timezone_minute", u"to", u"trailing", u"translate", u"translation", u"treat", u"trigger",
    u"trim", u"true", u"uescape", u"union", u"unique", u"unknown", u"unnest", u"update", u"upper", u"user",
    u"using", u"value", u"values", u"var_pop", u"var_samp", u"varchar", u"varying", u"when", u"whenever", u"where",
    u"width_bucket", u"window", u"with", u"within", u"without", u"year",
};
// Catches a word added or dropped without a change to s3kBlockKeywordCount, but not a wrong order:
// two swapped words would compile and get each other's kind. END-EXEC has to stay at index 88,
// because the enumeration fixes it at 104 (16 + 88).
static_assert(sizeof(kBlock) / sizeof(kBlock[0]) == s3kBlockKeywordCount, "one kind per keyword");

// The keywords after the block, with their kinds.
const std::pair<const char16_t *, int> kLateKeywords[] = {
    {u"asc", s3kAsc},     {u"desc", s3kDesc},   {u"nulls", s3kNulls},
    {u"first", s3kFirst}, {u"last", s3kLast},   {u"d", s3kD},
    {u"t", s3kT},         {u"ts", s3kTS},       {u"guid", s3kGuid},
    {u"fn", s3kFn},       {u"object", s3kObject}, {u"k", s3kK},
    {u"m", s3kM},         {u"g", s3kG},         {u"characters", s3kCharacters},
    {u"octets", s3kOctets}, {u"zone", s3kZone},
};

// The kind of each TvxAnsiSymbol; "!>" and "!<" are no symbols here.
const int kSymbolKinds[asSymbolCount] = {
    s3kSemicolon, s3kLParen,    s3kRParen,    s3kStar,         s3kEqual,         s3kDotStar, s3kPlus, s3kMinus,
    s3kConcat,    s3kSlash,     s3kPercent,   s3kLBrace,       s3kRBrace,        s3kQuestionEqual,
    s3kNotEqual,  s3kBangEqual, s3kLessEqual, -1,              s3kLess,          s3kGreaterEqual,   -1,
    s3kGreater,   s3kDot,       s3kComma};

// The longest keyword (CURRENT_TRANSFORM_GROUP_FOR_TYPE); longer identifiers
// are never looked up.
constexpr int kLongestKeyword = 32;

// The start states of the string prefixes.
enum TStartState : int16_t {
    // Numbering starts at the first state the shared scanner leaves to dialects, so these never
    // collide with its own states.
    sNational = assFirstDialectState,
    sUnicode,
    sHex,
};

// The single text-to-kind map behind both the running scanner and KeywordKind.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        // Skipping END-EXEC leaves no gap in the numbering, since i still counts it: ESCAPE at
        // index 89 gets 16 + 89 = 105.
        for (int i = 0; i < s3kBlockKeywordCount; ++i)
            if (s3kFirstKeyword + i != s3kEndExec)
                kinds.Add(kBlock[i], s3kFirstKeyword + i);
        for (const auto &k : kLateKeywords)
            kinds.Add(k.first, k.second);
        // kSymbolKinds has no slot for the tilde, so its kind can only come from this map.
        kinds.Add(u"~", s3kTilde);
        return kinds;
    }();
    return index;
}

// Gives -1 for END-EXEC, which the index does not hold; KeywordKind covers that word as well.
int LookupKeyword(QStringView AText)
{
    return TvxAnsiScanner::FindKeyword(KeywordIndex(), AText, kLongestKeyword);
}

// Holds the kinds the shared scanner assigns by itself. The N, U& and X string kinds are absent
// because ReadPrefixed sets them.
TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = s3kQuotedIdentifier;
    k.String = s3kString;
    k.QuestionParameter = s3kQuestionParameter;
    k.ColonParameter = s3kColonParameter;
    k.AtParameter = s3kAtParameter;
    k.Integer = s3kInteger;
    k.Real = s3kDecimal;
    k.Identifier = s3kIdentifier;
    k.SymbolKinds = kSymbolKinds;
    k.EndExec = s3kEndExec;
    k.LineComment = s3kLineComment;
    k.BlockComment = s3kBlockComment;
    k.Unknown = s3kUnknown;
    // Kept as a pointer, which stays valid because the index is a static that outlives the
    // scanners using it.
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

SQL2003Scanner::SQL2003Scanner() : TvxAnsiScanner(ScannerKinds()) {}

// The position gives the kind: the word at i has kind s3kFirstKeyword + i, so ABS at 0 is 16.
// Leaving END-EXEC out would shift every word after it by one.
const std::vector<QString> &SQL2003Scanner::BlockKeywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        for (const char16_t *w : kBlock)
            result.push_back(QString::fromUtf16(w).toUpper());
        return result;
    }();
    return words;
}

// Positions here do not translate into kinds: without END-EXEC, ESCAPE sits at 88 although its
// kind is 105. Use KeywordKind to get from a text to its kind.
const std::vector<QString> &SQL2003Scanner::KeywordTexts()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        for (int i = 0; i < s3kBlockKeywordCount; ++i)
            if (s3kFirstKeyword + i != s3kEndExec)
                result.push_back(QString::fromUtf16(kBlock[i]));
        for (const auto &k : kLateKeywords)
            result.push_back(QString::fromUtf16(k.first));
        result.push_back(QStringLiteral("~"));
        return result;
    }();
    return words;
}

int SQL2003Scanner::KeywordKind(QStringView AText)
{
    // Tested before the lookup because the index lacks this word and would answer -1 for it.
    if (AText.compare(u"end-exec", Qt::CaseInsensitive) == 0)
        return s3kEndExec;
    return LookupKeyword(AText);
}

const TvxTokenTable &SQL2003Scanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        // These names are the spelling the grammar text uses for token classes, so a change here
        // needs the same change in the grammar.
        const std::pair<const char *, int> classes[] = {
            {"integer", s3kInteger},
            {"decimal", s3kDecimal},
            {"identifier", s3kIdentifier},
            {"quoted identifier", s3kQuotedIdentifier},
            {"string", s3kString},
            {"national string", s3kNationalString},
            {"unicode string", s3kUnicodeString},
            {"hex string", s3kHexString},
            {"question parameter", s3kQuestionParameter},
            {"colon parameter", s3kColonParameter},
            {"at parameter", s3kAtParameter},
            {"line comment", s3kLineComment},
            {"block comment", s3kBlockComment},
            {"unknown character", s3kUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        // Unlike the keyword index, this takes in END-EXEC, so the grammar can name the token even
        // though the scanner reads it separately.
        for (int i = 0; i < s3kBlockKeywordCount; ++i)
            t.AddKeyword(QString::fromUtf16(kBlock[i]), s3kFirstKeyword + i);
        for (const auto &k : kLateKeywords)
            t.AddKeyword(QString::fromUtf16(k.first), k.second);
        // Runs parallel to kSymbolKinds: index 5 is ".*" here and s3kDotStar there. The assertion
        // below checks only the length, so any reordering has to be made in both arrays.
        static const char *const symbols[] = {";", "(", ")", "*", "=", ".*", "+", "-", "||", "/", "%", "{",
                                              "}", "?=", "<>", "!=", "<=", "!>", "<", ">=", "!<", ">", ".", ","};
        static_assert(sizeof(symbols) / sizeof(symbols[0]) == asSymbolCount);
        // The entries with kind -1, "!>" at 17 and "!<" at 20, are left out, so the grammar cannot
        // refer to them.
        for (int i = 0; i < asSymbolCount; ++i)
            if (kSymbolKinds[i] >= 0)
                t.AddSymbol(QString::fromLatin1(symbols[i]), kSymbolKinds[i]);
        // "~" is a keyword of the list that the grammar writes as a symbol.
        t.AddSymbol(QStringLiteral("~"), s3kTilde);
        return t;
    }();
    return table;
}

// Decides which characters continue an identifier; SQL-2003 keeps the shared ANSI set unchanged.
bool SQL2003Scanner::IsIdentChar(int c) const
{
    return IsAnsiIdentChar(c);
}

void SQL2003Scanner::InitStartTable()
{
    // The shared entries go in first, so that the three prefix letters set afterwards keep their
    // dialect states.
    InitAnsiStartTable();
    start->SetItems(u'n', sNational);
    start->SetItems(u'u', sUnicode);
    start->SetItems(u'x', sHex);
}

// Entered with ch on the prefix letter. N'a' and U&'a' become strings of AKind, NAME becomes an
// identifier, and a letter standing alone becomes a one-character identifier. AAmpersand is true
// only for U, whose quote must come after "&".
void SQL2003Scanner::ReadPrefixed(TvxToken &AToken, int AKind, bool AAmpersand)
{
    ReadNextChar(); // the prefix letter
    // Must come before the quote tests: in NAME the second character shows that n merely begins a
    // word, and ReadIdentifier reads the rest.
    if (IsIdentCharFast(ch)) {
        ReadIdentifier(AToken);
        return;
    }
    if (AAmpersand) {
        // U'a' ends here as the identifier U, and the quote is left to start the next token.
        if (ch != '&') {
            EndToken(AToken, s3kIdentifier);
            CheckKeyword(AToken);
            return;
        }
        ReadNextChar(); // &
        // The "&" is already consumed, so U& without a quote cannot go back to being an
        // identifier. It ends as a string token marked partial.
        if (ch != '\'') {
            EndToken(AToken, AKind);
            AToken.SetPartial(true);
            return;
        }
    }
    if (ch == '\'') {
        // ReadQuoted is told the quote character but not the kind, so the kind is set beforehand.
        AToken.SetKind(AKind);
        ReadQuoted(AToken, '\'');
        return;
    }
    // Reached by N or X before anything but a quote or an identifier character, as in "x + 1".
    EndToken(AToken, s3kIdentifier);
    CheckKeyword(AToken);
}

void SQL2003Scanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    // The flag passed along says whether "&" is required before the quote. A state not listed is
    // read as an identifier.
    switch (AState) {
    case sNational: ReadPrefixed(AToken, s3kNationalString, false); return;
    case sUnicode: ReadPrefixed(AToken, s3kUnicodeString, true); return;
    case sHex: ReadPrefixed(AToken, s3kHexString, false); return;
    default: ReadIdentifier(AToken); return;
    }
}
