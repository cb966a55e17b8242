#pragma once
// The metadata provider of ODBC connections (vxplatform::TOdbcConnection):
// the stand-in of the ADO provider. Its datasets are TOdbcQuery; the catalog
// is read from the connection's schema rowsets (OpenSchema, answered by the
// ODBC catalog functions); the objects of an MS Access database come from an
// ADOX-like catalog (IvxADOXCatalog) that a host supplies through
// ADOXCatalogFactory, since there is no Access engine here.

#include "metadata/vxMetadataFetchers.h"
#include "metadata/vxMetadataProvider.h"

#include <functional>
#include <memory>

class TvxBaseSyntaxProvider;

namespace vxplatform {
class TOdbcConnection;
}

// The tables and procedures of an Access database, in collection order.
class IvxADOXCatalog
{
public:
    virtual ~IvxADOXCatalog() = default;
    virtual int TableCount() = 0;
    virtual QString TableName(int AIndex) = 0;
    // "TABLE", "LINK", "PASS-THROUGH", "SYNONYM", "SYSTEM TABLE", "ACCESS TABLE", "VIEW", ...
    virtual QString TableType(int AIndex) = 0;
    // Raises when the catalog cannot list its procedures.
    virtual int ProcedureCount() = 0;
    virtual QString ProcedureName(int AIndex) = 0;
};

// What the ADO provider asks of the dialect: whether it is MS Access, and the
// Access dialect's own loading options.
struct TvxADOAccessDialect
{
    bool IsAccess = false;
    // Set by the MS Access dialect only (the generic dialect on an Access
    // server loads plain tables and no procedures).
    bool LoadLinkedTables = false;
    bool LoadQueriesWithParameters = false;
};

// A dialect tells the provider about itself: true when it answered for
// ASyntaxProvider. Dialects register theirs at start-up (the MS Access
// dialect with its LoadLinkedTables and LoadQueriesWithParameters, the
// generic dialect on an Access server); the latest registration is asked
// first.
using TvxADOAccessDialectProbe = std::function<bool(TvxBaseSyntaxProvider *ASyntaxProvider, TvxADOAccessDialect &AResult)>;
void RegisterADOAccessDialectProbe(TvxADOAccessDialectProbe AProbe);
TvxADOAccessDialect ADOAccessDialectOf(TvxBaseSyntaxProvider *ASyntaxProvider);

// The objects of an ADOX catalog: its tables in collection order, then, when
// ProcessProcedures is set, its procedures (type "procedure").
class TvxMetadataObjectFetcherFromADOX : public TvxBaseMetadataObjectsFetcherVariants
{
public:
    TvxMetadataObjectFetcherFromADOX(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    ~TvxMetadataObjectFetcherFromADOX() override;

    bool ProcessProcedures() const { return fProcessProcedures; }
    void SetProcessProcedures(bool AValue) { fProcessProcedures = AValue; }
    // Not owned.
    void SetADOXCatalog(IvxADOXCatalog *AValue) { fCatalog = AValue; }

protected:
    void First() override { fIndex = 0; }
    bool Eof() override;
    void GetSchemaAndName(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName) override;
    void Next() override { ++fIndex; }
    QVariant GetTypeValue() override;

private:
    bool IsProcedure() const;

    bool fProcessProcedures = false;
    IvxADOXCatalog *fCatalog = nullptr;
    int fIndex = 0;
};

class TvxADOMetadataProvider : public TvxBaseMetadataProvider
{
    Q_OBJECT
    Q_PROPERTY(int CommandTimeout READ CommandTimeout WRITE SetCommandTimeout)
    Q_CLASSINFO("default:CommandTimeout", "30")

public:
    using TvxADOXCatalogFactory = std::function<std::unique_ptr<IvxADOXCatalog>(vxplatform::TOdbcConnection *)>;

    Q_INVOKABLE explicit TvxADOMetadataProvider(QObject *AOwner = nullptr);
    ~TvxADOMetadataProvider() override;

    // The bound connection as an ODBC connection; raises for another class.
    vxplatform::TOdbcConnection *OdbcConnection() const;

    // Seconds, stored as given; datasets treat 0 and below as no limit.
    int CommandTimeout() const { return fCommandTimeout; }
    void SetCommandTimeout(int AValue) { fCommandTimeout = AValue; }

    // Makes the Access catalog of a connection; unset: loading an Access
    // database's objects without a database raises.
    TvxADOXCatalogFactory ADOXCatalogFactory;

    bool SupportCancelAsyncExecSql() const override { return true; }
    // SQLCancel when the dataset is in the driver; true always.
    bool CancelSQLDatasetAsync(QObject *AConnection, TDataSet *ADataset) override;
    QString GetConnectionDescription() const override;
    bool CanCreateInternalConnection() const override { return true; }
    void CreateAndBindInternalConnectionObj() override;
    // The connection's settings frame (connection string, password, login
    // prompt) bound to Connection, made by the maker the widget library
    // registered; nil while none is registered.
    QObject *CreateConnectionEditFrame(QObject *AOwner) override;
    using TvxConnectionEditFrameMaker = std::function<QObject *(TvxADOMetadataProvider *AProvider, QObject *AOwner)>;
    // An empty maker removes it.
    static void SetConnectionEditFrameMaker(TvxConnectionEditFrameMaker AMaker);

    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                          TSQLQualifiedName *AServer) override;
    void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemasList,
                        TSQLQualifiedName *AFromDatabase) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    void LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    // The driver's procedure-parameter rowset; the result columns of a
    // procedure are not parameters.
    void LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure) override;

protected:
    TDataSetPtr CreateSQLDatasetInternal(QObject *AConnection, const TvxDatasetCreationParams &AParams) override;
    void DoSetSQLDatasetCommand(TDataSet *ADataset, const QString &ASQL) override;
    void DoSetSQLDatasetParams(TDataSet *ADataset, const TParams &AParams) override;

private:
    vxplatform::TOdbcConnection *AsOdbc(QObject *AConnection) const;
    void LoadObjectsFromADOX(TvxBaseSQLContext *ASQLContext, vxplatform::TOdbcConnection *AConnection,
                             const TvxADOAccessDialect &ADialect, TvxMetadataContainer *AMetadataContainer,
                             TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);

    int fCommandTimeout = 30;
};
