#pragma once
// Base of the fixtures whose tests build trees in a SQL context: a context
// with a syntax provider of type TProvider, a one-line SQL builder with
// upper-case keywords, and a check that every node made by a test has been
// freed with its tree.

#include <gtest/gtest.h>

#include <memory>

#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

template <class TProvider>
class TvxContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Context = std::make_unique<TvxBaseSQLContext>();
        Provider = std::make_unique<TProvider>();
        Context->SetSyntaxProvider(Provider.get());
        Fast = std::make_unique<TSQLBuilderFast>();
        Fast->SetKeywordFormat(akfUpperCase);
    }
    void TearDown() override
    {
        EXPECT_EQ(Context->AstNodesCount(), 0);
        Context.reset();
        Provider.reset();
    }

    TvxBaseSQLContext *Ctx() const { return Context.get(); }

    std::unique_ptr<TvxBaseSQLContext> Context;
    std::unique_ptr<TProvider> Provider;
    std::unique_ptr<TSQLBuilderFast> Fast;
};
