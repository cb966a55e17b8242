// Universal grammar: decisions of the way calculation, what parses and what
// does not, which reading wins, error positions, and the TPC-H queries.
#include "common/test_paths.h"
#include "common/universal_outcome.h"
#include "common/vxSelectGenerator.h"

#include "core/vxAST.h"
#include "core/vxSQLContext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <memory>
#include <thread>

using namespace universal_test;

namespace {

const char *EntryName(TvxParseEntry AEntry)
{
    switch (AEntry) {
    case TvxParseEntry::Select: return "select";
    case TvxParseEntry::SubQuery: return "sub-query";
    case TvxParseEntry::ObjectName: return "object name";
    case TvxParseEntry::Expression: return "expression";
    case TvxParseEntry::SelectItem: return "select item";
    case TvxParseEntry::LogicalExpression: return "logical expression";
    case TvxParseEntry::FromSource: return "from source";
    case TvxParseEntry::Identifier: return "identifier";
    case TvxParseEntry::ExpressionsList: return "expressions list";
    }
    return "?";
}

} // namespace

TEST(UniversalGrammar, DecisionsOfASimpleSelect)
{
    // Driven as the SQL context drives a parse: a root way, the entry's way
    // calculation, the end of text, the first surviving way.
    UNIVERSALScanner scanner;
    scanner.Init(QStringLiteral("SELECT a FROM x"));
    UNIVERSALParser parser(&scanner, nullptr);
    PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
    RetainWayPoint(root);
    QString way;
    int survivors = 0;
    {
        TvxPooledWayList ways;
        ways->Add(root);
        parser.ParseSelectWayCalc(*ways);
        parser.Expect(*ways, vxTokenEof);
        survivors = ways->Count();
        if (survivors > 0)
            way = TvxBaseParser::UnrollWayStr(ways->First());
    }
    ReleaseWayPoint(root);
    ASSERT_GE(survivors, 1);
    // The root's own 0, then the 26 decisions of the way.
    EXPECT_EQ(way, QStringLiteral("0") + QStringLiteral("00013120000001120000000000"));

    // The whole parse replays the same way into the concrete tree.
    TOutcome out = Parse(QStringLiteral("SELECT a FROM x"));
    ASSERT_TRUE(out.Ok);
    EXPECT_EQ(out.Way, way);
    EXPECT_EQ(out.Tree, QStringLiteral("selectStatement(queryExpression(subQueryExpression/0(querySpecification("
                                       "selectClause(SELECT selectList(selectItem/3(expression(expressionAdd("
                                       "expressionFactor(expressionUnary/1(expressionTerm/2(dbColumn(identifier/0(a)"
                                       "))))))))) fromClause(FROM tableSource(subTableSource/2(dbObject(identifier/0("
                                       "x)))))))))"));
}

TEST(UniversalGrammar, RuleWayCalculationsAreNamedAfterTheirRules)
{
    UNIVERSALScanner scanner;
    scanner.Init(QStringLiteral("srv.db.sch.tab"));
    UNIVERSALParser parser(&scanner, nullptr);
    const TvxGrammar &g = UNIVERSALParser::GrammarTables();
    EXPECT_EQ(g.RuleCount(), urRuleCount);
    EXPECT_EQ(g.Rule(urdbObject).Name, QStringLiteral("dbObject"));
    const std::pair<TvxParseEntry, int> entries[] = {
        {TvxParseEntry::Select, urselectStatement},         {TvxParseEntry::SubQuery, ursubSelectStatement},
        {TvxParseEntry::ObjectName, urdbObject},            {TvxParseEntry::Expression, urexpression},
        {TvxParseEntry::SelectItem, urselectItem},          {TvxParseEntry::LogicalExpression, urexpressionLogical},
        {TvxParseEntry::FromSource, ursubTableSource},      {TvxParseEntry::Identifier, uridentifier},
        {TvxParseEntry::ExpressionsList, urexpressionsList},
    };
    for (const auto &e : entries)
        EXPECT_EQ(parser.EntryRule(e.first), e.second) << EntryName(e.first);
    PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
    RetainWayPoint(root);
    int survivors = 0;
    {
        TvxPooledWayList ways;
        ways->Add(root);
        parser.dbObjectWayCalc(*ways);
        parser.Expect(*ways, vxTokenEof);
        survivors = ways->Count();
    }
    ReleaseWayPoint(root);
    EXPECT_EQ(survivors, 1);
}

TEST(UniversalGrammar, WhatParses)
{
    using E = TvxParseEntry;
    const struct
    {
        E Entry;
        bool Strict;
        const char *Text;
        bool Ok;
    } cases[] = {
        // select list and FROM may be empty; semicolons around, not between
        {E::Select, true, "SELECT", true},
        {E::Select, true, "SELECT a FROM", true},
        {E::Select, true, ";;SELECT 1;;", true},
        {E::Select, true, "SELECT 1", true},
        {E::Select, true, "SELECT 1; SELECT 2", false},
        {E::Select, true, "SELECT 1,", false},
        {E::Select, true, "SELECT DISTINCT a, b AS c, d e, f 'g' FROM s.t", true},
        {E::Select, true, "SELECT ALL *, t.*, x = 1 FROM t", true},
        {E::Select, true, "SELECT a AS 'b' FROM t", true},
        // object names up to four parts, column references up to five
        {E::Select, true, "SELECT a FROM srv.db.sch.tab", true},
        {E::Select, true, "SELECT a FROM a.b.c.d.e", false},
        {E::Select, true, "SELECT a.b.c.d.e FROM t", true},
        {E::Select, true, "SELECT a.b.c.d.e.f FROM t", false},
        {E::Select, true, "SELECT a.b.c.d.* FROM t", true},
        {E::Select, true, "SELECT a.b.c.d.e.* FROM t", false},
        {E::ObjectName, true, "a.b.c.d", true},
        {E::ObjectName, true, "a.b.c.d.e", false},
        // quoted names and the keywords that may stand as names
        {E::Select, true, "SELECT [a b], \"c\"\"d\", `e` FROM [s].\"t\"", true},
        {E::Select, true, "SELECT t, d, ts, guid, call, fn, true, false FROM t", true},
        {E::Select, true, "SELECT select FROM t", false},
        {E::Select, true, "SELECT a FROM value", true},
        // clause, join and set-operator words never stand as names
        {E::Select, true, "SELECT a FROM t left", false},
        {E::Select, true, "SELECT a FROM t natural JOIN u ON 1 = 1", false},
        {E::Select, true, "SELECT a FROM only t", false},
        {E::Select, true, "SELECT a into FROM t", false},
        {E::Select, true, "SELECT top a FROM t", false},
        {E::Select, true, "SELECT a FROM t union", false},
        {E::Select, true, "SELECT a over FROM t", false},
        {E::Select, true, "SELECT a FROM t JOIN u using ON 1 = 1", false},
        // joins
        {E::Select, true, "SELECT * FROM a JOIN b JOIN c ON p = 1 ON q = 2", true},
        {E::Select, true,
         "SELECT * FROM a LEFT OUTER JOIN b ON a.x = b.x RIGHT JOIN c ON 1 = 1 FULL OUTER JOIN d ON 1 = 1 "
         "INNER JOIN e ON 1 = 1 CROSS JOIN f, g",
         true},
        {E::Select, true, "SELECT * FROM a JOIN b", false},
        {E::Select, true, "SELECT * FROM a INNER OUTER JOIN b ON 1 = 1", false},
        {E::Select, true, "SELECT * FROM a NATURAL JOIN b", false},
        {E::Select, true, "SELECT * FROM (a JOIN b ON a.x = b.x) JOIN c ON 1 = 1", true},
        {E::Select, true, "SELECT * FROM (SELECT 1 AS x) AS d, (SELECT 2) e, (SELECT 3)", true},
        {E::Select, true, "SELECT * FROM dbo.f(1, 'a') AS x", true},
        {E::FromSource, true, "s.t AS x", true},
        {E::FromSource, true, "t x JOIN u ON 1 = 1", false},
        // unions; ORDER BY ends the whole query expression
        {E::Select, true, "SELECT a FROM t UNION ALL SELECT b FROM u EXCEPT SELECT c FROM v ORDER BY 1 DESC", true},
        {E::Select, true, "(SELECT a FROM t) INTERSECT (SELECT b FROM u UNION SELECT c FROM v)", true},
        {E::Select, true, "SELECT a FROM t ORDER BY a UNION SELECT b FROM u", false},
        {E::Select, true, "SELECT a FROM t UNION", false},
        {E::SubQuery, true, "SELECT 1 UNION SELECT 2 ORDER BY 1 ASC, 2", true},
        {E::SubQuery, true, ";SELECT 1", false},
        // no common table expressions in this grammar
        {E::Select, true, "WITH x AS (SELECT 1) SELECT * FROM x", false},
        // clauses
        {E::Select, true, "SELECT a, COUNT(*) FROM t WHERE b > 1 GROUP BY a, b + 1 HAVING COUNT(*) > 2 ORDER BY 2", true},
        {E::Select, true, "SELECT a FROM t GROUP BY", false},
        {E::Select, true, "SELECT a FROM t HAVING a > 1 WHERE b = 1", false},
        // sub-queries
        {E::Select, true,
         "SELECT (SELECT MAX(b) FROM u) FROM t WHERE a IN (SELECT b FROM u) AND EXISTS (SELECT 1) "
         "AND a > ALL (SELECT b FROM u) AND a = SOME (SELECT 1) AND a < ANY (SELECT 1)",
         true},
        {E::Select, true, "SELECT a FROM t WHERE EXISTS (SELECT 1) = 1", false},
        // CASE
        {E::Expression, true, "CASE a WHEN 1 THEN 'x' WHEN 2 THEN 'y' ELSE 'z' END", true},
        {E::Expression, true, "CASE WHEN a = 1 THEN 'x' WHEN b IS NULL THEN 'y' END", true},
        {E::Expression, true, "CASE END", false},
        {E::Expression, true, "CASE a WHEN b = 1 THEN 1 END", false},
        {E::Expression, true, "CASE WHEN a = 1 THEN 1 ELSE 2", false},
        // CAST
        {E::Expression, true, "CAST(a AS NATIONAL CHARACTER VARYING(10))", true},
        {E::Expression, true, "CAST(a AS DECIMAL(10, 2))", true},
        {E::Expression, true, "CAST(a AS TIMESTAMP(3) WITH TIME ZONE)", true},
        {E::Expression, true, "CAST(a AS INTERVAL DAY(2) TO SECOND(3))", true},
        {E::Expression, true, "CAST(a AS INTERVAL SECOND(2, 3))", true},
        {E::Expression, true, "CAST(a AS DOUBLE PRECISION)", true},
        {E::Expression, true, "CAST(a AS my_schema.my_type)", true},
        {E::Expression, true, "CAST(a AS DECIMAL(10, 2, 3))", false},
        {E::Expression, true, "CAST(a AS DOUBLE)", false},
        {E::Expression, true, "CAST(a AS INTERVAL SECOND TO DAY)", false},
        // functions and aggregates
        {E::Expression, true, "COUNT(*)", true},
        {E::Expression, true, "COUNT(DISTINCT a)", true},
        {E::Expression, true, "SUM(ALL a * 2)", true},
        {E::Expression, true, "f(a = 1, 2)", true},
        {E::Expression, true, "f(1, a = 1)", false},
        {E::Expression, true, "f()", true},
        {E::Expression, true, "s.f(a, 'x')", true},
        {E::Expression, true, "TRIM(a)", true},
        {E::Expression, true, "EXTRACT(a)", true},
        {E::Expression, true, "TRIM(BOTH 'x' FROM a)", false},
        {E::Expression, true, "EXTRACT(YEAR FROM d)", false},
        {E::Expression, true, "DATE '2020-01-01'", false},
        {E::Expression, true, "SUBSTRING(a FROM 1 FOR 2)", true},
        {E::Expression, true, "SUBSTRING(a FROM 1)", true},
        {E::Expression, true, "SUBSTRING(a, 1, 2)", true},
        {E::Expression, true, "COALESCE(a, NULLIF(b, 0), CURRENT_TIMESTAMP())", true},
        // ODBC escapes
        {E::Expression, true, "{fn UCASE(a)}", true},
        {E::Expression, true, "{d '2020-01-01'}", true},
        {E::Expression, true, "{t '10:00:00'}", true},
        {E::Expression, true, "{ts '2020-01-01 10:00:00'}", true},
        {E::Expression, true, "{?= CALL p(1)}", true},
        {E::Expression, true, "{CALL p}", true},
        {E::Expression, true, "{guid '00000000-0000-0000-0000-000000000000'}", true},
        {E::Expression, true, "{d 1}", false},
        // constants, parameters and operators
        {E::Expression, true, "-a * +b % c || 'x' - - 1 / 0x1F + .5", true},
        {E::Expression, true, "~ a", true},
        {E::Expression, true, "CURRENT_DATE + CURRENT_USER || SESSION_USER || SYSTEM_USER", true},
        {E::Expression, true, "(a + 1) * (SELECT 2)", true},
        {E::Expression, true, "f(:p)", true},
        {E::Select, true, "SELECT ?, ?name, :p, @x FROM t WHERE b = :p AND c = ? AND d = @x", true},
        {E::Expression, true, "a = b", false},
        {E::Expression, true, "a +", false},
        {E::ExpressionsList, true, "1, a + 2, f(x)", true},
        {E::ExpressionsList, true, "1,", false},
        {E::SelectItem, true, "a AS b", true},
        {E::SelectItem, true, "*", true},
        {E::Identifier, true, "[x y]", true},
        {E::Identifier, true, "a b", false},
        {E::Identifier, true, "a.b", false},
        // search conditions
        {E::LogicalExpression, true, "a NOT LIKE 'x%' ESCAPE '!'", true},
        {E::LogicalExpression, true, "NOT a LIKE 'x%'", true},
        {E::LogicalExpression, true, "a NOT BETWEEN 1 AND 2 AND b NOT IN (1, 2) OR c IS NOT NULL", true},
        {E::LogicalExpression, true, "NOT NOT a = 1", true},
        {E::LogicalExpression, true, "a = 1 AND (b = 2 OR c <> 3) AND d != 4 AND e <= 5 AND f !> 6", true},
        {E::LogicalExpression, true, "a < 1 AND b >= 2 AND c !< 3 AND d > 4", true},
        {E::LogicalExpression, true, "(a) = 1", true},
        {E::LogicalExpression, true, "?", true},
        {E::LogicalExpression, true, "a", false},
        {E::LogicalExpression, true, "a IS NOT", false},
        {E::LogicalExpression, true, "a LIKE", false},
        // a predicate with no left operand only when not strict
        {E::LogicalExpression, false, "> 5", true},
        {E::LogicalExpression, false, "LIKE 'a%'", true},
        {E::LogicalExpression, false, "IS NOT NULL", true},
        {E::LogicalExpression, false, "NOT IN (1, 2)", true},
        {E::LogicalExpression, false, "BETWEEN 1 AND 2 OR = 3", true},
        {E::LogicalExpression, true, "> 5", false},
        {E::LogicalExpression, true, "LIKE 'a%'", false},
        {E::LogicalExpression, true, "IS NOT NULL", false},
        {E::LogicalExpression, true, "NOT IN (1, 2)", false},
        {E::LogicalExpression, false, "NOT", false},
        {E::LogicalExpression, false, "b = TRUE", true},
        {E::LogicalExpression, true, "b = TRUE", true},
        {E::LogicalExpression, false, "b <> TRUE", true},
        // partial tokens and characters that start no token never match
        {E::Select, true, "SELECT 'abc", false},
        {E::Select, true, "SELECT [abc FROM t", false},
        {E::Select, true, "SELECT a FROM t WHERE a ! 1", false},
        {E::Select, true, "SELECT $a", false},
        {E::Select, true, "SELECT 1e", false},
        // comments anywhere between tokens
        {E::Select, true, "-- head\nSELECT /* list */ a, -- first\n b /* last */ FROM t -- end", true},
    };
    for (const auto &c : cases) {
        const TOutcome out = Parse(QString::fromUtf8(c.Text), c.Entry, c.Strict);
        EXPECT_EQ(out.Ok, c.Ok) << EntryName(c.Entry) << (c.Strict ? " strict: " : " loose: ") << c.Text << "\n  "
                                << out;
    }
}

TEST(UniversalGrammar, WhichReadingWins)
{
    using E = TvxParseEntry;
    const struct
    {
        E Entry;
        bool Strict;
        const char *Text;
        const char *Contains; // a piece of the winning concrete tree
        const char *Lacks;    // a piece it must not hold, or nullptr
    } cases[] = {
        // an alias "=" expression before the expression alternative
        {E::Select, true, "SELECT x = a + 1 FROM t", "selectItem/1(aliasExpression/0(identifier/0(x)) =", nullptr},
        // a string alias
        {E::Select, true, "SELECT a 'b' FROM t", "aliasExpression/1(stringLiteral('b'))", nullptr},
        // T is a keyword but may name an object: t.* is the "object.*" item
        {E::Select, true, "SELECT t.* FROM t", "selectItem/2(dbObject(identifier/4(keywordAsIdentifier/2(t))) .*)",
         nullptr},
        // the inner join is the right side of the outer one
        {E::Select, true, "SELECT * FROM a JOIN b JOIN c ON p = 1 ON q = 2",
         "joinedTable/2(JOIN subTableSource/2(dbObject(identifier/0(b))) joinedTable/2(JOIN "
         "subTableSource/2(dbObject(identifier/0(c))) ON",
         nullptr},
        // ORDER BY belongs to the statement, not to the last SELECT block
        {E::Select, true, "SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1 DESC",
         "subQueryExpression/0(querySpecification(selectClause(SELECT selectList(selectItem/3(expression(expressionAdd("
         "expressionFactor(expressionUnary/1(expressionTerm/2(dbColumn(identifier/0(b)))))))))) fromClause(FROM "
         "tableSource(subTableSource/2(dbObject(identifier/0(u)))))))) orderByClause(ORDER BY",
         nullptr},
        // NOT before LIKE is part of the predicate; NOT before an operand negates
        {E::LogicalExpression, true, "a NOT LIKE 'x%'", "expressionNot/1(expressionLogicalTerm/1(", "expressionNot/0"},
        {E::LogicalExpression, true, "NOT a LIKE 'x%'", "expressionNot/0(NOT expressionNot/1(", nullptr},
        // NOT IN with no left operand is a negated predicate, never a negation
        {E::LogicalExpression, false, "NOT IN (1, 2)", "expressionNot/1(expressionLogicalTerm/1(NOT IN", "expressionNot/0"},
        // the loose form reads TRUE as a constant, the strict one as a column
        {E::LogicalExpression, false, "b = TRUE", "= TRUE)", "keywordAsIdentifier"},
        {E::LogicalExpression, true, "b = TRUE", "comparisonOperator/0(=) expression(", "= TRUE)"},
        {E::LogicalExpression, true, "b = TRUE", "keywordAsIdentifier/0(TRUE)", nullptr},
        // a predicate with no left operand
        {E::LogicalExpression, false, "> 5", "expressionLogicalTerm/1(comparisonOperator/8(>)", nullptr},
        // in f(:p) the expression reading of the first parameter wins
        {E::Expression, true, "f(:p)", "functionParametersList(expression(", "expressionLogical"},
        // the first parameter may be a condition
        {E::Expression, true, "f(a = 1, 2)", "functionParametersList(expressionLogical(", nullptr},
        // SUBSTRING ... FROM ... FOR has its own rule; with commas it is a call
        {E::Expression, true, "SUBSTRING(a FROM 1 FOR 2)", "expressionTerm/4(SubstringFunction(", nullptr},
        {E::Expression, true, "SUBSTRING(a, 1, 2)", "expressionTerm/3(SQLFunction(builtInFunctionName/11(SUBSTRING)",
         nullptr},
        // a bracketed expression before a sub-query and a condition
        {E::LogicalExpression, true, "(a) = 1", "expressionLogicalTerm/1(expression(", nullptr},
        {E::LogicalExpression, true, "(a = 1)", "expressionLogicalTerm/0((", nullptr},
        {E::Expression, true, "(SELECT 1)", "expressionTerm/5((", nullptr},
        // a sub-query in FROM before a bracketed FROM source
        {E::FromSource, true, "(SELECT 1) x", "subTableSource/0(( subSelectStatement(", nullptr},
        // ODBC escapes
        {E::Expression, true, "{d '2020-01-01'}", "expressionTerm/8(odbcDateTime(", nullptr},
        {E::Expression, true, "{?= CALL p(1)}", "odbcStoredProcCall({ ?= CALL SQLFunction(", nullptr},
        // function and date-part words that may name columns keep their
        // readings before "(" and inside CAST
        {E::Expression, true, "COUNT(*)", "SQLFunction(builtInFunctionName/1(COUNT) (", "qualifiedName"},
        {E::Expression, true, "year(d)", "SQLFunction(builtInFunctionName/29(year) (", "keywordAsIdentifier/8(year"},
        {E::Expression, true, "CAST(a AS INTERVAL YEAR TO MONTH)", "startField(nonSecondDatetimeField/0(YEAR))",
         "SQLTypeUser"},
        {E::Expression, true, "CAST(a AS TIME WITH TIME ZONE)", "WITH TIME ZONE", "SQLTypeUser"},
        {E::Select, true, "SELECT count, zone FROM t", "dbColumn(identifier/4(keywordAsIdentifier/8(count)))",
         nullptr},
        {E::Select, true, "SELECT a FROM t LEFT JOIN u ON 1 = 1", "joinedTable/2(", "aliasObject"},
    };
    for (const auto &c : cases) {
        const TOutcome out = Parse(QString::fromUtf8(c.Text), c.Entry, c.Strict);
        ASSERT_TRUE(out.Ok) << c.Text << "\n  " << out;
        EXPECT_TRUE(out.Tree.contains(QString::fromUtf8(c.Contains)))
            << c.Text << (c.Strict ? " (strict)" : " (loose)") << "\n  " << out.Tree.toStdString();
        if (c.Lacks)
            EXPECT_FALSE(out.Tree.contains(QString::fromUtf8(c.Lacks)))
                << c.Text << (c.Strict ? " (strict)" : " (loose)") << "\n  " << out.Tree.toStdString();
    }
}

TEST(UniversalGrammar, ErrorsNameTheTokenAfterTheFurthestMatch)
{
    const struct
    {
        const char *Text;
        const char *Token;
        int Line;
        int Col;
    } cases[] = {
        {"", "EOF", 1, 1},
        {"SELECT a FROM t x y", "y", 1, 19},
        {"SELECT a\nFROM t\nWHERE a = = 1", "=", 3, 11},
        {"SELECT a FROM t WHERE", "EOF", 1, 22},
        {"/* a comment\n over two lines */\nSELECT a FROM t t2 t3", "t3", 3, 20},
        {"SELECT 'it''s", "'it''s", 1, 8},
        {"SELECT a FROM t; SELECT b FROM u", "SELECT", 1, 18},
        {"UPDATE t SET a = 1", "UPDATE", 1, 1},
        {"SELECT a FROM t WHERE b = DATE '2020-01-01'", "DATE", 1, 27},
        // an unterminated block comment is an error at its start, not the end
        // of the text
        {"SELECT a FROM t WHERE x = 1 /* AND y = 2", "/* AND y = 2", 1, 29},
        {"SELECT a FROM t /* x /* y */", "/* x /* y */", 1, 17},
    };
    for (const auto &c : cases) {
        const TOutcome out = Parse(QString::fromUtf8(c.Text));
        ASSERT_FALSE(out.Ok) << c.Text;
        EXPECT_EQ(out.ErrorToken, QString::fromUtf8(c.Token)) << c.Text;
        EXPECT_EQ(out.ErrorPos.line, c.Line) << c.Text;
        EXPECT_EQ(out.ErrorPos.col, c.Col) << c.Text;
    }
    const TOutcome out = Parse(QStringLiteral("SELECT a FROM t x y"));
    EXPECT_EQ(out.Message, QStringLiteral("Parse failed.\r\n Unexpected token \"y\" at line 1, pos 19"));
}

TEST(UniversalGrammar, CommentsFollowTheScannerFlags)
{
    // With comments not allowed between tokens (as for single identifiers),
    // a word followed by a comment is no identifier.
    UNIVERSALScanner scanner;
    scanner.Init(QStringLiteral("a /* note */"));
    scanner.SetAllowComments(false);
    scanner.SetAllowSpaces(false);
    UNIVERSALParser parser(&scanner, nullptr);
    EXPECT_THROW(parser.ParseEntryTree(TvxParseEntry::Identifier, QStringLiteral("Invalid identifier.")), EvxSQLError);

    scanner.Init(QStringLiteral("a b"));
    UNIVERSALParser parser2(&scanner, nullptr);
    EXPECT_THROW(parser2.ParseEntryTree(TvxParseEntry::Identifier, QStringLiteral("Invalid identifier.")), EvxSQLError);

    scanner.Init(QStringLiteral("[a b]"));
    UNIVERSALParser parser3(&scanner, nullptr);
    EXPECT_NO_THROW(parser3.ParseEntryTree(TvxParseEntry::Identifier, QStringLiteral("Invalid identifier.")));
}

TEST(UniversalGrammar, NoWayPointOutlivesAParse)
{
    const int64_t before = WayPointsCache().LiveCount();
    Parse(QStringLiteral("SELECT a, f(b, c = 1) FROM t JOIN u ON t.x = u.x WHERE a NOT IN (SELECT 1) ORDER BY 1"));
    Parse(QStringLiteral("SELECT a FROM t WHERE"));
    EXPECT_EQ(WayPointsCache().LiveCount(), before);
}

// The TPC-H queries: the SELECT statement of each file (q15 creates and drops
// a view around its SELECT: only the SELECT is parsed). The universal grammar
// has no typed literals (DATE '...', INTERVAL '...' DAY), no EXTRACT(field
// FROM ...), no derived-column lists after a table alias, and VALUE is a
// reserved word, so those queries fail, each at the first token the grammar
// cannot take.
TEST(UniversalGrammar, TpchQueries)
{
    const struct
    {
        const char *File;
        const char *FailsAt; // nullptr when the query parses
        int Line;
    } cases[] = {
        {"q01.sql", "date", 33},  {"q02.sql", nullptr, 0},   {"q03.sql", "date", 34}, {"q04.sql", "date", 27},
        {"q05.sql", "date", 39},  {"q06.sql", "date", 26},   {"q07.sql", "from", 31}, {"q08.sql", "from", 30},
        {"q09.sql", "from", 29},  {"q10.sql", "date", 38},   {"q11.sql", nullptr, 0}, {"q12.sql", "date", 43},
        {"q13.sql", "(", 35},     {"q14.sql", "date", 32},   {"q15.sql", nullptr, 0}, {"q16.sql", nullptr, 0},
        {"q17.sql", nullptr, 0},  {"q18.sql", nullptr, 0},   {"q19.sql", nullptr, 0}, {"q20.sql", "date", 50},
        {"q21.sql", nullptr, 0},  {"q22.sql", nullptr, 0},
    };
    const QDir dir((vxqbtest::CorpusDir() + QStringLiteral("/tpch")));
    ASSERT_TRUE(dir.exists()) << vxqbtest::CorpusDir().toStdString();
    for (const auto &c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.File)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.File;
        QString text = QString::fromUtf8(f.readAll());
        // Only the SELECT of a file that also creates or drops objects; the
        // lines before it become empty so that line numbers stay.
        const QRegularExpression select(QStringLiteral("^select\\b"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::MultilineOption);
        if (text.contains(QRegularExpression(QStringLiteral("^(create|drop)\\b"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::MultilineOption))) {
            const auto m = select.match(text);
            ASSERT_TRUE(m.hasMatch()) << c.File;
            const int from = static_cast<int>(m.capturedStart());
            const int end = static_cast<int>(text.indexOf(u';', from));
            ASSERT_GT(end, from) << c.File;
            const QString before = text.left(from);
            text = QString(before.count(u'\n'), u'\n') + text.mid(from, end - from + 1);
        }
        const TOutcome out = Parse(text);
        if (!c.FailsAt) {
            EXPECT_TRUE(out.Ok) << c.File << ": " << out;
            continue;
        }
        EXPECT_FALSE(out.Ok) << c.File;
        EXPECT_EQ(out.ErrorToken, QString::fromLatin1(c.FailsAt)) << c.File;
        EXPECT_EQ(out.ErrorPos.line, c.Line) << c.File;
    }
}

// The predicates look only at tokens and settings, so the engine's memo, way
// merging and follow filter never change the winning way of this grammar.
TEST(UniversalGrammar, MemoAndMergingKeepTheWinningWay)
{
    const char *texts[] = {
        "SELECT x = a + 1, t.*, f(:p), f(a = 1, 2) FROM a JOIN b JOIN c ON 1 = 1 ON 2 = 2, (SELECT 1) d",
        "SELECT a FROM t WHERE NOT a NOT LIKE 'x' AND b = TRUE OR c IN (SELECT 1 UNION SELECT 2) ORDER BY 1",
        "SELECT CASE WHEN (a) = 1 THEN CAST(b AS DECIMAL(10, 2)) ELSE SUBSTRING(c FROM 1 FOR 2) END FROM t",
    };
    for (bool strict : {true, false}) {
        for (const char *text : texts) {
            QString ways[2];
            for (int plain = 0; plain < 2; ++plain) {
                UNIVERSALScanner scanner;
                scanner.Init(QString::fromUtf8(text));
                UNIVERSALParser parser(&scanner, nullptr);
                parser.SetStrictLogicalExpressions(strict);
                parser.SetUseMemo(plain == 0);
                parser.SetUseDedup(plain == 0);
                parser.SetUseFollow(plain == 0);
                parser.SetUsePrediction(plain == 0);
                parser.ParseEntryTree(TvxParseEntry::Select, QStringLiteral("Parse failed."));
                ways[plain] = parser.WinningWay();
            }
            EXPECT_EQ(ways[0], ways[1]) << text << (strict ? " (strict)" : " (loose)");
        }
    }
}

// Statements nobody wrote by hand, of every common shape: the engine's
// speed-ups (memo, way merging, follow filter, prediction) never change
// whether a statement parses, the winning way or where it fails.
TEST(UniversalGrammar, FreshStatementsParseTheSameWithAndWithoutSpeedUps)
{
    TvxSelectGenerator generator(7);
    for (int i = 0; i < 60; ++i) {
        const QString text = QString::fromStdString(generator.Statement());
        QString ways[2];
        bool ok[2] = {false, false};
        QString errors[2];
        for (int plain = 0; plain < 2; ++plain) {
            UNIVERSALScanner scanner;
            scanner.Init(text);
            UNIVERSALParser parser(&scanner, nullptr);
            parser.SetUseMemo(plain == 0);
            parser.SetUseDedup(plain == 0);
            parser.SetUseFollow(plain == 0);
            parser.SetUsePrediction(plain == 0);
            try {
                parser.ParseEntryTree(TvxParseEntry::Select, QStringLiteral("Parse failed."));
                ok[plain] = true;
                ways[plain] = parser.WinningWay();
            } catch (const vxplatform::Exception &e) {
                errors[plain] = e.Message();
            }
        }
        EXPECT_TRUE(ok[0]) << text.toStdString() << "\n" << errors[0].toStdString();
        EXPECT_EQ(ok[0], ok[1]) << text.toStdString();
        EXPECT_EQ(ways[0], ways[1]) << text.toStdString();
        EXPECT_EQ(errors[0], errors[1]) << text.toStdString();
    }
}

// Nested brackets that may each open an expression, a condition or a sub-query
// (the look-ahead follows every reading at once, and gives up on deep ones
// before following its places as deep as the text goes, leaving the
// interpreter to decide): whether a statement parses, its winning way and its
// error stay what they are without prediction. Each text runs first on a
// thread of its own (new look-ahead tables), then again on this one.
TEST(UniversalGrammar, NestedBracketsParseTheSameWithAndWithoutPrediction)
{
    auto repeat = [](int ACount, const char *AText) { return QString::fromLatin1(AText).repeated(ACount); };
    QString subQueries = QStringLiteral("SELECT a FROM t");
    for (int i = 0; i < 20; ++i)
        subQueries = QStringLiteral("SELECT a FROM (%1) q%2").arg(subQueries).arg(i);
    const QString texts[] = {
        QStringLiteral("SELECT f(") + repeat(80, "("),
        QStringLiteral("SELECT f(") + repeat(80, "(") + QStringLiteral("a") + repeat(81, ")") + QStringLiteral(" FROM t"),
        QStringLiteral("SELECT f(") + repeat(50, "(") + QStringLiteral("a +") + repeat(51, ")"),
        QStringLiteral("SELECT a FROM t WHERE ") + repeat(30, "(") + QStringLiteral("a = 1") + repeat(30, ")") +
            QStringLiteral(" AND b IN (SELECT 1)"),
        QStringLiteral("SELECT ") + repeat(40, "(") + QStringLiteral("SELECT 1") + repeat(40, ")") +
            QStringLiteral(" FROM t"),
        QStringLiteral("SELECT a FROM t WHERE ") + repeat(25, "((a) = ") + QStringLiteral("1") + repeat(25, ")"),
        subQueries,
        // Shallow enough for the look-ahead to read to where the readings part.
        QStringLiteral("SELECT ((((a)))) + 1 FROM t"),
        QStringLiteral("SELECT ((((SELECT a FROM t)))) FROM t"),
        QStringLiteral("SELECT a FROM t WHERE ((((a)) = 1)) OR (((b))) IN (1, 2)"),
        QStringLiteral("SELECT a FROM t WHERE (((a))) = (((SELECT 1))) AND (((a = 1)))"),
        QStringLiteral("SELECT f((((a))), ((b)) = 1) FROM ((t))"),
        QStringLiteral("SELECT ((((a)) FROM t"),
        QStringLiteral("SELECT a FROM t WHERE ((((a)) = 1)))"),
        QStringLiteral("SELECT (((SELECT a FROM t) UNION (SELECT b FROM u))) FROM t"),
    };
    struct TResult
    {
        bool Ok = false;
        QString Way;
        QString Error;
    };
    auto parse = [](const QString &AText, bool APredict) {
        TResult r;
        UNIVERSALScanner scanner;
        scanner.Init(AText);
        UNIVERSALParser parser(&scanner, nullptr);
        parser.SetUsePrediction(APredict);
        try {
            parser.ParseEntryTree(TvxParseEntry::Select, QStringLiteral("Parse failed."));
            r.Ok = true;
            r.Way = parser.WinningWay();
        } catch (const vxplatform::Exception &e) {
            r.Error = e.Message();
        }
        return r;
    };
    for (const QString &text : texts) {
        const TResult plain = parse(text, false);
        TResult first;
        std::thread([&] { first = parse(text, true); }).join();
        const TResult again = parse(text, true);
        const TResult *results[] = {&first, &again};
        for (const TResult *r : results) {
            EXPECT_EQ(r->Ok, plain.Ok) << text.toStdString();
            EXPECT_EQ(r->Way, plain.Way) << text.toStdString();
            EXPECT_EQ(r->Error, plain.Error) << text.toStdString();
        }
    }
}

// 200 nested brackets parse, in an expression and in a condition, and build
// their nodes; 3,000 fail with the clean "too complex" error.
TEST(UniversalGrammar, NestedBracketsUpToTheDepthLimit)
{
    auto text = [](int ALevels, const char *ABefore, const char *AInner, const char *AAfter) -> QString {
        return QString::fromLatin1(ABefore) + QString(ALevels, QLatin1Char('(')) + QString::fromLatin1(AInner) +
               QString(ALevels, QLatin1Char(')')) + QString::fromLatin1(AAfter);
    };
    const struct
    {
        const char *Before, *Inner, *After;
    } cases[] = {
        {"SELECT ", "a + 1", ""},
        {"SELECT a FROM t WHERE ", "a = 1", ""},
        {"SELECT a FROM t WHERE ", "a + 1", " = 2"},
    };
    for (const auto &c : cases) {
        const QString ok = text(200, c.Before, c.Inner, c.After);
        EXPECT_TRUE(Parse(ok).Ok) << c.Before << c.Inner;
        TvxBaseSQLContext context;
        UNIVERSALScanner scanner;
        scanner.Init(ok);
        UNIVERSALParser parser(&scanner, &context);
        EXPECT_NE(parser.ParseNode(TvxParseEntry::Select), nullptr) << c.Before << c.Inner;

        const TOutcome deep = Parse(text(3000, c.Before, c.Inner, c.After));
        EXPECT_FALSE(deep.Ok) << c.Before << c.Inner;
        EXPECT_TRUE(deep.Message.startsWith(QStringLiteral("The statement is too complex to parse.")))
            << c.Before << c.Inner << ": " << deep;
    }
}

// A thread with a small stack: text inside the bracket limit that would not
// fit on the stack fails as too complex instead of running off its end.
TEST(UniversalGrammar, NestedBracketsOnASmallStackFailCleanly)
{
    const QString text = QStringLiteral("SELECT a FROM t WHERE ") + QString(290, QLatin1Char('(')) +
                         QStringLiteral("a = 1") + QString(290, QLatin1Char(')'));
    TOutcome outcome;
    std::unique_ptr<QThread> thread(QThread::create([&] { outcome = Parse(text); }));
    thread->setStackSize(256 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait(60000));
    if (!outcome.Ok)
        EXPECT_TRUE(outcome.Message.startsWith(QStringLiteral("The statement is too complex to parse."))) << outcome;
    // The same thread's next, shallow statement parses.
    TOutcome shallow;
    std::unique_ptr<QThread> again(QThread::create([&] { shallow = Parse(QStringLiteral("SELECT ((a + 1)) FROM t")); }));
    again->setStackSize(256 * 1024);
    again->start();
    ASSERT_TRUE(again->wait(60000));
    EXPECT_TRUE(shallow.Ok) << shallow;
}
