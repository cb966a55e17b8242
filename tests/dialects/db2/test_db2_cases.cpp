// The DB2 dialect: the cases of cases/*.sql, each parsed from its entry,
// printed back by the fast builder and compared with <name>.expected (see
// common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites the expected files).
#include "common/test_paths.h"
#include "DB2Tree.h"
#include "common/dialect_cases.h"

using namespace db2_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/db2/cases"));

class DB2Cases : public DB2TreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(DB2Cases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(DB2, DB2Cases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(DB2CasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
