#pragma once
// The extender of the Sybase dialect: a SELECT block's row-limiting prefix,
// TOP n [START AT m] (TSQLSubQueryTopRows) or FIRST
// (TSQLSubQueryFirstSkipClause), which the shared tree has no place for. It
// writes the whole block: Select [mode] [prefix] items, then FROM, WHERE,
// GROUP BY, HAVING and ORDER BY (no OFFSET, FETCH or WINDOW: the dialect has
// none).

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTStatements.h"

class TvxBaseSyntaxProvider;

class TSybaseSubQuerySelectExpressionExtender : public TastExtender
{
    VX_AST_CLASS(TSybaseSubQuerySelectExpressionExtender, TastExtender)

public:
    TastChild<TSQLSubQueryTopPart> Top;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The dialect's one extender, for its provider's constructor.
void RegisterSybaseExtenders(TvxBaseSyntaxProvider *AProvider);

// The extender of a SELECT block (nil for another node or without one).
TSybaseSubQuerySelectExpressionExtender *SybaseSelectExtender(const TastNode *ANode);
