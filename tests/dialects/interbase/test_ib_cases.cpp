// The interbase dialect: the cases of cases/*.sql, each parsed from its entry,
// printed back by the fast builder and compared with <name>.expected (see
// common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites the expected files).
#include "common/test_paths.h"
#include "IBTree.h"

#include "common/dialect_cases.h"

using namespace ib_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/interbase/cases"));

class IBCases : public IBTreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(IBCases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(IB, IBCases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(IBCasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
