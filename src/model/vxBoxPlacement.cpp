#include "model/vxBoxPlacement.h"
#include "model/vxBoxPlacer.h"

#include <QHash>
#include <QRect>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <vector>

#include "model/vxDatasource.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {
// The bottom grid line: far below any box, with room to add heights to it.
constexpr qint64 kBottom = std::numeric_limits<qint32>::max() - 1000000;

// The range [first, last) of grid lines that a box edge pair covers: from the
// last line not past the start to the first line at or past the end.
std::pair<int, int> CoveredRange(const std::vector<qint64> &ALines, qint64 AStart, qint64 AEnd)
{
    int first = 0;
    for (int i = 0; i < static_cast<int>(ALines.size()) && ALines[i] <= AStart; ++i)
        first = i;
    int last = static_cast<int>(ALines.size());
    for (int i = 0; i < static_cast<int>(ALines.size()); ++i)
        if (ALines[i] >= AEnd) {
            last = i;
            break;
        }
    return {first, last};
}

// The corner of a box placed at the grid lines (AX, AY): a margin away from
// the pane's edges, an interval away from another box's.
QPoint PlaceAtLines(qint64 AX, qint64 AY, const TvxDesignPaneLayoutOptions &AOptions)
{
    const qint64 left = AX <= 0 ? AX + AOptions.LayoutHorzMargin : AX + AOptions.LayoutHorzInterval;
    const qint64 top = AY <= 0 ? AY + AOptions.LayoutVertMargin : AY + AOptions.LayoutVertInterval;
    return QPoint(static_cast<int>(left), static_cast<int>(top));
}
} // namespace

int EffectivePaneWidth(int APaneWidth)
{
    if (APaneWidth <= 0)
        APaneWidth = 800;
    return APaneWidth >= 300 ? APaneWidth : 500;
}

QPoint FindBoxPlaceOnGrid(int APaneWidth, const TvxBoxRect &ABox, const QList<TvxBoxRect> &AOthers,
                          const TvxDesignPaneLayoutOptions &AOptions)
{
    std::vector<qint64> xs{0, EffectivePaneWidth(APaneWidth)};
    std::vector<qint64> ys{0, kBottom};
    auto addEdges = [&](const TvxBoxRect &ARect) {
        xs.push_back(ARect.Left);
        xs.push_back(qint64(ARect.Left) + ARect.Width);
        ys.push_back(ARect.Top);
        ys.push_back(qint64(ARect.Top) + ARect.Height);
    };
    addEdges(ABox);
    for (const TvxBoxRect &other : AOthers)
        addEdges(other);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());

    const int nx = static_cast<int>(xs.size());
    const int ny = static_cast<int>(ys.size());
    // grid[x * ny + y]: true when taken.
    std::vector<char> grid(static_cast<size_t>(nx) * ny, 0);
    auto cell = [&](int x, int y) -> char & { return grid[static_cast<size_t>(x) * ny + y]; };
    for (int y = 0; y < ny; ++y)
        cell(nx - 1, y) = 1;
    for (int x = 0; x < nx; ++x)
        cell(x, ny - 1) = 1;
    for (const TvxBoxRect &other : AOthers) {
        const auto [x0, x1] = CoveredRange(xs, other.Left, qint64(other.Left) + other.Width);
        const auto [y0, y1] = CoveredRange(ys, other.Top, qint64(other.Top) + other.Height);
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                cell(x, y) = 1;
    }

    const qint64 w = qint64(ABox.Width) + AOptions.LayoutHorzInterval;
    const qint64 h = qint64(ABox.Height) + AOptions.LayoutVertInterval;
    auto fits = [&](int x, int y) {
        for (int y2 = y; y2 < ny && ys[y2] - ys[y] < h; ++y2)
            for (int x2 = x; x2 < nx && xs[x2] - xs[x] < w; ++x2)
                if (cell(x2, y2))
                    return false;
        return true;
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (!cell(x, y) && fits(x, y))
                return PlaceAtLines(xs[x], ys[y], AOptions);
    return QPoint(AOptions.LayoutHorzMargin, AOptions.LayoutVertMargin);
}

// The search without the grid. With a positive needed size w x h, the cells
// a candidate at the lines (cx, cy) must find free are those of the area
// [cx, cx + w) x [cy, cy + h), and a box of positive size takes exactly the
// cells of its own area; a box of no size takes none. So a candidate fits
// when that area stays inside the right-most and bottom lines and meets no
// box area; whatever duplicate lines the grid holds, the answer depends on
// the line values only. The boxes are swept by their tops while the
// candidate rows go down; within a row the left-most candidate line is
// found by jumping past the boxes that block it.
QPoint FindBoxPlace(int APaneWidth, const TvxBoxRect &ABox, const QList<TvxBoxRect> &AOthers,
                    const TvxDesignPaneLayoutOptions &AOptions)
{
    const qint64 w = qint64(ABox.Width) + AOptions.LayoutHorzInterval;
    const qint64 h = qint64(ABox.Height) + AOptions.LayoutVertInterval;
    if (w <= 0 || h <= 0)
        return FindBoxPlaceOnGrid(APaneWidth, ABox, AOthers, AOptions);

    struct TArea
    {
        qint64 Left, Top, Right, Bottom;
    };
    std::vector<qint64> xs;
    std::vector<qint64> ys;
    std::vector<TArea> areas;
    xs.reserve(2 * size_t(AOthers.size()) + 4);
    ys.reserve(2 * size_t(AOthers.size()) + 4);
    xs.push_back(0);
    xs.push_back(EffectivePaneWidth(APaneWidth));
    ys.push_back(0);
    ys.push_back(kBottom);
    auto addEdges = [&](const TvxBoxRect &ARect) {
        xs.push_back(ARect.Left);
        xs.push_back(qint64(ARect.Left) + ARect.Width);
        ys.push_back(ARect.Top);
        ys.push_back(qint64(ARect.Top) + ARect.Height);
    };
    addEdges(ABox);
    for (const TvxBoxRect &other : AOthers) {
        addEdges(other);
        if (other.Width > 0 && other.Height > 0)
            areas.push_back({other.Left, other.Top, qint64(other.Left) + other.Width, qint64(other.Top) + other.Height});
    }
    const qint64 maxX = *std::max_element(xs.begin(), xs.end());
    const qint64 maxY = *std::max_element(ys.begin(), ys.end());

    if (areas.empty()) {
        // Nothing blocks: the top-most and left-most lines, if the box fits
        // there at all.
        const qint64 cx = *std::min_element(xs.begin(), xs.end());
        const qint64 cy = *std::min_element(ys.begin(), ys.end());
        if (cx + w <= maxX && cy + h <= maxY)
            return PlaceAtLines(cx, cy, AOptions);
        return QPoint(AOptions.LayoutHorzMargin, AOptions.LayoutVertMargin);
    }

    auto sortUnique = [](std::vector<qint64> &AValues) {
        std::sort(AValues.begin(), AValues.end());
        AValues.erase(std::unique(AValues.begin(), AValues.end()), AValues.end());
    };
    sortUnique(xs);
    sortUnique(ys);
    // Candidate columns end where the box would reach past the right-most line.
    const auto xEnd = std::upper_bound(xs.begin(), xs.end(), maxX - w);
    if (xEnd == xs.begin())
        return QPoint(AOptions.LayoutHorzMargin, AOptions.LayoutVertMargin);

    std::sort(areas.begin(), areas.end(), [](const TArea &A, const TArea &B) { return A.Top < B.Top; });
    size_t nextArea = 0;
    // Areas that may meet the current row: their tops are above its bottom.
    std::vector<const TArea *> active;
    // Blocked spans (area left - w, area right) of the row, by start.
    std::vector<std::pair<qint64, qint64>> spans;
    for (const qint64 cy : ys) {
        if (cy + h > maxY)
            break;
        while (nextArea < areas.size() && areas[nextArea].Top < cy + h)
            active.push_back(&areas[nextArea++]);
        std::erase_if(active, [cy](const TArea *A) { return A->Bottom <= cy; });
        spans.clear();
        for (const TArea *area : active)
            spans.emplace_back(area->Left - w, area->Right);
        std::sort(spans.begin(), spans.end());
        // The left-most candidate line inside no span: (start, end) blocks
        // every line strictly between its ends.
        auto cx = xs.begin();
        size_t span = 0;
        qint64 reach = std::numeric_limits<qint64>::min(); // the furthest end of the spans begun before *cx
        while (cx != xEnd) {
            while (span < spans.size() && spans[span].first < *cx) {
                reach = std::max(reach, spans[span].second);
                ++span;
            }
            if (reach <= *cx)
                return PlaceAtLines(*cx, cy, AOptions);
            cx = std::lower_bound(cx, xEnd, reach);
        }
    }
    return QPoint(AOptions.LayoutHorzMargin, AOptions.LayoutVertMargin);
}

// ---------------------------------------------------------------------------
// Placing boxes one after another
//
// The answer of FindBoxPlace depends on the box areas and the outer lines
// only: a free place at (x, y) can slide up to the nearest bottom of a box
// above it (or the top-most line) and then left to the nearest right edge
// of a box beside it (or the left-most line), staying free. So the first
// free place in reading order is found among the rows at the top-most line
// and at box bottoms, and in a row at the left-most line and box right
// edges, testing the boxes that cross the row's band only.

namespace {
// Height of a band of the bucket index.
constexpr qint64 kBand = 128;
// A box across more bands is tested on every search instead.
constexpr qint64 kMaxBands = 256;
constexpr qint64 kNone = std::numeric_limits<qint64>::max() / 4;

qint64 BandOf(qint64 AY)
{
    return AY >= 0 ? AY / kBand : -((-AY + kBand - 1) / kBand);
}

void CountIn(std::map<qint64, int> &ALines, qint64 AValue, int ADelta)
{
    auto it = ALines.try_emplace(AValue, 0).first;
    it->second += ADelta;
    if (it->second == 0)
        ALines.erase(it);
}
} // namespace

TvxBoxPlacer::TvxBoxPlacer(int APaneWidth, const QList<TvxBoxRect> &ABoxes) : fBoxes(ABoxes), fPaneWidth(APaneWidth)
{
    CountIn(fXs, 0, 1);
    CountIn(fXs, EffectivePaneWidth(APaneWidth), 1);
    CountIn(fYs, 0, 1);
    CountIn(fYs, kBottom, 1);
    for (int i = 0; i < fBoxes.size(); ++i) {
        CountLines(fBoxes.at(i), 1);
        if (IsArea(fBoxes.at(i)))
            AddArea(i);
    }
}

void TvxBoxPlacer::CountLines(const TvxBoxRect &ABox, int ADelta)
{
    CountIn(fXs, ABox.Left, ADelta);
    CountIn(fXs, qint64(ABox.Left) + ABox.Width, ADelta);
    CountIn(fYs, ABox.Top, ADelta);
    CountIn(fYs, qint64(ABox.Top) + ABox.Height, ADelta);
}

namespace {
std::array<int, 4> AreaKey(const TvxBoxRect &ABox)
{
    return {ABox.Left, ABox.Top, ABox.Width, ABox.Height};
}
} // namespace

void TvxBoxPlacer::AddArea(int AIndex)
{
    const TvxBoxRect &box = fBoxes.at(AIndex);
    const qint64 bottom = qint64(box.Top) + box.Height;
    CountIn(fBottoms, bottom, 1);
    ++fSameAreas[AreaKey(box)];
    const qint64 first = BandOf(box.Top);
    const qint64 last = BandOf(bottom - 1);
    if (last - first >= kMaxBands) {
        fTall.push_back(AIndex);
        return;
    }
    for (qint64 band = first; band <= last; ++band)
        fBuckets[band].push_back(AIndex);
}

void TvxBoxPlacer::RemoveArea(int AIndex)
{
    const TvxBoxRect &box = fBoxes.at(AIndex);
    const qint64 bottom = qint64(box.Top) + box.Height;
    CountIn(fBottoms, bottom, -1);
    // Another box in the same place keeps the room taken.
    const auto same = fSameAreas.find(AreaKey(box));
    const bool covered = --same->second > 0;
    if (!covered)
        fSameAreas.erase(same);
    for (TProof &proof : fProofs) {
        if (covered)
            break;
        proof.Removed.emplace_back(box.Top, bottom);
        if (proof.Removed.size() > 8) {
            // Many: one extent that holds them all.
            qint64 top = proof.Removed.front().first;
            qint64 end = proof.Removed.front().second;
            for (const auto &[removedTop, removedBottom] : proof.Removed) {
                top = std::min(top, removedTop);
                end = std::max(end, removedBottom);
            }
            proof.Removed.assign(1, {top, end});
        }
    }
    auto drop = [AIndex](std::vector<int> &AList) {
        auto it = std::find(AList.begin(), AList.end(), AIndex);
        if (it != AList.end()) {
            *it = AList.back();
            AList.pop_back();
        }
    };
    const qint64 first = BandOf(box.Top);
    const qint64 last = BandOf(bottom - 1);
    if (last - first >= kMaxBands) {
        drop(fTall);
        return;
    }
    for (qint64 band = first; band <= last; ++band) {
        auto it = fBuckets.find(band);
        if (it == fBuckets.end())
            continue;
        drop(it->second);
        if (it->second.empty())
            fBuckets.erase(it);
    }
}

void TvxBoxPlacer::SetPaneWidth(int APaneWidth)
{
    if (APaneWidth == fPaneWidth)
        return;
    CountIn(fXs, EffectivePaneWidth(fPaneWidth), -1);
    CountIn(fXs, EffectivePaneWidth(APaneWidth), 1);
    fPaneWidth = APaneWidth;
}

void TvxBoxPlacer::SetBox(qsizetype AIndex, const TvxBoxRect &ABox)
{
    TvxBoxRect &box = fBoxes[AIndex];
    if (box.Left == ABox.Left && box.Top == ABox.Top && box.Width == ABox.Width && box.Height == ABox.Height)
        return;
    if (IsArea(box))
        RemoveArea(static_cast<int>(AIndex));
    CountLines(box, -1);
    box = ABox;
    CountLines(box, 1);
    if (IsArea(box))
        AddArea(static_cast<int>(AIndex));
}

// The left-most free place in the row ARow for a box of AW x AH (size plus
// interval), AX; false when the row has none.
bool TvxBoxPlacer::RowPlace(qsizetype ASelf, qint64 ARow, qint64 AW, qint64 AH, qint64 AMinX, qint64 AMaxX,
                            qint64 &AX)
{
    fSpans.clear();
    const qint64 bandBottom = ARow + AH;
    auto take = [&](int AIndex) {
        if (AIndex == ASelf)
            return;
        const TvxBoxRect &box = fBoxes.at(AIndex);
        if (box.Top < bandBottom && qint64(box.Top) + box.Height > ARow)
            fSpans.emplace_back(box.Left - AW, qint64(box.Left) + box.Width);
    };
    const qint64 first = BandOf(ARow);
    const qint64 last = BandOf(bandBottom - 1);
    if (last - first > qint64(fBuckets.size())) {
        for (int i = 0; i < fBoxes.size(); ++i)
            if (IsArea(fBoxes.at(i)))
                take(i);
    } else {
        for (qint64 band = first; band <= last; ++band) {
            auto it = fBuckets.find(band);
            if (it == fBuckets.end())
                continue;
            for (int index : it->second) {
                // A box across several bands is taken in the first of them.
                if (std::max(first, BandOf(fBoxes.at(index).Top)) == band)
                    take(index);
            }
        }
        for (int index : fTall)
            take(index);
    }
    std::sort(fSpans.begin(), fSpans.end());
    // A box blocks the places strictly between its span's ends.
    qint64 x = AMinX;
    for (const auto &[start, end] : fSpans) {
        if (start >= x)
            break;
        x = std::max(x, end);
    }
    if (x + AW > AMaxX)
        return false;
    AX = x;
    return true;
}

QPoint TvxBoxPlacer::Find(qsizetype AIndex, const TvxDesignPaneLayoutOptions &AOptions)
{
    const TvxBoxRect box = fBoxes.at(AIndex);
    const qint64 w = qint64(box.Width) + AOptions.LayoutHorzInterval;
    const qint64 h = qint64(box.Height) + AOptions.LayoutVertInterval;
    if (w <= 0 || h <= 0) {
        QList<TvxBoxRect> others = fBoxes;
        others.removeAt(AIndex);
        return FindBoxPlaceOnGrid(fPaneWidth, box, others, AOptions);
    }
    const qint64 minX = fXs.begin()->first;
    const qint64 maxX = fXs.rbegin()->first;
    const qint64 minY = fYs.begin()->first;
    const qint64 maxY = fYs.rbegin()->first;

    // The rows worth trying, from what earlier searches proved: with the
    // proof that reaches furthest down, the rows from its row on, and above
    // it only the rows near a box that went away since (a place there would
    // overlap that box's old area). The box itself is left out of this
    // search: its area goes away too.
    const TProof *best = nullptr;
    for (const TProof &proof : fProofs)
        if (proof.W <= w && proof.H <= h && proof.MinX == minX && proof.MaxX == maxX && proof.MinY == minY &&
            proof.MaxY == maxY && (!best || proof.Row > best->Row))
            best = &proof;
    std::vector<std::pair<qint64, qint64>> ranges; // rows [first, end) to try, in order
    if (!best) {
        ranges.emplace_back(minY, kNone);
    } else {
        auto opened = [&](qint64 ATop, qint64 ABottom) {
            const qint64 first = std::max(minY, ATop - h);
            const qint64 end = std::min(best->Row, ABottom);
            if (first < end)
                ranges.emplace_back(first, end);
        };
        for (const auto &[top, bottom] : best->Removed)
            opened(top, bottom);
        if (IsArea(box) && fSameAreas[AreaKey(box)] < 2)
            opened(box.Top, qint64(box.Top) + box.Height);
        std::sort(ranges.begin(), ranges.end());
        ranges.emplace_back(std::max(minY, best->Row), kNone);
    }

    qint64 row = kNone;
    qint64 x = 0;
    qint64 tried = std::numeric_limits<qint64>::min(); // rows up to here are done
    bool done = false;
    auto tryRow = [&](qint64 ARow) {
        tried = ARow;
        if (ARow + h > maxY)
            return true; // no row further down fits either
        if (RowPlace(AIndex, ARow, w, h, minX, maxX, x)) {
            row = ARow;
            return true;
        }
        return false;
    };
    for (const auto &[first, end] : ranges) {
        if (done)
            break;
        // The candidate rows are the top-most line and the boxes' bottoms.
        if (minY >= first && minY < end && minY > tried)
            done = tryRow(minY);
        for (auto it = fBottoms.lower_bound(std::max(first, tried + 1)); !done && it != fBottoms.end() &&
                                                                          it->first < end;
             ++it)
            done = tryRow(it->first);
    }

    TProof proof{w, h, minX, maxX, minY, maxY, row, {}};
    auto same = std::find_if(fProofs.begin(), fProofs.end(), [&](const TProof &AProof) {
        return AProof.W == w && AProof.H == h && AProof.MinX == minX && AProof.MaxX == maxX && AProof.MinY == minY &&
               AProof.MaxY == maxY;
    });
    // The proofs of the sizes met last are kept.
    if (same != fProofs.end())
        fProofs.erase(same);
    else if (fProofs.size() >= 64)
        fProofs.erase(fProofs.begin());
    fProofs.push_back(std::move(proof));
    if (row == kNone)
        return QPoint(AOptions.LayoutHorzMargin, AOptions.LayoutVertMargin);
    return PlaceAtLines(x, row, AOptions);
}

// ---------------------------------------------------------------------------
// The union member's boxes

namespace {
// The width of a control, read through its "width" property (0 when it has
// none): the model names no widget class.
int ControlWidth(QObject *AControl)
{
    return AControl ? AControl->property("width").toInt() : 0;
}

TvxBoxRect BoxOf(TvxDatasource *ADatasource)
{
    return TvxBoxRect{ADatasource->Left(), ADatasource->Top(), ADatasource->Width(), ADatasource->Height()};
}

int BoxPaneWidth(TvxUnionSubQuery *AMember)
{
    int width = 0;
    if (IvxUnionSubQueryControl *page = AMember->IUnionPage())
        width = ControlWidth(page->GetWorkArea());
    if (width == 0)
        width = ControlWidth(AMember->UnionPage());
    return width;
}

// The corner of the pane the union navigation bar covers, as a box no other
// box is placed over (none without controls or with the bar hidden).
bool NavBarArea(TvxUnionSubQuery *AMember, TvxBoxRect &AArea)
{
    const QObject *page = AMember->UnionPage();
    const QRect r = page ? page->property("UnionNavBarArea").toRect() : QRect();
    if (r.isEmpty())
        return false;
    AArea = TvxBoxRect{r.x(), r.y(), r.width(), r.height()};
    return true;
}

TvxDesignPaneLayoutOptions BoxLayoutOptions(TvxUnionSubQuery *AMember)
{
    const TvxDesignPaneOptions *options = AMember->QueryBuilder()->DesignPaneOptions();
    TvxDesignPaneLayoutOptions layout;
    layout.LayoutHorzMargin = options->LayoutHorzMargin();
    layout.LayoutVertMargin = options->LayoutVertMargin();
    layout.LayoutHorzInterval = options->LayoutHorzInterval();
    layout.LayoutVertInterval = options->LayoutVertInterval();
    return layout;
}
} // namespace

QPoint TvxUnionSubQuery::FindPos(TvxDatasource *ADatasource)
{
    VX_ASSERT(ADatasource != nullptr);
    const int width = BoxPaneWidth(this);
    const TvxBoxRect box = BoxOf(ADatasource);
    QList<TvxBoxRect> others;
    for (TvxDatasource *ds : FromClause()->GetDatasources())
        if (ds != ADatasource)
            others << BoxOf(ds);
    if (TvxBoxRect bar; NavBarArea(this, bar))
        others << bar;
    return FindBoxPlace(width, box, others, BoxLayoutOptions(this));
}

void TvxUnionSubQuery::PlaceBoxes(const QList<TvxDatasource *> &ADatasources)
{
    if (ADatasources.isEmpty())
        return;
    // The boxes of the member are read once into a placer, and a placed
    // box's rectangle is read again after it moved. Reading and sorting
    // every box for every placement was most of the cost of loading a query
    // of thousands of tables.
    const QList<TvxDatasource *> all = FromClause()->GetDatasources();
    QList<TvxBoxRect> rects;
    rects.reserve(all.size());
    QHash<TvxDatasource *, qsizetype> at;
    at.reserve(all.size());
    for (TvxDatasource *ds : all) {
        at.insert(ds, rects.size());
        rects << BoxOf(ds);
    }
    if (TvxBoxRect bar; NavBarArea(this, bar))
        rects << bar;
    TvxBoxPlacer placer(BoxPaneWidth(this), rects);
    for (TvxDatasource *ds : ADatasources) {
        VX_ASSERT(ds != nullptr);
        const auto found = at.constFind(ds);
        const qsizetype self = found == at.constEnd() ? -1 : found.value();
        const int width = BoxPaneWidth(this);
        QPoint place;
        if (self < 0) {
            place = FindBoxPlace(width, BoxOf(ds), placer.Boxes(), BoxLayoutOptions(this));
        } else {
            placer.SetPaneWidth(width);
            placer.SetBox(self, BoxOf(ds));
            place = placer.Find(self, BoxLayoutOptions(this));
        }
        ds->SetLeft(place.x());
        ds->SetTop(place.y());
        if (self >= 0)
            placer.SetBox(self, BoxOf(ds));
    }
}
