#pragma once
// Scanner of the SQL-92 dialect: the token stream of ANSI SQL-92. Identifiers
// are quoted with double quotes only, parameters start with "?", ":" or the
// at sign, and the keyword list holds the SQL-92 reserved words with the ODBC
// escape words. Letter case never matters for keywords; token texts stay as
// written.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

// Token kinds of the SQL-92 dialect. Every keyword has a kind of its own, from
// stkFirstKeyword on in the order of SQL92Scanner::Keywords(); END-EXEC and
// the symbols follow the keywords.
enum TSQL92TokenKind : int {
    stkEof = vxTokenEof,
    stkEol = vxTokenEol,
    stkSpace = vxTokenSpace,
    stkInteger = 3,
    stkReal,
    stkHexNumber,
    stkIdentifier,
    stkQuotedIdentifier,
    stkString, // 8: the one string kind of the dialect
    stkQuestionParameter,
    stkColonParameter,
    stkAtParameter,
    stkFirstKeyword,
    stkKeywordCount = 233,
    stkEndExec = stkFirstKeyword + stkKeywordCount,
    stkFirstSymbol,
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
    stkLineComment,
    stkBlockComment,
    stkUnknown, // a character that starts no token
    stkKindCount
};

class SQL92Scanner : public TvxAnsiScanner
{
public:
    SQL92Scanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols and the token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
};
