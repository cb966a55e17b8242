// Criteria cells: any text typed into the first criteria cell of the row "a"
// of SELECT a FROM t must give SQL that parses, and a text that is one quoted
// string literal (blanks around it allowed, inner quotes doubled) must stay
// exactly that one literal: the right side of "=" or the pattern of a LIKE.
// The first byte picks the dialect: the universal one for kDialectCount,
// else the dialect of fuzz_dialects.h (its value modulo kDialectCount + 1);
// the rest is the cell's text.

#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxParser.h"
#include "core/vxStringLiterals.h"
#include "fuzz_dialects.h"
#include "fuzz_model_support.h"
#include "model/vxQueryNodes.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

#include <memory>

namespace {

// One literal in single quotes with every inner quote doubled.
bool IsOneQuotedLiteral(const QString &AText)
{
    if (AText.size() < 2 || AText.front() != u'\'' || AText.back() != u'\'')
        return false;
    for (qsizetype i = 1; i < AText.size() - 1; ++i) {
        if (AText[i] != u'\'')
            continue;
        if (i + 1 >= AText.size() - 1 || AText[i + 1] != u'\'')
            return false;
        ++i;
    }
    return true;
}

// The string token the condition compares with or matches, or nil.
TastToken *LiteralOf(TSQLExpressionItem *ACondition)
{
    TSQLExpressionItem *value = nullptr;
    if (auto *like = dynamic_cast<TSQLExpressionLikeTemplate *>(ACondition); like && !like->LExpression)
        value = like->Like;
    else if (auto *compare = dynamic_cast<TSQLExpressionOperatorBinary *>(ACondition); compare && !compare->LExpression)
        value = compare->RExpression;
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(value);
    if (!constant || constant->Count() != 1)
        return nullptr;
    return dynamic_cast<TastTokenString *>(constant->Items(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 || ASize > 1025)
        return 0;
    const size_t dialect = AData[0] % (vxfuzz::kDialectCount + 1);
    TvxQueryBuilderCore &model =
        dialect == vxfuzz::kDialectCount ? vxfuzz::Model() : vxfuzz::ModelOf(vxfuzz::kDialects[dialect]());
    const QString text = vxfuzz::Text(AData + 1, ASize - 1);
    model.SetSQL(QStringLiteral("SELECT a FROM t"));
    TvxSelectItem *row = model.Query()->FirstSelect()->SelectList()->Items(0);
    try {
        row->SetConditionString(0, text);
    } catch (const vxplatform::Exception &) {
        return 0;
    }
    const QString printed = model.SQL();
    try {
        std::unique_ptr<TSQLSelectStatement> again(model.SQLContext()->ParseSelect(printed));
    } catch (const EvxSQLError &e) {
        vxfuzz::Fail("the SQL of the cell does not parse", text, printed, e.Message());
    }
    const QString trimmed = text.trimmed();
    // One literal by the dialect's own rules too: where backslashes escape
    // (MySQL), 'a\' is no complete literal, and the cell quotes that text
    // as a value, as specified; the dialect writes the literal's value back
    // as the same literal only when its rules read it so.
    const QString value = trimmed.mid(1, trimmed.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (IsOneQuotedLiteral(trimmed) && QuoteStringValue(model.SQLContext(), value) == trimmed) {
        TastToken *literal = LiteralOf(row->GetASTCondition(0));
        if (!literal || literal->Token() != trimmed)
            vxfuzz::Fail("a quoted value is not kept as that one literal", text, printed,
                         literal ? literal->Token() : QStringLiteral("<no single literal>"));
    }
    return 0;
}
