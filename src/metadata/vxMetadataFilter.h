#pragma once
// Metadata filters: which database objects the catalog is to hold. A filter
// is a list of rules; each names the object kinds it applies to, a schema
// mask and an object-name mask ("%" any run of characters, "_" one
// character, "[...]" or "..." literal runs), and whether matching objects are
// included or excluded.
//
// A filter works in two places with one meaning: as an SQL condition that the
// catalog queries add to their WHERE clause (CreatePrefilterCondition), and
// on each object on the client (FilterMetadataObject).

#include <QFlags>
#include <QObject>
#include <QString>

#include "core/vxUpdatable.h"

class TvxBaseSQLContext;
class TvxMetadataObject;

namespace MetadataFilterEnums {
Q_NAMESPACE

enum TvxMetadataFilterApplyFor { mfTables = 0x1, mfViews = 0x2, mfProcedures = 0x4, mfSynonyms = 0x8 };
Q_DECLARE_FLAGS(TvxMetadataFilterApplyForSet, TvxMetadataFilterApplyFor)
Q_FLAG_NS(TvxMetadataFilterApplyForSet)

} // namespace MetadataFilterEnums

Q_DECLARE_OPERATORS_FOR_FLAGS(MetadataFilterEnums::TvxMetadataFilterApplyForSet)

// The enumerations and their values at file scope, as the rest of the code names them.
using MetadataFilterEnums::TvxMetadataFilterApplyFor;
using enum MetadataFilterEnums::TvxMetadataFilterApplyFor;
using MetadataFilterEnums::TvxMetadataFilterApplyForSet;

constexpr TvxMetadataFilterApplyForSet mfAllKinds = TvxMetadataFilterApplyForSet(mfTables | mfViews | mfProcedures |
                                                                                   mfSynonyms);

class TvxMetadataFilter;

class TvxMetadataFilterItem : public TvxUpdatableCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(MetadataFilterEnums::TvxMetadataFilterApplyForSet ApplyFor READ ApplyFor WRITE SetApplyFor)
    Q_PROPERTY(QString SchemaMask READ SchemaMask WRITE SetSchemaMask)
    Q_PROPERTY(bool SchemaMaskCaseSensitive READ SchemaMaskCaseSensitive WRITE SetSchemaMaskCaseSensitive)
    Q_PROPERTY(QString ObjectMask READ ObjectMask WRITE SetObjectMask)
    Q_PROPERTY(bool ObjectMaskCaseSensitive READ ObjectMaskCaseSensitive WRITE SetObjectMaskCaseSensitive)
    Q_PROPERTY(bool Exclude READ Exclude WRITE SetExclude)

public:
    explicit TvxMetadataFilterItem(TvxUpdatableCollection *ACollection);

    TvxMetadataFilterApplyForSet ApplyFor() const { return fApplyFor; }
    void SetApplyFor(TvxMetadataFilterApplyForSet AValue) { fApplyFor = AValue; }
    const QString &SchemaMask() const { return fSchemaMask; }
    void SetSchemaMask(const QString &AValue) { fSchemaMask = AValue; }
    bool SchemaMaskCaseSensitive() const { return fSchemaMaskCaseSensitive; }
    void SetSchemaMaskCaseSensitive(bool AValue) { fSchemaMaskCaseSensitive = AValue; }
    const QString &ObjectMask() const { return fObjectMask; }
    void SetObjectMask(const QString &AValue) { fObjectMask = AValue; }
    bool ObjectMaskCaseSensitive() const { return fObjectMaskCaseSensitive; }
    void SetObjectMaskCaseSensitive(bool AValue) { fObjectMaskCaseSensitive = AValue; }
    bool Exclude() const { return fExclude; }
    void SetExclude(bool AValue) { fExclude = AValue; }

    // From a filter item: all six properties; anything else raises.
    void Assign(QObject *ASource);

private:
    TvxMetadataFilterApplyForSet fApplyFor = mfAllKinds;
    QString fSchemaMask = QStringLiteral("%");
    bool fSchemaMaskCaseSensitive = true;
    QString fObjectMask = QStringLiteral("%");
    bool fObjectMaskCaseSensitive = true;
    bool fExclude = false;
};

class TvxMetadataFilter : public TvxUpdatableCollection
{
    Q_OBJECT

public:
    // AOwner may be nil for a temporary filter.
    explicit TvxMetadataFilter(QObject *AOwner = nullptr);

    TvxMetadataFilterItem *Add() { return static_cast<TvxMetadataFilterItem *>(TvxUpdatableCollection::Add()); }
    TvxMetadataFilterItem *Insert(int AIndex)
    {
        return static_cast<TvxMetadataFilterItem *>(TvxUpdatableCollection::Insert(AIndex));
    }
    TvxMetadataFilterItem *Items(int AIndex) const { return GetItem(AIndex); }
    TvxMetadataFilterItem *GetItem(int AIndex) const
    {
        return static_cast<TvxMetadataFilterItem *>(TvxUpdatableCollection::Items(AIndex));
    }
    // Copies Value into the item at AIndex.
    void SetItem(int AIndex, TvxMetadataFilterItem *Value);
    // Items copied from another filter.
    void Assign(const TvxMetadataFilter &ASource);

    // Whether the object passes the filter.
    bool FilterMetadataObject(TvxMetadataObject *AObject) const;
    // An SQL condition over the schema and object-name columns of a catalog
    // query for objects of kind AForObjects; empty when the filter sets none.
    // Mask texts are SQL literals: a single quote in a mask is doubled. With
    // AEscape (for servers whose LIKE takes an ESCAPE clause) each LIKE gets
    // "escape 'c'", literal runs of a mask match their "%" and "_" as
    // themselves, and the escape character in a mask is doubled.
    QString CreatePrefilterCondition(TvxBaseSQLContext *ASQLContext, const QString &ASchemaFieldName,
                                     const QString &AObjectFieldName, TvxMetadataFilterApplyFor AForObjects,
                                     const QString &AStringWildCard = QStringLiteral("%"),
                                     const QString &ACharWildCard = QStringLiteral("_"),
                                     const QString &AEscape = QString()) const;
};

// The filter kind of an object (0 for an object of none of the four kinds).
TvxMetadataFilterApplyForSet MetadataFilterKindOf(const TvxMetadataObject *AObject);
// A mask as a LIKE pattern: wildcards converted, literal runs copied without
// their brackets or quotes.
QString MetadataFilterMaskToLikePattern(const QString &AMask, const QString &AStringWildCard,
                                        const QString &ACharWildCard);
// The same for a LIKE with the escape character AEscape (none when empty).
QString MetadataFilterMaskToLikePattern(const QString &AMask, const QString &AStringWildCard,
                                        const QString &ACharWildCard, const QString &AEscape);
