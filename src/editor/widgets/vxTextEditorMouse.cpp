/*
 * Turns the editor's mouse, wheel and drag events into caret moves, selections, scrolling and text
 * edits. Positions are first mapped by ClientToLogical and then to document offsets. A press sets
 * the state that later moves read: it either arms a drag of the selected text or lets the
 * selection end follow the pointer. The selection noted at the press outlives the caret moves made
 * while dragging, and the drop uses it, with the drag mark, to choose between moving and copying.
 */
#include "editor/widgets/vxTextEditorMouse.h"

#include "editor/vxTextHelpers.h"
#include "editor/vxUndoManager.h"
#include "editor/vxVisualLines.h"
#include "editor/widgets/vxTextEditor.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <atomic>

namespace {

Qt::KeyboardModifiers Modifiers(const QInputEvent *AEvent)
{
    // Drops flags such as the keypad one, so that LeftWith can compare for equality.
    return AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The left button alone, with exactly these modifiers.
bool LeftWith(const QMouseEvent *AEvent, Qt::KeyboardModifiers AModifiers)
{
    // buttons() is the set held down, which move events carry too; with a second button held the
    // test fails.
    return AEvent->buttons() == Qt::LeftButton && Modifiers(AEvent) == AModifiers;
}

bool BeyondDragDistance(const QPoint &AFrom, const QPoint &ATo)
{
    const int distance = QApplication::startDragDistance();
    // Each axis is tested alone: with a distance of 10, a move of (7, 7) is still a click and (10,
    // 0) is not.
    return std::abs(ATo.x() - AFrom.x()) >= distance || std::abs(ATo.y() - AFrom.y()) >= distance;
}

// One update and, inside it, one undo group around an edit: the group
// closes before the update ends, as the editor's own commands do.
class TUpdateScope
{
public:
    explicit TUpdateScope(TvxTextEditor *AEditor) : fEditor(AEditor) { fEditor->BeginUpdate(); }
    ~TUpdateScope() { fEditor->EndUpdate(); }
    // A copy would call EndUpdate a second time for one BeginUpdate.
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    TvxTextEditor *fEditor;
};

class TEditScope
{
public:
    explicit TEditScope(TvxTextEditor *AEditor) : fUpdate(AEditor), fGroup(AEditor->Document()->UndoManager())
    {
    }

private:
    // The order of these two members matters: they are built top down and destroyed bottom up, so
    // the undo group closes while the update is still open.
    TUpdateScope fUpdate;
    TvxUndoGroupScope fGroup;
};

} // namespace

TvxTextEditorMouse::TvxTextEditorMouse(TvxTextEditor *AEditor) : fEditor(AEditor)
{
    static std::atomic<quint64> serial{0};
    // Process id and a running number, such as "4711:3", tell this editor's drags from those of
    // other editors here and in other running programs.
    fDragId = QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(++serial);
}

QString TvxTextEditorMouse::DragMimeType()
{
    return QStringLiteral("application/x-vxqb-text-editor-drag");
}

// --- helpers -------------------------------------------------------------------------

bool TvxTextEditorMouse::PointInTextArea(const QPoint &APoint)
{
    return APoint.x() > fEditor->Gutter()->Width() && fEditor->TextRect().contains(APoint);
}

qint32 TvxTextEditorMouse::OffsetFromPoint(const QPoint &APoint)
{
    return fEditor->VisualLocationToOffset(fEditor->GetCharLocationFromPoint(APoint));
}

bool TvxTextEditorMouse::PointInSelection(const QPoint &APoint)
{
    const qint32 offset = OffsetFromPoint(APoint);
    // With an empty selection low equals high and the caret's own offset would match, so Press
    // asks HasSelection first.
    return offset >= fEditor->SelectionLow() && offset <= fEditor->SelectionHigh();
}

QMimeData *TvxTextEditorMouse::CreateDragData(const QString &AText) const
{
    // The caller owns the result; StartDrag hands it to the QDrag. The plain text is what other
    // programs can read.
    auto *data = new QMimeData;
    data->setText(AText);
    data->setData(DragMimeType(), fDragId);
    return data;
}

bool TvxTextEditorMouse::IsOwnDrag(const QMimeData *AData) const
{
    // The mark alone is not enough: once the noted selection is cleared to (0, 0), the same data
    // counts as foreign text.
    return AData && AData->hasFormat(DragMimeType()) && AData->data(DragMimeType()) == fDragId
        && FDragSelectionStart != FDragSelectionEnd;
}

void TvxTextEditorMouse::NoteDragSelection()
{
    // Kept as the editor gives them, not sorted; StartDrag takes the minimum and maximum itself.
    FDragSelectionStart = fEditor->SelectionStart();
    FDragSelectionEnd = fEditor->SelectionEnd();
}

// --- mouse ---------------------------------------------------------------------------

bool TvxTextEditorMouse::MousePress(QMouseEvent *AEvent)
{
    Press(AEvent, false);
    return true;
}

bool TvxTextEditorMouse::MouseDoubleClick(QMouseEvent *AEvent)
{
    Press(AEvent, true);
    return true;
}

TvxVisualWord *TvxTextEditorMouse::FoldedPlaceholderAt(const QPoint &APoint)
{
    TvxVisualWord *word = fEditor->GetVisualWordFromPoint(APoint);
    return word && word->TextWordType() == wtFoldedRegion ? word : nullptr;
}

bool TvxTextEditorMouse::GutterPress(QMouseEvent *AEvent)
{
    const QPoint point = fEditor->ClientToLogical(AEvent->position().toPoint());
    // False lets Press go on and treat the point as a click in the text.
    if (!fEditor->TextPainter()->GetGutterRect().contains(point))
        return false;
    TvxTextEditorGutter *gutter = fEditor->Gutter();
    if (TvxTextEditorLane *lane = gutter->LaneAt(point)) {
        TvxGutterLaneMouseProcParams params;
        params.GutterLane = lane;
        const int line = fEditor->TextPainter()->GetVisibleLineIndex(point) + fEditor->FirstVisibleLine();
        // A click below the last line gives a null line to the lane handler.
        params.VisualLine = line >= 0 && line < fEditor->VisualLineCount() ? fEditor->VisualLine(line) : nullptr;
        params.ShiftState = AEvent->modifiers();
        params.MousePos = point;
        fEditor->DoGutterLaneMouseDown(params);
        const qint32 offset = fEditor->VisualLocationToOffset(fEditor->GetCharLocationFromPoint(point));
        fEditor->SetSelection(offset, offset);
        return true;
    }
    for (int i = 0; i < gutter->RegionCount(); ++i) {
        TvxTextEditorRegion *region = gutter->Regions(i);
        if (region->Visible() && region->MouseDown(AEvent->button(), AEvent->modifiers(), point.x(), point.y()))
            return true;
    }
    return false;  // handled as a click in the text
}

void TvxTextEditorMouse::Press(QMouseEvent *AEvent, bool ADouble)
{
    fEditor->setFocus(Qt::MouseFocusReason);
    fPressed = false;
    fDragPending = false;
    fSelecting = false;
    // GutterPress may return early, so the state is reset before it; a press handled there leaves
    // fPressed false and later moves select nothing.
    FDragSelectionStart = FDragSelectionEnd = 0;  // a new press forgets an old drag
    if (GutterPress(AEvent))
        return;

    const QPoint point = fEditor->ClientToLogical(AEvent->position().toPoint());
    fClickPos = point;
    fPressed = AEvent->button() == Qt::LeftButton;
    const qint32 offset = OffsetFromPoint(point);
    if (ADouble) {
        if (LeftWith(AEvent, Qt::NoModifier)) {
            const TvxTextDocument *document = fEditor->Document();
            fEditor->SetSelection(TvxTextHelpers::FindWordStart(document, offset),
                                  TvxTextHelpers::FindWordEnd(document, offset));
        }
        return;
    }
    if (LeftWith(AEvent, Qt::NoModifier) || LeftWith(AEvent, Qt::ControlModifier)) {
        if (fEditor->HasSelection() && PointInSelection(point)) {
            // Must come before the SetSelection below, which empties the selection. Without a
            // drag, the press thus ends as a plain click that places the caret.
            NoteDragSelection();
            fDragPending = true;  // starts once the pointer leaves the drag distance
        } else if (TvxVisualWord *word = FoldedPlaceholderAt(point)) {
            static_cast<TvxVisualFoldedRegion *>(word)->Region()->SetIsFolded(false);
            fEditor->Invalidate();
            fPressed = false;
            return;
        }
        fEditor->SetSelection(offset, offset);
    } else if (LeftWith(AEvent, Qt::ShiftModifier)) {
        fEditor->SetSelectionEnd(offset);
    }
}

bool TvxTextEditorMouse::MouseMove(QMouseEvent *AEvent)
{
    QWidget *view = fEditor->viewport();
    const QPoint point = fEditor->ClientToLogical(AEvent->position().toPoint());
    // While the button is held the text branch also serves points over the gutter, so a selection
    // dragged there keeps its cursor and the gutter regions get no moves.
    if (point.x() >= fEditor->Gutter()->Width() || fPressed) {
        const Qt::CursorShape shape = FoldedPlaceholderAt(point) ? Qt::PointingHandCursor : Qt::IBeamCursor;
        if (view->cursor().shape() != shape)
            view->setCursor(shape);
    } else {
        if (view->cursor().shape() != Qt::ArrowCursor)
            view->setCursor(Qt::ArrowCursor);
        TvxTextEditorGutter *gutter = fEditor->Gutter();
        for (int i = 0; i < gutter->RegionCount(); ++i) {
            TvxTextEditorRegion *region = gutter->Regions(i);
            if (region->Visible() && region->MouseMove(AEvent->modifiers(), point.x(), point.y()))
                return true;
        }
    }
    if (fEditor->RegionFolding())
        fEditor->RegionFolding()->SetActiveRegionControl(nullptr);
    if (fPressed && LeftWith(AEvent, Qt::NoModifier)) {
        if (fDragPending) {
            if (BeyondDragDistance(fClickPos, point))
                StartDrag();
        } else if (fSelecting || BeyondDragDistance(fClickPos, point)) {
            // Once past the drag distance the selection end follows the pointer.
            fSelecting = true;
            fEditor->SetSelectionEnd(OffsetFromPoint(point));
        }
    }
    fEditor->UpdateHoverLine();
    return true;
}

bool TvxTextEditorMouse::MouseRelease(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton) {
        fPressed = false;
        fDragPending = false;
        fSelecting = false;
    }
    return false;
}

bool TvxTextEditorMouse::Wheel(QWheelEvent *AEvent)
{
    int lines = QApplication::wheelScrollLines();
    if (lines < 2)
        lines = 1;
    // A notch of 120 scrolls the lines per notch. Smaller steps (touch pads,
    // fine wheels) add up until they make a whole line.
    const int amount = -AEvent->angleDelta().y() * lines;
    // A change of direction drops the leftover, so that the first steps back are not spent on
    // cancelling it.
    if ((amount < 0) != (fWheelRemainder < 0))
        fWheelRemainder = 0;
    fWheelRemainder += amount;
    // Division truncates toward zero in both directions. With 3 lines per notch, a step of 30
    // gives -90: no line yet. The next makes -180: one line up, and -60 stays.
    const int notches = fWheelRemainder / 120;
    fWheelRemainder -= notches * 120;
    // A partial step counts as handled; an event without vertical movement returns false, and the
    // editor then ignores it.
    if (notches == 0)
        return amount != 0;
    fEditor->SetFirstVisibleLine(fEditor->FirstVisibleLine() + notches);
    AEvent->accept();
    return true;
}

// --- drag and drop ---------------------------------------------------------------------

void TvxTextEditorMouse::StartDrag()
{
    // Cleared before exec, which returns when the drag is over; the press that began it must not
    // go on selecting afterwards.
    fDragPending = false;
    fPressed = false;
    TvxTextEditor *editor = fEditor;
    const qint32 low = std::min(FDragSelectionStart, FDragSelectionEnd);
    const qint32 high = std::max(FDragSelectionStart, FDragSelectionEnd);
    // Offsets count from 1 and high is exclusive: a selection from 5 to 8 becomes mid(4, 3).
    const QString text = editor->Document()->Text().mid(low - 1, high - low);
    auto *drag = new QDrag(fEditor);
    drag->setMimeData(CreateDragData(text));
    // The drop on this editor moves the text itself; a drop elsewhere copies.
    // A drag that nobody took gives the selection back.
    if (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) == Qt::IgnoreAction
        && FDragSelectionStart != FDragSelectionEnd)
        editor->SetSelection(FDragSelectionStart, FDragSelectionEnd);
}

void TvxTextEditorMouse::FollowDrag(const QPoint &APoint)
{
    QWidget *widget = fEditor;
    if (!widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
    const qint32 offset = OffsetFromPoint(APoint);
    // This overwrites the editor's selection on each accepted move, which is why the dragged one
    // is kept in separate fields.
    fEditor->SetSelection(offset, offset);
}

bool TvxTextEditorMouse::CanDrop(const QMimeData *AData, const QPoint &APoint)
{
    if (!AData || fEditor->Options()->ReadOnly() || !PointInTextArea(APoint))
        return false;
    return IsOwnDrag(AData) || (AData->hasText() && !AData->text().isEmpty());
}

void TvxTextEditorMouse::DragEnter(QDragEnterEvent *AEvent)
{
    const QMimeData *data = AEvent->mimeData();
    // Looser than CanDrop, as the point is not tested: the pointer may enter over the gutter, and
    // Qt sends no drag moves to a widget that refused the enter.
    if (!data || fEditor->Options()->ReadOnly() || !(IsOwnDrag(data) || data->hasText())) {
        AEvent->ignore();
        return;
    }
    // Foreign text is taken as a copy, since a move would tell its source to delete the original.
    AEvent->setDropAction(IsOwnDrag(data) ? Qt::MoveAction : Qt::CopyAction);
    AEvent->accept();
}

void TvxTextEditorMouse::DragMove(QDragMoveEvent *AEvent)
{
    const QPoint point = fEditor->ClientToLogical(AEvent->position().toPoint());
    if (!CanDrop(AEvent->mimeData(), point)) {
        AEvent->ignore();
        return;
    }
    FollowDrag(point);
    AEvent->setDropAction(IsOwnDrag(AEvent->mimeData()) ? Qt::MoveAction : Qt::CopyAction);
    AEvent->accept();
}

void TvxTextEditorMouse::Drop(QDropEvent *AEvent)
{
    const QMimeData *data = AEvent->mimeData();
    const QPoint point = fEditor->ClientToLogical(AEvent->position().toPoint());
    if (!CanDrop(data, point)) {
        AEvent->ignore();
        return;
    }
    if (IsOwnDrag(data)) {
        // The offset is worked out before anything is removed. The call clears the noted
        // selection, so IsOwnDrag would answer false after it; the action is therefore set
        // directly.
        MoveDraggedText(OffsetFromPoint(point));
        AEvent->setDropAction(Qt::MoveAction);
    } else {
        InsertDroppedText(data->text(), point);
        AEvent->setDropAction(Qt::CopyAction);
    }
    AEvent->accept();
}

void TvxTextEditorMouse::MoveDraggedText(qint32 AOffset)
{
    TvxTextEditor *editor = fEditor;
    // FollowDrag has left an empty selection at the pointer, so the dragged one is put back before
    // it is read and cut.
    editor->SetSelection(FDragSelectionStart, FDragSelectionEnd);
    const qint32 low = editor->SelectionLow();
    const qint32 high = editor->SelectionHigh();
    FDragSelectionStart = FDragSelectionEnd = 0;
    if (AOffset >= low && AOffset <= high)
        return;  // dropped on itself: the selection comes back, the text stays
    {
        TEditScope scope(editor);
        const QString text = editor->SelectedText();
        const qint32 length = qint32(text.size());
        fEditor->setFocus(Qt::OtherFocusReason);
        editor->SetSelectedText(QString());
        // Removing the text shifts what follows it. With 5 to 8 dragged to 12, the insert goes to
        // 12 - 3 = 9 and the text ends up selected from 9 to 12; dropped at 2, it stays at 2.
        const qint32 start = AOffset < high ? AOffset : AOffset - length;
        editor->SetSelection(start, start);
        editor->SetSelectedText(text);
        const qint32 end = editor->SelectionEnd();
        editor->SetSelection(end - length, end);
    }
}

void TvxTextEditorMouse::InsertDroppedText(const QString &AText, const QPoint &APoint)
{
    TvxTextEditor *editor = fEditor;
    const qint32 offset = OffsetFromPoint(APoint);
    // The empty selection makes the next step insert without replacing anything.
    editor->SetSelection(offset, offset);
    {
        TEditScope scope(editor);
        editor->SetSelectedText(AText);
    }
    fEditor->setFocus(Qt::OtherFocusReason);
}
