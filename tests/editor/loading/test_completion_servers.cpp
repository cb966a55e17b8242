// Code completion against the PostgreSQL test server: the catalog lookup of
// a schema's objects, and the fields of an aliased object, fetched in the
// background when they were not loaded. A server that did not start fails
// here with its name.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <thread>

#include "common/printers.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "editor/vxCompletionFields.h"
#include "editor/vxSuggestionObjectList.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxQueryBuilderCore.h"

using namespace providerstest;

namespace {

// Runs code completion over a query builder whose catalog comes from a live database. For each
// test the fixture opens the connection, hands it to the metadata provider and loads the catalog
// into the builder, from which the tests take their lists and objects. Typed names go in as
// reversed parts. A search either fills a result list itself or leaves a request, which
// vxAddObjectFields then turns into field items. Results are compared as "display/image" strings.
QStringList Displays(const TSuggestionObjectList &AList)
{
    QStringList rows;
    for (const TvxSuggestionObjectPtr &item : AList)
        rows << item->DisplayString + QLatin1Char('/') + item->Image();
    return rows;
}

// Puts the innermost part first: "sales." splits into "sales" and "", so the result is {"",
// "sales"}, an empty typed name followed by its qualifier.
QStringList Parts(const QString &ADotted)
{
    QStringList parts = ADotted.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts;
}

class TvxCompletionServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in a called function returns only from that function; the macro makes
        // SetUp return too, before any connection is set up.
        ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
        SetUpQt(kPostgreSQL, Connection);
        Provider.SetConnection(&Connection);
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Syntax);
        Builder->SetMetadataProvider(&Provider);
        Builder->LoadMetadata();
    }
    void TearDown() override
    {
        // Also runs after a failed SetUp, when Builder is still null and the reset does nothing.
        Builder.reset();
        Provider.SetConnection(nullptr);
    }

    // Members are destroyed in reverse order, so the connection outlives the provider that points
    // to it.
    vxplatform::TSqlConnection Connection;
    TvxFireDACMetadataProvider Provider;
    TvxPGSQLSyntaxProvider Syntax;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
};

} // namespace

TEST_F(TvxCompletionServerTest, ASchemaAndADotOfferTheSchemasObjects)
{
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);
    EXPECT_GT(list.Functions.Count(), 200); // the PostgreSQL list

    TSuggestionObjectList result;
    list.Find(Parts("sales."), result);
    const QStringList rows = Displays(result);
    for (const char *expected : {"regions/table", "shops/table", "shop_regions/view"})
        EXPECT_TRUE(rows.contains(expected)) << expected << " in " << rows.join(", ").toStdString();
    for (const TvxSuggestionObjectPtr &item : result) {
        ASSERT_TRUE(item->MetadataObject());
        EXPECT_EQ(item->MetadataObject()->SchemaStrNotQuoted(), "sales");
    }

    // Outside the default schema a table is shown with it and inserted after it.
    result.Clear();
    list.Find(Parts("regi"), result);
    // Fatal, because the next lines read item 0.
    ASSERT_GE(result.Count(), 1);
    EXPECT_EQ(result.Items(0)->DisplayString, "regions (sales)");
    EXPECT_EQ(result.Items(0)->StringToInsert, "sales.regions");
}

TEST_F(TvxCompletionServerTest, AnAliasAndADotOfferItsFieldsLoadedInTheBackground)
{
    Builder->SetSQL("SELECT * FROM sales.regions r");
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);

    // The object whose fields have not been fetched yet.
    TvxMetadataObject *regions = Builder->MetadataContainer()->FindObjectByFullName(QStringLiteral("sales.regions"));
    ASSERT_TRUE(regions);
    regions->Fields()->Clear();
    regions->Fields()->SetLoaded(false);

    // The search runs away from the main thread; it only names the object.
    TSuggestionObjectList result;
    TvxFieldCompletionRequest request;
    bool asked = false;
    std::thread worker([&] { asked = vxComputeSuggestions(list, Parts("r."), result, request); });
    // Joining first makes the worker's writes to asked, result and request complete before they
    // are read here.
    worker.join();
    ASSERT_TRUE(asked);
    EXPECT_EQ(request.Object.data(), regions);
    EXPECT_EQ(vxAddObjectFields(request, Builder->SQLContext(), true, list.FilterCheck, result),
              TvxObjectFieldsResult::NotLoaded);

    TvxCompletionFieldLoader loader;
    bool done = false;
    bool loaded = false;
    QString error;
    ASSERT_TRUE(loader.Start(Builder.get(), regions, [&](bool ALoaded, const QString &AError) {
        done = true;
        loaded = ALoaded;
        error = AError;
    }));
    QElapsedTimer timer;
    timer.start();
    // The main thread keeps handling events while it waits, up to 20 ms a pass; done ends the loop
    // for a failed load too, and 30 seconds bound it.
    while (!done && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done) << "the field load did not report back";
    ASSERT_TRUE(loaded) << error.toStdString();

    EXPECT_EQ(vxAddObjectFields(request, Builder->SQLContext(), true, list.FilterCheck, result),
              TvxObjectFieldsResult::Added);
    // Comparing the whole list also shows that the earlier NotLoaded call left no items in result.
    EXPECT_EQ(Displays(result), (QStringList{"id/field", "name/field"}));
}

TEST_F(TvxCompletionServerTest, NoBackgroundLoadOffline)
{
    TvxMetadataObject *regions = Builder->MetadataContainer()->FindObjectByFullName(QStringLiteral("sales.regions"));
    ASSERT_TRUE(regions);
    Builder->MetadataContainer()->SetWorkOffline(true);
    TvxCompletionFieldLoader loader;
    // The refusal is Start's own return value, so the callback can stay empty and no events are
    // processed.
    EXPECT_FALSE(loader.Start(Builder.get(), regions, [](bool, const QString &) {}));
}
