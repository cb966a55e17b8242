// The find and replace dialog, the end-of-text question and the controller
// driving a headless editor through them, on real widgets.

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "editor/vxTextEditorModel.h"
#include "editor/widgets/vxFindAndReplaceView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <typeinfo>

namespace {

// The widget the dialog belongs to; counts the wheel turns it receives.
class THost : public QWidget
{
public:
    // Starts at zero and is raised once for each wheel event that reaches this widget, so a test
    // can tell whether a turn sent to the dialog was passed on to its host.
    int Wheels = 0;

protected:
    void wheelEvent(QWheelEvent *AEvent) override
    {
        ++Wheels;
        // Accepting ends the event here. An ignored wheel event would travel on to a parent
        // widget, if there were one.
        AEvent->accept();
    }
};

// A model with no window of its own that still gets a real dialog. The controller asks the model
// for its view, so overriding this one factory method is enough to put both under test together.
class TDialogEditor : public TvxTextEditorModel
{
public:
    // Parent for the dialog, standing where the editor control stands in the widget tests further
    // down.
    THost Host;
    // The static casts in FindController::View() rely on this exact type being returned.
    IvxFindAndReplaceView *CreateFindAndReplaceView() override { return new TvxFindAndReplaceView(&Host); }
};

// Acts on the next modal window as soon as it is up (polling, so a window
// opened after some event processing is met too); records its texts.
class TModalAnswer
{
public:
    // Create the object before the call that opens the window. A modal window blocks its caller in
    // a nested event loop, and this timer fires inside that loop. With nobody to answer, the test
    // would hang there.
    explicit TModalAnswer(std::function<void(QWidget *)> AAction) : fAction(std::move(AAction))
    {
        fTimer.setInterval(5);
        // The lambda captures this without a context object, which works because the timer is a
        // member: when the object dies the timer dies too, and the connection with it.
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped before the action runs, so one object answers one window at most and Count
            // ends as 0 or 1. A second poll during the action would otherwise answer again.
            fTimer.stop();
            ++Count;
            // The text is read before the action, since the action normally closes the window. Two
            // kinds are known here: the dialog's own question, and a QMessageBox, whose text label
            // Qt names qt_msgbox_label. For another window Text stays empty.
            if (auto *confirm = qobject_cast<TvxFindAndReplaceConfirmView *>(modal))
                Text = confirm->MessageLabel()->text();
            else if (auto *label = modal->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                Text = label->text();
            fAction(modal);
        });
        fTimer.start();
    }
    // Remains 0 when no modal window came up, which is how the tests below prove that a search
    // stayed silent.
    int Count = 0;
    QString Text;

private:
    std::function<void(QWidget *)> fAction;
    QTimer fTimer;
};

void ClickOk(QWidget *AModal)
{
    // The question has an OK button to press directly. A plain message box is closed through
    // Return instead, which triggers its default button.
    if (auto *confirm = qobject_cast<TvxFindAndReplaceConfirmView *>(AModal))
        confirm->OkButton()->click();
    else
        QTest::keyClick(AModal, Qt::Key_Return);
}

// Meant for the end-of-text question alone: the modal window must be a
// TvxFindAndReplaceConfirmView, because the result of the cast is used directly.
void ClickCancel(QWidget *AModal)
{
    qobject_cast<TvxFindAndReplaceConfirmView *>(AModal)->CancelButton()->click();
}

template <typename T>
T *Child(QWidget *AParent, const char *AName)
{
    T *child = AParent->findChild<T *>(QLatin1String(AName));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one. A name that is not found is reported with the name itself, and
    // null goes back to the caller.
    EXPECT_NE(child, nullptr) << AName;
    return child;
}

// --- the dialog --------------------------------------------------------------------------------

class FindDialog : public ::testing::Test
{
protected:
    // Declared before View, so it is built first and destroyed last. The dialog holds a pointer to
    // it for its whole life.
    THost Host;
    TvxFindAndReplaceView View{&Host};
};

// Each page has its own set of controls, those of the replace page ending in "2". The test edits
// on one page and reads on the other, in both directions, so a link that works one way only would
// show up.
TEST_F(FindDialog, ThePagesShareTheirTextAndOptions)
{
    View.ShowView();
    Child<QLineEdit>(&View, "tbFindWhat")->setText(QStringLiteral("select"));
    EXPECT_EQ(Child<QLineEdit>(&View, "tbFindWhat2")->text(), QStringLiteral("select"));
    Child<QPushButton>(&View, "bGoToReplace")->click();
    EXPECT_EQ(View.SelectedTabIndex(), 1);
    Child<QCheckBox>(&View, "cbMatchCase2")->click();
    Child<QCheckBox>(&View, "cbSearchUp2")->click();
    Child<QLineEdit>(&View, "tbFindWhat2")->setText(QStringLiteral("from"));
    Child<QPushButton>(&View, "bGoToFind")->click();
    EXPECT_EQ(View.SelectedTabIndex(), 0);
    // The accessors report the shared state, although the boxes were clicked on the replace page
    // and the find page is now in front. The whole-word box was left alone and guards against
    // options being mixed up.
    EXPECT_TRUE(View.MatchCase());
    EXPECT_TRUE(View.SearchUp());
    EXPECT_FALSE(View.MatchWholeWord());
    EXPECT_EQ(View.FindWhatText(), QStringLiteral("from"));
    vxSaveScreenshot(&View, QStringLiteral("find_dialog_find"));
    View.SetSelectedTabIndex(1);
    vxSaveScreenshot(&View, QStringLiteral("find_dialog_replace"));
}

TEST_F(FindDialog, ButtonsAndKeysRaiseTheControllersEvents)
{
    // Handlers append to one list, so the comparison below checks the order and the number of
    // events as well as their kind.
    QStringList raised;
    View.FindNextClicked = [&] { raised << QStringLiteral("next"); };
    View.ReplaceClicked = [&] { raised << QStringLiteral("replace"); };
    View.ReplaceAllClicked = [&] { raised << QStringLiteral("all"); };
    View.CloseClicked = [&] { raised << QStringLiteral("close"); };
    // The argument is true when Shift is the sole modifier. Plain F3 and Ctrl+Shift+F3 therefore
    // both arrive as "down", and Shift+F3 as "up".
    View.F3KeyPressed = [&](bool AShiftOnly) { raised << (AShiftOnly ? QStringLiteral("up") : QStringLiteral("down")); };
    View.ShowView();

    QLineEdit *findWhat = Child<QLineEdit>(&View, "tbFindWhat");
    QTest::keyClick(findWhat, Qt::Key_Return);
    QTest::keyClick(findWhat, Qt::Key_F3);
    QTest::keyClick(findWhat, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(findWhat, Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier);  // not Shift alone
    View.SetSelectedTabIndex(1);
    // Return depends on the page: on the find page it raised "next", here it raises "replace".
    QTest::keyClick(Child<QLineEdit>(&View, "tbReplaceWith"), Qt::Key_Return);
    Child<QPushButton>(&View, "btnReplaceAll")->click();
    Child<QPushButton>(&View, "btnFindNext2")->click();
    EXPECT_EQ(raised, (QStringList{QStringLiteral("next"), QStringLiteral("down"), QStringLiteral("up"),
                                   QStringLiteral("down"), QStringLiteral("replace"), QStringLiteral("all"),
                                   QStringLiteral("next")}));

    // Escape hides the dialog, tells the controller and keeps the settings.
    View.SetMatchWholeWord(true);
    raised.clear();
    QTest::keyClick(Child<QLineEdit>(&View, "tbReplaceWith"), Qt::Key_Escape);
    EXPECT_FALSE(View.isVisible());
    EXPECT_EQ(raised, QStringList{QStringLiteral("close")});
    View.ShowView();
    EXPECT_TRUE(View.MatchWholeWord());
    // No text was entered in this test, so the kept search string is still the empty one.
    EXPECT_EQ(View.FindWhatText(), QString());

    // Closing the window does the same and keeps it.
    raised.clear();
    View.close();
    EXPECT_FALSE(View.isVisible());
    EXPECT_EQ(raised, QStringList{QStringLiteral("close")});
}

TEST_F(FindDialog, AnErrorInAHandlerStaysInTheDialog)
{
    // An exception leaving a slot would unwind through Qt's signal code, which does not support
    // that. The dialog has to catch it before click() returns.
    View.FindNextClicked = [] { throw std::runtime_error("broken"); };
    View.ShowView();
    EXPECT_NO_THROW(Child<QPushButton>(&View, "btnFindNext")->click());
}

TEST_F(FindDialog, TheWheelScrollsTheEditorBehind)
{
    View.ShowView();
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user. The pixel
    // delta is left empty, as with a mouse that does not report one.
    QWheelEvent wheel(QPointF(10, 10), View.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // (A real turn over a control that ignores it reaches the dialog the same way.)
    QApplication::sendEvent(&View, &wheel);
    EXPECT_EQ(Host.Wheels, 1);
}

// --- the question at the end of the text -------------------------------------------------------

TEST(FindConfirm, ReturnsTheButtonAndTheBoxWhicheverClosedIt)
{
    // One row for each way out of the question. Result 1 means go on and 2 means cancel; the box
    // state is reported back in both cases. For example "tick and close the window" starts
    // unticked, ticks the box and closes, which gives 2 and true.
    struct TCase
    {
        const char *Name;
        bool NeverAskIn;
        std::function<void(TvxFindAndReplaceConfirmView *)> Act;
        int Result;
        bool NeverAskOut;
    } const cases[] = {
        {"untick and OK", true,
         [](TvxFindAndReplaceConfirmView *AView) {
             AView->NeverAskBox()->click();
             AView->OkButton()->click();
         },
         1, false},
        {"Cancel", false, [](TvxFindAndReplaceConfirmView *AView) { AView->CancelButton()->click(); }, 2, false},
        {"tick and close the window", false,
         [](TvxFindAndReplaceConfirmView *AView) {
             AView->NeverAskBox()->click();
             AView->close();
         },
         2, true},
        {"Escape", true, [](TvxFindAndReplaceConfirmView *AView) { QTest::keyClick(AView->OkButton(), Qt::Key_Escape); },
         2, true},
        {"F3 continues", false, [](TvxFindAndReplaceConfirmView *AView) { QTest::keyClick(AView->NeverAskBox(), Qt::Key_F3); },
         1, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Armed anew for each row, before ShowConfirm blocks. Capturing c by reference is fine
        // because the row outlives the answer object.
        TModalAnswer answer([&c](QWidget *AModal) { c.Act(qobject_cast<TvxFindAndReplaceConfirmView *>(AModal)); });
        // Passed by reference as input and output: it sets the box when the question opens and
        // holds the box's state when it closes. A copy keeps the table row unchanged.
        bool neverAsk = c.NeverAskIn;
        EXPECT_EQ(ShowConfirm(QStringLiteral("Go on?"), neverAsk), c.Result);
        EXPECT_EQ(neverAsk, c.NeverAskOut);
        EXPECT_EQ(answer.Text, QStringLiteral("Go on?"));
    }
}

TEST(FindConfirm, TextsComeFromTheLocalizer)
{
    TvxFindAndReplaceConfirmView view;
    view.MessageLabel()->setText(TvxFindAndReplace::SearchNotFoundText() + QStringLiteral("\r\n")
                                 + TvxFindAndReplace::ContinueSearchFromBeginningText());
    vxSaveScreenshot(&view, QStringLiteral("find_confirm"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Confirm"));
    EXPECT_EQ(view.NeverAskBox()->text(),
              QStringLiteral("Always continue the search from the beginning, don't ask again."));
    // The result is 2 before any button is pressed, so a window closed by other means counts as
    // Cancel.
    EXPECT_EQ(view.resultButton, 2);
}

// --- texts shown whole ---------------------------------------------------------------------------

TEST(FindDialogs, EveryTextShowsWholeAtTheDefaultFontAndAtElevenPoints)
{
    THost host;
    // The dialog is handed over as a factory along with one step for each page, because the texts
    // of a page can be measured only while that page is in front.
    vxExpectTextFits(QStringLiteral("find_dialog"), [&host] { return std::make_unique<TvxFindAndReplaceView>(&host); },
                     {[](QWidget *AView) { static_cast<TvxFindAndReplaceView *>(AView)->SetSelectedTabIndex(0); },
                      [](QWidget *AView) { static_cast<TvxFindAndReplaceView *>(AView)->SetSelectedTabIndex(1); }});
    vxExpectTextFits(QStringLiteral("find_confirm"), [] {
        auto view = std::make_unique<TvxFindAndReplaceConfirmView>();
        // Uses the real two-line message, as a freshly made view does not have it yet and the
        // check would miss the longest text.
        view->MessageLabel()->setText(TvxFindAndReplace::SearchNotFoundText() + QStringLiteral("\r\n")
                                      + TvxFindAndReplace::ContinueSearchFromBeginningText());
        return view;
    });
}

TEST(FindDialogs, TheFormsSizesAreMinimums)
{
    THost host;
    TvxFindAndReplaceView view(&host);
    view.show();
    // Lower bounds, not exact sizes: a larger font or another style may make the dialogs bigger,
    // but they must not come out smaller than the forms.
    EXPECT_GE(view.width(), 413);
    EXPECT_GE(view.height(), 281);
    EXPECT_GE(view.minimumWidth(), 300);
    TvxFindAndReplaceConfirmView confirm;
    confirm.MessageLabel()->setText(QStringLiteral("Short."));
    confirm.show();
    EXPECT_GE(confirm.width(), 458);
    EXPECT_GE(confirm.height(), 112);
    // A long message wraps and the dialog grows to hold it.
    confirm.hide();
    // 27 characters repeated 12 times give 324, far too many for one line at the dialog's starting
    // width. The text is set while the dialog is hidden, so the following show() has to find room
    // for it.
    confirm.MessageLabel()->setText(QString(QStringLiteral("A long message that wraps. ")).repeated(12));
    confirm.show();
    EXPECT_TRUE(vxClippedTexts(&confirm).isEmpty()) << vxClippedTexts(&confirm).join(QLatin1Char('\n')).toStdString();
    // Taller than three lines of the dialog's font, which proves that the label wrapped instead of
    // the dialog just getting wider.
    EXPECT_GT(confirm.MessageLabel()->height(), 3 * confirm.fontMetrics().height());
}

// --- the controller with its dialog -------------------------------------------------------------

class FindController : public ::testing::Test
{
protected:
    // Sets the text first, then the selection, since the positions refer to the new text.
    // Positions count from 1 and the end is one past the last character: in "ab cd ab" the first
    // "ab" is 1 to 3. Equal values mean a bare caret.
    void Start(const QString &AText, qint32 AStart, qint32 AEnd)
    {
        Editor.SetText(AText);
        Editor.SetSelection(AStart, AEnd);
    }
    TvxFindAndReplaceView *View()
    {
        return static_cast<TvxFindAndReplaceView *>(Editor.FindAndReplace()->View());
    }
    // Keeps the direction. A match found going down has its start before its end, such as (4, 6);
    // the same match found going up reads (6, 4).
    std::pair<qint32, qint32> Selection() { return {Editor.SelectionStart(), Editor.SelectionEnd()}; }
    // Number of highlighted matches. The text areas are grouped by type, so other kinds of area do
    // not count; the cast avoids comparing signed with unsigned.
    int FoundCount() { return int(Editor.TextAreaList()->TextArea(typeid(TvxFoundTextArea)).size()); }

    TDialogEditor Editor;
};

TEST_F(FindController, ShowTakesTheSearchStringFromTheSelection)
{
    Start(QStringLiteral("select  name  \r\nfrom t"), 7, 13);  // "  name" on one line
    ASSERT_TRUE(Editor.ShowFindDialog(false));
    EXPECT_TRUE(View()->isVisible());
    EXPECT_EQ(View()->FindWhatText(), QStringLiteral("name"));  // trimmed
    EXPECT_EQ(View()->SelectedTabIndex(), 0);
    View()->close();

    // Over two lines: the rest of the first line.
    Editor.FindAndReplace()->SetSearchString(QString());
    // A selection made backwards, from 20 up to 3. It reaches into the second line, so the string
    // runs from position 3 to the end of the first line and loses its trailing blanks: "lect
    // name".
    Editor.SetSelection(20, 3);
    ASSERT_TRUE(Editor.ShowFindAndReplaceDialog());
    EXPECT_EQ(View()->FindWhatText(), QStringLiteral("lect  name"));
    EXPECT_EQ(View()->SelectedTabIndex(), 1);
}

TEST_F(FindController, ALongSearchStringIsCutWithAMessage)
{
    // An empty selection, so the dialog keeps the search string set below instead of taking one
    // from the text.
    Start(QStringLiteral("abc"), 1, 1);
    Editor.FindAndReplace()->SetSearchString(QString(1001, QLatin1Char('x')));
    // The message box comes up inside ShowFindDialog, so the answer must be waiting before that
    // call. 1001 characters is the smallest length over the limit.
    TModalAnswer answer(ClickOk);
    Editor.ShowFindDialog(false);
    EXPECT_EQ(answer.Count, 1);
    EXPECT_EQ(answer.Text, QStringLiteral("The text has been truncated to 1000 characters."));
    EXPECT_EQ(Editor.FindAndReplace()->SearchString().size(), 1000);
    EXPECT_EQ(View()->FindWhatText().size(), 1000);
}

TEST_F(FindController, TheEndOfTheTextAsksWhetherToGoOn)
{
    // The caret stands between the "a" and the "b" of the last match, so no whole "ab" lies below
    // it and the first search already runs into the end.
    Start(QStringLiteral("ab cd ab"), 8, 8);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.ShowFindDialog(false);
    {
        TModalAnswer answer(ClickCancel);
        // Calls the handler that the controller placed in the view, the same one the Find Next
        // button raises.
        View()->FindNextClicked();
        EXPECT_EQ(answer.Text, QStringLiteral("No matches were found while searching from the cursor position.\r\n"
                                              "Continue from the beginning?"));
        EXPECT_EQ(Selection(), std::make_pair(8, 8));  // Cancel leaves the caret
    }
    {
        TModalAnswer answer(ClickOk);
        View()->FindNextClicked();
        EXPECT_EQ(answer.Count, 1);
        EXPECT_EQ(Selection(), std::make_pair(1, 3));  // from the beginning
    }
    // Going up the question names the end.
    View()->SetSearchUp(true);
    View()->SetFindWhatText(QStringLiteral("cd"));
    // "cd" does exist at 4, but going up from position 1 there is nothing left to search, so the
    // question appears again with its other wording.
    Editor.SetSelection(1, 1);
    {
        TModalAnswer answer(ClickCancel);
        View()->FindNextClicked();
        EXPECT_EQ(answer.Text, QStringLiteral("No matches were found while searching from the cursor position.\r\n"
                                              "Continue searching from the end?"));
    }
    // Without the confirmation a failed search is silent.
    Editor.Options()->SetShowConfirmationOnSearchEOF(false);
    {
        TModalAnswer answer(ClickCancel);
        View()->FindNextClicked();
        // Leaves time for several of the 5 ms polls, so a question that opened late would be
        // counted as well.
        QTest::qWait(20);
        EXPECT_EQ(answer.Count, 0);
    }
}

TEST_F(FindController, TickingNeverAskMakesLaterWrapsSilent)
{
    Start(QStringLiteral("ab cd ab"), 8, 8);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.ShowFindDialog(false);
    TModalAnswer answer([](QWidget *AModal) {
        auto *confirm = qobject_cast<TvxFindAndReplaceConfirmView *>(AModal);
        confirm->NeverAskBox()->click();
        confirm->OkButton()->click();
    });
    View()->FindNextClicked();
    EXPECT_EQ(answer.Count, 1);
    // Ticking the box is stored as the dialog's own MoveToStart option, the setting that the next
    // test turns on directly.
    EXPECT_TRUE(View()->MoveToStart());
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
}

TEST_F(FindController, MoveToStartWrapsSilentlyOrNotAtAll)
{
    Start(QStringLiteral("ab cd ab x"), 10, 10);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.FindAndReplace()->SetMoveToStart(true);
    Editor.ShowFindDialog(false);
    // Answers with Cancel on purpose: if a question did appear, the caret would stay at 10 and the
    // selection check would fail too.
    TModalAnswer answer(ClickCancel);
    View()->FindNextClicked();
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    // No match anywhere: nothing happens.
    View()->SetFindWhatText(QStringLiteral("zz"));
    Editor.SetSelection(5, 5);
    View()->FindNextClicked();
    QTest::qWait(20);
    EXPECT_EQ(answer.Count, 0);
    EXPECT_EQ(Selection(), std::make_pair(5, 5));
}

TEST_F(FindController, F3GoesDownAndShiftF3UpWhateverTheDialogSays)
{
    // From position 4, F3 selects 4 to 6 although the dialog says up. Shift+F3 then starts at the
    // caret, 6, and takes the same match backwards. The next one starts at 4 and reaches the first
    // match, (3, 1).
    Start(QStringLiteral("ab ab ab"), 4, 4);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.ShowFindDialog(false);
    View()->SetSearchUp(true);
    QLineEdit *findWhat = Child<QLineEdit>(View(), "tbFindWhat");
    QTest::keyClick(findWhat, Qt::Key_F3);
    EXPECT_EQ(Selection(), std::make_pair(4, 6));
    // The key overrides the direction for that one search; the box in the dialog must not change
    // with it.
    EXPECT_TRUE(View()->SearchUp());
    QTest::keyClick(findWhat, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::make_pair(6, 4));
    View()->SetSearchUp(false);
    QTest::keyClick(findWhat, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::make_pair(3, 1));
    EXPECT_FALSE(View()->SearchUp());
}

TEST_F(FindController, F3WithTheDialogHiddenSearchesTheWholeText)
{
    // The range from 1 to 4 holds just the first "ab". Finding the one at 6 therefore shows that
    // the selection limit was ignored while the dialog was hidden, and the last check shows that
    // the option itself was kept.
    Start(QStringLiteral("ab x ab"), 1, 4);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.ShowFindDialog(false);
    View()->SetLookInSelectionOnly(true);
    View()->close();
    Editor.SetSelection(4, 4);
    Editor.F3KeyPressed(false);
    EXPECT_EQ(Selection(), std::make_pair(6, 8));
    EXPECT_TRUE(View()->LookInSelectionOnly());
}

TEST_F(FindController, HighlightsOnceAStringAndClosingRemovesThem)
{
    Start(QStringLiteral("ab ab ab"), 1, 1);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.ShowFindDialog(false);
    View()->FindNextClicked();
    EXPECT_EQ(FoundCount(), 3);
    EXPECT_EQ(Editor.FindAndReplace()->FindAllSearchString(), QStringLiteral("ab"));
    // Removes the marks behind the controller's back. It still remembers "ab" as the string
    // already marked, so the next search moves on without marking again, and the count of 0 makes
    // that visible.
    Editor.TextAreaList()->Clear(typeid(TvxFoundTextArea));
    View()->FindNextClicked();  // the same string: not marked again
    EXPECT_EQ(FoundCount(), 0);
    EXPECT_EQ(Selection(), std::make_pair(4, 6));

    // A different string is marked afresh: "b" occurs at 2, 5 and 8.
    View()->SetFindWhatText(QStringLiteral("b"));
    View()->FindNextClicked();
    EXPECT_EQ(FoundCount(), 3);
    QTest::keyClick(View(), Qt::Key_Escape);
    EXPECT_EQ(FoundCount(), 0);
    // Closing also forgets the remembered string; otherwise searching for it again after reopening
    // would bring no highlights back.
    EXPECT_EQ(Editor.FindAndReplace()->FindAllSearchString(), QString());
}

TEST_F(FindController, FindInTheSelectionWrapsToTheRangesStart)
{
    // The range holds the matches at 4 and 7. Those at 1 and 10 lie outside it, one on either
    // side, and must not be reached.
    Start(QStringLiteral("ab ab ab ab"), 4, 9);  // "ab ab "
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.FindAndReplace()->SetLookInSelectionOnly(true);
    Editor.ShowFindDialog(false);
    View()->FindNextClicked();
    EXPECT_EQ(Selection(), std::make_pair(4, 6));
    // The first search has already changed the selection to 4 to 6, so the limit has to come from
    // the range remembered earlier, not from the current selection.
    View()->FindNextClicked();
    EXPECT_EQ(Selection(), std::make_pair(7, 9));
    TModalAnswer answer(ClickOk);
    // There is still a match at 10, but beyond the range, so the question comes up here. OK then
    // leads to 4, not to the start of the text.
    View()->FindNextClicked();
    EXPECT_EQ(answer.Count, 1);
    EXPECT_EQ(Selection(), std::make_pair(4, 6));  // the range's first match
}

TEST_F(FindController, ReplaceAndReplaceAllThroughTheDialog)
{
    Start(QStringLiteral("ab ab ab"), 1, 1);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("ab"));
    Editor.FindAndReplace()->SetReplaceString(QStringLiteral("X"));
    Editor.ShowFindAndReplaceDialog();
    Child<QPushButton>(View(), "btnReplace")->click();  // selects the first
    Child<QPushButton>(View(), "btnReplace")->click();  // replaces it
    EXPECT_EQ(Editor.Text(), QStringLiteral("X ab ab"));
    // Counted before the click, so the check below can show that both replacements went into a
    // single undo step.
    const int steps = Editor.Document()->UndoManager()->UndoStack().Count();
    Child<QPushButton>(View(), "btnReplaceAll")->click();
    EXPECT_EQ(Editor.Text(), QStringLiteral("X X X"));
    EXPECT_EQ(Editor.Document()->UndoManager()->UndoStack().Count(), steps + 1);
    // Once the run is over the dialog must be usable again: button enabled, progress back at zero,
    // and no override cursor left on the application.
    EXPECT_TRUE(View()->ReplaceAllButtonEnabled());
    EXPECT_EQ(View()->Progress(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Editor.Document()->Undo();
    EXPECT_EQ(Editor.Text(), QStringLiteral("X ab ab"));
}

TEST_F(FindController, ClosingTheDialogDuringCollectionReplacesWhatWasCollected)
{
    Start(QStringLiteral("x x x x"), 1, 1);
    // With an interval of 0 the search hands out events as it goes, which lets the timer below
    // fire in the middle of the collection.
    Editor.SetSearchYieldInterval(0);
    Editor.FindAndReplace()->SetSearchString(QStringLiteral("x"));
    Editor.FindAndReplace()->SetReplaceString(QStringLiteral("y"));
    Editor.ShowFindAndReplaceDialog();
    // Closed while the first search of the collection hands out events.
    QTimer::singleShot(0, View(), [this] { View()->close(); });
    View()->ReplaceAllClicked();
    // Just the last "x" changed: matches are collected from the end of the text upwards, and one
    // had been found when the dialog closed. What was collected is still replaced, as one undo
    // step.
    EXPECT_EQ(Editor.Text(), QStringLiteral("x x x y"));
    EXPECT_EQ(Editor.Document()->UndoManager()->UndoStack().Count(), 1);
}

TEST_F(FindController, SettingsGoToAndComeFromTheOptions)
{
    TvxFindAndReplaceProperties properties;
    properties.SetSearchString(QStringLiteral("s"));
    properties.SetReplaceString(QStringLiteral("r"));
    properties.SetMatchCase(true);
    properties.SetMoveToStart(true);
    TvxFindAndReplace *controller = Editor.FindAndReplace();
    controller->LoadFrom(&properties);
    // Loading from null changes nothing; the checks that follow still find the values of the first
    // load.
    controller->LoadFrom(nullptr);
    EXPECT_EQ(controller->SearchString(), QStringLiteral("s"));
    EXPECT_TRUE(controller->MatchCase());
    // The dialog made later shows them.
    EXPECT_EQ(View()->ReplaceWithText(), QStringLiteral("r"));
    EXPECT_TRUE(View()->MoveToStart());

    TvxFindAndReplaceProperties saved;
    // Changed after loading, so the saved object must reflect the controller's present state and
    // not a copy of what was loaded.
    controller->SetSearchUp(true);
    controller->SaveTo(&saved);
    EXPECT_EQ(saved.SearchString(), QStringLiteral("s"));
    EXPECT_TRUE(saved.SearchUp());
    EXPECT_TRUE(saved.MatchCase());
    EXPECT_FALSE(saved.MatchWholeWord());
}

} // namespace

// --- on the editor control ----------------------------------------------------------------------

#include "editor_widget_fixture.h"

namespace {

// Takes its editors and Settle() from the shared widget fixture, so here the dialog belongs to a
// real editor control and the keys go through that control.
class FindOnTheEditor : public editortest::TEditorWidgetTest
{
};

TEST_F(FindOnTheEditor, CtrlFShowsTheDialogAndF3SearchesDownShiftF3Up)
{
    auto editor = MakePlainEditor();
    editor->resize(300, 120);
    editor->show();
    editor->SetText(QStringLiteral("ab ab ab"));
    editor->SetSelection(4, 6);  // the middle "ab"
    QTest::keyClick(editor.get(), Qt::Key_F, Qt::ControlModifier);
    auto *view = static_cast<TvxFindAndReplaceView *>(editor->FindAndReplace()->View());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->ParentControl(), editor.get());
    EXPECT_EQ(view->FindWhatText(), QStringLiteral("ab"));
    // Set against the direction of the F3 press that follows, then hidden, so the keys are handled
    // by the editor and not by the dialog.
    view->SetSearchUp(true);
    view->close();

    // Starts after the selected middle match, at 6, and so finds the last one, 7 to 9. The first
    // Shift+F3 turns that match around, and the second reaches the middle one, ending at 4.
    QTest::keyClick(editor.get(), Qt::Key_F3);
    EXPECT_EQ(editor->SelectionStart(), 7);
    EXPECT_EQ(editor->SelectionEnd(), 9);
    QTest::keyClick(editor.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(editor->SelectionStart(), 9);
    EXPECT_EQ(editor->SelectionEnd(), 7);
    QTest::keyClick(editor.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(editor->SelectionEnd(), 4);
    EXPECT_TRUE(view->SearchUp());  // the box keeps its state
}

TEST_F(FindOnTheEditor, TheWheelOverTheDialogScrollsTheEditor)
{
    auto editor = MakePlainEditor();
    editor->resize(300, 120);
    editor->show();
    QString text;
    // Far more lines than an editor 120 pixels high can show, so there is room to scroll.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    editor->SetText(text);
    ASSERT_TRUE(editor->ShowFindDialog(false));
    auto *view = static_cast<TvxFindAndReplaceView *>(editor->FindAndReplace()->View());
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_GT(editor->FirstVisibleLine(), 0);
}

} // namespace

namespace {

// The editor behind the find dialog, its current match selected while the
// dialog has the focus; saved as <APrefix>editor_unfocused_match.
std::unique_ptr<TvxTextEditor> ShowAnUnfocusedMatch(const std::function<void()> &ASettle,
                                                    std::unique_ptr<TvxTextEditor> AEditor, const QString &APrefix)
{
    // The function owns the editor while it works and hands it back at the end; this pointer is
    // just a shorthand and stays valid because the object itself does not move.
    TvxTextEditor *editor = AEditor.get();
    editor->Options()->FoldingProperties()->SetVisible(true);
    editor->resize(480, 200);
    editor->SetText(QStringLiteral("-- discounted revenue\n"
                                   "SELECT sum(l_extendedprice * (1 - l_discount)) AS revenue\n"
                                   "  FROM lineitem\n"
                                   " WHERE l_discount BETWEEN 0.05 AND 0.07\n"
                                   "   AND l_quantity < 24;\n"));
    // Passed in by the caller, as settling belongs to the test fixture and this is a free
    // function.
    ASettle();  // the syntax colours
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
    // The window has to be active before the focus is set, as a widget gets the keyboard focus
    // only in an active window.
    QApplication::setActiveWindow(editor);
    editor->setFocus();
    editor->SetSelection(1, 1);
    EXPECT_TRUE(editor->ShowFindDialog(false));
    auto *view = static_cast<TvxFindAndReplaceView *>(editor->FindAndReplace()->View());
    view->SetFindWhatText(QStringLiteral("l_discount"));
    // Keeps a search from ending in the modal question, which nothing here would answer.
    view->SetMoveToStart(true);
    Child<QPushButton>(view, "btnFindNext")->click();
    // Hands activation to the dialog, which makes the editor paint its selection with the inactive
    // colours. The events are processed before the checks so that the change has taken effect.
    QApplication::setActiveWindow(view);
    view->activateWindow();
    Child<QLineEdit>(view, "tbFindWhat")->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(editor->hasFocus());
    EXPECT_EQ(editor->SelectedText(), QStringLiteral("l_discount"));
    vxSaveScreenshot(editor, APrefix + QStringLiteral("editor_unfocused_match"));
    return AEditor;
}

TEST_F(FindOnTheEditor, TheCurrentMatchShowsWhileTheDialogHasTheFocus)
{
    auto editor = ShowAnUnfocusedMatch([this] { Settle(); }, MakeSqlEditor(false), QString());
    const QImage image = editor->grab().toImage();
    // The colour of a selection in a window without focus. Counting its pixels in the grabbed
    // image shows that the match is really painted, not merely selected in the model.
    const QColor ground = editor->palette().color(QPalette::Inactive, QPalette::Highlight);
    EXPECT_GT(editortest::CountColor(image, image.rect(), ground), 200) << "the match is marked";
}

TEST_F(FindOnTheEditor, Scale2Screenshots)
{
    // The scale factor is read when the application starts and cannot be switched inside a test,
    // so this one is skipped in an ordinary run.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_editor_widgets_scale2 (QT_SCALE_FACTOR=2)";
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    auto editor = ShowAnUnfocusedMatch([this] { Settle(); }, MakeSqlEditor(false), QStringLiteral("scale2/"));
    EXPECT_EQ(editor->grab().devicePixelRatio(), 2.0);
    auto *view = static_cast<TvxFindAndReplaceView *>(editor->FindAndReplace()->View());
    vxSaveScreenshot(view, QStringLiteral("scale2/find_dialog"));
    // Checks for clipped texts again at this scale, where rounding of font and widget sizes can
    // differ from the normal run. The clipped texts are listed if there are any.
    EXPECT_TRUE(vxClippedTexts(view).isEmpty()) << vxClippedTexts(view).join(QLatin1Char('\n')).toStdString();
    TvxFindAndReplaceConfirmView confirm;
    confirm.MessageLabel()->setText(TvxFindAndReplace::SearchNotFoundText() + QStringLiteral("\r\n")
                                    + TvxFindAndReplace::ContinueSearchFromBeginningText());
    confirm.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&confirm));
    vxSaveScreenshot(&confirm, QStringLiteral("scale2/find_confirm"));
    EXPECT_TRUE(vxClippedTexts(&confirm).isEmpty()) << vxClippedTexts(&confirm).join(QLatin1Char('\n')).toStdString();
}

} // namespace
