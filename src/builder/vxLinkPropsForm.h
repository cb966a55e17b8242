#pragma once
// The join properties dialog of a link: the join kind between its two data
// sources (inner, left, right, full, CROSS APPLY, OUTER APPLY, CROSS JOIN),
// "All records" of either side, a natural join (by same-named fields) and the
// join condition as SQL text, or, for an APPLY to a table-valued function,
// the function's parameter list. Every dialect names it for links
// (GetEditPropsFormClass); the builder opens it on a double click on a link
// line or the line's Properties command.
//
// The kinds the dialect cannot write are not offered; a link of the WHERE
// clause shows no kind label and no natural check box. A condition that does
// not parse keeps the dialog open with the error (a natural join may leave
// it empty), and so does a parameter list that does not parse. OK splits
// the condition into links of the joined data source.
//
// The right object is the joined side (the link's owner), the left one the
// side before it, so "All records" beside an object keeps that object's
// rows. A FROM link whose ends lie the other way round is shown reversed:
// its right data source as the left object. The join kind is the owner's,
// which already reads from the side before the owner to the owner.

#include <QString>

#include "model/vxDatasourceGroup.h"
#include "widgets/vxQBPropertiesForm.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TSQLExpressionItem;
class TSQLExpressionsList;
class TSQLFromFunction;
class TvxLink;

enum TvxLinkType { ltCrossApply, ltOuterApply, ltCrossJoin, ltLeftJoin, ltRightJoin, ltFullJoin, ltInnerJoin };

class TvxLinkPropsForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxLinkPropsForm(QWidget *AParent = nullptr);
    ~TvxLinkPropsForm() override;

    void LoadProps() override;
    void SaveProps() override;
    void CheckCanClose() override;
    void EndTest() override;

    // Shows a kind: the check boxes, the menu's check mark, the label and
    // the memo follow it.
    void SetLinkTypeUI(TvxLinkType ALinkType);
    TvxLinkType LinkTypeUI() const { return fLinkTypeUI; }
    // The menu item of a kind (nil when the dialect does not offer it).
    QAction *LinkTypeAction(TvxLinkType ALinkType) const;
    // Whether the link is shown with its ends exchanged.
    bool ReverseDatasources() const { return reverseDatasources; }

    // The clicks of the three check boxes.
    void cbAllFromLeftClick();
    void cbAllFromRightClick();
    void cbNaturalClick();

    QWidget *pObjects;
    QLabel *lRightObject;
    QLineEdit *eRightObj;
    QCheckBox *cbAllFromRight;
    QLabel *lLinkType;
    QLabel *lLeftObject;
    QLabel *lTo;
    QLineEdit *eLeftObj;
    QCheckBox *cbAllFromLeft;
    QCheckBox *cbNatural;
    QWidget *pExpression;
    QLabel *lJoinExpression;
    QPlainTextEdit *eExpression;
    QWidget *pButtons;
    QPushButton *bOk;
    QPushButton *bCancel;
    QMenu *linkTypeMenu;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Localize();
    bool FullAllowed() const;
    bool NaturalAllowed(TvxLinkType AKind) const;
    bool OuterAllowedInWhere() const;
    bool ExpressionUsed() const;
    // The table-valued function of the right object, or nil.
    TSQLFromFunction *RightFunction() const;
    // An APPLY to a table-valued function: the memo holds its parameters.
    bool FunctionParams() const;
    TvxLinkType KindFromChecks(TvxLinkType AFallback) const;
    // Parses the memo into newExpr (raising on a bad condition or a bad
    // parameter list).
    void ValidateExpression();
    void AddKindItem(const QString &ACaption, TvxLinkType AKind);

    TvxLink *l = nullptr;
    bool reverseDatasources = false;
    TvxDatasource *left = nullptr;
    TvxDatasource *right = nullptr;
    TSQLExpressionItem *newExpr = nullptr; // owned
    TSQLExpressionsList *newParams = nullptr; // owned
    TvxLinkType fLinkTypeUI = ltInnerJoin;
    bool fSettingLinkTypeUI = false;
    // The memo holds the function's parameters, not a condition.
    bool fShowingParams = false;
    // The memo was checked as a parameter list (newParams is its result).
    bool fParamsChecked = false;
};

// Registers the dialog under its class name (idempotent).
void RegisterLinkPropsForm();
