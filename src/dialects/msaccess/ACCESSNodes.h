#pragma once
// The extender of the MS Access dialect: a SELECT block's TOP n [PERCENT]
// (TSQLSubQueryTopRows, TSQLSubQueryTopPercent) and its INTO target, which
// the shared tree has no place for. It writes the whole block: Select [mode]
// [TOP] items [Into name], then FROM, WHERE, GROUP BY, HAVING and ORDER BY
// (no OFFSET, FETCH or WINDOW: the dialect has none).

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTLists.h"
#include "core/vxASTStatements.h"

class TvxBaseSyntaxProvider;

class TAccessSubQuerySelectExpressionExtender : public TastExtender
{
    VX_AST_CLASS(TAccessSubQuerySelectExpressionExtender, TastExtender)

public:
    TastChild<TSQLSubQueryTopPart> Top;
    TastChild<TSQLQualifiedName> Into;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildTopClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildIntoClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The dialect's one extender, for its provider's constructor.
void RegisterAccessExtenders(TvxBaseSyntaxProvider *AProvider);

// The extender of a SELECT block (nil for another node or without one).
TAccessSubQuerySelectExpressionExtender *AccessSelectExtender(const TastNode *ANode);
