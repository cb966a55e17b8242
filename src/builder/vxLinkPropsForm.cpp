/*
 * Shows and edits how two data sources are joined: the join kind, the natural option, and either
 * the condition or the arguments of an applied function. LoadProps reads the link and hands its
 * kind to SetLinkTypeUI, through which the menu and the check boxes also go, so that they and the
 * memo stay in step with fLinkTypeUI. The memo serves both texts, and fShowingParams tells which
 * one it holds. ValidateExpression parses it into newExpr or newParams, which the form owns until
 * SaveProps takes them over. Saving therefore needs a validation first, or there is no parsed text
 * to write.
 */
#include "builder/vxLinkPropsForm.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "widgets/vxDialogSizing.h"
#include "core/vxSQLContext.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {

// The dynamic property in which each menu action keeps its TvxLinkType as an int; AddKindItem
// writes it, and LinkTypeAction and SetLinkTypeUI read it.
const char *const kKindProperty = "vxLinkType";

// Gives the join class that SaveProps sets on the link. The inner join stands after the switch, so
// a value outside the enumeration also ends up there.
TSQLJoinKindClass JoinKindClassOf(TvxLinkType AKind)
{
    switch (AKind) {
    case ltCrossApply: return &TSQLJoinKindCrossApply::StaticClass();
    case ltOuterApply: return &TSQLJoinKindOuterApply::StaticClass();
    case ltCrossJoin: return &TSQLJoinKindCross::StaticClass();
    case ltLeftJoin: return &TSQLJoinKindLeft::StaticClass();
    case ltRightJoin: return &TSQLJoinKindRight::StaticClass();
    case ltFullJoin: return &TSQLJoinKindFull::StaticClass();
    case ltInnerJoin: break;
    }
    return &TSQLJoinKindInner::StaticClass();
}

} // namespace

// Builds the widgets only. What depends on a link, such as the menu items and the shown panels,
// waits for LoadProps.
TvxLinkPropsForm::TvxLinkPropsForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("TvxLinkPropsForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pObjects = new QWidget(this);
    pObjects->setObjectName(QStringLiteral("pObjects"));
    auto *grid = new QGridLayout(pObjects);
    grid->setContentsMargins(9, 8, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    lRightObject = new QLabel(pObjects);
    eRightObj = new QLineEdit(pObjects);
    eRightObj->setReadOnly(true);
    eRightObj->setObjectName(QStringLiteral("eRightObj"));
    cbAllFromRight = new QCheckBox(pObjects);
    cbAllFromRight->setObjectName(QStringLiteral("cbAllFromRight"));
    lLinkType = new QLabel(pObjects);
    lLinkType->setObjectName(QStringLiteral("lLinkType"));
    // The label works as a hyperlink: the hand cursor, underline and highlight colour show it, and
    // eventFilter turns a press on it into the menu.
    lLinkType->setCursor(Qt::PointingHandCursor);
    {
        QFont font = lLinkType->font();
        font.setUnderline(true);
        lLinkType->setFont(font);
        QPalette pal = lLinkType->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
        lLinkType->setPalette(pal);
    }
    lLinkType->installEventFilter(this);
    lLeftObject = new QLabel(pObjects);
    lTo = new QLabel(pObjects);
    lTo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eLeftObj = new QLineEdit(pObjects);
    eLeftObj->setReadOnly(true);
    eLeftObj->setObjectName(QStringLiteral("eLeftObj"));
    for (QLineEdit *edit : {eLeftObj, eRightObj}) {
        QPalette pal = edit->palette();
        // The button colour marks both names as read-only.
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        edit->setPalette(pal);
    }
    cbAllFromLeft = new QCheckBox(pObjects);
    cbAllFromLeft->setObjectName(QStringLiteral("cbAllFromLeft"));
    cbNatural = new QCheckBox(pObjects);
    cbNatural->setObjectName(QStringLiteral("cbNatural"));
    // The right object stands above the left one, and the link type and the "to" label share
    // column 0 beside them.
    grid->addWidget(lRightObject, 0, 1);
    grid->addWidget(lLinkType, 1, 0);
    grid->addWidget(eRightObj, 1, 1);
    grid->addWidget(cbAllFromRight, 1, 2);
    grid->addWidget(lLeftObject, 2, 1);
    grid->addWidget(lTo, 3, 0);
    grid->addWidget(eLeftObj, 3, 1);
    grid->addWidget(cbAllFromLeft, 3, 2);
    grid->addWidget(cbNatural, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(pObjects);

    pExpression = new QWidget(this);
    pExpression->setObjectName(QStringLiteral("pExpression"));
    auto *expression = new QVBoxLayout(pExpression);
    expression->setContentsMargins(9, 4, 8, 4);
    expression->setSpacing(3);
    lJoinExpression = new QLabel(pExpression);
    eExpression = new QPlainTextEdit(pExpression);
    eExpression->setObjectName(QStringLiteral("eExpression"));
    expression->addWidget(lJoinExpression);
    expression->addWidget(eExpression, 1);
    // Stays hidden until LoadProps shows it; while it is hidden, CheckCanClose does not validate.
    pExpression->hide();
    layout->addWidget(pExpression, 1);

    pButtons = new QWidget(this);
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(8, 4, 8, 6);
    buttons->addStretch(1);
    bOk = new QPushButton(pButtons);
    bOk->setDefault(true);
    bCancel = new QPushButton(pButtons);
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    layout->addWidget(pButtons);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    linkTypeMenu = new QMenu(this);
    // The boxes report clicked, which Qt does not emit for setChecked, so the changes
    // SetLinkTypeUI makes to them do not come back as user choices.
    connect(cbAllFromLeft, &QCheckBox::clicked, this, [this] { cbAllFromLeftClick(); });
    connect(cbAllFromRight, &QCheckBox::clicked, this, [this] { cbAllFromRightClick(); });
    connect(cbNatural, &QCheckBox::clicked, this, [this] { cbNaturalClick(); });
    // The names and captions keep their whole texts; the dialog keeps the
    // designed size at least and grows with what its texts need.
    for (QWidget *text : std::initializer_list<QWidget *>{lRightObject, lLeftObject, lLinkType, lTo, cbAllFromLeft,
                                                          cbAllFromRight, cbNatural})
        text->setSizePolicy(QSizePolicy::Minimum, text->sizePolicy().verticalPolicy());
    // The texts must be set before the sizing below, since the needed size depends on them.
    Localize();
    vxKeepMinimum(this, QSize(390, 210));
    // Enlarges the dialog to at least 374 by 262 and never shrinks it.
    resize(size().expandedTo(QSize(374, 262)));
}

// Frees what a validation parsed and no save has taken. SaveProps clears both pointers when it
// takes them, so nothing is freed twice.
TvxLinkPropsForm::~TvxLinkPropsForm()
{
    delete newExpr;
    delete newParams;
}

void TvxLinkPropsForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBJoinPropsCaption", "Join Properties"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    lLeftObject->setText(VXQB_MSG("vxQBJoinPropsLeftObject", "Left object"));
    lRightObject->setText(VXQB_MSG("vxQBJoinPropsRightObject", "Right object"));
    lTo->setText(VXQB_MSG("vxQBJoinPropsTo", "to"));
    cbAllFromLeft->setText(VXQB_MSG("vxQBJoinPropsAllRecords", "All records"));
    cbAllFromRight->setText(VXQB_MSG("vxQBJoinPropsAllRecords", "All records"));
    cbNatural->setText(VXQB_MSG("vxQBJoinPropsNatural", "By same-named fields (Natural)"));
    lJoinExpression->setText(VXQB_MSG("vxQBJoinExpression", "Join expression"));
}

// --- rules -------------------------------------------------------------------------------------

bool TvxLinkPropsForm::FullAllowed() const
{
    TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    // Without a loaded link, context or provider the answer is no. A link in WHERE gets no full
    // join here, whatever the dialect supports.
    return l && l->Place() != lpWhere && provider && provider->IsSupportFullANSIJoin();
}

bool TvxLinkPropsForm::NaturalAllowed(TvxLinkType AKind) const
{
    TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    // Only kinds that could carry a condition can be natural; the cross join and both APPLY kinds
    // are left out.
    return provider && provider->IsSupportNaturalJoin()
           && (AKind == ltLeftJoin || AKind == ltRightJoin || AKind == ltFullJoin || AKind == ltInnerJoin);
}

bool TvxLinkPropsForm::OuterAllowedInWhere() const
{
    TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    if (!provider || !l)
        return false;
    // Support for Oracle joins is enough by itself, while with Transact-SQL joins the link must
    // allow outer joins as well.
    if (provider->IsSupportOracleJoins())
        return true;
    return provider->IsSupportTransactSQLJoins() && l->IsSupportOuterJoins();
}

// Tells whether the memo holds a join condition. It reads fLinkTypeUI and the natural box, so both
// must be up to date before the call.
bool TvxLinkPropsForm::ExpressionUsed() const
{
    // A link in WHERE is itself a condition, so this test comes before the join kinds.
    if (l && l->Place() == lpWhere)
        return true;
    if (fLinkTypeUI == ltCrossApply || fLinkTypeUI == ltOuterApply || fLinkTypeUI == ltCrossJoin)
        return false;
    // A natural join takes its condition from the same-named fields, so there is none to type.
    return !cbNatural->isChecked();
}

TSQLFromFunction *TvxLinkPropsForm::RightFunction() const
{
    // Null when there is no right object or when it does not read a function.
    TSQLFromFunction *function = right ? dynamic_cast<TSQLFromFunction *>(right->DatasourceAST()) : nullptr;
    // A built-in source (OPENQUERY and the like) has no parameter list of
    // its own to edit.
    return function && !dynamic_cast<TSQLFromBuiltInFunction *>(function) ? function : nullptr;
}

// When this holds, the memo edits the arguments of the applied function, as an APPLY has no
// condition of its own.
bool TvxLinkPropsForm::FunctionParams() const
{
    return (fLinkTypeUI == ltCrossApply || fLinkTypeUI == ltOuterApply) && RightFunction();
}

// Derives the kind from the two boxes. Where full joins are not allowed, checking both gives the
// fallback, which is the side just clicked: with right checked, a click on left gives a left join,
// and SetLinkTypeUI then clears right.
TvxLinkType TvxLinkPropsForm::KindFromChecks(TvxLinkType AFallback) const
{
    const bool leftAll = cbAllFromLeft->isChecked(), rightAll = cbAllFromRight->isChecked();
    if (leftAll && rightAll)
        return FullAllowed() ? ltFullJoin : AFallback;
    if (leftAll)
        return ltLeftJoin;
    if (rightAll)
        return ltRightJoin;
    return ltInnerJoin;
}

// --- loading -----------------------------------------------------------------------------------

void TvxLinkPropsForm::AddKindItem(const QString &ACaption, TvxLinkType AKind)
{
    QAction *action = linkTypeMenu->addAction(ACaption);
    action->setCheckable(true);
    action->setProperty(kKindProperty, int(AKind));
    // The kind is captured by value, so each action keeps its own.
    connect(action, &QAction::triggered, this, [this, AKind] {
        SetLinkTypeUI(AKind);
        // A cross join disables the memo, and the focus then stays where it is.
        if (eExpression->isEnabled() && eExpression->isVisible())
            eExpression->setFocus();
    });
}

// Returns null when the menu was filled without this kind.
QAction *TvxLinkPropsForm::LinkTypeAction(TvxLinkType ALinkType) const
{
    for (QAction *action : linkTypeMenu->actions())
        if (action->property(kKindProperty).toInt() == int(ALinkType))
            return action;
    return nullptr;
}

void TvxLinkPropsForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    l = qobject_cast<TvxLink *>(Obj());
    VX_ASSERT(l);
    cbAllFromLeft->setEnabled(true);
    cbAllFromRight->setEnabled(true);
    eExpression->clear();
    // Forgets the state of a link loaded before, so that its parameters are not taken for this
    // link's text.
    fShowingParams = false;
    fParamsChecked = false;
    left = l->LeftDatasource();
    right = l->RightDatasource();
    // The joined side is the right object: a FROM link whose left end lies
    // in its owner and whose right end does not is shown reversed.
    TvxDatasourceBase *owner = l->DatasourceOwner();
    reverseDatasources = l->Place() != lpWhere && owner && left && right && owner->ContainsDatasource(left, true)
                         && !owner->ContainsDatasource(right, true);
    if (reverseDatasources)
        std::swap(left, right);
    // An APPLY link without a condition may have no ends of its own: its
    // owner is the right object.
    if (!right)
        right = qobject_cast<TvxDatasource *>(owner);
    eLeftObj->setText(left ? left->DataSourceName() : QString());
    eRightObj->setText(right ? right->DataSourceName() : QString());
    // The name of a derived table says little, so its query is offered as a tooltip.
    if (auto *derived = qobject_cast<TvxDatasourceQuery *>(right); derived && derived->Query())
        eRightObj->setToolTip(derived->Query()->SQL());

    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    const bool inWhere = l->Place() == lpWhere;
    // The menu is filled anew on each load, because its items depend on the link and the dialect;
    // without this they would pile up.
    linkTypeMenu->clear();
    // Outside WHERE, a link that is not simple can be switched between sides only if the dialect
    // has right joins. For a link in WHERE the value is replaced just below by
    // OuterAllowedInWhere.
    bool checksEnabled = inWhere || l->Simple() || (provider && provider->IsSupportRightANSIJoin());
    if (checksEnabled && inWhere)
        checksEnabled = OuterAllowedInWhere();
    cbAllFromLeft->setEnabled(checksEnabled);
    cbAllFromRight->setEnabled(checksEnabled);
    if (checksEnabled) {
        AddKindItem(VXQB_MSG("vxQBLeftJoin", "Left Join"), ltLeftJoin);
        AddKindItem(VXQB_MSG("vxQBRightJoin", "Right Join"), ltRightJoin);
        if (FullAllowed())
            AddKindItem(VXQB_MSG("vxQBFullJoin", "Full Join"), ltFullJoin);
        AddKindItem(VXQB_MSG("vxQBInnerJoin", "Inner Join"), ltInnerJoin);
    }
    // Inner is also the result when the link has no owner or the owner's join kind matches none of
    // the classes tested below.
    TvxLinkType kind = ltInnerJoin;
    if (!inWhere) {
        if (provider && provider->IsSupportCrossApply())
            AddKindItem(VXQB_MSG("vxQBCrossApply", "Cross Apply"), ltCrossApply);
        if (provider && provider->IsSupportOuterApply())
            AddKindItem(VXQB_MSG("vxQBOuterApply", "Outer Apply"), ltOuterApply);
        if (provider && provider->IsSupportCrossJoin())
            AddKindItem(VXQB_MSG("vxQBCrossJoin", "Cross Join"), ltCrossJoin);
        TSQLJoinKind *join = l->DatasourceOwner() ? l->DatasourceOwner()->JoinKind() : nullptr;
        if (dynamic_cast<TSQLJoinKindLeft *>(join))
            kind = ltLeftJoin;
        else if (dynamic_cast<TSQLJoinKindRight *>(join))
            kind = ltRightJoin;
        else if (dynamic_cast<TSQLJoinKindFull *>(join))
            kind = ltFullJoin;
        else if (dynamic_cast<TSQLJoinKindCrossApply *>(join))
            kind = ltCrossApply;
        else if (dynamic_cast<TSQLJoinKindOuterApply *>(join))
            kind = ltOuterApply;
        else if (dynamic_cast<TSQLJoinKindCross *>(join))
            kind = ltCrossJoin;
    } else {
        // A WHERE link's kind comes from its outer-join marks.
        const bool leftOuter = l->LeftType() == ltOuter, rightOuter = l->RightType() == ltOuter;
        // Marks on both ends mean a full join, a mark on the left end alone a left join, on the
        // right end alone a right join, and no marks an inner join.
        kind = leftOuter && rightOuter ? ltFullJoin : leftOuter ? ltLeftJoin : rightOuter ? ltRightJoin : ltInnerJoin;
    }
    // In WHERE the kind label, and with it the menu, is hidden, which leaves only the two check
    // boxes.
    lLinkType->setVisible(!inWhere);
    cbNatural->setVisible(!inWhere && NaturalAllowed(kind));
    // Set before SetLinkTypeUI, which reads this box through ExpressionUsed to decide whether the
    // memo is in use.
    cbNatural->setChecked(NaturalAllowed(kind) && l->Natural());

    pExpression->show();
    SetLinkTypeUI(kind);
    if (!l->IsUnSupportExpression() && eExpression->isEnabled())
        eExpression->setPlainText(l->GetFullExpression());
    if (eExpression->isEnabled())
        eExpression->setFocus();
}

// Makes the kind current and brings the boxes, menu, caption and memo in line with it. Calling it
// again with the same kind is meaningful: cbNaturalClick does so to have the memo decided afresh.
void TvxLinkPropsForm::SetLinkTypeUI(TvxLinkType ALinkType)
{
    fSettingLinkTypeUI = true;
    // Must come first, because ExpressionUsed and FunctionParams read this field further down.
    fLinkTypeUI = ALinkType;
    // A full join keeps all records of both sides and so checks both boxes.
    cbAllFromLeft->setChecked(ALinkType == ltLeftJoin || ALinkType == ltFullJoin);
    cbAllFromRight->setChecked(ALinkType == ltRightJoin || ALinkType == ltFullJoin);
    // The box is only hidden and keeps its check, which is why SaveProps asks NaturalAllowed
    // again.
    if (l && l->Place() != lpWhere)
        cbNatural->setVisible(NaturalAllowed(ALinkType));
    QString caption;
    for (QAction *action : linkTypeMenu->actions()) {
        const bool current = action->property(kKindProperty).toInt() == int(ALinkType);
        action->setChecked(current);
        if (current)
            caption = action->text();
    }
    // Character 0x25BC is a downward triangle, which hints at the menu.
    lLinkType->setText(caption + QStringLiteral(" ") + QChar(0x25BC));
    // What the memo has held until now is remembered before the reset, since the branches below
    // treat a condition and parameters differently.
    const bool showingParams = fShowingParams;
    fShowingParams = false;
    if (ExpressionUsed()) {
        eExpression->setEnabled(true);
        // Function parameters are no condition, so they are removed, and the empty memo is then
        // filled from the link.
        if (showingParams)
            eExpression->clear();
        // A typed condition survives a change from a left to an inner join, as only an empty memo
        // is refilled.
        if (l && eExpression->toPlainText().isEmpty())
            eExpression->setPlainText(l->GetFullExpression());
    } else if (TSQLFromFunction *function = FunctionParams() ? RightFunction() : nullptr) {
        eExpression->setEnabled(true);
        // What the user typed stays when switching between the two APPLY
        // kinds.
        if (!showingParams)
            eExpression->setPlainText(function->ParamsExpression());
        // Tells the next call that the memo holds parameters.
        fShowingParams = true;
    } else {
        eExpression->setEnabled(false);
        // The typed condition is lost here; going back to a kind that uses one shows the link's
        // stored condition again.
        eExpression->clear();
    }
    if (fShowingParams) {
        QString name;
        if (TSQLFromFunction *function = RightFunction())
            name = function->GetFunctionNameExpression(l->SQLContext()->SQLBuilderExpression());
        lJoinExpression->setText(
            VXQB_MSG("vxQBFunctionParams", "Function parameters \"%s\"").replace(QStringLiteral("%s"), name));
    } else {
        lJoinExpression->setText(VXQB_MSG("vxQBJoinExpression", "Join expression"));
    }
    fSettingLinkTypeUI = false;
}

void TvxLinkPropsForm::cbAllFromLeftClick()
{
    if (!fSettingLinkTypeUI)
        SetLinkTypeUI(KindFromChecks(ltLeftJoin));
}

void TvxLinkPropsForm::cbAllFromRightClick()
{
    if (!fSettingLinkTypeUI)
        SetLinkTypeUI(KindFromChecks(ltRightJoin));
}

void TvxLinkPropsForm::cbNaturalClick()
{
    // The kind stays the same, but checking the box empties and disables the memo, and clearing it
    // brings the condition back.
    if (!fSettingLinkTypeUI)
        SetLinkTypeUI(fLinkTypeUI);
}

bool TvxLinkPropsForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == lLinkType && AEvent->type() == QEvent::MouseButtonPress) {
        // Opens the menu at the lower edge of the label with an overlap of two pixels. popup
        // returns at once; the choice arrives later through the action's triggered signal.
        linkTypeMenu->popup(lLinkType->mapToGlobal(QPoint(0, lLinkType->height() - 2)));
        // The press is used up here and does not reach the label.
        return true;
    }
    return TvxQBPropertiesForm::eventFilter(AWatched, AEvent);
}

// --- validating and saving ---------------------------------------------------------------------

void TvxLinkPropsForm::ValidateExpression()
{
    // May run several times, for example after a refused OK, so earlier results are freed first.
    // Clearing the pointers before parsing keeps the destructor from freeing them again if an
    // error is thrown.
    delete newExpr;
    newExpr = nullptr;
    delete newParams;
    newParams = nullptr;
    fParamsChecked = false;
    if (FunctionParams()) {
        // Set for an empty memo too. It lets SaveProps tell a call without arguments from
        // parameters that were not checked, as newParams is null in both cases.
        fParamsChecked = true;
        const QString text = eExpression->toPlainText();
        if (text.trimmed().isEmpty())
            return;
        // Parsed in the context of the function's data source; the list is
        // kept for saving.
        newParams = right->SQLContext()->ParseExpressionsList(text);
        if (!newParams)
            throw EvxQueryBuilderError(
                VXQB_MSG("vxQBBadParametersExpression", "\"%s\" incorrect parameters").replace(QStringLiteral("%s"), text));
        return;
    }
    // A cross join, or a natural join outside WHERE, has nothing to parse, and newExpr stays null.
    if (!ExpressionUsed())
        return;
    const QString text = eExpression->toPlainText();
    QStringList errors;
    newExpr = text.trimmed().isEmpty() ? nullptr : l->SQLContext()->ParseLogicalExpression(text, false, true, &errors);
    // Blank text leaves newExpr null and is refused like text that does not parse, unless the
    // natural box is checked.
    if (!newExpr && !cbNatural->isChecked())
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBBadExpression", "\"%s\" is not valid expression").replace(QStringLiteral("%s"), text));
}

void TvxLinkPropsForm::CheckCanClose()
{
    // Only closing with OK asks (Cancel never validates).
    TvxQBPropertiesForm::CheckCanClose();
    if (!pExpression->isHidden())
        ValidateExpression();
}

void TvxLinkPropsForm::EndTest()
{
    // Validates first, so an error is thrown before the base class does its part.
    ValidateExpression();
    TvxQBPropertiesForm::EndTest();
}

void TvxLinkPropsForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    TvxLink *link = l;
    TvxDatasourceBase *owner = link->DatasourceOwner();
    const bool inWhere = link->Place() == lpWhere;
    // Takes both results over from the form. The members are cleared at once, and whatever is not
    // handed to the model is freed when the method ends, including by an exception.
    std::unique_ptr<TSQLExpressionItem> condition(newExpr);
    newExpr = nullptr;
    std::unique_ptr<TSQLExpressionsList> params(newParams);
    newParams = nullptr;
    // Lives until the method returns, so all the changes below, on every path, fall into one
    // update.
    TvxModelUpdateScope update(link);
    // Comes before new links are made from the condition, so that it cannot affect those.
    if (!inWhere)
        link->RemoveOtherLinks();
    // The new condition is bound to the data sources of the link's member.
    TvxUnionSubQuery *member = link->DatasourceGroup() ? link->DatasourceGroup()->ParentUnionSubQuery() : nullptr;
    if (condition && member)
        member->FixupNode(condition.get(), true);
    // The function's new parameters (an empty memo: none), bound the same
    // way; the function's data source writes them from now on.
    // Only a checked memo replaces them: saving without the check keeps
    // what the function had.
    if (TSQLFromFunction *function = FunctionParams() && fParamsChecked ? RightFunction() : nullptr) {
        if (params && member)
            member->FixupNode(params.get(), true);
        // Hands the list over; a null list leaves the function without arguments.
        function->Params.Set(params.release());
        right->NotifySQLUpdated();
    }
    if (inWhere) {
        if (condition)
            link->SetLinkExpression(condition.release());
        if (owner)
            owner->NotifySQLUpdated();
        return;
    }
    const TSQLJoinKindClass kindClass = JoinKindClassOf(fLinkTypeUI);
    // True for the four kinds that can carry a condition; for the others any stored condition is
    // cleared below.
    const bool joinKind = fLinkTypeUI == ltLeftJoin || fLinkTypeUI == ltRightJoin || fLinkTypeUI == ltFullJoin
                          || fLinkTypeUI == ltInnerJoin;
    // Splitting a condition into links is the owner's work, so without an owner the whole
    // condition goes to this link.
    if (!owner) {
        link->SetLinkExpression(condition.release());
        link->SetJoinKindClass(kindClass);
        return;
    }
    if (joinKind && condition) {
        // One condition can produce several links. The edited link takes over the text of the
        // first, which is then destroyed as a duplicate; the rest stay as links of their own.
        QList<TvxLink *> made = owner->AddLinksFromExpression(condition.release());
        if (!made.isEmpty()) {
            TvxLink *first = made.first();
            // A link marked NaturalUI does not take over the text of the first link.
            if (!link->NaturalUI())
                link->SetLinkExpressionString(first->LinkExpressionString());
            first->DestroyObject();
        }
    } else {
        // Reached for kinds without a condition and when none was parsed, as with a natural join;
        // the old condition must not remain.
        link->SetLinkExpression(nullptr);
    }
    // The box can still be checked while hidden, for instance after a change from an inner to a
    // cross join, so the kind is tested again.
    const bool natural = NaturalAllowed(fLinkTypeUI) && cbNatural->isChecked();
    link->SetJoinKindClass(kindClass);
    link->SetNatural(natural);
    if (!natural)
        link->SetNaturalUI(false);
    if (natural) {
        QList<TvxLink *> naturals = owner->AddNaturalLinks();
        // Only a link without an expression of its own stands in for the natural join.
        if (!link->LinkExpression() && !naturals.isEmpty()) {
            link->SetNaturalUI(true);
            TvxLink *first = naturals.first();
            // The edited link takes over from the first link before the loop below destroys that
            // one.
            link->AssignNaturalUILink(first);
            first->SetNaturalUI(false);
            // Destroying one link may remove others in the list, so each is tested for being alive
            // before use. The edited link is spared if it is among them.
            for (TvxLink *made : naturals)
                if (TvxQueryBuilderControlOwner::IsAlive(made) && made != link)
                    made->DestroyObject();
        }
    }
    // Comes last, when the links have been created and destroyed and their final set is known.
    owner->RealignLinks();
}

void RegisterLinkPropsForm()
{
    RegisterPropertiesFormClass<TvxLinkPropsForm>();
}
