/*
 * Supplies the shared ANSI scanner with what it needs to read DB2 text: a keyword index, token
 * kinds, start characters and prefixed strings. One keyword array feeds the scanner's lookup, the
 * public word list and the token table that the grammar uses, so a word's position in it fixes its
 * kind in all three. During a scan the start table routes x, u, n and g to ReadDialectToken, which
 * looks ahead for a quote and reads either a string or a name.
 */
#include "dialects/db2/DB2Scan.h"

#include <utility>

namespace {

// The keyword list in kind order: DB2.keywords (also the resource
// ":/KEYWORDS/DB2"), made an initialiser at configure time.
constexpr const char16_t *kKeywords[] = {
#include "DB2Keywords.inc"
};
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == db2kKeywordCount, "one kind per keyword");
// Only the last offset is compared: the comma must sit 23 places after the semicolon. The order in
// between has to be kept by hand in both enums.
static_assert(db2kComma - db2kFirstSymbol == asComma, "the shared symbols in the order of TvxAnsiSymbol");

constexpr int kLongestKeyword = 32; // current_transform_group_for_type

enum TStartState : int16_t {
    sX = assFirstDialectState, // X'...' or a name
    sU,                        // UX'...' or a name
    sN,                        // N'...' or a name
    sG,                        // G'...', GX'...' or a name
};

const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        // Position gives the kind: index 0 becomes 16 and index 346 becomes 362.
        for (int i = 0; i < db2kKeywordCount; ++i)
            kinds.Add(kKeywords[i], db2kFirstKeyword + i);
        return kinds;
    }();
    return index;
}

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = db2kQuotedIdentifier;
    k.String = db2kString;
    k.QuestionParameter = db2kQuestionParameter;
    k.ColonParameter = db2kColonParameter;
    k.AtParameter = db2kAtParameter;
    k.Integer = db2kInteger;
    k.Real = db2kReal;
    k.Identifier = db2kIdentifier;
    k.FirstSymbol = db2kFirstSymbol;
    k.EndExec = db2kEndExec;
    k.LineComment = db2kLineComment;
    k.BlockComment = db2kBlockComment;
    k.Unknown = db2kUnknown;
    // The index is a function-local static, so the pointer outlives the scanner that receives it.
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

DB2Scanner::DB2Scanner() : TvxAnsiScanner(ScannerKinds()) {}

const std::vector<QString> &DB2Scanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(db2kKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int DB2Scanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

const TvxTokenTable &DB2Scanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const auto &words = Keywords();
        for (int i = 0; i < db2kKeywordCount; ++i)
            t.AddKeyword(words[i], db2kFirstKeyword + i);
        // Its hyphen is no name character, so it stands outside the keyword range with a kind of
        // its own, 16 + 557 = 573.
        t.AddKeyword(QStringLiteral("END-EXEC"), db2kEndExec);
        // "~" is a keyword made of one name character; the grammar writes it
        // as the symbol of the prefix operator.
        t.AddSymbol(QStringLiteral("~"), KeywordKind(u"~"));
        const std::pair<const char *, int> classes[] = {
            {"integer", db2kInteger},
            {"real", db2kReal},
            {"identifier", db2kIdentifier},
            {"quoted identifier", db2kQuotedIdentifier},
            {"hex string", db2kHexString},
            {"string", db2kString},
            {"unicode hex string", db2kUnicodeHexString},
            {"graphic string", db2kGraphicString},
            {"question parameter", db2kQuestionParameter},
            {"at parameter", db2kAtParameter},
            {"colon parameter", db2kColonParameter},
            {"line comment", db2kLineComment},
            {"block comment", db2kBlockComment},
            {"unknown character", db2kUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        AddSymbols(t, db2kFirstSymbol);
        return t;
    }();
    return table;
}

void DB2Scanner::InitStartTable()
{
    // The shared entries go in first, so that the DB2 entries below have the last word for their
    // characters.
    InitAnsiStartTable();
    start->SetItems(u'#', assIdentifier);
    start->SetItems(u'x', sX);
    start->SetItems(u'u', sU);
    start->SetItems(u'n', sN);
    start->SetItems(u'g', sG);
}

bool DB2Scanner::IsIdentChar(int c) const
{
    // A negative code marks the end of the text and must end a name; code 0 does not.
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '#' || c == '$' || c == '@' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || c == '_' || c >= 126;
    return c <= 159 || c >= 161;
}

// Expects ch on the first prefix letter. Skipping APrefix characters leaves ch on the opening
// quote, where both ways of reading begin.
void DB2Scanner::ReadPrefixed(TvxToken &AToken, int APrefix, int AKind, bool ANoDoubling)
{
    for (int i = 0; i < APrefix; ++i)
        ReadNextChar();
    AToken.SetKind(AKind);
    if (!ANoDoubling) {
        ReadQuoted(AToken, '\'');
        return;
    }
    // X'...': up to the next quote; a doubled quote ends the string.
    ReadNextChar(); // '
    for (;;) {
        // Text that runs out before the closing quote still yields a token, flagged as partial.
        if (ch == -1) {
            EndToken(AToken, AKind);
            AToken.SetPartial(true);
            return;
        }
        if (ch == '\'') {
            ReadNextChar();
            EndToken(AToken, AKind);
            return;
        }
        // A line break stays inside the string and its own token is dropped. Without the continue,
        // the character after the break would be skipped unexamined, even if it were the closing
        // quote.
        TvxToken eol;
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
}

void DB2Scanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    // Both look-aheads give -1 past the end, so a lone x or g there falls through to the name.
    const int next = PeekChar() < 0 ? -1 : LowerAt(pos + 1);
    const int afterNext = pos + 2 < fCharCount ? LowerAt(pos + 2) : -1;
    switch (AState) {
    case sX:
        if (next == '\'') {
            ReadPrefixed(AToken, 1, db2kHexString, true);
            return;
        }
        break;
    case sU:
        // Both characters must match: U'a' reads as the name U, followed by a plain string.
        if (next == 'x' && afterNext == '\'') {
            ReadPrefixed(AToken, 2, db2kUnicodeHexString, false);
            return;
        }
        break;
    case sN:
        if (next == '\'') {
            ReadPrefixed(AToken, 1, db2kGraphicString, false);
            return;
        }
        break;
    case sG:
        if (next == '\'') {
            ReadPrefixed(AToken, 1, db2kGraphicString, false);
            return;
        }
        if (next == 'x' && afterNext == '\'') {
            ReadPrefixed(AToken, 2, db2kGraphicString, false);
            return;
        }
        break;
    default: break;
    }
    // The cases above only peek, so the name still starts at its first letter, as in xmin.
    ReadIdentifier(AToken);
}
