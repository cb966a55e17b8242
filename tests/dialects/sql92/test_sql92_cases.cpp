// SQL-92 dialect: the cases of cases/*.sql, each parsed from its entry,
// printed back by the fast builder and compared with <name>.expected (see
// common/dialect_cases.h; VXQB_UPDATE_CASES=1 rewrites the expected files).
#include "SQL92Tree.h"

#include "common/dialect_cases.h"

using namespace sql92_test;
using namespace dialect_cases;

namespace {

const QString kCasesFolder = QStringLiteral(VXQB_SOURCE_DIR "/tests/dialects/sql92/cases");

class SQL92Cases : public SQL92TreeTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(SQL92Cases, GiveTheirExpectedResult)
{
    const TCase &c = GetParam();
    const TCaseText text = ReadCase(c);
    ASSERT_TRUE(text.Error.isEmpty()) << c.SqlPath.toStdString() << ": " << text.Error.toStdString();
    QString result;
    try {
        auto node = ParseAny(text.Sql, text.Entry, text.Strict);
        result = Sql(node.get());
    } catch (const EvxSQLError &e) {
        result = ErrorText(e);
    }
    CheckOrUpdate(c, result);
    if (result.startsWith(QStringLiteral("error:")))
        return;
    // The print reads back into the same print.
    try {
        auto again = ParseAny(result, text.Entry, text.Strict);
        EXPECT_EQ(Sql(again.get()), result) << "round trip of " << c.SqlPath.toStdString();
    } catch (const EvxSQLError &e) {
        ADD_FAILURE() << c.SqlPath.toStdString() << ": the print does not parse: " << ErrorText(e).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SQL92, SQL92Cases, ::testing::ValuesIn(ListCases(kCasesFolder)), CaseName);

TEST(SQL92CasesFolder, HoldsCases)
{
    EXPECT_FALSE(ListCases(kCasesFolder).empty()) << kCasesFolder.toStdString();
}

} // namespace
