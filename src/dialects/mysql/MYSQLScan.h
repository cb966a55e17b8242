#pragma once
// Scanners of the MySQL dialect: MYSQLScanner for a server in its default
// quoting mode, where text in double quotes is a string, and
// MYSQLANSIScanner for a server that runs with ANSI_QUOTES, where it is a
// name (a parameter prefix may then take a double-quoted name as well).
// Everything else they read alike: backquoted names, strings in which a
// backslash escapes the next character, "#", "--" and nesting "/* */"
// comments, hexadecimal numbers (0x1F), the parameters @name, ?name, :name
// and &name, and MySQL's operators (<=>, :=, ->, ->>, <<, >>, &&, ||, ^, ~).
// Letter case never matters for keywords; token texts stay as written.
//
// The kind numbers are fixed: the grammar, the provider's string kinds and
// the editor's colouring share them.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

enum TMYSQLTokenKind : int {
    mykEof = vxTokenEof,
    mykEol = vxTokenEol,
    mykSpace = vxTokenSpace,
    mykInteger = 3,
    mykReal = 4,
    mykIdentifier = 5,
    mykBackquotedIdentifier = 6,   // `name`
    mykDoubleQuotedIdentifier = 7, // "name" (ANSI_QUOTES only)
    mykHexNumber = 8,              // 0x1F
    mykString = 9,                 // 'text', and "text" without ANSI_QUOTES
    mykQuestionParameter = 10,
    mykColonParameter = 11,
    mykAtParameter = 12,
    mykAmpersandParameter = 13,
    // Keywords avg ... timestamp take 14 to 251 (MYSQLScanner::Keywords()).
    mykFirstKeyword = 14,
    mykLineComment = 252,
    mykHashComment = 253,
    mykBlockComment = 254,
    mykSemicolon = 255,
    mykRecursive = 256,
    mykComma = 257,
    mykLParen = 258,
    mykRParen = 259,
    // window ... rollup: 260 to 277.
    mykStar = 278,
    mykDotStar = 279,
    mykLateral = 280,
    mykFull = 281,
    mykConcat = 282,    // "||"
    mykAndAnd = 283,    // "&&"
    mykEqual = 284,     // "="
    // escape ... any: 285 to 292.
    mykPlus = 293,
    mykMinus = 294,
    mykAssign = 295,    // ":="
    mykSlash = 296,
    mykPercent = 297,
    mykBar = 298,       // a lone "|"
    mykAmpersand = 299, // a lone "&"
    mykShiftLeft = 300,
    mykShiftRight = 301,
    mykCaret = 302,
    mykTilde = 303,
    mykArrow = 304,       // "->"
    mykDoubleArrow = 305, // "->>"
    // position ... isoww: 306 to 349.
    mykLBrace = 350,
    mykT = 351,
    mykTS = 352,
    mykRBrace = 353,
    mykGuid = 354,
    mykQuestionEqual = 355, // "?="
    // fn ... cast: 356 to 377.
    mykDot = 378,
    // f_connections ... localtimestamp: 379 to 417.
    mykNotEqual = 418,   // "<>"
    mykBangEqual = 419,  // "!=" (a lone "!" is a partial one)
    mykLessEqual = 420,
    mykNotGreater = 421, // "!>"
    mykLess = 422,
    mykGreaterEqual = 423,
    mykNotLess = 424,    // "!<"
    mykGreater = 425,
    mykNullSafeEqual = 426, // "<=>"
    mykUnknown = 427,       // a character that starts no token
    // except, intersect: 428, 429.
    mykKindCount = 430
};

class MYSQLScanner : public TvxAnsiScanner
{
public:
    MYSQLScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols and the token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case, each with its kind.
    static const std::vector<std::pair<QString, int>> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    MYSQLScanner(bool AAnsiQuotes, bool ABackslashEscapes);

    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    void ReadDialectToken(TvxToken &AToken, int AState) override;
    // At a digit: a number, or the name that a run of name characters
    // starting with a digit is when it is no number (1abc, 0X1F, 0b12).
    void ReadNumber(TvxToken &AToken) override;

private:
    // A quoted string: a doubled quote or a quote after a backslash does not
    // end it while more text follows (see the body).
    void ReadString(TvxToken &AToken, int AQuote);
    void ReadParameterToken(TvxToken &AToken);
    void ReadOperator(TvxToken &AToken);
    void ReadHashComment(TvxToken &AToken);

    bool fAnsiQuotes;
    bool fBackslashEscapes;
};

// The scanner of a server running with ANSI_QUOTES: "name" is an identifier.
class MYSQLANSIScanner : public MYSQLScanner
{
public:
    MYSQLANSIScanner();
};

// The two scanners again for a server running with NO_BACKSLASH_ESCAPES,
// where a backslash in a string is an ordinary character.
class MYSQLNoEscapesScanner : public MYSQLScanner
{
public:
    MYSQLNoEscapesScanner();
};

class MYSQLANSINoEscapesScanner : public MYSQLScanner
{
public:
    MYSQLANSINoEscapesScanner();
};
