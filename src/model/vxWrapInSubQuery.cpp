// Turning data sources already in a SELECT block into a derived table: the
// wrapped sources and the links among them move inside, the columns the rest
// of the query reads from them are exported (aliased where two share a
// name), and every reference outside is bound to the derived table.

#include <algorithm>
#include <map>
#include <set>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxDictionary.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {

// A copy of ADatasource's FROM source without its join, bound as it stood.
TSQLFromSource *DetachedCopyOf(TvxDatasource *ADatasource)
{
    // ResultAST hands over a new copy.
    std::unique_ptr<TastNode> tree(ADatasource->ResultAST());
    // The type is tested while the unique_ptr still owns the tree, so the tree is freed when the
    // exception leaves.
    if (!dynamic_cast<TSQLFromSource *>(tree.get()))
        throw EvxQueryBuilderError(QStringLiteral("Invalid class typecast"));
    std::unique_ptr<TSQLFromSource> copy(static_cast<TSQLFromSource *>(tree.release()));
    // Extract takes the node out of the copy and the delete frees it. The join belongs to the
    // place the source had among its neighbours and would have no partner inside the new
    // statement.
    delete copy->JoinOn.Extract();
    delete copy->JoinKind.Extract();
    TastNodesList cte, sources;
    // The names in the copy are resolved against what the original source could see, with the
    // prefixes restored first. The caller owns the tree that is returned.
    ADatasource->GatherPrepareAndFixupContext(cte, sources, true);
    copy->RestoreColumnPrefixRecursive(true);
    copy->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    return copy.release();
}

// The statement of an empty derived table with ASources (taken over) in its
// FROM clause, aliased AAlias (taken over).
TSQLFromQuery *NewDerivedTableNode(TvxBaseSQLContext *AContext, TastTokenIdentifier *AAlias,
                                   const QList<TSQLFromSource *> &ASources)
{
    auto *node = TSQLFromQuery::Create(AContext);
    auto *alias = TSQLAliasObjectAlias::Create(AContext);
    alias->Alias.Set(AAlias);
    node->Alias.Set(alias);
    auto *statement = TSQLSubSelectStatement::Create(AContext);
    auto *select = TSQLSubQuerySelectExpression::Create(AContext);
    select->SelectItems.Set(TSQLSelectItems::Create(AContext));
    auto *from = TSQLFromClause::Create(AContext);
    // The sources keep the order of the list. WrapInSubQuery relies on this when it pairs old and
    // new sources by index.
    for (TSQLFromSource *source : ASources)
        from->Add(source);
    select->From.Set(from);
    statement->Add(select);
    node->SubQuery.Set(statement);
    return node;
}

// Puts the builder's query back as it was when a command fails half-way.
class TvxQueryRestorePoint
{
public:
    // The layout is captured on construction, so the object has to be created before the first
    // change to the model. Nothing happens on destruction; the caller has to call Restore itself.
    explicit TvxQueryRestorePoint(TvxQueryBuilderCore *ABuilder) : fBuilder(ABuilder), fLayout(ABuilder->LayoutSQL()) {}
    void Restore()
    {
        // An empty layout is not written back, so in that case Restore leaves the builder as it
        // is.
        if (!fLayout.isEmpty())
            fBuilder->SetLayoutSQL(fLayout);
    }

private:
    TvxQueryBuilderCore *fBuilder;
    QString fLayout;
};

} // namespace

// Decides whether the sources can become one derived table. They must be non-null and belong to
// one union member, and their FROM links to sources outside must be expressible as the single join
// the derived table will have.
bool TvxUnionSubQuery::CanWrapInSubQuery(const QList<TvxDatasource *> &ADatasources)
{
    if (ADatasources.isEmpty() || !ADatasources.first())
        return false;
    TvxUnionSubQuery *member = ADatasources.first()->ParentUnionSubQuery();
    for (TvxDatasource *ds : ADatasources)
        if (!ds || ds->ParentUnionSubQuery() != member)
            return false;
    TvxDatasourceGroup *group = ADatasources.first()->Group();
    if (!group)
        return false;
    bool first = true;
    TSQLJoinKindClass kind = nullptr;
    bool natural = false;
    for (TvxLink *link : group->GetLinksRecursive()) {
        if (link->Place() != lpFrom)
            continue;
        const bool left = ADatasources.contains(link->LeftDatasource());
        const bool right = ADatasources.contains(link->RightDatasource());
        // Links with both ends inside move along and links with both ends outside are untouched,
        // so only those that cross the border matter.
        if (left == right)
            continue;
        TvxDatasourceBase *owner = link->DatasourceOwner();
        // An APPLY join on a crossing link rules the wrap out, whichever side owns it.
        TSQLJoinKindClass ownerKind = owner ? owner->JoinKindClass() : nullptr;
        if (ownerKind == &TSQLJoinKindCrossApply::StaticClass() || ownerKind == &TSQLJoinKindOuterApply::StaticClass())
            return false;
        auto *ownerDs = qobject_cast<TvxDatasource *>(owner);
        // When the owner stays outside, it keeps its own join and sets no condition. Wrapping A
        // and B in "A JOIN B JOIN C" is not restricted by the link to C if C owns it.
        if (!ownerDs || !ADatasources.contains(ownerDs))
            continue;
        // The first crossing link owned by a wrapped source sets the kind and the NATURAL flag,
        // and the others must agree. With A LEFT JOIN B and A INNER JOIN C, wrapping B and C
        // fails, because one derived table cannot be joined both ways.
        if (first) {
            first = false;
            kind = ownerKind;
            natural = link->Natural();
        } else if (ownerKind != kind || link->Natural() != natural) {
            return false;
        }
    }
    return true;
}

// ADatasources is both input and output: on success it holds only the new derived table. A failed
// check throws before anything changes, and sources of another member are handed to that member.
TvxDatasourceQuery *TvxUnionSubQuery::WrapInSubQuery(QList<TvxDatasource *> &ADatasources, const QString &AAliasBase,
                                                     QPoint APos)
{
    if (!CanWrapInSubQuery(ADatasources))
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBCannotWrapDerivedTable", "These objects cannot be wrapped into a derived table"));
    TvxUnionSubQuery *member = ADatasources.first()->ParentUnionSubQuery();
    if (member != this)
        return member->WrapInSubQuery(ADatasources, AAliasBase, APos);
    TvxQueryBuilderCore *builder = QueryBuilder();
    VX_ASSERT(builder != nullptr);
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified"));

    // FROM-tree order, each data source once.
    const QList<TvxDatasource *> treeOrder = fFrom->GetDatasources();
    QList<TvxDatasource *> wrapped;
    // The request may come in any order and with repeats. Filtering the tree order gives a list
    // without either problem, and the copies, the pairing and the removal all follow it.
    for (TvxDatasource *ds : treeOrder)
        if (ADatasources.contains(ds))
            wrapped << ds;
    // Finds the leftmost top-level slot used by a wrapped source. Element 1 of the chain is the
    // direct child of the FROM group that holds the source, so sources under children 3 and 1 give
    // slot 1. Without such a chain, the end of the group is used.
    int insertAt = fFrom->Count();
    for (TvxDatasource *ds : wrapped) {
        const QList<TvxDatasourceBase *> chain = fFrom->ChainTo(ds);
        if (chain.size() >= 2)
            insertAt = std::min(insertAt, fFrom->IndexOf(chain.at(1)));
    }

    // The links that move inside.
    QList<TvxLink *> internal;
    // Collected now, while the links still point to the old sources; they are remade inside and
    // deleted further down.
    for (TvxLink *link : fFrom->GetLinksRecursive())
        if (wrapped.contains(link->LeftDatasource()) && wrapped.contains(link->RightDatasource()))
            internal << link;

    // The columns read from the wrapped sources anywhere else in the query,
    // each (source, name) once, in the order met.
    struct TOutside
    {
        TvxDatasource *Datasource;
        QString Name;
    };
    QList<TOutside> outside;
    std::set<std::pair<TvxDatasource *, QString>> seen;
    QList<TvxQueryBuilderControlOwner *> objects;
    if (TvxQuery *query = builder->Query()) {
        objects << query;
        objects << query->GetChildrenRecursive(&TvxQueryBuilderControlOwner::staticMetaObject, true);
    }
    for (TvxQueryBuilderControlOwner *object : objects) {
        // The wrapped sources and their internal links move inside, so their reads need no export.
        // For objects of other types the casts give null, which neither list contains.
        if (wrapped.contains(qobject_cast<TvxDatasource *>(object)) ||
            internal.contains(qobject_cast<TvxLink *>(object)))
            continue;
        for (TastNodeBase *node : object->GetReferencedColumns()) {
            auto *column = dynamic_cast<TSQLObjectColumn *>(node);
            // Only columns made of a single name and already bound to a data source count; others
            // cannot be assigned to a wrapped source here.
            if (!column || column->Count() != 1 || !column->Datasource || !column->Items(0))
                continue;
            TvxDatasource *ds = DatasourceOf(column->Datasource);
            if (!ds || !wrapped.contains(ds))
                continue;
            const QString name = provider->TokenToString(column->Items(0));
            // The insert reports whether the pair is new, so a column read in several places is
            // exported once while the order of first use is kept.
            if (seen.insert({ds, name}).second)
                outside << TOutside{ds, name};
        }
    }

    // Names two wrapped sources export get the source's name in front.
    std::map<QString, QList<TvxDatasource *>> byName;
    // Groups the exported names by source. If Orders and Customers both export ID, the derived
    // table would have two columns of that name, so they become Orders_ID and Customers_ID. A name
    // read from only one source keeps its spelling.
    for (const TOutside &column : outside) {
        QList<TvxDatasource *> &sources = byName[column.Name];
        if (!sources.contains(column.Datasource))
            sources << column.Datasource;
    }
    std::map<TvxDatasource *, std::unique_ptr<TvxFieldRenames>> renames;
    for (const auto &[name, sources] : byName) {
        if (sources.size() < 2)
            continue;
        for (TvxDatasource *ds : sources) {
            std::unique_ptr<TvxFieldRenames> &entry = renames[ds];
            if (!entry)
                entry = std::make_unique<TvxFieldRenames>(true);
            entry->AddOrSetValue(name, new TvxNewFieldName(ds->NameInQuery() + QStringLiteral("_") + name));
        }
    }

    // The node of the derived table; nothing in the model has changed yet.
    QList<TSQLFromSource *> copies;
    // Until the node takes the copies over, this list is their only owner, so a failure part-way
    // through has to delete those already made.
    try {
        for (TvxDatasource *ds : wrapped)
            copies << DetachedCopyOf(ds);
    } catch (...) {
        qDeleteAll(copies);
        throw;
    }
    TSQLFromQuery *node = NewDerivedTableNode(SQLContext(), builder->CreateUniqueQueryName(AAliasBase), copies);

    // Taken after the last step that leaves the model alone and before the first one that changes
    // it.
    TvxQueryRestorePoint restorePoint(builder);
    TvxDatasourceQuery *result = nullptr;
    try {
        builder->BeginUpdate();
        struct TEnd
        {
            TvxQueryBuilderCore *Builder;
            // The destructor may throw, so an exception from EndUpdate on a normal exit reaches
            // the handler below instead of ending the program. Both update scopes close before the
            // handler runs, so Restore works outside them.
            ~TEnd() noexcept(false) { Builder->EndUpdate(); }
        } endBuilder{builder};
        TvxModelUpdateScope update(fFrom);
        result = qobject_cast<TvxDatasourceQuery *>(AddDatasourceHelper(node, APos));
        if (!result)
            return nullptr;
        // The helper chooses its own position, so a result placed directly in the FROM group is
        // moved to the computed slot. Taking it out shortens the group by one, hence the limit to
        // the current count.
        if (result->Group() == fFrom && fFrom->IndexOf(result) != insertAt) {
            fFrom->InternalExtract(result);
            fFrom->InternalInsert(std::min(insertAt, fFrom->Count()), result);
        }
        TvxUnionSubQuery *inner = result->Query() ? result->Query()->FirstSelect() : nullptr;
        VX_ASSERT(inner != nullptr);
        // The inner sources come back in the order of the copies, so index i on both sides is the
        // same source. The assertion guards this pairing, on which the links and exports below
        // depend.
        const QList<TvxDatasource *> innerSources = inner->FromClause()->GetDatasources();
        VX_ASSERT(innerSources.size() == wrapped.size());
        std::map<TvxDatasource *, TvxDatasource *> innerOf;
        for (int i = 0; i < wrapped.size(); ++i)
            innerOf[wrapped.at(i)] = innerSources.at(i);

        // The links among the wrapped sources are made again inside.
        for (TvxLink *link : internal) {
            if (!link->LinkExpression())
                continue;
            // The condition is cloned because the old link is deleted below. Its prefixes are
            // restored so that it can be attached to the inner sources, which are different
            // objects from those it was bound to.
            auto *condition = static_cast<TSQLExpressionItem *>(link->LinkExpression()->Clone(SQLContext()));
            condition->RestoreColumnPrefixRecursive(true);
            const TvxQueryBuilderLinkSideType leftType = link->LeftType();
            const TvxQueryBuilderLinkSideType rightType = link->RightType();
            TvxDatasource *oldLeft = link->LeftDatasource();
            TvxLink *made = inner->AddLinkExpression(condition, inner->UseANSIJoins() ? lpFrom : lpWhere);
            if (made && made->Simple()) {
                // The new link may have its sides the other way round. If its left source is not
                // the counterpart of the old left one, the two side types are swapped, so an outer
                // side stays with the same table.
                const bool same = made->LeftDatasource() == innerOf[oldLeft];
                made->SetLeftType(same ? leftType : rightType);
                made->SetRightType(same ? rightType : leftType);
            }
            delete link;
        }

        // The columns read outside are exported.
        for (const TOutside &column : outside) {
            TvxDatasource *innerDs = innerOf[column.Datasource];
            TvxSelectItem *row = nullptr;
            {
                std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(column.Name));
                // A row already in the inner select list is reused, and one is added only if none
                // is found. It is then switched on, because the outside can read only what the
                // derived table selects.
                row = name ? inner->SelectList()->FindField(innerDs, name.get()) : nullptr;
                if (!row)
                    row = inner->SelectList()->AddField(innerDs, column.Name);
            }
            if (!row)
                continue;
            row->SetSelect(true);
            auto found = renames.find(column.Datasource);
            // TryGet yields a value only for a clashing name, so the other columns are exported
            // without an alias.
            if (found != renames.end())
                if (TvxNewFieldName *renamed = found->second->TryGet(column.Name))
                    row->SetAliasString(renamed->NewFieldName());
        }
        inner->FromClause()->RequestReorder();

        // The rest of the query reads the derived table.
        for (TvxDatasource *ds : wrapped) {
            auto found = renames.find(ds);
            // Uses the same rename table that supplied the aliases above, so an outside read of
            // Orders.ID becomes a read of Orders_ID from the derived table. This has to come
            // before the old sources are discarded.
            ReplaceDatasourceRecursive(ds, result, found != renames.end() ? found->second.get() : nullptr);
        }
        // Links from outside now end at the derived table, so they are assigned to its group and
        // their list of sources is loaded again.
        for (TvxLink *link : fFrom->GetLinksRecursive())
            if (link->ReferencedDatasources().contains(result)) {
                link->SetDatasourceGroup(result->Group());
                link->LoadDatasourcesList(result);
            }
        for (int i = wrapped.size() - 1; i >= 0; --i) {
            TvxDatasource *ds = wrapped.at(i);
            // The group is asked to reorder while the source still belongs to it; after Discard
            // the source is not used again.
            if (ds->Group())
                ds->Group()->RequestReorder();
            ds->Discard();
        }
        inner->FromClause()->RequestReorder();
        fFrom->RequestReorder();
        NotifySQLUpdatedRecursive();
        for (TvxDatasource *ds : fFrom->GetDatasources())
            ds->UpdateNaturalLinks();
    } catch (...) {
        // Puts back the layout saved before the first change, then passes the exception on, so the
        // caller still learns of the failure.
        restorePoint.Restore();
        throw;
    }
    // The natural links are updated a second time now that both update scopes have ended.
    for (TvxDatasource *ds : fFrom->GetDatasources())
        ds->UpdateNaturalLinks();
    ADatasources.clear();
    ADatasources << result;
    return result;
}

// Shorter form for one source: there are no links to move inside and no names that can clash, so
// it needs neither slot search nor renames. A source of another member is passed on to that
// member.
TvxDatasourceQuery *TvxUnionSubQuery::ConvertDatasourceToDerivedTable(TvxDatasource *ADatasource)
{
    VX_ASSERT(ADatasource != nullptr && QueryBuilder() != nullptr);
    if (ADatasource->ParentUnionSubQuery() != this)
        return ADatasource->ParentUnionSubQuery()->ConvertDatasourceToDerivedTable(ADatasource);
    TSQLFromSource *copy = DetachedCopyOf(ADatasource);
    TSQLFromQuery *node = NewDerivedTableNode(SQLContext(), QueryBuilder()->CreateUniqueQueryName(), {copy});
    TvxModelUpdateScope update(fFrom);
    // The new table takes the pane position of the source it replaces.
    auto *result =
        qobject_cast<TvxDatasourceQuery *>(AddDatasourceHelper(node, QPoint(ADatasource->Left(), ADatasource->Top())));
    if (!result)
        return nullptr;
    // References are redirected with their column names unchanged, and only then is the old source
    // discarded; in the reverse order they would still point to it when it goes.
    ReplaceDatasourceRecursive(ADatasource, result, nullptr);
    ADatasource->Discard();
    NotifySQLUpdatedRecursive();
    return result;
}
