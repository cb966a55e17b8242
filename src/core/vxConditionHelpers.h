#pragma once
// Canonical shapes of conditions: no double negation, no NOT over an AND/OR
// group, no nested groups of the same kind, no brackets that carry no
// meaning, no comparisons of a condition with TRUE or FALSE.
//
// The routines work in place on nodes the caller owns: they free the nodes
// they drop and return the node that now stands for the condition.

#include <QString>

#include "core/vxASTTokens.h"

class TSQLExpressionItem;
class TSQLExpressionOperation;
class TSQLExpressionOperatorBinary;

// The first node below any chain of bracket nodes (ANode itself when it is
// not a bracket node); nothing is changed.
TSQLExpressionItem *UnwrapBrackets(TSQLExpressionItem *ANode);
// The same walk; when brackets were passed, the innermost bracket node's
// operand is detached and returned. The bracket nodes stay with the caller.
TSQLExpressionItem *ExtractFromBrackets(TSQLExpressionItem *ANode);
// UnwrapBrackets (ANode) when that is a binary operator, else nil.
TSQLExpressionOperatorBinary *UnwrapBinaryOperator(TSQLExpressionItem *ANode);
// True when both are nil, or both write the same SQL for the server (exact
// comparison, letter case counts). Both must belong to the same context.
bool IsSameExpressionSQL(TSQLExpressionItem *A, TSQLExpressionItem *B);
// The True of "c = True" made for a value c written alone as a condition
// ("WHERE c"; "WHERE NOT c" makes "c = False"): it prints as the keyword,
// and RemoveBooleanConstantComparisons always gives the bare value back.
class TastTokenConditionTruth : public TastTokenKeyword
{
    VX_AST_CLASS(TastTokenConditionTruth, TastTokenKeyword)
};
// "c = TRUE" becomes c and "c = FALSE" becomes NOT c, throughout the
// condition, when c is known to be a truth value: a condition, a parameter,
// or (where the dialect takes any expression as a truth value) a Boolean
// field of the catalog; and always when the TRUE or FALSE is a
// TastTokenConditionTruth. A number compared with TRUE is kept as written (2
// passes as a condition where 2 = TRUE fails). Returns the node that
// replaces AItem.
TSQLExpressionItem *RemoveBooleanConstantComparisons(TSQLExpressionItem *AItem);
// Removes double negation, pushes NOT into AND/OR groups, flattens nested
// groups of the same kind and strips needless brackets. Returns the node that
// replaces ANode; nil when the condition became empty.
TSQLExpressionItem *NormalizeLogicalExpression(TSQLExpressionItem *ANode);

// --- composing expressions in code
//
// Writers print "L op R" as they stand, so an operand that binds more loosely
// than its parent must carry brackets in the tree itself.

// How tightly a binary operator binds (higher binds tighter): "*" "/" "%",
// then "+" "-" "||", then the comparisons; -1 for any other text.
int OperatorPrecedence(const QString &AOperator);
// AOperand, or AOperand in a new bracket node when it would read otherwise
// as operand of AParentOperator (a binary operator's text; ARightSide: the
// right operand): a binary operator that binds more loosely, or as loosely on
// the right side (a - (b - c)); or a logical group, negation or predicate
// under an arithmetic operator or a comparison ((x OR y) = TRUE).
TSQLExpressionItem *BracketOperand(TSQLExpressionItem *AOperand, const QString &AParentOperator, bool ARightSide);
// Whether AOperand needs brackets to stand as an operand of AParent: under a
// binary operator as BracketOperand says; under a prefix or postfix operator
// (-x, x::t) any binary operation or condition; under a predicate (IS NULL,
// LIKE, IN, BETWEEN, ...) a condition or an operator of unknown binding.
// Bracket nodes and nil need none.
bool NeedsBracketsAsOperandOf(TSQLExpressionOperation *AParent, TSQLExpressionItem *AOperand, bool ARightSide);
// AOperand, or AOperand in a new bracket node when NeedsBracketsAsOperandOf
// says so.
TSQLExpressionItem *BracketOperandOf(TSQLExpressionOperation *AParent, TSQLExpressionItem *AOperand, bool ARightSide);
// A new binary operation "ALeft AOperator ARight" (taking both operands),
// with brackets added where BracketOperand needs them.
TSQLExpressionOperatorBinary *NewBinaryExpression(TSQLExpressionItem *ALeft, const QString &AOperator,
                                                  TSQLExpressionItem *ARight);
