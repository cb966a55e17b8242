/*
 * Turns the concrete parse tree of a SQLite query into the AST. MakeRuleBuilders maps grammar rule
 * names to builder functions, and a builder walks its rule with a TvxRuleReader, which yields
 * decisions, tokens and child nodes in the order the grammar lists them. Because of that order, a
 * builder has to read even the tokens it does not keep, and must ask for an optional part before
 * reading it. Fill functions write into a node the caller owns, so a parent can absorb a child
 * rule without an intermediate node. The predicates, the grammar and the builder table are created
 * once on first use and shared by the parsers.
 */
#include "dialects/sqlite/SQLitePars.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTTokens.h"
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/common/vxQuantifiedCalls.h"
#include "dialects/sqlite/vxSQLiteNodes.h"
#include "platform/Exception.h"

#include <iterator>
#include <memory>

namespace {

namespace G = SQLiteGrammar;
using AnsiBuilders::kNewLine;
using P = TvxGrammarParser;
using N = TvxConcreteNode;

// Looks up the token kind of a keyword. A word the scanner does not know gives a negative kind and
// trips the assertion, so a misspelling in the predicate lists shows up when the table is built
// instead of silently matching nothing.
int Kw(const char16_t *AWord)
{
    const int kind = SQLiteScanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

TvxPredicateTable MakePredicates()
{
    TvxPredicateTable p;
    p.Register(QStringLiteral("notBeforePredicate"),
               TvxPredicateTable::ExcludeSecondKinds({Kw(u"like"), Kw(u"between"), Kw(u"in")}));
    // Makes a predicate that applies in loose mode. With StrictLogicalExpressions on, it clears
    // the candidate ways and answers false; otherwise it keeps the decision to FilterWaysByKinds
    // and the given kinds. The kinds are moved into the closure because the closure outlives this
    // call.
    auto loose = [](std::vector<int> AStarts) {
        return [starts = std::move(AStarts)](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
            if (AParser.StrictLogicalExpressions()) {
                AWays.Clear();
                return false;
            }
            return AParser.FilterWaysByKinds(AWays, starts);
        };
    };
    // These are the tokens that can open a right part read by BuildCompare1Right. NOT is among
    // them because it can precede LIKE, BETWEEN and IN, and also begins the two-word NOT NULL. A
    // new kind of right part needs its first token here too.
    p.Register(QStringLiteral("looseCompare"),
               loose({sqkEqual, sqkEqualEqual, sqkNotEqual, sqkBangEqual, Kw(u"is"), Kw(u"in"), Kw(u"isnull"),
                      Kw(u"notnull"), Kw(u"like"), Kw(u"glob"), Kw(u"regexp"), Kw(u"match"), Kw(u"not"),
                      Kw(u"between")}));
    p.Register(QStringLiteral("looseOrder"), loose({sqkLess, sqkLessEqual, sqkGreater, sqkGreaterEqual}));
    return p;
}

// The extender of a statement node (the SQLite provider attaches one to every
// statement it parses; a statement made in another context has none).
void SetStatementLimit(TSQLSubSelectStatement *AStatement, TvxOwned<TSQLLimit> ALimit)
{
    // The limit lives on the extender, not on the statement itself. Without an extender ALimit is
    // released on return, and the statement carries no limit.
    if (TSQLtSubSelectStatementExtender *extender = SQLiteLimitExtender(AStatement))
        extender->Limit.Set(std::move(ALimit));
}

// --- statements ----------------------------------------------------------------

// `subQueryExpression` { ( UNION [ ALL ] | EXCEPT | INTERSECT ) `subQueryExpression` }
void FillQueryExpression(P &p, const N &n, TSQLSubQueryExpressions *ATarget)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    // The first part has no operator before it, so it gets no union operator and its ALL flag is
    // cleared. Later parts carry the operator written in front of them: "a UNION ALL b EXCEPT c"
    // gives three siblings, a plain, b with Union and ALL, c with Except and no ALL.
    first->SetAll(false);
    ATarget->Add(std::move(first));
    while (r.Taken()) {
        QString op = QStringLiteral("Union");
        // Declared inside the loop so that the ALL of one part does not leak into the next. The
        // EXCEPT and INTERSECT branches ask no ALL question, because only the UNION branch has
        // that decision to read.
        bool all = false;
        switch (r.Decision()) {
        case G::queryExpression::kUNION:
            r.Token();
            all = r.Taken();
            if (all)
                r.Token(); // ALL
            break;
        case G::queryExpression::kEXCEPT:
            r.Token();
            op = QStringLiteral("Except");
            break;
        default:
            r.Token();
            op = QStringLiteral("Intersect");
            break;
        }
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// { ";" } [ `withClause` ] `queryExpression` [ `orderByClause` ] [ `limitClause` ] { ";" }
// or the same without the semicolons (a sub-query).
TvxOwned<TastNode> BuildStatement(P &p, const N &n, bool ASemicolons)
{
    // One builder serves two rules. ASemicolons picks the node class and also says whether the
    // rule has semicolon loops; asking Taken for a loop the rule lacks would use up the decision
    // meant for WITH and shift everything after it.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubSelectStatement> st = ASemicolons ? TvxOwned<TSQLSubSelectStatement>(r.New<TSQLSelectStatement>())
                                                      : r.New<TSQLSubSelectStatement>();
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    if (r.Taken())
        st->WithClause.Set(r.Node<TSQLWithClause>());
    // The parts go straight into the statement, which is itself the list of parts here. Reading
    // the child with Node instead would produce the separate group node that the registered
    // queryExpression builder makes.
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (r.Taken())
        SetStatementLimit(st.get(), r.Node<TSQLLimit>());
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    return st;
}

// WITH [ RECURSIVE ] `withClauseItem` { "," `withClauseItem` }
TvxOwned<TastNode> BuildWithClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClause> clause = r.New<TSQLWithClause>();
    r.Token(); // WITH
    if (r.Taken()) {
        r.Token(); // RECURSIVE
        // The presence of this node is what records RECURSIVE. Its text is the fixed spelling,
        // whatever case the source used.
        clause->Recursive.Set(r.New<TastTokenKeyword>(QStringLiteral("Recursive")));
    }
    clause->Add(r.Node<TSQLWithClauseItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLWithClauseItem>());
    }
    return clause;
}

// `identifier` [ "(" `aliasExpressionList` ")" ] AS [ [ NOT ] MATERIALIZED ] "(" `subSelectStatement` ")"
TvxOwned<TastNode> BuildWithClauseItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClauseItem> item = r.New<TSQLWithClauseItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    // The brackets around the column names exist only together with the list, so the three reads
    // share one decision. Without them ColumnNamesList is not set.
    if (r.Taken()) {
        r.Token(); // (
        item->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
        r.Token(); // )
    }
    r.Token(); // AS
    if (r.Taken()) {
        // Reaching this branch means some hint was written, so the default is the plain one and
        // NOT switches it. "t AS NOT MATERIALIZED (...)" stores smNotMaterialized; with no hint
        // the extender is left untouched. An item without this extender parses the same way but
        // does not keep the hint.
        TSQLiteMaterialization materialization = smMaterialized;
        if (r.Decision() == G::withClauseItem::kNOT) {
            r.Token(); // NOT
            materialization = smNotMaterialized;
        }
        r.Token(); // MATERIALIZED
        if (auto *extender = dynamic_cast<TSQLiteWithClauseItemExtender *>(item->Extender()))
            extender->Materialization = materialization;
    }
    r.Token(); // (
    item->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return item;
}

TvxOwned<TastNode> BuildAliasExpressionList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastAliasExpressionsList> list = r.New<TastAliasExpressionsList>();
    // Creates one entry and fills it from the unbuilt child. The class is the plain
    // TSQLAliasExpression, in contrast to the TSQLAliasExpressionAlias used for a select item,
    // which also records whether AS was written.
    auto addOne = [&] {
        TvxOwned<TSQLAliasExpression> alias = r.New<TSQLAliasExpression>();
        AnsiBuilders::FillAliasExpression<G::Choices>(p, r.Sub(), alias.get());
        list->Add(std::move(alias));
    };
    addOne();
    while (r.Taken()) {
        r.Token(); // ,
        addOne();
    }
    return list;
}

// `expression` [ COLLATE `identifier` ] [ ( ASC | DESC ) ] [ NULLS ( FIRST | LAST ) ]
TvxOwned<TastNode> BuildOrderByItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
    item->Expression.Set(r.Node<TSQLExpressionItem>());
    // The collation is read in full before the extender is looked up, so the reader stays in step
    // even when the item has no extender to hold it.
    if (r.Taken()) {
        r.Token(); // COLLATE
        TvxOwned<TSQLiteCollate> collate = r.New<TSQLiteCollate>();
        collate->Collation.Set(r.Node<TastTokenIdentifier>());
        if (auto *extender = dynamic_cast<TSQLOrderByItemExtender *>(item->Extender()))
            extender->Collate.Set(std::move(collate));
    }
    // Only DESC changes Sort. A written ASC and a missing direction therefore leave the same value
    // in the node, but the word still has to be read in both cases.
    if (r.Taken()) {
        if (r.Decision() == G::orderByItem::kDESC)
            item->Sort = obDesc;
        r.Token();
    }
    if (r.Taken()) {
        r.Token(); // NULLS
        // The decision has to be taken before the FIRST or LAST token is read. When the NULLS part
        // is absent, NullOrdering keeps the value the new item came with.
        item->NullOrdering = r.Decision() == G::orderByItem::kFIRST ? obnNullsFirst : obnNullsLast;
        r.Token();
    }
    return item;
}

// ( `identifier` | BINARY ): BINARY, a type word, names the default collation.
TvxOwned<TastNode> BuildCollationName(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::collationName::kIdentifier)
        return r.Node<TastTokenIdentifier>();
    // The BINARY word arrives as a bare token and not as an identifier node, so one is made here
    // from its text, marked as not case-sensitive. The position is copied by hand, since this
    // identifier is built from text alone.
    const TvxToken *token = r.Token();
    TvxOwned<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(token->val(), false);
    id->SetPosition(token->pos());
    return id;
}

// `selectClause` [ `fromClause` ] [ WHERE ... ] [ `groupByList` ] [ HAVING ... ] [ WINDOW `windowClause` ]
TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    // The select list and its options are filled directly into the query node, so the clauses
    // below and the selection end up in one object. The optional clauses follow in grammar order,
    // and each has its own yes or no decision even when it is absent.
    AnsiBuilders::FillSelectClause<G::Choices>(p, r.Sub(), q.get());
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
    if (r.Taken()) {
        // WINDOW is read here, so BuildWindowClause starts at its first item.
        r.Token(); // WINDOW
        q->Window.Set(r.Node<TSQLWindowClause>());
    }
    return q;
}

// ( "*" | `dbObject` ".*" | `expression` [ [ AS ] `aliasExpression` ] )
TvxOwned<TastNode> BuildSelectItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::selectItem::kStar:
        r.Token(); // *
        return r.New<TSQLSelectItemAllColumns>();
    case G::selectItem::kDbObject: {
        // The name and the star are separated by a single token, ".*", so one read finishes the
        // item. The name may be dotted, because it is built by the dbObject rule.
        TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
        item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // .*
        return item;
    }
    default: {
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        // The first decision says whether there is an alias, the second whether AS precedes it.
        // "a" reads one false, "a b" reads true then false, "a AS b" reads true twice. The second
        // answer is kept in AsKeyword so that both spellings can be told apart later.
        if (r.Taken()) {
            const bool as = r.Taken();
            if (as)
                r.Token();
            TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
            alias->AsKeyword = as;
            AnsiBuilders::FillAliasExpression<G::Choices>(p, r.Sub(), alias.get());
            item->Alias.Set(std::move(alias));
        }
        return item;
    }
    }
}

// ( INNER | LEFT [ OUTER ] | RIGHT [ OUTER ] | FULL [ OUTER ] | ε ): the join
// kind (a plain JOIN is an inner one).
TvxOwned<TastNode> BuildJoinType(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Shared ending for the three outer kinds. It reads the kind word and then the optional OUTER,
    // so "LEFT JOIN" and "LEFT OUTER JOIN" give the same node class and differ in the Outer flag.
    auto outer = [&r](TvxOwned<TSQLJoinKindOuter> AKind) -> TvxOwned<TastNode> {
        r.Token(); // LEFT, RIGHT or FULL
        if (r.Taken()) {
            r.Token(); // OUTER
            AKind->Outer = true;
        }
        return AKind;
    };
    switch (r.Decision()) {
    case G::joinType::kLEFT: return outer(r.New<TSQLJoinKindLeft>());
    case G::joinType::kRIGHT: return outer(r.New<TSQLJoinKindRight>());
    case G::joinType::kFULL: return outer(r.New<TSQLJoinKindFull>());
    case G::joinType::kINNER: r.Token(); return r.New<TSQLJoinKindInner>();
    // The empty alternative has no token to read. Calling Token here as the INNER case does would
    // swallow the JOIN that the caller expects next.
    default: return r.New<TSQLJoinKindInner>();
    }
}

// ( "," `subTableSource` | CROSS JOIN `subTableSource`
//   | `joinType` JOIN `subTableSource` ON `expressionLogical`
//   | NATURAL `joinType` JOIN `subTableSource` )
TvxOwned<TastNode> BuildJoinedTable(P &p, const N &n)
{
    // A join is stored on its right-hand source: the result is the new source, with the join kind
    // and condition attached to it. After a comma the source is returned as it is, with no kind
    // set here.
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::joinedTable::kComma:
        r.Token(); // ,
        return r.Node<TSQLFromSource>();
    case G::joinedTable::kCROSS: {
        r.Token(); // CROSS
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        return source;
    }
    case G::joinedTable::kNatural: {
        r.Token(); // NATURAL
        // The kind comes before its table in the text, so it is held until the source has been
        // read. "a NATURAL LEFT JOIN b" returns source b, whose JoinKind is a left join with
        // Natural set; no ON part is read in this form.
        TvxOwned<TSQLJoinKind> kind = r.Node<TSQLJoinKind>();
        kind->Natural = true;
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(std::move(kind));
        return source;
    }
    default: {
        TvxOwned<TSQLJoinKind> kind = r.Node<TSQLJoinKind>();
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(std::move(kind));
        // ON is mandatory in this alternative, so it is read without a Taken question.
        r.Token(); // ON
        source->JoinOn.Set(r.Node<TSQLExpressionItem>());
        return source;
    }
    }
}

// --- windows -------------------------------------------------------------------

// The bound of a frame into a window definition's node list.
void FillWindowFrame(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    // Keywords are added with fixed spellings, so the case in the source is not kept. The tokens
    // must still be read to move the reader on: the two-word bounds read two tokens and add two
    // keywords with a space between.
    switch (r.Decision()) {
    case G::windowFrame::kUNBOUNDED:
        r.Token();
        r.Token();
        AList->AddKeyword(QStringLiteral("Unbounded"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("Preceding"), false, kNewLine);
        break;
    case G::windowFrame::kPreceding:
    case G::windowFrame::kFollowing: {
        // The switch has already consumed the alternative, so it is looked at again with
        // LastDecision; another Decision call would take the next one. The offset comes before its
        // direction word: "5 PRECEDING" adds the node for 5, a space and Preceding.
        const bool preceding = r.LastDecision() == G::windowFrame::kPreceding;
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
        r.Token();
        AList->AddSpace(kNewLine);
        AList->AddKeyword(preceding ? QStringLiteral("Preceding") : QStringLiteral("Following"), false, kNewLine);
        break;
    }
    case G::windowFrame::kCURRENT:
        r.Token();
        r.Token();
        AList->AddKeyword(QStringLiteral("Current"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("Row"), false, kNewLine);
        break;
    // The remaining alternative is UNBOUNDED FOLLOWING; the UNBOUNDED case above stands for
    // UNBOUNDED PRECEDING.
    default:
        r.Token();
        r.Token();
        AList->AddKeyword(QStringLiteral("Unbounded"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("Following"), false, kNewLine);
        break;
    }
}

// EXCLUDE ( CURRENT ROW | GROUP | TIES | NO OTHERS )
void FillFrameExclusion(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    r.Token(); // EXCLUDE
    // Starts with its own space, so a caller must not add one before it.
    AList->AddSpace(kNewLine);
    AList->AddKeyword(QStringLiteral("Exclude"), false, kNewLine);
    AList->AddSpace(kNewLine);
    switch (r.Decision()) {
    case G::frameExclusion::kCURRENT:
        r.Token();
        r.Token();
        AList->AddKeyword(QStringLiteral("Current"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("Row"), false, kNewLine);
        break;
    case G::frameExclusion::kGROUP:
        r.Token();
        AList->AddKeyword(QStringLiteral("Group"), false, kNewLine);
        break;
    case G::frameExclusion::kTIES:
        r.Token();
        AList->AddKeyword(QStringLiteral("Ties"), false, kNewLine);
        break;
    default:
        r.Token();
        r.Token();
        AList->AddKeyword(QStringLiteral("No"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("Others"), false, kNewLine);
        break;
    }
}

// [ `identifier` ] [ PARTITION BY ... ] [ `orderByClause` ] [ frame ]: the
// definition as a sequence of nodes, one space between two parts.
void FillWindowDefinition(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    bool first = true;
    // Runs at the start of each part that is present and adds the separating space for all but the
    // first. "(w ORDER BY x)" gets a space between w and Order, and a definition with ORDER BY
    // alone gets no leading space. An empty definition adds nothing.
    auto part = [&] {
        if (!first)
            AList->AddSpace(kNewLine);
        first = false;
    };
    if (r.Taken()) {
        part();
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    if (r.Taken()) {
        part();
        r.Token(); // PARTITION
        r.Token(); // BY
        AList->AddKeyword(QStringLiteral("Partition"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("By"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
        // Later partition expressions get a comma and a space, so "PARTITION BY a, b" becomes
        // Partition By a, b in one flat node list.
        while (r.Taken()) {
            r.Token(); // ,
            AList->AddSymbol(QStringLiteral(","), false, kNewLine);
            AList->AddSpace(kNewLine);
            AList->AddNode(r.Node<TastNode>(), false, kNewLine);
        }
    }
    if (r.Taken()) {
        part();
        // The words are added to the list without reading tokens, as they belong to the
        // orderByClause child that Node takes as a whole. Reading two tokens here, as PARTITION BY
        // does, would put the reader out of step.
        AList->AddKeyword(QStringLiteral("Order"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddKeyword(QStringLiteral("By"), false, kNewLine);
        AList->AddSpace(kNewLine);
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    if (r.Taken()) {
        part();
        static const char *const units[] = {"Range", "Rows", "Groups"};
        // The array follows the order of the grammar's three unit alternatives, starting at
        // kRANGE: the next one gives index 1, Rows. The bound keeps the index within 0 to 2.
        const int unit = qBound(0, r.Decision() - G::windowDefinition::kRANGE, 2);
        r.Token();
        AList->AddKeyword(QString::fromLatin1(units[unit]), false, kNewLine);
        AList->AddSpace(kNewLine);
        // A frame has either one bound or a BETWEEN pair. "ROWS BETWEEN 1 PRECEDING AND CURRENT
        // ROW" becomes Rows Between 1 Preceding And Current Row, with FillWindowFrame called once
        // for each end and the words between added here.
        if (r.Decision() == G::windowDefinition::kWindowFrame) {
            FillWindowFrame(p, r.Sub(), AList);
        } else {
            r.Token(); // BETWEEN
            AList->AddKeyword(QStringLiteral("Between"), false, kNewLine);
            AList->AddSpace(kNewLine);
            FillWindowFrame(p, r.Sub(), AList);
            r.Token(); // AND
            AList->AddSpace(kNewLine);
            AList->AddKeyword(QStringLiteral("And"), false, kNewLine);
            AList->AddSpace(kNewLine);
            FillWindowFrame(p, r.Sub(), AList);
        }
        if (r.Taken())
            FillFrameExclusion(p, r.Sub(), AList);
    }
}

TvxOwned<TastNode> BuildWindowDefinition(P &p, const N &n)
{
    // Wraps the shared fill function in a list of its own, for use as the Definition of a named
    // window. An OVER clause skips this node and fills the definition into the list of its call.
    TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
    FillWindowDefinition(p, n, list.get());
    return list;
}

// `identifier` AS "(" `windowDefinition` ")"
TvxOwned<TastNode> BuildWindowItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWindowItem> item = r.New<TSQLWindowItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    r.Token(); // AS
    // The brackets are read but not stored, so Definition holds just what stands between them.
    r.Token(); // (
    item->Definition.Set(r.Node<TastNodeWithList>());
    r.Token(); // )
    return item;
}

TvxOwned<TastNode> BuildWindowClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWindowClause> clause = r.New<TSQLWindowClause>();
    clause->Add(r.Node<TastNode>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TastNode>());
    }
    return clause;
}

// --- conditions ----------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionNot(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Without NOT the child is returned as it is, with no wrapper node. The registration marks
    // this alternative with the same meaning, so the two have to change together.
    if (r.Decision() == G::expressionNot::kExpressionCompare1)
        return r.Node<TSQLExpressionItem>();
    r.Token(); // NOT
    TvxOwned<TSQLExpressionNot> node = r.New<TSQLExpressionNot>();
    node->LExpression.Set(r.Node<TSQLExpressionItem>());
    return node;
}

// One right part of the first comparison level, with ALeft (nil: none
// written) as its left operand.
TvxOwned<TSQLExpressionItem> BuildCompare1Right(P &p, const N &n, TvxOwned<TSQLExpressionItem> ALeft)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::expressionCompare1Right::kComparisonOperator1: {
        // The operator is read before the right operand, as in the text. ALeft was built by the
        // caller and is moved in; when no left operand was written, LExpression receives the null
        // pointer.
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->OperatorObj.Set(r.Node<TSQLOperator>());
        bin->LExpression.Set(std::move(ALeft));
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        return bin;
    }
    case G::expressionCompare1Right::kIS: {
        r.Token(); // IS
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        // The value has to be built before the node class can be chosen, since IS NULL and IS with
        // another value share one grammar alternative.
        TvxOwned<TSQLExpressionItem> value = r.Node<TSQLExpressionItem>();
        // IS NULL: the constant NULL alone.
        auto *constant = dynamic_cast<TSQLExpressionConstant *>(value.get());
        // A constant with one keyword item is not enough, because CURRENT_DATE has that shape too;
        // hence the text comparison with Null, the spelling BuildConstant stores. "a IS NULL"
        // becomes an IsNull node, while "a IS 5" and "a IS CURRENT_DATE" become IsValue nodes. NOT
        // is carried over in both.
        if (constant && constant->Count() == 1 && dynamic_cast<TastTokenKeyword *>(constant->Items(0)) &&
            static_cast<TastTokenKeyword *>(constant->Items(0))->Token().compare(QStringLiteral("Null"),
                                                                                  Qt::CaseInsensitive) == 0) {
            TvxOwned<TSQLExpressionIsNull> isNull = r.New<TSQLExpressionIsNull>();
            isNull->LExpression.Set(std::move(ALeft));
            isNull->HaveNot = haveNot;
            return isNull;
        }
        TvxOwned<TSQLExpressionIsValue> is = r.New<TSQLExpressionIsValue>();
        is->LExpression.Set(std::move(ALeft));
        is->HaveNot = haveNot;
        is->Value.Set(std::move(value));
        return is;
    }
    case G::expressionCompare1Right::kLike: {
        TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
        like->LExpression.Set(std::move(ALeft));
        like->HaveNot = r.Taken();
        if (like->HaveNot)
            r.Token();
        static const char *const words[] = {"Like", "GLOB", "RegExp", "Match"};
        // The array follows the order of the grammar's four words from kLIKE on, so GLOB gives
        // index 1. The decision must be read before the token, and the optional NOT was read
        // before both.
        like->LikeOperator = QString::fromLatin1(words[qBound(0, r.Decision() - G::expressionCompare1Right::kLIKE, 3)]);
        r.Token();
        like->Like.Set(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            r.Token(); // ESCAPE
            like->Escape.Set(r.Node<TSQLExpressionItem>());
        }
        return like;
    }
    case G::expressionCompare1Right::kBetween: {
        TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
        between->LExpression.Set(std::move(ALeft));
        between->HaveNot = r.Taken();
        if (between->HaveNot)
            r.Token();
        r.Token(); // BETWEEN
        between->Min.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // AND
        between->Max.Set(r.Node<TSQLExpressionItem>());
        return between;
    }
    case G::expressionCompare1Right::kIn: {
        // NOT comes before the shape of the right side is known, so it is held in a local. The
        // branches pick one of three node classes for a sub-query, a list or a bare table name,
        // and the left operand and NOT are then set through the common base.
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        r.Token(); // IN
        TvxOwned<TSQLExpressionIn> in;
        if (r.Decision() == G::expressionCompare1Right::kLParen) {
            r.Token(); // (
            if (r.Decision() == G::expressionCompare1Right::kSubSelectStatement) {
                TvxOwned<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
                sub->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
                in = std::move(sub);
            } else {
                TvxOwned<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
                set->SetItems.Set(r.Node<TSQLExpressionsList>());
                in = std::move(set);
            }
            r.Token(); // )
        } else {
            // "x IN t" has no brackets, so no closing token is read in this branch.
            TvxOwned<TSQLiteExpressionInTable> table = r.New<TSQLiteExpressionInTable>();
            table->Table.Set(r.Node<TSQLDatabaseObject>());
            in = std::move(table);
        }
        in->LExpression.Set(std::move(ALeft));
        in->HaveNot = haveNot;
        return in;
    }
    case G::expressionCompare1Right::kDistinct: {
        r.Token(); // IS
        TvxOwned<TSQLExpressionIsDistinctFrom> node = r.New<TSQLExpressionIsDistinctFrom>();
        node->LExpression.Set(std::move(ALeft));
        // In "a IS NOT DISTINCT FROM b" the NOT stands after IS, so IS is read first and the flag
        // afterwards.
        node->HaveNot = r.Taken();
        if (node->HaveNot)
            r.Token();
        r.Token(); // DISTINCT
        r.Token(); // FROM
        node->RExpression.Set(r.Node<TSQLExpressionItem>());
        return node;
    }
    case G::expressionCompare1Right::kTwoWordNotNull: // NOT NULL, the postfix NOTNULL in two words
        r.Token(); // NOT
        [[fallthrough]];
    case G::expressionCompare1Right::kNOTNULL: {
        // For NOT NULL this reads the second word, for NOTNULL the only one, so both spellings
        // give the same node and the choice between them is not kept.
        r.Token();
        TvxOwned<TSQLExpressionNotNull> node = r.New<TSQLExpressionNotNull>();
        node->LExpression.Set(std::move(ALeft));
        return node;
    }
    default: {
        r.Token(); // ISNULL
        // ISNULL has its own class, distinct from the IsNull node built for IS NULL, so the
        // postfix form stays recognizable.
        TvxOwned<TSQLExpressionIsNullOp> node = r.New<TSQLExpressionIsNullOp>();
        node->LExpression.Set(std::move(ALeft));
        return node;
    }
    }
}

// Folds a chain of comparisons to the left: "a = b = c" first makes a = b and then passes that as
// the left operand of the second comparison. If the expression starts with an operator, the first
// right part is built with a null left operand. With no comparison the operand itself is returned.
TvxOwned<TastNode> BuildExpressionCompare1(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> left;
    if (r.Decision() == G::expressionCompare1::kNoLeftOperand)
        left = BuildCompare1Right(p, r.Sub(), nullptr);
    else
        left = r.Node<TSQLExpressionItem>();
    while (r.Taken())
        left = BuildCompare1Right(p, r.Sub(), std::move(left));
    return left;
}

TvxOwned<TastNode> BuildExpressionCompare2(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> left;
    // Wraps what has been built so far as the left operand of a new binary node, so "a < b < c"
    // groups as (a < b) < c. On the first call of the no-operand alternative, left is still null
    // and is stored that way.
    auto step = [&] {
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->OperatorObj.Set(r.Node<TSQLOperator>());
        bin->LExpression.Set(std::move(left));
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        left = std::move(bin);
    };
    if (r.Decision() == G::expressionCompare2::kNoLeftOperand)
        step();
    else
        left = r.Node<TSQLExpressionItem>();
    while (r.Taken())
        step();
    return left;
}

// --- expressions ---------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionUnary(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::expressionUnary::kExpressionTerm)
        return r.Node<TSQLExpressionItem>();
    // The result is dropped on purpose, but the call is needed to get past the choice of operator.
    // The operator text is taken from the token instead.
    r.Decision(); // which operator
    TvxOwned<TSQLExpressionOperatorPrefix> prefix =
        r.New<TSQLExpressionOperatorPrefix>(AnsiBuilders::OperatorText(r.Token()));
    prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
    return prefix;
}

// `expressionUnary` { COLLATE `collationName` }: each collation a list of
// the value, COLLATE and the name.
TvxOwned<TastNode> BuildCollateChain(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    // Each round wraps the previous result, so "a COLLATE x COLLATE y" gives a list for y whose
    // first node is the list for a COLLATE x. With no COLLATE the value is returned without a
    // wrapper.
    while (r.Taken()) {
        r.Token(); // COLLATE
        TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
        list->AddNode(std::move(left), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("Collate"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddNode(r.Node<TastTokenIdentifier>(), false, kNewLine);
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        node->Items.Set(std::move(list));
        left = std::move(node);
    }
    return left;
}

// "(" e "," e { "," e } ")": a row value as a list of its tokens and values.
TvxOwned<TastNode> BuildRowValue(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    // A row value has at least two entries, so the first comma has no decision in front of it and
    // the test comes at the end. For "(1, 2, 3)" the loop runs twice: it reads 2 and sees true,
    // then reads 3 and sees false.
    do {
        r.Token(); // ,
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TSQLExpressionItem>());
    } while (r.Taken());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    node->Items.Set(std::move(list));
    return node;
}

// ?, ?1, :a, @a or $a: the prefix and the name.
TvxOwned<TastNode> BuildParameter(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The two assertions tie the symbol array to the grammar: the first alternative must be 0 and
    // the last must match the last symbol. They check the ends and not the order between, so a
    // change in the grammar's order needs the array changed too.
    static_assert(G::expressionParameter::kQuestionParameter == 0);
    static const char16_t symbols[] = {u'?', u':', u'@', u'$'};
    static_assert(std::size(symbols) == G::expressionParameter::kDollarParameter + 1);
    const QChar symbol(symbols[qBound(0, r.Decision(), G::expressionParameter::kDollarParameter)]);
    const QString text = r.TokenText();
    TvxOwned<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
    param->Symbol.Set(r.New<TastTokenSymbol>(QString(symbol)));
    // The token holds prefix and name together. ":a" gives the symbol : and the name a, "?12"
    // gives ? and 12, and a lone "?" has length 1 and leaves Name unset.
    if (text.size() > 1)
        param->Name.Set(r.New<TastToken>(text.mid(1)));
    return param;
}

// FILTER "(" WHERE `expression` ")" into a call's node list.
void FillFilter(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    // All three opening tokens are read before anything is added. No space is put between Filter
    // and the bracket, so the list reads Filter(Where x).
    r.Token(); // FILTER
    r.Token(); // (
    r.Token(); // WHERE
    AList->AddKeyword(QStringLiteral("Filter"), false, kNewLine);
    AList->AddSymbol(QStringLiteral("("), false, kNewLine);
    AList->AddKeyword(QStringLiteral("Where"), false, kNewLine);
    AList->AddSpace(kNewLine);
    AList->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // )
    AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
}

// OVER ( "(" `windowDefinition` ")" | `identifier` ) into a call's node list.
void FillOver(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    r.Token(); // OVER
    AList->AddKeyword(QStringLiteral("Over"), false, kNewLine);
    AList->AddSpace(kNewLine);
    // The bracketed form unfolds its definition into the same list, and "OVER ()" adds just the
    // two brackets. The other form adds the name of a window as a single node.
    if (r.Decision() == G::analyticExpression::kLParen) {
        r.Token(); // (
        AList->AddSymbol(QStringLiteral("("), false, kNewLine);
        FillWindowDefinition(p, r.Sub(), AList);
        r.Token(); // )
        AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
    } else {
        AList->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
}

TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The alternatives with tokens or wrapper nodes of their own have a case; the rest hand on the
    // node of their child. The registration lists the same five cases, so a case added here has to
    // be added there.
    switch (r.Decision()) {
    case G::expressionTerm::kBrackets: {
        r.Token(); // (
        TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
        brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        return brackets;
    }
    case G::expressionTerm::kDbColumn: {
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        column->Column.Set(r.Node<TSQLObjectColumn>());
        return column;
    }
    case G::expressionTerm::kSubQuery: {
        r.Token(); // (
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return select;
    }
    case G::expressionTerm::kEXISTS: {
        r.Token(); // EXISTS
        r.Token(); // (
        TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
        exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return exists;
    }
    case G::expressionTerm::kFunction: {
        TvxOwned<TSQLExpressionItem> call = r.Node<TSQLExpressionItem>();
        const bool filter = r.Taken();
        // The FILTER subtree is only remembered here. The reader has to go on to the OVER decision
        // before it is known whether a list is needed, and a call with neither suffix is returned
        // unwrapped.
        const N *filterNode = filter ? &r.Sub() : nullptr;
        const bool over = r.Taken();
        if (!filter && !over)
            return call;
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
        list->AddNode(std::move(call), false, kNewLine);
        // One space follows the call, whichever suffix comes next, and a second one is added only
        // when both are present. "f(x) FILTER (WHERE y) OVER w" is thus listed as the call,
        // Filter(Where y) and Over w.
        list->AddSpace(kNewLine);
        if (filterNode) {
            FillFilter(p, *filterNode, list.get());
            if (over)
                list->AddSpace(kNewLine);
        }
        if (over)
            FillOver(p, r.Sub(), list.get());
        node->Items.Set(std::move(list));
        return node;
    }
    default: return r.Node<TSQLExpressionItem>();
    }
}

// Numbers, NULL, strings, a double-quoted text standing alone (a string as
// written, quotes included) and the CURRENT_... values.
TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    // Kept in a variable because the last branch computes a table index from it after the switch
    // has consumed the decision.
    const int alternative = r.Decision();
    switch (alternative) {
    case G::constant::kInteger:
    case G::constant::kReal:
    case G::constant::kHexNumber:
        constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine);
        break;
    case G::constant::kNULL:
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        break;
    case G::constant::kStringLiteral:
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        break;
    case G::constant::kQuotedIdentifier:
    case G::constant::kBlob:
        // Both kinds are stored with their source text unchanged, quotes and any prefix included,
        // whereas an ordinary string literal has a node built by its own rule.
        constant->AddNode(r.New<TastTokenString>(r.TokenText()), false, kNewLine);
        break;
    default: {
        static const char *const words[] = {"Current_Date", "Current_Time", "Current_TimeStamp"};
        r.Token();
        // The three words follow the order of the alternatives from kCURRENT_DATE on: an offset of
        // 2 gives Current_TimeStamp.
        constant->AddKeyword(
            QString::fromLatin1(words[qBound(0, alternative - G::constant::kCURRENT_DATE, 2)]), false, kNewLine);
        break;
    }
    }
    return constant;
}

// ROWID, OID or _ROWID_ as a keyword token.
TvxOwned<TastNode> BuildRowidName(P &p, const N &n)
{
    static const char *const words[] = {"RowId", "OId", "_RowId_"};
    TvxRuleReader r(p, n);
    // The alternatives start at 0 and follow the order of the array. The decision alone selects
    // the word; the token is read just to move on.
    const int which = qBound(0, r.Decision(), 2);
    r.Token();
    return r.New<TastTokenKeyword>(QString::fromLatin1(words[which]));
}

// An identifier that is not double-quoted (no position recorded).
TvxOwned<TastNode> BuildIdentifierNonDoubleQuoted(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    const TvxToken *token = nullptr;
    bool caseSensitive = false;
    QString text;
    if (alternative == G::identifierNonDoubleQuoted::kKeywordAsIdentifier) {
        // The child rule has no usable node, since keywordAsIdentifier is registered with
        // BuildNothing. A second reader therefore opens the child directly and takes the keyword
        // token out of it.
        TvxRuleReader keyword(p, r.Sub());
        token = keyword.Token();
        text = token->val();
    } else {
        token = r.Token();
        // Delimited forms lose their delimiters and are marked case-sensitive. A plain identifier,
        // like a keyword used as one, keeps its text and stays case-insensitive.
        if (alternative != G::identifierNonDoubleQuoted::kIdentifier) {
            text = AnsiBuilders::SharedUnquotedText(token);
            caseSensitive = true;
        } else {
            text = token->val();
        }
    }
    return r.New<TastTokenIdentifier>(text, caseSensitive);
}

// A call; an aggregate when the name is one of the context's aggregates (or
// with "*"). ALL and DISTINCT are kept as written.
TvxOwned<TastNode> BuildSQLFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Read just to advance: both kinds of name come back from the next child as a
    // TSQLQualifiedName.
    r.Decision(); // built-in or qualified name
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    TvxOwned<TastNode> result;
    // A star argument makes the call an aggregate whatever its name is, so the name is not looked
    // up and is stored as it was read.
    if (r.Decision() == G::SQLFunction::kStar) {
        r.Token(); // *
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        int quantifier = 0;
        if (r.Taken()) {
            // 0 means that nothing was written, 1 ALL and 2 DISTINCT. "count(DISTINCT a)"
            // therefore passes 2, and "count(a)" passes 0.
            quantifier = r.Decision() == G::SQLFunction::kDISTINCT ? 2 : 1;
            r.Token(); // ALL or DISTINCT
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // The name as the dialect's lists write it, so that what is printed
        // reads back as the same name: an aggregate's lists are searched
        // once, and only a name that is none is looked for among the
        // built-in functions.
        TvxBaseSQLContext *context = p.SQLContext();
        const bool aggregate = AnsiBuilders::NormalizeIfAggregateName(context, name.get());
        // The built-in lookup is skipped without a context or a syntax provider, and the name then
        // stays as written.
        if (!aggregate && context && context->SyntaxProvider() && context->IsNameOfBuiltinFunction(name.get()))
            context->BuiltinFunctionNormalize(name.get());
        result = vxBuildQuantifiedCall(p.SQLContext(), std::move(name), std::move(params), aggregate, quantifier);
    }
    r.Token(); // )
    return result;
}

// --- data types ----------------------------------------------------------------

TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // A user type already has a complete node from its own rule and is returned unchanged. The
    // standard types below become a list of keywords, numbers and symbols.
    if (r.Decision() == G::SQLType::kSQLTypeUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // The first word of a type is added without a space and the following ones with a space before
    // them, as in Double Precision.
    auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
        list->AddKeyword(QString::fromLatin1(AText), ASpaceBefore, kNewLine);
    };
    // The test for a user type has consumed the alternative, so LastDecision repeats it; Decision
    // would already read the type name inside the alternative.
    switch (r.LastDecision()) {
    case G::SQLType::kPlain: {
        // Indexed by the distance from kBIGINT. The null entry holds the place of DOUBLE, which is
        // handled separately because it takes two words. The assertion checks the length and not
        // the order, so a changed grammar needs the entries compared one by one.
        static const char *const names[] = {
            "BigInt", "Int8",  "BigSerial", "Serial8",   "Int",      "Int4",    "Integer", "Bool",   "Boolean",
            "Box",    "ByteA", "cidr",      "Circle",    "Date",     nullptr,   "Float8",  "INet",   "Line",
            "LSeg",   "MACAddr", "Money",   "Point",     "Polygon",  "Real",    "Float4",  "SmallInt", "Int2",
            "Serial", "Serial4", "Text",    "Time",      "TimeTZ",   "TimeStamp", "TimeStampTZ", "Interval"};
        static_assert(std::size(names) == G::SQLType::kINTERVAL - G::SQLType::kBIGINT + 1);
        const int which = qBound(int(G::SQLType::kBIGINT), r.Decision(), int(G::SQLType::kINTERVAL));
        r.Token();
        if (which == G::SQLType::kDOUBLE) {
            r.Token(); // PRECISION
            keyword("Double");
            keyword("Precision", true);
        } else {
            keyword(names[which - G::SQLType::kBIGINT]);
        }
        break;
    }
    case G::SQLType::kSized: {
        static const char *const names[] = {"Bit",    "VarBit", "Char",   "Character", "VarChar",
                                            "NChar",  "NVarChar", "Binary", "VarBinary", "Float"};
        static_assert(std::size(names) == G::SQLType::kFLOAT - G::SQLType::kBIT + 1);
        const int which = qBound(int(G::SQLType::kBIT), r.Decision(), int(G::SQLType::kFLOAT));
        r.Token();
        keyword(names[which - G::SQLType::kBIT]);
        // Only these four types have a decision for VARYING. Asking for it after VARCHAR, for
        // example, would consume the decision about the length. "BIT VARYING(8)" reads two true
        // answers, "VARCHAR(20)" one.
        if (which == G::SQLType::kBIT || which == G::SQLType::kCHAR || which == G::SQLType::kCHARACTER ||
            which == G::SQLType::kBINARY) {
            if (r.Taken()) {
                r.Token(); // VARYING
                keyword("Varying", true);
            }
        }
        if (r.Taken())
            AnsiBuilders::AddBracketedNumber(r, list.get());
        break;
    }
    case G::SQLType::kDecimal: {
        // The spelling is chosen from the decision before the token is read. "DECIMAL(10,2)" then
        // takes the optional branch, and a bare DECIMAL ends after the keyword.
        keyword(r.Decision() == G::SQLType::kDECIMAL ? "Decimal" : "Numeric");
        r.Token();
        if (r.Taken())
            AnsiBuilders::AddPrecisionAndScale(r, list.get());
        break;
    }
    default: { // TIME or TIMESTAMP with a precision or a zone
        keyword(r.Decision() == G::SQLType::kTimeOnly ? "Time" : "TimeStamp");
        r.Token();
        if (r.Taken())
            AnsiBuilders::AddBracketedNumber(r, list.get());
        // The zone part follows the precision, and each is optional by itself. "TIMESTAMP(3) WITH
        // TIME ZONE" adds TimeStamp, the bracketed number, then With, Time and Zone. TIME and ZONE
        // are read as tokens and added as fixed words.
        if (r.Taken()) {
            keyword(r.Decision() == G::SQLType::kWITH ? "With" : "Without", true);
            r.Token();
            r.Token(); // TIME
            r.Token(); // ZONE
            keyword("Time", true);
            keyword("Zone", true);
        }
        break;
    }
    }
    type->Tokens.Set(std::move(list));
    return type;
}

TvxRuleBuilders MakeRuleBuilders()
{
    using namespace AnsiBuilders;
    using C = G::Choices;
    TvxRuleBuilders builders;
    // AHandsOn marks the alternatives in which a builder merely returns the node of its child; the
    // default of 0 marks none. Rule names are looked up as text, so they must match the grammar's
    // spelling exactly.
    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("SQLite", BuildStartRule);
    reg("selectStatement", [](P &p, const N &n) { return BuildStatement(p, n, true); });
    reg("subSelectStatement", [](P &p, const N &n) { return BuildStatement(p, n, false); });
    reg("withClause", BuildWithClause);
    reg("withClauseItem", BuildWithClauseItem);
    reg("aliasExpressionList", BuildAliasExpressionList);
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        FillAliasExpression<C>(p, n, alias.get());
        return alias;
    });
    // Builds the group as a node of its own. A statement does not come this way, because
    // BuildStatement calls FillQueryExpression on the child directly.
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group;
    });
    reg("orderByClause", BuildOrderByClause);
    reg("limitClause", BuildLimitClause<C>);
    reg("orderByItem", BuildOrderByItem);
    reg("collationName", BuildCollationName, Alternatives({G::collationName::kIdentifier}));
    reg("subQueryExpression", BuildSubExpression, kHandsOn);
    reg("querySpecification", BuildQuerySpecification);
    reg("selectClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause<C>(p, n, q.get());
        return q;
    });
    reg("fromClause", BuildFromClause);
    reg("groupByList", BuildGroupByList);
    reg("windowClause", BuildWindowClause);
    reg("windowItem", BuildWindowItem);
    reg("windowDefinition", BuildWindowDefinition);
    reg("selectList", BuildSelectList);
    reg("selectItem", BuildSelectItem);
    reg("dbObject", BuildDottedName<TSQLDatabaseObject>);
    reg("tableSource", BuildTableSource);
    reg("subTableSource", BuildSubTableSource<C>);
    reg("joinedTable", BuildJoinedTable);
    reg("aliasObject", BuildAliasObject);
    reg("functionParametersList", BuildFunctionParametersList<C>);
    // The window definition fills its frames and exclusion in place, so these two entries wrap the
    // same fill functions for the case where the rule is built as a node by itself.
    reg("windowFrame", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
        FillWindowFrame(p, n, list.get());
        return list;
    });
    reg("frameExclusion", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::New(p.SQLContext()));
        FillFrameExclusion(p, n, list.get());
        return list;
    });
    reg("identifier", BuildIdentifier<C>);
    // An OR chain has AND chains as its operands, and each level of precedence below has its own
    // rule and entry. The shared chain builders are registered several times, once for each level.
    reg("expression", BuildLogicalChain<TSQLExpressionOr>, kHandsOn);
    reg("expressionLogical", BuildSubExpression, kHandsOn);
    reg("expressionsList", BuildExpressionsList);
    reg("expressionAnd", BuildLogicalChain<TSQLExpressionAnd>, kHandsOn);
    reg("expressionNot", BuildExpressionNot, Alternatives({G::expressionNot::kExpressionCompare1}));
    reg("expressionCompare1", BuildExpressionCompare1);
    // Built by itself a right part has no left operand to attach, hence the null. In a full
    // comparison BuildExpressionCompare1 calls the function directly and passes the operand.
    reg("expressionCompare1Right", [](P &p, const N &n) -> TvxOwned<TastNode> {
        return BuildCompare1Right(p, n, nullptr);
    });
    reg("expressionCompare2", BuildExpressionCompare2);
    reg("comparisonOperator1", BuildComparisonOperator);
    reg("comparisonOperator2", BuildComparisonOperator);
    reg("expressionBitwise", BuildBinaryChain, kHandsOn);
    reg("expressionAdd", BuildBinaryChain, kHandsOn);
    reg("expressionFactor", BuildBinaryChain, kHandsOn);
    reg("expressionConcat", BuildBinaryChain, kHandsOn);
    reg("expressionCollate", BuildCollateChain, kHandsOn);
    reg("rowValue", BuildRowValue);
    reg("joinType", BuildJoinType);
    reg("expressionUnary", BuildExpressionUnary, Alternatives({G::expressionUnary::kExpressionTerm}));
    // The complement marks every alternative except the five that BuildExpressionTerm handles
    // itself. Function calls are among the five although a plain call is handed on, because a
    // FILTER or OVER may have to be wrapped around it.
    reg("expressionTerm", BuildExpressionTerm,
        ~Alternatives({G::expressionTerm::kBrackets, G::expressionTerm::kDbColumn, G::expressionTerm::kSubQuery,
                       G::expressionTerm::kEXISTS, G::expressionTerm::kFunction}));
    reg("constant", BuildConstant);
    reg("dbColumn", BuildDottedName<TSQLObjectColumn>);
    reg("rowidName", BuildRowidName);
    reg("SQLFunction", BuildSQLFunction);
    reg("caseFunction", BuildCaseFunction<C>);
    reg("castFunction", BuildCastFunction);
    reg("odbcDateTime", BuildOdbcDateTime<C>);
    reg("odbcGuid", BuildOdbcGuid);
    reg("odbcStoredProcCall", BuildOdbcStoredProcCall<C>);
    reg("odbcFunCall", BuildOdbcFunCall);
    reg("expressionParameter", BuildParameter);
    reg("SQLTypeUser", BuildSQLTypeUser);
    reg("qualifiedName", BuildDottedName<TSQLQualifiedName>);
    reg("SQLType", BuildSQLType);
    reg("builtInFunctionName", [](P &p, const N &n) {
        static const char *const names[] = {"Char", "Replace"};
        // Guards the length of the table, whose order must follow the alternatives of the rule.
        static_assert(std::size(names) == G::builtInFunctionName::kREPLACE + 1);
        return BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    reg("identifierNonDoubleQuoted", BuildIdentifierNonDoubleQuoted);
    reg("keywordAsIdentifier", BuildNothing);
    reg("stringLiteral", BuildStringLiteral);
    return builders;
}

} // namespace

// Built on the first call and shared from then on. A function-local static is initialized once
// even with several threads, and GrammarTables can rely on it without depending on the order of
// global initialization.
const TvxPredicateTable &SQLiteParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

// The grammar is loaded with the scanner's token table, the predicates and the rule names, so
// these have to agree with each other. The returned reference stays valid until the program shuts
// down, which lets the parsers share one copy.
const TvxGrammar &SQLiteParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        std::unique_ptr<TvxGrammar> g =
            LoadAnsiGrammar(QStringLiteral("SQLite"), SQLiteScanner::TokenTable(), Predicates(), G::RuleNames);
        // One bracket level of an expression activates expression,
        // expressionAnd, expressionNot, expressionCompare1,
        // expressionCompare2, expressionBitwise, expressionAdd,
        // expressionFactor, expressionConcat, expressionCollate,
        // expressionUnary and expressionTerm.
        g->SetRulesPerBracketLevel(12);
        return g;
    }();
    return *grammar;
}

// The table holds functions and masks and no parse state, so the constructor can pass the same one
// to every parser.
const TvxRuleBuilders &SQLiteParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
SQLiteParser::SQLiteParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
