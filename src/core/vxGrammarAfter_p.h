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
// after it. Made once per grammar and thread, read only afterwards.

#include "core/vxGrammar.h"

#include <vector>

class TvxAfterTable
{
public:
    // The tables of AGrammar for this thread, made on first use.
    static const TvxAfterTable &ForGrammar(const TvxGrammar &AGrammar);

    // Kinds that may come right after node ANode (an id) inside its rule.
    bool MayFollow(int ANode, int AKind) const { return fFirst[static_cast<size_t>(ANode)].Contains(AKind); }
    // Whether the rule of node ANode may end right after it.
    bool MayEnd(int ANode) const { return fEnd[static_cast<size_t>(ANode)] != 0; }
    // Whether every node of the grammar has its entry (else nothing is told).
    bool Usable() const { return fUsable; }

    const TvxGrammar *Grammar() const { return fGrammar; }
    uint64_t Stamp() const { return fStamp; }

private:
    explicit TvxAfterTable(const TvxGrammar &AGrammar);
    void Walk(const TvxGrammarNode &ANode, const TvxKindSet &AFirst, bool AEnd);

    const TvxGrammar *fGrammar;
    uint64_t fStamp;
    bool fUsable = true;
    std::vector<TvxKindSet> fFirst;
    std::vector<char> fEnd;
};
