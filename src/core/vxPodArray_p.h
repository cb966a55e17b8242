#pragma once
// Engine internal (included by the grammar interpreter): a growable array of
// trivially copyable values whose push and append stay inline (the replay
// makes hundreds of nodes per statement, the memo stores thousands of
// results). It grows by realloc, so a block at the top of the heap is
// extended where it lies instead of copied to fresh pages.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// AFirstRoom: the room of the first block. AZeroFill: whether the room a
// growth adds starts zeroed (for readers that copy a fixed number of values
// past the end); otherwise what lies past the size is left as it is.
template <class T, size_t AFirstRoom = 64, bool AZeroFill = true>
class TvxPodArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TvxPodArray() = default;
    TvxPodArray(const TvxPodArray &) = delete;
    TvxPodArray &operator=(const TvxPodArray &) = delete;
    ~TvxPodArray() { std::free(fData); }

    size_t Size() const { return fSize; }
    size_t Capacity() const { return fCapacity; }
    T *Data() { return fData; }
    const T *Data() const { return fData; }
    T *begin() { return fData; }
    T *end() { return fData + fSize; }
    const T *begin() const { return fData; }
    const T *end() const { return fData + fSize; }
    T &operator[](size_t AIndex) { return fData[AIndex]; }
    const T &operator[](size_t AIndex) const { return fData[AIndex]; }
    [[gnu::always_inline]] void Push(const T &AValue)
    {
        if (fSize == fCapacity) [[unlikely]]
            Grow(fSize + 1);
        fData[fSize++] = AValue;
    }
    void Append(const T *AFrom, size_t ACount)
    {
        if (fSize + ACount > fCapacity)
            Grow(fSize + ACount);
        T *to = fData + fSize;
        if (ACount <= 4) { // most runs are this short: no call
            for (size_t i = 0; i < ACount; ++i)
                to[i] = AFrom[i];
        } else {
            std::memcpy(to, AFrom, ACount * sizeof(T));
        }
        fSize += ACount;
    }
    // Grows to ASize values, the new ones set to AValue.
    void Resize(size_t ASize, const T &AValue)
    {
        if (ASize > fCapacity)
            Grow(ASize);
        for (size_t i = fSize; i < ASize; ++i)
            fData[i] = AValue;
        fSize = ASize;
    }
    void Truncate(size_t ASize) { fSize = ASize; }
    void Clear() { fSize = 0; }
    // Room for ACount more values; returns where they go (written through
    // the pointer, then counted with Grown).
    T *Reserve(size_t ACount)
    {
        if (fSize + ACount > fCapacity)
            Grow(fSize + ACount);
        return fData + fSize;
    }
    void Grown(size_t ACount) { fSize += ACount; }
    void Swap(TvxPodArray &AOther)
    {
        std::swap(fData, AOther.fData);
        std::swap(fSize, AOther.fSize);
        std::swap(fCapacity, AOther.fCapacity);
    }

private:
    void Grow(size_t ANeed)
    {
        size_t cap = std::max<size_t>(fCapacity * 2, AFirstRoom);
        while (cap < ANeed)
            cap *= 2;
        void *p = std::realloc(fData, cap * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        // The replay copies a fixed number of values past a stack's top and
        // must never read indeterminate ones.
        if constexpr (AZeroFill)
            std::memset(static_cast<char *>(p) + fCapacity * sizeof(T), 0, (cap - fCapacity) * sizeof(T));
        fData = static_cast<T *>(p);
        fCapacity = cap;
    }

    T *fData = nullptr;
    size_t fSize = 0;
    size_t fCapacity = 0;
};
