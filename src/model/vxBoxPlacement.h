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

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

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

// Places boxes one after another among a set of boxes that stays: the place
// FindBoxPlace gives a box among all the others, found without reading
// every box again. The boxes are kept in buckets by their vertical extent,
// and what earlier searches proved (no row above a found place fits a box
// at least as large) lets a search start near the last place found, so a
// load that places thousands of boxes costs about the same per box.
class TvxBoxPlacer
{
public:
    TvxBoxPlacer(int APaneWidth, const QList<TvxBoxRect> &ABoxes);

    const QList<TvxBoxRect> &Boxes() const { return fBoxes; }
    void SetPaneWidth(int APaneWidth);
    void SetBox(qsizetype AIndex, const TvxBoxRect &ABox);
    // FindBoxPlace (pane width, box AIndex, every other box, AOptions).
    QPoint Find(qsizetype AIndex, const TvxDesignPaneLayoutOptions &AOptions);

private:
    // Rows above Row hold no place for a box of W x H (size plus interval)
    // or larger while the outer lines stay; Removed holds the vertical
    // extents of the boxes that went away since, which may have opened rows
    // above Row near them.
    struct TProof
    {
        qint64 W, H, MinX, MaxX, MinY, MaxY, Row;
        std::vector<std::pair<qint64, qint64>> Removed;
    };
    static bool IsArea(const TvxBoxRect &ABox) { return ABox.Width > 0 && ABox.Height > 0; }
    void CountLines(const TvxBoxRect &ABox, int ADelta);
    void AddArea(int AIndex);
    void RemoveArea(int AIndex);
    bool RowPlace(qsizetype ASelf, qint64 ARow, qint64 AW, qint64 AH, qint64 AMinX, qint64 AMaxX, qint64 &AX);

    QList<TvxBoxRect> fBoxes;
    int fPaneWidth = 0;
    std::map<qint64, int> fXs;      // every vertical line, counted
    std::map<qint64, int> fYs;      // every horizontal line, counted
    std::map<qint64, int> fBottoms; // the bottoms of the boxes that take room
    std::unordered_map<qint64, std::vector<int>> fBuckets; // boxes by the bands they cross
    std::vector<int> fTall; // boxes across too many bands to list in each
    std::map<std::array<int, 4>, int> fSameAreas; // boxes that take room, by place and size
    std::vector<TProof> fProofs;
    std::vector<std::pair<qint64, qint64>> fSpans;
};
