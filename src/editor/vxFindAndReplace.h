#pragma once
// The find and replace controller of a text editor: keeps the last search
// settings, fills the non-modal find dialog and reads it back on every
// button, runs the editor's searches, highlights every match, limits a
// search to the selection through a search-range area and asks what to do
// at the end of the text.
//
// The dialog is reached through IvxFindAndReplaceView, which the widget
// library implements; an editor without one (CreateFindAndReplaceView gives
// nil) still searches with the controller's own settings and never asks.

#include <QString>

#include <functional>

class TvxTextEditorModel;
class TvxFindAndReplace;
class TvxFindAndReplaceProperties;

enum TvxFindAndReplaceDialogMode : int { frmFind = 0, frmFindAndReplace = 1 };

// What the controller needs of its dialog. The controller owns the view;
// a view freed by someone else (its parent window) tells the controller.
class IvxFindAndReplaceView
{
public:
    IvxFindAndReplaceView() = default;
    virtual ~IvxFindAndReplaceView();
    IvxFindAndReplaceView(const IvxFindAndReplaceView &) = delete;
    IvxFindAndReplaceView &operator=(const IvxFindAndReplaceView &) = delete;

    virtual int SelectedTabIndex() const = 0;
    virtual void SetSelectedTabIndex(int AValue) = 0;
    virtual QString FindWhatText() const = 0;
    virtual void SetFindWhatText(const QString &AValue) = 0;
    virtual QString ReplaceWithText() const = 0;
    virtual void SetReplaceWithText(const QString &AValue) = 0;
    virtual bool MatchCase() const = 0;
    virtual void SetMatchCase(bool AValue) = 0;
    virtual bool MatchWholeWord() const = 0;
    virtual void SetMatchWholeWord(bool AValue) = 0;
    virtual bool SearchUp() const = 0;
    virtual void SetSearchUp(bool AValue) = 0;
    virtual bool LookInSelectionOnly() const = 0;
    virtual void SetLookInSelectionOnly(bool AValue) = 0;
    virtual bool MoveToStart() const = 0;
    virtual void SetMoveToStart(bool AValue) = 0;
    virtual bool ReplaceAllButtonEnabled() const = 0;
    virtual void SetReplaceAllButtonEnabled(bool AValue) = 0;

    // Shows the dialog without making it modal; whether it is on the screen.
    virtual void ShowView() = 0;
    virtual bool Visible() const = 0;
    // Sets the progress bar and repaints it at once.
    virtual void SetProgress(int AValue) = 0;
    // The hourglass cursor on the screen (nested calls count).
    virtual void SetBusy(bool AValue) = 0;
    // The end-of-text question: 1 (OK) or 2 (Cancel); ANeverAsk is the
    // "don't ask again" box going in and coming out, whatever the answer.
    virtual int ShowConfirm(const QString &AMessage, bool &ANeverAsk) = 0;
    // A message with an OK button only.
    virtual void ShowMessage(const QString &AMessage) = 0;

    // Set by the controller.
    std::function<void()> FindNextClicked;
    std::function<void()> ReplaceClicked;
    std::function<void()> ReplaceAllClicked;
    std::function<void()> CloseClicked;
    std::function<void(bool AShiftOnly)> F3KeyPressed;

private:
    friend class TvxFindAndReplace;
    TvxFindAndReplace *fController = nullptr;
};

class TvxFindAndReplace
{
public:
    // The texts of the controller (section "TextEditor").
    static QString SearchNotFoundText();
    static QString ContinueSearchFromBeginningText();
    static QString ContinueSearchFromEndText();
    static QString TextTruncatedText();
    static constexpr int MaxSearchStringLength = 1000;

    // Asserts the editor.
    explicit TvxFindAndReplace(TvxTextEditorModel *ATextEditor);
    ~TvxFindAndReplace();
    TvxFindAndReplace(const TvxFindAndReplace &) = delete;
    TvxFindAndReplace &operator=(const TvxFindAndReplace &) = delete;

    const QString &SearchString() const { return FSearchString; }
    void SetSearchString(const QString &AValue) { FSearchString = AValue; }
    const QString &ReplaceString() const { return FReplaceString; }
    void SetReplaceString(const QString &AValue) { FReplaceString = AValue; }
    bool MatchCase() const { return FMatchCase; }
    void SetMatchCase(bool AValue) { FMatchCase = AValue; }
    bool MatchWholeWord() const { return FMatchWholeWord; }
    void SetMatchWholeWord(bool AValue) { FMatchWholeWord = AValue; }
    bool SearchUp() const { return FSearchUp; }
    void SetSearchUp(bool AValue) { FSearchUp = AValue; }
    bool LookInSelectionOnly() const { return FLookInSelectionOnly; }
    void SetLookInSelectionOnly(bool AValue) { FLookInSelectionOnly = AValue; }
    bool MoveToStart() const { return FMoveToStart; }
    void SetMoveToStart(bool AValue) { FMoveToStart = AValue; }

    TvxTextEditorModel *TextEditor() const { return FTextEditor; }
    // The dialog, made on first use; nil when the editor has none.
    IvxFindAndReplaceView *View();
    // The dialog when it exists and is on the screen.
    bool ViewVisible() const;
    // The search string whose matches are highlighted.
    const QString &FindAllSearchString() const { return FFindAllSearchString; }

    // Fills and shows the dialog; false when the editor has none.
    bool Show(TvxFindAndReplaceDialogMode AMode);
    void FindNextClicked() { Search(false); }
    void ReplaceClicked() { Search(true); }
    void ReplaceAllClicked();
    void CloseClicked();
    void F3KeyPressed(bool AShiftOnly);
    void ProgressNotification(int AProgress);

    // Copy the seven settings from or to option properties (nil is ignored).
    void LoadFrom(TvxFindAndReplaceProperties *AProperties);
    void SaveTo(TvxFindAndReplaceProperties *AProperties) const;

    // Makes the search range over a non-empty selection when there is none;
    // whether the range has a length.
    bool EnsureSearchRange();

    std::function<void(TvxFindAndReplace *ASender)> OnFindAndReplaceDialogShow;
    std::function<void(TvxFindAndReplace *ASender)> OnFindAndReplaceDialogClose;

private:
    friend class IvxFindAndReplaceView;
    void ViewDestroyed() { FView = nullptr; }
    void ConnectView();
    void FillView();
    void ReadView();
    void HighlightAll();
    void Search(bool AReplace);
    // Whether any match exists for the wrap without a question.
    bool AnyMatchForWrap();
    void SetBusy(bool AValue);

    QString FSearchString;
    QString FReplaceString;
    bool FMatchCase = false;
    bool FMatchWholeWord = false;
    bool FSearchUp = false;
    bool FLookInSelectionOnly = false;
    bool FMoveToStart = false;
    IvxFindAndReplaceView *FView = nullptr;  // owned
    TvxTextEditorModel *FTextEditor;
    QString FFindAllSearchString;
    bool fViewMade = false;
};
