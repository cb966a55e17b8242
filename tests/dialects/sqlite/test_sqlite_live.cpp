// The SQLite dialect against SQLite itself: every statement of the dialect's
// corpus (corpus/select_forms.sql, SQLite's own SELECT forms) is prepared by
// SQLite on a file holding corpus/schema.sql, parsed by the dialect, and its
// print is prepared by SQLite again; every TPC-H statement that SQLite
// prepares parses, and its print is prepared too.
#include "common/test_paths.h"
#include "SQLiteFile.h"
#include "SQLiteTree.h"

#include "core/vxParser.h"
#include "model/vxQueryBuilderCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

using namespace sqlite_test;

namespace {

QString ReadText(const QString &APath)
{
    QFile file(APath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << APath.toStdString();
    return QString::fromUtf8(file.readAll());
}

class SQLiteLive : public SQLiteTreeTest
{
protected:
    // Whether SQLite prepares the statement; AError gets its message.
    bool Prepares(const QString &AStatement, QString *AError = nullptr)
    {
        QSqlDatabase db = QSqlDatabase::database(fName);
        QSqlQuery query(db);
        const bool ok = query.prepare(AStatement);
        if (!ok && AError)
            *AError = query.lastError().text();
        return ok;
    }
    void OpenWith(const QStringList &ASchema)
    {
        ASSERT_NO_FATAL_FAILURE(File.Create(ASchema));
        fName = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fName);
        db.setDatabaseName(File.Path());
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        if (!fName.isEmpty()) {
            QSqlDatabase::database(fName).close();
            QSqlDatabase::removeDatabase(fName);
        }
        SQLiteTreeTest::TearDown();
    }
    // The dialect's print of a statement, or the parse error.
    bool ParseAndPrint(const QString &AStatement, QString &APrinted)
    {
        try {
            std::unique_ptr<TastNode> node = ParseAny(AStatement);
            APrinted = Sql(node.get());
            return true;
        } catch (const EvxSQLError &e) {
            APrinted = e.ErrorMessage();
            return false;
        }
    }

    // Every row of a query, its columns joined by "|" ("NULL" for a null),
    // sorted; "<error>" when the query fails.
    QStringList Rows(const QString &ASQL)
    {
        QSqlQuery query(QSqlDatabase::database(fName));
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
    // Each statement SQLite prepares; the dialect reads it (else it goes to
    // ARefused), SQLite prepares its print, and the print reads back to the
    // same print.
    void CheckStatements(const QStringList &AStatements, QStringList &ARefused)
    {
        for (const QString &statement : AStatements) {
            QString error;
            EXPECT_TRUE(Prepares(statement, &error)) << "SQLite refuses " << statement.toStdString() << ": "
                                                     << error.toStdString();
            QString printed;
            if (!ParseAndPrint(statement, printed)) {
                ARefused << statement;
                continue;
            }
            EXPECT_TRUE(Prepares(printed, &error)) << "SQLite refuses the print " << printed.toStdString() << " of "
                                                   << statement.toStdString() << ": " << error.toStdString();
            QString twice;
            EXPECT_TRUE(ParseAndPrint(printed, twice)) << printed.toStdString() << ": " << twice.toStdString();
            EXPECT_EQ(twice, printed) << statement.toStdString();
        }
    }

    TSQLiteFile File;

private:
    QString fName;
};

// The forms of corpus/documented_forms.sql the dialect does not read (its
// README says why): VALUES, INDEXED BY / NOT INDEXED, USING and
// an empty IN list.
const char *const kRefusedDocumentedForms =
    "values (1, 'a'), (2, 'b')\n"
    "select 1 union all values (2), (3)\n"
    "select name from track indexed by track_genre\n"
    "select name from track not indexed where ms > 1\n"
    "select a.name, b.title from artist a join album b using (artistid)\n"
    "select count(*) from track where ms in ()";

const QString kCorpus = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/sqlite/corpus"));

} // namespace

TEST_F(SQLiteLive, TheCorpusIsSQLitesAndEveryPrintIsToo)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(SplitScript(ReadText(kCorpus + QStringLiteral("/schema.sql")))));
    const QStringList statements = SplitScript(ReadText(kCorpus + QStringLiteral("/select_forms.sql")));
    ASSERT_GT(statements.size(), 90);
    QStringList refused;
    CheckStatements(statements, refused);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
}

// More of SQLite's forms, written from its documentation: SQLite prepares
// every one; what the dialect reads round-trips, and what it refuses is a
// form its README names.
TEST_F(SQLiteLive, TheDocumentedFormsAreSQLitesAndEveryPrintIsToo)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(SplitScript(ReadText(kCorpus + QStringLiteral("/schema.sql")))));
    const QStringList statements = SplitScript(ReadText(kCorpus + QStringLiteral("/documented_forms.sql")));
    ASSERT_GT(statements.size(), 60);
    QStringList refused;
    CheckStatements(statements, refused);
    EXPECT_EQ(refused.join(u'\n').toStdString(), std::string(kRefusedDocumentedForms));
}

// Each SELECT of the corpus that the query model loads is printed from the
// model and run beside the statement as written, on the rows of schema.sql:
// both give the same rows. Statements whose rows change from run to run
// (random values, the clock) and those with parameters are only loaded.
TEST_F(SQLiteLive, TheModelsPrintReturnsTheRowsOfTheCorpusStatements)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(SplitScript(ReadText(kCorpus + QStringLiteral("/schema.sql")))));
    const QRegularExpression varying(QStringLiteral("random|'now'|current_|\\?|[:@$][a-z]"),
                                     QRegularExpression::CaseInsensitiveOption);
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(Provider.get());
    builder.SetMetadataProvider(&File.Metadata); // table-valued functions are looked up
    int compared = 0;
    QStringList notLoaded;
    for (const QString &file : {QStringLiteral("/select_forms.sql"), QStringLiteral("/documented_forms.sql")}) {
        for (const QString &statement : SplitScript(ReadText(kCorpus + file))) {
            QString printed;
            if (!ParseAndPrint(statement, printed))
                continue; // the dialect refuses it
            try {
                builder.SetSQL(statement);
                printed = builder.SQL();
            } catch (const std::exception &e) {
                notLoaded << statement + QStringLiteral(": ") + QString::fromUtf8(e.what());
                continue;
            }
            QString error;
            EXPECT_TRUE(Prepares(printed, &error))
                << statement.toStdString() << "\n" << printed.toStdString() << ": " << error.toStdString();
            if (statement.contains(varying))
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
    EXPECT_GE(compared, 120);
}

TEST_F(SQLiteLive, TPCHStatementsThatSQLiteAcceptsParse)
{
    const QString folder = (vxqbtest::CorpusDir() + QStringLiteral("/tpch"));
    const QStringList files = QDir(folder).entryList({QStringLiteral("q*.sql")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 22) << "no TPC-H corpus in " << folder.toStdString();
    ASSERT_NO_FATAL_FAILURE(OpenWith({
        QStringLiteral("create table nation(n_nationkey integer primary key, n_name text, n_regionkey integer, "
                       "n_comment text)"),
        QStringLiteral("create table region(r_regionkey integer primary key, r_name text, r_comment text)"),
        QStringLiteral("create table part(p_partkey integer primary key, p_name text, p_mfgr text, p_brand text, "
                       "p_type text, p_size integer, p_container text, p_retailprice real, p_comment text)"),
        QStringLiteral("create table supplier(s_suppkey integer primary key, s_name text, s_address text, "
                       "s_nationkey integer, s_phone text, s_acctbal real, s_comment text)"),
        QStringLiteral("create table partsupp(ps_partkey integer, ps_suppkey integer, ps_availqty integer, "
                       "ps_supplycost real, ps_comment text, primary key(ps_partkey, ps_suppkey))"),
        QStringLiteral("create table customer(c_custkey integer primary key, c_name text, c_address text, "
                       "c_nationkey integer, c_phone text, c_acctbal real, c_mktsegment text, c_comment text)"),
        QStringLiteral("create table orders(o_orderkey integer primary key, o_custkey integer, o_orderstatus text, "
                       "o_totalprice real, o_orderdate date, o_orderpriority text, o_clerk text, o_shippriority "
                       "integer, o_comment text)"),
        QStringLiteral("create table lineitem(l_orderkey integer, l_partkey integer, l_suppkey integer, l_linenumber "
                       "integer, l_quantity real, l_extendedprice real, l_discount real, l_tax real, l_returnflag "
                       "text, l_linestatus text, l_shipdate date, l_commitdate date, l_receiptdate date, "
                       "l_shipinstruct text, l_shipmode text, l_comment text)"),
        // q15's SELECT reads the view the query creates around it.
        QStringLiteral("create view revenue0 (supplier_no, total_revenue) as select l_suppkey, "
                       "sum(l_extendedprice * (1 - l_discount)) from lineitem group by l_suppkey"),
    }));
    QStringList accepted, lacking;
    for (const QString &file : files) {
        for (const QString &statement : SplitScript(ReadText(folder + QLatin1Char('/') + file))) {
            if (!statement.startsWith(QStringLiteral("select"), Qt::CaseInsensitive) || !Prepares(statement))
                continue; // SQLite refuses it (date literals, EXTRACT ...) or it is no query
            QString printed;
            if (!ParseAndPrint(statement, printed)) {
                lacking << file;
                continue;
            }
            accepted << file;
            QString error;
            EXPECT_TRUE(Prepares(printed, &error)) << file.toStdString() << ": SQLite refuses the print "
                                                   << printed.toStdString() << ": " << error.toStdString();
        }
    }
    // What SQLite prepares of TPC-H, all of which the dialect reads.
    EXPECT_EQ(accepted.join(QLatin1Char(' ')),
              QStringLiteral("q02.sql q11.sql q15.sql q16.sql q17.sql q18.sql q19.sql q21.sql"));
    EXPECT_TRUE(lacking.isEmpty()) << lacking.join(QLatin1Char(' ')).toStdString();
}
