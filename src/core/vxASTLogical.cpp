/*
 * Writes bracketed conditions and AND and OR groups as SQL text, and splits a condition from its
 * left operand. The cosmetic writers call each other down the tree: Level grows with nesting and
 * limits the "topmost" line breaks, while parenWritten tells a node that a bracket pair already
 * stands around it. For the split, FindExpressionItem walks down to an operation and reports its
 * left operand in ei. RemoveLExpression then empties the operands that match a given expression,
 * and RestoreLExpression fills empty ones with clones. FindExpressionItem returns the node that
 * now belongs in the place of the one called, so parents detach a child before asking it and store
 * whatever comes back.
 */
#include "core/vxASTLogical.h"

#include "core/vxConditionHelpers.h"
#include "core/vxSQLContext.h"

VX_AST_DEFINE_CLASS(TSQLExpressionLogicalCollection)
VX_AST_DEFINE_CLASS(TSQLExpressionAnd)
VX_AST_DEFINE_CLASS(TSQLExpressionOr)

namespace {

// True for AND and OR groups alike. A null item gives false, since dynamic_cast of a null pointer
// yields null.
bool IsCollection(TSQLExpressionItem *AItem)
{
    return dynamic_cast<TSQLExpressionLogicalCollection *>(AItem) != nullptr;
}

bool IsBrackets(TSQLExpressionItem *AItem)
{
    return dynamic_cast<TSQLExpressionBrackets *>(AItem) != nullptr;
}

// A line break when ANewLine, else a space of new-line index 1.
void BreakOrSpace(TSQLBuilder *Builder, bool ANewLine)
{
    if (ANewLine)
        Builder->NewLine();
    else
        Builder->Space(1);
}

} // namespace

// ---------------------------------------------------------------------------
// Brackets, NOT and operations as parts of a condition

void TSQLExpressionBrackets::BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                                              TSQLBuilderConditionFormat *Format, int Level, bool parenWritten)
{
    Q_UNUSED(parenWritten);
    // An explicit bracket pair is always written.
    const int indent = Format->IndentNestedConditions();
    Builder->WriteSymbol(QStringLiteral("("));
    if (indent > 0)
        Builder->AddIndent(indent, -1);
    // Level + 1 keeps topmost-only line breaks out of the brackets, and true stops a group inside
    // from adding a second optional pair.
    if (LExpression)
        LExpression->BuildSQLCosmetic(Builder, SelectFormat, Format, Level + 1, true);
    if (indent > 0)
        Builder->EndIndent();
    Builder->WriteSymbol(QStringLiteral(")"));
}

// Brackets have no left operand of their own, so removing and restoring go straight to the
// enclosed condition.
void TSQLExpressionBrackets::RemoveLExpression(TSQLExpressionItem *e)
{
    if (LExpression)
        LExpression->RemoveLExpression(e);
}

void TSQLExpressionBrackets::RestoreLExpression(TSQLExpressionItem *e)
{
    if (LExpression)
        LExpression->RestoreLExpression(e);
}

TSQLExpressionItem *TSQLExpressionBrackets::FindExpressionItem(TSQLExpressionItem *&ei)
{
    // Cleared before anything else, so that the caller reads null when no operation is found
    // below.
    ei = nullptr;
    if (!LExpression)
        return this;
    // The operand may free itself or be wrapped: take it out first.
    TSQLExpressionItem *operand = LExpression.Extract();
    TSQLExpressionItem *r;
    try {
        r = operand->FindExpressionItem(ei);
    } catch (...) {
        // Puts the operand back under this node's ownership before the exception goes on, so the
        // tree stays whole.
        LExpression.Set(operand);
        throw;
    }
    // The result can be another node than the one taken out: a NOT that is absorbed by its
    // comparison returns that comparison.
    LExpression.Set(r);
    return this;
}

void TSQLExpressionNot::RemoveLExpression(TSQLExpressionItem *e)
{
    if (LExpression)
        LExpression->RemoveLExpression(e);
}

void TSQLExpressionNot::RestoreLExpression(TSQLExpressionItem *e)
{
    if (LExpression)
        LExpression->RestoreLExpression(e);
}

// The caller must go on with the returned pointer: this NOT may delete itself and hand back the
// comparison that replaces it. If the operand's search yields a new "x = True", the result is "x =
// False" with no NOT around it.
TSQLExpressionItem *TSQLExpressionNot::FindExpressionItem(TSQLExpressionItem *&ei)
{
    ei = nullptr;
    if (!LExpression)
        return this;
    TSQLExpressionItem *old = LExpression.Extract();
    TSQLExpressionItem *r;
    try {
        r = old->FindExpressionItem(ei);
    } catch (...) {
        LExpression.Set(old);
        throw;
    }
    LExpression.Set(r);
    // The operand kept its place, so there is nothing to absorb. For a NOT over "x = 5" the NOT
    // stays and ei is x.
    if (r == old)
        return this;
    // Only an "=" against a constant made of a single keyword can take over the negation; each
    // other shape keeps the NOT around it.
    auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(r);
    if (!binary || !binary->OperatorObj || binary->OperatorObj->OperatorName != QLatin1String("="))
        return this;
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(binary->RExpression.get());
    if (!constant || constant->Count() != 1)
        return this;
    auto *keyword = dynamic_cast<TastTokenKeyword *>(constant->Items(0));
    if (!keyword)
        return this;
    if (keyword->Token() == QLatin1String("True"))
        keyword->SetToken(QStringLiteral("False"));
    else if (keyword->Token() == QLatin1String("False"))
        keyword->SetToken(QStringLiteral("True"));
    else {
        // Neither True nor False: the keyword has no opposite to swap in, so the NOT stays and no
        // left operand is reported.
        ei = nullptr;
        return this;
    }
    // The comparison absorbs the NOT.
    LExpression.Extract();
    // The comparison has been extracted by now, so deleting the NOT does not free it. No member
    // may be touched after this line.
    delete this;
    return r;
}

void TSQLExpressionOperation::RemoveLExpression(TSQLExpressionItem *e)
{
    // A match leaves the operand empty, and that empty slot is what RestoreLExpression later looks
    // for.
    if (IsSameExpressionSQL(LExpression, e)) {
        LExpression.Set(nullptr);
        return;
    }
    // The brackets that restoring put around the operand go with it.
    auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(LExpression.get());
    // Brackets go only if this operation needs them around that operand, the same case in which
    // restoring adds them. Other brackets stay, and the operand with them.
    if (e && brackets && brackets->LExpression && IsSameExpressionSQL(brackets->LExpression, e) &&
        NeedsBracketsAsOperandOf(this, brackets->LExpression, false))
        LExpression.Set(nullptr);
}

void TSQLExpressionOperation::RestoreLExpression(TSQLExpressionItem *e)
{
    // Bracketed where the operand binds more loosely than the operation:
    // "(x Or y) = True", not "x Or y = True".
    if (!LExpression && e)
        LExpression.Set(BracketOperandOf(this, e->Clone(SQLContext()), false));
}

TSQLExpressionItem *TSQLExpressionOperation::FindExpressionItem(TSQLExpressionItem *&ei)
{
    // The pointer is lent: the operation still owns the operand. It is null when the operand has
    // already been removed.
    ei = LExpression;
    return this;
}

void TSQLExpressionOperatorBinary::RestoreLExpression(TSQLExpressionItem *e)
{
    // The left operand is filled first, then the expression is passed on to the right side, so
    // that operations nested there can fill their empty operands too.
    inherited::RestoreLExpression(e);
    if (RExpression)
        RExpression->RestoreLExpression(e);
}

// ---------------------------------------------------------------------------
// TSQLExpressionLogicalCollection

void TSQLExpressionLogicalCollection::RemoveLExpression(TSQLExpressionItem *e)
{
    for (int i = 0; i < Count(); ++i)
        if (TSQLExpressionItem *item = Items(i))
            item->RemoveLExpression(e);
}

void TSQLExpressionLogicalCollection::RestoreLExpression(TSQLExpressionItem *e)
{
    // Each operation with an empty operand makes its own clone of e, so the items share no nodes
    // and the caller keeps e.
    for (int i = 0; i < Count(); ++i)
        if (TSQLExpressionItem *item = Items(i))
            item->RestoreLExpression(e);
}

TSQLExpressionItem *TSQLExpressionLogicalCollection::FindExpressionItem(TSQLExpressionItem *&ei)
{
    ei = nullptr;
    // An empty group, or one whose first item is null, reports no operand and stays as it is.
    if (Count() == 0 || !Items(0))
        return this;
    TSQLExpressionItem *first = Extract(0);
    TSQLExpressionItem *r = nullptr;
    try {
        r = first->FindExpressionItem(ei);
    } catch (...) {
        Insert(0, first);
        throw;
    }
    // The item or its replacement goes back to index 0, so the order of the conditions does not
    // change.
    Insert(0, r);
    return this;
}

void TSQLExpressionLogicalCollection::TakeItemsFrom(TSQLExpressionLogicalCollection *Source, bool AddNot)
{
    // Source must be another group: with Source equal to this, each extracted item would be added
    // back and the loop would never end.
    VX_ASSERT(Source != nullptr && Source != this);
    if (Extender() && Source->Extender())
        Extender()->Assign(Source->Extender());
    while (Source->Count() > 0) {
        // Taking from the front keeps the order: a, b moved into a group holding x gives x, a, b,
        // or x, Not a, Not b with AddNot. The joining operator is that of the receiving group, so
        // Not (a Or b) is kept by moving the items of the OR into an AND.
        TSQLExpressionItem *item = Source->Extract(0);
        if (AddNot)
            item = TSQLExpressionNot::Create(SQLContext(), item);
        Add(item);
    }
}

// ---------------------------------------------------------------------------
// AND

void TSQLExpressionAnd::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) {
            Builder->Space(1);
            Builder->WriteKeyword(QStringLiteral("And"));
            Builder->Space(1);
        }
        TSQLExpressionItem *item = Items(i);
        if (!item)
            continue;
        // An OR operand is bracketed so that the text keeps the tree's meaning.
        const bool orOperand = dynamic_cast<TSQLExpressionOr *>(item) != nullptr;
        // Items a and Or(b, c) give "a And (b Or c)". An OR held in a TSQLExpressionBrackets node
        // is not matched here, as that node writes its own pair.
        if (orOperand)
            Builder->WriteSymbol(QStringLiteral("("));
        item->BuildSQL(Builder, Format);
        if (orOperand)
            Builder->WriteSymbol(QStringLiteral(")"));
    }
}

void TSQLExpressionAnd::BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                                         TSQLBuilderConditionFormat *Format, int Level, bool parenWritten)
{
    // A lone item at the top is written as if it were the whole condition: And(Or(a, b)) gives "a
    // Or b" without brackets, and the OR still counts as topmost for its line breaks.
    if (Level == 0 && Count() == 1) {
        if (TSQLExpressionItem *item = Items(0))
            item->BuildSQLCosmetic(Builder, SelectFormat, Format, 0, false);
        return;
    }
    const TSQLBuilderConditionFormatNL nb = Format->NewLineBefore();
    const TSQLBuilderConditionFormatNL na = Format->NewLineAfter();
    const int indent = Format->IndentNestedConditions();
    auto operand = [&](TSQLExpressionItem *AItem) {
        if (!AItem)
            return;
        // Optional brackets: around nested groups, and around single conditions if the builder
        // asks for them. An explicit bracket node is excluded, otherwise its pair would be
        // doubled.
        const bool wanted =
            (Builder->ParenthesizeSingleCriterion() || IsCollection(AItem)) && !IsBrackets(AItem);
        // An OR operand needs brackets of its own, whatever stands above the
        // AND: without them the text would join differently.
        const bool orOperand = dynamic_cast<TSQLExpressionOr *>(AItem) != nullptr;
        if ((wanted && !parenWritten) || orOperand) {
            // Indented as the bracket pair the text reads back as: formatting
            // the formatted text gives the same text.
            Builder->WriteSymbol(QStringLiteral("("));
            if (indent > 0)
                Builder->AddIndent(indent, -1);
            AItem->BuildSQLCosmetic(Builder, SelectFormat, Format, Level + 1, true);
            if (indent > 0)
                Builder->EndIndent();
            Builder->WriteSymbol(QStringLiteral(")"));
        } else {
            AItem->BuildSQLCosmetic(Builder, SelectFormat, Format, Level + 1, parenWritten || wanted);
        }
    };
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) {
            // With nlTopmostLogical an AND breaks at Level 0 only. nlTopmostOr is not tested, so
            // under that option an AND stays on its line.
            BreakOrSpace(Builder, nb == nlAllLogical || (nb == nlTopmostLogical && Level == 0));
            Builder->WriteKeyword(QStringLiteral("And"));
            BreakOrSpace(Builder, na == nlAllLogical || (na == nlTopmostLogical && Level == 0));
        }
        operand(Items(i));
    }
}

// ---------------------------------------------------------------------------
// OR

void TSQLExpressionOr::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // AND operands need no brackets here because AND binds tighter: Or(a, And(b, c)) gives "a Or b
    // And c", which reads back as the same tree.
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) {
            Builder->Space(0);
            Builder->WriteKeyword(QStringLiteral("Or"));
            Builder->Space(0);
        }
        if (TSQLExpressionItem *item = Items(i))
            item->BuildSQL(Builder, Format);
    }
}

void TSQLExpressionOr::BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                                        TSQLBuilderConditionFormat *Format, int Level, bool parenWritten)
{
    if (Count() == 0)
        return;
    // A group of one adds no nesting: Level and parenWritten pass through unchanged, so the item
    // is laid out as if it stood here itself.
    if (Count() == 1) {
        if (TSQLExpressionItem *item = Items(0))
            item->BuildSQLCosmetic(Builder, SelectFormat, Format, Level, parenWritten);
        return;
    }
    const TSQLBuilderConditionFormatNL nb = Format->NewLineBefore();
    const TSQLBuilderConditionFormatNL na = Format->NewLineAfter();
    const int indent = Format->IndentNestedConditions();
    // With nlTopmostOr, Or(a, And(b, c)) at Level 0 breaks at the OR, while the AND, written at
    // Level 1, stays on one line.
    auto breakHere = [Level](TSQLBuilderConditionFormatNL AOption) {
        return AOption == nlAllLogical ||
               ((AOption == nlTopmostOr || AOption == nlTopmostLogical) && Level == 0);
    };
    auto operand = [&](TSQLExpressionItem *AItem) {
        if (!AItem)
            return;
        const bool collection = IsCollection(AItem);
        // Groups follow ParenthesizeANDGroups and single conditions follow
        // ParenthesizeSingleCriterion. With only the first set, Or(a, And(b, c)) becomes "a Or (b
        // And c)".
        const bool wanted = ((Builder->ParenthesizeANDGroups() && collection) ||
                             (Builder->ParenthesizeSingleCriterion() && !collection)) &&
                            !IsBrackets(AItem);
        // Inside a pair that is already written the optional brackets are left out; the meaning
        // does not depend on them, since AND binds tighter than OR.
        if (wanted && !parenWritten) {
            Builder->WriteSymbol(QStringLiteral("("));
            if (indent > 0)
                Builder->AddIndent(indent, -1);
            AItem->BuildSQLCosmetic(Builder, SelectFormat, Format, Level + 1, true);
            if (indent > 0)
                Builder->EndIndent();
            Builder->WriteSymbol(QStringLiteral(")"));
        } else {
            AItem->BuildSQLCosmetic(Builder, SelectFormat, Format, Level + 1, parenWritten || wanted);
        }
    };
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) {
            BreakOrSpace(Builder, breakHere(nb));
            Builder->WriteKeyword(QStringLiteral("Or"));
            BreakOrSpace(Builder, breakHere(na));
        }
        operand(Items(i));
    }
}
