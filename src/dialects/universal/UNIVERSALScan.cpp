/*
 * Splits universal SQL text into tokens and supplies the tables that name the token kinds. One
 * keyword array feeds the lookup index, the public keyword list and the token table, and a word's
 * position gives its kind in each, so they agree by construction. The start table maps a token's
 * first character to a state; the base scanner handles the shared states, while bracketed and
 * backquoted names are read in ReadDialectToken. The index and the tables are built on first use
 * and kept until the program ends.
 */
#include "dialects/universal/UNIVERSALScan.h"

#include "platform/Exception.h"

#include <string>
#include <unordered_map>

using namespace vxplatform;

namespace {

// The keyword list, in kind order: UNIVERSAL.keywords (also the resource
// ":/KEYWORDS/UNIVERSAL"), made an initialiser at configure time. The order is
// part of the dialect: every keyword's kind is utkFirstKeyword plus its line's
// index there.
constexpr const char16_t *kKeywords[] = {
#include "UNIVERSALKeywords.inc"
};
// A word added to the list without raising utkKeywordCount stops the build; otherwise the symbol
// kinds, which start after the last keyword, would overlap the keywords.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == utkKeywordCount, "one kind per keyword");
// Compares the place of the last symbol, 23 counted from utkFirstSymbol, so a symbol added to only
// one of the enums stops the build. The order in between has to be kept by hand.
static_assert(utkComma - utkFirstSymbol == asComma && utkLineComment == utkComma + 1,
              "the symbols in the order of TvxAnsiSymbol");

// The longest keyword; longer identifiers are never looked up.
constexpr int kLongestKeyword = 32;

// Runs at compile time and counts each word up to its terminating zero, so a word of 33 characters
// fails the build instead of never being found.
constexpr bool KeywordsFitTheLookup()
{
    for (const char16_t *word : kKeywords) {
        int n = 0;
        while (word[n])
            ++n;
        if (n > kLongestKeyword)
            return false;
    }
    return true;
}
static_assert(KeywordsFitTheLookup(), "no keyword longer than kLongestKeyword");

// The start states of the universal dialect beyond the shared ones.
enum TStartState : int16_t {
    // Numbering starts where the shared states end, so a dialect state cannot be mistaken for one
    // of the base scanner's.
    sBracket = assFirstDialectState,
    sBackquote,
};

// Built once, on first call. Kinds count up from utkFirstKeyword, which is 14, so the word at
// index 2 gets kind 16. The scanner keeps a pointer to this index, which is why it must be static.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < utkKeywordCount; ++i)
            kinds.Add(kKeywords[i], utkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

int LookupKeyword(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

// A free function because its result is an argument of the base constructor, when the scanner
// object is not yet built.
TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = utkQuotedIdentifier;
    k.String = utkString;
    k.QuestionParameter = utkQuestionParameter;
    k.ColonParameter = utkColonParameter;
    k.AtParameter = utkAtParameter;
    k.ParameterQuoteOpeners = u"[\"`";
    k.Integer = utkInteger;
    k.Real = utkReal;
    k.HexNumber = utkHexNumber;
    k.Identifier = utkIdentifier;
    k.FirstSymbol = utkFirstSymbol;
    // Taken from the keyword list, so it stays right when words are inserted before it.
    k.EndExec = LookupKeyword(u"end-exec");
    k.LineComment = utkLineComment;
    k.BlockComment = utkBlockComment;
    k.Unknown = utkUnknown;
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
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

// Gives the grammar's token names their kinds: first the token classes, then the keywords with the
// same numbers as in KeywordIndex, then the symbols.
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
    // Covers each character not set below, among them letters, "_", "#" and those above 160.
    start->SetDefaultState(assIdentifier);
    // 10 and 13 are left out because line ends have a token kind apart from spaces.
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    // The no-break space counts as a space, which is why IsIdentChar leaves out 160.
    start->SetItems(char16_t(160), assSpace);
    // These cannot begin a token, yet "$" may stand inside an identifier: a$b is one name.
    for (char16_t c : {u'$', u'&', u'\\', u']', u'^'})
        start->SetItems(c, assNoToken);
    start->SetItems(u'[', sBracket);
    start->SetItems(u'"', assQuote);
    start->SetItems(u'`', sBackquote);
    start->SetItems(u'\'', assString);
    SetSymbolStarts(assSymbol);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, assNumber);
    start->SetItems(u'?', assQuestion);
    start->SetItems(u':', assColon);
    start->SetItems(u'@', assAt);
    // END-EXEC needs a state of its own because "-" is no identifier character and would end the
    // word after "end".
    start->SetItems(u'e', assEndExec);
}

// Tells which characters continue an identifier, a wider set than those that start one: digits and
// "@" are allowed here. 126 is "~", which is read like a word and then found among the keywords.
bool UNIVERSALScanner::IsIdentChar(int c) const
{
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '#' || c == '$' || (c >= '0' && c <= '9') || c == '@' || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || c == '_' || c == 126 || c == 127;
    return (c >= 128 && c <= 159) || c >= 161;
}

// The kind is set first, then ReadQuoted gets the closing character, which for brackets differs
// from the opening one. A state not known here is read as a plain identifier.
void UNIVERSALScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sBracket:
        AToken.SetKind(utkBracketedIdentifier);
        ReadQuoted(AToken, ']');
        return;
    case sBackquote:
        AToken.SetKind(utkBackquotedIdentifier);
        ReadQuoted(AToken, '`');
        return;
    default:
        ReadIdentifier(AToken);
        return;
    }
}
