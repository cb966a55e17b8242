// The Oracle query-properties dialog on a real builder core over the Oracle
// dialect: the select mode it loads from a query block and saves back, a
// mode the dialect does not write (DISTINCTROW), Cancel, and that every
// control gets the room it asks for.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>

#include <memory>

#include "builder/vxQueryPropsOracle.h"
#include "common/vxScreenshots.h"
#include "core/vxASTClauses.h"
#include "core/vxASTStatements.h"
#include "core/vxSQLContext.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

// Runs the Oracle dialog against a live core without a user: Load parses a query and takes its
// first block, Open builds a form and fills it from that block, and Save or a plain reset of the
// form stands for OK or Cancel. The block pointer is borrowed from the core's query, so Load has
// to come before Open and Open before Save. Tests then compare the radio buttons, the regenerated
// SQL or the block's syntax tree with what they expect.
class QueryPropsOracle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TvxOracleSyntaxProvider>();
        Core = std::make_unique<TvxQueryBuilderCore>();
        // The core gets a plain pointer, so the fixture stays the owner and must keep the provider
        // alive as long as the core.
        Core->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // The form works on a block of the core and the core points to the provider, so they go in
        // that order, users before what they use.
        Form.reset();
        Core.reset();
        Provider.reset();
    }
    void Load(const QString &ASQL)
    {
        Core->SetSQL(ASQL);
        Block = Core->Query()->PlainUnionSubQueries().at(0);
    }
    void Open()
    {
        Form = std::make_unique<TvxQueryPropsOracleForm>();
        Form->BeginTest(Block, Core->SQLContext());
    }
    QString Save()
    {
        {
            // The inner braces end the update scope before the SQL is read below, so the text is
            // taken only once the model's update is closed.
            TvxModelUpdateScope scope(Block);
            Form->CheckCanClose();
            Form->EndTest();
            Block->NotifySQLUpdated();
        }
        return Core->SQL().simplified();
    }

    TvxUnionSubQuery *Block = nullptr;
    std::unique_ptr<TvxOracleSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilderCore> Core;
    std::unique_ptr<TvxQueryPropsOracleForm> Form;
};

} // namespace

TEST_F(QueryPropsOracle, ProviderNamesTheDialog)
{
    Load(QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(Provider->GetEditPropsFormClass(Block), QStringLiteral("TvxQueryPropsOracleForm"));
}

TEST_F(QueryPropsOracle, ModesRoundTrip)
{
    struct TMode
    {
        // Serves as both input and expected output, since saving an untouched dialog must give the
        // same query.
        const char *Sql;
        int Checked; // 0 Default, 1 DISTINCT, 2 ALL, 3 UNIQUE
    };
    const TMode modes[] = {{"SELECT a FROM t", 0},
                           {"SELECT DISTINCT a FROM t", 1},
                           {"SELECT ALL a FROM t", 2},
                           {"SELECT UNIQUE a FROM t", 3}};
    for (const TMode &m : modes) {
        Load(QString::fromLatin1(m.Sql));
        Open();
        // The order must follow the numbers of Checked, because the index is compared with it: for
        // SELECT ALL, Checked is 2 and only buttons[2], rbAll, may be on.
        QRadioButton *buttons[] = {Form->rbNone, Form->rbDistinct, Form->rbAll, Form->rbUnique};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == m.Checked) << m.Sql << " " << i;
        // OK without a change writes the block back as it was.
        EXPECT_EQ(Save().toUpper(), QString::fromLatin1(m.Sql).toUpper()) << m.Sql;
    }
}

TEST_F(QueryPropsOracle, SavesTheChosenMode)
{
    Load(QStringLiteral("SELECT DISTINCT a FROM t"));
    Open();
    Form->rbUnique->setChecked(true);
    EXPECT_EQ(Save().toUpper(), QStringLiteral("SELECT UNIQUE A FROM T"));
    // No Load in between: the second dialog opens on the block just saved, so this step also
    // starts from UNIQUE as the first save left it.
    Open();
    Form->rbNone->setChecked(true);
    EXPECT_EQ(Save().toUpper(), QStringLiteral("SELECT A FROM T"));
}

TEST_F(QueryPropsOracle, DistinctRowOpensAsDefaultAndOkRemovesIt)
{
    Load(QStringLiteral("SELECT a FROM t"));
    // The mode is put straight into the syntax tree, as the dialect does not write it and the SQL
    // text could not show it.
    Block->UnionSubQueryAST()->SelectMode.Set(TSQLSubQuerySelectModeDistinctRow::New(Core->SQLContext()));
    Open();
    EXPECT_TRUE(Form->rbNone->isChecked());
    // The returned text is ignored; the emptied SelectMode below is the proof, and the dialog was
    // confirmed without touching a button.
    Save();
    EXPECT_FALSE(Block->UnionSubQueryAST()->SelectMode);
}

TEST_F(QueryPropsOracle, CancelLeavesTheBlock)
{
    Load(QStringLiteral("SELECT UNIQUE a FROM t"));
    Open();
    Form->rbAll->setChecked(true);
    // Cancel: the properties are never saved.
    Form.reset();
    // The query still reads UNIQUE although rbAll was on, so a changed button alone must not reach
    // the model before EndTest.
    EXPECT_EQ(Core->SQL().simplified().toUpper(), QStringLiteral("SELECT UNIQUE A FROM T"));
}

TEST_F(QueryPropsOracle, ControlsGetTheirRoom)
{
    Load(QStringLiteral("SELECT a FROM t"));
    Open();
    // Zero means the application's own font, left as it is; 11 sets that point size.
    for (int points : {0, 11}) {
        QFont font = QApplication::font();
        if (points)
            font.setPointSize(points);
        Form->setFont(font);
        Form->adjustSize();
        // Sizes are compared only after showing the form and running its events, when the layout
        // has given the controls their final geometry.
        Form->show();
        QApplication::processEvents();
        for (QAbstractButton *w : Form->findChildren<QAbstractButton *>()) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->text().toStdString() << " " << points;
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->text().toStdString() << " " << points;
        }
        vxSaveScreenshot(Form.get(),
                         points ? QStringLiteral("query_props_oracle_11pt") : QStringLiteral("query_props_oracle"));
        Form->hide();
    }
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Query Properties"));
}
