// The query model in every dialect (the first byte picks it, fuzz_dialects.h):
// whatever statement the model loads, the SQL it prints must parse again in
// that dialect, and its query-structure XML must read back as XML whose
// statement SQL reads as the same tree as the model's SQL. The two are
// printed by different builders (the model's and the one-line builder of the
// server's expressions), so the trees are compared without bracket nodes and
// without regard to letter case. Statements that do not parse, and texts the
// model keeps without loading (not a SELECT), are rejected.

#include "core/vxASTStatements.h"
#include "core/vxParser.h"
#include "fuzz_dialects.h"
#include "fuzz_model_support.h"
#include "fuzz_roundtrip.h"
#include "model/vxQueryStatistics.h"
#include "platform/Exception.h"
#include "platform/XmlDom.h"

#include <memory>

namespace {

// The shape of ASQL read in AContext, compared as the header says; a null
// text when it does not parse (AError then says why).
QString LooseShape(TvxBaseSQLContext *AContext, const QString &ASQL, QString &AError)
{
    std::unique_ptr<TSQLSelectStatement> tree;
    try {
        tree.reset(AContext->ParseSelect(ASQL));
    } catch (const EvxSQLError &e) {
        AError = e.Message();
        return QString();
    }
    return vxfuzz::ShapeOf(AContext, tree.get(), false).toLower();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 || ASize > 4097)
        return 0;
    vxfuzz::TDialect &dialect = vxfuzz::DialectOfByte(AData[0]);
    TvxQueryBuilderCore &model = vxfuzz::ModelOf(dialect);
    const QString text = vxfuzz::Text(AData + 1, ASize - 1);
    try {
        model.SetSQL(text);
    } catch (const vxplatform::Exception &) {
        return 0;
    }
    if (model.SleepMode())
        return 0;
    const QString printed = model.SQL();
    if (printed.isEmpty())
        return 0;
    TvxBaseSQLContext *context = model.SQLContext();
    QString error;
    const QString shape = LooseShape(context, printed, error);
    if (shape.isNull())
        vxfuzz::Fail("the model's SQL does not parse", text, printed, error);

    // The reader refuses a text with a NUL (XML cannot hold one); the other
    // control characters, and a carriage return in text, are written as
    // character references. A value no document can hold (a lone surrogate)
    // is refused by the writer with the character it cannot hold.
    QString xml;
    try {
        xml = model.QueryStatistics()->QueryStructureXML();
    } catch (const vxplatform::Exception &e) {
        // The document has no name for the APPLY joins (CROSS APPLY, OUTER
        // APPLY): writing one raises, as specified.
        if (e.Message().startsWith(QStringLiteral("Don't know how to write join class: ")))
            return 0;
        if (e.Message().contains(QStringLiteral(" cannot hold the character U+")))
            return 0;
        vxfuzz::Fail("writing the query-structure XML raised", text, printed, e.Message());
    }
    if (xml.isEmpty())
        return 0;
    vxplatform::IvxXMLDOMDocument document;
    if (!document.loadXML(xml))
        vxfuzz::Fail("the query-structure XML does not read back", text, xml, document.parseError().reason);
    if (document.xml() != xml)
        vxfuzz::Fail("the query-structure XML read back writes another text", text, xml, document.xml());
    const QString statementSQL = document.documentElement().getAttribute(QStringLiteral("sql"));
    const QString again = LooseShape(context, statementSQL, error);
    if (again.isNull())
        vxfuzz::Fail("the statement SQL of the query-structure XML does not parse", text, statementSQL, error);
    if (again != shape)
        vxfuzz::Fail("the statement SQL of the query-structure XML reads as another tree",
                     text + QStringLiteral("\n--- model SQL:\n") + printed + QStringLiteral("\n--- XML SQL:\n") +
                         statementSQL,
                     shape, again);
    return 0;
}
