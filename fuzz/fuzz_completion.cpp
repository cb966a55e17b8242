// Code completion: a function list as the list reader reads it, the ranking
// filters, and a typed dotted name looked up in the completion lists (the
// list's functions added to the dialect's) and in a small catalog.
//
// The input: the first byte sets the filters' algorithms (bits 0 and 1,
// faInclusion and faCamelCase) and whether alternative names are used (bit
// 2); the rest up to the first NUL is a function list, after it the typed
// name ("sales.ord", innermost part last).
//
// Checks: a filter that matches marks spans inside the text, in order and
// apart, whose characters are the typed ones in some letter case (all of
// the text for the exact match, priority 1000); the ranked list is sorted
// (higher priority first) with no two neighbours of the same class and key;
// the catalog look-up finds the same items, with the same priorities and
// spans, whether or not it passes over objects by their character masks.

#include "core/vxSQLContext.h"
#include "editor/vxCompletionFields.h"
#include "editor/vxFindMetadata.h"
#include "editor/vxFunctionLists.h"
#include "editor/vxSuggestionObjectList.h"
#include "fuzz_model_support.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace {

// The universal dialect with databases and schemas, a catalog of tables in
// three schemas and a query with aliases.
TvxQueryBuilderCore &CompletionModel()
{
    static TvxQueryBuilderCore &model = *[] {
        vxfuzz::EnsureApplication();
        vxfuzz::TDialect &universal = vxfuzz::Universal();
        auto *result = new TvxQueryBuilderCore;
        result->SetSyntaxProvider(universal.Provider.get());
        TvxMetadataContainer *catalog = result->MetadataContainer();
        catalog->SetDefaultSchemaNamesStr(QStringLiteral("app"));
        for (const char *name : {"app.Orders", "sales.Orders", "sales.OrderDetails", "sales.Customers",
                                 "hr.Staff", "hr.Staff_History", "dbo.Order Details", "sales.ÄÖÜ_straße"})
            catalog->AddTable(QString::fromUtf8(name));
        catalog->AddView(QStringLiteral("sales.v_totals"));
        catalog->AddTable(QStringLiteral("Orders"))->SetDatabaseStr(QStringLiteral("archive"));
        result->SetSQL(QStringLiteral("SELECT o.id, c.name AS customer FROM sales.Orders o, sales.Customers c"));
        return result;
    }();
    return model;
}

bool SameLetter(QChar A, QChar B)
{
    return A == B || A.toLower() == B.toLower() || A.toUpper() == B.toUpper() || A.toCaseFolded() == B.toCaseFolded();
}

void CheckSpans(const QString &ATyped, const QString &AText, int APriority, const TvxColorSpanDynArray &ASpans,
                const QString &AInput)
{
    QString marked;
    qint32 end = 0;
    for (const TvxColorSpan &span : ASpans) {
        if (span.Start < end || span.Length < 0 || span.Start + span.Length > AText.size())
            vxfuzz::Fail("a filter marks a span outside the text or out of order", AInput, ATyped, AText);
        marked += AText.mid(span.Start, span.Length);
        end = span.Start + span.Length;
    }
    if (APriority == 1000) {
        if (ASpans.size() != 1 || ASpans[0].Start != 0 || ASpans[0].Length != AText.size())
            vxfuzz::Fail("the exact match does not mark the whole text", AInput, ATyped, AText);
        return;
    }
    bool same = marked.size() == ATyped.size();
    for (qsizetype i = 0; same && i < marked.size(); ++i)
        same = SameLetter(marked[i], ATyped[i]);
    if (!same)
        vxfuzz::Fail("a filter marks other characters than the typed ones", AInput, ATyped + QStringLiteral(" in ") + AText,
                     marked);
}

void CheckFilter(const TvxFilterSuggestionList &AFilters, const QString &ATyped, const QString &AText,
                 const QString &AInput)
{
    int priority = 0;
    TvxColorSpanDynArray spans;
    if (AFilters.Check(ATyped, AText, priority, spans))
        CheckSpans(ATyped, AText, priority, spans, AInput);
}

QString Row(const TvxSuggestionObject &AItem)
{
    QString spans;
    for (const TvxColorSpan &span : AItem.ColorSpan)
        spans += QStringLiteral(" %1+%2").arg(span.Start).arg(span.Length);
    return QStringLiteral("%1 -> %2 [%3]%4\n").arg(AItem.DisplayString, AItem.StringToInsert).arg(AItem.Priority).arg(spans);
}

QString Lookup(TvxQueryBuilderCore &AModel, const TvxFilterSuggestionList &AFilters, const QStringList &AParts,
               bool AUseAltNames, bool AMasks)
{
    std::unique_ptr<TvxFindMetada> lookup = TvxFindMetada::New(false);
    lookup->Catalog = TvxCompletionCatalogSnapshot::Take(&AModel);
    lookup->FilterCheck = AFilters.AsFilterCheck();
    lookup->FilterNeedsAllCharacters = AMasks;
    TSuggestionObjectList list;
    lookup->FindMetadata(AParts, list, AUseAltNames);
    QString rows;
    for (const TvxSuggestionObjectPtr &item : list)
        rows += Row(*item);
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 || ASize > 8193)
        return 0;
    TvxQueryBuilderCore &model = CompletionModel();
    const QByteArray rest = vxfuzz::Bytes(AData + 1, ASize - 1);
    const qsizetype nul = rest.indexOf('\0');
    const QByteArray listText = nul < 0 ? rest : rest.left(nul);
    const QString typed = nul < 0 ? QString() : QString::fromUtf8(rest.mid(nul + 1));
    const QString input = QString::fromUtf8(rest);
    TvxFilterSuggestionList filters{TvxFiltrationAlgorythmsSet::fromInt(AData[0] & 3)};
    const bool useAltNames = (AData[0] & 4) != 0;

    // The typed parts, innermost first, as the editor hands them on.
    QStringList parts = typed.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    if (parts.size() > 8)
        return 0;

    const std::vector<TvxFunctionListEntry> entries = vxReadFunctionList(listText);
    const size_t used = std::min<size_t>(entries.size(), 64);
    for (size_t i = 0; i < used; ++i) {
        CheckFilter(filters, parts.first(), entries[i].Key, input);
        CheckFilter(filters, parts.first(), entries[i].DisplayName, input);
    }

    TvxSuggestionObjectList list;
    list.FilterCheck = filters.AsFilterCheck();
    list.OnCustomizeFunctions = [&](TvxSuggestionObjectList *, TvxTemplatesList &AFunctions) {
        for (size_t i = 0; i < used; ++i) {
            const TvxFunctionListEntry &e = entries[i];
            AFunctions.AddOrSetValue(
                e.Key, new TvxTemplateInfo(e.TemplateType(), e.DisplayName, e.InsertText, e.Description));
        }
    };
    list.SetQueryBuilder(&model);
    list.ReloadSuggestionsData(true, true, true, useAltNames);
    TSuggestionObjectList found;
    list.Find(parts, found);
    for (int i = 1; i < found.Count(); ++i) {
        const TvxSuggestionObject &before = *found.Items(i - 1);
        const TvxSuggestionObject &item = *found.Items(i);
        if (before.Priority < item.Priority)
            vxfuzz::Fail("the ranked list is not sorted by priority", input, Row(before), Row(item));
        if (before.ObjectType == item.ObjectType && before.Key == item.Key && typeid(before) == typeid(item))
            vxfuzz::Fail("the ranked list keeps two neighbours of the same class and key", input, Row(before),
                         Row(item));
    }
    (void)list.FindExact(parts);
    TSuggestionObjectList suggestions;
    TvxFieldCompletionRequest fields;
    (void)vxComputeSuggestions(list, parts, suggestions, fields);

    const QString withMasks = Lookup(model, filters, parts, useAltNames, true);
    const QString withoutMasks = Lookup(model, filters, parts, useAltNames, false);
    if (withMasks != withoutMasks)
        vxfuzz::Fail("passing over catalog objects by their character masks changes what is found", input,
                     withoutMasks, withMasks);
    return 0;
}
