#pragma once
// The query-properties dialog of the InterBase dialect: the select mode of a
// query block (default, DISTINCT or ALL) and the ROWS clause of the whole
// statement the block belongs to, in its row-range form (ROWS m [TO n]) or
// its percentage form (ROWS p [BY s] PERCENT), either with WITH TIES. The
// InterBase provider names it for a union member (GetEditPropsFormClass); it
// edits the block and the statement's extender in place on OK. Every block
// of one query edits that query's one ROWS clause.
//
// A statement without the InterBase statement extender (a sub-query's) has
// no ROWS clause: the ROWS controls are then disabled and nothing of them is
// read or written. The values take a whole number, a parameter or an
// expression (saved in brackets).

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TIBSQLSelectStatementExtender;

class TvxQueryPropsIbForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsIbForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsIbForm() override;

    void LoadProps() override;
    void CheckCanClose() override;
    void SaveProps() override;

    // The enabled states that follow the check boxes and the two forms.
    void checkRowsClick();

    QGroupBox *gbSelectType;
    QRadioButton *rbNone;
    QRadioButton *rbDistinct;
    QRadioButton *rbAll;
    QGroupBox *GroupBox1;
    QCheckBox *checkRows;
    QRadioButton *radioRows;
    QLineEdit *editRows;
    QCheckBox *checkTo;
    QLineEdit *editTo;
    QRadioButton *radioPercent;
    QLineEdit *editPercent;
    QCheckBox *checkBy;
    QLineEdit *editBy;
    QCheckBox *checkWithTies;
    QDialogButtonBox *Buttons;
    QPushButton *bOk;
    QPushButton *bCancel;

private:
    void Localize();
    TIBSQLSelectStatementExtender *StatementExtender() const;
};

// Registers the dialog under its class name (idempotent).
void RegisterQueryPropsIbForm();
