/*
 * Draws a join link in one of three styles on a QPainter canvas. vxInstallLinkPainterRoutines ties
 * PaintSimple, PaintMSSQL and PaintAccess to their painter classes, and each routine reads its
 * colours from the painter it is given. All three draw nothing for a line of fewer than 4 points;
 * otherwise they lay the line down first through DrawLine and then put the marks of the join kind
 * over it, at the two ends or at the middle. A null link is drawn as an inner join.
 */
#include "builder/vxQBLinkPainters.h"

#include <QPainter>
#include <QPolygon>

#include <mutex>

#include "builder/vxQBBitmaps.h"
#include "model/vxLink.h"
#include "widgets/vxQBGraphics.h"

using vxplatform::TColor;

// The square cap carries each end half a pen width past its point, and the miter join keeps the
// corners sharp. Save and restore leave the caller's pen and brush as they were.
void vxDrawLinkLine(QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine, const QColor &AColor, int AWidth)
{
    ACanvas->save();
    QPen pen(AColor, AWidth);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    ACanvas->setPen(pen);
    ACanvas->setBrush(Qt::NoBrush);
    ACanvas->drawPolyline(QPolygon(ALine));
    ACanvas->restore();
}

// With the point at (100, 50), half height 7 and direction 1 the flag covers x 93 to 100 and y 43
// to 57; direction -1 turns it over to x 100 to 107.
void vxDrawLeftOuterMark(QPainter *ACanvas, const QPoint &APoint, int AHalfHeight, int ADirection)
{
    const int x = APoint.x(), y = APoint.y(), h = AHalfHeight, d = ADirection;
    ACanvas->drawPolygon(QPolygon({QPoint(x, y - h), QPoint(x - d * h, y - h), QPoint(x - d * h, y + h),
                                   QPoint(x, y + h)}));
}

// The mirror image of the left flag: the same numbers with direction 1 give x 100 to 107, so the
// two flags meet along x = 100.
void vxDrawRightOuterMark(QPainter *ACanvas, const QPoint &APoint, int AHalfHeight, int ADirection)
{
    const int x = APoint.x(), y = APoint.y(), h = AHalfHeight, d = ADirection;
    ACanvas->drawPolygon(QPolygon({QPoint(x, y - h), QPoint(x + d * h, y - h), QPoint(x + d * h, y + h),
                                   QPoint(x, y + h)}));
}

void vxDrawJoinDiamond(QPainter *ACanvas, const QPoint &APoint, int AHalfSize)
{
    const int x = APoint.x(), y = APoint.y(), s = AHalfSize;
    ACanvas->drawPolygon(QPolygon({QPoint(x, y - s), QPoint(x + s, y), QPoint(x, y + s), QPoint(x - s, y)}));
}

namespace {

// The sign points away from the box, so that a mark lies along the stub and not over the box: out
// of a right edge x grows, otherwise it shrinks.
int Direction(TvxConnectSide ASide)
{
    return ASide == csRight ? 1 : -1;
}

// The line first, in every style: focused in the link colour at width 2, a
// natural link's own lines in the natural colour.
void DrawLine(TvxQueryBuilderLinkPainter *APainter, QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine,
              bool AFocused, TvxLink *ALink, TColor ALinkColor)
{
    if (AFocused)
        vxDrawLinkLine(ACanvas, ALine, vxColor(ALinkColor), 2);
    else if (ALink && ALink->NaturalUI())
        vxDrawLinkLine(ACanvas, ALine, vxColor(APainter->NaturalLinkColor()), 1);
    else
        vxDrawLinkLine(ACanvas, ALine, vxColor(ALinkColor), 1);
}

// Reads the second and third points, so callers check the line's size first. Stub ends at (116,
// 40) and (201, 91) give (158, 65), as the halves are cut off.
QPoint Centre(const TvxQueryBuilderPointArray &ALine)
{
    return QPoint((ALine[1].x() + ALine[2].x()) / 2, (ALine[1].y() + ALine[2].y()) / 2);
}

void PaintSimple(TvxQueryBuilderLinkPainter *APainter, QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine,
                 bool AFocused, TvxConnectSide AFirstSide, TvxConnectSide ASecondSide, TvxLink *ALink)
{
    // The cast relies on vxInstallLinkPainterRoutines registering this routine under the Simple
    // class; the other two routines depend on their own pairing in the same way.
    auto *painter = static_cast<TvxQueryBuilderLinkPainterSimple *>(APainter);
    if (ALine.size() < 4)
        return;
    DrawLine(APainter, ACanvas, ALine, AFocused, ALink, painter->LinkColor());
    ACanvas->save();
    ACanvas->setRenderHint(QPainter::Antialiasing, false);
    ACanvas->setBrush(vxColor(painter->LinkShapesColor()));
    const bool natural = ALink && ALink->NaturalUI();
    ACanvas->setPen(QPen(vxColor(natural ? painter->NaturalLinkColor() : painter->LinkColor()), 1));
    auto mark = [&](const QPoint &P, int d, TvxQueryBuilderLinkSideType AType) {
        const int x = P.x(), y = P.y();
        // The ellipse needs its left edge, which min picks: from x 100 that is 100 going right and
        // 92 going left. The outer mark is a triangle with its tip on the box edge and its base 8
        // pixels out.
        if (AType == ltInner)
            ACanvas->drawEllipse(QRect(QPoint(std::min(x, x + 8 * d), y - 4), QSize(8, 8)));
        else
            ACanvas->drawPolygon(QPolygon({QPoint(x, y), QPoint(x + 8 * d, y - 4), QPoint(x + 8 * d, y + 4)}));
    };
    const TvxQueryBuilderLinkSideType left = ALink ? ALink->LeftType() : ltInner;
    const TvxQueryBuilderLinkSideType right = ALink ? ALink->RightType() : ltInner;
    mark(ALine[0], Direction(AFirstSide), left);
    mark(ALine[3], Direction(ASecondSide), right);
    ACanvas->restore();
}

void PaintMSSQL(TvxQueryBuilderLinkPainter *APainter, QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine,
                bool AFocused, TvxConnectSide, TvxConnectSide, TvxLink *ALink)
{
    auto *painter = static_cast<TvxQueryBuilderLinkPainterMSSQL *>(APainter);
    if (ALine.size() < 4)
        return;
    DrawLine(APainter, ACanvas, ALine, AFocused, ALink, painter->LinkColor());
    ACanvas->save();
    // An unfocused link's marks are filled with the mark colour.
    ACanvas->setBrush(vxColor(AFocused ? painter->LinkColorFocused() : painter->MarkColor()));
    ACanvas->setPen(QPen(vxColor(painter->LinkBorderColor()), 1));
    const QPoint c = Centre(ALine);
    // When the left source stands to the right of the other one, -1 flips the flags, so the left
    // flag still reaches towards the left source.
    const int d = ALine[0].x() > ALine[3].x() ? -1 : 1;
    const int s = ScaleByDPI(7);
    if (ALink && ALink->LeftType() == ltOuter)
        vxDrawLeftOuterMark(ACanvas, c, s, d);
    if (ALink && ALink->RightType() == ltOuter)
        vxDrawRightOuterMark(ACanvas, c, s, d);
    // The diamond comes last and covers the inner part of the flags. A link outer on both sides
    // shows both flags around it, an inner one the diamond alone.
    vxDrawJoinDiamond(ACanvas, c, s);
    ACanvas->restore();
}

void PaintAccess(TvxQueryBuilderLinkPainter *APainter, QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine,
                 bool AFocused, TvxConnectSide AFirstSide, TvxConnectSide ASecondSide, TvxLink *ALink)
{
    auto *painter = static_cast<TvxQueryBuilderLinkPainterAccess *>(APainter);
    if (ALine.size() < 4)
        return;
    DrawLine(APainter, ACanvas, ALine, AFocused, ALink, painter->LinkColor());
    const QColor linkColor = vxColor(painter->LinkColor());
    const TvxQueryBuilderLinkCardinality leftCard = ALink ? ALink->LeftCardinality() : qblcUnknown;
    const TvxQueryBuilderLinkCardinality rightCard = ALink ? ALink->RightCardinality() : qblcUnknown;
    const bool leftOuter = ALink && ALink->LeftType() == ltOuter;
    const bool rightOuter = ALink && ALink->RightType() == ltOuter;
    ACanvas->save();
    // Known cardinalities: the stub thickened, its bitmap above its middle.
    auto cardinality = [&](const QPoint &AFrom, const QPoint &ATo, TvxQueryBuilderLinkCardinality ACard) {
        if (ACard == qblcUnknown)
            return;
        ACanvas->setPen(QPen(linkColor, 2));
        ACanvas->drawLine(AFrom, ATo);
        const QPixmap bitmap = vxQBBitmap(ACard == qblcOne ? QStringLiteral("VXQBLINKCARDINALITYONE")
                                                           : QStringLiteral("VXQBLINKCARDINALITYMANY"));
        // Without its bitmap the thick stub alone tells that the cardinality is known.
        if (bitmap.isNull())
            return;
        // The pixmap's size is in device pixels: 32 wide at ratio 2 takes 16 on the canvas. For a
        // stub from 116 to 100 the middle is 108, so the bitmap starts at x 100, and its bottom
        // stays 4 pixels above the line.
        const qreal ratio = bitmap.devicePixelRatio() > 0 ? bitmap.devicePixelRatio() : 1.0;
        const int w = int(bitmap.width() / ratio), h = int(bitmap.height() / ratio);
        const int mid = (AFrom.x() + ATo.x()) / 2;
        ACanvas->drawPixmap(mid - w / 2, AFrom.y() - h - 4, bitmap);
    };
    cardinality(ALine[1], ALine[0], leftCard);
    cardinality(ALine[2], ALine[3], rightCard);
    if (painter->MarkStyle() == msAccess) {
        ACanvas->setBrush(linkColor);
        ACanvas->setPen(QPen(linkColor, 1));
        auto mark = [&](const QPoint &P, int d, bool AOppositeOuter) {
            const int x = P.x(), y = P.y();
            if (AOppositeOuter)
                ACanvas->drawPolygon(QPolygon({QPoint(x, y), QPoint(x + 4 * d, y - 4), QPoint(x + 4 * d, y + 4)}));
            else
                ACanvas->drawEllipse(QRect(QPoint(std::min(x, x + 4 * d), y - 2), QSize(4, 4)));
        };
        // The ends are crossed: an outer right side puts the arrow at the left box, and the other
        // way round. A dot appears only where the cardinality is unknown, since a known one
        // already marks its stub.
        if (rightOuter || leftCard == qblcUnknown)
            mark(ALine[0], Direction(AFirstSide), rightOuter);
        if (leftOuter || rightCard == qblcUnknown)
            mark(ALine[3], Direction(ASecondSide), leftOuter);
    } else {
        ACanvas->setBrush(vxColor(AFocused ? painter->MarkColorFocused() : painter->MarkColor()));
        ACanvas->setPen(QPen(linkColor, 1));
        const QPoint c = Centre(ALine);
        // The stub ends decide the direction here, as the flags sit on the segment between them.
        const int d = ALine[1].x() > ALine[2].x() ? -1 : 1;
        if (leftOuter)
            vxDrawLeftOuterMark(ACanvas, c, 7, d);
        if (rightOuter)
            vxDrawRightOuterMark(ACanvas, c, 7, d);
        vxDrawJoinDiamond(ACanvas, c, 7);
    }
    ACanvas->restore();
}

} // namespace

void vxInstallLinkPainterRoutines()
{
    static std::once_flag once;
    // Each caller may run this freely: the first call fills in the routines, and later or
    // concurrent ones find it done.
    std::call_once(once, [] {
        TvxQueryBuilderLinkPainter::SetDrawRoutine(&TvxQueryBuilderLinkPainterSimple::staticMetaObject, PaintSimple);
        TvxQueryBuilderLinkPainter::SetDrawRoutine(&TvxQueryBuilderLinkPainterMSSQL::staticMetaObject, PaintMSSQL);
        TvxQueryBuilderLinkPainter::SetDrawRoutine(&TvxQueryBuilderLinkPainterAccess::staticMetaObject, PaintAccess);
    });
}
