// Catalog SQL of SQLite: objects from the master table of each database.

#include "metadata/catalog/vxCatalogSQLInternal.h"

using namespace vxcatalog;
using namespace vxplatform;

TvxSyntaxSupportConectedServer SQLiteIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                              QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    return Runs(AProvider, AConnection, QStringLiteral("select NAME from sqlite_master")) ? scsSupport : scsNotSupport;
}

TSQLQualifiedName *SQLiteGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *)
{
    return OnePartName(ASQLContext, QStringLiteral("main"), false);
}

bool SQLiteGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TNamesQuery names(ASQLContext, AConnection);
    names.Query = QStringLiteral("pragma database_list");
    names.NameFieldName = QStringLiteral("NAME");
    return LoadNames(names, AList);
}

bool SQLiteLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    QString database = ServerText(ADatabase);
    if (database.isEmpty() || database.compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0)
        database = QStringLiteral("main");
    TObjectsQuery objects(ASQLContext, AConnection);
    // Names beginning with "sqlite_" are reserved for SQLite's own objects
    // (sqlite_sequence, sqlite_stat1, ...).
    objects.Query = QStringLiteral("select type, name, case when name like 'sqlite!_%' escape '!' then 1 else 0 end "
                                   "as IS_SYSTEM from ") +
                    (database.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral("temp.sqlite_temp_master")
                         : database + QStringLiteral(".sqlite_master"));
    objects.NameFieldName = QStringLiteral("NAME");
    objects.TypeFieldName = QStringLiteral("TYPE");
    objects.SystemFieldName = QStringLiteral("IS_SYSTEM");
    objects.SystemFieldValue = 1;
    objects.TableType = QStringLiteral("table");
    objects.ViewType = QStringLiteral("view");
    objects.SetDefaultObjectClass(nullptr);
    return LoadObjects(objects, ACatalog, AFilter, ADatabase);
}

bool SQLiteLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)
{
    const QString database = PlainText(AObject->Database());
    return LoadFieldsFromQuery(
        ASQLContext, AConnection, AObject,
        // "numeric(10, 2)" has a precision and a scale, "varchar(40)" a size.
        QStringLiteral("select name as FIELD_NAME, type as FIELD_TYPE, case when instr(type, '(') > 0 and "
                       "instr(type, ',') = 0 then cast(substr(type, instr(type, '(') + 1) as integer) end as "
                       "FIELD_SIZE, case when instr(type, ',') > 0 then cast(substr(type, instr(type, '(') + 1) as "
                       "integer) end as FIELD_PRECISION, case when instr(type, ',') > 0 then cast(substr(type, "
                       "instr(type, ',') + 1) as integer) end as FIELD_SCALE, \"notnull\" as NOT_NULL, case when pk > "
                       "0 then 1 else 0 end as IS_PK from pragma_table_info(") +
            SqlLiteral(ObjectNameText(AObject)) +
            (database.isEmpty() ? QString() : QStringLiteral(", ") + SqlLiteral(database)) +
            QStringLiteral(") order by cid"));
}

bool SQLiteLoadTableRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TvxMetadataObject *ATable)
{
    if (!SQLProvider(ASQLContext) || !ACatalog || !ATable)
        return false;
    const QString database = PlainText(ATable->Database());
    const QString table = SqlLiteral(ObjectNameText(ATable));
    const QString schema = SqlLiteral(database.isEmpty() ? QStringLiteral("main") : database);
    // Ordered by key, then position: the rows of one key follow each other
    // in their order, so each key becomes one relation. A key written
    // without the referenced columns refers to the primary key, whose
    // columns pair with the key's by position.
    TRelationsQuery relations(ASQLContext, AConnection);
    relations.Query =
        QStringLiteral("select f.id as FK_ID, f.seq as ORDINAL, f.\"table\" as PK_TABLE_NAME, coalesce(f.\"to\", "
                       "(select p.name from pragma_table_info(f.\"table\", %2) p where p.pk = f.seq + 1)) as "
                       "PK_FIELD_NAME, %1 as FK_TABLE_NAME, f.\"from\" as FK_FIELD_NAME from "
                       "pragma_foreign_key_list(%1, %2) f order by f.id, f.seq")
            .arg(table, schema);
    SetRelationColumns(relations, QString(), QString(), QStringLiteral("PK_TABLE_NAME"), QStringLiteral("PK_FIELD_NAME"),
                       QString(), QString(), QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"),
                       QStringLiteral("ORDINAL"));
    return LoadObjects(relations, ACatalog, nullptr, ATable->Database());
}
