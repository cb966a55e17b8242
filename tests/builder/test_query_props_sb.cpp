// The Sybase query-properties dialog on a real builder core over the Sybase
// dialect: what it loads from a query block (select mode, FIRST, TOP and
// START AT), what it saves back, the enabled states, the values it refuses,
// and that every control gets the room it asks for.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

#include "builder/vxQueryPropsSb.h"
#include "common/vxScreenshots.h"
#include "core/vxSQLContext.h"
#include "dialects/sybase/SybaseNodes.h"
#include "dialects/sybase/vxSybaseSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {

// Drives the Sybase dialog on a real core: Open parses a query, builds the form and loads it from
// the first block, and Save checks, stores and returns the regenerated SQL on one line. Tests
// change the controls in between and look at three things, the enabled states, the SQL text and
// the node that holds the row limit in the syntax tree. Save needs a form from Open, and a refused
// value leaves it by an exception before anything is stored.
class QueryPropsSb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TvxSybaseSyntaxProvider>();
        // No server is connected in these tests, so version detection is switched off before the
        // core receives the provider.
        Provider->SetDetectServerVersion(false);
        Core = std::make_unique<TvxQueryBuilderCore>();
        Core->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // Taken down from user to used: the form refers to the core's block, and the core holds a
        // plain pointer to the provider.
        Form.reset();
        Core.reset();
        Provider.reset();
    }
    void Open(const QString &ASQL)
    {
        Core->SetSQL(ASQL);
        Form = std::make_unique<TvxQueryPropsSbForm>();
        Block = Core->Query()->PlainUnionSubQueries().at(0);
        Form->BeginTest(Block, Core->SQLContext());
    }
    QString Save()
    {
        {
            TvxModelUpdateScope scope(Block);
            // Throws on a refused value, so EndTest is not reached and the scope closes during
            // unwinding.
            Form->CheckCanClose();
            Form->EndTest();
            Block->NotifySQLUpdated();
        }
        return Core->SQL().simplified();
    }
    // Borrowed from the block's syntax tree, so it has to be asked for again after a save that may
    // replace the node. Null means the query has neither TOP nor FIRST.
    TSQLSubQueryTopPart *Top() { return SybaseSelectExtender(Block->UnionSubQueryAST())->Top.get(); }

    TvxUnionSubQuery *Block = nullptr;
    std::unique_ptr<TvxSybaseSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilderCore> Core;
    std::unique_ptr<TvxQueryPropsSbForm> Form;
};

} // namespace

TEST_F(QueryPropsSb, OpensOnTopStartAtAndKeepsTheNode)
{
    Open(QStringLiteral("SELECT TOP 5 START AT 11 a FROM t"));
    EXPECT_TRUE(Form->rbTop->isChecked());
    EXPECT_EQ(Form->eTop->text(), QStringLiteral("5"));
    EXPECT_TRUE(Form->cbStartingAt->isChecked());
    EXPECT_EQ(Form->eStartingAt->text(), QStringLiteral("11"));
    EXPECT_TRUE(Form->eTop->isEnabled());
    EXPECT_TRUE(Form->eStartingAt->isEnabled());
    // Kept only to compare addresses: equal text could also come from a rebuilt node, while the
    // same address shows the node was left in place.
    TSQLSubQueryTopPart *before = Top();
    const QString sql = Save();
    EXPECT_EQ(Top(), before) << "saving without a change keeps the TOP node";
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select Top 5 Start At 11 a"))) << sql.toStdString();
}

TEST_F(QueryPropsSb, FirstAndAllRecordsReplaceThePrefix)
{
    Open(QStringLiteral("SELECT DISTINCT TOP 5 a FROM t"));
    EXPECT_TRUE(Form->rbDistinct->isChecked());
    Form->rbFirst->setChecked(true);
    // FIRST takes no number, so the TOP value and both START AT controls must be out of reach
    // while it is chosen.
    EXPECT_FALSE(Form->eTop->isEnabled());
    EXPECT_FALSE(Form->cbStartingAt->isEnabled());
    EXPECT_FALSE(Form->eStartingAt->isEnabled());
    QString sql = Save();
    // Top holds either form of the limit, so the cast tells a FIRST clause from the TOP node that
    // was there before.
    EXPECT_NE(dynamic_cast<TSQLSubQueryFirstSkipClause *>(Top()), nullptr);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select Distinct First a"))) << sql.toStdString();

    Open(QStringLiteral("SELECT FIRST a FROM t"));
    EXPECT_TRUE(Form->rbFirst->isChecked());
    Form->rbAllRecords->setChecked(true);
    Form->rbAll->setChecked(true);
    sql = Save();
    // Choosing all records must remove the node itself and not just leave out its text.
    EXPECT_EQ(Top(), nullptr);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select All a"))) << sql.toStdString();
}

TEST_F(QueryPropsSb, StartAtMustBeAWholeNumberOnlyWhenChecked)
{
    Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_TRUE(Form->rbAllRecords->isChecked());
    // With all records chosen the TOP edit is disabled, and choosing rbTop below has to come
    // first, as a user would do it.
    EXPECT_FALSE(Form->eTop->isEnabled());
    Form->rbTop->setChecked(true);
    Form->eTop->setText(QStringLiteral("10"));
    Form->eStartingAt->setText(QStringLiteral("x"));
    EXPECT_NO_THROW(Form->CheckCanClose()) << "START AT unchecked: its text is not looked at";
    Form->cbStartingAt->setChecked(true);
    EXPECT_TRUE(Form->eStartingAt->isEnabled());
    EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception);
    // Starts with a digit on purpose: the whole text must be a number, not just its beginning.
    Form->eStartingAt->setText(QStringLiteral("1; drop table t"));
    EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception);
    // START AT gets a good value at the same time, so the exception can only come from the TOP
    // text.
    Form->eTop->setText(QStringLiteral("1 from"));
    Form->eStartingAt->setText(QStringLiteral("3"));
    EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception);
    // TOP accepts an expression with a parameter, unlike START AT, which takes a whole number; the
    // text is saved as typed.
    Form->eTop->setText(QStringLiteral(":n + 1"));
    const QString sql = Save();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select Top :n + 1 Start At 3 a"))) << sql.toStdString();
}

TEST_F(QueryPropsSb, EveryControlGetsTheRoomItAsksFor)
{
    Open(QStringLiteral("SELECT TOP 5 START AT 11 a FROM t"));
    // Two rounds, the application's font for 0 and then 11 points, since a layout that fits one
    // font size may cut texts at another.
    for (int points : {0, 11}) {
        QFont font = QApplication::font();
        if (points)
            font.setPointSize(points);
        Form->setFont(font);
        Form->adjustSize();
        Form->show();
        QApplication::processEvents();
        for (QWidget *w : Form->findChildren<QWidget *>()) {
            // Labels, frames and other helpers are passed over; only buttons of any kind and line
            // edits are measured.
            if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w))
                continue;
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString() << " " << points;
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString() << " " << points;
        }
        vxSaveScreenshot(Form.get(), points ? QStringLiteral("query_props_sb_11pt") : QStringLiteral("query_props_sb"));
        Form->hide();
    }
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Query Properties"));
    EXPECT_EQ(Form->rbAllRecords->text(), QStringLiteral("All records"));
    EXPECT_EQ(Provider->GetEditPropsFormClass(Block), QStringLiteral("TvxQueryPropsSbForm"));
    // Registration comes first because the next line creates the form from its class name alone,
    // the same name the provider gave above.
    RegisterQueryPropsSbForm();
    EXPECT_NE(qobject_cast<TvxQueryPropsSbForm *>(CreatePropertiesForm(QStringLiteral("TvxQueryPropsSbForm")).get()),
              nullptr);
}
