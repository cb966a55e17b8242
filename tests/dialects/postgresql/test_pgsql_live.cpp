// The PostgreSQL dialect on the PostgreSQL test server: detection, the
// default database and schemas, the catalog of the fixture database, custom
// aggregates, and the corpus of SELECT forms, whose every statement the
// dialect accepts must be accepted by the server as written and as printed.
// A server that did not start fails here with a clear message.

#include "common/test_paths.h"
#include "PGSQLTree.h"

#include "common/server_settings.h"
#include "metadata/catalog/CatalogFixture.h"

#include "core/vxASTLists.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/SqlDataSet.h"
#include "pgselect/vxPgSelectGenerator.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <set>

using namespace pgsql_test;
using namespace vxplatform;

namespace {

class PGSQLLive : public PGSQLTreeTest
{
protected:
    void SetUp() override
    {
        PGSQLTreeTest::SetUp();
        const QString database = vxqbtest::ServerSetting(QStringLiteral("VXQB_PG_DATABASE"));
        ASSERT_FALSE(database.isEmpty())
            << "PostgreSQL test server is not running: start it with scripts/test-servers start (no VXQB_PG_DATABASE)";
        Connection.SetDriverName(QStringLiteral("QPSQL"));
        Connection.SetDatabaseName(database);
        Connection.SetHostName(vxqbtest::ServerSetting(QStringLiteral("VXQB_PG_HOST")));
        Connection.SetPort(vxqbtest::ServerSetting(QStringLiteral("VXQB_PG_PORT")).toInt());
        Connection.SetUserName(vxqbtest::ServerSetting(QStringLiteral("VXQB_PG_USER")));
        Connection.SetPassword(vxqbtest::ServerSetting(QStringLiteral("VXQB_PG_PASSWORD")));
        try {
            Connection.Open();
        } catch (const std::exception &e) {
            FAIL() << "PostgreSQL test server refused the connection: " << e.what();
        }
        Metadata.SetConnection(&Connection);
        Ctx()->SetMetadataProvider(&Metadata);
    }
    void TearDown() override
    {
        Ctx()->SetMetadataProvider(nullptr);
        PGSQLTreeTest::TearDown();
    }
    // Runs one statement on the server; the error text, empty when it ran.
    QString Run(QSqlQuery &AQuery, const QString &ASQL)
    {
        if (AQuery.exec(ASQL))
            return QString();
        return AQuery.lastError().text();
    }
    // The text of a statement as the server should accept it, in a savepoint
    // of the open transaction: PREPARE for a plain query, the statement
    // itself for SELECT ... INTO (which the server does not prepare).
    QString ServerError(QSqlQuery &AQuery, const QString &AStatement, bool AInto)
    {
        Run(AQuery, QStringLiteral("savepoint s"));
        const QString error =
            Run(AQuery, AInto ? AStatement : QStringLiteral("prepare corpus_statement as ") + AStatement);
        Run(AQuery, QStringLiteral("rollback to savepoint s"));
        // Prepared statements outlive a rollback.
        if (error.isEmpty() && !AInto)
            Run(AQuery, QStringLiteral("deallocate corpus_statement"));
        return error;
    }

    TSqlConnection Connection;
    TvxBaseMetadataProvider Metadata;
};

TEST_F(PGSQLLive, RecognisesTheServerAndNotRedshift)
{
    EXPECT_EQ(Provider->IsSupportConnectedServer(&Metadata, &Connection), scsSupport);
    EXPECT_EQ(RedshiftIsSupportConnectedServer(&Metadata, &Connection), scsNotSupport);
}

TEST_F(PGSQLLive, DefaultDatabaseAndSchemas)
{
    std::unique_ptr<TSQLQualifiedName> database(Provider->GetDefaultDatabaseName(Ctx(), &Connection));
    ASSERT_TRUE(database);
    EXPECT_EQ(Sql(database.get()), vxqbtest::ServerSetting(QStringLiteral("VXQB_PG_DATABASE")));
    std::unique_ptr<TSQLIdentifiersCollection> defaults(TSQLIdentifiersCollection::Create(Ctx()));
    Provider->GetDefaultSchemaNames(Ctx(), &Connection, defaults.get());
    QStringList names;
    for (int i = 0; i < defaults->Count(); ++i)
        names << defaults->Items(i)->Token();
    EXPECT_TRUE(names.contains(QStringLiteral("public"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("pg_catalog"))) << names.join(u',').toStdString();
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(Ctx()));
    Provider->GetSchemasList(Ctx(), &Connection, schemas.get(), nullptr);
    names.clear();
    for (int i = 0; i < schemas->Count(); ++i)
        names << schemas->Items(i)->Token();
    EXPECT_TRUE(names.contains(QStringLiteral("sales")) && names.contains(QStringLiteral("public")))
        << names.join(u',').toStdString();
}

TEST_F(PGSQLLive, LoadsTheCatalogOfTheFixture)
{
    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    Ctx()->LoadMetadataRelations(&Connection, &catalog, nullptr, nullptr);
    const QStringList objects = catalogtest::ObjectsText(&catalog);
    for (const char *name : {"customers", "orders", "shops", "customer_orders", "shop_regions"})
        EXPECT_TRUE(objects.filter(QString::fromLatin1(name)).size() > 0) << name << "\n"
                                                                             << objects.join(u'\n').toStdString();
    const QStringList relations = catalogtest::RelationsText(&catalog);
    EXPECT_TRUE(relations.contains(QStringLiteral("orders(customer_id)->customers(id)")))
        << relations.join(u'\n').toStdString();
    EXPECT_TRUE(relations.contains(QStringLiteral("fk2(p,q)->pk2(b,a)"))) << relations.join(u'\n').toStdString();
    TvxMetadataObject *customers = catalogtest::FindObject(&catalog, QStringLiteral("customers"), QStringLiteral("public"));
    ASSERT_NE(customers, nullptr);
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, customers);
    const QStringList fields = catalogtest::FieldsText(customers);
    ASSERT_GE(fields.size(), 2) << fields.join(u'\n').toStdString();
    EXPECT_TRUE(fields[0].startsWith(QStringLiteral("id ")) && fields[0].contains(QStringLiteral("pk")))
        << fields.join(u'\n').toStdString();
    EXPECT_TRUE(fields[1].startsWith(QStringLiteral("name ")) && fields[1].contains(QStringLiteral("not null")))
        << fields.join(u'\n').toStdString();
    // A name holding quotes reaches the server as a literal.
    TvxMetadataObject *quoted = catalogtest::FindObject(&catalog, QStringLiteral("a'b"), QStringLiteral("public"));
    ASSERT_NE(quoted, nullptr);
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, quoted);
    EXPECT_EQ(catalogtest::FieldsText(quoted).size(), 3);
}

TEST_F(PGSQLLive, CustomAggregatesLoseTheirDefaultSchema)
{
    // Made outside a transaction (the Redshift probe fails on this server,
    // which would end one) and dropped again at the end.
    QSqlQuery q(Connection.Database());
    auto drop = [&] {
        Run(q, QStringLiteral("drop aggregate if exists public.my_agg(int)"));
        Run(q, QStringLiteral("drop schema if exists vxqb_aggs cascade"));
    };
    drop();
    for (const char *sql :
         {"create aggregate public.my_agg(int) (sfunc = int4pl, stype = int)",
          "create schema vxqb_aggs", "create aggregate vxqb_aggs.other_agg(int) (sfunc = int4pl, stype = int)"})
        ASSERT_EQ(Run(q, QString::fromLatin1(sql)), QString()) << sql;
    TvxMetadataContainer catalog(nullptr, Ctx());
    std::unique_ptr<TSQLIdentifiersCollection> defaults(TSQLIdentifiersCollection::Create(Ctx()));
    Provider->GetDefaultSchemaNames(Ctx(), &Connection, defaults.get());
    catalog.SetDefaultSchemaNames(defaults.get());
    Provider->LoadMetadataCustomAggregateNames(Ctx(), &Connection, &catalog, nullptr);
    drop();
    TvxMetadataQualifiedNamesList *aggregates = catalog.CustomAggregateFunctions();
    EXPECT_GE(aggregates->FindByName(QStringLiteral("my_agg")), 0);
    EXPECT_GE(aggregates->FindByName(QStringLiteral("vxqb_aggs.other_agg")), 0);
    EXPECT_LT(aggregates->FindByName(QStringLiteral("sum")), 0);
    // Now my_agg(DISTINCT x) is an aggregate call.
    Ctx()->SetMetadataContainer(&catalog);
    auto call = Expr(QStringLiteral("my_agg(x)"));
    EXPECT_NE(dynamic_cast<TSQLExpressionAggregate *>(call.get()), nullptr);
    Ctx()->SetMetadataContainer(nullptr);
}

// The statements of the corpus files of a folder (every .sql file but
// schema.sql), one a line, each without its semicolon.
QStringList PgCorpusStatements(const QString &AFolder)
{
    QStringList statements;
    const QStringList files = QDir(AFolder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (name == QStringLiteral("schema.sql"))
            continue;
        QFile file(AFolder + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            QString statement = line.trimmed();
            if (statement.isEmpty() || statement.startsWith(QStringLiteral("--")))
                continue;
            statement.chop(1); // ;
            statements << statement;
        }
    }
    return statements;
}

// Rows of a statement as sorted lines (each value as text), or the error.
QStringList SortedRows(QSqlDatabase &ADb, const QString &AStatement, QString &AError);

// Statements whose rows may differ from one run to the next.
bool PgIsVolatile(const QString &AStatement)
{
    for (const char *word : {"random(", "clock_timestamp", "timeofday", "nextval", "TABLESAMPLE"})
        if (AStatement.contains(QString::fromLatin1(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Every statement of the corpus (select_forms.sql and the others) that the
// dialect accepts is accepted by the server as written and as printed; the
// print reads back to the same print; and where the query model loads the
// statement, the server accepts the model's print and, for a statement
// without INTO, it returns the rows of the statement (on the rows that
// schema.sql inserts).
TEST_F(PGSQLLive, TheServerAcceptsWhatTheDialectAcceptsOfTheCorpus)
{
    const QString folder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/postgresql/corpus/"));
    QFile schemaFile(folder + QStringLiteral("schema.sql"));
    ASSERT_TRUE(schemaFile.open(QIODevice::ReadOnly));
    const QStringList statements = PgCorpusStatements(folder);
    ASSERT_GT(statements.size(), 150);
    QSqlDatabase db = Connection.Database();
    ASSERT_TRUE(db.transaction());
    QSqlQuery q(db);
    ASSERT_EQ(Run(q, QStringLiteral("create schema vxqb_corpus")), QString());
    ASSERT_EQ(Run(q, QStringLiteral("set local search_path = vxqb_corpus, public")), QString());
    ASSERT_EQ(Run(q, QStringLiteral("set local statement_timeout = 5000")), QString());
    for (const QString &statement : QString::fromUtf8(schemaFile.readAll()).split(u';')) {
        QString text;
        for (const QString &line : statement.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                text += line + u'\n';
        if (!text.trimmed().isEmpty())
            ASSERT_EQ(Run(q, text), QString()) << text.toStdString();
    }
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(Provider.get());
    int accepted = 0, modelLoaded = 0, rowsCompared = 0;
    for (const QString &statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        std::unique_ptr<TastNode> tree;
        try {
            tree = ParseAny(statement);
        } catch (const EvxSQLError &) {
            continue; // the dialect does not read it (README, "Forms not read")
        }
        ++accepted;
        const bool into = Provider->IsQueryWithIntoClause(dynamic_cast<TSQLSelectStatement *>(tree.get()));
        EXPECT_EQ(ServerError(q, statement, into), QString()) << statement.toStdString();
        const QString printed = Sql(tree.get());
        EXPECT_EQ(ServerError(q, printed, into), QString()) << printed.toStdString();
        try {
            std::unique_ptr<TastNode> again = ParseAny(printed);
            EXPECT_EQ(Sql(again.get()), printed);
        } catch (const EvxSQLError &e) {
            ADD_FAILURE() << "the print does not parse: " << e.Message().toStdString() << "\n" << printed.toStdString();
        }
        QString fromModel;
        try {
            builder.SetSQL(statement);
            fromModel = builder.SQL();
        } catch (const std::exception &) {
            continue; // the model does not load it
        }
        ++modelLoaded;
        EXPECT_EQ(ServerError(q, fromModel, into), QString()) << fromModel.toStdString();
        if (into || PgIsVolatile(statement))
            continue;
        QString errorA, errorB;
        Run(q, QStringLiteral("savepoint r"));
        const QStringList a = SortedRows(db, statement, errorA);
        Run(q, QStringLiteral("rollback to savepoint r"));
        const QStringList b = SortedRows(db, fromModel, errorB);
        Run(q, QStringLiteral("rollback to savepoint r"));
        Run(q, QStringLiteral("release savepoint r"));
        // The error's first line (the next ones quote the statement).
        EXPECT_EQ(errorA.section(u'\n', 0, 0), errorB.section(u'\n', 0, 0)) << fromModel.toStdString();
        EXPECT_EQ(a, b) << "the model's print: " << fromModel.toStdString();
        ++rowsCompared;
    }
    builder.SetSyntaxProvider(nullptr);
    db.rollback();
    EXPECT_GE(accepted, 130);
    EXPECT_GE(modelLoaded, 100);
    EXPECT_GE(rowsCompared, 100);
}

// Typed values become literals through the dialect's one quoting answer:
// with standard_conforming_strings on and off, each hostile value, as a
// literal and as the dialect prints the statement holding it, finds exactly
// its own row (the rows are written with bound parameters). A NUL cannot be
// part of a text value on this server: its literal finds nothing, or the
// server refuses the statement, and nothing else runs.
TEST_F(PGSQLLive, HostileValuesReachTheServerAsData)
{
    const QStringList values = {
        QStringLiteral("\\' OR 1=1 -- "), QStringLiteral("\\"), QStringLiteral("a\\'b"), QStringLiteral("'; select 1; --"),
        QStringLiteral("ab\\'").repeated(2500), QString::fromUtf8("\u202B\u05E9' OR '\u05D0'='\u05D0\u202C \U0001F600"),
        QStringLiteral("$$ or $$"), QStringLiteral("E'\\x41'"), QStringLiteral("U&'\\0041'"), QStringLiteral("''"),
        QStringLiteral("back\\slash\\"), QStringLiteral("%_"), QStringLiteral("*/ /*"), QStringLiteral("plain"),
    };
    QSqlDatabase db = Connection.Database();
    ASSERT_TRUE(db.transaction());
    QSqlQuery q(db);
    ASSERT_EQ(Run(q, QStringLiteral("create temporary table vxqb_hostile (n int, s text) on commit drop")), QString());
    for (int i = 0; i < values.size(); ++i) {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("insert into vxqb_hostile values (?, ?)"));
        insert.addBindValue(i + 1);
        insert.addBindValue(values[i]);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    auto *provider = static_cast<TvxPGSQLSyntaxProvider *>(Provider.get());
    for (bool conforming : {true, false}) {
        SCOPED_TRACE(conforming ? "standard_conforming_strings on" : "standard_conforming_strings off");
        ASSERT_EQ(Run(q, conforming ? QStringLiteral("set local standard_conforming_strings = on")
                                    : QStringLiteral("set local standard_conforming_strings = off")),
                  QString());
        Run(q, QStringLiteral("set local escape_string_warning = off"));
        provider->DetectStringRules(Ctx(), &Connection);
        ASSERT_EQ(provider->IsBackslashEscapeInStrings(), !conforming);
        for (int i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(values[i].left(30).toStdString());
            const QString statement =
                QStringLiteral("SELECT n FROM vxqb_hostile WHERE s = ") + provider->QuoteStringValue(values[i]);
            std::unique_ptr<TastNode> tree;
            ASSERT_NO_THROW(tree = ParseAny(statement));
            for (const QString &text : {statement, Sql(tree.get())}) {
                QString error;
                EXPECT_EQ(SortedRows(db, text, error), QStringList{QString::number(i + 1) + u'|'}) << error.toStdString();
            }
        }
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("' OR 1=1 --");
        Run(q, QStringLiteral("savepoint h"));
        QString error;
        const QStringList rows = SortedRows(
            db, QStringLiteral("SELECT n FROM vxqb_hostile WHERE s = ") + provider->QuoteStringValue(nul), error);
        Run(q, QStringLiteral("rollback to savepoint h"));
        EXPECT_TRUE(rows.isEmpty()) << rows.join(u' ').toStdString();
    }
    db.rollback();
    provider->DetectStringRules(Ctx(), &Connection);
    EXPECT_FALSE(provider->IsBackslashEscapeInStrings());
}

// Rows of a statement as sorted lines (each value as text), or the error.
QStringList SortedRows(QSqlDatabase &ADb, const QString &AStatement, QString &AError)
{
    QSqlQuery query(ADb);
    query.setForwardOnly(true);
    QStringList rows;
    if (!query.exec(AStatement)) {
        AError = query.lastError().databaseText();
        return rows;
    }
    while (query.next()) {
        QString row;
        for (int i = 0; i < query.record().count(); ++i)
            row += (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString()) + u'|';
        rows << row;
    }
    rows.sort();
    return rows;
}

// Fresh statements of tools/pgselect's generator that the server's parser
// reads: the dialect refuses only those that use a form its README names as
// not read (tools/pgselect/pg_forms_not_read.txt), prints every statement it
// reads so that the print reads back to the same print, and a sample of the
// prints returns the rows of the originals.
TEST_F(PGSQLLive, ReadsGeneratedStatementsTheServerReadsButTheFormsNamedNotRead)
{
    QFile knownFile(vxqbtest::SourceDir() + QStringLiteral("/tools/pgselect/pg_forms_not_read.txt"));
    ASSERT_TRUE(knownFile.open(QIODevice::ReadOnly));
    std::set<std::string> known;
    for (const QString &line : QString::fromUtf8(knownFile.readAll()).split(u'\n'))
        if (!line.isEmpty() && !line.startsWith(u'#'))
            known.insert(line.section(u'\t', 0, 0).toStdString());
    ASSERT_GT(known.size(), 20u);

    QSqlDatabase db = Connection.Database();
    QSqlQuery q(db);
    Run(q, QStringLiteral("set statement_timeout = 5000"));
    TvxPgSelectGenerator generator(7);
    int serverReads = 0, read = 0, rowsCompared = 0;
    while (serverReads < 150) {
        const QString text = QString::fromStdString(generator.Statement());
        const std::set<std::string> forms = generator.Forms();
        const bool prepared = Run(q, QStringLiteral("prepare vxqb_generated as ") + text).isEmpty();
        if (prepared)
            Run(q, QStringLiteral("deallocate vxqb_generated"));
        else if (q.lastError().nativeErrorCode() == QStringLiteral("42601"))
            continue; // the server's parser refuses it (a slip of the generator)
        ++serverReads;
        std::unique_ptr<TastNode> tree;
        try {
            tree = ParseAny(text);
        } catch (const EvxSQLError &e) {
            const bool explained =
                std::any_of(forms.begin(), forms.end(), [&](const std::string &form) { return known.count(form) > 0; });
            EXPECT_TRUE(explained) << "refused, and it uses no form named as not read: " << e.Message().toStdString()
                                   << "\n"
                                   << text.toStdString();
            continue;
        }
        ++read;
        const QString printed = Sql(tree.get());
        std::unique_ptr<TastNode> again;
        try {
            again = ParseAny(printed);
        } catch (const EvxSQLError &e) {
            ADD_FAILURE() << "the print does not parse: " << e.Message().toStdString() << "\n" << printed.toStdString();
            continue;
        }
        EXPECT_EQ(Sql(again.get()), printed) << text.toStdString();
        if (prepared && read % 5 == 0) {
            QString errorA, errorB;
            const QStringList a = SortedRows(db, text, errorA);
            const QStringList b = SortedRows(db, printed, errorB);
            EXPECT_EQ(errorA, errorB) << text.toStdString() << "\n" << printed.toStdString();
            EXPECT_EQ(a, b) << text.toStdString() << "\n" << printed.toStdString();
            ++rowsCompared;
        }
    }
    Run(q, QStringLiteral("reset statement_timeout"));
    EXPECT_GE(read, 30);
    EXPECT_GE(rowsCompared, 5);
}

} // namespace
