/*
 * Classifies characters, finds word and character edges, wraps text, owns the library's localizer,
 * and supplies memory through size-dependent large blocks and a pool of equal slots. The word
 * scans take 1-based document offsets, so the code unit right of offset N is text[N - 1] and the
 * one left of it text[N - 2]; the grapheme functions use 0-based indexes. The scans share
 * CharTypeAt and so agree on what a word is. The pool keeps its blocks in a linked list guarded by
 * one mutex, and finds a slot's block by masking the slot's address.
 */
#include "editor/vxTextHelpers.h"

#include "core/vxQBLocalizer.h"
#include "editor/vxTextDocument.h"

#include <QTextBoundaryFinder>

#include <cstdlib>
#include <memory>
#include <mutex>

TvxCharType TvxTextHelpers::GetTvxCharType(char32_t AChar)
{
    if ((AChar >= U'A' && AChar <= U'Z') || (AChar >= U'a' && AChar <= U'z') || (AChar >= U'0' && AChar <= U'9')
        || AChar == U'_')
        return ctLetterDigitOrUnderscore;
    if (AChar == U'\t' || AChar == U'\n' || AChar == U'\r' || AChar == U' ')
        return ctWhiteSpace;
    // Latin-1 letters, without the multiplication sign (215) and the division sign (247) that sit
    // among them.
    if ((AChar >= 192 && AChar <= 214) || (AChar >= 216 && AChar <= 246) || (AChar >= 248 && AChar <= 255))
        return ctLetterDigitOrUnderscore;
    // Only the four blanks tested above count as white space: a no-break space (160) ends up here
    // and is ctOther.
    switch (QChar::category(AChar)) {
    case QChar::Letter_Lowercase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Uppercase:
    case QChar::Number_DecimalDigit:
        return ctLetterDigitOrUnderscore;
    default:
        return ctOther;
    }
}

// AIndex must lie inside the text. Both halves of a pair get the same class, so a scan that moves
// by code units doesn't end a run between them. An unpaired half is classed by itself and gives
// ctOther.
TvxCharType TvxTextHelpers::CharTypeAt(QStringView AText, qsizetype AIndex)
{
    const QChar c = AText[AIndex];
    if (c.isHighSurrogate() && AIndex + 1 < AText.size() && AText[AIndex + 1].isLowSurrogate())
        return GetTvxCharType(QChar::surrogateToUcs4(c, AText[AIndex + 1]));
    if (c.isLowSurrogate() && AIndex > 0 && AText[AIndex - 1].isHighSurrogate())
        return GetTvxCharType(QChar::surrogateToUcs4(AText[AIndex - 1], c));
    return GetTvxCharType(c);
}


// With "foo  bar" and offset 6 (before "b"), the blanks take it to 4 and the word to 1. Line
// breaks are white space too, so the scan can cross into an earlier line.
qint32 TvxTextHelpers::FindWordStartAtLeft(const TvxTextDocument *ADocument, qint32 AOffset)
{
    const QString &text = ADocument->Text();
    if (AOffset <= 1)
        return AOffset;
    AOffset = std::min(AOffset, qint32(text.size()) + 1);
    // AOffset is at least 2 here unless the text is empty; this reads the code unit just left of
    // it.
    const TvxCharType type = CharTypeAt(text, AOffset - 2);
    while (AOffset > 1 && CharTypeAt(text, AOffset - 2) == type)
        --AOffset;
    if (type != ctWhiteSpace || AOffset <= 1)
        return AOffset;
    const TvxCharType before = CharTypeAt(text, AOffset - 2);
    while (AOffset > 1 && CharTypeAt(text, AOffset - 2) == before)
        --AOffset;
    return AOffset;
}

// With "foo  bar", offset 1 goes to 4 past the word and then to 6 past the blanks. Starting on a
// blank, the first loop takes the blanks and the second finds none left. The result is at most
// length + 1, the place after the last code unit.
qint32 TvxTextHelpers::FindWordStartAtRight(const TvxTextDocument *ADocument, qint32 AOffset)
{
    const QString &text = ADocument->Text();
    const qint32 length = qint32(text.size());
    AOffset = std::clamp(AOffset, 1, length + 1);
    if (AOffset > length)
        return AOffset;
    const TvxCharType type = CharTypeAt(text, AOffset - 1);
    while (AOffset <= length && CharTypeAt(text, AOffset - 1) == type)
        ++AOffset;
    while (AOffset <= length && CharTypeAt(text, AOffset - 1) == ctWhiteSpace)
        ++AOffset;
    return AOffset;
}

qint32 TvxTextHelpers::FindWordStart(const TvxTextDocument *ADocument, qint32 AOffset)
{
    const QString &text = ADocument->Text();
    AOffset = std::clamp(AOffset, 1, qint32(text.size()) + 1);
    const qint32 lineStart = ADocument->Lines(ADocument->LineIndexOfOffset(AOffset))->Offset();
    // Stopping at lineStart also keeps AOffset - 2 from going below the start of the text.
    while (AOffset > lineStart && CharTypeAt(text, AOffset - 2) == ctLetterDigitOrUnderscore)
        --AOffset;
    return AOffset;
}

qint32 TvxTextHelpers::FindWordEnd(const TvxTextDocument *ADocument, qint32 AOffset)
{
    const QString &text = ADocument->Text();
    AOffset = std::clamp(AOffset, 1, qint32(text.size()) + 1);
    const TvxTextLine *line = ADocument->Lines(ADocument->LineIndexOfOffset(AOffset));
    const qint32 lineEnd = line->Offset() + line->Length();
    // Reads the code unit right of AOffset, where FindWordStart reads the one left of it; from an
    // offset inside an identifier the two together give its range, end excluded.
    while (AOffset < lineEnd && CharTypeAt(text, AOffset - 1) == ctLetterDigitOrUnderscore)
        ++AOffset;
    return AOffset;
}

QString TvxTextHelpers::Wrap(const QString &AText, int AMaxLength)
{
    if (AText.isEmpty())
        return QString();
    QStringList lines;
    QString line;
    // Kept as a running total, so that the line isn't counted again for each word; it counts
    // graphemes, not code units.
    int lineCount = 0;  // characters of line
    for (const QString &word : AText.split(QLatin1Char(' '))) {
        const int wordCount = GetCharCount(word);
        if (lineCount > AMaxLength || lineCount + wordCount > AMaxLength) {
            lines << line;
            line.clear();
            lineCount = 0;
        }
        if (line.isEmpty()) {
            line = word;
            lineCount = wordCount;
        } else {
            line += QLatin1Char(' ') + word;
            lineCount += 1 + wordCount;
        }
    }
    if (!line.isEmpty())
        lines << line;
    QString result;
    for (const QString &each : lines)
        result += each + QStringLiteral("\r\n");
    return result;
}

// Takes in control characters as well, so it is wider than ctWhiteSpace; a text of nothing else
// gives its full length.
int TvxTextHelpers::SpaceCountLeft(QStringView AText)
{
    int count = 0;
    while (count < AText.size() && AText[count].unicode() <= 32)
        ++count;
    return count;
}

int TvxTextHelpers::GetCharCount(QStringView AText)
{
    if (AText.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, AText.data(), int(AText.size()));
    int count = 0;
    // The finder starts at 0 and returns -1 after the last boundary. Each boundary past 0 closes
    // one character: "e" with a combining accent has a single one, at 2, and counts once.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

namespace {

// How far around an index the cluster rules read: longer clusters (long
// emoji sequences) are cut there, which only ever yields a shorter step.
constexpr qsizetype cClusterWindow = 64;

} // namespace

qsizetype TvxTextHelpers::PreviousCharStart(QStringView AText, qsizetype AIndex, qsizetype AFrom)
{
    AIndex = std::clamp<qsizetype>(AIndex, 0, AText.size());
    // Limited by the AIndex already clamped above, so AFrom can't lie beyond it.
    AFrom = std::clamp<qsizetype>(AFrom, 0, AIndex);
    if (AIndex <= AFrom)
        return AIndex;
    // Start at a line start or a window away (a cluster boundary is found
    // again from there in practice); read a little past AIndex, since
    // whether AIndex is a boundary depends on what follows it.
    const qsizetype from = std::max(AFrom, AIndex - cClusterWindow);
    const qsizetype to = std::min(AText.size(), AIndex + 8);
    const QStringView window = AText.mid(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), int(window.size()));
    finder.setPosition(int(AIndex - from));
    const qsizetype boundary = finder.toPreviousBoundary();
    // The boundary is relative to the window. For "x", "e" and a combining accent with AIndex 3,
    // it is 1, so one step passes both code units of the accented letter. Without a boundary the
    // step is one code unit.
    qsizetype start = boundary < 0 ? AIndex - 1 : from + boundary;
    // Never split a surrogate pair, whatever the window.
    if (start > AFrom && AText[start].isLowSurrogate() && AText[start - 1].isHighSurrogate())
        --start;
    return std::max(start, AFrom);
}

qsizetype TvxTextHelpers::NextCharEnd(QStringView AText, qsizetype AIndex, qsizetype ATo)
{
    if (ATo < 0 || ATo > AText.size())
        ATo = AText.size();
    AIndex = std::clamp<qsizetype>(AIndex, 0, ATo);
    if (AIndex >= ATo)
        return AIndex;
    // A few code units before AIndex give the finder the context that decides whether AIndex is
    // itself a boundary.
    const qsizetype from = std::max<qsizetype>(0, AIndex - 8);
    const qsizetype to = std::min(ATo, AIndex + cClusterWindow);
    const QStringView window = AText.mid(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), int(window.size()));
    finder.setPosition(int(AIndex - from));
    const qsizetype boundary = finder.toNextBoundary();
    qsizetype end = boundary < 0 ? AIndex + 1 : from + boundary;
    // The window's end may cut a pair in two; the second half is taken along, unless ATo lies
    // between them.
    if (end < ATo && AText[end].isLowSurrogate() && AText[end - 1].isHighSurrogate())
        ++end;
    return std::min(end, ATo);
}

// A later call may replace the object and free the old one, so fetch the pointer anew for each use
// rather than keep it.
TvxQBLocalizerStandalone *TextEditorLocalizer()
{
    // Made again when the language manager it registered with has gone.
    static std::unique_ptr<TvxQBLocalizerStandalone> localizer;
    if (!localizer || localizer->LanguageManager() != LanguageManager())
        localizer = std::make_unique<TvxQBLocalizerStandalone>(nullptr, QStringLiteral("TextEditor"));
    return localizer.get();
}

// --- large blocks -----------------------------------------------------------------

// Under a sanitizer every block comes from its allocator, which checks them;
// elsewhere than Linux too.
#if defined(__SANITIZE_ADDRESS__)
#define VX_LARGE_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define VX_LARGE_FROM_HEAP 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VX_LARGE_FROM_HEAP 1
#endif
#if !defined(__linux__)
// More than one of these defines may apply; repeating a macro with the same replacement is
// allowed.
#define VX_LARGE_FROM_HEAP 1
#endif

#if !defined(VX_LARGE_FROM_HEAP)
#include <sys/mman.h>
#endif

namespace {
// From this size on a block is mapped on its own.
constexpr size_t cLargeBlockBytes = 256 * 1024;
} // namespace

// The size alone decides where a block comes from: 262144 bytes, or 32768 pointers of 8 bytes, is
// the first size that is mapped. Both sources report failure with std::bad_alloc.
void *vxAllocateLarge(size_t ABytes)
{
#if !defined(VX_LARGE_FROM_HEAP)
    if (ABytes >= cLargeBlockBytes) {
        void *block = mmap(nullptr, ABytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
#endif
    return ::operator new(ABytes);
}

// ABytes must be the size given to vxAllocateLarge, since no record of the block's origin is kept;
// another size could send a mapped block to operator delete or unmap only part of it.
void vxFreeLarge(void *APointer, size_t ABytes)
{
#if !defined(VX_LARGE_FROM_HEAP)
    if (ABytes >= cLargeBlockBytes) {
        munmap(APointer, ABytes);
        return;
    }
#endif
    ::operator delete(APointer);
}

// --- the slot pool ------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define VX_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_POOL_ASAN 1
#endif
#endif
#if defined(VX_POOL_ASAN)
#include <sanitizer/asan_interface.h>
// A free slot is poisoned, so that a use after free is still reported.
#define VX_POOL_POISON(APointer, ASize) ASAN_POISON_MEMORY_REGION(APointer, ASize)
#define VX_POOL_UNPOISON(APointer, ASize) ASAN_UNPOISON_MEMORY_REGION(APointer, ASize)
#else
#define VX_POOL_POISON(APointer, ASize) ((void)(APointer), (void)(ASize))
#define VX_POOL_UNPOISON(APointer, ASize) ((void)(APointer), (void)(ASize))
#endif

// Defined here, so the header needs no <mutex>.
struct TvxSlotPool::TLock
{
    std::mutex Mutex;
};

// A block starts with this header; its slots follow. Blocks are aligned to
// their size, so a slot finds its block by its address.
struct alignas(16) TvxSlotPool::TBlock
{
    TBlock *Prev = nullptr;
    TBlock *Next = nullptr;
    // Freed slots, linked through their own first bytes.
    void *FreeList = nullptr;
    quint32 Used = 0;
    // Slots never handed out start here (a new block is not walked).
    quint32 Fresh = 0;
    // Whether the block is in the fOpen list. A full block is in no list and is found again only
    // through the address of one of its slots.
    bool Open = false;
    char *Slots() { return reinterpret_cast<char *>(this) + sizeof(TBlock); }
};

// A slot holds at least a pointer, which it needs for the free list. A size of 20 becomes 24; with
// a 48-byte header on a 64-bit system, (65536 - 48) / 24 gives 2728 slots.
TvxSlotPool::TvxSlotPool(size_t ASlotSize)
    : fSlotSize((std::max(ASlotSize, sizeof(void *)) + 7) & ~size_t(7)),
      fSlotsPerBlock((cBlockSize - sizeof(TBlock)) / fSlotSize), fLock(std::make_unique<TLock>())
{
}

TvxSlotPool::~TvxSlotPool()
{
    // Objects still alive keep their blocks (a pool lives as long as the program).
    if (fEmpty) {
        VX_POOL_UNPOISON(fEmpty->Slots(), fSlotsPerBlock * fSlotSize);
        std::free(fEmpty);
    }
}

// The caller holds the lock, as for PushFront. fEmpty is left alone.
void TvxSlotPool::Unlink(TBlock *ABlock)
{
    if (ABlock->Prev)
        ABlock->Prev->Next = ABlock->Next;
    else
        fOpen = ABlock->Next;
    if (ABlock->Next)
        ABlock->Next->Prev = ABlock->Prev;
    ABlock->Prev = ABlock->Next = nullptr;
    ABlock->Open = false;
}

void TvxSlotPool::PushFront(TBlock *ABlock)
{
    ABlock->Prev = nullptr;
    ABlock->Next = fOpen;
    if (fOpen)
        fOpen->Prev = ABlock;
    fOpen = ABlock;
    ABlock->Open = true;
}

void *TvxSlotPool::Allocate()
{
    std::lock_guard<std::mutex> lock(fLock->Mutex);
    // Any block in the list has a free slot, because a block is unlinked as soon as it fills up.
    TBlock *block = fOpen;
    if (!block) {
        // Aligned to its own size, which the masking in Free relies on.
        void *memory = std::aligned_alloc(cBlockSize, cBlockSize);
        if (!memory)
            throw std::bad_alloc();
        block = new (memory) TBlock();
        VX_POOL_POISON(block->Slots(), fSlotsPerBlock * fSlotSize);
        ++fBlocks;
        PushFront(block);
    }
    // The block is about to be used; if fEmpty still named it, the destructor would free it under
    // live objects.
    if (block == fEmpty)
        fEmpty = nullptr;
    void *slot;
    if (block->FreeList) {
        slot = block->FreeList;
        // Must come before the next line, which reads the link stored inside the slot.
        VX_POOL_UNPOISON(slot, fSlotSize);
        block->FreeList = *static_cast<void **>(slot);
    } else {
        // With an empty free list Used equals Fresh, and the block isn't full, so Fresh is still
        // below fSlotsPerBlock.
        slot = block->Slots() + size_t(block->Fresh) * fSlotSize;
        VX_POOL_UNPOISON(slot, fSlotSize);
        ++block->Fresh;
    }
    ++block->Used;
    if (block->Used == fSlotsPerBlock)
        Unlink(block);
    return slot;
}

void TvxSlotPool::Free(void *APointer)
{
    if (!APointer)
        return;
    std::lock_guard<std::mutex> lock(fLock->Mutex);
    // Clears the low 16 bits: a slot at 0x12340 belongs to the block at 0x10000.
    auto *block = reinterpret_cast<TBlock *>(reinterpret_cast<quintptr>(APointer) & ~quintptr(cBlockSize - 1));
    *static_cast<void **>(APointer) = block->FreeList;
    // Only after the link has been written into the slot, as the poisoned memory may no longer be
    // touched.
    VX_POOL_POISON(APointer, fSlotSize);
    block->FreeList = APointer;
    --block->Used;
    // The block was full until now and has a free slot again.
    if (!block->Open)
        PushFront(block);
    if (block->Used > 0)
        return;
    // All free: one empty block is kept, another goes back.
    if (!fEmpty) {
        // It stays in the fOpen list, so Allocate can still reach it.
        fEmpty = block;
        return;
    }
    // Taken out of the list before its memory goes, since its neighbours or fOpen point to it.
    Unlink(block);
    --fBlocks;
    VX_POOL_UNPOISON(block->Slots(), fSlotsPerBlock * fSlotSize);
    std::free(block);
}

size_t TvxSlotPool::BlockCount() const
{
    std::lock_guard<std::mutex> lock(fLock->Mutex);
    return fBlocks;
}
