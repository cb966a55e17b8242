// Builders of the universal grammar's statements and query expressions: the
// select list, aliases, ORDER BY and GROUP BY.

#include "dialects/universal/UNIVERSALParsBuilders.h"

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"

#include "UNIVERSALGrammar.h"

using namespace vxplatform;

namespace G = UNIVERSALGrammar;

namespace UniversalBuilders {

namespace {

// Rules that fill a node the caller passes in.
void FillQueryExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQueryExpressions *ATarget)
{
    // Builds a flat list in which each part carries the operator standing before it. For a UNION
    // ALL b EXCEPT c the parts are a with the defaults, b with "Union" and ALL, and c with
    // "Except" without ALL.
    TvxRuleReader r(AParser, ANode);
    // Parts keep the operator's name, not its text as written; the first
    // part keeps the default "Union".
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetAll(false);
    ATarget->Add(first.release());
    while (r.Taken()) {
        QString op;
        switch (r.Decision()) {
        case G::queryExpression::kEXCEPT: op = QStringLiteral("Except"); break;
        case G::queryExpression::kINTERSECT: op = QStringLiteral("Intersect"); break;
        default: op = QStringLiteral("Union"); break;
        }
        r.Token();
        // The answer is kept in a variable because the part it belongs to is read only after the
        // ALL token.
        const bool all = r.Taken();
        if (all)
            r.Token();
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(part.release());
    }
}

void FillSelectClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQuerySelectExpression *ATarget)
{
    TvxRuleReader r(AParser, ANode);
    r.Token(); // SELECT
    // An explicit ALL gets its own mode node, while no word leaves SelectMode unset, so the two
    // spellings stay apart.
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>().release());
        break;
    case G::selectClause::kDISTINCT:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>().release());
        break;
    default:
        break;
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>().release());
}

void FillAliasExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLAliasExpression *ATarget)
{
    TvxRuleReader r(AParser, ANode);
    // Identifier and string literal are both read as TastToken, so the answer only moves the
    // reader on. The caller chooses the alias node, which is why the same code serves both alias
    // forms.
    r.Decision(); // identifier or string literal
    ATarget->Alias.Set(r.Node<TastToken>().release());
}

// ASemicolons selects two things together: the node type, and whether semicolons around the query
// are part of the rule.
TastNode *BuildSelectStatementLike(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, bool ASemicolons)
{
    TvxRuleReader r(AParser, ANode);
    // The first arm is converted explicitly because both arms of the conditional must have one
    // common type.
    TvxOwned<TSQLSubSelectStatement> st = ASemicolons ? TvxOwned<TSQLSubSelectStatement>(r.New<TSQLSelectStatement>())
                                                  : r.New<TSQLSubSelectStatement>();
    // The flag is tested first because a subselect has no semicolon loop to ask about; a Taken()
    // call there would use up the answer meant for the next option. The semicolons themselves are
    // dropped.
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    // The statement is itself the list of query parts, so they are filled in directly with no
    // group node between.
    FillQueryExpression(AParser, r.Sub(), st.get());
    // ORDER BY is attached to the statement as a whole, not to the last part of a UNION.
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>().release());
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    return st.release();
}

} // namespace

// The whole list is optional: with no items the result is an empty list, not null.
TastNode *BuildSelectList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSelectItems> list = r.New<TSQLSelectItems>();
    if (r.Taken()) {
        list->Add(r.Node<TSQLSelectItem>().release());
        while (r.Taken()) {
            r.Token(); // ,
            list->Add(r.Node<TSQLSelectItem>().release());
        }
    }
    return list.release();
}

// Reads its own keywords, so callers only ask whether the clause is present. At least one item is
// required, and the order of items is kept because it sets the sort priority.
TastNode *BuildOrderByClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLOrderByClause> clause = r.New<TSQLOrderByClause>();
    r.Token(); // ORDER
    r.Token(); // BY
    clause->Add(r.Node<TSQLOrderByItem>().release());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLOrderByItem>().release());
    }
    return clause.release();
}

// Consumes GROUP BY itself, although it returns a plain list; the caller must not read these two
// tokens again.
TastNode *BuildGroupByList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLGroupByList> list = r.New<TSQLGroupByList>();
    r.Token(); // GROUP
    r.Token(); // BY
    list->Add(r.Node<TSQLExpressionItem>().release());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<TSQLExpressionItem>().release());
    }
    return list.release();
}

void RegisterSelectBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilder ABuilder) {
        ABuilders.Register(QString::fromLatin1(ARule), std::move(ABuilder));
    };
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;

    reg("UNIVERSAL", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        r.Node<TSQLSelectStatement>(); // built and dropped
        return nullptr;
    });
    reg("selectStatement", [](P &p, const N &n) { return BuildSelectStatementLike(p, n, true); });
    reg("subSelectStatement", [](P &p, const N &n) { return BuildSelectStatementLike(p, n, false); });
    reg("queryExpression", [](P &p, const N &n) -> TastNode * {
        // Created from the context because FillQueryExpression starts its own reader on this same
        // node; the same pattern is used for the other rules whose work sits in a fill function.
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group.release();
    });
    reg("subQueryExpression", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        // A plain SELECT is passed up as it is. Only brackets create a nested group, so in (a
        // UNION b) EXCEPT c the group of a and b is the first part of the outer list.
        if (r.Decision() == G::subQueryExpression::kQuerySpecification)
            return r.Node<TSQLSubQuerySelectExpression>().release();
        r.Token(); // (
        TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
        FillQueryExpression(p, r.Sub(), group.get());
        r.Token(); // )
        return group.release();
    });
    reg("querySpecification", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
        // The select clause has no node of its own here: its mode and items go straight into the
        // query specification.
        FillSelectClause(p, r.Sub(), q.get());
        if (r.Taken())
            q->From.Set(r.Node<TSQLFromClause>().release());
        // WHERE and HAVING are consumed here because what follows them is a bare expression, while
        // the FROM and GROUP BY builders consume their own keywords. Each absent clause leaves its
        // field unset.
        if (r.Taken()) {
            r.Token(); // WHERE
            q->Where.Set(r.Node<TSQLExpressionItem>().release());
        }
        if (r.Taken())
            q->GroupBy.Set(r.Node<TSQLGroupByList>().release());
        if (r.Taken()) {
            r.Token(); // HAVING
            q->Having.Set(r.Node<TSQLExpressionItem>().release());
        }
        return q.release();
    });
    reg("selectClause", [](P &p, const N &n) -> TastNode * {
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause(p, n, q.get());
        return q.release();
    });
    reg("selectList", BuildSelectList);
    reg("selectItem", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::selectItem::kStar:
            r.Token(); // *
            return r.New<TSQLSelectItemAllColumns>().release();
        // In the form Total = a + b the alias stands first, so it has to be read before the
        // expression. It is held apart until the item exists, and its own node type records the
        // equals form.
        case G::selectItem::kAliasExpression: {
            TvxOwned<TSQLAliasEqualsExpression> alias = r.New<TSQLAliasEqualsExpression>();
            FillAliasExpression(p, r.Sub(), alias.get());
            r.Token(); // =
            TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
            item->Expression.Set(r.Node<TSQLExpressionItem>().release());
            item->Alias.Set(alias.release());
            return item.release();
        }
        case G::selectItem::kDbObject: {
            TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
            item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>().release());
            // The dot and the star form a single token, so one read is enough.
            r.Token(); // .*
            return item.release();
        }
        case G::selectItem::kExpression: {
            TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
            item->Expression.Set(r.Node<TSQLExpressionItem>().release());
            // Two answers in a row: the first tells whether there is an alias, the second whether
            // AS precedes it. "a AS b" gives true and true, "a b" true and false, and plain "a"
            // just false.
            if (r.Taken()) {
                const bool as = r.Taken();
                if (as)
                    r.Token();
                TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
                alias->AsKeyword = as;
                FillAliasExpression(p, r.Sub(), alias.get());
                item->Alias.Set(alias.release());
            }
            return item.release();
        }
        default:
            return nullptr;
        }
    });
    reg("aliasExpression", [](P &p, const N &n) -> TastNode * {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        FillAliasExpression(p, n, alias.get());
        return alias.release();
    });
    reg("orderByClause", BuildOrderByClause);
    reg("orderByItem", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
        item->Expression.Set(r.Node<TSQLExpressionItem>().release());
        if (r.Taken()) {
            // Only DESC changes Sort; a written ASC leaves the item's default, just as no word
            // does. The token is consumed for both words.
            if (r.Decision() == G::orderByItem::kDESC)
                item->Sort = obDesc;
            r.Token();
        }
        return item.release();
    });
    reg("groupByList", BuildGroupByList);
}

} // namespace UniversalBuilders
