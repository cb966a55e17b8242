/*
 * Turns Access SQL text into tokens on top of the shared ANSI scanner. A start table gives the
 * first character of a token its state; shared states are left to the base class, while the
 * dialect's own states come to ReadDialectToken, which picks the reading method. One keyword array
 * feeds the keyword list, the lookup index and the token table, so scanner and grammar agree on
 * the kind numbers. These tables are built once, on first use. The readers advance the base
 * class's current character, ch, and finish by setting the token's kind.
 */
#include "dialects/msaccess/ACCESSScan.h"

#include <iterator>

namespace {

// The keywords in the order of the keyword check. Their kinds rise in this
// order from ackFirstKeyword, skipping the kinds of END-EXEC, the comments and
// the symbols (IsSkippedKind).
const char16_t *const kKeywords[] = {
    u"avg",
    u"min",
    u"max",
    u"sum",
    u"count",
    u"stdev",
    u"stdevp",
    u"var",
    u"varp",
    u"absolute",
    u"action",
    u"add",
    u"admindb",
    u"all",
    u"allocate",
    u"alphanumeric",
    u"alter",
    u"and",
    u"any",
    u"are",
    u"as",
    u"asc",
    u"assertion",
    u"at",
    u"authorization",
    u"autoincrement",
    u"band",
    u"begin",
    u"between",
    u"binary",
    u"bit",
    u"bit_length",
    u"bnot",
    u"bor",
    u"both",
    u"bxor",
    u"by",
    u"byte",
    u"cascade",
    u"cascaded",
    u"case",
    u"cast",
    u"catalog",
    u"char",
    u"character",
    u"char_length",
    u"character_length",
    u"check",
    u"close",
    u"coalesce",
    u"collate",
    u"collation",
    u"column",
    u"commit",
    u"comp",
    u"compression",
    u"connect",
    u"connection",
    u"constraint",
    u"constraints",
    u"container",
    u"continue",
    u"convert",
    u"corresponding",
    u"counter",
    u"create",
    u"createdb",
    u"cross",
    u"currency",
    u"current",
    u"current_date",
    u"current_time",
    u"current_timestamp",
    u"current_user",
    u"cursor",
    u"database",
    u"date",
    u"datetime",
    u"day",
    u"deallocate",
    u"dec",
    u"decimal",
    u"declare",
    u"default",
    u"deferrable",
    u"deferred",
    u"delete",
    u"desc",
    u"describe",
    u"descriptor",
    u"diagnostics",
    u"disallow",
    u"disconnect",
    u"distinct",
    u"domain",
    u"double",
    u"drop",
    u"else",
    u"end",
    u"escape",
    u"except",
    u"exception",
    u"exclusiveconnect",
    u"exec",
    u"execute",
    u"exists",
    u"external",
    u"extract",
    u"false",
    u"fetch",
    u"first",
    u"float",
    u"float4",
    u"float8",
    u"for",
    u"foreign",
    u"found",
    u"from",
    u"full",
    u"general",
    u"get",
    u"global",
    u"go",
    u"goto",
    u"grant",
    u"group",
    u"guid",
    u"having",
    u"hour",
    u"identity",
    u"ieeedouble",
    u"ieeesingle",
    u"ignore",
    u"image",
    u"immediate",
    u"in",
    u"inindex",
    u"indicator",
    u"inheritable",
    u"initially",
    u"inner",
    u"input",
    u"insensitive",
    u"insert",
    u"int",
    u"integer",
    u"integer1",
    u"integer2",
    u"integer4",
    u"intersect",
    u"interval",
    u"into",
    u"is",
    u"isolation",
    u"join",
    u"key",
    u"language",
    u"last",
    u"leading",
    u"left",
    u"level",
    u"like",
    u"local",
    u"logical",
    u"logical1",
    u"long",
    u"longbinary",
    u"longchar",
    u"longtext",
    u"lower",
    u"match",
    u"memo",
    u"minute",
    u"module",
    u"money",
    u"month",
    u"names",
    u"national",
    u"natural",
    u"nchar",
    u"next",
    u"no",
    u"not",
    u"note",
    u"null",
    u"nullif",
    u"number",
    u"numeric",
    u"object",
    u"octet_length",
    u"ofoleobject",
    u"ononly",
    u"open",
    u"option",
    u"or",
    u"order",
    u"outer",
    u"output",
    u"overlaps",
    u"owneraccess",
    u"pad",
    u"parameters",
    u"partial",
    u"password",
    u"percent",
    u"pivot",
    u"position",
    u"precision",
    u"prepare",
    u"preserve",
    u"primary",
    u"prior",
    u"privileges",
    u"proc",
    u"procedure",
    u"public",
    u"read",
    u"real",
    u"references",
    u"relative",
    u"restrict",
    u"revoke",
    u"right",
    u"rollback",
    u"rows",
    u"schema",
    u"scroll",
    u"second",
    u"section",
    u"select",
    u"selectschema",
    u"selectsecurity",
    u"session",
    u"session_user",
    u"set",
    u"short",
    u"single",
    u"size",
    u"smallint",
    u"some",
    u"space",
    u"sql",
    u"sqlcode",
    u"sqlerror",
    u"sqlstate",
    u"string",
    u"substring",
    u"system_user",
    u"table",
    u"tableid",
    u"temporary",
    u"text",
    u"then",
    u"time",
    u"timestamp",
    u"timezone_hour",
    u"timezone_minute",
    u"to",
    u"top",
    u"trailing",
    u"transaction",
    u"transform",
    u"translate",
    u"translation",
    u"trim",
    u"true",
    u"union",
    u"unique",
    u"uniqueidentifier",
    u"unknown",
    u"update",
    u"updateidentity",
    u"updateowner",
    u"updatesecurity",
    u"upper",
    u"usage",
    u"user",
    u"using",
    u"value",
    u"values",
    u"varbinary",
    u"varchar",
    u"varying",
    u"view",
    u"when",
    u"whenever",
    u"where",
    u"with",
    u"work",
    u"write",
    u"year",
    u"yes",
    u"yesno",
    u"zone",
    u"distinctrow",
    u"on",
    u"mod",
    u"d",
    u"t",
    u"ts",
    u"call",
    u"fn",
    u"abs",
    u"atn",
    u"cbool",
    u"cbyte",
    u"ccur",
    u"cdate",
    u"cdbl",
    u"chr",
    u"chrb",
    u"chrw",
    u"chr$",
    u"chrb$",
    u"cint",
    u"clng",
    u"cos",
    u"csng",
    u"cstr",
    u"cvar",
    u"cvdate",
    u"cverr",
    u"date$",
    u"dateadd",
    u"datediff",
    u"datepart",
    u"dateserial",
    u"datevalue",
    u"ddb",
    u"error",
    u"error$",
    u"exp",
    u"fix",
    u"format",
    u"format$",
    u"fv",
    u"hex",
    u"hex$",
    u"iif",
    u"instr",
    u"ipmt",
    u"irr",
    u"isdate",
    u"isempty",
    u"iserror",
    u"isnull",
    u"isnumeric",
    u"isobject",
    u"lcase",
    u"lcase$",
    u"leftb",
    u"left$",
    u"leftb$",
    u"len",
    u"log",
    u"ltrim",
    u"ltrim$",
    u"mid",
    u"mid$",
    u"mirr",
    u"now",
    u"nper",
    u"npv",
    u"oct",
    u"oct$",
    u"pmt",
    u"ppmt",
    u"pv",
    u"qbcolor",
    u"rate",
    u"rgb",
    u"rightb",
    u"right$",
    u"rightb$",
    u"rnd",
    u"rtrim",
    u"rtrim$",
    u"sgn",
    u"sin",
    u"sln",
    u"space$",
    u"sqr",
    u"str",
    u"str$",
    u"strcomp",
    u"strconv",
    u"string$",
    u"syd",
    u"tan",
    u"time$",
    u"timer",
    u"timeserial",
    u"timevalue",
    u"trim$",
    u"typename",
    u"ucase",
    u"ucase$",
    u"val",
    u"vartype",
    u"weekday",
};
// The count catches a word added or lost, but not two words swapped, which would exchange their
// kinds without an error.
static_assert(std::size(kKeywords) == 400, "400 keywords");

// The kinds between the first and the last keyword that belong to other
// tokens.
constexpr bool IsSkippedKind(int AKind)
{
    // The ranges lean on the enum's numbering: 311 to 316 covers the comments, semicolon, comma
    // and parentheses, and 321 to 332 the operators from "=" to "^". Kinds between them belong to
    // keywords, such as distinctrow at 317 and on at 320.
    return AKind == ackEndExec || (AKind >= ackLineComment && AKind <= ackRParen) || AKind == ackStar ||
           AKind == ackDotStar || (AKind >= ackEqual && AKind <= ackCaret) || AKind == ackLBrace ||
           AKind == ackRBrace || AKind == ackQuestionEqual;
}

// The longest keyword (current_timestamp); longer words are never looked up.
constexpr int kLongestKeyword = 17;

// Pairs each word with its kind by counting up from 16 and stepping over the kinds of other
// tokens. The words avg to end take 16 to 114 and 115 is END-EXEC, so escape gets 116; after zone
// at 310 the count moves to 317 for distinctrow. The last word, weekday, gets 439. One more word
// after it would get 440, which is ackDot and not among the skipped kinds.
const std::vector<std::pair<QString, int>> &KeywordList()
{
    static const std::vector<std::pair<QString, int>> words = [] {
        std::vector<std::pair<QString, int>> result;
        int kind = ackFirstKeyword;
        for (const char16_t *word : kKeywords) {
            // A loop rather than a single test, because skipped kinds come in runs: after on at
            // 320 it passes 321 to 332 before mod gets 333.
            while (IsSkippedKind(kind))
                ++kind;
            result.emplace_back(QString::fromUtf16(word), kind++);
        }
        return result;
    }();
    return words;
}

const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        const auto &words = KeywordList();
        // KeywordList has one entry per array word in the same order, so i names the same word in
        // both.
        for (size_t i = 0; i < words.size(); ++i)
            kinds.Add(kKeywords[i], words[i].second);
        return kinds;
    }();
    return index;
}

// The start states of the dialect beyond the shared ones.
enum TStartState : int16_t {
    // Numbering from assFirstDialectState keeps these states apart from the shared ones that
    // InitStartTable also uses.
    sWord = assFirstDialectState, // letters, "_", "~", code 0, codes from 127 on but 160
    sWordE,                       // "e": a word or END-EXEC
    sNumber,
    sDoubleQuote,
    sBracket,
    sBackquote,
    sDate,
    sBrace,
    sSingle, // "!", "&", "^", "\"
};

// The kind of each shared symbol; the ones Access has not are -1.
const int kSymbolKinds[asSymbolCount] = {
    ackSemicolon, ackLParen, ackRParen, ackStar,         ackEqual,  ackDotStar,       ackPlus,     ackMinus,
    -1,           ackSlash,  -1,        ackLBrace,       ackRBrace, ackQuestionEqual, ackNotEqual, -1,
    ackLessEqual, -1,        ackLess,   ackGreaterEqual, -1,        ackGreater,       ackDot,      ackComma};

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    // Double quotes enclose a string in this dialect, not a name, so both kinds are ackString.
    k.QuotedIdentifier = ackString;
    k.String = ackString;
    k.QuestionParameter = ackQuestionParameter;
    k.ColonParameter = ackColonParameter;
    k.AtParameter = ackAtParameter;
    k.ParameterQuoteOpeners = u"[";
    k.Integer = ackInteger;
    k.Real = ackReal;
    k.HexNumber = ackHexNumber;
    k.Identifier = ackIdentifier;
    // The array is indexed by the shared symbol number, so its entries have to stay in the order
    // of that enumeration, with -1 holding the place of a symbol the dialect lacks.
    k.SymbolKinds = kSymbolKinds;
    k.EndExec = ackEndExec;
    k.LineComment = ackLineComment;
    k.BlockComment = ackBlockComment;
    k.Unknown = ackUnknown;
    // The index is a function-local static, so the pointer stays valid after this function
    // returns.
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

ACCESSScanner::ACCESSScanner() : TvxAnsiScanner(ScannerKinds()) {}

// --- tables -------------------------------------------------------------------

const std::vector<std::pair<QString, int>> &ACCESSScanner::Keywords()
{
    return KeywordList();
}

// Searches the same index that the scanner is given, so a kind asked for by word is the one a
// scanned keyword carries. The parser's predicate set-up relies on this.
int ACCESSScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

const TvxTokenTable &ACCESSScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        // END-EXEC stands among the classes because it is not in the keyword array and would
        // otherwise have no name in this table.
        const std::pair<const char *, int> classes[] = {
            {"integer", ackInteger},
            {"real", ackReal},
            {"identifier", ackIdentifier},
            {"dollar identifier", ackDollarIdentifier},
            {"bracketed identifier", ackBracketedIdentifier},
            {"backquoted identifier", ackBackquotedIdentifier},
            {"hex number", ackHexNumber},
            {"string", ackString},
            {"date", ackDate},
            {"guid literal", ackGuid},
            {"question parameter", ackQuestionParameter},
            {"colon parameter", ackColonParameter},
            {"at parameter", ackAtParameter},
            {"end-exec", ackEndExec},
            {"line comment", ackLineComment},
            {"block comment", ackBlockComment},
            {"unknown character", ackUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        // Taken from the list that numbers the keywords, so a word in the grammar and the same
        // word in scanned text lead to one kind.
        for (const auto &k : KeywordList())
            t.AddKeyword(k.first, k.second);
        const std::pair<const char *, int> symbols[] = {
            {";", ackSemicolon},      {",", ackComma},      {"(", ackLParen},    {")", ackRParen},
            {"*", ackStar},           {".*", ackDotStar},   {"=", ackEqual},     {"<>", ackNotEqual},
            {"<", ackLess},           {"<=", ackLessEqual}, {">", ackGreater},   {">=", ackGreaterEqual},
            {"+", ackPlus},           {"-", ackMinus},      {"&", ackAmpersand}, {"/", ackSlash},
            {"\\", ackBackslash},     {"^", ackCaret},      {"{", ackLBrace},    {"}", ackRBrace},
            {"?=", ackQuestionEqual}, {".", ackDot},        {"!", ackBang},
        };
        for (const auto &s : symbols)
            t.AddSymbol(QString::fromLatin1(s.first), s.second);
        return t;
    }();
    return table;
}

// --- scanning -----------------------------------------------------------------

void ACCESSScanner::InitStartTable()
{
    // Any character given no state below starts a word, so a sign that must not begin a name needs
    // its own entry here.
    start->SetDefaultState(sWord);
    // Codes 10 and 13 are left out because line breaks have a token kind of their own, apart from
    // spaces.
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    // A "$" belongs to a word only when it directly follows one, which ReadWord handles; at the
    // start of a token it matches nothing.
    for (char16_t c : {u'$', u'%', u']', u'|'})
        start->SetItems(c, assNoToken);
    for (char16_t c : {u'(', u')', u'*', u'+', u',', u'-', u'/', u';', u'=', u'}', u'<', u'>', u'.'})
        start->SetItems(c, assSymbol);
    // kSymbolKinds holds no kind for these four, so they go to ReadSingle instead of the shared
    // symbol state.
    for (char16_t c : {u'!', u'&', u'^', u'\\'})
        start->SetItems(c, sSingle);
    start->SetItems(u'"', sDoubleQuote);
    start->SetItems(u'\'', assString);
    start->SetItems(u'#', sDate);
    start->SetItems(u'[', sBracket);
    start->SetItems(u'`', sBackquote);
    start->SetItems(u'{', sBrace);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, sNumber);
    start->SetItems(u'?', assQuestion);
    start->SetItems(u':', assColon);
    start->SetItems(u'@', assAt);
    // A word that begins with "e" may turn out to be END-EXEC, so it gets its own state, which
    // makes ReadDialectToken call ReadWord with the flag set.
    start->SetItems(u'e', sWordE);
}

bool ACCESSScanner::IsIdentChar(int c) const
{
    // The end of the text shows up as -1 in ch and has to end a word.
    if (c < 0)
        return false;
    // Besides letters, digits and the underscore, codes 0, 126 and 127 continue a word. "$" does
    // not, which is why ReadWord looks for it separately.
    if (c < 128)
        return c == 0 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
               c >= 126;
    // Code 160 is a space in the start table, so it must end a word too; otherwise a no-break
    // space between two names would join them into one.
    return c <= 159 || c >= 161;
}

void ACCESSScanner::ReadWord(TvxToken &AToken, bool AEndExec)
{
    if (AEndExec)
        ReadIdentifierOrEndExec(AToken);
    else
        ReadIdentifier(AToken);
    if (ch != '$' || AToken.kind() == ackEndExec || AToken.kind() == ackUnknown)
        return;
    ReadNextChar();
    // The kind is replaced before the lookup: left$ is first read as the word left, then becomes a
    // dollar identifier and finally the keyword left$, while a$ matches no keyword and stays a
    // dollar identifier.
    EndToken(AToken, ackDollarIdentifier);
    CheckKeyword(AToken);
}

// Reads the leading digits, then decides by the character after them: 12 is an integer, 1.5 and
// 1e5 go on through ReadFraction, and 1. alone is a partial real.
void ACCESSScanner::ReadAccessNumber(TvxToken &AToken)
{
    // Tested before the digit loop, which would take the 0 of 0x1F as an integer and leave x1F to
    // be read as a word.
    if (ch == '0' && LowerAt(pos + 1) == 'x') {
        ReadNumber(AToken); // the shared reader: 0x and hexadecimal digits
        return;
    }
    while (IsDigit(ch))
        ReadNextChar();
    if (ch == '.') {
        ReadNextChar();
        // The point is already consumed, so ReadFraction begins at the first digit, as in 1.5, or
        // at the exponent letter, as in 1.e5.
        if (IsDigit(ch) || ch == 'e') {
            ReadFraction(AToken);
            return;
        }
        // "1." with neither digits nor an exponent after the point.
        EndToken(AToken, ackReal);
        AToken.SetPartial(true);
        return;
    }
    if (ch == 'e') {
        ReadFraction(AToken); // no digits: the exponent alone
        return;
    }
    EndToken(AToken, ackInteger);
}

// The content is not checked here: ## and #abc# become date tokens just as #1/31/2024# does.
void ACCESSScanner::ReadDate(TvxToken &AToken)
{
    ReadNextChar(); // #
    for (;;) {
        // Tested in each round, since an unclosed "#" gives the loop no other way out.
        if (ch == -1) {
            EndToken(AToken, ackDate);
            AToken.SetPartial(true);
            return;
        }
        if (ch == '#') {
            ReadNextChar();
            EndToken(AToken, ackDate);
            return;
        }
        // A line break inside keeps the line count of later tokens exact.
        TvxToken eol;
        // On true the break is already consumed, so the loop goes on without ReadNextChar, which
        // would pass over the first character of the next line unseen. The eol token is dropped,
        // as the break is part of the date.
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
}

// Settles the token by the character after the brace: {} and {12AB-34} are GUID tokens, while {ts
// gives the brace alone, because "t" is no hexadecimal digit.
void ACCESSScanner::ReadBraceOrGuid(TvxToken &AToken)
{
    ReadNextChar(); // {
    if (ch == '}') {
        ReadNextChar();
        EndToken(AToken, ackGuid);
        return;
    }
    if (!IsHexDigit(ch) && ch != '-') {
        // Only the brace has been consumed, so the character after it is still there to start the
        // next token.
        EndToken(AToken, ackLBrace);
        return;
    }
    // Any run of hexadecimal digits and dashes is taken; neither its length nor its grouping is
    // checked.
    while (IsHexDigit(ch) || ch == '-')
        ReadNextChar();
    if (ch == '}') {
        ReadNextChar();
        EndToken(AToken, ackGuid);
        return;
    }
    // Without the closing brace, as in {12AB followed by a space, the token keeps the GUID kind
    // but is marked partial, and the character that stopped the run is left for the next token.
    EndToken(AToken, ackGuid);
    AToken.SetPartial(true);
}

void ACCESSScanner::ReadSingle(TvxToken &AToken)
{
    // The starting value serves "!", the one character of state sSingle that has no case below.
    int kind = ackBang;
    switch (ch) {
    case '&': kind = ackAmpersand; break;
    case '^': kind = ackCaret; break;
    case '\\': kind = ackBackslash; break;
    default: break;
    }
    ReadNextChar();
    EndToken(AToken, kind);
}

void ACCESSScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sWordE: ReadWord(AToken, true); return;
    case sNumber: ReadAccessNumber(AToken); return;
    case sDoubleQuote:
        // The kind is set beforehand because ReadQuoted is told only the closing character, here
        // and in the two cases below. For a bracketed name that character differs from the opening
        // one.
        AToken.SetKind(ackString);
        ReadQuoted(AToken, '"');
        return;
    case sBracket:
        AToken.SetKind(ackBracketedIdentifier);
        ReadQuoted(AToken, ']');
        return;
    case sBackquote:
        AToken.SetKind(ackBackquotedIdentifier);
        ReadQuoted(AToken, '`');
        return;
    case sDate: ReadDate(AToken); return;
    case sBrace: ReadBraceOrGuid(AToken); return;
    case sSingle: ReadSingle(AToken); return;
    // Takes sWord, the default state of the start table; a new state without a case of its own
    // would also be read as a word.
    default: ReadWord(AToken, false); return;
    }
}
