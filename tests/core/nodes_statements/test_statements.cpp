// SELECT statements, union trees and SELECT blocks.

#include "statements_fixture.h"

#include <QStringList>

using namespace vxplatform;

namespace {

// Gives the class names in list order, so that one assertion checks both the kind and the order of
// the nodes. Each entry is dereferenced without a check, so the list must not hold null nodes.
QStringList ClassNames(const TastNodesList &AList)
{
    QStringList result;
    for (TastNodeBase *node : AList)
        result << node->ClassName();
    return result;
}

} // namespace

using UnionTest = StatementsTest;

// A union operator is stored on a part and written in front of that part. The first part has
// nothing before it to combine with, so its operator must stay out of the text while the part
// itself is written in full.
TEST_F(UnionTest, OnePartIsWrittenAloneWithoutItsOperator)
{
    auto *block = Block({"a"}, {"t"});
    block->SetUnionOperator(QStringLiteral("Except"));
    // The statement takes over the block, so the test holds the statement alone in a smart pointer
    // and keeps the block as a plain pointer.
    std::unique_ptr<TSQLSelectStatement> st(Statement({block}));
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t"));
}

TEST_F(UnionTest, OperatorsAllAndBracketsOfNestedGroups)
{
    // A EXCEPT ALL B
    {
        // The operator and ALL go on the second part, because that is the part they are written
        // before. The mixed-case "Except" comes out as EXCEPT, since the builder applies its
        // keyword case to it.
        auto *b = Block({"b"}, {"u"});
        b->SetUnionOperator(QStringLiteral("Except"));
        b->SetAll(true);
        std::unique_ptr<TSQLSelectStatement> st(Statement({Block({"a"}, {"t"}), b}));
        EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t EXCEPT ALL SELECT b FROM u"));
        // Each part and each operator on a line of its own.
        EXPECT_EQ(SqlLines(st.get()), QStringLiteral("SELECT a\nFROM t\nEXCEPT ALL\nSELECT b\nFROM u"));
    }
    // A group part keeps its brackets, also with a single block inside; the
    // group's own operator stands before the bracket.
    {
        // Traced over the three parts: the first writes no operator, the group writes INTERSECT
        // and then a bracket around its one block, and the last block writes MINUS. The outer
        // statement gets no brackets of its own.
        auto *group = TSQLSubQueryExpressions::Create(Ctx());
        group->Add(Block({"b"}));
        group->SetUnionOperator(QStringLiteral("Intersect"));
        auto *c = Block({"c"});
        c->SetUnionOperator(QStringLiteral("Minus"));
        std::unique_ptr<TSQLSelectStatement> st(Statement({Block({"a"}), group, c}));
        EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a INTERSECT (SELECT b) MINUS SELECT c"));
    }
    // A nested statement as the first part is bracketed too.
    {
        // Neither the inner blocks nor the last one sets an operator, so each later part falls
        // back to UNION. The nested statement stands first, hence its bracket opens the text with
        // no operator before it.
        std::unique_ptr<TSQLSelectStatement> st(
            Statement({Statement<TSQLSubSelectStatement>({Block({"a"}), Block({"b"})}), Block({"c"})}));
        EXPECT_EQ(Sql(st.get()), QStringLiteral("(SELECT a UNION SELECT b) UNION SELECT c"));
    }
}

TEST_F(UnionTest, SimpleUnionOperatorUsesTheBuilderCase)
{
    // No operator is set here, so the word is the default UNION and SetAll adds ALL.
    std::unique_ptr<TSQLSubQuerySelectExpression> block(Block({"a"}));
    block->SetAll(true);
    EXPECT_EQ(block->GetSimpleUnionOperator(Fast.get()), QStringLiteral("UNION ALL"));
    // The case is applied at the moment of the call: the same unchanged block gives "UNION ALL"
    // before this line and "Union All" after it. The block must therefore not keep a formatted
    // copy.
    Fast->SetKeywordFormat(akfFirstUpper);
    EXPECT_EQ(block->GetSimpleUnionOperator(Fast.get()), QStringLiteral("Union All"));
    // The operator was asked for outside a build, and asking must not leave the builder marked as
    // building.
    EXPECT_FALSE(Fast->BuildingInProgress());
}

// ORDER BY can sit on a block or on the whole statement, and the place where it is written decides
// what it sorts. The test gives both levels one and checks that they do not change places.
TEST_F(UnionTest, StatementClausesFollowTheWholeUnionAndBlockClausesStayInside)
{
    auto *inner = Block({"b"}, {"u"});
    inner->OrderBy.Set(TSQLOrderByClause::Create(Ctx()));
    inner->OrderBy->Add(TSQLOrderByItem::Create(Ctx(), Col({"b"})));
    // Wrapping the block in a statement of its own is what yields the brackets. Without them ORDER
    // BY b would stand after the last SELECT and read as the order of the whole union.
    auto *group = Statement<TSQLSubSelectStatement>({inner});
    std::unique_ptr<TSQLSelectStatement> st(Statement({Block({"a"}, {"t"}), group}));
    st->OrderBy.Set(TSQLOrderByClause::Create(Ctx()));
    // The statement's clauses come after the closing bracket of the last part, in the order ORDER
    // BY, OFFSET, FETCH. The direction argument obDesc gives DESC; the inner item leaves it out
    // and is written with no direction word.
    st->OrderBy->Add(TSQLOrderByItem::Create(Ctx(), Num("1"), obDesc));
    st->ResultOffset.Set(TSQLResultOffsetClause::Create(Ctx(), Num("5")));
    st->FetchFirst.Set(TSQLFetchFirstClause::Create(Ctx(), Num("10")));
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t UNION (SELECT b FROM u ORDER BY b) "
                                            "ORDER BY 1 DESC OFFSET 5 ROWS FETCH FIRST 10 ROWS ONLY"));
}

TEST_F(UnionTest, ListOperationsAndFirstUnionSubQuery)
{
    std::unique_ptr<TSQLSelectStatement> st(TSQLSelectStatement::Create(Ctx()));
    // An empty statement has no first block, and that is reported as null and not as an error.
    EXPECT_EQ(st->FirstUnionSubQuery(), nullptr);

    auto *nested = TSQLSubQueryExpressions::Create(Ctx());
    nested->Add(TSQLSubQueryExpressions::Create(Ctx())); // an empty group is passed over
    auto *b = Block({"b"});
    nested->Add(b);
    auto *c = Block({"c"});
    // Add returns the index of the new part, 0 and then 1, and the statement becomes its owner.
    EXPECT_EQ(st->Add(nested), 0);
    EXPECT_EQ(st->Add(c), 1);
    // Reading order: the nested group's first block comes first.
    EXPECT_EQ(st->FirstUnionSubQuery(), b);

    // Extract returns the part and gives it up to the caller, who has to free it, as the delete
    // below does. A second Extract of the same pointer finds nothing and returns null.
    EXPECT_EQ(st->Extract(nested), nested);
    EXPECT_EQ(st->Count(), 1);
    EXPECT_EQ(st->Extract(nested), nullptr);
    EXPECT_EQ(st->FirstUnionSubQuery(), c);
    // Remove returns the index the part had, or -1 when it is not in the list. The extracted group
    // is freed after this check by the test itself, while the block c is left to Remove and not
    // touched again.
    EXPECT_EQ(st->Remove(nested), -1);
    delete nested;
    EXPECT_EQ(st->Remove(c), 0);
    EXPECT_EQ(st->Count(), 0);

    // A part that is neither a block nor a group cannot be the first block.
    st->Add(TSQLSubQueryExpression::Create(Ctx()));
    // The failed search must leave the list intact, so that Clear can still empty it afterwards.
    EXPECT_THROW(st->FirstUnionSubQuery(), EvxInvalidCast);
    st->Clear();
    EXPECT_EQ(st->Count(), 0);
}

TEST_F(UnionTest, FilteredCopyKeepsTheAcceptedPartsInOrder)
{
    auto *a = Block({"a"});
    auto *b = Block({"b"});
    auto *c = Block({"c"});
    c->SetUnionOperator(QStringLiteral("Except"));
    std::unique_ptr<TSQLSubSelectStatement> st(Statement<TSQLSubSelectStatement>({a, b, c}));
    // Lateral belongs to the statement and not to a part. It is set to check that a filtered copy
    // carries over the statement's own fields as well.
    st->Lateral = true;
    // The filter is asked about nodes and refuses just the block b. ConditionalClone returns a
    // more general type, so the result is cast back; the cast holds because a copy has the class
    // of its source.
    std::unique_ptr<TSQLSubSelectStatement> copy(static_cast<TSQLSubSelectStatement *>(
        st->ConditionalClone(Ctx(), [b](TastNodeBase *ANode) { return ANode != b; }, nullptr)));
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_TRUE(copy->Lateral);
    // The operator travels with its part: c moves up from third to second and still writes EXCEPT,
    // while the implied UNION of b disappears together with b.
    EXPECT_EQ(Sql(copy.get()), QStringLiteral("SELECT a EXCEPT SELECT c"));

    // A statement copied from one of its own parts.
    auto *part = Statement<TSQLSubSelectStatement>({Block({"x"}), Block({"y"})});
    st->Add(part);
    // The source is owned by the statement being assigned to, so Assign has to take what it needs
    // from the source before it frees the old parts. Of the four parts a, b, c and the nested
    // statement, nothing is left; the list becomes x and y.
    st->Assign(part);
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT x UNION SELECT y"));
}

// The same content is put into both statement types, so the difference in the child order can come
// from the types alone. Reordering GetMyChildren in either type breaks the comparison.
TEST_F(UnionTest, ChildrenOrderOfSubQueryAndRootStatements)
{
    // One helper fills both, as the root statement type converts to the sub-select type. The
    // clauses are set before the block is added, so the order of these calls does not explain why
    // the sub-select lists its block first.
    auto fill = [this](TSQLSubSelectStatement *st) {
        st->WithClause.Set(TSQLWithClause::Create(Ctx()));
        st->OrderBy.Set(TSQLOrderByClause::Create(Ctx()));
        st->Add(Block({"a"}));
    };
    std::unique_ptr<TSQLSubSelectStatement> sub(TSQLSubSelectStatement::Create(Ctx()));
    std::unique_ptr<TSQLSelectStatement> root(TSQLSelectStatement::Create(Ctx()));
    fill(sub.get());
    fill(root.get());
    TastNodesList subChildren, rootChildren;
    sub->GetMyChildren(subChildren);
    root->GetMyChildren(rootChildren);
    EXPECT_EQ(ClassNames(subChildren),
              QStringList({"TSQLSubQuerySelectExpression", "TSQLWithClause", "TSQLOrderByClause"}));
    EXPECT_EQ(ClassNames(rootChildren),
              QStringList({"TSQLWithClause", "TSQLOrderByClause", "TSQLSubQuerySelectExpression"}));
}

TEST_F(UnionTest, RootStatementIsIndentedAsAWhole)
{
    // The indent is set on the builder's main format, so both statements below are written with
    // the same setting. The root has four spaces before SELECT and before FROM, the sub-select
    // none: the global indent is added by the root type.
    Lines->MainQueryFormat()->SetIndentGlobal(4);
    std::unique_ptr<TSQLSelectStatement> root(Statement({Block({"a"}, {"t"})}));
    std::unique_ptr<TSQLSubSelectStatement> sub(Statement<TSQLSubSelectStatement>({Block({"a"}, {"t"})}));
    EXPECT_EQ(SqlLines(root.get()), QStringLiteral("    SELECT a\n    FROM t"));
    EXPECT_EQ(SqlLines(sub.get()), QStringLiteral("SELECT a\nFROM t"));
}

// ---------------------------------------------------------------------------
// SELECT block

using SelectBlockTest = StatementsTest;

TEST_F(SelectBlockTest, ClausesInOrder)
{
    std::unique_ptr<TSQLSubQuerySelectExpression> block(Block({"a", "b"}, {"t"}));
    // The clause holders of a new block are unset. A list such as GroupBy or Window must be given
    // with Set before anything is added through the arrow operator.
    block->SelectMode.Set(TSQLSubQuerySelectModeDistinct::Create(Ctx()));
    block->Where.Set(Eq(Col({"a"}), Num("1")));
    block->GroupBy.Set(TSQLGroupByList::Create(Ctx()));
    block->GroupBy->Add(Col({"a"}));
    block->Having.Set(Eq(Col({"b"}), Num("2")));
    block->Window.Set(TSQLWindowClause::Create(Ctx()));
    auto *window = TSQLWindowItem::Create(Ctx());
    window->Name.Set(TastTokenIdentifier::Create(Ctx(), QStringLiteral("w"), false));
    // The definition list holds just PARTITION, BY and a. The word AS and the brackets around the
    // list are added when the window is written, so they must not be put into the list.
    window->Definition.Set(TastNodeWithList::Create(Ctx()));
    window->Definition->AddKeyword(QStringLiteral("Partition"));
    window->Definition->AddKeyword(QStringLiteral("By"), true);
    window->Definition->AddIdentifier(QStringLiteral("a"), true);
    block->Window->Add(window);
    block->OrderBy.Set(TSQLOrderByClause::Create(Ctx()));
    block->OrderBy->Add(TSQLOrderByItem::Create(Ctx(), Col({"b"}), obDesc));
    block->ResultOffset.Set(TSQLResultOffsetClause::Create(Ctx(), Num("5")));
    block->FetchFirst.Set(TSQLFetchFirstClause::Create(Ctx(), Num("10")));
    // The mode follows SELECT directly, WINDOW comes after HAVING and before ORDER BY, and OFFSET
    // comes before FETCH. SQL fixes this order, so a clause moved in the writer would give invalid
    // text.
    EXPECT_EQ(Sql(block.get()), QStringLiteral("SELECT DISTINCT a, b FROM t WHERE a = 1 GROUP BY a HAVING b = 2 "
                                               "WINDOW w AS (PARTITION BY a) ORDER BY b DESC OFFSET 5 ROWS "
                                               "FETCH FIRST 10 ROWS ONLY"));
}

TEST_F(SelectBlockTest, MissingClausesAndEmptyLists)
{
    // WHERE without FROM.
    {
        // Called without tables, Block leaves the FROM clause unset, so the word FROM is left out
        // and WHERE follows the select list after one space.
        std::unique_ptr<TSQLSubQuerySelectExpression> block(Block({"a"}));
        block->Where.Set(Eq(Col({"a"}), Num("1")));
        EXPECT_EQ(Sql(block.get()), QStringLiteral("SELECT a WHERE a = 1"));
    }
    // A FROM clause without sources still writes FROM; a nil select list
    // writes SELECT and the mode.
    {
        // Created directly and not through the Block helper, so that the select list stays unset.
        // An unset clause and an empty one differ: the empty FROM clause set below still writes
        // its keyword.
        std::unique_ptr<TSQLSubQuerySelectExpression> block(TSQLSubQuerySelectExpression::Create(Ctx()));
        block->SelectMode.Set(TSQLSubQuerySelectModeAll::Create(Ctx()));
        block->From.Set(TSQLFromClause::Create(Ctx()));
        EXPECT_EQ(Sql(block.get()), QStringLiteral("SELECT ALL FROM"));
    }
}

TEST_F(SelectBlockTest, NewLineAfterPartKeywordsKeepsTheModeOnTheSelectLine)
{
    // The format object belongs to the builder, so the changes made through this pointer act on
    // the next build, and the same pointer serves both halves of the test.
    TSQLBuilderSelectFormat *f = Lines->MainQueryFormat();
    f->SetNewLineAfterPartKeywords(true);
    // Turned off so that "a, b" stays on one line; the line breaks left in the text then come from
    // the part keywords and the main parts.
    f->SelectListFormat()->SetNewLineAfterItem(false);
    std::unique_ptr<TSQLSubQuerySelectExpression> block(Block({"a", "b"}, {"t"}));
    block->SelectMode.Set(TSQLSubQuerySelectModeDistinct::Create(Ctx()));
    EXPECT_EQ(SqlLines(block.get()), QStringLiteral("SELECT DISTINCT\n  a, b\nFROM\n  t"));

    // With both kinds of break off, the same tree is written on one line. Nothing in the tree
    // changed in between, so the layout rests with the builder.
    f->SetNewLineAfterPartKeywords(false);
    f->SetMainPartsFromNewLine(false);
    EXPECT_EQ(SqlLines(block.get()), QStringLiteral("SELECT DISTINCT a, b FROM t"));
}

TEST_F(SelectBlockTest, SelectModesAndAliases)
{
    struct Case
    {
        // The table holds class references instead of nodes, because each turn of the loop needs a
        // new node for its block to own.
        const TastNodeClass *Mode;
        const char *Expected;
    };
    const Case cases[] = {
        {&TSQLSubQuerySelectModeAll::StaticClass(), "SELECT ALL a"},
        {&TSQLSubQuerySelectModeDistinct::StaticClass(), "SELECT DISTINCT a"},
        {&TSQLSubQuerySelectModeDistinctRow::StaticClass(), "SELECT DISTINCTROW a"},
        {&TSQLSubQuerySelectModeUnique::StaticClass(), "SELECT UNIQUE a"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TSQLSubQuerySelectExpression> block(Block({"a"}));
        // Creation through a class reference gives a general node type. The cast is valid as long
        // as each class in the table descends from TSQLSubQuerySelectMode; keep to that when
        // adding a case.
        block->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(c.Mode->Create(Ctx())));
        EXPECT_EQ(Sql(block.get()), QString::fromLatin1(c.Expected));
    }
}

// ---------------------------------------------------------------------------
// Proxy

namespace {

// A proxy that stands for a statement it keeps itself.
class TTestProxy : public TSQLSubSelectStatementProxy
{
    // Works as a pair with VX_AST_DEFINE_CLASS below. The class reference from StaticClass() is
    // what CreateProxy needs to make a proxy of this type.
    VX_AST_CLASS(TTestProxy, TSQLSubSelectStatementProxy)

public:
    // The proxy owns the statement from InitProxy on. If InitProxy never ran, Held is still null
    // and the delete does nothing.
    ~TTestProxy() override { delete Held; }
    TSQLSubSelectStatement *Held = nullptr;
    // Parent and Param are recorded for the tests to compare and are not owned, so the destructor
    // leaves them alone.
    TastNodeBase *Parent = nullptr;
    void *Param = nullptr;

    // Hands out a new clone at each call, so the held statement stays as it was for the next write
    // or copy. Held must be set before this is called.
    TastNode *GetSubQueryAST(TvxBaseSQLContext *ASQLContext) override { return Held->Clone(ASQLContext); }

protected:
    // Receives the statement that the proxy replaces and takes it over; whoever made the proxy
    // must not free that statement afterwards.
    void InitProxy(void *AParam, TastNodeBase *ASubQueryParent, TSQLSubSelectStatement *ASubQuery) override
    {
        Param = AParam;
        Parent = ASubQueryParent;
        Held = ASubQuery;
    }
};

VX_AST_DEFINE_CLASS(TTestProxy)

} // namespace

TEST_F(UnionTest, ProxyWritesAndClonesWhatItStandsFor)
{
    // Declared before the proxy, so it is destroyed after it and the parent pointer kept in the
    // proxy stays valid for the proxy's whole life.
    std::unique_ptr<TSQLFromQuery> parent(TSQLFromQuery::Create(Ctx()));
    int param = 0;
    auto *held = Statement<TSQLSubSelectStatement>({Block({"a"}, {"t"}), Block({"b"}, {"u"})});
    // The held statement passes to the proxy here, which is why it was not put into a smart
    // pointer. Of param just the address matters: it must arrive in InitProxy unchanged.
    std::unique_ptr<TSQLSubSelectStatementProxy> proxy(
        TSQLSubSelectStatementProxy::CreateProxy(TTestProxy::StaticClass(), Ctx(), &param, parent.get(), held));
    auto *test = static_cast<TTestProxy *>(proxy.get());
    EXPECT_EQ(test->Param, &param);
    EXPECT_EQ(test->Parent, parent.get());

    int begins = 0;
    Fast->OnBeginBuildSQLForNode = [&begins, &proxy](TSQLBuilder *, TastNodeBase *ANode) {
        EXPECT_NE(ANode, proxy.get()); // the hooks see the temporary statement
        ++begins;
    };
    const QString text = Sql(proxy.get());
    // The hook refers to the local variables begins and proxy, so it must not outlive this test.
    // Taking it off at once also keeps the build of the clone below out of the count.
    Fast->OnBeginBuildSQLForNode = nullptr;
    EXPECT_EQ(text, QStringLiteral("SELECT a FROM t UNION SELECT b FROM u"));
    // The check inside the hook proves nothing if the hook is not called at all, so at least one
    // call is required.
    EXPECT_GT(begins, 0);

    // Cloned through the node base: the copy is a plain statement, not a proxy.
    std::unique_ptr<TastNode> clone(static_cast<TastNode *>(static_cast<TastNodeBase *>(proxy.get())->Clone(Ctx())));
    // Cloning goes through GetSubQueryAST, whose result is a clone of Held, and so the copy has
    // the class of the held statement.
    EXPECT_EQ(clone->ClassName(), QStringLiteral("TSQLSubSelectStatement"));
    EXPECT_EQ(Sql(clone.get()), text);

    TastNodesList children;
    // The proxy reports no children, so a walk based on GetMyChildren ends at the proxy and does
    // not reach the blocks of the held statement.
    proxy->GetMyChildren(children);
    EXPECT_TRUE(children.isEmpty());
}

TEST_F(UnionTest, SubQueriesMovedIntoProxiesStillWrite)
{
    std::unique_ptr<TSQLFromQuery> derived(TSQLFromQuery::Create(Ctx()));
    derived->SubQuery.Set(Statement<TSQLSubSelectStatement>({Block({"a"}, {"t"})}));
    derived->Alias.Set(ObjAlias("x"));
    int param = 0;
    // Replaces the subquery in place: the old statement goes into a new proxy, and the proxy takes
    // its position in the FROM item. Pointers to SubQuery taken before this call would no longer
    // give the current node.
    derived->MoveSubQueryInProxyRecursive(&param, TSQLSubSelectStatementProxy::ProxyClass(TTestProxy::StaticClass()));
    // The cast gives null if the subquery was not replaced, and the ASSERT then stops the test
    // before the null pointer is used.
    auto *proxy = dynamic_cast<TTestProxy *>(derived->SubQuery.get());
    ASSERT_NE(proxy, nullptr);
    // The parent passed on is the FROM item that owns the subquery, not a surrounding block.
    EXPECT_EQ(proxy->Parent, derived.get());
    EXPECT_EQ(proxy->Param, &param);
    // The brackets and the alias x come from the FROM item, the text between them from the proxy.
    EXPECT_EQ(Sql(derived.get()), QStringLiteral("(SELECT a FROM t) x"));
}

TEST_F(UnionTest, ProxyRefusesListOperationsAndAssignment)
{
    // Null for the parameter and for the parent is accepted here, because this proxy class just
    // stores both.
    std::unique_ptr<TSQLSubSelectStatementProxy> proxy(TSQLSubSelectStatementProxy::CreateProxy(
        TTestProxy::StaticClass(), Ctx(), nullptr, nullptr, Statement<TSQLSubSelectStatement>({Block({"a"})})));
    // Returns the message of the exception, or an empty string when the call went through. An
    // operation that is wrongly accepted therefore fails the comparison instead of passing unseen.
    auto message = [](const std::function<void()> &AOperation) -> QString {
        try {
            AOperation();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    const QString suffix = QStringLiteral(" can't be called with TSQLSubSelectStatementProxy");
    // These checks allow other text around the phrase, while those for Add and Assign below
    // compare the whole message.
    EXPECT_TRUE(message([&] { proxy->Clear(); }).contains(QStringLiteral("Clear") + suffix));
    EXPECT_TRUE(message([&] { proxy->Delete(0); }).contains(QStringLiteral("Delete") + suffix));
    EXPECT_TRUE(message([&] { proxy->Extract(0); }).contains(QStringLiteral("Extract") + suffix));
    // The refusal comes before the argument is looked at, so a null pointer raises the same
    // message as index 0.
    EXPECT_TRUE(message([&] { proxy->Extract(nullptr); }).contains(QStringLiteral("Extract") + suffix));
    EXPECT_TRUE(message([&] { proxy->FirstUnionSubQuery(); }).contains(QStringLiteral("FirstUnionSubQuery") + suffix));
    EXPECT_TRUE(message([&] { proxy->GetCount(); }).contains(QStringLiteral("GetCount") + suffix));
    EXPECT_TRUE(message([&] { proxy->GetItems(0); }).contains(QStringLiteral("GetItems") + suffix));
    EXPECT_TRUE(message([&] { proxy->Remove(nullptr); }).contains(QStringLiteral("Remove") + suffix));

    // Add and Assign raise an error of their own; the offered part stays the caller's.
    std::unique_ptr<TSQLSubQuerySelectExpression> part(Block({"b"}));
    EXPECT_THROW(proxy->Add(part.get()), EvxSubSelectStatementProxyError);
    EXPECT_EQ(message([&] { proxy->Add(part.get()); }), QStringLiteral("Add") + suffix);
    std::unique_ptr<TSQLSubSelectStatement> other(Statement<TSQLSubSelectStatement>({Block({"c"})}));
    EXPECT_EQ(message([&] { proxy->Assign(other.get()); }), QStringLiteral("Assign") + suffix);
    // After all the refused calls the held statement is unchanged and can still be written.
    EXPECT_EQ(Sql(proxy.get()), QStringLiteral("SELECT a"));
}

TEST_F(SelectBlockTest, LayoutOptionsOnlyChangeWhiteSpace)
{
    // A statement with every clause kind, joins and a derived table, written
    // by the piped builder under many option combinations: the words never
    // change, only the white space between them.
    auto build = [this]() {
        auto *block = Block({"a", "b"});
        block->SelectMode.Set(TSQLSubQuerySelectModeDistinct::Create(Ctx()));
        block->From.Set(TSQLFromClause::Create(Ctx()));
        // The join kind and the ON condition sit on the right-hand source. So u carries LEFT JOIN,
        // while the derived table, which has no join kind, is written after a comma.
        auto *t = Table({"t"}, "x");
        auto *u = Table({"u"});
        auto *derived = TSQLFromQuery::Create(Ctx());
        derived->SubQuery.Set(Statement<TSQLSubSelectStatement>({Block({"c"}, {"v", "w"})}));
        derived->Alias.Set(ObjAlias("d"));
        block->From->Add(t);
        u->JoinKind.Set(TSQLJoinKindLeft::Create(Ctx()));
        auto *both = TSQLExpressionAnd::Create(Ctx());
        both->Add(Eq(Col({"x", "a"}), Col({"u", "a"})));
        both->Add(Eq(Col({"u", "b"}), Num("1")));
        u->JoinOn.Set(both);
        block->From->Add(u);
        block->From->Add(derived);
        block->Where.Set(Eq(Col({"a"}), Num("1")));
        block->GroupBy.Set(TSQLGroupByList::Create(Ctx()));
        block->GroupBy->Add(Col({"a"}));
        block->GroupBy->Add(Col({"b"}));
        // This ORDER BY belongs to the first block and is written before UNION ALL. FETCH FIRST is
        // set on the statement and closes the whole text.
        block->OrderBy.Set(TSQLOrderByClause::Create(Ctx()));
        block->OrderBy->Add(TSQLOrderByItem::Create(Ctx(), Col({"a"}), obDesc));
        auto *second = Block({"e"}, {"z"});
        second->SetAll(true);
        auto *st = Statement({block, second});
        st->FetchFirst.Set(TSQLFetchFirstClause::Create(Ctx(), Num("3")));
        return st;
    };
    std::unique_ptr<TSQLSelectStatement> st(build());
    // Reduces a laid-out text to its words: simplified() turns each run of white space into one
    // space, and the replacements drop the spaces that line breaks leave beside brackets and
    // commas. For example a bracket, a line break and "SELECT c" end as "(SELECT c".
    auto words = [](QString AText) {
        // A comma that starts a line is separated from the word before it.
        return AText.simplified()
            .replace(QStringLiteral("( "), QStringLiteral("("))
            .replace(QStringLiteral(" )"), QStringLiteral(")"))
            .replace(QStringLiteral(" ,"), QStringLiteral(","));
    };
    // The one-line text is checked against the literal once and then serves as the reference for
    // each combination below.
    const QString expected = Sql(st.get());
    EXPECT_EQ(expected, QStringLiteral("SELECT DISTINCT a, b FROM t x LEFT JOIN u ON x.a = u.a AND u.b = 1, "
                                       "(SELECT c FROM v, w) d WHERE a = 1 GROUP BY a, b ORDER BY a DESC "
                                       "UNION ALL SELECT e FROM z FETCH FIRST 3 ROWS ONLY"));

    TSQLBuilderPiped piped;
    piped.SetKeywordFormat(akfUpperCase);
    // Far shorter than the statement's one-line text, so breaks at the margin come into play
    // together with the options.
    piped.SetRightMargin(30);
    // Six bits give 64 combinations. Mask 42 is 32 + 8 + 2, which turns on the breaks before join
    // expressions, after data sources and before main parts, and a global indent of 2. The builder
    // is reused, so each turn has to set each of the options again.
    for (int mask = 0; mask < 64; ++mask) {
        piped.SetDynamicIndents(mask & 1);
        TSQLBuilderSelectFormat *f = piped.MainQueryFormat();
        f->SetMainPartsFromNewLine(mask & 2);
        f->SetNewLineAfterPartKeywords(mask & 4);
        f->FromClauseFormat()->SetNewLineAfterDatasource(mask & 8);
        f->FromClauseFormat()->SetNewLineBeforeComma(mask & 16);
        f->FromClauseFormat()->SetNewLineBeforeJoinExpression(mask & 32);
        // Shares bit 16 with the break before commas, as the global indent shares bit 8 with the
        // break after data sources. Those pairs switch together, which keeps the number of runs at
        // 64.
        f->FromClauseFormat()->SetNewLineAfterJoin(mask & 16);
        f->SetIndentGlobal(mask & 8 ? 2 : 0);
        const QString text = st->SimpleSQL(&piped);
        EXPECT_EQ(words(text), expected) << "options " << mask << "\n" << text.toStdString();
    }
}
