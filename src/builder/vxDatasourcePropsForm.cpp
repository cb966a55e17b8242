/*
 * Edits one data source of a query: its alias, the name of the common table expression it reads,
 * and the arguments of a table function. LoadProps copies the model into the editors and keeps a
 * snapshot of their texts, against which CheckCanClose decides what has been edited. SaveProps
 * then writes the changed parts and relies on that check having passed. Arguments are parsed as
 * part of a whole call by ParseParams, once to check them and once more to save them. After
 * arguments are saved, OfferCrossApplyJoin looks in them for another data source to link to.
 */
#include "builder/vxDatasourcePropsForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxParser.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxQBLocalizerForm.h"

namespace {

// Sizes of the panels as designed (at 96 dots per inch).
constexpr int kButtonsHeight = 34;
constexpr int kDatasourceHeight = 101;
constexpr int kParamsHeight = 84;

// A missing node or builder gives an empty string, so a missing argument still keeps its place
// between the commas that LoadProps puts in.
QString NodeText(TastNode *ANode, TSQLBuilder *ABuilder)
{
    return ANode && ABuilder ? ANode->SimpleSQL(ABuilder) : QString();
}

// The designed height, or more when the panel's content needs more (a
// large font).
int PanelHeight(QWidget *APanel, int ADesigned)
{
    // The panel must already have its layout, which is used here without a test. With a scaled
    // design of 34, a row that needs 40 gets 40 and one that needs 30 gets 34.
    return std::max(ScaleByDPI(ADesigned), APanel->layout()->minimumSize().height());
}

} // namespace

// Builds the three panels from top to bottom. All of them must exist before Localize runs, because
// it sets their captions and then measures them through UpdateClientHeight.
TvxDatasourcePropsForm::TvxDatasourcePropsForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("TvxDatasourcePropsForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pDatasource = new QWidget(this);
    pDatasource->setObjectName(QStringLiteral("pDatasource"));
    auto *dsLayout = new QVBoxLayout(pDatasource);
    dsLayout->setContentsMargins(8, 6, 8, 4);
    dsLayout->setSpacing(2);
    lObject = new QLabel(pDatasource);
    lObject->setObjectName(QStringLiteral("lObject"));
    eObj = new QLineEdit(pDatasource);
    eObj->setObjectName(QStringLiteral("eObj"));
    // Read-only until LoadProps finds that the source is a reference to a common table expression.
    eObj->setReadOnly(true);
    lAlias = new QLabel(pDatasource);
    lAlias->setObjectName(QStringLiteral("lAlias"));
    eAlias = new QLineEdit(pDatasource);
    eAlias->setObjectName(QStringLiteral("eAlias"));
    // A buddy receives the focus when the user presses the mnemonic key of its label.
    lObject->setBuddy(eObj);
    lAlias->setBuddy(eAlias);
    dsLayout->addWidget(lObject);
    dsLayout->addWidget(eObj);
    dsLayout->addSpacing(4);
    dsLayout->addWidget(lAlias);
    dsLayout->addWidget(eAlias);
    // Takes up the spare height, so that the fields stay at the top when the panel is taller than
    // they need.
    dsLayout->addStretch(1);
    layout->addWidget(pDatasource);

    pParams = new QWidget(this);
    pParams->setObjectName(QStringLiteral("pParams"));
    auto *paramsLayout = new QVBoxLayout(pParams);
    paramsLayout->setContentsMargins(8, 2, 8, 4);
    paramsLayout->setSpacing(2);
    lParams = new QLabel(pParams);
    lParams->setObjectName(QStringLiteral("lParams"));
    mParams = new QPlainTextEdit(pParams);
    mParams->setObjectName(QStringLiteral("mParams"));
    // Tab moves on to the buttons instead of putting a tab character among the parameters.
    mParams->setTabChangesFocus(true);
    // This minimum counts in the panel layout's minimum size, and so in what PanelHeight returns
    // for the parameters.
    mParams->setMinimumHeight(ScaleByDPI(50));
    lParams->setBuddy(mParams);
    paramsLayout->addWidget(lParams);
    paramsLayout->addWidget(mParams, 1);
    layout->addWidget(pParams, 1);

    const TButtonRow row = AddButtonRow(layout, 75, 77);
    pButtons = row.Panel;
    bOk = row.Ok;
    bCancel = row.Cancel;

    Localizer = new TvxQBLocalizerForm(this);
    Localizer->OnLocalize = [this](QObject *) {
        Localize();
    };
    // Localize is also called directly below, so the captions are set whether or not Loaded runs
    // the handler.
    Localizer->Loaded();
    Localize();
    eAlias->setFocus();
    // Must come before UpdateClientHeight, which reads the hidden state to decide whether the
    // parameters count. LoadProps shows the panel for a function.
    pParams->hide();
    UpdateClientHeight();
}

void TvxDatasourcePropsForm::Localize()
{
    setWindowTitle(VXQB_TEXT("TvxDatasourcePropsForm", "Caption", "Datasource Properties"));
    bOk->setText(VXQB_TEXT("TvxDatasourcePropsForm", "pButtons.bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TvxDatasourcePropsForm", "pButtons.bCancel.Caption", "Cancel"));
    lObject->setText(VXQB_TEXT("TvxDatasourcePropsForm", "pDatasource.lObject.Caption", "Object"));
    lAlias->setText(VXQB_TEXT("TvxDatasourcePropsForm", "pDatasource.lAlias.Caption", "Alias"));
    lParams->setText(VXQB_TEXT("TvxDatasourcePropsForm", "pParams.lParams.Caption", "Parameters"));
    // New captions can need more room, so the size is worked out again after each change of texts.
    UpdateClientHeight();
}

int TvxDatasourcePropsForm::ClientHeightFor(bool AWithParams) const
{
    // The answer depends on the argument and not on what is shown. With the designed heights
    // unscaled and large enough, it is 34 + 101 = 135 without parameters and 135 + 84 = 219 with
    // them.
    int height = PanelHeight(pButtons, kButtonsHeight) + PanelHeight(pDatasource, kDatasourceHeight);
    if (AWithParams)
        height += PanelHeight(pParams, kParamsHeight);
    return height;
}

void TvxDatasourcePropsForm::UpdateClientHeight()
{
    pButtons->setFixedHeight(PanelHeight(pButtons, kButtonsHeight));
    pDatasource->setFixedHeight(PanelHeight(pDatasource, kDatasourceHeight));
    // isHidden tells whether the panel itself was hidden; isVisible would also be false for a
    // shown panel as long as the dialog is not on screen.
    const bool params = !pParams->isHidden();
    const int width = std::max(ScaleByDPI(356), layout()->minimumSize().width());
    // The size is fixed, so the user cannot resize the dialog, and each change of content has to
    // come back here. The parameters panel has no fixed height and takes what the other two leave.
    setFixedSize(width, ClientHeightFor(params));
}

// Must run before the checks and the saving, which use ds without testing it.
void TvxDatasourcePropsForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    TvxBaseSQLContext *context = SQLContext();
    ds = qobject_cast<TvxDatasource *>(Obj());
    VX_ASSERT(ds != nullptr && context != nullptr);
    // Stays null for a data source of another class; the later uses of dso test for that.
    dso = qobject_cast<TvxDataSourceObject *>(ds);

    TSQLFromSource *source = ds->DatasourceAST();
    // Points into the data source's own syntax tree, so changing its parameters in SaveProps
    // changes the query itself. It is null for any source that is not a function.
    fromFunction = dynamic_cast<TSQLFromFunction *>(source);
    if (fromFunction) {
        QStringList params;
        // A function may have no parameter list at all; the memo is then empty.
        if (TSQLExpressionsList *list = fromFunction->Params.get())
            for (int i = 0; i < list->Count(); ++i)
                params << NodeText(list->Items(i), context->SQLBuilderExpression());
        // Arguments 1 and x appear as "1,x".
        mParams->setPlainText(params.join(QLatin1Char(',')));
        pParams->show();
        // Only the name goes here, since the arguments are in the memo; ParseParams puts the two
        // together again.
        eObj->setText(context->SQLBuilderMetadata()
                          ? fromFunction->GetFunctionNameExpression(context->SQLBuilderMetadata())
                          : QString());
    } else {
        pParams->hide();
        mParams->clear();
        eObj->setText(source && context->SQLBuilderExpression()
                          ? source->GetSimpleExpression(context->SQLBuilderExpression())
                          : QString());
    }
    eAlias->setText(ds->Alias());
    UpdateClientHeight();

    // The name of a common table expression can be changed from any reader.
    const bool cte = dso && dso->SubQueryCTE();
    eObj->setReadOnly(!cte);
    QPalette pal = palette();
    // The button colour marks the field as read-only.
    pal.setColor(QPalette::Base, cte ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    eObj->setPalette(pal);

    // Read back from the widgets and not from the model, so a change that a widget makes to a text
    // while taking it does not count as an edit.
    oldName = eObj->text();
    oldAlias = eAlias->text();
    oldParams = mParams->toPlainText();
}

TSQLFromSource *TvxDatasourcePropsForm::ParseParams() const
{
    TvxBaseSQLContext *context = SQLContext();
    // Name f and parameters "1,x" give "f(1,x)". An empty memo gives "f()", a call without
    // arguments.
    QString call = eObj->text() + QLatin1Char('(') + mParams->toPlainText() + QLatin1Char(')');
    if (TvxBaseSyntaxProvider *provider = context->SyntaxProvider())
        call = provider->CreateWrapperForStoredProc(call);
    // Owns the tree until release, so it is freed when the test below throws.
    std::unique_ptr<TSQLFromSource> parsed;
    try {
        parsed.reset(context->ParseDatasource(call));
    } catch (const EvxSQLError &e) {
        throw vxplatform::Exception(e.Message());
    }
    // Anything but one call (text after the closing bracket that reads as a
    // join, say) would be dropped on saving: refuse it here.
    if (!dynamic_cast<TSQLFromFunction *>(parsed.get()))
        throw vxplatform::Exception(VXQB_MSG("vxQBBadExpression", "\"%s\" is not valid expression")
                                        .replace(QStringLiteral("%s"), mParams->toPlainText()));
    return parsed.release();
}

// Refuses by throwing at the first failed check, and skips each check whose text still equals the
// snapshot.
void TvxDatasourcePropsForm::CheckCanClose()
{
    TvxQBPropertiesForm::CheckCanClose();
    TvxBaseSQLContext *context = SQLContext();
    // 1. A new alias must be free in the data source's SELECT, unless it is
    //    the current one written another way.
    const QString alias = eAlias->text();
    // An empty alias is not checked, because SaveProps has its own rule for it.
    if (!alias.isEmpty() && alias != oldAlias) {
        std::unique_ptr<TastTokenIdentifier> id(context->ParseIdentifierQuoteIfNeed(alias));
        TSQLAliasObjectAlias *current = ds->AliasAST();
        TastTokenIdentifier *currentId = current ? current->Alias.get() : nullptr;
        const bool same = id && currentId && context->CompareIdentifiers(currentId, id.get()) == 0;
        TvxUnionSubQuery *member = ds->ParentUnionSubQuery();
        // A text that yields no identifier is refused with the same message as a name in use.
        if (!same && (!id || (member && !member->IsUniqueAlias(id.get()))))
            throw vxplatform::Exception(
                VXQB_TEXT("TvxDatasourcePropsForm", "vxQBDuplicatedAlias", "Alias \"%s\" already exists")
                    .replace(QStringLiteral("%s"), alias));
    }
    // 2. A new name of the common table expression must be free.
    if (eObj->text() != oldName) {
        // Trimmed before the test, so a name of spaces counts as empty. SaveProps trims too, and
        // therefore saves the name that was checked.
        const QString name = eObj->text().trimmed();
        if (name.isEmpty())
            throw vxplatform::Exception(
                VXQB_MSG("vxQBCteRenameNewNameCannotBeEmpty", "New common table expression name cannot be empty"));
        std::unique_ptr<TastTokenIdentifier> id(context->ParseIdentifierQuoteIfNeed(name));
        TvxSubQuery *cte = dso ? dso->SubQueryCTE() : nullptr;
        if (!id || (cte && !cte->CanRenameCTETo(id.get())))
            throw vxplatform::Exception(
                VXQB_TEXT("TvxDatasourcePropsForm", "vxQBDuplicatedName", "Name \"%s\" already exists")
                    .replace(QStringLiteral("%s"), name));
    }
    // 3. New parameters must parse as the arguments of the call.
    if (mParams->toPlainText() != oldParams)
        std::unique_ptr<TSQLFromSource> parsed(ParseParams());
}

void TvxDatasourcePropsForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    TvxBaseSQLContext *context = SQLContext();
    // 1. The alias; a derived table cannot go without one.
    const QString alias = eAlias->text();
    if (alias != ds->Alias()) {
        // Without an alias nothing could refer to the derived table's columns, so it gets a
        // generated one; other sources accept the empty alias.
        if (alias.isEmpty() && qobject_cast<TvxDatasourceQuery *>(ds))
            ds->SetAlias(ds->QueryBuilder()->CreateUniqueQueryNameStr());
        else
            ds->SetAlias(alias);
    }
    // 2. The common table expression's new name, for every reader.
    if (eObj->text() != oldName) {
        TvxSubQuery *cte = dso ? dso->SubQueryCTE() : nullptr;
        // The name can be edited only for a reference to a common table expression, so a changed
        // name implies that there is one.
        VX_ASSERT(cte != nullptr);
        std::unique_ptr<TastTokenIdentifier> id(context->ParseIdentifierQuoteIfNeed(eObj->text().trimmed()));
        cte->RenameCTE(id.get());
    }
    // 3. The parameters.
    if (fromFunction && mParams->toPlainText() != oldParams) {
        // Parsed afresh, because CheckCanClose drops its result.
        std::unique_ptr<TSQLFromSource> parsed(ParseParams());
        auto *function = dynamic_cast<TSQLFromFunction *>(parsed.get());
        // Three cases follow: an existing list is overwritten, a missing one is taken out of the
        // parsed tree so that it outlives that tree, and a call without arguments clears the list.
        if (function && function->Params.get()) {
            if (fromFunction->Params.get())
                fromFunction->Params->Assign(function->Params.get());
            else
                fromFunction->Params.Set(function->Params.Extract());
            ds->NotifySQLUpdated();
            // Comes last, because it examines the arguments now stored in fromFunction.
            OfferCrossApplyJoin();
        } else if (function) {
            fromFunction->Params.Set(static_cast<TSQLExpressionsList *>(nullptr));
            ds->NotifySQLUpdated();
        }
    }
}

void TvxDatasourcePropsForm::OfferCrossApplyJoin()
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    // A source that already has a join kind is left as it is. Without parameters there is nothing
    // that could refer to another source.
    if (ds->JoinKind() || !provider || !provider->IsSupportCrossApply() || !fromFunction->Params.get())
        return;
    TastNodesList ctes;
    TastNodesList sources;
    ds->GatherPrepareAndFixupContext(ctes, sources, true);
    // The references in freshly parsed parameters must be resolved against the gathered sources
    // before the search below can lead to data sources.
    fromFunction->Params->PrepareAndFixupRecursive(&ctes, &sources, nullptr);
    TastNodesList referenced;
    ds->DatasourceAST()->GetReferencedDatasourcesRecursive(referenced);
    TvxDatasource *partner = nullptr;
    for (TastNodeBase *node : std::as_const(referenced)) {
        // The cast is unchecked and relies on Data holding a TvxDatasourceBase. The qobject_cast
        // after it gives null for a null pointer or another class.
        auto *object = static_cast<TvxDatasourceBase *>(node->Data);
        auto *other = qobject_cast<TvxDatasource *>(object);
        // The first match wins: if the parameters refer to a and then b, only a is offered.
        if (other && other != ds) {
            partner = other;
            break;
        }
    }
    // The user is asked only when there is a partner to join.
    if (!partner || !ConfirmAddJoin())
        return;
    TvxUnionSubQuery *member = ds->ParentUnionSubQuery();
    TvxLink *link = nullptr;
    {
        // The block ends the update before the link's own dialog opens below.
        TvxModelUpdateScope update(member);
        link = member->AddCrossApplyLink(partner, ds);
    }
    if (link)
        link->EditProps(poMainFormCenter);
}

bool TvxDatasourcePropsForm::ConfirmAddJoin()
{
    QMessageBox box(QMessageBox::Question, windowTitle(), VXQB_MSG("vxQBAddJoin", "Add join?"),
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("vxQBAddJoinBox"));
    // Escape counts as Cancel, so anything but Yes declines the join.
    return box.exec() == QMessageBox::Yes;
}

void RegisterDatasourcePropsForm()
{
    RegisterPropertiesFormClass<TvxDatasourcePropsForm>();
}
