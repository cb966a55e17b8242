// Catalog SQL of PostgreSQL, and the probe that tells Redshift from it.
// PostgreSQL reads only the catalog of the database it is connected to.

#include "metadata/catalog/vxCatalogSQLInternal.h"

#include "core/vxStringLiterals.h"
#include "metadata/catalog/vxCatalogStringRules.h"

using namespace vxcatalog;
using namespace vxplatform;

namespace {

// A system object is one whose name begins with "pg_" (letter case counts).
class TvxPgSQLMetadataObjectFetcherFromQuery : public TGuarded<TvxMetadataObjectFetcherFromQuery>
{
public:
    using TGuarded::TGuarded;

protected:
    // The answer comes from the current row's name alone, and the inherited test is not called.
    // For example, pg_class counts as a system object in whatever schema it stands.
    bool IsSystemObject() override
    {
        // Without a dataset or a name field the object counts as a user object.
        TField *name = fDataset ? fDataset->FindField(NameFieldName) : nullptr;
        return name && name->AsString().startsWith(QStringLiteral("pg_"));
    }
};

} // namespace

// Tells whether a backslash in an ordinary '...' literal is an escape, which PostgreSQL makes it
// when standard_conforming_strings is off. False also covers the cases where nothing can be
// executed, no value comes back or the statement fails, so a caller cannot tell "on" from
// "unknown".
bool PgSQLBackslashEscapes(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!CanExec(AProvider))
        return false;
    try {
        auto text = FirstText(AProvider, AConnection, QStringLiteral("show standard_conforming_strings"));
        return text && text->trimmed().compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0;
    } catch (const EAssertionFailed &) {
        // Stands before the std::exception handler so that a failed assertion reaches the caller
        // instead of becoming an answer. The probes below keep the same order.
        throw;
    } catch (const std::exception &e) {
        // A lost connection says nothing about the setting, so it must leave as an exception;
        // other errors end in false.
        RethrowIfConnectionLost(e);
        return false;
    }
}

// The results differ by how far the probe got: scsDontKnow when no query could be sent,
// scsNotSupport when it failed, scsMaybeSupport when it ran but gave no text or another product's
// name.
TvxSyntaxSupportConectedServer PgSQLIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    try {
        // The cast cuts the version text to ten characters, exactly the length of "PostgreSQL", so
        // plain equality works whatever version follows. The subquery makes the statement fail on
        // a server that has no pg_catalog.pg_class, and its limit keeps it to the single row a
        // scalar subquery may return.
        auto text = FirstText(AProvider, AConnection,
                              QStringLiteral("select cast(version() as char(10)), (select 1 from pg_catalog.pg_class "
                                             "limit 1) as t"));
        return text && *text == QStringLiteral("PostgreSQL") ? scsSupport : scsMaybeSupport;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return scsNotSupport;
    }
}

// Redshift's version text begins with "PostgreSQL" too, so the probe above cannot tell the two
// apart. This one asks for a system view that belongs to Redshift.
TvxSyntaxSupportConectedServer RedshiftIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection)
{
    if (!CanExec(AProvider))
        return scsDontKnow;
    try {
        // Preparing the select makes the server resolve the view without reading its rows, and
        // raises an error where the view does not exist. The deallocate frees the statement name:
        // without it a second probe on the same connection would fail because the name is taken.
        AProvider->ExecSQL(AConnection,
                           QStringLiteral("prepare zkd_redshift_detect as select * from SVV_REDSHIFT_SCHEMAS; "
                                          "deallocate zkd_redshift_detect;"),
                           nullptr);
        return scsSupport;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return scsNotSupport;
    }
}

bool PgSQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TNamesQuery names(ASQLContext, AConnection);
    // pg_database is shared by the whole server, so the list also holds databases whose objects
    // the loaders below refuse to read. There is no condition, so template databases are listed as
    // well.
    names.Query = QStringLiteral("SELECT datname FROM pg_database;");
    names.NameFieldName = QStringLiteral("datname");
    return LoadNames(names, AList);
}

// The caller owns the returned name; the loaders below put it in a unique_ptr at once. Null means
// that there is no provider or that the server gave no text.
TSQLQualifiedName *PgSQLGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return nullptr;
    auto text = FirstText(provider, AConnection, QStringLiteral("select cast(current_database() as varchar(255))"));
    return text ? OnePartName(ASQLContext, *text, true) : nullptr;
}

bool PgSQLGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLIdentifiersCollection *ASchemas)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    // The argument true adds the schemas searched implicitly, such as pg_catalog. The array
    // arrives as one text in search order, for example "pg_catalog;public", which the loop below
    // splits into two identifiers.
    auto text = FirstText(provider, AConnection,
                          QStringLiteral("select cast(array_to_string(current_schemas(true),';') as varchar(255))"));
    if (!text)
        return false;
    // Splitting an empty text gives one empty piece, which the check below drops, so an empty
    // search path adds nothing and still returns true.
    for (const QString &piece : text->split(QLatin1Char(';'))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            AppendIdentifier(ASchemas, name, true);
    }
    return true;
}

bool PgSQLGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                         TSQLQualifiedName *ADatabase)
{
    // Any named database is refused here, even the connected one, unlike in the object loaders,
    // which compare the name with the current database.
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    TIdentifiersQuery schemas(ASQLContext, AConnection);
    schemas.Query = QStringLiteral("select nspname as name from pg_catalog.pg_namespace order by name");
    schemas.NameFieldName = QStringLiteral("name");
    return LoadIdentifiers(schemas, ASchemas);
}

bool PgSQLLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    // An empty name means the connected database and saves the extra query. A named one must equal
    // the current database: pg_class describes no other, so its objects would be filed under the
    // wrong name.
    if (!IsQualifiedNameEmpty(ADatabase)) {
        std::unique_ptr<TSQLQualifiedName> current(PgSQLGetDefaultDatabaseName(ASQLContext, AConnection));
        if (!current || !ASQLContext->IsQualifiedNamesEqual(ADatabase, current.get()))
            return false;
    }
    TvxPgSQLMetadataObjectFetcherFromQuery objects(ASQLContext, AConnection);
    // The inner select exists to name the columns, because a where clause cannot use the aliases
    // of its own select. Each filter marker is bracketed with its own relkinds, so a condition on
    // views does not touch tables and the reverse. Indexes and sequences match neither branch and
    // are left out.
    objects.Query = QStringLiteral("select * from (select ns.nspname as SCHEMANAME, c.relname as TABLENAME, c.relkind as "
                                   "TABLETYPE  from pg_catalog.pg_class c    inner join pg_catalog.pg_namespace ns on "
                                   "c.relnamespace=ns.oid) q where ((q.TABLETYPE='v' or q.TABLETYPE='m') and ") +
                    ViewsFilterMarker + QStringLiteral(")or") +
                    QStringLiteral("   ((q.TABLETYPE='r' or q.TABLETYPE='t' or q.TABLETYPE='f' or q.TABLETYPE='p') "
                                   "and ") +
                    TablesFilterMarker + QStringLiteral(")");
    objects.SchemaFieldName = QStringLiteral("SCHEMANAME");
    objects.NameFieldName = QStringLiteral("TABLENAME");
    objects.TypeFieldName = QStringLiteral("TABLETYPE");
    // Materialized views (m) are filed as views along with the plain ones (v).
    objects.ViewType = Values({QStringLiteral("v"), QStringLiteral("m")});
    objects.TableType = Values({QStringLiteral("r"), QStringLiteral("t"), QStringLiteral("f")});
    objects.SetSystemSchemaNamesStr({QStringLiteral("pg_catalog"), QStringLiteral("information_schema")});
    return LoadObjects(objects, ACatalog, AFilter, ADatabase);
}

bool PgSQLLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    std::unique_ptr<TSQLQualifiedName> current(PgSQLGetDefaultDatabaseName(ASQLContext, AConnection));
    if (!IsCurrentDatabase(ASQLContext, ADatabase, current.get()))
        return false;
    // Must come before the query is sent: a Redshift server would pass for PostgreSQL by its
    // version text, but it does not get the "unnest ... with ordinality" query below.
    if (RedshiftIsSupportConnectedServer(provider, AConnection) == scsSupport)
        return false;
    // Both sides list their columns in the key's order (conkey and confkey
    // pair by position), so that a key (p, q) referencing (b, a) pairs p with b.
    TRelationsQuery relations(ASQLContext, AConnection);
    // Each foreign key comes back as one row. Its column numbers are unnested with their position
    // n, turned into names through pg_attribute and joined again in the order of n, giving "p;q"
    // on one side and "b;a" on the other. Ordering by attnum instead would lose the pairing.
    relations.Query = QStringLiteral(
        "select   current_database() as FK_TABLE_DATABASE,   kn.nspname as FK_TABLE_SCHEMA,  kt.relname as "
        "FK_TABLE_NAME,   array_to_string(ARRAY(select a.attname from unnest(c.conkey) with ordinality k(attnum, n) "
        "inner join pg_catalog.pg_attribute a on a.attrelid=kt.oid and a.attnum=k.attnum order by k.n),';') as "
        "fk_field_name,   current_database() as PK_TABLE_DATABASE,   fn.nspname as PK_TABLE_SCHEMA,   ft.relname as "
        "PK_TABLE_NAME,   array_to_string(ARRAY(select a.attname from unnest(c.confkey) with ordinality k(attnum, n) "
        "inner join pg_catalog.pg_attribute a on a.attrelid=ft.oid and a.attnum=k.attnum order by k.n),';') as "
        "pk_field_name from pg_catalog.pg_constraint c   inner join pg_catalog.pg_class kt on c.conrelid=kt.oid   "
        "inner join pg_catalog.pg_namespace kn on kt.relnamespace=kn.oid   inner join pg_catalog.pg_class ft on "
        "c.confrelid=ft.oid   inner join pg_catalog.pg_namespace fn on ft.relnamespace=fn.oid where c.contype='f'");
    // The database columns are left unbound, since both ends lie in the connected database. The
    // last argument, the ordinal column, is empty too: a row already carries the whole key, unlike
    // the SQLite queries, which return one row for each column.
    SetRelationColumns(relations, QString(), QStringLiteral("PK_TABLE_SCHEMA"), QStringLiteral("PK_TABLE_NAME"),
                       QStringLiteral("PK_FIELD_NAME"), QString(), QStringLiteral("FK_TABLE_SCHEMA"),
                       QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QString());
    // Must stay the same character that array_to_string uses in the query, or a key of several
    // columns would not be split into its names.
    relations.FieldsSeparator = QStringLiteral(";");
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

bool PgSQLLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)
{
    const QString schema = ObjectSchemaText(AObject);
    // Without a schema, pg_table_is_visible picks the table a bare name would find on the search
    // path; otherwise the columns of namesakes in several schemas would mix. Sizes are decoded
    // from atttypmod, which carries an offset of 4: 44 gives size 40, and 655366 gives 655362,
    // that is precision 10 (the high 16 bits) and scale 2 (the low ones). System columns have
    // attnum below 1, and dropped columns keep their row in pg_attribute, hence the last
    // conditions.
    return LoadFieldsFromQuery(
        ASQLContext, AConnection, AObject,
        QStringLiteral(
            "select a.attname as FIELD_NAME, pg_catalog.format_type(a.atttypid, null) as FIELD_TYPE, "
            "case when a.atttypid in (1042, 1043) and a.atttypmod > 4 then a.atttypmod - 4 end as FIELD_SIZE, "
            "case when a.atttypid = 1700 and a.atttypmod > 4 then ((a.atttypmod - 4) >> 16) & 65535 end as "
            "FIELD_PRECISION, case when a.atttypid = 1700 and a.atttypmod > 4 then (a.atttypmod - 4) & 65535 end as "
            "FIELD_SCALE, case when a.attnotnull then 1 else 0 end as NOT_NULL, case when exists(select 1 from "
            "pg_catalog.pg_constraint k where k.conrelid = c.oid and k.contype = 'p' and a.attnum = any(k.conkey)) "
            "then 1 else 0 end as IS_PK from pg_catalog.pg_attribute a inner join pg_catalog.pg_class c on "
            "a.attrelid = c.oid inner join pg_catalog.pg_namespace n on c.relnamespace = n.oid where c.relname = ") +
            QuoteStringValue(ASQLContext, ObjectNameText(AObject)) +
            (schema.isEmpty() ? QStringLiteral(" and pg_catalog.pg_table_is_visible(c.oid)")
                              : QStringLiteral(" and n.nspname = ") + QuoteStringValue(ASQLContext, schema)) +
            QStringLiteral(" and a.attnum > 0 and not a.attisdropped order by a.attnum"));
}

// The filter parameter is unnamed and takes no part: the fields of all user schemas are read in
// one query.
bool PgSQLLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *)
{
    if (!SQLProvider(ASQLContext))
        return false;
    if (!IsQualifiedNameEmpty(ADatabase)) {
        std::unique_ptr<TSQLQualifiedName> current(PgSQLGetDefaultDatabaseName(ASQLContext, AConnection));
        if (!current || !ASQLContext->IsQualifiedNamesEqual(ADatabase, current.get()))
            return false;
    }
    // A table has at most one primary key, so the left join adds no duplicate rows, and tables
    // without a key keep their columns with IS_PK 0. The order keeps the columns of one table
    // together. In "pg!_%" the underscore is escaped because it would otherwise match any
    // character and drop a schema such as "pgdata".
    LoadFieldsSetwise(
        ASQLContext, AConnection, ACatalog,
        QStringLiteral(
            "select n.nspname as SCHEMA_NAME, c.relname as TABLE_NAME, a.attname as FIELD_NAME, "
            "pg_catalog.format_type(a.atttypid, null) as FIELD_TYPE, case when a.atttypid in (1042, 1043) and "
            "a.atttypmod > 4 then a.atttypmod - 4 end as FIELD_SIZE, case when a.atttypid = 1700 and a.atttypmod > 4 "
            "then ((a.atttypmod - 4) >> 16) & 65535 end as FIELD_PRECISION, case when a.atttypid = 1700 and "
            "a.atttypmod > 4 then (a.atttypmod - 4) & 65535 end as FIELD_SCALE, case when a.attnotnull then 1 else 0 "
            "end as NOT_NULL, case when k.conkey is not null and a.attnum = any(k.conkey) then 1 else 0 end as IS_PK "
            "from pg_catalog.pg_attribute a inner join pg_catalog.pg_class c on a.attrelid = c.oid inner join "
            "pg_catalog.pg_namespace n on c.relnamespace = n.oid left join pg_catalog.pg_constraint k on "
            "k.conrelid = c.oid and k.contype = 'p' where c.relkind in ('r', 'v', 'm', 'f', 'p') and a.attnum > 0 "
            "and not a.attisdropped and n.nspname <> 'information_schema' and n.nspname not like 'pg!_%' escape '!' "
            "order by c.oid, a.attnum"),
        std::nullopt);
    return true;
}
