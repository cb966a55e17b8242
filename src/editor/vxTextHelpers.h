#pragma once
// Small shared pieces of the editor library: character classes and word
// scans (caret movement, double-click selection, token deletion), wrapping
// of tool-tip texts, character counting, the range-overlap test, list
// packing, the owning list the view keeps its lines in, and the library's
// localizer.

#include "editor/vxTextTypes.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

class TvxTextDocument;
class TvxQBLocalizerStandalone;

// Memory for the few lists that grow with a large text (its lines, their
// view, its colour spans): a block of 256 KB or more is mapped from the
// system on its own and given back to it when freed. The C library would
// put such blocks in its heap once a larger one had been freed, and keep
// them there after they are freed, still resident: tens of megabytes after
// a large script opened. Smaller blocks come from the usual allocator.
void *vxAllocateLarge(size_t ABytes);
void vxFreeLarge(void *APointer, size_t ABytes);

template <typename T>
struct TvxLargeAllocator
{
    using value_type = T;
    TvxLargeAllocator() noexcept = default;
    template <typename U>
    TvxLargeAllocator(const TvxLargeAllocator<U> &) noexcept
    {
    }
    T *allocate(size_t ACount) { return static_cast<T *>(vxAllocateLarge(ACount * sizeof(T))); }
    void deallocate(T *APointer, size_t ACount) noexcept { vxFreeLarge(APointer, ACount * sizeof(T)); }
    friend bool operator==(const TvxLargeAllocator &, const TvxLargeAllocator &) { return true; }
};

template <typename T>
using TvxLargeVector = std::vector<T, TvxLargeAllocator<T>>;

// Colour spans, of a whole text or of a completion item's matched parts.
using TvxColorSpanDynArray = TvxLargeVector<TvxColorSpan>;

class TvxTextHelpers
{
public:
    // Word characters (ASCII letters, digits, "_", and every other letter or
    // decimal digit), white space (tab, LF, CR, space), or anything else.
    static TvxCharType GetTvxCharType(char32_t AChar);
    static TvxCharType GetTvxCharType(QChar AChar) { return GetTvxCharType(char32_t(AChar.unicode())); }
    static bool IsWordChar(char32_t AChar) { return GetTvxCharType(AChar) == ctLetterDigitOrUnderscore; }
    // The class of the character whose code unit is at AIndex (0-based); a
    // surrogate half is classed by the whole pair.
    static TvxCharType CharTypeAt(QStringView AText, qsizetype AIndex);

    // Ctrl+Left: skips blanks, then one word or one run of other characters.
    static qint32 FindWordStartAtLeft(const TvxTextDocument *ADocument, qint32 AOffset);
    // Ctrl+Right: skips the rest of a run and the blanks after it.
    static qint32 FindWordStartAtRight(const TvxTextDocument *ADocument, qint32 AOffset);
    // The ends of the identifier around an offset, within its line.
    static qint32 FindWordStart(const TvxTextDocument *ADocument, qint32 AOffset);
    static qint32 FindWordEnd(const TvxTextDocument *ADocument, qint32 AOffset);

    // Breaks a text into lines at spaces, each line at most AMaxLength
    // characters unless one word is longer; every line ends with CR LF.
    static QString Wrap(const QString &AText, int AMaxLength);
    // The number of leading characters with a code of 32 or less.
    static int SpaceCountLeft(QStringView AText);
    // The number of characters as a reader counts them: a surrogate pair or a
    // letter with its combining marks counts once.
    static int GetCharCount(QStringView AText);
    // One character back or forward as a reader sees it (a grapheme
    // cluster: a surrogate pair, a letter with its combining marks, an emoji
    // sequence), in 0-based code-unit indexes. PreviousCharStart returns
    // where the character ending at AIndex starts, at least AFrom (the start
    // of the line, where clusters start); NextCharEnd where the character
    // starting at AIndex ends, at most ATo. Only text near AIndex is read.
    static qsizetype PreviousCharStart(QStringView AText, qsizetype AIndex, qsizetype AFrom = 0);
    static qsizetype NextCharEnd(QStringView AText, qsizetype AIndex, qsizetype ATo = -1);
};

// Whether the closed ranges A .. B and C .. D overlap.
constexpr bool RangesOverlap(qint32 A, qint32 B, qint32 C, qint32 D)
{
    return (A < C && B >= C) || (A >= C && D >= B) || (D >= A && B >= D) || (C >= A && B >= D);
}

// Removes the nil entries of a list of pointers.
template <typename T>
struct TvxListHelper
{
    static void PackList(std::vector<T *> &AList) { std::erase(AList, nullptr); }
    static void PackList(QList<T *> &AList) { AList.removeAll(nullptr); }
};

// A list held by one pointer, its length and capacity kept in the block with
// the items: an empty list costs 8 bytes where a std::vector costs 24. Each
// text line and visual line of a document holds one (millions in a large
// script), and most are empty until the line is shown. Items must move
// without throwing; clear keeps the capacity, as a vector's does.
template <typename T>
class TvxCompactList
{
public:
    TvxCompactList() = default;
    ~TvxCompactList()
    {
        clear();
        ::operator delete(fBlock);
    }
    TvxCompactList(const TvxCompactList &) = delete;
    TvxCompactList &operator=(const TvxCompactList &) = delete;

    size_t size() const { return fBlock ? fBlock->Size : 0; }
    size_t capacity() const { return fBlock ? fBlock->Capacity : 0; }
    bool empty() const { return size() == 0; }
    T *begin() { return fBlock ? fBlock->Items() : nullptr; }
    T *end() { return begin() + size(); }
    const T *begin() const { return fBlock ? fBlock->Items() : nullptr; }
    const T *end() const { return begin() + size(); }
    T &operator[](size_t AIndex) { return begin()[AIndex]; }
    const T &operator[](size_t AIndex) const { return begin()[AIndex]; }
    const T &at(size_t AIndex) const
    {
        if (AIndex >= size())
            throw std::out_of_range("TvxCompactList::at");
        return begin()[AIndex];
    }
    T &at(size_t AIndex) { return const_cast<T &>(std::as_const(*this).at(AIndex)); }
    T &front() { return *begin(); }
    const T &front() const { return *begin(); }
    T &back() { return end()[-1]; }
    const T &back() const { return end()[-1]; }

    void reserve(size_t ACount)
    {
        if (ACount > capacity())
            Grow(ACount);
    }
    template <typename... TArgs>
    T &emplace_back(TArgs &&...AArgs)
    {
        if (size() == capacity())
            Grow(std::max<size_t>(4, capacity() * 2));
        T *item = ::new (static_cast<void *>(end())) T(std::forward<TArgs>(AArgs)...);
        ++fBlock->Size;
        return *item;
    }
    void push_back(T &&AItem) { emplace_back(std::move(AItem)); }
    T *insert(T *APosition, T &&AItem)
    {
        const size_t index = size_t(APosition - begin());
        emplace_back(std::move(AItem));
        std::rotate(begin() + index, end() - 1, end());
        return begin() + index;
    }
    T *erase(T *APosition)
    {
        std::move(APosition + 1, end(), APosition);
        back().~T();
        --fBlock->Size;
        return APosition;
    }
    void clear()
    {
        if (!fBlock)
            return;
        std::destroy(begin(), end());
        fBlock->Size = 0;
    }

private:
    struct alignas(alignof(T) > 8 ? alignof(T) : 8) TBlock
    {
        quint32 Size;
        quint32 Capacity;
        T *Items() { return reinterpret_cast<T *>(this + 1); }
    };
    static_assert(std::is_nothrow_move_constructible_v<T>);

    void Grow(size_t ACapacity)
    {
        auto *block = static_cast<TBlock *>(::operator new(sizeof(TBlock) + ACapacity * sizeof(T)));
        block->Size = quint32(size());
        block->Capacity = quint32(ACapacity);
        if (fBlock) {
            std::uninitialized_move(begin(), end(), block->Items());
            std::destroy(begin(), end());
            ::operator delete(fBlock);
        }
        fBlock = block;
    }

    TBlock *fBlock = nullptr;
};

// Memory for many small objects of one size: a large script has hundreds
// of thousands of text lines and visual lines, and the allocator adds 8 to
// 16 bytes of its own to each. The pool cuts blocks of 64 KiB into equal
// slots; a block whose slots are all free again goes back to the allocator
// (one empty block is kept for the next objects). Safe on any thread.
class TvxSlotPool
{
public:
    // Slots of ASlotSize bytes (rounded up to 8), aligned to 8.
    explicit TvxSlotPool(size_t ASlotSize);
    ~TvxSlotPool();
    TvxSlotPool(const TvxSlotPool &) = delete;
    TvxSlotPool &operator=(const TvxSlotPool &) = delete;

    void *Allocate();
    // APointer came from Allocate of this pool.
    void Free(void *APointer);
    // Blocks held now (the empty one kept included).
    size_t BlockCount() const;
    static constexpr size_t cBlockSize = 64 * 1024;

private:
    struct TBlock;
    void Unlink(TBlock *ABlock);
    void PushFront(TBlock *ABlock);

    size_t fSlotSize;
    size_t fSlotsPerBlock;
    // Blocks with a free slot (the empty one kept among them).
    TBlock *fOpen = nullptr;
    TBlock *fEmpty = nullptr;
    size_t fBlocks = 0;
    struct TLock;
    std::unique_ptr<TLock> fLock;
};

// What a class's own operator new and delete call to take its objects from
// a pool of its size (a derived class's larger objects from the allocator).
template <typename T>
struct TvxPooled
{
    static TvxSlotPool &Pool()
    {
        // Never destroyed: an object freed late in the program's exit still finds it.
        static TvxSlotPool *pool = new TvxSlotPool(sizeof(T));
        return *pool;
    }
    static void *Allocate(size_t ASize) { return ASize == sizeof(T) ? Pool().Allocate() : ::operator new(ASize); }
    static void Free(void *APointer, size_t ASize)
    {
        if (ASize == sizeof(T))
            Pool().Free(APointer);
        else
            ::operator delete(APointer);
    }
};

// A list of objects that owns them unless told otherwise (OwnsObjects), with
// nil entries allowed: the view keeps its lines in one.
//
// A list of mostly nil entries (the view of a large text, whose visual lines
// are made on demand) keeps only its count and its items with their places,
// sorted by place: millions of nil entries cost nothing where a pointer each
// took 8 bytes. It turns into a plain array of pointers once more than a
// quarter of its entries are items, and stays one until it is cleared or
// emptied. Both forms answer alike; the sparse one finds an entry by
// bisection over its items.
template <typename T>
class TvxOwnedList
{
public:
    TvxOwnedList() = default;
    ~TvxOwnedList() { Clear(); }
    TvxOwnedList(const TvxOwnedList &) = delete;
    TvxOwnedList &operator=(const TvxOwnedList &) = delete;

    int Count() const { return fDense ? int(fItems.size()) : fCount; }
    // Whether the list keeps an array entry for each place (see above).
    bool IsDense() const { return fDense; }
    // Growing adds nil entries; cutting frees the owned items cut off.
    void SetCount(int AValue)
    {
        AValue = std::max(AValue, 0);
        if (AValue < Count())
            DeleteRange(AValue, Count() - AValue);
        else if (fDense)
            fItems.resize(size_t(AValue), nullptr);
        else
            fCount = AValue;
    }
    T *Items(int AIndex) const
    {
        if (fDense)
            return fItems.at(size_t(AIndex));
        CheckIndex(AIndex);
        const auto it = Find(AIndex);
        return it != fMade.end() && it->first == AIndex ? it->second : nullptr;
    }
    // Replaces the entry (an owned old entry is freed).
    void SetItems(int AIndex, T *AValue)
    {
        if (fDense) {
            T *&slot = fItems.at(size_t(AIndex));
            if (fOwnsObjects && slot != AValue)
                delete slot;
            slot = AValue;
            return;
        }
        CheckIndex(AIndex);
        const auto it = Find(AIndex);
        if (it != fMade.end() && it->first == AIndex) {
            if (fOwnsObjects && it->second != AValue)
                delete it->second;
            if (AValue)
                it->second = AValue;
            else
                fMade.erase(it);
            return;
        }
        if (!AValue)
            return;
        fMade.insert(it, {AIndex, AValue});
        DenseWhenFull();
    }
    bool OwnsObjects() const { return fOwnsObjects; }
    void SetOwnsObjects(bool AValue) { fOwnsObjects = AValue; }
    void Clear()
    {
        TvxLargeVector<T *> items;
        items.swap(fItems);
        std::vector<std::pair<int, T *>> made;
        made.swap(fMade);
        fCount = 0;
        fDense = false;
        if (fOwnsObjects) {
            for (T *item : items)
                delete item;
            for (const auto &entry : made)
                delete entry.second;
        }
    }
    void Delete(int AIndex)
    {
        if (fDense) {
            T *item = fItems.at(size_t(AIndex));
            fItems.erase(fItems.begin() + AIndex);
            if (fOwnsObjects)
                delete item;
            return;
        }
        CheckIndex(AIndex);
        DeleteRange(AIndex, 1);
    }
    // Deletes ACount entries from AIndex on in one step.
    void DeleteRange(int AIndex, int ACount)
    {
        if (fDense) {
            const auto first = fItems.begin() + AIndex;
            if (fOwnsObjects)
                for (auto it = first; it != first + ACount; ++it)
                    delete *it;
            fItems.erase(first, first + ACount);
            return;
        }
        const auto first = Find(AIndex);
        const auto last = Find(AIndex + ACount);
        if (fOwnsObjects)
            for (auto it = first; it != last; ++it)
                delete it->second;
        for (auto it = fMade.erase(first, last); it != fMade.end(); ++it)
            it->first -= ACount;
        fCount -= ACount;
    }
    int IndexOf(const T *AItem) const
    {
        if (!fDense) {
            if (!AItem)
                return fMade.empty() || fMade.front().first > 0 ? (fCount > 0 ? 0 : -1) : FirstNilAfterItems();
            const auto it = std::find_if(fMade.begin(), fMade.end(),
                                         [AItem](const std::pair<int, T *> &AEntry) { return AEntry.second == AItem; });
            return it == fMade.end() ? -1 : it->first;
        }
        const auto it = std::find(fItems.begin(), fItems.end(), AItem);
        return it == fItems.end() ? -1 : int(it - fItems.begin());
    }
    void Insert(int AIndex, T *AItem)
    {
        TvxLargeVector<T *> items(1, AItem);
        InsertRange(AIndex, std::move(items));
    }
    // Inserts the items at AIndex in one step; the list takes them over.
    template <typename TItems>
    void InsertRange(int AIndex, const TItems &AItems)
    {
        TvxLargeVector<T *> items(AItems.begin(), AItems.end());
        InsertRange(AIndex, std::move(items));
    }
    // The same; into an empty list the items' own list is moved, not copied
    // (the view of a large text: megabytes), unless they are mostly nil.
    void InsertRange(int AIndex, TvxLargeVector<T *> &&AItems)
    {
        if (fDense) {
            if (fItems.empty())
                fItems = std::move(AItems);
            else
                fItems.insert(fItems.begin() + AIndex, AItems.begin(), AItems.end());
            return;
        }
        if (AIndex < 0 || AIndex > fCount)
            throw std::out_of_range("TvxOwnedList::InsertRange");
        const size_t items = size_t(std::count_if(AItems.begin(), AItems.end(), [](T *AItem) { return AItem != nullptr; }));
        if (IsFull(fMade.size() + items, size_t(fCount) + AItems.size())) {
            MakeDense();
            InsertRange(AIndex, std::move(AItems));
            return;
        }
        const int count = int(AItems.size());
        auto it = Find(AIndex);
        for (auto later = it; later != fMade.end(); ++later)
            later->first += count;
        std::vector<std::pair<int, T *>> added;
        added.reserve(items);
        for (int i = 0; i < count; ++i)
            if (AItems[size_t(i)])
                added.push_back({AIndex + i, AItems[size_t(i)]});
        fMade.insert(it, added.begin(), added.end());
        fCount += count;
    }
    // Takes ACount entries from AIndex on out of the list without freeing them.
    TvxLargeVector<T *> ExtractRange(int AIndex, int ACount)
    {
        if (!fDense) {
            TvxLargeVector<T *> items(size_t(ACount), nullptr);
            const auto first = Find(AIndex);
            const auto last = Find(AIndex + ACount);
            for (auto it = first; it != last; ++it)
                items[size_t(it->first - AIndex)] = it->second;
            for (auto it = fMade.erase(first, last); it != fMade.end(); ++it)
                it->first -= ACount;
            fCount -= ACount;
            return items;
        }
        if (AIndex == 0 && ACount == Count()) {
            TvxLargeVector<T *> items;
            items.swap(fItems);
            fDense = false;
            return items;
        }
        const auto first = fItems.begin() + AIndex;
        TvxLargeVector<T *> items(first, first + ACount);
        fItems.erase(first, first + ACount);
        return items;
    }
    void Add(T *AItem) { Insert(Count(), AItem); }
    // Removes the nil entries.
    void Pack()
    {
        if (fDense) {
            std::erase(fItems, nullptr);
            return;
        }
        for (size_t i = 0; i < fMade.size(); ++i)
            fMade[i].first = int(i);
        fCount = int(fMade.size());
    }

    // Calls AAction(index, item) for each item (nil entries skipped) from
    // AIndex on, in order.
    template <typename F>
    void ForEachItem(int AIndex, F AAction) const
    {
        if (fDense) {
            for (size_t i = size_t(std::max(AIndex, 0)); i < fItems.size(); ++i)
                if (fItems[i])
                    AAction(int(i), fItems[i]);
            return;
        }
        for (auto it = Find(AIndex); it != fMade.end(); ++it)
            AAction(it->first, it->second);
    }
    // Turns a sparse list into the array form (before most entries get items).
    void MakeDense()
    {
        if (fDense)
            return;
        TvxLargeVector<T *> items(size_t(fCount), nullptr);
        for (const auto &entry : fMade)
            items[size_t(entry.first)] = entry.second;
        TMade().swap(fMade);
        fItems = std::move(items);
        fCount = 0;
        fDense = true;
    }

private:
    using TMade = std::vector<std::pair<int, T *>>;
    // The first item at AIndex or after it.
    typename TMade::iterator Find(int AIndex)
    {
        return std::lower_bound(fMade.begin(), fMade.end(), AIndex,
                                [](const std::pair<int, T *> &AEntry, int AValue) { return AEntry.first < AValue; });
    }
    typename TMade::const_iterator Find(int AIndex) const
    {
        return std::lower_bound(fMade.begin(), fMade.end(), AIndex,
                                [](const std::pair<int, T *> &AEntry, int AValue) { return AEntry.first < AValue; });
    }
    void CheckIndex(int AIndex) const
    {
        if (AIndex < 0 || AIndex >= fCount)
            throw std::out_of_range("TvxOwnedList::Items");
    }
    // The first nil entry of a sparse list whose first entry is an item.
    int FirstNilAfterItems() const
    {
        int index = 0;
        for (const auto &entry : fMade) {
            if (entry.first != index)
                break;
            ++index;
        }
        return index < fCount ? index : -1;
    }
    // Items are 16 bytes a place in the sparse form, 8 a place for all in
    // the array: the array once more than a quarter of the places hold items.
    static bool IsFull(size_t AItems, size_t ACount) { return AItems > 64 && AItems > ACount / 4; }
    void DenseWhenFull()
    {
        if (IsFull(fMade.size(), size_t(fCount)))
            MakeDense();
    }

    // The array form: an entry for each place.
    TvxLargeVector<T *> fItems;
    // The sparse form: the count and the items with their places.
    TMade fMade;
    int fCount = 0;
    bool fDense = false;
    bool fOwnsObjects = true;
};

// The localizer every text of the editor library is read through (section
// "TextEditor"), made on first use.
TvxQBLocalizerStandalone *TextEditorLocalizer();
