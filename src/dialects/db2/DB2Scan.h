#pragma once
// Scanner of the DB2 dialect. Names are runs of letters, digits, "_", "$",
// "#", "@", "~" and the characters from code 126 on (no-break space aside);
// "name" is a quoted name. Strings come in five kinds: 'text', X'hex' (no
// doubled quotes inside), UX'...', and the graphic strings N'...', G'...' and
// GX'...'. Parameters start with "?", ":" or "@" ("?x", ":"quoted name"");
// "?=" is one token. Comments are "--" to the end of the line and nesting
// "/* */". END-EXEC is one token. Letter case never matters for keywords,
// prefixes and the exponent letter; token texts stay as written.

#include <QString>
#include <QStringView>

#include <vector>

#include "dialects/common/vxAnsiScanner.h"

// Token kinds of the DB2 dialect. The string kinds are fixed (the provider's
// string-token list names them); the keywords follow from db2kFirstKeyword on
// in the order of DB2.keywords (AVG is 16, SELECT 362), then END-EXEC, the
// symbols in the order of TvxAnsiSymbol, the comments and the character that
// starts no token.
enum TDB2TokenKind : int {
    db2kEof = vxTokenEof,
    db2kEol = vxTokenEol,
    db2kSpace = vxTokenSpace,
    db2kInteger = 3,
    db2kReal = 4,
    db2kIdentifier = 5,
    db2kQuotedIdentifier = 6,
    db2kHexString = 7,        // X'0A'
    db2kString = 8,           // 'text'
    db2kUnicodeHexString = 9, // UX'0041'
    db2kGraphicString = 10,   // N'...', G'...', GX'...'
    db2kQuestionParameter = 11,
    db2kAtParameter = 12,
    db2kColonParameter = 13,
    db2kFirstKeyword = 16,
    db2kKeywordCount = 557,
    db2kEndExec = db2kFirstKeyword + db2kKeywordCount,
    db2kFirstSymbol,
    db2kSemicolon = db2kFirstSymbol, // ";"
    db2kLParen,                      // "("
    db2kRParen,                      // ")"
    db2kStar,                        // "*"
    db2kEqual,                       // "="
    db2kDotStar,                     // ".*"
    db2kPlus,                        // "+"
    db2kMinus,                       // "-"
    db2kConcat,                      // "||"
    db2kSlash,                       // "/"
    db2kPercent,                     // "%"
    db2kLBrace,                      // "{"
    db2kRBrace,                      // "}"
    db2kQuestionEqual,               // "?="
    db2kNotEqual,                    // "<>"
    db2kBangEqual,                   // "!="
    db2kLessEqual,                   // "<="
    db2kNotGreater,                  // "!>"
    db2kLess,                        // "<"
    db2kGreaterEqual,                // ">="
    db2kNotLess,                     // "!<"
    db2kGreater,                     // ">"
    db2kDot,                         // "."
    db2kComma,                       // ","
    db2kLineComment,
    db2kBlockComment,
    db2kUnknown, // "&", "[", "]", "^", "\" or "`"
    db2kKindCount
};

class DB2Scanner : public TvxAnsiScanner
{
public:
    DB2Scanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them.
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // The prefixed strings (X'', UX'', N'', G'', GX'') or, failing the
    // quote, a name.
    void ReadDialectToken(TvxToken &AToken, int AState) override;

private:
    // Moves past APrefix characters and reads a quoted text of AKind
    // (doubled quotes continue it unless ANoDoubling).
    void ReadPrefixed(TvxToken &AToken, int APrefix, int AKind, bool ANoDoubling);
};
