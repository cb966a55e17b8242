#pragma once
// "Query Properties" of one SELECT of a query (a union member) in the MS
// Access dialect: the select mode (default, DISTINCT, DISTINCTROW, ALL), TOP n
// with or without PERCENT, and the INTO target (hidden while the provider
// denies INTO). The Access provider names it (GetEditPropsFormClass); the
// builder opens it through the property-dialog base (LoadProps, modal
// display, CheckCanClose on OK, SaveProps). It writes straight into the union
// member's SELECT node and the node's Access extender.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TvxUnionSubQuery;
class TSQLSubQuerySelectExpression;
class TAccessSubQuerySelectExpressionExtender;

class TvxQueryPropsAccessForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsAccessForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsAccessForm() override;

    void LoadProps() override;
    void SaveProps() override;
    // A TOP text that is no expression keeps the dialog open (a TOP without
    // a count would print as TOP alone).
    void CheckCanClose() override;

    // Texts that follow the current language.
    void Localize();
    void LocalizerLocalize(QObject *ASender);
    // eTop and cbTopPercent follow cbTop; eInto follows cbInto.
    void cbTopClick();
    void cbIntoClick();

    QWidget *pSelectType, *pTop, *pInto, *pButtons;
    QGroupBox *gbSelectType;
    QRadioButton *rbNone, *rbDistinct, *rbDistinctRow, *rbAll;
    QGroupBox *Bevel1;
    QCheckBox *cbTop;
    QLineEdit *eTop;
    QCheckBox *cbTopPercent;
    QGroupBox *Bevel3;
    QCheckBox *cbInto;
    QLineEdit *eInto;
    QPushButton *bOk, *bCancel;

private:
    TvxUnionSubQuery *usq = nullptr;
    TSQLSubQuerySelectExpression *q = nullptr;
    TAccessSubQuerySelectExpressionExtender *e = nullptr;
};

// Registers the dialog under its class name (CreatePropertiesForm).
void RegisterQueryPropsAccessForm();
