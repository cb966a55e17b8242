// The Firebird dialect on the Firebird 3 test server: recognition and version
// detection, the catalog of the fixture database (procedures too), paging
// that the server runs, and the corpus of SELECT forms (corpus/select_forms.sql,
// written against the fixture's tables), whose every statement the dialect
// accepts must be prepared by the server as written and as printed. A server
// that did not start fails here with a clear message.

#include "common/test_paths.h"
#include "FBTree.h"

#include "common/server_settings.h"
#include "metadata/catalog/CatalogFixture.h"

#include "dialects/interbase/vxIBSynProvider.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/SqlDataSet.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace fb_test;
using namespace vxplatform;

namespace {

// The Firebird 3 forms of corpus/firebird3_forms.sql the dialect does not
// read (its README says why): WITH LOCK, USING joins, UNION DISTINCT, q''
// strings, character set introducers, CAST to a type with its character
// set, to BOOLEAN or to TYPE OF COLUMN, a precision on CURRENT_TIMESTAMP,
// and SKIP without FIRST.
const char *const kRefusedFirebird3Forms =
    "select name from customers where id = 1 with lock\n"
    "select name from customers where id = 1 for update with lock\n"
    "select c.name from customers c join orders o using (id)\n"
    "select c.name from customers c left join orders o using (id)\n"
    "select name from customers union distinct select email from customers\n"
    "select q'{it's}' from rdb$database\n"
    "select q'!a'b!', q'(x)', q'[y]', q'<z>' from rdb$database\n"
    "select _utf8 'abc' from rdb$database\n"
    "select cast(balance as decimal(18, 4)), cast(name as varchar(10) character set utf8), cast(paid as boolean) from customers, orders\n"
    "select cast(id as type of column customers.balance) from customers\n"
    "select current_timestamp(3), current_time(0), localtimestamp(2) from rdb$database\n"
    "select skip 1 name from customers";

// The statements of corpus/firebird3_reference.sql the dialect does not read:
// a BLOB type with its sub type, the comparison operators spelt with "^" and
// "~", and a condition standing as a value (a comparison in brackets
// compared, NOT TRUE, a predicate in the select list), and an operator after
// COLLATE.
const char *const kRefusedReferenceForms =
    "select cast(name as blob sub_type text) from customers\n"
    "select name from customers where name ^= 'x' and id ~= 3 and id ^< 9 and id ~> 0\n"
    "select id from customers where (id = 1) = true\n"
    "select not true, 1 = 1, paid is true from orders\n"
    "select name collate unicode_ci || 'b', upper(name collate unicode_ci) from customers";

// Statements whose rows change from run to run (generators, the clock,
// random values) or that lock rows: they are prepared, never run.
bool IsVarying(const QString &AStatement)
{
    static const QRegularExpression varying(
        QStringLiteral("\\?|:[a-z]|gen_id|next value|gen_uuid|rand\\(|current_|localtime|'now'|'today'|for update|with lock|"
                       "rdb\\$set_context|rdb\\$get_context"),
        QRegularExpression::CaseInsensitiveOption);
    return AStatement.contains(varying);
}

class FBLive : public FBTreeTest
{
protected:
    void SetUp() override
    {
        FBTreeTest::SetUp();
        const QString database = vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_DATABASE"));
        ASSERT_FALSE(database.isEmpty())
            << "Firebird test server is not running: start it with scripts/test-servers start (no VXQB_FB_DATABASE)";
        Connection.SetDriverName(QStringLiteral("QIBASE"));
        Connection.SetDatabaseName(database);
        Connection.SetHostName(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_HOST")));
        Connection.SetPort(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_PORT")).toInt());
        Connection.SetUserName(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_USER")));
        Connection.SetPassword(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_PASSWORD")));
        try {
            Connection.Open();
        } catch (const std::exception &e) {
            FAIL() << "Firebird test server refused the connection: " << e.what();
        }
        Metadata.SetConnection(&Connection);
        Ctx()->SetMetadataProvider(&Metadata);
    }
    void TearDown() override
    {
        Ctx()->SetMetadataProvider(nullptr);
        FBTreeTest::TearDown();
    }
    // The server's error preparing a statement (isc_dsql_prepare through the
    // driver), empty when it prepares; nothing runs.
    QString PrepareError(const QString &AStatement)
    {
        QSqlQuery query(Connection.Database());
        if (query.prepare(AStatement))
            return QString();
        return query.lastError().text();
    }

    // Every row of a query, its columns joined by "|" ("NULL" for a null),
    // sorted; "<error>" when the query fails.
    QStringList Rows(const QString &ASQL)
    {
        QSqlQuery query(Connection.Database());
        query.setForwardOnly(true);
        if (!query.exec(ASQL))
            return {QStringLiteral("<%1>").arg(query.lastError().text())};
        QStringList rows;
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
            rows << columns.join(u'|');
        }
        rows.sort();
        return rows;
    }
    // The statements of a corpus file, one a line, without their semicolons.
    static QStringList CorpusStatements(const QString &AFile)
    {
        QFile file(vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/firebird/corpus/") + AFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFile.toStdString();
        QStringList result;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            QString statement = line.trimmed();
            if (statement.isEmpty() || statement.startsWith(QStringLiteral("--")))
                continue;
            while (statement.endsWith(u';'))
                statement.chop(1);
            result << statement;
        }
        return result;
    }
    // Each statement of the corpus file that the dialect reads is prepared by
    // the server as written and as printed, the print returns the rows of the
    // statement (unless they vary from run to run), and the print reads back
    // to the same print; the statements the dialect refuses are returned.
    QStringList CheckCorpus(const QString &AFile, int &AAccepted)
    {
        QStringList refused;
        AAccepted = 0;
        for (const QString &statement : CorpusStatements(AFile)) {
            std::unique_ptr<TastNode> tree;
            try {
                tree = ParseAny(statement);
            } catch (const EvxSQLError &) {
                refused << statement;
                continue;
            }
            ++AAccepted;
            EXPECT_EQ(PrepareError(statement), QString()) << statement.toStdString();
            const QString printed = Sql(tree.get());
            EXPECT_EQ(PrepareError(printed), QString()) << printed.toStdString();
            if (!IsVarying(statement))
                EXPECT_EQ(Rows(printed), Rows(statement)) << statement.toStdString() << "\n" << printed.toStdString();
            try {
                std::unique_ptr<TastNode> again = ParseAny(printed);
                EXPECT_EQ(Sql(again.get()), printed) << statement.toStdString();
            } catch (const EvxSQLError &e) {
                ADD_FAILURE() << "the print " << printed.toStdString() << " does not read back: "
                              << e.ErrorMessage().toStdString();
            }
        }
        return refused;
    }

    TSqlConnection Connection;
    TvxBaseMetadataProvider Metadata;
};

TEST_F(FBLive, RecognisesFirebirdAndItsVersion)
{
    EXPECT_EQ(Provider->IsSupportConnectedServer(&Metadata, &Connection), scsSupport);
    // The InterBase dialect leaves a server that names itself Firebird alone.
    TvxIBSyntaxProvider interbase;
    EXPECT_EQ(interbase.IsSupportConnectedServer(&Metadata, &Connection), scsNotSupport);
    ASSERT_TRUE(Provider->DetectServerVersion());
    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    EXPECT_EQ(Provider->ServerVersion(), svFirebird3);
    EXPECT_FALSE(Provider->DetectServerVersion());
}

TEST_F(FBLive, LoadsTheCatalogOfTheFixture)
{
    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    Ctx()->LoadMetadataRelations(&Connection, &catalog, nullptr, nullptr);
    const QStringList objects = catalogtest::ObjectsText(&catalog);
    for (const char *name : {"table CUSTOMERS", "table ORDERS", "table a'b", "view CUSTOMER_ORDERS",
                             "procedure ORDER_TOTAL"})
        EXPECT_TRUE(objects.contains(QString::fromLatin1(name))) << name << "\n" << objects.join(u'\n').toStdString();
    const QStringList relations = catalogtest::RelationsText(&catalog);
    EXPECT_TRUE(relations.contains(QStringLiteral("ORDERS(CUSTOMER_ID)->CUSTOMERS(ID)")))
        << relations.join(u'\n').toStdString();
    EXPECT_TRUE(relations.contains(QStringLiteral("FK2(P,Q)->PK2(B,A)"))) << relations.join(u'\n').toStdString();
    TvxMetadataObject *customers = catalogtest::FindObject(&catalog, QStringLiteral("CUSTOMERS"), QString());
    ASSERT_NE(customers, nullptr);
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, customers);
    const QStringList fields = catalogtest::FieldsText(customers);
    ASSERT_GE(fields.size(), 2) << fields.join(u'\n').toStdString();
    EXPECT_TRUE(fields[0].startsWith(QStringLiteral("ID ")) && fields[0].contains(QStringLiteral("pk")))
        << fields.join(u'\n').toStdString();
    // A name holding a quote reaches the server as a literal.
    TvxMetadataObject *quoted = catalogtest::FindObject(&catalog, QStringLiteral("a'b"), QString());
    ASSERT_NE(quoted, nullptr);
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, quoted);
    EXPECT_EQ(catalogtest::FieldsText(quoted).size(), 3);
}

TEST_F(FBLive, PagedQueriesRun)
{
    Provider->SetServerVersion(svFirebird3);
    // The statement's own ROWS or OFFSET / FETCH gives way to the page.
    for (const char *text : {"select name from customers order by name",
                             "select name from customers union select email from customers",
                             "select name from customers order by name rows 2",
                             "select name from customers order by name offset 0 rows fetch first 2 rows only"}) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(text));
        ASSERT_TRUE(st);
        std::unique_ptr<TSQLSubSelectStatement> paged(
            Provider->TransformQueryLimits(st.get(), QStringLiteral("1"), QStringLiteral("1")));
        ASSERT_TRUE(paged);
        const QString sql = paged->SimpleSQL(Ctx()->SQLBuilderExpressionForServer());
        QSqlQuery query(Connection.Database());
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        int rows = 0;
        while (query.next())
            ++rows;
        EXPECT_EQ(rows, 1) << sql.toStdString();
    }
}

TEST_F(FBLive, TheServerPreparesWhatTheDialectAcceptsOfTheCorpus)
{
    Provider->SetServerVersion(svFirebird3);
    int accepted = 0;
    const QStringList refused = CheckCorpus(QStringLiteral("select_forms.sql"), accepted);
    // What the dialect refuses: forms Firebird has that its grammar leaves
    // out (see the dialect's README), and a reserved word as a name.
    EXPECT_EQ(refused.join(u'\n').toStdString(),
              std::string("select skip 1 name from customers\n"
                          "select value from customers"));
    EXPECT_GE(accepted, 95);
}

// Firebird 3 forms written from its language reference: every one is
// Firebird's (the server prepares it); what the dialect reads round-trips
// through the server, and what it refuses is a form its README names.
TEST_F(FBLive, TheServerPreparesWhatTheDialectAcceptsOfTheFirebird3Forms)
{
    Provider->SetServerVersion(svFirebird3);
    for (const QString &statement : CorpusStatements(QStringLiteral("firebird3_forms.sql")))
        EXPECT_EQ(PrepareError(statement), QString()) << statement.toStdString();
    int accepted = 0;
    const QStringList refused = CheckCorpus(QStringLiteral("firebird3_forms.sql"), accepted);
    EXPECT_EQ(refused.join(u'\n').toStdString(), std::string(kRefusedFirebird3Forms));
    EXPECT_GE(accepted, 80);
}

// Statements written from the SELECT, expression, predicate and function
// chapters of the Firebird 3 language reference: the server prepares each
// one, and what the dialect reads is printed and run beside it.
TEST_F(FBLive, TheReferenceStatementsReadAndReturnTheirRowsAsPrinted)
{
    Provider->SetServerVersion(svFirebird3);
    for (const QString &statement : CorpusStatements(QStringLiteral("firebird3_reference.sql")))
        EXPECT_EQ(PrepareError(statement), QString()) << statement.toStdString();
    int accepted = 0;
    const QStringList refused = CheckCorpus(QStringLiteral("firebird3_reference.sql"), accepted);
    EXPECT_EQ(refused.join(u'\n').toStdString(), std::string(kRefusedReferenceForms));
    EXPECT_GE(accepted, 140);
}

// Each SELECT of the corpus that the query model loads is printed from the
// model and run on the server beside the statement as written: both give the
// same rows. Statements whose rows change from run to run (generators, the
// clock, random values) and those that lock rows are only loaded.
TEST_F(FBLive, TheModelsPrintReturnsTheRowsOfTheCorpusStatements)
{
    Provider->SetServerVersion(svFirebird3);
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(Provider.get());
    builder.SetMetadataProvider(&Metadata); // a procedure's parameters come from the server
    int compared = 0;
    QStringList notLoaded;
    for (const QString &file : {QStringLiteral("select_forms.sql"), QStringLiteral("firebird3_forms.sql"),
                                QStringLiteral("firebird3_reference.sql")}) {
        for (const QString &statement : CorpusStatements(file)) {
            try {
                ParseAny(statement);
            } catch (const EvxSQLError &) {
                continue; // the dialect refuses it
            }
            QString printed;
            try {
                builder.SetSQL(statement);
                printed = builder.SQL();
            } catch (const std::exception &e) {
                notLoaded << statement + QStringLiteral(": ") + QString::fromUtf8(e.what());
                continue;
            }
            EXPECT_EQ(PrepareError(printed), QString()) << statement.toStdString() << "\n" << printed.toStdString();
            if (IsVarying(statement))
                continue;
            const QStringList original = Rows(statement);
            ASSERT_FALSE(original.value(0).startsWith(u'<')) << statement.toStdString() << original.value(0).toStdString();
            EXPECT_EQ(Rows(printed), original) << statement.toStdString() << "\n" << printed.toStdString();
            ++compared;
        }
    }
    builder.SetMetadataProvider(nullptr);
    builder.SetSyntaxProvider(nullptr);
    EXPECT_TRUE(notLoaded.isEmpty()) << notLoaded.join(u'\n').toStdString();
    EXPECT_GE(compared, 240);
}

} // namespace
