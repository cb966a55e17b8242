// Sybase dialect: the cases of cases/*.sql (read as SQL Anywhere), each
// parsed from its entry, printed back by the fast builder and compared with
// <name>.expected (see common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites
// the expected files).
#include "common/test_paths.h"
#include "SybaseTree.h"
#include "common/dialect_cases.h"

using namespace sybase_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/sybase/cases"));

class SybaseCases : public SybaseTreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(SybaseCases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(Sybase, SybaseCases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(SybaseCasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
