/*
 * Backs the query builder with free functions for cursor nesting, rectangle shifting, glyph
 * scaling, focus tests and name comparison, and with a small modal about box. The functions stand
 * apart from each other, except that the wait-cursor trio shares one depth counter. The about box
 * is built whole in its constructor and run by ShowAboutBox; its two links are made by LinkLabel,
 * which passes a click on to ShellOpen.
 */
#include "builder/vxQBUnitServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "widgets/vxDialogSizing.h"
#include "widgets/vxQBGraphics.h"

#ifndef VXQB_VERSION_TEXT
#define VXQB_VERSION_TEXT "0.1"
#endif

namespace {
// Begin calls not yet ended. Qt's override cursor is pushed on the step 0 to 1 and popped on the
// step 1 to 0, so nesting never stacks a second cursor.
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
    // Without this an unmatched call would take the depth below zero, and the next BeginWaitCursor
    // would not see 0 and would show no cursor.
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

// Example: a 64x16 source with 4 glyphs and 20x24 cells gives 16x16 glyphs, scale min(1.25, 1.5) =
// 1.25, so each is drawn 20x20 at y = 2 in an 80x24 strip.
QPixmap SplitGlyphStrip(const QPixmap &ASource, int ACount, int ACellWidth, int ACellHeight)
{
    if (ACount < 1 || ACellWidth < 1 || ACellHeight < 1)
        return QPixmap();
    QPixmap result(ACount * ACellWidth, ACellHeight);
    result.fill(Qt::transparent);
    // Integer division: a 50 pixel strip of 4 glyphs gives 12 each, and the last 2 columns are not
    // used.
    const int glyphWidth = ASource.width() / ACount;
    const int glyphHeight = ASource.height();
    // A null or too narrow source still yields a strip of the full size, only transparent.
    if (glyphWidth < 1 || glyphHeight < 1)
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < ACount; ++i) {
        const QPixmap glyph = ASource.copy(i * glyphWidth, 0, glyphWidth, glyphHeight);
        // Fit keeping the proportions, centred in the cell.
        const double scale = std::min(double(ACellWidth) / glyphWidth, double(ACellHeight) / glyphHeight);
        // A strongly shrunk glyph keeps at least one pixel in each direction.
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
    // The window may have no focus child recorded; while it is active, the application's focus
    // widget decides instead.
    if (!focus && form && form->isActiveWindow())
        focus = QApplication::focusWidget();
    return focus && (focus == AControl || AControl->isAncestorOf(focus));
}

void RemovePendingMessage(QObject *AReceiver, int AEventType)
{
    // Qt takes a null receiver to mean the events of all objects, so null must stop here.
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
const char *const kSupportAddress = "support@zentiq.dev";

// A label showing AText as a link to AUrl; a click (or Enter on it) opens
// the address through the shell.
QLabel *LinkLabel(const QString &AText, const QString &AUrl, QWidget *AParent)
{
    // Both texts are escaped because the label parses them as HTML; the two-argument arg() fills
    // both places in one pass, so a "%2" inside the address stays as it is.
    auto *label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(AUrl.toHtmlEscaped(), AText.toHtmlEscaped()),
                             AParent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this on, QLabel would open the link itself and not emit linkActivated, and the lambda
    // would not run.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &ALink) { ShellOpen(ALink); });
    return label;
}

} // namespace

TfVxQBAboutForm::TfVxQBAboutForm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("TfVxQBAboutForm"));
    setWindowTitle(VXQB_MSG("vxQBAboutCaption", "About Zentiq"));
    setAutoFillBackground(true);
    // Fixed colours keep the box black on white whatever the desktop theme is.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto *title = new QLabel(QStringLiteral("Zentiq"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *versionLabel = new QLabel(VXQB_MSG("vxQBAboutVersion", "Version:"), this);
    versionLabel->setObjectName(QStringLiteral("lblVersionCaption"));
    // The host application's own version wins; the built-in text serves when none was set.
    auto *version = new QLabel(QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(VXQB_VERSION_TEXT)
                                                                               : QCoreApplication::applicationVersion(),
                               this);
    version->setObjectName(QStringLiteral("lblVersion"));
    const QString web = QString::fromLatin1(kMakerAddress);
    auto *webLink = LinkLabel(QString(web).remove(QStringLiteral("https://")), web, this);
    webLink->setObjectName(QStringLiteral("lblWeb"));
    auto *supportLabel = new QLabel(VXQB_MSG("vxQBAboutSupport", "Support:"), this);
    supportLabel->setObjectName(QStringLiteral("lblSupportCaption"));
    const QString support = QString::fromLatin1(kSupportAddress);
    auto *supportLink = LinkLabel(support, QStringLiteral("mailto:") + support, this);
    supportLink->setObjectName(QStringLiteral("lblSupport"));

    auto *buttons = new QDialogButtonBox(this);
    // AcceptRole makes the button emit accepted(), which ends exec() through accept().
    auto *close = buttons->addButton(VXQB_MSG("vxQBAboutClose", "Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(title);
    layout->addSpacing(16);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(versionLabel, 0, 0);
    grid->addWidget(version, 0, 1);
    grid->addWidget(webLink, 1, 0, 1, 2);
    grid->addWidget(supportLabel, 2, 0);
    grid->addWidget(supportLink, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    vxFitDialog(this, QSize(358, 215), QSize(358, 215));
}

void ShowAboutBox(QWidget *AParent)
{
    TfVxQBAboutForm form(AParent);
    form.exec();
}

int CompareFirstTokens(TSQLQualifiedName *A, TSQLQualifiedName *B)
{
    const auto first = [](TSQLQualifiedName *AName) {
        TastToken *token = AName && AName->Count() > 0 ? AName->Items(0) : nullptr;
        return token ? token->Token() : QString();
    };
    // A null and an empty QString compare equal, so a missing name ties with an empty token.
    const int result = first(A).compare(first(B), Qt::CaseSensitive);
    // QString::compare promises only the sign, so the result is reduced to -1, 0 or 1.
    return result > 0 ? 1 : result < 0 ? -1 : 0;
}
