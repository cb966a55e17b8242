#pragma once
// Syntax-tree nodes and extenders of the PostgreSQL dialect: what the shared
// tree has no place for. Nodes: SELECT ... INTO [TEMPORARY] TABLE,
// OPERATOR(schema.op), FROM ONLY, the positional parameter "$ n" and array
// subscripts and slices. Extenders (attached by the provider to every node of
// their class): INTO of a SELECT block, LIMIT and OFFSET of a query
// expression and of the statement, DISTINCT ON, and [NOT] MATERIALIZED of a
// common table expression; each writes its node in PostgreSQL's clause order.

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"

// INTO [TEMPORARY] TABLE name; INTO TEMP is written back as INTO TEMPORARY.
class TPgSQLSelectIntoClause : public TastNode
{
    VX_AST_CLASS(TPgSQLSelectIntoClause, TastNode)

public:
    bool Temporary = false;
    TastChild<TSQLQualifiedName> TableName;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// OPERATOR([schema.]op), written without inner spaces.
class TPGSQLOperator : public TSQLOperator
{
    VX_AST_CLASS(TPGSQLOperator, TSQLOperator)

public:
    TastChild<TastTokenIdentifier> SchemaName;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// FROM ONLY name: the table without its inheritance children.
class TPGSQLFromObjectOnly : public TSQLFromObject
{
    VX_AST_CLASS(TPGSQLFromObjectOnly, TSQLFromObject)

public:
    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// $n.
class TPGSQLPositionalParam : public TSQLExpressionItem
{
    VX_AST_CLASS(TPGSQLPositionalParam, TSQLExpressionItem)

public:
    int ParamNum = 0;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// The words and values of a window's definition (OVER (...), WINDOW w AS
// (...)). A frame without its unit (ORDER BY a (1) PRECEDING) may read as
// going on from the value before it: "t.a (1) PRECEDING" reads as ORDER BY t
// with the bound ".a(1)". When the text as it is reads back otherwise (a name
// the model qualified, an ASC left unwritten), the value before such a frame
// is set apart: an ORDER BY item by its Asc, a PARTITION BY value in
// brackets.
class TPGSQLWindowDefinition : public TastNodeWithList
{
    VX_AST_CLASS(TPGSQLWindowDefinition, TastNodeWithList)

public:
    // The index of the first item of a frame without its unit; -1 when the
    // frame has its unit or there is none.
    int FrameWithoutUnit = -1;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

private:
    // The PARTITION BY value or ORDER BY clause the frame follows, or nil.
    TastNode *ItemBeforeFrame() const;
    // The frame's first bound value when it is not in brackets, or nil.
    TSQLExpressionItem *FrameBound() const;
    // The items, AApart set apart from the frame (an ORDER BY clause by its
    // Asc when AWriteAsc) and ABracketed in brackets.
    void BuildItems(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format, TastNode *AApart, TastNode *ABracketed,
                    bool AWriteAsc);
    // Whether the text written so reads back as a definition of that text.
    bool ReadsBack(TastNode *AApart, TastNode *ABracketed);
};

// value[i] and value[i:j] (the value in LExpression).
class TPGSQLExpressionArraySelection : public TSQLExpressionExpressionItem
{
    VX_AST_CLASS(TPGSQLExpressionArraySelection, TSQLExpressionExpressionItem)

public:
    TastChild<TSQLExpressionItem> BeginIndex;
    TastChild<TSQLExpressionItem> EndIndex; // nil for a plain subscript

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// --- extenders ------------------------------------------------------------------

// A SELECT block: its INTO clause, written right after the select list.
class TPgSQLSubQuerySelectExpressionExtender : public TastExtender
{
    VX_AST_CLASS(TPgSQLSubQuerySelectExpressionExtender, TastExtender)

public:
    TastChild<TPgSQLSelectIntoClause> IntoClause;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildIntoClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// A query expression: LIMIT and OFFSET after its ORDER BY.
class TPgSQLSubSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(TPgSQLSubSelectStatementExtender, TastExtender)

public:
    TastChild<TSQLLimit> Limit;
    TastChild<TSQLOffset> Offset;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildLimit(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildOffset(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The statement: as a query expression, inside the global indent.
class TPgSQLSelectStatementExtender : public TPgSQLSubSelectStatementExtender
{
    VX_AST_CLASS(TPgSQLSelectStatementExtender, TPgSQLSubSelectStatementExtender)

public:
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// DISTINCT ON (expressions).
class TPostgreSQLSelectModeDistinctExtender : public TastExtender
{
    VX_AST_CLASS(TPostgreSQLSelectModeDistinctExtender, TastExtender)

public:
    TastChild<TSQLExpressionsList> DistinctOn; // nil for a plain DISTINCT

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildDistinctOn(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// A common table expression: AS [NOT] MATERIALIZED; setting one flag clears
// the other.
class TPGWithClauseItemExtender : public TastExtender
{
    VX_AST_CLASS(TPGWithClauseItemExtender, TastExtender)

public:
    bool Materialized() const { return fMaterialized; }
    void SetMaterialized(bool AValue);
    bool NotMaterialized() const { return fNotMaterialized; }
    void SetNotMaterialized(bool AValue);

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

private:
    bool fMaterialized = false;
    bool fNotMaterialized = false;
};

// The extender of a node of this dialect, nil when it has none.
TPgSQLSubSelectStatementExtender *PgStatementExtender(TastNode *ANode);
TPgSQLSubQuerySelectExpressionExtender *PgSelectExtender(TastNode *ANode);
TPostgreSQLSelectModeDistinctExtender *PgDistinctExtender(TastNode *ANode);
TPGWithClauseItemExtender *PgWithItemExtender(TastNode *ANode);
