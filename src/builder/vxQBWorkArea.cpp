#include "builder/vxQBWorkArea.h"

#include <QEvent>
#include <QPainter>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQueryBuilder.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

TvxQueryBuilderWorkArea::TvxQueryBuilderWorkArea(TvxUnionSubQuery *AUnionSubQuery, TvxQueryBuilder *AQueryBuilder,
                                                 QWidget *AParent)
    : TvxDesignAreaBase(AParent), fUnionSubQuery(AUnionSubQuery), fQueryBuilder(AQueryBuilder)
{
    setObjectName(QStringLiteral("WorkArea"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
}

bool TvxQueryBuilderWorkArea::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == viewport() && AEvent->type() == QEvent::Paint) {
        QPainter painter(viewport());
        vxGuardEvent([&] { PaintBackground(painter, viewport()->rect()); });
        return true;
    }
    return TvxDesignAreaBase::eventFilter(AWatched, AEvent);
}

void TvxQueryBuilderWorkArea::PaintBackground(QPainter &APainter, const QRect &ARect)
{
    // A picture of the host's, else the built-in ground of the chosen shade
    // over the background colour.
    const TvxQueryBuilderCore *core = fQueryBuilder->Core();
    const QColor ground = vxColor(core->BkColor());
    APainter.fillRect(ARect, ground.isValid() ? ground : palette().color(QPalette::Base));
    QPixmap picture = core->BkImage().value<QPixmap>();
    if (picture.isNull())
        picture = QPixmap::fromImage(core->BkImage().value<QImage>());
    if (picture.isNull()) {
        switch (core->BkImageDarkness()) {
        case bgidLight:
            picture = vxQBBitmap(QStringLiteral("VXQBBGLIGHT"));
            break;
        case bgidDark:
            picture = vxQBBitmap(QStringLiteral("VXQBBGDARK"));
            break;
        default:
            return; // the white ground is the background colour itself
        }
        APainter.drawTiledPixmap(ARect, picture);
        return;
    }
    if (core->BkImagePos() == bkipTile)
        APainter.drawTiledPixmap(ARect, picture);
    else
        APainter.drawPixmap(0, 0, picture);
}
