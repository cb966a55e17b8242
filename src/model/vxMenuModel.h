#pragma once
// The builder's one context menu as a plain model: items with a caption, a
// data object, flags and a click action. The widget library turns it into a
// real menu when it shows it; the model and the tests read it directly.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TastNode;

class TvxMenuItem
{
public:
    using TClickHandler = std::function<void(TvxMenuItem *ASender)>;

    TvxMenuItem() = default;
    TvxMenuItem(const TvxMenuItem &) = delete;
    TvxMenuItem &operator=(const TvxMenuItem &) = delete;

    QString Caption;
    // The object the menu's owner attached (not owned).
    QObject *Data = nullptr;
    // A syntax node the menu's owner attached instead (not owned).
    TastNode *Node = nullptr;
    bool Enabled = true;
    bool Checked = false;
    bool Default = false;
    int Tag = 0;
    int ImageIndex = -1;
    // The name of a bitmap resource the item shows, "" for none.
    QString BitmapName;
    TClickHandler OnClick;

    bool IsSeparator() const { return Caption == QStringLiteral("-"); }
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxMenuItem *Items(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)).get(); }
    TvxMenuItem *Parent() const { return fParent; }
    // Appends AItem (taken over).
    TvxMenuItem *Add(std::unique_ptr<TvxMenuItem> AItem);
    // Frees every sub-item, last first.
    void Clear();
    // Runs OnClick when assigned.
    void Click();
    // The first sub-item with this caption, or nil.
    TvxMenuItem *Find(const QString &ACaption) const;

private:
    TvxMenuItem *fParent = nullptr;
    std::vector<std::unique_ptr<TvxMenuItem>> fItems;
};

// The menu: its top level is a root item without a caption.
class TvxPopupMenu
{
public:
    TvxMenuItem *Items() { return &fRoot; }
    int Count() const { return fRoot.Count(); }
    TvxMenuItem *Item(int AIndex) const { return fRoot.Items(AIndex); }
    // The widget library's image list for the menu, or nil.
    QObject *Images = nullptr;
    // The captions of the top level, for logs and tests.
    QStringList Captions() const;

private:
    TvxMenuItem fRoot;
};
