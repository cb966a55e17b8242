// Catalog SQL of InterBase and Firebird: the same system tables and SQL; they
// differ in the probe's answer and in Firebird's version detection. Neither
// server has databases or schemas in the catalog's sense.

#include "metadata/catalog/vxCatalogSQLInternal.h"

using namespace vxcatalog;
using namespace vxplatform;

namespace {

// Shared probe of both dialects: it tests whether rdb$relations can be read. Since that table
// exists on both servers, success alone cannot tell them apart, so each caller passes in the
// answer that success should mean for it.
TvxSyntaxSupportConectedServer ProbeRelations(TvxBaseMetadataProvider *AProvider, QObject *AConnection,
                                              TvxSyntaxSupportConectedServer AAnswer)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    return Runs(AProvider, AConnection, QStringLiteral("select * from rdb$relations")) ? AAnswer : scsNotSupport;
}

// Loads tables, views and procedures with one query each. Tables are required: without them the
// result is false and the rest is skipped. Views and procedures are extras, each in its own try
// block, so a failure in one neither discards what is already loaded nor stops the next. A named
// database gives false at once, as there is nothing to look up for it.
bool LoadObjectsFromSystemTables(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    TObjectsQuery tables(ASQLContext, AConnection);
    // Tables and views share rdb$relations. A view has its compiled definition in rdb$view_blr and
    // a table has null there, so this condition and its opposite in the views query divide the
    // rows without overlap.
    tables.Query = QStringLiteral("select rdb$relation_name table_name,rdb$system_flag table_system from rdb$relations "
                                  "where rdb$view_blr is null");
    tables.NameFieldName = QStringLiteral("TABLE_NAME");
    tables.SystemFieldName = QStringLiteral("TABLE_SYSTEM");
    // A row whose flag equals 1 is taken as a system object. The rows are still selected, so the
    // decision is left to the fetcher and not to the SQL.
    tables.SystemFieldValue = 1;
    tables.SetTrimSpaces(true);
    // The select returns no type column, so the class of the objects is fixed for each query. This
    // is why tables and views are not read in a single pass.
    tables.SetDefaultObjectClass(&TvxMetadataTable::StaticClass());
    if (!LoadObjects(tables, ACatalog, AFilter, ADatabase))
        return false;

    try {
        TObjectsQuery views(ASQLContext, AConnection);
        views.Query = QStringLiteral("select rdb$relation_name table_name,rdb$system_flag table_system from "
                                     "rdb$relations where rdb$view_blr is not null");
        views.NameFieldName = QStringLiteral("TABLE_NAME");
        views.SystemFieldName = QStringLiteral("TABLE_SYSTEM");
        views.SystemFieldValue = 1;
        views.SetTrimSpaces(true);
        views.SetDefaultObjectClass(&TvxMetadataView::StaticClass());
        LoadObjects(views, ACatalog, AFilter, ADatabase);
    } catch (const EAssertionFailed &) {
        // Must stand before the general handler, so that a failed assertion is never treated as a
        // missing optional part.
        throw;
    } catch (const std::exception &e) {
    // Whatever is not thrown again here is dropped, and loading goes on with the procedures.
    RethrowIfConnectionLost(e);
    }

    try {
        // A missing RDB$PROCEDURES is a normal case and skips the step without raising an error.
        // The check is inside the try block, so its own failure does not end the load either.
        if (ASQLContext->IsTableExists(AConnection, QStringLiteral("RDB$PROCEDURES"))) {
            TObjectsQuery procedures(ASQLContext, AConnection);
            procedures.Query = QStringLiteral("select RDB$PROCEDURE_NAME as TABLE_NAME from RDB$PROCEDURES");
            procedures.NameFieldName = QStringLiteral("TABLE_NAME");
            procedures.SetTrimSpaces(true);
            procedures.SetDefaultObjectClass(&TvxMetadataProcedure::StaticClass());
            LoadObjects(procedures, ACatalog, AFilter, ADatabase);
        }
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
    RethrowIfConnectionLost(e);
    }
    // Reached as soon as the tables were loaded, whatever became of the views and procedures.
    return true;
}

bool LoadRelationsFromSystemTables(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                   TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                   TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    // Ordered by foreign key, then key position: the rows of one key must
    // follow each other in their order for the relation to be split right.
    TRelationsQuery relations(ASQLContext, AConnection);
    // A foreign key is an index (ct) whose RDB$FOREIGN_KEY names the index of the referenced key
    // (pt). The segments of both are paired by position: for a key (A, B) that refers to (X, Y),
    // position 0 gives A with X and position 1 gives B with Y. Without the position test the join
    // would return all four combinations.
    relations.Query = QStringLiteral(
        "select pt.RDB$RELATION_NAME as PK_TABLE_NAME, pc.RDB$FIELD_NAME as PK_FIELD_NAME, ct.RDB$RELATION_NAME as "
        "FK_TABLE_NAME, cc.RDB$FIELD_NAME as FK_FIELD_NAME, cc.RDB$FIELD_POSITION as ORDINAL from rdb$indices pt, "
        "rdb$index_segments pc, rdb$indices ct, rdb$index_segments cc where pt.RDB$INDEX_NAME=ct.RDB$FOREIGN_KEY and "
        "pc.RDB$INDEX_NAME=pt.RDB$INDEX_NAME and cc.RDB$INDEX_NAME=ct.RDB$INDEX_NAME and "
        "pc.RDB$FIELD_POSITION=cc.RDB$FIELD_POSITION order by ct.RDB$INDEX_NAME, cc.RDB$FIELD_POSITION");
    // The slots for schemas, and those in front of them, stay empty on both sides, because the
    // query has only table and column names to offer.
    SetRelationColumns(relations, QString(), QString(), QStringLiteral("PK_TABLE_NAME"), QStringLiteral("PK_FIELD_NAME"),
                       QString(), QString(), QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"),
                       QStringLiteral("ORDINAL"));
    relations.SetTrimSpaces(true);
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

} // namespace

// Firebird (from 2.1) names its engine in the SYSTEM context; InterBase
// has no such variable.
bool ReportsFirebird(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    try {
        // On a server that does not know rdb$get_context the query itself fails, so an error is an
        // expected answer here and leads to false below.
        auto text = FirstText(AProvider, AConnection,
                              QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"));
        // A null or empty value counts as no answer, so only a real version text identifies
        // Firebird.
        return text && !text->isEmpty();
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return false;
    }
}

// Claims any server with the rdb$ tables unless it reports a Firebird engine version. Together
// with FirebirdIsSupportConnectedServer this settles the choice: a server that reports a version
// gets scsNotSupport here and scsSupport there, while one that reports none gets scsSupport here
// and scsMaybeSupport there.
TvxSyntaxSupportConectedServer InterbaseIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                 QObject *AConnection)
{
    // Both have the same system tables: a server that reports itself as
    // Firebird is left to the Firebird probe.
    const TvxSyntaxSupportConectedServer answer = ProbeRelations(AProvider, AConnection, scsSupport);
    // The version is asked for only after the tables were found, so a foreign server or a provider
    // that cannot execute keeps the answer of the first probe and costs no second query.
    if (answer == scsSupport && ReportsFirebird(AProvider, AConnection))
        return scsNotSupport;
    return answer;
}

// Starts from the weaker answer, since the system tables alone fit InterBase as well, and raises
// it to full support only when the engine version is reported. A Firebird too old to report one
// therefore stays at scsMaybeSupport.
TvxSyntaxSupportConectedServer FirebirdIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection)
{
    const TvxSyntaxSupportConectedServer answer = ProbeRelations(AProvider, AConnection, scsMaybeSupport);
    if (answer == scsMaybeSupport && ReportsFirebird(AProvider, AConnection))
        return scsSupport;
    return answer;
}

// Turns a version text into one of four codes: 20, 25, 30 or 40. The text "2.1.7" gives 20,
// "2.5.9" gives 25, "3.0.4" gives 30, and "5.0.1" gives 40, as later majors share the highest
// code. It throws when no major number can be read.
int FirebirdParseServerVersion(const QString &AText)
{
    TVersionTextScanner scanner(AText);
    // Each Skip moves the scanner on to the next number and has to come before the Read that takes
    // it.
    scanner.Skip();
    const QString major = scanner.Read();
    if (major.isEmpty())
        throw Exception(AText + QStringLiteral(" is invalid version value"));
    scanner.Skip();
    const QString minor = scanner.Read();
    // The minor number matters for major 2 only, so it is converted and checked only there: "3"
    // alone is accepted, while "2" without a minor throws.
    switch (major.toInt()) {
    case 2: {
        bool ok = false;
        const int value = minor.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(minor));
        // Within major 2 the border is minor 5: 0 to 4 give 20, and 5 or more give 25.
        return value < 5 ? 20 : 25;
    }
    case 3:
        return 30;
    default:
        return 40;
    }
}

// Finds the version code of the connected server, with two different fallbacks. When nothing could
// be asked, or the answer is empty, the newest code 40 is assumed. When the query fails, the
// server is taken as too old to know the variable and gets 20.
int FirebirdDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!CanExec(AProvider))
        return 40;
    std::optional<QString> text;
    try {
        text = FirstText(AProvider, AConnection,
                         QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"));
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        // ENGINE_VERSION is available from 2.1 on, so a failing query points to an older server,
        // which has the lowest code.
        return 20;
    }
    if (!text || text->isEmpty())
        return 40;
    // Called outside the try block, so a text that cannot be parsed reaches the caller as an
    // exception and is not mistaken for an old server.
    return FirebirdParseServerVersion(*text);
}

// InterBase and Firebird have separate entry points but share one loader, so a change in
// LoadObjectsFromSystemTables affects both dialects.
bool InterbaseLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                  TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    return LoadObjectsFromSystemTables(ASQLContext, AConnection, ACatalog, ADatabase, AFilter);
}

bool FirebirdLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    return LoadObjectsFromSystemTables(ASQLContext, AConnection, ACatalog, ADatabase, AFilter);
}

// The same holds for relations: both entry points run the one query in
// LoadRelationsFromSystemTables.
bool InterbaseLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                    TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                    TvxMetadataFilter *AFilter)
{
    return LoadRelationsFromSystemTables(ASQLContext, AConnection, ACatalog, ADatabase, AFilter);
}

bool FirebirdLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                   TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                   TvxMetadataFilter *AFilter)
{
    return LoadRelationsFromSystemTables(ASQLContext, AConnection, ACatalog, ADatabase, AFilter);
}

// Reads the columns of one relation, joining each to the rdb$fields row that holds its type. The
// query text largely repeats the one in FirebirdLoadFieldsForObjects, so a change to the type
// mapping must be made in both or the two ways of loading will disagree.
bool FirebirdLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)
{
    // Subtypes 1 and 2 are tested before the storage codes, because NUMERIC and DECIMAL are stored
    // as integers: code 8 with subtype 1 is NUMERIC, not INTEGER. The scale is stored as a
    // negative number, so NUMERIC(9,2) holds -2 and the minus sign gives 2. The null flag of the
    // column comes first, then that of its domain, then 0. Using exists for the primary key avoids
    // extra rows, and a code not in the list gives UNKNOWN.
    return LoadFieldsFromQuery(
        ASQLContext, AConnection, AObject,
        QStringLiteral(
            "select rf.rdb$field_name as FIELD_NAME, case when f.rdb$field_type in (7, 8, 16) and "
            "f.rdb$field_sub_type = 1 then 'NUMERIC' when f.rdb$field_type in (7, 8, 16) and f.rdb$field_sub_type = 2 "
            "then 'DECIMAL' else case f.rdb$field_type when 7 then 'SMALLINT' when 8 then 'INTEGER' when 16 then "
            "'BIGINT' when 10 then 'FLOAT' when 27 then 'DOUBLE PRECISION' when 12 then 'DATE' when 13 then 'TIME' "
            "when 35 then 'TIMESTAMP' when 14 then 'CHAR' when 37 then 'VARCHAR' when 261 then 'BLOB' when 23 then "
            "'BOOLEAN' else 'UNKNOWN' end end as FIELD_TYPE, f.rdb$character_length as FIELD_SIZE, "
            "f.rdb$field_precision as FIELD_PRECISION, -f.rdb$field_scale as FIELD_SCALE, case when "
            "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) = 1 then 1 else 0 end as NOT_NULL, case when exists("
            "select 1 from rdb$relation_constraints rc inner join rdb$index_segments s on "
            "s.rdb$index_name = rc.rdb$index_name where rc.rdb$relation_name = rf.rdb$relation_name and "
            "rc.rdb$constraint_type = 'PRIMARY KEY' and s.rdb$field_name = rf.rdb$field_name) then 1 else 0 end as "
            "IS_PK from rdb$relation_fields rf inner join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = ") +
            SqlLiteral(ObjectNameText(AObject)) + QStringLiteral(" order by rf.rdb$field_position"),
        true);
}

// Reads the columns of all user relations with one query instead of one query for each object. A
// null system flag counts as 0, so such relations are included. Sorting by relation and then by
// position keeps the columns of a table together in their defined order. The filter parameter has
// no name because it is not used: the query is not narrowed by it.
bool FirebirdLoadFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                  TvxMetadataFilter *)
{
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    // The names are fixed-width CHAR columns: their padding is trimmed.
    LoadFieldsSetwise(
        ASQLContext, AConnection, ACatalog,
        QStringLiteral(
            "select rf.rdb$relation_name as TABLE_NAME, rf.rdb$field_name as FIELD_NAME, case when "
            "f.rdb$field_type in (7, 8, 16) and f.rdb$field_sub_type = 1 then 'NUMERIC' when f.rdb$field_type in (7, "
            "8, 16) and f.rdb$field_sub_type = 2 then 'DECIMAL' else case f.rdb$field_type when 7 then 'SMALLINT' "
            "when 8 then 'INTEGER' when 16 then 'BIGINT' when 10 then 'FLOAT' when 27 then 'DOUBLE PRECISION' when "
            "12 then 'DATE' when 13 then 'TIME' when 35 then 'TIMESTAMP' when 14 then 'CHAR' when 37 then 'VARCHAR' "
            "when 261 then 'BLOB' when 23 then 'BOOLEAN' else 'UNKNOWN' end end as FIELD_TYPE, "
            "f.rdb$character_length as FIELD_SIZE, f.rdb$field_precision as FIELD_PRECISION, -f.rdb$field_scale as "
            "FIELD_SCALE, case when coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) = 1 then 1 else 0 end as "
            "NOT_NULL, case when exists(select 1 from rdb$relation_constraints rc inner join rdb$index_segments s on "
            "s.rdb$index_name = rc.rdb$index_name where rc.rdb$relation_name = rf.rdb$relation_name and "
            "rc.rdb$constraint_type = 'PRIMARY KEY' and s.rdb$field_name = rf.rdb$field_name) then 1 else 0 end as "
            "IS_PK from rdb$relation_fields rf inner join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "inner join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name where "
            "coalesce(r.rdb$system_flag, 0) = 0 order by rf.rdb$relation_name, rf.rdb$field_position"),
        QString(), true);
    // False is returned only by the check at the top. After that the result is true, and an error
    // shows itself only if the call above throws.
    return true;
}
