// Short aliases made from object names.

#include <gtest/gtest.h>

#include "model/vxShortAliases.h"
#include "model/vxDatasource.h"
#include "model_fixture.h"
#include "platform/Exception.h"

namespace {
struct AliasCase
{
    const char *Name;
    const char *FourChars;
    const char *OneChar;
};

const AliasCase kCases[] = {
    {"Customers", "cus", "c"},
    {"OrderDetails", "orde", "od"},
    {"ORDER_DETAILS", "orde", "od"},
    {"SalesOrderHeader", "saoh", "soh"},
    {"ProductModelProductDescriptionCulture", "pmpdc", "pmpdc"},
    {"Table12", "ta12", "t12"},
    {"My Table", "myta", "mt"},
    {"Emp", "Emp", "e"},
    {"ORD", "ord", "o"},
    // Six words: the four-character form stops at five characters.
    {"aBcDeFgHiJkL", "abdfh", "abdfhjl"},
    // Separators inside the last word stay; inside earlier words they go.
    {"Order__Lines_x", "orlx", "olx"},
    {"Über Straße", "übst", "üs"},
    // No letters or digits at all: no word starts.
    {"_-__-", "", ""},
};
} // namespace

TEST(ShortAliases, TableOfNames)
{
    for (const AliasCase &c : kCases) {
        const QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(GenerateShortAlias4Chars(name), QString::fromUtf8(c.FourChars)) << c.Name;
        EXPECT_EQ(GenerateShortAlias1Char(name), QString::fromUtf8(c.OneChar)) << c.Name;
    }
}

TEST(ShortAliases, LastWordKeepsItsSeparatorsUpToTheCut)
{
    // The last word is taken as it stands, trailing separators included.
    EXPECT_EQ(GenerateShortAlias4Chars("Order X__"), "orx_");
    EXPECT_EQ(GenerateShortAlias4Chars("Query"), "que");
    EXPECT_EQ(GenerateShortAlias4Chars("Object"), "obj");
}

TEST(ShortAliases, EmptyName)
{
    EXPECT_EQ(GenerateShortAlias4Chars(""), "");
    EXPECT_THROW(GenerateShortAlias1Char(""), vxplatform::Exception);
}

// --- on a union member

TEST_F(TvxModelTest, ShortAliasesAreUniqueInTheMember)
{
    Builder->SetSQL("SELECT * FROM Customers, Customers AS c2, (SELECT 1 AS x) q");
    TvxUnionSubQuery *member = Root()->FirstSelect();
    const QList<TvxDatasource *> sources = member->FromClause()->GetDatasources();
    ASSERT_EQ(sources.size(), 3);
    EXPECT_EQ(TvxUnionSubQuery::GenerateShortAlias4Chars("SalesOrderHeader"), "saoh");
    EXPECT_EQ(TvxUnionSubQuery::GenerateShortAlias1Char("SalesOrderHeader"), "soh");
    // An alias names the source: without one, the object's name counts.
    sources[1]->SetAlias(QString());
    member->AssignShortAlias(sources[0]);
    member->AssignShortAlias(sources[1]);
    EXPECT_EQ(sources[0]->Alias(), "cus");
    EXPECT_EQ(sources[1]->Alias(), "cus1");
    // The data source itself does not count as a clash.
    member->AssignShortAlias(sources[0]);
    EXPECT_EQ(sources[0]->Alias(), "cus");
    // A derived table without a name goes by "Query".
    sources[2]->SetAlias(QString());
    member->AssignShortAlias(sources[2]);
    EXPECT_EQ(sources[2]->Alias(), "que");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM Customers cus, Customers cus1, (SELECT 1 AS x) que");
}
