#include "core/vxGrammarAfter_p.h"

#include <memory>

namespace {

using NT = TvxGrammarNodeType;

struct TAfterTablesOfThread
{
    static constexpr size_t kKeep = 16;
    std::vector<std::unique_ptr<TvxAfterTable>> Items;
};

} // namespace

const TvxAfterTable &TvxAfterTable::ForGrammar(const TvxGrammar &AGrammar)
{
    thread_local TAfterTablesOfThread tables;
    for (auto &t : tables.Items)
        if (t->Grammar() == &AGrammar && t->Stamp() == AGrammar.Stamp())
            return *t;
    if (tables.Items.size() >= TAfterTablesOfThread::kKeep)
        tables.Items.erase(tables.Items.begin());
    tables.Items.emplace_back(new TvxAfterTable(AGrammar));
    return *tables.Items.back();
}

TvxAfterTable::TvxAfterTable(const TvxGrammar &AGrammar) : fGrammar(&AGrammar), fStamp(AGrammar.Stamp())
{
    const size_t count = static_cast<size_t>(AGrammar.NodeCount());
    fFirst.assign(count, TvxKindSet(AGrammar.KindCount()));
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
    if (ANode.Id < 0 || static_cast<size_t>(ANode.Id) >= fFirst.size()) {
        fUsable = false;
        return;
    }
    fFirst[static_cast<size_t>(ANode.Id)] = AFirst;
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
