// An ordered list of pointers that also knows where each one stands, for the
// member and link lists of a join group: IndexOf and Contains are a hash
// look-up instead of a walk over the list.
//
// The positions follow appends and removals at either end at once (a shift
// of the base they count from); any other change drops them, and the next
// look-up works them out again in one pass. Reads hand out the list itself
// (a QList, so copies share it). Revision() counts the changes other than
// appends: while it stays, the items that were there stand where they stood.
#pragma once

#include <QHash>
#include <QList>

template <class T>
class TvxIndexedList
{
public:
    const QList<T *> &List() const { return fList; }
    operator const QList<T *> &() const { return fList; }

    qsizetype size() const { return fList.size(); }
    bool isEmpty() const { return fList.isEmpty(); }
    T *at(qsizetype AIndex) const { return fList.at(AIndex); }
    T *first() const { return fList.first(); }
    T *last() const { return fList.last(); }
    typename QList<T *>::const_iterator begin() const { return fList.cbegin(); }
    typename QList<T *>::const_iterator end() const { return fList.cend(); }

    quint64 Revision() const { return fRevision; }
    // A counter that every change of the list, appends too, counts up.
    void SetChangeCounter(quint64 *ACounter) { fChanges = ACounter; }
    // A counter that appends alone count up.
    void SetAppendCounter(quint64 *ACounter) { fAppends = ACounter; }

    // The position of the first occurrence of AItem, or -1.
    int indexOf(const T *AItem) const
    {
        Index();
        const auto it = fPositions.constFind(const_cast<T *>(AItem));
        return it == fPositions.constEnd() ? -1 : static_cast<int>(it.value() - fBase);
    }
    bool contains(const T *AItem) const { return indexOf(AItem) >= 0; }

    void append(T *AItem)
    {
        Counted();
        if (fAppends)
            ++*fAppends;
        if (fIndexed) {
            if (fPositions.contains(AItem))
                fDuplicates = true; // the first occurrence keeps its entry
            else
                fPositions.insert(AItem, fBase + fList.size());
        }
        fList.append(AItem);
    }
    void insert(qsizetype AIndex, T *AItem)
    {
        if (AIndex >= fList.size()) {
            append(AItem);
            return;
        }
        fList.insert(AIndex, AItem);
        Counted();
        ++fRevision;
        Drop();
    }
    // Takes out the first occurrence of AItem; false when there is none.
    bool removeOne(T *AItem)
    {
        const int index = indexOf(AItem);
        if (index < 0)
            return false;
        removeAt(index);
        return true;
    }
    void removeAt(qsizetype AIndex)
    {
        T *item = fList.at(AIndex);
        const bool end = AIndex == 0 || AIndex == fList.size() - 1;
        fList.removeAt(AIndex);
        Counted();
        ++fRevision;
        if (!fIndexed)
            return;
        if (!end || fDuplicates) {
            Drop();
            return;
        }
        fPositions.remove(item);
        if (AIndex == 0)
            ++fBase;
        if (fList.isEmpty())
            Reset();
    }
    void clear()
    {
        Counted();
        ++fRevision;
        Reset();
    }

private:
    void Counted()
    {
        if (fChanges)
            ++*fChanges;
    }
    void Reset()
    {
        fList.clear();
        fPositions.clear();
        fBase = 0;
        fIndexed = true;
        fDuplicates = false;
    }
    void Drop()
    {
        fIndexed = false;
        fPositions.clear();
    }
    void Index() const
    {
        if (fIndexed)
            return;
        fBase = 0;
        fDuplicates = false;
        fPositions.reserve(fList.size());
        for (qsizetype i = 0; i < fList.size(); ++i)
            if (fPositions.contains(fList.at(i)))
                fDuplicates = true;
            else
                fPositions.insert(fList.at(i), i);
        fIndexed = true;
    }

    QList<T *> fList;
    // Position + fBase of the first occurrence of each item, while fIndexed.
    mutable QHash<T *, qsizetype> fPositions;
    mutable qsizetype fBase = 0;
    mutable bool fIndexed = true;
    mutable bool fDuplicates = false;
    quint64 fRevision = 0;
    quint64 *fChanges = nullptr;
    quint64 *fAppends = nullptr;
};
