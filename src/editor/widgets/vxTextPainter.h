#pragma once
// The text painter: draws the editor's client area from the document, the
// visual lines and the colour spans, row by row, only the rows that show.
// It keeps no picture of its own; every paint reads the model again.
//
// Also here: the font metrics the widget lays its text out with (character
// widths measured once each and cached, so a word is measured without
// shaping) and the turning of a font description into a QFont.

#include "editor/vxVisualLines.h"
#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QStringView>

#include <memory>
#include <vector>

class QPainter;
class QPalette;
class TvxTextEditor;

// The Qt font of a font description.
QFont vxEditorFont(const vxplatform::TFont &AFont);

// Metrics of a Qt font. Widths are summed from per-character advances, each
// measured on first use: the layout of a large text shapes nothing.
class TvxFontTextMetrics : public IvxTextMetrics
{
public:
    explicit TvxFontTextMetrics(const QFont &AFont = QFont());
    void SetFont(const QFont &AFont);
    const QFont &Font() const { return fFont; }
    const QFontMetrics &FontMetrics() const { return *fFontMetrics; }

    qint32 TextWidth(QStringView AText) const override;
    qint32 SpaceWidth() const override { return fSpaceWidth; }
    qint32 XWidth() const override { return fXWidth; }
    // One text row: the taller of the font's line height and its character
    // height, plus one.
    qint32 FontHeight() const override { return fFontHeight; }
    qint32 Ascent() const { return fAscent; }

private:
    qint32 CharWidth(char16_t AChar) const;

    QFont fFont;
    std::unique_ptr<QFontMetrics> fFontMetrics;
    mutable std::vector<qint16> fWidths;  // per UTF-16 unit, -1 until measured
    qint32 fSpaceWidth = 4;
    qint32 fXWidth = 4;
    qint32 fFontHeight = 1;
    qint32 fAscent = 0;
};

class TvxTextPainter
{
public:
    // Asserts the editor.
    explicit TvxTextPainter(TvxTextEditor *AEditor);
    TvxTextPainter(const TvxTextPainter &) = delete;
    TvxTextPainter &operator=(const TvxTextPainter &) = delete;

    TvxTextEditor *TextEditor() const { return FTextEditor; }
    // Measures the options' font again (the gutter follows).
    void OptionsChanged();
    const TvxFontTextMetrics &Metrics() const { return fMetrics; }
    qint32 FontHeight() const { return fMetrics.FontHeight(); }
    qint32 SpaceWidth() const { return fMetrics.SpaceWidth(); }
    qint32 XWidth() const { return fMetrics.XWidth(); }

    // Client rectangles (the gutter starts at x = 0).
    QRect GetTopMarginRect() const;
    QRect GetGutterRect() const;
    QRect GetTextRect() const;
    // Row AIndex of the window (not a visual-line index).
    QRect GetVisibleLineRect(int AIndex) const;
    // The window row at a point (may be negative or past the last row).
    int GetVisibleLineIndex(const QPoint &APoint) const;

    // Paints everything inside ARepaint.
    void Paint(QPainter &APainter, const QRect &ARepaint);
    // Paints visual line ALine into its row; returns the painted width (left
    // margin included). Asserts a line list and a non-negative index.
    qint32 PaintVisualLine(QPainter &APainter, int ALine, const QRect &ARow);
    // One run of equally coloured characters (a tab inside takes one tab
    // cell); returns its width.
    qint32 DrawTextRun(QPainter &APainter, QStringView AText, const QColor &AColor, const QColor &ABackground,
                       int ATop, int ALeft);
    // ACount tab cells filled with ABackground; returns their width.
    qint32 DrawTabCells(QPainter &APainter, int ACount, const QColor &ABackground, int ATop, int ALeft);

    // Set by the last paint when a painted line's width differs from the
    // width its visual line recorded.
    bool NeedToAdjustScrollbars() const { return fNeedToAdjustScrollbars; }

    // A digest of what PaintVisualLine draws for visual line ALine (its
    // characters, their colours and backgrounds, the selection, the fill
    // after its end), in the row's own measures: two rows with equal keys
    // look the same when drawn at the same place.
    quint64 RowKey(int ALine) const;

private:
    // One character cell of a row.
    struct TCell
    {
        vxplatform::TColor Color;
        vxplatform::TColor Back;
        bool Folded;
    };
    // What a visual line shows: its characters with their colours (none
    // for an empty line), the fill right of them, and the width the layout
    // measured.
    struct TRow
    {
        bool Past = false;  // beyond the last visual line
        QString Text;
        std::vector<TCell> Cells;
        vxplatform::TColor EndFill = vxplatform::clNone;
        qint32 Width = 0;
    };
    void BuildRow(int ALine, TRow &ARow) const;

    QColor Color(vxplatform::TColor AColor) const;
    void PaintMatchingParentheses(QPainter &APainter, const QRect &ARepaint, int AFirst, int ALast);

    TvxTextEditor *FTextEditor;
    TvxFontTextMetrics fMetrics;
    bool fNeedToAdjustScrollbars = false;
    // The row being painted, kept to reuse its buffers.
    TRow fRow;
};
