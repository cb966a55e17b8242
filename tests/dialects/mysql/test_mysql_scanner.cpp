// MySQL scanners: the fixed token kinds, backquoted and double-quoted text in
// both quoting modes, strings with backslash escapes (and without, under
// NO_BACKSLASH_ESCAPES), numbers, the three comment styles, the parameter
// prefixes and MySQL's operators.
#include "dialects/mysql/MYSQLScan.h"

#include "common/scanner_render.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The tokens of a text as "kind:text" ("!" after a partial token), blanks and
// line breaks left out; every way of reading must give the same tokens.
template <class TScanner = MYSQLScanner>
QString Render(const QString &AText)
{
    ExpectReadingWaysAgree<TScanner>(AText);
    TScanner s;
    s.Init(AText);
    QStringList parts;
    for (int i = 0;; ++i) {
        const TvxToken *t = s.Token(i);
        if (t->IsEof())
            break;
        if (t->kind() == vxTokenSpace || t->kind() == vxTokenEol)
            continue;
        parts << QString::number(t->kind()) + QLatin1Char(':') + t->val() +
                     (t->partial() ? QStringLiteral("!") : QString());
    }
    return parts.join(QLatin1Char(' '));
}

struct TScanCase
{
    const char *Text;
    const char *Tokens;
};

} // namespace

TEST(MYSQLScanner, TokenKinds)
{
    const TScanCase cases[] = {
        // keywords at their fixed kinds, in any case; a longer word is a name
        {"SELECT select Select1", "189:SELECT 189:select 5:Select1"},
        {"avg timestamp recursive window rollup lateral full", "14:avg 251:timestamp 256:recursive 260:window "
                                                               "277:rollup 280:lateral 281:full"},
        {"escape any position isoww t ts guid fn cast", "285:escape 292:any 306:position 349:isoww 351:t 352:ts "
                                                        "354:guid 356:fn 377:cast"},
        {"f_connections localtimestamp", "379:f_connections 417:localtimestamp"},
        // a table alias t is the keyword t; the backquoted name keeps its quotes
        {"select a, x from t `b``c`", "189:select 5:a 257:, 5:x 98:from 351:t 6:`b``c`"},
        {"x <=> 1.5e3 -- c", "5:x 426:<=> 4:1.5e3 252:-- c"},
        {"$abc a$b \xc3\xa9" "1 1abc", "5:$abc 5:a$b 5:\xc3\xa9" "1 5:1abc"},
        // strings: doubled quotes, backslash escapes
        {"'it''s' 'a\\'b' 'a\\\\'", "9:'it''s' 9:'a\\'b' 9:'a\\\\'"},
        {"'a\\\\' 'x", "9:'a\\\\' 9:'x!"},
        {"'a\\' b", "9:'a\\' b!"},
        {"\"abc\" \"a\"\"b\"", "9:\"abc\" 9:\"a\"\"b\""},
        // numbers
        // a run of name characters from a digit is a name unless it is a
        // number, as the server reads it ("0x" and "0b" in lower case only)
        {"0X1f 0x 00x1 1. 12.e4 1e+ 9e 5ee", "5:0X1f 5:0x 5:00x1 4:1. 4:12.e4 5:1e 293:+ 5:9e 5:5ee"},
        {"0x1F 0b101 0b12 1abc 1e5x 1e-2 1.5y", "8:0x1F 8:0b101 5:0b12 5:1abc 4:1e5 5:x 4:1e-2 4:1.5 321:y"},
        {".5 1.2.3 .* .", "4:.5 4:1.2 4:.3 279:.* 378:."},
        // parameters and the symbols that share their prefixes
        {"@v @@g ?p ?= :x := &a && &", "12:@v 12:@ 12:@g 10:?p 355:?= 11::x 295::= 13:&a 283:&& 299:&"},
        {"? : @1 ?`a b`", "10:? 11:: 12:@1 10:?`a b`"},
        {"@\"n\"", "12:@ 9:\"n\""},
        // operators
        {"-> ->> << >> <> != !> !< <= >= < > = | || ^ ~ % / * + - , ; ( ) { }",
         "304:-> 305:->> 300:<< 301:>> 418:<> 419:!= 421:!> 424:!< 420:<= 423:>= 422:< 425:> 284:= 298:| 282:|| "
         "302:^ 303:~ 297:% 296:/ 278:* 293:+ 294:- 257:, 255:; 258:( 259:) 350:{ 353:}"},
        {"!", "419:!!"},
        {"!!", "419:!! 419:!!"},
        // comments
        // "--" starts a comment only before a blank or a control character
        {"a --x\nb #c\nc /* x */ e", "5:a 294:- 294:- 5:x 5:b 253:#c 5:c 254:/* x */ 5:e"},
        // a block comment ends at its first "*/", as on the server: comments
        // do not nest
        {"/* x /* y */ z", "254:/* x /* y */ 5:z"},
        {"/* x /*/ z", "254:/* x /*/ 5:z"},
        {"/*/ x */", "254:/*/ x */"},
        {"a -- x\nb --\tc\nd --", "5:a 252:-- x 5:b 252:--\tc 324:d 252:--"},
        {"-----\na ---\r\nb ---1", "252:----- 5:a 252:--- 5:b 294:- 294:- 294:- 3:1"},
        // the server runs the text of an executable comment: no comment
        {"/*! 1 */ a /*M!100000 b */", "427:/*! 1 */ 5:a 427:/*M!100000 b */"},
        {"/* a */* b", "254:/* a */ 278:* 5:b"},
        {"a-b a-->1", "5:a 294:- 5:b 5:a 294:- 304:-> 3:1"},
        // characters that start nothing
        {"[a] \\", "427:[ 5:a 427:] 427:\\"},
    };
    for (const TScanCase &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(MYSQLScanner, AnsiQuotesMakeDoubleQuotedTextANameAndParameterPart)
{
    const TScanCase cases[] = {
        {"\"order\" \"a\"\"b\"", "7:\"order\" 7:\"a\"\"b\""},
        {"\"a\\\"b", "7:\"a\\\" 5:b"},
        {"@\"n\" ?\"x y\"", "12:@\"n\" 10:?\"x y\""},
        {"\"open", "7:\"open!"},
        {"'a\\'b'", "9:'a\\'b'"},
    };
    for (const TScanCase &c : cases)
        EXPECT_EQ(Render<MYSQLANSIScanner>(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(MYSQLScanner, WithoutBackslashEscapesABackslashIsAnOrdinaryCharacter)
{
    const TScanCase cases[] = {
        {"'a\\' 'b'", "9:'a\\' 9:'b'"},
        {"'C:\\\\' x", "9:'C:\\\\' 5:x"},
        {"'it''s'", "9:'it''s'"},
    };
    for (const TScanCase &c : cases) {
        EXPECT_EQ(Render<MYSQLNoEscapesScanner>(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
        EXPECT_EQ(Render<MYSQLANSINoEscapesScanner>(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
    }
}

TEST(MYSQLScanner, LinesAndPositions)
{
    MYSQLScanner s;
    s.Init(QStringLiteral("a /\r\nb"));
    int slash = -1, b = -1;
    for (int i = 0; !s.Token(i)->IsEof(); ++i) {
        if (s.Token(i)->val() == QStringLiteral("/"))
            slash = i;
        if (s.Token(i)->val() == QStringLiteral("b"))
            b = i;
    }
    ASSERT_GE(slash, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(s.Token(slash)->kind(), mykSlash);
    EXPECT_EQ(s.Token(slash)->line(), 1);
    EXPECT_EQ(s.Token(b)->line(), 2);
    EXPECT_EQ(s.Token(b)->col(), 1);
}

TEST(MYSQLScanner, KeywordListHasEveryKindOnce)
{
    const auto &words = MYSQLScanner::Keywords();
    EXPECT_EQ(words.size(), 377u); // and the lone "&", read as a symbol
    QSet<int> kinds;
    for (const auto &w : words)
        kinds.insert(w.second);
    EXPECT_EQ(kinds.size(), 377);
    EXPECT_EQ(MYSQLScanner::KeywordKind(u"Intersect"), 429);
    EXPECT_EQ(MYSQLScanner::KeywordKind(u"LocalTimeStamp"), 417);
    EXPECT_EQ(MYSQLScanner::KeywordKind(u"stdev"), -1);
}
