// Catalog SQL of the two Transact-SQL servers: MS SQL Server and Sybase.

#include "metadata/catalog/vxCatalogSQLInternal.h"

using namespace vxcatalog;
using namespace vxplatform;

namespace {

// The "first text field" of a row: the string, memo and wide kinds.
bool IsStringFieldType(TFieldType AType)
{
    switch (AType) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Sets the type texts that the fetcher matches against the type column. The text for a plain table
// is a parameter because sp_tables reports "TABLE" while INFORMATION_SCHEMA.TABLES reports "BASE
// TABLE".
void SetTableTypes(TvxMetadataObjectFetcherFromQuery &AFetcher, const QString &ATable)
{
    AFetcher.TableType = ATable;
    AFetcher.SystemTableType = QStringLiteral("SYSTEM TABLE");
    AFetcher.ViewType = QStringLiteral("VIEW");
    AFetcher.SystemViewType = QStringLiteral("SYSTEM VIEW");
}

// Loads only when the result has a TABLE_NAME column.
bool LoadProcedureResult(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                         TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter, const QString &ASQL,
                         const QString &ASchemaColumn)
{
    TObjectsQuery objects(ASQLContext, AConnection);
    objects.Query = ASQL;
    objects.SchemaFieldName = ASchemaColumn;
    objects.NameFieldName = QStringLiteral("TABLE_NAME");
    objects.TypeFieldName = QStringLiteral("TABLE_TYPE");
    SetTableTypes(objects, QStringLiteral("TABLE"));
    objects.SetSystemSchemaNamesStr({QStringLiteral("[sys]"), QStringLiteral("[INFORMATION_SCHEMA]")});
    bool hasName = false;
    try {
        // The dataset is opened here, ahead of LoadMetadata, so that its columns can be checked
        // before anything is loaded. TGuarded::Prepare later finds it created and does not run the
        // procedure a second time.
        objects.CreateDataset();
        hasName = objects.Dataset() && objects.Dataset()->FindField(QStringLiteral("TABLE_NAME")) != nullptr;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        // A procedure that cannot be run gives false so that the caller can try another way, but a
        // lost connection is passed on, as the next attempt would fail too.
        RethrowIfConnectionLost(e);
        return false;
    }
    if (!hasName)
        return false;
    // Outside the try block on purpose of control flow: once the result has the right shape, a
    // failure while its rows are loaded reaches the caller and does not count as "try the next
    // way".
    objects.LoadMetadata(ACatalog, AFilter, ADatabase);
    return true;
}

std::optional<QString> ReadCatalogName(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL)
{
    auto dataset = AProvider->ExecSQLDatasetUR(AConnection, ASQL, nullptr);
    // Only the first row is looked at, so a query that returns several catalogs yields the first
    // one.
    if (!dataset || dataset->Eof())
        return std::nullopt;
    // A result with one column is taken whatever that column is called. With more columns, or with
    // a null in the single one, the value is looked up as CATALOG_NAME, and a null there gives
    // nothing.
    if (dataset->FieldCount() == 1 && !dataset->Fields()[0].IsNull())
        return dataset->Fields()[0].AsString();
    if (TField *field = dataset->FindField(QStringLiteral("CATALOG_NAME")))
        if (!field->IsNull())
            return field->AsString();
    return std::nullopt;
}

} // namespace

TvxSyntaxSupportConectedServer MSSQLIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    // Without a provider that can run SQL there is nothing to ask, so the answer stays open and is
    // not negative.
    if (!CanExec(AProvider))
        return scsDontKnow;
    try {
        // Attribute 1 of sp_server_info is the name of the database product. Other servers may
        // offer the same procedure, which is why the returned text is compared as well.
        auto dataset = AProvider->ExecSQLDatasetUR(AConnection, QStringLiteral("exec sp_server_info 1"), nullptr);
        TField *value = dataset ? dataset->FindField(QStringLiteral("attribute_value")) : nullptr;
        if (!value)
            return scsNotSupport;
        // A server that has the procedure and the column but gives another product name, or no
        // row, is reported as a possible match. A failing procedure or a missing column means not
        // supported.
        return !dataset->Eof() && value->AsString().compare(QStringLiteral("Microsoft SQL Server"),
                                                            Qt::CaseInsensitive) == 0
                   ? scsSupport
                   : scsMaybeSupport;
    } catch (const EAssertionFailed &) {
        // Passed on ahead of the general handler, so that a broken assertion is not reported as an
        // unsupported server.
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return scsNotSupport;
    }
}

int MSSQLDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    // 14 is the answer whenever the version cannot be learned: no usable provider, no value, or a
    // failed query. Callers therefore treat an unknown server as a modern one and must cope with
    // its queries failing.
    if (!CanExec(AProvider))
        return 14;
    try {
        // The major version is the top byte of the number. For 0x0A000640 the division by
        // 0x1000000 leaves 0x0A, which is 10; the mask then keeps just that byte.
        auto value = FirstValue(AProvider, AConnection,
                                QStringLiteral("SELECT (@@microsoftversion / 0x1000000) & 0xff AS [VersionMajor]"));
        if (!value)
            return 14;
        // Clamped to 7..16, so 6 becomes 7 and 17 becomes 16. Callers compare the result with 8
        // and 9 to choose between the old dbo system tables and the sys views.
        return qBound(7, value->toInt(), 16);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return 14;
    }
}

TSQLQualifiedName *MSSQLGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    // Nothing is asked unless the context finds INFORMATION_SCHEMA.TABLES, which the second query
    // below reads.
    if (!provider || !ASQLContext->IsTableExists(AConnection, QStringLiteral("INFORMATION_SCHEMA.TABLES")))
        return nullptr;
    std::optional<QString> name;
    // The queries are tried in turn until one gives a name. DB_NAME() names the current database
    // directly; the catalog column of INFORMATION_SCHEMA.TABLES is the fallback and gives nothing
    // when that view has no rows.
    for (const QString &sql :
         {QStringLiteral("select cast(DB_NAME() as varchar(255)) as CATALOG_NAME"),
          QStringLiteral("select distinct cast(TABLE_CATALOG as varchar(255)) as CATALOG_NAME from "
                         "INFORMATION_SCHEMA.TABLES")}) {
        try {
            name = ReadCatalogName(provider, AConnection, sql);
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const std::exception &e) {
            // An ordinary failure of one query just moves on to the next; a lost connection ends
            // the search.
            RethrowIfConnectionLost(e);
            name.reset();
        }
        if (name)
            break;
    }
    // The caller owns the new name; the load routines below hold it in a unique_ptr. Its case flag
    // follows the syntax of the context, while the Sybase counterpart passes false.
    return name ? OnePartName(ASQLContext, *name, SyntaxCaseSensitive(ASQLContext)) : nullptr;
}

bool MSSQLGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLIdentifiersCollection *ASchemas)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    try {
        auto dataset = provider->ExecSQLDatasetUR(
            AConnection, QStringLiteral("select cast(USER_NAME() as varchar(255)) as user_name"), nullptr);
        // The user name is taken from the first text column of the first row, found by type and
        // not by name. The loop stops at that column even when it is null, so later columns are
        // not tried.
        if (dataset && !dataset->Eof())
            for (int i = 0; i < dataset->FieldCount(); ++i) {
                const TField &field = dataset->Fields()[i];
                if (IsStringFieldType(field.DataType())) {
                    if (!field.IsNull())
                        AppendIdentifier(ASchemas, field.AsString(), SyntaxCaseSensitive(ASQLContext));
                    break;
                }
            }
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return false;
    }
    // The schema dbo is added after the user's own, so a user named sales gives sales, dbo. For
    // the user dbo the check avoids a second entry. A failed query has already returned false, and
    // then dbo is not added either.
    if (!ASchemas->ContainsSameIdStr(QStringLiteral("dbo")))
        AppendIdentifier(ASchemas, QStringLiteral("dbo"), SyntaxCaseSensitive(ASQLContext));
    return true;
}

bool MSSQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    // The list runs from the newest source to the oldest. The sys.databases view is tried first
    // where the version allows it, then the older sysdatabases table, then the procedure
    // sp_databases.
    QStringList queries;
    if (MSSQLDoDetectServerVersion(provider, AConnection) >= 9)
        queries << QStringLiteral("SELECT dtb.name AS DATABASE_NAME FROM master.sys.databases AS dtb ORDER BY "
                                  "DATABASE_NAME ASC");
    queries << QStringLiteral("SELECT dtb.name AS DATABASE_NAME FROM master.dbo.sysdatabases AS dtb ORDER BY "
                              "DATABASE_NAME ASC")
            << QStringLiteral("EXEC sp_databases");
    for (const QString &sql : queries) {
        // Each attempt needs a new fetcher, because one whose query failed to open keeps its
        // OpenFailed mark and its query state.
        TNamesQuery names(ASQLContext, AConnection);
        names.Query = sql;
        names.NameFieldName = QStringLiteral("DATABASE_NAME");
        // LoadNames gives false just for a query that cannot be opened, which leads to the next
        // one. A result without rows counts as success, and a failure while rows are read leaves
        // the loop as an exception.
        if (LoadNames(names, AList))
            return true;
    }
    return false;
}

bool MSSQLLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    // Needed to tell whether the requested database is the current one; the comparison also counts
    // as "current" when this name could not be found.
    std::unique_ptr<TSQLQualifiedName> current(MSSQLGetDefaultDatabaseName(ASQLContext, AConnection));
    QString p, linkedServer, database;
    // An empty request counts as the current database, so ADatabase can be used without a check
    // inside this block. For the current database the prefix and both names stay empty.
    if (!IsCurrentDatabase(ASQLContext, ADatabase, current.get())) {
        // Parts are counted from the right: Items(0) is the database and Items(1) the linked
        // server in front of it. The tokens are kept as plain text, since they are passed to a
        // procedure as literals.
        if (ADatabase->Count() == 2) {
            std::unique_ptr<TSQLQualifiedName> inner(ADatabase->GetNameWithoutPrefixes(1));
            linkedServer = ADatabase->Items(1)->Token();
            database = ADatabase->Items(0)->Token();
            p = ServerText(inner.get()) + QLatin1Char('.');
        } else {
            database = PlainText(ADatabase);
            // The prefix carries its own dot, so it can be put directly before "sys." or "dbo." in
            // each query below and may just as well be empty.
            p = ServerText(ADatabase) + QLatin1Char('.');
        }
    }
    const int version = MSSQLDoDetectServerVersion(provider, AConnection);

    // A linked server is read through sp_tables_ex alone, and its outcome is final: the ways below
    // address databases of this server. The catalog argument is left out when the name has no
    // database text.
    if (!linkedServer.isEmpty()) {
        QString sql = QStringLiteral("exec dbo.sp_tables_ex @table_server=") + SqlLiteral(linkedServer);
        if (!database.isEmpty())
            sql += QStringLiteral(", @table_catalog=") + SqlLiteral(database);
        // This procedure calls its schema column TABLE_SCHEM, whereas sp_tables uses TABLE_OWNER.
        return LoadProcedureResult(ASQLContext, AConnection, ACatalog, ADatabase, AFilter, sql,
                                   QStringLiteral("TABLE_SCHEM"));
    }

    // The sys views exist from version 9 on. Their query gives the most in one pass: tables,
    // views, synonyms with their targets, table functions and descriptions. Older servers start
    // with sp_tables in the else branch.
    if (version >= 9) {
        TObjectsQuery objects(ASQLContext, AConnection);
        // The type is trimmed because ao.type is a two-character column, so "U " would not match
        // "U". The outer joins keep objects without a description or synonym target, and
        // minor_id=0 picks the description of the object itself, not of a column.
        // HAS_PERMS_BY_NAME drops objects the login cannot select from; for a prefix [Sales]. it
        // is asked about a name such as [Sales].[dbo].[Orders].
        objects.Query =
            QStringLiteral("SELECT cast(sh.name as varchar(255)) AS TABLE_OWNER, cast(ao.name as varchar(255)) AS "
                           "TABLE_NAME, RTRIM(ao.type) AS TABLE_TYPE, CAST(xp.value as NVARCHAR(4000)) as "
                           "DESCRIPTION, ao.is_ms_shipped AS SYSTEM, cast(s.base_object_name as varchar(255)) AS "
                           "REFERENCED_OBJECT_NAME FROM ") +
            p + QStringLiteral("sys.all_objects AS ao LEFT OUTER JOIN ") + p +
            QStringLiteral("sys.schemas as sh on ao.schema_id=sh.schema_id LEFT OUTER JOIN ") + p +
            QStringLiteral("sys.extended_properties AS xp ON (ao.object_id=xp.major_id)and(xp.name='MS_Description')"
                           "and(xp.minor_id=0) LEFT OUTER JOIN ") +
            p + QStringLiteral("sys.synonyms s on s.object_id=ao.object_id ") +
            QStringLiteral("WHERE ao.type in ('IF','S','SN','TF','U','V') AND ") + QStringLiteral(" HAS_PERMS_BY_NAME(") +
            (p.isEmpty() ? QStringLiteral("''") : SqlLiteral(p)) +
            QStringLiteral("+QUOTENAME(sh.name)+N'.'+QUOTENAME(ao.name), ") + QStringLiteral(" 'object','select')=1");
        objects.SchemaFieldName = QStringLiteral("TABLE_OWNER");
        objects.NameFieldName = QStringLiteral("TABLE_NAME");
        objects.TypeFieldName = QStringLiteral("TABLE_TYPE");
        // Several codes can stand for one kind: S and U both load as tables here, while the SYSTEM
        // column separates the shipped ones.
        objects.TableType = Values({QStringLiteral("S"), QStringLiteral("U")});
        objects.ViewType = QStringLiteral("V");
        objects.SynonymType = QStringLiteral("SN");
        // Inline and multi-statement table functions are loaded as procedures.
        objects.ProcedureType = Values({QStringLiteral("IF"), QStringLiteral("TF")});
        objects.LongDescriptionFieldName = QStringLiteral("DESCRIPTION");
        objects.SystemFieldName = QStringLiteral("SYSTEM");
        objects.SystemFieldValue = true;
        // For a synonym this holds the name it stands for; on other rows the outer join leaves it
        // null.
        objects.ReferencedObjectNameFieldName = QStringLiteral("REFERENCED_OBJECT_NAME");
        bool loaded = false;
        // LoadObjects already turns a query that cannot be opened into false. This handler does
        // the same for a failure while rows are read, so both lead to sp_tables below.
        try {
            loaded = LoadObjects(objects, ACatalog, AFilter, ADatabase);
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const std::exception &e) {
            RethrowIfConnectionLost(e);
            loaded = false;
        }
        if (loaded)
            return true;
    } else if (LoadProcedureResult(ASQLContext, AConnection, ACatalog, ADatabase, AFilter,
                                   QStringLiteral("exec ") + p + QStringLiteral("dbo.sp_tables"),
                                   QStringLiteral("TABLE_OWNER"))) {
        return true;
    }

    // Reached when the preferred way for the version failed. The call has no exec, which
    // Transact-SQL permits for the first statement of a batch.
    if (LoadProcedureResult(ASQLContext, AConnection, ACatalog, ADatabase, AFilter, p + QStringLiteral("dbo.sp_tables"),
                            QStringLiteral("TABLE_OWNER"))) {
        // The result of sp_tables has no table functions and no synonyms, so these are added by
        // two more queries where the sys view is available.
        if (version >= 9 && ASQLContext->IsTableExists(AConnection, p + QStringLiteral("sys.all_objects"))) {
            TObjectsQuery functions(ASQLContext, AConnection);
            // The two type conditions work together: the second keeps IF, TF and FT, so the scalar
            // kinds FN and FS, though listed in the first, are left out. The CASE gives shipped
            // functions a type text of their own.
            functions.Query =
                QStringLiteral("SELECT SCHEMA_NAME(udf.schema_id) AS PROCEDURE_SCHEMA, udf.name AS PROCEDURE_NAME, "
                               "CASE udf.is_ms_shipped WHEN 0 THEN N'PROCEDURE' WHEN 1 THEN N'SYSTEM PROCEDURE' END "
                               "AS PROCEDURE_TYPE FROM ") +
                p + QStringLiteral("sys.all_objects AS udf") +
                QStringLiteral(" WHERE (udf.type in ('TF', 'FN', 'IF', 'FS', 'FT'))and") +
                QStringLiteral("  (('IF' = udf.type)or('TF' = udf.type)or('FT' = udf.type))") +
                QStringLiteral(" ORDER BY PROCEDURE_SCHEMA,PROCEDURE_NAME");
            functions.SchemaFieldName = QStringLiteral("PROCEDURE_SCHEMA");
            functions.NameFieldName = QStringLiteral("PROCEDURE_NAME");
            functions.TypeFieldName = QStringLiteral("PROCEDURE_TYPE");
            functions.ProcedureType = QStringLiteral("PROCEDURE");
            functions.SystemProcedureType = QStringLiteral("SYSTEM PROCEDURE");
            // The result is not used: the tables are already loaded, and a function query that
            // cannot be opened does not undo that. Failures while its rows are read still reach
            // the caller.
            LoadObjects(functions, ACatalog, AFilter, ADatabase);

            TObjectsQuery synonyms(ASQLContext, AConnection);
            // Synonyms are split into user and shipped ones in the same manner as the functions,
            // and base_object_name carries the name each one refers to.
            synonyms.Query =
                QStringLiteral("SELECT SCHEMA_NAME(syn.schema_id) AS SYNONYM_SCHEMA, syn.name AS SYNONYM_NAME, CASE "
                               "syn.is_ms_shipped WHEN 0 THEN N'SYNONYM' WHEN 1 THEN N'SYSTEM SYNONYM' END AS "
                               "SYNONYM_TYPE,  syn.base_object_name as REFERENCED_OBJECT_NAME FROM ") +
                p + QStringLiteral("sys.synonyms AS syn") + QStringLiteral(" ORDER BY SYNONYM_SCHEMA,SYNONYM_NAME");
            synonyms.SchemaFieldName = QStringLiteral("SYNONYM_SCHEMA");
            synonyms.NameFieldName = QStringLiteral("SYNONYM_NAME");
            synonyms.TypeFieldName = QStringLiteral("SYNONYM_TYPE");
            synonyms.SynonymType = QStringLiteral("SYNONYM");
            synonyms.SystemSynonymType = QStringLiteral("SYSTEM SYNONYM");
            synonyms.ReferencedObjectNameFieldName = QStringLiteral("REFERENCED_OBJECT_NAME");
            // As with the functions, a query that cannot be opened leaves the objects loaded so
            // far in place.
            LoadObjects(synonyms, ACatalog, AFilter, ADatabase);
        } else if (version == 8 && ASQLContext->IsTableExists(AConnection, p + QStringLiteral("dbo.sysobjects")) &&
                   ASQLContext->IsTableExists(AConnection, p + QStringLiteral("dbo.sysusers"))) {
            TObjectsQuery functions(ASQLContext, AConnection);
            // The inner CASE numbers the functions: scalar 1, inline 3, table 2, anything else 0.
            // Keeping 3 and 2 leaves the functions that can stand in a FROM clause. The last
            // condition drops shipped and system ones.
            functions.Query =
                QStringLiteral("SELECT sudf.name AS PROCEDURE_SCHEMA, udf.name AS PROCEDURE_NAME, CASE WHEN "
                               "(OBJECTPROPERTY(udf.id, N'IsMSShipped')=1)or(1=OBJECTPROPERTY(udf.id, "
                               "N'IsSystemTable')) THEN N'SYSTEM PROCEDURE' ELSE N'PROCEDURE' END as PROCEDURE_TYPE "
                               "FROM ") +
                p + QStringLiteral("dbo.sysobjects AS udf INNER JOIN ") + p +
                QStringLiteral("dbo.sysusers AS sudf ON sudf.uid = udf.uid") +
                QStringLiteral(" WHERE (udf.xtype in ( 'TF', 'FN', 'IF') and udf.name not like N'#%%')and") +
                QStringLiteral("(((case when 1 = OBJECTPROPERTY(udf.id, N'IsScalarFunction') then 1 when 1 = "
                               "OBJECTPROPERTY(udf.id, N'IsInlineFunction') then 3 when 1 = OBJECTPROPERTY(udf.id, "
                               "N'IsTableFunction') then 2 else 0 end) in (3,2))and") +
                QStringLiteral(" CAST(CASE WHEN (OBJECTPROPERTY(udf.id, N'IsMSShipped')=1) THEN 1 WHEN 1 = "
                               "OBJECTPROPERTY(udf.id, N'IsSystemTable') THEN 1 ELSE 0 END AS bit)=0)") +
                QStringLiteral(" ORDER BY PROCEDURE_SCHEMA,PROCEDURE_NAME");
            functions.SchemaFieldName = QStringLiteral("PROCEDURE_SCHEMA");
            functions.NameFieldName = QStringLiteral("PROCEDURE_NAME");
            functions.TypeFieldName = QStringLiteral("PROCEDURE_TYPE");
            functions.ProcedureType = QStringLiteral("PROCEDURE");
            functions.SystemProcedureType = QStringLiteral("SYSTEM PROCEDURE");
            LoadObjects(functions, ACatalog, AFilter, ADatabase);
        }
        // Success is decided by sp_tables alone; the additions above do not change it.
        return true;
    }

    // The last resort, used when neither the sys views nor sp_tables could be read.
    // INFORMATION_SCHEMA.TABLES gives tables and views, without descriptions, synonyms or
    // functions.
    TObjectsQuery objects(ASQLContext, AConnection);
    objects.Query = QStringLiteral("select cast(TABLE_SCHEMA as varchar(255)) as TABLE_SCHEMA,cast(TABLE_NAME as "
                                   "varchar(255)) as TABLE_NAME,cast(TABLE_TYPE as varchar(255)) as TABLE_TYPE from ") +
                    p + QStringLiteral("INFORMATION_SCHEMA.TABLES");
    objects.SchemaFieldName = QStringLiteral("TABLE_SCHEMA");
    objects.NameFieldName = QStringLiteral("TABLE_NAME");
    objects.TypeFieldName = QStringLiteral("TABLE_TYPE");
    SetTableTypes(objects, QStringLiteral("BASE TABLE"));
    objects.SetSystemSchemaNamesStr({QStringLiteral("[sys]"), QStringLiteral("[INFORMATION_SCHEMA]")});
    // Nothing follows this attempt, so its outcome is the outcome of the whole load, and a failure
    // while rows are read is raised.
    return LoadObjects(objects, ACatalog, AFilter, ADatabase);
}

bool MSSQLLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    std::unique_ptr<TSQLQualifiedName> current(MSSQLGetDefaultDatabaseName(ASQLContext, AConnection));
    // The prefix p addresses the catalog tables, in the quoting of the server. The plain name is
    // wanted as well, because the newer query passes it to DB_ID as a text.
    QString p, name;
    if (IsCurrentDatabase(ASQLContext, ADatabase, current.get()))
        name = PlainText(current.get());
    else {
        p = ServerText(ADatabase) + QLatin1Char('.');
        name = PlainText(ADatabase);
    }
    // The name is a literal: its single quotes are doubled.
    QString quoted = name;
    // A database named O'Neil is written as O''Neil within DB_ID('...').
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString sql;
    // Before version 9 the key pairs come from INFORMATION_SCHEMA: each referential constraint
    // joins the column usage of the foreign key with that of the unique key it refers to. Equal
    // ORDINAL_POSITION values pair the first column with the first and the second with the second.
    // From version 9 on, sys.foreign_key_columns already holds one row per pair.
    if (MSSQLDoDetectServerVersion(provider, AConnection) < 9)
        sql = QStringLiteral(
            "select  cast(pf.TABLE_CATALOG as varchar(255)) as PK_TABLE_DATABASE, cast(pf.TABLE_SCHEMA as "
            "varchar(255)) as PK_SCHEMA_NAME, cast(pf.TABLE_NAME  as varchar(255)) as PK_TABLE_NAME, "
            "cast(pf.COLUMN_NAME  as varchar(255)) as PK_FIELD_NAME, cast(ff.TABLE_CATALOG  as varchar(255)) as "
            "FK_TABLE_DATABASE, cast(ff.TABLE_SCHEMA as varchar(255)) as FK_SCHEMA_NAME, cast(ff.TABLE_NAME as "
            "varchar(255)) as FK_TABLE_NAME, cast(ff.COLUMN_NAME as varchar(255)) as FK_FIELD_NAME, "
            "pf.ORDINAL_POSITION as ORDINAL from %0:sINFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS rc, "
            "%0:sINFORMATION_SCHEMA.KEY_COLUMN_USAGE ff, %0:sINFORMATION_SCHEMA.KEY_COLUMN_USAGE pf where "
            "(rc.CONSTRAINT_NAME=ff.CONSTRAINT_NAME)and (rc.CONSTRAINT_SCHEMA=ff.CONSTRAINT_SCHEMA)and "
            "(rc.CONSTRAINT_CATALOG=ff.CONSTRAINT_CATALOG)and (rc.UNIQUE_CONSTRAINT_NAME=pf.CONSTRAINT_NAME)and "
            "(rc.UNIQUE_CONSTRAINT_SCHEMA=pf.CONSTRAINT_SCHEMA)and (rc.UNIQUE_CONSTRAINT_CATALOG=pf.CONSTRAINT_CATALOG)"
            "and (ff.ORDINAL_POSITION=pf.ORDINAL_POSITION) order by pf.TABLE_SCHEMA, pf.TABLE_NAME, ff.TABLE_SCHEMA, "
            "ff.TABLE_NAME, pf.ORDINAL_POSITION");
    else
        sql = QStringLiteral(
            "select  cast(DB_NAME(DB_ID('%1:s')) as varchar(255)) as PK_TABLE_DATABASE, cast(ps.name as "
            "varchar(255)) as PK_SCHEMA_NAME, cast(po.name as varchar(255)) as PK_TABLE_NAME, cast(pc.name as "
            "varchar(255)) as PK_FIELD_NAME, cast(DB_NAME(DB_ID('%1:s')) as varchar(255)) as FK_TABLE_DATABASE, "
            "cast(fs.name as varchar(255)) as FK_SCHEMA_NAME, cast(fo.name as varchar(255)) as FK_TABLE_NAME, "
            "cast(fc.name as varchar(255)) as FK_FIELD_NAME, fk.constraint_column_id as ORDINAL from "
            "%0:ssys.foreign_key_columns fk inner join %0:ssys.all_objects fo on fo.object_id=fk.parent_object_id "
            "inner join %0:ssys.schemas fs on fs.schema_id=fo.schema_id inner join %0:ssys.all_columns fc on "
            "fk.parent_column_id=fc.column_id and fo.object_id=fc.object_id inner join %0:ssys.all_objects po on "
            "po.object_id=fk.referenced_object_id inner join %0:ssys.schemas ps on ps.schema_id=po.schema_id inner "
            "join %0:ssys.all_columns pc on fk.referenced_column_id=pc.column_id and po.object_id=pc.object_id order "
            "by fk.parent_object_id, fk.referenced_object_id, fk.constraint_column_id");
    // The marker is "%0:s", so "%0:ssys.schemas" turns into "sys.schemas" or
    // "[Sales].sys.schemas". It occurs many times, and replace fills in all of them at once.
    sql.replace(QStringLiteral("%0:s"), p);
    // The older query has no such marker, so this step changes nothing there.
    sql.replace(QStringLiteral("%1:s"), quoted);
    TRelationsQuery relations(ASQLContext, AConnection);
    relations.Query = sql;
    // The column names are the aliases that both queries share, which lets one mapping serve
    // either of them. An alias changed in one query has to be changed in the other and here.
    SetRelationColumns(relations, QStringLiteral("PK_TABLE_DATABASE"), QStringLiteral("PK_SCHEMA_NAME"),
                       QStringLiteral("PK_TABLE_NAME"), QStringLiteral("PK_FIELD_NAME"),
                       QStringLiteral("FK_TABLE_DATABASE"), QStringLiteral("FK_SCHEMA_NAME"),
                       QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QStringLiteral("ORDINAL"));
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

// ---------------------------------------------------------------------------
// Sybase

namespace {

bool FirstTextContains(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL,
                       const QString &AText)
{
    try {
        // No row or a null value gives an empty optional and so false. The search for AText is
        // case-sensitive.
        auto text = FirstText(AProvider, AConnection, ASQL);
        return text && text->contains(AText);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        // A failing query counts as "not this product". The two Sybase tests rely on this, as each
        // sends a query that the other product may reject.
        return false;
    }
}

} // namespace

bool SybaseIsAnywhere(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    // The caller must have checked that the provider can run SQL; the test itself has no answer
    // for "cannot ask".
    VX_ASSERT(CanExec(AProvider));
    // SQL Anywhere reports its product name through xp_msver. Where the function does not exist
    // the query fails, and the answer is false.
    return FirstTextContains(AProvider, AConnection, QStringLiteral("select xp_msver('ProductName')"),
                             QStringLiteral("Anywhere"));
}

bool SybaseIsEnterprise(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    VX_ASSERT(CanExec(AProvider));
    // The version text is long and begins with the product name, so it is searched for the name
    // and not compared as a whole.
    return FirstTextContains(AProvider, AConnection, QStringLiteral("select @@version"),
                             QStringLiteral("Adaptive Server Enterprise"));
}

TvxSyntaxSupportConectedServer SybaseIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    // Checked before the two product tests, since both assert that the provider can run SQL.
    if (!CanExec(AProvider))
        return scsDontKnow;
    // The second query is sent just when the first did not identify SQL Anywhere. A server that is
    // neither product is reported as not supported; there is no "maybe" here.
    return SybaseIsAnywhere(AProvider, AConnection) || SybaseIsEnterprise(AProvider, AConnection) ? scsSupport
                                                                                                  : scsNotSupport;
}

TSQLQualifiedName *SybaseGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return nullptr;
    try {
        auto text = FirstText(provider, AConnection, QStringLiteral("select cast(DB_NAME(DB_ID()) as varchar(255))"));
        // The name is marked as not case-sensitive. No row or a null name gives nullptr, as does a
        // failed query, and the caller owns a returned name.
        return text ? OnePartName(ASQLContext, *text, false) : nullptr;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return nullptr;
    }
}

bool SybaseGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                 TSQLIdentifiersCollection *ASchemas)
{
    // The provider is taken straight from the context, without the test for SQL that SQLProvider
    // makes. A query that raises is answered with false by the handler below.
    TvxBaseMetadataProvider *provider = ASQLContext->MetadataProvider();
    if (!provider)
        return false;
    try {
        // The count is kept because the list may already hold entries, and the result tells
        // whether this call added one.
        const int before = ASchemas->Count();
        if (auto text = FirstText(provider, AConnection, QStringLiteral("select cast(user_name() as varchar(255))")))
            AppendIdentifier(ASchemas, *text, SyntaxCaseSensitive(ASQLContext));
        // Checked after the user name was appended, so a user dbo does not lead to two entries.
        if (!ASchemas->ContainsSameIdStr(QStringLiteral("dbo")))
            AppendIdentifier(ASchemas, QStringLiteral("dbo"), SyntaxCaseSensitive(ASQLContext));
        // If the list already held dbo and no user name was found, nothing is added and the result
        // is false. The SQL Server routine returns true in that case.
        return ASchemas->Count() > before;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return false;
    }
}

bool SybaseGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TNamesQuery names(ASQLContext, AConnection);
    names.Query = QStringLiteral("exec sp_databases");
    names.NameFieldName = QStringLiteral("DATABASE_NAME");
    return LoadNames(names, AList);
}

bool SybaseLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TObjectsQuery objects(ASQLContext, AConnection);
    // The procedure is run in the requested database by putting its name in front: pubs gives
    // "exec pubs.dbo.sp_tables". There is no comparison with the current database, as the prefixed
    // call is valid for that one as well.
    objects.Query = IsQualifiedNameEmpty(ADatabase)
                        ? QStringLiteral("exec dbo.sp_tables")
                        : QStringLiteral("exec ") + ServerText(ADatabase) + QStringLiteral(".dbo.sp_tables");
    objects.SchemaFieldName = QStringLiteral("TABLE_OWNER");
    objects.NameFieldName = QStringLiteral("TABLE_NAME");
    objects.TypeFieldName = QStringLiteral("TABLE_TYPE");
    SetTableTypes(objects, QStringLiteral("TABLE"));
    // Objects of these schemas are treated as system objects. The names are given without
    // brackets, unlike in the SQL Server routines.
    objects.SetSystemSchemaNamesStr({QStringLiteral("sys"), QStringLiteral("rs_systabgroup")});
    return LoadObjects(objects, ACatalog, AFilter, ADatabase);
}

bool SybaseLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    // The two products keep foreign keys in different system tables, so the product has to be
    // known before a query is chosen. If it is neither, the load gives up without sending one.
    const bool anywhere = SybaseIsAnywhere(provider, AConnection);
    if (!anywhere && !SybaseIsEnterprise(provider, AConnection))
        return false;
    std::unique_ptr<TSQLQualifiedName> current(SybaseGetDefaultDatabaseName(ASQLContext, AConnection));
    QString p, name;
    // Another database needs both the prefix for its system tables and its name as text. For the
    // current one both stay empty, so the markers below simply disappear.
    if (!IsCurrentDatabase(ASQLContext, ADatabase, current.get())) {
        p = ServerText(ADatabase) + QLatin1Char('.');
        name = PlainText(ADatabase);
        // The name ends up between single quotes in the Enterprise query, so quotes inside it are
        // doubled.
        name.replace(QLatin1Char('\''), QStringLiteral("''"));
    }
    TRelationsQuery relations(ASQLContext, AConnection);
    QString sql;
    if (anywhere) {
        // SYSFKCOL gives one row per column pair. Its join needs foreign_table_id as well as
        // foreign_key_id, and the result is sorted by the same two, so the pairs of one key follow
        // each other.
        sql = QStringLiteral(
            "select   pktbluser.user_name as PK_SCHEMA_NAME, pktbl.table_name as PK_TABLE_NAME, pkcol.column_name as "
            "PK_FIELD_NAME,   fktbluser.user_name as FK_SCHEMA_NAME, fktbl.table_name as FK_TABLE_NAME, "
            "fkcol.column_name as FK_FIELD_NAME,   fkcols.foreign_key_id as FOREIGN_KEY_ID from SYSFOREIGNKEY fk   "
            "inner join %0:sSYS.SYSFKCOL fkcols on fk.foreign_table_id=fkcols.foreign_table_id and "
            "fk.foreign_key_id=fkcols.foreign_key_id   inner join %0:sSYS.SYSCOLUMN pkcol on "
            "fk.primary_table_id=pkcol.table_id and fkcols.primary_column_id=pkcol.column_id   inner join "
            "%0:sSYS.SYSCOLUMN fkcol on fk.foreign_table_id=fkcol.table_id and fkcols.foreign_column_id "
            "=fkcol.column_id   inner join %0:sSYS.SYSTABLE pktbl on fk.primary_table_id=pktbl.table_id   inner join "
            "%0:sSYS.SYSUSERPERM pktbluser on pktbluser.user_id=pktbl.creator   inner join %0:sSYS.SYSTABLE fktbl on "
            "fk.foreign_table_id=fktbl.table_id   inner join %0:sSYS.SYSUSERPERM fktbluser on "
            "fktbluser.user_id=fktbl.creator order by fk.foreign_table_id, fk.foreign_key_id");
        // Empty names mark columns the query does not deliver: this one has no database names and
        // no ordinal.
        SetRelationColumns(relations, QString(), QStringLiteral("PK_SCHEMA_NAME"), QStringLiteral("PK_TABLE_NAME"),
                           QStringLiteral("PK_FIELD_NAME"), QString(), QStringLiteral("FK_SCHEMA_NAME"),
                           QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QString());
    } else {
        // A row of sysreferences holds its column pairs side by side, so each branch of the union
        // turns one slot into a row of its own. With fokey1=2, refkey1=1, fokey2=3, refkey2=4 and
        // zeros after that, the result is the pairs 2 to 1 and 3 to 4; slots with a 0 are skipped.
        // Where db_name gives null, isnull puts the requested database name in its place.
        sql = QStringLiteral(
            "select     pk_table_id,     pk_database_name = isnull(db_name(r.pk_database_id), '%1:s'),     "
            "pk_schema_name = user_name(pko.uid),     pk_table_name = object_name(r.pk_table_id, r.pk_database_id),  "
            "   pk_field_name = col_name(r.pk_table_id,r.pk_field_id,r.pk_database_id),     fk_table_id,     "
            "fk_database_name = isnull(db_name(r.fk_database_id), '%1:s'),     fk_schema_name = user_name(fko.uid),  "
            "   fk_table_name = object_name(r.fk_table_id, r.fk_database_id),     fk_field_name = "
            "col_name(r.fk_table_id,r.fk_field_id,r.fk_database_id),     foreign_key_id from     (         select "
            "pk_database_id = pmrydbid,             pk_table_id = reftabid,             pk_field_id=refkey1,          "
            "   fk_database_id = frgndbid,             fk_table_id = tableid,             fk_field_id=fokey1,         "
            "    foreign_key_id=constrid         from %0:sdbo.sysreferences         where fokey1!=0         union     "
            "    select pmrydbid, reftabid, refkey2, frgndbid, tableid, fokey2, constrid         from "
            "%0:sdbo.sysreferences         where fokey2!=0         union         select pmrydbid, reftabid, refkey3, "
            "frgndbid, tableid, fokey3, constrid         from %0:sdbo.sysreferences         where fokey3!=0         "
            "union         select pmrydbid, reftabid, refkey4, frgndbid, tableid, fokey4, constrid         from "
            "%0:sdbo.sysreferences         where fokey4!=0     ) r,     %0:sdbo.sysobjects pko,     "
            "%0:sdbo.sysobjects fko where (r.pk_table_id=pko.id) and (r.fk_table_id=fko.id) order by pk_table_id, "
            "fk_table_id, foreign_key_id");
        SetRelationColumns(relations, QStringLiteral("PK_DATABASE_NAME"), QStringLiteral("PK_SCHEMA_NAME"),
                           QStringLiteral("PK_TABLE_NAME"), QStringLiteral("PK_FIELD_NAME"),
                           QStringLiteral("FK_DATABASE_NAME"), QStringLiteral("FK_SCHEMA_NAME"),
                           QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QString());
    }
    // Neither query has an ordinal, so this id is what tells the keys between the same two tables
    // apart. Both select it under this name.
    relations.ForeignKeyIdFieldName = QStringLiteral("FOREIGN_KEY_ID");
    // The markers are filled after the branches join, so the same two steps serve both queries.
    // The SQL Anywhere text has no "%1:s" and is not touched by the second one.
    sql.replace(QStringLiteral("%0:s"), p);
    sql.replace(QStringLiteral("%1:s"), name);
    relations.Query = sql;
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

// ---------------------------------------------------------------------------
// Lists of linked servers, databases and schemas

namespace {

// The text the linked-server lists wrap around sp_tables_ex: a temporary
// table takes the procedure's result and the distinct column is read back.
QString TablesExScript(const QString &AExec, const QString &AColumn)
{
    // A procedure result cannot be selected from directly, hence the detour through insert ...
    // exec. AExec lands inside the N'...' text, so it must hold no single quotes; callers write
    // @server there and pass the real value as a parameter. The text ends after the closing quote
    // and a comma, and the caller must append the parameter declaration and the values.
    return QStringLiteral("exec master.dbo.sp_executesql N'create table #tmp_tables (catalog_name varchar(4000), "
                          "schema_name varchar(4000), object_name varchar(4000), object_type varchar(50), "
                          "object_description varchar(4000)) insert into #tmp_tables(catalog_name, schema_name, "
                          "object_name, object_type, object_description) exec sp_tables_ex ") +
           AExec + QStringLiteral(" select distinct ") + AColumn +
           QStringLiteral(" from #tmp_tables drop table #tmp_tables', ");
}

} // namespace

bool MSSQLGetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    // The view sys.servers is not there before version 9, so older servers give false without a
    // query.
    if (!provider || MSSQLDoDetectServerVersion(provider, AConnection) < 9)
        return false;
    TNamesQuery names(ASQLContext, AConnection);
    // The entry with the id 0 is the local server itself, which is left out so that linked servers
    // remain.
    names.Query = QStringLiteral("select srv.name from sys.servers srv where srv.server_id != 0");
    names.NameFieldName = QStringLiteral("name");
    return LoadNames(names, AList);
}

bool MSSQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList,
                           TSQLQualifiedName *AServer)
{
    // Without a server the question is about the local one, and the overload with three parameters
    // answers it.
    if (IsQualifiedNameEmpty(AServer))
        return MSSQLGetDatabasesList(ASQLContext, AConnection, AList);
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider || MSSQLDoDetectServerVersion(provider, AConnection) <= 8)
        return false;
    // The bare token is used, since both queries need the server name as a text value and not as
    // an identifier.
    const QString server = SqlLiteral(AServer->Items(0)->Token());
    // sp_catalogs asks the linked server for its catalogs directly. Should that fail to open, the
    // second query collects all tables through sp_tables_ex and reduces them to their distinct
    // catalog names, which is far more work, so it comes last.
    const QStringList queries = {
        QStringLiteral("exec master.dbo.sp_catalogs ") + server,
        TablesExScript(QStringLiteral("@table_server = @server"), QStringLiteral("catalog_name")) +
            QStringLiteral("N'@server nvarchar(4000)', @server = ") + server,
    };
    for (const QString &sql : queries) {
        // A new fetcher per query, as in the local list: the OpenFailed mark of a failed attempt
        // must not carry over.
        TNamesQuery names(ASQLContext, AConnection);
        names.Query = sql;
        names.NameFieldName = QStringLiteral("CATALOG_NAME");
        if (LoadNames(names, AList))
            return true;
    }
    return false;
}

bool MSSQLGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                         TSQLQualifiedName *ADatabase)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    const int version = MSSQLDoDetectServerVersion(provider, AConnection);
    TIdentifiersQuery schemas(ASQLContext, AConnection);
    // The number of parts decides what is asked: none or one is a database of this server, two are
    // a linked server and a database. Two parts on version 8 or below, or more than two parts,
    // give false.
    if (IsQualifiedNameEmpty(ADatabase) || ADatabase->Count() == 1) {
        const QString p =
            IsQualifiedNameEmpty(ADatabase) ? QString() : ServerText(ADatabase) + QLatin1Char('.');
        // Before version 9 an owner is a user, so the schemas are read from SYSUSERS and the two
        // conditions remove roles. From version 9 on, schemas have a view of their own.
        schemas.Query = version < 9 ? QStringLiteral("select NAME from ") + p +
                                          QStringLiteral("SYSUSERS where ISSQLROLE=0 and ISAPPROLE=0 order by NAME")
                                    : QStringLiteral("select NAME from ") + p + QStringLiteral("SYS.SCHEMAS order by NAME");
        schemas.NameFieldName = QStringLiteral("NAME");
    } else if (ADatabase->Count() == 2 && version > 8) {
        const QString database = ADatabase->Items(0)->Token();
        // Both names are passed as parameters of sp_executesql and so never become part of the
        // quoted script. The finished call ends in @server = '...', @database = '...'.
        schemas.Query = TablesExScript(QStringLiteral("@table_server = @server, @table_catalog = @database"),
                                       QStringLiteral("schema_name")) +
                        QStringLiteral("N'@server nvarchar(4000), @database nvarchar(4000)', @server = ") +
                        SqlLiteral(ADatabase->Items(1)->Token()) + QStringLiteral(", @database = ") +
                        (database.isEmpty() ? QStringLiteral("null") : SqlLiteral(database));
        schemas.NameFieldName = QStringLiteral("SCHEMA_NAME");
    } else {
        return false;
    }
    return LoadIdentifiers(schemas, ASchemas);
}

// ---------------------------------------------------------------------------
// Sybase: schemas, and the objects of SQL Anywhere

bool SybaseAnywhereGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                         TSQLIdentifiersCollection *ASchemas)
{
    TvxBaseMetadataProvider *provider = ASQLContext->MetadataProvider();
    if (!provider)
        return false;
    try {
        // As in SybaseGetDefaultSchemaNames, the result reports whether this call added an entry,
        // not whether the list holds any.
        const int before = ASchemas->Count();
        // SQL Anywhere names the connected user by the special value CURRENT USER, and that is the
        // one difference from SybaseGetDefaultSchemaNames.
        if (auto text = FirstText(provider, AConnection, QStringLiteral("select CURRENT USER as cu")))
            AppendIdentifier(ASchemas, *text, SyntaxCaseSensitive(ASQLContext));
        if (!ASchemas->ContainsSameIdStr(QStringLiteral("dbo")))
            AppendIdentifier(ASchemas, QStringLiteral("dbo"), SyntaxCaseSensitive(ASQLContext));
        return ASchemas->Count() > before;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return false;
    }
}

bool SybaseGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                          TSQLQualifiedName *ADatabase)
{
    // The query reads the connected database, so a request that names another one is refused.
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    TIdentifiersQuery schemas(ASQLContext, AConnection);
    schemas.Query = QStringLiteral("select NAME from SYSUSERS order by NAME");
    schemas.NameFieldName = QStringLiteral("NAME");
    return LoadIdentifiers(schemas, ASchemas);
}

namespace {

// Shared by the two SQL Anywhere loaders, which differ in their query and in the type values that
// mean table and view. The query must deliver user_name, table_name, table_type and remarks.
// ADatabase is handed to the load but does not change the SQL.
bool SybaseAnywhereLoadObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter, const QString &ASQL,
                               const QVariant &ATableType, const QVariant &AViewType)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TObjectsQuery objects(ASQLContext, AConnection);
    objects.Query = ASQL;
    objects.SchemaFieldName = QStringLiteral("user_name");
    objects.NameFieldName = QStringLiteral("table_name");
    objects.TypeFieldName = QStringLiteral("table_type");
    // These are variants because one catalog gives the type as a number, with several numbers per
    // kind, and the other as a text.
    objects.TableType = ATableType;
    objects.ViewType = AViewType;
    objects.LongDescriptionFieldName = QStringLiteral("remarks");
    objects.SetSystemSchemaNamesStr({QStringLiteral("sys"), QStringLiteral("rs_systabgroup")});
    return LoadObjects(objects, ACatalog, AFilter, ADatabase);
}

} // namespace

bool SybaseAnywhereLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                       TvxMetadataFilter *AFilter)
{
    // In systab the type is a number: 1, 3 and 4 load as tables, 2 and 21 as views. Remarks are
    // kept in a separate table, and the outer join keeps objects that have none.
    return SybaseAnywhereLoadObjects(
        ASQLContext, AConnection, ACatalog, ADatabase, AFilter,
        QStringLiteral("select user_name(t.creator) as user_name, t.table_name, t.table_type, r.remarks from "
                       "sys.systab t left outer join SYS.SYSREMARK as r on t.object_id = r.object_id"),
        Values({1, 3, 4}), Values({2, 21}));
}

bool SybaseAnywhereOldLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                          TvxMetadataFilter *AFilter)
{
    // The older view sys.systable holds the remarks itself and gives the type as a text, so no
    // join and no lists of numbers are needed.
    return SybaseAnywhereLoadObjects(ASQLContext, AConnection, ACatalog, ADatabase, AFilter,
                                     QStringLiteral("select user_name(t.creator) as user_name, t.table_name, "
                                                    "t.table_type, t.remarks from sys.systable t"),
                                     QStringLiteral("BASE"), QStringLiteral("VIEW"));
}

// ---------------------------------------------------------------------------
// MS SQL Server: columns of one object and the CLR aggregates

QString MSSQLFieldsForObjectSQL(bool ASince2005, const QString &ADatabasePrefix)
{
    // Both queries return the same column aliases, so MSSQLLoadFieldsForObject can read either
    // one. The prefix must end in its dot, and the object and schema names stay as the parameters
    // :ObjectName and :ObjectSchema for the caller to bind.
    const QString &p = ADatabasePrefix;
    // The older form limits tbl.type to U and S, so a view yields no rows here. The length of text
    // and binary types is taken from prec, which counts characters: an nvarchar(50) gives 50,
    // although it occupies 100 bytes.
    if (!ASince2005)
        return QStringLiteral(
                   "SELECT clmns.name AS [Name], "
                   "CAST(CASE WHEN cik.colid IS NULL THEN 0 ELSE 1 END AS bit) AS [InPrimaryKey], "
                   "CAST(CASE WHEN (SELECT TOP 1 fk.fkey FROM %1dbo.sysforeignkeys AS fk WHERE fk.fkeyid = clmns.id "
                   "AND fk.fkey = clmns.colid) IS NULL THEN 0 ELSE 1 END AS bit) AS [IsForeignKey], "
                   "usrt.name AS [DataType], ISNULL(baset.name, N'') AS [SystemType], "
                   "CAST(CASE WHEN baset.name IN (N'char', N'varchar', N'binary', N'varbinary', N'nchar', N'nvarchar') "
                   "THEN clmns.prec ELSE clmns.length END AS int) AS [Length], "
                   "CAST(clmns.xprec AS int) AS [NumericPrecision], CAST(clmns.xscale AS int) AS [NumericScale], "
                   "CAST(clmns.isnullable AS bit) AS [Nullable], CAST(clmns.iscomputed AS bit) AS [Computed], "
                   "Null AS [Description] "
                   "FROM %1dbo.sysobjects AS tbl "
                   "INNER JOIN %1dbo.sysusers AS stbl ON stbl.uid = tbl.uid "
                   "INNER JOIN %1dbo.syscolumns AS clmns ON clmns.id = tbl.id "
                   "LEFT OUTER JOIN %1dbo.sysindexes AS ik ON ik.id = clmns.id AND 0 <> ik.status & 0x0800 "
                   "LEFT OUTER JOIN %1dbo.sysindexkeys AS cik ON cik.indid = ik.indid AND cik.colid = clmns.colid "
                   "AND cik.id = clmns.id "
                   "LEFT OUTER JOIN %1dbo.systypes AS usrt ON usrt.xusertype = clmns.xusertype "
                   "LEFT OUTER JOIN %1dbo.systypes AS baset ON baset.xusertype = clmns.xtype "
                   "WHERE ((tbl.type='U' or tbl.type='S'))and(tbl.name=:ObjectName and stbl.name=:ObjectSchema) "
                   "ORDER BY CAST(clmns.colid AS int) ASC")
            .arg(p);
    // max_length counts bytes, so it is halved for nchar and nvarchar: 100 becomes 50. The value
    // -1 of an nvarchar(max) is kept as it is, since halving would turn it into 0. The index join
    // admits the primary key alone, so other indexes do not repeat a column, and a column outside
    // the key has a null index_column_id, which becomes 0.
    return QStringLiteral(
               "SELECT clmns.name AS [Name], "
               "CAST(ISNULL(cik.index_column_id, 0) AS bit) AS [InPrimaryKey], "
               "CAST(CASE WHEN (SELECT TOP 1 fkc.constraint_object_id FROM %1sys.foreign_key_columns AS fkc "
               "WHERE fkc.parent_object_id = clmns.object_id AND fkc.parent_column_id = clmns.column_id) IS NULL "
               "THEN 0 ELSE 1 END AS bit) AS [IsForeignKey], "
               "usrt.name AS [DataType], ISNULL(baset.name, N'') AS [SystemType], "
               "CAST(CASE WHEN baset.name IN (N'nchar', N'nvarchar') AND clmns.max_length <> -1 "
               "THEN clmns.max_length / 2 ELSE clmns.max_length END AS int) AS [Length], "
               "CAST(clmns.precision AS int) AS [NumericPrecision], CAST(clmns.scale AS int) AS [NumericScale], "
               "clmns.is_nullable AS [Nullable], clmns.is_computed AS [Computed], "
               "CAST(xp.value AS nvarchar(4000)) AS [Description] "
               "FROM %1sys.objects AS tbl "
               "INNER JOIN %1sys.all_columns AS clmns ON clmns.object_id = tbl.object_id "
               "LEFT OUTER JOIN %1sys.schemas AS sh ON sh.schema_id = tbl.schema_id "
               "LEFT OUTER JOIN %1sys.indexes AS ik ON ik.object_id = clmns.object_id AND 1 = ik.is_primary_key "
               "LEFT OUTER JOIN %1sys.index_columns AS cik ON cik.index_id = ik.index_id "
               "AND cik.column_id = clmns.column_id AND cik.object_id = clmns.object_id AND 0 = cik.is_included_column "
               "LEFT OUTER JOIN %1sys.types AS usrt ON usrt.user_type_id = clmns.user_type_id "
               "LEFT OUTER JOIN %1sys.types AS baset ON (baset.user_type_id = clmns.system_type_id AND "
               "baset.user_type_id = baset.system_type_id) OR ((baset.system_type_id = clmns.system_type_id) AND "
               "(baset.user_type_id = clmns.user_type_id) AND (baset.is_user_defined = 0) AND (baset.is_assembly_type = 1)) "
               "LEFT OUTER JOIN %1sys.extended_properties AS xp ON xp.major_id = clmns.object_id "
               "AND xp.minor_id = clmns.column_id AND xp.class = 1 AND xp.name = N'MS_Description' "
               "WHERE (tbl.name=:ObjectName and sh.name=:ObjectSchema) "
               "ORDER BY clmns.column_id ASC")
        .arg(p);
}

bool MSSQLLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                              bool ASince2005)
{
    if (!SQLProvider(ASQLContext) || !AObject)
        return false;
    // The database written for the server, quoted; "." alone without one.
    const QString prefix = ServerText(AObject->Database()) + QStringLiteral(".");
    // TGuarded lets LoadGuarded below tell a query that cannot be opened, which gives false, from
    // a failure while rows are read, which is raised.
    TGuarded<TvxMetadataFieldsFetcherFromQuery> fields(ASQLContext, AConnection);
    fields.Query = MSSQLFieldsForObjectSQL(ASince2005, prefix);
    // The names are bound as wide strings, so they need no quoting and keep characters outside the
    // server's code page.
    fields.Params().CreateParam(ftWideString, QStringLiteral("ObjectName")).SetValue(ObjectNameText(AObject));
    fields.Params().CreateParam(ftWideString, QStringLiteral("ObjectSchema")).SetValue(ObjectSchemaText(AObject));
    fields.NameFieldName = QStringLiteral("Name");
    // DataType is the declared type, which may be an alias type. The underlying type is selected
    // as SystemType but is not read here.
    fields.ServerTypeFieldName = QStringLiteral("DataType");
    fields.SizeFieldName = QStringLiteral("Length");
    fields.PrecisionFieldName = QStringLiteral("NumericPrecision");
    fields.ScaleFieldName = QStringLiteral("NumericScale");
    fields.NullableFieldName = QStringLiteral("Nullable");
    // The flags arrive as bit columns, so each pair of values is 1 and 0, also for the key and
    // computed columns below.
    fields.NullableValue = 1;
    fields.NonNullableValue = 0;
    fields.PrimaryFieldName = QStringLiteral("InPrimaryKey");
    fields.PrimaryValue = 1;
    fields.NonPrimaryValue = 0;
    // A computed column cannot be written to, so it is loaded as a read-only field.
    fields.ReadOnlyFieldName = QStringLiteral("Computed");
    fields.ReadOnlyValue = 1;
    fields.NonReadOnlyValue = 0;
    fields.LongDescriptionFieldName = QStringLiteral("Description");
    TvxMetadataFieldsList *list = AObject->Fields();
    // LoadFields reports no count, so the list is measured before and after. An object that is not
    // found, or that has no columns, then gives false even though the query ran.
    const int before = list->Count();
    if (!LoadGuarded(fields, [&] { fields.LoadFields(list); }))
        return false;
    return list->Count() > before;
}

// Lists the CLR aggregates, type AF, together with the type they return. The return value is the
// parameter marked is_output, and its type brings a schema of its own, so sys.schemas is joined
// twice. RETURN_TYPE_LENGTH is max_length unchanged, in bytes, so an nvarchar(50) shows as 100,
// unlike the halved length in MSSQLFieldsForObjectSQL.
QString MSSQLCustomAggregatesSQL(const QString &ADatabasePrefix)
{
    return QStringLiteral(
               "SELECT s.name AS SCHEMA_NAME, o.name AS OBJECT_NAME, ts.name AS RETURN_TYPE_SCHEMA, "
               "t.name AS RETURN_TYPE, p.max_length AS RETURN_TYPE_LENGTH, p.precision AS RETURN_TYPE_PRECISION, "
               "p.scale AS RETURN_TYPE_SCALE "
               "FROM %1sys.objects o "
               "INNER JOIN %1sys.schemas s ON s.schema_id = o.schema_id "
               "INNER JOIN %1sys.parameters p ON p.object_id = o.object_id AND p.is_output = 1 "
               "INNER JOIN %1sys.types t ON t.user_type_id = p.user_type_id "
               "INNER JOIN %1sys.schemas ts ON ts.schema_id = t.schema_id "
               "WHERE o.type = 'AF'")
        .arg(ADatabasePrefix);
}

// ---------------------------------------------------------------------------
// Sybase: the columns of an object

QString SybaseFieldsForObjectSQL(bool AAnywhere, const QString &ADatabasePrefix)
{
    // The SQL Anywhere view is asked by owner and table name, and the prefix is not used. The
    // Enterprise form below takes a single parameter instead, the full name that object_id
    // resolves.
    if (AAnywhere)
        return QStringLiteral("select * from sys.syscolumns where creator=:ObjectSchema and tname=:ObjectName");
    // The operator *= is the old outer join of Transact-SQL: a column stays in the result even
    // without a matching row in systypes or sysxtypes. coalesce then takes the first type name
    // found, with the extended types ahead of the ordinary one. The status bit 8 is turned into Y
    // or N, the form that SQL Anywhere delivers as well.
    return QStringLiteral(
               "select C.*, "
               "coalesce(X.xtname, get_xtypename(C.xtype, C.xdbid), T.name) as column_type, "
               "case when (C.status & 8) = 8 then 'Y' else 'N' end as nulls "
               "from %1dbo.syscolumns C, %1dbo.systypes T, %1dbo.sysxtypes X "
               "where C.id = object_id(:ObjectFullName) "
               "and C.usertype *= T.usertype "
               "and C.xtype *= X.xtid "
               "order by C.colid")
        .arg(ADatabasePrefix);
}

bool SybaseLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                               bool AAnywhere)
{
    if (!SQLProvider(ASQLContext) || !AObject)
        return false;
    // The database written for the server, then "."; nothing without one.
    QString prefix = ServerText(AObject->Database());
    if (!prefix.isEmpty())
        prefix += QLatin1Char('.');
    TGuarded<TvxMetadataFieldsFetcherFromQuery> fields(ASQLContext, AConnection);
    fields.Query = SybaseFieldsForObjectSQL(AAnywhere, prefix);
    const QString schema = ObjectSchemaText(AObject);
    const QString name = ObjectNameText(AObject);
    // The parameter names must match the query chosen by the same flag: two names for SQL
    // Anywhere, one joined name for Enterprise.
    if (AAnywhere) {
        fields.Params().CreateParam(ftWideString, QStringLiteral("ObjectSchema")).SetValue(schema);
        fields.Params().CreateParam(ftWideString, QStringLiteral("ObjectName")).SetValue(name);
        fields.NameFieldName = QStringLiteral("cname");
        fields.ServerTypeFieldName = QStringLiteral("coltype");
        fields.SizeFieldName = QStringLiteral("length");
        fields.DefaultValueFieldName = QStringLiteral("default_value");
        // Key membership is read for SQL Anywhere alone; the Enterprise query has no column for
        // it, so no primary field is set there.
        fields.PrimaryFieldName = QStringLiteral("in_primary_key");
        fields.PrimaryValue = QStringLiteral("Y");
        fields.NonPrimaryValue = QStringLiteral("N");
    } else {
        fields.Params()
            .CreateParam(ftWideString, QStringLiteral("ObjectFullName"))
            .SetValue(QString(prefix + schema + QLatin1Char('.') + name));
        fields.NameFieldName = QStringLiteral("name");
        fields.ServerTypeFieldName = QStringLiteral("column_type");
        fields.SizeFieldName = QStringLiteral("length");
        fields.PrecisionFieldName = QStringLiteral("prec");
        fields.ScaleFieldName = QStringLiteral("scale");
    }
    // Both catalogs mark a column that takes NULL with 'Y'.
    fields.NullableFieldName = QStringLiteral("nulls");
    fields.NullableValue = QStringLiteral("Y");
    fields.NonNullableValue = QStringLiteral("N");
    TvxMetadataFieldsList *list = AObject->Fields();
    const int before = list->Count();
    if (!LoadGuarded(fields, [&] { fields.LoadFields(list); }))
        return false;
    // As in MSSQLLoadFieldsForObject, a query that runs but adds no field counts as a failure.
    return list->Count() > before;
}
