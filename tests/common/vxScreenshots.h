#pragma once
// Screenshots of widget tests, for a person to look at what a change did:
// vxSaveScreenshot(widget, "builder_empty") writes the widget as it is drawn
// now to <build dir>/screenshots/builder_empty.png.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QWidget>

#ifndef VXQB_SCREENSHOTS_DIR
#error "VXQB_SCREENSHOTS_DIR is set by the widget tests' build (tests/CMakeLists.txt)"
#endif

// The folder the screenshots go to.
inline QString vxScreenshotsDir()
{
    return QStringLiteral(VXQB_SCREENSHOTS_DIR);
}

// The file a screenshot of that name is saved to.
inline QString vxScreenshotPath(const QString &name)
{
    return QDir(vxScreenshotsDir()).filePath(name + QStringLiteral(".png"));
}

// Saves the widget's current look (QWidget::grab) as <name>.png; an earlier file
// of that name is replaced.
inline void vxSaveScreenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(vxScreenshotsDir());
    widget->grab().save(vxScreenshotPath(name), "PNG");
}

// The number of distinct colours of an image, up to ALimit: a frame with text
// on it has many (anti-aliased glyphs), an empty one a handful.
inline int vxDistinctColors(const QImage &image, int limit = 64)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colors;
    for (int y = 0; y < rgb.height() && colors.size() < limit; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width() && colors.size() < limit; ++x)
            colors.insert(line[x]);
    }
    return int(colors.size());
}
