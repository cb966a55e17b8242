// The MS SQL Server "Query Properties" dialog on a real query builder: what it
// loads from a SELECT, what it writes back, and that every control gets the
// room it asks for at 96 dpi and at an 11-point font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryPropsMS.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"
#include "dialects/mssql/MSSQLNodes.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

// Works through a whole query builder and gets the dialog the way the builder names it, from the
// provider's class name for the block. Open has to come before Save, and a later Open in the same
// test loads new SQL and replaces both the form and Usq.
class QueryPropsMS : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The localizer is shut down before it is started, so each test begins with a fresh one
        // whatever ran earlier.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TvxMSSQLSyntaxProvider>();
        Provider->SetServerVersion(svMSSQL2017);
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // The form is released first, then the builder whose query it edits, then the provider the
        // builder's core points to.
        Form.reset();
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
    }
    // The dialog loaded with the first SELECT of ASQL.
    TvxQueryPropsMSForm *Open(const QString &ASQL)
    {
        Builder->Core()->SetSQL(ASQL);
        Usq = Builder->Core()->ActiveSubQuery()->ActiveUnionSubquery();
        std::unique_ptr<TvxQBPropertiesForm> form = CreatePropertiesForm(Provider->GetEditPropsFormClass(Usq));
        // The factory hands over a base-class pointer. Ownership moves to the concrete type
        // because the tests reach its widgets directly.
        Form.reset(qobject_cast<TvxQueryPropsMSForm *>(form.release()));
        EXPECT_TRUE(Form);
        Form->BeginTest(Usq, Builder->Core()->SQLContext());
        return Form.get();
    }
    // Writes the dialog back without running CheckCanClose, so a test that cares about validation
    // calls that itself beforehand.
    QString Save()
    {
        Form->EndTest();
        return Builder->Core()->SQL().simplified();
    }

    std::unique_ptr<TvxMSSQLSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    std::unique_ptr<TvxQueryPropsMSForm> Form;
    // Not owned: it points into the builder's current query and is looked up again on each Open.
    TvxUnionSubQuery *Usq = nullptr;
};

// Every label, check box, radio button and button at least as large as it asks.
void ExpectControlsFit(QWidget *AForm, const char *AWhen)
{
    AForm->adjustSize();
    AForm->show();
    QApplication::processEvents();
    for (QWidget *w : AForm->findChildren<QWidget *>()) {
        // Widgets that are not visible are skipped, because a hidden panel has no meaningful size
        // to compare.
        if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
            continue;
        EXPECT_GE(w->width(), w->sizeHint().width()) << AWhen << " " << w->objectName().toStdString();
        EXPECT_GE(w->height(), w->sizeHint().height()) << AWhen << " " << w->objectName().toStdString();
    }
    AForm->hide();
}

} // namespace

// One query sets nearly every control at once, and saving it untouched must leave the TOP node
// alone.
TEST_F(QueryPropsMS, LoadsTopIntoAndGrouping)
{
    TvxQueryPropsMSForm *f = Open(QStringLiteral("SELECT DISTINCT TOP 10 PERCENT WITH TIES a INTO x FROM t GROUP BY ALL a WITH ROLLUP"));
    EXPECT_TRUE(f->rbDistinct->isChecked());
    EXPECT_TRUE(f->cbTop->isChecked());
    EXPECT_TRUE(f->cbTopPercent->isChecked());
    EXPECT_TRUE(f->cbTopWithTies->isChecked());
    EXPECT_EQ(f->eTop->text(), QStringLiteral("10"));
    EXPECT_TRUE(f->eTop->isEnabled());
    EXPECT_TRUE(f->cbInto->isChecked());
    EXPECT_EQ(f->eInto->text(), QStringLiteral("x"));
    EXPECT_TRUE(f->cbGroupByAll->isChecked());
    // Index 2 of the combo box stands for WITH ROLLUP. Index 1 is WITH CUBE, as the next test
    // shows.
    EXPECT_EQ(f->cbGroupByWith->currentIndex(), 2);
    vxSaveScreenshot(f, QStringLiteral("query_props_ms"));
    // Saved without changes: the same TOP node object with the same content.
    auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(Usq->UnionSubQueryAST());
    ASSERT_TRUE(ext);
    // Only the address is kept, to compare after Save: an equal pointer shows that the dialog
    // reused the node and did not build a new one.
    TSQLSubQueryTopPart *top = ext->Top.get();
    const QString sql = Save();
    EXPECT_EQ(ext->Top.get(), top);
    // Either keyword casing is accepted, since the test is about content and order.
    EXPECT_TRUE(sql.contains(QStringLiteral("Distinct Top 10 Percent With Ties")) ||
                sql.contains(QStringLiteral("DISTINCT TOP 10 PERCENT WITH TIES")))
        << sql.toStdString();
}

// Changes TOP 5 PERCENT to TOP 20, adds an INTO target and WITH CUBE, then in a second query
// clears TOP and INTO to show that both clauses disappear.
TEST_F(QueryPropsMS, WritesTheChoicesBack)
{
    TvxQueryPropsMSForm *f = Open(QStringLiteral("SELECT TOP 5 PERCENT a FROM t GROUP BY a"));
    f->rbAll->setChecked(true);
    f->cbTopPercent->setChecked(false);
    f->eTop->setText(QStringLiteral("20"));
    f->cbInto->setChecked(true);
    f->eInto->setText(QStringLiteral("dbo.copy"));
    f->cbGroupByWith->setCurrentIndex(1);
    EXPECT_NO_THROW(f->CheckCanClose());
    // Upper-casing removes any dependence on keyword casing, so the expected texts below are in
    // capitals, names included.
    const QString sql = Save().toUpper();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT ALL TOP 20 A INTO DBO.COPY FROM T"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("GROUP BY A WITH CUBE"))) << sql.toStdString();
    auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(Usq->UnionSubQueryAST());
    ASSERT_TRUE(ext);
    // Compares class descriptors by address, so the node must be exactly the plain row-count class
    // and not a derived one.
    EXPECT_EQ(&ext->Top->ClassType(), &TSQLSubQueryTopRows::StaticClass()); // PERCENT cleared
    // Unchecking removes them again.
    f = Open(QStringLiteral("SELECT TOP 3 a INTO x FROM t"));
    f->cbTop->setChecked(false);
    f->cbInto->setChecked(false);
    EXPECT_FALSE(f->eTop->isEnabled());
    EXPECT_FALSE(f->eInto->isEnabled());
    EXPECT_EQ(Save().toUpper(), QStringLiteral("SELECT A FROM T"));
}

// Shows where validation draws the line: an empty TOP, an unfinished expression and a bare keyword
// throw, while a bracketed variable passes.
TEST_F(QueryPropsMS, InvalidTopOrIntoKeepsTheDialogOpen)
{
    TvxQueryPropsMSForm *f = Open(QStringLiteral("SELECT a FROM t"));
    f->cbTop->setChecked(true);
    for (const char *bad : {"", "1 +", "select"}) {
        f->eTop->setText(QString::fromLatin1(bad));
        EXPECT_THROW(f->CheckCanClose(), std::exception) << bad;
    }
    f->eTop->setText(QStringLiteral("(@n)"));
    EXPECT_NO_THROW(f->CheckCanClose());
    f->cbInto->setChecked(true);
    f->eInto->setText(QStringLiteral("my copy")); // retried quoted
    EXPECT_NO_THROW(f->CheckCanClose());
    const QString sql = Save();
    // The name with a space is accepted because it is written in brackets, which makes it a single
    // identifier.
    EXPECT_TRUE(sql.contains(QStringLiteral("[my copy]"))) << sql.toStdString();
}

// Turns the restriction on after the query is loaded, so the dialog meets an INTO target that it
// must no longer offer.
TEST_F(QueryPropsMS, DeniedIntoHidesItsPanelAndDropsTheTarget)
{
    TvxQueryPropsMSForm *f = Open(QStringLiteral("SELECT a INTO x FROM t"));
    f->adjustSize();
    // Both heights are taken while the panel is still part of the layout, as they are needed for
    // the comparison after it is hidden.
    const int withInto = f->height();
    const int intoHeight = f->pInto->height();
    Provider->SetDenyIntoClause(true);
    // The same form is loaded again, so the new provider setting is applied to an existing dialog.
    f->BeginTest(Usq, Builder->Core()->SQLContext());
    f->adjustSize();
    // The form has not been shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the panel would appear if the form did.
    EXPECT_FALSE(f->pInto->isVisibleTo(f));
    // The form must shrink by exactly the panel's height, so no empty gap may stay behind.
    EXPECT_EQ(f->height(), withInto - intoHeight);
    f->EndTest();
    auto *ext = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(Usq->UnionSubQueryAST());
    ASSERT_TRUE(ext);
    // The syntax tree is checked directly: the target x, parsed from the query, must be gone after
    // EndTest.
    EXPECT_EQ(ext->Into.get(), nullptr);
}

TEST_F(QueryPropsMS, ControlsGetTheRoomTheyAskFor)
{
    TvxQueryPropsMSForm *f = Open(QStringLiteral("SELECT a FROM t GROUP BY a"));
    ExpectControlsFit(f, "default font");
    // Starts from the form's own font and changes only the size, so the family and style stay the
    // same in both passes.
    QFont big = f->font();
    big.setPointSize(11);
    f->setFont(big);
    ExpectControlsFit(f, "11-point font");
    vxSaveScreenshot(f, QStringLiteral("query_props_ms_11pt"));
}

// The shared check: every label, check box, radio button and push button
// whole at 96 dpi, at the default font and at 11 points, with INTO and TOP
// switched on and with INTO denied.
TEST_F(QueryPropsMS, TextsFitAtTheDefaultFontAndAtElevenPoints)
{
    for (const bool deny : {false, true}) {
        SCOPED_TRACE(deny ? "INTO denied" : "INTO allowed");
        // Builds a separate dialog on each call and passes its ownership to the caller. The deny
        // setting is applied inside, after the SQL is loaded and before BeginTest reads it, so
        // each form matches its round.
        auto make = [this, deny] {
            // With INTO denied the parser refuses INTO itself.
            Builder->Core()->SetSQL(
                deny ? QStringLiteral("SELECT DISTINCT TOP 10 PERCENT a FROM t GROUP BY ALL a")
                     : QStringLiteral("SELECT DISTINCT TOP 10 PERCENT a INTO x FROM t GROUP BY ALL a"));
            Usq = Builder->Core()->ActiveSubQuery()->ActiveUnionSubquery();
            Provider->SetDenyIntoClause(deny);
            auto form = std::make_unique<TvxQueryPropsMSForm>();
            form->BeginTest(Usq, Builder->Core()->SQLContext());
            return std::unique_ptr<QWidget>(form.release());
        };
        vxExpectTextFits(deny ? QStringLiteral("query_props_ms_deny_into") : QStringLiteral("query_props_ms_into"),
                         make);
    }
}
