#pragma once
// Catalog SQL of every database server the system knows: free functions, one
// family per server, that the dialects' syntax providers and the universal
// dialect's server descriptors call to find out whether the connected server
// is theirs, which version it runs, which database and schemas are current,
// which databases and schemas exist, and to load the server's objects and
// foreign keys into a catalog.
//
// Contract shared by every family:
// - Probes answer scsDontKnow without sending anything when the metadata
//   provider cannot run SQL, and scsNotSupport when their query fails.
// - The other helpers do nothing and answer false (or nil) when the context's
//   metadata provider cannot run SQL.
// - A helper that sets up a fetcher answers false when the fetcher's query
//   cannot be opened; a failure while rows are read reaches the caller.
// - A helper that can read another database than the current one prefixes the
//   catalog views only when the requested database differs from the current
//   one.
// - Every value spliced into a quoted literal has its single quotes doubled;
//   every spliced identifier is written by the dialect's quoting rules.

#include "core/vxBaseSyntaxProvider.h"

#include <QString>

#include <exception>
#include <vector>

class TvxBaseMetadataProvider;
class TvxBaseSQLContext;
class TvxMetadataContainer;
class TvxMetadataFilter;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;
class TSQLIdentifiersCollection;
class QObject;
class TvxMetadataObject;
class TvxMetadataProcedure;

namespace vxcatalog {

// The text as an SQL string literal: in single quotes, inner ones doubled.
QString SqlLiteral(const QString &AText);
// A text literal for MySQL that means the same under every sql_mode: a
// hexadecimal literal of its UTF-8 bytes with the character set introducer.
QString MySqlLiteral(const QString &AText);

// The message of the last catalog query of this thread that could not be
// opened (a helper then answers false); empty when none failed since the
// last ClearCatalogError. Callers that fall back to another way of loading
// report it when no way works, instead of a vague "not supported".
QString CatalogError();
void ClearCatalogError();
void SetCatalogError(const std::exception &AError);

// The version-text scanner: Skip steps over characters that are not decimal
// digits, Read collects the following run of digits.
class TVersionTextScanner
{
public:
    explicit TVersionTextScanner(const QString &AText) : fText(AText) {}
    void Skip();
    QString Read();

private:
    QString fText;
    int fPos = 0;
};

} // namespace vxcatalog

// ---------------------------------------------------------------------------
// SQL-92 information schema

TSQLQualifiedName *SQL92GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool SQL92LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool SQL92LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The columns of one table or view from INFORMATION_SCHEMA.COLUMNS with the
// columns of its primary key; the views of the object's database when it
// has one. Failures of the query reach the caller.
void SQL92LoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject);
// The text of that query.
QString SQL92FieldsForObjectSQL(TvxMetadataObject *AObject);

// ---------------------------------------------------------------------------
// PostgreSQL and Redshift

TvxSyntaxSupportConectedServer PgSQLIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
TvxSyntaxSupportConectedServer RedshiftIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection);
bool PgSQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList);
TSQLQualifiedName *PgSQLGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool PgSQLGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLIdentifiersCollection *ASchemas);
bool PgSQLGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                         TSQLQualifiedName *ADatabase);
bool PgSQLLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// Columns of a table or view with their server types, sizes, keys and
// nullability (the driver adds its own description afterwards).
bool PgSQLLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject);
bool PgSQLLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The fields of every table and view of the catalog whose fields are not
// loaded, in one query for the whole database (the same columns as
// PgSQLLoadFieldsForObject); false for another database than the current
// one. Failures reach the caller.
bool PgSQLLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);

// ---------------------------------------------------------------------------
// MySQL

TvxSyntaxSupportConectedServer MySQLIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
// Major * 10000 + minor and patch read as two-digit fractions; raises
// "<text> is invalid version value" for a text without digits.
int MySQLParseServerVersion(const QString &AText);
int MySQLDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
bool CalcMySqlAnsiQuotes(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
// Whether the session's sql_mode holds NO_BACKSLASH_ESCAPES (backslashes in
// strings are ordinary characters); false when @@sql_mode cannot be read.
// A lost connection reaches the caller.
bool MySQLNoBackslashEscapes(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
TSQLQualifiedName *MySQLGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool MySQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList);
bool MySQLLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool MySQLLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject);
// The fields of the catalog's tables and views whose fields are not loaded,
// one query per database that holds such objects. Failures reach the caller.
bool MySQLLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool MySQLLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);

// ---------------------------------------------------------------------------
// InterBase and Firebird

TvxSyntaxSupportConectedServer InterbaseIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                 QObject *AConnection);
TvxSyntaxSupportConectedServer FirebirdIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection);
// 20, 25, 30 or 40; raises "<text> is invalid version value" without digits.
int FirebirdParseServerVersion(const QString &AText);
int FirebirdDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection = nullptr);
bool InterbaseLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                  TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool FirebirdLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool FirebirdLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject);
// The fields of the catalog's tables and views whose fields are not loaded,
// in one query. Failures reach the caller.
bool FirebirdLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                  TvxMetadataFilter *AFilter);
bool InterbaseLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                    TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                    TvxMetadataFilter *AFilter);
bool FirebirdLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                   TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                   TvxMetadataFilter *AFilter);

// ---------------------------------------------------------------------------
// SQLite

TvxSyntaxSupportConectedServer SQLiteIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                              QObject *AConnection);
TSQLQualifiedName *SQLiteGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool SQLiteGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList);
bool SQLiteLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject);
// The fields of every user table and view of the catalog whose field list is
// not loaded, one statement for the tables and one for the views of each
// database: the same rows as SQLiteLoadFieldsForObject gives each of them.
// Virtual tables, objects the server does not list and the objects of a
// statement that fails are left as they were (not loaded).
void SQLiteLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog);
bool SQLiteLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The foreign keys of one table (its foreign-key list); a key that names no
// columns of the table it references pairs its columns with that table's
// primary-key columns by position. False when the list cannot be read.
bool SQLiteLoadTableRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TvxMetadataObject *ATable);
// The foreign keys of these tables, as SQLiteLoadTableRelations loads each,
// in one statement for each database: its tables in the order of its master
// table. Where that statement fails, table by table.
void SQLiteLoadRelationsOfTables(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 const std::vector<TvxMetadataObject *> &ATables);

// ---------------------------------------------------------------------------
// MS SQL Server and Sybase

TvxSyntaxSupportConectedServer MSSQLIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
// The major version, 7 to 16 (14 when it cannot be read).
int MSSQLDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
TSQLQualifiedName *MSSQLGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool MSSQLGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLIdentifiersCollection *ASchemas);
bool MSSQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList);
// The databases of a linked server (version 9 on); without a server name the
// databases of the connected one.
bool MSSQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList,
                           TSQLQualifiedName *AServer);
// The linked servers (version 9 on).
bool MSSQLGetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList);
// The schemas of the current database, of another one, or of a database on a
// linked server (a name of two parts, the database first).
bool MSSQLGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                         TSQLQualifiedName *ADatabase);
bool MSSQLLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool MSSQLLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The columns of a table or view: the statement for servers before 2005
// (sysobjects, syscolumns ...) or from 2005 on (sys.objects, sys.all_columns
// ...), every catalog table prefixed with ADatabasePrefix ("[db]." or "."),
// with the parameters :ObjectName and :ObjectSchema.
QString MSSQLFieldsForObjectSQL(bool ASince2005, const QString &ADatabasePrefix);
// Loads them into the object's field list; false when the statement fails.
bool MSSQLLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                              bool ASince2005);
// The CLR aggregates of a database (2005 on): SCHEMA_NAME, OBJECT_NAME and the
// return type; the catalog views prefixed with ADatabasePrefix.
QString MSSQLCustomAggregatesSQL(const QString &ADatabasePrefix);

bool SybaseIsAnywhere(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
bool SybaseIsEnterprise(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
TvxSyntaxSupportConectedServer SybaseIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
TSQLQualifiedName *SybaseGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool SybaseGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                 TSQLIdentifiersCollection *ASchemas);
// SQL Anywhere: the current user, then "dbo".
bool SybaseAnywhereGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                         TSQLIdentifiersCollection *ASchemas);
bool SybaseGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                          TSQLQualifiedName *ADatabase);
bool SybaseGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList);
bool SybaseLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// SQL Anywhere's objects from sys.systab, and from sys.systable of older
// catalogs.
bool SybaseAnywhereLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                       TvxMetadataFilter *AFilter);
bool SybaseAnywhereOldLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                          TvxMetadataFilter *AFilter);
bool SybaseLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The columns of a table or view. SQL Anywhere: sys.syscolumns by the
// parameters :ObjectSchema and :ObjectName. Adaptive Server Enterprise:
// dbo.syscolumns with the type names of systypes and sysxtypes, every catalog
// table prefixed with ADatabasePrefix ("db." or empty), for object_id of the
// parameter :ObjectFullName (schema.object, the database prefix before it).
// Names are bound as parameters, never spliced into the text.
QString SybaseFieldsForObjectSQL(bool AAnywhere, const QString &ADatabasePrefix);
// Loads them into the object's field list; false when the statement fails.
bool SybaseLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                               bool AAnywhere);

// ---------------------------------------------------------------------------
// Oracle ("databases" are database links)

TvxSyntaxSupportConectedServer OracleIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                              QObject *AConnection);
// 7 to 19 (18 when it cannot be read).
int OracleDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
bool OracleGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                 TSQLIdentifiersCollection *ASchemas);
bool OracleGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                          TSQLQualifiedName *ADatabase);
bool OracleLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool OracleLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The columns of a table or view from ALL_TAB_COLUMNS with their key positions
// and comments; AName and ASchema as the server writes them. The query runs
// with the two names as parameters, and once more with them as quoted
// literals when the driver refuses the parameters. False when nothing loads.
bool OracleLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                               const QString &AName, const QString &ASchema);
// The statement of OracleLoadFieldsForObject: with ":ObjectName" and
// ":ObjectSchema" parameters when AInline is false, else with the names as
// quoted literals.
QString OracleFieldsForObjectSQL(const QString &AName, const QString &ASchema, bool AInline);
// A procedure's input parameters (ALL_ARGUMENTS, IN only, by position) into
// its parameter list, names only. The names are bound as ":ObjectName" and
// ":ObjectSchema"; where the server does not take the parameters, the query
// runs again with them inline as quoted literals. False when neither runs.
bool OracleLoadParamsForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TvxMetadataProcedure *AProcedure, const QString &AName, const QString &ASchema);
// The fields a table function returns: the attributes of the object types
// of its result (ALL_ARGUMENTS without an argument name, then
// ALL_TYPE_ATTRS of each type by attribute number), up to the first type
// that gives fields. Names bound, or inline as above. False when no query
// runs.
bool OracleLoadFieldsForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TvxMetadataProcedure *AProcedure, const QString &AName, const QString &ASchema);
// The statements of both: with bound names, or with the quoted texts inline.
QString OracleProcedureParamsSQL(const QString &AName, const QString &ASchema, bool AInline);
QString OracleProcedureResultTypesSQL(const QString &AName, const QString &ASchema, bool AInline);
QString OracleTypeAttributesSQL(const QString &AOwner, const QString &AType, bool AInline);

// ---------------------------------------------------------------------------
// DB2

TvxSyntaxSupportConectedServer DB2IsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
TSQLQualifiedName *DB2GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool DB2GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                              TSQLIdentifiersCollection *ASchemas);
bool DB2GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                       TSQLQualifiedName *ADatabase);
bool DB2LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                            TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool DB2LoadMetadataObjectsQSys2(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
bool DB2LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The field query of one object: SYSIBM.SYSCOLUMNS, or QSYS2.SYSCOLUMNS with
// the key columns of SYSIBM.SQLSTATS when AUseQsys2. Columns NAME, COLTYPE
// ("schema"."type" for user-defined types), LENGTH, SCALE, NULLS ('Y'),
// KEYSEQ, IDENTITY, GENERATED ('A': always) and REMARKS. The schema and name
// are written as string literals (quotes doubled).
QString DB2FieldsQuery(const QString &ASchema, const QString &AName, bool AUseQsys2);
// Loads an object's fields with DB2FieldsQuery (names without quotes).
void DB2LoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                            bool AUseQsys2);

// ---------------------------------------------------------------------------
// MS Access and Informix

TvxSyntaxSupportConectedServer MSAccessIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection);
TvxSyntaxSupportConectedServer InformixIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection);
// 8 to 11 (11 when it cannot be read).
int InformixDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
bool CalcInformixSupportQuotedIdentifiers(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
TSQLQualifiedName *InformixGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
bool InformixGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList);
bool InformixGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                            TSQLQualifiedName *ADatabase);
bool InformixLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter);
// The relation query for the "database:" prefix (empty for the current one).
QString InformixRelationsQuery(const QString &APrefix);
bool InformixLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                   TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                   TvxMetadataFilter *AFilter);
// The columns query of one object: owner and name go into string literals
// with their quotes doubled; APrefix is "database:" or empty.
QString InformixFieldsForObjectSQL(const QString &AOwner, const QString &AName, const QString &APrefix);
// The type name of a SYSCOLUMNS.COLTYPE (its low byte: 0 "Char" ... 21
// "List", empty for any other), and whether the column is NOT NULL (bit 256).
QString InformixColumnTypeName(int AColType);
bool InformixColumnNotNull(int AColType);
// Loads an object's fields with InformixFieldsForObjectSQL.
void InformixLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject);
