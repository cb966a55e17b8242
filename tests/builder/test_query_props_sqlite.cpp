// The SQLite query-properties dialog on a real builder core over the SQLite
// dialect: what it loads from a query block and its statement, what it saves
// back (LIMIT forms, OFFSET only with LIMIT, whole numbers, the select mode),
// the enabled states, and that every control gets the room it asks for.
#include "builder/vxQueryPropsSQLite.h"

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// Exercises the SQLite dialog between parsed SQL and regenerated SQL. Open parses a query and
// loads a new form from its first block, the test changes check boxes, edits or modes, and Save
// writes the form back inside a model update and returns the query on one line. Save does not
// check the values, so tests of refused input call CheckCanClose themselves. Later tests cover
// layout, texts at two font sizes and creation of the form by its registered name.
class QueryPropsSQLite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TvxSQLiteSyntaxProvider>();
        Core = std::make_unique<TvxQueryBuilderCore>();
        // Only a plain pointer is passed; the fixture keeps ownership, which is why the provider
        // is released last in TearDown.
        Core->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // The form goes first, as it was opened on a block that belongs to the core.
        Form.reset();
        Core.reset();
        Provider.reset();
    }
    // Loads the query and opens the dialog on its first block, unshown.
    void Open(const QString &ASQL)
    {
        Core->SetSQL(ASQL);
        Form = std::make_unique<TvxQueryPropsSQLiteForm>();
        // Block is read after SetSQL, so it points into the query just parsed and not into the one
        // of an earlier Open.
        Block = Core->Query()->PlainUnionSubQueries().first();
        Form->BeginTest(Block, Core->SQLContext());
    }
    // Saves as the model runs a confirmed dialog, and gives the query's SQL
    // on one line.
    QString Save()
    {
        {
            // Closed by the inner braces, so that the SQL below is read after the model's update
            // has ended.
            TvxModelUpdateScope scope(Block);
            Form->EndTest();
            Block->NotifySQLUpdated();
        }
        return Core->SQL().simplified();
    }

    TvxUnionSubQuery *Block = nullptr;
    std::unique_ptr<TvxSQLiteSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilderCore> Core;
    std::unique_ptr<TvxQueryPropsSQLiteForm> Form;
};

} // namespace

TEST_F(QueryPropsSQLite, ACommaLimitOpensAsLimitAndOffsetAndSavesTheOffsetForm)
{
    // In SQLite's comma form the offset comes first, so 20, 10 means ten rows after skipping
    // twenty; the edits must show 10 and 20 in their own places.
    Open(QStringLiteral("SELECT a FROM t LIMIT 20, 10"));
    EXPECT_TRUE(Form->cbLimit->isChecked());
    EXPECT_TRUE(Form->cbOffset->isChecked());
    EXPECT_EQ(Form->eLimit->text(), QStringLiteral("10"));
    EXPECT_EQ(Form->eOffset->text(), QStringLiteral("20"));
    EXPECT_TRUE(Form->rbNone->isChecked());
    // Save runs while the condition is evaluated, so the text printed on a failure is already the
    // saved one.
    EXPECT_TRUE(Save().endsWith(QStringLiteral("Limit 10 Offset 20"))) << Core->SQL().toStdString();
}

TEST_F(QueryPropsSQLite, AnOffsetIsAddedToAPlainLimit)
{
    Open(QStringLiteral("SELECT DISTINCT a FROM t LIMIT 10"));
    EXPECT_TRUE(Form->rbDistinct->isChecked());
    EXPECT_FALSE(Form->cbOffset->isChecked());
    EXPECT_EQ(Form->eOffset->text(), QString());
    EXPECT_FALSE(Form->eOffset->isEnabled());
    // A click toggles the box as a user would: from off to on, which also has to enable the edit.
    Form->cbOffset->click();
    EXPECT_TRUE(Form->eOffset->isEnabled());
    Form->eOffset->setText(QStringLiteral("5"));
    // The mode is changed in the same dialog, so one save has to add the offset and drop DISTINCT
    // together.
    Form->rbNone->setChecked(true);
    const QString sql = Save();
    EXPECT_TRUE(sql.endsWith(QStringLiteral("Limit 10 Offset 5"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("Distinct"))) << sql.toStdString();
}

TEST_F(QueryPropsSQLite, UncheckingLimitRemovesTheClauseAndDisablesOffset)
{
    Open(QStringLiteral("SELECT a FROM t LIMIT 10 OFFSET 3"));
    Form->cbLimit->click();
    EXPECT_FALSE(Form->eLimit->isEnabled());
    EXPECT_FALSE(Form->cbOffset->isEnabled());
    EXPECT_FALSE(Form->eOffset->isEnabled());
    // The OFFSET box stays ticked although disabled. Saving must therefore look at LIMIT as well,
    // or the old offset of 3 would be written without its LIMIT.
    EXPECT_TRUE(Form->cbOffset->isChecked());
    const QString sql = Save();
    EXPECT_FALSE(sql.contains(QStringLiteral("Limit"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("Offset"))) << sql.toStdString();
}

TEST_F(QueryPropsSQLite, ANewLimitAndTheAllMode)
{
    Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_FALSE(Form->cbLimit->isChecked());
    EXPECT_FALSE(Form->eLimit->isEnabled());
    Form->cbLimit->click();
    // The blanks around the number must pass the check and be dropped on saving, giving Limit 7.
    Form->eLimit->setText(QStringLiteral(" 7 "));
    Form->rbAll->setChecked(true);
    // Called here because Save leaves it out; an exception for the padded number would fail the
    // test.
    Form->CheckCanClose();
    const QString sql = Save();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select All"))) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(QStringLiteral("Limit 7"))) << sql.toStdString();
}

TEST_F(QueryPropsSQLite, LimitValuesAreWholeNumbersUnlessLeftAsLoaded)
{
    // Neither value is a whole number. They pass only while their text equals what was loaded, so
    // a query with parameters can be opened and confirmed.
    Open(QStringLiteral("SELECT a FROM t LIMIT ? OFFSET :skip"));
    EXPECT_EQ(Form->eLimit->text(), QStringLiteral("?"));
    EXPECT_NO_THROW(Form->CheckCanClose()); // unchanged parameters stay
    // Covers plain text, a number with text behind it, an expression, a negative number and an
    // empty edit; each one replaces the loaded parameter and so loses its exemption.
    for (const char *bad : {"abc", "1; drop table t", "(select 1)", "-1", ""}) {
        Form->eLimit->setText(QString::fromLatin1(bad));
        EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception) << bad;
    }
    // Putting the loaded text back makes LIMIT acceptable again, so the next exception can only be
    // due to the offset.
    Form->eLimit->setText(QStringLiteral("?"));
    Form->eOffset->setText(QStringLiteral("x"));
    EXPECT_THROW(Form->CheckCanClose(), vxplatform::Exception);
    Form->cbOffset->click(); // an unchecked OFFSET is not checked
    EXPECT_NO_THROW(Form->CheckCanClose());
    const QString sql = Save();
    // Ending in the LIMIT parameter shows that the unticked offset, with its bad text, was not
    // written.
    EXPECT_TRUE(sql.endsWith(QStringLiteral("Limit ?"))) << sql.toStdString();
}

TEST_F(QueryPropsSQLite, EveryControlGetsTheRoomItAsksFor)
{
    Open(QStringLiteral("SELECT a FROM t LIMIT 20, 10"));
    for (int points : {0, 11}) {
        QFont font = QApplication::font();
        if (points)
            font.setPointSize(points);
        Form->setFont(font);
        Form->adjustSize();
        Form->show();
        QApplication::processEvents();
        for (QWidget *w : Form->findChildren<QWidget *>()) {
            // Group boxes and other containers are skipped; the check is about controls a user
            // clicks or types into.
            if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w))
                continue;
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className() << " " << points;
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->metaObject()->className() << " " << points;
        }
        vxSaveScreenshot(Form.get(), points ? QStringLiteral("query_props_sqlite_11pt")
                                            : QStringLiteral("query_props_sqlite"));
        Form->hide();
    }
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Query Properties"));
    EXPECT_EQ(Form->rbNone->text(), QStringLiteral("Default"));
}

// The shared check: every label, check box, radio button and push button
// whole at 96 dpi, at the default font and at 11 points, with the offset
// switched on and off.
TEST_F(QueryPropsSQLite, TextsFitAtTheDefaultFontAndAtElevenPoints)
{
    // A factory, since the check wants to build forms by itself: each call parses the query afresh
    // and hands over a new form, owned by the caller through the base class pointer. The fixture's
    // own Form stays empty in this test.
    auto make = [this] {
        Core->SetSQL(QStringLiteral("SELECT DISTINCT a FROM t LIMIT 20, 10"));
        Block = Core->Query()->PlainUnionSubQueries().first();
        auto form = std::make_unique<TvxQueryPropsSQLiteForm>();
        form->BeginTest(Block, Core->SQLContext());
        return std::unique_ptr<QWidget>(form.release());
    };
    // Returns a function that keeps its own copy of AOn, so it can still be called after this one
    // has returned. The cast holds because make builds no other class of form.
    auto offset = [](bool AOn) {
        return [AOn](QWidget *AForm) { static_cast<TvxQueryPropsSQLiteForm *>(AForm)->cbOffset->setChecked(AOn); };
    };
    vxExpectTextFits(QStringLiteral("query_props_sqlite"), make, {offset(true), offset(false)});
}

TEST_F(QueryPropsSQLite, TheProviderNamesTheRegisteredDialog)
{
    Open(QStringLiteral("SELECT a FROM t"));
    // The form must be registered before CreatePropertiesForm can find it by the name the provider
    // gives.
    RegisterQueryPropsSQLiteForm();
    const QString name = Provider->GetEditPropsFormClass(Core->Query()->PlainUnionSubQueries().first());
    EXPECT_EQ(name, QStringLiteral("TvxQueryPropsSQLiteForm"));
    // The cast proves the class of the created object, which a mere non-null result would not.
    EXPECT_NE(qobject_cast<TvxQueryPropsSQLiteForm *>(CreatePropertiesForm(name).get()), nullptr);
}
