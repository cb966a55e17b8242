#pragma once
// The box of a data source on the design pane: a small child window with a
// tool-window caption (the data source's icon and caption, a close button),
// a field filter, the list of the object's fields with their check marks, a
// line counting the fields hidden as unused, a collapse and expand button,
// and beside its top-right corner a small button with the menu of linked
// objects.
//
// The box keeps nothing the model does not hold: its datasource creates it,
// hands it its geometry (RestoreState) and takes the geometry back before
// it goes (SaveState). Every position change snaps to the builder's grid.
// The caption and borders are drawn by the box itself (the "non-client"
// band): a press on the caption selects the box and starts moving it, a
// press on a border starts resizing it.

#include <QPointer>
#include <QString>

#include "builder/vxQBBase.h"
#include "builder/vxQBControls.h"
#include "model/vxDatasource.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TvxQueryBuilder;
class TvxQueryBuilderWorkArea;
class TvxQueryBuilderDatasourceFieldsList;
class TvxQueryBuilderDataSourceControl;

// Paints the box's frame as an active tool window's: the border, the caption
// band with icon, text and close button, then the selection border. Guards
// against being re-entered while it paints.
class TDataSourceControlStyleHook
{
public:
    explicit TDataSourceControlStyleHook(TvxQueryBuilderDataSourceControl *ABox) : fBox(ABox) {}
    void PaintNC(QPainter &APainter);

private:
    TvxQueryBuilderDataSourceControl *fBox;
    bool fPaintNcFlag = false;
};

class TvxQueryBuilderDataSourceControl : public TvxDataSourceControlBase,
                                         public IvxDatasourceControl,
                                         public IvxStateSaver,
                                         public IvxDatasourceBoxState
{
    Q_OBJECT

public:
    // The box of ADataSource on the design pane AWorkArea.
    TvxQueryBuilderDataSourceControl(TvxDatasource *ADataSource, TvxQueryBuilder *AQueryBuilder,
                                     TvxQueryBuilderWorkArea *AWorkArea);
    ~TvxQueryBuilderDataSourceControl() override;
    // The box's own texts in the current language.
    void Localize();

    TvxDatasource *DataSource() const { return fDataSource; }
    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }
    TvxQueryBuilderWorkArea *WorkArea() const { return fWorkArea; }
    TvxQueryBuilderDatasourceFieldsList *FieldsList() const { return fFieldsList; }
    // The filter panel and the line of hidden fields are made when first
    // needed: nullptr before.
    QLineEdit *FilterEditor() const { return fFilterEditor; }
    TvxPanel *FilterPanel() const { return fFilterPanel; }
    TvxPanel *FieldsHiddenPanel() const { return fFieldsHiddenPanel; }
    QLabel *FieldsHiddenLabel() const { return fFieldsHiddenLabel; }
    QLabel *FieldsHiddenShowLabel() const { return fFieldsHiddenShowLabel; }
    QToolButton *CollapseExpandButton() const { return fCollapseExpandButton; }
    QToolButton *CollapseFilterButton() const { return fCollapseFilterButton; }
    // The linked-objects button and the bar that holds it are made when the
    // button is first shown: nullptr before.
    TvxPanel *LinkedObjectsToolbar() const { return fLinkedObjectsToolbar; }
    QToolButton *LinkedObjectsButton() const { return fLinkedObjectsButton; }
    bool IsDestroying() const;

    // The text of a field's row: its alternative name when the builder uses
    // them and it has one, else its name without quotes.
    QString FieldText(const TvxMetadataField *AField) const;

    // --- state kept by the box only
    bool Collapsed() override { return fCollapsed; }
    void SetCollapsed(bool AValue);
    void Collapse() override { SetCollapsed(true); }
    void Expand() { SetCollapsed(false); }
    QString Filter() const { return fFilter; }
    void SetFilter(const QString &AValue);
    bool FilterCollapsed() override { return fFilterCollapsed; }
    void SetFilterCollapsed(bool AValue) override;
    bool HideUnusedFields() override { return fHideUnusedFields; }
    void SetHideUnusedFields(bool AValue) override;
    int FieldsHiddenCount() const { return fFieldsHiddenCount; }
    void SetFieldsHiddenCount(int AValue);
    TvxMetadataField *GetFocusedField() override;
    void SetFocus() override;

    // --- the model's interfaces
    void RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner) override;
    void LoadFields(TvxBaseSQLContext *ASQLContext, TvxMetadataFieldsList *AFields) override;
    void SetCheckedFields(const QList<TvxMetadataField *> &AFields) override;
    QString GetCaption() override { return fCaption; }
    void SetCaption(const QString &ACaption) override;
    QRect GetFieldRect(const QString &AFieldName) override;
    void UpdateHeight() override;
    void TuneSize() override;
    QRect Geometry() override { return geometry(); }
    void SetGeometry(const QRect &ARect) override { SetBounds(ARect); }
    void SetIconIndex(int AIndex) override;
    void PostUpdateNaturalLinks() override;
    void SaveState(TvxQueryBuilderControlOwner *AOwner) override;
    void RestoreState(TvxQueryBuilderControlOwner *AOwner) override;

    // Every change of position or size goes through here: snapped to the
    // grid, kept right of and below the content origin.
    void SetBounds(const QRect &ARect);
    // The grid a position snaps to (0: none).
    int GridStep() const;
    // The height of the caption band and the width of the borders.
    int CaptionHeight() const;
    int BorderWidth() const;
    // The caption band, in the box's coordinates.
    QRect CaptionRect() const;
    QRect CloseButtonRect() const;
    // The box's icon for its data source's kind (null for none).
    QPixmap Icon() const;
    // The smallest height: the collapse button (or one row), the filter
    // strip, the filter panel when shown, caption and borders.
    void UpdateMinHeight();
    // Repaints the caption band and the borders (the selection frame).
    void UpdateFrame();
    // The datasource is selected in its union member.
    bool IsSelected() const;
    // Shows or hides the linked-objects button beside the box, as the
    // options say; hides the other boxes' buttons.
    void UpdateLinkedObjectsButton();
    // Fills the builder's menu with the linked objects and pops it up.
    void LinkedObjectsButtonClick();
    // Removes the data source unless the application refuses (the close
    // button and the Delete key end here).
    void Release();
    // Adds the box and every box on a chain of links from it to a selected
    // box to the selection.
    void SelectChainTo();

    // The client size the box last gave itself.
    QSize TunedSize() const { return QSize(fTunedWidth, fTunedHeight); }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void moveEvent(QMoveEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    enum THit { htClient, htCaption, htClose, htLeft, htRight, htTop, htBottom, htTopLeft, htTopRight,
                htBottomLeft, htBottomRight };
    THit HitTest(const QPoint &APos) const;
    void BoundsChanged(bool AReally);
    void ApplyFieldsListLook();
    int WidthByMode() const;
    int NonClientHeight() const;
    int OtherChildrenHeight() const;
    void MakeFilterPanel();
    void MakeLinkedObjectsToolbar();
    void MakeFieldsHiddenPanel();
    void UpdateHiddenFieldsPanel();
    void LayoutHiddenFieldsPanel();
    void UpdateFilterImages();
    void ReloadFields();
    void FieldsListOptionsUpdated(QObject *ASender);
    void FocusChanged(QWidget *AOld, QWidget *ANew);
    bool PressAllowed() const;
    void EndMoveLoop();

    TvxDatasource *fDataSource = nullptr;
    TvxQueryBuilder *fQueryBuilder = nullptr;
    TvxQueryBuilderWorkArea *fWorkArea = nullptr;
    TDataSourceControlStyleHook fStyleHook;
    QString fCaption;
    int fIconIndex = -1;
    TvxQueryBuilderDatasourceFieldsList *fFieldsList = nullptr;
    bool fCollapsed = false;
    QToolButton *fCollapseExpandButton = nullptr;
    // A child of the work area, made when first shown (the button set
    // with it: the button without the bar means the work area took it).
    QPointer<TvxPanel> fLinkedObjectsToolbar;
    QToolButton *fLinkedObjectsButton = nullptr;
    // The datasource's geometry when the box was made (all 0: a new one).
    QRect fStoredGeometry;
    int fTunedWidth = 0;
    int fTunedHeight = 0;
    int fOldLeft = 0;
    int fOldTop = 0;
    bool fNCLButtonDown = false;
    QString fFilter;
    bool fFilterCollapsed = true;
    QToolButton *fCollapseFilterButton = nullptr;
    TvxPanel *fFilterPanel = nullptr;
    QLineEdit *fFilterEditor = nullptr;
    QLabel *fFilterImage = nullptr;
    QLabel *fClearFilterImage = nullptr;
    bool fHideUnusedFields = false;
    int fFieldsHiddenCount = 0;
    TvxPanel *fFieldsHiddenPanel = nullptr;
    QLabel *fFieldsHiddenLabel = nullptr;
    QLabel *fFieldsHiddenShowLabel = nullptr;
    QString fFieldsHiddenText;
    // The move or size loop in progress.
    THit fDragHit = htClient;
    QPoint fDragStartGlobal;
    QRect fDragStartBounds;
    bool fDragging = false;
    bool fMovedInLoop = false;
    QMetaObject::Connection fFocusConnection;
};

// Brings the box's linked-objects button and then the box to the front and
// focuses its field list.
void FocusDatasourceControl(TvxQueryBuilderDataSourceControl *ABox);
