// The metadata provider base over the in-memory database: running SQL,
// errors, events, the driver field load and the query-field cache.

#include "dataset_fixture.h"

#include "core/vxASTTokens.h"
#include "platform/Exception.h"

#include <QPointer>

using namespace vxplatform;

namespace {

// Counts the datasets the technology makes itself.
class CountingProvider : public TvxBaseMetadataProvider
{
public:
    // Read by ADatasetFromTheHostIsUsedAndAnnounced: it stays 0 while the host supplies the
    // dataset and rises to 1 once the provider has to make one.
    int Internal = 0;

protected:
    // Counts and then delegates, so the provider under test still behaves like the base class and
    // hands back the dataset the base makes.
    TDataSetPtr CreateSQLDatasetInternal(QObject *AConnection, const TvxDatasetCreationParams &AParams) override
    {
        ++Internal;
        return TvxBaseMetadataProvider::CreateSQLDatasetInternal(AConnection, AParams);
    }
};

} // namespace

class ProviderTest : public DatasetFixture
{
};

// Each case runs a statement that must fail and compares the whole text of the error: heading,
// driver message, "SQL:" and the statement. The same loop then checks that the dataset made for
// the statement did not outlive the exception.
TEST_F(ProviderTest, FailuresToRunSqlBecomeTheFourLineErrorAndFreeTheDataset)
{
    Db->SetResult(QStringLiteral("select broken"), MemError(QStringLiteral("near \"broken\": syntax error")));
    // A QPointer turns null by itself when its object is destroyed. A raw pointer would dangle
    // here, because the dataset belongs to the provider's call and goes away while the exception
    // is passing.
    QPointer<TDataSet> made;
    Provider.OnDatasetCreated = [&](QObject *, TDataSet *ADataset) { made = ADataset; };

    // Message and Sql are the second and fourth lines of the expected error; the first and third
    // are the same for each case.
    struct Case
    {
        const char *Name;
        std::function<void()> Run;
        QString Sql;
        QString Message;
    };
    const Case cases[] = {
        {"dataset with wrong SQL",
         [&] { Provider.ExecSQLDatasetUR(QStringLiteral("select broken"), nullptr); },
         QStringLiteral("select broken"), QStringLiteral("near \"broken\": syntax error")},
        {"statement with wrong SQL", [&] { Provider.ExecSQL(QStringLiteral("select broken"), nullptr); },
         QStringLiteral("select broken"), QStringLiteral("near \"broken\": syntax error")},
        {"dataset on a dropped connection",
         [&] {
             // The connection is opened before the failure is set, so what fails is the statement
             // on an already open connection and not the opening itself. Nothing in this test
             // lifts the failure again, so a case added after this one would still meet it.
             Connection.Open();
             Db->SetFailure(QStringLiteral("server closed the connection"));
             Provider.ExecSQLDatasetUR(QStringLiteral("select 1"), nullptr);
         },
         QStringLiteral("select 1"), QStringLiteral("server closed the connection")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Run();
            // ADD_FAILURE records the failure and lets the loop go on to the next case, where FAIL
            // would leave the test at once.
            ADD_FAILURE() << "no error";
        } catch (const EvxQueryBuilderError &e) {
            // Whole lists are compared, so an extra, missing or reordered line fails as well as a
            // wrong text.
            EXPECT_EQ(ErrorLines(e.Message()),
                      QStringList({QStringLiteral("Error executing query:"), c.Message, QStringLiteral("SQL:"), c.Sql}));
        }
        EXPECT_TRUE(made.isNull()) << "the failed dataset is freed";
    }
}

// A host can supply the dataset by filling the reference passed to OnDatasetCreate. The provider's
// own creation is then skipped, while OnDatasetCreated is raised for the host's dataset too.
TEST_F(ProviderTest, ADatasetFromTheHostIsUsedAndAnnounced)
{
    // A provider of its own replaces the fixture's, because only CountingProvider shows whether
    // the internal creation ran. It needs the connection: without one CreateSQLDataset throws, as
    // ConnectionStateAndMissingConnection shows.
    CountingProvider provider;
    provider.SetConnection(&Connection);
    TDataSet *announced = nullptr;
    TvxDatasetCreationParams asked;
    // The pointer arrives by reference, so assigning a unique_ptr to it passes ownership to the
    // provider, which passes it on to the caller of CreateSQLDataset.
    provider.OnDatasetCreate = [&](QObject *, TvxBaseMetadataProvider::TDataSetPtr &ADataset, QObject *,
                                   const TvxDatasetCreationParams &AParams) {
        asked = AParams;
        ADataset = std::make_unique<TMemDataSet>();
    };
    provider.OnDatasetCreated = [&](QObject *, TDataSet *ADataset) { announced = ADataset; };
    auto dataset = provider.CreateSQLDataset(true, false);
    EXPECT_EQ(provider.Internal, 0);
    // The event gets a plain pointer to the very object the caller ends up owning, so a handler
    // may look at it but must not delete it.
    EXPECT_EQ(announced, dataset.get());
    // The call with true and false reaches the handler as ReadOnly False, with UniDirectional and
    // ParseParams True.
    EXPECT_EQ(asked.ToString(), QStringLiteral("TvxDatasetCreationParams{ ReadOnly: False, UniDirectional: True, "
                                               "ParseParams: True}"));

    // With no handler the provider falls back to CreateSQLDatasetInternal, which moves the counter
    // from 0 to 1. The in-memory connection yields a TMemDataSet.
    provider.OnDatasetCreate = nullptr;
    dataset = provider.CreateSQLDataset(false, false);
    EXPECT_EQ(provider.Internal, 1);
    EXPECT_NE(qobject_cast<TMemDataSet *>(dataset.get()), nullptr);
}

TEST_F(ProviderTest, ParametersReachTheDatasetOnlyWhenThereAreSome)
{
    // Answers whatever statement comes with one row per parameter received, such as "a=5". An
    // empty result therefore proves that no parameter reached the database.
    Db->SetHandler([](const QString &, const TParams &AParams, TMemResult &AResult) {
        AResult = MemRows(TextDefs({QStringLiteral("v")}));
        for (const TParam &p : AParams.List())
            AResult.Rows.append(QVariantList{QVariant(p.Name() + QLatin1Char('=') + VarToStr(p.Value()))});
        return true;
    });
    int notices = 0;
    TvxDatasetCreationParams asked;
    // Counts the notices over the whole test; the total is checked at the end.
    Provider.OnDatasetSetParams = [&](QObject *, TDataSet *, const TParams *) { ++notices; };
    // This handler only records what was asked for and leaves the dataset reference untouched, so
    // the provider goes on to create the dataset itself.
    Provider.OnDatasetCreate = [&](QObject *, TvxBaseMetadataProvider::TDataSetPtr &, QObject *,
                                   const TvxDatasetCreationParams &AParams) { asked = AParams; };

    // With a null list the provider asks for a dataset that does not parse parameters, so ":a" in
    // the text yields none and the handler returns no rows. The set-parameters notice is raised
    // all the same.
    auto dataset = Provider.ExecSQLDatasetUR(QStringLiteral("select :a"), nullptr);
    EXPECT_FALSE(asked.ParseParams);
    EXPECT_TRUE(asked.UniDirectional && asked.ReadOnly);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(dataset->Eof()) << "no parameters were handed over";

    TParams params;
    // The parameter is created as "A" while the statement says ":a". The row reads "a=5", so the
    // value is matched without regard to case and the name comes from the statement.
    params.CreateParam(ftInteger, QStringLiteral("A")).SetValue(5);
    dataset = Provider.ExecSQLDatasetUR(QStringLiteral("select :a"), &params);
    EXPECT_TRUE(asked.ParseParams);
    ASSERT_FALSE(dataset->Eof());
    EXPECT_EQ(dataset->Fields()[0].AsString(), QStringLiteral("a=5"));

    // An empty list leaves the dataset's own parameters alone.
    dataset->Params().ParamByName(QStringLiteral("a")).SetValue(9);
    // The value 9 set by hand must survive both an empty list and a null one; neither may clear or
    // reset what the dataset already holds.
    const TParams emptyParams;
    Provider.SetSQLDatasetParams(dataset.get(), &emptyParams);
    Provider.SetSQLDatasetParams(dataset.get(), nullptr);
    EXPECT_EQ(dataset->Params().ParamByName(QStringLiteral("a")).Value(), QVariant(9));
    // One notice from each of the two ExecSQLDatasetUR calls and one from each of the two direct
    // calls make four, so the event is raised even when there is nothing to set.
    EXPECT_EQ(notices, 4);
}

// Covers the connect events, the behaviour of a provider that has no connection, and the copy of a
// connection.
TEST_F(ProviderTest, ConnectionStateAndMissingConnection)
{
    QStringList events;
    Provider.OnBeforeConnect = [&](QObject *) { events << QStringLiteral("before"); };
    Provider.OnAfterConnect = [&](QObject *) { events << QStringLiteral("after"); };
    Provider.SetConnected(true);
    // The second call finds the connection already open and must raise no events, which is why the
    // list below holds just one "before" and one "after".
    Provider.SetConnected(true);
    EXPECT_EQ(events, QStringList({QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_TRUE(Connection.Connected());
    Provider.SetConnected(false);
    EXPECT_FALSE(Connection.Connected());

    // Without a connection, creating a dataset raises an error that names the unassigned property,
    // while asking for a connection copy quietly returns null.
    TvxBaseMetadataProvider bare;
    try {
        bare.CreateSQLDataset(true, true);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Connection object is not specified (property Connection is not assigned)"));
    }
    EXPECT_EQ(bare.CreateConnectionCopy(), nullptr);

    // The caller owns the copy, hence the unique_ptr. It comes back closed but set to the same
    // database, so it can be opened on its own.
    std::unique_ptr<QObject> copy(Provider.CreateConnectionCopy());
    auto *clone = qobject_cast<TMemConnection *>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->Connected());
    EXPECT_EQ(clone->DatabaseName(), DbName);
}

// The base provider refuses to load a catalog, and the wording depends on the qualified name it is
// given: an empty name gives the general message, a name with a part in it gives the one that
// mentions the database.
TEST_F(ProviderTest, TheBaseCannotLoadACatalogByItself)
{
    std::unique_ptr<TSQLQualifiedName> db(TSQLQualifiedName::Create(&Context));
    try {
        Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, db.get());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Automatic loading of metadata is not supported by metadata provider "
                                              "TvxBaseMetadataProvider"));
    }
    // The same object is reused with one part added, so the name is the only thing that differs
    // between the two calls.
    db->AddName(QStringLiteral("SALES"), false);
    try {
        Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, db.get());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Automatic loading of metadata is not supported for database SALES by "
                                              "metadata provider TvxBaseMetadataProvider"));
    }
}

// --- the driver field load ---------------------------------------------------------

class DriverLoadTest : public DatasetFixture
{
protected:
    // Plays the driver's answer to the field probe of an object: column definitions with no rows.
    // It is stored under the text the object itself generates, so the test does not depend on how
    // that SQL is spelled.
    void Answer(TvxMetadataObject *AObject, const TFieldDefs &ADefs)
    {
        Db->SetResult(AObject->GetQueryToLoadFields(QString()), MemRows(ADefs));
    }
};

// The driver load merges into what the catalog already knows. A field that exists keeps its marks
// and size and gains the data type; a column the catalog lacks is appended with the driver's own
// values.
TEST_F(DriverLoadTest, CatalogMarksStayAndNewColumnsAreAppended)
{
    TvxMetadataTable *table = AddTable(QStringLiteral("ORDERS"));
    {
        // The scope sits in its own block so that the update has ended before the load touches the
        // list.
        TvxUpdateScope scope(table->Fields());
        TvxMetadataField *id = table->Fields()->AddField(QStringLiteral("ID"));
        // These marks contradict the driver definition below on purpose: the driver reports ID
        // with size 4 and neither a required nor a read-only flag. If the load overwrote them, the
        // checks for not nullable, read-only and size 12 would fail.
        id->SetNullable(false);
        id->SetReadOnly(true);
        id->SetSize(12);
    }
    TFieldDefs defs;
    defs.Add(TFieldDef(QStringLiteral("ID"), ftInteger, 4));
    // The quotes are part of the name the driver reports, yet the appended field is expected as
    // plain Note. The required flag becomes "not nullable".
    defs.Add(TFieldDef(QStringLiteral("\"Note\""), ftWideString, 200, faRequired));
    Answer(table, defs);

    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, table);
    TvxMetadataFieldsList *fields = table->Fields();
    ASSERT_EQ(FieldNames(fields), QStringList({QStringLiteral("ID"), QStringLiteral("Note")}));
    // A successful load marks the list as loaded; AFailingLoadRaisesAndLeavesTheCatalogAlone
    // checks the opposite.
    EXPECT_TRUE(fields->Loaded());
    TvxMetadataField *id = fields->Items(0);
    EXPECT_FALSE(id->Nullable());
    EXPECT_TRUE(id->ReadOnly());
    EXPECT_EQ(id->Size(), 12);
    // The type was not set in the catalog, so it is the one thing taken over from the driver for
    // this field.
    EXPECT_EQ(id->FieldType(), ftInteger);
    TvxMetadataField *note = fields->Items(1);
    EXPECT_FALSE(note->Nullable());
    EXPECT_EQ(note->Size(), 200);
}

// A driver may wrap a column name in quotes and blanks. The name must be reduced before it is
// looked up, or the load would append a second Amount beside the first.
TEST_F(DriverLoadTest, QuotedDriverNamesFindTheBareCatalogField)
{
    TvxMetadataTable *table = AddTable(QStringLiteral("T"));
    {
        TvxUpdateScope scope(table->Fields());
        table->Fields()->AddField(QStringLiteral("\"Amount\""));
    }
    Answer(table, TFieldDefs{});
    TFieldDefs defs;
    // Blanks outside the quotes and the quotes themselves both have to go before this equals the
    // catalog's Amount.
    defs.Add(TFieldDef(QStringLiteral(" \"Amount\" "), ftFloat));
    Answer(table, defs);
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, table);
    EXPECT_EQ(FieldNames(table->Fields()), QStringList({QStringLiteral("Amount")}));
    EXPECT_EQ(table->Fields()->Items(0)->FieldType(), ftFloat);
}

// Quote and bracket characters inside a column name are data. They must come through the load
// unchanged and also match on a later load.
TEST_F(DriverLoadTest, ColumnNamesWithQuoteCharactersLoad)
{
    TvxMetadataTable *table = AddTable(QStringLiteral("T"));
    TFieldDefs defs;
    defs.Add(TFieldDef(QStringLiteral("a\"b"), ftInteger));
    defs.Add(TFieldDef(QStringLiteral("a]b"), ftInteger));
    // Two quotes in a row must stay two; treating them as an escaped quote would turn this name
    // into a"c.
    defs.Add(TFieldDef(QStringLiteral("a\"\"c"), ftInteger));
    Answer(table, defs);
    // With trimming off, the driver's names are taken character for character.
    Provider.SetTrimQuotes(false);
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, table);
    EXPECT_EQ(FieldNames(table->Fields()),
              QStringList({QStringLiteral("a\"b"), QStringLiteral("a]b"), QStringLiteral("a\"\"c")}));
    // A second load finds them again instead of appending copies.
    table->Fields()->SetLoaded(false);
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, table);
    // If any of the three names failed to match its stored form, the count would rise above 3;
    // with none matching it would be 6.
    EXPECT_EQ(table->Fields()->Count(), 3);
}

// Here the object has no known fields, so there is nothing to try one by one after the failed
// probe, and the error reaches the caller. KnownFieldsAreLoadedOneByOneWhenTheWholeProbeFails
// shows the other branch.
TEST_F(DriverLoadTest, AFailingLoadRaisesAndLeavesTheCatalogAlone)
{
    TvxMetadataTable *table = AddTable(QStringLiteral("MISSING"));
    // Kept because it serves twice: as the key for the prepared error and as the expected fourth
    // line of the message.
    const QString probe = table->GetQueryToLoadFields(QString());
    Db->SetResult(probe, MemError(QStringLiteral("no such table: MISSING")));
    try {
        Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, table);
        FAIL();
    } catch (const EvxQueryBuilderError &e) {
        EXPECT_EQ(ErrorLines(e.Message()), QStringList({QStringLiteral("Error executing query:"),
                                                        QStringLiteral("no such table: MISSING"),
                                                        QStringLiteral("SQL:"), probe}));
    }
    EXPECT_EQ(table->Fields()->Count(), 0);
    // The list is not marked as loaded, so a failed load cannot be taken for an object that has no
    // columns.
    EXPECT_FALSE(table->Fields()->Loaded());
}

// When the probe for the whole object fails but the catalog already lists fields, each field is
// probed by itself. One bad column then costs only its own type, and the call raises no error.
TEST_F(DriverLoadTest, KnownFieldsAreLoadedOneByOneWhenTheWholeProbeFails)
{
    TvxMetadataTable *table = AddTable(QStringLiteral("T"));
    {
        TvxUpdateScope scope(table->Fields());
        table->Fields()->AddField(QStringLiteral("A"));
        table->Fields()->AddField(QStringLiteral("B"));
    }
    // An empty field name asks for the probe of all columns; the calls below pass a name and get
    // the probe of that single column.
    Db->SetResult(table->GetQueryToLoadFields(QString()), MemError(QStringLiteral("cannot describe")));
    TFieldDefs a;
    a.Add(TFieldDef(QStringLiteral("A"), ftDate));
    Db->SetResult(table->GetQueryToLoadFields(QStringLiteral("A")), MemRows(a));
    Db->SetResult(table->GetQueryToLoadFields(QStringLiteral("B")), MemError(QStringLiteral("bad column")));
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, table);
    EXPECT_EQ(table->Fields()->Items(0)->FieldType(), ftDate);
    // B's own probe failed too, so it stays in the list with its type unknown.
    EXPECT_EQ(table->Fields()->Items(1)->FieldType(), ftUnknown);
}

// --- query fields and their cache -------------------------------------------------------

TEST_F(ProviderTest, TheCacheRunsAQueryOnceAndRetriesAFailure)
{
    TFieldDefs defs;
    defs.Add(TFieldDef(QStringLiteral("id"), ftInteger, 0, faRequired));
    defs.Add(TFieldDef(QStringLiteral("name"), ftWideString, 40, faReadonly));
    const QString q = QStringLiteral("select id, name from t");
    // The same columns are registered for three texts that differ only in letter case or a
    // trailing blank. Each must run on its own, which shows that the cache goes by the exact text.
    Db->SetResult(q, MemRows(defs));
    Db->SetResult(QStringLiteral("SELECT id, name from t"), MemRows(defs));
    Db->SetResult(QStringLiteral("select id, name from t "), MemRows(defs));
    Db->SetResult(QStringLiteral("select nope"), MemError(QStringLiteral("no such column: nope")));

    // The table only lends its field list as a target. The same list takes the result of each
    // query in turn, so old fields must be replaced and not added to.
    TvxMetadataTable *holder = AddTable(QStringLiteral("HOLDER"));
    TvxMetadataFieldsList *list = holder->Fields();
    // Calls is how often the query is loaded and Runs how often the database may see it. For q
    // that is 2 and 1: the second load is served from the cache.
    struct Case
    {
        QString Sql;
        int Calls;
        int Runs;
    };
    const Case cases[] = {
        {q, 2, 1},
        {QStringLiteral("SELECT id, name from t"), 1, 1},
        {QStringLiteral("select id, name from t "), 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Sql.toStdString());
        for (int i = 0; i < c.Calls; ++i) {
            Provider.LoadFieldsForQueryCache(&Context, &Connection, c.Sql, list);
            // Checked after each load and not only after the first, so a cached answer has to
            // carry the same names, flags and size as a fresh one.
            ASSERT_EQ(FieldNames(list), QStringList({QStringLiteral("id"), QStringLiteral("name")}));
            EXPECT_FALSE(list->Items(0)->Nullable());
            EXPECT_TRUE(list->Items(1)->ReadOnly());
            EXPECT_EQ(list->Items(1)->Size(), 40);
        }
        EXPECT_EQ(Db->RunCount(c.Sql), c.Runs);
    }

    // A failure must not be remembered: the run count follows i, 1 and then 2, so each attempt
    // goes back to the database.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_THROW(Provider.LoadFieldsForQueryCache(&Context, &Connection, QStringLiteral("select nope"), list),
                     EvxQueryBuilderError);
        EXPECT_EQ(Db->RunCount(QStringLiteral("select nope")), i);
        EXPECT_EQ(list->Count(), 2) << "a failed load leaves the list as it was";
    }
}

// IsTableExists runs a small select on the table and turns success or failure into true or false.
TEST_F(ProviderTest, TableExistenceProbe)
{
    Db->SetHandler([](const QString &ASQL, const TParams &, TMemResult &AResult) {
        // The handler knows just two tables. The second is x"y in quoted form, with its inner
        // quote doubled; any other spelling of the name falls through to "return false" and fails
        // the check at the end.
        if (!ASQL.contains(QStringLiteral("from ORDERS a")) && !ASQL.contains(QStringLiteral("from \"x\"\"y\" a")))
            return false;
        AResult = MemRows(TextDefs({QStringLiteral("dummy_value")}));
        return true;
    });
    EXPECT_TRUE(Context.IsTableExists(&Connection, QStringLiteral("ORDERS")));
    // The handler declines this statement, and the caller gets plain false and no exception.
    EXPECT_FALSE(Context.IsTableExists(&Connection, QStringLiteral("CUSTOMERS")));
    // A name that is no plain identifier is quoted, never spliced as SQL.
    EXPECT_TRUE(Context.IsTableExists(&Connection, QStringLiteral("x\"y")));
}

// A catalog field can be added from a live dataset field or from a field definition. Both ways
// must give the same name, type, size and flags.
TEST_F(ProviderTest, CatalogFieldsAssignFromDatasetFieldsAndDefinitions)
{
    TFieldDefs defs;
    // Size is 2 and precision 5, so a mix-up of the two would show in the checks below.
    defs.Add(TFieldDef(QStringLiteral("Qty"), ftSmallint, 2, faRequired | faReadonly, 5));
    TMemDataSet ds;
    ds.SetData(defs, {{1}});
    ds.Open();
    TvxMetadataTable *table = AddTable(QStringLiteral("T"));
    TvxMetadataField *fromField = nullptr;
    TvxMetadataField *fromDef = nullptr;
    {
        TvxUpdateScope scope(table->Fields());
        fromField = table->Fields()->AddField(ds.Fields()[0]);
        fromDef = table->Fields()->AddField(defs[0]);
    }
    for (TvxMetadataField *f : {fromField, fromDef}) {
        EXPECT_EQ(f->NameStrNotQuoted(), QStringLiteral("Qty"));
        EXPECT_EQ(f->FieldType(), ftSmallint);
        EXPECT_EQ(f->Size(), 2);
        EXPECT_FALSE(f->Nullable());
        EXPECT_TRUE(f->ReadOnly());
    }
    EXPECT_EQ(fromField->Precision(), 0) << "a dataset field carries no precision";
    // Only the definition carries the 5 through, so code that needs the precision has to add the
    // field from the definition.
    EXPECT_EQ(fromDef->Precision(), 5);
}
