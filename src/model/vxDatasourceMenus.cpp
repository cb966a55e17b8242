// The context menus of a data source's box: the selection's menu, each kind's
// own menu, the link items of the focused field and the linked-object
// sub-menu with the adding of a related object.

#include <algorithm>
#include <map>

#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

// Caption of the entries that set groups of items apart; such entries carry no data and no
// handler.
const QString Separator = QStringLiteral("-");

// Field pair i of a relation; nil parts where one list is shorter.
TSQLQualifiedName *KeyField(TvxMetadataRelation *R, int I)
{
    return R->KeyFields() && I < R->KeyFields()->Count() ? R->KeyFields()->Items(I) : nullptr;
}
TSQLQualifiedName *ChildField(TvxMetadataRelation *R, int I)
{
    return R->ChildFields() && I < R->ChildFields()->Count() ? R->ChildFields()->Items(I) : nullptr;
}
int PairCount(TvxMetadataRelation *R)
{
    // The longer list counts, and a missing list counts as 0. With two key fields and one child
    // field the loops visit pairs 0 and 1, and pair 1 has a nil child field that they must test
    // for.
    return std::max(R->KeyFields() ? R->KeyFields()->Count() : 0, R->ChildFields() ? R->ChildFields()->Count() : 0);
}

// A nil node prints as an empty string, which lets callers pass KeyField and ChildField results
// straight in. AContext must not be nil when there is a node.
QString Printed(TastNode *ANode, TvxBaseSQLContext *AContext)
{
    return ANode ? ANode->SimpleSQL(AContext->SQLBuilderMetadata()) : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Box state and simple actions

IvxDatasourceBoxState *TvxDatasource::IBoxState() const
{
    // Nil both when the data source has no control and when its control does not implement the
    // state interface, so callers have to test the result.
    return dynamic_cast<IvxDatasourceBoxState *>(DSControl());
}

TvxMetadataField *TvxDatasource::GetFocusedField() const
{
    IvxDatasourceBoxState *box = IBoxState();
    return box ? box->GetFocusedField() : nullptr;
}

// One selected box does not count: the selection must hold at least two data sources and this one
// must be among them, otherwise the box shows its own menu. The const_cast is there because the
// selection test takes a non-const pointer.
bool TvxDatasource::IsInSelectionMode() const
{
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    return member && member->IsDataSourceSelected(const_cast<TvxDatasource *>(this)) &&
           member->DataSourcesSelection().size() > 1;
}

// Leaves the data source and its field with the union member, where AddLinkMenuItems and
// CreateLinkClick of another box look them up. The focused field is read at the click, not when
// the menu was built.
void TvxDatasource::StartLinkClick()
{
    if (TvxUnionSubQuery *member = ParentUnionSubQuery())
        member->SetStartFieldLink(this, GetFocusedField());
}

// Needs a start stored by StartLinkClick as well as a focused field here. The menu was built
// earlier, so both are tested again, and nil is returned when either has gone.
TvxLink *TvxDatasource::CreateLinkClick()
{
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    TvxMetadataField *field = GetFocusedField();
    if (!member || !field || !member->StartFieldLinkDataSource() || !member->StartFieldLinkField())
        return nullptr;
    return member->CreateFieldLink(this, field);
}

void TvxDatasource::DeleteSelectedObjectsClick()
{
    if (TvxUnionSubQuery *member = ParentUnionSubQuery())
        member->DeleteSelectionDataSources();
}

void TvxDatasource::HideUnusedFieldsOfSelectionClick()
{
    if (TvxUnionSubQuery *member = ParentUnionSubQuery())
        member->SetSelectionHideUnusedFields(true);
}

void TvxDatasource::ShowUnusedFieldsOfSelectionClick()
{
    if (TvxUnionSubQuery *member = ParentUnionSubQuery())
        member->SetSelectionHideUnusedFields(false);
}

void TvxDatasource::AutofitSelectionHeightClick()
{
    // Data sources of the selection that have no box are passed over.
    if (TvxUnionSubQuery *member = ParentUnionSubQuery())
        for (TvxDatasource *ds : member->DataSourcesSelection())
            if (IvxDatasourceControl *box = ds->IDSControl())
                box->UpdateHeight();
}

void TvxDatasource::AutofitHeightClick()
{
    if (IvxDatasourceControl *box = IDSControl())
        box->UpdateHeight();
}

void TvxDatasource::FilterFieldsByNameClick()
{
    // Flips the state that the menu item shows: the item is ticked while the filter is not
    // collapsed.
    if (IvxDatasourceBoxState *box = IBoxState())
        box->SetFilterCollapsed(!box->FilterCollapsed());
}

void TvxDatasource::ToggleHideUnusedFieldsClick()
{
    if (IvxDatasourceBoxState *box = IBoxState())
        box->SetHideUnusedFields(!box->HideUnusedFields());
}

TvxDatasourceQuery *TvxDatasource::WrapInDerivedTableClick()
{
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    if (!member)
        return nullptr;
    // The position of the clicked box goes to the new derived table, even when a whole selection
    // is wrapped.
    const QPoint pos(Left(), Top());
    QList<TvxDatasource *> list;
    // Outside selection mode just this data source is wrapped, even if a different single box is
    // the selected one.
    if (IsInSelectionMode())
        list = member->DataSourcesSelection();
    else
        list << this;
    return member->WrapInSubQuery(list, QString(), pos);
}

// ---------------------------------------------------------------------------
// The menus

void TvxDatasource::AddLinkMenuItems()
{
    // Without a focused field nothing is added, not even the closing separator, so the calling
    // menu does not get two separators in a row.
    TvxQueryBuilderCore *qb = QueryBuilder();
    TvxMetadataField *field = GetFocusedField();
    if (!qb || !field)
        return;
    qb->AddPopupMenuItem(nullptr,
                         VXQB_MSG("vxQBStartLink", "Start Link by %s").replace(QStringLiteral("%s"), field->NameStr()),
                         nullptr, true, false, false, [this](TvxMenuItem *) { StartLinkClick(); });
    // Creating a link is offered once a start is complete and lies in another data source; a start
    // in this same box leaves just the item that starts a link.
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    if (member && member->StartFieldLinkDataSource() && member->StartFieldLinkField() &&
        member->StartFieldLinkDataSource() != this) {
        // With a start in a data source called o in the query, on field CustomerID, and the focus
        // here on ID, the caption reads "Create Link from o.CustomerID to ID".
        const QString from = member->StartFieldLinkDataSource()->NameInQuery() + QStringLiteral(".") +
                             member->StartFieldLinkField()->NameStr();
        QString caption = VXQB_MSG("vxQBCreateLinkFrom", "Create Link from %0:s to %1:s");
        caption.replace(QStringLiteral("%0:s"), from).replace(QStringLiteral("%1:s"), field->NameStr());
        qb->AddPopupMenuItem(nullptr, caption, nullptr, true, false, false,
                             [this](TvxMenuItem *) { CreateLinkClick(); });
    }
    qb->AddPopupMenuItem(nullptr, Separator, nullptr, true, false, false, {});
}

void TvxDatasource::BuildSelectionMenu()
{
    // Neither pointer is tested here. GetPopupMenu calls this after checking the query builder and
    // after IsInSelectionMode, which is false without a union member; a new caller has to ensure
    // the same.
    TvxQueryBuilderCore *qb = QueryBuilder();
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxWrapDerivedTable", "Wrap into derived table"), nullptr,
                         member->CanWrapInSubQuery(member->DataSourcesSelection()), false, false,
                         [this](TvxMenuItem *) { WrapInDerivedTableClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBDeleteSelectedObjects", "Delete selected objects"), nullptr, true,
                         false, false, [this](TvxMenuItem *) { DeleteSelectedObjectsClick(); });
    qb->AddPopupMenuItem(nullptr, Separator, nullptr, true, false, false, {});
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBHideUnusedFields", "Hide unused fields"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { HideUnusedFieldsOfSelectionClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBShowUnusedFields", "Show unused fields"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { ShowUnusedFieldsOfSelectionClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBAftofitObjectsHeight", "Autofit Objects Height"), nullptr, true, false,
                         false, [this](TvxMenuItem *) { AutofitSelectionHeightClick(); });
}

namespace {
// Ends a data-source menu: the common tail, the images of the linked-object
// items.
TvxPopupMenu *FinishDatasourceMenu(TvxQueryBuilderCore *AQB, TvxDatasource *ADatasource, QObject *AForControl)
{
    // What is returned is the query builder's one popup menu, not a new one: the next GetPopupMenu
    // of any of these data sources clears and refills it.
    AQB->FinishPopupMenu(ADatasource, AForControl);
    AQB->PopupMenu()->Images = AQB->DatasourceMenuImages;
    return AQB->PopupMenu();
}

void AddLinkedObjectsItem(TvxQueryBuilderCore *AQB, TvxDatasource *ADatasource)
{
    // Without a catalog object there are no relations to list; the item stays visible but disabled
    // and gets no sub-menu.
    const bool enabled = ADatasource->MetadataObject() != nullptr;
    TvxMenuItem *parent = AQB->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBAddLinkedObject", "Add Linked object"), nullptr,
                                                enabled, false, false, {});
    if (enabled)
        ADatasource->FillLinkedObjectsPopupMenu(parent);
}
} // namespace

// Serves both as the general menu and as the selection menu for the derived kinds, whose overrides
// call it when IsInSelectionMode holds.
TvxPopupMenu *TvxDatasource::GetPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (!qb)
        return nullptr;
    // The menu is shared, so the items of the box that used it before must go first.
    qb->ClearPopupMenu();
    if (IsInSelectionMode()) {
        BuildSelectionMenu();
        return FinishDatasourceMenu(qb, this, AForControl);
    }
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBCheckAll", "Check all"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { CheckAllClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBUncheckAll", "Uncheck all"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { UncheckAllClick(); });
    qb->AddPopupMenuItem(nullptr, Separator, nullptr, true, false, false, {});
    AddLinkMenuItems();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRemove", "Remove"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { DestroyObject(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBEdit", "Properties..."), nullptr, true, false, true,
                         [this](TvxMenuItem *) { ShowPropertiesDialog(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBAftofitHeight", "Autofit Object Height"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { AutofitHeightClick(); });
    AddLinkedObjectsItem(qb, this);
    return FinishDatasourceMenu(qb, this, AForControl);
}

TvxPopupMenu *TvxDataSourceObject::GetPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (!qb)
        return nullptr;
    // Delegated before anything is cleared or added, because the base method clears the menu
    // itself and tests the selection mode again to choose the selection menu.
    if (IsInSelectionMode())
        return TvxDatasource::GetPopupMenu(AForControl);
    qb->ClearPopupMenu();
    // The box can be nil. The two state items are then shown unticked, and their handlers test for
    // the box again and do nothing.
    IvxDatasourceBoxState *box = IBoxState();
    TvxMenuItem *filter = qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBFilterFieldsByName", "Filter fields by name"),
                                               nullptr, true, box && !box->FilterCollapsed(), false,
                                               [this](TvxMenuItem *) { FilterFieldsByNameClick(); });
    filter->BitmapName = QStringLiteral("VXQBDATASOURCE_FILTER");
    TvxMenuItem *hide = qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBHideUnusedFields", "Hide unused fields"), nullptr,
                                             true, box && box->HideUnusedFields(), false,
                                             [this](TvxMenuItem *) { ToggleHideUnusedFieldsClick(); });
    hide->BitmapName = QStringLiteral("SHOW_UNCHECKED_FIELD");
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBCheckAll", "Check all"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { CheckAllClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBUncheckAll", "Uncheck all"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { UncheckAllClick(); });
    // The check is made for this data source alone, matching what WrapInDerivedTableClick wraps
    // outside selection mode. It is evaluated once, while the menu is built.
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxWrapDerivedTable", "Wrap into derived table"), nullptr,
                         ParentUnionSubQuery() && ParentUnionSubQuery()->CanWrapInSubQuery({this}), false, false,
                         [this](TvxMenuItem *) { WrapInDerivedTableClick(); });
    qb->AddPopupMenuItem(nullptr, Separator, nullptr, true, false, false, {});
    AddLinkMenuItems();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRemove", "Remove"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { DestroyObject(); });
    if (SubQueryCTE()) {
        // The handler captures the sub-query pointer itself, so the click does not go back through
        // this data source to find it.
        TvxSubQuery *cte = SubQueryCTE();
        qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBDeleteCTE", "Delete CTE"), nullptr, true, false, false,
                             [cte](TvxMenuItem *) {
                                 // The sub-query may be destroyed between building the menu and
                                 // the click, so the captured pointer is checked before it is
                                 // used.
                                 if (TvxQueryBuilderControlOwner::IsAlive(cte))
                                     cte->DeleteCTE();
                             });
    }
    AddLinkedObjectsItem(qb, this);
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBEdit", "Properties..."), nullptr, true, false, true,
                         [this](TvxMenuItem *) { ShowPropertiesDialog(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBAftofitHeight", "Autofit Object Height"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { AutofitHeightClick(); });
    return FinishDatasourceMenu(qb, this, AForControl);
}

TvxPopupMenu *TvxDatasourceQuery::GetPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (!qb)
        return nullptr;
    // The same delegation as in TvxDataSourceObject. Below it, the menu for a query has no
    // linked-object sub-menu and no field filter or hide items.
    if (IsInSelectionMode())
        return TvxDatasource::GetPopupMenu(AForControl);
    qb->ClearPopupMenu();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBCheckAll", "Check all"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { CheckAllClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBUncheckAll", "Uncheck all"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { UncheckAllClick(); });
    qb->AddPopupMenuItem(nullptr, Separator, nullptr, true, false, false, {});
    AddLinkMenuItems();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBSwitchToDerivedTable", "Switch to derived table"), nullptr, true, false,
                         false, [this](TvxMenuItem *) { SwitchToDerivedTableClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxWrapDerivedTable", "Wrap into derived table"), nullptr,
                         ParentUnionSubQuery() && ParentUnionSubQuery()->CanWrapInSubQuery({this}), false, false,
                         [this](TvxMenuItem *) { WrapInDerivedTableClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRemove", "Remove"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { DestroyObject(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBEdit", "Properties..."), nullptr, true, false, true,
                         [this](TvxMenuItem *) { ShowPropertiesDialog(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBAftofitHeight", "Autofit Object Height"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { AutofitHeightClick(); });
    return FinishDatasourceMenu(qb, this, AForControl);
}

// ---------------------------------------------------------------------------
// Linked objects

void TvxDatasource::FillLinkedObjectsPopupMenu(TvxMenuItem *AParentMenuItem)
{
    // Lists one item per usable relation of the catalog object, referenced relations first and
    // referencing ones after a separator. Relations that links already stand for are collected
    // beforehand, so that their items can be ticked.
    TvxQueryBuilderCore *qb = QueryBuilder();
    TvxMetadataObject *self = MetadataObject();
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    if (!qb || !self || !member)
        return;
    TvxBaseSQLContext *context = SQLContext();

    // The relations the links of this data source already stand for, by the
    // side this data source takes in them.
    QList<TvxMetadataRelation *> keySide, childSide;
    for (TvxLink *link : member->FromClause()->GetLinksRecursive()) {
        if (link->LeftDatasource() != this && link->RightDatasource() != this)
            continue;
        // A link that stands for no relation cannot tick an item.
        TvxMetadataRelation *relation = link->MetadataRelation();
        if (!relation)
            continue;
        // The field at this data source's end of the link; when both ends are this data source,
        // the left one is taken.
        TSQLQualifiedName *field = link->LeftDatasource() == this ? link->LeftField() : link->RightField();
        TSQLQualifiedName *firstKey = KeyField(relation, 0);
        // Say Customers.ID is the key and Orders.CustomerID the child. Seen from Customers the
        // field ID matches the first key, so the relation goes to keySide; seen from Orders it
        // goes to childSide. The key object is compared too, because both fields may have the same
        // name. For a relation of an object to itself that test holds at both ends, and the field
        // decides. Names of different SQL contexts are not compared.
        if (field && firstKey && field->SQLContext() == firstKey->SQLContext() &&
            CompareQualifiedNameItems(field, firstKey) == 0 && relation->KeyMetadataObject() == self)
            keySide << relation;
        else
            childSide << relation;
    }

    int made = 0;
    // Builds one half of the sub-menu: groups the relations by partner object, sorts the groups by
    // name and adds an item per relation. It captures the locals by reference, so it must not
    // outlive this call.
    auto block = [&](const QList<TvxMetadataRelation *> &ARelations, bool AFirst) {
        struct TGroup
        {
            QString Name;
            QList<TvxMetadataRelation *> Relations;
        };
        std::vector<TGroup> groups;
        // Maps to positions in groups rather than to pointers, since push_back may move the
        // elements.
        std::map<TvxMetadataObject *, size_t> byPartner;
        for (TvxMetadataRelation *relation : ARelations) {
            // A relation lacking fields on either side gives no item, as there would be no pair to
            // link.
            if (!relation->KeyFields() || relation->KeyFields()->Count() == 0 || !relation->ChildFields() ||
                relation->ChildFields()->Count() == 0)
                continue;
            // In the first block the partner is the key object, in the second the child object,
            // and an inverted relation swaps the two: true and not inverted gives the key, true
            // and inverted the child, false and inverted the key.
            const bool keyPartner = AFirst != relation->Inverted();
            TvxMetadataObject *partner = keyPartner ? relation->KeyMetadataObject() : relation->ChildMetadataObject();
            if (!partner)
                continue;
            auto found = byPartner.find(partner);
            if (found == byPartner.end()) {
                // The name object is owned here and printed once per partner, when its group is
                // created; later relations to the same partner reuse the group.
                std::unique_ptr<TSQLQualifiedName> name(
                    partner->GetNameAsObject(true, true, true, context->SQLBuilderMetadata()->ObjectPrefixSkipping()));
                groups.push_back({Printed(name.get(), context), {}});
                found = byPartner.emplace(partner, groups.size() - 1).first;
            }
            groups[found->second].Relations << relation;
        }
        // Stable, so partners whose names differ just in letter case keep their catalog order. The
        // positions in byPartner no longer hold after this and must not be used.
        std::stable_sort(groups.begin(), groups.end(), [](const TGroup &A, const TGroup &B) {
            return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
        });
        for (const TGroup &group : groups) {
            for (TvxMetadataRelation *relation : group.Relations) {
                QString caption = group.Name;
                // A partner with a single relation needs no field to tell items apart, so the
                // first key field is shown only when some pair is named differently: ID against
                // CustomerID gives "Customers (ID)", CustomerID on both sides gives plain
                // "Customers".
                if (group.Relations.size() == 1) {
                    bool differ = false;
                    for (int i = 0; i < PairCount(relation); ++i) {
                        TSQLQualifiedName *k = KeyField(relation, i);
                        TSQLQualifiedName *c = ChildField(relation, i);
                        if (k && c && Printed(k, context) != Printed(c, context))
                            differ = true;
                    }
                    if (differ)
                        caption += QStringLiteral(" (") + Printed(KeyField(relation, 0), context) + QStringLiteral(")");
                } else {
                    // Several relations to one partner would have equal captions, so the field is
                    // always shown. Child fields BillTo and ShipTo, both relating to Customers,
                    // give "Customers (BillTo)" and "Customers (ShipTo)".
                    TSQLQualifiedName *first = relation->Inverted() ? KeyField(relation, 0) : ChildField(relation, 0);
                    caption += QStringLiteral(" (") + Printed(first, context) + QStringLiteral(")");
                }
                // Ticked when a link already stands for the relation on the
                // side this data source takes for the item.
                const bool self_relation = relation->KeyMetadataObject() == relation->ChildMetadataObject();
                // When an object relates to itself the key object says nothing about the side, so
                // the block decides. AddLinkedObjectHandler uses the same rule, and the two must
                // stay in step or the tick and the click would disagree.
                const bool thisIsKey = self_relation ? AFirst : relation->KeyMetadataObject() == self;
                const bool ticked = thisIsKey ? keySide.contains(relation) : childSide.contains(relation);
                // The relation travels as the item's data, and the item itself is passed to the
                // handler, which reads both the relation and the tag from it.
                TvxMenuItem *item =
                    qb->AddPopupMenuItem(AParentMenuItem, caption, relation, true, ticked, false,
                                         [this](TvxMenuItem *ASender) { AddLinkedObjectHandler(ASender); });
                item->ImageIndex = AFirst ? 1 : 0;
                // Tells AddLinkedObjectHandler which block the item came from; it matters there
                // for relations of an object to itself.
                item->Tag = AFirst ? 1 : 0;
                ++made;
            }
        }
    };
    block(self->GetReferencedRelations(), true);
    // Added even when one of the blocks turns out empty.
    qb->AddPopupMenuItem(AParentMenuItem, Separator, nullptr, false, false, false, {});
    block(self->GetReferencingRelations(), false);
    // With no usable relation in either block the sub-menu still gets a disabled line that says
    // so.
    if (made == 0)
        qb->AddPopupMenuItem(AParentMenuItem, VXQB_MSG("vxQBNoLinkedObjects", "No linked objects"), nullptr, false,
                             false, false, {});
}

// True as soon as one complete field pair has no link between the two data sources. With two pairs
// of which one is linked the result is true; with both linked it is false. It is also false when
// there is no complete pair to link.
bool TvxDatasource::CanAddLinks(TvxMetadataRelation *ARelation, TvxDatasource *AKeyDatasource,
                                TvxDatasource *AChildDatasource)
{
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    if (!member || !ARelation)
        return false;
    for (int i = 0; i < PairCount(ARelation); ++i) {
        TSQLQualifiedName *k = KeyField(ARelation, i);
        TSQLQualifiedName *c = ChildField(ARelation, i);
        if (!k || !c)
            continue;
        // A link may have been made from either end, so both directions are searched before the
        // pair counts as unlinked.
        if (!member->FindLink(AKeyDatasource, k, AChildDatasource, c) &&
            !member->FindLink(AChildDatasource, c, AKeyDatasource, k))
            return true;
    }
    return false;
}

// Pass one of the last two arguments and leave the other nil: a given key data source makes the
// candidates be tried as children, otherwise they are tried as keys for the given child.
TvxDatasource *TvxDatasource::FindLinkedDatasource(const QList<TvxDatasource *> &ADatasources,
                                                   TvxMetadataRelation *ARelation, TvxDatasource *AChildDatasource,
                                                   TvxDatasource *AKeyDatasource)
{
    for (TvxDatasource *ds : ADatasources) {
        const bool canAdd =
            AKeyDatasource ? CanAddLinks(ARelation, AKeyDatasource, ds) : CanAddLinks(ARelation, ds, AChildDatasource);
        // Nothing left to add means the relation is already fully linked, so the first such
        // candidate is the one sought.
        if (!canAdd)
            return ds;
    }
    return nullptr;
}

TvxDatasource *TvxDatasource::AddLinkedObjectHandler(TvxMenuItem *ASender)
{
    // No sender, or a sender whose data is not a relation, ends in nil with the query unchanged.
    auto *relation = ASender ? dynamic_cast<TvxMetadataRelation *>(ASender->Data) : nullptr;
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (!relation || !member || !qb)
        return nullptr;
    TvxMetadataObject *keyObject = relation->KeyMetadataObject();
    TvxMetadataObject *childObject = relation->ChildMetadataObject();
    // For a relation of an object to itself the tag set by FillLinkedObjectsPopupMenu gives the
    // side; otherwise the catalog object of this data source does.
    const bool thisIsKey = keyObject == childObject ? ASender->Tag == 1 : keyObject == MetadataObject();
    TvxMetadataObject *partner = thisIsKey ? childObject : keyObject;
    if (!partner)
        return nullptr;

    QList<TvxDatasource *> candidates = member->FromClause()->FindDatasourcesByMetadataObject(partner);
    // When the object relates to itself this data source is found as well, and it must not be
    // taken for its own partner.
    candidates.removeAll(this);
    if (!candidates.isEmpty()) {
        TvxDatasource *found = thisIsKey ? FindLinkedDatasource(candidates, relation, nullptr, this)
                                         : FindLinkedDatasource(candidates, relation, this, nullptr);
        // A partner already joined by the whole relation gets the focus instead of being added a
        // second time. One that is linked in part, or not at all, does not count, and a new data
        // source is added.
        if (found) {
            if (IvxDatasourceBoxState *box = found->IBoxState())
                box->SetFocus();
            return found;
        }
    }

    // Opened before the first change and alive until the method returns or throws, so the new
    // object, its links and its alias fall within one update.
    TvxModelUpdateScope update(member);
    TvxDatasource *added = member->AddObject(partner, nullptr);
    if (!added)
        return nullptr;
    try {
        TvxDatasource *key = thisIsKey ? this : added;
        TvxDatasource *child = thisIsKey ? added : this;
        // Makes one link per complete pair, so a relation over two fields gives two links. The
        // search in both directions keeps a pair that already has a link, for instance one made
        // while the object was being added, from getting a second.
        for (int i = 0; i < PairCount(relation); ++i) {
            TSQLQualifiedName *k = KeyField(relation, i);
            TSQLQualifiedName *c = ChildField(relation, i);
            if (!k || !c)
                continue;
            if (!member->FindLink(key, k, child, c) && !member->FindLink(child, c, key, k))
                member->AddLink(key, k, child, c);
        }
        if (qb->FieldsListOptions()->SelectAllFieldsByDefault())
            added->CheckAllFields();
        if (qb->GenerateShortObjectAliases)
            member->AssignShortAlias(added);
    } catch (...) {
        // A failure part way must not leave a half-linked object behind. The new data source may
        // itself be gone by then, so it is checked before being discarded, and the exception goes
        // on to the caller.
        if (TvxQueryBuilderControlOwner::IsAlive(added))
            added->Discard();
        throw;
    }
    // The child side is what gets scrolled into view, and that is this data source, not the new
    // one, when the partner is the key.
    TvxDatasource *child = thisIsKey ? added : this;
    if (IvxUnionSubQueryControl *page = member->IUnionPage())
        if (child->DSControl())
            page->ScrollIntoView(child->DSControl());
    return added;
}
