#pragma once
// Box layout kept across a reload of the model.
//
// Loading SQL rebuilds the model from scratch. TvxLayout captures the visual
// layout of a model subtree first (box geometry, the select list grid's
// column widths, the split ratio of each union page) as a tree of
// TvxLayoutItem, and afterwards matches the saved items to the new model
// objects by a score and re-applies them. Boxes that got no saved item are
// placed by their union member's free-position search.
//
// Score of a saved item against a model object: -1000 when the kinds differ;
// otherwise 0, minus 1 when a data source's name in the query differs (letter
// case ignored), minus the saved children, plus the children that matched. A
// score of 0 is a perfect match.
//
// A select list's grid gives and takes its column widths through
// IvxSelectListControl; a union page is reached through its property "ratio"
// (double), so the model names no widget class.

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TvxQueryBuilderControlOwner;

enum TvxLayoutItemType { vxliSubQuery, vxliUnionSubQuery, vxliDatasource, vxliSelectList };

class TvxLayoutItem
{
public:
    explicit TvxLayoutItem(TvxLayoutItemType AItemType) : fItemType(AItemType) {}

    TvxLayoutItemType ItemType() const { return fItemType; }
    const std::vector<std::unique_ptr<TvxLayoutItem>> &Items() const { return fItems; }
    void Add(std::unique_ptr<TvxLayoutItem> AItem) { fItems.push_back(std::move(AItem)); }

    int Top = 0;
    int Left = 0;
    // For a union member, -1: it had no page.
    int Height = 0;
    int Width = 0;
    QString Name;
    QList<int> IntValues;
    QList<int> IntValues2;
    double Ratio = 0.0;

private:
    TvxLayoutItemType fItemType;
    std::vector<std::unique_ptr<TvxLayoutItem>> fItems;
};

class TvxLayout
{
public:
    static TvxLayoutItemType ItemTypeOf(TvxQueryBuilderControlOwner *AItem);
    // The objects whose layout is kept, below AItem: data sources, union
    // members, sub-queries and select lists; groups are looked through.
    static QList<TvxQueryBuilderControlOwner *> CollectLayoutChildren(TvxQueryBuilderControlOwner *AItem);
    static std::unique_ptr<TvxLayoutItem> GetLayout(TvxQueryBuilderControlOwner *AItem);
    // Re-applies ALayout (captured from the same object) and places the
    // boxes that got nothing.
    static void SetLayout(TvxQueryBuilderControlOwner *AItem, const TvxLayoutItem *ALayout);

    static int LayoutMatchScore(TvxQueryBuilderControlOwner *ACurrent, const TvxLayoutItem *ASaved);
    // One saved item (or nil) for each current object.
    static QList<const TvxLayoutItem *> MatchLayoutItems(const QList<TvxQueryBuilderControlOwner *> &ACurrent,
                                                         const QList<const TvxLayoutItem *> &ASaved);

private:
    static void ApplyLayoutItem(TvxQueryBuilderControlOwner *ACurrent, const TvxLayoutItem *ASaved,
                                QList<TvxQueryBuilderControlOwner *> &AApplied);
};
