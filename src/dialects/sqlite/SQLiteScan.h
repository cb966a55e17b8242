#pragma once
// Scanner of the SQLite dialect: the token stream of SQLite's SELECT
// statement. Names are quoted with brackets, double quotes or backquotes;
// parameters start with "?", ":", the at sign or "$"; numbers may be hexadecimal
// (0x1F); "~" continues a name ("~x" is one identifier) and stands alone as
// the bitwise-not operator. Letter case never matters for keywords, the
// exponent letter or "0x"; token texts stay as written.
//
// The kind numbers are fixed: the grammar, the provider's string kinds and
// the editor's colouring share them.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

enum TSQLiteTokenKind : int {
    sqkEof = vxTokenEof,
    sqkEol = vxTokenEol,
    sqkSpace = vxTokenSpace,
    sqkInteger = 3,
    sqkReal = 4,
    sqkIdentifier = 5,
    sqkBracketedIdentifier = 6, // [name]
    sqkQuotedIdentifier = 7,    // "name"
    sqkBackquotedIdentifier = 8, // `name`
    sqkHexNumber = 9,           // 0x1F
    sqkString = 10,             // 'text'
    sqkQuestionParameter = 11,
    sqkColonParameter = 12,
    sqkAtParameter = 13,
    sqkGreater = 14,
    sqkLess = 15,
    sqkLessEqual = 16,
    sqkGreaterEqual = 17,
    // Keywords avg ... real take 18 to 148 (SQLiteScanner::Keywords()).
    sqkFirstKeyword = 18,
    sqkLineComment = 149,
    sqkBlockComment = 150,
    sqkSemicolon = 151,
    sqkComma = 152,
    sqkLParen = 153,
    sqkRParen = 154,
    sqkWindow = 155,
    sqkStar = 156,
    sqkDotStar = 157,
    sqkAmpersand = 158,
    sqkBar = 159,        // a lone "|"
    sqkShiftLeft = 160,  // "<<"
    sqkShiftRight = 161, // ">>"
    sqkPlus = 162,
    sqkMinus = 163,
    sqkConcat = 164, // "||"
    sqkSlash = 165,
    sqkPercent = 166,
    sqkBang = 167,  // a lone "!"
    sqkTilde = 168, // the keyword "~"
    // filter ... following: 169 to 181.
    sqkLBrace = 182,
    sqkD = 183,
    sqkT = 184,
    sqkTS = 185,
    sqkRBrace = 186,
    sqkGuid = 187,
    sqkQuestionEqual = 188, // "?="
    // call ... _rowid_: 189 to 241.
    sqkDot = 242,
    sqkDateTime = 243,
    sqkPath = 244,
    sqkEqual = 245,      // "="
    sqkEqualEqual = 246, // "=="
    sqkNotEqual = 247,   // "<>"
    sqkBangEqual = 248,  // "!="
    sqkUnknown = 249,    // a character that starts no token
    sqkBlob = 250,       // X'0A1B', a blob literal
    // nulls, first, last: 251 to 253.
    sqkNulls = 251,
    sqkArrow = 254,       // "->"
    sqkDoubleArrow = 255, // "->>"
    sqkDollarParameter = 256, // $name, $a::b
    sqkMaterialized = 257,    // the keyword "materialized"
    sqkKindCount
};

class SQLiteScanner : public TvxAnsiScanner
{
public:
    SQLiteScanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols and the token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The keywords in the order of the keyword check, lower case, each with
    // its kind.
    static const std::vector<std::pair<QString, int>> &Keywords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;
    // Bracketed and backquoted names, parameters and the operators that
    // SQLite spells its own way ("==", "!", "|", "&", "<<", ">>", "->", "->>").
    void ReadDialectToken(TvxToken &AToken, int AState) override;
    // Numbers as the shared reader reads them, but one that runs straight on
    // into a name character (1_000, 1e5x, 0x1g) is one unknown token.
    void ReadNumber(TvxToken &AToken) override;

private:
    // At "x": a blob literal when a quote follows, else a name.
    void ReadBlobOrIdentifier(TvxToken &AToken);
    void ReadParameterToken(TvxToken &AToken, int AKind);
    void ReadOperator(TvxToken &AToken);
    // At "[": a name up to the first "]".
    void ReadBracketed(TvxToken &AToken);
    // At ".": a real (.5), ".*" or ".".
    void ReadDot(TvxToken &AToken);
    // After a number: a name character that follows makes the run up to the
    // end of the name one unknown token.
    void RefuseNumberRun(TvxToken &AToken);
    static bool IsParameterNameChar(int c);
};
