#pragma once
// Shared rule builders: logical expressions and predicates (see
// vxAnsiBuilders.h).

#include "dialects/common/vxAnsiBuilders.h"

#include <type_traits>

namespace AnsiBuilders {

template <class G>
TvxOwned<TastNode> BuildExpressionNot(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::expressionNot::Shape, "( kNOT | kExpressionLogicalTerm )"));
    TvxRuleReader r(p, n);
    if (r.Decision() == G::expressionNot::kExpressionLogicalTerm)
        return r.Node<TSQLExpressionItem>();
    r.Token(); // NOT
    TvxOwned<TSQLExpressionNot> node = r.New<TSQLExpressionNot>();
    node->LExpression.Set(r.Node<TSQLExpressionItem>());
    return node;
}

// No predicates beyond the ANSI ones (BuildExpressionLogicalTerm).
struct TvxNoExtraPredicates
{
};

// A predicate (its left operand may be left out: the criteria of a column),
// EXISTS, and the alternatives that are a sub-rule of their own (a
// parameter; where the grammar has them an operand, OVERLAPS) or, in the
// grammars whose `expression` is no condition, a bracketed condition.
//
// A grammar with predicates or terms of its own (CONTAINING, SINGULAR ...)
// names a class TExtra with two static functions, called for every
// alternative this builder does not know:
//   TvxOwned<TastNode> Term(TvxRuleReader &r, int AAlternative)
//     a term of the rule other than a predicate (nil: its sub-rule's node);
//   TvxOwned<TastNode> Predicate(TvxRuleReader &r, int ATail, TvxOwned<TSQLExpressionItem> ALeft)
//     the tail of a predicate, after its left operand (nil when left out).
// The rule's shape is then the dialect's to check.
template <class G, class TExtra = TvxNoExtraPredicates>
TvxOwned<TastNode> BuildExpressionLogicalTerm(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    constexpr bool bracketed = requires { G::expressionLogicalTerm::kLParen; };
    constexpr bool extra = !std::is_same_v<TExtra, TvxNoExtraPredicates>;
    static_assert(extra || (bracketed ? HasShape(G::expressionLogicalTerm::Shape,
                                       "( kLParen | kPredicate ( kNoLeftOperand | kLeftOperand ) ( kEqual ( kTRUE | "
                                       "kFALSE ) | kComparisonOperator ( kExpression | kExpressionCompWithSet ) | kIS [ "
                                       "] | kLike [ ] [ ] | kBetween [ ] | kIn [ ] ( kSubSelectStatement | "
                                       "kExpressionsList ) ) | kEXISTS | kExpressionParameter )")
                            : HasShape(G::expressionLogicalTerm::Shape,
                                       "( kExpressionAdd | kPredicate ( kNoLeftOperand | kLeftOperand ) ( kEqual ( "
                                       "kTRUE | kFALSE ) | kComparisonOperator ( kExpressionAdd | "
                                       "kExpressionCompWithSet ) | kIS [ ] | kLike [ ] [ ] | kBetween [ ] | kIn [ ] ( "
                                       "kSubSelectStatement | kExpressionsList ) ) | kEXISTS | kExpressionOverlaps | "
                                       "kExpressionParameter )")));
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    if constexpr (bracketed) {
        if (alternative == G::expressionLogicalTerm::kLParen) {
            r.Token(); // (
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
            r.Token(); // )
            return brackets;
        }
    }
    if (alternative == G::expressionLogicalTerm::kEXISTS) {
        r.Token(); // EXISTS
        r.Token(); // (
        TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
        exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return exists;
    }
    if (alternative != G::expressionLogicalTerm::kPredicate) {
        if constexpr (extra)
            if (TvxOwned<TastNode> term = TExtra::Term(r, alternative))
                return term;
        return r.Node<TSQLExpressionItem>();
    }
    // A predicate; its left operand may be left out (criteria of a column).
    TvxOwned<TSQLExpressionItem> left;
    if (r.Decision() == G::expressionLogicalTerm::kLeftOperand)
        left = r.Node<TSQLExpressionItem>();
    switch (r.Decision()) {
    case G::expressionLogicalTerm::kEqual: {
        r.Token(); // =
        const bool isTrue = r.Decision() == G::expressionLogicalTerm::kTRUE;
        r.Token(); // TRUE or FALSE
        TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        constant->AddKeyword(isTrue ? QStringLiteral("True") : QStringLiteral("False"), false, kNewLine);
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(left));
        bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("=")));
        bin->RExpression.Set(std::move(constant));
        return bin;
    }
    case G::expressionLogicalTerm::kComparisonOperator: {
        TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(left));
        bin->OperatorObj.Set(std::move(op));
        r.Decision(); // expression or comparison with a set
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        return bin;
    }
    case G::expressionLogicalTerm::kIS: {
        r.Token(); // IS
        TvxOwned<TSQLExpressionIsNull> isNull = r.New<TSQLExpressionIsNull>();
        isNull->LExpression.Set(std::move(left));
        isNull->HaveNot = r.Taken();
        if (isNull->HaveNot)
            r.Token();
        r.Token(); // NULL
        return isNull;
    }
    case G::expressionLogicalTerm::kLike: {
        TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
        like->LExpression.Set(std::move(left));
        like->HaveNot = r.Taken();
        if (like->HaveNot)
            r.Token();
        r.Token(); // LIKE
        like->LikeOperator = QStringLiteral("Like");
        like->Like.Set(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            r.Token(); // ESCAPE
            like->Escape.Set(r.Node<TSQLExpressionItem>());
        }
        return like;
    }
    case G::expressionLogicalTerm::kBetween: {
        TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
        between->LExpression.Set(std::move(left));
        between->HaveNot = r.Taken();
        if (between->HaveNot)
            r.Token();
        r.Token(); // BETWEEN
        between->Min.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // AND
        between->Max.Set(r.Node<TSQLExpressionItem>());
        return between;
    }
    case G::expressionLogicalTerm::kIn: {
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        r.Token(); // IN
        r.Token(); // (
        TvxOwned<TSQLExpressionIn> in;
        if (r.Decision() == G::expressionLogicalTerm::kSubSelectStatement) {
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
    default:
        if constexpr (extra)
            return TExtra::Predicate(r, r.LastDecision(), std::move(left));
        return nullptr;
    }
}

template <class G>
TvxOwned<TastNode> BuildExpressionCompWithSet(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::expressionCompWithSet::Shape, "( kALL | kSOME | kANY )"));
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionCompWithSubQuery> comp = r.New<TSQLExpressionCompWithSubQuery>();
    switch (r.Decision()) {
    case G::expressionCompWithSet::kALL: comp->CompareType = cwsAll; break;
    case G::expressionCompWithSet::kSOME: comp->CompareType = cwsSome; break;
    default: comp->CompareType = cwsAny; break;
    }
    r.Token(); // ALL, SOME or ANY
    r.Token(); // (
    comp->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    return comp;
}

template <class G>
void RegisterConditionBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // A lone operand, a lone NOT-less term and the terms that are a sub-rule
    // of their own are their sub-rule's node.
    reg("expressionLogical", BuildLogicalChain<TSQLExpressionOr>, kHandsOn);
    reg("expressionAnd", BuildLogicalChain<TSQLExpressionAnd>, kHandsOn);
    reg("expressionNot", BuildExpressionNot<G>, Alternatives({G::expressionNot::kExpressionLogicalTerm}));
    uint64_t ownNode = Alternatives({G::expressionLogicalTerm::kPredicate, G::expressionLogicalTerm::kEXISTS});
    if constexpr (requires { G::expressionLogicalTerm::kLParen; })
        ownNode |= Alternatives({G::expressionLogicalTerm::kLParen});
    reg("expressionLogicalTerm", BuildExpressionLogicalTerm<G>, ~ownNode);
    reg("comparisonOperator", BuildComparisonOperator);
    reg("expressionCompWithSet", BuildExpressionCompWithSet<G>);
}

} // namespace AnsiBuilders
