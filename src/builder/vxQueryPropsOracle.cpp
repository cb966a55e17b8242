/*
 * Builds a small dialog that shows and changes the select mode of one query block. The constructor
 * creates the widgets and then calls Localize to caption them. LoadProps turns the class of the
 * block's SelectMode node into a ticked radio button, and SaveProps turns the ticked button back
 * into a new node, or into none for Default. Both reach the SELECT node through obj, which must be
 * a TvxUnionSubQuery; for anything else they leave the query alone.
 */
#include "builder/vxQueryPropsOracle.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/vxASTClauses.h"
#include "core/vxASTStatements.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "model/vxUnionSubQuery.h"

TvxQueryPropsOracleForm::TvxQueryPropsOracleForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("TvxQueryPropsOracleForm"));
    auto *layout = new QVBoxLayout(this);

    gbSelectType = new QGroupBox(QStringLiteral("SELECT"), this);
    auto *selectLayout = new QVBoxLayout(gbSelectType);
    // The buttons share gbSelectType as parent, and Qt makes radio buttons with one parent
    // exclusive, so ticking one clears the others. This one has no text until Localize runs.
    rbNone = new QRadioButton(gbSelectType);
    rbDistinct = new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType);
    rbAll = new QRadioButton(QStringLiteral("ALL"), gbSelectType);
    rbUnique = new QRadioButton(QStringLiteral("UNIQUE"), gbSelectType);
    for (QRadioButton *button : {rbNone, rbDistinct, rbAll, rbUnique})
        selectLayout->addWidget(button);
    rbNone->setChecked(true);
    layout->addWidget(gbSelectType);

    Buttons = new QDialogButtonBox(this);
    bOk = Buttons->addButton(QDialogButtonBox::Ok);
    bCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    bOk->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addStretch(1);
    layout->addWidget(Buttons);

    // Has to come last, because Localize writes to widgets created above.
    Localize();
}

// The widgets belong to the dialog through their Qt parents and are deleted with it.
TvxQueryPropsOracleForm::~TvxQueryPropsOracleForm() = default;

void TvxQueryPropsOracleForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsOracleForm", "gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsOracleForm", "gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsOracleForm", "gbSelectType.rbAll.Caption", "ALL"));
    rbUnique->setText(VXQB_TEXT("TvxQueryPropsOracleForm", "gbSelectType.rbUnique.Caption", "UNIQUE"));
}

void TvxQueryPropsOracleForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr;
    // Default is ticked first, so it stays when there is no mode or when no class below matches.
    rbNone->setChecked(true);
    if (select && select->SelectMode) {
        TSQLSubQuerySelectMode *mode = select->SelectMode.get();
        // DISTINCTROW derives from DISTINCT: the exact class decides.
        if (&mode->ClassType() == &TSQLSubQuerySelectModeDistinct::StaticClass())
            rbDistinct->setChecked(true);
        else if (&mode->ClassType() == &TSQLSubQuerySelectModeAll::StaticClass())
            rbAll->setChecked(true);
        else if (&mode->ClassType() == &TSQLSubQuerySelectModeUnique::StaticClass())
            rbUnique->setChecked(true);
    }
    adjustSize();
}

void TvxQueryPropsOracleForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr;
    if (!select)
        return;
    // A ticked mode always gets a fresh node made in SQLContext(), even if the mode did not
    // change. Default has no node of its own: it is stored as a null SelectMode.
    if (rbDistinct->isChecked())
        select->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(SQLContext()));
    else if (rbAll->isChecked())
        select->SelectMode.Set(TSQLSubQuerySelectModeAll::New(SQLContext()));
    else if (rbUnique->isChecked())
        select->SelectMode.Set(TSQLSubQuerySelectModeUnique::New(SQLContext()));
    else
        select->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
}

void RegisterQueryPropsOracleForm()
{
    RegisterPropertiesFormClass<TvxQueryPropsOracleForm>();
}
