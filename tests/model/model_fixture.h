#pragma once
// A builder core over the universal dialect, with helpers that load SQL and
// read it back through the expression builder (one line, upper-case keywords).

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "core/vxASTTokens.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "common/printers.h"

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

// The data source of AGroup's tree that goes by AName in its block (alias,
// else object name; letter case ignored), or nil.
inline TvxDatasource *FindDatasourceNamed(TvxDatasourceGroup *AGroup, const QString &AName)
{
    for (TvxDatasource *ds : AGroup->GetDatasources()) {
        std::unique_ptr<TastTokenIdentifier> id(GetDatasourceIdentifier(ds->FromSource()));
        if (id && id->Token().compare(AName, Qt::CaseInsensitive) == 0)
            return ds;
    }
    return nullptr;
}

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
