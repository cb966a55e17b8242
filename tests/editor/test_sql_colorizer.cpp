// The SQL colorizer: words of a line from the dialect's scanner, colour
// spans from the background parse, and the parse's debounce and cancelling
// driven by a manual clock.

#include "editor/vxSqlTextColorizer.h"

#include "editor/vxKeywordLists.h"
#include "editor/vxSqlTextDocument.h"
#include "editor/vxTextDocument.h"
#include "sql_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

using namespace vxplatform;

namespace {

// "type:start:length" per word.
QStringList Words(TvxTextLine *ALine)
{
    static const char *const names[] = {"text", "space", "tab", "end", "fold"};
    QStringList words;
    for (const auto &word : ALine->Words())
        words << QStringLiteral("%1:%2:%3").arg(QLatin1String(names[word.TextType()])).arg(word.Start()).arg(word.Length());
    return words;
}

class TSqlColorizerTest : public TSqlEditorTest
{
protected:
    TSqlColorizerTest()
    {
        Keywords.Add(QStringLiteral("select"));
        Keywords.Add(QStringLiteral("from"));
        Keywords.Add(QStringLiteral("count"));
        Functions.Add(QStringLiteral("count"), new TvxTemplateInfo(ttFunction, QStringLiteral("count"),
                                                                   QStringLiteral("count(*)"), QString()));
        Document.SetSimpleKeywords(&Keywords);
        Document.SetAdvancedKeywords(&Functions);
        Scheduler.SetRunWorkAtOnce(true);
        Colorizer.SetDocument(&Document);
    }

    // Sets the text and lets the parse land.
    void Parse(const QString &AText)
    {
        Document.SetText(AText);
        Scheduler.Advance(300);
    }

    // "text=kind" per span.
    QStringList Spans() const
    {
        static const char *const kinds[] = {"normal", "comment", "string", "number", "keyword", "function"};
        QStringList spans;
        for (const TvxColorSpan &span : Colorizer.GlobalSpans())
            spans << Document.Text().mid(span.Start - 1, span.Length) + QLatin1Char('=') + QLatin1String(kinds[span.Color]);
        return spans;
    }

    TvxManualJobScheduler Scheduler;
    TvxSqlTextColorizer Colorizer{nullptr, &Scheduler};
    TvxTextDocument Document{nullptr, &Colorizer};
    TvxKeywordsList Keywords;
    TvxTemplatesList Functions;
};

TEST_F(TSqlColorizerTest, SplitsLinesIntoScannerWords)
{
    Document.SetText(QStringLiteral("  SELECT\r\na\tb  'x y'\nend"));
    EXPECT_EQ(Words(Document.Lines(0)), QStringList({"space:1:2", "text:3:6", "end:9:2"}));
    EXPECT_EQ(Words(Document.Lines(1)),
              QStringList({"text:1:1", "tab:2:1", "text:3:1", "space:4:2", "text:6:5", "end:11:1"}));
    EXPECT_EQ(Words(Document.Lines(2)), QStringList({"text:1:3"}));
    EXPECT_EQ(Document.Lines(0)->Terminator(), QStringLiteral("\r\n"));
}

TEST_F(TSqlColorizerTest, LinesAreSplitWithoutADialectToo)
{
    // No provider: the universal scanner from the registry still cuts words.
    Document.SetText(QStringLiteral("a+b"));
    EXPECT_EQ(Words(Document.Lines(0)), QStringList({"text:1:1", "text:2:1", "text:3:1"}));
    Scheduler.Advance(300);
    EXPECT_TRUE(Colorizer.GlobalSpans().empty()) << "no spans without a dialect";
}

TEST_F(TSqlColorizerTest, ColoursTokensByKind)
{
    Colorizer.SetSyntaxProvider(Provider.get());
    Parse(QStringLiteral("Select COUNT(*), 12abc, 3.5, 'it''s\r\nlong' -- done\r\nfrom t /* x */"));
    EXPECT_EQ(Spans(), QStringList({"Select=keyword", "COUNT=function", "12abc=number", "3.5=number",
                                    "'it''s\r\nlong'=string", "-- done=comment", "from=keyword", "/* x */=comment"}));
    // The end of a span counts as inside it.
    const qint32 commentEnd = qint32(Document.Text().indexOf(QStringLiteral("-- done"))) + 1 + 7;
    EXPECT_EQ(Colorizer.GetOffsetGlobalColorKind(commentEnd), ckComment);
    EXPECT_EQ(Colorizer.GetSpanColor(1, 6, ckNormalText), clBlue);
    Colorizer.SetCommentColor(clRed);
    EXPECT_EQ(Colorizer.ColorKindToColor(ckComment), clRed);
}

TEST_F(TSqlColorizerTest, SpanQueries)
{
    Colorizer.SetSyntaxProvider(Provider.get());
    Parse(QStringLiteral("select a from b"));
    ASSERT_EQ(Colorizer.GlobalSpans().size(), 2u);
    int hint = 0;
    TvxColorSpan span;
    EXPECT_TRUE(Colorizer.GetSpan(3, hint, span));
    EXPECT_EQ(span.Start, 1);
    EXPECT_FALSE(Colorizer.GetSpan(8, hint, span)) << "between spans";
    EXPECT_EQ(hint, 1);
    EXPECT_TRUE(Colorizer.GetSpan(10, hint, span));
    EXPECT_EQ(span.Start, 10);
    EXPECT_EQ(Colorizer.GetSpanColor(16, hint), Colorizer.TextColor());
}

TEST_F(TSqlColorizerTest, EditsInvalidateAndShiftSpans)
{
    Colorizer.SetSyntaxProvider(Provider.get());
    Parse(QStringLiteral("select 'a' from t"));
    Scheduler.SetRunWorkAtOnce(false);
    Document.Insert(1, QStringLiteral("  "));
    // Until the next parse lands the spans follow the text.
    EXPECT_EQ(Spans(), QStringList({"select=keyword", "'a'=string", "from=keyword"}));
    Document.Replace(10, 3, QStringLiteral("1"));  // the string goes
    EXPECT_EQ(Spans(), QStringList({"select=keyword", "from=keyword"}));
}

TEST_F(TSqlColorizerTest, ParseWaitsForAPauseInTyping)
{
    Colorizer.SetSyntaxProvider(Provider.get());
    Scheduler.SetRunWorkAtOnce(false);
    Document.SetText(QStringLiteral("select"));
    for (int i = 0; i < 10; ++i) {
        Scheduler.Advance(100);
        Document.Insert(Document.TextLength() + 1, QStringLiteral(" x"));
        EXPECT_EQ(Scheduler.PendingWorkCount(), 0) << "typing every 100 ms starts no parse";
    }
    Scheduler.Advance(299);
    EXPECT_EQ(Scheduler.PendingWorkCount(), 0);
    Scheduler.Advance(1);
    EXPECT_EQ(Scheduler.PendingWorkCount(), 1) << "300 ms after the last key";
    Scheduler.RunPendingWork();
    EXPECT_EQ(Spans(), QStringList({"select=keyword"}));
}

TEST_F(TSqlColorizerTest, CancelledParseIsNeverApplied)
{
    Colorizer.SetSyntaxProvider(Provider.get());
    Scheduler.SetRunWorkAtOnce(false);
    Document.SetText(QStringLiteral("select 1"));
    Scheduler.Advance(300);
    ASSERT_EQ(Scheduler.PendingWorkCount(), 1);
    // An edit while the worker runs: its result is stale.
    Document.Insert(1, QStringLiteral("from "));
    Scheduler.RunPendingWork();
    EXPECT_TRUE(Colorizer.GlobalSpans().empty());
    EXPECT_TRUE(Colorizer.IsParsePending()) << "the next parse is already waiting";
    Scheduler.Advance(300);
    Scheduler.RunPendingWork();
    EXPECT_EQ(Spans(), QStringList({"from=keyword", "select=keyword", "1=number"}));
}

TEST_F(TSqlColorizerTest, DestroyedColorizerDropsItsLateResult)
{
    Scheduler.SetRunWorkAtOnce(false);
    {
        TvxSqlTextColorizer colorizer(&Document, &Scheduler);
        colorizer.SetSyntaxProvider(Provider.get());
        colorizer.RestartParse();
        Scheduler.Advance(300);
        ASSERT_EQ(Scheduler.PendingWorkCount(), 1);
    }
    // The worker has its own snapshot; its completion finds the colorizer gone.
    EXPECT_EQ(Scheduler.RunPendingWork(), 1);
}

TEST_F(TSqlColorizerTest, ProviderDestroyedWhileBound)
{
    Colorizer.SetSyntaxProvider(Provider.get());
    Provider.reset();
    EXPECT_EQ(Colorizer.SyntaxProvider(), nullptr);
    Parse(QStringLiteral("select 1"));
    EXPECT_TRUE(Colorizer.GlobalSpans().empty());
    EXPECT_EQ(Words(Document.Lines(0)).size(), 3);
}

// Real worker threads: the parts go while their workers run, at different
// moments; a late completion must find nothing (AddressSanitizer watches).
TEST_F(TSqlColorizerTest, WorkersOutliveNothing)
{
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("SELECT a, 'b', 12 FROM (SELECT c FROM t) q; -- %1\n").arg(i);
    for (int pause = 0; pause < 6; ++pause) {
        auto colorizer = std::make_unique<TvxSqlTextColorizer>();
        auto regions = std::make_unique<TvxSqlTextDocument>(nullptr, colorizer.get());
        regions->SetText(text);
        colorizer->SetSyntaxProvider(Provider.get());
        colorizer->ParseNow();
        regions->SetParseTextRegions(true);
        regions->ParseRegionsNow();
        QThread::msleep(pause * 3);
        regions.reset();
        colorizer.reset();
        QCoreApplication::processEvents();
    }
    // Undisturbed, both results land.
    TvxSqlTextColorizer colorizer;
    TvxSqlTextDocument document(nullptr, &colorizer);
    colorizer.SetSyntaxProvider(Provider.get());
    document.SetText(text);
    document.SetParseTextRegions(true);
    colorizer.ParseNow();
    document.ParseRegionsNow();
    QElapsedTimer timer;
    timer.start();
    while ((colorizer.IsParsePending() || document.IsRegionParsePending()) && timer.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_FALSE(colorizer.GlobalSpans().empty());
    EXPECT_EQ(document.TextRegions().size(), 4000u);
}

TEST(KeywordLookup, IgnoresCaseAndPrefersFunctions)
{
    TvxKeywordLookup lookup;
    lookup.Add(u"Select", ckKeyword);
    lookup.Add(u"count", ckKeyword);
    lookup.Add(u"COUNT", ckAdvancedKeyword);
    lookup.Add(u"count", ckKeyword);
    EXPECT_EQ(lookup.Find(u"sElEcT"), ckKeyword);
    EXPECT_EQ(lookup.Find(u"Count"), ckAdvancedKeyword);
    EXPECT_EQ(lookup.Find(u"selects"), ckNormalText);
}

} // namespace
