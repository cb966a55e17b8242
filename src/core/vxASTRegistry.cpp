#include "core/vxASTRegistry.h"

#include <QMutexLocker>

#include <algorithm>
#include <new>

namespace vxNodeRegistry {

constinit thread_local TThreadCache tCache;
constinit thread_local std::uint64_t tSerial = 0;

namespace {
std::atomic<std::uint64_t> gNextSerial{1};
} // namespace

// The shards a thread owns, in every registry it has made nodes in. When
// the thread ends they are left without owner for other threads to take.
struct TThreadShards
{
    std::vector<std::shared_ptr<TShard>> Owned;
    // Shards of registries that are gone are dropped from the list when it
    // reaches this size.
    std::size_t TidyAt = 8;

    ~TThreadShards();
};

namespace {

constinit thread_local bool tShardsGone = false;

} // namespace

TThreadShards::~TThreadShards()
{
    tCache = TThreadCache{};
    tShardsGone = true;
    // What the thread did to its shards happens before another thread takes
    // one over.
    for (const std::shared_ptr<TShard> &shard : Owned)
        shard->Owner.store(kNoOwner, std::memory_order_release);
}

namespace {

// The calling thread's list; nil once the thread is ending.
TThreadShards *ThreadShards()
{
    if (tShardsGone)
        return nullptr;
    thread_local TThreadShards shards;
    return &shards;
}

std::atomic<std::uint64_t> gNextRegistry{1};

// Takes a cell out of the shard: its own free cells first. The caller owns
// the shard (or holds the registry's lock, for the shard without owner).
inline TastNodeCell *PopFree(TShard *AShard)
{
    TastNodeCell *cell = AShard->LocalFree;
    if (cell)
        AShard->LocalFree = reinterpret_cast<TastNodeCell *>(cell->load(std::memory_order_relaxed) - 1);
    return cell;
}

} // namespace

} // namespace vxNodeRegistry

using namespace vxNodeRegistry;

TastNodeRegistry::TastNodeRegistry() : fSerial(gNextRegistry.fetch_add(1, std::memory_order_relaxed))
{
    auto common = std::make_shared<TShard>();
    common->Registry = this;
    fCommon = common.get();
    fShards.push_back(std::move(common));
}

TastNodeRegistry::~TastNodeRegistry()
{
    for (const std::shared_ptr<TShard> &shard : fShards) {
        shard->RegistryGone.store(true, std::memory_order_release);
        TChunk *chunk = shard->First.exchange(nullptr, std::memory_order_relaxed);
        shard->Tail = nullptr;
        shard->LocalFree = nullptr;
        while (chunk) {
            TChunk *next = chunk->Next.load(std::memory_order_relaxed);
            delete chunk;
            chunk = next;
        }
    }
}

TChunk *TastNodeRegistry::AddChunk(TShard *AShard)
{
    auto *chunk = new TChunk;
    chunk->Shard = AShard;
    chunk->Number = fChunks.fetch_add(1, std::memory_order_relaxed);
    if (AShard->Tail)
        AShard->Tail->Next.store(chunk, std::memory_order_release);
    else
        AShard->First.store(chunk, std::memory_order_release);
    AShard->Tail = chunk;
    return chunk;
}

TastNodeCell *TastNodeRegistry::NewCell(TShard *AShard, TastNode *ANode)
{
    if (AShard->RemoteFree.load(std::memory_order_relaxed) != 0) {
        AShard->LocalFree =
            reinterpret_cast<TastNodeCell *>(AShard->RemoteFree.exchange(0, std::memory_order_acquire));
        TastNodeCell *cell = PopFree(AShard);
        cell->store(reinterpret_cast<std::uintptr_t>(ANode), std::memory_order_release);
        return cell;
    }
    TChunk *chunk = AShard->Tail;
    int used = chunk ? chunk->Used.load(std::memory_order_relaxed) : TChunk::kCells;
    if (used == TChunk::kCells) {
        chunk = AddChunk(AShard);
        used = 0;
    }
    TastNodeCell *cell = &chunk->Cells[used];
    // The cell is written before the walkers may read it.
    cell->store(reinterpret_cast<std::uintptr_t>(ANode), std::memory_order_relaxed);
    chunk->Used.store(used + 1, std::memory_order_release);
    return cell;
}

TShard *TastNodeRegistry::ShardForThread(TThreadShards &AOwned)
{
    if (tSerial == 0)
        tSerial = gNextSerial.fetch_add(1, std::memory_order_relaxed);
    for (const std::shared_ptr<TShard> &shard : fShards)
        if (shard->Owner.load(std::memory_order_relaxed) == tSerial)
            return shard.get();
    // A shard whose thread has ended, else a new one.
    std::shared_ptr<TShard> taken;
    for (const std::shared_ptr<TShard> &shard : fShards) {
        std::uint64_t none = kNoOwner;
        if (shard.get() != fCommon &&
            shard->Owner.compare_exchange_strong(none, tSerial, std::memory_order_acquire, std::memory_order_relaxed)) {
            taken = shard;
            break;
        }
    }
    if (!taken) {
        taken = std::make_shared<TShard>();
        taken->Registry = this;
        AddChunk(taken.get());
        taken->Owner.store(tSerial, std::memory_order_relaxed);
        fShards.push_back(taken);
    }
    if (AOwned.Owned.size() >= AOwned.TidyAt) {
        std::erase_if(AOwned.Owned, [](const std::shared_ptr<TShard> &AShard) {
            return AShard->RegistryGone.load(std::memory_order_acquire);
        });
        AOwned.TidyAt = std::max<std::size_t>(8, 2 * AOwned.Owned.size());
    }
    AOwned.Owned.push_back(taken);
    return taken.get();
}

TastNodeCell *TastNodeRegistry::RegisterSlow(TastNode *ANode)
{
    // The second shard the thread used lately.
    if (tCache.Registry[1] == fSerial) {
        std::swap(tCache.Registry[0], tCache.Registry[1]);
        std::swap(tCache.Shard[0], tCache.Shard[1]);
        return Register(ANode);
    }
    TThreadShards *mine = ThreadShards();
    QMutexLocker lock(&fLock);
    if (!mine) {
        // The thread is ending: the shard without owner, under the lock.
        TastNodeCell *cell = PopFree(fCommon);
        if (cell)
            cell->store(reinterpret_cast<std::uintptr_t>(ANode), std::memory_order_release);
        else
            cell = NewCell(fCommon, ANode);
        return cell;
    }
    TShard *shard = ShardForThread(*mine);
    lock.unlock();
    tCache.Registry[1] = tCache.Registry[0];
    tCache.Shard[1] = tCache.Shard[0];
    tCache.Registry[0] = fSerial;
    tCache.Shard[0] = shard;
    return Register(ANode);
}

void TastNodeRegistry::UnregisterSlow(TastNodeCell *ACell)
{
    // Another thread's shard (or one without owner): hand the cell back
    // through the shard's list of cells freed elsewhere.
    TShard *shard = TChunk::Of(ACell)->Shard;
    std::uintptr_t head = shard->RemoteFree.load(std::memory_order_relaxed);
    do {
        ACell->store(head | 1, std::memory_order_release);
    } while (!shard->RemoteFree.compare_exchange_weak(head, reinterpret_cast<std::uintptr_t>(ACell),
                                                      std::memory_order_release, std::memory_order_relaxed));
}

int TastNodeRegistry::Count() const
{
    int live = 0;
    ForEach([&live](TastNode *) { ++live; });
    return live;
}

std::vector<TastNodeRegistry::TChunkUse> TastNodeRegistry::SnapshotChunks() const
{
    QMutexLocker lock(&fLock);
    std::vector<TChunkUse> chunks;
    for (const std::shared_ptr<TShard> &shard : fShards)
        for (TChunk *chunk = shard->First.load(std::memory_order_acquire); chunk; chunk = chunk->Next.load(std::memory_order_acquire))
            chunks.push_back(TChunkUse{chunk, chunk->Used.load(std::memory_order_acquire)});
    return chunks;
}
