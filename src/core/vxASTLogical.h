#pragma once
// AND / OR groups of conditions and the condition layout: where lines break
// around AND and OR, when the writer adds brackets of its own, how nested
// groups are indented. The splitting of a condition from its left operand
// (FindExpressionItem, RemoveLExpression, RestoreLExpression) is declared on
// TSQLExpressionItem.
//
//   auto *grp = TSQLExpressionOr::Create(ctx);
//   grp->Add(cmp1);  grp->Add(cmp2);
//   grp->BuildSQLCosmetic(Builder, Builder->MainQueryFormat(),
//                         Builder->MainQueryFormat()->WhereFormat(), 0, false);
//
// A condition built by hand puts an OR group that is an operand of an AND
// group into a TSQLExpressionBrackets node.

#include "core/vxASTExpressions.h"

// A flat group of conditions joined by one operator.
class TSQLExpressionLogicalCollection : public TSQLExpressionItemWithExpressionList
{
    VX_AST_CLASS(TSQLExpressionLogicalCollection, TSQLExpressionItemWithExpressionList)

public:
    bool IsLogical() override { return true; }
    void RemoveLExpression(TSQLExpressionItem *e) override;
    void RestoreLExpression(TSQLExpressionItem *e) override;
    // Asks the first item only.
    TSQLExpressionItem *FindExpressionItem(TSQLExpressionItem *&ei) override;

    // Moves every item of Source to the end of this group, each wrapped in a
    // new NOT when AddNot. Source is left empty, not freed.
    void TakeItemsFrom(TSQLExpressionLogicalCollection *Source, bool AddNot);
};

class TSQLExpressionAnd : public TSQLExpressionLogicalCollection
{
    VX_AST_CLASS(TSQLExpressionAnd, TSQLExpressionLogicalCollection)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                          TSQLBuilderConditionFormat *Format, int Level, bool parenWritten) override;
};

class TSQLExpressionOr : public TSQLExpressionLogicalCollection
{
    VX_AST_CLASS(TSQLExpressionOr, TSQLExpressionLogicalCollection)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                          TSQLBuilderConditionFormat *Format, int Level, bool parenWritten) override;
};
