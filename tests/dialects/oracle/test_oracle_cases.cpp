// The Oracle dialect: the cases of cases/*.sql, each parsed from its entry
// with the grammar of Oracle 19, printed back by the fast builder and
// compared with <name>.expected (see common/dialect_cases.h;
// VXQB_UPDATE_CASES=1 rewrites the expected files). The version gates are
// tested in test_oracle_tree.cpp.
#include "common/test_paths.h"
#include "OracleTree.h"
#include "common/dialect_cases.h"

using namespace oracle_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/oracle/cases"));

class OracleCases : public OracleTreeTest, public ::testing::WithParamInterface<TCase>
{
protected:
    void SetUp() override
    {
        OracleTreeTest::SetUp();
        Provider->SetServerVersion(svOracle19);
    }
};

TEST_P(OracleCases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(Oracle, OracleCases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(OracleCasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
