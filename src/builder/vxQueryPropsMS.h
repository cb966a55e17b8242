#pragma once
// "Query Properties" of one SELECT of a query (a union member) in the
// Transact-SQL dialects: the select mode (default, DISTINCT, ALL), TOP n with
// PERCENT and WITH TIES, SELECT ... INTO and GROUP BY ALL with WITH CUBE or
// WITH ROLLUP. The provider names it (GetEditPropsFormClass); the builder
// opens it through the property-dialog base (Edit: LoadProps, modal display,
// CheckCanClose on OK, SaveProps). It writes straight into the union member's
// SELECT node and its dialect extenders.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TvxUnionSubQuery;
class TSQLSubQuerySelectExpression;
class TMSSQLSubQuerySelectExpressionExtender;
class TMSSQLGroupByListExtender;

class TvxQueryPropsMSForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsMSForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsMSForm() override;

    void LoadProps() override;
    void SaveProps() override;
    // A TOP text or an INTO name that does not parse keeps the dialog open.
    void CheckCanClose() override;

    // Texts that follow the current language.
    void Localize();
    void LocalizerLocalize(QObject *ASender);

    QWidget *pSelectType, *pTop, *pInto, *pGrpoupBy, *pButtons;
    QGroupBox *gbSelectType;
    QRadioButton *rbNone, *rbDistinct, *rbAll;
    QCheckBox *cbTop, *cbTopPercent, *cbTopWithTies;
    QLineEdit *eTop;
    QCheckBox *cbInto;
    QLineEdit *eInto;
    QLabel *lGroupBy;
    QCheckBox *cbGroupByAll;
    QComboBox *cbGroupByWith;
    QPushButton *bOk, *bCancel;

private:
    void cbTopClick();
    void cbIntoClick();

    TvxUnionSubQuery *usq = nullptr;
    TSQLSubQuerySelectExpression *q = nullptr;
    TMSSQLSubQuerySelectExpressionExtender *e = nullptr;
    TMSSQLGroupByListExtender *g = nullptr;
};

// Registers the dialog under its class name (CreatePropertiesForm).
void RegisterQueryPropsMSForm();
