/*
 * Docks child widgets to the sides of a rectangle: SetAlign() records a side for a widget in
 * fItems, and Place() turns that list into geometries. Qt reaches Place() through setGeometry(),
 * other code through Realign(). The widgets' current positions and sizes are its input as well as
 * its output, so no order or size is stored beside them.
 */
#include "widgets/vxAlignLayout.h"

#include "platform/Exception.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

TvxAlignLayout::TvxAlignLayout(QWidget *AParent) : QLayout(AParent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

TvxAlignLayout::~TvxAlignLayout()
{
    // The items belong to this layout and QLayout does not delete them; deleting a QWidgetItem
    // leaves its widget alone.
    for (const TItem &item : fItems)
        delete item.Item;
}

TvxAlignLayout *TvxAlignLayout::Of(QWidget *AParent)
{
    VX_ASSERT(AParent);
    if (!AParent->layout())
        return new TvxAlignLayout(AParent);
    auto *layout = dynamic_cast<TvxAlignLayout *>(AParent->layout());
    VX_ASSERT_MSG(layout, QStringLiteral("the parent is laid out by a layout of another kind"));
    return layout;
}

int TvxAlignLayout::IndexOf(const QWidget *AWidget) const
{
    for (int i = 0; i < fItems.size(); ++i)
        if (fItems[i].Item->widget() == AWidget)
            return i;
    return -1;
}

void TvxAlignLayout::SetAlign(QWidget *AWidget, TAlign AAlign)
{
    VX_ASSERT(AWidget);
    const int index = IndexOf(AWidget);
    if (index >= 0) {
        fItems[index].Align = AAlign;
    } else {
        addChildWidget(AWidget);
        fItems.append(TItem{new QWidgetItem(AWidget), AAlign});
    }
    invalidate();
}

TAlign TvxAlignLayout::Align(const QWidget *AWidget) const
{
    const int index = IndexOf(AWidget);
    return index >= 0 ? fItems[index].Align : alNone;
}

void TvxAlignLayout::Realign()
{
    if (QWidget *parent = parentWidget())
        Place(parent->contentsRect());
}

void TvxAlignLayout::addItem(QLayoutItem *AItem)
{
    fItems.append(TItem{AItem, alNone});
}

int TvxAlignLayout::count() const
{
    return int(fItems.size());
}

QLayoutItem *TvxAlignLayout::itemAt(int AIndex) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end is a
    // normal call.
    return AIndex >= 0 && AIndex < fItems.size() ? fItems[AIndex].Item : nullptr;
}

QLayoutItem *TvxAlignLayout::takeAt(int AIndex)
{
    if (AIndex < 0 || AIndex >= fItems.size())
        return nullptr;
    // The item passes to the caller, who must delete it; the destructor no longer sees it.
    return fItems.takeAt(AIndex).Item;
}

QSize TvxAlignLayout::sizeHint() const
{
    // Adds up current sizes, not the widgets' own hints, and leaves client widgets out: a top of
    // height 30, a bottom of 20 and a left of width 80 give 80 x 50.
    int width = 0;
    int height = 0;
    for (const TItem &item : fItems) {
        const QWidget *w = item.Item->widget();
        if (!w || w->isHidden())
            continue;
        if (item.Align == alTop || item.Align == alBottom)
            height += w->height();
        else if (item.Align == alLeft || item.Align == alRight)
            width += w->width();
    }
    return QSize(width, height);
}

QSize TvxAlignLayout::minimumSize() const
{
    return QSize(0, 0);
}

Qt::Orientations TvxAlignLayout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

void TvxAlignLayout::setGeometry(const QRect &ARect)
{
    QLayout::setGeometry(ARect);
    Place(ARect);
}

void TvxAlignLayout::Place(const QRect &ARect)
{
    // Moving a widget can run a resize handler that calls Realign(); the nested call is dropped,
    // and the outer one finishes with the order it has already read.
    if (fPlacing)
        return;
    fPlacing = true;
    struct TEntry
    {
        QWidget *Widget;
        int Order;  // position along the side, nearest the side first
        int Index;
    };
    // Indexed by alignment value, so no docked value may be greater than alClient.
    QList<TEntry> sides[alClient + 1];
    for (int i = 0; i < fItems.size(); ++i) {
        QWidget *w = fItems[i].Item->widget();
        if (!w || w->isHidden() || fItems[i].Align == alNone)
            continue;
        const QRect g = w->geometry();
        int order = 0;
        switch (fItems[i].Align) {
        case alTop: order = g.top(); break;
        // Negated so that the outermost edge sorts first: bottoms at 200 and 170 give -200 and
        // -170, and the widget at 200 goes next to the side.
        case alBottom: order = -(g.top() + g.height()); break;
        case alLeft: order = g.left(); break;
        case alRight: order = -(g.left() + g.width()); break;
        default: break;
        }
        sides[fItems[i].Align].append(TEntry{w, order, i});
    }
    QRect rest = ARect;
    // This order settles the corners. In a 200 x 100 rectangle, a top of height 20 gets the full
    // 200, a left of width 50 gets the remaining height of 80, and the client gets 150 x 80.
    for (int side : {alTop, alBottom, alLeft, alRight, alClient}) {
        auto &list = sides[side];
        // Stable, so widgets at equal positions keep their order in fItems.
        std::stable_sort(list.begin(), list.end(), [](const TEntry &A, const TEntry &B) { return A.Order < B.Order; });
        for (const TEntry &e : list) {
            QWidget *w = e.Widget;
            QRect g;
            switch (side) {
            case alTop: {
                // The widget keeps its full height, but rest gives up no more than it has: with 70
                // left, a height of 90 overhangs by 20 and rest ends at 0, not below.
                const int h = qBound(0, w->height(), qMax(rest.height(), 0));
                g = QRect(rest.left(), rest.top(), rest.width(), w->height());
                rest.setTop(rest.top() + h);
                break;
            }
            case alBottom: {
                const int h = qBound(0, w->height(), qMax(rest.height(), 0));
                g = QRect(rest.left(), rest.top() + rest.height() - w->height(), rest.width(), w->height());
                rest.setHeight(rest.height() - h);
                break;
            }
            case alLeft: {
                const int wd = qBound(0, w->width(), qMax(rest.width(), 0));
                g = QRect(rest.left(), rest.top(), w->width(), rest.height());
                rest.setLeft(rest.left() + wd);
                break;
            }
            case alRight: {
                const int wd = qBound(0, w->width(), qMax(rest.width(), 0));
                g = QRect(rest.left() + rest.width() - w->width(), rest.top(), w->width(), rest.height());
                rest.setWidth(rest.width() - wd);
                break;
            }
            default:
                // rest is not reduced here, so several client widgets get the same rectangle.
                g = QRect(rest.topLeft(), QSize(qMax(rest.width(), 0), qMax(rest.height(), 0)));
                break;
            }
            if (g.width() < 0)
                g.setWidth(0);
            if (g.height() < 0)
                g.setHeight(0);
            w->setGeometry(g);
        }
    }
    fPlacing = false;
}
