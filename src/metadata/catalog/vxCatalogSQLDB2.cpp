// Catalog SQL of DB2: servers whose catalog is SYSIBM, and a variant for
// servers whose catalog is QSYS2. Every name read is trimmed of spaces and
// quotes.

#include "metadata/catalog/vxCatalogSQLInternal.h"

using namespace vxcatalog;
using namespace vxplatform;

namespace {

// Seven schemas that mark an object as a system one. They are held in small letters; BothCases
// adds the capital spellings before a query gets them, so a new entry needs only one spelling
// here.
const QStringList kDB2SystemSchemas = {QStringLiteral("syscat"),  QStringLiteral("sysfun"),   QStringLiteral("sysibm"),
                                       QStringLiteral("sysstat"), QStringLiteral("sysproc"),  QStringLiteral("systools"),
                                       QStringLiteral("sysibmadm")};

// Gives the text that goes in front of a catalog table name: empty for the current database,
// otherwise the server text and a dot. With a server text of SALES, "sysibm.systables" becomes
// "SALES.sysibm.systables". Finding the current database runs a query of its own on each call, so
// callers that need the prefix more than once keep it in a variable.
QString Prefix(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedName *ADatabase)
{
    // DB2GetDefaultDatabaseName hands over ownership, so the unique_ptr frees the name on return.
    // It can be null when the server gives no answer, and the null is then passed on to the
    // comparison.
    std::unique_ptr<TSQLQualifiedName> current(DB2GetDefaultDatabaseName(ASQLContext, AConnection));
    return IsCurrentDatabase(ASQLContext, ADatabase, current.get()) ? QString()
                                                                    : ServerText(ADatabase) + QLatin1Char('.');
}

// The catalog spells schema names in capitals and the dialect compares them
// with their case: the system schemas are given in both spellings.
QStringList BothCases(const QStringList &ANames)
{
    // The loop walks ANames and appends to the copy, so the list being read never grows. {qsys,
    // qsys2} gives {qsys, qsys2, QSYS, QSYS2}.
    QStringList result = ANames;
    for (const QString &name : ANames)
        result << name.toUpper();
    return result;
}

// Binds the fetcher to the column aliases that both object queries select, so an alias changed in
// either query must be changed here and in the other one too. Only the list of system schemas
// differs between the callers; the description column is set by the QSYS2 caller itself.
void SetObjectColumns(TvxMetadataObjectFetcherFromQuery &AFetcher, const QStringList &ASystemSchemas)
{
    AFetcher.SchemaFieldName = QStringLiteral("TABLE_SCHEMA");
    AFetcher.NameFieldName = QStringLiteral("TABLE_NAME");
    AFetcher.TypeFieldName = QStringLiteral("TABLE_TYPE");
    // For an alias row these two columns carry the schema and name of the object it stands for,
    // taken from the base columns of the catalog.
    AFetcher.ReferencedSchemaFieldName = QStringLiteral("REF_TABLE_SCHEMA");
    AFetcher.ReferencedNameFieldName = QStringLiteral("REF_TABLE_NAME");
    AFetcher.TableType = Values({QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("P"), QStringLiteral("N"),
                                 QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("U")});
    AFetcher.ViewType = Values({QStringLiteral("V"), QStringLiteral("W"), QStringLiteral("M")});
    AFetcher.SynonymType = QStringLiteral("A");
    AFetcher.SetSystemSchemaNamesStr(BothCases(ASystemSchemas));
    AFetcher.SetTrimSpaces(true);
    AFetcher.SetTrimQuotes(true);
}

// The filter can name TABLE_TYPE because the object queries wrap their select in a subquery called
// q: an alias cannot be used in the WHERE clause of the select that defines it.
const QString kObjectsWhere = QStringLiteral("where (TABLE_TYPE in ('H','L','P','T','U'))and(");

// Ends both object queries. Each group of type letters is paired with the filter marker of its own
// kind. The parentheses around each marker matter: a condition containing "or" put in its place
// would otherwise escape the type test in front of it, since "and" binds tighter than "or".
QString ObjectsTail()
{
    return kObjectsWhere + TablesFilterMarker + QStringLiteral(") or") +
           QStringLiteral(" (TABLE_TYPE in ('V','W','M','S'))and(") + ViewsFilterMarker + QStringLiteral(") or") +
           QStringLiteral(" (TABLE_TYPE in ('A','N'))and(") + SynonymsFilterMarker + QStringLiteral(") ") +
           QStringLiteral("for fetch only");
}

// Adds table functions to a catalog that already holds the tables and views. It is an optional
// step: it returns nothing, and an ordinary failure leaves the objects loaded before it in place,
// so the callers still report success.
void LoadTableFunctions(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                        TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter, const QString &ACatalogTable,
                        const QStringList &ASystemSchemas)
{
    try {
        // The existence check stands inside the try block, so an error raised by the check itself
        // is handled like an error of the query. A server without the routines table simply adds
        // nothing.
        if (!ASQLContext->IsTableExists(AConnection, ACatalogTable))
            return;
        TObjectsQuery functions(ASQLContext, AConnection);
        functions.Query = QStringLiteral("select * from ") + ACatalogTable +
                          QStringLiteral(" where routinetype = 'F' and function_type = 'T' and (") +
                          ProceduresFilterMarker + QStringLiteral(") ") + QStringLiteral("FOR FETCH ONLY");
        functions.SchemaFieldName = QStringLiteral("ROUTINESCHEMA");
        functions.NameFieldName = QStringLiteral("ROUTINENAME");
        // The query has no type column bound to it, so the class comes from this default: each row
        // becomes a procedure object. That is also why the procedures marker is the one used in
        // the query.
        functions.SetDefaultObjectClass(&TvxMetadataProcedure::StaticClass());
        functions.SetSystemSchemaNamesStr(BothCases(ASystemSchemas));
        functions.SetTrimSpaces(true);
        functions.SetTrimQuotes(true);
        LoadObjects(functions, ACatalog, AFilter, ADatabase);
    } catch (const EAssertionFailed &) {
        // Assertion failures are caught first and passed on, so the general handler below cannot
        // swallow them.
        throw;
    } catch (const std::exception &e) {
    // An error that this call does not throw again ends here, and the load goes on without table
    // functions.
    RethrowIfConnectionLost(e);
    }
}

} // namespace

// Probes the server with a one-row select from SYSIBM.SYSDUMMY1, a table DB2 provides for this
// use. When the provider cannot execute SQL the answer stays open instead of negative, because
// nothing was asked.
TvxSyntaxSupportConectedServer DB2IsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    return Runs(AProvider, AConnection, QStringLiteral("select USER as USER_NAME from SYSIBM.SYSDUMMY1")) ? scsSupport
                                                                                                        : scsNotSupport;
}

// Asks the server for the name of the current database. The caller owns the result. Null stands
// for three cases alike: no provider, no text in the answer, or a query that failed without being
// thrown again, so callers must be ready for it.
TSQLQualifiedName *DB2GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return nullptr;
    try {
        auto text =
            FirstText(provider, AConnection, QStringLiteral("select CURRENT_SERVER as CATALOG_NAME from SYSIBM.SYSDUMMY1"));
        return text ? OnePartName(ASQLContext, *text, false) : nullptr;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return nullptr;
    }
}

// Appends the current SQLID as the default schema. False means nothing was appended. Unlike
// DB2GetDefaultDatabaseName there is no try block here, so a failing query reaches the caller as
// an exception.
bool DB2GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                              TSQLIdentifiersCollection *ASchemas)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    auto text = FirstText(provider, AConnection, QStringLiteral("select CURRENT SQLID as DEF_SCHEMA from SYSIBM.SYSDUMMY1"));
    if (!text)
        return false;
    // The name is trimmed before it becomes an identifier, as padding would otherwise be part of
    // the name and spoil later comparisons.
    AppendIdentifier(ASchemas, text->trimmed(), SyntaxCaseSensitive(ASQLContext));
    return true;
}

// Loads tables, views and aliases from sysibm.systables, then table functions. The first step
// decides the result: if it fails, the second is not tried, and once it has succeeded the second
// cannot turn the result into false.
bool DB2LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                            TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    const QString p = Prefix(ASQLContext, AConnection, ADatabase);
    TObjectsQuery objects(ASQLContext, AConnection);
    objects.Query = QStringLiteral("select * from   (select     cast(creator as varchar(254)) as TABLE_SCHEMA,     "
                                   "cast(name as varchar(254)) as TABLE_NAME,     cast(type as char(1)) as TABLE_TYPE,  "
                                   "   cast(base_schema as varchar(254)) as REF_TABLE_SCHEMA,     cast(base_name as "
                                   "varchar(254)) as REF_TABLE_NAME    from ") +
                    p + QStringLiteral("sysibm.systables) as q ") + ObjectsTail();
    SetObjectColumns(objects, kDB2SystemSchemas);
    if (!LoadObjects(objects, ACatalog, AFilter, ADatabase))
        return false;
    LoadTableFunctions(ASQLContext, AConnection, ACatalog, ADatabase, AFilter, QStringLiteral("sysibm.sysroutines"),
                       kDB2SystemSchemas);
    return true;
}

// The QSYS2 counterpart of DB2LoadMetadataObjects. It first looks at which description column the
// server offers, because naming a missing column would make the whole object query fail. The
// schema is read from dbname here, not from creator.
bool DB2LoadMetadataObjectsQSys2(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    const QString p = Prefix(ASQLContext, AConnection, ADatabase);
    QString description;
    {
        auto probe = provider->ExecSQLDatasetUR(AConnection, QStringLiteral("select * from ") + p +
                                                                 QStringLiteral("qsys2.systables"),
                                                nullptr);
        // LABEL wins when both columns exist. If neither is found, or no dataset comes back,
        // description stays empty and the column is left out of the select. The text ends with a
        // comma because it is put between two other columns.
        if (probe && probe->FindField(QStringLiteral("LABEL")))
            description = QStringLiteral(" cast(label as varchar(254)) as DESCRIPTION, ");
        else if (probe && probe->FindField(QStringLiteral("TABLE_TEXT")))
            description = QStringLiteral(" cast(table_text as varchar(254)) as DESCRIPTION, ");
    }
    // The two schemas of this catalog are put before the seven common ones. These nine names
    // become eighteen once SetObjectColumns has added the capitals.
    const QStringList systemSchemas = QStringList({QStringLiteral("qsys"), QStringLiteral("qsys2")}) + kDB2SystemSchemas;
    TObjectsQuery objects(ASQLContext, AConnection);
    objects.Query = QStringLiteral("select * from   (select     cast(dbname as varchar(254)) as TABLE_SCHEMA,     "
                                   "cast(name as varchar(254)) as TABLE_NAME, ") +
                    description + QStringLiteral("    cast(type as char(1)) as TABLE_TYPE, ") +
                    QStringLiteral("    cast(base_table_schema as varchar(254)) as REF_TABLE_SCHEMA, ") +
                    QStringLiteral("    cast(base_table_name as varchar(254)) as REF_TABLE_NAME ") +
                    QStringLiteral("   from ") + p + QStringLiteral("qsys2.systables) as q ") + ObjectsTail();
    SetObjectColumns(objects, systemSchemas);
    // The description field is bound only when the select really contains it, so the fetcher is
    // not pointed at a column that is absent from the result.
    if (!description.isEmpty())
        objects.LongDescriptionFieldName = QStringLiteral("DESCRIPTION");
    if (!LoadObjects(objects, ACatalog, AFilter, ADatabase))
        return false;
    LoadTableFunctions(ASQLContext, AConnection, ACatalog, ADatabase, AFilter, QStringLiteral("qsys2.sysroutines"),
                       systemSchemas);
    return true;
}

bool DB2LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TRelationsQuery relations(ASQLContext, AConnection);
    // A row is dropped only when schema, table and column are equal on both sides, that is, when a
    // column refers to itself. A table that refers to itself through another column, such as
    // EMP.MGR to EMP.ID, is kept because the column names differ. Sorting by key_seq last puts the
    // column pairs in key order.
    relations.Query = QStringLiteral("select * from ") + Prefix(ASQLContext, AConnection, ADatabase) +
                      QStringLiteral("sysibm.sqlforeignkeys ") +
                      QStringLiteral("where pktable_schem<>fktable_schem or pktable_name<>fktable_name or "
                                     "pkcolumn_name<>fkcolumn_name ") +
                      QStringLiteral("order by pktable_schem, pktable_name, fktable_schem, fktable_name, key_seq ") +
                      QStringLiteral("for fetch only");
    // The empty strings fill the slots in front of the two schema columns, for which this query
    // binds no column.
    SetRelationColumns(relations, QString(), QStringLiteral("PKTABLE_SCHEM"), QStringLiteral("PKTABLE_NAME"),
                       QStringLiteral("PKCOLUMN_NAME"), QString(), QStringLiteral("FKTABLE_SCHEM"),
                       QStringLiteral("FKTABLE_NAME"), QStringLiteral("FKCOLUMN_NAME"), QStringLiteral("KEY_SEQ"));
    relations.SetTrimSpaces(true);
    relations.SetTrimQuotes(true);
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

bool DB2GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                       TSQLQualifiedName *ADatabase)
{
    // Schemas are listed only when no database is named. The query below carries no database
    // prefix, so for a named database it would answer for the wrong one.
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    TIdentifiersQuery schemas(ASQLContext, AConnection);
    schemas.Query = QStringLiteral("select SCHEMANAME as NAME from SYSCAT.SCHEMATA order by NAME");
    schemas.NameFieldName = QStringLiteral("NAME");
    schemas.SetTrimSpaces(true);
    schemas.SetTrimQuotes(true);
    return LoadIdentifiers(schemas, ASchemas);
}

// Builds the column query for one table as a union of two selects. One takes types that have a
// schema of their own and writes them as "SCHEMA"."TYPE"; the other takes built-in types and
// writes the bare name. The two conditions exclude each other, so a column appears in one half
// only. Both halves must keep the same ten columns in the same order for the union to be valid.
QString DB2FieldsQuery(const QString &ASchema, const QString &AName, bool AUseQsys2)
{
    // The names go into string literals: a quote in a name is doubled, so
    // the name stays a value and never becomes SQL.
    QString schema = ASchema;
    schema.replace(QLatin1Char('\''), QLatin1String("''"));
    QString name = AName;
    name.replace(QLatin1Char('\''), QLatin1String("''"));
    // Here the halves are split by whether the trimmed typeschema is SYSIBM. A type MONEY in
    // schema APP comes out as "APP"."MONEY", while a SYSIBM type INTEGER stays INTEGER.
    if (!AUseQsys2)
        return QStringLiteral("select   colno, name, '\"' || trim(typeschema) || '\"' || '.' || '\"' || typename || '\"' "
                              "as coltype,   length, scale, nulls, keyseq, identity, generated, remarks from "
                              "sysibm.syscolumns where tbcreator='") +
               schema + QStringLiteral("' and") + QStringLiteral(" tbname='") + name + QStringLiteral("' ") +
               QStringLiteral(" and HIDDEN<>'S' and trim(typeschema)<>'SYSIBM' ") + QStringLiteral("union ") +
               QStringLiteral("select ") +
               QStringLiteral("  colno, name, typename as coltype, length, scale, nulls, keyseq, identity, ") +
               QStringLiteral("  generated, remarks ") + QStringLiteral("from sysibm.syscolumns ") +
               QStringLiteral("where tbcreator='") + schema + QStringLiteral("' and") + QStringLiteral(" tbname='") +
               name + QStringLiteral("' ") + QStringLiteral(" and HIDDEN<>'S' and trim(typeschema)='SYSIBM' ") +
               QStringLiteral("order by colno FOR FETCH ONLY");
    // This text follows LEFT OUTER JOIN in the second half. The first half spells out the same
    // join by itself, so a change to the join condition has to be made in both places.
    const QString join = QStringLiteral(
        " SYSIBM.SQLSTATS KF On SC.TABLE_SCHEMA = KF.TABLE_SCHEM And SC.TABLE_NAME = KF.TABLE_NAME And "
        "SC.COLUMN_NAME = KF.COLUMN_NAME ");
    // In this catalog a blank or null TYPESCHEMA marks the second half. Null needs its own test
    // there, since a comparison with null is not true and the first half drops such rows. The
    // outer join keeps columns that have no row in SQLSTATS, and a label text is preferred to the
    // remarks when it is not null.
    return QStringLiteral("select  SC.colno, name, '\"' || trim(typeschema) || '\"' || '.' || '\"' || typename || '\"' "
                          "as coltype,  length, scale, nulls, CARDINALITY AS keyseq, identity, generated, "
                          "coalesce(labeltext, remarks) as remarks from QSYS2.syscolumns SC LEFT OUTER JOIN SYSIBM.SQLSTATS "
                          "KF On SC.TABLE_SCHEMA = KF.TABLE_SCHEM And SC.TABLE_NAME = KF.TABLE_NAME And SC.COLUMN_NAME "
                          "= KF.COLUMN_NAME where dbname='") +
           schema + QStringLiteral("' and") + QStringLiteral(" tbname='") + name + QStringLiteral("' ") +
           QStringLiteral(" AND TYPESCHEMA<>' ' ") + QStringLiteral("union ") + QStringLiteral("select ") +
           QStringLiteral(" SC.colno, name, coltype, ") +
           QStringLiteral(" length, scale, nulls, CARDINALITY AS keyseq, identity, generated, coalesce(labeltext, "
                          "remarks) as remarks ") +
           QStringLiteral("from QSYS2.syscolumns SC LEFT OUTER JOIN") + join + QStringLiteral("where dbname='") +
           schema + QStringLiteral("' and") + QStringLiteral(" tbname='") + name + QStringLiteral("' ") +
           QStringLiteral(" AND (TYPESCHEMA IS NULL OR TYPESCHEMA=' ') ") + QStringLiteral("order by colno");
}

// Fills the field list of one object. There is no error handling and no result, so a failing query
// reaches the caller as an exception. The field names are in capitals because DB2 folds the
// unquoted names and aliases of the query to capitals.
void DB2LoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                            bool AUseQsys2)
{
    TvxMetadataFieldsFetcherFromQuery fields(ASQLContext, AConnection);
    fields.Query = DB2FieldsQuery(ObjectSchemaText(AObject), ObjectNameText(AObject), AUseQsys2);
    fields.NameFieldName = QStringLiteral("NAME");
    fields.ServerTypeFieldName = QStringLiteral("COLTYPE");
    fields.SizeFieldName = QStringLiteral("LENGTH");
    fields.ScaleFieldName = QStringLiteral("SCALE");
    fields.NullableFieldName = QStringLiteral("NULLS");
    fields.NullableValue = QStringLiteral("Y");
    fields.PrimaryFieldName = QStringLiteral("KEYSEQ");
    // Only the value A, generated always, makes a field read-only. Columns with another code in
    // GENERATED, such as those generated by default, are not marked by this rule.
    fields.ReadOnlyFieldName = QStringLiteral("GENERATED");
    fields.ReadOnlyValue = QStringLiteral("A");
    fields.LongDescriptionFieldName = QStringLiteral("REMARKS");
    fields.SetTrimQuotes(true);
    fields.SetTrimSpaces(true);
    fields.LoadFields(AObject->Fields());
}
