/*
 * Turns Sybase SQL text into tokens by setting up the shared ANSI scanner for the dialect.
 * ScannerKinds tells that scanner which kind numbers to give out, InitStartTable maps a token's
 * first character to a reading state, and ReadDialectToken handles the states that are the
 * dialect's own. The keyword list feeds the lookup index, the word list and the grammar's token
 * table, each built on first use. All three rest on a keyword's place in the list, so their kinds
 * agree.
 */
#include "dialects/sybase/SybaseScan.h"

#include <utility>

#include "platform/Exception.h"

namespace {

// The keyword list, in kind order: Sybase.keywords (also the resource
// ":/KEYWORDS/Sybase"), made an initialiser at configure time.
constexpr const char16_t *kKeywords[] = {
#include "SybaseKeywords.inc"
};
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == stkKeywordCount, "one kind per keyword");
// The distance to the last shared symbol shows one added or dropped; the order of those in between
// has to be kept by hand.
static_assert(stkComma - stkFirstSymbol == asComma, "the shared symbols in the order of TvxAnsiSymbol");

// Both the scanner and KeywordKind look words up with this limit, so it must not fall below the
// longest word in the list.
constexpr int kLongestKeyword = 17;

enum TStartState : int16_t {
    sBracket = assFirstDialectState, // [name]
    sAt,                             // @name, @@name, @@
    sOperator,                       // & ^ | ||
};

const TvxKeywordIndex &KeywordIndex()
{
    // Kinds follow the list: entry 0 gets 13 (stkFirstKeyword), entry 182 gets 195, and the
    // symbols go on from 196. The index is static because ScannerKinds hands out its address.
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < stkKeywordCount; ++i)
            kinds.Add(kKeywords[i], stkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = stkQuotedIdentifier;
    k.String = stkString;
    k.QuestionParameter = stkQuestionParameter;
    k.ColonParameter = stkColonParameter;
    k.AtParameter = stkVariable;
    k.ParameterQuoteOpeners = u"[\"";
    k.Integer = stkInteger;
    k.Real = stkReal;
    k.HexNumber = stkHexNumber;
    k.Identifier = stkIdentifier;
    k.FirstSymbol = stkFirstSymbol;
    k.LineComment = stkLineComment;
    k.BlockComment = stkBlockComment;
    k.Unknown = stkUnknown;
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

SybaseScanner::SybaseScanner() : TvxAnsiScanner(ScannerKinds()) {}

const std::vector<QString> &SybaseScanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(stkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int SybaseScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

const TvxTokenTable &SybaseScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"integer", stkInteger},
            {"real", stkReal},
            {"hex number", stkHexNumber},
            {"identifier", stkIdentifier},
            {"bracketed identifier", stkBracketedIdentifier},
            {"quoted identifier", stkQuotedIdentifier},
            {"string", stkString},
            {"at parameter", stkVariable},
            {"question parameter", stkQuestionParameter},
            {"colon parameter", stkColonParameter},
            {"line comment", stkLineComment},
            {"block comment", stkBlockComment},
            {"unknown character", stkUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        const auto &words = Keywords();
        // The kind comes from the index, so words must stay in the order of kKeywords.
        for (int i = 0; i < stkKeywordCount; ++i) {
            // The grammar writes the two keywords of signs as symbols ("~", "@@").
            if (words[i] == QLatin1String("~") || words[i] == QLatin1String("@@"))
                t.AddSymbol(words[i], stkFirstKeyword + i);
            else
                t.AddKeyword(words[i], stkFirstKeyword + i);
        }
        AddSymbols(t, stkFirstSymbol);
        t.AddSymbol(QStringLiteral("&"), stkAmp);
        t.AddSymbol(QStringLiteral("^"), stkCaret);
        t.AddSymbol(QStringLiteral("|"), stkBar);
        return t;
    }();
    return table;
}

void SybaseScanner::InitStartTable()
{
    // What no line below claims begins a name, "~" among them.
    start->SetDefaultState(assIdentifier);
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    // These begin no token, yet "$" may stand inside a name: a$b is one name.
    for (char16_t c : {u'$', u'\\', u']', u'`'})
        start->SetItems(c, assNoToken);
    start->SetItems(u'[', sBracket);
    start->SetItems(u'"', assQuote);
    start->SetItems(u'\'', assString);
    SetSymbolStarts(assSymbol);
    for (char16_t c : {u'&', u'^', u'|'})
        start->SetItems(c, sOperator);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, assNumber);
    start->SetItems(u'?', assQuestion);
    start->SetItems(u':', assColon);
    start->SetItems(u'@', sAt);
}

bool SybaseScanner::IsIdentChar(int c) const
{
    if (c < 0)
        return false;
    // The last test, 126 and up, lets in "~" and 127. Above that only 160, the no-break space,
    // ends a name, matching its space state in InitStartTable.
    if (c < 128)
        return c == 0 || c == '#' || c == '$' || (c >= '0' && c <= '9') || c == '@' || c == '_' ||
               (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 126;
    return c != 160;
}

void SybaseScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sBracket:
        AToken.SetKind(stkBracketedIdentifier);
        ReadQuoted(AToken, ']');
        return;
    case sAt:
        ReadParameter(AToken, stkVariable, false, Kinds().ParameterQuoteOpeners);
        CheckKeyword(AToken); // a lone "@@"
        return;
    case sOperator: {
        // Kept because ReadNextChar moves ch on. For "||" both characters are taken and give
        // stkConcat; for "|a" the "a" stays unread and the token is stkBar.
        const int first = ch;
        ReadNextChar();
        if (first == '|' && ch == '|') {
            ReadNextChar();
            EndToken(AToken, stkConcat);
            return;
        }
        EndToken(AToken, first == '&' ? stkAmp : first == '^' ? stkCaret : stkBar);
        return;
    }
    default: ReadIdentifier(AToken); return;
    }
}
