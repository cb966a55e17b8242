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

// The free cells a chunk that holds nodes needs to be taken for them.
constexpr int kSpareCells = TChunk::kCells / 8;

// Whether a chunk is worth taking cells from: it holds no node (and starts
// over from its first cell), or at least kSpareCells of its cells are free.
// A chunk with fewer is left alone, so that a few nodes that live on do not
// make every later node take a cell here and there: at most an eighth of the
// cells of the chunks left alone lie unused.
bool IsSpare(const TChunk *AChunk)
{
    return AChunk->Fresh < TChunk::kCells || (AChunk->Free && TChunk::kCells - AChunk->Live >= kSpareCells);
}

// A shard with what finding the next chunk to take cells from needs (all of
// it owner's state). When the current chunk has no cell left, the next one
// is the next spare chunk found by the last walk over the shard's chunks;
// when none is left, the chunks are walked again (empty chunks first, then
// the others with enough free cells, in order) if at least kWalkCredit times
// as many cells were handed out since the last walk as the shard has chunks;
// else, or when the walk finds none, a new chunk is added. So walks cost at
// most one chunk read per kWalkCredit cells handed out, however fragmented
// the chunks are, and the chunks added meanwhile are a small share of those
// there (kWalkCredit over the cells of a chunk).
constexpr std::int64_t kWalkCredit = 4;

struct TSpareShard : TShard
{
    std::vector<TChunk *> Spares;
    std::size_t NextSpare = 0;
    // Cells handed out (or about to be) since the last walk, and chunks.
    std::int64_t Credit = 0;
    std::int64_t Chunks = 0;
};

std::shared_ptr<TShard> NewShard(TastNodeRegistry *ARegistry)
{
    auto shard = std::make_shared<TSpareShard>();
    shard->Registry = ARegistry;
    return shard;
}

// Makes AChunk the shard's current chunk.
void TakeChunkAhead(TSpareShard *AShard, TChunk *AChunk)
{
    AShard->Current = AChunk;
    AShard->Credit += AChunk->Fresh < TChunk::kCells ? TChunk::kCells - AChunk->Fresh : TChunk::kCells - AChunk->Live;
}

// Makes AChunk the shard's current chunk and hands out a cell of it.
TastNodeCell *TakeChunk(TSpareShard *AShard, TChunk *AChunk, TastNode *ANode)
{
    TakeChunkAhead(AShard, AChunk);
    return TakeCell(AChunk, ANode);
}

} // namespace

} // namespace vxNodeRegistry

using namespace vxNodeRegistry;

TastNodeRegistry::TastNodeRegistry() : fSerial(gNextRegistry.fetch_add(1, std::memory_order_relaxed))
{
    std::shared_ptr<TShard> common = NewShard(this);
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
    ++static_cast<TSpareShard *>(AShard)->Chunks;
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
    // The current chunk's cells in order, then the cells freed in it.
    TChunk *current = AShard->Current;
    if (current && (current->Fresh < TChunk::kCells || current->Free))
        return TakeCell(current, ANode);
    // Next, the chunks the last walk over the shard's chunks found: see
    // TSpareShard.
    auto *shard = static_cast<TSpareShard *>(AShard);
    while (shard->NextSpare < shard->Spares.size()) {
        TChunk *chunk = shard->Spares[shard->NextSpare++];
        if (IsSpare(chunk))
            return TakeChunk(shard, chunk, ANode);
    }
    shard->Spares.clear();
    shard->NextSpare = 0;
    if (shard->Credit >= kWalkCredit * shard->Chunks) {
        shard->Credit = 0;
        for (TChunk *chunk = shard->First.load(std::memory_order_relaxed); chunk;
             chunk = chunk->Next.load(std::memory_order_relaxed))
            if (chunk->Live == 0)
                shard->Spares.push_back(chunk);
        for (TChunk *chunk = shard->First.load(std::memory_order_relaxed); chunk;
             chunk = chunk->Next.load(std::memory_order_relaxed))
            if (chunk->Live != 0 && IsSpare(chunk))
                shard->Spares.push_back(chunk);
        if (!shard->Spares.empty())
            return TakeChunk(shard, shard->Spares[shard->NextSpare++], ANode);
    }
    return TakeChunk(shard, AddChunk(AShard), ANode);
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
        taken = NewShard(this);
        TakeChunkAhead(static_cast<TSpareShard *>(taken.get()), AddChunk(taken.get()));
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
