// The Oracle dialect: the version gates, the trees that the printed text
// cannot show (node classes and fields), the provider's answers (versions,
// date literals, paging, result types) and outer joins written with "(+)"
// loaded into the query model as links.
#include <QDateTime>

#include "OracleTree.h"
#include "core/vxSQLBuilder.h"
#include "dialects/oracle/ORACLENodes.h"
#include "dialects/oracle/ORACLEPars.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

using namespace oracle_test;

namespace {

// Statements are parsed through the fixture's Provider, and the checks then look at node classes
// and fields, at the text Sql prints, or at the provider's own answers. The Provider's version is
// shared state, so a test sets it before parsing and whatever it set last stays in force. Where
// round trips matter, printed text is parsed again and the two trees are compared with
// vxTreeShape. Clauses specific to Oracle are reached through OracleExtender, which can yield
// null, so tests assert on it before reading further. The last two tests work without the fixture:
// one on catalog SQL text, one on the query model.
class OracleTree : public OracleTreeTest
{
protected:
    // Whether AText parses as a statement with the provider at AVersion.
    bool Parses(const QString &AText, TvxQBServerVersionOracle AVersion)
    {
        // Nothing restores the earlier version, so a parse later in the same test reads with
        // AVersion unless it sets its own.
        Provider->SetServerVersion(AVersion);
        // Refusal means EvxSQLError or a null result. Another kind of exception is not caught
        // here, so it fails the test instead of passing for a closed version gate.
        try {
            return ParseAny(AText) != nullptr;
        } catch (const EvxSQLError &) {
            return false;
        }
    }
    // The caller owns the tree. Pointers taken from it through Block or OracleExtender point into
    // that tree, so keep the result in a local for as long as they are used.
    std::unique_ptr<TSQLSelectStatement> Statement(const QString &AText) { return Parse<TSQLSelectStatement>(AText); }
    // For a union this gives the first SELECT alone; the other members are reached through the
    // statement's Items.
    TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement) { return AStatement->FirstUnionSubQuery(); }
};

// Both sides of a gate are needed: a text that never parses would satisfy the first check alone,
// and one that parses everywhere the second. The OFFSET row, for example, must fail at 11 and pass
// at 12.
TEST_F(OracleTree, VersionGates)
{
    struct TGate
    {
        const char *Text;
        TvxQBServerVersionOracle Below; // the last version that refuses it
        TvxQBServerVersionOracle From;  // the first version that reads it
    };
    const TGate gates[] = {
        {"select * from t offset 5 rows", svOracle11, svOracle12},
        {"select * from t fetch next 10 rows only", svOracle11, svOracle12},
        {"select ename from emp connect by prior empno = mgr start with mgr is null", svOracle8, svOracle9},
        {"select ename from emp connect by nocycle prior empno = mgr", svOracle9, svOracle10},
        {"with q (a, b) as (select 1, 2 from dual) search depth first by a set ord select * from q", svOracle8,
         svOracle9},
        {"select a from t for update wait 5", svOracle8, svOracle9},
        {"select * from a join b on a.x = b.x", svOracle8, svOracle9},
        {"select * from a natural join b", svOracle8, svOracle9},
        {"select * from a cross join b", svOracle8, svOracle9},
        {"select * from t sample (10) seed (3)", svOracle9, svOracle10},
    };
    // The checks are EXPECT, so one wrong gate does not hide the rows after it, and the statement
    // printed with a failure tells which row it was.
    for (const TGate &g : gates) {
        const QString text = QString::fromLatin1(g.Text);
        EXPECT_FALSE(Parses(text, g.Below)) << g.Text;
        EXPECT_TRUE(Parses(text, g.From)) << g.Text;
    }
    // What every version reads.
    EXPECT_TRUE(Parses("select * from a, b where a.x = b.x (+)", svOracle7));
    // FOR UPDATE WAIT 5 is refused at version 8 in the table above, so this line shows that the
    // gate is on WAIT with a number and not on FOR UPDATE itself.
    EXPECT_TRUE(Parses("select a from t for update nowait", svOracle8));
}

TEST_F(OracleTree, NewProviderReadsAsVersion11)
{
    // Built here without a SetServerVersion call, so the version read next is the one that
    // construction leaves.
    TvxOracleSyntaxProvider provider;
    EXPECT_EQ(provider.ServerVersion(), svOracle11);
    EXPECT_FALSE(Parses("select * from t offset 5 rows", svOracle11));
    EXPECT_TRUE(Parses("select ename from emp connect by prior empno = mgr", svOracle11));
}

// The order of the two clauses is held in the class of the node: CONNECT BY first gives a
// ToraSQLHierarchicalQueryClause2, START WITH first gives a clause that is not one. The text alone
// would not show which class was built.
TEST_F(OracleTree, HierarchicalClauseKeepsItsOrder)
{
    Provider->SetServerVersion(svOracle19);
    auto connectFirst = Statement("select ename from emp connect by prior empno = mgr start with mgr is null");
    auto *ext = OracleExtender<ToraSQLSubQueryExtender>(Block(connectFirst.get()));
    // This has to be an ASSERT, because the lines below dereference both pointers and a missing
    // extender would crash the run rather than fail one test.
    ASSERT_TRUE(ext && ext->HierarchicalQueryClause);
    EXPECT_TRUE(dynamic_cast<ToraSQLHierarchicalQueryClause2 *>(ext->HierarchicalQueryClause.get()));
    EXPECT_TRUE(ext->HierarchicalQueryClause->StartWith);
    EXPECT_FALSE(ext->HierarchicalQueryClause->NoCycle);

    auto startFirst = Statement("select ename from emp start with mgr is null connect by nocycle prior empno = mgr");
    ext = OracleExtender<ToraSQLSubQueryExtender>(Block(startFirst.get()));
    ASSERT_TRUE(ext && ext->HierarchicalQueryClause);
    EXPECT_FALSE(dynamic_cast<ToraSQLHierarchicalQueryClause2 *>(ext->HierarchicalQueryClause.get()));
    EXPECT_TRUE(ext->HierarchicalQueryClause->NoCycle);

    // A clone keeps the clauses the extenders hold.
    std::unique_ptr<TSQLSubSelectStatement> copy(startFirst->Clone(Ctx()));
    // NOCYCLE and START WITH are held in the clause under the extender, so a clone that lost its
    // extender would print a shorter text and differ here.
    EXPECT_EQ(Sql(copy.get()), Sql(startFirst.get()));
}

TEST_F(OracleTree, StatementClauses)
{
    Provider->SetServerVersion(svOracle19);
    auto forUpdate = Statement("select a from t for update of t.a, t.b wait 5");
    // FOR UPDATE and WITH CHECK OPTION hang on the extender of the whole statement, unlike the
    // hierarchical and MODEL clauses, which hang on the extender of a single SELECT block.
    auto *ext = OracleExtender<ToraSQLSelectStatementExtender>(forUpdate.get());
    ASSERT_TRUE(ext && ext->ForUpdate);
    EXPECT_EQ(ext->ForUpdate->WaitMode, owmWait);
    EXPECT_EQ(ext->ForUpdate->WaitTime, 5);
    EXPECT_EQ(ext->ForUpdate->Count(), 2);

    auto check = Statement("select a from v with check option constraint c1 = 1");
    ext = OracleExtender<ToraSQLSelectStatementExtender>(check.get());
    ASSERT_TRUE(ext && ext->SubQueryRestriction);
    EXPECT_EQ(ext->SubQueryRestriction->RestrictionType, osrWithCheckOption);

    auto unions = Statement("select * from a union all select * from b minus select * from c");
    // The operator is stored on the member that follows it, so item 1 carries UNION and item 2
    // carries MINUS. ALL is a separate flag: UNION ALL reads as "Union" with All set, not as an
    // operator name of its own.
    ASSERT_EQ(unions->Count(), 3);
    EXPECT_EQ(unions->Items(1)->UnionOperator(), "Union");
    EXPECT_TRUE(unions->Items(1)->All());
    EXPECT_EQ(unions->Items(2)->UnionOperator(), "Minus");
    EXPECT_FALSE(unions->Items(2)->All());

    auto fetch = Statement("select * from t fetch next 10 rows only");
    // FETCH is a field of the statement node itself, so no extender is involved.
    ASSERT_TRUE(fetch->FetchFirst);
    EXPECT_FALSE(fetch->FetchFirst->Percent);
    EXPECT_FALSE(fetch->FetchFirst->WithTies);
}

TEST_F(OracleTree, JoinKinds)
{
    Provider->SetServerVersion(svOracle19);
    auto natural = Statement("select * from a natural join b natural left outer join c natural inner join d");
    TSQLFromClause *from = Block(natural.get())->From;
    ASSERT_EQ(from->Count(), 4);
    // The join kind sits on the right-hand source, which is why the checks begin at item 1. A bare
    // NATURAL JOIN is of the inner class with Inner false, since that flag records whether the
    // word INNER was written; item 3, with the word, has it true.
    auto *plain = As<TSQLJoinKindInner>(from->Items(1)->JoinKind.get());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->Natural);
    EXPECT_FALSE(plain->Inner);
    auto *left = As<TSQLJoinKindLeft>(from->Items(2)->JoinKind.get());
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->Natural);
    EXPECT_TRUE(left->Outer);
    EXPECT_TRUE(As<TSQLJoinKindInner>(from->Items(3)->JoinKind.get())->Inner);

    // The first ON closes the innermost join, so "b join c on b.y = c.y" becomes one group. FROM
    // therefore has two items, a and the group, and the group carries both the LEFT kind and the
    // second ON.
    auto nested = Statement("select * from a left join b join c on b.y = c.y on a.x = b.x");
    from = Block(nested.get())->From;
    ASSERT_EQ(from->Count(), 2);
    auto *group = As<TSQLFromGroup>(from->Items(1));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Count(), 2);
    EXPECT_TRUE(As<TSQLJoinKindLeft>(group->JoinKind.get()));
    EXPECT_TRUE(group->JoinOn);

    auto marks = Statement("select * from a, b where a.x = b.x (+)");
    // With a single condition the WHERE node is the comparison itself. The (+) mark belongs to the
    // column it follows, so b.x has OuterJoin set and a.x does not.
    auto *bin = As<TSQLExpressionOperatorBinary>(Block(marks.get())->Where.get());
    ASSERT_TRUE(bin);
    EXPECT_FALSE(As<TSQLExpressionColumn>(bin->LExpression.get())->Column->OuterJoin);
    EXPECT_TRUE(As<TSQLExpressionColumn>(bin->RExpression.get())->Column->OuterJoin);
}

// Partitioned outer joins (FROM t x PARTITION BY (a) RIGHT OUTER JOIN u
// ...): the alias belongs to the table reference, the PARTITION BY follows it
// on either side of the join. PARTITION BY before the alias reads too and is
// written back in Oracle's order. Each printed text reads back as the same
// tree.
TEST_F(OracleTree, PartitionedOuterJoinsKeepAliasAndPartitionOfEachSide)
{
    Provider->SetServerVersion(svOracle19);
    struct TJoin
    {
        const char *Text;
        const char *Printed;
        // Alias and PARTITION BY of the first and the second source ("" for none).
        const char *Alias[2];
        // Compared with the clause as Sql prints it, keywords included. Brackets are part of the
        // text: a list written without them must come back without them.
        const char *Partition[2];
    };
    const TJoin joins[] = {
        {"select * from inventory partition by (product) right outer join times on (times.time_id = inventory.time_id)",
         "SELECT * FROM inventory PARTITION BY (product) RIGHT OUTER JOIN times ON (times.time_id = inventory.time_id)",
         {"", ""},
         {"PARTITION BY (product)", ""}},
        {"select * from inventory i partition by (i.product, i.site) right outer join times t on t.time_id = i.time_id",
         "SELECT * FROM inventory i PARTITION BY (i.product, i.site) RIGHT OUTER JOIN times t ON t.time_id = i.time_id",
         {"i", "t"},
         {"PARTITION BY (i.product, i.site)", ""}},
        {"select * from times t left outer join inventory i partition by i.product, i.site on t.time_id = i.time_id",
         "SELECT * FROM times t LEFT OUTER JOIN inventory i PARTITION BY i.product, i.site ON t.time_id = i.time_id",
         {"t", "i"},
         {"", "PARTITION BY i.product, i.site"}},
        {"select * from t x partition by (x.a) full outer join u y partition by (y.b, y.c) on x.k = y.k",
         "SELECT * FROM t x PARTITION BY (x.a) FULL OUTER JOIN u y PARTITION BY (y.b, y.c) ON x.k = y.k",
         {"x", "y"},
         {"PARTITION BY (x.a)", "PARTITION BY (y.b, y.c)"}},
        {"select * from t partition by (a) right join u partition by (b) on t.k = u.k",
         "SELECT * FROM t PARTITION BY (a) RIGHT JOIN u PARTITION BY (b) ON t.k = u.k",
         {"", ""},
         {"PARTITION BY (a)", "PARTITION BY (b)"}},
        {"select * from (select a, k from s) v partition by (v.a) right outer join (select k from w) d on v.k = d.k",
         "SELECT * FROM (SELECT a, k FROM s) v PARTITION BY (v.a) RIGHT OUTER JOIN (SELECT k FROM w) d ON v.k = d.k",
         {"v", "d"},
         {"PARTITION BY (v.a)", ""}},
        {"select * from t x partition by (x.a) natural left outer join u",
         "SELECT * FROM t x PARTITION BY (x.a) NATURAL LEFT OUTER JOIN u",
         {"x", ""},
         {"PARTITION BY (x.a)", ""}},
        // PARTITION BY before the alias: read, written in Oracle's order.
        {"select * from t partition by (a, b) x join u on t.x = u.x",
         "SELECT * FROM t x PARTITION BY (a, b) INNER JOIN u ON t.x = u.x",
         {"x", ""},
         {"PARTITION BY (a, b)", ""}},
        {"select * from t x right join u partition by (b) y on x.k = y.k",
         "SELECT * FROM t x RIGHT JOIN u y PARTITION BY (b) ON x.k = y.k",
         {"x", "y"},
         {"", "PARTITION BY (b)"}},
        {"select * from t partition by x.a x right join u on x.k = u.k",
         "SELECT * FROM t x PARTITION BY x.a RIGHT JOIN u ON x.k = u.k",
         {"x", ""},
         {"PARTITION BY x.a", ""}},
    };
    for (const TJoin &c : joins) {
        // The ASSERTs in this loop leave the whole test, not just the row, so the trace is what
        // names the statement at fault.
        SCOPED_TRACE(c.Text);
        auto st = Statement(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        TSQLFromClause *from = Block(st.get())->From;
        ASSERT_EQ(from->Count(), 2);
        for (int i = 0; i < 2; ++i) {
            TSQLFromSource *source = from->Items(i);
            // A source without an alias has a null Alias and gives a null QString, which Qt treats
            // as equal to the empty string in the table.
            EXPECT_EQ(source->Alias ? source->Alias->Alias->Token() : QString(), QString::fromLatin1(c.Alias[i])) << i;
            auto *ext = OracleExtender<ToraSQLFromSourceExtender>(source);
            // No extender and an extender without a partition both count as "no PARTITION BY", so
            // a row passes with "" in either case.
            const QString partition = ext && ext->QueryPartition ? Sql(ext->QueryPartition.get()) : QString();
            EXPECT_EQ(partition, QString::fromLatin1(c.Partition[i])) << i;
        }
        const QString printed = Sql(st.get());
        EXPECT_EQ(printed, QString::fromLatin1(c.Printed));
        auto again = Statement(printed);
        ASSERT_TRUE(again);
        // Equal text is not enough, since a PARTITION BY attached to the wrong source could still
        // print in the right place. For "t partition by (a, b) x" the second parse sees the alias
        // first, and the tree must still be the same.
        EXPECT_EQ(vxTreeShape(again.get()), vxTreeShape(st.get()));
        EXPECT_EQ(Sql(again.get()), printed);
    }

    // Only one alias: not before and after the PARTITION BY at once.
    EXPECT_THROW(ParseAny("select * from t x partition by (a) y right join u on x.k = u.k"), EvxSQLError);
}

// A call with empty brackets is no call with "*": count() and max() print
// with their empty brackets and read back as the same tree, a method call
// (t.count()) too; "*", DISTINCT and the arguments stay as written.
TEST_F(OracleTree, AggregateCallsPrintTheirArgumentListsAsRead)
{
    // Letter case is part of the expectation: count() and max() come back as Count() and Max(),
    // while f() and count(*) keep the letters they were read with.
    const struct
    {
        const char *Text;
        const char *Printed;
    } calls[] = {
        {"select count() from t", "SELECT Count() FROM t"},
        {"select max(), sum(), f() from t", "SELECT Max(), Sum(), f() FROM t"},
        {"select t.count() from t", "SELECT t.Count() FROM t"},
        {"select count(*), count(distinct a), count(a, b) from t",
         "SELECT count(*), Count(DISTINCT a), Count(a, b) FROM t"},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.Text);
        auto st = Statement(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        const QString printed = Sql(st.get());
        EXPECT_EQ(printed, QString::fromLatin1(c.Printed));
        auto again = Statement(printed);
        ASSERT_TRUE(again);
        EXPECT_EQ(vxTreeShape(again.get()), vxTreeShape(st.get()));
        EXPECT_EQ(Sql(again.get()), printed);
    }
}

TEST_F(OracleTree, ConditionsAsRead)
{
    // a = ALL (1, 2): the call of the built-in ALL is the first reading.
    auto all = Logical("a = ALL (1, 2)");
    // ALL and ANY differ here: ALL (1, 2) becomes a function call, while ANY (1, 2) becomes a set
    // node with two items. A sub-query after ALL takes neither form and gives
    // TSQLExpressionCompWithSubQuery.
    auto *bin = As<TSQLExpressionOperatorBinary>(all.get());
    ASSERT_TRUE(bin);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionFunction *>(bin->RExpression.get()));
    auto any = Logical("a = ANY (1, 2)");
    auto *set = As<TSQLExpressionCompWithSetSetOfExpressions>(As<TSQLExpressionOperatorBinary>(any.get())->RExpression);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->CompareType, cwsAny);
    EXPECT_EQ(set->Items->Count(), 2);
    auto sub = Logical("a = ALL (SELECT b FROM t)");
    EXPECT_TRUE(As<TSQLExpressionCompWithSubQuery>(As<TSQLExpressionOperatorBinary>(sub.get())->RExpression));

    struct TIn
    {
        const char *Text;
        int Items; // -1: a sub-query
    };
    const TIn ins[] = {{"a IN (SELECT b FROM t)", -1}, {"a IN (1, 2)", 2}, {"a IN (1)", 1}, {"a IN 1", 1}};
    for (const TIn &c : ins) {
        auto node = Logical(QString::fromLatin1(c.Text));
        if (c.Items < 0) {
            EXPECT_TRUE(dynamic_cast<TSQLExpressionInSubQuery *>(node.get())) << c.Text;
            continue;
        }
        auto *in = dynamic_cast<TSQLExpressionInSet *>(node.get());
        ASSERT_TRUE(in) << c.Text;
        ASSERT_EQ(in->SetItems->Count(), c.Items) << c.Text;
        // The brackets belong to IN and not to its first item, so "a IN (1)" and "a IN 1" both
        // give one unbracketed item.
        EXPECT_FALSE(dynamic_cast<TSQLExpressionBrackets *>(in->SetItems->Items(0))) << c.Text;
    }

    auto notLike = Logical("NOT a LIKE 'x%'");
    // A leading NOT wraps the condition in a node of its own, whereas NOT LIKE stays one LIKE node
    // with HaveNot set. Code that looks for negation has to handle both.
    EXPECT_TRUE(As<TSQLExpressionNot>(notLike.get()));
    auto likeNot = Logical("a NOT LIKE 'x%'");
    EXPECT_TRUE(As<TSQLExpressionLikeTemplate>(likeNot.get())->HaveNot);
    auto ands = Logical("a = 1 AND b = 2 AND c = 3");
    // A chain of ANDs is flat: three conditions are three children of one node, not a pair nested
    // in a pair.
    EXPECT_EQ(As<TSQLExpressionAnd>(ands.get())->Count(), 3);
}

TEST_F(OracleTree, TermsAsRead)
{
    auto call = Expr("pkg.fn(1)");
    auto *function = As<TSQLExpressionFunction>(call.get());
    ASSERT_TRUE(function);
    ASSERT_EQ(function->Name->Count(), 2);
    // Name parts are stored from the innermost outwards, so pkg.fn has "fn" at 0 and "pkg" at 1,
    // the reverse of the written order.
    EXPECT_EQ(function->Name->Items(0)->Token(), "fn");
    EXPECT_EQ(function->Name->Items(1)->Token(), "pkg");
    // The tree from Expr is a temporary that dies at the end of the full expression. The cast
    // pointer may be used inside the check but must not be kept for a later line.
    EXPECT_TRUE(As<TSQLExpressionMethodCall>(Expr("(a).fn(1)").get()));
    EXPECT_TRUE(As<TSQLExpressionExpressionsList>(Expr("(a, b)").get()));
    EXPECT_TRUE(As<TSQLExpressionBrackets>(Expr("(a)").get()));
    auto interval = Expr("(d1 - d2) DAY TO SECOND");
    EXPECT_EQ(As<TSQLExpressionNodesList>(interval.get())->DataTypeName, "Interval");
    auto count = Expr("count(*)");
    // The star is not a parameter: count(*) leaves Params null.
    EXPECT_FALSE(As<TSQLExpressionAggregate>(count.get())->Params);
    EXPECT_EQ(As<TSQLExpressionAggregate>(Expr("count(DISTINCT a)").get())->Prefix, ppDistinct);
    auto rowid = Expr("ROWID");
    EXPECT_EQ(As<TSQLExpressionConstant>(rowid.get())->DataTypeName, "RowId");
    auto level = Expr("LEVEL");
    EXPECT_TRUE(dynamic_cast<TastTokenBuiltin *>(As<TSQLExpressionConstant>(level.get())->Items(0)));
    EXPECT_EQ(As<TSQLExpressionConstant>(Expr("INTERVAL '1-2' YEAR TO MONTH").get())->DataType,
              vxplatform::ftOraInterval);
    EXPECT_EQ(As<TSQLExpressionConstant>(Expr("0x1F").get())->DataTypeName, "VarBinary");
    auto param = Expr("&\"x\"");
    // The & prefix is dropped from the name but the double quotes stay.
    EXPECT_EQ(As<TSQLExpressionParameter>(param.get())->Name->Token(), "\"x\"");
}

TEST_F(OracleTree, ModelClauseFields)
{
    auto st = Statement("select * from t model return updated rows main mm partition by (p) x dimension by (d) "
                        "measures (m) rules upsert all sequential order iterate (3) until (m[1] > 5) "
                        "(m[1] = 1, m[2] = m[1] + 1)");
    auto *ext = OracleExtender<ToraSQLSubQueryExtender>(Block(st.get()));
    ASSERT_TRUE(ext && ext->ModelClause);
    ToraSQLModelClause *model = ext->ModelClause;
    ASSERT_TRUE(model->ReturnRows);
    EXPECT_EQ(model->ReturnRows->ReturnRows, rrUpdated);
    ToraSQLModelMain *main = model->MainModel;
    ASSERT_TRUE(main && main->Name && main->ColumnClauses && main->RulesClause);
    EXPECT_EQ(main->Name->Token(), "mm");
    // One alias after the whole bracket fills Partition and PartitionAlias. Aliases inside the
    // bracket, as in the next statement, fill PartitionColumns instead and leave Partition null,
    // so a reader of this node must check both.
    EXPECT_TRUE(main->ColumnClauses->Partition);
    EXPECT_EQ(main->ColumnClauses->PartitionAlias->Token(), "x");
    // Oracle's form: an alias after each expression of PARTITION BY.
    auto listed = Statement("select * from t model partition by (p x, q) dimension by (d) measures (m) rules (m[1] = 0)");
    ToraSQLModelColumnClauses *columns =
        OracleExtender<ToraSQLSubQueryExtender>(Block(listed.get()))->ModelClause->MainModel->ColumnClauses;
    ASSERT_TRUE(columns->PartitionColumns);
    EXPECT_EQ(columns->PartitionColumns->Count(), 2);
    EXPECT_FALSE(columns->Partition);
    // From here main is again the model of the first statement, which is valid because st is still
    // in scope.
    EXPECT_EQ(main->RulesClause->UpdateType, utUpsertAll);
    EXPECT_EQ(main->RulesClause->OrderType, otSequental);
    EXPECT_EQ(main->RulesClause->IterateCount->Token(), "3");
    EXPECT_TRUE(main->RulesClause->IterateUntil);
    EXPECT_EQ(main->RulesClause->Count(), 2);

    auto options = Statement("select * from t model keep nav unique single reference dimension by (d) measures (m) "
                             "rules (update m[d = 1, 2] order by d desc = 0)");
    model = OracleExtender<ToraSQLSubQueryExtender>(Block(options.get()))->ModelClause;
    EXPECT_EQ(model->CellReferenceOptions->NavType, ntKeep);
    EXPECT_EQ(model->CellReferenceOptions->UniqueType, uqtSingleReference);
    auto *rule = As<ToraSQLModelRuleItem>(model->MainModel->RulesClause->Items(0));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->UpdateType, utUpdate);
    EXPECT_TRUE(rule->OrderByClause);
    EXPECT_EQ(rule->CellAssignment->Count(), 2);

    auto reference = Statement("select * from t model reference r on (select * from s) dimension by (d) measures "
                               "(m) dimension by (d) measures (m) rules (m[1] = 0)");
    model = OracleExtender<ToraSQLSubQueryExtender>(Block(reference.get()))->ModelClause;
    // The count covers the reference models; the main model is held apart in MainModel.
    EXPECT_EQ(model->Count(), 1);
}

TEST_F(OracleTree, DeepNestingStaysWithinLimits)
{
    QString brackets = QString(200, QLatin1Char('(')) + QStringLiteral("1") + QString(200, QLatin1Char(')'));
    EXPECT_TRUE(ParseAny(QStringLiteral("select ") + brackets + QStringLiteral(" from dual")));
    QString calls = QStringLiteral("1");
    for (int i = 0; i < 10; ++i)
        calls = QStringLiteral("f(") + calls + QStringLiteral(")");
    EXPECT_TRUE(ParseAny(QStringLiteral("select ") + calls + QStringLiteral(" from dual")));
    const QString deep = QString(3000, QLatin1Char('(')) + QStringLiteral("1") + QString(3000, QLatin1Char(')'));
    // Nesting of 200 must parse and 3,000 must be refused with an ordinary EvxSQLError that
    // mentions complexity. The ADD_FAILURE line is reached when nothing was thrown.
    try {
        ParseAny(QStringLiteral("select ") + deep + QStringLiteral(" from dual"));
        ADD_FAILURE() << "3,000 brackets parsed";
    } catch (const EvxSQLError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("complex"), Qt::CaseInsensitive)) << e.Message().toStdString();
    }
}

// --- provider -------------------------------------------------------------------------

TEST_F(OracleTree, DetectedVersions)
{
    // Detection takes the server's major number. 13 has no entry of its own and maps up to
    // svOracle18.
    const std::pair<int, TvxQBServerVersionOracle> cases[] = {
        {7, svOracle7},   {9, svOracle9},   {11, svOracle11}, {12, svOracle12},
        {13, svOracle18}, {18, svOracle18}, {19, svOracle19},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvxOracleSyntaxProvider::VersionOfNumber(c.first), c.second) << c.first;
    EXPECT_EQ(TvxOracleSyntaxProvider::ParserServerVersion(svOracle18), 18);
}

TEST_F(OracleTree, DateLiterals)
{
    EXPECT_EQ(Provider->GetDateString(QDate(2024, 1, 31)), "to_date('2024-01-31', 'YYYY-MM-DD')");
    EXPECT_EQ(Provider->GetTimeString(QTime(13, 5, 9)), "to_date('13:05:09', 'HH24:MI:SS')");
    // A time of exactly midnight is left out, giving the same literal as a plain date; 13:05:09
    // below brings in the time and the longer format.
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2024, 1, 31), QTime(0, 0))),
              "to_date('2024-01-31', 'YYYY-MM-DD')");
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2024, 1, 31), QTime(13, 5, 9))),
              "to_date('2024-01-31 13:05:09', 'YYYY-MM-DD HH24:MI:SS')");
    auto toDate = Expr("to_date('2024-01-31', 'YYYY-MM-DD')");
    EXPECT_EQ(Provider->GetDate(toDate.get()), "2024-01-31");
    auto bracketed = Expr("TO_DATE(('x'))");
    // Brackets and quotes are stripped from the first argument, and the content is not checked to
    // be a date, so 'x' comes back as x.
    EXPECT_EQ(Provider->GetDate(bracketed.get()), "x");
    auto cast = Expr("CAST('2024-01-31' AS DATE)");
    // The qualified name bypasses the virtual override, so this compares Oracle's answer for a
    // CAST with that of the base class.
    EXPECT_EQ(Provider->GetDate(cast.get()), Provider->TvxBaseSyntaxProvider::GetDate(cast.get()));
}

TEST_F(OracleTree, PagingWithRowNumBelow12)
{
    Provider->SetServerVersion(svOracle11);
    auto st = Statement("select a, b from t order by a");
    struct TPage
    {
        const char *Offset;
        const char *Count;
        const char *Sql;
    };
    // ROWNUM is assigned before ORDER BY sorts its own block, so the sorted query goes innermost,
    // the middle one numbers rows, and the outer one skips. Offset 10 and count 5 keep ROWNUM <=
    // 15, then RNColumn > 10, giving rows 11 to 15. The skip needs the RNColumn alias, as a direct
    // ROWNUM > 10 would never be true. An empty limit drops its condition, and two empty limits
    // leave the statement unwrapped.
    const TPage pages[] = {
        {"10", "5",
         "SELECT q.a a, q.b b FROM (SELECT q.a a, q.b b, ROWNUM AS RNColumn FROM (SELECT a a, b b FROM t ORDER BY a) "
         "q WHERE ROWNUM <= 15) q WHERE q.RNColumn > 10"},
        {"", "5",
         "SELECT q.a a, q.b b FROM (SELECT q.a a, q.b b, ROWNUM AS RNColumn FROM (SELECT a a, b b FROM t ORDER BY a) "
         "q WHERE ROWNUM <= 5) q"},
        {"10", "",
         "SELECT q.a a, q.b b FROM (SELECT q.a a, q.b b, ROWNUM AS RNColumn FROM (SELECT a a, b b FROM t ORDER BY a) "
         "q) q WHERE q.RNColumn > 10"},
        {"", "", "SELECT a, b FROM t ORDER BY a"},
    };
    for (const TPage &p : pages) {
        // The same st serves all rows, so the transformation must leave its input unchanged. The
        // result is a tree of its own that the caller frees, even when no limit is given.
        std::unique_ptr<TSQLSubSelectStatement> paged(
            Provider->TransformQueryLimits(st.get(), QString::fromLatin1(p.Offset), QString::fromLatin1(p.Count)));
        ASSERT_TRUE(paged);
        EXPECT_EQ(Sql(paged.get()), QString::fromLatin1(p.Sql)) << p.Offset << "/" << p.Count;
    }
    // The count starts as "x" to show that GetQueryLimits clears its outputs when it finds no
    // limits, rather than leaving old values behind.
    QString offset, count = QStringLiteral("x");
    EXPECT_FALSE(Provider->GetQueryLimits(st.get(), offset, count));
    EXPECT_TRUE(offset.isEmpty() && count.isEmpty());
}

TEST_F(OracleTree, PagingWithOffsetAndFetchFrom12)
{
    Provider->SetServerVersion(svOracle12);
    auto st = Statement("select a from t order by a offset 1 rows fetch first 2 rows only");
    std::unique_ptr<TSQLSubSelectStatement> paged(Provider->TransformQueryLimits(st.get(), "10", "5"));
    // The new limits replace the old ones: 1 and 2 are gone, with no second query wrapped around
    // the first.
    EXPECT_EQ(Sql(paged.get()), QStringLiteral("SELECT a FROM t ORDER BY a OFFSET 10 ROWS FETCH FIRST 5 ROWS ONLY"));
    // Limits are whole numbers, never text spliced into the statement.
    EXPECT_THROW(Provider->TransformQueryLimits(st.get(), "1; drop table t", "5"), EvxSQLError);
    // An empty offset is allowed, so the refusal comes from "5 rows", which starts with a digit
    // but is not a whole number.
    EXPECT_THROW(Provider->TransformQueryLimits(st.get(), "", "5 rows"), EvxSQLError);
}

TEST_F(OracleTree, ResultTypes)
{
    struct TType
    {
        const char *Text;
        const char *TypeName;
    };
    // Type names are compared with their letter case, and the spelling depends on the function:
    // Decode gives "VarChar2" but Sys_Guid gives "Varchar2".
    const TType types[] = {
        {"Round(1.5)", "Integer"},
        {"Trunc(1)", "Integer"},
        {"Decode(a, 1, 'x', 'y')", "VarChar2"},
        {"Add_Months(d, 1)", "Date"},
        {"NumToDSInterval(1, 'DAY')", "Interval"},
        {"Sys_Guid()", "Varchar2"},
        {"Empty_BLOB()", "BLOB"},
        {"StdDev(a)", "Number"},
        {"Grouping(a)", "Integer"},
        {"Sum(1)", "Integer"},
    };
    for (const TType &t : types) {
        auto node = Expr(QString::fromLatin1(t.Text));
        ASSERT_TRUE(node) << t.Text;
        // CalcExpressionType writes its result into the node, so DataTypeName is read after the
        // call has succeeded.
        ASSERT_TRUE(Provider->CalcExpressionType(node.get())) << t.Text;
        EXPECT_EQ(node->DataTypeName, QString::fromLatin1(t.TypeName)) << t.Text;
    }
    EXPECT_FALSE(Provider->IsFixedSizeType("VarChar2"));
    EXPECT_TRUE(Provider->IsFixedSizeType("Number"));
    EXPECT_TRUE(Provider->IsVariablePrecisionType("NUMBER"));
    EXPECT_EQ(Provider->GetDefaultTypePrecision("number"), 38);
    std::unique_ptr<TastTokenIdentifier> empty(Provider->GetEmptySchemaName(Ctx()));
    EXPECT_EQ(empty->Token(), "PUBLIC");
}

TEST_F(OracleTree, CapabilitiesFollowTheVersion)
{
    Provider->SetServerVersion(svOracle8);
    EXPECT_FALSE(Provider->IsSupportANSIJoins());
    EXPECT_FALSE(Provider->IsSupportCTE());
    EXPECT_TRUE(Provider->IsSupportOracleJoins());
    QStringList names;
    Provider->Get1ParamAggregateNames(names);
    EXPECT_FALSE(names.contains("Median"));
    Provider->SetServerVersion(svOracle10);
    EXPECT_TRUE(Provider->IsSupportANSIJoins());
    // The same list is passed again, so the check that Median is absent has to come before this
    // call.
    Provider->Get1ParamAggregateNames(names);
    EXPECT_TRUE(names.contains("Median"));
    QStringList unions;
    Provider->GetUnionOperatorsList(unions);
    EXPECT_EQ(unions, QStringList({"Union", "Union All", "Intersect", "Minus"}));
    EXPECT_EQ(Provider->ServerName(), "Oracle");
    EXPECT_EQ(Provider->GetSimpleEmptyFromSubquery(), "(SELECT NULL FROM DUAL)");
}

TEST(OracleCatalog, FieldsQueryTakesTheNamesAsParametersOrQuotedLiterals)
{
    // The last argument picks the form: false leaves :ObjectName and :ObjectSchema for binding,
    // true writes the names as literals with quotes doubled, so O'Brien becomes 'O''Brien'.
    const QString withParams = OracleFieldsForObjectSQL("EMP", "HR", false);
    EXPECT_TRUE(withParams.contains("C.TABLE_NAME = TO_CHAR(:ObjectName) AND C.OWNER = TO_CHAR(:ObjectSchema)"));
    EXPECT_FALSE(withParams.contains("'EMP'"));
    const QString inlined = OracleFieldsForObjectSQL("O'Brien", "HR", true);
    EXPECT_TRUE(inlined.contains("C.TABLE_NAME = 'O''Brien' AND C.OWNER = 'HR'")) << inlined.toStdString();
    EXPECT_FALSE(inlined.contains(":Object"));
    EXPECT_TRUE(inlined.endsWith("ORDER BY SUB.COLUMN_POSITION,COLUMN_ID"));
}

// --- the query model ------------------------------------------------------------------

TEST(OracleModel, OuterJoinMarksLoadAsLinks)
{
    TvxOracleSyntaxProvider provider;
    provider.SetServerVersion(svOracle19);
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(&provider);
    builder.SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
    // Set before SetSQL, because the joins are taken out of WHERE while the statement loads.
    builder.LoadJoinsFromWhereClause = true;
    builder.SetSQL("SELECT * FROM emp e, dept d WHERE e.deptno = d.deptno(+)");
    TvxUnionSubQuery *member = builder.Query()->FirstSelect();
    ASSERT_TRUE(member);
    const QList<TvxLink *> links = member->FromClause()->GetLinksRecursive();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->Place(), lpWhere);
    // The (+) stands on d.deptno, so emp rows without a department are kept. The outer side is
    // therefore emp, opposite the marked column.
    EXPECT_EQ(links[0]->LeftType(), ltOuter);
    EXPECT_EQ(links[0]->RightType(), ltInner);
    EXPECT_TRUE(builder.SQL().contains("(+)")) << builder.SQL().toStdString();
    // The provider is a local that the builder merely points to, so it is detached before both go
    // out of scope.
    builder.SetSyntaxProvider(nullptr);
}

} // namespace
