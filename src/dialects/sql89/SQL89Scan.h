#pragma once
// Scanner of the SQL-89 dialect: the token stream of ANSI SQL-89. Identifiers
// are quoted with double quotes; parameters start with "?", ":" or the at sign
// and may carry a double-quoted or bracketed name. Besides the keywords, the
// thirty hyphenated names of the diagnostics area ("row-count",
// "table-name", ...) are single tokens: a word that is exactly the first part
// of one of them, followed by a minus sign, continues as that name. Letter
// case never matters for keywords; token texts stay as written.

#include "dialects/common/vxAnsiScanner.h"

#include <QString>
#include <QStringView>

#include <vector>

// Token kinds of the SQL-89 dialect. Every keyword has a kind of its own, from
// s89FirstKeyword on in the order of SQL89Scanner::Keywords(); the hyphenated
// names follow in the order of SQL89Scanner::HyphenatedWords(), then the
// symbols.
enum TSQL89TokenKind : int {
    s89Eof = vxTokenEof,
    s89Eol = vxTokenEol,
    s89Space = vxTokenSpace,
    s89Integer = 3,
    s89Real,
    s89Identifier,
    s89QuotedIdentifier,
    s89HexNumber,
    s89String, // 8: the one string kind of the dialect
    s89QuestionParameter,
    s89ColonParameter,
    s89AtParameter,
    s89FirstKeyword,
    s89KeywordCount = 87,
    s89FirstHyphenated = s89FirstKeyword + s89KeywordCount,
    s89HyphenatedCount = 30,
    s89FirstSymbol = s89FirstHyphenated + s89HyphenatedCount,
    s89Semicolon = s89FirstSymbol, // ";"
    s89LParen,                     // "("
    s89RParen,                     // ")"
    s89Star,                       // "*"
    s89Equal,                      // "="
    s89DotStar,                    // ".*"
    s89Plus,                       // "+"
    s89Minus,                      // "-"
    s89Concat,                     // "||"
    s89Slash,                      // "/"
    s89Percent,                    // "%"
    s89LBrace,                     // "{"
    s89RBrace,                     // "}"
    s89QuestionEqual,              // "?="
    s89NotEqual,                   // "<>"
    s89BangEqual,                  // "!="
    s89LessEqual,                  // "<="
    s89NotGreater,                 // "!>"
    s89Less,                       // "<"
    s89GreaterEqual,               // ">="
    s89NotLess,                    // "!<"
    s89Greater,                    // ">"
    s89Dot,                        // "."
    s89Comma,                      // ","
    s89LineComment,
    s89BlockComment,
    s89Unknown, // a character that starts no token
    s89KindCount
};

class SQL89Scanner : public TvxAnsiScanner
{
public:
    SQL89Scanner();

    const TvxTokenTable *GetTokenTable() const override { return &TokenTable(); }

    // Token names of the dialect as the grammar text writes them: keywords,
    // symbols, the hyphenated names (in double quotes, like symbols) and the
    // token classes (*identifier*, *string*, ...).
    static const TvxTokenTable &TokenTable();
    // The keywords in kind order, lower case.
    static const std::vector<QString> &Keywords();
    // The hyphenated names in kind order, lower case.
    static const std::vector<QString> &HyphenatedWords();
    // The kind of a keyword given in any letter case; -1 when it is none.
    static int KeywordKind(QStringView AText);

protected:
    void CheckKeyword(TvxToken &Token) override;
    void ReadDialectToken(TvxToken &AToken, int AState) override;
    void InitStartTable() override;
    bool IsIdentChar(int c) const override;

private:
    // A word; a hyphenated name when the word is the first part of one and a
    // minus sign follows.
    void ReadWord(TvxToken &AToken);
    // At the minus sign after the first part AFirstPart (index into the first
    // parts): the longest run that still fits one of its names. A complete
    // name ends the token; a run that stops short is partial.
    void ReadHyphenated(TvxToken &AToken, int AFirstPart);
};
