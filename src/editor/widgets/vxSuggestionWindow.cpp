/*
 * Shows completion candidates beside the SQL editor's caret, with a small icon per row and a
 * second window for the current row's hint. Suggestion objects are turned into an array of display
 * rows, a reload handler may change that array, and a list widget is then filled from it. The row
 * painter reads the array by row number, so list and array must stay the same length and order.
 * Loading comes before placing, because the placement uses the filter text stored by the load. The
 * editor keeps the keyboard focus and passes keys in; a mouse press reports the choice through a
 * callback.
 */
#include "editor/widgets/vxSuggestionWindow.h"
#include "widgets/vxPopupPlacement.h"

#include "platform/Exception.h"
#include "core/vxQBTexts.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

// --- the completion images ----------------------------------------------------------

namespace {

const QColor kInk(64, 64, 64);

// Lays out a 16 by 16 table picture. The header band is filled after the white box, otherwise the
// box's brush would cover it, and the grid lines come last so that they stay visible over both.
void DrawGrid(QPainter &p, const QColor &AHeader)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), AHeader);
    p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
    p.drawLine(QPointF(1.5, 10), QPointF(14.5, 10));
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 13.5));
}

// Paints a white letter on a rounded badge. The font size is set in pixels, not points, so the
// letter keeps its proportion to the 16-unit drawing whatever the screen resolution.
void DrawLetter(QPainter &p, const QColor &ABack, const QString &ALetter)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ABack.darker(140), 1));
    p.setBrush(ABack);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, ALetter);
}

void RegisterImages()
{
    // The static initialiser runs on the first call and registers the drawing routines once; later
    // calls find it done and cost nothing.
    static const bool registered = [] {
        const QSize size(16, 16);
        RegisterBitmapResource(QStringLiteral("table"), size,
                               [](QPainter &p, const QRect &) { DrawGrid(p, QColor(70, 110, 200)); });
        RegisterBitmapResource(QStringLiteral("view"), size,
                               [](QPainter &p, const QRect &) { DrawGrid(p, QColor(60, 160, 80)); });
        RegisterBitmapResource(QStringLiteral("procedure"), size, [](QPainter &p, const QRect &) {
            DrawLetter(p, QColor(150, 90, 40), QStringLiteral("P"));
        });
        RegisterBitmapResource(QStringLiteral("synonym"), size, [](QPainter &p, const QRect &) {
            DrawLetter(p, QColor(120, 120, 140), QStringLiteral("S"));
        });
        RegisterBitmapResource(QStringLiteral("alias"), size, [](QPainter &p, const QRect &) {
            DrawLetter(p, QColor(200, 130, 30), QStringLiteral("a"));
        });
        RegisterBitmapResource(QStringLiteral("field"), size, [](QPainter &p, const QRect &) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 4.5, 13, 7));
            p.fillRect(QRectF(2, 5, 12, 6), QColor(250, 220, 120));
            p.drawLine(QPointF(5.5, 4.5), QPointF(5.5, 11.5));
        });
        RegisterBitmapResource(QStringLiteral("database"), size, [](QPainter &p, const QRect &) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(200, 215, 240));
            p.drawRect(QRectF(2.5, 4, 11, 9));
            p.drawEllipse(QRectF(2.5, 10.5, 11, 4));
            p.drawEllipse(QRectF(2.5, 1.5, 11, 5));
        });
        RegisterBitmapResource(QStringLiteral("schema"), size, [](QPainter &p, const QRect &) {
            QPainterPath path;
            path.moveTo(1.5, 3.5);
            path.lineTo(6, 3.5);
            path.lineTo(7.5, 5.5);
            path.lineTo(14.5, 5.5);
            path.lineTo(14.5, 13.5);
            path.lineTo(1.5, 13.5);
            path.closeSubpath();
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(240, 200, 90));
            p.drawPath(path);
        });
        RegisterBitmapResource(QStringLiteral("template"), size, [](QPainter &p, const QRect &) {
            DrawLetter(p, QColor(110, 110, 110), QStringLiteral("T"));
        });
        RegisterBitmapResource(QStringLiteral("function"), size, [](QPainter &p, const QRect &) {
            DrawLetter(p, QColor(128, 0, 128), QStringLiteral("f"));
        });
        RegisterBitmapResource(QStringLiteral("keyword"), size, [](QPainter &p, const QRect &) {
            DrawLetter(p, QColor(40, 80, 200), QStringLiteral("K"));
        });
        return true;
    }();
    (void)registered;
}

} // namespace

// Looks the icon up by name and keeps it for later paints, as rows ask for their image on each
// repaint. An unknown or empty name gives a null icon, for which the row painter leaves the image
// column blank. The cache has no lock, so call this on the GUI thread.
QIcon vxSuggestionImage(const QString &AName)
{
    RegisterImages();
    static QHash<QString, QIcon> icons;
    // A new image needs both a registration above and an entry in vxSuggestionImageNames; without
    // the entry it is refused here.
    if (AName.isEmpty() || !vxSuggestionImageNames().contains(AName))
        return QIcon();
    auto found = icons.constFind(AName);
    if (found != icons.constEnd())
        return found.value();
    const QIcon icon = vxBitmapIcon(AName, true);
    icons.insert(AName, icon);
    return icon;
}

// --- tool-tip -------------------------------------------------------------------------

TvxSuggestionToolTipControl::TvxSuggestionToolTipControl()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("TvxSuggestionToolTipControl"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fLabel = new QLabel(this);
    fLabel->setObjectName(QStringLiteral("LabelToolTip"));
    fLabel->setAutoFillBackground(true);
    QPalette palette = fLabel->palette();
    // The label paints itself with the Window and WindowText roles, so the tool-tip colours are
    // copied into those two.
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    fLabel->setPalette(palette);
    fLabel->setMargin(3);
    // Plain text keeps characters such as < and & in a hint as they are, instead of letting the
    // label read them as markup.
    fLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(fLabel);
    resize(217, 12);
}

// Resizes the window to the text at once: ShowToolTip reads the width straight afterwards to place
// the hint on the left of the list.
void TvxSuggestionToolTipControl::SetText(const QString &AText)
{
    fLabel->setText(AText);
    fLabel->adjustSize();
    resize(fLabel->sizeHint());
}

QString TvxSuggestionToolTipControl::Text() const
{
    return fLabel->text();
}

// --- the row painter ------------------------------------------------------------------

class TvxSuggestionWindow::TDelegate : public QStyledItemDelegate
{
public:
    // The window is passed as the QObject parent and so deletes the delegate; fWindow itself is a
    // plain back pointer.
    explicit TDelegate(TvxSuggestionWindow *AWindow) : QStyledItemDelegate(AWindow), fWindow(AWindow) {}

    // Takes the height from the row height that SetEditorFont works out, so painting, paging and
    // window size agree on it. The width is nominal, since the list has no horizontal scrolling.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(10, fWindow->RowHeight());
    }

    // Draws a row from the window's item array, not from the model's text: background, icon, then
    // the name with its marked spans underlined.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        const int index = AIndex.row();
        // Fires when the list and the item array have gone out of step, which would otherwise read
        // past the end of the array.
        VX_ASSERT_MSG(index >= 0 && index < fWindow->ItemsCount() && size_t(index) < fWindow->Items().size(),
                      QStringLiteral("SuggestionWindow: row %1 out of the list").arg(index));
        const TvxSuggestionItem &row = fWindow->Items()[size_t(index)];
        APainter->save();
        // The runs of a row are placed from the left: a painter that took a
        // right-to-left direction (from the program) would flip each one.
        APainter->setLayoutDirection(Qt::LeftToRight);
        const QRect rect = AOption.rect;
        const bool selected = AOption.state & QStyle::State_Selected;
        const QPalette &palette = fWindow->ListBox()->palette();
        QColor textColor = vxColor(row.Color);
        if (!textColor.isValid())
            textColor = palette.color(QPalette::Text);
        // The current row is always highlighted, but in the paler inactive colours until the list
        // becomes active, which tells the user whether arrow keys already move the selection.
        if (selected) {
            const bool active = fWindow->IsActive();
            APainter->fillRect(rect, active ? palette.color(QPalette::Active, QPalette::Highlight)
                                            : palette.color(QPalette::Inactive, QPalette::Highlight).lighter(115));
            textColor = active ? palette.color(QPalette::Active, QPalette::HighlightedText)
                               : palette.color(QPalette::Inactive, QPalette::HighlightedText);
        }
        const QIcon icon = vxSuggestionImage(row.Image);
        if (!icon.isNull()) {
            const int side = 16;
            // Centres the icon and rounds halves up: in a row 21 pixels high, (21 - 16) / 2.0 is
            // 2.5, so the icon starts 3 pixels down.
            const int top = rect.top() + int(std::lround((rect.height() - side) / 2.0));
            icon.paint(APainter, QRect(rect.left() + 1, top, side, side));
        }
        QFont normal = AOption.font;
        QFont underlined = normal;
        underlined.setUnderline(true);
        APainter->setPen(textColor);
        // Text begins 25 pixels in, past the icon. ShowAt subtracts the same 25 to line the names
        // up with the typed text, so change both together.
        int x = rect.left() + 25;
        const QString &text = row.DisplayString;
        // Draws one stretch of the name and moves x on by its width, so the calls must come in
        // text order. Empty stretches are skipped.
        auto run = [&](int AFrom, int ALength, bool AUnderline) {
            if (ALength <= 0)
                return;
            const QString part = text.mid(AFrom, ALength);
            APainter->setFont(AUnderline ? underlined : normal);
            const QFontMetrics metrics(APainter->font());
            APainter->drawText(QRect(x, rect.top(), rect.right() - x + 1, rect.height()),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
            x += metrics.horizontalAdvance(part);
        };
        int at = 0;
        // Clamping keeps spans inside the text and stops one from starting before the previous one
        // ended, so no character is drawn twice. For "Customers" with a span at 0 of length 4,
        // "Cust" is underlined and the remaining "omers" is drawn by the final run. A span at 7 of
        // length 5 is cut at 9.
        for (const TvxColorSpan &span : row.ColorSpanDynArray) {
            const int start = std::clamp(int(span.Start), at, int(text.size()));
            const int end = std::clamp(int(span.Start + span.Length), start, int(text.size()));
            run(at, start - at, false);
            run(start, end - start, true);
            at = end;
        }
        run(at, int(text.size()) - at, false);
        APainter->restore();
    }

private:
    TvxSuggestionWindow *fWindow;
};

// --- the pop-up -----------------------------------------------------------------------

TvxSuggestionWindow::TvxSuggestionWindow(TvxSqlTextEditor *AOwner)
    // A tool-tip kind of window: shown, it is never activated, so the
    // editor keeps the focus and the keyboard.
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      fEditor(AOwner)
{
    // The editor is used without further checks for options, colours and font height, already
    // during this constructor.
    VX_ASSERT_MSG(AOwner != nullptr, QStringLiteral("SuggestionWindow: the owner must be the SQL editor"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("TvxSuggestionWindow"));
    // Its rows are SQL, read left to right like the editor's text, in a
    // right-to-left language too (mirrored, a row's matched part was drawn
    // over the rest of its name).
    setLayoutDirection(Qt::LeftToRight);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fListBox = new QListWidget(this);
    fListBox->setObjectName(QStringLiteral("ListBox"));
    fListBox->setFocusPolicy(Qt::NoFocus);
    fListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    fListBox->setUniformItemSizes(true);
    // No horizontal bar is needed because UpdateWindowParams makes the window wide enough for the
    // longest row.
    fListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fListBox->setItemDelegate(new TDelegate(this));
    fListBox->setFrameShape(QFrame::Box);
    fListBox->setLineWidth(1);
    layout->addWidget(fListBox);

    // This panel takes the place of the list when there are no rows; UpdateWindowParams switches
    // between the two.
    fPanel = new QWidget(this);
    fPanel->setObjectName(QStringLiteral("pnoSuggestions"));
    auto *panelLayout = new QVBoxLayout(fPanel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    fNoSuggestions = new QLabel(fPanel);
    fNoSuggestions->setObjectName(QStringLiteral("lnoSuggestions"));
    fNoSuggestions->setText(VXQB_TEXT("TvxSuggestionWindow", "pnoSuggestions.lnoSuggestions.Caption", "No suggestions"));
    fNoSuggestions->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    panelLayout->addStretch();
    panelLayout->addWidget(fNoSuggestions);
    layout->addWidget(fPanel);

    // Fires for keyboard moves and SetRecNo as well as for clicks, so the hint follows the current
    // row however it changed.
    connect(fListBox, &QListWidget::currentRowChanged, this, [this](int) { vxGuardEvent([this] { ListBoxClick(); }); });
    // The pressed row is made current first, so that a selection handler calling GetCurrentItem
    // gets the row under the mouse.
    connect(fListBox, &QListWidget::itemPressed, this, [this](QListWidgetItem *AItem) {
        vxGuardEvent([this, AItem] {
            fListBox->setCurrentItem(AItem);
            ListBoxMouseDown();
        });
    });

    // Must exist before SetEditorFont below, which passes the font on to it.
    FToolTip = new TvxSuggestionToolTipControl();
    resize(200, 200);
    SetEditorFont(font());
    hide();
}

TvxSuggestionWindow::~TvxSuggestionWindow()
{
    // The hint is a top-level window without a parent, so Qt does not delete it along with the
    // pop-up.
    delete FToolTip;
}

void TvxSuggestionWindow::SetEditorFont(const QFont &AFont)
{
    setFont(AFont);
    fListBox->setFont(AFont);
    // The rows hold a 16-pixel image and a line of the font.
    fRowHeight = std::max(QFontMetrics(AFont).height() + 2, ScaleByDPI(16) + 2);
    FToolTip->setFont(AFont);
    FToolTip->LabelToolTip()->setFont(AFont);
    // Makes the list ask the delegate for sizes again, so it has to follow the new row height. The
    // window size, which depends on the same height, is updated after it.
    fListBox->doItemsLayout();
    UpdateWindowParams();
}

int TvxSuggestionWindow::ItemsCount() const
{
    return fListBox->count();
}

int TvxSuggestionWindow::RecNo() const
{
    if (fListBox->count() == 0)
        return -1;
    return fListBox->currentRow();
}

// Ignores a row outside the list, so callers can ask for row 0 without checking for an empty list.
void TvxSuggestionWindow::SetRecNo(int AValue)
{
    if (AValue >= 0 && AValue < fListBox->count())
        fListBox->setCurrentRow(AValue);
}

// Switches the highlight to the active colours and starts at the top; an empty list stays
// inactive. The explicit repaint is needed because row 0 is often current already, and then no row
// change triggers one.
void TvxSuggestionWindow::Activate()
{
    if (fListBox->count() > 0) {
        FActive = true;
        SetRecNo(0);
    }
    fListBox->viewport()->update();
}

void TvxSuggestionWindow::ShowAt(const QPoint &APoint, QWidget *AControl)
{
    // The list stays whole on the screen's available area: past the right
    // edge it moves left, with no room below the caret's line it opens above it.
    const QRect available = vxAvailableScreenArea(APoint);
    int x;
    // QRect::right() is the last pixel inside, hence the + 1. With a right() of 1919, a width of
    // 300 and a point at 1700, the sum 2000 exceeds 1920, so x becomes 1620 and the hint goes to
    // the left side.
    if (APoint.x() + width() > available.right() + 1) {
        SetToolTipPosition(ttpLeft);
        x = std::max(available.right() + 1 - width(), available.left());
    } else {
        SetToolTipPosition(ttpRight);
        x = APoint.x();
    }
    // Moves left by the frame, the painter's text offset and the width of the typed filter, so
    // that the names start one filter width before x. With x at 400, a frame of 1 and a filter 14
    // pixels wide, the window starts at 360.
    int left = x - fListBox->frameWidth() - 25;
    if (!fFilter.isEmpty())
        left -= QFontMetrics(fListBox->font()).horizontalAdvance(fFilter);
    // Keeps the shift from pushing the pop-up beyond the left edge of the control.
    if (AControl) {
        const int clientLeft = AControl->mapToGlobal(QPoint(0, 0)).x();
        if (left < clientLeft)
            left = clientLeft;
    }
    // The point and the top of the caret's line are remembered so that UpdateWindowParams can
    // place the window again when its size changes.
    fPlacedAt = QPoint(left, APoint.y());
    fAnchorTop = APoint.y() - fEditor->FontHeight();
    fPlaced = true;
    move(vxPopupPosition(size(), fPlacedAt, fAnchorTop, available));
    // Showing runs showEvent, which places the hint from the window's position and the chosen
    // side; both must be set by now.
    show();
    raise();
    SetRecNo(0);
}

// Also clears the active state, so the next showing starts with the inactive highlight and the
// first arrow key activates the list again.
void TvxSuggestionWindow::HideWindow()
{
    hide();
    FActive = false;
}

// Returns an empty item when there is no current row, so callers need to test the content rather
// than expect a failure.
TvxSuggestionItem TvxSuggestionWindow::GetCurrentItem() const
{
    const int row = RecNo();
    if (row >= 0 && row < ItemsCount() && size_t(row) < FSuggestionItemArray.size())
        return FSuggestionItemArray[size_t(row)];
    return TvxSuggestionItem();
}

// Returns true for keys the list takes, and false to leave the key to the caller. Without a
// current row, Down is the one key taken, as an entry into the list.
bool TvxSuggestionWindow::HandleKeyMessage(QKeyEvent *AEvent)
{
    if (AEvent->type() != QEvent::KeyPress || fListBox->count() == 0)
        return false;
    const int key = AEvent->key();
    bool passes;
    if (RecNo() == -1)
        passes = key == Qt::Key_Down;
    else
        passes = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Home ||
                 key == Qt::Key_Up || key == Qt::Key_Down;
    if (!passes)
        return false;
    ListBoxKeyDown(AEvent);
    // With a single row, Up and Down wrap onto the same row and no change is signalled, so the
    // repaint is asked for here.
    if (fListBox->count() == 1 && (key == Qt::Key_Up || key == Qt::Key_Down))
        fListBox->viewport()->update();
    return true;
}

bool TvxSuggestionWindow::ListBoxKeyDown(QKeyEvent *AEvent)
{
    const int count = fListBox->count();
    if (count == 0)
        return false;
    const int key = AEvent->key();
    // Arrow and paging keys on the numeric pad carry the keypad modifier; without removing it they
    // would not compare equal to the plain or Ctrl combinations below.
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
    const int row = RecNo();
    // A page is the number of whole rows in view: a viewport of 220 with rows of 20 gives 11. The
    // two lower limits prevent a division by zero and a page of no rows.
    const int page = std::max(1, fListBox->viewport()->height() / std::max(fRowHeight, 1));
    if ((key == Qt::Key_PageUp && mods == Qt::ControlModifier) || (key == Qt::Key_Home && mods == Qt::NoModifier)) {
        SetRecNo(0);
        return true;
    }
    if ((key == Qt::Key_PageDown && mods == Qt::ControlModifier) || (key == Qt::Key_End && mods == Qt::NoModifier)) {
        SetRecNo(count - 1);
        return true;
    }
    // Loading has already selected row 0, so moving on this first press would skip it.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !FActive) {
        // The first arrow only makes the list active.
        FActive = true;
        if (row < 0)
            SetRecNo(0);
        fListBox->viewport()->update();
        return true;
    }
    // Arrows wrap round, while paging stops at the ends. In a list of 5, Down on row 4 goes to row
    // 0 and Up on row 0 to row 4, but Page Down stays on row 4.
    switch (key) {
    case Qt::Key_Up:
        SetRecNo(row <= 0 ? count - 1 : row - 1);
        return true;
    case Qt::Key_Down:
        SetRecNo(row >= count - 1 ? 0 : row + 1);
        return true;
    case Qt::Key_PageUp:
        SetRecNo(std::max(0, row - page));
        return true;
    case Qt::Key_PageDown:
        SetRecNo(std::min(count - 1, row + page));
        return true;
    default:
        return false;
    }
}

void TvxSuggestionWindow::FillSuggestionItem(TvxSuggestionItem &ARow, const TvxSuggestionObject &AItem,
                                             const QStringList &ANameParts) const
{
    QString prefix;
    if (!ANameParts.isEmpty()) {
        prefix = TvxSqlTextEditorHelpers::CollectNameParts(ANameParts, 1);
        prefix += QLatin1Char('.');
    }
    ARow.DisplayString = AItem.DisplayString;
    ARow.StringToInsert = AItem.StringToInsert;
    // Cuts the qualifier the user has typed from the displayed name, ignoring case: with the
    // prefix "dbo.", "dbo.Orders" shows as "Orders". The text to insert is not cut.
    if (!prefix.isEmpty() && ARow.DisplayString.startsWith(prefix, Qt::CaseInsensitive))
        ARow.DisplayString = ARow.DisplayString.mid(prefix.size());

    // Catalog names keep their spelling, as a change of case can make a quoted identifier name
    // something else. Rows of other kinds follow the keyword casing option.
    const bool catalogRow = dynamic_cast<const TvxMetadataSuggestionObject *>(&AItem) ||
                            dynamic_cast<const TvxMetadataFieldSuggestionObject *>(&AItem) ||
                            dynamic_cast<const TvxNamespaceSuggestionObject *>(&AItem);
    TvxSqlTextEditorProperties *options = fEditor->SqlTextEditorOptions();
    if (catalogRow) {
        ARow.metadataObject = AItem.MetadataObject();
        if (auto *field = dynamic_cast<const TvxMetadataFieldSuggestionObject *>(&AItem))
            ARow.metadataField = field->MetadataField();
    } else {
        auto casing = [options](const QString &AText) {
            switch (options->KeywordsCasing()) {
            case akcLowercase: return AText.toLower();
            case akcUppercase: return AText.toUpper();
            case akcCapitalized: return TvxSqlTextEditorHelpers::Capitalized(AText);
            }
            return AText;
        };
        ARow.DisplayString = casing(ARow.DisplayString);
        ARow.StringToInsert = casing(ARow.StringToInsert);
    }
    if (AItem.ObjectType == sotKeyword)
        ARow.Color = options->Colors()->KeywordColor();
    else if (AItem.ObjectType == sotFunc)
        ARow.Color = options->Colors()->FunctionColor();
    else
        ARow.Color = fEditor->TextEditorOptions()->Colors()->TextColor();
    ARow.Image = AItem.Image();
    ARow.Tooltip = AItem.Tooltip;
    ARow.ObjectType = AItem.ObjectType;
    ARow.isMetadataFieldSuggestionObject = dynamic_cast<const TvxMetadataFieldSuggestionObject *>(&AItem) != nullptr;
    ARow.ColorSpanDynArray = AItem.ColorSpan;
    // Adds the parent's name when it is not the default one and the user has typed no qualifier.
    // With parent "sales", typing "or" makes "Orders" insert as "sales.Orders"; after "sales.or"
    // there are two name parts and nothing is added. This follows the casing step, so the parent's
    // name is not recased.
    if (AItem.Parent && !AItem.Parent->IsDefault && ANameParts.size() <= 1)
        ARow.StringToInsert = AItem.Parent->StringToInsert + QLatin1Char('.') + ARow.StringToInsert;
}

void TvxSuggestionWindow::LoadSuggestionItems(const TSuggestionObjectList &ASuggestions,
                                              const QStringList &ACurrentNameParts)
{
    // Painting stays off while list and array differ in length, since the row painter asserts that
    // they match.
    fListBox->setUpdatesEnabled(false);
    {
        // Clearing would signal a row change, and the hint would then be looked up in the array of
        // the previous load.
        const QSignalBlocker blocker(fListBox);
        fListBox->clear();
    }
    FSuggestionItemArray.assign(size_t(ASuggestions.Count()), TvxSuggestionItem());
    // The innermost name part comes first; ShowAt measures it to line the rows up.
    fFilter = ACurrentNameParts.isEmpty() ? QString() : ACurrentNameParts.first();
    for (int i = 0; i < ASuggestions.Count(); ++i)
        FillSuggestionItem(FSuggestionItemArray[size_t(i)], *ASuggestions.Items(i), ACurrentNameParts);
    // The handler runs before the list is filled, so the list takes its rows from the array as the
    // handler leaves it.
    if (FReloadSuggestionsList)
        FReloadSuggestionsList(ACurrentNameParts, FSuggestionItemArray);
    {
        const QSignalBlocker blocker(fListBox);
        for (const TvxSuggestionItem &row : FSuggestionItemArray)
            fListBox->addItem(row.DisplayString);
    }
    fListBox->setUpdatesEnabled(true);
    // Forgetting the last row makes row 0 count as a change, so its hint is refreshed even if row
    // 0 was current before the reload.
    FLastRecNo = -1;
    SetRecNo(0);
    UpdateWindowParams();
    // Repeated after the resize because the hint's position depends on the new width. With no rows
    // this hides it.
    if (isVisible())
        ShowToolTip(true);
}

void TvxSuggestionWindow::ClearSuggestionItems()
{
    const QSignalBlocker blocker(fListBox);
    fListBox->clear();
    FSuggestionItemArray.clear();
}

// Selects the first row whose shown or inserted text starts with the innermost name part, ignoring
// case. "sa" can thus find "Orders" if it inserts "sales.Orders". An empty filter matches row 0;
// without a match the current row stays and the result is false.
bool TvxSuggestionWindow::SetFilter(const QStringList &AFilterNameParts)
{
    const QString f = AFilterNameParts.isEmpty() ? QString() : AFilterNameParts.first().toLower();
    const int count = std::min(fListBox->count(), int(FSuggestionItemArray.size()));
    for (int i = 0; i < count; ++i) {
        const TvxSuggestionItem &row = FSuggestionItemArray[size_t(i)];
        if (row.DisplayString.toLower().startsWith(f) || row.StringToInsert.toLower().startsWith(f)) {
            SetRecNo(i);
            return true;
        }
    }
    return false;
}

void TvxSuggestionWindow::UpdateWindowParams()
{
    const int rows = fListBox->count();
    fPanel->setVisible(rows == 0);
    fListBox->setVisible(rows > 0);
    QPalette palette = fListBox->palette();
    const QColor back = vxColor(fEditor->TextEditorOptions()->Colors()->BackColor());
    if (back.isValid()) {
        palette.setColor(QPalette::Base, back);
        fListBox->setPalette(palette);
    }
    const int frame = 2 * fListBox->frameWidth();
    int height;
    int width;
    const QFontMetrics metrics(font());
    if (rows == 0) {
        height = ScaleByDPI(41);
        width = metrics.horizontalAdvance(fNoSuggestions->text() + QStringLiteral("**"));
        width = std::max(width, fNoSuggestions->sizeHint().width() + 8);
    } else {
        // Shows up to 11 rows: 3 rows of 20 with a frame total of 2 give 62, and 30 rows give 222.
        // From 12 rows on the scroll bar appears, and the width below allows for it; keep these
        // limits in step.
        height = std::min(rows, 11) * fRowHeight + frame;
        int widest = 0;
        for (const TvxSuggestionItem &row : FSuggestionItemArray)
            widest = std::max(widest, metrics.horizontalAdvance(row.DisplayString));
        // The 50 covers the 25 pixels before the text and leaves room on the right.
        width = widest + 50;
        if (rows >= 12)
            width += fListBox->verticalScrollBar()->sizeHint().width();
    }
    width = std::max(width, ScaleByDPI(120));
    fListBox->setVerticalScrollBarPolicy(rows >= 12 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setFixedSize(width, height);
    // A list that grew or shrank while shown is placed again.
    if (fPlaced && isVisible())
        move(vxPopupPosition(size(), fPlacedAt, fAnchorTop));
}

// Shows the current row's hint beside the list, level with that row, or hides it when the hint is
// blank or no row is current.
void TvxSuggestionWindow::ShowToolTip(bool AShow)
{
    const int row = RecNo();
    if (AShow && row >= 0 && size_t(row) < FSuggestionItemArray.size() &&
        !FSuggestionItemArray[size_t(row)].Tooltip.trimmed().isEmpty()) {
        QString text = FSuggestionItemArray[size_t(row)].Tooltip.trimmed();
        // Turns a backslash followed by n, written out in the hint text, into a real line break.
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        FToolTip->SetText(text);
        const QRect rowRect = fListBox->visualItemRect(fListBox->item(row));
        const QPoint rowTop = fListBox->viewport()->mapTo(this, rowRect.topLeft());
        QPoint point;
        if (FToolTipPosition == ttpRight)
            point = QPoint(width() + 4, rowTop.y() + 4);
        else
            point = QPoint(-FToolTip->width() - 4, rowTop.y() + 4);
        point = mapToGlobal(point);
        // Already in the right place with the new text set above, so moving and raising it again
        // is unnecessary.
        if (FToolTip->isVisible() && FToolTip->pos() == point)
            return;
        FToolTip->move(point);
        FToolTip->show();
        FToolTip->raise();
        return;
    }
    FToolTip->hide();
}

void TvxSuggestionWindow::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    vxGuardEvent([this] { ShowToolTip(fListBox->count() > 0); });
}

void TvxSuggestionWindow::hideEvent(QHideEvent *AEvent)
{
    QWidget::hideEvent(AEvent);
    // The hint is a separate top-level window and would otherwise stay on the screen after the
    // list has gone.
    FToolTip->hide();
}

void TvxSuggestionWindow::moveEvent(QMoveEvent *AEvent)
{
    QWidget::moveEvent(AEvent);
    // The hint does not move with the list by itself, so its position is worked out again from the
    // new one.
    if (FToolTip->isVisible())
        vxGuardEvent([this] { ShowToolTip(true); });
}

// Refreshes the hint once per row change; a repeated signal for the same row does nothing.
void TvxSuggestionWindow::ListBoxClick()
{
    if (RecNo() != FLastRecNo) {
        if (isVisible())
            ShowToolTip(true);
        FLastRecNo = RecNo();
    }
}

void TvxSuggestionWindow::ListBoxMouseDown()
{
    // A single press is enough to choose the row, and asks for the whole word to be replaced.
    // Without a handler the press just moves the selection.
    if (FOnItemSelected)
        FOnItemSelected(srtFullWord);
}
