// Oracle scanner: token classes, N'...' strings and names starting with N,
// Q'...' and NQ'...' texts, 2.5f and 1d numbers,
// the three parameter prefixes, "=>" and "@", MODEL brackets, the characters
// that start no token ("_a" among them), block comments ending at the first "*/", partial
// tokens and the line counts after a "/" that ends a line.
#include "dialects/oracle/ORACLEScan.h"

#include "common/scanner_render.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString Render(const QString &AText)
{
    return RenderTokens<ORACLEScanner>(AText);
}

} // namespace

TEST(ORACLEScanner, TokenShapes)
{
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        // keywords in any letter case; the text stays as written
        {"SELECT select SeLeCt", "SELECT[SELECT] _ SELECT[select] _ SELECT[SeLeCt]"},
        // N'...' is a national string; any other word starting with N is a name
        {"N'x' n'it''s' nx n", "nstring[N'x'] _ nstring[n'it''s'] _ identifier[nx] _ identifier[n]"},
        {"n'open", "nstring[n'open]!"},
        // name characters: "#", "$", "_" and "~" after the first; none of
        // "#", "$", "_" starts a token, so "_a" is an unknown "_" and a name
        {"a#1 b$ c_d", "identifier[a#1] _ identifier[b$] _ identifier[c_d]"},
        {"_a", "unknown character[_] identifier[a]"},
        {"#x $y", "unknown character[#] identifier[x] _ unknown character[$] identifier[y]"},
        // strings and quoted names, closed and left open
        {"'it''s' \"a\"\"b\"", "string['it''s'] _ quoted identifier[\"a\"\"b\"]"},
        {"'abc", "string['abc]!"},
        {"\"abc", "quoted identifier[\"abc]!"},
        // numbers
        {"1.5e+3 .5 5. 12 0x1F", "real[1.5e+3] _ real[.5] _ real[5.] _ integer[12] _ hex number[0x1F]"},
        {"1e 0x", "real[1e]! _ hex number[0x]!"},
        // BINARY_FLOAT and BINARY_DOUBLE: f or d straight after the digits,
        // unless a name character follows (then a name, the alias)
        {"2.5f 1e3D 7d 3 d 4dx 5fd", "real[2.5f] _ real[1e3D] _ real[7d] _ integer[3] _ D[d] _ integer[4] identifier[dx] _ "
                                     "integer[5] identifier[fd]"},
        // alternative quoting: Q'<d>...<d>' with the pair of [ { < ( or the
        // same character, quotes inside kept; NQ'...' national; Q and NQ
        // alone or before anything else start names
        {"q'[it's]' Q'{a}b}' nq'<x'y>' NQ'!z!'",
         "string[q'[it's]'] _ string[Q'{a}b}'] _ nstring[nq'<x'y>'] _ nstring[NQ'!z!']"},
        {"q'(a)' q'aXa'", "string[q'(a)'] _ string[q'aXa']"},
        {"q qx nq nqueue", "identifier[q] _ identifier[qx] _ identifier[nq] _ identifier[nqueue]"},
        {"q'[open' x", "string[q'[open' x]!"},
        {"q' a'", "string[q']! _ identifier[a] string[']!"},
        // parameters: a name, a quoted name or nothing after each prefix
        {"? ?p :x :\"q\" &v &\"w\" & ?=",
         "question parameter[?] _ question parameter[?p] _ colon parameter[:x] _ colon parameter[:\"q\"] _ "
         "ampersand parameter[&v] _ ampersand parameter[&\"w\"] _ ampersand parameter[&] _ \"?=\"[?=]"},
        {":\"open", "colon parameter[:\"open]!"},
        // named arguments, database links and MODEL cells; T and D are the
        // ODBC escape words, keywords that may stand as names
        {"f(a=>1) a = b", "identifier[f] \"(\"[(] identifier[a] \"=>\"[=>] integer[1] \")\"[)] _ identifier[a] _ "
                          "\"=\"[=] _ identifier[b]"},
        {"t@link s[1]", "T[t] \"@\"[@] identifier[link] _ identifier[s] \"[\"[[] integer[1] \"]\"[]]"},
        // comments: a block comment ends at its first "*/" (they do not
        // nest); one left open is partial
        {"a--b", "identifier[a] line comment[--b]"},
        {"/* a /* b */ c", "block comment[/* a /* b */] _ identifier[c]"},
        {"/* a /* b open", "block comment[/* a /* b open]!"},
        // symbols, a lone "|" and "!" partial
        {"a||b a|b", "identifier[a] \"||\"[||] identifier[b] _ identifier[a] \"||\"[|]! identifier[b]"},
        {"<> != <= >= < > !x", "\"<>\"[<>] _ \"!=\"[!=] _ \"<=\"[<=] _ \">=\"[>=] _ \"<\"[<] _ \">\"[>] _ \"!=\"[!]! "
                               "identifier[x]"},
        {"t.* x.y;", "T[t] \".*\"[.*] _ identifier[x] \".\"[.] identifier[y] \";\"[;]"},
        // the no-break space is a blank; line breaks of every kind
        {"a\u00a0b", "identifier[a] _ identifier[b]"},
        {"a\r\nb\rc\nd", "identifier[a] NL identifier[b] NL identifier[c] NL D[d]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(ORACLEScanner, ReadingWaysAgree)
{
    const char16_t *const texts[] = {
        u"select n'x', nvl(a, 0), N'y' from t@db where x => 1 and y = :p and z = &w",
        u"a /\nb /* x /* y */ z */ c -- d\n'e\nf' \"g\"",
        u"_a #b $c ~d a~b s[1] ?= ?x ?\"y\" \u00a0 \u0130",
        u"'open",
        u"/* open /* deeper",
    };
    for (const char16_t *text : texts)
        ExpectReadingWaysAgree<ORACLEScanner>(QString::fromUtf16(text));
}

TEST(ORACLEScanner, LinesAfterASlashThatEndsALine)
{
    // SQL*Plus ends a statement with "/" alone on a line: the scanner keeps
    // it a division sign, and the tokens after it keep their lines, as do
    // those after a comment and a string that span lines.
    ORACLEScanner s;
    s.Init(QStringLiteral("select 1 from dual\n/\nselect /* a\r\nb */ x /\ny 'p\nq' z"));
    std::vector<const TvxToken *> significant;
    for (int i = 0; !s.Token(i)->IsEof(); ++i)
        if (s.Token(i)->kind() > vxTokenSpace)
            significant.push_back(s.Token(i));
    ASSERT_EQ(significant.size(), 12u);
    EXPECT_EQ(significant[4]->kind(), otkSlash);
    EXPECT_EQ(significant[4]->pos(), (TvxPos{19, 1, 2}));
    EXPECT_EQ(significant[5]->val(), QStringLiteral("select"));
    EXPECT_EQ(significant[5]->pos(), (TvxPos{21, 1, 3}));
    EXPECT_TRUE(significant[6]->isComment());
    EXPECT_EQ(significant[7]->val(), QStringLiteral("x"));
    EXPECT_EQ(significant[7]->pos().line, 4);
    EXPECT_EQ(significant[8]->kind(), otkSlash);
    EXPECT_EQ(significant[9]->kind(), otkIdentifier);
    EXPECT_EQ(significant[9]->pos(), (TvxPos{43, 1, 5}));
    EXPECT_EQ(significant[10]->kind(), otkString);
    EXPECT_EQ(significant[11]->val(), QStringLiteral("z"));
    EXPECT_EQ(significant[11]->pos(), (TvxPos{51, 4, 6}));
}

TEST(ORACLEScanner, KeywordKindsFollowTheList)
{
    const auto &words = ORACLEScanner::Keywords();
    ASSERT_EQ(int(words.size()), otkKeywordCount);
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(ORACLEScanner::KeywordKind(words[i]), otkFirstKeyword + int(i)) << words[i].toStdString();
        EXPECT_EQ(ORACLEScanner::KeywordKind(words[i].toUpper()), otkFirstKeyword + int(i)) << words[i].toStdString();
    }
    EXPECT_EQ(ORACLEScanner::KeywordKind(u"notakeyword"), -1);
}
