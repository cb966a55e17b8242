// MS Access scanner: the fixed token kinds, words ending in "$", END-EXEC,
// numbers, the quoting styles, date and GUID literals, parameters, comments
// and partial tokens.
#include "common/test_paths.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QStringList>

#include "common/printers.h"
#include "common/scanner_render.h"
#include "dialects/msaccess/ACCESSScan.h"

namespace {

// The tokens of a text as "kind:text" ("!" after a partial token), blanks and
// line breaks left out; every way of reading must give the same tokens.
QString Render(const QString &AText)
{
    ExpectReadingWaysAgree<ACCESSScanner>(AText);
    ACCESSScanner s;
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

} // namespace

TEST(ACCESSScanner, TokenKinds)
{
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        // keywords in any case, "$" belongs to the word
        {"Left$(x) Foo$ LEFT", "391:Left$ 315:( 5:x 316:) 6:Foo$ 176:LEFT"},
        {"a$b chr$ Chr", "6:a$ 5:b 352:chr$ 349:Chr"},
        {"avg end escape zone distinctrow on mod", "16:avg 114:end 116:escape 310:zone 317:distinctrow 320:on 333:mod"},
        {"d t ts call fn abs weekday", "335:d 336:t 337:ts 340:call 341:fn 342:abs 439:weekday"},
        {"ofoleobject of oleobject ononly only", "207:ofoleobject 5:of 5:oleobject 208:ononly 5:only"},
        // END-EXEC, and what only begins it
        {"END-EXEC end-exec", "115:END-EXEC 115:end-exec"},
        {"end-1", "115:end-! 3:1"},
        {"end-ex x", "115:end-ex! 5:x"},
        {"endx end e", "5:endx 114:end 5:e"},
        // numbers
        {"1. x", "4:1.! 5:x"},
        {"1.5e .5 1e10 2.5E-3", "4:1.5e! 4:.5 4:1e10 4:2.5E-3"},
        {"0x 0x1F 007 1.e5", "9:0x! 9:0x1F 3:007 4:1.e5"},
        // the star after a point
        {"x.* x . * t.*", "5:x 319:.* 5:x 440:. 318:* 336:t 319:.*"},
        // quoting: never a keyword
        {"[a]]b] [select] `a``b`", "7:[a]]b] 7:[select] 8:`a``b`"},
        {"[abc", "7:[abc!"},
        {"'it''s' \"it\"\"s\" 'open", "10:'it''s' 10:\"it\"\"s\" 10:'open!"},
        // dates and GUIDs
        {"#1/31/2024# #open", "11:#1/31/2024# 11:#open!"},
        {"{guid {12ab-CD34}}", "334:{ 143:guid 12:{12ab-CD34} 338:}"},
        {"{} {12x", "12:{} 12:{12! 5:x"},
        {"{d '2024-01-31'}", "12:{d! 10:'2024-01-31' 338:}"},
        {"{ d '2024-01-31'} {ts '2024-01-31 10:00:00'}",
         "334:{ 335:d 10:'2024-01-31' 338:} 334:{ 337:ts 10:'2024-01-31 10:00:00' 338:}"},
        // parameters
        {"?= ? ?name ?[my name]", "339:?= 13:? 13:?name 13:?[my name]"},
        {":p :[a b] : @v @[x] @@v", "14::p 14::[a b] 14:: 15:@v 15:@[x] 15:@ 15:@v"},
        {"?[open", "13:?[open!"},
        // comments
        {"/* a /* b */ c */ 1", "312:/* a /* b */ c */ 3:1"},
        {"a--b", "5:a 311:--b"},
        {"a-b", "5:a 328:- 5:b"},
        // symbols and characters that start no token
        {"; , ( ) * = <> < <= > >= + & / \\ ^ ! .", "313:; 314:, 315:( 316:) 318:* 321:= 322:<> 323:< 324:<= 325:> "
                                                    "326:>= 327:+ 329:& 330:/ 331:\\ 332:^ 441:! 440:."},
        {"$ % ] |", "442:$ 442:% 442:] 442:|"},
        // "~" and characters beyond ASCII continue a name; the no-break space
        // is a blank
        {"~a b\u00a0c \u00e9t\u00e9", "5:~a 5:b 5:c 5:\u00e9t\u00e9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Render(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(ACCESSScanner, LinesStayExactAfterBreaksInsideTokens)
{
    ACCESSScanner s;
    s.Init(QStringLiteral("a /\nb /* x\ny */ c\r\n-- z\n'p\nq' #1/1\n# d"));
    QStringList seen;
    for (int i = 0; !s.Token(i)->IsEof(); ++i) {
        const TvxToken *t = s.Token(i);
        if (t->kind() == ackIdentifier || t->kind() == ackD)
            seen << t->val() + QLatin1Char('@') + QString::number(t->pos().line) + QLatin1Char(':') +
                        QString::number(t->pos().col);
    }
    EXPECT_EQ(seen.join(QLatin1Char(' ')), QStringLiteral("a@1:1 b@2:1 c@3:6 d@7:3"));
    // A block comment left open at the end of the text is partial.
    EXPECT_EQ(Render(QStringLiteral("1 /* open")), QStringLiteral("3:1 312:/* open!"));
}

TEST(ACCESSScanner, KeywordKindsFollowTheList)
{
    const auto &keywords = ACCESSScanner::Keywords();
    ASSERT_EQ(keywords.size(), 400u);
    EXPECT_EQ(keywords.front(), std::make_pair(QStringLiteral("avg"), 16));
    EXPECT_EQ(keywords.back(), std::make_pair(QStringLiteral("weekday"), 439));
    EXPECT_EQ(ACCESSScanner::KeywordKind(u"SELECT"), ACCESSScanner::TokenTable().KeywordKind(u"select"));
    EXPECT_EQ(ACCESSScanner::KeywordKind(u"Left$"), 391);
    EXPECT_EQ(ACCESSScanner::KeywordKind(u"OfOleObject"), 207);
    EXPECT_EQ(ACCESSScanner::KeywordKind(u"of"), -1);
    // No keyword takes the kind of a symbol, END-EXEC or another keyword.
    QSet<int> kinds;
    for (const auto &k : keywords) {
        EXPECT_FALSE(kinds.contains(k.second)) << k.first.toStdString();
        kinds.insert(k.second);
    }
    for (int kind : {int(ackEndExec), int(ackLineComment), int(ackBlockComment), int(ackSemicolon), int(ackComma),
                     int(ackLParen), int(ackRParen), int(ackStar), int(ackDotStar), int(ackEqual), int(ackCaret),
                     int(ackLBrace), int(ackRBrace), int(ackQuestionEqual), int(ackDot), int(ackBang), int(ackUnknown)})
        EXPECT_FALSE(kinds.contains(kind)) << kind;
    for (int kind = ackFirstKeyword; kind < ackDot; ++kind)
        EXPECT_TRUE(kinds.contains(kind) || kind == ackEndExec || (kind >= ackLineComment && kind <= ackRParen) ||
                    kind == ackStar || kind == ackDotStar || (kind >= ackEqual && kind <= ackCaret) ||
                    kind == ackLBrace || kind == ackRBrace || kind == ackQuestionEqual)
            << kind;
}

TEST(ACCESSScanner, EveryReadingWayAgreesOnTheTpchQueries)
{
    const QString folder = (vxqbtest::CorpusDir() + QStringLiteral("/tpch"));
    int files = 0;
    for (int q = 1; q <= 22; ++q) {
        QFile file(folder + QStringLiteral("/q%1.sql").arg(q, 2, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        ExpectReadingWaysAgree<ACCESSScanner>(text);
        ACCESSScanner s;
        s.Init(text);
        for (int i = 0; !s.Token(i)->IsEof(); ++i)
            EXPECT_FALSE(s.Token(i)->partial())
                << file.fileName().toStdString() << ": " << s.Token(i)->val().toStdString();
    }
    EXPECT_EQ(files, 22) << "no TPC-H corpus in " << folder.toStdString();
}
