#pragma once
// The catalog: the one owner of the metadata objects of a connection, with
// the default database and schemas that complete partial names, the custom
// aggregate function names, the name hash, the notifications sent when
// objects come and go, and the entry points that fill or clear it by filter.
//
// The list lock (re-entrant) is held only around changes of the object list;
// hashing, notifications, change reports and reads run outside it, so the
// catalog is changed and read on one thread at a time (background loading
// works on a private clone).
//
// Look-ups:
//   FindObjectByFullName (name)       a name completed with the default
//                                     database and schemas (candidates tried
//                                     in order, first found wins)
//   FindObjectByName (name, schema, database)   exact parts
//   FindObjectByAltName (alternate name)
// each with typed forms for tables, views, procedures and synonyms.

#include <QList>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "metadata/vxMetadataHash.h"
#include "metadata/vxMetadataObjects.h"

class TSQLIdentifiersCollection;
class TvxMetadataFilter;

// Sender, object.
using TvxMetadataObjectNotification = std::function<void(TvxMetadataContainer *, TvxMetadataObject *)>;
// Sender, object, var Visible.
using TvxMetadataObjectVisibleEvent =
    std::function<void(TvxMetadataContainer *, TvxMetadataObject *, bool &AVisible)>;

class TvxMetadataObjectNotificationEvent : public TvxMulticastEvent<TvxMetadataContainer *, TvxMetadataObject *>
{
};

enum TvxMetadataObjectChangeKind { mocAdded, mocExtracting, mocRemoving };

class TvxMetadataContainer : public TvxMetadataBase
{
    VX_METADATA_CLASS(TvxMetadataContainer, TvxMetadataBase)

public:
    TvxMetadataContainer(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    // Clears inside an update (every object gets its removing notification).
    ~TvxMetadataContainer() override;

    // --- object list
    int Count() const { return static_cast<int>(fItems.size()); }
    int Capacity() const { return static_cast<int>(fItems.capacity()); }
    void SetCapacity(int AValue);
    TvxMetadataObject *Items(int AIndex) const { return GetItems(AIndex); }
    TvxMetadataObject *GetItems(int AIndex) const;
    // Asserts AItem and that its parent is this container; returns the index.
    int Add(TvxMetadataObject *AItem);
    void Insert(int AIndex, TvxMetadataObject *AItem);
    void Delete(int AIndex);
    // Asserts the object is in the list; frees it; returns its former index.
    int Remove(TvxMetadataObject *AItem);
    // Asserts the object is in the list; hands it to the caller.
    TvxMetadataObject *Extract(TvxMetadataObject *AItem);
    void Move(int ACurIndex, int ANewIndex);
    // Loaded false; removing notifications (last first); default database and
    // schema names and all objects dropped. Custom aggregate names stay.
    void Clear();
    int IndexOf(const TvxMetadataObject *AItem) const;
    // Whether the list holds the object (a look-up, not a search).
    bool Contains(const TvxMetadataObject *AItem) const;
    // Sorts by database, schema, name (needs a syntax provider); no change report.
    void SortByNames();

    // --- adding by name (each sets Loaded)
    TvxMetadataObject *AddObject(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName,
                                 TvxMetadataObjectClass AObjectClass, bool ASystem, TSQLQualifiedName *ADatabase);
    TvxMetadataObject *AddObject(TSQLQualifiedName *AFullName, TvxMetadataObjectClass AObjectClass, bool ASystem);
    TvxMetadataObject *AddObject(const QString &AFullName, TvxMetadataObjectClass AObjectClass, bool ASystem);

    TvxMetadataTable *AddTable(const QString &AFullName, bool ASystem = false);
    TvxMetadataTable *AddTable(TSQLQualifiedName *AFullName, bool ASystem = false);
    TvxMetadataTable *AddTable(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName, bool ASystem,
                               TSQLQualifiedName *ADatabase);
    TvxMetadataTable *AddTable(const QString &ASchema, const QString &AName, bool ASystem, const QString &ADatabase);
    TvxMetadataView *AddView(const QString &AFullName, bool ASystem = false);
    TvxMetadataView *AddView(TSQLQualifiedName *AFullName, bool ASystem = false);
    TvxMetadataView *AddView(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName, bool ASystem,
                             TSQLQualifiedName *ADatabase);
    TvxMetadataView *AddView(const QString &ASchema, const QString &AName, bool ASystem, const QString &ADatabase);
    TvxMetadataProcedure *AddProcedure(const QString &AFullName, bool ASystem = false);
    TvxMetadataProcedure *AddProcedure(TSQLQualifiedName *AFullName, bool ASystem = false);
    TvxMetadataProcedure *AddProcedure(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName, bool ASystem,
                                       TSQLQualifiedName *ADatabase);
    TvxMetadataProcedure *AddProcedure(const QString &ASchema, const QString &AName, bool ASystem,
                                       const QString &ADatabase);
    TvxMetadataSynonym *AddSynonym(const QString &AFullName, const QString &ASynonymOfObject, bool ASystem = false);
    TvxMetadataSynonym *AddSynonym(TSQLQualifiedName *AFullName, TSQLQualifiedName *ASynonymOfObject,
                                   bool ASystem = false);

    // --- look-ups (nil when nothing is found)
    TvxMetadataObject *FindObjectByNameOfClass(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                               TvxMetadataObjectClass AObjectClass, TSQLQualifiedName *ADatabase);
    TvxMetadataObject *FindObjectByAltNameOfClass(TastTokenIdentifier *AAltName, TvxMetadataObjectClass AObjectClass);
    TvxMetadataObject *FindObjectByFullNameOfClass(TSQLQualifiedName *AName, TvxMetadataObjectClass AObjectClass);
    // The candidate names tried by the full-name look-up, in order (new names
    // the caller owns); empty when AName's innermost part is not an identifier.
    QList<TSQLQualifiedName *> GetFullNameCandidates(TSQLQualifiedName *AName);

    TvxMetadataObject *FindObjectByFullName(TSQLQualifiedName *AName);
    TvxMetadataObject *FindObjectByFullName(const QString &AName);
    TvxMetadataTable *FindTableByFullName(TSQLQualifiedName *AName);
    TvxMetadataTable *FindTableByFullName(const QString &AName);
    TvxMetadataView *FindViewByFullName(TSQLQualifiedName *AName);
    TvxMetadataView *FindViewByFullName(const QString &AName);
    TvxMetadataProcedure *FindProcedureByFullName(TSQLQualifiedName *AName);
    TvxMetadataProcedure *FindProcedureByFullName(const QString &AName);
    TvxMetadataSynonym *FindSynonymByFullName(TSQLQualifiedName *AName);
    TvxMetadataSynonym *FindSynonymByFullName(const QString &AName);

    TvxMetadataObject *FindObjectByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                        TSQLQualifiedName *ADatabase);
    TvxMetadataObject *FindObjectByName(const QString &AName, const QString &ASchema, const QString &ADatabase);
    TvxMetadataTable *FindTableByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                      TSQLQualifiedName *ADatabase);
    TvxMetadataTable *FindTableByName(const QString &AName, const QString &ASchema, const QString &ADatabase);
    TvxMetadataView *FindViewByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                    TSQLQualifiedName *ADatabase);
    TvxMetadataView *FindViewByName(const QString &AName, const QString &ASchema, const QString &ADatabase);
    TvxMetadataProcedure *FindProcedureByName(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                              TSQLQualifiedName *ADatabase);
    TvxMetadataProcedure *FindProcedureByName(const QString &AName, const QString &ASchema,
                                              const QString &ADatabase);
    TvxMetadataSynonym *FindSynonymByName(const QString &AName, const QString &ASchema, const QString &ADatabase);

    TvxMetadataObject *FindObjectByAltName(TastTokenIdentifier *AAltName);
    TvxMetadataObject *FindObjectByAltName(const QString &AAltName, bool AAltNameCaseSensitive);
    TvxMetadataTable *FindTableByAltName(const QString &AAltName, bool AAltNameCaseSensitive);
    TvxMetadataView *FindViewByAltName(const QString &AAltName, bool AAltNameCaseSensitive);
    TvxMetadataProcedure *FindProcedureByAltName(const QString &AAltName, bool AAltNameCaseSensitive);
    TvxMetadataSynonym *FindSynonymByAltName(const QString &AAltName, bool AAltNameCaseSensitive);

    // --- catalog-wide queries
    // Every relation of every object (through each object's GetRelations).
    QList<TvxMetadataRelation *> GetRelations();
    // Forced LoadFields of every object whose own list is not loaded.
    void LoadFields(QObject *AConnection);
    bool IsMetadataObjectVisible(TvxMetadataObject *AMetadataObject);
    int CalcUsedBuckets() const;
    TvxMetadataObjectHash *NamesHash() const { return fNamesHash.get(); }

    // --- default names
    TSQLQualifiedName *DefaultDatabaseName() const { return fDefaultDatabaseName.get(); }
    void SetDefaultDatabaseName(TSQLQualifiedName *AValue);
    QString DefaultDatabaseNameStr() const;
    void SetDefaultDatabaseNameStr(const QString &AValue);
    TSQLIdentifiersCollection *DefaultSchemaNames() const { return fDefaultSchemaNames.get(); }
    void SetDefaultSchemaNames(TSQLIdentifiersCollection *AValue);
    QString DefaultSchemaNamesStr() const;
    void SetDefaultSchemaNamesStr(const QString &AValue);
    TvxMetadataQualifiedNamesList *CustomAggregateFunctions() const { return fCustomAggregateFunctions.get(); }
    void SetCustomAggregateFunctions(TvxMetadataQualifiedNamesList *AValue);

    // --- flags
    bool WorkOffline() const { return fWorkOffline; }
    void SetWorkOffline(bool AValue) { fWorkOffline = AValue; }
    bool Loaded() const { return fLoaded; }
    bool ObjectsUpdated() const { return fObjectsUpdated; }
    void SetObjectsUpdated() { fObjectsUpdated = true; }
    bool MetadataLoadingAborted() const { return fMetadataLoadingAborted; }
    void AbortMetadataLoading() { fMetadataLoadingAborted = true; }
    bool LoadInvertedRelations() const { return fLoadInvertedRelations; }
    void SetLoadInvertedRelations(bool AValue) { fLoadInvertedRelations = AValue; }

    // --- loading and clearing by filter
    void LoadMetadataByFilter(QObject *AConnection, TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    void LoadMetadataByFilter(TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    void LoadMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask, TSQLQualifiedName *ADatabase,
                            bool AMasksCaseSensitive);
    void LoadMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask, const QString &ADatabase,
                            bool AMasksCaseSensitive);
    void ClearMetadataByFilter(TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    void ClearMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask, TSQLQualifiedName *ADatabase,
                             bool AMasksCaseSensitive);
    void ClearMetadataByMask(const QString &AObjectMask, const QString &ASchemaMask, const QString &ADatabase,
                             bool AMasksCaseSensitive);

    // --- XML (the document format is described in vxMetadataXML.cpp)
    // Writes to a temporary file that replaces AFileName only when complete.
    void SaveToXMLFile(const QString &AFileName);
    // Replaces the catalog by the file's content; the file is read completely
    // first, so a file that cannot be read leaves the catalog as it was.
    void LoadFromXMLFile(const QString &AFileName);
    // Adds the file's objects. Raises "Error parsing XML: %s" or "Bad XML
    // file: ..." and then adds nothing; an object that cannot be read takes
    // back everything this call added.
    void AddFromXMLFile(const QString &AFileName);
    void LoadFromXML(const QString &AXML);
    void AddFromXML(const QString &AXML);
    QString XML();
    void SetXML(const QString &AValue) { LoadFromXML(AValue); }
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    void LoadFromXMLElement(const vxplatform::IvxXMLDOMElement &AElement);

    // --- events
    TvxMetadataObjectVisibleEvent GetMetadataObjectVisible;
    TvxMetadataObjectNotification OnMetadataObjectAdded;
    TvxMetadataObjectNotification OnMetadataObjectRemoving;
    TvxMetadataObjectNotification OnMetadataObjectExtracting;
    TvxMetadataObjectNotification OnObjectMetadataLoading;
    TvxMetadataObjectNotification OnObjectMetadataLoaded;
    TvxMetadataObjectNotificationEvent *OnMetadataObjectAddedEvent() const { return fOnMetadataObjectAddedEvent.get(); }
    TvxMetadataObjectNotificationEvent *OnMetadataObjectRemovingEvent() const
    {
        return fOnMetadataObjectRemovingEvent.get();
    }
    TvxMetadataObjectNotificationEvent *OnMetadataObjectExtractingEvent() const
    {
        return fOnMetadataObjectExtractingEvent.get();
    }

    void Assign(QObject *ASource) override;

    // The object-change step (hash and notifications; ObjectsUpdated set).
    void NotifyObjectChange(TvxMetadataObject *AMetadataObject, TvxMetadataObjectChangeKind AKind);

    // Goes up with every change the catalog or anything in it reports (its
    // objects, their names, fields and relations, the default names): what a
    // user keeps from the catalog stays true while it is the same.
    quint64 Revision() const { return fRevision.load(std::memory_order_relaxed); }
    void NotifyUpdated() override;
    void NotifyChildUpdated(QObject *AChild) override;

protected:
    void DoUpdated() override;

private:
    friend class TvxMetadataObject;
    void RehashAll();
    TvxMetadataObject *AddObjectOfClass(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName,
                                        TvxMetadataObjectClass AObjectClass, bool ASystem,
                                        TSQLQualifiedName *ADatabase);
    TvxMetadataObject *AddObjectByTexts(const QString &ASchema, const QString &AName, TvxMetadataObjectClass AObjectClass,
                                        bool ASystem, const QString &ADatabase);
    TvxMetadataObject *FindByNameTexts(const QString &AName, const QString &ASchema, const QString &ADatabase,
                                       TvxMetadataObjectClass AObjectClass);
    TvxMetadataObject *FindByFullNameText(const QString &AName, TvxMetadataObjectClass AObjectClass);
    TvxMetadataObject *FindByAltNameText(const QString &AAltName, bool ACaseSensitive,
                                         TvxMetadataObjectClass AObjectClass);
    void AddFromDocument(vxplatform::IvxXMLDOMDocument &ADocument);
    // Replaces the catalog by the document's content, read completely before
    // anything here changes.
    void ReplaceFromDocument(vxplatform::IvxXMLDOMDocument &ADocument);

    QRecursiveMutex fLock;
    std::atomic<quint64> fRevision{0};
    std::vector<TvxMetadataObject *> fItems;
    std::unique_ptr<TvxMetadataObjectHash> fNamesHash;
    bool fWorkOffline = false;
    bool fLoaded = false;
    bool fObjectsUpdated = false;
    std::unique_ptr<TSQLQualifiedName> fDefaultDatabaseName;
    std::unique_ptr<TSQLIdentifiersCollection> fDefaultSchemaNames;
    std::unique_ptr<TvxMetadataQualifiedNamesList> fCustomAggregateFunctions;
    bool fMetadataLoadingAborted = false;
    std::unique_ptr<TvxMetadataObjectNotificationEvent> fOnMetadataObjectAddedEvent;
    std::unique_ptr<TvxMetadataObjectNotificationEvent> fOnMetadataObjectRemovingEvent;
    std::unique_ptr<TvxMetadataObjectNotificationEvent> fOnMetadataObjectExtractingEvent;
    bool fLoadInvertedRelations = false;
};

// Database, then schema, then name by the context's rules (both objects of
// one context).
int CompareMetadataObjectsByName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2);
