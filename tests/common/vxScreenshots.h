#pragma once
// Saves a picture of a widget for a person to look at:
// <build folder>/screenshots/<name>.png.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#ifndef VXQB_BINARY_DIR
#define VXQB_BINARY_DIR "."
#endif

inline bool vxSaveScreenshot(QWidget *AWidget, const QString &AName)
{
    const QString dir = QStringLiteral(VXQB_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return AWidget->grab().save(dir + QLatin1Char('/') + AName + QStringLiteral(".png"));
}
