/*
 * Supplies the ready-made edit, search and line actions that a host puts in menus and toolbars,
 * and keeps them enabled or disabled for whatever holds the focus. One shared updater calls Update
 * on the registered actions. Update climbs from the focused widget to the nearest one the action
 * handles and lets UpdateTarget set the enabled state. Triggering an action runs Execute, which
 * looks the target up and tests the state again before ExecuteTarget does the work. Editors get a
 * TvxKeyboardActions command; cut, copy, paste and select all also work on the Qt edit boxes
 * through their own slots.
 */
#include "editor/widgets/vxTextEditorActions.h"

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "editor/vxKeyboardActions.h"
#include "editor/vxTextEditorModel.h"
#include "editor/vxTextHelpers.h"
#include "editor/widgets/vxTextEditor.h"
#include "widgets/vxEventGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Keeps every live action up to date: at once when the focus moves, and on a
// short timer otherwise (selection, undo state and clipboard change without a
// signal the actions could follow).
class TActionUpdater : public QObject
{
public:
    // Made on first use; null without an application object.
    static TActionUpdater *Instance()
    {
        // The application object owns the updater, and the QPointer in Slot turns null when it is
        // destroyed, so a later application object gets a new updater rather than a dangling
        // pointer.
        if (!Slot() && QCoreApplication::instance())
            Slot() = new TActionUpdater(QCoreApplication::instance());
        return Slot();
    }
    // Does not create an updater. The action destructor uses it, so that an action freed after the
    // updater has gone does not bring up a new one just to leave it.
    static TActionUpdater *Existing() { return Slot(); }

    // The timer runs only while at least one action is registered: the first Add starts it and the
    // Remove that empties the list stops it.
    void Add(TvxBaseTextEditorAction *AAction)
    {
        fActions.push_back(AAction);
        if (!fTimer.isActive())
            fTimer.start();
    }
    void Remove(TvxBaseTextEditorAction *AAction)
    {
        // Compares addresses only. UpdateAll relies on the entry being gone from here to notice
        // that an action was freed during its walk.
        std::erase(fActions, AAction);
        if (fActions.empty())
            fTimer.stop();
    }

private:
    static QPointer<TActionUpdater> &Slot()
    {
        static QPointer<TActionUpdater> instance;
        return instance;
    }

    explicit TActionUpdater(QObject *AParent) : QObject(AParent)
    {
        // In milliseconds, so a change without a focus move shows in the actions after about a
        // seventh of a second at the latest while the event loop is free.
        fTimer.setInterval(150);
        connect(&fTimer, &QTimer::timeout, this, [this] { UpdateAll(false); });
        // The focus signal exists only in a QApplication. Under a plain core or GUI application
        // the cast gives null and the timer alone drives the updates.
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            connect(app, &QApplication::focusChanged, this, [this] { UpdateAll(true); });
    }

    // AAll: every action (the focus moved); otherwise those a person can see
    // or reach by a shortcut. A menu brings its own actions up to date when it
    // opens, so the actions of a closed menu are left alone.
    void UpdateAll(bool AAll)
    {
        // An update may free an action (a host's handler): walk a copy.
        const std::vector<TvxBaseTextEditorAction *> actions = fActions;
        // The search in the live list comes before the action is touched: a pointer whose action
        // was freed by an earlier update is still in the copy but no longer in fActions, and InUse
        // or Update would read freed memory.
        for (TvxBaseTextEditorAction *action : actions)
            if (std::find(fActions.begin(), fActions.end(), action) != fActions.end()
                && (AAll || InUse(action)))
                action->Update();
    }

    static bool InUse(const QAction *AAction)
    {
        // A shortcut works without a visible widget, but Qt ignores it on a disabled action, so
        // the state must stay current even when the action shows nowhere.
        if (!AAction->shortcut().isEmpty())
            return true;
        // The associated objects are the widgets the action was added to, such as tool bars, tool
        // buttons and menus. One visible widget is enough; an action without a shortcut that sits
        // only in a closed menu yields false.
        const QList<QObject *> objects = AAction->associatedObjects();
        return std::any_of(objects.begin(), objects.end(), [](QObject *AObject) {
            const auto *widget = qobject_cast<QWidget *>(AObject);
            return widget && widget->isVisible();
        });
    }

    // Not owned. Each action enters in its constructor and leaves in its destructor.
    std::vector<TvxBaseTextEditorAction *> fActions;
    QTimer fTimer;
};

QWidget *FocusedWidget()
{
    // Null when no widget has the focus or when the application is not a QApplication; the callers
    // treat both as having no target.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::focusWidget() : nullptr;
}

bool ClipboardHasText()
{
    // The clipboard may offer no data object at all, and it may offer text that is empty. Both
    // count as nothing to paste.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

// An error of an action goes to the editor's error event, or for another
// target to the application's error handler; never through the event loop.
// Call it inside a catch block.
void ReportError(QObject *ATarget) noexcept
{
    // HandleError may itself throw, as it can run a host's handler. That second exception ends
    // with the inner catch, the first one is current again, and the code falls through to the
    // general handler. Nothing may leave this function: it is noexcept, so an escaping exception
    // would end the program.
    if (auto *editor = dynamic_cast<TvxTextEditor *>(ATarget)) {
        try {
            editor->HandleError(CurrentExceptionMessage());
            return;
        } catch (...) {
        }
    }
    HandleEventException();
}

void RunCommand(TvxTextEditorModel *AEditor, TvxEditorCommand ACommand)
{
    // A null editor is skipped silently, so the callers can pass the result of EditorOf straight
    // in.
    if (AEditor)
        ACommand(AEditor);
}

TvxTextEditorModel *Editor(QObject *ATarget)
{
    return TvxBaseTextEditorAction::EditorOf(ATarget);
}

bool HasText(QObject *ATarget)
{
    // False for a target that is not an editor, so the edit boxes need EditBoxHasText instead.
    TvxTextEditorModel *editor = Editor(ATarget);
    return editor && editor->Document()->TextLength() > 0;
}

bool HasSelection(QObject *ATarget)
{
    // Also false for an edit box; EditBoxHasSelection is its counterpart.
    TvxTextEditorModel *editor = Editor(ATarget);
    return editor && editor->HasSelection();
}

// Focused, writable and holding text: the rule of the line and replace actions.
bool EditableWithText(QObject *ATarget)
{
    return TvxBaseTextEditorAction::IsFocused(ATarget) && !TvxBaseTextEditorAction::IsReadOnly(ATarget)
        && HasText(ATarget);
}

} // namespace

// --- base ------------------------------------------------------------------------

TvxBaseTextEditorAction::TvxBaseTextEditorAction(QObject *AOwner) : QAction(AOwner)
{
    // Stays disabled until an update finds a target that allows it.
    setEnabled(false);
    // The base does not load the texts itself: a virtual call from this constructor would not
    // reach the derived ReadLocalizedTexts. Each concrete action therefore calls it in its own
    // constructor, and this registration covers later changes of the language.
    TextEditorLocalizer()->RegisterLocalizeNotification(this, &TvxBaseTextEditorAction::Localize);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
    // Add only stores the pointer and calls nothing on the action, whose derived part is not
    // constructed yet. Without an application object there is no updater, and the state changes
    // only when Update or Execute is called.
    if (TActionUpdater *updater = TActionUpdater::Instance())
        updater->Add(this);
}

TvxBaseTextEditorAction::~TvxBaseTextEditorAction()
{
    // Leaves the updater first, so that it holds no pointer to an action that is being taken
    // apart.
    if (TActionUpdater *updater = TActionUpdater::Existing())
        updater->Remove(this);
    // Must name the same object and method as the registration in the constructor.
    TextEditorLocalizer()->UnregisterLocalizeNotification(this, &TvxBaseTextEditorAction::Localize);
}

void TvxBaseTextEditorAction::Localize(QObject *ASender)
{
    Q_UNUSED(ASender);
    ReadLocalizedTexts();
}

void TvxBaseTextEditorAction::SetHint(const QString &AValue)
{
    // A hint has a short and a long part, split at the first bar. "Cut|Cut selection to clipboard"
    // gives the tool tip "Cut" and the status tip "Cut selection to clipboard"; a hint without a
    // bar serves as both.
    fHint = AValue;
    const qsizetype bar = AValue.indexOf(u'|');
    setToolTip(bar < 0 ? AValue : AValue.left(bar));
    setStatusTip(bar < 0 ? AValue : AValue.mid(bar + 1));
}

void TvxBaseTextEditorAction::SetTexts(const QString &ACaption, const QString &AHint)
{
    setText(ACaption);
    SetHint(AHint);
}

TvxTextEditorModel *TvxBaseTextEditorAction::EditorOf(QObject *ATarget)
{
    // A cast across the class: TvxTextEditor has the widget and the model as separate bases, so
    // the run-time type has to be consulted to get from one to the other. Null for a null target
    // or for an object that is no editor.
    return dynamic_cast<TvxTextEditorModel *>(ATarget);
}

bool TvxBaseTextEditorAction::HandlesTarget(QObject *ATarget) const
{
    // By default an action accepts editors only; the generic base widens this to edit boxes.
    return EditorOf(ATarget) != nullptr;
}

bool TvxBaseTextEditorAction::IsFocused(QObject *ATarget)
{
    // The target counts as focused when the focus is in one of its children too, which matches how
    // FindTarget climbs. A target that is not a widget is never focused.
    auto *target = qobject_cast<QWidget *>(ATarget);
    QWidget *focused = FocusedWidget();
    return target && focused && (focused == target || target->isAncestorOf(focused));
}

bool TvxBaseTextEditorAction::IsReadOnly(QObject *ATarget)
{
    // Tests the editor first and then the three Qt classes one by one, as they share no base class
    // that declares isReadOnly. An object of another kind is reported as writable, so callers must
    // check the kind of target themselves.
    if (TvxTextEditorModel *editor = EditorOf(ATarget))
        return editor->Options()->ReadOnly();
    if (auto *edit = qobject_cast<QLineEdit *>(ATarget))
        return edit->isReadOnly();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(ATarget))
        return edit->isReadOnly();
    if (auto *edit = qobject_cast<QTextEdit *>(ATarget))
        return edit->isReadOnly();
    return false;
}

QObject *TvxBaseTextEditorAction::FindTarget() const
{
    // The focus may sit in a part of the target (a scroll area's viewport).
    for (QWidget *widget = FocusedWidget(); widget; widget = widget->parentWidget()) {
        // The innermost match wins. The test comes before the window check, so a window that is
        // itself a target is still found.
        if (HandlesTarget(widget))
            return widget;
        // The parent of a dialog can be the window that opened it. Stopping here keeps an action
        // used in the dialog from reaching an editor behind it.
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

// The result says whether a target was found, not whether the action ended up enabled.
bool TvxBaseTextEditorAction::Update()
{
    QObject *target = FindTarget();
    if (!target) {
        setEnabled(false);
        return false;
    }
    UpdateTarget(target);
    return true;
}

// The target and the state are worked out afresh, because the last timer update may be out of date
// by now: the selection may have gone or the text become read-only. False means that nothing was
// run. True means that ExecuteTarget was called, even if it threw and the error was reported.
bool TvxBaseTextEditorAction::Execute()
{
    QObject *target = FindTarget();
    if (!target) {
        setEnabled(false);
        return false;
    }
    UpdateTarget(target);
    if (!isEnabled())
        return false;
    try {
        ExecuteTarget(target);
    } catch (...) {
        // An exception must stop here, as this runs from a signal handler and Qt does not support
        // exceptions passing through its signal delivery.
        ReportError(target);
    }
    return true;
}

// --- generic base ----------------------------------------------------------------

bool TvxBaseGenericTextEditorAction::IsEditBox(QObject *ATarget)
{
    // The classes must be listed singly: QPlainTextEdit does not derive from QTextEdit, nor the
    // other way round.
    return qobject_cast<QLineEdit *>(ATarget) || qobject_cast<QPlainTextEdit *>(ATarget)
        || qobject_cast<QTextEdit *>(ATarget);
}

bool TvxBaseGenericTextEditorAction::HandlesTarget(QObject *ATarget) const
{
    // Editors stay accepted, so every generic action has to branch between the two kinds in
    // UpdateTarget and ExecuteTarget.
    return TvxBaseTextEditorAction::HandlesTarget(ATarget) || IsEditBox(ATarget);
}

bool TvxBaseGenericTextEditorAction::EditBoxHasSelection(QObject *ATarget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(ATarget))
        return edit->hasSelectedText();
    // The two multi-line boxes keep the selection in their text cursor; only QLineEdit answers
    // directly. An unknown target has no selection.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(ATarget))
        return edit->textCursor().hasSelection();
    if (auto *edit = qobject_cast<QTextEdit *>(ATarget))
        return edit->textCursor().hasSelection();
    return false;
}

bool TvxBaseGenericTextEditorAction::EditBoxHasText(QObject *ATarget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(ATarget))
        return !edit->text().isEmpty();
    // Asks the document, which avoids building the whole text as a string on each timer update.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(ATarget))
        return !edit->document()->isEmpty();
    if (auto *edit = qobject_cast<QTextEdit *>(ATarget))
        return !edit->document()->isEmpty();
    return false;
}

namespace {

// The clipboard and select-all operations of an edit box.
template <typename F>
void WithEditBox(QObject *ATarget, F AOperation)
{
    // AOperation is a generic lambda, compiled once for each of the three classes, since their
    // cut, copy, paste and selectAll slots come from no common base. HandlesTarget has already
    // limited the targets, so the last branch marks a programming error.
    if (auto *edit = qobject_cast<QLineEdit *>(ATarget))
        AOperation(edit);
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(ATarget))
        AOperation(edit);
    else if (auto *edit = qobject_cast<QTextEdit *>(ATarget))
        AOperation(edit);
    else
        VX_ASSERT_MSG(false, QStringLiteral("TextEditorActions: the target is neither an editor nor an edit box."));
}

} // namespace

// --- Cut, Copy, Paste, Select All ----------------------------------------------------

TvxTextEditorCutAction::TvxTextEditorCutAction(QObject *AOwner) : TvxBaseGenericTextEditorAction(AOwner)
{
    // Has to happen here and not in the base constructor, where the override is not yet in place.
    ReadLocalizedTexts();
}

void TvxTextEditorCutAction::ReadLocalizedTexts()
{
    // The ampersand marks the access key of the caption, here the "t" of "Cut", and is not shown
    // as text.
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorCutCaption", "Cu&t"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorCutHint", "Cut|Cut selection to clipboard"));
}

void TvxTextEditorCutAction::UpdateTarget(QObject *ATarget)
{
    // The branches differ in how they look for a selection: HasSelection knows only editors,
    // EditBoxHasSelection only the Qt boxes.
    if (EditorOf(ATarget))
        setEnabled(!IsReadOnly(ATarget) && IsFocused(ATarget) && HasSelection(ATarget));
    else
        setEnabled(IsFocused(ATarget) && EditBoxHasSelection(ATarget) && !IsReadOnly(ATarget));
}

void TvxTextEditorCutAction::ExecuteTarget(QObject *ATarget)
{
    if (EditorOf(ATarget))
        RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Cut);
    else
        WithEditBox(ATarget, [](auto *AEdit) { AEdit->cut(); });
}

TvxTextEditorCopyAction::TvxTextEditorCopyAction(QObject *AOwner) : TvxBaseGenericTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorCopyAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorCopyCaption", "&Copy"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorCopyHint", "Copy|Copy selection to clipboard"));
}

void TvxTextEditorCopyAction::UpdateTarget(QObject *ATarget)
{
    if (EditorOf(ATarget)) {
        // Copying changes nothing, so a read-only editor allows it, unlike Cut.
        setEnabled(IsFocused(ATarget) && HasSelection(ATarget));
    } else {
        const auto *widget = qobject_cast<QWidget *>(ATarget);
        // IsFocused comes first because it is false for a target that is no widget, so the null
        // pointer is not followed. A box squeezed to zero width or height does not offer Copy.
        setEnabled(IsFocused(ATarget) && EditBoxHasSelection(ATarget) && widget->width() > 0
                   && widget->height() > 0);
    }
}

void TvxTextEditorCopyAction::ExecuteTarget(QObject *ATarget)
{
    if (EditorOf(ATarget))
        RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Copy);
    else
        WithEditBox(ATarget, [](auto *AEdit) { AEdit->copy(); });
}

TvxTextEditorPasteAction::TvxTextEditorPasteAction(QObject *AOwner) : TvxBaseGenericTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorPasteAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorPasteCaption", "&Paste"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorPasteHint", "Paste|Paste clipboard to current position"));
}

void TvxTextEditorPasteAction::UpdateTarget(QObject *ATarget)
{
    // The editor decides through its own CanPaste, while for an edit box the clipboard must hold
    // text: with only a picture on it, Paste stays disabled there.
    if (TvxTextEditorModel *editor = EditorOf(ATarget))
        setEnabled(!IsReadOnly(ATarget) && IsFocused(ATarget) && editor->CanPaste());
    else
        setEnabled(IsFocused(ATarget) && ClipboardHasText() && !IsReadOnly(ATarget));
}

void TvxTextEditorPasteAction::ExecuteTarget(QObject *ATarget)
{
    if (EditorOf(ATarget))
        RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Paste);
    else
        WithEditBox(ATarget, [](auto *AEdit) { AEdit->paste(); });
}

TvxTextEditorSelectAllAction::TvxTextEditorSelectAllAction(QObject *AOwner)
    : TvxBaseGenericTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorSelectAllAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorSelectAllCaption", "Select &All"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorSelectAllHint", "Select All|Select entire contents of editor"));
}

void TvxTextEditorSelectAllAction::UpdateTarget(QObject *ATarget)
{
    // Depends on there being text, not on a selection, so it is disabled for an empty document.
    if (EditorOf(ATarget))
        setEnabled(!IsReadOnly(ATarget) && HasText(ATarget) && IsFocused(ATarget));
    else
        setEnabled(EditBoxHasText(ATarget) && IsFocused(ATarget));
}

void TvxTextEditorSelectAllAction::ExecuteTarget(QObject *ATarget)
{
    if (EditorOf(ATarget))
        RunCommand(EditorOf(ATarget), &TvxKeyboardActions::SelectAll);
    else
        WithEditBox(ATarget, [](auto *AEdit) { AEdit->selectAll(); });
}

// --- editor-only actions -------------------------------------------------------------

TvxTextEditorUndoAction::TvxTextEditorUndoAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorUndoAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorUndoCaption", "&Undo"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorUndoHint", "Undo|Perform undo if available"));
}

void TvxTextEditorUndoAction::UpdateTarget(QObject *ATarget)
{
    // Used without a null check: this class keeps the base's HandlesTarget, so FindTarget hands
    // over editors only. A direct caller must do the same.
    TvxTextEditorModel *editor = EditorOf(ATarget);
    setEnabled(IsFocused(ATarget) && !IsReadOnly(ATarget) && editor->Document()->CanUndo());
}

void TvxTextEditorUndoAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Undo);
}

TvxTextEditorRedoAction::TvxTextEditorRedoAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorRedoAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorRedoCaption", "&Redo"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorRedoHint", "Redo|Perform redo if available"));
}

void TvxTextEditorRedoAction::UpdateTarget(QObject *ATarget)
{
    TvxTextEditorModel *editor = EditorOf(ATarget);
    // The document keeps the undo and redo state; the editor is not null for the same reason as in
    // the undo action.
    setEnabled(IsFocused(ATarget) && !IsReadOnly(ATarget) && editor->Document()->CanRedo());
}

void TvxTextEditorRedoAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Redo);
}

TvxTextEditorFindAction::TvxTextEditorFindAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorFindAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorFindCaption", "&Find..."),
             VXQB_TEXT("TextEditor", "vxQBTextEditorFindHint", "Find|Finds the specified text"));
}

void TvxTextEditorFindAction::UpdateTarget(QObject *ATarget)
{
    // Searching leaves the text alone, so a read-only editor is accepted; Replace below is
    // stricter.
    setEnabled(IsFocused(ATarget) && HasText(ATarget));
}

void TvxTextEditorFindAction::ExecuteTarget(QObject *ATarget)
{
    // An exception from the command goes up to Execute, which reports it, so the ExecuteTarget
    // methods need no handling of their own.
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Find);
}

TvxTextEditorReplaceAction::TvxTextEditorReplaceAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorReplaceAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorReplaceCaption", "&Replace..."),
             VXQB_TEXT("TextEditor", "vxQBTextEditorReplaceHint", "Replace|Replaces specific text with different text"));
}

void TvxTextEditorReplaceAction::UpdateTarget(QObject *ATarget)
{
    // Needs no selection, only a focused, writable editor that is not empty.
    setEnabled(EditableWithText(ATarget));
}

void TvxTextEditorReplaceAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Replace);
}

TvxTextEditorSearchAgainAction::TvxTextEditorSearchAgainAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorSearchAgainAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorSearchAgainCaption", "Search again"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorSearchAgainHint",
                       "Search again|Searches for the next occurrence of the specified text"));
}

void TvxTextEditorSearchAgainAction::UpdateTarget(QObject *ATarget)
{
    TvxTextEditorModel *editor = EditorOf(ATarget);
    // The order matters: the search string is asked for only once a find controller exists. Until
    // there has been a search text to repeat, the action stays disabled.
    setEnabled(IsFocused(ATarget) && editor->FindControllerExists() && !editor->FindSearchString().isEmpty());
}

void TvxTextEditorSearchAgainAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::SearchAgain);
}

TvxTextEditorMakeLowerAction::TvxTextEditorMakeLowerAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorMakeLowerAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorMakeLowerCaption", "Make lower"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorMakeLowerHint", "Make lower|Convert selection to lowercase"));
}

void TvxTextEditorMakeLowerAction::UpdateTarget(QObject *ATarget)
{
    // The case commands work on the selection, so without one there is nothing to convert and the
    // action is off.
    setEnabled(IsFocused(ATarget) && !IsReadOnly(ATarget) && HasSelection(ATarget));
}

void TvxTextEditorMakeLowerAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::MakeLower);
}

TvxTextEditorMakeUpperAction::TvxTextEditorMakeUpperAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorMakeUpperAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorMakeUpperCaption", "Make upper"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorMakeUpperHint", "Make upper|Convert selection to UPPERCASE"));
}

void TvxTextEditorMakeUpperAction::UpdateTarget(QObject *ATarget)
{
    setEnabled(IsFocused(ATarget) && !IsReadOnly(ATarget) && HasSelection(ATarget));
}

void TvxTextEditorMakeUpperAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::MakeUpper);
}

TvxTextEditorIndentAction::TvxTextEditorIndentAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorIndentAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorIndentCaption", "Indent lines"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorIndentHint",
                       "Indent lines|Increase indentation of selected or current line"));
}

void TvxTextEditorIndentAction::UpdateTarget(QObject *ATarget)
{
    // No selection is asked for, because the command falls back to the current line. The same rule
    // serves Unindent, Comment and Uncomment.
    setEnabled(EditableWithText(ATarget));
}

void TvxTextEditorIndentAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Indent);
}

TvxTextEditorUnindentAction::TvxTextEditorUnindentAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorUnindentAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorUnindentCaption", "Unindent lines"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorUnindentHint",
                       "Unindent lines|Decrease indentation of selected or current lines"));
}

void TvxTextEditorUnindentAction::UpdateTarget(QObject *ATarget)
{
    setEnabled(EditableWithText(ATarget));
}

void TvxTextEditorUnindentAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Unindent);
}

TvxTextEditorCommentAction::TvxTextEditorCommentAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorCommentAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorCommentCaption", "Comment lines"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorCommentHint",
                       "Comment lines|Add comment marker to selected or current line"));
}

void TvxTextEditorCommentAction::UpdateTarget(QObject *ATarget)
{
    // Does not look at whether the lines are already commented, so Comment and Uncomment are
    // enabled and disabled together.
    setEnabled(EditableWithText(ATarget));
}

void TvxTextEditorCommentAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Comment);
}

TvxTextEditorUncommentAction::TvxTextEditorUncommentAction(QObject *AOwner) : TvxBaseTextEditorAction(AOwner)
{
    ReadLocalizedTexts();
}

void TvxTextEditorUncommentAction::ReadLocalizedTexts()
{
    SetTexts(VXQB_TEXT("TextEditor", "vxQBTextEditorUncommentCaption", "Uncomment lines"),
             VXQB_TEXT("TextEditor", "vxQBTextEditorUncommentHint",
                       "Uncomment lines|Remove comment marker from selected or current line"));
}

void TvxTextEditorUncommentAction::UpdateTarget(QObject *ATarget)
{
    setEnabled(EditableWithText(ATarget));
}

void TvxTextEditorUncommentAction::ExecuteTarget(QObject *ATarget)
{
    RunCommand(EditorOf(ATarget), &TvxKeyboardActions::Uncomment);
}
