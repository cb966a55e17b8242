// Catalog SQL of MS Access (a probe: its objects come through the ADO
// catalog) and of Informix, which addresses another database as "database:".

#include "metadata/catalog/vxCatalogSQLInternal.h"

using namespace vxcatalog;
using namespace vxplatform;

namespace {

// Decides the kind by the type column alone: "T" a table, "V" and "S" a view
// (synonyms are read as views); other rows are skipped.
class TvxIfxSQLMetadataObjectFetcherFromQuery : public TGuarded<TvxMetadataObjectFetcherFromQuery>
{
public:
    using TGuarded::TGuarded;

protected:
    TvxMetadataObjectClass GetObjectClass() override
    {
        // The type code is compared exactly after trimming, so blank padding from the server does
        // no harm.
        const QString type = GetTypeValue().toString().trimmed();
        if (type == QStringLiteral("T"))
            return &TvxMetadataTable::StaticClass();
        if (type == QStringLiteral("V") || type == QStringLiteral("S"))
            return &TvxMetadataView::StaticClass();
        return TGuarded::GetObjectClass();
    }
};

// Builds what stands in front of a catalog table name: a database stores gives "stores:", so a
// query reads stores:systables. An empty name gives an empty prefix and the query reads the
// connected database.
QString InformixPrefix(TSQLQualifiedName *ADatabase)
{
    return IsQualifiedNameEmpty(ADatabase) ? QString() : ServerText(ADatabase) + QLatin1Char(':');
}

} // namespace

TvxSyntaxSupportConectedServer MSAccessIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    try {
        // The date literal in # signs is the probe: a server that does not take this syntax
        // raises, and the handler below reads that as not supported.
        auto dataset =
            AProvider->ExecSQLDatasetUR(AConnection, QStringLiteral("select #01/01/01# as AccessDate"), nullptr);
        TField *date = dataset ? dataset->FindField(QStringLiteral("AccessDate")) : nullptr;
        if (!date)
            return scsNotSupport;
        // The column alone is weak evidence: without a row, or with a null date, the answer stays
        // scsMaybeSupport.
        return !dataset->Eof() && !date->IsNull() ? scsSupport : scsMaybeSupport;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return scsNotSupport;
    }
}

TvxSyntaxSupportConectedServer InformixIsSupportConnectedServer(TvxBaseMetadataProvider *AProvider,
                                                                QObject *AConnection)
{
    VX_ASSERT(AProvider != nullptr);
    if (!CanExec(AProvider))
        return scsDontKnow;
    // A successful run gives scsMaybeSupport at best, since the probe checks that the query runs
    // and not what it returns.
    return Runs(AProvider, AConnection, QStringLiteral("select first 1 dbinfo('version', 'full') from systables"))
               ? scsMaybeSupport
               : scsNotSupport;
}

int InformixDoDetectServerVersion(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!CanExec(AProvider))
        return 11;
    try {
        auto value =
            FirstValue(AProvider, AConnection, QStringLiteral("select first 1 dbinfo('version', 'major') from systables"));
        if (!value)
            return 11;
        // The major version is clamped to 8..11: 7 becomes 8 and 14 becomes 11. A value that is
        // not a number converts to 0 and so ends as 8, not as the default 11.
        return qBound(8, value->toInt(), 11);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return 11;
    }
}

bool CalcInformixSupportQuotedIdentifiers(TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    if (!AProvider)
        throw Exception(QStringLiteral("CalcInformixSupportQuotedIdentifiers: AMetadataProvider is nil"));
    if (!AProvider->CanExecSQL())
        throw Exception(QStringLiteral("CalcInformixSupportQuotedIdentifiers: metadata provider %1 cannot execute "
                                       "queries")
                            .arg(QString::fromLatin1(AProvider->metaObject()->className())));
    // The answer is inverted. If the query runs, the server took the double-quoted text as a
    // string, so double quotes cannot mark identifiers and the result is false. If it fails, the
    // text was taken as a column name and the result is true.
    return !Runs(AProvider, AConnection,
                 QStringLiteral("select first 1 concat(\"double-quoted string\", 'ansi string') from systables"));
}

TSQLQualifiedName *InformixGetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return nullptr;
    // A failing query is not caught here and reaches the caller; no row or a null value gives
    // nullptr. The result is a new object that the caller owns.
    auto text = FirstText(provider, AConnection, QStringLiteral("select first 1 dbinfo('dbname') from systables"));
    return text ? OnePartName(ASQLContext, text->trimmed(), true) : nullptr;
}

bool InformixGetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TNamesQuery names(ASQLContext, AConnection);
    names.Query = QStringLiteral("select name from sysmaster:sysdatabases");
    names.NameFieldName = QStringLiteral("name");
    names.SetTrimSpaces(true);
    return LoadNames(names, AList);
}

bool InformixLoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                 TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TvxIfxSQLMetadataObjectFetcherFromQuery objects(ASQLContext, AConnection);
    // The aliases are the field names set below, so the two must change together. GetObjectClass
    // of the fetcher reads TABLE_TYPE.
    objects.Query = QStringLiteral("select tabname as TABLE_NAME, owner as TABLE_OWNER, tabtype as TABLE_TYPE from ") +
                    InformixPrefix(ADatabase) + QStringLiteral("systables");
    objects.SchemaFieldName = QStringLiteral("TABLE_OWNER");
    objects.NameFieldName = QStringLiteral("TABLE_NAME");
    objects.TypeFieldName = QStringLiteral("TABLE_TYPE");
    objects.SetSystemObjectPrefix(QStringLiteral("sys"));
    // With no default class, a type that GetObjectClass does not recognize is not loaded as some
    // general kind of object.
    objects.SetDefaultObjectClass(nullptr);
    objects.SetTrimSpaces(true);
    return LoadObjects(objects, ACatalog, AFilter, ADatabase);
}

// One row per column pair of every foreign key: the foreign key's index part
// N pairs with part N of the index of the key it references.
QString InformixRelationsQuery(const QString &APrefix)
{
    QStringList parts;
    // One branch is built for each index slot, part1 to part16. A foreign key with the parts 3 and
    // -5 gives ORDINAL 1 for column 3 and ORDINAL 2 for column 5, since abs drops the sign that
    // marks a descending column. Slots holding 0 give no row.
    for (int n = 1; n <= 16; ++n)
        parts << QString(QStringLiteral(
                     "select  n.owner as PK_SCHEMA_NAME,  n.tabname as PK_TABLE_NAME,  p.colname as PK_FIELD_NAME,  "
                     "t.owner as FK_SCHEMA_NAME,  t.tabname as FK_TABLE_NAME,  c.colname as FK_FIELD_NAME,  %1 as "
                     "ORDINAL,  s.constrid as FK_ID from %0:ssysconstraints s,  %0:ssystables t,  %0:ssysreferences r, "
                     " %0:ssystables n,  %0:ssysindexes i,  %0:ssysconstraints k,  %0:ssysindexes ki,  "
                     "%0:ssyscolumns c,  %0:ssyscolumns p where s.constrtype = 'R'  AND t.tabid = s.tabid  AND "
                     "r.constrid = s.constrid  AND n.tabid = r.ptabid  AND i.idxname = s.idxname  AND i.tabid = "
                     "s.tabid  AND k.constrid = r.primary  AND ki.idxname = k.idxname  AND ki.tabid = k.tabid  AND "
                     "i.part%1 <> 0  AND c.tabid = t.tabid  AND c.colno = abs(i.part%1)  AND p.tabid = n.tabid  AND "
                     "p.colno = abs(ki.part%1)"))
                     .replace(QStringLiteral("%1"), QString::number(n));
    // A union is sorted by column position: 5 is FK_TABLE_NAME, 8 is FK_ID and 7 is ORDINAL. This
    // keeps the column pairs of one key together and in order, so the positions must follow any
    // change of the select list.
    QString sql = parts.join(QStringLiteral(" union all ")) + QStringLiteral(" ORDER BY 5, 8, 7");
    // The marker ends in its own "s": "%0:ssystables" becomes "systables" or "stores:systables".
    // The prefix goes in after the slot numbers, so a "%1" within a database name is left alone.
    sql.replace(QStringLiteral("%0:s"), APrefix);
    return sql;
}

bool InformixLoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                   TvxMetadataContainer *ACatalog, TSQLQualifiedName *ADatabase,
                                   TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TRelationsQuery relations(ASQLContext, AConnection);
    relations.Query = InformixRelationsQuery(InformixPrefix(ADatabase));
    SetRelationColumns(relations, QString(), QStringLiteral("PK_SCHEMA_NAME"), QStringLiteral("PK_TABLE_NAME"),
                       QStringLiteral("PK_FIELD_NAME"), QString(), QStringLiteral("FK_SCHEMA_NAME"),
                       QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QStringLiteral("ORDINAL"));
    relations.ForeignKeyIdFieldName = QStringLiteral("FK_ID");
    relations.SetTrimSpaces(true);
    return LoadObjects(relations, ACatalog, AFilter, ADatabase);
}

bool InformixGetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                            TSQLQualifiedName *ADatabase)
{
    // The query has no database prefix, so a request for another database is refused instead of
    // being answered with the schemas of the connected one.
    if (!SQLProvider(ASQLContext) || !IsQualifiedNameEmpty(ADatabase))
        return false;
    TIdentifiersQuery schemas(ASQLContext, AConnection);
    schemas.Query = QStringLiteral("select distinct OWNER as NAME from SYSTABLES order by NAME");
    schemas.NameFieldName = QStringLiteral("NAME");
    schemas.SetTrimSpaces(true);
    return LoadIdentifiers(schemas, ASchemas);
}

// --- fields of one object ---------------------------------------------------------

namespace {

// The type name and the NOT NULL flag both come from COLTYPE.
class TvxMetadataFieldsFetcherFromQueryInformix : public TvxMetadataFieldsFetcherFromQuery
{
public:
    using TvxMetadataFieldsFetcherFromQuery::TvxMetadataFieldsFetcherFromQuery;

protected:
    QString GetServerType() override
    {
        bool ok = false;
        // COLTYPE arrives as text holding a number. Text that does not convert gives an empty type
        // name.
        const int type = TvxMetadataFieldsFetcherFromQuery::GetServerType().toInt(&ok);
        return ok ? InformixColumnTypeName(type) : QString();
    }
    QVariant GetNullableValue() override
    {
        const QVariant value = TvxMetadataFieldsFetcherFromQuery::GetNullableValue();
        // A missing or null COLTYPE is passed on as it is, since converting it to 0 would report
        // the column as nullable.
        if (!value.isValid() || value.isNull())
            return value;
        return QVariant(InformixColumnNotNull(value.toInt()));
    }
};

// Doubles single quotes so that the text can stand in a SQL string literal: O'Neil becomes
// O''Neil. The caller adds the outer quotes.
QString QuotedValue(const QString &AText)
{
    QString text = AText;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return text;
}

} // namespace

QString InformixColumnTypeName(int AColType)
{
    // The position in this table is the type code, from 0 for Char to 21 for List, so entries must
    // not be reordered or left out.
    static const char *const names[] = {"Char",     "Smallint", "Integer", "Float",    "Smallfloat", "Decimal",
                                        "Serial",   "Date",     "Money",   "Null",     "Datetime",   "Byte",
                                        "Text",     "Varchar",  "Interval", "NChar",   "NVarchar",   "Int8",
                                        "Serial8",  "Set",      "Multiset", "List"};
    // For a COLTYPE of 258 (0x102) the low byte is 2, which gives Integer, and the bit 0x100 is
    // read by InformixColumnNotNull. Masking also keeps the index from being negative.
    const int type = AColType & 0xFF;
    // The low byte alone names the type (the bits above it are flags).
    if (type >= int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QString::fromLatin1(names[type]);
}

bool InformixColumnNotNull(int AColType)
{
    return (AColType & 0x100) != 0;
}

QString InformixFieldsForObjectSQL(const QString &AOwner, const QString &AName, const QString &APrefix)
{
    return QStringLiteral("Select \tc.COLNAME, \tc.COLTYPE, \tc.COLLENGTH From \t") + APrefix +
           QStringLiteral("SYSCOLUMNS c Inner Join \t") + APrefix +
           QStringLiteral("SYSTABLES t On t.TABID = c.TABID Where \tt.OWNER = '") + QuotedValue(AOwner) +
           QStringLiteral("' And \tt.TABNAME = '") + QuotedValue(AName) +
           QStringLiteral("' Order By \tt.TABID, c.COLNO");
}

void InformixLoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)
{
    // This fetcher is not a TGuarded one and nothing is caught here, so a failing query reaches
    // the caller.
    TvxMetadataFieldsFetcherFromQueryInformix fields(ASQLContext, AConnection);
    fields.Query = InformixFieldsForObjectSQL(ObjectSchemaText(AObject), ObjectNameText(AObject),
                                              InformixPrefix(AObject->Database()));
    fields.NameFieldName = QStringLiteral("COLNAME");
    fields.ServerTypeFieldName = QStringLiteral("COLTYPE");
    fields.NullableFieldName = QStringLiteral("COLTYPE");
    // GetNullableValue turns COLTYPE into true for a NOT NULL column, so true is the value that
    // means "takes no null".
    fields.NonNullableValue = true;
    fields.LoadFields(AObject->Fields());
}
