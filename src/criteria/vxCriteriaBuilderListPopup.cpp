/*
 * Runs a popup window that edits a list of values of one kind: a line editor or date/time picker
 * on top, a grid of the values below, and buttons to sort, copy, paste and clear. fValues holds
 * the list in stored form; the grid is rebuilt from it after each change and shows it as display
 * text. Typed and pasted text goes the other way, validated first and then converted to stored
 * form. The grid has one empty input row after the last value. OnFocusLost and OnCancel report the
 * end of editing, and ResultString gives the joined list.
 */
#include "criteria/vxCriteriaBuilderListPopup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "criteria/vxCriteriaBuilderLookup.h"
#include "criteria/vxDateTimePicker.h"
#include "model/vxQueryBuilderOptions.h"
#include "platform/Exception.h"
#include "widgets/vxPopupPlacement.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

using namespace vxCriteria;

namespace {

// --- glyphs ----------------------------------------------------------------------

using TDraw = std::function<void(QPainter &, qreal)>;

// Registers a 16 x 16 drawing under a name. The drawer gets the size of one grid unit, so its
// coordinates stay on a 16-unit grid at whatever size is asked: for a rectangle 32 wide the unit
// is 2, and a point at 8 lands at 16.
void RegisterGlyph(const char *AName, const TDraw &ADraw)
{
    // ADraw is captured by value, so the registered function keeps its own copy after this call
    // has returned.
    RegisterBitmapResource(QString::fromLatin1(AName), QSize(16, 16), [ADraw](QPainter &APainter, const QRect &ARect) {
        // The drawers change pen and brush and never put them back, so the painter's state is
        // saved around them, together with the translation and the antialiasing hint.
        APainter.save();
        APainter.translate(ARect.topLeft());
        APainter.setRenderHint(QPainter::Antialiasing);
        ADraw(APainter, ARect.width() / 16.0);
        APainter.restore();
    });
}

QPen Pen(const QColor &AColor, qreal AWidth)
{
    return QPen(AColor, AWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

void vxRegisterListPopupGlyphs()
{
    // The static is initialised by the lambda, so the registration runs on the first call and
    // later calls do nothing. That lets each popup's constructor call this function freely.
    static const bool registered = [] {
        const QColor red(190, 40, 40), green(40, 140, 60), blue(40, 90, 170), grey(80, 80, 80);
        // The colours are locals of the enclosing lambda, so each drawer copies the ones it needs
        // instead of referring to them.
        RegisterGlyph("VXQBLISTITEMDELETE", [red](QPainter &p, qreal u) {
            p.setPen(Pen(red, 1.8 * u));
            p.drawLine(QPointF(4.5 * u, 4.5 * u), QPointF(11.5 * u, 11.5 * u));
            p.drawLine(QPointF(11.5 * u, 4.5 * u), QPointF(4.5 * u, 11.5 * u));
        });
        RegisterGlyph("VXQBLISTITEMADD", [green](QPainter &p, qreal u) {
            p.setPen(Pen(green, 2.2 * u));
            p.drawLine(QPointF(8 * u, 3 * u), QPointF(8 * u, 13 * u));
            p.drawLine(QPointF(3 * u, 8 * u), QPointF(13 * u, 8 * u));
        });
        RegisterGlyph("VXQBLISTITEMREPLACE", [blue](QPainter &p, qreal u) {
            p.setPen(Pen(blue, 1.6 * u));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. The arc starts at 30 and spans 270 degrees, so it ends at 300 and leaves a
            // 90 degree gap at the right, below the arrow head.
            p.drawArc(QRectF(3 * u, 3 * u, 10 * u, 10 * u), 30 * 16, 270 * 16);
            p.setBrush(blue);
            QPolygonF head;
            head << QPointF(10 * u, 1.5 * u) << QPointF(14.5 * u, 4.5 * u) << QPointF(10 * u, 7 * u);
            p.drawPolygon(head);
        });
        // Returns a drawer for either direction, so the two sort glyphs share one drawing and
        // differ in the line widths and the end that carries the arrow head.
        const auto sortGlyph = [blue, grey](bool AUp) {
            return [blue, grey, AUp](QPainter &p, qreal u) {
                p.setPen(Pen(grey, 1.2 * u));
                for (int i = 0; i < 3; ++i) {
                    // The three lines are 3, 5 and 7 units wide from top to bottom for ascending,
                    // and 7, 5 and 3 for descending.
                    const qreal w = AUp ? 3 + 2 * i : 7 - 2 * i;
                    p.drawLine(QPointF(2 * u, (4 + 4 * i) * u), QPointF((2 + w) * u, (4 + 4 * i) * u));
                }
                p.setPen(Pen(blue, 1.5 * u));
                p.drawLine(QPointF(12 * u, 3 * u), QPointF(12 * u, 13 * u));
                // The y axis points down: the ascending tip is at y 3 with its barbs ending at
                // 6.5, the descending tip at y 13 with barbs ending at 9.5.
                const qreal tip = AUp ? 3 : 13, back = AUp ? 6.5 : 9.5;
                p.drawLine(QPointF(12 * u, tip * u), QPointF(9.5 * u, back * u));
                p.drawLine(QPointF(12 * u, tip * u), QPointF(14.5 * u, back * u));
            };
        };
        RegisterGlyph("VXQBLISTPOPUPSORTINC", sortGlyph(true));
        RegisterGlyph("VXQBLISTPOPUPSORTDEC", sortGlyph(false));
        RegisterGlyph("CRITERIABUILDER_CLEAR_FILTER", [red, grey](QPainter &p, qreal u) {
            p.setPen(Pen(grey, 1.1 * u));
            p.setBrush(QColor(235, 235, 235));
            p.drawRect(QRectF(2.5 * u, 2.5 * u, 9 * u, 11 * u));
            p.setPen(Pen(red, 1.8 * u));
            p.drawLine(QPointF(8.5 * u, 8.5 * u), QPointF(14 * u, 14 * u));
            p.drawLine(QPointF(14 * u, 8.5 * u), QPointF(8.5 * u, 14 * u));
        });
        RegisterGlyph("VXQBOPENLOOKUPEDITOR", [blue, grey](QPainter &p, qreal u) {
            p.setPen(Pen(grey, 1.1 * u));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5 * u, 2.5 * u, 11 * u, 11 * u));
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(3.5 * u, (5.5 + 3 * i) * u), QPointF(10.5 * u, (5.5 + 3 * i) * u));
            p.setPen(Pen(blue, 1.6 * u));
            p.drawLine(QPointF(12 * u, 8 * u), QPointF(15 * u, 8 * u));
            p.drawLine(QPointF(13.5 * u, 6 * u), QPointF(15 * u, 8 * u));
            p.drawLine(QPointF(13.5 * u, 10 * u), QPointF(15 * u, 8 * u));
        });
        RegisterGlyph("VXQBLISTPOPUPOK", [green](QPainter &p, qreal u) {
            p.setPen(Pen(green, 2.2 * u));
            p.drawPolyline(QPolygonF() << QPointF(3 * u, 8.5 * u) << QPointF(6.5 * u, 12 * u) << QPointF(13 * u, 4 * u));
        });
        RegisterGlyph("VXQBLISTPOPUPCANCEL", [red](QPainter &p, qreal u) {
            p.setPen(Pen(red, 2 * u));
            p.drawLine(QPointF(4 * u, 4 * u), QPointF(12 * u, 12 * u));
            p.drawLine(QPointF(12 * u, 4 * u), QPointF(4 * u, 12 * u));
        });
        RegisterGlyph("VXQBLISTPOPUPCOPY", [grey](QPainter &p, qreal u) {
            p.setPen(Pen(grey, 1.1 * u));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5 * u, 2.5 * u, 8 * u, 9 * u));
            p.drawRect(QRectF(5.5 * u, 5.5 * u, 8 * u, 9 * u));
        });
        RegisterGlyph("VXQBLISTPOPUPPASTE", [grey, blue](QPainter &p, qreal u) {
            p.setPen(Pen(grey, 1.1 * u));
            p.setBrush(QColor(210, 180, 130));
            p.drawRect(QRectF(2.5 * u, 3.5 * u, 9 * u, 11 * u));
            p.setBrush(Qt::white);
            p.setPen(Pen(blue, 1.1 * u));
            p.drawRect(QRectF(7.5 * u, 7.5 * u, 6.5 * u, 7 * u));
            p.setPen(Pen(grey, 1.1 * u));
            p.drawRect(QRectF(5 * u, 1.5 * u, 4 * u, 3 * u));
        });
        RegisterGlyph("VXQBLISTPOPUPSELECTALL", [blue, grey](QPainter &p, qreal u) {
            // Built directly as a QPen because the Pen() helper makes solid lines, and this frame
            // is dotted.
            p.setPen(QPen(grey, 1.1 * u, Qt::DotLine));
            p.setBrush(QColor(200, 220, 245));
            p.drawRect(QRectF(2.5 * u, 2.5 * u, 11 * u, 11 * u));
            p.setPen(Pen(blue, 1.2 * u));
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(4.5 * u, (5.5 + 2.5 * i) * u), QPointF(11.5 * u, (5.5 + 2.5 * i) * u));
        });
        RegisterGlyph("VXQBLISTPOPUPCUT", [grey](QPainter &p, qreal u) {
            p.setPen(Pen(grey, 1.3 * u));
            p.drawLine(QPointF(5 * u, 2 * u), QPointF(10.5 * u, 10 * u));
            p.drawLine(QPointF(11 * u, 2 * u), QPointF(5.5 * u, 10 * u));
            p.drawEllipse(QPointF(4.5 * u, 12 * u), 2.2 * u, 2.2 * u);
            p.drawEllipse(QPointF(11.5 * u, 12 * u), 2.2 * u, 2.2 * u);
        });
        return true;
    }();
    (void)registered;
}

namespace {

// Makes a flat icon button. The glyph is looked up by name here, so the glyphs have to be
// registered before the first call; the form's constructor does that as its first step.
QToolButton *NewSpeedButton(QWidget *AParent, const char *AName, const char *AGlyph)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setAutoRaise(true);
    button->setIcon(vxBitmapIcon(QString::fromLatin1(AGlyph)));
    button->setIconSize(QSize(ScaleByDPI(16), ScaleByDPI(16)));
    return button;
}

// The default factory: it builds the form and shows it at once, so the caller gets a popup that is
// already visible. The form deletes itself when closed, so the returned pointer must not be used
// after that.
IvxListPopupForm *CreateListPopup(QWidget *AOwner, const TvxListPopupParams &AParams)
{
    auto *form = new TListPopupForm(AOwner, AParams);
    form->ShowAt(AParams.At);
    return form;
}

// Display format (pack notation) to Qt notation; empty stays empty.
QString QtDisplayFormat(const QString &AFormat, TvxKindOfType AKind)
{
    return TvxDateTimePicker::QtFormat(TvxDateTimePicker::ConvertFormat(AFormat, AKind));
}

} // namespace

// Returns the factory by reference, so a caller can put another one in its place; until then it is
// CreateListPopup.
TvxListPopupFactory &vxListPopupFactory()
{
    static TvxListPopupFactory factory = CreateListPopup;
    return factory;
}

// --- dialogs ---------------------------------------------------------------------------

TvxListPopupDialog::TvxListPopupDialog(QWidget *AOwner, const QPoint &APosition, int AWidth, int AHeight,
                                       const QString &ACaption)
    : QDialog(AOwner, Qt::Dialog)
{
    setWindowTitle(ACaption);
    resize(AWidth, AHeight);
    move(APosition);
}

// Grows the dialog to what its contents need and never shrinks it: 370 x 120 with a layout minimum
// of 400 x 100 becomes 400 x 120. It needs the layout in place, so the constructors call it after
// adding their widgets.
void TvxListPopupDialog::FitToLayout()
{
    // Makes the layout take in the widgets just added now, rather than at a later event, so the
    // minimum read on the next line is current.
    layout()->activate();
    resize(size().expandedTo(layout()->totalMinimumSize()));
}

QLabel *TvxListPopupDialog::NewTextLabel(const QString &AText)
{
    auto *label = new QLabel(AText, this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text can hold pasted values. As plain text a value such as <b>x</b> is shown literally
    // instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

QHBoxLayout *ButtonRow(QVBoxLayout *ALayout)
{
    auto *row = new QHBoxLayout;
    // Adding the row to the parent layout hands over its ownership, so callers keep the pointer
    // just to fill it.
    ALayout->addLayout(row);
    return row;
}

QVBoxLayout *DialogLayout(QDialog *ADialog)
{
    auto *layout = new QVBoxLayout(ADialog);
    const int m = ScaleByDPI(4);
    layout->setContentsMargins(2 * m, m, m, m);
    layout->setSpacing(m);
    return layout;
}

void SizeButton(QPushButton *AButton)
{
    // 64 x 23 at the least, and never smaller than the caption asks.
    AButton->setMinimumSize(QSize(ScaleByDPI(64), ScaleByDPI(23)).expandedTo(AButton->sizeHint()));
}

} // namespace

// Asks whether clipboard text is one value or several. The answer is read through Result() after
// the dialog has closed; the text may come from AParts or be set later on ValuesLabel(), as
// PasteFromClipboard does.
TvxPasteValuesDialog::TvxPasteValuesDialog(QWidget *AOwner, const QPoint &APosition, int AWidth, int AHeight,
                                           const QString &ACaption, const QStringList &AParts)
    : TvxListPopupDialog(AOwner, APosition, AWidth, AHeight, ACaption)
{
    QVBoxLayout *layout = DialogLayout(this);
    fValuesLabel = NewTextLabel(AParts.join(QLatin1Char('\n')));
    fValuesLabel->setObjectName(QStringLiteral("ValuesLabel"));
    layout->addWidget(fValuesLabel, 1);
    QHBoxLayout *row = ButtonRow(layout);
    fAddXValuesButton = new QPushButton(VXQB_TEXT("Criteria Builder", "cAddXValues", "Split"), this);
    fAddOneValueButton = new QPushButton(VXQB_TEXT("Criteria Builder", "cAddOneValue", "Paste as one value"), this);
    fCancelButton = new QPushButton(VXQB_TEXT("Criteria Builder", "cCancelButtonCaption", "Cancel"), this);
    for (QPushButton *b : {fAddXValuesButton, fAddOneValueButton, fCancelButton})
        SizeButton(b);
    row->addWidget(fAddXValuesButton, 1);
    row->addWidget(fAddOneValueButton, 1);
    row->addWidget(fCancelButton);
    // Enter chooses splitting.
    fAddXValuesButton->setDefault(true);
    // The two choices are as wide as each other, and as their captions ask.
    const int choice = std::max(fAddXValuesButton->sizeHint().width(), fAddOneValueButton->sizeHint().width());
    fAddXValuesButton->setMinimumWidth(choice);
    fAddOneValueButton->setMinimumWidth(choice);
    FitToLayout();
    connect(fAddXValuesButton, &QPushButton::clicked, this, [this] {
        // The result is stored before accept() because accept() ends the modal loop, and the
        // caller reads the result right after it.
        fResult = rXValues;
        accept();
    });
    connect(fAddOneValueButton, &QPushButton::clicked, this, [this] {
        fResult = rOneValue;
        accept();
    });
    connect(fCancelButton, &QPushButton::clicked, this, [this] {
        fResult = rCancel;
        reject();
    });
}

TvxInvalidValuesDialog::TvxInvalidValuesDialog(QWidget *AOwner, const QPoint &APosition, int AWidth, int AHeight,
                                               const QString &ACaption, const QString &AText)
    : TvxListPopupDialog(AOwner, APosition, AWidth, AHeight, ACaption)
{
    QVBoxLayout *layout = DialogLayout(this);
    fInvalidValuesLabel = NewTextLabel(AText);
    layout->addWidget(fInvalidValuesLabel, 1);
    QHBoxLayout *row = ButtonRow(layout);
    fOkButton = new QPushButton(QStringLiteral("OK"), this);
    SizeButton(fOkButton);
    fOkButton->setDefault(true);
    row->addStretch(1);
    row->addWidget(fOkButton);
    FitToLayout();
    connect(fOkButton, &QPushButton::clicked, this, &QDialog::accept);
}

// A yes/no question: OK ends with Accepted, while Cancel and Escape end with Rejected.
// ShowInvalidStoredValuesQuestion treats anything but Accepted as giving up the whole edit.
TvxClearInvalidValuesDialog::TvxClearInvalidValuesDialog(QWidget *AOwner, const QPoint &APosition, int AWidth,
                                                         int AHeight, const QString &ACaption, const QString &AText)
    : TvxListPopupDialog(AOwner, APosition, AWidth, AHeight, ACaption)
{
    QVBoxLayout *layout = DialogLayout(this);
    fClearInvalidValuesLabel = NewTextLabel(AText);
    layout->addWidget(fClearInvalidValuesLabel, 1);
    QHBoxLayout *row = ButtonRow(layout);
    fOkButton = new QPushButton(QStringLiteral("OK"), this);
    fCancelButton = new QPushButton(VXQB_TEXT("Criteria Builder", "cCancelButtonCaption", "Cancel"), this);
    SizeButton(fOkButton);
    SizeButton(fCancelButton);
    fOkButton->setDefault(true);
    row->addStretch(1);
    row->addWidget(fOkButton);
    row->addWidget(fCancelButton);
    FitToLayout();
    connect(fOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(fCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// --- the window ---------------------------------------------------------------------------

TListPopupForm::TListPopupForm(QWidget *AOwner, const TvxListPopupParams &AParams, bool AWithLookup)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint), fParams(AParams), fValues(AParams.Values),
      fValueKind(AParams.Kind)
{
    // Must come before the buttons are made, as they fetch their icons by these names.
    vxRegisterListPopupGlyphs();
    // close() also schedules the deletion of the form, so code that holds a pointer to it has to
    // let go of it by then.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ListPopupForm"));
    setMinimumSize(ScaleByDPI(320), ScaleByDPI(280));
    // Bad incoming values are just noted here and stay in the list. The question about removing
    // them is asked after the window is first shown, since it needs the window as its parent and
    // the grid for its position.
    for (const QString &value : fValues)
        if (!ValidateStoredValue(value))
            fInvalidValues = true;

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(ScaleByDPI(1));
    // Date and time kinds get the picker, other kinds the line editor. Just one of fPicker and
    // fEdit is created, and the other methods choose their path by testing which one is set.
    if (fValueKind == kotDate || fValueKind == kotTime || fValueKind == kotDateTime) {
        fPicker = new TvxDateTimePicker(this);
        fPicker->setObjectName(QStringLiteral("DateTimePicker1"));
        fPicker->installEventFilter(this);
        connect(fPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { fPicker->setToolTip(QString()); });
        top->addWidget(fPicker, 1);
    } else {
        fEdit = new QLineEdit(this);
        fEdit->setObjectName(QStringLiteral("Edit1"));
        fEdit->installEventFilter(this);
        connect(fEdit, &QLineEdit::textChanged, this, [this] {
            // Any change clears the error colour and message.
            fEdit->setPalette(palette());
            fEdit->setToolTip(QString());
        });
        top->addWidget(fEdit, 1);
    }
    fOpenLookup = NewSpeedButton(this, "openLookupButton", "VXQBOPENLOOKUPEDITOR");
    fAdd = NewSpeedButton(this, "addButton", "VXQBLISTITEMADD");
    fReplace = NewSpeedButton(this, "replaceButton", "VXQBLISTITEMREPLACE");
    top->addWidget(fOpenLookup);
    top->addWidget(fAdd);
    top->addWidget(fReplace);
    // The lookup button shows when the caller asked for a lookup and there is a key field to look
    // up by.
    fOpenLookup->setVisible(AWithLookup && !fParams.KeyField.isEmpty());

    fGrid = new QTableWidget(this);
    fGrid->setObjectName(QStringLiteral("valueGrid"));
    // Column 0 holds the display text, column 1 the delete glyph that eventFilter reacts to.
    fGrid->setColumnCount(2);
    fGrid->horizontalHeader()->hide();
    fGrid->verticalHeader()->hide();
    fGrid->verticalHeader()->setDefaultSectionSize(ScaleByDPI(24));
    fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One unbroken block of rows at a time. Copy, delete and paste read just the first selected
    // range, so a mode that allows several blocks would make them skip the rest.
    fGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Cells are not edited in place; values change through the editor above, where they are
    // validated.
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fGrid->setIconSize(QSize(ScaleByDPI(16), ScaleByDPI(16)));
    fGrid->installEventFilter(this);
    // Mouse events of a scroll area arrive at its viewport and key events at the grid itself, so
    // both need the filter.
    fGrid->viewport()->installEventFilter(this);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(ScaleByDPI(1));
    fSortInc = NewSpeedButton(this, "sortIncButton", "VXQBLISTPOPUPSORTINC");
    fSortDec = NewSpeedButton(this, "sortDecButton", "VXQBLISTPOPUPSORTDEC");
    fSelectAll = NewSpeedButton(this, "selectAllButton", "VXQBLISTPOPUPSELECTALL");
    fCopy = NewSpeedButton(this, "copyButton", "VXQBLISTPOPUPCOPY");
    fCut = NewSpeedButton(this, "cutButton", "VXQBLISTPOPUPCUT");
    fPaste = NewSpeedButton(this, "pasteButton", "VXQBLISTPOPUPPASTE");
    fClear = NewSpeedButton(this, "clearButton", "CRITERIABUILDER_CLEAR_FILTER");
    bottom->addWidget(fSortInc);
    bottom->addWidget(fSortDec);
    bottom->addSpacing(ScaleByDPI(12));
    bottom->addWidget(fSelectAll);
    bottom->addWidget(fCopy);
    bottom->addWidget(fCut);
    bottom->addWidget(fPaste);
    bottom->addWidget(fClear);
    bottom->addStretch(1);
    fOk = new QPushButton(this);
    fOk->setObjectName(QStringLiteral("okButton"));
    fOk->setText(QStringLiteral("OK"));
    fOk->setIcon(vxBitmapIcon(QStringLiteral("VXQBLISTPOPUPOK")));
    fCancel = new QPushButton(this);
    fCancel->setObjectName(QStringLiteral("cancelButton"));
    fCancel->setIcon(vxBitmapIcon(QStringLiteral("VXQBLISTPOPUPCANCEL")));
    bottom->addWidget(fOk);
    bottom->addWidget(fCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(ScaleByDPI(2));
    layout->addLayout(top);
    layout->addWidget(fGrid, 1);
    layout->addLayout(bottom);
    new TvxEdgeResizer(this);
    fOk->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    fCancel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

    // Makes an action for a button out of a method without arguments. The action runs the method
    // inside vxGuarded and then refreshes the enabled states. As the button's default action it
    // also passes its own enabled state on to the button.
    const auto action = [this](QToolButton *AButton, auto ABody) {
        auto *a = new QAction(AButton->icon(), QString(), this);
        connect(a, &QAction::triggered, this, vxGuarded([this, ABody] {
                    (this->*ABody)();
                    UpdateActions();
                }));
        AButton->setDefaultAction(a);
        return a;
    };
    fActSelectAll = action(fSelectAll, &TListPopupForm::SelectAllValues);
    fActClear = action(fClear, &TListPopupForm::DeleteSelectedValues);
    // The helper has just tied this action to deleting the selection. That connection is dropped,
    // because the Clear button empties the whole list.
    disconnect(fActClear, &QAction::triggered, nullptr, nullptr);
    connect(fActClear, &QAction::triggered, this, vxGuarded([this] {
                // DeleteValue(0) removes one value on each pass while the list has any, so the
                // loop ends with an empty list and the input row selected.
                while (!fValues.isEmpty())
                    DeleteValue(0);
                UpdateActions();
            }));
    fActCopy = action(fCopy, &TListPopupForm::CopyValues);
    fActCut = action(fCut, &TListPopupForm::CutValues);
    fActPaste = action(fPaste, &TListPopupForm::PasteFromClipboard);
    fActSortInc = new QAction(fSortInc->icon(), QString(), this);
    fActSortDec = new QAction(fSortDec->icon(), QString(), this);
    fSortInc->setDefaultAction(fActSortInc);
    fSortDec->setDefaultAction(fActSortDec);
    // The sort actions are connected by hand because Sort takes the direction as an argument,
    // which the helper above does not pass.
    connect(fActSortInc, &QAction::triggered, this, vxGuarded([this] { Sort(true); }));
    connect(fActSortDec, &QAction::triggered, this, vxGuarded([this] { Sort(false); }));
    connect(fAdd, &QToolButton::clicked, this, vxGuarded([this] { AddButtonClick(); }));
    connect(fReplace, &QToolButton::clicked, this, vxGuarded([this] { ReplaceButtonClick(); }));
    connect(fOpenLookup, &QToolButton::clicked, this, vxGuarded([this] { OpenLookupButtonClick(); }));
    // OK does not close the window itself. It reports through OnFocusLost, the same way as
    // Ctrl+Enter and a click outside the popup.
    connect(fOk, &QPushButton::clicked, this, vxGuarded([this] { AllPopupsFocusLost(); }));
    connect(fCancel, &QPushButton::clicked, this, vxGuarded([this] { CancelList(); }));
    // Of the four arguments of the signal just the new row is taken. Moving through the grid thus
    // loads the value of that row into the editor.
    connect(fGrid, &QTableWidget::currentCellChanged, this,
            [this](int ARow) { vxGuardEvent([this, ARow] { SetSelectedRow(ARow); }); });
    connect(fGrid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // The paste action depends on the clipboard, so its state follows changes made there,
    // including those of other programs where the platform reports them.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { UpdateActions(); });

    if (fPicker) {
        // The time kind sets dtkTime; the date kind and the date-time kind both set dtkDate and
        // differ in the format passed next.
        fPicker->SetKind(fValueKind == kotTime ? dtkTime : dtkDate);
        const QString format = fValueKind == kotDate   ? fParams.DateFormat
                               : fValueKind == kotTime ? fParams.TimeFormat
                                                       : fParams.DateTimeFormat;
        fPicker->SetFormat(TvxDateTimePicker::ConvertFormat(format, fValueKind));
    }
    // Captions come first because they decide the minimum width taken below. The grid must be
    // filled before a row is selected; with an empty list row 0 is the input row.
    Localize();
    RefreshGrid();
    SelectRow(0);
    UpdateActions();
    layout->invalidate();
    // The minimum is raised to what the captions need before resize, so the starting size is never
    // below it: with a layout minimum 360 wide at normal scale the window opens 360 wide, not 324.
    setMinimumSize(minimumSize().expandedTo(layout->minimumSize()));
    resize(QSize(ScaleByDPI(324), ScaleByDPI(281)).expandedTo(minimumSize()));
}

// The localizer must not keep a callback into a destroyed form. If the window was hidden before,
// hideEvent has already unregistered it and this call does nothing.
TListPopupForm::~TListPopupForm()
{
    SetFollowsLanguage(false);
    // The lookup form is a child of this form's parent, not of this form, so it would stay open
    // without this.
    if (fLookupForm)
        fLookupForm->close();
}

// Sets captions and hints in the current language. It runs in the constructor and again on each
// language change, so it has to be repeatable and needs the buttons and actions to exist.
void TListPopupForm::Localize()
{
    fAdd->setToolTip(VXQB_TEXT("Criteria Builder", "cAddButtonHint", "Add new item"));
    fReplace->setToolTip(VXQB_TEXT("Criteria Builder", "cReplaceButtonHint", "Replace the current item value"));
    fOpenLookup->setToolTip(VXQB_TEXT("Criteria Builder", "cLookupButtonHint", "Select values from the list"));
    fSortInc->setToolTip(VXQB_TEXT("Criteria Builder", "cSortIncButtonHint", "Sort ascending"));
    fSortDec->setToolTip(VXQB_TEXT("Criteria Builder", "cSortDecButtonHint", "Sort descending"));
    fClear->setToolTip(VXQB_TEXT("Criteria Builder", "cClearButtonHint", "Clear the list"));
    fOk->setToolTip(VXQB_TEXT("Criteria Builder", "cOkButtonHint", "Save edits and close (Ctrl+Enter)"));
    fSelectAll->setToolTip(VXQB_TEXT("Criteria Builder", "cSelectAllButtonHint", "Select all (Ctrl+A)"));
    fCopy->setToolTip(VXQB_TEXT("Criteria Builder", "cCopyButtonHint", "Copy (Ctrl+C)"));
    fCut->setToolTip(VXQB_TEXT("Criteria Builder", "cCutButtonHint", "Cut (Ctrl+X)"));
    fPaste->setToolTip(VXQB_TEXT("Criteria Builder", "cPasteButtonHint", "Paste (Ctrl+V)"));
    fCancel->setText(VXQB_TEXT("Criteria Builder", "cCancelButtonCaption", "Cancel"));
    // A button with a default action takes its tooltip from that action whenever the action
    // changes, for instance when it is enabled. The hint is therefore copied to the action, or it
    // would be lost from the button at the next change.
    for (QAction *a : {fActSelectAll, fActClear, fActCopy, fActCut, fActPaste, fActSortInc, fActSortDec})
        if (auto *button = qobject_cast<QToolButton *>(a->associatedObjects().value(0)))
            a->setToolTip(button->toolTip());
    fActSelectAll->setToolTip(fSelectAll->toolTip());
}

// Joins the values in stored form, not as display text. An empty list gives an empty string.
QString TListPopupForm::ResultString() const
{
    return fValues.join(ListSeparator);
}

// Gives the name put into the messages about inapplicable values. Strings and other kinds not
// listed have none and give an empty string.
QString TListPopupForm::FieldTypeName() const
{
    switch (fValueKind) {
    case kotNumericInt:
        return VXQB_TEXT("Criteria Builder", "cFieldTypeInteger", "Integer");
    case kotNumericFrac:
        return VXQB_TEXT("Criteria Builder", "cFieldTypeFloat", "Float");
    case kotDate:
        return VXQB_TEXT("Criteria Builder", "cFieldTypeDate", "Date");
    case kotTime:
        return VXQB_TEXT("Criteria Builder", "cFieldTypeTime", "Time");
    case kotDateTime:
        return VXQB_TEXT("Criteria Builder", "cFieldTypeDateTime", "DateTime");
    default:
        return QString();
    }
}

// The position is worked out from the window's size, so the resize in the constructor has to come
// first. Moving before show() keeps the window from appearing at another place and then jumping.
void TListPopupForm::ShowAt(const QPoint &AGlobal)
{
    move(vxPopupPosition(size(), AGlobal, AGlobal.y()));
    show();
    raise();
    activateWindow();
}

// Brings the enabled state of the actions in line with the list, the selection and the clipboard.
// Places that change one of these, or block the grid's signals while doing so, must call it.
void TListPopupForm::UpdateActions()
{
    const bool hasValues = !fValues.isEmpty();
    for (QAction *a : {fActSelectAll, fActClear, fActSortInc, fActSortDec})
        a->setEnabled(hasValues);
    const QList<QTableWidgetSelectionRange> ranges = fGrid->selectedRanges();
    const int top = ranges.isEmpty() ? fGrid->currentRow() : ranges.first().topRow();
    // Copy and Cut need a selection that starts on a value. With three values rows 0 to 2 qualify,
    // while row 3, the input row, does not.
    const bool canCopy = hasValues && top >= 0 && top < InputRow();
    fActCopy->setEnabled(canCopy);
    fActCut->setEnabled(canCopy);
    fActPaste->setEnabled(!ClipboardGetter()().isEmpty());
}

// --- display -------------------------------------------------------------------------------

QString TListPopupForm::ValueToUiText(const QString &AValue) const
{
    // Turns a stored value into the text shown in the grid, in the line editor and on the
    // clipboard. UserTextToValue goes the opposite way.
    const QLocale locale;
    switch (fValueKind) {
    case kotNumericFrac: {
        // The C locale gives a point as the decimal separator, which is then swapped for the
        // display one: 1234.5 becomes 1234,5 when the separator is a comma. Fifteen significant
        // digits keep 0.1 from showing as a long binary fraction.
        QString text = QLocale::c().toString(TvxConditionItem::GetValueAsFloat(AValue), 'g', 15);
        const QChar separator = fParams.DecimalSeparator.isNull() ? locale.decimalPoint().at(0) : fParams.DecimalSeparator;
        return text.replace(QLatin1Char('.'), separator);
    }
    case kotDate: {
        // Without a display format the system's short format is used; the time and date-time kinds
        // below follow the same rule.
        const QString f = QtDisplayFormat(fParams.DateFormat, kotDate);
        const QDate d = TvxConditionItem::GetValueAsDate(AValue);
        return f.isEmpty() ? locale.toString(d, QLocale::ShortFormat) : locale.toString(d, f);
    }
    case kotTime: {
        const QString f = QtDisplayFormat(fParams.TimeFormat, kotTime);
        const QTime t = TvxConditionItem::GetValueAsTime(AValue);
        return f.isEmpty() ? locale.toString(t, QLocale::ShortFormat) : locale.toString(t, f);
    }
    case kotDateTime: {
        const QString f = QtDisplayFormat(fParams.DateTimeFormat, kotDateTime);
        const QDateTime t = TvxConditionItem::GetValueAsDateTime(AValue);
        return f.isEmpty() ? locale.toString(t, QLocale::ShortFormat) : locale.toString(t, f);
    }
    default:
        return AValue;
    }
}

// Rebuilds the rows from fValues: two values give three rows, the last one blank and without a
// delete glyph. It does not choose a row, so callers that need a certain row selected do that
// afterwards.
void TListPopupForm::RefreshGrid()
{
    // Rebuilding can move the current cell. Without the blocker that would run SetSelectedRow in
    // the middle and overwrite the editor.
    const QSignalBlocker blocker(fGrid);
    fGrid->setRowCount(InputRow() + 1);
    const QIcon remove = vxBitmapIcon(QStringLiteral("VXQBLISTITEMDELETE"));
    for (int i = 0; i <= InputRow(); ++i) {
        auto *text = new QTableWidgetItem(i < InputRow() ? ValueToUiText(fValues.at(i)) : QString());
        // The grid takes ownership of the item and deletes the one it replaces.
        fGrid->setItem(i, 0, text);
        auto *glyph = new QTableWidgetItem;
        if (i < InputRow())
            glyph->setIcon(remove);
        fGrid->setItem(i, 1, glyph);
    }
    // More or fewer rows can show or hide the vertical scroll bar, which changes the width left
    // for the columns.
    AdjustColumns();
}

void TListPopupForm::AdjustColumns()
{
    // The delete column keeps a fixed width and the text column takes the rest, but at least 40
    // scaled pixels. There is no horizontal scroll bar, so columns wider than the viewport would
    // be cut off.
    const int remove = ScaleByDPI(22);
    int width = fGrid->viewport()->width() - remove;
    fGrid->setColumnWidth(1, remove);
    fGrid->setColumnWidth(0, std::max(ScaleByDPI(40), width));
}

void TListPopupForm::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    AdjustColumns();
}

// --- reading typed and pasted text -----------------------------------------------------------

bool TListPopupForm::ParseUserFloat(const QString &AText, double &AValue) const
{
    // Reads a number as the user may have typed it, taking the first reading that works. It
    // returns false for blank text or when all readings fail; the caller must not use AValue then.
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    // The display separator first, then the system's settings, then the SQL literal.
    if (!fParams.DecimalSeparator.isNull()) {
        QString c = text;
        // With a comma as separator, 1,5 is passed on as 1.5, and 2.5 is passed on unchanged. With
        // a separator other than point or comma, text that contains a point skips this reading,
        // because the point cannot be the decimal sign there.
        if (fParams.DecimalSeparator != QLatin1Char('.')) {
            if (c.contains(QLatin1Char('.')) && fParams.DecimalSeparator != QLatin1Char(','))
                c.clear();
            c.replace(fParams.DecimalSeparator, QLatin1Char('.'));
        }
        if (!c.isEmpty() && TvxConditionItem::TryParseFloat(c, AValue))
            return true;
    }
    // The system locale also accepts its own group separators: under English settings 1,234 is
    // read here as 1234.
    const double system = QLocale().toDouble(text, &ok);
    if (ok) {
        AValue = system;
        return true;
    }
    return TvxConditionItem::TryParseFloat(text, AValue);
}

bool TListPopupForm::ParseUserDateTime(const QString &AText, QDateTime &AValue, TvxKindOfType AKind) const
{
    // Tries the display format, then the system's short format, then the SQL literal, and stops at
    // the first valid result. The return value tells whether one of them fitted.
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return false;
    const QLocale locale;
    const QString display = AKind == kotDate   ? QtDisplayFormat(fParams.DateFormat, kotDate)
                            : AKind == kotTime ? QtDisplayFormat(fParams.TimeFormat, kotTime)
                                               : QtDisplayFormat(fParams.DateTimeFormat, kotDateTime);
    if (AKind == kotDate) {
        QDate d;
        if (!display.isEmpty())
            d = locale.toDate(text, display);
        if (!d.isValid())
            d = locale.toDate(text, QLocale::ShortFormat);
        if (!d.isValid())
            TvxConditionItem::TryParseDate(text, d);
        // A date is carried in a QDateTime at midnight; UserTextToValue takes just its date part.
        AValue = QDateTime(d, QTime(0, 0));
        return d.isValid();
    }
    if (AKind == kotTime) {
        QTime t;
        if (!display.isEmpty())
            t = locale.toTime(text, display);
        if (!t.isValid())
            t = locale.toTime(text, QLocale::ShortFormat);
        if (!t.isValid())
            TvxConditionItem::TryParseTime(text, t);
        // A time is carried with today's date, which is a mere filler: UserTextToValue reads the
        // time part and drops the date.
        AValue = QDateTime(QDate::currentDate(), t);
        return t.isValid();
    }
    QDateTime v;
    if (!display.isEmpty())
        v = locale.toDateTime(text, display);
    if (!v.isValid())
        v = locale.toDateTime(text, QLocale::ShortFormat);
    if (!v.isValid())
        TvxConditionItem::TryParseDateTime(text, v);
    AValue = v;
    return v.isValid();
}

// Checks a value in stored form, such as those passed in by the caller; ValidateUserValue does the
// same for typed text, which follows the display formats. AMessage may be null when the reason is
// not needed.
bool TListPopupForm::ValidateStoredValue(const QString &AValue, QString *AMessage) const
{
    // This is a range test, so it depends on the order of the kinds in the enumeration: those from
    // kotString to kotDateTime refuse an empty value. A kind outside that range may be empty.
    if (fValueKind >= kotString && fValueKind <= kotDateTime && AValue.isEmpty()) {
        if (AMessage)
            *AMessage = VXQB_TEXT("Criteria Builder", "strErrorEmptyValue", "Value cannot be empty.");
        return false;
    }
    bool ok = true;
    switch (fValueKind) {
    case kotNumericFrac:
        ok = TvxConditionItem::ValidateNumericFrac(AValue);
        break;
    case kotNumericInt:
        ok = TvxConditionItem::ValidateNumericInt(AValue);
        break;
    case kotDate:
        ok = TvxConditionItem::ValidateDate(AValue);
        break;
    case kotTime:
        ok = TvxConditionItem::ValidateTime(AValue);
        break;
    case kotDateTime:
        ok = TvxConditionItem::ValidateDateTime(AValue);
        break;
    default:
        break;
    }
    if (!ok && AMessage)
        *AMessage = VXQB_TEXT("Criteria Builder", "strErrorInvalidValue", "Invalid value.");
    return ok;
}

// Decides whether UserTextToValue may be called on the text. It uses the same parsers as that
// method, so both agree on what can be read.
bool TListPopupForm::ValidateUserValue(const QString &AText, QString *AMessage) const
{
    // Emptiness is tested before trimming, so a string made of spaces is a value. For numbers and
    // dates the same text fails in the parsers, which trim first.
    if (fValueKind >= kotString && fValueKind <= kotDateTime && AText.isEmpty()) {
        if (AMessage)
            *AMessage = VXQB_TEXT("Criteria Builder", "strErrorEmptyValue", "Value cannot be empty.");
        return false;
    }
    bool ok = true;
    switch (fValueKind) {
    case kotNumericFrac: {
        double v = 0;
        ok = ParseUserFloat(AText, v);
        break;
    }
    case kotNumericInt:
        // Trimmed as in UserTextToValue, so that " 12 " is accepted here and stored there as 12.
        ok = TvxConditionItem::ValidateNumericInt(AText.trimmed());
        break;
    case kotDate:
    case kotTime:
    case kotDateTime: {
        QDateTime v;
        ok = ParseUserDateTime(AText, v, fValueKind);
        break;
    }
    default:
        break;
    }
    if (!ok && AMessage)
        *AMessage = VXQB_TEXT("Criteria Builder", "strErrorInvalidValue", "Invalid value.");
    return ok;
}

// Converts typed text to stored form. The results of the parsers are not checked, so the text must
// have passed ValidateUserValue: an unreadable number would come out as 0.
QString TListPopupForm::UserTextToValue(const QString &AText) const
{
    switch (fValueKind) {
    case kotNumericFrac: {
        double v = 0;
        ParseUserFloat(AText, v);
        return TvxConditionItem::GetFloatAsValue(v);
    }
    case kotNumericInt:
        return AText.trimmed();
    case kotDate:
    case kotTime:
    case kotDateTime: {
        QDateTime v;
        ParseUserDateTime(AText, v, fValueKind);
        return fValueKind == kotDate   ? TvxConditionItem::GetDateAsValue(v.date())
               : fValueKind == kotTime ? TvxConditionItem::GetTimeAsValue(v.time())
                                       : TvxConditionItem::GetDateTimeAsValue(v);
    }
    default:
        // Strings are stored as typed, with spaces at the ends kept.
        return AText;
    }
}

// Reads the editor as a stored value. The picker gives a date or time without any text to parse,
// so callers validate just the line editor before calling this.
QString TListPopupForm::GetEditorValue() const
{
    if (fPicker) {
        if (fValueKind == kotDate)
            return TvxConditionItem::GetDateAsValue(fPicker->Date());
        if (fValueKind == kotTime)
            return TvxConditionItem::GetTimeAsValue(fPicker->Time());
        return TvxConditionItem::GetDateTimeAsValue(fPicker->DateTime());
    }
    return UserTextToValue(fEdit->text());
}

void TListPopupForm::ShowValueInEditor(const QString &AValue)
{
    if (fPicker) {
        if (fValueKind == kotDate)
            fPicker->SetDate(TvxConditionItem::GetValueAsDate(AValue));
        else if (fValueKind == kotTime)
            fPicker->SetTime(TvxConditionItem::GetValueAsTime(AValue));
        else
            fPicker->SetDateTime(TvxConditionItem::GetValueAsDateTime(AValue));
    } else {
        fEdit->setText(ValueToUiText(AValue));
    }
    // The lookup form is synchronised with fSelectedValue, not with AValue, so the selected value
    // has to be set before this method is called, as SetSelectedRow does.
    SyncLookupValue();
}

// --- selection and editing ---------------------------------------------------------------------

void TListPopupForm::SetSelectedRow(int AIndex)
{
    // Records the row and loads its value into the editor. On the input row, or outside the list,
    // the selected value is empty and the editor keeps its text, so something half typed survives
    // a move there.
    fSelectedRow = AIndex;
    fSelectedValue = AIndex >= 0 && AIndex < fValues.size() ? fValues.at(AIndex) : QString();
    if (!fSelectedValue.isEmpty())
        ShowValueInEditor(fSelectedValue);
}

// Makes a row current and selected from code. An index equal to the number of values selects the
// input row.
void TListPopupForm::SelectRow(int AIndex)
{
    SetSelectedRow(AIndex);
    // SetSelectedRow has already been called, so the grid's own signal must not trigger it again.
    // The blocker also stops the selection signal, which is why UpdateActions is called by hand at
    // the end.
    const QSignalBlocker blocker(fGrid);
    const QModelIndex index = fGrid->model()->index(AIndex, 0);
    // Moves the current cell without touching the selection; the next line then selects the full
    // row and drops the previous selection.
    fGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    fGrid->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    UpdateActions();
}

// Inserts before AIndex and selects the new row. It does not look for an equal value; callers that
// want no duplicates check with IndexOfValue first.
void TListPopupForm::InsertValue(int AIndex, const QString &AValue)
{
    fValues.insert(std::clamp(AIndex, 0, InputRow()), AValue);
    RefreshGrid();
    SelectRow(AIndex);
    if (fEdit)
        fEdit->selectAll();
}

// AIndex must be the row of a value: it is not checked here, and the input row has no entry in
// fValues. Both callers test it first.
void TListPopupForm::ReplaceValue(int AIndex, const QString &AValue)
{
    fValues[AIndex] = AValue;
    RefreshGrid();
    if (fEdit)
        fEdit->selectAll();
}

void TListPopupForm::DeleteValue(int AIndex)
{
    if (AIndex < 0 || AIndex >= fValues.size())
        return;
    fValues.removeAt(AIndex);
    RefreshGrid();
    // The next value moves up into the freed place and is selected. Deleting row 2 of three values
    // leaves two and selects row 2, which is now the input row.
    SelectRow(std::min(AIndex, InputRow()));
}

// Needs the line editor, so callers test fEdit first. The colour and message stay until the text
// changes, when the textChanged handler removes them.
void TListPopupForm::ShowEditorError(const QString &AMessage)
{
    QPalette p = fEdit->palette();
    p.setColor(QPalette::Text, QColor(178, 34, 34));
    fEdit->setPalette(p);
    fEdit->setToolTip(AMessage);
}

// Enter in the editor puts its value into the current row and moves one row down, so a list can be
// typed in one go. Text that cannot be read is marked and changes nothing in the list.
void TListPopupForm::EditorEnter()
{
    if (fEdit) {
        QString message;
        if (!ValidateUserValue(fEdit->text(), &message)) {
            ShowEditorError(message);
            return;
        }
    }
    const QString value = GetEditorValue();
    // A value already in the list is not entered twice; its row is selected instead.
    const int existing = IndexOfValue(value);
    if (existing >= 0) {
        SelectRow(existing);
        return;
    }
    // The grid reports -1 when it has no current cell; that counts as the input row.
    const int row = fGrid->currentRow() < 0 ? InputRow() : fGrid->currentRow();
    if (row >= InputRow())
        InsertValue(InputRow(), value);
    else
        ReplaceValue(row, value);
    // The row count is read again after the insertion. With two values, Enter on input row 2 makes
    // three values and selects row 3, the new input row.
    SelectRow(std::min(row + 1, InputRow()));
}

// Add and Replace take the editor's value only when it reads as a value of
// the kind, as Enter does: a bad number never becomes 0.
void TListPopupForm::AddButtonClick()
{
    QString message;
    if (fEdit && !ValidateUserValue(fEdit->text(), &message)) {
        ShowEditorError(message);
        return;
    }
    // The new value goes in front of the current row and pushes it down; on the input row it is
    // appended.
    const int row = fGrid->currentRow() < 0 ? InputRow() : fGrid->currentRow();
    InsertValue(row, GetEditorValue());
}

void TListPopupForm::ReplaceButtonClick()
{
    const int row = fGrid->currentRow();
    // The input row holds no value to replace, so the button does nothing there.
    if (row < 0 || row >= InputRow())
        return;
    QString message;
    if (fEdit && !ValidateUserValue(fEdit->text(), &message)) {
        ShowEditorError(message);
        return;
    }
    ReplaceValue(row, GetEditorValue());
}

// Deletes the selected block, or the current row when nothing is selected. Paste calls it too, so
// that pasted values take the place of the selection.
void TListPopupForm::DeleteSelectedValues()
{
    if (fValues.isEmpty())
        return;
    const QList<QTableWidgetSelectionRange> ranges = fGrid->selectedRanges();
    int top = fGrid->currentRow(), bottom = top;
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        bottom = ranges.first().bottomRow();
    }
    if (top < 0 || top >= InputRow())
        return;
    // The input row is not counted. With three values and rows 1 to 3 selected, 3 - 1 gives 2
    // deletions; with rows 0 and 1 selected, 1 - 0 + 1 also gives 2.
    int count = bottom - top + (bottom != InputRow() ? 1 : 0);
    // The same index is deleted each time, because the values below move up after each removal.
    while (count-- > 0)
        DeleteValue(top);
}

void TListPopupForm::SelectAllValues()
{
    if (fValues.isEmpty())
        return;
    const QSignalBlocker blocker(fGrid);
    fGrid->clearSelection();
    // Ends at the last value, leaving the input row out, and covers both columns.
    fGrid->setRangeSelected(QTableWidgetSelectionRange(0, 0, InputRow() - 1, 1), true);
    // With signals blocked the selected value has to be set by hand; the editor then shows the
    // last value.
    SetSelectedRow(InputRow() - 1);
    UpdateActions();
}

// Returns a sorted copy, comparing by what the values mean for their kind: the integers 10 and 9
// sort as 9, 10, not as text. Kinds without a case come back in their given order, whatever the
// direction.
QStringList TListPopupForm::SortedValues(const QStringList &AValues, TvxKindOfType AKind, bool AAscending)
{
    QStringList values = AValues;
    switch (AKind) {
    case kotUnknown:
    case kotString: {
        // Text is compared by the rules of the locale and without regard to case, so "b" sorts
        // before "C".
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(values.begin(), values.end(),
                         [&](const QString &A, const QString &B) { return collator.compare(A, B) < 0; });
        break;
    }
    case kotNumericFrac:
        std::stable_sort(values.begin(), values.end(), [](const QString &A, const QString &B) {
            return TvxConditionItem::GetValueAsFloat(A) < TvxConditionItem::GetValueAsFloat(B);
        });
        break;
    case kotNumericInt:
        // Text that is not an integer converts to 0 and sorts as such.
        std::stable_sort(values.begin(), values.end(),
                         [](const QString &A, const QString &B) { return A.toLongLong() < B.toLongLong(); });
        break;
    case kotDate:
        std::stable_sort(values.begin(), values.end(), [](const QString &A, const QString &B) {
            return TvxConditionItem::GetValueAsDate(A) < TvxConditionItem::GetValueAsDate(B);
        });
        break;
    case kotTime:
        std::stable_sort(values.begin(), values.end(), [](const QString &A, const QString &B) {
            return TvxConditionItem::GetValueAsTime(A) < TvxConditionItem::GetValueAsTime(B);
        });
        break;
    case kotDateTime:
        std::stable_sort(values.begin(), values.end(), [](const QString &A, const QString &B) {
            return TvxConditionItem::GetValueAsDateTime(A) < TvxConditionItem::GetValueAsDateTime(B);
        });
        break;
    default:
        return values;
    }
    // Descending order is the ascending result reversed, so equal values change places as well: b,
    // B stays b, B when ascending and becomes B, b when descending.
    if (!AAscending)
        std::reverse(values.begin(), values.end());
    return values;
}

void TListPopupForm::Sort(bool AAscending)
{
    fValues = SortedValues(fValues, fValueKind, AAscending);
    // The row number is kept, not the value: after sorting, the current row may hold a different
    // value.
    const int row = fGrid->currentRow();
    RefreshGrid();
    const QSignalBlocker blocker(fGrid);
    fGrid->setCurrentCell(row, 0);
}

// --- clipboard -------------------------------------------------------------------------------

std::function<bool(const QString &)> &TListPopupForm::ClipboardSetter()
{
    // Handed out by reference so that it can be replaced. The clipboard gives no result when set,
    // so the text is read back, and just an exact match counts as success.
    static std::function<bool(const QString &)> setter = [](const QString &AText) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->setText(AText);
        return clipboard->text() == AText;
    };
    return setter;
}

std::function<QString()> &TListPopupForm::ClipboardGetter()
{
    // Reading goes through a replaceable function too, so UpdateActions and PasteFromClipboard see
    // the same source.
    static std::function<QString()> getter = [] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text() : QString();
    };
    return getter;
}

// A single text is copied as it is. Several are quoted and joined with a comma and a space, inner
// quotes being doubled: a"b and c give "a""b", "c". SplitPastedText and TrimAndUnquote read this
// form back.
QString TListPopupForm::CopyText(const QStringList &ATexts)
{
    if (ATexts.size() == 1)
        return ATexts.first();
    QStringList quoted;
    for (QString text : ATexts)
        quoted << QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

// Copies the display texts of the selected rows, or of the current row when nothing is selected.
// The input row is left out, and with nothing to copy the clipboard keeps its content.
void TListPopupForm::CopyValues()
{
    const QList<QTableWidgetSelectionRange> ranges = fGrid->selectedRanges();
    int top = fGrid->currentRow(), bottom = top;
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        bottom = ranges.first().bottomRow();
    }
    QStringList texts;
    for (int row = std::max(0, top); row <= bottom && row < InputRow(); ++row)
        texts << ValueToUiText(fValues.at(row));
    const QString text = texts.isEmpty() ? QString() : CopyText(texts);
    if (text.isEmpty())
        return;
    // A busy clipboard is asked again after 100 and 200 ms.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The wait blocks the user interface thread, for at most 300 ms over both retries.
        if (attempt > 0)
            QThread::msleep(attempt * 100);
        if (ClipboardSetter()(text))
            return;
    }
    throw vxplatform::Exception(VXQB_TEXT("Criteria Builder", "strCannotSetClipboard", "Cannot set clipboard after three attempts"));
}

void TListPopupForm::CutValues()
{
    // CopyValues throws when the clipboard cannot be set, and then the deletion is not reached:
    // values are not removed without having been copied.
    CopyValues();
    DeleteSelectedValues();
}

QStringList TListPopupForm::SplitPastedText(const QString &AText, TSeparator *ASeparator)
{
    // Splits at the given characters, except inside single or double quotes. The quotes stay in
    // the parts, for TrimAndUnquote to remove later.
    const auto split = [&AText](const QString &ASeparators) {
        QStringList parts;
        QString part;
        QChar quote;
        for (const QChar c : AText) {
            // Inside quotes everything is copied up to the same quote character. A doubled quote
            // closes the quoted run and opens it again at once, so "a"",b" stays one part.
            if (!quote.isNull()) {
                part += c;
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                part += c;
            } else if (ASeparators.contains(c)) {
                parts << part;
                part.clear();
            } else {
                part += c;
            }
        }
        // The last part has no separator after it and is added here.
        parts << part;
        QStringList result;
        // Cleans up line ends and drops empty parts: a, CR, LF, b is split at the LF into "a" with
        // a trailing CR and "b", and comes out as a and b.
        for (QString p : parts) {
            while (p.startsWith(QLatin1Char('\r')) || p.startsWith(QLatin1Char('\n')))
                p.remove(0, 1);
            if (!p.isEmpty() && p != QStringLiteral("\r"))
                result << (p.endsWith(QLatin1Char('\r')) ? p.chopped(1) : p);
        }
        return result;
    };
    // Line breaks are tried first, then tabs, then commas, and the first try that gives at least
    // two parts wins. Two lines "1,2" and "3,4" thus become two parts, not four.
    QStringList parts = split(QStringLiteral("\n"));
    TSeparator separator = sepLineBreak;
    if (parts.size() < 2) {
        // The line break stays among the separators, so one at the end of the text does not remain
        // on the last part.
        parts = split(QStringLiteral("\t\n"));
        separator = sepTab;
        if (parts.size() < 2) {
            parts = split(QStringLiteral(",\n"));
            separator = sepComma;
        }
    }
    if (ASeparator)
        *ASeparator = separator;
    return parts;
}

// Strips spaces and control characters at both ends, then one pair of double quotes, turning
// doubled quotes inside into single ones. Spaces within the quotes are kept, and single quotes are
// not removed.
QString TListPopupForm::TrimAndUnquote(const QString &APart)
{
    int begin = 0, end = static_cast<int>(APart.size());
    while (begin < end && APart.at(begin) <= QLatin1Char(' '))
        ++begin;
    while (end > begin && APart.at(end - 1) <= QLatin1Char(' '))
        --end;
    QString text = APart.mid(begin, end - begin);
    // The length test keeps a lone quote character from being taken for both the opening and the
    // closing one.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return text;
}

QPoint TListPopupForm::DialogPosition() const
{
    return fGrid->mapToGlobal(QPoint(0, 0));
}

// Lists up to four parts in full; of five or more it shows the first two, an ellipsis and the
// last. Seven parts a to g show as a, b, ..., g. Each line starts with a line break, so the result
// can be appended to a message.
QString TListPopupForm::PreviewText(const QStringList &AParts) const
{
    QString text;
    const auto line = [&text](const QString &APart) { text += QStringLiteral("\r\n ") + APart; };
    if (AParts.size() < 5) {
        for (const QString &part : AParts)
            line(part);
    } else {
        line(AParts.at(0));
        line(AParts.at(1));
        line(QStringLiteral("..."));
        line(AParts.last());
    }
    return text;
}

// A modal dialog takes the activation away from the popup. The counter tells event() not to report
// that as lost focus while a dialog is open, so the form's dialogs must be run through here.
int TListPopupForm::RunDialog(QDialog *ADialog)
{
    ++fInDialog;
    const int result = ADialog->exec();
    --fInDialog;
    return result;
}

void TListPopupForm::PasteFromClipboard()
{
    const QString text = ClipboardGetter()();
    if (text.isEmpty())
        return;
    TSeparator separator = sepLineBreak;
    const QStringList parts = SplitPastedText(text, &separator);
    // Tells whether the complete text reads as one value. For strings that holds for any non-empty
    // text, so a list of strings can be read both ways.
    const bool whole = ValidateUserValue(text);
    const auto refuse = [this] {
        TvxInvalidValuesDialog dialog(
            this, DialogPosition(), ScaleByDPI(370), ScaleByDPI(120), VXQB_TEXT("Criteria Builder", "cError", "Error"),
            VXQB_TEXT("Criteria Builder", "cClipboardContainsInvalidValues", "The clipboard contains values inapplicable to the \"%s\" field.")
                .replace(QStringLiteral("%s"), FieldTypeName()));
        RunDialog(&dialog);
    };
    if (parts.size() <= 1) {
        // One quoted part ("a,b") is that value without its quotes.
        const QString unquoted = TrimAndUnquote(text);
        // A difference from the merely trimmed text means that quotes were removed. If the
        // unquoted text is no valid value, the text is tried as it stands.
        if (unquoted != text.trimmed() && ValidateUserValue(unquoted))
            PasteOneValue(unquoted);
        else if (whole)
            PasteOneValue(text);
        else
            refuse();
        return;
    }
    bool some = false;
    // One readable part is enough to treat the text as a list; PasteEachValue reports the
    // unreadable ones.
    for (const QString &part : parts)
        if (ValidateUserValue(TrimAndUnquote(part))) {
            some = true;
            break;
        }
    if (!some && !whole) {
        refuse();
        return;
    }
    // Just commas leave a doubt worth asking about. With a decimal comma, 1,5 is either the number
    // 1.5 or the two values 1 and 5. Line breaks and tabs are split without a question.
    if (some && whole && separator == sepComma) {
        TvxPasteValuesDialog dialog(this, DialogPosition(), ScaleByDPI(370), ScaleByDPI(170),
                                    VXQB_TEXT("Criteria Builder", "cPasteFromClipboard", "Paste from the Clipboard"), {});
        dialog.ValuesLabel()->setText(
            VXQB_TEXT("Criteria Builder", "cCopyValues", "It seems that you have a list of values in the Clipboard.") + PreviewText(parts));
        // When neither choice was made the list stays as it is.
        RunDialog(&dialog);
        if (dialog.Result() == rOneValue)
            PasteOneValue(text);
        else if (dialog.Result() == rXValues)
            PasteEachValue(parts);
        return;
    }
    // What remains is either a list, or text that makes sense just as a whole, such as a date
    // whose format contains a comma.
    if (some)
        PasteEachValue(parts);
    else
        PasteOneValue(text);
}

void TListPopupForm::PasteOneValue(const QString &AText)
{
    const QList<QTableWidgetSelectionRange> ranges = fGrid->selectedRanges();
    // The position is read before the deletion, which changes the selection.
    int top = ranges.isEmpty() ? fGrid->currentRow() : ranges.first().topRow();
    DeleteSelectedValues();
    const QString value = UserTextToValue(AText);
    // The search comes after the deletion, so pasting a value over itself puts it back instead of
    // finding the copy about to go.
    const int existing = IndexOfValue(value);
    if (existing >= 0)
        SelectRow(existing);
    else
        InsertValue(std::clamp(top, 0, InputRow()), value);
}

// Replaces the selection with the parts, in their order. Unreadable parts are collected and shown
// in one message at the end, while the readable ones still go in.
void TListPopupForm::PasteEachValue(const QStringList &AParts)
{
    const QList<QTableWidgetSelectionRange> ranges = fGrid->selectedRanges();
    int row = ranges.isEmpty() ? fGrid->currentRow() : ranges.first().topRow();
    DeleteSelectedValues();
    row = std::clamp(row, 0, InputRow());
    QStringList failed;
    for (const QString &part : AParts) {
        const QString text = TrimAndUnquote(part);
        if (!ValidateUserValue(text)) {
            failed << text;
            continue;
        }
        const QString value = UserTextToValue(text);
        // Values already present are skipped silently, including those repeated within the pasted
        // text.
        if (IndexOfValue(value) >= 0)
            continue;
        InsertValue(row, value);
        // Moving on by one keeps the pasted order: with 1 and 2 in the list and 2 selected,
        // pasting 5 and 6 gives 1, 5, 6.
        ++row;
    }
    if (!failed.isEmpty()) {
        TvxInvalidValuesDialog dialog(
            this, DialogPosition(), ScaleByDPI(370), ScaleByDPI(170), VXQB_TEXT("Criteria Builder", "cNotification", "Notification"),
            VXQB_TEXT("Criteria Builder", "cMissingInvalidValues", "The following values cannot be converted to \"%s\" and won't be added to the list.")
                    .replace(QStringLiteral("%s"), FieldTypeName()) +
                PreviewText(failed));
        RunDialog(&dialog);
    }
}

// --- lookup -------------------------------------------------------------------------------------

void TListPopupForm::OpenLookupButtonClick()
{
    // The lookup form is created once; further clicks hide and show it.
    if (fLookupForm) {
        fLookupForm->setVisible(!fLookupForm->isVisible());
        return;
    }
    TvxBaseSQLContext *context = fParams.SQLContext;
    if (!context)
        return;
    // lfkDistinct looks its values up through the query text, other lookup kinds through a table.
    // The form gets this popup's parent as its own, so closing it along with the popup is done
    // explicitly.
    fLookupForm = fParams.LookupKind == lfkDistinct
                      ? TvxLookupForm::CreateSelectorFromQuery(parentWidget(), context->SyntaxProvider(),
                                                               context->MetadataProvider(), context->MetadataContainer(),
                                                               lfkDistinct, fParams.KeyField, fParams.Sql)
                      : TvxLookupForm::CreateSelectorFromTable(parentWidget(), context->SyntaxProvider(),
                                                               context->MetadataProvider(), context->MetadataContainer(),
                                                               lfkForeignKey, fParams.KeyField, fParams.Table);
    fLookupForm->SetValueKind(fValueKind);
    fLookupForm->SetDisplayFormats(fParams.DateFormat, fParams.TimeFormat, fParams.DateTimeFormat,
                                   fParams.DecimalSeparator);
    fLookupForm->OnCurrentValueChanged = [this] { LookupValueChanged(); };
    fLookupForm->OnSelectCurrentValue = [this] { vxGuardEvent([this] { LookupSelectValue(); }); };
    // Moving from the lookup back into the popup is not a loss of focus, so it is reported just
    // when the popup is not the active window.
    fLookupForm->OnFocusLost = [this] {
        if (!isActiveWindow())
            AllPopupsFocusLost();
    };
    // Placed against the popup's right edge, one pixel below its top.
    fLookupForm->ShowAt(QPoint(x() + width(), y() + 1));
}

void TListPopupForm::SyncLookupValue()
{
    // An empty value, as on the input row, leaves the lookup form where it is.
    if (fLookupForm && !fSelectedValue.isEmpty())
        fLookupForm->SetCurrentValue(TvxConditionItem::ConvertValueToVariant(fValueKind, fSelectedValue));
}

void TListPopupForm::LookupValueChanged()
{
    if (!fLookupForm)
        return;
    // The value goes into the editor but not yet into the list; LookupSelectValue is what adds it.
    const QVariant value = fLookupForm->CurrentValue();
    if (fPicker) {
        if (fValueKind == kotDate)
            fPicker->SetDate(value.toDate());
        else if (fValueKind == kotTime)
            fPicker->SetTime(value.toTime());
        else
            fPicker->SetDateTime(value.toDateTime());
    } else {
        fEdit->setText(ValueToUiText(TvxConditionItem::ConvertVariantToValue(fValueKind, value)));
    }
}

void TListPopupForm::LookupSelectValue()
{
    // Taken from the editor, where LookupValueChanged puts the lookup's current value. A value
    // already listed is selected, a new one is appended.
    const QString value = GetEditorValue();
    const int existing = IndexOfValue(value);
    if (existing >= 0)
        SelectRow(existing);
    else
        InsertValue(InputRow(), value);
}

// --- showing and closing ------------------------------------------------------------------------

void TListPopupForm::hideEvent(QHideEvent *AEvent)
{
    SetFollowsLanguage(false);
    QWidget::hideEvent(AEvent);
}

void TListPopupForm::SetFollowsLanguage(bool AValue)
{
    // Keeps registering and unregistering in pairs: hiding the window and then destroying it
    // unregisters once.
    if (AValue == fFollowsLanguage)
        return;
    fFollowsLanguage = AValue;
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer()) {
        if (AValue)
            localizer->RegisterLocalizeNotification(this, &TListPopupForm::LanguageChanged);
        else
            localizer->UnregisterLocalizeNotification(this, &TListPopupForm::LanguageChanged);
    }
    // A language chosen while the window was hidden shows now.
    if (AValue)
        LanguageChanged(nullptr);
}

void TListPopupForm::LanguageChanged(QObject *)
{
    Localize();
    // A longer caption needs more room: the window grows to hold its row.
    if (QLayout *l = layout()) {
        // The layout caches its sizes, so it is invalidated and activated before its minimum is
        // read. The window's minimum is just raised: going back to shorter captions does not lower
        // it.
        l->invalidate();
        l->activate();
        setMinimumSize(minimumSize().expandedTo(l->minimumSize()));
    }
}

void TListPopupForm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Done at each show, because hideEvent ends it; what follows the fShownOnce test runs at the
    // first show alone.
    SetFollowsLanguage(true);
    AdjustColumns();
    if (fShownOnce)
        return;
    fShownOnce = true;
    // Put off until the event loop runs again, so that the modal dialog does not start inside the
    // show event, before the popup has finished appearing.
    if (fInvalidValues)
        QTimer::singleShot(0, this, [this] { vxGuardEvent([this] { ShowInvalidStoredValuesQuestion(); }); });
    if (fEdit) {
        if (!fSelectedValue.isEmpty())
            ShowValueInEditor(fSelectedValue);
        fEdit->setFocus();
    } else {
        if (!fSelectedValue.isEmpty())
            ShowValueInEditor(fSelectedValue);
        fPicker->setFocus();
    }
}

void TListPopupForm::ShowInvalidStoredValuesQuestion()
{
    TvxClearInvalidValuesDialog dialog(
        this, DialogPosition(), ScaleByDPI(370), ScaleByDPI(120), VXQB_TEXT("Criteria Builder", "cError", "Error"),
        VXQB_TEXT("Criteria Builder", "cListContainsInvalidValues", "The list contains values inapplicable to the \"%s\" field.")
                .replace(QStringLiteral("%s"), FieldTypeName()) +
            QStringLiteral("\n") + VXQB_TEXT("Criteria Builder", "cRemoveInvalidValues", "Remove inapplicable values?"));
    // Refusing to remove the values cancels the whole popup and leaves the list unchanged;
    // accepting keeps just the values that pass ValidateStoredValue.
    if (RunDialog(&dialog) != QDialog::Accepted) {
        CancelList();
        return;
    }
    QStringList kept;
    for (const QString &value : fValues)
        if (ValidateStoredValue(value))
            kept << value;
    fValues = kept;
    fInvalidValues = false;
    RefreshGrid();
    SelectRow(0);
}

// The common end of OK, Ctrl+Enter and a click outside. It just calls the handler, which has to
// close the popup if that is wanted.
void TListPopupForm::AllPopupsFocusLost()
{
    if (OnFocusLost)
        OnFocusLost();
}

// The handler runs before close(), because closing also schedules the form's deletion.
void TListPopupForm::CancelList()
{
    if (OnCancel)
        OnCancel();
    close();
}

void TListPopupForm::closeEvent(QCloseEvent *AEvent)
{
    // Set first, so that a window deactivation caused by the closing itself is ignored by event().
    fClosing = true;
    if (fLookupForm)
        fLookupForm->close();
    // The deactivation that follows the close reports nothing.
    OnFocusLost = nullptr;
    QWidget::closeEvent(AEvent);
}

bool TListPopupForm::event(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::WindowDeactivate && !fClosing && fInDialog == 0) {
        // While the deactivation is being handled the next active window is not known yet, so the
        // check waits for the event loop. Using this as the context cancels it if the form is
        // destroyed before that.
        QTimer::singleShot(0, this, [this] {
            QWidget *active = QApplication::activeWindow();
            // Focus that returned to the popup, or went to its lookup form or to a modal dialog,
            // does not count as lost. When another program becomes active, activeWindow() is null
            // and the loss is reported.
            if (fClosing || fInDialog > 0 || !isVisible() || active == this ||
                (fLookupForm && active == fLookupForm.data()) || QApplication::activeModalWidget())
                return;
            AllPopupsFocusLost();
        });
    }
    return QWidget::event(AEvent);
}

// Watches the editor, the grid and its viewport. Returning true stops the event from reaching the
// watched widget, so keys handled here do not also act there.
bool TListPopupForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress && HandleKey(AWatched, static_cast<QKeyEvent *>(AEvent)))
        return true;
    if (AWatched == fGrid->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        // A click on the delete glyph removes that row.
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        const QModelIndex index = fGrid->indexAt(mouse->position().toPoint());
        // The input row has no delete glyph, so a click in its second column passes on to the
        // grid.
        if (index.isValid() && index.column() == 1 && index.row() < InputRow()) {
            vxGuardEvent([this, index] {
                DeleteValue(index.row());
                UpdateActions();
            });
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

bool TListPopupForm::HandleKey(QObject *AWatched, QKeyEvent *AKey)
{
    // Keys on the numeric keypad carry an extra modifier. Without removing it, the exact
    // comparisons below would fail for the keypad's Enter.
    const Qt::KeyboardModifiers mods = AKey->modifiers() & ~Qt::KeypadModifier;
    const int key = AKey->key();
    // Starts as true, and just the last branch clears it, so a new key branch needs no code of its
    // own to count as handled.
    bool handled = true;
    vxGuardEvent([&] {
        if (key == Qt::Key_Escape) {
            CancelList();
        } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::ControlModifier) {
            AllPopupsFocusLost();
        } else if (key == Qt::Key_V && (mods & Qt::ControlModifier)) {
            PasteFromClipboard();
        } else if (AWatched == fGrid && (mods & Qt::ControlModifier) && key == Qt::Key_C) {
            CopyValues();
        } else if (AWatched == fGrid && (mods & Qt::ControlModifier) && key == Qt::Key_X) {
            CutValues();
        } else if (AWatched == fGrid && (mods & Qt::ControlModifier) && key == Qt::Key_A) {
            SelectAllValues();
        } else if (AWatched == fGrid && key == Qt::Key_Delete) {
            DeleteSelectedValues();
        } else if ((AWatched == fEdit || AWatched == fPicker) && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                   mods == Qt::NoModifier) {
            EditorEnter();
        } else if ((AWatched == fEdit || AWatched == fPicker) && mods == Qt::AltModifier &&
                   (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End)) {
            // Alt with a paging key moves through the grid while the focus stays in the editor.
            // The copy is sent without Alt, so the grid treats it as plain navigation; sendEvent
            // returns after delivery, so a local event object is enough.
            QKeyEvent copy(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(fGrid, &copy);
        } else {
            handled = false;
        }
    });
    if (handled)
        UpdateActions();
    return handled;
}

TvxLookupForm *TListPopupForm::LookupForm() const
{
    return fLookupForm.data();
}

// A borderless window draws its own frame.
void TListPopupForm::paintEvent(QPaintEvent *AEvent)
{
    QWidget::paintEvent(AEvent);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, just outside
    // the widget. Taking off one pixel keeps them visible: in a window 324 wide the right edge is
    // at 323.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
