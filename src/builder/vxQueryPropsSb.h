#pragma once
// "Query Properties" of one SELECT of a query (a union member) in the Sybase
// dialect: the select mode (default, DISTINCT, ALL) and the row-limiting
// prefix: all records, FIRST, or TOP n with an optional START AT m. The Sybase
// provider names it (GetEditPropsFormClass); the builder opens it through the
// property-dialog base (LoadProps, modal display, CheckCanClose on OK,
// SaveProps). It writes straight into the union member's SELECT node and the
// node's Sybase extender.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TvxUnionSubQuery;
class TSQLSubQuerySelectExpression;
class TSybaseSubQuerySelectExpressionExtender;

class TvxQueryPropsSbForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsSbForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsSbForm() override;

    void LoadProps() override;
    void SaveProps() override;
    // A TOP text that is no expression, or a START AT text that is no whole
    // number (while START AT is checked), keeps the dialog open.
    void CheckCanClose() override;

    // Texts that follow the current language.
    void Localize();
    void LocalizerLocalize(QObject *ASender);
    // The enabled states that follow TOP and START AT.
    void rbTopClick();

    QWidget *pSelectType, *pTop, *pButtons;
    QGroupBox *gbSelectType;
    QRadioButton *rbNone, *rbDistinct, *rbAll;
    QGroupBox *GroupBox1;
    QRadioButton *rbAllRecords, *rbFirst, *rbTop;
    QLineEdit *eTop;
    QCheckBox *cbStartingAt;
    QLineEdit *eStartingAt;
    QPushButton *bOk, *bCancel;

private:
    TvxUnionSubQuery *usq = nullptr;
    TSQLSubQuerySelectExpression *q = nullptr;
    TSybaseSubQuerySelectExpressionExtender *e = nullptr;
};

// Registers the dialog under its class name (CreatePropertiesForm).
void RegisterQueryPropsSbForm();
