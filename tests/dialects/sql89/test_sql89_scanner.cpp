// SQL-89 scanner: hyphenated names, numbers, parameters, quoting, comments,
// keywords and the kinds other code relies on.
#include "dialects/sql89/SQL89Scan.h"

#include "common/scanner_render.h"

#include <gtest/gtest.h>

namespace {

QString Render(const QString &AText)
{
    return RenderTokens<SQL89Scanner>(AText);
}

struct TScanCase
{
    const char *Text;
    const char *Tokens;
};

void ExpectTokens(const TScanCase *ACases, size_t ACount)
{
    for (size_t i = 0; i < ACount; ++i)
        EXPECT_EQ(Render(QString::fromUtf8(ACases[i].Text)), QString::fromUtf8(ACases[i].Tokens)) << ACases[i].Text;
}

} // namespace

TEST(SQL89Scanner, HyphenatedNames)
{
    const TScanCase cases[] = {
        // a minus between ordinary words stays a minus
        {"a-b", "identifier[a] \"-\"[-] identifier[b]"},
        // a whole name is one token, in any letter case, written as typed
        {"row-count", "\"row-count\"[row-count]"},
        {"Table-Name", "\"table-name\"[Table-Name]"},
        {"character-set-schema", "\"character-set-schema\"[character-set-schema]"},
        // a complete name ends the token whatever follows
        {"row-countx", "\"row-count\"[row-count] identifier[x]"},
        // a run that stops short is partial, with the kind of the name it fits
        {"table-x", "\"table-name\"[table-]! identifier[x]"},
        {"catalog-na", "\"catalog-name\"[catalog-na]!"},
        {"row-", "\"row-count\"[row-]!"},
        // ... or, where several still fit, the first part's choice
        {"character-set-", "\"character-set-name\"[character-set-]!"},
        {"message-", "\"message-text\"[message-]!"},
        {"message-o", "\"message-octet-length\"[message-o]!"},
        {"datetime-interval-", "\"datetime-interval-code\"[datetime-interval-]!"},
        {"returned-", "\"returned-length\"[returned-]!"},
        // only exactly a first part continues: catalogx and catalog stay words
        {"catalogx-name", "identifier[catalogx] \"-\"[-] NAME[name]"},
        {"catalog", "identifier[catalog]"},
        {"catalog -name", "identifier[catalog] _ \"-\"[-] NAME[name]"},
        // a first part before "--" is the word and a comment
        {"row--x", "identifier[row] line comment[--x]"},
    };
    ExpectTokens(cases, std::size(cases));
}

TEST(SQL89Scanner, NumbersParametersQuotingAndComments)
{
    const TScanCase cases[] = {
        // numbers end where their shape cannot go on
        {"0x1g", "hex number[0x1] identifier[g]"},
        {"0X1F 0x", "hex number[0X1F] _ hex number[0x]!"},
        {"1..2", "real[1.] real[.2]"},
        {"1e 1e+ 1.5e-3 12", "real[1e]! _ real[1e+]! _ real[1.5e-3] _ integer[12]"},
        // parameters: a word, a double-quoted or a bracketed name
        {":[a b]", "colon parameter[:[a b]]"},
        {":[a]]b]", "colon parameter[:[a]]b]]"},
        {"? ?= ??", "question parameter[?] _ \"?=\"[?=] _ question parameter[?] question parameter[?]"},
        {": @x ?\"p q\"", "colon parameter[:] _ at parameter[@x] _ question parameter[?\"p q\"]"},
        // quoting: doubled quotes stay inside; an open quote runs to the end
        {"\"a\"\"b\" 'it''s'", "quoted identifier[\"a\"\"b\"] _ string['it''s']"},
        {"'open\nline", "string['open\nline]!"},
        {"\"select\"", "quoted identifier[\"select\"]"},
        // comments nest; "--" at the end of the text is a comment
        {"/* a /* b */ c */x", "block comment[/* a /* b */ c */] identifier[x]"},
        {"a --", "identifier[a] _ line comment[--]"},
        // characters that start no token; words may start with "$" or "_"
        {"#x $a _b", "unknown character[#] identifier[x] _ identifier[$a] _ identifier[_b]"},
        // the tilde: alone an operator, inside a word part of it
        {"~ ~x a~b", "~[~] _ identifier[~x] _ identifier[a~b]"},
        // short words are keywords; letter case never matters
        {"t d c ts Select", "T[t] _ D[d] _ C[c] _ TS[ts] _ SELECT[Select]"},
        // words SQL-92 reserves are names here
        {"join date", "identifier[join] _ identifier[date]"},
    };
    ExpectTokens(cases, std::size(cases));
}

TEST(SQL89Scanner, KindsThatOtherCodeReliesOn)
{
    SQL89Scanner s;
    s.Init(QStringLiteral("'x'"));
    EXPECT_EQ(s.Token(0)->kind(), 8); // the string kind the provider names
    const auto &words = SQL89Scanner::Keywords();
    ASSERT_EQ(words.size(), 87u);
    EXPECT_EQ(words.front(), QStringLiteral("avg"));
    EXPECT_EQ(words.back(), QStringLiteral("~"));
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(SQL89Scanner::KeywordKind(words[i].toUpper()), s89FirstKeyword + static_cast<int>(i))
            << words[i].toStdString();
    EXPECT_EQ(SQL89Scanner::KeywordKind(u"join"), -1);
    ASSERT_EQ(SQL89Scanner::HyphenatedWords().size(), 30u);
    s.Init(QStringLiteral("row-count"));
    EXPECT_EQ(s.Token(0)->kind(), s89FirstHyphenated + 25);
}

TEST(SQL89Scanner, LineNumbersAfterMultiLineTokens)
{
    // A block comment over lines and a "/" at the end of a line keep the
    // lines of later tokens right.
    SQL89Scanner s;
    s.Init(QStringLiteral("a /* x\r\n y */ b /\nc"));
    std::vector<const TvxToken *> significant;
    for (int i = 0; !s.Token(i)->IsEof(); ++i)
        if (s.Token(i)->kind() > vxTokenSpace)
            significant.push_back(s.Token(i));
    ASSERT_EQ(significant.size(), 5u);
    EXPECT_EQ(significant[2]->pos(), (TvxPos{14, 7, 2}));
    EXPECT_EQ(significant[3]->kind(), s89Slash);
    EXPECT_EQ(significant[4]->pos(), (TvxPos{18, 1, 3}));
}
