/*
 * Draws a raised bevel around a docking panel and keeps the children inside it through the
 * contents margins; a second panel type splits itself in two at a stored ratio. A border change
 * ends in UpdateClientRect, which sets the margins, realigns the children and repaints. In the
 * split panel the ratio and the bottom height feed each other: ApplyRatio turns fRatio into a
 * height on a resize, a new ratio or a press on the splitter, and StoreRatio turns the height left
 * by a drag back into fRatio.
 */
#include "builder/vxQBBase.h"

#include "platform/Exception.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

// --- panel --------------------------------------------------------------------------------

TvxPanel::TvxPanel(QWidget *AParent) : TvxPanelBase(AParent), fLayout(TvxAlignLayout::Of(this))
{
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // rectangle before it draws the borders.
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateClientRect();
}

void TvxPanel::SetBorder(bool &AField, bool AValue)
{
    if (AField == AValue)
        return;
    AField = AValue;
    UpdateClientRect();
}

void TvxPanel::SetBorderWidth(int AValue)
{
    AValue = qMax(AValue, 0);
    if (AValue == fBorderWidth)
        return;
    fBorderWidth = AValue;
    UpdateClientRect();
}

void TvxPanel::UpdateClientRect()
{
    // The same scaled thickness is used in paintEvent, so the bevel fills exactly the margin left
    // free by the children.
    const int b = ScaleByDPI(fBorderWidth);
    setContentsMargins(fLeftBorder ? b : 0, fTopBorder ? b : 0, fRightBorder ? b : 0, fBottomBorder ? b : 0);
    fLayout->Realign();
    update();
}

bool TvxPanel::event(QEvent *AEvent)
{
    const bool result = TvxPanelBase::event(AEvent);
    // Polishing and a style change make the frame set the contents margins to
    // its own (none): the borders' margins go back on, or the children cover
    // the border (the page built before the first show lost it that way).
    if (AEvent->type() == QEvent::Polish || AEvent->type() == QEvent::StyleChange)
        UpdateClientRect();
    return result;
}

void TvxPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, palette().color(backgroundRole()));
    const int b = ScaleByDPI(fBorderWidth);
    if (b <= 0)
        return;
    // A raised bevel: light at the top and left, shadow at the bottom and right.
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    // Shadow strips come last and win the shared corners. With b = 2 and a height of 50, the
    // bottom strip covers rows 48 and 49.
    if (fTopBorder)
        painter.fillRect(QRect(r.left(), r.top(), r.width(), b), light);
    if (fLeftBorder)
        painter.fillRect(QRect(r.left(), r.top(), b, r.height()), light);
    if (fBottomBorder)
        painter.fillRect(QRect(r.left(), r.bottom() - b + 1, r.width(), b), shadow);
    if (fRightBorder)
        painter.fillRect(QRect(r.right() - b + 1, r.top(), b, r.height()), shadow);
}

// --- split panel ------------------------------------------------------------------------------

TvxSplitPanel::TvxSplitPanel(QWidget *AParent) : TvxPanel(AParent)
{
    fTopPanel = new TvxPanel(this);
    fTopPanel->setObjectName(QStringLiteral("TopPanel"));
    AlignLayout()->SetAlign(fTopPanel, alClient);

    fBottomPanel = new TvxPanel(this);
    fBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    const int bottomHeight = ScaleByDPI(41);
    fBottomPanel->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    AlignLayout()->SetAlign(fBottomPanel, alBottom);

    fSplitter = new TvxSplitter(this);
    fSplitter->setObjectName(QStringLiteral("Splitter"));
    fSplitter->AlignBottomBeforeControl(fBottomPanel);
    fSplitter->OnMoved = [this](QObject *) { StoreRatio(); };
    fSplitter->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ApplyRatio(); };
}

double TvxSplitPanel::ClampRatio(double AValue)
{
    // Comparisons with NaN are false, so it is caught before qBound, which could not bring it into
    // range.
    if (std::isnan(AValue))
        return 0.3;
    return qBound(0.0, AValue, 1.0);
}

void TvxSplitPanel::SetRatio(double AValue)
{
    fRatio = ClampRatio(AValue);
    ApplyRatio();
}

void TvxSplitPanel::SetShowBottomPanel(bool AValue)
{
    if (AValue == fShowBottomPanel)
        return;
    fShowBottomPanel = AValue;
    if (AValue)
        ApplyRatio();
    else
        fSplitter->CloseSplitter();
}

void TvxSplitPanel::ApplyRatio()
{
    VX_ASSERT(fBottomPanel);
    if (fShowBottomPanel) {
        // At a height of 200, a ratio of 0.5 gives 100, and 1.0 gives 200, cut to 190 so that the
        // splitter stays within reach. At a height of 8 the cut gives -2, and the panel is closed
        // below without changing fRatio.
        int h = int(std::trunc(height() * fRatio));
        if (h > height() - 10)
            h = height() - 10;
        if (h > 0) {
            fSplitter->OpenSplitter();
            fBottomPanel->resize(fBottomPanel->width(), h);
            AlignLayout()->Realign();
            fBottomPanel->AlignLayout()->Realign();
            return;
        }
    }
    fSplitter->CloseSplitter();
    // Keep the closed panel below the splitter.
    fBottomPanel->move(fBottomPanel->x(), fSplitter->y() + 100);
    AlignLayout()->Realign();
}

void TvxSplitPanel::StoreRatio()
{
    // A zero height would divide by zero, and sizes of a hidden panel must not overwrite the
    // ratio. A bottom height of 150 in 300 stores 0.5.
    if (!isVisible() || height() == 0)
        return;
    fRatio = ClampRatio(double(fBottomPanel->height()) / double(height()));
    fShowBottomPanel = fBottomPanel->height() != 0;
}

void TvxSplitPanel::resizeEvent(QResizeEvent *AEvent)
{
    TvxPanel::resizeEvent(AEvent);
    vxGuardEvent([this] {
        AlignLayout()->Realign();
        ApplyRatio();
    });
}
