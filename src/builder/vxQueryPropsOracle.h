#pragma once
// The query-properties dialog of the Oracle dialect: the select mode of a
// query block (default, DISTINCT, ALL or UNIQUE). The Oracle provider names
// it for a union member (GetEditPropsFormClass); it edits the block in place
// on OK. A mode the dialect does not write (DISTINCTROW) opens as Default.

#include "widgets/vxQBPropertiesForm.h"

class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TvxQueryPropsOracleForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsOracleForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsOracleForm() override;

    void LoadProps() override;
    void SaveProps() override;

    QGroupBox *gbSelectType;
    QRadioButton *rbNone;
    QRadioButton *rbDistinct;
    QRadioButton *rbAll;
    QRadioButton *rbUnique;
    QDialogButtonBox *Buttons;
    QPushButton *bOk;
    QPushButton *bCancel;

private:
    void Localize();
};

// Registers the dialog under its class name (idempotent).
void RegisterQueryPropsOracleForm();
