/*
 * Lays out the dialog in code and moves values between its widgets and the SELECT node of one
 * union member. LoadProps has to come first: it finds the node and its extender, fills the widgets
 * and leaves both pointers for the save. CheckCanClose parses the texts and throws on a bad one;
 * SaveProps parses the same texts again while it writes, so it relies on that check having passed.
 * The enabled states come from one method, rbTopClick, and the captions are renewed by Localize
 * whenever the localizer reports a change.
 */
#include "builder/vxQueryPropsSb.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/sybase/SybaseNodes.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxNamed.h"

namespace {

// The whole number of a START AT text; the conversion message otherwise.
qint64 StartValue(const QString &AText)
{
    // The ok flag is what tells a real 0 from a failed conversion. " 25 " gives 25 and "-3" gives
    // -3, while an empty text, "12.5" or a number too large for 64 bits ends in the exception.
    bool ok = false;
    const qint64 value = AText.trimmed().toLongLong(&ok);
    if (!ok)
        throw vxplatform::Exception(VXQB_MSG("vxQBNotAnInteger", "'%s' is not a valid integer value")
                                        .replace(QStringLiteral("%s"), AText.trimmed()));
    return value;
}

} // namespace

TvxQueryPropsSbForm::TvxQueryPropsSbForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    // The order matters at the end: captions are set and the language notification registered once
    // all widgets exist, since Localize touches nearly all of them.
    setObjectName(QStringLiteral("TvxQueryPropsSbForm"));
    setWindowTitle(QStringLiteral("Query Properties"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With a fixed-size constraint the window follows the layout's size hint and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const int border = ScaleByDPI(4);

    // SELECT mode
    pSelectType = vxDesignPanel(this, "pSelectType", 101);
    gbSelectType = vxNamed(new QGroupBox(QStringLiteral("SELECT"), pSelectType), "gbSelectType");
    rbNone = vxNamed(new QRadioButton(QStringLiteral("Default"), gbSelectType), "rbNone");
    rbDistinct = vxNamed(new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType), "rbDistinct");
    rbAll = vxNamed(new QRadioButton(QStringLiteral("ALL"), gbSelectType), "rbAll");
    auto *modes = new QVBoxLayout(gbSelectType);
    for (QRadioButton *b : {rbNone, rbDistinct, rbAll})
        modes->addWidget(b);
    rbNone->setChecked(true);
    auto *selectLayout = new QVBoxLayout(pSelectType);
    selectLayout->setContentsMargins(border, border, border, border);
    selectLayout->addWidget(gbSelectType);

    // FIRST, TOP [START AT]
    pTop = vxDesignPanel(this, "pTop", 113);
    GroupBox1 = vxNamed(new QGroupBox(QStringLiteral("FETCH"), pTop), "GroupBox1");
    // Radio buttons under one parent exclude each other. These three share GroupBox1 and the
    // select modes share gbSelectType, so the two choices stay independent; a button moved to
    // another parent would leave its group.
    rbAllRecords = vxNamed(new QRadioButton(QStringLiteral("All records"), GroupBox1), "rbAllRecords");
    rbFirst = vxNamed(new QRadioButton(QStringLiteral("FIRST"), GroupBox1), "rbFirst");
    rbTop = vxNamed(new QRadioButton(QStringLiteral("TOP"), GroupBox1), "rbTop");
    eTop = vxNamed(new QLineEdit(QStringLiteral("0"), GroupBox1), "eTop");
    cbStartingAt = vxNamed(new QCheckBox(QStringLiteral("START AT"), GroupBox1), "cbStartingAt");
    eStartingAt = vxNamed(new QLineEdit(QStringLiteral("0"), GroupBox1), "eStartingAt");
    // Checked before the signals are connected, so rbTopClick does not run yet; the constructor
    // calls it once at its end.
    rbAllRecords->setChecked(true);
    auto *fetch = new QGridLayout(GroupBox1);
    fetch->addWidget(rbAllRecords, 0, 0, 1, 4);
    fetch->addWidget(rbFirst, 1, 0, 1, 4);
    fetch->addWidget(rbTop, 2, 0);
    fetch->addWidget(eTop, 2, 1);
    fetch->addWidget(cbStartingAt, 2, 2);
    fetch->addWidget(eStartingAt, 2, 3);
    fetch->setColumnStretch(1, 1);
    fetch->setColumnStretch(3, 1);
    auto *topLayout = new QVBoxLayout(pTop);
    topLayout->setContentsMargins(border, border, border, border);
    topLayout->addWidget(GroupBox1);
    // The casts give the list one element type, as radio buttons and a check box are mixed.
    // Switching from one radio button to another emits toggled twice, once for each, which does no
    // harm because rbTopClick works from the current state and not from the event.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(rbAllRecords), static_cast<QAbstractButton *>(rbFirst),
                               static_cast<QAbstractButton *>(rbTop), static_cast<QAbstractButton *>(cbStartingAt)})
        connect(b, &QAbstractButton::toggled, this, [this] { rbTopClick(); });

    // Buttons
    pButtons = vxDesignPanel(this, "pButtons", 34);
    bOk = vxNamed(new QPushButton(QStringLiteral("OK"), pButtons), "bOk");
    bCancel = vxNamed(new QPushButton(QStringLiteral("Cancel"), pButtons), "bCancel");
    // The default button also answers the Enter key.
    bOk->setDefault(true);
    auto *buttonLayout = new QHBoxLayout(pButtons);
    buttonLayout->setContentsMargins(border, border, border, border);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(bOk);
    buttonLayout->addWidget(bCancel);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    for (QWidget *panel : {pSelectType, pTop, pButtons})
        layout->addWidget(panel);
    setMinimumWidth(ScaleByDPI(349));

    Localize();
    // Without a global localizer the dialog keeps the captions it has just been given. A
    // registration made here is undone in the destructor.
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->RegisterLocalizeNotification(this, &TvxQueryPropsSbForm::LocalizerLocalize);
    rbTopClick();
}

TvxQueryPropsSbForm::~TvxQueryPropsSbForm()
{
    // The localizer would otherwise go on calling a dialog that no longer exists.
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->UnregisterLocalizeNotification(this, &TvxQueryPropsSbForm::LocalizerLocalize);
}

// Adapts Localize to the signature of the notification; the sender is not needed.
void TvxQueryPropsSbForm::LocalizerLocalize(QObject *)
{
    Localize();
}

// Overwrites the captions given in the constructor, once there and again on every notification. It
// leaves the edit texts and check states alone, so a language change keeps what the user has
// entered.
void TvxQueryPropsSbForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    rbAllRecords->setText(VXQB_TEXT("TvxQueryPropsSbForm", "pTop.GroupBox1.rbAllRecords.Caption", "All records"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsSbForm", "pSelectType.gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsSbForm", "pSelectType.gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsSbForm", "pSelectType.gbSelectType.rbAll.Caption", "ALL"));
    GroupBox1->setTitle(VXQB_TEXT("TvxQueryPropsSbForm", "pTop.GroupBox1.Caption", "FETCH"));
    rbFirst->setText(VXQB_TEXT("TvxQueryPropsSbForm", "pTop.GroupBox1.rbFirst.Caption", "FIRST"));
    rbTop->setText(VXQB_TEXT("TvxQueryPropsSbForm", "pTop.GroupBox1.rbTop.Caption", "TOP"));
    cbStartingAt->setText(VXQB_TEXT("TvxQueryPropsSbForm", "pTop.GroupBox1.cbStartingAt.Caption", "START AT"));
}

void TvxQueryPropsSbForm::rbTopClick()
{
    // START AT needs both conditions. With START AT checked but TOP not selected, the box and both
    // edits are disabled; the check mark itself stays and counts again when TOP is selected.
    const bool top = rbTop->isChecked();
    eTop->setEnabled(top);
    cbStartingAt->setEnabled(top);
    eStartingAt->setEnabled(top && cbStartingAt->isChecked());
}

void TvxQueryPropsSbForm::LoadProps()
{
    // An object of another type gives null here and trips the assertion below.
    usq = qobject_cast<TvxUnionSubQuery *>(obj);
    VX_ASSERT(usq != nullptr);
    q = usq->UnionSubQueryAST();
    VX_ASSERT(q != nullptr);
    // The extender can be missing. The dialog then shows "All records", and SaveProps stops after
    // the select mode.
    e = SybaseSelectExtender(q);
    TSQLBuilder *writer = SQLContext() ? SQLContext()->SQLBuilderExpression() : nullptr;
    // Gives an empty text for a missing node, and also when there is no context to supply the
    // writer.
    auto text = [writer](TastNode *ANode) {
        return ANode && writer ? ANode->SimpleSQL(writer) : QString();
    };

    // The mode is recognised by the class of the node; no node, or one of any other class, counts
    // as the default.
    if (dynamic_cast<TSQLSubQuerySelectModeAll *>(q->SelectMode.get()))
        rbAll->setChecked(true);
    else if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(q->SelectMode.get()))
        rbDistinct->setChecked(true);
    else
        rbNone->setChecked(true);

    // FIRST and TOP share one slot of the extender, so at most one of them can be present.
    TSQLSubQueryTopPart *prefix = e ? e->Top.get() : nullptr;
    auto *top = dynamic_cast<TSQLSubQueryTopRows *>(prefix);
    if (top)
        rbTop->setChecked(true);
    else if (dynamic_cast<TSQLSubQueryFirstSkipClause *>(prefix))
        rbFirst->setChecked(true);
    else
        rbAllRecords->setChecked(true);
    // Only TOP has values to show. TOP 10 START AT 5 fills in "10", checks the box and fills in
    // "5"; for the other choices the edits keep the "0" from the constructor.
    if (top) {
        eTop->setText(text(top->Count.get()));
        cbStartingAt->setChecked(top->Start != nullptr);
        if (top->Start)
            eStartingAt->setText(text(top->Start.get()));
    }
    // Called directly because setChecked emits nothing when the state stays the same, so the
    // signals alone may not have updated the enabled states.
    rbTopClick();
    adjustSize();
}

void TvxQueryPropsSbForm::CheckCanClose()
{
    // The texts are looked at only while TOP is selected, so a leftover in a disabled edit cannot
    // keep the dialog open.
    TvxQBPropertiesForm::CheckCanClose();
    if (!rbTop->isChecked())
        return;
    QStringList errors;
    // The parsed tree serves only as a test and is dropped on return. The parser's messages are
    // appended to the one shown.
    std::unique_ptr<TSQLExpressionItem> count(SQLContext()->ParseExpression(eTop->text(), &errors));
    if (!count)
        throw vxplatform::Exception(
            VXQB_MSG("vxQBQueryPropsInvalidTop", "The number of rows after TOP is not a valid expression.") +
            errors.join(QString()));
    // Only the exception matters here; the number is converted again on saving.
    if (cbStartingAt->isChecked())
        StartValue(eStartingAt->text());
}

void TvxQueryPropsSbForm::SaveProps()
{
    VX_ASSERT(q != nullptr);
    TvxBaseSQLContext *context = SQLContext();
    // New nodes are made with the context of the SELECT node they go into. For the default mode
    // the slot is emptied.
    if (rbDistinct->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(q->SQLContext()));
    else if (rbAll->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeAll::New(q->SQLContext()));
    else
        q->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
    // The select mode has been written by now; without an extender there is nowhere to put a row
    // limit.
    if (!e)
        return;
    if (rbTop->isChecked()) {
        // An existing TOP node is kept and refilled, while a FIRST node or an empty slot is
        // replaced. After this the static cast below holds.
        if (!dynamic_cast<TSQLSubQueryTopRows *>(e->Top.get()))
            e->Top.Set(TSQLSubQueryTopRows::New(q->SQLContext()));
        auto *top = static_cast<TSQLSubQueryTopRows *>(e->Top.get());
        top->Count.Set(context->ParseExpression(eTop->text()));
        // Emptied first, so unchecking START AT removes a value the node had before.
        top->Start.Set(static_cast<TSQLExpressionItem *>(nullptr));
        if (cbStartingAt->isChecked()) {
            // Built from the converted number and not from the typed text, so " 025 " is written
            // as 25.
            TvxOwned<TSQLExpressionConstant> start = TSQLExpressionConstant::New(q->SQLContext());
            start->AddNumber(QString::number(StartValue(eStartingAt->text())), false, 2);
            top->Start.Set(std::move(start));
        }
    } else if (rbFirst->isChecked()) {
        // FIRST has no values here, so a clause that is already present is left as it is.
        if (!dynamic_cast<TSQLSubQueryFirstSkipClause *>(e->Top.get()))
            e->Top.Set(TSQLSubQueryFirstSkipClause::New(q->SQLContext()));
    } else {
        e->Top.Set(static_cast<TSQLSubQueryTopPart *>(nullptr));
    }
}

void RegisterQueryPropsSbForm()
{
    RegisterPropertiesFormClass<TvxQueryPropsSbForm>();
}
