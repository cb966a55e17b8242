// The query model over the universal dialect: whatever statement it loads,
// the SQL it prints must parse again. Statements that do not parse, and
// texts the model keeps without loading (not a SELECT), are rejected.

#include "core/vxASTStatements.h"
#include "core/vxParser.h"
#include "fuzz_model_support.h"
#include "platform/Exception.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    TvxQueryBuilderCore &model = vxfuzz::Model();
    if (ASize > 4096)
        return 0;
    const QString text = vxfuzz::Text(AData, ASize);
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
    try {
        std::unique_ptr<TSQLSelectStatement> again(model.SQLContext()->ParseSelect(printed));
    } catch (const EvxSQLError &e) {
        vxfuzz::Fail("the model's SQL does not parse", text, printed, e.Message());
    }
    return 0;
}
