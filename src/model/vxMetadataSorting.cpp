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
    // The plain classes first: most catalogs hold nothing else.
    const TvxMetadataClass *type = &AObject->ClassType();
    if (type == &TvxMetadataTable::StaticClass())
        return 0;
    if (type == &TvxMetadataView::StaticClass())
        return 1;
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
// a rank. Used for the few texts many objects share (database links,
// databases, schemas), each ranked once.
class TTextRanks
{
public:
    explicit TTextRanks(const QCollator &ACollator) : fCollator(ACollator) {}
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
    std::vector<int> Ranks() const
    {
        const int n = int(fTexts.size());
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](int A, int B) { return fCollator.compare(fTexts[A], fTexts[B]) < 0; });
        std::vector<int> ranks(n);
        int rank = 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && fCollator.compare(fTexts[order[i - 1]], fTexts[order[i]]) != 0)
                ++rank;
            ranks[order[i]] = rank;
        }
        return ranks;
    }

private:
    const QCollator &fCollator;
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
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The C locale's collator compares code points whatever its case
    // setting: the texts are folded for it.
    const bool fold = collator.locale().language() == QLocale::C;
    const bool altNames = ASQLBuilder && ASQLBuilder->UseAltNames();
    TTextRanks texts(collator);
    // Each object's keys before its name in one flat run; text keys hold
    // text indexes until they are turned into ranks. The names, nearly all
    // different, get a sort key each.
    const int count = int(AObjects.size());
    std::vector<int> keys;
    std::vector<bool> isText;
    std::vector<std::pair<int, int>> spans; // start, length
    std::vector<QCollatorSortKey> names;
    spans.reserve(count);
    names.reserve(count);
    keys.reserve(size_t(count) * 8);
    isText.reserve(size_t(count) * 8);
    for (TvxMetadataObject *object : AObjects) {
        const int start = int(keys.size());
        if (ASortingType == ostTypeName) {
            keys.push_back(vxMetadataObjectKindOrder(object));
            isText.push_back(false);
        }
        AddNameKeys(object->DBLink(), texts, keys, isText);
        AddNameKeys(object->Database(), texts, keys, isText);
        keys.push_back(texts.Add(object->Schema() ? object->Schema()->Token() : QString()));
        isText.push_back(true);
        if (ASortingType == ostSchemaTypeName) {
            keys.push_back(vxMetadataObjectKindOrder(object));
            isText.push_back(false);
        }
        spans.emplace_back(start, int(keys.size()) - start);
        QString name;
        if (altNames && object->AltNameId() && !object->AltNameId()->Token().isEmpty())
            name = object->AltName();
        else if (object->Name())
            name = object->Name()->Token();
        names.push_back(collator.sortKey(fold ? name.toCaseFolded() : name));
    }
    const std::vector<int> ranks = texts.Ranks();
    for (size_t i = 0; i < keys.size(); ++i)
        if (isText[i])
            keys[i] = ranks[keys[i]];
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int A, int B) {
        const auto [startA, lengthA] = spans[A];
        const auto [startB, lengthB] = spans[B];
        const int *a = keys.data() + startA;
        const int *b = keys.data() + startB;
        const int n = std::min(lengthA, lengthB);
        for (int i = 0; i < n; ++i)
            if (a[i] != b[i])
                return a[i] < b[i];
        if (lengthA != lengthB)
            return lengthA < lengthB;
        return names[A].compare(names[B]) < 0;
    });
    QList<TvxMetadataObject *> sorted;
    sorted.reserve(count);
    for (int index : order)
        sorted.append(AObjects.at(index));
    AObjects = std::move(sorted);
}
