// Visual lines, word wrap, offsets and visual locations, points, and the
// selection following document changes.

#include "model_fixture.h"

#include <QRandomGenerator>

using VisualLines = TModelTest;

TEST_F(VisualLines, WithoutWrapOneVisualLinePerTextLineAndLocationsAreTextLocations)
{
    Start(QStringLiteral("select a,\r\n  b from t\n\nwhere x"));
    ASSERT_EQ(Editor.VisualLineCount(), Editor.Document()->LineCount());
    for (int i = 0; i < Editor.VisualLineCount(); ++i)
        EXPECT_EQ(Editor.VisualLine(i)->TextLineIndex(), i);
    for (qint32 offset = 1; offset <= Editor.Document()->TextLength() + 1; ++offset) {
        const TvxTextLocation location = Editor.Document()->OffsetToLocation(offset);
        EXPECT_EQ(Editor.OffsetToVisualLocation(offset), location) << offset;
        // Offsets inside a CR LF have no location of their own.
        if (Editor.Document()->LocationToOffset(location) == offset) {
            EXPECT_EQ(Editor.VisualLocationToOffset(location), offset) << offset;
        }
    }
}

// Without wrap no visual line is made before it is asked for, tabs or not:
// the width the view reports for a line not made yet is the width its
// visual line has once made, also past what a text line keeps (65534
// pixels), and a line measured from its words keeps none of them.
TEST_F(VisualLines, WidthsOfLinesNotMadeYetAreThoseOfTheMadeLines)
{
    const QString wide(7000, QLatin1Char('a'));  // 70,000 pixels
    const QStringList texts{QStringLiteral("select a"),
                            QStringLiteral("\tselect\t\tb  -- c\td"),
                            QStringLiteral("'in\ta string'\t"),
                            wide,
                            wide + QStringLiteral("\t") + wide,
                            QStringLiteral("\t")};
    Editor.Options()->SetTabSize(3);
    Editor.SetText(texts.join(QLatin1String("\n")));
    ASSERT_EQ(Editor.VisualLineCount(), int(texts.size()));
    for (int i = 0; i < int(texts.size()); ++i) {
        // The caret has been on the first and the last line (their words are made).
        if (i > 0 && i + 1 < int(texts.size()))
            EXPECT_FALSE(Editor.Document()->Lines(i)->IsParsed()) << i;
        const qint32 before = Editor.VisualLineWidth(i);
        EXPECT_EQ(before, Editor.VisualLine(i)->Width()) << i;
        EXPECT_EQ(Editor.VisualLineWidth(i), before) << i;
    }
    EXPECT_EQ(Editor.VisualLineWidth(1), 10 * 3 + 60 + 2 * 10 * 3 + 10 + 20 + 40 + 10 * 3 + 10);
}

TEST_F(VisualLines, WrapBreaksBeforeTheWordThatDoesNotFit)
{
    // 10 pixels a character: "abcdef" is 60 pixels, a space 10.
    Editor.SetWrapWidth(100);
    Editor.SetWordWrap(true);
    Start(QStringLiteral("abcdef abcdef abcdef"));
    EXPECT_EQ(Lines(), (QStringList{"abcdef ", "abcdef ", "abcdef"}));
    EXPECT_EQ(Editor.VisualLine(1)->Offset(), 8);  // the second word's own offset
    EXPECT_EQ(Editor.VisualLine(2)->Offset(), 15);
    EXPECT_EQ(Editor.VisualLine(0)->Width(), 70);

    // A word wider than the width stands alone (the space after it starts
    // the next line); a terminator never starts a line.
    Start(QStringLiteral("abcdefghijklmno x\r\nabcdef abc\r\nz"));
    EXPECT_EQ(Lines(), (QStringList{"abcdefghijklmno", " x\\r\\n", "abcdef abc\\r\\n", "z"}));
    EXPECT_EQ(Editor.VisualLine(1)->Length(), 2);
    EXPECT_EQ(Editor.VisualLine(2)->TextLineIndex(), 1);

    // Offsets and visual locations on wrapped lines.
    EXPECT_EQ(Editor.OffsetToVisualLocation(16), TvxTextLocation(1, 1));
    EXPECT_EQ(Editor.OffsetToVisualLocation(17), TvxTextLocation(1, 2));
    EXPECT_EQ(Editor.VisualLocationToOffset(TvxTextLocation(1, 2)), 17);
    EXPECT_EQ(Editor.VisualLocationToOffset(TvxTextLocation(1, 9)), 18);  // beyond the end: the terminator
}

TEST_F(VisualLines, EndOfTextRoundTrip)
{
    for (const bool wrap : {false, true}) {
        Editor.SetWrapWidth(100);
        Editor.SetWordWrap(wrap);
        Start(QStringLiteral("abcdef abcdef\nabc abcdef abcdef"));
        const qint32 end = Editor.Document()->TextLength() + 1;
        const TvxTextLocation location = Editor.OffsetToVisualLocation(end);
        EXPECT_EQ(location.Line, Editor.VisualLineCount() - 1);
        EXPECT_EQ(location.Column, Editor.VisualLine(location.Line)->Length() + 1);
        EXPECT_EQ(Editor.VisualLocationToOffset(location), end);
        Editor.Caret()->SetOffset(end);
        EXPECT_EQ(Editor.Caret()->VisualPosition(), location);
    }
    Start(QString());
    EXPECT_EQ(Editor.OffsetToVisualLocation(1), TvxTextLocation(0, 1));
    EXPECT_EQ(Editor.VisualLocationToOffset(TvxTextLocation(0, 1)), 1);
}

TEST_F(VisualLines, CaretTextPositionOnAWrappedLine)
{
    Editor.SetWrapWidth(100);
    Editor.SetWordWrap(true);
    Start(QStringLiteral("x\nabcdef abcdef"));
    Editor.Caret()->SetVisualPosition(TvxTextLocation(2, 3));
    EXPECT_EQ(Editor.Caret()->TextPosition(), TvxTextLocation(1, 10));
    EXPECT_EQ(Editor.Caret()->Offset(), 12);

    // Clamped past the end, firing once; the same position fires nothing.
    int moves = 0;
    Editor.OnCaretPositionChanged = [&](TvxTextEditorModel *) { ++moves; };
    Editor.Caret()->SetVisualPosition(TvxTextLocation(0, 50));
    EXPECT_EQ(Editor.Caret()->VisualPosition(), TvxTextLocation(0, 2));
    Editor.Caret()->SetVisualPosition(TvxTextLocation(0, 2));
    EXPECT_EQ(moves, 1);
}

TEST_F(VisualLines, PointsAndCharLocations)
{
    Editor.SetLayout(TvxTextLayout{30, 5, 0, 0, QPoint()});
    Start(QStringLiteral("ab\tc\nxyz"));
    // Gutter 30 and margin 5; a tab is TabSize (4) columns of x width.
    EXPECT_EQ(Editor.VisualLocationToPoint(0, 1), QPoint(35, 0));
    EXPECT_EQ(Editor.VisualLocationToPoint(0, 3), QPoint(55, 0));
    EXPECT_EQ(Editor.VisualLocationToPoint(0, 4), QPoint(95, 0));
    EXPECT_EQ(Editor.VisualLocationToPoint(1, 2), QPoint(45, 16));

    // Left half of a character: before it; right half: after it.
    EXPECT_EQ(Editor.GetCharLocationFromPoint(QPoint(35 + 10 + 3, 2)), TvxTextLocation(0, 2));
    EXPECT_EQ(Editor.GetCharLocationFromPoint(QPoint(35 + 10 + 6, 2)), TvxTextLocation(0, 3));
    // Over the gutter: column 1; below the last line: the last line.
    EXPECT_EQ(Editor.GetCharLocationFromPoint(QPoint(3, 20)), TvxTextLocation(1, 1));
    EXPECT_EQ(Editor.GetCharLocationFromPoint(QPoint(500, 500)), TvxTextLocation(1, 4));
    EXPECT_EQ(Editor.GetVisualWordFromPoint(QPoint(500, 500)), nullptr);
    ASSERT_NE(Editor.GetVisualWordFromPoint(QPoint(40, 20)), nullptr);
    EXPECT_EQ(Editor.GetVisualWordFromPoint(QPoint(40, 20))->Text(), QStringLiteral("xyz"));
}

// Random edits keep the layout equal to one built from scratch.
TEST_F(VisualLines, EditsKeepTheLayoutOfAFreshBuild)
{
    for (const bool wrap : {false, true}) {
        Editor.SetWrapWidth(120);
        Editor.SetWordWrap(wrap);
        Start(QStringLiteral("select a, b\r\nfrom t\njoin u on u.a = t.a\rwhere x = 1;\n\nselect 2"));
        QRandomGenerator random(wrap ? 7 : 11);
        const QStringList pieces{"x", " ", "\r\n", "\n", "abc def ghi", "\r", "long_identifier_here ", ""};
        for (int step = 0; step < 300; ++step) {
            const qint32 length = Editor.Document()->TextLength();
            const qint32 offset = 1 + qint32(random.bounded(length + 1));
            const qint32 count = std::min(qint32(random.bounded(6)), length + 1 - offset);
            Editor.Document()->Replace(offset, count, pieces[random.bounded(pieces.size())]);

            TvxTextEditorModel fresh;
            fresh.SetMetrics(&Metrics);
            fresh.SetWrapWidth(120);
            fresh.SetWordWrap(wrap);
            fresh.SetText(Editor.Text());
            ASSERT_EQ(Signature(Editor), Signature(fresh)) << "step " << step << " wrap " << wrap;
        }
    }
}

// --- selection --------------------------------------------------------------------

using SelectionFollowsEdits = TModelTest;

TEST_F(SelectionFollowsEdits, BeforeInsideAfterAndOverlapping)
{
    struct TCase {
        const char *Name;
        qint32 Start, End;           // selection before the edit
        qint32 Offset, Length;       // the edit
        const char *Text;
        qint32 NewStart, NewEnd;
    };
    const TCase cases[] = {
        {"before shifts both", 10, 15, 2, 1, "abc", 12, 17},
        {"before, reversed selection", 15, 10, 2, 3, "", 12, 7},
        {"ending at the start shifts both", 10, 15, 8, 2, "", 8, 13},
        {"inside moves only the higher end", 10, 15, 11, 2, "wxyz", 10, 17},
        {"inside, reversed", 15, 10, 11, 2, "", 13, 10},
        {"after changes nothing", 10, 15, 16, 3, "q", 10, 15},
        {"an insertion at the higher end grows it", 10, 15, 15, 0, "q", 10, 16},
        {"over the lower end", 10, 15, 8, 4, "z", 9, 12},
        {"over the higher end", 10, 15, 13, 5, "z", 10, 13},
        {"over all of it", 10, 15, 8, 10, "z", 9, 9},
        {"a caret after the edit moves", 12, 12, 3, 2, "", 10, 10},
        {"a caret at an insertion moves after it", 12, 12, 12, 0, "ab", 14, 14},
        {"a caret before the edit stays", 5, 5, 6, 2, "abc", 5, 5},
    };
    for (const TCase &c : cases) {
        Start(QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"));
        Editor.SetSelection(c.Start, c.End);
        Editor.Document()->Replace(c.Offset, c.Length, QString::fromLatin1(c.Text));
        EXPECT_EQ(Editor.SelectionStart(), c.NewStart) << c.Name;
        EXPECT_EQ(Editor.SelectionEnd(), c.NewEnd) << c.Name;
        EXPECT_EQ(Editor.Caret()->Offset(), c.NewEnd) << c.Name;
    }
}

TEST_F(SelectionFollowsEdits, ReplacingTheSelectionAndUpdatesReportOnce)
{
    Start(QStringLiteral("select a from t"), 8);
    int changes = 0;
    Editor.OnDocumentChanged = [&](TvxTextEditorModel *) { ++changes; };
    Editor.SetSelection(8, 9);
    Editor.SetSelectedText(QStringLiteral("b, c"));
    EXPECT_EQ(Editor.Text(), QStringLiteral("select b, c from t"));
    EXPECT_EQ(Editor.Caret()->Offset(), 12);
    EXPECT_FALSE(Editor.HasSelection());
    EXPECT_EQ(changes, 1);

    changes = 0;
    Editor.BeginUpdate();
    Editor.Document()->Insert(1, QStringLiteral("x"));
    Editor.Document()->Insert(1, QStringLiteral("y"));
    EXPECT_EQ(changes, 0);
    Editor.EndUpdate();
    EXPECT_EQ(changes, 1);
}
