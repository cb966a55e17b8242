/*
 * Builds and runs the dialog that edits one SELECT block's mode, TOP, INTO and GROUP BY modifiers.
 * LoadProps must run first: it resolves the edited object into raw pointers to the SELECT node and
 * its two dialect extenders, and SaveProps later writes through those same pointers. Either
 * extender may be null, and then its part is shown empty and left unsaved. CheckCanClose parses
 * the typed texts only to validate them, and SaveProps parses them again to get the nodes it
 * stores. The click handlers only keep the enabled states in step with the check boxes.
 */
#include "builder/vxQueryPropsMS.h"

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/mssql/MSSQLNodes.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "core/vxBaseSyntaxProvider.h"
#include "widgets/vxNamed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

// Creates the controls with English captions, then lets Localize overwrite them. The object names
// given through vxNamed match the last parts of the text keys that Localize uses.
TvxQueryPropsMSForm::TvxQueryPropsMSForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("TvxQueryPropsMSForm"));
    setWindowTitle(QStringLiteral("Query Properties"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window always takes the size its layout asks for, so hiding the INTO panel in LoadProps
    // makes the dialog shorter instead of leaving a gap.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const int border = ScaleByDPI(4);

    // SELECT mode
    pSelectType = vxDesignPanel(this, "pSelectType", 101);
    gbSelectType = vxNamed(new QGroupBox(QStringLiteral("SELECT"), pSelectType), "gbSelectType");
    rbNone = vxNamed(new QRadioButton(QStringLiteral("Default"), gbSelectType), "rbNone");
    rbDistinct = vxNamed(new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType), "rbDistinct");
    rbAll = vxNamed(new QRadioButton(QStringLiteral("ALL"), gbSelectType), "rbAll");
    auto *modes = new QVBoxLayout(gbSelectType);
    // The three buttons share one parent, which makes them mutually exclusive in Qt without a
    // button group.
    for (QRadioButton *b : {rbNone, rbDistinct, rbAll})
        modes->addWidget(b);
    auto *selectLayout = new QVBoxLayout(pSelectType);
    selectLayout->setContentsMargins(border, border, border, border);
    selectLayout->addWidget(gbSelectType);

    // TOP
    pTop = vxDesignPanel(this, "pTop", 52);
    cbTop = vxNamed(new QCheckBox(QStringLiteral("TOP"), pTop), "cbTop");
    eTop = vxNamed(new QLineEdit(QStringLiteral("0"), pTop), "eTop");
    cbTopPercent = vxNamed(new QCheckBox(QStringLiteral("PERCENT"), pTop), "cbTopPercent");
    cbTopWithTies = vxNamed(new QCheckBox(QStringLiteral("WITH TIES"), pTop), "cbTopWithTies");
    auto *topLayout = new QHBoxLayout(pTop);
    topLayout->setContentsMargins(border * 2, border, border * 2, border);
    topLayout->addWidget(cbTop);
    topLayout->addWidget(eTop, 1);
    topLayout->addWidget(cbTopPercent);
    topLayout->addWidget(cbTopWithTies);
    connect(cbTop, &QCheckBox::toggled, this, [this] { cbTopClick(); });

    // INTO
    pInto = vxDesignPanel(this, "pInto", 52);
    cbInto = vxNamed(new QCheckBox(QStringLiteral("INTO"), pInto), "cbInto");
    eInto = vxNamed(new QLineEdit(pInto), "eInto");
    auto *intoLayout = new QHBoxLayout(pInto);
    intoLayout->setContentsMargins(border * 2, border, border * 2, border);
    intoLayout->addWidget(cbInto);
    intoLayout->addWidget(eInto, 1);
    connect(cbInto, &QCheckBox::toggled, this, [this] { cbIntoClick(); });

    // GROUP BY
    pGrpoupBy = vxDesignPanel(this, "pGrpoupBy", 52);
    lGroupBy = vxNamed(new QLabel(QStringLiteral("GROUP BY"), pGrpoupBy), "lGroupBy");
    cbGroupByAll = vxNamed(new QCheckBox(QStringLiteral("ALL"), pGrpoupBy), "cbGroupByAll");
    cbGroupByWith = vxNamed(new QComboBox(pGrpoupBy), "cbGroupByWith");
    // The item order matters: LoadProps uses the extender's GroupWith value as the index, and
    // SaveProps maps index 1 to CUBE and 2 to ROLLUP. Localize also replaces the texts by
    // position.
    cbGroupByWith->addItems({QStringLiteral("(none)"), QStringLiteral("WITH CUBE"), QStringLiteral("WITH ROLLUP")});
    auto *groupLayout = new QHBoxLayout(pGrpoupBy);
    groupLayout->setContentsMargins(border * 2, border, border * 2, border);
    groupLayout->addWidget(lGroupBy);
    groupLayout->addWidget(cbGroupByAll);
    groupLayout->addWidget(cbGroupByWith, 1);

    // Buttons
    pButtons = vxDesignPanel(this, "pButtons", 34);
    bOk = vxNamed(new QPushButton(QStringLiteral("OK"), pButtons), "bOk");
    bCancel = vxNamed(new QPushButton(QStringLiteral("Cancel"), pButtons), "bCancel");
    bOk->setDefault(true);
    auto *buttonLayout = new QHBoxLayout(pButtons);
    buttonLayout->setContentsMargins(border, border, border, border);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(bOk);
    buttonLayout->addWidget(bCancel);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The layout is filled here in one go, so this list alone decides the order of the panels from
    // top to bottom.
    for (QWidget *panel : {pSelectType, pTop, pInto, pGrpoupBy, pButtons})
        layout->addWidget(panel);
    setMinimumWidth(ScaleByDPI(352));
    cbTop->setFocus();
    setTabOrder(cbTop, eTop);

    Localize();
    // The registration holds a pointer to this form, so the destructor has to undo it with the
    // same object and method.
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->RegisterLocalizeNotification(this, &TvxQueryPropsMSForm::LocalizerLocalize);
    // The toggled signal fires only on a change, and the boxes start unticked. Without these
    // direct calls the dependent fields would start enabled.
    cbTopClick();
    cbIntoClick();
}

TvxQueryPropsMSForm::~TvxQueryPropsMSForm()
{
    // The localizer is looked up again and tested for null, as in the constructor, because the
    // form keeps no pointer of its own to it.
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->UnregisterLocalizeNotification(this, &TvxQueryPropsMSForm::LocalizerLocalize);
}

void TvxQueryPropsMSForm::LocalizerLocalize(QObject *)
{
    Localize();
}

void TvxQueryPropsMSForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    // The brackets are added around the translated word, so the translation holds only the bare
    // word: "none" becomes "(none)".
    cbGroupByWith->setItemText(0, QStringLiteral("(%1)").arg(VXQB_MSG("vxQBNone", "none")));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsMSForm", "pSelectType.gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pSelectType.gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pSelectType.gbSelectType.rbAll.Caption", "ALL"));
    cbTop->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pTop.cbTop.Caption", "TOP"));
    cbTopPercent->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pTop.cbTopPercent.Caption", "PERCENT"));
    cbTopWithTies->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pTop.cbTopWithTies.Caption", "WITH TIES"));
    cbInto->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pInto.cbInto.Caption", "INTO"));
    lGroupBy->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pGrpoupBy.lGroupBy.Caption", "GROUP BY"));
    cbGroupByAll->setText(VXQB_TEXT("TvxQueryPropsMSForm", "pGrpoupBy.cbGroupByAll.Caption", "ALL"));
    cbGroupByWith->setItemText(1, VXQB_TEXT("TvxQueryPropsMSForm", "pGrpoupBy.cbGroupByWith.Items.Item1", "WITH CUBE"));
    cbGroupByWith->setItemText(2, VXQB_TEXT("TvxQueryPropsMSForm", "pGrpoupBy.cbGroupByWith.Items.Item2", "WITH ROLLUP"));
}

void TvxQueryPropsMSForm::cbTopClick()
{
    // Disabling a control keeps its content. Unticking TOP and ticking it again brings back the
    // number, PERCENT and WITH TIES as they were.
    const bool on = cbTop->isChecked();
    eTop->setEnabled(on);
    cbTopPercent->setEnabled(on);
    cbTopWithTies->setEnabled(on);
}

void TvxQueryPropsMSForm::cbIntoClick()
{
    eInto->setEnabled(cbInto->isChecked());
}

// Fills the controls from the syntax tree and sets the pointers that SaveProps relies on. The form
// does not own what they point to, so the edited query has to outlive the dialog session.
void TvxQueryPropsMSForm::LoadProps()
{
    usq = qobject_cast<TvxUnionSubQuery *>(obj);
    VX_ASSERT(usq != nullptr);
    q = usq->UnionSubQueryAST();
    VX_ASSERT(q != nullptr);
    e = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(q);
    TSQLBuilder *writer = SQLContext() ? SQLContext()->SQLBuilderExpressionForServer() : nullptr;
    // Turns a node back into SQL text. A missing node or a missing writer gives an empty string,
    // so callers need no check of their own.
    auto text = [writer](TastNode *ANode) { return ANode && writer ? ANode->SimpleSQL(writer) : QString(); };

    // A null SelectMode fails both casts and lands on Default, which is also how SaveProps stores
    // Default.
    if (dynamic_cast<TSQLSubQuerySelectModeAll *>(q->SelectMode.get()))
        rbAll->setChecked(true);
    else if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(q->SelectMode.get()))
        rbDistinct->setChecked(true);
    else
        rbNone->setChecked(true);

    // The percentage form derives from the row form, so this cast accepts both and a second cast
    // tells them apart. For TOP 10 PERCENT both succeed, the count reads 10 and PERCENT is ticked.
    auto *top = e ? dynamic_cast<TSQLSubQueryTopRows *>(e->Top.get()) : nullptr;
    cbTop->setChecked(e && e->Top);
    cbTopPercent->setChecked(dynamic_cast<TSQLSubQueryTopPercent *>(top) != nullptr);
    if (top)
        eTop->setText(text(top->Count.get()));
    cbTopWithTies->setChecked(e && e->Top && e->Top->WithTies);
    // Called directly because setChecked emits nothing when the box already had that value.
    cbTopClick();

    // Some syntax providers forbid INTO. The panel's visibility then carries that decision on to
    // CheckCanClose and SaveProps, which test it instead of asking the provider again.
    const bool denyInto = SQLContext() && SQLContext()->SyntaxProvider() && SQLContext()->SyntaxProvider()->DenyIntoClause();
    pInto->setVisible(!denyInto);
    if (!denyInto) {
        cbInto->setChecked(e && e->Into);
        eInto->setText(e && e->Into ? text(e->Into.get()) : QString());
        cbIntoClick();
    }

    TSQLGroupByList *groupBy = usq->SelectList() ? usq->SelectList()->GroupByAST() : nullptr;
    g = MSSQLExtender<TMSSQLGroupByListExtender>(groupBy);
    // Without a GROUP BY extender there is nowhere to store ALL or WITH, so the whole panel is
    // disabled and SaveProps skips it.
    pGrpoupBy->setEnabled(g != nullptr);
    cbGroupByAll->setChecked(g && g->All);
    const int with = g ? g->GroupWith : 0;
    // Any value other than 1 or 2 selects entry 0, so the index stays within the three items.
    cbGroupByWith->setCurrentIndex(with == 1 || with == 2 ? with : 0);
    adjustSize();
}

// Reports bad input by throwing, before anything in the tree has been changed. Only ticked parts
// are checked, so leftover text in a disabled field does not block closing.
void TvxQueryPropsMSForm::CheckCanClose()
{
    if (cbTop->isChecked()) {
        QStringList errors;
        // The parsed node serves only as proof that the text is valid, and the smart pointer frees
        // it at the end of the block.
        std::unique_ptr<TSQLExpressionItem> count(SQLContext()->ParseExpression(eTop->text(), &errors));
        if (!count)
            throw vxplatform::Exception(VXQB_MSG("vxQBQueryPropsInvalidTop", "The number of rows after TOP is not a valid expression.") +
                                        errors.join(QString()));
    }
    // isVisibleTo asks whether the panel would show if the dialog did, so the answer reflects the
    // INTO rule and not whether the dialog is on screen.
    if (pInto->isVisibleTo(this) && cbInto->isChecked()) {
        std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(eInto->text().trimmed()));
        if (!name)
            throw vxplatform::Exception(VXQB_MSG("vxQBQueryPropsInvalidInto", "The table after INTO is not a valid name."));
    }
}

// Writes the controls back into the tree. It expects LoadProps to have set the pointers and
// CheckCanClose to have accepted the texts, since parse results are stored here without another
// test.
void TvxQueryPropsMSForm::SaveProps()
{
    VX_ASSERT(q != nullptr);
    TvxBaseSQLContext *context = SQLContext();
    if (rbDistinct->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(q->SQLContext()));
    else if (rbAll->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeAll::New(q->SQLContext()));
    else
        q->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));

    if (e) {
        if (cbTop->isChecked()) {
            // The explicit conversion gives both branches of the conditional the same owner type,
            // the row form that the percentage form derives from.
            TvxOwned<TSQLSubQueryTopRows> top = cbTopPercent->isChecked()
                                                    ? TvxOwned<TSQLSubQueryTopRows>(TSQLSubQueryTopPercent::New(q->SQLContext()))
                                                    : TSQLSubQueryTopRows::New(q->SQLContext());
            if (cbTopWithTies->isChecked())
                top->WithTies.Set(TSQLSubQueryTopWithTies::New(q->SQLContext()));
            top->Count.Set(context->ParseExpression(eTop->text()));
            // The exact classes are compared because a cast would also accept the percentage form
            // as a row form. Changing TOP 10 to TOP 20 reuses the node, while changing it to TOP
            // 10 PERCENT replaces it.
            if (e->Top && &e->Top->ClassType() == &top->ClassType())
                e->Top->Assign(top.get()); // the same node object keeps the new contents
            else
                e->Top.Set(std::move(top));
        } else {
            e->Top.Set(static_cast<TSQLSubQueryTopPart *>(nullptr));
        }
        // INTO is cleared first and set again only if it is offered and ticked, so a hidden panel
        // or an unticked box leaves the statement without it.
        e->Into.Set(static_cast<TSQLQualifiedName *>(nullptr));
        if (pInto->isVisibleTo(this) && cbInto->isChecked())
            e->Into.Set(context->ParseQualifiedNameQuoteIfNeed(eInto->text().trimmed()));
    }
    if (g) {
        g->All = cbGroupByAll->isChecked();
        const int with = cbGroupByWith->currentIndex();
        g->GroupWith = with == 1 ? TMSSQLGroupByListExtender::gwCube
                       : with == 2 ? TMSSQLGroupByListExtender::gwRollup
                                   : TMSSQLGroupByListExtender::gwNone;
    }
}

void RegisterQueryPropsMSForm()
{
    // Makes the form available to code that creates property dialogs by class name, which is why
    // the constructor is invokable.
    RegisterPropertiesFormClass<TvxQueryPropsMSForm>();
}
