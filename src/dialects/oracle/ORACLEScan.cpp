/*
 * Reads Oracle SQL text into tokens on top of the shared ANSI scanner. The constructor hands the
 * base a set of token kinds and a keyword index, and InitStartTable maps the first character of a
 * token to a state. The states from sN on reach ReadDialectToken, which reads the token itself or
 * goes back to the shared readers for names, numbers and parameters. Keyword kinds, the token
 * table and the keyword index all rest on one list, whose order must match the enum in the header.
 */
#include "dialects/oracle/ORACLEScan.h"

#include <utility>

#include "platform/Exception.h"

namespace {

// The keyword list, in kind order: ORACLE.keywords (also the resource
// ":/KEYWORDS/ORACLE"), made an initialiser at configure time. Every
// keyword's kind is otkFirstKeyword plus its line's index there.
constexpr const char16_t *kKeywords[] = {
#include "ORACLEKeywords.inc"
};
// The symbol kinds start right after the keywords, at otkFirstKeyword + 311, so a keyword added
// without raising otkKeywordCount would run into otkSemicolon. This check stops the build instead.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == otkKeywordCount, "one kind per keyword");
static_assert(otkComma - otkFirstSymbol == asComma, "the shared symbols in the order of TvxAnsiSymbol");

// Given both to the scanner and to KeywordKind as the length limit of a lookup, so it must be no
// less than the length of the longest entry in the list.
constexpr int kLongestKeyword = 24;

// The start states of the dialect beyond the shared ones.
enum TStartState : int16_t {
    sN = assFirstDialectState, // N'...', NQ'...' or a name
    sQ,                        // Q'...' or a name
    sNumber,                   // a number, 2.5f and 1d with their suffix
    sAmpersand,                // &name
    sEqual,                    // "=" or "=>"
    sAt,                       // "@"
    sLBracket,                 // "["
    sRBracket,                 // "]"
};

// Built on the first call and kept until the program ends, because scanners hold a pointer to it
// through their token kinds.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < otkKeywordCount; ++i)
            kinds.Add(kKeywords[i], otkFirstKeyword + i);
        return kinds;
    }();
    return index;
}

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = otkQuotedIdentifier;
    k.String = otkString;
    k.QuestionParameter = otkQuestionParameter;
    k.ColonParameter = otkColonParameter;
    k.ParameterQuoteOpeners = u"\"";
    k.Integer = otkInteger;
    k.Real = otkReal;
    k.HexNumber = otkHexNumber;
    k.Identifier = otkIdentifier;
    k.FirstSymbol = otkFirstSymbol;
    k.LineComment = otkLineComment;
    k.BlockComment = otkBlockComment;
    k.NestedBlockComments = false;
    k.Unknown = otkUnknown;
    k.Keywords = &KeywordIndex();
    k.LongestKeyword = kLongestKeyword;
    return k;
}

} // namespace

ORACLEScanner::ORACLEScanner() : TvxAnsiScanner(ScannerKinds())
{
    // A name that starts with N or Q, but not N'...', NQ'...' or Q'...', is
    // read ahead as a plain word (the shared tables keep the starts of the
    // dialect's states).
    TvxPlainTables &plain = MakePlainTables();
    plain.SetAfter("qQ", TvxPlainTables::AfterOperator);
    plain.SetWord('n', TvxPlainTables::AfterQuote | TvxPlainTables::AfterOperator);
    plain.SetWord('q', TvxPlainTables::AfterQuote);
}

const std::vector<QString> &ORACLEScanner::Keywords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> result;
        result.reserve(otkKeywordCount);
        for (const char16_t *w : kKeywords)
            result.push_back(QString::fromUtf16(w));
        return result;
    }();
    return words;
}

int ORACLEScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

// Built once from three sources: the token classes, the keywords and the symbols. The keyword loop
// relies on Keywords() being in kind order, so word i gets the kind otkFirstKeyword + i.
const TvxTokenTable &ORACLEScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"integer", otkInteger},
            {"real", otkReal},
            {"hex number", otkHexNumber},
            {"identifier", otkIdentifier},
            {"quoted identifier", otkQuotedIdentifier},
            {"string", otkString},
            {"nstring", otkNString},
            {"question parameter", otkQuestionParameter},
            {"colon parameter", otkColonParameter},
            {"ampersand parameter", otkAmpersandParameter},
            {"line comment", otkLineComment},
            {"block comment", otkBlockComment},
            {"unknown character", otkUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        const auto &words = Keywords();
        for (int i = 0; i < otkKeywordCount; ++i)
            t.AddKeyword(words[i], otkFirstKeyword + i);
        AddSymbols(t, otkFirstSymbol);
        const std::pair<const char *, int> own[] = {
            {"=>", otkArrow},
            {"@", otkAt},
            {"[", otkLBracket},
            {"]", otkRBracket},
        };
        for (const auto &s : own)
            t.AddSymbol(QString::fromLatin1(s.first), s.second);
        return t;
    }();
    return table;
}

void ORACLEScanner::InitStartTable()
{
    // The default comes first and the later calls override it, so a letter without an entry of its
    // own starts a name.
    start->SetDefaultState(assIdentifier);
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    SetSymbolStarts(assSymbol);
    // Set after the shared symbols so that this choice wins: "%" has a symbol kind but starts no
    // token. "#", "$" and "_" may go on a name, as IsIdentChar says, but not begin one.
    for (char16_t c : {u'#', u'$', u'%', u'\\', u'^', u'_', u'`'})
        start->SetItems(c, assNoToken);
    start->SetItems(u'"', assQuote);
    start->SetItems(u'\'', assString);
    // Numbers are read here, not ahead: 2.5f and 1d take their suffix.
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, sNumber);
    start->SetItems(u'?', assQuestion);
    start->SetItems(u':', assColon);
    start->SetItems(u'&', sAmpersand);
    start->SetItems(u'=', sEqual);
    start->SetItems(u'@', sAt);
    start->SetItems(u'[', sLBracket);
    start->SetItems(u']', sRBracket);
    // Only the lower case letters are entered, as the state is looked up by the lower-cased
    // character.
    start->SetItems(u'n', sN);
    start->SetItems(u'q', sQ);
}

// A negative value is the end of the text. Above 127 every character counts as part of a name
// except 160, the no-break space, which InitStartTable treats as a blank.
bool ORACLEScanner::IsIdentChar(int c) const
{
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '#' || c == '$' || (c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || c == '~' || c == 127;
    return c != 160;
}

// For NQ'...' the caller has already read the N, so both forms arrive here at the Q. In q'[it's]'
// the quote after "it" stays in the text, because no "]" stands before it.
void ORACLEScanner::ReadAlternativeQuoted(TvxToken &AToken, int AKind)
{
    ReadNextChar(); // Q
    ReadNextChar(); // '
    // The delimiter: any character but a blank; "[", "{", "<" and "(" are
    // closed by their pair. Without one the text is partial.
    const int open = pos < fCharCount ? fChars[pos] : -1;
    if (open == -1 || IsSpaceChar(open) || open == '\r' || open == '\n') {
        EndToken(AToken, AKind);
        AToken.SetPartial(true);
        return;
    }
    // A delimiter without a pair closes itself, so q'!a!b!' ends at the last "!" and not at the
    // one before b, which no quote follows.
    const int close = open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open == '(' ? ')' : open;
    ReadNextChar();
    for (;;) {
        if (ch == -1) {
            EndToken(AToken, AKind);
            AToken.SetPartial(true);
            return;
        }
        // Compares the character as written, not the lower-cased ch, so a letter used as delimiter
        // closes only in its own case.
        if (fChars[pos] == close && PeekChar() == '\'') {
            ReadNextChar();
            ReadNextChar();
            EndToken(AToken, AKind);
            return;
        }
        TvxToken eol;
        // The line end has been read by then, so reading one more character would skip the first
        // one of the next line.
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
}

void ORACLEScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sN:
        if (PeekChar() == '\'') {
            ReadNextChar(); // N
            // The kind is set beforehand because ReadQuoted is given only the quote character.
            AToken.SetKind(otkNString);
            ReadQuoted(AToken, '\'');
            return;
        }
        // PeekChar covers the second character only, so the third one needs its own check against
        // the end of the text.
        if ((PeekChar() == 'q' || PeekChar() == 'Q') && pos + 2 < fCharCount && fChars[pos + 2] == '\'') {
            ReadNextChar(); // N
            ReadAlternativeQuoted(AToken, otkNString);
            return;
        }
        ReadIdentifier(AToken);
        return;
    case sNumber:
        // A BINARY_FLOAT or BINARY_DOUBLE number: f or d straight after the
        // digits (2.5f, 1e3d, 7D), where no name character follows.
        ReadNumber(AToken);
        // In "1day" the d is followed by a name character, so the number stays the integer 1 and
        // "day" is read as the next token. In "7D" nothing follows, and the token grows by the
        // letter and turns from integer to real.
        if ((AToken.kind() == otkInteger || AToken.kind() == otkReal) && !AToken.partial() &&
            (ch == 'f' || ch == 'd') && !IsIdentChar(LowerAt(pos + 1))) {
            ReadNextChar();
            EndToken(AToken, otkReal);
        }
        return;
    case sQ:
        if (PeekChar() == '\'') {
            ReadAlternativeQuoted(AToken, otkString);
            return;
        }
        ReadIdentifier(AToken);
        return;
    case sAmpersand: ReadParameter(AToken, otkAmpersandParameter, false, Kinds().ParameterQuoteOpeners); return;
    case sEqual:
        ReadNextChar();
        if (ch == '>') {
            ReadNextChar();
            EndToken(AToken, otkArrow);
            return;
        }
        EndToken(AToken, otkEqual);
        return;
    case sAt:
        ReadNextChar();
        EndToken(AToken, otkAt);
        return;
    case sLBracket:
        ReadNextChar();
        EndToken(AToken, otkLBracket);
        return;
    case sRBracket:
        ReadNextChar();
        EndToken(AToken, otkRBracket);
        return;
    default: ReadIdentifier(AToken); return;
    }
}
