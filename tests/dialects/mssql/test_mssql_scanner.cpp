// MS SQL Server scanner: token classes, keywords, at-sign names, quoting,
// numbers, comments, the compound operators, partial tokens and positions.
#include "common/scanner_render.h"

#include "dialects/mssql/MSSQLScan.h"

#include <gtest/gtest.h>

namespace {

QString Render(const QString &AText)
{
    return RenderTokens<MSSQLScanner>(AText);
}

} // namespace

TEST(MSSQLScanner, TokenShapes)
{
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        // names and their quoting
        {"[a]]b]", "bracketed identifier[[a]]b]]"},
        {"[abc", "bracketed identifier[[abc]!"},
        {"\"x\"\"y\"", "quoted identifier[\"x\"\"y\"]"},
        {"#temp a$b a@b _x", "identifier[#temp] _ identifier[a$b] _ identifier[a@b] _ identifier[_x]"},
        {"$ \\ ` ]", "unknown character[$] _ unknown character[\\] _ unknown character[`] _ unknown character[]]"},
        // strings and national strings; N and n alone are the date part "n"
        {"'it''s'", "string['it''s']"},
        {"'abc", "string['abc]!"},
        {"N'x' n'x' nx n", "nstring[N'x'] _ nstring[n'x'] _ identifier[nx] _ N[n]"},
        {"N'open", "nstring[N'open]!"},
        // at-sign names: the documented @@ values are keywords, others variables
        {"@@version @@VERSION", "\"@@version\"[@@version] _ \"@@version\"[@@VERSION]"},
        {"@@rowcount @ @x @@", "at parameter[@@rowcount] _ at parameter[@] _ at parameter[@x] _ \"@@\"[@@]"},
        {"@[a b] @\"c\"", "at parameter[@[a b]] _ at parameter[@\"c\"]"},
        {"f_version", "F_VERSION[f_version]"},
        // numbers
        {"0x1F 0x 00x1", "hex number[0x1F] _ hex number[0x]! _ integer[00] identifier[x1]"},
        {"1. .5 1e10 1.5e-3", "real[1.] _ real[.5] _ real[1e10] _ real[1.5e-3]"},
        {"1e 1e+", "real[1e]! _ real[1e+]!"},
        // comments and minus signs
        {"a-b", "identifier[a] \"-\"[-] identifier[b]"},
        {"a--b", "identifier[a] line comment[--b]"},
        {"/* a /* b */ c */x", "block comment[/* a /* b */ c */] identifier[x]"},
        // symbols
        {"! x", "\"!=\"[!]! _ identifier[x]"},
        {"!> !< != <> <= >=", "\"!>\"[!>] _ \"!<\"[!<] _ \"!=\"[!=] _ \"<>\"[<>] _ \"<=\"[<=] _ \">=\"[>=]"},
        {"?= :: +=", "\"?=\"[?=] _ \"::\"[::] _ \"+=\"[+=]"},
        {"*= -= /= %= &= ^= |=", "\"*=\"[*=] _ \"-=\"[-=] _ \"/=\"[/=] _ \"%=\"[%=] _ \"&=\"[&=] _ \"^=\"[^=] _ \"|=\"[|=]"},
        {"a&b|c^~e", "identifier[a] \"&\"[&] identifier[b] \"|\"[|] identifier[c] \"^\"[^] \"~\"[~] identifier[e]"},
        {"?x :x ? :", "question parameter[?x] _ colon parameter[:x] _ question parameter[?] _ colon parameter[:]"},
        {"t.* x.z", "T[t] \".*\"[.*] _ identifier[x] \".\"[.] identifier[z]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

// An unterminated block comment is partial: the server rejects the text, so
// no parse may step over what it swallowed.
TEST(MSSQLScanner, OpenBlockCommentIsPartial)
{
    EXPECT_EQ(Render(QStringLiteral("/* a /* b */ c")), QStringLiteral("block comment[/* a /* b */ c]!"));
}

TEST(MSSQLScanner, NameCharactersFollowTheServer)
{
    // 160 is whitespace, 163 and 226 start no token; other letters beyond ASCII are name characters.
    EXPECT_EQ(Render(QString::fromUtf8("a\u00a0b")), QStringLiteral("identifier[a] _ identifier[b]"));
    EXPECT_EQ(Render(QString::fromUtf8("\u00a3")), QStringLiteral("unknown character[\u00a3]"));
    EXPECT_EQ(Render(QString::fromUtf8("caf\u00e9")), QString::fromUtf8("identifier[caf\u00e9]"));
}

TEST(MSSQLScanner, PositionsCountLinesAndColumns)
{
    MSSQLScanner s;
    s.Init(QStringLiteral("select a\r\n  from t"));
    int from = -1;
    for (int i = 0; i < s.Count(); ++i)
        if (s.Token(i)->val() == QLatin1String("from"))
            from = i;
    ASSERT_GE(from, 0);
    EXPECT_EQ(s.Token(from)->line(), s.Token(0)->line() + 1);
    EXPECT_EQ(s.Token(from)->col(), 3);
    s.Init(QStringLiteral("x\nselect"));
    EXPECT_EQ(s.Token(2)->col(), 1);
}

TEST(MSSQLScanner, KeywordListMatchesTheKinds)
{
    const auto &words = MSSQLScanner::Keywords();
    ASSERT_EQ(int(words.size()), int(mtkKeywordCount));
    for (int i = 0; i < mtkKeywordCount; ++i)
        EXPECT_EQ(MSSQLScanner::KeywordKind(words[i].toUpper()), mtkFirstKeyword + i) << words[i].toStdString();
}
