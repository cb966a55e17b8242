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
// set) the next free cell of its shard. Readers that walk the registry (the
// syntax provider change) or count it take the registry's lock, which guards
// only the list of shards; they read cells atomically. Counting walks the
// cells, so registering keeps no count.
//
// A cell's index (chunk number times cells per chunk plus its place) is
// unique within the registry: one thread's cells are numbered 0, 1, 2 ... and
// the most recently freed one is reused first.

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

struct alignas(kChunkBytes) TChunk
{
    TShard *Shard = nullptr;
    int Number = 0;
    // Cells handed out so far (written by the shard's owner).
    std::atomic<int> Used{0};
    std::atomic<TChunk *> Next{nullptr};
    static constexpr int kCells = static_cast<int>(
        (kChunkBytes - sizeof(TShard *) - 2 * sizeof(int) - sizeof(std::atomic<TChunk *>)) / sizeof(TastNodeCell));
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
    // Owner's state: its own free cells (linked through the cells) and the
    // chunk it hands new cells out of.
    TastNodeCell *LocalFree = nullptr;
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
        TastNodeCell *cell = shard->LocalFree;
        if (cell) [[likely]] {
            shard->LocalFree = reinterpret_cast<TastNodeCell *>(cell->load(std::memory_order_relaxed) - 1);
            cell->store(reinterpret_cast<std::uintptr_t>(ANode), std::memory_order_release);
        } else {
            cell = NewCell(shard, ANode);
        }
        return cell;
    }

    // Empties ACell (ANode's) and keeps it for reuse in its shard (the cell
    // knows its registry).
    static void Unregister(TastNodeCell *ACell)
    {
        using namespace vxNodeRegistry;
        TShard *shard = TChunk::Of(ACell)->Shard;
        if (shard->Owner.load(std::memory_order_relaxed) == tSerial) [[likely]] {
            ACell->store(reinterpret_cast<std::uintptr_t>(shard->LocalFree) | 1, std::memory_order_release);
            shard->LocalFree = ACell;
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

    // Calls AVisit on every node that is live when its cell is read; cells
    // handed out after the walk began are not visited.
    template <class TVisit>
    void ForEach(TVisit &&AVisit) const
    {
        const std::vector<TChunkUse> chunks = SnapshotChunks();
        for (const TChunkUse &use : chunks)
            for (int i = 0; i < use.Used; ++i) {
                const std::uintptr_t value = use.Chunk->Cells[i].load(std::memory_order_acquire);
                if ((value & 1) == 0)
                    AVisit(reinterpret_cast<TastNode *>(value));
            }
    }

private:
    struct TChunkUse
    {
        vxNodeRegistry::TChunk *Chunk;
        int Used;
    };

    TastNodeCell *RegisterSlow(TastNode *ANode);
    // A cell for ANode when the shard has no free cell of its own: one freed
    // by another thread, else a new one.
    TastNodeCell *NewCell(vxNodeRegistry::TShard *AShard, TastNode *ANode);
    static void UnregisterSlow(TastNodeCell *ACell);
    // The calling thread's shard, taken over or made (the lock is held).
    vxNodeRegistry::TShard *ShardForThread(vxNodeRegistry::TThreadShards &AOwned);
    vxNodeRegistry::TChunk *AddChunk(vxNodeRegistry::TShard *AShard);
    std::vector<TChunkUse> SnapshotChunks() const;

    const std::uint64_t fSerial;
    mutable QMutex fLock;
    std::vector<std::shared_ptr<vxNodeRegistry::TShard>> fShards;
    // Used by threads that are ending (their list of shards is gone); it has
    // no owner and is only used under the lock.
    vxNodeRegistry::TShard *fCommon = nullptr;
    std::atomic<int> fChunks{0};
};
