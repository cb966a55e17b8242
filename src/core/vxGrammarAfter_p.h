#pragma once
// Engine internal (included by vxGrammarParser.cpp): what may come after each
// node of a grammar inside its own rule.
//
// The look-ahead automata (vxGrammarLookahead_p.h) leave a rule as if every
// call of it in the grammar could have led there. Where the lone way stands
// at an option or a repetition whose body and skip (exit) both may begin with
// the next token, the calls that really led there often tell at once that
// the skipping way dies at that token: after the option, then after the call
// of each rule the way is in, nothing that may come next begins with it.
// These tables answer that walk: for each node, the token kinds that may come
// right after it before its rule ends, and whether its rule may end right
// after it. Made once per grammar when it is loaded, read only afterwards by
// every thread.

#include "core/vxGrammar.h"

#include <vector>

class TvxAfterTable
{
public:
    // The tables of AGrammar (made with it).
    static const TvxAfterTable &ForGrammar(const TvxGrammar &AGrammar) { return AGrammar.AfterTable(); }
    explicit TvxAfterTable(const TvxGrammar &AGrammar);

    // Kinds that may come right after node ANode (an id) inside its rule.
    bool MayFollow(int ANode, int AKind) const
    {
        if (AKind < 0 || AKind >= fKindCount)
            return false;
        const size_t at = static_cast<size_t>(ANode) * fWords + (static_cast<size_t>(AKind) >> 6);
        return (fFirst[at] >> (AKind & 63)) & 1u;
    }
    // Whether the rule of node ANode may end right after it.
    bool MayEnd(int ANode) const { return fEnd[static_cast<size_t>(ANode)] != 0; }
    // Whether every node of the grammar has its entry (else nothing is told).
    bool Usable() const { return fUsable; }

private:
    void Walk(const TvxGrammarNode &ANode, const TvxKindSet &AFirst, bool AEnd);

    bool fUsable = true;
    int fKindCount = 0;
    size_t fWords = 0;
    std::vector<uint64_t> fFirst; // per node: fWords words of kind bits
    std::vector<char> fEnd;
};
