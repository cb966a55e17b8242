#pragma once
// The items of code completion and the filters that rank them.
//
// An item (TvxSuggestionObject) is one row the completion pop-up can offer:
// a keyword, a function or template of the dialect's function list, a
// catalog object, an alias of the query, a field, a database or a schema.
// Its Key (lower case) is what typed text is matched against, what the
// result is sorted by and what duplicates are recognised by; DisplayString is
// shown and StringToInsert inserted ("%CURSOR%" marks the caret).
//
// Items are shared (std::shared_ptr): a result list handed to the pop-up
// stays valid after the lists it was gathered from are cleared or reloaded.
// Images are named, not drawn: Image() is one of the eleven completion image
// names ("table", "view", "procedure", "synonym", "alias", "field",
// "database", "schema", "template", "function", "keyword"), which the widget
// library turns into pictures.
//
// The filters (TvxFilterSuggestionList) rank a typed text against an item's
// text: exact 1000, prefix 100, substring 50 (faInclusion), camel case 0
// (faCamelCase), with the spans of the matched characters (0-based character
// positions in the matched text) for the pop-up to underline.

#include "editor/vxSqlTextEditorOptions.h"
#include "editor/vxTextHelpers.h"
#include "editor/vxTextTypes.h"
#include "metadata/vxMetadataObjects.h"
#include "platform/Graphics.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TvxSuggestionObjectList;


enum TvxMetadataType { mtDatabase, mtSchema };

// The completion image names, in the order the images are loaded.
QStringList vxSuggestionImageNames();

class TvxSuggestionObject
{
public:
    TvxSuggestionObject(TvxSuggestionObjectType AObjectType, const QString &AKey, const QString &AImage,
                        const QString &ADisplayString, const QString &AStringToInsert, const QString &ATooltip,
                        vxplatform::TColor AColor, bool AIsDefault);
    virtual ~TvxSuggestionObject();
    // Copies only through Clone, which keeps the class.
    TvxSuggestionObject(const TvxSuggestionObject &) = default;
    TvxSuggestionObject &operator=(const TvxSuggestionObject &) = delete;

    // A copy of the same class: a search hands out copies carrying its own
    // priority and spans, so a result being shown is never changed by the
    // next search.
    virtual std::shared_ptr<TvxSuggestionObject> Clone() const;

    // The catalog object the item stands for; null for keywords and
    // functions, and once the object is freed.
    TvxMetadataObject *MetadataObject() const { return FMetadataObject.data(); }
    // Whether the item was made for a catalog object (alive or not).
    bool HasMetadataObject() const { return fHadMetadataObject; }
    QString Image() const { return GetImage(); }
    virtual QString GetImage() const { return fImage; }
    virtual int DefaultPriority() const { return 0; }

    TvxColorSpanDynArray ColorSpan;
    TvxSuggestionObjectType ObjectType;
    QString Key;
    QString DisplayString;
    QString StringToInsert;
    QString Tooltip;
    vxplatform::TColor Color;
    int Priority = 0;
    bool IsDefault;
    // Set by a host that links items into a hierarchy; not owned.
    TvxSuggestionObject *Parent = nullptr;
    std::vector<std::shared_ptr<TvxSuggestionObject>> Children;
    // The list set whose part the item was last added to; null after being
    // added to a standalone list.
    TvxSuggestionObjectList *SuggestionObjectList = nullptr;

protected:
    void SetMetadataObject(const TvxMetadataRef<TvxMetadataObject> &AObject);
    TvxMetadataRef<TvxMetadataObject> FMetadataObject;
    bool fHadMetadataObject = false;
    QString fImage;
};

using TvxSuggestionObjectPtr = std::shared_ptr<TvxSuggestionObject>;

// A catalog object (table, view, procedure or synonym), or an alias of one.
class TvxMetadataSuggestionObject : public TvxSuggestionObject
{
public:
    // The tooltip is the object's long description, else its alternative
    // name. On the catalog's thread only.
    TvxMetadataSuggestionObject(const QString &AKey, const QString &ADisplayString, const QString &AStringToInsert,
                                TvxMetadataObject *AMetadataObject, bool AIsDefault,
                                TvxSuggestionObjectList *ASuggestionObjectList);
    // From a snapshot, on any thread: the object is not read; its image and
    // tooltip are given.
    TvxMetadataSuggestionObject(const QString &AKey, const QString &ADisplayString, const QString &AStringToInsert,
                                const TvxMetadataRef<TvxMetadataObject> &AMetadataObject, const QString &AImage,
                                const QString &ATooltip, bool AIsDefault,
                                TvxSuggestionObjectList *ASuggestionObjectList);
    std::shared_ptr<TvxSuggestionObject> Clone() const override;
    // By the kind of the object: "table", "view", "procedure", "synonym"; empty otherwise.
    QString GetImage() const override;
    int DefaultPriority() const override { return 100; }

    // The image of a catalog object class (as GetImage).
    static QString ImageOfClass(const TvxMetadataClass &AClass);

private:
    QString fKindImage;
};

class TvxMetadataAliasSuggestionObject : public TvxMetadataSuggestionObject
{
public:
    using TvxMetadataSuggestionObject::TvxMetadataSuggestionObject;
    std::shared_ptr<TvxSuggestionObject> Clone() const override;
    QString GetImage() const override { return QStringLiteral("alias"); }
};

class TvxMetadataFieldSuggestionObject : public TvxSuggestionObject
{
public:
    TvxMetadataFieldSuggestionObject(const QString &AKey, const QString &ADisplayString,
                                     const QString &AStringToInsert, TvxMetadataField *AMetadataField);
    // Null once the field is freed.
    TvxMetadataField *MetadataField() const { return FMetadataField.data(); }
    std::shared_ptr<TvxSuggestionObject> Clone() const override;
    QString GetImage() const override { return QStringLiteral("field"); }
    int DefaultPriority() const override { return 100; }

private:
    TvxMetadataRef<TvxMetadataField> FMetadataField;
};

// A database or schema.
class TvxNamespaceSuggestionObject : public TvxSuggestionObject
{
public:
    TvxNamespaceSuggestionObject(const QString &AKey, const QString &AImage, const QString &ADisplayString,
                                 const QString &AStringToInsert, TvxMetadataType AMetadataType,
                                 const TvxMetadataRef<TvxMetadataObject> &AMetadataObject, bool AIsDefault);
    TvxMetadataType MetadataType() const { return FMetadataType; }
    std::shared_ptr<TvxSuggestionObject> Clone() const override;

private:
    TvxMetadataType FMetadataType;
};

// Higher Priority first; equal priorities by Key, ASCII letters without case.
bool CompareSuggestions(const TvxSuggestionObject &A, const TvxSuggestionObject &B);

// A list of items; a part of a TvxSuggestionObjectList or a standalone result.
class TSuggestionObjectList
{
public:
    using const_iterator = std::vector<TvxSuggestionObjectPtr>::const_iterator;

    explicit TSuggestionObjectList(TvxSuggestionObjectList *AOwner = nullptr) : SuggestionObjectList(AOwner) {}

    void Clear() { fItems.clear(); }
    // Sets the item's SuggestionObjectList to this list's owner and appends.
    void Add(TvxSuggestionObjectPtr AItem);
    void AddRange(const TSuggestionObjectList &AList);
    // CompareSuggestions; items that compare equal keep their order.
    void Sort();
    // The first item whose DisplayString equals ASuggestion ignoring case; -1 when none.
    int IndexOf(const QString &ASuggestion) const;
    // Clears this list and takes every item of the other one, which is left empty.
    void Move(TSuggestionObjectList &ASource);
    TvxSuggestionObject *Last() const { return fItems.empty() ? nullptr : fItems.back().get(); }
    TvxSuggestionObject *Items(int AIndex) const { return fItems.at(size_t(AIndex)).get(); }
    const TvxSuggestionObjectPtr &ItemPtr(int AIndex) const { return fItems.at(size_t(AIndex)); }
    void Delete(int AIndex) { fItems.erase(fItems.begin() + AIndex); }
    int Count() const { return int(fItems.size()); }
    const_iterator begin() const { return fItems.begin(); }
    const_iterator end() const { return fItems.end(); }

    TvxSuggestionObjectList *SuggestionObjectList;

private:
    std::vector<TvxSuggestionObjectPtr> fItems;
};

// --- filters

class TvxFilterSuggestion
{
public:
    explicit TvxFilterSuggestion(int APriority) : FPriority(APriority) {}
    virtual ~TvxFilterSuggestion() = default;
    virtual bool Check(const QString &ASubText, const QString &AText, TvxColorSpanDynArray &AColorSpanDynArray) const = 0;
    virtual int Priority() const { return FPriority; }
    bool Check(const QString &ASubText, const QString &AText) const;

protected:
    int FPriority;
};

// AText begins with ASubText, letter case ignored; an empty ASubText matches.
class TvxFilterSuggestionStarts : public TvxFilterSuggestion
{
public:
    TvxFilterSuggestionStarts() : TvxFilterSuggestion(100) {}
    using TvxFilterSuggestion::Check;
    bool Check(const QString &ASubText, const QString &AText, TvxColorSpanDynArray &AColorSpanDynArray) const override;
};

// ASubText occurs in AText, letter case ignored; an empty ASubText matches
// without a span.
class TvxFilterSuggestionPos : public TvxFilterSuggestion
{
public:
    TvxFilterSuggestionPos() : TvxFilterSuggestion(50) {}
    using TvxFilterSuggestion::Check;
    bool Check(const QString &ASubText, const QString &AText, TvxColorSpanDynArray &AColorSpanDynArray) const override;
};

// Every character of ASubText is found in AText, in order, each at the start
// of a word (the first character, after a blank, "_", "-", ".", "[" or "]",
// an upper-case letter after a lower-case one) or right after the previous
// match.
class TvxFilterSuggestionCamelCase : public TvxFilterSuggestion
{
public:
    TvxFilterSuggestionCamelCase() : TvxFilterSuggestion(0) {}
    using TvxFilterSuggestion::Check;
    bool Check(const QString &ASubText, const QString &AText, TvxColorSpanDynArray &AColorSpanDynArray) const override;
};

// The ranking check the lists use: (typed text, item text, in/out priority,
// out spans) -> matched.
using TSuggestionWindow_FilterCheck =
    std::function<bool(const QString &ASubText, const QString &AText, int &APriority, TvxColorSpanDynArray &ASpans)>;

class TvxFilterSuggestionList
{
public:
    explicit TvxFilterSuggestionList(TvxFiltrationAlgorythmsSet AFiltrationAlgorythms =
                                         TvxFiltrationAlgorythmsSet(faInclusion | faCamelCase));

    TvxFiltrationAlgorythmsSet FiltrationAlgorythms() const { return FFiltrationAlgorythms; }
    void SetFiltrationAlgorythms(TvxFiltrationAlgorythmsSet AValue) { FFiltrationAlgorythms = AValue; }

    // Equal ignoring case: APriority := 1000, one span over AText. Otherwise
    // the first enabled filter that matches adds its priority and gives its
    // spans. No match: false, APriority and the spans unchanged.
    bool Check(const QString &ASubText, const QString &AText, int &APriority,
               TvxColorSpanDynArray &AColorSpanDynArray) const;
    bool Check(const QString &ASubText, const QString &AText, int &APriority) const;
    // This list's Check as a FilterCheck (the list must outlive it).
    TSuggestionWindow_FilterCheck AsFilterCheck() const;

private:
    std::vector<std::unique_ptr<TvxFilterSuggestion>> FFilterList;
    TvxFiltrationAlgorythmsSet FFiltrationAlgorythms;
};
