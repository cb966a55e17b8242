/*
 * Edits the select mode, the LIMIT and OFFSET counts and the INTO table of a PostgreSQL SELECT in
 * a modal dialog. LoadProps finds the syntax tree nodes behind the edited object, keeps pointers
 * to them and fills the controls. CheckCanClose tests the typed counts and table name, and
 * SaveProps then builds new nodes from the same controls and puts them into the kept ones.
 * LoadProps must therefore run before SaveProps, and the tree nodes must stay alive in between.
 * Check boxes decide whether a clause exists; the fields beside them only supply its value.
 */
#include "widgets/vxQueryPropsPg.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/postgresql/vxPGSQLNodes.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxQBGraphics.h"
#include "widgets/vxQBLocalizerForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

using namespace vxplatform;

namespace {

// Gives an empty string when the context, the node or the expression builder is missing, so
// callers may pass a clause part that is not set.
QString NodeText(TvxBaseSQLContext *AContext, TastNode *ANode)
{
    if (!AContext || !ANode || !AContext->SQLBuilderExpression())
        return QString();
    return ANode->SimpleSQL(AContext->SQLBuilderExpression());
}

// A LIMIT or OFFSET value: a non-negative whole number, or nothing.
bool ReadRowCount(const QString &AText, qulonglong &AValue)
{
    // Surrounding blanks are ignored. " 10 " gives 10, while empty text, "1.5", "5 + 5" and a
    // number too large for 64 bits all fail.
    bool ok = false;
    AValue = AText.trimmed().toULongLong(&ok);
    return ok;
}

// Builds the constant from the number read, not from the text typed, so "007" is stored as 7.
// Unreadable text gives null; on the OK path CheckCanClose has already refused it.
TvxOwned<TSQLExpressionItem> RowCount(TvxBaseSQLContext *AContext, const QString &AText)
{
    qulonglong value = 0;
    if (!ReadRowCount(AText, value))
        return nullptr;
    TvxOwned<TSQLExpressionConstant> constant = TSQLExpressionConstant::New(AContext);
    constant->AddNumber(QString::number(value), false, 2);
    return constant;
}

} // namespace

// The order matters: widgets first, then the signal connections, then the localizer, which walks
// the finished widget tree, and last the handlers that set the first enabled states. The captions
// given here are replaced when LocalizerLocalize runs at the end.
TvxQueryPropsPgForm::TvxQueryPropsPgForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("QueryPropsPgForm"));
    setWindowTitle(QStringLiteral("Query Properties"));
    auto *layout = new QVBoxLayout(this);
    const int border = ScaleByDPI(4);
    layout->setContentsMargins(border, border, border, border);

    // The object names down the tree match the dotted keys in LocalizerLocalize, such as
    // pSelectType.gbSelectType.rbDistinct. Those keys are written out there as literals, so
    // renaming a widget here does not change them.
    pSelectType = new QWidget(this);
    pSelectType->setObjectName(QStringLiteral("pSelectType"));
    auto *selectLayout = new QVBoxLayout(pSelectType);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    gbSelectType = new QGroupBox(QStringLiteral("SELECT Type"), pSelectType);
    gbSelectType->setObjectName(QStringLiteral("gbSelectType"));
    auto *typeLayout = new QVBoxLayout(gbSelectType);
    // The three buttons share one parent, which makes Qt treat them as exclusive: checking one
    // clears the others. LoadProps relies on this and only ever checks a button.
    rbNone = new QRadioButton(QStringLiteral("Default"), gbSelectType);
    rbNone->setObjectName(QStringLiteral("rbNone"));
    rbDistinct = new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType);
    rbDistinct->setObjectName(QStringLiteral("rbDistinct"));
    rbAll = new QRadioButton(QStringLiteral("ALL"), gbSelectType);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    typeLayout->addWidget(rbNone);
    typeLayout->addWidget(rbDistinct);
    typeLayout->addWidget(rbAll);
    selectLayout->addWidget(gbSelectType);
    layout->addWidget(pSelectType);

    pTop = new QWidget(this);
    pTop->setObjectName(QStringLiteral("pTop"));
    auto *topLayout = new QVBoxLayout(pTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *limits = new QGroupBox(pTop);
    limits->setObjectName(QStringLiteral("GroupBox4"));
    auto *limitsLayout = new QHBoxLayout(limits);
    cbLimit = new QCheckBox(QStringLiteral("LIMIT"), limits);
    cbLimit->setObjectName(QStringLiteral("cbLimit"));
    // The starting "0" is itself a valid count, so ticking LIMIT without typing anything passes
    // validation and saves LIMIT 0.
    eLimit = new QLineEdit(QStringLiteral("0"), limits);
    eLimit->setObjectName(QStringLiteral("eLimit"));
    cbOffset = new QCheckBox(QStringLiteral("OFFSET"), limits);
    cbOffset->setObjectName(QStringLiteral("cbOffset"));
    eOffset = new QLineEdit(QStringLiteral("0"), limits);
    eOffset->setObjectName(QStringLiteral("eOffset"));
    eLimit->setMinimumWidth(ScaleByDPI(61));
    eOffset->setMinimumWidth(ScaleByDPI(61));
    limitsLayout->addWidget(cbLimit);
    limitsLayout->addWidget(eLimit);
    limitsLayout->addSpacing(ScaleByDPI(12));
    limitsLayout->addWidget(cbOffset);
    limitsLayout->addWidget(eOffset);
    limitsLayout->addStretch(1);
    topLayout->addWidget(limits);
    layout->addWidget(pTop);

    // This panel wraps the whole INTO section, so that LoadProps can hide it in one call and the
    // later steps can tell from its visibility whether INTO applies.
    pInto = new QWidget(this);
    pInto->setObjectName(QStringLiteral("pInto"));
    auto *intoLayout = new QVBoxLayout(pInto);
    intoLayout->setContentsMargins(0, 0, 0, 0);
    auto *into = new QGroupBox(pInto);
    into->setObjectName(QStringLiteral("gbIntoClause"));
    auto *intoGrid = new QGridLayout(into);
    checkIntoClause = new QCheckBox(QStringLiteral("INTO"), into);
    checkIntoClause->setObjectName(QStringLiteral("checkIntoClause"));
    checkTemporary = new QCheckBox(QStringLiteral("TEMPORARY"), into);
    checkTemporary->setObjectName(QStringLiteral("checkTemporary"));
    lblTable = new QLabel(QStringLiteral("TABLE"), into);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    editTableName = new QLineEdit(into);
    editTableName->setObjectName(QStringLiteral("editTableName"));
    lblTable->setBuddy(editTableName);
    intoGrid->addWidget(checkIntoClause, 0, 0);
    intoGrid->addWidget(checkTemporary, 0, 1, Qt::AlignLeft);
    intoGrid->addWidget(lblTable, 1, 0);
    intoGrid->addWidget(editTableName, 1, 1);
    intoGrid->setColumnStretch(1, 1);
    intoLayout->addWidget(into);
    layout->addWidget(pInto);

    layout->addStretch(1);
    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pButtons"));
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->addStretch(1);
    bOk = new QPushButton(QStringLiteral("OK"), buttons);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), buttons);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttonsLayout->addWidget(bOk);
    buttonsLayout->addWidget(bCancel);
    layout->addWidget(buttons);

    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires when code changes a box, unlike clicked, but stays silent when the state
    // does not change. That is why the handlers are also called directly here and in LoadProps.
    connect(cbLimit, &QCheckBox::toggled, this, [this] { cbLimitClick(); });
    connect(cbOffset, &QCheckBox::toggled, this, [this] { cbOffsetClick(); });
    connect(checkIntoClause, &QCheckBox::toggled, this, [this] { checkIntoClauseClick(); });

    setMinimumWidth(ScaleByDPI(362));
    Localizer = new TvxQBLocalizerForm(this);
    // The handler is set before Loaded so that it is in place when the localizer starts work. No
    // Properties are set on this localizer; the captions come from LocalizerLocalize.
    Localizer->OnLocalize = [this](QObject *) { LocalizerLocalize(); };
    Localizer->Loaded();
    LocalizerLocalize();
    cbLimitClick();
    cbOffsetClick();
    checkIntoClauseClick();
}

// Changes captions only, leaving ticks and typed text alone, so it can run again while the user is
// editing.
void TvxQueryPropsPgForm::LocalizerLocalize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsPgForm", "pSelectType.gbSelectType.Caption", "SELECT Type"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsPgForm", "pSelectType.gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsPgForm", "pSelectType.gbSelectType.rbAll.Caption", "ALL"));
    cbLimit->setText(VXQB_TEXT("TvxQueryPropsPgForm", "pTop.GroupBox4.cbLimit.Caption", "LIMIT"));
    cbOffset->setText(VXQB_TEXT("TvxQueryPropsPgForm", "pTop.GroupBox4.cbOffset.Caption", "OFFSET"));
    checkIntoClause->setText(VXQB_TEXT("TvxQueryPropsPgForm", "pInto.gbIntoClause.checkIntoClause.Caption", "INTO"));
    checkTemporary->setText(VXQB_TEXT("TvxQueryPropsPgForm", "pInto.gbIntoClause.checkTemporary.Caption", "TEMPORARY"));
    lblTable->setText(VXQB_TEXT("TvxQueryPropsPgForm", "pInto.gbIntoClause.lblTable.Caption", "TABLE"));
}

void TvxQueryPropsPgForm::cbLimitClick()
{
    // Only the enabled state changes. The typed text stays, so clearing and ticking the box again
    // brings the old count back.
    eLimit->setEnabled(cbLimit->isChecked());
}

void TvxQueryPropsPgForm::cbOffsetClick()
{
    eOffset->setEnabled(cbOffset->isChecked());
}

// A disabled TEMPORARY box keeps its tick, which has no effect on saving because SaveProps looks
// at the INTO box first.
void TvxQueryPropsPgForm::checkIntoClauseClick()
{
    const bool into = checkIntoClause->isChecked();
    checkTemporary->setEnabled(into);
    editTableName->setEnabled(into);
    lblTable->setEnabled(into);
}

void TvxQueryPropsPgForm::LoadProps()
{
    TvxQBPropertiesForm::LoadProps();
    TvxBaseSQLContext *context = SQLContext();
    usq = qobject_cast<TvxUnionSubQuery *>(Obj());
    VX_ASSERT(usq != nullptr);
    // The select mode and INTO belong to this single SELECT, while LIMIT and OFFSET are read from
    // the statement node of the root query. In "SELECT a UNION SELECT b LIMIT 10" the limit
    // applies to the whole union, not to its second part. These nodes may be null, so each later
    // use tests them.
    _usq = usq->UnionSubQueryAST();
    usqe = PgSelectExtender(_usq);
    sq = usq->RootQuery();
    _sq = sq ? sq->SubQueryAST() : nullptr;
    e = PgStatementExtender(_sq);

    // A dynamic_cast of null gives null, so a SELECT without a mode falls through to Default.
    TSQLSubQuerySelectMode *mode = _usq ? _usq->SelectMode.get() : nullptr;
    if (dynamic_cast<TSQLSubQuerySelectModeAll *>(mode))
        rbAll->setChecked(true);
    else if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(mode))
        rbDistinct->setChecked(true);
    else
        rbNone->setChecked(true);

    // When there is no clause or it holds no value, the field keeps its present text, which is "0"
    // on a new form.
    cbLimit->setChecked(e && e->Limit);
    if (e && e->Limit && e->Limit->Limit)
        eLimit->setText(NodeText(context, e->Limit->Limit.get()));
    cbLimitClick();
    cbOffset->setChecked(e && e->Offset);
    if (e && e->Offset && e->Offset->Offset)
        eOffset->setText(NodeText(context, e->Offset->Offset.get()));
    cbOffsetClick();

    // Without a context or syntax provider INTO counts as allowed.
    const bool denyInto = context && context->SyntaxProvider() && context->SyntaxProvider()->DenyIntoClause();
    pInto->setVisible(!denyInto);
    if (!denyInto && usqe && usqe->IntoClause) {
        checkIntoClause->setChecked(true);
        checkTemporary->setChecked(usqe->IntoClause->Temporary);
        editTableName->setText(NodeText(context, usqe->IntoClause->TableName.get()));
    } else {
        // Clears what an earlier load may have left, in case the form is loaded again for another
        // object.
        checkIntoClause->setChecked(false);
        checkTemporary->setChecked(false);
        editTableName->clear();
    }
    checkIntoClauseClick();
    // Fits the dialog to its contents again, since the INTO section may just have been hidden or
    // shown.
    adjustSize();
}

void TvxQueryPropsPgForm::CheckCanClose()
{
    TvxQBPropertiesForm::CheckCanClose();
    qulonglong value = 0;
    // A field whose box is not ticked is not checked, as its text will not be saved.
    if (cbLimit->isChecked() && !ReadRowCount(eLimit->text(), value))
        throw Exception(QStringLiteral("LIMIT: ") +
                        VXQB_TEXT("TvxQueryPropsPgForm", "vxQBBadRowCount", "Enter a whole number of rows"));
    if (cbOffset->isChecked() && !ReadRowCount(eOffset->text(), value))
        throw Exception(QStringLiteral("OFFSET: ") +
                        VXQB_TEXT("TvxQueryPropsPgForm", "vxQBBadRowCount", "Enter a whole number of rows"));
    if (pInto->isVisibleTo(this) && checkIntoClause->isChecked()) {
        // A trial parse: the result is owned here and dropped on return, and SaveProps parses the
        // text again for the tree.
        std::unique_ptr<TSQLQualifiedName> name;
        try {
            name.reset(SQLContext()->ParseQualifiedNameQuoteIfNeed(editTableName->text().trimmed()));
        } catch (const EAssertionFailed &) {
            // A failed assertion is passed on as it is, not turned into a message about a bad
            // table name.
            throw;
        } catch (const std::exception &) {
            name.reset();
        }
        // Covers a parse that threw, one that returned null and one that gave a name without
        // parts.
        if (!name || name->Count() == 0)
            throw Exception(QStringLiteral("INTO TABLE: ") +
                            VXQB_TEXT("TvxQueryPropsPgForm", "vxQBBadObjectName", "Invalid object name"));
    }
}

// Each group is written only if LoadProps found its node. A ticked clause is replaced by a newly
// built one, and a cleared box removes the clause from the tree.
void TvxQueryPropsPgForm::SaveProps()
{
    TvxQBPropertiesForm::SaveProps();
    TvxBaseSQLContext *context = SQLContext();
    if (e) {
        if (cbLimit->isChecked()) {
            TvxOwned<TSQLLimit> limit = TSQLLimit::New(context);
            limit->Limit.Set(RowCount(context, eLimit->text()));
            e->Limit.Set(std::move(limit));
        } else {
            e->Limit.Set(static_cast<TSQLLimit *>(nullptr));
        }
        if (cbOffset->isChecked()) {
            TvxOwned<TSQLOffset> offset = TSQLOffset::New(context);
            offset->Offset.Set(RowCount(context, eOffset->text()));
            e->Offset.Set(std::move(offset));
        } else {
            e->Offset.Set(static_cast<TSQLOffset *>(nullptr));
        }
    }
    if (_usq) {
        TSQLSubQuerySelectMode *mode = _usq->SelectMode.get();
        if (rbDistinct->isChecked()) {
            // A DISTINCT that stays DISTINCT keeps its ON list.
            if (!dynamic_cast<TSQLSubQuerySelectModeDistinct *>(mode))
                _usq->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(context));
        } else if (rbAll->isChecked()) {
            _usq->SelectMode.Set(TSQLSubQuerySelectModeAll::New(context));
        } else {
            _usq->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
        }
    }
    if (usqe) {
        // isVisibleTo asks whether the panel would show if the dialog did. Edit saves after the
        // dialog has closed, when isVisible would be false and a ticked INTO would be dropped.
        if (pInto->isVisibleTo(this) && checkIntoClause->isChecked()) {
            TvxOwned<TPgSQLSelectIntoClause> into = TPgSQLSelectIntoClause::New(context);
            into->Temporary = checkTemporary->isChecked();
            into->TableName.Set(context->ParseQualifiedNameQuoteIfNeed(editTableName->text().trimmed()));
            usqe->IntoClause.Set(std::move(into));
        } else {
            usqe->IntoClause.Set(static_cast<TPgSQLSelectIntoClause *>(nullptr));
        }
    }
}

void RegisterQueryPropsPgForm()
{
    // Registers under the name in the class's meta object. Until this has run,
    // CreatePropertiesForm returns null for that name; running it twice merely replaces the entry.
    RegisterPropertiesFormClass<TvxQueryPropsPgForm>();
}
