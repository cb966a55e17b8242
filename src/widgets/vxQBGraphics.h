#pragma once
// Screen, colour, bitmap and shell helpers shared by every widget of the pack.
//
// Sizes in the code are given for a 96 pixels-per-inch screen and scaled with
// ScaleByDPI. Bitmaps are looked up by resource name: a compiled-in file
// resources/BITMAP/<NAME> (":/BITMAP/<NAME>") first, else an image that the
// pack draws itself and registered under that name (RegisterBitmapResource).
// Colours of option objects (vxplatform::TColor) are turned into QColor here,
// system colours through the application's palette.

#include "platform/Graphics.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

// --- screen -----------------------------------------------------------------------

// The logical pixels per inch of the primary screen (96 without a screen).
// Asking also hands the value to the non-visual side (vxSetScreenPixelsPerInch),
// whose ScaleByDPI(X) scales the options' default sizes.
int ScreenPixelsPerInch();

// A * B / C rounded half away from zero; -1 when C is 0.
int MulDiv(int A, int B, int C);

// X * pixels per inch / 96, rounded as MulDiv rounds.
int ScaleByDPI(int X, int APixelsPerInch);
// X scaled to the screen: ScaleByDPI(X, ScreenPixelsPerInch()). The one-argument
// form shared with the non-visual side (declared with the options too).
int ScaleByDPI(int X);

// --- colours ------------------------------------------------------------------------

// The QColor of a colour value: RGB colours as they are, system colours from the
// application's palette, clNone and clDefault an invalid QColor (no colour of its own).
QColor vxColor(vxplatform::TColor AColor);
// The colour value of a QColor (RGB; an invalid QColor gives clNone).
vxplatform::TColor vxTColor(const QColor &AColor);

// --- bitmaps ------------------------------------------------------------------------

// Draws a bitmap of the given size: fill the whole rectangle (nothing is cleared first).
using TvxBitmapPainter = std::function<void(QPainter &APainter, const QRect &ARect)>;

// Registers the drawing of the bitmap AResName (compared without regard to letter
// case); a later registration of the same name replaces the earlier one.
void RegisterBitmapResource(const QString &AResName, const QSize &ASize, TvxBitmapPainter APainter);
bool BitmapResourceExists(const QString &AResName);
// The names of every bitmap LoadBitmapFromResource finds, upper-cased and sorted.
QStringList BitmapResourceNames();

// A new bitmap of that resource name. With ATransparent the colour of its
// bottom-left pixel becomes transparent (unless the image has an alpha channel
// of its own). Raises vxplatform::EResNotFound when there is no such bitmap.
QImage LoadBitmapFromResource(const QString &AResName, bool ATransparent);
// The same bitmap with AScale times as many pixels each way (sizes rounded):
// a drawing is drawn again at that scale, so its edges stay sharp; a file is
// resampled. The image's device pixel ratio is left at 1.
QImage LoadBitmapFromResource(const QString &AResName, bool ATransparent, qreal AScale);
// The size a bitmap of that resource name has at scale 1 (an empty size for
// a name no bitmap has).
QSize BitmapResourceSize(const QString &AResName);

// An icon drawn from the bitmap of that resource name at whatever size and
// device pixel ratio it is asked for (a drawing is drawn anew each time, so
// it is sharp at 150 % and 200 %). Its natural size is the bitmap's size
// times ALogicalScale.
QIcon vxBitmapIcon(const QString &AResName, bool ATransparent = true, qreal ALogicalScale = 1.0);

// Resamples the bitmap to pixels per inch / 96 (rounded sizes, smooth scaling)
// when that factor is not exactly 1; transparency is kept. APixelsPerInch 0 asks the screen.
void ScaleBitmapByDPI(QImage &ABitmap, int APixelsPerInch = 0);

// Makes ABitmap AWidth x AHeight, filled with AColor, with the picture scaled into
// it keeping its proportions: a landscape picture to the full width, centred
// vertically; any other to the full height, centred horizontally. Nothing for a
// null pointer; an empty picture leaves just the filled rectangle.
void FitBitmap(QImage *ABitmap, int AWidth, int AHeight, const QColor &AColor);

// The "more" glyph of small buttons: three squares one above the other, centred
// in ARect, each a window-coloured square one pixel right and down under a
// shadow-coloured one. The painter's state is restored afterwards.
void DrawEllipsisGlyph(const QRect &ARect, QPainter *ACanvas);

// --- shell --------------------------------------------------------------------------

// Opens a document (a local file name, or a URL with a scheme such as https:)
// with the desktop's handler for it. Returns a value above 32 on success, as the
// callers expect; 2 when the local file does not exist, 31 when nothing could open it.
int ShellOpen(const QString &AFileName);
