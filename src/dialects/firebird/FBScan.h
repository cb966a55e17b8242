#pragma once
// Scanner of the Firebird dialect: the InterBase scanner's reading (names,
// quoted names, strings, numbers, parameters, comments, symbols) with the
// Firebird keyword list and x'...' hexadecimal strings.

#include "dialects/interbase/IBScan.h"

// Token kinds of the Firebird dialect. The keywords have the kinds from
// fbtkFirstKeyword on in the order of FB.keywords (SELECT is 227,
// RDB$DB_KEY 206); the symbols follow them in the order of TvxAnsiSymbol.
enum TFBTokenKind : int {
    fbtkEof = vxTokenEof,
    fbtkEol = vxTokenEol,
    fbtkSpace = vxTokenSpace,
    fbtkInteger = 3,
    fbtkReal,
    fbtkIdentifier,
    fbtkQuotedIdentifier,
    fbtkHexInteger,
    fbtkString,
    fbtkHexString, // x'...'
    fbtkQuestionParameter,
    fbtkColonParameter,
    fbtkAtParameter,
    fbtkFirstKeyword,
    fbtkKeywordCount = 337,
    fbtkFirstSymbol = fbtkFirstKeyword + fbtkKeywordCount,
    fbtkSemicolon = fbtkFirstSymbol, // ";"
    fbtkLParen,                      // "("
    fbtkRParen,                      // ")"
    fbtkStar,                        // "*"
    fbtkEqual,                       // "="
    fbtkDotStar,                     // ".*"
    fbtkPlus,                        // "+"
    fbtkMinus,                       // "-"
    fbtkConcat,                      // "||"
    fbtkSlash,                       // "/"
    fbtkPercent,                     // "%" (never made: "%" starts no token)
    fbtkLBrace,                      // "{"
    fbtkRBrace,                      // "}"
    fbtkQuestionEqual,               // "?="
    fbtkNotEqual,                    // "<>"
    fbtkBangEqual,                   // "!="
    fbtkLessEqual,                   // "<="
    fbtkNotGreater,                  // "!>"
    fbtkLess,                        // "<"
    fbtkGreaterEqual,                // ">="
    fbtkNotLess,                     // "!<"
    fbtkGreater,                     // ">"
    fbtkDot,                         // "."
    fbtkComma,                       // ","
    fbtkTilde,                       // "~"
    fbtkLineComment,
    fbtkBlockComment,
    fbtkUnknown, // a character that starts no token
    fbtkKindCount
};

class FBScanner : public IBScanner
{
public:
    FBScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    static const TvxTokenTable &TokenTable();
    static const std::vector<QString> &Keywords();
    static int KeywordKind(QStringView AText);
};
