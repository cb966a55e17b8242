// The Oracle corpus (corpus/oracle_select.sql, one statement a line, read
// with the grammar of Oracle 19): every statement parses and its print reads
// back to the same tree.
#include "common/dialect_corpus.h"
#include "common/test_paths.h"
#include "OracleTree.h"

using namespace oracle_test;

TEST_F(OracleTreeTest, CorpusStatementsPrintBackToTheSameTree)
{
    Provider->SetServerVersion(svOracle19);
    const int statements = dialect_corpus::CheckCorpusFile(
        vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/oracle/corpus/oracle_select.sql"),
        [this](const QString &AText) { return ParseAny(AText); }, [this](TastNode *ANode) { return Sql(ANode); });
    EXPECT_GE(statements, 100);
}
