/*
 * Turns the parts of a SELECT that only SQLite has back into SQL text and lists their child nodes
 * for the shared tree. A node class writes itself in BuildSQLDirect. An extender is instead handed
 * the node it belongs to in BuildSQLForNode, writes that node's parts in SQLite's order and puts
 * its own clause among them. When the node is of another type, the extender leaves the writing to
 * the inherited method.
 */
#include "dialects/sqlite/vxSQLiteNodes.h"

#include "core/vxASTStatements.h"
#include "core/vxASTWriting.h"
#include "core/vxSQLBuilder.h"

// --- TSQLiteExpressionInTable -------------------------------------------------

VX_AST_DEFINE_CLASS(TSQLiteExpressionInTable)

void TSQLiteExpressionInTable::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Table, &StaticClass());
}

void TSQLiteExpressionInTable::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The shared IN expression writes its part first, then the table name follows after a space.
    // Without a table only the inherited text is written.
    inherited::BuildSQLDirect(Builder, Format);
    if (Table) {
        Builder->Space(3);
        Table->BuildSQL(Builder, Format);
    }
}

// --- TSQLiteCollate -------------------------------------------------------------

VX_AST_DEFINE_CLASS(TSQLiteCollate)

void TSQLiteCollate::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Collation, &StaticClass());
}

void TSQLiteCollate::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Collate"));
    Builder->Space(3);
    if (Collation)
        Collation->BuildSQL(Builder, Format);
}

// --- statement extenders -------------------------------------------------------

VX_AST_DEFINE_CLASS(TSQLtSubSelectStatementExtender)

void TSQLtSubSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Limit, &StaticClass());
}

void TSQLtSubSelectStatementExtender::BuildStatement(TastNode *n, TSQLBuilder *Builder,
                                                     TSQLBuilderSelectFormat *Format)
{
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(n);
    if (!statement) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // The order of these calls is the order of the clauses in the text. LIMIT goes last because
    // SQLite accepts it only after ORDER BY.
    statement->BuildWithClause(Builder, Format);
    statement->BuildSelects(Builder, Format);
    statement->BuildOrderByClause(Builder, Format);
    statement->BuildResultOffsetClause(Builder, Format);
    statement->BuildFetchFirstClause(Builder, Format);
    if (Limit)
        Limit->BuildSQL(Builder, Format);
}

void TSQLtSubSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                      TSQLBuilderSelectFormat *Format)
{
    BuildStatement(n, Builder, Format);
}

VX_AST_DEFINE_CLASS(TSQLtSelectStatementExtender)

void TSQLtSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // A null Format means no indentation, and -1 is passed as the position when the builder has no
    // dynamic indents. The scope object must live until BuildStatement returns, so that it covers
    // the whole statement.
    const int indent = Format ? Format->IndentGlobal() : 0;
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    TSQLIndentScope scope(Builder, indent, position);
    BuildStatement(n, Builder, Format);
}

// --- TSQLOrderByItemExtender ------------------------------------------------------

VX_AST_DEFINE_CLASS(TSQLOrderByItemExtender)

void TSQLOrderByItemExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Collate, &StaticClass());
}

void TSQLOrderByItemExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    auto *item = dynamic_cast<TSQLOrderByItem *>(n);
    if (!item) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // SQLite takes the collation as part of the expression, so it must precede the direction: name
    // Collate NOCASE Desc Nulls Last.
    if (item->Expression)
        item->Expression->BuildSQL(Builder, Format);
    if (Collate) {
        Builder->Space(3);
        Collate->BuildSQL(Builder, Format);
    }
    item->BuildSortOrder(Builder, Format);
    item->BuildNullOrdering(Builder, Format);
}

// --- TSQLiteWithClauseItemExtender ------------------------------------------------

VX_AST_DEFINE_CLASS(TSQLiteWithClauseItemExtender)

void TSQLiteWithClauseItemExtender::DoConditionalAssign(TastNodeBase *ASource,
                                                        const TvxConditionalCloneCallback &ACallback,
                                                        const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                        TastGarbage &AGarbage)
{
    // Materialization is a plain value and no child node, so it is copied by hand. A source of
    // another class leaves it as it was.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLiteWithClauseItemExtender *>(ASource))
        Materialization = source->Materialization;
}

void TSQLiteWithClauseItemExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                    TSQLBuilderSelectFormat *Format)
{
    auto *item = dynamic_cast<TSQLWithClauseItem *>(n);
    // Without a materialization the shared code writes the whole item. Otherwise it is written out
    // here, because the extra keywords belong between AS and the subquery.
    if (!item || Materialization == smDefault) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    if (item->Name)
        item->Name->BuildSQL(Builder, Format);
    if (item->ColumnNamesList) {
        Builder->WriteSymbol(QStringLiteral("("));
        {
            // The inner block ends the indent scope before the closing bracket is written.
            TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
            vxBuildCommaList(item->ColumnNamesList.get(), Builder, Format);
        }
        Builder->WriteSymbol(QStringLiteral(")"));
    }
    Builder->Space(3);
    Builder->WriteKeywordAndSpace(QStringLiteral("As"), 3);
    // For smNotMaterialized the text runs "As Not Materialized", for smMaterialized "As
    // Materialized".
    if (Materialization == smNotMaterialized)
        Builder->WriteKeywordAndSpace(QStringLiteral("Not"), 3);
    Builder->WriteKeywordAndSpace(QStringLiteral("Materialized"), 3);
    item->BuildSQLSubQuery(item->SubQuery.get(), Builder, Builder->CTESubQueryFormat(), Format);
}

TSQLtSubSelectStatementExtender *SQLiteLimitExtender(TastNode *AStatement)
{
    // Finds the extender of a full SELECT too, since its class derives from the subselect's. A
    // null statement, no extender or one of another class gives null.
    return AStatement ? dynamic_cast<TSQLtSubSelectStatementExtender *>(AStatement->Extender()) : nullptr;
}
