#pragma once
// The items of the catalog: database objects (tables, views, procedures,
// synonyms) with their fields, foreign-key relations and parameters.
//
//   TvxMetadataBase                  SQL context, parent, Data, Clone, aliveness
//     TvxMetadataCollectionItemBase  an item of an owned list
//       TvxMetadataField, TvxMetadataRelation, TvxMetadataParameter
//     TvxMetadataCollectionBase      an owned list of items
//       TvxMetadataFieldsList, TvxMetadataRelationsList, TvxMetadataParametersList
//     TvxMetadataObject              one database object
//       TvxMetadataTable, TvxMetadataView, TvxMetadataProcedure, TvxMetadataSynonym
//
// Every item belongs to one SQL context and reports its changes up the chain
// item -> list -> object -> container (the update protocol of vxUpdatable.h).
// Names are syntax-tree tokens of the item's context: identifiers are
// TastTokenIdentifier, dotted names TSQLQualifiedName (parts innermost first).
//
// Class references: every class has a record (StaticClass) with its parent and
// a virtual constructor, so a kind is chosen and tested by record:
//   container->FindObjectByNameOfClass(name, schema, &TvxMetadataView::StaticClass(), nullptr);
//
// Aliveness: a freed item must not be touched, so holders of a reference test
// it before use. TvxMetadataBase::IsAssignedAndAlive (p) answers for a raw
// pointer in constant time from the set of live items; TvxMetadataRef<T> (a
// weak pointer) turns null when its item is freed and also survives address
// reuse, so prefer it for references kept across catalog changes.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "core/vxSQLBuilder.h"
#include "core/vxUpdatable.h"
#include "platform/Exception.h"
#include "platform/FieldTypes.h"
#include "platform/XmlDom.h"

class TvxBaseSQLContext;
class TastNode;
class TastToken;
class TastTokenIdentifier;
class TastIdentifiersList;
class TSQLQualifiedName;
class TSQLBuilder;
class TvxMetadataBase;
class TvxMetadataContainer;
class TvxMetadataObjectHashBucket;
class TvxMetadataQualifiedNamesList;
class TvxStatsObjects;
class TvxStatsColumns;
class TvxMetadataFieldsList;
class TvxMetadataRelationsList;
class TvxMetadataParametersList;
class TvxMetadataRelation;
class TvxMetadataObject;
namespace vxplatform {
class TField;
class TFieldDef;
}

// Errors of the catalog (invalid names, bad metadata files).
class EvxMetadataError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxMetadataError"); }
};

// Parameter directions of the data-set layer (the numbers are stored in the
// metadata XML: never reorder).
enum TParamType : int { ptUnknown = 0, ptInput = 1, ptOutput = 2, ptInputOutput = 3, ptResult = 4 };

// A weak reference to a catalog item: null once the item is freed.
template <class T>
using TvxMetadataRef = QPointer<T>;

// ---------------------------------------------------------------------------
// Class records

class TvxMetadataClass
{
public:
    using TFactory = TvxMetadataBase *(*)(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);

    TvxMetadataClass(const char *AName, const TvxMetadataClass *AParent, TFactory AFactory)
        : fName(AName), fParent(AParent), fFactory(AFactory)
    {
    }
    TvxMetadataClass(const TvxMetadataClass &) = delete;
    TvxMetadataClass &operator=(const TvxMetadataClass &) = delete;

    QString Name() const { return QString::fromLatin1(fName); }
    const TvxMetadataClass *ClassParent() const { return fParent; }
    // True for this class and every descendant of AClass.
    bool InheritsFrom(const TvxMetadataClass *AClass) const;
    bool InheritsFrom(const TvxMetadataClass &AClass) const { return InheritsFrom(&AClass); }
    // The virtual constructor.
    TvxMetadataBase *Create(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext) const;

private:
    const char *fName;
    const TvxMetadataClass *fParent;
    TFactory fFactory;
};

using TvxMetadataObjectClass = const TvxMetadataClass *;
using TvxMetadataCollectionItemClass = const TvxMetadataClass *;

// Declares the class record of a metadata class; first in the class body.
#define VX_METADATA_CLASS(AClass, AParent) \
public: \
    using inherited = AParent; \
    static const TvxMetadataClass &StaticClass(); \
    const TvxMetadataClass &ClassType() const override { return AClass::StaticClass(); } \
\
private:

// Defines the record in the .cpp file.
#define VX_METADATA_DEFINE_CLASS(AClass) \
    const TvxMetadataClass &AClass::StaticClass() \
    { \
        static const TvxMetadataClass sClass(#AClass, &AClass::inherited::StaticClass(), \
                                             [](TvxMetadataBase *AParent, \
                                                TvxBaseSQLContext *ASQLContext) -> TvxMetadataBase * { \
                                                 return new AClass(AParent, ASQLContext); \
                                             }); \
        return sClass; \
    }

// ---------------------------------------------------------------------------
// TvxMetadataBase

class TvxMetadataBase : public TvxUpdatablePersistent
{
public:
    // Asserts that AParent is nil or belongs to ASQLContext. The parent is
    // also the update parent.
    TvxMetadataBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataBase() override;

    static const TvxMetadataClass &StaticClass();
    virtual const TvxMetadataClass &ClassType() const { return StaticClass(); }
    bool InheritsFrom(const TvxMetadataClass &AClass) const { return ClassType().InheritsFrom(&AClass); }

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    TvxMetadataBase *Parent() const { return fParent; }

    // A free reference for the host; copied by Assign, never owned.
    void *Data = nullptr;

    // From a TvxMetadataBase: CheckIsAlive of the source, then Data copied
    // inside an update and the change reported; any other source raises.
    void Assign(QObject *ASource) override;
    // A new item of the same class made with (ANewParent, ASQLContext), then
    // Assign (self). The caller owns it.
    TvxMetadataBase *Clone(TvxMetadataBase *ANewParent, TvxBaseSQLContext *ASQLContext) const;

    // SQLContext is assigned (false once destruction has started).
    bool IsAlive() const { return fSQLContext != nullptr; }
    // Raises "TvxMetadataBase descendant already freed!" unless alive.
    void CheckIsAlive() const;

    // For raw pointers held elsewhere: AItem is not nil, has not been freed
    // and is alive. Constant time (a look-up in the set of live items).
    static bool IsAssignedAndAlive(const TvxMetadataBase *AItem);
    // Raises "TvxMetadataBase descendant already freed!" unless IsAssignedAndAlive.
    static void CheckIsAlive(const TvxMetadataBase *AItem);

    // A new element ATagName (not appended); descendants add their content.
    virtual vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName);

protected:
    // Destruction steps that must see the whole object: descendants call it
    // first in their destructors (it runs once).
    void BeforeDestruction();
    // Moves the item under another parent of the same SQL context.
    void ReParent(TvxMetadataBase *AParent);

private:
    TvxBaseSQLContext *fSQLContext;
    TvxMetadataBase *fParent;
    bool fDestroying = false;
};

// ---------------------------------------------------------------------------
// Collections

class TvxMetadataCollectionBase;

class TvxMetadataCollectionItemBase : public TvxMetadataBase
{
    VX_METADATA_CLASS(TvxMetadataCollectionItemBase, TvxMetadataBase)

public:
    TvxMetadataCollectionItemBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);

    // The owning list (the parent), or nil.
    TvxMetadataCollectionBase *Collection() const { return fCollection; }

    // Reads the item from its XML element; the base does nothing.
    virtual void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement);

private:
    TvxMetadataCollectionBase *fCollection;
};

// A sort comparer of two list items.
using TvxMetadataItemsCompare = std::function<int(TvxMetadataCollectionItemBase *, TvxMetadataCollectionItemBase *)>;

class TvxMetadataCollectionBase : public TvxMetadataBase
{
    VX_METADATA_CLASS(TvxMetadataCollectionBase, TvxMetadataBase)

public:
    TvxMetadataCollectionBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext,
                              TvxMetadataCollectionItemClass AItemClass);
    // The virtual-constructor form: items of the base item class.
    TvxMetadataCollectionBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataCollectionBase() override;

    TvxMetadataCollectionItemClass ItemClass() const { return fItemClass; }
    int Count() const { return static_cast<int>(fItems.size()); }
    int GetCount() const { return Count(); }
    int Capacity() const { return static_cast<int>(fItems.capacity()); }
    void SetCapacity(int AValue);
    TvxMetadataCollectionItemBase *Items(int AIndex) const { return GetItems(AIndex); }
    TvxMetadataCollectionItemBase *GetItems(int AIndex) const;

    // Each change below reports itself (NotifyUpdated).
    TvxMetadataCollectionItemBase *Add();
    TvxMetadataCollectionItemBase *Insert(int AIndex);
    void Delete(int AIndex);
    // Frees the item; returns its former index (-1 when absent).
    int Remove(TvxMetadataCollectionItemBase *AItem);
    int IndexOf(const TvxMetadataCollectionItemBase *AItem) const;
    void Move(int ACurIndex, int ANewIndex);
    void Clear();
    // A stable sort inside an update; reports the change.
    void Sort(const TvxMetadataItemsCompare &ACompare);

    // Inside an update: the base copy, then for a collection source every
    // item freed and each source item cloned into this list.
    void Assign(QObject *ASource) override;

    // The element of one item: "item" in the base.
    virtual QString GetItemXMLTagName() const;
    // The list element: one child per item, tagged GetItemXMLTagName.
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    // Clears, then adds an item for each child element named by the item tag
    // (the plain Add of this base, which does not set a Loaded flag) and lets
    // it read that element. Returns the number of items read.
    int LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement);

protected:
    // The base Add/Insert without the Loaded side effect of typed lists.
    TvxMetadataCollectionItemBase *DoInsert(int AIndex);

private:
    TvxMetadataCollectionItemClass fItemClass;
    std::vector<TvxMetadataCollectionItemBase *> fItems;
};

// ---------------------------------------------------------------------------
// Fields

class TvxMetadataField : public TvxMetadataCollectionItemBase
{
    VX_METADATA_CLASS(TvxMetadataField, TvxMetadataCollectionItemBase)

public:
    // Asserts that AParent is nil or a TvxMetadataFieldsList.
    TvxMetadataField(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataField() override;

    TvxMetadataFieldsList *FieldsList() const;

    TSQLQualifiedName *Name() const { return fName.get(); }
    // Asserts AName; copies it and reports the change when it is another object.
    void SetName(TSQLQualifiedName *AName);
    QString NameStr() const;
    // Unchanged text: nothing; empty: clears; else parsed (quoted if needed);
    // raises "Invalid object name" when it does not parse.
    void SetNameStr(const QString &AName);
    // The name becomes one part, a copy of the token.
    void SetNameToken(TastToken *AName);
    QString NameStrNotQuoted() const;

    // Made on first use.
    TastTokenIdentifier *AltNameId() const;
    QString AltName() const;
    void SetAltName(const QString &AValue);
    bool AltNameCaseSensitive() const;
    void SetAltNameCaseSensitive(bool AValue);

    const QString &Expression() const { return fExpression; }
    // A non-empty text is parsed as an expression (the tree stays nil when it
    // does not parse, or while no expression parser is available).
    void SetExpression(const QString &AValue);
    TastNode *ExpressionAST() const { return fExpressionAST.get(); }
    bool IsVirtualCalculatedField() const { return fExpressionAST != nullptr; }

    const QString &ShortDescription() const { return fShortDescription; }
    void SetShortDescription(const QString &AValue) { fShortDescription = AValue; }
    const QString &LongDescription() const { return fLongDescription; }
    void SetLongDescription(const QString &AValue) { fLongDescription = AValue; }
    const QString &FieldTypeName() const { return fFieldTypeName; }
    void SetFieldTypeName(const QString &AValue) { fFieldTypeName = AValue; }
    vxplatform::TFieldType FieldType() const { return fFieldType; }
    void SetFieldType(vxplatform::TFieldType AValue) { fFieldType = AValue; }
    int Size() const { return fSize; }
    void SetSize(int AValue) { fSize = AValue; }
    int Precision() const { return fPrecision; }
    void SetPrecision(int AValue) { fPrecision = AValue; }
    int Scale() const { return fScale; }
    void SetScale(int AValue) { fScale = AValue; }
    bool PrimaryKey() const { return fPrimaryKey; }
    void SetPrimaryKey(bool AValue) { fPrimaryKey = AValue; }
    bool Nullable() const { return fNullable; }
    void SetNullable(bool AValue) { fNullable = AValue; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool AValue) { fReadOnly = AValue; }

    // The usage lists of a calculated field (nil until made).
    TvxStatsObjects *UsedDatabaseObjects() const { return fUsedDatabaseObjects.get(); }
    void SetUsedDatabaseObjects(TvxStatsObjects *AValue);
    TvxStatsColumns *UsedDatabaseObjectColumns() const { return fUsedDatabaseObjectColumns.get(); }
    void SetUsedDatabaseObjectColumns(TvxStatsColumns *AValue);
    void PrepareStatsCollections();

    // varchar(50), numeric(10,2), numeric(10) or the type name alone.
    QString GetFieldTypeNameAndSize() const;

    void Assign(QObject *ASource) override;
    // From a dataset's field or a driver's field definition: the name (one
    // part, case-sensitive as the dialect's identifiers), type, size (and the
    // definition's precision), nullable unless required, read-only.
    void Assign(const vxplatform::TField &ASource);
    void Assign(const vxplatform::TFieldDef &ASource);
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement) override;

private:
    void AssignFromDataSet(const QString &AName, vxplatform::TFieldType AType, int ASize, int APrecision, bool AUsePrecision,
                           bool ARequired, bool AReadOnly);
    void ResetToDefaults();

    std::unique_ptr<TvxStatsObjects> fUsedDatabaseObjects;
    std::unique_ptr<TvxStatsColumns> fUsedDatabaseObjectColumns;
    std::unique_ptr<TSQLQualifiedName> fName;
    mutable std::unique_ptr<TastTokenIdentifier> fAltNameId;
    QString fExpression;
    std::unique_ptr<TastNode> fExpressionAST;
    QString fShortDescription;
    QString fLongDescription;
    QString fFieldTypeName;
    vxplatform::TFieldType fFieldType = vxplatform::ftUnknown;
    int fSize = 0;
    int fPrecision = 0;
    int fScale = 0;
    bool fPrimaryKey = false;
    bool fNullable = true;
    bool fReadOnly = false;
};

class TvxMetadataFieldsList : public TvxMetadataCollectionBase
{
    VX_METADATA_CLASS(TvxMetadataFieldsList, TvxMetadataCollectionBase)

public:
    // Asserts that AParent is nil or a TvxMetadataObject.
    TvxMetadataFieldsList(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);

    // The fields have been fetched or entered. Clear leaves it unchanged.
    bool Loaded() const { return fLoaded; }
    void SetLoaded(bool AValue) { fLoaded = AValue; }

    // Set Loaded, then the base operation.
    TvxMetadataField *Add();
    TvxMetadataField *Insert(int AIndex);
    TvxMetadataField *Items(int AIndex) const { return static_cast<TvxMetadataField *>(GetItems(AIndex)); }
    int IndexOf(const TvxMetadataField *AItem) const { return TvxMetadataCollectionBase::IndexOf(AItem); }
    int Remove(TvxMetadataField *AItem) { return TvxMetadataCollectionBase::Remove(AItem); }

    TvxMetadataField *AddField(TSQLQualifiedName *AFieldName, vxplatform::TFieldType AFieldType, int ASize, bool ANullable,
                               bool AReadOnly, const QString &AShortDescription = QString(),
                               const QString &ALongDescription = QString(), const QString &AAltName = QString());
    // Parsed (quoted if needed); raises "Invalid object name".
    TvxMetadataField *AddField(const QString &AFieldName);
    TvxMetadataField *AddField(TastToken *AFieldName);
    // Inside an update: a new field assigned from the platform object.
    TvxMetadataField *AddField(const vxplatform::TField &AField);
    TvxMetadataField *AddField(const vxplatform::TFieldDef &AFieldDef);

    // Index of the first match, or -1.
    int FindFieldByName(TastToken *AFieldName) const;
    int FindFieldByName(TastTokenIdentifier *AFieldName) const;
    int FindFieldByName(TSQLQualifiedName *AFieldName) const;
    int FindFieldByName(const QString &AFieldName) const;

    void MovePrimaryKeysToBegin();
    void SortBySample(TvxMetadataFieldsList *ASample);

    void Assign(QObject *ASource) override;
    QString GetItemXMLTagName() const override { return QStringLiteral("field"); }

private:
    bool fLoaded = false;
};

int CompareMetadataFieldsByName(TvxMetadataCollectionItemBase *AItem1, TvxMetadataCollectionItemBase *AItem2);
int CompareMetadataFieldsByShortDescription(TvxMetadataCollectionItemBase *AItem1,
                                            TvxMetadataCollectionItemBase *AItem2);
int CompareMetadataFieldsByLongDescription(TvxMetadataCollectionItemBase *AItem1,
                                           TvxMetadataCollectionItemBase *AItem2);

// ---------------------------------------------------------------------------
// Relations

enum TvxMetadataRelationCardinality : int { mrcUnknown = 0, mrcOne = 1, mrcMany = 2 };

class TvxMetadataRelation : public TvxMetadataCollectionItemBase
{
    VX_METADATA_CLASS(TvxMetadataRelation, TvxMetadataCollectionItemBase)

public:
    // Asserts that AParent is nil or a TvxMetadataRelationsList.
    TvxMetadataRelation(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataRelation() override;

    TvxMetadataRelationsList *Relations() const;
    // The object that stores the relation, or nil.
    TvxMetadataObject *KeyMetadataObject() const;

    bool Inverted() const { return fInverted; }
    void SetInverted(bool AValue) { fInverted = AValue; }

    TvxMetadataQualifiedNamesList *KeyFields() const { return fKeyFields.get(); }
    void SetKeyFields(TvxMetadataQualifiedNamesList *AValue);
    TvxMetadataQualifiedNamesList *ChildFields() const { return fChildFields.get(); }
    void SetChildFields(TvxMetadataQualifiedNamesList *AValue);
    TvxMetadataRelationCardinality KeyCardinality() const { return fKeyCardinality; }
    void SetKeyCardinality(TvxMetadataRelationCardinality AValue);
    TvxMetadataRelationCardinality ChildCardinality() const { return fChildCardinality; }
    void SetChildCardinality(TvxMetadataRelationCardinality AValue);

    TSQLQualifiedName *ChildDatabase() const { return fChildDatabase.get(); }
    void SetChildDatabase(TSQLQualifiedName *AValue);
    TastTokenIdentifier *ChildSchema() const { return fChildSchema.get(); }
    void SetChildSchema(TastTokenIdentifier *AValue);
    TastTokenIdentifier *ChildName() const { return fChildName.get(); }
    void SetChildName(TastTokenIdentifier *AValue);
    // Child name, child schema (when not empty) and child database parts.
    TSQLQualifiedName *ChildTable() const { return fChildTable.get(); }
    void SetChildTable(TSQLQualifiedName *AValue);
    // The child object found in the key object's container, or nil.
    TvxMetadataObject *ChildMetadataObject() const;

    QString ChildSchemaStr() const;
    void SetChildSchemaStr(const QString &AValue);
    QString ChildNameStr() const;
    void SetChildNameStr(const QString &AValue);
    QString ChildDatabaseStr() const;
    void SetChildDatabaseStr(const QString &AValue);
    QString ChildTableStr() const;
    void SetChildTableStr(const QString &AValue);
    QString ChildSchemaStrNotQuoted() const;
    QString ChildNameStrNotQuoted() const;
    QString ChildDatabaseStrNotQuoted() const;
    QString ChildTableStrNotQuoted() const;

    void Assign(QObject *ASource) override;
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement) override;

private:
    void RebuildChildTable();

    bool fInverted = false;
    std::unique_ptr<TvxMetadataQualifiedNamesList> fKeyFields;
    TvxMetadataRelationCardinality fKeyCardinality = mrcOne;
    std::unique_ptr<TSQLQualifiedName> fChildDatabase;
    std::unique_ptr<TastTokenIdentifier> fChildSchema;
    std::unique_ptr<TastTokenIdentifier> fChildName;
    std::unique_ptr<TSQLQualifiedName> fChildTable;
    std::unique_ptr<TvxMetadataQualifiedNamesList> fChildFields;
    TvxMetadataRelationCardinality fChildCardinality = mrcMany;
};

class TvxMetadataRelationsList : public TvxMetadataCollectionBase
{
    VX_METADATA_CLASS(TvxMetadataRelationsList, TvxMetadataCollectionBase)

public:
    // Asserts that AParent is nil or a TvxMetadataObject.
    TvxMetadataRelationsList(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);

    TvxMetadataRelation *Add() { return static_cast<TvxMetadataRelation *>(TvxMetadataCollectionBase::Add()); }
    TvxMetadataRelation *Insert(int AIndex)
    {
        return static_cast<TvxMetadataRelation *>(TvxMetadataCollectionBase::Insert(AIndex));
    }
    TvxMetadataRelation *Items(int AIndex) const { return static_cast<TvxMetadataRelation *>(GetItems(AIndex)); }
    int IndexOf(const TvxMetadataRelation *AItem) const { return TvxMetadataCollectionBase::IndexOf(AItem); }
    int Remove(TvxMetadataRelation *AItem) { return TvxMetadataCollectionBase::Remove(AItem); }

    TvxMetadataRelation *AddRelation(TvxMetadataQualifiedNamesList *AKeyFields, TastTokenIdentifier *AChildSchema,
                                     TastTokenIdentifier *AChildName, TvxMetadataQualifiedNamesList *AChildFields,
                                     TSQLQualifiedName *AChildDatabase);
    // Index of the first relation with these fields (same order) and child; -1 when none.
    int FindRelation(TvxMetadataQualifiedNamesList *AKeyFields, TastTokenIdentifier *AChildSchema,
                     TastTokenIdentifier *AChildName, TvxMetadataQualifiedNamesList *AChildFields,
                     TSQLQualifiedName *AChildDatabase) const;

    QString GetItemXMLTagName() const override { return QStringLiteral("relation"); }
};

// ---------------------------------------------------------------------------
// Parameters

class TvxMetadataParameter : public TvxMetadataCollectionItemBase
{
    VX_METADATA_CLASS(TvxMetadataParameter, TvxMetadataCollectionItemBase)

public:
    TvxMetadataParameter(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataParameter() override;

    TastTokenIdentifier *Name() const { return fName.get(); }
    // Copies AValue (nil clears).
    void SetName(TastTokenIdentifier *AValue);
    TastTokenIdentifier *AltNameId() const { return fAltNameId.get(); }
    QString AltName() const;
    void SetAltName(const QString &AValue);
    bool AltNameCaseSensitive() const;
    void SetAltNameCaseSensitive(bool AValue);
    vxplatform::TFieldType FieldType() const { return fFieldType; }
    void SetFieldType(vxplatform::TFieldType AValue) { fFieldType = AValue; }
    int Size() const { return fSize; }
    void SetSize(int AValue) { fSize = AValue; }
    int Precision() const { return fPrecision; }
    void SetPrecision(int AValue) { fPrecision = AValue; }
    int Scale() const { return fScale; }
    void SetScale(int AValue) { fScale = AValue; }
    ::TParamType ParamType() const { return fParamType; }
    void SetParamType(::TParamType AValue) { fParamType = AValue; }
    const QString &ShortDescription() const { return fShortDescription; }
    void SetShortDescription(const QString &AValue) { fShortDescription = AValue; }
    const QString &LongDescription() const { return fLongDescription; }
    void SetLongDescription(const QString &AValue) { fLongDescription = AValue; }

    void Assign(QObject *ASource) override;
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement) override;

private:
    std::unique_ptr<TastTokenIdentifier> fName;
    std::unique_ptr<TastTokenIdentifier> fAltNameId;
    vxplatform::TFieldType fFieldType = vxplatform::ftUnknown;
    int fPrecision = 0;
    int fScale = 0;
    ::TParamType fParamType = ::ptUnknown;
    int fSize = 0;
    QString fShortDescription;
    QString fLongDescription;
};

class TvxMetadataParametersList : public TvxMetadataCollectionBase
{
    VX_METADATA_CLASS(TvxMetadataParametersList, TvxMetadataCollectionBase)

public:
    TvxMetadataParametersList(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);

    bool Loaded() const { return fLoaded; }
    void SetLoaded(bool AValue) { fLoaded = AValue; }
    // The number of arguments a call passes: every parameter but the
    // output-only ones and a function's result.
    int ArgumentCount() const;

    TvxMetadataParameter *Add();
    TvxMetadataParameter *Insert(int AIndex);
    TvxMetadataParameter *Items(int AIndex) const { return static_cast<TvxMetadataParameter *>(GetItems(AIndex)); }
    int IndexOf(const TvxMetadataParameter *AItem) const { return TvxMetadataCollectionBase::IndexOf(AItem); }
    int Remove(TvxMetadataParameter *AItem) { return TvxMetadataCollectionBase::Remove(AItem); }

    void Assign(QObject *ASource) override;
    QString GetItemXMLTagName() const override { return QStringLiteral("parameter"); }

private:
    bool fLoaded = false;
};

// ---------------------------------------------------------------------------
// Objects

class TvxMetadataObject : public TvxMetadataBase
{
    VX_METADATA_CLASS(TvxMetadataObject, TvxMetadataBase)

public:
    // AParent must be nil or a TvxMetadataContainer (assertion).
    TvxMetadataObject(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataObject() override;

    TvxMetadataContainer *MetadataContainer() const { return fMetadataContainer; }

    // --- name parts (never nil; an empty part has no parts / empty text)
    TSQLQualifiedName *DBLink() const { return fDBLink.get(); }
    void SetDBLink(TSQLQualifiedName *AValue);
    TSQLQualifiedName *Database() const { return fDatabase.get(); }
    void SetDatabase(TSQLQualifiedName *AValue);
    TastTokenIdentifier *Schema() const { return fSchema.get(); }
    void SetSchema(TastTokenIdentifier *AValue);
    TastTokenIdentifier *Name() const { return fName.get(); }
    void SetName(TastTokenIdentifier *AValue);
    // Caches built on first read, kept in step with the parts.
    TSQLQualifiedName *SchemedName() const;
    TSQLQualifiedName *FullName() const;

    QString DBLinkStr() const;
    void SetDBLinkStr(const QString &AValue);
    QString DatabaseStr() const;
    void SetDatabaseStr(const QString &AValue);
    QString SchemaStr() const;
    void SetSchemaStr(const QString &AValue);
    QString NameStr() const;
    void SetNameStr(const QString &AValue);
    QString SchemedNameStr() const;
    QString FullNameStr() const;
    QString DatabaseStrNotQuoted() const;
    QString SchemaStrNotQuoted() const;
    QString NameStrNotQuoted() const;
    QString SchemedNameStrNotQuoted() const;
    QString FullNameStrNotQuoted() const;

    // --- virtual objects
    const QString &Expression() const { return fExpression; }
    // A non-empty text is parsed as a FROM source (a parse error propagates
    // and nothing changes); empty clears text and tree.
    void SetExpression(const QString &AValue);
    TastNode *ExpressionAST() const { return fExpressionAST.get(); }
    bool IsVirtualCalculatedObject() const { return fExpressionAST != nullptr; }

    // --- flags and texts
    bool System() const { return fSystem; }
    void SetSystem(bool AValue) { fSystem = AValue; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool AValue) { fVisible = AValue; }
    TastTokenIdentifier *AltNameId() const { return fAltNameId.get(); }
    QString AltName() const;
    void SetAltName(const QString &AValue);
    bool AltNameCaseSensitive() const;
    void SetAltNameCaseSensitive(bool AValue);
    // Made on first read.
    TastIdentifiersList *RecomendedAliases();
    bool HasRecomendedAliases() const { return fRecomendedAliases != nullptr; }
    void SetRecomendedAliases(TastIdentifiersList *AValue);
    const QString &LongDescription() const { return fLongDescription; }
    void SetLongDescription(const QString &AValue) { fLongDescription = AValue; }
    const QString &ShortDescription() const { return fShortDescription; }
    void SetShortDescription(const QString &AValue) { fShortDescription = AValue; }

    // --- lists (a synonym whose reference resolves answers its referenced object's lists)
    TvxMetadataFieldsList *Fields() { return GetFields(); }
    TvxMetadataRelationsList *Relations() { return GetRelations(); }
    virtual TvxMetadataFieldsList *GetFields();
    virtual void SetFields(TvxMetadataFieldsList *AValue);
    virtual TvxMetadataRelationsList *GetRelations();
    virtual void SetRelations(TvxMetadataRelationsList *AValue);
    // The object's own lists, whatever its kind.
    TvxMetadataFieldsList *OwnFields() const { return fFields.get(); }
    TvxMetadataRelationsList *OwnRelations() const { return fRelations.get(); }

    // --- XML and loading
    virtual QString GetXMLTagName() const;
    virtual void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement);
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    // Fetches the object's details through the SQL context; the plain object
    // has nothing to fetch.
    virtual void LoadMetadataFromServer(QObject *AConnection);
    virtual QString GetQueryToLoadFields(const QString &AFieldName);

    // Loads the fields unless loaded, also when the container works offline.
    void LoadFields(QObject *AConnection);
    // The same, but leaves the server alone when the container works offline.
    void LoadFieldsIfOnline(QObject *AConnection);

    // --- names
    // A new name (the caller owns it) of the requested parts, prefixes
    // skipped as APrefixSkipping says.
    TSQLQualifiedName *GetNameAsObject(bool ADatabase, bool ASchema, bool AName,
                                       TvxObjectPrefixSkipping APrefixSkipping) const;
    QString GetNameAsString(bool ADatabase, bool ASchema, bool AName, TSQLBuilder *ASQLBuilder) const;
    bool IsNameEqual(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema, TSQLQualifiedName *ADatabase) const;
    bool IsFullNameEqual(TSQLQualifiedName *AFullName) const;

    // --- relations of the catalog
    QList<TvxMetadataRelation *> GetReferencingRelations();
    QList<TvxMetadataRelation *> GetReferencedRelations();
    QList<TvxMetadataObject *> GetReferencingObjects();
    QList<TvxMetadataObject *> GetReferencedObjects();

    void Assign(QObject *ASource) override;

    // The names-changed step: caches rebuilt, object re-hashed by name.
    void NamesChanged();

protected:
    // Kind-specific loading steps of LoadFields.
    void DoLoadFields(QObject *AConnection, bool AForce);

private:
    friend class TvxMetadataObjectHash;
    friend class TvxMetadataContainer;
    // Moves an object that stands in no list to another container.
    void MoveToContainer(TvxMetadataContainer *AContainer);
    void RebuildSchemedName() const;
    void RebuildFullName() const;
    void AltNameChanged();

    TvxMetadataContainer *fMetadataContainer = nullptr;
    TvxMetadataObjectHashBucket *fMetadataContainerHashBucketName = nullptr;
    TvxMetadataObjectHashBucket *fMetadataContainerHashBucketAltName = nullptr;
    std::unique_ptr<TSQLQualifiedName> fDBLink;
    std::unique_ptr<TSQLQualifiedName> fDatabase;
    std::unique_ptr<TastTokenIdentifier> fSchema;
    std::unique_ptr<TastTokenIdentifier> fName;
    mutable std::unique_ptr<TSQLQualifiedName> fSchemedName;
    mutable std::unique_ptr<TSQLQualifiedName> fFullName;
    QString fExpression;
    std::unique_ptr<TastNode> fExpressionAST;
    bool fSystem = false;
    bool fVisible = true;
    std::unique_ptr<TastTokenIdentifier> fAltNameId;
    std::unique_ptr<TastIdentifiersList> fRecomendedAliases;
    QString fLongDescription;
    QString fShortDescription;
    std::unique_ptr<TvxMetadataFieldsList> fFields;
    std::unique_ptr<TvxMetadataRelationsList> fRelations;
    // Set by the container while the object stands in its list.
    bool fInContainerList = false;
};

class TvxMetadataTable : public TvxMetadataObject
{
    VX_METADATA_CLASS(TvxMetadataTable, TvxMetadataObject)

public:
    using TvxMetadataObject::TvxMetadataObject;
    QString GetXMLTagName() const override { return QStringLiteral("table"); }
    void LoadMetadataFromServer(QObject *AConnection) override;
    QString GetQueryToLoadFields(const QString &AFieldName) override;
};

class TvxMetadataView : public TvxMetadataObject
{
    VX_METADATA_CLASS(TvxMetadataView, TvxMetadataObject)

public:
    using TvxMetadataObject::TvxMetadataObject;
    QString GetXMLTagName() const override { return QStringLiteral("view"); }
    void LoadMetadataFromServer(QObject *AConnection) override;
    QString GetQueryToLoadFields(const QString &AFieldName) override;
};

class TvxMetadataProcedure : public TvxMetadataObject
{
    VX_METADATA_CLASS(TvxMetadataProcedure, TvxMetadataObject)

public:
    TvxMetadataProcedure(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataProcedure() override;

    TvxMetadataParametersList *Parameters() const { return fParameters.get(); }
    void SetParameters(TvxMetadataParametersList *AValue);

    QString GetXMLTagName() const override { return QStringLiteral("procedure"); }
    void LoadMetadataFromServer(QObject *AConnection) override;
    QString GetQueryToLoadFields(const QString &AFieldName) override;
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement) override;
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    void Assign(QObject *ASource) override;

private:
    std::unique_ptr<TvxMetadataParametersList> fParameters;
};

class TvxMetadataSynonym : public TvxMetadataObject
{
    VX_METADATA_CLASS(TvxMetadataSynonym, TvxMetadataObject)

public:
    TvxMetadataSynonym(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext);
    ~TvxMetadataSynonym() override;

    TSQLQualifiedName *ReferencedDatabase() const { return fReferencedDatabase.get(); }
    void SetReferencedDatabase(TSQLQualifiedName *AValue);
    TastTokenIdentifier *ReferencedSchema() const { return fReferencedSchema.get(); }
    void SetReferencedSchema(TastTokenIdentifier *AValue);
    TastTokenIdentifier *ReferencedName() const { return fReferencedName.get(); }
    void SetReferencedName(TastTokenIdentifier *AValue);
    TSQLQualifiedName *ReferencedSchemedName() const { return fReferencedSchemedName.get(); }
    TSQLQualifiedName *ReferencedFullName() const { return fReferencedFullName.get(); }
    void SetReferencedFullName(TSQLQualifiedName *AValue);
    // Looked up on every read (exact parts, no defaults); nil when the
    // referenced name is empty, not found, or leads back to this synonym.
    TvxMetadataObject *ReferencedObject() const;

    TvxMetadataFieldsList *GetFields() override;
    void SetFields(TvxMetadataFieldsList *AValue) override;
    TvxMetadataRelationsList *GetRelations() override;
    void SetRelations(TvxMetadataRelationsList *AValue) override;

    QString GetXMLTagName() const override { return QStringLiteral("synonym"); }
    void LoadMetadataFromServer(QObject *AConnection) override;
    QString GetQueryToLoadFields(const QString &AFieldName) override;
    void LoadFromXML(const vxplatform::IvxXMLDOMElement &AElement) override;
    vxplatform::IvxXMLDOMElement SaveToXML(vxplatform::IvxXMLDOMDocument &ADocument, const QString &ATagName) override;
    void Assign(QObject *ASource) override;

private:
    void RebuildReferencedNames();
    // The object that finally stands behind the synonym (following synonym
    // chains, never looping), or nil.
    TvxMetadataObject *ResolveTarget() const;

    std::unique_ptr<TSQLQualifiedName> fReferencedDatabase;
    std::unique_ptr<TastTokenIdentifier> fReferencedSchema;
    std::unique_ptr<TastTokenIdentifier> fReferencedName;
    std::unique_ptr<TSQLQualifiedName> fReferencedSchemedName;
    std::unique_ptr<TSQLQualifiedName> fReferencedFullName;
};
