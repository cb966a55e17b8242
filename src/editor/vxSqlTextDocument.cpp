#include "editor/vxSqlTextDocument.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "core/vxScanner.h"
#include "core/vxUpdatable.h"
#include "editor/vxSqlScript.h"
#include "editor/vxSqlTextColorizer.h"

#include <algorithm>

// --- the region parse -------------------------------------------------------------

namespace {

// The 1-based offsets at which a visual line begins, the first line's left out.
std::vector<qint32> VisualLineStarts(const QString &AText, const std::vector<qint32> &AWrapOffsets,
                                     const TvxJobCancel &ACancel)
{
    std::vector<qint32> starts;
    const qsizetype length = AText.size();
    const QChar *data = AText.constData();
    for (qsizetype i = 0; i < length; ++i) {
        if ((i & 0xFFFF) == 0 && ACancel.IsCancelled())
            return {};
        const QChar c = data[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < length && data[i + 1] == QLatin1Char('\n'))
                ++i;
            starts.push_back(qint32(i) + 2);
        } else if (c == QLatin1Char('\n')) {
            starts.push_back(qint32(i) + 2);
        }
    }
    if (!AWrapOffsets.empty()) {
        std::vector<qint32> merged;
        merged.reserve(starts.size() + AWrapOffsets.size());
        std::merge(starts.begin(), starts.end(), AWrapOffsets.begin(), AWrapOffsets.end(), std::back_inserter(merged));
        starts.swap(merged);
    }
    return starts;
}

} // namespace

std::vector<TvxSqlRegionSpec> vxFindSqlRegions(TvxSqlRegionSnapshot &ASnapshot, const TvxJobCancel &ACancel)
{
    std::vector<TvxSqlRegionSpec> regions;
    if (!ASnapshot.Scanner)
        return regions;
    if (ASnapshot.Source) {
        ASnapshot.Text = ASnapshot.Source->Copy();
        ASnapshot.Source.reset();
    } else {
        vxTakeOwnCopy(ASnapshot.Text);
    }
    const std::vector<qint32> lineStarts = VisualLineStarts(ASnapshot.Text, ASnapshot.WrapOffsets, ACancel);
    auto lineOf = [&lineStarts](qint32 AOffset) {
        return std::upper_bound(lineStarts.begin(), lineStarts.end(), AOffset) - lineStarts.begin();
    };

    TvxSqlScript script;
    script.SetScanner(std::move(ASnapshot.Scanner));
    script.SetText(ASnapshot.Text);
    TvxBaseScanner *scanner = script.Scanner();
    std::vector<int> opens;
    std::vector<int> stack;
    std::vector<int> closes;
    for (int index = 0; script.IsStatementExists(index); ++index) {
        if (ACancel.IsCancelled())
            return {};
        const TvxSqlStatement *statement = script.GetStatements(index);
        const qint32 begin = statement->StartPos() + 1;
        const qint32 end = statement->EndPos();  // its last character, 1-based
        regions.push_back(TvxSqlRegionSpec{begin, end + qint32(statement->Separator().size()), false});

        // Pair the parentheses of the statement's tokens.
        const int first = statement->FirstTokenIndex();
        const int stop = statement->StopTokenIndex();
        opens.clear();
        stack.clear();
        closes.assign(size_t(std::max(stop - first, 0)), -1);
        for (int k = first; k < stop; ++k) {
            const QStringView text = scanner->GetToken(k)->view();
            if (text == u"(") {
                opens.push_back(k);
                stack.push_back(k);
            } else if (text == u")" && !stack.empty()) {
                closes[size_t(stack.back() - first)] = k;
                stack.pop_back();
            }
        }
        const auto statementLine = lineOf(begin);
        for (size_t n = 0; n < opens.size(); ++n) {
            if ((n & 255) == 255 && ACancel.IsCancelled())
                return {};
            const int open = opens[n];
            const int close = closes[size_t(open - first)];
            const int last = close >= 0 ? close - 1 : stop - 1;
            if (last < open + 1)
                continue;  // nothing inside
            const qint32 subBegin = scanner->GetToken(open)->offset() + 2;
            const qint32 subEnd = close >= 0 ? scanner->GetToken(close)->offset() : end;
            if (subEnd < subBegin || lineOf(subBegin) == statementLine)
                continue;
            const TvxToken *errorToken = nullptr;
            if (TvxBaseSQLContext::IsSelectStatement(scanner, open + 1, last, errorToken, ASnapshot.IsSupportCTE))
                regions.push_back(TvxSqlRegionSpec{subBegin, subEnd, true});
        }
    }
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
    if (fSqlTextColorizer)
        fSqlTextColorizer->SetDocument(this);
}

TvxSqlTextDocument::~TvxSqlTextDocument()
{
    // Jobs first: nothing may land on a document that is going.
    fRegionsJob.reset();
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

void TvxSqlTextDocument::ApplyRegions(std::vector<TvxSqlRegionSpec> &&ARegions)
{
    const std::vector<TvxTextRegion *> current = TextRegions();
    std::vector<bool> kept(current.size(), false);
    // Regions of other kinds stay as they are.
    std::vector<TvxTextRegion *> parsed;
    parsed.reserve(current.size() + ARegions.size());
    for (size_t i = 0; i < current.size(); ++i)
        if (current[i]->RegionType() != cvxParsedRegionType) {
            parsed.push_back(current[i]);
            kept[i] = true;
        }
    // A region that is still there is kept, with its folded state; the
    // search resumes after the previous match, as both lists are in text order.
    bool added = false;
    int from = 0;
    for (const TvxSqlRegionSpec &spec : ARegions) {
        int index = from;
        if (CheckRegion(spec.RegionBegin, spec.RegionEnd, cvxParsedRegionType, index)
            && current[size_t(index)]->Subregion() == spec.Subregion && !kept[size_t(index)]) {
            parsed.push_back(current[size_t(index)]);
            kept[size_t(index)] = true;
            from = index + 1;
            continue;
        }
        auto *region = new TvxTextRegion(this, TextEditor(), spec.RegionBegin,
                                         spec.RegionEnd - spec.RegionBegin + 1, cvxParsedRegionType);
        region->SetSubregion(spec.Subregion);
        parsed.push_back(region);
        added = true;
    }
    std::vector<TvxTextRegion *> dropped;
    for (size_t i = 0; i < current.size(); ++i)
        if (!kept[i])
            dropped.push_back(current[i]);
    SetTextRegionsParsing(false);
    ReplaceTextRegions(std::move(parsed), dropped);
    if (added && dropped.empty())
        DoTextRegionsChanged();
}
