// Sybase scanner: token classes, keywords, at-sign names, quoting, numbers,
// comments, symbols and the characters that differ from MS SQL Server's.
#include <gtest/gtest.h>

#include "common/scanner_render.h"
#include "dialects/sybase/SybaseScan.h"

namespace {

QString Render(const QString &AText)
{
    return RenderTokens<SybaseScanner>(AText);
}

} // namespace

TEST(SybaseScanner, TokenShapes)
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
        // no national strings: N'x' is a name and a string
        {"N'x' n'x'", "identifier[N] string['x'] _ identifier[n] string['x']"},
        {"'it''s' 'abc", "string['it''s'] _ string['abc]!"},
        // at-sign names: only "@@" alone is a keyword
        {"@@version @@ @ @x", "at parameter[@@version] _ \"@@\"[@@] _ at parameter[@] _ at parameter[@x]"},
        {"@[a b] @\"c\"", "at parameter[@[a b]] _ at parameter[@\"c\"]"},
        // "~" is a name character; alone it is the keyword "~"
        {"~ ~a a~b", "\"~\"[~] _ identifier[~a] _ identifier[a~b]"},
        // keywords of this dialect
        {"endif START ts f_version", "ENDIF[endif] _ START[START] _ TS[ts] _ F_VERSION[f_version]"},
        // numbers
        {"0x1F 1. .5 1e10", "hex number[0x1F] _ real[1.] _ real[.5] _ real[1e10]"},
        // comments
        {"a--b", "identifier[a] line comment[--b]"},
        {"/* a /* b */ c */x", "block comment[/* a /* b */ c */] identifier[x]"},
        // symbols: "||" is one, "|" another; no compound assignments; "::" is two parameters
        {"a||b a|b", "identifier[a] \"||\"[||] identifier[b] _ identifier[a] \"|\"[|] identifier[b]"},
        {"x+=1", "identifier[x] \"+\"[+] \"=\"[=] integer[1]"},
        {"a&b^c%e", "identifier[a] \"&\"[&] identifier[b] \"^\"[^] identifier[c] \"%\"[%] identifier[e]"},
        {":: ?= ?x :y",
         "colon parameter[:] colon parameter[:] _ \"?=\"[?=] _ question parameter[?x] _ colon parameter[:y]"},
        {"! x", "\"!=\"[!]! _ identifier[x]"},
        {"!> !< != <> <= >=", "\"!>\"[!>] _ \"!<\"[!<] _ \"!=\"[!=] _ \"<>\"[<>] _ \"<=\"[<=] _ \">=\"[>=]"},
        {"t.* x.z", "T[t] \".*\"[.*] _ identifier[x] \".\"[.] identifier[z]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(SybaseScanner, NameCharactersFollowTheServer)
{
    // 160 is whitespace; 163 and 226 are name characters, also at the start.
    EXPECT_EQ(Render(QString::fromUtf8("a\u00a0b")), QStringLiteral("identifier[a] _ identifier[b]"));
    EXPECT_EQ(Render(QString::fromUtf8("\u00a3x a\u00e2")),
              QString::fromUtf8("identifier[\u00a3x] _ identifier[a\u00e2]"));
    EXPECT_EQ(Render(QString::fromUtf8("\u00e2")), QString::fromUtf8("identifier[\u00e2]"));
}

TEST(SybaseScanner, KeywordListIsTheDialects)
{
    const auto &words = SybaseScanner::Keywords();
    ASSERT_EQ(int(words.size()), stkKeywordCount);
    EXPECT_EQ(words.front(), QStringLiteral("avg"));
    EXPECT_EQ(words.back(), QStringLiteral("system_user"));
    EXPECT_EQ(SybaseScanner::KeywordKind(u"SELECT"), SybaseScanner::KeywordKind(u"select"));
    EXPECT_LT(SybaseScanner::KeywordKind(u"into"), 0) << "INTO is no keyword of this dialect";
    EXPECT_LT(SybaseScanner::KeywordKind(u"offset"), 0);
}
