// The catalog at scale: 100,000 objects with 10 fields each.
//   BM_CatalogAdd            objects added per second (with their fields)
//   BM_CatalogFindByFullName full-name look-ups per second (name completed
//                            with the default database and schemas)
//   BM_CatalogFindByName     exact look-ups by name parts per second
//   BM_CatalogSaveXML        objects written to a metadata XML file per second
//   BM_CatalogLoadXML        objects read from that file per second
//   BM_CatalogLoadXMLMemory  the heap a load of that file holds at its peak
//                            (peak_bytes) against what the loaded catalog
//                            holds (catalog_bytes) and the file's size;
//   BM_CatalogLoadXMLMemoryWhole  the same when the file is read as one document,
//                            as loads did before they read one object at a time

#include "heap_counter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/vxASTLists.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "platform/XmlDom.h"

using namespace vxplatform;

namespace {

// Measures filling, searching, saving and loading a large catalog. TCatalogWorld bundles a catalog
// with the context and provider it needs, and its Fill makes the same objects each time, so the
// look-ups can work out which names exist. Benchmarks that only read, or need a source for the XML
// file, share one filled world that must stay unchanged; those that add or load objects do so in
// worlds of their own. Look-ups and loads check their result and report an error when it is wrong.
constexpr int kObjects = 100000;
constexpr int kFields = 10;
constexpr int kSchemas = 10;

struct TCatalogWorld
{
    TvxBaseSyntaxProvider Provider;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;

    TCatalogWorld()
    {
        Context.SetSyntaxProvider(&Provider);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
        Catalog->SetWorkOffline(true);
        // Look-ups by full name rely on this: a name without a schema is meant to find its object
        // in s0.
        Catalog->SetDefaultSchemaNamesStr("s0");
    }
    // The catalog was made over Context, so it goes first, while Context and Provider still exist.
    ~TCatalogWorld() { Catalog.reset(); }

    // Fills the catalog: objects s<i % 10>.t<i> with fields f0..f9.
    void Fill(TvxMetadataContainer *ACatalog)
    {
        // Schema and field names are made once and used for all the objects, which keeps 1,000,000
        // field name constructions out of the add figure. These vectors own them and free them
        // when Fill returns.
        std::vector<std::unique_ptr<TastTokenIdentifier>> schemas;
        for (int s = 0; s < kSchemas; ++s)
            schemas.emplace_back(TastTokenIdentifier::Create(&Context, QStringLiteral("s%1").arg(s), false));
        std::vector<std::unique_ptr<TSQLQualifiedName>> fieldNames;
        for (int f = 0; f < kFields; ++f) {
            fieldNames.emplace_back(TSQLQualifiedName::Create(&Context));
            fieldNames.back()->AddName(QStringLiteral("f%1").arg(f), false);
        }
        std::unique_ptr<TastTokenIdentifier> name(TastTokenIdentifier::Create(&Context));
        // One update spans all the adds. Declared after the names, the scope closes before they
        // are freed; each table's fieldsScope closes within it, at the end of its pass through the
        // loop.
        TvxUpdateScope scope(ACatalog);
        ACatalog->SetCapacity(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            name->SetToken(QStringLiteral("t%1").arg(i));
            // Object 12345 becomes s5.t12345, so each schema gets 10,000 objects. Fill doesn't
            // empty the catalog first; that is left to the caller.
            TvxMetadataTable *table = ACatalog->AddTable(schemas[i % kSchemas].get(), name.get(), false, nullptr);
            TvxMetadataFieldsList *fields = table->OwnFields();
            TvxUpdateScope fieldsScope(fields);
            fields->SetCapacity(kFields);
            for (int f = 0; f < kFields; ++f)
                fields->AddField(fieldNames[f].get(), ftInteger, 4, f != 0, false)->SetPrimaryKey(f == 0);
        }
    }
};

// Built on the first call and kept until the process ends. It is held by a pointer that is not
// deleted, so no catalog is torn down after main has returned and its QCoreApplication is gone.
TCatalogWorld &SharedWorld()
{
    static TCatalogWorld *sWorld = [] {
        auto *world = new TCatalogWorld;
        world->Fill(world->Catalog.get());
        return world;
    }();
    return *sWorld;
}

void BM_CatalogAdd(benchmark::State &AState)
{
    TCatalogWorld world;
    for (auto _ : AState) {
        AState.PauseTiming();
        // Emptied off the clock, so that each iteration times the adds alone and starts from the
        // same state.
        world.Catalog->Clear();
        AState.ResumeTiming();
        world.Fill(world.Catalog.get());
    }
    AState.SetItemsProcessed(AState.iterations() * kObjects);
    AState.counters["fields"] = kObjects * kFields;
}
BENCHMARK(BM_CatalogAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CatalogFindByFullName(benchmark::State &AState)
{
    TCatalogWorld &world = SharedWorld();
    std::vector<std::unique_ptr<TSQLQualifiedName>> names;
    for (int i = 0; i < 1000; ++i) {
        // 7919 shares no factor with 100,000, so the 1,000 picks are different objects spread over
        // the catalog: 0, 7919, 15838 and so on. The largest product, 999 * 7919, fits an int.
        const int object = (i * 7919) % kObjects;
        names.emplace_back(TSQLQualifiedName::Create(&world.Context));
        // One name in ten is left without its schema, so that the default has to complete it: i =
        // 10 gives object 79190 of s0, looked up as T79190 alone, while i = 1 gives s9.T7919.
        if (object % kSchemas != 0)
            names.back()->AddName(QStringLiteral("s%1").arg(object % kSchemas), false);
        // The upper-case T is on purpose different from the stored t: the look-up succeeds only if
        // names match regardless of case.
        names.back()->AddName(QStringLiteral("T%1").arg(object), false);
    }
    size_t i = 0;
    for (auto _ : AState) {
        TvxMetadataObject *found = world.Catalog->FindObjectByFullName(names[i++ % names.size()].get());
        if (!found)
            AState.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_CatalogFindByFullName);

void BM_CatalogFindByName(benchmark::State &AState)
{
    TCatalogWorld &world = SharedWorld();
    // Parallel lists: names[k] and schemas[k] belong to the same object, so one index must pick
    // from both. Here the schema is given even when it is the default.
    std::vector<std::unique_ptr<TastTokenIdentifier>> names, schemas;
    for (int i = 0; i < 1000; ++i) {
        const int object = (i * 7919) % kObjects;
        names.emplace_back(TastTokenIdentifier::Create(&world.Context, QStringLiteral("t%1").arg(object), false));
        schemas.emplace_back(
            TastTokenIdentifier::Create(&world.Context, QStringLiteral("s%1").arg(object % kSchemas), false));
    }
    size_t i = 0;
    for (auto _ : AState) {
        const size_t k = i++ % names.size();
        TvxMetadataObject *found = world.Catalog->FindObjectByName(names[k].get(), schemas[k].get(), nullptr);
        if (!found)
            AState.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_CatalogFindByName);

QString CatalogFile()
{
    // One directory serves the whole process, so every call returns the same path and a load finds
    // the file just saved.
    static QTemporaryDir *sDir = new QTemporaryDir;
    return sDir->filePath(QStringLiteral("catalog.xml"));
}

void BM_CatalogSaveXML(benchmark::State &AState)
{
    TCatalogWorld &world = SharedWorld();
    for (auto _ : AState)
        world.Catalog->SaveToXMLFile(CatalogFile());
    AState.SetItemsProcessed(AState.iterations() * kObjects);
}
BENCHMARK(BM_CatalogSaveXML)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CatalogLoadXML(benchmark::State &AState)
{
    // The file is written here, off the clock, so that the benchmark also works when a filter
    // leaves BM_CatalogSaveXML out.
    SharedWorld().Catalog->SaveToXMLFile(CatalogFile());
    TCatalogWorld world;
    for (auto _ : AState) {
        world.Catalog->LoadFromXMLFile(CatalogFile());
        // The world is reused, so each load has to replace what the last one left: loads that
        // added to it would give 200,000 objects on the second pass and fail here too.
        if (world.Catalog->Count() != kObjects)
            AState.SkipWithError("incomplete");
    }
    AState.SetItemsProcessed(AState.iterations() * kObjects);
}
BENCHMARK(BM_CatalogLoadXML)->Unit(benchmark::kMillisecond)->Iterations(3);

void CatalogLoadXMLMemory(benchmark::State &AState, bool AWhole)
{
    SharedWorld().Catalog->SaveToXMLFile(CatalogFile());
    const double fileBytes = double(QFileInfo(CatalogFile()).size());
    double peak = 0, kept = 0;
    for (auto _ : AState) {
        TCatalogWorld world;
        // Taken once the empty world exists, so that neither it nor the shared catalog counts as
        // part of the load.
        const int64_t before = HeapCounter::InUse();
        HeapCounter::Reset();
        if (AWhole) {
            // The document lives in this block only. It is still held while the catalog is filled
            // from it, so it counts in the peak, but it is freed before InUse is read and stays
            // out of kept.
            IvxXMLDOMDocument document;
            document.load(CatalogFile());
            world.Catalog->LoadFromXMLElement(document.documentElement());
        } else {
            world.Catalog->LoadFromXMLFile(CatalogFile());
        }
        peak = double(HeapCounter::Peak() - before);
        kept = double(HeapCounter::InUse() - before);
        if (world.Catalog->Count() != kObjects)
            AState.SkipWithError("incomplete");
    }
    AState.counters["file_bytes"] = fileBytes;
    AState.counters["catalog_bytes"] = kept;
    AState.counters["peak_bytes"] = peak;
    // 1.5 would mean that the load at its worst held half as much again as the finished catalog.
    AState.counters["peak_per_catalog"] = peak / kept;
    AState.counters["peak_per_file"] = peak / fileBytes;
}

void BM_CatalogLoadXMLMemory(benchmark::State &AState) { CatalogLoadXMLMemory(AState, false); }
BENCHMARK(BM_CatalogLoadXMLMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_CatalogLoadXMLMemoryWhole(benchmark::State &AState) { CatalogLoadXMLMemory(AState, true); }
BENCHMARK(BM_CatalogLoadXMLMemoryWhole)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Made before the benchmarks run, which BENCHMARK_MAIN would not do.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
