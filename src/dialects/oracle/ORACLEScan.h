#pragma once
// Scanner of the Oracle dialect: double-quoted names, N'...' national
// strings, Q'[...]' and NQ'[...]' texts with a delimiter of their own,
// 2.5f / 1d BINARY_FLOAT and BINARY_DOUBLE numbers (not .5f), 0x hexadecimal numbers, the three parameter prefixes ("?", ":" and
// "&", each followed by a name, a double-quoted name or nothing), "?=", "=>",
// "@" of database links, "[" and "]" of MODEL cell references and nesting
// block comments. Letter case never matters for keywords; token texts stay as
// written.

#include <QString>
#include <QStringView>

#include <vector>

#include "dialects/common/vxAnsiScanner.h"

// Token kinds of the Oracle dialect. Every keyword has a kind of its own,
// from otkFirstKeyword on in the order of ORACLE.keywords; the symbols follow
// the keywords: first those of TvxAnsiSymbol in its order, then the
// dialect's own.
enum TORACLETokenKind : int {
    otkEof = vxTokenEof,
    otkEol = vxTokenEol,
    otkSpace = vxTokenSpace,
    otkInteger = 3,
    otkReal,
    otkHexNumber,
    otkIdentifier,
    otkQuotedIdentifier,
    otkString,  // 'text'
    otkNString, // N'text'
    otkQuestionParameter,
    otkColonParameter,
    otkAmpersandParameter,
    otkFirstKeyword,
    otkKeywordCount = 311,
    otkFirstSymbol = otkFirstKeyword + otkKeywordCount,
    otkSemicolon = otkFirstSymbol, // ";"
    otkLParen,                     // "("
    otkRParen,                     // ")"
    otkStar,                       // "*"
    otkEqual,                      // "="
    otkDotStar,                    // ".*"
    otkPlus,                       // "+"
    otkMinus,                      // "-"
    otkConcat,                     // "||"
    otkSlash,                      // "/"
    otkPercent,                    // "%" (never made: it starts no token)
    otkLBrace,                     // "{"
    otkRBrace,                     // "}"
    otkQuestionEqual,              // "?="
    otkNotEqual,                   // "<>"
    otkBangEqual,                  // "!="
    otkLessEqual,                  // "<="
    otkNotGreater,                 // "!>"
    otkLess,                       // "<"
    otkGreaterEqual,               // ">="
    otkNotLess,                    // "!<"
    otkGreater,                    // ">"
    otkDot,                        // "."
    otkComma,                      // ","
    otkArrow,                      // "=>"
    otkAt,                         // "@"
    otkLBracket,                   // "["
    otkRBracket,                   // "]"
    otkLineComment,
    otkBlockComment,
    otkUnknown, // a character that starts no token
    otkKindCount
};

class ORACLEScanner : public TvxAnsiScanner
{
public:
    ORACLEScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols and the token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);
    // Whether a kind is one of the keywords.
    static bool IsKeywordKind(int AKind) { return AKind >= otkFirstKeyword && AKind < otkFirstSymbol; }

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // National strings, Q'...' texts, "&" parameters, "=>", "@", "[" and "]".
    void ReadDialectToken(TvxToken &AToken, int AState) override;

private:
    // At the Q of Q'<d>...<d>' (NQ'...' with the N read): the text to the
    // closing delimiter and quote, quotes inside kept as they are.
    void ReadAlternativeQuoted(TvxToken &AToken, int AKind);
};
