// The text document: lines and their terminators, offsets and locations,
// Replace keeping lines and the editor's view in step, events, regions.
#include "editor_fixture.h"

#include "editor/vxTextDocument.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

using namespace vxplatform;

namespace {

// One text and what the document must make of it. The three lists run in parallel, one entry per
// line, and the entries in Lines include their terminators. A text that ends in a terminator has
// one more, empty, line after it.
struct TLineCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits or underscores.
    const char *Name;
    QString Text;
    QStringList Lines;
    QList<qint32> Offsets;
    QStringList Terminators;
};

class LineBuilding : public ::testing::TestWithParam<TLineCase>
{
};

TEST_P(LineBuilding, LinesTileTheTextAndKeepTheirTerminators)
{
    const TLineCase &c = GetParam();
    TvxTextDocument document;
    document.SetText(c.Text);
    EXPECT_EQ(LineTexts(document), c.Lines);
    QList<qint32> offsets;
    QStringList terminators;
    for (int i = 0; i < document.LineCount(); ++i) {
        offsets << document.Lines(i)->Offset();
        terminators << document.Lines(i)->Terminator();
    }
    EXPECT_EQ(offsets, c.Offsets);
    EXPECT_EQ(terminators, c.Terminators);
    ExpectLinesTileText(document);
}

// Offsets count from 1 and terminators take up room. In "Mixed", "a\r" covers 1 and 2, "b\n" 3 and
// 4 and "c\r\n" 5 to 7, so "d" starts at 8. In "OnlyTerminators" the first CR is a line by itself
// because another CR follows it; the second CR joins the LF after it into a line of two
// characters, at 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineBuilding,
    ::testing::Values(
        TLineCase{"Empty", "", {""}, {1}, {""}},
        TLineCase{"CrLfBetween", "ab\r\ncd", {"ab\r\n", "cd"}, {1, 5}, {"\r\n", ""}},
        TLineCase{"CrLfAtEnd", "ab\r\n", {"ab\r\n", ""}, {1, 5}, {"\r\n", ""}},
        TLineCase{"LfAtEnd", "ab\n", {"ab\n", ""}, {1, 4}, {"\n", ""}},
        TLineCase{"Mixed", "a\rb\nc\r\nd", {"a\r", "b\n", "c\r\n", "d"}, {1, 3, 5, 8}, {"\r", "\n", "\r\n", ""}},
        TLineCase{"OnlyTerminators", "\r\r\n\n\n\r", {"\r", "\r\n", "\n", "\n", "\r", ""}, {1, 2, 4, 5, 6, 7},
                  {"\r", "\r\n", "\n", "\n", "\r", ""}}),
    [](const ::testing::TestParamInfo<TLineCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST(TextDocument, NewDocumentHasOneEmptyLine)
{
    TvxTextDocument document;
    ASSERT_EQ(document.LineCount(), 1);
    EXPECT_EQ(document.Lines(0)->Offset(), 1);
    EXPECT_EQ(document.Lines(0)->FullLength(), 0);
    EXPECT_EQ(document.OffsetToLocation(1), TvxTextLocation(0, 1));
    // A location far outside is brought back to the only place an empty text has, offset 1.
    EXPECT_EQ(document.LocationToOffset(TvxTextLocation(5, 5)), 1);
}

TEST(TextDocument, OffsetsAndLocationsClampAndSkipTerminators)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("ab\r\ncd"));
    // The length leaves out the terminator, here CR LF.
    EXPECT_EQ(document.Lines(0)->Length(), 2);
    // Lines count from 0, columns and offsets from 1. In this text CR is at 3 and LF at 4, and
    // both give column 3, the end of the visible line: no location lies inside a terminator.
    // Offset 7 is the place after the last character, and larger offsets give the same location.
    const struct
    {
        qint32 Offset;
        TvxTextLocation Location;
    } toLocation[] = {{-5, {0, 1}}, {0, {0, 1}}, {1, {0, 1}}, {3, {0, 3}}, {4, {0, 3}},
                      {5, {1, 1}},  {7, {1, 3}}, {99, {1, 3}}};
    for (const auto &c : toLocation)
        EXPECT_EQ(document.OffsetToLocation(c.Offset), c.Location) << "offset " << c.Offset;

    const struct
    {
        TvxTextLocation Location;
        qint32 Offset;
    } toOffset[] = {{{99, 99}, 7}, {{-1, 0}, 1}, {{0, 3}, 3}, {{0, 10}, 3}, {{1, 2}, 6}};
    for (const auto &c : toOffset)
        EXPECT_EQ(document.LocationToOffset(c.Location), c.Offset)
            << "location " << c.Location.Line << "," << c.Location.Column;
}

TEST(TextDocument, FindLineEndReportsTheLastLine)
{
    // Receives the offset of the line's last character, terminator included. The return value is
    // true only when the text ends without another terminator.
    qint32 end = 0;
    EXPECT_FALSE(TvxTextDocument::FindLineEnd(u"ab\r\ncd", 1, end));
    EXPECT_EQ(end, 4);
    EXPECT_TRUE(TvxTextDocument::FindLineEnd(u"ab\r\ncd", 5, end));
    EXPECT_EQ(end, 6);
    EXPECT_FALSE(TvxTextDocument::FindLineEnd(u"a\rb", 1, end));
    EXPECT_EQ(end, 2);
    // Offset 4 is just past the text, where the empty last line starts. Its end is then 3, one
    // less than its start, which is how an empty line shows.
    EXPECT_TRUE(TvxTextDocument::FindLineEnd(u"ab\n", 4, end));
    EXPECT_EQ(end, 3);
}

// Edits that split and join CR LF pairs, add and drop final terminators and
// span several lines: after each one, the lines equal those of a document
// given the same text at once, and the editor's view equals the lines.
TEST(TextDocument, ReplaceKeepsTheSameLinesAsBuildingAfresh)
{
    struct TEdit
    {
        qint32 Offset;
        qint32 Length;
        const char *Text;
    };
    // Each offset refers to the text left by the entries above, so the order matters. Removing the
    // one character at 4 leaves "ab\rcd\nef", where a lone CR ends the first line; putting LF back
    // there makes one CR LF again. Near the end, the inserted "\n\r\n\r" lands before an LF, so
    // its last CR pairs with a character that was already there. The last entry then turns
    // "\n\r\n\r\nef" into "\n\r\r\nef".
    const TEdit edits[] = {
        {3, 0, "X"},      // between CR and LF of "ab\r\n"
        {3, 1, ""},       // joins them again
        {4, 1, ""},       // removes the LF: "ab\r" + "cd"
        {4, 0, "\n"},     // and puts it back
        {1, 0, "\r"},     // a line before everything
        {1, 1, ""},       //
        {7, 0, "\r\n"},   // final terminator: an empty last line
        {9, 0, "x\ny"},   // after it
        {1, 10, "q"},     // almost everything
        {1, 2, ""},       // everything
        {1, 0, "\n\r\n\r"},
        {2, 2, "\r"},
    };
    // Declared before the document, which is given its address, so that the document is destroyed
    // first.
    TTestEditor editor;
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("ab\r\ncd\nef"));
    for (const TEdit &edit : edits) {
        document.Replace(edit.Offset, edit.Length, QString::fromLatin1(edit.Text));
        // Built in one go and without an editor, so nothing of the edits' history can reach the
        // lines it is compared with.
        TvxTextDocument fresh;
        fresh.SetText(document.Text());
        SCOPED_TRACE(document.Text().toStdString());
        EXPECT_EQ(LineTexts(document), LineTexts(fresh));
        ExpectLinesTileText(document);
        editor.ExpectViewMatches();
    }
}

TEST(TextDocument, RandomEditsKeepLinesAndUndoRestoresEveryText)
{
    const QStringList pieces = {"a", "\r", "\n", "\r\n", "xy\rz", "\n\n", "  ", "\r\r\n"};
    // The seed is fixed, so a failing edit number stands for the same edit in every run.
    QRandomGenerator random(29);
    TTestEditor editor;
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("select 1\r\nfrom t\nwhere\rx"));
    QStringList texts{document.Text()};
    for (int i = 0; i < 300; ++i) {
        const qint32 length = document.TextLength();
        // Gives 1 to length + 1, so the place after the last character is drawn too. The next draw
        // removes at most 4 characters and never more than are left: with length 10 and offset 9
        // it yields 0 to 2, at offset 11 only 0.
        const qint32 offset = 1 + qint32(random.bounded(length + 1));
        const qint32 removed = qint32(random.bounded(std::min(4, length - offset + 1) + 1));
        const QString inserted = random.bounded(3) == 0 ? QString() : pieces[random.bounded(pieces.size())];
        editor.Caret = offset;
        document.Replace(offset, removed, inserted);
        // An edit that neither removes nor inserts leaves no undo step, so its text is not noted.
        // Replacing characters with equal ones is noted, as it is a step of its own; the undo loop
        // below relies on one entry per step.
        if (removed > 0 || !inserted.isEmpty())
            texts << document.Text();
        TvxTextDocument fresh;
        fresh.SetText(document.Text());
        ASSERT_EQ(LineTexts(document), LineTexts(fresh)) << "edit " << i;
        editor.ExpectViewMatches();
    }
    // Every step undoes to the text before it.
    for (qsizetype i = texts.size() - 1; i > 0; --i) {
        ASSERT_EQ(document.Text(), texts[i]);
        document.Undo();
        editor.ExpectViewMatches();
    }
    EXPECT_EQ(document.Text(), texts.first());
    // The first SetText is not a step, so after as many undos as there were edits nothing may be
    // left.
    EXPECT_FALSE(document.CanUndo());
    while (document.CanRedo())
        document.Redo();
    EXPECT_EQ(document.Text(), texts.last());
    editor.ExpectViewMatches();
}

TEST(TextDocument, ReplaceTellsTheEditorOnlyAboutTheLinesItTouches)
{
    TTestEditor editor;
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("one\ntwo\nthree\nfour"));
    editor.Calls.clear();
    // Offset 6 is the "w". The text grows by two characters and one line, and "three", the first
    // line left alone, moves from index 2 to 3. It must be shifted, not built again.
    document.Replace(6, 1, QStringLiteral("W\nX"));  // "two" -> "tW\nXo"
    EXPECT_EQ(editor.Calls, QStringList({"regions shown", "delete 1 1", "insert 1 2", "shift 3 2 1", "regions hidden"}));
    editor.ExpectViewMatches();
}

TEST(TextDocument, SetTextTellsTheEditorOnceAndEveryLineHandler)
{
    TTestEditor editor;
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("a\nb\nc"));
    QList<qint32> announced;
    QStringList events;
    document.OnLineInvalidating = [&](TvxTextDocument *, qint32 ALine) { announced << ALine; };
    document.OnDocumentChanging = [&](TvxTextDocument *, qint32 AOffset, qint32 ALength, const QString &AOld,
                                      const QString &ANew) {
        events << QStringLiteral("changing %1 %2 %3>%4").arg(AOffset).arg(ALength).arg(AOld, ANew);
    };
    document.OnDocumentChanged = [&](TvxTextDocument *, qint32 AOffset, qint32 ALength, const QString &AOld,
                                     const QString &ANew) {
        events << QStringLiteral("changed %1 %2 %3>%4").arg(AOffset).arg(ALength).arg(AOld, ANew);
    };
    document.OnTextChanged = [&](TvxTextDocument *) { events << QStringLiteral("text"); };
    // Leaves the document modified and with something to undo; otherwise the last three checks
    // would hold without SetText clearing anything.
    document.Insert(1, QStringLiteral("x"));
    ASSERT_TRUE(document.IsModified());
    ASSERT_TRUE(document.CanUndo());
    editor.Calls.clear();
    events.clear();

    document.SetText(QStringLiteral("new"));
    EXPECT_EQ(editor.Calls, QStringList({"invalidate 0 3", "built 1"}));
    // One call for each of the three old lines. The list is not emptied after the insert, so this
    // also requires that the insert announced none.
    EXPECT_EQ(announced, QList<qint32>({0, 1, 2}));
    // SetText reports itself as one replacement of the whole old text: offset 1, length 6, the old
    // text and the new one. The plain text event comes last.
    EXPECT_EQ(events, QStringList({"changing 1 6 xa\nb\nc>new", "changed 1 6 xa\nb\nc>new", "text"}));
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.CanRedo());
}

TEST(TextDocument, EmptyReplaceStillReportsAndModifies)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("abc"));
    int changing = 0;
    int changed = 0;
    // Both handlers run while the replacement is still under way, which a handler can tell from
    // Replacing.
    document.OnDocumentChanging = [&](TvxTextDocument *ADocument, qint32, qint32, const QString &, const QString &) {
        EXPECT_TRUE(ADocument->Replacing());
        ++changing;
    };
    document.OnDocumentChanged = [&](TvxTextDocument *ADocument, qint32, qint32, const QString &, const QString &) {
        EXPECT_TRUE(ADocument->Replacing());
        ++changed;
    };
    // Nothing is removed and nothing inserted, yet both events come and the document counts as
    // modified. Only the undo step is left out.
    document.Replace(2, 0, QString());
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(document.IsModified());
    EXPECT_FALSE(document.Replacing());
    EXPECT_FALSE(document.CanUndo());
}

TEST(TextDocument, BadCallsFailAssertionsAndLeaveTheText)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("abc"));
    // Valid offsets for "abc" are 1 to 4, and the removed range must end within the text. Offset 0
    // is too low, two characters from 3 would reach 4, one past the last character, and offset 5
    // is beyond the end.
    EXPECT_THROW(document.Replace(0, 1, QStringLiteral("x")), EAssertionFailed);
    EXPECT_THROW(document.Replace(3, 2, QString()), EAssertionFailed);
    EXPECT_THROW(document.Replace(5, 0, QStringLiteral("x")), EAssertionFailed);
    EXPECT_EQ(document.Text(), QStringLiteral("abc"));
    // The refused calls must not leave the document marked as replacing.
    EXPECT_FALSE(document.Replacing());
    document.Replace(4, 0, QStringLiteral("d"));  // the end of the text is a place to insert
    EXPECT_EQ(document.Text(), QStringLiteral("abcd"));

    try {
        document.EndUpdate();
        // FAIL returns from the test, so it is reached only if EndUpdate did not throw.
        FAIL() << "EndUpdate without BeginUpdate";
    } catch (const EAssertionFailed &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TvxTextDocument.EndUpdate, Updating <= 0")));
    }
    // Also shows that the refused EndUpdate did not lower the count: from -1, this call would only
    // bring it back to 0.
    document.BeginUpdate();
    EXPECT_TRUE(document.IsUpdating());
    document.EndUpdate();
    EXPECT_FALSE(document.IsUpdating());

    // SetText inside an open undo group is refused before anything changes.
    document.UndoManager()->StartUndoGroup();
    EXPECT_THROW(document.SetText(QStringLiteral("x")), EAssertionFailed);
    EXPECT_EQ(document.Text(), QStringLiteral("abcd"));
    // Closes the group that the refused SetText left open, so the calls stay paired before the
    // document goes.
    document.UndoManager()->EndUndoGroup();
}

TEST(TextDocument, LinesSplitIntoPlainWordsWithoutAColorizer)
{
    TvxTextDocument document;
    document.SetText(QStringLiteral("ab  \tcd\r\nx"));
    TvxTextLine *line = document.Lines(0);
    EXPECT_FALSE(line->IsParsed());
    EXPECT_EQ(line->Document(), &document);
    EXPECT_EQ(line->GetWordIndexByColumn(1), -1);  // asking by column does not parse
    QStringList words;
    QList<int> types;
    // Asking for the words is what parses the line. A run of spaces is one word, the tab is a word
    // of its own, and the terminator comes last as a word too.
    for (const auto &word : line->Words()) {
        words << word.Text();
        types << word.TextType();
    }
    EXPECT_EQ(words, QStringList({"ab", "  ", "\t", "cd", "\r\n"}));
    EXPECT_EQ(types, QList<int>({wtWords, wtSpace, wtTab, wtWords, wtTerminator}));
    // Columns 1 and 2 are "ab", 3 and 4 the spaces, 5 the tab, 6 and 7 "cd". Column 4 is thus in
    // word 1 and column 6 in word 3.
    EXPECT_EQ(line->GetWordIndexByColumn(4), 1);
    EXPECT_EQ(line->GetWordByColumn(6)->Text(), QStringLiteral("cd"));
    // A column beyond the line gives null, whereas a word index beyond the list, below, is an
    // assertion failure.
    EXPECT_EQ(line->GetWordByColumn(50), nullptr);
    EXPECT_EQ(line->GetWordText(3), QStringLiteral("cd"));
    try {
        line->GetWordText(9);
        FAIL();
    } catch (const EAssertionFailed &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid word index.")));
    }
    try {
        line->GetWordText(&document.Lines(1)->Words().front());
        FAIL();
    } catch (const EAssertionFailed &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("This word is owned by other line.")));
    }
    // The line keeps its document with its words and after they are dropped,
    // and parses them again on demand.
    EXPECT_EQ(line->Document(), &document);
    EXPECT_EQ(line->Text(), QStringLiteral("ab  \tcd\r\n"));
    line->ClearWords();
    EXPECT_FALSE(line->IsParsed());
    EXPECT_EQ(line->Document(), &document);
    EXPECT_EQ(line->GetWordIndexByColumn(1), -1);
    EXPECT_EQ(line->Words().size(), 5u);
    EXPECT_EQ(line->WordAt(3)->Text(), QStringLiteral("cd"));
}

// A colorizer that notes what the document asks of it.
class TRecordingColorizer : public IvxTextColorizer
{
public:
    void ParseLine(TvxTextDocument *, TvxTextLine *ALine) override
    {
        Calls << QStringLiteral("parse %1").arg(ALine->Offset());
        vxParsePlainLine(ALine);
    }
    void InvalidateGlobalColorSpansFrom(qint32 AOffset, qint32 ALength) override
    {
        Calls << QStringLiteral("invalidate %1 %2").arg(AOffset).arg(ALength);
    }
    // Noted without a length, so that the two overloads can be told apart in Calls.
    void InvalidateGlobalColorSpansFrom(qint32 AOffset) override { Calls << QStringLiteral("invalidate %1").arg(AOffset); }
    void ShiftGlobalColorSpans(qint32 AOffset, qint32 ADelta) override
    {
        Calls << QStringLiteral("shift %1 %2").arg(AOffset).arg(ADelta);
    }
    void RestartParse() override { Calls << QStringLiteral("restart"); }
    QStringList Calls;
};

TEST(TextDocument, TheColorizerFollowsEveryChange)
{
    TRecordingColorizer colorizer;
    TTestEditor editor;
    editor.Colorizer = &colorizer;  // reached through the editor when the document has none
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("ab\ncd"));
    EXPECT_EQ(colorizer.Calls, QStringList({"invalidate 0", "restart"}));
    colorizer.Calls.clear();
    // One character gives way to three: the spans are invalidated for the old range, offset 2 and
    // length 1, and then shifted by 3 - 1 = 2. The order is checked as well, with the restart
    // last.
    document.Replace(2, 1, QStringLiteral("xyz"));
    EXPECT_EQ(colorizer.Calls, QStringList({"invalidate 2 1", "shift 2 2", "restart"}));
    colorizer.Calls.clear();
    document.Lines(1)->Words();
    // The second request must find the words already there; only one parse is noted.
    document.Lines(1)->Words();
    EXPECT_EQ(colorizer.Calls, QStringList{"parse 6"});
}

// --- regions ------------------------------------------------------------------------

// A document whose region parse is driven by the test.
class TRegionDocument : public TvxTextDocument
{
public:
    using TvxTextDocument::HandOverParsedRegions;
    using TvxTextDocument::SetTextRegionsParsing;
    int Refreshes = 0;

protected:
    void RefreshTextRegions() override { ++Refreshes; }
};

// The ranges in the order the document keeps its regions. Both ends belong to the region.
QList<QPair<qint32, qint32>> RegionRanges(TvxTextDocument &ADocument)
{
    QList<QPair<qint32, qint32>> ranges;
    for (const TvxTextRegion *region : ADocument.TextRegions())
        ranges << qMakePair(region->RegionBegin(), region->RegionEnd());
    return ranges;
}

// The workers' copy of the text: the parses that start before the next edit
// share one, an edit makes the next one anew, and none is ever the live text.
TEST(TextDocumentSource, WorkersShareOneCopyUntilTheNextEdit)
{
    TvxTextDocument document;
    document.SetText(QString::fromUtf8("SELECT 1"));
    const std::shared_ptr<const TvxTextSource> source = document.TextSource();
    std::shared_ptr<const QString> first = source->SharedCopy();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, document.Text());
    // Equal text is not enough. QString shares its buffer between copies, so the addresses are
    // compared to prove that the characters were really copied.
    EXPECT_NE(first->constData(), document.Text().constData());
    EXPECT_EQ(source->SharedCopy(), first) << "no edit: the same copy";

    // Offset 9 is the place after the eight characters, so this appends.
    document.Insert(9, QStringLiteral(";"));
    const std::shared_ptr<const QString> second = source->SharedCopy();
    EXPECT_NE(second, first);
    EXPECT_EQ(*second, QStringLiteral("SELECT 1;"));
    EXPECT_EQ(*first, QStringLiteral("SELECT 1")) << "a copy in use is left alone";

    // Letting go of the outdated copy must not affect the current one, which the test still holds.
    first.reset();
    EXPECT_EQ(source->SharedCopy(), second) << "held by a worker: shared";
    document.Remove(1, 7);
    EXPECT_EQ(*source->SharedCopy(), QStringLiteral("1;"));
    document.SetText(QStringLiteral("x"));
    EXPECT_EQ(*source->SharedCopy(), QStringLiteral("x"));
}

TEST(TextDocumentRegions, AppendCheckAndClear)
{
    TvxTextDocument document;
    document.SetText(QString(40, QLatin1Char('x')));
    int changes = 0;
    document.OnTextRegionsChanged = [&](TvxTextDocument *) { ++changes; };
    TvxTextRegion *region = document.AppendRegion(10, 20, 2);
    EXPECT_EQ(region->RegionBegin(), 10);
    EXPECT_EQ(region->RegionEnd(), 20);
    // Both ends count, so 10 to 20 is 11 characters.
    EXPECT_EQ(region->Text(), QString(11, QLatin1Char('x')));
    document.AppendRegion(25, 30, 1);
    EXPECT_EQ(changes, 2);

    // Goes in as the index where the search begins and comes out as the index of the region found,
    // here 1 for the second one. It is set to 0 again before the next search for that reason. Type
    // -1 accepts any type.
    int start = 0;
    EXPECT_TRUE(document.CheckRegion(25, 30, -1, start));
    EXPECT_EQ(start, 1);
    start = 0;
    EXPECT_FALSE(document.CheckRegion(25, 30, 2, start));

    document.ClearRegion(1, 40, 1);  // only the type asked for
    EXPECT_EQ(RegionRanges(document), (QList<QPair<qint32, qint32>>{{10, 20}}));
    document.ClearRegion(21, 24, -1);  // nothing overlaps
    // Two regions appended and one cleared. Clearing a range without regions reports nothing.
    EXPECT_EQ(changes, 3);
    // The end may not lie before the beginning, which is 10.
    EXPECT_THROW(region->SetRegionEnd(9), EAssertionFailed);
}

TEST(TextDocumentRegions, TurningParsingOffDropsParsedRegions)
{
    TRegionDocument document;
    document.SetText(QString(40, QLatin1Char('x')));
    document.SetParseTextRegions(true);
    EXPECT_EQ(document.Refreshes, 1);
    document.AppendRegion(1, 5, cvxParsedRegionType);
    document.AppendRegion(7, 9, 5);
    document.Insert(1, QStringLiteral("y"));
    // The first request came from turning parsing on, the second from the insert; appending
    // regions by hand asks for nothing.
    EXPECT_EQ(document.Refreshes, 2);  // every change asks for regions again
    document.SetParseTextRegions(false);
    // The region of the other type stays. It had been 7 to 9 and moved by the one character
    // inserted at 1.
    EXPECT_EQ(RegionRanges(document), (QList<QPair<qint32, qint32>>{{8, 10}}));
}

TEST(TextDocumentRegions, RegionsFollowEdits)
{
    // Region 10 .. 20; each edit on a fresh document.
    const struct
    {
        qint32 Offset;
        qint32 Length;
        int Inserted;
        QList<QPair<qint32, qint32>> Expected;
    } cases[] = {
        {5, 0, 2, {{12, 22}}},   // typing before it moves it
        {10, 0, 2, {{12, 22}}},  // typing at its start moves it
        {11, 0, 2, {{10, 22}}},  // typing after its first character stretches it
        {21, 0, 2, {{10, 20}}},  // typing after its end leaves it
        {12, 3, 0, {{10, 17}}},  // removing inside shrinks it
        {10, 11, 0, {}},         // removing all of it drops it
        {5, 8, 0, {{5, 12}}},    // removing over its start keeps the rest
        {15, 10, 0, {{10, 14}}}, // removing over its end keeps the start
        {1, 2, 0, {{8, 18}}},    // removing before it moves it
    };
    for (const auto &c : cases) {
        TvxTextDocument document;
        document.SetText(QString(40, QLatin1Char('x')));
        document.AppendRegion(10, 20, 1);
        // A count of 0 makes an empty string, which turns the case into a pure removal.
        document.Replace(c.Offset, c.Length, QString(c.Inserted, QLatin1Char('y')));
        EXPECT_EQ(RegionRanges(document), c.Expected) << "edit at " << c.Offset << " of " << c.Length;
    }
}

TEST(TextDocumentRegions, EditsUnfoldTheRegionsTheyTouch)
{
    TTestEditor editor;
    TvxTextDocument document(&editor);
    editor.Attach(&document);
    document.SetText(QStringLiteral("0123456789select a from t;"));
    TvxTextRegion *region = document.AppendRegion(11, 26, 1);
    region->SetIsFolded(true);
    // The region covers 11 to 26 and moves to 13 to 28. It is not changed inside, so it stays
    // folded, as it does when the blanks go again.
    document.Insert(11, QStringLiteral("  "));  // blanks right before it
    EXPECT_TRUE(region->IsFolded());
    document.Remove(11, 2);  // and taken away again
    EXPECT_TRUE(region->IsFolded());
    // Offset 15 is inside the region, so the edit would be hidden if it stayed folded.
    document.Insert(15, QStringLiteral("x"));
    EXPECT_FALSE(region->IsFolded());

    region->SetIsFolded(true);
    editor.Calls.clear();
    // The range may reach past the end of the text. A folded region is unfolded in the editor as
    // it goes, so that no hidden lines remain without a region.
    document.ClearRegion(1, 100, -1);
    EXPECT_EQ(editor.Calls, QStringList{"unfold 11"});
    EXPECT_TRUE(document.TextRegions().empty());
}

TEST(TextDocumentRegions, AParsedListIsTakenOverWhenNoParseRuns)
{
    TRegionDocument document;
    document.SetText(QString(40, QLatin1Char('x')));
    // Stands in the current list and in the parsed one, so the take-over must keep this very
    // object and not free it.
    TvxTextRegion *kept = document.AppendRegion(1, 5, 2);
    document.AppendRegion(7, 9, 2);  // not in the parsed list: freed at the take-over
    int changes = 0;
    document.OnTextRegionsChanged = [&](TvxTextDocument *) { ++changes; };

    auto *added = new TvxTextRegion(&document, nullptr, 20, 5, 2);
    document.HandOverParsedRegions({added, kept});
    document.SetTextRegionsParsing(true);
    EXPECT_EQ(document.TextRegions().size(), 2u);  // still the old list while a parse runs
    EXPECT_EQ(document.TextRegions()[1]->RegionBegin(), 7);
    document.SetTextRegionsParsing(false);
    const std::vector<TvxTextRegion *> regions = document.TextRegions();
    // The new list keeps the order in which it was handed over, although the first region starts
    // at 20 and the second at 1.
    EXPECT_EQ(regions, (std::vector<TvxTextRegion *>{added, kept}));
    // The whole take-over counts as one change, however many regions came or went.
    EXPECT_EQ(changes, 1);

    // A list handed over and never taken frees only what nothing else holds.
    document.HandOverParsedRegions({new TvxTextRegion(&document, nullptr, 30, 2, 2), kept});
}

// A worker copies the text in slices while the main thread edits it: every
// copy is the whole text at one moment, never slices of two texts. Each edit
// shifts everything after the start, so a torn copy matches no state.
TEST(TextDocumentSource, CopiesTakenDuringEditsAreWholeTexts)
{
    TvxTextDocument document;
    QString text;
    for (int i = 0; text.size() < 400000; ++i)
        text += QString::number(i) + QLatin1Char('\n');
    document.SetText(text);
    const std::shared_ptr<const TvxTextSource> source = document.TextSource();
    // Hashes are kept in place of the texts, since the 301 texts seen would take some 240 MB. The
    // text before the first edit counts as a state too, because the worker may copy it.
    QSet<size_t> states{qHash(document.Text())};
    std::atomic<bool> done{false};
    std::vector<size_t> copies;
    // Only the worker touches the list of copies until it is joined, so the list needs no lock.
    // Nothing between here and the join may leave the test: destroying a thread that was not
    // joined ends the program.
    std::thread worker([&] {
        while (!done.load())
            copies.push_back(qHash(source->Copy()));
    });
    // Two inserts and then one removal at the start, so the text keeps shifting to and fro and
    // ends 100 characters longer.
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 2)
            document.Replace(1, 1, QString());
        else
            document.Replace(1, 0, QStringLiteral("x"));
        // The worker may copy a text before its hash is added here. That does no harm, as copies
        // are compared only after all edits are done.
        states.insert(qHash(document.Text()));
    }
    // Must come before the join, which would otherwise wait for ever.
    done = true;
    worker.join();
    // A worker that started too late may have copied nothing, and the count of torn copies would
    // then be 0 without proving anything.
    ASSERT_FALSE(copies.empty());
    int torn = 0;
    for (size_t copy : copies)
        torn += states.contains(copy) ? 0 : 1;
    EXPECT_EQ(torn, 0) << "of " << copies.size() << " copies";
    EXPECT_EQ(source->Copy(), document.Text());
}

} // namespace
