// The SQL formatting dialog: the two new-line boxes of a condition section
// and the format they stand for, the enabling rules, and that closing the
// dialog either way writes the controls into the format.

#include <gtest/gtest.h>

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxSQLBuilder.h"
#include "demo/fuSQLBuilderOptions.h"
#include "demo_fixture.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTest>

namespace {

// Format is declared before Dialog, so the format the dialog points to outlives it.
class SQLFormatDialog : public ::testing::Test
{
protected:
    void Show()
    {
        // The dialog works on this very object and not on a copy, so the tests read the result
        // from Format once the dialog has closed.
        Dialog.SelectFormat = &Format;
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    }
    TSQLBuilderSelectFormat Format;
    TfmSQLBuilderOptions Dialog;
};

TEST_F(SQLFormatDialog, ConditionBoxesFollowTheNewLineKind)
{
    // Four kinds share two boxes, so one cannot come back as it was: nlTopmostOr shows the top box
    // ticked and the rest unticked, the same picture as nlTopmostLogical, and is stored as that.
    // The rest box needs the top one, and the indent needs the rest box.
    const struct {
        TSQLBuilderConditionFormatNL Loaded;
        bool Top, Rest, RestEnabled, IndentEnabled;
        TSQLBuilderConditionFormatNL Stored;
    } cases[] = {
        {nlNone, false, false, false, false, nlNone},
        {nlTopmostOr, true, false, true, false, nlTopmostLogical},
        {nlTopmostLogical, true, false, true, false, nlTopmostLogical},
        {nlAllLogical, true, true, true, true, nlAllLogical},
    };
    // The same dialog is shown again for each case, so its controls must be loaded anew and keep
    // nothing of the case before.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Loaded));
        Format.WhereFormat()->SetNewLineAfter(c.Loaded);
        // WHERE and HAVING have controls of their own; both get the same kind, so each is checked
        // against the same row of the table.
        Format.HavingFormat()->SetNewLineAfter(c.Loaded);
        Show();
        EXPECT_EQ(Dialog.checkNewLineWhereTop->isChecked(), c.Top);
        EXPECT_EQ(Dialog.checkNewLineWhereRest->isChecked(), c.Rest);
        EXPECT_EQ(Dialog.checkNewLineWhereRest->isEnabled(), c.RestEnabled);
        EXPECT_EQ(Dialog.editWhereIndent->isEnabled(), c.IndentEnabled);
        EXPECT_EQ(Dialog.checkNewLineHavingTop->isChecked(), c.Top);
        EXPECT_EQ(Dialog.checkNewLineHavingRest->isChecked(), c.Rest);
        EXPECT_EQ(Dialog.editHavingIndent->isEnabled(), c.IndentEnabled);
        QTest::mouseClick(Dialog.bOk, Qt::LeftButton);
        EXPECT_FALSE(Dialog.isVisible());
        EXPECT_EQ(Format.WhereFormat()->NewLineAfter(), c.Stored);
        EXPECT_EQ(Format.HavingFormat()->NewLineAfter(), c.Stored);
    }
}

TEST_F(SQLFormatDialog, UntickingTheTopBoxClearsTheRestAndItsIndent)
{
    // This kind starts with both boxes ticked, so unticking the top one has something to clear.
    Format.WhereFormat()->SetNewLineAfter(nlAllLogical);
    Show();
    QTest::mouseClick(Dialog.checkNewLineWhereTop, Qt::LeftButton);
    EXPECT_FALSE(Dialog.checkNewLineWhereRest->isChecked());
    EXPECT_FALSE(Dialog.checkNewLineWhereRest->isEnabled());
    EXPECT_FALSE(Dialog.editWhereIndent->isEnabled());
    // Ticking it again enables the rest box, which stays unticked.
    QTest::mouseClick(Dialog.checkNewLineWhereTop, Qt::LeftButton);
    EXPECT_TRUE(Dialog.checkNewLineWhereRest->isEnabled());
    EXPECT_FALSE(Dialog.checkNewLineWhereRest->isChecked());
    // Leaves both boxes unticked, which is the state stored as nlNone at OK.
    QTest::mouseClick(Dialog.checkNewLineWhereTop, Qt::LeftButton);
    QTest::mouseClick(Dialog.bOk, Qt::LeftButton);
    EXPECT_EQ(Format.WhereFormat()->NewLineAfter(), nlNone);
}

TEST_F(SQLFormatDialog, CancelKeepsTheChangesInTheFormat)
{
    Show();
    Dialog.editPartIndent->setValue(7);
    // Turns the box to the opposite of what the format holds, so there is a real change to find
    // whatever the default is.
    Dialog.checkNewLineAfterOrderItem->setChecked(!Format.OrderByFormat()->NewLineAfterItem());
    const bool orderItem = Dialog.checkNewLineAfterOrderItem->isChecked();
    Dialog.checkNewLineAfterDatasource->setChecked(true);
    // Cancel closes the dialog but undoes nothing: the controls are written into the format just
    // as after OK, so a caller that wants to drop the changes has to keep a copy.
    QTest::mouseClick(Dialog.bCancel, Qt::LeftButton);
    EXPECT_EQ(Format.IndentInPart(), 7);
    EXPECT_EQ(Format.OrderByFormat()->NewLineAfterItem(), orderItem);
    EXPECT_TRUE(Format.FromClauseFormat()->NewLineAfterDatasource());
}

TEST(SQLFormatDialogLook, TextsFitInEnglishAndRightToLeft)
{
    // Static so that the lambda can use it without a capture and so that it outlives each dialog
    // made from it.
    static TSQLBuilderSelectFormat format;
    const auto make = [] {
        auto dialog = std::make_unique<TfmSQLBuilderOptions>();
        dialog->SelectFormat = &format;
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    vxExpectTextFits(QStringLiteral("demo_sql_format"), make);
    // Turns the layout round for the rest of the test; the next call of make builds its dialog
    // under it.
    demotest::TRightToLeft rtl;
    vxExpectTextFits(QStringLiteral("demo_sql_format_rtl"), make);
}

TEST(SQLFormatDialogLook, Scale2)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_demo_scale2 (QT_SCALE_FACTOR=2)";
    TSQLBuilderSelectFormat format;
    TfmSQLBuilderOptions dialog;
    dialog.SelectFormat = &format;
    dialog.show();
    // The window has to be on the screen before its picture is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    vxSaveScreenshot(&dialog, QStringLiteral("scale2/demo_sql_format"));
}

} // namespace
