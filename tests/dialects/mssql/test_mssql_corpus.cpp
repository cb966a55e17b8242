// The Transact-SQL corpus (corpus/tsql_select.sql, one statement a line):
// every statement parses and its print reads back to the same tree.
#include "common/test_paths.h"
#include "MSSQLTree.h"

#include <QFile>

using namespace mssql_test;

TEST_F(MSSQLTreeTest, CorpusStatementsPrintBackToTheSameTree)
{
    QFile file((vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/mssql/corpus/tsql_select.sql")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int statements = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        QString text = line.trimmed();
        // Blank lines and lines that start with # hold no statement. They are skipped before the
        // count, so they don't help to reach the minimum checked at the end.
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        ++statements;
        // A syntax error is reported for its statement and the loop goes on to the next line,
        // while a failed ASSERT leaves the test at once.
        try {
            std::unique_ptr<TastNode> tree = ParseAny(text);
            ASSERT_TRUE(tree) << text.toStdString();
            const QString printed = Sql(tree.get());
            std::unique_ptr<TastNode> again = ParseAny(printed);
            ASSERT_TRUE(again) << printed.toStdString();
            // Trees are compared, not texts, since the print may differ from the source in letter
            // case and spacing.
            EXPECT_EQ(vxTreeShape(again.get()), vxTreeShape(tree.get())) << text.toStdString();
        } catch (const EvxSQLError &E) {
            ADD_FAILURE() << text.toStdString() << ": " << E.Message().toStdString();
        }
    }
    EXPECT_GE(statements, 50);
}
