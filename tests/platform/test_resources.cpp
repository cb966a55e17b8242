/*
 * Checks lookup of resources compiled into the program by type and name, in any case. ResourcePath
 * returns the upper-case path, or an empty text if there is no match, while LoadResource throws
 * EResNotFound for a missing name.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>

using namespace vxplatform;

namespace {

TEST(Resources, FindsCompiledInResourcesByTypeAndNameInAnyCase)
{
    EXPECT_TRUE(ResourceExists("LANGUAGE", "ENGLISH.LNG"));
    EXPECT_TRUE(ResourceExists("language", "German.lng"));
    EXPECT_EQ(ResourcePath("Language", "german.LNG"), ":/LANGUAGE/GERMAN.LNG");
    const QByteArray data = LoadResource("LANGUAGE", "GREEK.LNG");
    EXPECT_TRUE(data.contains("CharSet=GREEK_CHARSET"));
    EXPECT_TRUE(ResourceNames("LANGUAGE").contains("DUTCH.LNG"));
}

TEST(Resources, MissingResourcesAreReportedNotGuessed)
{
    // Besides unknown names, these rows cover an empty type or name and names with dots that would
    // otherwise lead to another folder or resource.
    for (const auto &[type, name] : std::initializer_list<std::pair<const char *, const char *>>{
             {"LANGUAGE", "KLINGON.LNG"}, {"NOSUCHTYPE", "ENGLISH.LNG"}, {"LANGUAGE", ""}, {"", "ENGLISH.LNG"},
             {"LANGUAGE", "../LANGUAGE/ENGLISH.LNG"}, {"LANGUAGE", ".."}}) {
        SCOPED_TRACE(std::string(type) + "/" + name);
        EXPECT_FALSE(ResourceExists(type, name));
        EXPECT_TRUE(ResourcePath(type, name).isEmpty());
    }
    try {
        LoadResource("LANGUAGE", "KLINGON.LNG");
        FAIL() << "expected EResNotFound";
    } catch (const EResNotFound &e) {
        EXPECT_EQ(e.Message(), "Resource KLINGON.LNG not found");
    }
    EXPECT_TRUE(ResourceNames("NOSUCHTYPE").isEmpty());
}

} // namespace
