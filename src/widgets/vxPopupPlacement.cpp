/*
 * Chooses a pop-up's corner in two steps: below or above the anchor, then a clamp to the area.
 */
#include "widgets/vxPopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QRect vxAvailableScreenArea(const QPoint &AGlobal)
{
    QScreen *screen = QGuiApplication::screenAt(AGlobal);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QPoint vxPopupPosition(const QSize &ASize, const QPoint &AAt, int AAnchorTop, const QRect &AArea)
{
    const QRect area = AArea.isEmpty() ? vxAvailableScreenArea(AAt) : AArea;
    // QRect::right() and bottom() lie one pixel inside, hence left plus width.
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    int x = std::max(std::min(AAt.x(), right - ASize.width()), area.left());
    int y = AAt.y();
    if (y + ASize.height() > bottom) {
        const int roomBelow = bottom - AAt.y();
        const int roomAbove = AAnchorTop - area.top();
        if (roomAbove >= ASize.height() || roomAbove > roomBelow)
            y = AAnchorTop - ASize.height();
        else
            y = bottom - ASize.height();
    }
    // The max is outermost, so a pop-up taller than the area keeps its top visible and overflows
    // below.
    y = std::max(std::min(y, bottom - ASize.height()), area.top());
    return {x, y};
}
