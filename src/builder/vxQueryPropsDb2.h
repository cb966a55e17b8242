#pragma once
// The query-properties dialog of the DB2 dialect: the select mode of a query
// block (default, DISTINCT or ALL) and its FETCH FIRST n ROWS ONLY clause.
// The DB2 provider names it for a union member (GetEditPropsFormClass); it
// edits the block in place on OK. The row count is a whole number.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TvxQueryPropsDb2Form : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsDb2Form(QWidget *AParent = nullptr);
    ~TvxQueryPropsDb2Form() override;

    void LoadProps() override;
    void CheckCanClose() override;
    void SaveProps() override;

    // The edit box follows the check box.
    void cbFirstClick();

    QGroupBox *gbSelectType;
    QRadioButton *rbNone;
    QRadioButton *rbDistinct;
    QRadioButton *rbAll;
    QGroupBox *GroupBox1;
    QCheckBox *cbFirst;
    QLineEdit *eFirst;
    QDialogButtonBox *Buttons;
    QPushButton *bOk;
    QPushButton *bCancel;

private:
    void Localize();
};

// Registers the dialog under its class name (idempotent).
void RegisterQueryPropsDb2Form();
