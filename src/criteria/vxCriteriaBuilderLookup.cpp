/*
 * Builds the pop-up window that lets a user pick a column value from rows read page by page out of
 * the database. The default factory makes the window, hands it the value kind, display formats and
 * current value, and then shows it; the first show fetches the first page, so those settings must
 * come before it. FetchData turns the lookup's own query into a filtered, ordered and limited
 * statement and appends the rows to the model behind the grid. The key column, the loaded row
 * count and the current value are the state shared by paging, row choice and type-ahead. Choosing
 * a row, pressing Escape or losing the focus ends in OnDone.
 */
#include "criteria/vxCriteriaBuilderLookup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "criteria/vxDateTimePicker.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "platform/Exception.h"
#include "transformer/vxQueryTransformations.h"
#include "widgets/vxPopupPlacement.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

namespace {

// Rows per page. The load button's caption and hint name the number 100 in their texts, so a
// change here must be made there too.
constexpr int kPageSize = 100;
// Width of the resize band in pixels, used by HitTest and by the window's layout margin, which
// must stay wide enough to leave the band free of child widgets.
constexpr int kEdgeBand = 5;

// Window sizes kept for the life of the process, one for each kind of lookup and shared by all its
// windows. A default QSize is invalid, which means that nothing is remembered yet.
QSize gDistinctSize;
QSize gForeignKeySize;

void RegisterLookupGlyphs()
{
    // The static's initializer runs once per process, so each new window can call this function
    // without registering the glyphs again.
    static const bool registered = [] {
        RegisterBitmapResource(QStringLiteral("VXQBLOOKUPAPPLYFILTER"), QSize(16, 16),
                               [](QPainter &APainter, const QRect &ARect) {
                                   APainter.setRenderHint(QPainter::Antialiasing);
                                   // The shapes are laid out on a 16 by 16 grid and scaled by the
                                   // target's width: at 32 pixels u is 2, so the point (14, 3)
                                   // lands at (28, 6).
                                   const qreal u = ARect.width() / 16.0;
                                   QPolygonF funnel;
                                   funnel << QPointF(2 * u, 3 * u) << QPointF(14 * u, 3 * u) << QPointF(9.5 * u, 8.5 * u)
                                          << QPointF(9.5 * u, 13.5 * u) << QPointF(6.5 * u, 12 * u)
                                          << QPointF(6.5 * u, 8.5 * u);
                                   APainter.setPen(QPen(QColor(40, 90, 160), 1.1 * u));
                                   APainter.setBrush(QColor(120, 170, 230));
                                   APainter.drawPolygon(funnel.translated(ARect.topLeft()));
                               });
        RegisterBitmapResource(QStringLiteral("VXQBLOOKUPCLEARFILTER"), QSize(16, 16),
                               [](QPainter &APainter, const QRect &ARect) {
                                   APainter.setRenderHint(QPainter::Antialiasing);
                                   const qreal u = ARect.width() / 16.0;
                                   APainter.setPen(QPen(QColor(190, 40, 40), 2 * u, Qt::SolidLine, Qt::RoundCap));
                                   const QPointF o = ARect.topLeft();
                                   APainter.drawLine(o + QPointF(4 * u, 4 * u), o + QPointF(12 * u, 12 * u));
                                   APainter.drawLine(o + QPointF(12 * u, 4 * u), o + QPointF(4 * u, 12 * u));
                               });
        return true;
    }();
    (void)registered;
}

// Tells FetchData whether the key column can take a text filter. An unknown type is not counted
// here; FetchData settles that case with the value kind.
bool IsStringFieldType(vxplatform::TFieldType AType)
{
    using namespace vxplatform;
    switch (AType) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Drops the qualifiers and the quotes of a column name so that it can be compared with a plain
// field name: s.[Order Id] becomes Order Id, and a name without dot or quote comes back unchanged.
QString LastNamePart(const QString &AName)
{
    QString name = AName;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('`') ||
                             name.front() == QLatin1Char('[')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// Prefix test that ignores case by the rules of the user's locale: "Berlin" starts with "bE". An
// empty prefix matches any text, so callers rule it out first.
bool StartsText(const QString &AText, const QString &APrefix)
{
    return QLocale().toLower(AText.left(APrefix.size())) == QLocale().toLower(APrefix);
}

} // namespace

// --- the factory the criteria builder calls ------------------------------------

namespace {

// Creates and shows the lookup, or returns null when there is no SQL context to take the providers
// from. The form is returned already visible, with its first page requested.
IvxLookupForm *CreateLookupForm(QWidget *AOwner, const TvxLookupParams &AParams)
{
    TvxBaseSQLContext *context = AParams.SQLContext;
    if (!context)
        return nullptr;
    TvxLookupForm *form =
        AParams.Kind == lfkForeignKey
            ? TvxLookupForm::CreateSelectorFromTable(AOwner, context->SyntaxProvider(), context->MetadataProvider(),
                                                     context->MetadataContainer(), lfkForeignKey, AParams.KeyField,
                                                     AParams.Table)
            : TvxLookupForm::CreateSelectorFromQuery(AOwner, context->SyntaxProvider(), context->MetadataProvider(),
                                                     context->MetadataContainer(), lfkDistinct, AParams.KeyField,
                                                     AParams.Sql);
    // The setters must run before ShowAt. Showing fetches the first page at once, and that fetch
    // uses the value kind and afterwards looks for the current value.
    form->SetValueKind(AParams.ValueKind);
    form->SetDisplayFormats(AParams.DateFormat, AParams.TimeFormat, AParams.DateTimeFormat, AParams.DecimalSeparator);
    form->SetCurrentValue(AParams.CurrentValue);
    // OnDone is read when the event happens, not now, so a handler assigned after this function
    // has returned is still called. The captured pointer cannot outlive the form, because the form
    // itself holds the function.
    form->OnFocusLost = [form] {
        if (form->OnDone)
            form->OnDone();
    };
    form->OnSelectCurrentValue = [form] {
        if (form->OnDone)
            form->OnDone();
    };
    form->ShowAt(AParams.At, AParams.AnchorTop);
    return form;
}

} // namespace

// Returns a reference to the one stored factory, so assigning to the result replaces the default
// for later callers.
TvxLookupFactory &vxLookupFactory()
{
    static TvxLookupFactory factory = CreateLookupForm;
    return factory;
}

// --- resizing a borderless window -------------------------------------------------

TvxEdgeResizer::TvxEdgeResizer(QWidget *ATop) : QObject(ATop), fTop(ATop)
{
    // The filter sits on the window itself, where mouse events over the layout margin arrive. As a
    // child of the window the resizer is freed with it.
    ATop->installEventFilter(this);
}

// Maps a point in window coordinates to the edges it touches. Two flags mean a corner, none means
// the inside or a point outside the window.
Qt::Edges TvxEdgeResizer::HitTest(const QPoint &P, const QSize &S)
{
    Qt::Edges edges;
    if (P.x() < 0 || P.y() < 0 || P.x() >= S.width() || P.y() >= S.height())
        return edges;
    // With a band of 5 and a width of 226, x from 0 to 5 is the left edge and x from 221 to 225
    // the right one. Left and top win if a window is so small that the bands overlap.
    if (P.x() <= kEdgeBand)
        edges |= Qt::LeftEdge;
    else if (P.x() >= S.width() - kEdgeBand)
        edges |= Qt::RightEdge;
    if (P.y() <= kEdgeBand)
        edges |= Qt::TopEdge;
    else if (P.y() >= S.height() - kEdgeBand)
        edges |= Qt::BottomEdge;
    return edges;
}

bool TvxEdgeResizer::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::ChildAdded: {
        // Widgets added after the resizer was installed get the filter too, along with the widgets
        // they already contain. Since the filter then also sits on the added child, later
        // additions inside it arrive here in the same way.
        auto *child = static_cast<QChildEvent *>(AEvent)->child();
        if (child->isWidgetType()) {
            child->installEventFilter(this);
            for (QObject *grandChild : child->findChildren<QObject *>())
                if (grandChild->isWidgetType())
                    grandChild->installEventFilter(this);
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        // Events may come from a child with coordinates of its own, so the position goes through
        // screen coordinates to the window's.
        const QPoint global = mouse->globalPosition().toPoint();
        const QPoint local = fTop->mapFromGlobal(global);
        if (AEvent->type() == QEvent::MouseButtonPress) {
            const Qt::Edges edges = HitTest(local, fTop->size());
            if (mouse->button() == Qt::LeftButton && edges) {
                // A drag starts with the left button on an edge. The start point and geometry are
                // kept because each move is worked out from them, and returning true keeps the
                // press from the widget below.
                fEdges = edges;
                fStart = global;
                fStartGeometry = fTop->geometry();
                return true;
            }
        } else if (AEvent->type() == QEvent::MouseMove) {
            if (fEdges) {
                // The offset is measured from the press, not from the last move, so clamping at
                // the minimum size leaves no drift when the mouse comes back.
                const QPoint d = global - fStart;
                QRect r = fStartGeometry;
                // Each edge stops where the minimum size is reached while the opposite edge stays
                // put. QRect counts right as left + width - 1: with right at 299 and a minimum
                // width of 225, left goes no further than 299 - 225 + 1 = 75.
                const QSize min = fTop->minimumSize();
                if (fEdges & Qt::LeftEdge)
                    r.setLeft(std::min(r.left() + d.x(), r.right() - min.width() + 1));
                if (fEdges & Qt::RightEdge)
                    r.setRight(std::max(r.right() + d.x(), r.left() + min.width() - 1));
                if (fEdges & Qt::TopEdge)
                    r.setTop(std::min(r.top() + d.y(), r.bottom() - min.height() + 1));
                if (fEdges & Qt::BottomEdge)
                    r.setBottom(std::max(r.bottom() + d.y(), r.top() + min.height() - 1));
                fTop->setGeometry(r);
                return true;
            }
            const Qt::Edges edges = HitTest(local, fTop->size());
            Qt::CursorShape shape = Qt::ArrowCursor;
            // The corners are compared as exact pairs before the single edges are tested, as a
            // corner also contains a horizontal flag and would otherwise get the plain horizontal
            // cursor.
            if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                shape = Qt::SizeFDiagCursor;
            else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
                shape = Qt::SizeBDiagCursor;
            else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                shape = Qt::SizeHorCursor;
            else if (edges)
                shape = Qt::SizeVerCursor;
            if (edges)
                fTop->setCursor(shape);
            else
                fTop->unsetCursor();
        } else if (fEdges) {
            // Clearing the edges ends the drag. A release without a drag in progress goes on to
            // its widget.
            fEdges = {};
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

// --- the rows ------------------------------------------------------------------------

int TvxLookupModel::rowCount(const QModelIndex &AParent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return AParent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TvxLookupModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : static_cast<int>(fDefs.size());
}

QVariant TvxLookupModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid())
        return {};
    if (ARole == Qt::DisplayRole)
        return DisplayText(AIndex.row(), AIndex.column());
    if (ARole == Qt::TextAlignmentRole) {
        // Numbers are set to the right. The variant holds a Qt::Alignment, the same type the
        // search delegate's paint reads back to find where the text begins.
        const TvxKindOfType kind = TvxConditionItem::GetKind(FieldType(AIndex.column()));
        if (kind == kotNumericInt || kind == kotNumericFrac)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant TvxLookupModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (ARole == Qt::DisplayRole && AOrientation == Qt::Horizontal && ASection < fDefs.size())
        return fDefs.at(ASection).Name();
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}

// Takes new columns and drops all rows. FetchData calls it for the first page of a result; later
// pages go through Append and leave the columns alone.
void TvxLookupModel::Reset(const vxplatform::TFieldDefs &ADefs)
{
    beginResetModel();
    fDefs = ADefs.List();
    fRows.clear();
    endResetModel();
}

void TvxLookupModel::Append(const QList<QVariantList> &ARows)
{
    // An empty page must return here, because beginInsertRows needs a last row that is not before
    // the first.
    if (ARows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), static_cast<int>(fRows.size()), static_cast<int>(fRows.size() + ARows.size() - 1));
    fRows += ARows;
    endInsertRows();
}

// Finds a column by name without regard to case. The first match wins when names repeat, and -1
// means there is none.
int TvxLookupModel::FieldIndex(const QString &AName) const
{
    for (int i = 0; i < fDefs.size(); ++i)
        if (fDefs.at(i).Name().compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The text shown in a cell, which is also what type-ahead compares with. NULL and invalid values
// give an empty text; the stored value stays untouched, so a choice returns the full value and not
// this text.
QString TvxLookupModel::DisplayText(int ARow, int AColumn) const
{
    const QVariant &value = fRows.at(ARow).at(AColumn);
    if (vxplatform::VarIsNull(value) || !value.isValid())
        return QString();
    const QLocale locale;
    switch (TvxConditionItem::GetKind(FieldType(AColumn))) {
    case kotUnknown:
    case kotString:
        // Long texts are cut to 100 characters for display, so type-ahead cannot match beyond that
        // point either.
        return value.toString().left(100);
    case kotNumericFrac: {
        // Fifteen significant digits hide the binary rounding noise: 0.1 is shown as 0.1 and not
        // as 0.10000000000000001. The number is written with a point first, which is then swapped
        // for the separator, so 1234.5 becomes 1234,5 with a comma and no grouping.
        QString text = QString::number(value.toDouble(), 'g', 15);
        const QChar separator = DecimalSeparator.isNull() ? locale.decimalPoint().at(0) : DecimalSeparator;
        text.replace(QLatin1Char('.'), separator);
        return text;
    }
    case kotDate:
        return DateFormat.isEmpty() ? locale.toString(value.toDate(), QLocale::ShortFormat)
                                    : locale.toString(value.toDate(), DateFormat);
    case kotTime:
        return TimeFormat.isEmpty() ? locale.toString(value.toTime(), QLocale::ShortFormat)
                                    : locale.toString(value.toTime(), TimeFormat);
    case kotDateTime:
        return DateTimeFormat.isEmpty() ? locale.toString(value.toDateTime(), QLocale::ShortFormat)
                                        : locale.toString(value.toDateTime(), DateTimeFormat);
    default:
        return value.toString();
    }
}

// --- type-ahead search ---------------------------------------------------------------

TvxIncrementalGridSearchController *TvxIncrementalGridSearchController::CreateFromGrid(QObject *AGrid)
{
    auto *grid = qobject_cast<QTableView *>(AGrid);
    if (!grid || !qobject_cast<TvxLookupModel *>(grid->model()))
        throw vxplatform::Exception(QStringLiteral("Grid must be the TDBGrid."));
    return new TvxIncrementalGridSearchController(grid);
}

TvxIncrementalGridSearchController::TvxIncrementalGridSearchController(QTableView *AGrid)
    : QStyledItemDelegate(AGrid), fGrid(AGrid)
{
    // The controller is both the grid's delegate, to paint the matched prefix, and its event
    // filter, to collect the typed keys. Moving to another column ends the search, as the text was
    // matched against the old one.
    fGrid->setItemDelegate(this);
    fGrid->installEventFilter(this);
    connect(fGrid->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this] { ClearSearchString(); });
}

TvxIncrementalGridSearchController::~TvxIncrementalGridSearchController()
{
    // Takes the filter and the delegate off the grid so that it keeps no pointer to this object. A
    // delegate set by someone else in the meantime is left in place.
    if (fGrid) {
        fGrid->removeEventFilter(this);
        if (fGrid->itemDelegate() == this)
            fGrid->setItemDelegate(nullptr);
    }
}

void TvxIncrementalGridSearchController::ClearSearchString()
{
    fSearchString.clear();
    fGrid->viewport()->update();
}

// Moves to the first row whose text in the column starts with the search string. Returns false and
// leaves the cursor alone when there is none; the search runs to the last loaded row and does not
// wrap round.
bool TvxIncrementalGridSearchController::Search(int AColumn)
{
    auto *model = qobject_cast<TvxLookupModel *>(fGrid->model());
    if (fSearchString.isEmpty() || !model || AColumn < 0 || AColumn >= model->columnCount())
        return false;
    // One character searches from the top; a longer text goes on from the current row.
    const int start = fSearchString.size() == 1 ? 0 : std::max(0, fGrid->currentIndex().row());
    for (int row = start; row < model->rowCount(); ++row)
        if (StartsText(model->DisplayText(row, AColumn), fSearchString)) {
            fGrid->setCurrentIndex(model->index(row, AColumn));
            return true;
        }
    return false;
}

bool TvxIncrementalGridSearchController::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == fGrid && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (key->key() == Qt::Key_Escape) {
            // Escape ends the search but is passed on, so that the window's own filter can then
            // hide the window.
            ClearSearchString();
            return false;
        }
        if (key->key() == Qt::Key_Backspace) {
            if (!fSearchString.isEmpty()) {
                // Backspace shortens the text and the mark without searching again, so the cursor
                // stays. The key is swallowed even when there is nothing left to remove.
                fSearchString.chop(1);
                fGrid->viewport()->update();
            }
            return true;
        }
        const QString text = key->text();
        // Enter and the arrow keys carry no printable text, and Ctrl and Alt combinations are
        // commands, so they all go on to the grid and the window.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            fSearchString += text;
            const int column = std::max(0, fGrid->currentIndex().column());
            // A text without a match is dropped whole, including its last character, so the next
            // key starts a new search from the top.
            if (!Search(column))
                fSearchString.clear();
            fGrid->viewport()->update();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(AWatched, AEvent);
}

// Paints the cell as usual and then lays a yellow mark with the matched prefix over it. Every
// matching row in the current column is marked, not just the current one.
void TvxIncrementalGridSearchController::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                                const QModelIndex &AIndex) const
{
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    const QString search = fSearchString.trimmed().isEmpty() ? QString() : fSearchString;
    if (search.isEmpty() || AIndex.column() != fGrid->currentIndex().column())
        return;
    const QString text = AIndex.data().toString();
    if (!StartsText(text, search))
        return;
    const QFontMetrics metrics(AOption.font);
    const int width = metrics.horizontalAdvance(search) + 2;
    const QRect cell = AOption.rect;
    // For a right-aligned text that fits its cell the mark moves to where the text begins: with
    // the cell's right at 99 and a text 30 wide, left is 99 - 30 - 5 = 64 and the mark starts at
    // 66.
    int left = cell.left();
    const auto align = AIndex.data(Qt::TextAlignmentRole);
    if (align.isValid() && (align.value<Qt::Alignment>() & Qt::AlignRight) && cell.width() > metrics.horizontalAdvance(text))
        left = cell.right() - metrics.horizontalAdvance(text) - 5;
    const QRect mark(left + 2, cell.top() + 1, width, cell.height() - 2);
    APainter->save();
    APainter->fillRect(mark, QColor(Qt::yellow));
    APainter->setPen(Qt::black);
    APainter->setFont(AOption.font);
    // The prefix is drawn from the cell's text, not from the typed one, so its own upper and lower
    // case is kept.
    APainter->drawText(mark.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text.left(search.size()));
    APainter->restore();
}

// --- the window ---------------------------------------------------------------------

TvxLookupForm::TvxLookupForm(QWidget *AOwner, TvxBaseSyntaxProvider *ASyntaxProvider,
                             TvxBaseMetadataProvider *AMetadataProvider, TvxMetadataContainer *ACatalog,
                             TvxLookupFormKind AFormKind, const QString &AKeyField, const QString &ASQL)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint), fFormKind(AFormKind), fKeyFieldName(AKeyField)
{
    RegisterLookupGlyphs();
    // Closing frees the window, hiding does not. After HideSilently the object still exists until
    // Close is called or its owner goes.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("lookupForm"));
    setWindowTitle(QStringLiteral("lookupForm"));
    setMinimumSize(ScaleByDPI(225), ScaleByDPI(280));

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(ScaleByDPI(3));
    fFilterLabel = new QLabel(this);
    fFilterLabel->setObjectName(QStringLiteral("lbFilter"));
    fFilterEdit = new QLineEdit(this);
    fFilterEdit->setObjectName(QStringLiteral("edFilter"));
    fApplyFilter = new QToolButton(this);
    fApplyFilter->setObjectName(QStringLiteral("btnApplyFilter"));
    fApplyFilter->setAutoRaise(true);
    fApplyFilter->setIcon(vxBitmapIcon(QStringLiteral("VXQBLOOKUPAPPLYFILTER")));
    fApplyFilter->setEnabled(false);
    fClearFilter = new QToolButton(this);
    fClearFilter->setObjectName(QStringLiteral("btnClearFilter"));
    fClearFilter->setAutoRaise(true);
    fClearFilter->setIcon(vxBitmapIcon(QStringLiteral("VXQBLOOKUPCLEARFILTER")));
    fClearFilter->setEnabled(false);
    top->addWidget(fFilterLabel);
    top->addWidget(fFilterEdit, 1);
    top->addWidget(fApplyFilter);
    top->addWidget(fClearFilter);

    fModel = new TvxLookupModel(this);
    fGrid = new QTableView(this);
    fGrid->setObjectName(QStringLiteral("lookupGrid"));
    // The model has to be set before the search controller is created and before the selection
    // signals are connected, because the grid has no selection model until then.
    fGrid->setModel(fModel);
    fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->verticalHeader()->setDefaultSectionSize(fGrid->fontMetrics().height() + ScaleByDPI(4));
    fGrid->verticalHeader()->hide();
    fGrid->installEventFilter(this);
    fFilterEdit->installEventFilter(this);
    // Qt runs the filter installed last first, so on the grid the search controller sees a key
    // before the window's filter does.
    fSearch = TvxIncrementalGridSearchController::CreateFromGrid(fGrid);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    fLoadMore = new QPushButton(this);
    fLoadMore->setObjectName(QStringLiteral("loadMoreButton"));
    fLoadAll = new QPushButton(this);
    fLoadAll->setObjectName(QStringLiteral("loadAllButton"));
    fLoadMore->setEnabled(false);
    fLoadAll->setEnabled(false);
    bottom->addWidget(fLoadMore);
    bottom->addWidget(fLoadAll);
    bottom->addStretch(1);
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    // The margin leaves a band along the edges that resizes the window.
    layout->setContentsMargins(kEdgeBand + 1, kEdgeBand + 1, kEdgeBand + 1, kEdgeBand + 1);
    layout->setSpacing(ScaleByDPI(3));
    layout->addLayout(top);
    layout->addWidget(fGrid, 1);
    layout->addLayout(bottom);
    new TvxEdgeResizer(this);
    resize(ScaleByDPI(226), ScaleByDPI(280));

    connect(fFilterEdit, &QLineEdit::textChanged, this,
            [this](const QString &AText) { fApplyFilter->setEnabled(!AText.isEmpty()); });
    // This signal also comes when the field loses the focus, so leaving the field applies the
    // filter too. ApplyFilterClick ignores an empty or unchanged text, which keeps that from
    // fetching again.
    connect(fFilterEdit, &QLineEdit::editingFinished, this, [this] { vxGuardEvent([this] { ApplyFilterClick(); }); });
    connect(fApplyFilter, &QToolButton::clicked, this, [this] { vxGuardEvent([this] { ApplyFilterClick(); }); });
    connect(fClearFilter, &QToolButton::clicked, this, [this] { vxGuardEvent([this] { ClearFilterClick(); }); });
    connect(fLoadMore, &QPushButton::clicked, this, [this] { vxGuardEvent([this] { FetchData(kPageSize); }); });
    // A count of 0 means no limit: all rows that are not yet shown are read.
    connect(fLoadAll, &QPushButton::clicked, this, [this] { vxGuardEvent([this] { FetchData(0); }); });
    connect(fGrid, &QTableView::doubleClicked, this, [this] { vxGuardEvent([this] { SelectCurrentRow(); }); });
    connect(fGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { RowChanged(); });

    // The lookup has a query builder core of its own for its statement, and just the metadata
    // container is shared with the caller when one is given.
    fQueryBuilder = std::make_unique<TvxQueryBuilderCore>();
    fQueryBuilder->AllowSleepMode = false;
    fQueryBuilder->PartialMetadataLoading = false;
    fQueryBuilder->SetSyntaxProvider(ASyntaxProvider);
    fQueryBuilder->SetMetadataProvider(AMetadataProvider);
    if (ACatalog)
        fQueryBuilder->ShareMetadataContainer(ACatalog);
    if (!ASQL.isEmpty())
        fQueryBuilder->SetSQL(ASQL);
    LocalizeCaptions();
}

TvxLookupForm::~TvxLookupForm()
{
    SetFollowsLanguage(false);
    // The controller is a child of the grid and touches it in its destructor, so it is deleted
    // here while the grid is still whole, not during the grid's own teardown.
    delete fSearch;
    fSearch = nullptr;
}

TvxLookupForm *TvxLookupForm::CreateSelectorFromQuery(QWidget *AOwner, TvxBaseSyntaxProvider *ASyntaxProvider,
                                                      TvxBaseMetadataProvider *AMetadataProvider,
                                                      TvxMetadataContainer *ACatalog, TvxLookupFormKind AFormKind,
                                                      const QString &AKeyField, const QString &ASQL)
{
    return new TvxLookupForm(AOwner, ASyntaxProvider, AMetadataProvider, ACatalog, AFormKind, AKeyField, ASQL);
}

TvxLookupForm *TvxLookupForm::CreateSelectorFromTable(QWidget *AOwner, TvxBaseSyntaxProvider *ASyntaxProvider,
                                                      TvxBaseMetadataProvider *AMetadataProvider,
                                                      TvxMetadataContainer *ACatalog, TvxLookupFormKind AFormKind,
                                                      const QString &AKeyField, const QString &ATableName)
{
    // The name comes from the catalog (a foreign key's table), never from typing.
    return new TvxLookupForm(AOwner, ASyntaxProvider, AMetadataProvider, ACatalog, AFormKind, AKeyField,
                             QStringLiteral("SELECT * FROM ") + ATableName);
}

void TvxLookupForm::SetDisplayFormats(const QString &ADate, const QString &ATime, const QString &ADateTime,
                                      QChar ADecimal)
{
    fModel->DateFormat = TvxDateTimePicker::QtFormat(TvxDateTimePicker::ConvertFormat(ADate, kotDate));
    fModel->TimeFormat = TvxDateTimePicker::QtFormat(TvxDateTimePicker::ConvertFormat(ATime, kotTime));
    fModel->DateTimeFormat = TvxDateTimePicker::QtFormat(TvxDateTimePicker::ConvertFormat(ADateTime, kotDateTime));
    fModel->DecimalSeparator = ADecimal;
    // Cell texts are made from the values when they are painted, so a repaint is enough to show
    // the new formats.
    fGrid->viewport()->update();
}

void TvxLookupForm::LocalizeCaptions()
{
    fFilterLabel->setText(VXQB_TEXT("Criteria Builder", "cFilterCaption", "Filter:"));
    fLoadMore->setText(VXQB_TEXT("Criteria Builder", "cLimitButtonCaption", "100 more"));
    fLoadAll->setText(VXQB_TEXT("Criteria Builder", "cLoadAllButtonCaption", "Load all"));
    fLoadMore->setToolTip(VXQB_TEXT("Criteria Builder", "cLimitButtonHint", "Load 100 records more"));
    fLoadAll->setToolTip(
        VXQB_TEXT("Criteria Builder", "cLoadAllButtonHint", "Load all records (may take a long time)"));
    fApplyFilter->setToolTip(VXQB_TEXT("Criteria Builder", "cApplyFilterButtonHint", "Apply the filter"));
    fClearFilter->setToolTip(VXQB_TEXT("Criteria Builder", "cClearFilterButtonHint", "Clear the filter"));
}

// Reads the next ACount rows, or all remaining ones for 0, appends them and returns how many came.
// With fRecords at 0 it starts a new result and replaces the columns and rows, so callers that
// change the filter reset fRecords first.
int TvxLookupForm::FetchData(int ACount)
{
    // Each fetch uses a new transformer and sets condition, order and page again from the current
    // filter and row count.
    TvxQueryTransformer transformer;
    transformer.SetQueryBuilder(fQueryBuilder.get());
    transformer.BeginUpdate();
    // The name is tried as given and then without its qualifiers, so c.CountryId is also found as
    // CountryId. Without a key column the query runs with no condition and no order.
    TvxOutputColumn *key = transformer.Columns()->FindColumnByOriginalName(fKeyFieldName);
    if (!key)
        key = transformer.Columns()->FindColumnByOriginalName(LastNamePart(fKeyFieldName));
    if (key && key->IsSupportFiltering()) {
        TvxFilterConditionJunction *junction = TvxFilterFactory::And_();
        junction->Add(key->IsNotNull());
        // The filter text applies to string columns. A column whose type the metadata does not
        // know counts as one when the condition's value kind is a string.
        const bool isString = IsStringFieldType(key->DataType()) ||
                              (key->DataType() == vxplatform::ftUnknown && fValueKind == kotString);
        if (isString) {
            junction->Add(key->Not_Equal(TvxQueryTransformer::QuoteStringLiteral(fQueryBuilder.get(), QString())));
            // The text is a plain text: quoted by the dialect, "%" and "_" escaped.
            if (!fFilter.isEmpty())
                junction->Add(key->Contains(fFilter));
        }
        transformer.Where(junction);
    }
    if (fFormKind == lfkDistinct) {
        // The other columns are hidden because DISTINCT works on whole rows: left visible, they
        // would bring back the same key value several times.
        transformer.SetSelectMode(smDistinct);
        if (key)
            for (int i = 0; i < transformer.Columns()->Count(); ++i)
                if (transformer.Columns()->GetItem(i) != key)
                    transformer.Columns()->GetItem(i)->SetVisible(false);
    }
    // Pages come in the key's order, so the next page starts where this one ended.
    if (key && key->IsSupportSorting())
        transformer.OrderBy(key, true);
    // Only the next page is read: the rows shown are skipped by the server.
    int skipHere = 0;
    if (transformer.IsSupportLimitOffset()) {
        if (fRecords > 0)
            transformer.Skip(fRecords);
        if (ACount > 0)
            transformer.Take(ACount);
    } else {
        // Without an offset in the dialect the rows already shown are read again and passed over
        // below. With 200 shown and a page of 100 the limit is 300, and the first 200 rows are
        // skipped here.
        skipHere = fRecords;
        if (ACount > 0)
            transformer.Take(fRecords + ACount);
    }
    transformer.EndUpdate();

    TvxBaseMetadataProvider *provider = fQueryBuilder->MetadataProvider();
    if (!provider)
        throw vxplatform::Exception(VXQB_TEXT("Criteria Builder", "strLookupNoMetadataProvider", "The lookup has no metadata provider."));
    const QString sql = transformer.Sql();
    auto dataset = provider->CreateSQLDataset(false, true);
    provider->SetSQLDatasetCommand(dataset.get(), sql);
    if (OnCustomizeLookupDataset)
        OnCustomizeLookupDataset(this, dataset.get());
    // Noted before the dataset is opened, so that a statement that fails is recorded as well.
    fExecutedSql << sql;
    dataset->Open();
    QList<QVariantList> rows;
    for (int skipped = 0; !dataset->Eof(); dataset->Next()) {
        if (skipped < skipHere) {
            ++skipped;
            continue;
        }
        rows << dataset->CurrentRow();
    }
    if (fRecords == 0) {
        fModel->Reset(dataset->FieldDefs());
        // The key column is looked up by its result name, then by the last part of the key field.
        // A distinct lookup falls back to its first column; otherwise -1 stays, and rows can then
        // be neither chosen nor located.
        fKeyColumn = key ? fModel->FieldIndex(key->ResultName()) : -1;
        if (fKeyColumn < 0)
            fKeyColumn = fModel->FieldIndex(LastNamePart(fKeyFieldName));
        if (fKeyColumn < 0 && fFormKind == lfkDistinct && fModel->columnCount() > 0)
            fKeyColumn = 0;
    }
    fModel->Append(rows);
    const int added = static_cast<int>(rows.size());
    fRecords += added;
    // A full page came back: more rows may follow.
    const bool more = ACount > 0 && added >= ACount;
    fLoadMore->setEnabled(more);
    fLoadAll->setEnabled(more);
    // This is the case after a new result. When a further page is appended the cursor already has
    // a row and stays there.
    if (fGrid->currentIndex().row() < 0 && fModel->rowCount() > 0) {
        // Placing the cursor on the first row does not choose that row.
        fPositioning = true;
        fGrid->setCurrentIndex(fModel->index(0, std::max(0, fKeyColumn)));
        fPositioning = false;
    }
    if (fFormKind == lfkDistinct)
        FitDistinctColumn();
    LocalizeCaptions();
    return added;
}

void TvxLookupForm::ApplyFilterClick()
{
    // An unchanged text is skipped because a click, Enter and the loss of focus can all report the
    // same text.
    if (fFilterEdit->text().isEmpty() || fFilterEdit->text() == fFilter)
        return;
    fClearFilter->setEnabled(true);
    fApplyFilter->setEnabled(false);
    // The count and the new filter must be set before the fetch, which reads both: a count left
    // over from the old result would skip rows of the new one.
    fRecords = 0;
    fFilter = fFilterEdit->text();
    FetchData(kPageSize);
}

void TvxLookupForm::ClearFilterClick()
{
    // Clearing the field also disables the apply button, through the field's textChanged signal.
    fFilterEdit->clear();
    fClearFilter->setEnabled(false);
    fRecords = 0;
    fFilter.clear();
    FetchData(kPageSize);
}

// Takes a new value, moves the grid to its row if the cursor is elsewhere, and reports the change.
// It is reached from outside and from the grid through RowChanged.
void TvxLookupForm::SetCurrentValue(const QVariant &AValue)
{
    // The types are compared as well, since variants of different types can be equal. This check
    // also ends the loop between grid and value: moving the cursor calls RowChanged, which calls
    // back here with the row's value.
    if (AValue.metaType() == fCurrentValue.metaType() && AValue == fCurrentValue)
        return;
    fCurrentValue = AValue;
    const int row = fGrid->currentIndex().row();
    if (fKeyColumn >= 0 && (row < 0 || fModel->Value(row, fKeyColumn) != AValue))
        LocateCurrentValue();
    if (OnCurrentValueChanged)
        OnCurrentValueChanged();
}

// Puts the cursor on the first loaded row that holds the current value. Rows of pages not yet
// fetched are not searched, and without a match the cursor stays where it is.
void TvxLookupForm::LocateCurrentValue()
{
    if (fKeyColumn < 0 || !fCurrentValue.isValid() || vxplatform::VarIsNull(fCurrentValue))
        return;
    if (TvxConditionItem::GetKind(fModel->FieldType(fKeyColumn)) == kotBlob)
        return;
    for (int row = 0; row < fModel->rowCount(); ++row) {
        const QVariant &value = fModel->Value(row, fKeyColumn);
        // The texts are compared too, so a current value given as the text 5 finds a row with the
        // integer 5. RowChanged then replaces it with the row's own typed value.
        if (value == fCurrentValue || value.toString() == fCurrentValue.toString()) {
            fGrid->setCurrentIndex(fModel->index(row, fKeyColumn));
            return;
        }
    }
}

void TvxLookupForm::RowChanged()
{
    if (fPositioning)
        return;
    const int row = fGrid->currentIndex().row();
    if (row >= 0 && fKeyColumn >= 0)
        SetCurrentValue(fModel->Value(row, fKeyColumn));
}

// Enter or a double click: the row's value becomes the current value first, so that the handler
// finds it already set. Does nothing without a row or a key column.
void TvxLookupForm::SelectCurrentRow()
{
    const int row = fGrid->currentIndex().row();
    if (row < 0 || fKeyColumn < 0)
        return;
    SetCurrentValue(fModel->Value(row, fKeyColumn));
    if (OnSelectCurrentValue)
        OnSelectCurrentValue();
}

void TvxLookupForm::ShowAt(const QPoint &AGlobal, int AAnchorTop)
{
    // INT_MIN stands for no anchor given; the point's own y is used then.
    move(vxPopupPosition(size(), AGlobal, AAnchorTop == INT_MIN ? AGlobal.y() : AAnchorTop));
    show();
    raise();
    activateWindow();
}

void TvxLookupForm::Close()
{
    close();
}

QSize TvxLookupForm::RememberedSize(TvxLookupFormKind AKind)
{
    return AKind == lfkDistinct ? gDistinctSize : gForeignKeySize;
}

void TvxLookupForm::ForgetSizes()
{
    gDistinctSize = QSize();
    gForeignKeySize = QSize();
}

// Remembers the size for the next window of the same kind. It is called when the visible window is
// resized other than by showEvent, and on Escape.
void TvxLookupForm::SaveFormSize()
{
    (fFormKind == lfkDistinct ? gDistinctSize : gForeignKeySize) = size();
}

void TvxLookupForm::FitDistinctColumn()
{
    if (fModel->columnCount() == 0)
        return;
    // The one column fills the grid, less a scroll bar when one shows.
    fGrid->horizontalHeader()->setStretchLastSection(true);
}

void TvxLookupForm::HideSilently()
{
    // The window is hidden before OnDone runs. The deactivation that follows finds it invisible
    // and does not report a lost focus as well.
    hide();
    if (OnDone)
        OnDone();
}

void TvxLookupForm::hideEvent(QHideEvent *AEvent)
{
    SetFollowsLanguage(false);
    QWidget::hideEvent(AEvent);
}

void TvxLookupForm::SetFollowsLanguage(bool AValue)
{
    // Registering and unregistering must stay paired, so a repeated request is ignored. Both
    // hideEvent and the destructor switch it off, which keeps the localizer from calling a window
    // that is gone.
    if (AValue == fFollowsLanguage)
        return;
    fFollowsLanguage = AValue;
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer()) {
        if (AValue)
            localizer->RegisterLocalizeNotification(this, &TvxLookupForm::LanguageChanged);
        else
            localizer->UnregisterLocalizeNotification(this, &TvxLookupForm::LanguageChanged);
    }
    // A language chosen while the window was hidden shows now.
    if (AValue)
        LocalizeCaptions();
}

void TvxLookupForm::LanguageChanged(QObject *)
{
    LocalizeCaptions();
}

// Follows the language at each show, but sets the size and loads the first page just once. A later
// show finds rows, filter and size as they were.
void TvxLookupForm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    SetFollowsLanguage(true);
    if (fShownOnce)
        return;
    fShownOnce = true;
    LocalizeCaptions();
    // While this flag is set, resizeEvent does not save the size, so the adjustments made here are
    // not remembered as the user's choice.
    fProgramResize = true;
    const QSize remembered = RememberedSize(fFormKind);
    if (fFormKind == lfkDistinct) {
        fGrid->horizontalHeader()->hide();
        if (remembered.isValid() && !remembered.isEmpty())
            resize(remembered);
    } else if (remembered.isValid() && !remembered.isEmpty()) {
        resize(remembered);
    }
    // The first show is at least 280 wide before scaling, though the window's minimum is 225: a
    // remembered width of 230 is widened to 280.
    if (width() < ScaleByDPI(280))
        resize(ScaleByDPI(280), height());
    try {
        FetchData(kPageSize);
        fProgramResize = true;
        if (fFormKind == lfkDistinct)
            FitDistinctColumn();
        fGrid->setFocus();
        // The first page is already shown at this point, so failing to find the current value must
        // not count as a failed load and hide the window.
        try {
            LocateCurrentValue();
        } catch (...) {
        }
    } catch (const std::exception &e) {
        // A failed first page hides the window without a message; the log says why.
        qInfo("lookup: the first page failed: %s", e.what());
        // Hiding waits for the event loop, because the window is still in the middle of being
        // shown. The factory has then returned as well, and OnDone can have been assigned.
        QTimer::singleShot(0, this, [this] { HideSilently(); });
    }
    fProgramResize = false;
}

void TvxLookupForm::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    if (fFormKind == lfkDistinct)
        FitDistinctColumn();
    if (fProgramResize || !isVisible())
        return;
    SaveFormSize();
}

// Gets the keys that the focused child did not handle, for example from a button. Enter counts as
// choosing the row here, not as applying the filter.
void TvxLookupForm::keyPressEvent(QKeyEvent *AEvent)
{
    if (!HandleKey(AEvent, false))
        QWidget::keyPressEvent(AEvent);
}

bool TvxLookupForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if ((AWatched == fGrid || AWatched == fFilterEdit) && AEvent->type() == QEvent::KeyPress &&
        HandleKey(static_cast<QKeyEvent *>(AEvent), AWatched == fFilterEdit))
        return true;
    return QWidget::eventFilter(AWatched, AEvent);
}

// The window sees keys first: Escape hides it, Enter picks the row or applies the filter.
bool TvxLookupForm::HandleKey(QKeyEvent *AKey, bool AInFilter)
{
    if (AKey->key() == Qt::Key_Escape) {
        // Escape saves the size even if the window was not resized.
        SaveFormSize();
        HideSilently();
        return true;
    }
    if (AKey->key() == Qt::Key_Return || AKey->key() == Qt::Key_Enter) {
        // Enter reports the key as handled even when nothing was chosen or applied, so the grid
        // and the filter field do not act on it too.
        vxGuardEvent([this, AInFilter] {
            if (AInFilter)
                ApplyFilterClick();
            else
                SelectCurrentRow();
        });
        return true;
    }
    return false;
}

bool TvxLookupForm::event(QEvent *AEvent)
{
    // The loss of focus is checked again once the event loop runs, so that a window which was
    // active again by then stays open. The timer is bound to the window and does not fire after
    // its destruction.
    if (AEvent->type() == QEvent::WindowDeactivate) {
        if (isVisible() && OnFocusLost)
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && !isActiveWindow() && OnFocusLost)
                    OnFocusLost();
            });
    }
    return QWidget::event(AEvent);
}

// A borderless window draws its own frame.
void TvxLookupForm::paintEvent(QPaintEvent *AEvent)
{
    QWidget::paintEvent(AEvent);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws the right and bottom lines one pixel past the rectangle, so it is made
    // one smaller to keep them inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
