/*
 * Supplies the scanner, the token table and the grammar that the parser tests run on. Table() ties
 * symbols and keywords to the numbers in Kind, TToyScanner cuts a text into tokens with those same
 * numbers, and SqlGrammarTables() builds the grammar from its text, the table and the named
 * predicates. These have to agree: a keyword in the grammar must be in the word list, and a name
 * after a question mark must be registered as a predicate. The word list, the table and the built
 * grammar are made once on first use and shared by const reference, while scanners and parsers are
 * made by each test.
 */
#pragma once
// A small SQL-like dialect for exercising the scanner base and the grammar
// engine: identifiers, integers, single-quoted strings, "--" and "/* */"
// comments, a few symbols and a fixed keyword list (which includes the
// letters a, b, c, d, x and y, so that tiny grammars can use them as tokens).

#include "common/printers.h"
#include "core/vxGrammarParser.h"
#include "core/vxScanner.h"

#include <QString>

#include <ostream>
#include <vector>

namespace toy {

// The symbols run from 9 for the left bracket to 21 for the slash. A new symbol must stay below
// 30, or its number would clash with a keyword.
enum Kind : int {
    kEof = 0,
    kEol = 1,
    kSpace = 2,
    kIdent = 3,
    kInt = 4,
    kString = 5,
    kLineComment = 6,
    kBlockComment = 7,
    kUnknown = 8,
    kLParen = 9,
    kRParen,
    kComma,
    kDot,
    kStar,
    kEq,
    kPlus,
    kMinus,
    kSemicolon,
    kLess,
    kGreater,
    kNotEq,
    kSlash,
    // A keyword's kind is this number plus its index in Keywords(): "select" is 30, "like" at
    // index 7 is 37 and "a" at index 23 is 53.
    kFirstKeyword = 30
};

// The position of a word decides its kind, so a word put in the middle shifts all later kinds.
// Code should ask KeywordKind for a number and not write it out.
inline const std::vector<const char *> &Keywords()
{
    static const std::vector<const char *> words = {
        "select", "from", "where", "and", "or", "not", "as", "like", "between", "in", "is", "null",
        "union", "all", "order", "by", "join", "on", "group", "having", "distinct", "asc", "desc",
        "a", "b", "c", "d", "x", "y", "true", "false", "left", "inner", "exists"};
    return words;
}

// Compares exactly, with case: "like" gives 37, but "LIKE" gives -1, as does a word that is not in
// the list. The -1 is not reported in any other way, so a misspelt word in a test passes on as a
// kind that no keyword has.
inline int KeywordKind(const char *AWord)
{
    const auto &w = Keywords();
    for (size_t i = 0; i < w.size(); ++i)
        if (qstrcmp(w[i], AWord) == 0)
            return kFirstKeyword + static_cast<int>(i);
    return -1;
}

inline const TvxTokenTable &Table()
{
    // The lambda runs once, on the first call, even if several threads arrive together, since C++
    // guards the initialisation of local statics.
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        // These class names are the ones the grammar text writes between asterisks, such as
        // *integer*, so both places must change together.
        t.AddTokenClass(QStringLiteral("identifier"), kIdent);
        t.AddTokenClass(QStringLiteral("integer"), kInt);
        t.AddTokenClass(QStringLiteral("string"), kString);
        const std::pair<const char *, int> symbols[] = {
            {"(", kLParen}, {")", kRParen}, {",", kComma}, {".", kDot}, {"*", kStar}, {"=", kEq},
            {"+", kPlus}, {"-", kMinus}, {";", kSemicolon}, {"<", kLess}, {">", kGreater}, {"<>", kNotEq},
            {"/", kSlash}};
        for (const auto &s : symbols)
            t.AddSymbol(QString::fromLatin1(s.first), s.second);
        std::vector<int> all;
        for (size_t i = 0; i < Keywords().size(); ++i) {
            // Registered in upper case, the way the grammar text spells its keywords.
            t.AddKeyword(QString::fromLatin1(Keywords()[i]).toUpper(), kFirstKeyword + static_cast<int>(i));
            all.push_back(kFirstKeyword + static_cast<int>(i));
        }
        t.AddTokenSet(QStringLiteral("any keyword"), all);
        return t;
    }();
    return table;
}

class TToyScanner : public TvxBaseScanner
{
public:
    const TvxTokenTable *GetTokenTable() const override { return &Table(); }

protected:
    // Tells how a token starts, judged by its first character. NextToken looks the state up once
    // per token and then reads on with its own loops.
    enum State : int16_t { sUnknown = 0, sSpace = 1, sIdent = 2, sDigit = 3, sString = 4, sSymbol = 5 };

    void InitStartTable() override
    {
        // Everything counts as the start of an identifier unless an entry below says otherwise.
        // That includes characters such as # that fit no token; NextToken sorts those out.
        start->SetDefaultState(sIdent);
        start->SetItems(u' ', sSpace);
        start->SetItems(u'\t', sSpace);
        for (char16_t c = u'0'; c <= u'9'; ++c)
            start->SetItems(c, sDigit);
        start->SetItems(u'\'', sString);
        // A loop over a string literal also visits its closing null character. The test for c
        // skips it, or else the null character would be entered as a symbol.
        for (char16_t c : u"(),.*=+-;<>/")
            if (c)
                start->SetItems(c, sSymbol);
        for (char16_t c : u"$^&!\"")
            if (c)
                start->SetItems(c, sUnknown);
    }

    void CheckKeyword(TvxToken &Token) override
    {
        // Looks the word up in the token table. A negative answer means it is no keyword, and the
        // token keeps the kind it had.
        const int k = Table().KeywordKind(Token.view());
        if (k >= 0)
            Token.SetKind(k);
    }

    static bool IsIdentChar(int c)
    {
        // Digits are allowed here although they cannot start a word, since the start table sends a
        // leading digit to sDigit: "c1" is one identifier. The end mark -1 falls outside all the
        // ranges.
        return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c > 127;
    }

    TvxToken NextToken() override
    {
        TvxToken t;
        if (ReadNewLineToken(t))
            return t;
        // Comments are tried before the start table, because a single minus or slash is a symbol
        // there. Tested later, "--" would come out as two minus tokens.
        if (ch == '-' && PeekChar() == '-') {
            t = BeginToken();
            // Stops in front of the line break, which the next call returns as a token of its own.
            while (ch != -1 && ch != '\r' && ch != '\n')
                ReadNextChar();
            EndToken(t, kLineComment);
            t.SetIsComment(true);
            return t;
        }
        if (ch == '/' && PeekChar() == '*') {
            t = BeginToken();
            ReadNextChar();
            ReadNextChar();
            for (;;) {
                if (ch == -1)
                    break;
                if (ch == '*' && PeekChar() == '/') {
                    ReadNextChar();
                    ReadNextChar();
                    break;
                }
                // The line break token is thrown away, and the break stays part of the comment
                // token that is still open.
                TvxToken eol;
                if (ReadNewLineToken(eol))
                    continue;
                ReadNextChar();
            }
            EndToken(t, kBlockComment);
            t.SetIsComment(true);
            return t;
        }
        t = BeginToken();
        if (ch == -1) {
            EndToken(t, kEof);
            return t;
        }
        // The cast to a character is valid here because -1, the mark for the end of the text, was
        // dealt with above.
        switch (start->GetItems(char16_t(ch))) {
        case sSpace:
            while (ch == ' ' || ch == '\t')
                ReadNextChar();
            EndToken(t, kSpace);
            return t;
        case sIdent:
            while (ch != -1 && IsIdentChar(ch))
                ReadNextChar();
            // The loop read nothing, as happens with #. One character must be consumed here, or
            // the next call would start at the same place and the scanner would not move on.
            if (pos == t.offset()) { // a character that starts no token
                ReadNextChar();
                EndToken(t, kUnknown);
                return t;
            }
            EndToken(t, kIdent);
            CheckKeyword(t);
            return t;
        case sDigit:
            while (ch >= '0' && ch <= '9')
                ReadNextChar();
            EndToken(t, kInt);
            return t;
        case sString:
            ReadNextChar();
            for (;;) {
                if (ch == -1) {
                    EndToken(t, kString);
                    // The text ended before the closing quote. The token keeps its kind kString,
                    // and the partial mark is what makes the parser's Expect refuse it.
                    t.SetPartial(true);
                    return t;
                }
                if (ch == '\'') {
                    ReadNextChar();
                    // Two quotes in a row stand for one quote inside the string. In 'it''s' the
                    // second quote is followed by a third, both are read and the loop goes on,
                    // giving one token of seven characters.
                    if (ch == '\'') {
                        ReadNextChar();
                        continue;
                    }
                    break;
                }
                ReadNextChar();
            }
            EndToken(t, kString);
            return t;
        case sSymbol: {
            // Keeps the first character, because the read below moves ch on to the next one. That
            // next character then decides between "<" and "<>".
            const int c = ch;
            ReadNextChar();
            int kind = kUnknown;
            switch (c) {
            case '(': kind = kLParen; break;
            case ')': kind = kRParen; break;
            case ',': kind = kComma; break;
            case '.': kind = kDot; break;
            case '*': kind = kStar; break;
            case '=': kind = kEq; break;
            case '+': kind = kPlus; break;
            case '-': kind = kMinus; break;
            case ';': kind = kSemicolon; break;
            case '/': kind = kSlash; break;
            case '>': kind = kGreater; break;
            case '<':
                kind = kLess;
                if (ch == '>') {
                    ReadNextChar();
                    kind = kNotEq;
                }
                break;
            }
            EndToken(t, kind);
            return t;
        }
        default:
            ReadNextChar();
            EndToken(t, kUnknown);
            return t;
        }
    }
};

// A parser over a toy grammar.
class TToyParser : public TvxGrammarParser
{
public:
    using TvxGrammarParser::TvxGrammarParser;
};

// A SQL-like grammar in the engine's notation, used by tests and benchmarks.
inline QString SqlGrammar()
{
    // In the notation, back quotes name rules, square brackets mark optional parts, braces mark
    // repetition, and a name after a question mark is a predicate that filters the ways before its
    // alternative. The text contains ε, which takes two bytes, so it must be read as UTF-8.
    return QString::fromUtf8(R"G(
# select statements over the toy tokens
- `selectStatement` = { ";" } `queryExpression` [ `orderByClause` ] { ";" }
- `queryExpression` = `querySpecification` { UNION [ ALL ] `querySpecification` }
- `querySpecification` = SELECT ( ε | ALL | DISTINCT ) `selectList` [ FROM `tableSource` ] [ WHERE `expressionLogical` ] [ GROUP BY `expressionsList` ] [ HAVING `expressionLogical` ]
- `orderByClause` = ORDER BY `orderByItem` { "," `orderByItem` }
- `orderByItem` = `expression` [ ( ASC | DESC ) ]
- `selectList` = `selectItem` { "," `selectItem` }
- `selectItem` = ( "*" | `identifier` "=" `expression` | `dbObject` "." "*" | `expression` [ [ AS ] `identifier` ] )
- `dbObject` = [ [ `identifier` "." ] `identifier` "." ] `identifier`
- `tableSource` = `tableItem` { ( "," `tableItem` | [ ( LEFT | INNER ) ] JOIN `tableItem` ON `expressionLogical` ) }
- `tableItem` = ( "(" `queryExpression` ")" [ AS ] `identifier` | `dbObject` [ [ AS ] `identifier` ] )
- `expressionsList` = `expression` { "," `expression` }
- `expressionLogical` = `expressionAnd` { OR `expressionAnd` }
- `expressionAnd` = `expressionNot` { AND `expressionNot` }
- `expressionNot` = ( ?notBeforePredicate NOT `expressionNot` | `expressionTerm` )
- `expressionTerm` = ( "(" `expressionLogical` ")" | ( ?looseLeft ε | `expression` ) ( `comparison` `expression` | IS [ NOT ] NULL | [ NOT ] LIKE `expression` | [ NOT ] BETWEEN `expression` AND `expression` | [ NOT ] IN "(" `expressionsList` ")" ) | EXISTS "(" `queryExpression` ")" )
- `comparison` = ( "=" | "<>" | "<" | ">" )
- `expression` = `expressionFactor` { ( "+" | "-" ) `expressionFactor` }
- `expressionFactor` = `expressionUnary` { ( "*" | "/" ) `expressionUnary` }
- `expressionUnary` = ( "-" `expressionUnary` | `expressionPrimary` )
- `expressionPrimary` = ( "(" `expression` ")" | *integer* | *string* | NULL | `columnRef` | `functionCall` | "(" `queryExpression` ")" )
- `columnRef` = [ [ `identifier` "." ] `identifier` "." ] `identifier`
- `functionCall` = `identifier` "(" [ ( "*" | ( `expression` | `expressionLogical` ) { "," `expression` } ) ] ")"
- `identifier` = ( *identifier* | TRUE | FALSE )
)G");
}

inline TvxPredicateTable SqlPredicates()
{
    TvxPredicateTable p;
    // Looks at the token after NOT. In NOT LIKE, NOT BETWEEN and NOT IN the word belongs to the
    // predicate in expressionTerm, so such ways must not enter the alternative that negates a
    // whole expression.
    p.Register(QStringLiteral("notBeforePredicate"),
               TvxPredicateTable::ExcludeSecondKinds({KeywordKind("like"), KeywordKind("between"), KeywordKind("in")}));
    // Guards the empty left operand in expressionTerm. In strict mode that alternative is closed
    // by dropping all ways; otherwise ways remain whose next token can open the rest of a
    // predicate, as in "= 5" with nothing before it. A new predicate form in the grammar needs its
    // first token in this list as well.
    p.Register(QStringLiteral("looseLeft"), [](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
        if (AParser.StrictLogicalExpressions()) {
            AWays.Clear();
            return false;
        }
        return AParser.FilterWaysByKinds(AWays, {kEq, kNotEq, kLess, kGreater, KeywordKind("is"),
                                                 KeywordKind("not"), KeywordKind("like"),
                                                 KeywordKind("between"), KeywordKind("in")});
    });
    return p;
}

inline const TvxGrammar &SqlGrammarTables()
{
    static const TvxGrammar grammar(SqlGrammar(), Table(), SqlPredicates());
    return grammar;
}

} // namespace toy
