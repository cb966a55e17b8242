// The name lists of a Qt Sql connection: Qt's own lists where it has them
// (tables and views of SQLite, Firebird and ODBC; primary indexes of SQLite
// and ODBC), catalog SQL of each driver elsewhere. Names are bound as
// parameters, never written into the SQL text.

#include "platform/SqlDataSet.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vxplatform {

namespace {

// Decides by the characters alone whether a name can be written without quotes: ORDER_1 and tab$x
// can, while 1ST, "my table" and an empty name can't.
bool isPlainIdentifier(const QString &AName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return plain.match(AName).hasMatch();
}

QString quoteIfNeeded(const QString &AName, QChar AQuote)
{
    if (isPlainIdentifier(AName))
        return AName;
    // Quotes inside the name are doubled before the outer pair is added, so the outer pair isn't
    // doubled too. With a double quote as AQuote, a"b becomes "a""b".
    QString doubled = AName;
    doubled.replace(AQuote, QString(2, AQuote));
    return AQuote + doubled + AQuote;
}

// Whether ANAME matches a LIKE pattern (empty: every name).
bool likeMatch(const QString &AName, const QString &APattern)
{
    // An empty pattern must be caught here: as an anchored expression it would match an empty name
    // and nothing else.
    if (APattern.isEmpty() || APattern == QLatin1String("%"))
        return true;
    // The pattern is translated character by character: % becomes .*, _ becomes a dot, and the
    // rest is escaped so that it stands for itself. T_1.% thus becomes T.1\..* and matches TA1.x
    // but not TA1x. A backslash is an ordinary character here, not an escape.
    QString re;
    for (const QChar c : APattern) {
        if (c == QLatin1Char('%'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the pattern cover the whole name, as LIKE does; without it, A% would also
    // match BA. The comparison respects letter case.
    return QRegularExpression(QRegularExpression::anchoredPattern(re)).match(AName).hasMatch();
}

// In SQL, like '' matches just empty strings, so an empty pattern is turned into % before it is
// bound.
QString orAll(const QString &APattern)
{
    return APattern.isEmpty() ? QStringLiteral("%") : APattern;
}

// The rows of a query with positional parameters; raises on failure.
QList<QStringList> select(const QSqlDatabase &ADb, const QString &ASQL, const QVariantList &AParams = {})
{
    // Runs one catalog query and returns its rows as text. The values are bound in list order, so
    // AParams must follow the order of the question marks in ASQL, and a value used twice has to
    // be given twice.
    QSqlQuery q(ADb);
    // Must be set before exec(). The rows are read once from first to last, so the driver needn't
    // keep them for moving back.
    q.setForwardOnly(true);
    if (!q.prepare(ASQL))
        throw EDatabaseError(q.lastError().text().trimmed());
    for (const QVariant &p : AParams)
        q.addBindValue(p);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text().trimmed());
    QList<QStringList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QStringList row;
        // Firebird pads the names in its system tables with blanks, which would otherwise spoil
        // comparing and quoting. A null becomes an empty string.
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i).toString().trimmed());
        rows.append(row);
    }
    return rows;
}

QStringList column(const QList<QStringList> &ARows, int AIndex = 0)
{
    // Takes one column out of the rows. value() gives an empty string where a row is too short, so
    // each row still yields one entry.
    QStringList result;
    for (const QStringList &row : ARows)
        result.append(row.value(AIndex));
    return result;
}

// Turns a yes/no system flag into the scope bit that callers test against their AScopes mask.
int scopeOf(bool ASystem)
{
    return ASystem ? TSqlConnection::osSystem : TSqlConnection::osMy;
}

// Rows of (schema, name, system flag "1"/"0") of the scopes asked for.
QStringList postgresNames(const QList<QStringList> &ARows, int AScopes, bool AFullName)
{
    // A full name has each part quoted on its own, so schema public and table "my tab" give
    // public."my tab". Without AFullName the bare name comes back unquoted: my tab. The row order
    // of the query is kept.
    QStringList names;
    for (const QStringList &row : ARows)
        if (AScopes & scopeOf(row[2] == QLatin1String("1")))
            names.append(AFullName ? quoteIfNeeded(row[0], QLatin1Char('"')) + QLatin1Char('.') +
                                         quoteIfNeeded(row[1], QLatin1Char('"'))
                                   : row[1]);
    return names;
}

// On MySQL, being a system object is decided per database: what lies in one of these counts as
// system. Letter case is ignored.
bool isMySQLSystemDatabase(const QString &AName)
{
    static const QStringList system = {QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                       QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return system.contains(AName, Qt::CaseInsensitive);
}

} // namespace

QStringList TSqlConnection::GetCatalogNames(const QString &APattern)
{
    Open();
    const QSqlDatabase db = Database();
    // Templates and databases that accept no connections are left out.
    if (fDriverName == QLatin1String("QPSQL"))
        return column(select(db,
                             QStringLiteral("select datname from pg_catalog.pg_database where datallowconn and not "
                                            "datistemplate and datname like ? order by 1"),
                             {orAll(APattern)}));
    if (fDriverName == QLatin1String("QMYSQL"))
        return column(select(db,
                             QStringLiteral("select schema_name from information_schema.schemata where schema_name "
                                            "like ? order by 1"),
                             {orAll(APattern)}));
    if (fDriverName == QLatin1String("QSQLITE")) {
        QStringList names;
        for (const QStringList &row : select(db, QStringLiteral("pragma database_list")))
            if (row.value(1) != QLatin1String("temp") && likeMatch(row.value(1), APattern))
                names.append(row.value(1));
        return names;
    }
    return {};
}

QStringList TSqlConnection::GetSchemaNames(const QString &ACatalog, const QString &APattern)
{
    Open();
    Q_UNUSED(ACatalog);  // PostgreSQL lists the schemas of the current database only
    if (fDriverName != QLatin1String("QPSQL"))
        return {};
    // The backslash makes the underscore literal, since a bare _ in LIKE stands for any character.
    // The two exclusions hide PostgreSQL's internal schemas for toast and temporary tables, even
    // when APattern matches them.
    return column(select(Database(),
                         QStringLiteral("select nspname from pg_catalog.pg_namespace where nspname like ? and "
                                        "nspname not like 'pg\\_toast%' and nspname not like 'pg\\_temp\\_%' "
                                        "order by 1"),
                         {orAll(APattern)}));
}

// Builds the list in one of three ways: from pg_class, from information_schema on MySQL, or from
// Qt's own lists. AKinds and AScopes are bit masks, and an object must pass both. AFullName
// matters for PostgreSQL alone; the other branches return the bare name, quoted where needed.
QStringList TSqlConnection::GetTableNames(const QString &ACatalog, const QString &ASchema, const QString &APattern,
                                          int AScopes, int AKinds, bool AFullName)
{
    Open();
    const QSqlDatabase db = Database();
    QStringList names;
    if (fDriverName == QLatin1String("QPSQL")) {
        // The letters are PostgreSQL's relkind codes: ordinary, partitioned and foreign tables,
        // then views and materialized views. They are fixed literals carrying their own quotes, so
        // they can go into the SQL text, unlike names, which are bound.
        QStringList relkinds;
        if (AKinds & (tkTable | tkLocalTable))
            relkinds << QStringLiteral("'r'") << QStringLiteral("'p'") << QStringLiteral("'f'");
        if (AKinds & tkView)
            relkinds << QStringLiteral("'v'") << QStringLiteral("'m'");
        // With no kind asked for, the query would contain "in ()", which is a syntax error.
        if (relkinds.isEmpty())
            return {};
        // An empty ASchema lists all schemas but the temporary ones. The third column is the
        // system flag that postgresNames reads. arg() fills in just %1; the other percent signs
        // have no digit after them and stay as they are.
        const QList<QStringList> rows = select(
            db,
            QStringLiteral("select n.nspname, c.relname, case when n.nspname in ('pg_catalog', 'information_schema') "
                           "or n.nspname like 'pg\\_toast%' then 1 else 0 end from pg_catalog.pg_class c join "
                           "pg_catalog.pg_namespace n on n.oid = c.relnamespace where c.relkind in (%1) and "
                           "n.nspname like ? and c.relname like ? and n.nspname not like 'pg\\_temp\\_%' order by 1, 2")
                .arg(relkinds.join(QLatin1Char(','))),
            {orAll(ASchema), orAll(APattern)});
        return postgresNames(rows, AScopes, AFullName);
    }
    if (fDriverName == QLatin1String("QMYSQL")) {
        // nullif turns an empty catalog into null, and coalesce then falls back to the
        // connection's current database.
        const QList<QStringList> rows = select(
            db,
            QStringLiteral("select table_name, table_type from information_schema.tables where table_schema = "
                           "coalesce(nullif(?, ''), database()) and table_name like ? order by 1"),
            {ACatalog, orAll(APattern)});
        // The same fallback as in the query, so that the flag describes the database whose tables
        // were listed. With an empty ACatalog this costs one more query.
        const bool systemDatabase = isMySQLSystemDatabase(ACatalog.isEmpty() ? CurrentCatalog() : ACatalog);
        for (const QStringList &row : rows) {
            const QString type = row[1];
            // MySQL reports BASE TABLE, VIEW or SYSTEM VIEW. The last one is a view by this test
            // and a system object by the SYSTEM prefix below, so it needs both tkView and
            // osSystem.
            const bool view = type.contains(QLatin1String("VIEW"));
            if (!(AKinds & (view ? tkView : (tkTable | tkLocalTable))))
                continue;
            if (AScopes & scopeOf(systemDatabase || type.startsWith(QLatin1String("SYSTEM"))))
                names.append(quoteIfNeeded(row[0], QLatin1Char('`')));
        }
        return names;
    }
    // Qt's own lists: the servers here have no schemas.
    auto add = [&](QSql::TableType AType, bool ASystem) {
        // A scope that wasn't asked for returns before the driver is queried.
        if (!(AScopes & scopeOf(ASystem)))
            return;
        // The list holds names in their quoted form, so the duplicate test has to quote the name
        // first. It keeps a name that Qt reports under two table types from appearing twice.
        for (const QString &name : db.tables(AType))
            if (likeMatch(name, APattern) && !names.contains(quoteIfNeeded(name, QLatin1Char('"'))))
                names.append(quoteIfNeeded(name, QLatin1Char('"')));
    };
    // The calls set the order of the result: tables, views, then system tables. tkTable and
    // tkLocalTable ask for the same lists here.
    if (AKinds & (tkTable | tkLocalTable))
        add(QSql::Tables, false);
    if (AKinds & tkView)
        add(QSql::Views, false);
    if (AKinds & (tkTable | tkLocalTable))
        add(QSql::SystemTables, true);
    return names;
}

QStringList TSqlConnection::GetStoredProcNames(const QString &ACatalog, const QString &ASchema,
                                               const QString &APackage, const QString &APattern, int AScopes,
                                               bool AFullName)
{
    Q_UNUSED(APackage);
    Open();
    const QSqlDatabase db = Database();
    QStringList names;
    if (fDriverName == QLatin1String("QPSQL")) {
        // Overloads share a name, so distinct reduces f(integer) and f(text) to a single f. The
        // prokind test admits functions and procedures and leaves out aggregates and window
        // functions.
        const QList<QStringList> rows = select(
            db,
            QStringLiteral("select distinct n.nspname, p.proname, case when n.nspname in ('pg_catalog', "
                           "'information_schema') then 1 else 0 end from pg_catalog.pg_proc p join "
                           "pg_catalog.pg_namespace n on n.oid = p.pronamespace where p.prokind in ('f', 'p') and "
                           "n.nspname like ? and p.proname like ? order by 1, 2"),
            {orAll(ASchema), orAll(APattern)});
        return postgresNames(rows, AScopes, AFullName);
    }
    if (fDriverName == QLatin1String("QMYSQL")) {
        // All routines of one database share one scope here, so the test can be made once, before
        // the query is run.
        const bool systemDatabase = isMySQLSystemDatabase(ACatalog.isEmpty() ? CurrentCatalog() : ACatalog);
        if (!(AScopes & scopeOf(systemDatabase)))
            return {};
        for (const QString &name :
             column(select(db,
                           QStringLiteral("select routine_name from information_schema.routines where routine_schema "
                                          "= coalesce(nullif(?, ''), database()) and routine_name like ? order by 1"),
                           {ACatalog, orAll(APattern)})))
            names.append(quoteIfNeeded(name, QLatin1Char('`')));
        return names;
    }
    if (fDriverName == QLatin1String("QIBASE")) {
        const QList<QStringList> rows =
            select(db, QStringLiteral("select rdb$procedure_name, coalesce(rdb$system_flag, 0) from rdb$procedures "
                                      "order by 1"));
        // The pattern is applied to the names after select has trimmed them. A system flag other
        // than 0 means a system procedure; a null flag was read as 0 by the query.
        for (const QStringList &row : rows)
            if (likeMatch(row[0], APattern) && (AScopes & scopeOf(row[1] != QLatin1String("0"))))
                names.append(quoteIfNeeded(row[0], QLatin1Char('"')));
        return names;
    }
    return {};
}

// Each driver's query delivers the same six leading columns, which the loop at the end turns into
// TProcParam. Directions are coded 1 for input, 2 for input and output, 3 for output and 4 for a
// function's result. A driver without a branch gives an empty list.
QList<TSqlConnection::TProcParam> TSqlConnection::GetStoredProcParams(const QString &ACatalog, const QString &ASchema,
                                                                     const QString &AName)
{
    Open();
    const QSqlDatabase db = Database();
    // Rows of (name, direction, type name, size, precision, scale).
    QList<QStringList> rows;
    // PostgreSQL fills proallargtypes only when there are arguments other than plain inputs, hence
    // the fallback to proargtypes; the modes are then null and count as 1. The seventh column
    // serves for sorting: 100000 puts the result behind the arguments. Size, precision and scale
    // are reported as 0.
    if (fDriverName == QLatin1String("QPSQL")) {
        // The first routine of that name in the schema (or the first one the
        // search path finds); its arguments, then the result of a function
        // that returns a plain value.
        rows = select(
            db,
            QStringLiteral(
                "with r as (select p.oid, p.prokind, p.proretset, p.prorettype from pg_catalog.pg_proc p join "
                "pg_catalog.pg_namespace n on n.oid = p.pronamespace where p.proname = ? and (n.nspname = ? or (? = '' "
                "and pg_catalog.pg_function_is_visible(p.oid))) order by p.oid limit 1) "
                "select coalesce(a.name, ''), case a.mode when 'b' then 2 when 'o' then 3 when 't' then 3 else 1 end, "
                "pg_catalog.format_type(a.type, null), 0, 0, 0, a.ord from r, lateral (select x.* from "
                "pg_catalog.pg_proc p, unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]), "
                "p.proargmodes::text[], p.proargnames) with ordinality as x(type, mode, name, ord) where p.oid = "
                "r.oid) a "
                "union all select '', 4, pg_catalog.format_type(r.prorettype, null), 0, 0, 0, 100000 from r "
                "where r.prokind = 'f' and not r.proretset and r.prorettype not in ('pg_catalog.void'::regtype, "
                "'pg_catalog.record'::regtype) order by 7"),
            {AName, ASchema, ASchema});
    } else if (fDriverName == QLatin1String("QMYSQL")) {
        // MySQL lists a function's result as the parameter at position 0. The first case gives it
        // direction 4, and the sort key 1000000 moves it from the front to the end, matching the
        // PostgreSQL branch.
        rows = select(
            db,
            QStringLiteral("select coalesce(parameter_name, ''), case when ordinal_position = 0 then 4 when "
                           "parameter_mode = 'INOUT' then 2 when parameter_mode = 'OUT' then 3 else 1 end, "
                           "lower(data_type), coalesce(character_maximum_length, 0), coalesce(numeric_precision, 0), "
                           "coalesce(numeric_scale, 0) from information_schema.parameters where specific_schema = "
                           "coalesce(nullif(?, ''), database()) and specific_name = ? order by case when "
                           "ordinal_position = 0 then 1000000 else ordinal_position end"),
            {ACatalog, AName});
    } else if (fDriverName == QLatin1String("QIBASE")) {
        // Input parameters, then the output ones; the type from the field
        // definition each parameter uses.
        rows = select(
            db,
            QStringLiteral("select pp.rdb$parameter_name, case pp.rdb$parameter_type when 0 then 1 else 3 end, "
                           "case f.rdb$field_type when 7 then 'smallint' when 8 then 'integer' when 16 then 'bigint' "
                           "when 10 then 'float' when 27 then 'double precision' when 12 then 'date' when 13 then "
                           "'time' when 35 then 'timestamp' when 14 then 'char' when 37 then 'varchar' when 261 then "
                           "'blob' when 23 then 'boolean' else 'unknown' end, coalesce(f.rdb$character_length, 0), "
                           "coalesce(f.rdb$field_precision, 0), coalesce(-f.rdb$field_scale, 0), "
                           "coalesce(f.rdb$field_sub_type, 0) from rdb$procedure_parameters pp join rdb$fields f on "
                           "f.rdb$field_name = pp.rdb$field_source where pp.rdb$procedure_name = ? order by "
                           "pp.rdb$parameter_type, pp.rdb$parameter_number"),
            {AName});
        // Exact numerics keep their scale in a sub-type of the integer types.
        for (QStringList &row : rows)
            if (row.value(6) == QLatin1String("1") || row.value(6) == QLatin1String("2"))
                row[2] = row.value(6) == QLatin1String("1") ? QStringLiteral("numeric") : QStringLiteral("decimal");
    }
    QList<TProcParam> params;
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const QStringList &row : std::as_const(rows)) {
        TProcParam param;
        param.Name = row.value(0);
        param.Direction = row.value(1).toInt();
        // Type names are put in lower case whichever driver they come from, so they can be
        // compared in one form.
        param.TypeName = row.value(2).toLower();
        param.Size = row.value(3).toInt();
        param.Precision = row.value(4).toInt();
        param.Scale = row.value(5).toInt();
        params.append(param);
    }
    return params;
}

// Returns the primary key's columns in key order, not table order, and without quotes. A table
// with no primary key gives an empty list.
QStringList TSqlConnection::GetKeyFieldNames(const QString &ACatalog, const QString &ASchema, const QString &ATable,
                                             const QString &APattern)
{
    Open();
    const QSqlDatabase db = Database();
    QStringList names;
    if (fDriverName == QLatin1String("QPSQL")) {
        // indkey holds the column numbers in key order, and the join alone wouldn't keep that
        // order. For a key (b, a) over a table (a, b), indkey is 2 1, and array_position sorts b
        // before a. An empty ASchema takes the table visible on the search path.
        names = column(select(
            db,
            QStringLiteral("select a.attname from pg_catalog.pg_index i join pg_catalog.pg_class c on c.oid = "
                           "i.indrelid join pg_catalog.pg_namespace n on n.oid = c.relnamespace join "
                           "pg_catalog.pg_attribute a on a.attrelid = c.oid and a.attnum = any(i.indkey) where "
                           "i.indisprimary and c.relname = ? and (n.nspname = ? or (? = '' and "
                           "pg_catalog.pg_table_is_visible(c.oid))) order by array_position(i.indkey::int2[], "
                           "a.attnum)"),
            {ATable, ASchema, ASchema}));
    } else if (fDriverName == QLatin1String("QMYSQL")) {
        // MySQL gives every primary key the constraint name PRIMARY, so no constraint has to be
        // looked up first.
        names = column(select(db,
                              QStringLiteral("select column_name from information_schema.key_column_usage where "
                                             "constraint_name = 'PRIMARY' and table_schema = coalesce(nullif(?, ''), "
                                             "database()) and table_name = ? order by ordinal_position"),
                              {ACatalog, ATable}));
    } else if (fDriverName == QLatin1String("QIBASE")) {
        // The table name is compared exactly as Firebird stores it, which is upper case for names
        // created without quotes.
        names = column(select(db,
                              QStringLiteral("select s.rdb$field_name from rdb$relation_constraints rc join "
                                             "rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name where "
                                             "rc.rdb$constraint_type = 'PRIMARY KEY' and rc.rdb$relation_name = ? "
                                             "order by s.rdb$field_position"),
                              {ATable}));
    } else {
        // The remaining drivers go through Qt's primaryIndex. The schema is put before the table
        // for ODBC only and ignored otherwise.
        QString table = ATable;
        if (fDriverName == QLatin1String("QODBC") && !ASchema.isEmpty())
            table = ASchema + QLatin1Char('.') + ATable;
        const QSqlIndex index = db.primaryIndex(table);
        for (int i = 0; i < index.count(); ++i)
            names.append(index.fieldName(i));
    }
    // The pattern is applied here for all drivers alike, so the queries above carry none.
    // Filtering keeps the key order.
    QStringList result;
    for (const QString &name : names)
        if (likeMatch(name, APattern))
            result.append(name);
    return result;
}

// Gives an empty string for drivers without a branch, and on MySQL also when no database is
// selected, where database() is null. GetTableNames and GetStoredProcNames call it with the
// connection already open, so Open() runs again there.
QString TSqlConnection::CurrentCatalog()
{
    Open();
    if (fDriverName == QLatin1String("QPSQL"))
        return column(select(Database(), QStringLiteral("select current_database()"))).value(0);
    if (fDriverName == QLatin1String("QMYSQL"))
        return column(select(Database(), QStringLiteral("select coalesce(database(), '')"))).value(0);
    return QString();
}

QString TSqlConnection::CurrentSchema()
{
    Open();
    // current_schema() is null when the search path names no existing schema; coalesce turns that
    // into an empty string, the same answer other drivers get.
    if (fDriverName == QLatin1String("QPSQL"))
        return column(select(Database(), QStringLiteral("select coalesce(current_schema(), '')"))).value(0);
    return QString();
}

} // namespace vxplatform
