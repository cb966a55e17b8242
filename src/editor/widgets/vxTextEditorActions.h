#pragma once
// The standard actions of the text editor: clipboard, undo and redo, select
// all, find, replace and search again, letter case, indentation and line
// comments. The editor's context menu makes one of each; a host may put them
// into its own menus and tool bars.
//
// An action finds its target the way the focus goes: the focused widget (or
// the nearest of its parents) that HandlesTarget accepts. With no such
// target the action is disabled. UpdateTarget enables or disables it by the
// rules of each class, ExecuteTarget runs the editor's keyboard command of
// the same name. Cut, Copy, Paste and Select All also serve the plain edit
// boxes (QLineEdit, QPlainTextEdit, QTextEdit).
//
// Actions update themselves when the focus moves, and on a short timer while
// a visible tool bar or menu shows them or they have a shortcut; the
// editor's context menu updates its actions as it opens. Update() does it at
// once, Execute() runs the action on the current target.

#include <QAction>
#include <QString>

class QWidget;
class TvxTextEditorModel;

class TvxBaseTextEditorAction : public QAction
{
    Q_OBJECT

public:
    explicit TvxBaseTextEditorAction(QObject *AOwner = nullptr);
    ~TvxBaseTextEditorAction() override;

    // The whole hint: the short hint, "|", the long hint. The short one is the
    // tool tip, the long one the status tip.
    const QString &Hint() const { return fHint; }
    void SetHint(const QString &AValue);

    // A text editor (the SQL editor included).
    virtual bool HandlesTarget(QObject *ATarget) const;
    virtual void UpdateTarget(QObject *ATarget) = 0;
    virtual void ExecuteTarget(QObject *ATarget) = 0;
    // Caption and hint from the "TextEditor" texts of the current language.
    virtual void ReadLocalizedTexts() = 0;

    // The target the focus offers, or null.
    QObject *FindTarget() const;
    // Updates the enabled state; false (and disabled) when no target accepts it.
    bool Update();
    // Runs the action on the current target when its rule holds; true when it ran.
    bool Execute();

    // The editor model behind a widget (null for other objects).
    static TvxTextEditorModel *EditorOf(QObject *ATarget);
    // The target widget, or a widget inside it, has the input focus.
    static bool IsFocused(QObject *ATarget);
    // The ReadOnly option of an editor, or the edit box's read-only state.
    static bool IsReadOnly(QObject *ATarget);

protected:
    void SetTexts(const QString &ACaption, const QString &AHint);

private:
    void Localize(QObject *ASender);

    QString fHint;
};

// The four actions that also serve plain edit boxes.
class TvxBaseGenericTextEditorAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    using TvxBaseTextEditorAction::TvxBaseTextEditorAction;
    bool HandlesTarget(QObject *ATarget) const override;

    // What the edit-box rules read (false / empty for other objects).
    static bool IsEditBox(QObject *ATarget);
    static bool EditBoxHasSelection(QObject *ATarget);
    static bool EditBoxHasText(QObject *ATarget);
};

class TvxTextEditorCutAction : public TvxBaseGenericTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorCutAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorCopyAction : public TvxBaseGenericTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorCopyAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorPasteAction : public TvxBaseGenericTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorPasteAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorSelectAllAction : public TvxBaseGenericTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorSelectAllAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorUndoAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorUndoAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorRedoAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorRedoAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorFindAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorFindAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorReplaceAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorReplaceAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorSearchAgainAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorSearchAgainAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorMakeLowerAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorMakeLowerAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorMakeUpperAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorMakeUpperAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorIndentAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorIndentAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorUnindentAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorUnindentAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorCommentAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorCommentAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};

class TvxTextEditorUncommentAction : public TvxBaseTextEditorAction
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxTextEditorUncommentAction(QObject *AOwner = nullptr);
    void UpdateTarget(QObject *ATarget) override;
    void ExecuteTarget(QObject *ATarget) override;
    void ReadLocalizedTexts() override;
};
