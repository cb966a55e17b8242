/*
 * Writes the Informix parts of a SQL tree back to text and copies their plain values when a tree
 * is cloned. Some classes are nodes in their own right, such as the substring and the "::" cast;
 * the others are extenders that take over the writing of the shared select nodes, so that SKIP,
 * the row count, the limit and the FOR clause land in their places. RegisterInformixExtenders ties
 * each extender to the node class it serves. Child nodes of the extenders are listed in
 * RegisterASTFields, while counts and names are copied in DoConditionalAssign.
 */
#include "dialects/informix/INFORMIXNodes.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(TinfSQLSubstringOperator)
VX_AST_DEFINE_CLASS(TinfSQLConctructorExpression)
VX_AST_DEFINE_CLASS(TinfSQLCollectionSubquery)
VX_AST_DEFINE_CLASS(TinfSQLSubQuerySelectExpressionExtender)
VX_AST_DEFINE_CLASS(TinfSQLSubSelectStatementExtender)
VX_AST_DEFINE_CLASS(TinfSQLSelectStatementExtender)

// --- nodes --------------------------------------------------------------------------

void TinfSQLSubstringOperator::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The operand comes first and the bounds follow it: column a with First 1 and Last 5 is
    // written as a[1,5].
    BuildSQLExpression(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("["));
    Builder->WriteNumber(First);
    Builder->WriteSymbol(QStringLiteral(","));
    Builder->WriteNumber(Last);
    Builder->WriteSymbol(QStringLiteral("]"));
}

void TinfSQLSubstringOperator::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                   const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                   TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // The base class copies its own part first. First and Last are plain values, so they are
    // copied here, and a new field of that sort needs a line here too or clones lose it. A source
    // of another class leaves them unchanged.
    if (auto *source = dynamic_cast<TinfSQLSubstringOperator *>(ASource)) {
        First = source->First;
        Last = source->Last;
    }
}

void TinfSQLConctructorExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(Name);
    Builder->WriteSymbol(QStringLiteral("("));
    // The base class writes only what stands between the parentheses, so the name and both
    // brackets have to come from here.
    inherited::BuildSQLDirect(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TinfSQLConctructorExpression::DoConditionalAssign(TastNodeBase *ASource,
                                                       const TvxConditionalCloneCallback &ACallback,
                                                       const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                       TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TinfSQLConctructorExpression *>(ASource))
        Name = source->Name;
}

void TinfSQLCollectionSubquery::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Only the word in front is added. Unlike the constructor above, no brackets are written here;
    // the rest is left to the base class.
    Builder->WriteKeyword(Name);
    inherited::BuildSQLDirect(Builder, Format);
}

void TinfSQLCollectionSubquery::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                    const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                    TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TinfSQLCollectionSubquery *>(ASource))
        Name = source->Name;
}

// --- the query block ------------------------------------------------------------------

void TinfSQLSubQuerySelectExpressionExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    // Only SelectRowsType is a node and registered as a child. SkipCount and SelectCount are plain
    // values and are carried over in DoConditionalAssign.
    AList->Add(&SelectRowsType, &StaticClass());
}

void TinfSQLSubQuerySelectExpressionExtender::DoConditionalAssign(
    TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
    const TvxConditionalCloneMappingCallback &AMappingCallback, TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TinfSQLSubQuerySelectExpressionExtender *>(ASource)) {
        SkipCount = source->SkipCount;
        SelectCount = source->SelectCount;
    }
}

void TinfSQLSubQuerySelectExpressionExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                              TSQLBuilderSelectFormat *Format)
{
    // This extender writes the whole query block itself, because its additions belong inside the
    // SELECT head. A node of another class is left to the base class.
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    Builder->WriteKeyword(QStringLiteral("Select"));
    {
        // The deeper indent covers only the SELECT head and its list. The scope ends with the
        // brace, so FROM and the later clauses return to the outer level.
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        // An empty SkipCount means there is no SKIP. The row limits come before the select mode: a
        // skip of 20 and a count of 10 with a FIRST node give "Select Skip 20 First 10" and then
        // the mode and the list.
        if (!SkipCount.isEmpty()) {
            Builder->Space(3);
            Builder->WriteKeyword(QStringLiteral("Skip"));
            Builder->Space(3);
            Builder->WriteNumber(SkipCount);
        }
        // The node decides whether a count is written, so SelectCount without SelectRowsType has
        // no effect, and whoever sets the node must set the count as well.
        if (SelectRowsType) {
            Builder->Space(3);
            SelectRowsType->BuildSQL(Builder, Format);
            Builder->Space(3);
            Builder->WriteNumber(SelectCount);
        }
        q->BuildSelectMode(Builder, Format);
        // The line break comes after the mode, which keeps the mode and the limits on the line of
        // SELECT.
        if (vxNewLineAfterPartKeywords(Format))
            Builder->NewLine();
        q->BuildSelectListItems(Builder, Format);
    }
    q->BuildFromClause(Builder, Format);
    q->BuildWhereClause(Builder, Format);
    q->BuildGroupByClause(Builder, Format);
    q->BuildHavingClause(Builder, Format);
    q->BuildOrderByClause(Builder, Format);
}

// --- statements ---------------------------------------------------------------------

void TinfSQLSubSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Limit, &StaticClass());
}

void TinfSQLSubSelectStatementExtender::BuildLimitClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The limit node starts its own line or space.
    if (Limit)
        Limit->BuildSQL(Builder, Format);
}

void TinfSQLSubSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                        TSQLBuilderSelectFormat *Format)
{
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(n);
    if (!statement) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // The limit follows ORDER BY because it applies to the sorted result of all the selects
    // together, not to one block.
    statement->BuildSelects(Builder, Format);
    statement->BuildOrderByClause(Builder, Format);
    BuildLimitClause(Builder, Format);
}

void TinfSQLSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&forClause, &StaticClass());
}

void TinfSQLSelectStatementExtender::BuildForClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!forClause)
        return;
    // The separator is written here, after the null test, so a statement without a FOR clause gets
    // no stray line or space. The limit node differs in bringing its own.
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    forClause->BuildSQL(Builder, Format);
}

void TinfSQLSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    auto *statement = dynamic_cast<TSQLSelectStatement *>(n);
    if (!statement) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // Format may be null, which means no global indent. A position is saved only for a builder
    // with dynamic indents; -1 stands for none.
    const int indent = Format ? Format->IndentGlobal() : 0;
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    // The scope is a named local so that it lasts to the end of the method and covers every clause
    // below.
    TSQLIndentScope scope(Builder, indent, position);
    statement->BuildWithClause(Builder, Format);
    statement->BuildSelects(Builder, Format);
    statement->BuildOrderByClause(Builder, Format);
    statement->BuildResultOffsetClause(Builder, Format);
    statement->BuildFetchFirstClause(Builder, Format);
    // The Informix clauses follow the shared ones, and FOR closes the statement. The limit is
    // written by the same method as in the sub-select extender.
    BuildLimitClause(Builder, Format);
    BuildForClause(Builder, Format);
}

void RegisterInformixExtenders(TvxBaseSyntaxProvider *AProvider)
{
    // The full statement and the sub-select are registered separately, since only the extender of
    // the full statement writes WITH, offset, fetch and FOR.
    AProvider->RegisterExtender(TSQLSelectStatement::StaticClass(), TinfSQLSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSubSelectStatement::StaticClass(),
                                TinfSQLSubSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(),
                                TinfSQLSubQuerySelectExpressionExtender::StaticClass());
}

VX_AST_DEFINE_CLASS(TinfSQLCastOperator)

void TinfSQLCastOperator::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The cast is a postfix form: the operand is written before "::" and the type, not wrapped as
    // in CAST(x AS type).
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    Builder->WriteSymbol(QStringLiteral("::"));
    if (CastToType)
        CastToType->BuildSQL(Builder, Format);
}

VX_AST_DEFINE_CLASS(TinfDatabaseAtServer)

void TinfDatabaseAtServer::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Server, &StaticClass());
}

void TinfDatabaseAtServer::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLDirect(Builder, Format);
    // The server is optional: with one, the name reads as db@srv without spaces; without one, only
    // the base class's text is written.
    if (Server) {
        Builder->WriteSymbol(QStringLiteral("@"));
        Server->BuildSQL(Builder, Format);
    }
}
