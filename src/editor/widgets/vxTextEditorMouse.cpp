#include "editor/widgets/vxTextEditorMouse.h"

#include "editor/vxTextEditorModel.h"
#include "editor/vxTextHelpers.h"
#include "editor/vxUndoManager.h"
#include "editor/vxVisualLines.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <atomic>
#include <cmath>

namespace {

Qt::KeyboardModifiers Modifiers(const QInputEvent *AEvent)
{
    return AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The left button alone, with exactly these modifiers.
bool LeftWith(const QMouseEvent *AEvent, Qt::KeyboardModifiers AModifiers)
{
    return AEvent->buttons() == Qt::LeftButton && Modifiers(AEvent) == AModifiers;
}

bool BeyondDragDistance(const QPoint &AFrom, const QPoint &ATo)
{
    const int distance = QApplication::startDragDistance();
    return std::abs(ATo.x() - AFrom.x()) >= distance || std::abs(ATo.y() - AFrom.y()) >= distance;
}

// One update and, inside it, one undo group around an edit: the group
// closes before the update ends, as the editor's own commands do.
class TUpdateScope
{
public:
    explicit TUpdateScope(TvxTextEditorModel *AEditor) : fEditor(AEditor) { fEditor->BeginUpdate(); }
    ~TUpdateScope() { fEditor->EndUpdate(); }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    TvxTextEditorModel *fEditor;
};

class TEditScope
{
public:
    explicit TEditScope(TvxTextEditorModel *AEditor) : fUpdate(AEditor), fGroup(AEditor->Document()->UndoManager())
    {
    }

private:
    TUpdateScope fUpdate;
    TvxUndoGroupScope fGroup;
};

} // namespace

TvxTextEditorMouse::TvxTextEditorMouse(IvxTextEditorMouseHost *AHost) : fHost(AHost)
{
    static std::atomic<quint64> serial{0};
    fDragId = QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(++serial);
}

QString TvxTextEditorMouse::DragMimeType()
{
    return QStringLiteral("application/x-vxqb-text-editor-drag");
}

// --- helpers -------------------------------------------------------------------------

bool TvxTextEditorMouse::PointInTextArea(const QPoint &APoint)
{
    return APoint.x() > fHost->MouseGutterWidth() && fHost->MouseTextRect().contains(APoint);
}

qint32 TvxTextEditorMouse::OffsetFromPoint(const QPoint &APoint)
{
    return fHost->MouseEditor()->VisualLocationToOffset(fHost->MouseCharLocation(APoint));
}

bool TvxTextEditorMouse::PointInSelection(const QPoint &APoint)
{
    TvxTextEditorModel *editor = fHost->MouseEditor();
    const qint32 offset = OffsetFromPoint(APoint);
    return offset >= editor->SelectionLow() && offset <= editor->SelectionHigh();
}

QMimeData *TvxTextEditorMouse::CreateDragData(const QString &AText) const
{
    auto *data = new QMimeData;
    data->setText(AText);
    data->setData(DragMimeType(), fDragId);
    return data;
}

bool TvxTextEditorMouse::IsOwnDrag(const QMimeData *AData) const
{
    return AData && AData->hasFormat(DragMimeType()) && AData->data(DragMimeType()) == fDragId
        && FDragSelectionStart != FDragSelectionEnd;
}

void TvxTextEditorMouse::NoteDragSelection()
{
    TvxTextEditorModel *editor = fHost->MouseEditor();
    FDragSelectionStart = editor->SelectionStart();
    FDragSelectionEnd = editor->SelectionEnd();
}

// --- mouse ---------------------------------------------------------------------------

bool TvxTextEditorMouse::MousePress(QMouseEvent *AEvent)
{
    TextPress(AEvent, false);
    return true;
}

bool TvxTextEditorMouse::MouseDoubleClick(QMouseEvent *AEvent)
{
    TextPress(AEvent, true);
    return true;
}

void TvxTextEditorMouse::TextPress(QMouseEvent *AEvent, bool ADouble)
{
    QWidget *widget = fHost->MouseWidget();
    widget->setFocus(Qt::MouseFocusReason);
    const QPoint point = AEvent->position().toPoint();
    fPressed = AEvent->button() == Qt::LeftButton;
    fDragPending = false;
    fSelecting = false;
    const QRect textRect = fHost->MouseTextRect();
    if (point.x() < textRect.left() + fHost->MouseGutterWidth() && point.y() >= textRect.top()
        && point.y() <= textRect.bottom() && fHost->GutterMousePress(AEvent)) {
        fPressed = false;
        return;
    }

    fClickPos = point;
    TvxTextEditorModel *editor = fHost->MouseEditor();
    const TvxTextLocation location = fHost->MouseCharLocation(point);
    const qint32 offset = editor->VisualLocationToOffset(location);
    if (ADouble) {
        if (LeftWith(AEvent, Qt::NoModifier)) {
            const TvxTextDocument *document = editor->Document();
            editor->SetSelection(TvxTextHelpers::FindWordStart(document, offset),
                                 TvxTextHelpers::FindWordEnd(document, offset));
        }
        return;
    }
    if (LeftWith(AEvent, Qt::NoModifier) || LeftWith(AEvent, Qt::ControlModifier)) {
        if (editor->HasSelection() && PointInSelection(point)) {
            NoteDragSelection();
            fDragPending = true;  // starts once the pointer leaves the drag distance
        } else if (TvxVisualWord *word = fHost->MouseVisualWord(point);
                   word && word->TextWordType() == wtFoldedRegion) {
            static_cast<TvxVisualFoldedRegion *>(word)->Region()->SetIsFolded(false);
            editor->Invalidate();
            fPressed = false;
            return;
        }
        const qint32 caretOffset = editor->VisualLocationToOffset(location);
        editor->SetSelection(caretOffset, caretOffset);
    } else if (LeftWith(AEvent, Qt::ShiftModifier)) {
        editor->SetSelectionEnd(offset);
    }
}

bool TvxTextEditorMouse::MouseMove(QMouseEvent *AEvent)
{
    QWidget *widget = fHost->MouseWidget();
    const QPoint point = AEvent->position().toPoint();
    if (point.x() >= fHost->MouseTextRect().left() + fHost->MouseGutterWidth() || fPressed) {
        TvxVisualWord *word = fHost->MouseVisualWord(point);
        const Qt::CursorShape shape =
            word && word->TextWordType() == wtFoldedRegion ? Qt::PointingHandCursor : Qt::IBeamCursor;
        if (widget->cursor().shape() != shape)
            widget->setCursor(shape);
    } else {
        if (widget->cursor().shape() != Qt::ArrowCursor)
            widget->setCursor(Qt::ArrowCursor);
        if (fHost->GutterMouseMove(AEvent))
            return true;
    }
    fHost->GutterClearActive();
    if (fPressed && LeftWith(AEvent, Qt::NoModifier)) {
        if (fDragPending) {
            if (BeyondDragDistance(fClickPos, point))
                StartDrag();
        } else if (fSelecting || BeyondDragDistance(fClickPos, point)) {
            // Once past the drag distance the selection end follows the pointer.
            fSelecting = true;
            fHost->MouseEditor()->SetSelectionEnd(OffsetFromPoint(point));
        }
    }
    fHost->MouseHoverChanged();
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
    const int notches = int(std::lround(-double(AEvent->angleDelta().y()) * lines / 120.0));
    if (notches == 0)
        return false;
    fHost->MouseScrollLines(notches);
    AEvent->accept();
    return true;
}

// --- drag and drop ---------------------------------------------------------------------

void TvxTextEditorMouse::StartDrag()
{
    fDragPending = false;
    fPressed = false;
    TvxTextEditorModel *editor = fHost->MouseEditor();
    const qint32 low = std::min(FDragSelectionStart, FDragSelectionEnd);
    const qint32 high = std::max(FDragSelectionStart, FDragSelectionEnd);
    const QString text = editor->Document()->Text().mid(low - 1, high - low);
    auto *drag = new QDrag(fHost->MouseWidget());
    drag->setMimeData(CreateDragData(text));
    // The drop on this editor moves the text itself; a drop elsewhere copies.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void TvxTextEditorMouse::FollowDrag(const QPoint &APoint)
{
    QWidget *widget = fHost->MouseWidget();
    if (!widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
    const qint32 offset = OffsetFromPoint(APoint);
    fHost->MouseEditor()->SetSelection(offset, offset);
}

bool TvxTextEditorMouse::CanDrop(const QMimeData *AData, const QPoint &APoint)
{
    if (!AData || fHost->MouseEditor()->Options()->ReadOnly() || !PointInTextArea(APoint))
        return false;
    return IsOwnDrag(AData) || (AData->hasText() && !AData->text().isEmpty());
}

void TvxTextEditorMouse::DragEnter(QDragEnterEvent *AEvent)
{
    const QMimeData *data = AEvent->mimeData();
    if (!data || fHost->MouseEditor()->Options()->ReadOnly() || !(IsOwnDrag(data) || data->hasText())) {
        AEvent->ignore();
        return;
    }
    AEvent->setDropAction(IsOwnDrag(data) ? Qt::MoveAction : Qt::CopyAction);
    AEvent->accept();
}

void TvxTextEditorMouse::DragMove(QDragMoveEvent *AEvent)
{
    const QPoint point = AEvent->position().toPoint();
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
    const QPoint point = AEvent->position().toPoint();
    if (!CanDrop(data, point)) {
        AEvent->ignore();
        return;
    }
    if (IsOwnDrag(data)) {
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
    TvxTextEditorModel *editor = fHost->MouseEditor();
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
        fHost->MouseWidget()->setFocus(Qt::OtherFocusReason);
        editor->SetSelectedText(QString());
        const qint32 start = AOffset < high ? AOffset : AOffset - length;
        editor->SetSelection(start, start);
        editor->SetSelectedText(text);
        const qint32 end = editor->SelectionEnd();
        editor->SetSelection(end - length, end);
    }
}

void TvxTextEditorMouse::InsertDroppedText(const QString &AText, const QPoint &APoint)
{
    TvxTextEditorModel *editor = fHost->MouseEditor();
    const qint32 offset = OffsetFromPoint(APoint);
    editor->SetSelection(offset, offset);
    {
        TEditScope scope(editor);
        editor->SetSelectedText(AText);
    }
    fHost->MouseWidget()->setFocus(Qt::OtherFocusReason);
}
