#pragma once
// The colorizer: the colours the editor paints with and the document's
// global colour spans, one per comment, string constant, number and keyword
// of the whole text, sorted by position. The painter colours every character
// from the spans alone.
//
// The spans are rebuilt in the background (TvxBackgroundJob) 300 ms after the
// last change; until a parse lands, the spans in use stay, shifted along with
// the edits. How a text is cut into words and spans is left to a subclass:
// ParseLine splits one line on the main thread, CreateSpanParser takes a
// snapshot for the background parse.
//
// The colorizer parses the text of the document it is attached to; the
// document must outlive the attachment (SetDocument(nullptr) or destroying
// the colorizer ends it). Destroying the colorizer cancels its parse first.

#include "editor/vxBackgroundJob.h"
#include "editor/vxTextDocument.h"
#include "editor/vxTextTypes.h"
#include "platform/Graphics.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

using TvxColorSpanDynArray = std::vector<TvxColorSpan>;

// One background span parse: made on the main thread from a snapshot, run
// on a worker. It must not touch the document, the colorizer or any other
// live object.
class TvxSpanParser
{
public:
    virtual ~TvxSpanParser() = default;
    // Appends, in text order, a span for each comment, string constant,
    // number and keyword token from the 1-based offset AStart on, up to and
    // including the first token that ends at or beyond AStop; returns the
    // offset after the last token examined. Returns early once cancelled.
    virtual qint32 ParseGlobalSpans(qint32 AStart, qint32 AStop, TvxColorSpanDynArray &AList) = 0;
    // The length of the snapshot's text.
    virtual qint32 TextLength() const = 0;

    bool IsParseCancelled() const { return fCancel.IsCancelled(); }
    void SetCancel(const TvxJobCancel &AValue) { fCancel = AValue; }

private:
    TvxJobCancel fCancel;
};

class TvxTextColorizer : public IvxTextColorizer
{
public:
    // AScheduler: nil for the default (Qt timers, a thread pool).
    explicit TvxTextColorizer(TvxTextDocument *ADocument = nullptr, IvxJobScheduler *AScheduler = nullptr);
    ~TvxTextColorizer() override;
    TvxTextColorizer(const TvxTextColorizer &) = delete;
    TvxTextColorizer &operator=(const TvxTextColorizer &) = delete;

    TvxTextDocument *Document() const { return FDocument; }
    // Cancels a parse of the previous document.
    void SetDocument(TvxTextDocument *AValue);

    // --- colours
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor AValue) { FBackColor = AValue; }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor AValue) { FTextColor = AValue; }
    TColor SelectionBackColor() const { return FSelectionBackColor; }
    void SetSelectionBackColor(TColor AValue) { FSelectionBackColor = AValue; }
    TColor SelectionTextColor() const { return FSelectionTextColor; }
    void SetSelectionTextColor(TColor AValue) { FSelectionTextColor = AValue; }
    TColor InactiveSelectionBackColor() const { return FInactiveSelectionBackColor; }
    void SetInactiveSelectionBackColor(TColor AValue) { FInactiveSelectionBackColor = AValue; }
    TColor SearchRangeBackColor() const { return FSearchRangeBackColor; }
    void SetSearchRangeBackColor(TColor AValue) { FSearchRangeBackColor = AValue; }
    TColor FoundFragmentsBackColor() const { return FFoundFragmentsBackColor; }
    void SetFoundFragmentsBackColor(TColor AValue) { FFoundFragmentsBackColor = AValue; }
    TColor CommentColor() const { return FCommentColor; }
    void SetCommentColor(TColor AValue) { FCommentColor = AValue; }
    TColor StringColor() const { return FStringColor; }
    void SetStringColor(TColor AValue) { FStringColor = AValue; }
    TColor NumberColor() const { return FNumberColor; }
    void SetNumberColor(TColor AValue) { FNumberColor = AValue; }
    TColor SimpleKeywordColor() const { return FSimpleKeywordColor; }
    void SetSimpleKeywordColor(TColor AValue) { FSimpleKeywordColor = AValue; }
    TColor AdvancedKeywordColor() const { return FAdvancedKeywordColor; }
    void SetAdvancedKeywordColor(TColor AValue) { FAdvancedKeywordColor = AValue; }

    TColor ColorKindToColor(TvxColorKind AColorKind) const;

    // --- keywords of a document (letter case ignored)
    static bool WordIsSimpleKeyword(const TvxTextDocument *ADocument, const QString &AWord);
    static bool WordIsAdvancedKeyword(const TvxTextDocument *ADocument, const QString &AWord);
    // An advanced keyword first, then a simple one, else normal text.
    static TvxColorKind GetWordColorKind(const TvxTextDocument *ADocument, const QString &AWord);

    // --- span queries
    const TvxColorSpanDynArray &GlobalSpans() const { return FGlobalSpans; }
    // Walks from AHint: false (hint kept) when the hint is past the end or
    // the span there starts after AOffset; the span holding AOffset (its end
    // included) with the hint on it; else the hint moves on.
    bool GetSpan(qint32 AOffset, int &AHint, TvxColorSpan &ASpan) const;
    // The first span with Start <= AOffset <= Start + Length.
    bool GetSpan(qint32 AOffset, TvxColorSpan &ASpan) override;
    bool FindSpan(qint32 AOffset, TvxColorSpan &ASpan) const;
    TColor GetSpanColor(qint32 AOffset, int &AHint) const;
    // The colour of the first span holding the whole range, else of AColorKind.
    TColor GetSpanColor(qint32 AOffset, qint32 ALength, TvxColorKind AColorKind) const;
    TColor GetSpanColor(TvxTextWord *AWord) const;
    // From max(AStartIndex, 0): the index of the first span holding the
    // word's range (also stored in AStartIndex), or -1.
    int CheckSpan(TvxTextWord *AWord, int &AStartIndex) const;
    TvxColorKind GetOffsetGlobalColorKind(qint32 AOffset) const;

    // --- invalidation (the document calls these on every change)
    void InvalidateGlobalColorSpansFrom(qint32 AOffset, qint32 ALength) override;
    void InvalidateGlobalColorSpansFrom(qint32 AOffset) override;
    void ShiftGlobalColorSpans(qint32 AOffset, qint32 ADelta) override;

    // --- background parse
    void RestartParse() override;
    // Cancels a parse in progress (the timer keeps running).
    void CancelParse();
    // Parses at once (no delay); with a manual scheduler the work still waits
    // for the scheduler.
    void ParseNow();
    bool IsParsePending() const { return !fJob->IsIdle(); }

    // Fired on the main thread when parsed spans replaced the spans in use.
    std::function<void(TvxTextColorizer *ASender)> OnSpansChanged;

    // Splits a text line into words (the document calls it when a line needs them).
    void ParseLine(TvxTextDocument *ADocument, TvxTextLine *ALine) override = 0;

protected:
    // A snapshot of what a span parse needs; nil when there is nothing to parse.
    virtual std::unique_ptr<TvxSpanParser> CreateSpanParser() = 0;

private:
    // The index of the first span holding the closed range, or -1.
    int IndexOfSpanHolding(qint32 AOffset, qint32 ALength, int AFrom) const;
    void ApplyParsedSpans(TvxColorSpanDynArray &&ASpans);

    TvxTextDocument *FDocument;
    TColor FBackColor = clWindow;
    TColor FTextColor = clWindowText;
    TColor FSelectionBackColor = clHighlight;
    TColor FSelectionTextColor = clHighlightText;
    TColor FInactiveSelectionBackColor = clInactiveBorder;
    TColor FSearchRangeBackColor = clSkyBlue;
    TColor FFoundFragmentsBackColor = clYellow;
    TColor FCommentColor = clGreen;
    TColor FStringColor = clFuchsia;
    TColor FNumberColor = clFuchsia;
    TColor FSimpleKeywordColor = clBlue;
    TColor FAdvancedKeywordColor = clPurple;
    TvxColorSpanDynArray FGlobalSpans;
    std::unique_ptr<TvxBackgroundJob<TvxColorSpanDynArray>> fJob;
};
