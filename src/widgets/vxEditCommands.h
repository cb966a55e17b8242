#pragma once
// The standard edit commands (cut, copy, paste, select all) on the control
// that has the keyboard focus, through what that control offers: a line
// edit (also the one inside a spin box, a date editor or an editable combo
// box, as in a grid's cell editor), a rich or plain text edit, or a control
// that implements IvxEditCommandTarget (the text editor). Each command is
// enabled as the control allows it: cut with a selection in a writable
// control, copy with a selection, paste with text on the clipboard in a
// writable control, select all with text.
//
//     auto *edit = new TvxEditActions(window, cut, copy, paste, selectAll);
//
// keeps the four actions enabled for the focused control and runs each on it.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QWidget;

enum class TvxEditCommand { Cut, Copy, Paste, SelectAll };

// A control that answers the edit commands itself.
class IvxEditCommandTarget
{
public:
    virtual ~IvxEditCommandTarget() = default;
    virtual bool CanEditCommand(TvxEditCommand ACommand) const = 0;
    virtual void RunEditCommand(TvxEditCommand ACommand) = 0;
    // Calls AHandler (in AContext) whenever what the commands may do changed:
    // the text, the selection or the read-only state.
    virtual QMetaObject::Connection ConnectEditStateChanged(QObject *AContext, std::function<void()> AHandler) = 0;
};

// The control the commands act on for the focus widget AFocus (nil: none).
QWidget *vxEditCommandTarget(QWidget *AFocus);
bool vxCanEditCommand(QWidget *ATarget, TvxEditCommand ACommand);
// Runs the command on ATarget when it allows it; false when it did not.
bool vxRunEditCommand(QWidget *ATarget, TvxEditCommand ACommand);

// Four actions kept for the focused control.
class TvxEditActions : public QObject
{
    Q_OBJECT

public:
    TvxEditActions(QObject *AParent, QAction *ACut, QAction *ACopy, QAction *APaste, QAction *ASelectAll);

    // Runs ACommand on the focused control.
    void Run(TvxEditCommand ACommand);
    // Enables the actions for the focused control.
    void Update();
    QWidget *Target() const { return fTarget; }

private:
    void FocusChanged();
    QAction *Action(TvxEditCommand ACommand) const;

    QAction *fActions[4];
    QPointer<QWidget> fTarget;
    QList<QMetaObject::Connection> fTargetConnections;
};
