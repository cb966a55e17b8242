// SQLite scanner: the fixed token kinds, quoting styles, numbers, comments,
// parameters, the operators SQLite spells its own way and partial tokens.
#include "dialects/sqlite/SQLiteScan.h"

#include "common/scanner_render.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The tokens of a text as "kind:text" ("!" after a partial token), blanks and
// line breaks left out; every way of reading must give the same tokens.
QString Render(const QString &AText)
{
    ExpectReadingWaysAgree<SQLiteScanner>(AText);
    SQLiteScanner s;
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

TEST(SQLiteScanner, TokenKinds)
{
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        // keywords in any case; a longer word is a name
        {"SELECT select Select1", "126:SELECT 126:select 5:Select1"},
        {"avg real window filter following", "18:avg 148:real 155:window 169:filter 181:following"},
        {"nulls FIRST Last Materialized", "251:nulls 252:FIRST 253:Last 257:Materialized"},
        {"d t ts guid call _rowid_ datetime path", "183:d 184:t 185:ts 187:guid 189:call 241:_rowid_ 243:datetime 244:path"},
        // the three quoting styles never give a keyword
        {"[order] \"order\" `order`", "6:[order] 7:\"order\" 8:`order`"},
        {"\"a\"\"b\" `a``b`", "7:\"a\"\"b\" 8:`a``b`"},
        // brackets end at the first "]", as SQLite reads them
        {"[a]]b] [x\ny]", "6:[a] 249:] 5:b 249:] 6:[x\ny]"},
        {"[open", "6:[open!"},
        {"'it''s' 'open", "10:'it''s' 10:'open!"},
        // "~" alone is a keyword, inside a name part of it
        {"~ x", "168:~ 5:x"},
        {"~x a~b", "5:~x 5:a~b"},
        // comments; a block comment ends at its first "*/" (they do not nest)
        {"/* x /* y */ z 1", "150:/* x /* y */ 5:z 3:1"},
        {"/* x /*/ 1", "150:/* x /*/ 3:1"},
        {"a--b", "5:a 149:--b"},
        {"a-b", "5:a 163:- 5:b"},
        // numbers
        {"0x1F 0X1f", "9:0x1F 9:0X1f"},
        // a number that runs on into a name character is one unknown token
        // (SQLite refuses it; as a number and an alias it would read as 1 AS x)
        {"01x 1_000 1e5x 0x1g 1.5$ .5a 0xz", "249:01x 249:1_000 249:1e5x 249:0x1g 249:1.5$ 249:.5a 249:0xz"},
        {"1+x 1.5) .5,a.b", "3:1 162:+ 5:x 4:1.5 154:) 4:.5 152:, 5:a 242:. 5:b"},
        {"0x", "9:0x!"},
        {"x'0A' X'ff' x 'a' xy", "250:x'0A' 250:X'ff' 5:x 10:'a' 5:xy"},
        {"1.e5 .5 1. 1.5e-3", "4:1.e5 4:.5 4:1. 4:1.5e-3"},
        {"1.e 1e+", "4:1.e! 4:1e+!"},
        {"t.* x.*", "184:t 157:.* 5:x 157:.*"},
        // parameters
        {":id ? ?1 @v :[my name] @\"a b\" :a#b@c $x", "12::id 11:? 11:?1 13:@v 12::[my name] 13:@\"a b\" 12::a#b@c 256:$x"},
        // "$" starts a parameter (with "::" between name parts), inside a name it is part of it
        {"$a::b::c $a:b $ a$b", "256:$a::b::c 256:$a 12::b 249:$ 5:a$b"},
        {"?= :[open", "188:?= 12::[open!"},
        // operators
        {"a==b a<>b a!=b a<<2 a>>2 a||b", "5:a 246:== 5:b 5:a 247:<> 5:b 5:a 248:!= 5:b 5:a 160:<< 3:2 5:a 161:>> 3:2 5:a 164:|| 5:b"},
        {"a|b a&b !a < > <= >= =", "5:a 159:| 5:b 5:a 158:& 5:b 167:! 5:a 15:< 14:> 16:<= 17:>= 245:="},
        {"; , ( ) * + / % { } .", "151:; 152:, 153:( 154:) 156:* 162:+ 165:/ 166:% 182:{ 186:} 242:."},
        {"# \\ ^ ]", "249:# 249:\\ 249:^ 249:]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(SQLiteScanner, LinesAfterCommentsAndBreaksStayExact)
{
    SQLiteScanner s;
    s.Init(QStringLiteral("a /\nb /* x\ny */ c\r\n-- z\ne"));
    QStringList seen;
    for (int i = 0; !s.Token(i)->IsEof(); ++i) {
        const TvxToken *t = s.Token(i);
        if (t->kind() == sqkIdentifier)
            seen << t->val() + QLatin1Char('@') + QString::number(t->pos().line) + QLatin1Char(':') +
                        QString::number(t->pos().col);
    }
    EXPECT_EQ(seen.join(QLatin1Char(' ')), QStringLiteral("a@1:1 b@2:1 c@3:6 e@5:1"));
}

TEST(SQLiteScanner, KeywordKindsFollowTheList)
{
    const auto &keywords = SQLiteScanner::Keywords();
    ASSERT_EQ(keywords.size(), 209u);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"SELECT"), 126);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"integer"), 147);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"~"), sqkTilde);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"zone"), 238);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"rowid"), 239);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"NULLS"), sqkNulls);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"last"), sqkNulls + 2);
    EXPECT_EQ(SQLiteScanner::KeywordKind(u"select1"), -1);
    // No keyword takes the kind of a symbol or another keyword.
    QSet<int> kinds;
    for (const auto &k : keywords) {
        EXPECT_FALSE(kinds.contains(k.second)) << k.first.toStdString();
        kinds.insert(k.second);
    }
    for (int symbol : {int(sqkLineComment), int(sqkSemicolon), int(sqkStar), int(sqkLBrace), int(sqkRBrace),
                       int(sqkQuestionEqual), int(sqkDot), int(sqkEqual), int(sqkUnknown)})
        EXPECT_FALSE(kinds.contains(symbol)) << symbol;
}
