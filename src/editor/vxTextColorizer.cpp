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
            std::shared_ptr<TvxSpanParser> parser = CreateSpanParser();
            if (!parser)
                return {};
            return [parser](const TvxJobCancel &ACancel) mutable {
                TvxColorSpanDynArray spans;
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
                vxReleaseFreedMemory();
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
    const int from = std::max(int(after - FGlobalSpans.begin()) - 2, 0);
    const int index = IndexOfSpanHolding(AOffset, ALength, from);
    return ColorKindToColor(index >= 0 ? FGlobalSpans[size_t(index)].Color : AColorKind);
}

TColor TvxTextColorizer::GetSpanColor(TvxTextWord *AWord) const
{
    const qint32 offset = AWord->Line()->Offset() + AWord->Start() - 1;
    return GetSpanColor(offset, AWord->Length(), AWord->SyntaxColor());
}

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
    // The spans that share a character with the removed range go; the
    // others stay (and move with ShiftGlobalColorSpans).
    if (ALength <= 0)
        return;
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
    while (!FGlobalSpans.empty() && FGlobalSpans.back().Start + FGlobalSpans.back().Length >= AOffset)
        FGlobalSpans.pop_back();
}

void TvxTextColorizer::ShiftGlobalColorSpans(qint32 AOffset, qint32 ADelta)
{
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
            span.Length = std::max(span.Length - (start - (span.Start + ADelta)), 0);
            span.Start = start;
        } else if (span.Start + span.Length >= AOffset) {
            span.Length = std::max(span.Length + ADelta, AOffset - span.Start);
        }
    }
}

// --- background parse -------------------------------------------------------------

void TvxTextColorizer::RestartParse()
{
    fJob->Request();
}

void TvxTextColorizer::CancelParse()
{
    fJob->CancelRun();
}

void TvxTextColorizer::ParseNow()
{
    fJob->RunNow();
}

void TvxTextColorizer::ApplyParsedSpans(TvxColorSpanDynArray &&ASpans)
{
    FGlobalSpans = std::move(ASpans);
    if (OnSpansChanged)
        OnSpansChanged(this);
}
