/*
 * Turns InterBase and Firebird specific syntax nodes back into SQL text: the CONTAINING and
 * STARTING predicates, the FOR UPDATE clause, PLAN expressions, and the extra clauses of a SELECT.
 * Nodes write themselves through BuildSQLDirect, which sends keywords, symbols and child nodes to
 * the shared builder in output order. The two extenders instead write a general SELECT node on its
 * behalf, calling that node's own clause builders and slotting their extra clauses in between.
 * RegisterIBExtenders must have run on a syntax provider for it to know these extenders.
 * DoConditionalAssign overrides carry over the plain flags and enum values when a node is copied.
 */
#include "dialects/interbase/IBNodes.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(TSQLExpressionContaining)
VX_AST_DEFINE_CLASS(TSQLExpressionStarting)
VX_AST_DEFINE_CLASS(TIBSQLForUpdateClause)
VX_AST_DEFINE_CLASS(TIBSQLPlanExpression)
VX_AST_DEFINE_CLASS(TIBSQLPlanItem)
VX_AST_DEFINE_CLASS(TIBSQLSelectStatementExtender)
VX_AST_DEFINE_CLASS(TIBSQLSubQuerySelectExpressionExtender)

namespace {

// The items of a list separated by "," and a space.
void BuildCommaList(TastNodeWithList *AList, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The separator goes before every item but the first, so three items give two commas and an
    // empty list writes nothing. Callers therefore test Count() themselves when a keyword or space
    // before the list must also disappear.
    for (int i = 0; i < AList->Count(); ++i) {
        if (i > 0) {
            Builder->WriteSymbol(QStringLiteral(","));
            Builder->Space(3);
        }
        if (TastNode *item = AList->Items(i))
            item->BuildSQL(Builder, Format);
    }
}

} // namespace

// --- predicates -------------------------------------------------------------------

void TSQLExpressionContaining::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The inherited expression part comes first because NOT belongs directly before the operator:
    // with HaveNot set, the text after that part reads "Not Containing" and then the right
    // operand.
    BuildSQLExpression(Builder, Format);
    if (HaveNot) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Not"));
    }
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Containing"));
    Builder->Space(3);
    if (RExpression)
        RExpression->BuildSQL(Builder, Format);
}

void TSQLExpressionContaining::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                   const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                   TastGarbage &AGarbage)
{
    // The inherited call does the general copying; HaveNot is a plain flag of this class and is
    // taken over here. The cast gives null for a source of another class, and HaveNot then keeps
    // its present value.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLExpressionContaining *>(ASource))
        HaveNot = source->HaveNot;
}

void TSQLExpressionStarting::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    if (HaveNot) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Not"));
    }
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Starting"));
    // WITH is optional in the syntax, so the flag decides whether the output reads "Starting With"
    // or just "Starting".
    if (HaveWith) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("With"));
    }
    Builder->Space(3);
    if (RExpression)
        RExpression->BuildSQL(Builder, Format);
}

void TSQLExpressionStarting::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLExpressionStarting *>(ASource)) {
        // Both flags affect the text: losing HaveNot in a copy would invert the condition, while
        // losing HaveWith would only change its spelling.
        HaveNot = source->HaveNot;
        HaveWith = source->HaveWith;
    }
}

// --- FOR UPDATE -------------------------------------------------------------------

const char *const *TIBSQLForUpdateClause::Keywords() const
{
    // The array is static so that the returned pointer stays valid after the call. BuildSQLDirect
    // reads indexes 0 to 2 without a length check, so three words are needed, in this order.
    static const char *const words[] = {"FOR", "UPDATE", "OF"};
    return words;
}

void TIBSQLForUpdateClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    const char *const *words = Keywords();
    Builder->WriteKeyword(QString::fromLatin1(words[0]));
    Builder->Space(3);
    Builder->WriteKeyword(QString::fromLatin1(words[1]));
    // With an empty list the clause ends after its second word; the third word is written only
    // when items follow it.
    if (Count() == 0)
        return;
    Builder->Space(3);
    Builder->WriteKeyword(QString::fromLatin1(words[2]));
    Builder->Space(3);
    BuildCommaList(this, Builder, Format);
}

// --- PLAN -------------------------------------------------------------------------

void TIBSQLPlanExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Each word brings its own trailing space, so ptSortMerge yields "Sort Merge (" while a plan
    // type without a keyword starts directly with the parenthesis.
    auto word = [Builder](const char *AText) {
        Builder->WriteKeyword(QString::fromLatin1(AText));
        Builder->Space(3);
    };
    switch (PlanType) {
    case ptJoin: word("Join"); break;
    case ptMerge: word("Merge"); break;
    case ptSort: word("Sort"); break;
    case ptSortMerge:
        word("Sort");
        word("Merge");
        break;
    default: break;
    }
    Builder->WriteSymbol(QStringLiteral("("));
    BuildCommaList(this, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TIBSQLPlanExpression::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                               const TvxConditionalCloneMappingCallback &AMappingCallback,
                                               TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // PlanType selects the keywords before the parenthesis, so a copy without it could be written
    // as a different kind of plan.
    if (auto *source = dynamic_cast<TIBSQLPlanExpression *>(ASource))
        PlanType = source->PlanType;
}

void TIBSQLPlanItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&ObjectName, &StaticClass());
}

void TIBSQLPlanItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The space is tied to the name, so an item without ObjectName starts directly with its access
    // keyword.
    if (ObjectName) {
        ObjectName->BuildSQL(Builder, Format);
        Builder->Space(3);
    }
    switch (PlanItemType) {
    case piIndex: Builder->WriteKeyword(QStringLiteral("Index")); break;
    case piOrder: Builder->WriteKeyword(QStringLiteral("Order")); break;
    // Any type other than piIndex and piOrder ends here, so list items are not written for it even
    // if there are some.
    default: Builder->WriteKeyword(QStringLiteral("Natural")); return;
    }
    if (Count() == 0)
        return;
    Builder->Space(3);
    // Only an index list is parenthesised. For an object T with items A and B, piIndex gives "T
    // Index (A, B)" and piOrder gives "T Order A, B".
    if (PlanItemType == piIndex)
        Builder->WriteSymbol(QStringLiteral("("));
    BuildCommaList(this, Builder, Format);
    if (PlanItemType == piIndex)
        Builder->WriteSymbol(QStringLiteral(")"));
}

void TIBSQLPlanItem::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                         const TvxConditionalCloneMappingCallback &AMappingCallback,
                                         TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TIBSQLPlanItem *>(ASource))
        PlanItemType = source->PlanItemType;
}

// --- extenders ----------------------------------------------------------------------

void TIBSQLSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Rows, &StaticClass());
    AList->Add(&ForUpdate, &StaticClass());
}

void TIBSQLSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The cast accepts the sub-select base type, since all clause builders used below are called
    // through it; any other node is left to the inherited writer.
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(n);
    if (!statement) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // Only a full select statement receives the global indent and, with a dynamic-indent builder,
    // a saved position. Other sub-selects pass 0 and -1. Format may be null here, hence the test
    // before IndentGlobal().
    const bool top = dynamic_cast<TSQLSelectStatement *>(n) != nullptr;
    const int indent = top && Format ? Format->IndentGlobal() : 0;
    const int position = top && TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    // The scope object lives to the end of the method, so its indent covers every clause written
    // below.
    TSQLIndentScope scope(Builder, indent, position);
    statement->BuildWithClause(Builder, Format);
    statement->BuildSelects(Builder, Format);
    statement->BuildOrderByClause(Builder, Format);
    if (Rows) {
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        Rows->BuildSQL(Builder, Format);
    }
    // OFFSET and FETCH (Firebird 3; never with ROWS).
    statement->BuildResultOffsetClause(Builder, Format);
    statement->BuildFetchFirstClause(Builder, Format);
    // FOR UPDATE comes last, after ROWS, OFFSET and FETCH, as the order of these calls fixes the
    // clause order in the text.
    if (ForUpdate) {
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        ForUpdate->BuildSQL(Builder, Format);
    }
}

void TIBSQLSubQuerySelectExpressionExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Transaction, &StaticClass());
    AList->Add(&First, &StaticClass());
    AList->Add(&Plan, &StaticClass());
}

void TIBSQLSubQuerySelectExpressionExtender::BuildPlan(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Plan is dereferenced without a test, so callers must check that it is set, as
    // BuildSQLForNode does.
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 0);
    Builder->WriteKeyword(QStringLiteral("Plan"));
    Builder->Space(3);
    Plan->BuildSQL(Builder, Format);
}

void TIBSQLSubQuerySelectExpressionExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                             TSQLBuilderSelectFormat *Format)
{
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    Builder->WriteKeyword(QStringLiteral("Select"));
    {
        // The inner block limits this indent to what follows SELECT up to the end of the select
        // list; it ends before FROM is written.
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        // TRANSACTION and FIRST stand between SELECT and the select mode, so they are written
        // before BuildSelectMode. Each puts a space in front of itself, and leaving one out leaves
        // no gap.
        if (Transaction) {
            Builder->Space(3);
            Builder->WriteKeyword(QStringLiteral("Transaction"));
            Builder->Space(3);
            Transaction->BuildSQL(Builder, Format);
        }
        if (First) {
            Builder->Space(3);
            First->BuildSQL(Builder, Format);
        }
        q->BuildSelectMode(Builder, Format);
        if (vxNewLineAfterPartKeywords(Format))
            Builder->NewLine();
        q->BuildSelectListItems(Builder, Format);
    }
    q->BuildFromClause(Builder, Format);
    q->BuildWhereClause(Builder, Format);
    q->BuildGroupByClause(Builder, Format);
    q->BuildHavingClause(Builder, Format);
    // PLAN has to stand after HAVING and before ORDER BY, which is why the clauses are built one
    // by one here.
    if (Plan)
        BuildPlan(Builder, Format);
    q->BuildOrderByClause(Builder, Format);
}

void RegisterIBExtenders(TvxBaseSyntaxProvider *AProvider)
{
    // The two registrations complement each other: the first extender handles the statement level,
    // with ROWS and FOR UPDATE, and the second the query block inside it, with TRANSACTION, FIRST
    // and PLAN.
    AProvider->RegisterExtender(TSQLSelectStatement::StaticClass(), TIBSQLSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(),
                                TIBSQLSubQuerySelectExpressionExtender::StaticClass());
}
