// Shared routines of the catalog SQL families and the SQL-92
// information-schema family.

#include "metadata/catalog/vxCatalogSQLInternal.h"

#include "platform/Exception.h"
#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxStringLiterals.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"

#include <QHash>

#include <vector>

using namespace vxplatform;

namespace vxcatalog {

QString SqlLiteral(const QString &AText)
{
    QString text = AText;
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString MySqlLiteral(const QString &AText)
{
    // A hexadecimal literal of the UTF-8 bytes with the character set named:
    // the same text under every sql_mode (a quoted literal reads backslashes
    // as escapes unless NO_BACKSLASH_ESCAPES is set).
    return QStringLiteral("_utf8mb4 X'") + QString::fromLatin1(AText.toUtf8().toHex()) + QLatin1Char('\'');
}

namespace {

thread_local QString tCatalogError;

} // namespace

QString CatalogError()
{
    return tCatalogError;
}

void ClearCatalogError()
{
    tCatalogError.clear();
}

void SetCatalogError(const std::exception &AError)
{
    if (auto *e = dynamic_cast<const Exception *>(&AError))
        tCatalogError = e->Message();
    else
        tCatalogError = QString::fromUtf8(AError.what());
}

void TVersionTextScanner::Skip()
{
    while (fPos < fText.size() && !(fText[fPos] >= QLatin1Char('0') && fText[fPos] <= QLatin1Char('9')))
        ++fPos;
}

QString TVersionTextScanner::Read()
{
    const int start = fPos;
    while (fPos < fText.size() && fText[fPos] >= QLatin1Char('0') && fText[fPos] <= QLatin1Char('9'))
        ++fPos;
    return fText.mid(start, fPos - start);
}

bool CanExec(TvxBaseMetadataProvider *AProvider)
{
    return AProvider && AProvider->CanExecSQL();
}

TvxBaseMetadataProvider *SQLProvider(TvxBaseSQLContext *ASQLContext)
{
    TvxBaseMetadataProvider *provider = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
    return CanExec(provider) ? provider : nullptr;
}

std::optional<QVariant> FirstValue(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL)
{
    auto dataset = AProvider->ExecSQLDatasetUR(AConnection, ASQL, nullptr);
    if (!dataset || !dataset->Active() || dataset->Eof() || dataset->FieldCount() == 0)
        return std::nullopt;
    const TField &field = dataset->Fields()[0];
    if (field.IsNull())
        return std::nullopt;
    return field.Value();
}

std::optional<QString> FirstText(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL)
{
    auto value = FirstValue(AProvider, AConnection, ASQL);
    if (!value)
        return std::nullopt;
    return value->toString();
}

bool Runs(TvxBaseMetadataProvider *AProvider, QObject *AConnection, const QString &ASQL)
{
    try {
        AProvider->ExecSQLDatasetUR(AConnection, ASQL, nullptr);
        return true;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return false;
    }
}

TSQLQualifiedName *OnePartName(TvxBaseSQLContext *ASQLContext, const QString &AText, bool ACaseSensitive)
{
    TSQLQualifiedName *name = TSQLQualifiedName::Create(ASQLContext);
    name->AddName(AText, ACaseSensitive);
    return name;
}

void AppendIdentifier(TSQLIdentifiersCollection *AList, const QString &AText, bool ACaseSensitive)
{
    TvxOwned<TastTokenIdentifier> id = TastTokenIdentifier::New(AList->SQLContext(), AText, ACaseSensitive);
    AList->Add()->Assign(id.get());
}

bool SyntaxCaseSensitive(TvxBaseSQLContext *ASQLContext)
{
    TvxBaseSyntaxProvider *syntax = ASQLContext ? ASQLContext->SyntaxProvider() : nullptr;
    return syntax && syntax->IdentCaseSens() != icsNonSensitive;
}

bool IsCurrentDatabase(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *ADatabase, TSQLQualifiedName *ACurrent)
{
    return IsQualifiedNameEmpty(ADatabase) || IsQualifiedNameEmpty(ACurrent) ||
           ASQLContext->IsQualifiedNamesEqual(ADatabase, ACurrent);
}

QString ServerText(TSQLQualifiedName *AName)
{
    return AName ? AName->QualifiedNameForServer() : QString();
}

QString PlainText(TSQLQualifiedName *AName)
{
    return AName ? AName->QualifiedNameWithoutQuotes() : QString();
}

void SetRelationColumns(TvxMetadataRelationsFetcherFromDataset &AFetcher, const QString &APkDatabase,
                        const QString &APkSchema, const QString &APkName, const QString &APkField,
                        const QString &AFkDatabase, const QString &AFkSchema, const QString &AFkName,
                        const QString &AFkField, const QString &AOrdinal)
{
    AFetcher.PkDatabaseFieldName = APkDatabase;
    AFetcher.PkSchemaFieldName = APkSchema;
    AFetcher.PkNameFieldName = APkName;
    AFetcher.PkFieldName = APkField;
    AFetcher.FkDatabaseFieldName = AFkDatabase;
    AFetcher.FkSchemaFieldName = AFkSchema;
    AFetcher.FkNameFieldName = AFkName;
    AFetcher.FkFieldName = AFkField;
    AFetcher.OrdinalFieldName = AOrdinal;
}

QString ObjectSchemaText(TvxMetadataObject *AObject)
{
    return AObject->Schema() ? AObject->Schema()->Token() : QString();
}

QString ObjectNameText(TvxMetadataObject *AObject)
{
    return AObject->NameStrNotQuoted();
}

bool LoadFieldsFromQuery(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject,
                         const QString &ASQL, bool ATrimSpaces)
{
    if (!SQLProvider(ASQLContext))
        return false;
    TGuarded<TvxMetadataFieldsFetcherFromQuery> fields(ASQLContext, AConnection);
    fields.Query = ASQL;
    fields.NameFieldName = QStringLiteral("FIELD_NAME");
    fields.ServerTypeFieldName = QStringLiteral("FIELD_TYPE");
    fields.SizeFieldName = QStringLiteral("FIELD_SIZE");
    fields.PrecisionFieldName = QStringLiteral("FIELD_PRECISION");
    fields.ScaleFieldName = QStringLiteral("FIELD_SCALE");
    fields.NullableFieldName = QStringLiteral("NOT_NULL");
    fields.NullableValue = 0;
    fields.NonNullableValue = 1;
    fields.PrimaryFieldName = QStringLiteral("IS_PK");
    fields.PrimaryValue = 1;
    fields.NonPrimaryValue = 0;
    fields.SetTrimSpaces(ATrimSpaces);
    TvxMetadataFieldsList *list = AObject->Fields();
    const int before = list->Count();
    if (!LoadGuarded(fields, [&] { fields.LoadFields(list); }))
        return false;
    return list->Count() > before;
}

namespace {

// A fields fetcher over the rows of one object in a query of many: it starts
// at the current row and ends where the object changes.
class TGroupFieldsFetcher : public TvxMetadataFieldsFetcherFromDataset
{
public:
    using TvxMetadataFieldsFetcherFromDataset::TvxMetadataFieldsFetcherFromDataset;

    void Bind()
    {
        TvxMetadataFieldsFetcherFromDataset::Prepare();
        fSchema = fDataset->FindField(QStringLiteral("SCHEMA_NAME"));
        fTable = &fDataset->FieldByName(QStringLiteral("TABLE_NAME"));
    }
    QString Key() const
    {
        QString key = fSchema ? TrimName(fSchema->AsString()) : QString();
        return key + QChar(0) + TrimName(fTable->AsString());
    }
    void SetGroup(const QString &AKey) { fGroup = AKey; }

protected:
    void Prepare() override {}
    void First() override {}
    bool Eof() override { return TvxMetadataFieldsFetcherFromDataset::Eof() || Key() != fGroup; }

private:
    TField *fSchema = nullptr, *fTable = nullptr;
    QString fGroup;
};

} // namespace

void LoadFieldsSetwise(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                       const QString &ASQL, const std::optional<QString> &AObjectDatabase, bool ATrimSpaces)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return;
    // The objects that wait for their fields, by schema and name as the
    // catalog holds them.
    QHash<QString, TvxMetadataObject *> waiting;
    for (int i = 0; i < ACatalog->Count(); ++i) {
        TvxMetadataObject *object = ACatalog->Items(i);
        if (!dynamic_cast<TvxMetadataTable *>(object) && !dynamic_cast<TvxMetadataView *>(object))
            continue;
        if (!object->OwnFields() || object->OwnFields()->Loaded())
            continue;
        if (AObjectDatabase &&
            PlainText(IsQualifiedNameEmpty(object->Database()) ? nullptr : object->Database()) != *AObjectDatabase)
            continue;
        waiting.insert(ObjectSchemaText(object) + QChar(0) + ObjectNameText(object), object);
    }
    if (waiting.isEmpty())
        return;
    auto dataset = provider->ExecSQLDatasetUR(AConnection, ASQL, nullptr);
    if (!dataset || !dataset->Active())
        return;
    TGroupFieldsFetcher fields(ASQLContext, AConnection);
    fields.SetDataset(dataset.get());
    fields.NameFieldName = QStringLiteral("FIELD_NAME");
    fields.ServerTypeFieldName = QStringLiteral("FIELD_TYPE");
    fields.SizeFieldName = QStringLiteral("FIELD_SIZE");
    fields.PrecisionFieldName = QStringLiteral("FIELD_PRECISION");
    fields.ScaleFieldName = QStringLiteral("FIELD_SCALE");
    fields.NullableFieldName = QStringLiteral("NOT_NULL");
    fields.NullableValue = 0;
    fields.NonNullableValue = 1;
    fields.PrimaryFieldName = QStringLiteral("IS_PK");
    fields.PrimaryValue = 1;
    fields.NonPrimaryValue = 0;
    fields.SetTrimSpaces(ATrimSpaces);
    fields.Bind();
    std::vector<TvxMetadataFieldsList *> filled;
    try {
        while (!dataset->Eof()) {
            const QString key = fields.Key();
            fields.SetGroup(key);
            TvxMetadataObject *object = waiting.take(key);
            if (!object) {
                while (!dataset->Eof() && fields.Key() == key)
                    dataset->Next();
                continue;
            }
            TvxMetadataFieldsList *list = object->OwnFields();
            {
                TvxUpdateScope scope(list);
                list->Clear();
            }
            filled.push_back(list);
            fields.LoadFields(list);
            list->SetLoaded(true);
        }
    } catch (...) {
        for (TvxMetadataFieldsList *list : filled) {
            TvxUpdateScope scope(list);
            list->Clear();
            list->SetLoaded(false);
        }
        throw;
    }
}

QVariant Values(const QVariantList &AValues)
{
    return VarArrayOf(AValues);
}

} // namespace vxcatalog

using namespace vxcatalog;

// ---------------------------------------------------------------------------
// SQL-92 information schema

TSQLQualifiedName *SQL92GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = SQLProvider(ASQLContext);
    if (!provider)
        return nullptr;
    try {
        auto text = FirstText(provider, AConnection,
                              QStringLiteral("select distinct cast(table_catalog as varchar(255)) as CATALOG_NAME "
                                             "from information_schema.tables"));
        return text ? OnePartName(ASQLContext, *text, false) : nullptr;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        RethrowIfConnectionLost(e);
        return nullptr;
    }
}

bool SQL92LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                              TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    std::unique_ptr<TSQLQualifiedName> current(SQL92GetDefaultDatabaseName(ASQLContext, AConnection));
    QString prefix, where;
    if (!IsCurrentDatabase(ASQLContext, ADatabase, current.get())) {
        prefix = ServerText(ADatabase) + QLatin1Char('.');
        where = QStringLiteral(" where TABLE_CATALOG=") + QuoteStringValue(ASQLContext, PlainText(ADatabase));
    }
    TObjectsQuery tables(ASQLContext, AConnection);
    tables.Query = QStringLiteral("select cast(table_schema as varchar(255)) as TABLE_SCHEMA, cast(table_name as "
                                  "varchar(255)) as TABLE_NAME, cast(table_type as varchar(255)) as TABLE_TYPE from ") +
                   prefix + QStringLiteral("information_schema.tables") + where;
    tables.SchemaFieldName = QStringLiteral("TABLE_SCHEMA");
    tables.NameFieldName = QStringLiteral("TABLE_NAME");
    tables.TypeFieldName = QStringLiteral("TABLE_TYPE");
    tables.TableType = Values({QStringLiteral("TABLE"), QStringLiteral("BASE TABLE")});
    tables.SystemTableType = QStringLiteral("SYSTEM TABLE");
    // information_schema.tables also lists the views (TABLE_TYPE 'VIEW'):
    // rows of any other type are left to the views query, not made tables.
    tables.SetDefaultObjectClass(nullptr);
    if (!LoadObjects(tables, ACatalog, AFilter, ADatabase))
        return false;

    TObjectsQuery views(ASQLContext, AConnection);
    views.Query = QStringLiteral("select cast(table_schema as varchar(255)) as TABLE_SCHEMA, cast(table_name as "
                                 "varchar(255)) as TABLE_NAME from ") +
                  prefix + QStringLiteral("information_schema.views") + where;
    views.SchemaFieldName = QStringLiteral("TABLE_SCHEMA");
    views.NameFieldName = QStringLiteral("TABLE_NAME");
    views.SetDefaultObjectClass(&TvxMetadataView::StaticClass());
    try {
        LoadObjects(views, ACatalog, AFilter, ADatabase);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
    RethrowIfConnectionLost(e);
    }
    return true;
}

bool SQL92LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                                TSQLQualifiedName *ADatabase, TvxMetadataFilter *AFilter)
{
    if (!SQLProvider(ASQLContext))
        return false;
    std::unique_ptr<TSQLQualifiedName> current(SQL92GetDefaultDatabaseName(ASQLContext, AConnection));
    QString p;
    if (!IsCurrentDatabase(ASQLContext, ADatabase, current.get()))
        p = ServerText(ADatabase) + QLatin1Char('.');
    // Each column of a foreign key (ff) is paired with the key column (pf) at
    // its POSITION_IN_UNIQUE_CONSTRAINT, so a key (p, q) referencing (b, a)
    // pairs p with b; the rows of one foreign key follow each other in their
    // order. Servers whose unique constraints are named per table (MySQL and
    // MariaDB call every primary key PRIMARY) name the referenced table in
    // REFERENTIAL_CONSTRAINTS, and the key columns are then taken from that
    // table only; elsewhere the constraint's name is unique in its schema.
    const QString select = QStringLiteral(
        "select cast(pf.TABLE_CATALOG as varchar(255)) as PK_TABLE_DATABASE, cast(pf.TABLE_SCHEMA as varchar(255)) "
        "as PK_SCHEMA_NAME, cast(pf.TABLE_NAME as varchar(255)) as PK_TABLE_NAME, cast(pf.COLUMN_NAME as "
        "varchar(255)) as PK_FIELD_NAME, cast(ff.TABLE_CATALOG as varchar(255)) as FK_TABLE_DATABASE, "
        "cast(ff.TABLE_SCHEMA as varchar(255)) as FK_SCHEMA_NAME, cast(ff.TABLE_NAME as varchar(255)) as "
        "FK_TABLE_NAME, cast(ff.COLUMN_NAME as varchar(255)) as FK_FIELD_NAME, ff.ORDINAL_POSITION as ORDINAL from "
        "%0:sINFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS rc inner join %0:sINFORMATION_SCHEMA.KEY_COLUMN_USAGE ff on "
        "ff.CONSTRAINT_CATALOG=rc.CONSTRAINT_CATALOG and ff.CONSTRAINT_SCHEMA=rc.CONSTRAINT_SCHEMA and "
        "ff.CONSTRAINT_NAME=rc.CONSTRAINT_NAME inner join %0:sINFORMATION_SCHEMA.KEY_COLUMN_USAGE pf on "
        "pf.CONSTRAINT_CATALOG=rc.UNIQUE_CONSTRAINT_CATALOG and pf.CONSTRAINT_SCHEMA=rc.UNIQUE_CONSTRAINT_SCHEMA and "
        "pf.CONSTRAINT_NAME=rc.UNIQUE_CONSTRAINT_NAME and pf.ORDINAL_POSITION=ff.POSITION_IN_UNIQUE_CONSTRAINT");
    const QString order = QStringLiteral(
        " order by ff.TABLE_SCHEMA, ff.TABLE_NAME, ff.CONSTRAINT_SCHEMA, ff.CONSTRAINT_NAME, ff.ORDINAL_POSITION");
    auto load = [&](const QString &ASameTable) {
        QString sql = select + ASameTable + order;
        sql.replace(QStringLiteral("%0:s"), p);
        TRelationsQuery relations(ASQLContext, AConnection);
        relations.Query = sql;
        SetRelationColumns(relations, QStringLiteral("PK_TABLE_DATABASE"), QStringLiteral("PK_SCHEMA_NAME"),
                           QStringLiteral("PK_TABLE_NAME"), QStringLiteral("PK_FIELD_NAME"),
                           QStringLiteral("FK_TABLE_DATABASE"), QStringLiteral("FK_SCHEMA_NAME"),
                           QStringLiteral("FK_TABLE_NAME"), QStringLiteral("FK_FIELD_NAME"), QStringLiteral("Ordinal"));
        return LoadObjects(relations, ACatalog, AFilter, ADatabase);
    };
    if (load(QStringLiteral(" and pf.TABLE_NAME=rc.REFERENCED_TABLE_NAME")))
        return true;
    // The server has no REFERENCED_TABLE_NAME: the standard views.
    ClearCatalogError();
    return load(QString());
}

namespace {

// PRIMARY_KEY holds the key column's name, or null for a column outside the
// primary key.
class TSQL92FieldsFetcher : public TvxMetadataFieldsFetcherFromQuery
{
public:
    using TvxMetadataFieldsFetcherFromQuery::TvxMetadataFieldsFetcherFromQuery;

protected:
    bool GetPrimaryKey() override { return !VarIsEmptyOrNull(GetPrimaryKeyValue()); }
};

} // namespace

QString SQL92FieldsForObjectSQL(TvxMetadataObject *AObject)
{
    VX_ASSERT(AObject != nullptr);
    // Names go into the query as literals (their single quotes doubled); the
    // database also prefixes the views, written as the server reads a name.
    TSQLQualifiedName *database = IsQualifiedNameEmpty(AObject->Database()) ? nullptr : AObject->Database();
    const QString prefix = database ? ServerText(database) + QLatin1Char('.') : QString();
    QString sql = QStringLiteral("select c.TABLE_CATALOG, c.TABLE_SCHEMA, c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, "
                                 "c.CHARACTER_MAXIMUM_LENGTH, c.NUMERIC_PRECISION, c.IS_NULLABLE, c.COLUMN_DEFAULT, "
                                 "ccu.COLUMN_NAME as PRIMARY_KEY from ") +
                  prefix + QStringLiteral("INFORMATION_SCHEMA.COLUMNS c left join (") + prefix +
                  QStringLiteral("INFORMATION_SCHEMA.TABLE_CONSTRAINTS tc inner join  ") + prefix +
                  QStringLiteral("INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE ccu on \t"
                                 "ccu.CONSTRAINT_NAME=tc.CONSTRAINT_NAME and ccu.CONSTRAINT_SCHEMA=tc.CONSTRAINT_SCHEMA and \t"
                                 "ccu.CONSTRAINT_CATALOG=tc.CONSTRAINT_CATALOG and tc.CONSTRAINT_TYPE='PRIMARY KEY') on "
                                 "c.TABLE_NAME=tc.TABLE_NAME and c.TABLE_SCHEMA=tc.TABLE_SCHEMA and "
                                 "c.TABLE_CATALOG=tc.TABLE_CATALOG and c.COLUMN_NAME=ccu.COLUMN_NAME where ");
    TvxBaseSQLContext *context = AObject->SQLContext();
    if (database)
        sql += QStringLiteral("c.TABLE_CATALOG=") + QuoteStringValue(context, PlainText(database)) + QStringLiteral(" and ");
    sql += QStringLiteral("c.TABLE_SCHEMA=") + QuoteStringValue(context, ObjectSchemaText(AObject)) +
           QStringLiteral(" and c.TABLE_NAME=") + QuoteStringValue(context, ObjectNameText(AObject)) +
           QStringLiteral(" order by c.ORDINAL_POSITION");
    return sql;
}

void SQL92LoadFieldsForObject(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)
{
    TSQL92FieldsFetcher fields(ASQLContext, AConnection);
    fields.Query = SQL92FieldsForObjectSQL(AObject);
    fields.NameFieldName = QStringLiteral("COLUMN_NAME");
    fields.ServerTypeFieldName = QStringLiteral("DATA_TYPE");
    fields.SizeFieldName = QStringLiteral("CHARACTER_MAXIMUM_LENGTH");
    fields.PrecisionFieldName = QStringLiteral("NUMERIC_PRECISION");
    fields.DefaultValueFieldName = QStringLiteral("COLUMN_DEFAULT");
    fields.NullableFieldName = QStringLiteral("IS_NULLABLE");
    fields.NullableValue = QStringLiteral("YES");
    fields.PrimaryFieldName = QStringLiteral("PRIMARY_KEY");
    fields.LoadFields(AObject->Fields());
}
