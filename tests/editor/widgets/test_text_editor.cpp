// The text editor control on Qt's offscreen platform: what it paints, its
// gutter and folding marks, scrolling, word wrap on resize, and pictures of
// it for a person to look at.

#include "editor_widget_fixture.h"

#include "common/vxScreenshots.h"
#include "editor/vxTextAreas.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace editortest;
using namespace vxplatform;

TEST_F(TEditorWidgetTest, ShowsTheModelsTextInItsColours)
{
    auto editor = MakeSqlEditor();
    editor->resize(520, 240);
    editor->SetText(cScript);
    Settle();
    editor->show();
    EXPECT_EQ(editor->VisualLineCount(), 10);
    const QImage image = PaintViewport(*editor);
    const QRect text(editor->Gutter()->Width(), 0, image.width() - editor->Gutter()->Width(), image.height());
    // Keywords are blue, the comment green, the string constants fuchsia.
    EXPECT_GT(CountColor(image, text, Rgb(clBlue)), 20);
    EXPECT_GT(CountColor(image, text, Rgb(clGreen)), 20);
    EXPECT_GT(CountColor(image, text, Rgb(clFuchsia)), 5);
    EXPECT_EQ(CountColor(image, image.rect(), cUnpainted), 0) << "every pixel is painted";
    vxSaveScreenshot(editor.get(), QStringLiteral("editor_sql_script"));
}

TEST_F(TEditorWidgetTest, ARepaintRectangleOutsideTheControlDrawsNothing)
{
    auto editor = MakePlainEditor();
    editor->SetText(QStringLiteral("abc"));
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(cUnpainted);
    QPainter painter(&image);
    editor->TextPainter()->Paint(painter, QRect(-20, -20, 10, 30));
    editor->TextPainter()->Paint(painter, QRect(-20, -20, 30, 10));
    painter.end();
    EXPECT_EQ(CountColor(image, image.rect(), cUnpainted), 50 * 50);
}

// --- the painter ----------------------------------------------------------------------

TEST_F(TEditorWidgetTest, ATabTakesTabSizeTimesXWidthWhereverItStands)
{
    auto editor = MakePlainEditor();
    QImage image(600, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    const QRect row(0, 0, 600, editor->FontHeight());
    const qint32 tabWidth = editor->Options()->TabSize() * editor->XWidth();
    struct TCase
    {
        const char *WithTab;
        const char *Without;
    };
    for (const TCase &c : {TCase{"a\tb", "ab"}, TCase{"abcdef\tb", "abcdefb"}, TCase{"\tab", "ab"}}) {
        editor->SetText(QString::fromLatin1(c.WithTab));
        const qint32 with = editor->TextPainter()->PaintVisualLine(painter, 0, row);
        editor->SetText(QString::fromLatin1(c.Without));
        const qint32 without = editor->TextPainter()->PaintVisualLine(painter, 0, row);
        EXPECT_EQ(with - without, tabWidth) << c.WithTab;
    }
}

TEST_F(TEditorWidgetTest, SelectionCellsAndRowEnds)
{
    auto editor = MakePlainEditor();
    editor->resize(400, 200);
    // Lines: "abc", "", "de", "", "fg".
    editor->SetText(QStringLiteral("abc\n\nde\n\nfg"));
    editor->SetSelection(2, 9);  // from "b" to the start of the fourth (empty) line
    const int fh = editor->FontHeight();
    const int top = 1;  // the top margin
    const int gutter = editor->Gutter()->Width();
    const int right = editor->viewport()->width() - 5;
    auto rowPixel = [&](const QImage &AImage, int ARow, int AX) { return AImage.pixelColor(AX, top + ARow * fh + fh / 2); };

    editor->setFocus();
    QImage image = PaintViewport(*editor);
    QColor selection = editor->hasFocus() ? Rgb(cSelection) : Rgb(cInactive);
    // The first line is selected from "b" on and its row end is filled.
    EXPECT_EQ(rowPixel(image, 0, right), selection);
    // (The cell's top pixel row: no glyph reaches it.)
    EXPECT_EQ(CountColor(image, QRect(gutter + 1, top, editor->XWidth(), 1), Rgb(cBack)), editor->XWidth())
        << "\"a\" is not selected";
    EXPECT_EQ(CountColor(image, QRect(gutter + 1 + editor->XWidth(), top, editor->XWidth(), 1), selection),
              editor->XWidth())
        << "\"b\" is";
    // An empty line inside the selection is filled from the margin on.
    EXPECT_EQ(rowPixel(image, 1, gutter + 2), selection);
    EXPECT_EQ(rowPixel(image, 1, right), selection);
    // The selection's last line is empty: not filled.
    EXPECT_EQ(rowPixel(image, 3, gutter + 2), Rgb(cBack));
    EXPECT_EQ(rowPixel(image, 3, right), Rgb(cBack));
    // After the selection nothing is coloured.
    EXPECT_EQ(rowPixel(image, 4, right), Rgb(cBack));

    // Without the focus, the inactive colour for the cells and the row end.
    QLineEdit other;
    other.show();
    other.setFocus();
    editor->clearFocus();
    ASSERT_FALSE(editor->hasFocus());
    image = PaintViewport(*editor);
    EXPECT_EQ(rowPixel(image, 0, right), Rgb(cInactive));
    EXPECT_EQ(rowPixel(image, 1, gutter + 2), Rgb(cInactive));
}

TEST_F(TEditorWidgetTest, AFoundFragmentColoursExactlyItsCharacters)
{
    auto editor = MakePlainEditor();
    editor->resize(400, 120);
    editor->SetText(QStringLiteral("aaaa bbbb cccc\nnext"));
    editor->SetSelection(1, 1);
    editor->TextAreaList()->Append(std::make_unique<TvxFoundTextArea>(6, 4, clNone, cFound));
    const QImage image = PaintViewport(*editor);
    const int fh = editor->FontHeight();
    const int x0 = editor->Gutter()->Width() + 1;
    const int cw = editor->XWidth();  // monospaced
    const QRect before(x0, 1, 5 * cw, fh);
    const QRect found(x0 + 5 * cw, 1, 4 * cw, fh);
    const QRect after(x0 + 9 * cw, 1, 200, fh);
    EXPECT_EQ(CountColor(image, before, Rgb(cFound)), 0);
    EXPECT_GT(CountColor(image, found, Rgb(cFound)), found.width() * found.height() / 2);
    EXPECT_EQ(CountColor(image, after, Rgb(cFound)), 0);

    // An area that goes on to the next line fills the rest of the row.
    editor->TextAreaList()->Clear();
    editor->TextAreaList()->Append(std::make_unique<TvxFoundTextArea>(11, 8, clNone, cFound));
    const QImage spanning = PaintViewport(*editor);
    EXPECT_EQ(spanning.pixelColor(image.width() - 3, 1 + fh / 2), Rgb(cFound));
}

// --- gutter -----------------------------------------------------------------------------

TEST_F(TEditorWidgetTest, GutterWidths)
{
    auto editor = MakePlainEditor();
    TvxTextEditorGutter *gutter = editor->Gutter();
    // By the options: line numbers on, folding off.
    EXPECT_EQ(editor->LineNumbers()->Style(), lnsNumber);
    EXPECT_FALSE(editor->RegionFolding()->Visible());
    // Nothing in it: MinimumWidth (15 by the options).
    editor->Options()->LineNumbersProperties()->SetStyle(lnsNone);
    EXPECT_EQ(editor->LineNumbers()->Style(), lnsNone);
    EXPECT_EQ(gutter->Width(), 15);
    editor->Options()->GutterProperties()->SetMinimumWidth(22);
    EXPECT_EQ(gutter->Width(), 22);
    editor->Options()->GutterProperties()->SetVisible(false);
    EXPECT_EQ(gutter->Width(), 0);
    EXPECT_EQ(editor->Layout().GutterWidth, 0) << "the model's point conversions follow";
}

TEST_F(TEditorWidgetTest, LineNumberStyles)
{
    auto editor = MakePlainEditor();
    TvxTextEditorLineNumbers *numbers = editor->LineNumbers();
    struct TCase
    {
        TvxLineNumbersStyle Style;
        bool Numbers;  // a line-number region (its width counts digits)
    };
    for (const TCase &c : {TCase{lnsNumber, true}, TCase{lnsRulerNumber, true}, TCase{lnsEmpty, false},
                           TCase{lnsNone, false}, TCase{lnsNumber, true}}) {
        editor->Options()->LineNumbersProperties()->SetStyle(c.Style);
        EXPECT_EQ(numbers->Style(), c.Style);
        EXPECT_EQ(editor->Gutter()->RegionIndex(numbers->Region()), c.Style == lnsNone ? -1 : 0);
        EXPECT_EQ(dynamic_cast<TvxTextEditorRegionLineNumber *>(numbers->Region()) != nullptr, c.Numbers);
        if (c.Style == lnsEmpty) {
            EXPECT_EQ(numbers->Region()->Width(), editor->XWidth() + 3) << "x width and the right margin";
        }
    }
    // Reading a setting of the column with no region makes an empty one.
    editor->Options()->LineNumbersProperties()->SetStyle(lnsNone);
    EXPECT_TRUE(numbers->Visible());
    EXPECT_EQ(numbers->Style(), lnsEmpty);
}

TEST_F(TEditorWidgetTest, OptionsReachThePartsAndComeBack)
{
    auto editor = MakeSqlEditor();
    TvxTextEditorProperties options;
    options.Assign(editor->Options());
    options.GutterProperties()->SetMinimumWidth(31);
    options.GutterProperties()->SetBackColor(clYellow);
    options.LineNumbersProperties()->SetStyle(lnsRulerNumber);
    options.LineNumbersProperties()->SetRightMargin(6);
    options.FoldingProperties()->SetVisible(true);
    options.FoldingProperties()->SetActiveColor(clRed);
    options.Colors()->SetSelectionBackColor(clLime);
    options.SetWordWrap(true);
    options.SetTabSize(7);
    editor->SetTextEditorOptions(&options);

    EXPECT_EQ(editor->Gutter()->MinimumWidth(), 31);
    EXPECT_EQ(editor->Gutter()->BackColor(), clYellow);
    EXPECT_EQ(editor->LineNumbers()->Style(), lnsRulerNumber);
    EXPECT_EQ(editor->LineNumbers()->RightMargin(), 6);
    EXPECT_TRUE(editor->RegionFolding()->Visible());
    EXPECT_TRUE(editor->Document()->ParseTextRegions()) << "showing the marks parses regions";
    EXPECT_EQ(editor->RegionFolding()->ActiveColor(), clRed);
    EXPECT_EQ(editor->Colorizer()->SelectionBackColor(), clLime);
    EXPECT_TRUE(editor->WordWrap());
    EXPECT_EQ(editor->Options()->TabSize(), 7);

    TvxTextEditorProperties saved;
    editor->SaveTo(&saved);
    EXPECT_EQ(saved.GutterProperties()->MinimumWidth(), 31);
    EXPECT_EQ(saved.GutterProperties()->BackColor(), clYellow);
    EXPECT_EQ(saved.LineNumbersProperties()->Style(), lnsRulerNumber);
    EXPECT_EQ(saved.LineNumbersProperties()->RightMargin(), 6);
    EXPECT_TRUE(saved.FoldingProperties()->Visible());
    EXPECT_EQ(saved.FoldingProperties()->ActiveColor(), clRed);
    EXPECT_EQ(saved.Colors()->SelectionBackColor(), clLime);
    EXPECT_TRUE(saved.WordWrap());
    EXPECT_EQ(saved.TabSize(), 7);
}

TEST_F(TEditorWidgetTest, LineNumbersWidenWithTheLineCount)
{
    auto editor = MakePlainEditor();
    editor->resize(300, 200);
    auto *numbers = dynamic_cast<TvxTextEditorRegionLineNumber *>(editor->LineNumbers()->Region());
    ASSERT_NE(numbers, nullptr);
    auto lines = [](int ACount) -> QString { return QString(QStringLiteral("x\n")).repeated(ACount - 1) + QStringLiteral("x"); };
    editor->SetText(lines(99));
    PaintViewport(*editor);
    EXPECT_EQ(numbers->RegionLength(), 2);
    const qint32 narrow = editor->Gutter()->Width();
    editor->SetText(lines(100));
    PaintViewport(*editor);
    EXPECT_EQ(numbers->RegionLength(), 3);
    EXPECT_EQ(editor->Gutter()->Width(), narrow + editor->XWidth());
    EXPECT_EQ(editor->Layout().GutterWidth, editor->Gutter()->Width());
    numbers->SetRegionLengthMin(4);
    editor->SetText(QStringLiteral("x"));
    PaintViewport(*editor);
    EXPECT_EQ(numbers->RegionLength(), 4);
    EXPECT_THROW(numbers->SetRegionLength(0), EAssertionFailed);
}

TEST_F(TEditorWidgetTest, WrappedContinuationLinesCarryNoNumber)
{
    auto editor = MakePlainEditor();
    editor->Options()->SetWordWrap(true);
    editor->resize(200, 200);
    editor->show();
    editor->SetText(QStringLiteral("one two three four five six seven eight nine ten\nshort"));
    editor->FlushPendingWrap();
    ASSERT_GT(editor->VisualLineCount(), 3);
    ASSERT_NE(editor->VisualLine(1)->StartColumn(), 1) << "line 1 continues line 0";
    const QImage image = PaintViewport(*editor);
    const TvxTextEditorRegion *numbers = editor->LineNumbers()->Region();
    const int right = editor->Gutter()->Width() - editor->Gutter()->RightBorderWidth();
    const QRect column(right - numbers->Width(), 0, numbers->Width(), image.height());
    const int fh = editor->FontHeight();
    auto inkInRow = [&](int ARow) {
        const QRect cell = column & QRect(0, 1 + ARow * fh, image.width(), fh);
        return cell.width() * cell.height() - CountColor(image, cell, Rgb(editor->Gutter()->BackColor()));
    };
    EXPECT_GT(inkInRow(0), 0) << "\"1\"";
    for (int row = 1; row < editor->VisualLineCount() - 1; ++row)
        EXPECT_EQ(inkInRow(row), 0) << "continuation row " << row;
    EXPECT_GT(inkInRow(editor->VisualLineCount() - 1), 0) << "\"2\"";
}

TEST_F(TEditorWidgetTest, HostLanesArePaintedThroughTheEditorsEvent)
{
    auto editor = MakePlainEditor();
    editor->resize(300, 120);
    editor->SetText(QStringLiteral("a\nb"));
    const qint32 before = editor->Gutter()->Width();
    editor->Options()->GutterProperties()->Lanes()->Add()->SetWidth(16);
    EXPECT_EQ(editor->Gutter()->Width(), before + 16);
    EXPECT_EQ(editor->Layout().GutterWidth, editor->Gutter()->Width());

    editor->SetSelection(3, 3);  // the caret on the second line
    struct TCall
    {
        TvxVisualLine *Line;
        TvxVisualLineStates State;
    };
    std::vector<TCall> calls;
    QPixmap image(8, 8);
    image.fill(Qt::red);
    editor->OnGetGutterLanePaintParams = [&](TvxTextEditor *, TvxGutterLanePaintParams &AParams) {
        calls.push_back({AParams.VisualLine, AParams.LineState});
        EXPECT_TRUE(AParams.LaneImage.isNull());
        EXPECT_FALSE(AParams.PaintLaneImageFrame);
        if (AParams.VisualLine == editor->VisualLine(0))
            AParams.LaneImage = image;
    };
    const QImage painted = PaintViewport(*editor);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].Line, editor->VisualLine(0));
    EXPECT_EQ(calls[0].State & lsCurrent, 0);
    EXPECT_EQ(calls[1].Line, editor->VisualLine(1));
    EXPECT_NE(calls[1].State & lsCurrent, 0);
    EXPECT_EQ(calls[2].Line, nullptr) << "rows past the last line";
    // The image is centred in the lane's cell of the first row.
    const int fh = editor->FontHeight();
    EXPECT_EQ(painted.pixelColor(4 + 4, 1 + (fh - 8) / 2 + 4), QColor(Qt::red));
    EXPECT_EQ(CountColor(painted, QRect(0, 1 + fh, 16, fh), QColor(Qt::red)), 0);
}

TEST_F(TEditorWidgetTest, FoldingMarkSizesFollowTheFontHeight)
{
    struct TCase
    {
        int FontHeight;
        int Width;
        int Height;
    };
    // 0.6 and 1.3 times, rounded half to even, at least 7, odd.
    for (const TCase &c : {TCase{17, 9, 11}, TCase{10, 7, 9}, TCase{12, 7, 9}, TCase{20, 11, 13}, TCase{25, 15, 19}}) {
        const QSize size = TvxTextEditorRegionFolding::MarkSizeFor(c.FontHeight);
        EXPECT_EQ(size, QSize(c.Width, c.Height)) << "font height " << c.FontHeight;
    }
    auto editor = MakePlainEditor();
    editor->Options()->FoldingProperties()->SetVisible(true);
    EXPECT_EQ(editor->RegionFolding()->StartMarkSize(), TvxTextEditorRegionFolding::MarkSizeFor(editor->FontHeight()));
    EXPECT_EQ(editor->RegionFolding()->Width(), editor->RegionFolding()->MarkSize());
}

TEST_F(TEditorWidgetTest, ClickingTheMarksFoldsAndUnfolds)
{
    auto editor = MakeSqlEditor();
    editor->Options()->FoldingProperties()->SetVisible(true);
    editor->resize(520, 260);
    editor->SetText(cScript);
    Settle();
    editor->show();
    const int lines = editor->VisualLineCount();
    ASSERT_GE(editor->Document()->TextRegions().size(), 2u);
    PaintViewport(*editor);
    TvxTextEditorRegionFolding *folding = editor->RegionFolding();
    // The first statement starts on line 1 (the comment is line 0).
    TvxTextEditorRegionControl *mark = folding->MarkOf(1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->RegionType, TvxTextEditorRegionControl::rcStart);
    TvxTextRegion *region = mark->TextRegion;
    const QPoint click = mark->Rect.center();
    ASSERT_TRUE(folding->MouseDown(Qt::LeftButton, {}, click.x(), click.y()));
    EXPECT_TRUE(region->IsFolded());
    EXPECT_EQ(editor->VisualLineCount(), lines - 5);
    const QImage folded = PaintViewport(*editor);
    ASSERT_NE(folding->MarkOf(1), nullptr);
    EXPECT_EQ(folding->MarkOf(1)->RegionType, TvxTextEditorRegionControl::rcFolded);
    EXPECT_GT(CountColor(folded, editor->viewport()->rect(), Rgb(cBack)), 0);
    vxSaveScreenshot(editor.get(), QStringLiteral("editor_folded_region"));

    const QPoint plus = folding->MarkOf(1)->Rect.center();
    ASSERT_TRUE(folding->MouseDown(Qt::LeftButton, {}, plus.x(), plus.y()));
    EXPECT_FALSE(region->IsFolded());
    EXPECT_EQ(editor->VisualLineCount(), lines);
    EXPECT_EQ(editor->Text(), cScript);
    EXPECT_FALSE(folding->MouseDown(Qt::LeftButton, {}, 400, 5)) << "no mark there";
}

TEST_F(TEditorWidgetTest, SelectionScreenshot)
{
    // The default look: the options' font and the palette's colours.
    auto editor = MakeSqlEditor(false);
    editor->resize(520, 240);
    editor->SetText(cScript);
    Settle();
    editor->show();
    QApplication::setActiveWindow(editor.get());
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 1000));
    editor->SetSelection(40, 130);
    const QImage image = editor->grab().toImage();
    EXPECT_GT(CountColor(image, image.rect(), Rgb(clHighlight)), 500) << "the active selection colour";
    vxSaveScreenshot(editor.get(), QStringLiteral("editor_selection"));
}

// --- scrolling and word wrap -------------------------------------------------------------

TEST_F(TEditorWidgetTest, ScrollBarsFollowTheText)
{
    auto editor = MakePlainEditor();
    editor->resize(300, 200);
    editor->show();
    editor->SetText(QStringLiteral("short"));
    EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
    editor->SetText(QString(QStringLiteral("line\n")).repeated(200));
    EXPECT_TRUE(editor->verticalScrollBar()->isVisible());
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), editor->VisualLineCount() - 1);

    editor->verticalScrollBar()->setValue(50);
    EXPECT_EQ(editor->FirstVisibleLine(), 50);
    EXPECT_EQ(editor->Origin().y(), 50 * editor->FontHeight());
    editor->SetFirstVisibleLine(100000);
    EXPECT_EQ(editor->FirstVisibleLine(), editor->VisualLineCount() - 1);
    editor->ScrollToLine(3);
    EXPECT_EQ(editor->FirstVisibleLine(), 3);

    // The caret is kept in view.
    editor->SetSelection(1, 1);
    editor->SetSelectionEnd(editor->Document()->Lines(150)->Offset());
    EXPECT_LE(editor->FirstVisibleLine(), 150);
    EXPECT_GT(editor->FirstVisibleLine() + editor->VisibleLinesCount(), 150);

    editor->Options()->SetScrollBarsAlwaysVisible(true);
    editor->SetText(QString());
    EXPECT_TRUE(editor->verticalScrollBar()->isVisible());
    EXPECT_TRUE(editor->horizontalScrollBar()->isVisible());
}

TEST_F(TEditorWidgetTest, ResizeRewrapsOnceTheSizeSettles)
{
    auto editor = MakeSqlEditor();
    editor->Options()->SetWordWrap(true);
    editor->resize(700, 300);
    editor->show();
    editor->SetText(cScript);
    editor->FlushPendingWrap();
    const int wide = editor->VisualLineCount();
    editor->resize(200, 300);
    EXPECT_TRUE(editor->IsWrapPending());
    EXPECT_EQ(editor->VisualLineCount(), wide) << "no rewrap while the size may still change";
    editor->FlushPendingWrap();
    EXPECT_GT(editor->VisualLineCount(), wide);
    // Only a line of one word (words are never split) is wider than the text area.
    for (int i = 0; i < editor->VisualLineCount(); ++i) {
        const TvxVisualLine *line = editor->VisualLine(i);
        int words = 0;
        for (const auto &word : line->VisualWords())
            words += word->TextWordType() == wtWords ? 1 : 0;
        if (words > 1) {
            EXPECT_LE(line->Width(), editor->GetTextAreaWidth()) << line->Text().toStdString();
        }
    }
    Settle();
    vxSaveScreenshot(editor.get(), QStringLiteral("editor_wrapped_lines"));
    // The timer does it on its own too.
    editor->resize(300, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->IsWrapPending(); }, 2000));
    EXPECT_EQ(editor->GetWrapWidth(), std::max(editor->GetTextAreaWidth(), editor->XWidth()));
}

// --- focus ------------------------------------------------------------------------------

TEST_F(TEditorWidgetTest, TabNeverMovesTheFocusOut)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *before = new QLineEdit(&form);
    auto *editor = new TvxTextEditor(&form);
    auto *after = new QLineEdit(&form);
    layout->addWidget(before);
    layout->addWidget(editor);
    layout->addWidget(after);
    form.show();
    QApplication::setActiveWindow(&form);
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 1000));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(editor->hasFocus());
}

// --- as a person sees it -------------------------------------------------------------------

namespace {

// The image with every pixel doubled each way: what a picture drawn for one
// pixel ratio looks like when it is shown at twice that ratio.
QImage PixelDoubled(const QImage &AImage)
{
    return AImage.scaled(AImage.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The viewport painted for a device pixel ratio (the logical size stays).
QImage PaintViewportAt(TvxTextEditor &AEditor, qreal ARatio)
{
    const QSize size = AEditor.viewport()->size();
    QImage image(size * ARatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ARatio);
    image.fill(cUnpainted);
    QPainter painter(&image);
    AEditor.TextPainter()->Paint(painter, QRect(QPoint(0, 0), size));
    painter.end();
    image.setDevicePixelRatio(1.0);
    return image;
}

// Pixels of ARect whose brightness differs from AGround's by more than a
// third of the scale: glyph pixels one can read.
int ContrastingPixels(const QImage &AImage, const QRect &ARect, const QColor &AGround)
{
    int count = 0;
    const QRect rect = ARect & AImage.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (std::abs(qGray(AImage.pixel(x, y)) - qGray(AGround.rgb())) > 85)
                ++count;
    return count;
}

} // namespace

TEST_F(TEditorWidgetTest, EachCharacterTakesTheColourOfTheSpanHoldingIt)
{
    // "(" just before the number and ")" just after it keep the text colour.
    auto editor = MakeSqlEditor();
    editor->resize(400, 80);
    editor->SetText(QStringLiteral("select (1 - l_discount) from t"));
    Settle();
    const QColor number = Rgb(editor->Colorizer()->NumberColor());
    ASSERT_NE(number, Rgb(cText));
    const QImage image = PaintViewport(*editor);
    const int x0 = editor->Gutter()->Width() + 1;
    const int w = editor->XWidth();
    auto cell = [&](int AColumn) { return QRect(x0 + AColumn * w, 1, w, editor->FontHeight()); };
    EXPECT_GT(CountColor(image, cell(8), number), 0) << "\"1\" is a number";
    EXPECT_EQ(CountColor(image, cell(7), number), 0) << "\"(\" before it is not";
    EXPECT_EQ(CountColor(image, cell(9), number), 0) << "the space after it is not";
    EXPECT_GT(ContrastingPixels(image, cell(7), Rgb(cBack)), 0) << "\"(\" is drawn, in the text colour";
}

TEST_F(TEditorWidgetTest, AnUnfocusedSelectionStaysReadable)
{
    QLineEdit other;
    other.show();
    other.setFocus();
    auto selectAndPaint = [&](TvxTextEditor &AEditor) {
        AEditor.resize(400, 80);
        AEditor.SetText(QStringLiteral("select amount from orders"));
        Settle();
        AEditor.SetSelection(8, 14);  // "amount"
        AEditor.clearFocus();
        EXPECT_FALSE(AEditor.hasFocus());
        return PaintViewport(AEditor);
    };
    // The default colours: the palette's inactive highlight pair.
    {
        auto editor = MakeSqlEditor(false);
        const QImage image = selectAndPaint(*editor);
        const QRect selected(editor->Gutter()->Width() + 1 + 7 * editor->XWidth(), 1, 6 * editor->XWidth(),
                             editor->FontHeight());
        const QColor ground = editor->palette().color(QPalette::Inactive, QPalette::Highlight);
        EXPECT_GT(CountColor(image, QRect(selected.left(), selected.top(), selected.width(), 1), ground),
                  selected.width() / 2)
            << "the inactive highlight is the ground";
        EXPECT_GT(ContrastingPixels(image, selected, ground), 20) << "the letters stand out from it";
    }
    // An inactive colour of one's own: the letters keep their own colour on it.
    {
        auto editor = MakeSqlEditor();
        const QImage image = selectAndPaint(*editor);
        const QRect selected(editor->Gutter()->Width() + 1 + 7 * editor->XWidth(), 1, 6 * editor->XWidth(),
                             editor->FontHeight());
        EXPECT_EQ(image.pixelColor(selected.left() + 1, selected.top()), Rgb(cInactive));
        EXPECT_GT(ContrastingPixels(image, selected, Rgb(cInactive)), 20) << "dark letters on silver";
    }
}

namespace {

// Whether a narrow, a wide and a digit glyph take the same room: what the
// editor needs of its font, whatever the font database calls the face.
bool AdvancesAlike(const QFont &AFont)
{
    const QFontMetricsF metrics(AFont);
    const qreal narrow = metrics.horizontalAdvance(QLatin1Char('i'));
    return narrow > 0 && narrow == metrics.horizontalAdvance(QLatin1Char('W')) &&
           narrow == metrics.horizontalAdvance(QLatin1Char('0'));
}

} // namespace

TEST_F(TEditorWidgetTest, AMissingEditorFontFallsBackToAFixedPitchOne)
{
    const QFont font = vxEditorFont(TFont(QStringLiteral("No Such Typeface Zq"), 10));
    EXPECT_EQ(font.family(), QStringLiteral("No Such Typeface Zq")) << "the name is kept";
    EXPECT_TRUE(AdvancesAlike(font)) << "substituted by " << QFontInfo(font).family().toStdString();
    // The options' default font, whether or not it is installed here.
    auto editor = MakeSqlEditor(false);
    EXPECT_TRUE(AdvancesAlike(editor->TextPainter()->Metrics().Font()))
        << QFontInfo(editor->TextPainter()->Metrics().Font()).family().toStdString();
    EXPECT_EQ(editor->TextPainter()->Metrics().TextWidth(u"iiii"), editor->TextPainter()->Metrics().TextWidth(u"MMMM"));
    // An installed font is used as it is, even a proportional one.
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
        const QFont named = vxEditorFont(TFont(QStringLiteral("DejaVu Sans"), 10));
        EXPECT_EQ(QFontInfo(named).family(), QStringLiteral("DejaVu Sans"));
    }
}

// The same fallback with other sets of installed fonts: each set is a private
// font configuration naming its own folders, read by a child run of the test
// above (the font database is read once per process).
TEST_F(TEditorWidgetTest, TheFallbackHoldsWithOtherInstalledFonts)
{
    const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto");
    ASSERT_TRUE(QFileInfo::exists(dejavu + QStringLiteral("/DejaVuSansMono.ttf"))) << "fonts-dejavu-core";
    ASSERT_TRUE(QFileInfo::exists(noto + QStringLiteral("/NotoSansMono-Regular.ttf")))
        << "fonts-noto-mono is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TSet
    {
        const char *Name;
        QStringList Folders;
        bool SystemRules; // the system's aliases (monospace and the like) too
    };
    const TSet sets[] = {
        {"a common desktop: the system's rules, DejaVu and Noto Mono", {dejavu, noto}, true},
        {"Noto Mono beside DejaVu, no aliases", {dejavu, noto}, false},
        {"DejaVu alone, no aliases", {dejavu}, false},
        {"Noto Mono alone, no aliases", {noto}, false},
    };
    int index = 0;
    for (const TSet &set : sets) {
        SCOPED_TRACE(set.Name);
        const QString file = dir.filePath(QStringLiteral("fonts%1.conf").arg(index++));
        QFile conf(file);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Text));
        QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n");
        if (set.SystemRules)
            text += QStringLiteral("  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n");
        for (const QString &folder : set.Folders)
            text += QStringLiteral("  <dir>%1</dir>\n").arg(folder);
        text += QStringLiteral("  <cachedir>%1</cachedir>\n</fontconfig>\n").arg(dir.filePath(QStringLiteral("cache")));
        conf.write(text.toUtf8());
        conf.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), file);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TEditorWidgetTest.AMissingEditorFontFallsBackToAFixedPitchOne")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST_F(TEditorWidgetTest, FoldingMarksAreDrawnForThePixelRatio)
{
    // At twice the ratio the folding marks are drawn anew (their slanted
    // edges in finer steps), not the ones for one ratio with their pixels
    // doubled; and at the same logical place and size.
    auto editor = MakeSqlEditor();
    editor->Options()->FoldingProperties()->SetVisible(true);
    editor->resize(520, 200);
    editor->SetText(cScript);
    Settle();
    const QImage one = PaintViewportAt(*editor, 1.0);
    TvxTextEditorRegionControl *mark = editor->RegionFolding()->MarkOf(1);
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(mark->RegionType, TvxTextEditorRegionControl::rcStart);
    const QRect rect = mark->Rect;
    const QImage two = PaintViewportAt(*editor, 2.0);
    ASSERT_EQ(editor->RegionFolding()->MarkOf(1)->Rect, rect) << "the same logical place";
    ASSERT_EQ(two.size(), one.size() * 2);
    const QImage doubled = PixelDoubled(one.copy(rect));
    const QImage drawn = two.copy(QRect(rect.topLeft() * 2, rect.size() * 2));
    EXPECT_NE(drawn, doubled);
    EXPECT_EQ(CountColor(drawn, drawn.rect(), cUnpainted), 0);
    // Back at ratio 1 the marks are the first ones again.
    EXPECT_EQ(PaintViewportAt(*editor, 1.0).copy(rect), one.copy(rect));
}

TEST_F(TEditorWidgetTest, TheMatchingPairIsMarkedOnItsOwnCharacters)
{
    // The pair around the caret is drawn on the two parentheses, not on
    // the characters after them.
    auto editor = MakePlainEditor();
    editor->Options()->SetHighlightMatchingParentheses(phHighlightWithColor);
    editor->resize(400, 80);
    editor->SetText(QStringLiteral("a(1)b"));
    editor->SetSelection(3, 3);  // the caret right after "("
    ASSERT_EQ(editor->MatchingParentheses().Start, 2);
    ASSERT_EQ(editor->MatchingParentheses().Length, 2);
    const QImage image = PaintViewport(*editor);
    const QColor marked = Rgb(editor->Options()->Colors()->HighlightedParenthesesBackColor());
    const int x0 = editor->Gutter()->Width() + 1;
    const int w = editor->XWidth();
    auto marks = [&](int AColumn) { return CountColor(image, QRect(x0 + AColumn * w, 1, w, 1), marked); };
    EXPECT_EQ(marks(0), 0) << "a";
    EXPECT_EQ(marks(1), w) << "(";
    EXPECT_EQ(marks(2), 0) << "1";
    EXPECT_EQ(marks(3), w) << ")";
    EXPECT_EQ(marks(4), 0) << "b";
}

TEST_F(TEditorWidgetTest, EveryCharacterIsDrawnInItsOwnCell)
{
    // A glyph far along a run looks as it does at the start of a line: the
    // run does not drift by the font's fractional advances away from the
    // cells the caret, the selection and the marks are placed in.
    auto editor = MakePlainEditor();
    editor->resize(520, 60);
    const int x0 = editor->Gutter()->Width() + 1;
    const int w = editor->XWidth();
    auto cell = [&](const QString &AText, int AColumn) {
        editor->SetText(AText);
        return PaintViewport(*editor).copy(QRect(x0 + AColumn * w, 1, w, editor->FontHeight()));
    };
    for (const QString &glyph : {QStringLiteral("1"), QStringLiteral("("), QStringLiteral("W")}) {
        SCOPED_TRACE(glyph.toStdString());
        EXPECT_EQ(cell(QString(50, QLatin1Char('x')) + glyph, 50), cell(glyph, 0));
    }
}

TEST_F(TEditorWidgetTest, ALongLineIsDrawnWhereTheEditorPlacesItsCharacters)
{
    // A line of 100,000 characters in runs of several colours, scrolled to
    // its end: each marker glyph is drawn in the cell the editor computes
    // for its column (no drift along the line, no gap between the runs, no
    // blank screen at the end), and the origin stays inside the bar's range.
    auto editor = MakeSqlEditor();
    editor->resize(520, 80);
    editor->show();
    const int x0 = editor->Gutter()->Width();
    const int w = editor->XWidth();
    const int h = editor->FontHeight();
    editor->SetText(QStringLiteral("W"));
    Settle();
    const QImage reference = PaintViewport(*editor).copy(QRect(x0 + 1, 1, w, h));

    QString line;
    while (line.size() < 100000)
        line += QStringLiteral("select 12, 'ab' from t where ");
    line.truncate(100000);
    const QList<int> columns = {40, 50000, 99960, 99990};  // 1-based
    for (int column : columns)
        line[column - 1] = QLatin1Char('W');
    editor->SetText(line);
    Settle();
    for (int column : columns) {
        SCOPED_TRACE(column);
        editor->SetSelection(column, column);
        editor->ScrollToCaret();
        ASSERT_LE(editor->Origin().x(), editor->horizontalScrollBar()->maximum());
        const QPoint at = editor->VisualLocationToPoint(0, column) - QPoint(editor->Origin().x(), 0);
        ASSERT_GE(at.x(), x0);
        ASSERT_LE(at.x() + w, editor->viewport()->width());
        const QImage image = PaintViewport(*editor);
        EXPECT_EQ(image.copy(QRect(at.x(), at.y(), w, h)), reference);
    }

    // End on the long line: the origin is clamped to the bar's maximum and
    // the row's end is on screen.
    editor->SetSelection(1, 1);
    QTest::keyClick(editor.get(), Qt::Key_End);
    EXPECT_EQ(editor->Caret()->Offset(), 100001);
    EXPECT_LE(editor->Origin().x(), editor->horizontalScrollBar()->maximum());
    EXPECT_EQ(editor->horizontalScrollBar()->value(), editor->Origin().x());
    const QPoint end = editor->VisualLocationToPoint(0, 100001) - QPoint(editor->Origin().x(), 0);
    EXPECT_GE(end.x(), x0);
    EXPECT_LE(end.x(), editor->viewport()->width());
}
