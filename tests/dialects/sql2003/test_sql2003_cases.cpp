// SQL-2003 dialect: the cases of cases/*.sql, each parsed from its entry,
// printed back by the fast builder and compared with <name>.expected (see
// common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites the expected files).
#include "common/test_paths.h"
#include "SQL2003Tree.h"

#include "common/dialect_cases.h"

using namespace sql2003_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/sql2003/cases"));

class SQL2003Cases : public SQL2003TreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(SQL2003Cases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(SQL2003, SQL2003Cases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(SQL2003CasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
