// Short aliases made from object names.

#include <gtest/gtest.h>

#include "model/vxShortAliases.h"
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
