/*
 * Rewrites trees of logical SQL conditions and composes new expressions with the brackets their
 * operators need. One rewrite turns comparisons with TRUE or FALSE into the bare operand or its
 * NOT; the other removes double NOTs, pushes NOT into groups and flattens nested AND/OR groups.
 * Both take over the node they are given and return the one to use instead, so a caller detaches
 * the node from its slot first and stores the result. The composing functions rank operators by
 * binding strength and add brackets from that rank and from whether the operand is logical.
 */
#include "core/vxConditionHelpers.h"

#include <QStringList>

#include <vector>

#include "core/vxASTExprServices.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "platform/FieldTypes.h"
#include "platform/Exception.h"

namespace {

// Does not look through brackets: a caller that also accepts a bracketed group passes the result
// of UnwrapBrackets.
TSQLExpressionLogicalCollection *AsCollection(TSQLExpressionItem *AItem)
{
    return dynamic_cast<TSQLExpressionLogicalCollection *>(AItem);
}

TSQLExpressionNot *AsNot(TSQLExpressionItem *AItem)
{
    return dynamic_cast<TSQLExpressionNot *>(AItem);
}

bool IsOrGroup(TSQLExpressionItem *AItem)
{
    return dynamic_cast<TSQLExpressionOr *>(UnwrapBrackets(AItem)) != nullptr;
}

// Replaces the bracketed operand at AIndex by what the brackets hold; the
// emptied bracket nodes are freed with the slot.
void StripBracketsAt(TSQLExpressionLogicalCollection *AGroup, int AIndex)
{
    TSQLExpressionItem *item = AGroup->Items(AIndex);
    if (!dynamic_cast<TSQLExpressionBrackets *>(item))
        return;
    if (!UnwrapBrackets(item))
        return; // empty brackets: nothing to take out
    // The content is detached before SetItems replaces the slot; otherwise it would be freed
    // together with its brackets.
    AGroup->SetItems(AIndex, ExtractFromBrackets(item));
}

// AND binds tighter than OR, so a AND (b OR c) must keep its brackets, while those in a AND (b =
// c) can go.
void StripAndGroup(TSQLExpressionLogicalCollection *AGroup)
{
    for (int i = 0; i < AGroup->Count(); ++i)
        if (AGroup->Items(i) && !IsOrGroup(AGroup->Items(i)))
            StripBracketsAt(AGroup, i);
}

// Under OR no operand needs its brackets: (a AND (b = c)) OR d becomes a AND b = c OR d.
void StripOrGroup(TSQLExpressionLogicalCollection *AGroup)
{
    for (int i = 0; i < AGroup->Count(); ++i) {
        if (!AGroup->Items(i))
            continue;
        StripBracketsAt(AGroup, i);
        // The slot is read again because the strip may have replaced its item, and an AND that was
        // bracketed until now may still hold bracketed operands.
        if (auto *andGroup = dynamic_cast<TSQLExpressionAnd *>(AGroup->Items(i)))
            StripAndGroup(andGroup);
    }
}

} // namespace

// Gives null for null and for empty brackets. Ownership does not change: the result still belongs
// to the innermost bracket node.
TSQLExpressionItem *UnwrapBrackets(TSQLExpressionItem *ANode)
{
    while (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(ANode))
        ANode = brackets->LExpression;
    return ANode;
}

// Detaches the content of the innermost brackets: for ((a)) it returns a and leaves the two
// emptied bracket nodes for the caller to free. A node without brackets is returned itself, so the
// caller must not free it in that case.
TSQLExpressionItem *ExtractFromBrackets(TSQLExpressionItem *ANode)
{
    TSQLExpressionBrackets *innermost = nullptr;
    while (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(ANode)) {
        innermost = brackets;
        ANode = brackets->LExpression;
    }
    if (innermost)
        return innermost->LExpression.Extract();
    return ANode;
}

TSQLExpressionOperatorBinary *UnwrapBinaryOperator(TSQLExpressionItem *ANode)
{
    return dynamic_cast<TSQLExpressionOperatorBinary *>(UnwrapBrackets(ANode));
}

// Compares the written SQL, not the meaning. Two nulls are equal, a null and a node are not. Both
// nodes must share one context, because a single builder of that context writes both.
bool IsSameExpressionSQL(TSQLExpressionItem *A, TSQLExpressionItem *B)
{
    if (!A && !B)
        return true;
    if (!A || !B)
        return false;
    VX_ASSERT(A->SQLContext() != nullptr && A->SQLContext() == B->SQLContext());
    TSQLBuilder *builder = A->SQLContext()->SQLBuilderExpressionForServer();
    return A->SimpleSQL(builder) == B->SimpleSQL(builder);
}

VX_AST_DEFINE_CLASS(TastTokenConditionTruth)

namespace {
// A column whose catalog field is a Boolean one.
bool IsBooleanField(TSQLExpressionItem *AItem)
{
    auto *column = dynamic_cast<TSQLExpressionColumn *>(UnwrapBrackets(AItem));
    // A column that is not bound to a catalog field counts as not Boolean.
    TvxMetadataField *field = column && column->Column ? column->Column->MetadataField() : nullptr;
    return field && field->FieldType() == vxplatform::ftBoolean;
}
} // namespace

// Takes over AItem, which must be non-null and held by no slot, since it may be deleted here. Only
// a constant on the right of "=" is recognised, and the operand that replaces a comparison is not
// searched in turn.
TSQLExpressionItem *RemoveBooleanConstantComparisons(TSQLExpressionItem *AItem)
{
    VX_ASSERT(AItem != nullptr);
    if (auto *group = AsCollection(AItem)) {
        // The items are taken from the end and appended again, each in time
        // independent of the list's length (a chain of many thousand ORs).
        std::vector<TSQLExpressionItem *> items;
        items.reserve(static_cast<size_t>(group->Count()));
        for (int i = group->Count() - 1; i >= 0; --i)
            items.push_back(group->Extract(i));
        // The list was filled from the end, so reading it backwards restores the order: a OR b OR
        // c is stored as c, b, a and appended again as a, b, c. Empty slots are dropped.
        size_t next = items.size();
        try {
            while (next > 0) {
                TSQLExpressionItem *item = items[--next];
                if (!item)
                    continue;
                if (TSQLExpressionItem *r = RemoveBooleanConstantComparisons(item))
                    group->Add(r);
            }
        } catch (...) {
            // The items not reached yet stay in the list.
            while (next > 0)
                if (TSQLExpressionItem *item = items[--next])
                    group->Add(item);
            throw;
        }
        return group;
    }
    if (AsNot(AItem) || dynamic_cast<TSQLExpressionBrackets *>(AItem)) {
        auto *single = static_cast<TSQLExpressionExpressionItem *>(AItem);
        // The operand leaves its slot before the recursion, which may delete it; the slot then
        // takes whatever replaced it.
        if (single->LExpression)
            single->LExpression.Set(RemoveBooleanConstantComparisons(single->LExpression.Extract()));
        return AItem;
    }
    auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(AItem);
    if (!binary || !binary->LExpression)
        return AItem;
    TSQLExpressionItem *left = binary->LExpression;
    if (binary->OperatorName() != QLatin1String("="))
        return AItem;
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(binary->RExpression.get());
    if (!constant || constant->Count() != 1)
        return AItem;
    auto *keyword = dynamic_cast<TastTokenKeyword *>(constant->Items(0));
    if (!keyword)
        return AItem;
    // "k = TRUE" and "k" differ for a number (2 passes as a condition, and
    // 2 = TRUE is false): a comparison written as such goes only where its
    // operand is known to be logical. One made for a bare value always goes.
    if (!dynamic_cast<TastTokenConditionTruth *>(keyword) && !left->IsLogical() &&
        !dynamic_cast<TSQLExpressionParameter *>(left) &&
        !(vxExprServices::IsUniversalExpressions(binary->SQLContext()) && IsBooleanField(left)))
        return AItem;
    const QString word = keyword->Token().toUpper();
    // Other keywords, such as NULL in x = NULL, leave the comparison as it is.
    if (word != QLatin1String("TRUE") && word != QLatin1String("FALSE"))
        return AItem;
    const bool isTrue = word == QLatin1String("TRUE");
    // The operand is detached first, because deleting the comparison frees whatever its slots
    // still hold. Then x = TRUE yields x, and x = FALSE yields NOT x.
    binary->LExpression.Extract();
    delete binary;
    if (isTrue)
        return left;
    return TSQLExpressionNot::Create(left->SQLContext(), left);
}

// Takes over ANode and returns its replacement, or null when no operand is left. Anything but a
// NOT or a group, bracketed or not, comes back unchanged. A top group left with one operand is
// still returned as a group.
TSQLExpressionItem *NormalizeLogicalExpression(TSQLExpressionItem *ANode)
{
    TSQLExpressionItem *top = UnwrapBrackets(ANode);
    if (!AsNot(top) && !AsCollection(top))
        return ANode;

    TSQLExpressionItem *node = ANode;

    // NOT NOT x -> x
    for (;;) {
        auto *outer = AsNot(UnwrapBrackets(node));
        if (!outer)
            break;
        auto *inner = AsNot(UnwrapBrackets(outer->LExpression));
        if (!inner)
            break;
        TSQLExpressionItem *operand = inner->LExpression.Extract();
        // With the operand taken out, this frees both NOTs and any brackets around them. The loop
        // then looks again, so NOT NOT NOT x ends as NOT x.
        delete node;
        node = operand;
        if (!node)
            return nullptr;
    }

    // NOT (a AND b) -> NOT a OR NOT b; NOT (a OR b) -> NOT a AND NOT b
    if (auto *notNode = AsNot(UnwrapBrackets(node))) {
        if (auto *group = AsCollection(UnwrapBrackets(notNode->LExpression))) {
            TSQLExpressionLogicalCollection *dual;
            if (dynamic_cast<TSQLExpressionAnd *>(group))
                dual = TSQLExpressionOr::Create(group->SQLContext());
            else
                dual = TSQLExpressionAnd::Create(group->SQLContext());
            // The operands move before the old NOT is deleted, because that also frees the group.
            // A NOT that now stands before an inner group is pushed further when the loop below
            // normalises that operand: NOT (a AND (b OR c)) becomes NOT a OR (NOT b AND NOT c).
            dual->TakeItemsFrom(group, true);
            delete node;
            node = dual;
        }
    }

    auto *collection = AsCollection(node);
    if (!collection)
        return node;

    // Flatten: normalise every operand; merge groups of the same kind (also
    // when bracketed: brackets around a group of the same kind carry no
    // meaning) and groups of at most one operand.
    for (int i = collection->Count() - 1; i >= 0; --i) {
        // Going from the end keeps the lower indexes valid while operands are inserted. In a AND
        // (b AND c) AND d, index 1 is replaced by b and c, d moves to 3, and index 0 is still a.
        TSQLExpressionItem *item = collection->Extract(i);
        if (!item)
            continue;
        auto *inner = AsCollection(UnwrapBrackets(item));
        if (item != inner && inner && &inner->ClassType() == &collection->ClassType()) {
            // The group is taken out first, so only the emptied brackets are deleted.
            TSQLExpressionItem *unwrapped = ExtractFromBrackets(item);
            delete item;
            item = unwrapped;
        }
        TSQLExpressionItem *r = NormalizeLogicalExpression(item);
        if (!r)
            continue;
        auto *sub = AsCollection(r);
        if (sub && (&sub->ClassType() == &collection->ClassType() || sub->Count() <= 1)) {
            int at = i;
            // Taking the first operand each time and advancing the target keeps their order; an
            // empty group simply disappears.
            while (sub->Count() > 0)
                collection->Insert(at++, sub->Extract(0));
            delete sub;
        } else {
            collection->Insert(i, r);
        }
    }
    if (collection->Count() == 0) {
        delete collection;
        return nullptr;
    }

    // Brackets go last, when the operands are final, because which ones may go depends on the kind
    // of this group.
    if (dynamic_cast<TSQLExpressionOr *>(collection))
        StripOrGroup(collection);
    else
        StripAndGroup(collection);
    return collection;
}

// ---------------------------------------------------------------------------
// Composing expressions

int OperatorPrecedence(const QString &AOperator)
{
    static const QStringList factors{QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("%")};
    static const QStringList terms{QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("||")};
    static const QStringList comparisons{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                         QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                         QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>")};
    const QString op = AOperator.trimmed();
    if (factors.contains(op))
        return 3;
    if (terms.contains(op))
        return 2;
    if (comparisons.contains(op))
        return 1;
    return -1;
}

namespace {

// Whether AOperand needs brackets under a binary operator of the given
// binding strength (-1: unknown).
bool NeedsBracketsUnderBinary(TSQLExpressionItem *AOperand, int AParent, bool ARightSide)
{
    if (auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(AOperand)) {
        const int own = OperatorPrecedence(binary->OperatorName());
        // An unknown operator is always bracketed. On the right side equal strength needs brackets
        // too: a - (b - c) has 2 against 2 and keeps them, while (a - b) - c can be written bare.
        // Under "*", a + b has 2 < 3 and is bracketed on either side.
        return own < 0 || (AParent >= 0 && (own < AParent || (ARightSide && own == AParent)));
    }
    // Groups, NOT and predicates (IS NULL, LIKE, IN, ...) bind more loosely
    // than every arithmetic operator and comparison.
    return AOperand->IsLogical() && AParent >= 0;
}

TSQLExpressionItem *InBrackets(TSQLExpressionItem *AOperand)
{
    TSQLExpressionBrackets *brackets = TSQLExpressionBrackets::Create(AOperand->SQLContext());
    brackets->LExpression.Set(AOperand);
    return brackets;
}

} // namespace

// Returns the operand itself or new brackets that own it, so the caller must have detached it and
// must use the result. Null and already bracketed operands pass through.
TSQLExpressionItem *BracketOperand(TSQLExpressionItem *AOperand, const QString &AParentOperator, bool ARightSide)
{
    if (!AOperand || dynamic_cast<TSQLExpressionBrackets *>(AOperand))
        return AOperand;
    if (!NeedsBracketsUnderBinary(AOperand, OperatorPrecedence(AParentOperator), ARightSide))
        return AOperand;
    return InBrackets(AOperand);
}

bool NeedsBracketsAsOperandOf(TSQLExpressionOperation *AParent, TSQLExpressionItem *AOperand, bool ARightSide)
{
    VX_ASSERT(AParent != nullptr);
    if (!AOperand || dynamic_cast<TSQLExpressionBrackets *>(AOperand))
        return false;
    if (auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(AParent))
        return NeedsBracketsUnderBinary(AOperand, OperatorPrecedence(binary->OperatorName()), ARightSide);
    const bool operandIsBinary = dynamic_cast<TSQLExpressionOperatorBinary *>(AOperand) != nullptr;
    // These bind tighter than any binary operator, so every binary or logical operand is
    // bracketed, as in -(a + b).
    if (dynamic_cast<TSQLExpressionOperatorPrefix *>(AParent) ||
        dynamic_cast<TSQLExpressionOperatorPrefixWithSpace *>(AParent) ||
        dynamic_cast<TSQLExpressionOperatorPostfix *>(AParent) || dynamic_cast<TSQLExpressionCastOperator *>(AParent))
        return operandIsBinary || AOperand->IsLogical();
    if (dynamic_cast<TSQLExpressionTypeCast *>(AParent))
        return false; // CAST(x AS t), CONVERT(...): the operand stands inside the call's brackets
    // For the remaining kinds of parent, a binary operand with a known operator stays bare unless
    // it is logical.
    if (operandIsBinary)
        return AOperand->IsLogical() ||
               OperatorPrecedence(static_cast<TSQLExpressionOperatorBinary *>(AOperand)->OperatorName()) < 0;
    return AOperand->IsLogical();
}

TSQLExpressionItem *BracketOperandOf(TSQLExpressionOperation *AParent, TSQLExpressionItem *AOperand, bool ARightSide)
{
    return NeedsBracketsAsOperandOf(AParent, AOperand, ARightSide) ? InBrackets(AOperand) : AOperand;
}

// Takes over both operands, which must be non-null and detached, and uses the context of the left
// one.
TSQLExpressionOperatorBinary *NewBinaryExpression(TSQLExpressionItem *ALeft, const QString &AOperator,
                                                  TSQLExpressionItem *ARight)
{
    VX_ASSERT(ALeft != nullptr && ARight != nullptr);
    TvxBaseSQLContext *context = ALeft->SQLContext();
    TSQLExpressionOperatorBinary *binary = TSQLExpressionOperatorBinary::Create(context);
    binary->OperatorObj.Set(TSQLOperator::Create(context, AOperator));
    binary->LExpression.Set(BracketOperand(ALeft, AOperator, false));
    // The side matters for equal strength: joining a - b and c - d with "-" gives a - b - (c - d).
    binary->RExpression.Set(BracketOperand(ARight, AOperator, true));
    return binary;
}
