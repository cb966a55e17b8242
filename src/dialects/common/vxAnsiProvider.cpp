/*
 * Answers questions about type names and catalog contents. The two catalog checks share AnyObject,
 * which scans the container and stops at the first match.
 */
#include "dialects/common/vxAnsiProvider.h"

#include "core/vxQualifiedName.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"

#include <QStringList>

bool AnsiIsFixedSizeType(const QString &ATypeName)
{
    // Whole names are compared, so "VARCHAR" is found but "varchar(20)" is not and counts as
    // fixed. Callers have to pass the bare name, with single spaces between its words.
    static const QStringList sized = {QStringLiteral("char"),
                                      QStringLiteral("character"),
                                      QStringLiteral("nchar"),
                                      QStringLiteral("national char"),
                                      QStringLiteral("national character"),
                                      QStringLiteral("varchar"),
                                      QStringLiteral("char varying"),
                                      QStringLiteral("character varying"),
                                      QStringLiteral("nvarchar"),
                                      QStringLiteral("national char varying"),
                                      QStringLiteral("national character varying"),
                                      QStringLiteral("binary"),
                                      QStringLiteral("varbinary")};
    return !sized.contains(ATypeName, Qt::CaseInsensitive);
}

namespace {

template <class TTest>
bool AnyObject(TvxMetadataContainer *AContainer, TTest ATest)
{
    // A null container counts as empty, so both catalog checks answer false for it; null items are
    // skipped below.
    const int count = AContainer ? AContainer->Count() : 0;
    for (int i = 0; i < count; ++i) {
        TvxMetadataObject *object = AContainer->Items(i);
        if (object && ATest(object))
            return true;
    }
    return false;
}

} // namespace

bool CatalogHasDatabaseNames(TvxMetadataContainer *AContainer)
{
    return AnyObject(AContainer, [](TvxMetadataObject *AObject) { return !IsQualifiedNameEmpty(AObject->Database()); });
}

bool CatalogHasSchemaNames(TvxMetadataContainer *AContainer)
{
    // The schema can be absent, so the pointer is tested before its token; a schema with an empty
    // token does not count as a name.
    return AnyObject(AContainer,
                     [](TvxMetadataObject *AObject) { return AObject->Schema() && !AObject->Schema()->Token().isEmpty(); });
}
