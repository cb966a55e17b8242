#pragma once
// Engine internal (included only by vxGrammarParser.cpp): the per-parse memo
// of the grammar interpreter, what each rule produced from each start token.

#include <vector>

// One result of a rule from one start token: the token it ends before and its
// decisions, a range of TvxMemoStore::Data.
struct TvxMemoResult
{
    int End;
    int Offset;
    int Length;
};

// The results of one rule from one start token: a range of Results; the
// entries of one start token are chained through Next.
struct TvxMemoEntry
{
    int Rule;
    int First;
    int Count;
    int Next;
};

struct TvxMemoStore
{
    std::vector<int> Heads; // per start token + 1: first entry or -1
    std::vector<TvxMemoEntry> Entries;
    std::vector<TvxMemoResult> Results;
    std::vector<int> Data;

    // Stores come from a per-thread pool, so the memory of one parse is
    // re-used by the next; Release clears a store and gives it back.
    static TvxMemoStore *Acquire();
    static void Release(TvxMemoStore *AStore);
};
