#pragma once
// The metadata provider: the component between the catalog and one data
// access technology. It holds the connection and loads the details of
// catalog objects from the driver. Concrete providers override the loaders.

#include <QObject>
#include <QPointer>
#include <QString>

class TvxBaseSQLContext;
class TvxMetadataObject;
class TvxMetadataTable;
class TvxMetadataView;
class TvxMetadataProcedure;
class TvxMetadataSynonym;

// One new column name: the query model keeps these as the new names of the
// columns of a data source that it wraps into a derived table, keyed by the
// old names, and hands them to reference replacement.
class TvxNewFieldName
{
public:
    explicit TvxNewFieldName(const QString &ANewFieldName) : fNewFieldName(ANewFieldName) {}
    const QString &NewFieldName() const { return fNewFieldName; }

private:
    QString fNewFieldName;
};

class TvxBaseMetadataProvider : public QObject
{
    Q_OBJECT

public:
    explicit TvxBaseMetadataProvider(QObject *AOwner = nullptr);
    ~TvxBaseMetadataProvider() override;

    // The bound connection component (cleared when it is destroyed).
    QObject *Connection() const { return fConnection.data(); }
    void SetConnection(QObject *AValue) { fConnection = AValue; }

    // Whether the provider can run SQL; true in the base.
    virtual bool CanExecSQL() const { return true; }

    // One object's details: when CanExecSQL, the kind's driver loader.
    virtual void LoadMetadataForTable(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                      TvxMetadataTable *AMetadataTable);
    virtual void LoadMetadataForView(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                     TvxMetadataView *AMetadataView);
    // Parameters, then fields, inside one update of the procedure.
    virtual void LoadMetadataForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadMetadataForSynonym(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                        TvxMetadataSynonym *AMetadataSynonym);

    // Driver loaders; the base object loader fetches nothing.
    virtual void LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               TvxMetadataObject *AMetadataObject);
    virtual void LoadFieldsForTableFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TvxMetadataTable *AMetadataTable);
    virtual void LoadFieldsForViewFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                             TvxMetadataView *AMetadataView);
    virtual void LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadFieldsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadFieldsForSynonymFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                TvxMetadataSynonym *AMetadataSynonym);

private:
    QPointer<QObject> fConnection;
};
