#pragma once
// The find and replace dialog of the text editor and the question asked at
// the end of the text.
//
// TvxFindAndReplaceView is non-modal, with two pages (Find, Find and
// Replace) that share their search text and options; it holds no search
// logic and reports its buttons and keys through the events the controller
// sets (IvxFindAndReplaceView). It sees keys before its controls do: Escape
// closes it, F3 asks for the next match (Shift+F3 for the previous one).
// Wheel turns over it scroll the editor it belongs to.
//
// ShowConfirm shows TvxFindAndReplaceConfirmView modally and returns 1 (OK)
// or 2 (Cancel), with the state of its "don't ask again" box.

#include "editor/vxFindAndReplace.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class TvxFindAndReplaceView : public QDialog, public IvxFindAndReplaceView
{
    Q_OBJECT

public:
    // AOwner: the editor (wheel turns go to it); the dialog is its own window.
    explicit TvxFindAndReplaceView(QWidget *AOwner);
    ~TvxFindAndReplaceView() override;

    int SelectedTabIndex() const override;
    void SetSelectedTabIndex(int AValue) override;
    QString FindWhatText() const override;
    void SetFindWhatText(const QString &AValue) override;
    QString ReplaceWithText() const override;
    void SetReplaceWithText(const QString &AValue) override;
    bool MatchCase() const override;
    void SetMatchCase(bool AValue) override;
    bool MatchWholeWord() const override;
    void SetMatchWholeWord(bool AValue) override;
    bool SearchUp() const override;
    void SetSearchUp(bool AValue) override;
    bool LookInSelectionOnly() const override;
    void SetLookInSelectionOnly(bool AValue) override;
    bool MoveToStart() const override;
    void SetMoveToStart(bool AValue) override;
    bool ReplaceAllButtonEnabled() const override;
    void SetReplaceAllButtonEnabled(bool AValue) override;

    void ShowView() override;
    bool Visible() const override { return isVisible(); }
    void SetProgress(int AValue) override;
    void SetBusy(bool AValue) override;
    int ShowConfirm(const QString &AMessage, bool &ANeverAsk) override;
    void ShowMessage(const QString &AMessage) override;

    QWidget *ParentControl() const { return FParent; }
    int Progress() const;
    // Applies the current language to every caption.
    void Localize();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    void reject() override;

private:
    // Escape, F3: true when the key was handled.
    bool PreviewKey(QKeyEvent *AEvent);
    void DoClose();
    // Runs an event handler; an error is reported, never passed to the event loop.
    void Raise(const std::function<void()> &AHandler);

    QPointer<QWidget> FParent;
    QWidget *pnlMain;
    QStackedWidget *TabControl;
    QWidget *pageFind;
    QWidget *pageFindAndReplace;
    QLabel *lblFindWhat;
    QLineEdit *tbFindWhat;
    QWidget *grpOptions;
    QCheckBox *cbLookInSelectionOnly;
    QCheckBox *cbMatchCase;
    QCheckBox *cbMatchWholeWord;
    QCheckBox *cbSearchUp;
    QCheckBox *cbMoveToStart;
    QPushButton *btnFindNext;
    QPushButton *bGoToReplace;
    QPushButton *bClose;
    QLabel *lblFindWhat2;
    QLabel *lblReplaceWith;
    QLineEdit *tbFindWhat2;
    QLineEdit *tbReplaceWith;
    QWidget *grpOptions2;
    QCheckBox *cbLookInSelectionOnly2;
    QCheckBox *cbMatchCase2;
    QCheckBox *cbMatchWholeWord2;
    QCheckBox *cbSearchUp2;
    QCheckBox *cbMoveToStart2;
    QPushButton *btnFindNext2;
    QPushButton *btnReplace;
    QPushButton *btnReplaceAll;
    QPushButton *bGoToFind;
    QPushButton *bClose2;
    QProgressBar *ProgressBar;
    int fBusy = 0;
};

class TvxFindAndReplaceConfirmView : public QDialog
{
    Q_OBJECT

public:
    explicit TvxFindAndReplaceConfirmView(QWidget *AOwner = nullptr);

    // 1 OK, 2 Cancel (also when closed otherwise).
    int resultButton = 2;

    QLabel *MessageLabel() const { return lMessage; }
    QCheckBox *NeverAskBox() const { return cbNeverAsk; }
    QPushButton *OkButton() const { return bOk; }
    QPushButton *CancelButton() const { return bCancel; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    // Fits the dialog to its message before it shows.
    void showEvent(QShowEvent *AEvent) override;

private:
    bool PreviewKey(QKeyEvent *AEvent);
    void Answer(int AButton);

    QLabel *Image;
    QLabel *lMessage;
    QCheckBox *cbNeverAsk;
    QPushButton *bOk;
    QPushButton *bCancel;
};

// Shows the end-of-text question; ANeverAsk goes in as the box's state and
// comes out as its final state, whichever button closed the dialog.
int ShowConfirm(const QString &AMessage, bool &ANeverAsk);
