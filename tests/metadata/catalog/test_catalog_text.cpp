// The catalog SQL of the servers without a test server here: the statements
// sent are recorded and answered with canned rows, which must become the
// expected catalog. Also the version answers of every family.

#include "CatalogFixture.h"

#include "core/vxASTLists.h"
#include "metadata/vxMetadataFetchers.h"
#include "platform/DataSet.h"

#include <QRegularExpression>

#include <map>

using namespace catalogtest;
using namespace vxplatform;

namespace {

// Keeps the order of the list and sorts nothing, so a comparison also checks the order in which a
// helper added the names.
QStringList IdentifierTexts(TSQLIdentifiersCollection *AList)
{
    QStringList texts;
    for (int i = 0; i < AList->Count(); ++i)
        texts << AList->Items(i)->Token();
    return texts;
}

// Gives the names in list order with their quoting removed, so the expected texts can be written
// plainly even where a name would need quotes in SQL.
QStringList NameTexts(TSQLQualifiedNamesList *AList)
{
    QStringList texts;
    for (int i = 0; i < AList->Count(); ++i)
        texts << AList->Items(i)->QualifiedNameWithoutQuotes();
    return texts;
}

// Declares each column as a wide string of size 50, whatever its rows hold. The canned rows still
// carry integers, booleans and nulls, so the declared type says nothing about the values in a
// test.
TFieldDefs Columns(const QStringList &ANames)
{
    TFieldDefs defs;
    for (const QString &name : ANames)
        defs.Add(TFieldDef(name, ftWideString, 50));
    return defs;
}

// A universal dialect over an in-memory server: every statement is recorded;
// a statement without an answer fails like a server error; the fields probe
// of a table answers for the tables listed in Tables.
class CatalogTextTest : public ::testing::Test
{
protected:
    // The handler is installed before the connection opens, so no statement can get past it. A
    // statement is first recorded, then checked as a table probe, then looked up in Answers, and
    // fails if neither knows it. Tests can add answers at any time after this, since the lookup
    // happens when a statement is run.
    void SetUp() override
    {
        RegisterCatalogSQLHelpers();
        // The same name is given to the connection below; that is what ties the connection to this
        // database and its handler.
        Db = TMemDatabase::Create(QStringLiteral("catalog-text"));
        Db->SetHandler([this](const QString &ASQL, const TParams &AParams, TMemResult &AResult) {
            // Recording comes before the answer is chosen, so statements that fail are in Sent
            // too. Several tests rely on this to check the text of a query they never answer.
            Sent << ASQL;
            // Parameters of successive statements go into one list with no mark between them. A
            // test that looks at a single statement has to clear SentParams first.
            for (int i = 0; i < AParams.Count(); ++i)
                SentParams << AParams.Items(i).Name() + QLatin1Char('=') + AParams.Items(i).Value().toString();
            // Matches a query that asks for a table's columns but can return no row. For "select *
            // from INFORMATION_SCHEMA.TABLES a where 0<>0" the captured name is
            // INFORMATION_SCHEMA.TABLES.
            static const QRegularExpression probe(QStringLiteral("^select .+ from (\\S+) a where 0<>0$"));
            const auto match = probe.match(ASQL);
            if (match.hasMatch() && Tables.contains(match.captured(1), Qt::CaseInsensitive)) {
                // One column and no rows is enough to say that the table exists. A probe for a
                // table not in Tables falls through to the lookup below and normally fails there.
                AResult.Defs = Columns({QStringLiteral("X")});
                return true;
            }
            // The whole text must match, blanks and letter case included. A change in the wording
            // of a catalog query therefore shows up as a failing statement, and the expected text
            // in the test has to change with it.
            auto it = Answers.find(ASQL);
            if (it == Answers.end()) {
                // The failure travels in Error; the handler still returns true, as it does for
                // statements it can answer.
                AResult.Error = QStringLiteral("no such statement");
                return true;
            }
            // The result is copied, so the stored answer stays and the same statement can be sent
            // again.
            AResult = it->second;
            return true;
        });
        Connection.SetDatabaseName(QStringLiteral("catalog-text"));
        Connection.Open();
        Provider.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Provider);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    // The catalog is dropped while the context still has its providers, and the context then lets
    // go of the fixture's members.
    void TearDown() override
    {
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }

    // Registers the reply to one exact statement; a second call with the same text replaces the
    // first. Left without rows, the statement succeeds with an empty result, which is different
    // from a statement with no answer at all: that one fails. The values of a row stand in the
    // order of AColumns.
    void Answer(const QString &ASQL, const QStringList &AColumns, const QList<QVariantList> &ARows = {})
    {
        TMemResult result;
        result.Defs = Columns(AColumns);
        result.Rows = ARows;
        Answers[ASQL] = result;
    }
    // Switches detection off and fixes both the preferred and the used server. No probe statements
    // are then needed to choose the dialect, and tests that compare Sent in full see just the
    // statements of the helper they call.
    void UseServer(TvxUniversalSyntaxServerType AType)
    {
        Syntax.SetAutoDetectServer(false);
        Syntax.SetPreferredServer(AType);
        Syntax.SetUsedServer(AType);
    }
    // The fixture owns the name, and the pointer stays valid until the fixture is destroyed: when
    // the vector grows it moves the unique pointers, not the names they own. Callers may extend
    // the returned name, for example with AddPrefix to put a linked server in front of a database.
    TSQLQualifiedName *Name(const QString &AText, bool ACaseSensitive = true)
    {
        Names.emplace_back(TSQLQualifiedName::Create(&Context));
        Names.back()->AddName(AText, ACaseSensitive);
        return Names.back().get();
    }
    // Loads through the context, objects before relations, as an application would, whereas many
    // tests below call one server's helper directly.
    void Load()
    {
        Context.LoadMetadataObjects(&Connection, Catalog.get(), nullptr, nullptr);
        Context.LoadMetadataRelations(&Connection, Catalog.get(), nullptr, nullptr);
    }

    // The order of the members matters, because they are destroyed in reverse: the names and the
    // catalog go before the context that made them, the context before its providers, and the
    // connection before the database that answers it.
    std::shared_ptr<TMemDatabase> Db;
    std::map<QString, TMemResult> Answers;
    // Table names the probe in the handler accepts, compared without regard to case.
    QStringList Tables;
    QStringList Sent;
    QStringList SentParams; // name=value of every parameter sent
    TMemConnection Connection;
    TvxBaseMetadataProvider Provider;
    TvxUniversalSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
    std::vector<std::unique_ptr<TSQLQualifiedName>> Names;
};

// Dividing by 0x1000000 drops the lower 24 bits and the mask keeps one byte, the major version:
// 0x0F0007D0 gives 15.
const QString kMSSQLVersion = QStringLiteral("SELECT (@@microsoftversion / 0x1000000) & 0xff AS [VersionMajor]");
const QString kMSSQLDbName = QStringLiteral("select cast(DB_NAME() as varchar(255)) as CATALOG_NAME");

// Builds the expected object query. P is the database prefix with its dot, pasted in front of each
// sys view; Q is the same prefix as a complete SQL literal, with its quotes and any doubling
// already done. For the current database they are an empty string and '', for sales they are
// sales. and 'sales.'. Both are filled in by one arg call, so a percent sign in P would not be
// taken for a placeholder.
QString MSSQLObjects(const QString &P, const QString &Q)
{
    return QStringLiteral("SELECT cast(sh.name as varchar(255)) AS TABLE_OWNER, cast(ao.name as varchar(255)) AS "
                          "TABLE_NAME, RTRIM(ao.type) AS TABLE_TYPE, CAST(xp.value as NVARCHAR(4000)) as DESCRIPTION, "
                          "ao.is_ms_shipped AS SYSTEM, cast(s.base_object_name as varchar(255)) AS "
                          "REFERENCED_OBJECT_NAME FROM %1sys.all_objects AS ao LEFT OUTER JOIN %1sys.schemas as sh on "
                          "ao.schema_id=sh.schema_id LEFT OUTER JOIN %1sys.extended_properties AS xp ON "
                          "(ao.object_id=xp.major_id)and(xp.name='MS_Description')and(xp.minor_id=0) LEFT OUTER JOIN "
                          "%1sys.synonyms s on s.object_id=ao.object_id WHERE ao.type in ('IF','S','SN','TF','U','V') "
                          "AND  HAS_PERMS_BY_NAME(%2+QUOTENAME(sh.name)+N'.'+QUOTENAME(ao.name),  'object','select')=1")
        .arg(P, Q);
}

// Builds the expected relation query. Unlike Q above, D lands between quotes that are already in
// the text, so it is passed without outer quotes but with inner ones doubled. It is the bare
// database name, with no brackets and no dot: for a'b, P is [a'b]. and D is a''b.
QString MSSQLRelations(const QString &P, const QString &D)
{
    return QStringLiteral(
               "select  cast(DB_NAME(DB_ID('%2')) as varchar(255)) as PK_TABLE_DATABASE, cast(ps.name as "
               "varchar(255)) as PK_SCHEMA_NAME, cast(po.name as varchar(255)) as PK_TABLE_NAME, cast(pc.name as "
               "varchar(255)) as PK_FIELD_NAME, cast(DB_NAME(DB_ID('%2')) as varchar(255)) as FK_TABLE_DATABASE, "
               "cast(fs.name as varchar(255)) as FK_SCHEMA_NAME, cast(fo.name as varchar(255)) as FK_TABLE_NAME, "
               "cast(fc.name as varchar(255)) as FK_FIELD_NAME, fk.constraint_column_id as ORDINAL from "
               "%1sys.foreign_key_columns fk inner join %1sys.all_objects fo on fo.object_id=fk.parent_object_id "
               "inner join %1sys.schemas fs on fs.schema_id=fo.schema_id inner join %1sys.all_columns fc on "
               "fk.parent_column_id=fc.column_id and fo.object_id=fc.object_id inner join %1sys.all_objects po on "
               "po.object_id=fk.referenced_object_id inner join %1sys.schemas ps on ps.schema_id=po.schema_id inner "
               "join %1sys.all_columns pc on fk.referenced_column_id=pc.column_id and po.object_id=pc.object_id order "
               "by fk.parent_object_id, fk.referenced_object_id, fk.constraint_column_id")
        .arg(P, D);
}

} // namespace

// ---------------------------------------------------------------------------
// Versions

TEST(CatalogVersions, MySQLVersionTexts)
{
    // The number is the major part times 10000, plus the minor part times 100, plus the patch,
    // where a one-digit minor or patch counts as tens. So 5.7.44 gives 50000 + 7000 + 44 = 57044,
    // and 10.11.6 gives 100000 + 1100 + 60 = 101160. Missing parts count as zero, and text after
    // the digits, such as -log, is ignored.
    const struct {
        const char *text;
        int version;
    } cases[] = {{"8.0.12", 80012}, {"5.0.9", 50090}, {"5.0.10", 50010}, {"8", 80000},
                 {"5.7.44-log", 57044}, {"10.11.6-MariaDB", 101160}};
    for (const auto &c : cases)
        EXPECT_EQ(MySQLParseServerVersion(QString::fromLatin1(c.text)), c.version) << c.text;
    // The message is compared in full, since it has to name the text that could not be read.
    try {
        MySQLParseServerVersion(QStringLiteral("beta"));
        ADD_FAILURE() << "a text without digits must raise";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "beta is invalid version value");
    }
}

TEST(CatalogVersions, FirebirdVersionTexts)
{
    // Versions map to the dialect steps 20, 25, 30 and 40 and not to exact numbers: 2.1.7 falls
    // back to 20, and 5.0.1 stays at 40, the highest step. Major 2 covers two steps, 20 and 25, so
    // the minor part is needed to choose between them.
    const struct {
        const char *text;
        int version;
    } cases[] = {{"2.1.7", 20}, {"2.5", 25}, {"2.5.9", 25}, {"3.0.11", 30}, {"4.0", 40}, {"5.0.1", 40}};
    for (const auto &c : cases)
        EXPECT_EQ(FirebirdParseServerVersion(QString::fromLatin1(c.text)), c.version) << c.text;
    EXPECT_THROW(FirebirdParseServerVersion(QStringLiteral("none")), std::exception);
    EXPECT_THROW(FirebirdParseServerVersion(QStringLiteral("2")), std::exception) << "major 2 needs a minor part";
}

TEST_F(CatalogTextTest, VersionAnswersOfTheServers)
{
    // Answers outside the range 7 to 16 are moved to its nearer end: 6 becomes 7 and 17 becomes
    // 16.
    const struct {
        const char *answer;
        int mssql;
    } mssql[] = {{"6", 7}, {"7", 7}, {"12", 12}, {"16", 16}, {"17", 16}};
    for (const auto &c : mssql) {
        Answer(kMSSQLVersion, {QStringLiteral("VersionMajor")}, {{QString::fromLatin1(c.answer).toInt()}});
        EXPECT_EQ(MSSQLDoDetectServerVersion(&Provider, &Connection), c.mssql) << c.answer;
    }
    // With its answer removed the version statement fails, and the helper falls back to 14 instead
    // of raising.
    Answers.erase(kMSSQLVersion);
    EXPECT_EQ(MSSQLDoDetectServerVersion(&Provider, &Connection), 14) << "a failing query";

    const QString banner = QStringLiteral("select BANNER from SYS.V_$VERSION where BANNER like 'CORE%'");
    // The number is found after a tab as well as after a blank, and just its major part counts, so
    // 11.2.0.4.0 gives 11. The next two banners test the limits: 23.0 is lowered to 19 and 6 is
    // raised to 7.
    Answer(banner, {QStringLiteral("BANNER")}, {{QStringLiteral("CORE\t11.2.0.4.0\tProduction")}});
    EXPECT_EQ(OracleDoDetectServerVersion(&Provider, &Connection), 11);
    Answer(banner, {QStringLiteral("BANNER")}, {{QStringLiteral("CORE 23.0")}});
    EXPECT_EQ(OracleDoDetectServerVersion(&Provider, &Connection), 19);
    Answer(banner, {QStringLiteral("BANNER")}, {{QStringLiteral("CORE 6")}});
    EXPECT_EQ(OracleDoDetectServerVersion(&Provider, &Connection), 7);
    // The helper wants exactly one banner row. With two it takes neither 11 nor 12 but its
    // default, 18.
    Answer(banner, {QStringLiteral("BANNER")}, {{QStringLiteral("CORE 11")}, {QStringLiteral("CORE 12")}});
    EXPECT_EQ(OracleDoDetectServerVersion(&Provider, &Connection), 18) << "two banner rows";

    const QString ifx = QStringLiteral("select first 1 dbinfo('version', 'major') from systables");
    // Informix versions are held between 8 and 11: 7 is raised to 8, 12 is lowered to 11, and 9
    // and 10 pass unchanged.
    for (const auto &[answer, version] : std::map<int, int>{{7, 8}, {9, 9}, {10, 10}, {12, 11}}) {
        Answer(ifx, {QStringLiteral("V")}, {{answer}});
        EXPECT_EQ(InformixDoDetectServerVersion(&Provider, &Connection), version) << answer;
    }

    const QString engine = QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
    // This check must come before the answer below is registered. While the statement fails, the
    // helper reports 20, the lowest Firebird step.
    EXPECT_EQ(FirebirdDoDetectServerVersion(&Provider, &Connection), 20) << "no ENGINE_VERSION context";
    Answer(engine, {QStringLiteral("V")}, {{QStringLiteral("2.5.9")}});
    EXPECT_EQ(FirebirdDoDetectServerVersion(&Provider, &Connection), 25);
}

// ---------------------------------------------------------------------------
// Probes

TEST_F(CatalogTextTest, ProbesTellTheirServer)
{
    // The date between number signs is Access syntax, which other servers reject. The three checks
    // go through the possible outcomes in turn: a failing statement rules Access out, a date
    // confirms it, and a null leaves it open.
    const QString access = QStringLiteral("select #01/01/01# as AccessDate");
    EXPECT_EQ(MSAccessIsSupportConnectedServer(&Provider, &Connection), scsNotSupport);
    Answer(access, {QStringLiteral("AccessDate")}, {{QStringLiteral("2001-01-01")}});
    EXPECT_EQ(MSAccessIsSupportConnectedServer(&Provider, &Connection), scsSupport);
    Answer(access, {QStringLiteral("AccessDate")}, {{VarNull()}});
    EXPECT_EQ(MSAccessIsSupportConnectedServer(&Provider, &Connection), scsMaybeSupport);

    const QString info = QStringLiteral("exec sp_server_info 1");
    // The name of the product decides. Sybase has a procedure of this name too, so the call
    // succeeding is not proof: with another product name the probe answers just maybe.
    Answer(info, {QStringLiteral("attribute_value")}, {{QStringLiteral("MICROSOFT SQL SERVER")}});
    EXPECT_EQ(MSSQLIsSupportConnectedServer(&Provider, &Connection), scsSupport);
    Answer(info, {QStringLiteral("attribute_value")}, {{QStringLiteral("Adaptive Server Enterprise")}});
    EXPECT_EQ(MSSQLIsSupportConnectedServer(&Provider, &Connection), scsMaybeSupport);

    EXPECT_EQ(InformixIsSupportConnectedServer(&Provider, &Connection), scsNotSupport);
    Answer(QStringLiteral("select first 1 dbinfo('version', 'full') from systables"), {QStringLiteral("V")},
           {{QStringLiteral("IBM Informix Dynamic Server Version 12.10")}});
    EXPECT_EQ(InformixIsSupportConnectedServer(&Provider, &Connection), scsMaybeSupport) << "never sure";

    EXPECT_EQ(RedshiftIsSupportConnectedServer(&Provider, &Connection), scsNotSupport);
    // The cast cuts the version text to ten characters, which is why the canned value is
    // "Greenplum " with its blank. The statement works, but the name is not PostgreSQL's, so the
    // result is maybe.
    Answer(QStringLiteral("select cast(version() as char(10)), (select 1 from pg_catalog.pg_class limit 1) as t"),
           {QStringLiteral("version"), QStringLiteral("t")}, {{QStringLiteral("Greenplum "), 1}});
    EXPECT_EQ(PgSQLIsSupportConnectedServer(&Provider, &Connection), scsMaybeSupport);

    // The system tables alone: InterBase, or a Firebird too old to say.
    Answer(QStringLiteral("select * from rdb$relations"), {QStringLiteral("RDB$RELATION_NAME")});
    // The answer above has no rows; that the system table can be opened is all these two probes
    // need from it.
    EXPECT_EQ(InterbaseIsSupportConnectedServer(&Provider, &Connection), scsSupport);
    EXPECT_EQ(FirebirdIsSupportConnectedServer(&Provider, &Connection), scsMaybeSupport);
    // A server that names its engine is Firebird.
    Answer(QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"),
           {QStringLiteral("V")}, {{QStringLiteral("3.0.11")}});
    // The earlier answer for rdb$relations is still registered, so the engine version alone turns
    // the two results round: InterBase goes from yes to no and Firebird from maybe to yes.
    EXPECT_EQ(InterbaseIsSupportConnectedServer(&Provider, &Connection), scsNotSupport);
    EXPECT_EQ(FirebirdIsSupportConnectedServer(&Provider, &Connection), scsSupport);

    Answer(QStringLiteral("select @@version"), {QStringLiteral("v")}, {{QStringLiteral("Adaptive Server Enterprise/16.0")}});
    EXPECT_EQ(SybaseIsSupportConnectedServer(&Provider, &Connection), scsSupport);
    // None of the answers registered so far fits a DB2 query, so its probe fails and rules DB2
    // out.
    EXPECT_EQ(DB2IsSupportConnectedServer(&Provider, &Connection), scsNotSupport);
}

// ---------------------------------------------------------------------------
// MS SQL Server

class MSSQLTextTest : public CatalogTextTest
{
protected:
    // GoogleTest calls just the most derived SetUp, so the base version has to be called here, and
    // first: it creates the connection and catalog that the tests use. The answers are defaults,
    // and a test can replace one by registering the same statement again.
    void SetUp() override
    {
        CatalogTextTest::SetUp();
        UseServer(ustMSSQL);
        Tables << QStringLiteral("INFORMATION_SCHEMA.TABLES");
        // Version 15 leads to the queries on the sys views; SchemasOfTheCurrentAndAnotherDatabase
        // replaces this answer to reach the older system tables.
        Answer(kMSSQLVersion, {QStringLiteral("VersionMajor")}, {{15}});
        Answer(kMSSQLDbName, {QStringLiteral("CATALOG_NAME")}, {{QStringLiteral("shop")}});
        // The current user has the same name as the default schema dbo, the case in which a plain
        // append would list it twice.
        Answer(QStringLiteral("select cast(USER_NAME() as varchar(255)) as user_name"), {QStringLiteral("user_name")},
               {{QStringLiteral("dbo")}});
    }
};

TEST_F(MSSQLTextTest, CatalogViewsAndForeignKeys)
{
    // The rows cover the type codes: U is a table, V a view, IF a table function listed as a
    // procedure, and SN a synonym whose target arrives as the bracketed text [dbo].[orders]. The S
    // row is marked as a system object, so it does not appear in the expected list.
    Answer(MSSQLObjects(QString(), QStringLiteral("''")),
           {QStringLiteral("TABLE_OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE"),
            QStringLiteral("DESCRIPTION"), QStringLiteral("SYSTEM"), QStringLiteral("REFERENCED_OBJECT_NAME")},
           {{QStringLiteral("dbo"), QStringLiteral("orders"), QStringLiteral("U"), QStringLiteral("All orders"),
             false, VarNull()},
            {QStringLiteral("dbo"), QStringLiteral("customers"), QStringLiteral("U"), VarNull(), false, VarNull()},
            {QStringLiteral("dbo"), QStringLiteral("big_orders"), QStringLiteral("V"), VarNull(), false, VarNull()},
            {QStringLiteral("dbo"), QStringLiteral("top_orders"), QStringLiteral("IF"), VarNull(), false, VarNull()},
            {QStringLiteral("dbo"), QStringLiteral("o"), QStringLiteral("SN"), VarNull(), false,
             QStringLiteral("[dbo].[orders]")},
            {QStringLiteral("sys"), QStringLiteral("objects"), QStringLiteral("S"), VarNull(), true, VarNull()}});
    // The query names the referenced side first, while the relation text starts with the referring
    // side. The row with customers.id and orders.customer_id therefore reads
    // orders(customer_id)->customers(id).
    Answer(MSSQLRelations(QString(), QStringLiteral("shop")),
           {QStringLiteral("PK_TABLE_DATABASE"), QStringLiteral("PK_SCHEMA_NAME"), QStringLiteral("PK_TABLE_NAME"),
            QStringLiteral("PK_FIELD_NAME"), QStringLiteral("FK_TABLE_DATABASE"), QStringLiteral("FK_SCHEMA_NAME"),
            QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QStringLiteral("ORDINAL")},
           {{QStringLiteral("shop"), QStringLiteral("dbo"), QStringLiteral("customers"), QStringLiteral("id"),
             QStringLiteral("shop"), QStringLiteral("dbo"), QStringLiteral("orders"), QStringLiteral("customer_id"), 1}});
    Load();
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J({"procedure dbo.top_orders", "synonym dbo.o", "table dbo.customers",
                                                "table dbo.orders", "view dbo.big_orders"}));
    EXPECT_EQ(J(RelationsText(Catalog.get())), J({"orders(customer_id)->customers(id)"}));
    // If the object statement differed in one character it would have no answer and the lists
    // above would be wrong; this check then points to the SQL as the cause.
    EXPECT_TRUE(Sent.contains(MSSQLObjects(QString(), QStringLiteral("''"))));
}

TEST_F(MSSQLTextTest, AnotherDatabaseIsQuotedAndItsLiteralsDoubled)
{
    // Names without quote characters are sent as the statement is written.
    MSSQLLoadMetadataObjects(&Context, &Connection, Catalog.get(), Name(QStringLiteral("sales")), nullptr);
    // Nothing is registered for these statements, so they fail and the results of the calls are
    // not looked at. What counts is the text that was sent.
    EXPECT_TRUE(Sent.contains(MSSQLObjects(QStringLiteral("sales."), QStringLiteral("'sales.'")))) << J(Sent);
    MSSQLLoadMetadataRelations(&Context, &Connection, Catalog.get(), Name(QStringLiteral("sales")), nullptr);
    EXPECT_TRUE(Sent.contains(MSSQLRelations(QStringLiteral("sales."), QStringLiteral("sales"))));

    // A closing bracket is doubled inside the brackets; a quote is doubled in
    // every literal.
    Sent.clear();
    MSSQLLoadMetadataObjects(&Context, &Connection, Catalog.get(), Name(QStringLiteral("a]b")), nullptr);
    EXPECT_TRUE(Sent.contains(MSSQLObjects(QStringLiteral("[a]]b]."), QStringLiteral("'[a]]b].'")))) << J(Sent);
    Sent.clear();
    MSSQLLoadMetadataObjects(&Context, &Connection, Catalog.get(), Name(QStringLiteral("a'b")), nullptr);
    // The quote needs no doubling inside the brackets of an identifier, but it does inside a
    // string. The same prefix is therefore [a'b]. in front of sys and '[a''b].' as the literal.
    EXPECT_TRUE(Sent.contains(MSSQLObjects(QStringLiteral("[a'b]."), QStringLiteral("'[a''b].'")))) << J(Sent);
    MSSQLLoadMetadataRelations(&Context, &Connection, Catalog.get(), Name(QStringLiteral("a'b")), nullptr);
    EXPECT_TRUE(Sent.contains(MSSQLRelations(QStringLiteral("[a'b]."), QStringLiteral("a''b")))) << J(Sent);
}

TEST_F(MSSQLTextTest, DefaultSchemasHoldDboOnce)
{
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
    ASSERT_TRUE(MSSQLGetDefaultSchemaNames(&Context, &Connection, schemas.get()));
    // A fatal check, because the next line reads the first item and must not run on an empty list.
    ASSERT_EQ(schemas->Count(), 1);
    EXPECT_EQ(schemas->Items(0)->Token(), QStringLiteral("dbo"));
}

// Builds the expected batch that reads a linked server's tables. A procedure's result cannot be
// selected from directly, so the batch stores it in a temporary table, selects the distinct values
// of one column and drops the table again. AExec holds the arguments of sp_tables_ex, AColumn the
// column to return, and AParams the declaration and values of the parameters used in the batch.
QString MSSQLTablesEx(const QString &AExec, const QString &AColumn, const QString &AParams)
{
    return QStringLiteral("exec master.dbo.sp_executesql N'create table #tmp_tables (catalog_name varchar(4000), "
                          "schema_name varchar(4000), object_name varchar(4000), object_type varchar(50), "
                          "object_description varchar(4000)) insert into #tmp_tables(catalog_name, schema_name, "
                          "object_name, object_type, object_description) exec sp_tables_ex %1 select distinct %2 from "
                          "#tmp_tables drop table #tmp_tables', %3")
        .arg(AExec, AColumn, AParams);
}

TEST_F(MSSQLTextTest, LinkedServersTheirDatabasesAndSchemas)
{
    // Server number 0 is the local server, so the condition leaves just the linked ones.
    Answer(QStringLiteral("select srv.name from sys.servers srv where srv.server_id != 0"), {QStringLiteral("name")},
           {{QStringLiteral("LNK")}});
    TSQLQualifiedNamesList servers(&Context);
    ASSERT_TRUE(MSSQLGetServersList(&Context, &Connection, &servers));
    EXPECT_EQ(J(NameTexts(&servers)), J({"LNK"}));

    // sp_catalogs fails here: the catalogs come from sp_tables_ex.
    const QString catalogs = MSSQLTablesEx(QStringLiteral("@table_server = @server"), QStringLiteral("catalog_name"),
                                           QStringLiteral("N'@server nvarchar(4000)', @server = 'LNK'"));
    Answer(catalogs, {QStringLiteral("CATALOG_NAME")}, {{QStringLiteral("north")}, {QStringLiteral("south")}});
    TSQLQualifiedNamesList databases(&Context);
    ASSERT_TRUE(MSSQLGetDatabasesList(&Context, &Connection, &databases, Name(QStringLiteral("LNK"))));
    EXPECT_EQ(J(NameTexts(&databases)), J({"north", "south"}));
    // The direct procedure was tried although it has no answer here. The check works because the
    // handler records a statement before it fails.
    EXPECT_TRUE(Sent.contains(QStringLiteral("exec master.dbo.sp_catalogs 'LNK'"))) << J(Sent);

    TSQLQualifiedName *linked = Name(QStringLiteral("north"));
    // The prefix goes in front of the name, so this is database north on server LNK. A name with a
    // single part would be taken as a database on the local server.
    linked->AddPrefix(QStringLiteral("LNK"), true);
    // With a database given, the batch takes two parameters and returns the schema column; the
    // catalog list above needed the server alone.
    const QString schemasOfLinked = MSSQLTablesEx(
        QStringLiteral("@table_server = @server, @table_catalog = @database"), QStringLiteral("schema_name"),
        QStringLiteral("N'@server nvarchar(4000), @database nvarchar(4000)', @server = 'LNK', @database = 'north'"));
    Answer(schemasOfLinked, {QStringLiteral("SCHEMA_NAME")}, {{QStringLiteral("dbo")}, {QStringLiteral("hr")}});
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
    ASSERT_TRUE(MSSQLGetSchemasList(&Context, &Connection, schemas.get(), linked));
    EXPECT_EQ(J(IdentifierTexts(schemas.get())), J({"dbo", "hr"}));

    // Quotes in a server or database name are doubled in every literal.
    Sent.clear();
    TSQLQualifiedNamesList none(&Context);
    // Neither the procedure nor the batch has an answer for this server, so both ways fail and the
    // helper returns false.
    EXPECT_FALSE(MSSQLGetDatabasesList(&Context, &Connection, &none, Name(QStringLiteral("o'x"))));
    EXPECT_TRUE(Sent.contains(QStringLiteral("exec master.dbo.sp_catalogs 'o''x'"))) << J(Sent);
    TSQLQualifiedName *quoted = Name(QStringLiteral("d'b"));
    quoted->AddPrefix(QStringLiteral("o'x"), true);
    EXPECT_FALSE(MSSQLGetSchemasList(&Context, &Connection, schemas.get(), quoted));
    // The parameter values stand after the batch literal and not inside it, so a quote is doubled
    // once: o'x becomes 'o''x' and d'b becomes 'd''b'.
    EXPECT_TRUE(Sent.contains(MSSQLTablesEx(
        QStringLiteral("@table_server = @server, @table_catalog = @database"), QStringLiteral("schema_name"),
        QStringLiteral("N'@server nvarchar(4000), @database nvarchar(4000)', @server = 'o''x', @database = 'd''b'"))))
        << J(Sent);
}

TEST_F(MSSQLTextTest, SchemasOfTheCurrentAndAnotherDatabase)
{
    // A null database means the current one. Version 15 reads SYS.SCHEMAS, while version 8 reads
    // SYSUSERS without the roles. The prefix gets brackets only where the name needs them, so
    // sales stays bare and a]b becomes [a]]b].
    const struct {
        int Version;
        const char *Database;
        const char *Expected;
    } cases[] = {
        {15, nullptr, "select NAME from SYS.SCHEMAS order by NAME"},
        {15, "sales", "select NAME from sales.SYS.SCHEMAS order by NAME"},
        {15, "a]b", "select NAME from [a]]b].SYS.SCHEMAS order by NAME"},
        {8, nullptr, "select NAME from SYSUSERS where ISSQLROLE=0 and ISAPPROLE=0 order by NAME"},
        {8, "sales", "select NAME from sales.SYSUSERS where ISSQLROLE=0 and ISAPPROLE=0 order by NAME"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        // Replaces the answer from SetUp, so each case runs under its own version. The last case
        // leaves 8 registered, and the checks after the loop depend on that; a new case with a
        // later version has to go before it.
        Answer(kMSSQLVersion, {QStringLiteral("VersionMajor")}, {{c.Version}});
        Answer(QString::fromUtf8(c.Expected), {QStringLiteral("NAME")}, {{QStringLiteral("dbo")}, {QStringLiteral("guest")}});
        std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
        ASSERT_TRUE(MSSQLGetSchemasList(&Context, &Connection, schemas.get(),
                                        c.Database ? Name(QString::fromUtf8(c.Database)) : nullptr));
        EXPECT_EQ(J(IdentifierTexts(schemas.get())), J({"dbo", "guest"}));
    }

    // Up to version 8 there are no linked-server lists.
    TSQLQualifiedName *linked = Name(QStringLiteral("north"));
    linked->AddPrefix(QStringLiteral("LNK"), true);
    Sent.clear();
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
    EXPECT_FALSE(MSSQLGetSchemasList(&Context, &Connection, schemas.get(), linked));
    TSQLQualifiedNamesList list(&Context);
    EXPECT_FALSE(MSSQLGetServersList(&Context, &Connection, &list));
    EXPECT_FALSE(MSSQLGetDatabasesList(&Context, &Connection, &list, Name(QStringLiteral("LNK"))));
    // Each of the three helpers asks for the version, sees 8 and stops. The full comparison shows
    // that no query for linked servers followed, and that the version is asked again on each call.
    EXPECT_EQ(J(Sent), J({kMSSQLVersion, kMSSQLVersion, kMSSQLVersion}));
}

// ---------------------------------------------------------------------------
// Sybase

TEST_F(CatalogTextTest, SybaseEnterpriseObjectsAndNoRelationsForOtherServers)
{
    UseServer(ustSybase);
    // No answer is registered yet, so the helper cannot find out which Sybase product it is
    // talking to and returns false.
    EXPECT_FALSE(SybaseLoadMetadataRelations(&Context, &Connection, Catalog.get(), nullptr, nullptr));
    EXPECT_FALSE(Sent.join(QLatin1Char('\n')).contains(QStringLiteral("sysreferences")))
        << "neither SQL Anywhere nor Adaptive Server Enterprise: no relation query";

    // The type column decides the kind: TABLE and VIEW become a table and a view, and the SYSTEM
    // TABLE row stays out of the expected list. The qualifier pubs is not part of the object
    // names.
    Answer(QStringLiteral("exec dbo.sp_tables"),
           {QStringLiteral("TABLE_QUALIFIER"), QStringLiteral("TABLE_OWNER"), QStringLiteral("TABLE_NAME"),
            QStringLiteral("TABLE_TYPE")},
           {{QStringLiteral("pubs"), QStringLiteral("dbo"), QStringLiteral("titles"), QStringLiteral("TABLE")},
            {QStringLiteral("pubs"), QStringLiteral("dbo"), QStringLiteral("titleview"), QStringLiteral("VIEW")},
            {QStringLiteral("pubs"), QStringLiteral("dbo"), QStringLiteral("sysobjects"),
             QStringLiteral("SYSTEM TABLE")}});
    ASSERT_TRUE(SybaseLoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr));
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J({"table dbo.titles", "view dbo.titleview"}));
}

TEST_F(CatalogTextTest, SybaseAnywhereObjectsSchemasAndDefaultSchemas)
{
    UseServer(ustSybase);
    // This catalog gives table types as numbers: 1 and 3 are listed as tables and 21 as a view.
    // The row owned by sys does not appear in the expected list, although its type is also 1.
    Answer(QStringLiteral("select user_name(t.creator) as user_name, t.table_name, t.table_type, r.remarks from "
                          "sys.systab t left outer join SYS.SYSREMARK as r on t.object_id = r.object_id"),
           {QStringLiteral("user_name"), QStringLiteral("table_name"), QStringLiteral("table_type"),
            QStringLiteral("remarks")},
           {{QStringLiteral("DBA"), QStringLiteral("orders"), 1, QStringLiteral("All orders")},
            {QStringLiteral("DBA"), QStringLiteral("order_view"), 21, VarNull()},
            {QStringLiteral("DBA"), QStringLiteral("remote_t"), 3, VarNull()},
            {QStringLiteral("sys"), QStringLiteral("systab"), 1, VarNull()}});
    ASSERT_TRUE(SybaseAnywhereLoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr));
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J({"table DBA.orders", "table DBA.remote_t", "view DBA.order_view"}));

    // A new container, so that objects from the first query cannot hide what the older one loads
    // or fails to load.
    Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    EXPECT_FALSE(SybaseAnywhereOldLoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr))
        << "a query that cannot be opened answers false";
    // The older system table gives the type as a word, BASE or VIEW, where the newer one gives a
    // number.
    Answer(QStringLiteral("select user_name(t.creator) as user_name, t.table_name, t.table_type, t.remarks from "
                          "sys.systable t"),
           {QStringLiteral("user_name"), QStringLiteral("table_name"), QStringLiteral("table_type"),
            QStringLiteral("remarks")},
           {{QStringLiteral("DBA"), QStringLiteral("orders"), QStringLiteral("BASE"), VarNull()},
            {QStringLiteral("DBA"), QStringLiteral("order_view"), QStringLiteral("VIEW"), VarNull()}});
    ASSERT_TRUE(SybaseAnywhereOldLoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr));
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J({"table DBA.orders", "view DBA.order_view"}));

    Answer(QStringLiteral("select CURRENT USER as cu"), {QStringLiteral("cu")}, {{QStringLiteral("DBA")}});
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
    ASSERT_TRUE(SybaseAnywhereGetDefaultSchemaNames(&Context, &Connection, schemas.get()));
    // The current user comes first and dbo is added after it. DefaultSchemasHoldDboOnce covers the
    // SQL Server case in which the two are the same.
    EXPECT_EQ(J(IdentifierTexts(schemas.get())), J({"DBA", "dbo"}));

    Answer(QStringLiteral("select NAME from SYSUSERS order by NAME"), {QStringLiteral("NAME")},
           {{QStringLiteral("DBA")}, {QStringLiteral("guest")}});
    std::unique_ptr<TSQLIdentifiersCollection> all(TSQLIdentifiersCollection::Create(&Context));
    ASSERT_TRUE(SybaseGetSchemasList(&Context, &Connection, all.get(), nullptr));
    EXPECT_EQ(J(IdentifierTexts(all.get())), J({"DBA", "guest"}));
    Sent.clear();
    EXPECT_FALSE(SybaseGetSchemasList(&Context, &Connection, all.get(), Name(QStringLiteral("pubs"))));
    EXPECT_TRUE(Sent.isEmpty()) << "only the current database has a schema list";
}

// The columns of an object: names go to the server as parameters, so a
// quote in a schema or table name cannot end the string it stands in.
TEST_F(CatalogTextTest, SybaseFieldsBindTheNamesOfTheObject)
{
    UseServer(ustSybase);
    // Both names hold a quote, so text built by pasting them into the statement would show up. The
    // test keeps ownership of the two tokens and passes plain pointers to AddTable.
    auto schema = std::unique_ptr<TastTokenIdentifier>(TastTokenIdentifier::Create(&Context, QStringLiteral("o'k"), true));
    auto name = std::unique_ptr<TastTokenIdentifier>(TastTokenIdentifier::Create(&Context, QStringLiteral("a'b"), true));
    TvxMetadataTable *table = Catalog->AddTable(schema.get(), name.get(), false, nullptr);
    ASSERT_NE(table, nullptr);

    // The expected statement comes from the function under test itself, so this part does not
    // check its wording. It checks that the statement is sent unchanged, which values are bound,
    // and how the answered rows become fields.
    const QString anywhere = SybaseFieldsForObjectSQL(true, QString());
    Answer(anywhere,
           {QStringLiteral("cname"), QStringLiteral("coltype"), QStringLiteral("length"),
            QStringLiteral("default_value"), QStringLiteral("nulls"), QStringLiteral("in_primary_key")},
           {{QStringLiteral("id"), QStringLiteral("integer"), 4, VarNull(), QStringLiteral("N"), QStringLiteral("Y")},
            {QStringLiteral("note"), QStringLiteral("varchar"), 40, QStringLiteral("'x'"), QStringLiteral("Y"),
             QStringLiteral("N")}});
    ASSERT_TRUE(SybaseLoadFieldsForObject(&Context, &Connection, table, true));
    EXPECT_EQ(J(Sent), J({anywhere}));
    // The values appear with single quotes just as they are in the names: bound parameters are not
    // part of the SQL text, so nothing is doubled.
    EXPECT_EQ(J(SentParams), J({"ObjectSchema=o'k", "ObjectName=a'b"}));
    ASSERT_EQ(table->Fields()->Count(), 2);
    // The Y and N answers become flags: id is in the primary key and not nullable, while note has
    // Y for nulls and is nullable.
    EXPECT_TRUE(table->Fields()->Items(0)->PrimaryKey());
    EXPECT_FALSE(table->Fields()->Items(0)->Nullable());
    EXPECT_TRUE(table->Fields()->Items(1)->Nullable());

    // Enterprise: the catalog tables without a database prefix, the object by
    // object_id of a bound name.
    Sent.clear();
    // Sent and SentParams grow separately, so both are cleared; otherwise the parameters of the
    // first load would still be in the list compared at the end.
    SentParams.clear();
    const QString enterprise = SybaseFieldsForObjectSQL(false, QString());
    EXPECT_TRUE(enterprise.contains(QStringLiteral("from dbo.syscolumns C, dbo.systypes T, dbo.sysxtypes X")))
        << enterprise.toStdString();
    EXPECT_TRUE(enterprise.contains(QStringLiteral("object_id(:ObjectFullName)")));
    EXPECT_FALSE(enterprise.contains(QStringLiteral("'%"))) << "no name is formatted into the text";
    // A database prefix, already quoted and with its dot, goes directly in front of dbo.
    EXPECT_TRUE(SybaseFieldsForObjectSQL(false, QStringLiteral("[pubs].")).contains(QStringLiteral("[pubs].dbo.syscolumns")));
    EXPECT_FALSE(SybaseLoadFieldsForObject(&Context, &Connection, table, false)) << "a statement that fails answers false";
    // Enterprise takes schema and name as one value joined by a dot, where Anywhere binds two. The
    // parameter is recorded although the statement failed.
    EXPECT_EQ(J(SentParams), J({"ObjectFullName=o'k.a'b"}));
}

// The schema lists of the servers that read only the current database (or,
// for Oracle, no database link): the statement, the names as answered after
// trimming, and no statement for another database.
TEST_F(CatalogTextTest, SchemaListsOfTheCurrentDatabaseOnly)
{
    using THelper = bool (*)(TvxBaseSQLContext *, QObject *, TSQLIdentifiersCollection *, TSQLQualifiedName *);
    // The three helpers have the same signature, so one loop can run them. Expected holds the
    // names joined with line feeds, the form that J returns for a list. The DB2 and Informix
    // answers include trailing blanks, which must be gone from the result, and one DB2 name
    // arrives in double quotes, which must be gone too.
    const struct {
        TvxUniversalSyntaxServerType Server;
        THelper Helper;
        const char *SQL;
        QStringList Answered;
        const char *Expected;
    } cases[] = {
        {ustOracle, OracleGetSchemasList,
         "select u.USERNAME as NAME from ALL_USERS u where exists(select * from ALL_TABLES t where "
         "t.OWNER=u.USERNAME) order by u.USERNAME",
         {QStringLiteral("HR"), QStringLiteral("SCOTT")}, "HR\nSCOTT"},
        {ustDB2, DB2GetSchemasList, "select SCHEMANAME as NAME from SYSCAT.SCHEMATA order by NAME",
         {QStringLiteral("DB2INST1 "), QStringLiteral("\"My Schema\"")}, "DB2INST1\nMy Schema"},
        {ustInformix, InformixGetSchemasList, "select distinct OWNER as NAME from SYSTABLES order by NAME",
         {QStringLiteral("informix "), QStringLiteral("sales   ")}, "informix\nsales"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SQL);
        UseServer(c.Server);
        QList<QVariantList> rows;
        for (const QString &name : c.Answered)
            rows << QVariantList{name};
        Answer(QString::fromUtf8(c.SQL), {QStringLiteral("NAME")}, rows);
        Sent.clear();
        std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
        ASSERT_TRUE(c.Helper(&Context, &Connection, schemas.get(), nullptr));
        EXPECT_EQ(J(IdentifierTexts(schemas.get())), std::string(c.Expected));
        // Compares the whole list, so a helper that sent a second statement, such as a version
        // query, would fail here.
        EXPECT_EQ(J(Sent), std::string(c.SQL));
        Sent.clear();
        // A database name makes the helper return false before it sends anything; the next line
        // confirms that with the cleared list.
        EXPECT_FALSE(c.Helper(&Context, &Connection, schemas.get(), Name(QStringLiteral("other"))));
        EXPECT_TRUE(Sent.isEmpty());
    }
}

// ---------------------------------------------------------------------------
// Oracle

TEST_F(CatalogTextTest, OracleObjectsOfVersion10AndRelationsInKeyOrder)
{
    UseServer(ustOracle);
    const QString marker = AlwaysTrueCondition;
    // The banner selects the version 10 form of the queries, so the statements below have to be
    // the ones written for that version.
    Answer(QStringLiteral("select BANNER from SYS.V_$VERSION where BANNER like 'CORE%'"), {QStringLiteral("BANNER")},
           {{QStringLiteral("CORE 10.2.0.1.0 Production")}});
    // Without a filter the condition in the where clause is the constant (0=0), so the query
    // returns each row. DUAL belongs to SYS and does not appear in the expected list.
    Answer(QStringLiteral("select * from (select t.owner as owner, t.table_name as table_name, c.comments as comments "
                          "from all_tables t, all_tab_comments c where "
                          "(t.owner=c.owner(+))and(t.table_name=c.table_name(+))) tables where ((0=0)) order by owner, "
                          "table_name"),
           {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("COMMENTS")},
           {{QStringLiteral("HR"), QStringLiteral("EMP"), QStringLiteral("Employees")},
            {QStringLiteral("HR"), QStringLiteral("DEPT"), VarNull()},
            {QStringLiteral("SYS"), QStringLiteral("DUAL"), VarNull()}});
    Answer(QStringLiteral("select * from (select t.owner as owner, t.view_name as view_name, c.comments as comments "
                          "from all_views t, all_tab_comments c where "
                          "(t.owner=c.owner(+))and(t.view_name=c.table_name(+))) views where ((0=0)) order by owner, "
                          "view_name"),
           {QStringLiteral("OWNER"), QStringLiteral("VIEW_NAME"), QStringLiteral("COMMENTS")},
           {{QStringLiteral("HR"), QStringLiteral("EMP_V"), VarNull()}});
    // Pipelined functions return rows and can be selected from, so they are listed among the
    // objects, as procedures.
    Answer(QStringLiteral("select * from (select distinct owner, object_name from all_procedures where "
                          "(pipelined='YES')and(procedure_name is null))where ((0=0))order by owner, object_name"),
           {QStringLiteral("OWNER"), QStringLiteral("OBJECT_NAME")}, {{QStringLiteral("HR"), QStringLiteral("PIPE_F")}});
    // Ordering by constraint and then by position keeps the rows of one key together and its
    // columns in key order, which the fetched pairs need to form one relation. The where clause
    // has two conditions joined with or, and without a filter both are constant.
    const QString relations = QStringLiteral(
        "select * from ( select pkc.OWNER as PK_SCHEMA_NAME, pkc.TABLE_NAME as PK_TABLE_NAME, pkc.COLUMN_NAME as "
        "PK_FIELD_NAME,        fkc.OWNER as FK_SCHEMA_NAME, fkc.TABLE_NAME as FK_TABLE_NAME, fkc.COLUMN_NAME as "
        "FK_FIELD_NAME,        pkc.POSITION as ORDINAL, fk.OWNER as FK_OWNER, fk.CONSTRAINT_NAME as FK_CONSTRAINT "
        "from ALL_CONSTRAINTS fk,      ALL_CONS_COLUMNS fkc,      ALL_CONS_COLUMNS pkc where (fk.CONSTRAINT_TYPE in "
        "('R'))and       (fk.OWNER = fkc.OWNER)and(fk.CONSTRAINT_NAME = fkc.CONSTRAINT_NAME)and       (fk.R_OWNER = "
        "pkc.OWNER)and(fk.R_CONSTRAINT_NAME = pkc.CONSTRAINT_NAME)and       (fkc.POSITION = pkc.POSITION) ) r where "
        "((0=0)) or ((0=0)) order by r.FK_OWNER, r.FK_CONSTRAINT, r.ORDINAL");
    // Two rows, one for each column of the same key, have to become a single relation: position 1
    // pairs P with B and position 2 pairs Q with A.
    Answer(relations,
           {QStringLiteral("PK_SCHEMA_NAME"), QStringLiteral("PK_TABLE_NAME"), QStringLiteral("PK_FIELD_NAME"),
            QStringLiteral("FK_SCHEMA_NAME"), QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"),
            QStringLiteral("ORDINAL")},
           {{QStringLiteral("HR"), QStringLiteral("DEPT"), QStringLiteral("B"), QStringLiteral("HR"),
             QStringLiteral("EMP"), QStringLiteral("P"), 1},
            {QStringLiteral("HR"), QStringLiteral("DEPT"), QStringLiteral("A"), QStringLiteral("HR"),
             QStringLiteral("EMP"), QStringLiteral("Q"), 2}});
    Load();
    EXPECT_EQ(J(ObjectsText(Catalog.get())),
              J({"procedure HR.PIPE_F", "table HR.DEPT", "table HR.EMP", "view HR.EMP_V"}));
    EXPECT_EQ(J(RelationsText(Catalog.get())), J({"EMP(P,Q)->DEPT(B,A)"}));
    // The synonym query has no answer here and fails without stopping the load, so its text is
    // checked in the record of sent statements. Both accepted spellings end the join on the
    // pipelined condition and differ in one closing bracket.
    const QString sent = Sent.join(QLatin1Char('\n'));
    EXPECT_TRUE(sent.contains(QStringLiteral("    (o.PIPELINED='YES') where")) ||
                sent.contains(QStringLiteral("    (o.PIPELINED='YES')) where")))
        << "version 10: the synonym union adds pipelined targets only";
}

// ---------------------------------------------------------------------------
// DB2

TEST_F(CatalogTextTest, DB2ObjectsAliasesAndRelations)
{
    UseServer(ustDB2);
    // The current SQLID gives the default schema, APP, which is also the owner of the user objects
    // in the rows below.
    Answer(QStringLiteral("select CURRENT SQLID as DEF_SCHEMA from SYSIBM.SYSDUMMY1"), {QStringLiteral("DEF_SCHEMA")},
           {{QStringLiteral("APP")}});
    // The creator column is padded with blanks, and the expected names show that they are trimmed:
    // "APP     " becomes APP. Type A is an alias, listed as a synonym, and its target is in the
    // last two columns. The SYSIBM row does not appear in the expected list.
    Answer(QStringLiteral("select * from   (select     cast(creator as varchar(254)) as TABLE_SCHEMA,     cast(name "
                          "as varchar(254)) as TABLE_NAME,     cast(type as char(1)) as TABLE_TYPE,     "
                          "cast(base_schema as varchar(254)) as REF_TABLE_SCHEMA,     cast(base_name as varchar(254)) "
                          "as REF_TABLE_NAME    from sysibm.systables) as q where (TABLE_TYPE in "
                          "('H','L','P','T','U'))and((0=0)) or (TABLE_TYPE in ('V','W','M','S'))and((0=0)) or "
                          "(TABLE_TYPE in ('A','N'))and((0=0)) for fetch only"),
           {QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE"),
            QStringLiteral("REF_TABLE_SCHEMA"), QStringLiteral("REF_TABLE_NAME")},
           {{QStringLiteral("APP     "), QStringLiteral("ORDERS"), QStringLiteral("T"), VarNull(), VarNull()},
            {QStringLiteral("APP     "), QStringLiteral("ORDERS_V"), QStringLiteral("V"), VarNull(), VarNull()},
            {QStringLiteral("APP     "), QStringLiteral("O"), QStringLiteral("A"), QStringLiteral("APP"),
             QStringLiteral("ORDERS")},
            {QStringLiteral("SYSIBM  "), QStringLiteral("SYSTABLES"), QStringLiteral("T"), VarNull(), VarNull()}});
    // The conditions joined with or drop a row in which schema, table and column are the same on
    // both sides, that is, a column that refers to itself.
    Answer(QStringLiteral("select * from sysibm.sqlforeignkeys where pktable_schem<>fktable_schem or "
                          "pktable_name<>fktable_name or pkcolumn_name<>fkcolumn_name order by pktable_schem, "
                          "pktable_name, fktable_schem, fktable_name, key_seq for fetch only"),
           {QStringLiteral("PKTABLE_SCHEM"), QStringLiteral("PKTABLE_NAME"), QStringLiteral("PKCOLUMN_NAME"),
            QStringLiteral("FKTABLE_SCHEM"), QStringLiteral("FKTABLE_NAME"), QStringLiteral("FKCOLUMN_NAME"),
            QStringLiteral("KEY_SEQ")},
           {{QStringLiteral("APP"), QStringLiteral("ORDERS"), QStringLiteral("ID"), QStringLiteral("APP"),
             QStringLiteral("ORDERS_V"), QStringLiteral("ORDER_ID"), 1}});
    Load();
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J({"synonym APP.O", "table APP.ORDERS", "view APP.ORDERS_V"}));
    TvxMetadataObject *alias = FindObject(Catalog.get(), QStringLiteral("O"), QStringLiteral("APP"));
    ASSERT_NE(alias, nullptr);
    // The comparison is between pointers: the alias must lead to the very ORDERS object in this
    // catalog and not to a copy with the same name. The cast is unchecked and relies on O being a
    // synonym, as the object list above expects.
    EXPECT_EQ(static_cast<TvxMetadataSynonym *>(alias)->ReferencedObject(),
              FindObject(Catalog.get(), QStringLiteral("ORDERS"), QStringLiteral("APP")));
    EXPECT_EQ(J(RelationsText(Catalog.get())), J({"ORDERS_V(ORDER_ID)->ORDERS(ID)"}));
}

// ---------------------------------------------------------------------------
// Informix

TEST_F(CatalogTextTest, InformixObjectsAndKeyPairs)
{
    UseServer(ustInformix);
    // The rows cover the table types: T is a table, and V and S are both listed as views, while
    // the P row does not appear. The name "pk2  " loses its blanks, and systables is left out
    // although it has type T and the same owner as the user tables.
    Answer(QStringLiteral("select tabname as TABLE_NAME, owner as TABLE_OWNER, tabtype as TABLE_TYPE from systables"),
           {QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_OWNER"), QStringLiteral("TABLE_TYPE")},
           {{QStringLiteral("pk2  "), QStringLiteral("informix"), QStringLiteral("T")},
            {QStringLiteral("fk2"), QStringLiteral("informix"), QStringLiteral("T")},
            {QStringLiteral("v1"), QStringLiteral("informix"), QStringLiteral("V")},
            {QStringLiteral("s1"), QStringLiteral("informix"), QStringLiteral("S")},
            {QStringLiteral("p1"), QStringLiteral("informix"), QStringLiteral("P")},
            {QStringLiteral("systables"), QStringLiteral("informix"), QStringLiteral("T")}});
    // Both rows have the foreign key number 7, which marks them as parts of one key. They become
    // one relation with p paired to b and q to a, not two relations of one column each.
    Answer(InformixRelationsQuery(QString()),
           {QStringLiteral("PK_SCHEMA_NAME"), QStringLiteral("PK_TABLE_NAME"), QStringLiteral("PK_FIELD_NAME"),
            QStringLiteral("FK_SCHEMA_NAME"), QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"),
            QStringLiteral("ORDINAL"), QStringLiteral("FK_ID")},
           {{QStringLiteral("informix"), QStringLiteral("pk2"), QStringLiteral("b"), QStringLiteral("informix"),
             QStringLiteral("fk2"), QStringLiteral("p"), 1, 7},
            {QStringLiteral("informix"), QStringLiteral("pk2"), QStringLiteral("a"), QStringLiteral("informix"),
             QStringLiteral("fk2"), QStringLiteral("q"), 2, 7}});
    Load();
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J({"table informix.fk2", "table informix.pk2", "view informix.s1",
                                                "view informix.v1"}));
    EXPECT_EQ(J(RelationsText(Catalog.get())), J({"fk2(p,q)->pk2(b,a)"}));
    // Each pair reads part N of both the foreign key's index and the referenced key's index.
    EXPECT_TRUE(InformixRelationsQuery(QString()).contains(QStringLiteral("p.colno = abs(ki.part2)")));
    // A fixed column number would be right only for keys whose columns come first in their table.
    // The number has to come from the index part, and abs is there because a descending index
    // column is stored as a negative number.
    EXPECT_FALSE(InformixRelationsQuery(QString()).contains(QStringLiteral("p.colno = 1")));
    // The database prefix includes its colon and goes directly in front of the catalog table
    // names.
    EXPECT_TRUE(InformixRelationsQuery(QStringLiteral("stores:")).contains(QStringLiteral("from stores:sysconstraints")));
}

// ---------------------------------------------------------------------------
// Redshift, InterBase

TEST_F(CatalogTextTest, RedshiftGetsNoRelationQuery)
{
    Answer(QStringLiteral("select cast(current_database() as varchar(255))"), {QStringLiteral("d")},
           {{QStringLiteral("dev")}});
    // That the statement succeeds is the whole signal, so the answer needs neither columns nor
    // rows.
    Answer(QStringLiteral("prepare zkd_redshift_detect as select * from SVV_REDSHIFT_SCHEMAS; deallocate "
                          "zkd_redshift_detect;"),
           {});
    // The helper is called directly and without UseServer, so it has to recognize Redshift itself.
    // It returns false, and the next line makes sure that no query on pg_constraint went out
    // before that.
    EXPECT_FALSE(PgSQLLoadMetadataRelations(&Context, &Connection, Catalog.get(), nullptr, nullptr));
    EXPECT_FALSE(Sent.join(QLatin1Char('\n')).contains(QStringLiteral("pg_constraint")));
    // The connected database was answered as dev above, so a request for "other" is turned down.
    EXPECT_FALSE(PgSQLLoadMetadataObjects(&Context, &Connection, Catalog.get(), Name(QStringLiteral("other")), nullptr))
        << "objects of another database than the connected one";
}

TEST_F(CatalogTextTest, InterbaseNamesLoseTheirBlanksAndDatabasesAreRefused)
{
    UseServer(ustInterbase);
    const QStringList columns = {QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_SYSTEM")};
    // A relation without a stored view definition is a table, and the second statement reads the
    // ones that have a definition, the views. Names arrive padded with blanks and must lose them.
    // The row with system flag 1 does not appear in the expected list.
    Answer(QStringLiteral("select rdb$relation_name table_name,rdb$system_flag table_system from rdb$relations where "
                          "rdb$view_blr is null"),
           columns,
           {{QStringLiteral("ORDERS                         "), 0},
            {QStringLiteral("RDB$PAGES                      "), 1}});
    Answer(QStringLiteral("select rdb$relation_name table_name,rdb$system_flag table_system from rdb$relations where "
                          "rdb$view_blr is not null"),
           columns, {{QStringLiteral("BIG_ORDERS   "), 0}});
    ASSERT_TRUE(InterbaseLoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr));
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J({"table ORDERS", "view BIG_ORDERS"}));
    // The count is taken after the successful load and compared once both refused calls are done,
    // so a statement sent by either of them would be noticed.
    const int sent = Sent.size();
    EXPECT_FALSE(InterbaseLoadMetadataObjects(&Context, &Connection, Catalog.get(), Name(QStringLiteral("x")), nullptr));
    EXPECT_FALSE(FirebirdLoadMetadataRelations(&Context, &Connection, Catalog.get(), Name(QStringLiteral("x")), nullptr));
    EXPECT_EQ(Sent.size(), sent) << "a database name makes them answer without a query";
}
