// The builder's catalog filled from the PostgreSQL test server: synchronous
// and background loads, cancelling, failures, partial loading of what a
// query names. A server that did not start fails here with its name.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "../model_fixture.h"
#include "common/printers.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "core/vxQualifiedName.h"
#include "model/vxDialogLaunchers.h"

using namespace providerstest;

namespace {

// Puts all five levels into one list in call order and drops the level, so a test can compare the
// log text as plain strings.
class TvxLinesLogger : public IvxLogger
{
public:
    void Debug(const QString &AMessage) override { Lines << AMessage; }
    void Info(const QString &AMessage) override { Lines << AMessage; }
    void Warn(const QString &AMessage) override { Lines << AMessage; }
    void Error(const QString &AMessage) override { Lines << AMessage; }
    void Fatal(const QString &AMessage) override { Lines << AMessage; }
    QStringList Lines;
};

// Names of the catalog's objects, "schema.name", in catalog order.
QStringList ObjectNames(TvxMetadataContainer *ACatalog)
{
    QStringList names;
    for (int i = 0; i < ACatalog->Count(); ++i)
        names << ACatalog->Items(i)->SchemedNameStrNotQuoted();
    return names;
}

// Gives a test a builder with PostgreSQL syntax but no metadata provider until Connect is called.
// The builder's callbacks write to Loaded, States and Errors, and the tests read those to see what
// a load reported and in what order.
class TvxBuilderLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Detection is switched off and both server settings are fixed, so tests that never
        // connect work with the PostgreSQL syntax too.
        Syntax.SetAutoDetectServer(false);
        Syntax.SetPreferredServer(ustPostgreSQL);
        Syntax.SetUsedServer(ustPostgreSQL);
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Syntax);
        Builder->OnMetadataLoaded = [this](QObject *) { ++Loaded; };
        Builder->OnBackgroundLoadingChanged = [this](bool ALoading) {
            States << ALoading;
            // The last call wins, so after a load this holds the number of errors known when
            // loading stopped. It starts at -1, which tells "never called" from "stopped with no
            // errors yet".
            ErrorsWhenStopped = Errors.size();
        };
        // The host: deferred calls run after the current event, and an error
        // they raise reaches the application's handler.
        Builder->OnDeferredCallPosted = [this] {
            // A zero timer fires only when the event loop runs, so a test has to process events
            // before a deferred call or its error shows up.
            QTimer::singleShot(0, [this] {
                try {
                    Builder->ProcessDeferredCalls();
                } catch (const std::exception &e) {
                    // The exception has to be caught inside the slot, because Qt does not support
                    // exceptions that travel through its event loop.
                    Errors << QString::fromUtf8(e.what());
                }
            });
        };
    }
    void TearDown() override
    {
        // The builder goes first because it holds pointers to the provider, and destroying it
        // cancels a load that may still run. Only then is the connection taken from the provider.
        Builder.reset();
        Provider.SetConnection(nullptr);
    }

    // An ASSERT leaves only the function it stands in. Callers therefore wrap this in
    // ASSERT_NO_FATAL_FAILURE, or the test would go on without a provider.
    void Connect()
    {
        ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
        SetUpQt(kPostgreSQL, Connection);
        Provider.SetConnection(&Connection);
        Builder->SetMetadataProvider(&Provider);
    }

    // Runs the event loop until the background load has reported back.
    void WaitForLoader(int ALoaded = 1)
    {
        QElapsedTimer timer;
        timer.start();
        // ALoaded is the total since the test began, not the number of further loads: after one
        // finished load Loaded is 1, so waiting for the next takes 2. The first error ends the
        // wait as well, so callers that expect success check Errors themselves.
        while ((Loaded < ALoaded && Errors.isEmpty()) && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The error arrives one event later than the loader's last call.
        QCoreApplication::processEvents();
        ASSERT_LT(timer.elapsed(), 30000) << "the background load did not report back";
    }

    // Loads through a second builder on the same provider, which gives the expected names without
    // touching the catalog of the builder under test.
    QStringList FullLoad()
    {
        TvxQueryBuilderCore reference;
        reference.SetSyntaxProvider(&Syntax);
        reference.SetMetadataProvider(&Provider);
        reference.LoadMetadata();
        return ObjectNames(reference.MetadataContainer());
    }

    // Members are destroyed in reverse order, so a builder that is still alive goes before the
    // syntax, the provider and the connection it depends on.
    vxplatform::TSqlConnection Connection;
    TvxFireDACMetadataProvider Provider;
    TvxUniversalSyntaxProvider Syntax;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    int Loaded = 0;
    QList<bool> States;
    QStringList Errors;
    qsizetype ErrorsWhenStopped = -1;
};

} // namespace

TEST_F(TvxBuilderLoadingTest, LoadsRefuseToStartWithoutProviders)
{
    EXPECT_EQ(Message([&] { Builder->LoadMetadataAsync(); }), "Metadata provider is not specified");
    EXPECT_FALSE(Builder->HasAsyncMetadataLoader());
    EXPECT_EQ(Message([&] { Builder->RefreshMetadata(); }), "Metadata provider is not specified");
    // Now neither provider is set, and the message names the syntax one: that check comes before
    // the metadata check.
    Builder->SetSyntaxProvider(nullptr);
    EXPECT_EQ(Message([&] { Builder->LoadMetadataAsync(); }), "Syntax provider is not specified");
    EXPECT_FALSE(Builder->HasAsyncMetadataLoader());
    // A refused load must not announce a start, since no stop would follow it.
    EXPECT_TRUE(States.isEmpty());
}

TEST_F(TvxBuilderLoadingTest, SynchronousLoadsAndClears)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Builder->LoadMetadataByMask("shop%", "sales");
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()), (QStringList{"sales.shops", "sales.shop_regions"}));
    // A load by mask does not raise OnMetadataLoaded.
    EXPECT_EQ(Loaded, 0);
    // Masks are case-sensitive.
    // The objects carry the database they were loaded from.
    std::unique_ptr<TSQLQualifiedName> database(TSQLQualifiedName::Create(Builder->SQLContext()));
    database->AddName(Connection.DatabaseName());
    Builder->ClearMetadataByMask("SHOP%", "sales", database.get());
    EXPECT_EQ(Builder->MetadataContainer()->Count(), 2);
    // Matches shop_regions but not shops, which has no "r" in sixth place, so one of the two
    // objects stays.
    Builder->ClearMetadataByMask("shop_r%", "sales", database.get());
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()), QStringList{"sales.shops"});
    Builder->RefreshMetadata();
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()), FullLoad());
    EXPECT_TRUE(ObjectNames(Builder->MetadataContainer()).contains("public.orders"));
    Builder->ClearMetadata(database.get());
    EXPECT_EQ(Builder->MetadataContainer()->Count(), 0);
    Builder->LoadMetadata();
    // The count runs from the start of the test: the mask load, the clears, RefreshMetadata and
    // LoadMetadata together raised the event once.
    EXPECT_EQ(Loaded, 1);
}

TEST_F(TvxBuilderLoadingTest, BackgroundLoadFillsTheCatalogWithoutDuplicates)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const QStringList all = FullLoad();
    // A catalog that holds one of the objects already.
    Builder->LoadMetadataByMask("orders", "public");
    ASSERT_EQ(ObjectNames(Builder->MetadataContainer()), QStringList{"public.orders"});
    Builder->LoadMetadataAsync();
    EXPECT_TRUE(Builder->HasAsyncMetadataLoader());
    ASSERT_NO_FATAL_FAILURE(WaitForLoader());
    EXPECT_EQ(Loaded, 1);
    EXPECT_EQ(States, (QList<bool>{true, false}));
    QStringList names = ObjectNames(Builder->MetadataContainer());
    // The preloaded public.orders may stand in another place than in a full load, so the names are
    // compared as sets. A set hides duplicates, which is why the sizes are compared too.
    EXPECT_EQ(names.size(), all.size());
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>(all.begin(), all.end()));

    // A second load merges nothing twice.
    Builder->LoadMetadataAsync();
    ASSERT_NO_FATAL_FAILURE(WaitForLoader(2));
    // Compared as lists this time: merging known objects must keep their order as well as their
    // number.
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()), names);

    // RefreshMetadataAsync empties the catalog at once; the objects come back.
    Builder->RefreshMetadataAsync();
    // Checked before any events are processed. Without the immediate clearing the count would
    // still equal names.size().
    EXPECT_LT(Builder->MetadataContainer()->Count(), names.size());
    ASSERT_NO_FATAL_FAILURE(WaitForLoader(3));
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()).size(), all.size());
    // Cancelling after the load has reported back must also leave no loader and raise no error.
    Builder->CancelAsyncMetadataLoading();
    EXPECT_FALSE(Builder->HasAsyncMetadataLoader());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(TvxBuilderLoadingTest, LoaderReadsItsOwnFilterAndDatabaseName)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    TvxMetadataFilterItem *item = Builder->MetadataFilter()->Add();
    item->SetSchemaMask("sales");
    auto *database = TSQLQualifiedName::Create(Builder->SQLContext());
    database->AddName(Connection.DatabaseName());
    // The caller still owns the name and deletes it below, so the load may not rely on this
    // pointer, nor on the live filter item, once the call has returned.
    Builder->LoadMetadataAsync(database);
    // The host changes its filter and frees the name while the load runs.
    item->SetSchemaMask("public");
    delete database;
    ASSERT_NO_FATAL_FAILURE(WaitForLoader());
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    const QStringList names = ObjectNames(Builder->MetadataContainer());
    // Without this check an empty catalog would let the loop below pass with nothing tested.
    EXPECT_FALSE(names.isEmpty());
    for (const QString &name : names)
        EXPECT_TRUE(name.contains("sales.")) << name.toStdString();
}

TEST_F(TvxBuilderLoadingTest, CancelMergesWhatWasLoadedAndLeavesNoThread)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const QStringList all = FullLoad();
    Builder->LoadMetadataAsync();
    // No events are processed between start and cancel, so whatever the callbacks recorded by the
    // next lines happened inside these two calls.
    Builder->CancelAsyncMetadataLoading();
    EXPECT_FALSE(Builder->HasAsyncMetadataLoader());
    EXPECT_FALSE(Builder->IsAsyncMetadataLoading());
    // The loader completed inside the cancel: its result was merged then.
    EXPECT_EQ(Loaded, 1);
    EXPECT_EQ(States, (QList<bool>{true, false}));
    const QStringList names = ObjectNames(Builder->MetadataContainer());
    // How far the load gets before the cancel depends on timing. Anything from no objects to the
    // full list is accepted, as long as the names are known and none is repeated.
    EXPECT_LE(names.size(), all.size());
    for (const QString &name : names)
        EXPECT_TRUE(all.contains(name)) << name.toStdString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());

    // Starting a load cancels the one that runs.
    Builder->LoadMetadataAsync();
    // Loaded stood at 1 after the first cancel. The load cut short here reports too and makes it
    // 2, and the one that replaces it makes it 3.
    Builder->LoadMetadataAsync();
    EXPECT_EQ(Loaded, 2);
    ASSERT_NO_FATAL_FAILURE(WaitForLoader(3));
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()).size(), all.size());
}

// The builder's own connection opens; the copy its loader opens on its
// thread logs in with a password the server refuses.
class TvxRefusedCopyProvider : public TvxFireDACMetadataProvider
{
public:
    QObject *CreateConnectionCopy() override
    {
        QObject *copy = TvxFireDACMetadataProvider::CreateConnectionCopy();
        // Only the copy is changed, after the base class has made it, so Connection keeps the
        // password it was set up with.
        static_cast<vxplatform::TSqlConnection *>(copy)->SetPassword("not the password");
        return copy;
    }
};

TEST_F(TvxBuilderLoadingTest, FailedLoadChangesNothingAndReportsOnceAfterTheEvent)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    // Connect is not used here because it would attach the fixture's ordinary provider.
    SetUpQt(kPostgreSQL, Connection);
    TvxRefusedCopyProvider refusing;
    // The builder goes before the provider it uses.
    struct TDrop
    {
        std::unique_ptr<TvxQueryBuilderCore> &Builder;
        // Declared after the provider, so it runs before the provider is destroyed, also when a
        // failed ASSERT leaves the test early.
        ~TDrop() { Builder.reset(); }
    } drop{Builder};
    refusing.SetConnection(&Connection);
    Builder->SetMetadataProvider(&refusing);
    // A marker object: if the failed load cleared or merged anything, the catalog would no longer
    // hold just this name.
    Builder->MetadataContainer()->AddTable("public.kept");
    Builder->LoadMetadataAsync();
    QElapsedTimer timer;
    timer.start();
    while (Errors.isEmpty() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Further rounds give a second report of the same failure time to arrive; the count below must
    // stay at 1.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(Errors.size(), 1) << "the failure did not reach the application";
    // Zero means the error list was still empty when loading was announced as stopped, so the
    // error came afterwards.
    EXPECT_EQ(ErrorsWhenStopped, 0);
    EXPECT_EQ(States, (QList<bool>{true, false}));
    EXPECT_EQ(Loaded, 0);
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()), QStringList{"public.kept"});
    EXPECT_TRUE(Errors.value(0).contains("password authentication failed")) << Errors.value(0).toStdString();
}

TEST_F(TvxBuilderLoadingTest, DestroyedBuilderCancelsItsLoadQuietly)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Builder->LoadMetadataAsync();
    // Unlike CancelAsyncMetadataLoading, which merges and reports, destruction must not raise
    // OnMetadataLoaded: Loaded stays 0.
    Builder.reset();
    EXPECT_EQ(Loaded, 0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(TvxBuilderLoadingTest, PartialLoadingLoadsOnlyWhatTheQueryNames)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    auto logger = std::make_shared<TvxLinesLogger>();
    Builder->Log().SetLogger(logger);
    const QString context = Builder->Log().Context();
    // Returns only the partial loading lines, without the context prefix, and empties the log. A
    // call therefore covers just what was logged since the one before.
    auto lines = [&] {
        QStringList result;
        for (const QString &line : std::as_const(logger->Lines))
            if (line.contains("DoPartialMetadataLoding"))
                result << line.mid(line.startsWith(context) ? context.size() : 0);
        logger->Lines.clear();
        return result;
    };
    Builder->PartialMetadataLoading = true;
    Builder->SetSQL("SELECT * FROM public.orders o JOIN public.customers c ON o.customer_id = c.id");
    // The catalog order differs from the query: the log below finds orders first, while the
    // catalog lists customers first.
    EXPECT_EQ(ObjectNames(Builder->MetadataContainer()), (QStringList{"public.customers", "public.orders"}));
    EXPECT_EQ(lines(), (QStringList{
                           "DoPartialMetadataLoding: start",
                           "\tDoPartialMetadataLoding: unresolved reference to public.orders found",
                           "\tDoPartialMetadataLoding: unresolved reference to public.customers found",
                           "\tDoPartialMetadataLoding: total 2 unresolved references found",
                           "\tDoPartialMetadataLoding: loading metadata",
                           "\tDoPartialMetadataLoding: loading default database name",
                           "\tDoPartialMetadataLoding: loading default schema names",
                           "\tDoPartialMetadataLoding: loaded 2 suitable objects",
                           "\tDoPartialMetadataLoding: re-fixup loaded query",
                           "DoPartialMetadataLoding: end",
                       }));
    // The boxes picked up the loaded fields.
    TvxDatasource *orders = FindDatasourceNamed(Builder->Query()->FirstSelect()->FromClause(), "o");
    ASSERT_TRUE(orders);
    EXPECT_TRUE(orders->MetadataObject());

    // A name the server does not know is asked for once, not after every edit.
    Builder->SetSQL("SELECT * FROM public.orders o, nowhere n");
    EXPECT_TRUE(lines().contains("\tDoPartialMetadataLoding: unresolved reference to nowhere found"));
    Builder->SetSQL("SELECT o.id FROM public.orders o, nowhere n");
    // The query text changed but names the same objects, so the log holds no search and no load
    // between start and end.
    EXPECT_EQ(lines(), (QStringList{"DoPartialMetadataLoding: start", "DoPartialMetadataLoding: end"}));
    EXPECT_EQ(Builder->MetadataContainer()->Count(), 2);

    Builder->SetSQL("SELECT 1");
    // With no object to look up the work stops early, and no "end" line is logged.
    EXPECT_EQ(lines(), (QStringList{"DoPartialMetadataLoding: start",
                                    "\tDoPartialMetadataLoding: query does not reference any object"}));
}

TEST_F(TvxBuilderLoadingTest, NameListsHoldOnlyVisibleObjectsOfTheKind)
{
    // This catalog is filled by hand, so no server is needed. The order of adding fixes the
    // indexes used below: orders is 0 and the view is 3.
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    catalog->AddTable("public.orders");
    catalog->AddTable("public.secret");
    // The second argument marks a system object, which GetTableNames lists only when called with
    // true.
    catalog->AddTable("pg_catalog.pg_class", true);
    catalog->AddView("public.v");
    QStringList asked;
    Builder->OnFilterTable = [&](QObject *ASender, const QString &AName, bool &AVisible) {
        EXPECT_EQ(ASender, Builder.get());
        asked << AName;
        if (AName == "public.secret")
            AVisible = false;
    };
    const TvxObjectNames tables = Builder->GetTableNames(false);
    EXPECT_EQ(ObjectNameTexts(tables), QStringList{"public.orders"});
    // Each entry carries the object's full-name node.
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0].FullName, catalog->Items(0)->FullName());
    EXPECT_EQ(catalog->FindObjectByFullName(tables[0].FullName), catalog->Items(0));
    EXPECT_EQ(ObjectNameTexts(Builder->GetTableNames(true)), QStringList{"pg_catalog.pg_class"});
    const TvxObjectNames views = Builder->GetViewNames(false);
    EXPECT_EQ(ObjectNameTexts(views), QStringList{"public.v"});
    EXPECT_EQ(views.value(0).FullName, catalog->Items(3)->FullName());
    EXPECT_TRUE(Builder->GetProcedureNames(false).isEmpty());
    // The hidden table was offered to the filter and then left out, while the view never reached
    // this callback.
    EXPECT_TRUE(asked.contains("public.secret"));
    EXPECT_FALSE(asked.contains("public.v"));
}


TEST_F(TvxBuilderLoadingTest, EditMetadataContainerOpensTheRegisteredEditor)
{
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    catalog->AddTable("public.orders");
    // Without an editor (no widget library) nothing happens.
    ASSERT_FALSE(IsMetadataContainerEditorRegistered());
    EXPECT_FALSE(Builder->EditMetadataContainer());
    EXPECT_EQ(ObjectNames(catalog), QStringList{"public.orders"});

    struct TUnregister
    {
        // The registration outlives the test, and the editor captures local variables by
        // reference. Registering nullptr removes it on any way out of the test.
        ~TUnregister() { RegisterMetadataContainerEditor(kMetadataContainerEditorClass, nullptr); }
    } unregister;
    QList<std::tuple<TvxMetadataContainer *, bool, TvxMetadataFilter *>> calls;
    // Plays the user's answer: true changes the catalog and accepts, false leaves it alone and
    // declines. EditMetadataContainer must return the same value.
    bool confirm = true;
    RegisterMetadataContainerEditor(kMetadataContainerEditorClass,
                                    [&](TvxMetadataContainer *AContainer, bool AForceSave, TvxMetadataFilter *AFilter) {
                                        calls.append({AContainer, AForceSave, AFilter});
                                        if (confirm)
                                            AContainer->AddTable("public.added");
                                        return confirm;
                                    });
    EXPECT_TRUE(Builder->EditMetadataContainer());
    EXPECT_EQ(ObjectNames(catalog), (QStringList{"public.orders", "public.added"}));
    confirm = false;
    EXPECT_FALSE(Builder->EditMetadataContainer());
    ASSERT_EQ(calls.size(), 2);
    // The builder's own catalog and filter, without forced saving.
    EXPECT_EQ(calls[0], std::make_tuple(catalog, false, Builder->MetadataFilter()));
    // A null container is refused with a message that names the parameter.
    EXPECT_EQ(Message([] { ShowMetadataContainerEditor(nullptr, false); }).contains("AContainer"), true);
}
