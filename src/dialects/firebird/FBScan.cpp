/*
 * Turns one generated keyword array into what the dialect needs to tell tokens apart: a search
 * index, a list of the words and a token table. All of them take a keyword's kind to be
 * fbtkFirstKeyword plus its position in the array, so the array and the enum must change together.
 * Each is a function-local static, built at first use and shared from then on.
 */
#include "dialects/firebird/FBScan.h"

namespace {

// The keyword list in kind order: FB.keywords (also the resource
// ":/KEYWORDS/FB"), made an initialiser at configure time.
constexpr const char16_t *kKeywords[] = {
#include "FBKeywords.inc"
};
// fbtkFirstSymbol is computed from fbtkKeywordCount, so a list of another length would run keyword
// kinds into the symbol kinds or leave a gap.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == fbtkKeywordCount, "one kind per keyword");
static_assert(fbtkComma - fbtkFirstSymbol == asComma, "the shared symbols in the order of TvxAnsiSymbol");

constexpr int kLongestKeyword = 22;

const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        // Index 0 gets kind 13 and index 336 gets 349, so the symbols can start at 350.
        for (int i = 0; i < fbtkKeywordCount; ++i)
            kinds.Add(kKeywords[i], fbtkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

TIBFamilyKinds ScannerKinds()
{
    TIBFamilyKinds f;
    TvxAnsiTokenKinds &k = f.Ansi;
    k.QuotedIdentifier = fbtkQuotedIdentifier;
    k.String = fbtkString;
    k.QuestionParameter = fbtkQuestionParameter;
    k.ColonParameter = fbtkColonParameter;
    k.AtParameter = fbtkAtParameter;
    k.Integer = fbtkInteger;
    k.Real = fbtkReal;
    k.HexNumber = fbtkHexInteger;
    k.Identifier = fbtkIdentifier;
    k.FirstSymbol = fbtkFirstSymbol;
    k.LineComment = fbtkLineComment;
    k.BlockComment = fbtkBlockComment;
    k.NestedBlockComments = false;
    k.Unknown = fbtkUnknown;
    // The kinds carry only the address of the index, which stays valid because the index is
    // static.
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    f.Tilde = fbtkTilde;
    f.HexString = fbtkHexString;
    return f;
}

} // namespace

FBScanner::FBScanner() : IBScanner(ScannerKinds()) {}

const std::vector<QString> &FBScanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(fbtkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int FBScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

const TvxTokenTable &FBScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const auto &words = Keywords();
        for (int i = 0; i < fbtkKeywordCount; ++i)
            t.AddKeyword(words[i], fbtkFirstKeyword + i);
        AddFamilyTokens(t, ScannerKinds(), fbtkHexInteger);
        return t;
    }();
    return table;
}
