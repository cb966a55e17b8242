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

TEST_F(TvxModelTest, UniqueAliasChecksIgnoreCaseAndNumberOnFromTheFirstFreeName)
{
    // Names of ASCII letters, digits and underscores are compared as text,
    // the others through the collation: either way without regard to case.
    Builder->SetSQL("SELECT * FROM a AS Cus, b AS cus1, c AS CUS3, d AS \"Über\", e AS x_y, f AS \"Über1\"");
    TvxUnionSubQuery *member = Root()->FirstSelect();
    ASSERT_EQ(member->FromClause()->GetDatasources().size(), 6);
    const struct
    {
        const char *Name;
        bool Unique;
    } uniques[] = {
        {"cus", false},  {"CUS", false},  {"cus2", true},  {"Cus3", false}, {"über", false},
        {"ÜBER", false}, {"Übe", true},   {"x_y", false},  {"X_Y", false},  {"xy", true},
        {"cus_", true},  {"a", true},     {"übeR1", false}, {"über2", true},
    };
    for (const auto &c : uniques)
        EXPECT_EQ(member->IsUniqueAlias(QString::fromUtf8(c.Name)), c.Unique) << c.Name;
    const struct
    {
        const char *Prefix;
        const char *Alias;
    } created[] = {
        {"cus", "cus2"}, {"CUS", "CUS2"}, {"Über", "Über2"}, {"x_y", "x_y1"}, {"new", "new"}, {"übe", "übe"},
    };
    for (const auto &c : created) {
        std::unique_ptr<TastTokenIdentifier> alias(member->CreateUniqueAlias(QString::fromUtf8(c.Prefix)));
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(alias->Token(), QString::fromUtf8(c.Alias)) << c.Prefix;
    }
    // The data source the alias is for does not clash with itself.
    TvxDatasource *first = member->FromClause()->GetDatasources().constFirst();
    EXPECT_TRUE(member->IsUniqueAliasFor("CUS", first));
    std::unique_ptr<TastTokenIdentifier> own(member->CreateUniqueAliasFor("cus", first));
    EXPECT_EQ(own->Token(), "cus");
}
