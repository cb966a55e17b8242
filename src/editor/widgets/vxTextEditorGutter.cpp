/*
 * Lays out, paints and hit-tests the strip to the left of the text. The gutter owns a list of
 * regions, placed from its right edge leftwards, and draws the lanes from its left edge. Regions
 * keep ready-made pixmaps that Init builds from colours, font height and pixel ratio, so Init has
 * to run before widths are summed or marks are drawn. The folding region records a rectangle for
 * each mark it paints, and the mouse methods search those records, so a mark reacts after its row
 * was painted. LineKey hashes what a row shows, along the same path as painting.
 */
#include "editor/widgets/vxTextEditorGutter.h"

#include "editor/widgets/vxTextEditor.h"
#include "widgets/vxQBGraphics.h"
#include "platform/Exception.h"

#include <QCursor>
#include <QHash>
#include <QPainter>

#include <cmath>

using namespace vxplatform;

namespace {
// Rounds to the nearest integer, halves to even.
int RoundEven(double AValue)
{
    // std::nearbyint follows the current rounding mode, which by default sends ties to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(AValue));
}

// Takes an even value down by one, 10 to 9, so that a mark has a centre pixel with equally many
// pixels on both sides.
int MakeOdd(int AValue)
{
    return AValue % 2 == 0 ? AValue - 1 : AValue;
}
} // namespace

// --- regions ----------------------------------------------------------------------

TvxTextEditorRegion::TvxTextEditorRegion(qint32 AWidth) : FWidth(AWidth)
{
}

// Null until RegionInsert has put the region into a gutter, and again after RegionExtract, so
// callers have to test the result.
TvxTextEditor *TvxTextEditorRegion::Editor() const
{
    return FTextEditorGutter ? FTextEditorGutter->TextEditor() : nullptr;
}

void TvxTextEditorRegion::Repaint() const
{
    if (FTextEditorGutter)
        FTextEditorGutter->Update();
}

// Sums the gutter's width again, which also runs Init on the visible regions. The editor is not
// told here; that takes a call of GutterRegionWidthChanged.
void TvxTextEditorRegion::UpdateWidth()
{
    if (FTextEditorGutter)
        FTextEditorGutter->UpdateGutterWidth();
}

void TvxTextEditorRegion::PaintLine(QPainter &APainter, int ALine, const QRect &ARect)
{
    Q_UNUSED(APainter);
    Q_UNUSED(ALine);
    Q_UNUSED(ARect);
}

// A constant: a region that does not override this adds nothing that depends on the line to the
// gutter's key.
quint64 TvxTextEditorRegion::LineKey(int ALine)
{
    Q_UNUSED(ALine);
    return 0;
}

// False means that the region did not use the click; the folding region returns true when it
// toggled a mark.
bool TvxTextEditorRegion::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY)
{
    Q_UNUSED(AButton);
    Q_UNUSED(AShift);
    Q_UNUSED(AX);
    Q_UNUSED(AY);
    return false;
}

bool TvxTextEditorRegion::MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY)
{
    Q_UNUSED(AShift);
    Q_UNUSED(AX);
    Q_UNUSED(AY);
    return false;
}

// The order matters: the gutter's width has to be summed with the new state before the editor is
// told of it, and the repaint comes last.
void TvxTextEditorRegion::SetVisible(bool AValue)
{
    if (FVisible == AValue)
        return;
    FVisible = AValue;
    UpdateWidth();
    if (TvxTextEditor *editor = Editor())
        editor->GutterRegionWidthChanged();
    Repaint();
}

// Ignored while the region is in no gutter, which is why RegionInsert sets the back pointer first.
// The width of "x" is kept at 1 or more, so an FXWidth of 0 still means that no font was set.
void TvxTextEditorRegion::SetFont(const QFont &AValue)
{
    if (!FTextEditorGutter)
        return;
    FFont = AValue;
    FXWidth = std::max(QFontMetrics(FFont).horizontalAdvance(QLatin1Char('x')), 1);
    Repaint();
}

void TvxTextEditorRegion::SetRightMargin(qint32 AValue)
{
    if (FRightMargin == AValue)
        return;
    FRightMargin = AValue;
    UpdateWidth();
    Repaint();
}

void TvxTextEditorRegion::SetLeftMargin(qint32 AValue)
{
    if (FLeftMargin == AValue)
        return;
    FLeftMargin = AValue;
    // The left margin is part of the line-number width, and the ruler style cuts its pixmaps to
    // that width, so they are made anew.
    Init();
    UpdateWidth();
    Repaint();
}

// --- line numbers -----------------------------------------------------------------

qint32 TvxTextEditorRegionLineNumber::Width() const
{
    // Room for FLength characters as wide as "x", the margins and one spare pixel: with 7 pixels
    // per character, 3 digits and margins of 2 and 3 this is 21 + 2 + 3 + 1 = 27.
    return FXWidth * FLength + FLeftMargin + FRightMargin + 1;
}

// The stored length does not go below the minimum: with a minimum of 3, a value of 2 stores 3. The
// callback tells the editor of the new width; it is empty while the region is in no gutter.
void TvxTextEditorRegionLineNumber::SetRegionLength(int AValue)
{
    VX_ASSERT_MSG(AValue > 0, QStringLiteral("The line-number length must be positive."));
    if (AValue == FLength)
        return;
    FLength = std::max(AValue, FLengthMin);
    if (FUpdateWidth)
        FUpdateWidth();
    Repaint();
}

// Raising the minimum above the current length widens the column at once. Lowering it leaves the
// length alone until PaintNumber next compares it with the digits needed.
void TvxTextEditorRegionLineNumber::SetRegionLengthMin(int AValue)
{
    VX_ASSERT_MSG(AValue > 0, QStringLiteral("The line-number minimum length must be positive."));
    FLengthMin = AValue;
    if (FLength < FLengthMin)
        SetRegionLength(FLengthMin);
}

void TvxTextEditorRegionLineNumber::PaintLine(QPainter &APainter, int ALine, const QRect &ARect)
{
    PaintNumber(APainter, ALine, ARect);
}

quint64 TvxTextEditorRegionLineNumber::LineKey(int ALine)
{
    // The number (none on a wrapped continuation) and the column's width;
    // the ruler style draws its marks from the same and the first row.
    TvxTextEditor *editor = Editor();
    if (!editor || ALine >= editor->VisualLineCount() || ALine < 0)
        return 0;
    const TvxVisualLine *line = editor->VisualLine(ALine);
    const int number = line->StartColumn() == 1 ? line->TextLineIndex() + 1 : 0;
    return quint64(qHashMulti(0, number, FLength, ALine == 0));
}

void TvxTextEditorRegionLineNumber::PaintNumber(QPainter &APainter, int ALine, const QRect &ARect)
{
    TvxTextEditor *editor = Editor();
    if (!editor || ALine >= editor->VisualLineCount() || ALine < 0)
        return;
    const TvxVisualLine *line = editor->VisualLine(ALine);
    if (line->StartColumn() != 1)
        return;  // a wrapped continuation line
    const int digits = int(QString::number(editor->VisualLineCount()).size());
    // This runs inside painting, so the minimum is applied before the call: for 12 lines and a
    // minimum of 3 it passes 3, which equals FLength and returns. Passing the bare 2 would differ
    // from FLength on every paint and request another repaint each time.
    if (digits != FLength)
        SetRegionLength(std::max(digits, FLengthMin));
    const QString text = QString::number(line->TextLineIndex() + 1);
    const TvxTextEditorProperties *options = editor->Options();
    APainter.setPen(vxColor(options->LineNumbersProperties()->TextColor()));
    APainter.setFont(editor->TextPainter()->Metrics().Font());
    const QFontMetrics &metrics = editor->TextPainter()->Metrics().FontMetrics();
    // One past the last pixel the number may use. With ARect.right() at 26 and a right margin of 3
    // this is 24, so a text 14 pixels wide starts at 10. The y passed to drawText is the baseline,
    // hence the ascent.
    const int right = ARect.right() + 1 - FRightMargin;
    const int width = metrics.horizontalAdvance(text);
    APainter.drawText(QPoint(right - width, ARect.top() + editor->TextPainter()->Metrics().Ascent()), text);
}

namespace {

// The ratio of device pixels to logical ones of what a painter paints on.
qreal PainterPixelRatio(const QPainter &APainter)
{
    const QPaintDevice *device = APainter.device();
    return device ? std::max(device->devicePixelRatio(), 1.0) : 1.0;
}

// A pixmap for AWidth x AHeight logical pixels with as many device pixels as
// the ratio asks for; painting on it takes logical coordinates.
QPixmap LogicalPixmap(int AWidth, int AHeight, qreal ARatio)
{
    // Rounded up so that the pixmap covers the whole logical area: 22 pixels at a ratio of 1.25
    // need 27.5, so 28 are made. A pixmap has at least one pixel each way.
    QPixmap pixmap(std::max(int(std::ceil(AWidth * ARatio)), 1), std::max(int(std::ceil(AHeight * ARatio)), 1));
    pixmap.setDevicePixelRatio(ARatio);
    return pixmap;
}

// The logical size a pixmap of LogicalPixmap was made for (its device size
// was rounded up).
QSize LogicalSize(const QPixmap &APixmap)
{
    // Undoes the rounding: 28 / 1.25 = 22.4 gives 22 again. The small addend keeps a quotient that
    // lands just under a whole number from losing a pixel. The paint methods compare this height
    // with the font height, so a wrong result would rebuild the pixmaps for every line.
    const qreal ratio = APixmap.devicePixelRatio();
    return QSize(int(std::floor(APixmap.width() / ratio + 1e-6)), int(std::floor(APixmap.height() / ratio + 1e-6)));
}

} // namespace

// Draws the two ruler marks once, each as wide as the column and one text line high. With 7 pixels
// per character, 3 digits and no margins the width is 22: the dash runs from x = 14 to 20, one
// character wide, and the dot covers 17 and 18.
void TvxTextEditorRegionLineNumberRulerStyle::Init()
{
    TvxTextEditor *editor = Editor();
    if (!editor)
        return;
    FXWidth = editor->XWidth();
    const int width = std::max(Width(), 1);
    const int height = std::max(editor->FontHeight(), 1);
    const QColor back = vxColor(FTextEditorGutter->BackColor());
    const QColor pen = vxColor(editor->Options()->LineNumbersProperties()->TextColor());
    const int y = height / 2;
    lineMarkDash = LogicalPixmap(width, height, fPixelRatio);
    lineMarkDash.fill(back);
    {
        QPainter painter(&lineMarkDash);
        painter.setPen(pen);
        painter.drawLine(width - FXWidth - 1, y, width - 2, y);
    }
    lineMarkDot = LogicalPixmap(width, height, fPixelRatio);
    lineMarkDot.fill(back);
    {
        QPainter painter(&lineMarkDot);
        painter.setPen(pen);
        painter.drawLine(width - FXWidth / 2 - 2, y, width - FXWidth / 2 - 1, y);
    }
}

void TvxTextEditorRegionLineNumberRulerStyle::PaintLine(QPainter &APainter, int ALine, const QRect &ARect)
{
    TvxTextEditor *editor = Editor();
    if (!editor || ALine < 0 || ALine >= editor->VisualLineCount())
        return;
    const qreal ratio = PainterPixelRatio(APainter);
    // The pixmaps are made on first use and again when the line height or the pixel ratio of the
    // paint device changes. The ratio is stored before Init because Init reads it.
    if (lineMarkDot.isNull() || lineMarkDash.isNull() || LogicalSize(lineMarkDot).height() != editor->FontHeight() ||
        ratio != fPixelRatio) {
        fPixelRatio = ratio;
        Init();
    }
    const TvxVisualLine *line = editor->VisualLine(ALine);
    const int number = line->TextLineIndex() + 1;
    // Multiples of ten and the first row show their number, other multiples of five a dash, the
    // rest a dot: 7 gets a dot, 15 a dash, 20 is written out. Wrapped continuations also go on to
    // PaintNumber, which draws nothing for them.
    if (ALine > 0 && line->StartColumn() == 1 && number % 10 != 0) {
        const QPixmap &mark = number % 5 != 0 ? lineMarkDot : lineMarkDash;
        APainter.drawPixmap(ARect.right() + 1 - FRightMargin - LogicalSize(mark).width(), ARect.top(), mark);
        return;
    }
    PaintNumber(APainter, ALine, ARect);
}

// --- folding ----------------------------------------------------------------------

TvxTextEditorRegionFolding::TvxTextEditorRegionFolding(TvxTextEditor *AEditor)
    : TvxTextEditorRegion(11), fTextEditor(AEditor)
{
    // Written directly, as there is no gutter or layout to update yet. The column starts hidden.
    FVisible = false;
}

// The mark's width is about 0.6 of the font height, odd and at least 7, its height about 1.3 times
// that. Height 16 gives 9.6, 10, then 9, and 11.7, 12, then 11, so 9 x 11; height 12 gives 7 x 9.
QSize TvxTextEditorRegionFolding::MarkSizeFor(qint32 AFontHeight)
{
    int s = RoundEven(AFontHeight * 0.6);
    if (s < 8)
        s = 7;
    s = MakeOdd(s);
    const int h = MakeOdd(RoundEven(s * 1.3));
    return QSize(s, h);
}

QPixmap TvxTextEditorRegionFolding::MakeMark(int AWidth, int AHeight, bool AActive, bool AHalfBorder) const
{
    QPixmap mark = LogicalPixmap(AWidth, AHeight, fPixelRatio);
    mark.fill(vxColor(FTextEditorGutter ? FTextEditorGutter->BackColor() : clBtnShadow));
    if (AHalfBorder) {
        QPainter painter(&mark);
        // Paints the half from the centre column rightwards in the border colour: columns 4 to 8
        // of a mark 9 wide. What the shape does not cover later keeps these two colours.
        painter.fillRect(QRect(AWidth / 2, 0, AWidth - AWidth / 2, AHeight),
                         vxColor(FTextEditorGutter ? FTextEditorGutter->BorderColor() : clGrayText));
    }
    Q_UNUSED(AActive);
    return mark;
}

QSize TvxTextEditorRegionFolding::StartMarkSize() const
{
    return LogicalSize(fLineMarkStart);
}

// Rebuilds every mark pixmap and sets FWidth to the mark's width, so the region's width is not
// settled before this has run. Without a text painter nothing is made, and PaintLine tries again
// as long as the start mark is null.
void TvxTextEditorRegionFolding::Init()
{
    if (!fTextEditor || !fTextEditor->TextPainter())
        return;
    const int fontHeight = fTextEditor->FontHeight();
    const QSize size = MarkSizeFor(fontHeight);
    const int s = size.width();
    const int h = size.height();
    fSize = s;
    FWidth = s;
    const int c = s / 2;
    // Inset of the plus and minus strokes. For s = 9 the centre c is 4 and q is 2, so a stroke
    // runs from 2 to 6, even about the centre.
    const int q = RoundEven(c / 2.0);
    const QColor back = vxColor(FTextEditorGutter ? FTextEditorGutter->BackColor() : clBtnShadow);
    auto draw = [&](bool AActive, auto AShape, int AWidth, int AHeight, bool AHalf) {
        QPixmap mark = MakeMark(AWidth, AHeight, AActive, AHalf);
        QPainter painter(&mark);
        painter.setPen(vxColor(AActive ? fActiveColor : fInactiveColor));
        painter.setBrush(back);
        AShape(painter);
        return mark;
    };
    // A box with its point down, towards the region's lines. For 9 x 11 the corners are (0,0),
    // (0,6), (4,10), (8,6), (8,0), with the minus at y = 4; the finish shape mirrors it with the
    // point up.
    const auto start = [&](QPainter &APainter) {
        const QPoint points[] = {{0, 0}, {0, h - c - 1}, {c, h - 1}, {s - 1, h - c - 1}, {s - 1, 0}};
        APainter.drawPolygon(points, 5);
        APainter.drawLine(q, c, s - q - 1, c);
    };
    const auto middle = [&](QPainter &APainter) { APainter.drawLine(c, 0, c, fontHeight); };
    const auto finish = [&](QPainter &APainter) {
        const QPoint points[] = {{c, 0}, {0, c}, {0, h - 1}, {s - 1, h - 1}, {s - 1, c}};
        APainter.drawPolygon(points, 5);
        APainter.drawLine(q, h - c - 1, s - q - 1, h - c - 1);
    };
    const auto folded = [&](QPainter &APainter) {
        APainter.drawRect(0, 0, s - 1, s - 1);
        APainter.drawLine(q, c, s - q - 1, c);
        APainter.drawLine(c, q, c, s - q - 1);
    };
    fLineMarkStart = draw(false, start, s, h, true);
    fLineMarkMiddle = draw(false, middle, s, fontHeight, true);
    fLineMarkFinish = draw(false, finish, s, h, true);
    // The folded box has no active twin, which fits LineMarks: it leaves a folded region out of
    // the active drawing.
    fLineMarkFolding = draw(false, folded, s, s, false);
    fActiveLineMarkStart = draw(true, start, s, h, true);
    fActiveLineMarkMiddle = draw(true, middle, s, fontHeight, true);
    fActiveLineMarkFinish = draw(true, finish, s, h, true);
}

// AField is a reference to one of the two colour fields. The colours are painted into the pixmaps,
// so a change takes effect through Init and not by a repaint alone.
void TvxTextEditorRegionFolding::SetMarkColor(TColor &AField, TColor AValue)
{
    if (AField == AValue)
        return;
    AField = AValue;
    Init();
    Repaint();
}

void TvxTextEditorRegionFolding::SetActiveColor(TColor AValue)
{
    SetMarkColor(fActiveColor, AValue);
}

void TvxTextEditorRegionFolding::SetInactiveColor(TColor AValue)
{
    SetMarkColor(fInactiveColor, AValue);
}

// The marks come from the document's text regions, so showing the column turns their parsing on,
// even if the column was visible already. Hiding it leaves the parsing as it is.
void TvxTextEditorRegionFolding::SetVisible(bool AValue)
{
    TvxTextEditorRegion::SetVisible(AValue);
    if (AValue && fTextEditor)
        fTextEditor->Document()->SetParseTextRegions(true);
}

TvxTextEditorRegionControl *TvxTextEditorRegionFolding::MarkOf(int ALine) const
{
    const auto found = fControl.find(ALine);
    return found == fControl.end() ? nullptr : found->second.get();
}

// The active pointer refers to a mark owned by fControl, and PaintLine can erase a line's mark
// without resetting it. So the pointer is looked up among the held marks by address, not
// dereferenced, and dropped when it is not found.
TvxTextEditorRegionControl *TvxTextEditorRegionFolding::ActiveRegionControl()
{
    if (fActiveRegionControl) {
        const bool held = std::any_of(fControl.begin(), fControl.end(),
                                      [&](const auto &AEntry) { return AEntry.second.get() == fActiveRegionControl; });
        if (!held)
            fActiveRegionControl = nullptr;
    }
    return fActiveRegionControl;
}

void TvxTextEditorRegionFolding::SetActiveRegionControl(TvxTextEditorRegionControl *AValue)
{
    if (fActiveRegionControl == AValue)
        return;
    fActiveRegionControl = AValue;
    Repaint();
}

// Marks refer to regions by address, so a region's marks have to go before the region does. The
// active pointer is cleared before its mark is erased.
void TvxTextEditorRegionFolding::RemoveMarksOf(const TvxTextRegion *ARegion)
{
    for (auto it = fControl.begin(); it != fControl.end();) {
        if (it->second->TextRegion == ARegion) {
            if (fActiveRegionControl == it->second.get())
                fActiveRegionControl = nullptr;
            it = fControl.erase(it);
        } else {
            ++it;
        }
    }
}

void TvxTextEditorRegionFolding::ClearMarks()
{
    fActiveRegionControl = nullptr;
    fControl.clear();
}

// The index operator inserts an empty pointer for a new line, so the mark is made on demand. An
// existing mark is refilled in place and keeps its address.
void TvxTextEditorRegionFolding::RecordMark(int ALine, TvxTextRegion *ARegion, int AType, const QRect &ARect)
{
    std::unique_ptr<TvxTextEditorRegionControl> &mark = fControl[ALine];
    if (!mark)
        mark = std::make_unique<TvxTextEditorRegionControl>();
    mark->TextRegion = ARegion;
    mark->RegionType = AType;
    mark->Rect = ARect;
}

namespace {
// First and last visual line of a text region.
std::pair<int, int> RegionLines(TvxTextEditor *AEditor, const TvxTextRegion *ARegion)
{
    // A sub-region is widened by one character at each end before the offsets are turned into
    // visual lines.
    const bool sub = ARegion->Subregion();
    const int b = AEditor->GetVisualLineIndexFromOffset(ARegion->RegionBegin() - (sub ? 1 : 0));
    const int e = AEditor->GetVisualLineIndexFromOffset(ARegion->RegionEnd() + (sub ? 1 : 0));
    return {b, e};
}
} // namespace

// Works out what a line shows without drawing or recording, so that LineKey and PaintLine agree. A
// line of the region under the mouse returns early with its active part alone; Type and Region
// then stay unset.
TvxTextEditorRegionFolding::TLineMarks TvxTextEditorRegionFolding::LineMarks(int ALine)
{
    TLineMarks marks;
    TvxTextEditor *editor = fTextEditor;

    // The marks of the region under the mouse, drawn active.
    if (TvxTextEditorRegionControl *active = ActiveRegionControl()) {
        if (active->RegionType != TvxTextEditorRegionControl::rcFolded && active->TextRegion) {
            const auto [b, e] = RegionLines(editor, active->TextRegion);
            if (e > b && b <= ALine && ALine <= e) {
                marks.Active = ALine == b ? TLineMarks::amStart : ALine == e ? TLineMarks::amFinish : TLineMarks::amMiddle;
                return marks;
            }
        }
    }

    const TvxVisualLine *line = editor->VisualLine(ALine);
    const qint32 lineOffset = line->Offset();
    // The line covers the offsets from its own start up to the next line's start. The last line
    // has no successor, so a bound past the end of the text stands in and a region starting at the
    // very end still counts.
    const qint32 nextOffset = ALine + 1 < editor->VisualLineCount()
                                  ? editor->VisualLine(ALine + 1)->Offset()
                                  : editor->TextLength() + 2;
    const std::vector<TvxTextRegion *> &regions = editor->Document()->TextRegions();
    // Regions are in text order: skip by bisection to those that may reach the line.
    auto begin = std::lower_bound(regions.begin(), regions.end(), lineOffset,
                                  [](const TvxTextRegion *ARegion, qint32 AOffset) {
                                      return ARegion->RegionBegin() + ARegion->Length() < AOffset &&
                                             !ARegion->Subregion();
                                  });
    // Sub-regions follow their statement: step back to it.
    while (begin != regions.begin() && (*(begin - 1))->Subregion())
        --begin;
    // One more step back, so that the scan starts a region early. The loop skips a region that
    // ends before the line, so starting too soon costs time but changes nothing.
    if (begin != regions.begin())
        --begin;
    for (auto it = begin; it != regions.end(); ++it) {
        TvxTextRegion *region = *it;
        if (region->RegionBegin() + region->Length() < lineOffset)
            continue;
        if (region->RegionBegin() >= nextOffset)
            break;
        const auto [b, e] = RegionLines(editor, region);
        // A region on a single visual line has nothing to fold and gets no mark. A folded one may
        // lie on one line just because it is folded, and needs its box to be opened again.
        if (b == e && !region->IsFolded())
            continue;
        if (b < ALine && ALine < e)
            marks.Middle = true;
        // A start or folded mark wins and ends the scan. If one region ends on a line where a
        // later one starts, the finish mark found first is overwritten by the start mark.
        if (ALine == b) {
            marks.Type = region->IsFolded() ? TvxTextEditorRegionControl::rcFolded : TvxTextEditorRegionControl::rcStart;
            marks.Region = region;
            break;
        }
        if (ALine == e && !region->IsFolded()) {
            marks.Type = TvxTextEditorRegionControl::rcFinish;
            marks.Region = region;
        }
    }
    return marks;
}

// Hashes the parts that select the pixmaps. The region itself is left out, since two regions with
// the same marks look alike.
quint64 TvxTextEditorRegionFolding::LineKey(int ALine)
{
    if (!fTextEditor || ALine < 0 || ALine >= fTextEditor->VisualLineCount())
        return 0;
    const TLineMarks marks = LineMarks(ALine);
    return quint64(qHashMulti(0, marks.Active, marks.Middle, marks.Type));
}

void TvxTextEditorRegionFolding::PaintLine(QPainter &APainter, int ALine, const QRect &ARect)
{
    TvxTextEditor *editor = fTextEditor;
    if (!editor)
        return;
    if (ALine < 0 || ALine >= editor->VisualLineCount()) {
        fControl.erase(ALine);
        return;
    }
    const qreal ratio = PainterPixelRatio(APainter);
    if (fLineMarkStart.isNull() || LogicalSize(fLineMarkMiddle).height() != editor->FontHeight() ||
        ratio != fPixelRatio) {
        fPixelRatio = ratio;
        Init();
    }
    const int x = ARect.left() + FLeftMargin;
    const TLineMarks marks = LineMarks(ALine);
    // Active lines return before the records are touched: the marks recorded earlier stay in
    // fControl, so MouseMove still finds the mark under the mouse. The start mark sits at the
    // bottom of its row and the finish mark at the top, to meet the line between them.
    switch (marks.Active) {
    case TLineMarks::amStart:
        APainter.drawPixmap(x, ARect.bottom() + 1 - LogicalSize(fActiveLineMarkStart).height(), fActiveLineMarkStart);
        return;
    case TLineMarks::amFinish:
        APainter.drawPixmap(x, ARect.top(), fActiveLineMarkFinish);
        return;
    case TLineMarks::amMiddle:
        APainter.drawPixmap(x, ARect.top(), fActiveLineMarkMiddle);
        return;
    default:
        break;
    }

    // The old record goes first, because the line may no longer have a mark and would otherwise
    // still react to the mouse.
    fControl.erase(ALine);
    const int first = editor->FirstVisibleLine();
    const int last = first + editor->VisibleLinesCount();
    for (auto it = fControl.begin(); it != fControl.end();) {
        if (it->first < first || it->first > last + 1) {
            if (fActiveRegionControl == it->second.get())
                fActiveRegionControl = nullptr;
            it = fControl.erase(it);
        } else {
            ++it;
        }
    }

    if (marks.Middle)
        APainter.drawPixmap(x, ARect.top(), fLineMarkMiddle);
    switch (marks.Type) {
    case TvxTextEditorRegionControl::rcFolded:
        // The box is square but takes its top from the height of the start mark, so both have the
        // same top edge and folding does not make the mark jump. In a row from 100 to 115 with a
        // start mark 11 high, that edge is at 105.
        RecordMark(ALine, marks.Region, marks.Type,
                   QRect(x, ARect.bottom() + 1 - LogicalSize(fLineMarkStart).height(), fSize, fSize));
        break;
    case TvxTextEditorRegionControl::rcStart:
        RecordMark(ALine, marks.Region, marks.Type,
                   QRect(QPoint(x, ARect.bottom() + 1 - LogicalSize(fLineMarkStart).height()), LogicalSize(fLineMarkStart)));
        break;
    case TvxTextEditorRegionControl::rcFinish:
        RecordMark(ALine, marks.Region, marks.Type, QRect(QPoint(x, ARect.top()), LogicalSize(fLineMarkFinish)));
        break;
    default:
        break;
    }
    if (const TvxTextEditorRegionControl *mark = MarkOf(ALine)) {
        switch (mark->RegionType) {
        case TvxTextEditorRegionControl::rcStart:
            APainter.drawPixmap(mark->Rect.topLeft(), fLineMarkStart);
            break;
        case TvxTextEditorRegionControl::rcFinish:
            APainter.drawPixmap(mark->Rect.topLeft(), fLineMarkFinish);
            break;
        case TvxTextEditorRegionControl::rcFolded:
            APainter.drawPixmap(mark->Rect.topLeft(), fLineMarkFolding);
            break;
        default:
            VX_ASSERT_MSG(false, QStringLiteral("Unknown folding mark type %1.").arg(mark->RegionType));
        }
    }
}

// Toggles the region whose recorded mark lies under the point; a finish mark folds as well as a
// start mark. Does nothing while the document is replacing text.
bool TvxTextEditorRegionFolding::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY)
{
    Q_UNUSED(AButton);
    Q_UNUSED(AShift);
    TvxTextDocument *document = fTextEditor ? fTextEditor->Document() : nullptr;
    if (!document || document->Replacing())
        return false;
    TvxTextEditorRegionControl *hit = nullptr;
    for (const auto &[line, mark] : fControl)
        if (mark->Rect.contains(AX, AY)) {
            hit = mark.get();
            break;
        }
    if (!hit || !hit->TextRegion)
        return false;
    // Copied out because fControl.clear() below frees the mark that hit points to. All records go,
    // as folding changes which visual line each region falls on; the next paint records them anew.
    TvxTextRegion *region = hit->TextRegion;
    const bool fold = hit->RegionType != TvxTextEditorRegionControl::rcFolded;
    hit->RegionType = fold ? TvxTextEditorRegionControl::rcFolded : TvxTextEditorRegionControl::rcStart;
    fActiveRegionControl = nullptr;
    region->SetIsFolded(fold);
    fControl.clear();
    fTextEditor->UpdateScrollBars();
    Repaint();
    return true;
}

// Makes the mark under the mouse the active one, or none when the point is off all marks. The
// setter repaints on a change, so moving within one mark costs no repaint.
bool TvxTextEditorRegionFolding::MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY)
{
    Q_UNUSED(AShift);
    TvxTextDocument *document = fTextEditor ? fTextEditor->Document() : nullptr;
    if (!document || document->Replacing())
        return false;
    TvxTextEditorRegionControl *hit = nullptr;
    for (const auto &[line, mark] : fControl)
        if (mark->Rect.contains(AX, AY)) {
            hit = mark.get();
            break;
        }
    SetActiveRegionControl(hit);
    return hit != nullptr;
}

// --- gutter -----------------------------------------------------------------------

TvxTextEditorGutter::TvxTextEditorGutter(TvxTextEditor *AEditor, TvxTextEditorLanes *ALanes)
    : FTextEditor(AEditor), FLanes(ALanes)
{
    if (FLanes)
        FLanes->GetOnUpdated()->AddHandler(vxMethod<&TvxTextEditorGutter::LanesUpdated>(this));
}

TvxTextEditorGutter::~TvxTextEditorGutter()
{
    // The handler is bound to this object, so it has to be removed; a later update of the lanes
    // would otherwise call a destroyed gutter.
    if (FLanes)
        FLanes->GetOnUpdated()->RemoveHandler(vxMethod<&TvxTextEditorGutter::LanesUpdated>(this));
}

void TvxTextEditorGutter::LanesUpdated(QObject *ASender)
{
    Q_UNUSED(ASender);
    UpdateGutterWidth();
    Update();
}

// Adds up the borders, the visible regions and the lanes: a right border of 1, a number column of
// 27 and a lane of 16 give 44. Init comes before Width() because the folding region sets its width
// there.
void TvxTextEditorGutter::UpdateGutterWidth()
{
    qint32 width = FRightBorderWidth + FLeftBorderWidth;
    for (const auto &region : FRegionList)
        if (region->Visible()) {
            region->Init();
            width += region->Width();
        }
    if (FLanes)
        for (int i = 0; i < FLanes->Count(); ++i)
            width += FLanes->Items(i)->Width();
    FWidth = width;
}

void TvxTextEditorGutter::Update()
{
    if (FTextEditor)
        FTextEditor->InvalidateAll();
}

// Shared by the layout setters; AField is a reference to the member to change. The width is summed
// before the editor is told, so that it lays out with the new value, and an unchanged value causes
// no layout.
template <typename T>
void TvxTextEditorGutter::SetLayoutSetting(T &AField, T AValue)
{
    if (AField == AValue)
        return;
    AField = AValue;
    UpdateGutterWidth();
    FTextEditor->GutterRegionWidthChanged();
    Update();
}

void TvxTextEditorGutter::SetVisible(bool AValue)
{
    SetLayoutSetting(FVisible, AValue);
}

void TvxTextEditorGutter::SetMinimumWidth(qint32 AValue)
{
    SetLayoutSetting(FMinimumWidth, AValue);
}

void TvxTextEditorGutter::SetRightBorderWidth(qint32 AValue)
{
    SetLayoutSetting(FRightBorderWidth, AValue);
}

void TvxTextEditorGutter::SetLeftBorderWidth(qint32 AValue)
{
    SetLayoutSetting(FLeftBorderWidth, AValue);
}

void TvxTextEditorGutter::SetBackColor(TColor AValue)
{
    if (FBackColor == AValue)
        return;
    FBackColor = AValue;
    // The regions' pixmaps have this colour painted in, so each region makes them anew, hidden
    // ones included.
    for (const auto &region : FRegionList)
        region->Init();
    Update();
}

void TvxTextEditorGutter::SetBorderColor(TColor AValue)
{
    if (FBorderColor == AValue)
        return;
    FBorderColor = AValue;
    for (const auto &region : FRegionList)
        region->Init();
    Update();
}

int TvxTextEditorGutter::RegionIndex(const TvxTextEditorRegion *ARegion) const
{
    for (size_t i = 0; i < FRegionList.size(); ++i)
        if (FRegionList[i].get() == ARegion)
            return int(i);
    return -1;
}

// Takes ownership of the region. An index outside the list is clamped, so 9 in a list of two
// appends. The back pointer is set before SetFont and Init, which need it to reach the gutter.
void TvxTextEditorGutter::RegionInsert(int AIndex, std::unique_ptr<TvxTextEditorRegion> ARegion)
{
    if (!ARegion)
        return;
    AIndex = std::clamp(AIndex, 0, RegionCount());
    TvxTextEditorRegion *region = ARegion.get();
    FRegionList.insert(FRegionList.begin() + AIndex, std::move(ARegion));
    region->FTextEditorGutter = this;
    if (region->FXWidth == 0 && FTextEditor->TextPainter())
        region->SetFont(FTextEditor->TextPainter()->Metrics().Font());
    region->Init();
    // The callback captures the editor and not the gutter. It is set after Init, so setting up the
    // region does not call the editor through it.
    TvxTextEditor *editor = FTextEditor;
    region->SetOnUpdateWidth([editor] { editor->GutterRegionWidthChanged(); });
    UpdateGutterWidth();
    Update();
}

// Hands ownership back to the caller, or returns null for a region that is not in the list. Back
// pointer and callback are cleared, so the detached region no longer reaches this gutter or its
// editor. Telling the editor of the new width is left to the caller.
std::unique_ptr<TvxTextEditorRegion> TvxTextEditorGutter::RegionExtract(TvxTextEditorRegion *ARegion)
{
    const int index = RegionIndex(ARegion);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TvxTextEditorRegion> region = std::move(FRegionList[size_t(index)]);
    FRegionList.erase(FRegionList.begin() + index);
    region->FTextEditorGutter = nullptr;
    region->FUpdateWidth = nullptr;
    UpdateGutterWidth();
    Update();
    return region;
}

void TvxTextEditorGutter::InvalidateLine(int ALine)
{
    if (!FVisible || !FTextEditor)
        return;
    const QRect row = FTextEditor->TextPainter()->GetVisibleLineRect(ALine - FTextEditor->FirstVisibleLine());
    const QRect rect = row & FTextEditor->TextPainter()->GetGutterRect();
    if (!rect.isEmpty())
        FTextEditor->viewport()->update(FTextEditor->LogicalToClient(rect));
}

// Walks the lanes from the left border on. With a border of 1 and lanes of 16 and 20 the cells are
// x = 1 to 16 and 17 to 36, so x = 17 hits the second. ACell is written on a hit alone.
TvxTextEditorLane *TvxTextEditorGutter::LaneAt(const QPoint &APoint, QRect *ACell) const
{
    if (!FLanes || !FVisible)
        return nullptr;
    const int row = FTextEditor->TextPainter()->GetVisibleLineIndex(APoint);
    const QRect rowRect = FTextEditor->TextPainter()->GetVisibleLineRect(row);
    int x = FLeftBorderWidth;
    for (int i = 0; i < FLanes->Count(); ++i) {
        TvxTextEditorLane *lane = FLanes->Items(i);
        const QRect cell(x, rowRect.top(), lane->Width(), rowRect.height());
        if (cell.contains(APoint)) {
            if (ACell)
                *ACell = cell;
            return lane;
        }
        x += lane->Width();
    }
    return nullptr;
}

// Fills borders and background, then draws the regions and finally the lanes. A negative line
// stops after the background. A line past the end of the text still goes to the regions, which
// check the range themselves.
void TvxTextEditorGutter::PaintLine(QPainter &APainter, int ALine, const QRect &ARepaint, const QRect &ARow)
{
    if (!FVisible)
        return;
    TvxTextEditor *editor = FTextEditor;
    const QPalette &palette = editor->palette();
    QRect inner = ARepaint;
    if (FLeftBorderWidth > 0) {
        APainter.fillRect(QRect(ARepaint.left(), ARepaint.top(), FLeftBorderWidth, ARepaint.height()),
                          vxColor(FBorderColor));
        inner.setLeft(ARepaint.left() + FLeftBorderWidth);
    }
    if (FRightBorderWidth > 0) {
        APainter.fillRect(QRect(ARepaint.right() + 1 - FRightBorderWidth, ARepaint.top(), FRightBorderWidth,
                                ARepaint.height()),
                          vxColor(FBorderColor));
        inner.setRight(ARepaint.right() - FRightBorderWidth);
    }
    if (!inner.isEmpty())
        APainter.fillRect(inner, vxColor(FBackColor));
    if (ALine < 0)
        return;

    // Regions are placed from the right, last one first, so the list reads left to right on
    // screen. For a gutter from 0 to 49 with a right border of 1, a last region 9 wide gets 40 to
    // 48 and the one before it, 22 wide, 18 to 39.
    int x = ARepaint.right() + 1 - FRightBorderWidth;
    for (auto it = FRegionList.rbegin(); it != FRegionList.rend(); ++it) {
        TvxTextEditorRegion *region = it->get();
        if (!region->Visible())
            continue;
        const int width = region->Width();
        region->PaintLine(APainter, ALine, QRect(x - width, ARepaint.top(), width, ARepaint.height()));
        x -= width;
    }

    if (!FLanes || FLanes->Count() == 0)
        return;
    std::vector<std::pair<QRect, TvxGutterLanePaintParams>> lanes;
    GetLaneParams(ALine, ARow, lanes);
    for (const auto &[cell, params] : lanes) {
        if (params.LaneImage.isNull())
            continue;
        // Image size in logical pixels, to compare with the cell. A smaller image is centred, 16
        // in a cell of 20 starting at 2; a larger one starts at the cell's corner.
        const QSize image = params.LaneImage.size() / params.LaneImage.devicePixelRatio();
        const int dx = image.width() < cell.width() ? (cell.width() - image.width()) / 2 : 0;
        const int dy = image.height() < cell.height() ? (cell.height() - image.height()) / 2 : 0;
        APainter.drawPixmap(cell.left() + dx, cell.top() + dy, params.LaneImage);
        if (params.PaintLaneImageFrame) {
            APainter.setPen(palette.color(QPalette::Highlight));
            APainter.setBrush(Qt::NoBrush);
            // drawRect with a thin pen covers one pixel more than the rectangle's width and
            // height. Taking 2 off the right and bottom thus leaves one free pixel on every side
            // of the frame.
            APainter.drawRect(cell.adjusted(1, 1, -2, -2));
        }
    }
}

// Appends a cell and its paint parameters for each lane. PaintLine and LineKey both call this, so
// the editor's DoGetGutterLanePaintParams runs for the key as well as for the drawing.
void TvxTextEditorGutter::GetLaneParams(int ALine, const QRect &ARow,
                                        std::vector<std::pair<QRect, TvxGutterLanePaintParams>> &AParams)
{
    TvxTextEditor *editor = FTextEditor;
    TvxVisualLineStates state = 0;
    if (ALine == editor->HoverVisualLineIndex())
        state |= lsHover;
    if (ALine == editor->Caret()->Line())
        state |= lsCurrent;
    // The mouse is brought into the coordinates of the row and cells. Gutter and text hover are
    // told apart on the hovered line alone, and a lane counts as hovered when its own cell holds
    // the point.
    const QPoint mouse = editor->ClientToLogical(editor->viewport()->mapFromGlobal(QCursor::pos()));
    if (state & lsHover) {
        if (mouse.x() < Width())
            state |= lsHoverGutter;
        else
            state |= lsHoverText;
    }
    TvxVisualLine *visualLine = ALine < editor->VisualLineCount() ? editor->VisualLine(ALine) : nullptr;
    int laneX = ARow.left() + FLeftBorderWidth;
    for (int i = 0; i < FLanes->Count(); ++i) {
        TvxTextEditorLane *lane = FLanes->Items(i);
        const QRect cell(laneX, ARow.top(), lane->Width(), ARow.height());
        TvxGutterLanePaintParams params;
        params.GutterLane = lane;
        params.VisualLine = visualLine;
        params.LineState = state & ~lsHoverLane;
        if ((state & lsHoverGutter) && cell.contains(mouse))
            params.LineState |= lsHoverLane;
        editor->DoGetGutterLanePaintParams(params);
        AParams.emplace_back(cell, std::move(params));
        laneX += lane->Width();
    }
}

// Combines the line index with the keys of the visible regions and, for a line of 0 or more, with
// what its lanes show. The index is the seed, so rows with equal content still get different keys
// as a rule. A hidden gutter gives 0.
quint64 TvxTextEditorGutter::LineKey(int ALine)
{
    if (!FVisible)
        return 0;
    size_t key = qHash(ALine);
    for (const auto &region : FRegionList)
        if (region->Visible())
            key = qHashMulti(key, region->LineKey(ALine));
    if (!FLanes || FLanes->Count() == 0 || ALine < 0)
        return quint64(key);
    // The cells in the row's own measures: only what they show counts.
    std::vector<std::pair<QRect, TvxGutterLanePaintParams>> lanes;
    GetLaneParams(ALine, FTextEditor->TextPainter()->GetVisibleLineRect(ALine - FTextEditor->FirstVisibleLine()),
                  lanes);
    // The image counts by its cache key, not its pixels: a newly made image changes the row's key
    // even if it looks the same.
    for (const auto &[cell, params] : lanes)
        key = qHashMulti(key, cell.left(), cell.width(), params.LaneImage.cacheKey(), params.PaintLaneImageFrame);
    return quint64(key);
}

// --- line-number column -------------------------------------------------------------

TvxLineNumbersStyle TvxTextEditorLineNumbers::Style() const
{
    if (!FTextEditorRegion)
        return lnsNone;
    // The ruler style builds on the plain number region, so it has to be tested first; the other
    // order would report it as lnsNumber.
    if (dynamic_cast<TvxTextEditorRegionLineNumberRulerStyle *>(FTextEditorRegion))
        return lnsRulerNumber;
    if (dynamic_cast<TvxTextEditorRegionLineNumber *>(FTextEditorRegion))
        return lnsNumber;
    return lnsEmpty;
}

// Swaps the region for one of another class and carries over its place, visibility and margins.
// RegionExtract returns the old region, which is destroyed at once as nothing keeps it, so the
// pointer to it is cleared.
void TvxTextEditorLineNumbers::SetStyle(TvxLineNumbersStyle AValue)
{
    if (AValue == Style())
        return;
    TvxTextEditorGutter *gutter = FTextEditor->Gutter();
    int place = -1;
    bool visible = true;
    qint32 right = 0;
    qint32 left = 0;
    if (FTextEditorRegion) {
        place = gutter->RegionIndex(FTextEditorRegion);
        visible = FTextEditorRegion->Visible();
        right = FTextEditorRegion->RightMargin();
        left = FTextEditorRegion->LeftMargin();
        gutter->RegionExtract(FTextEditorRegion);
        FTextEditorRegion = nullptr;
    }
    if (AValue == lnsNone) {
        FTextEditor->GutterRegionWidthChanged();
        return;
    }
    std::unique_ptr<TvxTextEditorRegion> region;
    switch (AValue) {
    case lnsRulerNumber:
        region = std::make_unique<TvxTextEditorRegionLineNumberRulerStyle>();
        break;
    case lnsNumber:
        region = std::make_unique<TvxTextEditorRegionLineNumber>();
        break;
    default:
        region = std::make_unique<TvxTextEditorRegion>(FTextEditor->TextPainter() ? FTextEditor->XWidth() : 4);
        break;
    }
    // The fields are written directly, since the region is in no gutter yet and RegionInsert does
    // the layout for all of them at once.
    region->FVisible = visible;
    region->FRightMargin = right;
    region->FLeftMargin = left;
    // Taken before the move, which leaves the local pointer empty. The gutter owns the region;
    // this is a plain reference to it.
    FTextEditorRegion = region.get();
    // Without an earlier region the place is -1 and the column goes to the front of the list, left
    // of the other regions.
    gutter->RegionInsert(place < 0 ? 0 : place, std::move(region));
    FTextEditor->GutterRegionWidthChanged();
}

// Gives the accessors below a region to work on. With the style lnsNone it inserts a blank column,
// so even reading Visible() or a margin changes the style to lnsEmpty.
TvxTextEditorRegion *TvxTextEditorLineNumbers::EnsureRegion()
{
    if (!FTextEditorRegion)
        SetStyle(lnsEmpty);
    return FTextEditorRegion;
}

bool TvxTextEditorLineNumbers::Visible()
{
    return EnsureRegion()->Visible();
}

void TvxTextEditorLineNumbers::SetVisible(bool AValue)
{
    EnsureRegion()->SetVisible(AValue);
}

qint32 TvxTextEditorLineNumbers::RightMargin()
{
    return EnsureRegion()->RightMargin();
}

void TvxTextEditorLineNumbers::SetRightMargin(qint32 AValue)
{
    EnsureRegion()->SetRightMargin(AValue);
}

qint32 TvxTextEditorLineNumbers::LeftMargin()
{
    return EnsureRegion()->LeftMargin();
}

void TvxTextEditorLineNumbers::SetLeftMargin(qint32 AValue)
{
    EnsureRegion()->SetLeftMargin(AValue);
}
