// Adding catalog objects the way the user does, with the links the catalog
// and the options call for: foreign-key links from the catalog's relations
// and links between equally named fields.

#include <algorithm>
#include <memory>

#include <QPair>

#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxDatasourceIndex_p.h"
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
    // The guard holds a reference to the caller's pointer, so it can be made while that pointer is
    // still null and yet sees the data source assigned later. The pointer must therefore be
    // declared before the guard.
    explicit TvxAddedDatasourceGuard(TvxDatasource *&ADatasource) : fDatasource(ADatasource) {}
    ~TvxAddedDatasourceGuard()
    {
        // IsAlive is asked because a handler may have freed the data source already, and the
        // pointer would then be stale. Nothing happens after Commit or when nothing was added.
        if (!fCommitted && fDatasource && TvxQueryBuilderControlOwner::IsAlive(fDatasource)) {
            try {
                // An exception must not leave this destructor: it may run while another one
                // unwinds the stack, and a second one would end the program. The caller sees the
                // first failure.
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

// Gives the data-source objects of AFrom and drops other kinds of data source. The result is a
// list of its own, so callers can add links or run handlers while they walk it.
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
    // The result is null without a field list, without a name or when no field matches.
    // AddFKLinksForPair passes it on as it is, so an OnLinkCreating handler must expect null
    // fields.
    TvxMetadataFieldsList *fields = ADatasource->Fields();
    if (!fields || !AName)
        return nullptr;
    const int index = fields->FindFieldByName(AName);
    return index >= 0 ? fields->Items(index) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The index of the data-source objects by name

bool TvxDatasourceIndex::KeyOf(TSQLQualifiedName *AName, QString &AKey)
{
    // Two names compare equal only when their innermost parts are equal
    // without regard to case, unless a part is empty or a database link
    // takes part: see TvxBaseSQLContext::IsQualifiedNamesEqual.
    if (!AName || AName->Count() == 0 || AName->DBLink.get())
        return false;
    // The key holds item 0 of the name alone, so Sales.Orders and Archive.ORDERS both give
    // "orders". Equal keys mean only that two names may be equal; the callers still compare the
    // candidates in full.
    TastToken *object = AName->Items(0);
    if (!object)
        return false;
    // Folded code point by code point, as the comparison folds them (a
    // lone surrogate as it stands).
    const QString text = object->Token();
    // Callers reuse one string for many names, so what an earlier call left must go first.
    AKey.resize(0);
    AKey.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // A surrogate pair is folded as one code point, since its halves have no case of their
            // own. For example D801 DC00 (U+10400) folds to U+10428 and is written as D801 DC28.
            // The extra step of i passes over the low half.
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            AKey += QChar(QChar::highSurrogate(folded));
            AKey += QChar(QChar::lowSurrogate(folded));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            AKey += QChar(unit);
        } else {
            AKey += QChar(static_cast<char16_t>(QChar::toCaseFolded(char32_t(unit))));
        }
    }
    return true;
}

void TvxDatasourceIndex::Add(TvxDatasourceBase *ADatasource)
{
    // A new data source is only queued here; its names are read in the next Refresh. One that has
    // an entry already is left alone, so adding it twice does not index it twice.
    if (fEntries.count(ADatasource) == 0)
        fPending.insert(ADatasource);
}

void TvxDatasourceIndex::Remove(TvxDatasourceBase *ADatasource)
{
    // The data source may be queued, indexed or unknown, and each case is handled. Its pointer
    // must leave the pending set too, or the next Refresh would index a data source that has been
    // removed.
    fPending.erase(ADatasource);
    auto it = fEntries.find(ADatasource);
    if (it == fEntries.end())
        return;
    // The entry lists the keys it was filed under, so the maps are cleared without reading the
    // names again. This must come before the erase, which frees the entry that Unindex reads.
    Unindex(ADatasource, it->second);
    fEntries.erase(it);
}

void TvxDatasourceIndex::Unindex(TvxDatasourceBase *ADatasource, const TEntry &AEntry)
{
    // Takes the data source out of one key's set and erases the set once it is empty, so the maps
    // do not gather unused keys. A key that is already gone is passed over.
    auto drop = [ADatasource](QHash<QString, QSet<TvxDatasourceBase *>> &AMap, const QString &AKey) {
        auto it = AMap.find(AKey);
        if (it == AMap.end())
            return;
        it->remove(ADatasource);
        if (it->isEmpty())
            AMap.erase(it);
    };
    for (const QString &key : AEntry.NameKeys)
        drop(fByName, key);
    for (const QString &key : AEntry.ChildKeys)
        drop(fByChild, key);
    fAnyName.remove(ADatasource);
    fAnyChild.remove(ADatasource);
}

void TvxDatasourceIndex::Refresh(TvxMetadataContainer *ACatalog)
{
    const quint64 revision = ACatalog ? ACatalog->Revision() : 0;
    // What is indexed depends on the catalog's objects and relations, so another catalog or a new
    // revision makes all of it stale. The indexed data sources go back to the pending ones, which
    // are kept, and are read again below. A null catalog counts as revision 0.
    if (ACatalog != fCatalog || revision != fRevision) {
        for (const auto &[datasource, entry] : fEntries)
            fPending.insert(datasource);
        fEntries.clear();
        fByName.clear();
        fByChild.clear();
        fAnyName.clear();
        fAnyChild.clear();
        fCatalog = ACatalog;
        fRevision = revision;
    }
    if (fPending.empty())
        return;
    // The pending set is taken out before the loop, so a data source queued while the loop runs
    // waits for the next Refresh and does not disturb the iteration. A moved-from set has no
    // specified content, hence the clear.
    const std::unordered_set<TvxDatasourceBase *> pending = std::move(fPending);
    fPending.clear();
    for (TvxDatasourceBase *datasource : pending)
        Index(datasource, ACatalog);
}

void TvxDatasourceIndex::Index(TvxDatasourceBase *ADatasource, TvxMetadataContainer *ACatalog)
{
    auto *object = qobject_cast<TvxDataSourceObject *>(ADatasource);
    if (!object)
        return;
    // The entry is made before the early returns below, so a data source without keys also counts
    // as indexed and Add does not queue it again. Other kinds of data source, left out above, get
    // no entry.
    TEntry &entry = fEntries[ADatasource];
    TSQLDatabaseObject *name = object->DatabaseObject();
    if (!name || !ACatalog)
        return; // names nothing a relation can name
    QString key;
    // Files the data source under the name's key. A name without a key goes to fAnyName instead,
    // whose members are candidates for whichever name is looked up.
    auto named = [&](TSQLQualifiedName *AName) {
        if (KeyOf(AName, key)) {
            entry.NameKeys << key;
            fByName[key].insert(ADatasource);
        } else {
            fAnyName.insert(ADatasource);
        }
    };
    named(name);
    // An object the catalog does not know keeps the key of its own name: another object's relation
    // can still name it as the child, but it has no relations of its own to index.
    TvxMetadataObject *catalogObject = ACatalog->FindObjectByFullName(name);
    if (!catalogObject)
        return;
    // A relation may match either the name used in the query or the catalog's full name, as
    // AddFKLinksForPair tests both. Both are filed, so the index does not miss a pair when their
    // keys differ.
    if (TSQLQualifiedName *fullName = catalogObject->FullName())
        named(fullName);
    TvxMetadataRelationsList *relations = catalogObject->Relations();
    if (!relations)
        return;
    for (int i = 0; i < relations->Count(); ++i) {
        TSQLQualifiedName *child = relations->Items(i)->ChildTable();
        if (!child)
            continue;
        // Filed under the child's name, this answers the reverse question: which data sources have
        // a relation that points to a given name. A child name without a key makes the data source
        // a candidate for all names.
        if (KeyOf(child, key)) {
            entry.ChildKeys << key;
            fByChild[key].insert(ADatasource);
        } else {
            fAnyChild.insert(ADatasource);
        }
    }
}

void TvxDatasourceIndex::AddNamed(const QString &AKey, QSet<TvxDatasourceBase *> &AResult) const
{
    // AddNamed and AddWithChild add to AResult and do not clear it, so FKLinkCandidates can gather
    // the matches of several keys in one set.
    if (auto it = fByName.constFind(AKey); it != fByName.constEnd())
        AResult.unite(*it);
}

void TvxDatasourceIndex::AddWithChild(const QString &AKey, QSet<TvxDatasourceBase *> &AResult) const
{
    if (auto it = fByChild.constFind(AKey); it != fByChild.constEnd())
        AResult.unite(*it);
}

// ---------------------------------------------------------------------------
// Adding

TvxDatasource *TvxUnionSubQuery::AddObjectUI(TvxMetadataObject *AMetadataObject, QPoint APoint)
{
    VX_ASSERT(AMetadataObject != nullptr);
    TvxQueryBuilderCore *builder = QueryBuilder();
    VX_ASSERT(builder != nullptr);
    // The object goes to the active union member of the active sub-query, which need not be this
    // one. This is settled before the update scope and the guard exist, so those are made on the
    // member that really changes.
    TvxUnionSubQuery *target = this;
    if (TvxSubQuery *active = builder->ActiveSubQuery())
        if (active->ActiveUnionSubquery())
            target = active->ActiveUnionSubquery();
    if (target != this)
        return target->AddObjectUI(AMetadataObject, APoint);

    TvxDatasource *result = nullptr;
    TvxModelUpdateScope update(this);
    // Declared after the update scope, the guard is destroyed first, so a data source taken back
    // is discarded while the update is still open.
    TvxAddedDatasourceGuard guard(result);
    // A procedure is added by its full name with an alias made from its plain name and an
    // underscore: GetOrders gets GetOrders_.
    if (auto *procedure = dynamic_cast<TvxMetadataProcedure *>(AMetadataObject))
        result = AddStoredProcAt(procedure->FullNameStr(), APoint, procedure->NameStrNotQuoted() + QStringLiteral("_"));
    else
        result = AddObjectAt(AMetadataObject, APoint, nullptr);
    if (result) {
        // Only data-source objects get automatic links. The relation links must come first: the
        // search by field names skips a pair of fields that is linked already, so the reverse
        // order could link the same fields twice.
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
    // If AAdd raises, added is still null and the guard has nothing to take back. From here on a
    // failure while linking discards the new data source.
    added = result;
    if (result) {
        // Relation links are made here whatever CreateLinksFromRelations says, unlike in
        // AddObjectUI. Links by equal field names still follow their option.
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
    // The lambda defers the adding until AddWithFK has opened its update and set up its guard, and
    // it lets the text and the parsed-name overloads share that code.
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
    // Text that does not parse to a name raises before anything in the query changes. The parsed
    // name and alias are owned here and freed on return; an empty alias is passed on as null.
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
    // The test is true for the point (0, 0) alone, so (0, 15) counts as a real position and is
    // applied.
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
    QList<TvxDataSourceObject *> candidates;
    // Pairs the index leaves out would make no link: only the others are
    // tried, in the same order.
    QSet<TvxDatasourceBase *> asKey, asChild;
    // False means the index cannot rule pairs out, because a name has no key or the object is not
    // in this FROM clause. Then each other data-source object is tried in both roles, and what the
    // call left in the sets is dropped.
    if (!FKLinkCandidates(ADatasource, candidates, asKey, asChild)) {
        candidates = DatasourceObjectsOf(fFrom);
        candidates.removeAll(ADatasource);
        asKey.clear();
        asChild.clear();
        for (TvxDataSourceObject *candidate : candidates) {
            asKey.insert(candidate);
            asChild.insert(candidate);
        }
    }
    QList<TvxDataSourceObject *> rest;
    for (TvxDataSourceObject *candidate : candidates) {
        // The first pass takes the new object as the key side, reading its own relations. A
        // candidate with a nonzero result is done; the others are tried in the second pass with
        // the roles swapped. So two tables that refer to each other are linked in one direction
        // only.
        const int n = asKey.contains(candidate) ? AddFKLinksForPair(ADatasource, candidate) : 0;
        result += n;
        if (n == 0)
            rest << candidate;
    }
    for (TvxDataSourceObject *candidate : rest)
        if (asChild.contains(candidate))
            result += AddFKLinksForPair(candidate, ADatasource);
    return result;
}

bool TvxUnionSubQuery::FKLinkCandidates(TvxDataSourceObject *ADatasource, QList<TvxDataSourceObject *> &ACandidates,
                                        QSet<TvxDatasourceBase *> &AAsKey, QSet<TvxDatasourceBase *> &AAsChild)
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    TvxMetadataContainer *catalog = builder ? builder->MetadataContainer() : nullptr;
    TSQLDatabaseObject *name = ADatasource->DatabaseObject();
    if (!catalog || !name)
        return true; // no pair makes a link
    // The index belongs to fFrom, so it can answer only for an object placed in that clause. An
    // object without a group is in none.
    if (ADatasource->Group() ? ADatasource->Group()->FromClause() != fFrom : true)
        return false;
    TvxDatasourceIndex *index = fFrom->DatasourceIndex();
    // Data sources added since the last call are only queued, so the refresh must come before the
    // lookups. It also indexes the new object itself.
    index->Refresh(catalog);
    QString key;
    // The new object as the key: the data sources its relations name.
    TvxMetadataObject *object = catalog->FindObjectByFullName(name);
    // An object unknown to the catalog has no relations, so it can be a candidate's child but not
    // the key.
    if (TvxMetadataRelationsList *relations = object ? object->Relations() : nullptr) {
        for (int i = 0; i < relations->Count(); ++i) {
            TSQLQualifiedName *child = relations->Items(i)->ChildTable();
            if (!child)
                continue;
            // A child name without a key could equal a name filed under another key, so a lookup
            // would miss pairs. The caller falls back to trying them all.
            if (!TvxDatasourceIndex::KeyOf(child, key))
                return false;
            index->AddNamed(key, AAsKey);
        }
        // Data sources whose own name has no key were not found by the lookups above, so they are
        // added as possible matches.
        index->AddAnyNamed(AAsKey);
    }
    // The new object as the child: the data sources with a relation that
    // names it by its own name or its catalog object's full name.
    if (!TvxDatasourceIndex::KeyOf(name, key))
        return false;
    index->AddWithChild(key, AAsChild);
    if (object && object->FullName()) {
        if (!TvxDatasourceIndex::KeyOf(object->FullName(), key))
            return false;
        index->AddWithChild(key, AAsChild);
    }
    index->AddAnyChild(AAsChild);
    // A relation of a table to itself finds the new object in the index. It is taken out so that
    // it is not linked to itself.
    AAsKey.remove(ADatasource);
    AAsChild.remove(ADatasource);
    // In the order of the FROM tree, as a walk of it would meet them.
    QList<QPair<QList<int>, TvxDataSourceObject *>> ordered;
    // The union holds a data source once even when it is in both sets, so the caller meets each
    // candidate once and picks its roles from the sets.
    for (TvxDatasourceBase *datasource : AAsKey + AAsChild) {
        auto *candidate = qobject_cast<TvxDataSourceObject *>(datasource);
        if (!candidate)
            continue;
        // The path lists the positions from the outermost group down to the data source. The third
        // item of the first group has {0, 2} and sorts before {1}, the second item at the top.
        // Sets have no fixed order, so without this the order of new links could vary.
        QList<int> path;
        for (TvxDatasourceBase *walk = candidate; walk->Group(); walk = walk->Group())
            path.prepend(walk->Group()->IndexOf(walk));
        ordered.append({path, candidate});
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &A, const auto &B) { return A.first < B.first; });
    for (const auto &entry : ordered)
        ACandidates << entry.second;
    return true;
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
    // This may be null. The pair can then still match by comparing the name in the query with the
    // relation's child.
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
        // The relation's child found by its parts, else compared by its full name.
        const bool matches =
            (otherObject && (relation->ChildMetadataObject() == otherObject || otherObject->IsFullNameEqual(child))) ||
            SQLContext()->IsQualifiedNamesEqual(AOther->DatabaseObject(), child);
        if (!matches)
            continue;
        // A matching relation counts by itself, and each link made counts on top: one relation
        // with two linked field pairs gives 3. So a match whose links were all refused still gives
        // 1, which keeps AddFKLinksForObject from trying the pair the other way round.
        ++result;
        QList<TSQLQualifiedName *> keyNames;
        // A relation that names no key fields is taken to refer to the primary key, in the order
        // of the key object's field list.
        if (relation->KeyFields() && relation->KeyFields()->Count() > 0) {
            for (int i = 0; i < relation->KeyFields()->Count(); ++i)
                keyNames << relation->KeyFields()->Items(i);
        } else if (TvxMetadataFieldsList *fields = keyObject->Fields()) {
            for (int i = 0; i < fields->Count(); ++i)
                if (fields->Items(i)->PrimaryKey())
                    keyNames << fields->Items(i)->Name();
        }
        const int childCount = relation->ChildFields() ? relation->ChildFields()->Count() : 0;
        // Fields are paired by position, and those left over on the longer side get no link. Two
        // key fields and one child field give one pair; no child fields give none.
        const int pairs = std::min<int>(keyNames.size(), childCount);
        for (int i = 0; i < pairs; ++i) {
            TSQLQualifiedName *keyName = keyNames.at(i);
            TSQLQualifiedName *childName = relation->ChildFields()->Items(i);
            // Relation links are allowed unless a handler refuses them. A refusal covers this
            // field pair only, and the loop goes on with the next.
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
    // Follows a chain of synonyms to the object behind it: a synonym of a synonym of a table takes
    // two steps. The limit of 20 ends a chain that leads back to itself; the object reached by
    // then is returned. A null start gives null.
    for (int step = 0; step < 20; ++step) {
        auto *synonym = dynamic_cast<TvxMetadataSynonym *>(object);
        if (!synonym || !synonym->ReferencedObject())
            break;
        object = synonym->ReferencedObject();
    }
    return object;
}

namespace {
// The name keys of a field list (TvxDatasourceIndex::KeyOf): a field of
// another list can have an equal name only when its key is among them, or
// when a key cannot be made on either side. So the lookup of a field by
// name runs only for the fields that may find one.
class TvxFieldNameKeys
{
public:
    explicit TvxFieldNameKeys(TvxMetadataFieldsList *AFields) { Read(AFields); }

    // Whether AFields may hold a field named AName; read again for another
    // list or when the list's length changed (an event handler may have
    // touched it).
    bool MayHold(TvxMetadataFieldsList *AFields, TSQLQualifiedName *AName)
    {
        if (AFields != fFields || AFields->Count() != fCount)
            Read(AFields);
        // False is certain, true only means that the lookup is worth making. The order of the
        // tests matters: KeyOf fills fKey, which the last test then reads.
        return fAny || !TvxDatasourceIndex::KeyOf(AName, fKey) || fKeys.contains(fKey);
    }

private:
    void Read(TvxMetadataFieldsList *AFields)
    {
        fKeys.clear();
        fAny = false;
        fFields = AFields;
        fCount = AFields->Count();
        // A single field name without a key sets fAny, and MayHold then says true for all names,
        // as that field could match any of them.
        for (int i = 0; i < fCount; ++i) {
            if (TvxDatasourceIndex::KeyOf(AFields->Items(i)->Name(), fKey))
                fKeys.insert(fKey);
            else
                fAny = true;
        }
    }

    QSet<QString> fKeys;
    bool fAny = false;
    TvxMetadataFieldsList *fFields = nullptr;
    int fCount = 0;
    // A work buffer that both methods overwrite, kept as a member so that a string is not made for
    // each name.
    QString fKey;
};

int IdenticalFieldsLinks(TvxUnionSubQuery *AMember, TvxDataSourceObject *AOther, TvxDataSourceObject *ANew,
                         std::unique_ptr<TvxFieldNameKeys> &ANewKeys)
{
    TvxQueryBuilderCore *builder = AMember->QueryBuilder();
    if (!builder || !AOther || !ANew || !AOther->Fields() || !ANew->Fields())
        return 0;
    int result = 0;
    TvxMetadataFieldsList *otherFields = AOther->Fields();
    TvxMetadataFieldsList *newFields = ANew->Fields();
    // The keys are made for the first pair that needs them and left with the caller, who passes
    // them in again for the next pair with the same new object.
    if (!ANewKeys)
        ANewKeys = std::make_unique<TvxFieldNameKeys>(newFields);
    for (int i = 0; i < otherFields->Count(); ++i) {
        TvxMetadataField *f = otherFields->Items(i);
        if (!ANewKeys->MayHold(newFields, f->Name()))
            continue;
        const int at = newFields->FindFieldByName(f->Name());
        if (at < 0)
            continue;
        TvxMetadataField *g = newFields->Items(at);
        // By default a link needs a primary key on at least one side, so two plain columns both
        // called "name" are not linked. A handler can change the decision either way.
        bool allow = f->PrimaryKey() || g->PrimaryKey();
        // Without a key and without a handler to allow it no link comes:
        // the search for an existing one is left out.
        if (!allow && !builder->OnLinkCreating)
            continue;
        // Both directions are searched because AddFKLinksForObject may have linked the same fields
        // with the new object on either side.
        if (AMember->FindLink(AOther, f->Name(), ANew, g->Name()) || AMember->FindLink(ANew, g->Name(), AOther, f->Name()))
            continue;
        // The null relation tells the handler that this link comes from equal field names, where
        // AddFKLinksForPair passes the relation.
        if (builder->OnLinkCreating)
            builder->OnLinkCreating(builder, AMember, AOther, f, ANew, g, nullptr, allow);
        if (!allow)
            continue;
        TvxLink *link = AMember->AddLink(AOther, f->Name(), ANew, g->Name());
        if (!link)
            continue;
        ++result;
        if (builder->OnLinkCreated)
            builder->OnLinkCreated(builder, link);
    }
    return result;
}
} // namespace

int TvxUnionSubQuery::AddIdenticalFieldsLinksForObject(TvxDataSourceObject *ADatasource)
{
    if (!QueryBuilder() || !ADatasource)
        return 0;
    TvxMetadataObject *target = ResolveSynonymTarget(ADatasource);
    int result = 0;
    TvxModelUpdateScope update(ADatasource);
    // The new object's field names are keyed once for all the pairs.
    std::unique_ptr<TvxFieldNameKeys> keys;
    for (TvxDataSourceObject *other : DatasourceObjectsOf(fFrom)) {
        if (other == ADatasource)
            continue;
        // Two uses of the same object, directly or through synonyms, are not linked: in a
        // self-join all the fields have equal names, so the key would be joined to itself. An
        // object that resolves to nothing is not compared and goes on to the field search.
        if (target && ResolveSynonymTarget(other) == target)
            continue;
        result += IdenticalFieldsLinks(this, other, ADatasource, keys);
    }
    return result;
}

int TvxUnionSubQuery::AddIdenticalFieldsLinksForPair(TvxDataSourceObject *AOther, TvxDataSourceObject *ANew)
{
    // The keys last for this one call. The test for two uses of the same object is not made here,
    // so a caller can link such a pair on purpose.
    std::unique_ptr<TvxFieldNameKeys> keys;
    return IdenticalFieldsLinks(this, AOther, ANew, keys);
}

// ---------------------------------------------------------------------------
// CROSS APPLY and the selection's boxes

TvxLink *TvxUnionSubQuery::AddCrossApplyLink(TvxDatasource *ALeftDatasource, TvxDatasource *ARightDatasource)
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    // The caller must have checked that the syntax supports CROSS APPLY and must give both data
    // sources.
    VX_ASSERT(provider != nullptr && provider->IsSupportCrossApply());
    VX_ASSERT(ALeftDatasource != nullptr && ARightDatasource != nullptr);
    TvxLink *link = fFrom->AddLinkAST(ARightDatasource, ALeftDatasource, ARightDatasource, lpFrom, true);
    if (!link)
        return nullptr;
    // The link is first made as a plain one and only then becomes a cross apply. A control it
    // already has was made before that change, so its line is updated and repainted below.
    link->SetJoinKindClass(&TSQLJoinKindCrossApply::StaticClass());
    // A control is made only when this member's controls and those of the link's owner exist; a
    // query without a user interface gets the link alone.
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
    // A data source without a control is passed over, so this can be called before the boxes
    // exist.
    for (TvxDatasource *ds : fFrom->GetDatasources())
        if (IvxDatasourceControl *box = ds->IDSControl())
            box->RefreshFromOwner(ds);
}

void TvxUnionSubQuery::SetSelectionHideUnusedFields(bool AValue)
{
    // Only the selected data sources that have a box state take the value; the others are left as
    // they are.
    for (TvxDatasource *ds : fDataSourcesSelection)
        if (IvxDatasourceBoxState *box = ds->IBoxState())
            box->SetHideUnusedFields(AValue);
}
