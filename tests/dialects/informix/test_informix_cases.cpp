// The Informix dialect: the cases of cases/*.sql, each parsed from its entry,
// printed back by the fast builder and compared with <name>.expected (see
// common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites the expected files).
#include "common/test_paths.h"
#include "InformixTree.h"
#include "common/dialect_cases.h"

using namespace informix_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/informix/cases"));

class InformixCases : public InformixTreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(InformixCases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(Informix, InformixCases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(InformixCasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
