#pragma once
// Scanner of the universal dialect: the token stream of generic SQL as most
// servers accept it. Three identifier quoting styles at once (brackets,
// double quotes, backquotes), three parameter prefixes ("?", ":" and the at
// sign), ODBC escape words and a broad keyword list. Letter case never
// matters for keywords; token texts stay as written.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

// Token kinds of the universal dialect. Every keyword has a kind of its own,
// from utkFirstKeyword on in the order of UNIVERSALScanner::Keywords()
// (END-EXEC, which the automaton makes, has its place right after END);
// the symbols follow the keywords.
enum TUNIVERSALTokenKind : int {
    utkEof = vxTokenEof,
    utkEol = vxTokenEol,
    utkSpace = vxTokenSpace,
    utkInteger = 3,
    utkReal,
    utkHexNumber,
    utkIdentifier,
    utkBracketedIdentifier,
    utkQuotedIdentifier,
    utkBackquotedIdentifier,
    utkString, // 10: the one string kind of the dialect
    utkQuestionParameter,
    utkColonParameter,
    utkAtParameter,
    utkFirstKeyword,
    utkKeywordCount = 388,
    utkFirstSymbol = utkFirstKeyword + utkKeywordCount,
    utkSemicolon = utkFirstSymbol, // ";"
    utkLParen,                     // "("
    utkRParen,                     // ")"
    utkStar,                       // "*"
    utkEqual,                      // "="
    utkDotStar,                    // ".*"
    utkPlus,                       // "+"
    utkMinus,                      // "-"
    utkConcat,                     // "||"
    utkSlash,                      // "/"
    utkPercent,                    // "%"
    utkLBrace,                     // "{"
    utkRBrace,                     // "}"
    utkQuestionEqual,              // "?="
    utkNotEqual,                   // "<>"
    utkBangEqual,                  // "!="
    utkLessEqual,                  // "<="
    utkNotGreater,                 // "!>"
    utkLess,                       // "<"
    utkGreaterEqual,               // ">="
    utkNotLess,                    // "!<"
    utkGreater,                    // ">"
    utkDot,                        // "."
    utkComma,                      // ","
    utkLineComment,
    utkBlockComment,
    utkUnknown, // a character that starts no token
    utkKindCount
};

class UNIVERSALScanner : public TvxAnsiScanner
{
public:
    UNIVERSALScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols and the token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case ("end-exec" included).
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // Bracketed and backquoted identifiers.
    void ReadDialectToken(TvxToken &AToken, int AState) override;
};
