#pragma once
// The keyword containers a document carries for colouring: the simple
// keyword list (matched without regard to letter case) and the dictionary of
// named code and function templates.

#include "core/vxDictionary.h"
#include "editor/vxTextTypes.h"

#include <QString>

#include <vector>

// A keyword list: each keyword is kept as added, under its ASCII lower-case
// form, so a keyword can be present once in any letter case.
class TvxKeywordsList
{
public:
    using const_iterator = std::vector<QString>::const_iterator;

    // Raises EvxDictionaryError when the keyword is present in any letter case.
    void Add(const QString &AKeyword);
    bool Contains(const QString &AKeyword) const;
    void Clear();
    int Count() const { return fItems.Count(); }

    // The keywords exactly as added, in the order added.
    const_iterator begin() const { return fKeywords.begin(); }
    const_iterator end() const { return fKeywords.end(); }

private:
    TvxDictionary<QString, QString> fItems;
    std::vector<QString> fKeywords;
};

// One named template of the function lists.
class TvxTemplateInfo
{
public:
    TvxTemplateInfo(TvxTemplateType ATemplateType, const QString &AName, const QString &ATemplate,
                    const QString &ADescription)
        : FTemplateType(ATemplateType), FName(AName), FTemplate(ATemplate), FDescription(ADescription)
    {
    }

    TvxTemplateType TemplateType() const { return FTemplateType; }
    const QString &Name() const { return FName; }
    const QString &Template() const { return FTemplate; }
    const QString &Description() const { return FDescription; }

private:
    TvxTemplateType FTemplateType;
    QString FName;
    QString FTemplate;
    QString FDescription;
};

// Templates by name (names compared with case); owns its entries.
class TvxTemplatesList : public TvxDictionary<QString, TvxTemplateInfo *>
{
public:
    TvxTemplatesList() : TvxDictionary<QString, TvxTemplateInfo *>(false, true) {}
};
