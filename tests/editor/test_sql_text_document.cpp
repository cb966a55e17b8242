// The SQL document's statement and sub-query regions, found in the
// background and driven here by a manual clock.

#include "common/test_paths.h"
#include "editor/vxSqlTextDocument.h"

#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "editor/vxSqlScript.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxTextEditorModel.h"
#include "sql_fixture.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

class TSqlDocumentTest : public TSqlEditorTest
{
protected:
    TSqlDocumentTest()
    {
        Scheduler.SetRunWorkAtOnce(true);
        Colorizer.SetSyntaxProvider(Provider.get());
        Document.SetParseTextRegions(true);
    }

    // Sets the text and lets the parse land.
    void Parse(const QString &AText)
    {
        Document.SetText(AText);
        Scheduler.Advance(300);
    }

    // "text" per region ("sub:" before a sub-query region).
    QStringList Regions()
    {
        QStringList regions;
        for (TvxTextRegion *region : Document.TextRegions())
            regions << (region->Subregion() ? QStringLiteral("sub:") : QString()) + region->Text();
        return regions;
    }

    TvxManualJobScheduler Scheduler;
    TvxSqlTextColorizer Colorizer{nullptr, &Scheduler};
    TvxSqlTextDocument Document{nullptr, &Colorizer, &Scheduler};
};

TEST_F(TSqlDocumentTest, OneRegionPerStatementThroughItsSeparator)
{
    Parse(QStringLiteral("SELECT 1;\nSELECT 2 ;\nUPDATE t SET a = 1"));
    EXPECT_EQ(Regions(), QStringList({"SELECT 1;", "SELECT 2 ;", "UPDATE t SET a = 1"}));
}

TEST_F(TSqlDocumentTest, SubQueryRegionOnlyWhenItStartsOnAnotherLine)
{
    struct TCase
    {
        const char *Name;
        const char *Text;
        QStringList Regions;
    };
    const TCase cases[] = {
        {"same line", "SELECT * FROM (SELECT 1) q", {"SELECT * FROM (SELECT 1) q"}},
        {"next line",
         "SELECT * FROM\n(\n  SELECT a FROM t\n) q",
         {"SELECT * FROM\n(\n  SELECT a FROM t\n) q", "sub:\n  SELECT a FROM t\n"}},
        {"not a select", "SELECT *\nFROM t WHERE a IN\n(1, 2)", {"SELECT *\nFROM t WHERE a IN\n(1, 2)"}},
        {"nested",
         "SELECT *\nFROM (SELECT *\nFROM (SELECT 1) x) y",
         {"SELECT *\nFROM (SELECT *\nFROM (SELECT 1) x) y", "sub:SELECT *\nFROM (SELECT 1) x", "sub:SELECT 1"}},
        {"unclosed runs to the end of the statement",
         "SELECT *\nFROM (SELECT 1 FROM t;\nSELECT 2",
         {"SELECT *\nFROM (SELECT 1 FROM t;", "sub:SELECT 1 FROM t", "SELECT 2"}},
        {"parentheses in strings and comments do not count",
         "SELECT * FROM\n(SELECT ')' /* ( */ FROM t) q",
         {"SELECT * FROM\n(SELECT ')' /* ( */ FROM t) q", "sub:SELECT ')' /* ( */ FROM t"}},
        {"doubled parentheses: both hold the query",
         "SELECT * FROM\n((select 1)) q",
         {"SELECT * FROM\n((select 1)) q", "sub:(select 1)", "sub:select 1"}},
        {"a comment and a line break before the SELECT",
         "SELECT * FROM\n( -- inner\n  SELECT 1) q",
         {"SELECT * FROM\n( -- inner\n  SELECT 1) q", "sub: -- inner\n  SELECT 1"}},
        {"empty and closed-at-once parentheses",
         "SELECT f()\n, g( )\n, (\n) FROM t",
         {"SELECT f()\n, g( )\n, (\n) FROM t"}},
        {"a stray ) is passed over",
         "SELECT a) FROM\n(SELECT 1) q",
         {"SELECT a) FROM\n(SELECT 1) q", "sub:SELECT 1"}},
        {"GO in any case, repeated separators and a trailing comment",
         "SELECT 1\ngo\n;;\nSELECT 2 -- end\n",
         {"SELECT 1\ngo", "SELECT 2 -- end\n"}},
    };
    for (const TCase &c : cases) {
        Parse(QString::fromUtf8(c.Text));
        EXPECT_EQ(Regions(), c.Regions) << c.Name;
    }
}

// A WITH inside parentheses is a query for a dialect with common table
// expressions, unless an INSERT or UPDATE follows it there.
TEST_F(TSqlDocumentTest, WithQueriesInADialectWithCommonTableExpressions)
{
    struct TCase
    {
        const char *Name;
        const char *Text;
        QStringList Regions;
    };
    const TCase cases[] = {
        {"a common table expression",
         "SELECT * FROM\n(WITH c AS (SELECT 1) SELECT * FROM c) q",
         {"SELECT * FROM\n(WITH c AS (SELECT 1) SELECT * FROM c) q", "sub:WITH c AS (SELECT 1) SELECT * FROM c",
          "sub:SELECT 1"}},
        {"a WITH that feeds an UPDATE is no query",
         "SELECT * FROM\n(WITH c AS (SELECT 1) update t set a = 1) q",
         {"SELECT * FROM\n(WITH c AS (SELECT 1) update t set a = 1) q", "sub:SELECT 1"}},
        {"an UPDATE after the parenthesis does not count",
         "SELECT * FROM\n(WITH c AS (SELECT 1) SELECT 1) q, update u",
         {"SELECT * FROM\n(WITH c AS (SELECT 1) SELECT 1) q, update u", "sub:WITH c AS (SELECT 1) SELECT 1",
          "sub:SELECT 1"}},
    };
    TvxSQL2003SyntaxProvider withCte;
    ASSERT_TRUE(withCte.IsSupportCTE());
    Document.SetSyntaxProvider(&withCte);
    for (const TCase &c : cases) {
        Parse(QString::fromUtf8(c.Text));
        EXPECT_EQ(Regions(), c.Regions) << c.Name;
    }
    // Without them a WITH starts no query.
    ASSERT_FALSE(Provider->IsSupportCTE());
    Document.SetSyntaxProvider(Provider.get());
    Parse(QString::fromUtf8(cases[0].Text));
    EXPECT_EQ(Regions(), QStringList({cases[0].Regions[0], cases[0].Regions[2]}));
    Document.SetSyntaxProvider(nullptr);
}

// The statement regions are the script splitter's statements, through their
// separators, on real scripts.
TEST_F(TSqlDocumentTest, StatementRegionsAreTheScriptSplittersStatements)
{
    for (const char *name : {"/tpc-ds-fixture.sql", "/speed/tpc-common.sql"}) {
        QFile file(vxqbtest::CorpusDir() + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(file.readAll());
        TvxSqlScript script(text, Provider.get());
        QStringList statements;
        for (TvxSqlStatement *statement : script)
            statements << text.mid(statement->StartPos(), statement->TextLength() + statement->Separator().size());
        ASSERT_GT(statements.size(), 10) << name;
        Parse(text);
        QStringList regions = Regions();
        regions.removeIf([](const QString &ARegion) { return ARegion.startsWith(QStringLiteral("sub:")); });
        EXPECT_EQ(regions, statements) << name;
    }
}

// The parse reads the document's text a window at a time: on a script
// several windows long its regions are those of the same parse over the
// whole text at hand, with and without word wrap's line starts.
TEST_F(TSqlDocumentTest, RegionsOfATextReadInWindowsAreThoseOfOneScan)
{
    QFile file((vxqbtest::CorpusDir() + QStringLiteral("/tpc-ds-fixture.sql")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    text = text.repeated(3 * TvxSqlTokenStream::cWindow / int(text.size()) + 2);
    Document.SetText(text);
    std::vector<qint32> wraps;  // after every 7th "(" not at a line's end
    for (qsizetype at = text.indexOf(QLatin1Char('(')), n = 0; at >= 0; at = text.indexOf(QLatin1Char('('), at + 1))
        if (++n % 7 == 0 && at + 1 < text.size() && text[at + 1] != QLatin1Char('\n') && text[at + 1] != QLatin1Char('\r'))
            wraps.push_back(qint32(at) + 2);
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "not wrapped");
        auto parse = [&](bool AFromDocument) {
            TvxSqlRegionSnapshot snapshot;
            snapshot.Scanner = Provider->CreateScanner();
            snapshot.IsSupportCTE = Provider->IsSupportCTE();
            if (wrapped)
                snapshot.WrapOffsets = wraps;
            if (AFromDocument)
                snapshot.Source = Document.TextSource();
            else
                snapshot.Text = text;
            return vxFindSqlRegions(snapshot, TvxJobCancel());
        };
        const std::vector<TvxSqlRegionSpec> expected = parse(false);
        ASSERT_GT(expected.size(), 100u);
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const auto &ARegion) { return ARegion.Subregion; }));
        EXPECT_EQ(parse(true), expected);
    }
}

TEST_F(TSqlDocumentTest, UnchangedRegionsKeepTheirObjectsAndFoldedState)
{
    Parse(QStringLiteral("SELECT 1;\nSELECT 2;\nSELECT 3;"));
    ASSERT_EQ(Document.TextRegions().size(), 3u);
    const std::vector<TvxTextRegion *> before = Document.TextRegions();
    before[0]->SetIsFolded(true);
    int changes = 0;
    Document.OnTextRegionsChanged = [&changes](TvxTextDocument *) { ++changes; };

    // The regions follow the edit, so the parse finds them all again.
    Document.Replace(18, 1, QStringLiteral("22"));
    Scheduler.Advance(300);
    ASSERT_EQ(Regions(), QStringList({"SELECT 1;", "SELECT 22;", "SELECT 3;"}));
    EXPECT_EQ(Document.TextRegions(), before);
    EXPECT_TRUE(before[0]->IsFolded());

    // A new statement gets a new region, and the change is reported.
    Document.Replace(10, 0, QStringLiteral("\nSELECT 4;"));
    changes = 0;
    Scheduler.Advance(300);
    ASSERT_EQ(Regions(), QStringList({"SELECT 1;", "SELECT 4;", "SELECT 22;", "SELECT 3;"}));
    EXPECT_EQ(Document.TextRegions()[0], before[0]);
    EXPECT_TRUE(before[0]->IsFolded());
    EXPECT_EQ(Document.TextRegions()[3], before[2]);
    EXPECT_GT(changes, 0);
}

TEST_F(TSqlDocumentTest, TypingDefersTheParse)
{
    Scheduler.SetRunWorkAtOnce(false);
    Document.SetText(QStringLiteral("SELECT 1"));
    for (int i = 0; i < 5; ++i) {
        Scheduler.Advance(100);
        Document.Insert(Document.TextLength() + 1, QStringLiteral(";\nSELECT 2"));
        EXPECT_EQ(Scheduler.PendingWorkCount(), 0);
    }
    Scheduler.Advance(300);
    ASSERT_EQ(Scheduler.PendingWorkCount(), 2) << "spans and regions";
    // An edit before the results land: they are dropped and new parses wait.
    Document.Insert(1, QStringLiteral(" "));
    Scheduler.RunPendingWork();
    EXPECT_TRUE(Regions().isEmpty());
    Scheduler.Advance(300);
    Scheduler.RunPendingWork();
    EXPECT_EQ(Regions().size(), 6);
}

TEST_F(TSqlDocumentTest, WaitingParsesNeverShareTheLiveText)
{
    // Spans and regions waiting for a worker hold no reference to the
    // document's text, so the next keystroke edits it in place rather than
    // copying the whole text first; each worker copies the text itself.
    Scheduler.SetRunWorkAtOnce(false);
    Document.SetText(QString::fromUtf8("SELECT a FROM t;\nSELECT b FROM u"));  // not static data
    Scheduler.Advance(300);
    ASSERT_EQ(Scheduler.PendingWorkCount(), 2) << "spans and regions";
    EXPECT_TRUE(Document.Text().isDetached());
    Document.Insert(Document.TextLength() + 1, QStringLiteral("x"));
    // The workers read the text as it is when they run.
    Scheduler.RunPendingWork();
    Scheduler.Advance(300);
    Scheduler.RunPendingWork();
    ASSERT_EQ(Regions().size(), 2);
    EXPECT_TRUE(Regions().last().endsWith(QStringLiteral("ux")));
}

TEST_F(TSqlDocumentTest, ManyRegionsArePutInPlaceASliceAtATime)
{
    // Two ranges a slice: the parse's ranges become regions over several
    // turns of the event loop, into a list of their own; until it is
    // complete the regions in use stay as they are.
    Document.SetRegionSliceSize(2);
    const QString text = QStringLiteral("SELECT 1;\nSELECT * FROM\n(SELECT a FROM t) q;\nSELECT 3;\nSELECT 4;");
    const QStringList expected({"SELECT 1;", "SELECT * FROM\n(SELECT a FROM t) q;", "sub:SELECT a FROM t",
                                "SELECT 3;", "SELECT 4;"});
    Parse(text);
    EXPECT_TRUE(Document.IsRegionParsePending());
    EXPECT_TRUE(Regions().isEmpty());
    Scheduler.Advance(1);
    EXPECT_TRUE(Regions().isEmpty()) << "four of five made";
    Scheduler.Advance(1);
    EXPECT_FALSE(Document.IsRegionParsePending());
    ASSERT_EQ(Regions(), expected);

    // Unchanged regions keep their objects and folded state across slices.
    const std::vector<TvxTextRegion *> before = Document.TextRegions();
    before[3]->SetIsFolded(true);
    Document.Replace(Document.TextLength() + 1, 0, QStringLiteral("\nSELECT 5;"));
    Scheduler.Advance(300);
    EXPECT_EQ(Document.TextRegions(), before) << "the old list while the new one is made";
    for (int turn = 0; turn < 10 && Document.IsRegionParsePending(); ++turn)
        Scheduler.Advance(1);
    ASSERT_EQ(Regions(), expected + QStringList({"SELECT 5;"}));
    const std::vector<TvxTextRegion *> after = Document.TextRegions();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_TRUE(before[3]->IsFolded());
}

TEST_F(TSqlDocumentTest, AnEditWhileRegionsArePutInPlaceStartsTheSearchAgain)
{
    Document.SetRegionSliceSize(1);
    Parse(QStringLiteral("SELECT 1;\nSELECT 2;\nSELECT 3;"));
    Scheduler.Advance(1);
    ASSERT_TRUE(Document.IsRegionParsePending());
    // The statements change under the half-made list: it is dropped (the
    // regions it made are freed) and the text is searched again.
    Document.Replace(1, 9, QStringLiteral("SELECT 10; SELECT 11;"));
    Scheduler.Advance(1);
    EXPECT_TRUE(Regions().isEmpty());
    Scheduler.Advance(300);
    for (int turn = 0; turn < 10 && Document.IsRegionParsePending(); ++turn)
        Scheduler.Advance(1);
    EXPECT_EQ(Regions(), QStringList({"SELECT 10;", "SELECT 11;", "SELECT 2;", "SELECT 3;"}));

    // So does another change of the region list (here: region parsing
    // switched off and on again).
    Document.Replace(Document.TextLength() + 1, 0, QStringLiteral("\nSELECT 4;"));
    Scheduler.Advance(300);
    ASSERT_TRUE(Document.IsRegionParsePending());
    Document.SetParseTextRegions(false);
    EXPECT_TRUE(Regions().isEmpty());
    Document.SetParseTextRegions(true);
    Scheduler.Advance(300);
    for (int turn = 0; turn < 20 && Document.IsRegionParsePending(); ++turn)
        Scheduler.Advance(1);
    EXPECT_EQ(Regions(), QStringList({"SELECT 10;", "SELECT 11;", "SELECT 2;", "SELECT 3;", "SELECT 4;"}));
}

TEST_F(TSqlDocumentTest, NoDialectNoRegions)
{
    Colorizer.SetSyntaxProvider(nullptr);
    Parse(QStringLiteral("SELECT 1;\nSELECT 2"));
    EXPECT_TRUE(Regions().isEmpty());
    // The document's own dialect wins over the colorizer's.
    Document.SetSyntaxProvider(Provider.get());
    Scheduler.Advance(300);
    EXPECT_EQ(Regions().size(), 2);
}

TEST_F(TSqlDocumentTest, DestroyedDocumentDropsItsLateResult)
{
    TvxManualJobScheduler scheduler;
    {
        TvxSqlTextDocument document(nullptr, nullptr, &scheduler);
        document.SetSyntaxProvider(Provider.get());
        document.SetText(QStringLiteral("SELECT 1;\nSELECT 2"));
        document.SetParseTextRegions(true);
        scheduler.Advance(300);
        ASSERT_EQ(scheduler.PendingWorkCount(), 1);
    }
    EXPECT_EQ(scheduler.RunPendingWork(), 1);
}

// The visual lines of an editor decide what "another line" is: with word
// wrap, a sub-query wrapped onto the next visual line gets its region.
class TSqlEditorModelTest : public TSqlEditorTest
{
protected:
    TSqlEditorModelTest()
        : Editor([this](IvxTextDocumentEditor *AEditor) {
              auto document = std::make_unique<TvxSqlTextDocument>(AEditor, &Colorizer, &Scheduler);
              Document = document.get();
              return document;
          })
    {
        Scheduler.SetRunWorkAtOnce(true);
        Colorizer.SetSyntaxProvider(Provider.get());
        Editor.SetMetrics(&Metrics);
        Document->SetParseTextRegions(true);
    }

    TvxManualJobScheduler Scheduler;
    TvxSqlTextColorizer Colorizer{nullptr, &Scheduler};
    TvxFixedTextMetrics Metrics{10, 16};
    TvxSqlTextDocument *Document = nullptr;
    TvxTextEditorModel Editor;
};

TEST_F(TSqlEditorModelTest, WrappedSubQueryCountsAsAnotherLine)
{
    Editor.SetText(QStringLiteral("SELECT * FROM (SELECT a FROM t) q"));
    Scheduler.Advance(300);
    EXPECT_EQ(Document->TextRegions().size(), 1u);
    Editor.SetWrapWidth(150);
    Editor.SetWordWrap(true);
    ASSERT_GT(Editor.VisualLineCount(), 1);
    Document->RefreshTextRegions();
    Scheduler.Advance(300);
    ASSERT_EQ(Document->TextRegions().size(), 2u);
    EXPECT_EQ(Document->TextRegions()[1]->Text(), QStringLiteral("SELECT a FROM t"));
}

// A large script is laid out without the words of the lines nobody looks
// at; a line gets its words on first demand, and every answer (width,
// lengths, terminator) is what the words give. Lines whose width from the
// characters could differ from their words' (a tab in a comment is one
// character of a word, a tab elsewhere a tab cell; a surrogate pair; a
// control or other space character) get their words at once.
TEST_F(TSqlEditorModelTest, LinesWaitForTheirWordsAndAnswerAsTheWordsWould)
{
    const QString tabInComment = QStringLiteral("/* a\tcomment */ SELECT 1\n");
    const QString lines[] = {
        QStringLiteral("SELECT a, b FROM t -- note\r\n"),
        tabInComment,
        QStringLiteral("\tSELECT 2\n"),
        QStringLiteral("SELECT 'caf\u00e9 \U0001F600' FROM t\r"),
        QStringLiteral("SELECT\u00a0x, 'd\u00e9j\u00e0'\n"),
        QStringLiteral("SELECT\f1\n"),
        QStringLiteral("\n"),
    };
    QString text;
    for (const QString &line : lines)
        text += line;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("SELECT col_%1 FROM tab WHERE a = 'x y' AND b = 2;\r\n").arg(i);
    text += QStringLiteral("SELECT 'unclosed");
    Editor.SetText(text);
    ASSERT_EQ(Editor.VisualLineCount(), Editor.Document()->LineCount());

    // Only the plain lines wait; the others were made at once (the first
    // line has its words already: the caret stands on it).
    const bool pending[] = {false, false, false, false, false, true};
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(Editor.VisualLine(i)->WordsPending(), pending[i - 1]) << i;
    // A waiting line has not parsed its text line.
    EXPECT_TRUE(Editor.VisualLine(300)->WordsPending());
    EXPECT_FALSE(Editor.Document()->Lines(300)->IsParsed());

    const TvxWordMeasure measure = Editor.WordMeasure();
    for (int i = 0; i < Editor.VisualLineCount(); ++i) {
        const TvxVisualLine *line = Editor.VisualLine(i);
        const qint32 width = line->Width();
        const qint32 full = line->FullLength();
        const qint32 length = line->Length();
        const bool terminator = line->EndsWithTerminator();
        const bool computed = line->IsComputed();
        // The words, made now, give the same answers.
        qint32 wordsWidth = 0;
        qint32 wordsLength = 0;
        for (const auto &word : line->VisualWords()) {
            wordsWidth += word->Width(measure);
            wordsLength += word->Length();
        }
        ASSERT_FALSE(line->WordsPending());
        EXPECT_EQ(width, wordsWidth) << i;
        EXPECT_EQ(full, wordsLength) << i;
        EXPECT_EQ(length, line->Length()) << i;
        EXPECT_EQ(terminator, line->EndsWithTerminator()) << i;
        EXPECT_EQ(computed, line->IsComputed()) << i;
    }
    // The tab in the comment is measured as a character of its word.
    EXPECT_EQ(Editor.VisualLine(1)->Width(), (tabInComment.size() - 1) * 10);

    // Caret and point answers on a waiting line match a line made at once.
    Editor.SetText(text);
    const qint32 offset = Editor.VisualLine(400)->Offset() + 9;
    EXPECT_EQ(Editor.OffsetToVisualLocation(offset), TvxTextLocation(400, 10));
    EXPECT_EQ(Editor.VisualLocationToOffset(TvxTextLocation(401, 200)),
              Editor.VisualLine(401)->Offset() + Editor.VisualLine(401)->Length());
}

} // namespace
