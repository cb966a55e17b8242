// Adding catalog objects the way the user does, with the links the catalog
// and the options call for: foreign-key links from the catalog's relations
// and links between equally named fields.

#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {

// Takes back a data source an adding made when a later step raises.
class TvxAddedDatasourceGuard
{
public:
    explicit TvxAddedDatasourceGuard(TvxDatasource *&ADatasource) : fDatasource(ADatasource) {}
    ~TvxAddedDatasourceGuard()
    {
        if (!fCommitted && fDatasource && TvxQueryBuilderControlOwner::IsAlive(fDatasource)) {
            try {
                fDatasource->Discard();
            } catch (...) {
            }
        }
    }
    void Commit() { fCommitted = true; }

private:
    TvxDatasource *&fDatasource;
    bool fCommitted = false;
};

QList<TvxDataSourceObject *> DatasourceObjectsOf(TvxDatasourceGroup *AFrom)
{
    QList<TvxDataSourceObject *> result;
    for (TvxDatasource *ds : AFrom->GetDatasources())
        if (auto *object = qobject_cast<TvxDataSourceObject *>(ds))
            result << object;
    return result;
}

TvxMetadataField *FieldNamed(TvxDatasource *ADatasource, TSQLQualifiedName *AName)
{
    TvxMetadataFieldsList *fields = ADatasource->Fields();
    if (!fields || !AName)
        return nullptr;
    const int index = fields->FindFieldByName(AName);
    return index >= 0 ? fields->Items(index) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Adding

TvxDatasource *TvxUnionSubQuery::AddObjectUI(TvxMetadataObject *AMetadataObject, QPoint APoint)
{
    VX_ASSERT(AMetadataObject != nullptr);
    TvxQueryBuilderCore *builder = QueryBuilder();
    VX_ASSERT(builder != nullptr);
    TvxUnionSubQuery *target = this;
    if (TvxSubQuery *active = builder->ActiveSubQuery())
        if (active->ActiveUnionSubquery())
            target = active->ActiveUnionSubquery();
    if (target != this)
        return target->AddObjectUI(AMetadataObject, APoint);

    TvxDatasource *result = nullptr;
    TvxModelUpdateScope update(this);
    TvxAddedDatasourceGuard guard(result);
    if (auto *procedure = dynamic_cast<TvxMetadataProcedure *>(AMetadataObject))
        result = AddStoredProcAt(procedure->FullNameStr(), APoint, procedure->NameStrNotQuoted() + QStringLiteral("_"));
    else
        result = AddObjectAt(AMetadataObject, APoint, nullptr);
    if (result) {
        if (auto *object = qobject_cast<TvxDataSourceObject *>(result)) {
            if (builder->LinkOptions()->CreateLinksFromRelations())
                AddFKLinksForObject(object);
            if (builder->LinkOptions()->CreateLinksByIdenticalFieldNames())
                AddIdenticalFieldsLinksForObject(object);
        }
        if (builder->FieldsListOptions()->SelectAllFieldsByDefault())
            result->CheckAllFields();
        if (builder->GenerateShortObjectAliases)
            AssignShortAlias(result);
    }
    guard.Commit();
    return result;
}

namespace {
// Runs AAdd and the automatic links of the FK family in one update; the
// added data source goes again when a link raises.
template <class TAdd>
TvxDataSourceObject *AddWithFK(TvxUnionSubQuery *AMember, TAdd AAdd)
{
    TvxQueryBuilderCore *builder = AMember->QueryBuilder();
    VX_ASSERT(builder != nullptr);
    TvxModelUpdateScope update(AMember);
    TvxDatasource *added = nullptr;
    TvxAddedDatasourceGuard guard(added);
    TvxDataSourceObject *result = AAdd();
    added = result;
    if (result) {
        AMember->AddFKLinksForObject(result);
        if (builder->LinkOptions()->CreateLinksByIdenticalFieldNames())
            AMember->AddIdenticalFieldsLinksForObject(result);
    }
    guard.Commit();
    return result;
}
} // namespace

TvxDataSourceObject *TvxUnionSubQuery::AddObjectWithFK(const QString &AName, const QString &AAlias)
{
    return AddObjectWithFKAt(AName, QPoint(), AAlias);
}

TvxDataSourceObject *TvxUnionSubQuery::AddObjectWithFKAt(const QString &AName, QPoint APos, const QString &AAlias)
{
    return AddWithFK(this, [&] { return AddObjectAt(AName, APos, AAlias); });
}

TvxDataSourceObject *TvxUnionSubQuery::AddObjectWithFK(TSQLQualifiedName *AName, TastTokenIdentifier *AAlias)
{
    return AddObjectWithFKAt(AName, QPoint(), AAlias);
}

TvxDataSourceObject *TvxUnionSubQuery::AddObjectWithFKAt(TSQLQualifiedName *AName, QPoint APos,
                                                         TastTokenIdentifier *AAlias)
{
    return AddWithFK(this, [&] { return AddObjectAt(AName, APos, AAlias); });
}

TvxDatasource *TvxUnionSubQuery::AddStoredProcAt(const QString &AName, QPoint APos, const QString &AAlias)
{
    std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AName));
    if (!name)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadObjectName", "Invalid object name"));
    std::unique_ptr<TastTokenIdentifier> alias(AAlias.isEmpty() ? nullptr
                                                                : SQLContext()->ParseIdentifierQuoteIfNeed(AAlias));
    return AddStoredProcAt(name.get(), APos, alias.get());
}

TvxDatasource *TvxUnionSubQuery::AddStoredProcAt(TSQLQualifiedName *AName, QPoint APos, TastTokenIdentifier *AAlias)
{
    // The call is placed where it was asked for; (0, 0) places it as usual.
    TvxDatasource *result = AddStoredProc(AName, AAlias);
    if (result && !APos.isNull()) {
        result->SetLeft(APos.x());
        result->SetTop(APos.y());
    }
    return result;
}

// ---------------------------------------------------------------------------
// Links from the catalog's relations

int TvxUnionSubQuery::AddFKLinksForObject(TvxDataSourceObject *ADatasource)
{
    if (!QueryBuilder() || !ADatasource)
        return 0;
    int result = 0;
    TvxModelUpdateScope update(ADatasource);
    QList<TvxDataSourceObject *> candidates = DatasourceObjectsOf(fFrom);
    candidates.removeAll(ADatasource);
    QList<TvxDataSourceObject *> rest;
    for (TvxDataSourceObject *candidate : candidates) {
        const int n = AddFKLinksForPair(ADatasource, candidate);
        result += n;
        if (n == 0)
            rest << candidate;
    }
    for (TvxDataSourceObject *candidate : rest)
        result += AddFKLinksForPair(candidate, ADatasource);
    return result;
}

int TvxUnionSubQuery::AddFKLinksForPair(TvxDataSourceObject *AKey, TvxDataSourceObject *AOther)
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    TvxMetadataContainer *catalog = builder ? builder->MetadataContainer() : nullptr;
    if (!catalog || !AKey || !AOther || !AKey->DatabaseObject() || !AOther->DatabaseObject())
        return 0;
    TvxMetadataObject *keyObject = catalog->FindObjectByFullName(AKey->DatabaseObject());
    if (!keyObject)
        return 0;
    TvxMetadataObject *otherObject = catalog->FindObjectByFullName(AOther->DatabaseObject());
    TvxMetadataRelationsList *relations = keyObject->Relations();
    if (!relations)
        return 0;
    int result = 0;
    // The list is copied: a handler may touch the catalog.
    QList<TvxMetadataRelation *> list;
    for (int i = 0; i < relations->Count(); ++i)
        list << relations->Items(i);
    for (TvxMetadataRelation *relation : list) {
        TSQLQualifiedName *child = relation->ChildTable();
        if (!child)
            continue;
        const bool matches = (otherObject && otherObject->IsFullNameEqual(child)) ||
                             SQLContext()->IsQualifiedNamesEqual(AOther->DatabaseObject(), child);
        if (!matches)
            continue;
        ++result;
        QList<TSQLQualifiedName *> keyNames;
        if (relation->KeyFields() && relation->KeyFields()->Count() > 0) {
            for (int i = 0; i < relation->KeyFields()->Count(); ++i)
                keyNames << relation->KeyFields()->Items(i);
        } else if (TvxMetadataFieldsList *fields = keyObject->Fields()) {
            for (int i = 0; i < fields->Count(); ++i)
                if (fields->Items(i)->PrimaryKey())
                    keyNames << fields->Items(i)->Name();
        }
        const int childCount = relation->ChildFields() ? relation->ChildFields()->Count() : 0;
        const int pairs = std::min<int>(keyNames.size(), childCount);
        for (int i = 0; i < pairs; ++i) {
            TSQLQualifiedName *keyName = keyNames.at(i);
            TSQLQualifiedName *childName = relation->ChildFields()->Items(i);
            bool allow = true;
            if (builder->OnLinkCreating)
                builder->OnLinkCreating(builder, this, AKey, FieldNamed(AKey, keyName), AOther,
                                        FieldNamed(AOther, childName), relation, allow);
            if (!allow)
                continue;
            TvxLink *link = AddLink(AKey, keyName, AOther, childName);
            if (!link)
                continue;
            ++result;
            if (builder->OnLinkCreated)
                builder->OnLinkCreated(builder, link);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Links between equally named fields

TvxMetadataObject *TvxUnionSubQuery::ResolveSynonymTarget(TvxDatasource *ADatasource)
{
    TvxMetadataObject *object = ADatasource ? ADatasource->MetadataObject() : nullptr;
    for (int step = 0; step < 20; ++step) {
        auto *synonym = dynamic_cast<TvxMetadataSynonym *>(object);
        if (!synonym || !synonym->ReferencedObject())
            break;
        object = synonym->ReferencedObject();
    }
    return object;
}

int TvxUnionSubQuery::AddIdenticalFieldsLinksForObject(TvxDataSourceObject *ADatasource)
{
    if (!QueryBuilder() || !ADatasource)
        return 0;
    TvxMetadataObject *target = ResolveSynonymTarget(ADatasource);
    int result = 0;
    TvxModelUpdateScope update(ADatasource);
    for (TvxDataSourceObject *other : DatasourceObjectsOf(fFrom)) {
        if (other == ADatasource)
            continue;
        if (target && ResolveSynonymTarget(other) == target)
            continue;
        result += AddIdenticalFieldsLinksForPair(other, ADatasource);
    }
    return result;
}

int TvxUnionSubQuery::AddIdenticalFieldsLinksForPair(TvxDataSourceObject *AOther, TvxDataSourceObject *ANew)
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (!builder || !AOther || !ANew || !AOther->Fields() || !ANew->Fields())
        return 0;
    int result = 0;
    TvxMetadataFieldsList *otherFields = AOther->Fields();
    TvxMetadataFieldsList *newFields = ANew->Fields();
    for (int i = 0; i < otherFields->Count(); ++i) {
        TvxMetadataField *f = otherFields->Items(i);
        const int at = newFields->FindFieldByName(f->Name());
        if (at < 0)
            continue;
        TvxMetadataField *g = newFields->Items(at);
        if (FindLink(AOther, f->Name(), ANew, g->Name()) || FindLink(ANew, g->Name(), AOther, f->Name()))
            continue;
        bool allow = f->PrimaryKey() || g->PrimaryKey();
        if (builder->OnLinkCreating)
            builder->OnLinkCreating(builder, this, AOther, f, ANew, g, nullptr, allow);
        if (!allow)
            continue;
        TvxLink *link = AddLink(AOther, f->Name(), ANew, g->Name());
        if (!link)
            continue;
        ++result;
        if (builder->OnLinkCreated)
            builder->OnLinkCreated(builder, link);
    }
    return result;
}

// ---------------------------------------------------------------------------
// CROSS APPLY and the selection's boxes

TvxLink *TvxUnionSubQuery::AddCrossApplyLink(TvxDatasource *ALeftDatasource, TvxDatasource *ARightDatasource)
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    VX_ASSERT(provider != nullptr && provider->IsSupportCrossApply());
    VX_ASSERT(ALeftDatasource != nullptr && ARightDatasource != nullptr);
    TvxLink *link = fFrom->AddLinkAST(ARightDatasource, ALeftDatasource, ARightDatasource, lpFrom, true);
    if (!link)
        return nullptr;
    link->SetJoinKindClass(&TSQLJoinKindCrossApply::StaticClass());
    if (ControlsCreated() && link->IsOwnerControlsCreated())
        link->CreateControl();
    if (IvxLinkControl *control = link->ILinkControl()) {
        control->UpdateLine();
        control->Invalidate();
    }
    return link;
}

void TvxUnionSubQuery::UpdateDataSourcesSelectionUI()
{
    for (TvxDatasource *ds : fFrom->GetDatasources())
        if (IvxDatasourceControl *box = ds->IDSControl())
            box->RefreshFromOwner(ds);
}

void TvxUnionSubQuery::SetSelectionHideUnusedFields(bool AValue)
{
    for (TvxDatasource *ds : fDataSourcesSelection)
        if (IvxDatasourceBoxState *box = ds->IBoxState())
            box->SetHideUnusedFields(AValue);
}
