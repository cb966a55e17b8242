#include "model/vxBoxPlacement.h"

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
} // namespace

int EffectivePaneWidth(int APaneWidth)
{
    if (APaneWidth <= 0)
        APaneWidth = 800;
    return APaneWidth >= 300 ? APaneWidth : 500;
}

QPoint FindBoxPlace(int APaneWidth, const TvxBoxRect &ABox, const QList<TvxBoxRect> &AOthers,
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
        for (int x = 0; x < nx; ++x) {
            if (cell(x, y) || !fits(x, y))
                continue;
            const qint64 left = xs[x] <= 0 ? xs[x] + AOptions.LayoutHorzMargin : xs[x] + AOptions.LayoutHorzInterval;
            const qint64 top = ys[y] <= 0 ? ys[y] + AOptions.LayoutVertMargin : ys[y] + AOptions.LayoutVertInterval;
            return QPoint(static_cast<int>(left), static_cast<int>(top));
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
} // namespace

QPoint TvxUnionSubQuery::FindPos(TvxDatasource *ADatasource)
{
    VX_ASSERT(ADatasource != nullptr);
    int width = 0;
    if (IvxUnionSubQueryControl *page = IUnionPage())
        width = ControlWidth(page->GetWorkArea());
    if (width == 0)
        width = ControlWidth(UnionPage());
    const TvxBoxRect box{ADatasource->Left(), ADatasource->Top(), ADatasource->Width(), ADatasource->Height()};
    QList<TvxBoxRect> others;
    for (TvxDatasource *ds : FromClause()->GetDatasources())
        if (ds != ADatasource)
            others << TvxBoxRect{ds->Left(), ds->Top(), ds->Width(), ds->Height()};
    const TvxDesignPaneOptions *options = QueryBuilder()->DesignPaneOptions();
    TvxDesignPaneLayoutOptions layout;
    layout.LayoutHorzMargin = options->LayoutHorzMargin();
    layout.LayoutVertMargin = options->LayoutVertMargin();
    layout.LayoutHorzInterval = options->LayoutHorzInterval();
    layout.LayoutVertInterval = options->LayoutVertInterval();
    return FindBoxPlace(width, box, others, layout);
}
