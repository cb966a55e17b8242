#pragma once
// Scanner of the PostgreSQL dialect.
//
// Besides the usual tokens it reads what PostgreSQL text has of its own:
// strings with the prefixes B'…' (bits), E'…' (backslash escapes), U&'…'
// (Unicode escapes) and 0x'…' (hexadecimal), dollar-quoted strings
// ($tag$…$tag$), runs of operator characters (||, ~~, @>, ->>, …) as one
// token, nesting block comments, "::" casts and the parameters ?name, :name
// and @name. Letter case never matters for keywords and prefixes; token texts
// stay as written.
//
// The kind numbers are fixed: the grammar, the provider's string kinds and
// the editor's colouring share them. Keywords take the kinds from 16 on in
// the order of KeywordTexts(), stepping over the kinds of the symbols and
// comments listed below.

#include "core/vxScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

enum TPGSQLTokenKind : int {
    pgkEof = vxTokenEof,
    pgkEol = vxTokenEol,
    pgkSpace = vxTokenSpace,
    pgkIdentifier = 3,       // a plain name (also $1: "$" is a name character)
    pgkQuotedIdentifier = 4, // "name"
    pgkInteger = 5,
    pgkReal = 6,             // a fraction, an exponent or both
    pgkHexString = 7,        // 0x'1f'
    pgkBitString = 8,        // B'0101'
    pgkEscapeString = 9,     // E'…'
    pgkUnicodeString = 10,   // U&'…'
    pgkString = 11,          // '…', $tag$…$tag$ or three backquotes
    pgkOperator = 12,        // a run of operator characters that is no keyword
    pgkQuestionParameter = 13,
    pgkColonParameter = 14,
    pgkAtVariable = 15,
    pgkFirstKeyword = 16,    // "=" (the first entry of the keyword list)
    pgkEqual = 16,
    pgkGreater = 17,
    pgkLess = 18,
    pgkLessEqual = 19,
    pgkGreaterEqual = 20,
    pgkNotEqual = 21,        // "<>"
    pgkBangEqual = 22,       // "!="
    pgkLineComment = 129,
    pgkBlockComment = 130,
    pgkSemicolon = 131,
    pgkComma = 132,
    pgkLParen = 134,
    pgkRParen = 135,
    pgkStar = 157,
    pgkPlus = 161,
    pgkMinus = 162,
    pgkSlash = 163,
    pgkPercent = 164,
    pgkCaret = 165,
    pgkLBracket = 166,
    pgkColon = 167,
    pgkRBracket = 168,
    pgkCast = 172,           // "::"
    pgkDot = 173,
    pgkDollar = 174,         // a "$" that opens no dollar quote and no name
    pgkDotStar = 175,
    pgkLBrace = 179,
    pgkRBrace = 183,
    pgkQuestionEqual = 185,
    pgkLastKeyword = 559,
    pgkUnknown = 560,        // a character that starts no token (the backslash)
    pgkKindCount
};

class PGSQLScanner : public TvxBaseScanner
{
public:
    PGSQLScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them.
    static const TvxTokenTable &TokenTable();
    // The keyword list, lower case, in kind order (operators, ":" and "$"
    // among the words).
    static const std::vector<QString> &KeywordTexts();
    // The kind of the keyword entry i of KeywordTexts().
    static int KeywordKindAt(int AIndex);
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void CheckKeyword(TvxToken &AToken) override;
    TvxToken NextToken() override;
    void InitStartTable() override;
    // The plain-token tables (TvxBaseScanner::ReadPlainTokens).
    void InitCharTables() override;

private:
    // At a single quote or "$": a string; false (nothing read) when a "$"
    // opens no dollar quote.
    bool ReadStringOrDollarQuote(TvxToken &AToken);
    // At "-": a comment from "--" to the end of the line.
    bool ReadLineComment(TvxToken &AToken);
    // At "/": a nesting block comment.
    bool ReadBlockComment(TvxToken &AToken);
    void ReadIdentifierRun(TvxToken &AToken);
    void ReadOperatorRun(TvxToken &AToken);
    void ReadNumber(TvxToken &AToken);
    void ReadExponent(TvxToken &AToken);
    // Ends a number token of AKind at ch, or an unknown token over the name
    // characters that follow it straight on.
    void EndNumber(TvxToken &AToken, int AKind);
    // After the opening quote: to the closing one, a doubled quote staying
    // in the text; with ABackslash a backslash escapes the next character.
    void ReadQuotedBody(TvxToken &AToken, int AQuote, bool ABackslash);
    // A parameter name after "?", ":" or "@": a run of name characters or a
    // double-quoted name.
    bool ReadParameterName(TvxToken &AToken, int AKind);
};
