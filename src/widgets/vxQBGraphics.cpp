/*
 * Turns sizes, colour values and resource names into what Qt paints with, and opens documents
 * through the desktop. Bitmaps come from two sources, image files in the resources and painter
 * functions kept in one shared table; a drawing has to be registered before its name is looked up.
 * An icon keeps just a name, a flag and a scale, and asks the loader for a picture when Qt wants a
 * certain size. Names are upper-cased on the way into the table and on each lookup there, and both
 * must stay alike.
 */
#include "widgets/vxQBGraphics.h"

#include "model/vxQueryBuilderOptions.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIconEngine>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QUrl>

#include <cmath>
#include <cstdlib>

using namespace vxplatform;

// --- screen -----------------------------------------------------------------------

int ScreenPixelsPerInch()
{
    // Stays at 96 before the application object exists, without a primary screen, and when the
    // screen reports a density that rounds to zero or less.
    int ppi = 96;
    if (qGuiApp) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const int logical = int(std::lround(screen->logicalDotsPerInch()));
            if (logical > 0)
                ppi = logical;
        }
    }
    if (vxScreenPixelsPerInch() != ppi)
        vxSetScreenPixelsPerInch(ppi);
    return ppi;
}

int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    // The product is taken in 64 bits, since two ints can overflow 32; the quotient itself must
    // still fit an int.
    const qint64 product = qint64(A) * qint64(B);
    const qint64 divisor = C;
    qint64 quotient = product / divisor;
    // C++ division cuts towards zero, so the remainder decides the rounding: 3 * 144 / 96 gives 4
    // remainder 48, twice 48 reaches 96, and the result is 5. For -3 * 1 / 2 it is -1 remainder
    // -1, which becomes -2.
    const qint64 remainder = product % divisor;
    // Round half away from zero.
    if (2 * std::llabs(remainder) >= std::llabs(divisor))
        quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    return int(quotient);
}

int ScaleByDPI(int X, int APixelsPerInch)
{
    return MulDiv(X, APixelsPerInch > 0 ? APixelsPerInch : ScreenPixelsPerInch(), 96);
}

// The one-argument ScaleByDPI is defined with the options, on the value set above.

// --- colours ------------------------------------------------------------------------

namespace {

struct TSystemColorRole
{
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// Maps a system colour index to a palette entry; an index without a case falls back to the window
// background. Inactive captions and grey text differ from their active counterparts only in the
// colour group.
TSystemColorRole SystemColorRole(quint8 AIndex)
{
    constexpr auto A = QPalette::Active;
    switch (AIndex) {
    case scScrollBar: return {A, QPalette::Button};
    case scBackground: return {A, QPalette::Window};
    case scActiveCaption: return {A, QPalette::Highlight};
    case scInactiveCaption: return {QPalette::Inactive, QPalette::Highlight};
    case scMenu: return {A, QPalette::Window};
    case scWindow: return {A, QPalette::Base};
    case scWindowFrame: return {A, QPalette::Shadow};
    case scMenuText: return {A, QPalette::WindowText};
    case scWindowText: return {A, QPalette::Text};
    case scCaptionText: return {A, QPalette::HighlightedText};
    case scActiveBorder: return {A, QPalette::Window};
    case scInactiveBorder: return {A, QPalette::Window};
    case scAppWorkSpace: return {A, QPalette::Dark};
    case scHighlight: return {A, QPalette::Highlight};
    case scHighlightText: return {A, QPalette::HighlightedText};
    case scBtnFace: return {A, QPalette::Button};
    case scBtnShadow: return {A, QPalette::Dark};
    case scGrayText: return {QPalette::Disabled, QPalette::Text};
    case scBtnText: return {A, QPalette::ButtonText};
    case scInactiveCaptionText: return {QPalette::Inactive, QPalette::HighlightedText};
    case scBtnHighlight: return {A, QPalette::Light};
    case sc3DDkShadow: return {A, QPalette::Shadow};
    case sc3DLight: return {A, QPalette::Midlight};
    case scInfoText: return {A, QPalette::ToolTipText};
    case scInfoBk: return {A, QPalette::ToolTipBase};
    default: return {A, QPalette::Window};
    }
}

} // namespace

QColor vxColor(TColor AColor)
{
    if (AColor == clNone || AColor == clDefault)
        return QColor();
    if (vxIsSystemColor(AColor)) {
        const TSystemColorRole role = SystemColorRole(quint8(quint32(AColor) & 0xFF));
        const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
        return palette.color(role.Group, role.Role);
    }
    const quint32 value = quint32(AColor);
    // Red sits in the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColor vxTColor(const QColor &AColor)
{
    if (!AColor.isValid())
        return clNone;
    // A colour given as HSV or CMYK is converted first; the alpha is dropped, as the value has no
    // place for it.
    const QColor rgb = AColor.toRgb();
    return TColor(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}

// --- bitmaps ------------------------------------------------------------------------

namespace {

struct TBitmapDrawing
{
    QSize Size;
    TvxBitmapPainter Painter;
};

QHash<QString, TBitmapDrawing> &BitmapDrawings()
{
    // Local to the function, so the table exists at the first registration even when that runs in
    // a static initialiser of another source file.
    static QHash<QString, TBitmapDrawing> drawings;
    return drawings;
}

const QString BitmapResourceType = QStringLiteral("BITMAP");

} // namespace

void RegisterBitmapResource(const QString &AResName, const QSize &ASize, TvxBitmapPainter APainter)
{
    VX_ASSERT(!AResName.isEmpty() && ASize.isValid() && APainter);
    BitmapDrawings().insert(AResName.toUpper(), TBitmapDrawing{ASize, std::move(APainter)});
}

bool BitmapResourceExists(const QString &AResName)
{
    return BitmapDrawings().contains(AResName.toUpper()) || ResourceExists(BitmapResourceType, AResName);
}

QStringList BitmapResourceNames()
{
    QStringList names = BitmapDrawings().keys();
    for (const QString &name : ResourceNames(BitmapResourceType))
        names.append(name.toUpper());
    names.removeDuplicates();
    names.sort();
    return names;
}

QImage LoadBitmapFromResource(const QString &AResName, bool ATransparent)
{
    return LoadBitmapFromResource(AResName, ATransparent, 1.0);
}

QImage LoadBitmapFromResource(const QString &AResName, bool ATransparent, qreal AScale)
{
    const qreal scale = AScale > 0 ? AScale : 1.0;
    QImage image;
    const QString path = ResourcePath(BitmapResourceType, AResName);
    // A file wins over a drawing of the same name, and a file that cannot be read raises instead
    // of falling back to the drawing.
    if (!path.isEmpty()) {
        image.load(path);
        if (image.isNull())
            throw EResNotFound(QStringLiteral("Resource %1 is not a readable bitmap").arg(AResName));
    } else {
        const auto found = BitmapDrawings().constFind(AResName.toUpper());
        if (found == BitmapDrawings().constEnd())
            throw EResNotFound(QStringLiteral("Resource %1 not found").arg(AResName));
        const QSize size(std::max(int(std::lround(found->Size.width() * scale)), 1),
                         std::max(int(std::lround(found->Size.height() * scale)), 1));
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so whatever the drawing leaves out must be
        // cleared here.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        if (scale != 1.0) {
            // The factor is the rounded size over the natural one, not the scale asked for: 15
            // pixels at 1.5 become 23, and 23/15 makes the drawing reach the last pixel.
            painter.scale(qreal(size.width()) / found->Size.width(), qreal(size.height()) / found->Size.height());
            // Between whole scales, edges fall between pixels: smooth them.
            if (scale != std::floor(scale))
                painter.setRenderHint(QPainter::Antialiasing);
        }
        // The drawing works in its natural coordinates at every scale; the painter's
        // transformation does the enlarging.
        found->Painter(painter, QRect(QPoint(0, 0), found->Size));
        painter.end();
    }
    // Drawings are painted on a format with alpha, so this affects only files without an alpha
    // channel.
    if (ATransparent && !image.hasAlphaChannel() && !image.isNull()) {
        // The bottom-left pixel names the transparent colour.
        const QRgb key = image.pixel(0, image.height() - 1);
        // After the conversion each pixel is a full 32-bit value with opaque alpha, as pixel()
        // returned the key, so whole values can be compared.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
        }
    }
    // Resampled after the key colour is gone: smooth scaling first would blend that colour into
    // the edges, where it no longer matches the key.
    if (!path.isEmpty() && scale != 1.0 && !image.isNull())
        image = image.scaled(std::max(int(std::lround(image.width() * scale)), 1),
                             std::max(int(std::lround(image.height() * scale)), 1), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

QSize BitmapResourceSize(const QString &AResName)
{
    const auto found = BitmapDrawings().constFind(AResName.toUpper());
    if (found != BitmapDrawings().constEnd())
        return found->Size;
    const QString path = ResourcePath(BitmapResourceType, AResName);
    // The file is decoded for its size alone; one that cannot be read gives an empty size, no
    // exception.
    return path.isEmpty() ? QSize() : QImage(path).size();
}

namespace {

// Draws a registered bitmap at the size and ratio an icon is asked for.
class TvxBitmapIconEngine : public QIconEngine
{
public:
    TvxBitmapIconEngine(const QString &AResName, bool ATransparent, qreal ALogicalScale)
        : fResName(AResName), fTransparent(ATransparent), fLogicalScale(ALogicalScale > 0 ? ALogicalScale : 1.0)
    {
    }

    QIconEngine *clone() const override { return new TvxBitmapIconEngine(fResName, fTransparent, fLogicalScale); }
    QString key() const override { return QStringLiteral("vxBitmapIcon"); }
    QString iconName() override { return fResName; }

    QSize actualSize(const QSize &ASize, QIcon::Mode, QIcon::State) override
    {
        const QSize natural = NaturalSize();
        // Grows as well as shrinks: a natural 20x10 asked for 32x32 gives 32x16. Without a bitmap
        // the request passes through unchanged.
        return natural.isEmpty() ? ASize : natural.scaled(ASize, Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        const QSize natural = NaturalSize();
        return natural.isEmpty() ? QList<QSize>() : QList<QSize>{natural};
    }

    QPixmap pixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        return scaledPixmap(ASize, AMode, AState, 1.0);
    }

    // ASize is in device pixels (QIcon asks for the logical size times the
    // ratio); the picture is drawn at that many pixels and marked with the ratio.
    QPixmap scaledPixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State, qreal AScale) override
    {
        const qreal ratio = AScale > 0 ? AScale : 1.0;
        // At ratio 1.5 a request for 48 device pixels is 32 logical ones; a 16-pixel bitmap is
        // then drawn at scale 1.5 * 32 / 16 = 3, which is 48 pixels again.
        const QSize logical = actualSize((QSizeF(ASize) / ratio).toSize(), AMode, QIcon::Off);
        // Name, transparency, logical size, ratio and mode tell the pixmaps apart; fLogicalScale
        // acts only through the logical size. Anything new that changes the picture must join the
        // key.
        const QString cacheKey = QStringLiteral("vxBitmapIcon/%1/%2/%3x%4/%5/%6")
                                     .arg(fResName)
                                     .arg(int(fTransparent))
                                     .arg(logical.width())
                                     .arg(logical.height())
                                     .arg(ratio)
                                     .arg(int(AMode));
        QPixmap pixmap;
        if (QPixmapCache::find(cacheKey, &pixmap))
            return pixmap;
        // The unscaled size, because the loader multiplies the bitmap's own pixels.
        const QSize natural = BitmapResourceSize(fResName);
        if (natural.isEmpty() || logical.isEmpty())
            return QPixmap();
        const qreal scale = ratio * qreal(logical.width()) / natural.width();
        pixmap = QPixmap::fromImage(LoadBitmapFromResource(fResName, fTransparent, scale));
        pixmap.setDevicePixelRatio(ratio);
        // Disabled and selected looks come from the style; if it returns nothing, the plain
        // picture stays.
        if (AMode != QIcon::Normal && AMode != QIcon::Active && qApp) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            if (const QStyle *style = QApplication::style()) {
                QPixmap generated = style->generatedIconPixmap(AMode, pixmap, &option);
                if (!generated.isNull()) {
                    generated.setDevicePixelRatio(ratio);
                    pixmap = generated;
                }
            }
        }
        QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    void paint(QPainter *APainter, const QRect &ARect, QIcon::Mode AMode, QIcon::State AState) override
    {
        const qreal ratio = APainter->device() ? APainter->device()->devicePixelRatio() : 1.0;
        const QPixmap pixmap = scaledPixmap((QSizeF(ARect.size()) * ratio).toSize(), AMode, AState, ratio);
        if (pixmap.isNull())
            return;
        const QSize logical = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
        // Centred in the rectangle: a picture 16 wide in one 24 wide starts 4 to the right.
        const QPoint topLeft(ARect.x() + (ARect.width() - logical.width()) / 2,
                             ARect.y() + (ARect.height() - logical.height()) / 2);
        APainter->drawPixmap(topLeft, pixmap);
    }

private:
    QSize NaturalSize() const
    {
        const QSize size = BitmapResourceSize(fResName);
        return size.isEmpty() ? size
                              : QSize(int(std::lround(size.width() * fLogicalScale)),
                                      int(std::lround(size.height() * fLogicalScale)));
    }

    QString fResName;
    bool fTransparent;
    qreal fLogicalScale;
};

} // namespace

QIcon vxBitmapIcon(const QString &AResName, bool ATransparent, qreal ALogicalScale)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TvxBitmapIconEngine(AResName, ATransparent, ALogicalScale));
}

void ScaleBitmapByDPI(QImage &ABitmap, int APixelsPerInch)
{
    const int ppi = APixelsPerInch > 0 ? APixelsPerInch : ScreenPixelsPerInch();
    if (ppi == 96 || ABitmap.isNull())
        return;
    const double factor = double(ppi) / 96.0;
    const int width = int(std::lround(ABitmap.width() * factor));
    const int height = int(std::lround(ABitmap.height() * factor));
    ABitmap = ABitmap.scaled(qMax(width, 1), qMax(height, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void FitBitmap(QImage *ABitmap, int AWidth, int AHeight, const QColor &AColor)
{
    if (!ABitmap)
        return;
    const QImage source = *ABitmap;
    // A null image has no usable format, so the bare rectangle gets RGB32.
    const QImage::Format format = source.isNull() ? QImage::Format_RGB32 : source.format();
    QImage result(qMax(AWidth, 0), qMax(AHeight, 0), format);
    // A width or height of zero or less gives a null image, on which nothing can be painted.
    if (result.isNull()) {
        *ABitmap = result;
        return;
    }
    result.fill(AColor);
    const int w = source.width();
    const int h = source.height();
    if (w > 0 && h > 0) {
        QRect target;
        // A picture of 200x100 put into 64x64 gets height 64 * 100 / 200 = 32 and top 32 - 16 =
        // 16. A square picture takes the other branch.
        if (h < w) {
            const int scaledHeight = AWidth * h / w;
            target = QRect(0, AHeight / 2 - scaledHeight / 2, AWidth, scaledHeight);
        } else {
            const int scaledWidth = w * AHeight / h;
            target = QRect(AWidth / 2 - scaledWidth / 2, 0, scaledWidth, AHeight);
        }
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, source);
    }
    *ABitmap = result;
}

void DrawEllipsisGlyph(const QRect &ARect, QPainter *ACanvas)
{
    VX_ASSERT(ACanvas);
    const int w = ARect.width();
    const int h = ARect.height();
    // Three squares with two gaps of the same size make 5 * s: a 12x20 rectangle at the origin has
    // s = 3, x = 5 and squares at y = 3, 9 and 15.
    const int s = w / 4;
    const int x = ARect.left() + w / 2 - s / 2;
    const int y0 = ARect.top() + h / 2 - (5 * s) / 2;
    const QColor window = vxColor(clWindow);
    const QColor shadow = vxColor(clBtnShadow);
    ACanvas->save();
    for (int i = 0; i < 3; ++i) {
        const int y = y0 + 2 * s * i;
        // Light square first, so the shadow one covers all but its right and bottom edge.
        ACanvas->fillRect(QRect(x + 1, y + 1, s, s), window);
        ACanvas->fillRect(QRect(x, y, s, s), shadow);
    }
    ACanvas->restore();
}

// --- shell --------------------------------------------------------------------------

int ShellOpen(const QString &AFileName)
{
    if (AFileName.isEmpty())
        return 2;
    // A scheme of one letter is a drive ("C:"), not a URL.
    const QUrl asUrl(AFileName, QUrl::StrictMode);
    QUrl url;
    if (asUrl.isValid() && asUrl.scheme().size() > 1) {
        url = asUrl;
    } else {
        const QFileInfo info(AFileName);
        if (!info.exists())
            return 2;
        // A file URL needs an absolute path, so a relative name is resolved against the current
        // directory.
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    // openUrl answers only yes or no, so one fixed value on each side of 32 stands for it.
    return QDesktopServices::openUrl(url) ? 33 : 31;
}
