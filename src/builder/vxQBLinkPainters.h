#pragma once
// The drawing of the three link painter styles. The painters' settings live
// with the builder's core; the link windows install these routines (once per
// process) so that a painter's PaintLink draws on a widget canvas.
//
// The shared primitives take the canvas's current pen and brush:
//   vxDrawLinkLine      the line as a polyline, in AColor and AWidth;
//   vxDrawLeftOuterMark the flag (x, y-h) (x-d*h, y-h) (x-d*h, y+h) (x, y+h);
//   vxDrawRightOuterMark the same with x+d*h;
//   vxDrawJoinDiamond   (x, y-s) (x+s, y) (x, y+s) (x-s, y).

#include <QColor>
#include <QPoint>

#include "model/vxLinkPainters.h"

class QPainter;

void vxDrawLinkLine(QPainter *ACanvas, const TvxQueryBuilderPointArray &ALine, const QColor &AColor, int AWidth);
void vxDrawLeftOuterMark(QPainter *ACanvas, const QPoint &APoint, int AHalfHeight, int ADirection);
void vxDrawRightOuterMark(QPainter *ACanvas, const QPoint &APoint, int AHalfHeight, int ADirection);
void vxDrawJoinDiamond(QPainter *ACanvas, const QPoint &APoint, int AHalfSize);

// Installs the drawing routine of each painter class (idempotent).
void vxInstallLinkPainterRoutines();
