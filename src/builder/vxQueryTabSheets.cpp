/*
 * Provides the pages that show sub-queries: one widget for each sub-query, with a navigation bar,
 * and on it a split panel for each union member. The panels all fill the page and lie on top of
 * each other, so the order in which they are raised decides what is seen. RefreshFromOwner carries
 * the options and the state of the model into the widgets, and for the active member it shows the
 * panel and has the page place the bar again. To place the bar, AlignControls asks the active
 * panel for its visible rectangle, so the two classes call each other.
 */
#include "builder/vxQueryTabSheets.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include "builder/vxQBPageControl.h"
#include "builder/vxQBUnitServices.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"
#include "model/vxQueryBuilderOptions.h"
#include "widgets/vxAlignLayout.h"
#include "widgets/vxQBGraphics.h"

using namespace vxplatform;

namespace {

// A dynamic property marks a widget that is being taken down. If it was never set, the invalid
// variant converts to false; a null pointer gives false too.
bool IsMarkedDestroying(const QObject *AControl)
{
    return AControl && AControl->property("vxDestroying").toBool();
}

} // namespace

// ---------------------------------------------------------------------------
// TvxQueryTabSheet

TvxQueryTabSheet::TvxQueryTabSheet(TvxSubQuery *AOwner, TvxQueryBuilder *AQueryBuilder)
    : QWidget(nullptr), fQueryBuilder(AQueryBuilder), fQuery(AOwner)
{
    setAutoFillBackground(false);
    fUnionNavBar = new TvxUnionNavBar(this);
    // Only a starting height; AlignControls sets the size the bar calculates for itself.
    fUnionNavBar->resize(fUnionNavBar->width(), ScaleByDPI(24));
    fUnionNavBar->setVisible(AQueryBuilder->UnionNavBarVisible());
}

TvxQueryTabSheet::~TvxQueryTabSheet()
{
    // A page still in its page control leaves it without changing which
    // page is active (unless it was the active one).
    TvxQueryBuilderPageControl *pages = PageControl();
    // A page control that is itself being destroyed is left alone.
    if (pages && !IsMarkedDestroying(pages)) {
        // Read before the tab goes, because removing a tab can move the selection to another page.
        TvxQueryTabSheet *active = pages->ActivePage();
        const int index = pages->indexOf(this);
        if (index >= 0)
            pages->removeTab(index);
        if (active && active != this)
            pages->SetActivePage(active);
    }
}

TvxQueryBuilderPageControl *TvxQueryTabSheet::PageControl() const
{
    // Searches all the ancestors because the page control need not be the direct parent; Qt's tab
    // widget, for one, keeps its pages in an inner stack.
    for (QWidget *walk = parentWidget(); walk; walk = walk->parentWidget())
        if (auto *pages = qobject_cast<TvxQueryBuilderPageControl *>(walk))
            return pages;
    return nullptr;
}

void TvxQueryTabSheet::RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner)
{
    // A wrong owner is an error of the caller and is reported by an exception, before anything on
    // the page has changed.
    auto *query = qobject_cast<TvxSubQuery *>(AOwner);
    if (!query)
        throw EvxQueryBuilderError(QStringLiteral("TvxQueryTabSheet: the owner is not a query"));
    const TvxQBLanguageManager *manager = LanguageManager();
    const TvxQBLanguageSourceBase *language = manager ? manager->CurrentLanguage() : nullptr;
    // Without a current language the direction of the application applies.
    setLayoutDirection(language ? language->BiDiMode() : QGuiApplication::layoutDirection());
    SetCaption(query->Caption());
    AlignControls();
}

QObject *TvxQueryTabSheet::GetUnionNavBar()
{
    return fUnionNavBar;
}

void TvxQueryTabSheet::Activate()
{
    if (TvxQueryBuilderPageControl *pages = PageControl())
        pages->SetActivePage(this);
}

void TvxQueryTabSheet::SetCaption(const QString &AText)
{
    // The caption is kept even while the page has no tab; the tab text is changed only when the
    // page is found in a page control.
    fCaption = AText;
    if (TvxQueryBuilderPageControl *pages = PageControl())
        if (const int index = pages->indexOf(this); index >= 0)
            pages->setTabText(index, AText);
}

void TvxQueryTabSheet::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    AlignControls();
}

void TvxQueryTabSheet::AlignControls()
{
    if (IsMarkedDestroying(this))
        return;
    // The union pages fill the page.
    for (QObject *child : children())
        if (auto *unionPage = qobject_cast<TvxUnionSubQueryTabSheet *>(child))
            unionPage->setGeometry(rect());
    // The union pages have their size by now; only the placing of the bar is left out.
    if (!fUnionNavBar)
        return;
    const int w = fUnionNavBar->CalcWidth();
    const int h = fUnionNavBar->CalcHeight();
    QRect r = rect();
    TvxUnionSubQuery *active = fQuery ? fQuery->ActiveUnionSubquery() : nullptr;
    // UnionPage is asked for only once the member's controls exist. Without a usable page the bar
    // is placed against the whole rectangle of this widget.
    if (active && active->ControlsCreated())
        if (auto *unionPage = qobject_cast<TvxUnionSubQueryTabSheet *>(active->UnionPage());
            unionPage && !IsMarkedDestroying(unionPage))
            r = unionPage->GetVisibleRect();
    const TvxUnionNavBarPosition pos = fQueryBuilder->Core()->UnionNavBarPos();
    // QRect::right() is the last pixel inside, one less than the edge. For an area 800 wide
    // starting at 0 it is 799, so a bar 200 wide starts at 799 + 1 - 200 = 600. The bottom edge
    // works the same way.
    const int left = (pos == unbTopRight || pos == unbBottomRight) ? r.right() + 1 - w : r.left();
    const int top = (pos == unbTopRight || pos == unbTopLeft) ? r.top() : r.bottom() + 1 - h;
    fUnionNavBar->setGeometry(left, top, w, h);
    // The union pages cover the whole page, so the bar has to be raised above them to be seen.
    if (fUnionNavBar->isVisible())
        fUnionNavBar->raise();
}

// ---------------------------------------------------------------------------
// TvxUnionSubQueryTabSheet

TvxUnionSubQueryTabSheet::TvxUnionSubQueryTabSheet(TvxUnionSubQuery *AOwner, QWidget *AParentControl,
                                                   TvxQueryBuilder *AQueryBuilder)
    : TvxSplitPanel(AParentControl), fUnionSubQuery(AOwner), fQueryBuilder(AQueryBuilder)
{
    SetPanelMargin(this, 0);
    fWorkArea = new TvxQueryBuilderWorkArea(AOwner, AQueryBuilder, TopPanel());
    TvxAlignLayout::Of(TopPanel())->SetAlign(fWorkArea, TAlign::alClient);
    SetRatio(AQueryBuilder->Core()->DefColumnsPaneRatio());
    SetShowBottomPanel(AQueryBuilder->ColumnsPaneVisible());
    // Stays hidden until RefreshFromOwner finds this member active. The geometry is set here
    // because the page may not be resized again before that.
    hide();
    if (AParentControl)
        setGeometry(AParentControl->rect());
}

TvxUnionSubQueryTabSheet::~TvxUnionSubQueryTabSheet() = default;

QObject *TvxUnionSubQueryTabSheet::GetWorkArea()
{
    return fWorkArea;
}

int TvxUnionSubQueryTabSheet::ColumnsPaneHeight() const
{
    return BottomPanel()->height();
}

void TvxUnionSubQueryTabSheet::SetColumnsPaneHeight(int AValue)
{
    // Any height other than 0 opens the splitter before the pane gets its new size; the final
    // Realign lays out the panel with the result.
    if (AValue != 0) {
        Splitter()->OpenSplitter();
        BottomPanel()->resize(BottomPanel()->width(), AValue);
    } else {
        Splitter()->CloseSplitter();
    }
    TvxAlignLayout::Of(this)->Realign();
}

QRect TvxUnionSubQueryTabSheet::GetVisibleRect() const
{
    QRect r = fWorkArea->rect();
    // Room for each scroll bar is kept whether or not one shows.
    const int vBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QScrollBar *vertical = fWorkArea->verticalScrollBar();
    const QScrollBar *horizontal = fWorkArea->horizontalScrollBar();
    if (!(vertical && vertical->isVisible() && vertical->maximum() > 0 && fWorkArea->height() < vertical->maximum()))
        r.setRight(r.right() - vBar);
    if (!(horizontal && horizontal->isVisible() && horizontal->maximum() > 0
          && fWorkArea->width() < horizontal->maximum()))
        r.setBottom(r.bottom() - vBar);
    // The rectangle is measured in the work area and moved to the page by way of the screen,
    // because AlignControls places the bar in page coordinates.
    const QWidget *page = parentWidget() ? parentWidget() : this;
    return ScreenToClientRect(ClientToScreenRect(r, fWorkArea->mapToGlobal(QPoint(0, 0))),
                              page->mapToGlobal(QPoint(0, 0)));
}

QRect TvxUnionSubQueryTabSheet::UnionNavBarArea() const
{
    auto *page = qobject_cast<TvxQueryTabSheet *>(parentWidget());
    const QWidget *bar = page ? page->UnionNavBar() : nullptr;
    const QWidget *canvas = fWorkArea ? fWorkArea->WorkArea() : nullptr;
    // isVisibleTo(page) asks whether the bar would show if the page did, so the area is also given
    // while the page itself is not on screen.
    if (!bar || !canvas || !bar->isVisibleTo(page) || bar->width() <= 0 || bar->height() <= 0)
        return QRect();
    // Going through global coordinates takes in the scrolling: with the canvas scrolled 100 pixels
    // to the right, the same bar lies 100 pixels further right on the canvas.
    return QRect(canvas->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size());
}

void TvxUnionSubQueryTabSheet::ScrollIntoView(QObject *AControl)
{
    auto *control = qobject_cast<QWidget *>(AControl);
    if (!control)
        return;
    const TvxDesignPaneOptions *margins = fQueryBuilder->Core()->DesignPaneOptions();
    QScrollBar *horizontal = fWorkArea->horizontalScrollBar();
    QScrollBar *vertical = fWorkArea->verticalScrollBar();
    const int hMargin = horizontal ? horizontal->singleStep() : 0;
    const int vMargin = vertical ? vertical->singleStep() : 0;
    // One scroll step is added on each side, so the control does not end up right at the edge.
    QRect r = control->geometry().adjusted(-hMargin, -vMargin, hMargin, vMargin);
    const QWidget *viewport = fWorkArea->viewport();
    const int w = viewport->width();
    const int h = viewport->height();
    // A left edge that is cut off takes precedence over the right one. In a viewport 800 wide, a
    // right edge at 900 scrolls by 100 plus the layout margin.
    if (horizontal) {
        if (r.left() < 0)
            horizontal->setValue(horizontal->value() + r.left() - margins->LayoutHorzMargin());
        else if (r.right() + 1 > w) {
            // Something wider than the viewport is cut to its width, so the scroll follows the
            // left edge: left 50 and width 1000 in a viewport of 800 move by 50 plus the margin,
            // not by 250.
            if (r.width() > w)
                r.setRight(r.left() + w - 1);
            horizontal->setValue(horizontal->value() + r.right() + 1 - w + margins->LayoutHorzMargin());
        }
    }
    // The same steps for the vertical direction, with the vertical margin.
    if (vertical) {
        if (r.top() < 0)
            vertical->setValue(vertical->value() + r.top() - margins->LayoutVertMargin());
        else if (r.bottom() + 1 > h) {
            if (r.height() > h)
                r.setBottom(r.top() + h - 1);
            vertical->setValue(vertical->value() + r.bottom() + 1 - h + margins->LayoutVertMargin());
        }
    }
}

void TvxUnionSubQueryTabSheet::RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner)
{
    auto *member = qobject_cast<TvxUnionSubQuery *>(AOwner);
    if (!member)
        throw EvxQueryBuilderError(QStringLiteral("TvxUnionSubQueryTabSheet: the owner is not a union member"));
    TvxQueryBuilder *qb = fQueryBuilder;
    const bool columnsPane = qb->ColumnsPaneVisible();
    BottomPanel()->setVisible(columnsPane);
    Splitter()->setVisible(columnsPane);
    SetShowBottomPanel(columnsPane);

    SetLeftBorder(!qb->Core()->TreeOptions()->TreeVisible());
    SetRightBorder(!qb->Core()->TreeOptionsMetadata()->TreeVisible());

    SetPanelMargin(this, qb->Core()->BorderWidth());
    // The larger of border width and splitter height, but at least 1: 2 and 5 give 5, and two
    // zeros still leave one pixel to grab.
    Splitter()->SetSplitterSize(std::max(1, std::max(qb->Core()->BorderWidth(), qb->Core()->SplitterHeight())));
    Splitter()->SetResizeUpdate(qb->Core()->OptionsView()->SplitterResizeUpdate());
    for (TvxPanel *panel : {TopPanel(), BottomPanel()})
        ApplyPanelBorderStyle(panel, qb->Core()->BorderStyle(), qb->Core()->BorderColor());
    // Margins, splitter and pane visibility have changed above, so the layout is run once for all
    // of them.
    TvxAlignLayout::Of(this)->Realign();

    TvxSubQuery *query = member->RootQuery();
    // Only the active member comes to the front. For any other member the panel is refreshed but
    // neither shown nor hidden here.
    if (query && query->ActiveUnionSubquery() == member) {
        show();
        raise();
        if (auto *queryPage = qobject_cast<TvxQueryTabSheet *>(parentWidget())) {
            // Raising this panel has just put it above the bar, so the bar has to be raised again
            // after it.
            if (queryPage->UnionNavBar()->isVisible())
                queryPage->UnionNavBar()->raise();
            queryPage->AlignControls();
        }
    }
    fWorkArea->viewport()->update();
}
