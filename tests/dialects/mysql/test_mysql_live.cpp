// The MySQL dialect on the MariaDB test server: detection and version, the
// ANSI_QUOTES and NO_BACKSLASH_ESCAPES modes of the session, the catalog of
// the fixture database, and the corpus of SELECT forms, whose every
// statement the dialect accepts must be accepted by the server as written
// and as printed (prepared on a database holding the corpus tables, nothing
// run). A server that did not start fails here with a clear message.

#include "common/test_paths.h"
#include "MYSQLTree.h"

#include "common/server_settings.h"
#include "metadata/catalog/CatalogFixture.h"

#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/SqlDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace mysql_test;
using namespace vxplatform;

namespace {

class MYSQLLive : public MYSQLTreeTest
{
protected:
    void SetUp() override
    {
        MYSQLTreeTest::SetUp();
        const QString database = vxqbtest::ServerSetting(QStringLiteral("VXQB_MYSQL_DATABASE"));
        ASSERT_FALSE(database.isEmpty())
            << "MariaDB test server is not running: start it with scripts/test-servers start (no VXQB_MYSQL_DATABASE)";
        Connection.SetDriverName(QStringLiteral("QMYSQL"));
        Connection.SetDatabaseName(database);
        Connection.SetHostName(vxqbtest::ServerSetting(QStringLiteral("VXQB_MYSQL_HOST")));
        Connection.SetPort(vxqbtest::ServerSetting(QStringLiteral("VXQB_MYSQL_PORT")).toInt());
        Connection.SetUserName(vxqbtest::ServerSetting(QStringLiteral("VXQB_MYSQL_USER")));
        Connection.SetPassword(vxqbtest::ServerSetting(QStringLiteral("VXQB_MYSQL_PASSWORD")));
        try {
            Connection.Open();
        } catch (const std::exception &e) {
            FAIL() << "MariaDB test server refused the connection: " << e.what();
        }
        Metadata.SetConnection(&Connection);
        Ctx()->SetMetadataProvider(&Metadata);
    }
    void TearDown() override
    {
        Ctx()->SetMetadataProvider(nullptr);
        MYSQLTreeTest::TearDown();
    }
    QString Run(const QString &ASQL)
    {
        QSqlQuery q(Connection.Database());
        if (q.exec(ASQL))
            return QString();
        return q.lastError().text();
    }
    // The server's parse of a statement: prepared, never run.
    QString PrepareError(const QString &AStatement)
    {
        QSqlQuery q(Connection.Database());
        if (q.prepare(AStatement))
            return QString();
        return q.lastError().text();
    }
    // The rows of a query, one text each ("NULL" for a null), in the order
    // the server sends them; "<error>" when it fails.
    QStringList Rows(const QString &ASQL)
    {
        QSqlQuery q(Connection.Database());
        if (!q.exec(ASQL))
            return {QStringLiteral("<%1>").arg(q.lastError().text())};
        QStringList rows;
        while (q.next())
            rows << (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
        return rows;
    }
    // A value read back from the server.
    QString Value(const QString &ASQL)
    {
        QSqlQuery q(Connection.Database());
        if (!q.exec(ASQL) || !q.next())
            return QStringLiteral("<%1>").arg(q.lastError().text());
        return q.value(0).toString();
    }

    // Every row of a query, its values joined, sorted; the error instead
    // when it fails.
    QStringList SortedRows(const QString &ASQL)
    {
        QSqlQuery q(Connection.Database());
        q.setForwardOnly(true);
        if (!q.exec(ASQL))
            return {QStringLiteral("<%1>").arg(q.lastError().databaseText())};
        QStringList rows;
        while (q.next()) {
            QString row;
            for (int i = 0; i < q.record().count(); ++i)
                row += (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString()) + u'|';
            rows << row;
        }
        rows.sort();
        return rows;
    }

    TSqlConnection Connection;
    TvxBaseMetadataProvider Metadata;
};

TEST_F(MYSQLLive, RecognisesTheServerAndReadsItsVersion)
{
    EXPECT_EQ(Provider->IsSupportConnectedServer(&Metadata, &Connection), scsSupport);
    Provider->SetServerVersion(QStringLiteral("4.1"));
    Provider->SetDetectServerVersion(true);
    Provider->DoDetectServerVersion(&Metadata, &Connection);
    EXPECT_FALSE(Provider->DetectServerVersion()); // detection runs once
    EXPECT_GE(Provider->ServerVersionInt(), 101100); // 10.11
    EXPECT_LT(Provider->ServerVersionInt(), 101200);
    EXPECT_TRUE(Provider->GetServerVersion().startsWith(QStringLiteral("10.11"))) << Provider->GetServerVersion().toStdString();
    EXPECT_FALSE(Provider->AnsiQuotes());
    EXPECT_FALSE(Provider->NoBackslashEscapes());
}

TEST_F(MYSQLLive, SessionModesAreDetected)
{
    const QString mode = Value(QStringLiteral("select @@session.sql_mode"));
    ASSERT_EQ(Run(QStringLiteral("set session sql_mode = concat(@@sql_mode, ',ANSI_QUOTES,NO_BACKSLASH_ESCAPES')")),
              QString());
    Provider->SetDetectServerVersion(true);
    Provider->DoDetectServerVersion(&Metadata, &Connection);
    EXPECT_TRUE(Provider->AnsiQuotes());
    EXPECT_TRUE(Provider->NoBackslashEscapes());
    // Double-quoted text is a name now, and the server agrees.
    auto st = ParseAny(QStringLiteral("select \"name\" from \"customers\""));
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT name FROM customers"));
    EXPECT_EQ(PrepareError(QStringLiteral("select \"name\" from \"customers\"")), QString());
    ASSERT_EQ(Run(QStringLiteral("set session sql_mode = '%1'").arg(mode)), QString());
    Provider->DoDetectServerAnsiQuotes(&Metadata, &Connection);
    EXPECT_FALSE(Provider->AnsiQuotes());
}

TEST_F(MYSQLLive, ValuesEndingInABackslashStayOneLiteral)
{
    const QString mode = Value(QStringLiteral("select @@session.sql_mode"));
    const QString value = QStringLiteral("C:\\dir\\ it's");
    for (bool noEscapes : {false, true}) {
        ASSERT_EQ(Run(noEscapes ? QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'")
                                : QStringLiteral("set session sql_mode = '%1'").arg(mode)),
                  QString());
        Provider->SetDetectServerVersion(true);
        Provider->DoDetectServerVersion(&Metadata, &Connection);
        ASSERT_EQ(Provider->NoBackslashEscapes(), noEscapes);
        TvxOwned<TSQLExpressionConstant> c(TSQLExpressionConstant::Create(Ctx()));
        c->StringLiteral(value);
        const QString text = QStringLiteral("select ") + Sql(c.get()) + QStringLiteral(", 'x'");
        // The dialect reads it back as the same two items, and the server
        // reads the same value.
        auto st = Parse<TSQLSelectStatement>(text);
        ASSERT_TRUE(st) << text.toStdString();
        EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT ") + Sql(c.get()) + QStringLiteral(", 'x'"));
        EXPECT_EQ(Value(text), value) << text.toStdString();
    }
    Run(QStringLiteral("set session sql_mode = '%1'").arg(mode));
}

// Typed values become literals through the dialect's one quoting answer:
// with and without NO_BACKSLASH_ESCAPES, each hostile value (a NUL among
// them), as a literal and as the dialect prints the statement holding it,
// finds exactly its own row (the rows are written with bound parameters).
TEST_F(MYSQLLive, HostileValuesReachTheServerAsData)
{
    const QStringList values = {
        QStringLiteral("\\' OR 1=1 -- "), QStringLiteral("\\"), QStringLiteral("a\\'b"), QStringLiteral("'; select 1; --"),
        QStringLiteral("ab\\'").repeated(2500), QString::fromUtf8("\u202B\u05E9' OR '\u05D0'='\u05D0\u202C \U0001F600"),
        QStringLiteral("\" or \"\"=\""), QStringLiteral("`x`"), QStringLiteral("back\\slash\\"), QStringLiteral("%_\\%"),
        QStringLiteral("*/ /*"), QStringLiteral("a") + QChar(0) + QStringLiteral("' OR 1=1 --"), QStringLiteral("plain"),
        QStringLiteral("\\n\\t\\Z"),
    };
    const QString mode = Value(QStringLiteral("select @@session.sql_mode"));
    ASSERT_EQ(Run(QStringLiteral("create temporary table vxqb_hostile (n int, s varchar(12000)) character set utf8mb4 "
                                 "collate utf8mb4_bin")),
              QString());
    for (int i = 0; i < values.size(); ++i) {
        QSqlQuery insert(Connection.Database());
        insert.prepare(QStringLiteral("insert into vxqb_hostile values (?, ?)"));
        insert.addBindValue(i + 1);
        insert.addBindValue(values[i]);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    for (bool noEscapes : {false, true}) {
        SCOPED_TRACE(noEscapes ? "NO_BACKSLASH_ESCAPES" : "backslash escapes");
        ASSERT_EQ(Run(noEscapes ? QStringLiteral("set session sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')")
                                : QStringLiteral("set session sql_mode = '%1'").arg(mode)),
                  QString());
        Provider->SetDetectServerVersion(true);
        Provider->DoDetectServerVersion(&Metadata, &Connection);
        ASSERT_EQ(Provider->NoBackslashEscapes(), noEscapes);
        for (int i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(values[i].left(30).toStdString());
            const QString statement =
                QStringLiteral("select n from vxqb_hostile where s = ") + Provider->QuoteStringValue(values[i]);
            std::unique_ptr<TastNode> tree;
            ASSERT_NO_THROW(tree = ParseAny(statement));
            for (const QString &text : {statement, Sql(tree.get())})
                EXPECT_EQ(SortedRows(text), QStringList{QString::number(i + 1) + u'|'}) << text.left(200).toStdString();
        }
    }
    Run(QStringLiteral("set session sql_mode = '%1'").arg(mode));
    Run(QStringLiteral("drop temporary table vxqb_hostile"));
}

TEST_F(MYSQLLive, LoadsTheCatalogOfTheFixture)
{
    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    Ctx()->LoadMetadataRelations(&Connection, &catalog, nullptr, nullptr);
    const QStringList objects = catalogtest::ObjectsText(&catalog);
    for (const char *name : {"customers", "orders", "pk2", "fk2", "customer_orders"})
        EXPECT_TRUE(objects.filter(QString::fromLatin1(name)).size() > 0) << name << "\n"
                                                                             << objects.join(u'\n').toStdString();
    const QStringList relations = catalogtest::RelationsText(&catalog);
    EXPECT_TRUE(relations.contains(QStringLiteral("orders(customer_id)->customers(id)")))
        << relations.join(u'\n').toStdString();
    TvxMetadataObject *customers = catalogtest::FindObject(&catalog, QStringLiteral("customers"), QString());
    ASSERT_NE(customers, nullptr) << objects.join(u'\n').toStdString();
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, customers);
    const QStringList fields = catalogtest::FieldsText(customers);
    ASSERT_GE(fields.size(), 2) << fields.join(u'\n').toStdString();
    EXPECT_TRUE(fields[0].startsWith(QStringLiteral("id "))) << fields.join(u'\n').toStdString();
    // A name holding a quote reaches the server as a literal.
    TvxMetadataObject *quoted = catalogtest::FindObject(&catalog, QStringLiteral("a'b"), QString());
    ASSERT_NE(quoted, nullptr);
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, quoted);
    EXPECT_GE(catalogtest::FieldsText(quoted).size(), 1);
}

// The statements of the corpus files of a folder (every .sql file but
// schema.sql), one a line, each without its semicolon.
QStringList MyCorpusStatements(const QString &AFolder)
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

// Statements whose rows may differ from one run to the next, or that
// change what the next run sees.
bool MyIsVolatile(const QString &AStatement)
{
    for (const char *word : {"rand(", "now(", "sysdate", "unix_timestamp", "uuid", "curtime", "current_time",
                             "localtime", "utc_", "next value", "nextval", "lastval", "previous value", "@", "found_rows"})
        if (AStatement.contains(QString::fromLatin1(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Every statement of the corpus (select_forms.sql and the others) that the
// dialect accepts is accepted by the server as written and as printed
// (prepared on a database holding the corpus tables); the print reads back
// to the same print; and where the query model loads the statement, the
// server accepts the model's print and it returns the rows of the statement
// (on the rows that schema.sql inserts).
TEST_F(MYSQLLive, TheServerAcceptsWhatTheDialectAcceptsOfTheCorpus)
{
    const QString folder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/mysql/corpus/"));
    QFile schemaFile(folder + QStringLiteral("schema.sql"));
    ASSERT_TRUE(schemaFile.open(QIODevice::ReadOnly));
    const QStringList statements = MyCorpusStatements(folder);
    ASSERT_GT(statements.size(), 150);
    const QString fixture = vxqbtest::ServerSetting(QStringLiteral("VXQB_MYSQL_DATABASE"));
    // A database of its own, dropped at the end (another program's tests
    // read the fixture database's catalog at the same time).
    const QString database = QStringLiteral("vxqb_mysql_corpus_%1").arg(QCoreApplication::applicationPid());
    ASSERT_EQ(Run(QStringLiteral("create database `%1`").arg(database)), QString());
    ASSERT_EQ(Run(QStringLiteral("use `%1`").arg(database)), QString());
    for (const QString &statement : QString::fromUtf8(schemaFile.readAll()).split(u';')) {
        QString text;
        for (const QString &line : statement.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                text += line + u'\n';
        if (!text.trimmed().isEmpty())
            EXPECT_EQ(Run(text), QString()) << text.toStdString();
    }
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(Provider.get());
    int accepted = 0, modelLoaded = 0, rowsCompared = 0;
    QStringList refused;
    for (const QString &statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        std::unique_ptr<TastNode> tree;
        try {
            tree = ParseAny(statement);
        } catch (const EvxSQLError &) {
            refused << statement;
            continue;
        }
        ++accepted;
        EXPECT_EQ(PrepareError(statement), QString()) << statement.toStdString();
        const QString printed = Sql(tree.get());
        EXPECT_EQ(PrepareError(printed), QString()) << printed.toStdString();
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
        EXPECT_EQ(PrepareError(fromModel), QString()) << fromModel.toStdString();
        if (Provider->IsQueryWithIntoClause(dynamic_cast<TSQLSelectStatement *>(tree.get())) || MyIsVolatile(statement))
            continue;
        EXPECT_EQ(SortedRows(statement), SortedRows(fromModel)) << "the model's print: " << fromModel.toStdString();
        ++rowsCompared;
    }
    builder.SetSyntaxProvider(nullptr);
    Run(QStringLiteral("use `%1`").arg(fixture));
    Run(QStringLiteral("drop database `%1`").arg(database));
    EXPECT_GE(accepted, 140) << "refused:\n" << refused.join(u'\n').toStdString();
    EXPECT_GE(modelLoaded, 120);
    EXPECT_GE(rowsCompared, 100);
}

// A statement loaded into the query model and printed from there returns
// the rows the statement returns. Tables of the session only: the builder
// reads no catalog.
TEST_F(MYSQLLive, TheModelsPrintReturnsTheRowsOfTheStatement)
{
    for (const char *setup :
         {"create temporary table vxqb_u1 (x int)", "insert into vxqb_u1 values (10), (20), (null)",
          "create temporary table vxqb_u2 (x int)", "insert into vxqb_u2 values (30), (5)",
          "create temporary table vxqb_k (id int, k int)", "insert into vxqb_k values (1, 1), (2, 2), (3, 0), (4, -1), (5, null)"})
        ASSERT_EQ(Run(QString::fromLatin1(setup)), QString()) << setup;
    struct TCase
    {
        const char *Statement;
        bool Ordered; // the rows' order is the statement's
        const char *Rows;
    };
    const TCase cases[] = {
        // A bracketed member sorts the rows its LIMIT keeps.
        {"(SELECT x FROM vxqb_u1 ORDER BY x LIMIT 2) UNION ALL (SELECT x FROM vxqb_u2 ORDER BY x DESC LIMIT 1)", false,
         "NULL 10 30"},
        {"(SELECT x FROM vxqb_u1 ORDER BY x DESC LIMIT 1) UNION ALL (SELECT x FROM vxqb_u2) ORDER BY x", true, "5 20 30"},
        {"(SELECT x FROM vxqb_u1 ORDER BY x LIMIT 1) UNION (SELECT x FROM vxqb_u2 ORDER BY x LIMIT 1) ORDER BY x DESC",
         true, "5 NULL"},
        {"((SELECT x FROM vxqb_u1 ORDER BY x DESC LIMIT 2)) UNION ALL SELECT x FROM vxqb_u2", false, "10 20 30 5"},
        {"(SELECT x FROM vxqb_u1 ORDER BY x DESC LIMIT 1)", true, "20"},
        {"SELECT x FROM vxqb_u1 ORDER BY x DESC LIMIT 2", true, "20 10"},
        // A number compared with TRUE is no truth test (2 = TRUE is false).
        {"SELECT id FROM vxqb_k WHERE k = TRUE", false, "1"},
        {"SELECT id FROM vxqb_k WHERE k = FALSE", false, "3"},
        {"SELECT id FROM vxqb_k WHERE k = TRUE OR id = 5", false, "1 5"},
        {"SELECT id FROM vxqb_k WHERE (k > 0) = TRUE", false, "1 2"},
        {"SELECT id FROM vxqb_k WHERE k", false, "1 2 4"},
        {"SELECT id FROM vxqb_k WHERE NOT k", false, "3"},
    };
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(Provider.get());
    for (const TCase &c : cases) {
        const QString statement = QString::fromLatin1(c.Statement);
        SCOPED_TRACE(c.Statement);
        builder.SetSQL(statement);
        const QString printed = builder.SQL();
        QStringList expected = QString::fromLatin1(c.Rows).split(u' ');
        QStringList original = Rows(statement), fromModel = Rows(printed);
        if (!c.Ordered) {
            expected.sort();
            original.sort();
            fromModel.sort();
        }
        EXPECT_EQ(original, expected);
        EXPECT_EQ(fromModel, expected) << printed.toStdString();
    }
    builder.SetSyntaxProvider(nullptr);
}

// DATE, TIME and TIMESTAMP before a string are one typed literal on the
// server, whatever the string holds (a malformed value is refused, never read
// as a column and its alias); after a dot, a backquote or AS they are names. A
// block comment ends at its first "*/". The dialect reads each statement as
// the server does: the rows of the statement and of its print agree.
TEST_F(MYSQLLive, TypedLiteralsAndCommentsReadAsOnTheServer)
{
    for (const char *setup : {"create temporary table vxqb_d (date int, time int)", "insert into vxqb_d values (7, 8)"})
        ASSERT_EQ(Run(QString::fromLatin1(setup)), QString()) << setup;
    const QString cr(QLatin1Char('\r'));
    struct TCase
    {
        QString Statement;
        QString Rows; // "<error>" where the server refuses the statement
    };
    const TCase cases[] = {
        {QStringLiteral("select date '2020-01-01' from vxqb_d"), QStringLiteral("2020-01-01")},
        {QStringLiteral("select date '2020-1-1' x from vxqb_d"), QStringLiteral("2020-01-01")},
        {QStringLiteral("select time '10:00' from vxqb_d"), QStringLiteral("10:00:00")},
        {QStringLiteral("select timestamp '2020-01-01 10:00:00' from vxqb_d"), QStringLiteral("2020-01-01T10:00:00.000")},
        {QStringLiteral("select date '2020-01") + cr + QStringLiteral("01' from vxqb_d"), QStringLiteral("<error>")},
        {QStringLiteral("select date 'x' from vxqb_d"), QStringLiteral("<error>")},
        {QStringLiteral("select time 'x', date from vxqb_d"), QStringLiteral("<error>")},
        {QStringLiteral("select date as 'a' from vxqb_d"), QStringLiteral("7")},
        {QStringLiteral("select vxqb_d.date 'b' from vxqb_d"), QStringLiteral("7")},
        {QStringLiteral("select `time` 'c' from vxqb_d"), QStringLiteral("8")},
        {QStringLiteral("select date /* a /* b */ from vxqb_d"), QStringLiteral("7")},
        {QStringLiteral("select date /* a /*/ from vxqb_d"), QStringLiteral("7")},
    };
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(Provider.get());
    builder.MetadataContainer()->SetWorkOffline(true);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Statement.toStdString());
        const QStringList rows = Rows(c.Statement);
        if (c.Rows == QStringLiteral("<error>")) {
            ASSERT_EQ(rows.size(), 1);
            EXPECT_TRUE(rows[0].startsWith(u'<')) << rows[0].toStdString();
        } else {
            EXPECT_EQ(rows, QStringList{c.Rows});
        }
        builder.SetSQL(c.Statement);
        const QString printed = builder.SQL();
        const QStringList fromModel = Rows(printed);
        if (c.Rows == QStringLiteral("<error>")) {
            ASSERT_EQ(fromModel.size(), 1);
            EXPECT_TRUE(fromModel[0].startsWith(u'<')) << printed.toStdString();
        } else {
            EXPECT_EQ(fromModel, QStringList{c.Rows}) << printed.toStdString();
        }
    }
    // The nested form leaves "*/" behind, which the server refuses, and so
    // does the dialect.
    const QString nested = QStringLiteral("select date /* a /* b */ */ from vxqb_d");
    EXPECT_TRUE(Rows(nested).value(0).startsWith(u'<'));
    EXPECT_ANY_THROW(ParseAny(nested));
    builder.SetSyntaxProvider(nullptr);
    Run(QStringLiteral("drop temporary table vxqb_d"));
}

} // namespace
