// INI files at scale: a file of N sections of three keys each.
//   BM_IniLoad   sections loaded per second; the time must grow linearly
//                with N (the reported complexity is O(N))

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "platform/IniFile.h"

namespace {

QByteArray MakeFile(int ASections)
{
    QByteArray data;
    data.reserve(qsizetype(ASections) * 48);
    for (int i = 0; i < ASections; ++i) {
        data += "[section" + QByteArray::number(i) + "]\n";
        data += "Name=value " + QByteArray::number(i) + "\nCount=" + QByteArray::number(i * 7) + "\nOn=1\n";
    }
    return data;
}

void BM_IniLoad(benchmark::State &AState)
{
    const int sections = int(AState.range(0));
    const QByteArray data = MakeFile(sections);
    for (auto _ : AState) {
        vxplatform::TMemIniFile file;
        file.LoadFromBytes(data);
        benchmark::DoNotOptimize(file.ReadSections().size());
    }
    AState.SetItemsProcessed(AState.iterations() * sections);
    AState.SetBytesProcessed(AState.iterations() * data.size());
    AState.SetComplexityN(sections);
}
BENCHMARK(BM_IniLoad)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
