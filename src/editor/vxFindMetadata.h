#pragma once
// The catalog part of code completion: the tables, views, procedures and
// synonyms whose names match a typed, possibly qualified name, and the
// databases and schemas themselves as namespace items.
//
// Two variants: TvxFindMetadaNotExact finds what the user could be typing,
// ranked by the filter check (a qualified name, "sales.ord", is matched part
// by part and gets priority 0); TvxFindMetadaExact finds the object that a
// complete name denotes ("sales.orders", or "sales.orders." with the dot
// typed after it), for field completion.
//
// An object outside the default database and schema is shown as
// "Orders (sales)" and inserted as "sales.Orders" (its database put in front
// too when that is not the default), unless the user typed that qualifier
// already. A lookup reads a catalog snapshot only (vxCompletionSnapshot.h),
// so it may run on any thread; it stops once more than
// SuggestionMetadataMaxLineCount items were added (an object adds up to
// three: its database, its schema and itself).

#include "editor/vxCompletionSnapshot.h"
#include "editor/vxSuggestionObjects.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TvxFindMetada
{
public:
    virtual ~TvxFindMetada() = default;
    static std::unique_ptr<TvxFindMetada> New(bool AExact);

    std::shared_ptr<const TvxCompletionCatalogSnapshot> Catalog;
    TvxSuggestionTypeSet SuggestionListContent = TvxSuggestionTypeSet(cvxAllSuggestionTypes);
    int SuggestionMetadataMaxLineCount = 100;
    TSuggestionWindow_FilterCheck FilterCheck;
    // FilterCheck matches only texts that hold every typed character in some
    // letter case (true of TvxFilterSuggestionList): objects without them
    // are then passed over by their character masks, without a check.
    bool FilterNeedsAllCharacters = true;

    // ANameParts: the typed parts, innermost first. Appends to AList; asks
    // AIsTerminated (when given) before each catalog object.
    void FindMetadata(const QStringList &ANameParts, TSuggestionObjectList &AList, bool AUseAltNames,
                      const std::function<bool()> &AIsTerminated = {});

protected:
    virtual bool MatchObject(int &APriority) = 0;
    virtual bool MatchDatabase() = 0;
    virtual bool MatchSchema() = 0;

    // Name tests on lower-case texts, against the object being examined.
    bool MatchesDatabase(const QString &APart) const;
    bool MatchesSchema(const QString &APart) const;
    bool MatchesNamespace(const QString &APart) const;
    bool MatchesObject(const QString &APart) const;
    bool StartsWith(const QString &APart) const;
    int PartCount() const { return int(FNamePart.size()); }
    bool DbDefaultOrDatabaseOnly() const;

    // The object being examined and its texts.
    const TvxCompletionCatalogEntry *FEntry = nullptr;
    const QString *FdisplayString = nullptr;
    const QString *FstringToInsert = nullptr;
    const QString *FdisplayLower = nullptr;
    const QString *FinsertLower = nullptr;
    quint64 FNameMask = 0;
    // Its database and schema texts (in the snapshot), or empty texts.
    const QString *FschemaStr = &FEmpty, *FschemaStrQu = &FEmpty, *FdbStr = &FEmpty, *FdbStrQu = &FEmpty;
    const QString *FschemaLower = &FEmpty, *FschemaQuLower = &FEmpty, *FdbLower = &FEmpty, *FdbQuLower = &FEmpty;
    const QString FEmpty;
    bool FisDbDefault = true;
    bool FisSchDefault = true;
    QSet<QString> FschList;
    QSet<QString> FdbList;
    QString FFilter;
    // The character forms of each distinct typed character.
    std::vector<quint64> FFilterForms;
    QStringList FNamePart;
    TvxColorSpanDynArray FColorSpanDynArray;
};

class TvxFindMetadaNotExact : public TvxFindMetada
{
protected:
    bool MatchObject(int &APriority) override;
    bool MatchDatabase() override;
    bool MatchSchema() override;
};

class TvxFindMetadaExact : public TvxFindMetada
{
protected:
    bool MatchObject(int &APriority) override;
    bool MatchDatabase() override { return false; }
    bool MatchSchema() override { return false; }
};
