// Where a pop-up goes so that it stays whole on the screen: below its
// anchor, above it when there is no room below, never past an edge.

#include <gtest/gtest.h>

#include "widgets/vxPopupPlacement.h"

TEST(PopupPlacement, BelowAboveOrAgainstTheEdges)
{
    // A screen of 1600 x 1000 whose top 40 pixels are a panel.
    const QRect area(0, 40, 1600, 960);
    struct TCase
    {
        const char *Name;
        QSize Size;
        QPoint At;
        int AnchorTop;
        QPoint Expected;
    };
    const TCase cases[] = {
        {"fits below", {200, 300}, {100, 500}, 480, {100, 500}},
        {"ends exactly at the bottom", {200, 300}, {100, 700}, 680, {100, 700}},
        {"no room below: above the anchor", {200, 300}, {100, 900}, 880, {100, 580}},
        {"room on neither side, more above: at the top", {200, 900}, {100, 700}, 680, {100, 40}},
        {"room on neither side, more below: against the bottom", {200, 900}, {100, 300}, 280, {100, 100}},
        {"past the right edge", {200, 100}, {1500, 100}, 80, {1400, 100}},
        {"past the left edge", {200, 100}, {-50, 100}, 80, {0, 100}},
        {"above the panel", {200, 100}, {100, 10}, 0, {100, 40}},
        {"larger than the screen", {2000, 1200}, {300, 300}, 280, {0, 40}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(vxPopupPosition(c.Size, c.At, c.AnchorTop, area), c.Expected) << c.Name;
}
