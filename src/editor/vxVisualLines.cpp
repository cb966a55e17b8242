/*
 * Lays a document's text lines out as visual lines and answers width, length, offset and word
 * queries on them. vxLayoutTextLine makes the lines: without wrapping it first tries
 * LayOutPending, which measures the characters and leaves the words for later; otherwise it adds
 * visual words one at a time and starts a new line where the wrap width would be passed. A pending
 * line gets its words from MakeWords, at the first query or change that needs them. Offsets and
 * columns are 1-based and derive from the text line, so a view into the text subtracts one to get
 * its index.
 */
#include "editor/vxVisualLines.h"

#include "editor/vxTextDocument.h"

// --- words ------------------------------------------------------------------------

TvxVisualWord::TvxVisualWord(TvxTextWord *ATextWord, TvxVisualLine *AVisualLine)
    : FTextWord(ATextWord), fVisualLine(AVisualLine)
{
    VX_ASSERT_MSG(AVisualLine != nullptr, QStringLiteral("A visual word needs a visual line."));
}

TvxTextWordType TvxVisualWord::TextWordType() const
{
    return FTextWord ? FTextWord->TextType() : wtWords;
}

qint32 TvxVisualWord::Length() const
{
    return FTextWord ? FTextWord->Length() : 0;
}

QString TvxVisualWord::Text() const
{
    return TextView().toString();
}

QStringView TvxVisualWord::TextView() const
{
    if (!FTextWord)
        return {};
    // Offset() is 1-based and mid() is 0-based: a word at column 3 of a text line with offset 11
    // has offset 13 and is read from index 12.
    return QStringView(FTextWord->Line()->Document()->Text()).mid(Offset() - 1, FTextWord->Length());
}

qint32 TvxVisualWord::Offset() const
{
    VX_ASSERT_MSG(FTextWord != nullptr, QStringLiteral("A visual word without a text word has no offset."));
    return FTextWord->Line()->Offset() + FTextWord->Start() - 1;
}

qint32 TvxVisualWord::Start() const
{
    // Adds up the lengths of the words in front, so the cost grows with the word's place in the
    // line. A word that is not in the line gets the column after the last word.
    qint32 column = 1;
    for (const auto &word : fVisualLine->VisualWords()) {
        if (word.get() == this)
            return column;
        column += word->Length();
    }
    return column;
}

namespace {

// The width of a word of AType and ALength characters; AText gives the
// characters of a run of text.
template <typename FText>
qint32 WordWidth(TvxTextWordType AType, qint32 ALength, const FText &AText, const TvxWordMeasure &AMeasure)
{
    if (AType == wtTerminator)
        return 0;
    // Without metrics each character counts 4 pixels, a tab included, and a placeholder counts as
    // three of them for its dots, 12 pixels.
    if (!AMeasure.Metrics)
        return AType == wtFoldedRegion ? 3 * 4 : ALength * 4;
    switch (AType) {
    case wtSpace:
        return ALength * AMeasure.Metrics->SpaceWidth();
    case wtTab:
        // A tab is always TabSize cells wide, wherever it starts: two tabs with an x width of 4
        // and a tab size of 4 take 32 pixels.
        return ALength * AMeasure.Metrics->XWidth() * AMeasure.TabSize;
    case wtFoldedRegion:
        return AMeasure.Metrics->TextWidth(u"...");
    default:
        return AMeasure.Metrics->TextWidth(AText());
    }
}

} // namespace

qint32 TvxVisualWord::Width(const TvxWordMeasure &AMeasure) const
{
    return WordWidth(TextWordType(), Length(), [this] { return TextView(); }, AMeasure);
}

qint32 vxTextLineWidth(TvxTextLine *ATextLine, const TvxWordMeasure &AMeasure)
{
    const QString &text = ATextLine->Document()->Text();
    const auto &words = ATextLine->Words();
    qint32 width = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const TvxTextWord &word = words[i];
        width += WordWidth(word.TextType(), word.Length(), [&] {
            // The same index TvxVisualWord::TextView uses, written in one step: line offset 11 and
            // word start 3 give 12.
            return QStringView(text).mid(ATextLine->Offset() + word.Start() - 2, word.Length());
        }, AMeasure);
    }
    return width;
}

// Has no text word, so whatever the base class reads from one is overridden here. With the region
// beginning at 40 and AOffset 46, fDelta is 6; once ten characters are inserted before the region
// it begins at 50 and Offset() gives 56.
TvxVisualFoldedRegion::TvxVisualFoldedRegion(TvxTextRegion *ARegion, qint32 AOffset, TvxVisualLine *AVisualLine)
    : TvxVisualWord(nullptr, AVisualLine), fRegion(ARegion), fDelta(AOffset - ARegion->RegionBegin())
{
}

qint32 TvxVisualFoldedRegion::Offset() const
{
    return fRegion->RegionBegin() + fDelta;
}

// --- lines ------------------------------------------------------------------------

TvxVisualLine::TvxVisualLine(TvxTextLine *ATextLine, qint32 AStartColumn, qint32 ATextLineIndex)
    : FTextLine(ATextLine), fStartColumn(AStartColumn), FTextLineIndex(ATextLineIndex)
{
}

TvxVisualLine::~TvxVisualLine() = default;

// On 64-bit: 8 bytes for the text line pointer, 12 for three integers, 4 shared by the index and
// the flag, and 8 for the word list. A new field breaks the build here.
static_assert(sizeof(void *) != 8 || sizeof(TvxVisualLine) == 32, "a visual line packs into 32 bytes");

void *TvxVisualLine::operator new(size_t ASize)
{
    return TvxPooled<TvxVisualLine>::Allocate(ASize);
}

void TvxVisualLine::operator delete(void *APointer, size_t ASize)
{
    TvxPooled<TvxVisualLine>::Free(APointer, ASize);
}

qint32 TvxVisualLine::Offset() const
{
    return FTextLine->Offset() + fStartColumn - 1;
}

// A pending line answers from its text line, so asking for the length does not make the words.
qint32 TvxVisualLine::Length() const
{
    if (fWordsPending)
        return fFullLength - FTextLine->TerminatorLength();
    if (EndsWithTerminator())
        return fFullLength - FVisualWords.back()->Length();
    return fFullLength;
}

bool TvxVisualLine::EndsWithTerminator() const
{
    if (fWordsPending)
        return FTextLine->TerminatorLength() > 0;
    return !FVisualWords.empty() && FVisualWords.back()->TextWordType() == wtTerminator;
}

void TvxVisualLine::MakeWords() const
{
    // Cleared before the words are added, so that an EnsureWords reached during the build would
    // not start a second one.
    fWordsPending = false;
    // Width and length were set when the line was laid out.
    TvxTextLine *textLine = FTextLine;
    const size_t count = textLine->Words().size();
    FVisualWords.reserve(count);
    auto *self = const_cast<TvxVisualLine *>(this);
    for (size_t i = 0; i < count; ++i)
        FVisualWords.push_back(std::make_unique<TvxVisualWord>(textLine->WordAt(i), self));
}

namespace {

// The width of a line from its characters alone, or -1 where that could
// differ from the sum of its words' widths: a tab (a tab cell as a word of its
// own, a character inside a comment or string), a surrogate pair (a word may
// end between its halves), a control character or a space other than U+0020
// (a run of spaces is measured as space widths).
bool MeasurableFromCharacters(QStringView AText)
{
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        // Lets U+0020 and ordinary letters through; "a\tb" fails on the tab and a no-break space
        // fails on isSpace().
        if (u < 0x20 || c.isSurrogate() || (u >= 0x7F && (u < 0xA0 || c.isSpace())))
            return false;
    }
    return true;
}

qint32 LineWidthFromCharacters(QStringView AText, const TvxWordMeasure &AMeasure)
{
    if (!MeasurableFromCharacters(AText))
        return -1;
    if (!AMeasure.Metrics)
        return qint32(AText.size()) * 4;
    return AMeasure.Metrics->TextWidth(AText);
}

// The characters of a whole text line that could be laid out pending, or
// an empty view with AOk false where it cannot.
QStringView PendingText(const TvxTextLine *ATextLine, const TvxWordMeasure &AMeasure, bool &AOk)
{
    AOk = false;
    // An empty line is refused because IsComputed() is true for a pending line, while a line
    // without words must report false.
    if (!ATextLine || ATextLine->FullLength() == 0)
        return {};
    // Words of spaces are measured with SpaceWidth(); if the metrics give a space in running text
    // another width, the two sums would differ.
    if (AMeasure.Metrics && AMeasure.Metrics->TextWidth(u" ") != AMeasure.Metrics->SpaceWidth())
        return {};
    AOk = true;
    return QStringView(ATextLine->Document()->Text()).mid(ATextLine->Offset() - 1, ATextLine->Length());
}

} // namespace

qint32 TvxVisualLine::PendingWidth(const TvxTextLine *ATextLine, const TvxWordMeasure &AMeasure)
{
    bool ok = false;
    const QStringView text = PendingText(ATextLine, AMeasure, ok);
    return ok ? LineWidthFromCharacters(text, AMeasure) : -1;
}

bool TvxVisualLine::LayOutPending(const TvxWordMeasure &AMeasure)
{
    // Only a line that starts at column 1 and has no words yet can stand for the whole text line,
    // which is what MakeWords will fill in later.
    if (fStartColumn != 1 || !FVisualWords.empty())
        return false;
    const qint32 width = PendingWidth(FTextLine, AMeasure);
    if (width < 0)
        return false;
    FWidth = width;
    fFullLength = FTextLine->FullLength();
    fWordsPending = true;
    return true;
}

QString TvxVisualLine::Text() const
{
    QString text;
    for (const auto &word : VisualWords())
        text += word->TextView();
    return text;
}

TvxVisualFoldedRegion *TvxVisualLine::FirstVisualFoldedRegion() const
{
    if (fWordsPending)
        return nullptr;  // a pending line holds text words only
    for (const auto &word : FVisualWords)
        if (word->TextWordType() == wtFoldedRegion)
            return static_cast<TvxVisualFoldedRegion *>(word.get());
    return nullptr;
}

bool TvxVisualLine::IsStartVisualFoldedRegion(qint32 AColumn) const
{
    if (fWordsPending)
        return false;
    qint32 column = 1;
    for (const auto &word : FVisualWords) {
        if (column == AColumn && word->TextWordType() == wtFoldedRegion)
            return true;
        column += word->Length();
    }
    return false;
}

void TvxVisualLine::InsertWord(int AIndex, std::unique_ptr<TvxVisualWord> AWord, const TvxWordMeasure &AMeasure)
{
    // The words must exist first: AIndex counts them, and a later MakeWords would append the whole
    // line's words behind the new one.
    EnsureWords();
    AWord->SetVisualLine(this);
    fFullLength += AWord->Length();
    // Length and width are read before the move below, which leaves AWord null.
    FWidth += AWord->Width(AMeasure);
    FVisualWords.insert(FVisualWords.begin() + AIndex, std::move(AWord));
}

void TvxVisualLine::AddWord(std::unique_ptr<TvxVisualWord> AWord, const TvxWordMeasure &AMeasure)
{
    InsertWord(WordCount(), std::move(AWord), AMeasure);
}

void TvxVisualLine::AddWordBeforeTerminator(std::unique_ptr<TvxVisualWord> AWord, const TvxWordMeasure &AMeasure)
{
    InsertWord(EndsWithTerminator() ? WordCount() - 1 : WordCount(), std::move(AWord), AMeasure);
}

std::unique_ptr<TvxVisualWord> TvxVisualLine::ExtractWord(int AIndex, const TvxWordMeasure &AMeasure)
{
    EnsureWords();
    std::unique_ptr<TvxVisualWord> word = std::move(FVisualWords.at(size_t(AIndex)));
    FVisualWords.erase(FVisualWords.begin() + AIndex);
    fFullLength -= word->Length();
    // AMeasure must be the one the word was added or last remeasured with, or FWidth no longer
    // equals the sum of the remaining words.
    FWidth -= word->Width(AMeasure);
    return word;
}

int TvxVisualLine::IndexOfWord(const TvxVisualWord *AWord) const
{
    EnsureWords();
    for (size_t i = 0; i < FVisualWords.size(); ++i)
        if (FVisualWords[i].get() == AWord)
            return int(i);
    return -1;
}

// Only FWidth is recomputed; the lengths do not depend on the font or the tab size.
void TvxVisualLine::Remeasure(const TvxWordMeasure &AMeasure)
{
    if (fWordsPending) {
        // Measured again from the characters where that still gives the
        // words' sum; else the words are made and measured.
        fWordsPending = false;
        if (LayOutPending(AMeasure))
            return;
        MakeWords();
    }
    FWidth = 0;
    for (const auto &word : FVisualWords)
        FWidth += word->Width(AMeasure);
}

// --- layout -----------------------------------------------------------------------

void vxLayoutTextLine(TvxTextLine *ATextLine, qint32 ATextLineIndex, qint32 AWrapWidth, const TvxWordMeasure &AMeasure,
                      TvxLargeVector<TvxVisualLine *> &ALines)
{
    // Created with new and handed over through ALines, whose owner has to delete it.
    auto *line = new TvxVisualLine(ATextLine, 1, ATextLineIndex);
    ALines.push_back(line);
    // Wrapping needs each word's width to find the breaks, so only an unwrapped line can be left
    // pending.
    if (AWrapWidth <= 0 && line->LayOutPending(AMeasure))
        return;
    const auto &words = ATextLine->Words();
    // Room for every word: the whole text line, unless it wraps.
    line->ReserveWords(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        TvxTextWord *textWord = ATextLine->WordAt(i);
        auto word = std::make_unique<TvxVisualWord>(textWord, line);
        // IsComputed() is false while the line has no word, so a word wider than the wrap width
        // still gets placed, alone on its line. With a wrap width of 40 and 4 pixels a character,
        // "select" and a space take 28; "amount" would make 52, so it starts a new line at column
        // 8.
        if (AWrapWidth > 0 && line->IsComputed() && textWord->TextType() != wtTerminator
            && line->Width() + word->Width(AMeasure) > AWrapWidth) {
            line = new TvxVisualLine(ATextLine, textWord->Start(), ATextLineIndex);
            ALines.push_back(line);
        }
        // The word was built for the line before the break; InsertWord points it at the line that
        // really takes it.
        line->AddWord(std::move(word), AMeasure);
    }
}
