// The Firebird and InterBase query-properties dialogs on a real builder core
// over their dialects: what they load from a query block and its statement,
// what they save back (FIRST/SKIP; the ROWS forms, PERCENT, BY and WITH
// TIES; the select mode), the enabled states, the values they take, and that
// every control gets the room it asks for.
#include "builder/vxQueryPropsFb.h"
#include "builder/vxQueryPropsIb.h"

#include "common/vxScreenshots.h"
#include "core/vxSQLContext.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace {

// Gives both dialects the same Open, edit and Save cycle. The provider and form types are the only
// differences, and the two aliases below the class supply them, so TEST_F can use each alias as a
// fixture name.
template <class TProvider, class TForm>
class QueryPropsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TProvider>();
        Core = std::make_unique<TvxQueryBuilderCore>();
        Core->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // The form goes before the core whose block it edits, and the core goes before the
        // provider it points to.
        Form.reset();
        Core.reset();
        Provider.reset();
    }
    // Loads the query and opens the dialog on a block, unshown.
    void Open(const QString &ASQL, int ABlock = 0)
    {
        Core->SetSQL(ASQL);
        Form = std::make_unique<TForm>();
        // ABlock counts the SELECTs of a union from 0, so a test that passes 1 needs a query with
        // at least two.
        Block = Core->Query()->PlainUnionSubQueries().at(ABlock);
        Form->BeginTest(Block, Core->SQLContext());
    }
    // Saves as the model runs a confirmed dialog; the query's SQL on one line.
    QString Save()
    {
        {
            // Check, write-back and notification share one update scope, which closes before the
            // SQL is read. A value refused by CheckCanClose throws out of Save with EndTest not
            // reached.
            TvxModelUpdateScope scope(Block);
            Form->CheckCanClose();
            Form->EndTest();
            Block->NotifySQLUpdated();
        }
        return Core->SQL().simplified();
    }
    // Measures the opened dialog at the application font and at 11 points, saving a screenshot of
    // each. AName is the base name of the images, and the larger font adds _11pt to it. Open must
    // have run first.
    void ExpectRoom(const QString &AName)
    {
        for (int points : {0, 11}) {
            QFont font = QApplication::font();
            if (points)
                font.setPointSize(points);
            Form->setFont(font);
            Form->adjustSize();
            Form->show();
            // Lets the pending layout and show events run, since sizes read before that could be
            // out of date.
            QApplication::processEvents();
            // The template keyword is required because the type of Form depends on TForm, and
            // without it the compiler would read the angle bracket as a comparison.
            for (QWidget *w : Form->template findChildren<QWidget *>()) {
                if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w))
                    continue;
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className() << " " << points;
                EXPECT_GE(w->height(), w->sizeHint().height()) << w->metaObject()->className() << " " << points;
            }
            vxSaveScreenshot(Form.get(), points ? AName + QStringLiteral("_11pt") : AName);
            Form->hide();
        }
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Query Properties"));
    }

    TvxUnionSubQuery *Block = nullptr;
    std::unique_ptr<TProvider> Provider;
    std::unique_ptr<TvxQueryBuilderCore> Core;
    std::unique_ptr<TForm> Form;
};

using QueryPropsFb = QueryPropsTest<TvxFirebirdSyntaxProvider, TvxQueryPropsFbForm>;
using QueryPropsIb = QueryPropsTest<TvxIBSyntaxProvider, TvxQueryPropsIbForm>;

} // namespace

// The first query fills both pairs of controls. The second has FIRST alone, so the SKIP box can be
// ticked, but its field is disabled and reads 0.
TEST_F(QueryPropsFb, OpensOnFirstAndSkip)
{
    Open(QStringLiteral("SELECT FIRST 5 SKIP 10 a FROM t"));
    EXPECT_TRUE(Form->cbFirst->isChecked());
    EXPECT_EQ(Form->eFirst->text(), QStringLiteral("5"));
    EXPECT_TRUE(Form->cbSkip->isChecked());
    EXPECT_EQ(Form->eSkip->text(), QStringLiteral("10"));
    EXPECT_TRUE(Form->eSkip->isEnabled());

    Open(QStringLiteral("SELECT FIRST 5 a FROM t"));
    EXPECT_TRUE(Form->cbSkip->isEnabled());
    EXPECT_FALSE(Form->cbSkip->isChecked());
    EXPECT_EQ(Form->eSkip->text(), QStringLiteral("0"));
    EXPECT_FALSE(Form->eSkip->isEnabled());
}

// SKIP depends on FIRST in this dialog: clearing FIRST disables the SKIP box as well as its field,
// and the saved SQL carries neither, although SKIP 10 was loaded.
TEST_F(QueryPropsFb, UncheckingFirstRemovesTheWholeClause)
{
    Open(QStringLiteral("SELECT FIRST 5 SKIP 10 DISTINCT a FROM t"));
    EXPECT_TRUE(Form->rbDistinct->isChecked());
    Form->cbFirst->click();
    EXPECT_FALSE(Form->eFirst->isEnabled());
    EXPECT_FALSE(Form->cbSkip->isEnabled());
    EXPECT_FALSE(Form->eSkip->isEnabled());
    Form->rbNone->setChecked(true);
    const QString sql = Save();
    // These searches are case-sensitive and rely on the builder writing its keywords as First,
    // Skip and Distinct.
    EXPECT_FALSE(sql.contains(QStringLiteral("First"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("Skip"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("Distinct"))) << sql.toStdString();
}

// A parameter such as :n is written as typed, while the expression 10+5 comes back in brackets as
// (10 + 5).
TEST_F(QueryPropsFb, ValuesAreNumbersParametersOrBracketedExpressions)
{
    Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_FALSE(Form->cbFirst->isChecked());
    Form->cbFirst->click();
    Form->eFirst->setText(QStringLiteral(":n"));
    // FIRST has to be ticked before this click, because the SKIP box is disabled while FIRST is
    // off.
    Form->cbSkip->click();
    Form->eSkip->setText(QStringLiteral("10+5"));
    Form->rbAll->setChecked(true);
    const QString sql = Save();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select First :n Skip (10 + 5) All a"))) << sql.toStdString();
    // An empty field, a number followed by more SQL and an unclosed string literal must each be
    // refused. The second matters most, as its first token is a valid value.
    for (const char *bad : {"", "1 from t", "'x"}) {
        Form->eFirst->setText(QString::fromLatin1(bad));
        EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception) << bad;
    }
}

TEST_F(QueryPropsFb, EveryControlGetsTheRoomItAsksFor)
{
    Open(QStringLiteral("SELECT FIRST 5 SKIP 10 a FROM t"));
    ExpectRoom(QStringLiteral("query_props_fb"));
    EXPECT_EQ(Provider->GetEditPropsFormClass(Block), QStringLiteral("TvxQueryPropsFbForm"));
    // Registration comes before CreatePropertiesForm, which finds the dialog by its class name.
    // The cast then shows that the object made is really this form.
    RegisterQueryPropsFbForm();
    EXPECT_NE(qobject_cast<TvxQueryPropsFbForm *>(CreatePropertiesForm(QStringLiteral("TvxQueryPropsFbForm")).get()),
              nullptr);
}

// ROWS 5 TO 10 selects the row-count variant, so 5 and 10 land in the rows and TO fields, and the
// percentage field and the BY box are disabled.
TEST_F(QueryPropsIb, OpensOnARowRange)
{
    Open(QStringLiteral("SELECT a FROM t ROWS 5 TO 10"));
    EXPECT_TRUE(Form->checkRows->isChecked());
    EXPECT_TRUE(Form->radioRows->isChecked());
    EXPECT_TRUE(Form->checkTo->isChecked());
    EXPECT_EQ(Form->editRows->text(), QStringLiteral("5"));
    EXPECT_EQ(Form->editTo->text(), QStringLiteral("10"));
    EXPECT_FALSE(Form->editPercent->isEnabled());
    EXPECT_FALSE(Form->checkBy->isEnabled());
}

// The mirror case: with PERCENT the number goes to the percentage field and the rows field is
// disabled. An absent BY leaves its field empty, not 0.
TEST_F(QueryPropsIb, OpensOnAPercentage)
{
    Open(QStringLiteral("SELECT a FROM t ROWS 10 PERCENT"));
    EXPECT_TRUE(Form->radioPercent->isChecked());
    EXPECT_EQ(Form->editPercent->text(), QStringLiteral("10"));
    EXPECT_FALSE(Form->checkBy->isChecked());
    EXPECT_EQ(Form->editBy->text(), QString());
    EXPECT_FALSE(Form->editRows->isEnabled());
}

// Builds the longest percentage form from a query that has no ROWS clause at all.
TEST_F(QueryPropsIb, SavesAPercentageWithAStepAndTies)
{
    Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_FALSE(Form->checkRows->isChecked());
    EXPECT_FALSE(Form->radioPercent->isEnabled());
    // ROWS must be ticked first, since the percentage choice is disabled until then.
    Form->checkRows->click();
    Form->radioPercent->click();
    EXPECT_TRUE(Form->editPercent->isEnabled());
    Form->editPercent->setText(QStringLiteral("10"));
    Form->checkBy->click();
    Form->editBy->setText(QStringLiteral("2"));
    Form->checkWithTies->click();
    const QString sql = Save();
    // The step is written between the value and the word Percent, so 10 and 2 give Rows 10 By 2
    // Percent With Ties.
    EXPECT_TRUE(sql.endsWith(QStringLiteral("Rows 10 By 2 Percent With Ties"))) << sql.toStdString();
}

// The clause and the select mode are saved independently: ROWS goes while the newly chosen
// DISTINCT is written.
TEST_F(QueryPropsIb, ClearingRowsRemovesTheClauseAndKeepsTheMode)
{
    Open(QStringLiteral("SELECT a FROM t ROWS 1 TO 5"));
    Form->checkRows->click();
    EXPECT_FALSE(Form->editRows->isEnabled());
    Form->rbDistinct->setChecked(true);
    const QString sql = Save();
    EXPECT_FALSE(sql.contains(QStringLiteral("Rows"))) << sql.toStdString();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select Distinct a"))) << sql.toStdString();
}

// Opens on the second SELECT. ROWS belongs to the whole statement, not to one block, so the dialog
// loads 3 here and the edit to 7 ends up after the union.
TEST_F(QueryPropsIb, EveryBlockOfAUnionEditsTheStatementsRows)
{
    Open(QStringLiteral("SELECT a FROM t UNION SELECT b FROM u ROWS 3"), 1);
    EXPECT_TRUE(Form->checkRows->isChecked());
    EXPECT_EQ(Form->editRows->text(), QStringLiteral("3"));
    Form->editRows->setText(QStringLiteral("7"));
    // The comma expression runs all three calls as one statement, and the outer brackets keep the
    // macro from splitting it into several arguments. The throw is expected from the last call,
    // once TO is ticked over the unusable text x y.
    EXPECT_THROW((Form->editTo->setText(QStringLiteral("x y")), Form->checkTo->click(), Form->CheckCanClose()),
                 vxplatform::Exception);
    // A second click clears TO again. Its field still holds x y, but the text is no longer read,
    // so Save succeeds with Rows 7 alone.
    Form->checkTo->click();
    const QString sql = Save();
    EXPECT_TRUE(sql.endsWith(QStringLiteral("Rows 7"))) << sql.toStdString();
}

TEST_F(QueryPropsIb, EveryControlGetsTheRoomItAsksFor)
{
    Open(QStringLiteral("SELECT a FROM t ROWS 5 TO 10 WITH TIES"));
    ExpectRoom(QStringLiteral("query_props_ib"));
    EXPECT_EQ(Provider->GetEditPropsFormClass(Block), QStringLiteral("TvxQueryPropsIbForm"));
}
