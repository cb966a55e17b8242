#pragma once
// The query properties dialog of the dialects without one of their own: the
// select mode of one SELECT of the visual query (default, DISTINCT or ALL).
// The SQL-92 and universal providers name it for a union member
// (GetEditPropsFormClass); the builder opens it from the member's menu.
//
// A mode the dialog does not offer (DISTINCTROW, UNIQUE of other dialects)
// opens as "Default" and is kept when the user leaves "Default" chosen.

#include "widgets/vxQBPropertiesForm.h"

class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;
class TSQLSubQuerySelectExpression;
class TvxQBLocalizerForm;
class TvxUnionSubQuery;

class TvxQueryPropsForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsForm(QWidget *AParent = nullptr);

    void LoadProps() override;
    void SaveProps() override;

    QWidget *pSelectType = nullptr;
    QGroupBox *gbSelectType = nullptr;
    QRadioButton *rbNone = nullptr;
    QRadioButton *rbDistinct = nullptr;
    QRadioButton *rbAll = nullptr;
    QWidget *pButtons = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

private:
    void Localize();

    TvxQBLocalizerForm *Localizer = nullptr;
    TvxUnionSubQuery *usq = nullptr;
    TSQLSubQuerySelectExpression *q = nullptr;
    // The mode as loaded was one the dialog does not offer.
    bool fOtherMode = false;
};

// Registers the dialog under its class name (idempotent).
void RegisterQueryPropsForm();
