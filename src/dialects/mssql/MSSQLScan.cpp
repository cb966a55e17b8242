/*
 * Splits Transact-SQL text into tokens on top of the shared ANSI scanner. InitStartTable maps the
 * first character of a token to a start state; the dialect's own states are read in
 * ReadDialectToken, which consumes the characters and sets the token kind. One keyword list feeds
 * the lookup index, the word list and the token table of the grammar, which keeps scanner and
 * parser on the same kind numbers. The tables derived from it are built once, on first use.
 */
#include "dialects/mssql/MSSQLScan.h"

#include "platform/Exception.h"

#include <utility>

using namespace vxplatform;

namespace {

// The keyword list, in kind order: MSSQL.keywords (also the resource
// ":/KEYWORDS/MSSQL"), made an initialiser at configure time. Every keyword's
// kind is mtkFirstKeyword plus its line's index there.
constexpr const char16_t *kKeywords[] = {
#include "MSSQLKeywords.inc"
};
// Kinds are computed as a first value plus an index. If the list and the enumeration drifted
// apart, words would get their neighbours' kinds; the build stops here instead.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == mtkKeywordCount, "one kind per keyword");
static_assert(mtkComma - mtkFirstSymbol == asComma, "the shared symbols in the order of TvxAnsiSymbol");

// The length limit handed to the shared scanner and to the lookup in KeywordKind; it has to cover
// the longest word of the list.
constexpr int kLongestKeyword = 32;

// The start states of the dialect beyond the shared ones.
enum TStartState : int16_t {
    // Counting starts at assFirstDialectState, so these values don't collide with the shared
    // states stored in the same start table.
    sBracket = assFirstDialectState, // [name]
    sN,                              // N'...' or a name
    sAt,                             // @name, @@name
    sColon,                          // "::" or a colon parameter
    sOperator,                       // * + - / % & ^ | with an optional "="
    sTilde,                          // "~"
    sDollar,                         // $12.50 (money) or a character that starts no token
};

// The position in the list decides the kind: the third word gets mtkFirstKeyword + 2. ScannerKinds
// passes on the address of this index, which is why it must be a static and not a local copy.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < mtkKeywordCount; ++i)
            kinds.Add(kKeywords[i], mtkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = mtkQuotedIdentifier;
    k.String = mtkString;
    k.QuestionParameter = mtkQuestionParameter;
    k.ColonParameter = mtkColonParameter;
    k.AtParameter = mtkVariable;
    // The characters that may open a quoted name after a parameter mark; ReadDialectToken passes
    // them on for both the at-sign and the colon.
    k.ParameterQuoteOpeners = u"[\"";
    k.Integer = mtkInteger;
    k.Real = mtkReal;
    k.HexNumber = mtkHexNumber;
    k.Identifier = mtkIdentifier;
    k.FirstSymbol = mtkFirstSymbol;
    k.LineComment = mtkLineComment;
    k.BlockComment = mtkBlockComment;
    k.Unknown = mtkUnknown;
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

MSSQLScanner::MSSQLScanner() : TvxAnsiScanner(ScannerKinds())
{
    // A name that starts with N, but not N'...', is read ahead as a plain
    // word (the shared tables keep the starts of the dialect's states).
    MakePlainTables().SetWord('n', TvxPlainTables::AfterQuote);
}

// Keeps the order of the keyword list, because TokenTable derives each kind from the index in this
// vector.
const std::vector<QString> &MSSQLScanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(mtkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

// The parser's Kw helper relies on a negative result for a word that is not a keyword.
int MSSQLScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

const TvxTokenTable &MSSQLScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        // The names on the left are the ones a grammar uses for token classes, so they have to
        // match its spelling exactly.
        const std::pair<const char *, int> classes[] = {
            {"integer", mtkInteger},
            {"real", mtkReal},
            {"hex number", mtkHexNumber},
            {"identifier", mtkIdentifier},
            {"bracketed identifier", mtkBracketedIdentifier},
            {"quoted identifier", mtkQuotedIdentifier},
            {"string", mtkString},
            {"nstring", mtkNString},
            {"at parameter", mtkVariable},
            {"question parameter", mtkQuestionParameter},
            {"colon parameter", mtkColonParameter},
            {"line comment", mtkLineComment},
            {"block comment", mtkBlockComment},
            {"unknown character", mtkUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        const auto &words = Keywords();
        for (int i = 0; i < mtkKeywordCount; ++i) {
            // The grammar writes the at-sign keywords as symbols ("@@version").
            if (words[i].startsWith(QLatin1Char('@')))
                t.AddSymbol(words[i], mtkFirstKeyword + i);
            else
                t.AddKeyword(words[i], mtkFirstKeyword + i);
        }
        // The shared symbols are numbered upwards from mtkFirstSymbol; the dialect's own follow
        // below with their kinds given one by one.
        AddSymbols(t, mtkFirstSymbol);
        const std::pair<const char *, int> own[] = {
            {"~", mtkTilde},         {"&", mtkAmp},          {"^", mtkCaret},         {"|", mtkBar},
            {"*=", mtkStarEqual},    {"+=", mtkPlusEqual},   {"-=", mtkMinusEqual},   {"/=", mtkSlashEqual},
            {"%=", mtkPercentEqual}, {"&=", mtkAmpEqual},    {"^=", mtkCaretEqual},   {"|=", mtkBarEqual},
            {"::", mtkColonColon},
        };
        for (const auto &s : own)
            t.AddSymbol(QString::fromLatin1(s.first), s.second);
        return t;
    }();
    return table;
}

void MSSQLScanner::InitStartTable()
{
    // A character without an entry of its own starts a name. That covers letters, the underscore
    // and characters beyond ASCII, so the lines below list only the exceptions.
    start->SetDefaultState(assIdentifier);
    // Control characters and the blank count as space, but line feed (10) and carriage return (13)
    // are kept out of that state. The no-break space (160) is added after the loop.
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    // These characters start no token, and IsIdentChar refuses them inside a name as well; a
    // change to one place needs the same change in the other.
    for (char16_t c : {u'\\', u']', u'`', char16_t(163), char16_t(226)})
        start->SetItems(c, assNoToken);
    start->SetItems(u'$', sDollar);
    start->SetItems(u'[', sBracket);
    start->SetItems(u'"', assQuote);
    start->SetItems(u'\'', assString);
    // The shared symbol starts go in first, so that the loop below can then move the operators to
    // sOperator, where a following "=" is looked for.
    SetSymbolStarts(assSymbol);
    for (char16_t c : {u'*', u'+', u'-', u'/', u'%', u'&', u'^', u'|'})
        start->SetItems(c, sOperator);
    start->SetItems(u'~', sTilde);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, assNumber);
    start->SetItems(u'?', assQuestion);
    start->SetItems(u':', sColon);
    start->SetItems(u'@', sAt);
    start->SetItems(u'n', sN);
}

// Below 128 only the listed characters continue a name; from 128 on all do except three codes. So
// 233 is accepted, while "-" (45) and 160 end the name. Digits are accepted here although
// InitStartTable makes a leading digit start a number.
bool MSSQLScanner::IsIdentChar(int c) const
{
    // A negative value is not a character, so it ends a name.
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '#' || c == '$' || (c >= '0' && c <= '9') || c == '@' || c == '_' ||
               (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == 127;
    return c != 160 && c != 163 && c != 226;
}

// Entered with ch on the first character of the token. Each branch reads to the end of its token
// and gives it a kind, directly or through a shared reader.
void MSSQLScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sBracket:
        AToken.SetKind(mtkBracketedIdentifier);
        ReadQuoted(AToken, ']');
        return;
    case sN:
        // Only a quote directly after the N makes a national string. N'abc' skips the N and reads
        // the quoted part, while Notes, or N followed by a blank, is read as a name.
        if (PeekChar() == '\'') {
            ReadNextChar(); // N
            AToken.SetKind(mtkNString);
            ReadQuoted(AToken, '\'');
            return;
        }
        ReadIdentifier(AToken);
        return;
    case sAt:
        // The text is first read as a variable and then looked up among the keywords, which
        // include words with at-signs. @@version thus ends with its keyword kind, and @total stays
        // mtkVariable.
        ReadParameter(AToken, mtkVariable, false, Kinds().ParameterQuoteOpeners);
        CheckKeyword(AToken); // @@ and the documented @@ values
        return;
    case sColon:
        // The second colon has to be checked first, or "::" would be taken for the start of a
        // parameter. Both colons are consumed before the token ends.
        if (PeekChar() == ':') {
            ReadNextChar();
            ReadNextChar();
            EndToken(AToken, mtkColonColon);
            return;
        }
        ReadParameter(AToken, mtkColonParameter, false, Kinds().ParameterQuoteOpeners);
        return;
    // Picks both possible kinds from the first character, then lets the next one decide. For +=
    // the plus is consumed, "=" follows and the kind is mtkPlusEqual; for +1 the token ends after
    // the plus as mtkPlus. With a blank in between, "+ =" gives two tokens.
    case sOperator: {
        int single = mtkUnknown, compound = mtkUnknown;
        switch (ch) {
        case '*': single = mtkStar; compound = mtkStarEqual; break;
        case '+': single = mtkPlus; compound = mtkPlusEqual; break;
        case '-': single = mtkMinus; compound = mtkMinusEqual; break;
        case '/': single = mtkSlash; compound = mtkSlashEqual; break;
        case '%': single = mtkPercent; compound = mtkPercentEqual; break;
        case '&': single = mtkAmp; compound = mtkAmpEqual; break;
        case '^': single = mtkCaret; compound = mtkCaretEqual; break;
        // Only the bar is left for this branch. Another character added to the sOperator loop in
        // InitStartTable needs its own case, or it would be read as a bar.
        default: single = mtkBar; compound = mtkBarEqual; break;
        }
        ReadNextChar();
        if (ch == '=') {
            ReadNextChar();
            EndToken(AToken, compound);
            return;
        }
        EndToken(AToken, single);
        return;
    }
    case sTilde:
        ReadNextChar();
        EndToken(AToken, mtkTilde);
        return;
    case sDollar: {
        // A money constant: "$", digits and an optional fraction ($12,
        // $542023.14, $.5), a real number as written; any other "$" starts
        // no token.
        const int next = PeekChar();
        // The dollar sign is at pos, so next is at pos + 1 and the character after a dot at pos +
        // 2, which is checked against fCharCount before it is read. In $.5 that character is 5 and
        // the token is money; in "$.x" it is not, and the dollar sign alone becomes mtkUnknown.
        const bool money = IsDigit(next) || (next == '.' && pos + 2 < fCharCount && IsDigit(fChars[pos + 2]));
        ReadNextChar(); // $
        if (!money) {
            EndToken(AToken, mtkUnknown);
            return;
        }
        // For $12.50 the first loop takes 12, then the dot and 50 follow. For $.5 it takes
        // nothing. A dot after the digits is consumed even when no digit follows, so "$12." is one
        // token.
        while (IsDigit(ch))
            ReadNextChar();
        if (ch == '.') {
            ReadNextChar();
            while (IsDigit(ch))
                ReadNextChar();
        }
        EndToken(AToken, mtkReal);
        return;
    }
    // A state without a case above is read as a name.
    default:
        ReadIdentifier(AToken);
        return;
    }
}
