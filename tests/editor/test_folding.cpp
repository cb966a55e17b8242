// Folding regions: their lines leave the view behind a placeholder and come
// back exactly; the selection is kept or collapsed; edits keep untouched
// regions folded, and the layout equals one folded from scratch.

#include "model_fixture.h"

#include <QRandomGenerator>

namespace {

//                     1        10       18       27     34       43
const char *const cScript = "select a\nfrom t;\nselect b\nfrom u\nwhere x;\nselect c;";

} // namespace

class Folding : public TModelTest
{
protected:
    // Both ends are 1-based and belong to the region. Region(1, 16) ends on the semicolon of "from
    // t;", and the line feed at 17 stays outside, so a folded line keeps its own break.
    TvxTextRegion *Region(qint32 ABegin, qint32 AEnd) { return Editor.Document()->AppendRegion(ABegin, AEnd, 1); }

    // A fresh editor with the same text, width and regions, folded the same.
    QStringList FreshSignature()
    {
        TvxTextEditorModel fresh;
        // Uses the same metrics as the editor under test. With other character widths the lines
        // would wrap elsewhere and the signatures could not be compared.
        fresh.SetMetrics(&Metrics);
        fresh.SetWrapWidth(Editor.GetWrapWidth());
        fresh.SetWordWrap(Editor.WordWrap());
        // The text goes in before the regions: their offsets refer to it, and setting a text opens
        // folded regions.
        fresh.SetText(Editor.Text());
        for (TvxTextRegion *region : Editor.Document()->TextRegions()) {
            TvxTextRegion *copy = fresh.Document()->AppendRegion(region->RegionBegin(), region->RegionEnd(), 1);
            // The fold state is read from the edited document, so a region that an edit has opened
            // is open in the copy too. The comparison therefore tests the layout, not which
            // regions ought to be folded.
            if (region->IsFolded())
                copy->SetIsFolded(true);
        }
        return Signature(fresh);
    }
};

TEST_F(Folding, FoldAndUnfoldRestoreLinesAndWordsExactly)
{
    for (const bool wrap : {false, true}) {
        Editor.SetWrapWidth(60);
        Editor.SetWordWrap(wrap);
        Start(QString::fromLatin1(cScript));
        TvxTextRegion *first = Region(1, 16);
        TvxTextRegion *second = Region(18, 41);
        // Taken once the regions exist and before the first fold, as the state that unfolding has
        // to bring back.
        const QStringList before = Signature(Editor);

        second->SetIsFolded(true);
        EXPECT_TRUE(second->IsFolded());
        // The literal lines hold only without wrapping, as a width of 60 breaks them differently.
        // With wrapping on, the comparisons of signatures do the checking.
        if (!wrap) {
            EXPECT_EQ(Lines(), (QStringList{"select a\\n", "from t;\\n", "select...\\n", "select c;"}));
            // Three lines, "select b", "from u" and "where x;", have given way to one, and the
            // region reports the three.
            EXPECT_EQ(second->LinesCount(), 3);
        }
        // The upper region is folded second, so the lines of a region already folded below it have
        // to move up.
        first->SetIsFolded(true);
        if (!wrap) {
            EXPECT_EQ(Lines(), (QStringList{"select...\\n", "select...\\n", "select c;"}));
        }
        EXPECT_EQ(Signature(Editor), FreshSignature());

        // Opened in the order in which they were folded, not in reverse, so neither fold may rely
        // on being undone last.
        second->SetIsFolded(false);
        first->SetIsFolded(false);
        EXPECT_EQ(Signature(Editor), before) << "wrap " << wrap;
        EXPECT_EQ(first->LinesCount(), 0);
        // The regions must go before the next round adds its own. The range reaches well past the
        // 51 characters of the script.
        Editor.Document()->ClearRegion(1, 100, -1);
    }
}

TEST_F(Folding, OffsetsAroundAPlaceholder)
{
    Start(QString::fromLatin1(cScript));
    TvxTextRegion *region = Region(18, 41);
    region->SetIsFolded(true);
    // A hidden offset shows before the placeholder; after it is the region's end + 1.
    EXPECT_EQ(Editor.OffsetToVisualLocation(30), TvxTextLocation(2, 7));
    // The folded line reads "select...", but the placeholder counts as one column, the seventh.
    // Column 7 is in front of it and column 8 behind it, where offset 42, the line feed after the
    // region, begins.
    EXPECT_EQ(Editor.VisualLocationToOffset(TvxTextLocation(2, 8)), 42);
    EXPECT_EQ(Editor.OffsetToVisualLocation(42), TvxTextLocation(2, 8));
    // "select c;" starts at 43, so 44 is its second column. Its line was number 5 counted from 0;
    // three lines became one, which makes it 5 - 2 = 3.
    EXPECT_EQ(Editor.OffsetToVisualLocation(44), TvxTextLocation(3, 2));
    ASSERT_NE(Editor.GetVisualWordFromOffset(41), nullptr);
    // Offset 41 is the last one inside the region, so it still belongs to the placeholder word.
    EXPECT_EQ(Editor.GetVisualWordFromOffset(41)->TextWordType(), wtFoldedRegion);
    EXPECT_TRUE(Editor.VisualLine(2)->IsStartVisualFoldedRegion(7));
    EXPECT_EQ(Editor.VisualLine(2)->FirstVisualFoldedRegion()->Region(), region);
}

TEST_F(Folding, SelectionStraddlingARegionCollapses)
{
    struct TCase {
        const char *Name;
        qint32 Start, End;
        qint32 NewStart, NewEnd;
    };
    // The region runs from 18 to 41. A selection with one end hidden and one visible cannot be
    // shown, so 10 to 20 and 40 to 45 both collapse to 18. A selection hidden as a whole, 28 to
    // 30, keeps its offsets.
    const TCase cases[] = {
        {"straddling the begin collapses to it", 10, 20, 18, 18},
        {"straddling the end collapses to the begin", 40, 45, 18, 18},
        {"wholly inside stays", 28, 30, 28, 30},
        {"wholly before stays", 1, 5, 1, 5},
        {"wholly after stays", 43, 46, 43, 46},
    };
    for (const TCase &c : cases) {
        Start(QString::fromLatin1(cScript));
        TvxTextRegion *region = Region(18, 41);
        // Set before the fold, because it is the act of folding that adjusts the selection.
        Editor.SetSelection(c.Start, c.End);
        region->SetIsFolded(true);
        EXPECT_EQ(Editor.SelectionStart(), c.NewStart) << c.Name;
        EXPECT_EQ(Editor.SelectionEnd(), c.NewEnd) << c.Name;
        Editor.Document()->ClearRegion(1, 100, -1);
    }
}

TEST_F(Folding, DeleteAndBackspaceAtAPlaceholderUnfold)
{
    Start(QString::fromLatin1(cScript));
    TvxTextRegion *region = Region(18, 41);
    region->SetIsFolded(true);
    Editor.Caret()->SetVisualPosition(TvxTextLocation(2, 8));  // after the placeholder
    // The command is used up by opening the region and removes no text. The caret keeps its place
    // in the text, 42, which is right behind the region.
    Editor.Backspace();
    EXPECT_FALSE(region->IsFolded());
    EXPECT_EQ(Editor.Text(), QString::fromLatin1(cScript));
    EXPECT_EQ(Editor.Caret()->Offset(), 42);

    // Folded again so that Delete can be tried from the other side of the placeholder.
    region->SetIsFolded(true);
    Editor.Caret()->SetVisualPosition(TvxTextLocation(2, 7));  // before it
    Editor.Delete();
    EXPECT_FALSE(region->IsFolded());
    EXPECT_EQ(Editor.Text(), QString::fromLatin1(cScript));
}

TEST_F(Folding, EditsOutsideKeepRegionsFoldedAndTouchedOnesOpen)
{
    Start(QString::fromLatin1(cScript));
    TvxTextRegion *first = Region(1, 16);
    TvxTextRegion *second = Region(18, 41);
    first->SetIsFolded(true);
    second->SetIsFolded(true);

    // The inserts run from back to front, so each offset is still that of the unchanged script. 52
    // is the end of the text, 51 + 1.
    Editor.Document()->Insert(52, QStringLiteral("\nselect d;"));  // after both
    Editor.Document()->Insert(42, QStringLiteral(" -- end"));      // on the last line of the second, after its end
    Editor.Document()->Insert(17, QStringLiteral("\n\n"));         // between them
    EXPECT_TRUE(first->IsFolded());
    EXPECT_TRUE(second->IsFolded());
    // Only the two line feeds put in at 17 lie before the region: 18 + 2 = 20. The other two
    // inserts came behind it.
    EXPECT_EQ(second->RegionBegin(), 20);
    EXPECT_EQ(Signature(Editor), FreshSignature());

    // The second region now covers 20 to 43, so an insert at 30 changes hidden text and has to
    // open it.
    Editor.Document()->Insert(30, QStringLiteral("x"));  // inside the second
    EXPECT_TRUE(first->IsFolded());
    EXPECT_FALSE(second->IsFolded());
    EXPECT_EQ(Signature(Editor), FreshSignature());

    Editor.Document()->Undo();
    Editor.Document()->Undo();
    // Undo changes the text too, and the layout has to follow it as it follows a direct insert.
    EXPECT_EQ(Signature(Editor), FreshSignature());
}

TEST_F(Folding, RandomEditsKeepTheLayoutOfAFreshFold)
{
    for (const bool wrap : {false, true}) {
        Editor.SetWrapWidth(80);
        Editor.SetWordWrap(wrap);
        QString text;
        for (int i = 0; i < 8; ++i)
            text += QStringLiteral("select a%1, b\nfrom t%1\nwhere x = %1;\n").arg(i);
        Start(text);
        // Each region covers one three-line statement without its last line feed. The first
        // statement has 33 characters, so its region is 1 to 33 and the next starts at 1 + 33 + 1
        // = 35. The statements with i = 2 and 5 stay open, so folded and open regions are mixed.
        for (qint32 offset = 1, i = 0; i < 8; ++i) {
            const qint32 length = qint32(QStringLiteral("select a%1, b\nfrom t%1\nwhere x = %1;").arg(i).size());
            Region(offset, offset + length - 1)->SetIsFolded(i % 3 != 2);
            offset += length + 1;
        }
        // Fixed seeds make each run repeat the same edits, so a step named in a failure can be
        // reached again.
        QRandomGenerator random(wrap ? 3 : 5);
        // The empty piece turns Replace into a plain deletion, and "\r\n" lets later edits cut
        // between the two characters of a line break.
        const QStringList pieces{"x", " ", "\n", "\r\n", "abc def", ""};
        for (int step = 0; step < 200; ++step) {
            const qint32 length = Editor.Document()->TextLength();
            const qint32 offset = 1 + qint32(random.bounded(length + 1));
            // The offset runs from 1 to length + 1, where the last value means appending. The
            // count is 0 to 3, cut to what is left: with a length of 10 and an offset of 10 at
            // most one character goes, at 11 none.
            const qint32 count = std::min(qint32(random.bounded(4)), length + 1 - offset);
            Editor.Document()->Replace(offset, count, pieces[random.bounded(pieces.size())]);
            // Fold a region again now and then.
            const auto &regions = Editor.Document()->TextRegions();
            // The check for an empty list comes first, since an index can only be drawn when there
            // is a region to pick.
            if (!regions.empty() && random.bounded(3) == 0)
                regions[random.bounded(int(regions.size()))]->SetIsFolded(true);
            // Checked after each step and stopping at the first difference, because later steps
            // build on this layout and would only repeat the failure.
            ASSERT_EQ(Signature(Editor), FreshSignature()) << "step " << step << " wrap " << wrap;
        }
        Editor.Document()->ClearRegion(1, Editor.Document()->TextLength() + 1, -1);
    }
}

TEST_F(Folding, ANewTextOpensFoldedRegions)
{
    Start(QString::fromLatin1(cScript), 45);
    TvxTextRegion *region = Region(18, 41);
    region->SetIsFolded(true);
    // The new text has four characters, so the region at 18 to 41 and the caret at 45 lie beyond
    // its end. The region is opened, and caret and selection go back to 1.
    Editor.SetText(QStringLiteral("x(\ny"));
    EXPECT_FALSE(region->IsFolded());
    EXPECT_EQ(Lines(), (QStringList{"x(\\n", "y"}));
    EXPECT_EQ(Editor.Caret()->Offset(), 1);
    EXPECT_EQ(Editor.SelectionStart(), 1);
}

TEST_F(Folding, FindOpensTheFoldsHoldingTheMatch)
{
    // What Replace will change is in sight: the region holding a match, and
    // a folded region around that one, open; a fold elsewhere stays.
    const QString text = QStringLiteral("a\nb {\nc {\nneedle\n}\n}\nd {\ne\n}\nneedle\n");
    Start(text);
    // indexOf counts from 0 and regions from 1, hence the added 1. The brace at index 4 gives 5,
    // which as an index is the character behind it, so the next search finds the second brace and
    // not this one again.
    const qint32 outerBegin = qint32(text.indexOf(QLatin1Char('{'))) + 1;
    const qint32 innerBegin = qint32(text.indexOf(QLatin1Char('{'), outerBegin)) + 1;
    // The pattern starts at the inner closing brace, index 17. Adding 2 reaches the outer brace
    // and 1 more makes it 1-based, 20.
    TvxTextRegion *outer = Region(outerBegin, qint32(text.indexOf(QStringLiteral("}\n}"))) + 3);
    TvxTextRegion *inner = Region(innerBegin, qint32(text.indexOf(QLatin1Char('}'))) + 1);
    const qint32 otherBegin = qint32(text.indexOf(QStringLiteral("d {"))) + 3;
    TvxTextRegion *other = Region(otherBegin, otherBegin + 4);
    // Inner before outer, so that the match ends up hidden by two folds at once and opening one
    // would not be enough.
    inner->SetIsFolded(true);
    outer->SetIsFolded(true);
    other->SetIsFolded(true);
    const QStringList foldedLines = Lines();

    const qint32 match = qint32(text.indexOf(QStringLiteral("needle"))) + 1;
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("needle"), false, false, false, false), match);
    EXPECT_FALSE(outer->IsFolded());
    EXPECT_FALSE(inner->IsFolded());
    EXPECT_TRUE(other->IsFolded());
    const TvxTextLocation at = Editor.OffsetToVisualLocation(match);
    // Columns count from 1 and mid from 0. Finding the word at this place in the visual line
    // proves that the match is really in view, not just that the flags have changed.
    EXPECT_EQ(Editor.VisualLine(at.Line)->Text().mid(at.Column - 1, 6), QStringLiteral("needle"));
    EXPECT_NE(Lines(), foldedLines);

    // A match outside every fold opens nothing.
    EXPECT_EQ(Editor.FindNext(false, QStringLiteral("needle"), false, false, false, false),
              qint32(text.lastIndexOf(QStringLiteral("needle"))) + 1);
    // The second match starts at 30, behind the region from 24 to 28, so that fold has no reason
    // to open.
    EXPECT_TRUE(other->IsFolded());
}
