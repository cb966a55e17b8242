/*
 * Shows, moves and blinks the caret on the view. Place decides whether it exists, Paint inverts
 * its rectangle during the shown phase, and Blink flips the phase and asks for a repaint, so
 * drawing itself happens in the view's paint pass. Rect is computed from the current position and
 * height, so a resize or move of an existing caret invalidates once with the old values and once
 * with the new.
 */
#include "editor/widgets/vxTextEditorCaret.h"

#include "widgets/vxQBGraphics.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QWidget>

TvxTextEditorCaret::TvxTextEditorCaret(QWidget *AView) : QObject(AView), fView(AView)
{
    connect(&fBlinkTimer, &QTimer::timeout, this, &TvxTextEditorCaret::Blink);
}

int TvxTextEditorCaret::Width() const
{
    return std::max(ScaleByDPI(2, fView ? fView->logicalDpiX() : 96), 1);
}

void TvxTextEditorCaret::SetFontHeight(int AFontHeight)
{
    const int height = std::max(AFontHeight - 1, 1);
    if (height == fHeight)
        return;
    // Recreated with the new size.
    Invalidate();
    fHeight = height;
    Invalidate();
}

QPoint TvxTextEditorCaret::ScreenPosition(const QPoint &APoint) const
{
    return QPoint(APoint.x() - Width() / 2, APoint.y());
}

void TvxTextEditorCaret::Place(const QPoint &APoint, bool AAllowed, const QRect &ATextArea)
{
    const QPoint position = ScreenPosition(APoint);
    const bool inside = position.x() >= ATextArea.left() && position.x() <= ATextArea.right()
        && position.y() >= ATextArea.top() && position.y() <= ATextArea.bottom();
    if (!AAllowed || !inside) {
        fCurrentPos = position;
        Dispose();
        return;
    }
    if (fCreated && position == fCurrentPos)
        return;  // unchanged: the blink goes on
    Invalidate();
    fCurrentPos = position;
    fCreated = true;
    // Every move starts in the shown phase.
    fPhaseOn = true;
    // The flash time covers a whole on-and-off cycle, so each phase gets half: 1060 ms gives a 530
    // ms timer. Zero or less means no blinking, and the caret stays shown.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        fBlinkTimer.start(flash / 2);
    else
        fBlinkTimer.stop();
    Invalidate();
}

void TvxTextEditorCaret::Dispose()
{
    fBlinkTimer.stop();
    if (!fCreated)
        return;
    Invalidate();
    fCreated = false;
}

void TvxTextEditorCaret::Paint(QPainter &APainter) const
{
    if (!Visible())
        return;
    APainter.save();
    APainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    APainter.fillRect(Rect(), Qt::white);
    APainter.restore();
}

void TvxTextEditorCaret::Invalidate()
{
    if (fCreated && fView)
        fView->update(Rect());
}

void TvxTextEditorCaret::Blink()
{
    fPhaseOn = !fPhaseOn;
    Invalidate();
}
