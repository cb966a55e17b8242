#pragma once
// Routines the catalog SQL families share (not part of the public interface).

#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataFetchers.h"
#include "metadata/vxMetadataProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"

#include "platform/Exception.h"

#include <QVariant>

#include <memory>
#include <optional>

namespace vxcatalog {

// The context's metadata provider when it can run SQL, else nil.
TvxBaseMetadataProvider *SQLProvider(TvxBaseSQLContext *ASQLContext);
bool CanExec(TvxBaseMetadataProvider *AProvider);

// The first value of the query's first row; nothing without a row or for a
// null value. The query's failure reaches the caller.
std::optional<QVariant> FirstValue(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL);
std::optional<QString> FirstText(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL);
// Whether the query runs.
bool Runs(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL);

// A new name of one part.
TSQLQualifiedName *OnePartName(TvxBaseSQLContext *ASQLContext, const QString &AText, bool ACaseSensitive);
// Appends an identifier with this text and case flag (not parsed).
void AppendIdentifier(TSQLIdentifiersCollection *AList, const QString &AText, bool ACaseSensitive);
bool SyntaxCaseSensitive(TvxBaseSQLContext *ASQLContext);

// Whether the requested database is the current one: empty, current unknown,
// or both equal.
bool IsCurrentDatabase(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *ADatabase, TSQLQualifiedName *ACurrent);
// The database written for the server (identifiers quoted by the dialect) and
// its text without quotes.
QString ServerText(TSQLQualifiedName *AName);
QString PlainText(TSQLQualifiedName *AName);

// A fetcher that tells a query that cannot be opened from a failure while
// its rows are read.
template <class TBase>
class TGuarded : public TBase
{
public:
    using TBase::TBase;
    bool OpenFailed = false;

protected:
    void Prepare() override
    {
        if (!this->IsDatasetCreated()) {
            try {
                this->CreateDataset();
            } catch (const vxplatform::EAssertionFailed &) {
                throw;
            } catch (const std::exception &) {
                OpenFailed = true;
                throw;
            }
        }
        TBase::Prepare();
    }
};

// Runs the load; false when the fetcher's query could not be opened (the
// server's message is kept as the catalog error of this thread), other
// failures reach the caller. A lost connection always reaches the caller.
template <class TFetcher, class TCall>
bool LoadGuarded(TGuarded<TFetcher> &AFetcher, TCall ACall)
{
    try {
        ACall();
        return true;
    } catch (const vxplatform::EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        if (!AFetcher.OpenFailed || IsConnectionLost(e))
            throw;
        SetCatalogError(e);
        return false;
    }
}

template <class TFetcher>
bool LoadObjects(TGuarded<TFetcher> &AFetcher, TvxMetadataContainer *ACatalog, TvxMetadataFilter *AFilter,
                 TSQLQualifiedName *ADatabase)
{
    return LoadGuarded(AFetcher, [&] { AFetcher.LoadMetadata(ACatalog, AFilter, ADatabase); });
}

template <class TFetcher>
bool LoadNames(TGuarded<TFetcher> &AFetcher, TSQLQualifiedNamesList *AList)
{
    return LoadGuarded(AFetcher, [&] { AFetcher.Load(AList); });
}

template <class TFetcher>
bool LoadIdentifiers(TGuarded<TFetcher> &AFetcher, TSQLIdentifiersCollection *AList)
{
    return LoadGuarded(AFetcher, [&] { AFetcher.Load(AList); });
}

using TObjectsQuery = TGuarded<TvxMetadataObjectFetcherFromQuery>;
using TRelationsQuery = TGuarded<TvxMetadataRelationsFetcherFromQuery>;
using TNamesQuery = TGuarded<TvxQualifiedNamesFetcherFromQuery>;
using TIdentifiersQuery = TGuarded<TvxIdentifiersFetcherFromQuery>;

// Sets the eight side columns of a relations query (empty names are not read).
void SetRelationColumns(TvxMetadataRelationsFetcherFromDataset &AFetcher, const QString &APkDatabase,
                        const QString &APkSchema, const QString &APkName, const QString &APkField,
                        const QString &AFkDatabase, const QString &AFkSchema, const QString &AFkName,
                        const QString &AFkField, const QString &AOrdinal);

// The texts of an object's schema and name as the catalog holds them.
QString ObjectSchemaText(TvxMetadataObject *AObject);
QString ObjectNameText(TvxMetadataObject *AObject);

// Fills the object's field list from a fields query whose columns are
// FIELD_NAME, FIELD_TYPE, FIELD_SIZE, FIELD_PRECISION, FIELD_SCALE, NOT_NULL
// (1 for a column that takes no null) and IS_PK (1 for a key column). False
// when the query cannot be opened or returns no column.
bool LoadFieldsFromQuery(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                         const QString &ASQL, bool ATrimSpaces = false);

// The fields of many objects from one query whose rows carry, besides the
// columns of LoadFieldsFromQuery, the object's DATABASE_NAME (optional),
// SCHEMA_NAME (optional) and TABLE_NAME, the rows of one object next to each
// other in field order. Fills every table and view of the catalog that the
// rows name and whose field list is not loaded yet, and marks those lists
// loaded; rows of other objects are skipped. AObjectDatabase: the database
// text that the catalog's objects of the rows carry (empty for the current
// one), or none where the query reads every object the catalog can hold
// (servers whose connection sees one database only). A failure while the rows are read (a lost connection) puts the lists
// filled so far back to not loaded and passes on; a query that cannot be
// opened raises.
void LoadFieldsSetwise(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                       const QString &ASQL, const std::optional<QString> &AObjectDatabase, bool ATrimSpaces = false);

// Integer variant arrays for type values.
QVariant Values(const QVariantList &AValues);

} // namespace vxcatalog
