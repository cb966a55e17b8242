#pragma once
// Saved filters of the criteria builder: named copies of a query result
// transformer's whole state (StateXml), kept in an ordered collection with
// one active filter.
//
//   TvxCriteriaBuilderFilters filters;
//   TvxCriteriaBuilderFilter *f = filters.Insert(0);
//   f->SetCaption("Big orders");
//   f->SetStateFilter(transformer.StateXml());
//   filters.SetActiveFilterIndex(0);
//
// Every change of the collection or of a filter fires OnUpdated once per
// outermost BeginUpdate/EndUpdate; a change of the active index fires
// OnActiveIndexChanged (once per Move).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TvxCriteriaBuilderFilters;

class TvxCriteriaBuilderFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString StateFilter READ StateFilter WRITE SetStateFilter)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TvxCriteriaBuilderFilter(TvxCriteriaBuilderFilters *ACollection);
    ~TvxCriteriaBuilderFilter() override;

    TvxCriteriaBuilderFilters *Collection() const { return fCollection; }
    // The transformer's StateXml when the filter was saved.
    const QString &StateFilter() const { return fStateFilter; }
    void SetStateFilter(const QString &AValue);
    const QString &Caption() const { return fCaption; }
    void SetCaption(const QString &AValue);
    // Copies StateFilter and Caption.
    void Assign(const TvxCriteriaBuilderFilter *ASource);
    int Index() const;

private:
    TvxCriteriaBuilderFilters *fCollection;
    QString fStateFilter;
    QString fCaption;
};

class TvxCriteriaBuilderFilters : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int ActiveFilterIndex READ ActiveFilterIndex WRITE SetActiveFilterIndex)

public:
    explicit TvxCriteriaBuilderFilters(QObject *AOwner = nullptr);
    ~TvxCriteriaBuilderFilters() override;

    int Count() const { return static_cast<int>(fItems.size()); }
    TvxCriteriaBuilderFilter *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)).get(); }
    TvxCriteriaBuilderFilter *Add() { return Insert(Count()); }
    // A new filter at AIndex; the active filter stays the same filter.
    TvxCriteriaBuilderFilter *Insert(int AIndex);
    // Frees the filter; deleting the active one leaves none active.
    void Delete(int AIndex);
    void Clear();
    int IndexOf(const TvxCriteriaBuilderFilter *AFilter) const;
    // Moves a filter; the active filter stays active at its new place.
    void Move(int AOldIndex, int ANewIndex);
    void Assign(const TvxCriteriaBuilderFilters *ASource);

    // -1: none.
    int ActiveFilterIndex() const { return fActiveFilterIndex; }
    void SetActiveFilterIndex(int AValue);
    TvxCriteriaBuilderFilter *ActiveFilter() const;

    void BeginUpdate() { ++fUpdateCount; }
    void EndUpdate();
    void NotifyUpdated();

    // "Filter n" with the smallest n >= 1 that no filter has as its caption.
    QString NewFilterCaption() const;

    std::function<void()> OnUpdated;
    std::function<void()> OnActiveIndexChanged;

private:
    std::vector<std::unique_ptr<TvxCriteriaBuilderFilter>> fItems;
    int fActiveFilterIndex = -1;
    int fUpdateCount = 0;
    bool fUpdated = false;
    bool fMoving = false;
};
