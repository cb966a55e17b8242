/*
 * Keeps one editable string together with the lines, words and regions laid over it, and holds
 * them in step through each edit. Offsets and columns count from 1, line and word indexes from 0.
 * Replace changes the string, rebuilds the touched lines, shifts the later ones and informs the
 * editor, colorizer and undo manager in a fixed order; SetText starts afresh. Lines are split into
 * words when first asked. Other threads read through a shared source object, whose lock, edit
 * counter and change number make copies give way to edits. Parsed regions wait in a pending list
 * until TextRegions takes them over.
 */
#include "editor/vxTextDocument.h"

#include "editor/vxTextAreas.h"
#include "editor/vxTextHelpers.h"
#include "editor/vxVisualLines.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <thread>

// --- words ------------------------------------------------------------------------

TvxTextWord::TvxTextWord(TvxTextLine *ALine, TvxTextWordType ATextType, qint32 AStart, qint32 ALength,
                         TvxColorKind AColor)
    : FLine(ALine), FStart(AStart), FLength(ALength), FType(ATextType), FSyntaxColor(AColor)
{
}

// Checked on 64-bit builds alone; with smaller pointers the first half of the condition is already
// true.
static_assert(sizeof(void *) != 8 || sizeof(TvxTextWord) == 24, "a word packs into 24 bytes");

// Offset and start both count from 1 and mid counts from 0, hence the 2. A line at offset 11 with
// a word at column 3 starts reading at index 12, the thirteenth character.
QString TvxTextWord::Text() const
{
    return FLine->Document()->Text().mid(FLine->Offset() + FStart - 2, FLength);
}

// --- lines ------------------------------------------------------------------------

TvxTextLine::TvxTextLine(TvxTextDocument *ADocument, qint32 AOffset, qint32 AFullLength)
    : fOwner(0), FOffset(AOffset), FFullLength(quint32(AFullLength) & 0x7FFFFFFF)
{
    VX_ASSERT_MSG(ADocument != nullptr, QStringLiteral("A text line needs a document."));
    SetOwner(ADocument, false);
}

TvxTextLine::~TvxTextLine()
{
    // A line that has no word block gives null here, and deleting null does nothing.
    delete ParsedWords();
}

// Unlike the check for words, this one also refuses a build without 8-byte pointers: the owner
// field packs flags around a 48-bit address and needs all 64 bits.
static_assert(sizeof(void *) == 8 && sizeof(TvxTextLine) == 16, "a text line packs into 16 bytes");
static_assert(alignof(TvxTextDocument) >= 8, "the low 3 bits of a document's address are free");

// One integer holds an address, the words flag and the terminator kind. With the flag clear the
// address is the document's; with it set it is that of the word block, which then carries the
// document pointer itself.
void TvxTextLine::SetOwner(const void *AAddress, bool AWords)
{
    const quintptr address = reinterpret_cast<quintptr>(AAddress);
    // A user-space address has 48 bits at most and these blocks are aligned to 8.
    VX_ASSERT_MSG((address & ~cAddressMask) == 0, QStringLiteral("A text line's owner has an address it cannot hold."));
    // Only the address and the flag are replaced. The terminator kind lives in other bits of the
    // same field and has to survive, because words are made and dropped long after SetTerminator
    // has run.
    fOwner = (fOwner & ~(cAddressMask | cWordsBit)) | address | (AWords ? cWordsBit : 0);
}

// Paired with the operator delete below: a block taken from the pool has to go back to it, so
// neither may be changed or removed alone.
void *TvxTextLine::operator new(size_t ASize)
{
    return TvxPooled<TvxTextLine>::Allocate(ASize);
}

void TvxTextLine::operator delete(void *APointer, size_t ASize)
{
    TvxPooled<TvxTextLine>::Free(APointer, ASize);
}

void TvxTextLine::EnsureParsed()
{
    if (fIsParsed)
        return;
    // Set before the parse and not after it: a colorizer that calls Words() on this line while
    // parsing it returns at the test above instead of recursing without end.
    fIsParsed = true;
    TvxTextDocument *document = Document();
    if (IvxTextColorizer *colorizer = document->GetColorizer())
        colorizer->ParseLine(document, this);
    else
        vxParsePlainLine(this);
}

// Returns the word list without parsing. AddWord relies on that, since it runs in the middle of a
// parse.
TvxCompactList<TvxTextWord> &TvxTextLine::MakeWords()
{
    if (TWords *words = ParsedWords())
        return words->Words;
    static_assert(alignof(TWords) >= 8, "the low 3 bits of the words' address are free");
    // The document pointer has to be copied into the block before SetOwner overwrites it in the
    // line; from then on the block is the line's only way back to its document.
    auto *words = new TWords{Document(), {}};
    SetOwner(words, true);
    return words->Words;
}

// The reference points into the line's word block, so it is dead once ClearWords or the line's
// destructor has run.
const TvxCompactList<TvxTextWord> &TvxTextLine::Words()
{
    EnsureParsed();
    return MakeWords();
}

const QString &TvxTextLine::Terminator() const
{
    static const QString texts[] = {QString(), QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
    // The stored kind is the index, so the order of the table has to follow the values of the
    // enum.
    return texts[TerminatorKind()];
}

// Stores the kind alone and leaves the full length as it is; the caller has already counted the
// terminator in that length. Any text other than the three line ends is stored as no terminator.
void TvxTextLine::SetTerminator(QStringView AValue)
{
    TTerminatorKind kind = tkNone;
    if (AValue == u"\r\n")
        kind = tkCrLf;
    else if (AValue == u"\n")
        kind = tkLf;
    else if (AValue == u"\r")
        kind = tkCr;
    fOwner = (fOwner & ~(quintptr(3) << cTerminatorShift)) | (quintptr(kind) << cTerminatorShift);
}

QString TvxTextLine::Text() const
{
    // The full length takes in the line end, so the result of a line such as "ab" followed by CR
    // LF has four characters.
    return Document()->Text().mid(FOffset - 1, FullLength());
}

// The pointer returned leads into the list itself. Don't keep it while more words are added, as a
// growing list may move its elements.
TvxTextWord *TvxTextLine::AddWord(TvxTextWordType ATextType, qint32 AStart, qint32 ALength, TvxColorKind AColor)
{
    TvxCompactList<TvxTextWord> &words = MakeWords();
    words.emplace_back(this, ATextType, AStart, ALength, AColor);
    return &words.back();
}

void TvxTextLine::ClearWords()
{
    // The words' memory goes with them: a line scrolled past keeps none.
    if (TWords *words = ParsedWords()) {
        // The order matters: the document pointer is read out of the block, so the line must take
        // it back before the block is deleted.
        SetOwner(words->Document, false);
        delete words;
    }
    // Makes the next call of EnsureParsed split the line again.
    fIsParsed = false;
}

// Does not parse: an unparsed line gives -1, just as a column outside the words does. A word with
// start 3 and length 4 answers for columns 3 to 6.
int TvxTextLine::GetWordIndexByColumn(qint32 AColumn) const
{
    const TWords *words = ParsedWords();
    if (!words)
        return -1;
    for (size_t i = 0; i < words->Words.size(); ++i) {
        const TvxTextWord *word = &words->Words[i];
        if (AColumn >= word->Start() && AColumn < word->Start() + word->Length())
            return int(i);
    }
    return -1;
}

TvxTextWord *TvxTextLine::GetWordByColumn(qint32 AColumn)
{
    EnsureParsed();
    const int index = GetWordIndexByColumn(AColumn);
    // An index of 0 or more proves that the word block exists, so it needs no null test.
    return index < 0 ? nullptr : &ParsedWords()->Words[size_t(index)];
}

QString TvxTextLine::GetWordText(const TvxTextWord *AWord) const
{
    VX_ASSERT_MSG(AWord != nullptr && AWord->Line() == this, QStringLiteral("This word is owned by other line."));
    return AWord->Text();
}

// Expects a line that is parsed already; unlike GetWordByColumn it does not start the parse and
// asserts when there are no words.
QString TvxTextLine::GetWordText(int AWordIndex) const
{
    const TWords *words = ParsedWords();
    VX_ASSERT_MSG(words && AWordIndex >= 0 && size_t(AWordIndex) < words->Words.size(),
                  QStringLiteral("Invalid word index."));
    return words->Words[size_t(AWordIndex)].Text();
}

// Splits a line into runs of spaces, runs of tabs and runs of anything else, with the terminator
// as a word of its own. For "ab", two spaces, "c" and CR LF it adds words at columns 1, 3, 5 and 6
// with lengths 2, 2, 1 and 2.
void vxParsePlainLine(TvxTextLine *ALine)
{
    const QString &text = ALine->Document()->Text();
    const qint32 base = ALine->Offset() - 1;
    const qint32 length = ALine->Length();
    // The words are counted first: the line allocates their list once.
    const auto typeOf = [](QChar AChar) {
        return AChar == QLatin1Char(' ') ? wtSpace : AChar == QLatin1Char('\t') ? wtTab : wtWords;
    };
    // The count has to follow the same rules as the loop below: one for the terminator, then one
    // for each place where the character type changes. The test for i == 0 comes first so that the
    // character before the line is not looked at.
    size_t count = ALine->TerminatorLength() > 0 ? 1 : 0;
    for (qint32 i = 0; i < length; ++i)
        if (i == 0 || typeOf(text[base + i]) != typeOf(text[base + i - 1]))
            ++count;
    ALine->ReserveWords(count);
    qint32 column = 1;
    while (column <= length) {
        const QChar c = text[base + column - 1];
        const TvxTextWordType type = c == QLatin1Char(' ') ? wtSpace : c == QLatin1Char('\t') ? wtTab : wtWords;
        // Ends up one past the run, so the length is end - column and the next run starts at end.
        qint32 end = column + 1;
        while (end <= length) {
            const QChar d = text[base + end - 1];
            const TvxTextWordType next = d == QLatin1Char(' ') ? wtSpace : d == QLatin1Char('\t') ? wtTab : wtWords;
            if (next != type)
                break;
            ++end;
        }
        ALine->AddWord(type, column, end - column);
        column = end;
    }
    if (ALine->TerminatorLength() > 0)
        ALine->AddWord(wtTerminator, length + 1, ALine->TerminatorLength());
}

// --- regions ----------------------------------------------------------------------

TvxTextRegion::TvxTextRegion(TvxTextDocument *ADocument, IvxTextDocumentEditor *ATextEditor, qint32 ARegionBegin,
                             qint32 ALength, int ARegionType)
    : FRegionType(ARegionType), FDocument(ADocument), FTextEditor(ATextEditor), FRegionBegin(ARegionBegin),
      FLength(ALength)
{
}

// The editor is told while the region is still whole, so it can drop its own references. This also
// means that an editor given to a region has to outlive it.
TvxTextRegion::~TvxTextRegion()
{
    if (FTextEditor)
        FTextEditor->TextRegionDestroying(this);
}

void TvxTextRegion::SetIsFolded(bool AValue)
{
    if (FIsFolded == AValue)
        return;
    // The editor is called before the flag changes, so during that call IsFolded still gives the
    // old state. Listeners to the region event below see the new one.
    if (FTextEditor)
        FTextEditor->SetRegionFolded(this, AValue);
    FIsFolded = AValue;
    if (FDocument)
        FDocument->DoTextRegionsChanged();
}

void TvxTextRegion::SetRegionEnd(qint32 AValue)
{
    VX_ASSERT(AValue >= FRegionBegin);
    // The end is the last character inside the region: begin 5 and end 9 give length 5. The
    // assertion above therefore makes 1 the smallest length that can be set this way.
    FLength = AValue - FRegionBegin + 1;
}

QString TvxTextRegion::Text() const
{
    return FDocument ? FDocument->Text().mid(FRegionBegin - 1, FLength) : QString();
}

TvxTextRegion *TvxTextRegion::Items(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    return FTextRegionsList[size_t(AIndex)].get();
}

// The parent takes ownership; the raw pointer returned is good as long as the child stays in the
// list.
TvxTextRegion *TvxTextRegion::AddChild(std::unique_ptr<TvxTextRegion> ARegion)
{
    FTextRegionsList.push_back(std::move(ARegion));
    return FTextRegionsList.back().get();
}

// --- document ---------------------------------------------------------------------

namespace {

// Keeps a flag set for the life of a scope, also when an exception passes.
class TFlagScope
{
public:
    explicit TFlagScope(bool &AFlag) : fFlag(AFlag) { fFlag = true; }
    // Writes false and not the former value, so two scopes over the same flag must not be nested.
    ~TFlagScope() { fFlag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &fFlag;
};

} // namespace

QString TvxTextSource::Copy() const
{
    return Copy(nullptr);
}

// Copies the text in slices, taking the lock anew for each, so that an edit waits for one slice at
// most. The change number read at the start has to match at each slice; otherwise the pieces would
// come from different texts and the attempt is thrown away. Without a text the result is a null
// string and AChanges is not written.
QString TvxTextSource::Copy(quint64 *AChanges) const
{
    // A text that keeps changing under the copy (typing does not; a long
    // run of edits from code may) is at last copied in one hold of the lock.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Waits without the lock while an edit is announced. The edit raises this counter before
        // it asks for the lock, so readers step back instead of competing with it.
        while (fEditing.load(std::memory_order_acquire) > 0)
            std::this_thread::yield();
        // Number and size are read under one hold of the lock, so they belong to the same text.
        quint64 changes;
        qint32 size;
        {
            std::lock_guard<std::mutex> lock(fLock);
            if (!fText)
                return QString();
            changes = fChanges;
            size = qint32(fText->size());
        }
        // Filled, so its pages are there before any lock is held.
        QString copy(size, QChar());
        QChar *to = copy.data();
        bool changed = false;
        for (qint32 at = 0; at < size && !changed; at += cSlice) {
            if (fEditing.load(std::memory_order_acquire) > 0) {
                changed = true;
                break;
            }
            std::lock_guard<std::mutex> lock(fLock);
            if (!fText)
                return QString();
            changed = fChanges != changes;
            // The last slice may be shorter: were cSlice 4 and the size 10, the slices would start
            // at 0, 4 and 8 and hold 4, 4 and 2 characters.
            if (!changed)
                std::copy_n(fText->constData() + at, std::min(cSlice, size - at), to + at);
        }
        if (!changed) {
            if (AChanges)
                *AChanges = changes;
            return copy;
        }
    }
    return CopyAtOnce(AChanges);
}

TvxTextSource::TEditScope::TEditScope(TvxTextSource &ASource) : fSource(ASource)
{
    // Counted before the lock is requested, so that a copy in progress sees the waiting edit at
    // its next slice and gives up.
    fSource.fEditing.fetch_add(1, std::memory_order_acq_rel);
    fSource.fLock.lock();
}

TvxTextSource::TEditScope::~TEditScope()
{
    // Number and shared copy change while the lock is still held, so no reader can pair the new
    // text with the old number or pick up an outdated copy. The scope counts as a change even if
    // the characters stay the same, as when SetText only reserves room.
    ++fSource.fChanges;
    fSource.fShared.reset();
    fSource.fLock.unlock();
    // Lowered last; until then waiting readers keep yielding. It is a counter, so with several
    // scopes the first to end does not let readers in.
    fSource.fEditing.fetch_sub(1, std::memory_order_acq_rel);
}

QString TvxTextSource::CopyAtOnce(quint64 *AChanges) const
{
    std::lock_guard<std::mutex> lock(fLock);
    if (!fText)
        return QString();
    if (AChanges)
        *AChanges = fChanges;
    // Built from pointer and size to force a real copy. Copying the QString itself would share its
    // buffer, and the next edit would then have to duplicate the whole text.
    return QString(fText->constData(), fText->size());
}

// Copies nothing and holds nothing: it hands out the change number and length that a caller passes
// on to CopyRange, which fails once the text has moved on.
bool TvxTextSource::Pin(quint64 &AChanges, qint32 &ALength) const
{
    std::lock_guard<std::mutex> lock(fLock);
    if (!fText)
        return false;
    AChanges = fChanges;
    ALength = qint32(fText->size());
    return true;
}

// AFrom counts from 0 here, unlike the document's offsets. On false ATo is empty, so a half-filled
// copy never gets out. With a length of zero or less no slice is taken and the answer is true
// without a look at the change number.
bool TvxTextSource::CopyRange(quint64 AChanges, qint32 AFrom, qint32 ALength, QString &ATo) const
{
    ATo = QString(std::max(ALength, 0), QChar());
    QChar *to = ATo.data();
    for (qint32 at = 0; at < ALength; at += cSlice) {
        // An edit waiting for the lock changes the text: the copy gives up.
        if (fEditing.load(std::memory_order_acquire) > 0) {
            ATo = QString();
            return false;
        }
        std::lock_guard<std::mutex> lock(fLock);
        if (!fText || fChanges != AChanges || AFrom < 0 || AFrom + ALength > fText->size()) {
            ATo = QString();
            return false;
        }
        std::copy_n(fText->constData() + AFrom + at, std::min(cSlice, ALength - at), to + at);
    }
    return true;
}

// Lets several readers use one copy. The source keeps only a weak reference, so the memory is
// freed when the last reader lets go, and an edit makes the next caller copy anew.
std::shared_ptr<const QString> TvxTextSource::SharedCopy() const
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (!fText)
            return nullptr;
        if (std::shared_ptr<const QString> shared = fShared.lock())
            return shared;
    }
    // Copied as Copy does, slice by slice, so an edit never waits for the
    // whole text; shared only while the text is still the one copied.
    quint64 changes = 0;
    QString copy = Copy(&changes);
    std::lock_guard<std::mutex> lock(fLock);
    if (!fText)
        return nullptr;
    // Looked up a second time because the lock was free during the copy, and another thread may
    // have stored its own meanwhile.
    if (std::shared_ptr<const QString> shared = fShared.lock())
        return shared; // another worker was quicker
    auto shared = std::make_shared<const QString>(std::move(copy));
    // If an edit came in after the copy, the caller still gets its consistent but older text; it
    // is just not offered to others.
    if (fChanges == changes)
        fShared = shared;
    return shared;
}

TvxTextDocument::TvxTextDocument(IvxTextDocumentEditor *ATextEditor, IvxTextColorizer *AColorizer)
    : fTextSource(std::make_shared<TvxTextSource>()), FColorizer(AColorizer),
      FUndoManager(std::make_unique<TvxUndoManager>()), FTextEditor(ATextEditor)
{
    // Needs no lock: nobody else can hold the source yet. BuildLines then gives even an empty text
    // one line, at offset 1 with length 0, so the line list is not empty from here on.
    fTextSource->fText = &FText;
    BuildLines(0);
}

std::shared_ptr<const TvxTextSource> TvxTextDocument::TextSource() const
{
    // The length is taken at the moment of the call; the edits in Replace and SetText do not
    // update it.
    fTextSource->fLength = qint32(FText.size());
    return fTextSource;
}

TvxTextDocument::~TvxTextDocument()
{
    {
        TvxTextSource::TEditScope edit(*fTextSource);
        // Readers may hold the source longer than the document lives. Clearing the pointer under
        // the edit scope waits for a slice in progress and makes later copies return empty-handed
        // instead of reading freed memory.
        fTextSource->fText = nullptr;
    }
    FLines.clear();
    FUndoManager.reset();
    if (fParsedRegions) {
        // A region can stand in both the pending and the current list. Those in both are left for
        // the loop below, so that each is deleted once.
        const QSet<TvxTextRegion *> current(FTextRegionsList.begin(), FTextRegionsList.end());
        for (TvxTextRegion *region : *fParsedRegions)
            if (!current.contains(region))
                delete region;
        fParsedRegions.reset();
    }
    for (TvxTextRegion *region : FTextRegionsList)
        delete region;
    FTextRegionsList.clear();
}

IvxTextColorizer *TvxTextDocument::GetColorizer()
{
    if (FColorizer)
        return FColorizer;
    return FTextEditor ? FTextEditor->DocumentColorizer() : nullptr;
}

// Returns true when the line is the last one, that is, when no terminator follows. For "ab", CR
// LF, "cd" a start of 1 gives end 4 and false, a start of 5 gives end 6 and true. A start one past
// the text gives an end before the start, which makes the empty line after a final line break.
bool TvxTextDocument::FindLineEnd(QStringView AText, qint32 AStart, qint32 &AEnd)
{
    const qint32 length = qint32(AText.size());
    for (qint32 i = std::max(AStart, 1); i <= length; ++i) {
        const QChar c = AText[i - 1];
        if (c == QLatin1Char('\r')) {
            AEnd = (i < length && AText[i] == QLatin1Char('\n')) ? i + 1 : i;
            return false;
        }
        if (c == QLatin1Char('\n')) {
            AEnd = i;
            return false;
        }
    }
    AEnd = length;
    return true;
}

namespace {

QStringView TerminatorOf(const QString &AText, qint32 ALineStart, qint32 ALineEnd, bool ALast)
{
    if (ALast || ALineEnd < ALineStart)
        return {};
    if (AText[ALineEnd - 1] == QLatin1Char('\n')) {
        // The first test keeps the lookup within the line: a CR that ends the previous line is not
        // taken for part of this terminator.
        if (ALineEnd - 1 >= ALineStart && ALineEnd >= 2 && AText[ALineEnd - 2] == QLatin1Char('\r'))
            return u"\r\n";
        return u"\n";
    }
    return u"\r";
}

} // namespace

// Builds the lines of the text from the offset of line AFromLine (or 1) to the
// end, appending them to the list (which holds AFromLine lines).
void TvxTextDocument::BuildLines(int AFromLine)
{
    // Line AFromLine starts right behind the one before it, so the lines that are kept need
    // correct offsets and lengths.
    qint32 offset = AFromLine > 0 ? FLines[size_t(AFromLine - 1)]->Offset() + FLines[size_t(AFromLine - 1)]->FullLength()
                                  : 1;
    FLines.resize(size_t(AFromLine));
    for (;;) {
        qint32 end = 0;
        const bool last = FindLineEnd(FText, offset, end);
        auto line = std::make_unique<TvxTextLine>(this, offset, end - offset + 1);
        line->SetTerminator(TerminatorOf(FText, offset, end, last));
        FLines.push_back(std::move(line));
        if (last)
            break;
        offset = end + 1;
    }
    // The list grew by doubling: the room it grew into (up to as much again,
    // megabytes for a large text) is given back. An edit that adds lines
    // later grows it again.
    if (FLines.capacity() - FLines.size() > FLines.size() / 8)
        FLines.shrink_to_fit();
}

int TvxTextDocument::LineIndexOfOffset(qint32 AOffset) const
{
    // The last line whose offset is not above AOffset.
    const auto it = std::upper_bound(FLines.begin(), FLines.end(), AOffset,
                                     [](qint32 AValue, const std::unique_ptr<TvxTextLine> &ALine) {
                                         // With lines at 1, 5 and 9, offset 7 stops at the line at
                                         // 9 and the result is index 1; offset 5 gives index 1 as
                                         // well. An offset beyond the text gives the last line.
                                         return AValue < ALine->Offset();
                                     });
    if (it == FLines.begin())
        return 0;
    return int(it - FLines.begin()) - 1;
}

TvxTextLocation TvxTextDocument::OffsetToLocation(qint32 AOffset) const
{
    if (FLines.empty() || AOffset <= 0)
        return TvxTextLocation(0, 1);
    if (AOffset >= TextLength() + 1) {
        const TvxTextLine *line = FLines.back().get();
        return TvxTextLocation(LineCount() - 1, line->Length() + 1);
    }
    const int index = LineIndexOfOffset(AOffset);
    const TvxTextLine *line = FLines[size_t(index)].get();
    // Positions inside a terminator are drawn back to the end of the visible text. In "ab" with CR
    // LF, offsets 3 and 4 both give column 3.
    const qint32 column = std::min(AOffset - line->Offset() + 1, line->Length() + 1);
    return TvxTextLocation(index, column);
}

// Places outside the text are clamped and not refused, so the result always lies between 1 and one
// past the text. Column 2 of a line at offset 5 gives 6.
qint32 TvxTextDocument::LocationToOffset(const TvxTextLocation &ALocation) const
{
    VX_ASSERT_MSG(!FLines.empty(), QStringLiteral("The document has no lines."));
    const int index = std::clamp(ALocation.Line, 0, LineCount() - 1);
    const TvxTextLine *line = FLines[size_t(index)].get();
    const qint32 column = std::clamp(ALocation.Column, 1, line->Length() + 1);
    return column + line->Offset() - 1;
}

// Replaces everything and cannot be undone: the history is cleared, since its offsets refer to the
// old text, and the document counts as unmodified afterwards.
void TvxTextDocument::SetText(const QString &AValue)
{
    VX_ASSERT_MSG(!FUndoManager->IsInGroup(), QStringLiteral("Can't clear Undo stack with an undo group opened."));
    // Shares the buffer with FText until one of them changes, so keeping the old text for the
    // events costs no copy here.
    const QString oldText = FText;
    if (OnDocumentChanging)
        OnDocumentChanging(this, 1, qint32(oldText.size()), oldText, AValue);
    {
        TvxTextSource::TEditScope edit(*fTextSource);
        FText = AValue;
    }
    // A large text gets room to grow now: the first key typed into it
    // would otherwise copy the whole text into a new block. The room is
    // capped (256 K characters, more than a person types): a sixteenth of a
    // 50 MB text was 6.5 MB.
    if (FText.size() > 65536) {
        TvxTextSource::TEditScope edit(*fTextSource);
        // At 100,000 characters the extra room is 6,250; the cap takes over from 4,194,304
        // characters. Reserving may move the buffer, so it needs the edit scope just as the
        // assignment does.
        FText.reserve(FText.size() + std::min(FText.size() / 16, qsizetype(256 * 1024)));
    }
    ++fRevision;
    FUndoManager->ClearAll();
    // Every line goes: the editor hears of it once, the event for each line.
    if (FTextEditor)
        FTextEditor->TextLinesInvalidating(0, LineCount());
    if (OnLineInvalidating)
        for (int i = 0; i < LineCount(); ++i)
            OnLineInvalidating(this, i);
    FLines.clear();
    IvxTextColorizer *colorizer = GetColorizer();
    if (colorizer)
        colorizer->InvalidateGlobalColorSpansFrom(0);
    BuildLines(0);
    if (FTextEditor)
        FTextEditor->TextLinesBuilt(LineCount());
    fIsModified = false;
    // The parse starts again only now, when the new lines are in place for the colorizer to work
    // on.
    if (colorizer)
        colorizer->RestartParse();
    if (OnDocumentChanged)
        OnDocumentChanged(this, 1, qint32(oldText.size()), oldText, AValue);
    if (OnTextChanged)
        OnTextChanged(this);
    if (FParseTextRegions)
        RefreshTextRegions();
}

// The one path for partial edits; the steps are numbered because the editor, the colorizer and the
// regions depend on their order. An insertion has length 0 and a removal an empty AText. Offset
// TextLength() + 1 is allowed and appends.
void TvxTextDocument::Replace(qint32 AOffset, qint32 ALength, const QString &AText)
{
    VX_ASSERT_MSG(AOffset >= 1 && ALength >= 0 && AOffset <= TextLength() + 1 && AOffset + ALength - 1 <= TextLength(),
                  QStringLiteral("Replace: the range %1, %2 is outside the text.").arg(AOffset).arg(ALength));
    // While this is set, TextRegions does not take over a pending list, so a callback that asks
    // for regions during the edit cannot swap the list being adjusted.
    TFlagScope replacing(fReplacing);

    // 1. What goes, and the lines it touches.
    const QString oldText = FText.mid(AOffset - 1, ALength);
    int startLine = LineIndexOfOffset(AOffset);
    const int endLine = LineIndexOfOffset(AOffset + ALength);
    // Has to be known before the lines change; step 12 uses it to decide where to stop.
    const bool endsAtLastLine = endLine == LineCount() - 1;

    // 2. Folded lines come back into the view while the lines change.
    if (FTextEditor)
        FTextEditor->SetRegionLinesVisible(true);

    // 3.
    if (OnDocumentChanging)
        OnDocumentChanging(this, AOffset, ALength, oldText, AText);

    // 4. One undo step for this edit, unless a command's group is open.
    std::optional<TvxUndoGroupScope> group;
    // Caret, area and text records of one edit thus undo together. During an undo or redo nothing
    // is recorded, so no group is opened either.
    if (!FUndoActionInProgress && !FUndoManager->IsInGroup())
        group.emplace(FUndoManager.get());

    // 5. The replaced lines span regionStart .. oldRegionEnd.
    qint32 regionStart = FLines[size_t(startLine)]->Offset();
    const TvxTextLine *lastReplaced = FLines[size_t(endLine)].get();
    // Measured in the old text; step 12 moves it by the change in length to find where the rebuilt
    // lines must end.
    const qint32 oldRegionEnd = lastReplaced->Offset() + lastReplaced->FullLength() - 1;

    // 6.
    UnfoldTouchedRegions(AOffset, ALength, oldText, AText);

    // 7. Removal.
    const bool record = !FUndoActionInProgress;
    if (ALength > 0) {
        if (record) {
            if (FTextEditor) {
                // Pushed before the text changes, as the caret position read here is the one to
                // come back to.
                FUndoManager->Push(std::make_shared<TvxUndoableCaretPositionChange>(
                    FTextEditor, this, FTextEditor->CaretVisualPosition(), AOffset));
                FUndoManager->Push(
                    std::make_shared<TvxUndoableAreaList>(FTextEditor->TextAreaList(), AOffset, ALength));
            }
            FUndoManager->Push(std::make_shared<TvxUndoableDelete>(this, AOffset, oldText));
        }
        {
            // The lock covers just the change of the string. A replacement with both parts lets go
            // of it between removal and insertion, so readers may copy the text in that state,
            // under a change number of its own.
            TvxTextSource::TEditScope edit(*fTextSource);
            FText.remove(AOffset - 1, ALength);
        }
        ++fRevision;
    }

    // 8. Insertion.
    const qint32 newLength = qint32(AText.size());
    if (newLength > 0) {
        if (record) {
            if (FTextEditor) {
                FUndoManager->Push(std::make_shared<TvxUndoableCaretPositionChange>(
                    FTextEditor, this, FTextEditor->CaretVisualPosition(), AOffset + newLength));
                FUndoManager->Push(
                    std::make_shared<TvxUndoableAreaList>(FTextEditor->TextAreaList(), AOffset, newLength));
            }
            FUndoManager->Push(std::make_shared<TvxUndoableInsert>(this, AOffset, AText));
        }
        {
            TvxTextSource::TEditScope edit(*fTextSource);
            FText.insert(AOffset - 1, AText);
        }
        ++fRevision;
    }

    // 9.
    IvxTextColorizer *colorizer = GetColorizer();
    if (colorizer)
        colorizer->InvalidateGlobalColorSpansFrom(AOffset, ALength);

    // A lone CR ending the line before and an LF now starting the replaced
    // lines make one terminator: that line is rebuilt too.
    if (startLine > 0 && regionStart <= TextLength() && FText[regionStart - 1] == QLatin1Char('\n')
        && FLines[size_t(startLine - 1)]->Terminator() == QLatin1String("\r")) {
        --startLine;
        regionStart = FLines[size_t(startLine)]->Offset();
    }

    // 10. The replaced lines go (their view first).
    const qint32 delta = newLength - ALength;
    // Computed after the step back above, so that a line added there is removed and rebuilt with
    // the others.
    const int oldCount = endLine - startLine + 1;
    // Called while the lines still exist; they are destroyed by the erase further down.
    if (FTextEditor)
        FTextEditor->TextLinesDeleting(startLine, oldCount);

    // 11.
    UpdateRegionsAfterReplace(AOffset, ALength, oldText, AText);

    // 12. The new lines of the replaced span.
    const qint32 regionEnd = oldRegionEnd + delta;
    std::vector<std::unique_ptr<TvxTextLine>> newLines;
    qint32 offset = regionStart;
    for (;;) {
        qint32 end = 0;
        const bool last = FindLineEnd(FText, offset, end);
        auto line = std::make_unique<TvxTextLine>(this, offset, end - offset + 1);
        line->SetTerminator(TerminatorOf(FText, offset, end, last));
        newLines.push_back(std::move(line));
        if (last)
            break;
        offset = end + 1;
        // Stops at the end of the replaced span, as the lines behind it keep their borders. If the
        // span reached the last line, the scan runs to the end of the text: after appending an LF
        // to "ab" the first line already ends at the span's end, yet the empty line behind it is
        // still missing.
        if (end >= regionEnd && !endsAtLastLine)
            break;
    }
    // Move the lines into place in one step.
    auto first = FLines.begin() + startLine;
    // erase returns the position behind the removed lines, which is where the new ones go; the old
    // iterator is no longer valid.
    first = FLines.erase(first, first + oldCount);
    FLines.insert(first, std::make_move_iterator(newLines.begin()), std::make_move_iterator(newLines.end()));
    const int newCount = int(newLines.size());
    if (FTextEditor)
        FTextEditor->TextLinesInserted(startLine, newCount);

    // 13. Later lines move.
    if (delta != 0)
        for (size_t i = size_t(startLine + newCount); i < FLines.size(); ++i)
            FLines[i]->SetOffset(FLines[i]->Offset() + delta);
    // Sent even when the length is unchanged, because the number of lines may differ all the same.
    if (FTextEditor)
        FTextEditor->TextLinesShifted(startLine + newCount, delta, newCount - oldCount);

    // 14.
    if (colorizer)
        colorizer->ShiftGlobalColorSpans(AOffset, delta);

    // 15.
    if (FTextEditor)
        FTextEditor->SetRegionLinesVisible(false);

    // 16.
    group.reset();

    // 17.
    if (colorizer)
        colorizer->RestartParse();
    if (FParseTextRegions)
        RefreshTextRegions();

    // 18.
    fIsModified = true;
    // Comes last, so that listeners find text, lines and regions in agreement. It is still within
    // the scope of fReplacing, so TextRegions leaves a pending list waiting during this call.
    if (OnDocumentChanged)
        OnDocumentChanged(this, AOffset, ALength, oldText, AText);
}

void TvxTextDocument::Undo()
{
    if (FUndoManager->CanUndo())
        FUndoManager->Undo();
}

void TvxTextDocument::Redo()
{
    if (FUndoManager->CanRedo())
        FUndoManager->Redo();
}

void TvxTextDocument::EndUpdate()
{
    VX_ASSERT_MSG(FUpdating > 0, QStringLiteral("TvxTextDocument.EndUpdate, Updating <= 0"));
    --FUpdating;
}

void TvxTextDocument::Reparse()
{
    IvxTextColorizer *colorizer = GetColorizer();
    if (colorizer)
        colorizer->InvalidateGlobalColorSpansFrom(0);
    // The line list always tiles the text; parsed lines keep their words.
    if (colorizer)
        colorizer->RestartParse();
}

// --- regions of the document ------------------------------------------------------

void TvxTextDocument::FreeRegion(TvxTextRegion *ARegion)
{
    // Blanks the region in the pending list, where it may also stand; TextRegions strips the
    // blanks before taking that list over. The current list is not touched, so callers must remove
    // the pointer there themselves.
    if (fParsedRegions)
        std::replace(fParsedRegions->begin(), fParsedRegions->end(), ARegion, static_cast<TvxTextRegion *>(nullptr));
    delete ARegion;
}

// Runs before the text changes, so it compares against the old positions. Folded regions that the
// edit would reach are opened, except when blank text is put in or taken away right before their
// start, which merely moves them.
void TvxTextDocument::UnfoldTouchedRegions(qint32 AOffset, qint32 ALength, const QString &AOldText,
                                           const QString &AText)
{
    for (TvxTextRegion *region : FTextRegionsList) {
        if (!region->IsFolded())
            continue;
        if (AOffset == region->RegionBegin() && ALength == 0 && AText.trimmed().isEmpty())
            continue;
        // Removing two spaces at offset 8 in front of a region that begins at 10 meets this
        // condition.
        if (ALength > 0 && AOffset + ALength == region->RegionBegin() && AOldText.trimmed().isEmpty())
            continue;
        if (RangesOverlap(region->RegionBegin(), region->RegionEnd() - 1, AOffset, AOffset + ALength))
            region->SetIsFolded(false);
    }
}

// Fits the regions to the new text. Take one covering 10 to 19: replacing 2 characters at 12 by 5
// makes it 13 long; replacing 8 to 11 by 1 character leaves it at 9 with length 8; replacing 15 to
// 24 cuts it to length 5. Text inserted at 10 moves it, text inserted at 20 does not affect it.
void TvxTextDocument::UpdateRegionsAfterReplace(qint32 AOffset, qint32 ALength, const QString &AOldText,
                                                const QString &ANewText)
{
    if (AOldText == ANewText || FTextRegionsList.empty())
        return;
    const qint32 newLength = qint32(ANewText.size());
    const qint32 delta = newLength - ALength;
    const qint32 changeEnd = AOffset + ALength;  // first character after the replaced ones
    bool changed = false;
    for (TvxTextRegion *&region : FTextRegionsList) {
        const qint32 first = region->RegionBegin();
        const qint32 last = region->RegionEnd();
        // The end is inclusive, so text typed right behind a region does not join it.
        if (last < AOffset)
            continue;  // before the change
        if (first >= changeEnd) {
            // After the change (an insertion right at its start moves it too).
            region->SetRegionBegin(first + delta);
            changed = changed || delta != 0;
            continue;
        }
        if (AOffset <= first && last < changeEnd) {
            // Wholly replaced.
            FreeRegion(region);
            // The loop variable refers to the list's own element, so this blanks the entry. The
            // blanks are removed in one go after the loop, which keeps the iteration valid.
            region = nullptr;
            changed = true;
            continue;
        }
        if (first < AOffset && changeEnd <= last) {
            // The change lies inside: the region stretches.
            region->SetLength(region->Length() + delta);
        } else if (AOffset <= first) {
            // The change covers its start: what is left follows the new text.
            region->SetRegionBegin(AOffset + newLength);
            region->SetLength(last - changeEnd + 1);
        } else {
            // The change covers its end: the part before the change is left.
            region->SetLength(AOffset - first);
        }
        changed = true;
        if (region->Length() <= 0) {
            FreeRegion(region);
            region = nullptr;
        }
    }
    FTextRegionsList.erase(std::remove(FTextRegionsList.begin(), FTextRegionsList.end(), nullptr),
                           FTextRegionsList.end());
    // Raised once, and only when the list no longer holds blanks.
    if (changed)
        DoTextRegionsChanged();
}

// Takes over a list left by HandOverParsedRegions at the first request that comes outside an edit
// and outside a region parse. Until then callers get the old list.
const std::vector<TvxTextRegion *> &TvxTextDocument::TextRegions()
{
    if (fUpdateRegions && !fReplacing && !fTextRegionsParsing && fParsedRegions) {
        std::unique_ptr<std::vector<TvxTextRegion *>> pending = std::move(fParsedRegions);
        // The pending list has been moved out and the flag cleared before any region is deleted. A
        // destructor informs the editor, and a nested call from there then skips this branch.
        fUpdateRegions = false;
        pending->erase(std::remove(pending->begin(), pending->end(), nullptr), pending->end());
        const QSet<TvxTextRegion *> kept(pending->begin(), pending->end());
        bool dropped = false;
        for (TvxTextRegion *region : FTextRegionsList)
            if (!kept.contains(region)) {
                // Plain delete is enough: the pending list is already detached, so FreeRegion
                // would have nothing to blank.
                delete region;
                dropped = true;
            }
        FTextRegionsList = std::move(*pending);
        if (dropped)
            DoTextRegionsChanged();
    }
    return FTextRegionsList;
}

// A region may be shared by the pending, the current and the coming list. Only those found in
// neither of the other two are deleted here, which prevents both a leak and a second delete.
void TvxTextDocument::DropPendingRegions(const std::vector<TvxTextRegion *> &ANext)
{
    if (!fParsedRegions)
        return;
    // A list that was never taken over: free what only it holds.
    const QSet<TvxTextRegion *> current(FTextRegionsList.begin(), FTextRegionsList.end());
    const QSet<TvxTextRegion *> next(ANext.begin(), ANext.end());
    for (TvxTextRegion *region : *fParsedRegions)
        if (region && !current.contains(region) && !next.contains(region))
            delete region;
    fParsedRegions.reset();
}

void TvxTextDocument::HandOverParsedRegions(std::vector<TvxTextRegion *> ARegions)
{
    // Needs the new list before it is moved away, to spare regions that the parse has carried
    // over.
    DropPendingRegions(ARegions);
    fParsedRegions = std::make_unique<std::vector<TvxTextRegion *>>(std::move(ARegions));
    fUpdateRegions = true;
}

void TvxTextDocument::ReplaceTextRegions(std::vector<TvxTextRegion *> ARegions,
                                         const std::vector<TvxTextRegion *> &ADropped)
{
    // Has to run while FTextRegionsList is still the old one, since it spares what stands there.
    // ADropped should therefore name regions of the current list that are absent from ARegions;
    // one that was only pending is already freed by this call.
    DropPendingRegions(ARegions);
    fUpdateRegions = false;
    FTextRegionsList = std::move(ARegions);
    for (TvxTextRegion *region : ADropped)
        delete region;
    if (!ADropped.empty())
        DoTextRegionsChanged();
}

// AStart is both the index to begin at and, on success, the index found, so a caller with ordered
// regions can go on from there. It is left alone on failure. Begin and end must match exactly;
// type -1 accepts any type.
bool TvxTextDocument::CheckRegion(qint32 ARegionBegin, qint32 AFinish, int ARegionType, int &AStart) const
{
    for (int i = std::max(AStart, 0); i < int(FTextRegionsList.size()); ++i) {
        const TvxTextRegion *region = FTextRegionsList[size_t(i)];
        if (region->RegionBegin() == ARegionBegin && region->RegionEnd() == AFinish
            && (ARegionType == -1 || region->RegionType() == ARegionType)) {
            AStart = i;
            return true;
        }
    }
    return false;
}

// Removes regions that merely overlap the range, not just those within it; type -1 stands for all
// types.
void TvxTextDocument::ClearRegion(qint32 ARegionBegin, qint32 AFinish, int ARegionType)
{
    bool removed = false;
    for (TvxTextRegion *&region : FTextRegionsList) {
        if (!RangesOverlap(region->RegionBegin(), region->RegionEnd(), ARegionBegin, AFinish))
            continue;
        if (ARegionType != -1 && region->RegionType() != ARegionType)
            continue;
        if (region->IsFolded()) {
            // The editor unfolds while the region still exists, as it is deleted a few lines
            // further on.
            if (FTextEditor)
                FTextEditor->UnfoldRegion(region);
            region->SetIsFolded(false);
        }
        FreeRegion(region);
        region = nullptr;
        removed = true;
    }
    if (!removed)
        return;
    FTextRegionsList.erase(std::remove(FTextRegionsList.begin(), FTextRegionsList.end(), nullptr),
                           FTextRegionsList.end());
    DoTextRegionsChanged();
}

TvxTextRegion *TvxTextDocument::AppendRegion(qint32 ARegionBegin, qint32 AFinish, int ARegionType)
{
    // AFinish is the last character inside, so 5 and 9 give length 5. The region goes to the end
    // of the list without sorting or a search for duplicates.
    auto *region = new TvxTextRegion(this, FTextEditor, ARegionBegin, AFinish - ARegionBegin + 1, ARegionType);
    FTextRegionsList.push_back(region);
    DoTextRegionsChanged();
    return region;
}

// Switching on empties the whole list, whatever the type of its regions; switching off removes
// only those of the parsed type.
void TvxTextDocument::SetParseTextRegions(bool AValue)
{
    if (FParseTextRegions == AValue)
        return;
    FParseTextRegions = AValue;
    if (AValue)
        RefreshTextRegions();
    else
        ClearRegion(1, TextLength(), cvxParsedRegionType);
}

// Frees the current regions without raising the region event. Those that stand only in the pending
// list stay there, and those in both are blanked by FreeRegion.
void TvxTextDocument::RefreshTextRegions()
{
    if (FTextRegionsList.empty())
        return;
    for (TvxTextRegion *region : FTextRegionsList) {
        if (region->IsFolded() && FTextEditor)
            FTextEditor->UnfoldRegion(region);
        FreeRegion(region);
    }
    FTextRegionsList.clear();
}

void TvxTextDocument::DoExecuteThread(QThread *AThread)
{
    if (OnExecuteThread)
        OnExecuteThread(this, AThread);
}

void TvxTextDocument::DoTextRegionsChanged()
{
    if (OnTextRegionsChanged)
        OnTextRegionsChanged(this);
}
