#include "model/vxBoxPlacement.h"

#include <QHash>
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
    return FindBoxPlace(width, box, others, BoxLayoutOptions(this));
}

void TvxUnionSubQuery::PlaceBoxes(const QList<TvxDatasource *> &ADatasources)
{
    if (ADatasources.isEmpty())
        return;
    // The boxes of the member are read once; a placed box's rectangle is
    // read again after it moved. Reading every box for every placement was
    // most of the cost of loading a query of thousands of tables.
    const QList<TvxDatasource *> all = FromClause()->GetDatasources();
    QList<TvxBoxRect> rects;
    rects.reserve(all.size());
    QHash<TvxDatasource *, qsizetype> at;
    at.reserve(all.size());
    for (TvxDatasource *ds : all) {
        at.insert(ds, rects.size());
        rects << BoxOf(ds);
    }
    QList<TvxBoxRect> others;
    others.reserve(rects.size());
    for (TvxDatasource *ds : ADatasources) {
        VX_ASSERT(ds != nullptr);
        const auto found = at.constFind(ds);
        const qsizetype self = found == at.constEnd() ? -1 : found.value();
        others.clear();
        if (self < 0) {
            others = rects;
        } else {
            others.append(rects.sliced(0, self));
            others.append(rects.sliced(self + 1));
        }
        const QPoint place = FindBoxPlace(BoxPaneWidth(this), BoxOf(ds), others, BoxLayoutOptions(this));
        ds->SetLeft(place.x());
        ds->SetTop(place.y());
        if (self >= 0)
            rects[self] = BoxOf(ds);
    }
}
