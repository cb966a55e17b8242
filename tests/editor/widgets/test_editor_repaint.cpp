// Repainting of the text editor control on Qt's offscreen platform: a change
// repaints only the rows (text and gutter apart) that look different, and
// what is on screen afterwards is what a whole paint would show.

#include "editor_widget_fixture.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QPaintEvent>
#include <QStyleHints>
#include <QTest>

#include <functional>

using namespace editortest;

namespace {

// The fixture's script and a line with parentheses.
const QString cRepaintScript = cScript + QStringLiteral("SELECT name FROM regions WHERE id IN (1, 2, 3);\n");

// The regions the viewport paints.
class TPaintLog : public QObject
{
public:
    // Each paint event adds its region to the union kept here, and the base class's result lets
    // the event go on to the viewport. The region only grows, so a test clears Painted before the
    // step it measures.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent *>(AEvent)->region();
        return QObject::eventFilter(AWatched, AEvent);
    }
    QRegion Painted;
};

// Fixture that compares two pictures of the viewport: what the repaints have left in the window's
// backing store, and a paint of the whole viewport made on request. A place that a change should
// have repainted but did not shows up as a difference between them. The log tells the opposite
// fault, painting more than needed.
class TEditorRepaintTest : public TEditorWidgetTest
{
public:
    void SetUp() override
    {
        // A caret that does not blink: the screen and a fresh paint agree.
        fFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
        // The flash time belongs to the whole application, so the old value is kept and TearDown
        // puts it back for the tests that follow.
        QApplication::setCursorFlashTime(0);
        Editor = MakeSqlEditor();
        Editor->resize(560, 260);
        Editor->SetText(cRepaintScript);
        Settle();
        Editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
        Editor->activateWindow();
        Editor->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
        // Paint events go to the viewport and not to the editor around it, so the filter sits
        // there. The Flush that follows may still log paints from showing the window.
        Editor->viewport()->installEventFilter(&Log);
        Flush();
    }

    void TearDown() override
    {
        Editor.reset();
        QApplication::setCursorFlashTime(fFlashTime);
    }

    // Lets the background work land and every queued repaint happen.
    void Flush()
    {
        Settle();
        // Handling one event can post another, as an update request does, so a single round may
        // leave a repaint waiting. The count is fixed, so the loop ends even if events keep
        // coming.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    // The viewport as the window shows it now.
    QImage OnScreen() const
    {
        QPaintDevice *device = Editor->backingStore()->paintDevice();
        // The cast below is valid only for a raster backing store, whose paint device is a QImage.
        // With anything else a null image comes back, which differs from a fresh paint.
        if (!device || device->devType() != QInternal::Image)
            return QImage();
        const QImage &store = *static_cast<QImage *>(device);
        // The editor is the top-level window here, so a position in it is also a position in the
        // window's backing store.
        const QPoint at = Editor->viewport()->mapTo(Editor.get(), QPoint(0, 0));
        // QImage takes images of different formats as unequal, so this picture and the fresh one
        // are both turned into RGB32 before they are compared.
        return store.copy(QRect(at, Editor->viewport()->size())).convertToFormat(QImage::Format_RGB32);
    }

    // The viewport painted whole, as it is now.
    QImage Fresh() const { return Editor->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The viewport rectangle of a visual line's row: its gutter part and its text part.
    QRect GutterRow(int ALine) const
    {
        const QRect row = Editor->TextPainter()->GetVisibleLineRect(ALine - Editor->FirstVisibleLine());
        return QRect(0, row.top(), Editor->Gutter()->Width(), row.height());
    }
    QRect TextRow(int ALine) const
    {
        const QRect row = Editor->TextPainter()->GetVisibleLineRect(ALine - Editor->FirstVisibleLine());
        const int gutter = Editor->Gutter()->Width();
        // The text part starts at the pixel column where the gutter part ends, so the two
        // rectangles of a row share no pixel and can be checked apart.
        return QRect(gutter, row.top(), Editor->viewport()->width() - gutter, row.height());
    }

    void PlaceCaret(int ALine, int AColumn)
    {
        // Lines count from 0 and columns from 1, so (0, 1) is the very start of the text. Equal
        // ends make an empty selection, which leaves just the caret.
        const qint32 offset = Editor->VisualLocationToOffset(TvxTextLocation(ALine, AColumn));
        Editor->SetSelection(offset, offset);
    }

    std::unique_ptr<TvxTextEditor> Editor;
    TPaintLog Log;

private:
    int fFlashTime = 0;
};

} // namespace

TEST_F(TEditorRepaintTest, ALetterRepaintsItsOwnRowOnly)
{
    PlaceCaret(2, 8);
    Flush();
    Log.Painted = QRegion();
    QTest::keyClick(Editor.get(), Qt::Key_X);
    Flush();
    ASSERT_FALSE(Log.Painted.isEmpty());
    const QRect row = TextRow(2);
    // The bounding rectangle spans all painted pieces, so one stray piece in another row or in the
    // gutter is enough to fail this.
    EXPECT_TRUE(row.contains(Log.Painted.boundingRect()))
        << "painted " << Log.Painted.boundingRect().top() << ".." << Log.Painted.boundingRect().bottom()
        << ", the row " << row.top() << ".." << row.bottom();
    EXPECT_TRUE((Log.Painted & GutterRow(2)).isEmpty()) << "the line number stays";
    // Fresh makes the viewport paint itself through a paint event, which the log takes in as well.
    // The log is therefore checked before this line and cleared again after it.
    EXPECT_EQ(OnScreen(), Fresh());

    // Moving the caret within the row repaints the caret's place only.
    Log.Painted = QRegion();
    QTest::keyClick(Editor.get(), Qt::Key_Left);
    Flush();
    // The old and the new caret place are one character apart, so the rectangle around both stays
    // far below a quarter of the row.
    EXPECT_LT(Log.Painted.boundingRect().width(), row.width() / 4);
    EXPECT_EQ(OnScreen(), Fresh());
}

TEST_F(TEditorRepaintTest, AfterEachChangeTheScreenShowsWhatAWholePaintShows)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TEditorRepaintTest &)> Change;
    };
    // The cases run in this order on one editor, and some need what an earlier one left: the
    // selection is there to be withdrawn, the quote to be undone, the fold to be typed on. Moving
    // or removing a case changes what the later ones test.
    const TCase cases[] = {
        {"a letter in a line", [](TEditorRepaintTest &T) { T.PlaceCaret(3, 6); QTest::keyClick(T.Editor.get(), Qt::Key_Q); }},
        {"Enter moves the rows below down and renumbers them",
         [](TEditorRepaintTest &T) { T.PlaceCaret(2, 3); QTest::keyClick(T.Editor.get(), Qt::Key_Return); }},
        {"Backspace joins two lines",
         [](TEditorRepaintTest &T) { T.PlaceCaret(3, 1); QTest::keyClick(T.Editor.get(), Qt::Key_Backspace); }},
        {"a selection over three rows",
         [](TEditorRepaintTest &T) {
             T.PlaceCaret(1, 4);
             QTest::keyClick(T.Editor.get(), Qt::Key_Down, Qt::ShiftModifier);
             QTest::keyClick(T.Editor.get(), Qt::Key_Down, Qt::ShiftModifier);
         }},
        {"the selection withdrawn", [](TEditorRepaintTest &T) { QTest::keyClick(T.Editor.get(), Qt::Key_Right); }},
        {"an opening quote colours the rows below",
         [](TEditorRepaintTest &T) { T.PlaceCaret(1, 1); QTest::keyClick(T.Editor.get(), Qt::Key_Apostrophe); }},
        {"the quote undone", [](TEditorRepaintTest &T) { QTest::keyClick(T.Editor.get(), Qt::Key_Z, Qt::ControlModifier); }},
        {"the caret after a parenthesis marks the pair", [](TEditorRepaintTest &T) { T.PlaceCaret(9, 40); }},
        {"the caret leaves the pair", [](TEditorRepaintTest &T) { T.PlaceCaret(0, 1); }},
        {"a statement folded",
         [](TEditorRepaintTest &T) {
             const std::vector<TvxTextRegion *> &regions = T.Editor->Document()->TextRegions();
             // A failed ASSERT leaves this lambda only; the loop still compares the pictures and
             // goes on to the next case.
             ASSERT_FALSE(regions.empty());
             regions.front()->SetIsFolded(true);
         }},
        {"typing on the folded statement's line",
         [](TEditorRepaintTest &T) {
             T.Editor->SetSelection(1, 1);
             QTest::keyClicks(T.Editor.get(), QStringLiteral("-- "));
         }},
        {"the focus leaves", [](TEditorRepaintTest &T) { T.Editor->clearFocus(); }},
        {"the text replaced", [](TEditorRepaintTest &T) { T.Editor->SetText(QStringLiteral("SELECT 1;\n")); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change(*this);
        Flush();
        // The screen is copied before the fresh paint is made, so that paint cannot change the
        // picture it is compared with.
        const QImage screen = OnScreen();
        ASSERT_FALSE(screen.isNull()) << "the backing store is an image";
        const QImage fresh = Fresh();
        EXPECT_EQ(screen, fresh);
        if (screen != fresh) {
            // The names are the same for each case, so after several mismatches the pictures are
            // those of the last one.
            screen.save(QStringLiteral("%1/repaint_screen.png").arg(QDir::tempPath()));
            fresh.save(QStringLiteral("%1/repaint_fresh.png").arg(QDir::tempPath()));
        }
    }
}

TEST_F(TEditorRepaintTest, TheColoursOfANewParseRepaintOnlyTheRowsTheyChange)
{
    // A keyword typed out on the last row: the parse in the background
    // recolours that row alone.
    PlaceCaret(10, 1);
    Flush();
    Log.Painted = QRegion();
    QTest::keyClicks(Editor.get(), QStringLiteral("from"));
    Flush();
    // What remains after taking away both parts of row 10 was painted elsewhere. Unlike in the
    // test of a single letter, the gutter part may repaint here.
    const QRegion outside = Log.Painted - QRegion(TextRow(10) | GutterRow(10));
    EXPECT_TRUE(outside.isEmpty()) << "painted outside the row: " << outside.boundingRect().top() << ".."
                                   << outside.boundingRect().bottom();
    EXPECT_EQ(OnScreen(), Fresh());
}
