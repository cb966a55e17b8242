/*
 * Follows the application's focus changes and calls fOnExit when the focus goes from a control to
 * another one of the same form. fEntered remembers the visit across stays in other windows.
 */
#include "widgets/vxFocusExit.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>

TvxFocusExitWatcher::TvxFocusExitWatcher(QWidget *AControl, std::function<void()> AOnExit)
    : QObject(AControl), fControl(AControl), fOnExit(std::move(AOnExit))
{
    // The control may already hold the focus, and no signal will report that.
    const QWidget *focus = QApplication::focusWidget();
    fEntered = focus && (focus == AControl || AControl->isAncestorOf(focus));
    connect(qApp, &QApplication::focusChanged, this, &TvxFocusExitWatcher::FocusChanged);
}

QWidget *TvxFocusExitWatcher::FormOf(const QWidget *AWidget)
{
    auto *w = const_cast<QWidget *>(AWidget);
    while (w && !w->isWindow()) {
        // The search stops below the QMdiSubWindow, so two documents in one main window count as
        // different forms.
        if (qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
        w = w->parentWidget();
    }
    return w;
}

bool TvxFocusExitWatcher::LeavesControl(const QWidget *AControl, const QWidget *ANewFocus)
{
    if (!AControl || !ANewFocus || ANewFocus == AControl || AControl->isAncestorOf(ANewFocus))
        return false;
    return FormOf(ANewFocus) == FormOf(AControl);
}

void TvxFocusExitWatcher::FocusChanged(QWidget *, QWidget *ANew)
{
    QWidget *control = fControl;
    if (!control || !ANew)
        return;
    if (ANew == control || control->isAncestorOf(ANew)) {
        fEntered = true;
        return;
    }
    if (!fEntered || !LeavesControl(control, ANew))
        return;
    // Cleared before the call, because fOnExit may move the focus and bring control back here.
    fEntered = false;
    if (fOnExit)
        fOnExit();
}
