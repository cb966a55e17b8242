#pragma once
// Scanner of the SQL-2003 dialect: the token stream of ANSI SQL-2003.
// Identifiers are quoted with double quotes; strings come in four kinds
// (plain, N'...', U&'...' and X'...'); parameters start with "?", ":" or the
// at sign. Letter case never matters for keywords, the string prefixes, the
// exponent letter or END-EXEC; token texts stay as written.
//
// The kind numbers are fixed: the grammar, the provider's string kinds and
// the editor's colouring share them.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

enum TSQL2003TokenKind : int {
    s3kEof = vxTokenEof,
    s3kEol = vxTokenEol,
    s3kSpace = vxTokenSpace,
    s3kInteger = 3,          // digits only
    s3kDecimal = 4,          // a number with a decimal point and/or an exponent
    s3kIdentifier = 5,
    s3kQuotedIdentifier = 6, // "name"
    s3kString = 7,           // 'text'
    s3kNationalString = 8,   // N'text'
    s3kUnicodeString = 9,    // U&'text'
    s3kHexString = 10,       // X'text'
    s3kQuestionParameter = 11,
    s3kColonParameter = 12,
    s3kAtParameter = 13,
    s3kDot = 14,
    s3kComma = 15,
    // The alphabetical keyword block: ABS (16) ... YEAR (303), in the order of
    // SQL2003Scanner::BlockKeywords().
    s3kFirstKeyword = 16,
    s3kBlockKeywordCount = 288,
    s3kEndExec = 104,
    s3kLineComment = 304,
    s3kBlockComment = 305,
    s3kSemicolon = 306,
    s3kLParen = 307,
    s3kRParen = 308,
    s3kAsc = 309,
    s3kDesc,
    s3kNulls,
    s3kFirst,
    s3kLast,
    s3kStar = 314,
    s3kEqual,
    s3kDotStar,
    s3kPlus = 317,
    s3kMinus,
    s3kConcat, // "||"
    s3kSlash,
    s3kPercent,
    s3kTilde = 322,
    s3kLBrace = 323,
    s3kD,
    s3kT,
    s3kTS,
    s3kRBrace = 327,
    s3kGuid = 328,
    s3kQuestionEqual = 329, // "?="
    s3kFn = 330,
    s3kObject,
    s3kK,
    s3kM,
    s3kG,
    s3kCharacters,
    s3kOctets,
    s3kZone = 337,
    s3kNotEqual = 339, // "<>"
    s3kBangEqual,      // "!="
    s3kLessEqual,
    s3kLess,
    s3kGreaterEqual,
    s3kGreater = 344,
    s3kUnknown = 345, // a character that starts no token
    s3kKindCount
};

class SQL2003Scanner : public TvxAnsiScanner
{
public:
    SQL2003Scanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols and the token classes (*identifier*, *national string*, ...).
    static const TvxTokenTable &TokenTable();
    // The words of the alphabetical block in kind order, upper case
    // (END-EXEC included).
    static const std::vector<QString> &BlockKeywords();
    // The texts the keyword check knows, lower case, in the order of the
    // dialect's keyword list: the block without END-EXEC, then the words
    // after it, then "~".
    static const std::vector<QString> &KeywordTexts();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // The prefixed strings: N'...', U&'...', X'...'.
    void ReadDialectToken(TvxToken &AToken, int AState) override;

private:
    // At "n", "u" or "x": a prefixed string of kind AKind when the quote
    // follows (U needs "&" before it), else an identifier.
    void ReadPrefixed(TvxToken &AToken, int AKind, bool AAmpersand);
};
