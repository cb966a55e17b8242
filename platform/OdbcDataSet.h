#pragma once
// The ODBC backend of the data-set layer (the ODBC 3 C API through unixODBC):
// a connection made from a connection string, a query dataset, and the
// schema rowsets of a connection (OpenSchema), answered from the driver's
// catalog functions under the column names that OLE DB gives them.
//
//   TOdbcConnection conn;
//   conn.SetConnectionString("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=db;Uid=u");
//   conn.SetPassword(secret);               // kept out of the connection string and its description
//   conn.Open();
//   auto tables = conn.OpenSchema(siTables, VarArrayOf({conn.DefaultDatabase()}));
//
// ODBC handles may be used from any thread; Cancel (SQLCancel) is the one
// call made from another thread while a statement runs.

#include "platform/DataSet.h"

#include <QMutex>

#include <memory>

namespace vxplatform {

// The schema rowsets answered here.
enum TSchemaInfo : int {
    siCatalogs,     // CATALOG_NAME, DESCRIPTION
    siSchemata,     // CATALOG_NAME, SCHEMA_NAME, SCHEMA_OWNER
    siTables,       // TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, DESCRIPTION
    siColumns,      // TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT,
                    // IS_NULLABLE, DATA_TYPE, TYPE_NAME, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION,
                    // NUMERIC_SCALE, DESCRIPTION
    siPrimaryKeys,  // TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL, PK_NAME
    siForeignKeys,  // PK_TABLE_CATALOG, PK_TABLE_SCHEMA, PK_TABLE_NAME, PK_COLUMN_NAME, FK_TABLE_CATALOG,
                    // FK_TABLE_SCHEMA, FK_TABLE_NAME, FK_COLUMN_NAME, ORDINAL, PK_NAME, FK_NAME
    siProcedures,   // PROCEDURE_CATALOG, PROCEDURE_SCHEMA, PROCEDURE_NAME, PROCEDURE_TYPE, DESCRIPTION
    siProcedureParameters, // PROCEDURE_CATALOG, PROCEDURE_SCHEMA, PROCEDURE_NAME, PARAMETER_NAME,
                           // ORDINAL_POSITION, PARAMETER_TYPE (1 input, 2 input-output, 3 output, 4 return
                           // value), DATA_TYPE, TYPE_NAME, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION,
                           // NUMERIC_SCALE, DESCRIPTION; the result-set columns of a procedure are left out
};

// The field type of an ODBC SQL data type (the DATA_TYPE of the rowsets).
TFieldType OdbcFieldTypeOf(int ASqlType);

// The connection string with the value of every secret key (PWD, Password,
// and any key naming a password, secret or token) replaced by "***".
QString MaskConnectionString(const QString &AConnectionString);
// The value of a key of a connection string ("Driver", compared without
// regard to case; braces removed); empty when there is none.
QString ConnectionStringValue(const QString &AConnectionString, const QString &AKey);

class TOdbcConnection : public TCustomConnection
{
    Q_OBJECT
    Q_PROPERTY(QString ConnectionString READ ConnectionString WRITE SetConnectionString)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(QString DefaultDatabase READ DefaultDatabase WRITE SetDefaultDatabase)
    Q_PROPERTY(int ConnectTimeout READ ConnectTimeout WRITE SetConnectTimeout)

public:
    Q_INVOKABLE explicit TOdbcConnection(QObject *AOwner = nullptr);
    ~TOdbcConnection() override;

    // Changing either closes the connection. The password is passed to the
    // driver as PWD when set.
    const QString &ConnectionString() const { return fConnectionString; }
    void SetConnectionString(const QString &AValue);
    const QString &Password() const { return fPassword; }
    void SetPassword(const QString &AValue);
    // Seconds that opening waits for the driver to log in
    // (SQL_ATTR_LOGIN_TIMEOUT); 0: the driver's own wait.
    int ConnectTimeout() const { return fConnectTimeout; }
    void SetConnectTimeout(int AValue) { fConnectTimeout = AValue < 0 ? 0 : AValue; }

    // The current catalog: read from the driver while connected; setting it
    // switches the open connection (SQL_ATTR_CURRENT_CATALOG) or is applied
    // when it opens.
    QString DefaultDatabase() const;
    void SetDefaultDatabase(const QString &AValue);

    // The OLE DB provider or ODBC driver the connection string names
    // ("Provider=" first, else "Driver=").
    QString Provider() const;

    // "ODBC " and the connection string with its secrets masked.
    QString Description() const override;

    // A schema rowset (an in-memory dataset, open, on its first row; the
    // caller owns it). ARestrictions: empty, one value (the first
    // restriction) or an array of values in the rowset's column order; an
    // empty or NULL value does not restrict. Catalog-function search
    // patterns are escaped, so a name with "_" or "%" matches only itself.
    // Foreign keys are asked table by table, since drivers refuse a
    // database-wide call. Opens the connection when needed.
    std::unique_ptr<TDataSet> OpenSchema(TSchemaInfo ASchema, const QVariant &ARestrictions = QVariant());

    // The driver's escape character for search patterns (empty when it has none).
    QString SearchPatternEscape();
    // AName with "_" and "%" (and the escape itself) escaped for a search pattern.
    QString EscapePattern(const QString &AName);

    // The native connection handle (SQLHDBC) while connected, else nil.
    void *Handle() const { return fDbc; }

protected:
    bool GetConnected() const override { return fDbc != nullptr; }
    void DoConnect() override;
    void DoDisconnect() override;

private:
    friend class TOdbcQuery;
    QString fConnectionString;
    QString fPassword;
    int fConnectTimeout = 15;
    QString fDefaultDatabase;
    void *fEnv = nullptr;
    void *fDbc = nullptr;
    QString fEscape;
    bool fEscapeRead = false;
};

// A query over a TOdbcConnection: ":name" parameters are bound in order as
// "?" markers; CommandTimeout is the statement's query timeout; Cancel calls
// SQLCancel on the running statement.
class TOdbcQuery : public TDataSet
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TOdbcQuery(QObject *AOwner = nullptr);
    ~TOdbcQuery() override;

    // Whether a statement of this dataset is in the driver now (opening,
    // executing or fetching).
    bool Executing() const;

protected:
    void DoOpen(TFieldDefs &ADefs) override;
    bool DoFetch(QVariantList &ARow) override;
    bool DoRewind() override;
    void DoClose() override;
    void DoDescribe(TFieldDefs &ADefs) override;
    int DoExecute(const QString &ASQL, const TParams &AParams) override;
    bool DoCancel() override;

private:
    struct TStatement;
    std::unique_ptr<TStatement> Run(const QString &ASQL, const TParams &AParams, TFieldDefs *ADefs);
    void SetRunning(void *AStatement);

    std::unique_ptr<TStatement> fStatement;
    // Rows read so far, for a dataset that can go back to its first row.
    QList<QVariantList> fRows;
    int fNext = 0;
    bool fFetchedAll = false;
    mutable QMutex fCancelLock;
    void *fRunning = nullptr;
};

} // namespace vxplatform
