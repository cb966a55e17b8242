/*
 * Builds the completion items, keeps them in ordered lists and decides how well a typed text
 * matches an item's text. Constructors fix an item's key, texts and image, and Clone gives a copy
 * whose priority and spans can change without touching the original. A filter list tests the typed
 * text for equality, then runs its filters in order until one matches, yielding a priority and the
 * spans to underline. Sorting puts a higher priority first and falls back on the key. Lists share
 * items by pointer, and adding an item re-points it to the owner of the receiving list.
 */
#include "editor/vxSuggestionObjects.h"

#include <algorithm>

QStringList vxSuggestionImageNames()
{
    return {QStringLiteral("table"),    QStringLiteral("view"),     QStringLiteral("procedure"),
            QStringLiteral("synonym"),  QStringLiteral("alias"),    QStringLiteral("field"),
            QStringLiteral("database"), QStringLiteral("schema"),   QStringLiteral("template"),
            QStringLiteral("function"), QStringLiteral("keyword")};
}

// ---------------------------------------------------------------------------
// Items

TvxSuggestionObject::TvxSuggestionObject(TvxSuggestionObjectType AObjectType, const QString &AKey,
                                         const QString &AImage, const QString &ADisplayString,
                                         const QString &AStringToInsert, const QString &ATooltip,
                                         vxplatform::TColor AColor, bool AIsDefault)
    : ObjectType(AObjectType), Key(AKey), DisplayString(ADisplayString), StringToInsert(AStringToInsert),
      Tooltip(ATooltip), Color(AColor), IsDefault(AIsDefault), fImage(AImage)
{
}

TvxSuggestionObject::~TvxSuggestionObject() = default;

// T is deduced from the static type of the argument, so each class needs its own Clone override
// that passes *this. A derived class without one would be copied as its base and lose its own
// fields. The copy is shallow: Children point to the same items as before.
template <class T>
static std::shared_ptr<TvxSuggestionObject> CloneOf(const T &AItem)
{
    return std::make_shared<T>(AItem);
}

std::shared_ptr<TvxSuggestionObject> TvxSuggestionObject::Clone() const
{
    return CloneOf(*this);
}

std::shared_ptr<TvxSuggestionObject> TvxMetadataSuggestionObject::Clone() const
{
    return CloneOf(*this);
}

std::shared_ptr<TvxSuggestionObject> TvxMetadataAliasSuggestionObject::Clone() const
{
    return CloneOf(*this);
}

std::shared_ptr<TvxSuggestionObject> TvxMetadataFieldSuggestionObject::Clone() const
{
    return CloneOf(*this);
}

std::shared_ptr<TvxSuggestionObject> TvxNamespaceSuggestionObject::Clone() const
{
    return CloneOf(*this);
}

void TvxSuggestionObject::SetMetadataObject(const TvxMetadataRef<TvxMetadataObject> &AObject)
{
    FMetadataObject = AObject;
    // Recorded once, while the reference is fresh. The reference may turn null later when the
    // object is freed, but this flag keeps its value.
    fHadMetadataObject = !AObject.isNull();
}

QString TvxMetadataSuggestionObject::ImageOfClass(const TvxMetadataClass &AClass)
{
    // InheritsFrom also accepts descendants, so a class derived from the table class gets the
    // table image. The first test that holds decides.
    if (AClass.InheritsFrom(TvxMetadataTable::StaticClass()))
        return QStringLiteral("table");
    if (AClass.InheritsFrom(TvxMetadataView::StaticClass()))
        return QStringLiteral("view");
    if (AClass.InheritsFrom(TvxMetadataProcedure::StaticClass()))
        return QStringLiteral("procedure");
    if (AClass.InheritsFrom(TvxMetadataSynonym::StaticClass()))
        return QStringLiteral("synonym");
    return QString();
}

static QString ObjectTooltip(TvxMetadataObject *AObject)
{
    // A null object gives an empty tooltip. Otherwise the object itself is read here, which ties
    // the caller to the catalog's thread.
    if (!AObject)
        return QString();
    if (!AObject->LongDescription().isEmpty())
        return AObject->LongDescription();
    return AObject->AltName();
}

// Reads the class and tooltip from the live object, then delegates to the constructor that takes
// them ready-made. With a null object the image and tooltip are empty.
TvxMetadataSuggestionObject::TvxMetadataSuggestionObject(const QString &AKey, const QString &ADisplayString,
                                                         const QString &AStringToInsert,
                                                         TvxMetadataObject *AMetadataObject, bool AIsDefault,
                                                         TvxSuggestionObjectList *ASuggestionObjectList)
    : TvxMetadataSuggestionObject(AKey, ADisplayString, AStringToInsert, TvxMetadataRef<TvxMetadataObject>(AMetadataObject),
                                  AMetadataObject ? ImageOfClass(AMetadataObject->ClassType()) : QString(),
                                  ObjectTooltip(AMetadataObject), AIsDefault, ASuggestionObjectList)
{
}

// The base image is passed empty because GetImage returns fKindImage instead. The alias class
// overrides GetImage again, so there the kind is stored but not shown.
TvxMetadataSuggestionObject::TvxMetadataSuggestionObject(const QString &AKey, const QString &ADisplayString,
                                                         const QString &AStringToInsert,
                                                         const TvxMetadataRef<TvxMetadataObject> &AMetadataObject,
                                                         const QString &AImage, const QString &ATooltip,
                                                         bool AIsDefault,
                                                         TvxSuggestionObjectList *ASuggestionObjectList)
    : TvxSuggestionObject(sotMetadataObject, AKey, QString(), ADisplayString, AStringToInsert, ATooltip, 0,
                          AIsDefault),
      fKindImage(AImage)
{
    SetMetadataObject(AMetadataObject);
    // A starting value: adding the item to a list replaces it with that list's owner.
    SuggestionObjectList = ASuggestionObjectList;
}

QString TvxMetadataSuggestionObject::GetImage() const
{
    return fKindImage;
}

// The field is held in its own reference and SetMetadataObject is not called, so HasMetadataObject
// stays false for these items. A null field is accepted and gives an empty tooltip.
TvxMetadataFieldSuggestionObject::TvxMetadataFieldSuggestionObject(const QString &AKey,
                                                                   const QString &ADisplayString,
                                                                   const QString &AStringToInsert,
                                                                   TvxMetadataField *AMetadataField)
    : TvxSuggestionObject(sotMetadataObject, AKey, QStringLiteral("field"), ADisplayString, AStringToInsert,
                          AMetadataField ? AMetadataField->LongDescription() : QString(), 0, true),
      FMetadataField(AMetadataField)
{
}

TvxNamespaceSuggestionObject::TvxNamespaceSuggestionObject(const QString &AKey, const QString &AImage,
                                                           const QString &ADisplayString,
                                                           const QString &AStringToInsert,
                                                           TvxMetadataType AMetadataType,
                                                           const TvxMetadataRef<TvxMetadataObject> &AMetadataObject,
                                                           bool AIsDefault)
    : TvxSuggestionObject(sotMetadataObject, AKey, AImage, ADisplayString, AStringToInsert, QString(), 0, AIsDefault),
      FMetadataType(AMetadataType)
{
    SetMetadataObject(AMetadataObject);
    // Set on the item itself, as this class keeps the DefaultPriority of 0. A new database or
    // schema item thus sorts ahead of items whose Priority is still 0.
    Priority = 100;
}

// ---------------------------------------------------------------------------
// Lists

static int CompareAsciiNoCase(const QString &A, const QString &B)
{
    // Folds A to Z by hand, so the order depends on no locale and other letters compare by code
    // unit. Folding to lower case puts "_" (95) before the letters (97 to 122): "a_b" sorts before
    // "aB", while folding to upper case would reverse them.
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = A.at(i).unicode();
        char16_t b = B.at(i).unicode();
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b + 32);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, so "ord" precedes "Orders".
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool CompareSuggestions(const TvxSuggestionObject &A, const TvxSuggestionObject &B)
{
    if (A.Priority != B.Priority)
        return A.Priority > B.Priority;
    // Strictly less, so two equal items give false both ways, as std::stable_sort requires.
    return CompareAsciiNoCase(A.Key, B.Key) < 0;
}

void TSuggestionObjectList::Add(TvxSuggestionObjectPtr AItem)
{
    // AItem must not be null, and this has to run before the move below empties the pointer. The
    // item is shared, so the new owner shows in every list that holds it.
    AItem->SuggestionObjectList = SuggestionObjectList;
    fItems.push_back(std::move(AItem));
}

void TSuggestionObjectList::AddRange(const TSuggestionObjectList &AList)
{
    fItems.reserve(fItems.size() + AList.fItems.size());
    for (const TvxSuggestionObjectPtr &item : AList.fItems)
        Add(item);
}

void TSuggestionObjectList::Sort()
{
    // Stability lets the order of adding decide between items with equal priority and key, so a
    // later pass that keeps the first of two duplicates keeps the one added first.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const TvxSuggestionObjectPtr &A, const TvxSuggestionObjectPtr &B) {
                         return CompareSuggestions(*A, *B);
                     });
}

int TSuggestionObjectList::IndexOf(const QString &ASuggestion) const
{
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->DisplayString.compare(ASuggestion, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TSuggestionObjectList::Move(TSuggestionObjectList &ASource)
{
    Clear();
    if (&ASource == this)
        return;
    std::vector<TvxSuggestionObjectPtr> items;
    // The swap empties the source in one step. The items then go through Add rather than being
    // swapped in whole, because each must be re-pointed to this list's owner.
    items.swap(ASource.fItems);
    fItems.reserve(items.size());
    for (TvxSuggestionObjectPtr &item : items)
        Add(std::move(item));
}

// ---------------------------------------------------------------------------
// Filters

bool TvxFilterSuggestion::Check(const QString &ASubText, const QString &AText) const
{
    TvxColorSpanDynArray scratch;
    return Check(ASubText, AText, scratch);
}

static TvxColorSpan Span(qint32 AStart, qint32 ALength)
{
    TvxColorSpan span;
    span.Start = AStart;
    span.SetLength(ALength);
    return span;
}

bool TvxFilterSuggestionStarts::Check(const QString &ASubText, const QString &AText,
                                      TvxColorSpanDynArray &AColorSpanDynArray) const
{
    // An empty ASubText passes and yields one span of length 0, unlike the substring filter, which
    // yields no span.
    if (!AText.startsWith(ASubText, Qt::CaseInsensitive))
        return false;
    AColorSpanDynArray.assign(1, Span(0, qint32(ASubText.size())));
    return true;
}

bool TvxFilterSuggestionPos::Check(const QString &ASubText, const QString &AText,
                                   TvxColorSpanDynArray &AColorSpanDynArray) const
{
    if (ASubText.isEmpty()) {
        AColorSpanDynArray.clear();
        return true;
    }
    // Compared one lower-case character at a time, without copies (the
    // catalog look-up runs this over many thousand names).
    const qsizetype n = AText.size();
    const qsizetype m = ASubText.size();
    qsizetype at = -1;
    // Stops at the first occurrence; a text shorter than ASubText never enters the loop. For "der"
    // in "Orders", n is 6 and m is 3, i = 2 matches and the span is start 2, length 3.
    for (qsizetype i = 0; i + m <= n && at < 0; ++i) {
        qsizetype j = 0;
        while (j < m && AText.at(i + j).toLower() == ASubText.at(j).toLower())
            ++j;
        if (j == m)
            at = i;
    }
    if (at < 0)
        return false;
    AColorSpanDynArray.assign(1, Span(qint32(at), qint32(ASubText.size())));
    return true;
}

static bool IsWordSeparator(QChar AChar)
{
    switch (AChar.unicode()) {
    case u' ':
    case u'_':
    case u'-':
    case u'.':
    case u'[':
    case u']':
        return true;
    default:
        return false;
    }
}

bool TvxFilterSuggestionCamelCase::Check(const QString &ASubText, const QString &AText,
                                         TvxColorSpanDynArray &AColorSpanDynArray) const
{
    // Collected locally, so a failure halfway leaves the caller's spans untouched. Each typed
    // character takes the earliest position that counts, and a position once taken is not
    // reconsidered. "oi" against "order_items" takes 0, then 6 because "_" stands before it.
    TvxColorSpanDynArray spans;
    qsizetype last = 0; // 1-based position of the previous match
    for (QChar typed : ASubText) {
        const QChar c = typed.toUpper();
        // The 1-based position of the last match equals the 0-based index just after it, so no
        // adjustment is needed.
        qsizetype from = last; // 0-based start of the search: position Last + 1
        for (;;) {
            // The next character at or after from that is c in upper case.
            qsizetype at = from;
            while (at < AText.size() && AText.at(at).toUpper() != c)
                ++at;
            if (at >= AText.size())
                return false;
            const qsizetype p = at + 1;
            // The first test also protects the look-back below: at - 1 is read only when at is
            // greater than 0.
            bool counts = p == 1 || p == last + 1;
            if (!counts) {
                const QChar here = AText.at(at);
                const QChar before = AText.at(at - 1);
                // Characters without case equal both their forms, so a digit after a lower-case
                // letter counts as a word start: "1" matches in "table1" but not in "T1".
                counts = (here == here.toUpper() && before == before.toLower()) || IsWordSeparator(before);
            }
            if (!counts) {
                // Rejected in the middle of a word; the same typed character is sought further on.
                from = at + 1;
                continue;
            }
            // Adjacent matches grow one span. "ordi" against "OrderItems" gives start 0, length 3
            // and start 5, length 1.
            if (!spans.empty() && spans.back().Start + spans.back().Length == qint32(at))
                ++spans.back().Length;
            else
                spans.push_back(Span(qint32(at), 1));
            last = p;
            break;
        }
    }
    AColorSpanDynArray = std::move(spans);
    return true;
}

TvxFilterSuggestionList::TvxFilterSuggestionList(TvxFiltrationAlgorythmsSet AFiltrationAlgorythms)
    : FFiltrationAlgorythms(AFiltrationAlgorythms)
{
    // The order matters twice: Check switches filters off by index (1 inclusion, 2 camel case),
    // and the first match wins, so stronger filters come first.
    FFilterList.push_back(std::make_unique<TvxFilterSuggestionStarts>());
    FFilterList.push_back(std::make_unique<TvxFilterSuggestionPos>());
    FFilterList.push_back(std::make_unique<TvxFilterSuggestionCamelCase>());
}

bool TvxFilterSuggestionList::Check(const QString &ASubText, const QString &AText, int &APriority,
                                    TvxColorSpanDynArray &AColorSpanDynArray) const
{
    if (ASubText.compare(AText, Qt::CaseInsensitive) == 0) {
        // Assigned, not added, so the incoming priority is dropped. This test precedes the filters
        // because equal texts would also pass as a prefix and earn just 100.
        APriority = 1000;
        AColorSpanDynArray.assign(1, Span(0, qint32(AText.size())));
        return true;
    }
    for (size_t i = 0; i < FFilterList.size(); ++i) {
        if (i == 1 && !FFiltrationAlgorythms.testFlag(faInclusion))
            continue;
        if (i == 2 && !FFiltrationAlgorythms.testFlag(faCamelCase))
            continue;
        TvxColorSpanDynArray spans;
        if (FFilterList[i]->Check(ASubText, AText, spans)) {
            // Added to the incoming value: a prefix match turns 100 into 200. A camel case match
            // adds 0, leaving the item with its starting priority.
            APriority += FFilterList[i]->Priority();
            AColorSpanDynArray = std::move(spans);
            return true;
        }
    }
    return false;
}

bool TvxFilterSuggestionList::Check(const QString &ASubText, const QString &AText, int &APriority) const
{
    TvxColorSpanDynArray scratch;
    return Check(ASubText, AText, APriority, scratch);
}

TSuggestionWindow_FilterCheck TvxFilterSuggestionList::AsFilterCheck() const
{
    // Captures the pointer, not a copy, so a later SetFiltrationAlgorythms also affects checks
    // handed out earlier.
    return [this](const QString &ASubText, const QString &AText, int &APriority, TvxColorSpanDynArray &ASpans) {
        return Check(ASubText, AText, APriority, ASpans);
    };
}
