// The documents a host keeps for the query builder, in every dialect: the
// layout document (the SQL with the place and size of every box), the
// properties XML of the builder and of the SQL builder component, and the
// result transformer's state. Each is loaded, written, and the written text
// loaded into fresh objects: that must load, write the same text and give the
// same SQL. A document that does not load raises the component's error and
// is rejected.
//
// The input: the first byte picks the dialect (fuzz_dialects.h), the second
// the document (its value modulo 4: layout, builder properties, SQL builder
// properties, transformer state), the rest is the document.

#include "fuzz_dialects.h"
#include "fuzz_model_support.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxSQLBuilderPlainText.h"
#include "platform/Exception.h"
#include "platform/FieldTypes.h"
#include "transformer/vxQueryTransformations.h"

#include <memory>

namespace {

// The query the properties and the transformer's state are loaded over, in
// a form every dialect reads (SQL-89 has no JOIN).
const QString kQuery = QStringLiteral("SELECT t.a, t.b AS bee, t.s, u.c FROM t, u WHERE t.a = u.id "
                                      "AND t.a > 1 AND (t.b = 2 OR t.s LIKE 'x%') ORDER BY t.b DESC");

// A fresh builder core over ADialect with the catalog of the transformer's
// tests: tables t and u of integer fields and a text field s.
std::unique_ptr<TvxQueryBuilderCore> NewModel(vxfuzz::TDialect &ADialect)
{
    vxfuzz::EnsureApplication();
    auto model = std::make_unique<TvxQueryBuilderCore>();
    model->SetSyntaxProvider(ADialect.Provider.get());
    TvxMetadataContainer *catalog = model->MetadataContainer();
    for (const char *table : {"t", "u"}) {
        TvxMetadataTable *object = catalog->AddTable(QString::fromLatin1(table));
        for (const char *field : {"a", "b", "c", "id"})
            object->Fields()->AddField(QString::fromLatin1(field))->SetFieldType(vxplatform::ftInteger);
        object->Fields()->AddField(QStringLiteral("s"))->SetFieldType(vxplatform::ftString);
    }
    return model;
}

// Loads kQuery; false when the dialect does not read it.
bool LoadQuery(TvxQueryBuilderCore &AModel)
{
    try {
        AModel.SetSQL(kQuery);
    } catch (const vxplatform::Exception &) {
        return false;
    }
    return true;
}

void CheckLayout(vxfuzz::TDialect &ADialect, const QString &AText)
{
    auto first = NewModel(ADialect);
    try {
        first->SetLayoutSQL(AText);
    } catch (const vxplatform::Exception &) {
        return;
    }
    const QString layout = first->LayoutSQL();
    const QString sql = first->SQL();
    if (layout.isEmpty())
        return;
    auto second = NewModel(ADialect);
    try {
        second->SetLayoutSQL(layout);
    } catch (const vxplatform::Exception &e) {
        vxfuzz::Fail("the written layout document does not load", AText, layout, e.Message());
    }
    if (second->LayoutSQL() != layout)
        vxfuzz::Fail("the written layout document loads to another document", AText, layout, second->LayoutSQL());
    if (second->SQL() != sql)
        vxfuzz::Fail("the written layout document loads to another SQL", AText, sql, second->SQL());
}

void CheckBuilderProperties(vxfuzz::TDialect &ADialect, const QString &AText)
{
    auto first = NewModel(ADialect);
    if (!LoadQuery(*first))
        return;
    try {
        first->SetPropertiesXML(AText);
    } catch (const vxplatform::Exception &) {
        return;
    }
    const QString properties = first->PropertiesXML();
    const QString sql = first->SQL();
    auto second = NewModel(ADialect);
    LoadQuery(*second);
    try {
        second->SetPropertiesXML(properties);
    } catch (const vxplatform::Exception &e) {
        vxfuzz::Fail("the written properties do not load", AText, properties, e.Message());
    }
    if (second->PropertiesXML() != properties)
        vxfuzz::Fail("the written properties load to other properties", AText, properties, second->PropertiesXML());
    if (second->SQL() != sql)
        vxfuzz::Fail("the written properties load to another SQL", AText, sql, second->SQL());
}

void CheckSQLBuilderProperties(vxfuzz::TDialect &ADialect, const QString &AText)
{
    auto model = NewModel(ADialect);
    if (!LoadQuery(*model))
        return;
    TvxSQLBuilderPlainText first;
    first.SetQueryBuilder(model.get());
    try {
        first.SetPropertiesXML(AText);
    } catch (const vxplatform::Exception &) {
        return;
    }
    const QString properties = first.PropertiesXML();
    const QString sql = first.Sql();
    TvxSQLBuilderPlainText second;
    second.SetQueryBuilder(model.get());
    try {
        second.SetPropertiesXML(properties);
    } catch (const vxplatform::Exception &e) {
        vxfuzz::Fail("the written SQL builder properties do not load", AText, properties, e.Message());
    }
    if (second.PropertiesXML() != properties)
        vxfuzz::Fail("the written SQL builder properties load to other properties", AText, properties,
                     second.PropertiesXML());
    if (second.Sql() != sql)
        vxfuzz::Fail("the written SQL builder properties load to another SQL", AText, sql, second.Sql());
}

// The transformer's SQL, or what it raised: a filter that does not parse
// raises EAssertionFailed by design (the transformer's ResultAst), and a
// dialect refuses what its server cannot do (a row offset before MS SQL
// Server 2005); the state read back must do the same.
QString TransformerSql(TvxQueryTransformer &ATransformer)
{
    try {
        return ATransformer.Sql();
    } catch (const vxplatform::Exception &e) {
        return QStringLiteral("<raised> ") + e.Message();
    }
}

void CheckTransformerState(vxfuzz::TDialect &ADialect, const QString &AText)
{
    auto model = NewModel(ADialect);
    if (!LoadQuery(*model))
        return;
    TvxQueryTransformer first;
    first.SetQueryBuilder(model.get());
    try {
        first.SetStateXml(AText);
    } catch (const vxplatform::EAssertionFailed &) {
        throw;
    } catch (const vxplatform::Exception &) {
        return;
    }
    const QString state = first.StateXml();
    const QString sql = TransformerSql(first);
    TvxQueryTransformer second;
    second.SetQueryBuilder(model.get());
    try {
        second.SetStateXml(state);
    } catch (const vxplatform::Exception &e) {
        vxfuzz::Fail("the written transformer state does not load", AText, state, e.Message());
    }
    if (second.StateXml() != state)
        vxfuzz::Fail("the written transformer state loads to another state", AText, state, second.StateXml());
    const QString again = TransformerSql(second);
    if (again != sql)
        vxfuzz::Fail("the written transformer state loads to another SQL", AText, sql, again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 2 || ASize > 8194)
        return 0;
    vxfuzz::TDialect &dialect = vxfuzz::DialectOfByte(AData[0]);
    const QString text = vxfuzz::Text(AData + 2, ASize - 2);
    switch (AData[1] % 4) {
    case 0: CheckLayout(dialect, text); break;
    case 1: CheckBuilderProperties(dialect, text); break;
    case 2: CheckSQLBuilderProperties(dialect, text); break;
    default: CheckTransformerState(dialect, text); break;
    }
    return 0;
}
