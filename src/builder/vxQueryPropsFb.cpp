/*
 * Edits the select mode and the FIRST/SKIP limit of one query block, and supplies the
 * text-to-expression conversion for row counts. The mode sits on the block's SELECT node, while
 * the limit sits on the InterBase extender of that node, so the two are loaded and saved
 * separately. CheckCanClose and SaveProps run the same conversion on the same texts: the first
 * throws its result away, the second hands it to the tree. Both look only at the fields whose
 * boxes are ticked.
 */
#include "builder/vxQueryPropsFb.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/interbase/IBNodes.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Finds the extender that holds the FIRST clause, starting from the edited object. The result is
// null when the object is no union member, so callers test it before use.
TIBSQLSubQuerySelectExpressionExtender *BlockExtender(QObject *AObj)
{
    auto *block = qobject_cast<TvxUnionSubQuery *>(AObj);
    return block ? IBExtender<TIBSQLSubQuerySelectExpressionExtender>(block->UnionSubQueryAST()) : nullptr;
}

} // namespace

// Tries the cheap whole-number case first, then parses the text. For example, 10 becomes a number
// node, :n stays a bare parameter if it parses to one, and a + 1 comes back as (a + 1). The caller
// owns the returned node and must store or delete it. Blank text gives null without reaching the
// parser.
TSQLExpressionItem *vxRowValueFromText(TvxBaseSQLContext *ASQLContext, const QString &AText)
{
    if (vxIsLimitNumber(AText))
        return vxLimitNumber(ASQLContext, AText).release();
    if (!ASQLContext || AText.trimmed().isEmpty())
        return nullptr;
    // The smart pointer owns the parsed node until a return or the brackets take it over, so no
    // path leaks it.
    std::unique_ptr<TSQLExpressionItem> value(ASQLContext->ParseExpression(AText));
    if (!value)
        return nullptr;
    // These three kinds can stand after FIRST or SKIP as they are; wrapping a bracketed expression
    // again would add a pair of brackets on each save.
    if (dynamic_cast<TSQLExpressionConstant *>(value.get()) || dynamic_cast<TSQLExpressionParameter *>(value.get()) ||
        dynamic_cast<TSQLExpressionBrackets *>(value.get()))
        return value.release();
    TvxOwned<TSQLExpressionBrackets> brackets = TSQLExpressionBrackets::New(ASQLContext);
    // Ownership moves from the smart pointer into the bracket node, and then the bracket node
    // itself is released to the caller.
    brackets->LExpression.Set(value.release());
    return brackets.release();
}

TvxQueryPropsFbForm::TvxQueryPropsFbForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("vxQueryPropsFbForm"));
    auto *layout = new QVBoxLayout(this);

    gbSelectType = new QGroupBox(QStringLiteral("SELECT Type"), this);
    auto *selectLayout = new QVBoxLayout(gbSelectType);
    rbNone = new QRadioButton(gbSelectType);
    rbDistinct = new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType);
    rbAll = new QRadioButton(QStringLiteral("ALL"), gbSelectType);
    for (QRadioButton *button : {rbNone, rbDistinct, rbAll})
        selectLayout->addWidget(button);
    rbNone->setChecked(true);
    layout->addWidget(gbSelectType);

    GroupBox1 = new QGroupBox(this);
    auto *firstLayout = new QHBoxLayout(GroupBox1);
    cbFirst = new QCheckBox(QStringLiteral("FIRST"), GroupBox1);
    eFirst = new QLineEdit(QStringLiteral("0"), GroupBox1);
    cbSkip = new QCheckBox(QStringLiteral("SKIP"), GroupBox1);
    eSkip = new QLineEdit(QStringLiteral("0"), GroupBox1);
    firstLayout->addWidget(cbFirst);
    firstLayout->addWidget(eFirst, 1);
    firstLayout->addWidget(cbSkip);
    firstLayout->addWidget(eSkip, 1);
    layout->addWidget(GroupBox1);
    connect(cbFirst, &QCheckBox::clicked, this, [this] { cbFirstClick(); });
    // Both boxes share one handler because the state of the SKIP edit box depends on both of them.
    connect(cbSkip, &QCheckBox::clicked, this, [this] { cbFirstClick(); });

    Buttons = new QDialogButtonBox(this);
    bOk = Buttons->addButton(QDialogButtonBox::Ok);
    bCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    bOk->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addStretch(1);
    layout->addWidget(Buttons);

    Localize();
    cbFirstClick();
}

TvxQueryPropsFbForm::~TvxQueryPropsFbForm() = default;

void TvxQueryPropsFbForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsFbForm", "gbSelectType.Caption", "SELECT Type"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsFbForm", "gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsFbForm", "gbSelectType.rbAll.Caption", "ALL"));
    cbFirst->setText(VXQB_TEXT("TvxQueryPropsFbForm", "GroupBox1.cbFirst.Caption", "FIRST"));
    cbSkip->setText(VXQB_TEXT("TvxQueryPropsFbForm", "GroupBox1.cbSkip.Caption", "SKIP"));
}

// With FIRST unticked the SKIP box is greyed but keeps its tick, so ticking FIRST again brings the
// earlier SKIP choice back. That is why the SKIP edit box tests both ticks and not just its own.
void TvxQueryPropsFbForm::cbFirstClick()
{
    eFirst->setEnabled(cbFirst->isChecked());
    cbSkip->setEnabled(cbFirst->isChecked());
    eSkip->setEnabled(cbFirst->isChecked() && cbSkip->isChecked());
}

void TvxQueryPropsFbForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr;
    rbNone->setChecked(true);
    if (select && select->SelectMode) {
        if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(select->SelectMode.get()))
            rbDistinct->setChecked(true);
        else if (dynamic_cast<TSQLSubQuerySelectModeAll *>(select->SelectMode.get()))
            rbAll->setChecked(true);
    }
    TIBSQLSubQuerySelectExpressionExtender *extender = BlockExtender(obj);
    // A missing extender and a missing clause look the same from here on: both boxes are unticked
    // and the edit boxes keep their texts.
    TSQLSubQueryFirstSkipClause *first = extender ? extender->First.get() : nullptr;
    cbFirst->setChecked(first != nullptr);
    cbSkip->setChecked(first && first->Skip);
    if (first) {
        TSQLBuilder *builder = SQLContext()->SQLBuilderExpression();
        eFirst->setText(first->Count ? first->Count->SimpleSQL(builder) : QStringLiteral("0"));
        eSkip->setText(first->Skip ? first->Skip->SimpleSQL(builder) : QStringLiteral("0"));
    }
    // The setChecked calls above do not emit clicked, so the enabled states are brought in line by
    // hand.
    cbFirstClick();
    adjustSize();
}

void TvxQueryPropsFbForm::CheckCanClose()
{
    TvxQBPropertiesForm::CheckCanClose();
    // Converts the text only to see whether it can be converted; the smart pointer frees the trial
    // node, and SaveProps converts the text again.
    auto check = [this](QLineEdit *AEdit) {
        std::unique_ptr<TSQLExpressionItem> value(vxRowValueFromText(SQLContext(), AEdit->text()));
        if (!value)
            throw vxplatform::Exception(
                VXQB_MSG("vxQBQueryPropsRowValueInvalid",
                         "A number of rows must be a whole number, a parameter or an expression: \"%s\"")
                    .replace(QStringLiteral("%s"), AEdit->text().trimmed()));
    };
    // SKIP is tested only under a ticked FIRST, because SaveProps drops both when FIRST is off.
    if (cbFirst->isChecked()) {
        check(eFirst);
        if (cbSkip->isChecked())
            check(eSkip);
    }
}

void TvxQueryPropsFbForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    if (TIBSQLSubQuerySelectExpressionExtender *extender = BlockExtender(obj)) {
        if (!cbFirst->isChecked()) {
            // SKIP lives inside this clause, so removing the clause removes it too, even if its
            // greyed box is still ticked.
            extender->First.Set(static_cast<TSQLSubQueryFirstSkipClause *>(nullptr));
        } else {
            if (!extender->First)
                extender->First.Set(TSQLSubQueryFirstSkipClause::New(SQLContext()));
            extender->First->Count.Set(vxRowValueFromText(SQLContext(), eFirst->text()));
            // An unticked SKIP stores null, which clears an offset left in a reused clause.
            extender->First->Skip.Set(cbSkip->isChecked() ? vxRowValueFromText(SQLContext(), eSkip->text())
                                                          : nullptr);
        }
    }
    // The mode is saved outside the extender branch, so it is written even when the block has no
    // extender.
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    if (TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr) {
        if (rbDistinct->isChecked())
            select->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(SQLContext()));
        else if (rbAll->isChecked())
            select->SelectMode.Set(TSQLSubQuerySelectModeAll::New(SQLContext()));
        else
            select->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
    }
}

void RegisterQueryPropsFbForm()
{
    RegisterPropertiesFormClass<TvxQueryPropsFbForm>();
}
