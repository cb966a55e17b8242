// SQL-2003 scanner: the fixed token kinds, prefixed strings, END-EXEC,
// numbers, comments, parameters, partial tokens and the keyword lists.
#include "dialects/sql2003/SQL2003Scan.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The tokens of a text up to the end of text as "kind:text", with "!" after
// a partial token; whitespace and line breaks are left out.
QString Render(const QString &AText)
{
    SQL2003Scanner s;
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

TEST(SQL2003Scanner, TokenKinds)
{
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        // prefixed strings, in any letter case
        {"N'abc' n'abc'", "8:N'abc' 8:n'abc'"},
        {"U&'abc' u&'x''y'", "9:U&'abc' 9:u&'x''y'"},
        {"X'0G' x''", "10:X'0G' 10:x''"},
        {"u&x", "9:u&! 5:x"},
        {"N'open", "8:N'open!"},
        {"ne nx'1' N", "5:ne 5:nx 7:'1' 5:N"},
        {"u x ux", "5:u 5:x 5:ux"},
        {"NATIONAL nchar", "172:NATIONAL 174:nchar"},
        // END-EXEC
        {"end-exec END-EXEC", "104:end-exec 104:END-EXEC"},
        {"end-ex", "104:end-ex!"},
        {"end endx e en", "103:end 5:endx 5:e 5:en"},
        // numbers
        {"1. .5 1e5 1.5E-3", "4:1. 4:.5 4:1e5 4:1.5E-3"},
        {"1e 1e+", "4:1e! 4:1e+!"},
        {"12 0x1F", "3:12 3:0 5:x1F"},
        {"10K", "3:10 332:K"},
        // dots
        {"a.* t.* a.b", "5:a 316:.* 325:t 316:.* 5:a 14:. 5:b"},
        // "~" is a keyword alone and an identifier character otherwise
        {"~ ~x", "322:~ 5:~x"},
        // quoted texts
        {"'it''s' \"a\"\"b\"", "7:'it''s' 6:\"a\"\"b\""},
        {"'abc", "7:'abc!"},
        // comments
        {"/* a /* b */ c */ e", "305:/* a /* b */ c */ 5:e"},
        {"--x", "304:--x"},
        {"a - -b", "5:a 318:- 318:- 5:b"},
        // parameters
        {"? ?1 ?\"a b\" :p @p ?=", "11:? 11:?1 11:?\"a b\" 12::p 13:@p 329:?="},
        {": @", "12:: 13:@"},
        // symbols and stray characters
        {"; ( ) * = + - || / % { } ,", "306:; 307:( 308:) 314:* 315:= 317:+ 318:- 319:|| 320:/ 321:% 323:{ 327:} 15:,"},
        {"<> != <= < >= >", "339:<> 340:!= 341:<= 342:< 343:>= 344:>"},
        {"| ! !>", "319:|! 340:!! 340:!! 344:>"},
        {"# & [ ] ^ \\ `", "345:# 345:& 345:[ 345:] 345:^ 345:\\ 345:`"},
        // keywords: the block, the words after it, the ODBC escape words
        {"ABS year WITHOUT", "16:ABS 303:year 302:WITHOUT"},
        {"asc DESC nulls first last", "309:asc 310:DESC 311:nulls 312:first 313:last"},
        {"d t ts guid fn object k m g characters octets zone",
         "324:d 325:t 326:ts 328:guid 330:fn 331:object 332:k 333:m 334:g 335:characters 336:octets 337:zone"},
        {"current_transform_group_for_type offset limit top",
         "79:current_transform_group_for_type 5:offset 5:limit 5:top"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(SQL2003Scanner, ColumnsAndLines)
{
    SQL2003Scanner s;
    s.Init(QStringLiteral("a /* one\ntwo\nthree */ b\r\n  c"));
    std::vector<const TvxToken *> tokens;
    for (int i = 0; !s.Token(i)->IsEof(); ++i)
        if (s.Token(i)->kind() != vxTokenSpace && s.Token(i)->kind() != vxTokenEol)
            tokens.push_back(s.Token(i));
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1]->kind(), s3kBlockComment);
    EXPECT_TRUE(tokens[1]->isComment());
    EXPECT_EQ(tokens[1]->pos().line, 1);
    // The comment over three lines moves the line counter by two.
    EXPECT_EQ(tokens[2]->val(), QStringLiteral("b"));
    EXPECT_EQ(tokens[2]->pos().line, 3);
    EXPECT_EQ(tokens[2]->pos().col, 10);
    EXPECT_EQ(tokens[3]->pos().line, 4);
    EXPECT_EQ(tokens[3]->pos().col, 3);
}

TEST(SQL2003Scanner, KeywordLists)
{
    const std::vector<QString> &block = SQL2003Scanner::BlockKeywords();
    ASSERT_EQ(block.size(), size_t(s3kBlockKeywordCount));
    EXPECT_EQ(block.front(), QStringLiteral("ABS"));
    EXPECT_EQ(block[s3kEndExec - s3kFirstKeyword], QStringLiteral("END-EXEC"));
    EXPECT_EQ(block.back(), QStringLiteral("YEAR"));
    // The block is in the order of the lower-case texts.
    for (size_t i = 1; i < block.size(); ++i)
        EXPECT_LT(block[i - 1].toLower(), block[i].toLower()) << block[i].toStdString();
    // The keyword check: the block without END-EXEC, 17 words after it, "~".
    const std::vector<QString> &texts = SQL2003Scanner::KeywordTexts();
    EXPECT_EQ(texts.size(), 305u);
    for (const QString &w : texts)
        EXPECT_GE(SQL2003Scanner::KeywordKind(w.toUpper()), s3kFirstKeyword) << w.toStdString();
    EXPECT_EQ(SQL2003Scanner::KeywordKind(u"End-Exec"), s3kEndExec);
    EXPECT_EQ(SQL2003Scanner::KeywordKind(u"offset"), -1);
}
