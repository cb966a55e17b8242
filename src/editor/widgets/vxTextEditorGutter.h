#pragma once
// The gutter: the strip left of the text. Host lanes at its left edge, then
// regions right-aligned against its right border: the line numbers and the
// folding marks. It paints one row per visible visual line; the text
// painter calls it row by row.

#include "editor/vxTextEditorOptions.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPainter;
class TvxTextEditor;
class TvxTextEditorGutter;
class TvxTextRegion;
class TvxVisualLine;

// What a gutter row is to the mouse and the caret.
enum TvxVisualLineState : quint8 {
    lsCurrent = 1,      // the caret's visual line
    lsHover = 2,        // the line under the mouse
    lsHoverLane = 4,    // the mouse is over this lane's cell
    lsHoverGutter = 8,  // the mouse is in the gutter
    lsHoverText = 16,   // the mouse is over the text
};
using TvxVisualLineStates = int;

// Handed to the editor's OnGetGutterLanePaintParams for each lane cell.
struct TvxGutterLanePaintParams
{
    TvxTextEditorLane *GutterLane = nullptr;
    TvxVisualLine *VisualLine = nullptr;  // nil past the last line
    TvxVisualLineStates LineState = 0;
    QPixmap LaneImage;                    // set by the host
    bool PaintLaneImageFrame = false;
};

// Handed to the editor's OnGutterLaneMouseDown.
struct TvxGutterLaneMouseProcParams
{
    TvxTextEditorLane *GutterLane = nullptr;
    TvxVisualLine *VisualLine = nullptr;
    Qt::KeyboardModifiers ShiftState;
    QPoint MousePos;
};

// A part of the gutter right of the lanes.
class TvxTextEditorRegion
{
public:
    explicit TvxTextEditorRegion(qint32 AWidth = 0);
    virtual ~TvxTextEditorRegion() = default;
    TvxTextEditorRegion(const TvxTextEditorRegion &) = delete;
    TvxTextEditorRegion &operator=(const TvxTextEditorRegion &) = delete;

    // Content width plus both margins.
    virtual qint32 Width() const { return FWidth + FLeftMargin + FRightMargin; }
    virtual void PaintLine(QPainter &APainter, int ALine, const QRect &ARect);
    // A digest of what PaintLine draws for visual line ALine: the editor
    // repaints a row of the gutter when it changes. A region whose picture
    // changes otherwise calls Repaint.
    virtual quint64 LineKey(int ALine);
    // Rebuilds cached pictures.
    virtual void Init() {}
    virtual bool MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY);
    virtual bool MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY);

    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    const QFont &Font() const { return FFont; }
    // Only while in a gutter: measures "x" with the font.
    void SetFont(const QFont &AValue);
    qint32 RightMargin() const { return FRightMargin; }
    void SetRightMargin(qint32 AValue);
    qint32 LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(qint32 AValue);
    qint32 XWidth() const { return FXWidth; }
    void SetOnUpdateWidth(std::function<void()> AValue) { FUpdateWidth = std::move(AValue); }
    TvxTextEditorGutter *TextEditorGutter() const { return FTextEditorGutter; }

protected:
    friend class TvxTextEditorGutter;
    friend class TvxTextEditorLineNumbers;
    void UpdateWidth();
    TvxTextEditor *Editor() const;
    void Repaint() const;

    qint32 FXWidth = 0;
    qint32 FWidth;
    std::function<void()> FUpdateWidth;
    bool FVisible = true;
    QFont FFont;
    qint32 FRightMargin = 0;
    qint32 FLeftMargin = 0;
    TvxTextEditorGutter *FTextEditorGutter = nullptr;
};

// Line numbers: the first visual line of each text line shows its number.
class TvxTextEditorRegionLineNumber : public TvxTextEditorRegion
{
public:
    TvxTextEditorRegionLineNumber() : TvxTextEditorRegion(0) {}
    qint32 Width() const override;
    void PaintLine(QPainter &APainter, int ALine, const QRect &ARect) override;
    quint64 LineKey(int ALine) override;
    int RegionLength() const { return FLength; }
    // Asserts a positive length; below the minimum the minimum is used.
    void SetRegionLength(int AValue);
    int RegionLengthMin() const { return FLengthMin; }
    // Asserts a positive value.
    void SetRegionLengthMin(int AValue);

protected:
    void PaintNumber(QPainter &APainter, int ALine, const QRect &ARect);

private:
    int FLength = 2;
    int FLengthMin = 2;
};

// Numbers on the first line and every tenth line, a dash on every fifth, a
// dot on the others.
class TvxTextEditorRegionLineNumberRulerStyle : public TvxTextEditorRegionLineNumber
{
public:
    void Init() override;
    void PaintLine(QPainter &APainter, int ALine, const QRect &ARect) override;

private:
    QPixmap lineMarkDot;
    QPixmap lineMarkDash;
    // The device pixel ratio the marks are drawn for (that of the last paint).
    qreal fPixelRatio = 1.0;
};

// A clickable mark of the folding column.
class TvxTextEditorRegionControl
{
public:
    enum : int { rcStart = 1, rcFinish = 3, rcFolded = 4 };
    QRect Rect;
    int RegionType = 0;
    TvxTextRegion *TextRegion = nullptr;
};

// The folding column: start, middle and finish marks of the document's
// text regions, a plus for a folded one.
class TvxTextEditorRegionFolding : public TvxTextEditorRegion
{
public:
    explicit TvxTextEditorRegionFolding(TvxTextEditor *AEditor);
    void Init() override;
    void PaintLine(QPainter &APainter, int ALine, const QRect &ARect) override;
    quint64 LineKey(int ALine) override;
    bool MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY) override;
    bool MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY) override;

    vxplatform::TColor ActiveColor() const { return fActiveColor; }
    void SetActiveColor(vxplatform::TColor AValue);
    vxplatform::TColor InactiveColor() const { return fInactiveColor; }
    void SetInactiveColor(vxplatform::TColor AValue);
    // Also switches the document's region parsing on when shown.
    void SetVisible(bool AValue);
    TvxTextEditorRegionControl *ActiveRegionControl();
    void SetActiveRegionControl(TvxTextEditorRegionControl *AValue);
    int Count() const { return int(fControl.size()); }
    // The mark recorded for a visual line, or nil.
    TvxTextEditorRegionControl *MarkOf(int ALine) const;
    qint32 MarkSize() const { return fSize; }
    // Sizes of the start (and finish) mark: width and height.
    QSize StartMarkSize() const;
    // Forgets the marks of a region (it is being freed).
    void RemoveMarksOf(const TvxTextRegion *ARegion);
    void ClearMarks();

    // Mark width and start/finish height for a font height: 0.6 and 1.3
    // times it, rounded (halves to even), at least 7, odd.
    static QSize MarkSizeFor(qint32 AFontHeight);

private:
    // The marks of one visual line: of the region under the mouse (drawn
    // active), else the middle bar and the mark of a region that starts or
    // ends there.
    struct TLineMarks
    {
        enum : int { amNone, amStart, amFinish, amMiddle };
        int Active = amNone;
        bool Middle = false;
        int Type = 0;  // a TvxTextEditorRegionControl type, 0 for none
        TvxTextRegion *Region = nullptr;
    };
    TLineMarks LineMarks(int ALine);
    QPixmap MakeMark(int AWidth, int AHeight, bool AActive, bool AHalfBorder) const;
    // Stores a changed colour and draws the marks again.
    void SetMarkColor(vxplatform::TColor &AField, vxplatform::TColor AValue);
    void RecordMark(int ALine, TvxTextRegion *ARegion, int AType, const QRect &ARect);

    qint32 fSize = 11;
    vxplatform::TColor fActiveColor = vxplatform::clActiveCaption;
    vxplatform::TColor fInactiveColor = vxplatform::clInactiveCaption;
    TvxTextEditorRegionControl *fActiveRegionControl = nullptr;
    TvxTextEditor *fTextEditor;
    QPixmap fLineMarkStart, fLineMarkMiddle, fLineMarkFinish, fLineMarkFolding;
    QPixmap fActiveLineMarkStart, fActiveLineMarkMiddle, fActiveLineMarkFinish;
    std::map<int, std::unique_ptr<TvxTextEditorRegionControl>> fControl;
    // The device pixel ratio the marks are drawn for (that of the last paint).
    qreal fPixelRatio = 1.0;
};

class TvxTextEditorGutter
{
public:
    TvxTextEditorGutter(TvxTextEditor *AEditor, TvxTextEditorLanes *ALanes);
    ~TvxTextEditorGutter();
    TvxTextEditorGutter(const TvxTextEditorGutter &) = delete;
    TvxTextEditorGutter &operator=(const TvxTextEditorGutter &) = delete;

    TvxTextEditor *TextEditor() const { return FTextEditor; }
    // 0 when invisible, else the larger of the content width and MinimumWidth.
    qint32 Width() const { return FVisible ? std::max(FWidth, FMinimumWidth) : 0; }
    void UpdateGutterWidth();
    // Repaints the editor whole.
    void Update();

    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    qint32 MinimumWidth() const { return FMinimumWidth; }
    void SetMinimumWidth(qint32 AValue);
    qint32 RightBorderWidth() const { return FRightBorderWidth; }
    void SetRightBorderWidth(qint32 AValue);
    qint32 LeftBorderWidth() const { return FLeftBorderWidth; }
    void SetLeftBorderWidth(qint32 AValue);
    vxplatform::TColor BackColor() const { return FBackColor; }
    void SetBackColor(vxplatform::TColor AValue);
    vxplatform::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(vxplatform::TColor AValue);
    TvxTextEditorLanes *Lanes() const { return FLanes; }

    int RegionCount() const { return int(FRegionList.size()); }
    TvxTextEditorRegion *Regions(int AIndex) const { return FRegionList.at(size_t(AIndex)).get(); }
    int RegionIndex(const TvxTextEditorRegion *ARegion) const;
    // Nil is ignored; the index is clamped. The gutter owns the region.
    void RegionInsert(int AIndex, std::unique_ptr<TvxTextEditorRegion> ARegion);
    void RegionAppend(std::unique_ptr<TvxTextEditorRegion> ARegion) { RegionInsert(RegionCount(), std::move(ARegion)); }
    // Takes a region out (the caller owns it).
    std::unique_ptr<TvxTextEditorRegion> RegionExtract(TvxTextEditorRegion *ARegion);

    // Repaints the gutter part of a visual line's row.
    void InvalidateLine(int ALine);
    // One row: ALine -1 is the top margin (border and background only).
    void PaintLine(QPainter &APainter, int ALine, const QRect &ARepaint, const QRect &ARow);
    // A digest of what PaintLine draws for visual line ALine: its regions'
    // keys and its lanes' pictures and states.
    quint64 LineKey(int ALine);
    // The lane cell at a client point of row ARow, or nil.
    TvxTextEditorLane *LaneAt(const QPoint &APoint, QRect *ACell = nullptr) const;

private:
    void LanesUpdated(QObject *ASender);
    // The host's pictures of the lane cells of a row.
    void GetLaneParams(int ALine, const QRect &ARow, std::vector<std::pair<QRect, TvxGutterLanePaintParams>> &AParams);
    // Stores a changed value of a setting the width depends on and lays the
    // editor out again.
    template <typename T>
    void SetLayoutSetting(T &AField, T AValue);

    TvxTextEditor *FTextEditor;
    std::vector<std::unique_ptr<TvxTextEditorRegion>> FRegionList;
    TvxTextEditorLanes *FLanes;
    bool FVisible = true;
    qint32 FWidth = 0;
    qint32 FMinimumWidth = 10;
    qint32 FRightBorderWidth = 1;
    qint32 FLeftBorderWidth = 0;
    vxplatform::TColor FBackColor = vxplatform::clBtnShadow;
    vxplatform::TColor FBorderColor = vxplatform::clGrayText;
};

// The line-number column of the editor, whatever its style.
class TvxTextEditorLineNumbers
{
public:
    explicit TvxTextEditorLineNumbers(TvxTextEditor *AEditor) : FTextEditor(AEditor) {}
    TvxLineNumbersStyle Style() const;
    void SetStyle(TvxLineNumbersStyle AValue);
    // Each of these first sets the style lnsEmpty when there is no region.
    bool Visible();
    void SetVisible(bool AValue);
    qint32 RightMargin();
    void SetRightMargin(qint32 AValue);
    qint32 LeftMargin();
    void SetLeftMargin(qint32 AValue);
    TvxTextEditorRegion *Region() const { return FTextEditorRegion; }

private:
    TvxTextEditorRegion *EnsureRegion();

    TvxTextEditorRegion *FTextEditorRegion = nullptr;
    TvxTextEditor *FTextEditor;
};
