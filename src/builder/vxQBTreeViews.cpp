/*
 * Shows a query's structure and a catalog's objects as two trees beside the builder. The structure
 * tree is rebuilt from the query model: node states are saved, nodes are added recursively by
 * query, union part, fields and sources, and the states are put back. Selecting a node activates
 * its part of the query, and an in-place edit reaches the model only after its editor has closed.
 * The metadata tree is built from a cached sort of the catalog into group nodes and object leaves,
 * and adds objects to the active query by double click, Enter or drag. Update counters, a
 * destroying flag and GuardTree keep model events, selection changes and errors from running into
 * each other.
 */
#include "builder/vxQBTreeViews.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <memory>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxMenuModel.h"
#include "model/vxMetadataSorting.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxImageList.h"

namespace {

// Runs a handler body; an error goes to the builder's error event.
template <typename F>
void GuardTree(TvxQueryBuilder *ABuilder, F &&ABody) noexcept
{
    // The function is noexcept, so an error cannot travel into Qt's event code; one thrown by the
    // handlers below would end the program. The caller goes on after a failure, so a body whose
    // success matters has to record it itself, as closeEditor does with its done flag.
    try {
        ABody();
    } catch (...) {
        if (ABuilder)
            ABuilder->HandleException(std::current_exception());
        else
            HandleEventException();
    }
}

} // namespace

TvxTreeView::TvxTreeView(TvxQueryBuilder *AOwner) : TvxTreeViewBase(AOwner), fQueryBuilder(AOwner)
{
    setHeaderHidden(true);
    // Nothing is dropped into the trees.
    setAcceptDrops(false);
    // With uniform heights the view measures one row and uses it for the rest, so a large metadata
    // tree needn't read each node's caption, which is made on first read.
    setUniformRowHeights(true);
}

// Rebuilding is refused while the tree is going away, before its window exists and while it is
// hidden. Changes missed in the hidden state are made up for by the showEvent of each tree, which
// asks for a rebuild.
bool TvxTreeView::CanRebuild() const
{
    return !fDestroying && !property("vxDestroying").toBool() && testAttribute(Qt::WA_WState_Created) &&
           isVisible();
}

// ===========================================================================
// Query-structure tree

TvxTreeViewQueryStructure::TvxTreeViewQueryStructure(TvxQueryBuilder *AOwner) : TvxTreeView(AOwner)
{
    setObjectName(QStringLiteral("StructureTree"));
    // This fires for changes made by code as well as by the user. SelectionChanged tells them
    // apart by fUpdating, so code that moves the current node without meaning to activate anything
    // has to sit between BeginUpdate and EndUpdate.
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
}

TvxTreeViewQueryStructure::~TvxTreeViewQueryStructure()
{
    // SelectionChanged, UpdateTreePosition and UpdateQueryStructure test this flag first, so a
    // call that arrives during teardown leaves the nodes alone.
    fDestroying = true;
}

void TvxTreeViewQueryStructure::BeginUpdate()
{
    // A counter rather than a flag, since updates nest: EditDone holds one open while the model
    // changes, and a tree position update may open another inside it.
    ++fUpdating;
    TvxTreeViewBase::BeginUpdate();
}

void TvxTreeViewQueryStructure::EndUpdate()
{
    // The base class finishes first, while the counter still stands, so a selection signal sent
    // from there is still taken as the tree's own doing.
    TvxTreeViewBase::EndUpdate();
    if (fUpdating > 0)
        --fUpdating;
}

QObject *TvxTreeViewQueryStructure::NodeData(const QTreeWidgetItem *ANode)
{
    // AddNode takes the object as a QObject pointer, so it has to be read back as exactly that
    // type; casting straight to a derived class could give a wrong address. Group nodes such as
    // the CTEs node yield null.
    return static_cast<QObject *>(NodeObject(ANode));
}

QTreeWidgetItem *TvxTreeViewQueryStructure::FindNode(const QObject *AData) const
{
    // Searches the tree from the top and returns the first node of the object. A query with
    // several union parts has two nodes, its own and the unions node below it, and its own comes
    // first. A null argument would match the first group node, so callers pass a real object.
    for (QTreeWidgetItemIterator it(const_cast<TvxTreeViewQueryStructure *>(this)); *it; ++it)
        if (NodeData(*it) == AData)
            return *it;
    return nullptr;
}

QIcon TvxTreeViewQueryStructure::Image(int AIndex) const
{
    // The cast gives null both for no list and for a list of another class; either way the nodes
    // simply go without an icon.
    auto *list = qobject_cast<TvxImageList *>(fQueryBuilder->Core()->TreeOptions()->ImageList());
    return list ? list->Image(AIndex) : QIcon();
}

QTreeWidgetItem *TvxTreeViewQueryStructure::AddNode(QTreeWidgetItem *AParent, const QString &ACaption, QObject *AData,
                                                     int AImageIndex)
{
    QTreeWidgetItem *node = AddChildObject(AParent, AData);
    node->setText(0, ACaption);
    const QIcon icon = Image(AImageIndex);
    if (!icon.isNull())
        node->setIcon(0, icon);
    return node;
}

void TvxTreeViewQueryStructure::UpdateQueryStructure()
{
    // Leaving here loses nothing for a hidden tree: showEvent calls this method again, and it
    // reads the whole model afresh.
    if (fDestroying || !fQueryBuilder->Core()->TreeOptions()->TreeVisible() || !CanRebuild())
        return;
    // The model changed under an in-place edit: the edit ends first, the
    // rebuild follows once the current event is done.
    if (state() == QAbstractItemView::EditingState || fEditedNode) {
        // One timer serves any number of changes during the edit. If the edit is still open when
        // it fires, the call lands here again and posts the next one. The timer is bound to the
        // tree, so it does not fire after the tree is gone.
        if (!fRebuildPosted) {
            fRebuildPosted = true;
            QTimer::singleShot(0, this, [this] {
                fRebuildPosted = false;
                UpdateQueryStructure();
            });
        }
        return;
    }
    const QString unionsText = fQueryBuilder->Core()->TreeOptions()->UnionsNodeText();
    // Held through the whole rebuild: clearing and refilling moves the current node, and without
    // the raised counter each move would activate some sub-query in the model.
    BeginUpdate();
    try {
        // 1. The state of every node, in tree order.
        TreeData.clear();
        QTreeWidgetItem *current = currentItem();
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            QTreeWidgetItem *node = *it;
            TTreeNodeData data;
            // A node without children counts as expanded, so one that gains its first children by
            // this change comes up open.
            data.Expanded = node->childCount() == 0 || node->isExpanded();
            data.Selected = node == current;
            // A query and its unions node carry the same object, so the object alone can't tell
            // their states apart; the caption is the second half of the key.
            data.UnionsNode = node->text(0) == unionsText;
            data.Data = NodeData(node);
            TreeData.append(data);
        }
        // 2., 3. A fresh tree from the root query.
        ++fRebuilds;
        // Every node pointer taken earlier is dead from here on. The raised fRebuilds tells
        // closeEditor so, and the edited node can't be among them because an open edit has put the
        // rebuild off above.
        clear();
        // The list is filled while this tree is built, so entries of the previous build must not
        // hide queries from this one.
        fSkipQuery.clear();
        if (TvxQuery *query = fQueryBuilder->Query())
            if (QTreeWidgetItem *root = AddQueryNode(nullptr, query))
                root->setExpanded(true);
        // 4. Saved states come back by (data, unions node).
        QTreeWidgetItem *select = nullptr;
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            QTreeWidgetItem *node = *it;
            QObject *data = NodeData(node);
            const bool unions = node->text(0) == unionsText;
            // Sets the saved state over whatever the expand options chose while the nodes were
            // made, so the options decide only for nodes that were not there before. The first
            // saved entry that fits is taken.
            for (const TTreeNodeData &saved : std::as_const(TreeData))
                if (saved.Data == data && saved.UnionsNode == unions) {
                    node->setExpanded(saved.Expanded);
                    if (saved.Selected)
                        select = node;
                    break;
                }
        }
        // Done after the loop and before EndUpdate, so the node becomes current again without
        // SelectionChanged acting on it.
        if (select)
            setCurrentItem(select);
    } catch (...) {
        // The counter must come down on an error too; left raised, it would make the tree ignore
        // selection, double clicks, menus and renames from then on.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Builds the node of one query and, through the methods it calls, everything below it. The two
// group nodes are made before the query's content but filled after it, because filling the
// sub-queries node depends on what the content has put into fSkipQuery.
QTreeWidgetItem *TvxTreeViewQueryStructure::AddQueryNode(QTreeWidgetItem *AParent, TvxSubQuery *AQuery)
{
    const TvxTreeOptions *options = fQueryBuilder->Core()->TreeOptions();
    QString caption = AQuery->Caption();
    // For a CTE the first four characters of the caption are dropped, and then the blanks around
    // the rest.
    if (AQuery->IsSubQueryCTE())
        caption = caption.mid(4).trimmed();
    QTreeWidgetItem *node = AddNode(AParent, caption, AQuery, options->QueriesImageIndex());

    QList<TvxSubQuery *> ctes, others;
    for (TvxSubQuery *sub : AQuery->SubQueries()->GetList()) {
        // A sub-query may still be in the list while it is being destroyed; a node for it would
        // hold a pointer about to go stale.
        if (sub->IsDestroying())
            continue;
        (sub->IsSubQueryCTE() ? ctes : others).append(sub);
    }
    QTreeWidgetItem *cteNode =
        ctes.isEmpty() ? nullptr : AddNode(node, options->CTEsNodeText(), nullptr, options->QueriesImageIndex());
    QTreeWidgetItem *subQueriesNode = AQuery->SubQueries()->Count() > 0 && (!ctes.isEmpty() || !others.isEmpty())
                                          ? AddNode(node, options->SubQueriesNodeText(), nullptr,
                                                    options->QueriesImageIndex())
                                          : nullptr;
    // A query made of one plain SELECT shows its fields and sources directly below itself. Two or
    // more parts, or a single bracketed group, get a unions node in between.
    if (AQuery->Count() == 1 && qobject_cast<TvxUnionSubQuery *>(AQuery->GetItems(0)))
        AddUnionSubQueryContent(node, static_cast<TvxUnionSubQuery *>(AQuery->GetItems(0)));
    else
        AddUnionGroupNode(node, AQuery, options->UnionsNodeText());
    if (cteNode) {
        for (TvxSubQuery *cte : ctes)
            AddQueryNode(cteNode, cte);
        if (options->ExpandCTENodes())
            cteNode->setExpanded(true);
    }
    if (subQueriesNode) {
        for (TvxSubQuery *sub : others) {
            TvxUnionSubQuery *first = sub->FirstSelect();
            // Queries already shown below an output field or as a derived table in FROM are left
            // out here, so they don't appear twice. They are known by their first SELECT.
            if (first && fSkipQuery.contains(first))
                continue;
            AddQueryNode(subQueriesNode, sub);
        }
        // With every remaining query skipped, or with CTEs only, the node stays empty and goes
        // again. Deleting a QTreeWidgetItem also takes it out of its parent.
        if (subQueriesNode->childCount() == 0)
            delete subQueriesNode;
    }
    if (options->ExpandQueryNodes())
        node->setExpanded(true);
    return node;
}

// Called with the query itself for the top level and again for each bracketed group inside it. For
// SELECT a UNION (SELECT b UNION SELECT c) the unions node gets the first part and a "()" node,
// and that node gets the other two.
void TvxTreeViewQueryStructure::AddUnionGroupNode(QTreeWidgetItem *AParent, TvxUnionGroup *AGroup,
                                                  const QString &ACaption)
{
    const TvxTreeOptions *options = fQueryBuilder->Core()->TreeOptions();
    QTreeWidgetItem *node = AddNode(AParent, ACaption, AGroup, options->QueriesImageIndex());
    TSQLBuilder *builder = fQueryBuilder->Core()->SQLContext()->SQLBuilderExpression();
    for (int i = 0; i < AGroup->Count(); ++i) {
        TvxQueryBase *item = AGroup->GetItems(i);
        if (auto *part = qobject_cast<TvxUnionSubQuery *>(item)) {
            // A union part has no name of its own, so its SQL text, printed by the expression
            // builder, is its caption.
            QTreeWidgetItem *partNode =
                AddNode(node, part->GetResultSQL(builder), part, options->QueriesImageIndex());
            AddUnionSubQueryContent(partNode, part);
            if (options->ExpandQueryNodes())
                partNode->setExpanded(true);
        } else if (auto *group = qobject_cast<TvxUnionGroup *>(item)) {
            AddUnionGroupNode(node, group, QStringLiteral("()"));
        }
    }
    if (options->ExpandUnionsNodes())
        node->setExpanded(true);
}

namespace {

// The sub-queries that belong to an output row: found depth first from the
// root query; the search ends with the first nested search that found any.
void CollectRowSubQueries(TvxSubQuery *AQuery, TvxSelectItem *ARow, QList<TvxSubQuery *> &AList)
{
    for (TvxSubQuery *sub : AQuery->SubQueries()->GetList()) {
        if (sub->IsDestroying())
            continue;
        // A match is taken without looking inside it: queries nested in it come into the tree when
        // AddQueryNode builds its own node.
        if (sub->SelectItem() == ARow) {
            AList.append(sub);
        } else {
            CollectRowSubQueries(sub, ARow, AList);
            if (!AList.isEmpty())
                return;
        }
    }
}

QString RowCaption(TvxSelectItem *ARow)
{
    // An alias Total on the expression Sum(Price) gives "Total Sum(Price)"; with no alias, or a
    // row that can't have one, the expression stands alone. EditCancelled uses this too, so a
    // refused rename shows the same text as a rebuild.
    const QString alias = ARow->IsSupportsAlias() ? ARow->AliasString() : QString();
    const QString expression = ARow->ExpressionString();
    return alias.isEmpty() ? expression : alias + QLatin1Char(' ') + expression;
}

} // namespace

void TvxTreeViewQueryStructure::AddUnionSubQueryContent(QTreeWidgetItem *AParent, TvxUnionSubQuery *AUnionSubQuery)
{
    const TvxTreeOptions *options = fQueryBuilder->Core()->TreeOptions();
    if (options->ShowFields()) {
        TvxSelectList *list = AUnionSubQuery->SelectList();
        QTreeWidgetItem *fields = AddNode(AParent, options->FieldsNodeText(), list, options->FieldsImageIndex());
        // A missing list leaves an empty fields node. Rows that are not selected for output are
        // passed over, so a node's place among its siblings need not equal its row's index;
        // SelectionChanged takes the index from the row itself.
        for (int i = 0; list && i < list->Count(); ++i) {
            TvxSelectItem *row = list->Items(i);
            if (!row->Select())
                continue;
            QTreeWidgetItem *rowNode = AddNode(fields, RowCaption(row), row, options->FieldImageIndex());
            QList<TvxSubQuery *> subs;
            // The search starts at the root query and not at this part, because a sub-query is
            // tied to its row through SelectItem, whichever query lists it.
            if (TvxQuery *root = fQueryBuilder->Query())
                CollectRowSubQueries(root, row, subs);
            for (TvxSubQuery *sub : subs) {
                AddQueryNode(rowNode, sub);
                // Marks the query as shown, so that the sub-queries nodes filled later leave it
                // out.
                if (TvxUnionSubQuery *first = sub->FirstSelect())
                    fSkipQuery.append(first);
            }
        }
        if (options->ExpandFieldsNodes())
            fields->setExpanded(true);
    }
    if (AUnionSubQuery->FromClause() && options->ShowFrom()) {
        QTreeWidgetItem *from =
            AddNode(AParent, options->FromNodeText(), AUnionSubQuery->FromClause(), options->FromImageIndex());
        AddFromItems(from, AUnionSubQuery->FromClause());
        if (options->ExpandFromNodes())
            from->setExpanded(true);
    }
}

QString TvxTreeViewQueryStructure::DatasourceText(TvxDatasource *ADatasource) const
{
    // A source that refers to a CTE shows the caption of that CTE; others are printed from their
    // syntax tree, and one without a tree gives an empty text.
    if (auto *object = qobject_cast<TvxDataSourceObject *>(ADatasource); object && object->SubQueryCTE())
        return object->SubQueryCTE()->Caption();
    TSQLFromSource *source = ADatasource->DatasourceAST();
    return source ? source->GetSimpleExpression(fQueryBuilder->Core()->SQLContext()->SQLBuilderExpression())
                  : QString();
}

// Nested groups are flattened: their sources go under the same From node as those of the outer
// group, in the order they are met.
void TvxTreeViewQueryStructure::AddFromItems(QTreeWidgetItem *AFromNode, TvxDatasourceGroup *AGroup)
{
    const TvxTreeOptions *options = fQueryBuilder->Core()->TreeOptions();
    for (int i = 0; i < AGroup->Count(); ++i) {
        TvxDatasourceBase *item = AGroup->Items(i);
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(item)) {
            AddFromItems(AFromNode, group);
            continue;
        }
        auto *source = qobject_cast<TvxDatasource *>(item);
        if (!source)
            continue;
        const QString alias = source->Alias();
        const QString text = DatasourceText(source);
        // This test comes before the one for derived tables, so a derived table without an alias
        // gets a plain node with its text and is not entered in fSkipQuery.
        if (alias.isEmpty()) {
            AddNode(AFromNode, text, source, options->FromObjImageIndex());
            continue;
        }
        if (auto *derived = qobject_cast<TvxDatasourceQuery *>(source); derived && derived->Query()) {
            // The node made here carries the sub-query and not the data source. A rename of it
            // therefore takes the sub-query branch in EditDone, which finds its way back to the
            // table's alias.
            AddQueryNode(AFromNode, derived->Query());
            if (TvxUnionSubQuery *first = derived->Query()->FirstSelect())
                fSkipQuery.append(first);
            continue;
        }
        AddNode(AFromNode, alias + QLatin1Char(' ') + text, source, options->FromObjImageIndex());
    }
}

// Makes the node of the object current, or that of its nearest owner that has one: with fields
// hidden, for example, the walk goes up from a select item until some owner is in the tree. If
// none is, the current node stays.
void TvxTreeViewQueryStructure::UpdateTreePosition(TvxQueryBuilderControlOwner *AObject)
{
    if (fDestroying)
        return;
    // Here the tree follows the model; without the raised counter SelectionChanged would turn
    // round and activate the part in the model again.
    BeginUpdate();
    for (TvxQueryBuilderControlOwner *object = AObject; object; object = object->Owner())
        if (QTreeWidgetItem *node = FindNode(object)) {
            setCurrentItem(node);
            break;
        }
    EndUpdate();
}

// Carries a selection over to the model. Each kind of object leads to its union part, and the part
// to its query. Group nodes have no object and change nothing.
void TvxTreeViewQueryStructure::SelectionChanged()
{
    if (fDestroying || fUpdating > 0)
        return;
    QObject *data = NodeData(currentItem());
    if (!data)
        return;
    GuardTree(fQueryBuilder, [&] {
        TvxQueryBuilderCore *core = fQueryBuilder->Core();
        auto activatePart = [&](TvxUnionSubQuery *APart) {
            if (!APart)
                return;
            if (TvxSubQuery *owner = APart->RootQuery()) {
                // The query is made active before the part is chosen in it, so that the part
                // becomes the active one of the query now shown.
                core->SetActiveSubQuery(owner);
                owner->SetActiveUnionSubquery(APart);
            }
        };
        if (auto *query = qobject_cast<TvxSubQuery *>(data)) {
            core->SetActiveSubQuery(query);
        } else if (auto *part = qobject_cast<TvxUnionSubQuery *>(data)) {
            activatePart(part);
        } else if (auto *source = qobject_cast<TvxDatasource *>(data)) {
            activatePart(source->ParentUnionSubQuery());
            // Activating a part may move the current node to that part; this asks for the position
            // of the source the user picked.
            core->UpdateStructureTreePosition(source);
        } else if (auto *row = qobject_cast<TvxSelectItem *>(data)) {
            TvxSelectList *list = row->SelectList();
            TvxUnionSubQuery *part = list ? list->UnionSubQuery() : nullptr;
            activatePart(part);
            // The grid is touched only if the part really became active, since the row index means
            // something only in the grid of that part's list.
            if (part && part == core->ActiveSubQuery()->ActiveUnionSubquery())
                if (IvxSelectListControl *grid = list->ISelectListControl()) {
                    // The row's expression column (the second after the
                    // fixed ones, past the output check box).
                    grid->SetCurrentRow(row->Index());
                    if (auto *columns = dynamic_cast<TvxQueryBuilderSelectListControl *>(grid))
                        columns->SetCurrentColumnIndex(1);
                }
        } else if (auto *list = qobject_cast<TvxSelectList *>(data)) {
            activatePart(list->UnionSubQuery());
            core->UpdateStructureTreePosition(list);
        }
    });
}

void TvxTreeViewQueryStructure::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // The base class handles the click first and may change the current node, so the node is read
    // only afterwards.
    TvxTreeView::mouseDoubleClickEvent(AEvent);
    if (fUpdating > 0)
        return;
    // Group nodes carry no object, and the cast of null is null, so a double click on them only
    // does what the base class did.
    auto *object = qobject_cast<TvxQueryBuilderControlOwner *>(NodeData(currentItem()));
    if (!object)
        return;
    GuardTree(fQueryBuilder, [&] { object->EditProps(poMainFormCenter); });
}

void TvxTreeViewQueryStructure::contextMenuEvent(QContextMenuEvent *AEvent)
{
    if (fUpdating > 0)
        return;
    // The menu is that of the current node, not of whatever lies under the pointer.
    auto *object = qobject_cast<TvxQueryBuilderControlOwner *>(NodeData(currentItem()));
    if (!object)
        return;
    GuardTree(fQueryBuilder, [&] {
        if (TvxPopupMenu *menu = object->GetPopupMenu(nullptr))
            vxShowBuilderPopupMenu(this, menu, AEvent->globalPos());
    });
    AEvent->accept();
}

void TvxTreeViewQueryStructure::showEvent(QShowEvent *AEvent)
{
    TvxTreeView::showEvent(AEvent);
    GuardTree(fQueryBuilder, [&] { UpdateQueryStructure(); });
}

// Opens the editor on the current node and tells whether it did. Data sources, output rows and
// sub-queries can be renamed; for other nodes it returns false, and F2 goes on to the base class.
bool TvxTreeViewQueryStructure::StartRename()
{
    QTreeWidgetItem *node = currentItem();
    QObject *data = NodeData(node);
    if (fUpdating > 0 || !data)
        return false;
    if (auto *source = qobject_cast<TvxDatasource *>(data)) {
        // The caption holds more than the name, so it is cut down to the part being edited: "o
        // Orders" becomes "o" before the editor opens. EditCancelled builds the full caption
        // again.
        if (!source->Alias().isEmpty())
            node->setText(0, source->Alias());
    } else if (auto *row = qobject_cast<TvxSelectItem *>(data)) {
        if (row->IsSupportsAlias() && !row->AliasString().isEmpty())
            node->setText(0, row->AliasString());
    } else if (!qobject_cast<TvxSubQuery *>(data)) {
        return false;
    }
    // Nodes are editable only for the length of one edit, so no other route of the view can open
    // an editor; closeEditor takes the flag away.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    fEditedNode = node;
    // Kept beside the node to notice that the model has freed the object while the user was
    // typing; closeEditor tests it before touching the object.
    fEditedData = data;
    fEditCommitted = false;
    editItem(node, 0);
    return true;
}

void TvxTreeViewQueryStructure::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_F2 && AEvent->modifiers() == Qt::NoModifier && StartRename()) {
        AEvent->accept();
        return;
    }
    TvxTreeView::keyPressEvent(AEvent);
}

void TvxTreeViewQueryStructure::commitData(QWidget *AEditor)
{
    // The text is only kept here: the model takes it once the editor is
    // closed. Changing the model now could rebuild the tree, or show an
    // error whose window takes the focus from the editor, under the view's
    // feet while it still holds the editor.
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    // An editor that is no line edit, or a commit with no rename open, is ignored. The base method
    // isn't called, so the node's own text stays as StartRename left it, and EditDone can compare
    // the new text with it.
    if (!edit || !fEditedNode)
        return;
    fEditCommitted = true;
    fCommittedText = edit->text();
}

void TvxTreeViewQueryStructure::closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint)
{
    QTreeWidgetItem *node = fEditedNode;
    // A second close of the same edit (the editor losing the focus as it
    // goes) finds it closed already.
    if (!node)
        return;
    // An object the model freed while the edit was open takes no text and
    // shows no caption: the tree's rebuild, waiting for the edit, replaces
    // its node.
    const bool alive = !fEditedData.isNull();
    const bool committed = fEditCommitted && alive;
    const QString text = fCommittedText;
    // The edit's state is copied and cleared before the base class runs. Closing the editor can
    // take its focus and bring a second call here, which then finds no edited node and leaves at
    // once.
    fEditedNode = nullptr;
    fEditedData.clear();
    fEditCommitted = false;
    fCommittedText.clear();
    TvxTreeView::closeEditor(AEditor, AHint);
    // Read only again.
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    // Remembered before the model is changed: a different number afterwards means the tree was
    // rebuilt and node is a dangling pointer.
    const int rebuilds = fRebuilds;
    bool done = false;
    if (committed)
        GuardTree(fQueryBuilder, [&] {
            // EditDone reports a refused name by throwing. GuardTree catches it, the line below is
            // then not reached, and done stays false.
            EditDone(node, text);
            done = true;
        });
    // A cancelled or refused rename shows the node's caption again (unless
    // the tree was rebuilt meanwhile).
    if (!done && alive && rebuilds == fRebuilds)
        GuardTree(fQueryBuilder, [&] { EditCancelled(node); });
}

// Gives the new text to the model by the kind of the node's object. A name that won't do is
// refused by an exception, which goes through GuardTree in closeEditor and ends in EditCancelled.
// ANode must not be used after the model has been changed, as a rebuild may have deleted it.
void TvxTreeViewQueryStructure::EditDone(QTreeWidgetItem *ANode, const QString &AText)
{
    if (ANode->text(0) == AText)
        return;
    QObject *data = NodeData(ANode);
    if (!data)
        return;
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    TvxBaseSQLContext *context = core->SQLContext();
    struct TUpdate
    {
        TvxTreeViewQueryStructure *Tree;
        // Pairs the calls by scope, so the counter comes down on the throwing paths as well. The
        // scope also keeps position updates from the model from activating other parts during the
        // rename.
        explicit TUpdate(TvxTreeViewQueryStructure *ATree) : Tree(ATree) { Tree->BeginUpdate(); }
        ~TUpdate() { Tree->EndUpdate(); }
    };
    auto conflict = [&] {
        return EvxQueryBuilderError(VXQB_MSG("vxQBCteRenameNewNameConflict",
                                             "Name %s conflicts with names already used in the query")
                                        .replace(QStringLiteral("%s"), AText));
    };
    if (auto *source = qobject_cast<TvxDatasource *>(data)) {
        if (AText == source->Alias())
            return;
        // The parsed name is owned here and lives until the branch ends; the checks only borrow
        // it. A null result is refused with the same message as a duplicate alias.
        std::unique_ptr<TastTokenIdentifier> name(context->ParseIdentifierQuoteIfNeed(AText));
        TUpdate update(this);
        TvxUnionSubQuery *part = source->ParentUnionSubQuery();
        // An alias has to be unique within its own SELECT only, and a source without a parent part
        // can't be checked, so it is refused.
        if (!name || !part || !part->IsUniqueAlias(name.get()))
            throw EvxQueryBuilderError(
                VXQB_MSG("vxQBDuplicatedAlias", "Alias \"%s\" already exists").replace(QStringLiteral("%s"), AText));
        source->SetAlias(AText);
    } else if (auto *row = qobject_cast<TvxSelectItem *>(data)) {
        TUpdate update(this);
        row->SetAliasStringUI(AText);
    } else if (auto *query = qobject_cast<TvxSubQuery *>(data)) {
        if (query->IsSubQueryCTE()) {
            std::unique_ptr<TastTokenIdentifier> name(context->ParseIdentifierQuoteIfNeed(AText));
            // Checked before anything is changed, so a refused name leaves the query as it was.
            if (!name || !query->CanRenameCTETo(name.get()))
                throw conflict();
            TUpdate update(this);
            query->RenameCTE(name.get());
        } else if (auto *table = qobject_cast<TvxDatasource *>(query->SubQueryDerivedTable());
                   table && !table->Alias().isEmpty()) {
            // Derived tables are compared across the builder's whole list of sub-queries and
            // without regard to case: "T1" is refused when that list has a derived table with
            // alias "t1".
            for (TvxSubQuery *other : core->SubQueries()->GetList()) {
                auto *otherTable = qobject_cast<TvxDatasource *>(other->SubQueryDerivedTable());
                if (otherTable && !otherTable->Alias().isEmpty() &&
                    otherTable->Alias().toUpper() == AText.toUpper())
                    throw conflict();
            }
            TUpdate update(this);
            table->SetAlias(AText);
        }
    }
    viewport()->update();
}

void TvxTreeViewQueryStructure::EditCancelled(QTreeWidgetItem *ANode)
{
    // Puts back the full caption that StartRename cut down to the alias. A sub-query needs no
    // branch: its text was never cut, and the typed text never reached the node.
    QObject *data = NodeData(ANode);
    if (auto *object = qobject_cast<TvxDataSourceObject *>(data); object && object->SubQueryCTE()) {
        const QString alias = object->Alias();
        const QString caption = object->SubQueryCTE()->Caption();
        ANode->setText(0, alias.isEmpty() ? caption : alias + QLatin1Char(' ') + caption);
    } else if (auto *source = qobject_cast<TvxDatasource *>(data)) {
        // An ordinary object data source shows its built caption again.
        const QString alias = source->Alias();
        const QString text = DatasourceText(source);
        ANode->setText(0, alias.isEmpty() ? text : alias + QLatin1Char(' ') + text);
    } else if (auto *row = qobject_cast<TvxSelectItem *>(data)) {
        ANode->setText(0, RowCaption(row));
    }
}

// ===========================================================================
// Metadata tree

namespace {

// A node of the metadata tree: its object (nil for a group), its image and
// its caption, made on first read for an object node.
class TMetadataNode : public QTreeWidgetItem
{
public:
    // A group node has its caption from the start, so fCaptionMade begins true for it. An object
    // node begins with an empty text and asks the tree when the view first reads it, which spares
    // the work for rows that are never shown.
    TMetadataNode(const TvxTreeViewMetadata *ATree, TvxMetadataObject *AObject, int AImage, const QString &ACaption)
        : fTree(ATree), fObject(AObject), fCaption(ACaption), fImage(AImage), fCaptionMade(!AObject)
    {
        // An object node is a leaf: the view neither asks it for children
        // nor keeps it among its expanded nodes when expanding everything.
        if (AObject)
            setFlags(flags() | Qt::ItemNeverHasChildren);
    }
    QVariant data(int AColumn, int ARole) const override
    {
        if (AColumn == 0)
            switch (ARole) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                // The flag is set before the caption is asked for. The caption event may run code
                // that reads this node again; it then gets the empty text instead of starting an
                // endless recursion.
                if (!fCaptionMade) {
                    fCaptionMade = true;
                    fCaption = fTree->ObjectCaption(fObject);
                }
                return fCaption;
            case Qt::DecorationRole:
                return fTree->CachedImage(fImage);
            case Qt::UserRole:
                // The object's address as a number, taken from a TvxMetadataObject pointer;
                // NodeMetadataObject casts back to that same class.
                return QVariant::fromValue(quintptr(fObject));
            default:
                break;
            }
        return QTreeWidgetItem::data(AColumn, ARole);
    }
    void setData(int AColumn, int ARole, const QVariant &AValue) override
    {
        // Text set from outside replaces the lazy caption for good. It goes into fCaption because
        // data() reads it from there and would not see a text stored by the base class.
        if (AColumn == 0 && (ARole == Qt::DisplayRole || ARole == Qt::EditRole)) {
            fCaption = AValue.toString();
            fCaptionMade = true;
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(AColumn, ARole, AValue);
    }

private:
    const TvxTreeViewMetadata *fTree;
    // Not owned, and it may outlive its object until the next reload. ObjectCaption therefore asks
    // whether the object is alive before using it.
    TvxMetadataObject *fObject;
    mutable QString fCaption;
    // An index and not an icon: the icon is looked up on painting in the tree's cache, so
    // thousands of nodes share a few images.
    int fImage;
    mutable bool fCaptionMade;
};

} // namespace

TvxTreeViewMetadata::TvxTreeViewMetadata(TvxQueryBuilder *AOwner) : TvxTreeView(AOwner)
{
    setObjectName(QStringLiteral("MetadataTree"));
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    // The container and the names builder are kept in fields so that the destructor detaches from
    // the very objects it attached to here.
    fMetadataContainer = core->MetadataContainer();
    if (fMetadataContainer)
        fMetadataContainer->OnUpdated()->AddHandler(vxMethod<&TvxTreeViewMetadata::CatalogUpdated>(this));
    core->TreeOptionsMetadata()->OnUpdated()->AddHandler(vxMethod<&TvxTreeViewMetadata::OptionsUpdated>(this));
    fNamesBuilder = core->SQLContext()->SQLBuilderMetadata();
    if (fNamesBuilder)
        fNamesBuilder->OnUpdated()->AddHandler(vxMethod<&TvxTreeViewMetadata::NamesBuilderUpdated>(this));
    // A mouse drag on a node starts a drag of the selected node.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setMouseTracking(true);
}

TvxTreeViewMetadata::~TvxTreeViewMetadata()
{
    fDestroying = true;
    // The container, the options and the builder can live longer than the tree; a handler left in
    // place would be called on a destroyed object.
    if (fMetadataContainer)
        fMetadataContainer->OnUpdated()->RemoveHandler(vxMethod<&TvxTreeViewMetadata::CatalogUpdated>(this));
    fQueryBuilder->Core()->TreeOptionsMetadata()->OnUpdated()->RemoveHandler(
        vxMethod<&TvxTreeViewMetadata::OptionsUpdated>(this));
    if (fNamesBuilder)
        fNamesBuilder->OnUpdated()->RemoveHandler(vxMethod<&TvxTreeViewMetadata::NamesBuilderUpdated>(this));
}

void TvxTreeViewMetadata::NamesBuilderUpdated(QObject *)
{
    // Captions are printed by this builder, so the nodes are made anew although the catalog itself
    // has not changed.
    if (!fDestroying)
        GuardTree(fQueryBuilder, [&] { ReloadNodes(true); });
}

void TvxTreeViewMetadata::CatalogUpdated(QObject *)
{
    // Whatever the catalog reports may order its objects anew.
    fSorted.Valid = false;
    if (!fDestroying)
        GuardTree(fQueryBuilder, [&] { ReloadNodes(false); });
}

void TvxTreeViewMetadata::OptionsUpdated(QObject *)
{
    if (!fDestroying)
        GuardTree(fQueryBuilder, [&] { ReloadNodes(true); });
}

void TvxTreeViewMetadata::showEvent(QShowEvent *AEvent)
{
    // Forced, because changes that came while the tree was hidden were turned away by CanRebuild
    // and the catalog may no longer report them.
    TvxTreeView::showEvent(AEvent);
    GuardTree(fQueryBuilder, [&] { ReloadNodes(true); });
}

TvxMetadataObject *TvxTreeViewMetadata::NodeMetadataObject(const QTreeWidgetItem *ANode)
{
    return static_cast<TvxMetadataObject *>(NodeObject(ANode));
}

QIcon TvxTreeViewMetadata::Image(int AIndex) const
{
    // A list set in the options wins entirely, even where it has no image for the index. Without
    // one, the built-in icons are created on first use, and an index outside them gives an empty
    // icon.
    if (auto *list = qobject_cast<TvxImageList *>(fQueryBuilder->Core()->TreeOptionsMetadata()->ImageList()))
        return list->Image(AIndex);
    if (fBuiltInImages.isEmpty())
        const_cast<TvxTreeViewMetadata *>(this)->fBuiltInImages = CreateMetadataTreeIcons();
    return AIndex >= 0 && AIndex < fBuiltInImages.size() ? fBuiltInImages.at(AIndex) : QIcon();
}

namespace {

enum TLevel { lvDatabase, lvSchema, lvKind };

// Gives the group levels from the root down. ogtTypeDatabase, for instance, puts a kind node above
// its database nodes. ReloadNodes sizes an array of last groups for at most three levels, so a
// longer list here needs a larger array there.
QList<TLevel> GroupingLevels(TvxQBObjectsGroupingType AType)
{
    switch (AType) {
    case ogtNone:
        return {};
    case ogtDatabase:
        return {lvDatabase};
    case ogtType:
        return {lvKind};
    case ogtDatabaseSchema:
        return {lvDatabase, lvSchema};
    case ogtDatabaseType:
        return {lvDatabase, lvKind};
    case ogtTypeDatabase:
        return {lvKind, lvDatabase};
    case ogtDatabaseSchemaType:
        return {lvDatabase, lvSchema, lvKind};
    case ogtDatabaseTypeSchema:
        return {lvDatabase, lvKind, lvSchema};
    case ogtTypeDatabaseSchema:
        return {lvKind, lvDatabase, lvSchema};
    }
    return {};
}

// The parts of an object caption each grouping asks for: database, schema.
std::pair<bool, bool> CaptionParts(TvxQBObjectsGroupingType AType)
{
    // An object's caption names what its group nodes don't: ungrouped or grouped by kind it
    // carries database and schema, under a database node only the schema, and with database and
    // schema levels just its own name.
    switch (AType) {
    case ogtNone:
    case ogtType:
        return {true, true};
    case ogtDatabase:
    case ogtDatabaseType:
    case ogtTypeDatabase:
        return {false, true};
    default:
        return {false, false};
    }
}

} // namespace

// Builds the whole tree anew: sorts or reuses the sorted list, makes group nodes and leaves apart
// from the widget, then swaps them in. Unlike the structure tree it does not keep expansion or
// selection.
void TvxTreeViewMetadata::ReloadNodes(bool AForceReload)
{
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    const TvxMetadataTreeOptions *options = core->TreeOptionsMetadata();
    TvxMetadataContainer *catalog = fMetadataContainer;
    if (fDestroying || !catalog || !core->SyntaxProvider() || !options->TreeVisible() || !CanRebuild())
        return;
    // An unforced call is worth a rebuild only if the catalog says its objects changed. Options,
    // names builder and showEvent force it, since they alter the display without touching the
    // catalog.
    if (!AForceReload && !catalog->ObjectsUpdated())
        return;
    TvxBaseSQLContext *context = core->SQLContext();
    TSQLBuilder *builder = context->SQLBuilderMetadata();

    // 1., 2. The objects in the order of the options.
    const QList<TvxMetadataObject *> objects = SortedObjects(builder);

    // 3. One database for all objects: the database level goes.
    const bool hideDatabase = options->HideSingleDatabaseNode() && SingleDatabase(context);

    const TvxQBObjectsGroupingType grouping = options->GroupingType();
    const QList<TLevel> levels = GroupingLevels(grouping);
    const auto [captionDatabase, captionSchema] = CaptionParts(grouping);
    const auto &captionEvent = fQueryBuilder->OnMetadataTreeNodeGetCaptionText;
    std::unique_ptr<TastTokenIdentifier> emptySchema;
    bool emptySchemaAsked = false;

    // The nodes are made apart from the tree and handed to it at once, so
    // the tree sees one insertion however large the catalog.
    QList<QTreeWidgetItem *> roots;
    // Group nodes by (parent, caption): the first group node of that caption
    // under that parent.
    QHash<QPair<QTreeWidgetItem *, QString>, QTreeWidgetItem *> groups;
    // The image list or its contents may have changed with the options, so icons are looked up
    // again after each reload.
    fImages.clear();
    // Object captions are made long after this method has ended, so what they need of the grouping
    // is stored in fields. The values have to match the group nodes built below.
    fCaptionDatabase = captionDatabase;
    fCaptionSchema = captionSchema;
    // The objects come sorted, so an object mostly lands where the one
    // before it did: each level remembers its last group.
    struct TLastGroup
    {
        QTreeWidgetItem *Parent = nullptr;
        QString Caption;
        QTreeWidgetItem *Node = nullptr;
    };
    // Indexed by the position of the level in the grouping, not by its kind; GroupingLevels
    // returns three at most.
    TLastGroup last[3];
    auto groupNode = [&](int ALevel, QTreeWidgetItem *AParent, const QString &ACaption, int AImage) {
        TLastGroup &remembered = last[ALevel];
        if (remembered.Node && remembered.Parent == AParent && remembered.Caption == ACaption)
            return remembered.Node;
        // The parent is part of the key because the same caption occurs in several places: with
        // kinds above databases, the node "Sales" under tables is another one than "Sales" under
        // views.
        const QPair<QTreeWidgetItem *, QString> key(AParent, ACaption);
        QTreeWidgetItem *node = groups.value(key);
        if (!node) {
            QString text = ACaption;
            // The event may change the shown text, but the key keeps the original caption.
            // Otherwise two groups given the same text by a handler would merge, and a changed one
            // would not be found for its next object.
            if (captionEvent)
                captionEvent(this, nullptr, text);
            node = new TMetadataNode(this, nullptr, AImage, text);
            if (AParent)
                AParent->addChild(node);
            else
                roots.append(node);
            groups.insert(key, node);
        }
        remembered = {AParent, ACaption, node};
        return node;
    };
    // Captions of identifiers and database names, printed once per text.
    QHash<QString, QString> printed;
    auto identifierCaption = [&](TastTokenIdentifier *AIdentifier) {
        // The trailing mark keeps a case-sensitive name apart from an insensitive one with the
        // same letters, as the two may print differently.
        const QString key = AIdentifier->Token() + (AIdentifier->CaseSensitive() ? QLatin1Char('\1') : QLatin1Char('\2'));
        auto it = printed.constFind(key);
        if (it == printed.constEnd())
            it = printed.insert(key, AIdentifier->SimpleSQL(builder));
        return it.value();
    };
    // Makes a text that tells qualified names apart without printing them. Each part ends in \1,
    // with \2 after it if it is case-sensitive: parts a and B, the second case-sensitive, give
    // a\1B\1\2. A null name gives an empty key.
    auto nameKey = [](TSQLQualifiedName *AName) {
        QString key;
        for (int i = 0; AName && i < AName->Count(); ++i) {
            TastToken *part = AName->Items(i);
            key += part->Token() + QLatin1Char('\1');
            if (auto *id = dynamic_cast<TastTokenIdentifier *>(part); id && id->CaseSensitive())
                key += QLatin1Char('\2');
        }
        return key;
    };

    struct TLastSchema
    {
        bool Valid = false;
        bool CaseSensitive = false;
        QString Token;
        QString Caption;
    } lastSchema;
    // A copy, like the object list, so a caption event that causes a new sort can't change the
    // lists under this loop. Entry i holds the kind of object i, so the two must be walked with
    // one index.
    const std::vector<quint8> kinds = fSorted.Kinds;
    for (qsizetype objectIndex = 0; objectIndex < objects.size(); ++objectIndex) {
        TvxMetadataObject *object = objects.at(objectIndex);
        // 4., 5. Kinds shown and objects visible.
        const int kind = kinds[size_t(objectIndex)];
        // Only kinds 0 to 3 have options and a place in the tree; other numbers are passed over.
        if (kind > 3 || !object->Visible())
            continue;
        const bool system = object->System();
        bool show = false;
        int image = 0;
        QString kindCaption;
        int kindImage = 0;
        switch (kind) {
        case 0:
            show = system ? options->ShowSystemTables() : options->ShowUserTables();
            image = system ? options->SystemTablesImageIndex() : options->UserTablesImageIndex();
            kindCaption = options->TablesNodeName();
            kindImage = options->TablesNodeImageIndex();
            break;
        case 1:
            show = system ? options->ShowSystemViews() : options->ShowUserViews();
            image = system ? options->SystemViewsImageIndex() : options->UserViewsImageIndex();
            kindCaption = options->ViewsNodeName();
            kindImage = options->ViewsNodeImageIndex();
            break;
        case 2:
            show = system ? options->ShowSystemProcedures() : options->ShowUserProcedures();
            image = system ? options->SystemProceduresImageIndex() : options->UserProceduresImageIndex();
            kindCaption = options->ProceduresNodeName();
            kindImage = options->ProceduresNodeImageIndex();
            break;
        default:
            show = system ? options->ShowSystemSynonyms() : options->ShowUserSynonyms();
            image = system ? options->SystemSynonymsImageIndex() : options->UserSynonymsImageIndex();
            kindCaption = options->SynonymsNodeName();
            kindImage = options->SynonymsNodeImageIndex();
            break;
        }
        if (!show)
            continue;
        // 6. The group levels.
        QTreeWidgetItem *parent = nullptr;
        // Each level hangs its node under the one before and becomes the parent of the next. A
        // level that leaves parent as it is simply drops out for this object.
        for (int levelIndex = 0; levelIndex < levels.size(); ++levelIndex) {
            const TLevel level = levels.at(levelIndex);
            switch (level) {
            case lvKind:
                parent = groupNode(levelIndex, parent, kindCaption, kindImage);
                break;
            case lvDatabase: {
                // This break leaves only the switch: the next level goes under the present parent,
                // or becomes a root node if there is none.
                if (hideDatabase)
                    break;
                TSQLQualifiedName *database = object->Database();
                TSQLQualifiedName *link = object->DBLink();
                const bool hasLink = link && link->Count() > 0;
                // Database captions share the hash with those of identifiers; the leading \3 marks
                // their keys. The link is part of the key, since one database name can occur with
                // several links.
                const QString key = QStringLiteral("\3") + nameKey(database) + QLatin1Char('@') +
                                    (hasLink ? nameKey(link) : QString());
                auto it = printed.constFind(key);
                if (it == printed.constEnd()) {
                    QString caption;
                    // Database Sales over link L is shown as "Sales@L" if neither needs quoting,
                    // and a link without a database as "@L". Objects with neither go under the
                    // current database node.
                    if (!database || database->Count() == 0)
                        caption = hasLink ? QStringLiteral("@") + link->SimpleSQL(builder)
                                          : VXQB_MSG("vxQBMetadataTreeCurrentDatabase", "(current database)");
                    else
                        caption = database->SimpleSQL(builder) +
                                  (hasLink ? QStringLiteral("@") + link->SimpleSQL(builder) : QString());
                    it = printed.insert(key, caption);
                }
                parent = groupNode(levelIndex, parent, it.value(), options->DatabaseImageIndex());
                break;
            }
            case lvSchema: {
                QString caption;
                if (object->Schema() && !object->Schema()->Token().isEmpty()) {
                    // Sorted objects come schema by schema: the caption of
                    // the object before mostly serves.
                    TastTokenIdentifier *schema = object->Schema();
                    if (lastSchema.Valid && schema->CaseSensitive() == lastSchema.CaseSensitive
                        && schema->Token() == lastSchema.Token) {
                        caption = lastSchema.Caption;
                    } else {
                        caption = identifierCaption(schema);
                        lastSchema = {true, schema->CaseSensitive(), schema->Token(), caption};
                    }
                } else {
                    // The provider is asked once per reload, and only if an object without a
                    // schema turns up. The flag is needed because a null answer is valid and must
                    // not be asked for again.
                    if (!emptySchemaAsked) {
                        emptySchemaAsked = true;
                        TvxBaseSyntaxProvider *provider = core->SyntaxProvider();
                        if (provider->IsSupportSchemas())
                            emptySchema.reset(provider->GetEmptySchemaName(context));
                    }
                    if (emptySchema)
                        caption = emptySchema->SimpleSQL(builder);
                }
                // With no schema and no name for an empty one the object gets no schema node and
                // goes directly under the level above.
                if (!caption.isEmpty())
                    parent = groupNode(levelIndex, parent, caption, options->SchemaImageIndex());
                break;
            }
            }
        }
        // 7. The object node (its caption is made when it is first read).
        auto *node = new TMetadataNode(this, object, image, QString());
        if (parent)
            parent->addChild(node);
        else
            roots.append(node);
    }

    BeginUpdate();
    // Deletes the old nodes, the "Loading..." one among them, which is why its pointer is reset
    // next; startDrag and NotifyAsyncLoadingCompleted would otherwise use it.
    clear();
    fLoadingMetadataNode = nullptr;
    // The tree takes ownership of the root nodes, and with them of their children. Until here they
    // belonged to nobody but this method.
    addTopLevelItems(roots);
    // 8. Expansion by levels (1: the root nodes).
    const int expandLevel = options->DefaultExpandLevel();
    // A negative level opens everything and 0 leaves the roots closed. Qt counts depth from 0, so
    // level 2 becomes depth 1: the roots and the nodes below them are opened.
    if (expandLevel < 0)
        expandAll();
    else if (expandLevel > 0)
        expandToDepth(expandLevel - 1);
    EndUpdate();
    // 9. The first root node is selected.
    if (QTreeWidgetItem *first = GetFirstNode())
        setCurrentItem(first);
}

// Returns the sorted catalog, sorting only if something that decides the order has changed. The
// reference is to the cache itself and changes with the next sort, so ReloadNodes takes a copy.
const QList<TvxMetadataObject *> &TvxTreeViewMetadata::SortedObjects(TSQLBuilder *ABuilder)
{
    TvxMetadataContainer *catalog = fMetadataContainer;
    const TvxQBObjectsSortingType sorting = fQueryBuilder->Core()->TreeOptionsMetadata()->SortingType();
    const bool altNames = ABuilder && ABuilder->UseAltNames();
    const QString locale = QLocale().name();
    TSortedObjects &sorted = fSorted;
    // Each value here can alter the order or the set of objects: the catalog and its revision, the
    // sorting type, whether alternative names are compared, and the locale. A new influence on the
    // order has to be added here and stored below.
    if (sorted.Valid && sorted.Catalog == catalog && sorted.Revision == catalog->Revision()
        && sorted.Count == catalog->Count() && sorted.Sorting == int(sorting) && sorted.AltNames == altNames
        && sorted.Locale == locale)
        return sorted.Objects;
    // Stays false until the list is complete, so an error halfway makes the next call sort again
    // instead of using a partial list.
    sorted.Valid = false;
    sorted.Objects.clear();
    sorted.Objects.reserve(catalog->Count());
    for (int i = 0; i < catalog->Count(); ++i)
        sorted.Objects.append(catalog->Items(i));
    vxSortMetadataObjects(sorted.Objects, sorting, ABuilder);
    // An object's kind is its class: it never changes.
    sorted.Kinds.resize(size_t(sorted.Objects.size()));
    for (qsizetype i = 0; i < sorted.Objects.size(); ++i)
        sorted.Kinds[size_t(i)] = quint8(vxMetadataObjectKindOrder(sorted.Objects.at(i)));
    // The answer was worked out for the previous list; SingleDatabase computes it anew when asked.
    sorted.SingleDatabaseKnown = false;
    sorted.Catalog = catalog;
    sorted.Revision = catalog->Revision();
    sorted.Count = catalog->Count();
    sorted.Sorting = int(sorting);
    sorted.AltNames = altNames;
    sorted.Locale = locale;
    sorted.Valid = true;
    return sorted.Objects;
}

// Works on the list left by SortedObjects, so that has to be called first. Every object is
// compared with the first one, stopping at a difference: databases A, A, B give false at the
// third. An empty list or a single object counts as one database.
bool TvxTreeViewMetadata::SingleDatabase(TvxBaseSQLContext *AContext)
{
    TSortedObjects &sorted = fSorted;
    const TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
    // Whether two names are equal is up to the syntax provider, so the stored answer holds only
    // for the provider it was found with.
    if (!sorted.SingleDatabaseKnown || sorted.SingleDatabaseProvider != provider) {
        const QList<TvxMetadataObject *> &objects = sorted.Objects;
        bool single = true;
        for (qsizetype i = 1; i < objects.size() && single; ++i)
            single = AContext->IsQualifiedNamesEqual(objects.at(i)->Database(), objects.at(0)->Database());
        sorted.SingleDatabase = single;
        sorted.SingleDatabaseProvider = provider;
        sorted.SingleDatabaseKnown = true;
    }
    return sorted.SingleDatabase;
}

// Called by an object node on the first read of its text. An error goes to the builder's handler,
// and the caption keeps what it had by then, possibly nothing.
QString TvxTreeViewMetadata::ObjectCaption(TvxMetadataObject *AObject) const
{
    QString caption;
    // A node may be painted after its object was freed and before the reload that removes it; it
    // then shows an empty caption.
    if (!TvxMetadataBase::IsAssignedAndAlive(AObject))
        return caption;
    GuardTree(fQueryBuilder, [&] {
        TSQLBuilder *builder = fQueryBuilder->Core()->SQLContext()->SQLBuilderMetadata();
        // An alternative name replaces the whole caption, qualifiers included; only without one do
        // the parts chosen by the grouping count.
        if (builder->UseAltNames() && AObject->AltNameId() && !AObject->AltName().isEmpty())
            caption = AObject->AltNameId()->SimpleSQL(builder);
        else if (fCaptionDatabase || fCaptionSchema)
            caption = AObject->GetNameAsString(fCaptionDatabase, fCaptionSchema, true, builder);
        else
            caption = AObject->Name()->SimpleSQL(builder);
        if (fQueryBuilder->OnMetadataTreeNodeGetCaptionText)
            fQueryBuilder->OnMetadataTreeNodeGetCaptionText(const_cast<TvxTreeViewMetadata *>(this), AObject,
                                                            caption);
    });
    return caption;
}

const QIcon &TvxTreeViewMetadata::CachedImage(int AIndex) const
{
    // Empty icons are cached as well, so a missing image is not looked up on each paint. The
    // reference is into the hash and may not be kept past the next insertion or reload.
    auto it = fImages.find(AIndex);
    if (it == fImages.end())
        it = fImages.insert(AIndex, Image(AIndex));
    return it.value();
}

TvxDatasource *TvxTreeViewMetadata::AddMetadataObjectAt(TvxMetadataObject *AMetadataObject, const QPoint &APoint)
{
    VX_ASSERT_MSG(AMetadataObject != nullptr, QStringLiteral("Assertion failure (vxQBBase)"));
    TvxSubQuery *query = fQueryBuilder->ActiveSubQuery();
    // Without an active query or an active part there is nowhere to put the object; the result is
    // null and no error is raised.
    TvxUnionSubQuery *part = query ? query->ActiveUnionSubquery() : nullptr;
    return part ? part->AddObjectUI(AMetadataObject, APoint) : nullptr;
}

TvxDatasource *TvxTreeViewMetadata::AddMetadataObject(TvxMetadataObject *AMetadataObject)
{
    return AddMetadataObjectAt(AMetadataObject, QPoint(0, 0));
}

TvxDatasource *TvxTreeViewMetadata::AddMetadataObjectFromNodeAt(QTreeWidgetItem *ANode, const QPoint &APoint)
{
    VX_ASSERT_MSG(ANode != nullptr, QStringLiteral("Assertion failure (vxQBBase)"));
    TvxMetadataObject *object = NodeMetadataObject(ANode);
    // A group node isn't an error: it has no object, so nothing is added.
    return object ? AddMetadataObjectAt(object, APoint) : nullptr;
}

TvxDatasource *TvxTreeViewMetadata::AddMetadataObjectFromNode(QTreeWidgetItem *ANode)
{
    return AddMetadataObjectFromNodeAt(ANode, QPoint(0, 0));
}

void TvxTreeViewMetadata::NotifyAsyncLoadingStarted()
{
    // The placeholder is for an empty tree only; objects already listed stay usable while a
    // further load runs. The second test keeps it to one placeholder.
    if (topLevelItemCount() > 0 || fLoadingMetadataNode)
        return;
    fLoadingMetadataNode = new QTreeWidgetItem(this);
    fLoadingMetadataNode->setText(0, VXQB_MSG("vxQBMetadataTreeLoading", "Loading..."));
}

void TvxTreeViewMetadata::NotifyAsyncLoadingCompleted()
{
    // If ReloadNodes has filled the tree in the meantime, the pointer is null and the new nodes
    // must not be cleared away.
    if (!fLoadingMetadataNode)
        return;
    clear();
    fLoadingMetadataNode = nullptr;
}

void TvxTreeViewMetadata::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    TvxTreeView::mouseDoubleClickEvent(AEvent);
    QTreeWidgetItem *node = currentItem();
    // On group nodes a double click only opens or closes them, which the base class has done
    // already.
    if (!node || node->childCount() > 0 || !NodeMetadataObject(node))
        return;
    TvxSubQuery *query = fQueryBuilder->ActiveSubQuery();
    if (!query || !query->ActiveUnionSubquery())
        return;
    const QPoint point = AEvent->position().toPoint();
    // The current node can be elsewhere than the pointer, for instance on a click into the empty
    // area below the rows; only a hit on the current node itself adds an object.
    if (itemAt(point) != node || !IsHitOnTreeNode(point.x(), point.y()))
        return;
    GuardTree(fQueryBuilder, [&] { AddMetadataObjectFromNode(node); });
}

// Enter (or Return) on an object node adds it, as a double click on it
// does: the keyboard's way to the query, the focus staying in the tree for
// the next object.
void TvxTreeViewMetadata::keyPressEvent(QKeyEvent *AEvent)
{
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, so that one is left out of the test for
    // modifiers.
    if (enter && (AEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState) {
        QTreeWidgetItem *node = currentItem();
        if (node && node->childCount() == 0 && NodeMetadataObject(node)) {
            // Accepted before the query is checked: on an object node Enter is used up even when
            // there is no SELECT to add to. On group nodes it goes on to the base class.
            AEvent->accept();
            TvxSubQuery *query = fQueryBuilder->ActiveSubQuery();
            if (query && query->ActiveUnionSubquery())
                GuardTree(fQueryBuilder, [&] { AddMetadataObjectFromNode(node); });
            return;
        }
    }
    TvxTreeView::keyPressEvent(AEvent);
}

QString TvxTreeViewMetadata::NodeHintText(QTreeWidgetItem *ANode) const
{
    TvxMetadataObject *object = NodeMetadataObject(ANode);
    QString text = object ? object->LongDescription() : QString();
    // Called for group nodes too, with a null object and an empty text, so a handler has to be
    // ready for null and can give groups a hint of their own.
    if (fQueryBuilder->OnMetadataTreeNodeGetHintText)
        fQueryBuilder->OnMetadataTreeNodeGetHintText(const_cast<TvxTreeViewMetadata *>(this), object, text);
    return text;
}

bool TvxTreeViewMetadata::viewportEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(AEvent);
        QTreeWidgetItem *node = itemAt(help->pos());
        QString text;
        // A failing hint handler leaves text empty, and the shortened name below can still be
        // shown.
        if (node && IsHitOnTreeNode(help->pos().x(), help->pos().y()))
            GuardTree(fQueryBuilder, [&] { text = NodeHintText(node); });
        // A name shortened at the tree's width is shown whole.
        if (node && IsNodeTextElided(node))
            text = text.isEmpty() ? node->text(0) : node->text(0) + QLatin1Char('\n') + text;
        // The text is set only where a node was found, so visualItemRect below gets a real node.
        // With that rectangle given, Qt hides the hint once the pointer leaves the row.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), visualItemRect(node));
        return true;
    }
    return TvxTreeView::viewportEvent(AEvent);
}

QStringList TvxTreeViewMetadata::mimeTypes() const
{
    // Names the two formats that CreateDragData fills; the lists have to agree. A group node's
    // drag carries the text only.
    return {TvxQueryBuilderWorkArea::MetadataObjectMimeType(), QStringLiteral("text/plain")};
}

// The caller owns the result. An object node gives the builder's own format plus its name as text;
// a group node gives just its caption.
QMimeData *TvxTreeViewMetadata::CreateDragData(QTreeWidgetItem *ANode) const
{
    if (!ANode)
        return nullptr;
    auto *data = new QMimeData();
    TvxMetadataObject *object = NodeMetadataObject(ANode);
    if (object)
        data->setData(TvxQueryBuilderWorkArea::MetadataObjectMimeType(),
                      TvxQueryBuilderWorkArea::MetadataObjectMimeData(fQueryBuilder, object));
    // The text editors insert it where it is dropped.
    data->setText(object ? object->NameStr() : ANode->text(0));
    return data;
}

QMimeData *TvxTreeViewMetadata::mimeData(const QList<QTreeWidgetItem *> &) const
{
    // The dragged node is always the selected one.
    return CreateDragData(currentItem());
}

void TvxTreeViewMetadata::startDrag(Qt::DropActions)
{
    QTreeWidgetItem *node = currentItem();
    // The placeholder shown during loading stands for no object and must not be dragged.
    if (!node || node == fLoadingMetadataNode)
        return;
    // The QDrag takes over the mime data, and Qt disposes of the drag object itself after exec, so
    // nothing is deleted here.
    auto *drag = new QDrag(this);
    drag->setMimeData(CreateDragData(node));
    // No picture of the node follows the pointer.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
