/*
 * Shows a three-way choice of select mode and writes it back to one SELECT node. Unlike a dialog
 * that looks its node up on each call, it keeps the node found by LoadProps and uses it again in
 * SaveProps, so LoadProps must run first and the node must outlive the dialog's use. LoadProps
 * also records whether the mode was one the buttons cannot show, and SaveProps reads that flag to
 * decide whether Default clears the mode or leaves it alone. Captions and the fixed size are set
 * together in Localize.
 */
#include "builder/vxQueryPropsForm.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/vxASTClauses.h"
#include "core/vxASTStatements.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxQBLocalizerForm.h"

TvxQueryPropsForm::TvxQueryPropsForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("TvxQueryPropsForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pSelectType = new QWidget(this);
    pSelectType->setObjectName(QStringLiteral("pSelectType"));
    auto *selectLayout = new QVBoxLayout(pSelectType);
    const int border = ScaleByDPI(4);
    selectLayout->setContentsMargins(border, border, border, border);
    gbSelectType = new QGroupBox(QStringLiteral("SELECT"), pSelectType);
    gbSelectType->setObjectName(QStringLiteral("gbSelectType"));
    auto *typeLayout = new QVBoxLayout(gbSelectType);
    typeLayout->setSpacing(2);
    rbNone = new QRadioButton(gbSelectType);
    rbNone->setObjectName(QStringLiteral("rbNone"));
    rbDistinct = new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType);
    rbDistinct->setObjectName(QStringLiteral("rbDistinct"));
    rbAll = new QRadioButton(QStringLiteral("ALL"), gbSelectType);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    for (QRadioButton *button : {rbNone, rbDistinct, rbAll})
        typeLayout->addWidget(button);
    rbNone->setChecked(true);
    selectLayout->addWidget(gbSelectType);
    layout->addWidget(pSelectType);

    // The base class builds the button row and returns its panel and both buttons; Localize uses
    // all three, so this has to come before it.
    const TButtonRow row = AddButtonRow(layout);
    pButtons = row.Panel;
    bOk = row.Ok;
    bCancel = row.Cancel;

    Localizer = new TvxQBLocalizerForm(this);
    // The handler is attached before Loaded is called, and it runs Localize again whenever the
    // localizer fires it.
    Localizer->OnLocalize = [this](QObject *) {
        Localize();
    };
    Localizer->Loaded();
    Localize();
}

void TvxQueryPropsForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    // The select-type panel and the buttons, as designed or as the font needs.
    const int height = std::max(ScaleByDPI(97), pSelectType->layout()->minimumSize().height()) +
                       std::max(ScaleByDPI(34), pButtons->layout()->minimumSize().height());
    // Each size is the larger of the scaled design value and what the layout needs. Where
    // ScaleByDPI returns its argument unchanged and the layouts need less, the dialog is 352 wide
    // and 97 + 34 = 131 high.
    setFixedSize(std::max(ScaleByDPI(352), layout()->minimumSize().width()), height);
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsForm", "pSelectType.gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsForm", "pSelectType.gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsForm", "pSelectType.gbSelectType.rbAll.Caption", "ALL"));
}

void TvxQueryPropsForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    usq = qobject_cast<TvxUnionSubQuery *>(Obj());
    // The dialog works only on a union member, and the next line uses the pointer without a test.
    // The SELECT node itself may be null, which leaves Default checked.
    VX_ASSERT(usq != nullptr);
    q = usq->UnionSubQueryAST();
    TSQLSubQuerySelectMode *mode = q ? q->SelectMode.get() : nullptr;
    // Cleared on each load, so a flag from an earlier object cannot carry over.
    fOtherMode = false;
    if (dynamic_cast<TSQLSubQuerySelectModeAll *>(mode))
        rbAll->setChecked(true);
    else if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(mode))
        rbDistinct->setChecked(true);
    else {
        // A null mode is a true Default and leaves the flag false; a DISTINCTROW node matches
        // neither cast and sets it.
        fOtherMode = mode != nullptr;
        rbNone->setChecked(true);
    }
}

// Without a SELECT node there is nothing to write to, so the choice is dropped after the base
// class has saved its part.
void TvxQueryPropsForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    if (!q)
        return;
    TvxBaseSQLContext *context = SQLContext();
    TSQLSubQuerySelectMode *mode = q->SelectMode.get();
    if (rbDistinct->isChecked()) {
        // A DISTINCT that stays DISTINCT keeps what it holds (an ON list).
        if (!dynamic_cast<TSQLSubQuerySelectModeDistinct *>(mode))
            q->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(context));
    } else if (rbAll->isChecked()) {
        // ALL replaces whatever mode was there, including one the dialog could not show.
        q->SelectMode.Set(TSQLSubQuerySelectModeAll::New(context));
    } else if (!fOtherMode) {
        // "Default" chosen over a mode of another dialect keeps that mode.
        q->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
    }
}

void RegisterQueryPropsForm()
{
    RegisterPropertiesFormClass<TvxQueryPropsForm>();
}
