/*
 * Writes a SELECT block together with its row-limiting prefix, which is kept in an extender
 * attached to the shared tree's node. RegisterSybaseExtenders ties the extender class to the node
 * class, BuildSQLForNode writes the block, and SybaseSelectExtender lets other code, such as the
 * provider's row-limit methods, reach Top.
 */
#include "dialects/sybase/SybaseNodes.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(TSybaseSubQuerySelectExpressionExtender)

void TSybaseSubQuerySelectExpressionExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Top, &StaticClass());
}

void TSybaseSubQuerySelectExpressionExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                              TSQLBuilderSelectFormat *Format)
{
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    // A node of another class has no such prefix and is left to the inherited writing.
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    Builder->WriteKeyword(QStringLiteral("Select"));
    {
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        q->BuildSelectMode(Builder, Format);
        // The prefix follows the mode, as in Select Distinct Top 5 a.
        if (Top) {
            Builder->Space(3);
            Top->BuildSQL(Builder, Format);
        }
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

void RegisterSybaseExtenders(TvxBaseSyntaxProvider *AProvider)
{
    AProvider->RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(),
                                TSybaseSubQuerySelectExpressionExtender::StaticClass());
}

TSybaseSubQuerySelectExpressionExtender *SybaseSelectExtender(const TastNode *ANode)
{
    // A node without an extender, or with one of another class, gives null too.
    return ANode ? dynamic_cast<TSybaseSubQuerySelectExpressionExtender *>(ANode->Extender()) : nullptr;
}
