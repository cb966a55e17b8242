#pragma once
// Placing many boxes in turn among boxes that stay (the boxes a load leaves
// unplaced): each gets the place FindBoxPlace (vxBoxPlacement.h) gives it.

#include <QList>
#include <QPoint>

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

#include "model/vxBoxPlacement.h"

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
