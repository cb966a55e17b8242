/*
 * Lets a user choose a type and enter a value for one query parameter, swapping in a matching Qt
 * control whenever the type changes. A control's signal runs through Changed() to the row's
 * EditorChanged(), which passes the value to the owner's callbacks; the row writes to the
 * parameter itself only at construction, when "Apply" is clicked and in SetExpression(). Two flags
 * stop the code's own updates from looking like user input: fPreventChangedEvent while an editor
 * is emptied, and fFilling while the type list is changed. The type list has to be filled before
 * SetType() can select an entry in it.
 */
#include "demo/fruParamValue.h"

#include "core/vxQBTexts.h"
#include "model/vxParametersTransformer.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxQueryParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

using namespace vxplatform;

// --- editors ---------------------------------------------------------------------

TParamEditorBase::~TParamEditorBase()
{
    // The control also has a Qt parent once SetType() has placed it. Deleting it here detaches it
    // from that parent, but the editor has to go before the panel does, or this pointer would
    // refer to a widget the panel has already deleted.
    delete fControl;
}

std::unique_ptr<TParamEditorBase> TParamEditorBase::CreateByType(TFieldType ADataType, TfrParamValue *AParent)
{
    switch (ADataType) {
    case ftInteger:
        return std::make_unique<TIntParamEditor>(AParent);
    case ftBoolean:
        return std::make_unique<TBoolParamEditor>(AParent);
    case ftDateTime:
        return std::make_unique<TDateParamEditor>(AParent);
    // ftUnknown, the type of the expression or values list entry, lands here too, so SQL text is
    // typed into a plain line edit.
    default:
        return std::make_unique<TStringParamEditor>(AParent);
    }
}

void TParamEditorBase::ClearValue()
{
    // The earlier state is put back instead of a plain false, so a call made while events are
    // already blocked does not unblock them.
    const bool prevent = fPreventChangedEvent;
    fPreventChangedEvent = true;
    ClearControl();
    fPreventChangedEvent = prevent;
}

void TParamEditorBase::Changed()
{
    // During Init() the row has not yet taken over this editor, and EditorChanged() would read
    // fEditor while it is still null or the previous one. The flag set by ClearValue() keeps the
    // first clearing from getting that far.
    if (!fPreventChangedEvent && fParent)
        fParent->EditorChanged();
}

QVariant TStringParamEditor::GetValue() const
{
    return static_cast<QLineEdit *>(fControl)->text();
}

void TStringParamEditor::DoSetValue(const QVariant &AValue)
{
    static_cast<QLineEdit *>(fControl)->setText(AValue.toString());
}

void TStringParamEditor::CreateControl()
{
    auto *edit = new QLineEdit();
    edit->setObjectName(QStringLiteral("editValue"));
    fControl = edit;
    // textEdited fires for typing but not for setText(), so a value set by code goes unreported
    // here. The integer and date-time editors differ: their change signals also fire when code
    // sets a new value.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { Changed(); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [this] { Changed(); });
}

void TStringParamEditor::ClearControl()
{
    static_cast<QLineEdit *>(fControl)->clear();
}

bool TIntParamEditor::HasValidInput() const
{
    auto *spin = static_cast<QSpinBox *>(fControl);
    bool ok = false;
    // Parses the text as it stands instead of asking value(), which returns a number even while
    // the text is incomplete. An empty field or a lone "-" gives false.
    spin->locale().toInt(spin->cleanText(), &ok);
    return ok;
}

QVariant TIntParamEditor::GetValue() const
{
    return static_cast<QSpinBox *>(fControl)->value();
}

void TIntParamEditor::DoSetValue(const QVariant &AValue)
{
    static_cast<QSpinBox *>(fControl)->setValue(AValue.toInt());
}

void TIntParamEditor::CreateControl()
{
    auto *spin = new QSpinBox();
    spin->setObjectName(QStringLiteral("editValue"));
    // A QSpinBox covers 0 to 99 unless told otherwise, and setValue() clamps to the range, so 250
    // would become 99.
    spin->setRange(INT_MIN, INT_MAX);
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    fControl = spin;
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [this] { Changed(); });
    // Fires on Enter or loss of focus even if the number is unchanged, so a user can confirm the
    // initial 0 without having to alter it.
    QObject::connect(spin, &QSpinBox::editingFinished, spin, [this] { Changed(); });
}

void TIntParamEditor::ClearControl()
{
    static_cast<QSpinBox *>(fControl)->setValue(0);
}

QVariant TDateParamEditor::GetValue() const
{
    return static_cast<QDateTimeEdit *>(fControl)->dateTime();
}

void TDateParamEditor::DoSetValue(const QVariant &AValue)
{
    static_cast<QDateTimeEdit *>(fControl)->setDateTime(AValue.toDateTime());
}

void TDateParamEditor::CreateControl()
{
    auto *edit = new QDateTimeEdit();
    edit->setObjectName(QStringLiteral("editValue"));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    fControl = edit;
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] { Changed(); });
    QObject::connect(edit, &QDateTimeEdit::editingFinished, edit, [this] { Changed(); });
}

void TDateParamEditor::ClearControl()
{
    // The zero date and time of the data-set layer: 1899-12-30 00:00.
    auto *edit = static_cast<QDateTimeEdit *>(fControl);
    // Qt's default minimum is 14 September 1752, and earlier dates would be refused. As Init()
    // clears each new editor, the wider range holds from the start.
    edit->setMinimumDate(QDate(100, 1, 1));
    edit->setDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

QVariant TBoolParamEditor::GetValue() const
{
    return static_cast<QCheckBox *>(fControl)->isChecked();
}

void TBoolParamEditor::DoSetValue(const QVariant &AValue)
{
    static_cast<QCheckBox *>(fControl)->setChecked(AValue.toBool());
}

void TBoolParamEditor::CreateControl()
{
    auto *check = new QCheckBox();
    check->setObjectName(QStringLiteral("editValue"));
    fControl = check;
    // clicked comes from the user and not from setChecked(), so neither DoSetValue() nor
    // ClearControl() reports a change.
    QObject::connect(check, &QCheckBox::clicked, check, [this] { Changed(); });
}

void TBoolParamEditor::ClearControl()
{
    static_cast<QCheckBox *>(fControl)->setChecked(false);
}

// --- the row ---------------------------------------------------------------------

namespace {

// The editor type a parameter's data type starts with.
TFieldType InitialType(TFieldType ADataType)
{
    // Each result has to be a type that Localize() puts in the list, because SetType() selects the
    // entry by it. The list has no entry for fractions, so ftFloat and ftCurrency start as
    // integers.
    switch (ADataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        return ftInteger;
    case ftBoolean:
        return ftBoolean;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return ftDateTime;
    default:
        return ftString;
    }
}

} // namespace

TfrParamValue::TfrParamValue(QWidget *AOwner, TvxParameterValue *AParam, const QList<TvxParametersGroup *> &AGroups,
                             bool ACanUseList)
    : QFrame(AOwner), fParam(AParam), fGroups(AGroups), fCanUseList(ACanUseList)
{
    setObjectName(QStringLiteral("frParamValue"));
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, ScaleByDPI(5));
    layout->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    cbApply = new QCheckBox(pnlTop);
    cbApply->setObjectName(QStringLiteral("cbApply"));
    cbApply->setChecked(true);
    lbName = new QLabel(pnlTop);
    lbName->setObjectName(QStringLiteral("lbName"));
    cbType = new QComboBox(pnlTop);
    cbType->setObjectName(QStringLiteral("cbType"));
    pnlValue = new QWidget(pnlTop);
    pnlValue->setObjectName(QStringLiteral("pnlValue"));
    auto *value = new QHBoxLayout(pnlValue);
    value->setContentsMargins(0, 0, 0, 0);
    top->addWidget(cbApply);
    top->addWidget(lbName);
    top->addWidget(cbType);
    top->addWidget(pnlValue, 1);
    layout->addWidget(pnlTop);

    pnlExpressions = new QWidget(this);
    pnlExpressions->setObjectName(QStringLiteral("pnlExpressions"));
    // The conditions stand under the name column, on either reading side.
    auto *indent = new QHBoxLayout(pnlExpressions);
    indent->setContentsMargins(0, 0, 0, 0);
    indent->setSpacing(0);
    fIndent = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    indent->addSpacerItem(fIndent);
    auto *expressions = new QVBoxLayout();
    expressions->setSpacing(0);
    indent->addLayout(expressions, 1);
    layout->addWidget(pnlExpressions);

    // The type list and the name.
    Localize();
    lbName->setText(fParam->Name());
    // The first type: the list or expression entry for a parameter that
    // takes a list, else by its data type; the value starts as the new
    // editor's empty one.
    SetType(fCanUseList ? ftUnknown : InitialType(fParam->DataType()));
    // Needs the editor that SetType() has just made. An integer parameter therefore starts at 0
    // and a text one at an empty string, matching what the row shows.
    fParam->SetValue(fEditor->Value());
    for (TvxParametersGroup *group : fGroups) {
        auto *label = new QLabel(group->Expression(), pnlExpressions);
        label->setObjectName(QStringLiteral("lbExpression"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        label->setEnabled(true);
        expressions->addWidget(label);
        fGroupToExpression.insert(group, label);
    }
    pnlExpressions->setVisible(!fGroups.isEmpty());

    connect(cbType, &QComboBox::activated, this, [this] { TypeListChanged(); });
    connect(cbApply, &QCheckBox::clicked, this, [this] { ApplyClicked(); });
}

TfrParamValue::~TfrParamValue()
{
    // The editor's control is a child of pnlValue: the editor frees it first.
    fEditor.reset();
}

void TfrParamValue::Localize()
{
    // clear() loses the selection, so the index is kept and restored. This works because the
    // entries are added in the same order each time; on the first call it is -1 and SetType()
    // makes the selection afterwards.
    const int index = cbType->currentIndex();
    fFilling = true;
    cbType->clear();
    cbType->addItem(VXQB_TEXT("TfrParamValue", "cbType.Items0", "String"), int(ftString));
    cbType->addItem(VXQB_TEXT("TfrParamValue", "cbType.Items1", "Integer"), int(ftInteger));
    cbType->addItem(VXQB_TEXT("TfrParamValue", "cbType.Items2", "Boolean"), int(ftBoolean));
    cbType->addItem(VXQB_TEXT("TfrParamValue", "cbType.Items3", "Date time"), int(ftDateTime));
    cbType->addItem(fCanUseList ? VXQB_TEXT("TfrParamValue", "cbType.ValuesList", "Values list")
                                : VXQB_TEXT("TfrParamValue", "cbType.Expression", "Expression"),
                    int(ftUnknown));
    cbType->setCurrentIndex(index);
    fFilling = false;
    cbApply->setToolTip(VXQB_TEXT("TfrParamValue", "cbApply.Hint", "Apply"));
}

void TfrParamValue::SetType(TFieldType AType)
{
    fType = AType;
    std::unique_ptr<TParamEditorBase> editor = TParamEditorBase::CreateByType(AType, this);
    // The new editor is in place before the old one is destroyed, so fEditor never refers to an
    // editor that is being deleted. The old control leaves the panel with it.
    fEditor.swap(editor);
    editor.reset();
    QWidget *control = fEditor->Control();
    control->setParent(pnlValue);
    pnlValue->layout()->addWidget(control);
    // A widget given to a parent that is already visible stays hidden until it is shown
    // explicitly.
    control->show();
    fFilling = true;
    cbType->setCurrentIndex(cbType->findData(int(AType)));
    fFilling = false;
}

void TfrParamValue::SetValue(const QVariant &AValue)
{
    fEditor->SetValue(AValue);
}

void TfrParamValue::SetApply(bool AValue)
{
    // setChecked() does not emit clicked, so the click rule is called by hand below. Leaving early
    // when nothing changes keeps a repeated SetApply(false) from clearing the parameter again.
    if (cbApply->isChecked() == AValue)
        return;
    cbApply->setChecked(AValue);
    ApplyClicked();
}

void TfrParamValue::SetGroupEnabled(TvxParametersGroup *AGroup, bool AEnabled)
{
    if (QLabel *label = fGroupToExpression.value(AGroup))
        label->setEnabled(AEnabled);
}

void TfrParamValue::SetExpression()
{
    // Any other type binds its value; an expression left from an earlier
    // attempt must not stand in for it.
    fParam->SetValueExpression(fType == ftUnknown ? fEditor->Value().toString() : QString());
}

void TfrParamValue::SetColumnWidths(int AApply, int AName, int AType)
{
    cbApply->setFixedWidth(AApply);
    lbName->setFixedWidth(AName);
    cbType->setFixedWidth(AType);
    // Lines the conditions up with the name column: with an "Apply" width of 60 and a spacing of 6
    // the indent is 66. A spacer's new size takes effect only once its layout is invalidated.
    fIndent->changeSize(AApply + pnlTop->layout()->spacing(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    pnlExpressions->layout()->invalidate();
}

void TfrParamValue::EditorChanged()
{
    // The value is reported before the enabled state. Neither fParam nor cbApply is touched here;
    // acting on the edit is left to whoever set the callbacks.
    if (OnValueChanged)
        OnValueChanged(fParam, fEditor->Value(), fType == ftUnknown);
    if (OnEnabledChanged)
        OnEnabledChanged(fParam, true);
}

void TfrParamValue::TypeListChanged()
{
    if (fFilling)
        return;
    const auto type = TFieldType(cbType->currentData().toInt());
    // Choosing the current entry again keeps the editor and what was typed in it.
    if (type == fType)
        return;
    // The switch comes first, so the callbacks already see the new type and editor. Going from
    // Integer with 42 to String reports an empty string, not 42.
    SetType(type);
    if (OnTypeChanged)
        OnTypeChanged(fParam, type);
    // The value follows the new, empty editor (the old editor's value is
    // gone from sight and must not be bound unseen).
    if (cbApply->isChecked() && OnValueChanged)
        OnValueChanged(fParam, fEditor->Value(), fType == ftUnknown);
}

void TfrParamValue::ApplyClicked()
{
    // Unticking empties the editor as well, so an integer row showing 42 goes to 0, and ticking it
    // again stores 0. The editor's ClearValue() is silent; otherwise EditorChanged() would report
    // the parameter as enabled in the middle of disabling it.
    if (cbApply->isChecked()) {
        fParam->SetValue(fEditor->Value());
    } else {
        fParam->ClearValue();
        fEditor->ClearValue();
    }
    if (OnEnabledChanged)
        OnEnabledChanged(fParam, cbApply->isChecked());
}
