// Transformed queries run on the SQLite test file and the PostgreSQL test
// server and return what the filters, sortings, columns, aggregations and
// paging say (the rows are worked out here as well); values that try to
// break out of their literal stay values there and on MariaDB. A server
// that did not start fails here with its name.

#include <gtest/gtest.h>

#include <algorithm>

#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "transformer_fixture.h"

using namespace providerstest;
using namespace transformertest;

namespace {

struct TRow
{
    int N;
    QString S;
};

// Values that try to end their literal, to run a second statement, or to be
// read as pattern characters.
const QStringList kTrickyValues = {QStringLiteral("x' OR '1'='1"), QStringLiteral("1; DROP TABLE customers"),
                                   QStringLiteral("\\'"), QStringLiteral("%"), QStringLiteral("_")};

const QList<TRow> kServerRows = {
    {1, QStringLiteral("plain")},
    {2, QStringLiteral("50%")},
    {3, QStringLiteral("a_b")},
    {4, QStringLiteral("it's")},
    {5, QStringLiteral("back\\slash")},
    {6, QStringLiteral("x' OR '1'='1")},
    {7, QStringLiteral("1; DROP TABLE customers")},
    {8, QStringLiteral("\\'")},
};

// One server with its dialect, a connection, a metadata provider and a
// builder with the test rows as its query.
class TServerRun
{
public:
    TServerRun(const TServer &AServer, TvxBaseSyntaxProvider *ASyntax) : fServer(AServer)
    {
        SetUpQt(AServer, fConnection);
        fProvider.SetConnection(&fConnection);
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(ASyntax);
        Builder->SetMetadataProvider(&fProvider);
    }
    ~TServerRun()
    {
        Builder.reset();
        fProvider.SetConnection(nullptr);
    }

    // SELECT n, s FROM the test rows (a union of literal rows).
    void LoadRows()
    {
        QStringList parts;
        for (const TRow &row : kServerRows) {
            const QString s = TvxQueryTransformer::QuoteStringLiteral(Builder.get(), row.S);
            parts << (parts.isEmpty() ? QStringLiteral("SELECT %1 AS n, %2 AS s") : QStringLiteral("SELECT %1, %2"))
                         .arg(row.N)
                         .arg(s);
        }
        Builder->SetSQL(parts.join(QStringLiteral(" UNION ALL ")));
    }

    QStringList Run(const QString &ASql, const QStringList &AColumns)
    {
        SCOPED_TRACE(ASql.toStdString());
        auto dataset = fProvider.CreateSQLDataset(true, true);
        fProvider.SetSQLDatasetCommand(dataset.get(), ASql);
        dataset->Open();
        return Rows(*dataset, AColumns);
    }

    std::unique_ptr<TvxQueryBuilderCore> Builder;

private:
    const TServer &fServer;
    vxplatform::TSqlConnection fConnection;
    TvxFireDACMetadataProvider fProvider;
};

QStringList Numbers(const QList<TRow> &ARows)
{
    QStringList numbers;
    for (const TRow &row : ARows)
        numbers << QString::number(row.N);
    return numbers;
}

QList<TRow> RowsWhere(const std::function<bool(const TRow &)> &APredicate)
{
    QList<TRow> rows;
    for (const TRow &row : kServerRows)
        if (APredicate(row))
            rows << row;
    return rows;
}

} // namespace

TEST(TransformerServers, ResultsAreWhatTheItemsSay)
{
    TvxSQLiteSyntaxProvider sqlite;
    TvxPGSQLSyntaxProvider postgres;
    const struct
    {
        const TServer *Server;
        TvxBaseSyntaxProvider *Syntax;
    } servers[] = {{&kSQLite, &sqlite}, {&kPostgreSQL, &postgres}};
    for (const auto &s : servers) {
        SCOPED_TRACE(s.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*s.Server));
        TServerRun run(*s.Server, s.Syntax);
        run.LoadRows();
        TvxQueryTransformer t;
        t.SetQueryBuilder(run.Builder.get());
        ASSERT_EQ(t.Columns()->Count(), 2);
        TvxOutputColumn *n = t.Columns()->ColumnByOriginalName("n");
        TvxOutputColumn *text = t.Columns()->ColumnByOriginalName("s");

        // Filter, sort, page.
        t.Where(n->Greater("2")).Where(text->Equal("'plain'"));
        t.OrderBy(n, false).Skip(1).Take(3);
        QList<TRow> expected = RowsWhere([](const TRow &r) { return r.N > 2 || r.S == "plain"; });
        std::reverse(expected.begin(), expected.end());
        expected = expected.mid(1, 3);
        EXPECT_EQ(run.Run(t.Sql(), {"n", "s"}).join(' '),
                  (QStringList{"7|1; DROP TABLE customers", "6|x' OR '1'='1", "5|back\\slash"}).join(' '));
        EXPECT_EQ(run.Run(t.Sql(), {"n"}), Numbers(expected));
        // An offset alone skips and keeps the rest.
        t.Take("");
        EXPECT_EQ(run.Run(t.Sql(), {"n"}), (QStringList{"7", "6", "5", "4", "3", "1"}));

        // A junction of and with Not_: none of n < 3 and n > 6.
        t.BeginUpdate();
        t.Filters()->Clear();
        TvxFilterConditionJunction *none = TvxFilterFactory::Or_();
        none->Add(n->Less("3"));
        none->Add(n->Greater("6"));
        none->SetNot_(true);
        t.Where(none);
        t.Skip("").Take("");
        t.EndUpdate();
        EXPECT_EQ(run.Run(t.Sql(), {"n"}), (QStringList{"6", "5", "4", "3"}));

        // A hidden column, a renamed one, distinct values.
        t.BeginUpdate();
        t.Filters()->Clear();
        t.Sortings()->Clear();
        text->SetVisible(false);
        n->SetPreassignedName("num");
        t.Where(n->LessEqual("2"));
        t.OrderBy(n, true);
        t.EndUpdate();
        EXPECT_EQ(run.Run(t.Sql(), {"num"}), (QStringList{"1", "2"}));
        EXPECT_EQ(n->ResultName(), "num");

        // Aggregations over the filtered rows.
        t.BeginUpdate();
        text->SetVisible(true);
        n->SetPreassignedName("");
        t.Filters()->Clear();
        t.Where(n->Greater("4"));
        t.Select(n->Sum(), "total").SelectRecordsCount("cnt");
        t.EndUpdate();
        EXPECT_EQ(run.Run(t.Sql(), {"total", "cnt"}), QStringList{"26|4"});
        t.SetQueryBuilder(nullptr);
    }
}

TEST(TransformerServers, TrickyValuesStayValues)
{
    TvxSQLiteSyntaxProvider sqlite;
    TvxPGSQLSyntaxProvider postgres;
    TvxUniversalSyntaxProvider mysql;
    mysql.SetAutoDetectServer(false);
    mysql.SetPreferredServer(ustMySQL);
    mysql.SetUsedServer(ustMySQL);
    const struct
    {
        const TServer *Server;
        TvxBaseSyntaxProvider *Syntax;
    } servers[] = {{&kSQLite, &sqlite}, {&kPostgreSQL, &postgres}, {&kMariaDB, &mysql}};
    for (const auto &s : servers) {
        SCOPED_TRACE(s.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*s.Server));
        TServerRun run(*s.Server, s.Syntax);
        run.LoadRows();
        // The literals read back as they were written.
        EXPECT_EQ(run.Run(run.Builder->SQL(), {"s"}).size(), kServerRows.size());
        TvxQueryTransformer t;
        t.SetQueryBuilder(run.Builder.get());
        TvxOutputColumn *n = t.Columns()->ColumnByOriginalName("n");
        TvxOutputColumn *text = t.Columns()->ColumnByOriginalName("s");
        t.OrderBy(n, true);
        for (const QString &value : kTrickyValues) {
            SCOPED_TRACE(value.toStdString());
            // A literal made from the value (as the criteria builder makes
            // them), and the transformer's own LIKE.
            t.Filters()->Clear();
            t.Where(text->Equal(TvxQueryTransformer::QuoteStringLiteral(run.Builder.get(), value)));
            EXPECT_EQ(run.Run(t.Sql(), {"n"}), Numbers(RowsWhere([&](const TRow &r) { return r.S == value; })));
            t.Filters()->Clear();
            t.Where(text->Contains(value));
            EXPECT_EQ(run.Run(t.Sql(), {"n"}), Numbers(RowsWhere([&](const TRow &r) { return r.S.contains(value); })));
        }
        // The table the values name is still there.
        EXPECT_EQ(run.Run("SELECT count(*) AS c FROM customers", {"c"}), QStringList{"2"});
        t.SetQueryBuilder(nullptr);
    }
}
