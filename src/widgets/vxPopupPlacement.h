#pragma once
// Where a pop-up goes so that it is whole on the screen: a completion list,
// a drop-down or pick list, a menu, a value-list or lookup window, a
// calendar. It opens below its anchor (a line of text, a label, an edit
// box); when there is no room below it opens above the anchor instead, and
// it is moved left, right or down so that no edge leaves the screen's
// available area (the screen without its panels).
//
//     move(vxPopupPosition(size(), edit->mapToGlobal(edit->rect().bottomLeft()),
//                          edit->mapToGlobal(QPoint()).y()));

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;

// The available area of the screen that holds AGlobal (the primary screen's
// when none does).
QRect vxAvailableScreenArea(const QPoint &AGlobal);

// The top-left corner for a pop-up of ASize that asks for AAt, below an
// anchor whose top is at AAnchorTop (screen coordinates; AAnchorTop = AAt.y()
// when there is no anchor to step over), kept inside AArea (the available
// area of the screen at AAt when empty).
QPoint vxPopupPosition(const QSize &ASize, const QPoint &AAt, int AAnchorTop, const QRect &AArea = QRect());
