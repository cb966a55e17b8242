/*
 * Shows a tree of condition items as clickable labels and buttons, and edits them in place.
 * UpdateControls discards the controls of the items and creates new ones from the tree, then
 * Realign positions them; tree changes, accepted edits and font changes all lead back to it. One
 * edit is open at a time, described by fEditKind, fEditItem and fEditIndex: a Start method fills a
 * shared editor widget, and the matching Accept method reads it, calls FinishEditing and then
 * writes to the item. The maps fControls, fButtonItems and fDropTargets lead from items to widgets
 * and back, and hold until the next rebuild. Click and menu handlers keep items in QPointers,
 * because accepting an edit or changing the tree can destroy them.
 */
#include "criteria/vxCriteriaBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QRubberBand>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "core/vxQBTexts.h"
#include "criteria/vxCriteriaBuilderListPopup.h"
#include "criteria/vxCriteriaBuilderLookup.h"
#include "criteria/vxDateTimePicker.h"
#include "transformer/vxQueryTransformations.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxFocusExit.h"
#include "widgets/vxPopupPlacement.h"
#include "widgets/vxQBGraphics.h"

using namespace vxCriteria;



namespace {

// Fills of the frame behind a junction's button column: light red for the types that IsAnd
// accepts, light blue for the others, in step with the red and blue dot and plus glyphs.
const QColor kAndFrame(255, 191, 191);
const QColor kOrFrame(191, 191, 255);

// The two types accepted here share the red look. A negated type has the same colours as its plain
// counterpart, so the caption of the type switch is what tells them apart.
bool IsAnd(TvxJunctionItemType AType)
{
    return AType == jitAll || AType == jitNotAll;
}

// The glyphs of the control, drawn at whatever size they are shown.
void RegisterCriteriaBitmaps()
{
    // The initializer of a function-local static runs once per process, so the first control
    // registers the glyphs and later ones pass straight through.
    static const bool registered = [] {
        // Returns a painter for a dot. u is one sixteenth of the width, and an inset of 5 units on
        // both sides leaves a circle of 6 units: 6 pixels at size 16, 12 pixels at size 32.
        auto dot = [](QColor AColor) {
            return [AColor](QPainter &APainter, const QRect &ARect) {
                APainter.setRenderHint(QPainter::Antialiasing);
                const qreal u = ARect.width() / 16.0;
                APainter.setPen(QPen(AColor.darker(130), u));
                APainter.setBrush(AColor);
                APainter.drawEllipse(QRectF(ARect).adjusted(5 * u, 5 * u, -5 * u, -5 * u));
            };
        };
        // Returns a painter for a plus in a white circle. The inset of 2 units gives a circle of
        // 12 units; the arms reach 3.5 units from the centre, so the strokes are 7 units long. The
        // flat cap keeps them at that length, where a square cap would add half the pen width at
        // both ends.
        auto plus = [](QColor AColor) {
            return [AColor](QPainter &APainter, const QRect &ARect) {
                APainter.setRenderHint(QPainter::Antialiasing);
                const qreal u = ARect.width() / 16.0;
                const QRectF r = QRectF(ARect).adjusted(2 * u, 2 * u, -2 * u, -2 * u);
                APainter.setPen(QPen(AColor.darker(130), u));
                APainter.setBrush(Qt::white);
                APainter.drawEllipse(r);
                APainter.setPen(QPen(AColor, 2 * u, Qt::SolidLine, Qt::FlatCap));
                const QPointF c = r.center();
                APainter.drawLine(QPointF(c.x() - 3.5 * u, c.y()), QPointF(c.x() + 3.5 * u, c.y()));
                APainter.drawLine(QPointF(c.x(), c.y() - 3.5 * u), QPointF(c.x(), c.y() + 3.5 * u));
            };
        };
        // Triangle on a grid of 15 units: pointing down for the glyph shown while the tree is
        // open, pointing right for the one shown while it is collapsed.
        auto triangle = [](bool ADown) {
            return [ADown](QPainter &APainter, const QRect &ARect) {
                APainter.setRenderHint(QPainter::Antialiasing);
                const qreal u = ARect.width() / 15.0;
                QPainterPath path;
                if (ADown) {
                    path.moveTo(3 * u, 5 * u);
                    path.lineTo(12 * u, 5 * u);
                    path.lineTo(7.5 * u, 11 * u);
                } else {
                    path.moveTo(5 * u, 3 * u);
                    path.lineTo(11 * u, 7.5 * u);
                    path.lineTo(5 * u, 12 * u);
                }
                path.closeSubpath();
                // The path is built from the origin, so it has to be moved to the corner of the
                // target rectangle before it is filled.
                APainter.fillPath(path.translated(ARect.topLeft()), QColor(70, 70, 70));
            };
        };
        RegisterBitmapResource(QStringLiteral("CRITERIABUILDER_DOT_AND"), QSize(16, 16), dot(QColor(220, 60, 60)));
        RegisterBitmapResource(QStringLiteral("CRITERIABUILDER_DOT_OR"), QSize(16, 16), dot(QColor(60, 90, 220)));
        RegisterBitmapResource(QStringLiteral("CRITERIABUILDER_PLUS_AND"), QSize(16, 16), plus(QColor(200, 40, 40)));
        RegisterBitmapResource(QStringLiteral("CRITERIABUILDER_PLUS_OR"), QSize(16, 16), plus(QColor(40, 70, 200)));
        RegisterBitmapResource(QStringLiteral("CRITERIABUILDER_COLLAPSE"), QSize(15, 15), triangle(true));
        RegisterBitmapResource(QStringLiteral("CRITERIABUILDER_EXPAND"), QSize(15, 15), triangle(false));
        RegisterBitmapResource(QStringLiteral("CRITERIABUILDER_CUSTOM_EDITOR"), QSize(16, 16),
                               [](QPainter &APainter, const QRect &ARect) {
                                   APainter.setRenderHint(QPainter::Antialiasing);
                                   const qreal u = ARect.width() / 16.0;
                                   APainter.setPen(Qt::NoPen);
                                   APainter.setBrush(QColor(50, 50, 50));
                                   // Three dots centred at 4, 8 and 12 units across, 11 units
                                   // down.
                                   for (int i = 0; i < 3; ++i)
                                       APainter.drawEllipse(QPointF(ARect.left() + (4 + 4 * i) * u,
                                                                    ARect.top() + 11 * u),
                                                            1.2 * u, 1.2 * u);
                               });
        return true;
    }();
    (void)registered;
}

// Changes A to Z and nothing else: "Not All" becomes "not all", while a letter outside ASCII in a
// translated caption keeps its case.
QString LowerAsciiLetters(const QString &AText)
{
    QString result = AText;
    for (QChar &c : result)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = c.toLower();
    return result;
}

} // namespace

// ---------------------------------------------------------------------------

void TvxClickLabel::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QLabel::mouseReleaseEvent(AEvent);
    // A click counts when the left button is released inside the label, so dragging off the label
    // before releasing cancels it. Labels such as prefixes and separators have no OnClick, hence
    // the test.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick)
        vxGuardEvent([this] { OnClick(); });
}

// The collapse button is created once and is not entered in fItemWidgets, so it survives the
// rebuilds. The callbacks are connected before UpdateControls builds the controls of the initial
// tree.
TvxCriteriaBuilder::TvxCriteriaBuilder(QWidget *AParent)
    : QWidget(AParent), fCore(std::make_unique<TvxCriteriaBuilderCore>())
{
    RegisterCriteriaBitmaps();
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    fCollapseButton = new QToolButton(this);
    fCollapseButton->setAutoRaise(true);
    fCollapseButton->setIcon(vxBitmapIcon(QStringLiteral("CRITERIABUILDER_COLLAPSE")));
    // The read-only state is tested here and not in SetCollapsed, so code can still collapse a
    // read-only control.
    connect(fCollapseButton, &QToolButton::clicked, this, vxGuarded([this] {
        if (!ReadOnly())
            SetCollapsed(!fCollapsed);
    }));

    // Lets the core close the open edit through the control. The destructor clears both callbacks,
    // which hold a pointer to this control.
    fCore->OnAcceptEditing = [this] { AcceptEditing(); };
    fCore->OnCancelEditing = [this] { CancelEditing(); };
    fCore->OnTreeChangedEvent()->AddHandler(vxMethod<&TvxCriteriaBuilder::TreeChanged>(this));
    // Leaving the control accepts what is being edited; its own windows and
    // pop-ups (value list, lookup, menus, drop-down lists) do not leave it.
    fFocusExit = new TvxFocusExitWatcher(this, vxGuarded([this] { AcceptEditing(); }));
    UpdateControls();
}

// The callbacks are unhooked before anything is torn down: without the watcher a focus change no
// longer accepts an edit, and without the tree handler the changes caused by dropping the
// transformer do not rebuild controls in a dying widget. The core is released last, since the
// steps before it still use it.
TvxCriteriaBuilder::~TvxCriteriaBuilder()
{
    delete fFocusExit;
    fCore->OnTreeChangedEvent()->RemoveHandler(vxMethod<&TvxCriteriaBuilder::TreeChanged>(this));
    fCore->OnAcceptEditing = nullptr;
    fCore->OnCancelEditing = nullptr;
    if (fListEditor)
        fListEditor->Close();
    if (fLookupForm)
        fLookupForm->Close();
    fCore->SetQueryTransformer(nullptr);
    fCore.reset();
}

// Rebuilds explicitly, so the labels match the new transformer whether or not the core reported a
// tree change.
void TvxCriteriaBuilder::SetQueryTransformer(TvxQueryTransformer *AValue)
{
    fCore->SetQueryTransformer(AValue);
    UpdateControls();
}

void TvxCriteriaBuilder::TreeChanged(QObject *)
{
    UpdateControls();
}

void TvxCriteriaBuilder::SetCollapsed(bool AValue)
{
    if (fCollapsed == AValue)
        return;
    // Accepted while the old state still holds, because the open editor belongs to a label of the
    // expanded view. UpdateControls below reads fCollapsed, so the flag has to change before that
    // call.
    AcceptEditing();
    fCollapsed = AValue;
    fCollapseButton->setIcon(
        vxBitmapIcon(AValue ? QStringLiteral("CRITERIABUILDER_EXPAND") : QStringLiteral("CRITERIABUILDER_COLLAPSE")));
    UpdateControls();
}

// ---------------------------------------------------------------------------
// Controls of the items

TvxClickLabel *TvxCriteriaBuilder::NewLabel(vxplatform::TColor AColor, bool AUnderline, const QString &AText)
{
    // Labels made here are entered in fItemWidgets and so live until the next DestroyControls;
    // callers keep a pointer for the layout but do not delete it.
    auto *label = new TvxClickLabel(this);
    QFont font = this->font();
    font.setUnderline(AUnderline);
    label->setFont(font);
    label->setForegroundRole(QPalette::WindowText);
    QPalette palette = label->palette();
    // A colour of 0 selects the palette's normal text colour, so it does not mean black here.
    palette.setColor(QPalette::WindowText, AColor ? vxColor(AColor) : palette.color(QPalette::Text));
    label->setPalette(palette);
    // Without this, QLabel guesses the format, and a value such as "<b>x</b>" would be rendered as
    // markup instead of being shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(AText);
    if (AUnderline)
        label->setCursor(Qt::PointingHandCursor);
    // The Align methods place a label by its width and height, so it needs its final size before
    // the layout runs.
    label->adjustSize();
    label->show();
    fItemWidgets << label;
    return label;
}

// Often runs inside the click handler of one of these very widgets, so they are released with
// deleteLater and not deleted at once. Hiding them first keeps them out of GetContentHeight until
// the event loop gets round to deleting them. The drop mark is hidden but kept for the next drag.
void TvxCriteriaBuilder::DestroyControls()
{
    for (const QPointer<QWidget> &widget : std::as_const(fItemWidgets))
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    fItemWidgets.clear();
    fControls.clear();
    fButtonItems.clear();
    fDropTargets.clear();
    if (fDropMark)
        fDropMark->hide();
}

// An edit whose item still exists survives the rebuild: the editor widgets are not in
// fItemWidgets, and Realign moves the open one to the new label of fEditItem.
void TvxCriteriaBuilder::UpdateControls()
{
    // An item whose editor is open may be gone (the transformer reloaded
    // the tree): its editor closes without taking anything.
    if (fEditKind != ekNone && !fEditItem)
        CancelEditing();
    DestroyControls();
    // The button size is one and a half times the text row: a font height of 16 with a line
    // spacing of 4 gives 20, and so buttons of 30 pixels.
    const int height = qAbs(QFontMetrics(font()).height()) + Appearance()->LineSpacing();
    fButtonSize = height + height / 2;
    if (fCollapsed) {
        // Created when the control is first collapsed and reused afterwards; like the editors, it
        // stays out of fItemWidgets.
        if (!fCollapseLabel) {
            fCollapseLabel = new QLabel(this);
            fCollapseLabel->setWordWrap(true);
            fCollapseLabel->setTextFormat(Qt::PlainText);
        }
        fCollapseLabel->setText(fCore->CollapsedText());
        fCollapseLabel->show();
    } else {
        if (fCollapseLabel)
            fCollapseLabel->hide();
        CreateControls(Root());
    }
    Realign();
}

// Chooses by the run-time class of the item. An item of some other class gets no controls and no
// entry in fControls.
void TvxCriteriaBuilder::CreateControls(TvxVisualItem *AItem)
{
    if (auto *junction = qobject_cast<TvxJunctionItem *>(AItem))
        CreateJunctionControls(junction);
    else if (auto *condition = qobject_cast<TvxConditionItem *>(AItem))
        CreateConditionControls(condition);
    else if (auto *general = qobject_cast<TvxGeneralConditionItem *>(AItem))
        CreateGeneralControls(general);
}

// Creates the controls of the junction itself, enters them in fControls and then recurses into its
// children. Positions are left to AlignJunction.
void TvxCriteriaBuilder::CreateJunctionControls(TvxJunctionItem *AItem)
{
    TItemControls controls;
    TCBAppearance *appearance = Appearance();
    const bool isAnd = IsAnd(AItem->JIType());

    auto *frame = new QWidget(this);
    frame->setBackgroundRole(QPalette::Window);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, isAnd ? kAndFrame : kOrFrame);
    frame->setPalette(palette);
    frame->show();
    fItemWidgets << frame;
    controls.Frame = frame;
    // The frame, the plus button and the row buttons all accept drops and map to the same
    // junction, so a drop anywhere in the button column reaches DragEvent with the right target.
    frame->setAcceptDrops(true);
    frame->installEventFilter(this);
    fDropTargets.insert(frame, AItem);

    auto *plus = new QToolButton(this);
    plus->setAutoRaise(true);
    plus->setIcon(vxBitmapIcon(isAnd ? QStringLiteral("CRITERIABUILDER_PLUS_AND") : QStringLiteral("CRITERIABUILDER_PLUS_OR")));
    plus->setToolTip(VXQB_TEXT("Criteria Builder", "strAddConditionForColumn", "Add condition for column"));
    // The button can outlive the item until its deferred deletion, so the handler holds a guarded
    // pointer and tests it.
    QPointer<TvxJunctionItem> item(AItem);
    connect(plus, &QToolButton::clicked, this, vxGuarded([this, item] {
        if (item && !ReadOnly())
            ShowAddMenu(item);
    }));
    plus->show();
    fItemWidgets << plus;
    controls.Plus = plus;
    plus->setAcceptDrops(true);
    plus->installEventFilter(this);
    fDropTargets.insert(plus, AItem);

    controls.PlusLabel = NewLabel(appearance->ColumnNameColor(), true, QStringLiteral("..."));
    controls.PlusLabel->OnClick = [this, item] {
        if (item && !ReadOnly())
            ShowColumnPicker(item);
    };

    // Only the root has no parent, so the clear label and the leading prefix appear once, in the
    // top line.
    if (!AItem->ParentItem()) {
        controls.Clear =
            NewLabel(appearance->ColumnNameColor(), true,
                     QLatin1Char('[') + VXQB_TEXT("Criteria Builder", "strClear", "Clear") + QLatin1Char(']'));
        controls.Clear->OnClick = [this] {
            if (!ReadOnly()) {
                // Closes the edit first, while its item still exists; ClearItems would otherwise
                // remove the item under an open editor.
                AcceptEditing();
                Root()->ClearItems();
            }
        };
        // The label is created for an empty root as well and merely hidden, so AlignJunction can
        // place it without a special case.
        controls.Clear->setVisible(AItem->Items()->Count() > 0);
        if (appearance->ShowPrefixes())
            controls.Prefix = NewLabel(0, false,
                                       appearance->RootJunctionPrefix().isEmpty()
                                           ? VXQB_TEXT("Criteria Builder", "strWhere", "Where")
                                           : appearance->RootJunctionPrefix());
    }
    // The caption is put in lower case for its place in the line; ShowTypeMenu uses the same
    // caption unchanged.
    controls.TypeSwitch =
        NewLabel(appearance->OperatorColor(), true, LowerAsciiLetters(JunctionTypeCaption(AItem->JIType())));
    controls.TypeSwitch->OnClick = [this, item] {
        if (item && !ReadOnly())
            ShowTypeMenu(item);
    };

    const QString word = JoiningWord(AItem->JIType());
    // One button per child, in child order. The check mark is copied from the junction's
    // selection, which is the real state; the button merely shows it.
    for (int i = 0; i < AItem->Items()->Count(); ++i) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setChecked(AItem->SelectionItems().contains(AItem->Items()->GetItem(i)));
        button->setIcon(
            vxBitmapIcon(isAnd ? QStringLiteral("CRITERIABUILDER_DOT_AND") : QStringLiteral("CRITERIABUILDER_DOT_OR")));
        button->installEventFilter(this);
        button->setAcceptDrops(true);
        fDropTargets.insert(button, AItem);
        button->show();
        fItemWidgets << button;
        // Stores the row number as it is now. After the tree changes it may be out of range, so
        // the code that uses it to select or show a menu compares it with the current count.
        fButtonItems.insert(button, qMakePair(item, i));
        controls.Buttons << button;
        // The first row gets a null prefix, so that Prefixes and Buttons keep the same indexes.
        // With prefixes switched off the list stays empty, which AlignJunction allows for by
        // testing its size.
        if (appearance->ShowPrefixes()) {
            QLabel *prefix = i > 0 ? NewLabel(0, false, word) : nullptr;
            controls.Prefixes << prefix;
        }
    }
    frame->lower();
    // Entered before the recursion, so a junction is present in the map by the time its children
    // are.
    fControls.insert(AItem, controls);
    for (int i = 0; i < AItem->Items()->Count(); ++i)
        CreateControls(AItem->Items()->GetItem(i));
}

void TvxCriteriaBuilder::CreateConditionControls(TvxConditionItem *AItem)
{
    TItemControls controls;
    TCBAppearance *appearance = Appearance();
    QPointer<TvxConditionItem> item(AItem);
    controls.Column = NewLabel(appearance->ColumnNameColor(), true,
                               AItem->ColumnName().isEmpty() ? VXQB_TEXT("Criteria Builder", "strSelectColumn", "[select column]")
                                                             : AItem->ColumnName());
    // The item is tested twice because AcceptEditing can change the tree, and with it destroy the
    // item that was clicked.
    controls.Column->OnClick = [this, item] {
        if (item && !ReadOnly()) {
            AcceptEditing();
            if (item)
                StartColumnEditing(item);
        }
    };
    controls.Operator =
        NewLabel(appearance->OperatorColor(), true, ConditionOperatorCaption(AItem->ConditionOperator()));
    controls.Operator->OnClick = [this, item] {
        if (item && !ReadOnly())
            ShowOperatorMenu(item);
    };
    // Any count other than 0 gives a first value label, which also serves operators that take a
    // list; exactly 2 adds the separator and the second label.
    const int count = OperatorValueCount(AItem->ConditionOperator());
    if (count != 0) {
        controls.Value1 = NewLabel(appearance->ValueColor(), true, QString());
        // The label is created empty, and UpdateValueLabel then gives it its text, colour and
        // tooltip from the wrapper.
        UpdateValueLabel(AItem, controls.Value1, 1);
        controls.Value1->OnClick = [this, item] {
            if (item && !ReadOnly()) {
                AcceptEditing();
                if (item)
                    StartValueEditing(item, 1);
            }
        };
    }
    if (count == 2) {
        controls.Separator = NewLabel(0, false, VXQB_TEXT("Criteria Builder", "strAnd", "and"));
        controls.Value2 = NewLabel(appearance->ValueColor(), true, QString());
        UpdateValueLabel(AItem, controls.Value2, 2);
        controls.Value2->OnClick = [this, item] {
            if (item && !ReadOnly()) {
                AcceptEditing();
                if (item)
                    StartValueEditing(item, 2);
            }
        };
    }
    fControls.insert(AItem, controls);
}

void TvxCriteriaBuilder::UpdateValueLabel(TvxConditionItem *AItem, TvxClickLabel *ALabel, int AIndex)
{
    // Index 1 selects the first value; any other index selects the second.
    const TvxValueWrapper *wrapper = AIndex == 1 ? AItem->Value1() : AItem->Value2();
    const bool error = wrapper->ErrorState();
    QPalette palette = ALabel->palette();
    palette.setColor(QPalette::WindowText,
                     vxColor(error ? Appearance()->InvalidValueColor() : Appearance()->ValueColor()));
    ALabel->setPalette(palette);
    ALabel->setToolTip(error ? wrapper->ErrorMessage() : QString());
    QString caption;
    // Tested before the list case, because splitting an empty text still yields one empty entry,
    // which would show as an empty pair of parentheses.
    if (wrapper->Value().isEmpty()) {
        caption = VXQB_TEXT("Criteria Builder", "strEmpty", "[empty]");
    } else if (IsListOperator(AItem->ConditionOperator()) && AIndex == 1) {
        // A list is stored as one text joined with ListSeparator. The entries 1, 2 and 3 appear as
        // "(1, 2, 3)", each formatted for the item's kind; when the wrapper is in error they
        // appear as stored.
        QStringList entries = wrapper->Value().split(ListSeparator);
        if (!error)
            for (QString &entry : entries)
                entry = fCore->FormatValueForUi(AItem->Kind(), entry, true);
        caption = QLatin1Char('(') + entries.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else {
        caption = error ? wrapper->Value() : fCore->FormatValueForUi(AItem->Kind(), wrapper->Value(), false);
    }
    ALabel->setText(caption);
    // The new caption changes the size of the label, so a layout has to follow. During a rebuild,
    // Realign provides it at the end of UpdateControls.
    ALabel->adjustSize();
}

// Shows the condition text as it is, or an invitation to enter one.
void TvxCriteriaBuilder::CreateGeneralControls(TvxGeneralConditionItem *AItem)
{
    TItemControls controls;
    const QString text = AItem->Condition()->Value();
    const bool valid = AItem->IsValid();
    controls.Condition =
        NewLabel(valid ? Appearance()->ValueColor() : Appearance()->InvalidValueColor(), true,
                 text.isEmpty() ? VXQB_TEXT("Criteria Builder", "strEnterCondition", "[enter condition]") : text);
    // Empty text is tested first and has its own message, so the wrapper's error message is used
    // just for text that is present but not valid.
    controls.Condition->setToolTip(text.isEmpty()
                                       ? VXQB_TEXT("Criteria Builder", "strErrorConditionEmpty", "Condition cannot be empty.")
                                   : valid ? QString()
                                           : AItem->Condition()->ErrorMessage());
    QPointer<TvxGeneralConditionItem> item(AItem);
    controls.Condition->OnClick = [this, item] {
        if (item && !ReadOnly()) {
            AcceptEditing();
            if (item)
                StartConditionEditing(item);
        }
    };
    fControls.insert(AItem, controls);
}

// ---------------------------------------------------------------------------
// Layout

QPoint TvxCriteriaBuilder::RootOrigin() const
{
    // QRect::right() is the last pixel inside, so adding 3 leaves a gap of 2: a button of 30
    // pixels at x = 2 ends at 31, and the tree starts at 34.
    return QPoint(fCollapseButton->geometry().right() + 3, 0);
}

// Places the controls that exist and creates none. Call it after anything that changes the size of
// a label or opens an editor; a change in the tree needs UpdateControls instead.
void TvxCriteriaBuilder::Realign()
{
    // Moving and resizing children can lead back here; the flag makes such a nested call do
    // nothing.
    if (fAligning)
        return;
    fAligning = true;
    fCollapseButton->setGeometry(2, 1, fButtonSize, fButtonSize);
    fCollapseButton->setIconSize(QSize(fButtonSize * 2 / 3, fButtonSize * 2 / 3));
    if (fCollapsed) {
        // The height of 10 is provisional. The width has to be set first, because heightForWidth
        // needs it to work out how many lines the wrapped text takes.
        fCollapseLabel->setGeometry(fCollapseButton->geometry().right() + 5, 5,
                                    qMax(40, width() - fButtonSize - 10), 10);
        fCollapseLabel->setFixedHeight(fCollapseLabel->heightForWidth(fCollapseLabel->width()));
    } else {
        AlignItem(Root(), RootOrigin(), 0, 0);
    }
    // The Align methods lay out from the left, so the result is flipped afterwards for
    // right-to-left languages.
    Mirror();
    fAligning = false;
    const int height = GetContentHeight();
    // The height follows the content while the width is left to the parent. This resize does not
    // start another layout, because resizeEvent ignores a change in height alone.
    if (height != this->height())
        setFixedHeight(height);
    updateGeometry();
}

// Lays out one item with its top left at AOffset and returns the area it takes, which the caller
// uses to find where the next row starts. AMinHeight is the least height of the item's first line,
// so that it lines up with the button beside it. AChildLeft matters to junctions only: it is where
// their own rows begin.
QRect TvxCriteriaBuilder::AlignItem(TvxVisualItem *AItem, QPoint AOffset, int AMinHeight, int AChildLeft)
{
    QRect bounds;
    if (auto *junction = qobject_cast<TvxJunctionItem *>(AItem))
        bounds = AlignJunction(junction, AOffset, AMinHeight, AChildLeft);
    else if (auto *condition = qobject_cast<TvxConditionItem *>(AItem))
        bounds = AlignCondition(condition, AOffset, AMinHeight);
    else if (auto *general = qobject_cast<TvxGeneralConditionItem *>(AItem))
        bounds = AlignGeneral(general, AOffset, AMinHeight);
    auto it = fControls.find(AItem);
    if (it != fControls.end())
        it->Bounds = bounds;
    return bounds;
}

// P is the corner of the heading line, M its least height and C the left edge for the rows below.
// The heading and the rows have separate left edges, because a nested heading follows its prefix
// while its rows start below that prefix.
QRect TvxCriteriaBuilder::AlignJunction(TvxJunctionItem *AItem, QPoint P, int M, int C)
{
    // This reference is used again after the recursive calls, so nothing below may insert into
    // fControls. CreateControls has to have made the entries of the children beforehand.
    TItemControls &c = fControls[AItem];
    const int bs = fButtonSize;
    const int h = std::max({M, c.TypeSwitch ? c.TypeSwitch->height() : 0, bs});
    // The labels of the heading have their bottoms aligned 4 pixels above the bottom of the line.
    // With P.y() = 0 and a height of 30 they end at 26, and the first row starts at 33.
    const int y0 = P.y() + h - 4;
    int x = P.x() + 2;
    if (c.Prefix) {
        c.Prefix->move(x, y0 - c.Prefix->height());
        x = c.Prefix->geometry().right() + 1 + 4;
    }
    c.TypeSwitch->move(x + 2, y0 - c.TypeSwitch->height());
    const int switchRight = c.TypeSwitch->geometry().right() + 1;
    if (c.Clear)
        c.Clear->move(switchRight + 8, y0 - c.Clear->height());
    int rowBottom = P.y() + h + 1;
    QRect r;
    QRect buttons;
    // The second test covers a tree that has gained items since the buttons were made; these wait
    // for the next rebuild.
    for (int i = 0; i < AItem->Items()->Count() && i < c.Buttons.size(); ++i) {
        QToolButton *button = c.Buttons[i];
        const QRect rect(C + 2, rowBottom + 2, bs, bs);
        button->setGeometry(rect);
        button->setIconSize(QSize(bs - 4, bs - 4));
        // Two areas are collected: buttons covers the button column alone and becomes the frame,
        // while r also takes in labels and nested items and decides where the next row goes.
        buttons |= rect;
        r |= rect;
        int childX = rect.right() + 1 + 2;
        QLabel *prefix = i < c.Prefixes.size() ? c.Prefixes[i].data() : nullptr;
        if (prefix) {
            prefix->move(rect.right() + 1 + 4, rect.bottom() + 1 - 4 - prefix->height());
            r |= prefix->geometry();
            childX = prefix->geometry().right() + 1;
        }
        // With C = 0 and buttons of 30 pixels, the button covers x = 2 to 31 and the rows of a
        // nested junction get C = 36, so their buttons start at 38. Its heading starts 4 pixels
        // after childX, further right when there is a prefix.
        const QRect child = AlignItem(AItem->Items()->GetItem(i), QPoint(childX + 4, rect.top()), bs, rect.right() + 1 + 4);
        r |= child;
        // r holds everything placed so far, so a tall nested group pushes the following rows down.
        rowBottom = r.bottom() + 1;
    }
    const QRect plus(C + 2, rowBottom + 2, bs, bs);
    c.Plus->setGeometry(plus);
    c.Plus->setIconSize(QSize(bs - 4, bs - 4));
    buttons |= plus;
    r |= plus;
    c.PlusLabel->move(plus.right() + 1 + 4, plus.bottom() + 1 - c.PlusLabel->height() - 4);
    r |= c.PlusLabel->geometry();
    // The open picker covers the "..." label beside the plus button and has to follow it in every
    // layout.
    if (fEditKind == ekPicker && fEditItem == AItem && fColumnPicker)
        fColumnPicker->move(plus.right() + 1 + 4, plus.bottom() + 1 - fColumnPicker->height() - 1);
    // One pixel wider than the button column on all sides. It is lowered again so that it stays
    // behind the buttons it surrounds.
    c.Frame->setGeometry(buttons.adjusted(-1, -1, 1, 1));
    c.Frame->lower();
    // Covers the rows and the plus line but not the heading, which lies above them.
    return r;
}

// Places the labels from left to right with gaps of 6 pixels, their bottoms 4 pixels above the
// bottom of the line. With P.y() = 33 and M = 30 that bottom is 63, so a label 16 pixels high gets
// y = 43.
QRect TvxCriteriaBuilder::AlignCondition(TvxConditionItem *AItem, QPoint P, int M)
{
    TItemControls &c = fControls[AItem];
    const int base = P.y() + qMax(M, c.Column->height());
    auto place = [&](QLabel *ALabel, int AX) {
        ALabel->move(AX, base - 4 - ALabel->height());
        return ALabel->geometry().right() + 1;
    };
    int x = place(c.Column, P.x());
    // While the column is being edited, the operator moves to the right of the editor if that is
    // wider than the column label.
    if (fEditItem == AItem && fEditKind == ekColumn && fColumnEditor)
        x = qMax(x, P.x() + fColumnEditor->width());
    x = place(c.Operator, x + 6);
    QRect r = c.Column->geometry() | c.Operator->geometry();
    if (c.Value1) {
        x = place(c.Value1, x + 6);
        r |= c.Value1->geometry();
    }
    if (c.Separator) {
        x = place(c.Separator, x + 6);
        x = place(c.Value2, x + 6);
        r |= c.Separator->geometry() | c.Value2->geometry();
    }
    if (fEditItem == AItem) {
        if (fEditKind == ekColumn && fColumnEditor)
            fColumnEditor->move(c.Column->x(), base - fColumnEditor->height());
        QWidget *editor = fEditKind == ekValue ? static_cast<QWidget *>(fValueEditor)
                          : fEditKind == ekDate ? static_cast<QWidget *>(fDateEditor)
                                                : nullptr;
        // The value label gives the editor its place and is then hidden beneath it. It is not
        // shown again; ending a value edit rebuilds the controls, which creates a fresh label.
        QLabel *label = fEditIndex == 2 ? c.Value2.data() : c.Value1.data();
        if (editor && label) {
            editor->move(label->x(), base - editor->height() + (fEditKind == ekValue ? 1 : 0));
            // Leaves 40 pixels at the right for the buttons after the editor, but does not go
            // below a width of 80. In a control 300 wide, an editor at x = 200 would be left with
            // 60 and so gets 80.
            if (fEditIndex == 1 && editor->x() + editor->width() + 40 > width())
                editor->resize(qMax(80, width() - editor->x() - 40), editor->height());
            label->hide();
            PlaceButtons(editor, base);
        }
    }
    return r;
}

QRect TvxCriteriaBuilder::AlignGeneral(TvxGeneralConditionItem *AItem, QPoint P, int M)
{
    TItemControls &c = fControls[AItem];
    // While the condition is being edited, the editor stands in for the label, and the area
    // returned is that of the editor, so the rows below make room for it.
    if (fEditKind == ekCondition && fEditItem == AItem && fConditionEditor) {
        c.Condition->hide();
        const int h = qMax(fConditionEditor->height(), M);
        fConditionEditor->move(P.x(), P.y() + h - fConditionEditor->height());
        // Shrinks the editor to leave 40 pixels for its buttons, though not below 160.
        if (width() < fConditionEditor->geometry().right() + 1 + 40)
            fConditionEditor->resize(qMax(width() - fConditionEditor->x() - 40, 160), fConditionEditor->height());
        PlaceButtons(fConditionEditor, P.y() + h);
        return QRect(P.x(), P.y(), fConditionEditor->geometry().right() + 1 - P.x(), qMax(h, 1));
    }
    const int h = qMax(c.Condition->height(), M);
    c.Condition->move(P.x(), P.y() + h - c.Condition->height() - 3);
    return QRect(P.x(), P.y(), c.Condition->geometry().right() + 1 - P.x(), qMax(h, 1));
}

// Puts the visible buttons after the editor as squares of its height, the lookup button first.
// isHidden is used because it reports an explicit hide, whereas isVisible would also be false
// while the parent window is not shown.
void TvxCriteriaBuilder::PlaceButtons(QWidget *AEditor, int ABase)
{
    int x = AEditor->geometry().right() + 1;
    if (fLookupButton && !fLookupButton->isHidden()) {
        fLookupButton->resize(AEditor->height(), AEditor->height());
        fLookupButton->move(x, ABase - fLookupButton->height() + 1);
        x = fLookupButton->geometry().right() + 1;
    }
    if (fCustomEditorButton && !fCustomEditorButton->isHidden()) {
        fCustomEditorButton->resize(AEditor->height(), AEditor->height());
        fCustomEditorButton->move(x + 2, ABase - fCustomEditorButton->height() + 1);
    }
}

void TvxCriteriaBuilder::Mirror()
{
    if (layoutDirection() != Qt::RightToLeft)
        return;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Windows that belong to the control, such as menus, have screen coordinates and are left
        // alone.
        if (!widget || widget->isWindow())
            continue;
        QRect g = widget->geometry();
        // Each pass lays out from the left; only a widget laid out in this
        // pass is mirrored, so a stale one is never flipped twice.
        if (widget->property("vxMirrored").toBool() && widget->property("vxMirroredAt").toRect() == g)
            continue;
        // Reflects the left edge about the middle of the control: in a width of 400, a widget at
        // 34 that is 50 wide moves to 316.
        g.moveLeft(width() - g.left() - g.width());
        widget->setGeometry(g);
        // Remembers where the flip put the widget. If it is still there in the next pass, the
        // layout did not move it and it is skipped; any other geometry means it was placed again
        // from the left.
        widget->setProperty("vxMirrored", true);
        widget->setProperty("vxMirroredAt", g);
    }
}

// Lowest edge of the child widgets that are not hidden, plus a margin of 2. Open editors count
// too, so the control grows when one reaches below the last row. isHidden gives the right answer
// before the control itself is shown.
int TvxCriteriaBuilder::GetContentHeight() const
{
    int bottom = 0;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && !widget->isHidden())
            bottom = qMax(bottom, widget->geometry().bottom() + 1);
    }
    return bottom + 2;
}

QSize TvxCriteriaBuilder::sizeHint() const
{
    // The width of 400 is a starting suggestion; the height is what the present content needs.
    return QSize(400, GetContentHeight());
}

QRect TvxCriteriaBuilder::ItemBounds(const TvxVisualItem *AItem) const
{
    // An item without controls, as in the collapsed view, yields the value from a default entry;
    // value() does not add one to the map.
    return fControls.value(AItem).Bounds;
}

void TvxCriteriaBuilder::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // Realign sets the height itself, so reacting to the height here would start the layout again
    // for no gain.
    if (AEvent->oldSize().width() != width())
        Realign();
}

void TvxCriteriaBuilder::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // Labels carry a copy of the font and the button size is derived from it, so moving the
    // existing controls would not be enough.
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::LayoutDirectionChange)
        UpdateControls();
}

void TvxCriteriaBuilder::mousePressEvent(QMouseEvent *AEvent)
{
    if (ReadOnly())
        return;
    QWidget::mousePressEvent(AEvent);
    vxGuardEvent([&] {
        AcceptEditing();
        // A further press while the rubber band is up, for instance with another button, ends the
        // selection instead of starting a new one.
        if (fRubberBand || fCollapsed) {
            SetCapturing(false);
            return;
        }
        // A plain left press on the free area drops the selection even if no drag follows. With a
        // modifier held, neither the selection nor the band changes.
        if (AEvent->buttons() == Qt::LeftButton && AEvent->modifiers() == Qt::NoModifier) {
            fCore->ClearSelection();
            UpdateButtonStates();
            SetCapturing(true);
            // The start is kept below the collapse button, so the band does not run over the top
            // line.
            fCaptureStart = QPoint(AEvent->position().toPoint().x(),
                                   qMax(AEvent->position().toPoint().y(), fCollapseButton->geometry().bottom() + 1));
        }
    });
}

void TvxCriteriaBuilder::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (ReadOnly())
        return;
    if (fRubberBand) {
        const QPoint p = AEvent->position().toPoint();
        // The end point is held inside the control and below the collapse button. normalized()
        // then puts the corners in order, since the user may drag upwards or to the left.
        const QPoint end(qMin(p.x(), width() - 2),
                         qMax(qMin(p.y(), height() - 2), fCollapseButton->geometry().bottom() + 1));
        const QRect rect = QRect(fCaptureStart, end).normalized();
        fRubberBand->setGeometry(rect);
        SelectItemsInRect(rect);
    }
    QWidget::mouseMoveEvent(AEvent);
}

void TvxCriteriaBuilder::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (ReadOnly())
        return;
    QWidget::mouseReleaseEvent(AEvent);
    SetCapturing(false);
}

void TvxCriteriaBuilder::SetCapturing(bool AValue)
{
    // The existence of the band is itself the capturing state, so a repeated call with the same
    // value does nothing.
    if (AValue == (fRubberBand != nullptr))
        return;
    if (AValue) {
        fRubberBand = new QRubberBand(QRubberBand::Rectangle, this);
        fRubberBand->setGeometry(QRect());
        fRubberBand->show();
    } else {
        delete fRubberBand;
        fRubberBand = nullptr;
    }
}

// An item is chosen when the band touches its button; its labels do not count. Items in any
// junction can be hit, and each is entered in the selection of its own junction. Passing the
// result of the test both ways deselects an item when the band shrinks away from it.
void TvxCriteriaBuilder::SelectItemsInRect(const QRect &ARect)
{
    for (auto it = fButtonItems.cbegin(); it != fButtonItems.cend(); ++it) {
        auto *button = qobject_cast<QToolButton *>(it.key());
        TvxJunctionItem *junction = it.value().first;
        if (!button || !junction || it.value().second >= junction->Items()->Count())
            continue;
        junction->SetSelected(junction->Items()->GetItem(it.value().second), button->geometry().intersects(ARect));
    }
    UpdateButtonStates();
}

// Brings the check marks in line with the selection without a rebuild. A rebuild on each mouse
// move would replace the buttons that the band is being tested against.
void TvxCriteriaBuilder::UpdateButtonStates()
{
    for (auto it = fButtonItems.cbegin(); it != fButtonItems.cend(); ++it) {
        auto *button = qobject_cast<QToolButton *>(it.key());
        TvxJunctionItem *junction = it.value().first;
        if (button && junction && it.value().second < junction->Items()->Count())
            button->setChecked(junction->SelectionItems().contains(junction->Items()->GetItem(it.value().second)));
    }
}

QString TvxCriteriaBuilder::ItemMimeType()
{
    return QStringLiteral("application/x-vxqb-criteria-item");
}

QMimeData *TvxCriteriaBuilder::ItemDragData(TvxJunctionItem *AItem, int AIndex)
{
    // The item itself travels in fDragItem. An index out of range gives null, which DragEvent
    // passes on to CanDrop.
    fDragItem = AIndex >= 0 && AIndex < AItem->Items()->Count() ? AItem->Items()->GetItem(AIndex) : nullptr;
    auto *data = new QMimeData;
    // The data holds the address of this control as decimal text, and DragEvent compares it with
    // its own address to refuse items dragged from another builder.
    data->setData(ItemMimeType(), QByteArray::number(quintptr(this)));
    return data;
}

// The position at which a drop at height AY inserts: the first row whose button starts below it.
// With tops at 33, 65 and 97, a height of 20 gives 0, 50 gives 1 and 120 gives 3, which appends.
int TvxCriteriaBuilder::RowIndexAt(const TvxJunctionItem *AItem, int AY) const
{
    const QList<QPointer<QToolButton>> buttons = fControls.value(AItem).Buttons;
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i] && buttons[i]->geometry().top() > AY)
            return i;
    return buttons.size();
}

// Answers enter, move and drop for one target. It returns true for refusals as well, so the target
// widget does not handle the event itself.
bool TvxCriteriaBuilder::DragEvent(QWidget *ATarget, TvxJunctionItem *AJunction, QEvent *AEvent)
{
    auto *drop = static_cast<QDropEvent *>(AEvent);
    const bool ours = drop->mimeData()->data(ItemMimeType()) == QByteArray::number(quintptr(this));
    const bool allowed = ours && !ReadOnly() && AJunction && fCore->CanDrop(fDragItem, AJunction);
    // The position is relative to the target, a button or the frame, whereas the rows are compared
    // in the coordinates of the control.
    const int y = ATarget->mapTo(this, drop->position().toPoint()).y();
    // Hidden before the decision, so that neither a refusal nor a finished drop leaves the mark
    // behind.
    if (fDropMark)
        fDropMark->hide();
    if (!allowed) {
        drop->ignore();
        return true;
    }
    const int index = RowIndexAt(AJunction, y);
    if (AEvent->type() == QEvent::Drop) {
        drop->acceptProposedAction();
        // The member is cleared before the tree changes, so no later event can take the item as
        // still being dragged.
        TvxVisualItem *item = fDragItem;
        fDragItem = nullptr;
        fCore->DropItem(item, AJunction, index);
        UpdateControls();
        return true;
    }
    drop->acceptProposedAction();
    if (!fDropMark) {
        fDropMark = new QWidget(this);
        fDropMark->setAutoFillBackground(true);
        fDropMark->setBackgroundRole(QPalette::Highlight);
    }
    const TItemControls controls = fControls.value(AJunction);
    // The mark lies just above the row that would move down. Past the last row there is no such
    // button, and the top of the plus button is used.
    const int top = index < controls.Buttons.size() && controls.Buttons[index] ? controls.Buttons[index]->y()
                                                                               : controls.Plus->y();
    fDropMark->setGeometry(controls.Frame->x() + 1, top - 2, fButtonSize, 2);
    fDropMark->show();
    fDropMark->raise();
    return true;
}

// ---------------------------------------------------------------------------
// Controls by item

QLabel *TvxCriteriaBuilder::ColumnLabel(const TvxConditionItem *AItem) const
{
    // This and the look-ups below read a default entry for an item that has no controls, so they
    // leave the map unchanged. The widgets returned belong to the control and are replaced at the
    // next rebuild, so they should not be kept.
    return fControls.value(AItem).Column;
}

QLabel *TvxCriteriaBuilder::OperatorLabel(const TvxConditionItem *AItem) const
{
    return fControls.value(AItem).Operator;
}

QLabel *TvxCriteriaBuilder::ValueLabel(const TvxConditionItem *AItem, int AIndex) const
{
    // Index 2 asks for the second value; any other index gives the first.
    return AIndex == 2 ? fControls.value(AItem).Value2 : fControls.value(AItem).Value1;
}

QLabel *TvxCriteriaBuilder::SeparatorLabel(const TvxConditionItem *AItem) const
{
    return fControls.value(AItem).Separator;
}

QLabel *TvxCriteriaBuilder::ConditionLabel(const TvxGeneralConditionItem *AItem) const
{
    return fControls.value(AItem).Condition;
}

QLabel *TvxCriteriaBuilder::TypeSwitchLabel(const TvxJunctionItem *AItem) const
{
    return fControls.value(AItem).TypeSwitch;
}

QLabel *TvxCriteriaBuilder::PlusLabel(const TvxJunctionItem *AItem) const
{
    return fControls.value(AItem).PlusLabel;
}

QToolButton *TvxCriteriaBuilder::PlusButton(const TvxJunctionItem *AItem) const
{
    return fControls.value(AItem).Plus;
}

QToolButton *TvxCriteriaBuilder::ItemButton(const TvxJunctionItem *AItem, int AIndex) const
{
    // QList::value returns a default element for an index out of range, so a wrong index gives
    // null.
    return fControls.value(AItem).Buttons.value(AIndex);
}

QLabel *TvxCriteriaBuilder::PrefixLabel(const TvxJunctionItem *AItem, int AIndex) const
{
    // Null for the first row, which has no joining word, and for every row when prefixes are
    // switched off.
    return fControls.value(AItem).Prefixes.value(AIndex);
}

QLabel *TvxCriteriaBuilder::RootPrefixLabel() const
{
    return fControls.value(Root()).Prefix;
}

QLabel *TvxCriteriaBuilder::ClearLabel() const
{
    return fControls.value(Root()).Clear;
}

QWidget *TvxCriteriaBuilder::ButtonsFrame(const TvxJunctionItem *AItem) const
{
    return fControls.value(AItem).Frame;
}

// ---------------------------------------------------------------------------
// Menus

QPoint TvxCriteriaBuilder::ScreenPoint(QWidget *AWidget, bool ABottom, bool ARight) const
{
    // The geometry is relative to the parent, so AWidget has to be a direct child of the control.
    // The added 1 gives the pixel just outside, since QRect counts right and bottom as inside.
    const QRect g = AWidget->geometry();
    return mapToGlobal(QPoint(ARight ? g.right() + 1 : g.left(), ABottom ? g.bottom() + 1 : g.top()));
}

void TvxCriteriaBuilder::ShowMenu(QMenu *AMenu, const QPoint &AGlobal, int AAnchorTop)
{
    if (fMenu)
        fMenu->deleteLater();
    // popup() returns at once and the choice arrives later through the action's signal. The tree
    // may change in between, which is why the actions hold guarded pointers.
    fMenu = AMenu;
    AMenu->setAttribute(Qt::WA_DeleteOnClose);
    // Below its label, or above it when there is no room below (the menu
    // keeps itself inside the screen's width).
    const QPoint at = vxPopupPosition(AMenu->sizeHint(), AGlobal, AAnchorTop);
    AMenu->popup(QPoint(AGlobal.x(), at.y()));
}

void TvxCriteriaBuilder::ShowOperatorMenu(TvxConditionItem *AItem)
{
    AcceptEditing();
    QPointer<TvxConditionItem> item(AItem);
    auto *menu = new QMenu(this);
    // Offers the operators that fit the kind of the column.
    for (TvxConditionOperator op : AllowedOperators(AItem->Kind())) {
        QAction *action = menu->addAction(ConditionOperatorCaption(op));
        // Only the present operator is made checkable, so the others carry no empty check box.
        action->setCheckable(op == AItem->ConditionOperator());
        action->setChecked(op == AItem->ConditionOperator());
        connect(action, &QAction::triggered, this, vxGuarded([this, item, op] {
            if (item && !ReadOnly())
                item->SetConditionOperator(op);
        }));
    }
    ShowMenu(menu, ScreenPoint(OperatorLabel(AItem), true, false), ScreenPoint(OperatorLabel(AItem), false, false).y());
}

void TvxCriteriaBuilder::ShowAddMenu(TvxJunctionItem *AItem)
{
    AcceptEditing();
    QPointer<TvxJunctionItem> item(AItem);
    auto *menu = new QMenu(this);
    connect(menu->addAction(VXQB_TEXT("Criteria Builder", "strAddConditionForColumn", "Add condition for column")),
            &QAction::triggered, this, vxGuarded([item] {
                if (item)
                    item->AddConditionItem();
            }));
    // General conditions are an option of the behaviour settings; when it is off, the entry is
    // left out and not just disabled.
    if (Behaviour()->EnableGeneralConditions())
        connect(menu->addAction(VXQB_TEXT("Criteria Builder", "strAddGeneralCondition", "Add general condition")),
                &QAction::triggered, this, vxGuarded([item] {
                    if (item)
                        item->AddGeneralConditionItem();
                }));
    connect(menu->addAction(VXQB_TEXT("Criteria Builder", "strAddGroupOfConditions", "Add group of conditions")),
            &QAction::triggered, this, vxGuarded([item] {
                if (item)
                    item->AddGroup();
            }));
    ShowMenu(menu, ScreenPoint(PlusButton(AItem), true, true), ScreenPoint(PlusButton(AItem), false, true).y());
}

void TvxCriteriaBuilder::ShowTypeMenu(TvxJunctionItem *AItem)
{
    AcceptEditing();
    QPointer<TvxJunctionItem> item(AItem);
    auto *menu = new QMenu(this);
    for (TvxJunctionItemType type : {jitAll, jitNotAll, jitAny, jitNone}) {
        QAction *action = menu->addAction(JunctionTypeCaption(type));
        action->setCheckable(type == AItem->JIType());
        action->setChecked(type == AItem->JIType());
        connect(action, &QAction::triggered, this, vxGuarded([item, type] {
            if (item)
                item->SetJIType(type);
        }));
    }
    QLabel *label = TypeSwitchLabel(AItem);
    // Opens one pixel further below its label than the other menus, hence the direct calculation
    // in place of ScreenPoint.
    ShowMenu(menu, mapToGlobal(QPoint(label->x(), label->geometry().bottom() + 2)), mapToGlobal(label->pos()).y());
}

void TvxCriteriaBuilder::ShowItemMenu(TvxJunctionItem *AItem, int AIndex)
{
    AcceptEditing();
    // Tested after AcceptEditing, which can change the number of items.
    if (AIndex < 0 || AIndex >= AItem->Items()->Count())
        return;
    QPointer<TvxJunctionItem> item(AItem);
    auto *menu = new QMenu(this);
    const bool selected = AItem->SelectionItems().contains(AItem->Items()->GetItem(AIndex));
    // Moving is offered for an item outside the selection; a selected one gets the delete entry
    // and, where possible, the wrap entry. The first item cannot move up nor the last one down.
    if (!selected) {
        QAction *up = menu->addAction(VXQB_TEXT("Criteria Builder", "strMoveUp", "Move up"));
        up->setEnabled(AIndex > 0);
        connect(up, &QAction::triggered, this, vxGuarded([item, AIndex] {
            if (item)
                item->MoveItem(AIndex, AIndex - 1);
        }));
        QAction *down = menu->addAction(VXQB_TEXT("Criteria Builder", "strMoveDown", "Move down"));
        down->setEnabled(AIndex < AItem->Items()->Count() - 1);
        connect(down, &QAction::triggered, this, vxGuarded([item, AIndex] {
            if (item)
                item->MoveItem(AIndex, AIndex + 1);
        }));
    }
    connect(menu->addAction(VXQB_TEXT("Criteria Builder", "strDelete", "Delete")), &QAction::triggered, this, vxGuarded([item, AIndex] {
        if (item)
            item->DeleteItem(AIndex);
    }));
    // The item decides whether it can be wrapped; the entry is missing when it cannot.
    if (AItem->CanWrap(AIndex))
        connect(menu->addAction(VXQB_TEXT("Criteria Builder", "strWrapItem", "Wrap into a subgroup")), &QAction::triggered, this,
                vxGuarded([item, AIndex] {
                    if (item)
                        item->Wrap(AIndex);
                }));
    ShowMenu(menu, ScreenPoint(ItemButton(AItem, AIndex), true, true), ScreenPoint(ItemButton(AItem, AIndex), false, true).y());
}

void TvxCriteriaBuilder::ItemButtonClicked(TvxJunctionItem *AItem, int AIndex, Qt::KeyboardModifiers AModifiers)
{
    if (ReadOnly())
        return;
    AcceptEditing();
    // A plain click selects, Ctrl toggles and Shift extends a range. Any other combination, such
    // as Ctrl with Shift, leaves the selection as it is.
    if (AModifiers == Qt::NoModifier)
        AItem->SelectItem(AIndex, scPlain);
    else if (AModifiers == Qt::ControlModifier)
        AItem->SelectItem(AIndex, scToggle);
    else if (AModifiers == Qt::ShiftModifier)
        AItem->SelectItem(AIndex, scRange);
    UpdateControls();
}

// ---------------------------------------------------------------------------
// Editing

void TvxCriteriaBuilder::AcceptEditing()
{
    // With no edit open this does nothing, so callers need not test first. Line edit, date picker
    // and value list share one method, since all three end in a value wrapper.
    switch (fEditKind) {
    case ekColumn:
        AcceptColumnEditing();
        break;
    case ekValue:
    case ekDate:
    case ekList:
        AcceptValueEditing();
        break;
    case ekCondition:
        AcceptConditionEditing();
        break;
    case ekPicker:
        // The picker holds nothing to accept: a condition is added when a column is activated, so
        // leaving the picker merely closes it.
        fColumnPicker->hide();
        FinishEditing();
        break;
    case ekNone:
        break;
    }
}

void TvxCriteriaBuilder::CancelEditing()
{
    switch (fEditKind) {
    case ekColumn:
        CancelColumnEditing();
        break;
    case ekValue:
    case ekDate:
    case ekList:
        CancelValueEditing();
        break;
    case ekCondition:
        CancelConditionEditing();
        break;
    case ekPicker:
        break;
    case ekNone:
        break;
    }
}

void TvxCriteriaBuilder::HideEditors()
{
    // The editors are created on first use, so some may still be null. They are hidden and kept
    // for the next edit.
    for (QWidget *editor : std::initializer_list<QWidget *>{fColumnEditor, fColumnPicker, fValueEditor,
                                                             fConditionEditor, fDateEditor, fLookupButton,
                                                             fCustomEditorButton})
        if (editor)
            editor->hide();
}

void TvxCriteriaBuilder::FinishEditing()
{
    // The state is cleared before the focus moves and the editors are hidden. Either can lead back
    // to AcceptEditing, which then finds no edit open. Callers have to read the editor, fEditItem
    // and fEditIndex before they get here.
    fEditKind = ekNone;
    fEditItem = nullptr;
    fEditIndex = 0;
    // A hidden editor would hand the focus to the next control of the window,
    // leaving the control: the control takes it back first.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus) && isVisible())
        setFocus(Qt::OtherFocusReason);
    HideEditors();
    // Pairs with the BeginEditing call made when the edit was opened.
    fCore->EndEditing();
}

int TvxCriteriaBuilder::TextWidth(const QString &AText, const QFont &AFont) const
{
    return QFontMetrics(AFont).horizontalAdvance(AText);
}

void TvxCriteriaBuilder::StartColumnEditing(TvxConditionItem *AItem)
{
    TvxQueryTransformer *transformer = QueryTransformer();
    // The columns come from the transformer, so without one there is nothing to choose from and no
    // edit is opened.
    if (!transformer)
        return;
    fCore->BeginEditing();
    fEditKind = ekColumn;
    fEditItem = AItem;
    if (!fColumnEditor) {
        fColumnEditor = new QComboBox(this);
        fColumnEditor->installEventFilter(this);
        connect(fColumnEditor, qOverload<int>(&QComboBox::activated), this, vxGuarded([this] {
            // Ignores a signal that arrives when the column edit has already ended.
            if (fEditKind == ekColumn)
                AcceptColumnEditing();
        }));
    }
    // Clearing and filling the list changes the current index; the blocker keeps those signals
    // from reaching anyone while the editor is being set up.
    QSignalBlocker block(fColumnEditor);
    fColumnEditor->clear();
    int selected = 0;
    int widest = 0;
    for (int i = 0; i < transformer->Columns()->Count(); ++i) {
        TvxOutputColumn *column = transformer->Columns()->GetItem(i);
        const QString name = column->ResultName();
        // The data type goes along as item data, so that AcceptColumnEditing can recover name and
        // type from the chosen row.
        fColumnEditor->addItem(name, int(column->DataType()));
        // Both name and type have to match. If no column does, the first one stays selected; if
        // several do, the last one wins.
        if (name == AItem->ColumnName() && column->DataType() == AItem->ColumnType())
            selected = i;
        widest = qMax(widest, TextWidth(name, fColumnEditor->font()));
    }
    fColumnEditor->setCurrentIndex(fColumnEditor->count() ? selected : -1);
    // Room for the widest name, the drop-down arrow, taken as one editor height, and 16 pixels of
    // margin. A name of 200 with a height of 24 gives 240; the scaled 140 is the lower limit.
    fColumnEditor->resize(qMax(ScaleByDPI(140), widest + fColumnEditor->sizeHint().height() + 16),
                          fColumnEditor->sizeHint().height());
    fColumnEditor->show();
    fColumnEditor->raise();
    fColumnEditor->setFocus();
    Realign();
}

void TvxCriteriaBuilder::AcceptColumnEditing()
{
    if (fEditKind != ekColumn)
        return;
    // Item, name and type are read here because FinishEditing below clears fEditItem and hides the
    // editor.
    auto *item = qobject_cast<TvxConditionItem *>(fEditItem.data());
    const int index = fColumnEditor->currentIndex();
    const QString name = index >= 0 ? fColumnEditor->itemText(index) : QString();
    auto type = vxplatform::TFieldType(fColumnEditor->itemData(index).toInt());
    // Groups the changes to the tree into one update. EndUpdate has to run on every path, so the
    // handler below calls it before passing the exception on.
    Root()->BeginUpdate();
    try {
        FinishEditing();
        if (item && index >= 0) {
            // Validated before the column is set: if this raises, the item keeps its old column.
            fCore->DoValidateColumnType(name, type);
            item->SetColumn(name, type);
        }
    } catch (...) {
        Root()->EndUpdate();
        throw;
    }
    Root()->EndUpdate();
    UpdateControls();
}

void TvxCriteriaBuilder::CancelColumnEditing()
{
    if (fEditKind != ekColumn)
        return;
    FinishEditing();
    // The column label was not hidden during the edit, so moving the operator and values back is
    // enough; a rebuild is not needed.
    Realign();
}

// Opens a list of columns beside the plus button; choosing one adds a condition for it to AItem.
// Unlike the column editor, it changes no existing condition.
void TvxCriteriaBuilder::ShowColumnPicker(TvxJunctionItem *AItem)
{
    TvxQueryTransformer *transformer = QueryTransformer();
    if (!transformer)
        return;
    AcceptEditing();
    fCore->BeginEditing();
    fEditKind = ekPicker;
    fEditItem = AItem;
    if (!fColumnPicker) {
        fColumnPicker = new QComboBox(this);
        fColumnPicker->installEventFilter(this);
        connect(fColumnPicker, qOverload<int>(&QComboBox::activated), this, vxGuarded([this] {
            // Takes the row from the combo box and not from the signal, so a mouse choice and the
            // signal that FilterEvent sends on Enter take the same path.
            const int AIndex = fColumnPicker->currentIndex();
            if (fEditKind != ekPicker || AIndex < 0)
                return;
            // Copied before FinishEditing clears fEditItem. The edit is closed before the
            // condition is added, so the rebuild that follows does not find the picker still open.
            QPointer<TvxJunctionItem> junction(qobject_cast<TvxJunctionItem *>(fEditItem.data()));
            const QString name = fColumnPicker->itemText(AIndex);
            const auto type = vxplatform::TFieldType(fColumnPicker->itemData(AIndex).toInt());
            FinishEditing();
            if (junction)
                junction->AddColumnCondition(name, type);
            UpdateControls();
        }));
    }
    QSignalBlocker block(fColumnPicker);
    fColumnPicker->clear();
    int widest = 0;
    for (int i = 0; i < transformer->Columns()->Count(); ++i) {
        TvxOutputColumn *column = transformer->Columns()->GetItem(i);
        fColumnPicker->addItem(column->ResultName(), int(column->DataType()));
        widest = qMax(widest, TextWidth(column->ResultName(), fColumnPicker->font()));
    }
    // The first column is preselected so that Enter works at once; -1 stands for an empty list,
    // which the handler above ignores.
    fColumnPicker->setCurrentIndex(fColumnPicker->count() ? 0 : -1);
    fColumnPicker->resize(qMax(ScaleByDPI(140), widest + fColumnPicker->sizeHint().height() + 16),
                          fColumnPicker->sizeHint().height());
    fColumnPicker->show();
    fColumnPicker->raise();
    fColumnPicker->setFocus();
    Realign();
}

// Shows buttons but does not hide any: a caller that wants no lookup button has to hide a
// remaining one itself. The core decides for each item whether the custom button appears.
void TvxCriteriaBuilder::ShowEditorButtons(TvxVisualItem *AItem, bool ALookup)
{
    if (ALookup) {
        if (!fLookupButton) {
            fLookupButton = new QToolButton(this);
            fLookupButton->setIcon(vxBitmapIcon(QStringLiteral("CRITERIABUILDER_CUSTOM_EDITOR")));
            connect(fLookupButton, &QToolButton::clicked, this, vxGuarded([this] { LookupButtonClick(); }));
        }
        fLookupButton->setToolTip(VXQB_TEXT("Criteria Builder", "strOpenLookupEditor", "Select value from the list"));
        fLookupButton->show();
        fLookupButton->raise();
    }
    if (fCore->DoShowCustomEditButton(AItem)) {
        if (!fCustomEditorButton) {
            fCustomEditorButton = new QToolButton(this);
            fCustomEditorButton->setIcon(vxBitmapIcon(QStringLiteral("CRITERIABUILDER_CUSTOM_EDITOR")));
            connect(fCustomEditorButton, &QToolButton::clicked, this, vxGuarded([this] { CustomEditorButtonClick(); }));
        }
        fCustomEditorButton->show();
        fCustomEditorButton->raise();
    }
}

// Picks the editor from operator and kind: the value-list window for list operators, the date
// picker for dates and times, a line edit for the rest. The edit state is set before Realign runs,
// as AlignCondition uses it to place the editor.
void TvxCriteriaBuilder::StartValueEditing(TvxConditionItem *AItem, int AIndex)
{
    TvxValueWrapper *wrapper = AIndex == 2 ? AItem->Value2() : AItem->Value1();
    const TvxKindOfType kind = AItem->Kind();
    if (IsListOperator(AItem->ConditionOperator())) {
        // The value-list window edits lists; without one, lists are shown only.
        if (!vxListPopupFactory())
            return;
        TvxListPopupParams params;
        params.SQLContext = fCore->SQLContext();
        // An empty value has to become an empty list here, since split() would turn it into one
        // empty entry.
        params.Values = wrapper->Value().isEmpty() ? QStringList() : wrapper->Value().split(ListSeparator);
        params.Kind = kind;
        TSQLQualifiedName *table = nullptr, *field = nullptr;
        // A foreign key column offers the keys of the table it refers to. Any other column offers
        // its own distinct values, for which the current SQL is handed over, or an empty text when
        // there is no query builder.
        if (AItem->GetTableByForeignKey(AItem->ColumnName(), table, field)) {
            params.LookupKind = lfkForeignKey;
            params.Table = table->QualifiedName();
            params.KeyField = field->QualifiedName();
        } else {
            params.LookupKind = lfkDistinct;
            params.KeyField = AItem->ColumnName();
            params.Sql = QueryTransformer() && QueryTransformer()->QueryBuilder() ? QueryTransformer()->QueryBuilder()->SQL()
                                                                                 : QString();
        }
        params.DateFormat = Appearance()->DateFormat();
        params.TimeFormat = Appearance()->TimeFormat();
        params.DateTimeFormat = Appearance()->DateTimeFormat();
        params.DecimalSeparator = Appearance()->DecimalSeparator();
        QLabel *label = ValueLabel(AItem, 1);
        // One pixel to the left of the label's corner and 5 above it, so the window opens over the
        // label.
        params.At = label ? ScreenPoint(label, false, false) - QPoint(1, 5) : mapToGlobal(QPoint());
        fCore->BeginEditing();
        fEditKind = ekList;
        fEditItem = AItem;
        fEditIndex = 1;
        fListEditor = vxListPopupFactory()(this, params);
        if (fListEditor) {
            fListEditor->OnFocusLost = [this] { AcceptEditing(); };
            fListEditor->OnCancel = [this] {
                fListEditor = nullptr;
                FinishEditing();
            };
        }
        return;
    }
    fCore->BeginEditing();
    fEditItem = AItem;
    fEditIndex = AIndex;
    // The three date kinds share one picker, so kind, format and value are set again for each
    // edit.
    if (kind == kotDate || kind == kotTime || kind == kotDateTime) {
        if (!fDateEditor) {
            fDateEditor = new TvxDateTimePicker(this);
            fDateEditor->installEventFilter(this);
        }
        fEditKind = ekDate;
        if (kind == kotDate) {
            fDateEditor->SetKind(dtkDate);
            fDateEditor->SetFormat(TvxDateTimePicker::ConvertFormat(Appearance()->DateFormat(), kotDate));
            fDateEditor->SetDate(TvxConditionItem::GetValueAsDate(wrapper->Value()));
        } else if (kind == kotDateTime) {
            fDateEditor->SetKind(dtkDate);
            QString format = TvxDateTimePicker::ConvertFormat(Appearance()->DateTimeFormat(), kotDateTime);
            // Falls back to a fixed format when the configured one converts to nothing, so the
            // picker is not left without a format.
            if (format.isEmpty())
                format = TvxDateTimePicker::ConvertFormat(QStringLiteral("ddddd t"), kotDateTime);
            fDateEditor->SetFormat(format);
            fDateEditor->SetDateTime(TvxConditionItem::GetValueAsDateTime(wrapper->Value()));
        } else {
            fDateEditor->SetKind(dtkTime);
            fDateEditor->SetFormat(TvxDateTimePicker::ConvertFormat(Appearance()->TimeFormat(), kotTime));
            fDateEditor->SetTime(TvxConditionItem::GetValueAsTime(wrapper->Value()));
        }
        fDateEditor->resize(fDateEditor->sizeHint());
        fDateEditor->show();
        fDateEditor->raise();
        fDateEditor->setFocus();
        ShowEditorButtons(AItem, false);
    } else {
        if (!fValueEditor) {
            fValueEditor = new QLineEdit(this);
            fValueEditor->installEventFilter(this);
        }
        fEditKind = ekValue;
        // A valid fraction is shown with the decimal separator of the user interface: a stored 1.5
        // appears as "1,5" where that is a comma. A value in error is shown as stored, so the user
        // can correct what was typed.
        const QString text = kind == kotNumericFrac && !wrapper->ErrorState() && !wrapper->Value().isEmpty()
                                 ? fCore->FloatToUiText(TvxConditionItem::GetValueAsFloat(wrapper->Value()))
                                 : wrapper->Value();
        fValueEditor->setText(text);
        // Estimates frame and margins by taking 17 letters "x" off the width hint, the text width
        // on which QLineEdit bases it. With a letter of 7 pixels and a hint of 130 this leaves 11,
        // so a text of 100 gets an editor of 127.
        const int margins = fValueEditor->sizeHint().width() - QFontMetrics(fValueEditor->font()).horizontalAdvance(QLatin1Char('x')) * 17;
        fValueEditor->resize(qMax(ScaleByDPI(80), TextWidth(text, fValueEditor->font()) + 16 + qMax(0, margins)),
                             fValueEditor->sizeHint().height());
        fValueEditor->show();
        fValueEditor->raise();
        fValueEditor->setFocus();
        // The button needs at least one kind of lookup enabled and a column whose values can be
        // looked up.
        const bool lookup = (fCore->DisplayForeignKeyLookup() || fCore->DisplayDistinctLookup()) &&
                            !AItem->ColumnName().isEmpty();
        if (fLookupButton && !lookup)
            fLookupButton->hide();
        ShowEditorButtons(AItem, lookup);
    }
    Realign();
}

QString TvxCriteriaBuilder::GetEditorValue() const
{
    // Line edits give their text as typed, so a fraction still has the separator of the user
    // interface. The picker's value is converted to the stored form for the item's kind.
    if (fEditKind == ekValue || fEditKind == ekCondition)
        return fEditKind == ekValue ? fValueEditor->text() : fConditionEditor->text();
    auto *item = qobject_cast<TvxConditionItem *>(fEditItem.data());
    if (fEditKind == ekDate && item) {
        switch (item->Kind()) {
        case kotDate:
            return TvxConditionItem::GetDateAsValue(fDateEditor->Date());
        case kotTime:
            return TvxConditionItem::GetTimeAsValue(fDateEditor->Time());
        case kotDateTime:
            return TvxConditionItem::GetDateTimeAsValue(fDateEditor->DateTime());
        default:
            break;
        }
    }
    // Reached by the column, picker and list edits, which have no editor text to give.
    return QString();
}

// The counterpart of GetEditorValue: fills the open editor and leaves the item alone. The value
// reaches the item when the edit is accepted. For column, picker and list edits it does nothing.
void TvxCriteriaBuilder::SetEditorValue(const QString &AValue)
{
    if (fEditKind == ekValue) {
        fValueEditor->setText(AValue);
        return;
    }
    if (fEditKind == ekCondition) {
        fConditionEditor->setText(AValue);
        return;
    }
    auto *item = qobject_cast<TvxConditionItem *>(fEditItem.data());
    if (fEditKind == ekDate && item) {
        if (item->Kind() == kotDate)
            fDateEditor->SetDate(TvxConditionItem::GetValueAsDate(AValue));
        else if (item->Kind() == kotTime)
            fDateEditor->SetTime(TvxConditionItem::GetValueAsTime(AValue));
        else
            fDateEditor->SetDateTime(TvxConditionItem::GetValueAsDateTime(AValue));
    }
}

void TvxCriteriaBuilder::AcceptValueEditing()
{
    if (fEditKind != ekValue && fEditKind != ekDate && fEditKind != ekList)
        return;
    auto *item = qobject_cast<TvxConditionItem *>(fEditItem.data());
    // The item may have been destroyed while it was being edited; then the editor closes and the
    // text is dropped.
    if (!item) {
        FinishEditing();
        return;
    }
    TvxValueWrapper *wrapper = fEditIndex == 2 ? item->Value2() : item->Value1();
    const TvxKindOfType kind = item->Kind();
    QString value;
    if (fEditKind == ekList) {
        // If no window could be created, the stored value is written back unchanged.
        value = fListEditor ? fListEditor->ResultString() : wrapper->Value();
        if (fListEditor)
            fListEditor->Close();
        fListEditor = nullptr;
    } else if (fEditKind == ekValue) {
        value = fValueEditor->text();
        if (kind == kotNumericFrac) {
            // Undoes the display form of StartValueEditing: with a comma as separator, "1,5"
            // becomes "1.5", is parsed and then written in the stored form. Text that is not a
            // number is kept as typed and passed on to ValidateValues.
            QString text = value.trimmed();
            text.replace(fCore->UiDecimalSeparator(), QLatin1Char('.'));
            double number;
            if (TvxConditionItem::TryParseFloat(text, number))
                value = TvxConditionItem::GetFloatAsValue(number);
        }
    } else {
        value = GetEditorValue();
    }
    Root()->BeginUpdate();
    try {
        // The edit is closed before the value is written, because a tree change rebuilds the
        // controls and would put the editor of an open edit back in place.
        FinishEditing();
        wrapper->SetValue(value);
        item->ValidateValues();
    } catch (...) {
        Root()->EndUpdate();
        throw;
    }
    Root()->EndUpdate();
    UpdateControls();
}

void TvxCriteriaBuilder::CancelValueEditing()
{
    if (fEditKind == ekList && fListEditor) {
        fListEditor->Close();
        fListEditor = nullptr;
    }
    // The wrapper is not touched, so the old value stands. The rebuild is needed to bring back the
    // value label that AlignCondition hid.
    FinishEditing();
    UpdateControls();
}

void TvxCriteriaBuilder::StartConditionEditing(TvxGeneralConditionItem *AItem)
{
    fCore->BeginEditing();
    fEditKind = ekCondition;
    fEditItem = AItem;
    if (!fConditionEditor) {
        fConditionEditor = new QLineEdit(this);
        fConditionEditor->installEventFilter(this);
    }
    const QString text = AItem->Condition()->Value();
    // Text width plus 24 pixels of margin, at least the scaled 160. AlignGeneral may reduce it
    // again when the control is narrow.
    fConditionEditor->resize(qMax(ScaleByDPI(160), TextWidth(text, fConditionEditor->font()) + 16 + 8),
                             fConditionEditor->sizeHint().height());
    fConditionEditor->setText(text);
    fConditionEditor->show();
    fConditionEditor->raise();
    fConditionEditor->setFocus();
    // A general condition has no column to look values up for, so a remaining lookup button is
    // hidden before the layout gives it a place.
    if (fLookupButton)
        fLookupButton->hide();
    ShowEditorButtons(AItem, false);
    Realign();
}

void TvxCriteriaBuilder::AcceptConditionEditing()
{
    if (fEditKind != ekCondition)
        return;
    auto *item = qobject_cast<TvxGeneralConditionItem *>(fEditItem.data());
    const QString text = fConditionEditor->text();
    Root()->BeginUpdate();
    try {
        FinishEditing();
        // The text is stored as typed, even when empty; CreateGeneralControls then shows the
        // invitation to enter a condition.
        if (item)
            item->Condition()->SetValue(text);
    } catch (...) {
        Root()->EndUpdate();
        throw;
    }
    Root()->EndUpdate();
    UpdateControls();
}

void TvxCriteriaBuilder::CancelConditionEditing()
{
    if (fEditKind != ekCondition)
        return;
    FinishEditing();
    UpdateControls();
}

void TvxCriteriaBuilder::CustomEditorButtonClick()
{
    if (fEditKind == ekNone || !fEditItem)
        return;
    // Passed to the custom editor and changed by it. OK takes the value and ends the edit, Cancel
    // and Abort drop the edit, and any other result puts the value in the editor and leaves it
    // open for more typing.
    QString value = GetEditorValue();
    const TModalResult result = fCore->DoCustomEditor(fEditItem, value);
    if (result == mrOk) {
        SetEditorValue(value);
        AcceptEditing();
    } else if (result == mrCancel || result == mrAbort) {
        CancelEditing();
    } else {
        SetEditorValue(value);
    }
}

void TvxCriteriaBuilder::LookupButtonClick()
{
    auto *item = qobject_cast<TvxConditionItem *>(fEditItem.data());
    TvxBaseSQLContext *context = fCore->SQLContext();
    // Needs a condition under edit, a context to query and a factory for the window. An open
    // lookup window blocks a second one.
    if (ReadOnly() || !item || !context || !vxLookupFactory() || fLookupForm)
        return;
    TvxLookupParams params;
    params.SQLContext = context;
    TSQLQualifiedName *table = nullptr, *field = nullptr;
    // The foreign key is used when that lookup is enabled and the column has one; otherwise the
    // distinct values of the column in the current query are offered.
    if (fCore->DisplayForeignKeyLookup() && item->GetTableByForeignKey(item->ColumnName(), table, field)) {
        params.Kind = lfkForeignKey;
        params.Table = table->QualifiedName();
        params.KeyField = field->QualifiedName();
    } else {
        params.Kind = lfkDistinct;
        params.KeyField = item->ColumnName();
        params.Sql = QueryTransformer()->QueryBuilder()->SQL();
    }
    // Kept because the editor follows the row chosen in the window; closing the window without a
    // choice restores this text.
    fOldEditorValue = GetEditorValue();
    params.ValueKind = item->Kind();
    params.CurrentValue = TvxConditionItem::ConvertValueToVariant(item->Kind(), fOldEditorValue);
    params.DateFormat = Appearance()->DateFormat();
    params.TimeFormat = Appearance()->TimeFormat();
    params.DateTimeFormat = Appearance()->DateTimeFormat();
    params.DecimalSeparator = Appearance()->DecimalSeparator();
    QWidget *editor = fEditKind == ekDate ? static_cast<QWidget *>(fDateEditor) : fValueEditor;
    // Both edges of the editor are passed, so the window can open below it or, if there is no
    // room, above it.
    params.At = ScreenPoint(editor, true, false);
    params.AnchorTop = ScreenPoint(editor, false, false).y();
    fLookupForm = vxLookupFactory()(this, params);
    if (!fLookupForm)
        return;
    // Copies the current row into the editor as the user moves through the list. The item does not
    // change until the edit is accepted.
    fLookupForm->OnCurrentValueChanged = [this] {
        auto *current = qobject_cast<TvxConditionItem *>(fEditItem.data());
        if (fLookupForm && current)
            SetEditorValue(TvxConditionItem::ConvertVariantToValue(current->Kind(), fLookupForm->CurrentValue()));
    };
    fLookupForm->OnDone = [this] {
        // The member is cleared first, so accepting the edit finds no lookup open and the button
        // can open a new one. A window still visible at this point means a value was chosen;
        // otherwise the old text returns. The window is closed last, through the local pointer.
        IvxLookupForm *form = fLookupForm;
        fLookupForm = nullptr;
        if (form && form->IsVisible())
            AcceptEditing();
        else
            SetEditorValue(fOldEditorValue);
        if (form)
            form->Close();
    };
}

bool TvxCriteriaBuilder::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Exceptions must not travel through Qt's event dispatch, so they are handled here and the
    // event counts as consumed.
    try {
        return FilterEvent(AWatched, AEvent);
    } catch (...) {
        HandleEventException();
        return true;
    }
}

// Takes events in a fixed order: drags over a target, the start of a drag from a row button, mouse
// clicks on row buttons, and finally Enter and Escape in the editors. Whatever it does not use
// goes on to the watched widget.
bool TvxCriteriaBuilder::FilterEvent(QObject *AWatched, QEvent *AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto target = fDropTargets.find(AWatched);
        if (target != fDropTargets.end())
            return DragEvent(static_cast<QWidget *>(AWatched), target.value(), AEvent);
    }
    if (type == QEvent::DragLeave && fDropMark)
        fDropMark->hide();
    if (type == QEvent::MouseMove && fButtonItems.contains(AWatched) && !ReadOnly()) {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        const auto owner = fButtonItems.value(AWatched);
        if ((mouse->buttons() & Qt::LeftButton) && owner.first) {
            // The drag starts at the first move with the button held.
            auto *drag = new QDrag(AWatched);
            drag->setMimeData(ItemDragData(owner.first, owner.second));
            // Blocks until the item is dropped or the drag is given up. The tree is changed by
            // DragEvent while this call runs, so the junction and index read above should not be
            // used after it.
            drag->exec(Qt::MoveAction);
            if (fDropMark)
                fDropMark->hide();
            return true;
        }
    }
    auto it = fButtonItems.find(AWatched);
    const bool isMouse = AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonRelease ||
                         AEvent->type() == QEvent::MouseButtonDblClick;
    if (it != fButtonItems.end() && isMouse) {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        // Copied out of the map, because the handlers below rebuild the controls and so clear
        // fButtonItems, which makes the iterator invalid.
        const QPointer<TvxJunctionItem> junction = it->first;
        const int index = it->second;
        if (AEvent->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
            if (junction && !ReadOnly())
                ShowItemMenu(junction, index);
            return true;
        }
        // Selection waits for the release, so that a press can still turn into a drag without
        // changing the selection.
        if (AEvent->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            if (junction)
                ItemButtonClicked(junction, index, mouse->modifiers());
            return true;
        }
        // Presses are consumed, so the tool button does not toggle itself; its check mark comes
        // from the selection of the junction.
        if (AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonDblClick)
            return true;
        return false;
    }
    if (AEvent->type() != QEvent::KeyPress || ReadOnly())
        return QWidget::eventFilter(AWatched, AEvent);
    auto *key = static_cast<QKeyEvent *>(AEvent);
    // The Enter key of the number pad carries the keypad modifier, which is removed so that it
    // works like Return. With Shift, Ctrl or Alt the key goes to the editor.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return QWidget::eventFilter(AWatched, AEvent);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if (!enter && !escape)
        return QWidget::eventFilter(AWatched, AEvent);
    if (AWatched == fValueEditor || AWatched == fDateEditor) {
        if (enter) {
            // Enter in the first value of a between condition goes on to the second.
            QPointer<TvxConditionItem> item(qobject_cast<TvxConditionItem *>(fEditItem.data()));
            // Saved before AcceptValueEditing, which resets fEditIndex to 0. The item is held in a
            // guarded pointer and its operator read afterwards, as accepting can change the tree.
            const int index = fEditIndex;
            AcceptValueEditing();
            if (item && index == 1 && IsTwoValueOperator(item->ConditionOperator()))
                StartValueEditing(item, 2);
        } else {
            CancelValueEditing();
        }
        return true;
    }
    if (AWatched == fConditionEditor) {
        if (enter)
            AcceptConditionEditing();
        else
            CancelConditionEditing();
        return true;
    }
    if (AWatched == fColumnEditor) {
        if (enter)
            AcceptColumnEditing();
        else
            CancelColumnEditing();
        return true;
    }
    if (AWatched == fColumnPicker) {
        // Sends the signal a mouse choice would send, so the handler from ShowColumnPicker adds
        // the condition.
        if (enter)
            Q_EMIT fColumnPicker->activated(fColumnPicker->currentIndex());
        else {
            // Escape closes the picker without adding a condition. The tree has not changed, so no
            // rebuild follows.
            fColumnPicker->hide();
            FinishEditing();
        }
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
