// The SQL colorizer: words of a line from the dialect's scanner, colour
// spans from the background parse, and the parse's debounce and cancelling
// driven by a manual clock.

#include "editor/vxSqlTextColorizer.h"

#include "core/vxProviderRegistries.h"
#include "core/vxScanner.h"

#include "editor/vxKeywordLists.h"
#include "editor/vxSqlTextDocument.h"
#include "editor/vxTextDocument.h"
#include "sql_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <ostream>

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

// A span packs its length into 27 bits: a longer token is cut into spans
// that cover it exactly, and a length set beyond the limit stops there
// instead of wrapping round to a short one.
TEST(ColorSpan, LongTokensAreCutAndLengthsClamped)
{
    constexpr qint32 max = TvxColorSpan::cMaxLength;
    const struct
    {
        qint64 Length;
        std::vector<qint32> Pieces;
    } cases[] = {{0, {0}}, {7, {7}}, {max, {max}}, {qint64(max) + 1, {max, 1}}, {2 * qint64(max) + 5, {max, max, 5}}};
    for (const auto &c : cases) {
        std::vector<TvxColorSpan> spans;
        TvxColorSpan::MakeSpans(spans, 10, c.Length, stComments, ckComment);
        ASSERT_EQ(spans.size(), c.Pieces.size()) << c.Length;
        qint32 at = 10;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].Start, at);
            EXPECT_EQ(qint32(spans[i].Length), c.Pieces[i]);
            EXPECT_EQ(spans[i].FType, stComments);
            EXPECT_EQ(spans[i].Color, ckComment);
            at += c.Pieces[i];
        }
    }
    TvxColorSpan span = TvxColorSpan::Make(1, 3, stWord, ckAdvancedKeyword);
    span.SetLength(qint64(max) + 100);
    EXPECT_EQ(qint32(span.Length), max);
    span.SetLength(-4);
    EXPECT_EQ(qint32(span.Length), 0);
    EXPECT_EQ(span.Color, ckAdvancedKeyword);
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
    // The edited line has its own colours at once; the stale result, laid
    // over the new text, would have shifted them.
    EXPECT_EQ(Spans(), QStringList({"from=keyword", "select=keyword", "1=number"}))
        << "the edited line's colours, not the stale result's";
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

// Spans of a text longer than the parse's windows: the text is a unit
// repeated, so its spans are the unit's, repeated; a token cut at a window's
// end would show as a span missing, split or out of place.
TEST_F(TSqlColorizerTest, SpansOfATextReadInWindowsAreThoseOfOneScan)
{
    Colorizer.SetSyntaxProvider(Provider.get());
    const QString unit = QStringLiteral("SELECT a, 'b c', 12.5, count(*) FROM t /* x\r\n y */ WHERE b > 7; -- n\n");
    Parse(unit);
    const TvxColorSpanDynArray unitSpans = Colorizer.GlobalSpans();
    ASSERT_GE(unitSpans.size(), 6u);
    const int repeat = 3 * TvxSqlTokenStream::cWindow / int(unit.size()) + 7;
    Parse(unit.repeated(repeat));
    const TvxColorSpanDynArray &spans = Colorizer.GlobalSpans();
    ASSERT_EQ(spans.size(), unitSpans.size() * size_t(repeat));
    for (size_t i = 0; i < spans.size(); ++i) {
        TvxColorSpan expected = unitSpans[i % unitSpans.size()];
        expected.Start += qint32(i / unitSpans.size()) * qint32(unit.size());
        ASSERT_EQ(spans[i], expected) << "span " << i;
    }
}

// --- the token stream of the background parses ---------------------------------------

namespace {

struct TStreamToken
{
    qint32 Offset;
    qint32 Length;
    int Kind;
    bool Partial;
    QString Text;
    friend bool operator==(const TStreamToken &, const TStreamToken &) = default;
};

void PrintTo(const TStreamToken &AToken, std::ostream *AOut)
{
    *AOut << AToken.Offset << "+" << AToken.Length << " kind " << AToken.Kind << " \""
          << AToken.Text.left(20).toStdString() << "\"";
}

// One scan of the whole text from AFrom on, the end-of-text token last.
std::vector<TStreamToken> OneScan(TvxBaseScanner *AScanner, const QString &AText, qint32 AFrom)
{
    std::vector<TStreamToken> tokens;
    AScanner->Init(AText.mid(AFrom));
    for (;;) {
        const TvxToken token = AScanner->ReadNextToken();
        tokens.push_back({AFrom + token.offset(), token.length(), token.kind(), token.partial(), token.view().toString()});
        if (token.IsEof())
            return tokens;
    }
}

std::vector<TStreamToken> Streamed(TvxSqlTokenStream &AStream, bool *AStale = nullptr)
{
    std::vector<TStreamToken> tokens;
    TvxToken token;
    qint32 offset = 0;
    while (AStream.Next(token, offset)) {
        tokens.push_back({offset, token.length(), token.kind(), token.partial(), token.view().toString()});
        if (token.IsEof())
            return tokens;
    }
    if (AStale)
        *AStale = true;
    return tokens;
}

// A script with comments, strings and quoted names over many windows of a
// small stream, a comment longer than a window, all three line ends, and a
// string left open at the end.
QString StreamScript()
{
    QString text;
    for (int i = 0; i < 30; ++i) {
        text += QStringLiteral("SELECT a.\"Col %1\", 'it''s %1', 12.5e3, x-y, [b c], `d`\r\n  FROM t%1 /* a comment\r\n"
                               " over lines */ WHERE b <> $1 AND c = N'x';\n")
                    .arg(i);
        if (i % 11 == 0)
            text += QStringLiteral("/*") + QString(700, QLatin1Char('c')) + QStringLiteral("*/\r");
    }
    return text + QStringLiteral("SELECT 'open string");
}

std::vector<qint32> LineStarts(const QString &AText)
{
    std::vector<qint32> starts;
    for (qint32 i = 0; i < AText.size(); ++i) {
        if (AText[i] == QLatin1Char('\r') && i + 1 < AText.size() && AText[i + 1] == QLatin1Char('\n'))
            ++i;
        if (AText[i] == QLatin1Char('\r') || AText[i] == QLatin1Char('\n'))
            starts.push_back(i + 2);
    }
    return starts;
}

} // namespace

// Every dialect's scanner, read a window at a time, gives the tokens of one
// scan of the whole text, whatever the window and the start.
TEST_F(TSqlColorizerTest, TokenStreamGivesTheTokensOfOneScan)
{
    const QString script = StreamScript();
    Document.SetText(script);
    ASSERT_GT(SyntaxProviders()->Count(), 0);
    for (int p = 0; p < SyntaxProviders()->Count(); ++p) {
        std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(SyntaxProviders()->Items(p)));
        ASSERT_TRUE(provider);
        SCOPED_TRACE(SyntaxProviders()->Items(p)->className());
        std::unique_ptr<TvxBaseScanner> scanner = provider->CreateScanner();
        ASSERT_TRUE(scanner);
        for (const qint32 window : {256, 300, 1000, TvxSqlTokenStream::cWindow}) {
            for (const qint32 from : {0, 17}) {
                SCOPED_TRACE(QStringLiteral("window %1, from %2").arg(window).arg(from).toStdString());
                const std::vector<TStreamToken> expected = OneScan(scanner.get(), script, from);
                TvxSqlTokenStream stream(scanner.get(), Document.TextSource(), from, window);
                TvxLargeVector<qint32> starts;
                if (from == 0)
                    stream.SetLineStarts(&starts);
                bool stale = false;
                const std::vector<TStreamToken> tokens = Streamed(stream, &stale);
                EXPECT_FALSE(stale);
                ASSERT_EQ(tokens, expected);
                if (from == 0) {
                    EXPECT_EQ(std::vector<qint32>(starts.begin(), starts.end()), LineStarts(script));
                }
                // The end-of-text token again after the end.
                TvxToken token;
                qint32 offset = 0;
                ASSERT_TRUE(stream.Next(token, offset));
                EXPECT_TRUE(token.IsEof());
                EXPECT_EQ(offset, script.size());
            }
        }
        // A text at hand is read in one window.
        TvxSqlTokenStream held(scanner.get(), script);
        EXPECT_EQ(Streamed(held), OneScan(scanner.get(), script, 0));
    }
}

// A parse reads the text it started on or nothing: once the text changed,
// or the document has gone, the stream stops.
TEST_F(TSqlColorizerTest, TokenStreamStopsOnceTheTextChanges)
{
    const QString script = StreamScript();
    std::unique_ptr<TvxBaseScanner> scanner = Provider->CreateScanner();
    struct TCase
    {
        const char *Name;
        std::function<void(std::unique_ptr<TvxTextDocument> &)> Change;
    };
    const TCase cases[] = {
        {"an insertion", [](std::unique_ptr<TvxTextDocument> &ADocument) { ADocument->Insert(1, QStringLiteral("x")); }},
        {"a removal", [](std::unique_ptr<TvxTextDocument> &ADocument) { ADocument->Remove(5000, 3); }},
        {"a new text", [&script](std::unique_ptr<TvxTextDocument> &ADocument) { ADocument->SetText(script); }},
        {"the document gone", [](std::unique_ptr<TvxTextDocument> &ADocument) { ADocument.reset(); }},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        auto document = std::make_unique<TvxTextDocument>();
        document->SetText(script);
        TvxSqlTokenStream stream(scanner.get(), document->TextSource(), 0, 1000);
        TvxToken token;
        qint32 offset = 0;
        ASSERT_TRUE(stream.Next(token, offset));
        test.Change(document);
        bool stale = false;
        const std::vector<TStreamToken> rest = Streamed(stream, &stale);
        EXPECT_TRUE(stale);
        ASSERT_FALSE(rest.empty()) << "the window at hand is read to its end";
        EXPECT_LT(rest.back().Offset, 1000);
        EXPECT_FALSE(stream.Next(token, offset)) << "and stays stopped";
    }
    // A document gone before the first window: nothing to read.
    auto document = std::make_unique<TvxTextDocument>();
    document->SetText(script);
    TvxSqlTokenStream stream(scanner.get(), document->TextSource());
    document.reset();
    TvxToken token;
    qint32 offset = 0;
    EXPECT_FALSE(stream.Next(token, offset));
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
