// Criteria cells: any text typed into the first criteria cell of the row "a"
// of SELECT a FROM t must give SQL that parses, and a text that is one quoted
// string literal (blanks around it allowed, inner quotes doubled) must stay
// exactly that one literal: the right side of "=" or the pattern of a LIKE.

#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxParser.h"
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
    TvxQueryBuilderCore &model = vxfuzz::Model();
    if (ASize > 1024)
        return 0;
    const QString text = vxfuzz::Text(AData, ASize);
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
    if (IsOneQuotedLiteral(trimmed)) {
        TastToken *literal = LiteralOf(row->GetASTCondition(0));
        if (!literal || literal->Token() != trimmed)
            vxfuzz::Fail("a quoted value is not kept as that one literal", text, printed,
                         literal ? literal->Token() : QStringLiteral("<no single literal>"));
    }
    return 0;
}
