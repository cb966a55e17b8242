#include "model/vxMetadataSorting.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "metadata/vxMetadataObjects.h"

int vxMetadataObjectKindOrder(const TvxMetadataObject *AObject)
{
    if (AObject->InheritsFrom(TvxMetadataTable::StaticClass()))
        return 0;
    if (AObject->InheritsFrom(TvxMetadataView::StaticClass()))
        return 1;
    if (AObject->InheritsFrom(TvxMetadataProcedure::StaticClass()))
        return 2;
    if (AObject->InheritsFrom(TvxMetadataSynonym::StaticClass()))
        return 3;
    return 4;
}

namespace {

// Ranks texts by the locale's case-insensitive collation: equal texts share
// a rank, so the sort compares integers. A text is ranked once however many
// objects carry it (schemas, databases).
class TTextRanks
{
public:
    TTextRanks()
    {
        fCollator.setCaseSensitivity(Qt::CaseInsensitive);
        fCollator.setNumericMode(false);
    }
    int Add(const QString &AText)
    {
        auto it = fIndex.constFind(AText);
        if (it != fIndex.constEnd())
            return it.value();
        const int index = int(fTexts.size());
        fIndex.insert(AText, index);
        fTexts.push_back(AText);
        return index;
    }
    // Turns the indexes handed out by Add into ranks.
    std::vector<int> Ranks()
    {
        const int n = int(fTexts.size());
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        // The C locale's collator compares code points whatever its case
        // setting: the texts are folded for it.
        const bool fold = fCollator.locale().language() == QLocale::C;
        for (const QString &text : fTexts)
            keys.push_back(fCollator.sortKey(fold ? text.toCaseFolded() : text));
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](int A, int B) { return keys[A].compare(keys[B]) < 0; });
        std::vector<int> ranks(n);
        int rank = 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
                ++rank;
            ranks[order[i]] = rank;
        }
        return ranks;
    }

private:
    QCollator fCollator;
    QHash<QString, int> fIndex;
    std::vector<QString> fTexts;
};

// A qualified name as keys: its link (recursively), its number of parts,
// then its parts from the outermost in. A missing link is a count of 0,
// which sorts first.
void AddNameKeys(TSQLQualifiedName *AName, TTextRanks &ATexts, std::vector<int> &AKeys, std::vector<bool> &AIsText)
{
    if (!AName) {
        AKeys.push_back(0);
        AIsText.push_back(false);
        return;
    }
    TSQLQualifiedName *link = AName->DBLink.get();
    if (link && link->Count() > 0) {
        AKeys.push_back(1);
        AIsText.push_back(false);
        AddNameKeys(link, ATexts, AKeys, AIsText);
    } else {
        AKeys.push_back(0);
        AIsText.push_back(false);
    }
    const int count = AName->Count();
    AKeys.push_back(count);
    AIsText.push_back(false);
    for (int i = count - 1; i >= 0; --i) {
        AKeys.push_back(ATexts.Add(AName->Items(i)->Token()));
        AIsText.push_back(true);
    }
}

} // namespace

void vxSortMetadataObjects(QList<TvxMetadataObject *> &AObjects, TvxQBObjectsSortingType ASortingType,
                           const TSQLBuilder *ASQLBuilder)
{
    if (ASortingType == ostNone || AObjects.size() < 2)
        return;
    const bool altNames = ASQLBuilder && ASQLBuilder->UseAltNames();
    TTextRanks texts;
    // Each object's keys in one flat run; text keys hold text indexes until
    // they are turned into ranks.
    std::vector<int> keys;
    std::vector<bool> isText;
    std::vector<std::pair<int, int>> spans; // start, length
    spans.reserve(AObjects.size());
    keys.reserve(AObjects.size() * 8);
    isText.reserve(AObjects.size() * 8);
    for (TvxMetadataObject *object : AObjects) {
        const int start = int(keys.size());
        const int kind = vxMetadataObjectKindOrder(object);
        if (ASortingType == ostTypeName) {
            keys.push_back(kind);
            isText.push_back(false);
        }
        AddNameKeys(object->DBLink(), texts, keys, isText);
        AddNameKeys(object->Database(), texts, keys, isText);
        keys.push_back(texts.Add(object->Schema() ? object->Schema()->Token() : QString()));
        isText.push_back(true);
        if (ASortingType == ostSchemaTypeName) {
            keys.push_back(kind);
            isText.push_back(false);
        }
        const QString altName = altNames ? object->AltName() : QString();
        keys.push_back(texts.Add(!altName.isEmpty() ? altName : object->Name() ? object->Name()->Token() : QString()));
        isText.push_back(true);
        spans.emplace_back(start, int(keys.size()) - start);
    }
    const std::vector<int> ranks = texts.Ranks();
    for (size_t i = 0; i < keys.size(); ++i)
        if (isText[i])
            keys[i] = ranks[keys[i]];
    std::vector<int> order(AObjects.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int A, int B) {
        const auto [startA, lengthA] = spans[A];
        const auto [startB, lengthB] = spans[B];
        return std::lexicographical_compare(keys.begin() + startA, keys.begin() + startA + lengthA,
                                            keys.begin() + startB, keys.begin() + startB + lengthB);
    });
    QList<TvxMetadataObject *> sorted;
    sorted.reserve(AObjects.size());
    for (int index : order)
        sorted.append(AObjects.at(index));
    AObjects = std::move(sorted);
}
