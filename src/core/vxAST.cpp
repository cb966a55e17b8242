/*
 * Implements the base of the syntax tree: node memory, class records, child slots, copying,
 * walking and SQL output. AfterConstruction gives a node its child slots, registered once and then
 * read from a table shared by the class; copying, freeing and walking all go through these slots,
 * so a child that is not registered is missed by all three. A parent owns the children in its
 * slots. TastNode adds an extender chosen by the syntax provider, which BuildSQL and EditProps
 * turn to first. Shared tables are published atomically, while pooled memory belongs to one
 * thread.
 */
#include "core/vxAST.h"

#include "core/vxASTStatements.h"
#include "core/vxQueryFixup.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------
// Node memory (the fast ways are inline in the header)

namespace vxNodeMemory {

namespace {

// Rounds up to whole granules. If the granule were 16, 40 bytes would take 48 and 48 would stay
// 48. Making and freeing have to round alike, because the size also selects the free list.
size_t BlockSize(size_t ASize)
{
    return (ASize + kGranule - 1) / kGranule * kGranule;
}

// Blocks start on a cache line: a node's first 64 bytes, which making and
// freeing it read and write, are then one line, not parts of two.
constexpr std::align_val_t kBlockAlign{64};

} // namespace

#if VX_NODE_POOL
constinit thread_local TPool *tPool = nullptr;

namespace {

// A plain flag with no destructor, so it can still be read after the pool's owner is gone.
constinit thread_local bool tPoolGone = false;

// Owns the thread's pool and gives its blocks back when the thread ends.
struct TPoolOwner
{
    TPool Pool;
    TPoolOwner() { tPool = &Pool; }
    ~TPoolOwner()
    {
        // Both are changed before the blocks are released, so a node freed later in the thread's
        // shutdown neither uses the dead pool nor starts a new one.
        tPool = nullptr;
        tPoolGone = true;
        for (TBlocks &blocks : Pool.Free)
            while (void *block = blocks.Head) {
                // The first word of a free block holds the link to the next one, so it has to be
                // read before the block is released.
                blocks.Head = *static_cast<void **>(block);
                ::operator delete(block, kBlockAlign);
            }
    }
};

TPool *MakePool()
{
    // A thread that has already given up its pool gets null, and its blocks go straight to the
    // heap.
    if (tPoolGone)
        return nullptr;
    // Made by the first call on each thread; its constructor also sets tPool.
    thread_local TPoolOwner owner;
    return &owner.Pool;
}

} // namespace

// Starts the thread's pool if there is none, so that blocks freed later can be kept, but takes
// this block from the heap. It also works when no pool can be made.
void *NewBlock(size_t ASize)
{
    const size_t block = BlockSize(ASize);
    if (!tPool)
        MakePool();
    return ::operator new(block, kBlockAlign);
}

void FreeBlock(void *AMemory, size_t ASize) noexcept
{
    if (!AMemory)
        return;
    const size_t block = BlockSize(ASize);
    // A block of one granule has index 0, one of two granules index 1. A size of 0 wraps round to
    // a huge index and so fails the test against kSizes.
    const size_t index = block / kGranule - 1;
    // Keeps the block only if the pool is made by this very call. In every other case, such as a
    // size without a list or a pool that is gone, the block goes back to the heap.
    if (index < kSizes && !tPool && MakePool()) {
        TBlocks &blocks = tPool->Free[index];
        if (blocks.Count < kKeepCounts[index]) {
            *static_cast<void **>(AMemory) = blocks.Head;
            // The block becomes the new head of its list, its first word pointing to the old head.
            blocks.Head = AMemory;
            ++blocks.Count;
            return;
        }
    }
    ::operator delete(AMemory, block, kBlockAlign);
}
#else
void *NewBlock(size_t ASize)
{
    return ::operator new(BlockSize(ASize));
}

void FreeBlock(void *AMemory, size_t ASize) noexcept
{
    if (AMemory)
        ::operator delete(AMemory, BlockSize(ASize));
}
#endif

} // namespace vxNodeMemory

// ---------------------------------------------------------------------------
// TastNodeClass

namespace {
std::atomic<int> gNodeClassCount{0};
}

// Each class record takes the next number as its index. Relaxed order is enough, since the numbers
// need only be distinct; they follow the order of construction, so they should not be stored
// between runs.
TastNodeClass::TastNodeClass(const char *AName, const TastNodeClass *AParent, TFactory AFactory)
    : fName(AName), fParent(AParent), fFactory(AFactory), fIndex(gNodeClassCount.fetch_add(1, std::memory_order_relaxed))
{
}

// A class counts as inheriting from itself.
bool TastNodeClass::InheritsFrom(const TastNodeClass *AClass) const
{
    for (const TastNodeClass *c = this; c; c = c->fParent)
        if (c == AClass)
            return true;
    return false;
}

// For callers that have only the name of a class; it compares the exact text at each ancestor and
// so costs more than the pointer version.
bool TastNodeClass::InheritsFrom(const char *AClassName) const
{
    for (const TastNodeClass *c = this; c; c = c->fParent)
        if (std::strcmp(c->fName, AClassName) == 0)
            return true;
    return false;
}

int TastNodeClass::DistanceTo(const TastNodeClass *AAncestor) const
{
    // The class itself is at 0, its parent at 1; -1 means the class is not an ancestor.
    int steps = 0;
    for (const TastNodeClass *c = this; c; c = c->fParent, ++steps)
        if (c == AAncestor)
            return steps;
    return -1;
}

// A class without a factory is abstract, and asking for a node of it is an assertion failure. The
// result owns the new node.
TvxOwned<TastNodeBase> TastNodeClass::New(TvxBaseSQLContext *ASQLContext) const
{
    VX_ASSERT_MSG(fFactory != nullptr, QStringLiteral("Abstract node class %1").arg(Name()));
    return TvxOwned<TastNodeBase>(fFactory(ASQLContext));
}

// As New, but the caller takes over a bare pointer and has to free it.
TastNodeBase *TastNodeClass::Create(TvxBaseSQLContext *ASQLContext) const
{
    return New(ASQLContext).release();
}

// ---------------------------------------------------------------------------
// TastChildBase, TastFieldsList, TastGarbage

int TastFieldsList::Add(TastChildBase *AField, const TastNodeClass *AType)
{
    VX_ASSERT(AField != nullptr);
    // A list that reads a shared table gets its own copy first, so adding a slot affects this node
    // alone.
    Detach();
    TOwnSlots *own = Own();
    if (!own) {
        own = new TOwnSlots;
        // The tag in the pointer marks the table as the node's own slots and not as a shared
        // layout.
        fTable = reinterpret_cast<std::uintptr_t>(own) | kOwnTag;
    }
    own->push_back(TSlot{AField, AType});
    // Returns the index of the new slot, which is the count before the call.
    return fCount++;
}

void TastFieldsList::FreeOwn()
{
    TOwnSlots *own = Own();
    // Cleared before the delete, so the list never points to freed slots.
    fTable = 0;
    delete own;
}

// Copies the shared table into slots of the node's own before a change. Other nodes of the class
// go on using the shared one; a list that has no shared table is left alone.
void TastFieldsList::Detach()
{
    const TastFieldLayout *layout = Layout();
    if (!layout)
        return;
    auto own = std::make_unique<TOwnSlots>();
    // Room for one more, as Add appends right after this call.
    own->reserve(static_cast<size_t>(fCount) + 1);
    for (int i = 0; i < fCount; ++i)
        own->push_back(TSlot{FieldAtOffset(layout->Offsets()[i]), layout->Types()[i]});
    // Released only now: if filling the copy threw, the list would still have its shared table.
    fTable = reinterpret_cast<std::uintptr_t>(own.release()) | kOwnTag;
}

void TastFieldsList::SetASTFields(int i, TastChildBase *v)
{
    VX_ASSERT(i >= 0 && i < Count());
    // Must come before Slot, which then refers to the node's own slots and not to the table of the
    // whole class.
    Detach();
    Slot(i).Field = v;
}

void TastFieldsList::SetASTTypes(int i, const TastNodeClass *v)
{
    VX_ASSERT(i >= 0 && i < Count());
    Detach();
    Slot(i).Type = v;
}

namespace {

// The tables of the node classes, packed side by side in blocks that live
// for the rest of the program.
class TLayoutArena
{
public:
    void *Allocate(size_t ASize)
    {
        // Rounded up to a multiple of 8, so each table starts aligned for pointers: 20 becomes 24,
        // and 24 stays 24.
        ASize = (ASize + 7) & ~size_t(7);
        std::lock_guard<std::mutex> lock(fLock);
        // What is left of the old block is given up. A request above 16384 bytes gets a block of
        // exactly its own size.
        if (ASize > fLeft) {
            const size_t block = std::max(ASize, kBlockBytes);
            fNext = static_cast<char *>(::operator new(block));
            fLeft = block;
        }
        void *result = fNext;
        fNext += ASize;
        fLeft -= ASize;
        return result;
    }

private:
    static constexpr size_t kBlockBytes = 16 * 1024;
    std::mutex fLock;
    char *fNext = nullptr;
    size_t fLeft = 0;
};

TLayoutArena &LayoutArena()
{
    static TLayoutArena *arena = new TLayoutArena; // never freed: tables outlive every node
    return *arena;
}

} // namespace

TastFieldLayout *TastFieldLayout::Make(int ACount)
{
    // One piece of memory holds the header, then the offsets, then the types, so reading a table
    // follows no further pointers.
    const size_t size = TypesOffset(ACount) + static_cast<size_t>(ACount) * sizeof(const TastNodeClass *);
    auto *layout = new (LayoutArena().Allocate(size)) TastFieldLayout;
    layout->Count = ACount;
    // The memory comes from the arena unfilled, so every entry gets a defined value here.
    for (int i = 0; i < ACount; ++i) {
        layout->MutableOffsets()[i] = 0;
        layout->MutableTypes()[i] = nullptr;
    }
    return layout;
}

// Turns the slots of one node into a table that fits each node of its class, by storing distances
// instead of addresses. Returns null if a slot lies outside the object.
const TastFieldLayout *TastFieldsList::MakeLayout(const TastNodeBase *ABase, size_t AObjectSize) const
{
    const auto base = reinterpret_cast<std::uintptr_t>(this);
    // The cast to void gives the start of the complete object, whichever base the pointer refers
    // to; the bounds below are measured from there.
    const auto object = reinterpret_cast<std::uintptr_t>(dynamic_cast<const void *>(ABase));
    for (int i = 0; i < fCount; ++i) {
        const auto field = reinterpret_cast<std::uintptr_t>(FieldAt(i));
        // A slot outside the node cannot be found again from another node.
        if (field < object || field + sizeof(TastChildBase) > object + AObjectSize)
            return nullptr;
    }
    TastFieldLayout *layout = TastFieldLayout::Make(fCount);
    for (int i = 0; i < fCount; ++i) {
        // Distances are counted from this list, not from the start of the node, since FreeNodes
        // adds them to the list's address. With the list at 1000, a slot at 1024 is stored as 24
        // and one at 992 as -8.
        layout->MutableOffsets()[i] =
            static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(FieldAt(i)) - base);
        layout->MutableTypes()[i] = GetASTTypes(i);
    }
    return layout;
}

// Inline: runs once per freed node, from the node's destructor.
[[gnu::always_inline]] inline void TastFieldsList::FreeNodes()
{
    // Children are freed last slot first, in both loops. The shared table is the usual case; the
    // second loop serves nodes with slots of their own.
    if (const TastFieldLayout *layout = Layout()) [[likely]] {
        // Freeing a child never touches its parent's list: the table stays
        // as it is while the loop runs.
        const auto self = reinterpret_cast<std::uintptr_t>(this);
        const std::int32_t *first = layout->Offsets();
        for (const std::int32_t *offset = first + fCount; offset != first;) {
            --offset;
            auto *field = reinterpret_cast<TastChildBase *>(self + *offset);
            if (TastNodeBase *child = field->fNode) {
                // Emptied before the delete, so nothing that runs during it can reach the dying
                // child through the slot.
                field->fNode = nullptr;
                delete child;
            }
        }
        return;
    }
    for (int i = fCount - 1; i >= 0; --i) {
        TastChildBase *field = Slot(i).Field;
        if (TastNodeBase *child = field->fNode) {
            field->fNode = nullptr;
            delete child;
        }
    }
}

const TastFieldLayout *TastFieldLayoutHolder::Publish(const TastFieldLayout *ALayout)
{
    // With no table to offer, the result is whatever another node of the class has published, or
    // null. The caller then stays with its own slots.
    const TastFieldLayout *expected = nullptr;
    if (!ALayout)
        return Get();
    // A table that loses the race stays unused in the arena (a few bytes,
    // once per class at most).
    if (fLayout.compare_exchange_strong(expected, ALayout, std::memory_order_acq_rel))
        return ALayout;
    // A failed exchange has stored the winner's table in expected, so all threads end up with the
    // same one.
    return expected;
}

TastNodeFieldsList::~TastNodeFieldsList()
{
    delete fList.load(std::memory_order_acquire);
}

TvxMetadataFieldsList *TastNodeFieldsList::Make(TvxBaseSQLContext *ASQLContext) const
{
    // Made before the exchange, without a lock. If another thread's list is already in place, this
    // one is deleted on return.
    auto made = std::make_unique<TvxMetadataFieldsList>(nullptr, ASQLContext);
    TvxMetadataFieldsList *expected = nullptr;
    if (fList.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return made.release();
    return expected; // another thread was first
}

TastGarbage::~TastGarbage()
{
    // Freed in the reverse of the order in which the nodes were added.
    for (auto it = fNodes.rbegin(); it != fNodes.rend(); ++it)
        delete *it;
}

// ---------------------------------------------------------------------------
// TastNodeBase

const TastNodeClass &TastNodeBase::StaticClass()
{
    // The root of the class records: it has no parent, and without a factory no plain TastNodeBase
    // can be made through it.
    static const TastNodeClass sClass("TastNodeBase", nullptr, nullptr);
    return sClass;
}

void TastNodeBase::NoSQLContext()
{
    vxplatform::vxAssertionFailed("ASQLContext != nullptr", QStringLiteral("A node needs an SQL context"), __FILE__,
                                  __LINE__);
}

// With 8-byte pointers a TastNode has to stay exactly 64 bytes, so a field added to it or its base
// stops the build here. Fields of derived classes are not counted.
static_assert(sizeof(void *) != 8 || sizeof(TastNode) == 64,
              "what making and freeing a node touches fits one cache line's size");

TastNodeBase::~TastNodeBase()
{
    // Only a node marked by AfterConstruction frees its children here, and the flag is then
    // cleared.
    if (fASTFields.fAlive) {
        fASTFields.FreeNodes();
        fASTFields.fAlive = false;
    }
    // Reached only when the final destructor did not run (a node not made
    // by its class's factory).
    if (fStatistics) [[unlikely]]
        FreeStatistics();
}

// Inline where TastNode's override calls it: it runs for every node. The
// final class's constructor has read the class's table when there is one.
[[gnu::always_inline]] inline void TastNodeBase::AfterConstruction()
{
    fASTFields.fAlive = true;
    // A table of 0 means that the constructor found no shared one, so the slots have to be
    // registered by calling the virtual method.
    if (fASTFields.fTable == 0) [[unlikely]]
        RegisterFieldsFirstTime();
}

[[gnu::noinline]] void TastNodeBase::RegisterFieldsFirstTime()
{
    // Runs after the constructor, so the override of the final class is reached and all its slots
    // are registered.
    RegisterASTFields(&fASTFields);
    // The first node of its class: its slots become the class's table.
    if (TastFieldLayoutHolder *holder = FieldLayoutHolder()) {
        const TastFieldLayout *made = fASTFields.MakeLayout(this, holder->ObjectSize());
        if (made) {
            // The class and its number are filled in before Publish, because other threads may
            // read the table from that moment on.
            auto *layout = const_cast<TastFieldLayout *>(made);
            layout->Class = &ClassType();
            layout->ClassIndex = layout->Class->Index();
        }
        // Changes over from the node's own slots to the shared table, even if that one came from
        // another thread. If there is none, the node keeps its own slots.
        if (const TastFieldLayout *shared = holder->Publish(made)) {
            fASTFields.ClearOwn();
            fASTFields.UseLayout(shared);
        }
    }
}

// Out of line: most nodes have no statistics lists, and their destruction
// only tests for them.
[[gnu::noinline]] void TastNodeBase::FreeStatistics()
{
    TStatistics *statistics = fStatistics;
    fStatistics = nullptr;
    delete statistics->Columns;
    delete statistics->Objects;
    delete statistics;
}

// Leaves the node with two empty lists. Existing lists are cleared and used again, so pointers to
// them stay valid.
void TastNodeBase::PrepareStatistics()
{
    if (!fStatistics)
        fStatistics = new TStatistics;
    if (fStatistics->Objects)
        fStatistics->Objects->Clear();
    else
        fStatistics->Objects = new TvxStatsObjects(fSQLContext);
    if (fStatistics->Columns)
        fStatistics->Columns->Clear();
    else
        fStatistics->Columns = new TvxStatsColumns(fSQLContext);
}

int TastNodeBase::CalcStatistics()
{
    // The lists have to exist already, so PrepareStatistics must have run on this node.
    VX_ASSERT(UsedDatabaseObjects() != nullptr && UsedDatabaseObjectColumns() != nullptr);
    int result = 0;
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children) {
        // Adds only what the direct children hold; deeper nodes count through them, which is why
        // children have to be calculated first.
        result += fStatistics->Objects->AddObjects(child->UsedDatabaseObjects());
        result += fStatistics->Columns->AddColumns(child->UsedDatabaseObjectColumns());
    }
    return result;
}

int TastNodeBase::CalcStatisticsRecursive()
{
    int result = 0;
    TastNodesList children;
    GetMyChildren(children);
    // Children come before this node, so entries move up one level at a time until the root holds
    // those of the whole tree.
    for (TastNodeBase *child : children)
        result += child->CalcStatisticsRecursive();
    return result + CalcStatistics();
}

// To be run over the tree before CalcStatisticsRecursive, which asserts in every node that the
// lists are there.
void TastNodeBase::PrepareCalcStatisticsRecursive()
{
    PrepareStatistics();
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        child->PrepareCalcStatisticsRecursive();
}

void TastNodeBase::RegisterASTFields(TastFieldsList *AList)
{
}

void TastNodeBase::Assign(TastNodeBase *ASource)
{
    // Without callbacks nothing is filtered: every child whose slot matches is cloned.
    ConditionalAssign(ASource, TvxConditionalCloneCallback(), TvxConditionalCloneMappingCallback());
}

void TastNodeBase::ConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                     const TvxConditionalCloneMappingCallback &AMappingCallback)
{
    VX_ASSERT(ASource != nullptr);
    // Everything replaced waits in the garbage until the copy is complete:
    // the source may belong to the subtree being replaced.
    TastGarbage garbage;
    DoConditionalAssign(ASource, ACallback, AMappingCallback, garbage);
}

void TastNodeBase::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                       const TvxConditionalCloneMappingCallback &AMappingCallback,
                                       TastGarbage &AGarbage)
{
    Data = ASource->Data;

    // If the source has no statistics, those of this node stay as they were and are not cleared.
    if (ASource->UsedDatabaseObjects() || ASource->UsedDatabaseObjectColumns()) {
        // Copied first, so reading a source that lives in this subtree is safe.
        std::unique_ptr<TvxStatsObjects> objects;
        std::unique_ptr<TvxStatsColumns> columns;
        if (ASource->UsedDatabaseObjectColumns()) {
            columns = std::make_unique<TvxStatsColumns>(fSQLContext);
            columns->Assign(*ASource->UsedDatabaseObjectColumns());
        }
        if (ASource->UsedDatabaseObjects()) {
            objects = std::make_unique<TvxStatsObjects>(fSQLContext);
            objects->Assign(*ASource->UsedDatabaseObjects());
        }
        PrepareStatistics();
        if (columns)
            fStatistics->Columns->Assign(*columns);
        if (objects)
            fStatistics->Objects->Assign(*objects);
    }

    TastFieldsList *own = ASTFieldsList();
    TastFieldsList *src = ASource->ASTFieldsList();
    VX_ASSERT(own != nullptr && src != nullptr);

    // First every new child is made (the source is still intact), then they
    // are swapped in.
    const int count = own->Count();
    // Holds the copies until all are made. If a clone throws, they are freed and this node still
    // has its old children.
    std::vector<TvxOwned<TastNodeBase>> fresh(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A skipped slot is not left alone: its copy stays null, so the swap below empties it.
        // With three slots here and two in the source, the third child is dropped. The check lets
        // nodes of different classes be assigned as far as their slots agree.
        if (src->Count() < i + 1 || src->GetASTTypes(i) != own->GetASTTypes(i))
            continue;
        TastNodeBase *sourceChild = src->GetASTFields(i)->Node();
        // The filter is also called for empty slots, so it has to accept null. A refused child
        // leaves its slot empty.
        if (!ACallback) {
            if (sourceChild)
                fresh[static_cast<size_t>(i)].reset(sourceChild->CloneInto(fSQLContext));
        } else if (ACallback(sourceChild) && sourceChild) {
            fresh[static_cast<size_t>(i)].reset(sourceChild->ConditionalClone(fSQLContext, ACallback, AMappingCallback));
        }
    }
    for (int i = 0; i < count; ++i) {
        TastChildBase *field = own->GetASTFields(i);
        // The old child goes to the garbage and not to delete, because the source may be part of
        // it; ConditionalAssign frees it on return.
        AGarbage.Add(field->fNode);
        field->fNode = fresh[static_cast<size_t>(i)].release();
    }
}

TastNodeBase *TastNodeBase::CloneInto(TvxBaseSQLContext *ASQLContext)
{
    // The owner frees a half-made copy if Assign throws. The caller takes over the finished one,
    // and this node is not changed.
    TvxOwned<TastNodeBase> result = ClassType().New(ASQLContext);
    result->Assign(this);
    return result.release();
}

TastNodeBase *TastNodeBase::ConditionalClone(TvxBaseSQLContext *ASQLContext,
                                             const TvxConditionalCloneCallback &ACallback,
                                             const TvxConditionalCloneMappingCallback &AMappingCallback)
{
    TvxOwned<TastNodeBase> result = ClassType().New(ASQLContext);
    result->ConditionalAssign(this, ACallback, AMappingCallback);
    // Called once the copy is complete, so pairs are reported for descendants before their
    // ancestors, each as original and copy. At that moment the copy is not yet in its parent's
    // slot.
    if (AMappingCallback)
        AMappingCallback(this, result.get());
    return result.release();
}

void TastNodeBase::SimplifyTree()
{
}

void TastNodeBase::RestoreColumnPrefix()
{
}

void TastNodeBase::GetReferencedDatasources(TastNodesList &AList)
{
}

void TastNodeBase::GetReferencedColumns(TastNodesList &AList)
{
}

bool TastNodeBase::ReplaceReferencesToDatasource(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                                 TvxFieldRenames *AFieldRenames)
{
    return false;
}

// Drops a direct child as a whole if the data source is referred to anywhere below it, not only in
// the child itself.
void TastNodeBase::RemoveFieldsReferencingDatasource(TastNodeBase *fs)
{
    TastFieldsList *fields = ASTFieldsList();
    for (int i = 0; i < fields->Count(); ++i) {
        TastNodeBase *child = fields->GetASTFields(i)->Node();
        if (!child)
            continue;
        TastNodesList refs;
        child->GetReferencedDatasourcesRecursive(refs);
        if (refs.contains(fs))
            FreeField(i);
    }
}

void TastNodeBase::MoveSubQueryInProxy(void *AParam, const TastSubQueryProxyClass &AClass)
{
    TastFieldsList *fields = ASTFieldsList();
    for (int i = 0; i < fields->Count(); ++i) {
        TastChildBase *field = fields->GetASTFields(i);
        TastNodeBase *child = field->Node();
        // Finds sub-queries in the direct slots only; the recursive version covers the rest of the
        // tree. The proxy class is needed only once a sub-query is found.
        if (!child || !vxIsSubSelectStatement(child))
            continue;
        VX_ASSERT(AClass != nullptr);
        // The slot keeps the sub-query until the proxy exists (the proxy
        // takes it over; nothing is freed here).
        field->fNode = AClass(fSQLContext, AParam, this, static_cast<TastNode *>(child));
    }
}

void TastNodeBase::MoveSubQueryInProxyRecursive(void *AParam, const TastSubQueryProxyClass &AClass)
{
    MoveSubQueryInProxy(AParam, AClass);
    TastNodesList children;
    // Collected after the exchange, so the walk goes on through the new proxies and not through
    // the nodes that were in the slots before.
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        child->MoveSubQueryInProxyRecursive(AParam, AClass);
}

bool vxIsSubSelectStatement(const TastNodeBase *ANode)
{
    // Goes by the class name and includes derived classes; null gives false.
    return ANode && ANode->ClassType().InheritsFrom("TSQLSubSelectStatement");
}

// Appends the children in slot order and leaves out empty slots. The list is a copy of the
// pointers, so a caller may change the slots while it goes through them, as long as the nodes
// still to come are not freed.
void TastNodeBase::GetMyChildren(TastNodesList &AList)
{
    TastFieldsList *fields = ASTFieldsList();
    if (!fields)
        return;
    for (int i = 0; i < fields->Count(); ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
}

void TastNodeBase::GetMyChildrenRecursive(TastNodesList &AList, bool ALookAtSubqueries)
{
    TastNodesList children;
    GetMyChildren(children);
    // All direct children come before any deeper node: for children A and B, with A1 below A, the
    // list is A, B, A1.
    AList.append(children);
    for (TastNodeBase *child : children) {
        // The sub-query itself is already in the list; only its contents are left out.
        if (!ALookAtSubqueries && vxIsSubSelectStatement(child))
            continue;
        child->GetMyChildrenRecursive(AList, ALookAtSubqueries);
    }
}

void TastNodeBase::TraverseASTTreeDepthFirst(const TastTraverseProc &ATraverseProc)
{
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children) {
        // Each child comes before its own subtree, as in A, A1, B, and the starting node is not
        // reported. The procedure must not free the child it receives, as the walk goes on into
        // it.
        ATraverseProc(child);
        child->TraverseASTTreeDepthFirst(ATraverseProc);
    }
}

void TastNodeBase::TraverseASTTreeSiblingFirst(const TastTraverseProc &ATraverseProc)
{
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        ATraverseProc(child);
    for (TastNodeBase *child : children)
        child->TraverseASTTreeDepthFirst(ATraverseProc);
}

void TastNodeBase::GetReferencedDatasourcesRecursive(TastNodesList &l)
{
    // The node's own references come first, then those of its subtree; the list is only appended
    // to.
    GetReferencedDatasources(l);
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        child->GetReferencedDatasourcesRecursive(l);
}

void TastNodeBase::GetReferencedColumnsRecursive(TastNodesList &l)
{
    GetReferencedColumns(l);
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        child->GetReferencedColumnsRecursive(l);
}

bool TastNodeBase::ReplaceReferencesToDatasourceRecursive(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                                          TvxFieldRenames *AFieldRenames)
{
    bool result = ReplaceReferencesToDatasource(fsFrom, fsTo, AFieldRenames);
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children) {
        // The data source being replaced is not entered, so references inside it stay as they are.
        if (child == fsFrom)
            continue;
        if (child->ReplaceReferencesToDatasourceRecursive(fsFrom, fsTo, AFieldRenames))
            result = true;
    }
    return result;
}

bool TastNodeBase::RemoveReferencesToDatasource(TastNodeBase *fs)
{
    TastNodesList children;
    GetMyChildren(children);
    // Works from the bottom up, so the smallest part that refers to the data source goes first and
    // larger parts survive if nothing else in them does.
    for (TastNodeBase *child : children)
        child->RemoveReferencesToDatasource(fs);
    RemoveFieldsReferencingDatasource(fs);
    TastNodesList refs;
    GetReferencedDatasourcesRecursive(refs);
    // False means that this node itself, or something that could not be removed below it, still
    // refers to the data source. The caller one level up then drops the whole child.
    return !refs.contains(fs);
}

void TastNodeBase::SimplifyTreeRecursive()
{
    SimplifyTree();
    // Collected after this node was simplified, so children it has exchanged are simplified in
    // their new form.
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        child->SimplifyTreeRecursive();
}

void TastNodeBase::RestoreColumnPrefixRecursive(bool ARestore)
{
    if (ARestore)
        RestoreColumnPrefix();
    TastNodesList children;
    GetMyChildren(children);
    for (TastNodeBase *child : children)
        child->RestoreColumnPrefixRecursive(true);
}

void TastNodeBase::PrepareAndFixupRecursive(QObject *AConnection)
{
    // Starts with empty lists that last for this one call.
    TastNodesList cteItems;
    TastNodesList fromSources;
    PrepareAndFixupRecursive(&cteItems, &fromSources, AConnection);
}

void TastNodeBase::PrepareAndFixupRecursive(TastNodesList *ACTEList, TastNodesList *AFromSourcesList,
                                            QObject *AConnection)
{
    // A null connection stands for the default one of the node's context.
    if (!AConnection)
        AConnection = TvxPrepareAndFixupVisitor::DefaultConnection(fSQLContext);
    TvxPrepareAndFixupVisitor visitor(AConnection);
    visitor.FixupInContext(this, ACTEList, AFromSourcesList);
}

// ---------------------------------------------------------------------------
// TastExtender

VX_AST_DEFINE_CLASS(TastExtender)

bool TastExtender::EditNodeProps(TastNode *ANode, void *AParam)
{
    // The default extender hands the edit back to the node.
    return ANode->DoEditProps(ANode, AParam);
}

void TastExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Calls BuildSQLDirect on purpose: BuildSQL would come straight back to this extender and
    // never end.
    n->BuildSQLDirect(Builder, Format);
}

void TastExtender::BuildChildSQL(TastNode *ANode, TSQLBuilder *Builder, bool AddSpace,
                                 TSQLBuilderSelectFormat *Format)
{
    // A missing child writes nothing, not even the space.
    if (!ANode)
        return;
    ANode->BuildSQL(Builder, Format);
    if (AddSpace)
        Builder->Space(3);
}

void TastExtender::BuildOpenSubQueryBracket(TSQLBuilder *Builder, TSQLBuilderSelectFormat *OuterFormat,
                                            TSQLBuilderSelectFormat *InnerFormat)
{
    // Starts two indents, one for the bracket and one for the text inside, which
    // BuildCloseSubQueryBracket ends again. Each call therefore needs its counterpart.
    const bool dynamicIndents = TSQLBuilder::IsDynamicIndentsBuilder(Builder);
    const int pos = Builder->SavePosition();
    if (dynamicIndents)
        Builder->AddIndent(0, pos);
    else
        Builder->AddIndent(OuterFormat->IndentGlobal(), -1);
    Builder->WriteSymbol(QStringLiteral("("));
    if (dynamicIndents)
        Builder->AddIndent(1.0, -1);
    else
        Builder->AddIndent(InnerFormat->IndentGlobal(), -1);
    if (InnerFormat->SubqueryTextFromNewLine())
        Builder->NewLine();
}

void TastExtender::BuildCloseSubQueryBracket(TSQLBuilder *Builder, TSQLBuilderSelectFormat *InnerFormat)
{
    // The inner indent ends before the line break, so the closing bracket lines up with the
    // opening one and not with the text.
    Builder->EndIndent();
    if (InnerFormat->SubqueryTextFromNewLine())
        Builder->NewLine();
    Builder->WriteSymbol(QStringLiteral(")"));
    Builder->EndIndent();
}

// ---------------------------------------------------------------------------
// TastNode

VX_AST_DEFINE_CLASS(TastNode)

void TastNode::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    // As the base class registers nothing, the extender takes slot 0. Being an ordinary slot, it
    // is copied, walked and freed along with the other children.
    AList->Add(&fExtender, &TastNode::StaticClass());
}

void TastNode::AfterConstruction()
{
    inherited::AfterConstruction();
    // What AttachExtender does for a node that has no extender yet, without
    // the call through the table: most nodes get none. A node that reads its
    // class's shared slot table finds its class there.
    if (TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider()) {
        // The class's number from its table: the class record is not read.
        const TastFieldLayout *layout = SharedFieldLayout();
        const TastNodeClass *extenderClass = layout ? provider->ExtenderClassFor(*layout->Class, layout->ClassIndex)
                                                    : provider->ExtenderClassFor(ClassType());
        if (extenderClass) [[unlikely]]
            SetExtenderClass(extenderClass);
    }
    // Registered last, when the node has its slots and its extender.
    fRegistryCell = SQLContext()->RegisterAstNode(this);
}

int TastNode::NodeRegistrationIndex() const
{
    // A node without a registry cell has no index and reports -1.
    return fRegistryCell ? TastNodeRegistry::IndexOf(fRegistryCell) : -1;
}

bool TastNode::DoEditProps(TastNode *ANode, void *AParam)
{
    return false;
}

// Brings the extender into line with the current syntax provider. Without a provider the wanted
// class is null, which removes an extender the node still has.
void TastNode::AttachExtender()
{
    const TastNodeClass *extenderClass = nullptr;
    if (TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider())
        extenderClass = provider->ExtenderClassFor(ClassType());
    // Most nodes have no extender and get none.
    if (extenderClass || fExtender.IsAssigned()) [[unlikely]]
        SetExtenderClass(extenderClass);
}

[[gnu::noinline]] void TastNode::SetExtenderClass(const TastNodeClass *extenderClass)
{
    if (!extenderClass) {
        fExtender.Set(nullptr);
        return;
    }
    TastExtender *old = fExtender.get();
    if (!old) {
        fExtender.Set(static_cast<TastExtender *>(extenderClass->Create(SQLContext())));
        return;
    }
    // An extender of the wanted class stays, along with its contents.
    if (&old->ClassType() == extenderClass)
        return;
    // Changing the class carries over what fits: Assign copies the children whose slot numbers and
    // types agree. The old extender stays in place until the new one is filled.
    TvxOwned<TastNodeBase> fresh = extenderClass->New(SQLContext());
    fresh->Assign(old);
    fExtender.Set(vxOwnedCast<TastExtender>(std::move(fresh)));
}

void TastNode::SyntaxProviderChanged()
{
    AttachExtender();
}

void TastNode::BuildSQL(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The begin and end calls have to stay paired, so the end call is also made when building
    // throws, before the exception goes on.
    Builder->DoBeginBuildSQLForNode(this);
    try {
        if (TastExtender *extender = Extender())
            extender->BuildSQLForNode(this, Builder, Format);
        else
            BuildSQLDirect(Builder, Format);
    } catch (...) {
        Builder->DoEndBuildSQLForNode(this);
        throw;
    }
    Builder->DoEndBuildSQLForNode(this);
}

void TastNode::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
}

QString TastNode::SimpleSQL(TSQLBuilder *ASQLBuilder)
{
    {
        // The inner block ends the build scope before Result is read.
        TSQLBuildScope build(ASQLBuilder);
        BuildSQL(ASQLBuilder, ASQLBuilder->MainQueryFormat());
    }
    return ASQLBuilder->Result();
}

// Unlike BuildOpenSubQueryBracket, it starts the outer indent only for a builder with dynamic
// indents, at the position saved before any LATERAL text, so that everything lines up with the
// start.
void TastNode::BuildSQLSubQuery(TastNode *ASubQuery, TSQLBuilder *Builder, TSQLBuilderSelectFormat *SubQueryFormat,
                                TSQLBuilderSelectFormat *Format)
{
    const bool dynamicIndents = TSQLBuilder::IsDynamicIndentsBuilder(Builder);
    const int pos = Builder->SavePosition();
    if (dynamicIndents)
        Builder->AddIndent(0, pos);
    if (auto *subSelect = dynamic_cast<TSQLSubSelectStatement *>(ASubQuery))
        subSelect->BuildLateral(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    if (dynamicIndents)
        Builder->AddIndent(1.0, -1);
    else
        Builder->AddIndent(SubQueryFormat->IndentGlobal(), -1);
    if (SubQueryFormat->SubqueryTextFromNewLine())
        Builder->NewLine();
    BuildChildSQL(ASubQuery, Builder, false, SubQueryFormat);
    Builder->EndIndent();
    if (SubQueryFormat->SubqueryTextFromNewLine())
        Builder->NewLine();
    Builder->WriteSymbol(QStringLiteral(")"));
    // Under the same condition as at the start; otherwise an indent of the caller would be ended.
    if (dynamicIndents)
        Builder->EndIndent();
}

bool TastNode::EditProps(void *Param)
{
    // The edit works on a copy, so a cancelled one leaves this node untouched. An accepted one
    // replaces the children by clones, and pointers to the old children are no longer valid.
    std::unique_ptr<TastNode> copy(Clone(SQLContext()));
    bool take;
    if (TastExtender *extender = Extender())
        take = extender->EditNodeProps(copy.get(), Param);
    else
        take = DoEditProps(copy.get(), Param);
    if (take)
        Assign(copy.get());
    return take;
}

// ---------------------------------------------------------------------------
// TastNodeVisitor

void TastNodeVisitor::Visit(TastNodeBase *ARoot, TastNodeVisitorParam *AParam)
{
    VisitNode(ARoot, nullptr, AParam);
}

void TastNodeVisitor::VisitNode(TastNodeBase *ANode, TastNodeBase *AParent, TastNodeVisitorParam *AParentParam)
{
    // Each node has a parameter of its own, which lives until its whole subtree is done and is
    // handed to its children as the parent's parameter.
    std::unique_ptr<TastNodeVisitorParam> param(CreateParam(ANode, AParent, AParentParam));
    try {
        BeforeChildren(ANode, param.get(), AParent, AParentParam);
        // Asked for after BeforeChildren, so changes made there are seen. A null list means that
        // the walk does not go below this node.
        std::unique_ptr<TastNodesList> children(GetChildren(ANode, param.get(), AParent, AParentParam));
        if (children)
            for (TastNodeBase *child : *children)
                VisitNode(child, ANode, param.get());
    } catch (...) {
        // Also runs when BeforeChildren itself has thrown, so an override has to cope with
        // preparation that was not finished.
        AfterChildren(ANode, param.get(), AParent, AParentParam);
        throw;
    }
    AfterChildren(ANode, param.get(), AParent, AParentParam);
}

TastNodesList *TastNodeVisitor::GetChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam,
                                            TastNodeBase *AParent, TastNodeVisitorParam *AParentParam)
{
    // The caller owns the list; an override may return a shorter one, or null to skip the
    // children.
    auto *result = new TastNodesList;
    ANode->GetMyChildren(*result);
    return result;
}

void TastNodeVisitor::BeforeChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                                     TastNodeVisitorParam *AParentParam)
{
}

void TastNodeVisitor::AfterChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                                    TastNodeVisitorParam *AParentParam)
{
}
