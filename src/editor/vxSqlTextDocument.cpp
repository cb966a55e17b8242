#include "editor/vxSqlTextDocument.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "core/vxScanner.h"
#include "core/vxUpdatable.h"
#include "editor/vxSqlScript.h"
#include "editor/vxSqlTextColorizer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>

// --- the region parse -------------------------------------------------------------

namespace {

// Whether a token's text is AWord (upper case) in any letter case, as the
// statement checks compare: the text upper-cased.
bool IsWord(QStringView AText, QLatin1StringView AWord)
{
    if (AText.size() != AWord.size())
        return false;
    for (const QChar c : AText)
        if (c.unicode() >= 128)
            return AText.toString().toUpper() == AWord;
    return AText.compare(AWord, Qt::CaseInsensitive) == 0;
}

// What the parse keeps of a "(" of the statement being read.
struct TOpenParen
{
    enum TWord : quint8 { wNone, wSelect, wWith, wOther };
    qint32 Offset = 0;      // 0-based
    qint32 Close = -1;      // its ")", 0-based; -1 while open
    qint32 WordOffset = 0;  // the first token inside it that is not "(", space, line end or comment
    TWord Word = wNone;
};

} // namespace

// One pass over the tokens, none of them kept: a statement is cut as the
// script splitter cuts it, and of its tokens only the parentheses, the first
// word inside each "(" and the INSERT and UPDATE words are remembered until
// its end, when its regions are made.
std::vector<TvxSqlRegionSpec> vxFindSqlRegions(TvxSqlRegionSnapshot &ASnapshot, const TvxJobCancel &ACancel)
{
    std::vector<TvxSqlRegionSpec> regions;
    if (!ASnapshot.Scanner)
        return regions;
    // The text is read a window at a time (no copy of the whole of it), its
    // line breaks with it: those before a token are known when it is read.
    if (!ASnapshot.Source)
        vxTakeOwnCopy(ASnapshot.Text);
    TvxLargeVector<qint32> lineStarts;
    TvxBaseScanner *scanner = ASnapshot.Scanner.get();
    std::optional<TvxSqlTokenStream> stream;
    if (ASnapshot.Source)
        stream.emplace(scanner, ASnapshot.Source);
    else
        stream.emplace(scanner, ASnapshot.Text);
    stream->SetLineStarts(&lineStarts);
    const std::vector<qint32> &wrapOffsets = ASnapshot.WrapOffsets;
    // Visual lines start after each line break and at each wrap offset.
    auto lineOf = [&lineStarts, &wrapOffsets](qint32 AOffset) {
        return (std::upper_bound(lineStarts.begin(), lineStarts.end(), AOffset) - lineStarts.begin())
               + (std::upper_bound(wrapOffsets.begin(), wrapOffsets.end(), AOffset) - wrapOffsets.begin());
    };

    // The splitter's separators: whole tokens, any letter case.
    TvxSqlScript defaults;
    const QStringList separators = defaults.StatementSeparators();
    auto separatorOf = [&separators](QStringView AText) -> qsizetype {
        for (qsizetype i = 0; i < separators.size(); ++i)
            if (AText.compare(separators[i], Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };

    bool inStatement = false;
    qint32 begin = 0;                  // the statement's first token, 0-based
    std::vector<TOpenParen> opens;     // in text order
    std::vector<size_t> stack;         // the opens not yet closed
    size_t waiting = 0;                // opens from here on wait for their first word
    std::vector<qint32> changeWords;   // INSERT and UPDATE, 0-based

    auto finishStatement = [&](qint32 AStop, qint32 ASeparatorLength) -> bool {
        const qint32 end = AStop;  // its last character, 1-based
        regions.push_back(TvxSqlRegionSpec{begin + 1, end + ASeparatorLength, false});
        const auto statementLine = lineOf(begin + 1);
        for (size_t n = 0; n < opens.size(); ++n) {
            if ((n & 255) == 255 && ACancel.IsCancelled())
                return false;
            const TOpenParen &open = opens[n];
            if (open.Word != TOpenParen::wSelect && (open.Word != TOpenParen::wWith || !ASnapshot.IsSupportCTE))
                continue;
            const qint32 subBegin = open.Offset + 2;
            const qint32 subEnd = open.Close >= 0 ? open.Close : end;
            if (subEnd < subBegin || lineOf(subBegin) == statementLine)
                continue;
            if (open.Word == TOpenParen::wWith) {
                // A WITH that feeds an INSERT or UPDATE is no query.
                const qint32 limit = open.Close >= 0 ? open.Close : AStop;
                const auto change = std::upper_bound(changeWords.begin(), changeWords.end(), open.WordOffset);
                if (change != changeWords.end() && *change < limit)
                    continue;
            }
            regions.push_back(TvxSqlRegionSpec{subBegin, subEnd, true});
        }
        return true;
    };

    for (quint32 count = 0;; ++count) {
        if ((count & 0xFFF) == 0 && ACancel.IsCancelled())
            return {};
        TvxToken token;
        qint32 tokenOffset = 0;
        if (!stream->Next(token, tokenOffset))
            return {};  // the text changed: the parse is stale
        const bool eof = token.IsEof();
        const bool skipped = !eof && (token.IsIgnored() || token.isComment() || token.IsEol());
        const QStringView text = token.view();
        if (!inStatement) {
            if (eof)
                break;
            if (skipped || separatorOf(text) >= 0)
                continue;  // before a statement, or a repeated separator
            inStatement = true;
            begin = tokenOffset;
            opens.clear();
            stack.clear();
            waiting = 0;
            changeWords.clear();
        } else if (!skipped) {
            const qsizetype separator = eof ? -1 : separatorOf(text);
            if (eof || separator >= 0) {
                if (!finishStatement(tokenOffset, separator >= 0 ? qint32(separators[separator].size()) : 0))
                    return {};
                if (eof)
                    break;
                inStatement = false;
                continue;
            }
        }
        if (skipped)
            continue;
        if (text == u"(") {
            stack.push_back(opens.size());
            opens.push_back(TOpenParen{tokenOffset});
            continue;
        }
        if (text == u")" && !stack.empty()) {
            opens[stack.back()].Close = tokenOffset;
            stack.pop_back();
        }
        if (waiting < opens.size()) {
            const TOpenParen::TWord word = IsWord(text, QLatin1StringView("SELECT")) ? TOpenParen::wSelect
                                           : IsWord(text, QLatin1StringView("WITH")) ? TOpenParen::wWith
                                                                                     : TOpenParen::wOther;
            for (; waiting < opens.size(); ++waiting) {
                opens[waiting].Word = word;
                opens[waiting].WordOffset = tokenOffset;
            }
        }
        if (IsWord(text, QLatin1StringView("INSERT")) || IsWord(text, QLatin1StringView("UPDATE")))
            changeWords.push_back(tokenOffset);
    }
    // The text is done with.
    stream.reset();
    ASnapshot.Scanner.reset();
    ASnapshot.Text = QString();
    ASnapshot.Source.reset();
    return regions;
}

// --- the document -----------------------------------------------------------------

TvxSqlTextDocument::TvxSqlTextDocument(IvxTextDocumentEditor *ATextEditor, TvxSqlTextColorizer *AColorizer,
                                       IvxJobScheduler *AScheduler)
    : TvxTextDocument(ATextEditor, AColorizer), fSqlTextColorizer(AColorizer)
{
    using TJob = TvxBackgroundJob<std::vector<TvxSqlRegionSpec>>;
    fRegionsJob = std::make_unique<TJob>(
        AScheduler ? AScheduler : vxDefaultJobScheduler(),
        [this]() -> TJob::TWork {
            TvxBaseSyntaxProvider *provider = SyntaxProvider();
            std::shared_ptr<TvxSqlRegionSnapshot> snapshot;
            if (provider) {
                snapshot = std::make_shared<TvxSqlRegionSnapshot>();
                snapshot->Scanner = provider->CreateScanner();
            }
            if (!snapshot || !snapshot->Scanner) {
                // No dialect: no SQL regions, and nothing waits for them.
                SetTextRegionsParsing(false);
                return {};
            }
            snapshot->Source = TextSource();
            snapshot->IsSupportCTE = provider->IsSupportCTE();
            if (TextEditor())
                snapshot->WrapOffsets = TextEditor()->WrapOffsets();
            return [snapshot](const TvxJobCancel &ACancel) { return vxFindSqlRegions(*snapshot, ACancel); };
        },
        [this](std::vector<TvxSqlRegionSpec> &&ARegions) { ApplyRegions(std::move(ARegions)); },
        [this] { return Revision(); });
    fLandingTimer = fRegionsJob->Scheduler()->CreateTimer([this] { LandRegions(); });
    if (fSqlTextColorizer)
        fSqlTextColorizer->SetDocument(this);
}

TvxSqlTextDocument::~TvxSqlTextDocument()
{
    // Jobs first: nothing may land on a document that is going.
    fRegionsJob.reset();
    fLandingTimer.reset();
    DropLanding();
    SetSyntaxProvider(nullptr);
    if (fSqlTextColorizer && fSqlTextColorizer->Document() == this)
        fSqlTextColorizer->SetDocument(nullptr);
}

TvxBaseSyntaxProvider *TvxSqlTextDocument::SyntaxProvider() const
{
    if (fSyntaxProvider)
        return fSyntaxProvider;
    return fSqlTextColorizer ? fSqlTextColorizer->SyntaxProvider() : nullptr;
}

void TvxSqlTextDocument::SetSyntaxProvider(TvxBaseSyntaxProvider *AValue)
{
    if (fSyntaxProvider == AValue)
        return;
    if (fSyntaxProvider)
        fSyntaxProvider->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxSqlTextDocument::ProviderDestroying>(this));
    fSyntaxProvider = AValue;
    if (fSyntaxProvider)
        fSyntaxProvider->OnDestroyEvent()->AddHandler(vxMethod<&TvxSqlTextDocument::ProviderDestroying>(this));
    if (fRegionsJob && ParseTextRegions())
        RefreshTextRegions();
}

void TvxSqlTextDocument::ProviderDestroying(QObject *ASender)
{
    Q_UNUSED(ASender);
    fSyntaxProvider = nullptr;
}

void TvxSqlTextDocument::RefreshTextRegions()
{
    SetTextRegionsParsing(true);
    fRegionsJob->Request();
}

void TvxSqlTextDocument::ParseRegionsNow()
{
    SetTextRegionsParsing(true);
    fRegionsJob->RunNow();
}

// A parse's result while it is put in place.
struct TvxSqlTextDocument::TLanding
{
    std::vector<TvxSqlRegionSpec> Specs;
    size_t Next = 0;
    // The region list and the revision the result was found for.
    std::vector<TvxTextRegion *> Current;
    quint64 Revision = 0;
    std::vector<bool> Kept;
    // The new list, and the regions made for it (not in Current).
    std::vector<TvxTextRegion *> Parsed;
    std::vector<TvxTextRegion *> Made;
    // Current's regions before this one are passed (both lists are in text order).
    size_t From = 0;
};

void TvxSqlTextDocument::ApplyRegions(std::vector<TvxSqlRegionSpec> &&ARegions)
{
    DropLanding();
    fLandingTimer->Stop();
    auto landing = std::make_unique<TLanding>();
    landing->Current = TextRegions();
    landing->Revision = Revision();
    landing->Kept.assign(landing->Current.size(), false);
    // Regions of other kinds stay as they are.
    landing->Parsed.reserve(landing->Current.size() + ARegions.size());
    for (size_t i = 0; i < landing->Current.size(); ++i)
        if (landing->Current[i]->RegionType() != cvxParsedRegionType) {
            landing->Parsed.push_back(landing->Current[i]);
            landing->Kept[i] = true;
        }
    landing->Specs = std::move(ARegions);
    fLanding = std::move(landing);
    LandRegions();
}

void TvxSqlTextDocument::DropLanding()
{
    if (!fLanding)
        return;
    for (TvxTextRegion *region : fLanding->Made)
        delete region;
    fLanding.reset();
}

void TvxSqlTextDocument::LandRegions()
{
    if (!fLanding)
        return;
    TLanding &landing = *fLanding;
    // An edit or another change of the regions since the result came makes
    // it stale (and the kept regions may be gone): search again.
    if (landing.Revision != Revision() || TextRegions() != landing.Current) {
        DropLanding();
        if (ParseTextRegions())
            RefreshTextRegions();
        return;
    }
    const std::vector<TvxTextRegion *> &current = landing.Current;
    // A region that is still there is kept, with its folded state: the
    // search resumes after the previous match and stops at the first
    // region that begins later, as both lists are in text order.
    constexpr qint64 cSliceNanoseconds = 6'000'000;
    QElapsedTimer clock;
    clock.start();
    const bool sliced = landing.Specs.size() > size_t(fRegionSliceSize);
    const size_t stop =
        sliced ? std::min(landing.Specs.size(), landing.Next + size_t(fRegionSliceSize)) : landing.Specs.size();
    for (; landing.Next < stop; ++landing.Next) {
        if (sliced && (landing.Next & 255) == 255 && clock.nsecsElapsed() > cSliceNanoseconds)
            break;
        const TvxSqlRegionSpec &spec = landing.Specs[landing.Next];
        int match = -1;
        for (size_t i = landing.From; i < current.size(); ++i) {
            const TvxTextRegion *region = current[i];
            if (region->RegionType() != cvxParsedRegionType)
                continue;
            if (region->RegionBegin() > spec.RegionBegin)
                break;
            if (region->RegionBegin() == spec.RegionBegin && region->RegionEnd() == spec.RegionEnd) {
                match = int(i);
                break;
            }
        }
        if (match >= 0 && current[size_t(match)]->Subregion() == spec.Subregion && !landing.Kept[size_t(match)]) {
            landing.Parsed.push_back(current[size_t(match)]);
            landing.Kept[size_t(match)] = true;
            landing.From = size_t(match) + 1;
            continue;
        }
        auto *region = new TvxTextRegion(this, TextEditor(), spec.RegionBegin,
                                         spec.RegionEnd - spec.RegionBegin + 1, cvxParsedRegionType);
        region->SetSubregion(spec.Subregion);
        landing.Made.push_back(region);
        landing.Parsed.push_back(region);
    }
    if (landing.Next < landing.Specs.size()) {
        // A millisecond later: the events waiting go first.
        fLandingTimer->Start(1);
        return;
    }
    std::unique_ptr<TLanding> done = std::move(fLanding);
    std::vector<TvxTextRegion *> dropped;
    for (size_t i = 0; i < current.size(); ++i)
        if (!done->Kept[i])
            dropped.push_back(current[i]);
    const bool added = !done->Made.empty();
    SetTextRegionsParsing(false);
    ReplaceTextRegions(std::move(done->Parsed), dropped);
    if (added && dropped.empty())
        DoTextRegionsChanged();
}
