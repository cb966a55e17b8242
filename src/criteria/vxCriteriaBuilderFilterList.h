#pragma once
// A criteria builder that also keeps named saved filters.
//
// The saved filters (TvxCriteriaBuilderFilters, transformer/vxCriteriaFilters.h)
// show as a row of tabs above the criteria tree; as many as fit, the rest in
// a "more filters" menu. Clicking a tab makes its filter the active one and
// loads its state into the transformer (and from there the tree); clicking
// it again deactivates it and clears the criteria. The root of the tree gets
// "Save as a new filter", "Save to current filter" and "Clear" buttons. A tab
// is renamed, moved and deleted through its operations menu, or dragged by
// its dots to another place.

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include "criteria/vxCriteriaBuilder.h"
#include "transformer/vxCriteriaFilters.h"

class QLabel;
class QLineEdit;
class QMenu;
class TvxCriteriaBuilderFilterList;

// The tab's button: dots to drag by on the left, then the caption.
class TvxVisualFilterSelectButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TvxVisualFilterSelectButton(QWidget *AParent);
    const QString &CaptionText() const { return fCaptionText; }
    void SetCaptionText(const QString &AValue);
    // Width of the dots at the left.
    int ShevronWidth() const;
    QRect GetDotsRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(ShevronWidth() + 8, QToolButton::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QString fCaptionText;
};

// One saved filter's tab.
class TvxVisualFilter : public QWidget
{
    Q_OBJECT

public:
    TvxVisualFilter(TvxCriteriaBuilderFilterList *AList, TvxCriteriaBuilderFilter *AFilter);

    TvxCriteriaBuilderFilter *Filter() const { return fFilter; }
    bool Active() const { return fActive; }
    void SetActive(bool AValue);
    bool Moving() const { return fMoving; }
    void UpdateFromFilter();

    TvxVisualFilterSelectButton *SelectButton() const { return fSelectButton; }
    QToolButton *OperationsButton() const { return fOperationsButton; }
    QLineEdit *CaptionEditor() const { return fCaptionEditor; }
    // Fills and shows the operations menu (Rename, Make first, ..., Delete); returns it.
    QMenu *ShowOperationsMenu(bool AExec = true);
    void StartRename();
    // What a click on the tab does (posted): toggles the active filter.
    void ToggleActive();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void LayoutControls();
    void FinishRename(bool AAccept);

    TvxCriteriaBuilderFilterList *fList;
    QPointer<TvxCriteriaBuilderFilter> fFilter;
    QLineEdit *fCaptionEditor;
    QToolButton *fOperationsButton;
    TvxVisualFilterSelectButton *fSelectButton;
    QMenu *fMenu = nullptr;
    bool fActive = false;
    QPoint fMouseDownPoint;
    bool fMoving = false;
    bool fPressed = false;
    int fLeftPosition = 0;
};

class TvxCriteriaBuilderFilterList : public TvxCriteriaBuilder
{
    Q_OBJECT

public:
    explicit TvxCriteriaBuilderFilterList(QWidget *AParent = nullptr);
    ~TvxCriteriaBuilderFilterList() override;

    TvxCriteriaBuilderFilters *Filters() const { return fFilters; }
    // Saves the transformer's state as a new filter at the front and makes it active.
    void SaveAsNewFilter();
    // Writes the transformer's state into the active filter.
    void SaveCurrentFilter();
    bool CanSaveCurrentFilter() const;
    // How many tabs the row shows.
    int CanShowFiltersCount() const;
    bool AllFiltersFit() const;
    int FilterWidth() const;
    // The slot a tab whose left edge is at ALeft falls into.
    int SlotAt(int ALeft) const;

    const QList<TvxVisualFilter *> &VisualFilters() const { return fVisualFilters; }
    QToolButton *MoreFiltersButton() const { return fMoreFiltersButton; }
    QMenu *MoreFiltersMenu() const { return fMoreFiltersMenu; }
    QLabel *FilterImage() const { return fFilterImage; }
    QToolButton *SaveAsNewFilterButton() const { return fSaveAsNewButton; }
    QToolButton *SaveCurrentFilterButton() const { return fSaveCurrentButton; }
    QToolButton *ClearButton() const { return fClearButton; }

    void Realign() override;
    void SetCollapsed(bool AValue) override;
    void RebuildVisualFilters();
    void ApplyActiveFilter();
    void UpdateSaveAndClearControls();
    // The x where slot AIndex of the tab row starts.
    int SlotLeft(int AIndex) const;

protected:
    QPoint RootOrigin() const override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void FiltersUpdated();
    void ActiveFilterChanged();
    void LayoutFilters();

    TvxCriteriaBuilderFilters *fFilters;
    QList<TvxVisualFilter *> fVisualFilters;
    QToolButton *fMoreFiltersButton = nullptr;
    QMenu *fMoreFiltersMenu = nullptr;
    QLabel *fFilterImage;
    QToolButton *fSaveAsNewButton;
    QToolButton *fSaveCurrentButton;
    QToolButton *fClearButton;
    bool fRebuilding = false;
};
