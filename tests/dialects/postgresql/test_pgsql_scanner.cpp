// PostgreSQL scanner: string prefixes and dollar quotes, operator runs as the
// server cuts them, numbers, parameters, nesting comments, partial tokens,
// line counting and the keyword kinds.
#include "dialects/postgresql/PGSQLScan.h"

#include "common/scanner_render.h"

#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The tokens of a text as "kind:text" ("!" after a partial token); blanks
// left out.
QString Render(const QString &AText)
{
    ExpectReadingWaysAgree<PGSQLScanner>(AText);
    PGSQLScanner s;
    s.Init(AText);
    QStringList parts;
    for (int i = 0;; ++i) {
        const TvxToken *t = s.Token(i);
        if (t->IsEof())
            break;
        if (t->kind() == vxTokenSpace || t->kind() == vxTokenEol)
            continue;
        parts << QString::number(t->kind()) + QLatin1Char(':') + t->val() + (t->partial() ? QStringLiteral("!") : QString());
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(PGSQLScanner, Tokens)
{
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        // dollar quotes: the tag as written, an inner $$ and quote kept
        {"$body$ it's $$ fine $body$", "11:$body$ it's $$ fine $body$"},
        {"$$x$$ $a$ x $A$", "11:$$x$$ 3:$a$ 3:x 3:$A$"},
        {"$1 $ 1 $", "3:$1 174:$ 5:1 174:$"},
        {"$a b$ c $a b$", "3:$a 3:b$ 3:c 3:$a 3:b$"},
        // plain, escape, Unicode, bit, hexadecimal and national strings
        {"'it''s' e'a\\'x' E'\\\\'", "11:'it''s' 9:e'a\\'x' 9:E'\\\\'"},
        {"U&'d!0061t' u&x", "10:U&'d!0061t' 10:u&! 3:x"},
        {"B'0101' b'' B'0102'", "8:B'0101' 8:b'' 8:B'010! 5:2 11:'!"},
        {"0x'1F' 0X'1f' 0x1F", "7:0x'1F' 7:0X'1f' 7:0x! 560:1F"},
        {"X'1F' N'nat' n", "7:X'1F' 11:N'nat' 3:n"},
        {"``` `x", "11:``` 11:`! 3:x"},
        // operator runs: a trailing sign leaves a run that holds none of ~ ! @ # % ^ & | ` ?
        {"a=-1", "3:a 16:= 162:- 5:1"},
        {"a = -1", "3:a 16:= 162:- 5:1"},
        {"2*-1 a<-1 a<>-1", "5:2 157:* 162:- 5:1 3:a 18:< 162:- 5:1 3:a 21:<> 162:- 5:1"},
        {"a@-1 a~-1 a||-1", "3:a 12:@- 5:1 3:a 12:~- 5:1 3:a 12:||- 5:1"},
        {"|| ~~ !~* ->> @> @@ @# @", "12:|| 12:~~ 12:!~* 12:->> 12:@> 12:@@ 12:@# 12:@"},
        {"= > < <= >= <> != * + - / % ^", "16:= 17:> 18:< 19:<= 20:>= 21:<> 22:!= 157:* 161:+ 162:- 163:/ 164:% 165:^"},
        // a comment opener ends a run
        {"a+--x\nb", "3:a 161:+ 129:--x 3:b"},
        {"a*/*x*/b", "3:a 157:* 130:/*x*/ 3:b"},
        // casts, subscripts and slices
        {"x::int", "3:x 172::: 377:int"},
        {"arr[1:2] arr[1 : 2] arr[:n]", "3:arr 166:[ 5:1 167:: 5:2 168:] 3:arr 166:[ 5:1 167:: 5:2 168:] 3:arr 166:[ 14::n 168:]"},
        // dots and numbers
        {"t.* t. * .5e-3 1. 1e 1e+ 1.5E3", "181:t 175:.* 181:t 173:. 157:* 6:.5e-3 6:1. 6:1e! 6:1e+! 6:1.5E3"},
        {"x/2", "3:x 163:/ 5:2"},
        // comments nest; one left open is partial
        {"/* a /* b */ c */ d", "130:/* a /* b */ c */ 180:d"},
        {"/* a */ */", "130:/* a */ 12:*/"},
        {"/* open", "130:/* open!"},
        // parameters
        {"? ?name ?\"q n\" :name :\"q\" @var @\"q\" ?=", "13:? 13:?name 13:?\"q n\" 14::name 14::\"q\" 15:@var 15:@\"q\" 185:?="},
        // quoted identifiers and stray characters
        {"\"a\"\"b\" \"open", "4:\"a\"\"b\" 4:\"open!"},
        {"\\ ;,(){}", "560:\\ 131:; 132:, 134:( 135:) 179:{ 183:}"},
        // keywords in any letter case, with their fixed kinds
        {"SELECT Recursive exists FILTER position d GUID call yes", "108:SELECT 133:Recursive 176:exists 177:FILTER 178:position 180:d 184:GUID 186:call 559:yes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

// Reading ahead takes the common tokens in one loop of its own and hands
// every other one to the dispatch: at each hand-over the tokens must be those
// of reading one by one.
TEST(PGSQLScanner, ReadingAheadAgreesWithReadingOneByOne)
{
    const char16_t *const texts[] = {
        u"n_name N'x' n'y' b'01' B'1' e'\\'' E'a' u&'x' U&\"a\" x'1f' X'1F' nx bx u& n",
        u"a=-1 a = -1 a=b a<>b a<-1 a*-1 a/*c*/b a--c\nb a-b a/b a/ b ~x !x a|b a@>b @x a?b",
        u"t.x t.* .5 t. 1.5 1..2 1e5 1E5 1e 0x'1f' 0X1 00x 12abc 0 7",
        u"'it''s' '' '\n' 'a\r\nb' \"a\"\"b\" \"\" x 'open",
        u"\"open",
        u"a\r\nb\rc\nd\r",
        u"x\u00a0y \u00a0 \u0130x k\u212Aey sel\u00e9ct select\u00e9 a\u0091b",
        u"$1 $$x$$ $a$ b $a$ a$b $ x",
        u"::int x::int arr[1:2] ?x :y @z ;,(){}[]",
        u"abcdefghijklmnopqrstuvwxyzabcdefghij select from",
    };
    for (const char16_t *text : texts)
        ExpectReadingWaysAgree<PGSQLScanner>(QString::fromUtf16(text));
    // A code 0 inside the text is a name character, unlike the one after it.
    ExpectReadingWaysAgree<PGSQLScanner>(QString::fromUtf16(u"abc\0def '\0' \0", 14));
}

TEST(PGSQLScanner, LinesAreCountedInsideStringsAndComments)
{
    PGSQLScanner s;
    s.Init(QStringLiteral("'a\nb' x\n/* c\nd */ y $$\n$$ z"));
    auto find = [&](const char *AText) -> const TvxToken * {
        for (int i = 0; !s.Token(i)->IsEof(); ++i)
            if (s.Token(i)->val() == QLatin1String(AText))
                return s.Token(i);
        return nullptr;
    };
    ASSERT_NE(find("x"), nullptr);
    EXPECT_EQ(find("x")->line(), 2);
    EXPECT_EQ(find("x")->col(), 4);
    EXPECT_EQ(find("y")->line(), 4);
    EXPECT_EQ(find("z")->line(), 5);
    EXPECT_EQ(find("z")->col(), 4);
}

TEST(PGSQLScanner, KeywordTableNamesEveryWordOnce)
{
    const std::vector<QString> &words = PGSQLScanner::KeywordTexts();
    ASSERT_EQ(words.size(), 530u);
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(PGSQLScanner::KeywordKind(words[i].toUpper()), PGSQLScanner::KeywordKindAt(int(i))) << words[i].toStdString();
    EXPECT_EQ(PGSQLScanner::KeywordKind(u"notakeyword"), -1);
}

// A range of tokens holds INSERT or UPDATE when one of its tokens upper-cases
// to one of them; MayHoldWords may answer true without one, never false with
// one, and answers false for plain words, strings, quoted names, comments and
// operators that are none of them.
TEST(PGSQLScanner, MayHoldWordsNeverMissesAWord)
{
    QString many = QStringLiteral("select ");
    for (int i = 0; i < 400; ++i)
        many += QStringLiteral("a%1 <= 1.5, ").arg(i);
    const QString longTail = many + QStringLiteral("UpDaTe");
    const struct
    {
        QString Text;
        int From;
        int To;
        bool May;
    } cases[] = {
        {QStringLiteral("with x as (select 1) select a from x"), 0, -1, false},
        {QStringLiteral("with x as (select 1) InSeRt into t select 1"), 0, -1, true},
        {QStringLiteral("with x as (select 1) select 1 from x; update t set a = 1"), 0, -1, true},
        // The UPDATE is token 21: a range that stops before it, or starts after it.
        {QStringLiteral("with x as (select 1) select 1 from x; update t set a = 1"), 0, 20, false},
        {QStringLiteral("with x as (select 1) select 1 from x; update t set a = 1"), 22, -1, false},
        {QStringLiteral("with x as (select 1) select 1 from x; update t set a = 1"), 21, 21, true},
        {QStringLiteral("select 'update', \"insert\", updated, inserts from x -- update\n/* insert */"), 0, -1, false},
        {QStringLiteral("select 1.5e3 <= a::text, $1, b || c from x"), 0, -1, false},
        // A unit beyond ASCII may upper-case into ASCII letters (a dotless i).
        {QString::fromUtf16(u"select \u0131nsert from x"), 0, -1, true},
        {many, 0, -1, false},
        {longTail, 0, -1, true},
        {longTail, 0, 1000, false},
        {QStringLiteral("update"), 0, 100, true},
        {QStringLiteral("x"), 5, -1, false},
    };
    for (const auto &c : cases) {
        // Once on a fresh scanner (the call reads the tokens ahead, in the
        // plain-token loop), once after all are read one by one (each then
        // told by its first unit: a word starting with I or U may be one).
        for (const bool oneByOne : {false, true}) {
            PGSQLScanner s;
            s.Init(c.Text);
            if (oneByOne)
                s.GetCount();
            const bool may = s.MayHoldWords(c.From, c.To, {u"insert", u"update"});
            if (!oneByOne || c.May)
                EXPECT_EQ(may, c.May) << qPrintable(c.Text.left(80)) << " " << c.From << ".." << c.To;
            const int last = c.To < 0 ? s.GetCount() - 1 : std::min(c.To, s.GetCount() - 1);
            for (int i = std::max(c.From, 0); i <= last; ++i) {
                const QString upper = s.Token(i)->val().toUpper();
                if (upper == QLatin1String("INSERT") || upper == QLatin1String("UPDATE"))
                    EXPECT_TRUE(may) << qPrintable(c.Text.left(80)) << " token " << i;
            }
        }
    }
    // A word that is no keyword may be any plain word.
    PGSQLScanner s;
    s.Init(QStringLiteral("select frobnicate"));
    EXPECT_TRUE(s.MayHoldWords(0, -1, {u"frobnicate"}));
    EXPECT_FALSE(s.MayHoldWords(0, -1, {u"update"}));
}
