#pragma once
// Calls whose argument list starts with ALL or DISTINCT, kept as written:
// f(DISTINCT a) and f(ALL a) print back with the word for any function,
// known aggregate or not (dropping DISTINCT changes what a query returns).
//
// - TSQLExpressionAggregateAll: an aggregate written with ALL (DISTINCT is
//   the aggregate's own prefix, ppDistinct).
// - TSQLExpressionFunctionQuantified: a function that is no aggregate the
//   dialect knows, with ALL or DISTINCT.
// BuildQuantifiedCall makes the right node for a call, its name and
// parameters taken over.

#include "core/vxASTExpressions.h"

class TSQLExpressionAggregateAll : public TSQLExpressionAggregate
{
    VX_AST_CLASS(TSQLExpressionAggregateAll, TSQLExpressionAggregate)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLExpressionFunctionQuantified : public TSQLExpressionFunction
{
    VX_AST_CLASS(TSQLExpressionFunctionQuantified, TSQLExpressionFunction)

public:
    // ppAll or ppDistinct.
    TSQLAggregateParamPrefix Prefix = ppAll;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// The node of a call "name ( [ ALL | DISTINCT ] params )": an aggregate when
// AAggregate (with the prefix written: DISTINCT, ALL kept by
// TSQLExpressionAggregateAll), else a function (quantified when a word was
// written). AQuantifier: 0 none, 1 ALL, 2 DISTINCT. An aggregate of no
// parameters keeps an empty list, so that it prints "name()", not "name(*)".
TvxOwned<TSQLExpressionItem> vxBuildQuantifiedCall(TvxBaseSQLContext *ASQLContext, TvxOwned<TSQLQualifiedName> AName,
                                                   TvxOwned<TSQLExpressionsList> AParams, bool AAggregate,
                                                   int AQuantifier);
