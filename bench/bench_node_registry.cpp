// Registering syntax-tree nodes in a context whose registry is fragmented:
// N nodes are made and some of them freed (untimed), then N more nodes are
// made (timed) and freed again (untimed). The counter ns_per_node should
// stay flat as N grows: finding the next chunk with free cells must not walk
// the chunks.
//
// BM_MakeAfterFreeingEverySecond: every second node freed, so every chunk
// holds nodes and has half its cells free.
// BM_MakeBesideNearlyFullChunks: one node in 64 freed, so every chunk holds
// a few free cells, too few to be worth taking; new chunks are made.
// BM_MakeBesideOneNodePerChunk: all but one node in each chunk freed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/vxAST.h"
#include "core/vxSQLContext.h"

namespace {

using TNodes = std::vector<std::unique_ptr<TastNode>>;

// The timed part (not inlined, so that callgrind's --toggle-collect=*MakeNodes*
// counts its instructions alone).
[[gnu::noinline]] void MakeNodes(TvxBaseSQLContext *AContext, TNodes &ANodes, int ACount)
{
    for (int i = 0; i < ACount; ++i)
        ANodes.emplace_back(TastNode::Create(AContext));
}

// AKeep tells, by the node's place, whether a node of the first N stays.
template <class TKeep>
void MakeAfterFreeing(benchmark::State &AState, TKeep AKeep)
{
    const int count = static_cast<int>(AState.range(0));
    TvxBaseSQLContext context;
    TNodes first;
    first.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        first.emplace_back(TastNode::Create(&context));
    for (int i = 0; i < count; ++i)
        if (!AKeep(i))
            first[static_cast<size_t>(i)].reset();
    TNodes more;
    more.reserve(static_cast<size_t>(count));
    for (auto _ : AState) {
        MakeNodes(&context, more, count);
        AState.PauseTiming();
        more.clear();
        AState.ResumeTiming();
    }
    AState.counters["nodes"] = count;
    AState.counters["ns_per_node"] =
        benchmark::Counter(count * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MakeAfterFreeingEverySecond(benchmark::State &AState)
{
    MakeAfterFreeing(AState, [](int AIndex) { return AIndex % 2 == 1; });
}
BENCHMARK(BM_MakeAfterFreeingEverySecond)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MakeBesideNearlyFullChunks(benchmark::State &AState)
{
    MakeAfterFreeing(AState, [](int AIndex) { return AIndex % 64 != 0; });
}
BENCHMARK(BM_MakeBesideNearlyFullChunks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MakeBesideOneNodePerChunk(benchmark::State &AState)
{
    MakeAfterFreeing(AState, [](int AIndex) { return AIndex % 500 == 0; });
}
BENCHMARK(BM_MakeBesideOneNodePerChunk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
