#pragma once
// What the catalog tests share: connection settings of the test servers, a
// context with the universal dialect, and texts that describe a catalog.

#include <gtest/gtest.h>

#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataStats.h"

#include "common/server_settings.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <memory>

namespace catalogtest {

// A test-server setting (see common/server_settings.h).
inline QString Setting(const QString &AName)
{
    return vxqbtest::ServerSetting(AName);
}

// "table public.orders", "view db_1:only_in_db_1", ... of every object that is
// not a system object, sorted; the catalog's default database is not written.
inline QStringList ObjectsText(TvxMetadataContainer *ACatalog)
{
    QStringList result;
    for (int i = 0; i < ACatalog->Count(); ++i) {
        TvxMetadataObject *object = ACatalog->Items(i);
        if (object->System())
            continue;
        QString schema = object->Schema() ? object->Schema()->Token() : QString();
        QString database = IsQualifiedNameEmpty(object->Database()) ? QString()
                                                                     : object->Database()->QualifiedNameWithoutQuotes();
        if (ACatalog->DefaultDatabaseName() &&
            database == ACatalog->DefaultDatabaseName()->QualifiedNameWithoutQuotes())
            database.clear();
        QString prefix = database.isEmpty() ? QString() : database + QLatin1Char(':');
        if (!schema.isEmpty())
            prefix += schema + QLatin1Char('.');
        result.append(object->GetXMLTagName() + QLatin1Char(' ') + prefix + object->NameStrNotQuoted());
    }
    result.sort();
    return result;
}

// The object of that name and schema, whatever its database.
inline TvxMetadataObject *FindObject(TvxMetadataContainer *ACatalog, const QString &AName, const QString &ASchema)
{
    for (int i = 0; i < ACatalog->Count(); ++i) {
        TvxMetadataObject *object = ACatalog->Items(i);
        const QString schema = object->Schema() ? object->Schema()->Token() : QString();
        if (object->NameStrNotQuoted() == AName && schema == ASchema)
            return object;
    }
    return nullptr;
}

// "orders(customer_id)->customers(id)" for each relation of the catalog
// (child, then key), sorted. Synonyms, which show their target's relations,
// are left out.
inline QStringList RelationsText(TvxMetadataContainer *ACatalog)
{
    QStringList result;
    for (int i = 0; i < ACatalog->Count(); ++i) {
        TvxMetadataObject *object = ACatalog->Items(i);
        if (dynamic_cast<TvxMetadataSynonym *>(object))
            continue;
        TvxMetadataRelationsList *relations = object->Relations();
        for (int r = 0; r < relations->Count(); ++r) {
            TvxMetadataRelation *relation = relations->Items(r);
            QStringList keys, children;
            for (int k = 0; k < relation->KeyFields()->Count(); ++k)
                keys.append(relation->KeyFields()->Items(k)->QualifiedNameWithoutQuotes());
            for (int k = 0; k < relation->ChildFields()->Count(); ++k)
                children.append(relation->ChildFields()->Items(k)->QualifiedNameWithoutQuotes());
            result.append(QStringLiteral("%1(%2)->%3(%4)%5")
                              .arg(relation->ChildNameStrNotQuoted(), children.join(QLatin1Char(',')),
                                   object->NameStrNotQuoted(), keys.join(QLatin1Char(',')),
                                   relation->Inverted() ? QStringLiteral(" inverted") : QString()));
        }
    }
    result.sort();
    return result;
}

// "name TYPE(size) not null pk" per field.
inline QStringList FieldsText(TvxMetadataObject *AObject)
{
    QStringList result;
    TvxMetadataFieldsList *fields = AObject->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TvxMetadataField *f = fields->Items(i);
        QString size;
        if (f->Size() > 0 && f->Scale() == 0 && f->Precision() == 0)
            size = QStringLiteral("(%1)").arg(f->Size());
        else if (f->Precision() > 0)
            size = QStringLiteral("(%1,%2)").arg(f->Precision()).arg(f->Scale());
        result.append(QStringLiteral("%1 %2%3%4%5")
                          .arg(f->NameStrNotQuoted(), f->FieldTypeName().toUpper(), size,
                               f->Nullable() ? QString() : QStringLiteral(" not null"),
                               f->PrimaryKey() ? QStringLiteral(" pk") : QString()));
    }
    return result;
}

// A list as one text, a line an entry (for readable test failures).
inline std::string J(const QStringList &AList)
{
    return AList.join(QLatin1Char('\n')).toStdString();
}

} // namespace catalogtest
