// The PostgreSQL query-properties dialog on a query of the model: what it
// shows, what OK writes (select type, LIMIT and OFFSET of the whole query,
// INTO of the SELECT), what Cancel leaves, the input it refuses, the hidden
// INTO group, and its controls at their natural sizes.
#include "widgets/vxQueryPropsPg.h"

#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

namespace {

// Most tests drive the dialog without showing it: Open loads it, the test sets controls, Refusal
// asks for the verdict, EndTest saves, and Statement prints what the model holds afterwards.
class QueryPropsPgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Provider);
        // Keyword case is fixed here and in Statement so that the expected texts can be compared
        // literally.
        Builder->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
    }
    void TearDown() override
    {
        // The form goes first because Open gave it a member of the builder's query.
        Form.reset();
        Builder.reset();
    }
    // AIndex counts the SELECTs of a union from 0: in "SELECT a FROM t UNION SELECT b FROM u", 0
    // is the one reading t. It must be in range, as at() does not check it in a recoverable way.
    TvxUnionSubQuery *Member(int AIndex = 0) { return Builder->Query()->PlainUnionSubQueries().at(AIndex); }
    // The statement the model gives now, on one line (after a dialog the
    // model is told of the change, as the builder does on OK).
    QString Statement()
    {
        Member()->NotifySQLUpdated();
        TSQLBuilderFast fast;
        fast.SetKeywordFormat(akfUpperCase);
        // The pointer takes ownership of the tree; a null result becomes an empty string, so a
        // test fails on the comparison instead of crashing.
        std::unique_ptr<TastNode> result(Builder->Query()->ResultAST());
        return result ? result->SimpleSQL(&fast) : QString();
    }
    // Destroys the form of an earlier call, so a reference returned before is dead after the next
    // Open.
    TvxQueryPropsPgForm &Open(int AMember = 0)
    {
        Form = std::make_unique<TvxQueryPropsPgForm>();
        Form->BeginTest(Member(AMember), Builder->SQLContext());
        return *Form;
    }
    // The message CheckCanClose refuses with, empty when it accepts.
    QString Refusal()
    {
        // Only exceptions derived from std::exception become a text; anything else passes through
        // and fails the test.
        try {
            Form->CheckCanClose();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // Declared before the builder that is given its address, and therefore destroyed after it.
    TvxPGSQLSyntaxProvider Provider;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    std::unique_ptr<TvxQueryPropsPgForm> Form;
};

TEST_F(QueryPropsPgTest, ShowsTheSelectTypeLimitsAndInto)
{
    Builder->SetSQL(QStringLiteral("SELECT DISTINCT ON (a) a FROM t LIMIT 5"));
    TvxQueryPropsPgForm &form = Open();
    EXPECT_TRUE(form.rbDistinct->isChecked());
    EXPECT_TRUE(form.cbLimit->isChecked());
    EXPECT_EQ(form.eLimit->text(), QStringLiteral("5"));
    EXPECT_TRUE(form.eLimit->isEnabled());
    EXPECT_FALSE(form.cbOffset->isChecked());
    // With no OFFSET in the query the edit shows 0 but is disabled; the unchecked box is what
    // tells this from a real OFFSET 0.
    EXPECT_EQ(form.eOffset->text(), QStringLiteral("0"));
    EXPECT_FALSE(form.eOffset->isEnabled());
    EXPECT_FALSE(form.checkIntoClause->isChecked());
    EXPECT_FALSE(form.editTableName->isEnabled());
    EXPECT_FALSE(form.checkTemporary->isEnabled());
}

TEST_F(QueryPropsPgTest, OkWritesLimitsForTheWholeUnionAndIntoForTheSelect)
{
    Builder->SetSQL(QStringLiteral("SELECT a FROM t UNION SELECT b FROM u"));
    TvxQueryPropsPgForm &form = Open();
    form.cbLimit->setChecked(true);
    form.eLimit->setText(QStringLiteral("10"));
    form.cbOffset->setChecked(true);
    // The leading blank is deliberate input: it must pass the check and come out as plain "OFFSET
    // 20".
    form.eOffset->setText(QStringLiteral(" 20"));
    form.rbAll->setChecked(true);
    form.checkIntoClause->setChecked(true);
    form.checkTemporary->setChecked(true);
    form.editTableName->setText(QStringLiteral("t1"));
    EXPECT_EQ(Refusal(), QString());
    form.EndTest();
    // The dialog was opened on member 0, so ALL and INTO land in the first SELECT, while LIMIT and
    // OFFSET follow the second one because they belong to the whole union.
    EXPECT_EQ(Statement(), QStringLiteral("SELECT ALL a INTO TEMPORARY TABLE t1 FROM t UNION SELECT b FROM u LIMIT 10 OFFSET 20"));
    // Unchecking takes them away again; a DISTINCT that stays keeps its ON list.
    Builder->SetSQL(QStringLiteral("SELECT DISTINCT ON (a) a INTO n FROM t LIMIT 3 OFFSET 1"));
    // The reference from the first Open is invalid from here on.
    TvxQueryPropsPgForm &again = Open();
    again.cbLimit->setChecked(false);
    again.cbOffset->setChecked(false);
    again.checkIntoClause->setChecked(false);
    again.EndTest();
    // No control was touched for the select type, so the ON list has to survive the save.
    EXPECT_EQ(Statement(), QStringLiteral("SELECT DISTINCT ON (a) a FROM t"));
}

TEST_F(QueryPropsPgTest, RefusesBadInput)
{
    Builder->SetSQL(QStringLiteral("SELECT a FROM t"));
    TvxQueryPropsPgForm &form = Open();
    form.checkIntoClause->setChecked(true);
    EXPECT_EQ(Refusal(), QStringLiteral("INTO TABLE: Invalid object name"));
    form.editTableName->setText(QStringLiteral("s.t1"));
    EXPECT_EQ(Refusal(), QString());
    // A word, a negative number, a second statement and a subquery: each is tried in both fields.
    for (const char *bad : {"ten", "-1", "1; drop table t", "(SELECT 1)"}) {
        form.cbLimit->setChecked(true);
        form.eLimit->setText(QString::fromLatin1(bad));
        EXPECT_TRUE(Refusal().startsWith(QStringLiteral("LIMIT: "))) << bad;
        // The bad text stays in the LIMIT edit, so the box is unchecked to make sure the next
        // refusal is about OFFSET alone.
        form.cbLimit->setChecked(false);
        form.cbOffset->setChecked(true);
        form.eOffset->setText(QString::fromLatin1(bad));
        EXPECT_TRUE(Refusal().startsWith(QStringLiteral("OFFSET: "))) << bad;
        form.cbOffset->setChecked(false);
    }
}

TEST_F(QueryPropsPgTest, CancelLeavesTheQueryAsItWas)
{
    Builder->SetSQL(QStringLiteral("SELECT DISTINCT ON (a) a FROM t LIMIT 5 OFFSET 2"));
    // Taken from the model and not from the source text, so that differences in how the statement
    // is printed do not count as changes.
    const QString before = Statement();
    TvxQueryPropsPgForm form;
    // Queued first because Edit blocks until the dialog closes; the script then runs inside its
    // modal loop.
    QTimer::singleShot(0, &form, [&] {
        form.rbNone->setChecked(true);
        form.cbLimit->setChecked(false);
        form.bCancel->click();
    });
    EXPECT_FALSE(form.Edit(Member(), Builder->SQLContext()));
    EXPECT_EQ(Statement(), before);
}

TEST_F(QueryPropsPgTest, DenyIntoClauseHidesTheIntoGroupAndRemovesInto)
{
    Builder->SetSQL(QStringLiteral("SELECT a INTO n FROM t"));
    // Set before the form is opened, so that it loads with INTO already denied.
    Provider.SetDenyIntoClause(true);
    TvxQueryPropsPgForm &form = Open();
    // Needed for the check below: a child of a window that is not shown reports itself invisible
    // in any case.
    form.show();
    EXPECT_FALSE(form.pInto->isVisible());
    const int denied = form.height();
    // Lifted only to build a second form on the same query, whose height includes the INTO group.
    Provider.SetDenyIntoClause(false);
    TvxQueryPropsPgForm other;
    other.BeginTest(Member(), Builder->SQLContext());
    other.show();
    EXPECT_LT(denied, other.height());
    // Denied again so that the first form is saved under the setting it was opened with; its INTO
    // must go although no one unchecked it.
    Provider.SetDenyIntoClause(true);
    form.EndTest();
    EXPECT_EQ(Statement(), QStringLiteral("SELECT a FROM t"));
}

// Every label, check box, radio button and button at least as large as it
// asks to be, with the application's font and with an 11-point one.
TEST_F(QueryPropsPgTest, ControlsHaveTheirNaturalSizes)
{
    Builder->SetSQL(QStringLiteral("SELECT a INTO TEMP n FROM t LIMIT 5"));
    const QFont original = QApplication::font();
    for (int points : {original.pointSize(), 11}) {
        QFont font = original;
        font.setPointSize(points);
        QApplication::setFont(font);
        // A new form for each size, created after the font is set, so that its layout is computed
        // with that font.
        TvxQueryPropsPgForm form;
        form.BeginTest(Member(), Builder->SQLContext());
        form.show();
        // Lets pending layout work finish before sizes are measured.
        QApplication::processEvents();
        for (QWidget *w : form.findChildren<QWidget *>()) {
            // QAbstractButton covers check boxes, radio buttons and push buttons alike; hidden
            // controls are skipped.
            if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
                continue;
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString() << " at " << points;
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString() << " at " << points;
        }
        vxSaveScreenshot(&form, QStringLiteral("query_props_pg_%1pt").arg(points));
    }
    // The font belongs to the whole application, so later tests would otherwise run with 11
    // points.
    QApplication::setFont(original);
}

} // namespace
