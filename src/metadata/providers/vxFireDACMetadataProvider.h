#pragma once
// The metadata provider of Qt Sql connections (vxplatform::TSqlConnection):
// the stand-in of the FireDAC provider. Its datasets are TSqlQuery; the
// catalog, schema, table, procedure and key-field lists come from the
// connection's name lists (platform/SqlDataSet.h); a running query is stopped
// through the driver's own cancel.

#include "metadata/vxMetadataProvider.h"

#include <QStringList>

#include <functional>

class TvxMetadataClass;

namespace vxplatform {
class TSqlConnection;
}

class TvxFireDACMetadataProvider : public TvxBaseMetadataProvider
{
    Q_OBJECT
    Q_PROPERTY(int CommandTimeout READ CommandTimeout WRITE SetCommandTimeout)
    Q_PROPERTY(bool LoadStoredProcedures READ LoadStoredProcedures WRITE SetLoadStoredProcedures)
    Q_CLASSINFO("default:CommandTimeout", "30")
    Q_CLASSINFO("default:LoadStoredProcedures", "false")

public:
    Q_INVOKABLE explicit TvxFireDACMetadataProvider(QObject *AOwner = nullptr);
    ~TvxFireDACMetadataProvider() override;

    // The bound connection as a Qt Sql connection; raises for another class.
    vxplatform::TSqlConnection *SqlConnection() const;

    // Seconds; 0 or below is stored as 0: no limit.
    int CommandTimeout() const { return fCommandTimeout; }
    void SetCommandTimeout(int AValue) { fCommandTimeout = AValue <= 0 ? 0 : AValue; }
    bool LoadStoredProcedures() const { return fLoadStoredProcedures; }
    void SetLoadStoredProcedures(bool AValue) { fLoadStoredProcedures = AValue; }
    // Whether the field load marks the driver's key fields as primary keys.
    bool LoadPkFieldsFromDriver() const { return fLoadPkFieldsFromDriver; }
    void SetLoadPkFieldsFromDriver(bool AValue) { fLoadPkFieldsFromDriver = AValue; }

    bool SupportCancelAsyncExecSql() const override { return true; }
    // The driver's cancel of a Qt Sql query; false for any other dataset or
    // when nothing ran.
    bool CancelSQLDatasetAsync(QObject *AConnection, TDataSet *ADataset) override;
    QString GetConnectionDescription() const override;

    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                          TSQLQualifiedName *AServer) override;
    void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemasList,
                        TSQLQualifiedName *AFromDatabase) override;
    // Never nil: an empty name when the connection has no current catalog.
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ADefaultSchemaNames) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    // The parameters the server's catalog lists for the procedure or function.
    void LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure) override;

protected:
    TDataSetPtr CreateSQLDatasetInternal(QObject *AConnection, const TvxDatasetCreationParams &AParams) override;

private:
    vxplatform::TSqlConnection *Connect(QObject *AConnection);
    // One set of table kinds as objects of one class.
    void LoadObjectsOfKinds(TvxBaseSQLContext *ASQLContext, vxplatform::TSqlConnection *AConnection,
                            TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                            TSQLQualifiedName *ADatabase, int AKinds, const TvxMetadataClass *AClass);
    // The names of the filter's prefiltering schema masks through AList(schema pattern, scopes).
    void PrefilterByMasks(TvxMetadataFilter *AMetadataFilter, const QString &AWhat, QStringList &AUserNames,
                          QStringList &ASystemNames, const std::function<QStringList(const QString &, int)> &AList);
    void LoadStoredProcs(TvxBaseSQLContext *ASQLContext, vxplatform::TSqlConnection *AConnection,
                         TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                         TSQLQualifiedName *ADatabase);

    int fCommandTimeout = 30;
    bool fLoadStoredProcedures = false;
    bool fLoadPkFieldsFromDriver = true;
};
