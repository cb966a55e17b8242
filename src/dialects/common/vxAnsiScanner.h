#pragma once
// The reading routines that the scanners of the ANSI-shaped dialects share:
// comments, quoted texts, numbers, parameters and the END-EXEC word. A
// dialect scanner derives from TvxAnsiScanner, names its token kinds once
// (TvxAnsiTokenKinds) and its identifier characters, and keeps only its own
// start table and the dispatch of its NextToken.
//
// The routines run at the current character (lower-cased, as the base
// scanner keeps it) and close the token they read; none of them raises: bad
// input gives partial tokens.

#include "core/vxScanner.h"

#include <QStringView>

#include <string>
#include <unordered_map>

// The symbols of the ANSI dialects, in the order of their kinds: a dialect
// gives them the kinds FirstSymbol + index.
enum TvxAnsiSymbol : int {
    asSemicolon,    // ";"
    asLParen,       // "("
    asRParen,       // ")"
    asStar,         // "*"
    asEqual,        // "="
    asDotStar,      // ".*"
    asPlus,         // "+"
    asMinus,        // "-"
    asConcat,       // "||"
    asSlash,        // "/"
    asPercent,      // "%"
    asLBrace,       // "{"
    asRBrace,       // "}"
    asQuestionEqual, // "?="
    asNotEqual,     // "<>"
    asBangEqual,    // "!="
    asLessEqual,    // "<="
    asNotGreater,   // "!>"
    asLess,         // "<"
    asGreaterEqual, // ">="
    asNotLess,      // "!<"
    asGreater,      // ">"
    asDot,          // "."
    asComma,        // ","
    asSymbolCount
};

// The start states of the characters the shared routines read
// (InitAnsiStartTable, NextToken); a dialect numbers states of its own from
// assFirstDialectState on.
enum TvxAnsiStartState : int16_t {
    assIdentifier = 0, // the default: every character without an entry
    assSpace,
    assNoToken,
    assQuote,
    assString,
    assSymbol,
    assNumber,
    assQuestion,
    assColon,
    assAt,
    assEndExec,
    assFirstDialectState
};

// The kinds the shared routines give their tokens.
struct TvxAnsiTokenKinds
{
    // Tokens of the shared start states (NextToken).
    int QuotedIdentifier = -1;
    int String = -1;
    int QuestionParameter = -1;
    int ColonParameter = -1;
    int AtParameter = -1;
    // The characters that open a quoted parameter name (closed by the same
    // character, "[" by "]").
    const char16_t *ParameterQuoteOpeners = u"\"";
    int Integer = -1;
    int Real = -1;
    int HexNumber = -1; // -1: "0x" starts no number (0 then an identifier)
    int Identifier = -1;
    int FirstSymbol = -1; // the kind of ";"; the others follow as TvxAnsiSymbol
    // Where the dialect numbers its symbols in an order of its own: the kind
    // of each TvxAnsiSymbol, -1 for one the dialect does not have (FirstSymbol
    // is then not used).
    const int *SymbolKinds = nullptr;
    int EndExec = -1;     // END-EXEC
    int LineComment = -1;
    int BlockComment = -1;
    // "--" starts a comment only before a blank, a control character or the
    // end of the text (MySQL: 5--1 is 5 - -1).
    bool DashCommentNeedsBlank = false;
    // "/*!" and "/*M!" open no comment but text the server runs (MySQL):
    // the whole of it is one Unknown token, which no rule takes.
    bool ExecutableComments = false;
    // A "/*" inside a block comment opens a nested one, which its own "*/"
    // closes (SQL Server, DB2, the standard); where the server ends a comment
    // at its first "*/" (MySQL, Oracle, Firebird, SQLite) this is false.
    bool NestedBlockComments = true;
    int Unknown = -1; // a character that starts no token
    // The dialect's keywords (lower case) and the length of the longest:
    // CheckKeyword gives an identifier the kind of its keyword. A dialect
    // without them overrides CheckKeyword.
    const TvxKeywordIndex *Keywords = nullptr;
    int LongestKeyword = 0;
};

class TvxAnsiScanner : public TvxBaseScanner
{
public:
    // Adds the symbols to a token table with the kinds AFirstSymbol + index.
    static void AddSymbols(TvxTokenTable &ATable, int AFirstSymbol);
    // The kind of AText in a keyword index of lower-case texts, -1 when it is
    // none (or longer than ALongest characters).
    static int FindKeyword(const TvxKeywordIndex &AIndex, QStringView AText, int ALongest)
    {
        return AIndex.Find(AText, ALongest);
    }

protected:
    explicit TvxAnsiScanner(const TvxAnsiTokenKinds &AKinds) : fKinds(AKinds) {}

    // An identifier becomes the keyword of its text (TvxAnsiTokenKinds::Keywords).
    void CheckKeyword(TvxToken &AToken) override;

    // Whether the (lower-cased) character continues an identifier.
    virtual bool IsIdentChar(int c) const = 0;
    // The same answer, from a table for the characters below 128.
    bool IsIdentCharFast(int c) const
    {
        return static_cast<unsigned>(c) < 128u ? (fCharClass[c] & ccIdentLower) != 0 : IsIdentChar(c);
    }
    // The character tables and the plain-token tables (MakePlainTables),
    // to which a dialect's override adds the starts of its own states.
    void InitCharTables() override;
    // The identifier characters of the ANSI dialects: letters, digits, "_",
    // "$", code 0 and the codes from 126 to 159 and from 161 on.
    static bool IsAnsiIdentChar(int c);

    // The start table of the ANSI dialects: whitespace, the characters that
    // start no token ("#", "&", "[", "]", "^", "\", "`"), double-quoted
    // identifiers, strings, the symbols, numbers, the three parameter
    // prefixes and "e" (END-EXEC); every other character starts an
    // identifier.
    void InitAnsiStartTable();
    // Line breaks, comments, the end of the text and the tokens of the
    // shared start states; a dialect's own state goes to ReadDialectToken.
    TvxToken NextToken() override;
    // Reads a block of tokens at a time, the plain ones without the
    // dispatch (see TvxBaseScanner::ReadAheadWith).
    void ReadAhead(int AFrom) override;
    // The token of a start state from assFirstDialectState on (by default
    // an identifier).
    virtual void ReadDialectToken(TvxToken &AToken, int AState);

    static bool IsSpaceChar(int c) { return (c >= 1 && c <= 9) || c == 11 || c == 12 || (c >= 14 && c <= 32) || c == 160; }
    static bool IsDigit(int c) { return c >= '0' && c <= '9'; }
    static bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

    // At "--" or "/*": reads the comment into AToken (begun here) and
    // answers true; anything else reads nothing and answers false. A block comment nests
    // (where fKinds.NestedBlockComments) and counts its line breaks; one left open at the end of the text is
    // partial, so no parse steps over the text it swallowed.
    bool ReadComment(TvxToken &AToken)
    {
        if (!IsCommentStart())
            return false;
        AToken = BeginToken();
        return ReadCommentAt(AToken);
    }
    // A run of whitespace characters.
    void ReadSpace(TvxToken &AToken, int AKind)
    {
        // Plain whitespace straight from the text (the code 0 after it stops
        // the run); from code 128 on the slow way.
        int p = pos;
        for (;;) {
            const char16_t c = fChars[p];
            if (c >= 128 || !(fCharClass[c] & ccSpace))
                break;
            ++p;
        }
        MoveTo(p);
        if (ch >= 128)
            while (IsSpaceChar(ch))
                ReadNextChar();
        EndToken(AToken, AKind);
    }
    // At the opening character: reads to the closing one; a doubled closing
    // character stays in the text; partial at the end of the text. The token
    // keeps the kind it was given.
    void ReadQuoted(TvxToken &AToken, int AClose);
    // At a digit: an integer, a real (fraction and/or exponent) or, after
    // "0x" where the dialect has hexadecimal numbers, one of them (partial
    // without hexadecimal digits). A dialect whose numbers differ reads
    // them itself.
    virtual void ReadNumber(TvxToken &AToken);
    // At the first character after "." when it is a digit: the real .5.
    void ReadFraction(TvxToken &AToken);
    // At the prefix character of a parameter: a name of identifier
    // characters, a quoted name when the next character is one of
    // AQuoteOpeners (closed by the same character, "[" by "]"), "?=" when
    // AAllowEqual, else the bare prefix.
    void ReadParameter(TvxToken &AToken, int AKind, bool AAllowEqual, QStringView AQuoteOpeners);
    // At the first character of a symbol ("!", "<", ">", "|", "(", ")", "*",
    // "+", ",", ";", "=", "%", "{", "}", "-", "/", "."): the longest symbol
    // there; ".5" is a real; a lone "!" or "|" is a partial "!=" or "||".
    void ReadSymbol(TvxToken &AToken);
    // Marks the symbol's first characters in the start table with AState.
    void SetSymbolStarts(int16_t AState);
    // A run of identifier characters; then the dialect's keyword check.
    void ReadIdentifier(TvxToken &AToken);
    // At "e": an identifier, except that exactly "end-" starts END-EXEC
    // (partial unless "exec" follows).
    void ReadIdentifierOrEndExec(TvxToken &AToken);

    const TvxAnsiTokenKinds &Kinds() const { return fKinds; }

private:
    int Symbol(TvxAnsiSymbol ASymbol) const
    {
        return fKinds.SymbolKinds ? fKinds.SymbolKinds[ASymbol] : fKinds.FirstSymbol + ASymbol;
    }
    bool IsCommentStart() const
    {
        return (ch == '-' && PeekChar() == '-' && IsDashComment()) || (ch == '/' && PeekChar() == '*');
    }
    // At "--": whether it starts a comment. Where it needs a blank after
    // it, a rule of dashes to the end of the line is one too (as script
    // files write them between statements).
    bool IsDashComment() const
    {
        if (!fKinds.DashCommentNeedsBlank)
            return true;
        int p = pos + 2;
        const int after = p < fCharCount ? fChars[p] : -1;
        if (after <= ' ' || after == 127)
            return true;
        while (p < fCharCount && fChars[p] == '-')
            ++p;
        return p == fCharCount || fChars[p] == '\r' || fChars[p] == '\n';
    }
    // With AToken begun at the current character: at "--" or "/*" as
    // ReadComment, else false (nothing read).
    bool ReadCommentAt(TvxToken &AToken);
    // NextToken's work on a token begun at the current character.
    inline void ScanToken(TvxToken &AToken);
    // ReadIdentifier's work, for the dispatch to inline.
    inline void ScanIdentifier(TvxToken &AToken);
    void ReadDigits();
    void ReadExponent(TvxToken &AToken);
    // The plain-token tables from the start table and the identifier
    // characters (InitCharTables); a dialect adds its own starts after.
    void InitPlainTables();

    TvxAnsiTokenKinds fKinds;
    // Classes of the characters below 128 (InitCharTables).
    enum : uint8_t {
        ccIdentLower = 1, // IsIdentChar of the character
        ccSpace = 2,      // IsSpaceChar
    };
    uint8_t fCharClass[128] = {};
    // Each character below 128 that continues an identifier (IsIdentChar of
    // it in lower case), lower-cased; 0 for the others and for code 0.
    uint8_t fIdentLower[128] = {};
    // The start state of each character below 128, by its lower-case code
    // (as the start table answers), with line breaks and the first
    // characters of comments taken out (see NextToken).
    int16_t fAsciiState[128] = {};
    static constexpr int16_t kLineBreakState = -1; // CR, LF
    static constexpr int16_t kCommentState = -2;   // "-", "/": a comment, else their start state
};
