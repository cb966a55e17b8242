#pragma once
// Scanner of the MS SQL Server (Transact-SQL) dialect: bracketed and
// double-quoted names, N'...' national strings, 0x hexadecimal numbers, $12.50 money
// constants (real numbers as written), the
// at-sign variables (@name, @@name; the documented @@ system values are
// keywords of their own), "?" and ":" parameters, nesting block comments and
// the compound-assignment operators ("+=", "|=" ...). Letter case never
// matters for keywords; token texts stay as written. The Sybase dialect reads
// with the same token kinds.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

// Token kinds of the MS SQL Server dialect. Every keyword has a kind of its
// own, from mtkFirstKeyword on in the order of MSSQL.keywords; the symbols
// follow the keywords: first those of TvxAnsiSymbol in its order, then the
// dialect's own.
enum TMSSQLTokenKind : int {
    mtkEof = vxTokenEof,
    mtkEol = vxTokenEol,
    mtkSpace = vxTokenSpace,
    mtkInteger = 3,
    mtkReal,
    mtkHexNumber,
    mtkIdentifier,
    mtkBracketedIdentifier,
    mtkQuotedIdentifier,
    mtkString,   // 'text'
    mtkNString,  // N'text'
    mtkVariable, // @name, @@name, @[name], a lone @
    mtkQuestionParameter,
    mtkColonParameter,
    mtkFirstKeyword,
    mtkKeywordCount = 409,
    mtkFirstSymbol = mtkFirstKeyword + mtkKeywordCount,
    mtkSemicolon = mtkFirstSymbol, // ";"
    mtkLParen,                     // "("
    mtkRParen,                     // ")"
    mtkStar,                       // "*"
    mtkEqual,                      // "="
    mtkDotStar,                    // ".*"
    mtkPlus,                       // "+"
    mtkMinus,                      // "-"
    mtkConcat,                     // "||" (never made: "|" is bitwise or)
    mtkSlash,                      // "/"
    mtkPercent,                    // "%"
    mtkLBrace,                     // "{"
    mtkRBrace,                     // "}"
    mtkQuestionEqual,              // "?="
    mtkNotEqual,                   // "<>"
    mtkBangEqual,                  // "!="
    mtkLessEqual,                  // "<="
    mtkNotGreater,                 // "!>"
    mtkLess,                       // "<"
    mtkGreaterEqual,               // ">="
    mtkNotLess,                    // "!<"
    mtkGreater,                    // ">"
    mtkDot,                        // "."
    mtkComma,                      // ","
    mtkTilde,                      // "~"
    mtkAmp,                        // "&"
    mtkCaret,                      // "^"
    mtkBar,                        // "|"
    mtkStarEqual,                  // "*="
    mtkPlusEqual,                  // "+="
    mtkMinusEqual,                 // "-="
    mtkSlashEqual,                 // "/="
    mtkPercentEqual,               // "%="
    mtkAmpEqual,                   // "&="
    mtkCaretEqual,                 // "^="
    mtkBarEqual,                   // "|="
    mtkColonColon,                 // "::"
    mtkLineComment,
    mtkBlockComment,
    mtkUnknown, // a character that starts no token
    mtkKindCount
};

class MSSQLScanner : public TvxAnsiScanner
{
public:
    MSSQLScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols (the @@ keywords too, in lower case: "@@version") and the
    // token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // Bracketed names, national strings, variables, "::" and the operators
    // that take a trailing "=".
    void ReadDialectToken(TvxToken &AToken, int AState) override;
};
