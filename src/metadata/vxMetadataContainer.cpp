/*
 * Keeps the database objects known to a SQL context in an ordered list that owns them, with a hash
 * beside it that finds them by name or alternate name. Changes to the membership of the list pass
 * through NotifyObjectChange, which keeps the hash in step and tells the handlers, while the lock
 * covers the changes to the list itself. The adding methods end in AddObjectOfClass, and the
 * look-ups end in the hash, full names being first completed with the default database and
 * schemas. Loading is passed on to the context's metadata provider, which fills this container. A
 * revision counter rises with each reported change to the container or its children.
 */
#include "metadata/vxMetadataContainer.h"

#include <QMutexLocker>

#include <algorithm>
#include <memory>

#include "core/vxASTLists.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContextBridge.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataStats.h"

VX_METADATA_DEFINE_CLASS(TvxMetadataContainer)

namespace {

void RaiseNoSyntaxProvider()
{
    throw EvxMetadataError(vxQBMsg::NoSyntaxProvider());
}

void RaiseNoMetadataProvider()
{
    throw EvxMetadataError(vxQBMsg::NoMetadataProvider());
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TvxMetadataContainer::TvxMetadataContainer(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataBase(AParent, ASQLContext)
{
    // The hash and the three events exist from construction on because NotifyObjectChange uses
    // them without a null check.
    fNamesHash = std::make_unique<TvxMetadataObjectHash>(1024);
    fDefaultDatabaseName = TSQLQualifiedName::New(ASQLContext);
    fDefaultSchemaNames = TSQLIdentifiersCollection::New(ASQLContext);
    fCustomAggregateFunctions = std::make_unique<TvxMetadataQualifiedNamesList>(this, ASQLContext);
    fOnMetadataObjectAddedEvent = std::make_unique<TvxMetadataObjectNotificationEvent>();
    fOnMetadataObjectRemovingEvent = std::make_unique<TvxMetadataObjectNotificationEvent>();
    fOnMetadataObjectExtractingEvent = std::make_unique<TvxMetadataObjectNotificationEvent>();
}

// Clear announces each object as removed and takes it out of the hash, so it has to run while the
// hash and the events are still alive. They are released afterwards.
TvxMetadataContainer::~TvxMetadataContainer()
{
    {
        // The inner block ends the update scope before the teardown, so whatever the end of the
        // update sets off still finds the members in place.
        TvxUpdateScope scope(this);
        Clear();
    }
    BeforeDestruction();
    fOnMetadataObjectExtractingEvent.reset();
    fOnMetadataObjectRemovingEvent.reset();
    fOnMetadataObjectAddedEvent.reset();
    fNamesHash.reset();
}

// ---------------------------------------------------------------------------
// Object list

void TvxMetadataContainer::SetCapacity(int AValue)
{
    QMutexLocker locker(&fLock);
    // Zero and negative values are ignored, and reserve does not shrink a vector, so a smaller
    // value has no effect either.
    if (AValue > 0)
        fItems.reserve(static_cast<size_t>(AValue));
}

// The object stays owned by the container. An index out of range raises, for an empty list every
// index.
TvxMetadataObject *TvxMetadataContainer::GetItems(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    return fItems[static_cast<size_t>(AIndex)];
}

int TvxMetadataContainer::IndexOf(const TvxMetadataObject *AItem) const
{
    // Null, an object that is not listed and an object of another container are answered without a
    // search. For the rest the search is linear, so Contains is the cheaper call when the position
    // does not matter.
    if (!AItem || !AItem->fInContainerList || AItem->MetadataContainer() != this)
        return -1;
    const auto it = std::find(fItems.begin(), fItems.end(), AItem);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

bool TvxMetadataContainer::Contains(const TvxMetadataObject *AItem) const
{
    // An object is in the list of the container it names exactly while its
    // flag is set (Add, Insert, Delete, Extract and Clear keep the two together).
    return AItem && AItem->fInContainerList && AItem->MetadataContainer() == this;
}

// Takes ownership: Delete and Clear will free the object. It must have been created with this
// container as its parent and must not be in the list yet.
int TvxMetadataContainer::Add(TvxMetadataObject *AItem)
{
    VX_ASSERT(AItem != nullptr && AItem->Parent() == this);
    VX_ASSERT(!AItem->fInContainerList);
    int index;
    {
        // The lock covers the list and the flag and is released before the notifications, so
        // handlers may call methods that take the same lock.
        QMutexLocker locker(&fLock);
        fItems.push_back(AItem);
        AItem->fInContainerList = true;
        // Read before the handlers run, since they may change the list; the result is the position
        // at the time of adding.
        index = Count() - 1;
    }
    NotifyObjectChange(AItem, mocAdded);
    NotifyUpdated();
    return index;
}

// Same conditions and ownership as Add, but at a chosen position. AIndex may equal Count(), which
// appends: with three objects, 0 to 3 are valid.
void TvxMetadataContainer::Insert(int AIndex, TvxMetadataObject *AItem)
{
    VX_ASSERT(AItem != nullptr && AItem->Parent() == this);
    VX_ASSERT(!AItem->fInContainerList);
    VX_ASSERT(AIndex >= 0 && AIndex <= Count());
    {
        QMutexLocker locker(&fLock);
        fItems.insert(fItems.begin() + AIndex, AItem);
        AItem->fInContainerList = true;
    }
    NotifyObjectChange(AItem, mocAdded);
    NotifyUpdated();
}

// The order is announce, unlink, free. Handlers are told while the object is intact and still
// listed, and the object is destroyed when the list no longer refers to it.
void TvxMetadataContainer::Delete(int AIndex)
{
    TvxMetadataObject *item = GetItems(AIndex);
    NotifyObjectChange(item, mocRemoving);
    {
        QMutexLocker locker(&fLock);
        // A handler may have moved things around: delete the object itself.
        const auto it = std::find(fItems.begin(), fItems.end(), item);
        if (it != fItems.end())
            fItems.erase(it);
        item->fInContainerList = false;
    }
    // Freed outside the lock, so code run by the object's destructor can use locking methods of
    // the container.
    delete item;
    NotifyUpdated();
}

// Gives back the index the object had before it was deleted. After the call AItem points to freed
// memory.
int TvxMetadataContainer::Remove(TvxMetadataObject *AItem)
{
    const int index = IndexOf(AItem);
    VX_ASSERT_MSG(index >= 0, QStringLiteral("TvxMetadataContainer.Remove: the object is not in the list"));
    Delete(index);
    return index;
}

// Takes the object out without freeing it, and ownership passes to the caller. The parent link is
// not altered here, so the same object can be given to Add or Insert again.
TvxMetadataObject *TvxMetadataContainer::Extract(TvxMetadataObject *AItem)
{
    VX_ASSERT_MSG(IndexOf(AItem) >= 0, QStringLiteral("TvxMetadataContainer.Extract: the object is not in the list"));
    NotifyObjectChange(AItem, mocExtracting);
    {
        QMutexLocker locker(&fLock);
        const auto it = std::find(fItems.begin(), fItems.end(), AItem);
        if (it != fItems.end())
            fItems.erase(it);
        // With the flag down, Contains and IndexOf stop recognising the object, and Add will
        // accept it.
        AItem->fInContainerList = false;
    }
    NotifyUpdated();
    return AItem;
}

// ANewIndex is the final position, counted after the object has been taken out. With A, B, C, D,
// Move(0, 2) first leaves B, C, D and then gives B, C, A, D.
void TvxMetadataContainer::Move(int ACurIndex, int ANewIndex)
{
    VX_ASSERT(ACurIndex >= 0 && ACurIndex < Count() && ANewIndex >= 0 && ANewIndex < Count());
    TvxUpdateScope scope(this);
    {
        QMutexLocker locker(&fLock);
        TvxMetadataObject *item = fItems[static_cast<size_t>(ACurIndex)];
        fItems.erase(fItems.begin() + ACurIndex);
        fItems.insert(fItems.begin() + ANewIndex, item);
    }
    // Set by hand because a move does not go through NotifyObjectChange: the hash depends on
    // names, not on positions, and no object was added or removed.
    fObjectsUpdated = true;
    NotifyUpdated();
}

// Works in two stages: first each object is announced while the list is still complete, then the
// list is emptied and the objects are freed. The default database and schema names are cleared as
// well, so a caller that wants to keep them must set them again.
void TvxMetadataContainer::Clear()
{
    fLoaded = false;
    // A handler may remove objects itself, so the index is tested again in each round. If a list
    // of five shrinks to three during the round for index 4, index 3 is skipped and the loop goes
    // on at 2.
    for (int i = Count() - 1; i >= 0; --i)
        if (i < Count())
            NotifyObjectChange(fItems[static_cast<size_t>(i)], mocRemoving);
    std::vector<TvxMetadataObject *> items;
    {
        QMutexLocker locker(&fLock);
        fDefaultDatabaseName->Clear();
        fDefaultSchemaNames->Clear();
        // The swap empties the list in one step. Destructors that run below then see an empty
        // container instead of one holding freed objects.
        items.swap(fItems);
        for (TvxMetadataObject *item : items)
            item->fInContainerList = false;
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        delete *it;
    NotifyUpdated();
}

// Needs a syntax provider because names are compared by the rules of the dialect. Objects that
// compare equal keep their order, and the hash needs no update since names do not change. Unlike
// Move, it sends no notification.
void TvxMetadataContainer::SortByNames()
{
    VX_ASSERT(SQLContext()->SyntaxProvider() != nullptr);
    QMutexLocker locker(&fLock);
    std::stable_sort(fItems.begin(), fItems.end(), [](TvxMetadataObject *A, TvxMetadataObject *B) {
        return CompareMetadataObjectsByName(A, B) < 0;
    });
}

// Keeps the hash, the handlers and the changed flag in step for one object. The hash is updated
// first in each case: a handler for an added object can already find it by name, and a handler for
// a leaving object no longer can. The single handler property is called before the event.
void TvxMetadataContainer::NotifyObjectChange(TvxMetadataObject *AMetadataObject, TvxMetadataObjectChangeKind AKind)
{
    switch (AKind) {
    case mocAdded:
        // One added object is enough for the container to count as loaded, even when no load has
        // run.
        fLoaded = true;
        fNamesHash->ReHashByName(AMetadataObject);
        fNamesHash->ReHashByAltName(AMetadataObject);
        if (OnMetadataObjectAdded)
            OnMetadataObjectAdded(this, AMetadataObject);
        fOnMetadataObjectAddedEvent->Fire(this, AMetadataObject);
        break;
    // The hash work equals that of a removal. The separate kind lets handlers tell an object that
    // lives on from one that is about to be freed.
    case mocExtracting:
        fNamesHash->RemoveByName(AMetadataObject);
        fNamesHash->RemoveByAltName(AMetadataObject);
        if (OnMetadataObjectExtracting)
            OnMetadataObjectExtracting(this, AMetadataObject);
        fOnMetadataObjectExtractingEvent->Fire(this, AMetadataObject);
        break;
    case mocRemoving:
        fNamesHash->RemoveByName(AMetadataObject);
        fNamesHash->RemoveByAltName(AMetadataObject);
        if (OnMetadataObjectRemoving)
            OnMetadataObjectRemoving(this, AMetadataObject);
        fOnMetadataObjectRemovingEvent->Fire(this, AMetadataObject);
        break;
    }
    // Stays set until DoUpdated lowers it, so several changes within one update leave a single
    // flag.
    fObjectsUpdated = true;
}

// Rebuilds the hash from the names the objects have now, without notifying anyone.
void TvxMetadataContainer::RehashAll()
{
    fNamesHash->Clear();
    for (TvxMetadataObject *item : fItems) {
        // The stored bucket pointers belong to entries that were just cleared, so they are reset
        // before the object is filed again.
        item->fMetadataContainerHashBucketName = nullptr;
        item->fMetadataContainerHashBucketAltName = nullptr;
        fNamesHash->AddByName(item);
        fNamesHash->AddByAltName(item);
    }
}

// Compares database, then schema, then name, and the first difference decides: an object in
// database A comes before one in database B whatever their schemas and names are. Both objects
// must belong to the same context, whose comparison rules are used.
int CompareMetadataObjectsByName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2)
{
    VX_ASSERT(AObject1 != nullptr && AObject2 != nullptr);
    VX_ASSERT(AObject1->SQLContext() == AObject2->SQLContext());
    TvxBaseSQLContext *context = AObject1->SQLContext();
    int result = context->CompareQualifiedNames(AObject1->Database(), AObject2->Database());
    if (result == 0)
        result = context->CompareIdentifiers(AObject1->Schema(), AObject2->Schema());
    if (result == 0)
        result = context->CompareIdentifiers(AObject1->Name(), AObject2->Name());
    return result;
}

// ---------------------------------------------------------------------------
// Adding by name

TvxMetadataObject *TvxMetadataContainer::AddObjectOfClass(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName,
                                                          TvxMetadataObjectClass AObjectClass, bool ASystem,
                                                          TSQLQualifiedName *ADatabase)
{
    // Shared last step of the adding methods. The class must descend from TvxMetadataObject, which
    // is what makes the cast below valid.
    VX_ASSERT(AObjectClass != nullptr && AObjectClass->InheritsFrom(TvxMetadataObject::StaticClass()));
    fLoaded = true;
    // Held by the unique_ptr until the list has taken the object, so a setter that throws does not
    // leak it.
    std::unique_ptr<TvxMetadataBase> made(AObjectClass->Create(this, SQLContext()));
    auto *object = static_cast<TvxMetadataObject *>(made.get());
    {
        // All name parts are set before Add, because Add files the object in the hash under its
        // name and shows it to handlers.
        TvxUpdateScope scope(object);
        object->SetSchema(ASchema);
        object->SetName(AName);
        object->SetDatabase(ADatabase);
        object->SetSystem(ASystem);
    }
    Add(object);
    made.release();
    return object;
}

TvxMetadataObject *TvxMetadataContainer::AddObject(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName,
                                                   TvxMetadataObjectClass AObjectClass, bool ASystem,
                                                   TSQLQualifiedName *ADatabase)
{
    return AddObjectOfClass(ASchema, AName, AObjectClass, ASystem, ADatabase);
}

// Splits the full name into its parts and fills in a missing database from the container's
// default. The overloads that take separate parts use the database exactly as given.
TvxMetadataObject *TvxMetadataContainer::AddObject(TSQLQualifiedName *AFullName, TvxMetadataObjectClass AObjectClass,
                                                   bool ASystem)
{
    const vxMetadataBridge::TFullNameParts parts = vxMetadataBridge::SplitFullName(SQLContext(), AFullName);
    TSQLQualifiedName *db = IsQualifiedNameEmpty(parts.Database.get()) ? fDefaultDatabaseName.get() : parts.Database.get();
    return AddObjectOfClass(parts.Schema.get(), parts.Name.get(), AObjectClass, ASystem, db);
}

// An empty text raises, and so does one that cannot be read as a qualified name; in both cases
// nothing has been added.
TvxMetadataObject *TvxMetadataContainer::AddObject(const QString &AFullName, TvxMetadataObjectClass AObjectClass,
                                                   bool ASystem)
{
    VX_ASSERT_MSG(!AFullName.isEmpty(),
                  QStringLiteral("TvxMetadataContainer.AddObject:AFullName must be non-empty string"));
    std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AFullName));
    if (!name)
        throw EvxMetadataError(vxQBMsg::BadObjectName());
    return AddObject(name.get(), AObjectClass, ASystem);
}

// Each text is parsed on its own, and all three before the object is created, so a bad text leaves
// the container unchanged. The default database is not filled in for an empty ADatabase.
TvxMetadataObject *TvxMetadataContainer::AddObjectByTexts(const QString &ASchema, const QString &AName,
                                                          TvxMetadataObjectClass AObjectClass, bool ASystem,
                                                          const QString &ADatabase)
{
    TvxBaseSQLContext *context = SQLContext();
    std::unique_ptr<TastTokenIdentifier> schema;
    std::unique_ptr<TastTokenIdentifier> name;
    std::unique_ptr<TSQLQualifiedName> database;
    // The comma expression stores the parse result and then tests it, so an exception is raised
    // for a text that is present but unreadable. An empty text leaves the pointer null, meaning
    // that the part is not given.
    if (!ASchema.isEmpty() && !(schema.reset(context->ParseIdentifierQuoteIfNeed(ASchema)), schema))
        throw EvxMetadataError(vxQBMsg::BadObjectName());
    if (!AName.isEmpty() && !(name.reset(context->ParseIdentifierQuoteIfNeed(AName)), name))
        throw EvxMetadataError(vxQBMsg::BadObjectName());
    if (!ADatabase.isEmpty() && !(database.reset(context->ParseQualifiedNameQuoteIfNeed(ADatabase)), database))
        throw EvxMetadataError(vxQBMsg::BadObjectName());
    return AddObjectOfClass(schema.get(), name.get(), AObjectClass, ASystem, database.get());
}

// The cast holds because AddObject creates an object of exactly the class it is passed. The same
// goes for the other typed adding methods below.
TvxMetadataTable *TvxMetadataContainer::AddTable(const QString &AFullName, bool ASystem)
{
    return static_cast<TvxMetadataTable *>(AddObject(AFullName, &TvxMetadataTable::StaticClass(), ASystem));
}

TvxMetadataTable *TvxMetadataContainer::AddTable(TSQLQualifiedName *AFullName, bool ASystem)
{
    return static_cast<TvxMetadataTable *>(AddObject(AFullName, &TvxMetadataTable::StaticClass(), ASystem));
}

// Takes the parts separately, so an object without a database stays without one, while the
// full-name overloads would put it in the default database.
TvxMetadataTable *TvxMetadataContainer::AddTable(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName,
                                                 bool ASystem, TSQLQualifiedName *ADatabase)
{
    return static_cast<TvxMetadataTable *>(
        AddObject(ASchema, AName, &TvxMetadataTable::StaticClass(), ASystem, ADatabase));
}

TvxMetadataTable *TvxMetadataContainer::AddTable(const QString &ASchema, const QString &AName, bool ASystem,
                                                 const QString &ADatabase)
{
    return static_cast<TvxMetadataTable *>(
        AddObjectByTexts(ASchema, AName, &TvxMetadataTable::StaticClass(), ASystem, ADatabase));
}

TvxMetadataView *TvxMetadataContainer::AddView(const QString &AFullName, bool ASystem)
{
    return static_cast<TvxMetadataView *>(AddObject(AFullName, &TvxMetadataView::StaticClass(), ASystem));
}

TvxMetadataView *TvxMetadataContainer::AddView(TSQLQualifiedName *AFullName, bool ASystem)
{
    return static_cast<TvxMetadataView *>(AddObject(AFullName, &TvxMetadataView::StaticClass(), ASystem));
}

TvxMetadataView *TvxMetadataContainer::AddView(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName, bool ASystem,
                                               TSQLQualifiedName *ADatabase)
{
    return static_cast<TvxMetadataView *>(
        AddObject(ASchema, AName, &TvxMetadataView::StaticClass(), ASystem, ADatabase));
}

TvxMetadataView *TvxMetadataContainer::AddView(const QString &ASchema, const QString &AName, bool ASystem,
                                               const QString &ADatabase)
{
    return static_cast<TvxMetadataView *>(
        AddObjectByTexts(ASchema, AName, &TvxMetadataView::StaticClass(), ASystem, ADatabase));
}

// Adds the bare procedure; its parameters are not filled in here.
TvxMetadataProcedure *TvxMetadataContainer::AddProcedure(const QString &AFullName, bool ASystem)
{
    return static_cast<TvxMetadataProcedure *>(AddObject(AFullName, &TvxMetadataProcedure::StaticClass(), ASystem));
}

TvxMetadataProcedure *TvxMetadataContainer::AddProcedure(TSQLQualifiedName *AFullName, bool ASystem)
{
    return static_cast<TvxMetadataProcedure *>(AddObject(AFullName, &TvxMetadataProcedure::StaticClass(), ASystem));
}

TvxMetadataProcedure *TvxMetadataContainer::AddProcedure(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName,
                                                         bool ASystem, TSQLQualifiedName *ADatabase)
{
    return static_cast<TvxMetadataProcedure *>(
        AddObject(ASchema, AName, &TvxMetadataProcedure::StaticClass(), ASystem, ADatabase));
}

TvxMetadataProcedure *TvxMetadataContainer::AddProcedure(const QString &ASchema, const QString &AName, bool ASystem,
                                                         const QString &ADatabase)
{
    return static_cast<TvxMetadataProcedure *>(
        AddObjectByTexts(ASchema, AName, &TvxMetadataProcedure::StaticClass(), ASystem, ADatabase));
}

// Both names are parsed before anything is added, so an unreadable target does not leave a synonym
// without its target behind.
TvxMetadataSynonym *TvxMetadataContainer::AddSynonym(const QString &AFullName, const QString &ASynonymOfObject,
                                                     bool ASystem)
{
    VX_ASSERT_MSG(!AFullName.isEmpty(),
                  QStringLiteral("TvxMetadataContainer.AddSynonym:AFullName must be non-empty string"));
    std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AFullName));
    if (!name)
        throw EvxMetadataError(vxQBMsg::BadObjectName());
    std::unique_ptr<TSQLQualifiedName> target;
    // An empty target is allowed and gives a synonym that refers to nothing yet.
    if (!ASynonymOfObject.isEmpty()) {
        target.reset(SQLContext()->ParseQualifiedNameQuoteIfNeed(ASynonymOfObject));
        if (!target)
            throw EvxMetadataError(vxQBMsg::BadObjectName());
    }
    return AddSynonym(name.get(), target.get(), ASystem);
}

TvxMetadataSynonym *TvxMetadataContainer::AddSynonym(TSQLQualifiedName *AFullName, TSQLQualifiedName *ASynonymOfObject,
                                                     bool ASystem)
{
    auto *synonym =
        static_cast<TvxMetadataSynonym *>(AddObject(AFullName, &TvxMetadataSynonym::StaticClass(), ASystem));
    // The target is set after the synonym has joined the list, so handlers for added objects run
    // before the reference is known.
    if (!IsQualifiedNameEmpty(ASynonymOfObject))
        synonym->SetReferencedFullName(ASynonymOfObject);
    return synonym;
}

// ---------------------------------------------------------------------------
// Look-ups

TvxMetadataObject *TvxMetadataContainer::FindObjectByNameOfClass(TastTokenIdentifier *AName,
                                                                 TastTokenIdentifier *ASchema,
                                                                 TvxMetadataObjectClass AObjectClass,
                                                                 TSQLQualifiedName *ADatabase)
{
    // The parts go to the hash as given, without trying the default database or default schemas.
    // Callers that want the defaults use the full-name look-ups.
    return fNamesHash->FindByNameAndClass(AName, ASchema, ADatabase, AObjectClass);
}

// An alternate name is a single identifier, so neither schema nor database takes part in the
// search.
TvxMetadataObject *TvxMetadataContainer::FindObjectByAltNameOfClass(TastTokenIdentifier *AAltName,
                                                                    TvxMetadataObjectClass AObjectClass)
{
    return fNamesHash->FindByAltNameAndClass(SQLContext(), AAltName, AObjectClass);
}

// Lists the full names that a possibly shortened name may stand for, in the order in which they
// should be tried. With default database D, default schemas dbo and sales, and a dialect that has
// both levels, "Orders" gives Orders, D.dbo.Orders, D.sales.Orders and D, empty schema, Orders.
// "sales.Orders" gives itself and D.sales.Orders. The caller owns the returned names and must
// delete each one.
QList<TSQLQualifiedName *> TvxMetadataContainer::GetFullNameCandidates(TSQLQualifiedName *AName)
{
    VX_ASSERT(!IsQualifiedNameEmpty(AName));
    TvxBaseSQLContext *context = SQLContext();
    TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
    const bool schemas = vxMetadataBridge::IsSupportSchemas(provider);
    const bool databases = vxMetadataBridge::IsSupportDatabases(provider);
    QList<TSQLQualifiedName *> result;

    // Works on a copy, since taking off the name and the schema shortens it and AName must stay
    // whole for the first candidate.
    std::unique_ptr<TSQLQualifiedName> rest(vxCloneOrNull(AName, context));
    // A name whose part here is not a plain identifier yields no candidates at all, and the
    // look-up then ends without a result.
    if (rest->Count() == 0 || !dynamic_cast<TastTokenIdentifier *>(rest->Items(0)))
        return result;
    std::unique_ptr<TastToken> objectName(rest->ExtractName());
    std::unique_ptr<TastToken> schema;
    // In a dialect without schemas nothing is taken off here, so the remaining parts all count as
    // the database.
    if (schemas && rest->Count() > 0 && dynamic_cast<TastTokenIdentifier *>(rest->Items(0)))
        schema.reset(rest->ExtractName());
    // A single empty part counts as no database, which lets the default one below take its place.
    if (rest->Count() == 1 && rest->Items(0) && rest->Items(0)->IsEmpty())
        rest->Clear();
    if (IsQualifiedNameEmpty(rest.get()) && databases && !IsQualifiedNameEmpty(fDefaultDatabaseName.get()))
        rest->Assign(fDefaultDatabaseName.get());

    // Builds database, schema and name from fresh copies each time, because each candidate is
    // deleted on its own. A null schema part leaves that level out, which differs from passing an
    // empty identifier.
    auto candidate = [&](TastToken *ASchemaPart) {
        TSQLQualifiedName *name = vxCloneOrNull(rest.get(), context);
        if (ASchemaPart)
            name->AddName(vxCloneOrNull(ASchemaPart, context));
        name->AddName(vxCloneOrNull(objectName.get(), context));
        result.append(name);
    };

    // The name as written goes first, so an object filed under exactly that name wins over one
    // reached through the defaults.
    result.append(vxCloneOrNull(AName, context));
    if (!schemas) {
        candidate(nullptr);
    } else if (!schema || schema->IsEmpty()) {
        // An absent schema and an empty one are treated alike: the default schemas are tried in
        // their list order, so that order decides between objects of the same name.
        for (int i = 0; i < fDefaultSchemaNames->Count(); ++i)
            candidate(fDefaultSchemaNames->Items(i));
        // Tried last: it reaches objects that were filed without a schema.
        TvxOwned<TastTokenIdentifier> empty = TastTokenIdentifier::New(context);
        candidate(empty.get());
    } else {
        candidate(schema.get());
    }
    return result;
}

TvxMetadataObject *TvxMetadataContainer::FindObjectByFullNameOfClass(TSQLQualifiedName *AName,
                                                                     TvxMetadataObjectClass AObjectClass)
{
    // Tries the candidates in order and keeps the first hit. The name must not be empty, as
    // GetFullNameCandidates asserts.
    QList<TSQLQualifiedName *> candidates = GetFullNameCandidates(AName);
    TvxMetadataObject *result = nullptr;
    for (TSQLQualifiedName *candidate : candidates) {
        // After a hit the loop goes on without searching, because the remaining candidates still
        // have to be deleted.
        if (!result)
            result = fNamesHash->FindByFullNameAndClass(candidate, AObjectClass);
        delete candidate;
    }
    return result;
}

// An empty or unreadable text simply finds nothing, whereas AddObject raises for the same text.
TvxMetadataObject *TvxMetadataContainer::FindByFullNameText(const QString &AName, TvxMetadataObjectClass AObjectClass)
{
    if (AName.isEmpty())
        return nullptr;
    std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AName));
    if (!name)
        return nullptr;
    return FindObjectByFullNameOfClass(name.get(), AObjectClass);
}

// An empty text becomes an empty identifier here, not a null as in AddObjectByTexts, and a text
// that cannot be parsed ends the search with null. Like the look-up it calls, it does not fall
// back on default names.
TvxMetadataObject *TvxMetadataContainer::FindByNameTexts(const QString &AName, const QString &ASchema,
                                                         const QString &ADatabase, TvxMetadataObjectClass AObjectClass)
{
    TvxBaseSQLContext *context = SQLContext();
    std::unique_ptr<TastTokenIdentifier> name;
    std::unique_ptr<TastTokenIdentifier> schema;
    std::unique_ptr<TSQLQualifiedName> database;
    if (AName.isEmpty())
        name.reset(TastTokenIdentifier::Create(context));
    else if (!(name.reset(context->ParseIdentifierQuoteIfNeed(AName)), name))
        return nullptr;
    if (ASchema.isEmpty())
        schema.reset(TastTokenIdentifier::Create(context));
    else if (!(schema.reset(context->ParseIdentifierQuoteIfNeed(ASchema)), schema))
        return nullptr;
    if (ADatabase.isEmpty())
        database.reset(TSQLQualifiedName::Create(context));
    else if (!(database.reset(context->ParseQualifiedNameQuoteIfNeed(ADatabase)), database))
        return nullptr;
    return FindObjectByNameOfClass(name.get(), schema.get(), AObjectClass, database.get());
}

TvxMetadataObject *TvxMetadataContainer::FindByAltNameText(const QString &AAltName, bool ACaseSensitive,
                                                           TvxMetadataObjectClass AObjectClass)
{
    // The text goes into the identifier without being parsed as a name, and the caller decides
    // whether letter case counts.
    TvxOwned<TastTokenIdentifier> id = TastTokenIdentifier::New(SQLContext(), AAltName, ACaseSensitive);
    return FindObjectByAltNameOfClass(id.get(), AObjectClass);
}

// Passing the base class accepts an object of whatever kind; the typed variants below narrow the
// same search to one class.
TvxMetadataObject *TvxMetadataContainer::FindObjectByFullName(TSQLQualifiedName *AName)
{
    return FindObjectByFullNameOfClass(AName, &TvxMetadataObject::StaticClass());
}

TvxMetadataObject *TvxMetadataContainer::FindObjectByFullName(const QString &AName)
{
    return FindByFullNameText(AName, &TvxMetadataObject::StaticClass());
}

// The cast needs no check of its own because the search is limited to the class requested, and a
// miss stays null.
TvxMetadataTable *TvxMetadataContainer::FindTableByFullName(TSQLQualifiedName *AName)
{
    return static_cast<TvxMetadataTable *>(FindObjectByFullNameOfClass(AName, &TvxMetadataTable::StaticClass()));
}

TvxMetadataTable *TvxMetadataContainer::FindTableByFullName(const QString &AName)
{
    return static_cast<TvxMetadataTable *>(FindByFullNameText(AName, &TvxMetadataTable::StaticClass()));
}

TvxMetadataView *TvxMetadataContainer::FindViewByFullName(TSQLQualifiedName *AName)
{
    return static_cast<TvxMetadataView *>(FindObjectByFullNameOfClass(AName, &TvxMetadataView::StaticClass()));
}

TvxMetadataView *TvxMetadataContainer::FindViewByFullName(const QString &AName)
{
    return static_cast<TvxMetadataView *>(FindByFullNameText(AName, &TvxMetadataView::StaticClass()));
}

TvxMetadataProcedure *TvxMetadataContainer::FindProcedureByFullName(TSQLQualifiedName *AName)
{
    return static_cast<TvxMetadataProcedure *>(
        FindObjectByFullNameOfClass(AName, &TvxMetadataProcedure::StaticClass()));
}

TvxMetadataProcedure *TvxMetadataContainer::FindProcedureByFullName(const QString &AName)
{
    return static_cast<TvxMetadataProcedure *>(FindByFullNameText(AName, &TvxMetadataProcedure::StaticClass()));
}

TvxMetadataSynonym *TvxMetadataContainer::FindSynonymByFullName(TSQLQualifiedName *AName)
{
    return static_cast<TvxMetadataSynonym *>(FindObjectByFullNameOfClass(AName, &TvxMetadataSynonym::StaticClass()));
}

TvxMetadataSynonym *TvxMetadataContainer::FindSynonymByFullName(const QString &AName)
{
    return static_cast<TvxMetadataSynonym *>(FindByFullNameText(AName, &TvxMetadataSynonym::StaticClass()));
}

// Expects the complete parts. An object filed under a default schema is not found when the schema
// is left out, while FindObjectByFullName would try that schema.
TvxMetadataObject *TvxMetadataContainer::FindObjectByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                                          TSQLQualifiedName *ADatabase)
{
    return FindObjectByNameOfClass(AName, ASchema, &TvxMetadataObject::StaticClass(), ADatabase);
}

TvxMetadataObject *TvxMetadataContainer::FindObjectByName(const QString &AName, const QString &ASchema,
                                                          const QString &ADatabase)
{
    return FindByNameTexts(AName, ASchema, ADatabase, &TvxMetadataObject::StaticClass());
}

// Null schema and database arguments are handed to the hash as they are; the text overload passes
// empty identifiers instead.
TvxMetadataTable *TvxMetadataContainer::FindTableByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                                        TSQLQualifiedName *ADatabase)
{
    return static_cast<TvxMetadataTable *>(
        FindObjectByNameOfClass(AName, ASchema, &TvxMetadataTable::StaticClass(), ADatabase));
}

TvxMetadataTable *TvxMetadataContainer::FindTableByName(const QString &AName, const QString &ASchema,
                                                        const QString &ADatabase)
{
    return static_cast<TvxMetadataTable *>(FindByNameTexts(AName, ASchema, ADatabase, &TvxMetadataTable::StaticClass()));
}

TvxMetadataView *TvxMetadataContainer::FindViewByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                                      TSQLQualifiedName *ADatabase)
{
    return static_cast<TvxMetadataView *>(
        FindObjectByNameOfClass(AName, ASchema, &TvxMetadataView::StaticClass(), ADatabase));
}

TvxMetadataView *TvxMetadataContainer::FindViewByName(const QString &AName, const QString &ASchema,
                                                      const QString &ADatabase)
{
    return static_cast<TvxMetadataView *>(FindByNameTexts(AName, ASchema, ADatabase, &TvxMetadataView::StaticClass()));
}

TvxMetadataProcedure *TvxMetadataContainer::FindProcedureByName(TastTokenIdentifier *AName,
                                                                TastTokenIdentifier *ASchema,
                                                                TSQLQualifiedName *ADatabase)
{
    return static_cast<TvxMetadataProcedure *>(
        FindObjectByNameOfClass(AName, ASchema, &TvxMetadataProcedure::StaticClass(), ADatabase));
}

TvxMetadataProcedure *TvxMetadataContainer::FindProcedureByName(const QString &AName, const QString &ASchema,
                                                                const QString &ADatabase)
{
    return static_cast<TvxMetadataProcedure *>(
        FindByNameTexts(AName, ASchema, ADatabase, &TvxMetadataProcedure::StaticClass()));
}

TvxMetadataSynonym *TvxMetadataContainer::FindSynonymByName(const QString &AName, const QString &ASchema,
                                                            const QString &ADatabase)
{
    return static_cast<TvxMetadataSynonym *>(
        FindByNameTexts(AName, ASchema, ADatabase, &TvxMetadataSynonym::StaticClass()));
}

TvxMetadataObject *TvxMetadataContainer::FindObjectByAltName(TastTokenIdentifier *AAltName)
{
    return FindObjectByAltNameOfClass(AAltName, &TvxMetadataObject::StaticClass());
}

// The flag says how the searched text is to be treated; it does not change the stored objects.
TvxMetadataObject *TvxMetadataContainer::FindObjectByAltName(const QString &AAltName, bool AAltNameCaseSensitive)
{
    return FindByAltNameText(AAltName, AAltNameCaseSensitive, &TvxMetadataObject::StaticClass());
}

TvxMetadataTable *TvxMetadataContainer::FindTableByAltName(const QString &AAltName, bool AAltNameCaseSensitive)
{
    return static_cast<TvxMetadataTable *>(
        FindByAltNameText(AAltName, AAltNameCaseSensitive, &TvxMetadataTable::StaticClass()));
}

TvxMetadataView *TvxMetadataContainer::FindViewByAltName(const QString &AAltName, bool AAltNameCaseSensitive)
{
    return static_cast<TvxMetadataView *>(
        FindByAltNameText(AAltName, AAltNameCaseSensitive, &TvxMetadataView::StaticClass()));
}

TvxMetadataProcedure *TvxMetadataContainer::FindProcedureByAltName(const QString &AAltName,
                                                                   bool AAltNameCaseSensitive)
{
    return static_cast<TvxMetadataProcedure *>(
        FindByAltNameText(AAltName, AAltNameCaseSensitive, &TvxMetadataProcedure::StaticClass()));
}

TvxMetadataSynonym *TvxMetadataContainer::FindSynonymByAltName(const QString &AAltName, bool AAltNameCaseSensitive)
{
    return static_cast<TvxMetadataSynonym *>(
        FindByAltNameText(AAltName, AAltNameCaseSensitive, &TvxMetadataSynonym::StaticClass()));
}

// ---------------------------------------------------------------------------
// Catalog-wide queries

QList<TvxMetadataRelation *> TvxMetadataContainer::GetRelations()
{
    // Gathers the relations object by object in list order. The pointers still belong to the
    // relation lists of their objects, so the result must not be kept beyond changes to those.
    QList<TvxMetadataRelation *> result;
    for (TvxMetadataObject *object : fItems) {
        TvxMetadataRelationsList *relations = object->GetRelations();
        for (int i = 0; i < relations->Count(); ++i)
            result.append(relations->Items(i));
    }
    return result;
}

// Loads the fields that are still missing, so a repeated call goes on where an earlier one
// stopped. An exception ends the loop, and objects already done keep their fields.
void TvxMetadataContainer::LoadFields(QObject *AConnection)
{
    TvxUpdateScope scope(this);
    // The count is read again in each round, so a change to the list during a load does not lead
    // past its end.
    for (int i = 0; i < Count(); ++i) {
        TvxMetadataObject *object = GetItems(i);
        if (!object->OwnFields()->Loaded())
            object->LoadFields(AConnection);
    }
}

bool TvxMetadataContainer::IsMetadataObjectVisible(TvxMetadataObject *AMetadataObject)
{
    // Visible unless a handler says otherwise: the handler receives the variable by reference and
    // may set it to false.
    bool visible = true;
    if (GetMetadataObjectVisible)
        GetMetadataObjectVisible(this, AMetadataObject, visible);
    return visible;
}

int TvxMetadataContainer::CalcUsedBuckets() const
{
    return fNamesHash->CalcUsedBuckets();
}

// ---------------------------------------------------------------------------
// Default names

void TvxMetadataContainer::SetDefaultDatabaseName(TSQLQualifiedName *AValue)
{
    // The container keeps its own name object and takes over the content, so the caller still owns
    // AValue. Passing the container's own object changes nothing, and null clears the default.
    if (AValue == fDefaultDatabaseName.get())
        return;
    if (AValue)
        fDefaultDatabaseName->Assign(AValue);
    else
        fDefaultDatabaseName->Clear();
}

QString TvxMetadataContainer::DefaultDatabaseNameStr() const
{
    return fDefaultDatabaseName->SimpleSQL(SQLContext()->SQLBuilderExpression());
}

void TvxMetadataContainer::SetDefaultDatabaseNameStr(const QString &AValue)
{
    fDefaultDatabaseName->SetQualifiedName(AValue);
}

void TvxMetadataContainer::SetDefaultSchemaNames(TSQLIdentifiersCollection *AValue)
{
    // Null is ignored here, while for the default database it clears the value.
    if (AValue && AValue != fDefaultSchemaNames.get())
        fDefaultSchemaNames->Assign(AValue);
}

// Joins the names with semicolons, for example "dbo;sales", the form that SetDefaultSchemaNamesStr
// takes apart.
QString TvxMetadataContainer::DefaultSchemaNamesStr() const
{
    QStringList parts;
    for (int i = 0; i < fDefaultSchemaNames->Count(); ++i)
        parts.append(fDefaultSchemaNames->Items(i)->SimpleSQL(SQLContext()->SQLBuilderExpression()));
    return parts.join(QLatin1Char(';'));
}

// Splits the text at semicolons that stand outside quotes. With the quotes [ and ], "dbo;[a;b]"
// yields "dbo" and "[a;b]": the quoted part starts at index 4, its end is found at index 8, and
// the semicolon at index 6 is copied along with it.
void TvxMetadataContainer::SetDefaultSchemaNamesStr(const QString &AValue)
{
    if (AValue == DefaultSchemaNamesStr())
        return;
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    // Without a syntax provider no quotes are known, and each semicolon separates.
    const QString quoteBegin = provider ? provider->QuoteBegin() : QString();
    const QString quoteEnd = provider ? provider->QuoteEnd() : QString();
    QStringList segments;
    QString segment;
    qsizetype i = 0;
    while (i < AValue.size()) {
        if (!quoteBegin.isEmpty() && QStringView(AValue).mid(i).startsWith(quoteBegin)) {
            // The search starts behind the opening quote, so quotes that open and close with the
            // same character work too. If the closing one is missing, the rest of the text belongs
            // to this segment.
            qsizetype end = quoteEnd.isEmpty() ? -1 : AValue.indexOf(quoteEnd, i + quoteBegin.size());
            end = end < 0 ? AValue.size() : end + quoteEnd.size();
            // The quotes are kept in the segment, so AddIdentifier receives the name as it was
            // written.
            segment += QStringView(AValue).mid(i, end - i);
            i = end;
            continue;
        }
        if (AValue.at(i) == QLatin1Char(';')) {
            segments.append(segment);
            segment.clear();
        } else {
            segment += AValue.at(i);
        }
        ++i;
    }
    // The last name has no semicolon after it and has to be stored separately.
    segments.append(segment);
    // Empty segments, as in "dbo;;sales" or after a final semicolon, add no name.
    for (const QString &s : segments)
        if (!s.isEmpty())
            fDefaultSchemaNames->AddIdentifier(s);
}

// Follows the rule of SetDefaultDatabaseName: the content is taken over, the container's own list
// is left alone, and null clears.
void TvxMetadataContainer::SetCustomAggregateFunctions(TvxMetadataQualifiedNamesList *AValue)
{
    if (AValue == fCustomAggregateFunctions.get())
        return;
    if (AValue)
        fCustomAggregateFunctions->Assign(AValue);
    else
        fCustomAggregateFunctions->Clear();
}

// ---------------------------------------------------------------------------
// Loading and clearing by filter

void TvxMetadataContainer::LoadMetadataByFilter(QObject *AConnection, TvxMetadataFilter *AMetadataFilter,
                                                TSQLQualifiedName *ADatabase)
{
    // The load that the other overloads and LoadMetadataByMask end in. It needs a syntax provider
    // and a metadata provider and raises without either.
    TvxBaseSQLContext *context = SQLContext();
    context->Log().Info(QStringLiteral("TvxMetadataContainer.LoadMetadataByFilter: using AConnection: %1")
                            .arg(AConnection ? QString::fromLatin1(AConnection->metaObject()->className())
                                             : QStringLiteral("Nil")));
    context->Log().Info(QStringLiteral("TvxMetadataContainer.LoadMetadataByFilter: using filter"));
    if (AMetadataFilter)
        context->Log().Persistent(AMetadataFilter);
    // Lowered at the start, so an abort left over from an earlier run does not carry into this
    // one.
    fMetadataLoadingAborted = false;
    // Set ahead of the work, so a catalog that turns out to be empty counts as loaded as well.
    fLoaded = true;
    if (!context->SyntaxProvider())
        RaiseNoSyntaxProvider();
    if (!vxMetadataBridge::MetadataProvider(context))
        RaiseNoMetadataProvider();
    // One scope spans all three steps, which makes them a single update of the container.
    TvxUpdateScope scope(this);
    // Objects come first because relations link objects, which should be in the container by then.
    // The custom aggregate names follow and take no filter.
    vxMetadataBridge::LoadMetadataObjects(context, AConnection, this, AMetadataFilter, ADatabase);
    vxMetadataBridge::LoadMetadataRelations(context, AConnection, this, AMetadataFilter, ADatabase);
    vxMetadataBridge::LoadMetadataCustomAggregateNames(context, AConnection, this, ADatabase);
}

// Uses the connection bound to the metadata provider. The provider is tested here as well because
// its connection is read before the other overload can make the test.
void TvxMetadataContainer::LoadMetadataByFilter(TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    TvxBaseMetadataProvider *provider = vxMetadataBridge::MetadataProvider(SQLContext());
    if (!provider)
        RaiseNoMetadataProvider();
    LoadMetadataByFilter(provider->Connection(), AMetadataFilter, ADatabase);
}

namespace {

// Wraps a pair of masks in a filter with one item; the case flag holds for both masks.
std::unique_ptr<TvxMetadataFilter> MaskFilter(const QString &AObjectMask, const QString &ASchemaMask,
                                              bool AMasksCaseSensitive)
{
    auto filter = std::make_unique<TvxMetadataFilter>();
    TvxMetadataFilterItem *item = filter->Add();
    item->SetObjectMask(AObjectMask);
    item->SetSchemaMask(ASchemaMask);
    item->SetObjectMaskCaseSensitive(AMasksCaseSensitive);
    item->SetSchemaMaskCaseSensitive(AMasksCaseSensitive);
    return filter;
}

} // namespace

void TvxMetadataContainer::LoadMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                                              TSQLQualifiedName *ADatabase, bool AMasksCaseSensitive)
{
    fLoaded = true;
    // The filter lives until the end of this call, which covers the whole load.
    std::unique_ptr<TvxMetadataFilter> filter = MaskFilter(AObjectMask, ASchemaMask, AMasksCaseSensitive);
    LoadMetadataByFilter(filter.get(), ADatabase);
}

void TvxMetadataContainer::LoadMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                                              const QString &ADatabase, bool AMasksCaseSensitive)
{
    // Tested before the database text is parsed, so a missing dialect is reported as such and not
    // as a bad name.
    if (!SQLContext()->SyntaxProvider())
        RaiseNoSyntaxProvider();
    std::unique_ptr<TSQLQualifiedName> database;
    // An empty text passes a null database on, while an unreadable one raises before anything is
    // loaded.
    if (!ADatabase.isEmpty()) {
        database.reset(SQLContext()->ParseQualifiedNameQuoteIfNeed(ADatabase));
        if (!database)
            throw EvxMetadataError(vxQBMsg::BadObjectName());
    }
    LoadMetadataByMask(AObjectMask, ASchemaMask, database.get(), AMasksCaseSensitive);
}

void TvxMetadataContainer::ClearMetadataByFilter(TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // Uses the same abort flag as loading, lowered here so that an old abort does not stop this
    // run.
    fMetadataLoadingAborted = false;
    TvxUpdateScope scope(this);
    TvxBaseSQLContext *context = SQLContext();
    // Runs backwards so that a deletion does not shift the objects still to be visited. Handlers
    // may remove further objects, hence the second test of the index.
    for (int i = Count() - 1; i >= 0; --i) {
        if (i < Count()) {
            TvxMetadataObject *object = GetItems(i);
            // An object qualifies if neither side names a database or if both name the same one.
            // Clearing without a database therefore leaves an object filed under "Sales" in place;
            // the default database is not consulted.
            const bool candidate =
                (IsQualifiedNameEmpty(object->Database()) && IsQualifiedNameEmpty(ADatabase)) ||
                (ADatabase && context->IsQualifiedNamesEqual(object->Database(), ADatabase));
            // Without a filter, every object of the chosen database goes.
            if (candidate && (!AMetadataFilter || AMetadataFilter->FilterMetadataObject(object)))
                Delete(i);
        }
        // Looked at after each object, so an abort raised during a deletion ends the run there.
        // What was deleted before stays deleted.
        if (fMetadataLoadingAborted)
            break;
    }
}

void TvxMetadataContainer::ClearMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                                               TSQLQualifiedName *ADatabase, bool AMasksCaseSensitive)
{
    // Mirrors LoadMetadataByMask: the same masks build the same filter, here used to choose what
    // is removed.
    std::unique_ptr<TvxMetadataFilter> filter = MaskFilter(AObjectMask, ASchemaMask, AMasksCaseSensitive);
    ClearMetadataByFilter(filter.get(), ADatabase);
}

void TvxMetadataContainer::ClearMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask,
                                               const QString &ADatabase, bool AMasksCaseSensitive)
{
    // The dialect and the database text are checked first, so an error here leaves the container
    // untouched.
    if (!SQLContext()->SyntaxProvider())
        RaiseNoSyntaxProvider();
    std::unique_ptr<TSQLQualifiedName> database;
    if (!ADatabase.isEmpty()) {
        database.reset(SQLContext()->ParseQualifiedNameQuoteIfNeed(ADatabase));
        if (!database)
            throw EvxMetadataError(vxQBMsg::BadObjectName());
    }
    ClearMetadataByMask(AObjectMask, ASchemaMask, database.get(), AMasksCaseSensitive);
}

// ---------------------------------------------------------------------------
// Copying and the update hook

void TvxMetadataContainer::Assign(QObject *ASource)
{
    // Clear below would destroy the objects that are about to be copied if source and target were
    // the same.
    if (ASource == this)
        return;
    TvxUpdateScope scope(this);
    TvxMetadataBase::Assign(ASource);
    auto *source = dynamic_cast<TvxMetadataContainer *>(ASource);
    if (source) {
        // Besides the objects, this drops the default names and the loaded flag, which is why both
        // are copied from the source after the loop.
        Clear();
        SetCapacity(source->Capacity());
        for (TvxMetadataObject *object : source->fItems) {
            // The copy is made with this container as parent, as Add demands, and the unique_ptr
            // holds it until Add has returned.
            std::unique_ptr<TvxMetadataBase> copy(object->Clone(this, SQLContext()));
            Add(static_cast<TvxMetadataObject *>(copy.get()));
            copy.release();
        }
        NotifyUpdated();
    }
    // Runs for a source of another class too, in which case the existing objects are filed again
    // under their current names.
    RehashAll();
    if (source) {
        // Has to follow the loop because each Add sets the flag to true; the source's own state is
        // what counts in the end.
        fLoaded = source->fLoaded;
        fDefaultDatabaseName->Assign(source->fDefaultDatabaseName.get());
        fDefaultSchemaNames->Assign(source->fDefaultSchemaNames.get());
        fObjectsUpdated = true;
        NotifyUpdated();
    }
}

void TvxMetadataContainer::NotifyUpdated()
{
    // Counts each report, before the inherited method deals with it, so code that remembers a
    // revision can tell that something changed. The relaxed order makes the count itself atomic
    // but does not order other data between threads.
    fRevision.fetch_add(1, std::memory_order_relaxed);
    TvxMetadataBase::NotifyUpdated();
}

void TvxMetadataContainer::NotifyChildUpdated(QObject *AChild)
{
    // A change inside a child raises the same counter, so the revision covers the content of the
    // objects as well as the list.
    fRevision.fetch_add(1, std::memory_order_relaxed);
    TvxMetadataBase::NotifyChildUpdated(AChild);
}

void TvxMetadataContainer::DoUpdated()
{
    TvxMetadataBase::DoUpdated();
    // Lowered after the inherited call, so code that runs within it can still see that the set or
    // order of objects changed.
    fObjectsUpdated = false;
}
