/*
 * Builds and searches the rows that code completion offers. The loaders fill a static list
 * (functions, then keywords), a dynamic list (aliases) and a statistics list from the query
 * snapshot, while metadata rows are looked up in the catalog snapshot at search time. Find ranks
 * and merges static, metadata and dynamic rows, FindExact returns one object, and
 * FindStatisticsObjects reads the statistics list alone. The query has to be set before a reload,
 * since the loaders leave their lists empty without a valid one. The lists share one lock, which
 * nested calls take again, so it must be recursive.
 */
#include "editor/vxSuggestionObjectList.h"

#include "editor/vxFindMetadata.h"
#include "editor/vxFunctionLists.h"

#include <QMutexLocker>
#include <QSet>

#include <typeinfo>

// Parts come innermost first, so they are reversed before joining: {"Emp", "dbo"} gives "dbo.emp".
// A trailing dot survives as an empty innermost part, {"", "dbo"} giving "dbo.".
QString vxCompletionFilter(const QStringList &ANameParts)
{
    QStringList outermostFirst;
    for (qsizetype i = ANameParts.size() - 1; i >= 0; --i)
        outermostFirst.append(ANameParts[i]);
    return outermostFirst.join(QLatin1Char('.')).toLower();
}

TvxSuggestionObjectList::TvxSuggestionObjectList()
    : FStaticList(this), FMetadataList(this), FDynamicList(this), FStatisticsList(this)
{
    // Find offers no functions or aliases while FilterCheck is empty, so a default is set from the
    // start.
    FilterCheck = FDefaultFilters.AsFilterCheck();
}

TvxSuggestionObjectList::~TvxSuggestionObjectList() = default;

void TvxSuggestionObjectList::SetQueryBuilder(TvxQueryBuilderCore *AValue, bool ATakeCatalog)
{
    QMutexLocker locker(&FCriticalSection);
    FQueryBuilder = AValue;
    // Without ATakeCatalog the catalog becomes an empty snapshot, not null, and replaces whatever
    // SetCatalog stored before; a caller that supplies its own catalog must call SetCatalog after
    // this.
    FCatalog = ATakeCatalog ? TvxCompletionCatalogSnapshot::Take(AValue)
                            : std::make_shared<const TvxCompletionCatalogSnapshot>();
    FQuery = TvxCompletionQuerySnapshot::Take(AValue);
}

void TvxSuggestionObjectList::SetCatalog(std::shared_ptr<const TvxCompletionCatalogSnapshot> AValue)
{
    QMutexLocker locker(&FCriticalSection);
    FCatalog = std::move(AValue);
}

std::shared_ptr<const TvxCompletionCatalogSnapshot> TvxSuggestionObjectList::Catalog() const
{
    QMutexLocker locker(&FCriticalSection);
    // The copied pointer keeps this snapshot alive for the caller even if SetCatalog swaps it a
    // moment later.
    return FCatalog;
}

void TvxSuggestionObjectList::SetQuery(std::shared_ptr<const TvxCompletionQuerySnapshot> AValue)
{
    QMutexLocker locker(&FCriticalSection);
    FQuery = std::move(AValue);
}

std::shared_ptr<const TvxCompletionQuerySnapshot> TvxSuggestionObjectList::Query() const
{
    QMutexLocker locker(&FCriticalSection);
    return FQuery;
}

QString TvxSuggestionObjectList::FilterOf(const QStringList &ANameParts) const
{
    return vxCompletionFilter(ANameParts);
}

// ---------------------------------------------------------------------------
// Loading

void TvxSuggestionObjectList::ReloadSuggestionsData(bool AReloadStaticPart, bool AReloadDynamicPart,
                                                    bool AReloadStatisticsPart, bool AUseAltNames)
{
    QMutexLocker locker(&FCriticalSection);
    // Functions go first: LoadFunctions clears the static list, whereas LoadKeywords only appends
    // to it and then sorts the whole.
    if (AReloadStaticPart) {
        LoadFunctions();
        LoadKeywords();
    }
    if (AReloadStatisticsPart)
        LoadStatisticsList(AUseAltNames);
    if (AReloadDynamicPart)
        LoadDynamicList();
}

void TvxSuggestionObjectList::LoadFunctions()
{
    QMutexLocker locker(&FCriticalSection);
    Functions.Clear();
    FStaticList.Clear();
    if (!FQuery || !FQuery->Valid || !FQuery->ProviderClass)
        return;
    for (const TvxFunctionListEntry &entry : vxLoadFunctionList(FQuery->ProviderClass)) {
        if (Terminated())
            return;
        // A key listed twice keeps its first place and its last content.
        Functions.AddOrSetValue(entry.Key, new TvxTemplateInfo(entry.TemplateType(), entry.DisplayName,
                                                               entry.InsertText, entry.Description));
    }
    // Runs before the stFunc test, so Functions is filled and customised even when functions are
    // not offered; the rows below are built from what the handler leaves.
    if (OnCustomizeFunctions)
        OnCustomizeFunctions(this, Functions);
    if (!SuggestionListContent.testFlag(SqlTextEditorEnums::stFunc))
        return;
    for (const auto &[key, info] : Functions) {
        if (Terminated())
            return;
        Q_UNUSED(key);
        FStaticList.Add(std::make_shared<TvxSuggestionObject>(
            sotFunc, info->Name().toLower(),
            info->TemplateType() == ttFunction ? QStringLiteral("function") : QStringLiteral("template"), info->Name(),
            info->Template(), info->Description(), 0, true));
    }
}

void TvxSuggestionObjectList::LoadKeywords()
{
    QMutexLocker locker(&FCriticalSection);
    Keywords.Clear();
    if (!FQuery || !FQuery->Valid)
        return;
    for (const QString &keyword : FQuery->Keywords)
        if (!Keywords.Contains(keyword))
            Keywords.Add(keyword);
    if (OnCustomizeKeywords)
        OnCustomizeKeywords(this, Keywords);
    if (SuggestionListContent.testFlag(SqlTextEditorEnums::stKeyword)) {
        for (const QString &keyword : Keywords) {
            if (Terminated())
                return;
            FStaticList.Add(std::make_shared<TvxSuggestionObject>(sotKeyword, keyword.toLower(),
                                                                  QStringLiteral("keyword"), keyword, keyword,
                                                                  QString(), vxplatform::clBlue, true));
        }
    }
    // Sorts the function rows too, which is why it stands outside the keyword test.
    FStaticList.Sort();
}

void TvxSuggestionObjectList::LoadDynamicList()
{
    QMutexLocker locker(&FCriticalSection);
    FDynamicList.Clear();
    if (!FQuery || !FQuery->Valid || !SuggestionListContent.testFlag(SqlTextEditorEnums::stAlias) ||
        !FQuery->HasStatistics)
        return;
    // Aliases are compared as written, so "E" and "e" both get a row with the key "e"; Find drops
    // neighbours with equal keys from its results.
    QSet<QString> seen;
    for (const TvxCompletionUsedObject &used : FQuery->UsedObjects) {
        for (const QString &alias : used.Aliases) {
            if (Terminated())
                return;
            if (seen.contains(alias))
                continue;
            seen.insert(alias);
            FDynamicList.Add(std::make_shared<TvxMetadataSuggestionObject>(alias.toLower(), alias, alias, used.Object,
                                                                           used.Image, used.Tooltip, true, this));
        }
    }
    for (const TvxCompletionOutputAlias &column : FQuery->OutputAliases) {
        if (Terminated())
            return;
        FDynamicList.Add(std::make_shared<TvxMetadataSuggestionObject>(column.Alias.toLower(), column.Alias,
                                                                       column.Alias, column.Object, column.Image,
                                                                       column.Tooltip, true, this));
    }
    FDynamicList.Sort();
}

// Unlike the dynamic list, this one ignores SuggestionListContent and keeps repeated aliases, one
// row per use.
void TvxSuggestionObjectList::LoadStatisticsList(bool AUseAltNames)
{
    QMutexLocker locker(&FCriticalSection);
    FStatisticsList.Clear();
    if (!FQuery || !FQuery->Valid || !FQuery->HasStatistics)
        return;
    for (const TvxCompletionUsedObject &used : FQuery->UsedObjects) {
        if (Terminated())
            return;
        // Without an object the full name text is shown; with one, the alternative name is used
        // only when asked for and not empty, otherwise the plain name.
        QString text = used.FullNameText;
        if (used.HasObject)
            text = AUseAltNames && !used.AltNameText.isEmpty() ? used.AltNameText : used.NameText;
        FStatisticsList.Add(std::make_shared<TvxMetadataSuggestionObject>(text.toLower(), text, text, used.Object,
                                                                          used.Image, used.Tooltip, true, this));
        for (const QString &alias : used.Aliases)
            FStatisticsList.Add(std::make_shared<TvxMetadataAliasSuggestionObject>(
                alias.toLower(), alias, alias, used.Object, used.Image, used.Tooltip, true, this));
    }
    for (const TvxCompletionOutputAlias &column : FQuery->OutputAliases) {
        if (Terminated())
            return;
        FStatisticsList.Add(std::make_shared<TvxMetadataAliasSuggestionObject>(
            column.Alias.toLower(), column.Alias, column.Alias, column.Object, column.Image, column.Tooltip, true,
            this));
    }
    FStatisticsList.Sort();
}

// ---------------------------------------------------------------------------
// Moving and searching

void TvxSuggestionObjectList::Move(TvxSuggestionObjectList &ASource)
{
    if (&ASource == this)
        return;
    QMutexLocker locker(&FCriticalSection);
    QMutexLocker sourceLocker(&ASource.FCriticalSection);
    // Only lists the source flags as updated are taken over; the others here keep their rows.
    // Functions, Keywords and the snapshots stay where they are.
    if (ASource.StaticListUpdate)
        FStaticList.Move(ASource.FStaticList);
    if (ASource.StatisticsListUpdate)
        FStatisticsList.Move(ASource.FStatisticsList);
    if (ASource.MetadataListUpdate)
        FMetadataList.Move(ASource.FMetadataList);
    if (ASource.DynamicListUpdate)
        FDynamicList.Move(ASource.FDynamicList);
}

// Appends to AList without clearing it, then sorts and de-duplicates the whole list, rows already
// there included. When terminated it returns early, and AList may hold unsorted or repeated rows.
void TvxSuggestionObjectList::Find(const QStringList &ANameParts, TSuggestionObjectList &AList)
{
    QMutexLocker locker(&FCriticalSection);
    const QString filter = FilterOf(ANameParts);
    for (const TvxSuggestionObjectPtr &item : FStaticList) {
        if (Terminated())
            return;
        // Results are copies that carry this search's rank.
        if (item->ObjectType == sotFunc) {
            int priority = item->DefaultPriority();
            TvxColorSpanDynArray spans;
            if (FilterCheck && FilterCheck(filter, item->Key, priority, spans)) {
                TvxSuggestionObjectPtr found = item->Clone();
                found->Priority = priority;
                found->ColorSpan = std::move(spans);
                AList.Add(std::move(found));
            }
            continue;
        }
        int priority;
        // Keywords skip FilterCheck and match by prefix only: "sel" finds "select" with priority
        // 0, while the full word gets 1000. An empty filter is a prefix of every key, so all
        // keywords are then listed with a highlight of length 0.
        if (filter.compare(item->Key, Qt::CaseInsensitive) == 0)
            priority = 1000;
        else if (item->Key.startsWith(filter, Qt::CaseInsensitive))
            priority = 0;
        else
            continue;
        TvxSuggestionObjectPtr found = item->Clone();
        TvxColorSpan span;
        span.SetLength(filter.size());
        found->Priority = priority;
        found->ColorSpan.assign(1, span);
        AList.Add(std::move(found));
    }

    // The list is a member that outlives the search; without the clear, rows of the previous
    // look-up would come back.
    FMetadataList.Clear();
    FindMetadata(ANameParts, FMetadataList, UseAltNames, false);
    AList.AddRange(FMetadataList);

    for (const TvxSuggestionObjectPtr &item : FDynamicList) {
        if (Terminated())
            return;
        // Each search ranks the alias afresh from its own priority.
        int priority = item->Priority;
        TvxColorSpanDynArray spans;
        if (FilterCheck && FilterCheck(filter, item->Key, priority, spans)) {
            TvxSuggestionObjectPtr found = item->Clone();
            found->Priority = priority;
            found->ColorSpan = std::move(spans);
            AList.Add(std::move(found));
        }
    }

    AList.Sort();
    // Runs from the end so that a deletion shifts only rows already compared. Only neighbours are
    // compared, so it relies on the sort to bring equal keys together; the earlier row stays. Rows
    // of different classes with the same key, such as a keyword and an alias, both remain.
    for (int i = AList.Count() - 1; i > 0; --i) {
        TvxSuggestionObject *item = AList.Items(i);
        TvxSuggestionObject *before = AList.Items(i - 1);
        if (item->Key == before->Key && typeid(*item) == typeid(*before))
            AList.Delete(i);
    }
}

// Sources are tried in order of precedence: aliases, then the catalog, then functions and
// keywords. The object returned is the stored one, not a copy as in Find, so changes to it would
// show in the lists. Null means either no match or termination.
TvxSuggestionObjectPtr TvxSuggestionObjectList::FindExact(const QStringList &ANameParts)
{
    QMutexLocker locker(&FCriticalSection);
    const QString filter = FilterOf(ANameParts);
    for (const TvxSuggestionObjectPtr &item : FDynamicList) {
        if (Terminated())
            return nullptr;
        if (item->Key == filter || item->StringToInsert.toLower() == filter)
            return item;
    }
    // Only the first object found counts: the look-up stops after it.
    FMetadataList.Clear();
    RunLookup(ANameParts, FMetadataList, UseAltNames, true, 0);
    if (FMetadataList.Count() > 0)
        return FMetadataList.ItemPtr(0);
    TvxSuggestionObjectPtr found;
    for (const TvxSuggestionObjectPtr &item : FStaticList) {
        if (Terminated())
            return nullptr;
        // The loop goes on after a match, so among several the last in list order is returned.
        if (item->Key == filter || item->StringToInsert.toLower() == filter)
            found = item;
    }
    return found;
}

void TvxSuggestionObjectList::FindStatisticsObjects(const QString &AFilter, TSuggestionObjectList &AList)
{
    QMutexLocker locker(&FCriticalSection);
    for (const TvxSuggestionObjectPtr &item : FStatisticsList) {
        if (Terminated())
            return;
        // AFilter must already be lower case, as it is compared case-sensitively with lower-case
        // text: "em" finds "emp", "Em" does not. An empty filter returns the whole list. The rows
        // added are the stored ones, not clones.
        if (item->Key.startsWith(AFilter) || item->StringToInsert.toLower().startsWith(AFilter))
            AList.Add(item);
    }
    AList.Sort();
}

void TvxSuggestionObjectList::FindMetadata(const QStringList &ANameParts, TSuggestionObjectList &AList,
                                           bool AUseAltNames, bool AExact)
{
    RunLookup(ANameParts, AList, AUseAltNames, AExact, SuggestionMetadataMaxLineCount);
}

void TvxSuggestionObjectList::RunLookup(const QStringList &ANameParts, TSuggestionObjectList &AList,
                                        bool AUseAltNames, bool AExact, int ALimit)
{
    std::unique_ptr<TvxFindMetada> lookup = TvxFindMetada::New(AExact);
    {
        // The settings are copied under the lock and the look-up then runs outside this block, so
        // a direct FindMetadata call does not hold up other threads; Find and FindExact still hold
        // their own lock around it. The shared pointer keeps the catalog alive throughout.
        QMutexLocker locker(&FCriticalSection);
        lookup->Catalog = FCatalog;
        lookup->SuggestionListContent = SuggestionListContent;
        lookup->SuggestionMetadataMaxLineCount = ALimit;
        lookup->FilterCheck = FilterCheck;
    }
    lookup->FindMetadata(ANameParts, AList, AUseAltNames, IsTerminated);
}

void TvxSuggestionObjectList::MetadataListClear()
{
    QMutexLocker locker(&FCriticalSection);
    FMetadataList.Clear();
}

int TvxSuggestionObjectList::Count()
{
    QMutexLocker locker(&FCriticalSection);
    // Statistics rows are not counted; metadata rows are whatever the list holds at this moment.
    return FStaticList.Count() + FMetadataList.Count() + FDynamicList.Count();
}

int TvxSuggestionObjectList::StaticListCount()
{
    QMutexLocker locker(&FCriticalSection);
    return FStaticList.Count();
}
