/*
 * Builds the tree of a SELECT, from the whole statement down to select items, aliases and sort
 * items. Build functions return a new node; Fill functions put a rule's content into a node the
 * caller made, so one rule can end up in different node types. A statement takes its parts from
 * FillQueryExpression, each part being a SELECT block or a bracketed group that is filled by the
 * same function again. The reader's calls must follow the grammar's order, and shape checks at
 * compile time either reject a grammar that differs or leave the rule unregistered.
 */
#pragma once
// Shared rule builders: statements, query expressions, the select list,
// ORDER BY and GROUP BY (see vxAnsiBuilders.h).

#include "core/vxASTClauses.h"
#include "core/vxASTLists.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "dialects/common/vxAnsiBuilders.h"

namespace AnsiBuilders {

// `subQueryExpression` { ( UNION | EXCEPT | INTERSECT ) [ ALL ] `subQueryExpression` }
// into a node the caller made (where the grammar has MINUS, a fourth
// operator that is EXCEPT). Parts keep the operator's name, not its text as
// written; the first part keeps the default "Union".
template <class G>
void FillQueryExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQueryExpressions *ATarget)
{
    // The shape tells whether kMINUS exists; a grammar with neither of the two shapes does not
    // compile.
    constexpr bool minus = HasShape(G::queryExpression::Shape, "{ ( kUNION | kEXCEPT | kMINUS | kINTERSECT ) [ ] }");
    static_assert(minus || HasShape(G::queryExpression::Shape, "{ ( kUNION | kEXCEPT | kINTERSECT ) [ ] }"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetAll(false);
    ATarget->Add(std::move(first));
    // Parts go into one flat list in written order, each with the operator that stands before it.
    // "a UNION ALL b EXCEPT c" gives a, then b with "Union" and all set, then c with "Except" and
    // all not set.
    while (r.Taken()) {
        QString op;
        const int which = r.Decision();
        if (which == G::queryExpression::kEXCEPT)
            op = QStringLiteral("Except");
        else if (which == G::queryExpression::kINTERSECT)
            op = QStringLiteral("Intersect");
        else
            op = QStringLiteral("Union");
        // MINUS has fallen into the "Union" branch above and is corrected here. The test is
        // separate because kMINUS can be named only where the grammar defines it.
        if constexpr (minus)
            if (which == G::queryExpression::kMINUS)
                op = QStringLiteral("Except");
        r.Token();
        // The answer is kept because ALL stands before the part it belongs to: the token is read
        // now, the flag is set once the part exists.
        const bool all = r.Taken();
        if (all)
            r.Token();
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// SELECT ( ε | ALL | DISTINCT ) `selectList` into the block the caller made.
template <class G>
void FillSelectClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQuerySelectExpression *ATarget)
{
    static_assert(HasShape(G::selectClause::Shape, "( kEmpty | kALL | kDISTINCT )"));
    TvxRuleReader r(AParser, ANode);
    r.Token(); // SELECT
    // Without a word after SELECT, SelectMode stays unset, so a plain SELECT remains distinct from
    // a written SELECT ALL.
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        break;
    case G::selectClause::kDISTINCT:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>());
        break;
    default:
        break;
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>());
}

// ( `identifier` | `stringLiteral` ), or `identifier` alone where the
// grammar has no string aliases, into the alias the caller made.
template <class G>
void FillAliasExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLAliasExpression *ATarget)
{
    constexpr bool strings = HasShape(G::aliasExpression::Shape, "( kIdentifier | kStringLiteral )");
    static_assert(strings || HasShape(G::aliasExpression::Shape, ""));
    TvxRuleReader r(AParser, ANode);
    // Either alternative is read as a TastToken below, so the answer itself is not needed, only
    // its place in the reading order.
    if constexpr (strings)
        r.Decision();
    ATarget->Alias.Set(r.Node<TastToken>());
}

// { ";" } [ `withClause` ] `queryExpression` [ `orderByClause` ] { ";" }
// (with ASemicolons, a TSQLSelectStatement; the WITH clause where the grammar
// has one), or `queryExpression` [ `orderByClause` ].
template <class G>
TvxOwned<TastNode> BuildSelectStatementLike(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, bool ASemicolons)
{
    constexpr bool withClause = HasShape(G::selectStatement::Shape, "{ } [ ] [ ] { }");
    static_assert(withClause || HasShape(G::selectStatement::Shape, "{ } [ ] { }"));
    // One function serves both rules, so both shapes are checked, whichever value ASemicolons has.
    static_assert(HasShape(G::subSelectStatement::Shape, "[ ]"));
    TvxRuleReader r(AParser, ANode);
    // Both arms of the conditional need the same type, hence the explicit conversion of the
    // TSQLSelectStatement to its base.
    TvxOwned<TSQLSubSelectStatement> st = ASemicolons ? TvxOwned<TSQLSubSelectStatement>(r.New<TSQLSelectStatement>())
                                                      : r.New<TSQLSubSelectStatement>();
    // Leading semicolons are read and dropped. The sub-select rule has none, and asking Taken
    // there would use up the answer meant for its ORDER BY.
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    // ASemicolons must be tested first: for a sub-select the short circuit keeps Taken from being
    // called for a WITH clause its rule does not have.
    if constexpr (withClause)
        if (ASemicolons && r.Taken())
            st->WithClause.Set(r.Node<TSQLWithClause>());
    // The query expression's parse node is filled straight into the statement. Going through Node
    // would call the registered queryExpression builder and give a separate group instead.
    FillQueryExpression<G>(AParser, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    return st;
}

// WITH `withClauseItem` { "," `withClauseItem` }
template <class G>
TvxOwned<TastNode> BuildWithClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::withClause::Shape, "{ }"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLWithClause> clause = r.New<TSQLWithClause>();
    r.Token(); // WITH
    // The grammar demands at least one item, so the first is read outside the loop; each further
    // one comes with its comma.
    clause->Add(r.Node<TSQLWithClauseItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLWithClauseItem>());
    }
    return clause;
}

// `identifier` [ "(" `aliasExpressionList` ")" ] AS "(" `subSelectStatement` ")"
template <class G>
TvxOwned<TastNode> BuildWithClauseItem(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::withClauseItem::Shape, "[ ]"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLWithClauseItem> item = r.New<TSQLWithClauseItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    // In "t (a, b) AS (...)" the names are read here; in "t AS (...)" ColumnNamesList stays unset.
    if (r.Taken()) {
        r.Token(); // (
        item->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
        r.Token(); // )
    }
    r.Token(); // AS
    r.Token(); // (
    item->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return item;
}

// `aliasExpression` { "," `aliasExpression` }: the column names of a common
// table expression or a derived table.
template <class G>
TvxOwned<TastNode> BuildAliasExpressionList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::aliasExpressionList::Shape, "{ }"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TastAliasExpressionsList> list = r.New<TastAliasExpressionsList>();
    // Fills a plain TSQLAliasExpression from the sub-rule's parse node, since the builder
    // registered for aliasExpression makes a TSQLAliasExpressionAlias, the type used for a select
    // item's alias.
    auto addOne = [&] {
        TvxOwned<TSQLAliasExpression> alias = r.New<TSQLAliasExpression>();
        FillAliasExpression<G>(AParser, r.Sub(), alias.get());
        list->Add(std::move(alias));
    };
    addOne();
    while (r.Taken()) {
        r.Token(); // ,
        addOne();
    }
    return list;
}

// FOR UPDATE [ OF `dbColumn` { "," `dbColumn` } ] into the dialect's node
// (a list of TSQLObjectColumn).
template <class G, class TForUpdate>
TvxOwned<TastNode> BuildForUpdateClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::forUpdateClause::Shape, "[ { } ]"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TForUpdate> clause = r.template New<TForUpdate>();
    r.Token(); // FOR
    r.Token(); // UPDATE
    // Without OF the clause is returned with no columns added.
    if (r.Taken()) {
        r.Token(); // OF
        clause->Add(r.Node<TSQLObjectColumn>());
        while (r.Taken()) {
            r.Token(); // ,
            clause->Add(r.Node<TSQLObjectColumn>());
        }
    }
    return clause;
}

// `queryExpression` [ `orderByClause` ]: a sub-query.
template <class G>
TvxOwned<TastNode> BuildSubSelectStatement(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::subSelectStatement::Shape, "[ ]"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSubSelectStatement> st = r.New<TSQLSubSelectStatement>();
    FillQueryExpression<G>(AParser, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    return st;
}

// Makes the node for one entry of the select list; the decision alone tells the four forms apart.
// Both forms with an expression give a TSQLSelectItemExpression and differ in the type of its
// alias node, so "x = a" and "a AS x" can be told apart later.
template <class G>
TvxOwned<TastNode> BuildSelectItem(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::selectItem::Shape, "( kStar | kAliasExpression | kDbObject | kExpression [ [ ] ] )"));
    TvxRuleReader r(AParser, ANode);
    switch (r.Decision()) {
    case G::selectItem::kStar:
        r.Token(); // *
        return r.New<TSQLSelectItemAllColumns>();
    case G::selectItem::kAliasExpression: {
        // The alias stands first in the text, so it has to be read before the expression, and it
        // waits here until the item exists.
        TvxOwned<TSQLAliasEqualsExpression> alias = r.New<TSQLAliasEqualsExpression>();
        FillAliasExpression<G>(AParser, r.Sub(), alias.get());
        r.Token(); // =
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        item->Alias.Set(std::move(alias));
        return item;
    }
    case G::selectItem::kDbObject: {
        TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
        item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // .*
        return item;
    }
    case G::selectItem::kExpression: {
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        // Two nested options: the outer one says that there is an alias, the inner one that AS was
        // written. "a AS b" answers true, true; "a b" answers true, false; for "a" the inner
        // question must not be asked.
        if (r.Taken()) {
            const bool as = r.Taken();
            if (as)
                r.Token();
            TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
            alias->AsKeyword = as;
            FillAliasExpression<G>(AParser, r.Sub(), alias.get());
            item->Alias.Set(std::move(alias));
        }
        return item;
    }
    default:
        return nullptr;
    }
}

// `expression` [ ( ASC | DESC ) ], and [ NULLS ( FIRST | LAST ) ] where the
// grammar has it.
template <class G>
TvxOwned<TastNode> BuildOrderByItem(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    constexpr bool nulls = HasShape(G::orderByItem::Shape, "[ ( kASC | kDESC ) ] [ ( kFIRST | kLAST ) ]");
    static_assert(nulls || HasShape(G::orderByItem::Shape, "[ ( kASC | kDESC ) ]"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
    item->Expression.Set(r.Node<TSQLExpressionItem>());
    // A written ASC leaves Sort as the new item has it, just like no direction at all; only DESC
    // changes it.
    if (r.Taken()) {
        if (r.Decision() == G::orderByItem::kDESC)
            item->Sort = obDesc;
        r.Token();
    }
    if constexpr (nulls) {
        // The NULLS option is a question of its own, asked whether or not a direction was written.
        // When it is absent, NullOrdering keeps the value the item was created with.
        if (r.Taken()) {
            r.Token(); // NULLS
            item->NullOrdering = r.Decision() == G::orderByItem::kFIRST ? obnNullsFirst : obnNullsLast;
            r.Token();
        }
    }
    return item;
}

// Binds the rule names of the SELECT grammar to the builders above. Rules whose shape may differ
// between grammars are tested first, and one that does not fit is left for the grammar to
// register.
template <class G>
void RegisterSelectBuilders(TvxRuleBuilders &ABuilders)
{
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // A grammar with clauses of its own after the statement's ORDER BY
    // registers its own selectStatement.
    if constexpr (HasShape(G::selectStatement::Shape, "{ } [ ] [ ] { }") ||
                  HasShape(G::selectStatement::Shape, "{ } [ ] { }")) {
        reg("selectStatement", [](P &p, const N &n) { return BuildSelectStatementLike<G>(p, n, true); });
        // The same builder with ASemicolons false: no semicolons, no WITH clause, and a
        // TSQLSubSelectStatement as the result.
        reg("subSelectStatement", [](P &p, const N &n) { return BuildSelectStatementLike<G>(p, n, false); });
    } else {
        // BuildSelectStatementLike cannot be used here, because it asserts the very
        // selectStatement shape that this grammar lacks.
        reg("subSelectStatement", BuildSubSelectStatement<G>);
    }
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        // FillQueryExpression sets up its own reader on this node, so the group is created from
        // the context directly.
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression<G>(p, n, group.get());
        return group;
    });
    // A SELECT block is passed on as it is, which the mask at the end declares. Brackets make a
    // nested group, so "(a UNION b) EXCEPT c" becomes a list of two parts, the first being a group
    // of two.
    reg("subQueryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        static_assert(HasShape(G::subQueryExpression::Shape, "( kQuerySpecification | kLParen )"));
        TvxRuleReader r(p, n);
        if (r.Decision() == G::subQueryExpression::kQuerySpecification)
            return r.Node<TSQLSubQuerySelectExpression>();
        r.Token(); // (
        TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
        FillQueryExpression<G>(p, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }, Alternatives({G::subQueryExpression::kQuerySpecification}));
    // A grammar whose SELECT block reads otherwise registers its own.
    if constexpr (HasShape(G::querySpecification::Shape, "[ ] [ ] [ ] [ ]"))
    reg("querySpecification", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
        // The select clause goes straight into this block, so that its mode and items sit beside
        // FROM, WHERE and the rest.
        FillSelectClause<G>(p, r.Sub(), q.get());
        // The four options are asked in the order FROM, WHERE, GROUP BY, HAVING, and each must be
        // asked even when absent. "SELECT 1" answers false four times and leaves all four fields
        // unset. The words WHERE and HAVING are read here, as their sub-nodes are bare
        // expressions.
        if (r.Taken())
            q->From.Set(r.Node<TSQLFromClause>());
        if (r.Taken()) {
            r.Token(); // WHERE
            q->Where.Set(r.Node<TSQLExpressionItem>());
        }
        if (r.Taken())
            q->GroupBy.Set(r.Node<TSQLGroupByList>());
        if (r.Taken()) {
            r.Token(); // HAVING
            q->Having.Set(r.Node<TSQLExpressionItem>());
        }
        return q;
    });
    // Builds the clause as a node by itself: a block with only its mode and items filled.
    // querySpecification above does not go through this builder.
    reg("selectClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause<G>(p, n, q.get());
        return q;
    });
    reg("selectList", BuildSelectList);
    reg("selectItem", BuildSelectItem<G>);
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        // AsKeyword is not set here, as the rule covers just the name and not a preceding AS.
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        FillAliasExpression<G>(p, n, alias.get());
        return alias;
    });
    reg("orderByClause", BuildOrderByClause);
    reg("orderByItem", BuildOrderByItem<G>);
    reg("groupByList", BuildGroupByList);
}

} // namespace AnsiBuilders
