#pragma once
// Engine internal (included only by vxGrammarParser.cpp): the per-parse memo
// of the grammar interpreter, what each rule produced from each start token.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

struct TvxWayPoint;

// One result of a rule from one start token: the token it ends before and its
// decisions. The memo holds the result's last way point (Tip, retained) and
// the way point the rule started from (Root, an ancestor of Tip); the
// decisions between them are copied to a range of TvxMemoStore::Data only
// when the result is grafted or ordered (Offset -1 until then), since most
// results are never looked up again.
struct TvxMemoResult
{
    int End;
    int Offset;
    int Length;
    TvxWayPoint *Tip;
    TvxWayPoint *Root;
};

// The results of one rule from one start token: a range of Results; the
// entries of one start token are chained through Next.
struct TvxMemoEntry
{
    int Rule;
    int First;
    int Count;
    int Next;
};

// A growable array of trivially copyable values that grows by realloc: a
// block at the top of the heap is extended where it lies (mremap for a large
// one), so doubling touches only the pages it adds instead of a whole new
// copy; the part past the size is left as it is.
template <class T>
class TvxMemoArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TvxMemoArray() = default;
    TvxMemoArray(const TvxMemoArray &) = delete;
    TvxMemoArray &operator=(const TvxMemoArray &) = delete;
    ~TvxMemoArray() { std::free(fData); }

    size_t size() const { return fSize; }
    size_t capacity() const { return fCapacity; }
    T *data() { return fData; }
    T *begin() { return fData; }
    T *end() { return fData + fSize; }
    const T *begin() const { return fData; }
    const T *end() const { return fData + fSize; }
    T &operator[](size_t AIndex) { return fData[AIndex]; }
    const T &operator[](size_t AIndex) const { return fData[AIndex]; }
    void clear() { fSize = 0; }
    void push_back(const T &AValue)
    {
        if (fSize == fCapacity) [[unlikely]]
            Grow(fSize + 1);
        fData[fSize++] = AValue;
    }
    // Grows to ASize values, the new ones set to AValue.
    void resize(size_t ASize, const T &AValue)
    {
        if (ASize > fCapacity)
            Grow(ASize);
        for (size_t i = fSize; i < ASize; ++i)
            fData[i] = AValue;
        fSize = ASize;
    }

private:
    __attribute__((noinline)) void Grow(size_t ANeed)
    {
        size_t cap = fCapacity ? fCapacity * 2 : 16;
        while (cap < ANeed)
            cap *= 2;
        void *p = std::realloc(fData, cap * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        fData = static_cast<T *>(p);
        fCapacity = cap;
    }

    T *fData = nullptr;
    size_t fSize = 0;
    size_t fCapacity = 0;
};

struct TvxMemoStore
{
    TvxMemoArray<int> Heads; // per start token + 1: first entry or -1
    size_t HeadsUsed = 0;    // Heads beyond this are all -1
    TvxMemoArray<TvxMemoEntry> Entries;
    TvxMemoArray<TvxMemoResult> Results;
    TvxMemoArray<int> Data;

    // Stores come from a per-thread pool, so the memory of one parse is
    // re-used by the next; Release clears a store and gives it back.
    static TvxMemoStore *Acquire();
    static void Release(TvxMemoStore *AStore);
};
