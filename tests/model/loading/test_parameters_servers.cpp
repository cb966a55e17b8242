// A parameterised query of the model runs on the SQLite test file and on the
// PostgreSQL test server through the parameters transformer: values are bound
// as parameters, never written into the text. A server that did not start
// fails here with its name.

#include <gtest/gtest.h>

#include "../model_fixture.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "model/vxParametersTransformer.h"

#include <memory>

using namespace providerstest;

TEST(ParametersServers, ValuesAreBoundAsParameters)
{
    const struct
    {
        const TServer *Server;
        TvxUniversalSyntaxServerType Type;
    } servers[] = {{&kSQLite, ustSQLite}, {&kPostgreSQL, ustPostgreSQL}};
    for (const auto &s : servers) {
        SCOPED_TRACE(s.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*s.Server));
        vxplatform::TSqlConnection connection;
        SetUpQt(*s.Server, connection);
        TvxFireDACMetadataProvider provider;
        provider.SetConnection(&connection);
        TvxUniversalSyntaxProvider syntax;
        syntax.SetAutoDetectServer(false);
        syntax.SetPreferredServer(s.Type);
        syntax.SetUsedServer(s.Type);
        auto builder = std::make_unique<TvxQueryBuilderCore>();
        builder->SetSyntaxProvider(&syntax);
        builder->SetMetadataProvider(&provider);
        builder->SetSQL("SELECT customers.name FROM customers "
                        "WHERE customers.name = :n AND customers.balance >= ? ORDER BY customers.name");
        ASSERT_EQ(builder->Parameters()->Count(), 2);

        TvxQueryParametersTransformer transformer(nullptr, builder.get(), &provider);
        auto run = [&] {
            std::unique_ptr<vxplatform::TDataSet> dataset = transformer.CreateSQLDataset(true, true);
            dataset->Open();
            return Rows(*dataset, {"name"});
        };
        TvxParameterValue *name = transformer.ParameterValues()->GetItemByName("n");
        TvxParameterValue *balance = transformer.ParameterValues()->GetItem(1);
        name->SetValue(QStringLiteral("x' OR '1'='1"));
        balance->SetValue(0);
        EXPECT_EQ(run(), QStringList());
        name->SetValue(QStringLiteral("Ann"));
        EXPECT_EQ(run(), QStringList{"Ann"});
        // Without a value the name's condition is left out.
        name->ClearValue();
        transformer.SetResultAstInvalid();
        EXPECT_EQ(run(), (QStringList{"Ann", "Bob"}));
        balance->SetValue(5);
        EXPECT_EQ(run(), QStringList{"Ann"});
        transformer.SetQueryProvider(nullptr);
        builder.reset();
        provider.SetConnection(nullptr);
    }
}
