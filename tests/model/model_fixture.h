#pragma once
// A builder core over the universal dialect, with helpers that load SQL and
// read it back through the expression builder (one line, upper-case keywords).

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

// The message of what AAction raises, or "<no exception>".
inline QString Message(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const vxplatform::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// The universal dialect with common table expressions switched on (it
// parses WITH, but does not count it as the start of a SELECT otherwise).
class TvxUniversalWithCteProvider : public TvxUniversalSyntaxProvider
{
public:
    bool IsSupportCTE() const override { return true; }
};

class TvxModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TvxUniversalSyntaxProvider>();
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(Provider.get());
        Builder->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        Builder->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
    }
    void TearDown() override
    {
        Builder.reset();
        Provider.reset();
    }

    // Switches the builder to the dialect with common table expressions.
    void UseCteDialect() { Builder->SetSyntaxProvider(&CteProvider); }

    // WITH c AS (SELECT 1 AS x) SELECT * FROM c, c AS y
    void LoadCteQuery()
    {
        UseCteDialect();
        Builder->SetSQL("SELECT * FROM c, c AS y");
        Root()->AddNewCTE("SELECT 1 AS x", "c");
    }

    TvxQuery *Root() const { return Builder->Query(); }
    TvxBaseSQLContext *Ctx() const { return Builder->SQLContext(); }

    TvxUniversalWithCteProvider CteProvider;
    std::unique_ptr<TvxUniversalSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
};
