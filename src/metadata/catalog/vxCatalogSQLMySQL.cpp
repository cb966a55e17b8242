// Catalog SQL of MySQL (and MariaDB). MySQL databases play the part of
// schemas: objects are loaded per database, and a connection without a
// current database loads every database.

#include "metadata/catalog/vxCatalogSQLInternal.h"

#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"

using namespace vxcatalog;
using namespace vxplatform;

namespace {

// "show tables": the name is the first column, whatever its name.
class TvxMySQLMetadataObjectFetcherFromQuery : public TGuarded<TvxMetadataObjectFetcherFromQuery>
{
public:
    using TGuarded::TGuarded;

protected:
    // The server heads the column of "show tables" with a name built from the database, such as
    // Tables_in_sales, so it cannot be fixed in advance. The first base call has to come before
    // the dataset is looked at; the second repeats the preparation with NameFieldName set. Without
    // a dataset or columns the name stays as it was.
    void Prepare() override
    {
        TGuarded::Prepare();
        if (fDataset && fDataset->FieldCount() > 0) {
            NameFieldName = fDataset->Fields()[0].FieldName();
            TGuarded::Prepare();
        }
    }
};

// Gives just the quoted literal, not a whole comparison: the callers put "table_schema = " or "= "
// in front of it.
QString SchemaCondition(TSQLQualifiedName *ADatabase)
{
    return MySqlLiteral(PlainText(ADatabase));
}

} // namespace

// The backquoted aliases are MySQL syntax, so a server of another kind is expected to refuse the
// statement, which gives scsNotSupport. A provider that cannot run SQL proves nothing and gives
// scsDontKnow. A session without a current database still passes, as DATABASE() is then NULL and
// the statement runs all the same.
TvxSyntaxSupportConectedServer MySQLIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    return Runs(AProvider, AConnection, QStringLiteral("select DATABASE() as `database`, VERSION() as `version`"))
               ? scsSupport
               : scsNotSupport;
}

int MySQLParseServerVersion(const QString &AText)
{
    TVersionTextScanner scanner(AText);
    scanner.Skip();
    const QString major = scanner.Read();
    // Only the major part is required: a missing minor or patch adds nothing to the number below.
    if (major.isEmpty())
        throw Exception(AText + QStringLiteral(" is invalid version value"));
    scanner.Skip();
    const QString minor = scanner.Read();
    scanner.Skip();
    const QString patch = scanner.Read();
    // The parts are packed into one number that can be compared: 8, 0 and 36 give 80000 + 0 + 36 =
    // 80036. The loaders below test the result against 49999, so major version 5 or later passes.
    int version = major.toInt() * 10000;
    if (!minor.isEmpty())
        version += minor.toInt() * (minor.size() == 1 ? 1000 : 100);
    if (!patch.isEmpty())
        version += patch.toInt() * (patch.size() == 1 ? 10 : 1);
    return version;
}

// The two defaults differ in effect. 0, for a provider that cannot run SQL, keeps callers off
// information_schema; 80012, for a version that cannot be read, lets them use it as on a current
// server.
int MySQLDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!CanExec(AProvider))
        return 0;
    auto text = FirstText(AProvider, AConnection, QStringLiteral("select version()"));
    if (!text || text->isEmpty())
        return 80012;
    try {
        return MySQLParseServerVersion(*text);
    } catch (const EAssertionFailed &) {
        // Handlers are tried in order, so the assertion handler stands before the general one,
        // which turns errors into a default.
        throw;
    } catch (const std::exception &e) {
        // A lost connection has to reach the caller; otherwise it would be reported as version
        // 80012.
        RethrowIfConnectionLost(e);
        return 80012;
    }
}

// Under the ANSI_QUOTES mode a double-quoted text is an identifier, so the statement fails on an
// unknown column and the answer is true; in the default mode it is a string and the statement
// runs. Since failure is the meaningful answer here, a provider that cannot run anything raises an
// exception instead of giving a default.
bool CalcMySqlAnsiQuotes(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!AProvider)
        throw Exception(QStringLiteral("CalcMySqlAnsiQuotes: AMetadataProvider is nil"));
    if (!AProvider->CanExecSQL())
        throw Exception(QStringLiteral("CalcMySqlAnsiQuotes: metadata provider %1 cannot execute queries")
                            .arg(QString::fromLatin1(AProvider->metaObject()->className())));
    return !Runs(AProvider, AConnection, QStringLiteral("select concat(\"traditional string\", 'ansi string')"));
}

bool MySQLNoBackslashEscapes(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!CanExec(AProvider))
        return false;
    try {
        auto mode = FirstText(AProvider, AConnection, QStringLiteral("select @@sql_mode"));
        // The mode is a comma-separated list and an entry must match as a whole:
        // "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES" splits into two entries and gives true. A
        // mode that cannot be read gives false, which is the server's default behaviour.
        return mode && mode->split(QLatin1Char(','))
                           .contains(QStringLiteral("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return false;
    }
}

// The caller owns the returned name; the callers here hold it in a unique_ptr. Null stands for no
// provider, no current database (DATABASE() is then NULL) or a failed query, so it has to be
// checked before use.
TSQLQualifiedName *MySQLGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
    if (!provider)
        return nullptr;
    try {
        // Case sensitive, as the server compares database names on most
        // systems and as the names the catalog queries return are read.
        auto text = FirstText(provider, AConnection, QStringLiteral("select DATABASE()"));
        return text && !text->isEmpty() ? OnePartName(ASQLContext, *text, true) : nullptr;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return nullptr;
    }
}

// The server lists the databases the account may see, its own such as information_schema included,
// so a load of every database covers those too.
bool MySQLGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TNamesQuery names(ASQLContext, AConnection);
    names.Query = QStringLiteral("show databases");
    names.NameFieldName = QStringLiteral("DATABASE");
    return LoadNames(names, AList);
}

// Works on one database at a time. An empty ADatabase is first resolved to the catalog's default
// database or, without one, to each listed database, and the function calls itself with that name.
bool MySQLLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    // A default the catalog already has is kept; the server is asked only when there is none. This
    // must come before the tests below, which rely on the default.
    if (IsQualifiedNameEmpty(ACatalog->DefaultDatabaseName())) {
        std::unique_ptr<TSQLQualifiedName> current(MySQLGetDefaultDatabaseName(ASQLContext, AConnection));
        if (current)
            ACatalog->SetDefaultDatabaseName(current.get());
    }
    if (IsQualifiedNameEmpty(ADatabase)) {
        if (IsQualifiedNameEmpty(ACatalog->DefaultDatabaseName())) {
            TSQLQualifiedNamesList databases(ASQLContext);
            MySQLGetDatabasesList(ASQLContext, AConnection, &databases);
            bool any = false;
            // The call stands on the left of "||" so that it runs for each database; with "any"
            // first, loading would stop after the first success. The result is true when at least
            // one database loaded.
            for (int i = 0; i < databases.Count(); ++i)
                any = MySQLLoadMetadataObjects(ASQLContext, AConnection, ACatalog, databases.Items(i), AFilter) || any;
            return any;
        }
        // The default is known to be non-empty here, so the inner call skips this branch and the
        // recursion goes one level deep.
        return MySQLLoadMetadataObjects(ASQLContext, AConnection, ACatalog, ACatalog->DefaultDatabaseName(), AFilter);
    }
    // information_schema came with MySQL 5.0, hence the limit of 49999; the lookup of the table
    // confirms that it can be used. If either test fails, "show tables" below does the work.
    if (MySQLDoDetectServerVersion(provider, AConnection) > 49999 &&
        ASQLContext->IsTableExists(AConnection, QStringLiteral("information_schema.tables"))) {
        // An exact comparison: "_" and "%" in a database name are not wildcards.
        TObjectsQuery objects(ASQLContext, AConnection);
        objects.Query =
            QStringLiteral("select table_name,table_type from information_schema.tables where table_schema = ") +
            SchemaCondition(ADatabase);
        objects.NameFieldName = QStringLiteral("table_name");
        objects.TypeFieldName = QStringLiteral("table_type");
        objects.TableType = QStringLiteral("BASE TABLE");
        objects.SystemTableType = QStringLiteral("SYSTEM TABLE");
        objects.ViewType = QStringLiteral("VIEW");
        objects.SystemViewType = QStringLiteral("SYSTEM VIEW");
        // Objects of the current database are loaded without a database name, others with theirs.
        // MySQLLoadFieldsForObjects depends on this when it reads an empty database as DATABASE().
        const bool current = ASQLContext->IsQualifiedNamesEqual(ADatabase, ACatalog->DefaultDatabaseName());
        return LoadObjects(objects, ACatalog, AFilter, current ? nullptr : ADatabase);
    }
    // "show tables" gives names without a type, so no type column or type values are set. The
    // database stands here as an identifier, hence ServerText rather than a quoted literal.
    TvxMySQLMetadataObjectFetcherFromQuery objects(ASQLContext, AConnection);
    objects.Query = QStringLiteral("show tables from ") + ServerText(ADatabase);
    return LoadObjects(objects, ACatalog, AFilter, ADatabase);
}

bool MySQLLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    // The provider test comes first, since the other two need it. Servers without key_column_usage
    // give false before any query for keys is made.
    if (!provider || MySQLDoDetectServerVersion(provider, AConnection) <= 49999 ||
        !ASQLContext->IsTableExists(AConnection, QStringLiteral("information_schema.key_column_usage")))
        return false;
    // A named database is compared exactly; only "every database" is a pattern.
    QString condition;
    if (!IsQualifiedNameEmpty(ADatabase))
        condition = QStringLiteral("= ") + SchemaCondition(ADatabase);
    else {
        std::unique_ptr<TSQLQualifiedName> current(MySQLGetDefaultDatabaseName(ASQLContext, AConnection));
        // With no database given and none current, the pattern '%' matches every schema, so the
        // foreign keys of all databases are read at once.
        condition = current ? QStringLiteral("= ") + SchemaCondition(current.get()) : QStringLiteral("like '%'");
    }
    TRelationsQuery relations(ASQLContext, AConnection);
    // Primary and unique keys have no referenced column, so the "is not null" test leaves the
    // foreign keys. The condition is on TABLE_SCHEMA, the referencing side: a key that points into
    // this database from another one is not read. Sorting by constraint name and then ordinal
    // keeps the columns of one key together, even when two keys link the same pair of tables.
    relations.Query = QStringLiteral(
        "select  cast(kcu.REFERENCED_TABLE_SCHEMA as char(255)) as PK_TABLE_DATABASE,  cast(kcu.REFERENCED_TABLE_NAME "
        "as char(255)) as PK_TABLE_NAME,  cast(kcu.REFERENCED_COLUMN_NAME as char(255)) as PK_FIELD_NAME,  "
        "cast(kcu.TABLE_SCHEMA as char(255)) as FK_TABLE_DATABASE,  cast(kcu.TABLE_NAME as char(255)) as "
        "FK_TABLE_NAME,  cast(kcu.COLUMN_NAME as char(255)) as FK_FIELD_NAME,  kcu.ORDINAL_POSITION as ORDINAL from  "
        "INFORMATION_SCHEMA.KEY_COLUMN_USAGE kcu where  (kcu.REFERENCED_COLUMN_NAME is not null)and  "
        "(kcu.TABLE_SCHEMA %1) order by   PK_TABLE_DATABASE,   PK_TABLE_NAME,   FK_TABLE_DATABASE,   FK_TABLE_NAME,   "
        "kcu.CONSTRAINT_NAME,   ORDINAL")
                          .arg(condition);
    // MySQL databases fill the database columns, so both schema columns stay empty.
    SetRelationColumns(relations, QStringLiteral("PK_TABLE_DATABASE"), QString(), QStringLiteral("PK_TABLE_NAME"),
                       QStringLiteral("PK_FIELD_NAME"), QStringLiteral("FK_TABLE_DATABASE"), QString(),
                       QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QStringLiteral("Ordinal"));
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

// An object without a database belongs to the current one, so DATABASE() is written as a function
// call, while a known name goes in as a quoted literal. Columns arrive in table order through
// ordinal_position.
bool MySQLLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)
{
    const QString database = PlainText(AObject->Database());
    return LoadFieldsFromQuery(
        ASQLContext, AConnection, AObject,
        QStringLiteral("select column_name as FIELD_NAME, data_type as FIELD_TYPE, character_maximum_length as "
                       "FIELD_SIZE, numeric_precision as FIELD_PRECISION, numeric_scale as FIELD_SCALE, case when "
                       "is_nullable = 'NO' then 1 else 0 end as NOT_NULL, case when column_key = 'PRI' then 1 else 0 "
                       "end as IS_PK from information_schema.columns where table_schema = ") +
            (database.isEmpty() ? QStringLiteral("DATABASE()") : MySqlLiteral(database)) +
            QStringLiteral(" and table_name = ") + MySqlLiteral(ObjectNameText(AObject)) +
            QStringLiteral(" order by ordinal_position"));
}

// Runs one query per distinct database instead of one per object. Objects in the current database,
// sales, sales and hr, for example, need three queries.
bool MySQLLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *, TvxMetadataFilter *)
{
    if (!SQLProvider(ASQLContext))
        return false;
    // The databases of the objects: those of the current one carry none.
    QStringList databases;
    for (int i = 0; i < ACatalog->Count(); ++i) {
        TvxMetadataObject *object = ACatalog->Items(i);
        // An empty string stands for the current database and takes its own place in the list.
        const QString database = IsQualifiedNameEmpty(object->Database()) ? QString() : PlainText(object->Database());
        if (!databases.contains(database))
            databases.append(database);
    }
    for (const QString &database : databases)
        LoadFieldsSetwise(
            ASQLContext, AConnection, ACatalog,
            QStringLiteral("select table_name as TABLE_NAME, column_name as FIELD_NAME, data_type as FIELD_TYPE, "
                           "character_maximum_length as FIELD_SIZE, numeric_precision as FIELD_PRECISION, "
                           "numeric_scale as FIELD_SCALE, case when is_nullable = 'NO' then 1 else 0 end as NOT_NULL, "
                           "case when column_key = 'PRI' then 1 else 0 end as IS_PK from information_schema.columns "
                           "where table_schema = ") +
                (database.isEmpty() ? QStringLiteral("DATABASE()") : MySqlLiteral(database)) +
                QStringLiteral(" order by table_name, ordinal_position"),
            database);
    // The outcome of the single queries is not reported: true means that a provider was there to
    // ask.
    return true;
}
