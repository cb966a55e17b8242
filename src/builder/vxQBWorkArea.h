#pragma once
// The design pane of a union member: the scrolling area the datasource boxes
// and links live on, painted with the builder's background.
//
// The boxes are children of the scrolled canvas (WorkArea()), so their
// geometry is in content coordinates. The pane's scroll range follows the
// boxes (AlignControls); a left press on the empty pane starts a rubber band
// that selects the boxes it touches; Delete removes the selected boxes; the
// context menu is the union member's; catalog objects dragged from the
// metadata tree (MetadataObjectMimeType) and text from other programs are
// dropped here.

#include <QPoint>
#include <QPointer>
#include <QTimer>

#include "builder/vxQBControls.h"

class QDragMoveEvent;
class QDropEvent;
class TvxQueryBuilder;
class TvxMetadataObject;
class TvxUnionSubQuery;
class TvxQueryBuilderLinkControl;

// The rubber band: a rectangle tinted with its colour over what lies under
// it, with a dotted frame. The end point is taken on every mouse move and
// the control moves itself on its timer's next tick.
class TvxSelectionControl : public QWidget
{
    Q_OBJECT

public:
    TvxSelectionControl(QWidget *AOwner, unsigned AUpdateInterval, const QColor &AColor);

    QPoint StartPlace() const { return fStartPlace; }
    void SetStartPlace(const QPoint &AValue) { fStartPlace = AValue; }
    QPoint EndPlace() const { return fEndPlace; }
    // A changed point arms the update timer.
    void SetEndPlace(const QPoint &AValue);
    QColor Color() const { return fColor; }
    void SetColor(const QColor &AValue);
    unsigned UpdateInterval() const { return unsigned(fSelectionUpdateTimer.interval()); }
    void SetUpdateInterval(unsigned AValue) { fSelectionUpdateTimer.setInterval(int(AValue)); }
    // The timer's step: the control takes the rectangle of the two points.
    void UpdateSelection();

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QPoint fStartPlace;
    QPoint fEndPlace;
    QTimer fSelectionUpdateTimer;
    QColor fColor;
};

class TvxQueryBuilderWorkArea : public TvxDesignAreaBase
{
    Q_OBJECT

public:
    TvxQueryBuilderWorkArea(TvxUnionSubQuery *AUnionSubQuery, TvxQueryBuilder *AQueryBuilder, QWidget *AParent);
    ~TvxQueryBuilderWorkArea() override;

    TvxUnionSubQuery *UnionSubQuery() const { return fUnionSubQuery; }
    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }

    // The drag format of a catalog object from the metadata tree: the
    // builder's id and the object's full name, one a line.
    static QString MetadataObjectMimeType();
    static QByteArray MetadataObjectMimeData(const TvxQueryBuilder *ABuilder, const QString &AFullName);
    // The object's name, schema and database as separate lines as well: its
    // full name read back as text can name another object in a dialect that
    // qualifies names differently from the one the catalog was loaded with.
    static QByteArray MetadataObjectMimeData(const TvxQueryBuilder *ABuilder, const TvxMetadataObject *AObject);

    // The background colour, then the host's picture or the built-in ground
    // of the chosen shade.
    void PaintBackground(QPainter &APainter, const QRect &ARect) override;

    // The scroll range from the boxes: the rightmost and lowest box edges
    // plus the layout margins. Link lines never widen it.
    void AlignControls();
    // Realigns once the current event is done.
    void RequestAlign();
    // While disabled, requests are noted and run when enabled again.
    void SetAlignDisabled(bool AValue);
    // Every box of the member repaints its frame (selected or not).
    void UpdateSelectionFrames();

    // The rubber band in progress (nil when none).
    TvxSelectionControl *SelectionControl() const { return fSelectionControl; }
    bool Capturing() const { return fCapturing; }

    // Drags over and drops on the pane or a box (APoint: canvas coordinates).
    void HandleDragMove(QDragMoveEvent *AEvent, const QPoint &APoint);
    void HandleDrop(QDropEvent *AEvent, const QPoint &APoint);
    // The link line within reach of a canvas point (nil for none).
    TvxQueryBuilderLinkControl *LinkAt(const QPoint &APoint) const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void StartCapture(const QPoint &APoint);
    void StopCapture();
    void CanvasMousePress(QMouseEvent *AEvent);
    void CanvasMouseMove(QMouseEvent *AEvent);
    void CanvasKeyPress(QKeyEvent *AEvent);
    bool PressAllowed() const;
    bool AcceptsMetadataDrop(const QMimeData *AData) const;

    TvxUnionSubQuery *fUnionSubQuery = nullptr;
    TvxQueryBuilder *fQueryBuilder = nullptr;
    // The drop effect decided when a drag of text enters (true: copy).
    bool fEffect = false;
    bool fCapturing = false;
    TvxSelectionControl *fSelectionControl = nullptr;
    bool fAlignPosted = false;
    int fAlignDisabled = 0;
    bool fAlignWanted = false;
};
