#pragma once
// Scanner of the Sybase dialect (SQL Anywhere and Adaptive Server
// Enterprise). It reads as the MS SQL Server scanner does (bracketed and
// double-quoted names, 0x numbers, "@" variables, "?" and ":" parameters,
// nesting comments), with these differences: there are no national strings
// (N'x' is the name N and a string), "||" is the concatenation symbol and "|"
// alone the bitwise or, no operator takes a trailing "=" ("+=" is "+" and
// "="), "::" is two colon parameters, and "~" is a name character: a lone "~"
// is the keyword "~" (the bitwise not), "~a" one name. Letter case never
// matters for keywords; token texts stay as written.

#include <QString>
#include <QStringView>

#include <vector>

#include "dialects/common/vxAnsiScanner.h"

// Token kinds of the Sybase dialect. Every keyword has a kind of its own, from
// stkFirstKeyword on in the order of Sybase.keywords; the symbols follow the
// keywords: first those of TvxAnsiSymbol in its order, then the dialect's own.
enum TSybaseTokenKind : int {
    stkEof = vxTokenEof,
    stkEol = vxTokenEol,
    stkSpace = vxTokenSpace,
    stkInteger = 3,
    stkReal,
    stkIdentifier,
    stkBracketedIdentifier,
    stkQuotedIdentifier,
    stkHexNumber,
    stkString,
    stkQuestionParameter,
    stkColonParameter,
    stkVariable, // @name, @@name, @[name], a lone @
    stkFirstKeyword,
    stkKeywordCount = 183,
    stkFirstSymbol = stkFirstKeyword + stkKeywordCount,
    stkSemicolon = stkFirstSymbol, // ";"
    stkLParen,                     // "("
    stkRParen,                     // ")"
    stkStar,                       // "*"
    stkEqual,                      // "="
    stkDotStar,                    // ".*"
    stkPlus,                       // "+"
    stkMinus,                      // "-"
    stkConcat,                     // "||"
    stkSlash,                      // "/"
    stkPercent,                    // "%"
    stkLBrace,                     // "{"
    stkRBrace,                     // "}"
    stkQuestionEqual,              // "?="
    stkNotEqual,                   // "<>"
    stkBangEqual,                  // "!="
    stkLessEqual,                  // "<="
    stkNotGreater,                 // "!>"
    stkLess,                       // "<"
    stkGreaterEqual,               // ">="
    stkNotLess,                    // "!<"
    stkGreater,                    // ">"
    stkDot,                        // "."
    stkComma,                      // ","
    stkAmp,                        // "&"
    stkCaret,                      // "^"
    stkBar,                        // "|"
    stkLineComment,
    stkBlockComment,
    stkUnknown, // a character that starts no token
    stkKindCount
};

class SybaseScanner : public TvxAnsiScanner
{
public:
    SybaseScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols ("~" and "@@" among them) and the token classes.
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // Bracketed names, variables, "&", "^" and "|" / "||".
    void ReadDialectToken(TvxToken &AToken, int AState) override;
};
