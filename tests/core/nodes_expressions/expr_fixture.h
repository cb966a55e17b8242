#pragma once
// Shared fixture of the expression-node tests: a context with the base
// dialect, short makers for the usual leaves, and the check that every node
// a test made is freed again.

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <ostream>

#include "common/printers.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTLogical.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

class ExprTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Context = std::make_unique<TvxBaseSQLContext>();
        Provider = std::make_unique<TvxBaseSyntaxProvider>();
        Context->SetSyntaxProvider(Provider.get());
    }
    void TearDown() override
    {
        // Every test frees what it made: nothing may stay registered.
        EXPECT_EQ(Context->AstNodesCount(), 0);
        Context.reset();
        Provider.reset();
    }

    TvxBaseSQLContext *Ctx() const { return Context.get(); }

    // An identifier standing for a column (a constant holding one identifier).
    TSQLExpressionConstant *Id(const QString &AName)
    {
        return TSQLExpressionConstant::Create(Ctx())->Identifier(AName);
    }
    TSQLExpressionConstant *Num(const QString &ANumber) { return TSQLExpressionConstant::Create(Ctx())->Number(ANumber); }
    TSQLExpressionConstant *Str(const QString &AString) { return TSQLExpressionConstant::Create(Ctx())->String_(AString); }
    TSQLExpressionConstant *Kw(const QString &AKeyword) { return TSQLExpressionConstant::Create(Ctx())->Keyword(AKeyword); }

    TSQLExpressionOperatorBinary *Cmp(TSQLExpressionItem *L, const QString &AOp, TSQLExpressionItem *R)
    {
        return TSQLExpressionOperatorBinary::Create(Ctx(), L, AOp, R);
    }
    // a = 1 and the like: identifier, operator, number.
    TSQLExpressionOperatorBinary *Cmp(const QString &AName, const QString &AOp, const QString &ANumber)
    {
        return Cmp(Id(AName), AOp, Num(ANumber));
    }
    TSQLExpressionBrackets *Br(TSQLExpressionItem *AItem) { return TSQLExpressionBrackets::Create(Ctx(), AItem); }
    TSQLExpressionNot *Not(TSQLExpressionItem *AItem) { return TSQLExpressionNot::Create(Ctx(), AItem); }

    template <class TGroup>
    TGroup *Group(std::initializer_list<TSQLExpressionItem *> AItems)
    {
        auto *group = TGroup::Create(Ctx());
        for (TSQLExpressionItem *item : AItems)
            group->Add(item);
        return group;
    }
    TSQLExpressionAnd *And(std::initializer_list<TSQLExpressionItem *> AItems) { return Group<TSQLExpressionAnd>(AItems); }
    TSQLExpressionOr *Or(std::initializer_list<TSQLExpressionItem *> AItems) { return Group<TSQLExpressionOr>(AItems); }

    // The node's text with the context's one-line expression builder.
    QString Sql(TastNode *ANode) { return ANode ? ANode->SimpleSQL(Context->SQLBuilderExpression()) : QString(); }

    // The condition written as WHERE writes it.
    QString Cond(TSQLExpressionItem *ANode, TSQLBuilder *ABuilder, TSQLBuilderConditionFormat *AFormat = nullptr)
    {
        TSQLBuilderSelectFormat *select = ABuilder->MainQueryFormat();
        {
            TSQLBuildScope build(ABuilder);
            ANode->BuildSQLCosmetic(ABuilder, select, AFormat ? AFormat : select->WhereFormat(), 0, false);
        }
        return ABuilder->Result();
    }

    std::unique_ptr<TvxBaseSQLContext> Context;
    std::unique_ptr<TvxBaseSyntaxProvider> Provider;
};
