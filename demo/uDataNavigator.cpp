/*
 * Draws five button pictures, builds a row of tool buttons from them and moves a table's current
 * row when one is clicked. The arrays of picture names, object names and hints are indexed by
 * TNavigateBtn, so they must keep its order. A click goes to BtnClick, which sets the grid's
 * current cell. The grid's currentCellChanged signal and direct calls both lead to UpdateButtons,
 * which works out the enabled states afresh from the grid.
 */
#include "demo/uDataNavigator.h"

#include "core/vxQBTexts.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>

namespace {

const char *const kImages[] = {"DBN_FIRST", "DBN_PRIOR", "DBN_NEXT", "DBN_LAST", "DBN_REFRESH"};

// The buttons' pictures, drawn on a 16 x 16 grid at whatever scale is asked.
void RegisterImages()
{
    // The five pictures are registered together, so finding the first one means a later navigator
    // has nothing to add.
    if (BitmapResourceExists(QLatin1String(kImages[0])))
        return;
    // The returned painter holds its own copy of AShape, because it is called after RegisterImages
    // has returned.
    auto draw = [](std::function<void(QPainter &)> AShape) {
        return [AShape](QPainter &APainter, const QRect &ARect) {
            APainter.save();
            // Source mode makes the fill replace old pixels with transparent ones; under
            // SourceOver a transparent fill would change nothing.
            APainter.setCompositionMode(QPainter::CompositionMode_Source);
            APainter.fillRect(ARect, Qt::transparent);
            APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            APainter.setRenderHint(QPainter::Antialiasing);
            APainter.translate(ARect.topLeft());
            // For a 32 x 32 rectangle the scale is 2, so grid point (8, 3) lands 16 right and 6
            // down from the corner.
            APainter.scale(ARect.width() / 16.0, ARect.height() / 16.0);
            APainter.setPen(Qt::NoPen);
            APainter.setBrush(QColor(0x2f, 0x4f, 0x7f));
            AShape(APainter);
            APainter.restore();
        };
    };
    auto left = [](QPainter &APainter, qreal AX) {
        APainter.drawPolygon(QPolygonF({QPointF(AX, 8), QPointF(AX + 6, 3), QPointF(AX + 6, 13)}));
    };
    auto right = [](QPainter &APainter, qreal AX) {
        APainter.drawPolygon(QPolygonF({QPointF(AX + 6, 8), QPointF(AX, 3), QPointF(AX, 13)}));
    };
    const QSize size(16, 16);
    RegisterBitmapResource(QLatin1String(kImages[0]), size, draw([left](QPainter &P) {
                               P.drawRect(QRectF(3, 3, 2, 10));
                               left(P, 6);
                           }));
    RegisterBitmapResource(QLatin1String(kImages[1]), size, draw([left](QPainter &P) { left(P, 5); }));
    RegisterBitmapResource(QLatin1String(kImages[2]), size, draw([right](QPainter &P) { right(P, 5); }));
    RegisterBitmapResource(QLatin1String(kImages[3]), size, draw([right](QPainter &P) {
                               right(P, 4);
                               P.drawRect(QRectF(11, 3, 2, 10));
                           }));
    RegisterBitmapResource(QLatin1String(kImages[4]), size, draw([](QPainter &P) {
                               // Three quarters of a circle with an arrow head at its open end.
                               QPen pen(P.brush().color(), 1.8);
                               pen.setCapStyle(Qt::FlatCap);
                               P.setPen(pen);
                               // The pen has already taken its colour from this brush, so the
                               // brush can be cleared only now.
                               P.setBrush(Qt::NoBrush);
                               // Angles are in sixteenths of a degree: the arc starts at twelve
                               // o'clock, (8, 3), and runs counterclockwise to three o'clock,
                               // leaving the top right quarter open.
                               P.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
                               P.setPen(Qt::NoPen);
                               P.setBrush(QColor(0x2f, 0x4f, 0x7f));
                               P.drawPolygon(QPolygonF({QPointF(8, 0.8), QPointF(12.2, 3), QPointF(8, 5.2)}));
                           }));
}

} // namespace

TDataNavigator::TDataNavigator(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("DBNavigator"));
    RegisterImages();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    static const char *const names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbRefresh"};
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(names[i]));
        button->setAutoRaise(true);
        button->setIcon(vxBitmapIcon(QLatin1String(kImages[i])));
        button->setIconSize(QSize(16, 16));
        const auto which = static_cast<TNavigateBtn>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { vxGuardEvent([&] { BtnClick(which); }); });
        layout->addWidget(button);
        fButtons[i] = button;
    }
    // Localize and UpdateButtons use all five button pointers, so they must follow the loop.
    Localize();
    UpdateButtons();
}

void TDataNavigator::Localize()
{
    const QString hints[] = {
        VXQB_TEXT("TDataNavigator", "First", "First record"), VXQB_TEXT("TDataNavigator", "Prior", "Prior record"),
        VXQB_TEXT("TDataNavigator", "Next", "Next record"), VXQB_TEXT("TDataNavigator", "Last", "Last record"),
        VXQB_TEXT("TDataNavigator", "Refresh", "Refresh data")};
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        fButtons[i]->setToolTip(hints[i]);
        // The buttons show only an icon, so the hint also serves as the name for screen readers.
        fButtons[i]->setAccessibleName(hints[i]);
    }
}

void TDataNavigator::SetGrid(QTableWidget *AGrid)
{
    // Dropping the old connections stops a former grid from driving the buttons, and setting the
    // same grid twice does not connect it twice.
    if (fGrid)
        disconnect(fGrid, nullptr, this, nullptr);
    fGrid = AGrid;
    if (fGrid)
        connect(fGrid, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void TDataNavigator::SetActive(bool AValue)
{
    fActive = AValue;
    UpdateButtons();
}

// Rows added or removed without a change of current cell send no signal here, so the owner has to
// call this itself.
void TDataNavigator::UpdateButtons()
{
    const bool active = fActive && fGrid;
    const int count = active ? fGrid->rowCount() : 0;
    const int row = active ? fGrid->currentRow() : -1;
    const bool bof = count == 0 || row <= 0;
    // With 5 rows, row 0 turns off First and Prior, row 4 Next and Last. A current row of -1 turns
    // off all four.
    const bool eof = count == 0 || row < 0 || row >= count - 1;
    fButtons[nbFirst]->setEnabled(active && !bof);
    fButtons[nbPrior]->setEnabled(active && !bof);
    fButtons[nbNext]->setEnabled(active && !eof);
    fButtons[nbLast]->setEnabled(active && !eof);
    fButtons[nbRefresh]->setEnabled(active);
}

void TDataNavigator::BtnClick(TNavigateBtn AButton)
{
    if (!fActive || !fGrid)
        return;
    if (AButton == nbRefresh) {
        // The position is read before OnRefresh, which may refill the grid and lose it.
        const int row = fGrid->currentRow();
        const int column = qMax(0, fGrid->currentColumn());
        if (OnRefresh)
            OnRefresh();
        // Row 7 becomes row 4 when only 5 rows come back, and -1 becomes 0.
        if (fGrid->rowCount() > 0)
            fGrid->setCurrentCell(qBound(0, row, fGrid->rowCount() - 1), qMin(column, fGrid->columnCount() - 1));
        UpdateButtons();
        return;
    }
    const int count = fGrid->rowCount();
    if (count == 0)
        return;
    const int row = fGrid->currentRow();
    int target = row;
    switch (AButton) {
    case nbFirst: target = 0; break;
    case nbPrior: target = qMax(0, row - 1); break;
    // With no current row (-1), Prior and Next both give row 0.
    case nbNext: target = qMin(count - 1, row + 1); break;
    case nbLast: target = count - 1; break;
    default: break;
    }
    fGrid->setCurrentCell(target, qMax(0, fGrid->currentColumn()));
    fGrid->scrollToItem(fGrid->item(target, qMax(0, fGrid->currentColumn())));
    UpdateButtons();
}
