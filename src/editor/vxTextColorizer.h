#pragma once
// The colorizer: the colours the editor paints with and the document's
// global colour spans, one per comment, string constant, number and keyword
// of the whole text, sorted by position. The painter colours every character
// from the spans alone.
//
// The spans are rebuilt in the background (TvxBackgroundJob) 300 ms after the
// last change; until a parse lands, the spans in use stay, shifted along with
// the edits, and the lines an edit touched are coloured at once on the main
// thread (ColorEditedLines), so that text typed without a pause is coloured
// as it is typed. How a text is cut into words and spans is left to a subclass:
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
    vxplatform::TColor BackColor() const { return FBackColor; }
    void SetBackColor(vxplatform::TColor AValue) { FBackColor = AValue; }
    vxplatform::TColor TextColor() const { return FTextColor; }
    void SetTextColor(vxplatform::TColor AValue) { FTextColor = AValue; }
    vxplatform::TColor SelectionBackColor() const { return FSelectionBackColor; }
    void SetSelectionBackColor(vxplatform::TColor AValue) { FSelectionBackColor = AValue; }
    vxplatform::TColor SelectionTextColor() const { return FSelectionTextColor; }
    void SetSelectionTextColor(vxplatform::TColor AValue) { FSelectionTextColor = AValue; }
    vxplatform::TColor InactiveSelectionBackColor() const { return FInactiveSelectionBackColor; }
    void SetInactiveSelectionBackColor(vxplatform::TColor AValue) { FInactiveSelectionBackColor = AValue; }
    vxplatform::TColor SearchRangeBackColor() const { return FSearchRangeBackColor; }
    void SetSearchRangeBackColor(vxplatform::TColor AValue) { FSearchRangeBackColor = AValue; }
    vxplatform::TColor FoundFragmentsBackColor() const { return FFoundFragmentsBackColor; }
    void SetFoundFragmentsBackColor(vxplatform::TColor AValue) { FFoundFragmentsBackColor = AValue; }
    vxplatform::TColor CommentColor() const { return FCommentColor; }
    void SetCommentColor(vxplatform::TColor AValue) { FCommentColor = AValue; }
    vxplatform::TColor StringColor() const { return FStringColor; }
    void SetStringColor(vxplatform::TColor AValue) { FStringColor = AValue; }
    vxplatform::TColor NumberColor() const { return FNumberColor; }
    void SetNumberColor(vxplatform::TColor AValue) { FNumberColor = AValue; }
    vxplatform::TColor SimpleKeywordColor() const { return FSimpleKeywordColor; }
    void SetSimpleKeywordColor(vxplatform::TColor AValue) { FSimpleKeywordColor = AValue; }
    vxplatform::TColor AdvancedKeywordColor() const { return FAdvancedKeywordColor; }
    void SetAdvancedKeywordColor(vxplatform::TColor AValue) { FAdvancedKeywordColor = AValue; }

    vxplatform::TColor ColorKindToColor(TvxColorKind AColorKind) const;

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
    vxplatform::TColor GetSpanColor(qint32 AOffset, int &AHint) const;
    // The colour of the first span holding the whole range, else of AColorKind.
    vxplatform::TColor GetSpanColor(qint32 AOffset, qint32 ALength, TvxColorKind AColorKind) const;
    vxplatform::TColor GetSpanColor(TvxTextWord *AWord) const;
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
    // Colours the lines holding the ALength characters at AOffset that an
    // edit just put there (1-based), before the background parse: a subclass
    // scans them and hands the spans to ReplaceSpans. Called only when the
    // edit touched no comment or string span (those may run over several
    // lines: the background parse decides them).
    virtual void ColorEditedLines(qint32 AOffset, qint32 ALength);
    // Replaces the spans that start in [AFrom, ATo) by ASpans (sorted, all
    // starting in that range).
    void ReplaceSpans(qint32 AFrom, qint32 ATo, const TvxColorSpanDynArray &ASpans);
    // True when the colours of the line [AFrom, ATo) depend on other lines: a
    // span starting before it reaches into it, or one starting in it runs past it.
    bool SpansCrossLine(qint32 AFrom, qint32 ATo) const;
    // From AOffset on, the colours wait for the background parse: a comment
    // or string was opened or closed there and may reach over the lines after it.
    void MarkUnsettledFrom(qint32 AOffset);
    bool IsUnsettled(qint32 AOffset) const { return fUnsettledFrom > 0 && AOffset >= fUnsettledFrom; }

private:
    // The index of the first span holding the closed range, or -1.
    int IndexOfSpanHolding(qint32 AOffset, qint32 ALength, int AFrom) const;
    void ApplyParsedSpans(TvxColorSpanDynArray &&ASpans);

    TvxTextDocument *FDocument;
    vxplatform::TColor FBackColor = vxplatform::clWindow;
    vxplatform::TColor FTextColor = vxplatform::clWindowText;
    vxplatform::TColor FSelectionBackColor = vxplatform::clHighlight;
    vxplatform::TColor FSelectionTextColor = vxplatform::clHighlightText;
    vxplatform::TColor FInactiveSelectionBackColor = vxplatform::clInactiveBorder;
    vxplatform::TColor FSearchRangeBackColor = vxplatform::clSkyBlue;
    vxplatform::TColor FFoundFragmentsBackColor = vxplatform::clYellow;
    vxplatform::TColor FCommentColor = vxplatform::clGreen;
    vxplatform::TColor FStringColor = vxplatform::clFuchsia;
    vxplatform::TColor FNumberColor = vxplatform::clFuchsia;
    vxplatform::TColor FSimpleKeywordColor = vxplatform::clBlue;
    vxplatform::TColor FAdvancedKeywordColor = vxplatform::clPurple;
    TvxColorSpanDynArray FGlobalSpans;
    // The text the last edit put in (offset and length; length -1: none),
    // and whether it replaced part of a comment or string span.
    qint32 fEditOffset = 0;
    qint32 fEditLength = -1;
    bool fEditInLongSpan = false;
    qint32 fUnsettledFrom = -1;
    std::unique_ptr<TvxBackgroundJob<TvxColorSpanDynArray>> fJob;
};
