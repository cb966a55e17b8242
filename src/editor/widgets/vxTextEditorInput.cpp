// Input of the text editor control: keys, the caret, the mouse, drag and
// drop and the context menu. Keys go through the key map first; typed
// characters are inserted unless the editor is read-only.

#include "editor/vxKeyboardActions.h"
#include "editor/widgets/vxTextEditor.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

void TvxTextEditor::keyPressEvent(QKeyEvent *AEvent)
{
    bool handled = false;
    try {
        handled = TvxKeyboardActions::ProcessDialogKey(this, AEvent->key(), AEvent->modifiers());
        if (!handled && !Options()->ReadOnly()) {
            const QString text = AEvent->text();
            if (!text.isEmpty() && !text.at(0).isNull() && text.at(0).category() != QChar::Other_Control) {
                InsertString(text);
                handled = true;
            }
        }
    } catch (const std::exception &E) {
        HandleError(QString::fromUtf8(E.what()));
        handled = true;
    }
    if (handled)
        AEvent->accept();
    else
        QAbstractScrollArea::keyPressEvent(AEvent);
}

void TvxTextEditor::inputMethodEvent(QInputMethodEvent *AEvent)
{
    if (!AEvent->commitString().isEmpty() && !Options()->ReadOnly()) {
        try {
            InsertString(AEvent->commitString());
        } catch (const std::exception &E) {
            HandleError(QString::fromUtf8(E.what()));
        }
    }
    AEvent->accept();
}

void TvxTextEditor::mousePressEvent(QMouseEvent *AEvent)
{
    try {
        const QPoint pos = AEvent->position().toPoint();
        if (pos.x() < Gutter()->Width()) {
            for (int i = 0; i < Gutter()->RegionCount(); ++i)
                if (Gutter()->Regions(i)->Visible() &&
                    Gutter()->Regions(i)->MouseDown(AEvent->button(), AEvent->modifiers(), pos.x(), pos.y()))
                    break;
            return;
        }
        if (AEvent->button() == Qt::LeftButton) {
            const TvxTextLocation location = GetCharLocationFromPoint(pos);
            const qint32 offset = VisualLocationToOffset(location);
            if (AEvent->modifiers() & Qt::ShiftModifier)
                SetSelectionEnd(offset);
            else
                SetSelection(offset, offset);
        }
    } catch (const std::exception &E) {
        HandleError(QString::fromUtf8(E.what()));
    }
}

void TvxTextEditor::mouseMoveEvent(QMouseEvent *AEvent)
{
    try {
        const QPoint pos = AEvent->position().toPoint();
        UpdateHoverLine();
        if (pos.x() < Gutter()->Width()) {
            for (int i = 0; i < Gutter()->RegionCount(); ++i)
                if (Gutter()->Regions(i)->Visible() && Gutter()->Regions(i)->MouseMove(AEvent->modifiers(), pos.x(), pos.y()))
                    return;
        }
        if (RegionFolding())
            RegionFolding()->SetActiveRegionControl(nullptr);
        if (AEvent->buttons() & Qt::LeftButton)
            SetSelectionEnd(VisualLocationToOffset(GetCharLocationFromPoint(pos)));
    } catch (const std::exception &E) {
        HandleError(QString::fromUtf8(E.what()));
    }
}

void TvxTextEditor::mouseReleaseEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
}

void TvxTextEditor::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    mousePressEvent(AEvent);
}

void TvxTextEditor::wheelEvent(QWheelEvent *AEvent)
{
    QAbstractScrollArea::wheelEvent(AEvent);
}

void TvxTextEditor::dragEnterEvent(QDragEnterEvent *AEvent)
{
    if (!Options()->ReadOnly() && AEvent->mimeData()->hasText())
        AEvent->acceptProposedAction();
}

void TvxTextEditor::dragMoveEvent(QDragMoveEvent *AEvent)
{
    if (!Options()->ReadOnly() && AEvent->mimeData()->hasText())
        AEvent->acceptProposedAction();
}

void TvxTextEditor::dragLeaveEvent(QDragLeaveEvent *AEvent)
{
    AEvent->accept();
}

void TvxTextEditor::dropEvent(QDropEvent *AEvent)
{
    try {
        if (Options()->ReadOnly() || !AEvent->mimeData()->hasText())
            return;
        const qint32 offset = VisualLocationToOffset(GetCharLocationFromPoint(AEvent->position().toPoint()));
        SetSelection(offset, offset);
        InsertString(AEvent->mimeData()->text());
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
    } catch (const std::exception &E) {
        HandleError(QString::fromUtf8(E.what()));
    }
}

void TvxTextEditor::contextMenuEvent(QContextMenuEvent *AEvent)
{
    if (QMenu *menu = GetPopupMenu())
        menu->popup(AEvent->globalPos());
}

QMenu *TvxTextEditor::GetPopupMenu()
{
    if (fHostPopupMenu)
        return fHostPopupMenu;
    if (!fPopupMenu)
        fPopupMenu = CreatePopupMenu();
    return fPopupMenu;
}

QMenu *TvxTextEditor::CreatePopupMenu()
{
    return nullptr;
}

bool TvxTextEditor::CanAcceptDragSource(const QObject *ASource) const
{
    return qobject_cast<const TvxTextEditor *>(ASource) != nullptr;
}

QRect TvxTextEditor::CaretRect() const
{
    const QPoint point = VisualLocationToPoint(Caret()->Line(), Caret()->Column()) - Origin();
    return QRect(point.x(), point.y(), 2, FontHeight());
}

void TvxTextEditor::PaintCaret(QPainter &APainter)
{
    if (!fCaretVisible || IsUpdating())
        return;
    const QRect rect = CaretRect();
    if (rect.left() < Gutter()->Width())
        return;
    APainter.fillRect(rect, palette().color(QPalette::Text));
}

void TvxTextEditor::CreateCaret()
{
    fCaretVisible = true;
}

void TvxTextEditor::DestroyCaret()
{
    fCaretVisible = false;
}
