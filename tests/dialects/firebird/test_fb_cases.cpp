// The Firebird dialect: the cases of cases/*.sql, each parsed from its entry
// with the grammar of Firebird 3 (the test server's), printed back by the
// fast builder and compared with <name>.expected (see
// common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites the expected files).
// The version gates are tested in test_fb_tree.cpp.
#include "common/test_paths.h"
#include "FBTree.h"

#include "common/dialect_cases.h"

using namespace fb_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/firebird/cases"));

class FBCases : public FBTreeTest, public ::testing::WithParamInterface<TCase>
{
protected:
    void SetUp() override
    {
        FBTreeTest::SetUp();
        Provider->SetServerVersion(svFirebird3);
    }
};

TEST_P(FBCases, GiveTheirExpectedResult)
{
    RunCase(
        GetParam(),
        [this](const QString &AText, TvxParseEntry AEntry, bool AStrict) { return ParseAny(AText, AEntry, AStrict); },
        [this](TastNode *ANode) { return Sql(ANode); });
}

INSTANTIATE_TEST_SUITE_P(FB, FBCases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(FBCasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
