/*
 * Writes an MS Access SELECT block back as SQL text, placing TOP and INTO among clauses that the
 * shared select node writes itself. Registration with the syntax provider ties the extender class
 * to the select node class, and a lookup function fetches the extender from a given node. Both
 * extra parts are optional, and an unset one adds nothing to the text.
 */
#include "dialects/msaccess/ACCESSNodes.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(TAccessSubQuerySelectExpressionExtender)

void TAccessSubQuerySelectExpressionExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Top, &StaticClass());
    AList->Add(&Into, &StaticClass());
}

void TAccessSubQuerySelectExpressionExtender::BuildTopClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Top)
        return;
    Builder->Space(3);
    Top->BuildSQL(Builder, Format);
}

void TAccessSubQuerySelectExpressionExtender::BuildIntoClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Into)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 0);
    Builder->WriteKeyword(QStringLiteral("Into"));
    // The indent starts after the keyword and lasts to the end of the method, so only the target
    // is indented.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    Into->BuildSQL(Builder, Format);
}

void TAccessSubQuerySelectExpressionExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                              TSQLBuilderSelectFormat *Format)
{
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    Builder->WriteKeyword(QStringLiteral("Select"));
    {
        // The inner braces end this indent before INTO and FROM are written, which puts those
        // clauses back at the level of Select.
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        q->BuildSelectMode(Builder, Format);
        // TOP must follow the mode and precede the items, as in Select Distinct Top 5 a, b.
        BuildTopClause(Builder, Format);
        if (vxNewLineAfterPartKeywords(Format))
            Builder->NewLine();
        q->BuildSelectListItems(Builder, Format);
    }
    BuildIntoClause(Builder, Format);
    q->BuildFromClause(Builder, Format);
    q->BuildWhereClause(Builder, Format);
    q->BuildGroupByClause(Builder, Format);
    q->BuildHavingClause(Builder, Format);
    q->BuildOrderByClause(Builder, Format);
}

void RegisterAccessExtenders(TvxBaseSyntaxProvider *AProvider)
{
    AProvider->RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(),
                                TAccessSubQuerySelectExpressionExtender::StaticClass());
}

TAccessSubQuerySelectExpressionExtender *AccessSelectExtender(const TastNode *ANode)
{
    // A node without an extender also gives null, since dynamic_cast of a null pointer is null.
    return ANode ? dynamic_cast<TAccessSubQuerySelectExpressionExtender *>(ANode->Extender()) : nullptr;
}
