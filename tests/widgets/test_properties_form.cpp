// The property dialog protocol on a real modal dialog: invalid input keeps it
// open with an "Error" box, Cancel closes without validating or saving.
#include "widgets/vxQBPropertiesForm.h"

#include "common/context_fixture.h"
#include "common/vxScreenshots.h"
#include "core/vxAST.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "widgets/vxEventGuard.h"
#include "widgets_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// The dialog is declared after the object it edits, so it is destroyed first and never outlives
// the object that Edit was given.
class PropertiesFormTest : public TvxContextTest<TvxUniversalSyntaxProvider>
{
protected:
    QObject edited;
    TfmTestExpressionProps form;
    // The error boxes shown, as (caption, text).
    QList<QPair<QString, QString>> errors;

    void SetUp() override
    {
        TvxContextTest::SetUp();
        // QObject declares no such property, so this creates a dynamic one; LoadProps and
        // SaveProps of the form reach it by the same name.
        edited.setProperty("Expression", QStringLiteral("a + 1"));
    }

    // Runs AScript once the modal loop of Edit is running.
    void WhileShown(std::function<void()> AScript) { QTimer::singleShot(0, &form, std::move(AScript)); }

    // Presses a button of the dialog; an error box that opens is recorded and closed.
    void Press(QDialogButtonBox::StandardButton AButton)
    {
        // Queued before the click because click() does not return while an error box is open: only
        // an event already waiting can reach the box from inside its modal loop. When no box
        // opens, the cast fails or the timer never fires, and nothing is recorded.
        QTimer::singleShot(0, &form, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                errors.append({box->windowTitle(), box->text()});
                vxSaveScreenshot(box, QStringLiteral("properties_form_error"));
                // Ends the box's own modal loop, which lets the click() below return to the
                // script.
                box->accept();
            }
        });
        form.Buttons->button(AButton)->click();
    }
};

} // namespace

TEST_F(PropertiesFormTest, InvalidInputKeepsTheDialogOpenUntilItIsFixed)
{
    bool stillOpen = false;
    WhileShown([&] {
        EXPECT_EQ(form.eExpression->text(), QStringLiteral("a + 1"));  // loaded
        form.eExpression->setText(QStringLiteral("a +"));
        vxSaveScreenshot(&form, QStringLiteral("properties_form"));
        Press(QDialogButtonBox::Ok);
        // Read between the two presses, because once Edit has returned the form is closed whatever
        // happened before.
        stillOpen = form.isVisible();
        form.eExpression->setText(QStringLiteral("a + 2"));
        Press(QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(form.Edit(&edited, Ctx()));
    EXPECT_TRUE(stillOpen);
    // An ASSERT, since the lines below index the first entry and must not run on an empty list.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].first, QStringLiteral("Error"));
    // Only the prefix is compared: the parser's own messages follow it.
    EXPECT_TRUE(errors[0].second.startsWith(QStringLiteral("Invalid expression:"))) << errors[0].second.toStdString();
    EXPECT_EQ(edited.property("Expression").toString(), QStringLiteral("a + 2"));
    EXPECT_EQ(form.SQLContext(), Ctx());
    EXPECT_EQ(form.Obj(), &edited);
}

// The text "a +" is one that CheckCanClose refuses, so an empty error list shows that Cancel went
// past the check, and the unchanged "a + 1" that it went past SaveProps.
TEST_F(PropertiesFormTest, CancelNeverValidatesNorSaves)
{
    WhileShown([&] {
        form.eExpression->setText(QStringLiteral("a +"));
        Press(QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(form.Edit(&edited, Ctx()));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(edited.property("Expression").toString(), QStringLiteral("a + 1"));
}

TEST_F(PropertiesFormTest, ValidInputSavesOnOkAndTheTestProtocolRunsWithoutShowing)
{
    WhileShown([&] { Press(QDialogButtonBox::Ok); });
    EXPECT_TRUE(form.Edit(&edited, Ctx()));
    EXPECT_TRUE(errors.isEmpty());

    QObject other;
    other.setProperty("Expression", QStringLiteral("x"));
    // A different object from the one Edit had, so the "x" expected below can only come from a
    // fresh load and not from the "a + 1" left in the edit.
    form.BeginTest(&other, Ctx());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.eExpression->text(), QStringLiteral("x"));
    form.eExpression->setText(QStringLiteral("x * 2"));
    form.EndTest();
    EXPECT_EQ(other.property("Expression").toString(), QStringLiteral("x * 2"));
}

namespace {

// A dialog whose check raises something that is not an exception.
class TfmOddFailure : public TvxQBPropertiesForm
{
public:
    // An int is no std::exception and carries no message, so the handler can only be given a fixed
    // text.
    void CheckCanClose() override { throw 42; }
};

} // namespace

TEST(PropertiesForm, AnOddFailureGoesToTheApplicationHandlerAndKeepsTheDialogOpen)
{
    QStringList handled;
    // The handler refers to the local list, so the previous one has to be put back before this
    // test returns. The EXPECT checks in between do not leave the function on failure.
    const TvxApplicationErrorHandler previous =
        SetApplicationErrorHandler([&](const QString &AMessage) { handled.append(AMessage); });
    TfmOddFailure form;
    form.show();
    form.accept();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(handled, QStringList{QStringLiteral("Unknown error")});
    // CheckCanClose would still throw here, so closing this way must not depend on it.
    form.reject();
    EXPECT_FALSE(form.isVisible());
    SetApplicationErrorHandler(previous);
}

TEST(PropertiesForm, DialogsAreCreatedByTheClassNameTheProviderGives)
{
    RegisterPropertiesFormClass<TfmTestExpressionProps>();
    EXPECT_TRUE(PropertiesFormClassExists(QStringLiteral("TfmTestExpressionProps")));
    std::unique_ptr<TvxQBPropertiesForm> form = CreatePropertiesForm(QStringLiteral("TfmTestExpressionProps"));
    ASSERT_NE(form, nullptr);
    EXPECT_NE(qobject_cast<TfmTestExpressionProps *>(form.get()), nullptr);
    // An empty or unregistered name gives a null pointer, not an exception, so callers have to
    // test the result.
    EXPECT_EQ(CreatePropertiesForm(QString()), nullptr);
    EXPECT_EQ(CreatePropertiesForm(QStringLiteral("TvxNoSuchPropsForm")), nullptr);
}
