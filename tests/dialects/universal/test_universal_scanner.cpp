// Universal scanner: token classes, keywords, comments, quoting, numbers,
// parameters, partial tokens and positions.
#include "common/universal_outcome.h"
#include "common/scanner_render.h"

#include <gtest/gtest.h>

namespace {

QString Render(const QString &AText)
{
    return RenderTokens<UNIVERSALScanner>(AText);
}

} // namespace

TEST(UniversalScanner, TokenShapes)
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
        {"a/b", "identifier[a] \"/\"[/] identifier[b]"},
        {"/* a /* b */ c */x", "block comment[/* a /* b */ c */] identifier[x]"},
        {"/***/x", "block comment[/***/] identifier[x]"},
        {"/* open", "block comment[/* open]!"},
        {"/* a /* b */ c", "block comment[/* a /* b */ c]!"},
        // numbers
        {"1.5e+3 .5 5. 12 0 007", "real[1.5e+3] _ real[.5] _ real[5.] _ integer[12] _ integer[0] _ integer[007]"},
        {"1e", "real[1e]!"},
        {"1e-x", "real[1e-]! identifier[x]"},
        {"2E10 0.5e2", "real[2E10] _ real[0.5e2]"},
        {"0x1F 0xg", "hex number[0x1F] _ hex number[0x]! identifier[g]"},
        // dots
        {"t.* x.y", "T[t] \".*\"[.*] _ identifier[x] \".\"[.] identifier[y]"},
        // identifier characters
        {"#temp a$b a@b _x ~x", "identifier[#temp] _ identifier[a$b] _ identifier[a@b] _ identifier[_x] _ identifier[~x]"},
        {"$a", "unknown character[$] identifier[a]"},
        {"~ a", "~[~] _ identifier[a]"},
        {"] ^ & \\", "unknown character[]] _ unknown character[^] _ unknown character[&] _ unknown character[\\]"},
        // quoting
        {"[a b] \"x\"\"y\" `q`", "bracketed identifier[[a b]] _ quoted identifier[\"x\"\"y\"] _ backquoted identifier[`q`]"},
        {"[a]]b]", "bracketed identifier[[a]]b]]"},
        {"'it''s'", "string['it''s']"},
        {"'abc", "string['abc]!"},
        {"[abc", "bracketed identifier[[abc]!"},
        {"\"abc", "quoted identifier[\"abc]!"},
        {"`abc", "backquoted identifier[`abc]!"},
        // parameters
        {"? ?p1 ?[p 1] ?=", "question parameter[?] _ question parameter[?p1] _ question parameter[?[p 1]] _ \"?=\"[?=]"},
        {"?\"a b\" ?`c`", "question parameter[?\"a b\"] _ question parameter[?`c`]"},
        {"?[open", "question parameter[?[open]!"},
        {":name @name : x", "colon parameter[:name] _ at parameter[@name] _ colon parameter[:] _ identifier[x]"},
        {"::", "colon parameter[:] colon parameter[:]"},
        {"@@x :=", "at parameter[@@x] _ colon parameter[:] \"=\"[=]"},
        // END-EXEC
        {"end-exec END-EXEC", "END-EXEC[end-exec] _ END-EXEC[END-EXEC]"},
        {"end-ex", "END-EXEC[end-ex]!"},
        {"end-1", "END-EXEC[end-]! integer[1]"},
        {"end-execx", "END-EXEC[end-exec] identifier[x]"},
        {"end ends e", "END[end] _ identifier[ends] _ identifier[e]"},
        {"endx-1", "identifier[endx] \"-\"[-] integer[1]"},
        // symbols
        {"a||b a|b", "identifier[a] \"||\"[||] identifier[b] _ identifier[a] \"||\"[|]! identifier[b]"},
        {"!= !> !< !x", "\"!=\"[!=] _ \"!>\"[!>] _ \"!<\"[!<] _ \"!=\"[!]! identifier[x]"},
        {"<> <= < >= > =", "\"<>\"[<>] _ \"<=\"[<=] _ \"<\"[<] _ \">=\"[>=] _ \">\"[>] _ \"=\"[=]"},
        {"();*+,%{}", "\"(\"[(] \")\"[)] \";\"[;] \"*\"[*] \"+\"[+] \",\"[,] \"%\"[%] \"{\"[{] \"}\"[}]"},
        // a keyword's letters followed by more identifier characters, plain
        // or not, make an identifier; a word longer than any keyword (and
        // than the scanner's word buffer) too
        {"selects SELECT_ select\u00e9 \u00e9select FROM1", "identifier[selects] _ identifier[SELECT_] _ identifier[select\u00e9] _ "
                                                       "identifier[\u00e9select] _ identifier[FROM1]"},
        {"FrOm\u00a0wHeRe", "FROM[FrOm] _ WHERE[wHeRe]"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz select",
         "identifier[abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz] _ SELECT[select]"},
        // quoted texts with capitals, non-ASCII characters and line breaks
        {"'AbC\u00e9''D' [X\u00e9]", "string['AbC\u00e9''D'] _ bracketed identifier[[X\u00e9]]"},
        {"'a\r\nb' x", "string['a\r\nb'] _ identifier[x]"},
        // whitespace characters, the no-break space among them
        {"a\tb\u00a0c", "identifier[a] _ identifier[b] _ identifier[c]"},
        // line breaks
        {"a\r\nb\rc\nd", "identifier[a] NL identifier[b] NL identifier[c] NL D[d]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(UniversalScanner, KindsThatOtherCodeReliesOn)
{
    // Kind 10 is the string kind; every keyword has its own kind in list
    // order, END-EXEC right after END, and "~", T and GUID last.
    UNIVERSALScanner s;
    s.Init(QStringLiteral("'x'"));
    EXPECT_EQ(s.Token(0)->kind(), 10);
    EXPECT_EQ(utkString, 10);

    const auto &words = UNIVERSALScanner::Keywords();
    ASSERT_EQ(words.size(), 388u);
    EXPECT_EQ(words.front(), QStringLiteral("absent"));
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"ABSENT"), utkFirstKeyword);
    const int end = UNIVERSALScanner::KeywordKind(u"end");
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"end-exec"), end + 1);
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"epoch"), end + 2);
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"~"), utkFirstKeyword + 385);
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"t"), utkFirstKeyword + 386);
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"guid"), utkFirstKeyword + 387);
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"zone"), utkFirstKeyword + 384);
    EXPECT_EQ(UNIVERSALScanner::KeywordKind(u"identifier"), -1);
    // No two keywords and no keyword and symbol share a kind.
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(UNIVERSALScanner::KeywordKind(words[i]), utkFirstKeyword + static_cast<int>(i)) << words[i].toStdString();
    EXPECT_EQ(UNIVERSALScanner::TokenTable().SymbolKind(QStringLiteral(";")), utkFirstKeyword + 388);
}

TEST(UniversalScanner, PositionsFollowLineBreaksInsideTokens)
{
    // A multi-line block comment, a "/" at the end of a line and a string
    // that spans lines all keep the line numbers of the tokens after them.
    UNIVERSALScanner s;
    s.Init(QStringLiteral("select /* one\r\n two\n */ a /\nb 'x\ny' c"));
    std::vector<const TvxToken *> significant;
    for (int i = 0; !s.Token(i)->IsEof(); ++i)
        if (s.Token(i)->kind() > vxTokenSpace)
            significant.push_back(s.Token(i));
    ASSERT_EQ(significant.size(), 7u);
    EXPECT_TRUE(significant[1]->isComment());
    EXPECT_EQ(significant[1]->pos(), (TvxPos{7, 8, 1}));
    EXPECT_EQ(significant[2]->val(), QStringLiteral("a"));
    EXPECT_EQ(significant[2]->pos().line, 3);
    EXPECT_EQ(significant[2]->pos().col, 5);
    EXPECT_EQ(significant[3]->kind(), utkSlash);
    EXPECT_EQ(significant[3]->pos().line, 3);
    EXPECT_EQ(significant[4]->val(), QStringLiteral("b"));
    EXPECT_EQ(significant[4]->pos(), (TvxPos{28, 1, 4}));
    EXPECT_EQ(significant[5]->kind(), utkString);
    EXPECT_EQ(significant[6]->val(), QStringLiteral("c"));
    EXPECT_EQ(significant[6]->pos().line, 5);
    EXPECT_EQ(significant[6]->pos().col, 4);
}

TEST(UniversalScanner, CodeZeroAndHighCharactersAreIdentifierCharacters)
{
    // Code 0 and characters above the no-break space continue and start
    // identifiers; code 160 separates.
    const QString text = QString(QChar(0)) + QStringLiteral("a") + QChar(0x00E9) + QChar(0x00A0) + QChar(0x4E2D);
    EXPECT_EQ(Render(text), QStringLiteral("identifier[") + QChar(0) + QStringLiteral("a") + QChar(0x00E9) +
                                QStringLiteral("] _ identifier[") + QChar(0x4E2D) + QStringLiteral("]"));
}

TEST(UniversalScanner, TextEndsWhereItsSizeSays)
{
    // A text that does not own its characters has nothing after its end in
    // memory to stop a run: every run that reaches the end stops there.
    static const char16_t memory[] = u"select  'abc' abX";
    const struct
    {
        qsizetype Length;
        const char *Tokens;
    } cases[] = {
        {3, "identifier[sel]"},
        {6, "SELECT[select]"},
        {7, "SELECT[select] _"},
        {10, "SELECT[select] _ string['a]!"},
        {13, "SELECT[select] _ string['abc']"},
        {16, "SELECT[select] _ string['abc'] _ identifier[ab]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromRawData(reinterpret_cast<const QChar *>(memory), c.Length)),
                  QString::fromUtf8(c.Tokens))
            << c.Length;
}

TEST(UniversalScanner, LongAndShortTextsOneAfterAnother)
{
    // More tokens than a scanner keeps room for between texts, then a short
    // text, then the long one again: the kinds and the next significant
    // tokens stay right, read lazily from far ahead or all at once.
    QString big;
    for (int i = 0; i < 12000; ++i)
        big += QStringLiteral("a, ");
    const int bigCount = 3 * 12000 + 1; // "a" "," " " each time, then the end
    UNIVERSALScanner s;
    for (const QString &text : {big, QStringLiteral("x  -- c\ny"), big}) {
        s.Init(text);
        if (text.size() == big.size()) {
            EXPECT_EQ(s.NextSignificant(30002), 30003);
            EXPECT_EQ(s.KindAt(30003), utkIdentifier);
            EXPECT_EQ(s.NextSignificant(30001), 30001);
            EXPECT_EQ(s.GetCount(), bigCount);
            EXPECT_EQ(s.NextSignificant(bigCount - 2), bigCount - 1);
            EXPECT_EQ(s.KindAt(bigCount - 1), utkEof);
            EXPECT_EQ(s.MatchKindAt(bigCount - 3), utkComma);
        } else {
            // x, blanks, the comment and the line break, y, the end
            EXPECT_EQ(s.NextSignificant(1), 4);
            EXPECT_EQ(s.GetCount(), 6);
            EXPECT_EQ(s.KindAt(2), utkLineComment);
            EXPECT_EQ(s.NextSignificant(5), 5);
        }
    }
}

// Reading ahead takes the common tokens in one loop of its own and hands
// every other one to the dispatch: at each hand-over the tokens must be those
// of reading one by one.
TEST(UniversalScanner, ReadingAheadAgreesWithReadingOneByOne)
{
    const char16_t *const texts[] = {
        u"end-exec END-EXEC end- endx end ende-x e en-d End-Exec",
        u"`a``b` [a] \"a\"\"b\" 'it''s' '' 'a\r\nb' x 'open",
        u"a=-1 a<>b a<=b a>=b a<b a>b a!=b a||b a|b a-b a--c\nb a/b a/*c*/b",
        u"t.x t.* .5 t. 1.5 1e5 1E5 1e 0x1F 0X 00x 12abc 0 7 n'x' N'x'",
        u"a\r\nb\rc\nd\r",
        u"x\u00a0y \u00a0 \u0130x k\u212Aey sel\u00e9ct select\u00e9",
        u"?x :y @z ?= #a &b ;,(){}% * +",
        u"abcdefghijklmnopqrstuvwxyzabcdefghij select from",
        // Words taken eight characters at a time: lengths about 8 and 16,
        // every kind of word character, other characters right after 7, 8
        // or 9 of them, keywords in any letter case and words that differ
        // from one in bit 5 of a character alone.
        u"abcdefg abcdefgh abcdefghi ABCDEFGHIJKLMNOP ABCDEFGHIJKLMNOPQ a1_B2_c3_D4_e5_Z9 _9z",
        u"abcdefg$x abcdefgh#y abcdefghi@z a\u00e9bcdefghij abcdefgh\u00e9 abcdefghijklmno\u0100p x\u00e0yzabcdefgh",
        u"SeLeCt FROM wHeRe DISTINCT distinctx s@lect selec` SELECT_ GROUP9 aZ[b] ab{c} a`b@",
    };
    for (const char16_t *text : texts)
        ExpectReadingWaysAgree<UNIVERSALScanner>(QString::fromUtf16(text));
    // A word that ends the text 6 to 17 characters long (the closing code 0
    // stops it).
    for (int length = 6; length <= 17; ++length)
        ExpectReadingWaysAgree<UNIVERSALScanner>(QStringLiteral("x ") +
                                                 QStringLiteral("aBcDeFgHiJkLmNoPq").left(length));
    ExpectReadingWaysAgree<UNIVERSALScanner>(QString::fromUtf16(u"abc\0def '\0' \0", 14));
}

TEST(UniversalScanner, ReadingAheadOverManyBlocks)
{
    // The parser's reading goes a block of tokens ahead: over many blocks,
    // with every kind of blank, comments, partial tokens and line breaks
    // inside tokens, it gives the tokens of reading one by one.
    const QString piece = QStringLiteral("select\t[a b], `c`  -- note\r\n\"d\ne\" /* x\n /* y */ */ 0x1F .5e+2 !\r"
                                         "\n?p :q @r 'it''s' end-exec\u00a0\u00e9t\u00e9 <> || 1e ,\n   ");
    QString text;
    for (int i = 0; i < 60; ++i)
        text += piece;
    ExpectReadingWaysAgree<UNIVERSALScanner>(text);
    ExpectReadingWaysAgree<UNIVERSALScanner>(text + QStringLiteral("'open"));
    ExpectReadingWaysAgree<UNIVERSALScanner>(text + QStringLiteral("/* open"));
}
