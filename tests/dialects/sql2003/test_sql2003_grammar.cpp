// SQL-2003 grammar: which texts each entry accepts and rejects (statements,
// the select list, FROM sources, names, predicates, constants, functions and
// data types), the token a rejected text fails at, and bounded work on
// deeply nested brackets.
#include "SQL2003Tree.h"

#include "core/vxParser.h"

#include <functional>

using namespace sql2003_test;

namespace {

// Accepted means ParseAny returned without throwing, Rejected that it threw EvxSQLError. The enum
// is unscoped so that the table rows can use the bare words.
enum TOutcome { Accepted, Rejected };

// One row of the tables below, filled by position: entry, strictness, text, outcome and, where
// wanted, the failing token. Only the last field has a default, so a field added before it would
// shift the values of the existing rows.
struct TGrammarCase
{
    // The same text can fare differently by entry: a.b.c.d.e.f is rejected as an object name but
    // accepted as an expression.
    TvxParseEntry Entry;
    // Handed to ParseAny as its strictness flag. With false, the logical entry also takes a
    // predicate that lacks its left operand, such as IS NOT NULL; with true it rejects it.
    bool Strict;
    const char *Text;
    TOutcome Outcome;
    // For a rejected text: the token the error names (empty: not checked).
    const char *BadToken = "";
};

// One-letter names keep each table row on a single line; they are the entries ParseAny starts
// reading from.
constexpr TvxParseEntry S = TvxParseEntry::Select;
constexpr TvxParseEntry E = TvxParseEntry::Expression;
constexpr TvxParseEntry L = TvxParseEntry::LogicalExpression;
constexpr TvxParseEntry O = TvxParseEntry::ObjectName;
constexpr TvxParseEntry F = TvxParseEntry::FromSource;

class SQL2003Grammar : public SQL2003TreeTest
{
protected:
    // Parses one row and compares what happened with what the row expects. It uses EXPECT checks
    // only, so a failing row is reported and the rest of the table still runs. An exception of a
    // type other than EvxSQLError is not caught here and ends the whole test.
    void Check(const TGrammarCase &ACase)
    {
        const QString text = QString::fromUtf8(ACase.Text);
        // All rows fail at the same source lines, so the text is attached to each failure to tell
        // which row it was.
        SCOPED_TRACE(ACase.Text);
        try {
            std::unique_ptr<TastNode> node = ParseAny(text, ACase.Entry, ACase.Strict);
            // Reached only when nothing was thrown. The streamed part is evaluated only if the
            // check fails, so the tree is printed back just for a text that was wrongly accepted,
            // showing how it was read.
            EXPECT_EQ(ACase.Outcome, Accepted) << "parsed as: " << Sql(node.get()).toStdString();
        } catch (const EvxSQLError &e) {
            EXPECT_EQ(ACase.Outcome, Rejected) << e.ErrorMessage().toStdString();
            // The token is compared only for a row that expects rejection and names one; a row
            // that expected acceptance has already failed on the line above. The test reads the
            // first character of BadToken, so the field may be empty but must not be null.
            if (ACase.Outcome == Rejected && *ACase.BadToken)
                EXPECT_EQ(e.ErrorTokenValue(), QString::fromUtf8(ACase.BadToken)) << e.ErrorMessage().toStdString();
        }
    }
};

TEST_F(SQL2003Grammar, StatementsQueriesAndSources)
{
    // Many rows work as pairs that mark a border: TABLE(f()) is a source while f(1) stops at its
    // bracket, and user is accepted alone but not after "t.". The named token shows how far the
    // reading got. SELECT date FROM t fails at FROM, not at date, because DATE is taken as the
    // start of a constant that still needs its quoted text.
    const TGrammarCase cases[] = {
        {S, true, ";;SELECT 1;;", Accepted},
        {S, true, "SELECT", Accepted},
        {S, true, "SELECT * FROM", Accepted},
        {S, true, "SELECT a = b FROM t", Accepted},
        {S, true, "SELECT x 'label', y AS 'other', z N'n' FROM t", Accepted},
        {S, true, "SELECT 1 UNION ALL SELECT 2 EXCEPT SELECT 3 ORDER BY 1", Accepted},
        {S, true, "SELECT a FROM t HAVING count(*) > 1", Accepted},
        {S, true, "SELECT a FROM t GROUP BY a, b + 1", Accepted},
        {S, true, "SELECT a FROM t ORDER BY a DESC NULLS FIRST, b NULLS LAST, c ASC", Accepted},
        {S, true, "SELECT a FROM t ORDER BY a NULLS", Rejected},
        {S, true, "WITH q (a, 'b') AS (SELECT 1, 2), r AS (SELECT * FROM q) SELECT * FROM r", Accepted},
        {S, true, "WITH RECURSIVE q AS (SELECT 1) SELECT * FROM q", Rejected, "RECURSIVE"},
        {S, true, "SELECT * FROM (WITH q AS (SELECT 1) SELECT * FROM q) x", Rejected, "WITH"},
        {S, true, "SELECT * FROM (SELECT 1) AS q (c)", Accepted},
        {S, true, "SELECT * FROM (SELECT 1, 2) q (c, d)", Accepted},
        // object names: five parts at most; columns six; functions any
        {O, true, "a.b.c.d.e", Accepted},
        {O, true, "a.b.c.d.e.f", Rejected},
        {E, true, "a.b.c.d.e.f", Accepted},
        {E, true, "a.b.c.d.e.f.g", Rejected},
        {E, true, "a.b.c.d.e.f.g(1)", Accepted},
        {S, true, "SELECT * FROM a JOIN b JOIN c ON c1 = 1 ON c2 = 2", Accepted},
        {S, true, "SELECT * FROM a, b CROSS JOIN c", Accepted},
        {S, true, "SELECT * FROM a JOIN b ON a.x = b.x LEFT OUTER JOIN c ON 1 = 1 FULL JOIN d ON 1 = 1", Accepted},
        {S, true, "SELECT * FROM a NATURAL JOIN b", Rejected, "NATURAL"},
        {S, true, "SELECT * FROM TABLE(f(1, 2)) AS x", Accepted},
        {S, true, "SELECT * FROM TABLE(f())", Accepted},
        {S, true, "SELECT * FROM f(1)", Rejected, "("},
        {F, true, "TABLE(dbo.p(1)) p", Accepted},
        // names: the listed keywords may stand as names, others need quotes
        {S, true, "SELECT count, sum, avg, min, max, k, m, g, t, d, ts, guid, call, fn FROM t", Accepted},
        {S, true, "SELECT true, false FROM t", Accepted},
        {S, true, "SELECT user FROM t", Accepted},
        {S, true, "SELECT t.user FROM t", Rejected, "user"},
        {S, true, "SELECT value FROM t", Accepted},
        {S, true, "SELECT sum(value) AS value FROM t", Rejected, "value"},
        {S, true, "SELECT \"value\", \"date\" FROM t", Accepted},
        {S, true, "SELECT date FROM t", Rejected, "FROM"},
        // what this grammar has not: window functions, paging
        {S, true, "SELECT rank() OVER (ORDER BY a) FROM t", Rejected, "rank"},
        {S, true, "SELECT count(*) OVER () FROM t", Rejected, "OVER"},
        {S, true, "SELECT a FROM t ORDER BY a FETCH FIRST 10 ROWS ONLY", Rejected, "FETCH"},
        {S, true, "SELECT a FROM t ORDER BY a OFFSET 5 ROWS", Rejected, "OFFSET"},
        {S, true, "SELECT a FROM t ORDER BY a LIMIT 10", Rejected, "LIMIT"},
        // unterminated text
        {S, true, "SELECT 'abc", Rejected},
        {S, true, "SELECT \"abc", Rejected},
    };
    for (const TGrammarCase &c : cases)
        Check(c);
}

TEST_F(SQL2003Grammar, ExpressionsAndPredicates)
{
    // Four texts, among them IS NOT NULL and = TRUE, stand here twice with the same entry and
    // differ only in Strict, so they pin down the effect of that flag alone. When such a row
    // changes, its twin needs a look too.
    const TGrammarCase cases[] = {
        {L, true, "NOT a = 1 AND b = 2 OR c = 3", Accepted},
        {L, true, "(a, b) OVERLAPS (c, d)", Accepted},
        {L, true, "(a + 1, b) OVERLAPS (DATE '2020-01-01', INTERVAL '1' DAY)", Accepted},
        {L, true, "x > ALL (SELECT 1)", Accepted},
        {L, true, "x = SOME (SELECT 1) AND y <> ANY (SELECT 2)", Accepted},
        {L, true, "x NOT IN (SELECT y FROM t) AND z IN (1, 2)", Accepted},
        {L, true, "a NOT LIKE 'x%' ESCAPE '!' OR b NOT BETWEEN 1 AND 2", Accepted},
        {L, true, "EXISTS (SELECT 1) AND NOT EXISTS (SELECT 2)", Accepted},
        {L, true, "a IS NOT NULL AND b IS NULL", Accepted},
        {L, true, "a != 1 AND b <= 2 AND c >= 3 AND d < 4 AND e > 5", Accepted},
        {L, true, "a !> 1", Rejected},
        {L, true, "x = TRUE", Accepted},
        {L, true, "?", Accepted},
        // the operator alone: only when logical expressions are loose
        {L, false, "IS NOT NULL", Accepted},
        {L, false, "NOT LIKE 'a%'", Accepted},
        {L, false, "NOT IN (1, 2)", Accepted},
        {L, false, "= TRUE", Accepted},
        {L, false, "> 3", Accepted},
        {L, false, "BETWEEN 1 AND 2", Accepted},
        {L, true, "IS NOT NULL", Rejected},
        {L, true, "NOT LIKE 'a%'", Rejected},
        {L, true, "NOT IN (1, 2)", Rejected},
        {L, true, "= TRUE", Rejected},
        // conditions are expressions in this grammar
        {E, true, "a = 1 OR b", Accepted},
        {E, true, "CASE WHEN a > 1 THEN 'x' END", Accepted},
        {E, true, "CASE a WHEN 1 THEN 'x' ELSE 'y' END", Accepted},
        {E, true, "CASE ELSE 'y' END", Rejected, "ELSE"},
        {E, true, "-a + +b - ~c * d / e % f || g", Accepted},
        {E, true, ":p + @q + ?r + ?\"s t\"", Accepted},
    };
    for (const TGrammarCase &c : cases)
        Check(c);
}

TEST_F(SQL2003Grammar, ConstantsFunctionsAndTypes)
{
    // The token tells which part was missing: CAST(x AS DOUBLE) fails at the closing bracket
    // because PRECISION has to follow, and VARCHAR fails there for want of a length. Spacing
    // matters in SECOND(2.3): the error names 2.3 as a single token, while 2 . 3 with blanks is
    // read in pieces and accepted.
    const TGrammarCase cases[] = {
        {E, true, "CAST(x AS VARCHAR(10) CHARACTER SET latin1 COLLATE c1)", Accepted},
        {E, true, "CAST(x AS NATIONAL CHARACTER VARYING(20))", Accepted},
        {E, true, "CAST(x AS NCHAR LARGE OBJECT(10K CHARACTERS))", Accepted},
        {E, true, "CAST(x AS BLOB(2 M))", Accepted},
        {E, true, "CAST(x AS CHAR(10 OCTETS))", Accepted},
        {E, true, "CAST(x AS TIMESTAMP(3) WITH TIME ZONE)", Accepted},
        {E, true, "CAST(x AS TIME WITHOUT TIME ZONE)", Accepted},
        {E, true, "CAST(x AS DOUBLE PRECISION)", Accepted},
        {E, true, "CAST(x AS DECIMAL(10, 2))", Accepted},
        {E, true, "CAST(x AS FLOAT(8))", Accepted},
        {E, true, "CAST(x AS BOOLEAN)", Accepted},
        {E, true, "CAST(x AS BIGINT)", Accepted},
        {E, true, "CAST(x AS DOUBLE)", Rejected, ")"},
        {E, true, "CAST(x AS VARCHAR)", Rejected, ")"},
        {E, true, "CAST(x AS ROW(a INT, b CHAR(2)))", Accepted},
        {E, true, "CAST(x AS REF(t) SCOPE s)", Accepted},
        {E, true, "CAST(x AS my.type)", Accepted},
        {E, true, "CAST(x AS INTERVAL DAY(2) TO SECOND(3))", Accepted},
        {E, true, "INTERVAL '1' DAY", Accepted},
        {E, true, "INTERVAL -'1:30' HOUR TO MINUTE", Accepted},
        {E, true, "INTERVAL '5' SECOND(2)", Accepted},
        {E, true, "INTERVAL '5' SECOND(2.3)", Rejected, "2.3"},
        {E, true, "INTERVAL '5' SECOND(2 . 3)", Accepted},
        {E, true, "INTERVAL '5'", Rejected},
        {E, true, "DATE '2020-01-01'", Accepted},
        {E, true, "TIME '10:00'", Accepted},
        {E, true, "TIMESTAMP '2020-01-01 10:00'", Accepted},
        {E, true, "DATE", Rejected},
        {E, true, "N'n' || U&'u' || X'0F'", Accepted},
        {E, true, "NULL + UNKNOWN", Accepted},
        {E, true, "CURRENT_TRANSFORM_GROUP_FOR_TYPE a.b", Accepted},
        {E, true, "CURRENT_PATH || CURRENT_ROLE || SESSION_USER || SYSTEM_USER || USER || VALUE", Accepted},
        {E, true, "COUNT(*)", Accepted},
        {E, true, "COUNT(DISTINCT a)", Accepted},
        {E, true, "f()", Accepted},
        {E, true, "my.schema.f(1, 2)", Accepted},
        {E, true, "{d '2020-01-01'}", Accepted},
        {E, true, "{ts '2020-01-01 10:00:00'}", Accepted},
        {E, true, "{guid '6F9619FF-8B86-D011-B42D-00C04FC964FF'}", Accepted},
        {E, true, "{fn UCASE(a)}", Accepted},
        {E, true, "{call p(1)}", Accepted},
        {E, true, "{call p}", Accepted},
        {E, true, "{?= call p(1)}", Accepted},
        {E, true, "EXTRACT(YEAR FROM d) + EXTRACT(TIMEZONE_HOUR, d)", Accepted},
        {E, true, "SUBSTRING(a FROM 2 FOR 3) || SUBSTRING(a, 2, 3)", Accepted},
        {E, true, "TRIM(LEADING 'x' FROM a) || TRIM(FROM a) || TRIM(a)", Accepted},
        {E, true, "ABS(a) + MOD(a, 2) + LN(a) + EXP(a) + POWER(a, 2) + SQRT(a) + FLOOR(a) + CEIL(a)", Accepted},
        {E, true, "CARDINALITY(a) + WIDTH_BUCKET(a, 1, 2, 3) + CEILING(a)", Accepted},
        {E, true, "OVERLAY(a) || NORMALIZE(a) || NULLIF(a, b) || COALESCE(a, b) || SET(a)", Accepted},
        {S, true, "SELECT LOCALTIME", Rejected},
        {S, true, "SELECT LOCALTIME(0)", Accepted},
        {S, true, "SELECT CURRENT_TIME, CURRENT_TIMESTAMP(3), LOCALTIMESTAMP, CURRENT_DATE", Accepted},
    };
    for (const TGrammarCase &c : cases)
        Check(c);
}

// Brackets nested N deep, in an expression and around a sub-query: every
// "(" may open an expression, a sub-query or an OVERLAPS pair, so the reading
// stays open until the brackets close. The work (choice points the first pass
// meets) must grow no faster than linearly with the depth, within a generous
// factor; the times are in bench/bench_sql2003.cpp.
TEST_F(SQL2003Grammar, NestedBracketsStayBounded)
{
    // Parses a text and returns the number of choice points counted on the way. An exception from
    // the parse is not caught, so it ends the test.
    auto work = [this](const QString &AText) {
        TvxGrammarParser::TChoiceCounts &counts = TvxGrammarParser::ChoiceCounts();
        // The counters are reached by reference and outlive a single parse. Without this reset
        // each depth would add to the work of the earlier ones and the comparison would mean
        // nothing.
        counts = {};
        std::unique_ptr<TastNode> node = ParseAny(AText);
        // An ASSERT cannot stand here, because it returns without a value and this lambda returns
        // a number.
        EXPECT_NE(node, nullptr) << AText.toStdString();
        return counts.Predicted + counts.Ambiguous + counts.SeveralWays;
    };
    // Depth 2 gives SELECT ((a + 1)) FROM t WHERE ((x = 1)). The return type is spelled out so
    // that the text is complete before open and close are destroyed, even where Qt's + yields a
    // string builder object.
    auto expression = [](int ADepth) -> QString {
        const QString open(ADepth, QLatin1Char('(')), close(ADepth, QLatin1Char(')'));
        return QStringLiteral("SELECT ") + open + QStringLiteral("a + 1") + close + QStringLiteral(" FROM t WHERE ") +
               open + QStringLiteral("x = 1") + close;
    };
    // Depth 2 gives WHERE a IN ((SELECT b FROM u)) AND EXISTS ((SELECT 1)). The innermost pair is
    // the one IN and EXISTS themselves need, so the depth must be at least 1.
    auto subQuery = [](int ADepth) -> QString {
        const QString open(ADepth, QLatin1Char('(')), close(ADepth, QLatin1Char(')'));
        return QStringLiteral("SELECT * FROM t WHERE a IN ") + open + QStringLiteral("SELECT b FROM u") + close +
               QStringLiteral(" AND EXISTS ") + open + QStringLiteral("SELECT 1") + close;
    };
    // The two lambdas have different types; std::function gives them a common one so that they fit
    // in one list.
    for (const auto &make : {std::function<QString(int)>(expression), std::function<QString(int)>(subQuery)}) {
        // Each shape is measured against its own work at depth 8, so no absolute count is fixed in
        // the test.
        const int64_t base = work(make(8));
        // A base of zero would make every limit below zero as well, so the test stops here.
        ASSERT_GT(base, 0);
        for (int depth : {12, 16, 20}) {
            const int64_t n = work(make(depth));
            SCOPED_TRACE(make(depth).toStdString());
            // The limit is four times the linear projection from depth 8. With a base of 100 it is
            // 600 at depth 12, 800 at 16 and 1000 at 20, whereas work that doubled per level would
            // already reach 1600 at depth 12. The division comes last because depth / 8 alone
            // would cut 12 / 8 down to 1.
            EXPECT_LE(n, 4 * base * depth / 8) << "work at depth 8: " << base << ", at " << depth << ": " << n;
        }
    }
}

} // namespace
