/*
 * Drives a modeless dialog for finding and replacing text, plus a modal question with a "don't ask
 * again" box. The dialog does no searching itself: clicks, Enter and F3 go through Raise to
 * handlers set from outside, which read the input back through the getters. Its two pages hold
 * duplicate search fields and options that are mirrored into each other, so the getters read one
 * copy only. Event filters on the child widgets and keyPressEvent both hand keys to PreviewKey, so
 * Escape and F3 work wherever the focus is. Closing hides the dialog and keeps its contents, while
 * ShowConfirm builds a new question dialog for each call.
 */
#include "editor/widgets/vxFindAndReplaceView.h"

#include "core/vxQBTexts.h"
#include "widgets/vxDialogSizing.h"
#include "widgets/vxNamed.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace {


// Auto-default is on for buttons inside a QDialog, and Enter in a line edit would then also click
// one of them. With both flags off, Enter is left to the returnPressed connections.
QPushButton *Button(QWidget *AParent, const char *AName)
{
    auto *button = vxNamed(new QPushButton(AParent), AName);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Every descendant of AWidget reports its events to AFilter first.
void WatchChildren(QWidget *AWidget, QObject *AFilter)
{
    // findChildren walks the whole subtree but sees only widgets that exist now, so this has to be
    // called after the dialog is fully built. AWidget itself gets no filter; its own keys arrive
    // in keyPressEvent.
    for (QWidget *child : AWidget->findChildren<QWidget *>())
        child->installEventFilter(AFilter);
}

// AError is null when something other than a std::exception was caught, and the log then says
// "unknown error".
void ReportError(const char *AWhere, const std::exception *AError)
{
    qWarning("%s: %s", AWhere, AError ? AError->what() : "unknown error");
}

} // namespace

// --- the find and replace dialog -----------------------------------------------------------

TvxFindAndReplaceView::TvxFindAndReplaceView(QWidget *AOwner) : QDialog(AOwner), FParent(AOwner)
{
    setObjectName(QStringLiteral("TvxFindAndReplaceView"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Modeless, so the owner stays usable while the dialog is open.
    setModal(false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlMain = vxNamed(new QWidget(this), "pnlMain");
    outer->addWidget(pnlMain);
    auto *mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    TabControl = vxNamed(new QStackedWidget(pnlMain), "TabControl");
    mainLayout->addWidget(TabControl);

    // Builds the options group for either page. The boxes come back in ABoxes in the order of
    // ANames, and the callers pick them by index, so the name list and the assignments after the
    // call must change together.
    auto options = [](QWidget *AParent, const char *AName, QCheckBox *(&ABoxes)[5], const char *const (&ANames)[5]) {
        auto *group = vxNamed(new QGroupBox(AParent), AName);
        auto *layout = new QVBoxLayout(group);
        layout->setContentsMargins(6, 6, 6, 6);
        for (int i = 0; i < 5; ++i) {
            ABoxes[i] = vxNamed(new QCheckBox(group), ANames[i]);
            layout->addWidget(ABoxes[i]);
        }
        // The stretch takes up spare height, so the boxes stay together at the top of the group.
        layout->addStretch();
        return group;
    };

    // Find page.
    pageFind = vxNamed(new QWidget(TabControl), "pageFind");
    {
        auto *layout = new QHBoxLayout(pageFind);
        layout->setContentsMargins(5, 5, 5, 5);
        auto *searchMain = vxNamed(new QWidget(pageFind), "pnlSearchMain");
        auto *mainColumn = new QVBoxLayout(searchMain);
        mainColumn->setContentsMargins(0, 0, 0, 0);
        lblFindWhat = vxNamed(new QLabel(searchMain), "lblFindWhat");
        tbFindWhat = vxNamed(new QLineEdit(searchMain), "tbFindWhat");
        // The buddy link lets a mnemonic in the label's text, if a translation has one, move the
        // focus to the edit.
        lblFindWhat->setBuddy(tbFindWhat);
        QCheckBox *boxes[5];
        grpOptions = options(searchMain, "grpOptions", boxes,
                             {"cbLookInSelectionOnly", "cbMatchCase", "cbMatchWholeWord", "cbSearchUp", "cbMoveToStart"});
        // Indexes follow the name list just above; swapping two entries in one place only would
        // tie an option to the wrong box.
        cbLookInSelectionOnly = boxes[0];
        cbMatchCase = boxes[1];
        cbMatchWholeWord = boxes[2];
        cbSearchUp = boxes[3];
        cbMoveToStart = boxes[4];
        vxKeepMinimum(grpOptions, QSize(0, 146));
        mainColumn->addWidget(lblFindWhat);
        mainColumn->addWidget(tbFindWhat);
        mainColumn->addWidget(grpOptions);
        mainColumn->addStretch();

        auto *buttons = vxNamed(new QWidget(pageFind), "pnlSearchButtons");
        vxKeepMinimum(buttons, QSize(101, 0));
        auto *buttonColumn = new QVBoxLayout(buttons);
        buttonColumn->setContentsMargins(6, 0, 0, 0);
        btnFindNext = Button(buttons, "btnFindNext");
        bGoToReplace = Button(buttons, "bGoToReplace");
        bClose = Button(buttons, "bClose");
        buttonColumn->addWidget(btnFindNext);
        buttonColumn->addWidget(bGoToReplace);
        buttonColumn->addSpacing(6);
        buttonColumn->addStretch();
        buttonColumn->addWidget(bClose);

        layout->addWidget(searchMain, 1);
        layout->addWidget(buttons);
    }

    // Find and Replace page.
    pageFindAndReplace = vxNamed(new QWidget(TabControl), "pageFindAndReplace");
    {
        auto *pageLayout = new QVBoxLayout(pageFindAndReplace);
        pageLayout->setContentsMargins(5, 5, 5, 5);
        auto *row = new QHBoxLayout;
        auto *replaceMain = vxNamed(new QWidget(pageFindAndReplace), "pnlReplaceMain");
        auto *mainColumn = new QVBoxLayout(replaceMain);
        mainColumn->setContentsMargins(0, 0, 0, 0);
        lblFindWhat2 = vxNamed(new QLabel(replaceMain), "lblFindWhat2");
        tbFindWhat2 = vxNamed(new QLineEdit(replaceMain), "tbFindWhat2");
        lblFindWhat2->setBuddy(tbFindWhat2);
        lblReplaceWith = vxNamed(new QLabel(replaceMain), "lblReplaceWith");
        tbReplaceWith = vxNamed(new QLineEdit(replaceMain), "tbReplaceWith");
        lblReplaceWith->setBuddy(tbReplaceWith);
        QCheckBox *boxes[5];
        grpOptions2 = options(replaceMain, "grpOptions2", boxes,
                              {"cbLookInSelectionOnly2", "cbMatchCase2", "cbMatchWholeWord2", "cbSearchUp2",
                               "cbMoveToStart2"});
        cbLookInSelectionOnly2 = boxes[0];
        cbMatchCase2 = boxes[1];
        cbMatchWholeWord2 = boxes[2];
        cbSearchUp2 = boxes[3];
        cbMoveToStart2 = boxes[4];
        vxKeepMinimum(grpOptions2, QSize(0, 149));
        mainColumn->addWidget(lblFindWhat2);
        mainColumn->addWidget(tbFindWhat2);
        mainColumn->addWidget(lblReplaceWith);
        mainColumn->addWidget(tbReplaceWith);
        mainColumn->addWidget(grpOptions2);
        mainColumn->addStretch();

        auto *buttons = vxNamed(new QWidget(pageFindAndReplace), "pnlReplaceButtons");
        vxKeepMinimum(buttons, QSize(101, 0));
        auto *buttonColumn = new QVBoxLayout(buttons);
        buttonColumn->setContentsMargins(6, 0, 0, 0);
        btnFindNext2 = Button(buttons, "btnFindNext2");
        btnReplace = Button(buttons, "btnReplace");
        btnReplaceAll = Button(buttons, "btnReplaceAll");
        bGoToFind = Button(buttons, "bGoToFind");
        bClose2 = Button(buttons, "bClose2");
        // The column order is also the order on screen; the stretch added afterwards pushes the
        // close button to the bottom.
        for (QPushButton *button : {btnFindNext2, btnReplace, btnReplaceAll, bGoToFind})
            buttonColumn->addWidget(button);
        buttonColumn->addStretch();
        buttonColumn->addWidget(bClose2);

        row->addWidget(replaceMain, 1);
        row->addWidget(buttons);
        pageLayout->addLayout(row, 1);
        ProgressBar = vxNamed(new QProgressBar(pageFindAndReplace), "ProgressBar");
        // The range matches the clamp in SetProgress, so progress is given in percent.
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        ProgressBar->setTextVisible(false);
        ProgressBar->setFixedHeight(14);
        pageLayout->addWidget(ProgressBar);
    }
    // The order of insertion fixes the page numbers: 0 is find, 1 is find and replace.
    // SetSelectedTabIndex and showEvent rely on it.
    TabControl->addWidget(pageFind);
    TabControl->addWidget(pageFindAndReplace);

    // The two pages stay in step.
    auto mirrorText = [](QLineEdit *AFrom, QLineEdit *ATo) {
        // The comparison ends the echo between the two edits. Typing x inside "ab" makes "axb"
        // here, the other edit is set to "axb", and its signal comes back with a text that is
        // already equal. Calling setText regardless would move the cursor to the end of the edit
        // being typed in.
        connect(AFrom, &QLineEdit::textChanged, ATo, [ATo](const QString &AText) {
            if (ATo->text() != AText)
                ATo->setText(AText);
        });
    };
    mirrorText(tbFindWhat, tbFindWhat2);
    mirrorText(tbFindWhat2, tbFindWhat);
    // Each option of the find page is paired with its twin on the replace page; a new option needs
    // an entry here, or the pages drift apart.
    const std::pair<QCheckBox *, QCheckBox *> pairs[] = {{cbLookInSelectionOnly, cbLookInSelectionOnly2},
                                                         {cbMatchCase, cbMatchCase2},
                                                         {cbMatchWholeWord, cbMatchWholeWord2},
                                                         {cbSearchUp, cbSearchUp2},
                                                         {cbMoveToStart, cbMoveToStart2}};
    for (const auto &[a, b] : pairs) {
        // No comparison is needed here, because toggled is emitted only on a real change: the echo
        // finds the box already in that state and stops. The init capture is there because C++17
        // does not let a lambda capture a structured binding directly.
        connect(a, &QCheckBox::toggled, b, [b = b](bool AOn) { b->setChecked(AOn); });
        connect(b, &QCheckBox::toggled, a, [a = a](bool AOn) { a->setChecked(AOn); });
    }

    // The lambdas read the handler members when the signal fires, not now, so handlers may be set
    // or replaced after construction.
    connect(tbFindWhat, &QLineEdit::returnPressed, this, [this] { Raise(FindNextClicked); });
    connect(tbFindWhat2, &QLineEdit::returnPressed, this, [this] { Raise(FindNextClicked); });
    // Enter in the replacement edit replaces, whereas Enter in either search edit finds the next
    // match.
    connect(tbReplaceWith, &QLineEdit::returnPressed, this, [this] { Raise(ReplaceClicked); });
    connect(btnFindNext, &QPushButton::clicked, this, [this] { Raise(FindNextClicked); });
    connect(btnFindNext2, &QPushButton::clicked, this, [this] { Raise(FindNextClicked); });
    connect(btnReplace, &QPushButton::clicked, this, [this] { Raise(ReplaceClicked); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { Raise(ReplaceAllClicked); });
    connect(bGoToReplace, &QPushButton::clicked, this, [this] { SetSelectedTabIndex(1); });
    connect(bGoToFind, &QPushButton::clicked, this, [this] { SetSelectedTabIndex(0); });
    connect(bClose, &QPushButton::clicked, this, [this] { DoClose(); });
    connect(bClose2, &QPushButton::clicked, this, [this] { DoClose(); });

    // Comes last among the building steps, since only widgets that already exist are watched. The
    // captions are set before the size is fitted, because the layouts' needs depend on them.
    WatchChildren(this, this);
    Localize();
    // The form's size is a minimum: the layouts make room for longer texts
    // and larger fonts.
    vxFitDialog(this, QSize(300, 281), QSize(413, 281));
}

// The override cursor belongs to the application, not to this dialog. If the dialog is destroyed
// while busy, each outstanding SetBusy(true) is undone here; with fBusy at 2 the loop restores the
// cursor twice, and otherwise the wait cursor would stay.
TvxFindAndReplaceView::~TvxFindAndReplaceView()
{
    while (fBusy > 0)
        SetBusy(false);
}

// Sets only captions and titles, so it can run again without touching typed text, options or the
// current page. The two pages use separate keys for captions they share, so a changed wording has
// to be made under both.
void TvxFindAndReplaceView::Localize()
{
    setWindowTitle(VXQB_TEXT("TvxFindAndReplaceView", "Caption", "Find and Replace"));
    lblFindWhat->setText(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchMain.lblFindWhat.Caption", "Find what:"));
    // The cast holds because the options lambda in the constructor creates this widget as a
    // QGroupBox.
    static_cast<QGroupBox *>(grpOptions)
        ->setTitle(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchMain.grpOptions.Caption", "Search options"));
    cbLookInSelectionOnly->setText(VXQB_TEXT("TvxFindAndReplaceView", 
        "pnlMain.TabControl.pageFind.pnlSearchMain.grpOptions.cbLookInSelectionOnly.Caption", "Look in selection only"));
    cbMatchCase->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchMain.grpOptions.cbMatchCase.Caption", "Match case"));
    cbMatchWholeWord->setText(VXQB_TEXT("TvxFindAndReplaceView", 
        "pnlMain.TabControl.pageFind.pnlSearchMain.grpOptions.cbMatchWholeWord.Caption", "Match whole word"));
    cbSearchUp->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchMain.grpOptions.cbSearchUp.Caption", "Search up"));
    cbMoveToStart->setText(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchMain.grpOptions.cbMoveToStart.Caption",
                                      "Move to start/end of text"));
    btnFindNext->setText(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchButtons.btnFindNext.Caption", "Find Next"));
    bGoToReplace->setText(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchButtons.bGoToReplace.Caption", "Replace >>"));
    bClose->setText(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFind.pnlSearchButtons.bClose.Caption", "Close"));

    lblFindWhat2->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.lblFindWhat2.Caption", "Find what:"));
    lblReplaceWith->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.lblReplaceWith.Caption", "Replace with:"));
    static_cast<QGroupBox *>(grpOptions2)
        ->setTitle(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.grpOptions2.Caption",
                              "Search options"));
    cbLookInSelectionOnly2->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.grpOptions2.cbLookInSelectionOnly2.Caption",
                   "Look in selection only"));
    cbMatchCase2->setText(VXQB_TEXT("TvxFindAndReplaceView", 
        "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.grpOptions2.cbMatchCase2.Caption", "Match case"));
    cbMatchWholeWord2->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.grpOptions2.cbMatchWholeWord2.Caption",
                   "Match whole word"));
    cbSearchUp2->setText(VXQB_TEXT("TvxFindAndReplaceView", 
        "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.grpOptions2.cbSearchUp2.Caption", "Search up"));
    cbMoveToStart2->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceMain.grpOptions2.cbMoveToStart2.Caption",
                   "Move to start/end of text"));
    btnFindNext2->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceButtons.btnFindNext2.Caption", "Find Next"));
    btnReplace->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceButtons.btnReplace.Caption", "Replace"));
    btnReplaceAll->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceButtons.btnReplaceAll.Caption", "Replace All"));
    bGoToFind->setText(
        VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceButtons.bGoToFind.Caption", "<< Find"));
    bClose2->setText(VXQB_TEXT("TvxFindAndReplaceView", "pnlMain.TabControl.pageFindAndReplace.pnlReplaceButtons.bClose2.Caption", "Close"));
}

// Calls a handler if one is set and stops its exceptions here, since Qt does not support
// exceptions passing through its event loop. A failing handler therefore leaves only a log entry,
// and the caller goes on as after a success.
void TvxFindAndReplaceView::Raise(const std::function<void()> &AHandler)
{
    if (!AHandler)
        return;
    try {
        AHandler();
    } catch (const std::exception &e) {
        ReportError("Find and replace", &e);
    } catch (...) {
        ReportError("Find and replace", nullptr);
    }
}

int TvxFindAndReplaceView::SelectedTabIndex() const { return TabControl->currentIndex(); }

// Out-of-range values are clamped to the nearest page: -1 gives 0 and 5 gives 1. The focus moves
// only while the dialog is visible; otherwise showEvent places it when the dialog appears.
void TvxFindAndReplaceView::SetSelectedTabIndex(int AValue)
{
    TabControl->setCurrentIndex(std::clamp(AValue, 0, 1));
    if (isVisible())
        (TabControl->currentIndex() == 0 ? tbFindWhat : tbFindWhat2)->setFocus();
}

// Reading and writing the first page's widgets is enough for the search text and the options,
// since the mirroring connections carry a change to the second page. The replacement text has a
// single edit and needs no mirror.
QString TvxFindAndReplaceView::FindWhatText() const { return tbFindWhat->text(); }
void TvxFindAndReplaceView::SetFindWhatText(const QString &AValue) { tbFindWhat->setText(AValue); }
QString TvxFindAndReplaceView::ReplaceWithText() const { return tbReplaceWith->text(); }
void TvxFindAndReplaceView::SetReplaceWithText(const QString &AValue) { tbReplaceWith->setText(AValue); }
bool TvxFindAndReplaceView::MatchCase() const { return cbMatchCase->isChecked(); }
void TvxFindAndReplaceView::SetMatchCase(bool AValue) { cbMatchCase->setChecked(AValue); }
bool TvxFindAndReplaceView::MatchWholeWord() const { return cbMatchWholeWord->isChecked(); }
void TvxFindAndReplaceView::SetMatchWholeWord(bool AValue) { cbMatchWholeWord->setChecked(AValue); }
bool TvxFindAndReplaceView::SearchUp() const { return cbSearchUp->isChecked(); }
void TvxFindAndReplaceView::SetSearchUp(bool AValue) { cbSearchUp->setChecked(AValue); }
bool TvxFindAndReplaceView::LookInSelectionOnly() const { return cbLookInSelectionOnly->isChecked(); }
void TvxFindAndReplaceView::SetLookInSelectionOnly(bool AValue) { cbLookInSelectionOnly->setChecked(AValue); }
bool TvxFindAndReplaceView::MoveToStart() const { return cbMoveToStart->isChecked(); }
void TvxFindAndReplaceView::SetMoveToStart(bool AValue) { cbMoveToStart->setChecked(AValue); }
// isEnabled gives the effective state, so this is also false while a parent widget is disabled.
bool TvxFindAndReplaceView::ReplaceAllButtonEnabled() const { return btnReplaceAll->isEnabled(); }
void TvxFindAndReplaceView::SetReplaceAllButtonEnabled(bool AValue) { btnReplaceAll->setEnabled(AValue); }

// show alone does nothing for a dialog that is already open behind another window; raise and
// activateWindow bring it forward and ask for the keyboard focus.
void TvxFindAndReplaceView::ShowView()
{
    show();
    raise();
    activateWindow();
}

int TvxFindAndReplaceView::Progress() const { return ProgressBar->value(); }

void TvxFindAndReplaceView::SetProgress(int AValue)
{
    // QProgressBar ignores a value outside its range and keeps the old one, so 150 is cut to 100
    // to fill the bar instead of leaving it where it was.
    ProgressBar->setValue(std::clamp(AValue, 0, 100));
    // Paints at once, because a long replace running in a handler keeps the event loop from
    // delivering the normal paint event.
    ProgressBar->repaint();
}

// Calls may nest: each true pushes one wait cursor and each false pops one, so the cursor returns
// to normal after the last matching false. A surplus false is ignored, which keeps it from popping
// an override cursor set elsewhere.
void TvxFindAndReplaceView::SetBusy(bool AValue)
{
    if (AValue) {
        ++fBusy;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (fBusy > 0) {
        --fBusy;
        QApplication::restoreOverrideCursor();
    }
}

int TvxFindAndReplaceView::ShowConfirm(const QString &AMessage, bool &ANeverAsk)
{
    // The leading :: selects the free function at the end of the file; without it this method
    // would call itself endlessly.
    return ::ShowConfirm(AMessage, ANeverAsk);
}

void TvxFindAndReplaceView::ShowMessage(const QString &AMessage)
{
    // The box belongs to the owner's top-level window rather than to this dialog, and has no
    // parent when there is no owner. exec blocks until the user dismisses it.
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), AMessage, QMessageBox::Ok,
                    FParent ? FParent->window() : nullptr);
    box.exec();
}

// Handles the keys that work throughout the dialog and returns true when the key is used up. It is
// reached from the event filter for child widgets and from keyPressEvent for the dialog itself.
bool TvxFindAndReplaceView::PreviewKey(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        DoClose();
        return true;
    }
    if (AEvent->key() == Qt::Key_F3) {
        // The keypad flag is dropped so that it cannot spoil the exact comparison. Shift+F3 gives
        // true; plain F3 and Ctrl+Shift+F3 both give false.
        const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::KeypadModifier;
        const bool shiftOnly = modifiers == Qt::ShiftModifier;
        // The lambda adapts a handler that takes an argument to Raise. Since the lambda itself is
        // never empty, Raise cannot notice a missing handler, so that test is made inside. F3
        // counts as handled either way.
        Raise([this, shiftOnly] {
            if (F3KeyPressed)
                F3KeyPressed(shiftOnly);
        });
        return true;
    }
    return false;
}

// Runs before the watched child sees the event, so an edit or check box cannot swallow Escape or
// F3. Returning true ends the delivery.
bool TvxFindAndReplaceView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent *>(AEvent)))
        return true;
    // Qt sends ShortcutOverride ahead of a key press that might match a shortcut. Accepting it
    // asks for the key as an ordinary KeyPress, so an Escape or F3 shortcut elsewhere in the
    // application does not take it first.
    if (AEvent->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_F3) {
            AEvent->accept();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TvxFindAndReplaceView::keyPressEvent(QKeyEvent *AEvent)
{
    // Also sees keys that a child left unhandled and passed up. Escape must not reach the base
    // class, which would treat it in its own way.
    if (!PreviewKey(AEvent))
        QDialog::keyPressEvent(AEvent);
}

void TvxFindAndReplaceView::showEvent(QShowEvent *AEvent)
{
    // The focus goes to the search edit of the current page on each showing, even on the replace
    // page.
    QDialog::showEvent(AEvent);
    (TabControl->currentIndex() == 0 ? tbFindWhat : tbFindWhat2)->setFocus();
}

// The common way out for the close buttons, Escape, reject and the title bar. The dialog is hidden
// before CloseClicked runs, so the handler finds it already invisible.
void TvxFindAndReplaceView::DoClose()
{
    hide();
    Raise(CloseClicked);
}

// With the event ignored, Qt does not go on to close the window, so a delete-on-close attribute
// would not take effect either.
void TvxFindAndReplaceView::closeEvent(QCloseEvent *AEvent)
{
    // Closing only hides the dialog; it is kept with its settings.
    AEvent->ignore();
    DoClose();
}

// QDialog's own reject would hide the dialog without raising CloseClicked. No result code is set
// and no rejected signal is emitted on this path.
void TvxFindAndReplaceView::reject()
{
    DoClose();
}

// Passes wheel turns made over the dialog on to the owner, so its content can be scrolled while
// the dialog is open. Without an owner the default handling applies.
void TvxFindAndReplaceView::wheelEvent(QWheelEvent *AEvent)
{
    if (!FParent) {
        QDialog::wheelEvent(AEvent);
        return;
    }
    // A scroll area takes wheel turns through its viewport.
    QWidget *target = FParent;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
        target = area->viewport();
    const QPointF global = AEvent->globalPosition();
    // The position must be given in the target's own coordinates: with the target's corner at
    // (100, 50) on screen and the cursor at (130, 70), it becomes (30, 20). It may lie outside the
    // target, since the dialog can stand beside it.
    QWheelEvent forwarded(target->mapFromGlobal(global), global, AEvent->pixelDelta(), AEvent->angleDelta(),
                          AEvent->buttons(), AEvent->modifiers(), AEvent->phase(), AEvent->inverted());
    // sendEvent delivers synchronously and does not take ownership, so an event on the stack is
    // correct here; postEvent would need one from the heap.
    QApplication::sendEvent(target, &forwarded);
    // The turn counts as used whether or not the target accepted its copy.
    AEvent->accept();
}

// --- the end-of-text question ------------------------------------------------------------------

TvxFindAndReplaceConfirmView::TvxFindAndReplaceConfirmView(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("TvxFindAndReplaceConfirmView"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Texts are set once, as ShowConfirm builds a new dialog for each question and so reads them
    // afresh.
    setWindowTitle(VXQB_TEXT("TvxFindAndReplaceConfirmView", "Caption", "Confirm"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QHBoxLayout;
    Image = vxNamed(new QLabel(this), "Image");
    Image->setFixedSize(65, 71);
    Image->setAlignment(Qt::AlignCenter);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    top->addWidget(Image, 0, Qt::AlignTop);
    auto *panel2 = vxNamed(new QWidget(this), "Panel2");
    auto *messageColumn = new QVBoxLayout(panel2);
    messageColumn->setContentsMargins(8, 8, 8, 4);
    lMessage = vxNamed(new QLabel(panel2), "lMessage");
    lMessage->setWordWrap(true);
    lMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cbNeverAsk = vxNamed(new QCheckBox(panel2), "cbNeverAsk");
    cbNeverAsk->setText(
        VXQB_TEXT("TvxFindAndReplaceConfirmView", "Panel2.cbNeverAsk.Caption", "Always continue the search from the beginning, don't ask again."));
    messageColumn->addWidget(lMessage, 1);
    messageColumn->addWidget(cbNeverAsk);
    top->addWidget(panel2, 1);
    outer->addLayout(top, 1);

    auto *panel1 = vxNamed(new QWidget(this), "Panel1");
    vxKeepMinimum(panel1, QSize(0, 41));
    auto *buttons = new QHBoxLayout(panel1);
    buttons->setContentsMargins(8, 8, 15, 8);
    buttons->addStretch();
    bOk = Button(panel1, "bOk");
    bOk->setText(VXQB_TEXT("TvxFindAndReplaceConfirmView", "Panel1.bOk.Caption", "OK"));
    bOk->setMinimumSize(75, 25);
    bCancel = Button(panel1, "bCancel");
    bCancel->setText(VXQB_TEXT("TvxFindAndReplaceConfirmView", "Panel1.bCancel.Caption", "Cancel"));
    bCancel->setMinimumSize(75, 25);
    buttons->addWidget(bOk);
    buttons->addSpacing(6);
    buttons->addWidget(bCancel);
    outer->addWidget(panel1);

    // The button codes are 1 for OK and 2 for Cancel; PreviewKey uses the same numbers and
    // ShowConfirm returns them to its caller.
    connect(bOk, &QPushButton::clicked, this, [this] { Answer(1); });
    connect(bCancel, &QPushButton::clicked, this, [this] { Answer(2); });
    WatchChildren(this, this);
    vxFitDialog(this, QSize(458, 112), QSize(458, 112));
}

void TvxFindAndReplaceConfirmView::showEvent(QShowEvent *AEvent)
{
    // The message is set after construction: the dialog grows to hold it
    // (the label wraps its lines) and the check box's whole caption.
    vxFitDialog(this, QSize(458, 112), QSize(458, 112));
    QDialog::showEvent(AEvent);
}

// Stores the code before done ends the exec loop, so ShowConfirm can read it as soon as exec
// returns.
void TvxFindAndReplaceConfirmView::Answer(int AButton)
{
    resultButton = AButton;
    done(AButton == 1 ? QDialog::Accepted : QDialog::Rejected);
}

// F3 answers OK, so a user stepping through matches with F3 can go on past the question with the
// same key. Modifiers are not looked at, and Escape answers Cancel.
bool TvxFindAndReplaceConfirmView::PreviewKey(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        Answer(2);
        return true;
    }
    if (AEvent->key() == Qt::Key_F3) {
        Answer(1);
        return true;
    }
    return false;
}

bool TvxFindAndReplaceConfirmView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Takes the key before the focused button or check box does, so both keys answer the question
    // from any of them.
    if (AEvent->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent *>(AEvent)))
        return true;
    return QDialog::eventFilter(AWatched, AEvent);
}

void TvxFindAndReplaceConfirmView::keyPressEvent(QKeyEvent *AEvent)
{
    if (!PreviewKey(AEvent))
        QDialog::keyPressEvent(AEvent);
}

// Asks the question and blocks until it is answered. ANeverAsk works both ways: its value presets
// the check box, and the box's final state is written back whichever button was used, so ticking
// it and then cancelling still yields true.
int ShowConfirm(const QString &AMessage, bool &ANeverAsk)
{
    // The active window becomes the parent, or there is none if the application has no active
    // window. The dialog lives on the stack, so the check box and the result must be read before
    // returning.
    TvxFindAndReplaceConfirmView view(QApplication::activeWindow());
    view.MessageLabel()->setText(AMessage);
    view.NeverAskBox()->setChecked(ANeverAsk);
    view.exec();
    ANeverAsk = view.NeverAskBox()->isChecked();
    return view.resultButton;
}
