#pragma once
// The query-properties dialog of the PostgreSQL dialect: the select type
// (plain, DISTINCT or ALL) and SELECT ... INTO [TEMPORARY] TABLE of one SELECT
// of the visual query, and LIMIT and OFFSET of the query it belongs to (all
// members of a union share them). It writes straight into the SELECT node
// and the dialect's extenders when OK closes it.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TvxQBLocalizerForm;
class TvxUnionSubQuery;
class TvxSubQuery;
class TSQLSubQuerySelectExpression;
class TSQLSubSelectStatement;
class TPgSQLSubQuerySelectExpressionExtender;
class TPgSQLSubSelectStatementExtender;

class TvxQueryPropsPgForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    explicit TvxQueryPropsPgForm(QWidget *AParent = nullptr);

    void LoadProps() override;
    void SaveProps() override;
    // Refuses a LIMIT or OFFSET that is no whole number and an INTO table
    // name that does not read as an object name.
    void CheckCanClose() override;

    // The controls, by their names.
    QWidget *pSelectType = nullptr;
    QGroupBox *gbSelectType = nullptr;
    QRadioButton *rbNone = nullptr;
    QRadioButton *rbDistinct = nullptr;
    QRadioButton *rbAll = nullptr;
    QWidget *pTop = nullptr;
    QCheckBox *cbLimit = nullptr;
    QLineEdit *eLimit = nullptr;
    QCheckBox *cbOffset = nullptr;
    QLineEdit *eOffset = nullptr;
    QWidget *pInto = nullptr;
    QCheckBox *checkIntoClause = nullptr;
    QCheckBox *checkTemporary = nullptr;
    QLabel *lblTable = nullptr;
    QLineEdit *editTableName = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

    void cbLimitClick();
    void cbOffsetClick();
    void checkIntoClauseClick();

private:
    void LocalizerLocalize();

    TvxQBLocalizerForm *Localizer = nullptr;
    TvxUnionSubQuery *usq = nullptr;
    TSQLSubQuerySelectExpression *_usq = nullptr;
    TPgSQLSubQuerySelectExpressionExtender *usqe = nullptr;
    TvxSubQuery *sq = nullptr;
    TSQLSubSelectStatement *_sq = nullptr;
    TPgSQLSubSelectStatementExtender *e = nullptr;
};

// Registers the dialog under its class name (the name the PostgreSQL
// provider gives for a union member).
void RegisterQueryPropsPgForm();
