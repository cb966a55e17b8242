#pragma once
// The data of code completion: four lists of items and the two questions
// the completion controller asks of them.
//
//   static      the dialect's functions, templates and keywords
//   statistics  the objects the query uses, their aliases, output-column aliases
//   metadata    scratch: the result of the last catalog lookup
//   dynamic     the aliases of the current query
//
// Find (parts) gives the ranked items for a typed name (innermost part
// first): functions and templates through the filter check, keywords by
// prefix, the catalog through TvxFindMetada, the query's aliases through the
// filter check; sorted, and of two neighbours of the same class with the
// same key only the first kept. FindExact (parts) gives the one item a
// complete name denotes: an alias of the query, else a catalog object, else
// a keyword or function.
//
// The lists read snapshots only (vxCompletionSnapshot.h): the main thread
// takes them (SetQueryBuilder, or SetCatalog and SetQuery), and loading and
// searching may then run on any thread. A background reload fills a private
// list and the main thread moves its parts into the editor's (Move). The
// list lock guards every operation that reads or changes the parts.

#include "editor/vxCompletionSnapshot.h"
#include "editor/vxKeywordLists.h"
#include "editor/vxSuggestionObjects.h"

#include <QRecursiveMutex>
#include <QStringList>

#include <functional>
#include <memory>

class TvxQueryBuilderCore;

class TvxSuggestionObjectList
{
public:
    using TvxCustomizeKeywordsEvent = std::function<void(TvxSuggestionObjectList *ASender, TvxKeywordsList &AKeywords)>;
    using TvxCustomizeFunctionsEvent =
        std::function<void(TvxSuggestionObjectList *ASender, TvxTemplatesList &AFunctions)>;

    TvxSuggestionObjectList();
    ~TvxSuggestionObjectList();
    TvxSuggestionObjectList(const TvxSuggestionObjectList &) = delete;
    TvxSuggestionObjectList &operator=(const TvxSuggestionObjectList &) = delete;

    // On the main thread: binds the builder and takes both snapshots (empty
    // ones without a builder or provider). Without ATakeCatalog the catalog
    // snapshot is left empty, for the caller to take and SetCatalog later.
    void SetQueryBuilder(TvxQueryBuilderCore *AValue, bool ATakeCatalog = true);
    TvxQueryBuilderCore *QueryBuilder() const { return FQueryBuilder; }
    void SetCatalog(std::shared_ptr<const TvxCompletionCatalogSnapshot> AValue);
    std::shared_ptr<const TvxCompletionCatalogSnapshot> Catalog() const;
    void SetQuery(std::shared_ptr<const TvxCompletionQuerySnapshot> AValue);
    std::shared_ptr<const TvxCompletionQuerySnapshot> Query() const;

    TSuggestionObjectList &StaticList() { return FStaticList; }
    TSuggestionObjectList &MetadataList() { return FMetadataList; }
    TSuggestionObjectList &DynamicList() { return FDynamicList; }
    TSuggestionObjectList &StatisticsList() { return FStatisticsList; }

    // Which parts Move takes from this list.
    bool StaticListUpdate = true;
    bool MetadataListUpdate = true;
    bool DynamicListUpdate = true;
    bool StatisticsListUpdate = true;

    bool UseAltNames = false;
    int SuggestionMetadataMaxLineCount = 100;
    TSuggestionWindow_FilterCheck FilterCheck;
    TvxSuggestionTypeSet SuggestionListContent = TvxSuggestionTypeSet(cvxAllSuggestionTypes);
    TvxCustomizeKeywordsEvent OnCustomizeKeywords;
    TvxCustomizeFunctionsEvent OnCustomizeFunctions;
    // Set by the thread that loads or searches, for the time of its work:
    // every loop asks it before each step and stops when it answers true.
    std::function<bool()> IsTerminated;

    // The dialect's keywords and its functions and templates by key.
    TvxKeywordsList Keywords;
    TvxTemplatesList Functions;

    // Static part (functions, then keywords), statistics part, dynamic part.
    void ReloadSuggestionsData(bool AReloadStaticPart, bool AReloadDynamicPart, bool AReloadStatisticsPart,
                               bool AUseAltNames);
    void LoadFunctions();
    void LoadKeywords();
    void LoadDynamicList();
    void LoadStatisticsList(bool AUseAltNames);

    // Takes the parts that ASource flags for update (static, statistics,
    // metadata, dynamic), leaving them empty there.
    void Move(TvxSuggestionObjectList &ASource);
    void Find(const QStringList &ANameParts, TSuggestionObjectList &AList);
    TvxSuggestionObjectPtr FindExact(const QStringList &ANameParts);
    // Statistics items whose Key or lower-case insert text begins with
    // AFilter (lower case), sorted.
    void FindStatisticsObjects(const QString &AFilter, TSuggestionObjectList &AList);
    void FindMetadata(const QStringList &ANameParts, TSuggestionObjectList &AList, bool AUseAltNames, bool AExact);
    void MetadataListClear();
    // Items of the static, metadata and dynamic parts.
    int Count();
    int StaticListCount();

private:
    bool Terminated() const { return IsTerminated && IsTerminated(); }
    void RunLookup(const QStringList &ANameParts, TSuggestionObjectList &AList, bool AUseAltNames, bool AExact,
                   int ALimit);
    QString FilterOf(const QStringList &ANameParts) const;

    TSuggestionObjectList FStaticList;
    TSuggestionObjectList FMetadataList;
    TSuggestionObjectList FDynamicList;
    TSuggestionObjectList FStatisticsList;
    TvxQueryBuilderCore *FQueryBuilder = nullptr;
    // The filter check until a host sets its own (both algorithms on).
    TvxFilterSuggestionList FDefaultFilters;
    std::shared_ptr<const TvxCompletionCatalogSnapshot> FCatalog;
    std::shared_ptr<const TvxCompletionQuerySnapshot> FQuery;
    mutable QRecursiveMutex FCriticalSection;
};

// The dotted name of typed parts (innermost first), outermost first, lower case.
QString vxCompletionFilter(const QStringList &ANameParts);
