#pragma once
// The data-set layer: connections, datasets, fields, field definitions and
// parameters, independent of the data-access technology underneath.
//
// Values are QVariants with three states: empty (an invalid QVariant: no
// value at all), NULL (a QVariant holding nullptr, VarNull()) and a value.
// A dataset reports NULL column values as VarNull(), never as empty.
//
//   TSqlConnection conn;                   // a backend's connection (a descriptor)
//   conn.SetDatabaseName("/tmp/x.db");
//   TSqlQuery q;  q.SetConnection(&conn);
//   q.SetCommandText("select * from t where id = :id");
//   q.Params().ParamByName("id").SetValue(5);
//   q.Open();                             // opens the connection when needed
//   for (; !q.Eof(); q.Next()) use(q.FieldByName("name").AsString());
//
// Backends implement the protected hooks of TDataSet and TCustomConnection.
// Cancel() is the one operation that may be called from another thread while
// a dataset opens or executes on its own thread.

#include "platform/Exception.h"
#include "platform/FieldTypes.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace vxplatform {

// Raised by the data-set layer and its backends.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

// The connection to the server broke (the server stopped, the network went
// down, the session was killed): nothing more can run on it until it is
// opened again, so whoever works through a list of statements stops at the
// first of these instead of failing statement by statement.
class EDatabaseConnectionLost : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
    QString ClassName() const override { return QStringLiteral("EDatabaseConnectionLost"); }
};

// --- values ----------------------------------------------------------------------

inline QVariant VarEmpty() { return QVariant(); }
inline QVariant VarNull() { return QVariant::fromValue(nullptr); }
inline bool VarIsEmpty(const QVariant &AValue) { return !AValue.isValid(); }
inline bool VarIsNull(const QVariant &AValue) { return AValue.metaType() == QMetaType::fromType<std::nullptr_t>(); }
inline bool VarIsEmptyOrNull(const QVariant &AValue) { return VarIsEmpty(AValue) || VarIsNull(AValue); }
// An array of values (a QVariantList); a single value matches against each element.
inline QVariant VarArrayOf(const QVariantList &AValues) { return QVariant(AValues); }
inline bool VarIsArray(const QVariant &AValue) { return AValue.metaType() == QMetaType::fromType<QVariantList>(); }
// The text of a value; empty and NULL give "".
QString VarToStr(const QVariant &AValue);
// The field type that best holds a value of this QVariant type.
TFieldType FieldTypeOfVariant(const QVariant &AValue);
// The field type of a QMetaType id (the Qt Sql drivers report these).
TFieldType FieldTypeOfMetaType(int AMetaTypeId);

// --- parameter types ------------------------------------------------------------------

enum TParamType : int { ptUnknown = 0, ptInput = 1, ptOutput = 2, ptInputOutput = 3, ptResult = 4 };
// "ptInput" ...; empty for a number out of range.
QString ParamTypeIdentifier(int AParamType);

// --- field definitions ------------------------------------------------------------------

// Attributes of a field definition (bit flags).
enum TFieldAttribute : int {
    faHiddenCol = 0x01,
    faReadonly = 0x02,
    faRequired = 0x04,
    faLink = 0x08,
    faUnNamed = 0x10,
    faFixed = 0x20,
};

// One column of a result as the driver describes it, without fetching a row.
class TFieldDef
{
    Q_GADGET
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int DataType READ DataTypeOrdinal WRITE SetDataTypeOrdinal)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    TFieldDef() = default;
    TFieldDef(const QString &AName, TFieldType ADataType, int ASize = 0, int AAttributes = 0, int APrecision = 0)
        : fName(AName), fDataType(ADataType), fSize(ASize), fPrecision(APrecision), fAttributes(AAttributes)
    {
    }

    const QString &Name() const { return fName; }
    void SetName(const QString &AValue) { fName = AValue; }
    TFieldType DataType() const { return fDataType; }
    void SetDataType(TFieldType AValue) { fDataType = AValue; }
    int Size() const { return fSize; }
    void SetSize(int AValue) { fSize = AValue; }
    int Precision() const { return fPrecision; }
    void SetPrecision(int AValue) { fPrecision = AValue; }
    int Attributes() const { return fAttributes; }
    void SetAttributes(int AValue) { fAttributes = AValue; }
    bool HasAttribute(TFieldAttribute A) const { return (fAttributes & A) != 0; }
    bool Required() const { return HasAttribute(faRequired); }
    void SetRequired(bool AValue) { SetAttribute(faRequired, AValue); }
    bool ReadOnly() const { return HasAttribute(faReadonly); }
    void SetReadOnly(bool AValue) { SetAttribute(faReadonly, AValue); }

    bool operator==(const TFieldDef &) const = default;

private:
    int DataTypeOrdinal() const { return fDataType; }
    void SetDataTypeOrdinal(int AValue) { fDataType = IsValidFieldType(AValue) ? TFieldType(AValue) : ftUnknown; }
    void SetAttribute(TFieldAttribute A, bool AOn) { fAttributes = AOn ? (fAttributes | A) : (fAttributes & ~A); }

    QString fName;
    TFieldType fDataType = ftUnknown;
    int fSize = 0;
    int fPrecision = 0;
    int fAttributes = 0;
};

class TFieldDefs
{
public:
    int Count() const { return int(fItems.size()); }
    const TFieldDef &Items(int AIndex) const;
    TFieldDef &Items(int AIndex);
    const TFieldDef &operator[](int AIndex) const { return Items(AIndex); }
    TFieldDef &Add(const TFieldDef &ADef);
    void Clear() { fItems.clear(); }
    // Index of the definition of that name, compared without regard to case, or -1.
    int IndexOf(const QString &AName) const;
    const TFieldDef *Find(const QString &AName) const;
    const QList<TFieldDef> &List() const { return fItems; }
    bool operator==(const TFieldDefs &) const = default;

private:
    QList<TFieldDef> fItems;
};

// --- fields --------------------------------------------------------------------------

class TDataSet;

// One column of an open dataset; reads the value of the current row.
class TField
{
public:
    TField(TDataSet *ADataSet, const TFieldDef &ADef, int AIndex);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return fDataSet; }
    const QString &FieldName() const { return fDef.Name(); }
    TFieldType DataType() const { return fDef.DataType(); }
    int Size() const { return fDef.Size(); }
    int Precision() const { return fDef.Precision(); }
    bool Required() const { return fDef.Required(); }
    bool ReadOnly() const { return fDef.ReadOnly(); }
    const TFieldDef &Def() const { return fDef; }
    // 0-based position in the dataset's fields.
    int Index() const { return fIndex; }

    // The current row's value: VarNull() for NULL; raises when the dataset
    // is closed or has no current row.
    QVariant Value() const;
    bool IsNull() const { return VarIsNull(Value()); }
    // NULL gives "", 0, 0.0 and false.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;

private:
    TDataSet *fDataSet;
    TFieldDef fDef;
    int fIndex;
};

class TFields
{
public:
    int Count() const { return int(fItems.size()); }
    TField &Fields(int AIndex) const;
    TField &operator[](int AIndex) const { return Fields(AIndex); }
    // Compared without regard to case ("DATABASE" finds "Database"); nil when none.
    TField *FindField(const QString &AName) const;
    // Raises EDatabaseError "Field 'NAME' not found" when there is none.
    TField &FieldByName(const QString &AName) const;

private:
    friend class TDataSet;
    std::vector<std::unique_ptr<TField>> fItems;
};

// --- parameters ---------------------------------------------------------------------

class TParam
{
public:
    TParam() = default;
    TParam(const QString &AName, TFieldType ADataType = ftUnknown, TParamType AParamType = ptInput)
        : fName(AName), fDataType(ADataType), fParamType(AParamType)
    {
    }

    const QString &Name() const { return fName; }
    void SetName(const QString &AValue) { fName = AValue; }
    TFieldType DataType() const { return fDataType; }
    void SetDataType(TFieldType AValue) { fDataType = AValue; }
    TParamType ParamType() const { return fParamType; }
    void SetParamType(TParamType AValue) { fParamType = AValue; }
    // Empty until assigned. Assigning sets DataType from the value when it is
    // still unknown.
    const QVariant &Value() const { return fValue; }
    void SetValue(const QVariant &AValue);
    void Clear() { fValue = QVariant(); }
    bool IsNull() const { return VarIsEmptyOrNull(fValue); }
    bool Bound() const { return fValue.isValid(); }

private:
    QString fName;
    TFieldType fDataType = ftUnknown;
    TParamType fParamType = ptInput;
    QVariant fValue;
};

// The result of finding the parameters of an SQL text.
struct TParsedSQL
{
    // The text with every parameter reference replaced by "?".
    QString PositionalText;
    // The name of each reference in text order (a name used twice is listed twice).
    QStringList Occurrences;
    // The distinct names in order of first use (compared without regard to case).
    QStringList Names;
};

// Finds ":name" parameter references. String literals ('...'), quoted names
// ("...", `...`, [...]) and comments (-- to the end of the line, /* ... */)
// are passed over; "::" (a type cast) is no parameter. A name is made of
// letters, digits and "_", or is written quoted as :"any text".
TParsedSQL ParseSQLParams(const QString &ASQL);

class TParams
{
public:
    int Count() const { return int(fItems.size()); }
    bool IsEmpty() const { return fItems.isEmpty(); }
    TParam &Items(int AIndex);
    const TParam &Items(int AIndex) const;
    TParam &operator[](int AIndex) { return Items(AIndex); }
    const TParam &operator[](int AIndex) const { return Items(AIndex); }
    TParam &CreateParam(TFieldType ADataType, const QString &AName, TParamType AParamType = ptInput);
    TParam &Add(const TParam &AParam);
    void Clear() { fItems.clear(); }
    // Compared without regard to case; nil when none.
    TParam *FindParam(const QString &AName);
    const TParam *FindParam(const QString &AName) const;
    // Raises EDatabaseError "Parameter 'NAME' not found".
    TParam &ParamByName(const QString &AName);
    const TParam &ParamByName(const QString &AName) const;
    // Replaces the list by the parameters of an SQL text; a parameter that was
    // there already keeps its type and value.
    void ParseSQL(const QString &ASQL);
    // The values of the parameters of the same names.
    void AssignValues(const TParams &ASource);
    const QList<TParam> &List() const { return fItems; }

private:
    QList<TParam> fItems;
};

// --- connections --------------------------------------------------------------------

// A connection component. Connected and LoginPrompt are published, so a
// clone made from the published properties with both forced off
// (CloneClosed) is a closed copy that will not prompt for a login.
class TCustomConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)

public:
    explicit TCustomConnection(QObject *AOwner = nullptr);
    ~TCustomConnection() override;

    bool Connected() const { return GetConnected(); }
    void SetConnected(bool AValue);
    void Open() { SetConnected(true); }
    // Closes the datasets bound to the connection first.
    void Close() { SetConnected(false); }
    bool LoginPrompt() const { return fLoginPrompt; }
    void SetLoginPrompt(bool AValue) { fLoginPrompt = AValue; }

    // What the connection leads to, for people and logs: never a password.
    virtual QString Description() const;

    // A closed copy of the same class with the same published properties and
    // no login prompt; AOwner owns it (the caller when nil).
    TCustomConnection *CloneClosed(QObject *AOwner = nullptr) const;

protected:
    virtual bool GetConnected() const = 0;
    virtual void DoConnect() = 0;
    virtual void DoDisconnect() = 0;

private:
    friend class TDataSet;
    void RegisterDataSet(TDataSet *ADataSet);
    void UnregisterDataSet(TDataSet *ADataSet);
    void CloseDataSets();

    bool fLoginPrompt = false;
    mutable QMutex fDataSetsLock;
    QList<TDataSet *> fDataSets;
};

// --- datasets -----------------------------------------------------------------------

class TDataSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString CommandText READ CommandText WRITE SetCommandText)
    Q_PROPERTY(bool UniDirectional READ UniDirectional WRITE SetUniDirectional)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int CommandTimeout READ CommandTimeout WRITE SetCommandTimeout)
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE SetParamCheck)

public:
    explicit TDataSet(QObject *AOwner = nullptr);
    ~TDataSet() override;

    TCustomConnection *Connection() const { return fConnection.data(); }
    // Closes the dataset.
    void SetConnection(TCustomConnection *AValue);

    // Setting the text closes the dataset; with ParamCheck the parameters are
    // found in the new text (values of parameters that stay are kept).
    const QString &CommandText() const { return fCommandText; }
    void SetCommandText(const QString &AValue);
    TParams &Params() { return fParams; }
    const TParams &Params() const { return fParams; }
    // Closes the dataset and takes a copy of the list.
    void SetParams(const TParams &AValue);
    bool ParamCheck() const { return fParamCheck; }
    void SetParamCheck(bool AValue) { fParamCheck = AValue; }
    bool UniDirectional() const { return fUniDirectional; }
    void SetUniDirectional(bool AValue);
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool AValue) { fReadOnly = AValue; }
    // Seconds; 0 means no limit.
    int CommandTimeout() const { return fCommandTimeout; }
    void SetCommandTimeout(int AValue) { fCommandTimeout = AValue < 0 ? 0 : AValue; }

    // Whether the dataset runs SQL text (the in-memory dataset without a
    // connection does not).
    virtual bool IsSQLSupported() const { return true; }

    bool Active() const { return fActive; }
    void SetActive(bool AValue) { AValue ? Open() : Close(); }
    // Runs the command and positions on the first row. A failure raises and
    // leaves the dataset closed.
    void Open();
    void Close();
    void First();
    void Next();
    bool Eof() const { return fEof; }
    bool Bof() const { return fBof; }
    bool IsEmpty() const { return fActive && fEof && fBof; }
    // Number of the current row, 1-based; 0 without one.
    int RecNo() const { return fRecNo; }

    // Field definitions: those of the open result, or, when closed, what
    // UpdateFieldDefs asked the driver (no row is fetched).
    TFieldDefs &FieldDefs() { return fFieldDefs; }
    const TFieldDefs &FieldDefs() const { return fFieldDefs; }
    void UpdateFieldDefs();

    const TFields &Fields() const { return fFields; }
    int FieldCount() const { return fFields.Count(); }
    TField *FindField(const QString &AName) const { return fFields.FindField(AName); }
    TField &FieldByName(const QString &AName) const { return fFields.FieldByName(AName); }

    // Runs the command text as a statement without a result; the number of
    // rows it changed (-1 when the driver does not say).
    int ExecSQL();
    // Runs another statement with the given parameters (the command text and
    // parameters of the dataset are left alone).
    int ExecuteStatement(const QString &ASQL, const TParams &AParams);

    // Asks the backend to stop what this dataset runs now. Safe to call from
    // any thread; true when a request was passed to the driver.
    bool Cancel();

    // The current row's values (for TField).
    const QVariantList &CurrentRow() const { return fRow; }

protected:
    // Runs the command with the parameters: fills ADefs with the result's
    // columns (nothing for a statement without a result set).
    virtual void DoOpen(TFieldDefs &ADefs) = 0;
    // The next row into ARow (one value per column, VarNull() for NULL);
    // false at the end.
    virtual bool DoFetch(QVariantList &ARow) = 0;
    // Back to before the first row; false when the backend cannot.
    virtual bool DoRewind() { return false; }
    virtual void DoClose() = 0;
    // Describes the result of the command without fetching a row.
    virtual void DoDescribe(TFieldDefs &ADefs) = 0;
    virtual int DoExecute(const QString &ASQL, const TParams &AParams) = 0;
    // Called from any thread (see Cancel).
    virtual bool DoCancel() { return false; }

    // The bound connection opened (in this thread) when it is not yet; raises
    // when there is none.
    TCustomConnection *RequireConnection();

private:
    void Fetch();
    void ConnectionGone();

    QPointer<TCustomConnection> fConnection;
    QString fCommandText;
    TParams fParams;
    bool fParamCheck = true;
    bool fUniDirectional = false;
    bool fReadOnly = false;
    int fCommandTimeout = 0;
    bool fActive = false;
    bool fEof = true;
    bool fBof = true;
    int fRecNo = 0;
    TFieldDefs fFieldDefs;
    TFields fFields;
    QVariantList fRow;
};

// --- the in-memory backend -------------------------------------------------------------

// A result the in-memory database gives for a command: columns and rows, or
// an error text.
struct TMemResult
{
    TFieldDefs Defs;
    QList<QVariantList> Rows;
    QString Error;
    int RowsAffected = 0;
};

// A named in-memory database that in-memory connections reach by name. It
// answers commands from a table of texts, or from a handler for any text,
// and counts how often each text ran. Thread-safe.
class TMemDatabase
{
public:
    using THandler = std::function<bool(const QString &ASQL, const TParams &AParams, TMemResult &AResult)>;

    // A new database registered under AName (replacing one of that name
    // for new connections). Connections keep it alive while they are open.
    static std::shared_ptr<TMemDatabase> Create(const QString &AName);
    explicit TMemDatabase(const QString &AName);
    ~TMemDatabase();
    TMemDatabase(const TMemDatabase &) = delete;
    TMemDatabase &operator=(const TMemDatabase &) = delete;

    const QString &Name() const { return fName; }
    static std::shared_ptr<TMemDatabase> Find(const QString &AName);

    // The answer to exactly this text.
    void SetResult(const QString &ASQL, const TMemResult &AResult);
    // Asked for texts that have no answer of their own (true when it answered).
    void SetHandler(THandler AHandler);
    // While set, every command and every connect fails with this text.
    void SetFailure(const QString &AError);

    // How often a text ran (opened, described or executed).
    int RunCount(const QString &ASQL) const;
    int TotalRunCount() const;
    // The answer, or raises EDatabaseError with the error text.
    TMemResult Run(const QString &ASQL, const TParams &AParams);
    void CheckAvailable() const;

private:
    struct TState;
    QString fName;
    std::shared_ptr<TState> fState;
};

class TMemConnection : public TCustomConnection
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)

public:
    Q_INVOKABLE explicit TMemConnection(QObject *AOwner = nullptr);
    ~TMemConnection() override;
    const QString &DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString &AValue);
    QString Description() const override;
    // The database while connected; raises otherwise.
    std::shared_ptr<TMemDatabase> Database() const;

protected:
    bool GetConnected() const override { return fDatabase != nullptr; }
    void DoConnect() override;
    void DoDisconnect() override;

private:
    QString fDatabaseName;
    std::shared_ptr<TMemDatabase> fDatabase;
};

// A dataset over an in-memory connection, or over data given directly
// (SetData) when no connection is bound.
class TMemDataSet : public TDataSet
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TMemDataSet(QObject *AOwner = nullptr);
    ~TMemDataSet() override;

    // The columns and rows served while no connection is bound.
    void SetData(const TFieldDefs &ADefs, const QList<QVariantList> &ARows);
    bool IsSQLSupported() const override { return Connection() != nullptr; }

protected:
    void DoOpen(TFieldDefs &ADefs) override;
    bool DoFetch(QVariantList &ARow) override;
    bool DoRewind() override;
    void DoClose() override;
    void DoDescribe(TFieldDefs &ADefs) override;
    int DoExecute(const QString &ASQL, const TParams &AParams) override;

private:
    TMemResult Query(const QString &ASQL, const TParams &AParams);

    bool fHasData = false;
    TMemResult fData;
    QList<QVariantList> fRows;
    int fNext = 0;
};

} // namespace vxplatform
