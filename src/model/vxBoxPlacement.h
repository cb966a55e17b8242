#pragma once
// Automatic placement of a data-source box on the design pane: the top-most,
// then left-most, free place beside or below the other boxes where the new
// box fits with the configured spacing.
//
// The search lays a grid over the boxes: one vertical line at each left and
// right edge (and at 0 and the pane's width), one horizontal line at each
// top and bottom edge (and at 0 and a bottom never reached). A cell is taken
// when a box covers it; the cells of the right-most column and the bottom
// row are taken, so that a box never reaches past the pane.

#include <QList>
#include <QPoint>


// Spacing of the boxes on the design pane, in pixels.
struct TvxDesignPaneLayoutOptions
{
    // Distance of a box from the pane's left and top edges.
    int LayoutHorzMargin = 20;
    int LayoutVertMargin = 10;
    // Gap between boxes side by side and one above the other.
    int LayoutHorzInterval = 60;
    int LayoutVertInterval = 20;
};

struct TvxBoxRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// The width the search works with: panes narrower than 300 count as 500, an
// unknown width (0) as 800.
int EffectivePaneWidth(int APaneWidth);

// The top-left corner for ABox (its current place takes part in the grid,
// its size is what must fit) among AOthers on a pane APaneWidth wide.
// Without a free place: the two margins. Runs in about n log n for n boxes
// (the boxes swept by their tops, a row's blocked spans merged).
QPoint FindBoxPlace(int APaneWidth, const TvxBoxRect &ABox, const QList<TvxBoxRect> &AOthers,
                    const TvxDesignPaneLayoutOptions &AOptions);
// The same search over the full grid of cells, n squared cells for n boxes:
// the plain form of the search, which FindBoxPlace must always agree with,
// and what it falls back to for a box that needs no room (size plus
// interval not positive).
QPoint FindBoxPlaceOnGrid(int APaneWidth, const TvxBoxRect &ABox, const QList<TvxBoxRect> &AOthers,
                          const TvxDesignPaneLayoutOptions &AOptions);
