// Catalog SQL of SQLite: objects from the master table of each database.

#include "metadata/catalog/vxCatalogSQLInternal.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"

#include <QHash>
#include <QStringList>

#include <vector>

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

namespace {

// The columns of a fields query over pragma_table_info, whose columns are
// written with APrefix: "numeric(10, 2)" has a precision and a scale,
// "varchar(40)" a size.
QString FieldColumns(const QString &APrefix)
{
    return QStringLiteral("%1name as FIELD_NAME, %1type as FIELD_TYPE, case when instr(%1type, '(') > 0 and "
                          "instr(%1type, ',') = 0 then cast(substr(%1type, instr(%1type, '(') + 1) as integer) end as "
                          "FIELD_SIZE, case when instr(%1type, ',') > 0 then cast(substr(%1type, instr(%1type, '(') + "
                          "1) as integer) end as FIELD_PRECISION, case when instr(%1type, ',') > 0 then "
                          "cast(substr(%1type, instr(%1type, ',') + 1) as integer) end as FIELD_SCALE, "
                          "%1\"notnull\" as NOT_NULL, case when %1pk > 0 then 1 else 0 end as IS_PK")
        .arg(APrefix);
}

// A database name as an identifier: "aux 1" -> "aux 1" in double quotes.
QString QuotedDatabase(const QString &AName)
{
    QString text = AName;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The master table that lists the objects of a database as the catalog holds
// it: main's for the objects without a database (they were read from it).
QString MasterTable(const QString &ADatabase)
{
    if (ADatabase.isEmpty())
        return QStringLiteral("main.sqlite_master");
    if (ADatabase.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("temp.sqlite_temp_master");
    return QuotedDatabase(ADatabase) + QStringLiteral(".sqlite_master");
}

// SQLite compares names without regard to the case of ASCII letters only.
QString FoldName(const QString &AName)
{
    QString text = AName;
    for (QChar &c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

// The database text of a catalog object, empty for none.
QString DatabaseOf(TvxMetadataObject *AObject)
{
    return IsQualifiedNameEmpty(AObject->Database()) ? QString() : PlainText(AObject->Database());
}

// Runs a set-wise load; false when it failed for any reason but a lost
// connection (the caller then loads object by object, so the failure is no
// catalog error).
template <class TCall>
bool TrySetwise(TCall ACall)
{
    bool done = false;
    try {
        done = ACall();
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
    }
    if (!done)
        ClearCatalogError();
    return done;
}

} // namespace

bool SQLiteLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)
{
    const QString database = PlainText(AObject->Database());
    return LoadFieldsFromQuery(ASQLContext, AConnection, AObject,
                               QStringLiteral("select ") + FieldColumns(QString()) +
                                   QStringLiteral(" from pragma_table_info(") + SqlLiteral(ObjectNameText(AObject)) +
                                   (database.isEmpty() ? QString() : QStringLiteral(", ") + SqlLiteral(database)) +
                                   QStringLiteral(") order by cid"));
}

void SQLiteLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog)
{
    if (!SQLProvider(ASQLContext) || !ACatalog)
        return;
    // The databases whose user tables or views wait for their fields, in
    // catalog order.
    QStringList databases;
    for (int i = 0; i < ACatalog->Count(); ++i) {
        TvxMetadataObject *object = ACatalog->Items(i);
        if (object->System() || !object->OwnFields() || object->OwnFields()->Loaded())
            continue;
        if (!dynamic_cast<TvxMetadataTable *>(object) && !dynamic_cast<TvxMetadataView *>(object))
            continue;
        const QString database = DatabaseOf(object);
        if (!databases.contains(database))
            databases << database;
    }
    for (const QString &database : databases) {
        // The same columns and the same name resolution as the statement of
        // one object: without a database, pragma_table_info looks the name
        // up as an unqualified name in a query would be.
        const QString source =
            QStringLiteral(" from ") + MasterTable(database) + QStringLiteral(" m join pragma_table_info(m.name") +
            (database.isEmpty() ? QString() : QStringLiteral(", ") + SqlLiteral(database)) +
            QStringLiteral(") p where m.name not like 'sqlite!_%' escape '!' and ");
        const QString select =
            QStringLiteral("select m.name as TABLE_NAME, ") + FieldColumns(QStringLiteral("p.")) + source;
        // Tables and views apart: a view whose query no longer compiles
        // fails its statement, and then only the views are left to be read
        // one by one. Virtual tables need their module: they are read one
        // by one as well. The rows of a table follow each other in column
        // order (pragma_table_info runs once for each row of the master
        // table).
        TrySetwise([&] {
            LoadFieldsSetwise(ASQLContext, AConnection, ACatalog,
                              select + QStringLiteral("m.type = 'table' and m.sql not like 'create virtual %'"),
                              database);
            return true;
        });
        TrySetwise([&] {
            LoadFieldsSetwise(ASQLContext, AConnection, ACatalog, select + QStringLiteral("m.type = 'view'"),
                              database);
            return true;
        });
    }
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

namespace {

// The foreign keys of many tables from one query: the rows of tables that
// were not asked for are read into nothing, and a table's name is the one
// the catalog holds (the server compares names without regard to case).
class TTablesRelationsQuery : public TvxMetadataRelationsFetcherFromQuery
{
public:
    using TvxMetadataRelationsFetcherFromQuery::TvxMetadataRelationsFetcherFromQuery;
    QHash<QString, QString> Tables;

protected:
    void GetChildObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema, TastTokenIdentifier *AName) override
    {
        TvxMetadataRelationsFetcherFromQuery::GetChildObject(ADatabase, ASchema, AName);
        const auto table = Tables.constFind(FoldName(AName->Token()));
        AName->SetToken(table == Tables.constEnd() ? QString() : *table);
    }
};

} // namespace

void SQLiteLoadRelationsOfTables(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 const std::vector<TvxMetadataObject *> &ATables)
{
    if (!SQLProvider(ASQLContext) || !ACatalog)
        return;
    // The tables by database, each database in the order of its first table.
    QStringList databases;
    QHash<QString, std::vector<TvxMetadataObject *>> byDatabase;
    for (TvxMetadataObject *table : ATables) {
        const QString database = DatabaseOf(table);
        if (!byDatabase.contains(database))
            databases << database;
        byDatabase[database].push_back(table);
    }
    for (const QString &database : databases) {
        const std::vector<TvxMetadataObject *> &tables = byDatabase[database];
        // One table's list comes as fast alone.
        const bool loaded = tables.size() > 1 && TrySetwise([&] {
            const QString schema = SqlLiteral(database.isEmpty() ? QStringLiteral("main") : database);
            TGuarded<TTablesRelationsQuery> relations(ASQLContext, AConnection);
            for (TvxMetadataObject *table : tables)
                relations.Tables.insert(FoldName(ObjectNameText(table)), ObjectNameText(table));
            // The statement of one table for every table of the master
            // table, in its order, each table's keys in their order. A key
            // is written with REFERENCES: the list of a table whose text has
            // no such word is empty and is not read.
            relations.Query =
                QStringLiteral("select f.id as FK_ID, f.seq as ORDINAL, f.\"table\" as PK_TABLE_NAME, "
                               "coalesce(f.\"to\", (select p.name from pragma_table_info(f.\"table\", %1) p where "
                               "p.pk = f.seq + 1)) as PK_FIELD_NAME, m.name as FK_TABLE_NAME, f.\"from\" as "
                               "FK_FIELD_NAME from %2 m join pragma_foreign_key_list(m.name, %1) f where m.type = "
                               "'table' and m.sql like '%references%' order by m.rowid, f.id, f.seq")
                    .arg(schema, MasterTable(database));
            SetRelationColumns(relations, QString(), QString(), QStringLiteral("PK_TABLE_NAME"),
                               QStringLiteral("PK_FIELD_NAME"), QString(), QString(), QStringLiteral("FK_TABLE_NAME"),
                               QStringLiteral("FK_FIELD_NAME"), QStringLiteral("ORDINAL"));
            return LoadObjects(relations, ACatalog, nullptr, tables.front()->Database());
        });
        // Read one by one where the set failed (a key reading a table whose
        // columns cannot be listed): a key read twice replaces its copy.
        if (!loaded)
            for (TvxMetadataObject *table : tables)
                SQLiteLoadTableRelations(ASQLContext, AConnection, ACatalog, table);
    }
}
