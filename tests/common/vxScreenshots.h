#pragma once
// Screenshots of widget tests, for a person to look at what a change did:
// vxSaveScreenshot(widget, "builder_empty") writes the widget as it is drawn
// now to <build dir>/screenshots/builder_empty.png.

#include "common/test_paths.h"
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QWidget>

// The folder the screenshots go to.
inline QString vxScreenshotsDir()
{
    return vxqbtest::ScreenshotsDir();
}

// The file a screenshot of that name is saved to.
inline QString vxScreenshotPath(const QString &name)
{
    return QDir(vxScreenshotsDir()).filePath(name + QStringLiteral(".png"));
}

// Saves the widget's current look (QWidget::grab) as <name>.png; an earlier file
// of that name is replaced. A name may hold a folder ("scale2/builder"). The
// file is written beside its place and renamed into it, so a test program
// reading it while another one saves it sees a whole image.
inline void vxSaveScreenshot(QWidget *widget, const QString &name)
{
    const QString path = vxScreenshotPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && widget->grab().save(&file, "PNG"))
        file.commit();
}

// The screenshot run at twice the pixel ratio (a test program started with
// QT_SCALE_FACTOR=2, tests named *Scale2*): true there; elsewhere such a test
// skips, saying where it runs.
inline bool vxIsScale2Run()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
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
