#pragma once
// Scanner of the Informix dialect. Names are runs of letters, digits, "_",
// "$", "~" and the characters from code 126 on (no-break space aside); a name
// followed at once by ":" is a database prefix ("stores:", the colon
// included), so "db:owner.tab" reads as the prefix and two names; so is one
// followed by "@server:" ("stores@srv:") and a quoted name followed by ":"
// or "@server:" ("Stores":, but "x"::int is a cast). "text" is
// a double-quoted text (a name or a string, as the provider says); 'text' a
// string; 0x1F a hexadecimal number. Parameters start with "?", ":" or "@";
// "?=" and "::" are one token each and a lone ":" is the colon of date-time
// literals; so is ":" before a digit inside DATETIME ( ... ) and
// INTERVAL ( ... ), where "10:30" reads as 10, ":" and 30. Comments are "--" to the end of the line, nesting "/* */" and
// nesting "{ }", so "{" never starts a symbol. Letter case never matters for
// keywords; token texts stay as written. Where double quotes delimit names
// (the default), "text" is a quoted identifier; where they do not
// (SetQuotedStrings), it is a double-quoted string token, so the grammar
// tells a name from a string by the token alone.

#include <QString>
#include <QStringView>

#include <vector>

#include "dialects/common/vxAnsiScanner.h"

// Token kinds of the Informix dialect: the fixed kinds, the keywords from
// ifxkFirstKeyword on in the order of INFORMIX.keywords (AVG is 13, SELECT
// 40), the symbols, the comments and the character that starts no token.
enum TINFORMIXTokenKind : int {
    ifxkEof = vxTokenEof,
    ifxkEol = vxTokenEol,
    ifxkSpace = vxTokenSpace,
    ifxkInteger = 3,
    ifxkReal = 4,
    ifxkIdentifier = 5,
    ifxkQuotedIdentifier = 6, // "text" where double quotes delimit names
    ifxkHexNumber = 7,
    ifxkString = 8,
    ifxkQuestionParameter = 9,
    ifxkColonParameter = 10,
    ifxkAtParameter = 11,
    ifxkDatabasePrefix = 12, // name: (the colon is part of the token)
    ifxkFirstKeyword = 13,
    ifxkKeywordCount = 152,
    ifxkFirstSymbol = ifxkFirstKeyword + ifxkKeywordCount,
    ifxkSemicolon = ifxkFirstSymbol, // ";"
    ifxkLParen,                      // "("
    ifxkRParen,                      // ")"
    ifxkStar,                        // "*"
    ifxkEqual,                       // "="
    ifxkDotStar,                     // ".*"
    ifxkPlus,                        // "+"
    ifxkMinus,                       // "-"
    ifxkConcat,                      // "||"
    ifxkSlash,                       // "/"
    ifxkRBrace,                      // "}"
    ifxkQuestionEqual,               // "?="
    ifxkNotEqual,                    // "<>"
    ifxkBangEqual,                   // "!="
    ifxkLessEqual,                   // "<="
    ifxkNotGreater,                  // "!>"
    ifxkLess,                        // "<"
    ifxkGreaterEqual,                // ">="
    ifxkNotLess,                     // "!<"
    ifxkGreater,                     // ">"
    ifxkDot,                         // "."
    ifxkComma,                       // ","
    ifxkLBracket,                    // "["
    ifxkRBracket,                    // "]"
    ifxkHash,                        // "#"
    ifxkDoubleColon,                 // "::"
    ifxkColon,                       // ":" alone
    ifxkLineComment,
    ifxkBlockComment,
    ifxkBraceComment,
    ifxkUnknown,          // "%", "&", "\", "^" or "`"
    ifxkDoubleQuotedText, // "text" where double quotes delimit strings
    ifxkKindCount
};

class INFORMIXScanner : public TvxAnsiScanner
{
public:
    INFORMIXScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them.
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

    // Whether "text" reads as a string (ifxkDoubleQuotedText) rather than a
    // quoted identifier; set for the tokens still to be read.
    bool QuotedStrings() const { return fQuotedStrings; }
    void SetQuotedStrings(bool AValue) { fQuotedStrings = AValue; }

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    void ReadDialectToken(TvxToken &AToken, int AState) override;

private:
    // At "{": a nesting brace comment, partial when the text ends inside it.
    void ReadBraceComment(TvxToken &AToken);
    // At ":": a named or quoted parameter, "::" or the lone colon.
    void ReadColon(TvxToken &AToken);
    // After the name AToken holds: ":" or "@server:" make it a database
    // prefix (db:, db@server:, "db":); else nothing is read.
    void ReadDatabasePrefixEnd(TvxToken &AToken);
    // Whether the character at APos stands inside the brackets of a
    // DATETIME ( ... ) or INTERVAL ( ... ) literal.
    bool InDateTimeLiteral(int APos) const;

    bool fQuotedStrings = false;
};
