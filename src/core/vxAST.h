#pragma once
// Syntax-tree node base.
//
// Every part of a parsed or generated SQL statement is a node. Nodes are plain
// C++ objects (not QObjects). Three base classes carry the generic machinery:
//
//   TastNodeBase  the child-field table, copy, clone, walks
//   TastExtender  a dialect's way of writing a node (attached to a node)
//   TastNode      every node class; owns its extender, is registered in its
//                 SQL context while it lives
//
// Declaring a node class
// ----------------------
//   class TMyNode : public TastNode
//   {
//       VX_AST_CLASS(TMyNode, TastNode)
//   public:
//       TastChild<TastNode> Left;            // owned child slots
//       TastChild<TastTokenKeyword> Op;
//       int Flags = 0;                        // plain data
//       void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
//   protected:
//       void RegisterASTFields(TastFieldsList *AList) override
//       {
//           inherited::RegisterASTFields(AList);
//           AList->Add(&Left, &StaticClass());
//           AList->Add(&Op, &StaticClass());
//       }
//       void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
//                                const TvxConditionalCloneMappingCallback &AMappingCallback,
//                                TastGarbage &AGarbage) override;   // only for plain data
//       void Init(int AFlags) { Flags = AFlags; }                  // optional creation arguments
//   };
// and in the .cpp file:
//   VX_AST_DEFINE_CLASS(TMyNode)
//
// Creating: TMyNode::New(ctx) or TMyNode::New(ctx, 3) (extra arguments go to an
// Init overload of the class, run after the node is fully set up) give the new
// node in a TvxOwned handle; TMyNode::Create(ctx) gives it as a plain pointer
// the caller now owns. The factory constructs the object, registers its child
// fields, attaches the dialect's extender and registers the node in its
// context; nothing virtual runs from a constructor. Freeing: delete node, or
// let the handle go. A node owns every node in its child slots (and the items
// of its lists); freeing a node frees its subtree. Child slots (Set) and lists
// (Add, Insert, ...) take a handle as well as a plain pointer: the handle lets
// go of the node only once the parent holds it.
//
// Copying: ConditionalAssign/Assign clone the source's children first and only
// then swap them in, so a node may be assigned from a node of its own subtree.

#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/vxASTRegistry.h"
#include "core/vxOwned.h"
#include "platform/Exception.h"

class QObject;
class TvxBaseSQLContext;

// ---------------------------------------------------------------------------
// Node memory
//
// Blocks are rounded up to 16 bytes and start on a cache line; a thread
// keeps up to 128 KB of freed blocks per size (up to 1 KB blocks) and hands
// them to its next nodes of that size, the last freed first. Blocks come from
// and go back to the global heap, so a node may be freed on another thread
// than the one that made it. Under the address
// sanitizer every node goes straight to the heap, so freed nodes stay
// poisoned and a use after free is caught.

#if defined(__SANITIZE_ADDRESS__)
#define VX_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_NODE_POOL 0
#endif
#endif
#ifndef VX_NODE_POOL
#define VX_NODE_POOL 1
#endif

namespace vxNodeMemory {

constexpr size_t kGranule = 16;
constexpr size_t kSizes = 64;
constexpr size_t kKeepBytes = 128 * 1024;

// Freed blocks of one size, linked through their first word.
struct TBlocks
{
    void *Head = nullptr;
    size_t Count = 0;
};

struct TPool
{
    TBlocks Free[kSizes];
};

// How many blocks of each size a thread keeps.
inline constexpr auto kKeepCounts = [] {
    std::array<size_t, kSizes> counts{};
    for (size_t i = 0; i < kSizes; ++i)
        counts[i] = kKeepBytes / ((i + 1) * kGranule);
    return counts;
}();

#if VX_NODE_POOL
// The thread's pool once it is made; nil before and once the thread is ending.
// Reached the initial-exec way (see core/vxASTRegistry.h).
extern constinit thread_local TPool *tPool [[gnu::tls_model("initial-exec")]];
#endif

// The slow ways of a node's operator new / delete: the thread's first node,
// blocks the pool does not keep, or a pool that is full (or gone, while the
// thread ends).
void *NewBlock(size_t ASize);
void FreeBlock(void *AMemory, size_t ASize) noexcept;

} // namespace vxNodeMemory

class TSQLBuilder;
class TSQLBuilderSelectFormat;
template <typename TValue>
class TvxWideStringDictionary;
class TvxNewFieldName;
// Column renames handed to reference replacement: a column's old name (as the
// dialect writes it) mapped to its new name; see metadata/vxMetadataProvider.h.
using TvxFieldRenames = TvxWideStringDictionary<TvxNewFieldName *>;
class TvxStatsObjects;
class TvxStatsColumns;
class TvxMetadataFieldsList;
class TastNodeBase;
class TastExtender;
class TastNode;

// ---------------------------------------------------------------------------
// Class records

// What a class reference is for node classes: the class name, the parent class
// and the virtual constructor. One static record per node class.
class TastNodeClass
{
public:
    using TFactory = TastNodeBase *(*)(TvxBaseSQLContext *ASQLContext);

    TastNodeClass(const char *AName, const TastNodeClass *AParent, TFactory AFactory);
    TastNodeClass(const TastNodeClass &) = delete;
    TastNodeClass &operator=(const TastNodeClass &) = delete;

    QString Name() const { return QString::fromLatin1(fName); }
    const char *RawName() const { return fName; }
    const TastNodeClass *Parent() const { return fParent; }
    bool IsAbstract() const { return fFactory == nullptr; }
    // A number of its own per class record (0, 1, 2, ... in the order the
    // records are made), for tables indexed by class.
    int Index() const { return fIndex; }

    // True for this class and every descendant of AClass.
    bool InheritsFrom(const TastNodeClass *AClass) const;
    bool InheritsFrom(const TastNodeClass &AClass) const { return InheritsFrom(&AClass); }
    // The same test by class name (for classes that live in later layers).
    bool InheritsFrom(const char *AClassName) const;
    // Inheritance steps from this class up to AAncestor (0 for the class
    // itself), or -1 when AAncestor is not an ancestor.
    int DistanceTo(const TastNodeClass *AAncestor) const;

    // The virtual constructor: a new, fully set up instance in ASQLContext,
    // in a handle (New) or as a plain pointer the caller owns (Create).
    TvxOwned<TastNodeBase> New(TvxBaseSQLContext *ASQLContext) const;
    TastNodeBase *Create(TvxBaseSQLContext *ASQLContext) const;

private:
    const char *fName;
    const TastNodeClass *fParent;
    TFactory fFactory;
    int fIndex;
};

using TastNodeClassRef = const TastNodeClass *;
using TastExtenderClass = const TastNodeClass *;

// ---------------------------------------------------------------------------
// Child slots and the child-field table

// An owned child slot of a node. The slot itself does not free its node: the
// owning node frees every registered slot (last to first) when it is freed.
class TastChildBase
{
public:
    TastNodeBase *Node() const { return fNode; }
    bool IsAssigned() const { return fNode != nullptr; }

    // Stores ANode and frees the node held before (when it is another one).
    inline void SetNode(TastNodeBase *ANode);
    // Takes the node out of the slot without freeing it.
    TastNodeBase *ExtractNode()
    {
        TastNodeBase *result = fNode;
        fNode = nullptr;
        return result;
    }

protected:
    TastChildBase() = default;
    ~TastChildBase() = default;
    TastChildBase(const TastChildBase &) = delete;
    TastChildBase &operator=(const TastChildBase &) = delete;

private:
    friend class TastNodeBase;
    friend class TastFieldsList;
    TastNodeBase *fNode = nullptr;
};

// A typed child slot; declare one member per child and register it in
// RegisterASTFields.
template <class T>
class TastChild : public TastChildBase
{
public:
    TastChild() = default;
    T *get() const { return static_cast<T *>(Node()); }
    T *operator->() const { return get(); }
    operator T *() const { return get(); }
    // Stores AValue (the node takes it over) and frees the old child.
    void Set(T *AValue) { SetNode(AValue); }
    template <class U>
    void Set(TvxOwned<U> AValue)
    {
        T *node = AValue.release();
        SetNode(node);
    }
    // Takes the child out without freeing it.
    T *Extract() { return static_cast<T *>(ExtractNode()); }
};

// The child slots that every node of one class registers, as offsets from
// the node's child-field table (which lies at the same place in every node of
// the class) with their declaring classes. Every node of a class registers the
// same slots, so the first node's registration is kept as the class's table
// and later nodes read it instead of registering again.
//
// A table is one block: this header, then Count offsets, then Count declaring
// classes. Freeing a node reads only the header and the offsets (16 bytes and
// 4 per slot); the tables of all classes are packed side by side (see Make),
// so those of the classes a statement uses share a few cache lines.
struct TastFieldLayout
{
    // The class of the nodes that read the table (what their ClassType
    // answers).
    const TastNodeClass *Class = nullptr;
    // Class->Index(), kept here so that a new node need not read its class
    // record.
    int ClassIndex = -1;
    int Count = 0;

    const std::int32_t *Offsets() const { return reinterpret_cast<const std::int32_t *>(this + 1); }
    const TastNodeClass *const *Types() const
    {
        return reinterpret_cast<const TastNodeClass *const *>(reinterpret_cast<const char *>(this) +
                                                               TypesOffset(Count));
    }

    // A table of ACount slots with empty entries, for the life of the
    // program.
    static TastFieldLayout *Make(int ACount);

private:
    static constexpr size_t TypesOffset(int ACount)
    {
        return (sizeof(TastFieldLayout) + static_cast<size_t>(ACount) * sizeof(std::int32_t) + 7) & ~size_t(7);
    }
    std::int32_t *MutableOffsets() { return reinterpret_cast<std::int32_t *>(this + 1); }
    const TastNodeClass **MutableTypes()
    {
        return reinterpret_cast<const TastNodeClass **>(reinterpret_cast<char *>(this) + TypesOffset(Count));
    }
    friend class TastFieldsList;
};
static_assert(sizeof(TastFieldLayout) == 16);

// Where a node class keeps its table: empty until the first node of the
// class has registered its slots. Tables live until the program ends.
class TastFieldLayoutHolder
{
public:
    constexpr explicit TastFieldLayoutHolder(size_t AObjectSize) : fObjectSize(AObjectSize) {}
    const TastFieldLayout *Get() const { return fLayout.load(std::memory_order_acquire); }
    size_t ObjectSize() const { return fObjectSize; }
    // Keeps ALayout as the class's table unless another thread was first;
    // answers the table in use.
    const TastFieldLayout *Publish(const TastFieldLayout *ALayout);

private:
    std::atomic<const TastFieldLayout *> fLayout{nullptr};
    size_t fObjectSize;
};

// The per-node registry of child slots: entry i is the address of a slot and
// the class that registered it. A node's list reads its class's shared table
// (UseLayout); a list filled by Add holds its own entries.
class TastFieldsList
{
public:
    TastFieldsList() = default;
    ~TastFieldsList() { ClearOwn(); }
    TastFieldsList(const TastFieldsList &) = delete;
    TastFieldsList &operator=(const TastFieldsList &) = delete;

    // Appends a slot; returns its index.
    int Add(TastChildBase *AField, const TastNodeClass *AType);
    int Count() const { return fCount; }
    int Capacity() const { return Own() ? static_cast<int>(Own()->capacity()) : fCount; }

    TastChildBase *GetASTFields(int i) const
    {
        VX_ASSERT(i >= 0 && i < fCount);
        return FieldAt(i);
    }
    void SetASTFields(int i, TastChildBase *v);
    const TastNodeClass *GetASTTypes(int i) const
    {
        VX_ASSERT(i >= 0 && i < fCount);
        const TastFieldLayout *layout = Layout();
        return layout ? layout->Types()[i] : Slot(i).Type;
    }
    void SetASTTypes(int i, const TastNodeClass *v);

    // The class's shared table the list reads, or nil when it holds
    // entries of its own.
    const TastFieldLayout *Layout() const
    {
        return (fTable & kOwnTag) ? nullptr : reinterpret_cast<const TastFieldLayout *>(fTable);
    }
    // Reads the slots from ALayout from now on (no copy); the list must hold
    // no entries of its own.
    void UseLayout(const TastFieldLayout *ALayout)
    {
        fTable = reinterpret_cast<std::uintptr_t>(ALayout);
        fCount = ALayout->Count;
    }
    // The list's entries as a table of offsets from the list; nil when a
    // slot lies outside the node ABase (AObjectSize bytes from its most
    // derived object), whose part the list is.
    const TastFieldLayout *MakeLayout(const TastNodeBase *ABase, size_t AObjectSize) const;
    // Drops the list's own entries.
    void ClearOwn()
    {
        if (fTable & kOwnTag) [[unlikely]]
            FreeOwn();
    }
    // Frees the node of every slot, last to first, and empties the slots.
    void FreeNodes();

private:
    friend class TastNodeBase;
    struct TSlot
    {
        TastChildBase *Field;
        const TastNodeClass *Type;
    };
    using TOwnSlots = std::vector<TSlot>;
    static constexpr std::uintptr_t kOwnTag = 1;

    TOwnSlots *Own() const
    {
        return (fTable & kOwnTag) ? reinterpret_cast<TOwnSlots *>(fTable & ~kOwnTag) : nullptr;
    }
    TSlot &Slot(int i) { return (*Own())[static_cast<size_t>(i)]; }
    const TSlot &Slot(int i) const { return (*Own())[static_cast<size_t>(i)]; }
    TastChildBase *FieldAt(int i) const
    {
        const TastFieldLayout *layout = Layout();
        return layout ? FieldAtOffset(layout->Offsets()[i]) : Slot(i).Field;
    }
    TastChildBase *FieldAtOffset(std::ptrdiff_t AOffset) const
    {
        return reinterpret_cast<TastChildBase *>(reinterpret_cast<std::uintptr_t>(this) + AOffset);
    }
    // Copies the shared table's entries into the list's own storage.
    void Detach();
    void FreeOwn();

    // The class's shared table; or, with the low bit set, the list's own
    // entries (only the first node of a class, and lists changed
    // afterwards, hold entries of their own, so those live on the heap and
    // a node stays small); 0 while the list has none.
    std::uintptr_t fTable = 0;
    int fCount = 0;
    // The owning node's flag (TastNodeBase::IsAlive), kept here where the
    // list's size leaves room.
    bool fAlive = false;
};

// The result columns a node exposes to the column binding, made when first
// asked for: most trees are parsed, written and freed without anyone reading
// them, and the list is a catalog object that is costly to make. The list
// belongs to the holder. Making it is safe when threads read the same node.
class TastNodeFieldsList
{
public:
    TastNodeFieldsList() = default;
    ~TastNodeFieldsList();
    TastNodeFieldsList(const TastNodeFieldsList &) = delete;
    TastNodeFieldsList &operator=(const TastNodeFieldsList &) = delete;

    // The list (made in ASQLContext on first use; never nil).
    TvxMetadataFieldsList *Get(TvxBaseSQLContext *ASQLContext) const
    {
        TvxMetadataFieldsList *list = fList.load(std::memory_order_acquire);
        return list ? list : Make(ASQLContext);
    }
    // The list when it has been made, else nil (it is then empty).
    TvxMetadataFieldsList *IfMade() const { return fList.load(std::memory_order_acquire); }

private:
    TvxMetadataFieldsList *Make(TvxBaseSQLContext *ASQLContext) const;
    mutable std::atomic<TvxMetadataFieldsList *> fList{nullptr};
};

// The items of a list node, in order. A list holds one to four items as a
// rule: those live in the list itself, so a short list costs no allocation of
// its own; longer lists move to the heap and grow by doubling. The container
// does not own the nodes (the list node frees them).
template <class T>
class TastItems
{
public:
    TastItems() = default;
    ~TastItems()
    {
        if (fData != fInline)
            delete[] fData;
    }
    TastItems(const TastItems &) = delete;
    TastItems &operator=(const TastItems &) = delete;

    qsizetype size() const { return fSize; }
    bool isEmpty() const { return fSize == 0; }

    T *const *begin() const { return fData; }
    T *const *end() const { return fData + fSize; }
    T **begin() { return fData; }
    T **end() { return fData + fSize; }

    T *at(qsizetype AIndex) const
    {
        VX_ASSERT(AIndex >= 0 && AIndex < fSize);
        return fData[AIndex];
    }
    T *operator[](qsizetype AIndex) const { return at(AIndex); }
    T *&operator[](qsizetype AIndex)
    {
        VX_ASSERT(AIndex >= 0 && AIndex < fSize);
        return fData[AIndex];
    }
    qsizetype indexOf(const T *AItem) const
    {
        for (qsizetype i = 0; i < fSize; ++i)
            if (fData[i] == AItem)
                return i;
        return -1;
    }

    void append(T *AItem)
    {
        if (fSize == fCapacity) [[unlikely]]
            Grow();
        fData[fSize++] = AItem;
    }
    void insert(qsizetype AIndex, T *AItem)
    {
        VX_ASSERT(AIndex >= 0 && AIndex <= fSize);
        if (fSize == fCapacity) [[unlikely]]
            Grow();
        for (qsizetype i = fSize; i > AIndex; --i)
            fData[i] = fData[i - 1];
        fData[AIndex] = AItem;
        ++fSize;
    }
    T *takeAt(qsizetype AIndex)
    {
        VX_ASSERT(AIndex >= 0 && AIndex < fSize);
        T *result = fData[AIndex];
        for (qsizetype i = AIndex + 1; i < fSize; ++i)
            fData[i - 1] = fData[i];
        --fSize;
        return result;
    }
    T *takeLast()
    {
        VX_ASSERT(fSize > 0);
        return fData[--fSize];
    }
    // Keeps the storage.
    void clear() { fSize = 0; }

    // Exchanges the items (and storage) of the two lists.
    void swap(TastItems &AOther)
    {
        if (fData != fInline && AOther.fData != AOther.fInline) {
            std::swap(fData, AOther.fData);
        } else {
            TastItems held;
            held.TakeFrom(AOther);
            AOther.TakeFrom(*this);
            TakeFrom(held);
            return;
        }
        std::swap(fSize, AOther.fSize);
        std::swap(fCapacity, AOther.fCapacity);
    }
    QList<T *> toList() const { return QList<T *>(begin(), end()); }

private:
    static constexpr int kInline = 4;

    void Grow()
    {
        const int capacity = fCapacity * 2;
        T **data = new T *[static_cast<size_t>(capacity)];
        std::copy(fData, fData + fSize, data);
        if (fData != fInline)
            delete[] fData;
        fData = data;
        fCapacity = capacity;
    }
    // Moves the items and storage of ASource (left empty) into this empty list.
    void TakeFrom(TastItems &ASource)
    {
        VX_ASSERT(fSize == 0 && fData == fInline);
        if (ASource.fData == ASource.fInline) {
            std::copy(ASource.fData, ASource.fData + ASource.fSize, fInline);
        } else {
            fData = ASource.fData;
            fCapacity = ASource.fCapacity;
            ASource.fData = ASource.fInline;
            ASource.fCapacity = kInline;
        }
        fSize = ASource.fSize;
        ASource.fSize = 0;
    }

    T **fData = fInline;
    // Ints: a list node is 8 bytes smaller.
    int fSize = 0;
    int fCapacity = kInline;
    T *fInline[kInline];
};

// ---------------------------------------------------------------------------
// Callbacks

// The filter of a filtered clone: true keeps (and clones) a child. It is also
// asked about empty (nil) slots.
using TvxConditionalCloneCallback = std::function<bool(TastNodeBase *ANode)>;
// Told of every source node and its clone (children before their parent).
using TvxConditionalCloneMappingCallback = std::function<void(TastNodeBase *AFrom, TastNodeBase *ATo)>;
using TastTraverseProc = std::function<void(TastNodeBase *Sender)>;

using TastNodesList = QList<TastNodeBase *>;

// Makes the proxy that stands in the tree for the sub-query ASubQuery, a child
// of ASubQueryParent; the proxy takes the sub-query over. This is the proxy
// class's constructor: (ASQLContext, AParam, ASubQueryParent, ASubQuery).
using TastSubQueryProxyClass = std::function<TastNode *(TvxBaseSQLContext *ASQLContext, void *AParam,
                                                        TastNodeBase *ASubQueryParent, TastNode *ASubQuery)>;

// True for nodes of the sub-query statement class (and its descendants).
bool vxIsSubSelectStatement(const TastNodeBase *ANode);

// Nodes replaced while a node is being copied. They are freed only when the
// copy is complete, so the source may live inside what is replaced.
class TastGarbage
{
public:
    TastGarbage() = default;
    ~TastGarbage();
    TastGarbage(const TastGarbage &) = delete;
    TastGarbage &operator=(const TastGarbage &) = delete;

    void Add(TastNodeBase *ANode)
    {
        if (ANode)
            fNodes.push_back(ANode);
    }

private:
    std::vector<TastNodeBase *> fNodes;
};

// ---------------------------------------------------------------------------
// Creation machinery

// The object actually allocated for a node of class T: its destructor runs
// first, while the object is still complete, and starts the destruction
// before any class frees its parts: a node leaves its context's registry,
// then the statistics lists are freed.
template <class T>
class TastNodeFinal final : public T
{
public:
    explicit TastNodeFinal(TvxBaseSQLContext *ASQLContext) : T(ASQLContext)
    {
        // The class's table when it is known: the holder's line is read
        // here, where the node's own first line is being written anyway.
        if (const TastFieldLayout *layout = sFieldLayout.Get()) [[likely]]
            this->fASTFields.UseLayout(layout);
    }
    ~TastNodeFinal() override
    {
        if constexpr (std::is_base_of_v<TastNode, T>)
            this->UnregisterNode();
        if (this->HasStatistics()) [[unlikely]]
            this->FreeStatistics();
    }

private:
    TastFieldLayoutHolder *FieldLayoutHolder() const override { return &sFieldLayout; }

    // The child slots of every node of this class.
    static constinit inline TastFieldLayoutHolder sFieldLayout{sizeof(TastNodeFinal)};
};

class TastNodeFactory
{
public:
    template <class T, class... TArgs>
    static TvxOwned<T> New(TvxBaseSQLContext *ASQLContext, TArgs &&...AArgs)
    {
        auto *made = new TastNodeFinal<T>(ASQLContext);
        TvxOwned<T> node(made);
        // Called on the final class: no virtual dispatch.
        made->AfterConstruction();
        if constexpr (sizeof...(TArgs) > 0)
            node->Init(std::forward<TArgs>(AArgs)...);
        return node;
    }
};

// Declares the class record, the factory and the typed clone of a node or
// extender class. Put it first in the class body.
#define VX_AST_CLASS(AClass, AParent) \
public: \
    using inherited = AParent; \
    static const TastNodeClass &StaticClass(); \
    const TastNodeClass &ClassType() const override { return AClass::StaticClass(); } \
    template <class... TArgs> \
    static TvxOwned<AClass> New(TvxBaseSQLContext *ASQLContext, TArgs &&...AArgs) \
    { \
        return TastNodeFactory::New<AClass>(ASQLContext, std::forward<TArgs>(AArgs)...); \
    } \
    template <class... TArgs> \
    static AClass *Create(TvxBaseSQLContext *ASQLContext, TArgs &&...AArgs) \
    { \
        return New(ASQLContext, std::forward<TArgs>(AArgs)...).release(); \
    } \
    AClass *Clone(TvxBaseSQLContext *ASQLContext) { return static_cast<AClass *>(this->CloneInto(ASQLContext)); } \
\
protected: \
    using AParent::AParent; \
    friend class ::TastNodeFactory; \
    template <class> \
    friend class ::TastNodeFinal; \
\
private:

// Defines the class record of a class declared with VX_AST_CLASS.
#define VX_AST_DEFINE_CLASS(AClass) \
    const TastNodeClass &AClass::StaticClass() \
    { \
        static const TastNodeClass sClass(#AClass, &AClass::inherited::StaticClass(), \
                                          [](TvxBaseSQLContext *ASQLContext) -> TastNodeBase * { \
                                              return AClass::Create(ASQLContext); \
                                          }); \
        return sClass; \
    }

// The same for a class that is never instantiated itself.
#define VX_AST_DEFINE_ABSTRACT_CLASS(AClass) \
    const TastNodeClass &AClass::StaticClass() \
    { \
        static const TastNodeClass sClass(#AClass, &AClass::inherited::StaticClass(), nullptr); \
        return sClass; \
    }

// ---------------------------------------------------------------------------
// TastNodeBase

class TastNodeBase
{
public:
    virtual ~TastNodeBase();
    TastNodeBase(const TastNodeBase &) = delete;
    TastNodeBase &operator=(const TastNodeBase &) = delete;

    static const TastNodeClass &StaticClass();
    virtual const TastNodeClass &ClassType() const = 0;
    QString ClassName() const { return ClassType().Name(); }

    // Nodes are made and freed by the hundred per statement: each thread keeps
    // a few freed node blocks per size for the next nodes of that size.
    [[gnu::always_inline]] static void *operator new(size_t ASize)
    {
#if VX_NODE_POOL
        const size_t index = (ASize - 1) / vxNodeMemory::kGranule;
        if (vxNodeMemory::TPool *pool = vxNodeMemory::tPool; pool && index < vxNodeMemory::kSizes) [[likely]] {
            vxNodeMemory::TBlocks &blocks = pool->Free[index];
            if (void *result = blocks.Head) [[likely]] {
                blocks.Head = *static_cast<void **>(result);
                --blocks.Count;
                return result;
            }
        }
#endif
        return vxNodeMemory::NewBlock(ASize);
    }
    [[gnu::always_inline]] static void operator delete(void *AMemory, size_t ASize) noexcept
    {
#if VX_NODE_POOL
        const size_t index = (ASize - 1) / vxNodeMemory::kGranule;
        if (vxNodeMemory::TPool *pool = vxNodeMemory::tPool; pool && AMemory && index < vxNodeMemory::kSizes)
            [[likely]] {
            vxNodeMemory::TBlocks &blocks = pool->Free[index];
            if (blocks.Count < vxNodeMemory::kKeepCounts[index]) [[likely]] {
                *static_cast<void **>(AMemory) = blocks.Head;
                blocks.Head = AMemory;
                ++blocks.Count;
                return;
            }
        }
#endif
        vxNodeMemory::FreeBlock(AMemory, ASize);
    }
    bool InheritsFrom(const TastNodeClass &AClass) const { return ClassType().InheritsFrom(&AClass); }

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }

    // The database objects and columns the subtree uses (nil until the
    // statistics pass or a copy from a node that had them); owned.
    TvxStatsObjects *UsedDatabaseObjects() const { return fStatistics ? fStatistics->Objects : nullptr; }
    TvxStatsColumns *UsedDatabaseObjectColumns() const { return fStatistics ? fStatistics->Columns : nullptr; }

    // The child-field table (nil once destruction has freed it).
    TastFieldsList *ASTFieldsList() const { return fASTFields.fAlive ? &fASTFields : nullptr; }
    // True until destruction has freed the child-field table.
    bool IsAlive() const { return fASTFields.fAlive; }

    // Copies ASource (which must not be nil) into this node: the same as
    // ConditionalAssign (ASource, no filter, no mapping).
    void Assign(TastNodeBase *ASource);
    // The generic copy: data, then every registered child slot pairwise
    // (same index, same declaring class), each replaced by a clone of the
    // source's child (filtered and mapped when callbacks are given); then what
    // the subclasses copy (DoConditionalAssign). The source may be part of
    // this node's own subtree.
    void ConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                           const TvxConditionalCloneMappingCallback &AMappingCallback);

    // A deep copy in ASQLContext.
    TastNodeBase *Clone(TvxBaseSQLContext *ASQLContext) { return CloneInto(ASQLContext); }
    virtual TastNodeBase *CloneInto(TvxBaseSQLContext *ASQLContext);
    // A filtered deep copy: a new node of the same class in ASQLContext,
    // ConditionalAssign (self, callbacks), then AMappingCallback (self, copy).
    virtual TastNodeBase *ConditionalClone(TvxBaseSQLContext *ASQLContext,
                                           const TvxConditionalCloneCallback &ACallback,
                                           const TvxConditionalCloneMappingCallback &AMappingCallback);

    // Merges the statistics lists of every child into the node's own (both
    // must exist, see PrepareCalcStatisticsRecursive); returns the number of
    // entries added.
    virtual int CalcStatistics();
    // Children first, then the node itself; the sum of the entries added.
    virtual int CalcStatisticsRecursive();
    // Creates (or clears) the statistics lists of every node of the subtree.
    void PrepareCalcStatisticsRecursive();

    // Per-node hooks; the base does nothing.
    virtual void SimplifyTree();
    virtual void RestoreColumnPrefix();
    // Adds the FROM sources / column references that the node itself
    // references; the base adds none.
    virtual void GetReferencedDatasources(TastNodesList &AList);
    virtual void GetReferencedColumns(TastNodesList &AList);
    // Replaces references to fsFrom by fsTo in the node itself; true when
    // something changed. The base returns false.
    virtual bool ReplaceReferencesToDatasource(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                               TvxFieldRenames *AFieldRenames);
    // Frees every child slot whose subtree references fs.
    virtual void RemoveFieldsReferencingDatasource(TastNodeBase *fs);
    // Replaces every child slot that holds a sub-query statement by a proxy
    // made by AClass around it (the sub-query is handed to the proxy).
    virtual void MoveSubQueryInProxy(void *AParam, const TastSubQueryProxyClass &AClass);

    // Appends the direct children (non-nil registered slots in registration
    // order; list nodes add their items).
    virtual void GetMyChildren(TastNodesList &AList);
    // Appends the direct children as one block, then each child's
    // descendants; a sub-query is listed but entered only when
    // ALookAtSubqueries is true.
    void GetMyChildrenRecursive(TastNodesList &AList, bool ALookAtSubqueries);

    // Walks; the start node itself is never reported.
    void TraverseASTTreeDepthFirst(const TastTraverseProc &ATraverseProc);
    void TraverseASTTreeSiblingFirst(const TastTraverseProc &ATraverseProc);

    void GetReferencedDatasourcesRecursive(TastNodesList &l);
    void GetReferencedColumnsRecursive(TastNodesList &l);
    bool ReplaceReferencesToDatasourceRecursive(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                                TvxFieldRenames *AFieldRenames);
    bool RemoveReferencesToDatasource(TastNodeBase *fs);
    void SimplifyTreeRecursive();
    // MoveSubQueryInProxy on the node, then on the children listed after it.
    void MoveSubQueryInProxyRecursive(void *AParam, const TastSubQueryProxyClass &AClass);
    void RestoreColumnPrefixRecursive(bool ARestore);

    // Column binding of the subtree (core/vxQueryFixup.h): the virtual form
    // with empty lists of common table expressions and FROM sources in scope.
    void PrepareAndFixupRecursive(QObject *AConnection = nullptr);
    // Binds the subtree as if it stood where the given common table
    // expressions and FROM sources are in scope. The base runs the fixup
    // visitor with AConnection, or the metadata provider's connection when
    // AConnection is nil.
    virtual void PrepareAndFixupRecursive(TastNodesList *ACTEList, TastNodesList *AFromSourcesList,
                                          QObject *AConnection);

protected:
    explicit TastNodeBase(TvxBaseSQLContext *ASQLContext) : fSQLContext(ASQLContext)
    {
        if (!ASQLContext) [[unlikely]]
            NoSQLContext();
    }

    // Registers the class's child slots: every override calls the inherited
    // one first, then AList->Add once per slot it declares, in declaration
    // order, with &StaticClass() as the declaring class.
    virtual void RegisterASTFields(TastFieldsList *AList);
    // Copies what a subclass holds beyond its registered slots. Every
    // override calls the inherited one first. Nodes it replaces go to
    // AGarbage (freed when the whole copy is done), never freed directly.
    virtual void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                     const TvxConditionalCloneMappingCallback &AMappingCallback,
                                     TastGarbage &AGarbage);

    // Runs once after construction (the factory calls it): creates the
    // child-field table and registers the slots. Overrides call the
    // inherited one first.
    virtual void AfterConstruction();

    // Frees the child in slot i and empties the slot.
    void FreeField(int i)
    {
        TastChildBase *field = fASTFields.GetASTFields(i);
        TastNodeBase *child = field->fNode;
        field->fNode = nullptr;
        delete child;
    }
    // The class's shared slot table the node reads (nil when its list holds
    // entries of its own).
    const TastFieldLayout *SharedFieldLayout() const { return fASTFields.Layout(); }
    // Creates the statistics lists when missing, else clears them.
    void PrepareStatistics();
    bool HasStatistics() const { return fStatistics != nullptr; }
    // Frees the statistics lists (most nodes have none).
    void FreeStatistics();

private:
    friend class TastNodeFactory;
    template <class>
    friend class TastNodeFinal;

    // The holder of the class's shared slot table (the node's final class
    // answers its own); nil for a node that keeps its slots to itself.
    virtual TastFieldLayoutHolder *FieldLayoutHolder() const { return nullptr; }
    // AfterConstruction for the first node of its class (or of a class whose
    // slots cannot be shared): registers the slots.
    void RegisterFieldsFirstTime();
    [[noreturn]] static void NoSQLContext();

    // The statistics lists, made together when first asked for.
    struct TStatistics
    {
        TvxStatsObjects *Objects = nullptr;
        TvxStatsColumns *Columns = nullptr;
    };

    // A node's fields are laid out for the cache: what making and freeing
    // every node reads and writes (the child-field table, the context, the
    // statistics test, and in TastNode the registry cell and the extender
    // slot) lies in its first 64 bytes, before any field of a subclass.

    // The child-field table lives in the node (no allocation of its own);
    // it counts from AfterConstruction until destruction frees the slots.
    mutable TastFieldsList fASTFields;
    TvxBaseSQLContext *fSQLContext;
    // Owned; nil for nearly every node.
    TStatistics *fStatistics = nullptr;

public:
    // Untyped reference for the caller's use; not owned, copied by assignment.
    void *Data = nullptr;
};

// ---------------------------------------------------------------------------
// TastExtender

class TastExtender : public TastNodeBase
{
    VX_AST_CLASS(TastExtender, TastNodeBase)

public:
    // Asks ANode to edit itself (its DoEditProps).
    virtual bool EditNodeProps(TastNode *ANode, void *AParam);
    // Writes node n the extender's way; the base calls n's BuildSQLDirect.
    virtual void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

    // ANode's BuildSQL, then (when AddSpace) Builder->Space (3); a nil node
    // writes nothing.
    static void BuildChildSQL(TastNode *ANode, TSQLBuilder *Builder, bool AddSpace,
                              TSQLBuilderSelectFormat *Format);
    // The bracket pair of a sub-query written by extenders.
    static void BuildOpenSubQueryBracket(TSQLBuilder *Builder, TSQLBuilderSelectFormat *OuterFormat,
                                         TSQLBuilderSelectFormat *InnerFormat);
    static void BuildCloseSubQueryBracket(TSQLBuilder *Builder, TSQLBuilderSelectFormat *InnerFormat);
};

// ---------------------------------------------------------------------------
// TastNode

class TastNode : public TastExtender
{
    VX_AST_CLASS(TastNode, TastExtender)

public:
    TastExtender *Extender() const { return fExtender.get(); }
    // The node's number in its context's registry of live nodes (-1 before
    // it is registered and once destruction has begun).
    int NodeRegistrationIndex() const;

    // The node's own property editor hook; true when the edited copy is to
    // be taken over. The base returns false.
    virtual bool DoEditProps(TastNode *ANode, void *AParam);
    // Finds and attaches the dialect's extender for the node's class. A new
    // node gets its extender in AfterConstruction without this call (no node
    // class overrides it); an override runs on provider changes only.
    virtual void AttachExtender();
    // Called by the SQL context on every live node after its syntax
    // provider changed; the base re-attaches the extender.
    virtual void SyntaxProviderChanged();
    // Writes the node through Builder: the extender's BuildSQLForNode when
    // there is one, else BuildSQLDirect, between the builder's node hooks.
    virtual void BuildSQL(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The node's own SQL; the base writes nothing.
    virtual void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

    // The node's SQL text written with ASQLBuilder in one build.
    QString SimpleSQL(TSQLBuilder *ASQLBuilder);
    // Writes a bracketed sub-query.
    void BuildSQLSubQuery(TastNode *ASubQuery, TSQLBuilder *Builder, TSQLBuilderSelectFormat *SubQueryFormat,
                          TSQLBuilderSelectFormat *Format);
    // Edits a clone (through the extender when there is one); the node takes
    // the clone's content when the editor says so. True when it did.
    bool EditProps(void *Param);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void AfterConstruction() override;

private:
    // AttachExtender once the extender class is known.
    void SetExtenderClass(const TastNodeClass *AExtenderClass);
    // Leaves the context's registry (the final destructor calls it first).
    [[gnu::always_inline]] void UnregisterNode()
    {
        if (fRegistryCell) {
            TastNodeRegistry::Unregister(fRegistryCell);
            fRegistryCell = nullptr;
        }
    }

    // The node's cell in its context's registry while it is registered.
    std::atomic<std::uintptr_t> *fRegistryCell = nullptr;
    TastChild<TastExtender> fExtender;
};

// ---------------------------------------------------------------------------
// TastNodeVisitor

// The parameter object a visitor makes per node; the walker frees it.
class TastNodeVisitorParam
{
public:
    virtual ~TastNodeVisitorParam() = default;
};

class TastNodeVisitor
{
public:
    virtual ~TastNodeVisitor() = default;

    // VisitNode (ARoot, nil, AParam).
    void Visit(TastNodeBase *ARoot, TastNodeVisitorParam *AParam);
    // CreateParam, BeforeChildren, the children (each visited), AfterChildren
    // (also when the earlier steps raise); the parameter and the child list
    // are freed in every case.
    void VisitNode(TastNodeBase *ANode, TastNodeBase *AParent, TastNodeVisitorParam *AParentParam);

protected:
    // A new list of ANode's children; the walker frees it.
    virtual TastNodesList *GetChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                                       TastNodeVisitorParam *AParentParam);
    // The parameter object for ANode (may be nil); the walker frees it.
    virtual TastNodeVisitorParam *CreateParam(TastNodeBase *ANode, TastNodeBase *AParent,
                                              TastNodeVisitorParam *AParentParam) = 0;
    virtual void BeforeChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                                TastNodeVisitorParam *AParentParam);
    virtual void AfterChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                               TastNodeVisitorParam *AParentParam);
};

// Inline: slots are set by the thousand while a tree is built, nearly always
// empty before.
inline void TastChildBase::SetNode(TastNodeBase *ANode)
{
    if (ANode == fNode)
        return;
    TastNodeBase *old = fNode;
    fNode = ANode;
    delete old;
}

// ---------------------------------------------------------------------------
// Helpers

// dynamic_cast for nodes, null-safe.
template <class T>
T *vxNodeCast(TastNodeBase *ANode)
{
    return dynamic_cast<T *>(ANode);
}

// A deep copy of ANode in ASQLContext; nil for nil.
template <class T>
T *vxCloneOrNull(T *ANode, TvxBaseSQLContext *ASQLContext)
{
    return ANode ? static_cast<T *>(ANode->CloneInto(ASQLContext)) : nullptr;
}
