/*
 * Keeps an owned, ordered list of saved filter states and a position that marks the active one.
 * The setters of a filter report a real change to the collection through NotifyUpdated; inside
 * BeginUpdate/EndUpdate that only sets fUpdated, and the outermost EndUpdate then makes the single
 * OnUpdated call. The active filter is stored as an index, not a pointer, so Insert, Delete and
 * Move have to correct it when positions shift. Changes of that index are reported separately and
 * at once, except during Move.
 */
#include "transformer/vxCriteriaFilters.h"

#include <algorithm>

#include "core/vxQBTexts.h"

TvxCriteriaBuilderFilter::TvxCriteriaBuilderFilter(TvxCriteriaBuilderFilters *ACollection)
    : QObject(nullptr), fCollection(ACollection)
{
}

TvxCriteriaBuilderFilter::~TvxCriteriaBuilderFilter() = default;

void TvxCriteriaBuilderFilter::SetStateFilter(const QString &AValue)
{
    if (fStateFilter == AValue)
        return;
    fStateFilter = AValue;
    if (fCollection)
        fCollection->NotifyUpdated();
}

void TvxCriteriaBuilderFilter::SetCaption(const QString &AValue)
{
    if (fCaption == AValue)
        return;
    fCaption = AValue;
    if (fCollection)
        fCollection->NotifyUpdated();
}

void TvxCriteriaBuilderFilter::Assign(const TvxCriteriaBuilderFilter *ASource)
{
    if (!ASource)
        return;
    if (fCollection)
        fCollection->BeginUpdate();
    SetStateFilter(ASource->StateFilter());
    SetCaption(ASource->Caption());
    if (fCollection)
        fCollection->EndUpdate();
}

int TvxCriteriaBuilderFilter::Index() const
{
    return fCollection ? fCollection->IndexOf(this) : -1;
}

TvxCriteriaBuilderFilters::TvxCriteriaBuilderFilters(QObject *AOwner) : QObject(AOwner) {}

TvxCriteriaBuilderFilters::~TvxCriteriaBuilderFilters()
{
    OnUpdated = nullptr;
    OnActiveIndexChanged = nullptr;
}

void TvxCriteriaBuilderFilters::EndUpdate()
{
    // The guard ignores an EndUpdate without a matching BeginUpdate. fUpdated is cleared before
    // the call, so a change made by the callback counts as a new one.
    if (fUpdateCount > 0 && --fUpdateCount == 0 && fUpdated) {
        fUpdated = false;
        if (OnUpdated)
            OnUpdated();
    }
}

void TvxCriteriaBuilderFilters::NotifyUpdated()
{
    if (fUpdateCount > 0) {
        fUpdated = true;
        return;
    }
    if (OnUpdated)
        OnUpdated();
}

TvxCriteriaBuilderFilter *TvxCriteriaBuilderFilters::Insert(int AIndex)
{
    BeginUpdate();
    AIndex = std::clamp(AIndex, 0, Count());
    auto filter = std::make_unique<TvxCriteriaBuilderFilter>(this);
    TvxCriteriaBuilderFilter *result = filter.get();
    fItems.insert(fItems.begin() + AIndex, std::move(filter));
    // Filters from AIndex on have moved up by one: with filter 1 active, an insert at 1 makes the
    // active index 2, while an insert at 2 leaves it.
    if (fActiveFilterIndex >= AIndex && fActiveFilterIndex >= 0)
        SetActiveFilterIndex(fActiveFilterIndex + 1);
    NotifyUpdated();
    EndUpdate();
    return result;
}

void TvxCriteriaBuilderFilters::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    BeginUpdate();
    if (AIndex == fActiveFilterIndex)
        SetActiveFilterIndex(-1);
    else if (AIndex < fActiveFilterIndex)
        SetActiveFilterIndex(fActiveFilterIndex - 1);
    fItems.erase(fItems.begin() + AIndex);
    NotifyUpdated();
    EndUpdate();
}

void TvxCriteriaBuilderFilters::Clear()
{
    BeginUpdate();
    SetActiveFilterIndex(-1);
    fItems.clear();
    NotifyUpdated();
    EndUpdate();
}

int TvxCriteriaBuilderFilters::IndexOf(const TvxCriteriaBuilderFilter *AFilter) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) == AFilter)
            return i;
    return -1;
}

void TvxCriteriaBuilderFilters::Move(int AOldIndex, int ANewIndex)
{
    if (AOldIndex == ANewIndex || AOldIndex < 0 || AOldIndex >= Count())
        return;
    // ANewIndex is the position after the filter has been taken out, so the last valid one is
    // Count() - 1, not Count() as in Insert.
    ANewIndex = std::clamp(ANewIndex, 0, Count() - 1);
    const bool wasActive = AOldIndex == fActiveFilterIndex;
    // Holds back the call in SetActiveFilterIndex; Move makes it itself at the end, after
    // EndUpdate, even if the index came out the same.
    fMoving = true;
    BeginUpdate();
    auto filter = std::move(fItems[static_cast<size_t>(AOldIndex)]);
    fItems.erase(fItems.begin() + AOldIndex);
    // The active filter is the same filter at its new place; a filter that
    // passed over it shifts it by one.
    int active = fActiveFilterIndex;
    if (wasActive)
        active = ANewIndex;
    else if (active >= 0) {
        // Moving 0 to 2 with filter 1 active passes over it, so it drops to 0; moving 2 to 0
        // raises it to 2.
        if (AOldIndex < active && ANewIndex >= active)
            --active;
        else if (AOldIndex > active && ANewIndex <= active)
            ++active;
    }
    fItems.insert(fItems.begin() + ANewIndex, std::move(filter));
    SetActiveFilterIndex(active);
    NotifyUpdated();
    EndUpdate();
    fMoving = false;
    if (OnActiveIndexChanged)
        OnActiveIndexChanged();
}

void TvxCriteriaBuilderFilters::Assign(const TvxCriteriaBuilderFilters *ASource)
{
    if (!ASource || ASource == this)
        return;
    BeginUpdate();
    fItems.clear();
    for (int i = 0; i < ASource->Count(); ++i)
        Add()->Assign(ASource->GetItem(i));
    fActiveFilterIndex = ASource->ActiveFilterIndex();
    NotifyUpdated();
    EndUpdate();
}

void TvxCriteriaBuilderFilters::SetActiveFilterIndex(int AValue)
{
    if (fActiveFilterIndex == AValue)
        return;
    fActiveFilterIndex = AValue;
    if (!fMoving && OnActiveIndexChanged)
        OnActiveIndexChanged();
}

TvxCriteriaBuilderFilter *TvxCriteriaBuilderFilters::ActiveFilter() const
{
    return fActiveFilterIndex >= 0 && fActiveFilterIndex < Count() ? GetItem(fActiveFilterIndex) : nullptr;
}

QString TvxCriteriaBuilderFilters::NewFilterCaption() const
{
    const QString prefix = VXQB_TEXT("Criteria Builder", "strNewFilterCaption", "Filter") + QLatin1Char(' ');
    // Ends after at most Count() + 1 tries, and a freed number is used again: Filter 1 and Filter
    // 3 give Filter 2.
    for (int n = 1;; ++n) {
        const QString caption = prefix + QString::number(n);
        bool taken = false;
        for (int i = 0; i < Count() && !taken; ++i)
            taken = GetItem(i)->Caption() == caption;
        if (!taken)
            return caption;
    }
}

#include "moc_vxCriteriaFilters.cpp"
