// Text areas: following text changes, the range query and clearing by class.
#include "editor/vxTextAreas.h"

#include <gtest/gtest.h>

#include <QString>

#include <typeinfo>

using namespace vxplatform;

namespace {

// Each row applies one change to an area covering 10 to 14 and gives the start and length expected
// afterwards. The edges differ: an insertion at 10 pushes the area to 11, while one at 15, just
// past its last character, leaves it alone.
TEST(TextAreas, FollowTextChanges)
{
    // One area over 10 .. 14 (start 10, length 5); each change on a fresh list.
    const struct
    {
        // Printed through SCOPED_TRACE, so a failure names its row.
        const char *What;
        qint32 Offset;
        qint32 Length;
        // Number of characters put in place of the removed ones; -1 means the new text equals the
        // old.
        int Inserted;
        // When false, the area must be gone and the two expected values after it are not checked.
        bool Kept;
        qint32 Start;
        qint32 AreaLength;
    } cases[] = {
        {"typing inside grows it", 12, 0, 1, true, 10, 6},
        {"typing right before it moves it", 10, 0, 1, true, 11, 5},
        {"typing at its end leaves it", 15, 0, 1, true, 10, 5},
        {"typing after it leaves it", 20, 0, 1, true, 10, 5},
        {"removing before it moves it", 2, 3, 0, true, 7, 5},
        {"removing inside shrinks it", 11, 2, 0, true, 10, 3},
        {"removing all of it drops it", 10, 5, 0, false, 0, 0},
        {"removing more than all of it drops it", 8, 10, 0, false, 0, 0},
        {"replacing inside takes the new text in", 11, 2, 4, true, 10, 7},
        {"replacing its tail takes the new text in", 13, 2, 3, true, 10, 6},
        {"removing over its start keeps the rest after the change", 8, 4, 0, true, 8, 3},
        {"replacing over its start keeps the rest after the new text", 8, 4, 2, true, 10, 3},
        {"removing over its end keeps the part before", 13, 5, 0, true, 10, 3},
        {"an unchanged text moves nothing", 10, 2, -1, true, 10, 5},
    };
    // Replacing 4 characters at 8 with 2 removes 8 to 11; the new text takes 8 and 9, so the
    // surviving 12 to 14 becomes start 10, length 3.
    for (const auto &c : cases) {
        TvxTextAreaList list;
        list.Append(std::make_unique<TvxFoundTextArea>(10, 5));
        const QString oldText(c.Length, QLatin1Char('x'));
        const QString newText = c.Inserted < 0 ? oldText : QString(c.Inserted, QLatin1Char('y'));
        list.DocumentChanged(c.Offset, c.Length, oldText, newText);
        SCOPED_TRACE(c.What);
        // Stops the test on a wrong count, so Item(0) is read only when an area is there.
        ASSERT_EQ(list.Count(), c.Kept ? 1 : 0);
        if (c.Kept) {
            EXPECT_EQ(list.Item(0)->Start(), c.Start);
            EXPECT_EQ(list.Item(0)->Length(), c.AreaLength);
        }
    }
}

TEST(TextAreas, RemovingTheOnlyCharacterOfAnAreaDropsIt)
{
    TvxTextAreaList list;
    list.Append(std::make_unique<TvxTextArea>(4, 1));
    list.Append(std::make_unique<TvxTextArea>(6, 1));
    // The area at 4 loses its whole text and goes; the one at 6 moves to 5 and becomes item 0.
    list.DocumentChanged(4, 1, QStringLiteral("a"), QString());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->Start(), 5);
}

TEST(TextAreas, RangeQueryFindsAreasMeetingTheRange)
{
    TvxTextAreaList list;
    TvxTextArea *containing = list.Append(std::make_unique<TvxTextArea>(3, 4));    // 3 .. 6
    TvxTextArea *endingBefore = list.Append(std::make_unique<TvxTextArea>(2, 3));  // 2 .. 4
    list.Append(std::make_unique<TvxTextArea>(6, 2));                              // 6 .. 7
    list.Append(std::make_unique<TvxTextArea>(1, 2));                              // 1 .. 2
    // An empty range at 5 also finds the area whose last character is 4, but not the one starting
    // at 6.
    EXPECT_EQ(list.TextArea(5, 0), (TvxTextAreaRefs{containing, endingBefore}));
    EXPECT_EQ(list.TextArea(1, 10).size(), 4u);  // all lie inside
    EXPECT_EQ(list.TextArea(20, 3).size(), 0u);
}

TEST(TextAreas, ClearingByClassMatchesTheExactClass)
{
    TvxTextAreaList list;
    list.Append(std::make_unique<TvxTextArea>(1, 2, clRed, clYellow));
    TvxTextArea *found = list.Append(std::make_unique<TvxFoundTextArea>(3, 2));
    list.Append(std::make_unique<TvxFoundTextArea>(8, 2));
    TvxTextArea *range = list.Append(std::make_unique<TvxLookInSelectionOnlyTextArea>(1, 9, clNone, TBrush(clSkyBlue)));

    EXPECT_EQ(list.First(typeid(TvxFoundTextArea)), found);
    EXPECT_EQ(list.TextArea(typeid(TvxFoundTextArea)).size(), 2u);
    EXPECT_FALSE(found->Undoable());
    EXPECT_TRUE(range->Undoable());
    EXPECT_EQ(list.Item(0)->ColorInfo().Background, TBrush(clYellow));

    // Only the plain area goes, although the other three are held through the same base type.
    list.Clear(typeid(TvxTextArea));
    EXPECT_EQ(list.Count(), 3);
    // The range limits the clearing to the found area at 8; the one at 3 stays.
    list.Clear(typeid(TvxFoundTextArea), 8, 2);
    EXPECT_EQ(list.Count(), 2);
    list.Clear(typeid(TvxFoundTextArea));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0), range);
    EXPECT_EQ(list.First(typeid(TvxFoundTextArea)), nullptr);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

} // namespace
