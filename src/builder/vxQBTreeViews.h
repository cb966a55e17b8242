#pragma once
// The two trees of the builder's sides: the query-structure tree and the
// metadata tree, on their common base.

#include <QIcon>
#include <QPixmap>

#include "builder/vxQBControls.h"

class TvxQueryBuilder;
class TvxQueryBuilderControlOwner;
class TvxSubQuery;

class TvxTreeView : public TvxTreeViewBase
{
    Q_OBJECT

public:
    explicit TvxTreeView(TvxQueryBuilder *AOwner);
    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }

protected:
    TvxQueryBuilder *fQueryBuilder = nullptr;
};

// The shape of the whole query: each query with its union members.
class TvxTreeViewQueryStructure : public TvxTreeView
{
    Q_OBJECT

public:
    explicit TvxTreeViewQueryStructure(TvxQueryBuilder *AOwner);
    // Rebuilds every node from the model.
    void BuildNodes();
    // Selects the node of the model object (nothing when it has none).
    void UpdateTreePosition(TvxQueryBuilderControlOwner *AObject);

private:
    void AddQueryNode(QTreeWidgetItem *AParent, TvxSubQuery *AQuery);
};

// The catalog's objects grouped by kind.
class TvxTreeViewMetadata : public TvxTreeView
{
    Q_OBJECT

public:
    explicit TvxTreeViewMetadata(TvxQueryBuilder *AOwner);
    // Rebuilds the nodes from the catalog; AFull also forgets which group
    // nodes were expanded.
    void ReloadNodes(bool AFull);
    // The images of the nodes by TvxMetadataTreeImage index.
    void SetImages(const QList<QIcon> &AImages);

private:
    QList<QIcon> fImages;
};
