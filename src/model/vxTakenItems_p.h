// Inside the model: the items of a list node taken out all at once.
#pragma once

#include <QList>

// Takes every item out of a list node (Count, Extract(int)) and hands them
// over in their order. They are taken from the last to the first, so that no
// removal shifts the items behind it: taking a long list costs one step an
// item, not one a remaining item. Items not yet handed over when the holder
// goes (a load that raised half-way) are freed, as the list node would have
// freed them.
template <class TItem>
class TvxTakenItems
{
public:
    template <class TList>
    explicit TvxTakenItems(TList *AList)
    {
        const int count = AList ? AList->Count() : 0;
        fItems.resize(count);
        for (int i = count - 1; i >= 0; --i)
            fItems[i] = static_cast<TItem *>(AList->Extract(i));
    }
    ~TvxTakenItems()
    {
        for (qsizetype i = fNext; i < fItems.size(); ++i)
            delete fItems.at(i);
    }
    TvxTakenItems(const TvxTakenItems &) = delete;
    TvxTakenItems &operator=(const TvxTakenItems &) = delete;

    bool AtEnd() const { return fNext >= fItems.size(); }
    // The next item; the caller owns it from now on.
    TItem *Next() { return fItems.at(fNext++); }

private:
    QList<TItem *> fItems;
    qsizetype fNext = 0;
};
