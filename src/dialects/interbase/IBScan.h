#pragma once
// Scanner of the InterBase dialect, and the reading the Firebird scanner
// shares: names of letters, digits, "_" and "$" that start with a letter a-z,
// double-quoted names, strings, 0x hexadecimal numbers, "?", ":" and "@"
// parameters, "?=", nesting block comments and the comparison symbols with
// "!" ("!<", "!>", "!="). Every other character ("#", "%", "[", "é" ...) is a
// one-character token of the unknown kind. Letter case never matters for
// keywords; token texts stay as written.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

// Token kinds of the InterBase dialect. The keywords have the kinds from
// ibtkFirstKeyword on in the order of IB.keywords (SELECT is 226,
// RDB$DB_KEY 205); the symbols follow them in the order of TvxAnsiSymbol.
enum TIBTokenKind : int {
    ibtkEof = vxTokenEof,
    ibtkEol = vxTokenEol,
    ibtkSpace = vxTokenSpace,
    ibtkInteger = 3,
    ibtkReal,
    ibtkIdentifier,
    ibtkQuotedIdentifier,
    ibtkHexInteger,
    ibtkString,
    ibtkQuestionParameter,
    ibtkColonParameter,
    ibtkAtParameter,
    ibtkFirstKeyword,
    ibtkKeywordCount = 290,
    ibtkFirstSymbol = ibtkFirstKeyword + ibtkKeywordCount,
    ibtkSemicolon = ibtkFirstSymbol, // ";"
    ibtkLParen,                      // "("
    ibtkRParen,                      // ")"
    ibtkStar,                        // "*"
    ibtkEqual,                       // "="
    ibtkDotStar,                     // ".*"
    ibtkPlus,                        // "+"
    ibtkMinus,                       // "-"
    ibtkConcat,                      // "||"
    ibtkSlash,                       // "/"
    ibtkPercent,                     // "%" (never made: "%" starts no token)
    ibtkLBrace,                      // "{"
    ibtkRBrace,                      // "}"
    ibtkQuestionEqual,               // "?="
    ibtkNotEqual,                    // "<>"
    ibtkBangEqual,                   // "!="
    ibtkLessEqual,                   // "<="
    ibtkNotGreater,                  // "!>"
    ibtkLess,                        // "<"
    ibtkGreaterEqual,                // ">="
    ibtkNotLess,                     // "!<"
    ibtkGreater,                     // ">"
    ibtkDot,                         // "."
    ibtkComma,                       // ","
    ibtkTilde,                       // "~"
    ibtkLineComment,
    ibtkBlockComment,
    ibtkUnknown, // a character that starts no token
    ibtkKindCount
};

// The kinds of an InterBase-family scanner beyond the shared ones.
struct TIBFamilyKinds
{
    TvxAnsiTokenKinds Ansi;
    int Tilde = -1;
    int HexString = -1; // x'...' (-1: "x" always starts a name)
};

class IBScanner : public TvxAnsiScanner
{
public:
    IBScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them.
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    explicit IBScanner(const TIBFamilyKinds &AKinds);

    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // "~" and, where the dialect has them, x'...' strings.
    void ReadDialectToken(TvxToken &AToken, int AState) override;

    // The token classes and symbols of the family into a token table, with
    // the kinds of AKinds (the keywords are the caller's).
    static void AddFamilyTokens(TvxTokenTable &ATable, const TIBFamilyKinds &AKinds, int AHexInteger);

private:
    TIBFamilyKinds fFamily;
};
