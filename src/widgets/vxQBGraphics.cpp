#include "widgets/vxQBGraphics.h"

#include "model/vxQueryBuilderOptions.h"
#include "platform/Resources.h"

#include <QDesktopServices>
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
    const qint64 product = qint64(A) * qint64(B);
    const qint64 divisor = C;
    qint64 quotient = product / divisor;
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
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColor vxTColor(const QColor &AColor)
{
    if (!AColor.isValid())
        return clNone;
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
    QImage image;
    const QString path = ResourcePath(BitmapResourceType, AResName);
    if (!path.isEmpty()) {
        image.load(path);
        if (image.isNull())
            throw EResNotFound(QStringLiteral("Resource %1 is not a readable bitmap").arg(AResName));
    } else {
        const auto found = BitmapDrawings().constFind(AResName.toUpper());
        if (found == BitmapDrawings().constEnd())
            throw EResNotFound(QStringLiteral("Resource %1 not found").arg(AResName));
        image = QImage(found->Size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        found->Painter(painter, image.rect());
    }
    if (ATransparent && !image.hasAlphaChannel() && !image.isNull()) {
        // The bottom-left pixel names the transparent colour.
        const QRgb key = image.pixel(0, image.height() - 1);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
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
    const QImage::Format format = source.isNull() ? QImage::Format_RGB32 : source.format();
    QImage result(qMax(AWidth, 0), qMax(AHeight, 0), format);
    if (result.isNull()) {
        *ABitmap = result;
        return;
    }
    result.fill(AColor);
    const int w = source.width();
    const int h = source.height();
    if (w > 0 && h > 0) {
        QRect target;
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
    const int s = w / 4;
    const int x = ARect.left() + w / 2 - s / 2;
    const int y0 = ARect.top() + h / 2 - (5 * s) / 2;
    const QColor window = vxColor(clWindow);
    const QColor shadow = vxColor(clBtnShadow);
    ACanvas->save();
    for (int i = 0; i < 3; ++i) {
        const int y = y0 + 2 * s * i;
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
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    return QDesktopServices::openUrl(url) ? 33 : 31;
}
