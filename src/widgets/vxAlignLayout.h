#pragma once
// Docking of child widgets to the sides of their parent.
//
// Each widget is docked to the top, bottom, left or right side, fills what is
// left (client), or is left where it is (none). Docked widgets keep their size
// across the side they are docked to (a top widget its height) and stretch
// along it. Widgets docked to the same side are stacked from that side inwards
// in the order of their current position (the one nearest the side first), so
// moving a widget just past another one puts it after that one; the client
// widget takes the rectangle that remains. Hidden widgets take no room.
//
// The layout follows the parent's contents rectangle; a widget resized by code
// takes its new size at the next Realign().

#include <QLayout>
#include <QList>
#include <QRect>

class QWidget;

#include "model/vxQBOptionEnums.h"

// The docking sides are the option classes' alignment values.
using TAlign = QBOptionEnums::TvxAlign;

class TvxAlignLayout : public QLayout
{
public:
    explicit TvxAlignLayout(QWidget *AParent = nullptr);
    ~TvxAlignLayout() override;

    // The docking layout of AParent, made when it has none (AParent must not
    // have a layout of another kind).
    static TvxAlignLayout *Of(QWidget *AParent);

    // Adds the widget (a child of the layout's parent) or changes its docking.
    void SetAlign(QWidget *AWidget, TAlign AAlign);
    // The docking of a widget of this layout; alNone for any other widget.
    TAlign Align(const QWidget *AWidget) const;

    // Places the docked widgets in the parent's contents rectangle now.
    void Realign();

    // QLayout
    void addItem(QLayoutItem *AItem) override;
    int count() const override;
    QLayoutItem *itemAt(int AIndex) const override;
    QLayoutItem *takeAt(int AIndex) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &ARect) override;
    Qt::Orientations expandingDirections() const override;

private:
    struct TItem
    {
        QLayoutItem *Item;
        TAlign Align;
    };
    int IndexOf(const QWidget *AWidget) const;
    void Place(const QRect &ARect);

    QList<TItem> fItems;
    bool fPlacing = false;
};
