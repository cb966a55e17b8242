/*
 * Splits InterBase text into tokens by configuring the shared ANSI scanner with this dialect's
 * kinds, keywords and start characters. A start table maps the first character of a token to a
 * state; the two states defined here lead to ReadDialectToken. The keyword array is the single
 * source for the lookup index, the word list and the token table, and a keyword's position in it
 * decides its kind. The family's kinds are passed in as a structure, so a derived scanner can
 * supply others, such as one for x'...' strings.
 */
#include "dialects/interbase/IBScan.h"

#include <utility>

namespace {

// The keyword list in kind order: IB.keywords (also the resource
// ":/KEYWORDS/IB"), made an initialiser at configure time.
constexpr const char16_t *kKeywords[] = {
#include "IBKeywords.inc"
};
// Kinds are computed as ibtkFirstKeyword plus the array index, so list and count must agree. The
// first keyword is kind 12, the last 301, and ";" follows at 302. A word inserted in the middle
// moves the kinds of all words after it.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == ibtkKeywordCount, "one kind per keyword");
// Symbol kinds are computed as offsets from FirstSymbol. Checking the comma, which lies near the
// end of the enum, catches an entry added or dropped before it.
static_assert(ibtkComma - ibtkFirstSymbol == asComma, "the shared symbols in the order of TvxAnsiSymbol");

// Given both to the scanner and to KeywordKind, so the two lookups work with the same length;
// check it when adding a longer keyword.
constexpr int kLongestKeyword = 22;

// Numbered from assFirstDialectState on, so that these states don't collide with the shared ones.
enum TStartState : int16_t {
    sTilde = assFirstDialectState,
    sX, // x'...' or a name
};

// Built once and kept for the life of the program, which matters because ScannerKinds stores its
// address.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < ibtkKeywordCount; ++i)
            kinds.Add(kKeywords[i], ibtkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

// HexString is left at -1, so in this dialect "x" begins an ordinary name.
TIBFamilyKinds ScannerKinds()
{
    TIBFamilyKinds f;
    TvxAnsiTokenKinds &k = f.Ansi;
    k.QuotedIdentifier = ibtkQuotedIdentifier;
    k.String = ibtkString;
    k.QuestionParameter = ibtkQuestionParameter;
    k.ColonParameter = ibtkColonParameter;
    k.AtParameter = ibtkAtParameter;
    k.Integer = ibtkInteger;
    k.Real = ibtkReal;
    k.HexNumber = ibtkHexInteger;
    k.Identifier = ibtkIdentifier;
    k.FirstSymbol = ibtkFirstSymbol;
    k.LineComment = ibtkLineComment;
    k.BlockComment = ibtkBlockComment;
    k.NestedBlockComments = false;
    k.Unknown = ibtkUnknown;
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    f.Tilde = ibtkTilde;
    return f;
}

} // namespace

IBScanner::IBScanner() : IBScanner(ScannerKinds()) {}

// Lets a derived scanner pass its own kinds. They are copied into fFamily, so the caller's
// structure may be a temporary, as it is in the public constructor.
IBScanner::IBScanner(const TIBFamilyKinds &AKinds) : TvxAnsiScanner(AKinds.Ansi), fFamily(AKinds) {}

const std::vector<QString> &IBScanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(ibtkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int IBScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

// The hex integer kind comes as a separate argument and is used in place of AKinds.Ansi.HexNumber.
// The "hex string" class is added only when the family has a kind for it.
void IBScanner::AddFamilyTokens(TvxTokenTable &ATable, const TIBFamilyKinds &AKinds, int AHexInteger)
{
    const TvxAnsiTokenKinds &k = AKinds.Ansi;
    const std::pair<const char *, int> classes[] = {
        {"integer", k.Integer},
        {"real", k.Real},
        {"hex integer", AHexInteger},
        {"identifier", k.Identifier},
        {"quoted identifier", k.QuotedIdentifier},
        {"string", k.String},
        {"question parameter", k.QuestionParameter},
        {"colon parameter", k.ColonParameter},
        {"at parameter", k.AtParameter},
        {"line comment", k.LineComment},
        {"block comment", k.BlockComment},
        {"unknown character", k.Unknown},
    };
    for (const auto &c : classes)
        ATable.AddTokenClass(QString::fromLatin1(c.first), c.second);
    if (AKinds.HexString >= 0)
        ATable.AddTokenClass(QStringLiteral("hex string"), AKinds.HexString);
    AddSymbols(ATable, k.FirstSymbol);
    ATable.AddSymbol(QStringLiteral("~"), AKinds.Tilde);
}

const TvxTokenTable &IBScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const auto &words = Keywords();
        for (int i = 0; i < ibtkKeywordCount; ++i)
            t.AddKeyword(words[i], ibtkFirstKeyword + i);
        AddFamilyTokens(t, ScannerKinds(), ibtkHexInteger);
        return t;
    }();
    return table;
}

void IBScanner::InitStartTable()
{
    // Only the characters below start a token; any other one is a token of
    // its own of the unknown kind.
    start->SetDefaultState(assNoToken);
    // Control characters and the blank count as space, but 10 and 13 (line feed and carriage
    // return) are left out.
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        start->SetItems(c, assIdentifier);
    // Must come after the letter loop, which has just given "x" the identifier state.
    if (fFamily.HexString >= 0)
        start->SetItems(u'x', sX);
    start->SetItems(u'"', assQuote);
    start->SetItems(u'\'', assString);
    SetSymbolStarts(assSymbol);
    // Takes "%" back to the no-token state, so it has to follow SetSymbolStarts.
    start->SetItems(u'%', assNoToken);
    start->SetItems(u'~', sTilde);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, assNumber);
    start->SetItems(u'?', assQuestion);
    start->SetItems(u':', assColon);
    start->SetItems(u'@', assAt);
}

// Wider than the set of starting characters: digits, "_" and "$" may continue a name, so
// RDB$DB_KEY is read as one word and can be found as a keyword.
bool IBScanner::IsIdentChar(int c) const
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

void IBScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sTilde:
        ReadNextChar();
        EndToken(AToken, fFamily.Tilde);
        return;
    case sX:
        // The scanner still stands on the "x", and only a quote directly after it makes a hex
        // string. Thus x'0A' is one token, while x1 and a lone x are read as names.
        if (PeekChar() == '\'') {
            ReadNextChar(); // x
            AToken.SetKind(fFamily.HexString);
            ReadQuoted(AToken, '\'');
            return;
        }
        ReadIdentifier(AToken);
        return;
    default:
        ReadIdentifier(AToken);
        return;
    }
}
