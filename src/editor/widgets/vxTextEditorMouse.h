#pragma once
// How the editor control answers the mouse and drag and drop.
//
// A click places the caret with an empty selection, a double click selects
// the word, a shift-click extends the selection, a drag with the left button
// selects (beyond the drag distance), a press inside the selection starts a
// drag of the selected text, a click on a folded region's placeholder
// unfolds it, the wheel scrolls by the platform's lines per notch (at
// least one).
//
// Drops: text dragged from this editor moves (one undo step); text from any
// other source - another program, another editor - is copied in at the drop
// point (one undo step). A read-only editor accepts no drop.
//
// The controller keeps the state between events (where the last click was,
// the selection being dragged); the editor forwards its events.

#include "editor/vxTextTypes.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QWheelEvent;
class QWidget;
class TvxTextEditor;
class TvxVisualWord;

class TvxTextEditorMouse
{
public:
    explicit TvxTextEditorMouse(TvxTextEditor *AEditor);

    // Each answers whether it handled the event.
    bool MousePress(QMouseEvent *AEvent);
    bool MouseDoubleClick(QMouseEvent *AEvent);
    bool MouseMove(QMouseEvent *AEvent);
    bool MouseRelease(QMouseEvent *AEvent);
    bool Wheel(QWheelEvent *AEvent);
    void DragEnter(QDragEnterEvent *AEvent);
    void DragMove(QDragMoveEvent *AEvent);
    void Drop(QDropEvent *AEvent);

    // Points here are in the editor's left-to-right measures (events map
    // through ClientToLogical first).
    // The point lies right of the gutter, in the text rectangle.
    bool PointInTextArea(const QPoint &APoint);
    // The offset at the point lies in the selection (both ends included).
    bool PointInSelection(const QPoint &APoint);
    qint32 OffsetFromPoint(const QPoint &APoint);

    // The data of a drag of this editor: the text, and a mark that tells the
    // drop that the text comes from here.
    QMimeData *CreateDragData(const QString &AText) const;
    bool IsOwnDrag(const QMimeData *AData) const;
    // The selection being dragged (low, high); (0, 0) when none.
    qint32 DragSelectionStart() const { return FDragSelectionStart; }
    qint32 DragSelectionEnd() const { return FDragSelectionEnd; }
    // Notes the selection to drag (as a press inside the selection does).
    void NoteDragSelection();

    static QString DragMimeType();

private:
    void Press(QMouseEvent *AEvent, bool ADouble);
    bool GutterPress(QMouseEvent *AEvent);
    TvxVisualWord *FoldedPlaceholderAt(const QPoint &APoint);
    void StartDrag();
    // Puts the caret and an empty selection at the character under the point.
    void FollowDrag(const QPoint &APoint);
    bool CanDrop(const QMimeData *AData, const QPoint &APoint);
    void MoveDraggedText(qint32 AOffset);
    void InsertDroppedText(const QString &AText, const QPoint &APoint);

    TvxTextEditor *fEditor;
    QByteArray fDragId;
    QPoint fClickPos;
    qint32 FDragSelectionStart = 0;
    qint32 FDragSelectionEnd = 0;
    bool fPressed = false;
    bool fDragPending = false;
    bool fSelecting = false;
    int fWheelRemainder = 0;  // wheel steps short of a line
};
