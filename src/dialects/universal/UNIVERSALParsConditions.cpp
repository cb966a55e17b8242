// Builders of the universal grammar's logical expressions: OR, AND, NOT and
// the predicates (comparison, IS NULL, LIKE, BETWEEN, IN, EXISTS).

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

// Decision() is called for its effect on the reader, not for its answer: the choice of operator is
// a recorded decision that has to be stepped over before the token can be read. The node then
// takes its text from TokenText(), so one builder serves whichever operator was written.
TastNode *BuildComparisonOperator(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    r.Decision();
    return r.New<TSQLOperator>(r.TokenText()).release();
}

// The reader hands back decisions, tokens and sub-rules strictly in grammar order, so the calls in
// each builder below mirror the rule's text, and dropping or swapping one makes later reads return
// the wrong item. Nodes stay in TvxOwned until release() passes them to a parent node or to the
// caller.
void RegisterConditionBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilder ABuilder) {
        ABuilders.Register(QString::fromLatin1(ARule), std::move(ABuilder));
    };
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;

    // With a single operand no Or or And node is made and the operand's own node goes up
    // unchanged. a OR b OR c gives one flat TSQLExpressionOr with three entries, not nested pairs.
    reg("expressionLogical", BuildLogicalChain<TSQLExpressionOr>);
    reg("expressionAnd", BuildLogicalChain<TSQLExpressionAnd>);
    // Without NOT the term's node is passed through, so a TSQLExpressionNot exists just where the
    // keyword was written.
    reg("expressionNot", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        if (r.Decision() == G::expressionNot::kExpressionLogicalTerm)
            return r.Node<TSQLExpressionItem>().release();
        r.Token(); // NOT
        TvxOwned<TSQLExpressionNot> node = r.New<TSQLExpressionNot>();
        node->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        return node.release();
    });
    // Works in two stages. The first decision picks brackets, EXISTS, a parameter or a predicate,
    // and all but the predicate return from the first switch. A predicate goes on to read its
    // optional left operand and then a further decision for its kind.
    reg("expressionLogicalTerm", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::expressionLogicalTerm::kLParen: {
            r.Token(); // (
            // Grouping is kept as a node of its own, since the parenthesis tokens themselves are
            // only stepped over.
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>().release());
            r.Token(); // )
            return brackets.release();
        }
        case G::expressionLogicalTerm::kPredicate:
            break;
        case G::expressionLogicalTerm::kEXISTS: {
            r.Token(); // EXISTS
            r.Token(); // (
            TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
            exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
            r.Token(); // )
            return exists.release();
        }
        case G::expressionLogicalTerm::kExpressionParameter:
            return r.Node<TSQLExpressionItem>().release();
        default:
            return nullptr;
        }
        // A predicate; its left operand may be left out (criteria of a column).
        TvxOwned<TSQLExpressionItem> left;
        // When the operand is left out, left stays empty and the predicate node gets no
        // LExpression: a criterion such as > 5 becomes a binary operator with only its right side.
        if (r.Decision() == G::expressionLogicalTerm::kLeftOperand)
            left = r.Node<TSQLExpressionItem>();
        switch (r.Decision()) {
        case G::expressionLogicalTerm::kEqual: {
            r.Token(); // =
            // Read before the token is stepped over, because the decision tells TRUE from FALSE
            // and the token's text is not looked at. The constant is then spelled True or False
            // whatever case was typed.
            const bool isTrue = r.Decision() == G::expressionLogicalTerm::kTRUE;
            r.Token(); // TRUE or FALSE
            TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
            constant->AddKeyword(isTrue ? QStringLiteral("True") : QStringLiteral("False"), false, kNewLine);
            TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
            bin->LExpression.Set(left.release());
            bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("=")).release());
            bin->RExpression.Set(constant.release());
            return bin.release();
        }
        case G::expressionLogicalTerm::kComparisonOperator: {
            TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
            TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
            bin->LExpression.Set(left.release());
            bin->OperatorObj.Set(op.release());
            // Either alternative yields one expression node, so the answer is not needed. For a >
            // ALL (...) the right side is the node built by expressionCompWithSet.
            r.Decision(); // expression or comparison with a set
            bin->RExpression.Set(r.Node<TSQLExpressionItem>().release());
            return bin.release();
        }
        case G::expressionLogicalTerm::kIS: {
            r.Token(); // IS
            TvxOwned<TSQLExpressionIsNull> isNull = r.New<TSQLExpressionIsNull>();
            isNull->LExpression.Set(left.release());
            // NOT follows IS here, while in LIKE, BETWEEN and IN it comes before the keyword. Its
            // token must be consumed when present, or the next Token() would stop at NOT instead
            // of NULL.
            isNull->HaveNot = r.Taken();
            if (isNull->HaveNot)
                r.Token();
            r.Token(); // NULL
            return isNull.release();
        }
        case G::expressionLogicalTerm::kLike: {
            TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
            like->LExpression.Set(left.release());
            like->HaveNot = r.Taken();
            if (like->HaveNot)
                r.Token();
            r.Token(); // LIKE
            like->LikeOperator = QStringLiteral("Like");
            like->Like.Set(r.Node<TSQLExpressionItem>().release());
            // Without an ESCAPE part, Escape stays unset.
            if (r.Taken()) {
                r.Token(); // ESCAPE
                like->Escape.Set(r.Node<TSQLExpressionItem>().release());
            }
            return like.release();
        }
        case G::expressionLogicalTerm::kBetween: {
            TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
            between->LExpression.Set(left.release());
            between->HaveNot = r.Taken();
            if (between->HaveNot)
                r.Token();
            r.Token(); // BETWEEN
            between->Min.Set(r.Node<TSQLExpressionItem>().release());
            // This AND belongs to the BETWEEN rule and never reaches the expressionAnd builder: x
            // BETWEEN 1 AND 5 gives Min 1 and Max 5.
            r.Token(); // AND
            between->Max.Set(r.Node<TSQLExpressionItem>().release());
            return between.release();
        }
        case G::expressionLogicalTerm::kIn: {
            // Kept in a local because the node's class is known only after the opening
            // parenthesis, when the decision tells a subquery from a list of values.
            const bool haveNot = r.Taken();
            if (haveNot)
                r.Token();
            r.Token(); // IN
            r.Token(); // (
            TvxOwned<TSQLExpressionIn> in;
            if (r.Decision() == G::expressionLogicalTerm::kSubSelectStatement) {
                TvxOwned<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
                sub->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
                in = std::move(sub);
            } else {
                TvxOwned<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
                set->SetItems.Set(r.Node<TSQLExpressionsList>().release());
                in = std::move(set);
            }
            // Both kinds of IN share these base-class fields, so they are filled once here. a NOT
            // IN (1, 2) ends as a TSQLExpressionInSet with HaveNot true and two set items.
            in->LExpression.Set(left.release());
            in->HaveNot = haveNot;
            r.Token(); // )
            return in.release();
        }
        default:
            return nullptr;
        }
    });
    reg("comparisonOperator", BuildComparisonOperator);
    // Builds just the right side of a comparison. The left operand and the operator are attached
    // by the comparison case of expressionLogicalTerm.
    reg("expressionCompWithSet", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLExpressionCompWithSubQuery> comp = r.New<TSQLExpressionCompWithSubQuery>();
        switch (r.Decision()) {
        case G::expressionCompWithSet::kALL: comp->CompareType = cwsAll; break;
        case G::expressionCompWithSet::kSOME: comp->CompareType = cwsSome; break;
        default: comp->CompareType = cwsAny; break;
        }
        r.Token(); // ALL, SOME or ANY
        r.Token(); // (
        comp->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
        r.Token(); // )
        return comp.release();
    });
}

} // namespace UniversalBuilders
