#include "core/vxGrammarAfter_p.h"

#include <algorithm>

using NT = TvxGrammarNodeType;

TvxAfterTable::TvxAfterTable(const TvxGrammar &AGrammar)
    : fKindCount(AGrammar.KindCount()), fWords((static_cast<size_t>(AGrammar.KindCount()) + 63) / 64)
{
    const size_t count = static_cast<size_t>(AGrammar.NodeCount());
    fFirst.assign(count * fWords, 0);
    fEnd.assign(count, 2); // 2: not met yet
    const TvxKindSet nothing(AGrammar.KindCount());
    for (int r = 0; r < AGrammar.RuleCount(); ++r)
        Walk(AGrammar.Rule(r).Body, nothing, true);
    for (char e : fEnd)
        if (e == 2)
            fUsable = false;
}

// ANode is followed inside its rule by a token of AFirst, or (AEnd) by the
// end of the rule.
void TvxAfterTable::Walk(const TvxGrammarNode &ANode, const TvxKindSet &AFirst, bool AEnd)
{
    if (ANode.Id < 0 || static_cast<size_t>(ANode.Id) >= fEnd.size()) {
        fUsable = false;
        return;
    }
    const std::vector<uint64_t> &bits = AFirst.Bits();
    std::copy_n(bits.begin(), std::min(bits.size(), fWords), fFirst.begin() + static_cast<std::ptrdiff_t>(ANode.Id * fWords));
    fEnd[static_cast<size_t>(ANode.Id)] = AEnd ? 1 : 0;
    switch (ANode.Type) {
    case NT::Sequence: {
        // From the last part back: what follows a part is what begins the
        // parts after it, up to the first that cannot match nothing.
        TvxKindSet first = AFirst;
        bool end = AEnd;
        for (size_t i = ANode.Children.size(); i-- > 0;) {
            const TvxGrammarNode &c = ANode.Children[i];
            Walk(c, first, end);
            if (c.Nullable) {
                first.Unite(c.First);
            } else {
                first = c.First;
                end = false;
            }
        }
        break;
    }
    case NT::Choice:
    case NT::Option:
        for (const TvxGrammarNode &c : ANode.Children)
            Walk(c, AFirst, AEnd);
        break;
    case NT::Repeat: {
        // After a pass: another pass or what follows the repetition.
        TvxKindSet first = AFirst;
        for (const TvxGrammarNode &c : ANode.Children)
            first.Unite(c.First);
        for (const TvxGrammarNode &c : ANode.Children)
            Walk(c, first, AEnd);
        break;
    }
    default:
        break;
    }
}
