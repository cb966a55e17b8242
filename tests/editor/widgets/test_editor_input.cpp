// The editor control's mouse, drag and drop, caret, keys that must stay in
// the editor, its actions and its context menu, driven with real input
// events on Qt's offscreen platform.

#include "core/vxQBLocalizer.h"
#include "editor/vxVisualLines.h"
#include "editor/widgets/vxTextEditor.h"
#include "editor/widgets/vxTextEditorActions.h"

#include "common/vxScreenshots.h"
#include "editor_widget_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window with an edit box above an editor, shown and active, the editor focused.
class EditorInput : public ::testing::Test
{
protected:
    // The focus checks matter because typed keys, the caret and the actions depend on which widget
    // has the focus. A failed ASSERT here makes GoogleTest skip the test body, so tests can rely
    // on an active window with the focus in fEditor.
    void SetUp() override
    {
        fWindow = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(fWindow.get());
        fEdit = new QLineEdit(fWindow.get());
        fEditor = new TvxTextEditor(fWindow.get());
        layout->addWidget(fEdit);
        layout->addWidget(fEditor);
        fWindow->resize(520, 320);
        fWindow->show();
        QApplication::setActiveWindow(fWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(fWindow.get()));
        fEditor->setFocus();
        ASSERT_TRUE(fEditor->hasFocus());
    }

    // Mouse, wheel and drag events go to the viewport: in a scroll area that child widget receives
    // them, and its coordinates are the ones At() returns.
    QWidget *View() const { return fEditor->viewport(); }

    // A point just inside the character at AOffset (client coordinates).
    QPoint At(qint32 AOffset) const
    {
        // Subtracting Origin turns a position in the whole text into one relative to the scrolled
        // view. The extra pixel to the right and half a row down keep the point off the edges
        // between characters and rows, so a click there resolves to AOffset itself.
        return fEditor->LogicalToClient(fEditor->OffsetToPoint(AOffset) - fEditor->Origin())
            + QPoint(1, fEditor->FontHeight() / 2);
    }

    void Send(QEvent::Type AType, const QPoint &APoint, Qt::MouseButton AButton, Qt::MouseButtons AButtons,
              Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        // The event carries both the button that changed and the buttons held afterwards. A press
        // has the left button in both, a held move has no changed button but the left one held,
        // and a release has the left button changed and none held. sendEvent returns after the
        // event is handled, so a test can check the result on its next line.
        QMouseEvent event(AType, QPointF(APoint), QPointF(View()->mapToGlobal(APoint)), AButton, AButtons,
                          AModifiers);
        QApplication::sendEvent(View(), &event);
    }
    void Press(const QPoint &APoint, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        Send(QEvent::MouseButtonPress, APoint, Qt::LeftButton, Qt::LeftButton, AModifiers);
    }
    void MoveHeld(const QPoint &APoint) { Send(QEvent::MouseMove, APoint, Qt::NoButton, Qt::LeftButton); }
    void Release(const QPoint &APoint) { Send(QEvent::MouseButtonRelease, APoint, Qt::LeftButton, Qt::NoButton); }
    void Click(const QPoint &APoint, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        Press(APoint, AModifiers);
        Release(APoint);
    }
    void DoubleClick(const QPoint &APoint)
    {
        // Qt reports a double click as press, release, double click, release, so the first click
        // has already moved the caret when the double click arrives.
        Click(APoint);
        Send(QEvent::MouseButtonDblClick, APoint, Qt::LeftButton, Qt::LeftButton);
        Release(APoint);
    }

    // Drags AData over the view to APoint and drops it there; the drop's action.
    Qt::DropAction DropAt(QMimeData *AData, const QPoint &APoint, bool *AAccepted = nullptr)
    {
        // Enter, move and drop follow each other as in a real drag, with both copy and move
        // offered so that the editor makes the choice. The action is read only from an accepted
        // drop. AData stays with the caller, which deletes it or keeps it on the stack.
        QDragEnterEvent enter(APoint, Qt::CopyAction | Qt::MoveAction, AData, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &enter);
        QDragMoveEvent move(APoint, Qt::CopyAction | Qt::MoveAction, AData, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &move);
        QDropEvent drop(QPointF(APoint), Qt::CopyAction | Qt::MoveAction, AData, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &drop);
        if (AAccepted)
            *AAccepted = drop.isAccepted();
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    QString Lines(int ACount) const
    {
        QStringList lines;
        // Numbers start at 1 and no line break follows the last line: Lines(2) gives "line_1 =
        // 1\nline_2 = 2". One arg() call fills both places, as it replaces each occurrence of %1.
        for (int i = 1; i <= ACount; ++i)
            lines << QStringLiteral("line_%1 = %1").arg(i);
        return lines.join(u'\n');
    }

    // The window owns the two widgets below through Qt's parent relation, so the raw pointers are
    // valid just as long as fWindow is.
    std::unique_ptr<QWidget> fWindow;
    QLineEdit *fEdit = nullptr;
    TvxTextEditor *fEditor = nullptr;
};

// --- clicks -------------------------------------------------------------------------

TEST_F(EditorInput, ClickPlacesAnEmptySelectionAndShiftClickExtendsIt)
{
    fEditor->SetText(QStringLiteral("SELECT a, b\nFROM t"));
    fEdit->setFocus();
    Click(At(8));
    EXPECT_TRUE(fEditor->hasFocus()) << "a click takes the focus";
    EXPECT_EQ(fEditor->SelectionStart(), 8);
    EXPECT_EQ(fEditor->SelectionEnd(), 8);
    EXPECT_EQ(fEditor->Caret()->Offset(), 8);

    // Offsets count from 1 and the end is exclusive. "a" is character 8, the line break is 12 and
    // "FROM" starts at 13, so 8 to 15 takes in the break and "FR". The anchor stays where the
    // plain click put it.
    Click(At(15), Qt::ShiftModifier);
    EXPECT_EQ(fEditor->SelectionStart(), 8);
    EXPECT_EQ(fEditor->SelectionEnd(), 15);
    EXPECT_EQ(fEditor->SelectedText(), QStringLiteral("a, b\nFR"));

    // Alt with the left button is no click the editor answers.
    Click(At(2), Qt::AltModifier);
    EXPECT_EQ(fEditor->SelectionStart(), 8);
    EXPECT_EQ(fEditor->SelectionEnd(), 15);
}

// The first column with a dark pixel on the first row inside ARect: where
// the first character drawn there starts.
static int FirstInk(const QImage &AImage, const QRect &ARect, int ARowHeight)
{
    // Columns form the outer loop, so the first hit is the leftmost dark pixel of the whole row
    // and not the leftmost one of its top scan line. Without a pixel darker than grey 100 the
    // result is -1.
    for (int x = ARect.left(); x <= ARect.right(); ++x)
        for (int y = ARect.top(); y < ARect.top() + ARowHeight; ++y)
            if (qGray(AImage.pixel(x, y)) < 100)
                return x;
    return -1;
}

TEST_F(EditorInput, RightToLeftPutsTheGutterAndTheBarOnTheRightAndClicksStillFindTheirCharacters)
{
    // The five blanks put W at offset 6, so a caret that lands on W cannot be confused with one at
    // the line start, offset 1. The 60 further lines are more than the window can show, which
    // brings up the vertical bar.
    fEditor->SetText(QStringLiteral("     W > 1, XY\n") + Lines(60));
    fEdit->setFocus();  // no caret among the glyphs
    QApplication::processEvents();
    const int gutter = fEditor->Gutter()->Width();
    ASSERT_GT(gutter, 0) << "line numbers show by default";
    const int height = fEditor->FontHeight();
    auto inkOfW = [&] {
        const QImage image = fEditor->viewport()->grab().toImage();
        return FirstInk(image, fEditor->ClientTextRect(), height + 1);
    };
    const int ltrInk = inkOfW();
    ASSERT_GE(ltrInk, gutter);
    ASSERT_TRUE(fEditor->verticalScrollBar()->isVisible());
    const QImage ltr = fEditor->viewport()->grab().toImage();
    // One pixel from the left edge, on a lower row, lies in the gutter for now. The same point is
    // read again after the turn, when it must belong to the text area.
    const QColor ltrGutterBack = ltr.pixelColor(1, height * 2);

    // As a host does for a right-to-left language: the whole application turns.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The layout direction belongs to the whole application. The guard puts it back even when an
    // ASSERT leaves the test early, so later tests do not run turned around.
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    fWindow->setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    ASSERT_TRUE(fEditor->GutterOnRight()) << "the editor follows its window";
    const int width = fEditor->viewport()->width();
    EXPECT_EQ(fEditor->ClientGutterRect(), QRect(width - gutter, 0, gutter, fEditor->viewport()->height()));
    EXPECT_EQ(fEditor->ClientTextRect().left(), 0);
    const auto barLeft = [this] { return fEditor->verticalScrollBar()->mapTo(fEditor, QPoint(0, 0)).x(); };
    EXPECT_LT(barLeft(), fEditor->viewport()->geometry().left()) << "the vertical bar stands on the left";
    const QImage rtl = fEditor->viewport()->grab().toImage();
    EXPECT_EQ(rtl.pixelColor(width - gutter + 1, height * 2), ltrGutterBack) << "the gutter is drawn at the right";
    EXPECT_NE(rtl.pixelColor(1, height * 2), ltrGutterBack) << "the text area is drawn at the left";
    // The text keeps reading left to right, moved left by the gutter's width.
    const int rtlInk = inkOfW();
    // From left to right the text area begins after the gutter, and turned around it begins at 0,
    // so the ink moves left by exactly the gutter's width.
    EXPECT_EQ(rtlInk, ltrInk - gutter);
    // Pixel for pixel the same first line: no glyph is mirrored (">" stays ">").
    int differing = 0;
    // Each pixel at x in the turned picture is compared with the one at x + gutter in the first
    // picture. Both limits are needed: one keeps the read inside the first image, the other stops
    // before the gutter on the right. Each difference adds 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x + gutter < ltr.width() && x < width - gutter; ++x)
            differing += rtl.pixel(x, y) != ltr.pixel(x + gutter, y);
    EXPECT_EQ(differing, 0) << "the code is drawn as in a left-to-right layout";

    // A click on the drawn W puts the caret before it; a drag selects on.
    fEdit->setFocus();
    // The point comes from the drawn pixels and not from At(), so this checks painting and hit
    // testing against each other. At() asks the editor for its own coordinates and could agree
    // with a wrong hit test.
    Click(QPoint(rtlInk + 1, height / 2 + 1));
    EXPECT_EQ(fEditor->Caret()->Offset(), 6);
    EXPECT_TRUE(fEditor->ClientTextRect().contains(fEditor->CaretRect().center()));
    EXPECT_NEAR(fEditor->CaretRect().center().x(), rtlInk, 2);
    Press(At(6));
    MoveHeld(At(13));
    Release(At(13));
    EXPECT_EQ(fEditor->SelectedText(), QStringLiteral("W > 1, "));
    // A click in the gutter (at the right edge) puts the caret at its line's start.
    Click(QPoint(width - 2, height / 2 + 1));
    EXPECT_EQ(fEditor->Caret()->Offset(), 1);
    EXPECT_FALSE(fEditor->HasSelection());
    fEditor->SetSelection(6, 6);
    vxSaveScreenshot(fWindow.get(), QStringLiteral("languages/editor_right_to_left"));
    // The caret straddles the left edge of its character. With the focus still in the editor it
    // would be drawn beside W, and inkOfW() below could take it for the first ink.
    fEdit->setFocus();

    // Turning back by hand is part of the test: gutter, bar, ink and clicks must return to where
    // they were at the start. The guard then merely repeats the call.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    fWindow->setLayoutDirection(Qt::LeftToRight);
    QApplication::processEvents();
    EXPECT_FALSE(fEditor->GutterOnRight());
    EXPECT_EQ(fEditor->ClientGutterRect().left(), 0);
    EXPECT_GT(barLeft(), fEditor->viewport()->geometry().left());
    EXPECT_EQ(inkOfW(), ltrInk);
    Click(QPoint(ltrInk + 1, height / 2 + 1));
    EXPECT_EQ(fEditor->Caret()->Offset(), 6);
}

// A word takes in letters, digits and "_" and ends at a blank or a comma. In the first line
// "col_1" covers 8 to 12, the comma is 13 and the blank is 14; the line break at 24 makes "WHERE"
// start at 25 and "abc_def" at 31.
TEST_F(EditorInput, DoubleClickSelectsTheWordWithinItsLine)
{
    fEditor->SetText(QStringLiteral("SELECT col_1, x2 FROM t\nWHERE abc_def = 1"));
    const struct
    {
        qint32 Offset;
        const char *Word;
    } cases[] = {
        {9, "col_1"},     // inside an identifier with "_" and a digit
        {8, "col_1"},     // at its first character
        {15, "x2"},
        {1, "SELECT"},
        {32, "abc_def"},  // second line
        {14, ""},         // on a blank: no word
    };
    for (const auto &c : cases) {
        DoubleClick(At(c.Offset));
        EXPECT_EQ(fEditor->SelectedText(), QString::fromLatin1(c.Word)) << "offset " << c.Offset;
    }
}

TEST_F(EditorInput, DraggingWithTheButtonHeldSelectsOnlyBeyondTheDragDistance)
{
    // "abcdefghij" starts at offset 8, so a drag from 8 to 12 selects characters 8 to 11, "abcd".
    // The one-pixel move comes first because a press with a slightly shaking hand must not start a
    // selection.
    fEditor->SetText(QStringLiteral("SELECT abcdefghij FROM t"));
    const QPoint from = At(8);
    Press(from);
    MoveHeld(from + QPoint(1, 0));
    EXPECT_FALSE(fEditor->HasSelection()) << "within the drag distance";
    MoveHeld(At(12));
    Release(At(12));
    EXPECT_EQ(fEditor->SelectedText(), QStringLiteral("abcd"));
    EXPECT_EQ(fEditor->Caret()->Offset(), 12);

    // Without the button the move selects nothing.
    Send(QEvent::MouseMove, At(3), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(fEditor->SelectedText(), QStringLiteral("abcd"));
}

TEST_F(EditorInput, WheelScrollsByTheLinesPerNotch)
{
    fEditor->SetText(Lines(200));
    const int saved = QApplication::wheelScrollLines();
    const auto wheel = [&](int ADelta) {
        const QPoint pos = At(1);
        QWheelEvent event(QPointF(pos), QPointF(View()->mapToGlobal(pos)), QPoint(), QPoint(0, ADelta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(View(), &event);
    };
    const struct
    {
        int Setting;
        int Delta;
        int Lines;
    } cases[] = {{3, -120, 3}, {1, -120, 1}, {3, -240, 6}, {3, 120, -3}};
    for (const auto &c : cases) {
        QApplication::setWheelScrollLines(c.Setting);
        fEditor->SetFirstVisibleLine(50);
        wheel(c.Delta);
        EXPECT_EQ(fEditor->FirstVisibleLine(), 50 + c.Lines) << c.Setting << " lines, delta " << c.Delta;
    }

    // Small steps add up to whole lines.
    QApplication::setWheelScrollLines(3);
    fEditor->SetFirstVisibleLine(50);
    // With 3 lines per notch, 20 units are 20 / 120 * 3 = half a line. The first step scrolls
    // nothing but must be remembered, so that the second completes one line. The cases above use
    // whole notches and leave no remainder behind.
    wheel(-20);
    EXPECT_EQ(fEditor->FirstVisibleLine(), 50);
    wheel(-20);
    EXPECT_EQ(fEditor->FirstVisibleLine(), 51);
    // The setting is shared by the whole application. The checks above are EXPECTs, which do not
    // leave the test when they fail, so this line is reached in either case.
    QApplication::setWheelScrollLines(saved);
}

// --- drag and drop ------------------------------------------------------------------

TEST_F(EditorInput, DraggingTheSelectionMovesItAsOneUndoStep)
{
    const QString original = QStringLiteral("alpha beta gamma delta");
    fEditor->SetText(original);
    fEditor->SetSelection(7, 11);  // "beta"
    // A press inside the selection notes it for a drag; moving past the drag
    // distance starts the drag (which returns at once on this platform).
    Press(At(8));
    EXPECT_EQ(fEditor->Mouse()->DragSelectionStart(), 7);
    EXPECT_EQ(fEditor->Mouse()->DragSelectionEnd(), 11);
    // Two pixels beyond the start distance are enough to turn the press into a drag. The press has
    // collapsed the selection by then, so the editor has to bring it back from the range it noted.
    MoveHeld(At(8) + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_EQ(fEditor->SelectedText(), QStringLiteral("beta")) << "a drag nobody took gives the selection back";

    // The drag's data as the editor makes it, dropped before "delta".
    QMimeData *data = fEditor->Mouse()->CreateDragData(QStringLiteral("beta"));
    // "delta" starts at 18 in the old text. Taking out the four characters of "beta" moves that
    // place to 14, so the insertion point has to be corrected when the text comes from in front of
    // it. The blanks on both sides of "beta" stay, which leaves two after "alpha".
    EXPECT_EQ(DropAt(data, At(18)), Qt::MoveAction);
    delete data;
    EXPECT_EQ(fEditor->Text(), QStringLiteral("alpha  gamma betadelta"));
    EXPECT_EQ(fEditor->SelectedText(), QStringLiteral("beta")) << "the moved text is selected";

    // The move removes text in one place and inserts it in another, yet both must form a single
    // undo step. That CanUndo() is false afterwards also shows that SetText leaves no step of its
    // own.
    fEditor->Document()->Undo();
    EXPECT_EQ(fEditor->Text(), original) << "one undo takes the whole move back";
    EXPECT_FALSE(fEditor->Document()->CanUndo());
}

TEST_F(EditorInput, DraggedTextDroppedBeforeItsPlaceOrOnItself)
{
    fEditor->SetText(QStringLiteral("alpha beta gamma"));
    fEditor->SetSelection(12, 17);  // "gamma"
    Press(At(13));
    QMimeData *data = fEditor->Mouse()->CreateDragData(QStringLiteral("gamma"));
    // Here the target lies before the source, so the insertion point needs no correction, while
    // the range to remove does if the insertion happens first. "gamma" was the end of the text, so
    // the blank before it is now the last character.
    EXPECT_EQ(DropAt(data, At(1)), Qt::MoveAction);
    EXPECT_EQ(fEditor->Text(), QStringLiteral("gammaalpha beta "));
    EXPECT_EQ(fEditor->SelectedText(), QStringLiteral("gamma"));

    // Onto itself: the text stays, the selection comes back.
    fEditor->SetSelection(7, 11);
    Press(At(8));
    EXPECT_FALSE(fEditor->HasSelection()) << "the press collapses the selection";
    // In the changed text, 7 to 11 covers "lpha", while the data still says "gamma". The drop at 9
    // falls inside the range noted by the press, so the editor changes nothing and selects that
    // range again, whatever text the data carries.
    DropAt(data, At(9));
    delete data;
    EXPECT_EQ(fEditor->Text(), QStringLiteral("gammaalpha beta "));
    EXPECT_EQ(fEditor->SelectionStart(), 7);
    EXPECT_EQ(fEditor->SelectionEnd(), 11);
}

// Plain data that the editor did not make is inserted as a copy, even though a move is offered as
// well. Offset 8 is the second of the two blanks; four characters inserted there put the caret at
// 8 + 4 = 12.
TEST_F(EditorInput, ExternalDropCopiesAtThePointWithTheCaretAfterIt)
{
    fEditor->SetText(QStringLiteral("SELECT  FROM t"));
    QMimeData data;
    data.setText(QStringLiteral("a, b"));
    EXPECT_EQ(DropAt(&data, At(8)), Qt::CopyAction);
    EXPECT_EQ(fEditor->Text(), QStringLiteral("SELECT a, b FROM t"));
    EXPECT_FALSE(fEditor->HasSelection());
    EXPECT_EQ(fEditor->Caret()->Offset(), 12);
    EXPECT_EQ(data.text(), QStringLiteral("a, b")) << "the source keeps its text";
    fEditor->Document()->Undo();
    EXPECT_EQ(fEditor->Text(), QStringLiteral("SELECT  FROM t"));
}

TEST_F(EditorInput, TextDraggedFromAnotherEditorIsCopied)
{
    // The second editor is on the stack although it has a parent. It is destroyed when the test
    // body ends, before the window, and takes itself off the window's list of children, so it is
    // not deleted twice.
    TvxTextEditor other(fWindow.get());
    other.SetText(QStringLiteral("x + y"));
    other.SetSelection(1, 6);
    fEditor->SetText(QStringLiteral("SELECT "));
    QMimeData *data = other.Mouse()->CreateDragData(other.SelectedText());
    EXPECT_FALSE(fEditor->Mouse()->IsOwnDrag(data));
    // Offset 8 is one past the last of the seven characters, so this also covers a drop at the
    // very end of the text. As the data is not the target's own, the drop copies and the source
    // editor keeps its text.
    EXPECT_EQ(DropAt(data, At(8)), Qt::CopyAction);
    delete data;
    EXPECT_EQ(fEditor->Text(), QStringLiteral("SELECT x + y"));
    EXPECT_EQ(other.Text(), QStringLiteral("x + y"));
}

TEST_F(EditorInput, ReadOnlyEditorTakesNoDrop)
{
    fEditor->SetText(QStringLiteral("SELECT 1"));
    fEditor->Options()->SetReadOnly(true);
    QMimeData data;
    data.setText(QStringLiteral("2"));
    // Starting from true makes sure that the false checked below was written by DropAt and is not
    // just the initial value.
    bool accepted = true;
    DropAt(&data, At(8), &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(fEditor->Text(), QStringLiteral("SELECT 1"));
}

// --- keys that stay in the editor -----------------------------------------------------

TEST_F(EditorInput, TabNeverMovesTheFocus)
{
    fEditor->SetText(QStringLiteral("a"));
    fEditor->SetSelection(1, 1);
    // Qt uses Tab and Shift+Tab to walk through the widgets of a window unless the widget takes
    // the key itself. The edit box stands ready as the next stop, so a key the editor let through
    // would show up as lost focus.
    QTest::keyClick(fEditor, Qt::Key_Tab);
    EXPECT_TRUE(fEditor->hasFocus());
    EXPECT_EQ(fEditor->Text(), QStringLiteral("    a"));
    QTest::keyClick(fEditor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(fEditor->hasFocus());

    // Without AcceptTabs the key inserts nothing, and still keeps the focus.
    fEditor->Options()->SetAcceptTabs(false);
    // The text is read anew, since the Shift+Tab above may have changed it and only its effect on
    // the focus was checked.
    const QString text = fEditor->Text();
    QTest::keyClick(fEditor, Qt::Key_Tab);
    EXPECT_TRUE(fEditor->hasFocus());
    EXPECT_EQ(fEditor->Text(), text);
}

TEST_F(EditorInput, CtrlAKeepsTheScrollPosition)
{
    fEditor->SetText(Lines(300));
    fEditor->SetFirstVisibleLine(120);
    const QPoint origin = fEditor->Origin();
    QTest::keyClick(fEditor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(fEditor->SelectionLength(), fEditor->TextLength());
    EXPECT_EQ(fEditor->FirstVisibleLine(), 120);
    EXPECT_EQ(fEditor->Origin(), origin);
    EXPECT_EQ(fEditor->verticalScrollBar()->value(), 120);
}

// --- caret --------------------------------------------------------------------------

TEST_F(EditorInput, CaretShowsOnlyWithFocusAndInsideTheTextArea)
{
    fEditor->SetText(Lines(200));
    fEditor->SetSelection(1, 1);
    // repaint() paints at once, where update() would wait for the event loop. The caret is checked
    // after a paint each time, so its state belongs to the scroll position and focus just set.
    View()->repaint();
    TvxTextEditorCaret *caret = fEditor->CaretView();
    EXPECT_TRUE(caret->Created());
    // The width follows the screen's resolution in whole pixels: 96 gives 2, 144 gives 3, and 120
    // still gives 2 because the division drops the fraction.
    EXPECT_EQ(caret->Width(), 2 * View()->logicalDpiX() / 96) << "2 pixels at 96 pixels per inch";
    EXPECT_EQ(caret->Height(), fEditor->FontHeight() - 1);
    // It straddles the character edge.
    EXPECT_EQ(caret->CurrentPos().x(), fEditor->OffsetToPoint(1).x() - caret->Width() / 2);

    // Scrolled out of view it goes; scrolled back it is where the text is.
    fEditor->SetFirstVisibleLine(100);
    View()->repaint();
    EXPECT_FALSE(caret->Created());
    fEditor->SetFirstVisibleLine(0);
    View()->repaint();
    EXPECT_TRUE(caret->Created());
    // The position in the text can be compared directly with the one in the view because the view
    // stands at the top again; after scrolling, Origin would have to be subtracted.
    EXPECT_EQ(caret->CurrentPos().y(), fEditor->OffsetToPoint(1).y());

    fEdit->setFocus();
    View()->repaint();
    EXPECT_FALSE(caret->Created()) << "no caret without the focus";
    fEditor->setFocus();
    View()->repaint();
    EXPECT_TRUE(caret->Created());
    EXPECT_TRUE(caret->Visible()) << "a caret starts in its shown phase";
}

// --- actions ------------------------------------------------------------------------

struct TAllActions
{
    // The actions are plain members and end with this struct. The tests here pass a null owner, so
    // no other object has a claim on them.
    explicit TAllActions(QObject *AOwner)
        : Cut(AOwner), Copy(AOwner), Paste(AOwner), SelectAll(AOwner), Undo(AOwner), Redo(AOwner), Find(AOwner),
          Replace(AOwner), SearchAgain(AOwner), MakeLower(AOwner), MakeUpper(AOwner), Indent(AOwner),
          Unindent(AOwner), Comment(AOwner), Uncomment(AOwner)
    {
    }
    std::vector<TvxBaseTextEditorAction *> All()
    {
        // This order decides what each digit of States() means. An action added or moved here
        // shifts the expected strings in the tests below.
        return {&Cut,     &Copy,      &Paste,     &SelectAll, &Undo,   &Redo,     &Find,     &Replace,
                &SearchAgain, &MakeLower, &MakeUpper, &Indent,    &Unindent, &Comment, &Uncomment};
    }
    // The enabled state of each, in the order of All().
    QString States()
    {
        QString states;
        for (TvxBaseTextEditorAction *action : All()) {
            // An action keeps its enabled state until it is updated, so each one is brought up to
            // date before it is read. The result has one digit per action, 1 for enabled.
            action->Update();
            states += action->isEnabled() ? u'1' : u'0';
        }
        return states;
    }
    TvxTextEditorCutAction Cut;
    TvxTextEditorCopyAction Copy;
    TvxTextEditorPasteAction Paste;
    TvxTextEditorSelectAllAction SelectAll;
    TvxTextEditorUndoAction Undo;
    TvxTextEditorRedoAction Redo;
    TvxTextEditorFindAction Find;
    TvxTextEditorReplaceAction Replace;
    TvxTextEditorSearchAgainAction SearchAgain;
    TvxTextEditorMakeLowerAction MakeLower;
    TvxTextEditorMakeUpperAction MakeUpper;
    TvxTextEditorIndentAction Indent;
    TvxTextEditorUnindentAction Unindent;
    TvxTextEditorCommentAction Comment;
    TvxTextEditorUncommentAction Uncomment;
};

// An editor whose find controller exists with a search string.
class TSearchingEditor : public TvxTextEditor
{
public:
    using TvxTextEditor::TvxTextEditor;
    // The controller is reported as present in every case, so for this editor Search again depends
    // on the search string alone.
    bool FindControllerExists() const override { return true; }
    QString FindSearchString() const override { return SearchString; }
    QString SearchString;
};

TEST_F(EditorInput, ActionEnablingFollowsTheRulesForAnEditor)
{
    TAllActions actions(nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    fEditor->SetText(QStringLiteral("select a from t"));
    fEditor->SetSelection(8, 9);
    // Replacing the "a" at 8 gives Undo a step to take back, while Redo stays off because nothing
    // has been undone. The next line then selects "select", which the selection actions need.
    fEditor->InsertString(QStringLiteral("b"));  // something to undo
    fEditor->SetSelection(1, 7);
    //                                      Cut Copy Paste SelAll Undo Redo Find Repl Again Lower Upper Ind Unind Com Uncom
    EXPECT_EQ(actions.States(), QStringLiteral("1" "1" "1" "1" "1" "0" "1" "1" "0" "1" "1" "1" "1" "1" "1"));

    fEditor->Options()->SetReadOnly(true);
    EXPECT_EQ(actions.States(), QStringLiteral("0" "1" "0" "0" "0" "0" "1" "0" "0" "0" "0" "0" "0" "0" "0"))
        << "read-only: only Copy, Find and Search again may stay";
    fEditor->Options()->SetReadOnly(false);

    // Without a selection the selection actions go; the empty text takes the rest.
    fEditor->ClearSelection();
    // Cut, Copy and the two case changes need a selection and switch off. Indenting and commenting
    // stay on without one.
    EXPECT_EQ(actions.States(), QStringLiteral("0" "0" "1" "1" "1" "0" "1" "1" "0" "0" "0" "1" "1" "1" "1"));
    fEditor->SetText(QString());
    // With the clipboard emptied too, there is no text, selection, undo step or clipboard content
    // left for an action to work on.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(actions.States(), QStringLiteral("000000000000000"));

    // Nothing is enabled while the editor has no focus.
    fEditor->SetText(QStringLiteral("x"));
    fEditor->SelectAll();
    fWindow->setFocus();
    fEdit->clearFocus();
    // This widget is neither an editor nor an edit box. fEditor still holds a selected "x", so the
    // zeros below come from the focus alone. A child added to a visible window stays hidden until
    // show(), and a hidden widget does not get the focus yet.
    QWidget plain(fWindow.get());
    plain.setFocusPolicy(Qt::StrongFocus);
    plain.show();
    plain.setFocus();
    EXPECT_EQ(actions.States(), QStringLiteral("000000000000000"));
}

TEST_F(EditorInput, SearchAgainNeedsAControllerWithASearchString)
{
    TSearchingEditor editor(fWindow.get());
    editor.show();
    editor.SetText(QStringLiteral("abc"));
    editor.setFocus();
    TvxTextEditorSearchAgainAction action(nullptr);
    action.Update();
    EXPECT_FALSE(action.isEnabled());
    // Changing the string does not notify the action; the following Update() makes it look at the
    // focused editor again.
    editor.SearchString = QStringLiteral("b");
    action.Update();
    EXPECT_TRUE(action.isEnabled());
    editor.Options()->SetReadOnly(true);
    action.Update();
    EXPECT_TRUE(action.isEnabled()) << "read-only allows searching";
    fEditor->setFocus();
    action.Update();
    EXPECT_FALSE(action.isEnabled()) << "the plain editor has no controller";
}

TEST_F(EditorInput, GenericActionsServeEditBoxes)
{
    TAllActions actions(nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    fEdit->setText(QStringLiteral("hello"));
    fEdit->setFocus();
    // QLineEdit counts from 0 and takes a length, unlike the editor's 1-based start and end: this
    // selects "he".
    fEdit->setSelection(0, 2);
    // Cut, Copy, Paste, Select All; the editor-only actions refuse an edit box.
    EXPECT_EQ(actions.States(), QStringLiteral("1111" "00000000000"));
    fEdit->setReadOnly(true);
    // A read-only edit box keeps Copy and Select All, whereas a read-only editor keeps only Copy
    // of these four.
    EXPECT_EQ(actions.States().left(4), QStringLiteral("0101"));
    fEdit->setReadOnly(false);

    // The last States() call left Cut disabled, and no Update() has followed since the edit box
    // became writable. Execute() therefore has to work out the state afresh before it decides
    // whether to run, and its result tells whether it did.
    EXPECT_TRUE(actions.Cut.Execute());
    EXPECT_EQ(fEdit->text(), QStringLiteral("llo"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("he"));

    fEdit->selectAll();
    fEdit->resize(0, fEdit->height());
    actions.Copy.Update();
    EXPECT_FALSE(actions.Copy.isEnabled()) << "an edit box without width copies nothing";
}

TEST_F(EditorInput, ActionsRunTheEditorsCommands)
{
    TAllActions actions(nullptr);
    fEditor->SetText(QStringLiteral("select a"));
    fEditor->SetSelection(1, 7);
    EXPECT_TRUE(actions.MakeUpper.Execute());
    EXPECT_EQ(fEditor->Text(), QStringLiteral("SELECT a"));
    fEditor->SetSelection(1, 7);
    EXPECT_TRUE(actions.Copy.Execute());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT"));
    EXPECT_TRUE(actions.Comment.Execute());
    EXPECT_TRUE(fEditor->Text().startsWith(QStringLiteral("--"))) << qPrintable(fEditor->Text());
    // Undo takes back the commenting alone and leaves the upper case from before, so each command
    // is an undo step of its own.
    EXPECT_TRUE(actions.Undo.Execute());
    EXPECT_EQ(fEditor->Text(), QStringLiteral("SELECT a"));
    EXPECT_TRUE(actions.Redo.Execute());
    EXPECT_TRUE(fEditor->Text().startsWith(QStringLiteral("--")));

    fEditor->Options()->SetReadOnly(true);
    EXPECT_FALSE(actions.Uncomment.Execute()) << "a disabled action does not run";
    EXPECT_TRUE(fEditor->Text().startsWith(QStringLiteral("--")));
}

TEST_F(EditorInput, ActionsInAVisibleToolBarFollowTheEditor)
{
    auto *bar = new QToolBar(fWindow.get());
    fWindow->layout()->addWidget(bar);
    auto *copy = new TvxTextEditorCopyAction(bar);
    bar->addAction(copy);
    bar->show();
    fEditor->SetText(QStringLiteral("abc"));
    fEditor->SetSelection(1, 3);
    // The test does not call Update(): a shown action has to follow the selection by itself while
    // qWaitFor runs the event loop, within three seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->isEnabled(); }, 3000));
    fEditor->ClearSelection();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !copy->isEnabled(); }, 3000));
}

TEST_F(EditorInput, ActionTextsFollowTheLanguage)
{
    TvxTextEditorCutAction cut(nullptr);
    EXPECT_EQ(cut.text(), QStringLiteral("Cu&t"));
    // A hint holds two texts parted by "|": the first part becomes the tool tip, the second the
    // status tip.
    EXPECT_EQ(cut.Hint(), QStringLiteral("Cut|Cut selection to clipboard"));
    EXPECT_EQ(cut.toolTip(), QStringLiteral("Cut"));
    EXPECT_EQ(cut.statusTip(), QStringLiteral("Cut selection to clipboard"));

    TvxQBLanguageManager *manager = LanguageManager();
    const int previous = manager->CurrentLanguageIndex();
    // The test language defines just the caption of Cut. This shows both that an existing action
    // picks up a new language by itself and that the hint, which has no entry, falls back to
    // English.
    const int index = manager->AddLanguageFromString(
        QStringLiteral("Test editor texts"),
        QStringLiteral("[General Settings]\r\nLanguageName=Test editor texts\r\n[TextEditor]\r\n"
                       "vxQBTextEditorCutCaption=Aus&schneiden\r\n"));
    manager->SetCurrentLanguageIndex(index);
    EXPECT_EQ(cut.text(), QStringLiteral("Aus&schneiden"));
    EXPECT_EQ(cut.Hint(), QStringLiteral("Cut|Cut selection to clipboard")) << "a missing key keeps the English text";
    // The former language is selected before the test language is deleted, so the current language
    // is not the one being removed. The manager does not belong to the test, so both steps are
    // needed to leave it as it was found.
    manager->SetCurrentLanguageIndex(previous);
    manager->DeleteLanguage(index);
    EXPECT_EQ(cut.text(), QStringLiteral("Cu&t"));
}

// --- context menu -------------------------------------------------------------------

TEST_F(EditorInput, ContextMenuHoldsTheEditorActionsInOrder)
{
    fEditor->SetText(QStringLiteral("select 1"));
    fEditor->Options()->SetReadOnly(true);
    fEditor->SetSelection(1, 7);
    const QPoint pos = At(3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, View()->mapToGlobal(pos));
    // The menu opens without blocking: sendEvent returns while it is still visible. The checks can
    // therefore look at it open, and the test has to hide it itself.
    QApplication::sendEvent(View(), &event);
    QMenu *menu = fEditor->GetPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), fEditor);
    EXPECT_TRUE(menu->isVisible());

    QStringList items;
    QString enabled;
    // Separators are written as "-" in the list of texts but left out of the enabled digits. The
    // digits therefore match the commands in order, and the groups in the expected string follow
    // the sections of the menu.
    for (QAction *action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator())
            enabled += action->isEnabled() ? u'1' : u'0';
        EXPECT_TRUE(action->isSeparator() || action->parent() == fEditor);
    }
    EXPECT_EQ(items.join(u','), QStringLiteral("&Undo,&Redo,-,Cu&t,&Copy,&Paste,-,Select &All,-,&Find...,"
                                              "Search again,&Replace...,-,Indent lines,Unindent lines,-,"
                                              "Comment lines,Uncomment lines,-,Make upper,Make lower"));
    // Read-only with a selection: Copy and Find only.
    EXPECT_EQ(enabled, QStringLiteral("00" "010" "0" "100" "00" "00" "00"));
    menu->hide();
    EXPECT_EQ(fEditor->GetPopupMenu(), menu) << "made once";

    // A host menu takes the place of the built-in one.
    QMenu host;
    fEditor->SetPopupMenu(&host);
    EXPECT_EQ(fEditor->GetPopupMenu(), &host);
}

TEST_F(EditorInput, ContextMenuActionRuns)
{
    fEditor->SetText(QStringLiteral("select 1"));
    fEditor->SetSelection(1, 7);
    const QPoint pos = At(3);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, View()->mapToGlobal(pos));
    QApplication::sendEvent(View(), &event);
    QMenu *menu = fEditor->GetPopupMenu();
    // The action is found by its class and not by its caption, so the test holds in any language.
    // Were it absent from the menu, the text would stay in lower case and the last check would
    // fail.
    for (QAction *action : menu->actions())
        if (qobject_cast<TvxTextEditorMakeUpperAction *>(action))
            action->trigger();
    menu->hide();
    EXPECT_EQ(fEditor->Text(), QStringLiteral("SELECT 1"));
}

// --- the gutter and folded regions under the mouse ------------------------------------

const QString cTwoStatements = QStringLiteral(
    "SELECT a,\n"
    "       b\n"
    "  FROM t\n"
    " WHERE a > 1;\n"
    "\n"
    "SELECT 2;\n");

// Mouse tests for the gutter and for folding, on an SQL editor that is a window of its own.
// Painting fills in the places of the folding marks that the clicks aim at, so a test that changes
// the folding or the lanes paints again before it clicks.
class EditorGutterInput : public editortest::TEditorWidgetTest
{
protected:
    void SetUp() override
    {
        Editor = MakeSqlEditor();
        Editor->Options()->FoldingProperties()->SetVisible(true);
        Editor->resize(420, 220);
        Editor->SetText(cTwoStatements);
        Settle();
        Editor->show();
        QApplication::setActiveWindow(Editor.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
        editortest::PaintViewport(*Editor);  // records the folding marks
    }

    void Click(const QPoint &APoint)
    {
        QWidget *view = Editor->viewport();
        // The left button is the changed button in both events but counts as held only during the
        // press, as with a real mouse.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(APoint), QPointF(view->mapToGlobal(APoint)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
    }

    // The middle of a row of the viewport, at x.
    QPoint Row(int ALine, int AX) const
    {
        return QPoint(AX, Editor->TextPainter()->GetVisibleLineRect(ALine - Editor->FirstVisibleLine()).center().y());
    }

    std::unique_ptr<TvxTextEditor> Editor;
};

TEST_F(EditorGutterInput, ClickOnAFoldedPlaceholderUnfoldsAndKeepsTheCaret)
{
    TvxTextEditorRegionControl *mark = Editor->RegionFolding()->MarkOf(0);
    ASSERT_NE(mark, nullptr);
    // The region is kept apart from its mark because the checks go on after another paint, and
    // painting records the marks anew.
    TvxTextRegion *region = mark->TextRegion;
    Click(mark->Rect.center());
    ASSERT_TRUE(region->IsFolded()) << "a click on the mark in the gutter folds";
    editortest::PaintViewport(*Editor);

    // The caret goes to a known place away from the placeholder, so the checks at the end can tell
    // that the unfolding click did not move it.
    Editor->SetSelection(3, 3);
    // Find the placeholder on the first row.
    QPoint placeholder(-1, -1);
    // The scan asks the editor what lies under each pixel from the gutter to the right edge and
    // stops at the first folded word. If none is found, x stays at -1 and the ASSERT below ends
    // the test before it clicks outside the view.
    for (int x = Editor->Gutter()->Width(); x < Editor->viewport()->width() && placeholder.x() < 0; ++x)
        if (TvxVisualWord *word = Editor->GetVisualWordFromPoint(Row(0, x));
            word && word->TextWordType() == wtFoldedRegion)
            placeholder = Row(0, x);
    ASSERT_GE(placeholder.x(), 0);

    QMouseEvent move(QEvent::MouseMove, QPointF(placeholder), QPointF(Editor->viewport()->mapToGlobal(placeholder)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Editor->viewport(), &move);
    EXPECT_EQ(Editor->viewport()->cursor().shape(), Qt::PointingHandCursor);

    Click(placeholder);
    EXPECT_FALSE(region->IsFolded());
    EXPECT_EQ(Editor->SelectionStart(), 3);
    EXPECT_EQ(Editor->SelectionEnd(), 3);
    // Folding changes only what is shown; the text itself stays complete.
    EXPECT_EQ(Editor->Text(), cTwoStatements);
}

TEST_F(EditorGutterInput, ClickOnAGutterLaneReportsTheLineAndMovesTheCaret)
{
    Editor->Options()->GutterProperties()->Lanes()->Add()->SetWidth(16);
    editortest::PaintViewport(*Editor);
    int calls = 0;
    TvxGutterLaneMouseProcParams seen;
    Editor->OnGutterLaneMouseDown = [&](TvxTextEditor *, TvxGutterLaneMouseProcParams &AParams) {
        ++calls;
        // The parameters are copied because the reference is only good during the call, while the
        // checks run after it.
        seen = AParams;
    };
    QRect cell;
    // The lane is looked up at the left edge, x = 0, and its cell then gives the middle of the
    // lane, a point well away from the neighbouring parts of the gutter.
    ASSERT_NE(Editor->Gutter()->LaneAt(Row(2, 0), &cell), nullptr);
    const int laneX = cell.center().x();
    Click(Row(2, laneX));
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.GutterLane, Editor->Options()->GutterProperties()->Lanes()->Items(0));
    EXPECT_EQ(seen.VisualLine, Editor->VisualLine(2));
    EXPECT_EQ(Editor->Caret()->Line(), 2);
    EXPECT_FALSE(Editor->HasSelection());

    // Below the last line the lane gets no line.
    const int below = Editor->VisualLineCount() + 1;
    // The row must still lie inside the viewport, or the click would miss the lane altogether and
    // not test a row without text.
    ASSERT_LT(Editor->TextPainter()->GetVisibleLineRect(below).bottom(), Editor->viewport()->height());
    Click(Row(below, laneX));
    EXPECT_EQ(calls, 2);
    // The handler is called for the empty area too, with a null line, so a handler has to check
    // VisualLine before using it.
    EXPECT_EQ(seen.VisualLine, nullptr);
}

} // namespace
