/*
 * Holds the sorted colour spans of a document and keeps them usable between full parses. An edit
 * passes through three calls in a fixed order: InvalidateGlobalColorSpansFrom notes it and drops
 * the spans it cut, ShiftGlobalColorSpans moves the rest, and RestartParse colours the edited
 * lines and requests a new parse. fEditOffset and fEditLength carry the edit from the first call
 * to the last. The background job then builds a fresh list, which ApplyParsedSpans puts in place
 * of the old one. The lookups rely on the spans being sorted and not overlapping.
 */
#include "editor/vxTextColorizer.h"

#include "editor/vxKeywordLists.h"

#include <algorithm>

using namespace vxplatform;

TvxTextColorizer::TvxTextColorizer(TvxTextDocument *ADocument, IvxJobScheduler *AScheduler) : FDocument(ADocument)
{
    fJob = std::make_unique<TvxBackgroundJob<TvxColorSpanDynArray>>(
        AScheduler,
        [this]() -> TvxBackgroundJob<TvxColorSpanDynArray>::TWork {
            if (!FDocument)
                return {};
            // The parser is made here, before the work runs, so the work below captures only this
            // snapshot and neither the colorizer nor the document. Shared ownership lets the
            // lambda be copied.
            std::shared_ptr<TvxSpanParser> parser = CreateSpanParser();
            if (!parser)
                return {};
            return [parser](const TvxJobCancel &ACancel) mutable {
                TvxColorSpanDynArray spans;
                // The parser is released at the end of a run, so calling the same work again
                // yields an empty list.
                if (!parser)
                    return spans;
                parser->SetCancel(ACancel);
                parser->ParseGlobalSpans(1, parser->TextLength(), spans);
                // The parser's scanner and the window of the text it read go at once.
                parser.reset();
                // Kept until the next parse: the room the list grew into
                // (up to as much again) is given back.
                if (spans.capacity() - spans.size() > spans.size() / 8)
                    spans.shrink_to_fit();
                return spans;
            };
        },
        [this](TvxColorSpanDynArray &&ASpans) { ApplyParsedSpans(std::move(ASpans)); },
        [this]() -> quint64 { return FDocument ? FDocument->Revision() : 0; });
}

TvxTextColorizer::~TvxTextColorizer()
{
    // The job goes first: it cancels its run and waits for a started worker.
    fJob.reset();
}

// The job is cancelled before the switch, so spans parsed from the old text do not land on the new
// document. No parse is requested here; the new document has no spans until RestartParse or
// ParseNow is called.
void TvxTextColorizer::SetDocument(TvxTextDocument *AValue)
{
    if (FDocument == AValue)
        return;
    fJob->Cancel();
    FDocument = AValue;
    FGlobalSpans.clear();
}

TColor TvxTextColorizer::ColorKindToColor(TvxColorKind AColorKind) const
{
    switch (AColorKind) {
    case ckComment:
        return FCommentColor;
    case ckString:
        return FStringColor;
    case ckNumber:
        return FNumberColor;
    case ckKeyword:
        return FSimpleKeywordColor;
    case ckAdvancedKeyword:
        return FAdvancedKeywordColor;
    default:
        return FTextColor;
    }
}

// A null document or a document without a list simply has no keywords.
bool TvxTextColorizer::WordIsSimpleKeyword(const TvxTextDocument *ADocument, const QString &AWord)
{
    return ADocument && ADocument->SimpleKeywords() && ADocument->SimpleKeywords()->Contains(AWord);
}

bool TvxTextColorizer::WordIsAdvancedKeyword(const TvxTextDocument *ADocument, const QString &AWord)
{
    return ADocument && ADocument->AdvancedKeywords() && ADocument->AdvancedKeywords()->ContainsKey(AWord);
}

TvxColorKind TvxTextColorizer::GetWordColorKind(const TvxTextDocument *ADocument, const QString &AWord)
{
    // Lowered once for both lookups. A word found in both lists counts as advanced, because that
    // list is asked first.
    const QString word = AWord.toLower();
    if (WordIsAdvancedKeyword(ADocument, word))
        return ckAdvancedKeyword;
    if (WordIsSimpleKeyword(ADocument, word))
        return ckKeyword;
    return ckNormalText;
}

// --- span queries -----------------------------------------------------------------

bool TvxTextColorizer::GetSpan(qint32 AOffset, int &AHint, TvxColorSpan &ASpan) const
{
    // The hint only moves forward, so callers should ask for rising offsets. With spans 1+3 and
    // 6+2 (start+length), offset 5 moves the hint to the second span and returns false; offset 6
    // then hits at once.
    while (AHint >= 0 && AHint < int(FGlobalSpans.size())) {
        const TvxColorSpan &span = FGlobalSpans[size_t(AHint)];
        if (span.Start > AOffset)
            return false;
        if (AOffset <= span.Start + span.Length) {
            ASpan = span;
            return true;
        }
        ++AHint;
    }
    return false;
}

bool TvxTextColorizer::FindSpan(qint32 AOffset, TvxColorSpan &ASpan) const
{
    // Spans do not overlap: only the last one starting at or before the
    // offset and the one before it (whose inclusive end may touch it) can hold it.
    const auto after = std::upper_bound(FGlobalSpans.begin(), FGlobalSpans.end(), AOffset,
                                        [](qint32 AValue, const TvxColorSpan &ASpan) { return AValue < ASpan.Start; });
    int index = int(after - FGlobalSpans.begin()) - 1;
    if (index < 0)
        return false;
    // The earlier span is tried first so that it wins where two spans touch. With 5+3 and 8+4,
    // offset 8 gives the first span, as the walking GetSpan does from hint 0.
    if (index > 0) {
        const TvxColorSpan &before = FGlobalSpans[size_t(index - 1)];
        if (AOffset <= before.Start + before.Length) {
            ASpan = before;
            return true;
        }
    }
    const TvxColorSpan &span = FGlobalSpans[size_t(index)];
    if (AOffset <= span.Start + span.Length) {
        ASpan = span;
        return true;
    }
    return false;
}

bool TvxTextColorizer::GetSpan(qint32 AOffset, TvxColorSpan &ASpan)
{
    return FindSpan(AOffset, ASpan);
}

TColor TvxTextColorizer::GetSpanColor(qint32 AOffset, int &AHint) const
{
    TvxColorSpan span;
    return GetSpan(AOffset, AHint, span) ? ColorKindToColor(span.Color) : FTextColor;
}

// The span must reach the end of the range: 5+3 holds offset 6 with length 2, since both end at 8,
// but not length 3. The walk can stop at the first span starting after AOffset because the list is
// sorted.
int TvxTextColorizer::IndexOfSpanHolding(qint32 AOffset, qint32 ALength, int AFrom) const
{
    for (int i = std::max(AFrom, 0); i < int(FGlobalSpans.size()); ++i) {
        const TvxColorSpan &span = FGlobalSpans[size_t(i)];
        if (span.Start > AOffset)
            break;
        if (span.Start + span.Length >= AOffset + ALength)
            return i;
    }
    return -1;
}

TColor TvxTextColorizer::GetSpanColor(qint32 AOffset, qint32 ALength, TvxColorKind AColorKind) const
{
    // Spans are sorted: start the walk at the last span beginning before the range.
    const auto after = std::upper_bound(FGlobalSpans.begin(), FGlobalSpans.end(), AOffset,
                                        [](qint32 AValue, const TvxColorSpan &ASpan) { return AValue < ASpan.Start; });
    // One less would be the last span starting at or before AOffset. The walk begins one span
    // earlier because an empty range at AOffset may still sit on that span's end. The maximum
    // covers fewer than two such spans.
    const int from = std::max(int(after - FGlobalSpans.begin()) - 2, 0);
    const int index = IndexOfSpanHolding(AOffset, ALength, from);
    return ColorKindToColor(index >= 0 ? FGlobalSpans[size_t(index)].Color : AColorKind);
}

TColor TvxTextColorizer::GetSpanColor(TvxTextWord *AWord) const
{
    // A word starting at 1 lies on the line's own offset, hence the minus one: line offset 101 and
    // word start 5 give 105.
    const qint32 offset = AWord->Line()->Offset() + AWord->Start() - 1;
    return GetSpanColor(offset, AWord->Length(), AWord->SyntaxColor());
}

// AStartIndex stays as it was when nothing is found, so a caller going through words in text order
// can pass it on to the next one. It stays on the found span too, as one comment may hold many
// words.
int TvxTextColorizer::CheckSpan(TvxTextWord *AWord, int &AStartIndex) const
{
    const qint32 offset = AWord->Line()->Offset() + AWord->Start() - 1;
    const int index = IndexOfSpanHolding(offset, AWord->Length(), AStartIndex);
    if (index >= 0)
        AStartIndex = index;
    return index;
}

TvxColorKind TvxTextColorizer::GetOffsetGlobalColorKind(qint32 AOffset) const
{
    TvxColorSpan span;
    return FindSpan(AOffset, span) ? span.Color : ckNormalText;
}

// --- invalidation -----------------------------------------------------------------

void TvxTextColorizer::InvalidateGlobalColorSpansFrom(qint32 AOffset, qint32 ALength)
{
    // The edit is remembered for ColorEditedLines: whether it touches a
    // comment or a string (which may run over lines).
    fEditOffset = AOffset;
    fEditLength = std::max(ALength, 0);
    fEditInLongSpan = false;
    // This test must come before the erase below, which may remove the very span it looks for. It
    // also counts spans that only touch the edit: typing at 15, right after a comment 5+10, may
    // extend that comment.
    for (auto it = std::lower_bound(FGlobalSpans.begin(), FGlobalSpans.end(), AOffset,
                                    [](const TvxColorSpan &ASpan, qint32 AValue) {
                                        return ASpan.Start + ASpan.Length < AValue;
                                    });
         it != FGlobalSpans.end() && it->Start <= AOffset + fEditLength; ++it)
        if (it->Color == ckComment || it->Color == ckString) {
            fEditInLongSpan = true;
            break;
        }
    // The spans that share a character with the removed range go; the
    // others stay (and move with ShiftGlobalColorSpans).
    if (ALength <= 0)
        return;
    // Here touching is not enough. Removing 2 characters at 8 keeps a span 5+3 and one starting at
    // 10, but a span that loses even one character goes whole.
    const auto first = std::lower_bound(FGlobalSpans.begin(), FGlobalSpans.end(), AOffset,
                                        [](const TvxColorSpan &ASpan, qint32 AValue) {
                                            return ASpan.Start + ASpan.Length <= AValue;
                                        });
    auto last = first;
    while (last != FGlobalSpans.end() && last->Start < AOffset + ALength)
        ++last;
    FGlobalSpans.erase(first, last);
}

void TvxTextColorizer::InvalidateGlobalColorSpansFrom(qint32 AOffset)
{
    // With no edit length, the next RestartParse colours no lines itself and only requests the
    // parse.
    fEditLength = -1;
    fUnsettledFrom = -1;
    // Ends rise along with starts in a sorted list without overlaps, so popping from the back
    // finds every span that reaches AOffset.
    while (!FGlobalSpans.empty() && FGlobalSpans.back().Start + FGlobalSpans.back().Length >= AOffset)
        FGlobalSpans.pop_back();
}

// ADelta is the new length minus the removed length. Call this after the invalidation, which works
// with positions from before the edit.
void TvxTextColorizer::ShiftGlobalColorSpans(qint32 AOffset, qint32 ADelta)
{
    // The invalidation stored the removed length; adding the delta turns it into the inserted one.
    // Replacing 2 characters by 5 gives 2 + 3 = 5.
    if (fEditLength >= 0)
        fEditLength = std::max(fEditLength + ADelta, 0);
    if (fUnsettledFrom > AOffset)
        fUnsettledFrom = std::max(fUnsettledFrom + ADelta, AOffset);
    if (ADelta == 0)
        return;
    // Spans ending before the offset do not move.
    const auto first = std::lower_bound(FGlobalSpans.begin(), FGlobalSpans.end(), AOffset,
                                        [](const TvxColorSpan &ASpan, qint32 AValue) {
                                            return ASpan.Start + ASpan.Length < AValue;
                                        });
    for (auto it = first; it != FGlobalSpans.end(); ++it) {
        TvxColorSpan &span = *it;
        if (span.Start >= AOffset) {
            // A span that started inside removed text starts where the change is.
            const qint32 start = std::max(span.Start + ADelta, AOffset);
            // The length loses what the clamp cut off, and must be set before Start is
            // overwritten. With AOffset 10 and delta -4, a span 12+6 would move to 8; it is held
            // at 10 and keeps 4 characters.
            span.SetLength(qint64(span.Length) - (start - (span.Start + ADelta)));
            span.Start = start;
        } else if (span.Start + span.Length >= AOffset) {
            // A span around the edit takes the change in but never shrinks to before AOffset. A
            // span ending right at AOffset grows as well: typing 2 characters at 8 turns 5+3 into
            // 5+5, so the new text has its colour until it is scanned.
            span.SetLength(std::max(qint64(span.Length) + ADelta, qint64(AOffset) - span.Start));
        }
    }
}

// --- background parse -------------------------------------------------------------

void TvxTextColorizer::RestartParse()
{
    // The edited lines are coloured now; the whole text when typing pauses.
    if (fEditLength >= 0) {
        const qint32 offset = fEditOffset;
        const qint32 length = fEditLength;
        const bool inLongSpan = fEditInLongSpan;
        // The edit is used up here, so a later restart without a new edit does not colour the same
        // lines again.
        fEditLength = -1;
        if (inLongSpan)
            MarkUnsettledFrom(offset);
        else if (FDocument)
            ColorEditedLines(offset, length);
    }
    fJob->Request();
}

// The default does nothing and leaves the edited lines to the background parse.
void TvxTextColorizer::ColorEditedLines(qint32 AOffset, qint32 ALength)
{
    Q_UNUSED(AOffset);
    Q_UNUSED(ALength);
}

// Keeps the smallest offset: after 120, a mark at 80 wins and one at 200 is ignored. Values of 0
// or less mean no mark, which is possible because offsets start at 1. The next applied parse
// clears it.
void TvxTextColorizer::MarkUnsettledFrom(qint32 AOffset)
{
    if (fUnsettledFrom <= 0 || AOffset < fUnsettledFrom)
        fUnsettledFrom = AOffset;
}

// For the line [20, 40), a span 15+5 ends right at its start and does not count, while 15+6 does.
// Likewise 38+2 fits and 38+3 runs over.
bool TvxTextColorizer::SpansCrossLine(qint32 AFrom, qint32 ATo) const
{
    const auto first = std::lower_bound(FGlobalSpans.begin(), FGlobalSpans.end(), AFrom,
                                        [](const TvxColorSpan &ASpan, qint32 AValue) {
                                            return ASpan.Start + ASpan.Length <= AValue;
                                        });
    for (auto it = first; it != FGlobalSpans.end() && it->Start < ATo; ++it)
        if (it->Start < AFrom || it->Start + it->Length > ATo)
            return true;
    return false;
}

// Spans are chosen by their start alone, so one that begins before AFrom and reaches into the
// range stays. SpansCrossLine can tell a caller this beforehand.
void TvxTextColorizer::ReplaceSpans(qint32 AFrom, qint32 ATo, const TvxColorSpanDynArray &ASpans)
{
    const auto first = std::lower_bound(FGlobalSpans.begin(), FGlobalSpans.end(), AFrom,
                                        [](const TvxColorSpan &ASpan, qint32 AValue) {
                                            return ASpan.Start < AValue;
                                        });
    auto last = first;
    while (last != FGlobalSpans.end() && last->Start < ATo)
        ++last;
    const auto at = FGlobalSpans.erase(first, last);
    // Inserting where the old spans were keeps the list sorted, which the binary searches depend
    // on. An empty ASpans just clears the range.
    FGlobalSpans.insert(at, ASpans.begin(), ASpans.end());
}

void TvxTextColorizer::CancelParse()
{
    fJob->CancelRun();
}

void TvxTextColorizer::ParseNow()
{
    fJob->RunNow();
}

// Spans and mark are updated before the event fires, so a handler already sees the new state. The
// whole list is replaced, including spans that ReplaceSpans put in meanwhile.
void TvxTextColorizer::ApplyParsedSpans(TvxColorSpanDynArray &&ASpans)
{
    fUnsettledFrom = -1;
    FGlobalSpans = std::move(ASpans);
    if (OnSpansChanged)
        OnSpansChanged(this);
}
