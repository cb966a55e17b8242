// Criteria cells: what the text typed into a criteria column becomes, by the
// type of the row's field, and that no typed text escapes its literal.

#include "model_fixture.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "model/vxCriteriaText.h"
#include "model/vxSelectList.h"

namespace {

struct TCellCase
{
    const char *Text;
    TvxCriteriaFieldClass Field;
    const char *Expected; // "" for an emptied cell
};

class TvxCriteriaCellTest : public TvxModelTest
{
protected:
    // The cell text read for a row of field class AField, printed back.
    QString Cell(const QString &AText, TvxCriteriaFieldClass AField, TvxCriteriaStoreMode *AMode = nullptr,
                 bool ARowIsCondition = false)
    {
        TvxCriteriaCellInput input;
        input.Context = Ctx();
        input.FieldClass = AField;
        input.RowIsCondition = ARowIsCondition;
        input.FindFieldSource = [this](const QString &AName) -> TSQLFromSource * {
            return FieldNames.contains(AName, Qt::CaseInsensitive) ? FieldSource : nullptr;
        };
        TvxCriteriaCellResult r = ParseCriteriaCellText(AText, input);
        if (AMode)
            *AMode = r.Mode;
        return r.Condition ? r.Condition->SimpleSQL(Ctx()->SQLBuilderExpression()) : QString();
    }

    QStringList FieldNames;
    TSQLFromSource *FieldSource = nullptr;
};

} // namespace

TEST_F(TvxCriteriaCellTest, CellFormsByFieldClass)
{
    const TCellCase cases[] = {
        {"", cfcText, ""},
        {"   ", cfcOther, ""},
        // numbers
        {"5", cfcText, "= '5'"},
        {"5", cfcOther, "= 5"},
        {"5", cfcNone, "= 5"},
        {"-1.5e3", cfcOther, "= -1.5e3"},
        // a digit on both sides of the point, which every dialect reads
        {"0.", cfcOther, "= 0.0"},
        {"-.5", cfcOther, "= -0.5"},
        {"1.e5", cfcOther, "= 1.0e5"},
        {"1,5", cfcOther, "= '1,5'"},
        // dates: a date-and-time field or none reads them; a text field does not
        {"31.12.2020", cfcDateTime, "= CAST('2020-12-31' AS DATE)"},
        {"2020-12-31", cfcNone, "= CAST('2020-12-31' AS DATE)"},
        {"31.12.2020", cfcText, "= '31.12.2020'"},
        // words
        {"Smith", cfcText, "= 'Smith'"},
        {"A%", cfcText, "LIKE 'A%'"},
        {"'A%'", cfcText, "LIKE 'A%'"},
        {"Like A%", cfcText, "LIKE 'A%'"},
        {"'Smith'", cfcText, "= 'Smith'"},
        {"'O''Brien'", cfcText, "= 'O''Brien'"},
        // blanks around a quoted value are no part of it
        {" 'A%' ", cfcText, "LIKE 'A%'"},
        {"  'Smith'  ", cfcNone, "= 'Smith'"},
        {" 'it''s' ", cfcText, "= 'it''s'"},
        {"O'Brien", cfcText, "= 'O''Brien'"},
        // null words
        {"null", cfcText, "IS NULL"},
        {"= NULL", cfcText, "IS NULL"},
        {"not null", cfcText, "IS NOT NULL"},
        {"!= null", cfcOther, "IS NOT NULL"},
        {"<>Null", cfcOther, "IS NOT NULL"},
        // lists
        {"in (a, b)", cfcText, "IN ('a', 'b')"},
        {"not in (1, 2)", cfcOther, "NOT IN (1, 2)"},
        {"in ('x', 2)", cfcText, "IN ('x', '2')"},
        {"IN (1, 2)", cfcOther, "IN (1, 2)"},
        // comparisons
        {"> 10", cfcOther, "> 10"},
        {"> M", cfcText, "> 'M'"},
        {">= 'M'", cfcText, ">= 'M'"},
        {"between 1 and 5", cfcOther, "BETWEEN 1 AND 5"},
        {"> 01.02.2020", cfcDateTime, "> CAST('2020-02-01' AS DATE)"},
        {"<= 2020-02-01", cfcNone, "<= CAST('2020-02-01' AS DATE)"},
    };
    for (const TCellCase &c : cases)
        EXPECT_EQ(Cell(c.Text, c.Field), c.Expected) << c.Text << " (field class " << c.Field << ")";
}

TEST_F(TvxCriteriaCellTest, StoreModeTellsHowTheRowKeepsTheCondition)
{
    TvxCriteriaStoreMode mode = csmFull;
    Cell("", cfcText, &mode);
    EXPECT_EQ(mode, csmNone);
    Cell("5", cfcOther, &mode);
    EXPECT_EQ(mode, csmDirect);
    Cell("> 10", cfcOther, &mode);
    EXPECT_EQ(mode, csmFull);
    EXPECT_EQ(Cell("in (select x from t)", cfcOther, &mode), "IN (SELECT x FROM t)");
    EXPECT_EQ(mode, csmSubQuery);
}

TEST_F(TvxCriteriaCellTest, ABareNameThatIsAFieldOfTheBlockStaysAColumn)
{
    Builder->SetSQL("SELECT * FROM people");
    FieldSource = FindDatasourceNamed(Root()->FirstSelect()->FromClause(), "people")->FromSource();
    FieldNames = {"Smith", "a"};
    EXPECT_EQ(Cell("Smith", cfcText), "= people.Smith");
    EXPECT_EQ(Cell("in (a, b)", cfcText), "IN (a, 'b')");
    EXPECT_EQ(Cell("> Smith", cfcText), "> Smith");
    EXPECT_EQ(Cell("Jones", cfcText), "= 'Jones'");
}

TEST_F(TvxCriteriaCellTest, ACompleteComparisonOnABooleanRowIsComparedAsAValue)
{
    EXPECT_EQ(Cell("Price > 10", cfcNone, nullptr, true), "= (Price > 10)");
    EXPECT_EQ(Cell("upper(x)", cfcText), "= Upper(x)");
    // On any other row it is the condition typed.
    EXPECT_EQ(Cell("Price > 10", cfcNone), "Price > 10");
}

// Whatever is typed, a value ends inside one literal: the quote that would
// close it is doubled, so the text after it stays part of the string.
TEST_F(TvxCriteriaCellTest, TypedQuotesNeverCloseTheLiteral)
{
    const TCellCase cases[] = {
        {"x' OR '1'='1", cfcText, "= 'x'' OR ''1''=''1'"},
        {"x'; DROP TABLE t; --", cfcText, "= 'x''; DROP TABLE t; --'"},
        {"'x' OR '1'='1%'", cfcText, "LIKE 'x'' OR ''1''=''1%'"},
        {"%' OR 1=1 --", cfcText, "LIKE '%'' OR 1=1 --'"},
        {"Like x' OR 'a'='a", cfcText, "LIKE 'x'' OR ''a''=''a'"},
        {"> x' OR 'a'='a", cfcText, "> 'x'' OR ''a''=''a'"},
        {"> 1' OR 'a'='a", cfcDateTime, "> '1'' OR ''a''=''a'"},
        {"in (x') OR ('1'='1)", cfcText, "IN ('x'') OR (''1''=''1')"},
    };
    for (const TCellCase &c : cases) {
        const QString sql = Cell(c.Text, c.Field);
        EXPECT_EQ(sql, c.Expected) << c.Text;
        // The printed cell must parse back as one predicate whose value is
        // the single literal it was given.
        std::unique_ptr<TSQLExpressionItem> back(Ctx()->ParseLogicalExpression("c " + sql, true, false));
        EXPECT_TRUE(back) << sql.toStdString();
        EXPECT_EQ(sql.count("'") % 2, 0) << sql.toStdString();
    }
}

namespace {
class TvxCriteriaCellRowTest : public TvxModelTest
{
protected:
    TvxSelectItem *Row(int AIndex) const { return Root()->FirstSelect()->SelectList()->Items(AIndex); }
};
} // namespace

TEST_F(TvxCriteriaCellRowTest, TypedCellsBecomeTheRowsWhereCriteria)
{
    Builder->SetSQL("SELECT a, b FROM t");
    Row(0)->SetConditionString(0, "> 10");
    Row(1)->SetConditionString(1, "x' OR '1'='1");
    EXPECT_EQ(Row(0)->GetConditionString(0), "> 10");
    EXPECT_EQ(Row(1)->GetConditionString(1), "= 'x'' OR ''1''=''1'");
    EXPECT_EQ(Builder->SQL(), "SELECT a, b FROM t WHERE a > 10 OR b = 'x'' OR ''1''=''1'");

    // Emptying the last cell drops it.
    Row(1)->SetConditionString(1, "");
    EXPECT_EQ(Row(1)->ConditionsCount(), 0);
    EXPECT_EQ(Builder->SQL(), "SELECT a, b FROM t WHERE a > 10");
}

// A complete comparison typed into a cell is that condition, not the row's
// expression compared with it ("a = (Price > 10)", which reads back as no
// statement); the row's own expression as its left operand is taken off.
TEST_F(TvxCriteriaCellRowTest, ACompleteComparisonTypedIntoACellIsThatCondition)
{
    Builder->SetSQL("SELECT a, b FROM t");
    Row(0)->SetConditionString(0, "Price > 10");
    Row(1)->SetConditionString(1, "b <= 3");
    EXPECT_EQ(Row(0)->GetConditionString(0), "Price > 10");
    EXPECT_EQ(Row(1)->GetConditionString(1), "<= 3");
    const QString sql = Builder->SQL();
    EXPECT_EQ(sql, "SELECT a, b FROM t WHERE Price > 10 OR b <= 3");
    std::unique_ptr<TSQLSelectStatement> back(Ctx()->ParseSelect(sql));
    EXPECT_TRUE(back);
}

// A comparison typed as the operand of another ("> > 5") reads as a
// condition in PostgreSQL's cell grammar; it is written in brackets, since
// "a > a > 5" is no statement there (comparisons do not chain) and reads as
// another tree where they do.
TEST_F(TvxCriteriaCellRowTest, AComparisonTypedAsAnOperandIsWrittenInBrackets)
{
    TvxPGSQLSyntaxProvider postgres;
    Builder->SetSyntaxProvider(&postgres);
    for (const char *typed : {"> > 5", "<> x <> ' '", "= b = c"}) {
        Builder->SetSQL("SELECT a FROM t");
        Row(0)->SetConditionString(0, typed);
        const QString sql = Builder->SQL();
        std::unique_ptr<TSQLSelectStatement> back;
        EXPECT_NO_THROW(back.reset(Ctx()->ParseSelect(sql))) << typed << " -> " << sql.toStdString();
        if (!back)
            continue;
        Builder->SetSQL(sql);
        EXPECT_EQ(Builder->SQL(), sql) << typed;
    }
    Builder->SetSyntaxProvider(Provider.get());
}

// A date the cell recognises is written as the dialect's date literal of the
// day it was read as, in every form a criterion takes.
TEST_F(TvxCriteriaCellTest, RecognisedDatesBecomeDateLiterals)
{
    const TCellCase cases[] = {
        {"01.06.2020", cfcDateTime, "= CAST('2020-06-01' AS DATE)"},
        {"2020-01-31", cfcDateTime, "= CAST('2020-01-31' AS DATE)"},
        {"12/31/2020", cfcNone, "= CAST('2020-12-31' AS DATE)"},
        {"> 01.06.2020", cfcDateTime, "> CAST('2020-06-01' AS DATE)"},
        {"between 2020-01-01 and 31.12.2020", cfcDateTime,
         "BETWEEN CAST('2020-01-01' AS DATE) AND CAST('2020-12-31' AS DATE)"},
        {"not between 2020-01-01 and 2020-02-01", cfcNone,
         "NOT BETWEEN CAST('2020-01-01' AS DATE) AND CAST('2020-02-01' AS DATE)"},
        {"in (2020-01-01, 01.06.2020)", cfcDateTime, "IN (CAST('2020-01-01' AS DATE), CAST('2020-06-01' AS DATE))"},
        // quoted text is the user's own literal; a text field reads no dates
        {"= '2020-01-01'", cfcDateTime, "= '2020-01-01'"},
        {"<> '01.06.2020'", cfcDateTime, "<> '01.06.2020'"},
        {"between 2020-01-01 and 2020-02-01", cfcText, "BETWEEN 2020 - 01 - 01 AND 2020 - 02 - 01"},
    };
    for (const TCellCase &c : cases)
        EXPECT_EQ(Cell(c.Text, c.Field), c.Expected) << c.Text << " (field class " << c.Field << ")";
}

// A date field's text laid out as a date that names no day is refused with
// the criteria items' message, alone or after an operator; read as an
// expression it was a subtraction that found nothing. Every other text of a
// date cell reads as before.
TEST_F(TvxCriteriaCellTest, ImpossibleDatesInADateCellAreRefused)
{
    const struct
    {
        const char *Text;
        const char *Value;
    } refused[] = {
        {"2024-02-30", "2024-02-30"}, {"2024-13-01", "2024-13-01"}, {"0000-00-00", "0000-00-00"},
        {" 31.02.2020 ", "31.02.2020"}, {"31/04/21", "31/04/21"},  {"> 2024-02-30", "2024-02-30"},
        {"<= 30.02.2024", "30.02.2024"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Text);
        try {
            Cell(c.Text, cfcDateTime);
            ADD_FAILURE() << "no error";
        } catch (const EvxQueryBuilderError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The value \"%1\" does not fit the column's type.").arg(c.Value));
        }
    }
    const TCellCase kept[] = {
        // not exactly a date's layout: read as before
        {"1-2-3", cfcDateTime, "= '1-2-3'"},
        {"2024-02-30 + 1", cfcDateTime, "= '2024-02-30 + 1'"},
        {"'2024-02-30'", cfcDateTime, "= '2024-02-30'"},
        {"between 2020-01-01 and 2020-02-30", cfcDateTime, "BETWEEN CAST('2020-01-01' AS DATE) AND 2020 - 02 - 30"},
        // valid dates and other fields
        {"2024-02-29", cfcDateTime, "= CAST('2024-02-29' AS DATE)"},
        {"2024-02-30", cfcText, "= '2024-02-30'"},
        {"2024-02-30", cfcOther, "= '2024-02-30'"},
    };
    for (const TCellCase &c : kept)
        EXPECT_EQ(Cell(c.Text, c.Field), c.Expected) << c.Text << " (field class " << c.Field << ")";
}
