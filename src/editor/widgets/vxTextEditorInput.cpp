// Input of the text editor control: keys, the caret, the mouse, drag and
// drop and the context menu. Keys go through the key map first; typed
// characters are inserted unless the editor is read-only. The mouse and
// drops go to the editor's mouse controller (vxTextEditorMouse).

#include "editor/vxKeyboardActions.h"
#include "editor/widgets/vxTextEditor.h"
#include "editor/widgets/vxTextEditorPopupMenu.h"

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
    // Tab and Backtab never go on to the parent, which would move the focus.
    if (handled || AEvent->key() == Qt::Key_Tab || AEvent->key() == Qt::Key_Backtab)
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

// Runs a handler body; an error goes to the editor's error event.
template <typename F>
static void GuardedInput(TvxTextEditor *AEditor, F ABody)
{
    try {
        ABody();
    } catch (const std::exception &E) {
        AEditor->HandleError(QString::fromUtf8(E.what()));
    }
}

TvxTextEditorMouse *TvxTextEditor::Mouse()
{
    if (!fMouse)
        fMouse = std::make_unique<TvxTextEditorMouse>(this);
    return fMouse.get();
}

void TvxTextEditor::mousePressEvent(QMouseEvent *AEvent)
{
    GuardedInput(this, [&] { Mouse()->MousePress(AEvent); });
    AEvent->accept();
}

void TvxTextEditor::mouseMoveEvent(QMouseEvent *AEvent)
{
    GuardedInput(this, [&] { Mouse()->MouseMove(AEvent); });
    AEvent->accept();
}

void TvxTextEditor::mouseReleaseEvent(QMouseEvent *AEvent)
{
    GuardedInput(this, [&] { Mouse()->MouseRelease(AEvent); });
    AEvent->accept();
}

void TvxTextEditor::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    GuardedInput(this, [&] { Mouse()->MouseDoubleClick(AEvent); });
    AEvent->accept();
}

void TvxTextEditor::wheelEvent(QWheelEvent *AEvent)
{
    // The bars are ours to move: the scroll area's own wheel handling would
    // scroll a second time.
    bool handled = false;
    GuardedInput(this, [&] { handled = Mouse()->Wheel(AEvent); });
    if (!handled)
        AEvent->ignore();
}

void TvxTextEditor::dragEnterEvent(QDragEnterEvent *AEvent)
{
    GuardedInput(this, [&] { Mouse()->DragEnter(AEvent); });
}

void TvxTextEditor::dragMoveEvent(QDragMoveEvent *AEvent)
{
    GuardedInput(this, [&] { Mouse()->DragMove(AEvent); });
}

void TvxTextEditor::dragLeaveEvent(QDragLeaveEvent *AEvent)
{
    AEvent->accept();
}

void TvxTextEditor::dropEvent(QDropEvent *AEvent)
{
    GuardedInput(this, [&] { Mouse()->Drop(AEvent); });
}

void TvxTextEditor::contextMenuEvent(QContextMenuEvent *AEvent)
{
    GuardedInput(this, [&] {
        if (QMenu *menu = GetPopupMenu())
            vxPopupTextEditorMenu(menu, AEvent->globalPos());
    });
    AEvent->accept();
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
    return vxCreateTextEditorPopupMenu(this);
}

bool TvxTextEditor::CanAcceptDragSource(const QObject *ASource) const
{
    return qobject_cast<const TvxTextEditor *>(ASource) != nullptr;
}

// --- caret ---------------------------------------------------------------------------

TvxTextEditorCaret *TvxTextEditor::CaretView()
{
    if (!fCaretView)
        fCaretView = new TvxTextEditorCaret(viewport());
    return fCaretView;
}

QRect TvxTextEditor::CaretRect() const
{
    const QPoint point = LogicalToClient(VisualLocationToPoint(Caret()->Line(), Caret()->Column()) - Origin());
    const int width = fCaretView ? fCaretView->Width() : 2;
    return QRect(point.x() - width / 2, point.y(), width, std::max(FontHeight() - 1, 1));
}

void TvxTextEditor::PaintCaret(QPainter &APainter)
{
    // The caret follows every move, scroll, resize and font change here: each
    // of them repaints the viewport.
    TvxTextEditorCaret *caret = CaretView();
    caret->SetFontHeight(FontHeight());
    const QRect area = ClientTextRect();
    const bool allowed = fCaretVisible && !IsUpdating() && hasFocus();
    caret->Place(LogicalToClient(VisualLocationToPoint(Caret()->Line(), Caret()->Column()) - Origin()), allowed, area);
    caret->Paint(APainter);
}

void TvxTextEditor::CreateCaret()
{
    fCaretVisible = true;
}

void TvxTextEditor::DestroyCaret()
{
    fCaretVisible = false;
    CaretView()->Dispose();
}
