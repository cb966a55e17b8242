#include "builder/vxQBUnitServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

#include "core/vxQBTexts.h"
#include "widgets/vxQBGraphics.h"

#ifndef VXQB_VERSION_TEXT
#define VXQB_VERSION_TEXT "0.1"
#endif

namespace {
int gWaitCursorDepth = 0;
}

void BeginWaitCursor()
{
    if (gWaitCursorDepth == 0)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++gWaitCursorDepth;
}

void EndWaitCursor()
{
    if (gWaitCursorDepth <= 0)
        return;
    if (--gWaitCursorDepth == 0)
        QApplication::restoreOverrideCursor();
}

int WaitCursorDepth()
{
    return gWaitCursorDepth;
}

QRect ClientToScreenRect(const QRect &ARect, const QPoint &APoint)
{
    return ARect.translated(APoint);
}

QRect ScreenToClientRect(const QRect &ARect, const QPoint &APoint)
{
    return ARect.translated(-APoint);
}

QPixmap SplitGlyphStrip(const QPixmap &ASource, int ACount, int ACellWidth, int ACellHeight)
{
    if (ACount < 1 || ACellWidth < 1 || ACellHeight < 1)
        return QPixmap();
    QPixmap result(ACount * ACellWidth, ACellHeight);
    result.fill(Qt::transparent);
    const int glyphWidth = ASource.width() / ACount;
    const int glyphHeight = ASource.height();
    if (glyphWidth < 1 || glyphHeight < 1)
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < ACount; ++i) {
        const QPixmap glyph = ASource.copy(i * glyphWidth, 0, glyphWidth, glyphHeight);
        // Fit keeping the proportions, centred in the cell.
        const double scale = std::min(double(ACellWidth) / glyphWidth, double(ACellHeight) / glyphHeight);
        const int w = std::max(1, int(glyphWidth * scale));
        const int h = std::max(1, int(glyphHeight * scale));
        const QRect target(i * ACellWidth + (ACellWidth - w) / 2, (ACellHeight - h) / 2, w, h);
        painter.drawPixmap(target, glyph);
    }
    return result;
}

bool IsActiveControlWithin(const QWidget *AControl)
{
    if (!AControl)
        return false;
    const QWidget *form = AControl->window();
    // A window embedded in another one: the outer window holds the focus.
    while (form && form->parentWidget())
        form = form->parentWidget()->window();
    const QWidget *focus = form ? form->focusWidget() : nullptr;
    if (!focus && form && form->isActiveWindow())
        focus = QApplication::focusWidget();
    return focus && (focus == AControl || AControl->isAncestorOf(focus));
}

void RemovePendingMessage(QObject *AReceiver, int AEventType)
{
    if (AReceiver)
        QCoreApplication::removePostedEvents(AReceiver, AEventType);
}

bool HasUnicodeText(const QMimeData *AData)
{
    return AData && AData->hasText();
}

// ---------------------------------------------------------------------------
// About box

namespace {

const char *const kMakerAddress = "https://zentiq.dev";
const char *const kSupportAddress = "mailto:support@zentiq.dev";

// A label whose caption is an address; a click opens it.
class TvxLinkLabel : public QLabel
{
public:
    TvxLinkLabel(const QString &AText, QWidget *AParent) : QLabel(AText, AParent)
    {
        setCursor(Qt::PointingHandCursor);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        setPalette(pal);
    }

protected:
    void mousePressEvent(QMouseEvent *) override { ShellOpen(text()); }
};

class TfVxQBAboutForm : public QDialog
{
public:
    explicit TfVxQBAboutForm(QWidget *AParent) : QDialog(AParent)
    {
        setWindowTitle(VXQB_MSG("vxQBAboutCaption", "About Zentiq"));
        setFixedSize(358, 215);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);

        auto *title = new QLabel(QStringLiteral("Zentiq"), this);
        QFont titleFont(QStringLiteral("Tahoma"));
        titleFont.setPixelSize(16);
        titleFont.setBold(true);
        title->setFont(titleFont);
        title->setGeometry(24, 20, 300, 24);

        auto *versionLabel = new QLabel(VXQB_MSG("vxQBAboutVersion", "Version:"), this);
        versionLabel->setGeometry(24, 60, 80, 18);
        auto *version = new QLabel(QCoreApplication::applicationVersion().isEmpty()
                                       ? QStringLiteral(VXQB_VERSION_TEXT)
                                       : QCoreApplication::applicationVersion(),
                                   this);
        version->setGeometry(110, 60, 200, 18);

        auto *web = new TvxLinkLabel(QString::fromLatin1(kMakerAddress), this);
        web->setGeometry(24, 90, 300, 18);
        auto *supportLabel = new QLabel(VXQB_MSG("vxQBAboutSupport", "Support:"), this);
        supportLabel->setGeometry(24, 114, 80, 18);
        auto *support = new TvxLinkLabel(QString::fromLatin1(kSupportAddress), this);
        support->setGeometry(110, 114, 230, 18);

        auto *close = new QPushButton(VXQB_MSG("vxQBAboutClose", "Close"), this);
        close->setDefault(true);
        close->setGeometry(358 - 24 - 90, 215 - 20 - 26, 90, 26);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

void ShowAboutBox(QWidget *AParent)
{
    TfVxQBAboutForm form(AParent);
    form.exec();
}
