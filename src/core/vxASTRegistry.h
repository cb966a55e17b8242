#pragma once
// The registry of the live nodes of one SQL context.
//
// Every node is registered while it lives, and nodes are made and freed by
// the hundred per statement, so registering must cost next to nothing. The
// registry is split into shards, one per thread that makes nodes in the
// context: a thread registers in its own shard and frees its own nodes there
// with plain loads and stores (no lock, no atomic read-modify-write). A node
// freed on another thread than its shard's owner goes back to the shard
// through a lock-free list that only the owner empties. When a thread ends,
// its shards are left without owner; the next thread that needs a shard in
// that context takes one over.
//
// Cells live in chunks that never move: a cell holds its node, or (low bit
// set) the next free cell of its chunk. Readers that walk the registry (the
// syntax provider change) or count it take the registry's lock, which guards
// only the list of shards; they read cells atomically. Counting walks the
// cells.
//
// A chunk hands its cells out in order; once every node registered in it is
// freed (a statement's tree, as a rule) it starts over from its first cell.
// So the cells of the nodes being made lie side by side in memory touched a
// moment ago, eight to a cache line, instead of wherever the last nodes freed
// happened to lie. Cells freed in a chunk that still holds nodes are reused
// once its cells in order are used up.
//
// A cell's index (chunk number times cells per chunk plus its place) is
// unique within the registry among live nodes.

#include <QMutex>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TastNode;
class TastNodeRegistry;

using TastNodeCell = std::atomic<std::uintptr_t>;

namespace vxNodeRegistry {

constexpr std::size_t kChunkBytes = 4096;

struct TShard;

struct TChunk;

struct TChunkHeader
{
    TShard *Shard = nullptr;
    int Number = 0;
    std::atomic<TChunk *> Next{nullptr};
    // Owner's state: cells freed while the chunk still holds nodes (linked
    // through the cells), the next cell to hand out in order, and the cells
    // that hold a node.
    TastNodeCell *Free = nullptr;
    int Fresh = 0;
    int Live = 0;
};

struct alignas(kChunkBytes) TChunk : TChunkHeader
{
    static constexpr int kCells = static_cast<int>((kChunkBytes - sizeof(TChunkHeader)) / sizeof(TastNodeCell));
    // Every cell is free (low bit set) until it is handed out, so walkers
    // may read them all.
    TastNodeCell Cells[kCells];

    static TChunk *Of(const TastNodeCell *ACell)
    {
        return reinterpret_cast<TChunk *>(reinterpret_cast<std::uintptr_t>(ACell) & ~(kChunkBytes - 1));
    }
};
static_assert(sizeof(TChunk) == kChunkBytes);

// The owner of a shard that has none (no thread's serial number).
constexpr std::uint64_t kNoOwner = ~std::uint64_t(0);

struct TShard
{
    // The serial number of the owning thread; kNoOwner while it has none.
    std::atomic<std::uint64_t> Owner{kNoOwner};
    TastNodeRegistry *Registry = nullptr;
    // Set when the registry is gone (the shard may outlive it in its thread's
    // list until that list is tidied).
    std::atomic<bool> RegistryGone{false};
    // Owner's state: the chunk it hands cells out of (nil until the first),
    // and the last chunk.
    TChunk *Current = nullptr;
    TChunk *Tail = nullptr;
    // The first chunk (nil until the shard hands out its first cell).
    std::atomic<TChunk *> First{nullptr};
    // Cells freed by other threads, pushed here for the owner to take.
    std::atomic<std::uintptr_t> RemoteFree{0};
};

// The shard of the calling thread in each of the last two registries it used.
struct TThreadShards;
struct TThreadCache
{
    std::uint64_t Registry[2] = {0, 0};
    TShard *Shard[2] = {nullptr, nullptr};
};
// Thread-local state here is reached the initial-exec way: the libraries are
// static and linked into programs, never loaded later, so an access is a load
// from the thread's block, not a call (nodes are made and freed inline).
extern constinit thread_local TThreadCache tCache [[gnu::tls_model("initial-exec")]];
// The calling thread's serial number: 0 until it first registers a node,
// then unique for the life of the program.
extern constinit thread_local std::uint64_t tSerial [[gnu::tls_model("initial-exec")]];

} // namespace vxNodeRegistry

class TastNodeRegistry
{
public:
    TastNodeRegistry();
    ~TastNodeRegistry();
    TastNodeRegistry(const TastNodeRegistry &) = delete;
    TastNodeRegistry &operator=(const TastNodeRegistry &) = delete;

    // Registers ANode in a cell of the calling thread's shard.
    TastNodeCell *Register(TastNode *ANode)
    {
        using namespace vxNodeRegistry;
        TShard *shard = tCache.Registry[0] == fSerial ? tCache.Shard[0] : nullptr;
        if (!shard) [[unlikely]]
            return RegisterSlow(ANode);
        TChunk *chunk = shard->Current;
        if (chunk && chunk->Fresh < TChunk::kCells) [[likely]] {
            const int index = chunk->Fresh++;
            ++chunk->Live;
            TastNodeCell *cell = &chunk->Cells[index];
            cell->store(reinterpret_cast<std::uintptr_t>(ANode), std::memory_order_release);
            return cell;
        }
        return NewCell(shard, ANode);
    }

    // Empties ACell (ANode's) and keeps it for reuse in its shard (the cell
    // knows its registry).
    [[gnu::always_inline]] static void Unregister(TastNodeCell *ACell)
    {
        using namespace vxNodeRegistry;
        TChunk *chunk = TChunk::Of(ACell);
        if (chunk->Shard->Owner.load(std::memory_order_relaxed) == tSerial) [[likely]] {
            FreeOwnCell(chunk, ACell);
            return;
        }
        UnregisterSlow(ACell);
    }

    // The cell's number in the registry.
    static int IndexOf(const TastNodeCell *ACell)
    {
        const vxNodeRegistry::TChunk *chunk = vxNodeRegistry::TChunk::Of(ACell);
        return chunk->Number * vxNodeRegistry::TChunk::kCells + static_cast<int>(ACell - chunk->Cells);
    }

    // Live nodes: the cells that hold a node (exact when no other thread
    // makes or frees nodes meanwhile).
    int Count() const;

    // Calls AVisit on every node that is live when its cell is read (a node
    // made while the walk runs may or may not be visited).
    template <class TVisit>
    void ForEach(TVisit &&AVisit) const
    {
        const std::vector<const vxNodeRegistry::TChunk *> chunks = SnapshotChunks();
        for (const vxNodeRegistry::TChunk *chunk : chunks)
            for (int i = 0; i < vxNodeRegistry::TChunk::kCells; ++i) {
                const std::uintptr_t value = chunk->Cells[i].load(std::memory_order_acquire);
                if ((value & 1) == 0)
                    AVisit(reinterpret_cast<TastNode *>(value));
            }
    }

private:
    TastNodeCell *RegisterSlow(TastNode *ANode);
    // A cell for ANode when the shard's chunk has no cell left to hand out
    // in order (cells freed by other threads are taken back first): see
    // there for which chunk comes next.
    TastNodeCell *NewCell(vxNodeRegistry::TShard *AShard, TastNode *ANode);
    // Keeps ACell for reuse in AChunk, which the caller owns (or holds the
    // lock for); a chunk left without nodes starts over.
    [[gnu::always_inline]] static void FreeOwnCell(vxNodeRegistry::TChunk *AChunk, TastNodeCell *ACell)
    {
        if (--AChunk->Live == 0) {
            AChunk->Fresh = 0;
            AChunk->Free = nullptr;
            ACell->store(1, std::memory_order_release);
            return;
        }
        ACell->store(reinterpret_cast<std::uintptr_t>(AChunk->Free) | 1, std::memory_order_release);
        AChunk->Free = ACell;
    }
    static void UnregisterSlow(TastNodeCell *ACell);
    // The calling thread's shard, taken over or made (the lock is held).
    vxNodeRegistry::TShard *ShardForThread(vxNodeRegistry::TThreadShards &AOwned);
    vxNodeRegistry::TChunk *AddChunk(vxNodeRegistry::TShard *AShard);
    std::vector<const vxNodeRegistry::TChunk *> SnapshotChunks() const;

    const std::uint64_t fSerial;
    mutable QMutex fLock;
    std::vector<std::shared_ptr<vxNodeRegistry::TShard>> fShards;
    // Used by threads that are ending (their list of shards is gone); it has
    // no owner and is only used under the lock.
    vxNodeRegistry::TShard *fCommon = nullptr;
    std::atomic<int> fChunks{0};
};
