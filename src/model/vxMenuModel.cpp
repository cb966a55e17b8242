/*
 * Holds a menu as a tree in which each item owns its sub-items.
 */
#include "model/vxMenuModel.h"

#include <QStringList>

TvxMenuItem *TvxMenuItem::Add(std::unique_ptr<TvxMenuItem> AItem)
{
    AItem->fParent = this;
    fItems.push_back(std::move(AItem));
    // The pointer stays valid when the vector grows, because only the owning pointers move.
    return fItems.back().get();
}

void TvxMenuItem::Clear()
{
    while (!fItems.empty())
        fItems.pop_back();
}

void TvxMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

TvxMenuItem *TvxMenuItem::Find(const QString &ACaption) const
{
    // Looks at direct sub-items only and compares captions exactly.
    for (const auto &item : fItems)
        if (item->Caption == ACaption)
            return item.get();
    return nullptr;
}

QStringList TvxPopupMenu::Captions() const
{
    QStringList result;
    for (int i = 0; i < fRoot.Count(); ++i)
        result << fRoot.Items(i)->Caption;
    return result;
}
