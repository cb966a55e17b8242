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

// Hands out a cell of AChunk for ANode: the next one in order, else one freed
// in it; nil when it has none. The caller owns the chunk's shard (or holds
// the registry's lock, for the shard without owner).
TastNodeCell *TakeCell(TChunk *AChunk, TastNode *ANode)
{
    TastNodeCell *cell;
    if (AChunk->Fresh < TChunk::kCells) {
        cell = &AChunk->Cells[AChunk->Fresh++];
        cell->store(reinterpret_cast<std::uintptr_t>(ANode), std::memory_order_release);
    } else if ((cell = AChunk->Free) != nullptr) {
        AChunk->Free = reinterpret_cast<TastNodeCell *>(cell->load(std::memory_order_relaxed) - 1);
        cell->store(reinterpret_cast<std::uintptr_t>(ANode), std::memory_order_release);
    } else {
        return nullptr;
    }
    ++AChunk->Live;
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
        shard->Current = nullptr;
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
    for (TastNodeCell &cell : chunk->Cells)
        cell.store(1, std::memory_order_relaxed);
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
    // Cells freed by other threads go back to their chunks first.
    if (AShard->RemoteFree.load(std::memory_order_relaxed) != 0) {
        std::uintptr_t next = AShard->RemoteFree.exchange(0, std::memory_order_acquire);
        while (next) {
            auto *cell = reinterpret_cast<TastNodeCell *>(next);
            next = cell->load(std::memory_order_relaxed) & ~std::uintptr_t(1);
            FreeOwnCell(TChunk::Of(cell), cell);
        }
    }
    if (AShard->Current && AShard->Current->Fresh < TChunk::kCells)
        return TakeCell(AShard->Current, ANode);
    // The chunk's cells in order are used up. Next: a chunk without nodes
    // (it starts over from its first cell); else, while the chunks' free
    // cells add up to less than a chunk, a new chunk, so that a few nodes
    // that live on do not make every later node take a cell here and there;
    // else the free cells, the chunk with the most first.
    TChunk *empty = nullptr;
    TChunk *fullest = nullptr;
    int freeCells = 0;
    for (TChunk *chunk = AShard->First.load(std::memory_order_relaxed); chunk;
         chunk = chunk->Next.load(std::memory_order_relaxed)) {
        if (chunk->Live == 0 || chunk->Fresh < TChunk::kCells) {
            empty = chunk;
            break;
        }
        const int cells = TChunk::kCells - chunk->Live;
        freeCells += cells;
        if (chunk->Free && (!fullest || cells > TChunk::kCells - fullest->Live))
            fullest = chunk;
    }
    if (empty) {
        AShard->Current = empty;
        return TakeCell(empty, ANode);
    }
    if (freeCells < TChunk::kCells || !fullest) {
        AShard->Current = AddChunk(AShard);
        return TakeCell(AShard->Current, ANode);
    }
    return TakeCell(fullest, ANode);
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
        taken->Current = AddChunk(taken.get());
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
        return NewCell(fCommon, ANode);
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

std::vector<const TChunk *> TastNodeRegistry::SnapshotChunks() const
{
    QMutexLocker lock(&fLock);
    std::vector<const TChunk *> chunks;
    for (const std::shared_ptr<TShard> &shard : fShards)
        for (TChunk *chunk = shard->First.load(std::memory_order_acquire); chunk; chunk = chunk->Next.load(std::memory_order_acquire))
            chunks.push_back(chunk);
    return chunks;
}
