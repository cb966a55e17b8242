#pragma once
// The criteria builder control: edits the filter of a query result
// transformer as a tree of "All/Not all/Any/None of the following succeed"
// groups and conditions, without SQL.
//
//   TvxCriteriaBuilder builder;
//   builder.SetQueryTransformer(&transformer); // the tree shows its filters
//   // clicks on the labels open the editors; every accepted change
//   // rewrites transformer.Filters()
//
// The tree and every rule live in TvxCriteriaBuilderCore
// (transformer/vxCriteriaItems.h); this control draws the tree as lines of
// clickable labels, one small button per item, and opens the editors in
// place: the column list, the operator menu, an edit box (with lookup and
// custom-editor buttons) or a date and time picker. The value-list and
// lookup windows come through the factories of vxCriteriaBuilderListPopup.h
// and vxCriteriaBuilderLookup.h.

#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "transformer/vxCriteriaItems.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QMimeData;
class QRubberBand;
class QToolButton;
class TvxDateTimePicker;
class TvxFocusExitWatcher;
class IvxListPopupForm;
class IvxLookupForm;

// A label that reports clicks.
class TvxClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TvxClickLabel(QWidget *AParent) : QLabel(AParent) {}
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
};

class TvxCriteriaBuilder : public QWidget
{
    Q_OBJECT

public:
    explicit TvxCriteriaBuilder(QWidget *AParent = nullptr);
    ~TvxCriteriaBuilder() override;

    TvxCriteriaBuilderCore *Core() const { return fCore.get(); }
    TvxQueryTransformer *QueryTransformer() const { return fCore->QueryTransformer(); }
    void SetQueryTransformer(TvxQueryTransformer *AValue);
    TCBAppearance *Appearance() const { return fCore->Appearance(); }
    TCBBehaviour *Behaviour() const { return fCore->Behaviour(); }
    TvxJunctionItem *Root() const { return fCore->Root(); }
    bool ReadOnly() const { return fCore->ReadOnly(); }
    void SetReadOnly(bool AValue) { fCore->SetReadOnly(AValue); }
    bool Collapsed() const { return fCollapsed; }
    virtual void SetCollapsed(bool AValue);
    // The side of the item buttons: (font height + line spacing) * 3 / 2.
    int ButtonSize() const { return fButtonSize; }
    bool IsEditing() const { return fCore->IsEditing(); }
    bool IsValid() const { return fCore->IsValid(); }
    void AcceptEditing();
    void CancelEditing();

    // --- the controls of an item (nil when not shown)
    QLabel *ColumnLabel(const TvxConditionItem *AItem) const;
    QLabel *OperatorLabel(const TvxConditionItem *AItem) const;
    // AIndex 1 or 2.
    QLabel *ValueLabel(const TvxConditionItem *AItem, int AIndex) const;
    QLabel *SeparatorLabel(const TvxConditionItem *AItem) const;
    QLabel *ConditionLabel(const TvxGeneralConditionItem *AItem) const;
    QLabel *TypeSwitchLabel(const TvxJunctionItem *AItem) const;
    QLabel *PlusLabel(const TvxJunctionItem *AItem) const;
    QToolButton *PlusButton(const TvxJunctionItem *AItem) const;
    QToolButton *ItemButton(const TvxJunctionItem *AItem, int AIndex) const;
    // The and/or label before child AIndex (none before the first).
    QLabel *PrefixLabel(const TvxJunctionItem *AItem, int AIndex) const;
    QLabel *RootPrefixLabel() const;
    QLabel *ClearLabel() const;
    QWidget *ButtonsFrame(const TvxJunctionItem *AItem) const;
    // The rectangle an item took at the last layout.
    QRect ItemBounds(const TvxVisualItem *AItem) const;

    // --- the editors
    QComboBox *ColumnEditor() const { return fColumnEditor; }
    QComboBox *ColumnPicker() const { return fColumnPicker; }
    QLineEdit *ValueEditor() const { return fValueEditor; }
    QLineEdit *ConditionEditor() const { return fConditionEditor; }
    TvxDateTimePicker *DateEditor() const { return fDateEditor; }
    QToolButton *LookupButton() const { return fLookupButton; }
    QToolButton *CustomEditorButton() const { return fCustomEditorButton; }
    QToolButton *CollapseButton() const { return fCollapseButton; }
    QLabel *CollapseLabel() const { return fCollapseLabel; }
    // The menu shown last (operator, add, type or item menu).
    QMenu *Menu() const { return fMenu; }

    // --- what clicks do
    void StartColumnEditing(TvxConditionItem *AItem);
    void AcceptColumnEditing();
    void CancelColumnEditing();
    void ShowOperatorMenu(TvxConditionItem *AItem);
    void StartValueEditing(TvxConditionItem *AItem, int AIndex);
    void AcceptValueEditing();
    void CancelValueEditing();
    void StartConditionEditing(TvxGeneralConditionItem *AItem);
    void AcceptConditionEditing();
    void CancelConditionEditing();
    void ShowColumnPicker(TvxJunctionItem *AItem);
    void ShowAddMenu(TvxJunctionItem *AItem);
    void ShowTypeMenu(TvxJunctionItem *AItem);
    void ShowItemMenu(TvxJunctionItem *AItem, int AIndex);
    void ItemButtonClicked(TvxJunctionItem *AItem, int AIndex, Qt::KeyboardModifiers AModifiers);
    void CustomEditorButtonClick();
    void LookupButtonClick();
    // The value the open editor holds, in the stored format.
    QString GetEditorValue() const;
    void SetEditorValue(const QString &AValue);

    // --- drag and drop of items, and selection by a rectangle
    // The MIME type of an item dragged within this control; its data is the
    // control's id.
    static QString ItemMimeType();
    // The data of a drag of child AIndex of AItem (the control remembers the item).
    QMimeData *ItemDragData(TvxJunctionItem *AItem, int AIndex);
    // Index of the first item button of AItem below AY (builder coordinates);
    // the count of its children when there is none.
    int RowIndexAt(const TvxJunctionItem *AItem, int AY) const;
    QWidget *DropMark() const { return fDropMark; }
    // Selects the items whose buttons meet ARect (builder coordinates).
    void SelectItemsInRect(const QRect &ARect);

    // Makes the controls of the tree again and lays them out.
    void UpdateControls();
    virtual void Realign();
    int GetContentHeight() const;
    QSize sizeHint() const override;

protected:
    // Where the root item's first line starts (a filter list puts its tabs first).
    virtual QPoint RootOrigin() const;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    enum TEditKind { ekNone, ekColumn, ekValue, ekDate, ekList, ekCondition, ekPicker };
    struct TItemControls
    {
        QPointer<TvxClickLabel> Column, Operator, Value1, Separator, Value2, Condition;
        QPointer<TvxClickLabel> TypeSwitch, Prefix, PlusLabel, Clear;
        QPointer<QToolButton> Plus;
        QPointer<QWidget> Frame;
        QList<QPointer<QToolButton>> Buttons;
        QList<QPointer<QLabel>> Prefixes;
        QRect Bounds;
    };

    bool FilterEvent(QObject *AWatched, QEvent *AEvent);
    bool DragEvent(QWidget *ATarget, TvxJunctionItem *AJunction, QEvent *AEvent);
    void UpdateButtonStates();
    void SetCapturing(bool AValue);
    void TreeChanged(QObject *ASender);
    void DestroyControls();
    void CreateControls(TvxVisualItem *AItem);
    void CreateJunctionControls(TvxJunctionItem *AItem);
    void CreateConditionControls(TvxConditionItem *AItem);
    void CreateGeneralControls(TvxGeneralConditionItem *AItem);
    void UpdateValueLabel(TvxConditionItem *AItem, TvxClickLabel *ALabel, int AIndex);
    TvxClickLabel *NewLabel(vxplatform::TColor AColor, bool AUnderline, const QString &AText);
    QRect AlignItem(TvxVisualItem *AItem, QPoint AOffset, int AMinHeight, int AChildLeft);
    QRect AlignJunction(TvxJunctionItem *AItem, QPoint AOffset, int AMinHeight, int AChildLeft);
    QRect AlignCondition(TvxConditionItem *AItem, QPoint AOffset, int AMinHeight);
    QRect AlignGeneral(TvxGeneralConditionItem *AItem, QPoint AOffset, int AMinHeight);
    void PlaceButtons(QWidget *AEditor, int ABase);
    void Mirror();
    // AAnchorTop: the top of the label or button the menu opens below.
    void ShowMenu(QMenu *AMenu, const QPoint &AGlobal, int AAnchorTop);
    void ShowEditorButtons(TvxVisualItem *AItem, bool ALookup);
    void HideEditors();
    void FinishEditing();
    void ListEditorDone(bool AAccept);
    QPoint ScreenPoint(QWidget *AWidget, bool ABottom, bool ARight) const;
    int TextWidth(const QString &AText, const QFont &AFont) const;

    std::unique_ptr<TvxCriteriaBuilderCore> fCore;
    QHash<const TvxVisualItem *, TItemControls> fControls;
    QList<QPointer<QWidget>> fItemWidgets;
    QHash<QObject *, QPair<QPointer<TvxJunctionItem>, int>> fButtonItems;
    QHash<QObject *, QPointer<TvxJunctionItem>> fDropTargets;
    QPointer<TvxVisualItem> fDragItem;
    QWidget *fDropMark = nullptr;
    QRubberBand *fRubberBand = nullptr;
    QPoint fCaptureStart;
    bool fCollapsed = false;
    int fButtonSize = 0;
    bool fAligning = false;
    QToolButton *fCollapseButton = nullptr;
    QLabel *fCollapseLabel = nullptr;
    QComboBox *fColumnEditor = nullptr;
    QComboBox *fColumnPicker = nullptr;
    QLineEdit *fValueEditor = nullptr;
    QLineEdit *fConditionEditor = nullptr;
    TvxDateTimePicker *fDateEditor = nullptr;
    QToolButton *fLookupButton = nullptr;
    QToolButton *fCustomEditorButton = nullptr;
    QPointer<QMenu> fMenu;
    TvxFocusExitWatcher *fFocusExit = nullptr;
    // What is being edited.
    TEditKind fEditKind = ekNone;
    QPointer<TvxVisualItem> fEditItem;
    int fEditIndex = 0;
    IvxListPopupForm *fListEditor = nullptr;
    IvxLookupForm *fLookupForm = nullptr;
    QString fOldEditorValue;
};
