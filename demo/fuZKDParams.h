#pragma once
// The query parameters dialog: before a query with parameters runs, it asks
// a value for each parameter, one row (TfrParamValue) each, through the
// parameters transformer, which groups the query's conditions by the
// parameters they use and finally gives the SQL to run and its parameters.
// Values are bound as parameters; only the "Expression" ("Values list")
// type puts the SQL text the person typed in place of the parameter.
//
//     QString sql;
//     vxplatform::TParams params;
//     if (AskParameterValues(builder->Core(), metadataProvider, sql, params))
//         ... run sql with params ...

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

#include "platform/DataSet.h"

class IvxQueryProvider;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class TfrParamValue;
class TvxBaseMetadataProvider;
class TvxParameterValue;
class TvxQBLocalizerForm;
class TvxQueryParametersTransformer;

class TfmZKDParams : public QDialog
{
    Q_OBJECT
public:
    TfmZKDParams(IvxQueryProvider *AQueryProvider, TvxBaseMetadataProvider *AMetadataProvider,
                 QWidget *AParent = nullptr);
    ~TfmZKDParams() override;

    int Count() const { return int(fValueControls.size()); }
    TfrParamValue *GetItem(int AIndex) const { return fValueControls.at(AIndex); }
    TvxQueryParametersTransformer *ParamsTransformer() const { return fParamsTransformer; }
    // The SQL to run and its parameters (after OK).
    void GetSqlAndParams(QString &ASql, vxplatform::TParams &AParams);

    // Shows a refusal at OK; a message box unless set (tests read it).
    std::function<void(const QString &AMessage)> OnShowMessage;

    QWidget *pnlTop = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblHelp = nullptr;
    QWidget *pnlHeader = nullptr;
    QLabel *lblApply = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblType = nullptr;
    QLabel *lblValue = nullptr;
    QScrollArea *ParamBox = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

public Q_SLOTS:
    void accept() override;

private:
    void Localize();
    void AlignColumns();
    void ShowMessage(const QString &AMessage);
    void ValueChanged(TvxParameterValue *AParam, const QVariant &AValue, bool AIsExpression);
    void TypeChanged(TvxParameterValue *AParam, vxplatform::TFieldType AType);
    void EnabledChanged(TvxParameterValue *AParam, bool AEnabled);

    TvxQueryParametersTransformer *fParamsTransformer = nullptr;
    QList<TfrParamValue *> fValueControls;
    TvxQBLocalizerForm *fLocalizer = nullptr;
};

// Shows the dialog modally; on OK gives the SQL and parameters to run and
// returns true, else false. ASql is cleared first.
bool AskParameterValues(IvxQueryProvider *AQueryProvider, TvxBaseMetadataProvider *AMetadataProvider, QString &ASql,
                        vxplatform::TParams &AParams, QWidget *AParent = nullptr);
