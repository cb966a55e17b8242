/*
 * Builds the DB2 dialog in code and moves two settings of one query block, its select mode and its
 * row limit, between the syntax tree and the widgets. LoadProps reads the tree, CheckCanClose
 * rejects a bad count by throwing, and SaveProps writes the tree. Loading and saving each look the
 * block up again from obj, so no node pointer is held while the dialog is open. SaveProps does not
 * test the count itself and relies on CheckCanClose having run first.
 */
#include "builder/vxQueryPropsDb2.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxLimitClauses.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

TvxQueryPropsDb2Form::TvxQueryPropsDb2Form(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("vxQueryPropsDb2Form"));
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

    GroupBox1 = new QGroupBox(this);
    auto *firstLayout = new QHBoxLayout(GroupBox1);
    cbFirst = new QCheckBox(QStringLiteral("FETCH FIRST"), GroupBox1);
    eFirst = new QLineEdit(QStringLiteral("0"), GroupBox1);
    firstLayout->addWidget(cbFirst);
    firstLayout->addWidget(eFirst, 1);
    layout->addWidget(GroupBox1);
    // The clicked signal comes from the user and not from setChecked, so LoadProps has to call
    // cbFirstClick itself after it sets the box.
    connect(cbFirst, &QCheckBox::clicked, this, [this] { cbFirstClick(); });

    Buttons = new QDialogButtonBox(this);
    bOk = Buttons->addButton(QDialogButtonBox::Ok);
    bCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    bOk->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addStretch(1);
    layout->addWidget(Buttons);

    Localize();
    // The box starts unticked, so this first call greys the edit box before anything is loaded.
    cbFirstClick();
}

TvxQueryPropsDb2Form::~TvxQueryPropsDb2Form() = default;

void TvxQueryPropsDb2Form::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsDb2Form", "gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsDb2Form", "gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsDb2Form", "gbSelectType.rbAll.Caption", "ALL"));
    cbFirst->setText(VXQB_TEXT("TvxQueryPropsDb2Form", "GroupBox1.cbFirst.Caption", "FETCH FIRST"));
}

void TvxQueryPropsDb2Form::cbFirstClick()
{
    eFirst->setEnabled(cbFirst->isChecked());
}

void TvxQueryPropsDb2Form::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr;
    // Default is the fallback for a missing block or a null mode. Radio buttons under one parent
    // exclude each other, so checking another one below unticks this one.
    rbNone->setChecked(true);
    if (select && select->SelectMode) {
        if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(select->SelectMode.get()))
            rbDistinct->setChecked(true);
        else if (dynamic_cast<TSQLSubQuerySelectModeAll *>(select->SelectMode.get()))
            rbAll->setChecked(true);
    }
    TSQLFetchFirstClause *fetch = select ? select->FetchFirst.get() : nullptr;
    cbFirst->setChecked(fetch != nullptr);
    // Without a clause the edit box keeps the text it has, which on a fresh dialog is the 0 from
    // the constructor.
    if (fetch) {
        // FETCH FIRST ROW ONLY is one row.
        eFirst->setText(fetch->Count ? fetch->Count->SimpleSQL(SQLContext()->SQLBuilderExpression()).trimmed()
                                     : QStringLiteral("1"));
    }
    cbFirstClick();
    adjustSize();
}

// The count is tested only while the box is ticked, so leftover text in a greyed edit box cannot
// block OK. When the test fails, the exception text quotes what was typed, trimmed.
void TvxQueryPropsDb2Form::CheckCanClose()
{
    TvxQBPropertiesForm::CheckCanClose();
    if (cbFirst->isChecked() && !vxIsLimitNumber(eFirst->text()))
        throw vxplatform::Exception(
            VXQB_MSG("vxQBQueryPropsRowCountInvalid", "'%s' is not a valid whole number of rows")
                .replace(QStringLiteral("%s"), eFirst->text().trimmed()));
}

void TvxQueryPropsDb2Form::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr;
    if (!select)
        return;
    if (cbFirst->isChecked()) {
        // An existing clause node is reused and just its count is replaced; a new node is made
        // only when the block had none.
        if (!select->FetchFirst)
            select->FetchFirst.Set(TSQLFetchFirstClause::New(SQLContext()));
        select->FetchFirst->Count.Set(vxLimitNumber(SQLContext(), eFirst->text()));
    } else {
        // An unticked box removes the whole clause, count included.
        select->FetchFirst.Set(static_cast<TSQLFetchFirstClause *>(nullptr));
    }
    // Default is stored as a null mode rather than as a node, which LoadProps reads back as
    // Default.
    if (rbDistinct->isChecked())
        select->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(SQLContext()));
    else if (rbAll->isChecked())
        select->SelectMode.Set(TSQLSubQuerySelectModeAll::New(SQLContext()));
    else
        select->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
}

void RegisterQueryPropsDb2Form()
{
    RegisterPropertiesFormClass<TvxQueryPropsDb2Form>();
}
