/*
 * Splits SQLite text into tokens and publishes the dialect's words and symbols with their kinds.
 * InitStartTable maps a token's first character to a start state; states from assFirstDialectState
 * on reach ReadDialectToken, which picks the reader, while the others are left to the shared
 * TvxAnsiScanner, configured by ScannerKinds. A reader begins with ch on the token's first
 * character and moves past its last one. The keyword array and its runs are the single source for
 * the lookup index, the Keywords list and the token table, so the three agree on every kind.
 */
#include "dialects/sqlite/SQLiteScan.h"

#include <iterator>

namespace {

// The keywords in the order of the keyword check. Their kinds rise in this
// order from sqkFirstKeyword, skipping the kinds of the symbols and comments
// (the table below gives where each run starts).
const char16_t *const kKeywords[] = {
    // 18 ... 148
    u"avg", u"min", u"max", u"sum", u"count", u"abort", u"action", u"add", u"after", u"all", u"alter", u"analyze",
    u"and", u"as", u"asc", u"attach", u"autoincrement", u"before", u"begin", u"between", u"by", u"cascade", u"case",
    u"cast", u"check", u"collate", u"column", u"commit", u"conflict", u"constraint", u"create", u"cross",
    u"current_date", u"current_time", u"current_timestamp", u"database", u"default", u"deferrable", u"deferred",
    u"delete", u"desc", u"detach", u"distinct", u"drop", u"each", u"else", u"end", u"escape", u"except",
    u"exclusive", u"exists", u"explain", u"fail", u"for", u"foreign", u"from", u"full", u"glob", u"group",
    u"having", u"if", u"ignore", u"immediate", u"in", u"index", u"indexed", u"initially", u"inner", u"insert",
    u"instead", u"intersect", u"into", u"is", u"isnull", u"join", u"key", u"left", u"like", u"limit", u"match",
    u"natural", u"no", u"not", u"notnull", u"null", u"of", u"offset", u"on", u"or", u"order", u"outer", u"plan",
    u"pragma", u"primary", u"query", u"raise", u"recursive", u"references", u"regexp", u"reindex", u"release",
    u"rename", u"replace", u"restrict", u"right", u"rollback", u"row", u"savepoint", u"select", u"set", u"table",
    u"temp", u"temporary", u"then", u"to", u"transaction", u"trigger", u"union", u"unique", u"update", u"using",
    u"vacuum", u"values", u"view", u"virtual", u"when", u"where", u"with", u"without", u"integer", u"real",
    // 155
    u"window",
    // 168
    u"~",
    // 169 ... 181
    u"filter", u"over", u"partition", u"range", u"rows", u"groups", u"exclude", u"current", u"ties", u"others",
    u"unbounded", u"preceding", u"following",
    // 183 ... 185
    u"d", u"t", u"ts",
    // 187
    u"guid",
    // 189 ... 241
    u"call", u"fn", u"bigint", u"int8", u"bigserial", u"serial8", u"int", u"int4", u"bool", u"boolean", u"box",
    u"bytea", u"cidr", u"circle", u"date", u"double", u"precision", u"float8", u"inet", u"line", u"lseg", u"macaddr",
    u"money", u"point", u"polygon", u"float4", u"smallint", u"int2", u"serial", u"serial4", u"text", u"time",
    u"timetz", u"timestamp", u"timestamptz", u"bit", u"varying", u"varbit", u"char", u"character", u"varchar",
    u"interval", u"float", u"nchar", u"nvarchar", u"binary", u"varbinary", u"decimal", u"numeric", u"zone",
    u"rowid", u"oid", u"_rowid_",
    // 243, 244
    u"datetime", u"path",
    // 251 ... 253
    u"nulls", u"first", u"last",
    // 257
    u"materialized",
};
// Inserting or removing a word changes this count and also First of every run that starts after
// it, because KeywordKindAt works from positions alone.
static_assert(std::size(kKeywords) == 209, "209 keywords");

// Each run of keywords: its first index in kKeywords and its first kind.
struct TRun
{
    // Must rise from run to run, since KeywordKindAt takes the last run whose First is not above
    // the index.
    int First;
    int Kind;
};
constexpr TRun kRuns[] = {{0, 18},    {131, sqkWindow}, {132, sqkTilde}, {133, 169}, {146, sqkD},
                          {149, sqkGuid}, {150, 189}, {203, sqkDateTime}, {205, sqkNulls},
                          {208, sqkMaterialized}};
// The asserts tie the length of the three long runs to their range of kinds: 131, 13 and 53 words.
// A word added to one of them without moving the next run stops the build instead of shifting
// kinds silently.
static_assert(kRuns[1].First - kRuns[0].First == 148 - 18 + 1);
static_assert(kRuns[4].First - kRuns[3].First == 181 - 169 + 1);
static_assert(kRuns[7].First - kRuns[6].First == 241 - 189 + 1);

// Maps a position in kKeywords to its token kind: the run's first kind plus the distance from the
// run's start. Index 134 ("over") falls in the run {133, 169} and gives 169 + 134 - 133 = 170. The
// index must be within the array, as nothing is checked here.
int KeywordKindAt(int AIndex)
{
    int run = 0;
    // No early exit is needed: the runs are sorted, so the last match is the run that holds the
    // index.
    for (int i = 0; i < int(std::size(kRuns)); ++i)
        if (kRuns[i].First <= AIndex)
            run = i;
    return kRuns[run].Kind + AIndex - kRuns[run].First;
}

// The longest keyword (current_timestamp); longer identifiers are never
// looked up.
constexpr int kLongestKeyword = 17;

// The start states of the dialect beyond the shared ones.
enum TStartState : int16_t {
    // Numbering begins where the shared states end, so one start table can hold both sets without
    // a clash.
    sBracket = assFirstDialectState,
    sBackquote,
    sParameter,
    sOperator,
    sBlob,
    sDot,
};

// Built on first use and unchanged afterwards. As a function-local static it is initialized once
// even with several threads, and it outlives the call, which lets ScannerKinds hand out its
// address.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < int(std::size(kKeywords)); ++i)
            kinds.Add(kKeywords[i], KeywordKindAt(i));
        return kinds;
    }();
    return index;
}

int LookupKeyword(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

// The kind of each shared symbol; "!>" and "!<" are no symbols here, and
// the operators SQLite spells its own way are read by ReadOperator.
const int kSymbolKinds[asSymbolCount] = {
    sqkSemicolon, sqkLParen,    sqkRParen,    sqkStar,   sqkEqual,        sqkDotStar, sqkPlus,    sqkMinus,
    sqkConcat,    sqkSlash,     sqkPercent,   sqkLBrace, sqkRBrace,       sqkQuestionEqual,
    sqkNotEqual,  sqkBangEqual, sqkLessEqual, -1,        sqkLess,         sqkGreaterEqual, -1,
    sqkGreater,   sqkDot,       sqkComma};

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = sqkQuotedIdentifier;
    k.String = sqkString;
    k.QuestionParameter = sqkQuestionParameter;
    k.ColonParameter = sqkColonParameter;
    k.AtParameter = sqkAtParameter;
    // The characters that may open a quoted parameter name, the same two that ReadParameterToken
    // accepts after its prefix.
    k.ParameterQuoteOpeners = u"[\"";
    k.Integer = sqkInteger;
    k.Real = sqkReal;
    k.HexNumber = sqkHexNumber;
    k.Identifier = sqkIdentifier;
    k.SymbolKinds = kSymbolKinds;
    k.LineComment = sqkLineComment;
    k.BlockComment = sqkBlockComment;
    k.NestedBlockComments = false;
    k.Unknown = sqkUnknown;
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

SQLiteScanner::SQLiteScanner() : TvxAnsiScanner(ScannerKinds()) {}

// --- tables -------------------------------------------------------------------

const std::vector<std::pair<QString, int>> &SQLiteScanner::Keywords()
{
    static const std::vector<std::pair<QString, int>> words = [] {
        std::vector<std::pair<QString, int>> result;
        for (int i = 0; i < int(std::size(kKeywords)); ++i)
            result.emplace_back(QString::fromUtf16(kKeywords[i]), KeywordKindAt(i));
        return result;
    }();
    return words;
}

int SQLiteScanner::KeywordKind(QStringView AText)
{
    return LookupKeyword(AText);
}

// Ties the spelling of each symbol and keyword, and the name of each token class, to the kind the
// scanner gives it. Built once, on the first call.
const TvxTokenTable &SQLiteScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"integer", sqkInteger},
            {"real", sqkReal},
            {"hex number", sqkHexNumber},
            {"identifier", sqkIdentifier},
            {"bracketed identifier", sqkBracketedIdentifier},
            {"quoted identifier", sqkQuotedIdentifier},
            {"backquoted identifier", sqkBackquotedIdentifier},
            {"string", sqkString},
            {"question parameter", sqkQuestionParameter},
            {"colon parameter", sqkColonParameter},
            {"at parameter", sqkAtParameter},
            {"dollar parameter", sqkDollarParameter},
            {"blob", sqkBlob},
            {"line comment", sqkLineComment},
            {"block comment", sqkBlockComment},
            {"unknown character", sqkUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        // "~" is left out here because it is registered with the symbols at the end; its kind is
        // the same either way.
        for (const auto &k : Keywords())
            if (k.second != sqkTilde)
                t.AddKeyword(k.first, k.second);
        // Runs parallel to kSymbolKinds, entry by entry, so the two may only be reordered
        // together. The assert checks the length, not the order.
        static const char *const symbols[] = {";", "(", ")", "*", "=", ".*", "+", "-", "||", "/", "%", "{",
                                              "}", "?=", "<>", "!=", "<=", "!>", "<", ">=", "!<", ">", ".", ","};
        static_assert(std::size(symbols) == asSymbolCount);
        // An entry of -1 marks a shared symbol that SQLite lacks, so "!>" and "!<" get no entry in
        // the table.
        for (int i = 0; i < asSymbolCount; ++i)
            if (kSymbolKinds[i] >= 0)
                t.AddSymbol(QString::fromLatin1(symbols[i]), kSymbolKinds[i]);
        // Operators outside the shared symbol list; ReadOperator produces their kinds.
        t.AddSymbol(QStringLiteral("=="), sqkEqualEqual);
        t.AddSymbol(QStringLiteral("&"), sqkAmpersand);
        t.AddSymbol(QStringLiteral("|"), sqkBar);
        t.AddSymbol(QStringLiteral("<<"), sqkShiftLeft);
        t.AddSymbol(QStringLiteral(">>"), sqkShiftRight);
        t.AddSymbol(QStringLiteral("!"), sqkBang);
        t.AddSymbol(QStringLiteral("->"), sqkArrow);
        t.AddSymbol(QStringLiteral("->>"), sqkDoubleArrow);
        // "~" is a keyword of the list that the grammar writes as a symbol.
        t.AddSymbol(QStringLiteral("~"), sqkTilde);
        return t;
    }();
    return table;
}

// --- scanning -----------------------------------------------------------------

void SQLiteScanner::InitStartTable()
{
    // Any character without an entry below starts an identifier, which covers letters, the
    // underscore and non-ASCII characters.
    start->SetDefaultState(assIdentifier);
    // Line feed (10) and carriage return (13) are kept out of the blanks, since line breaks are
    // read as tokens of their own.
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    for (char16_t c : {u'#', u'\\', u']', u'^'})
        start->SetItems(c, assNoToken);
    start->SetItems(u'[', sBracket);
    start->SetItems(u'"', assQuote);
    start->SetItems(u'`', sBackquote);
    start->SetItems(u'\'', assString);
    // Comes before the entries for the dot, the operators and the parameter prefixes, so that
    // where both claim a character the dialect state is the one that stays.
    SetSymbolStarts(assSymbol);
    start->SetItems(u'.', sDot);
    for (char16_t c : {u'!', u'|', u'<', u'>', u'=', u'&', u'-'})
        start->SetItems(c, sOperator);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, assNumber);
    start->SetItems(u'?', sParameter);
    start->SetItems(u':', sParameter);
    start->SetItems(u'@', sParameter);
    start->SetItems(u'$', sParameter);
    // An "x" may open a blob or an ordinary name; ReadBlobOrIdentifier decides by the next
    // character.
    start->SetItems(u'x', sBlob);
}

bool SQLiteScanner::IsIdentChar(int c) const
{
    return IsAnsiIdentChar(c);
}

// Wider than IsIdentChar: names after "?", ":" and "@" may also contain "#", "@" and the NUL
// character. End of text is -1, not 0, so callers test for it separately.
bool SQLiteScanner::IsParameterNameChar(int c)
{
    return c == 0 || c == '#' || c == '@' || IsAnsiIdentChar(c);
}

// Reads a parameter from its prefix on. AKind is the kind for that prefix, but the token may still
// end as "?=" or, for a lone "$", as unknown.
void SQLiteScanner::ReadParameterToken(TvxToken &AToken, int AKind)
{
    const int prefix = ch;
    ReadNextChar();
    if (prefix == '$') {
        // SQLite's Tcl-style names: name characters and "::" between them
        // ($a, $a::b); a lone "$" is no token SQLite reads.
        const int from = pos;
        // A colon counts only when doubled, and both are then consumed: "$a::b" is one token,
        // while "$a:b" stops after "$a" and leaves ":b" for the next. The test ch > 0 stops at NUL
        // as well as at the end of text.
        while (ch > 0 && (IsIdentChar(ch) || (ch == ':' && PeekChar() == ':'))) {
            if (ch == ':')
                ReadNextChar();
            ReadNextChar();
        }
        EndToken(AToken, pos > from ? AKind : sqkUnknown);
        return;
    }
    if (IsParameterNameChar(ch) && ch != -1) {
        while (ch != -1 && IsParameterNameChar(ch))
            ReadNextChar();
        EndToken(AToken, AKind);
        return;
    }
    // Quoted names such as @"a b" or :[a b]. ReadQuoted is given only the closing character, so
    // the kind has to be set first.
    if (ch == '[' || ch == '"') {
        AToken.SetKind(AKind);
        ReadQuoted(AToken, ch == '[' ? ']' : '"');
        return;
    }
    // Reached only when no name follows, as "=" is no name character. With any other prefix the
    // "=" stays unread for the next token.
    if (prefix == '?' && ch == '=') {
        ReadNextChar();
        EndToken(AToken, sqkQuestionEqual);
        return;
    }
    // A bare prefix is a token by itself, as in "?", SQLite's unnumbered parameter.
    EndToken(AToken, AKind);
}

// Reads the longest operator that starts at ch, one character at a time. "!>" is no symbol here,
// so it comes out as "!" followed by ">".
void SQLiteScanner::ReadOperator(TvxToken &AToken)
{
    const int first = ch;
    ReadNextChar();
    int kind = sqkUnknown;
    // Consumes the next character only on a match and then sets the kind. The callers depend on
    // this: a failed try leaves ch in place for the next alternative.
    auto second = [&](int AChar, int AKind) {
        if (ch == AChar) {
            ReadNextChar();
            kind = AKind;
            return true;
        }
        return false;
    };
    switch (first) {
    case '<':
        // The short circuit matters: once one alternative has matched, the others must not be
        // tried, or "<=>" would be swallowed whole instead of giving "<=" and ">".
        if (!second('=', sqkLessEqual) && !second('<', sqkShiftLeft) && !second('>', sqkNotEqual))
            kind = sqkLess;
        break;
    case '>':
        if (!second('=', sqkGreaterEqual) && !second('>', sqkShiftRight))
            kind = sqkGreater;
        break;
    case '=':
        if (!second('=', sqkEqualEqual))
            kind = sqkEqual;
        break;
    case '!':
        if (!second('=', sqkBangEqual))
            kind = sqkBang;
        break;
    case '|':
        if (!second('|', sqkConcat))
            kind = sqkBar;
        break;
    case '-': // "--" is a comment, read before this
        // The second call upgrades the kind: "->" sets sqkArrow, and a further ">" turns it into
        // sqkDoubleArrow. Its result is ignored because a miss leaves the arrow as it is.
        if (second('>', sqkArrow))
            second('>', sqkDoubleArrow);
        else
            kind = sqkMinus;
        break;
    // "&" is the one character InitStartTable sends here that has no case above.
    default: kind = sqkAmpersand; break;
    }
    EndToken(AToken, kind);
}

// SQLite refuses a number that runs on into a name character ("unrecognized
// token": 1_000, 1e5x, 0x1g, .5a). Read as a number and a name it would print
// as a number and its alias, which SQLite reads.
void SQLiteScanner::RefuseNumberRun(TvxToken &AToken)
{
    // Nothing to do when the number ends cleanly: in "12 abc" ch is the blank, so the number keeps
    // its kind and the name is a separate token.
    if (ch <= 0 || !IsIdentChar(ch))
        return;
    while (ch > 0 && IsIdentChar(ch))
        ReadNextChar();
    // Ends the same token a second time, now at the end of the run: "1_000" was first closed after
    // "1" and becomes one unknown token of five characters.
    EndToken(AToken, sqkUnknown);
    AToken.SetPartial(false);
}

void SQLiteScanner::ReadNumber(TvxToken &AToken)
{
    TvxAnsiScanner::ReadNumber(AToken);
    RefuseNumberRun(AToken);
}

// Handles tokens that begin with a dot; in "1.5" the digit comes first, so ReadNumber takes it.
// ".5" is a number, ".*" one symbol, and any other dot stands alone.
void SQLiteScanner::ReadDot(TvxToken &AToken)
{
    ReadNextChar();
    if (IsDigit(ch)) {
        // The dot is already consumed, so ReadFraction starts on the first digit.
        ReadFraction(AToken);
        RefuseNumberRun(AToken);
        return;
    }
    if (ch == '*') {
        ReadNextChar();
        EndToken(AToken, sqkDotStar);
        return;
    }
    EndToken(AToken, sqkDot);
}

// Only an "x" directly followed by a quote opens a blob: x'0A' is one token, while "x '0A'" is a
// name and a string. Whether the content is valid hex is not checked here.
void SQLiteScanner::ReadBlobOrIdentifier(TvxToken &AToken)
{
    // Peeking leaves ch on the "x", so ReadIdentifier still sees the whole word.
    if (PeekChar() != '\'') {
        ReadIdentifier(AToken);
        return;
    }
    ReadNextChar(); // x
    AToken.SetKind(sqkBlob);
    ReadQuoted(AToken, '\'');
}

// SQLite's brackets end at the first "]" (no doubled "]" inside).
void SQLiteScanner::ReadBracketed(TvxToken &AToken)
{
    ReadNextChar(); // [
    for (;;) {
        // Unclosed bracket: the rest of the text becomes one identifier token, marked partial.
        if (ch == -1) {
            EndToken(AToken, sqkBracketedIdentifier);
            AToken.SetPartial(true);
            return;
        }
        if (ch == ']') {
            ReadNextChar();
            EndToken(AToken, sqkBracketedIdentifier);
            return;
        }
        // Line breaks inside the brackets go through ReadNewLineToken and its token is dropped, so
        // the name stays one token. When there is no break, ReadNextChar moves on, which keeps the
        // loop advancing.
        TvxToken eol;
        if (!ReadNewLineToken(eol))
            ReadNextChar();
    }
}

// Dispatches on the state chosen from the first character, which is still unread in ch.
void SQLiteScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sBracket: ReadBracketed(AToken); return;
    case sBackquote:
        AToken.SetKind(sqkBackquotedIdentifier);
        ReadQuoted(AToken, '`');
        return;
    case sParameter:
        // The kind must be taken from the prefix now, because ReadParameterToken consumes it at
        // once. "?" is the case that remains.
        ReadParameterToken(AToken, ch == ':'   ? sqkColonParameter
                                   : ch == '@' ? sqkAtParameter
                                   : ch == '$' ? sqkDollarParameter
                                               : sqkQuestionParameter);
        return;
    case sOperator: ReadOperator(AToken); return;
    case sBlob: ReadBlobOrIdentifier(AToken); return;
    case sDot: ReadDot(AToken); return;
    default: ReadIdentifier(AToken); return;
    }
}
