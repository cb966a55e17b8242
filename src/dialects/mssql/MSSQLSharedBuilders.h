/*
 * Turns parsed rule nodes into syntax-tree nodes for query expressions, WITH clauses, column
 * names, predicates and function calls. Most builders walk their rule with a TvxRuleReader, whose
 * reads consume the rule in text order, so the sequence of Decision, Taken, Token and Node calls
 * must mirror the grammar rule exactly. The templates take the alternatives' constants from G and
 * compare the rule's shape in a static_assert, so a changed rule stops the build instead of
 * shifting the reads. Child nodes are built through the parser and moved into their parent, and
 * the finished node goes back to the caller as its owner.
 */
#pragma once
// Rule builders that the Transact-SQL grammars share: the MS SQL Server
// grammar and the Sybase grammar, which builds on it, write these rules alike
// (the Sybase grammar without MS SQL Server's additions, which the builders
// detect from the grammar's choices). Templates over the grammar's generated
// Choices; each checks the rule's shape at compile time.

#include "core/vxGrammarParser.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxQuantifiedCalls.h"

namespace MSSQLShared {

// Adds the parts to ATarget as a flat list in written order, each part carrying the operator that
// stands before it; no precedence between the operators is worked out here. For "a UNION ALL b
// EXCEPT c" the list becomes a (no operator), b (Union, all) and c (Except, not all).
template <class G>
void FillQueryExpression(TvxGrammarParser &p, const TvxConcreteNode &n, TSQLSubQueryExpressions *ATarget)
{
    static_assert(AnsiBuilders::HasShape(G::queryExpression::Shape, "{ ( kUNION [ ] | kEXCEPT | kINTERSECT ) }"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetAll(false);
    ATarget->Add(std::move(first));
    // One round per repetition of the braces in the shape: the operator has to be read before the
    // part it belongs to, so op and all wait in locals until that part exists.
    while (r.Taken()) {
        QString op = QStringLiteral("Union");
        bool all = false;
        switch (r.Decision()) {
        case G::queryExpression::kUNION:
            r.Token();
            // The optional ALL takes two reads: Taken tells whether it was written, and only then
            // is there a token to step over. Only UNION has this option, so all stays false for
            // the other two.
            all = r.Taken();
            if (all)
                r.Token();
            break;
        case G::queryExpression::kEXCEPT:
            r.Token();
            op = QStringLiteral("Except");
            break;
        // The shape leaves kINTERSECT as the only remaining alternative; a fourth operator in the
        // grammar would fail the static_assert before it could land here.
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

// The rule has at least one item, so the first is read outside the loop and each further round
// must step over its comma before reading an item. There is no G here, hence no shape check: these
// reads have to be kept in step with the grammar by hand.
inline TvxOwned<TastNode> BuildWithClause(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClause> clause = r.New<TSQLWithClause>();
    r.Token(); // WITH
    clause->Add(r.Node<TSQLWithClauseItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLWithClauseItem>());
    }
    return clause;
}

// [ [ [ [ [ id ] "." ] [ id ] "." ] [ id ] "." ] id "." ] ( id | IDENTITYCOL | ROWGUIDCOL ):
// the parts in reading order, a part left empty between dots as an empty name.
inline TvxOwned<TastNode> BuildDbColumn(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    // Walks the raw items instead of the reader's decisions, because the position of the dots
    // alone tells which parts were left empty. Each part goes in at index 0, so the column itself
    // ends up first and its outermost qualifier last. For "a..c" the list grows from [a] to
    // [empty, a] to [c, empty, a].
    TvxRuleReader r(p, n);
    TvxOwned<TSQLObjectColumn> column = r.New<TSQLObjectColumn>();
    // True when a name has been read since the last dot. A dot that finds it false has nothing in
    // front of it, so an empty name is inserted to keep the later parts at their right distance
    // from the column.
    bool pending = false;
    const auto items = n.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const TvxConcreteNode::TItem &item = items[i];
        if (!item.IsToken()) {
            column->Insert(0, p.Build(*item.Node));
            pending = true;
            continue;
        }
        const TvxToken *token = p.GetScanner()->GetToken(item.TokenIndex);
        if (token->val() == QLatin1String(".")) {
            if (!pending)
                column->Insert(0, r.New<TastTokenIdentifier>(QString(), false));
            pending = false;
            continue;
        }
        // IDENTITYCOL or ROWGUIDCOL
        const bool identity = token->val().compare(QLatin1String("identitycol"), Qt::CaseInsensitive) == 0;
        // A token that is no dot can only be one of the two column words, so whatever is not
        // IDENTITYCOL is taken as ROWGUIDCOL. The keyword gets a fixed spelling, whatever letter
        // case was typed.
        column->Insert(
            0, r.New<TastTokenKeyword>(identity ? QStringLiteral("IdentityCol") : QStringLiteral("RowGUIDCol")));
        pending = true;
    }
    return column;
}

// Builds one predicate or operand of a logical expression. The left operand, when there is one, is
// read first and then moved into whichever node the operator calls for, so each branch may use it
// once only.
template <class G>
TvxOwned<TastNode> BuildExpressionLogicalTerm(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    using L = typename G::expressionLogicalTerm;
    // MS SQL Server adds the full-text predicates CONTAINS and FREETEXT.
    constexpr bool fullText = requires
    {
        L::kFullText;
    };
    // A grammar without kFullText may match the shorter shape; one that has it must match the full
    // shape, so full-text support cannot be half present.
    static_assert(
        AnsiBuilders::HasShape(
            L::Shape, "( kLParen | kPredicate ( kNoLeftOperand | kLeftOperand ) ( kEqual ( kTRUE | kFALSE ) | "
                      "kComparisonOperator ( kExpression | kExpressionCompWithSet ) | kIS [ ] ( kIsNull | kIsFalse | "
                      "kIsTrue | kIsUnknown ) | kLike [ ] [ ] | kBetween [ ] | kIn [ ] ( kSubSelectStatement | "
                      "kExpressionsList ) ) | kEXISTS | kFullText ( kCONTAINS | kFREETEXT ) ( kDbColumn | kStar ) | "
                      "kExpressionParameter )") ||
        (!fullText &&
         AnsiBuilders::HasShape(
             L::Shape, "( kLParen | kPredicate ( kNoLeftOperand | kLeftOperand ) ( kEqual ( kTRUE | kFALSE ) | "
                       "kComparisonOperator ( kExpression | kExpressionCompWithSet ) | kIS [ ] ( kIsNull | kIsFalse | "
                       "kIsTrue | kIsUnknown ) | kLike [ ] [ ] | kBetween [ ] | kIn [ ] ( kSubSelectStatement | "
                       "kExpressionsList ) ) | kEXISTS | kExpressionParameter )")));
    // Peeks with a temporary reader, so the first decision is not consumed for the branches below.
    // Each branch starts a reader of its own and must call Decision again to step past it.
    const int alternative = TvxRuleReader(p, n).Decision();
    // It has to be "if constexpr": in a grammar without the full-text alternative the names
    // L::kFullText and L::kCONTAINS do not exist, and the discarded branch is never instantiated.
    if constexpr (fullText) {
        if (alternative == L::kFullText) {
            TvxRuleReader r(p, n);
            r.Decision();
            TvxOwned<TSQLExpressionFulltextSearchItem> item = r.New<TSQLExpressionFulltextSearchItem>();
            const bool contains = r.Decision() == L::kCONTAINS;
            r.Token();
            item->FunctionName.Set(
                r.New<TastTokenKeyword>(contains ? QStringLiteral("Contains") : QStringLiteral("FreeText")));
            r.Token(); // (
            // For CONTAINS(*, 'x') the star is only stepped over and Column stays unset, which is
            // how the node tells it from a named column.
            if (r.Decision() == L::kDbColumn)
                item->Column.Set(r.Node<TSQLObjectColumn>());
            else
                r.Token(); // *
            r.Token();     // ,
            item->What.Set(r.Node<TastToken>());
            r.Token(); // )
            return item;
        }
    }
    if (alternative != L::kPredicate) {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case L::kLParen: {
            r.Token();
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
            r.Token();
            return brackets;
        }
        case L::kEXISTS: {
            // Steps over EXISTS and then over the opening bracket.
            r.Token();
            r.Token();
            TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
            exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token();
            return exists;
        }
        default: return r.Node<TSQLExpressionItem>();
        }
    }
    // With kNoLeftOperand, left stays null and is passed on as an empty LExpression, so the nodes
    // made below can lack a left side.
    TvxRuleReader r(p, n);
    r.Decision(); // predicate
    TvxOwned<TSQLExpressionItem> left;
    if (r.Decision() == L::kLeftOperand)
        left = r.Node<TSQLExpressionItem>();
    switch (r.Decision()) {
    // "a = TRUE" becomes an ordinary binary operator whose right side is a constant holding the
    // keyword, so it has the same node type as any other comparison.
    case L::kEqual: {
        r.Token(); // =
        const bool isTrue = r.Decision() == L::kTRUE;
        r.Token();
        TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        constant->AddKeyword(isTrue ? QStringLiteral("True") : QStringLiteral("False"), false, AnsiBuilders::kNewLine);
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(left));
        bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("=")));
        bin->RExpression.Set(std::move(constant));
        return bin;
    }
    case L::kComparisonOperator: {
        TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(left));
        bin->OperatorObj.Set(std::move(op));
        // The decision between a plain expression and a comparison with a set is read only to move
        // past it: both alternatives are built as a TSQLExpressionItem.
        r.Decision();
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        return bin;
    }
    case L::kIS: {
        r.Token(); // IS
        // NOT comes before the word that selects the node class, so it is remembered here and
        // stored once the node exists.
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        TvxOwned<TSQLExpressionIs> is;
        switch (r.Decision()) {
        case L::kIsFalse: is = r.New<TSQLExpressionIsFalse>(); break;
        case L::kIsTrue: is = r.New<TSQLExpressionIsTrue>(); break;
        case L::kIsUnknown: is = r.New<TSQLExpressionIsUnknown>(); break;
        default: is = r.New<TSQLExpressionIsNull>(); break;
        }
        r.Token();
        is->LExpression.Set(std::move(left));
        is->HaveNot = haveNot;
        return is;
    }
    case L::kLike: {
        TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
        like->LExpression.Set(std::move(left));
        like->HaveNot = r.Taken();
        if (like->HaveNot)
            r.Token();
        r.Token(); // LIKE
        like->LikeOperator = QStringLiteral("Like");
        like->Like.Set(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            r.Token();
            like->Escape.Set(r.Node<TSQLExpressionItem>());
        }
        return like;
    }
    case L::kBetween: {
        TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
        between->LExpression.Set(std::move(left));
        // NOT precedes BETWEEN, so the flag is read before the keyword. The token between Min and
        // Max is the AND of the range and does not belong to a logical AND.
        between->HaveNot = r.Taken();
        if (between->HaveNot)
            r.Token();
        r.Token();
        between->Min.Set(r.Node<TSQLExpressionItem>());
        r.Token();
        between->Max.Set(r.Node<TSQLExpressionItem>());
        return between;
    }
    // For "x NOT IN (1, 2)" the reads are NOT, IN, the opening bracket, the list and the closing
    // bracket. A subquery and a list give different classes, both handled as TSQLExpressionIn from
    // there on, where the left side and NOT are set.
    default: { // IN
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        r.Token(); // IN
        r.Token(); // (
        TvxOwned<TSQLExpressionIn> in;
        if (r.Decision() == L::kSubSelectStatement) {
            TvxOwned<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
            sub->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            in = std::move(sub);
        } else {
            TvxOwned<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
            set->SetItems.Set(r.Node<TSQLExpressionsList>());
            in = std::move(set);
        }
        in->LExpression.Set(std::move(left));
        in->HaveNot = haveNot;
        r.Token(); // )
        return in;
    }
    }
}

// Chooses the node by the quantifier and the name: sum(a) gives an aggregate, SUM(ALL a) an
// aggregate that keeps its ALL, f(DISTINCT a) an aggregate even for an unknown f, f(ALL a) a list
// of nodes, and f(a) a plain function.
template <class G>
TvxOwned<TastNode> BuildSQLFunction(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    // MS SQL Server names a few functions by keywords of their own (LEFT, COALESCE ...).
    constexpr bool builtIn =
        AnsiBuilders::HasShape(G::SQLFunction::Shape, "( kBuiltInFunctionName | kQualifiedName ) ( "
                                                      "kStar | kParameters ( kEmpty | kALL | kDISTINCT ) )");
    static_assert(builtIn || AnsiBuilders::HasShape(G::SQLFunction::Shape,
                                                    "( kStar | kParameters ( kEmpty | kALL | kDISTINCT ) )"));
    TvxRuleReader r(p, n);
    // Only the grammar with built-in names has this decision. Its value is not needed, since both
    // alternatives build a TSQLQualifiedName, but leaving it unread would put every later read one
    // step off.
    if constexpr (builtIn)
        r.Decision(); // a built-in name or a qualified one
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    if (r.Decision() == G::SQLFunction::kStar) {
        r.Token(); // *
        r.Token(); // )
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        return aggregate;
    }
    const int quantifier = r.Decision();
    if (quantifier != G::SQLFunction::kEmpty)
        r.Token(); // ALL or DISTINCT
    TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
    r.Token(); // )
    // Taken before params is moved away. The list may be missing or present without items, and
    // both count as empty.
    const bool empty = !params || params->Count() == 0;
    // The call may change the name in place as well as answer, so it must run before name is moved
    // into a node.
    const bool aggregateName = AnsiBuilders::NormalizeIfAggregateName(p.SQLContext(), name.get());
    // A quantifier is kept for any function: DISTINCT changes what the call
    // returns, whether or not the name is a known aggregate.
    if (aggregateName || quantifier == G::SQLFunction::kDISTINCT) {
        // An ALL that was written is kept too (SUM(ALL a)).
        TvxOwned<TSQLExpressionAggregate> aggregate =
            quantifier == G::SQLFunction::kALL
                ? TvxOwned<TSQLExpressionAggregate>(r.New<TSQLExpressionAggregateAll>())
                : r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        // An empty argument list stays one: without a list the aggregate
        // prints "*" (count() is no count(*)).
        aggregate->Params.Set(params ? std::move(params) : r.New<TSQLExpressionsList>());
        aggregate->Prefix = quantifier == G::SQLFunction::kDISTINCT ? ppDistinct : ppAll;
        return aggregate;
    }
    if (quantifier == G::SQLFunction::kALL && !empty) {
        // f(ALL a) of a function that is no aggregate: written back as read.
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
        items->AddNode(std::move(name), false, AnsiBuilders::kNewLine);
        items->AddSymbol(QStringLiteral("("), false, AnsiBuilders::kNewLine);
        items->AddKeyword(QStringLiteral("All"), false, AnsiBuilders::kNewLine);
        items->AddSpace(AnsiBuilders::kNewLine);
        for (int i = 0; i < params->Count(); ++i) {
            if (i > 0) {
                items->AddSymbol(QStringLiteral(","), false, AnsiBuilders::kNewLine);
                items->AddSpace(AnsiBuilders::kNewLine);
            }
            // The items are cloned because params keeps owning its own; the clones belong to the
            // new list.
            items->AddNode(params->Items(i)->Clone(p.SQLContext()), false, AnsiBuilders::kNewLine);
        }
        items->AddSymbol(QStringLiteral(")"), false, AnsiBuilders::kNewLine);
        TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
        node->Items.Set(std::move(items));
        return node;
    }
    // A built-in function's name as the dialect's list spells it, as the
    // printer writes it.
    if (p.SQLContext() && p.SQLContext()->SyntaxProvider() && p.SQLContext()->IsNameOfBuiltinFunction(name.get()))
        p.SQLContext()->BuiltinFunctionNormalize(name.get());
    TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
    function->Name.Set(std::move(name));
    // A call without arguments leaves Params unset, unlike the aggregate above, which always gets
    // a list.
    if (!empty)
        function->Params.Set(std::move(params));
    return function;
}

} // namespace MSSQLShared
