#include "model/vxDatasourceGroup.h"

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxUnionSubQuery.h"

namespace {
void CollectSources(TSQLFromGroup *AGroup, QList<TSQLFromSource *> &AList)
{
    for (int i = 0; i < AGroup->Count(); ++i) {
        TSQLFromSource *item = AGroup->Items(i);
        if (auto *nested = dynamic_cast<TSQLFromGroup *>(item))
            CollectSources(nested, AList);
        else
            AList.append(item);
    }
}
} // namespace

TastTokenIdentifier *GetDatasourceIdentifier(TSQLFromSource *AFromSource)
{
    VX_ASSERT(AFromSource != nullptr);
    TvxBaseSQLContext *context = AFromSource->SQLContext();
    if (TSQLAliasObjectAlias *alias = AFromSource->Alias.get())
        if (TastTokenIdentifier *id = alias->Alias.get())
            return static_cast<TastTokenIdentifier *>(id->Clone(context));
    if (TvxMetadataObject *object = AFromSource->MetadataObject())
        if (TastTokenIdentifier *id = object->Name())
            return static_cast<TastTokenIdentifier *>(id->Clone(context));
    if (auto *object = dynamic_cast<TSQLFromObject *>(AFromSource)) {
        if (TSQLWithClauseItem *cte = object->CTEObject())
            if (TastTokenIdentifier *name = cte->Name.get())
                return static_cast<TastTokenIdentifier *>(name->Clone(context));
        if (TSQLDatabaseObject *name = object->FromObj.get(); name && name->Count() > 0)
            if (auto *id = dynamic_cast<TastTokenIdentifier *>(name->Items(0)))
                return static_cast<TastTokenIdentifier *>(id->Clone(context));
    }
    return nullptr;
}

bool IsFromSourceReadingCTE(TSQLFromSource *AFromSource, TSQLWithClauseItem *AItem)
{
    auto *object = dynamic_cast<TSQLFromObject *>(AFromSource);
    if (!object || !AItem)
        return false;
    if (object->CTEObject())
        return object->CTEObject() == AItem;
    // Not bound yet: a one-part name equal to the CTE's.
    TSQLDatabaseObject *name = object->FromObj.get();
    auto *id = name && name->Count() == 1 ? dynamic_cast<TastTokenIdentifier *>(name->Items(0)) : nullptr;
    return id && AItem->Name.get() && object->SQLContext()->CompareIdentifiers(id, AItem->Name.get()) == 0;
}

// ---------------------------------------------------------------------------

TvxDatasourceBase::TvxDatasourceBase(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                                     TvxQueryBuilderControlOwner *AUpdateParent)
    : TvxQueryBuilderControlOwner(AOwner, AQueryBuilder, AUpdateParent)
{
}

TvxDatasourceBase::~TvxDatasourceBase()
{
    BeginDestruction();
}

TvxUnionSubQuery *TvxDatasourceBase::ParentUnionSubQuery() const
{
    for (TvxQueryBuilderControlOwner *walk = Owner(); walk; walk = walk->Owner())
        if (auto *member = qobject_cast<TvxUnionSubQuery *>(walk))
            return member;
    return nullptr;
}

// ---------------------------------------------------------------------------

TvxDatasourceGroup::TvxDatasourceGroup(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                                       TvxQueryBuilderControlOwner *AUpdateParent)
    : TvxDatasourceBase(AOwner, AQueryBuilder, AUpdateParent)
{
}

TvxDatasourceGroup::~TvxDatasourceGroup()
{
    BeginDestruction();
    delete fFromClause;
}

void TvxDatasourceGroup::LoadFromAST(TSQLFromClause *AFromClause)
{
    if (AFromClause == fFromClause)
        return;
    delete fFromClause;
    fFromClause = AFromClause;
    NotifySQLUpdated();
}

void TvxDatasourceGroup::Clear()
{
    LoadFromAST(nullptr);
}

bool TvxDatasourceGroup::IsEmpty() const
{
    return !fFromClause || fFromClause->Count() == 0;
}

QList<TSQLFromSource *> TvxDatasourceGroup::GetFromSources() const
{
    QList<TSQLFromSource *> result;
    if (fFromClause)
        CollectSources(fFromClause, result);
    return result;
}

QStringList TvxDatasourceGroup::GetDatasourceIdentifiers() const
{
    QStringList result;
    for (TSQLFromSource *source : GetFromSources()) {
        std::unique_ptr<TastTokenIdentifier> id(GetDatasourceIdentifier(source));
        if (id)
            result << id->Token();
    }
    return result;
}

bool TvxDatasourceGroup::ReadsCTE(TSQLWithClauseItem *AItem) const
{
    for (TSQLFromSource *source : GetFromSources())
        if (IsFromSourceReadingCTE(source, AItem))
            return true;
    return false;
}

bool TvxDatasourceGroup::ReadsCTEWithoutAlias(TSQLWithClauseItem *AItem) const
{
    for (TSQLFromSource *source : GetFromSources())
        if (IsFromSourceReadingCTE(source, AItem) && !source->HasAlias())
            return true;
    return false;
}

bool TvxDatasourceGroup::RenameCTEReferences(TSQLWithClauseItem *AItem, TastTokenIdentifier *ANewName)
{
    bool changed = false;
    for (TSQLFromSource *source : GetFromSources()) {
        if (!IsFromSourceReadingCTE(source, AItem))
            continue;
        auto *object = dynamic_cast<TSQLFromObject *>(source);
        VX_ASSERT_MSG(object != nullptr, QStringLiteral("Assertion failure"));
        TSQLDatabaseObject *name = object->FromObj.get();
        if (!name) {
            name = TSQLDatabaseObject::Create(SQLContext());
            object->FromObj.Set(name);
        }
        name->Clear();
        name->AddName(static_cast<TastToken *>(ANewName->Clone(SQLContext())));
        changed = true;
    }
    if (changed)
        FreeResultAST();
    return changed;
}

TastNode *TvxDatasourceGroup::BuildResultAST()
{
    if (fFromClause)
        return static_cast<TastNode *>(fFromClause->Clone(SQLContext()));
    return TSQLFromClause::Create(SQLContext());
}

void TvxDatasourceGroup::GetASTChildren(TastNodesList &AList)
{
    TvxDatasourceBase::GetASTChildren(AList);
    if (fFromClause)
        AList.append(fFromClause);
}
