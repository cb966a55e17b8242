// The DB2 query-properties dialog on a real builder core over the DB2
// dialect: what it loads from a query block, what it saves back (the select
// mode, FETCH FIRST), the whole numbers it takes, and that every control gets
// the room it asks for.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

#include "builder/vxQueryPropsDb2.h"
#include "common/vxScreenshots.h"
#include "core/vxSQLContext.h"
#include "dialects/db2/vxDB2SynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {

// Runs the dialog against a live core, with no mocks: a test calls Open with SQL, works the form's
// widgets directly, then calls Save and compares the SQL text the core produces. Block and Form
// stay null until Open runs, so Save and any widget access need Open first.
class QueryPropsDb2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TvxDB2SyntaxProvider>();
        Core = std::make_unique<TvxQueryBuilderCore>();
        Core->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, because the form was started on a block of the
        // core and the core was given a plain pointer to the provider.
        Form.reset();
        Core.reset();
        Provider.reset();
    }
    void Open(const QString &ASQL)
    {
        Core->SetSQL(ASQL);
        Form = std::make_unique<TvxQueryPropsDb2Form>();
        // The block is looked up after SetSQL, since it belongs to the query just loaded. Block
        // does not own it, and index 0 is the first SELECT of the statement.
        Block = Core->Query()->PlainUnionSubQueries().at(0);
        Form->BeginTest(Block, Core->SQLContext());
    }
    // Saves as the model runs a confirmed dialog; the query's SQL on one line.
    QString Save()
    {
        {
            // The inner braces end the update scope before SQL() is read below. CheckCanClose
            // comes first because it throws on a bad value, which leaves Save before EndTest can
            // write anything.
            TvxModelUpdateScope scope(Block);
            Form->CheckCanClose();
            Form->EndTest();
            Block->NotifySQLUpdated();
        }
        return Core->SQL().simplified();
    }

    TvxUnionSubQuery *Block = nullptr;
    std::unique_ptr<TvxDB2SyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilderCore> Core;
    std::unique_ptr<TvxQueryPropsDb2Form> Form;
};

} // namespace

// Loads both settings from one query, then clears only the row limit, so the saved SQL must lose
// FETCH and still keep DISTINCT.
TEST_F(QueryPropsDb2, OpensOnDistinctAndFetchFirstAndClearingFetchFirstRemovesIt)
{
    Open(QStringLiteral("SELECT DISTINCT A FROM T FETCH FIRST 10 ROWS ONLY"));
    EXPECT_TRUE(Form->rbDistinct->isChecked());
    EXPECT_TRUE(Form->cbFirst->isChecked());
    EXPECT_EQ(Form->eFirst->text(), QStringLiteral("10"));
    EXPECT_TRUE(Form->eFirst->isEnabled());
    // The box was loaded ticked, so one click clears it, and the count field must be disabled with
    // it.
    Form->cbFirst->click();
    EXPECT_FALSE(Form->eFirst->isEnabled());
    const QString sql = Save();
    EXPECT_FALSE(sql.contains(QStringLiteral("Fetch"), Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("Distinct"), Qt::CaseInsensitive)) << sql.toStdString();
}

// The clause carries no number here, and the dialog shows the count it implies, 1.
TEST_F(QueryPropsDb2, FetchFirstRowOnlyOpensAsOneRow)
{
    Open(QStringLiteral("SELECT A FROM T FETCH FIRST ROW ONLY"));
    EXPECT_TRUE(Form->cbFirst->isChecked());
    EXPECT_EQ(Form->eFirst->text(), QStringLiteral("1"));
}

// Starts with ALL and no limit, where the count field reads 0, and ends with a limit of 25 and no
// select mode.
TEST_F(QueryPropsDb2, TickingFetchFirstAddsTheClauseAndDefaultClearsAll)
{
    Open(QStringLiteral("SELECT ALL A FROM T"));
    EXPECT_TRUE(Form->rbAll->isChecked());
    EXPECT_FALSE(Form->cbFirst->isChecked());
    EXPECT_EQ(Form->eFirst->text(), QStringLiteral("0"));
    Form->cbFirst->click();
    Form->eFirst->setText(QStringLiteral("25"));
    Form->rbNone->setChecked(true);
    const QString sql = Save();
    EXPECT_TRUE(sql.endsWith(QStringLiteral("Fetch First 25 Rows Only"), Qt::CaseInsensitive)) << sql.toStdString();
    // The search covers the whole statement, which works because neither A, T nor the FETCH words
    // contain "all".
    EXPECT_FALSE(sql.contains(QStringLiteral("All"), Qt::CaseInsensitive)) << sql.toStdString();
}

TEST_F(QueryPropsDb2, TheRowCountIsAWholeNumber)
{
    Open(QStringLiteral("SELECT A FROM T"));
    Form->cbFirst->click();
    // The third text starts with a valid number, so a check that read only the leading digits
    // would let the rest into the SQL. The others are a word, an empty field and a decimal.
    for (const char *bad : {"abc", "", "1 ROWS ONLY UNION SELECT B FROM U", "1.5"}) {
        Form->eFirst->setText(QString::fromLatin1(bad));
        EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception) << bad;
    }
    // Unticked, the text is not read.
    Form->cbFirst->click();
    // The field still holds 1.5, the last text refused above, so only the cleared box can make
    // this pass.
    EXPECT_NO_THROW(Form->CheckCanClose());
}

TEST_F(QueryPropsDb2, EveryControlGetsTheRoomItAsksFor)
{
    Open(QStringLiteral("SELECT DISTINCT A FROM T FETCH FIRST 10 ROWS ONLY"));
    // 0 means the application font as it is, and 11 sets that point size, so the layout is
    // measured twice.
    for (int points : {0, 11}) {
        QFont font = QApplication::font();
        if (points)
            font.setPointSize(points);
        Form->setFont(font);
        // The form is resized after the font change, then shown and its events processed, so that
        // the widths read below come from a finished layout.
        Form->adjustSize();
        Form->show();
        QApplication::processEvents();
        for (QWidget *w : Form->findChildren<QWidget *>()) {
            // Check boxes and radio buttons are QAbstractButtons too, so this keeps them along
            // with the line edits and skips plain containers.
            if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w))
                continue;
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className() << " " << points;
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->metaObject()->className() << " " << points;
        }
        vxSaveScreenshot(Form.get(),
                         points ? QStringLiteral("query_props_db2_11pt") : QStringLiteral("query_props_db2"));
        Form->hide();
    }
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Query Properties"));
    // The provider names the dialog class for a block, and that name must match the form tested
    // here.
    EXPECT_EQ(Provider->GetEditPropsFormClass(Block), QStringLiteral("TvxQueryPropsDb2Form"));
}
