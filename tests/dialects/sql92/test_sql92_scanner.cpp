// SQL-92 scanner: token classes, keywords, comments, quoting, numbers,
// parameters, partial tokens and positions.
#include "dialects/sql92/SQL92Scan.h"

#include "common/scanner_render.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString Render(const QString &AText)
{
    return RenderTokens<SQL92Scanner>(AText);
}

} // namespace

TEST(SQL92Scanner, TokenShapes)
{
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        // keywords in any case; the text stays as written
        {"SELECT select SeLeCt", "SELECT[SELECT] _ SELECT[select] _ SELECT[SeLeCt]"},
        // comments and minus signs
        {"a--b", "identifier[a] line comment[--b]"},
        {"a - -b", "identifier[a] _ \"-\"[-] _ \"-\"[-] identifier[b]"},
        {"/* a /* b */ c */x", "block comment[/* a /* b */ c */] identifier[x]"},
        {"/* open", "block comment[/* open]!"},
        // numbers
        {"1.5e+3 .5 5. 12 0 007", "real[1.5e+3] _ real[.5] _ real[5.] _ integer[12] _ integer[0] _ integer[007]"},
        {"1e 1e-x", "real[1e]! _ real[1e-]! identifier[x]"},
        {"0x1F 0xg", "hex number[0x1F] _ hex number[0x]! identifier[g]"},
        // dots: T is the ODBC escape word, a keyword that may stand as a name
        {"t.* x.y", "T[t] \".*\"[.*] _ identifier[x] \".\"[.] identifier[y]"},
        // identifier characters: no "#" and no at sign, but "$" and "~"
        {"$a _x a$ ~x", "identifier[$a] _ identifier[_x] _ identifier[a$] _ identifier[~x]"},
        {"~ a", "~[~] _ identifier[a]"},
        {"#x [a] ^ & \\ `", "unknown character[#] identifier[x] _ unknown character[[] identifier[a] unknown character[]] "
                             "_ unknown character[^] _ unknown character[&] _ unknown character[\\] _ unknown character[`]"},
        {"a@b", "identifier[a] at parameter[@b]"},
        // quoting: double quotes only
        {"\"x\"\"y\" 'it''s'", "quoted identifier[\"x\"\"y\"] _ string['it''s']"},
        {"'abc", "string['abc]!"},
        {"\"abc", "quoted identifier[\"abc]!"},
        // parameters
        {"? ?p1 ?\"p 1\" ?=", "question parameter[?] _ question parameter[?p1] _ question parameter[?\"p 1\"] _ \"?=\"[?=]"},
        {"?[p]", "question parameter[?] unknown character[[] identifier[p] unknown character[]]"},
        {":name @name : x", "colon parameter[:name] _ at parameter[@name] _ colon parameter[:] _ identifier[x]"},
        {":\"a\" @\"open", "colon parameter[:\"a\"] _ at parameter[@\"open]!"},
        // END-EXEC
        {"end-exec END-EXEC", "END-EXEC[end-exec] _ END-EXEC[END-EXEC]"},
        {"end-ex", "END-EXEC[end-ex]!"},
        {"END-1", "END-EXEC[END-]! integer[1]"},
        {"end ends e", "END[end] _ identifier[ends] _ identifier[e]"},
        // symbols
        {"a||b a|b", "identifier[a] \"||\"[||] identifier[b] _ identifier[a] \"||\"[|]! identifier[b]"},
        {"!= !> !< !x", "\"!=\"[!=] _ \"!>\"[!>] _ \"!<\"[!<] _ \"!=\"[!]! identifier[x]"},
        {"<> <= < >= > =", "\"<>\"[<>] _ \"<=\"[<=] _ \"<\"[<] _ \">=\"[>=] _ \">\"[>] _ \"=\"[=]"},
        {"();*+,%{}/", "\"(\"[(] \")\"[)] \";\"[;] \"*\"[*] \"+\"[+] \",\"[,] \"%\"[%] \"{\"[{] \"}\"[}] \"/\"[/]"},
        // whitespace characters, the no-break space among them; line breaks
        {"a\tb\u00a0c", "identifier[a] _ identifier[b] _ identifier[c]"},
        {"a\r\nb\rc\nd", "identifier[a] NL identifier[b] NL identifier[c] NL D[d]"},
        // the ODBC escape words and the aggregate names are keywords
        {"fn guid ts call avg", "FN[fn] _ GUID[guid] _ TS[ts] _ CALL[call] _ AVG[avg]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(SQL92Scanner, KindsThatOtherCodeReliesOn)
{
    // Kind 8 is the string kind; every keyword has its own kind in list
    // order, from avg to fn; END-EXEC and the symbols follow.
    SQL92Scanner s;
    s.Init(QStringLiteral("'x'"));
    EXPECT_EQ(s.Token(0)->kind(), 8);

    const auto &words = SQL92Scanner::Keywords();
    ASSERT_EQ(words.size(), 233u);
    EXPECT_EQ(words.front(), QStringLiteral("avg"));
    EXPECT_EQ(words.back(), QStringLiteral("fn"));
    EXPECT_EQ(SQL92Scanner::KeywordKind(u"COUNT"), stkFirstKeyword + 4);
    EXPECT_EQ(SQL92Scanner::KeywordKind(u"~"), stkFirstKeyword + 226);
    EXPECT_EQ(SQL92Scanner::KeywordKind(u"limit"), -1);
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(SQL92Scanner::KeywordKind(words[i]), stkFirstKeyword + static_cast<int>(i)) << words[i].toStdString();
    s.Init(QStringLiteral("end-exec"));
    EXPECT_EQ(s.Token(0)->kind(), stkEndExec);
    EXPECT_EQ(SQL92Scanner::TokenTable().SymbolKind(QStringLiteral(";")), stkEndExec + 1);
}

TEST(SQL92Scanner, PositionsFollowLineBreaksInsideTokens)
{
    // A multi-line block comment, a "/" at the end of a line and a string
    // that spans lines keep the line numbers of the tokens after them.
    SQL92Scanner s;
    s.Init(QStringLiteral("select /* one\r\n two\n */ a /\nb 'x\ny' c"));
    std::vector<const TvxToken *> significant;
    for (int i = 0; !s.Token(i)->IsEof(); ++i)
        if (s.Token(i)->kind() > vxTokenSpace)
            significant.push_back(s.Token(i));
    ASSERT_EQ(significant.size(), 7u);
    EXPECT_TRUE(significant[1]->isComment());
    EXPECT_EQ(significant[1]->pos(), (TvxPos{7, 8, 1}));
    EXPECT_EQ(significant[2]->pos(), (TvxPos{24, 5, 3}));
    EXPECT_EQ(significant[3]->kind(), stkSlash);
    EXPECT_EQ(significant[4]->val(), QStringLiteral("b"));
    EXPECT_EQ(significant[4]->pos(), (TvxPos{28, 1, 4}));
    EXPECT_EQ(significant[5]->kind(), stkString);
    EXPECT_EQ(significant[6]->pos().line, 5);
}
