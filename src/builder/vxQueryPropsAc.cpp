/*
 * Lets the user edit the SELECT mode, the TOP limit and the INTO target of one MS Access SELECT
 * block in a dialog. The constructor builds the controls, and LoadProps fills them from the syntax
 * tree of the union member and keeps pointers to the block and its Access extender. SaveProps
 * writes back through those same pointers, so it must run after a successful LoadProps.
 * CheckCanClose parses the TOP count beforehand, because SaveProps parses it again without
 * collecting errors. Captions are set by Localize, which runs once at construction and again on
 * each notification from the global localizer.
 */
#include "builder/vxQueryPropsAc.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/msaccess/ACCESSNodes.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxNamed.h"

namespace {

// A panel's layout around one group box, with the panel's border of 4.
void FillPanel(QWidget *APanel, QWidget *AContent)
{
    const int border = ScaleByDPI(4);
    auto *layout = new QVBoxLayout(APanel);
    layout->setContentsMargins(border, border, border, border);
    layout->addWidget(AContent);
}

} // namespace

TvxQueryPropsAccessForm::TvxQueryPropsAccessForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("vxQueryPropsAccessForm"));
    setWindowTitle(QStringLiteral("Query Properties"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ties the dialog to its layout's size hint: the user cannot resize it, and it shrinks when
    // LoadProps hides the INTO panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // SELECT mode
    pSelectType = vxDesignPanel(this, "pSelectType", 124);
    gbSelectType = vxNamed(new QGroupBox(QStringLiteral("SELECT"), pSelectType), "gbSelectType");
    rbNone = vxNamed(new QRadioButton(QStringLiteral("Default"), gbSelectType), "rbNone");
    rbDistinct = vxNamed(new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType), "rbDistinct");
    rbDistinctRow = vxNamed(new QRadioButton(QStringLiteral("DISTINCTROW"), gbSelectType), "rbDistinctRow");
    rbAll = vxNamed(new QRadioButton(QStringLiteral("ALL"), gbSelectType), "rbAll");
    auto *modes = new QVBoxLayout(gbSelectType);
    for (QRadioButton *b : {rbNone, rbDistinct, rbDistinctRow, rbAll})
        modes->addWidget(b);
    // The four buttons share one parent, so Qt keeps them exclusive. Checking one clears the
    // others, and LoadProps never has to uncheck any.
    rbNone->setChecked(true);
    FillPanel(pSelectType, gbSelectType);

    // TOP n [PERCENT]
    pTop = vxDesignPanel(this, "pTop", 52);
    Bevel1 = vxNamed(new QGroupBox(pTop), "Bevel1");
    cbTop = vxNamed(new QCheckBox(QStringLiteral("TOP"), Bevel1), "cbTop");
    eTop = vxNamed(new QLineEdit(QStringLiteral("0"), Bevel1), "eTop");
    cbTopPercent = vxNamed(new QCheckBox(QStringLiteral("PERCENT"), Bevel1), "cbTopPercent");
    eTop->setMinimumWidth(ScaleByDPI(62));
    auto *topRow = new QHBoxLayout(Bevel1);
    topRow->addWidget(cbTop);
    topRow->addWidget(eTop);
    topRow->addWidget(cbTopPercent);
    topRow->addStretch(1);
    FillPanel(pTop, Bevel1);
    // The toggled signal fires for changes made in code as well as by the user, but not when
    // setChecked repeats the current state.
    connect(cbTop, &QCheckBox::toggled, this, [this] { cbTopClick(); });

    // INTO name
    pInto = vxDesignPanel(this, "pInto", 52);
    Bevel3 = vxNamed(new QGroupBox(pInto), "Bevel3");
    cbInto = vxNamed(new QCheckBox(QStringLiteral("INTO"), Bevel3), "cbInto");
    eInto = vxNamed(new QLineEdit(Bevel3), "eInto");
    auto *intoRow = new QHBoxLayout(Bevel3);
    intoRow->addWidget(cbInto);
    intoRow->addWidget(eInto, 1);
    FillPanel(pInto, Bevel3);
    connect(cbInto, &QCheckBox::toggled, this, [this] { cbIntoClick(); });

    // Buttons
    pButtons = vxDesignPanel(this, "pButtons", 34);
    bOk = vxNamed(new QPushButton(QStringLiteral("OK"), pButtons), "bOk");
    bCancel = vxNamed(new QPushButton(QStringLiteral("Cancel"), pButtons), "bCancel");
    bOk->setDefault(true);
    auto *buttonLayout = new QHBoxLayout(pButtons);
    const int border = ScaleByDPI(4);
    buttonLayout->setContentsMargins(border, border, border, border);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(bOk);
    buttonLayout->addWidget(bCancel);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    for (QWidget *panel : {pSelectType, pTop, pInto, pButtons})
        layout->addWidget(panel);
    setMinimumWidth(ScaleByDPI(352));

    Localize();
    // Pairs with the unregistration in the destructor; without that, the localizer would keep a
    // callback into a destroyed form. Both places accept that there may be no localizer.
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->RegisterLocalizeNotification(this, &TvxQueryPropsAccessForm::LocalizerLocalize);
    // Both boxes start unchecked without having sent a signal, so these two calls are what
    // disables the dependent fields at first.
    cbTopClick();
    cbIntoClick();
    cbTop->setFocus();
}

TvxQueryPropsAccessForm::~TvxQueryPropsAccessForm()
{
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->UnregisterLocalizeNotification(this, &TvxQueryPropsAccessForm::LocalizerLocalize);
}

void TvxQueryPropsAccessForm::LocalizerLocalize(QObject *)
{
    Localize();
}

// Touches captions only, so a language change while the dialog is open leaves the entered values
// and ticks alone.
void TvxQueryPropsAccessForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsAccessForm", "pSelectType.gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsAccessForm", "pSelectType.gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbDistinctRow->setText(VXQB_TEXT("TvxQueryPropsAccessForm", "pSelectType.gbSelectType.rbDistinctRow.Caption", "DISTINCTROW"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsAccessForm", "pSelectType.gbSelectType.rbAll.Caption", "ALL"));
    cbTop->setText(VXQB_TEXT("TvxQueryPropsAccessForm", "pTop.cbTop.Caption", "TOP"));
    cbTopPercent->setText(VXQB_TEXT("TvxQueryPropsAccessForm", "pTop.cbTopPercent.Caption", "PERCENT"));
    cbInto->setText(VXQB_TEXT("TvxQueryPropsAccessForm", "pInto.cbInto.Caption", "INTO"));
}

void TvxQueryPropsAccessForm::cbTopClick()
{
    eTop->setEnabled(cbTop->isChecked());
    cbTopPercent->setEnabled(cbTop->isChecked());
}

void TvxQueryPropsAccessForm::cbIntoClick()
{
    eInto->setEnabled(cbInto->isChecked());
}

// Reads the block into the controls. For TOP 10 PERCENT, cbTop and cbTopPercent end up ticked and
// eTop holds 10. Without a TOP part, cbTop is cleared and eTop keeps the 0 given at construction.
void TvxQueryPropsAccessForm::LoadProps()
{
    usq = qobject_cast<TvxUnionSubQuery *>(obj);
    VX_ASSERT(usq != nullptr);
    q = usq->UnionSubQueryAST();
    VX_ASSERT(q != nullptr);
    TSQLBuilder *writer = SQLContext() ? SQLContext()->SQLBuilderExpression() : nullptr;
    // Gives an empty string for a null node or when there is no SQL context to supply a writer.
    auto text = [writer](TastNode *ANode) { return ANode && writer ? ANode->SimpleSQL(writer) : QString(); };

    // A block without a mode holds null here; every cast then fails and the choice falls through
    // to Default.
    TSQLSubQuerySelectMode *mode = q->SelectMode.get();
    if (dynamic_cast<TSQLSubQuerySelectModeAll *>(mode))
        rbAll->setChecked(true);
    else if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(mode))
        rbDistinct->setChecked(true);
    else if (dynamic_cast<TSQLSubQuerySelectModeDistinctRow *>(mode))
        rbDistinctRow->setChecked(true);
    else
        rbNone->setChecked(true);

    // TOP and INTO are stored on this extender rather than on the block itself, so the form cannot
    // go on without it.
    e = AccessSelectExtender(q);
    if (!e)
        throw vxplatform::Exception(QStringLiteral("The SELECT block carries no MS Access extender."));
    cbTop->setChecked(e->Top != nullptr);
    if (auto *top = dynamic_cast<TSQLSubQueryTopRows *>(e->Top.get())) {
        // The percent node is a kind of rows node: the outer cast accepts both, and this one tells
        // them apart.
        cbTopPercent->setChecked(dynamic_cast<TSQLSubQueryTopPercent *>(top) != nullptr);
        if (top->Count)
            eTop->setText(text(top->Count.get()));
    }
    // Needed because setChecked sends no signal if the state did not change.
    cbTopClick();

    const TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    const bool deny = provider && provider->DenyIntoClause();
    // SaveProps later reads this hidden state to decide whether a name may be written.
    pInto->setVisible(!deny);
    if (!deny) {
        cbInto->setChecked(e->Into != nullptr);
        if (e->Into)
            eInto->setText(text(e->Into.get()));
        cbIntoClick();
    }
    adjustSize();
}

// With TOP unticked the count is neither checked nor saved, so whatever text is left in eTop does
// not block closing.
void TvxQueryPropsAccessForm::CheckCanClose()
{
    TvxQBPropertiesForm::CheckCanClose();
    if (!cbTop->isChecked())
        return;
    QStringList errors;
    // A trial parse: the tree built here is freed on return and the block stays untouched.
    std::unique_ptr<TSQLExpressionItem> count(SQLContext()->ParseExpression(eTop->text(), &errors));
    if (!count)
        throw vxplatform::Exception(
            VXQB_MSG("vxQBQueryPropsInvalidTop", "The number of rows after TOP is not a valid expression.") +
            errors.join(QString()));
}

void TvxQueryPropsAccessForm::SaveProps()
{
    VX_ASSERT(q != nullptr && e != nullptr);
    TvxBaseSQLContext *context = q->SQLContext();
    if (rbDistinct->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(context));
    else if (rbDistinctRow->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeDistinctRow::New(context));
    else if (rbAll->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeAll::New(context));
    else
        q->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));

    if (cbTop->isChecked()) {
        // The node stays when its kind (rows or percent) stays.
        const bool percent = cbTopPercent->isChecked();
        auto *top = dynamic_cast<TSQLSubQueryTopRows *>(e->Top.get());
        // With TOP 10 loaded and PERCENT now ticked, top is set but its kind differs, so same is
        // false and a percent node replaces it. A missing node also gives false.
        const bool same = top && (dynamic_cast<TSQLSubQueryTopPercent *>(top) != nullptr) == percent;
        if (!same) {
            if (percent)
                e->Top.Set(TSQLSubQueryTopPercent::New(context));
            else
                e->Top.Set(TSQLSubQueryTopRows::New(context));
            // The cast holds for either branch above, since a percent node is also a rows node.
            top = static_cast<TSQLSubQueryTopRows *>(e->Top.get());
        }
        // The count is replaced even when the node itself was kept.
        top->Count.Set(SQLContext()->ParseExpression(eTop->text()));
    } else {
        e->Top.Set(static_cast<TSQLSubQueryTopPart *>(nullptr));
    }

    // Cleared first, so that an unticked box, a blank name or a hidden panel all leave the block
    // without INTO.
    e->Into.Set(static_cast<TSQLQualifiedName *>(nullptr));
    // Uses isHidden because isVisible would also be false for a panel whose dialog is not on
    // screen.
    if (!pInto->isHidden() && cbInto->isChecked() && !eInto->text().trimmed().isEmpty())
        e->Into.Set(SQLContext()->ParseQualifiedNameQuoteIfNeed(eInto->text().trimmed()));
}

void RegisterQueryPropsAccessForm()
{
    RegisterPropertiesFormClass<TvxQueryPropsAccessForm>();
}
