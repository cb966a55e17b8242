#pragma once
// The query-builder widget: the component a host puts on its form.
//
// It owns the non-visual core (TvxQueryBuilderCore: SQL, catalog, model,
// options, events) and installs the control factory through which the model
// creates its pages and the controls on them. The widget arranges its own
// parts: the query-structure tree on one side, the metadata tree on the
// other (each in a space panel with a splitter), and the page control of
// sub-query pages between them.
//
//     TvxQueryBuilder builder;
//     builder.Core()->SetSyntaxProvider(&provider);
//     builder.Core()->SetSQL(QStringLiteral("SELECT * FROM orders"));
//     builder.show(); // the child controls are made when first shown
//
// The child controls exist only while the widget has been shown (its
// "window" exists): CreateControls runs on the first show and
// DestroyControls when the widget goes. The view settings and option
// objects live on the core (Core()->SetSwapSidePanels(true), ...); the core
// asks the widget to re-apply them through its OnApplyViewEvent while the
// controls exist, and they take effect in CreateControls otherwise.

#include <QFont>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "model/vxQBOptionEnums.h"
#include "platform/Graphics.h"
#include "model/vxQueryBuilderCore.h"

class TvxPanel;
class TvxSplitter;
class TvxQueryBuilderPageControl;
class TvxTreeViewQueryStructure;
class TvxTreeViewMetadata;
class TvxQueryBuilderControlFactory;
class TvxSubQuery;
class TvxUnionSubQuery;
class TvxUnionSubQueryTabSheet;
class TvxSelectList;
class TvxSelectItem;
class TvxQueryBuilderSelectListControl;
class TvxMetadataObject;
class TvxAddObjectForm;

// Styles a tree panel or a union page's panel by the builder's BorderStyle:
// qbbs3D a single line, qbbsFlat a lowered bevel, qbbsUltraFlat a line in
// ABorderColor, qbbsNone nothing.
void ApplyPanelBorderStyle(TvxPanel *APanel, TvxBorderStyle AStyle, vxplatform::TColor ABorderColor);
// Gives the panel a plain margin of AWidth pixels inside its edges.
void SetPanelMargin(TvxPanel *APanel, int AWidth);

using TvxBuilderNotifyEvent = std::function<void(QObject *ASender)>;
// An error that reached an event handler of the widget: it never travels
// further through the event loop.
using TvxBuilderErrorEvent = std::function<void(QObject *ASender, const QString &AMessage)>;
class TvxQueryBuilder;
// A cell of the columns grid is about to take a text (ACol, ARow: the
// grid's own cell, the header row and fixed columns counted); the handler
// may change the new text or refuse the change.
using TvxGridCellChangingEvent =
    std::function<void(TvxQueryBuilder *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxSelectList *ASelectList,
                       TvxSelectItem *ASelectItem, TvxQueryBuilderSelectListControl *AGrid, int ACol, int ARow,
                       const QString &AOldValue, QString &ANewValue, bool &AAllow)>;
// A cell of the columns grid took a new text.
using TvxGridCellChangedEvent =
    std::function<void(TvxQueryBuilder *ASender, TvxUnionSubQuery *AUnionSubQuery, TvxSelectList *ASelectList,
                       TvxSelectItem *ASelectItem, TvxQueryBuilderSelectListControl *AGrid, int ACol, int ARow,
                       const QString &AOldValue, const QString &ANewValue)>;

class TvxQueryBuilder : public QWidget
{
    Q_OBJECT

public:
    explicit TvxQueryBuilder(QWidget *AParent = nullptr);
    ~TvxQueryBuilder() override;

    // The non-visual core: SQL, catalog, model, view settings, option
    // objects and the events that do not concern the widget's own controls.
    TvxQueryBuilderCore *Core() const { return fCore.get(); }
    TvxQuery *Query() const;
    TvxSubQuery *ActiveSubQuery() const;
    // The core's parameters and statistics of the query.
    TvxParametersList *Parameters() const { return fCore->Parameters(); }
    TvxQueryStatistics *QueryStatistics() const { return fCore->QueryStatistics(); }

    // --- child controls
    // Makes the child controls; nothing when they exist or while the widget
    // has not been shown yet.
    void CreateControls();
    void DestroyControls();
    bool IsControlsCreated() const { return fIsControlsCreated; }
    // Re-applies the view settings to the child controls (when they exist).
    void ApplyView();
    void ApplyStructureTreeView();
    void ApplyMetadataTreeView();
    // Creates, orders and removes the sub-query pages as
    // FilterTabsByActiveQueryPart asks.
    void UpdateSubQueryTabs();
    // The focus widget of the outermost window lies inside the builder.
    bool ContainsActiveControl() const;
    // The sides and the page control (nil while no controls exist).
    TvxPanel *StructureSpacePanel() const { return fStructureSpacePanel; }
    TvxPanel *StructurePanel() const { return fStructurePanel; }
    TvxTreeViewQueryStructure *StructureTree() const { return fStructureTree; }
    TvxSplitter *StructureSplitter() const { return fStructureSplitter; }
    TvxPanel *MetadataSpacePanel() const { return fMetadataSpacePanel; }
    TvxPanel *MetadataPanel() const { return fMetadataPanel; }
    TvxTreeViewMetadata *MetadataTree() const { return fMetadataTree; }
    TvxSplitter *MetadataSplitter() const { return fMetadataSplitter; }
    TvxQueryBuilderPageControl *Pages() const { return fPages; }
    // Scales the three fonts (unless the widget follows its parent's font)
    // and the select-list column widths by AM / AD.
    void ChangeScale(int AM, int AD);
    // Re-reads the language: layout direction, then the view.
    void LanguageChanged(QObject *ASender);
    // The about box.
    void About();

    // --- settings whose change does more than re-applying the view
    // (they are stored on the core)
    bool SubQueryTabsVisible() const;
    // Shows or hides the tab of every sub-query page (the pages stay).
    void SetSubQueryTabsVisible(bool AValue);
    bool UnionNavBarVisible() const;
    void SetUnionNavBarVisible(bool AValue);
    TvxQueryPart FilterTabsByActiveQueryPart() const;
    void SetFilterTabsByActiveQueryPart(TvxQueryPart AValue);

    // --- columns pane (the grid under the design pane of the active union member)
    // The active union page's, else the core's stored default.
    int ColumnsPaneHeight() const;
    void SetColumnsPaneHeight(int AValue);
    double ColumnsPaneRatio() const;
    void SetColumnsPaneRatio(double AValue);
    bool ColumnsPaneVisible() const;
    void SetColumnsPaneVisible(bool AValue);
    int DefColumnsPaneHeight() const;
    // Values below 60 become 0; once the controls exist, a value above the
    // widget's height becomes three quarters of that height.
    void SetDefColumnsPaneHeight(int AValue);

    // The fonts of the boxes, the grid and the trees as the widgets use them.
    QFont TableFont() const;
    QFont GridFont() const;
    QFont TreeFont() const;
    // The colour of the widget's ground.
    QColor Color() const { return palette().color(QPalette::Window); }

    // --- events
    TvxBuilderNotifyEvent OnBeforeCreateControls;
    TvxBuilderNotifyEvent OnAfterCreateControls;
    TvxBuilderNotifyEvent OnBeforeDestroyControls;
    TvxBuilderNotifyEvent OnAfterDestroyControls;
    // Errors caught in the widget's event handlers; without a handler they
    // go to the application's error handler.
    TvxBuilderErrorEvent OnError;
    // The columns grid's change protocol: a cell edit fires OnGridCellChanging,
    // and OnGridCellChanged once the row took a text that differs from the
    // cell's old one.
    TvxGridCellChangingEvent OnGridCellChanging;
    TvxGridCellChangedEvent OnGridCellChanged;
    // After the user resized a column of a columns grid (Sender: the grid).
    TvxBuilderNotifyEvent OnSelectListColumnWidthsChanged;
    // The caption and the hint of a metadata-tree node (ASender: the tree;
    // AMetadataObject: nil for a group node); the handler may change AText.
    std::function<void(QObject *ASender, TvxMetadataObject *AMetadataObject, QString &AText)>
        OnMetadataTreeNodeGetCaptionText;
    std::function<void(QObject *ASender, TvxMetadataObject *AMetadataObject, QString &AText)>
        OnMetadataTreeNodeGetHintText;

    // A datasource box was moved or resized.
    TvxBuilderNotifyEvent OnLayoutChanged;
    // Drags over and drops on a design pane that the pane does not take
    // itself; the sender is the active union member. AAccept starts true.
    std::function<void(QObject *ASender, QObject *ASource, int X, int Y, int AState, bool &AAccept)> OnDragOver;
    std::function<void(QObject *ASender, QObject *ASource, int X, int Y)> OnDragDrop;

    // --- services of the design pane and its boxes
    // The core's popup menu, as it stands, pops up at the screen point.
    void ShowPopupMenu(const QPoint &AGlobalPos);
    // The menu shown last, while it is open.
    QMenu *ShownPopupMenu() const { return fShownMenu; }
    void DoLayoutChanged();
    // AAccept: false unless OnDragOver is assigned and a sub-query is active
    // (then true, and the handler decides).
    void DoWorkAreaDragOver(QObject *ASource, int X, int Y, int AState, bool &AAccept);
    void DoWorkAreaDragDrop(QObject *ASource, int X, int Y);

    // Routes the exception being handled to OnError (call from a catch).
    void HandleException(std::exception_ptr AError);

    // --- the add-object dialog
    // Creates the dialog on first use (for the catalog, following
    // AddObjectFormOptions) and shows it: modally when ShowAsModal, else
    // modeless. The core's ShowAddObjectForm (the design pane's "Add
    // Object" item) comes here.
    void ShowAddObjectForm();
    // The dialog, once made (nil before the first showing and after
    // DestroyControls).
    TvxAddObjectForm *AddObjectForm() const { return fAddObjectForm; }

protected:
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    friend class TvxQueryBuilderControlFactory;

    void StructurePanelResized();
    void MetadataPanelResized();
    void ApplySideTreeView(bool AMetadata);
    void ApplyColor();
    TvxUnionSubQueryTabSheet *ActiveUnionPage() const;
    void ApplyViewRequested(QObject *ASender);
    void ActiveQueryChanged(QObject *ASender);
    void CoreSqlUpdated(QObject *ASender);
    void ProcessDeferredCalls();
    void CreateAddObjectForm();
    void FreeAddObjectForm();
    // The widget follows its parent's font (no font of its own was set).
    bool ParentFont() const;

    std::unique_ptr<TvxQueryBuilderCore> fCore;
    std::unique_ptr<TvxQueryBuilderControlFactory> fControlFactory;
    bool fIsControlsCreated = false;
    bool fDestroying = false;
    TvxAddObjectForm *fAddObjectForm = nullptr;
    // The core's colour was replaced by the theme's container colour.
    bool fStandardColor = false;
    bool fDeferredEventPosted = false;
    // The sides are being re-applied: their resizes are not the user's.
    bool fSideResizing = false;
    // The filter the pages were last arranged for.
    TvxQueryPart fAppliedTabsFilter = vxqpQuery;
    // The default columns-pane height the widget last saw on the core.
    int fSeenDefColumnsPaneHeight = 0;

    QPointer<QMenu> fShownMenu;
    TvxQueryBuilderPageControl *fPages = nullptr;
    TvxPanel *fStructureSpacePanel = nullptr;
    TvxPanel *fStructurePanel = nullptr;
    TvxTreeViewQueryStructure *fStructureTree = nullptr;
    TvxSplitter *fStructureSplitter = nullptr;
    TvxPanel *fMetadataSpacePanel = nullptr;
    TvxPanel *fMetadataPanel = nullptr;
    TvxTreeViewMetadata *fMetadataTree = nullptr;
    TvxSplitter *fMetadataSplitter = nullptr;
};

// Shows the builder's popup menu (the core's menu model) at a global point,
// as a menu of AParent that frees itself when it closes.
class QMenu;
class TvxPopupMenu;
QMenu *vxShowBuilderPopupMenu(QWidget *AParent, TvxPopupMenu *AMenu, const QPoint &AGlobalPos);

// The widget font of a font value, and back.
QFont vxQFont(const vxplatform::TFont &AFont);
vxplatform::TFont vxTFont(const QFont &AFont);
