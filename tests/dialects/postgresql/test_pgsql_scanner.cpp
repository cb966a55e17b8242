// PostgreSQL scanner: string prefixes and dollar quotes, operator runs as the
// server cuts them, numbers, parameters, nesting comments, partial tokens,
// line counting and the keyword kinds.
#include "dialects/postgresql/PGSQLScan.h"

#include "common/scanner_render.h"

#include <QStringList>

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
        {"0x'1F' 0X'1f' 0x1F", "7:0x'1F' 7:0X'1f' 7:0x! 5:1 3:F"},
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
