#pragma once
// Rule builders of the InterBase grammar that the Firebird grammar shares
// (templates over a grammar's generated <NAME>Grammar::Choices, as the
// builders of src/dialects/common): the statement with ROWS and FOR UPDATE,
// UNION, the SELECT block with TRANSACTION (and, in Firebird, FIRST/SKIP) and
// PLAN, sources and joins, the CONTAINING, STARTING and SINGULAR forms, calls
// that keep ALL or DISTINCT, constants, EXTRACT and its fields, and data
// types. A rule that only one of the two grammars has is read with
// `if constexpr` on the grammar's named alternatives.
//
// RegisterIBFamilyBuilders<G, TForUpdate>(builders) registers them with the
// shared builders of common/ for every rule the two grammars write alike;
// TForUpdate is the dialect's FOR UPDATE node class.

#include "core/vxASTExprServices.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiBuildersSelect.h"
#include "dialects/common/vxQuantifiedCalls.h"
#include "dialects/interbase/IBNodes.h"

#include <QHash>

namespace IBBuilders {

using AnsiBuilders::HasShape;
using AnsiBuilders::kNewLine;

// --- shape-free helpers (IBBuilders.cpp) --------------------------------------------

// The fixed spelling of a keyword the builders put into trees ("timestamp"
// -> "TimeStamp"); a word not in the list gets a capital first letter.
QString KeywordSpelling(const QString &ALowerWord);
// A rule that is one keyword or one sub-rule (the date-time fields): the
// keyword token in its fixed spelling, or the sub-rule's node.
TvxOwned<TastNode> BuildSpelledKeyword(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// A constant: a number, NULL, a string, USER, RDB$DB_KEY, a typed literal
// (DATE '...') or a context value (CURRENT_DATE, LOCALTIME ...).
TvxOwned<TastNode> BuildConstant(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// EXTRACT "(" `extractField` FROM `expression` ")"
TvxOwned<TastNode> BuildExtractExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// A data type: a domain (`SQLTypeUser`) or the standard type's words in
// their fixed spellings, its length, precision and scale.
TvxOwned<TastNode> BuildSQLType(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

// --- statements ---------------------------------------------------------------------

// `subQueryExpression` { UNION [ ALL ] `subQueryExpression` } into the
// statement the caller made.
template <class G>
void FillQueryExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQueryExpressions *ATarget)
{
    static_assert(HasShape(G::queryExpression::Shape, "{ [ ] }"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetAll(false);
    ATarget->Add(std::move(first));
    while (r.Taken()) {
        r.Token(); // UNION
        const bool all = r.Taken();
        if (all)
            r.Token();
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(QStringLiteral("Union"));
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// OFFSET ... [ FETCH ... ] or FETCH ... alone (Firebird 3) into the
// statement's ResultOffset and FetchFirst.
template <class G>
void FillOffsetFetch(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubSelectStatement *AStatement)
{
    static_assert(HasShape(G::offsetFetchClause::Shape, "( kOffset [ ] | kFetch )"));
    TvxRuleReader r(AParser, ANode);
    if (r.Decision() == G::offsetFetchClause::kOffset) {
        AStatement->ResultOffset.Set(r.Node<TSQLResultOffsetClause>());
        if (r.Taken())
            AStatement->FetchFirst.Set(r.Node<TSQLFetchFirstClause>());
    } else {
        AStatement->FetchFirst.Set(r.Node<TSQLFetchFirstClause>());
    }
}

// The statement (ASemicolons) or a sub-query: [ WITH ] blocks [ ORDER BY ]
// [ ROWS | OFFSET / FETCH ] [ FOR UPDATE ], whichever of them the grammar
// has there.
template <class G>
TvxOwned<TastNode> BuildStatement(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, bool ASemicolons)
{
    // InterBase: no WITH, no ROWS in a sub-query; Firebird: WITH in both,
    // ROWS in both, or OFFSET / FETCH in its place (from 3.0).
    constexpr bool offsetFetch =
        HasShape(G::selectStatement::Shape, "{ } [ ] [ ] ( kEmpty | kRowsClause | kOffsetFetch ) [ ] { }");
    constexpr bool withClause = offsetFetch || HasShape(G::selectStatement::Shape, "{ } [ ] [ ] [ ] [ ] { }");
    static_assert(withClause || HasShape(G::selectStatement::Shape, "{ } [ ] [ ] [ ] { }"));
    constexpr bool subRows =
        offsetFetch ? HasShape(G::subSelectStatement::Shape, "[ ] [ ] ( kEmpty | kRowsClause | kOffsetFetch )")
                    : HasShape(G::subSelectStatement::Shape, "[ ] [ ] [ ]");
    static_assert(subRows || (!offsetFetch && HasShape(G::subSelectStatement::Shape, "[ ]")));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSubSelectStatement> st = ASemicolons ? TvxOwned<TSQLSubSelectStatement>(r.New<TSQLSelectStatement>())
                                                      : r.New<TSQLSubSelectStatement>();
    auto *extender = IBExtender<TIBSQLSelectStatementExtender>(st.get());
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    if constexpr (withClause || subRows)
        if (r.Taken())
            st->WithClause.Set(r.Node<TSQLWithClause>());
    FillQueryExpression<G>(AParser, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (ASemicolons || subRows) {
        bool rowsTaken = false;
        if constexpr (offsetFetch) {
            static_assert(G::selectStatement::kRowsClause == G::subSelectStatement::kRowsClause &&
                          G::selectStatement::kOffsetFetch == G::subSelectStatement::kOffsetFetch);
            const int way = r.Decision();
            if (way == G::selectStatement::kOffsetFetch)
                FillOffsetFetch<G>(AParser, r.Sub(), st.get());
            rowsTaken = way == G::selectStatement::kRowsClause;
        } else {
            rowsTaken = r.Taken();
        }
        if (rowsTaken) {
            TvxOwned<TSQLSubQueryRowsClause> rows = r.Node<TSQLSubQueryRowsClause>();
            if (extender)
                extender->Rows.Set(std::move(rows));
        }
    }
    if (ASemicolons) {
        if (r.Taken()) {
            TvxOwned<TIBSQLForUpdateClause> forUpdate = r.Node<TIBSQLForUpdateClause>();
            if (extender)
                extender->ForUpdate.Set(std::move(forUpdate));
        }
        while (r.Taken())
            r.Token();
    }
    return st;
}

// ROWS `expression` [ ( TO | BY ) `expression` ] [ PERCENT ] [ WITH TIES ]
// (InterBase) or ROWS `expression` [ TO `expression` ] (Firebird).
template <class G>
TvxOwned<TastNode> BuildRowsClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool percent = HasShape(G::rowsClause::Shape, "[ ( kTO | kBY ) ] [ ] [ ]");
    static_assert(percent || HasShape(G::rowsClause::Shape, "[ ]"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSubQueryRowsClause> rows = r.New<TSQLSubQueryRowsClause>();
    r.Token(); // ROWS
    rows->Count.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        if constexpr (percent)
            r.Decision(); // TO or BY: the same
        r.Token();
        rows->ToBy.Set(r.Node<TSQLExpressionItem>());
    }
    if constexpr (percent) {
        if (r.Taken()) {
            r.Token(); // PERCENT
            rows->Percent = true;
        }
        if (r.Taken()) {
            r.Token(); // WITH
            r.Token(); // TIES
            rows->WithTies = true;
        }
    }
    return rows;
}


// SELECT [ TRANSACTION name ] [ FIRST term [ SKIP term ] ] ( ε | ALL |
// DISTINCT ) `selectList` into the block the caller made.
template <class G>
void FillSelectClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQuerySelectExpression *ATarget)
{
    constexpr bool first = HasShape(G::selectClause::Shape, "[ ] [ [ ] ] ( kEmpty | kALL | kDISTINCT )");
    static_assert(first || HasShape(G::selectClause::Shape, "[ ] ( kEmpty | kALL | kDISTINCT )"));
    TvxRuleReader r(AParser, ANode);
    auto *extender = IBExtender<TIBSQLSubQuerySelectExpressionExtender>(ATarget);
    r.Token(); // SELECT
    if (r.Taken()) {
        r.Token(); // TRANSACTION
        TvxOwned<TastTokenIdentifier> name = r.Node<TastTokenIdentifier>();
        if (extender)
            extender->Transaction.Set(std::move(name));
    }
    if constexpr (first) {
        if (r.Taken()) {
            r.Token(); // FIRST
            TvxOwned<TSQLSubQueryFirstSkipClause> clause = r.New<TSQLSubQueryFirstSkipClause>();
            clause->Count.Set(r.Node<TSQLExpressionItem>());
            if (r.Taken()) {
                r.Token(); // SKIP
                clause->Skip.Set(r.Node<TSQLExpressionItem>());
            }
            if (extender)
                extender->First.Set(std::move(clause));
        }
    }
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

// The SELECT block: the select clause, FROM, WHERE, GROUP BY, HAVING and
// PLAN (InterBase: PLAN `planExpression`; Firebird: `planExpression`, which
// reads PLAN itself).
template <class G>
TvxOwned<TastNode> BuildQuerySpecification(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::querySpecification::Shape, "[ ] [ ] [ ] [ ] [ ]"));
    constexpr bool planKeyword = requires { G::planExpression::kEmpty; };
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    FillSelectClause<G>(AParser, r.Sub(), q.get());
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
        if constexpr (planKeyword)
            r.Token(); // PLAN
        TvxOwned<TastNodeWithList> plan = r.Node<TastNodeWithList>();
        if (auto *extender = IBExtender<TIBSQLSubQuerySelectExpressionExtender>(q.get()))
            extender->Plan.Set(std::move(plan));
    }
    return q;
}

template <class G>
TvxOwned<TastNode> BuildSelectItem(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::selectItem::Shape, "( kStar | kDbObject | kExpression [ [ ] ] )"));
    TvxRuleReader r(AParser, ANode);
    switch (r.Decision()) {
    case G::selectItem::kStar:
        r.Token(); // *
        return r.New<TSQLSelectItemAllColumns>();
    case G::selectItem::kDbObject: {
        TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
        item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // .*
        return item;
    }
    default: {
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            const bool as = r.Taken();
            if (as)
                r.Token();
            TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
            alias->AsKeyword = as;
            AnsiBuilders::FillAliasExpression<G>(AParser, r.Sub(), alias.get());
            item->Alias.Set(std::move(alias));
        }
        return item;
    }
    }
}

template <class G>
TvxOwned<TastNode> BuildOrderByItem(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool nulls = HasShape(G::orderByItem::Shape, "[ ( kASC | kDESC ) ] [ ( kFIRST | kLAST ) ]");
    static_assert(nulls || HasShape(G::orderByItem::Shape, "[ ( kASC | kDESC ) ]"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
    item->Expression.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        if (r.Decision() == G::orderByItem::kDESC)
            item->Sort = obDesc;
        r.Token();
    }
    if constexpr (nulls) {
        if (r.Taken()) {
            r.Token(); // NULLS
            item->NullOrdering = r.Decision() == G::orderByItem::kFIRST ? obnNullsFirst : obnNullsLast;
            r.Token();
        }
    }
    return item;
}

// --- FROM ---------------------------------------------------------------------------

// A bracketed join, a selectable procedure, a table or view and (Firebird
// from 2.0) a derived table; Firebird also names the columns of a derived
// table or a procedure after its alias.
template <class G>
TvxOwned<TastNode> BuildSubTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool derived = HasShape(G::subTableSource::Shape, "( kDerived [ [ ] ] | kGroup | kFunction [ [ ] ] | kObject [ ] )");
    static_assert(derived || HasShape(G::subTableSource::Shape, "( kLParen | kFunction [ ] | kObject [ ] )"));
    TvxRuleReader r(AParser, ANode);
    const int alternative = r.Decision();
    auto columnNames = [&r](TSQLFromSource *ASource) {
        if constexpr (derived) {
            if (r.Taken()) {
                r.Token(); // (
                ASource->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
                r.Token(); // )
            }
        }
    };
    if constexpr (derived) {
        if (alternative == G::subTableSource::kDerived) {
            r.Token(); // (
            TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
            query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token(); // )
            if (r.Taken()) {
                query->Alias.Set(r.Node<TSQLAliasObjectAlias>());
                columnNames(query.get());
            }
            return query;
        }
    }
    if (alternative == G::subTableSource::kObject) {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        if (r.Taken())
            object->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return object;
    }
    if (alternative == G::subTableSource::kFunction) {
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        function->Name.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // (
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        if (params->Count() > 0)
            function->Params.Set(std::move(params));
        r.Token(); // )
        if (r.Taken()) {
            function->Alias.Set(r.Node<TSQLAliasObjectAlias>());
            columnNames(function.get());
        }
        // A procedure called with empty brackets is written, and so read
        // back, as a plain name where the server takes no empty brackets:
        // the same source either way.
        if (!function->Params && !function->ColumnNamesList &&
            !TvxDialectAnswers::IsSupportEmptyBracketsInStoredProcs(AParser.SQLContext())) {
            TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
            object->FromObj.Set(function->Name.Extract());
            if (function->Alias)
                object->Alias.Set(function->Alias.Extract());
            return object;
        }
        return function;
    }
    r.Token(); // (
    TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
    AnsiBuilders::FillTableSource(AParser, r.Sub(), group.get());
    r.Token(); // )
    return group;
}

// "," source, or [ INNER | ( LEFT | RIGHT | FULL ) [ OUTER ] ] JOIN source
// [ joined sources ] ON condition; joined sources before the ON make a group
// with the source, which takes the join kind and the condition; in Firebird
// also CROSS JOIN source.
template <class G>
TvxOwned<TastNode> BuildJoinedTable(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    // Firebird 3: NATURAL [ INNER | ( LEFT | RIGHT | FULL ) [ OUTER ] ] JOIN.
    constexpr bool natural =
        HasShape(G::joinedTable::Shape, "( kComma | kQualified ( kEmpty | kINNER | kOuter ( kLEFT | kRIGHT | kFULL ) [ "
                                        "] ) [ { } ] | kCross | kNatural ( kNaturalPlain | kNaturalInner | kNaturalOuter "
                                        "( kNaturalLeft | kNaturalRight | kNaturalFull ) [ ] ) )");
    constexpr bool cross =
        natural || HasShape(G::joinedTable::Shape,
                            "( kComma | kQualified ( kEmpty | kINNER | kOuter ( kLEFT | kRIGHT | kFULL ) [ ] ) [ { } ] | kCross )");
    static_assert(cross || HasShape(G::joinedTable::Shape,
                                    "( kComma | kQualified ( kEmpty | kINNER | kOuter ( kLEFT | kRIGHT | kFULL ) [ ] ) [ { } ] )"));
    TvxRuleReader r(AParser, ANode);
    const int way = r.Decision();
    if (way == G::joinedTable::kComma) {
        r.Token(); // ,
        return r.Node<TSQLFromSource>();
    }
    if constexpr (natural) {
        if (way == G::joinedTable::kNatural) {
            r.Token(); // NATURAL
            TvxOwned<TSQLJoinKind> kind;
            switch (r.Decision()) {
            case G::joinedTable::kNaturalInner:
                r.Token(); // INNER
                kind = r.New<TSQLJoinKindInner>();
                break;
            case G::joinedTable::kNaturalOuter: {
                TvxOwned<TSQLJoinKindOuter> outer;
                switch (r.Decision()) {
                case G::joinedTable::kNaturalLeft: outer = r.New<TSQLJoinKindLeft>(); break;
                case G::joinedTable::kNaturalRight: outer = r.New<TSQLJoinKindRight>(); break;
                default: outer = r.New<TSQLJoinKindFull>(); break;
                }
                r.Token(); // LEFT, RIGHT or FULL
                if (r.Taken()) {
                    r.Token(); // OUTER
                    outer->Outer = true;
                }
                kind = std::move(outer);
                break;
            }
            default: {
                TvxOwned<TSQLJoinKindInner> inner = r.New<TSQLJoinKindInner>();
                inner->Inner = false; // NATURAL JOIN
                kind = std::move(inner);
                break;
            }
            }
            kind->Natural = true;
            r.Token(); // JOIN
            TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
            source->JoinKind.Set(std::move(kind));
            return source;
        }
    }
    if constexpr (cross) {
        if (way == G::joinedTable::kCross) {
            r.Token(); // CROSS
            r.Token(); // JOIN
            TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
            source->JoinKind.Set(r.New<TSQLJoinKindCross>());
            return source;
        }
    }
    TvxOwned<TSQLJoinKind> kind;
    switch (r.Decision()) {
    case G::joinedTable::kINNER:
        r.Token();
        kind = r.New<TSQLJoinKindInner>();
        break;
    case G::joinedTable::kOuter: {
        TvxOwned<TSQLJoinKindOuter> outer;
        switch (r.Decision()) {
        case G::joinedTable::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
        case G::joinedTable::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
        default: outer = r.New<TSQLJoinKindFull>(); break;
        }
        r.Token();
        if (r.Taken()) {
            r.Token(); // OUTER
            outer->Outer = true;
        }
        kind = std::move(outer);
        break;
    }
    default: {
        TvxOwned<TSQLJoinKindInner> inner = r.New<TSQLJoinKindInner>();
        inner->Inner = false; // a bare JOIN
        kind = std::move(inner);
        break;
    }
    }
    r.Token(); // JOIN
    TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
    if (r.Taken()) {
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        group->Add(std::move(source));
        group->Add(r.Node<TSQLFromSource>());
        while (r.Taken())
            group->Add(r.Node<TSQLFromSource>());
        source = std::move(group);
    }
    source->JoinKind.Set(std::move(kind));
    r.Token(); // ON
    source->JoinOn.Set(r.Node<TSQLExpressionItem>());
    return source;
}

// --- conditions ---------------------------------------------------------------------

// The predicates and terms of the family beyond the ANSI ones, for the shared
// BuildExpressionLogicalTerm: SINGULAR, [NOT] CONTAINING, [NOT] STARTING
// [WITH] and, in Firebird, IS [NOT] DISTINCT FROM and [NOT] SIMILAR TO.
template <class G>
struct TFamilyPredicates
{
    static TvxOwned<TastNode> Term(TvxRuleReader &r, int AAlternative)
    {
        if (AAlternative != G::expressionLogicalTerm::kSINGULAR)
            return nullptr;
        r.Token(); // SINGULAR
        r.Token(); // (
        TvxOwned<TSQLExpressionSingular> singular = r.New<TSQLExpressionSingular>();
        singular->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return singular;
    }

    static TvxOwned<TastNode> Predicate(TvxRuleReader &r, int ATail, TvxOwned<TSQLExpressionItem> ALeft)
    {
        auto readNot = [&r]() {
            const bool haveNot = r.Taken();
            if (haveNot)
                r.Token();
            return haveNot;
        };
        if (ATail == G::expressionLogicalTerm::kContaining) {
            TvxOwned<TSQLExpressionContaining> node = r.New<TSQLExpressionContaining>();
            node->LExpression.Set(std::move(ALeft));
            node->HaveNot = readNot();
            r.Token(); // CONTAINING
            node->RExpression.Set(r.Node<TSQLExpressionItem>());
            return node;
        }
        if (ATail == G::expressionLogicalTerm::kStarting) {
            TvxOwned<TSQLExpressionStarting> node = r.New<TSQLExpressionStarting>();
            node->LExpression.Set(std::move(ALeft));
            node->HaveNot = readNot();
            r.Token(); // STARTING
            node->HaveWith = r.Taken();
            if (node->HaveWith)
                r.Token();
            node->RExpression.Set(r.Node<TSQLExpressionItem>());
            return node;
        }
        if constexpr (requires { G::expressionLogicalTerm::kDistinct; }) {
            if (ATail == G::expressionLogicalTerm::kDistinct) {
                r.Token(); // IS
                TvxOwned<TSQLExpressionIsDistinctFrom> node = r.New<TSQLExpressionIsDistinctFrom>();
                node->LExpression.Set(std::move(ALeft));
                node->HaveNot = readNot();
                r.Token(); // DISTINCT
                r.Token(); // FROM
                node->RExpression.Set(r.Node<TSQLExpressionItem>());
                return node;
            }
        }
        if constexpr (requires { G::expressionLogicalTerm::kSimilar; }) {
            if (ATail == G::expressionLogicalTerm::kSimilar) {
                TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
                like->LExpression.Set(std::move(ALeft));
                like->HaveNot = readNot();
                r.Token(); // SIMILAR
                r.Token(); // TO
                like->LikeOperator = QStringLiteral("Similar To");
                like->Like.Set(r.Node<TSQLExpressionItem>());
                if (r.Taken()) {
                    r.Token(); // ESCAPE
                    like->Escape.Set(r.Node<TSQLExpressionItem>());
                }
                return like;
            }
        }
        return nullptr;
    }
};

// --- expressions --------------------------------------------------------------------

// A call: an aggregate when the name is one of the context's aggregates (or
// with "*"); ALL or DISTINCT before the arguments is kept for any function.
template <class G>
TvxOwned<TastNode> BuildSQLFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool builtIn =
        HasShape(G::SQLFunction::Shape, "( kBuiltInFunctionName | kQualifiedName ) ( kStar | kParameters [ ( kALL | kDISTINCT ) ] )");
    static_assert(builtIn || HasShape(G::SQLFunction::Shape, "( kStar | kParameters [ ( kALL | kDISTINCT ) ] )"));
    TvxRuleReader r(AParser, ANode);
    if constexpr (builtIn)
        r.Decision(); // built-in or qualified name
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    TvxOwned<TastNode> result;
    if (r.Decision() == G::SQLFunction::kStar) {
        r.Token(); // *
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        int quantifier = 0;
        if (r.Taken()) {
            quantifier = r.Decision() == G::SQLFunction::kDISTINCT ? 2 : 1;
            r.Token(); // ALL or DISTINCT
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // An aggregate's name takes the spelling of the dialect's lists (one
        // search of them); a built-in function's name the spelling of its
        // list, so a print reads back the same.
        TvxBaseSQLContext *context = AParser.SQLContext();
        const bool aggregate = AnsiBuilders::NormalizeIfAggregateName(context, name.get());
        const bool normalized = aggregate && context && context->SyntaxProvider();
        if (!normalized && vxExprServices::IsBuiltinFunctionName(context, name.get()))
            vxExprServices::BuiltinFunctionNormalize(context, name.get());
        // Empty brackets give a call no argument list, but an aggregate keeps
        // its empty one: without a list it prints as NAME(*), another call.
        if (params->Count() == 0 && !aggregate)
            params.reset();
        result = vxBuildQuantifiedCall(AParser.SQLContext(), std::move(name), std::move(params), aggregate, quantifier);
    }
    r.Token(); // )
    return result;
}

// The builders of every rule the InterBase and Firebird grammars write alike.
template <class G, class TForUpdate>
void RegisterIBFamilyBuilders(TvxRuleBuilders &ABuilders)
{
    using namespace AnsiBuilders;
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // Statements and blocks.
    reg("selectStatement", [](P &p, const N &n) { return BuildStatement<G>(p, n, true); });
    reg("subSelectStatement", [](P &p, const N &n) { return BuildStatement<G>(p, n, false); });
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression<G>(p, n, group.get());
        return group;
    });
    reg("subQueryExpression", BuildSubExpression, kHandsOn);
    reg("querySpecification", BuildQuerySpecification<G>);
    reg("selectClause", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause<G>(p, n, q.get());
        return q;
    });
    reg("rowsClause", BuildRowsClause<G>);
    reg("forUpdateClause", AnsiBuilders::BuildForUpdateClause<G, TForUpdate>);
    reg("selectList", BuildSelectList);
    reg("selectItem", BuildSelectItem<G>);
    reg("aliasExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        FillAliasExpression<G>(p, n, alias.get());
        return alias;
    });
    reg("orderByClause", BuildOrderByClause);
    reg("orderByItem", BuildOrderByItem<G>);
    reg("groupByList", BuildGroupByList);
    // FROM.
    reg("fromClause", BuildFromClause);
    reg("tableSource", BuildTableSource);
    reg("subTableSource", BuildSubTableSource<G>);
    reg("joinedTable", BuildJoinedTable<G>);
    reg("aliasObject", BuildAliasObject);
    reg("dbObject", BuildDottedName<TSQLDatabaseObject>);
    // Conditions.
    reg("expressionLogical", BuildLogicalChain<TSQLExpressionOr>, kHandsOn);
    reg("expressionAnd", BuildLogicalChain<TSQLExpressionAnd>, kHandsOn);
    reg("expressionNot", BuildExpressionNot<G>, Alternatives({G::expressionNot::kExpressionLogicalTerm}));
    reg("expressionLogicalTerm", BuildExpressionLogicalTerm<G, TFamilyPredicates<G>>,
        Alternatives({G::expressionLogicalTerm::kExpressionParameter}));
    reg("comparisonOperator", BuildComparisonOperator);
    reg("expressionCompWithSet", BuildExpressionCompWithSet<G>);
    // Expressions.
    reg("expression", BuildSubExpression, kHandsOn);
    reg("expressionAdd", BuildBinaryChain, kHandsOn);
    reg("expressionFactor", BuildBinaryChain, kHandsOn);
    reg("expressionUnary", BuildExpressionUnary<G>, Alternatives({G::expressionUnary::kExpressionTerm}));
    reg("expressionTerm", BuildExpressionTerm<G>,
        ~Alternatives({G::expressionTerm::kBrackets, G::expressionTerm::kDbColumn, G::expressionTerm::kSubQuery}));
    reg("expressionParameter", BuildExpressionParameter<G>);
    reg("expressionsList", BuildExpressionsList);
    reg("functionParametersList", BuildFunctionParametersList<G>);
    reg("constant", IBBuilders::BuildConstant);
    reg("stringLiteral", BuildStringLiteral);
    reg("identifier", BuildIdentifier<G>);
    reg("keywordAsIdentifier", BuildNothing);
    reg("dbColumn", BuildDottedName<TSQLObjectColumn>);
    reg("qualifiedName", BuildDottedName<TSQLQualifiedName>);
    reg("SQLFunction", IBBuilders::BuildSQLFunction<G>);
    reg("caseFunction", BuildCaseFunction<G>);
    reg("castFunction", BuildCastFunction);
    reg("extractExpression", IBBuilders::BuildExtractExpression);
    reg("odbcDateTime", BuildOdbcDateTime<G>);
    reg("odbcGuid", BuildOdbcGuid);
    reg("odbcStoredProcCall", BuildOdbcStoredProcCall<G>);
    reg("odbcFunCall", BuildOdbcFunCall);
    reg("extractField", BuildSpelledKeyword);
    reg("datetimeField", BuildSpelledKeyword);
    reg("timeZoneField", BuildSpelledKeyword);
    reg("nonSecondDatetimeField", BuildSpelledKeyword);
    reg("SQLTypeUser", BuildSQLTypeUser);
    reg("SQLType", IBBuilders::BuildSQLType);
}

} // namespace IBBuilders
