/*
 * Turns Informix SQL text into tokens on top of the shared ANSI scanner. InitStartTable maps a
 * first character to a start state, and ReadDialectToken sends the dialect's own states to the
 * readers for brace comments, colons, quoted text, brackets and names. A name or quoted
 * identifier, once read, goes through ReadDatabasePrefixEnd, which may widen it into a database
 * prefix. The keyword index and the token table number the keywords from the same list, so the
 * scanner and the grammar agree on each kind. The tables are built once, at first use, and shared
 * by the scanners.
 */
#include "dialects/informix/INFORMIXScan.h"

#include <algorithm>
#include <utility>

namespace {

// The keyword list in kind order: INFORMIX.keywords (also the resource
// ":/KEYWORDS/INFORMIX"), made an initialiser at configure time.
constexpr const char16_t *kKeywords[] = {
#include "INFORMIXKeywords.inc"
};
// A keyword's kind is its place in the list plus ifxkFirstKeyword, and the loops below run to
// ifxkKeywordCount. A list of another length would be read past its end or cut short. The check
// covers the length only: a changed order still compiles but moves the kinds.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == ifxkKeywordCount, "one kind per keyword");

// Must grow with the list when a longer keyword is added, as both the scanner and KeywordKind pass
// it to the index.
constexpr int kLongestKeyword = 12; // current_role, default_role, dbservername

// Numbered from assFirstDialectState so that they stay apart from the states of the shared
// scanner.
enum TStartState : int16_t {
    sName = assFirstDialectState, // a name, a keyword or a database prefix
    sBrace,                       // "{": a comment
    sColon,                       // ":", "::", ":name"
    sLBracket,
    sRBracket,
    sHash,
    sQuote, // "text"
};

// The kind of each shared symbol; "%" and "{" are none here.
constexpr int kSymbolKinds[asSymbolCount] = {
    ifxkSemicolon, ifxkLParen,     ifxkRParen,     ifxkStar,     ifxkEqual,        ifxkDotStar,
    ifxkPlus,      ifxkMinus,      ifxkConcat,     ifxkSlash,    -1 /* % */,       -1 /* { */,
    ifxkRBrace,    ifxkQuestionEqual, ifxkNotEqual, ifxkBangEqual, ifxkLessEqual,  ifxkNotGreater,
    ifxkLess,      ifxkGreaterEqual,  ifxkNotLess,  ifxkGreater,   ifxkDot,        ifxkComma,
};

// The first entry gets kind 13 and the one at position 27 gets 40, the kind of SELECT. The index
// is a local static, so a pointer to it stays valid while scanners use it.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < ifxkKeywordCount; ++i)
            kinds.Add(kKeywords[i], ifxkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

// Returned by value, but SymbolKinds and Keywords point to static data, so the copy a scanner
// keeps never outlives them.
TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = ifxkQuotedIdentifier;
    k.String = ifxkString;
    k.QuestionParameter = ifxkQuestionParameter;
    k.ColonParameter = ifxkColonParameter;
    k.AtParameter = ifxkAtParameter;
    k.Integer = ifxkInteger;
    k.Real = ifxkReal;
    k.HexNumber = ifxkHexNumber;
    k.Identifier = ifxkIdentifier;
    k.SymbolKinds = kSymbolKinds;
    k.LineComment = ifxkLineComment;
    k.BlockComment = ifxkBlockComment;
    k.Unknown = ifxkUnknown;
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

INFORMIXScanner::INFORMIXScanner() : TvxAnsiScanner(ScannerKinds()) {}

const std::vector<QString> &INFORMIXScanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(ifxkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int INFORMIXScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

// Links the names the grammar text uses to the kinds the scanner gives. A new token kind needs an
// entry here before the grammar can name it, and its number must be the one the scanner sets.
const TvxTokenTable &INFORMIXScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const auto &words = Keywords();
        for (int i = 0; i < ifxkKeywordCount; ++i)
            t.AddKeyword(words[i], ifxkFirstKeyword + i);
        const std::pair<const char *, int> classes[] = {
            {"integer", ifxkInteger},
            {"real", ifxkReal},
            {"identifier", ifxkIdentifier},
            {"double quoted string", ifxkQuotedIdentifier},
            {"hex number", ifxkHexNumber},
            {"string", ifxkString},
            {"question parameter", ifxkQuestionParameter},
            {"colon parameter", ifxkColonParameter},
            {"at parameter", ifxkAtParameter},
            {"database prefix", ifxkDatabasePrefix},
            {"line comment", ifxkLineComment},
            {"block comment", ifxkBlockComment},
            {"brace comment", ifxkBraceComment},
            {"unknown character", ifxkUnknown},
            {"double quoted text", ifxkDoubleQuotedText},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        const std::pair<const char *, int> symbols[] = {
            {";", ifxkSemicolon},     {"(", ifxkLParen},      {")", ifxkRParen},        {"*", ifxkStar},
            {"=", ifxkEqual},         {".*", ifxkDotStar},    {"+", ifxkPlus},          {"-", ifxkMinus},
            {"||", ifxkConcat},       {"/", ifxkSlash},       {"}", ifxkRBrace},        {"?=", ifxkQuestionEqual},
            {"<>", ifxkNotEqual},     {"!=", ifxkBangEqual},  {"<=", ifxkLessEqual},    {"!>", ifxkNotGreater},
            {"<", ifxkLess},          {">=", ifxkGreaterEqual}, {"!<", ifxkNotLess},    {">", ifxkGreater},
            {".", ifxkDot},           {",", ifxkComma},       {"[", ifxkLBracket},      {"]", ifxkRBracket},
            {"#", ifxkHash},          {"::", ifxkDoubleColon}, {":", ifxkColon},
        };
        for (const auto &s : symbols)
            t.AddSymbol(QString::fromLatin1(s.first), s.second);
        return t;
    }();
    return table;
}

// The shared entries go in first, because the calls after them replace some of these with the
// dialect's states. In the other order the shared setup could undo them.
void INFORMIXScanner::InitStartTable()
{
    InitAnsiStartTable();
    // Every character without an entry starts a name; "e" too (no END-EXEC).
    start->SetDefaultState(sName);
    start->SetItems(u'e', sName);
    start->SetItems(u'{', sBrace);
    start->SetItems(u':', sColon);
    start->SetItems(u'[', sLBracket);
    start->SetItems(u']', sRBracket);
    start->SetItems(u'#', sHash);
    start->SetItems(u'"', sQuote);
}

bool INFORMIXScanner::IsIdentChar(int c) const
{
    return IsAnsiIdentChar(c);
}

// Counts open braces, so "{a {b} c}" goes through depths 1, 2, 1 and 0 and is one comment. A "}"
// is read before the depth is tested, which keeps the closing brace inside the token.
void INFORMIXScanner::ReadBraceComment(TvxToken &AToken)
{
    ReadNextChar(); // {
    int depth = 1;
    while (ch != -1) {
        if (ch == '{') {
            ++depth;
            ReadNextChar();
            continue;
        }
        if (ch == '}') {
            ReadNextChar();
            if (--depth == 0)
                break;
            continue;
        }
        // A line break is consumed as a unit by ReadNewLineToken. Its token is dropped, since the
        // comment remains a single token.
        TvxToken eol;
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
    EndToken(AToken, ifxkBraceComment);
    AToken.SetIsComment(true);
    // One left open swallowed the rest of the text: no parse steps over it.
    AToken.SetPartial(depth > 0);
}

// Looks back through the raw characters, not through earlier tokens. In "DATETIME (10:30" the
// colon is at 12: the scan passes "10", finds "(" at 9, skips the blank and compares the eight
// letters before it. Colons are passed over too, so the second one in "10:30:15" also reaches the
// bracket.
bool INFORMIXScanner::InDateTimeLiteral(int APos) const
{
    // Back over what a literal's value holds (digits, blanks, "-", ":", "."
    // and a sign) to its "(", then over blanks to the word before it. A
    // value is short: a longer run is no literal.
    constexpr int kLongestValue = 64;
    int p = APos - 1;
    const int stop = std::max(0, APos - kLongestValue);
    while (p >= stop) {
        const char16_t c = fChars[p];
        if ((c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-' || c == ':' ||
            c == '.' || c == '+') {
            --p;
            continue;
        }
        break;
    }
    // Testing p against stop first also keeps fChars from being read at -1 when the run reaches
    // the start of the text.
    if (p < stop || fChars[p] != '(')
        return false;
    --p;
    while (p >= 0 && (fChars[p] == ' ' || fChars[p] == '\t' || fChars[p] == '\r' || fChars[p] == '\n'))
        --p;
    const int end = p + 1;
    // Both "datetime" and "interval" have eight letters, so no more are collected. If another name
    // character stands before them, as in "mydatetime(", the next test rejects the word.
    while (p >= 0 && end - p <= 8 && IsIdentCharFast(LowerAt(p)))
        --p;
    if (p >= 0 && IsIdentCharFast(LowerAt(p)))
        return false;
    const QStringView word(fChars + p + 1, end - p - 1);
    return word.compare(u"datetime", Qt::CaseInsensitive) == 0 || word.compare(u"interval", Qt::CaseInsensitive) == 0;
}

// The order of the tests decides: "::" comes first, then the literal, then the parameter. Outside
// a literal ":30" is a parameter, because digits are name characters. At the end of the text next
// is -1 and the colon stands alone.
void INFORMIXScanner::ReadColon(TvxToken &AToken)
{
    const int next = PeekChar() < 0 ? -1 : LowerAt(pos + 1);
    if (next == ':') {
        ReadNextChar();
        ReadNextChar();
        EndToken(AToken, ifxkDoubleColon);
        return;
    }
    // Between the brackets of a DATETIME or INTERVAL literal, "10:30" is two
    // numbers and the colon between them.
    const bool inLiteral = next >= 0 && ((next >= '0' && next <= '9') || next == '.') && InDateTimeLiteral(pos);
    if (!inLiteral && next >= 0 && (IsIdentCharFast(next) || next == '"')) {
        ReadParameter(AToken, ifxkColonParameter, false, u"\"");
        return;
    }
    ReadNextChar();
    EndToken(AToken, ifxkColon);
}

void INFORMIXScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sBrace: ReadBraceComment(AToken); return;
    case sColon: ReadColon(AToken); return;
    case sQuote:
        // The kind is set before ReadQuoted, which is not given one, and is tested again below:
        // only a closed quoted identifier can become a database prefix, never a string.
        AToken.SetKind(fQuotedStrings ? ifxkDoubleQuotedText : ifxkQuotedIdentifier);
        ReadQuoted(AToken, '"');
        // "db": and "db"@server: as the prefix of a name; "x"::int stays a
        // cast.
        if (AToken.kind() == ifxkQuotedIdentifier && !AToken.partial() && !(ch == ':' && PeekChar() == ':'))
            ReadDatabasePrefixEnd(AToken);
        return;
    case sLBracket:
    case sRBracket:
    case sHash:
        ReadNextChar();
        EndToken(AToken, AState == sLBracket ? ifxkLBracket : AState == sRBracket ? ifxkRBracket : ifxkHash);
        return;
    default: break;
    }
    ReadIdentifier(AToken);
    // A name directly followed by ":" or "@server:" names a database.
    if (AToken.kind() != ifxkUnknown)
        ReadDatabasePrefixEnd(AToken);
}

// Looks ahead without moving until the closing ":" is found. In "stores@srv:" the "@" is at 6 and
// the colon at 10, so the scanner moves to 11 and the whole text is one token.
void INFORMIXScanner::ReadDatabasePrefixEnd(TvxToken &AToken)
{
    if (ch == ':') {
        ReadNextChar();
        EndToken(AToken, ifxkDatabasePrefix);
        return;
    }
    // db@server: the server's name, then ":", with no blank between them.
    if (ch != '@')
        return;
    int end = pos + 1;
    while (end < fCharCount && IsIdentCharFast(LowerAt(end)))
        ++end;
    // An empty server name, the end of the text or another character leaves the token as it was,
    // and "@" starts the next one.
    if (end == pos + 1 || end >= fCharCount || fChars[end] != ':')
        return;
    MoveTo(end + 1);
    EndToken(AToken, ifxkDatabasePrefix);
}
