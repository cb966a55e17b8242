#pragma once
// Usage statistics (which database objects and columns a part of an SQL text
// uses) and lists of qualified names kept by catalog items.
//
// Statistics entries refer to catalog objects and fields without owning them:
// an entry may outlive the item it names, so readers test the item
// (TvxMetadataBase::IsAssignedAndAlive) before use.

#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "metadata/vxMetadataObjects.h"

class TSQLQualifiedNamesList;

// One used object: the catalog object when resolved, the name as used and the
// aliases under which it is used (each once).
class TvxStatsObject
{
public:
    // Asserts AName; copies it.
    TvxStatsObject(TvxBaseSQLContext *ASQLContext, TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AName);
    ~TvxStatsObject();
    TvxStatsObject(const TvxStatsObject &) = delete;
    TvxStatsObject &operator=(const TvxStatsObject &) = delete;

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    TvxMetadataObject *MetadataObject() const { return fMetadataObject; }
    TSQLQualifiedName *Name() const { return fName.get(); }
    TastIdentifiersList *Aliases() const { return fAliases.get(); }

    // Object, name and aliases copied.
    void Assign(const TvxStatsObject &ASource);

private:
    TvxBaseSQLContext *fSQLContext;
    TvxMetadataObject *fMetadataObject;
    std::unique_ptr<TSQLQualifiedName> fName;
    std::unique_ptr<TastIdentifiersList> fAliases;
};

// One used column.
class TvxStatsColumn
{
public:
    // Asserts AObjectName and AName; copies both.
    TvxStatsColumn(TvxBaseSQLContext *ASQLContext, TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AObjectName,
                   TvxMetadataField *AMetadataField, TSQLQualifiedName *AName);
    ~TvxStatsColumn();
    TvxStatsColumn(const TvxStatsColumn &) = delete;
    TvxStatsColumn &operator=(const TvxStatsColumn &) = delete;

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    TvxMetadataField *MetadataField() const { return fMetadataField; }
    TvxMetadataObject *MetadataObject() const { return fMetadataObject; }
    TSQLQualifiedName *ObjectName() const { return fObjectName.get(); }
    TSQLQualifiedName *Name() const { return fName.get(); }

    void Assign(const TvxStatsColumn &ASource);

private:
    TvxBaseSQLContext *fSQLContext;
    TvxMetadataField *fMetadataField;
    TvxMetadataObject *fMetadataObject;
    std::unique_ptr<TSQLQualifiedName> fObjectName;
    std::unique_ptr<TSQLQualifiedName> fName;
};

class TvxStatsObjects
{
public:
    explicit TvxStatsObjects(TvxBaseSQLContext *ASQLContext);
    ~TvxStatsObjects();
    TvxStatsObjects(const TvxStatsObjects &) = delete;
    TvxStatsObjects &operator=(const TvxStatsObjects &) = delete;

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxStatsObject *Items(int AIndex) const { return GetItems(AIndex); }
    TvxStatsObject *GetItems(int AIndex) const;

    // Appends a new entry.
    TvxStatsObject *AddObject(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AName);
    // Finds (FindObject) or appends the entry, then adds a copy of the alias
    // when it is given, not empty and not yet listed. 1 when appended, else 0.
    int AddObjectIfNotExists(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AName,
                             TastTokenIdentifier *AAlias);
    // Merges another list (entries and missing aliases); returns the number
    // of entries appended. Nil gives 0.
    int AddObjects(TvxStatsObjects *AStatsObjects);
    // With an object: the entry of that very object; without: the first
    // unresolved entry with an equal name (needs a syntax provider).
    TvxStatsObject *FindObject(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AName) const;
    // Clear, then AddObject of each source entry (aliases not copied).
    void Assign(const TvxStatsObjects &ASource);
    void Clear();

private:
    TvxBaseSQLContext *fSQLContext;
    std::vector<std::unique_ptr<TvxStatsObject>> fItems;
};

class TvxStatsColumns
{
public:
    explicit TvxStatsColumns(TvxBaseSQLContext *ASQLContext);
    ~TvxStatsColumns();
    TvxStatsColumns(const TvxStatsColumns &) = delete;
    TvxStatsColumns &operator=(const TvxStatsColumns &) = delete;

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxStatsColumn *Items(int AIndex) const { return GetItems(AIndex); }
    TvxStatsColumn *GetItems(int AIndex) const;

    TvxStatsColumn *AddColumn(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AObjectName,
                              TvxMetadataField *AMetadataField, TSQLQualifiedName *AName);
    // The first entry matching by the first rule that applies: object and
    // field by identity; object by identity and name; object name and field;
    // object name and name.
    TvxStatsColumn *FindColumn(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AObjectName,
                               TvxMetadataField *AMetadataField, TSQLQualifiedName *AName) const;
    // 0 when found, else AddColumn and 1.
    int AddColumnIfNotExists(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AObjectName,
                             TvxMetadataField *AMetadataField, TSQLQualifiedName *AName);
    int AddColumns(TvxStatsColumns *AStatsColumns);
    void Assign(const TvxStatsColumns &ASource);
    void Clear();

private:
    TvxBaseSQLContext *fSQLContext;
    std::vector<std::unique_ptr<TvxStatsColumn>> fItems;
};

// A catalog item holding qualified names (relation field lists, custom
// aggregate function names).
class TvxMetadataQualifiedNamesList : public TvxMetadataBase
{
    VX_METADATA_CLASS(TvxMetadataQualifiedNamesList, TvxMetadataBase)

public:
    TvxMetadataQualifiedNamesList(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataQualifiedNamesList() override;

    int Count() const;
    TSQLQualifiedName *Items(int AIndex) const;
    // The list takes Value over and frees the former name; no change report.
    void SetItems(int AIndex, TSQLQualifiedName *Value);
    TSQLQualifiedNamesList *NamesList() const { return fItems.get(); }

    // Appends a copy; reports the change; returns the index.
    int Add(TSQLQualifiedName *AItem);
    // Asserts a non-empty text; parsed (quoted if needed).
    int Add(const QString &AName);
    // Asserts a non-empty identifier; adds a one-part name.
    int Add(TastTokenIdentifier *AIdentifier);
    // The list takes AItem over.
    void Insert(int AIndex, TSQLQualifiedName *AItem);
    void Delete(int AIndex);
    int Remove(TSQLQualifiedName *AItem);
    void Move(int ACurIndex, int ANewIndex);
    void Clear();
    int IndexOf(TSQLQualifiedName *AItem) const;
    int FindByName(TSQLQualifiedName *AName) const;
    int FindByName(const QString &AName) const;

    using TvxMetadataBase::SaveToXML;

    // The base copy, then the names copied; no change report.
    void Assign(QObject *ASource) override;

    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName,
                               const QString &AItemTagName) const;
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement, const QString &AItemTagName);

private:
    std::unique_ptr<TSQLQualifiedNamesList> fItems;
};
