// A catalog read from a real SQLite file through the provider, the fetchers
// and the Qt Sql backend.

#include "dataset_fixture.h"

#include "core/vxASTLists.h"
#include "metadata/vxMetadataFetchers.h"
#include "metadata/vxMetadataStats.h"
#include "platform/SqlDataSet.h"

#include <QDate>
#include <QTemporaryDir>
#include <QThread>

using namespace vxplatform;

namespace {

// Joins the bare field names in list order, so one comparison covers names, count and order. An
// empty list gives an empty string.
QString FieldsText(TvxMetadataFieldsList *AList)
{
    QStringList names;
    for (int i = 0; i < AList->Count(); ++i)
        names.append(AList->Items(i)->NameStrNotQuoted());
    return names.join(QLatin1Char('|'));
}

} // namespace

// Sets up the whole chain on a real file: the connection under the provider, the provider and
// syntax in the context, and the catalog on top. The tables are created through the provider, and
// the catalog starts empty until a test calls LoadObjects.
class SqliteCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Connection.SetDatabaseName(Dir.filePath(QStringLiteral("catalog.db")));
        Provider.SetConnection(&Connection);
        // The context gets its syntax and provider before the catalog is built on it.
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Provider);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
        for (const char *sql : {
                 "create table CUSTOMERS (ID integer primary key, NAME varchar(40) not null, REGION char(2))",
                 "create table ORDERS (ID integer not null primary key, CUST_ID integer not null references "
                 "CUSTOMERS(ID), AMOUNT numeric(10,2), \"a\"\"b\" int, \"a]b\" int)",
                 "create view BIG_ORDERS as select * from ORDERS where AMOUNT > 100",
                 "create table \"odd\"\"name]\" (\"c\"\"1\" int)",
                 "insert into CUSTOMERS values (1, 'Ann', 'EU'), (2, 'Bob', 'US')",
             })
            Provider.ExecSQL(QString::fromUtf8(sql), nullptr);
    }
    void TearDown() override
    {
        // The catalog refers to the context, so it goes first. The context then lets go of the
        // provider while both still exist.
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
    }

    // Fills the catalog with tables and views but not with their fields; tests that need columns
    // load those afterwards.
    void LoadObjects()
    {
        TvxMetadataObjectFetcherFromQuery objects(&Context, &Connection);
        // SQLite's default ordering puts upper case before lower case, so the objects come as
        // BIG_ORDERS, CUSTOMERS, ORDERS and then the one that starts with "odd". The first test
        // relies on this order.
        objects.Query = QStringLiteral("select name, type from sqlite_master where type in ('table', 'view') "
                                       "order by name");
        objects.NameFieldName = QStringLiteral("name");
        objects.TypeFieldName = QStringLiteral("type");
        // The text in the type column decides whether a row becomes a table or a view, so these
        // two values must match what sqlite_master stores.
        objects.TableType = QStringLiteral("table");
        objects.ViewType = QStringLiteral("view");
        // SQLite reserves names that begin with this prefix for its own objects.
        objects.SetSystemObjectPrefix(QStringLiteral("sqlite_"));
        objects.LoadMetadata(Catalog.get(), nullptr, nullptr);
    }

    QTemporaryDir Dir;
    TSqlConnection Connection;
    TvxBaseMetadataProvider Provider;
    TvxBaseSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

// Builds the catalog in the order its parts depend on: objects first, then the fields of ORDERS by
// query and by driver, and last the foreign keys, which link tables that must already be there.
TEST_F(SqliteCatalogTest, TablesViewsFieldsAndForeignKeys)
{
    LoadObjects();
    QStringList objects;
    for (int i = 0; i < Catalog->Count(); ++i)
        objects.append(Catalog->Items(i)->GetXMLTagName() + QLatin1Char(' ') + Catalog->Items(i)->NameStrNotQuoted());
    EXPECT_EQ(objects, QStringList({QStringLiteral("view BIG_ORDERS"), QStringLiteral("table CUSTOMERS"),
                                    QStringLiteral("table ORDERS"), QStringLiteral("table odd\"name]")}));

    TvxMetadataTable *orders = Catalog->FindTableByName(QStringLiteral("ORDERS"), QString(), QString());
    ASSERT_NE(orders, nullptr);
    TvxMetadataFieldsFetcherFromQuery fields(&Context, &Connection);
    // The size is cut out of the declared type. For numeric(10,2) the text after the bracket is
    // "10,2)", and the cast reads its leading digits, giving 10. A type without a bracket gives
    // NULL, which shows as no size in the text below.
    fields.Query = QStringLiteral("select name, type, \"notnull\", pk, case when instr(type, '(') > 0 then "
                                  "cast(substr(type, instr(type, '(') + 1) as integer) end as size "
                                  "from pragma_table_info(:t) order by cid");
    fields.SizeFieldName = QStringLiteral("size");
    fields.Params().CreateParam(ftWideString, QStringLiteral("t")).SetValue(QStringLiteral("ORDERS"));
    fields.NameFieldName = QStringLiteral("name");
    fields.ServerTypeFieldName = QStringLiteral("type");
    fields.NullableFieldName = QStringLiteral("notnull");
    fields.NonNullableValue = 1;
    fields.PrimaryFieldName = QStringLiteral("pk");
    fields.NonPrimaryValue = 0;
    fields.LoadFields(orders->Fields());
    TvxMetadataFieldsList *list = orders->Fields();
    QStringList described;
    for (int i = 0; i < list->Count(); ++i) {
        TvxMetadataField *f = list->Items(i);
        // Only what is set adds to the text, so a plain column reads "a]b INT" and a full one "ID
        // INTEGER not null pk".
        described.append(QStringLiteral("%1 %2%3%4%5").arg(f->NameStrNotQuoted(), f->FieldTypeName(),
                                                            f->Size() ? QStringLiteral("(%1)").arg(f->Size()) : QString(),
                                                          f->Nullable() ? QString() : QStringLiteral(" not null"),
                                                          f->PrimaryKey() ? QStringLiteral(" pk") : QString()));
    }
    EXPECT_EQ(described.join(QLatin1Char('|')).toStdString(), QStringList({QStringLiteral("ID INTEGER not null pk"),
                                      QStringLiteral("CUST_ID INTEGER not null"), QStringLiteral("AMOUNT numeric(10)"),
                                      QStringLiteral("a\"b INT"), QStringLiteral("a]b INT")}).join(QLatin1Char('|')).toStdString());

    // The driver adds its types to the fields the catalog query found.
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, orders);
    EXPECT_EQ(FieldsText(list).toStdString(), "ID|CUST_ID|AMOUNT|a\"b|a]b") << "quoted column names are found again, not appended";
    // This type comes from the driver load; the catalog query supplied only the server's type
    // name.
    EXPECT_EQ(list->Items(0)->FieldType(), ftInteger);
    EXPECT_FALSE(list->Items(1)->Nullable()) << "NOT NULL from the catalog stays";

    TvxMetadataRelationsFetcherFromQuery relations(&Context, &Connection);
    // The query gives one row for each column of a foreign key. The ids start anew for each table,
    // so the rows are ordered by table, id and position, which keeps the columns of one key
    // together.
    relations.Query = QStringLiteral("select m.name as fk_table, p.\"table\" as pk_table, p.\"from\" as fk_col, "
                                     "p.\"to\" as pk_col, p.id as fk_id from sqlite_master m "
                                     "join pragma_foreign_key_list(m.name) p where m.type = 'table' "
                                     "order by m.name, p.id, p.seq");
    relations.PkNameFieldName = QStringLiteral("pk_table");
    relations.PkFieldName = QStringLiteral("pk_col");
    relations.FkNameFieldName = QStringLiteral("fk_table");
    relations.FkFieldName = QStringLiteral("fk_col");
    relations.ForeignKeyIdFieldName = QStringLiteral("fk_id");
    relations.LoadMetadata(Catalog.get(), nullptr, nullptr);
    TvxMetadataTable *customers = Catalog->FindTableByName(QStringLiteral("CUSTOMERS"), QString(), QString());
    ASSERT_NE(customers, nullptr);
    // The relation is stored with the table that is referred to: CUSTOMERS holds it and ORDERS is
    // its child.
    ASSERT_EQ(customers->Relations()->Count(), 1);
    TvxMetadataRelation *fk = customers->Relations()->Items(0);
    EXPECT_EQ(fk->ChildNameStrNotQuoted(), QStringLiteral("ORDERS"));
    EXPECT_EQ(fk->KeyFields()->Items(0)->QualifiedNameWithoutQuotes(), QStringLiteral("ID"));
    EXPECT_EQ(fk->ChildFields()->Items(0)->QualifiedNameWithoutQuotes(), QStringLiteral("CUST_ID"));
}

// No field query is written here: LoadFields is given only a connection and relies on the provider
// set in the context.
TEST_F(SqliteCatalogTest, ObjectsLoadTheirFieldsThroughTheContext)
{
    LoadObjects();
    TvxMetadataTable *customers = Catalog->FindTableByName(QStringLiteral("CUSTOMERS"), QString(), QString());
    ASSERT_NE(customers, nullptr);
    customers->LoadFields(&Connection);
    EXPECT_EQ(FieldsText(customers->Fields()).toStdString(), "ID|NAME|REGION");
    TvxMetadataView *view = Catalog->FindViewByName(QStringLiteral("BIG_ORDERS"), QString(), QString());
    ASSERT_NE(view, nullptr);
    view->LoadFields(&Connection);
    // The view selects everything from ORDERS and so has that table's five columns.
    EXPECT_EQ(view->Fields()->Count(), 5);

    // Names holding the dialect's quote character are quoted with it doubled.
    TvxMetadataTable *odd = Catalog->FindTableByName(QStringLiteral("odd\"name]"), QString(), QString());
    ASSERT_NE(odd, nullptr);
    // The probe has to write the name as "odd""name]". An undoubled quote would end the name early
    // and the statement would fail.
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, odd);
    EXPECT_EQ(FieldsText(odd->Fields()).toStdString(), "c\"1");
    EXPECT_TRUE(Context.IsTableExists(&Connection, QStringLiteral("odd\"name]")));
}

// The first part passes a parameter through the provider to SQLite; the second runs a query in
// another thread on a copy of the connection.
TEST_F(SqliteCatalogTest, ParameterisedQueryAndAQueryFromASecondThread)
{
    TParams params;
    params.CreateParam(ftWideString, QStringLiteral("region")).SetValue(QStringLiteral("US"));
    auto dataset = Provider.ExecSQLDatasetUR(QStringLiteral("select NAME from CUSTOMERS where REGION = :region"),
                                             &params);
    ASSERT_FALSE(dataset->Eof());
    // The column is NAME in the statement and is found as "name", so the lookup ignores case.
    EXPECT_EQ(dataset->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Bob"));

    // The copy is made here but opened, used and closed in the worker, because a connection serves
    // only the thread that opened it.
    std::unique_ptr<QObject> copy(Provider.CreateConnectionCopy());
    QString result;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            Provider.OpenConnection(copy.get());
            // This form takes the connection as an argument. The provider's own one is already
            // open in the test's thread and could not be used here.
            auto ds = Provider.ExecSQLDatasetUR(copy.get(), QStringLiteral("select count(*) as n from CUSTOMERS"),
                                                nullptr);
            result = ds->FieldByName(QStringLiteral("n")).AsString();
            // The dataset has to go before its connection is closed, and in the thread that opened
            // both.
            ds.reset();
            Provider.CloseConnection(copy.get());
        } catch (const std::exception &e) {
            // An error ends up in the text compared below, so a failure shows its cause.
            result = QString::fromUtf8(e.what());
        }
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    EXPECT_EQ(result, QStringLiteral("2"));
}

TEST_F(SqliteCatalogTest, BadInputGivesTheFourLineErrorAndLeavesTheCatalogAlone)
{
    LoadObjects();
    // Taken before GHOST is added, which is why the final check expects one more.
    const int objects = Catalog->Count();
    // GHOST exists only in the catalog, so its field probe is sure to fail in the database.
    TvxMetadataTable *ghost = Catalog->AddTable(QString(), QStringLiteral("GHOST"), false, QString());

    try {
        Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, ghost);
        FAIL();
    } catch (const EvxQueryBuilderError &e) {
        const QStringList lines = ErrorLines(e.Message());
        // Guards the indexed access below, which would be out of range on a shorter message.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_TRUE(lines[1].contains(QStringLiteral("GHOST"))) << e.what();
        EXPECT_EQ(lines[3], ghost->GetQueryToLoadFields(QString()));
    }
    EXPECT_EQ(ghost->Fields()->Count(), 0);
    EXPECT_FALSE(Context.IsTableExists(&Connection, QStringLiteral("GHOST")));
    EXPECT_TRUE(Context.IsTableExists(&Connection, QStringLiteral("ORDERS")));

    TvxMetadataObjectFetcherFromQuery broken(&Context, &Connection);
    // There is no table of this name, so the fetcher's own query fails. The error must quote that
    // query as it stands.
    broken.Query = QStringLiteral("select name from sqlite_mastr");
    broken.NameFieldName = QStringLiteral("name");
    try {
        broken.LoadMetadata(Catalog.get(), nullptr, nullptr);
        FAIL();
    } catch (const EvxQueryBuilderError &e) {
        // Unlike indexing, value returns an empty string when there is no fourth line, so a short
        // message fails the comparison and does not crash.
        EXPECT_EQ(ErrorLines(e.Message()).value(3), broken.Query);
    }
    EXPECT_EQ(Catalog->Count(), objects + 1);

    // The file disappears under an open connection's feet: statements fail cleanly.
    Connection.Close();
    // SQLite creates a missing file but not a missing directory, so this name cannot be opened.
    // The provider has to open the connection again for the next statement, and that is where the
    // error arises.
    Connection.SetDatabaseName(Dir.filePath(QStringLiteral("no-such-dir/x.db")));
    EXPECT_THROW(Provider.ExecSQLDatasetUR(QStringLiteral("select 1"), nullptr), Exception);
}

namespace {

// Keeps the messages of all levels in one list, in the order they arrive, so a test can search
// everything that was logged whatever its level.
class CollectingLogger : public IvxLogger
{
public:
    QStringList Lines;
    void Debug(const QString &AMessage) override { Lines << AMessage; }
    void Info(const QString &AMessage) override { Lines << AMessage; }
    void Warn(const QString &AMessage) override { Lines << AMessage; }
    void Error(const QString &AMessage) override { Lines << AMessage; }
    void Fatal(const QString &AMessage) override { Lines << AMessage; }
};

class LoggingProvider : public TvxBaseMetadataProvider
{
    Q_OBJECT

public:
    using TvxBaseMetadataProvider::TvxBaseMetadataProvider;
};

} // namespace

// Runs one statement with the logger attached and then searches all that was logged for what must
// be there and for what must not.
TEST_F(SqliteCatalogTest, LogsNameTheProviderClassAndNeverThePassword)
{
    LoggingProvider provider;
    auto logger = std::make_shared<CollectingLogger>();
    // Set before the statement runs, since the connection is opened only then and that step has to
    // be in the log.
    provider.SetLogger(logger);
    TSqlConnection connection;
    connection.SetDatabaseName(Dir.filePath(QStringLiteral("catalog.db")));
    // The text is distinctive, so finding it in the log could not be a chance match.
    connection.SetPassword(QStringLiteral("s3cret-pw"));
    provider.SetConnection(&connection);
    TParams params;
    // The value has no time of day; the log is expected to write it out with midnight down to the
    // milliseconds.
    params.CreateParam(ftDate, QStringLiteral("d")).SetValue(QDate(2024, 2, 29));
    provider.ExecSQLDatasetUR(QStringLiteral("select :d as d"), &params);
    const QString all = logger->Lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("OpenConnection: opening connection vxplatform::TSqlConnection")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Value=2024-02-29 00:00:00.000"))) << all.toStdString();
    // The first line must begin with the derived class's name and not with that of the base
    // provider.
    EXPECT_TRUE(logger->Lines.first().startsWith(QStringLiteral("LoggingProvider("))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("s3cret-pw"))) << all.toStdString();
}

#include "test_sqlite_catalog.moc"
