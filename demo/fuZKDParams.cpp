/*
 * Builds a modal dialog whose rows edit the parameter values held by a
 * TvxQueryParametersTransformer, then turns those values into SQL and parameters. Rows and
 * transformer share the same value objects: a row reports a change through its callbacks, and the
 * dialog writes plain values and types straight into them, before OK. Expressions wait for accept,
 * which checks each row and tries out the SQL generation before the dialog may close.
 * AskParameterValues wraps the whole sequence: construct, exec, and GetSqlAndParams only after
 * acceptance.
 */
#include "demo/fuZKDParams.h"

#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "demo/fruParamValue.h"
#include "demo/fuZKDForms.h"
#include "model/vxParametersTransformer.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxQueryParameters.h"
#include "widgets/vxQBLocalizerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace vxplatform;

TfmZKDParams::TfmZKDParams(IvxQueryProvider *AQueryProvider, TvxBaseMetadataProvider *AMetadataProvider,
                           QWidget *AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmZKDParams"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Made first because the rows further down are created from its parameter values and groups.
    fParamsTransformer = new TvxQueryParametersTransformer(this, AQueryProvider, AMetadataProvider);

    auto *layout = new QVBoxLayout(this);
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    lblTitle = new QLabel(pnlTop);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblHelp = zkddemo::NewNote(pnlTop, QStringLiteral("lblHelp"));
    top->addWidget(lblTitle);
    top->addWidget(lblHelp);
    layout->addWidget(pnlTop);

    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    // Titles stand left to right in the order of the calls below, which has to match the order of
    // the columns in the rows.
    const auto headerLabel = [&](const QString &AName) {
        auto *label = new QLabel(pnlHeader);
        label->setObjectName(AName);
        header->addWidget(label);
        return label;
    };
    lblApply = headerLabel(QStringLiteral("lblApply"));
    lblName = headerLabel(QStringLiteral("lblName"));
    lblType = headerLabel(QStringLiteral("lblType"));
    lblValue = headerLabel(QStringLiteral("lblValue"));
    // Index 3 is the Value title, the fourth label added. It takes the spare width, while
    // AlignColumns fixes the widths of the three before it.
    header->setStretch(3, 1);
    layout->addWidget(pnlHeader);

    ParamBox = new QScrollArea(this);
    ParamBox->setObjectName(QStringLiteral("ParamBox"));
    // The rows widget follows the width of the box, so rows scroll only vertically.
    ParamBox->setWidgetResizable(true);
    ParamBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget(ParamBox);
    rows->setObjectName(QStringLiteral("pnlRows"));
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    ParamBox->setWidget(rows);
    layout->addWidget(ParamBox, 1);

    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));
    // OK runs the overriding accept, which can refuse and leave the dialog open. Cancel goes
    // straight to reject and does not restore values already written by the callbacks.
    connect(bOk, &QPushButton::clicked, this, &TfmZKDParams::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // One row per parameter value, in order.
    TvxParameterValuesListBase *values = fParamsTransformer->ParameterValues();
    for (int i = 0; i < values->Count(); ++i) {
        TvxParameterValue *value = values->GetItem(i);
        auto *row = new TfrParamValue(rows, value, fParamsTransformer->GetGroups(value), value->CanUseListExpression());
        // The callbacks capture this, so a row must not outlive the dialog; the destructor deletes
        // the rows itself.
        row->OnValueChanged = [this](TvxParameterValue *AParam, const QVariant &AValue, bool AIsExpression) {
            ValueChanged(AParam, AValue, AIsExpression);
        };
        row->OnTypeChanged = [this](TvxParameterValue *AParam, TFieldType AType) { TypeChanged(AParam, AType); };
        row->OnEnabledChanged = [this](TvxParameterValue *AParam, bool AEnabled) { EnabledChanged(AParam, AEnabled); };
        rowsLayout->addWidget(row);
        fValueControls.append(row);
    }
    // The stretch after the last row keeps a short list at the top of the box.
    rowsLayout->addStretch(1);

    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    // Sets the texts without relying on Loaded to call OnLocalize. It has to follow the row loop,
    // since Localize also translates and measures the rows.
    Localize();
}

TfmZKDParams::~TfmZKDParams()
{
    // The rows refer to the transformer's values: they go first.
    qDeleteAll(fValueControls);
    // The list would otherwise keep dangling pointers. Deleting a row also takes it out of its Qt
    // parent, so the scroll box does not delete it a second time.
    fValueControls.clear();
}

void TfmZKDParams::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDParams", "Caption", "Query Parameter Values"));
    lblTitle->setText(
        VXQB_TEXT("TfmZKDParams", "pnlTop.lblTitle.Caption", "Specify values for parameters in the query"));
    lblHelp->setText(VXQB_TEXT(
        "TfmZKDParams", "pnlTop.lblHelp.Caption",
        "A list of comma separated values may be entered for a parameter used in the form FieldName IN (:p).\n"
        "Choosing the expression entry of the type list replaces the parameter by the SQL expression you enter.\n"
        "Unticking Apply removes the conditions that use the parameter from the query."));
    lblApply->setText(VXQB_TEXT("TfmZKDParams", "pnlHeader.lblApply.Caption", "Apply"));
    lblName->setText(VXQB_TEXT("TfmZKDParams", "pnlHeader.lblName.Caption", "Name"));
    lblType->setText(VXQB_TEXT("TfmZKDParams", "pnlHeader.lblType.Caption", "Type"));
    lblValue->setText(VXQB_TEXT("TfmZKDParams", "pnlHeader.lblValue.Caption", "Value"));
    bOk->setText(VXQB_TEXT("TfmZKDParams", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDParams", "bCancel.Caption", "Cancel"));
    for (TfrParamValue *row : fValueControls)
        row->Localize();
    // The order matters: column widths are measured from the texts just set, and the dialog is
    // fitted once the columns have their widths.
    AlignColumns();
    zkddemo::FitDialogToTexts(this, QSize(520, 300), QSize(560, 360));
}

void TfmZKDParams::AlignColumns()
{
    // The header's titles and the rows' first three columns share widths.
    int apply = lblApply->sizeHint().width();
    // Each maximum starts from the title's own width, so the result also holds for a query without
    // parameters.
    int name = lblName->sizeHint().width();
    int type = lblType->sizeHint().width();
    for (TfrParamValue *row : fValueControls) {
        apply = std::max(apply, row->cbApply->sizeHint().width());
        name = std::max(name, row->lbName->sizeHint().width());
        type = std::max(type, row->cbType->sizeHint().width());
    }
    // The name column has a lower bound. If ScaleByDPI(80) gives 80, a title of 35 and a widest
    // name of 62 make it 80, while a name of 140 makes it 140.
    name = std::max(name, ScaleByDPI(80));
    lblApply->setFixedWidth(apply);
    lblName->setFixedWidth(name);
    lblType->setFixedWidth(type);
    for (TfrParamValue *row : fValueControls)
        row->SetColumnWidths(apply, name, type);
    // The header stands over the rows inside the scroll box's frame.
    const int frame = ParamBox->frameWidth();
    pnlHeader->layout()->setContentsMargins(frame, 0, frame, 0);
}

void TfmZKDParams::ShowMessage(const QString &AMessage)
{
    // The message box blocks until it is closed, so accept can set the focus to the refused row
    // after this returns.
    if (OnShowMessage)
        OnShowMessage(AMessage);
    else
        QMessageBox::warning(this, windowTitle(), AMessage);
}

// A plain value reaches the parameter at once. Expression text is passed over here and goes in
// through the row's SetExpression, where accept can catch the error for an invalid one.
void TfmZKDParams::ValueChanged(TvxParameterValue *AParam, const QVariant &AValue, bool AIsExpression)
{
    // An expression is taken only at OK.
    if (!AIsExpression)
        AParam->SetValue(AValue);
}

void TfmZKDParams::TypeChanged(TvxParameterValue *AParam, TFieldType AType)
{
    AParam->SetDataType(AType);
}

// Keeps all rows in step when one parameter is ticked or unticked. Suppose :a and :b share a
// group: unticking :a clears its value, and if the transformer then reports the group incomplete,
// the row of :b is told that the group is disabled too.
void TfmZKDParams::EnabledChanged(TvxParameterValue *AParam, bool AEnabled)
{
    // Clearing comes before the groups are queried below, so HasIncompleteValues sees the
    // parameter without its value.
    if (!AEnabled)
        AParam->ClearValue();
    const QList<TvxParametersGroup *> groups = fParamsTransformer->GetGroups(AParam);
    for (TfrParamValue *row : fValueControls) {
        if (AEnabled && row->Param() == AParam)
            row->SetApply(true);
        // Every row is told about each group of the changed parameter, whether or not the row's
        // own parameter belongs to it.
        for (TvxParametersGroup *group : groups)
            row->SetGroupEnabled(group, !fParamsTransformer->HasIncompleteValues(group));
    }
}

// Stops at the first refusal, with the dialog still open and the focus on the row concerned.
// Expressions of earlier rows have been set by then; the next OK goes through all the rows again.
void TfmZKDParams::accept()
{
    for (TfrParamValue *row : fValueControls) {
        // A value that is not of its type is refused, never bound as text.
        if (row->cbApply->isChecked() && !row->Editor()->HasValidInput()) {
            ShowMessage(VXQB_TEXT("TfmZKDParams", "msgInvalidInteger", "The value for %1 is not a whole number.")
                            .arg(row->Param()->Name()));
            row->Editor()->Control()->setFocus();
            return;
        }
        try {
            // Called for unticked rows as well, unlike the input check above, which they skip.
            row->SetExpression();
        } catch (const EvxInvalidParameterValueExpression &e) {
            QString message = VXQB_TEXT("TfmZKDParams", "msgInvalidExpression", "SQL expression for %1 is invalid.")
                                  .arg(row->Param()->Name());
            if (!e.SQLError.isEmpty())
                message += QLatin1Char('\n') + e.SQLError;
            ShowMessage(message);
            // Rows are matched by parameter object, so the focus goes to the first row that shows
            // this parameter.
            for (TfrParamValue *first : fValueControls)
                if (first->Param() == row->Param()) {
                    first->Editor()->Control()->setFocus();
                    break;
                }
            return;
        }
    }
    // A value left empty whose condition cannot be removed would run as an
    // empty parameter: ask for it instead.
    try {
        // Both results are dropped: this call is a trial that brings out the exception while the
        // dialog can still refuse. GetSqlAndParams generates them again later.
        QString sql;
        TParams params;
        fParamsTransformer->CreateSqlAndParams(sql, params);
    } catch (const EvxParameterValueUnassigned &e) {
        // The exception may carry no parameter; the message then has an empty name.
        const QString name = e.ParameterValue ? e.ParameterValue->Name() : QString();
        ShowMessage(VXQB_TEXT("TfmZKDParams", "msgValueNeeded",
                              "The condition that uses %1 cannot be left out: enter a value for it.")
                        .arg(name));
        for (TfrParamValue *row : fValueControls)
            if (row->Param() == e.ParameterValue) {
                row->Editor()->Control()->setFocus();
                break;
            }
        return;
    }
    // Only the base method closes the dialog with Accepted, so each check above has to return
    // before reaching it.
    QDialog::accept();
}

// Generates from the current values on every call. It can throw EvxParameterValueUnassigned, which
// accept has already tested for when the dialog closed with OK.
void TfmZKDParams::GetSqlAndParams(QString &ASql, TParams &AParams)
{
    fParamsTransformer->CreateSqlAndParams(ASql, AParams);
}

// On Cancel AParams keeps what the caller passed in, while ASql is empty. The dialog lives on the
// stack, so the results are fetched before it is destroyed on return.
bool AskParameterValues(IvxQueryProvider *AQueryProvider, TvxBaseMetadataProvider *AMetadataProvider, QString &ASql,
                        TParams &AParams, QWidget *AParent)
{
    ASql.clear();
    TfmZKDParams dialog(AQueryProvider, AMetadataProvider, AParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.GetSqlAndParams(ASql, AParams);
    return true;
}
