// The MS Access query-properties dialog on a real builder core over the
// Access dialect: what it loads from a query block (select mode, TOP
// [PERCENT], INTO), what it saves back, the enabled states, the INTO panel
// under DenyIntoClause, the TOP texts it refuses, and that every text fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

#include "builder/vxQueryPropsAc.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"
#include "dialects/msaccess/ACCESSNodes.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {

// Parses a query in the Access dialect, opens the form on its first block with BeginTest, and lets
// the test work the form's fields directly. Save() then takes the steps of closing with OK and
// returns the new SQL. Form refers to Block, Block lives in Core, and Core reads with Provider.
class QueryPropsAc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TvxMSAccessSyntaxProvider>();
        Core = std::make_unique<TvxQueryBuilderCore>();
        Core->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // Goes from the user to what it uses: the form first, then the core that holds its block,
        // then the dialect.
        Form.reset();
        Core.reset();
        Provider.reset();
    }
    // Can be called several times in one test. Each call puts a new form in place of the last and
    // points Block at the first block of the new query, so pointers taken earlier should not be
    // kept.
    void Open(const QString &ASQL)
    {
        Core->SetSQL(ASQL);
        Form = std::make_unique<TvxQueryPropsAccessForm>();
        Block = Core->Query()->PlainUnionSubQueries().at(0);
        Form->BeginTest(Block, Core->SQLContext());
    }
    QString Save()
    {
        {
            // The inner braces end the update scope before the SQL is read. CheckCanClose comes
            // before EndTest because it throws on a bad TOP text, and nothing may have been
            // written to the block by then.
            TvxModelUpdateScope scope(Block);
            Form->CheckCanClose();
            Form->EndTest();
            Block->NotifySQLUpdated();
        }
        // Runs of blanks and line breaks become single blanks, so the tests can compare with
        // one-line SQL whatever the layout.
        return Core->SQL().simplified();
    }
    // Asks the current Block each time, since Open() changes it.
    TAccessSubQuerySelectExpressionExtender *Ext() { return AccessSelectExtender(Block->UnionSubQueryAST()); }

    // Not owned; it belongs to the query in Core.
    TvxUnionSubQuery *Block = nullptr;
    std::unique_ptr<TvxMSAccessSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilderCore> Core;
    std::unique_ptr<TvxQueryPropsAccessForm> Form;
};

} // namespace

TEST_F(QueryPropsAc, OpensOnDistinctRowTopPercentInto)
{
    Open(QStringLiteral("SELECT DISTINCTROW TOP 10 PERCENT a INTO b FROM t"));
    EXPECT_TRUE(Form->rbDistinctRow->isChecked());
    EXPECT_TRUE(Form->cbTop->isChecked());
    EXPECT_TRUE(Form->cbTopPercent->isChecked());
    EXPECT_EQ(Form->eTop->text(), QStringLiteral("10"));
    EXPECT_TRUE(Form->cbInto->isChecked());
    EXPECT_EQ(Form->eInto->text(), QStringLiteral("b"));
    EXPECT_TRUE(Form->eTop->isEnabled());
    EXPECT_TRUE(Form->cbTopPercent->isEnabled());
    EXPECT_TRUE(Form->eInto->isEnabled());
    EXPECT_FALSE(Form->pInto->isHidden());
    EXPECT_EQ(Provider->GetEditPropsFormClass(Block), QStringLiteral("TvxQueryPropsAccessForm"));

    // The address is kept to show that a new count alone changes the existing node and does not
    // make another.
    TSQLSubQueryTopPart *before = Ext()->Top.get();
    Form->eTop->setText(QStringLiteral("20"));
    const QString sql = Save();
    EXPECT_EQ(Ext()->Top.get(), before) << "the same kind of TOP keeps its node";
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select DistinctRow Top 20 Percent a Into b From t"))) << sql.toStdString();
}

TEST_F(QueryPropsAc, TopAndPercentReplaceOrRemoveTheNode)
{
    Open(QStringLiteral("SELECT TOP 5 a FROM t"));
    EXPECT_TRUE(Form->rbNone->isChecked());
    EXPECT_FALSE(Form->cbTopPercent->isChecked());
    EXPECT_FALSE(Form->cbInto->isChecked());
    EXPECT_FALSE(Form->eInto->isEnabled());
    Form->cbTopPercent->setChecked(true);
    Form->rbAll->setChecked(true);
    QString sql = Save();
    // TOP with PERCENT is a node class of its own, so ticking the box has to exchange the node
    // while the count 5 carries over.
    EXPECT_NE(dynamic_cast<TSQLSubQueryTopPercent *>(Ext()->Top.get()), nullptr);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select All Top 5 Percent a"))) << sql.toStdString();

    Open(QStringLiteral("SELECT DISTINCT TOP 5 PERCENT a FROM t"));
    EXPECT_TRUE(Form->rbDistinct->isChecked());
    Form->cbTopPercent->setChecked(false);
    sql = Save();
    EXPECT_EQ(Ext()->Top->ClassType().Name(), QStringLiteral("TSQLSubQueryTopRows"));
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select Distinct Top 5 a"))) << sql.toStdString();

    Open(QStringLiteral("SELECT TOP 5 a FROM t"));
    // Clearing the box also disables the count and PERCENT, and saving then removes the node
    // altogether, although the count text is still there.
    Form->cbTop->setChecked(false);
    EXPECT_FALSE(Form->eTop->isEnabled());
    EXPECT_FALSE(Form->cbTopPercent->isEnabled());
    Form->rbNone->setChecked(true);
    sql = Save();
    EXPECT_EQ(Ext()->Top.get(), nullptr);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select a From t"))) << sql.toStdString();
}

// A TOP text that is no expression keeps the dialog open: a TOP without a
// count would print as TOP alone.
TEST_F(QueryPropsAc, TopMustBeAnExpression)
{
    Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_FALSE(Form->cbTop->isChecked());
    // Without a TOP in the query the field starts at 0, which is only a display value while the
    // box is clear.
    EXPECT_EQ(Form->eTop->text(), QStringLiteral("0"));
    Form->eTop->setText(QStringLiteral("1 from"));
    EXPECT_NO_THROW(Form->CheckCanClose()) << "TOP unchecked: its text is not looked at";
    Form->cbTop->setChecked(true);
    EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception);
    // An empty count is refused just like one that does not parse.
    Form->eTop->setText(QString());
    EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception);
    Form->eTop->setText(QStringLiteral("3"));
    const QString sql = Save();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select Top 3 a"))) << sql.toStdString();
}

TEST_F(QueryPropsAc, IntoIsQuotedWhenNeededAndRemovedWhenEmpty)
{
    Open(QStringLiteral("SELECT a FROM t"));
    Form->cbInto->setChecked(true);
    EXPECT_TRUE(Form->eInto->isEnabled());
    // The blank in the name is what calls for the brackets in the SQL.
    Form->eInto->setText(QStringLiteral("My Table"));
    QString sql = Save();
    ASSERT_TRUE(Ext()->Into);
    EXPECT_TRUE(sql.contains(QStringLiteral("Into [My Table] From t"))) << sql.toStdString();

    Open(QStringLiteral("SELECT a INTO b FROM t"));
    // The box stays ticked here; the empty name alone is enough to remove the clause.
    Form->eInto->setText(QString());
    sql = Save();
    EXPECT_FALSE(Ext()->Into);
    EXPECT_FALSE(sql.contains(QStringLiteral("Into"))) << sql.toStdString();
}

TEST_F(QueryPropsAc, DenyIntoHidesThePanelAndSavingDropsInto)
{
    Open(QStringLiteral("SELECT a INTO b FROM t"));
    const int withInto = Form->sizeHint().height();
    // Denied only after the query was parsed, so the block still has its INTO. The new form on the
    // same block then has something to hide, and saving it unedited has something to drop.
    Provider->SetDenyIntoClause(true);
    Form = std::make_unique<TvxQueryPropsAccessForm>();
    Form->BeginTest(Block, Core->SQLContext());
    EXPECT_TRUE(Form->pInto->isHidden());
    EXPECT_LT(Form->sizeHint().height(), withInto);
    Save();
    EXPECT_FALSE(Ext()->Into);
}

TEST_F(QueryPropsAc, TextsFitAtTheDefaultFontAndAtElevenPoints)
{
    for (const bool deny : {false, true}) {
        SCOPED_TRACE(deny ? "INTO denied" : "INTO allowed");
        auto make = [this, deny] {
            // INTO is allowed for the parsing and denied, if wanted, only before the form is made.
            // The factory sets up the whole state itself, so it can be called more than once.
            Provider->SetDenyIntoClause(false);
            Core->SetSQL(QStringLiteral("SELECT DISTINCTROW TOP 10 PERCENT a INTO b FROM t"));
            Block = Core->Query()->PlainUnionSubQueries().at(0);
            Provider->SetDenyIntoClause(deny);
            auto form = std::make_unique<TvxQueryPropsAccessForm>();
            form->BeginTest(Block, Core->SQLContext());
            // Hands the form over as a plain widget, and the caller becomes its owner.
            return std::unique_ptr<QWidget>(form.release());
        };
        vxExpectTextFits(deny ? QStringLiteral("query_props_ac_deny_into") : QStringLiteral("query_props_ac"), make);
    }
}

TEST_F(QueryPropsAc, TextsFollowTheLanguage)
{
    Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Query Properties"));
    EXPECT_EQ(Form->rbNone->text(), QStringLiteral("Default"));
    EXPECT_EQ(Form->bOk->text(), QStringLiteral("Ok"));
    EXPECT_EQ(Form->bCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Form->rbDistinctRow->text(), QStringLiteral("DISTINCTROW"));
}
