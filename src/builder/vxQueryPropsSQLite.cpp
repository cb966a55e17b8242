/*
 * Edits the select mode of one union member together with the LIMIT and OFFSET of the statement it
 * belongs to. The mode sits on the member's own SELECT node, while the limit is reached through
 * the root query by StatementExtender. LoadProps fills the widgets and remembers the limit texts
 * it showed; CheckCanClose and ValueFor later compare against those texts, so an untouched value
 * is neither rejected nor rebuilt from text. SaveProps relies on LoadProps having run, and writes
 * the limit first and the mode second.
 */
#include "builder/vxQueryPropsSQLite.h"

#include "core/vxASTClauses.h"
#include "core/vxASTStatements.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/sqlite/vxSQLiteNodes.h"
#include "model/vxSubQuery.h"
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

// Finds the node that holds the limit. It starts from the root query and not from the block, so
// members under the same root query edit one shared limit. Returns null when the object is not a
// union member or has no root query, and callers test the result before using it.
TSQLtSubSelectStatementExtender *StatementExtender(QObject *AObj)
{
    auto *block = qobject_cast<TvxUnionSubQuery *>(AObj);
    if (!block || !block->RootQuery())
        return nullptr;
    return SQLiteLimitExtender(block->RootQuery()->SubQueryAST());
}

} // namespace

TvxQueryPropsSQLiteForm::TvxQueryPropsSQLiteForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("TvxQueryPropsSQLiteForm"));
    auto *layout = new QVBoxLayout(this);

    gbSelectType = new QGroupBox(QStringLiteral("SELECT"), this);
    auto *selectLayout = new QVBoxLayout(gbSelectType);
    rbNone = new QRadioButton(gbSelectType);
    rbDistinct = new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType);
    rbAll = new QRadioButton(QStringLiteral("ALL"), gbSelectType);
    for (QRadioButton *button : {rbNone, rbDistinct, rbAll})
        selectLayout->addWidget(button);
    rbNone->setChecked(true);
    layout->addWidget(gbSelectType);

    GroupBox4 = new QGroupBox(this);
    auto *limitLayout = new QHBoxLayout(GroupBox4);
    cbLimit = new QCheckBox(QStringLiteral("LIMIT"), GroupBox4);
    // The "0" stays visible when the statement has no limit, since LoadProps fills the edits only
    // if it finds one.
    eLimit = new QLineEdit(QStringLiteral("0"), GroupBox4);
    cbOffset = new QCheckBox(QStringLiteral("OFFSET"), GroupBox4);
    eOffset = new QLineEdit(QStringLiteral("0"), GroupBox4);
    limitLayout->addWidget(cbLimit);
    limitLayout->addWidget(eLimit, 1);
    limitLayout->addWidget(cbOffset);
    limitLayout->addWidget(eOffset, 1);
    layout->addWidget(GroupBox4);
    // The clicked signal fires for the user's clicks but not for setChecked, so code that ticks
    // these boxes has to call the handler itself, as LoadProps does.
    connect(cbLimit, &QCheckBox::clicked, this, [this] { cbLimitClick(); });
    connect(cbOffset, &QCheckBox::clicked, this, [this] { cbOffsetClick(); });

    Buttons = new QDialogButtonBox(this);
    bOk = Buttons->addButton(QDialogButtonBox::Ok);
    bCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    bOk->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addStretch(1);
    layout->addWidget(Buttons);

    Localize();
    // Brings the enabled states in line with the unticked boxes: at first only LIMIT can be
    // ticked, and OFFSET and both edits are disabled.
    cbLimitClick();
}

TvxQueryPropsSQLiteForm::~TvxQueryPropsSQLiteForm() = default;

void TvxQueryPropsSQLiteForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsSQLiteForm", "gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsSQLiteForm", "gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsSQLiteForm", "gbSelectType.rbAll.Caption", "ALL"));
    cbLimit->setText(VXQB_TEXT("TvxQueryPropsSQLiteForm", "GroupBox4.cbLimit.Caption", "LIMIT"));
    cbOffset->setText(VXQB_TEXT("TvxQueryPropsSQLiteForm", "GroupBox4.cbOffset.Caption", "OFFSET"));
}

// OFFSET depends on LIMIT, so this also refreshes the offset edit. Unticking LIMIT disables the
// OFFSET box but leaves its tick, which counts again once LIMIT is back on.
void TvxQueryPropsSQLiteForm::cbLimitClick()
{
    eLimit->setEnabled(cbLimit->isChecked());
    cbOffset->setEnabled(cbLimit->isChecked());
    cbOffsetClick();
}

void TvxQueryPropsSQLiteForm::cbOffsetClick()
{
    eOffset->setEnabled(cbOffset->isChecked() && cbLimit->isChecked());
}

void TvxQueryPropsSQLiteForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr;
    rbNone->setChecked(true);
    if (select && select->SelectMode) {
        // Unlike an exact class test, dynamic_cast also accepts derived classes, so a mode derived
        // from DISTINCT shows as DISTINCT.
        if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(select->SelectMode.get()))
            rbDistinct->setChecked(true);
        else if (dynamic_cast<TSQLSubQuerySelectModeAll *>(select->SelectMode.get()))
            rbAll->setChecked(true);
    }
    TSQLtSubSelectStatementExtender *extender = StatementExtender(obj);
    TSQLLimit *limit = extender ? extender->Limit.get() : nullptr;
    QString offset, count;
    vxLimitTexts(SQLContext(), limit, offset, count);
    cbLimit->setChecked(limit != nullptr);
    // The class of the limit node decides the tick, not the offset text.
    cbOffset->setChecked(dynamic_cast<TSQLOffsetLimit *>(limit) != nullptr);
    if (limit)
        eLimit->setText(count);
    if (limit)
        eOffset->setText(offset);
    // Kept as the reference for later comparisons; both are empty when no limit was loaded.
    fLoadedLimit = limit ? count : QString();
    fLoadedOffset = limit ? offset : QString();
    cbLimitClick();
    adjustSize();
}

// Refuses a bad entry by throwing. Values that are switched off are not tested: the limit counts
// only with LIMIT ticked, the offset only with both boxes ticked.
void TvxQueryPropsSQLiteForm::CheckCanClose()
{
    TvxQBPropertiesForm::CheckCanClose();
    // Text that still equals the loaded text, apart from outer spaces, passes without the number
    // test, so a loaded value that is not a plain number does not block OK.
    auto check = [](const QString &AText, const QString &ALoaded) {
        if (AText.trimmed() != ALoaded.trimmed() && !vxIsLimitNumber(AText))
            throw vxplatform::Exception(
                VXQB_MSG("vxQBQueryPropsLimitNotNumber", "LIMIT and OFFSET take a whole number: \"%s\"")
                    .replace(QStringLiteral("%s"), AText.trimmed()));
    };
    if (cbLimit->isChecked())
        check(eLimit->text(), fLoadedLimit);
    if (cbLimit->isChecked() && cbOffset->isChecked())
        check(eOffset->text(), fLoadedOffset);
}

// Makes the node to store for one edit; the caller owns the result. With "10" loaded, " 10 "
// counts as unchanged and clones the loaded node, while "20" gives a new number node. Changed text
// that is not a limit number gives null.
TSQLExpressionItem *TvxQueryPropsSQLiteForm::ValueFor(const QString &AText, const QString &ALoadedText,
                                                      TSQLExpressionItem *ALoaded)
{
    if (ALoaded && AText.trimmed() == ALoadedText.trimmed())
        return ALoaded->Clone(SQLContext());
    if (!vxIsLimitNumber(AText))
        return nullptr;
    return vxLimitNumber(SQLContext(), AText).release();
}

void TvxQueryPropsSQLiteForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    if (TSQLtSubSelectStatementExtender *extender = StatementExtender(obj)) {
        if (!cbLimit->isChecked()) {
            extender->Limit.Set(TvxOwned<TSQLLimit>()); // OFFSET alone is never kept
        } else {
            TSQLLimit *old = extender->Limit.get();
            auto *oldOffset = dynamic_cast<TSQLOffsetLimit *>(old);
            // Both values are made before the limit node is touched, because they may be cloned
            // from children of the old node, which Set can replace below.
            TvxOwned<TSQLExpressionItem> count(
                ValueFor(eLimit->text(), fLoadedLimit, old ? old->Limit.get() : nullptr));
            TvxOwned<TSQLExpressionItem> offset;
            if (cbOffset->isChecked())
                offset.reset(ValueFor(eOffset->text(), fLoadedOffset, oldOffset ? oldOffset->Offset.get() : nullptr));
            // The old node is reused only if its class fits the boxes. Without OFFSET it must be
            // exactly TSQLLimit: for LIMIT 10 OFFSET 5 with OFFSET unticked, keep is false and a
            // new TSQLLimit receives the 10. With OFFSET ticked, a node of another class gives way
            // to a TSQLLimitOffset. No old node also means a new one.
            const bool keep = cbOffset->isChecked() ? dynamic_cast<TSQLLimitOffset *>(old) != nullptr
                                                    : old && &old->ClassType() == &TSQLLimit::StaticClass();
            if (!keep) {
                if (cbOffset->isChecked())
                    extender->Limit.Set(TSQLLimitOffset::New(SQLContext()));
                else
                    extender->Limit.Set(TSQLLimit::New(SQLContext()));
            }
            // Read again from the extender, since old may have been replaced just above.
            TSQLLimit *limit = extender->Limit.get();
            limit->Limit.Set(std::move(count));
            if (auto *withOffset = dynamic_cast<TSQLOffsetLimit *>(limit))
                withOffset->Offset.Set(std::move(offset));
        }
    }
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    // Saved apart from the limit, so the mode is written even when no extender was found.
    if (TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr) {
        if (rbDistinct->isChecked())
            select->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(SQLContext()));
        else if (rbAll->isChecked())
            select->SelectMode.Set(TSQLSubQuerySelectModeAll::New(SQLContext()));
        else
            select->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
    }
}

void RegisterQueryPropsSQLiteForm()
{
    RegisterPropertiesFormClass<TvxQueryPropsSQLiteForm>();
}
