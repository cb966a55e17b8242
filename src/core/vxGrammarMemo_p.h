#pragma once
// Engine internal (included only by vxGrammarParser.cpp): the per-parse memo
// of the grammar interpreter, what each rule produced from each start token.

#include "core/vxPodArray_p.h"

#include <cstddef>

struct TvxWayPoint;

// One result of a rule from one start token: the token it ends before and its
// decisions. The memo holds the result's last way point (Tip, retained) and
// the way point the rule started from (Root, an ancestor of Tip); the
// decisions between them are copied to a range of TvxMemoStore::Data only
// when the result is grafted or ordered (Offset -1 until then), since most
// results are never looked up again.
struct TvxMemoResult
{
    int End;
    int Offset;
    int Length;
    TvxWayPoint *Tip;
    TvxWayPoint *Root;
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
    // Grown from a small first block and not zeroed: a first parse touches
    // only the pages its memo needs.
    template <class T>
    using TvxMemoArray = TvxPodArray<T, 16, false>;

    TvxMemoArray<int> Heads; // per start token + 1: first entry or -1
    size_t HeadsUsed = 0;    // Heads beyond this are all -1
    TvxMemoArray<TvxMemoEntry> Entries;
    TvxMemoArray<TvxMemoResult> Results;
    TvxMemoArray<int> Data;

    // Stores come from a per-thread pool, so the memory of one parse is
    // re-used by the next; Release clears a store and gives it back.
    static TvxMemoStore *Acquire();
    static void Release(TvxMemoStore *AStore);
};
