/*
 * Checks that a false VX_ASSERT throws EAssertionFailed with the source file name and a positive
 * line number in it, while a true condition passes without throwing.
 */
#include <gtest/gtest.h>

#include "platform/Exception.h"

using namespace vxplatform;

TEST(Assertions, NameFileAndLineAndAreNeverCompiledOut)
{
    try {
        VX_ASSERT(1 + 1 == 3);
        FAIL() << "assertion did not throw";
    } catch (const EAssertionFailed &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("test_exception.cpp")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("line ")));
        EXPECT_EQ(e.FileName().endsWith(QStringLiteral("test_exception.cpp")), true);
        EXPECT_GT(e.Line(), 0);
    }
    EXPECT_NO_THROW(VX_ASSERT(true));
}
