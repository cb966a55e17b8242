/*
 * Finds the control that the edit commands act on, asks it what it allows and runs the commands on
 * it. vxEditCommandTarget() maps the focus widget to a target, vxCanEditCommand() judges a command
 * for that target, and vxRunEditCommand() asks it before acting. TvxEditActions ties these to four
 * actions: a focus change picks the target and connects to its change signals, and those signals,
 * like the clipboard's, lead to Update().
 */
#include "widgets/vxEditCommands.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// mimeData() can be null, and an empty text counts as no text.
bool ClipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

// Cut and copy need the normal echo mode, so that a password field does not put its hidden text on
// the clipboard; paste and select all stay available there.
bool CanLineEdit(const QLineEdit *AEdit, TvxEditCommand ACommand)
{
    const bool shown = AEdit->echoMode() == QLineEdit::Normal;
    switch (ACommand) {
    case TvxEditCommand::Cut:
        return shown && AEdit->hasSelectedText() && !AEdit->isReadOnly();
    case TvxEditCommand::Copy:
        return shown && AEdit->hasSelectedText();
    case TvxEditCommand::Paste:
        return !AEdit->isReadOnly() && ClipboardHasText();
    case TvxEditCommand::SelectAll:
        return !AEdit->text().isEmpty();
    }
    return false;
}

// A template because QTextEdit and QPlainTextEdit offer the same methods without a common base
// that declares them. Paste is left to canPaste(), since a rich text edit can take more than plain
// text.
template <typename TEdit>
bool CanTextEdit(const TEdit *AEdit, TvxEditCommand ACommand)
{
    switch (ACommand) {
    case TvxEditCommand::Cut:
        return AEdit->textCursor().hasSelection() && !AEdit->isReadOnly();
    case TvxEditCommand::Copy:
        return AEdit->textCursor().hasSelection();
    case TvxEditCommand::Paste:
        return !AEdit->isReadOnly() && AEdit->canPaste();
    case TvxEditCommand::SelectAll:
        return !AEdit->document()->isEmpty();
    }
    return false;
}

template <typename TEdit>
void RunOn(TEdit *AEdit, TvxEditCommand ACommand)
{
    switch (ACommand) {
    case TvxEditCommand::Cut:
        AEdit->cut();
        break;
    case TvxEditCommand::Copy:
        AEdit->copy();
        break;
    case TvxEditCommand::Paste:
        AEdit->paste();
        break;
    case TvxEditCommand::SelectAll:
        AEdit->selectAll();
        break;
    }
}

} // namespace

QWidget *vxEditCommandTarget(QWidget *AFocus)
{
    if (!AFocus)
        return nullptr;
    if (qobject_cast<QLineEdit *>(AFocus))
        return AFocus;
    if (auto *combo = qobject_cast<QComboBox *>(AFocus))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    // The spin box's own lineEdit() is protected, so its editor is looked up as a child. Date and
    // time editors come this way too.
    if (qobject_cast<QAbstractSpinBox *>(AFocus))
        return AFocus->findChild<QLineEdit *>();
    // A scroll area's viewport may hold the focus for its editor.
    for (QWidget *w = AFocus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (dynamic_cast<IvxEditCommandTarget *>(w) || qobject_cast<QTextEdit *>(w) ||
            qobject_cast<QPlainTextEdit *>(w))
            return w;
        // The parent of AFocus is looked at in any case, which covers a viewport; the climb goes
        // further only through widgets whose focus proxy is AFocus. A control nested deeper inside
        // an editor is thus not taken for that editor.
        if (w != AFocus && w->focusProxy() != AFocus)
            break;
    }
    return nullptr;
}

bool vxCanEditCommand(QWidget *ATarget, TvxEditCommand ACommand)
{
    if (!ATarget || !ATarget->isEnabled())
        return false;
    // The interface comes before the Qt classes, so a control that implements it answers for
    // itself even if it is also a Qt editor.
    if (auto *target = dynamic_cast<IvxEditCommandTarget *>(ATarget))
        return target->CanEditCommand(ACommand);
    if (auto *edit = qobject_cast<QLineEdit *>(ATarget))
        return CanLineEdit(edit, ACommand);
    if (auto *edit = qobject_cast<QTextEdit *>(ATarget))
        return CanTextEdit(edit, ACommand);
    if (auto *edit = qobject_cast<QPlainTextEdit *>(ATarget))
        return CanTextEdit(edit, ACommand);
    return false;
}

// True means that the command was allowed and passed on, not that the control changed anything.
bool vxRunEditCommand(QWidget *ATarget, TvxEditCommand ACommand)
{
    if (!vxCanEditCommand(ATarget, ACommand))
        return false;
    if (auto *target = dynamic_cast<IvxEditCommandTarget *>(ATarget))
        target->RunEditCommand(ACommand);
    else if (auto *edit = qobject_cast<QLineEdit *>(ATarget))
        RunOn(edit, ACommand);
    else if (auto *edit = qobject_cast<QTextEdit *>(ATarget))
        RunOn(edit, ACommand);
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(ATarget))
        RunOn(edit, ACommand);
    return true;
}

// The order of fActions must match TvxEditCommand, whose values index it in Action() and Update().
// An action may be null; Update() skips it.
TvxEditActions::TvxEditActions(QObject *AParent, QAction *ACut, QAction *ACopy, QAction *APaste,
                               QAction *ASelectAll)
    : QObject(AParent), fActions{ACut, ACopy, APaste, ASelectAll}
{
    connect(qApp, &QApplication::focusChanged, this, &TvxEditActions::FocusChanged);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TvxEditActions::Update);
    // focusChanged reports later changes only, so the present focus is read here.
    FocusChanged();
}

QAction *TvxEditActions::Action(TvxEditCommand ACommand) const
{
    return fActions[int(ACommand)];
}

void TvxEditActions::Run(TvxEditCommand ACommand)
{
    // The focus may have changed without a notice this object saw (a cell
    // editor made and focused in one go): the target is looked up again.
    FocusChanged();
    vxRunEditCommand(fTarget, ACommand);
    Update();
}

// Keeping the last control depends on fTarget still being set: it is a QPointer and turns null
// when the control is destroyed, and the target is then looked up afresh.
void TvxEditActions::FocusChanged()
{
    QWidget *focus = QApplication::focusWidget();
    // The menu bar taking the keys, or no focus at all (the window deactivated),
    // keeps the last control: the Edit menu acts on it.
    if ((!focus || qobject_cast<QMenuBar *>(focus) || qobject_cast<QMenu *>(focus)) && fTarget) {
        Update();
        return;
    }
    QWidget *target = vxEditCommandTarget(focus);
    if (target != fTarget) {
        // Without this the previous control would go on triggering Update(), and coming back to it
        // would connect it twice.
        for (const QMetaObject::Connection &c : std::as_const(fTargetConnections))
            disconnect(c);
        fTargetConnections.clear();
        fTarget = target;
        if (auto *t = dynamic_cast<IvxEditCommandTarget *>(target)) {
            fTargetConnections << t->ConnectEditStateChanged(this, [this] { Update(); });
        } else if (auto *edit = qobject_cast<QLineEdit *>(target)) {
            fTargetConnections << connect(edit, &QLineEdit::selectionChanged, this, &TvxEditActions::Update)
                               << connect(edit, &QLineEdit::textChanged, this, &TvxEditActions::Update);
        } else if (auto *edit = qobject_cast<QTextEdit *>(target)) {
            fTargetConnections << connect(edit, &QTextEdit::selectionChanged, this, &TvxEditActions::Update)
                               << connect(edit, &QTextEdit::textChanged, this, &TvxEditActions::Update);
        } else if (auto *edit = qobject_cast<QPlainTextEdit *>(target)) {
            fTargetConnections << connect(edit, &QPlainTextEdit::selectionChanged, this, &TvxEditActions::Update)
                               << connect(edit, &QPlainTextEdit::textChanged, this, &TvxEditActions::Update);
        }
    }
    Update();
}

void TvxEditActions::Update()
{
    // The bound is both the size of fActions and the number of commands. With no target,
    // vxCanEditCommand() is false and the actions are disabled.
    for (int i = 0; i < 4; ++i)
        if (fActions[i])
            fActions[i]->setEnabled(vxCanEditCommand(fTarget, TvxEditCommand(i)));
}
