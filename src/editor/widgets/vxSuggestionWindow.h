#pragma once
// The completion pop-up of the SQL editor and the tool-tip beside it.
//
// The pop-up is a frameless, topmost tool window that never takes the
// focus: the editor keeps the keyboard and forwards the navigation keys
// while the pop-up shows (HandleKeyMessage). Each row has an image by the
// kind of item, its text with the matched characters underlined, and a
// description that the tool-tip shows beside the selected row. Without rows
// it shows the "No suggestions" panel.
//
// Height: one row per item, at most eleven visible (the list scrolls).
// Width: the widest row text plus room for the image, at least 120 pixels.

#include "editor/vxSuggestionObjects.h"

#include <QIcon>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QKeyEvent;
class TvxSqlTextEditor;

enum TvxSuggestionReplaceType { srtUnknownType, srtFilterOnly, srtFullWord };
enum TvxToolTipPosition { ttpLeft, ttpRight };

// One row of the pop-up: copies of the item's texts, so the items may go.
struct TvxSuggestionItem
{
    vxplatform::TColor Color = vxplatform::clNone;
    QString Image;
    QString DisplayString;
    QString StringToInsert;
    QString Tooltip;
    TvxSuggestionObjectType ObjectType = sotNone;
    bool isMetadataFieldSuggestionObject = false;
    TvxMetadataRef<TvxMetadataObject> metadataObject;
    TvxMetadataRef<TvxMetadataField> metadataField;
    TvxColorSpanDynArray ColorSpanDynArray;
};
using TvxSuggestionItemArray = std::vector<TvxSuggestionItem>;

using TSuggestionWindow_OnItemSelected = std::function<void(TvxSuggestionReplaceType AType)>;
using TSuggestionWindow_OnReloadSuggestionsList =
    std::function<void(const QStringList &ANameParts, TvxSuggestionItemArray &AItems)>;

// The completion images, drawn for any size and pixel ratio, by image name
// ("table", "view", ... "keyword"); an empty icon for another name.
QIcon vxSuggestionImage(const QString &AName);

class IvxSuggestionWindow
{
public:
    virtual ~IvxSuggestionWindow() = default;
    virtual TSuggestionWindow_OnItemSelected GetOnItemSelected() const = 0;
    virtual void SetOnItemSelected(TSuggestionWindow_OnItemSelected AValue) = 0;
    virtual int GetItemsCount() const = 0;
    virtual TSuggestionWindow_OnReloadSuggestionsList GetOnReloadSuggestionsList() const = 0;
    virtual void SetOnReloadSuggestionsList(TSuggestionWindow_OnReloadSuggestionsList AValue) = 0;
    virtual void Activate() = 0;
    // APoint in global co-ordinates.
    virtual void ShowAt(const QPoint &APoint, QWidget *AControl) = 0;
    virtual void HideWindow() = 0;
    virtual TvxSuggestionItem GetCurrentItem() const = 0;
    // True when the pop-up handled the key (the editor then ignores it).
    virtual bool HandleKeyMessage(QKeyEvent *AEvent) = 0;
    virtual void LoadSuggestionItems(const TSuggestionObjectList &ASuggestions, const QStringList &ACurrentNameParts) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsActive() const = 0;
    virtual QWidget *GetHandle() = 0;
    virtual bool SetFilter(const QStringList &AFilterNameParts) = 0;
};

class TvxSuggestionToolTipControl : public QWidget
{
    Q_OBJECT

public:
    TvxSuggestionToolTipControl();
    void SetText(const QString &AText);
    QString Text() const;
    QLabel *LabelToolTip() const { return fLabel; }

private:
    QLabel *fLabel;
};

class TvxSuggestionWindow : public QWidget, public IvxSuggestionWindow
{
    Q_OBJECT

public:
    // AOwner: the SQL editor (asserted).
    explicit TvxSuggestionWindow(TvxSqlTextEditor *AOwner);
    ~TvxSuggestionWindow() override;

    // --- IvxSuggestionWindow
    TSuggestionWindow_OnItemSelected GetOnItemSelected() const override { return FOnItemSelected; }
    void SetOnItemSelected(TSuggestionWindow_OnItemSelected AValue) override { FOnItemSelected = std::move(AValue); }
    int GetItemsCount() const override { return ItemsCount(); }
    TSuggestionWindow_OnReloadSuggestionsList GetOnReloadSuggestionsList() const override
    {
        return FReloadSuggestionsList;
    }
    void SetOnReloadSuggestionsList(TSuggestionWindow_OnReloadSuggestionsList AValue) override
    {
        FReloadSuggestionsList = std::move(AValue);
    }
    void Activate() override;
    void ShowAt(const QPoint &APoint, QWidget *AControl) override;
    void HideWindow() override;
    TvxSuggestionItem GetCurrentItem() const override;
    bool HandleKeyMessage(QKeyEvent *AEvent) override;
    void LoadSuggestionItems(const TSuggestionObjectList &ASuggestions, const QStringList &ACurrentNameParts) override;
    bool IsVisible() const override { return isVisible(); }
    bool IsActive() const override { return FActive; }
    QWidget *GetHandle() override { return this; }
    bool SetFilter(const QStringList &AFilterNameParts) override;

    void ClearSuggestionItems();
    // -1 without rows, else the selected row.
    int RecNo() const;
    void SetRecNo(int AValue);
    int ItemsCount() const;
    TvxToolTipPosition ToolTipPosition() const { return FToolTipPosition; }
    void SetToolTipPosition(TvxToolTipPosition AValue) { FToolTipPosition = AValue; }
    TvxSqlTextEditor *SqlTextEditor() const { return fEditor; }
    const TvxSuggestionItemArray &Items() const { return FSuggestionItemArray; }
    QListWidget *ListBox() const { return fListBox; }
    QWidget *NoSuggestionsPanel() const { return fPanel; }
    TvxSuggestionToolTipControl *ToolTip() const { return FToolTip; }
    int RowHeight() const { return fRowHeight; }
    // Takes the font (the editor's) for the rows and the tool-tip.
    void SetEditorFont(const QFont &AFont);
    void UpdateWindowParams();
    void ShowToolTip(bool AShow);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;
    void moveEvent(QMoveEvent *AEvent) override;

private:
    class TDelegate;
    void FillSuggestionItem(TvxSuggestionItem &ARow, const TvxSuggestionObject &AItem,
                            const QStringList &ANameParts) const;
    bool ListBoxKeyDown(QKeyEvent *AEvent);
    void ListBoxClick();
    void ListBoxMouseDown();

    TvxSqlTextEditor *fEditor;
    QListWidget *fListBox;
    QWidget *fPanel;
    QLabel *fNoSuggestions;
    TvxSuggestionItemArray FSuggestionItemArray;
    TvxSuggestionToolTipControl *FToolTip;  // owned, no parent (a window of its own)
    int FLastRecNo = -1;
    TvxToolTipPosition FToolTipPosition = ttpRight;
    TSuggestionWindow_OnItemSelected FOnItemSelected;
    bool FActive = false;
    TSuggestionWindow_OnReloadSuggestionsList FReloadSuggestionsList;
    QString fFilter;
    int fRowHeight = 16;
    // Where ShowAt asked for the list, and the top of the caret's line.
    QPoint fPlacedAt;
    int fAnchorTop = 0;
    bool fPlaced = false;
};
