// MS SQL Server dialect: the cases of cases/*.sql (server version Auto, read
// as 2017), each parsed from its entry, printed back by the fast builder and
// compared with <name>.expected (see common/dialect_cases.h;
// VXQB_UPDATE_CASES=1 rewrites the expected files).
#include "common/test_paths.h"
#include "MSSQLTree.h"

#include "common/dialect_cases.h"

using namespace mssql_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/mssql/cases"));

class MSSQLCases : public MSSQLTreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(MSSQLCases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(MSSQL, MSSQLCases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(MSSQLCasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
