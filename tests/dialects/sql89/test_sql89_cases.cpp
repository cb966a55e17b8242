// SQL-89 dialect: the cases of cases/*.sql, each parsed from its entry,
// printed back by the fast builder and compared with <name>.expected (see
// common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites the expected files).
#include "common/test_paths.h"
#include "SQL89Tree.h"

#include "common/dialect_cases.h"

using namespace sql89_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/sql89/cases"));

class SQL89Cases : public SQL89TreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(SQL89Cases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(SQL89, SQL89Cases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(SQL89CasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
