#pragma once
// The two trees of the builder's sides, on their common base:
//
// - the query-structure tree shows the whole query as a tree of model
//   objects (queries, CTEs, union groups and members, output columns, FROM
//   items); selecting a node activates that part of the query, a double
//   click opens its properties, F2 renames aliases, CTEs and derived tables.
//   It is rebuilt after every SQL update and keeps the user's expansion and
//   selection by (model object, unions node) across rebuilds.
// - the metadata tree lists the catalog's tables, views, procedures and
//   synonyms grouped as TvxMetadataTreeOptions::GroupingType says. A drag of
//   an object node carries the work area's metadata-object format, so the
//   design pane adds the object where it is dropped; a double click adds it
//   at (0, 0). It is rebuilt whole from the catalog; while the builder loads
//   metadata in the background an empty tree shows "Loading...".
//
// Both trees skip rebuilds while they are hidden or have no window yet and
// rebuild when they are shown.

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPointer>

#include <vector>

#include "builder/vxQBControls.h"

class QMimeData;
class TvxQueryBuilder;
class TvxQueryBuilderControlOwner;
class TvxSubQuery;
class TvxUnionGroup;
class TvxUnionSubQuery;
class TvxDatasource;
class TvxDatasourceGroup;
class TvxMetadataObject;
class TvxMetadataContainer;
class TSQLBuilder;
class TvxBaseSQLContext;
class TvxBaseSyntaxProvider;

class TvxTreeView : public TvxTreeViewBase
{
    Q_OBJECT

public:
    explicit TvxTreeView(TvxQueryBuilder *AOwner);
    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }

protected:
    // The tree has a window and is visible: rebuilds may run.
    bool CanRebuild() const;
    TvxQueryBuilder *fQueryBuilder = nullptr;
    bool fDestroying = false;
};

// One node's state kept across a rebuild of the query-structure tree.
struct TTreeNodeData
{
    bool Expanded = false;
    bool Selected = false;
    bool UnionsNode = false;
    QObject *Data = nullptr;
};
using TvxTreeNodeDataArray = QList<TTreeNodeData>;

class TvxTreeViewQueryStructure : public TvxTreeView
{
    Q_OBJECT

public:
    explicit TvxTreeViewQueryStructure(TvxQueryBuilder *AOwner);
    ~TvxTreeViewQueryStructure() override;

    // Node batch and the counter that makes the tree ignore selection
    // changes, double clicks, F2 and menus.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return fUpdating > 0; }

    // Rebuilds the tree from the model, keeping expansion and selection.
    void UpdateQueryStructure();
    void BuildNodes() { UpdateQueryStructure(); }
    // Selects the first node of the object, else of its nearest owner that
    // has one.
    void UpdateTreePosition(TvxQueryBuilderControlOwner *AObject);

    // The model object a node stands for (nil for the group nodes).
    static QObject *NodeData(const QTreeWidgetItem *ANode);
    // The first node of that object, or nil.
    QTreeWidgetItem *FindNode(const QObject *AData) const;
    // Starts the in-place rename of the selected node (what F2 does); false
    // when the node cannot be renamed.
    bool StartRename();

    TvxTreeNodeDataArray TreeData;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void commitData(QWidget *AEditor) override;
    void closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint) override;

private:
    void SelectionChanged();
    void EditDone(QTreeWidgetItem *ANode, const QString &AText);
    void EditCancelled(QTreeWidgetItem *ANode);
    QTreeWidgetItem *AddNode(QTreeWidgetItem *AParent, const QString &ACaption, QObject *AData, int AImageIndex);
    QTreeWidgetItem *AddQueryNode(QTreeWidgetItem *AParent, TvxSubQuery *AQuery);
    void AddUnionGroupNode(QTreeWidgetItem *AParent, TvxUnionGroup *AGroup, const QString &ACaption);
    void AddUnionSubQueryContent(QTreeWidgetItem *AParent, TvxUnionSubQuery *AUnionSubQuery);
    void AddFromItems(QTreeWidgetItem *AFromNode, TvxDatasourceGroup *AGroup);
    QString DatasourceText(TvxDatasource *ADatasource) const;
    QIcon Image(int AIndex) const;

    int fUpdating = 0;
    QList<TvxUnionSubQuery *> fSkipQuery;
    // The node under an in-place edit, and whether the edit was committed.
    QTreeWidgetItem *fEditedNode = nullptr;
    // The edited node's object: the model may free it while the edit is
    // open (the tree's rebuild waits for the edit to end).
    QPointer<QObject> fEditedData;
    bool fEditCommitted = false;
    // The text the editor held when it was committed.
    QString fCommittedText;
    bool fRebuildPosted = false;
    // Counts the rebuilds: a node from before one is gone.
    int fRebuilds = 0;
};

class TvxTreeViewMetadata : public TvxTreeView
{
    Q_OBJECT

public:
    explicit TvxTreeViewMetadata(TvxQueryBuilder *AOwner);
    ~TvxTreeViewMetadata() override;

    // Rebuilds the nodes from the catalog; without AForceReload only when
    // the catalog's object set or names changed.
    void ReloadNodes(bool AForceReload);

    // Adds the object to the active union member with its box at APoint
    // (design-pane coordinates), its links and output fields, as the
    // builder's options say; nil when vetoed. A nil object is an error.
    TvxDatasource *AddMetadataObjectAt(TvxMetadataObject *AMetadataObject, const QPoint &APoint);
    TvxDatasource *AddMetadataObject(TvxMetadataObject *AMetadataObject);
    // Nil for a node without an object; a nil node is an error.
    TvxDatasource *AddMetadataObjectFromNodeAt(QTreeWidgetItem *ANode, const QPoint &APoint);
    TvxDatasource *AddMetadataObjectFromNode(QTreeWidgetItem *ANode);

    // The background loader started and stopped (main thread).
    void NotifyAsyncLoadingStarted();
    void NotifyAsyncLoadingCompleted();
    QTreeWidgetItem *LoadingMetadataNode() const { return fLoadingMetadataNode; }

    static TvxMetadataObject *NodeMetadataObject(const QTreeWidgetItem *ANode);
    // The node's hint: the object's long description (empty for groups),
    // through the builder's OnMetadataTreeNodeGetHintText.
    QString NodeHintText(QTreeWidgetItem *ANode) const;
    // What a drag of the node carries: the work area's metadata-object
    // format for an object node, and for every node the text the SQL editor
    // inserts (the object's name, else the node's caption).
    QMimeData *CreateDragData(QTreeWidgetItem *ANode) const;
    // The images the nodes use: the options' list, else the built-in seven.
    QIcon Image(int AIndex) const;
    // An object node's caption as the grouping asks for it, through the
    // builder's OnMetadataTreeNodeGetCaptionText. Nodes make their captions
    // when first shown or read, so a large catalog costs only the nodes in
    // view.
    QString ObjectCaption(TvxMetadataObject *AObject) const;
    // The image of that index for this build's nodes (looked up once).
    const QIcon &CachedImage(int AIndex) const;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void startDrag(Qt::DropActions ASupportedActions) override;
    bool viewportEvent(QEvent *AEvent) override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &AItems) const override;
    QStringList mimeTypes() const override;

private:
    void CatalogUpdated(QObject *ASender);
    void OptionsUpdated(QObject *ASender);
    // The metadata SQL builder's settings (alternate names among them) make
    // the captions.
    void NamesBuilderUpdated(QObject *ASender);

    QPointer<TvxMetadataContainer> fMetadataContainer;
    QPointer<TSQLBuilder> fNamesBuilder;
    QTreeWidgetItem *fLoadingMetadataNode = nullptr;
    QList<QIcon> fBuiltInImages;
    mutable QHash<int, QIcon> fImages;
    // The name parts object captions carry in the current grouping.
    bool fCaptionDatabase = false;
    bool fCaptionSchema = false;
    // The catalog's objects in the last build's order, kept while nothing
    // that orders them changed: the catalog (its revision and size), the
    // sorting, the alternate-name setting and the locale. A rebuild for
    // other options (grouping, kinds shown, images) sorts nothing.
    struct TSortedObjects
    {
        bool Valid = false;
        const TvxMetadataContainer *Catalog = nullptr;
        quint64 Revision = 0;
        int Count = 0;
        int Sorting = 0;
        bool AltNames = false;
        QString Locale;
        QList<TvxMetadataObject *> Objects;
        // Each object's kind order (vxMetadataObjectKindOrder).
        std::vector<quint8> Kinds;
        // Whether every object is in one database, as the dialect compares
        // names; worked out when first asked.
        bool SingleDatabaseKnown = false;
        bool SingleDatabase = false;
        const TvxBaseSyntaxProvider *SingleDatabaseProvider = nullptr;
    };
    TSortedObjects fSorted;
    const QList<TvxMetadataObject *> &SortedObjects(TSQLBuilder *ABuilder);
    bool SingleDatabase(TvxBaseSQLContext *AContext);
};
