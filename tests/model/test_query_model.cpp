// The query model's base, union trees, queries and common table expressions
// over the builder core, headless (no control factory).

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>

#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxParser.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxSelectList.h"
#include "model_fixture.h"
#include "dialects/db2/vxDB2SynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "platform/Exception.h"

using vxplatform::EAssertionFailed;


// ---------------------------------------------------------------------------
// Update batching over the update tree

TEST_F(TvxModelTest, ChangeLoopRunsChildrenBeforeParents)
{
    // Q (root) <- G (bracket group) <- U (union member inside G).
    TvxUnionGroup *group = Root()->AddGroup();
    TvxUnionSubQuery *member = group->Add();
    ASSERT_EQ(member->UpdateParent(), group);
    ASSERT_EQ(group->UpdateParent(), Root());

    QStringList order;
    auto record = [&order](const QString &AName) { order << AName; };
    struct TRec
    {
        std::function<void()> F;
        void Fire(QObject *) { F(); }
    } u{[&] { record("U"); }}, g{[&] { record("G"); }}, q{[&] { record("Q"); }};
    member->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TRec::Fire>(&u));
    group->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TRec::Fire>(&g));
    Root()->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TRec::Fire>(&q));

    member->NotifySQLUpdated();
    EXPECT_EQ(order, QStringList({"U", "G", "Q"}));
    EXPECT_EQ(member->UpdateLevel(), 0);
    EXPECT_EQ(group->UpdateLevel(), 0);
    EXPECT_EQ(Root()->UpdateLevel(), 0);

    // Inside one update of the root any number of changes give one pass each.
    order.clear();
    Root()->BeginUpdate();
    member->NotifySQLUpdated();
    member->NotifySQLUpdated();
    group->NotifySQLUpdated();
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(member->UpdateLevel(), 1);
    Root()->EndUpdate();
    EXPECT_EQ(order, QStringList({"U", "G", "Q"}));

    member->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TRec::Fire>(&u));
    group->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TRec::Fire>(&g));
    Root()->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TRec::Fire>(&q));
}

TEST_F(TvxModelTest, HandlerThatMarksAgainRunsOneMorePass)
{
    TvxUnionSubQuery *member = Root()->FirstSelect();
    int passes = 0;
    struct TRec
    {
        int *Passes;
        TvxUnionSubQuery *Member;
        void Fire(QObject *)
        {
            if (++*Passes == 1)
                Member->NotifySQLUpdated();
        }
    } rec{&passes, member};
    member->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TRec::Fire>(&rec));
    member->NotifySQLUpdated();
    EXPECT_EQ(passes, 2);
    member->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TRec::Fire>(&rec));
}

TEST_F(TvxModelTest, ObjectBornInsideAnUpdateSharesItsLevel)
{
    Root()->BeginUpdate();
    auto *child = new TvxQueryBuilderControlOwner(Root(), Builder.get(), Root());
    EXPECT_EQ(child->UpdateLevel(), 1);
    child->NotifySQLUpdated();
    EXPECT_TRUE(child->IsMarkedUpdated());
    Root()->EndUpdate();
    EXPECT_FALSE(child->IsMarkedUpdated());
    EXPECT_EQ(child->UpdateLevel(), 0);
    delete child;
}

// A small update tree of plain model objects under the root query, whose
// change loops are recorded by name:
//   Root <- A <- A1, A2;  Root <- B;  Root <- C;  Root <- M (owned by the root,
//   updated through A).
class TvxUpdateTreeTest : public TvxModelTest
{
protected:
    struct TRecorder
    {
        QStringList *Order;
        QString Name;
        std::function<void()> Then;
        void Fire(QObject *)
        {
            *Order << Name;
            if (Then) {
                auto then = std::move(Then);
                then();
            }
        }
    };

    void SetUp() override
    {
        TvxModelTest::SetUp();
        auto make = [&](const QString &AName, TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderControlOwner *AParent) {
            auto *object = new TvxQueryBuilderControlOwner(AOwner, Builder.get(), AParent);
            Objects[AName] = object;
            Recorders[AName] = std::make_unique<TRecorder>(TRecorder{&Order, AName, {}});
            object->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TRecorder::Fire>(Recorders[AName].get()));
            return object;
        };
        TvxQueryBuilderControlOwner *a = make("A", Root(), Root());
        make("A1", a, a);
        make("A2", a, a);
        make("B", Root(), Root());
        make("C", Root(), Root());
        make("M", Root(), a);
    }
    void TearDown() override
    {
        for (auto it = Objects.begin(); it != Objects.end(); ++it)
            if (TvxQueryBuilderControlOwner::IsAlive(it->second))
                it->second->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TRecorder::Fire>(Recorders[it->first].get()));
        TvxModelTest::TearDown();
    }
    TvxQueryBuilderControlOwner *O(const QString &AName) { return Objects.at(AName); }
    // Every object of the tree back at level 0 and unmarked.
    void ExpectSettled()
    {
        EXPECT_EQ(Root()->UpdateLevel(), 0);
        for (auto it = Objects.begin(); it != Objects.end(); ++it) {
            EXPECT_EQ(it->second->UpdateLevel(), 0) << qPrintable(it->first);
            EXPECT_FALSE(it->second->IsMarkedUpdated()) << qPrintable(it->first);
        }
    }

    std::map<QString, TvxQueryBuilderControlOwner *> Objects;
    std::map<QString, std::unique_ptr<TRecorder>> Recorders;
    QStringList Order;
};

TEST_F(TvxUpdateTreeTest, NestedUpdatesRunEachMarkedObjectOnceAtTheOutermostEnd)
{
    Root()->BeginUpdate();
    O("A2")->BeginUpdate();
    O("A2")->NotifySQLUpdated();
    O("A2")->EndUpdate();
    O("C")->NotifySQLUpdated();
    O("C")->NotifySQLUpdated();
    EXPECT_TRUE(Order.isEmpty());
    for (const char *name : {"A", "A1", "A2", "B", "C", "M"})
        EXPECT_EQ(O(name)->UpdateLevel(), 1) << name;
    Root()->EndUpdate();
    // Children last to first, each before its parent; a loop's end marks
    // the owner, whose loop is still to come. Unmarked A1 and B run none.
    EXPECT_EQ(Order, QStringList({"C", "A2", "A"}));
    ExpectSettled();

    // A second round with the same tree skips what is clean.
    Order.clear();
    O("A1")->NotifySQLUpdated();
    EXPECT_EQ(Order, QStringList({"A1", "A"}));
    ExpectSettled();
}

TEST_F(TvxUpdateTreeTest, ObjectsMarkedDuringTheLastEndStillRunTheirLoop)
{
    // C's loop runs first and marks B, which the end has not reached yet: B
    // runs in turn. A's loop marks C, which the end has passed already: C
    // runs again at once, in an update of its own.
    Recorders["C"]->Then = [&] { O("B")->NotifySQLUpdated(); };
    Recorders["A"]->Then = [&] { O("C")->NotifySQLUpdated(); };
    Root()->BeginUpdate();
    O("C")->NotifySQLUpdated();
    O("A1")->NotifySQLUpdated();
    Root()->EndUpdate();
    EXPECT_EQ(Order, QStringList({"C", "B", "A1", "A", "C"}));
    ExpectSettled();
}

TEST_F(TvxUpdateTreeTest, MarksMoveWithAnObjectToAnotherUpdateParent)
{
    Root()->BeginUpdate();
    O("M")->NotifySQLUpdated();
    O("M")->SetUpdateParent(O("B"));
    EXPECT_EQ(O("M")->UpdateLevel(), 1);
    Root()->EndUpdate();
    EXPECT_TRUE(Order.contains("M"));
    EXPECT_EQ(Order.indexOf("M"), 0);
    ExpectSettled();

    // An object joining from no parent takes the tree's level, and its marks
    // join too.
    Order.clear();
    Root()->BeginUpdate();
    O("C")->BeginUpdate();
    auto *late = new TvxQueryBuilderControlOwner(Root(), Builder.get(), nullptr);
    EXPECT_EQ(late->UpdateLevel(), 0);
    late->SetUpdateParent(O("A2"));
    EXPECT_EQ(late->UpdateLevel(), 2);
    late->NotifySQLUpdated();
    O("C")->EndUpdate();
    EXPECT_EQ(late->UpdateLevel(), 1);
    EXPECT_TRUE(Order.isEmpty());
    Root()->EndUpdate();
    EXPECT_EQ(Order, QStringList({"A2", "A"}));
    EXPECT_EQ(late->UpdateLevel(), 0);
    EXPECT_FALSE(late->IsMarkedUpdated());
    ExpectSettled();
    delete late;
}

TEST_F(TvxModelTest, UnpairedEndUpdateRaisesWithTheUpdateLog)
{
    TvxUnionSubQuery *member = Root()->FirstSelect();
    const QString plain = Message([&] { member->EndUpdate(); });
    EXPECT_TRUE(plain.startsWith(
        "TvxQueryBuilderControlOwner: BeginUpdate and EndUpdate should be paired. Update log:\r\n"
        "Turn on IsWriteUpdateLog to get the log"))
        << qPrintable(plain);
    EXPECT_EQ(member->UserUpdateDepth(), 0);

    Builder->SetWriteExtendedUpdateLogToException(true);
    member->BeginUpdate("tag");
    member->EndUpdate("tag");
    const QString logged = Message([&] { member->EndUpdate("extra"); });
    EXPECT_TRUE(logged.contains("+TvxUnionSubQuery(1): tag\r\n-TvxUnionSubQuery(0): tag\r\n-TvxUnionSubQuery(-1): extra"))
        << qPrintable(logged);
    EXPECT_EQ(member->UserUpdateDepth(), 0);
}

// A call on a released object must be recognised without touching it; the
// call itself is what the sanitizer's type check would flag, so it is made
// from an uninstrumented helper.
__attribute__((no_sanitize("undefined"))) static void CallBeginUpdate(TvxQueryBuilderControlOwner *AObject)
{
    AObject->BeginUpdate();
}

TEST_F(TvxModelTest, CallOnReleasedObjectRaises)
{
    auto *object = new TvxQueryBuilderControlOwner(Root(), Builder.get(), Root());
    EXPECT_TRUE(object->IsAlive());
    object->DestroyObject();
    EXPECT_FALSE(TvxQueryBuilderControlOwner::IsAlive(object));
    const QString message = Message([&] { CallBeginUpdate(object); });
    EXPECT_TRUE(message.startsWith("TvxQueryBuilderControlOwner descendant already freed.")) << qPrintable(message);
}

TEST_F(TvxModelTest, ResultTreeReadsAreDistinctCopies)
{
    Builder->SetSQL("SELECT a FROM t");
    std::unique_ptr<TastNode> first(Root()->ResultAST());
    std::unique_ptr<TastNode> second(Root()->ResultAST());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->SimpleSQL(Ctx()->SQLBuilderExpression()), second->SimpleSQL(Ctx()->SQLBuilderExpression()));

    // An object without a tree prints nothing.
    auto *bare = new TvxQueryBuilderControlOwner(Root(), Builder.get(), Root());
    EXPECT_EQ(bare->ResultAST(), nullptr);
    EXPECT_EQ(bare->GetResultSQL(), QString());
    delete bare;
}

TEST_F(TvxModelTest, ChildrenCollectedByClassAndSubQueryBoundary)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u");
    const QList<TvxUnionSubQuery *> members = Root()->ChildrenRecursive<TvxUnionSubQuery>(false);
    EXPECT_EQ(members.size(), 2);
    EXPECT_EQ(Root()->GetChildren(&TvxDatasourceGroup::staticMetaObject).size(), 0);
    EXPECT_EQ(Root()->GetChildrenRecursive(&TvxDatasourceGroup::staticMetaObject, false).size(), 2);
}

// A derived table does not see itself: with no catalog to resolve its
// names, its ORDER BY (and its other clauses) stay unqualified instead of
// taking the derived table's own alias ("Order By a.name" inside "a").
TEST_F(TvxModelTest, NamesInADerivedTableNeverBindToItsOwnAlias)
{
    for (const char *sql : {
             "SELECT * FROM (SELECT name FROM customers ORDER BY name) a",
             "SELECT * FROM (SELECT name AS n FROM customers ORDER BY n) a",
             "SELECT a.name FROM (SELECT name FROM customers WHERE name > 'a' GROUP BY name HAVING Count(*) > 0 "
             "ORDER BY name) a",
             "SELECT * FROM t, (SELECT name FROM customers ORDER BY name) a WHERE a.name = t.name",
         }) {
        Builder->SetSQL(QString::fromLatin1(sql));
        EXPECT_EQ(Builder->SQL(), QString::fromLatin1(sql)) << sql;
    }
}

// ---------------------------------------------------------------------------
// Union trees

TEST_F(TvxModelTest, UnionWithBracketGroupLoadsAndPrintsBack)
{
    const QString sql = "SELECT a FROM t UNION (SELECT b FROM u EXCEPT SELECT c FROM v) UNION ALL SELECT d FROM w";
    Builder->SetSQL(sql);
    ASSERT_EQ(Root()->Count(), 3);
    auto *first = qobject_cast<TvxUnionSubQuery *>(Root()->GetItems(0));
    auto *group = qobject_cast<TvxUnionGroup *>(Root()->GetItems(1));
    auto *last = qobject_cast<TvxUnionSubQuery *>(Root()->GetItems(2));
    ASSERT_TRUE(first && group && last);
    ASSERT_EQ(group->Count(), 2);
    EXPECT_EQ(group->GetItems(1)->UnionOperator().toUpper(), "EXCEPT");
    EXPECT_TRUE(last->UnionAllFlag());
    EXPECT_EQ(Root()->PlainUnionSubQueries().size(), 4);
    EXPECT_EQ(Root()->PlainUnionSubQueries().at(1), group->GetItems(0));
    EXPECT_TRUE(Root()->IsQueryWithUnions());
    EXPECT_EQ(Builder->SQL(), sql);

    group->RemoveBrackets();
    EXPECT_EQ(Builder->SQL(),
              "SELECT a FROM t UNION SELECT b FROM u EXCEPT SELECT c FROM v UNION ALL SELECT d FROM w");
    EXPECT_EQ(Root()->Count(), 4);
    EXPECT_EQ(Root()->PlainUnionSubQueries().size(), 4);
}

TEST_F(TvxModelTest, BracketMovesKeepOrderAndFreeEmptyGroups)
{
    Builder->SetSQL("SELECT a FROM t UNION (SELECT b FROM u) UNION SELECT c FROM v");
    auto *group = qobject_cast<TvxUnionGroup *>(Root()->GetItems(1));
    ASSERT_TRUE(group);
    group->MoveLeftBracketLeft();
    EXPECT_EQ(Builder->SQL(), "(SELECT a FROM t UNION SELECT b FROM u) UNION SELECT c FROM v");
    group->MoveRightBracketRight();
    EXPECT_EQ(Builder->SQL(), "(SELECT a FROM t UNION SELECT b FROM u UNION SELECT c FROM v)");
    group->MoveLeftBracketRight();
    group->MoveLeftBracketRight();
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u UNION (SELECT c FROM v)");
    // The last member leaves: the emptied group goes, the member stays.
    group->MoveLeftBracketRight();
    EXPECT_EQ(Root()->Count(), 3);
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u UNION SELECT c FROM v");
}

TEST_F(TvxModelTest, FreeingTheActiveMemberActivatesANeighbour)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u UNION SELECT c FROM v");
    QList<TvxUnionSubQuery *> flat = Root()->PlainUnionSubQueries();
    ASSERT_EQ(flat.size(), 3);
    EXPECT_EQ(Root()->ActiveUnionSubquery(), flat[0]);
    TvxUnionSubQuery *previous = nullptr;
    Builder->OnActiveUnionSubQueryChanged = [&](QObject *, TvxUnionSubQuery *ASubQuery) { previous = ASubQuery; };
    delete flat[0]; // the first: the second becomes active
    EXPECT_EQ(Root()->ActiveUnionSubquery(), flat[1]);
    EXPECT_EQ(previous, flat[0]);
    Root()->SetActiveUnionSubquery(flat[2]);
    delete flat[2]; // the last: the one before it
    EXPECT_EQ(Root()->ActiveUnionSubquery(), flat[1]);
    delete flat[1]; // the only one: none
    EXPECT_EQ(Root()->ActiveUnionSubquery(), nullptr);
    EXPECT_TRUE(Root()->PlainUnionSubQueries().isEmpty());
}

TEST_F(TvxModelTest, UnionOperatorTexts)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u");
    TvxQueryBase *second = Root()->GetItems(1);
    second->SetUnionOperatorFull("Union All");
    EXPECT_EQ(second->UnionOperator(), "Union");
    EXPECT_TRUE(second->UnionAllFlag());
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION ALL SELECT b FROM u");

    int updates = 0;
    Builder->OnSQLUpdated = [&](QObject *) { ++updates; };
    second->SetUnionOperatorFull("UNION all");
    EXPECT_EQ(updates, 0);
    second->SetUnionOperatorFull("EXCEPT");
    EXPECT_EQ(second->UnionOperator(), "EXCEPT");
    EXPECT_FALSE(second->UnionAllFlag());
    EXPECT_EQ(updates, 1);
}

TEST_F(TvxModelTest, InsertChecksTheIndexAndAppendsAtCount)
{
    EXPECT_EQ(Message([&] { Root()->Insert(Root()->Count() + 1); }), "List index out of bounds (2)");
    EXPECT_EQ(Message([&] { Root()->Insert(-1); }), "List index out of bounds (-1)");
    TvxUnionSubQuery *added = Root()->Insert(Root()->Count());
    EXPECT_EQ(Root()->GetItems(1), added);
    TvxUnionSubQuery *front = Root()->Insert(0);
    EXPECT_EQ(Root()->GetItems(0), front);
    EXPECT_EQ(Root()->PlainUnionSubQueries().first(), front);
}

class TvxNoUnionsProvider : public TvxUniversalSyntaxProvider
{
public:
    bool IsSupportUnions() const override { return false; }
    bool IsSupportSubQueryUnions() const override { return false; }
    bool IsSupportBracketsInUnions() const override { return false; }
    bool IsSupportSubQueryBracketsInUnions() const override { return false; }
};

TEST_F(TvxModelTest, DialectWithoutUnionsRefusesASecondMember)
{
    TvxNoUnionsProvider noUnions;
    Builder->SetSyntaxProvider(&noUnions);
    EXPECT_EQ(Root()->Count(), 1); // the first SELECT is always allowed
    EXPECT_EQ(Message([&] { Root()->Add(); }), "The server doesn't support unions.");
    EXPECT_EQ(Message([&] { Root()->AddGroup(); }), "The server doesn't support brackets in unions.");
    EXPECT_EQ(Root()->Count(), 1);
    Builder->SetSyntaxProvider(Provider.get());
}

// ---------------------------------------------------------------------------
// Queries

TEST_F(TvxModelTest, OrderByOfAUnionGoesToTheFirstSelectAndPrintsAfterTheUnion)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u ORDER BY 1");
    EXPECT_EQ(Root()->FirstSelect()->SelectList()->OrderByCount(), 1);
    // The number names the union's first output column and stays a number.
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1");
    Builder->SetSQL("SELECT a FROM t ORDER BY a");
    EXPECT_FALSE(Root()->IsQueryWithUnions());
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t ORDER BY a");
}

// A bracketed member's ORDER BY sorts the rows its LIMIT or FETCH FIRST
// keeps: it stays in the member, and the grid's sorting (none here) sorts
// the union.
TEST_F(TvxModelTest, ABracketedFirstMemberKeepsItsOwnOrderBy)
{
    TvxMYSQLSyntaxProvider mysql;
    TvxDB2SyntaxProvider db2;
    struct TCase
    {
        TvxBaseSyntaxProvider *Provider;
        const char *Sql;
        int GridSortRows; // of the first member
        const char *Printed;
    } const cases[] = {
        {&mysql, "(SELECT x FROM t1 ORDER BY x LIMIT 2) UNION ALL (SELECT x FROM t2 ORDER BY x DESC LIMIT 1)", 0,
         "(SELECT x FROM t1 ORDER BY x LIMIT 2) UNION ALL (SELECT x FROM t2 ORDER BY x DESC LIMIT 1)"},
        {&mysql, "(SELECT x FROM t1 ORDER BY x LIMIT 2) UNION SELECT x FROM t2 ORDER BY x DESC", 1,
         "(SELECT x FROM t1 ORDER BY x LIMIT 2) UNION SELECT x FROM t2 ORDER BY x DESC"},
        {&mysql, "(SELECT x FROM t1 ORDER BY x LIMIT 2)", 0, "(SELECT x FROM t1 ORDER BY x LIMIT 2)"},
        {&db2, "(SELECT x FROM t1 ORDER BY x FETCH FIRST 2 ROWS ONLY) UNION ALL SELECT x FROM t2", 0,
         "(SELECT x FROM t1 ORDER BY x FETCH FIRST 2 ROWS ONLY) UNION ALL SELECT x FROM t2"},
        // Not bracketed: the ORDER BY sorts the whole union.
        {&mysql, "SELECT x FROM t1 UNION SELECT x FROM t2 ORDER BY x", 1,
         "SELECT x FROM t1 UNION SELECT x FROM t2 ORDER BY x"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Sql);
        Builder->SetSyntaxProvider(c.Provider);
        Builder->SetSQL(QString::fromLatin1(c.Sql));
        EXPECT_EQ(Root()->FirstSelect()->SelectList()->OrderByCount(), c.GridSortRows);
        EXPECT_EQ(Builder->SQL(), QString::fromLatin1(c.Printed));
    }
    // A member whose text is set keeps its ORDER BY in brackets too.
    Builder->SetSyntaxProvider(&mysql);
    Builder->SetSQL("(SELECT x FROM t1) UNION ALL (SELECT x FROM t2)");
    Root()->FirstSelect()->SetSQL("SELECT x FROM t1 ORDER BY x DESC LIMIT 1");
    EXPECT_EQ(Root()->FirstSelect()->SelectList()->OrderByCount(), 0);
    EXPECT_EQ(Builder->SQL(), "(SELECT x FROM t1 ORDER BY x DESC LIMIT 1) UNION ALL (SELECT x FROM t2)");
    Builder->SetSyntaxProvider(Provider.get());
}

// A sub-query's ORDER BY names its own columns: the source around it (a
// derived table, an applied query) is no scope of it, so "ORDER BY n" of a
// derived table t never becomes "ORDER BY t.n", which the server refuses.
TEST_F(TvxModelTest, ASubQuerySortsByItsOwnColumns)
{
    TvxMYSQLSyntaxProvider mysql;
    TvxDB2SyntaxProvider db2;
    struct TCase
    {
        TvxBaseSyntaxProvider *Provider;
        const char *Sql;
        const char *Printed;
    } const cases[] = {
        {&mysql, "SELECT t.n FROM (SELECT n FROM l ORDER BY n LIMIT 1) t",
         "SELECT t.n FROM (SELECT n FROM l ORDER BY n LIMIT 1) t"},
        {&mysql, "SELECT t.n FROM (SELECT n FROM l WHERE n > 1 ORDER BY n DESC, m) t",
         "SELECT t.n FROM (SELECT n FROM l WHERE n > 1 ORDER BY n DESC, m) t"},
        {&mysql, "SELECT t.x FROM (SELECT n AS x FROM l ORDER BY x LIMIT 2) t",
         "SELECT t.x FROM (SELECT n AS x FROM l ORDER BY x LIMIT 2) t"},
        {&db2, "SELECT t.n FROM (SELECT n FROM l ORDER BY n FETCH FIRST 3 ROWS ONLY) AS t",
         "SELECT t.n FROM (SELECT n FROM l ORDER BY n FETCH FIRST 3 ROWS ONLY) AS t"},
        {&mysql, "SELECT a FROM u WHERE a IN (SELECT n FROM l ORDER BY n)",
         "SELECT a FROM u WHERE a IN (SELECT n FROM l ORDER BY n)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Sql);
        Builder->SetSyntaxProvider(c.Provider);
        Builder->SetSQL(QString::fromLatin1(c.Sql));
        EXPECT_EQ(Builder->SQL(), QString::fromLatin1(c.Printed));
    }
    Builder->SetSyntaxProvider(Provider.get());
}

TEST_F(TvxModelTest, EmptyTextOfAQueryIsSelectStar)
{
    Root()->SetSQL("   ");
    EXPECT_EQ(Root()->SQL(), "SELECT *");
    EXPECT_EQ(Builder->SQL(), ""); // the empty query
    EXPECT_EQ(Root()->Caption(), "Main");
}

TEST_F(TvxModelTest, SubQueryCaptionsAreTheirAliasesFirst)
{
    struct TCase
    {
        const char *Sql;
        QStringList Captions;  // of Builder->SubQueries() after the main query
    } const cases[] = {
        // A derived table: its alias, whatever its text.
        {"SELECT * FROM (SELECT a FROM t) x", {"x"}},
        // A sub-query in a select item: the item's alias.
        {"SELECT (SELECT max(a) FROM t) AS m FROM u", {"m"}},
        // Several in one expression: the alias and the place, in text order.
        {"SELECT (SELECT 1 FROM t) + (SELECT 2 FROM t) + (SELECT 3 FROM t) AS X FROM u", {"X[1]", "X[2]", "X[3]"}},
        // Without an alias: the shortened text.
        {"SELECT (SELECT 1 FROM t) FROM u", {ShortenQueryCaption("SELECT 1 FROM t")}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Sql);
        Builder->SetSQL(c.Sql);
        QStringList captions;
        for (int i = 0; i < Builder->SubQueries()->Count(); ++i)
            if (Builder->SubQueries()->GetItem(i) != Root())
                captions << Builder->SubQueries()->GetItem(i)->Caption();
        EXPECT_EQ(captions, c.Captions);
    }
}

// ---------------------------------------------------------------------------
// Common table expressions
//
// The universal grammar has no WITH clause: the CTE is added to a loaded
// query, which is what the model does when the user adds one.

TEST_F(TvxModelTest, CteQueriesAreMadeForEachItem)
{
    LoadCteQuery();
    ASSERT_EQ(Root()->SubQueries()->Count(), 1);
    TvxSubQuery *cte = Root()->SubQueries()->GetItem(0);
    EXPECT_TRUE(cte->IsSubQueryCTE());
    EXPECT_EQ(cte->OwnerSubQuery(), Root());
    EXPECT_EQ(cte->Caption(), "CTE: c");
    EXPECT_EQ(cte->SQL(), "SELECT 1 AS x");
    EXPECT_EQ(Builder->SubQueries()->Count(), 2);
    EXPECT_EQ(Builder->SQL(), "WITH c AS (SELECT 1 AS x) SELECT * FROM c, c AS y");
    EXPECT_EQ(cte->GetCTEUsages().size(), 1);
    EXPECT_EQ(cte->GetSqlForDataPreview(), "WITH c AS (SELECT 1 AS x) SELECT * FROM c");

    Builder->OnGetTabHeaderText = [](TvxQueryBuilderCore *, TvxSubQuery *, QString &ACaption) { ACaption += "!"; };
    EXPECT_EQ(cte->Caption(), "CTE: c!");
    EXPECT_EQ(Root()->Caption(), "Main!");
}

TEST_F(TvxModelTest, UniqueCteNames)
{
    UseCteDialect();
    std::unique_ptr<TastTokenIdentifier> first(Root()->CreateUniqueCTEName("cte"));
    EXPECT_EQ(first->Token(), "cte");
    UseCteDialect();
    Root()->AddNewCTE("SELECT 1 AS x", "cte");
    Root()->AddNewCTE("SELECT 2 AS y", "cte1");
    std::unique_ptr<TastTokenIdentifier> next(Root()->CreateUniqueCTEName("cte"));
    EXPECT_EQ(next->Token(), "cte2");
    std::unique_ptr<TastTokenIdentifier> upper(Ctx()->ParseIdentifierQuoteIfNeed("CTE"));
    EXPECT_FALSE(Root()->IsUniqueCTEName(upper.get()));
}

TEST_F(TvxModelTest, RenamingACteRewritesEveryReference)
{
    LoadCteQuery();
    TvxSubQuery *cte = Root()->SubQueries()->GetItem(0);
    std::unique_ptr<TastTokenIdentifier> d(Ctx()->ParseIdentifierQuoteIfNeed("d"));
    ASSERT_TRUE(cte->CanRenameCTETo(d.get()));
    cte->RenameCTE(d.get());
    EXPECT_EQ(Builder->SQL(), "WITH d AS (SELECT 1 AS x) SELECT * FROM d, d AS y");
    EXPECT_EQ(cte->Caption(), "CTE: d");

    // Its own name in another case conflicts; so does an alias in use.
    EXPECT_EQ(Message([&] { cte->RenameCTETo("D"); }), "Name D conflicts with names already used in the query");
    EXPECT_EQ(Message([&] { cte->RenameCTETo("y"); }), "Name y conflicts with names already used in the query");
    EXPECT_EQ(Message([&] { cte->RenameCTETo(""); }), "New common table expression name cannot be empty");
    EXPECT_EQ(Builder->SQL(), "WITH d AS (SELECT 1 AS x) SELECT * FROM d, d AS y");
}

TEST_F(TvxModelTest, AddingAndDeletingCtes)
{
    UseCteDialect();
    Builder->SetSQL("SELECT * FROM t");
    Root()->AddNewCTE("SELECT 1 AS x", "c");
    EXPECT_EQ(Builder->SQL(), "WITH c AS (SELECT 1 AS x) SELECT * FROM t");
    ASSERT_EQ(Root()->SubQueries()->Count(), 1);
    TvxSubQuery *cte = Root()->SubQueries()->GetItem(0);
    Builder->SetActiveSubQuery(cte);
    // Asked first: a refusal changes nothing; without a handler it goes.
    QStringList asked;
    Builder->OnConfirmQuery = [&](const QString &AText) {
        asked << AText;
        return false;
    };
    cte->DeleteCTE();
    EXPECT_EQ(asked, QStringList{"Are you sure you want to delete this common table expression?"});
    EXPECT_EQ(Root()->SubQueries()->Count(), 1);
    EXPECT_EQ(Builder->ActiveSubQuery(), cte);
    EXPECT_EQ(Builder->SQL(), "WITH c AS (SELECT 1 AS x) SELECT * FROM t");
    Builder->OnConfirmQuery = nullptr;
    cte->DeleteCTE();
    EXPECT_EQ(Builder->ActiveSubQuery(), Root());
    EXPECT_EQ(Root()->SubQueries()->Count(), 0);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM t");
}

TEST_F(TvxModelTest, DeletingACteKeepsTheColumnsOfItsReaders)
{
    UseCteDialect();
    Builder->SetSQL("SELECT c.x FROM c");
    Root()->AddNewCTE("SELECT x FROM t", "c");
    ASSERT_EQ(Builder->SQL(), "WITH c AS (SELECT x FROM t) SELECT c.x FROM c");
    Root()->SubQueries()->GetItem(0)->DeleteCTE();
    EXPECT_EQ(Builder->SQL(), "SELECT c.x FROM c");
}

TEST_F(TvxModelTest, AddingACteIsRefusedForATakenNameOrADialectWithoutThem)
{
    Builder->SetSQL("SELECT * FROM t");
    EXPECT_EQ(Message([&] { Root()->AddNewCTE("SELECT 1 AS x", "c"); }),
              "The server doesn't support common table expressions.");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM t");
    UseCteDialect();
    Root()->AddNewCTE("SELECT 1 AS x", "c");
    EXPECT_EQ(Message([&] { Root()->AddNewCTE("SELECT 2 AS y", "C"); }),
              "Name C conflicts with names already used in the query");
    EXPECT_EQ(Message([&] { Root()->InsertNewCTE(0, "SELECT 2 AS y", "c"); }),
              "Name c conflicts with names already used in the query");
    EXPECT_EQ(Builder->SQL(), "WITH c AS (SELECT 1 AS x) SELECT * FROM t");
    EXPECT_EQ(Root()->SubQueries()->Count(), 1);
}

TEST_F(TvxModelTest, UnionOperatorMustBeOneOfTheDialects)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u");
    TvxQueryBase *second = Root()->GetItems(1);
    for (const char *text : {"Union; DROP TABLE x", "MINUS", "UNION ALL SELECT 1", "Union  --"}) {
        EXPECT_EQ(Message([&] { second->SetUnionOperator(text); }),
                  QString("Union operator \"%1\" is not supported.").arg(text))
            << text;
        EXPECT_TRUE(Message([&] { second->SetUnionOperatorFull(text); }).startsWith("Union operator \""))
            << text;
    }
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u");
    second->SetUnionOperator("intersect");
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t INTERSECT SELECT b FROM u");
    second->SetUnionOperatorFull("Except All");
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t EXCEPT ALL SELECT b FROM u");
}

TEST_F(TvxModelTest, EmptyUnionMemberPrintsNothing)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u");
    TvxUnionSubQuery *added = Root()->Add();
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u");
    TvxUnionSubQuery *front = Root()->Insert(0);
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u");
    // An empty bracket group prints nothing either.
    Root()->AddGroup()->Add();
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u");
    // Once the member holds something it prints.
    added->AddObject("v");
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u UNION SELECT * FROM v");
    front->AddObject("w");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM w UNION SELECT a FROM t UNION SELECT b FROM u UNION SELECT * FROM v");
}
