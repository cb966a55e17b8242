#pragma once
// The expression editor's dialog: on the left the query-objects and catalog
// trees on two pages under a search-or-filter row, a row of operator buttons
// that wraps, and the functions tree under its own search-or-filter row; on
// the right the hosted SQL editor; OK, Cancel and a settings button below.
//
// The view holds no logic beyond layout, drawing, hints and drag rules: the
// controller (vxExpressionEditorController.h) sets its events and fills its
// trees. Every tree item carries what it stands for in its data roles (see
// TvxExpressionNodeKind); the functions tree's items carry copies of their
// template's texts, so that no item points into a list that is rebuilt when
// the dialect changes.
//
// Texts come from the "TextEditor" section (keys "eev..."), and are set
// again when the language changes.

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TvxSqlTextEditor;

// What a tree item stands for.
enum TvxExpressionNodeKind {
    enkNone,           // "Fields not loaded"
    enkFunction,       // a function or template (texts in the item)
    enkMetadataObject, // TvxMetadataObject *
    enkMetadataField,  // TvxMetadataField *
    enkDatasource      // TvxDatasource *
};

// The data of a functions-tree item, as the controller hands it over.
struct TNodeData
{
    QString Text;
    QString Tooltip;
    // The template's text to insert (may hold "%CURSOR%").
    QString Template;
    int ImageIndex = -1;
};

// Item roles.
namespace vxExpressionNode {
constexpr int KindRole = Qt::UserRole;
constexpr int ObjectRole = Qt::UserRole + 1;   // quintptr
constexpr int TemplateRole = Qt::UserRole + 2; // QString
constexpr int ImageRole = Qt::UserRole + 3;    // int

TvxExpressionNodeKind Kind(const QTreeWidgetItem *AItem);
template <typename T>
T *Object(const QTreeWidgetItem *AItem)
{
    return AItem ? reinterpret_cast<T *>(AItem->data(0, ObjectRole).value<quintptr>()) : nullptr;
}
// An item with that text, kind, object and image (0 field, 1 table, 2 view,
// 3 procedure, 4 synonym, 5 function; -1 none).
QTreeWidgetItem *Make(const QString &AText, TvxExpressionNodeKind AKind, const void *AObject, int AImageIndex);
} // namespace vxExpressionNode

// The trees of the dialog: hints stay 10 seconds; a drag starts only from an
// item AllowDrag accepts and carries the private type of DragMimeType.
class THintedTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit THintedTreeView(QWidget *AParent = nullptr);

    static QString DragMimeType();
    std::function<bool(QTreeWidgetItem *AItem)> AllowDrag;
    // Shows the item's tool tip at once when the mouse comes onto it (the
    // functions tree).
    bool HintsOnMouseMove = false;
    std::function<void(QKeyEvent *AEvent)> OnKeyDown;
    std::function<void(QMouseEvent *AEvent)> OnMouseUp;
    // The item hinted last.
    QTreeWidgetItem *HintedItem() const { return fPrevNode; }

protected:
    bool event(QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void startDrag(Qt::DropActions ASupportedActions) override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &AItems) const override;

private:
    QTreeWidgetItem *fPrevNode = nullptr;
};

// A context-menu item with the text it inserts.
class TvxMenuItemExt : public QAction
{
    Q_OBJECT

public:
    TvxMenuItemExt(const QString &ACaption, const QString &AText, QObject *AParent);
    QString Text;
};

// Draws a tree's items, then inverts every occurrence of the filter text in
// the item's text (ignoring case); AOnlyWithData skips items that stand for
// nothing ("Fields not loaded").
class TvxExpressionTreeDelegate : public QStyledItemDelegate
{
public:
    TvxExpressionTreeDelegate(QObject *AParent, std::function<QString()> AFilterText, bool AOnlyWithData);
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    // The rectangles inverted for that item text, left edge at 0.
    static QList<QRect> HighlightRects(const QFontMetrics &AMetrics, const QString &AText, const QString &AFilter,
                                       int AHeight);

private:
    std::function<QString()> fFilterText;
    bool fOnlyWithData;
};

class TfrmExpressionEditorView : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmExpressionEditorView(QWidget *AParent = nullptr);
    ~TfrmExpressionEditorView() override;

    // --- events the controller sets
    std::function<void()> SelectedTabChanged;
    std::function<void()> SettingsButtonClick;
    std::function<void()> FilterObjectsChanged;
    std::function<void()> FilterFunctionsChanged;
    std::function<void()> FilterTextForObjectsChanged;
    std::function<void()> FilterTextForFunctionsChanged;
    std::function<void(QKeyEvent *AEvent)> FilterForObjectsKeyDown;
    std::function<void(QKeyEvent *AEvent)> FilterForFunctionsKeyDown;
    std::function<void(QToolButton *ASender)> OperatorButtonClick;
    std::function<void()> SplitterMouseUp;
    std::function<void()> CancelButtonClick;
    // Key preview: called first for every key pressed in the dialog; true
    // when the key was handled.
    std::function<bool(QKeyEvent *AEvent)> FormKeyDown;
    std::function<void()> FormShow;

    // --- state
    int SelectedTabIndex() const;
    void SetSelectedTabIndex(int AValue);
    bool FilterObjects() const;
    bool FilterFunctions() const;
    QString FilterTextForObjects() const;
    QString FilterTextForFunctions() const;
    bool ShowSettingsButton() const;
    void SetShowSettingsButton(bool AValue);
    int SplitterPosition() const;
    void SetSplitterPosition(int AValue);
    bool LeftPaneVisible() const { return fLeftPaneVisible; }
    void SetLeftPaneVisible(bool AValue);
    bool IsMetadataEmpty() const;
    bool IsMetadataPageInactive() const { return fIsMetadataPageInactive; }
    // The metadata page shows "Metadata loading..." with its Cancel button
    // in place of the tree.
    void SetCancelPanelVisible(bool AValue);
    bool CancelPanelVisible() const;

    THintedTreeView *ObjectsTree() const { return treeObjects; }
    THintedTreeView *QueryObjectsTree() const { return treeQueryObjects; }
    THintedTreeView *FunctionsTree() const { return treeFunctions; }
    QLineEdit *FilterForObjectsEdit() const { return tbFilterForObjects; }
    QLineEdit *FilterForFunctionsEdit() const { return tbFilterForFunctions; }
    QToolButton *FilterObjectsButton() const { return cbFilterObjects; }
    QToolButton *FilterFunctionsButton() const { return cbFilterFunctions; }
    QToolButton *SettingsButton() const { return buttonSettings; }
    QPushButton *CancelLoadButton() const { return cancelButton; }
    QPushButton *OkButton() const { return btnOk; }
    QPushButton *CancelButton() const { return btnCancel; }
    QWidget *OperatorsPanel() const { return pnlOperators; }
    QWidget *ObjectsPanel() const { return pnlObjects; }
    QWidget *LeftPane() const { return TableLayoutPanel; }
    QList<QToolButton *> OperatorButtons() const { return fOperatorButtons; }

    // --- operations
    // The hosted editor; it fills the right side.
    void AddTextEditor(TvxSqlTextEditor *AEditor);
    TvxSqlTextEditor *TextEditor() const { return FTextEditor; }
    bool IsSuggestionVisible() const;
    // One root item per entry, sorted by text.
    void FillFunctionsTree(const QList<TNodeData> &AItems);
    // One 23 x 23 button per operator (wider when its text needs it).
    void FillOperators(const QStringList &AOperators);
    // Flows the operator buttons into rows as wide as the pane.
    void RearrangeOperators();
    // The objects panel takes half of the left pane's height.
    void FormResize();
    void ScrollTreeToTop(QTreeWidget *ATree);
    // The item above or below in the shown order (expanded items only).
    static QTreeWidgetItem *GetPrevVisibleNode(QTreeWidgetItem *AItem);
    static QTreeWidgetItem *GetNextVisibleNode(QTreeWidgetItem *AItem);
    static QIcon ImageFor(int AImageIndex);
    // Every text again from the current language.
    void Localize(QObject *ASender = nullptr);

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    bool fIsMetadataPageInactive = true;
    bool fLeftPaneVisible = true;
    QPointer<TvxSqlTextEditor> FTextEditor;
    QWidget *mainPanel = nullptr;
    QWidget *Panel1 = nullptr;
    QSplitter *Splitter = nullptr;
    QWidget *TableLayoutPanel = nullptr;
    QWidget *pnlObjects = nullptr;
    QWidget *pnlFunctions = nullptr;
    QToolButton *PictureBox2 = nullptr;
    QLineEdit *tbFilterForFunctions = nullptr;
    QToolButton *cbFilterFunctions = nullptr;
    QWidget *pnlOperators = nullptr;
    QToolButton *PictureBox1 = nullptr;
    QLineEdit *tbFilterForObjects = nullptr;
    QToolButton *cbFilterObjects = nullptr;
    THintedTreeView *treeFunctions = nullptr;
    QTabWidget *tabControl = nullptr;
    QWidget *pageQueryObjects = nullptr;
    QWidget *pageMetadata = nullptr;
    QStackedWidget *metadataStack = nullptr;
    THintedTreeView *treeQueryObjects = nullptr;
    THintedTreeView *treeObjects = nullptr;
    QWidget *cancelPanel = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *cancelLabel = nullptr;
    QToolButton *buttonSettings = nullptr;
    QList<QToolButton *> fOperatorButtons;
    bool fSettingsButtonVisible = true;
};
