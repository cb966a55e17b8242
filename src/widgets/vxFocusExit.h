#pragma once
// When the keyboard focus leaves a control: it moves to another control of
// the same form. The form is the control's window, or, inside a
// multiple-document area, the document window's own widget. The control's
// own windows and pop-ups (a dialog, a drop-down list, a menu), other
// windows, and the window being deactivated are not leaving it: the control
// stays its form's focus, and it is left only when the focus next lands on
// another control of its form, coming from wherever it was in between.
//
//     new TvxFocusExitWatcher(editor, [this] { EditorExited(); });
//
// The watcher is a child of the control and goes with it.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class TvxFocusExitWatcher : public QObject
{
    Q_OBJECT

public:
    TvxFocusExitWatcher(QWidget *AControl, std::function<void()> AOnExit);

    // The form AWidget belongs to: its window, or in a multiple-document area
    // the widget of its document window.
    static QWidget *FormOf(const QWidget *AWidget);
    // True when the focus moving to ANewFocus leaves AControl, which holds
    // the focus of its form: ANewFocus is another control of that form.
    static bool LeavesControl(const QWidget *AControl, const QWidget *ANewFocus);

    // True from the focus entering the control until it is left.
    bool Entered() const { return fEntered; }

private:
    void FocusChanged(QWidget *AOld, QWidget *ANew);

    QPointer<QWidget> fControl;
    std::function<void()> fOnExit;
    bool fEntered = false;
};
