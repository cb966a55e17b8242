/*
 * Builds the dialog in which an expression is edited: object and function trees with filter boxes
 * and a row of operator buttons on the left, and on the right a panel for the editor that
 * AddTextEditor receives. It holds no expression logic: clicks, filter changes, tab changes and
 * keys go to handler members, called through vxGuardEvent when they are set. Tree items carry
 * their kind, object, image and template in data roles, which the drag checks and the filter
 * marking read. The constructor creates the widgets first, then connects the signals, and sets
 * texts and size last. Keys pressed in the watched controls pass through eventFilter before the
 * controls get them.
 */
#include "editor/widgets/vxExpressionEditorView.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "editor/vxTextHelpers.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "editor/widgets/vxSuggestionWindow.h"
#include "model/vxQueryBuilderOptions.h"
#include "widgets/vxDialogSizing.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

namespace {

// The three glyphs of the dialog's own buttons, drawn at any scale.
void RegisterGlyphs()
{
    // A function-local static is initialized once per process, so the constructor and ImageFor can
    // both call this function freely and the glyphs are registered on the first call only.
    static const bool registered = [] {
        RegisterBitmapResource(QStringLiteral("EXPRESSIONEDITOR_SEARCH"), QSize(16, 16),
                               [](QPainter &APainter, const QRect &ARect) {
                                   APainter.setRenderHint(QPainter::Antialiasing);
                                   // One unit of a 16 by 16 drawing grid. In a rectangle 32 pixels
                                   // wide u is 2, so the lens, 8 units across from unit 2, covers
                                   // pixels 4 to 20. Every coordinate and pen width is multiplied
                                   // by u, which keeps the proportions at any scale.
                                   const qreal u = ARect.width() / 16.0;
                                   const QPointF o = ARect.topLeft();
                                   APainter.setPen(QPen(QColor(40, 70, 120), 1.6 * u));
                                   APainter.setBrush(QColor(210, 230, 250));
                                   APainter.drawEllipse(QRectF(o + QPointF(2 * u, 2 * u), QSizeF(8 * u, 8 * u)));
                                   APainter.setPen(QPen(QColor(40, 70, 120), 2.4 * u, Qt::SolidLine, Qt::RoundCap));
                                   APainter.drawLine(o + QPointF(9.5 * u, 9.5 * u), o + QPointF(14 * u, 14 * u));
                               });
        RegisterBitmapResource(QStringLiteral("EXPRESSIONEDITOR_FILTER"), QSize(16, 16),
                               [](QPainter &APainter, const QRect &ARect) {
                                   APainter.setRenderHint(QPainter::Antialiasing);
                                   const qreal u = ARect.width() / 16.0;
                                   const QPointF o = ARect.topLeft();
                                   // Six points, closed by drawPolygon: the wide rim at 3 units,
                                   // the neck at 8.5 units, and a spout whose lower edge slants
                                   // from 13.5 up to 12 units.
                                   QPolygonF funnel;
                                   funnel << o + QPointF(2 * u, 3 * u) << o + QPointF(14 * u, 3 * u)
                                          << o + QPointF(9.5 * u, 8.5 * u) << o + QPointF(9.5 * u, 13.5 * u)
                                          << o + QPointF(6.5 * u, 12 * u) << o + QPointF(6.5 * u, 8.5 * u);
                                   APainter.setPen(QPen(QColor(60, 60, 60), 1.2 * u));
                                   APainter.setBrush(QColor(120, 160, 220));
                                   APainter.drawPolygon(funnel);
                               });
        RegisterBitmapResource(QStringLiteral("EXPRESSIONEDITOR_SETTINGS"), QSize(16, 16),
                               [](QPainter &APainter, const QRect &ARect) {
                                   APainter.setRenderHint(QPainter::Antialiasing);
                                   const qreal u = ARect.width() / 16.0;
                                   const QPointF c = QRectF(ARect).center();
                                   APainter.setPen(QPen(QColor(80, 80, 80), 2.6 * u, Qt::SolidLine, Qt::RoundCap));
                                   // Eight teeth, 45 degrees apart. Each is the same vertical
                                   // stroke, drawn after the origin is moved to the centre and
                                   // turned; save and restore keep one turn from adding to the
                                   // next.
                                   for (int i = 0; i < 8; ++i) {
                                       APainter.save();
                                       APainter.translate(c);
                                       APainter.rotate(45.0 * i);
                                       APainter.drawLine(QPointF(0, -4.2 * u), QPointF(0, -6.6 * u));
                                       APainter.restore();
                                   }
                                   // The disc comes after the teeth because its radius of 4.6
                                   // units covers their inner ends at 4.2. The white circle then
                                   // forms the hole, so this order matters.
                                   APainter.setPen(QPen(QColor(80, 80, 80), 1.2 * u));
                                   APainter.setBrush(QColor(190, 190, 190));
                                   APainter.drawEllipse(c, 4.6 * u, 4.6 * u);
                                   APainter.setBrush(Qt::white);
                                   APainter.drawEllipse(c, 1.8 * u, 1.8 * u);
                               });
        return true;
    }();
    (void)registered;
}

QToolButton *MakeGlyphButton(QWidget *AParent, const QString &AName, const QString &AResource)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setIcon(vxBitmapIcon(AResource));
    button->setIconSize(QSize(ScaleByDPI(16), ScaleByDPI(16)));
    button->setAutoRaise(true);
    const int side = ScaleByDPI(23);
    // The button is a square of 23 scaled pixels, but grows where the style's size hint asks for
    // more, so the icon and frame are not cut off.
    button->setFixedSize(qMax(side, button->sizeHint().width()), qMax(side, button->sizeHint().height()));
    return button;
}

} // namespace

// --- item data -------------------------------------------------------------------------------

TvxExpressionNodeKind vxExpressionNode::Kind(const QTreeWidgetItem *AItem)
{
    // A null item counts as enkNone, so callers can pass on the result of an item lookup without
    // checking it first.
    return AItem ? TvxExpressionNodeKind(AItem->data(0, KindRole).toInt()) : enkNone;
}

QTreeWidgetItem *vxExpressionNode::Make(const QString &AText, TvxExpressionNodeKind AKind, const void *AObject,
                                        int AImageIndex)
{
    auto *item = new QTreeWidgetItem(QStringList{AText});
    item->setData(0, KindRole, int(AKind));
    // Only the address is stored, as a number. The item neither owns the object nor keeps it
    // alive, so code that turns the number back into a pointer must know that the object still
    // exists.
    item->setData(0, ObjectRole, QVariant::fromValue(quintptr(AObject)));
    item->setData(0, ImageRole, AImageIndex);
    // A negative index means no picture: the index is still stored under ImageRole, but the item
    // gets no icon.
    if (AImageIndex >= 0)
        item->setIcon(0, TfrmExpressionEditorView::ImageFor(AImageIndex));
    return item;
}

// --- tree ------------------------------------------------------------------------------------

THintedTreeView::THintedTreeView(QWidget *AParent) : QTreeWidget(AParent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Without tracking, move events arrive only while a button is held, and the hints in
    // mouseMoveEvent are shown only when none is.
    setMouseTracking(true);
    setIconSize(QSize(ScaleByDPI(16), ScaleByDPI(16)));
}

QString THintedTreeView::DragMimeType()
{
    return QStringLiteral("application/x-vxqb-expression-node");
}

bool THintedTreeView::event(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        // Hints stay ten seconds.
        auto *help = static_cast<QHelpEvent *>(AEvent);
        // itemAt expects viewport coordinates, so the global position is mapped to the viewport
        // instead of using a position relative to the tree's frame.
        QTreeWidgetItem *item = itemAt(viewport()->mapFromGlobal(help->globalPos()));
        const QString tip = item ? item->toolTip(0) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, QRect(), 10000);
        return true;
    }
    return QTreeWidget::event(AEvent);
}

void THintedTreeView::keyPressEvent(QKeyEvent *AEvent)
{
    if (OnKeyDown) {
        // Key events arrive marked as accepted. Clearing the mark first makes an accept() in the
        // handler the sign that it used the key; the tree's own key handling is then skipped, and
        // otherwise it runs as usual.
        AEvent->setAccepted(false);
        vxGuardEvent([&] { OnKeyDown(AEvent); });
        if (AEvent->isAccepted())
            return;
    }
    QTreeWidget::keyPressEvent(AEvent);
}

void THintedTreeView::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (HintsOnMouseMove && AEvent->buttons() == Qt::NoButton && AEvent->modifiers() == Qt::NoModifier) {
        QTreeWidgetItem *item = itemAt(AEvent->position().toPoint());
        // fPrevNode is the item hinted last, so moving about inside one item does not show its
        // hint again. Items without a tip leave it unchanged: going from A over such an item and
        // back to A shows nothing new, while passing over another item with a tip does.
        if (item && item != fPrevNode && !item->toolTip(0).isEmpty()) {
            fPrevNode = item;
            QToolTip::showText(AEvent->globalPosition().toPoint(), item->toolTip(0), this, QRect(), 10000);
        }
    }
    QTreeWidget::mouseMoveEvent(AEvent);
}

void THintedTreeView::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // The tree finishes its own release handling first, so OnMouseUp sees the state that results
    // from it.
    QTreeWidget::mouseReleaseEvent(AEvent);
    if (OnMouseUp)
        vxGuardEvent([&] { OnMouseUp(AEvent); });
}

void THintedTreeView::startDrag(Qt::DropActions ASupportedActions)
{
    // The current item decides, as it is also the one a drop inserts. With AllowDrag unset any
    // item may be dragged; a refusal returns before the base class starts the drag, so no mime
    // data is built.
    QTreeWidgetItem *item = currentItem();
    if (!item || (AllowDrag && !AllowDrag(item)))
        return;
    QTreeWidget::startDrag(ASupportedActions);
}

QMimeData *THintedTreeView::mimeData(const QList<QTreeWidgetItem *> &AItems) const
{
    auto *data = new QMimeData;
    // The tree the drag comes from: the drop inserts its current item.
    data->setData(DragMimeType(), QByteArray::number(quintptr(this)));
    // The caption goes along as plain text next to the tree's address, which has a meaning only
    // inside this process and while the tree exists.
    if (!AItems.isEmpty())
        data->setText(AItems.first()->text(0));
    return data;
}

TvxMenuItemExt::TvxMenuItemExt(const QString &ACaption, const QString &AText, QObject *AParent)
    : QAction(ACaption, AParent), Text(AText)
{
}

// --- drawing ---------------------------------------------------------------------------------

TvxExpressionTreeDelegate::TvxExpressionTreeDelegate(QObject *AParent, std::function<QString()> AFilterText,
                                                     bool AOnlyWithData)
    : QStyledItemDelegate(AParent), fFilterText(std::move(AFilterText)), fOnlyWithData(AOnlyWithData)
{
}

// Returns one rectangle for each match of the filter, ignoring case, relative to the start of the
// text. For "Customers" and the filter "to" the match is at 3: the rectangle starts after the
// width of "Cus" and is as wide as "to". A height of 20 gives a top of 1 and a height of 18, one
// pixel free above and below.
QList<QRect> TvxExpressionTreeDelegate::HighlightRects(const QFontMetrics &AMetrics, const QString &AText,
                                                       const QString &AFilter, int AHeight)
{
    QList<QRect> rects;
    // This return is also what lets the loop below end: an empty filter is found at every position
    // and would move the search on by 0 characters.
    if (AFilter.isEmpty())
        return rects;
    const QString text = AText.toUpper();
    const QString filter = AFilter.toUpper();
    qsizetype at = text.indexOf(filter);
    while (at >= 0) {
        const int left = AMetrics.horizontalAdvance(AText.left(at));
        const int width = AMetrics.horizontalAdvance(AText.mid(at, filter.size()));
        rects << QRect(left, 1, width, qMax(0, AHeight - 2));
        // The search goes on behind the match, so matches never overlap: "aaa" with the filter
        // "aa" gives a single rectangle.
        at = text.indexOf(filter, at + filter.size());
    }
    return rects;
}

void TvxExpressionTreeDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                      const QModelIndex &AIndex) const
{
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    const QString filter = fFilterText ? fFilterText() : QString();
    if (filter.isEmpty())
        return;
    // Trees created with fOnlyWithData leave nodes of kind enkNone unmarked, even when their
    // caption contains the filter text.
    if (fOnlyWithData && AIndex.data(vxExpressionNode::KindRole).toInt() == enkNone)
        return;
    QStyleOptionViewItem option = AOption;
    // Fills the copied option with the index's text, font and icon. Without it the style could not
    // tell where the text starts beside the icon, and option.text would not hold the caption to
    // search.
    initStyleOption(&option, AIndex);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    // The text starts after the style's text margin.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    APainter->save();
    // XOR with white inverts the pixels already there: black text on white becomes white on black.
    // The item must therefore be painted before this, which the base call at the top does.
    APainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (const QRect &r : HighlightRects(option.fontMetrics, option.text, filter, textRect.height()))
        APainter->fillRect(r.translated(textRect.left() + margin, textRect.top()), Qt::white);
    APainter->restore();
}

// --- view ------------------------------------------------------------------------------------

TfrmExpressionEditorView::TfrmExpressionEditorView(QWidget *AParent) : QDialog(AParent)
{
    // Has to come before the first MakeGlyphButton call, which looks the glyphs up by name.
    RegisterGlyphs();
    setObjectName(QStringLiteral("frmExpressionEditorView"));
    setSizeGripEnabled(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    mainPanel = new QWidget(this);
    mainPanel->setObjectName(QStringLiteral("mainPanel"));
    outer->addWidget(mainPanel);
    auto *mainLayout = new QVBoxLayout(mainPanel);
    const int five = ScaleByDPI(5);
    mainLayout->setContentsMargins(five, five, five, five);

    Splitter = new QSplitter(Qt::Horizontal, mainPanel);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(ScaleByDPI(4));
    Splitter->setChildrenCollapsible(false);
    mainLayout->addWidget(Splitter, 1);

    // Left pane: objects, operators, functions.
    TableLayoutPanel = new QWidget(Splitter);
    TableLayoutPanel->setObjectName(QStringLiteral("TableLayoutPanel"));
    // Watched for Resize: eventFilter then splits the pane's height anew and wraps the operator
    // buttons to the new width.
    TableLayoutPanel->installEventFilter(this);
    auto *left = new QVBoxLayout(TableLayoutPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(ScaleByDPI(1));

    // Builds one row of search picture, filter box and filter toggle. The three pointers are taken
    // by reference, so the call sets the view's members. The returned layout has no parent yet;
    // addLayout takes it over.
    const auto filterRow = [this](QWidget *APanel, QToolButton *&ASearch, QLineEdit *&AEdit, QToolButton *&AToggle,
                                  const QString &ASuffix) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(ScaleByDPI(1));
        ASearch =
            MakeGlyphButton(APanel, QStringLiteral("PictureBox") + ASuffix, QStringLiteral("EXPRESSIONEDITOR_SEARCH"));
        ASearch->setFocusPolicy(Qt::NoFocus);
        AEdit = new QLineEdit(APanel);
        AEdit->setObjectName(QStringLiteral("tbFilterFor") + ASuffix);
        AEdit->installEventFilter(this);
        AToggle =
            MakeGlyphButton(APanel, QStringLiteral("cbFilter") + ASuffix, QStringLiteral("EXPRESSIONEDITOR_FILTER"));
        AToggle->setCheckable(true);
        row->addWidget(ASearch);
        row->addWidget(AEdit, 1);
        row->addWidget(AToggle);
        return row;
    };

    pnlObjects = new QWidget(TableLayoutPanel);
    pnlObjects->setObjectName(QStringLiteral("pnlObjects"));
    auto *objects = new QVBoxLayout(pnlObjects);
    objects->setContentsMargins(0, 0, 0, 0);
    objects->setSpacing(ScaleByDPI(1));
    objects->addLayout(
        filterRow(pnlObjects, PictureBox1, tbFilterForObjects, cbFilterObjects, QStringLiteral("Objects")));
    tabControl = new QTabWidget(pnlObjects);
    tabControl->setObjectName(QStringLiteral("tabControl"));
    // Both page captions show whole: the pane is at least as wide as they are.
    tabControl->setUsesScrollButtons(false);
    tabControl->setElideMode(Qt::ElideNone);
    objects->addWidget(tabControl, 1);
    // Created without a parent, as addTab gives the page to the tab widget. The order of the
    // addTab calls fixes the indexes: 0 is the query objects, 1 the metadata. Localize and the
    // currentChanged handler rely on them.
    pageQueryObjects = new QWidget;
    pageQueryObjects->setObjectName(QStringLiteral("pageQueryObjects"));
    auto *queryPage = new QVBoxLayout(pageQueryObjects);
    queryPage->setContentsMargins(0, 0, 0, 0);
    treeQueryObjects = new THintedTreeView(pageQueryObjects);
    treeQueryObjects->setObjectName(QStringLiteral("treeQueryObjects"));
    // Sorting stays on, so items added later are placed by caption too. The header is hidden,
    // which leaves the user no way to click another order.
    treeQueryObjects->setSortingEnabled(true);
    treeQueryObjects->sortByColumn(0, Qt::AscendingOrder);
    queryPage->addWidget(treeQueryObjects);
    tabControl->addTab(pageQueryObjects, QString());

    pageMetadata = new QWidget;
    pageMetadata->setObjectName(QStringLiteral("pageMetadata"));
    auto *metadataPage = new QVBoxLayout(pageMetadata);
    metadataPage->setContentsMargins(0, 0, 0, 0);
    // The tree and the cancel panel share one place. SetCancelPanelVisible chooses which of them
    // shows, and the tree keeps its items while it is covered.
    metadataStack = new QStackedWidget(pageMetadata);
    metadataPage->addWidget(metadataStack);
    treeObjects = new THintedTreeView(metadataStack);
    treeObjects->setObjectName(QStringLiteral("treeObjects"));
    treeObjects->setSortingEnabled(true);
    treeObjects->sortByColumn(0, Qt::AscendingOrder);
    metadataStack->addWidget(treeObjects);
    cancelPanel = new QWidget(metadataStack);
    cancelPanel->setObjectName(QStringLiteral("cancelPanel"));
    auto *cancelLayout = new QVBoxLayout(cancelPanel);
    cancelLayout->addStretch(1);
    cancelLabel = new QLabel(cancelPanel);
    cancelLabel->setObjectName(QStringLiteral("cancelLabel"));
    cancelLabel->setAlignment(Qt::AlignCenter);
    cancelLayout->addWidget(cancelLabel, 0, Qt::AlignHCenter);
    cancelButton = new QPushButton(cancelPanel);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    cancelLayout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    cancelLayout->addStretch(1);
    metadataStack->addWidget(cancelPanel);
    metadataStack->setCurrentWidget(treeObjects);
    tabControl->addTab(pageMetadata, QString());
    left->addWidget(pnlObjects, 1);

    pnlOperators = new QWidget(TableLayoutPanel);
    pnlOperators->setObjectName(QStringLiteral("pnlOperators"));
    // One row of buttons to begin with; RearrangeOperators sets the height again when the buttons
    // need more rows.
    pnlOperators->setFixedHeight(ScaleByDPI(23));
    pnlOperators->installEventFilter(this);
    left->addWidget(pnlOperators);

    pnlFunctions = new QWidget(TableLayoutPanel);
    pnlFunctions->setObjectName(QStringLiteral("pnlFunctions"));
    auto *functions = new QVBoxLayout(pnlFunctions);
    functions->setContentsMargins(0, 0, 0, 0);
    functions->setSpacing(ScaleByDPI(1));
    functions->addLayout(
        filterRow(pnlFunctions, PictureBox2, tbFilterForFunctions, cbFilterFunctions, QStringLiteral("Functions")));
    treeFunctions = new THintedTreeView(pnlFunctions);
    treeFunctions->setObjectName(QStringLiteral("treeFunctions"));
    treeFunctions->setRootIsDecorated(false);
    treeFunctions->setSortingEnabled(true);
    treeFunctions->sortByColumn(0, Qt::AscendingOrder);
    treeFunctions->HintsOnMouseMove = true;
    functions->addWidget(treeFunctions, 1);
    left->addWidget(pnlFunctions, 1);

    // Lets eventFilter offer the trees' key presses to FormKeyDown before the trees act on them.
    for (QWidget *tree : {static_cast<QWidget *>(treeFunctions), static_cast<QWidget *>(treeObjects),
                          static_cast<QWidget *>(treeQueryObjects)})
        tree->installEventFilter(this);

    // Drawing with the filter text marked; drags only from nodes that insert something.
    treeFunctions->setItemDelegate(new TvxExpressionTreeDelegate(
        treeFunctions, [this] { return tbFilterForFunctions->text(); }, false));
    // The delegate asks for the filter text through the lambda at each paint and keeps no copy, so
    // after a change it is enough to repaint the viewport. Both object trees read the same box.
    // The tree is passed as the parent because setItemDelegate does not take ownership.
    treeObjects->setItemDelegate(new TvxExpressionTreeDelegate(
        treeObjects, [this] { return tbFilterForObjects->text(); }, true));
    treeQueryObjects->setItemDelegate(new TvxExpressionTreeDelegate(
        treeQueryObjects, [this] { return tbFilterForObjects->text(); }, true));
    treeFunctions->AllowDrag = [](QTreeWidgetItem *AItem) {
        return vxExpressionNode::Kind(AItem) == enkFunction;
    };
    const auto objectDrag = [](QTreeWidgetItem *AItem) {
        const TvxExpressionNodeKind kind = vxExpressionNode::Kind(AItem);
        return kind == enkMetadataObject || kind == enkMetadataField || kind == enkDatasource;
    };
    treeObjects->AllowDrag = objectDrag;
    treeQueryObjects->AllowDrag = objectDrag;

    // Right side: the editor.
    Panel1 = new QWidget(Splitter);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *editorLayout = new QVBoxLayout(Panel1);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    // With factors 0 and 1, extra width from enlarging the dialog goes to the editor while the
    // left pane keeps its size.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({ScaleByDPI(217), ScaleByDPI(450)});

    // Bottom row.
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(ScaleByDPI(3), ScaleByDPI(5), ScaleByDPI(3), ScaleByDPI(3));
    buttonSettings =
        MakeGlyphButton(mainPanel, QStringLiteral("buttonSettings"), QStringLiteral("EXPRESSIONEDITOR_SETTINGS"));
    bottom->addWidget(buttonSettings);
    bottom->addStretch(1);
    btnOk = new QPushButton(mainPanel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(mainPanel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    for (QPushButton *button : {btnOk, btnCancel}) {
        button->setMinimumSize(ScaleByDPI(75), ScaleByDPI(23));
        bottom->addWidget(button);
    }
    mainLayout->addLayout(bottom);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonSettings, &QToolButton::clicked, this, [this] {
        if (SettingsButtonClick)
            vxGuardEvent(SettingsButtonClick);
    });
    // clicked reports only the user's clicks, so setting the toggle from code with setChecked does
    // not call the handler. The textChanged signals of the filter boxes differ: they also fire
    // when code sets the text.
    connect(cbFilterObjects, &QToolButton::clicked, this, [this] {
        treeObjects->viewport()->update();
        treeQueryObjects->viewport()->update();
        if (FilterObjectsChanged)
            vxGuardEvent(FilterObjectsChanged);
    });
    connect(cbFilterFunctions, &QToolButton::clicked, this, [this] {
        if (FilterFunctionsChanged)
            vxGuardEvent(FilterFunctionsChanged);
    });
    connect(tbFilterForObjects, &QLineEdit::textChanged, this, [this] {
        treeObjects->viewport()->update();
        treeQueryObjects->viewport()->update();
        if (FilterTextForObjectsChanged)
            vxGuardEvent(FilterTextForObjectsChanged);
    });
    connect(tbFilterForFunctions, &QLineEdit::textChanged, this, [this] {
        treeFunctions->viewport()->update();
        if (FilterTextForFunctionsChanged)
            vxGuardEvent(FilterTextForFunctionsChanged);
    });
    // Connected after both pages are added, since adding the first page already emits
    // currentChanged. fIsMetadataPageInactive is cleared after the handler, so it still has its
    // earlier value while SelectedTabChanged runs for the switch to page 1.
    connect(tabControl, &QTabWidget::currentChanged, this, [this] {
        if (SelectedTabChanged)
            vxGuardEvent(SelectedTabChanged);
        if (tabControl->currentIndex() == 1)
            fIsMetadataPageInactive = false;
    });
    // splitterMoved is emitted while the handle is dragged, so SplitterMouseUp can be called many
    // times in one drag. SetSplitterPosition uses setSizes, which does not emit it, so restoring a
    // position does not call back.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        if (SplitterMouseUp)
            vxGuardEvent(SplitterMouseUp);
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (CancelButtonClick)
            vxGuardEvent(CancelButtonClick);
    });

    // The registration has Localize run again on later language changes; the direct call after it
    // sets the first texts, including the captions of the tabs added with empty strings.
    TextEditorLocalizer()->RegisterLocalizeNotification(this, &TfrmExpressionEditorView::Localize);
    Localize();
    vxFitDialog(this, QSize(470, 400), QSize(686, 506));
}

TfrmExpressionEditorView::~TfrmExpressionEditorView()
{
    // Pairs with the registration in the constructor and needs the same object and method, so that
    // no later language change is sent to a destroyed view.
    TextEditorLocalizer()->UnregisterLocalizeNotification(this, &TfrmExpressionEditorView::Localize);
}

void TfrmExpressionEditorView::Localize(QObject *)
{
    setWindowTitle(VXQB_TEXT("TextEditor", "eevCaption", "Expression Editor"));
    PictureBox1->setToolTip(VXQB_TEXT("TextEditor", "eevSearchHint", "Search"));
    PictureBox2->setToolTip(VXQB_TEXT("TextEditor", "eevSearchHint", "Search"));
    cbFilterObjects->setToolTip(VXQB_TEXT("TextEditor", "eevFilterHint", "Filter"));
    cbFilterFunctions->setToolTip(VXQB_TEXT("TextEditor", "eevFilterHint", "Filter"));
    tabControl->setTabText(0, VXQB_TEXT("TextEditor", "eevQueryObjects", "Query Objects"));
    tabControl->setTabText(1, VXQB_TEXT("TextEditor", "eevMetadata", "Metadata"));
    cancelButton->setText(VXQB_TEXT("TextEditor", "eevCancel", "Cancel"));
    cancelLabel->setText(VXQB_TEXT("TextEditor", "eevMetadataLoading", "Metadata loading..."));
    buttonSettings->setToolTip(VXQB_TEXT("TextEditor", "eevSettingsHint", "Settings"));
    btnOk->setText(VXQB_TEXT("TextEditor", "eevOk", "Ok"));
    btnCancel->setText(VXQB_TEXT("TextEditor", "eevCancel", "Cancel"));
}

QIcon TfrmExpressionEditorView::ImageFor(int AImageIndex)
{
    // The position in this list is the image index that tree items store. 0 to 5 come from the
    // completion list and 6 to 8 are the glyphs drawn above: 1 gives "table", 7 the filter glyph,
    // and -1 or 9 an empty icon. A name inserted in the middle shifts the stored indexes and the
    // bound of 5 below.
    static const char *const names[] = {"field",
                                        "table",
                                        "view",
                                        "procedure",
                                        "synonym",
                                        "function",
                                        "EXPRESSIONEDITOR_SEARCH",
                                        "EXPRESSIONEDITOR_FILTER",
                                        "EXPRESSIONEDITOR_SETTINGS"};
    if (AImageIndex < 0 || AImageIndex >= int(std::size(names)))
        return {};
    // The catalog and function pictures are the completion list's own.
    if (AImageIndex <= 5)
        return vxSuggestionImage(QString::fromLatin1(names[AImageIndex]));
    // This method is static and can be called before any view exists, so it cannot count on the
    // constructor having registered the glyphs.
    RegisterGlyphs();
    return vxBitmapIcon(QString::fromLatin1(names[AImageIndex]));
}

int TfrmExpressionEditorView::SelectedTabIndex() const
{
    return tabControl->currentIndex();
}

void TfrmExpressionEditorView::SetSelectedTabIndex(int AValue)
{
    tabControl->setCurrentIndex(AValue);
}

bool TfrmExpressionEditorView::FilterObjects() const
{
    return cbFilterObjects->isChecked();
}

bool TfrmExpressionEditorView::FilterFunctions() const
{
    return cbFilterFunctions->isChecked();
}

QString TfrmExpressionEditorView::FilterTextForObjects() const
{
    return tbFilterForObjects->text();
}

QString TfrmExpressionEditorView::FilterTextForFunctions() const
{
    return tbFilterForFunctions->text();
}

bool TfrmExpressionEditorView::ShowSettingsButton() const
{
    // Returns the stored flag, because the button's isVisible() is false as long as the dialog
    // itself is not shown.
    return fSettingsButtonVisible;
}

void TfrmExpressionEditorView::SetShowSettingsButton(bool AValue)
{
    fSettingsButtonVisible = AValue;
    buttonSettings->setVisible(AValue);
}

int TfrmExpressionEditorView::SplitterPosition() const
{
    return TableLayoutPanel->width();
}

void TfrmExpressionEditorView::SetSplitterPosition(int AValue)
{
    // The handle takes its share before the panes divide the rest: a splitter 700 wide with a
    // handle of 4 and a position of 217 gives 217 and 479. A position beyond the total still
    // leaves the editor a size of 1, so a negative size is never passed.
    const int total = Splitter->width() - Splitter->handleWidth();
    Splitter->setSizes({AValue, qMax(1, total - AValue)});
}

void TfrmExpressionEditorView::SetLeftPaneVisible(bool AValue)
{
    fLeftPaneVisible = AValue;
    TableLayoutPanel->setVisible(AValue);
}

bool TfrmExpressionEditorView::IsMetadataEmpty() const
{
    return treeObjects->topLevelItemCount() == 0;
}

void TfrmExpressionEditorView::SetCancelPanelVisible(bool AValue)
{
    metadataStack->setCurrentWidget(AValue ? cancelPanel : static_cast<QWidget *>(treeObjects));
}

bool TfrmExpressionEditorView::CancelPanelVisible() const
{
    return metadataStack->currentWidget() == cancelPanel;
}

// Puts the editor into the right panel, which becomes its parent and so deletes it along with
// itself. AEditor must not be null. setParent hides a widget, which is why show() is called at the
// end.
void TfrmExpressionEditorView::AddTextEditor(TvxSqlTextEditor *AEditor)
{
    FTextEditor = AEditor;
    AEditor->setParent(Panel1);
    Panel1->layout()->addWidget(AEditor);
    AEditor->setAcceptDrops(true);
    // The editor's key presses are thereby offered to FormKeyDown before the editor handles them.
    AEditor->installEventFilter(this);
    AEditor->show();
}

bool TfrmExpressionEditorView::IsSuggestionVisible() const
{
    // False as well before AddTextEditor has been called.
    return FTextEditor && FTextEditor->IsSuggestionWindowVisible();
}

// Replaces the whole list. clear() deletes the old items, so pointers to them must not be kept
// across this call. Function nodes have no object behind them, hence the null pointer; what they
// carry is the template in TemplateRole.
void TfrmExpressionEditorView::FillFunctionsTree(const QList<TNodeData> &AItems)
{
    treeFunctions->setUpdatesEnabled(false);
    treeFunctions->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(AItems.size());
    for (const TNodeData &data : AItems) {
        QTreeWidgetItem *item = vxExpressionNode::Make(data.Text, enkFunction, nullptr, data.ImageIndex);
        item->setData(0, vxExpressionNode::TemplateRole, data.Template);
        item->setToolTip(0, data.Tooltip);
        items << item;
    }
    // The items are added in one call, so the sorted tree does not have to place them one by one,
    // and with updates switched off the user sees only the finished list.
    treeFunctions->addTopLevelItems(items);
    treeFunctions->sortItems(0, Qt::AscendingOrder);
    treeFunctions->setUpdatesEnabled(true);
}

void TfrmExpressionEditorView::FillOperators(const QStringList &AOperators)
{
    qDeleteAll(fOperatorButtons);
    fOperatorButtons.clear();
    // Needed for an empty operator list: RearrangeOperators returns at once then, and the panel
    // would otherwise keep the height of the previous buttons.
    pnlOperators->setFixedHeight(ScaleByDPI(23));
    const int side = ScaleByDPI(23);
    for (const QString &op : AOperators) {
        auto *button = new QToolButton(pnlOperators);
        button->setObjectName(QStringLiteral("btnOperator") + QString::number(fOperatorButtons.size()));
        button->setText(op);
        // A click on an operator leaves the focus where it is, so the user can go on typing in the
        // editor.
        button->setFocusPolicy(Qt::NoFocus);
        const QSize hint = button->sizeHint();
        button->resize(qMax(side, hint.width()), qMax(side, hint.height()));
        connect(button, &QToolButton::clicked, this, [this, button] {
            if (OperatorButtonClick)
                vxGuardEvent([&] { OperatorButtonClick(button); });
        });
        // Children created after their parent is already on screen stay hidden until they are
        // shown explicitly.
        button->show();
        fOperatorButtons << button;
    }
    RearrangeOperators();
}

// Places the buttons from left to right in rows and fits the panel's height to them. With a width
// of 100 and buttons of 23 by 23, four fit in 92; the fifth would reach 115, so it goes to 0, 23
// and the panel becomes 46 high.
void TfrmExpressionEditorView::RearrangeOperators()
{
    if (fOperatorButtons.isEmpty())
        return;
    int height = fOperatorButtons.first()->height();
    const int width = pnlOperators->contentsRect().width();
    int left = 0, top = 0;
    for (int i = 0; i < fOperatorButtons.size(); ++i) {
        QToolButton *button = fOperatorButtons.at(i);
        button->move(left, top);
        left += button->width();
        if (i + 1 < fOperatorButtons.size()) {
            QToolButton *next = fOperatorButtons.at(i + 1);
            // The check looks ahead to the next button, so the first one of a row is placed
            // without it: a button wider than the panel gets a row of its own.
            if (left + next->width() > width) {
                top += button->height();
                height = top + next->height();
                left = 0;
            }
        }
    }
    // A change of height sends the panel a Resize, and eventFilter calls this method again. The
    // rows depend only on the width, so the second pass finds the same height and it ends there.
    pnlOperators->setFixedHeight(height);
}

void TfrmExpressionEditorView::FormResize()
{
    // The objects get half of the pane, the operators and functions the rest: in a pane 400 high
    // the objects take 200, and the functions get what the operator rows leave of the other 200.
    pnlObjects->setFixedHeight(TableLayoutPanel->height() / 2);
}

void TfrmExpressionEditorView::ScrollTreeToTop(QTreeWidget *ATree)
{
    if (ATree->topLevelItemCount() > 0)
        ATree->scrollToItem(ATree->topLevelItem(0), QAbstractItemView::PositionAtTop);
}

// Steps to the node displayed below AItem; nodes in collapsed branches are passed over. With A
// expanded over A1 and A2, followed by B, the steps are A, A1, A2, B and then null. The item must
// belong to a tree, because top-level nodes are looked up through treeWidget().
QTreeWidgetItem *TfrmExpressionEditorView::GetNextVisibleNode(QTreeWidgetItem *AItem)
{
    if (!AItem)
        return nullptr;
    if (AItem->isExpanded() && AItem->childCount() > 0)
        return AItem->child(0);
    // Without open children the next node is the following sibling, or that of the nearest
    // ancestor that has one: from A2 the loop climbs to A and returns B.
    for (QTreeWidgetItem *item = AItem; item; item = item->parent()) {
        QTreeWidgetItem *parent = item->parent();
        const int index = parent ? parent->indexOfChild(item) : item->treeWidget()->indexOfTopLevelItem(item);
        const int count = parent ? parent->childCount() : item->treeWidget()->topLevelItemCount();
        if (index + 1 < count)
            return parent ? parent->child(index + 1) : item->treeWidget()->topLevelItem(index + 1);
    }
    return nullptr;
}

QTreeWidgetItem *TfrmExpressionEditorView::GetPrevVisibleNode(QTreeWidgetItem *AItem)
{
    if (!AItem)
        return nullptr;
    QTreeWidgetItem *parent = AItem->parent();
    const int index = parent ? parent->indexOfChild(AItem) : AItem->treeWidget()->indexOfTopLevelItem(AItem);
    // Above a first child stands its parent. For the first top-level node the parent is null,
    // which tells the caller that there is nothing above.
    if (index == 0)
        return parent;
    QTreeWidgetItem *item = parent ? parent->child(index - 1) : AItem->treeWidget()->topLevelItem(index - 1);
    // The node above is the last one displayed in the previous sibling's branch, so this goes down
    // through last children while they are expanded: from B to A, then to A2.
    while (item->isExpanded() && item->childCount() > 0)
        item = item->child(item->childCount() - 1);
    return item;
}

void TfrmExpressionEditorView::keyPressEvent(QKeyEvent *AEvent)
{
    // A key that a control ignores travels up through its parents, so FormKeyDown can be offered
    // here a press that eventFilter has already offered it.
    if (FormKeyDown) {
        bool handled = false;
        vxGuardEvent([&] { handled = FormKeyDown(AEvent); });
        if (handled)
            return;
    }
    // Escape closes only through FormKeyDown (CloseOnEscape).
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
        // Accepting and returning keeps the key from QDialog::keyPressEvent, which would reject
        // the dialog on Escape.
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool TfrmExpressionEditorView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::Resize) {
        // The height is divided before the operators are wrapped. The event is not swallowed, so
        // the watched widget still handles its own resize.
        if (AWatched == TableLayoutPanel)
            FormResize();
        if (AWatched == pnlOperators || AWatched == TableLayoutPanel)
            RearrangeOperators();
    }
    if (AEvent->type() == QEvent::KeyPress && FormKeyDown) {
        // Key preview: the dialog sees every key before its controls do.
        bool handled = false;
        vxGuardEvent([&] { handled = FormKeyDown(static_cast<QKeyEvent *>(AEvent)); });
        if (handled)
            return true;
    }
    // Reached only when FormKeyDown did not take the key. The box's own handler comes next, and as
    // in the tree's keyPressEvent the accepted mark, cleared beforehand, tells whether it used the
    // key. Returning true then keeps the key from the line edit.
    if (AEvent->type() == QEvent::KeyPress && (AWatched == tbFilterForObjects || AWatched == tbFilterForFunctions)) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        const auto &handler = AWatched == tbFilterForObjects ? FilterForObjectsKeyDown : FilterForFunctionsKeyDown;
        if (handler) {
            key->setAccepted(false);
            vxGuardEvent([&] { handler(key); });
            if (key->isAccepted())
                return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmExpressionEditorView::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Runs at each show event, not just the first, so FormShow must bear being called again when
    // the dialog is hidden and shown once more.
    if (FormShow)
        vxGuardEvent(FormShow);
}

void TfrmExpressionEditorView::resizeEvent(QResizeEvent *AEvent)
{
    QDialog::resizeEvent(AEvent);
    // The layout may resize the left pane only after this event; the pane's own Resize, caught in
    // eventFilter, then sets the final height.
    FormResize();
}
