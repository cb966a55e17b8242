#pragma once
// The properties dialog of a data source: the object it reads (read-only,
// except for a reference to a common table expression, whose name can be
// changed here for every reader), its alias, and the parameters of a table
// function or procedure call. Every dialect names it for data sources
// (GetEditPropsFormClass); the builder opens it on a double click on a box
// caption or a structure-tree node, or from a menu.
//
// OK checks before it closes: a new alias must be free in the data source's
// SELECT ("Alias "x" already exists"), a new CTE name must be free
// ("Name "x" already exists"), and new parameters must parse; each error
// keeps the dialog open and changes nothing. Clearing the alias of a derived
// table gives it a fresh query name (a derived table needs one). New
// parameters that refer to another data source offer to join the two by
// CROSS APPLY where the dialect has it.

#include <QString>

#include "widgets/vxQBPropertiesForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TSQLFromFunction;
class TSQLFromSource;
class TvxDatasource;
class TvxDataSourceObject;
class TvxQBLocalizerForm;

class TvxDatasourcePropsForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxDatasourcePropsForm(QWidget *AParent = nullptr);

    void LoadProps() override;
    void SaveProps() override;
    void CheckCanClose() override;

    // The height the dialog's panels take at the current font: the buttons,
    // the data source and, when shown, the parameters.
    int ClientHeightFor(bool AWithParams) const;

    QWidget *pButtons = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;
    QWidget *pDatasource = nullptr;
    QLabel *lObject = nullptr;
    QLineEdit *eObj = nullptr;
    QLabel *lAlias = nullptr;
    QLineEdit *eAlias = nullptr;
    QWidget *pParams = nullptr;
    QLabel *lParams = nullptr;
    QPlainTextEdit *mParams = nullptr;

private:
    void Localize();
    // The memo's parameters as a call of eObj's function, parsed (the caller
    // owns the result); raises with the parser's message.
    TSQLFromSource *ParseParams() const;
    // Offers to join this data source to the first other data source its
    // new parameters refer to.
    void OfferCrossApplyJoin();
    // Asks "Add join?" in a box owned by the dialog (Yes and Cancel); true on Yes.
    bool ConfirmAddJoin();
    void UpdateClientHeight();

    TvxQBLocalizerForm *Localizer = nullptr;
    TvxDatasource *ds = nullptr;
    TvxDataSourceObject *dso = nullptr;
    QString oldName;
    QString oldAlias;
    QString oldParams;
    TSQLFromFunction *fromFunction = nullptr;
};

// Registers the dialog under its class name (idempotent).
void RegisterDatasourcePropsForm();
