#include "demo/fuZKDForms.h"

#include "builder/vxQBControls.h"

#include "core/vxQBLocalizer.h"
#include "model/vxQueryBuilderOptions.h"
#include "widgets/vxDialogSizing.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace zkddemo {

QPushButton *NewButton(QWidget *AParent, const QString &AName)
{
    auto *button = new QPushButton(AParent);
    button->setObjectName(AName);
    button->setMinimumWidth(ScaleByDPI(75));
    return button;
}

QLabel *NewNote(QWidget *AParent, const QString &AName)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setWordWrap(true);
    return label;
}

QWidget *NewButtonRow(QWidget *AParent, const QString &AName, const QList<QPushButton *> &ALeading,
                      const QList<QPushButton *> &ATrailing)
{
    auto *row = new QWidget(AParent);
    row->setObjectName(AName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : ALeading) {
        button->setParent(row);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    for (QPushButton *button : ATrailing) {
        button->setParent(row);
        layout->addWidget(button);
    }
    return row;
}

void ApplyReadingDirection(QWidget *AForm, const TvxQBLocalizerBase *ALocalizer)
{
    AForm->setLayoutDirection(ALocalizer ? ALocalizer->LayoutDirection() : Qt::LeftToRight);
}

void FitDialogToTexts(QWidget *ADialog, const QSize &AMinimum, const QSize &APreferred)
{
    // A hidden dialog, or a hidden page of it, postpones its layouts until it
    // is shown, and meanwhile answers with the sizes of its former texts (a
    // tab widget, which has no layout of its own, with its former tab bar):
    // every part is asked again, the innermost first.
    const QList<QWidget *> widgets = ADialog->findChildren<QWidget *>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        if (QLayout *layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
        }
        (*it)->updateGeometry();
    }
    vxFitDialog(ADialog, AMinimum, APreferred);
    // The title is shown whole in the title bar, as far as the screen allows.
    const int title = TitleBarWidth(ADialog->windowTitle());
    if (ADialog->minimumWidth() < title) {
        const QScreen *screen = ADialog->screen();
        const int most = screen ? screen->availableGeometry().width() * 9 / 10 : title;
        const int width = std::min(title, most);
        if (ADialog->minimumWidth() < width) {
            ADialog->setMinimumWidth(width);
            if (ADialog->width() < width)
                ADialog->resize(width, ADialog->height());
        }
    }
}

int TitleBarWidth(const QString &ATitle)
{
    if (ATitle.isEmpty())
        return 0;
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Window managers draw titles up to a fifth larger than the application
    // font; the icon and up to three buttons are squares of the bar's height.
    const int bar = metrics.height() * 7 / 4;
    return metrics.horizontalAdvance(ATitle) * 6 / 5 + 4 * bar + 2 * metrics.averageCharWidth();
}

namespace {

// Fits each window the first time it is shown.
class TScreenFit : public QObject
{
public:
    explicit TScreenFit(QObject *AParent) : QObject(AParent) { setObjectName(QStringLiteral("zkdScreenFit")); }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() != QEvent::Show || !AWatched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(AWatched);
        if (!widget->isWindow())
            return false;
        const Qt::WindowType type = widget->windowType();
        if (type != Qt::Window && type != Qt::Dialog)
            return false;
        if (widget->property(kFitted).toBool())
            return false;
        widget->setProperty(kFitted, true);
        FitToScreen(widget);
        return false;
    }

private:
    static constexpr const char *kFitted = "zkdScreenFitted";
};

QPointer<TScreenFit> gScreenFit;

} // namespace

namespace {

// The application's style with a readable outline over each check box.
class TReadableCheckBoxStyle : public QProxyStyle
{
public:
    explicit TReadableCheckBoxStyle(QStyle *ABase) : QProxyStyle(ABase) {}

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                       const QWidget *AWidget) const override
    {
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
        if (!AOption || !APainter || (AElement != PE_IndicatorCheckBox && AElement != PE_IndicatorItemViewItemCheck))
            return;
        APainter->save();
        APainter->setRenderHint(QPainter::Antialiasing, false);
        APainter->setPen(QPen(CheckBoxOutlineColor(AOption->palette), 1));
        APainter->setBrush(Qt::NoBrush);
        APainter->drawRect(QRectF(AOption->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        APainter->restore();
    }
};

} // namespace

void InstallReadableCheckBoxes()
{
    if (!qApp || dynamic_cast<TReadableCheckBoxStyle *>(QApplication::style()))
        return;
    // The proxy takes the application's style over; the application keeps
    // the proxy.
    QApplication::setStyle(new TReadableCheckBoxStyle(QApplication::style()));
}

void InstallScreenFit()
{
    if (gScreenFit || !qApp)
        return;
    gScreenFit = new TScreenFit(qApp);
    qApp->installEventFilter(gScreenFit);
}

void RemoveScreenFit()
{
    delete gScreenFit.data();
}

void FitToScreen(QWidget *AWindow)
{
    if (!AWindow || !AWindow->isWindow())
        return;
    const QScreen *screen = AWindow->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame the window system draws around it (known once it has one).
    QSize frame = AWindow->frameGeometry().size() - AWindow->geometry().size();
    if (frame.width() < 0 || frame.height() < 0)
        frame = QSize(0, 0);
    // Never below what its layout needs: texts cut in half are worse than a
    // window that reaches past the screen's edge, which the person can move.
    const QSize needed = AWindow->layout() ? AWindow->minimumSizeHint() : QSize(1, 1);
    const QSize most = (available.size() - frame).expandedTo(needed).expandedTo(QSize(1, 1));
    QSize minimum = AWindow->minimumSize();
    if (minimum.width() > most.width() || minimum.height() > most.height())
        AWindow->setMinimumSize(minimum.boundedTo(most));
    if (AWindow->width() > most.width() || AWindow->height() > most.height())
        AWindow->resize(AWindow->size().boundedTo(most));
    // Then inside the area, its frame included.
    const QRect outer(AWindow->pos(), AWindow->size() + frame);
    QPoint at = outer.topLeft();
    if (outer.right() > available.right())
        at.setX(available.right() + 1 - outer.width());
    if (outer.bottom() > available.bottom())
        at.setY(available.bottom() + 1 - outer.height());
    at.setX(std::max(at.x(), available.left()));
    at.setY(std::max(at.y(), available.top()));
    if (at != outer.topLeft())
        AWindow->move(at);
}

} // namespace zkddemo
