#pragma once
// The query-properties dialog of the Firebird dialect: the select mode of a
// query block (default, DISTINCT or ALL) and its FIRST n [SKIP m] clause; SKIP
// goes only with FIRST. The Firebird provider names it for a union member
// (GetEditPropsFormClass); it edits the block and the block's extender in
// place on OK.
//
// FIRST and SKIP take a whole number, a parameter or an expression; an
// expression is saved in brackets, the only way the server reads one there.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSQLExpressionItem;
class TvxBaseSQLContext;

class TvxQueryPropsFbForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsFbForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsFbForm() override;

    void LoadProps() override;
    void CheckCanClose() override;
    void SaveProps() override;

    // The enabled states that follow the two check boxes.
    void cbFirstClick();

    QGroupBox *gbSelectType;
    QRadioButton *rbNone;
    QRadioButton *rbDistinct;
    QRadioButton *rbAll;
    QGroupBox *GroupBox1;
    QCheckBox *cbFirst;
    QLineEdit *eFirst;
    QCheckBox *cbSkip;
    QLineEdit *eSkip;
    QDialogButtonBox *Buttons;
    QPushButton *bOk;
    QPushButton *bCancel;

private:
    void Localize();
};

// The value of a row count or offset typed in a dialog: a whole number, or
// the expression the text parses to (in brackets unless it is a number, a
// parameter or already bracketed); nil when the text is no expression.
TSQLExpressionItem *vxRowValueFromText(TvxBaseSQLContext *ASQLContext, const QString &AText);

// Registers the dialog under its class name (idempotent).
void RegisterQueryPropsFbForm();
