#pragma once
// Scanner of the MS Access dialect: the token stream of Access (Jet) SQL.
// Names are quoted with brackets or backquotes; strings take single or double
// quotes; "#...#" is a date literal and "{...}" of hexadecimal digits and
// dashes a GUID; a word may end in "$" (Left$); parameters start with "?",
// ":" or the at sign. Letter case never matters for keywords, the exponent
// letter or "0x"; token texts stay as written.
//
// The kind numbers are fixed: the grammar, the provider and the editor's
// colouring share them.

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

#include "dialects/common/vxAnsiScanner.h"

enum TACCESSTokenKind : int {
    ackEof = vxTokenEof,
    ackEol = vxTokenEol,
    ackSpace = vxTokenSpace,
    ackInteger = 3,
    ackReal = 4,
    ackIdentifier = 5,
    ackDollarIdentifier = 6,     // left$ when it is no keyword: a$
    ackBracketedIdentifier = 7,  // [name]
    ackBackquotedIdentifier = 8, // `name`
    ackHexNumber = 9,            // 0x1F
    ackString = 10,              // 'text' or "text"
    ackDate = 11,                // #1/31/2024#
    ackGuid = 12,                // {0000-...}
    ackQuestionParameter = 13,
    ackColonParameter = 14,
    ackAtParameter = 15,
    // Keywords avg ... end take 16 to 114 (ACCESSScanner::Keywords()).
    ackFirstKeyword = 16,
    ackEndExec = 115,
    // escape ... zone: 116 to 310.
    ackLineComment = 311,
    ackBlockComment = 312,
    ackSemicolon = 313,
    ackComma = 314,
    ackLParen = 315,
    ackRParen = 316,
    ackDistinctRow = 317,
    ackStar = 318,
    ackDotStar = 319,
    ackOn = 320,
    ackEqual = 321,
    ackNotEqual = 322, // "<>"
    ackLess = 323,
    ackLessEqual = 324,
    ackGreater = 325,
    ackGreaterEqual = 326,
    ackPlus = 327,
    ackMinus = 328,
    ackAmpersand = 329,
    ackSlash = 330,
    ackBackslash = 331,
    ackCaret = 332,
    ackMod = 333,
    ackLBrace = 334,
    ackD = 335,
    ackT = 336,
    ackTS = 337,
    ackRBrace = 338,
    ackQuestionEqual = 339, // "?="
    ackCall = 340,
    ackFn = 341,
    // abs ... weekday: 342 to 439.
    ackDot = 440,
    ackBang = 441,
    ackUnknown = 442, // "$", "%", "]", "|": a character that starts no token
    ackKindCount
};

class ACCESSScanner : public TvxAnsiScanner
{
public:
    ACCESSScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as a grammar text writes them: keywords,
    // symbols and the token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The 400 keywords in the order of the keyword check, lower case, each
    // with its kind.
    static const std::vector<std::pair<QString, int>> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    void ReadDialectToken(TvxToken &AToken, int AState) override;

private:
    // A word; a "$" right after it belongs to it (a DollarIdentifier, or the
    // keyword of that spelling: left$).
    void ReadWord(TvxToken &AToken, bool AEndExec);
    void ReadAccessNumber(TvxToken &AToken);
    // From "#" to the next "#"; partial at the end of the text.
    void ReadDate(TvxToken &AToken);
    // At "{": a GUID literal when a hexadecimal digit, "-" or "}" follows,
    // else the symbol.
    void ReadBraceOrGuid(TvxToken &AToken);
    void ReadSingle(TvxToken &AToken);
};
