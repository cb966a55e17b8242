/*
 * Turns the Transact-SQL parts of a syntax tree back into SQL text. A node class writes itself in
 * BuildSQLDirect or BuildExpression, while an extender is handed the shared node it belongs to in
 * BuildSQLForNode and writes its extra parts around or inside that node's own text. The
 * RegisterASTFields methods report child nodes to the tree, base class first; plain values are
 * copied in DoConditionalAssign instead. RegisterMSSQLExtenders ties the extender classes to the
 * shared node classes on a provider.
 */
#include "dialects/mssql/MSSQLNodes.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

#include <memory>

// Every class that the header declares with VX_AST_CLASS has its line here, so a new node or
// extender needs an entry in both places.
VX_AST_DEFINE_CLASS(TMSSQLCollate)
VX_AST_DEFINE_CLASS(TSQLFromFullTextQuery)
VX_AST_DEFINE_CLASS(TSQLComputeItem)
VX_AST_DEFINE_CLASS(TSQLComputeClause)
VX_AST_DEFINE_CLASS(TSQLExpressionLocalVarOperation)
VX_AST_DEFINE_CLASS(TMSSQLExpressionItemExtender)
VX_AST_DEFINE_CLASS(TMSSQLSubQuerySelectExpressionExtender)
VX_AST_DEFINE_CLASS(TMSSQLGroupByListExtender)
VX_AST_DEFINE_CLASS(TMSSQLSubSelectStatementExtender)
VX_AST_DEFINE_CLASS(TMSSQLSelectStatementExtender)
VX_AST_DEFINE_CLASS(TMSSQLFromSourceExtender)

// --- TMSSQLCollate ------------------------------------------------------------------

void TMSSQLCollate::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Collation, &StaticClass());
}

void TMSSQLCollate::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Collate"));
    Builder->Space(3);
    BuildChildSQL(Collation.get(), Builder, false, Format);
}

// --- TSQLFromFullTextQuery ----------------------------------------------------------

void TSQLFromFullTextQuery::RegisterASTFields(TastFieldsList *AList)
{
    // FromObj belongs to the base class and is left to the inherited call; only the fields
    // declared by this class are added here.
    inherited::RegisterASTFields(AList);
    AList->Add(&FuncName, &StaticClass());
    AList->Add(&FromCol, &StaticClass());
    AList->Add(&What, &StaticClass());
    AList->Add(&Count, &StaticClass());
}

// Writes the whole call by hand, in argument order. With table docs, no FromCol, the search text
// 'word' and a Count of 10, the result is CONTAINSTABLE(docs, *, 'word', 10).
void TSQLFromFullTextQuery::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildChildSQL(FuncName.get(), Builder, false, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    // The searched table by its name (a bound name would write the alias).
    if (FromObj)
        FromObj->BuildQualifiedNameNamesFull(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(","));
    Builder->Space(3);
    if (FromCol)
        FromCol->BuildSQL(Builder, Format);
    else
        Builder->WriteSymbol(QStringLiteral("*"));
    Builder->WriteSymbol(QStringLiteral(","));
    Builder->Space(3);
    BuildChildSQL(What.get(), Builder, false, Format);
    // The comma belongs to the optional count and is written only with it, so a call without a
    // count ends right after the search text.
    if (Count) {
        Builder->WriteSymbol(QStringLiteral(","));
        Builder->Space(3);
        Count->BuildSQL(Builder, Format);
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

// --- COMPUTE ------------------------------------------------------------------------

void TSQLComputeItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&FuncName, &StaticClass());
    AList->Add(&Expression, &StaticClass());
}

// Writes one aggregate as name, bracket, expression, bracket. The brackets are written even when
// FuncName is nil.
void TSQLComputeItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (FuncName) {
        // Written as the dialect's list spells the aggregate; the node itself
        // stays as it is.
        std::unique_ptr<TSQLQualifiedName> name(FuncName->Clone(SQLContext()));
        // Normalizing needs both a context and its provider. If either is nil, the copy is written
        // with the spelling the node holds. The copy is freed at the end of this block.
        if (SQLContext() && SQLContext()->SyntaxProvider())
            SQLContext()->AggregateNormalize(name.get());
        name->BuildSQL(Builder, Format);
    }
    Builder->WriteSymbol(QStringLiteral("("));
    BuildChildSQL(Expression.get(), Builder, false, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLComputeClause::RegisterASTFields(TastFieldsList *AList)
{
    // The aggregates sit in the inherited list, so ByPart is the only field to add.
    inherited::RegisterASTFields(AList);
    AList->Add(&ByPart, &StaticClass());
}

// The inherited call writes the list of aggregates between the keyword and the BY part, as in
// COMPUTE SUM(price), MAX(price) BY region.
void TSQLComputeClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Compute"));
    Builder->Space(3);
    // The indent is opened after the keyword and lasts to the end of the method, so the items and
    // the BY part share it.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    inherited::BuildSQLDirect(Builder, Format);
    if (ByPart) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("By"));
        Builder->Space(3);
        ByPart->BuildSQL(Builder, Format);
    }
}

// --- TSQLExpressionLocalVarOperation -------------------------------------------------

void TSQLExpressionLocalVarOperation::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&LocalVariableName, &StaticClass());
    AList->Add(&Operation, &StaticClass());
    AList->Add(&Expression, &StaticClass());
}

// For @total += price the three children are @total, += and price. The flag passed to
// BuildChildSQL is true for the two parts that another part follows and false for the last one.
void TSQLExpressionLocalVarOperation::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildChildSQL(LocalVariableName.get(), Builder, true, Format);
    BuildChildSQL(Operation.get(), Builder, true, Format);
    BuildChildSQL(Expression.get(), Builder, false, Format);
}

// --- extenders ----------------------------------------------------------------------

void TMSSQLExpressionItemExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Collate, &StaticClass());
}

// The expression itself is written first by the inherited method, because COLLATE is a suffix:
// name, then COLLATE and the collation.
void TMSSQLExpressionItemExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLForNode(n, Builder, Format);
    if (Collate) {
        Builder->Space(3);
        Collate->BuildSQL(Builder, Format);
    }
}

void TMSSQLSubQuerySelectExpressionExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Top, &StaticClass());
    AList->Add(&Into, &StaticClass());
}

// Takes over the writing of the whole block, because TOP and INTO stand in the middle of it and
// can't be added before or after. The node's clause methods are called one by one, so a clause
// added to the shared SELECT node has to be called here as well. With TOP 5 and INTO #t the order
// is SELECT DISTINCT TOP 5 a INTO #t FROM s.
void TMSSQLSubQuerySelectExpressionExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                             TSQLBuilderSelectFormat *Format)
{
    // A node of another class has no clause methods to call; it goes to the inherited writer, and
    // Top and Into are not written.
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    Builder->WriteKeyword(QStringLiteral("Select"));
    {
        // The braces around this scope end the indent after the select list, so that INTO and the
        // clauses below start at the level of SELECT again.
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        q->BuildSelectMode(Builder, Format);
        if (Top) {
            Builder->Space(3);
            Top->BuildSQL(Builder, Format);
        }
        if (vxNewLineAfterPartKeywords(Format))
            Builder->NewLine();
        q->BuildSelectListItems(Builder, Format);
    }
    // INTO has to come between the select list and FROM. Its keyword is written before the indent
    // opens, so only the target name is indented.
    if (Into) {
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 0);
        Builder->WriteKeyword(QStringLiteral("Into"));
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
        Into->BuildSQL(Builder, Format);
    }
    // The remaining clauses follow in the order the server demands; OFFSET and FETCH belong to
    // ORDER BY and must stay behind it.
    q->BuildFromClause(Builder, Format);
    q->BuildWhereClause(Builder, Format);
    q->BuildGroupByClause(Builder, Format);
    q->BuildHavingClause(Builder, Format);
    q->BuildOrderByClause(Builder, Format);
    q->BuildResultOffsetClause(Builder, Format);
    q->BuildFetchFirstClause(Builder, Format);
}

// Wraps the grouping list, leaving the GROUP BY keyword to the caller. With All set, GroupWith at
// gwRollup and the list a, b, the text is ALL a, b WITH ROLLUP.
void TMSSQLGroupByListExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (All) {
        Builder->WriteKeyword(QStringLiteral("All"));
        Builder->Space(3);
    }
    inherited::BuildSQLForNode(n, Builder, Format);
    // Testing for the two known values means that gwNone, or a number outside the enumeration,
    // writes no suffix.
    if (GroupWith == gwCube || GroupWith == gwRollup) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("With"));
        Builder->Space(3);
        Builder->WriteKeyword(GroupWith == gwCube ? QStringLiteral("Cube") : QStringLiteral("Rollup"));
    }
}

// All and GroupWith are plain values and not child nodes, so no field list carries them. Without
// this copy a cloned list would fall back to the defaults and lose ALL and WITH CUBE or WITH
// ROLLUP.
void TMSSQLGroupByListExtender::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                    const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                    TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // A source of another class has neither value to give, and this object then keeps its own.
    if (auto *source = dynamic_cast<TMSSQLGroupByListExtender *>(ASource)) {
        All = source->All;
        GroupWith = source->GroupWith;
    }
}

void TMSSQLSubSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Compute, &StaticClass());
    AList->Add(&ForClause, &StaticClass());
    AList->Add(&Option, &StaticClass());
}

// Shared by the sub-query and the top-level extender, which differ only in the indent around this
// call.
void TMSSQLSubSelectStatementExtender::BuildStatement(TSQLSubSelectStatement *AStatement, TSQLBuilder *Builder,
                                                      TSQLBuilderSelectFormat *Format)
{
    AStatement->BuildWithClause(Builder, Format);
    AStatement->BuildSelects(Builder, Format);
    AStatement->BuildOrderByClause(Builder, Format);
    AStatement->BuildResultOffsetClause(Builder, Format);
    AStatement->BuildFetchFirstClause(Builder, Format);
    // The order in this list is the order in the text. The casts bring three different child types
    // to one pointer type, which the braced list needs; nil entries are skipped before a line
    // break or space is written for them.
    for (TastNode *clause : {static_cast<TastNode *>(Compute.get()), static_cast<TastNode *>(ForClause.get()),
                             static_cast<TastNode *>(Option.get())}) {
        if (!clause)
            continue;
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        clause->BuildSQL(Builder, Format);
    }
}

void TMSSQLSubSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                       TSQLBuilderSelectFormat *Format)
{
    if (auto *statement = dynamic_cast<TSQLSubSelectStatement *>(n))
        BuildStatement(statement, Builder, Format);
    else
        inherited::BuildSQLForNode(n, Builder, Format);
}

// The cast to TSQLSubSelectStatement serves the top-level statement too, so BuildStatement can be
// reused as it is.
void TMSSQLSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(n);
    if (!statement) {
        // Goes straight to TastExtender, since the direct base class would only repeat the cast
        // that has just failed.
        TastExtender::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // A nil Format means no global indent. The position is saved only for a builder with dynamic
    // indents; -1 is passed for the others.
    const int indent = Format ? Format->IndentGlobal() : 0;
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    // The scope must be open before BuildStatement and stay open until it returns, so that every
    // clause gets the global indent.
    TSQLIndentScope scope(Builder, indent, position);
    BuildStatement(statement, Builder, Format);
}

void TMSSQLFromSourceExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&ObjectJoinHint, &StaticClass());
}

// The hint list is a suffix of the source, so the inherited writer runs first: orders, then WITH
// (NOLOCK).
void TMSSQLFromSourceExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLForNode(n, Builder, Format);
    if (ObjectJoinHint) {
        Builder->Space(3);
        ObjectJoinHint->BuildSQL(Builder, Format);
    }
}

// TSQLSelectStatement has an entry of its own besides TSQLSubSelectStatement, which gives the
// top-level statement the extender that applies the global indent. A new extender class has no
// effect on a provider until it is paired with a node class here.
void RegisterMSSQLExtenders(TvxBaseSyntaxProvider *AProvider)
{
    AProvider->RegisterExtender(TSQLExpressionItem::StaticClass(), TMSSQLExpressionItemExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(),
                                TMSSQLSubQuerySelectExpressionExtender::StaticClass());
    AProvider->RegisterExtender(TSQLGroupByList::StaticClass(), TMSSQLGroupByListExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSubSelectStatement::StaticClass(), TMSSQLSubSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSelectStatement::StaticClass(), TMSSQLSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLFromSource::StaticClass(), TMSSQLFromSourceExtender::StaticClass());
}
