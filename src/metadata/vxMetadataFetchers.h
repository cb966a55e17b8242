#pragma once
// Fetchers: each turns one source of catalog rows (an open dataset, a query
// it runs itself, or lists of names) into catalog entries.
//
//   family           base (load)                         dataset / query / string lists
//   objects          TvxBaseMetadataObjectsFetcher        ...FromDataset / ...FromQuery / ...FromStringLists
//   relations        TvxBaseMetadataRelationsFetcher      ...FromDataset / ...FromQuery
//   fields           TvxBaseMetadataFieldsFetcher         ...FromDataset / ...FromQuery
//   database names   TvxBaseQualifiedNamesFetcher         ...FromDataset / ...FromQuery / ...FromStringList
//   schema names     TvxBaseIdentifiersFetcher            ...FromDataset / ...FromQuery / ...FromStringList
//
// A caller configures a fetcher (its query, the result columns to read, the
// values that mark a kind or a flag) and calls its load operation once. The
// load walks the rows through the virtual steps (Prepare, First, Eof, the
// readers, Next, Done); Done runs on every exit. Query classes own the dataset
// they open and free it in Done, so a second load runs the query again.

#include "metadata/vxMetadataObjects.h"
#include "platform/DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>
#include <memory>

class TvxBaseSQLContext;
class TvxBaseMetadataProvider;
class TvxLogHelper;
class TvxMetadataContainer;
class TvxMetadataFilter;
class TvxMetadataFieldsList;
class TvxMetadataRelation;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;
class TSQLIdentifiersCollection;
class TastTokenIdentifier;

// The placeholders a catalog query writes where the filter condition of one
// kind of object belongs (as one whole condition of its WHERE clause).
inline const QString TablesFilterMarker = QStringLiteral("{D2A96EA6-30C3-45CB-9C88-C71927284386}");
inline const QString ViewsFilterMarker = QStringLiteral("{ECDC625C-F3BD-4A65-AC25-828D3C06DAD0}");
inline const QString ProceduresFilterMarker = QStringLiteral("{C9B6D410-A51F-4FD8-9A70-F947D847697A}");
inline const QString SynonymsFilterMarker = QStringLiteral("{9A785FEF-8428-4D8A-8059-21AA7B87C31E}");
inline const QString AlwaysTrueCondition = QStringLiteral("(0=0)");

// What every fetcher has: the context, the connection, the name trimming.
class TvxBaseFetcher
{
public:
    TvxBaseFetcher(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    virtual ~TvxBaseFetcher();
    TvxBaseFetcher(const TvxBaseFetcher &) = delete;
    TvxBaseFetcher &operator=(const TvxBaseFetcher &) = delete;

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    QObject *Connection() const { return fConnection; }
    bool TrimSpaces() const { return fTrimSpaces; }
    void SetTrimSpaces(bool AValue) { fTrimSpaces = AValue; }
    bool TrimQuotes() const { return fTrimQuotes; }
    void SetTrimQuotes(bool AValue) { fTrimQuotes = AValue; }

protected:
    QString TrimName(const QString &AName) const;
    // The identifiers' case sensitivity of the dialect.
    bool CaseSensitive() const;
    // The metadata provider's log, or the context's without a provider.
    TvxLogHelper &ProviderLog() const;
    TvxLogHelper &ContextLog() const;
    // The context's metadata provider; raises when it cannot run SQL.
    TvxBaseMetadataProvider *RequireSQLProvider() const;
    // A bound column: raises the field-not-found error when AName names no
    // column; nil for an empty name.
    static vxplatform::TField *BindRequired(vxplatform::TDataSet *ADataset, const QString &AName);
    // nil for an empty name or a missing column.
    static vxplatform::TField *BindOptional(vxplatform::TDataSet *ADataset, const QString &AName);
    static bool DatasetEof(vxplatform::TDataSet *ADataset);

private:
    TvxBaseSQLContext *fSQLContext;
    QObject *fConnection;
    bool fTrimSpaces = false;
    bool fTrimQuotes = false;
};

// ---------------------------------------------------------------------------
// Objects

class TvxBaseMetadataObjectsFetcher : public TvxBaseFetcher
{
public:
    TvxBaseMetadataObjectsFetcher(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    ~TvxBaseMetadataObjectsFetcher() override;

    // Adds the objects of the rows to the container; objects the filter
    // rejects are not added. Raises what fails (after Done).
    void LoadMetadata(TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                      TSQLQualifiedName *ADatabase);

    TvxMetadataFilter *MetadataFilter() const { return fMetadataFilter; }
    TvxMetadataContainer *MetadataContainer() const { return fMetadataContainer; }
    // The kind made for rows that do not say theirs (a table at first; nil
    // skips such rows).
    TvxMetadataObjectClass DefaultObjectClass() const { return fDefaultObjectClass; }
    void SetDefaultObjectClass(TvxMetadataObjectClass AValue) { fDefaultObjectClass = AValue; }
    TSQLIdentifiersCollection *SystemSchemaNames() const { return fSystemSchemaNames.get(); }
    // Copies the collection.
    void SetSystemSchemaNames(TSQLIdentifiersCollection *AValue);
    // Names as a catalog spells them (not parsed).
    void SetSystemSchemaNamesStr(const QStringList &ANames);
    const QString &SystemObjectPrefix() const { return fSystemObjectPrefix; }
    void SetSystemObjectPrefix(const QString &AValue) { fSystemObjectPrefix = AValue; }

protected:
    virtual void Prepare() {}
    virtual void First() {}
    virtual bool Eof() { return true; }
    virtual TvxMetadataObjectClass GetObjectClass() { return fDefaultObjectClass; }
    virtual bool IsSystemObject() { return false; }
    virtual void GetSchemaAndName(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName);
    virtual void GetReferencedObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                     TastTokenIdentifier *AName);
    virtual QString GetShortDescription() { return QString(); }
    virtual QString GetLongDescription() { return QString(); }
    virtual void Next() {}
    virtual void Done() {}

private:
    void LoadRows(TSQLQualifiedName *ADatabase);

    TvxMetadataFilter *fMetadataFilter = nullptr;
    TvxMetadataContainer *fMetadataContainer = nullptr;
    TvxMetadataObjectClass fDefaultObjectClass;
    std::unique_ptr<TSQLIdentifiersCollection> fSystemSchemaNames;
    QString fSystemObjectPrefix;
};

// Kind and system flag decided by values: each property is empty, one value
// or an array of values (vxplatform::VarArrayOf) that a read value matches.
class TvxBaseMetadataObjectsFetcherVariants : public TvxBaseMetadataObjectsFetcher
{
public:
    using TvxBaseMetadataObjectsFetcher::TvxBaseMetadataObjectsFetcher;

    QVariant TableType, SystemTableType, ViewType, SystemViewType, ProcedureType, SystemProcedureType, SynonymType,
        SystemSynonymType, SystemFieldValue, UserFieldValue;

protected:
    TvxMetadataObjectClass GetObjectClass() override;
    bool IsSystemObject() override;
    virtual QVariant GetTypeValue() { return QVariant(); }
    virtual QVariant GetSystemValue() { return QVariant(); }
    virtual QVariant GetUserValue() { return QVariant(); }
};

class TvxMetadataObjectFetcherFromDataset : public TvxBaseMetadataObjectsFetcherVariants
{
public:
    using TvxBaseMetadataObjectsFetcherVariants::TvxBaseMetadataObjectsFetcherVariants;

    // Not owned.
    vxplatform::TDataSet *Dataset() const { return fDataset; }
    void SetDataset(vxplatform::TDataSet *AValue) { fDataset = AValue; }

    // Result columns; an empty name is not read. NameFieldName must name a column.
    QString SchemaFieldName, NameFieldName, TypeFieldName, SystemFieldName, UserFieldName, ShortDescriptionFieldName,
        LongDescriptionFieldName, ReferencedObjectNameFieldName, ReferencedDatabaseFieldName,
        ReferencedSchemaFieldName, ReferencedNameFieldName;

protected:
    void Prepare() override;
    void First() override;
    bool Eof() override;
    void GetSchemaAndName(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName) override;
    void GetReferencedObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                             TastTokenIdentifier *AName) override;
    QString GetShortDescription() override;
    QString GetLongDescription() override;
    void Next() override;
    QVariant GetTypeValue() override;
    QVariant GetSystemValue() override;
    QVariant GetUserValue() override;

    vxplatform::TDataSet *fDataset = nullptr;

private:
    vxplatform::TField *fSchemaField = nullptr, *fNameField = nullptr, *fTypeField = nullptr,
                       *fSystemField = nullptr, *fUserField = nullptr, *fShortDescriptionField = nullptr,
                       *fLongDescriptionField = nullptr, *fReferencedObjectNameField = nullptr,
                       *fReferencedDatabaseField = nullptr, *fReferencedSchemaField = nullptr,
                       *fReferencedNameField = nullptr;
};

// A fetcher that runs its own query: the derived class's CreateDataset opens
// it (through AdoptDataset) when Prepare finds no open dataset, and Done frees
// it after the rows have been read.
template <class TFromDataset>
class TvxQueryFetcher : public TFromDataset
{
public:
    using TFromDataset::TFromDataset;

    QString Query;

    virtual void CreateDataset() = 0;
    void DestroyDataset()
    {
        fOwnedDataset.reset();
        this->SetDataset(nullptr);
    }
    bool IsDatasetCreated() const { return fOwnedDataset && fOwnedDataset->Active(); }

protected:
    void Prepare() override
    {
        if (!IsDatasetCreated())
            CreateDataset();
        TFromDataset::Prepare();
    }
    void Done() override
    {
        TFromDataset::Done();
        DestroyDataset();
    }
    void AdoptDataset(std::unique_ptr<vxplatform::TDataSet> ADataset)
    {
        fOwnedDataset = std::move(ADataset);
        this->SetDataset(fOwnedDataset.get());
    }

private:
    std::unique_ptr<vxplatform::TDataSet> fOwnedDataset;
};

class TvxMetadataObjectFetcherFromQuery : public TvxQueryFetcher<TvxMetadataObjectFetcherFromDataset>
{
public:
    using TvxQueryFetcher::TvxQueryFetcher;
    ~TvxMetadataObjectFetcherFromQuery() override;

    // Query may hold the four filter markers; this runs it with the markers
    // replaced by the kept filter's conditions.
    void CreateDataset() override;
    // Query with every marker replaced (exact letter case).
    QString QueryWithFilterConditions() const;
    // The escape character of the LIKE conditions that replace the markers;
    // empty for a server whose LIKE has no ESCAPE clause.
    QString LikeEscape = QStringLiteral("!");
};

class TvxMetadataObjectsFetcherFromStringLists : public TvxBaseMetadataObjectsFetcher
{
public:
    using TvxBaseMetadataObjectsFetcher::TvxBaseMetadataObjectsFetcher;

    // Object names, each possibly qualified.
    QStringList UserObjects, SystemObjects, AllObjects;

protected:
    void Prepare() override;
    void First() override { fIndex = 0; }
    bool Eof() override { return fIndex >= AllObjects.size(); }
    bool IsSystemObject() override;
    void GetSchemaAndName(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName) override;
    void Next() override { ++fIndex; }

private:
    int fIndex = 0;
};

// ---------------------------------------------------------------------------
// Relations

class TvxBaseMetadataRelationsFetcher : public TvxBaseFetcher
{
public:
    TvxBaseMetadataRelationsFetcher(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    ~TvxBaseMetadataRelationsFetcher() override;

    // Hangs the foreign keys of the rows on the objects of the catalog.
    void LoadMetadata(TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                      TSQLQualifiedName *ADatabase);

    TvxMetadataFilter *MetadataFilter() const { return fMetadataFilter; }
    TvxMetadataContainer *MetadataContainer() const { return fMetadataContainer; }

    // Used when the rows do not name a side.
    QString DefaultPrimaryObjectName, DefaultPrimaryObjectSchema, DefaultPrimaryObjectDatabase, DefaultChildObjectName,
        DefaultChildObjectSchema, DefaultChildObjectDatabase;

protected:
    virtual void Prepare();
    virtual void First() {}
    virtual void GetPrimaryObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                  TastTokenIdentifier *AName);
    virtual void GetChildObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                TastTokenIdentifier *AName);
    virtual void BeginRelation(TvxMetadataObject *, TvxMetadataRelation *) {}
    virtual void FirstFieldPair(TvxMetadataObject *, TvxMetadataRelation *) {}
    virtual void GetFieldPair(TvxMetadataObject *, TvxMetadataRelation *, TSQLQualifiedName *,
                              TSQLQualifiedName *)
    {
    }
    virtual bool FieldPairsEof(TvxMetadataObject *, TvxMetadataRelation *) { return true; }
    virtual void NextFieldPair(TvxMetadataObject *, TvxMetadataRelation *) {}
    virtual void EndFieldPairs(TvxMetadataObject *, TvxMetadataRelation *) {}
    virtual void EndRelation(TvxMetadataObject *, TvxMetadataRelation *) {}
    virtual void NextRelation() {}
    virtual bool Eof() { return true; }
    virtual void Done();

private:
    void LoadRows(TSQLQualifiedName *ADatabase);
    void FreeDefaults();

    TvxMetadataFilter *fMetadataFilter = nullptr;
    TvxMetadataContainer *fMetadataContainer = nullptr;
    std::unique_ptr<TastTokenIdentifier> fPrimaryName, fPrimarySchema, fChildName, fChildSchema;
    std::unique_ptr<TSQLQualifiedName> fPrimaryDatabase, fChildDatabase;
};

class TvxMetadataRelationsFetcherFromDataset : public TvxBaseMetadataRelationsFetcher
{
public:
    using TvxBaseMetadataRelationsFetcher::TvxBaseMetadataRelationsFetcher;

    vxplatform::TDataSet *Dataset() const { return fDataset; }
    void SetDataset(vxplatform::TDataSet *AValue) { fDataset = AValue; }

    // The primary name and field and the foreign name and field columns must exist.
    QString PkDatabaseFieldName, PkSchemaFieldName, PkNameFieldName, PkFieldName, FkDatabaseFieldName,
        FkSchemaFieldName, FkNameFieldName, FkFieldName, OrdinalFieldName, ForeignKeyIdFieldName;
    // When not empty, a row holds a whole relation: its field columns list the
    // fields separated by semicolons.
    QString FieldsSeparator;

protected:
    void Prepare() override;
    void First() override;
    void GetPrimaryObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                          TastTokenIdentifier *AName) override;
    void GetChildObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                        TastTokenIdentifier *AName) override;
    void BeginRelation(TvxMetadataObject *AObject, TvxMetadataRelation *ARelation) override;
    void FirstFieldPair(TvxMetadataObject *AObject, TvxMetadataRelation *ARelation) override;
    void GetFieldPair(TvxMetadataObject *AObject, TvxMetadataRelation *ARelation, TSQLQualifiedName *APrimaryField,
                      TSQLQualifiedName *AForeignField) override;
    bool FieldPairsEof(TvxMetadataObject *AObject, TvxMetadataRelation *ARelation) override;
    void NextFieldPair(TvxMetadataObject *AObject, TvxMetadataRelation *ARelation) override;
    void NextRelation() override;
    bool Eof() override;

    vxplatform::TDataSet *fDataset = nullptr;

private:
    void ReadSide(vxplatform::TField *ADatabaseField, vxplatform::TField *ASchemaField, vxplatform::TField *ANameField,
                  TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema, TastTokenIdentifier *AName);

    vxplatform::TField *fPkDatabase = nullptr, *fPkSchema = nullptr, *fPkName = nullptr, *fPkField = nullptr,
                       *fFkDatabase = nullptr, *fFkSchema = nullptr, *fFkName = nullptr, *fFkField = nullptr,
                       *fOrdinal = nullptr, *fForeignKeyId = nullptr;
    int fCurrentOrdinal = INT_MAX;
    QString fCurrentForeignKeyId;
    QStringList fKeyFields, fChildFields;
};

class TvxMetadataRelationsFetcherFromQuery : public TvxQueryFetcher<TvxMetadataRelationsFetcherFromDataset>
{
public:
    using TvxQueryFetcher::TvxQueryFetcher;
    ~TvxMetadataRelationsFetcherFromQuery() override;

    void CreateDataset() override;
};

// ---------------------------------------------------------------------------
// Fields

class TvxBaseMetadataFieldsFetcher : public TvxBaseFetcher
{
public:
    TvxBaseMetadataFieldsFetcher(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

    // Fills (and adds to) the field list from the rows. Loaded is set only by
    // the fields it appends.
    void LoadFields(TvxMetadataFieldsList *AFields);

protected:
    virtual void Prepare() {}
    virtual void First() {}
    virtual bool Eof() { return true; }
    virtual void GetName(TSQLQualifiedName *AName);
    virtual bool HasPrimaryKey() { return false; }
    virtual bool GetPrimaryKey() { return false; }
    virtual bool HasNullable() { return false; }
    virtual bool GetNullable() { return true; }
    virtual bool HasReadOnly() { return false; }
    virtual bool GetReadOnly() { return false; }
    virtual bool HasServerType() { return false; }
    virtual QString GetServerType() { return QString(); }
    virtual bool HasSize() { return false; }
    virtual int GetSize() { return 0; }
    virtual bool HasPrecision() { return false; }
    virtual int GetPrecision() { return 0; }
    virtual bool HasScale() { return false; }
    virtual int GetScale() { return 0; }
    virtual bool HasDefaultValue() { return false; }
    virtual QString GetDefaultValue() { return QString(); }
    virtual bool HasShortDescription() { return false; }
    virtual QString GetShortDescription() { return QString(); }
    virtual bool HasLongDescription() { return false; }
    virtual QString GetLongDescription() { return QString(); }
    virtual void Next() {}
    virtual void Done() {}
};

class TvxBaseMetadataFieldsFetcherVariants : public TvxBaseMetadataFieldsFetcher
{
public:
    using TvxBaseMetadataFieldsFetcher::TvxBaseMetadataFieldsFetcher;

    QVariant PrimaryValue, NonPrimaryValue, NullableValue, NonNullableValue, ReadOnlyValue, NonReadOnlyValue;

protected:
    bool GetPrimaryKey() override;
    bool GetNullable() override;
    bool GetReadOnly() override;
    virtual QVariant GetPrimaryKeyValue() { return QVariant(); }
    virtual QVariant GetNullableValue() { return QVariant(); }
    virtual QVariant GetReadOnlyValue() { return QVariant(); }
};

class TvxMetadataFieldsFetcherFromDataset : public TvxBaseMetadataFieldsFetcherVariants
{
public:
    using TvxBaseMetadataFieldsFetcherVariants::TvxBaseMetadataFieldsFetcherVariants;

    vxplatform::TDataSet *Dataset() const { return fDataset; }
    void SetDataset(vxplatform::TDataSet *AValue) { fDataset = AValue; }

    QString NameFieldName, PrimaryFieldName, NullableFieldName, ReadOnlyFieldName, ServerTypeFieldName, SizeFieldName,
        PrecisionFieldName, ScaleFieldName, DefaultValueFieldName, ShortDescriptionFieldName, LongDescriptionFieldName;

protected:
    void Prepare() override;
    void First() override;
    bool Eof() override;
    void GetName(TSQLQualifiedName *AName) override;
    bool HasPrimaryKey() override { return fPrimary != nullptr; }
    bool HasNullable() override { return fNullable != nullptr; }
    bool HasReadOnly() override { return fReadOnly != nullptr; }
    bool HasServerType() override { return fServerType != nullptr; }
    QString GetServerType() override;
    bool HasSize() override { return fSize != nullptr; }
    int GetSize() override { return IntOf(fSize); }
    bool HasPrecision() override { return fPrecision != nullptr; }
    int GetPrecision() override { return IntOf(fPrecision); }
    bool HasScale() override { return fScale != nullptr; }
    int GetScale() override { return IntOf(fScale); }
    bool HasDefaultValue() override { return fDefaultValue != nullptr; }
    QString GetDefaultValue() override;
    bool HasShortDescription() override { return fShortDescription != nullptr; }
    QString GetShortDescription() override;
    bool HasLongDescription() override { return fLongDescription != nullptr; }
    QString GetLongDescription() override;
    void Next() override;
    QVariant GetPrimaryKeyValue() override;
    QVariant GetNullableValue() override;
    QVariant GetReadOnlyValue() override;

    vxplatform::TDataSet *fDataset = nullptr;

private:
    static int IntOf(vxplatform::TField *AField);

    vxplatform::TField *fName = nullptr, *fPrimary = nullptr, *fNullable = nullptr, *fReadOnly = nullptr,
                       *fServerType = nullptr, *fSize = nullptr, *fPrecision = nullptr, *fScale = nullptr,
                       *fDefaultValue = nullptr, *fShortDescription = nullptr, *fLongDescription = nullptr;
};

class TvxMetadataFieldsFetcherFromQuery : public TvxQueryFetcher<TvxMetadataFieldsFetcherFromDataset>
{
public:
    using TvxQueryFetcher::TvxQueryFetcher;
    ~TvxMetadataFieldsFetcherFromQuery() override;

    // The query's parameters (a copy is kept).
    vxplatform::TParams &Params() { return fParams; }
    void SetParams(const vxplatform::TParams &AValue) { fParams = AValue; }

    void CreateDataset() override;

private:
    vxplatform::TParams fParams;
};

// ---------------------------------------------------------------------------
// Database names (qualified names)

class TvxBaseQualifiedNamesFetcher : public TvxBaseFetcher
{
public:
    using TvxBaseFetcher::TvxBaseFetcher;
    // Appends every non-empty name (no duplicate test).
    void Load(TSQLQualifiedNamesList *AQualifiedNames);

protected:
    virtual void Prepare() {}
    virtual void First() {}
    virtual bool Eof() { return true; }
    virtual void GetName(TSQLQualifiedName *AName);
    virtual void Next() {}
    virtual void Done() {}
};

class TvxQualifiedNamesFetcherFromDataset : public TvxBaseQualifiedNamesFetcher
{
public:
    using TvxBaseQualifiedNamesFetcher::TvxBaseQualifiedNamesFetcher;
    vxplatform::TDataSet *Dataset() const { return fDataset; }
    void SetDataset(vxplatform::TDataSet *AValue) { fDataset = AValue; }
    QString NameFieldName;

protected:
    void Prepare() override;
    void First() override;
    bool Eof() override;
    void GetName(TSQLQualifiedName *AName) override;
    void Next() override;

    vxplatform::TDataSet *fDataset = nullptr;

private:
    vxplatform::TField *fName = nullptr;
};

class TvxQualifiedNamesFetcherFromQuery : public TvxQueryFetcher<TvxQualifiedNamesFetcherFromDataset>
{
public:
    using TvxQueryFetcher::TvxQueryFetcher;
    ~TvxQualifiedNamesFetcherFromQuery() override;
    // Raises for an empty query.
    void CreateDataset() override;
};

class TvxQualifiedNamesFetcherFromStringList : public TvxBaseQualifiedNamesFetcher
{
public:
    using TvxBaseQualifiedNamesFetcher::TvxBaseQualifiedNamesFetcher;
    QStringList Databases;

protected:
    void First() override { fIndex = 0; }
    bool Eof() override { return fIndex >= Databases.size(); }
    void GetName(TSQLQualifiedName *AName) override;
    void Next() override { ++fIndex; }

private:
    int fIndex = 0;
};

// ---------------------------------------------------------------------------
// Schema names (identifiers)

class TvxBaseIdentifiersFetcher : public TvxBaseFetcher
{
public:
    using TvxBaseFetcher::TvxBaseFetcher;
    // Adds the identifiers the collection does not hold yet.
    void Load(TSQLIdentifiersCollection *AIdentifiers);

protected:
    virtual void Prepare() {}
    virtual void First() {}
    virtual bool Eof() { return true; }
    virtual void GetIdentifier(TastTokenIdentifier *AIdentifier);
    virtual void Next() {}
    virtual void Done() {}
};

class TvxIdentifiersFetcherFromDataset : public TvxBaseIdentifiersFetcher
{
public:
    using TvxBaseIdentifiersFetcher::TvxBaseIdentifiersFetcher;
    vxplatform::TDataSet *Dataset() const { return fDataset; }
    void SetDataset(vxplatform::TDataSet *AValue) { fDataset = AValue; }
    QString NameFieldName;

protected:
    void Prepare() override;
    void First() override;
    bool Eof() override;
    void GetIdentifier(TastTokenIdentifier *AIdentifier) override;
    void Next() override;

    vxplatform::TDataSet *fDataset = nullptr;

private:
    vxplatform::TField *fName = nullptr;
};

class TvxIdentifiersFetcherFromQuery : public TvxQueryFetcher<TvxIdentifiersFetcherFromDataset>
{
public:
    using TvxQueryFetcher::TvxQueryFetcher;
    ~TvxIdentifiersFetcherFromQuery() override;
    // An empty query yields nothing.
    void CreateDataset() override;
};

class TvxIdentifiersFetcherFromStringList : public TvxBaseIdentifiersFetcher
{
public:
    using TvxBaseIdentifiersFetcher::TvxBaseIdentifiersFetcher;
    QStringList Schemas;

protected:
    void First() override { fIndex = 0; }
    bool Eof() override { return fIndex >= Schemas.size(); }
    void GetIdentifier(TastTokenIdentifier *AIdentifier) override;
    void Next() override { ++fIndex; }

private:
    int fIndex = 0;
};
