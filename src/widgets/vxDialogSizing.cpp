/*
 * Derives minimum and initial sizes from design sizes scaled to the screen and from what the
 * layouts need, taking the larger in each direction. vxFitDialog() does this once per call, while
 * vxKeepMinimum() leaves a child object on the widget that repeats it when certain events arrive.
 */
#include "widgets/vxDialogSizing.h"

#include "widgets/vxQBGraphics.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace {

// A part that is zero or negative becomes 0 and so drops out of expandedTo(); the default QSize(),
// which is -1 x -1, therefore asks for nothing.
QSize Scaled(const QSize &ASize)
{
    return QSize(ASize.width() > 0 ? ScaleByDPI(ASize.width()) : 0,
                 ASize.height() > 0 ? ScaleByDPI(ASize.height()) : 0);
}

// Re-applies a minimum whenever the widget's layout is asked for again.
class TvxMinimumKeeper : public QObject
{
public:
    TvxMinimumKeeper(QWidget *AWidget, const QSize &AMinimum) : QObject(AWidget), fWidget(AWidget), fMinimum(AMinimum)
    {
        AWidget->installEventFilter(this);
        Apply();
    }

    void Apply()
    {
        QSize minimum = Scaled(fMinimum);
        if (QLayout *layout = fWidget->layout())
            minimum = minimum.expandedTo(layout->totalMinimumSize());
        // Setting a minimum can itself lead to a new layout request, so an unchanged value is not
        // written again.
        if (fWidget->minimumSize() != minimum)
            fWidget->setMinimumSize(minimum);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched == fWidget) {
            switch (AEvent->type()) {
            case QEvent::LayoutRequest:
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::Polish:
                Apply();
                break;
            default:
                break;
            }
        }
        // The event is only observed; the widget must still handle it.
        return false;
    }

private:
    QWidget *fWidget;
    QSize fMinimum;
};

} // namespace

void vxKeepMinimum(QWidget *AWidget, const QSize &AMinimum)
{
    if (!AWidget)
        return;
    // One keeper a widget: a new minimum replaces the old one.
    const QString name = QStringLiteral("vxMinimumKeeper");
    // Direct children only, or the search could delete the keeper of a nested widget.
    delete AWidget->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    auto *keeper = new TvxMinimumKeeper(AWidget, AMinimum);
    keeper->setObjectName(name);
}

void vxFitDialog(QWidget *ADialog, const QSize &AMinimum, const QSize &APreferred)
{
    if (!ADialog)
        return;
    QLayout *layout = ADialog->layout();
    if (!layout) {
        ADialog->setMinimumSize(Scaled(AMinimum));
        ADialog->resize(ADialog->size().expandedTo(Scaled(APreferred)).expandedTo(Scaled(AMinimum)));
        return;
    }
    // Drops cached sizes first, so that texts set just before the call are measured.
    layout->invalidate();
    layout->activate();
    QSize minimum = layout->totalMinimumSize().expandedTo(Scaled(AMinimum));
    if (layout->hasHeightForWidth())
        minimum.setHeight(std::max(minimum.height(), layout->totalHeightForWidth(minimum.width())));
    // The height is worked out again for the final width, because wrapped text needs a different
    // height there than at the minimum width.
    QSize size = layout->totalSizeHint().expandedTo(Scaled(APreferred)).expandedTo(minimum);
    if (layout->hasHeightForWidth())
        size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
    ADialog->setMinimumSize(minimum);
    ADialog->resize(size);
}
