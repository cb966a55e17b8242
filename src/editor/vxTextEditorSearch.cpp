// Search and replace of the headless editor.
//
// A scan compares the search string with the text in place, folding letter
// case character by character, so no position costs an allocation. It runs
// over a shared copy of the text: whatever the application does while the
// scan hands it its pending events, the characters scanned stay valid.
//
// Replace all collects the matches first (backwards, without overlaps, so
// the result is what replacing them one by one from the end gives) and then
// makes one edit of the range that covers them, inside one undo group: one
// undo step, and a cost that does not grow with the number of matches times
// the length of the text.

#include "editor/vxFindAndReplace.h"
#include "editor/vxTextEditorModel.h"
#include "editor/vxTextHelpers.h"

#include <QCoreApplication>

#include <algorithm>
#include <typeinfo>

namespace {

inline char16_t Fold(char16_t AChar)
{
    if (AChar < 128)
        return AChar >= u'A' && AChar <= u'Z' ? char16_t(AChar + 32) : AChar;
    return char16_t(QChar::toCaseFolded(AChar));
}

QString FoldString(const QString &AText)
{
    QString folded(AText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < AText.size(); ++i)
        folded[i] = QChar(Fold(AText[i].unicode()));
    return folded;
}

// Whether the ALength characters at the 0-based AIndex of AText equal the
// (already folded when not AMatchCase) pattern.
inline bool MatchesAt(const char16_t *AText, qsizetype AIndex, const char16_t *APattern, qsizetype ALength,
                      bool AMatchCase)
{
    const char16_t *p = AText + AIndex;
    if (AMatchCase) {
        for (qsizetype i = 0; i < ALength; ++i)
            if (p[i] != APattern[i])
                return false;
    } else {
        for (qsizetype i = 0; i < ALength; ++i)
            if (Fold(p[i]) != APattern[i])
                return false;
    }
    return true;
}

// A whole word: the characters at the 0-based AIndex are all word
// characters and neither neighbour is one (the word scans of the editor
// give the same ends: a word never spans a line end).
bool WholeWordAt(QStringView AText, qsizetype AIndex, qsizetype ALength)
{
    if (AIndex > 0 && TvxTextHelpers::CharTypeAt(AText, AIndex - 1) == ctLetterDigitOrUnderscore)
        return false;
    for (qsizetype i = AIndex; i < AIndex + ALength; ++i)
        if (TvxTextHelpers::CharTypeAt(AText, i) != ctLetterDigitOrUnderscore)
            return false;
    return AIndex + ALength >= AText.size()
           || TvxTextHelpers::CharTypeAt(AText, AIndex + ALength) != ctLetterDigitOrUnderscore;
}

// Clears the search range's Removable flag for the life of a scope (an
// edit may free the range meanwhile, so it is looked up again at the end).
class TRangeProtection
{
public:
    explicit TRangeProtection(const TvxTextEditorModel *AEditor) : fEditor(AEditor)
    {
        if (TvxLookInSelectionOnlyTextArea *range = fEditor->SearchRange())
            range->SetRemovable(false);
    }
    ~TRangeProtection()
    {
        if (TvxLookInSelectionOnlyTextArea *range = fEditor->SearchRange())
            range->SetRemovable(true);
    }
    TRangeProtection(const TRangeProtection &) = delete;
    TRangeProtection &operator=(const TRangeProtection &) = delete;

private:
    const TvxTextEditorModel *fEditor;
};

} // namespace

// --- search range and selection -------------------------------------------------------

TvxLookInSelectionOnlyTextArea *TvxTextEditorModel::SearchRange() const
{
    return static_cast<TvxLookInSelectionOnlyTextArea *>(
        FTextAreaList.First(typeid(TvxLookInSelectionOnlyTextArea)));
}

void TvxTextEditorModel::UpdateSelectionArea()
{
    TvxLookInSelectionOnlyTextArea *range = SearchRange();
    if (!range || !range->Removable())
        return;
    if (HasSelection()) {
        range->SetStart(SelectionLow());
        range->SetLength(SelectionLength());
    } else {
        FTextAreaList.Clear(typeid(TvxLookInSelectionOnlyTextArea));
    }
    Invalidate();
}

void TvxTextEditorModel::NormalizeSelection()
{
    if (FSelectionEnd < FSelectionStart)
        SetSelection(FSelectionEnd, FSelectionStart);
}

void TvxTextEditorModel::UnfoldRegionsHolding(qint32 AStart, qint32 AEnd)
{
    // Outermost first: an inner region's lines are parked in the outer one
    // until that one opens.
    for (;;) {
        TvxTextRegion *outer = nullptr;
        for (TvxTextRegion *region : FDocument->TextRegions())
            if (region->IsFolded() && region->RegionBegin() < AEnd && AStart <= region->RegionEnd()
                && (!outer || region->RegionBegin() < outer->RegionBegin()))
                outer = region;
        if (!outer)
            break;
        outer->SetIsFolded(false);
        Invalidate();
        if (outer->IsFolded())
            break;
    }
}

void TvxTextEditorModel::SetSelectionKeepingRange(qint32 AStart, qint32 AEnd)
{
    TRangeProtection protect(this);
    SetSelection(AStart, AEnd);
}

// --- the controller and its hooks -----------------------------------------------------

TvxFindAndReplace *TvxTextEditorModel::FindAndReplace()
{
    if (!FFindAndReplace)
        FFindAndReplace = std::make_unique<TvxFindAndReplace>(this);
    return FFindAndReplace.get();
}

bool TvxTextEditorModel::ShowFindDialog(bool AReplace)
{
    return FindAndReplace()->Show(AReplace ? frmFindAndReplace : frmFind);
}

void TvxTextEditorModel::F3KeyPressed(bool AUp)
{
    FindAndReplace()->F3KeyPressed(AUp);
}

bool TvxTextEditorModel::SearchAgain()
{
    FindAndReplace()->FindNextClicked();
    return true;
}

QString TvxTextEditorModel::FindSearchString() const
{
    return FFindAndReplace ? FFindAndReplace->SearchString() : QString();
}

bool TvxTextEditorModel::FindDialogVisible() const
{
    return FFindAndReplace && FFindAndReplace->ViewVisible();
}

void TvxTextEditorModel::ProcessPendingMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// --- the scan ---------------------------------------------------------------------------

qint32 TvxTextEditorModel::SearchText(const QString &AText, qint32 ALow, qint32 AHigh, qint32 AFrom,
                                      const QString &ASearchString, bool AMatchCase, bool AMatchWholeWord,
                                      bool ASearchBackward, const TvxProgressNotification &AProgress)
{
    const qint32 length = qint32(ASearchString.size());
    const qint32 n = AHigh - ALow + 1;  // characters in the searched part
    if (length == 0 || n <= 0)
        return -1;
    // The copy shares the characters: an edit made while events are handled
    // detaches the document's text, never this one.
    const QString text = AText;
    const QString pattern = AMatchCase ? ASearchString : FoldString(ASearchString);
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *pat = reinterpret_cast<const char16_t *>(pattern.constData());
    const char16_t first = pat[0];
    const qint32 last = AHigh - length + 1;  // the last position a match fits at
    const qint32 step = ASearchBackward ? -1 : 1;

    qint32 p = ASearchBackward ? AFrom - 1 : AFrom;
    p = std::max(p, ALow);
    if (ASearchBackward)
        p = std::min(p, last);
    int untilCheck = 0;
    if (!fYieldClock.isValid())
        fYieldClock.start();
    while (p >= ALow && p <= last) {
        // Progress and the application's events, now and then (at once in a
        // new scan, so a short search lets the application in too).
        if (--untilCheck <= 0) {
            untilCheck = 4096;
            if (AProgress) {
                const int x = int((qint64(p - ALow + 1) * 100 + n / 2) / n);
                const int shown = std::clamp(ASearchBackward ? 100 - x : x, 0, 100);
                if (shown != fReportedProgress) {
                    fReportedProgress = shown;
                    AProgress(shown);
                }
            }
            if (fYieldClock.elapsed() >= fSearchYieldInterval) {
                ProcessPendingMessages();
                fYieldClock.restart();
            }
        }
        const char16_t c = AMatchCase ? chars[p - 1] : Fold(chars[p - 1]);
        if (c == first && MatchesAt(chars, p - 1, pat, length, AMatchCase)
            && (!AMatchWholeWord || WholeWordAt(text, p - 1, length)))
            return p;
        p += step;
    }
    return -1;
}

qint32 TvxTextEditorModel::Find(const QString &AText, qint32 AOffset, const QString &ASearchString, bool AMatchCase,
                                bool AMatchWholeWord, bool ASearchBackward, const TvxProgressNotification &AProgress)
{
    fReportedProgress = 0;
    return SearchText(AText, 1, qint32(AText.size()), AOffset, ASearchString, AMatchCase, AMatchWholeWord,
                      ASearchBackward, AProgress);
}

int TvxTextEditorModel::FindAll(const QString &ASearchString, bool AMatchCase, bool AMatchWholeWord,
                                const TvxProgressNotification &AProgress)
{
    FTextAreaList.Clear(typeid(TvxFoundTextArea));
    fReportedProgress = 0;
    const QString text = FDocument->Text();
    const qint32 length = qint32(ASearchString.size());
    const vxplatform::TColor background = FOptions->Colors()->FoundFragmentsBackColor();
    int count = 0;
    qint32 from = 1;
    for (;;) {
        const qint32 match = SearchText(text, 1, qint32(text.size()), from, ASearchString, AMatchCase,
                                        AMatchWholeWord, false, AProgress);
        if (match < 0)
            break;
        FTextAreaList.Append(std::make_unique<TvxFoundTextArea>(match, length, vxplatform::clNone, background));
        ++count;
        from = match + 1;
    }
    return count;
}

qint32 TvxTextEditorModel::FindNext(bool ATakeWordUnderCursor, const QString &ASearchString,
                                    bool ALookInSelectionOnly, bool AMatchCase, bool AMatchWholeWord,
                                    bool ASearchBackward, const TvxProgressNotification &AProgress)
{
    QString s = ASearchString;
    if (ATakeWordUnderCursor) {
        if (HasSelection()) {
            const qint32 low = SelectionLow();
            if (GetVisualLineIndexFromOffset(low) == GetVisualLineIndexFromOffset(SelectionHigh() - 1))
                s = SelectedText();
        } else {
            const qint32 start = TvxTextHelpers::FindWordStart(FDocument.get(), FSelectionStart);
            const qint32 end = TvxTextHelpers::FindWordEnd(FDocument.get(), FSelectionStart);
            if (end > start)
                s = FDocument->Text().mid(start - 1, end - start);
        }
    }
    if (s.isEmpty())
        return -1;

    const qint32 caret = FCaret->Offset();
    fReportedProgress = 0;
    qint32 match = -1;
    if (ALookInSelectionOnly) {
        const TvxLookInSelectionOnlyTextArea *range = SearchRange();
        if (!range)
            return -1;
        match = SearchText(FDocument->Text(), range->Start(), range->Start() + range->Length() - 1, caret, s,
                           AMatchCase, AMatchWholeWord, ASearchBackward, AProgress);
    } else {
        match = SearchText(FDocument->Text(), 1, FDocument->TextLength(), caret, s, AMatchCase, AMatchWholeWord,
                           ASearchBackward, AProgress);
    }
    if (match < 0)
        return -1;
    const qint32 end = match + qint32(s.size());
    UnfoldRegionsHolding(match, end);
    if (ASearchBackward)
        SetSelectionKeepingRange(end, match);
    else
        SetSelectionKeepingRange(match, end);
    return match;
}

qint32 TvxTextEditorModel::ReplaceNext(bool ALookInSelectionOnly, const QString &AReplaceString,
                                       const QString &ASearchString, bool AMatchCase, bool AMatchWholeWord,
                                       bool ASearchBackward)
{
    qint32 result = -1;
    bool replaced = false;
    const qint32 length = qint32(ASearchString.size());
    if (length > 0 && SelectionLength() == length && !FOptions->ReadOnly()) {
        const qint32 low = SelectionLow();
        const QString selected = SelectedText();
        const bool equal = AMatchCase ? selected == ASearchString : FoldString(selected) == FoldString(ASearchString);
        if (equal) {
            FTextAreaList.Clear(typeid(TvxFoundTextArea), low, length);
            TRangeProtection protect(this);
            const qint32 redo = ASearchBackward ? low : low + qint32(AReplaceString.size());
            BeginUpdate();
            try {
                TvxUndoGroupScope group(FDocument->UndoManager());
                FDocument->UndoManager()->Push(std::make_shared<TvxUndoableCaretPositionChange>(
                    this, FDocument.get(), OffsetToVisualLocation(FSelectionStart), redo));
                FDocument->Replace(low, length, AReplaceString);
                if (ASearchBackward)
                    FCaret->SetOffset(redo);
            } catch (...) {
                EndUpdate();
                throw;
            }
            EndUpdate();
            result = FCaret->Offset();
            replaced = true;
        }
    }
    const qint32 match = FindNext(false, ASearchString, ALookInSelectionOnly, AMatchCase, AMatchWholeWord,
                                  ASearchBackward);
    if (match < 0) {
        const qint32 caret = FCaret->Offset();
        SetSelectionKeepingRange(caret, caret);
    } else if (!replaced) {
        result = match;
    }
    return result;
}

void TvxTextEditorModel::ReplaceAll(bool ALookInSelectionOnly, const QString &AReplaceString,
                                    const QString &ASearchString, bool AMatchCase, bool AMatchWholeWord,
                                    const TvxProgressNotification &AProgress)
{
    const bool dialogWasVisible = FindDialogVisible();
    fReportedProgress = 0;
    if (ALookInSelectionOnly)
        FindAndReplace()->EnsureSearchRange();
    TvxLookInSelectionOnlyTextArea *range = SearchRange();
    if (range && range->Length() == 0)
        range = nullptr;

    qint32 start = 1;
    qint32 length = FDocument->TextLength();
    if (ALookInSelectionOnly) {
        start = range ? range->Start() : SelectionLow();
        length = range ? range->Length() : SelectionLength();
    }
    const qint32 searchLength = qint32(ASearchString.size());

    // Collection, from the end towards the start. A match found ends where
    // the next search may start, so matches never overlap. A search limited
    // to the selection without a range finds nothing.
    std::vector<qint32> matches;
    const quint64 revision = FDocument->Revision();
    if (searchLength > 0 && (!ALookInSelectionOnly || range)) {
        const QString text = FDocument->Text();
        const qint32 high = start + length - 1;
        qint32 d = start + length - searchLength + 1;
        while (d > start) {
            d = SearchText(text, start, high, d, ASearchString, AMatchCase, AMatchWholeWord, true, AProgress);
            if (d < 0)
                break;
            matches.push_back(d);
            d = d - searchLength + 1;
            if (dialogWasVisible && !FindDialogVisible())
                break;
        }
    }
    // The offsets belong to the text they were found in: an edit made while
    // the scan let the application work invalidates them.
    if (FDocument->Revision() != revision || FOptions->ReadOnly())
        matches.clear();

    TRangeProtection protect(this);
    BeginUpdate();
    try {
        if (!matches.empty()) {
            TvxUndoGroupScope group(FDocument->UndoManager());
            const qint32 coverStart = matches.back();
            const qint32 coverEnd = matches.front() + searchLength;  // after the last match
            const QString &text = FDocument->Text();
            QString replacement;
            replacement.reserve(qsizetype(coverEnd - coverStart)
                                + qsizetype(matches.size()) * (AReplaceString.size() - searchLength));
            qint32 at = coverStart;
            for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
                replacement += QStringView(text).mid(at - 1, *it - at);
                replacement += AReplaceString;
                at = *it + searchLength;
            }
            FDocument->Replace(coverStart, coverEnd - coverStart, replacement);
        }
        range = SearchRange();
        if (ALookInSelectionOnly && range && range->Length() > 0)
            SetSelection(range->Start() + range->Length(), range->Start());
        else
            SetSelection(start, start);
        FCaret->SetOffset(start);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
