/*
 * Splits PostgreSQL text into tokens and gives each a kind. One keyword list and a parallel array
 * of kinds, computed at compile time, feed the lookup index, the word list and the token table
 * handed to callers. NextToken tries strings, dollar quotes and comments first, then branches on
 * the start table's state for the current character; the helper readers advance the shared
 * position and close the token. Words and operator runs are looked up last, so a keyword kind
 * replaces the general one. A second set of tables describes the simple cases per character and is
 * derived from the start table, so InitStartTable has to run before InitCharTables.
 */
#include "dialects/postgresql/PGSQLScan.h"

#include <array>
#include <iterator>

namespace {

// The keyword list in kind order. The first entries and a few later ones are
// operators, ":" and "$": CheckKeyword gives operator runs, colons and lone
// dollar signs their kinds from here too.
constexpr const char16_t *kKeywords[] = {
    u"=", u">", u"<", u"<=", u">=", u"<>", u"!=", u"notnull", u"isnull", u"is", u"avg", u"min", u"max", u"sum",
    u"count", u"like", u"between", u"in", u"integer", u"real", u"default", u"interval", u"all", u"analyse",
    u"analyze", u"and", u"any", u"asc", u"asensitive", u"asymmetric", u"authorization", u"binary", u"both", u"case",
    u"cast", u"check", u"collate", u"collation", u"column", u"concurrently", u"constraint", u"create", u"cross",
    u"current_catalog", u"current_date", u"current_role", u"current_schema", u"current_time", u"current_timestamp",
    u"current_user", u"deferrable", u"desc", u"distinct", u"do", u"else", u"end", u"except", u"false", u"for",
    u"foreign", u"freeze", u"from", u"full", u"grant", u"group", u"having", u"ilike", u"initially", u"inner",
    u"intersect", u"into", u"join", u"lateral", u"leading", u"left", u"limit", u"localtime", u"localtimestamp",
    u"natural", u"not", u"null", u"offset", u"on", u"only", u"or", u"order", u"outer", u"overlaps", u"placing",
    u"primary", u"references", u"returning", u"select", u"session_user", u"similar", u"some", u"symmetric",
    u"table", u"tablesample", u"then", u"to", u"trailing", u"true", u"union", u"unique", u"user", u"using",
    u"variadic", u"verbose", u"when", u"where", u"window", u"with", u"recursive", u"as", u"materialized", u"by",
    u"nulls", u"first", u"last", u"partition", u"range", u"rows", u"groups", u"exclude", u"current", u"row",
    u"ties", u"no", u"others", u"unbounded", u"preceding", u"following", u"temporary", u"temp", u"*", u"right",
    u"escape", u"unknown", u"+", u"-", u"/", u"%", u"^", u":", u"at", u"time", u"zone", u"$", u"exists",
    u"filter", u"position", u"d", u"t", u"ts", u"guid", u"call", u"fn", u"over", u"substring", u"array",
    u"char_length", u"character_length", u"octet_length", u"bit_length", u"extract", u"century", u"decade",
    u"dow", u"doy", u"epoch", u"isodow", u"isoyear", u"millenium", u"quarter", u"timezone", u"week",
    u"timezone_hour", u"timezone_minute", u"second", u"milliseconds", u"microseconds", u"year", u"month", u"day",
    u"hour", u"minute", u"bigint", u"int8", u"bigserial", u"serial8", u"int4", u"bool", u"box", u"bytea", u"cidr",
    u"circle", u"date", u"double", u"precision", u"float8", u"inet", u"line", u"lseg", u"macaddr", u"money",
    u"path", u"point", u"polygon", u"float4", u"smallint", u"int2", u"serial", u"serial4", u"timetz",
    u"timestamptz", u"bit", u"varying", u"varbit", u"char", u"character", u"nchar", u"nvarchar", u"varbinary",
    u"float", u"varchar", u"decimal", u"numeric", u"timestamp", u"without", u"operator", u"abort", u"absolute",
    u"access", u"action", u"add", u"admin", u"after", u"aggregate", u"also", u"alter", u"always", u"assertion",
    u"assignment", u"atomic", u"attach", u"attribute", u"backward", u"before", u"begin", u"boolean", u"breadth",
    u"cache", u"called", u"cascade", u"cascaded", u"catalog", u"chain", u"characteristics", u"checkpoint",
    u"class", u"close", u"cluster", u"coalesce", u"columns", u"comment", u"comments", u"commit", u"committed",
    u"compression", u"configuration", u"conflict", u"connection", u"constraints", u"content", u"continue",
    u"conversion", u"copy", u"cost", u"csv", u"cube", u"cursor", u"cycle", u"data", u"database", u"dec",
    u"declare", u"defaults", u"delete", u"delimiter", u"delimiters", u"depends", u"depth", u"detach",
    u"dictionary", u"discard", u"document", u"domain", u"drop", u"each", u"enable", u"encoding", u"encrypted",
    u"enum", u"event", u"excluding", u"exclusive", u"execute", u"explain", u"expression", u"extension",
    u"external", u"family", u"fetch", u"finalize", u"force", u"format", u"forward", u"function", u"functions",
    u"generated", u"global", u"granted", u"greatest", u"grouping", u"handler", u"header", u"hold", u"identity",
    u"if", u"immediate", u"immutable", u"implicit", u"include", u"including", u"increment", u"indent", u"index",
    u"indexes", u"inherit", u"inherits", u"inline", u"inout", u"input", u"insensitive", u"insert", u"instead",
    u"int", u"invoker", u"isolation", u"json", u"json_array", u"json_arrayagg", u"json_object",
    u"json_objectagg", u"key", u"keys", u"label", u"language", u"large", u"leakproof", u"least", u"listen",
    u"load", u"local", u"location", u"lock", u"locked", u"logged", u"mapping", u"match", u"matched", u"maxvalue",
    u"merge", u"method", u"mode", u"move", u"name", u"names", u"national", u"new", u"next", u"nfc", u"nfd",
    u"nfkc", u"nfkd", u"none", u"normalize", u"normalized", u"nothing", u"notify", u"nowait", u"nullif",
    u"object", u"of", u"off", u"oids", u"old", u"option", u"options", u"ordinality", u"out", u"overlay",
    u"owned", u"owner", u"parallel", u"parameter", u"parser", u"partial", u"passing", u"password", u"plans",
    u"policy", u"prepare", u"prepared", u"preserve", u"prior", u"privileges", u"procedural", u"procedure",
    u"procedures", u"program", u"publication", u"quote", u"read", u"reassign", u"recheck", u"ref",
    u"referencing", u"refresh", u"reindex", u"relative", u"rename", u"repeatable", u"replace", u"replica",
    u"reset", u"restart", u"return", u"restrict", u"returns", u"revoke", u"role", u"rollback", u"rollup",
    u"routine", u"routines", u"rule", u"savepoint", u"schema", u"schemas", u"search", u"security", u"sequence",
    u"sequences", u"serializable", u"server", u"session", u"set", u"setof", u"sets", u"share", u"show",
    u"simple", u"skip", u"snapshot", u"sql", u"stable", u"standalone", u"start", u"statement", u"statistics",
    u"stdin", u"stdout", u"storage", u"stored", u"strict", u"strip", u"subscription", u"support", u"sysid",
    u"system", u"tables", u"tablespace", u"template", u"text", u"transaction", u"transform", u"treat",
    u"trigger", u"trim", u"truncate", u"trusted", u"type", u"types", u"uescape", u"uncommitted", u"unencrypted",
    u"unlisten", u"unlogged", u"until", u"update", u"vacuum", u"valid", u"validate", u"validator", u"value",
    u"values", u"version", u"view", u"views", u"volatile", u"whitespace", u"within", u"work", u"wrapper",
    u"write", u"xml", u"xmlattributes", u"xmlconcat", u"xmlelement", u"xmlexists", u"xmlforest",
    u"xmlnamespaces", u"xmlparse", u"xmlpi", u"xmlroot", u"xmlserialize", u"xmltable", u"yes",
};
constexpr int kKeywordCount = static_cast<int>(std::size(kKeywords));
// Kinds are handed out by position, so a word inserted or dropped in the middle of the list shifts
// the kind of the words after it. The count here and the token constants have to change together
// with the list.
static_assert(kKeywordCount == 530, "one kind per keyword");

// The kinds between the keywords that belong to other tokens.
constexpr bool IsReservedKind(int AKind)
{
    // A new non-keyword kind whose number falls between the keywords has to be added here as well.
    // Otherwise MakeKinds would give the same number to a keyword, and the words after it would
    // sit one too low.
    switch (AKind) {
    case pgkLineComment:
    case pgkBlockComment:
    case pgkSemicolon:
    case pgkComma:
    case pgkLParen:
    case pgkRParen:
    case pgkLBracket:
    case pgkRBracket:
    case pgkCast:
    case pgkDot:
    case pgkDotStar:
    case pgkLBrace:
    case pgkRBrace:
    case pgkQuestionEqual:
        return true;
    default:
        return false;
    }
}

// Walks the keyword list and the kind numbers side by side: each word takes the next free number,
// and reserved numbers are stepped over. Index i therefore stands for the same word in kKeywords
// and kKinds, which the index, the token table and KeywordKindAt rely on.
constexpr std::array<int, kKeywordCount> MakeKinds()
{
    std::array<int, kKeywordCount> kinds{};
    int kind = pgkFirstKeyword;
    for (int i = 0; i < kKeywordCount; ++i) {
        // A loop rather than a single test, so that neighbouring reserved kinds are all passed
        // before the word takes its number.
        while (IsReservedKind(kind))
            ++kind;
        kinds[i] = kind++;
    }
    return kinds;
}
constexpr std::array<int, kKeywordCount> kKinds = MakeKinds();
static_assert(kKinds[kKeywordCount - 1] == pgkLastKeyword, "the keywords end at 559");
// Spot checks around the gaps. Index 149 has kind 176, so 152 would get 179 without a gap; it has
// 180, so one reserved kind lies between "position" and "d". From index 156 (kind 186) the
// distance stays 30 up to the last word, 529 + 30 = 559, so no reserved kind lies in that stretch.
static_assert(kKinds[113] == 133 && kKinds[135] == pgkStar && kKinds[144] == pgkColon && kKinds[148] == pgkDollar &&
                  kKinds[149] == 176 && kKinds[152] == 180 && kKinds[155] == 184 && kKinds[156] == 186,
              "the kinds the token table fixes");

// Length limit passed to each index lookup. The longest word in the list, current_timestamp, has
// 17 characters; keep the limit at least as large as the longest entry.
constexpr int kLongestKeyword = 32;

// Builds the index on first use and keeps it until the program ends. InitCharTables stores a
// pointer to it, so it must stay a static object and not become a temporary.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < kKeywordCount; ++i)
            kinds.Add(kKeywords[i], kKinds[i]);
        return kinds;
    }();
    return index;
}

bool IsSpaceChar(int c)
{
    // Leaves out 10 and 13, because line breaks become tokens of their own, and 0, which counts as
    // an identifier character. 160 is the no-break space.
    return (c >= 1 && c <= 9) || c == 11 || c == 12 || (c >= 14 && c <= 32) || c == 160;
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Identifier characters: code 0, "$", digits, letters, "_" and the codes from
// 127 on except 145 (an operator character) and 160 (a blank).
bool IsIdentChar(int c)
{
    // The scanner's current character is negative at the end of the text. Refusing it here is what
    // stops the loops that run while a character belongs to a name.
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '$' || IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
               c == 127;
    return c != 145 && c != 160;
}

// After "?", ":" and "@" also "#" and "@".
bool IsNameChar(int c)
{
    return IsIdentChar(c) || c == '#' || c == '@';
}

// Characters that may continue an operator run. "?" and "@" are among them although the start
// table gives them states of their own: they can stand inside a run begun by another character, as
// in "<@", while at the start of a token they may introduce a parameter or variable.
bool IsOperatorChar(int c)
{
    switch (c) {
    case '!':
    case '#':
    case '%':
    case '&':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '^':
    case '|':
    case '~':
    case 145:
        return true;
    default:
        return false;
    }
}

// The first character of a dollar-quote tag, and the others.
bool IsTagStart(int c)
{
    // "$" is left out, since it closes the tag. Both letter cases are tested because the
    // dollar-quote reader passes characters straight from the text buffer. EndNumber uses the same
    // test to see whether a number runs on into a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 128;
}

bool IsTagChar(int c)
{
    return IsTagStart(c) || IsDigit(c);
}

// Start states of the start table.
enum TStartState : int16_t {
    // The default state of the start table. It has no case of its own in NextToken; the default
    // branch takes it and reads an identifier.
    sIdentifier = 0,
    sSpace,
    sNoToken,
    sOperator,
    sQuotedIdentifier,
    sZero,
    sNumber,
    sDot,
    sColon,
    sQuestion,
    sAt,
    sPrefix,
    sBackquote,
    sSymbol,
};

} // namespace

PGSQLScanner::PGSQLScanner() = default;

const std::vector<QString> &PGSQLScanner::KeywordTexts()
{
    // Built once in list order, so a position in this vector can be passed to KeywordKindAt to get
    // the kind of that word.
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int PGSQLScanner::KeywordKindAt(int AIndex)
{
    // An index outside the list gives -1, the same "no keyword" answer that callers test for with
    // kind >= 0.
    return AIndex >= 0 && AIndex < kKeywordCount ? kKinds[AIndex] : -1;
}

int PGSQLScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

const TvxTokenTable &PGSQLScanner::TokenTable()
{
    // Built once from three sources: the named token classes, the keyword list, and the
    // punctuation whose kinds MakeKinds skips. The last two together cover the fixed texts, so a
    // new reserved kind needs its entry in the symbols below too.
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"identifier", pgkIdentifier},
            {"quoted identifier", pgkQuotedIdentifier},
            {"integer", pgkInteger},
            {"real", pgkReal},
            {"hex string", pgkHexString},
            {"bit string", pgkBitString},
            {"escape string", pgkEscapeString},
            {"unicode string", pgkUnicodeString},
            {"string", pgkString},
            {"operator", pgkOperator},
            {"question parameter", pgkQuestionParameter},
            {"colon parameter", pgkColonParameter},
            {"at variable", pgkAtVariable},
            {"line comment", pgkLineComment},
            {"block comment", pgkBlockComment},
            {"unknown character", pgkUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        for (int i = 0; i < kKeywordCount; ++i) {
            // The keyword list mixes words and operators. The first character separates them:
            // "select" is entered as a keyword, "<=" and "$" as symbols. Entries must not be
            // empty, because front() needs a character.
            const QString word = QString::fromUtf16(kKeywords[i]);
            if (word.front().isLetter())
                t.AddKeyword(word, kKinds[i]);
            else
                t.AddSymbol(word, kKinds[i]);
        }
        const std::pair<const char *, int> symbols[] = {
            {";", pgkSemicolon}, {",", pgkComma},  {"(", pgkLParen}, {")", pgkRParen},   {"[", pgkLBracket},
            {"]", pgkRBracket},  {"::", pgkCast},  {".", pgkDot},    {".*", pgkDotStar}, {"{", pgkLBrace},
            {"}", pgkRBrace},    {"?=", pgkQuestionEqual},
        };
        for (const auto &s : symbols)
            t.AddSymbol(QString::fromLatin1(s.first), s.second);
        return t;
    }();
    return table;
}

void PGSQLScanner::InitStartTable()
{
    // Characters not set below start an identifier, among them letters, "_", "$", code 0 and the
    // codes from 127 on other than 145 and 160. IsIdentChar must accept whatever keeps this
    // default; otherwise ReadIdentifierRun would read nothing and NextToken would stay on the same
    // spot.
    start->SetDefaultState(sIdentifier);
    for (int c = 1; c <= 32; ++c)
        if (IsSpaceChar(c))
            start->SetItems(char16_t(c), sSpace);
    start->SetItems(160, sSpace);
    // NextToken handles line breaks and the single quote before it consults this table, so of
    // these four the backslash is the one that reaches the sNoToken branch.
    for (char16_t c : {u'\r', u'\n', u'\'', u'\\'})
        start->SetItems(c, sNoToken);
    // "?" and "@" are operator characters too but are missing here on purpose: they get sQuestion
    // and sAt below, where parameters and variables are told apart from operators.
    for (char16_t c : {u'!', u'#', u'%', u'&', u'*', u'+', u'-', u'/', u'<', u'=', u'>', u'^', u'~', u'|', char16_t(145)})
        start->SetItems(c, sOperator);
    start->SetItems(u'"', sQuotedIdentifier);
    start->SetItems(u'0', sZero);
    for (char16_t c = u'1'; c <= u'9'; ++c)
        start->SetItems(c, sNumber);
    start->SetItems(u'.', sDot);
    start->SetItems(u':', sColon);
    start->SetItems(u'?', sQuestion);
    start->SetItems(u'@', sAt);
    // Entered in lower case only, because the lookup is made with the lower-cased character; B'01'
    // and b'01' both arrive here.
    for (char16_t c : {u'b', u'e', u'u', u'x', u'n'})
        start->SetItems(c, sPrefix);
    start->SetItems(u'`', sBackquote);
    for (char16_t c : {u';', u',', u'(', u')', u'[', u']', u'{', u'}'})
        start->SetItems(c, sSymbol);
}

void PGSQLScanner::InitCharTables()
{
    using P = TvxPlainTables;
    // The plain tables describe tokens that can be recognised from one character and the one after
    // it. They have to agree with NextToken, so a change to a token's reading there usually needs
    // a matching change here.
    P &plain = MakePlainTables();
    plain.Keywords = &KeywordIndex();
    plain.LongestKeyword = kLongestKeyword;
    plain.WordKind = pgkIdentifier;
    plain.IntegerKind = pgkInteger;
    // An operator character before another makes a run (or a comment).
    static const char kOperators[] = "!#%&*+-/<=>?@^|~";
    // Puts the operator characters in one follow class. The Follows entries set further down name
    // that class to pick out the cases that are not plain.
    plain.SetAfter(kOperators, P::AfterOperator);
    // Derives each ASCII character's entry from the start table, which must already be filled.
    // States without a case here, such as those of ":", "?" and "`", leave the entry at its
    // initial value.
    for (int c = 1; c < 128; ++c) {
        if (IsIdentChar(c))
            plain.WordLower[c] = uint8_t(vxLowerAscii.Of[c]);
        // The state NextToken finds: the one of the lower-case character.
        switch (start->GetItems(char16_t(vxLowerAscii.Of[c]))) {
        case sSpace:
            plain.Start[c] = P::Space;
            break;
        case sIdentifier:
            // Not "$" (a dollar quote may start there).
            if (c != '$' && IsIdentChar(c))
                plain.Start[c] = P::Word;
            break;
        case sZero:
        case sNumber:
            plain.Start[c] = P::Number;
            break;
        // The kind of these characters is filled in further down, from the symbols list; both
        // lists have to name the same characters.
        case sSymbol:
            plain.Start[c] = P::Symbol;
            break;
        default:
            break;
        }
    }
    // B'', E'', U&'', X'' and N'' start strings.
    for (char prefix : {'b', 'e', 'u', 'x', 'n'})
        plain.SetWord(prefix, P::AfterQuote | P::AfterAmpersand);
    // An operator character alone, where no other follows: its keyword kind
    // or the operator kind, as ReadOperatorRun gives it. "@" starts a name
    // ("?" is not in the start table as an operator).
    for (const char *o = kOperators; *o; ++o) {
        const char16_t c = char16_t(*o);
        // Passes over "?" and "@", which are in the operator string but have other start states.
        if (start->GetItems(c) != sOperator)
            continue;
        const int keyword = KeywordIndex().Find(QStringView(&c, 1), kLongestKeyword);
        plain.Start[c] = P::Symbol;
        // "=" has an entry in the keyword list and takes that kind; "!" has none and stays a
        // general operator. CheckKeyword makes the same choice after ReadOperatorRun.
        plain.Kind[c] = keyword >= 0 ? keyword : pgkOperator;
        plain.Follows[c] = P::AfterOperator;
    }
    const std::pair<char, int> symbols[] = {{';', pgkSemicolon}, {',', pgkComma},    {'(', pgkLParen},
                                            {')', pgkRParen},    {'[', pgkLBracket}, {']', pgkRBracket},
                                            {'{', pgkLBrace},    {'}', pgkRBrace}};
    for (const auto &[c, kind] : symbols)
        plain.Kind[int(c)] = kind;
    plain.Start[int('.')] = P::Symbol;
    plain.Kind[int('.')] = pgkDot;
    // Marks the two cases where a dot is more than a dot: ".5" is a real number and ".*" a single
    // token, as in the sDot branch of NextToken.
    plain.Follows[int('.')] = P::AfterDigit | P::AfterStar;
    plain.Start[int('\'')] = P::Quoted;
    plain.Kind[int('\'')] = pgkString;
    plain.Start[int('"')] = P::Quoted;
    plain.Kind[int('"')] = pgkQuotedIdentifier;
    // Set directly, because the start table holds sNoToken for line breaks and the loop above
    // gives them no entry.
    plain.Start[int('\n')] = P::LineFeed;
    plain.Start[int('\r')] = P::Return;
}

void PGSQLScanner::CheckKeyword(TvxToken &AToken)
{
    // Looks up the finished token's text, so EndToken has to come first. Without a match the kind
    // set by the caller stays.
    const int kind = KeywordIndex().Find(TokenText(AToken), kLongestKeyword);
    if (kind >= 0)
        AToken.SetKind(kind);
}

// Steps over the current character, counting a line break (CR, LF or CR LF)
// inside a token, so the tokens after a multi-line string or comment report
// their own line.
#define PG_STEP()                                                                                                   \
    do {                                                                                                            \
        const int c_ = ch;                                                                                          \
        ReadNextChar();                                                                                             \
        if (c_ == '\n' || (c_ == '\r' && ch != '\n')) {                                                             \
            ++line;                                                                                                 \
            lineStart = pos;                                                                                        \
        }                                                                                                           \
    } while (false)

// Reads up to and including the closing quote. On entry the opening quote has been passed and the
// token already carries its kind, since both exits close the token with the kind it has.
// ABackslash is set for E'' strings alone.
void PGSQLScanner::ReadQuotedBody(TvxToken &AToken, int AQuote, bool ABackslash)
{
    for (;;) {
        // The text ended before the closing quote: the token covers the rest of the text and is
        // marked partial.
        if (ch < 0) {
            EndToken(AToken, AToken.kind());
            AToken.SetPartial(true);
            return;
        }
        // The backslash and the character behind it are passed as a pair, so the quote in E'a\'b'
        // does not close the string. The inner test covers a backslash that is the last character
        // of the text.
        if (ABackslash && ch == '\\') {
            PG_STEP();
            if (ch >= 0)
                PG_STEP();
            continue;
        }
        if (ch == AQuote) {
            ReadNextChar();
            // Two quotes in a row stand for one quote in the content: in 'it''s' the second is
            // followed by a third and reading goes on, and the last one, followed by something
            // else, closes the string.
            if (ch == AQuote) {
                ReadNextChar();
                continue;
            }
            EndToken(AToken, AToken.kind());
            return;
        }
        PG_STEP();
    }
}

// Returns false without having moved when a "$" opens no complete dollar quote; NextToken then
// goes on to the start table, which reads it as an identifier run such as "$1" or as a lone "$". A
// single quote gives true in every case, even when the string is unclosed.
bool PGSQLScanner::ReadStringOrDollarQuote(TvxToken &AToken)
{
    if (ch == '\'') {
        AToken.SetKind(pgkString);
        ReadNextChar();
        ReadQuotedBody(AToken, '\'', false);
        return true;
    }
    // A dollar quote: $tag$ ... $tag$, the tag a name that does not begin
    // with a digit (or empty).
    const int begin = pos;
    // Looks ahead with p and leaves the scanner's position alone until the closing delimiter is
    // found. For "$$" p stops at once on the second dollar sign and the tag is empty.
    int p = begin + 1;
    if (p < fCharCount && fChars[p] != '$') {
        if (!IsTagStart(fChars[p]))
            return false;
        while (p < fCharCount && IsTagChar(fChars[p]))
            ++p;
        if (p >= fCharCount || fChars[p] != '$')
            return false;
    }
    if (p >= fCharCount)
        return false;
    // The delimiter includes both dollar signs. In $a$x$a$ at offset 0, p is 2, the delimiter has
    // 3 characters and the rest is "x$a$"; it is found at 1, so end is 2 + 1 + 1 + 3 = 7. The
    // comparison is case-sensitive, so $A$ does not close $a$.
    const QStringView delimiter(fChars + begin, p - begin + 1);
    const QStringView rest(fChars + p + 1, fCharCount - p - 1);
    const qsizetype found = rest.indexOf(delimiter);
    if (found < 0)
        return false;
    const int end = p + 1 + static_cast<int>(found) + static_cast<int>(delimiter.size());
    // Steps character by character instead of jumping to the end, so that line breaks in the body
    // are counted.
    while (pos < end)
        PG_STEP();
    EndToken(AToken, pgkString);
    return true;
}

bool PGSQLScanner::ReadLineComment(TvxToken &AToken)
{
    // A single "-" is left unread for the operator branch.
    if (PeekChar() != '-')
        return false;
    // Stops in front of the line break, which becomes the next token and is counted there.
    while (ch >= 0 && ch != '\r' && ch != '\n')
        ReadNextChar();
    EndToken(AToken, pgkLineComment);
    AToken.SetIsComment(true);
    return true;
}

bool PGSQLScanner::ReadBlockComment(TvxToken &AToken)
{
    if (PeekChar() != '*')
        return false;
    ReadNextChar(); // /
    ReadNextChar(); // *
    int depth = 1;
    while (ch >= 0) {
        if (ch == '*' && PeekChar() == '/') {
            ReadNextChar();
            ReadNextChar();
            if (--depth == 0)
                break;
            continue;
        }
        if (ch == '/' && PeekChar() == '*') {
            ReadNextChar();
            ReadNextChar();
            ++depth;
            continue;
        }
        PG_STEP();
    }
    EndToken(AToken, pgkBlockComment);
    AToken.SetIsComment(true);
    // Left open at the end of the text: the server refuses it, and no parse
    // may step over the text it swallowed.
    if (depth > 0)
        AToken.SetPartial(true);
    return true;
}

// Scans ahead in the buffer and moves once at the end. The run cannot contain CR or LF, so no line
// count is missed. Digits and "$" are accepted inside a name, and code 0 as well.
void PGSQLScanner::ReadIdentifierRun(TvxToken &AToken)
{
    int p = pos;
    while (p < fCharCount && IsIdentChar(fChars[p]))
        ++p;
    MoveTo(p);
    EndToken(AToken, pgkIdentifier);
    CheckKeyword(AToken);
}

void PGSQLScanner::ReadOperatorRun(TvxToken &AToken)
{
    // The longest run of operator characters, as the server cuts it: a
    // comment opener inside ends the run, and a run of more than one
    // character loses its trailing signs unless it holds one of ~ ! @ # % ^
    // & | ` ? (so a=-1 reads as a = -1 and 2*-1 as 2 * -1).
    const int begin = pos;
    int p = begin;
    while (p < fCharCount && IsOperatorChar(fChars[p])) {
        // The test applies from the second character on, because NextToken has already tried for a
        // comment at the first. The run therefore keeps at least one character: "+--x" gives "+"
        // and then a line comment.
        if (p > begin && ((fChars[p] == '-' && p + 1 < fCharCount && fChars[p + 1] == '-') ||
                          (fChars[p] == '/' && p + 1 < fCharCount && fChars[p + 1] == '*')))
            break;
        ++p;
    }
    // Stripping stops at one character, so the token cannot become empty. "=-" loses its sign and
    // becomes "=", while "@-" keeps it because of the "@".
    if (p - begin > 1 && (fChars[p - 1] == '+' || fChars[p - 1] == '-')) {
        bool keep = false;
        for (int i = begin; i < p && !keep; ++i)
            switch (fChars[i]) {
            case '~':
            case '!':
            case '@':
            case '#':
            case '%':
            case '^':
            case '&':
            case '|':
            case '`':
            case '?':
                keep = true;
                break;
            default:
                break;
            }
        if (!keep)
            while (p - begin > 1 && (fChars[p - 1] == '+' || fChars[p - 1] == '-'))
                --p;
    }
    // The signs given up lie behind the new position, so the next call reads them as tokens of
    // their own. The keyword lookup must come after the cut, to see "=" and not "=-".
    MoveTo(p);
    EndToken(AToken, pgkOperator);
    CheckKeyword(AToken);
}

void PGSQLScanner::ReadExponent(TvxToken &AToken)
{
    // At "e": an optional sign and at least one digit.
    ReadNextChar();
    if (ch == '+' || ch == '-')
        ReadNextChar();
    // "1e" or "1e+" without a digit ends here as a partial real number.
    if (!IsDigit(ch)) {
        EndToken(AToken, pgkReal);
        AToken.SetPartial(true);
        return;
    }
    while (IsDigit(ch))
        ReadNextChar();
    EndNumber(AToken, pgkReal);
}

void PGSQLScanner::EndNumber(TvxToken &AToken, int AKind)
{
    // The server refuses a number that runs straight on into a name
    // character (1abc, 0b11, 1.5x, 1e5x: "trailing junk after numeric
    // literal"). Read as a number and a name it would print as another
    // statement that the server reads (1 AS abc): the run is one unknown
    // token instead, which no rule takes.
    if (!IsTagStart(ch)) {
        // The ordinary end. Names cannot start with "$" or a digit in this test, so neither makes
        // the number unknown.
        EndToken(AToken, AKind);
        return;
    }
    while (ch > 0 && IsIdentChar(ch))
        ReadNextChar();
    EndToken(AToken, pgkUnknown);
}

// Handles integers, fractions and exponents that begin with a digit. The tail goes through
// EndNumber or ReadExponent, so the check for a name running on applies to both forms.
void PGSQLScanner::ReadNumber(TvxToken &AToken)
{
    while (IsDigit(ch))
        ReadNextChar();
    bool real = false;
    // A "." makes a fraction, but not the first of ".." (a[1..2] has none).
    if (ch == '.' && PeekChar() != '.') {
        real = true;
        // The digits after the dot may be missing: "1." is a real number, and "1.e5" goes on to
        // the exponent.
        ReadNextChar();
        while (IsDigit(ch))
            ReadNextChar();
    }
    if (ch == 'e') {
        ReadExponent(AToken);
        return;
    }
    EndNumber(AToken, real ? pgkReal : pgkInteger);
}

// Reads the name after ":", "?" or "@", which the caller has already passed. The name may be
// quoted, as in :"my name". False means that no name follows and nothing was read, so the caller
// closes the token as a bare sign.
bool PGSQLScanner::ReadParameterName(TvxToken &AToken, int AKind)
{
    if (ch == '"') {
        // ReadQuotedBody closes the token with the kind it finds there, so the parameter kind has
        // to be set first.
        AToken.SetKind(AKind);
        ReadNextChar();
        ReadQuotedBody(AToken, '"', false);
        return true;
    }
    if (!IsNameChar(ch))
        return false;
    while (IsNameChar(ch))
        ReadNextChar();
    EndToken(AToken, AKind);
    return true;
}

// Returns one token per call, with the end-of-text token once the characters are used up. The
// order of the tests matters: the end of the text is negative and must be caught before it is cast
// to a character, and strings and comments must be tried before their first characters are taken
// as operators or names.
TvxToken PGSQLScanner::NextToken()
{
    TvxToken t = BeginToken();
    if (ch < 0) {
        EndToken(t, vxTokenEof);
        return t;
    }
    if (ch == '\r' || ch == '\n') {
        ReadLineBreak(t);
        return t;
    }
    if ((ch == '\'' || ch == '$') && ReadStringOrDollarQuote(t))
        return t;
    // Must precede the operator branch, which would otherwise read "--" as a run.
    if (ch == '-' && ReadLineComment(t))
        return t;
    if (ch == '/' && ReadBlockComment(t))
        return t;
    switch (start->GetItems(char16_t(ch))) {
    case sSpace:
        while (IsSpaceChar(ch))
            ReadNextChar();
        EndToken(t, vxTokenSpace);
        return t;
    case sNoToken:
        ReadNextChar();
        EndToken(t, pgkUnknown);
        return t;
    case sOperator:
        ReadOperatorRun(t);
        return t;
    case sQuotedIdentifier:
        t.SetKind(pgkQuotedIdentifier);
        ReadNextChar();
        ReadQuotedBody(t, '"', false);
        return t;
    case sZero:
        // Reads the form 0x'1f'. PeekChar is compared with both letter cases, while the digit loop
        // below tests lower case only because the current character is lower-cased. A missing
        // opening quote, a character that is no hex digit, or a missing closing quote gives a
        // partial hex string that ends there.
        if (PeekChar() == 'x' || PeekChar() == 'X') {
            ReadNextChar(); // 0
            ReadNextChar(); // x
            if (ch != '\'') {
                EndToken(t, pgkHexString);
                t.SetPartial(true);
                return t;
            }
            ReadNextChar();
            while ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))
                ReadNextChar();
            if (ch == '\'') {
                ReadNextChar();
                EndToken(t, pgkHexString);
            } else {
                EndToken(t, pgkHexString);
                t.SetPartial(true);
            }
            return t;
        }
        ReadNumber(t);
        return t;
    case sNumber:
        ReadNumber(t);
        return t;
    case sDot:
        ReadNextChar();
        // ".5" and ".5e3" are real numbers without leading digits. The digit test comes before the
        // tests for ".*" and the lone dot.
        if (IsDigit(ch)) {
            while (IsDigit(ch))
                ReadNextChar();
            if (ch == 'e')
                ReadExponent(t);
            else
                EndNumber(t, pgkReal);
            return t;
        }
        if (ch == '*') {
            ReadNextChar();
            EndToken(t, pgkDotStar);
            return t;
        }
        EndToken(t, pgkDot);
        return t;
    case sColon:
        ReadNextChar();
        // "::" is tested before parameters and becomes the cast token; a single colon with neither
        // a name nor a digit to consider falls through to pgkColon.
        if (ch == ':') {
            ReadNextChar();
            EndToken(t, pgkCast);
            return t;
        }
        // A colon before a digit is the one of an array slice (a[1:2]), as
        // the server reads it; before a name it starts a parameter.
        if (!IsDigit(ch) && ReadParameterName(t, pgkColonParameter)) {
            if (!t.partial())
                CheckKeyword(t);
            return t;
        }
        EndToken(t, pgkColon);
        return t;
    case sQuestion:
        ReadNextChar();
        // "?=" is one token and has to be tested first; otherwise "?" would be closed as a
        // parameter and "=" read as an operator.
        if (ch == '=') {
            ReadNextChar();
            EndToken(t, pgkQuestionEqual);
            return t;
        }
        // A "?" without a name is a complete parameter by itself, so it gets the same kind as a
        // named one such as "?1".
        if (!ReadParameterName(t, pgkQuestionParameter))
            EndToken(t, pgkQuestionParameter);
        return t;
    case sAt:
        // "@" directly before another operator character belongs to a run, as in "@>". Before a
        // name it starts a variable, and otherwise it is an operator alone.
        if (IsOperatorChar(PeekChar())) {
            ReadOperatorRun(t);
            return t;
        }
        ReadNextChar();
        if (ch != '#' && ch != '@' && ReadParameterName(t, pgkAtVariable))
            return t;
        EndToken(t, pgkOperator);
        CheckKeyword(t);
        return t;
    case sPrefix: {
        const int prefix = ch;
        const int next = PeekChar();
        // A prefix counts only when the quote follows directly: in "between" or "b 'x'" the letter
        // is part of an ordinary name and goes to ReadIdentifierRun below.
        if (next == '\'') {
            ReadNextChar();
            ReadNextChar();
            switch (prefix) {
            // Unlike the other prefixed strings, the body is checked here: B'012' ends in front of
            // the 2 as a partial bit string, and the rest is read by later calls.
            case 'b':
                // Only 0 and 1 up to the closing quote.
                while (ch == '0' || ch == '1')
                    ReadNextChar();
                if (ch == '\'') {
                    ReadNextChar();
                    EndToken(t, pgkBitString);
                } else {
                    EndToken(t, pgkBitString);
                    t.SetPartial(true);
                }
                return t;
            case 'e':
                t.SetKind(pgkEscapeString);
                ReadQuotedBody(t, '\'', true);
                return t;
            // The content is not checked for hex digits here; the token simply runs to the closing
            // quote.
            case 'x':
                t.SetKind(pgkHexString);
                ReadQuotedBody(t, '\'', false);
                return t;
            case 'n':
                t.SetKind(pgkString);
                ReadQuotedBody(t, '\'', false);
                return t;
            // Reached for "u": the two reads above have already passed the letter and the quote,
            // so the position is set back to just behind the letter and the next call finds the
            // quote and reads the string.
            default:
                break;
            }
            // U' is a name u followed by a string.
            MoveTo(t.offset() + 1);
            EndToken(t, pgkIdentifier);
            CheckKeyword(t);
            return t;
        }
        // U&'...' is one token. Backslashes in it do not hide a quote, since the body is read
        // without backslash handling.
        if (prefix == 'u' && next == '&') {
            ReadNextChar(); // u
            ReadNextChar(); // &
            if (ch != '\'') {
                EndToken(t, pgkUnicodeString);
                t.SetPartial(true);
                return t;
            }
            t.SetKind(pgkUnicodeString);
            ReadNextChar();
            ReadQuotedBody(t, '\'', false);
            return t;
        }
        ReadIdentifierRun(t);
        return t;
    }
    case sBackquote: {
        // Takes at most three backquotes: three make a complete string token, fewer a partial one.
        // Text behind them is left for the next call.
        int n = 0;
        while (ch == '`' && n < 3) {
            ReadNextChar();
            ++n;
        }
        EndToken(t, pgkString);
        if (n < 3)
            t.SetPartial(true);
        return t;
    }
    case sSymbol: {
        const int c = ch;
        ReadNextChar();
        // The cases below have to match the characters given sSymbol in InitStartTable; one added
        // there alone would come out as an unknown token.
        int kind = pgkUnknown;
        switch (c) {
        case ';': kind = pgkSemicolon; break;
        case ',': kind = pgkComma; break;
        case '(': kind = pgkLParen; break;
        case ')': kind = pgkRParen; break;
        case '[': kind = pgkLBracket; break;
        case ']': kind = pgkRBracket; break;
        case '{': kind = pgkLBrace; break;
        case '}': kind = pgkRBrace; break;
        default: break;
        }
        EndToken(t, kind);
        return t;
    }
    default:
        ReadIdentifierRun(t);
        return t;
    }
}
