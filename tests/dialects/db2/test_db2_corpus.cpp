// The DB2 corpus (corpus/select_forms.sql, one statement a line): every
// statement parses and its print reads back to the same tree.
#include "common/dialect_corpus.h"
#include "common/test_paths.h"
#include "DB2Tree.h"

using namespace db2_test;

TEST_F(DB2TreeTest, CorpusStatementsPrintBackToTheSameTree)
{
    const int statements = dialect_corpus::CheckCorpusFile(
        vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/db2/corpus/select_forms.sql"),
        [this](const QString &AText) { return ParseAny(AText); }, [this](TastNode *ANode) { return Sql(ANode); });
    EXPECT_GE(statements, 100);
}
