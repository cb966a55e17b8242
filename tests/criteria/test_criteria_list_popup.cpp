// The value-list window: typing, Add and Replace checked by the column's
// kind, pasting lists (split by lines, tabs, commas; the "Split" question),
// notices, copying with quotes, clipboard retries, sorting by kind, stored
// values that no longer fit, and the window opened by the criteria builder.

#include "criteria/vxCriteriaBuilderListPopup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "criteria/vxCriteriaBuilder.h"
#include "criteria/vxDateTimePicker.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/Exception.h"
#include "transformer/vxQueryTransformations.h"
#include "widgets/vxEventGuard.h"

namespace {

// Character 31 joins the values of a list in one string, both in ResultString and in the value the
// criteria builder stores: 5 and 7 become "5", this character, "7". A typed comma therefore cannot
// be mistaken for a border between values.
const QString kUnitSeparator = QString(QChar(31));

// Builds a window without a parent and without showing it, so the returned pointer is its one
// owner and a test can set callbacks before ShowAt.
std::unique_ptr<TListPopupForm> MakeList(TvxKindOfType AKind, const QStringList &AValues = {},
                                         QChar ADecimal = QChar())
{
    TvxListPopupParams params;
    params.Values = AValues;
    params.Kind = AKind;
    params.DecimalSeparator = ADecimal;
    // With this format a date reads the same in its grid cell as in Values(), so the date tests
    // can compare both with one literal.
    params.DateFormat = QStringLiteral("yyyy-mm-dd");
    auto form = std::make_unique<TListPopupForm>(nullptr, params, false);
    // A widget that deletes itself on close would leave the unique_ptr with a dangling pointer,
    // and several tests read the form after Escape or close().
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

// Replaces the whole text of the box and sends Return. What Return acts on depends on the current
// grid row, so tests move to the input row first when an earlier step left another row current.
void Type(TListPopupForm *AForm, const QString &AText)
{
    AForm->Edit()->setText(AText);
    QTest::keyClick(AForm->Edit(), Qt::Key_Return);
}

// Runs AAnswer on the next modal dialog once it is open; the text it showed
// goes to *AText.
void AnswerNextDialog(const std::function<void(QDialog *)> &AAnswer, QString *AText = nullptr)
{
    // Arm this before the action that opens the dialog: that action does not come back until the
    // dialog is answered, and the timer ticks inside the dialog's own event loop. The timer lives
    // on the heap because it outlasts this call.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, AAnswer, AText] {
        // Until a dialog is up there is no active modal widget, or one that is no QDialog; the
        // tick then does nothing and the next one, 10 ms later, looks again.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the answer runs, so that an answer which processes events cannot be
        // started a second time. deleteLater is needed because this lambda belongs to the timer
        // that is just calling it.
        timer->stop();
        timer->deleteLater();
        if (AText) {
            // The texts are read before the answer, which usually closes the dialog. Title and
            // labels give one string: title "Error" with the label "x" becomes "Error: x", and
            // further labels follow after "|". The string behind AText has to outlive the dialog.
            QStringList texts;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
            *AText = dialog->windowTitle() + QStringLiteral(": ") + texts.join(QLatin1Char('|'));
        }
        AAnswer(dialog);
    });
    timer->start();
}

// Compares the full visible caption, so it depends on the current language; gives nullptr when no
// button of the dialog has that text.
QPushButton *ButtonWithText(QDialog *ADialog, const QString &AText)
{
    for (QPushButton *button : ADialog->findChildren<QPushButton *>())
        if (button->text() == AText)
            return button;
    return nullptr;
}

void ClickButton(QDialog *ADialog, const QString &AText)
{
    // ASSERT_NE leaves only this helper, not the calling test, but it does so before the null
    // pointer would be used.
    QPushButton *button = ButtonWithText(ADialog, AText);
    ASSERT_NE(button, nullptr) << AText.toStdString();
    button->click();
}

// Puts a plain string in the place of the system clipboard through the form's two replaceable
// functions. Tests can then set and read the clipboard without touching the desktop, and can make
// a chosen number of writes fail.
class ListPopup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The getter and setter are shared by all list windows and hold lambdas that capture this
        // fixture. TearDown has to put the old ones back, or the next window would call into a
        // destroyed fixture.
        OldGetter = TListPopupForm::ClipboardGetter();
        OldSetter = TListPopupForm::ClipboardSetter();
        TListPopupForm::ClipboardGetter() = [this] { return Clipboard; };
        TListPopupForm::ClipboardSetter() = [this](const QString &AText) {
            // Refused calls are counted too. With Refusals at 2, calls one and two return false
            // and leave Clipboard as it was, and call three stores the text, so SetAttempts ends
            // at 3.
            ++SetAttempts;
            if (Refusals > 0) {
                --Refusals;
                return false;
            }
            Clipboard = AText;
            return true;
        };
    }
    void TearDown() override
    {
        TListPopupForm::ClipboardGetter() = OldGetter;
        TListPopupForm::ClipboardSetter() = OldSetter;
    }
    // Goes through the action as a user would, so it also proves that the paste action is on for
    // the given text.
    void Paste(TListPopupForm *AForm, const QString &AText)
    {
        Clipboard = AText;
        // Assigning the string sends no clipboard signal, so the form must be told to look again.
        // A disabled QAction ignores trigger(), and the paste would silently do nothing.
        AForm->UpdateActions();
        ASSERT_TRUE(AForm->PasteAction()->isEnabled());
        AForm->PasteAction()->trigger();
    }

    QString Clipboard;
    int SetAttempts = 0;
    // The number of coming setter calls that fail; the setter counts it down to 0 and succeeds
    // from then on.
    int Refusals = 0;
    std::function<QString()> OldGetter;
    std::function<bool(const QString &)> OldSetter;
};

} // namespace

TEST_F(ListPopup, EmptyWindowHasOnlyTheInputRow)
{
    auto form = MakeList(kotString);
    form->ShowAt(QPoint(20, 20));
    // The grid has one row more than there are values: the input row, which comes last. With n
    // values its index is n, a rule the setCurrentCell calls in the other tests rely on.
    EXPECT_EQ(form->Grid()->rowCount(), 1);
    EXPECT_FALSE(form->ClearAction()->isEnabled());
    EXPECT_FALSE(form->SelectAllAction()->isEnabled());
    EXPECT_FALSE(form->SortIncAction()->isEnabled());
    EXPECT_FALSE(form->CopyAction()->isEnabled());
    // Off because the fixture's Clipboard starts out empty.
    EXPECT_FALSE(form->PasteAction()->isEnabled());
    EXPECT_FALSE(form->OpenLookupButton()->isVisible());
    EXPECT_EQ(form->ResultString(), "");
}

TEST_F(ListPopup, TypedValuesAreCheckedByKind)
{
    auto ints = MakeList(kotNumericInt);
    ints->ShowAt(QPoint(20, 20));
    Type(ints.get(), "5");
    Type(ints.get(), "7");
    // A value that is already there is not added again; its row becomes the current one instead,
    // here row 0.
    Type(ints.get(), "5");
    EXPECT_EQ(ints->Values(), (QStringList{"5", "7"}));
    EXPECT_EQ(ints->Grid()->currentRow(), 0);
    EXPECT_EQ(ints->SelectedString(), "5");
    EXPECT_EQ(ints->ResultString(), "5" + kUnitSeparator + "7");
    vxSaveScreenshot(ints.get(), QStringLiteral("criteria_list_popup"));

    // A text that is no integer turns the box dark red with the reason as hint.
    ints->Grid()->setCurrentCell(2, 0);
    // The repeated 5 had made row 0 current. Row 2 is the input row below 5 and 7, so this text is
    // tried as a new value.
    Type(ints.get(), "x");
    EXPECT_EQ(ints->Values(), (QStringList{"5", "7"}));
    EXPECT_EQ(ints->Edit()->palette().color(QPalette::Text), QColor(178, 34, 34));
    EXPECT_EQ(ints->Edit()->toolTip(), "Invalid value.");
    // Add takes no bad value either; editing clears the colour.
    QTest::mouseClick(ints->AddButton(), Qt::LeftButton);
    EXPECT_EQ(ints->Values(), (QStringList{"5", "7"}));
    ints->Edit()->setText("8");
    EXPECT_EQ(ints->Edit()->toolTip(), "");
    EXPECT_NE(ints->Edit()->palette().color(QPalette::Text), QColor(178, 34, 34));
    // Replace on the row of 7.
    ints->Grid()->setCurrentCell(1, 0);
    ints->Edit()->setText("9");
    QTest::mouseClick(ints->ReplaceButton(), Qt::LeftButton);
    EXPECT_EQ(ints->Values(), (QStringList{"5", "9"}));

    auto strings = MakeList(kotString);
    strings->ShowAt(QPoint(20, 20));
    // For a string column the empty text is refused with a reason of its own, not with the
    // "Invalid value." of the number columns.
    Type(strings.get(), "");
    EXPECT_TRUE(strings->Values().isEmpty());
    EXPECT_EQ(strings->Edit()->toolTip(), "Value cannot be empty.");

    // A comma as decimal separator: 1,5 and 1.5 are the same value, shown as 1,5.
    auto fractions = MakeList(kotNumericFrac, {}, QLatin1Char(','));
    fractions->ShowAt(QPoint(20, 20));
    Type(fractions.get(), "1,5");
    Type(fractions.get(), "1.5");
    // Values are stored with a point whatever the separator is; only the cell text uses the comma.
    // That is why the second entry, 1.5, counts as a repeat of 1,5.
    EXPECT_EQ(fractions->Values(), QStringList{"1.5"});
    EXPECT_EQ(fractions->Grid()->item(0, 0)->text(), "1,5");
    // A fraction that does not read is refused by Add, not stored as 0.
    fractions->Grid()->setCurrentCell(1, 0);
    // One value is stored, so the current row 1 is the input row.
    fractions->Edit()->setText("abc");
    QTest::mouseClick(fractions->AddButton(), Qt::LeftButton);
    EXPECT_EQ(fractions->Values(), QStringList{"1.5"});
    EXPECT_EQ(fractions->Edit()->toolTip(), "Invalid value.");
}

TEST_F(ListPopup, PastingSplitsAndAsks)
{
    QString shown;
    {
        auto form = MakeList(kotString);
        form->ShowAt(QPoint(20, 20));
        // Both kinds of line break split the text, and the break at the end adds no empty fourth
        // value.
        Paste(form.get(), "a\nb\r\nc\n");
        EXPECT_EQ(form->Values(), (QStringList{"a", "b", "c"}));
    }
    {
        auto form = MakeList(kotString);
        form->ShowAt(QPoint(20, 20));
        Paste(form.get(), "a\tb");
        EXPECT_EQ(form->Values(), (QStringList{"a", "b"}));
    }
    // A comma list pasted into a string column is ambiguous, since a comma may belong to the text,
    // so the window asks. Each answer gets a fresh form, so no values carry over.
    const struct
    {
        const char *Answer;
        QStringList Values;
    } answers[] = {{"Split", {"a", "b"}}, {"Paste as one value", {"a,b"}}, {"Cancel", {}}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.Answer);
        auto form = MakeList(kotString);
        form->ShowAt(QPoint(20, 20));
        // The one-shot answer has to be in place before Paste, which returns only after the dialog
        // is closed.
        AnswerNextDialog(
            [&](QDialog *ADialog) {
                if (QString::fromUtf8(a.Answer) == "Split")
                    vxSaveScreenshot(ADialog, QStringLiteral("criteria_list_paste_dialog"));
                ClickButton(ADialog, QString::fromUtf8(a.Answer));
            },
            &shown);
        Paste(form.get(), "a,b");
        EXPECT_EQ(form->Values(), a.Values);
        // The question lists the parts it would split into, one per line, and reads the same
        // whichever answer follows.
        EXPECT_EQ(shown, "Paste from the Clipboard: It seems that you have a list of values in the Clipboard.\r\n a\r\n b");
    }
    {
        // Quotes hold a part together: one value, no question.
        auto form = MakeList(kotString);
        form->ShowAt(QPoint(20, 20));
        Paste(form.get(), "\"a,b\"");
        EXPECT_EQ(form->Values(), QStringList{"a,b"});
    }
    {
        // Parts that do not fit are skipped and named.
        auto form = MakeList(kotNumericInt);
        form->ShowAt(QPoint(20, 20));
        AnswerNextDialog(
            [](QDialog *ADialog) {
                vxSaveScreenshot(ADialog, QStringLiteral("criteria_list_notice"));
                ClickButton(ADialog, "OK");
            },
            &shown);
        // No split question comes first for an integer column: the one answer armed here clicks OK
        // on the notice. The parts are trimmed, so " 2" is stored as "2", while "x" is left out
        // and named.
        Paste(form.get(), "1, x, 2");
        EXPECT_EQ(form->Values(), (QStringList{"1", "2"}));
        EXPECT_EQ(shown, "Notification: The following values cannot be converted to \"Integer\" and won't be added to "
                         "the list.\r\n x");
        // Nothing that fits: the error, and nothing changes.
        AnswerNextDialog([](QDialog *ADialog) { ClickButton(ADialog, "OK"); }, &shown);
        // With no usable part the message is an error instead of a notice, and the list keeps 1
        // and 2.
        Paste(form.get(), "x");
        EXPECT_EQ(form->Values(), (QStringList{"1", "2"}));
        EXPECT_EQ(shown, "Error: The clipboard contains values inapplicable to the \"Integer\" field.");
        // More than four skipped: the first two, "..." and the last.
        AnswerNextDialog([](QDialog *ADialog) { ClickButton(ADialog, "OK"); }, &shown);
        form->Grid()->setCurrentCell(2, 0);
        // One part fits and six do not. The notice names p1 and p2, shortens p3 to p5 to "...",
        // and ends with p6.
        Paste(form.get(), "3\np1\np2\np3\np4\np5\np6");
        EXPECT_EQ(form->Values(), (QStringList{"1", "2", "3"}));
        EXPECT_TRUE(shown.endsWith("list.\r\n p1\r\n p2\r\n ...\r\n p6")) << shown.toStdString();
    }
}

TEST_F(ListPopup, SplittingAndUnquotingRules)
{
    TListPopupForm::TSeparator separator;
    // Line breaks win over tabs and tabs over commas, and only the winning kind splits: "a\tb,c"
    // gives "a" and "b,c". Empty lines are dropped. A separator between quotes does not count, and
    // the quotes and blanks stay in the parts for TrimAndUnquote to remove. A text that is not
    // split reports the comma.
    const struct
    {
        const char *Text;
        QStringList Parts;
        TListPopupForm::TSeparator Separator;
    } cases[] = {
        {"a\nb", {"a", "b"}, TListPopupForm::sepLineBreak},
        {"\n\na\r\n\r\nb\r\n", {"a", "b"}, TListPopupForm::sepLineBreak},
        {"a\tb,c", {"a", "b,c"}, TListPopupForm::sepTab},
        {"a, b,c", {"a", " b", "c"}, TListPopupForm::sepComma},
        {"\"x,y\",z", {"\"x,y\"", "z"}, TListPopupForm::sepComma},
        {"'x,y',z", {"'x,y'", "z"}, TListPopupForm::sepComma},
        {"\"a\nb\"", {"\"a\nb\""}, TListPopupForm::sepComma},
        {"one", {"one"}, TListPopupForm::sepComma},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TListPopupForm::SplitPastedText(QString::fromUtf8(c.Text), &separator), c.Parts);
        EXPECT_EQ(separator, c.Separator);
    }
    // Blanks and tabs around the quotes go, then the outer quotes, and a doubled quote inside
    // becomes one. A text without quotes keeps its blanks, and a lone quote is no pair and stays.
    EXPECT_EQ(TListPopupForm::TrimAndUnquote(" \t\"b\"\"c\" "), "b\"c");
    EXPECT_EQ(TListPopupForm::TrimAndUnquote(" plain "), "plain");
    EXPECT_EQ(TListPopupForm::TrimAndUnquote("\""), "\"");
}

TEST_F(ListPopup, CopyQuotesSeveralRowsAndRetriesABusyClipboard)
{
    auto form = MakeList(kotString, {"a", "b\"c"});
    form->ShowAt(QPoint(20, 20));
    form->SelectAllAction()->trigger();
    ASSERT_TRUE(form->CopyAction()->isEnabled());
    form->CopyAction()->trigger();
    // Several rows are written as quoted parts with inner quotes doubled, the form that
    // SplitPastedText and TrimAndUnquote can read back. A single row, as below, is copied as it
    // is, without quotes.
    EXPECT_EQ(Clipboard, "\"a\", \"b\"\"c\"");
    form->SelectRow(1);
    QTest::keyClick(form->Grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard, "b\"c");

    // Two refusals: the third attempt sets it.
    Refusals = 2;
    // The copies above went through the same setter, so the counter starts again from 0.
    SetAttempts = 0;
    form->SelectRow(0);
    form->CopyValues();
    EXPECT_EQ(SetAttempts, 3);
    EXPECT_EQ(Clipboard, "a");
    // Three refusals: the error.
    Refusals = 3;
    SetAttempts = 0;
    // A try block instead of EXPECT_THROW, because the message of the exception is checked as
    // well.
    try {
        form->CopyValues();
        ADD_FAILURE() << "no error";
    } catch (const vxplatform::Exception &e) {
        EXPECT_EQ(e.Message(), "Cannot set clipboard after three attempts");
    }
    EXPECT_EQ(SetAttempts, 3);

    // Cut copies and removes; the input row alone copies nothing.
    Refusals = 0;
    form->SelectRow(0);
    form->CutAction()->trigger();
    EXPECT_EQ(Clipboard, "a");
    EXPECT_EQ(form->Values(), QStringList{"b\"c"});
    // The cut left one value in row 0, so row 1 is the input row, which holds nothing to copy.
    form->SelectRow(1);
    EXPECT_FALSE(form->CopyAction()->isEnabled());
}

TEST_F(ListPopup, SortingFollowsTheKind)
{
    // The inputs are chosen so that plain text order would fail where it matters: as texts 10, 9,
    // 100 sort to 10, 100, 9. Strings sort without regard to case, since by character code "C"
    // would come before "a".
    const struct
    {
        TvxKindOfType Kind;
        QStringList Values, Ascending;
    } cases[] = {
        {kotDate, {"2024-03-01", "2023-12-31"}, {"2023-12-31", "2024-03-01"}},
        {kotNumericInt, {"10", "9", "100"}, {"9", "10", "100"}},
        {kotNumericFrac, {"2.5", "-1", "10"}, {"-1", "2.5", "10"}},
        {kotString, {"b", "A", "a", "C"}, {"A", "a", "b", "C"}},
        {kotTime, {"13:00:00", "09:30:00"}, {"09:30:00", "13:00:00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Values.join(',').toStdString());
        QStringList descending = c.Ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(TListPopupForm::SortedValues(c.Values, c.Kind, true), c.Ascending);
        if (c.Kind != kotString) // equal texts in another case have no defined order
            EXPECT_EQ(TListPopupForm::SortedValues(c.Values, c.Kind, false), descending);
    }
    auto form = MakeList(kotNumericInt, {"10", "9", "100"});
    form->ShowAt(QPoint(20, 20));
    // The action has to reorder both the stored values and the cells, so the test looks at each.
    form->SortDecAction()->trigger();
    EXPECT_EQ(form->Values(), (QStringList{"100", "10", "9"}));
    EXPECT_EQ(form->Grid()->item(0, 0)->text(), "100");
}

TEST_F(ListPopup, DeletingRowsAndClearing)
{
    auto form = MakeList(kotString, {"a", "b", "c", "d"});
    form->ShowAt(QPoint(20, 20));
    // A click on the delete glyph removes that row.
    const QRect glyph = form->Grid()->visualItemRect(form->Grid()->item(1, 1));
    // Column 1 of a value row holds the delete glyph; row 1 is "b". visualItemRect answers in
    // viewport coordinates, so the click goes to the viewport and not to the grid.
    QTest::mouseClick(form->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, glyph.center());
    EXPECT_EQ(form->Values(), (QStringList{"a", "c", "d"}));
    // Delete takes the selected rows.
    form->Grid()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    // After "b" is gone, rows 0 and 1 are "a" and "c", and both go with one key press.
    QTest::keyClick(form->Grid(), Qt::Key_Delete);
    EXPECT_EQ(form->Values(), QStringList{"d"});
    form->ClearAction()->trigger();
    EXPECT_TRUE(form->Values().isEmpty());
    EXPECT_EQ(form->Grid()->rowCount(), 1);
}

TEST_F(ListPopup, StoredValuesThatNoLongerFitAreOfferedForRemoval)
{
    {
        // 30 February does not exist, so the middle value cannot be read as a date, while its
        // neighbours can.
        auto form = MakeList(kotDate, {"2024-01-05", "2024-02-30", "2024-03-01"});
        int cancelled = 0;
        form->OnCancel = [&] { ++cancelled; };
        QString shown;
        AnswerNextDialog(
            [](QDialog *ADialog) {
                vxSaveScreenshot(ADialog, QStringLiteral("criteria_list_invalid_question"));
                ClickButton(ADialog, "Cancel");
            },
            &shown);
        form->ShowAt(QPoint(20, 20));
        // The question may come after ShowAt has returned, so the test waits for the outcome.
        // Cancel gives up the whole window: the callback runs once and the form is hidden.
        QTRY_COMPARE(cancelled, 1);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(shown, "Error: The list contains values inapplicable to the \"Date\" field.\nRemove inapplicable "
                         "values?");
    }
    auto form = MakeList(kotDate, {"2024-01-05", "2024-02-30", "2024-03-01"});
    AnswerNextDialog([](QDialog *ADialog) { ClickButton(ADialog, "OK"); });
    form->ShowAt(QPoint(20, 20));
    // OK removes just the value that does not fit and keeps the order; 2024-03-01 moves up from
    // row 2 to row 1.
    QTRY_COMPARE(form->Values(), (QStringList{"2024-01-05", "2024-03-01"}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Grid()->item(1, 0)->text(), "2024-03-01");
    ASSERT_NE(form->DateTimePicker(), nullptr);
    vxSaveScreenshot(form.get(), QStringLiteral("criteria_list_popup_dates"));
}

TEST_F(ListPopup, KeysCloseTheWindow)
{
    auto form = MakeList(kotString, {"a"});
    int lost = 0, cancelled = 0;
    form->OnFocusLost = [&] { ++lost; };
    form->OnCancel = [&] { ++cancelled; };
    form->ShowAt(QPoint(20, 20));
    // Ctrl+Return ends the edit through OnFocusLost, the path that leaves the window with its
    // values, while Escape below takes the OnCancel path.
    QTest::keyClick(form->Edit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(lost, 1);
    QTest::keyClick(form->Edit(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ListPopup, TextsFit)
{
    // The callback hands over ownership as a QWidget pointer, which works because QWidget's
    // destructor is virtual.
    vxExpectTextFits(QStringLiteral("criteria_list_popup"),
                     [] { return std::unique_ptr<QWidget>(MakeList(kotNumericInt, {"1", "2"}).release()); });
    vxExpectTextFits(QStringLiteral("criteria_list_paste_dialog"), [] {
        return std::make_unique<TvxPasteValuesDialog>(nullptr, QPoint(0, 0), ScaleByDPI(370), ScaleByDPI(170),
                                                      "Paste from the Clipboard", QStringList{"a", "b"});
    });
    vxExpectTextFits(QStringLiteral("criteria_list_invalid_dialog"), [] {
        return std::make_unique<TvxClearInvalidValuesDialog>(nullptr, QPoint(0, 0), ScaleByDPI(370), ScaleByDPI(120),
                                                             "Error", "The list contains values inapplicable.");
    });
}

// "is in list" in the criteria builder opens the window; OK writes the list.
TEST_F(ListPopup, CriteriaBuilderEditsAListValue)
{
    TvxSQLiteSyntaxProvider syntax;
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(&syntax);
    TvxMetadataTable *table = builder.MetadataContainer()->AddTable("t");
    // The field type decides the kind of the list window and later the literals: an integer field
    // gives IN (3, 1) without quotes.
    table->Fields()->AddField("n")->SetFieldType(vxplatform::ftInteger);
    builder.SetSQL("SELECT t.n FROM t");
    TvxQueryTransformer transformer;
    transformer.SetQueryBuilder(&builder);
    TvxCriteriaBuilder criteria;
    criteria.resize(640, 100);
    criteria.SetQueryTransformer(&transformer);
    criteria.show();
    TvxJunctionItem *root = criteria.Root();
    // The user's path to the list: the plus label opens the column picker, Return on "n" creates
    // the condition, its operator label opens the menu, and a click on the value label opens the
    // window.
    QTest::mouseClick(criteria.PlusLabel(root), Qt::LeftButton);
    QComboBox *picker = criteria.ColumnPicker();
    picker->setCurrentIndex(picker->findText("n"));
    QTest::keyClick(picker, Qt::Key_Return);
    auto *item = qobject_cast<TvxConditionItem *>(root->Items()->GetItem(0));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(criteria.OperatorLabel(item), Qt::LeftButton);
    QMenu *menu = criteria.Menu();
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions())
        if (action->text() == "is in list")
            action->trigger();
    // Triggering an action from code does not close the menu as a mouse click would.
    menu->close();
    QTest::mouseClick(criteria.ValueLabel(item, 1), Qt::LeftButton);
    auto *form = criteria.findChild<TListPopupForm *>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // The distinct values of the column can be looked up.
    EXPECT_TRUE(form->OpenLookupButton()->isVisibleTo(form));
    Type(form, "3");
    Type(form, "1");
    QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(criteria.IsEditing());
    // The values keep the order in which they were typed, 3 before 1, in the stored value and in
    // the SQL alike.
    EXPECT_EQ(item->Value1()->Value(), "3" + kUnitSeparator + "1");
    EXPECT_TRUE(transformer.Sql().contains("IN (3, 1)", Qt::CaseInsensitive)) << transformer.Sql().toStdString();
    criteria.SetQueryTransformer(nullptr);
}

// An open window follows a change of language; a closed one is forgotten.
TEST_F(ListPopup, OpenWindowFollowsTheLanguage)
{
    TvxQBLanguageManager *languages = LanguageManager();
    // Runs on each way out of the test, a failed ASSERT included, so that later tests find the
    // default captions again.
    const auto restore = qScopeGuard([languages] { languages->SetCurrentLanguageIndex(-1); });
    const int german = languages->IndexOfLanguage(QStringLiteral("German"));
    ASSERT_GE(german, 0);
    auto form = MakeList(kotNumericInt, {"1", "2"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->CancelButton()->text(), "Cancel");
    // Taken while the window is open, so the count includes it; after close() it must be one
    // lower.
    const int registered = GlobalLocalizer()->LocalizeNotificationsCount();

    languages->SetCurrentLanguageIndex(german);
    // Lets posted events, such as those of a new layout, run before captions and sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(form->CancelButton()->text(), QString::fromUtf8("Abbrechen"));
    EXPECT_EQ(form->AddButton()->toolTip(), QString::fromUtf8("Neues Element hinzufügen"));
    EXPECT_NE(form->SelectAllAction()->toolTip(), "Select all (Ctrl+A)");
    // The longer caption still shows whole.
    EXPECT_GE(form->CancelButton()->width(), form->CancelButton()->sizeHint().width());
    vxSaveScreenshot(form.get(), QStringLiteral("criteria_list_popup_german"));

    languages->SetCurrentLanguageIndex(-1);
    QApplication::processEvents();
    EXPECT_EQ(form->CancelButton()->text(), "Cancel");
    EXPECT_EQ(form->SelectAllAction()->toolTip(), "Select all (Ctrl+A)");

    // Closed and gone, it no longer listens.
    form->close();
    EXPECT_EQ(GlobalLocalizer()->LocalizeNotificationsCount(), registered - 1);
    form.reset();
    // Changing the language after the form is destroyed would call into freed memory if its entry
    // were still registered.
    languages->SetCurrentLanguageIndex(german);
    EXPECT_EQ(GlobalLocalizer()->LocalizeNotificationsCount(), registered - 1);
}
