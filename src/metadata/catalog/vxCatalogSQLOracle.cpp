// Catalog SQL of Oracle. A "database" handed to these helpers is a database
// link, reached by appending "@" and its name to the dictionary views.

#include "metadata/catalog/vxCatalogSQLInternal.h"

#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "core/vxASTTokens.h"

using namespace vxcatalog;
using namespace vxplatform;

namespace {

// Upper case, as Oracle stores names that were created without quotes. Each object fetcher below
// gets this list, or an extended copy of it, as its system schema names.
const QStringList kOracleSystemSchemas = {
    QStringLiteral("SYS"),    QStringLiteral("SYSTEM"), QStringLiteral("OUTLN"), QStringLiteral("WMSYS"),
    QStringLiteral("CTXSYS"), QStringLiteral("ORDSYS"), QStringLiteral("XDB"),   QStringLiteral("MDSYS"),
    QStringLiteral("TSMSYS"), QStringLiteral("LBACSYS")};

} // namespace

// Reads the first column of one version row. A text with "Oracle" in it, in that letter case,
// gives scsSupport; a view that answers with something else gives scsMaybeSupport; a failed query
// gives scsNotSupport. An account that may not read the view therefore gets the last answer as
// well.
TvxSyntaxSupportConectedServer OracleIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                              QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    try {
        auto text = FirstText(AProvider, AConnection, QStringLiteral("select * from sys.V_$VERSION at where RowNum<2"));
        return text && text->contains(QStringLiteral("Oracle")) ? scsSupport : scsMaybeSupport;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        // A broken connection says nothing about the kind of server, so it goes to the caller
        // instead of becoming scsNotSupport.
        RethrowIfConnectionLost(e);
        return scsNotSupport;
    }
}

// Gives the major version, taken from the banner row that starts with CORE. Whatever goes wrong,
// short of a lost connection or a failed assertion, the answer is 18, which selects the newest
// form of the dictionary queries in OracleLoadMetadataObjects.
int OracleDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!CanExec(AProvider))
        return 18;
    try {
        auto dataset = AProvider->ExecSQLDatasetUR(
            AConnection, QStringLiteral("select BANNER from SYS.V_$VERSION where BANNER like 'CORE%'"), nullptr);
        TField *banner = dataset ? dataset->FindField(QStringLiteral("BANNER")) : nullptr;
        if (!banner || dataset->Eof())
            return 18;
        // The text has to be taken before Next(), because the field reads the current row.
        const QString text = banner->AsString();
        dataset->Next();
        // Exactly one CORE row is accepted; with a second one the choice would be arbitrary, so
        // the default is used.
        if (!dataset->Eof())
            return 18;
        TVersionTextScanner scanner(text);
        scanner.Skip();
        bool ok = false;
        const int version = scanner.Read().toInt(&ok);
        if (!ok)
            return 18;
        // Keeps the result within 7 to 19: a banner with 12.1.0.2.0 gives 12, while 21 is reported
        // as 19. Code that compares versions can therefore not tell releases above 19 apart.
        return qBound(7, version, 19);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return 18;
    }
}

// Asks for the current schema of the session, which differs from the login user after "alter
// session set current_schema". False means that nothing was appended to ASchemas.
bool OracleGetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                 TSQLIdentifiersCollection *ASchemas)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    try {
        auto text = FirstText(provider, AConnection,
                              QStringLiteral("select sys_context('userenv','current_schema') from dual"));
        if (!text)
            return false;
        AppendIdentifier(ASchemas, *text, true);
        return true;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return false;
    }
}

// Without a database the local dictionary is read in turn for tables, views, materialized views,
// functions and synonyms; with a link only the first three kinds are read, through the remote
// views. The tables decide the result: if they fail to load, the function stops with false, while
// failures of the later kinds are ignored and it still returns true.
bool OracleLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                               TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return false;
    // Builds a fetcher but does not run it, so that a caller can set further columns first, as the
    // synonyms do. An empty comments name means that the query has no such column.
    auto fetcher = [&](const QString &ASQL, const QString &ASchema, const QString &AName, const QString &AComments,
                       TvxMetadataObjectClass AClass, const QStringList &ASystemSchemas) {
        auto f = std::make_unique<TObjectsQuery>(ASQLContext, AConnection);
        f->Query = ASQL;
        f->SchemaFieldName = ASchema;
        f->NameFieldName = AName;
        f->LongDescriptionFieldName = AComments;
        f->SetDefaultObjectClass(AClass);
        f->SetSystemSchemaNamesStr(ASystemSchemas);
        return f;
    };
    const QString owner = QStringLiteral("OWNER");
    const QString comments = QStringLiteral("COMMENTS");
    const TvxMetadataObjectClass table = &TvxMetadataTable::StaticClass();
    const TvxMetadataObjectClass view = &TvxMetadataView::StaticClass();

    if (IsQualifiedNameEmpty(ADatabase)) {
        // The outer join (+) keeps tables that have no comment row. The join sits in an inner
        // select so that the filter, put in at the marker, can use plain OWNER and TABLE_NAME;
        // inside the join both names would be ambiguous. The parentheses around the marker hold a
        // condition with "or" together.
        auto tables = fetcher(QStringLiteral("select * from (select t.owner as owner, t.table_name as table_name, "
                                             "c.comments as comments from all_tables t, all_tab_comments c where "
                                             "(t.owner=c.owner(+))and(t.table_name=c.table_name(+))) tables where (") +
                                  TablesFilterMarker + QStringLiteral(") ") + QStringLiteral("order by owner, table_name"),
                              owner, QStringLiteral("TABLE_NAME"), comments, table, kOracleSystemSchemas);
        if (!LoadObjects(*tables, ACatalog, AFilter, ADatabase))
            return false;
        // ALL_TAB_COMMENTS covers views as well and keeps their names in TABLE_NAME, hence the
        // join of view_name with table_name.
        auto views = fetcher(QStringLiteral("select * from (select t.owner as owner, t.view_name as view_name, "
                                            "c.comments as comments from all_views t, all_tab_comments c where "
                                            "(t.owner=c.owner(+))and(t.view_name=c.table_name(+))) views where (") +
                                 ViewsFilterMarker + QStringLiteral(") ") + QStringLiteral("order by owner, view_name"),
                             owner, QStringLiteral("VIEW_NAME"), comments, view, kOracleSystemSchemas);
        LoadObjects(*views, ACatalog, AFilter, ADatabase);
        // Where the comments view is not found, a null column takes its place. Both texts thus
        // return owner, view_name and comments, and one fetcher fits either of them. Materialized
        // views enter the catalog as views.
        const QString mviewsSql =
            ASQLContext->IsTableExists(AConnection, QStringLiteral("all_mview_comments"))
                ? QStringLiteral("select * from (select t.owner as owner, t.mview_name as view_name, c.comments as "
                                 "comments from all_mviews t, all_mview_comments c where "
                                 "(t.owner=c.owner(+))and(t.mview_name=c.mview_name(+))) views where (") +
                      ViewsFilterMarker + QStringLiteral(")") + QStringLiteral("order by owner, view_name")
                : QStringLiteral("select * from (select t.owner as owner, t.mview_name as view_name, null as comments "
                                 "from all_mviews t) views where (") +
                      ViewsFilterMarker + QStringLiteral(") ") + QStringLiteral("order by owner, view_name");
        auto mviews = fetcher(mviewsSql, owner, QStringLiteral("VIEW_NAME"), comments, view, kOracleSystemSchemas);
        LoadObjects(*mviews, ACatalog, AFilter, ADatabase);

        const int version = OracleDoDetectServerVersion(provider, AConnection);
        // ALL_PROCEDURES with its PIPELINED column is available from Oracle 9 on; on version 8 and
        // below this step is left out.
        if (version > 8) {
            // OBJECT_TYPE is used from version 11 on. Version 10 thus loads pipelined functions
            // alone, while 11 and later load every standalone function. Rows with a PROCEDURE_NAME
            // are members of packages and are left out; "distinct" folds repeated rows of one
            // object.
            const QString head =
                version >= 11 ? QStringLiteral("select * from (select distinct owner, object_name from all_procedures "
                                               "where ((pipelined='YES')or(object_type='FUNCTION'))and(procedure_name "
                                               "is null))where (")
                              : QStringLiteral("select * from (select distinct owner, object_name from all_procedures "
                                               "where (pipelined='YES')and(procedure_name is null))where (");
            auto procedures = fetcher(head + ProceduresFilterMarker + QStringLiteral(")") +
                                          QStringLiteral("order by owner, object_name"),
                                      owner, QStringLiteral("OBJECT_NAME"), QString(),
                                      &TvxMetadataProcedure::StaticClass(), kOracleSystemSchemas);
            LoadObjects(*procedures, ACatalog, AFilter, ADatabase);
        }
        // Each part joins the synonyms with one kind of target by owner and name, so a synonym is
        // loaded only if its target is found in the local dictionary views. The parts must return
        // the same columns in the same order for "union all" to accept them.
        QString t = QStringLiteral(
            "select s.OWNER, s.SYNONYM_NAME, s.TABLE_NAME, s.TABLE_OWNER, s.DB_LINK  from ALL_SYNONYMS s, ALL_TABLES "
            "o  where (s.TABLE_OWNER=o.OWNER)and(s.TABLE_NAME=o.TABLE_NAME) union all select s.OWNER, "
            "s.SYNONYM_NAME, s.TABLE_NAME, s.TABLE_OWNER, s.DB_LINK  from ALL_SYNONYMS s, ALL_VIEWS o  where "
            "(s.TABLE_OWNER=o.OWNER)and(s.TABLE_NAME=o.VIEW_NAME) union all select s.OWNER, s.SYNONYM_NAME, "
            "s.TABLE_NAME, s.TABLE_OWNER, s.DB_LINK  from ALL_SYNONYMS s, ALL_MVIEWS o  where "
            "(s.TABLE_OWNER=o.OWNER)and(s.TABLE_NAME=o.MVIEW_NAME) union all select s.OWNER, s.SYNONYM_NAME, "
            "s.TABLE_NAME, s.TABLE_OWNER, s.DB_LINK  from ALL_SYNONYMS s, ALL_SYNONYMS o  where "
            "(s.TABLE_OWNER=o.OWNER)and(s.TABLE_NAME=o.SYNONYM_NAME) ");
        // The conditions repeat those of the function query above ("> 10" is the same limit as ">=
        // 11"), so synonyms are offered for the functions that query can load. A change to one has
        // to be made in the other.
        if (version > 8)
            t += QStringLiteral("union all ") + QStringLiteral("select s.OWNER, s.SYNONYM_NAME, s.TABLE_NAME, "
                                                               "s.TABLE_OWNER, s.DB_LINK ") +
                 QStringLiteral(" from ALL_SYNONYMS s, ALL_PROCEDURES o ") +
                 QStringLiteral(" where (s.TABLE_OWNER=o.OWNER)and(s.TABLE_NAME=o.OBJECT_NAME)and(o.PROCEDURE_NAME "
                                "is null)and") +
                 (version > 10 ? QStringLiteral("    ((o.PIPELINED='YES')or(o.OBJECT_TYPE='FUNCTION'))")
                               : QStringLiteral("    (o.PIPELINED='YES')"));
        auto synonyms = fetcher(QStringLiteral("select * from (") + t + QStringLiteral(") where (") +
                                    SynonymsFilterMarker + QStringLiteral(") ") +
                                    QStringLiteral("order by owner, synonym_name"),
                                owner, QStringLiteral("SYNONYM_NAME"), QString(), &TvxMetadataSynonym::StaticClass(),
                                kOracleSystemSchemas);
        // The target of a synonym is kept with it: the link takes the place of the database, and
        // TABLE_NAME holds the target's name even when the target is a view or a function.
        synonyms->ReferencedDatabaseFieldName = QStringLiteral("DB_LINK");
        synonyms->ReferencedSchemaFieldName = QStringLiteral("TABLE_OWNER");
        synonyms->ReferencedNameFieldName = QStringLiteral("TABLE_NAME");
        LoadObjects(*synonyms, ACatalog, AFilter, ADatabase);
        return true;
    }

    // From here on the objects are read through the link, whose name follows "@" after each
    // dictionary view.
    const QString link = ServerText(ADatabase);
    // A copy is extended, so the shared list stays unchanged for local loads. The loop runs over
    // the constant list because appending to a list while iterating over it would invalidate the
    // iteration. SYS, for example, also gets the entry "sys" with its double quotes.
    QStringList systemSchemas = kOracleSystemSchemas;
    for (const QString &name : kOracleSystemSchemas)
        systemSchemas << QLatin1Char('"') + name.toLower() + QLatin1Char('"');
    systemSchemas << QStringLiteral("information_schema");
    // There is no join here, so the filter can name the columns directly and no inner select is
    // needed. Comments are not read for remote tables and views, hence the empty column name.
    auto tables = fetcher(QStringLiteral("select * from all_tables@") + link + QStringLiteral(" where ") +
                              TablesFilterMarker + QStringLiteral(" order by owner, table_name"),
                          owner, QStringLiteral("TABLE_NAME"), QString(), table, systemSchemas);
    if (!LoadObjects(*tables, ACatalog, AFilter, ADatabase))
        return false;
    auto views = fetcher(QStringLiteral("select * from all_views@") + link + QStringLiteral(" where ") +
                             ViewsFilterMarker + QStringLiteral(" order by owner, view_name"),
                         owner, QStringLiteral("VIEW_NAME"), QString(), view, systemSchemas);
    LoadObjects(*views, ACatalog, AFilter, ADatabase);
    if (ASQLContext->IsTableExists(AConnection, QStringLiteral("all_mviews"))) {
        QString sql;
        // Every dictionary view in the text needs its own "@link"; one left without it would be
        // read from the local server and joined with remote rows. As in the local branch, both
        // variants return the same three columns.
        if (ASQLContext->IsTableExists(AConnection, QStringLiteral("all_mview_comments")))
            sql = QStringLiteral("select * from (select t.owner as owner, t.mview_name as view_name, c.comments as "
                                 "comments from all_mviews@") +
                  link + QStringLiteral(" t, all_mview_comments@") + link + QStringLiteral(" c ") +
                  QStringLiteral("where (t.owner=c.owner(+))and(t.mview_name=c.mview_name(+))") +
                  QStringLiteral(") views where (") + ViewsFilterMarker + QStringLiteral(")") +
                  QStringLiteral(" order by owner, view_name");
        else
            sql = QStringLiteral("select * from (select t.owner as owner, t.mview_name as view_name, null as comments "
                                 "from all_mviews@") +
                  link + QStringLiteral(" t") + QStringLiteral(") views where (") + ViewsFilterMarker +
                  QStringLiteral(")") + QStringLiteral(" order by owner, view_name");
        auto mviews = fetcher(sql, owner, QStringLiteral("VIEW_NAME"), comments, view, systemSchemas);
        LoadObjects(*mviews, ACatalog, AFilter, ADatabase);
    }
    return true;
}

// Reads the foreign keys with both of their ends. A key is kept if either the referenced or the
// referencing table passes the filter, so relations that lead out of the filtered set are read
// too.
bool OracleLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    // Turns the filter into a condition on the given schema and name columns. Without a filter, or
    // with one that gives no condition, an always true condition is used, since empty parentheses
    // after "where" would be a syntax error.
    auto condition = [&](const QString &ASchema, const QString &AName) {
        QString c = AFilter ? AFilter->CreatePrefilterCondition(ASQLContext, ASchema, AName, mfTables,
                                                                QStringLiteral("%"), QStringLiteral("_"))
                            : QString();
        return c.isEmpty() ? AlwaysTrueCondition : c;
    };
    // Empty for the local dictionary, otherwise "@" and the link name, ready to be put behind each
    // view name.
    const QString link = IsQualifiedNameEmpty(ADatabase) ? QString() : QLatin1Char('@') + ServerText(ADatabase);
    // Ordered by foreign key, then key position: the rows of one key must
    // follow each other in their order for the relation to be split right.
    QString sql = QStringLiteral(
        "select * from ( select pkc.OWNER as PK_SCHEMA_NAME, pkc.TABLE_NAME as PK_TABLE_NAME, pkc.COLUMN_NAME as "
        "PK_FIELD_NAME,        fkc.OWNER as FK_SCHEMA_NAME, fkc.TABLE_NAME as FK_TABLE_NAME, fkc.COLUMN_NAME as "
        "FK_FIELD_NAME,        pkc.POSITION as ORDINAL, fk.OWNER as FK_OWNER, fk.CONSTRAINT_NAME as FK_CONSTRAINT "
        "from ALL_CONSTRAINTS%2:s fk,      ALL_CONS_COLUMNS%2:s fkc,      ALL_CONS_COLUMNS%2:s pkc where "
        "(fk.CONSTRAINT_TYPE in ('R'))and       (fk.OWNER = fkc.OWNER)and(fk.CONSTRAINT_NAME = fkc.CONSTRAINT_NAME)and "
        "      (fk.R_OWNER = pkc.OWNER)and(fk.R_CONSTRAINT_NAME = pkc.CONSTRAINT_NAME)and       (fkc.POSITION = "
        "pkc.POSITION) ) r where (%0:s) or (%1:s) order by r.FK_OWNER, r.FK_CONSTRAINT, r.ORDINAL");
    // The link goes in first, while the text holds nothing but the template's own markers. Filter
    // conditions may contain "%" patterns, and a replacement made after them could hit their text.
    // All three view names are changed by this one call.
    sql.replace(QStringLiteral("%2:s"), link);
    const QString pk = condition(QStringLiteral("PK_SCHEMA_NAME"), QStringLiteral("PK_TABLE_NAME"));
    const QString fk = condition(QStringLiteral("FK_SCHEMA_NAME"), QStringLiteral("FK_TABLE_NAME"));
    sql.replace(QStringLiteral("%0:s"), pk);
    // Searched for together with its parentheses, because the condition put in just before may
    // itself contain a "%1" pattern.
    sql.replace(QStringLiteral("(%1:s)"), QLatin1Char('(') + fk + QLatin1Char(')'));
    TRelationsQuery relations(ASQLContext, AConnection);
    relations.Query = sql;
    // The database columns stay empty: Oracle names are split into schema and table, and the link
    // is passed on separately as ADatabase.
    SetRelationColumns(relations, QString(), QStringLiteral("PK_SCHEMA_NAME"), QStringLiteral("PK_TABLE_NAME"),
                       QStringLiteral("PK_FIELD_NAME"), QString(), QStringLiteral("FK_SCHEMA_NAME"),
                       QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QStringLiteral("ORDINAL"));
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

// Lists the users that own at least one table visible to the session; a user with views alone does
// not appear. Schemas behind a link are not listed, so a non-empty ADatabase gives false.
bool OracleGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                          TSQLQualifiedName *ADatabase)
{
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    TIdentifiersQuery schemas(ASQLContext, AConnection);
    schemas.Query = QStringLiteral("select u.USERNAME as NAME from ALL_USERS u where exists(select * from ALL_TABLES t "
                                   "where t.OWNER=u.USERNAME) order by u.USERNAME");
    schemas.NameFieldName = QStringLiteral("NAME");
    return LoadIdentifiers(schemas, ASchemas);
}

// PK holds the column's position in the primary key index and is null for other columns. Ascending
// order puts nulls last in Oracle, so the key columns come first in key order, then the rest by
// COLUMN_ID. The outer joins keep columns that have neither a key position nor a comment.
QString OracleFieldsForObjectSQL(const QString &AName, const QString &ASchema, bool AInline)
{
    // TO_CHAR converts the wide string parameter to the character type of the dictionary columns
    // it is compared with.
    const QString name = AInline ? SqlLiteral(AName) : QStringLiteral("TO_CHAR(:ObjectName)");
    const QString schema = AInline ? SqlLiteral(ASchema) : QStringLiteral("TO_CHAR(:ObjectSchema)");
    // Both values are put in by one arg() call, which fills all markers in a single pass: a name
    // that contains "%2" is not expanded again, as it would be with two chained calls.
    return QStringLiteral(
               "SELECT C.COLUMN_NAME, C.DATA_TYPE, C.CHAR_COL_DECL_LENGTH AS CHAR_LENGTH, C.DATA_PRECISION, "
               "C.DATA_SCALE, C.NULLABLE, C.DATA_DEFAULT, SUB.COLUMN_POSITION PK, COM.COMMENTS COMMENTS FROM "
               "ALL_TAB_COLUMNS C, ( SELECT COLUMN_NAME,COLUMN_POSITION FROM ALL_IND_COLUMNS WHERE "
               "(INDEX_OWNER,INDEX_NAME) = (SELECT OWNER,INDEX_NAME FROM ALL_CONSTRAINTS WHERE TABLE_NAME = %1 AND  "
               "OWNER = %2 AND  CONSTRAINT_TYPE = 'P')) SUB, ( SELECT COLUMN_NAME, COMMENTS FROM ALL_COL_COMMENTS "
               "WHERE TABLE_NAME=%1 AND OWNER=%2) COM WHERE C.COLUMN_NAME = SUB.COLUMN_NAME(+) AND C.COLUMN_NAME = "
               "COM.COLUMN_NAME(+) AND C.TABLE_NAME = %1 AND C.OWNER = %2 ORDER BY SUB.COLUMN_POSITION,COLUMN_ID")
        .arg(name, schema);
}

// Tries the query with bound names first and, if that does not load, again with the names as
// literals. Success is judged by growth of the list, so a query that runs but finds no columns
// gives false.
bool OracleLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                               const QString &AName, const QString &ASchema)
{
    if (!SQLProvider(ASQLContext) || !AObject)
        return false;
    TvxMetadataFieldsList *list = AObject->Fields();
    // The list may already hold fields, so the count is taken before loading rather than compared
    // with zero.
    const int before = list->Count();
    for (const bool inlineNames : {false, true}) {
        // Each attempt gets a new fetcher, so nothing of a failed one is carried over.
        TGuarded<TvxMetadataFieldsFetcherFromQuery> fields(ASQLContext, AConnection);
        fields.Query = OracleFieldsForObjectSQL(AName, ASchema, inlineNames);
        // The inline text has no parameter markers, so parameters are created for the bound form
        // alone. Their names must match those in OracleFieldsForObjectSQL.
        if (!inlineNames) {
            fields.Params().CreateParam(ftWideString, QStringLiteral("ObjectName")).SetValue(AName);
            fields.Params().CreateParam(ftWideString, QStringLiteral("ObjectSchema")).SetValue(ASchema);
        }
        fields.NameFieldName = QStringLiteral("COLUMN_NAME");
        fields.ServerTypeFieldName = QStringLiteral("DATA_TYPE");
        fields.SizeFieldName = QStringLiteral("CHAR_LENGTH");
        fields.PrecisionFieldName = QStringLiteral("DATA_PRECISION");
        fields.ScaleFieldName = QStringLiteral("DATA_SCALE");
        fields.DefaultValueFieldName = QStringLiteral("DATA_DEFAULT");
        fields.NullableFieldName = QStringLiteral("NULLABLE");
        // The dictionary marks columns that accept null with Y and the others with N.
        fields.NullableValue = QStringLiteral("Y");
        fields.PrimaryFieldName = QStringLiteral("PK");
        fields.LongDescriptionFieldName = QStringLiteral("COMMENTS");
        if (LoadGuarded(fields, [&] { fields.LoadFields(list); }))
            break;
    }
    return list->Count() > before;
}

// --- procedures ----------------------------------------------------------------------

namespace {

// The two names of a query: bound (":ObjectName", ":ObjectSchema" and the
// like) or inline as quoted literals.
QString OracleName(const QString &AParam, const QString &AValue, bool AInline)
{
    // AParam is given without a colon: "ObjectName" becomes TO_CHAR(:ObjectName), or the quoted
    // value itself when AInline is set.
    return AInline ? SqlLiteral(AValue) : QStringLiteral("TO_CHAR(:%1)").arg(AParam);
}

// The parameter names must be the ones handed to OracleName for the same query, since they are
// what ties value and marker together.
void BindNames(TParams &AParams, const QString &AFirstParam, const QString &AFirst, const QString &ASecondParam,
               const QString &ASecond)
{
    AParams.CreateParam(ftWideString, AFirstParam).SetValue(AFirst);
    AParams.CreateParam(ftWideString, ASecondParam).SetValue(ASecond);
}

// The rows of AMake(false) with the names bound, or of AMake(true) when the
// server does not take the parameters; nil (the server's message kept as the
// catalog error) when neither opens. A lost connection reaches the caller.
template <class TMake>
TvxBaseMetadataProvider::TDataSetPtr OpenWithNames(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const TParams &AParams,
                          TMake AMake)
{
    // AMake is asked for the text anew in each round, and the parameters are passed in the first
    // round only, as the second text has no markers for them.
    for (const bool inlineNames : {false, true}) {
        try {
            return AProvider->ExecSQLDatasetUR(AConnection, AMake(inlineNames), inlineNames ? nullptr : &AParams);
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const std::exception &e) {
            RethrowIfConnectionLost(e);
            // An error of the bound form is dropped here because the inline form is still to be
            // tried; the error of that second try is the one recorded.
            if (inlineNames) {
                SetCatalogError(e);
                return nullptr;
            }
        }
    }
    // The second round returns in each case unless it throws, so this line just gives the function
    // a return value on every path.
    return nullptr;
}

} // namespace

// The placeholders take the schema first and the name second, the reverse of the parameter order
// of the function. The IN_OUT test keeps pure input arguments, which leaves out the return value,
// and POSITION gives the order in which they are declared.
QString OracleProcedureParamsSQL(const QString &AName, const QString &ASchema, bool AInline)
{
    return QStringLiteral("select ARGUMENT_NAME from ALL_ARGUMENTS where OWNER=%1 and OBJECT_NAME=%2 and "
                          "IN_OUT='IN' order by POSITION")
        .arg(OracleName(QStringLiteral("ObjectSchema"), ASchema, AInline),
             OracleName(QStringLiteral("ObjectName"), AName, AInline));
}

// The return value of a function has a row without an argument name, which is what the null test
// looks for. TYPE_OWNER and TYPE_NAME then say which user-defined type it has.
QString OracleProcedureResultTypesSQL(const QString &AName, const QString &ASchema, bool AInline)
{
    return QStringLiteral("select a.type_owner, a.type_name from all_arguments a where a.owner=%1 and "
                          "a.object_name=%2 and a.argument_name is null ")
        .arg(OracleName(QStringLiteral("ObjectSchema"), ASchema, AInline),
             OracleName(QStringLiteral("ObjectName"), AName, AInline));
}

// Takes the owner first and the type second, unlike the two functions above, which start with the
// name. ATTR_NO keeps the attributes in the order in which the type declares them.
QString OracleTypeAttributesSQL(const QString &AOwner, const QString &AType, bool AInline)
{
    return QStringLiteral("select * from all_type_attrs ta where ta.owner=%1 and ta.type_name=%2 order by ta.attr_no")
        .arg(OracleName(QStringLiteral("TypeOwner"), AOwner, AInline),
             OracleName(QStringLiteral("TypeName"), AType, AInline));
}

namespace {

// The rows of a query about the procedure ASchema.AName (ASQL gives its
// text with the names bound or inline); nil without a provider or a
// procedure, or when the query does not open.
TvxBaseMetadataProvider::TDataSetPtr OpenProcedureRows(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TvxMetadataProcedure *AProcedure, const QString &AName,
                                                       const QString &ASchema,
                                                       QString (*ASQL)(const QString &, const QString &, bool))
{
    // ASQL must build its text with the parameters ObjectSchema and ObjectName, since these are
    // bound whatever function is passed, and must take the name before the schema. The type query
    // uses other parameter names, so it does not fit here.
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider || !AProcedure)
        return nullptr;
    TParams params;
    BindNames(params, QStringLiteral("ObjectSchema"), ASchema, QStringLiteral("ObjectName"), AName);
    return OpenWithNames(provider, AConnection, params,
                         [&](bool AInline) { return ASQL(AName, ASchema, AInline); });
}

} // namespace

// Appends one parameter per row and does not clear the list first. A procedure without input
// arguments gives true with nothing added; false means that the rows could not be opened or lack
// the expected column.
bool OracleLoadParamsForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TvxMetadataProcedure *AProcedure, const QString &AName, const QString &ASchema)
{
    TvxBaseMetadataProvider::TDataSetPtr rows =
        OpenProcedureRows(ASQLContext, AConnection, AProcedure, AName, ASchema, OracleProcedureParamsSQL);
    if (!rows)
        return false;
    TField *name = rows->FindField(QStringLiteral("ARGUMENT_NAME"));
    if (!name)
        return false;
    TvxMetadataParametersList *list = AProcedure->Parameters();
    for (; !rows->Eof(); rows->Next()) {
        // The identifier belongs to this round of the loop and is freed at its end.
        std::unique_ptr<TastTokenIdentifier> id(TastTokenIdentifier::Create(ASQLContext, name->AsString(), false));
        list->Add()->SetName(id.get());
    }
    return true;
}

// Works in two steps: the unnamed arguments of the function give its result types, then the
// attributes of such a type become the fields. True means that the types could be read, not that
// fields were found.
bool OracleLoadFieldsForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TvxMetadataProcedure *AProcedure, const QString &AName, const QString &ASchema)
{
    TvxBaseMetadataProvider::TDataSetPtr rows =
        OpenProcedureRows(ASQLContext, AConnection, AProcedure, AName, ASchema, OracleProcedureResultTypesSQL);
    if (!rows)
        return false;
    TField *ownerField = rows->FindField(QStringLiteral("TYPE_OWNER"));
    TField *typeField = rows->FindField(QStringLiteral("TYPE_NAME"));
    if (!ownerField || !typeField)
        return false;
    // Both lists grow together, so the same index gives a type and its owner.
    QStringList owners, types;
    for (; !rows->Eof(); rows->Next()) {
        owners << ownerField->AsString();
        types << typeField->AsString();
    }
    // Releases the first dataset before the attribute queries are run. The two field pointers must
    // not be used after this, which is why the values were copied into the lists.
    rows.reset();
    TvxMetadataFieldsList *list = AProcedure->Fields();
    // More than one row may come back; the types are tried in turn until the list reports itself
    // as loaded. A list that is already loaded runs no query at all.
    for (int i = 0; i < types.size() && !list->Loaded(); ++i) {
        for (const bool inlineNames : {false, true}) {
            TGuarded<TvxMetadataFieldsFetcherFromQuery> fields(ASQLContext, AConnection);
            fields.Query = OracleTypeAttributesSQL(owners[i], types[i], inlineNames);
            // Binds under TypeOwner and TypeName, the names OracleTypeAttributesSQL writes into
            // the bound form; the inline form needs none.
            if (!inlineNames)
                BindNames(fields.Params(), QStringLiteral("TypeOwner"), owners[i], QStringLiteral("TypeName"),
                          types[i]);
            fields.NameFieldName = QStringLiteral("ATTR_NAME");
            fields.ServerTypeFieldName = QStringLiteral("ATTR_TYPE_NAME");
            fields.SizeFieldName = QStringLiteral("LENGTH");
            fields.PrecisionFieldName = QStringLiteral("PRECISION");
            fields.ScaleFieldName = QStringLiteral("SCALE");
            // Success with bound names makes the inline attempt needless; it ends this inner loop,
            // and the outer one then checks the list.
            if (LoadGuarded(fields, [&] { fields.LoadFields(list); }))
                break;
        }
    }
    return true;
}
