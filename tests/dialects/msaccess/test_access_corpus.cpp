// The Access corpus (corpus/access_select.sql, one statement a line): every
// statement parses as Jet 4 and its print reads back to the same tree.
#include "common/test_paths.h"
#include <QFile>

#include "AccessTree.h"

using namespace access_test;

TEST_F(AccessTreeTest, CorpusStatementsPrintBackToTheSameTree)
{
    QFile file((vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/msaccess/corpus/access_select.sql")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int statements = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming also drops a carriage return left at the end of a line. Blank lines and lines
        // starting with # are not counted as statements.
        QString text = line.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        ++statements;
        // The handler is inside the loop, so a statement that throws is reported and the next one
        // still runs.
        try {
            std::unique_ptr<TastNode> tree = ParseAny(text);
            ASSERT_TRUE(tree) << text.toStdString();
            const QString printed = Sql(tree.get());
            std::unique_ptr<TastNode> again = ParseAny(printed);
            ASSERT_TRUE(again) << printed.toStdString();
            // Shapes are compared, not texts, because the print may differ from the source in case
            // or spacing.
            EXPECT_EQ(vxTreeShape(again.get()), vxTreeShape(tree.get())) << text.toStdString();
        } catch (const EvxSQLError &E) {
            ADD_FAILURE() << text.toStdString() << ": " << E.Message().toStdString();
        }
    }
    // Without this minimum an emptied corpus would pass, having checked nothing.
    EXPECT_GE(statements, 40);
}
