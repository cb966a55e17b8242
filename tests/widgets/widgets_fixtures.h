#pragma once
// Small helpers of the common widget tests.

#include <QList>
#include <QObject>
#include <QUrl>

// Records the URLs the desktop services hand to it (QDesktopServices::setUrlHandler).
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;

public Q_SLOTS:
    void open(const QUrl &AUrl) { Opened.append(AUrl); }
};
