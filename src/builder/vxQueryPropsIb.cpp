/*
 * Edits two things of different scope: the select mode of one query block, and the ROWS clause of
 * the whole statement that the block belongs to. The clause is reached through the block's root
 * query, so opening the dialog on another member of the same statement shows and changes the same
 * clause. It has two forms, a row count with an optional TO and a percentage with an optional BY,
 * which share the same fields in the tree and differ by a flag. Checking and saving read only the
 * chosen form, and convert the texts with the function shared with the Firebird dialog.
 */
#include "builder/vxQueryPropsIb.h"

#include "builder/vxQueryPropsFb.h"
#include "core/vxASTClauses.h"
#include "core/vxASTStatements.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/interbase/IBNodes.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

TvxQueryPropsIbForm::TvxQueryPropsIbForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("vxQueryPropsIbForm"));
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
    auto *grid = new QGridLayout(GroupBox1);
    checkRows = new QCheckBox(QStringLiteral("ROWS"), GroupBox1);
    radioRows = new QRadioButton(QStringLiteral("ROWS"), GroupBox1);
    editRows = new QLineEdit(QStringLiteral("0"), GroupBox1);
    checkTo = new QCheckBox(QStringLiteral("TO"), GroupBox1);
    editTo = new QLineEdit(QStringLiteral("0"), GroupBox1);
    radioPercent = new QRadioButton(QStringLiteral("PERCENT"), GroupBox1);
    editPercent = new QLineEdit(QStringLiteral("0"), GroupBox1);
    checkBy = new QCheckBox(QStringLiteral("BY"), GroupBox1);
    editBy = new QLineEdit(QStringLiteral("0"), GroupBox1);
    checkWithTies = new QCheckBox(QStringLiteral("WITH TIES"), GroupBox1);
    // The two forms are a group of their own, apart from the select mode.
    auto *forms = new QButtonGroup(this);
    forms->addButton(radioRows);
    forms->addButton(radioPercent);
    radioRows->setChecked(true);
    // The master check box has the top row to itself; below it each form takes one row, with its
    // main value on the left and its optional second value on the right.
    grid->addWidget(checkRows, 0, 0);
    grid->addWidget(radioRows, 1, 0);
    grid->addWidget(editRows, 1, 1);
    grid->addWidget(checkTo, 1, 2);
    grid->addWidget(editTo, 1, 3);
    grid->addWidget(radioPercent, 2, 0);
    grid->addWidget(editPercent, 2, 1);
    grid->addWidget(checkBy, 2, 2);
    grid->addWidget(editBy, 2, 3);
    grid->addWidget(checkWithTies, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(GroupBox1);
    // The list type is spelled out because check boxes and radio buttons have different pointer
    // types and need their common base. WITH TIES is left out, as no other widget's state depends
    // on it.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{checkRows, checkTo, radioRows,
                                                                          radioPercent, checkBy})
        connect(button, &QAbstractButton::clicked, this, [this] { checkRowsClick(); });

    Buttons = new QDialogButtonBox(this);
    bOk = Buttons->addButton(QDialogButtonBox::Ok);
    bCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    bOk->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addStretch(1);
    layout->addWidget(Buttons);

    Localize();
    // ROWS starts unticked, so this call greys both forms before anything is loaded.
    checkRowsClick();
}

TvxQueryPropsIbForm::~TvxQueryPropsIbForm() = default;

void TvxQueryPropsIbForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsIbForm", "gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsIbForm", "gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsIbForm", "gbSelectType.rbAll.Caption", "ALL"));
    checkRows->setText(VXQB_TEXT("TvxQueryPropsIbForm", "GroupBox1.checkRows.Caption", "ROWS"));
    radioRows->setText(VXQB_TEXT("TvxQueryPropsIbForm", "GroupBox1.radioRows.Caption", "ROWS"));
    checkTo->setText(VXQB_TEXT("TvxQueryPropsIbForm", "GroupBox1.checkTo.Caption", "TO"));
    radioPercent->setText(VXQB_TEXT("TvxQueryPropsIbForm", "GroupBox1.radioPercent.Caption", "PERCENT"));
    checkBy->setText(VXQB_TEXT("TvxQueryPropsIbForm", "GroupBox1.checkBy.Caption", "BY"));
    checkWithTies->setText(VXQB_TEXT("TvxQueryPropsIbForm", "GroupBox1.checkWithTies.Caption", "WITH TIES"));
}

// Goes up from the block to its root query and takes the extender of that query's statement node.
// Null means that there is no place to keep a ROWS clause; LoadProps then greys the ROWS box, and
// the check and the save skip the clause.
TIBSQLSelectStatementExtender *TvxQueryPropsIbForm::StatementExtender() const
{
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    if (!block || !block->RootQuery())
        return nullptr;
    return IBExtender<TIBSQLSelectStatementExtender>(block->RootQuery()->SubQueryAST());
}

// Works from the outside in, and the order matters because later lines read enabled states that
// earlier lines have just set. With ROWS, PERCENT and BY ticked, both percent edits and the BY box
// are enabled, while the count edit, the TO box and its edit are greyed. Ticks are left alone, so
// switching forms back and forth loses no input.
void TvxQueryPropsIbForm::checkRowsClick()
{
    // The box is greyed when the statement has no extender, so its enabled state has to count as
    // well as its tick.
    const bool rows = checkRows->isChecked() && checkRows->isEnabled();
    radioRows->setEnabled(rows);
    radioPercent->setEnabled(rows);
    checkWithTies->setEnabled(rows);
    editRows->setEnabled(rows && radioRows->isChecked());
    checkTo->setEnabled(editRows->isEnabled());
    editTo->setEnabled(checkTo->isEnabled() && checkTo->isChecked());
    editPercent->setEnabled(rows && radioPercent->isChecked());
    checkBy->setEnabled(editPercent->isEnabled());
    editBy->setEnabled(checkBy->isEnabled() && checkBy->isChecked());
}

void TvxQueryPropsIbForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    auto *block = qobject_cast<TvxUnionSubQuery *>(obj);
    TSQLSubQuerySelectExpression *select = block ? block->UnionSubQueryAST() : nullptr;
    // Checked first so that a missing block or an empty mode ends up as Default; the casts below
    // move the choice when they match.
    rbNone->setChecked(true);
    if (select && select->SelectMode) {
        if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(select->SelectMode.get()))
            rbDistinct->setChecked(true);
        else if (dynamic_cast<TSQLSubQuerySelectModeAll *>(select->SelectMode.get()))
            rbAll->setChecked(true);
    }
    TIBSQLSelectStatementExtender *extender = StatementExtender();
    checkRows->setEnabled(extender != nullptr);
    TSQLSubQueryRowsClause *rows = extender ? extender->Rows.get() : nullptr;
    checkRows->setChecked(rows != nullptr);
    if (rows) {
        TSQLBuilder *builder = SQLContext()->SQLBuilderExpression();
        // The two texts are made once and then go to whichever form is active. For ROWS 5 TO 10
        // the count is 5 and the second value is 10.
        const QString count = rows->Count ? rows->Count->SimpleSQL(builder) : QString();
        const QString second = rows->ToBy ? rows->ToBy->SimpleSQL(builder) : QString();
        // The flag alone tells how ToBy is to be read: as BY for a percentage, as TO for a row
        // count.
        if (rows->Percent) {
            radioPercent->setChecked(true);
            // A clause that holds no count is shown as 100 percent here, or as 1 row in the other
            // form. Saving then writes the shown number as an explicit count.
            editPercent->setText(rows->Count ? count : QStringLiteral("100"));
            checkBy->setChecked(rows->ToBy != nullptr);
            editBy->setText(second);
        } else {
            radioRows->setChecked(true);
            editRows->setText(rows->Count ? count : QStringLiteral("1"));
            checkTo->setChecked(rows->ToBy != nullptr);
            editTo->setText(second);
        }
        checkWithTies->setChecked(rows->WithTies);
    }
    // Needed after the ticks are set from code, since setChecked emits no clicked signal and the
    // edits would keep their old enabled states.
    checkRowsClick();
    adjustSize();
}

void TvxQueryPropsIbForm::CheckCanClose()
{
    TvxQBPropertiesForm::CheckCanClose();
    // Nothing typed here will be saved in these two cases, so bad leftover text must not keep the
    // dialog open.
    if (!checkRows->isChecked() || !StatementExtender())
        return;
    auto check = [this](QLineEdit *AEdit) {
        std::unique_ptr<TSQLExpressionItem> value(vxRowValueFromText(SQLContext(), AEdit->text()));
        if (!value)
            throw vxplatform::Exception(
                VXQB_MSG("vxQBQueryPropsRowValueInvalid",
                         "A number of rows must be a whole number, a parameter or an expression: \"%s\"")
                    .replace(QStringLiteral("%s"), AEdit->text().trimmed()));
    };
    // Only the chosen form is tested, and its second value only when ticked. A bad text left in
    // the other form is ignored, just as SaveProps ignores it.
    if (radioPercent->isChecked()) {
        check(editPercent);
        if (checkBy->isChecked())
            check(editBy);
    } else {
        check(editRows);
        if (checkTo->isChecked())
            check(editTo);
    }
}

void TvxQueryPropsIbForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    if (TIBSQLSelectStatementExtender *extender = StatementExtender()) {
        if (!checkRows->isChecked()) {
            // Unticking ROWS removes the clause from the whole statement, with its second value
            // and its WITH TIES flag.
            extender->Rows.Set(static_cast<TSQLSubQueryRowsClause *>(nullptr));
        } else {
            if (!extender->Rows)
                extender->Rows.Set(TSQLSubQueryRowsClause::New(SQLContext()));
            // Fetched after the step above, because the clause may have been created only there.
            TSQLSubQueryRowsClause *rows = extender->Rows.get();
            const bool percent = radioPercent->isChecked();
            rows->Percent = percent;
            // The old count is replaced whichever form is chosen, so a change from rows to percent
            // leaves no row count behind.
            rows->Count.Set(vxRowValueFromText(SQLContext(), percent ? editPercent->text() : editRows->text()));
            QCheckBox *second = percent ? checkBy : checkTo;
            QLineEdit *secondEdit = percent ? editBy : editTo;
            // The second value comes from the same form as the count. If its box is unticked, null
            // is stored and an earlier TO or BY disappears. For example, PERCENT 50 with BY
            // unticked saves Percent true, a count of 50 and no ToBy.
            rows->ToBy.Set(second->isChecked() ? vxRowValueFromText(SQLContext(), secondEdit->text()) : nullptr);
            rows->WithTies = checkWithTies->isChecked();
        }
    }
    // The mode belongs to the block and not to the statement, so it is saved even when there is no
    // extender and the ROWS part was skipped.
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

// Makes the dialog known by its class name, so it can be created without the caller including this
// class.
void RegisterQueryPropsIbForm()
{
    RegisterPropertiesFormClass<TvxQueryPropsIbForm>();
}
