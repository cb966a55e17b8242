#pragma once
// Heap bytes in use and their peak, for the memory counters of a benchmark.
//
// Including this header in a program (once: it defines malloc and its kin)
// puts the program's own malloc, calloc, realloc, free and the aligned forms
// in front of the C library's, for every library the program loads (Qt,
// pugixml and operator new all allocate through them). Each call is passed
// on to the C library and counted by the usable size of the block, so the
// figures are what the allocator hands out, not what the process maps.
//
//   HeapCounter::Reset();              // the peak starts from what is in use now
//   ... work ...
//   HeapCounter::Peak() - before       // the most the work held at once
//
// Not for sanitizer builds (the sanitizers replace malloc themselves).

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace HeapCounter {

inline std::atomic<int64_t> &InUseCell()
{
    static std::atomic<int64_t> sInUse{0};
    return sInUse;
}

inline std::atomic<int64_t> &PeakCell()
{
    static std::atomic<int64_t> sPeak{0};
    return sPeak;
}

inline void Add(void *APointer)
{
    if (!APointer)
        return;
    const int64_t now =
        InUseCell().fetch_add(static_cast<int64_t>(malloc_usable_size(APointer)), std::memory_order_relaxed) +
        static_cast<int64_t>(malloc_usable_size(APointer));
    int64_t peak = PeakCell().load(std::memory_order_relaxed);
    while (now > peak && !PeakCell().compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

inline void Remove(void *APointer)
{
    if (APointer)
        InUseCell().fetch_sub(static_cast<int64_t>(malloc_usable_size(APointer)), std::memory_order_relaxed);
}

// Bytes in use now.
inline int64_t InUse()
{
    return InUseCell().load(std::memory_order_relaxed);
}

// The most bytes in use at once since the last Reset.
inline int64_t Peak()
{
    return PeakCell().load(std::memory_order_relaxed);
}

// Starts a new peak from the bytes in use now.
inline void Reset()
{
    PeakCell().store(InUse(), std::memory_order_relaxed);
}

} // namespace HeapCounter

extern "C" {

void *malloc(size_t ASize)
{
    void *p = __libc_malloc(ASize);
    HeapCounter::Add(p);
    return p;
}

void *calloc(size_t ACount, size_t ASize)
{
    void *p = __libc_calloc(ACount, ASize);
    HeapCounter::Add(p);
    return p;
}

void *realloc(void *APointer, size_t ASize)
{
    const int64_t before = APointer ? static_cast<int64_t>(malloc_usable_size(APointer)) : 0;
    void *p = __libc_realloc(APointer, ASize);
    if (p) {
        HeapCounter::InUseCell().fetch_sub(before, std::memory_order_relaxed);
        HeapCounter::Add(p);
    } else if (ASize == 0 && APointer) {
        HeapCounter::InUseCell().fetch_sub(before, std::memory_order_relaxed);
    }
    return p;
}

void free(void *APointer)
{
    HeapCounter::Remove(APointer);
    __libc_free(APointer);
}

void *memalign(size_t AAlignment, size_t ASize)
{
    void *p = __libc_memalign(AAlignment, ASize);
    HeapCounter::Add(p);
    return p;
}

void *aligned_alloc(size_t AAlignment, size_t ASize)
{
    return memalign(AAlignment, ASize);
}

int posix_memalign(void **AResult, size_t AAlignment, size_t ASize)
{
    void *p = memalign(AAlignment, ASize);
    if (!p)
        return ENOMEM;
    *AResult = p;
    return 0;
}

} // extern "C"
