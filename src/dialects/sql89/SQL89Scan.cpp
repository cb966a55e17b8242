#include "dialects/sql89/SQL89Scan.h"

#include <iterator>
#include <string>
#include <unordered_map>

namespace {

// The keyword list, in kind order: every keyword's kind is s89FirstKeyword
// plus its index here. "~" is last: the tilde is a word character, so a lone
// tilde arrives as a word and becomes the operator here.
const char16_t *const kKeywords[] = {
    u"avg", u"min", u"max", u"sum", u"count", u"like", u"between", u"in", u"integer", u"real", u"order", u"by",
    u"asc", u"desc", u"union", u"except", u"intersect", u"all", u"where", u"having", u"select", u"distinct",
    u"group", u"as", u"from", u"or", u"and", u"not", u"true", u"false", u"is", u"null", u"escape", u"exists",
    u"some", u"any", u"trim", u"both", u"leading", u"trailing", u"d", u"t", u"ts", u"guid", u"call", u"fn",
    u"case", u"when", u"then", u"else", u"end", u"int", u"smallint", u"double", u"precision", u"char",
    u"character", u"float", u"decimal", u"dec", u"numeric", u"cast", u"ada", u"c", u"cobol", u"committed",
    u"data", u"fortran", u"length", u"more", u"mumps", u"name", u"nullable", u"number", u"pascal", u"pli",
    u"repeatable", u"scale", u"serializable", u"type", u"uncommitted", u"unnamed", u"current_timestamp",
    u"current_user", u"session_user", u"system_user", u"~"};
static_assert(std::size(kKeywords) == s89KeywordCount, "one kind per keyword");
static_assert(s89Comma - s89FirstSymbol == asComma && s89LineComment == s89Comma + 1,
              "the symbols in the order of TvxAnsiSymbol");

// The longest keyword; longer words are never looked up.
constexpr int kLongestKeyword = 17;

// The hyphenated names, in kind order (alphabetical).
const char16_t *const kHyphenated[] = {
    u"catalog-name", u"character-set-catalog", u"character-set-name", u"character-set-schema", u"class-origin",
    u"collation-catalog", u"collation-name", u"collation-schema", u"column-name", u"command-function",
    u"condition-number", u"connection-name", u"constraint-catalog", u"constraint-name", u"constraint-schema",
    u"cursor-name", u"datetime-interval-code", u"datetime-interval-precision", u"dynamic-function",
    u"message-length", u"message-octet-length", u"message-text", u"returned-length", u"returned-octet-length",
    u"returned-sqlstate", u"row-count", u"schema-name", u"server-name", u"subclass-origin", u"table-name"};
static_assert(std::size(kHyphenated) == s89HyphenatedCount);

// The first parts of the hyphenated names, each with its names (a range of
// kHyphenated) and the name a run that stops while several still fit
// reports.
struct TFirstPart
{
    const char16_t *Text;
    int First, Count, Ambiguous;
};
const TFirstPart kFirstParts[] = {
    {u"catalog", 0, 1, 0},     {u"character", 1, 3, 2},  {u"class", 4, 1, 4},     {u"collation", 5, 3, 6},
    {u"column", 8, 1, 8},      {u"command", 9, 1, 9},    {u"condition", 10, 1, 10}, {u"connection", 11, 1, 11},
    {u"constraint", 12, 3, 13}, {u"cursor", 15, 1, 15},  {u"datetime", 16, 2, 16}, {u"dynamic", 18, 1, 18},
    {u"message", 19, 3, 21},   {u"returned", 22, 3, 22}, {u"row", 25, 1, 25},      {u"schema", 26, 1, 26},
    {u"server", 27, 1, 27},    {u"subclass", 28, 1, 28}, {u"table", 29, 1, 29}};
constexpr int kLongestFirstPart = 10;

// Words (identifiers, keywords and the hyphenated names) start in a state
// of their own.
constexpr int16_t kWordState = assFirstDialectState;

const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < s89KeywordCount; ++i)
            kinds.Add(kKeywords[i], s89FirstKeyword + i);
        return kinds;
    }();
    return index;
}

// The kind of a keyword given in lower case, or -1.
int LookupLowerCase(std::u16string_view AText)
{
    if (AText.empty() || AText.size() > size_t(kLongestKeyword))
        return -1;
    return KeywordIndex().FindLower(AText);
}

int LookupKeyword(QStringView AText)
{
    if (AText.isEmpty() || AText.size() > kLongestKeyword)
        return -1;
    // Plain ASCII words (nearly all) are lowered in place.
    char16_t ascii[kLongestKeyword];
    qsizetype i = 0;
    for (; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (c >= 128)
            break;
        ascii[i] = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
    }
    if (i == AText.size())
        return LookupLowerCase(std::u16string_view(ascii, size_t(i)));
    const QString lower = AText.toString().toLower();
    return LookupLowerCase(std::u16string_view(reinterpret_cast<const char16_t *>(lower.utf16()), size_t(lower.size())));
}

// The index of the first part written as AText (lower case), or -1.
int FindFirstPart(const char16_t *AText, int ALength)
{
    const std::u16string_view text(AText, static_cast<size_t>(ALength));
    for (int i = 0; i < static_cast<int>(std::size(kFirstParts)); ++i)
        if (text == kFirstParts[i].Text)
            return i;
    return -1;
}

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = s89QuotedIdentifier;
    k.String = s89String;
    k.QuestionParameter = s89QuestionParameter;
    k.ColonParameter = s89ColonParameter;
    k.AtParameter = s89AtParameter;
    k.ParameterQuoteOpeners = u"\"[";
    k.Integer = s89Integer;
    k.Real = s89Real;
    k.HexNumber = s89HexNumber;
    k.Identifier = s89Identifier;
    k.FirstSymbol = s89FirstSymbol;
    k.LineComment = s89LineComment;
    k.BlockComment = s89BlockComment;
    k.Unknown = s89Unknown;
    return k;
}

template <size_t N>
std::vector<QString> ToStrings(const char16_t *const (&AWords)[N])
{
    std::vector<QString> result;
    result.reserve(N);
    for (const char16_t *w : AWords)
        result.push_back(QString::fromUtf16(w));
    return result;
}

} // namespace

SQL89Scanner::SQL89Scanner() : TvxAnsiScanner(ScannerKinds()) {}

const std::vector<QString> &SQL89Scanner::Keywords()
{
    static const std::vector<QString> words = ToStrings(kKeywords);
    return words;
}

const std::vector<QString> &SQL89Scanner::HyphenatedWords()
{
    static const std::vector<QString> words = ToStrings(kHyphenated);
    return words;
}

int SQL89Scanner::KeywordKind(QStringView AText)
{
    return LookupKeyword(AText);
}

const TvxTokenTable &SQL89Scanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"integer", s89Integer},
            {"real", s89Real},
            {"hex number", s89HexNumber},
            {"identifier", s89Identifier},
            {"quoted identifier", s89QuotedIdentifier},
            {"string", s89String},
            {"question parameter", s89QuestionParameter},
            {"colon parameter", s89ColonParameter},
            {"at parameter", s89AtParameter},
            {"line comment", s89LineComment},
            {"block comment", s89BlockComment},
            {"unknown character", s89Unknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        const auto &words = Keywords();
        for (int i = 0; i < s89KeywordCount; ++i)
            t.AddKeyword(words[i], s89FirstKeyword + i);
        const auto &hyphenated = HyphenatedWords();
        for (int i = 0; i < s89HyphenatedCount; ++i)
            t.AddSymbol(hyphenated[i], s89FirstHyphenated + i);
        AddSymbols(t, s89FirstSymbol);
        // "~" is a keyword of the list that the grammar writes as a symbol.
        t.AddSymbol(QStringLiteral("~"), LookupKeyword(u"~"));
        return t;
    }();
    return table;
}

// Every character but the control characters up to the space, the no-break
// space, the quotes and the ASCII punctuation other than "$", "_" and "~".
bool SQL89Scanner::IsIdentChar(int c) const
{
    if (c < 0)
        return false;
    if (c == 0)
        return true;
    if (c <= 32 || c == 160)
        return false;
    if (c >= 128)
        return true;
    return QChar(char16_t(c)).isLetterOrNumber() || c == '$' || c == '_' || c == '~' || c == 127;
}

void SQL89Scanner::InitStartTable()
{
    InitAnsiStartTable();
    // No END-EXEC here: "e" starts a word like every other letter.
    start->SetDefaultState(kWordState);
    start->SetItems(u'e', kWordState);
}

void SQL89Scanner::CheckKeyword(TvxToken &Token)
{
    const int kind = LookupKeyword(Token.view());
    if (kind >= 0)
        Token.SetKind(kind);
}

void SQL89Scanner::ReadWord(TvxToken &AToken)
{
    // The word in lower case (the scanner reads lower-cased characters), as
    // far as the longest keyword goes.
    char16_t head[kLongestKeyword];
    int n = 0;
    while (IsIdentCharFast(ch)) {
        if (n < kLongestKeyword)
            head[n] = char16_t(ch);
        ++n;
        ReadNextChar();
    }
    if (n == 0) { // never stop without consuming a character
        ReadNextChar();
        EndToken(AToken, s89Unknown);
        return;
    }
    // "row--" is the word and a comment, not the start of a hyphenated name.
    if (ch == '-' && n <= kLongestFirstPart && PeekChar() != '-') {
        const int part = FindFirstPart(head, n);
        if (part >= 0) {
            ReadHyphenated(AToken, part);
            return;
        }
    }
    const int keyword = n <= kLongestKeyword ? LookupLowerCase(std::u16string_view(head, size_t(n))) : -1;
    EndToken(AToken, keyword >= 0 ? keyword : s89Identifier);
}

void SQL89Scanner::ReadHyphenated(TvxToken &AToken, int AFirstPart)
{
    const TFirstPart &part = kFirstParts[AFirstPart];
    size_t matched = std::char_traits<char16_t>::length(part.Text);
    // The names of the first part that the run read so far still fits.
    bool fits[3] = {true, true, true};
    for (;;) {
        int fitting = 0;
        int last = part.Ambiguous;
        bool goesOn = false;
        for (int i = 0; i < part.Count; ++i) {
            if (!fits[i])
                continue;
            const std::u16string_view name(kHyphenated[part.First + i]);
            if (name.size() == matched) { // a complete name ends the token
                EndToken(AToken, s89FirstHyphenated + part.First + i);
                return;
            }
            ++fitting;
            last = part.First + i;
            if (ch >= 0 && name[matched] == char16_t(ch))
                goesOn = true;
            else
                fits[i] = false;
        }
        if (!goesOn) {
            // Stopped short: the kind of the one name the run fits, or the
            // first part's choice when several still fit.
            EndToken(AToken, s89FirstHyphenated + (fitting == 1 ? last : part.Ambiguous));
            AToken.SetPartial(true);
            return;
        }
        ReadNextChar();
        ++matched;
    }
}

void SQL89Scanner::ReadDialectToken(TvxToken &AToken, int)
{
    ReadWord(AToken);
}
