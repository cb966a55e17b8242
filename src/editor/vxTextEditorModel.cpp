/*
 * Keeps the visual lines, caret, selection and scroll position of a text editor in step with its
 * document and turns editing commands into document edits. A command changes the text through the
 * document's Replace, which calls back here: lines going, lines inserted, lines shifted, then
 * DocumentChanged for the selection and caret. Offsets are 1-based and survive a new layout;
 * visual locations (0-based line, 1-based column) do not, so the code converts through offsets
 * whenever lines move. Without word wrap a visual line may be a nil entry that stands for the text
 * line of the same index. Folding parks visual lines in their region, and fParked lists the
 * regions in the order they were folded.
 */
#include "editor/vxTextEditorModel.h"

#include "editor/vxFindAndReplace.h"

#include <algorithm>

// --- caret ------------------------------------------------------------------------

TvxInnerCaret::TvxInnerCaret(TvxTextEditorModel *AEditor) : FTextEditor(AEditor)
{
    VX_ASSERT_MSG(AEditor != nullptr, QStringLiteral("A caret needs an editor."));
}

// Lines are 0-based and columns 1-based; the column may be one past the line's length, which is
// the place after its last character. On a line of 5 characters, column 9 becomes 6. Without
// visual lines the answer is (0, 1).
TvxTextLocation TvxInnerCaret::Clamped(const TvxTextLocation &AValue) const
{
    const int count = FTextEditor->VisualLineCount();
    if (count == 0)
        return TvxTextLocation(0, 1);
    const qint32 line = std::clamp(AValue.Line, 0, count - 1);
    const qint32 column = std::clamp(AValue.Column, 1, FTextEditor->VisualLine(line)->Length() + 1);
    return TvxTextLocation(line, column);
}

// Stores without clamping, so callers pass a clamped location. The fields are set before the event
// fires because the editor's handler reads Offset(), which is computed from them.
void TvxInnerCaret::Store(const TvxTextLocation &AValue)
{
    FLine = AValue.Line;
    FColumn = AValue.Column;
    UpdateCaretPosition();
    if (OnPositionChanged)
        OnPositionChanged(this);
}

// Fires the position event only when the clamped location differs from the stored one. The assert
// rejects negative lines and columns below 1, while a location that is too large is pulled back
// into the text.
void TvxInnerCaret::SetVisualPosition(const TvxTextLocation &AValue)
{
    if (AValue == VisualPosition())
        return;
    VX_ASSERT_MSG(AValue.Line >= 0 && AValue.Column >= 1,
                  QStringLiteral("Invalid caret position (%1, %2).").arg(AValue.Line).arg(AValue.Column));
    const TvxTextLocation clamped = Clamped(AValue);
    if (clamped == VisualPosition())
        return;
    Store(clamped);
}

qint32 TvxInnerCaret::Offset() const
{
    return FTextEditor->VisualLocationToOffset(VisualPosition());
}

// Compares offsets and not locations: an offset hidden in a folded region and the offset of its
// placeholder differ, although they show at the same place.
void TvxInnerCaret::SetOffset(qint32 AValue)
{
    if (AValue != Offset())
        SetVisualPosition(FTextEditor->OffsetToVisualLocation(AValue));
}

// Goes through the offset, since word wrap and folding make visual lines differ from text lines.
TvxTextLocation TvxInnerCaret::TextPosition() const
{
    return FTextEditor->Document()->OffsetToLocation(Offset());
}

void TvxInnerCaret::SetTextPosition(const TvxTextLocation &AValue)
{
    VX_ASSERT_MSG(AValue.Line >= 0 && AValue.Column >= 1,
                  QStringLiteral("Invalid caret position (%1, %2).").arg(AValue.Line).arg(AValue.Column));
    SetOffset(FTextEditor->Document()->LocationToOffset(AValue));
}

// Needed after the visual lines have changed under the caret: the stored location may then lie
// outside them. The event fires only when the caret really has to move.
void TvxInnerCaret::ValidateCaretPosition()
{
    const TvxTextLocation clamped = Clamped(VisualPosition());
    if (clamped != VisualPosition())
        Store(clamped);
}

// --- construction -----------------------------------------------------------------

TvxTextEditorModel::TvxTextEditorModel(const TvxDocumentFactory &ADocumentFactory)
    : FOptions(std::make_unique<TvxTextEditorProperties>()), FTextAreaList(this), fMetrics(&fDefaultMetrics)
{
    // The factory gets this editor while it is still being constructed. The document's events are
    // connected only further down, once the caret exists, because their handlers use both.
    FDocument = ADocumentFactory ? ADocumentFactory(this) : std::make_unique<TvxTextDocument>(this);
    FCaret = std::make_unique<TvxInnerCaret>(this);
    FCaret->OnPositionChanged = [this](TvxInnerCaret *) { DoCaretPositionChanged(); };
    FDocument->OnDocumentChanging = [this](TvxTextDocument *, qint32 AOffset, qint32 ALength, const QString &,
                                           const QString &) { DocumentChanging(AOffset, ALength); };
    FDocument->OnDocumentChanged = [this](TvxTextDocument *, qint32 AOffset, qint32 ALength, const QString &AOld,
                                          const QString &ANew) { DocumentChanged(AOffset, ALength, AOld, ANew); };
    FDocument->OnTextChanged = [this](TvxTextDocument *) { DocumentTextChanged(); };
    FWordWrap = FOptions->WordWrap();
    // Lays out the lines the document has at this point, as no line callback has to come for them.
    UpdateVisualLines();
}

TvxTextEditorModel::~TvxTextEditorModel()
{
    FFindAndReplace.reset();
    // The regions go with the document: their parked lines need no editor.
    fParked.clear();
    fRefold.clear();
    // Set before the document is freed: TextRegionDestroying then returns at once and does not try
    // to move parked lines back into a view that is going away.
    fDestroying = true;
    FDocument.reset();
    FVisualLines.Clear();
}

// Only the outermost EndUpdate reports. Any number of changes inside the update gives one
// OnDocumentChanged, and none when DocumentChanged never set the flag. The flag is cleared first,
// so a handler that edits again starts from a clean state.
void TvxTextEditorModel::EndUpdate()
{
    VX_ASSERT_MSG(FUpdating > 0, QStringLiteral("TvxTextEditorModel.EndUpdate, Updating <= 0"));
    if (--FUpdating > 0)
        return;
    if (FDocumentUpdatedFlag) {
        FDocumentUpdatedFlag = false;
        if (OnDocumentChanged)
            OnDocumentChanged(this);
    }
}

// Runs an editing command as one undo step and one update. An exception still brings the update
// depth back before it goes on to the caller; otherwise OnDocumentChanged would stay held back for
// good.
template <typename F>
void TvxTextEditorModel::Command(F AAction)
{
    BeginUpdate();
    try {
        {
            // The inner block closes the undo group before EndUpdate, so a handler of
            // OnDocumentChanged runs with the command's undo step complete.
            TvxUndoGroupScope group(FDocument->UndoManager());
            AAction();
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// --- layout -----------------------------------------------------------------------

void TvxTextEditorModel::SetMetrics(const IvxTextMetrics *AMetrics)
{
    // The metrics are kept by pointer and not owned: they must outlive their use here. Nil goes
    // back to the built-in ones.
    fMetrics = AMetrics ? AMetrics : &fDefaultMetrics;
    RecalculateLayout();
}

TvxWordMeasure TvxTextEditorModel::WordMeasure() const
{
    // A tab is at least one column wide, whatever the options hold, so tab widths never become
    // zero or negative through TabSize.
    return TvxWordMeasure{fMetrics, std::max(FOptions->TabSize(), 1)};
}

// The width is remembered without word wrap too, and counts once wrapping is switched on.
void TvxTextEditorModel::SetWrapWidth(qint32 AValue)
{
    if (AValue == fWrapWidth)
        return;
    fWrapWidth = AValue;
    if (FWordWrap)
        RecalculateLayout();
}

void TvxTextEditorModel::SetWordWrap(bool AValue)
{
    if (AValue == FWordWrap)
        return;
    FWordWrap = AValue;
    RecalculateLayout();
}

// Lays everything out again. Folded lines must come back before the list is cleared, and it must
// be cleared because UpdateVisualLines keeps the visual lines it finds. The selection holds
// offsets, which the new layout leaves valid; the caret's visual location is worked out again from
// the selection's end.
void TvxTextEditorModel::RecalculateLayout()
{
    const qint32 selectionStart = FSelectionStart;
    const qint32 selectionEnd = FSelectionEnd;
    FoldAll(false);
    FVisualLines.Clear();
    UpdateVisualLines();
    FSelectionStart = selectionStart;
    FSelectionEnd = selectionEnd;
    FCaret->SetVisualPosition(OffsetToVisualLocation(selectionEnd));
    FCaret->ValidateCaretPosition();
    Invalidate();
}

// Merges the present visual lines with the text lines, both in ascending order of text line.
// Visual lines of text lines already passed are deleted, those of the current one are kept, and a
// text line without any is laid out.
void TvxTextEditorModel::UpdateVisualLines()
{
    const int textLines = FDocument->LineCount();
    if (textLines == 0) {
        FVisualLines.Clear();
        return;
    }
    // Everything must be unfolded for the merge: only then do the visual lines follow the order of
    // the text lines, and only then is a nil entry's place the index of its text line.
    FoldAll(false);
    // Text lines keep the visual lines they have; the others are laid out.
    const TvxWordMeasure measure = WordMeasure();
    const qint32 wrapWidth = WrapWidthInEffect();
    // A wrapped text line can take several visual lines, so a place in the list no longer names a
    // text line and nil entries cannot stay.
    if (wrapWidth > 0)
        MakeAllVisualLines();
    // Ownership passes to this function: from here on each extracted line must either go into the
    // new list or be deleted.
    TvxLargeVector<TvxVisualLine *> existing = FVisualLines.ExtractRange(0, FVisualLines.Count());
    // A nil entry stands for the text line of its place (one visual line a text line).
    const auto textLineOf = [&existing](size_t AIndex) {
        return existing[AIndex] ? existing[AIndex]->TextLineIndex() : int(AIndex);
    };
    TvxLargeVector<TvxVisualLine *> lines;
    lines.reserve(std::max(existing.size(), size_t(textLines)));
    size_t next = 0;
    for (int i = 0; i < textLines; ++i) {
        while (next < existing.size() && textLineOf(next) < i) {
            delete existing[next];
            ++next;
        }
        if (next < existing.size() && textLineOf(next) == i) {
            // A wrapped text line has several visual lines, and all of them stay.
            while (next < existing.size() && textLineOf(next) == i)
                lines.push_back(existing[next++]);
            continue;
        }
        // Made on demand: a whole line that would wait for its words (its
        // width is kept by the text line meanwhile). A line whose width does
        // not follow from its characters alone (a tab, ...) is measured
        // from its words, laid out here and let go again: kept, their words
        // took 400 bytes a line, tens of megabytes in a large script.
        if (wrapWidth <= 0) {
            TvxTextLine *textLine = FDocument->Lines(i);
            qint32 width = TvxVisualLine::PendingWidth(textLine, measure);
            // A negative width means that the characters alone do not tell it. An empty line is
            // not measured by words; if its width is unknown it is laid out below.
            if (width < 0 && textLine->FullLength() > 0)
                width = MeasureByWords(textLine, measure);
            if (width >= 0) {
                textLine->SetWidth(width);
                // The nil entry lands at index i, as each earlier text line gave exactly one entry
                // without word wrap.
                lines.push_back(nullptr);
                continue;
            }
        }
        vxLayoutTextLine(FDocument->Lines(i), i, wrapWidth, measure, lines);
    }
    // What is left belongs to text lines beyond the present last one.
    for (; next < existing.size(); ++next)
        delete existing[next];
    existing = {};
    FVisualLines.InsertRange(0, std::move(lines));
    // Regions still marked as folded take their lines out of the new list again.
    FoldAll(true);
}

int TvxTextEditorModel::GetVisualLineIndexFromOffset(qint32 AOffset) const
{
    // The last visual line whose offset is not above AOffset.
    int low = 0;
    int high = FVisualLines.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (VisualLineOffset(middle) <= AOffset)
            low = middle + 1;
        else
            high = middle;
    }
    return std::max(low - 1, 0);
}

// Gives -1 when no visual line belongs to that text line, as when a fold has parked it.
int TvxTextEditorModel::FirstVisualLineOfTextLine(int ATextLine) const
{
    return VisualLinesBefore(ATextLine) < FVisualLines.Count()
                   && VisualLineTextLine(VisualLinesBefore(ATextLine)) == ATextLine
               ? VisualLinesBefore(ATextLine)
               : -1;
}

// The number of visual lines of text lines before ATextLine (bisection).
int TvxTextEditorModel::VisualLinesBefore(int ATextLine) const
{
    int low = 0;
    int high = FVisualLines.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (VisualLineTextLine(middle) < ATextLine)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Measuring parses the line's words. Whether they were there before is noted first, so that words
// someone else had parsed stay.
qint32 TvxTextEditorModel::MeasureByWords(TvxTextLine *ATextLine, const TvxWordMeasure &AMeasure) const
{
    const bool parsed = ATextLine->IsParsed();
    const qint32 width = vxTextLineWidth(ATextLine, AMeasure);
    // Words parsed for this alone go again (the line's visual line parses them when it is made).
    if (!parsed)
        ATextLine->ClearWords();
    return width;
}

// Replaces a nil entry by its visual line. AIndex serves as visual and as text line index, which
// holds for nil entries only. The wrap width is 0 because nil entries are made only without word
// wrap. The list takes the new line over.
TvxVisualLine *TvxTextEditorModel::MakeVisualLine(int AIndex) const
{
    TvxLargeVector<TvxVisualLine *> made;
    vxLayoutTextLine(FDocument->Lines(AIndex), AIndex, 0, WordMeasure(), made);
    FVisualLines.SetItems(AIndex, made.front());
    return made.front();
}

// Must run before anything makes visual and text line numbers differ: a nil entry moved to another
// place would stand for another text line.
void TvxTextEditorModel::MakeAllVisualLines()
{
    FVisualLines.MakeDense();
    for (int i = 0; i < FVisualLines.Count(); ++i)
        if (!FVisualLines.Items(i))
            MakeVisualLine(i);
}

qint32 TvxTextEditorModel::VisualLineOffset(int AIndex) const
{
    const TvxVisualLine *line = FVisualLines.Items(AIndex);
    return line ? line->Offset() : FDocument->Lines(AIndex)->Offset();
}

int TvxTextEditorModel::VisualLineTextLine(int AIndex) const
{
    const TvxVisualLine *line = FVisualLines.Items(AIndex);
    return line ? line->TextLineIndex() : AIndex;
}

// Takes the cheapest source that knows the width: the visual line, then the width kept by the text
// line, then the characters, and last a visual line made for the purpose.
qint32 TvxTextEditorModel::VisualLineWidth(int AIndex) const
{
    if (const TvxVisualLine *line = FVisualLines.Items(AIndex))
        return line->Width();
    // A text line keeps no width this wide: measured again (from its
    // words when its characters do not tell).
    const TvxTextLine *textLine = FDocument->Lines(AIndex);
    if (const qint32 width = textLine->Width(); width >= 0)
        return width;
    const qint32 width = TvxVisualLine::PendingWidth(textLine, WordMeasure());
    return width >= 0 ? width : VisualLine(AIndex)->Width();
}

// Walks the words and adds up their lengths. In a line at offset 11 with words of 5, 1 and 5
// characters, offset 18 takes the column to 6, then 7, then 8. The min caps an offset beyond a
// word at that word's end, so an offset in the terminator gives the column before it.
TvxTextLocation TvxTextEditorModel::OffsetToVisualLocation(qint32 AOffset) const
{
    if (AOffset <= 1 || FDocument->TextLength() == 0 || FVisualLines.Count() == 0)
        return TvxTextLocation(0, 1);
    const int index = GetVisualLineIndexFromOffset(AOffset);
    const TvxVisualLine *line = VisualLine(index);
    qint32 running = 1;
    qint32 column = 1;
    for (const auto &word : line->VisualWords()) {
        const TvxTextWordType type = word->TextWordType();
        if (type == wtTerminator)
            break;
        const qint32 offset = word->Offset();
        if (offset > AOffset)
            break;
        // An offset hidden in the folded region stays at the column in front of the placeholder.
        // The first offset after the region passes this test and gets the column behind the
        // placeholder.
        if (type == wtFoldedRegion && static_cast<const TvxVisualFoldedRegion *>(word.get())->Region()->RegionEnd() >= AOffset)
            break;
        column = std::min(running + word->Length(), AOffset + running - offset);
        running += word->Length();
    }
    return TvxTextLocation(index, column);
}

// The reverse of OffsetToVisualLocation; 0 means that there is no such line. The result is refined
// word by word and stays at the last word reached, so a column past the end gives the offset just
// behind the visible text.
qint32 TvxTextEditorModel::CalcOffsetFromVisualLocation(const TvxTextLocation &ALocation) const
{
    if (ALocation.Line < 0 || ALocation.Line >= FVisualLines.Count())
        return 0;
    const TvxVisualLine *line = VisualLine(ALocation.Line);
    qint32 result = line->Offset();
    qint32 start = 1;
    for (const auto &word : line->VisualWords()) {
        const TvxTextWordType type = word->TextWordType();
        if (start > ALocation.Column || type == wtTerminator)
            break;
        // A placeholder cannot be entered: a column in front of it gives the placeholder's own
        // offset, any column further right the first offset after the region.
        if (type == wtFoldedRegion && start < ALocation.Column)
            result = static_cast<const TvxVisualFoldedRegion *>(word.get())->Region()->RegionEnd() + 1;
        else
            result = word->Offset() + std::min(word->Length(), ALocation.Column - start);
        start += word->Length();
    }
    return result;
}

// Any place behind the last line's text gives TextLength + 1, the end of the text. This also
// covers a view without lines, where a caret at (0, 1) in an empty text gets offset 1.
qint32 TvxTextEditorModel::VisualLocationToOffset(const TvxTextLocation &ALocation) const
{
    if (ALocation.Line < 0 || ALocation.Column < 0)
        return 0;
    const int last = FVisualLines.Count() - 1;
    if (ALocation.Line < last || (ALocation.Line == last && ALocation.Column <= VisualLine(last)->Length()))
        return CalcOffsetFromVisualLocation(ALocation);
    return FDocument->TextLength() + 1;
}

// Looks the word up by visual column and not by offset, so an offset hidden in a folded region is
// searched at its placeholder. Nil when no word holds the column.
TvxVisualWord *TvxTextEditorModel::GetVisualWordFromOffset(qint32 AOffset) const
{
    if (FVisualLines.Count() == 0)
        return nullptr;
    const TvxTextLocation location = OffsetToVisualLocation(AOffset);
    for (const auto &word : VisualLine(location.Line)->VisualWords())
        if (word->Contains(location.Column))
            return word.get();
    return nullptr;
}

// The number of QChars that Backspace has to remove for one character. Placeholders, terminators
// and the start of a line give 1; callers treat those cases themselves.
qint32 TvxTextEditorModel::CharLengthBefore(qint32 AOffset) const
{
    if (FVisualLines.Count() == 0 || AOffset <= 1)
        return 1;
    const TvxTextLocation location = OffsetToVisualLocation(AOffset);
    if (location.Column <= 1)
        return 1;
    const TvxVisualWord *before = GetVisualWordFromOffset(AOffset - 1);
    if (!before || before->TextWordType() == wtFoldedRegion || before->TextWordType() == wtTerminator)
        return 1;
    const TvxVisualLine *line = VisualLine(location.Line);
    // The search must not go back beyond the visual line. The offsets are 1-based and the helper's
    // positions 0-based: for offset 20 it gets 19, and an answer of 17 means a character of two
    // units, 19 - 17.
    const qint32 from = std::max(line->Offset(), AOffset - (location.Column - 1));
    const qsizetype start = TvxTextHelpers::PreviousCharStart(FDocument->Text(), AOffset - 1, from - 1);
    return std::max(qint32(AOffset - 1 - start), 1);
}

// The terminator for new lines: that of the caret's line, else the first one found in the text,
// else CR LF. A text with lone LFs therefore stays uniform even when the caret is on the last
// line, which has none.
QString TvxTextEditorModel::LineBreak() const
{
    if (FVisualLines.Count() > 0) {
        const int line = std::clamp(FCaret->Line(), 0, FVisualLines.Count() - 1);
        if (const TvxTextLine *textLine = VisualLine(line)->TextLine(); textLine && textLine->TerminatorLength() > 0)
            return textLine->Terminator();
    }
    for (int i = 0; i < FDocument->LineCount(); ++i)
        if (const TvxTextLine *textLine = FDocument->Lines(i); textLine->TerminatorLength() > 0)
            return textLine->Terminator();
    return QStringLiteral("\r\n");
}

qint32 TvxTextEditorModel::CharLengthAt(qint32 AOffset) const
{
    if (FVisualLines.Count() == 0 || AOffset > FDocument->TextLength())
        return 1;
    const TvxVisualWord *word = GetVisualWordFromOffset(AOffset);
    if (!word || word->TextWordType() == wtFoldedRegion || word->TextWordType() == wtTerminator)
        return 1;
    const TvxTextLocation location = OffsetToVisualLocation(AOffset);
    const TvxVisualLine *line = VisualLine(location.Line);
    // One past the last offset of the visual line: at offset 14, column 4 of a line of 10
    // characters, this is 21. At least one character is left to look at.
    const qint32 to = AOffset + std::max(line->Length() + 1 - location.Column, 1);
    const qsizetype end = TvxTextHelpers::NextCharEnd(FDocument->Text(), AOffset - 1, to - 1);
    return std::max(qint32(end - (AOffset - 1)), 1);
}

namespace {

// Width of the first ACount characters of a word, measured as caret and
// point positions measure it.
qint32 PartWidth(const TvxVisualWord *AWord, qint32 ACount, const TvxWordMeasure &AMeasure)
{
    const IvxTextMetrics *metrics = AMeasure.Metrics;
    switch (AWord->TextWordType()) {
    case wtSpace:
        return ACount * metrics->SpaceWidth();
    case wtTab:
        return ACount * metrics->XWidth() * AMeasure.TabSize;
    case wtFoldedRegion:
        // A placeholder is drawn as a whole, so its first character counts for the full width and
        // the others for none.
        return ACount > 0 ? AWord->Width(AMeasure) : 0;
    case wtTerminator:
        return 0;
    default:
        return metrics->TextWidth(AWord->TextView().left(ACount));
    }
}

} // namespace

QPoint TvxTextEditorModel::VisualLocationToPoint(qint32 ALine, qint32 AColumn) const
{
    const qint32 height = std::max(fMetrics->FontHeight(), 1);
    qint32 x = fLayout.GutterWidth + fLayout.LeftMargin;
    const qint32 y = fLayout.TextTop + ALine * height + fLayout.TopMargin - (fLayout.Origin.y() % height);
    // Column 1 needs no words, as it lies at the left edge. For other columns the words before it
    // add their full widths and the word that holds it adds a part.
    if (AColumn != 1 && FVisualLines.Count() > 0) {
        const TvxVisualLine *line = VisualLine(std::min(ALine, FVisualLines.Count() - 1));
        const TvxWordMeasure measure = WordMeasure();
        qint32 start = 1;
        for (const auto &word : line->VisualWords()) {
            const qint32 end = start + word->Length();
            if (AColumn >= start && AColumn < end) {
                x += PartWidth(word.get(), AColumn - start, measure);
                break;
            }
            x += PartWidth(word.get(), word->Length(), measure);
            // A column right behind a word needs nothing more; going on would add the width of the
            // next word.
            if (end == AColumn)
                break;
            start = end;
        }
    }
    return QPoint(x, y);
}

QPoint TvxTextEditorModel::OffsetToPoint(qint32 AOffset) const
{
    const TvxTextLocation location = OffsetToVisualLocation(AOffset);
    return VisualLocationToPoint(location.Line, location.Column);
}

TvxTextLocation TvxTextEditorModel::GetCharLocationFromPoint(const QPoint &APoint) const
{
    if (FVisualLines.Count() == 0)
        return TvxTextLocation(0, 1);
    const qint32 height = std::max(fMetrics->FontHeight(), 1);
    // Points above the first or below the last line are pulled to that line, so a selection
    // dragged out of the text still gets a location.
    const qint32 line = std::clamp((APoint.y() + fLayout.Origin.y() - fLayout.TopMargin) / height, 0,
                                   FVisualLines.Count() - 1);
    const qint32 target = APoint.x() + fLayout.Origin.x() - fLayout.LeftMargin;
    const TvxVisualLine *visualLine = VisualLine(line);
    const TvxWordMeasure measure = WordMeasure();
    qint32 x = fLayout.GutterWidth;
    qint32 column = 1;
    for (const auto &word : visualLine->VisualWords()) {
        const qint32 width = PartWidth(word.get(), word->Length(), measure);
        if (target < x + width) {
            // Into the word: the first character whose middle lies right of the point.
            for (qint32 i = 0; i < word->Length(); ++i) {
                // The difference of two part widths, not the width of a lone character, keeps the
                // sum equal to the measured word. With 8 pixel characters from x = 40, a target of
                // 51 passes the first middle (44) but not the second (52), which gives the second
                // column of the word. A placeholder's first character has its whole width, so its
                // right half leads behind the region.
                const qint32 charWidth = PartWidth(word.get(), i + 1, measure) - PartWidth(word.get(), i, measure);
                if (x + charWidth / 2 > target)
                    break;
                x += charWidth;
                ++column;
            }
            break;
        }
        x += width;
        column += word->Length();
    }
    // To the right of the text the walk may also have added the terminator's length; the cap is
    // the one the caret uses.
    return TvxTextLocation(line, std::min(column, visualLine->Length() + 1));
}

TvxVisualWord *TvxTextEditorModel::GetVisualWordFromPoint(const QPoint &APoint) const
{
    const qint32 height = std::max(fMetrics->FontHeight(), 1);
    // Tested first because GetCharLocationFromPoint pulls a point below the text to the last line,
    // where a word would then be found.
    if ((APoint.y() + fLayout.Origin.y() - fLayout.TopMargin) / height >= FVisualLines.Count())
        return nullptr;
    const TvxTextLocation location = GetCharLocationFromPoint(APoint);
    const qint32 target = APoint.x() + fLayout.Origin.x() - fLayout.LeftMargin;
    const TvxWordMeasure measure = WordMeasure();
    qint32 right = fLayout.GutterWidth;
    for (const auto &word : VisualLine(location.Line)->VisualWords()) {
        right += PartWidth(word.get(), word->Length(), measure);
        if (right > target)
            return word.get();
    }
    // The point lies to the right of the line's last word.
    return nullptr;
}

void TvxTextEditorModel::SetFirstVisibleLine(qint32 AValue)
{
    fFirstVisibleLine = std::clamp(AValue, 0, std::max(FVisualLines.Count() - 1, 0));
}

void TvxTextEditorModel::ScrollToCaret()
{
    const qint32 line = FCaret->Line();
    if (line < fFirstVisibleLine)
        SetFirstVisibleLine(line);
    else if (line >= fFirstVisibleLine + fVisibleLinesCount)
        SetFirstVisibleLine(line - fVisibleLinesCount + 1);
}

// --- selection --------------------------------------------------------------------

void TvxTextEditorModel::SetSelectionStart(qint32 AValue)
{
    const qint32 old = FSelectionStart;
    // Offsets run from 1 to TextLength + 1, the place after the last character.
    FSelectionStart = std::clamp(AValue, 1, FDocument->TextLength() + 1);
    if (FSelectionStart != old)
        UpdateSelectionArea();
}

void TvxTextEditorModel::SetSelectionEnd(qint32 AValue)
{
    const qint32 old = FSelectionEnd;
    FSelectionEnd = std::clamp(AValue, 1, FDocument->TextLength() + 1);
    // The caret is placed anew: after a layout change the same offset may
    // have another visual location. An end hidden in a folded region keeps
    // its offset while the caret shows at the placeholder.
    const bool setting = fSettingSelection;
    // While this is set, DoCaretPositionChanged leaves the selection alone. Without it the caret's
    // offset would replace FSelectionEnd, and an end hidden in a fold would be lost. The earlier
    // value is put back, so nested calls work.
    fSettingSelection = true;
    FCaret->SetVisualPosition(OffsetToVisualLocation(FSelectionEnd));
    fSettingSelection = setting;
    if (FSelectionEnd != old)
        UpdateSelectionArea();
}

// AStart may lie above AEnd: the start is the fixed end of the selection, and the caret goes to
// AEnd. SelectionLow and SelectionHigh give the ends in order.
void TvxTextEditorModel::SetSelection(qint32 AStart, qint32 AEnd)
{
    SetSelectionStart(AStart);
    SetSelectionEnd(AEnd);
}

QString TvxTextEditorModel::SelectedText() const
{
    return FDocument->Text().mid(SelectionLow() - 1, SelectionLength());
}

void TvxTextEditorModel::SetSelectedText(const QString &AValue)
{
    // Taken before the Replace, which moves the selection through DocumentChanged. Afterwards the
    // selection is empty and the caret stands behind the new text.
    const qint32 low = SelectionLow();
    FDocument->Replace(low, SelectionLength(), AValue);
    SetSelection(low + qint32(AValue.size()), low + qint32(AValue.size()));
}

// Drops the selection but not its text; the caret stays, as it belongs to the end.
void TvxTextEditorModel::ClearSelection()
{
    if (FSelectionStart == FSelectionEnd)
        return;
    FSelectionStart = FSelectionEnd;
    UpdateSelectionArea();
}

void TvxTextEditorModel::SelectAll()
{
    SetSelection(1, FDocument->TextLength() + 1);
}

// A caret moved on its own takes an empty selection along. When something is selected, the start
// stays put and the selection grows or shrinks to the caret.
void TvxTextEditorModel::DoCaretPositionChanged()
{
    if (!fSettingSelection) {
        const qint32 offset = FCaret->Offset();
        if (FSelectionStart == FSelectionEnd)
            FSelectionStart = offset;
        FSelectionEnd = offset;
        UpdateSelectionArea();
    }
    ScrollToCaret();
    if (UpdateMatchingParentheses())
        Invalidate();
    if (OnCaretPositionChanged)
        OnCaretPositionChanged(this);
}

// --- following the document -------------------------------------------------------

void TvxTextEditorModel::DocumentChanging(qint32 AOffset, qint32 ALength)
{
    Q_UNUSED(AOffset);
    Q_UNUSED(ALength);
    // DocumentChanged works from these saved ends, because the steps between the two events can
    // already move the current ones.
    FOldSelectionStart = FSelectionStart;
    FOldSelectionEnd = FSelectionEnd;
}

void TvxTextEditorModel::DocumentChanged(qint32 AOffset, qint32 ALength, const QString &AOldText,
                                         const QString &ANewText)
{
    FTextAreaList.DocumentChanged(AOffset, ALength, AOldText, ANewText);
    // During a Replace the line callbacks have already brought the visual lines up to date; any
    // other change has them compared with the text lines here.
    if (!FDocument->Replacing())
        UpdateVisualLines();

    // The selection follows the change.
    qint32 start = FOldSelectionStart;
    qint32 end = FOldSelectionEnd;
    // References to start and end, so that the cases below can treat the lower and the higher end
    // while the selection keeps its direction.
    qint32 &low = start <= end ? start : end;
    qint32 &high = start <= end ? end : start;
    const qint32 changeEnd = AOffset + ALength;
    const qint32 newLength = qint32(ANewText.size());
    const qint32 delta = newLength - ALength;
    // Replacing 4 characters at 10 by 1 gives a delta of -3: a caret at 14 goes to 11, one at 12
    // also to 11 (10 + 1), and one at 10 stays. For an insertion changeEnd equals AOffset, so a
    // caret right there moves behind the new text.
    if (start == end) {
        // A caret: before the change it stays, after it (or at its start) it
        // moves along, inside the replaced text it goes after the new text.
        if (start >= changeEnd)
            start = end = start + delta;
        else if (start > AOffset)
            start = end = AOffset + newLength;
    } else if (AOffset >= low && changeEnd <= high) {
        // With the same change a selection from 5 to 20 becomes 5 to 17. Text inserted exactly at
        // either end also lands here and joins the selection.
        high += delta;  // inside: only the higher end moves
    } else if (changeEnd <= low) {
        low += delta;  // before: both move
        high += delta;
    } else if (AOffset < high) {
        // Overlapping: an end inside the replaced text goes to the side of the
        // new text away from the rest of the selection; an end after it moves.
        const bool lowInside = low > AOffset;
        const bool highInside = high < changeEnd;
        if (lowInside && highInside)
            low = high = AOffset + newLength;
        else if (lowInside) {
            low = AOffset + newLength;
            high += delta;
        } else
            high = AOffset;
    }
    // The start is written directly, and SetSelectionEnd then also places the caret. The lines
    // must be up to date by now, since it looks up a visual location.
    FSelectionStart = std::clamp(start, 1, FDocument->TextLength() + 1);
    SetSelectionEnd(end);
    FCaret->ValidateCaretPosition();
    UpdateMatchingParentheses();
    // Inside an update the change is only noted; the outermost EndUpdate reports it.
    if (FUpdating > 0)
        FDocumentUpdatedFlag = true;
    else if (OnDocumentChanged)
        OnDocumentChanged(this);
}

void TvxTextEditorModel::DocumentTextChanged()
{
    // The selection is set before the caret moves, so the caret's handler finds an empty selection
    // and does not extend the old one into the new text.
    FSelectionStart = FSelectionEnd = 1;
    FOldSelectionStart = FOldSelectionEnd = 1;
    FCaret->SetVisualPosition(TvxTextLocation(0, 1));
    FCaret->ValidateCaretPosition();
}

void TvxTextEditorModel::TextLinesInvalidating(qint32 AFirstLine, qint32 ACount)
{
    Q_UNUSED(AFirstLine);
    Q_UNUSED(ACount);
    // A new text: folded regions open (their offsets no longer mean anything);
    // the selection is set anew after the text.
    fFoldingAll = true;
    for (TvxTextRegion *region : FDocument->TextRegions())
        if (region->IsFolded())
            region->SetIsFolded(false);
    fFoldingAll = false;
    FVisualLines.Clear();
}

void TvxTextEditorModel::TextLinesBuilt(qint32 ACount)
{
    Q_UNUSED(ACount);
    UpdateVisualLines();
}

// Brings back the lines of folded regions whose placeholder shows on the text lines AFirst to
// ALast. The regions stay marked as folded and wait in fRefold until SetRegionLinesVisible(false)
// folds them again. It must run before the edit, while the offsets still fit the visual lines.
void TvxTextEditorModel::UnfoldLinesForEdit(int AFirst, int ALast)
{
    const TvxTextLine *first = FDocument->Lines(AFirst);
    const TvxTextLine *last = FDocument->Lines(ALast);
    const qint32 from = first->Offset();
    const qint32 to = std::max(last->Offset() + last->FullLength() - 1, from);
    // Each round opens one region and searches again, as the lines that come back shift the
    // indexes and may show further placeholders.
    for (;;) {
        const int a = GetVisualLineIndexFromOffset(from);
        const int b = GetVisualLineIndexFromOffset(to);
        TvxTextRegion *folded = nullptr;
        for (int i = a; i <= b && !folded; ++i)
            if (TvxVisualFoldedRegion *word = VisualLine(i)->FirstVisualFoldedRegion())
                folded = word->Region();
        if (!folded)
            return;
        MoveLine(folded, false);
        if (folded->LinesCount() > 0)
            return;  // could not be taken back: leave it
        fRefold.push_back(folded);
    }
}

// First of the line callbacks of a Replace. It leaves in fInsertAt the place where
// TextLinesInserted puts the new lines and where TextLinesShifted starts; for a pure insertion
// (ACount 0) that is all it does.
void TvxTextEditorModel::TextLinesDeleting(qint32 AFirstLine, qint32 ACount)
{
    if (ACount <= 0) {
        fInsertAt = VisualLinesBefore(AFirstLine);
        return;
    }
    if (!fParked.empty())
        UnfoldLinesForEdit(AFirstLine, AFirstLine + ACount - 1);
    // Looked up only now, as the unfolding above may have added visual lines.
    const int from = VisualLinesBefore(AFirstLine);
    const int to = VisualLinesBefore(AFirstLine + ACount);
    FVisualLines.DeleteRange(from, to - from);
    fInsertAt = from;
}

void TvxTextEditorModel::TextLinesInserted(qint32 AFirstLine, qint32 ACount)
{
    const TvxWordMeasure measure = WordMeasure();
    const qint32 wrapWidth = WrapWidthInEffect();
    TvxLargeVector<TvxVisualLine *> lines;
    lines.reserve(size_t(std::max(ACount, 0)));
    for (int i = AFirstLine; i < AFirstLine + ACount; ++i)
        vxLayoutTextLine(FDocument->Lines(i), i, wrapWidth, measure, lines);
    const int count = int(lines.size());
    FVisualLines.InsertRange(fInsertAt, std::move(lines));
    // Moved behind the new lines, whose indexes are already right, so that TextLinesShifted does
    // not shift them again.
    fInsertAt += count;
}

void TvxTextEditorModel::TextLinesShifted(qint32 AFirstLine, qint32 AOffsetDelta, qint32 ALineDelta)
{
    // Offsets follow the text lines; only the line indexes move.
    Q_UNUSED(AOffsetDelta);
    if (ALineDelta == 0)
        return;
    // A nil entry's index is its place.
    FVisualLines.ForEachItem(fInsertAt, [ALineDelta](int, TvxVisualLine *ALine) {
        ALine->SetTextLineIndex(ALine->TextLineIndex() + ALineDelta);
    });
    const qint32 oldFirst = AFirstLine - ALineDelta;
    for (TvxTextRegion *region : fParked)
        for (int i = 0; i < region->LinesCount(); ++i) {
            TvxVisualLine *line = region->VisualLines().Items(i);
            if (line->TextLineIndex() >= oldFirst)
                line->SetTextLineIndex(line->TextLineIndex() + ALineDelta);
        }
}

void TvxTextEditorModel::SetRegionLinesVisible(bool AVisible)
{
    // Lines come back only where an edit touches them (TextLinesDeleting);
    // after the edit those regions fold again.
    if (AVisible)
        return;
    std::vector<TvxTextRegion *> regions;
    // The list is emptied before the folding. A region opened for good or already folded again in
    // the meantime is passed over.
    regions.swap(fRefold);
    for (TvxTextRegion *region : regions)
        if (region->IsFolded() && region->LinesCount() == 0)
            MoveLine(region, true);
}

void TvxTextEditorModel::UnfoldRegion(TvxTextRegion *ARegion)
{
    ARegion->SetIsFolded(false);
}

// The region owns its parked lines, so they must return to the view before it goes. Both lists
// hold bare pointers and have to forget it as well.
void TvxTextEditorModel::TextRegionDestroying(TvxTextRegion *ARegion)
{
    if (fDestroying)
        return;
    if (ARegion->LinesCount() > 0)
        MoveLine(ARegion, false);
    std::erase(fRefold, ARegion);
    std::erase(fParked, ARegion);
}

void TvxTextEditorModel::SetRegionFolded(TvxTextRegion *ARegion, bool AFolded)
{
    // An edit or a fold of all regions sets selection and scroll position itself; here only the
    // lines move.
    if (FDocument->Replacing() || fFoldingAll) {
        MoveLine(ARegion, AFolded);
        return;
    }
    const qint32 start = FSelectionStart;
    const qint32 end = FSelectionEnd;
    MoveLine(ARegion, AFolded);
    const qint32 first = ARegion->RegionBegin();
    const qint32 last = ARegion->RegionEnd();
    const auto after = [&](qint32 AOffset) { return AOffset > last; };
    const auto before = [&](qint32 AOffset) { return AOffset < first; };
    const auto inside = [&](qint32 AOffset) { return AOffset >= first && AOffset <= last; };
    // A selection wholly on one side of the region or wholly inside it keeps its offsets, and
    // setting it again gives the caret its new visual line. One that crosses a border of the
    // region is given up for a caret at the region's begin.
    if ((after(start) && after(end)) || (before(start) && before(end)) || (inside(start) && inside(end)))
        SetSelection(start, end);
    else
        SetSelection(first, first);
    const qint32 line = GetVisualLineIndexFromOffset(first);
    if (line < fFirstVisibleLine || line >= fFirstVisibleLine + fVisibleLinesCount)
        SetFirstVisibleLine(line);
    Invalidate();
}

// Moves the lines of the folded regions out of the view or back into it. IsFolded stays as it is,
// so FoldAll(false) followed by FoldAll(true) restores the same folds around a new layout.
void TvxTextEditorModel::FoldAll(bool AFold)
{
    fFoldingAll = true;
    if (AFold) {
        for (TvxTextRegion *region : FDocument->TextRegions())
            if (region->IsFolded() && region->LinesCount() == 0)
                MoveLine(region, true);
    } else {
        // Latest folded first, so that a region folded inside another comes
        // back after the outer one.
        while (!fParked.empty()) {
            TvxTextRegion *region = fParked.back();
            MoveLine(region, false);
            // MoveLine takes a region out of fParked when it succeeds. One that still has lines
            // was not unfolded, and without the erase the loop would meet it for ever.
            if (region->LinesCount() > 0) {
                std::erase(fParked, region);  // its placeholder is gone: drop its lines
                region->VisualLines().Clear();
            }
        }
    }
    fFoldingAll = false;
}

// Folds or unfolds by moving words and lines. Take "begin x", "  y" and "end z" on lines at 1, 9
// and 13 and a region from 1 to 15. Folding parks " x", the second line and "end", and the first
// line shows "begin", the placeholder and " z". Unfolding does the reverse. When it cannot act it
// returns quietly, so callers look at LinesCount to see the outcome.
void TvxTextEditorModel::MoveLine(TvxTextRegion *ARegion, bool AFold)
{
    if (FVisualLines.Count() == 0)
        return;
    const TvxWordMeasure measure = WordMeasure();
    const qint32 first = ARegion->RegionBegin();
    const qint32 last = ARegion->RegionEnd();
    if (AFold) {
        // A region that already holds lines is folded, and one that reaches outside the text
        // cannot be.
        if (ARegion->LinesCount() > 0 || first < 1 || last > FDocument->TextLength() || last < first)
            return;
        // A fold moves lines: visual line N is no longer text line N.
        MakeAllVisualLines();
        const int index = GetVisualLineIndexFromOffset(first);
        TvxVisualLine *line = VisualLine(index);
        // A begin hidden in another folded region cannot fold.
        for (const auto &word : line->VisualWords())
            if (word->TextWordType() == wtFoldedRegion) {
                const TvxTextRegion *other = static_cast<const TvxVisualFoldedRegion *>(word.get())->Region();
                if (other != ARegion && other->RegionBegin() < first && first <= other->RegionEnd())
                    return;
            }
        // True for the visual line that holds the region's end: the last line, or one whose
        // successor starts after the end.
        const auto containsEnd = [&](int AIndex) {
            return AIndex == FVisualLines.Count() - 1 || VisualLine(AIndex + 1)->Offset() > last;
        };
        const bool oneLine = containsEnd(index);
        const qint32 nextOffset =
            index + 1 < FVisualLines.Count() ? VisualLine(index + 1)->Offset() : FDocument->TextLength() + 1;

        // The words after the begin (not the terminator) go to a new, parked line.
        int k = 0;
        // The word in which the region begins stays visible, so the fold still shows what it
        // stands for.
        while (k < line->WordCount() && line->Words(k)->TextWordType() != wtTerminator
               && line->Words(k)->Offset() <= first)
            ++k;
        TvxVisualLine *hidden = nullptr;
        if (k < line->WordCount() && line->Words(k)->TextWordType() != wtTerminator) {
            TvxVisualWord *word = line->Words(k);
            // After an earlier fold this visual line may go on with words of a later text line, so
            // the parked line takes its text line from its first word. A placeholder has no text
            // word, and then the visual line's own text line is used.
            TvxTextLine *textLine = word->TextWord() ? word->TextWord()->Line() : line->TextLine();
            hidden = new TvxVisualLine(textLine, word->TextWord() ? word->TextWord()->Start() : line->StartColumn(),
                                       FDocument->LineIndexOfOffset(textLine->Offset()));
        } else {
            hidden = new TvxVisualLine(line->TextLine(), line->StartColumn(), line->TextLineIndex());
        }
        while (k < line->WordCount() && line->Words(k)->TextWordType() != wtTerminator)
            hidden->AddWord(line->ExtractWord(k, measure), measure);
        // The placeholder takes the offset of the first hidden word, 6 in the example above. With
        // nothing left after the begin it takes the start of the next line, which keeps the
        // offsets in the line ascending.
        const qint32 placeholderOffset = hidden->IsComputed() ? hidden->Words(0)->Offset() : nextOffset;
        line->AddWordBeforeTerminator(std::make_unique<TvxVisualFoldedRegion>(ARegion, placeholderOffset, line),
                                      measure);

        // The words after the end come back to the first line.
        const auto takeBackTail = [&](TvxVisualLine *ASource) {
            // Searches from the right for the first word that starts after the region's end. The
            // line's own terminator is not moved, as the visible line keeps the one it has.
            int from = ASource->WordCount();
            while (from > 0 && (ASource->Words(from - 1)->TextWordType() == wtTerminator
                                || ASource->Words(from - 1)->Offset() > last))
                --from;
            // Only the words after the end, not a terminator.
            while (from < ASource->WordCount() && ASource->Words(from)->TextWordType() != wtTerminator)
                line->AddWordBeforeTerminator(ASource->ExtractWord(from, measure), measure);
        };
        // The rest of the first line must be the first parked item: unfolding relies on it and
        // gives its words back to the visible line.
        ARegion->VisualLines().Add(hidden);
        if (oneLine) {
            takeBackTail(hidden);
        } else {
            int j = index + 1;
            while (j < FVisualLines.Count()) {
                const bool end = containsEnd(j);
                // The tail has to leave this line before the line is parked with the others.
                if (end)
                    takeBackTail(VisualLine(j));
                ++j;
                if (end)
                    break;
            }
            for (TvxVisualLine *parked : FVisualLines.ExtractRange(index + 1, j - index - 1))
                ARegion->VisualLines().Add(parked);
        }
        // Appended last, so fParked keeps the order of folding that FoldAll(false) walks
        // backwards.
        fParked.push_back(ARegion);
        return;
    }

    // Unfold.
    if (ARegion->LinesCount() == 0)
        return;
    const int index = GetVisualLineIndexFromOffset(first);
    TvxVisualLine *line = VisualLine(index);
    int placeholder = -1;
    for (int i = 0; i < line->WordCount(); ++i)
        if (line->Words(i)->TextWordType() == wtFoldedRegion
            && static_cast<TvxVisualFoldedRegion *>(line->Words(i))->Region() == ARegion) {
            placeholder = i;
            break;
        }
    // The placeholder is not in the view, for instance because another fold hides it. The region
    // keeps its lines.
    if (placeholder < 0)
        return;
    TvxOwnedList<TvxVisualLine> &parked = ARegion->VisualLines();
    TvxVisualLine *lastParked = parked.Items(parked.Count() - 1);
    // The tail behind the placeholder goes back to the last parked line first, and only then do
    // the words of the first parked line return. With a single parked line both are the same, and
    // the tail passes through it back to the visible line in the right order.
    line->RemoveWord(placeholder, measure);
    while (placeholder < line->WordCount() && line->Words(placeholder)->TextWordType() != wtTerminator)
        lastParked->AddWordBeforeTerminator(line->ExtractWord(placeholder, measure), measure);
    TvxVisualLine *hidden = parked.Items(0);
    while (hidden->WordCount() > 0)
        line->AddWordBeforeTerminator(hidden->ExtractWord(0, measure), measure);
    TvxLargeVector<TvxVisualLine *> lines = parked.ExtractRange(0, parked.Count());
    // The first parked line is empty now, and its text is shown by the visible line again. The
    // other lines go in right below.
    delete lines.front();
    lines.erase(lines.begin());
    FVisualLines.InsertRange(index + 1, lines);
    std::erase(fParked, ARegion);
}

// --- undo -------------------------------------------------------------------------

void TvxTextEditorModel::RestoreCaretAndSelection(const TvxTextLocation &APos, qint32 ASelectionStart,
                                                  qint32 ASelectionEnd)
{
    // The saved visual location is not used: folds or wrapping may have changed since, while the
    // offsets still fit the restored text.
    Q_UNUSED(APos);
    SetSelection(ASelectionStart, ASelectionEnd);
}

void TvxTextEditorModel::PlaceCaretAfterRedo(qint32 AOffset)
{
    SetSelection(AOffset, AOffset);
}

// --- editing ----------------------------------------------------------------------

void TvxTextEditorModel::InsertChar(QChar AChar)
{
    qint32 low = SelectionLow();
    const qint32 high = SelectionHigh();
    const QString &text = FDocument->Text();
    const qint32 length = FDocument->TextLength();
    QString inserted(AChar);
    if (FOptions->AutoInsertPairs()) {
        if (AChar == QLatin1Char('(')) {
            // Paired before the end of the text or of the line.
            if (high > length || text[high - 1].unicode() < 32)
                inserted = QStringLiteral("()");
        } else if (AChar == QLatin1Char('\'')) {
            TvxColorKind kind = ckNormalText;
            TvxTextRange span;
            const bool inSpan = GetColorSpan(low, kind, span);
            if (inSpan && kind == ckComment) {
                // a single quote in a comment
            } else if (inSpan && kind == ckString) {
                // GetSpan also answers for the offset right behind a span, so a caret after the
                // closing quote gets here and types a single quote.
                if (low == span.Start + span.Length) {
                    // right after the literal
                } else if (low <= length && text[low - 1] == QLatin1Char('\'')) {
                    // Nothing is inserted, but the caret still moves to low + 1, behind the quote
                    // that is there already.
                    inserted.clear();  // steps over the closing quote
                } else {
                    inserted = QStringLiteral("''");
                    // Inside a literal a doubled quote stands for one quote, so the caret goes
                    // behind both: typed at 10 they take 10 and 11, and the caret lands on 12.
                    ++low;
                }
            } else {
                const int lineIndex = FDocument->LineIndexOfOffset(low);
                const bool lineStart = FDocument->Lines(lineIndex)->Offset() == low;
                // Pairs a quote only where a literal can begin: at the start of the text or a
                // line, or after a space, a comma or an opening parenthesis. After a letter a
                // single quote is inserted. The test for offset 1 comes first, as there is no
                // character before it.
                if (low == 1 || lineStart || QStringLiteral(" ,(").contains(text[low - 2]))
                    inserted = QStringLiteral("''");
            }
        }
    }
    Command([&] {
        // The selection (if any) goes; the new text replaces it.
        const qint32 selectionLow = SelectionLow();
        // Uses the selection's own low end, because low may have been raised above to place the
        // caret.
        FDocument->Replace(selectionLow, SelectionLength(), inserted);
        // For a pair at 10 this is 11, between the two characters.
        SetSelection(low + 1, low + 1);
    });
}

void TvxTextEditorModel::InsertString(const QString &AString)
{
    Command([&] {
        SetSelectedText(AString);
        ClearSelection();
    });
    // Reports the caret even when its visual position is what it was, as after inserting an empty
    // string.
    DoCaretPositionChanged();
}

void TvxTextEditorModel::Delete()
{
    if (FOptions->ReadOnly())
        return;
    if (HasSelection()) {
        Command([&] {
            SetSelectedText(QString());
            ScrollToCaret();
        });
        return;
    }
    const qint32 offset = FCaret->Offset();
    if (offset > FDocument->TextLength())
        return;
    Command([&] {
        TvxVisualWord *word = GetVisualWordFromOffset(offset);
        // On a placeholder the key opens the region and deletes nothing, so hidden text is not
        // lost unseen.
        if (word && word->TextWordType() == wtFoldedRegion) {
            static_cast<TvxVisualFoldedRegion *>(word)->Region()->SetIsFolded(false);
            SetSelection(offset, offset);
            Invalidate();
            return;
        }
        const QString &text = FDocument->Text();
        qint32 count = CharLengthAt(offset);
        if (word && word->TextWordType() == wtTerminator)
            count = word->Length() - (offset - word->Offset());
        else if (FOptions->AutoInsertPairs() && FDocument->TextLength() >= offset + 1) {
            // With the caret before an empty pair, both characters go together, the counterpart of
            // the pair that InsertChar makes.
            const QStringView pair = QStringView(text).mid(offset - 1, 2);
            if (pair == u"()" || pair == u"''")
                count = 2;
        }
        FDocument->Remove(offset, count);
        SetSelection(offset, offset);
    });
}

void TvxTextEditorModel::Backspace()
{
    if (FOptions->ReadOnly())
        return;
    if (HasSelection()) {
        Delete();
        return;
    }
    const qint32 offset = FCaret->Offset();
    if (offset <= 1)
        return;
    Command([&] {
        TvxVisualWord *before = GetVisualWordFromOffset(offset - 1);
        if (before && before->TextWordType() == wtFoldedRegion) {
            // The region is fetched before it unfolds, because unfolding removes the placeholder
            // word from its line. The caret then goes behind the region, where it stood before.
            TvxTextRegion *region = static_cast<TvxVisualFoldedRegion *>(before)->Region();
            region->SetIsFolded(false);
            SetSelection(region->RegionEnd() + 1, region->RegionEnd() + 1);
            Invalidate();
            return;
        }
        const TvxTextLocation caret = FCaret->VisualPosition();
        const TvxVisualLine *line = VisualLine(caret.Line);
        const QString &text = FDocument->Text();
        // At the start of a visual line the character to remove belongs to the line above: its
        // whole terminator, so CR LF goes as one, or a single character where the line was only
        // wrapped.
        if (offset == line->Offset() || caret.Column == 1) {
            if (caret.Line == 0)
                return;
            const TvxVisualLine *previous = VisualLine(caret.Line - 1);
            const qint32 count = previous->EndsWithTerminator() ? previous->Words(previous->WordCount() - 1)->Length() : 1;
            FDocument->Remove(offset - count, count);
            SetSelection(offset - count, offset - count);
            return;
        }
        qint32 count = 1;
        // With nothing but blanks before the caret, Backspace goes back to the indent of the
        // nearest line above that has fewer blanks. At column 9 (8 blanks), with lines of 8 and
        // then 4 blanks above, the second one counts and 9 - 4 - 1 = 4 characters go. A wrapped
        // continuation line has no indent of its own and is left out.
        if (FOptions->AutoIndent() && caret.Line > 0 && line->StartColumn() == 1
            && QStringView(text).mid(line->Offset() - 1, offset - line->Offset()).trimmed().isEmpty()) {
            for (int i = caret.Line - 1; i >= 0; --i) {
                const QString above = VisualLine(i)->Text();
                qint32 blanks = 0;
                while (blanks < above.size() && (above[blanks] == QLatin1Char(' ') || above[blanks] == QLatin1Char('\t')))
                    ++blanks;
                if (blanks < caret.Column - 1) {
                    count = std::max(caret.Column - blanks - 1, 1);
                    break;
                }
            }
        }
        if (FOptions->AutoInsertPairs() && offset <= FDocument->TextLength()) {
            // The pair is the character before the caret and the one after it, so both sides of an
            // empty pair go at once. The test of the text's length makes sure that the second one
            // exists.
            const QStringView pair = QStringView(text).mid(offset - 2, 2);
            if (pair == u"()" || pair == u"''") {
                FDocument->Remove(offset - 1, 2);
                SetSelection(offset - 1, offset - 1);
                return;
            }
        }
        // No wider unindent applies, so one whole character goes, which may be more than one
        // QChar.
        if (count == 1)
            count = CharLengthBefore(offset);
        FDocument->Remove(offset - count, count);
        SetSelection(offset - count, offset - count);
    });
}

void TvxTextEditorModel::MakeUpper()
{
    // Changing the case can change the length (a sharp s becomes SS). SetSelectedText works with
    // the new length, and afterwards the selection is empty.
    if (HasSelection())
        Command([&] { SetSelectedText(SelectedText().toUpper()); });
}

void TvxTextEditorModel::MakeLower()
{
    if (HasSelection())
        Command([&] { SetSelectedText(SelectedText().toLower()); });
}

QString TvxTextEditorModel::GetIndentString() const
{
    return FOptions->UseTabCharacter() ? QStringLiteral("\t") : QString(std::max(FOptions->TabSize(), 0), QLatin1Char(' '));
}

// Runs a line operation over the selected lines as one undo step, or over the caret's line without
// a selection. The indexes are found once, so an operation must not add or remove line breaks; it
// looks up its line's offset itself, as earlier lines may have changed length.
void TvxTextEditorModel::ForEachSelectedLine(void (TvxTextEditorModel::*AOperation)(int))
{
    Command([&] {
        if (!HasSelection()) {
            (this->*AOperation)(FDocument->LineIndexOfOffset(FSelectionStart));
            return;
        }
        const qint32 low = SelectionLow();
        const qint32 high = SelectionHigh();
        const int first = FDocument->LineIndexOfOffset(low);
        int last = FDocument->LineIndexOfOffset(high);
        if (last > first && FDocument->Lines(last)->Offset() == high)
            --last;
        for (int i = first; i <= last; ++i)
            (this->*AOperation)(i);
    });
}

void TvxTextEditorModel::IndentLine(int ALineIndex)
{
    FDocument->Insert(FDocument->Lines(ALineIndex)->Offset(), GetIndentString());
}

void TvxTextEditorModel::UnindentLine(int ALineIndex)
{
    const qint32 offset = FDocument->Lines(ALineIndex)->Offset();
    const QString indent = GetIndentString();
    // Removes one whole indent or nothing: with an indent of 4 spaces, a line that starts with 2
    // stays as it is. An empty last line starts at TextLength + 1 and is left out by the first
    // test.
    if (offset <= FDocument->TextLength() && QStringView(FDocument->Text()).mid(offset - 1, indent.size()) == indent)
        FDocument->Remove(offset, qint32(indent.size()));
}

void TvxTextEditorModel::CommentLine(int ALineIndex)
{
    const bool empty = !HasSelection();
    FDocument->Insert(FDocument->Lines(ALineIndex)->Offset(), QStringLiteral("-- "));
    if (empty)
        ClearSelection();
}

void TvxTextEditorModel::UncommentLine(int ALineIndex)
{
    const TvxTextLine *line = FDocument->Lines(ALineIndex);
    const QStringView text = QStringView(FDocument->Text()).mid(line->Offset() - 1, line->Length());
    // The longer marker is tested first, otherwise its space would stay behind. A marker after
    // leading blanks is not found, as CommentLine puts it at the very start of the line.
    if (text.startsWith(u"-- "))
        FDocument->Remove(line->Offset(), 3);
    else if (text.startsWith(u"--"))
        FDocument->Remove(line->Offset(), 2);
}

void TvxTextEditorModel::IndentSelectedLines() { ForEachSelectedLine(&TvxTextEditorModel::IndentLine); }
void TvxTextEditorModel::UnindentSelectedLines() { ForEachSelectedLine(&TvxTextEditorModel::UnindentLine); }
void TvxTextEditorModel::CommentSelectedLines() { ForEachSelectedLine(&TvxTextEditorModel::CommentLine); }
void TvxTextEditorModel::UncommentSelectedLines() { ForEachSelectedLine(&TvxTextEditorModel::UncommentLine); }

bool TvxTextEditorModel::CanPaste() const
{
    return ClipboardHasText();
}

void TvxTextEditorModel::CopyTextToClipboard(const QString &AText)
{
    // An empty text does not wipe out what was copied before.
    if (!AText.isEmpty())
        fClipboard = AText;
}

void TvxTextEditorModel::ClipboardCopy()
{
    if (HasSelection())
        CopyTextToClipboard(SelectedText());
}

void TvxTextEditorModel::ClipboardCut()
{
    if (!HasSelection())
        return;
    Command([&] {
        CopyTextToClipboard(SelectedText());
        // In a read-only editor cutting still copies and leaves the text alone.
        if (!FOptions->ReadOnly())
            SetSelectedText(QString());
    });
}

void TvxTextEditorModel::ClipboardPaste()
{
    if (FOptions->ReadOnly())
        return;
    const QString text = ClipboardText();
    if (text.isEmpty())
        return;
    Command([&] {
        SetSelectedText(text);
        ClearSelection();
    });
}

// Gives false without a colorizer or a span at AOffset, and then leaves AKind and ASpan as they
// were.
bool TvxTextEditorModel::GetColorSpan(qint32 AOffset, TvxColorKind &AKind, TvxTextRange &ASpan) const
{
    IvxTextColorizer *colorizer = FDocument->Colorizer();
    TvxColorSpan span;
    if (!colorizer || !colorizer->GetSpan(AOffset, span))
        return false;
    AKind = span.Color;
    ASpan = TvxTextRange(std::max(span.Start, 1), span.Length);
    return true;
}

// A visual line that starts beyond column 1 continues a wrapped text line. Parked lines are
// collected after the visible ones and so out of order, which is why the result is sorted.
std::vector<qint32> TvxTextEditorModel::WrapOffsets() const
{
    std::vector<qint32> offsets;
    if (!FWordWrap)
        return offsets;
    auto collect = [&offsets](const TvxVisualLines &ALines) {
        for (int i = 0; i < ALines.Count(); ++i)
            if (const TvxVisualLine *line = ALines.Items(i); line && line->StartColumn() > 1)
                offsets.push_back(line->Offset());
    };
    collect(FVisualLines);
    for (TvxTextRegion *region : fParked)
        collect(region->VisualLines());
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// --- matching parentheses ---------------------------------------------------------

qint32 TvxTextEditorModel::FindClosingParenthesis(qint32 AOffset) const
{
    // Counts nested pairs on the way: in "(a(b)c)", starting at 2, the "(" at 3 and the ")" at 5
    // cancel out, and 7 is returned. Parentheses in comments and strings count like any others. -1
    // when there is no partner.
    const QString &text = FDocument->Text();
    int depth = 0;
    for (qint32 i = std::max(AOffset, 1); i <= FDocument->TextLength(); ++i) {
        const QChar c = text[i - 1];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')')) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

// The mirror of FindClosingParenthesis: walks down from AOffset, and there a ")" opens a nested
// pair.
qint32 TvxTextEditorModel::FindOpeningParenthesis(qint32 AOffset) const
{
    const QString &text = FDocument->Text();
    int depth = 0;
    for (qint32 i = std::min(AOffset, FDocument->TextLength()); i >= 1; --i) {
        const QChar c = text[i - 1];
        if (c == QLatin1Char(')'))
            ++depth;
        else if (c == QLatin1Char('(')) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

bool TvxTextEditorModel::UpdateMatchingParentheses()
{
    const qint32 length = FDocument->TextLength();
    if (length == 0) {
        FMatchingParentheses = TvxTextRange(1, 0);
        return false;
    }
    const QString &text = FDocument->Text();
    const qint32 o = std::clamp(FCaret->Offset(), 1, length + 1);
    // A range of length 0 means no pair. Otherwise Start is the opening parenthesis and Start +
    // Length the closing one.
    TvxTextRange pair(1, 0);
    qint32 c = -1;
    // The order sets which parenthesis wins when the caret touches two: before a "(", after a ")",
    // after a "(", before a ")". Each search starts beyond the parenthesis at the caret, so it is
    // not counted itself. In "(a)" the caret offsets 1, 4, 2 and 3 take the four cases in turn and
    // all give the range (1, 2).
    if (o < length && text[o - 1] == QLatin1Char('(') && (c = FindClosingParenthesis(o + 1)) > 0)
        pair = TvxTextRange(o, c - o);
    else if (o > 2 && text[o - 2] == QLatin1Char(')') && (c = FindOpeningParenthesis(o - 2)) > 0)
        pair = TvxTextRange(c, o - 1 - c);
    else if (o > 1 && text[o - 2] == QLatin1Char('(') && (c = FindClosingParenthesis(o)) > 0)
        pair = TvxTextRange(o - 1, c - (o - 1));
    else if (o <= length && o > 1 && text[o - 1] == QLatin1Char(')') && (c = FindOpeningParenthesis(o - 1)) > 0)
        pair = TvxTextRange(c, o - c);
    // True only for a changed pair, so that moving the caret elsewhere does not repaint the view
    // each time.
    if (pair == FMatchingParentheses)
        return false;
    FMatchingParentheses = pair;
    return true;
}
