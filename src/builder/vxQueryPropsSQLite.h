#pragma once
// The query-properties dialog of the SQLite dialect: the select mode of a
// query block (default, DISTINCT or ALL) and the LIMIT of the statement the
// block belongs to, with an OFFSET that only goes with a LIMIT. The SQLite
// provider names it for a union member (GetEditPropsFormClass); it edits the
// block and the statement's limit extender in place on OK.
//
// LIMIT and OFFSET take whole numbers; a value the statement already had
// (a parameter, an expression) is kept as long as its text is not changed.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSQLExpressionItem;

class TvxQueryPropsSQLiteForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsSQLiteForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsSQLiteForm() override;

    void LoadProps() override;
    void CheckCanClose() override;
    void SaveProps() override;

    // The enabled states that follow the two check boxes.
    void cbLimitClick();
    void cbOffsetClick();

    QGroupBox *gbSelectType;
    QRadioButton *rbNone;
    QRadioButton *rbDistinct;
    QRadioButton *rbAll;
    QGroupBox *GroupBox4;
    QCheckBox *cbLimit;
    QLineEdit *eLimit;
    QCheckBox *cbOffset;
    QLineEdit *eOffset;
    QDialogButtonBox *Buttons;
    QPushButton *bOk;
    QPushButton *bCancel;

private:
    void Localize();
    // The expression for an edit's text: the loaded one while the text is
    // as loaded, else a number.
    TSQLExpressionItem *ValueFor(const QString &AText, const QString &ALoadedText, TSQLExpressionItem *ALoaded);

    QString fLoadedLimit, fLoadedOffset;
};

// Registers the dialog under its class name (idempotent).
void RegisterQueryPropsSQLiteForm();
