// The SQL text builders with their format options: letter case, quoting,
// right margin and line breaking, and the layout of each of the four kinds of
// SELECT (main query, sub-queries in expressions, derived tables, common table
// expressions). Whatever the options, the formatted text must read back as the
// same tree (compared without bracket nodes, which the options add or leave
// out, and without regard to letter case), and formatting that text again must
// give the same text.
//
// The input: the first byte picks the dialect (fuzz_dialects.h), the next
// kOptionBytes bytes the builder and its options (read bit by bit), the rest
// is the statement. The options that rewrite optional keywords (OUTER, INNER,
// AS) or object-name prefixes change the text, not its layout, and stay at
// their defaults here; names are quoted where they need it or always.

#include "fuzz_dialects.h"
#include "fuzz_roundtrip.h"

#include <memory>

namespace {

constexpr size_t kOptionBytes = 24;

// The option bytes as a stream of bits.
class TBits
{
public:
    explicit TBits(const uint8_t *AData) : fData(AData) {}
    unsigned Take(int ACount)
    {
        unsigned value = 0;
        for (int i = 0; i < ACount; ++i, ++fAt) {
            const size_t byte = fAt / 8;
            if (byte < kOptionBytes)
                value = value << 1 | ((fData[byte] >> (fAt % 8)) & 1u);
        }
        return value;
    }
    bool Flag() { return Take(1) != 0; }
    // One of ACount values (ACount <= 4).
    unsigned Of(unsigned ACount) { return Take(2) % ACount; }

private:
    const uint8_t *fData;
    size_t fAt = 0;
};

const int kIndents[] = {0, 1, 2, 7};
const int kMargins[] = {0, 1, 8, 20, 40, 80, 120, 1000};

void SetCondition(TSQLBuilderConditionFormat *AFormat, TBits &ABits)
{
    AFormat->SetNewLineBefore(TSQLBuilderConditionFormatNL(ABits.Take(2)));
    AFormat->SetNewLineAfter(TSQLBuilderConditionFormatNL(ABits.Take(2)));
    AFormat->SetIndentNestedConditions(ABits.Flag() ? vxMaxIndent : kIndents[ABits.Take(2)]);
}

void SetList(TSQLBuilderItemsListFormat *AFormat, TBits &ABits)
{
    AFormat->SetNewLineAfterItem(ABits.Flag());
    AFormat->SetNewLineBeforeComma(ABits.Flag());
}

void SetSelect(TSQLBuilderSelectFormat *AFormat, TBits &ABits)
{
    AFormat->SetSubqueryTextFromNewLine(ABits.Flag());
    AFormat->SetIndentGlobal(kIndents[ABits.Take(2)]);
    AFormat->SetMainPartsFromNewLine(ABits.Flag());
    AFormat->SetIndentInPart(ABits.Flag() ? vxMaxIndent : kIndents[ABits.Take(2)]);
    AFormat->SetNewLineAfterPartKeywords(ABits.Flag());
    SetList(AFormat->SelectListFormat(), ABits);
    TSQLBuilderFromClauseFormat *from = AFormat->FromClauseFormat();
    from->SetNewLineAfterDatasource(ABits.Flag());
    from->SetNewLineAfterJoin(ABits.Flag());
    from->SetNewLineBeforeComma(ABits.Flag());
    from->SetNewLineBeforeJoinExpression(ABits.Flag());
    SetCondition(from->JoinConditionFormat(), ABits);
    SetCondition(AFormat->WhereFormat(), ABits);
    SetList(AFormat->GroupByFormat(), ABits);
    SetCondition(AFormat->HavingFormat(), ABits);
    SetList(AFormat->WindowFormat(), ABits);
    SetList(AFormat->OrderByFormat(), ABits);
    TSQLConditionalOperatorsFormat *cases = AFormat->ConditionalOperatorsFormat();
    cases->SetNewLineBeforeWhen(ABits.Flag());
    cases->SetNewLineAfterWhen(ABits.Flag());
    cases->SetNewLineBeforeThen(ABits.Flag());
    cases->SetNewLineAfterThen(ABits.Flag());
    cases->SetIndentExpressions(kIndents[ABits.Take(2)]);
    cases->SetIndentBranch(kIndents[ABits.Take(2)]);
}

// A builder of the kind and with the options the option bytes give.
std::unique_ptr<TSQLBuilder> NewBuilder(const uint8_t *AOptions)
{
    TBits bits(AOptions);
    std::unique_ptr<TSQLBuilder> builder;
    switch (bits.Take(2)) {
    case 0: builder = std::make_unique<TSQLBuilder>(); break;
    case 1: builder = std::make_unique<TSQLBuilderFast>(); break;
    default: {
        auto piped = std::make_unique<TSQLBuilderPiped>();
        piped->SetDynamicIndents(bits.Flag());
        piped->SetDynamicRightMargin(bits.Flag());
        builder = std::move(piped);
    }
    }
    builder->SetKeywordFormat(TvxKeywordFormat(bits.Of(3)));
    builder->SetBuiltinFormat(TvxBuiltinFormat(bits.Of(3)));
    // icNone writes every name as it is, by definition, so a name that needs
    // quotes ("New Table") does not read back: only the two quoting modes.
    builder->SetQuoteIdentifiers(bits.Flag() ? icAll : icIfNeed);
    builder->SetRightMargin(kMargins[bits.Take(3)]);
    builder->SetParenthesizeANDGroups(bits.Flag());
    builder->SetParenthesizeSingleCriterion(bits.Flag());
    SetSelect(builder->MainQueryFormat(), bits);
    SetSelect(builder->ExpressionsSubQueryFormat(), bits);
    SetSelect(builder->FromSubQueryFormat(), bits);
    SetSelect(builder->CTESubQueryFormat(), bits);
    return builder;
}

QString LooseShape(TvxBaseSQLContext *AContext, TastNodeBase *ATree)
{
    return vxfuzz::ShapeOf(AContext, ATree, false).toLower();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 + kOptionBytes || ASize > 1 + kOptionBytes + 2048)
        return 0;
    TvxBaseSQLContext *context = vxfuzz::DialectOfByte(AData[0]).Context.get();
    const std::unique_ptr<TSQLBuilder> builder = NewBuilder(AData + 1);
    const QString text = vxfuzz::Text(AData + 1 + kOptionBytes, ASize - 1 - kOptionBytes);
    std::unique_ptr<TSQLSelectStatement> first;
    try {
        first.reset(context->ParseSelect(text));
    } catch (const EvxSQLError &) {
        return 0;
    }
    const QString shape = LooseShape(context, first.get());
    const QString once = first->SimpleSQL(builder.get());
    std::unique_ptr<TSQLSelectStatement> second;
    try {
        second.reset(context->ParseSelect(once));
    } catch (const EvxSQLError &e) {
        vxfuzz::Fail("the formatted text does not parse", text, once, e.Message());
    }
    // PostgreSQL's "$ 2" prints as "$2", which that dialect reads back, by
    // design, as the name $2 (see fuzz_roundtrip.h), which a builder that
    // quotes every name then writes as "$2": the same text for the server,
    // another tree and another text.
    if (shape.contains(QStringLiteral("tpgsqlpositionalparam")))
        return 0;
    const QString again = LooseShape(context, second.get());
    if (again != shape)
        vxfuzz::Fail("the formatted text reads back as another tree", text + QStringLiteral("\n--- formatted:\n") + once,
                     shape, again);
    const QString twice = second->SimpleSQL(builder.get());
    if (twice != once)
        vxfuzz::Fail("formatting the formatted text gives another text", text, once, twice);
    return 0;
}
