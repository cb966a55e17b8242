/*
 * Turns font descriptions into fonts the editor can lay out in columns, measures text with them,
 * and draws the editor's top margin, gutter and visual lines. A paint walks the window rows that
 * meet the repaint rectangle. For each row, BuildRow merges syntax colours, text areas and the
 * selection into one cell per character, and PaintVisualLine groups equal cells into runs for
 * DrawTextRun. RowKey hashes the same merged row, so a digest and a paint start from the same
 * data. Layout and drawing share one cached set of integer character widths, which OptionsChanged
 * must rebuild after a font change.
 */
#include "editor/widgets/vxTextPainter.h"

#include "editor/widgets/vxTextEditor.h"
#include "platform/Exception.h"
#include "widgets/vxQBGraphics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <climits>

using namespace vxplatform;

// --- fonts ------------------------------------------------------------

namespace {

// Equal advances for a narrow, a wide and a digit glyph: what the editor's
// columns and tab cells need, whatever the font database says of the face.
bool hasEqualAdvances(const QFont &AFont)
{
    // The comparison below is exact, with no tolerance, so a face whose advances differ by a
    // fraction of a pixel is rejected. A zero advance fails as well, which keeps out a font that
    // measures nothing.
    const QFontMetricsF metrics(AFont);
    const qreal narrow = metrics.horizontalAdvance(QLatin1Char('i'));
    return narrow > 0 && narrow == metrics.horizontalAdvance(QLatin1Char('W')) &&
           narrow == metrics.horizontalAdvance(QLatin1Char('0'));
}

// A family whose glyphs all advance alike: the system's fixed font where it
// is one, else the first such installed family. Empty where there is none.
// Fonts come and go only with a new process, so the answer is kept.
QString equalAdvanceFamily()
{
    // A static local initialised by a lambda: the search over the installed families runs on the
    // first call only, and later calls copy the stored name, even when it is empty.
    static const QString family = [] {
        QStringList candidates{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
        const QStringList families = QFontDatabase::families();
        for (const QString &f : families)
            if (QFontDatabase::isFixedPitch(f))
                candidates.append(f);
        // Every family follows the flagged ones, so faces without the fixed-pitch flag still get
        // measured, but only after the likelier candidates. A flagged family that failed is simply
        // tried again.
        candidates.append(families);
        for (const QString &f : std::as_const(candidates)) {
            QFont probe(f, 10);
            // QFont silently resolves an unknown name to another face. Comparing the resolved
            // family with the requested one keeps a substitute's advances from being credited to
            // the wrong name.
            if (QFontInfo(probe).family().compare(f, Qt::CaseInsensitive) == 0 && hasEqualAdvances(probe))
                return f;
        }
        return QString();
    }();
    return family;
}

} // namespace

// Builds the font from the description first, then adds a fallback family only if the named one is
// not installed and Qt's own substitute has unequal advances.
QFont vxEditorFont(const TFont &AFont)
{
    QFont font(AFont.Name());
    // Where the named font is not installed, the substitute is one whose
    // glyphs advance alike (the editor's columns and tab cells assume equal
    // widths); a font that is installed is used as it is.
    font.setStyleHint(QFont::TypeWriter);
    // QFont accepts only point sizes above zero, so zero and negative sizes become 1.
    font.setPointSize(std::max(AFont.Size(), 1));
    font.setBold(AFont.Style() & fsBold);
    font.setItalic(AFont.Style() & fsItalic);
    font.setUnderline(AFont.Style() & fsUnderline);
    font.setStrikeOut(AFont.Style() & fsStrikeOut);
    // Widths are summed character by character, so the font must not move a glyph closer to its
    // neighbour.
    font.setKerning(false);
    // The font database's fixed-pitch flag is not to be trusted (a face may
    // lack it though its glyphs are all alike, or the type-writer hint may
    // still find a proportional face): the substitute is judged by its advances.
    if (!QFontDatabase::hasFamily(AFont.Name()) && !hasEqualAdvances(font)) {
        const QString family = equalAdvanceFamily();
        // The requested name stays first in the family list and the measured one serves as its
        // fallback. With no equal-advance family found, the font keeps Qt's substitute.
        if (!family.isEmpty())
            font.setFamilies({AFont.Name(), family});
    }
    return font;
}

// --- metrics ----------------------------------------------------------------------

TvxFontTextMetrics::TvxFontTextMetrics(const QFont &AFont)
{
    SetFont(AFont);
}

// Replaces the font and everything derived from it. The order matters: CharWidth needs the new
// QFontMetrics and an emptied cache, so both are set before the space and x widths are measured.
void TvxFontTextMetrics::SetFont(const QFont &AFont)
{
    fFont = AFont;
    fFontMetrics = std::make_unique<QFontMetrics>(fFont);
    // One entry for each of the 65536 UTF-16 units, so any char16_t is a valid index without a
    // range check.
    fWidths.assign(0x10000, qint16(-1));
    // pixelSize() is -1 for a font set by points, and the height is then computed from the
    // resolution: 12 points at 96 dpi give 12 * 96 / 72 = 16 pixels. With a line height of 15 the
    // row becomes max(15, 16) + 1 = 17.
    const qint32 charHeight = fFont.pixelSize() > 0
                                  ? fFont.pixelSize()
                                  : qRound(fFont.pointSizeF() * fFontMetrics->fontDpi() / 72.0);
    fFontHeight = std::max(fFontMetrics->height(), charHeight) + 1;
    fAscent = fFontMetrics->ascent();
    // Kept at 1 or more so that a font without a usable space still gives cells a width. The x
    // width is then at least the space width, so this line has to come first.
    fSpaceWidth = std::max(CharWidth(u' '), 1);
    fXWidth = std::max(CharWidth(u'x'), fSpaceWidth);
}

// Measures a unit on its first use and stores the result through the mutable cache. A const call
// can therefore write, and one instance must not be used from several threads at once.
qint32 TvxFontTextMetrics::CharWidth(char16_t AChar) const
{
    qint16 &width = fWidths[AChar];
    // The clamp makes the value fit qint16 and keeps it from being negative, since a negative
    // entry means "not measured yet".
    if (width < 0)
        width = qint16(std::clamp(fFontMetrics->horizontalAdvance(QChar(AChar)), 0, 0x7FFF));
    return width;
}

// Adds whole-pixel widths, the same ones DrawTextRun advances by, so a measured position and a
// drawn one agree.
qint32 TvxFontTextMetrics::TextWidth(QStringView AText) const
{
    qint32 width = 0;
    const qsizetype size = AText.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = AText[i].unicode();
        // A surrogate pair is one character and is measured as a whole. It has no slot in the
        // per-unit cache, so it is measured anew each time. A lone surrogate falls through to
        // CharWidth.
        if (QChar::isHighSurrogate(c) && i + 1 < size && AText[i + 1].isLowSurrogate()) {
            width += fFontMetrics->horizontalAdvance(AText.mid(i, 2).toString());
            ++i;
        } else {
            width += CharWidth(c);
        }
    }
    return width;
}

// --- painter ----------------------------------------------------------------------

TvxTextPainter::TvxTextPainter(TvxTextEditor *AEditor) : FTextEditor(AEditor)
{
    VX_ASSERT_MSG(AEditor != nullptr, QStringLiteral("A text painter needs an editor."));
    // Reads the editor's options, so these must exist before the painter is constructed.
    OptionsChanged();
}

void TvxTextPainter::OptionsChanged()
{
    fMetrics.SetFont(vxEditorFont(FTextEditor->Options()->Font()));
    // The gutter may be null here, unlike in the paint methods, which use it unchecked. Its width
    // is updated after SetFont so that it can follow the new metrics.
    if (TvxTextEditorGutter *gutter = FTextEditor->Gutter())
        gutter->UpdateGutterWidth();
}

QColor TvxTextPainter::Color(TColor AColor) const
{
    return vxColor(AColor);
}

QRect TvxTextPainter::GetTopMarginRect() const
{
    // QRect's corner points are inclusive, hence the - 1: a top margin of 0 gives bottom -1, an
    // empty rectangle. The right edge stays at INT_MAX - 1 because a width counted from 0 would
    // overflow with INT_MAX.
    return QRect(QPoint(0, 0), QPoint(INT_MAX - 1, FTextEditor->FTopMargin - 1));
}

QRect TvxTextPainter::GetGutterRect() const
{
    // Moves the top up by the part of a row that is scrolled away: an origin of 50 with rows of 16
    // gives -2.
    const int top = -(FTextEditor->Origin().y() % std::max(FontHeight(), 1));
    return QRect(QPoint(0, top), QPoint(FTextEditor->Gutter()->Width() - 1, INT_MAX - 1));
}

QRect TvxTextPainter::GetTextRect() const
{
    return QRect(QPoint(FTextEditor->Gutter()->Width(), 0), QPoint(INT_MAX - 1, INT_MAX - 1));
}

QRect TvxTextPainter::GetVisibleLineRect(int AIndex) const
{
    const int top = AIndex * FontHeight() + FTextEditor->FTopMargin;
    return QRect(0, top, INT_MAX - 1, FontHeight());
}

int TvxTextPainter::GetVisibleLineIndex(const QPoint &APoint) const
{
    const int y = APoint.y() - FTextEditor->FTopMargin;
    const int height = std::max(FontHeight(), 1);
    // Division rounds toward zero in C++, so negative positions are shifted first to round down.
    // With rows of 16, y = -1 gives -16 / 16 = -1 and y = -17 gives -32 / 16 = -2, so the area
    // above the first row is never taken for row 0.
    return y >= 0 ? y / height : (y - height + 1) / height;
}

// Paints the top margin, then the rows, and the parentheses marks last because they are drawn over
// finished text.
void TvxTextPainter::Paint(QPainter &APainter, const QRect &ARepaint)
{
    if (ARepaint.right() < 0 || ARepaint.bottom() < 0 || ARepaint.isEmpty())
        return;
    // Cleared once per paint; PaintVisualLine sets it again for any row whose width disagrees with
    // the layout.
    fNeedToAdjustScrollbars = false;
    TvxTextEditor *editor = FTextEditor;
    TvxTextEditorGutter *gutter = editor->Gutter();
    const QColor back = Color(editor->Options()->Colors()->BackColor());
    const QRect gutterRect = GetGutterRect();
    // The text part: right of the gutter, inside the viewport.
    const QRect textRect = QRect(QPoint(gutter->Width(), 0), QPoint(INT_MAX - 1, INT_MAX - 1));
    const int first = editor->FirstVisibleLine();
    int last = first;

    const QRect top = GetTopMarginRect() & ARepaint;
    if (!top.isEmpty()) {
        const QRect gutterTop = gutterRect & top;
        // The index -1 tells the gutter that this strip belongs to no line.
        if (!gutterTop.isEmpty())
            gutter->PaintLine(APainter, -1, gutterTop, gutterTop);
        const QRect textTop = top & textRect;
        if (!textTop.isEmpty())
            APainter.fillRect(textTop, back);
    }

    const int rows = editor->VisibleLinesCount();
    const int scrollX = editor->Origin().x();
    // Goes past the reported row count to reach partly visible rows at the bottom; the break ends
    // the loop sooner when the repaint area is passed.
    for (int i = 0; i <= rows + 1; ++i) {
        const int line = first + i;
        const QRect row = GetVisibleLineRect(i);
        if (row.top() > ARepaint.bottom())
            break;
        const QRect textPart = row & textRect & ARepaint;
        if (!textPart.isEmpty()) {
            APainter.save();
            // The row rectangle below may begin left of the text area, so without this clip
            // scrolled text would run over the gutter.
            APainter.setClipRect(textPart);
            // The row starts where the scrolled text starts.
            QRect lineRect = row;
            // With a gutter of 40 and a horizontal scroll of 100 the row starts at x = -60, and
            // drawing from there brings the scrolled column to the gutter's edge.
            lineRect.setLeft(textRect.left() - scrollX);
            lineRect.setRight(std::max(ARepaint.right(), textRect.left()));
            PaintVisualLine(APainter, line, lineRect);
            APainter.restore();
            last = line;
        }
        const QRect gutterRow = row & gutterRect;
        if (!gutterRow.isEmpty()) {
            const QRect clipped = gutterRow & ARepaint;
            if (!clipped.isEmpty()) {
                APainter.save();
                APainter.setClipRect(clipped);
                gutter->PaintLine(APainter, line, gutterRow, gutterRow);
                APainter.restore();
            }
        }
    }
    // Below the last row (a partial row is covered above).
    PaintMatchingParentheses(APainter, ARepaint, first, last);
}

// Fills ARow in layers, later ones overriding earlier ones: default colours, syntax spans, text
// areas, selection. Each cell index is also an index into ARow.Text, which PaintVisualLine relies
// on when it cuts runs out of the text. Past rows and empty rows return early without cells.
void TvxTextPainter::BuildRow(int ALine, TRow &ARow) const
{
    TvxTextEditor *editor = FTextEditor;
    const TvxTextEditorColorProperties *colors = editor->Options()->Colors();
    const TColor backColor = colors->BackColor();
    const TColor textColor = colors->TextColor();
    ARow.Text.clear();
    ARow.Cells.clear();
    ARow.Width = 0;
    ARow.EndFill = backColor;
    ARow.Past = ALine >= editor->VisualLineCount();
    if (ARow.Past)
        return;
    const TvxVisualLine *visualLine = editor->VisualLine(ALine);
    ARow.Width = visualLine->Width();

    // The selection as visual locations, start first.
    TvxTextLocation s = editor->OffsetToVisualLocation(editor->SelectionStart());
    // The two ends may come in either order, so they are swapped if needed; all later tests assume
    // s is not after e.
    TvxTextLocation e = editor->OffsetToVisualLocation(editor->SelectionEnd());
    if (e.Line < s.Line || (e.Line == s.Line && e.Column < s.Column))
        std::swap(s, e);
    // Without the focus the selection (often the current match while the find
    // dialog has the focus) is drawn in the palette's inactive highlight pair,
    // which the style keeps readable; an inactive colour of the user's own is
    // used as the background, the characters keeping their own colours.
    const bool focused = editor->hasFocus();
    // The option value clInactiveBorder means that no inactive colour of the user's own is set.
    const bool paletteInactive = !focused && colors->InactiveSelectionBackColor() == clInactiveBorder;
    const TColor selectionBack =
        focused ? colors->SelectionBackColor()
                : paletteInactive
                      ? vxTColor(editor->palette().color(QPalette::Inactive, QPalette::Highlight))
                      : colors->InactiveSelectionBackColor();
    const bool keepTextColor = !focused && !paletteInactive;
    const TColor selectionText =
        focused ? colors->SelectionTextColor()
                : vxTColor(editor->palette().color(QPalette::Inactive, QPalette::HighlightedText));

    qint32 len = 0;
    // The terminator takes no cell. Every other word counts with its Length(), and the loops below
    // must advance by the same amounts to stay inside the cells.
    for (const auto &word : visualLine->VisualWords())
        if (word->TextWordType() != wtTerminator)
            len += word->Length();
    const qint32 lineOffset = visualLine->Offset();
    TvxTextAreaList *areas = editor->TextAreaList();

    if (len == 0) {
        // An empty row: one fill right of the left margin.
        TColor fill = backColor;
        // An empty row counts as selected from the selection's first line up to, but not
        // including, its last. When nothing is selected s and e are on the same line, so this
        // condition holds for every row.
        if (ALine < s.Line || ALine >= e.Line) {
            for (int i = 0; i < areas->Count(); ++i) {
                const TvxTextArea *area = areas->Item(i);
                if (area->Start() <= lineOffset && lineOffset <= area->Start() + area->Length() - 1 &&
                    area->ColorInfo().Background.Color != clNone)
                    fill = area->ColorInfo().Background.Color;
            }
        } else {
            fill = selectionBack;
        }
        ARow.EndFill = fill;
        return;
    }

    std::vector<TCell> &cells = ARow.Cells;
    cells.assign(size_t(len), TCell{textColor, backColor, false});
    QString &text = ARow.Text;
    text.reserve(len);
    TColor &endFill = ARow.EndFill;
    const TvxTextColorizer *colorizer = editor->Colorizer();
    // A character takes the colour of the span that holds its own offset,
    // spans read as half-open ranges [Start, Start + Length): the character
    // just before a span keeps its own colour. (The colorizer's host-facing
    // look-ups keep their inclusive end.) The walk through the sorted spans
    // starts at the first span that ends after the line's start (a
    // bisection: a large text has many) and moves forward along the line.
    const TvxColorSpanDynArray *spans = colorizer ? &colorizer->GlobalSpans() : nullptr;
    // Shared by all calls of spanColor for this row and only ever moved forward, so offsets must
    // be asked for in ascending order.
    size_t hint = 0;
    if (spans)
        hint = size_t(std::lower_bound(spans->begin(), spans->end(), lineOffset,
                                       [](const TvxColorSpan &ASpan, qint32 AValue) {
                                           // Spans ending at or before the line's start are
                                           // skipped: for [1, 5) and [8, 12) and a line at offset
                                           // 5, the search lands on the second. This needs spans
                                           // sorted so that their ends ascend too.
                                           return ASpan.Start + ASpan.Length <= AValue;
                                       }) -
                      spans->begin());
    const auto spanColor = [&](qint32 AOffset) {
        while (hint < spans->size() && (*spans)[hint].Start + (*spans)[hint].Length <= AOffset)
            ++hint;
        if (hint < spans->size() && (*spans)[hint].Start <= AOffset)
            return colorizer->ColorKindToColor((*spans)[hint].Color);
        return colorizer->TextColor();
    };
    qint32 p = 0;
    for (const auto &word : visualLine->VisualWords()) {
        switch (word->TextWordType()) {
        case wtFoldedRegion:
            // The fold gets one cell and a placeholder space, which keeps text and cells the same
            // length; PaintVisualLine draws "..." in its place. This needs the fold's Length() to
            // be 1, since len and the area loop's column add that length.
            cells[size_t(p)] = TCell{textColor, clBtnShadow, true};
            text += QLatin1Char(' ');
            ++p;
            break;
        case wtTerminator:
            break;
        case wtSpace:
        case wtTab:
            // Blanks keep the default cell, since a syntax colour would not show on them; tabs
            // stay in the text for DrawTextRun to expand.
            text += word->TextView();
            p += word->Length();
            break;
        default: {
            const QStringView view = word->TextView();
            text += view;
            if (spans) {
                const qint32 offset = word->Offset();
                for (qint32 i = 0; i < word->Length(); ++i)
                    cells[size_t(p + i)].Color = spanColor(offset + i);
            }
            p += word->Length();
            break;
        }
        }
    }

    // Text areas over the syntax colours, in list order.
    if (!areas->Empty()) {
        const TvxVisualLine *next = ALine + 1 < editor->VisualLineCount() ? editor->VisualLine(ALine + 1) : nullptr;
        for (TvxTextArea *area : areas->TextArea(lineOffset, len)) {
            const TvxColorInfo &info = area->ColorInfo();
            qint32 column = 0;
            for (const auto &word : visualLine->VisualWords()) {
                const qint32 length = word->TextWordType() == wtTerminator ? 0 : word->Length();
                if (word->TextWordType() != wtFoldedRegion && length > 0) {
                    const qint32 wordOffset = word->Offset();
                    // Intersects the area with the word in document offsets, end excluded. An area
                    // at 10 of length 5 and a word at 8 of length 4 give offsets 10 and 11, which
                    // are cells column + 2 and column + 3.
                    const qint32 from = std::max(area->Start(), wordOffset);
                    const qint32 to = std::min(area->Start() + area->Length(), wordOffset + length);
                    for (qint32 o = from; o < to; ++o) {
                        TCell &cell = cells[size_t(column + (o - wordOffset))];
                        // clNone leaves the colour beneath unchanged, so one area can set only the
                        // text colour and another only the background.
                        if (info.Color != clNone)
                            cell.Color = info.Color;
                        if (info.Background.Color != clNone)
                            cell.Back = info.Background.Color;
                    }
                }
                column += length;
            }
            if (info.Background.Color != clNone && next && area->Start() + area->Length() - 1 > next->Offset())
                endFill = info.Background.Color;
        }
    }

    // The selection wins over the areas.
    if (s != e && s.Line <= ALine && ALine <= e.Line) {
        // Columns count from 1 and cells from 0, and the end column is excluded: columns 3 to 6 on
        // one line select cells 2, 3 and 4. A line after the first is selected from its start.
        const qint32 from = ALine > s.Line ? 0 : std::max(s.Column - 1, 0);
        qint32 to;
        if (ALine < e.Line) {
            to = len;
            // The selection continues on the next line, so the space after the text is highlighted
            // as well.
            endFill = selectionBack;
        } else {
            to = std::min(e.Column - 1, len);
        }
        for (qint32 i = from; i < to; ++i) {
            TCell &cell = cells[size_t(i)];
            cell = TCell{keepTextColor ? cell.Color : selectionText, selectionBack, cell.Folded};
        }
    }
}

quint64 TvxTextPainter::RowKey(int ALine) const
{
    // A local row instead of fRow, so that computing a key leaves the paint buffers alone and the
    // method can be const.
    TRow row;
    BuildRow(ALine, row);
    if (row.Past)
        return 1;
    // The end fill seeds the hash, which lets empty rows with different fills get different keys.
    size_t key = qHash(row.Text, size_t(row.EndFill));
    key = qHashMulti(key, row.Width);
    for (const TCell &cell : row.Cells)
        key = qHashMulti(key, cell.Color, cell.Back, cell.Folded);
    return quint64(key);
}

// Draws left margin, runs and end fill from left to right, with x counted from the row's left
// edge. Rows past the end and empty rows are only filled and return 0.
qint32 TvxTextPainter::PaintVisualLine(QPainter &APainter, int ALine, const QRect &ARow)
{
    TvxTextEditor *editor = FTextEditor;
    VX_ASSERT_MSG(editor->VisualLineCount() > 0, QStringLiteral("The editor has no visual lines."));
    VX_ASSERT_MSG(ALine >= 0, QStringLiteral("Negative visual line index."));
    const TColor backColor = editor->Options()->Colors()->BackColor();
    const int leftMargin = editor->FLeftMargin;
    const int height = FontHeight();
    TRow &row = fRow;
    BuildRow(ALine, row);
    if (row.Past) {
        APainter.fillRect(ARow, Color(backColor));
        return 0;
    }
    const std::vector<TCell> &cells = row.Cells;
    const qint32 len = qint32(cells.size());
    if (len == 0) {
        if (leftMargin > 0)
            APainter.fillRect(QRect(ARow.left(), ARow.top(), leftMargin, height), Color(backColor));
        APainter.fillRect(QRect(QPoint(ARow.left() + leftMargin, ARow.top()), QPoint(ARow.right(), ARow.top() + height - 1)),
                          Color(row.EndFill));
        return 0;
    }

    if (leftMargin > 0)
        APainter.fillRect(QRect(ARow.left(), ARow.top(), leftMargin, height), Color(backColor));
    APainter.setFont(fMetrics.Font());
    qint32 x = leftMargin;
    qint32 runStart = 0;
    while (runStart < len) {
        const TCell &cell = cells[size_t(runStart)];
        if (cell.Folded) {
            x += DrawTextRun(APainter, u"...", Color(cell.Color), Color(cell.Back), ARow.top(), ARow.left() + x);
            ++runStart;
            continue;
        }
        qint32 runEnd = runStart + 1;
        // A run ends at a fold or at a change of text or background colour, so each DrawTextRun
        // call needs only one colour pair.
        while (runEnd < len && !cells[size_t(runEnd)].Folded && cells[size_t(runEnd)].Color == cell.Color &&
               cells[size_t(runEnd)].Back == cell.Back)
            ++runEnd;
        x += DrawTextRun(APainter, QStringView(row.Text).mid(runStart, runEnd - runStart), Color(cell.Color),
                         Color(cell.Back), ARow.top(), ARow.left() + x);
        runStart = runEnd;
    }
    if (ARow.left() + x <= ARow.right())
        APainter.fillRect(QRect(QPoint(ARow.left() + x, ARow.top()), QPoint(ARow.right(), ARow.top() + height - 1)),
                          Color(row.EndFill));
    // The layout's width excludes the left margin, so it is taken off before comparing.
    if (x - leftMargin != row.Width)
        fNeedToAdjustScrollbars = true;
    return x;
}

// Splits at the first tab and calls itself for the remainder, adding up widths. For "a", a tab and
// "bc", with characters of 8 and a tab cell of 32, the result is 8 + 32 + 16 = 56.
qint32 TvxTextPainter::DrawTextRun(QPainter &APainter, QStringView AText, const QColor &AColor,
                                   const QColor &ABackground, int ATop, int ALeft)
{
    const qsizetype tab = AText.indexOf(u'\t');
    if (tab >= 0) {
        qint32 width = DrawTextRun(APainter, AText.left(tab), AColor, ABackground, ATop, ALeft);
        width += DrawTabCells(APainter, 1, ABackground, ATop, ALeft + width);
        width += DrawTextRun(APainter, AText.mid(tab + 1), AColor, ABackground, ATop, ALeft + width);
        return width;
    }
    if (AText.isEmpty())
        return 0;
    // The full width is returned even when the clip hides characters, because the caller places
    // the next run by it.
    const qint32 width = fMetrics.TextWidth(AText);
    const QRect cell(ALeft, ATop, width, FontHeight());
    if (ABackground.isValid())
        APainter.fillRect(cell, ABackground);
    APainter.setPen(AColor.isValid() ? AColor : FTextEditor->palette().color(QPalette::Text));
    // Each character at the place the layout measured for it: a run drawn in
    // one call would advance by the font's fractional widths and drift from
    // the cells (the caret, the selection and the marks) along the line.
    // Only the characters inside the clip are drawn: a long line scrolled to
    // its end draws a screenful, not the whole line.
    const int baseline = ATop + fMetrics.Ascent();
    const QRect clip = APainter.hasClipping() ? APainter.clipBoundingRect().toAlignedRect() : QRect();
    // The clip is widened by one row height on both sides, so glyphs that reach beyond their cell
    // are not cut off at the edge. Without clipping the limits let everything through.
    const qint32 clipLeft = clip.isValid() ? clip.left() - FontHeight() : INT_MIN;
    const qint32 clipRight = clip.isValid() ? clip.right() + FontHeight() : INT_MAX;
    qint32 x = ALeft;
    const qsizetype size = AText.size();
    for (qsizetype i = 0; i < size && x <= clipRight;) {
        const qsizetype n = QChar::isHighSurrogate(AText[i].unicode()) && i + 1 < size && AText[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView character = AText.mid(i, n);
        const qint32 w = fMetrics.TextWidth(character);
        // The background is already filled, so a space needs no drawing call.
        if (character != u" " && x + w >= clipLeft)
            APainter.drawText(QPoint(x, baseline), character.toString());
        x += w;
        i += n;
    }
    return width;
}

// A tab has a fixed width and does not align to tab stops: an x width of 8 and a tab size of 4
// give 32 per tab. Tab sizes below 1 count as 1.
qint32 TvxTextPainter::DrawTabCells(QPainter &APainter, int ACount, const QColor &ABackground, int ATop, int ALeft)
{
    const qint32 width = XWidth() * std::max(FTextEditor->Options()->TabSize(), 1) * ACount;
    if (ABackground.isValid())
        APainter.fillRect(QRect(ALeft, ATop, width, FontHeight()), ABackground);
    return width;
}

// Marks the pair either by redrawing both characters in the highlight colours or by outlining the
// text between them.
void TvxTextPainter::PaintMatchingParentheses(QPainter &APainter, const QRect &ARepaint, int AFirst, int ALast)
{
    TvxTextEditor *editor = FTextEditor;
    const TvxTextRange &pair = editor->MatchingParentheses();
    const TvxParenthesesHighlighting mode = editor->Options()->HighlightMatchingParentheses();
    if (pair.Length <= 0 || mode == phNoHighlight)
        return;
    // Length is the distance between the two characters, not the number of characters. Offsets
    // count from 1: a start of 5 and a length of 3 put them at offsets 5 and 8, text indices 4 and
    // 7.
    const qint32 closing = pair.Start + pair.Length;
    // Nothing is marked unless the closing character lies in an ordinary word; a fold, for
    // example, has another word type.
    const TvxVisualWord *word = editor->GetVisualWordFromOffset(closing);
    if (!word || word->TextWordType() != wtWords)
        return;
    const TvxTextLocation o = editor->OffsetToVisualLocation(pair.Start);
    const TvxTextLocation c = editor->OffsetToVisualLocation(closing);
    // Skipped only when the pair lies wholly above or below the painted lines. A pair that spans
    // them still needs its outline drawn.
    if (c.Line < AFirst || o.Line > ALast)
        return;
    const QPoint origin = editor->Origin();
    // Subtracting the scroll origin turns text positions into the client coordinates the painter
    // draws in.
    const QPoint p1 = editor->VisualLocationToPoint(o.Line, o.Column) - origin;
    const QPoint p2 = editor->VisualLocationToPoint(c.Line, c.Column) - origin;
    const QString &text = editor->Document()->Text();
    const QStringView open = QStringView(text).mid(pair.Start - 1, 1);
    const QStringView close = QStringView(text).mid(closing - 1, 1);
    const int w1 = fMetrics.TextWidth(open);
    const int w2 = fMetrics.TextWidth(close);
    const int fh = FontHeight();
    APainter.save();
    // Keeps the marks out of the gutter when the text is scrolled sideways.
    APainter.setClipRect(QRect(QPoint(editor->Gutter()->Width(), 0), ARepaint.bottomRight()));
    if (mode == phHighlightWithColor) {
        const QColor back = Color(editor->Options()->Colors()->HighlightedParenthesesBackColor());
        const QColor fore = Color(editor->Options()->Colors()->HighlightedParenthesesTextColor());
        APainter.setFont(fMetrics.Font());
        DrawTextRun(APainter, open, fore, back, p1.y(), p1.x());
        DrawTextRun(APainter, close, fore, back, p2.y(), p2.x());
    } else {
        APainter.setPen(Color(clActiveBorder));
        APainter.setBrush(Qt::NoBrush);
        const int a = std::max(p1.x() - 1, 0);
        const int r = p2.x() + w2 - 1;
        Q_UNUSED(w1);
        if (o.Line == c.Line) {
            // Five points for four corners, because a polyline does not close itself.
            const QPoint points[] = {{a, p1.y()}, {r, p2.y()}, {r, p2.y() + fh}, {a, p1.y() + fh}, {a, p1.y()}};
            APainter.drawPolyline(points, 5);
        } else {
            const int right = ARepaint.right();
            // A stepped outline: from the opening character along the top to the right edge, down
            // to the closing row, back to the closing character, under it to x = 0, up to below
            // the opening row and back to the start. The part at x = 0 falls under the clip
            // wherever the gutter has a width.
            const QPoint points[] = {{a, p1.y()},          {right - 1, p1.y()},   {right - 1, p2.y()},
                                     {r, p2.y()},          {r, p2.y() + fh},      {0, p2.y() + fh},
                                     {0, p1.y() + fh},     {a, p1.y() + fh},      {a, p1.y()}};
            APainter.drawPolyline(points, 9);
        }
    }
    APainter.restore();
}
