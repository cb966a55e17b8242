// The MySQL "Query Properties" dialog on a real query builder: what it loads
// from a SELECT, what it writes back (options, INTO targets, LIMIT and
// OFFSET, lock, WITH ROLLUP), the version gate of SQL_CALC_FOUND_ROWS, and
// that every text fits at 96 dpi and at an 11-point font on each page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <memory>

#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryPropsMY.h"
#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"
#include "dialects/mysql/vxMYSQLNodes.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

// Drives the dialog through a complete query builder: Open loads the SQL and fills a new form, the
// test sets widgets, and Save returns the resulting statement in capitals. Usq and Form are null
// before the first Open, and each later Open replaces them.
class QueryPropsMY : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shutting down first gives every test a newly started localizer, regardless of what ran
        // before it.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TvxMYSQLSyntaxProvider>();
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        Form.reset();
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
    }
    // The form is created from the class name the provider gives for this block, so each test also
    // covers that lookup. The returned pointer remains owned by the fixture and is valid until the
    // next Open or TearDown.
    TvxQueryPropsMYForm *Open(const QString &ASQL)
    {
        Builder->Core()->SetSQL(ASQL);
        Usq = Builder->Core()->ActiveSubQuery()->ActiveUnionSubquery();
        std::unique_ptr<TvxQBPropertiesForm> form = CreatePropertiesForm(Provider->GetEditPropsFormClass(Usq));
        Form.reset(qobject_cast<TvxQueryPropsMYForm *>(form.release()));
        EXPECT_TRUE(Form);
        Form->BeginTest(Usq, Builder->Core()->SQLContext());
        return Form.get();
    }
    // OK: the dialog writes back, then the edited object tells the builder,
    // as the builder does after its properties dialogs.
    QString Save()
    {
        Form->EndTest();
        Usq->NotifySQLUpdated();
        // String literals are upper-cased along with keywords, so expected texts are in capitals
        // throughout and letter case is not tested.
        return Builder->Core()->SQL().simplified().toUpper();
    }

    std::unique_ptr<TvxMYSQLSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    std::unique_ptr<TvxQueryPropsMYForm> Form;
    TvxUnionSubQuery *Usq = nullptr;
};

} // namespace

// DISTINCTROW is loaded as the distinct choice and comes back as DISTINCT, so the spelling is
// normalised while the meaning stays.
TEST_F(QueryPropsMY, LoadsAndKeepsADumpFileTarget)
{
    TvxQueryPropsMYForm *f = Open(QStringLiteral("SELECT DISTINCTROW SQL_NO_CACHE a INTO DUMPFILE 'x.bin' FROM t"));
    EXPECT_TRUE(f->rbDistinct->isChecked());
    EXPECT_TRUE(f->cbInto->isChecked());
    EXPECT_TRUE(f->rbDumpFile->isChecked());
    // Field and line terminators apply only to OUTFILE, so a DUMPFILE target has to leave them
    // disabled.
    EXPECT_FALSE(f->cbFTerminated->isEnabled());
    EXPECT_FALSE(f->cbRTerminated->isEnabled());
    EXPECT_EQ(f->eFileName->text(), QStringLiteral("x.bin"));
    EXPECT_TRUE(f->cbCacheOp->isChecked());
    EXPECT_TRUE(f->rbNoCache->isChecked());
    vxSaveScreenshot(f, QStringLiteral("query_props_my"));
    const QString sql = Save();
    EXPECT_EQ(sql, QStringLiteral("SELECT DISTINCT SQL_NO_CACHE A INTO DUMPFILE 'x.bin' FROM T").toUpper());
}

// Loads the separators of an OUTFILE target, adds one that needs escaping, and checks the whole
// clause that is written back.
TEST_F(QueryPropsMY, LoadsAnOutfileTargetAndWritesItBack)
{
    TvxQueryPropsMYForm *f = Open(
        QStringLiteral("SELECT a INTO OUTFILE 'f.txt' FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' "
                       "LINES TERMINATED BY '\\n' FROM t"));
    EXPECT_TRUE(f->rbOutFile->isChecked());
    EXPECT_TRUE(f->cbFTerminated->isChecked());
    EXPECT_EQ(f->eFTerm->text(), QStringLiteral(","));
    EXPECT_TRUE(f->cbFEnclosed->isChecked());
    EXPECT_TRUE(f->cbFEnclosedOpt->isChecked());
    EXPECT_EQ(f->eFEnc->text(), QStringLiteral("\""));
    EXPECT_FALSE(f->cbFEscaped->isChecked());
    // The C++ literal is two backslash characters. The field shows this default even though the
    // query has no ESCAPED BY and its box is clear.
    EXPECT_EQ(f->eFEsc->text(), QStringLiteral("\\\\"));
    EXPECT_TRUE(f->cbRTerminated->isChecked());
    // The field holds a backslash and the letter n, not a line break, so escapes are shown as they
    // are written in SQL.
    EXPECT_EQ(f->eRTerm->text(), QStringLiteral("\\n"));
    // A typed quote or a lone backslash never ends the literal early.
    f->cbRStarting->setChecked(true);
    // The typed text is it's followed by one backslash. Both characters are doubled on saving,
    // giving 'it''s\\' in the SQL, so the closing quote still closes the literal.
    f->eRStart->setText(QStringLiteral("it's\\"));
    const QString sql = Save();
    // STARTING BY is written before TERMINATED BY, although it was added last.
    EXPECT_TRUE(sql.contains(QStringLiteral("INTO OUTFILE 'F.TXT' FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY "
                                            "'\"' LINES STARTING BY 'IT''S\\\\' TERMINATED BY '\\N' FROM T")))
        << sql.toStdString();
}

TEST_F(QueryPropsMY, DeniedIntoRemovesThePageAndTheTarget)
{
    // Set before Open, because the pages are arranged when the dialog loads.
    Provider->SetDenyIntoClause(true);
    TvxQueryPropsMYForm *f = Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_LT(f->pcMain->indexOf(f->tsSelectInto), 0);
    // The INTO page is taken out of the tab control rather than disabled, which leaves two of the
    // three pages.
    EXPECT_EQ(f->pcMain->count(), 2);
    // A target made by hand goes when the dialog saves.
    TMYSQLSubQuerySelectExpressionExtender *e = MySQLSelectExtender(Usq->UnionSubQueryAST());
    ASSERT_TRUE(e);
    // The node is created by hand, as the query text has no INTO. It is then moved into the
    // select's extender, which becomes its owner.
    TvxOwned<TMYSQLSelectIntoDumpFile> dump(TMYSQLSelectIntoDumpFile::Create(Usq->UnionSubQueryAST()->SQLContext()));
    e->IntoFile.Set(std::move(dump));
    Save();
    // The page is gone, yet EndTest must still remove the target, so a denied INTO cannot survive
    // a save.
    EXPECT_FALSE(e->IntoFile);
}

// Goes through adding, reducing and editing the clause, then the values it refuses. Each step
// opens a new query so that nothing carries over.
TEST_F(QueryPropsMY, LimitAndOffset)
{
    TvxQueryPropsMYForm *f = Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_FALSE(f->eLimit->isEnabled());
    f->cbLimit->setChecked(true);
    f->eLimit->setText(QStringLiteral("10"));
    f->cbOffset->setChecked(true);
    f->eOffset->setText(QStringLiteral("20"));
    EXPECT_TRUE(f->eOffset->isEnabled());
    EXPECT_NO_THROW(f->CheckCanClose());
    EXPECT_EQ(Save(), QStringLiteral("SELECT A FROM T LIMIT 10 OFFSET 20"));
    f = Open(QStringLiteral("SELECT a FROM t LIMIT 10 OFFSET 20"));
    EXPECT_TRUE(f->cbOffset->isChecked());
    // Only the offset is cleared, so LIMIT 10 has to stay without its OFFSET part.
    f->cbOffset->setChecked(false);
    EXPECT_FALSE(f->cbOffset->isChecked());
    {
        const QString sql = Save();
        TMYSQLSubQuerySelectExpressionExtender *e = MySQLSelectExtender(Usq->UnionSubQueryAST());
        // On a mismatch the message names the class of the LIMIT node, or none if there is no
        // node, which shows which form of the clause was left in the tree.
        EXPECT_EQ(sql, QStringLiteral("SELECT A FROM T LIMIT 10"))
            << (e && e->Limit ? e->Limit->ClassName().toStdString() : std::string("none"));
    }
    // LIMIT offset, count keeps its form when only the numbers change.
    f = Open(QStringLiteral("SELECT a FROM t LIMIT 5, 10"));
    // In the comma form the offset comes first, so LIMIT 5, 10 loads as limit 10 and offset 5.
    EXPECT_EQ(f->eLimit->text(), QStringLiteral("10"));
    EXPECT_EQ(f->eOffset->text(), QStringLiteral("5"));
    f->eOffset->setText(QStringLiteral("6"));
    EXPECT_EQ(Save(), QStringLiteral("SELECT A FROM T LIMIT 6, 10"));
    // Only whole numbers: anything else keeps the dialog open.
    f = Open(QStringLiteral("SELECT a FROM t"));
    f->cbLimit->setChecked(true);
    // Covers an empty field, a number followed by another statement, a negative number and a word.
    for (const char *bad : {"", "1; drop table t", "-1", "x"}) {
        f->eLimit->setText(QString::fromLatin1(bad));
        EXPECT_THROW(f->CheckCanClose(), std::exception) << bad;
    }
    // A valid limit is put back first, so the next exception can only come from the offset.
    f->eLimit->setText(QStringLiteral("3"));
    f->cbOffset->setChecked(true);
    f->eOffset->setText(QStringLiteral("(select 1)"));
    EXPECT_THROW(f->CheckCanClose(), std::exception);
    // Clearing LIMIT also takes OFFSET out of the check and the saved SQL, even though its box was
    // ticked and its field still holds (select 1).
    f->cbLimit->setChecked(false);
    EXPECT_NO_THROW(f->CheckCanClose());
    EXPECT_EQ(Save(), QStringLiteral("SELECT A FROM T"));
}

// Loads a cache option and a lock, then changes several options together to check that each lands
// in its proper place in the statement.
TEST_F(QueryPropsMY, OptionsCacheLockAndRollup)
{
    TvxQueryPropsMYForm *f = Open(QStringLiteral("SELECT SQL_CACHE a, count(*) FROM t GROUP BY a FOR UPDATE"));
    EXPECT_TRUE(f->cbCacheOp->isChecked());
    EXPECT_TRUE(f->rbCache->isChecked());
    EXPECT_TRUE(f->cbLock->isChecked());
    EXPECT_TRUE(f->rbLockForUpdate->isChecked());
    // WITH ROLLUP needs a GROUP BY, which this query has.
    EXPECT_TRUE(f->cbGroupByWithRollup->isEnabled());
    f->cbCacheOp->setChecked(false);
    EXPECT_FALSE(f->rbCache->isEnabled());
    f->cbHighPriority->setChecked(true);
    f->cbSmallResult->setChecked(true);
    // The lock choices exclude each other, so picking this one replaces the FOR UPDATE that was
    // loaded.
    f->rbLockInShareMode->setChecked(true);
    f->cbGroupByWithRollup->setChecked(true);
    f->rbAll->setChecked(true);
    const QString sql = Save();
    // SQL_CACHE is absent because its group was switched off, and the options follow ALL and come
    // before the column list.
    EXPECT_EQ(sql, QStringLiteral("SELECT ALL HIGH_PRIORITY SQL_SMALL_RESULT A, COUNT(*) FROM T GROUP BY A WITH "
                                  "ROLLUP LOCK IN SHARE MODE"));
}

// Tests neighbouring version numbers on both sides of the limit: 40000 leaves the box disabled and
// 40001 enables it. The dialog is opened again after the change, so it loads under the new
// version.
TEST_F(QueryPropsMY, CalcFoundRowsFollowsTheServerVersion)
{
    Provider->SetServerVersionInt(40000);
    TvxQueryPropsMYForm *f = Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_FALSE(f->cbCalcFoundRows->isEnabled());
    Provider->SetServerVersionInt(40001);
    f = Open(QStringLiteral("SELECT a FROM t"));
    EXPECT_TRUE(f->cbCalcFoundRows->isEnabled());
}

TEST_F(QueryPropsMY, TextsFitOnEveryPage)
{
    // Returns a new dialog on every call, with ownership, so no state from one page's measurement
    // reaches another.
    auto make = [this] {
        Builder->Core()->SetSQL(QStringLiteral("SELECT a FROM t GROUP BY a"));
        TvxUnionSubQuery *usq = Builder->Core()->ActiveSubQuery()->ActiveUnionSubquery();
        auto form = std::make_unique<TvxQueryPropsMYForm>();
        form->BeginTest(usq, Builder->Core()->SQLContext());
        return std::unique_ptr<QWidget>(form.release());
    };
    auto page = [](int AIndex) {
        // AIndex is captured by value because the returned function runs after page has ended.
        return [AIndex](QWidget *AForm) {
            // The cast needs no check, since make creates only this form type.
            auto *f = static_cast<TvxQueryPropsMYForm *>(AForm);
            // INTO and LIMIT are ticked so that the controls depending on them are measured in
            // their enabled state.
            f->cbInto->setChecked(true);
            f->cbLimit->setChecked(true);
            f->pcMain->setCurrentIndex(AIndex);
        };
    };
    vxExpectTextFits(QStringLiteral("query_props_my"), make, {page(0), page(1), page(2)});
}
