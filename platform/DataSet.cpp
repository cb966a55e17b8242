/*
 * Runs commands through a backend and serves their results row by row. TDataSet keeps the cursor
 * state and calls the backend's hooks in a fixed order: DoOpen, then DoFetch for each row, then
 * DoClose. A TField holds no value of its own but reads the dataset's current row, so it lives no
 * longer than the open result. A connection keeps a list of its datasets so that it can close them
 * before it disconnects. The in-memory backend at the end answers from a database found by name,
 * which its connections share while open.
 */
#include "platform/DataSet.h"

#include "platform/Properties.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutexLocker>
#include <QTime>

#include <utility>

namespace vxplatform {

// --- values ----------------------------------------------------------------------

QString VarToStr(const QVariant &AValue)
{
    // NULL and empty are caught first because both have to give an empty text at each level of the
    // recursion. A list of 1, a list of 2 and 3, and NULL gives "1,2,3,": nested lists are
    // flattened, and a NULL element still leaves its comma.
    if (VarIsEmptyOrNull(AValue))
        return QString();
    if (VarIsArray(AValue)) {
        QStringList parts;
        for (const QVariant &v : AValue.toList())
            parts.append(VarToStr(v));
        return parts.join(QLatin1Char(','));
    }
    return AValue.toString();
}

TFieldType FieldTypeOfMetaType(int AMetaTypeId)
{
    // Types without a case of their own, lists among them, end as ftUnknown. Long is 32 or 64 bits
    // wide depending on the platform, so it takes the wide field type.
    switch (AMetaTypeId) {
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Short: return ftSmallint;
    case QMetaType::UShort: return ftWord;
    case QMetaType::Int: return ftInteger;
    case QMetaType::UInt: return ftLongWord;
    case QMetaType::Long:
    case QMetaType::LongLong: return ftLargeint;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Char:
    case QMetaType::SChar: return ftShortint;
    case QMetaType::UChar: return ftByte;
    case QMetaType::Float: return ftSingle;
    case QMetaType::Double: return ftFloat;
    case QMetaType::QString:
    case QMetaType::QChar: return ftWideString;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QUuid: return ftGuid;
    default: return ftUnknown;
    }
}

TFieldType FieldTypeOfVariant(const QVariant &AValue)
{
    // NULL says nothing about a type. Answering ftUnknown lets a parameter that was first set to
    // NULL still take its type from a later value.
    if (VarIsEmptyOrNull(AValue))
        return ftUnknown;
    return FieldTypeOfMetaType(AValue.metaType().id());
}

QString ParamTypeIdentifier(int AParamType)
{
    // The names are indexed by the enum's values 0 to 4, so a new TParamType needs an entry at the
    // same position, and the bound below has to move with the last one.
    static const char *const kNames[] = {"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"};
    if (AParamType < 0 || AParamType > ptResult)
        return QString();
    return QString::fromLatin1(kNames[AParamType]);
}

// --- field definitions ------------------------------------------------------------

const TFieldDef &TFieldDefs::Items(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < fItems.size());
    return fItems[AIndex];
}

TFieldDef &TFieldDefs::Items(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex < fItems.size());
    return fItems[AIndex];
}

TFieldDef &TFieldDefs::Add(const TFieldDef &ADef)
{
    // The returned reference points into the list and holds until the list next grows or is
    // cleared.
    fItems.append(ADef);
    return fItems.last();
}

int TFieldDefs::IndexOf(const QString &AName) const
{
    // A result may have two columns of one name; the first one wins.
    for (int i = 0; i < fItems.size(); ++i)
        if (fItems[i].Name().compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TFieldDef *TFieldDefs::Find(const QString &AName) const
{
    const int i = IndexOf(AName);
    return i < 0 ? nullptr : &fItems[i];
}

// --- fields ------------------------------------------------------------------------

TField::TField(TDataSet *ADataSet, const TFieldDef &ADef, int AIndex)
    : fDataSet(ADataSet), fDef(ADef), fIndex(AIndex)
{
}

QVariant TField::Value() const
{
    if (!fDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot read field '%1': the dataset is closed").arg(FieldName()));
    // The row is empty once the cursor is past the last record, so the size check catches that
    // state. It also catches a backend row that is shorter than the column list.
    const QVariantList &row = fDataSet->CurrentRow();
    if (fIndex >= row.size())
        throw EDatabaseError(QStringLiteral("Cannot read field '%1': there is no current record").arg(FieldName()));
    return row[fIndex];
}

QString TField::AsString() const
{
    return VarToStr(Value());
}

int TField::AsInteger() const
{
    // Value() raises on a closed dataset or a missing record, so 0 here stands for NULL or for a
    // value that does not convert, such as the text "abc".
    const QVariant v = Value();
    return VarIsNull(v) ? 0 : v.toInt();
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    return VarIsNull(v) ? 0 : v.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    return VarIsNull(v) ? 0.0 : v.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (VarIsNull(v))
        return false;
    // Text is handled apart because QVariant::toBool takes any text except "", "0" and "false" as
    // true, "no" included. Here "TRUE", "1" and "-1" are true, while "no" and "yes" are both
    // false.
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (s.toInt() != 0);
    }
    return v.toBool();
}

TField &TFields::Fields(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    return *fItems[size_t(AIndex)];
}

// The pointer belongs to the dataset and dies when the dataset closes, since Close clears the
// list. Look fields up again after each Open.
TField *TFields::FindField(const QString &AName) const
{
    for (const auto &field : fItems)
        if (field->FieldName().compare(AName, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField &TFields::FieldByName(const QString &AName) const
{
    TField *field = FindField(AName);
    if (!field)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(AName));
    return *field;
}

// --- parameters ---------------------------------------------------------------------

void TParam::SetValue(const QVariant &AValue)
{
    fValue = AValue;
    // A type that is already known stays, even when the new value is of another kind: an ftInteger
    // parameter given a text remains ftInteger.
    if (fDataType == ftUnknown)
        fDataType = FieldTypeOfVariant(AValue);
}

namespace {

bool isNameChar(QChar C)
{
    return C.isLetterOrNumber() || C == QLatin1Char('_');
}

// Index just past a quoted run that starts at AFrom with AOpen and ends with
// AClose; a doubled closing character inside stays in the run.
qsizetype skipQuoted(const QString &S, qsizetype AFrom, QChar AClose)
{
    // Starts behind the opening character, so that one is not taken for the end when both are the
    // same. For the seven characters of 'it''s' the doubled quote is stepped over as a pair and
    // the result is 7. A run that never closes reaches to the end of the text.
    qsizetype i = AFrom + 1;
    while (i < S.size()) {
        if (S[i] == AClose) {
            if (i + 1 < S.size() && S[i + 1] == AClose) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return S.size();
}

} // namespace

namespace {

// Raises when a statement text holds a NUL character: the client libraries
// read their text as a C string and would run only what stands before it,
// so "DELETE FROM t<NUL> WHERE id = 1" would delete every row. A NUL value
// goes in a bound parameter instead.
void CheckStatementText(const QString &ASQL)
{
    // Runs before the backend sees the text, so a refused statement has had no effect on the
    // server.
    const qsizetype at = ASQL.indexOf(QChar(u'\0'));
    if (at < 0)
        return;
    // Line and column as an editor counts them.
    const QStringView before = QStringView(ASQL).left(at);
    const qsizetype line = before.count(QLatin1Char('\n')) + 1;
    const qsizetype column = at - (before.lastIndexOf(QLatin1Char('\n')) + 1) + 1;
    throw EDatabaseError(QStringLiteral("The statement text holds a NUL character (line %1, column %2); "
                                        "it was not run. Pass such a value as a parameter.")
                             .arg(line)
                             .arg(column));
}

} // namespace

// One scan with the index i finds the references, while "copied" marks how far the source has gone
// into PositionalText. "a = :x or b = :X" gives "a = ? or b = ?", the occurrences x and X, and the
// single name x. A backend that binds by position needs one value for each occurrence, not for
// each name.
TParsedSQL ParseSQLParams(const QString &ASQL)
{
    TParsedSQL result;
    const QString &s = ASQL;
    qsizetype i = 0;
    qsizetype copied = 0;
    auto addName = [&](const QString &AName, qsizetype AStart, qsizetype AEnd) {
        // Copies the text since the last reference unchanged, quotes and comments included, then
        // puts "?" in place of the reference from AStart to AEnd.
        result.PositionalText += s.mid(copied, AStart - copied) + QLatin1Char('?');
        copied = AEnd;
        result.Occurrences.append(AName);
        bool seen = false;
        for (const QString &n : std::as_const(result.Names))
            if (n.compare(AName, Qt::CaseInsensitive) == 0)
                seen = true;
        if (!seen)
            result.Names.append(AName);
    };
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            i = skipQuoted(s, i, QLatin1Char('\''));
        } else if (c == QLatin1Char('"')) {
            i = skipQuoted(s, i, QLatin1Char('"'));
        } else if (c == QLatin1Char('`')) {
            i = skipQuoted(s, i, QLatin1Char('`'));
        } else if (c == QLatin1Char('[')) {
            i = skipQuoted(s, i, QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
            // The skip has to come before the test for ":", or a colon in a comment would become a
            // parameter. A comment without an end takes the rest of the text.
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? s.size() : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? s.size() : end + 2;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char(':')) {
                // A type cast: skip the pair so the name after it is no parameter.
                i += 2;
                // Further colons are passed too, so ":::x" gives no parameter.
                while (i < s.size() && s[i] == QLatin1Char(':'))
                    ++i;
            } else if (i + 1 < s.size() && s[i + 1] == QLatin1Char('"')) {
                // In :"a b" at offset 0 the run ends at 6, and the name is the 6 - 0 - 3 = 3
                // characters from offset 2, which leaves out the colon and both quotes. Doubled
                // quotes inside become single ones.
                const qsizetype end = skipQuoted(s, i + 1, QLatin1Char('"'));
                QString name = s.mid(i + 2, end - i - 3).replace(QStringLiteral("\"\""), QStringLiteral("\""));
                if (end <= s.size() && s[end - 1] == QLatin1Char('"') && !name.isEmpty())
                    addName(name, i, end);
                i = end;
            } else {
                qsizetype end = i + 1;
                while (end < s.size() && isNameChar(s[end]))
                    ++end;
                // A colon with no name character after it, as in ":=", is left in the text as it
                // stands. Digits count as name characters, so an unquoted 12:30 gives a parameter
                // named 30.
                if (end > i + 1)
                    addName(s.mid(i + 1, end - i - 1), i, end);
                i = end;
            }
        } else {
            ++i;
        }
    }
    result.PositionalText += s.mid(copied);
    return result;
}

TParam &TParams::Items(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex < fItems.size());
    return fItems[AIndex];
}

const TParam &TParams::Items(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < fItems.size());
    return fItems[AIndex];
}

TParam &TParams::CreateParam(TFieldType ADataType, const QString &AName, TParamType AParamType)
{
    // Growing the list may move its items, so references and pointers got earlier from the list
    // must not be used after this.
    fItems.append(TParam(AName, ADataType, AParamType));
    return fItems.last();
}

TParam &TParams::Add(const TParam &AParam)
{
    fItems.append(AParam);
    return fItems.last();
}

TParam *TParams::FindParam(const QString &AName)
{
    for (TParam &p : fItems)
        if (p.Name().compare(AName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam *TParams::FindParam(const QString &AName) const
{
    // The cast lets both versions share one search; the non-const version changes no parameter,
    // and the result goes out as const again.
    return const_cast<TParams *>(this)->FindParam(AName);
}

TParam &TParams::ParamByName(const QString &AName)
{
    TParam *p = FindParam(AName);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(AName));
    return *p;
}

const TParam &TParams::ParamByName(const QString &AName) const
{
    return const_cast<TParams *>(this)->ParamByName(AName);
}

void TParams::ParseSQL(const QString &ASQL)
{
    const TParsedSQL parsed = ParseSQLParams(ASQL);
    // The new list is built apart because FindParam still has to search the old one. A parameter
    // found there is copied whole, with its type, direction and value, and then takes the spelling
    // of the new text. Names that no longer occur are dropped.
    QList<TParam> items;
    for (const QString &name : parsed.Names) {
        const TParam *old = FindParam(name);
        items.append(old ? *old : TParam(name));
        items.last().SetName(name);
    }
    fItems = items;
}

void TParams::AssignValues(const TParams &ASource)
{
    for (TParam &p : fItems)
        if (const TParam *s = ASource.FindParam(p.Name())) {
            // The type goes first: SetValue derives one only when it is unknown, so a known source
            // type is kept and an unknown one is taken from the value. Parameters without a
            // namesake in the source keep what they have.
            p.SetDataType(s->DataType());
            p.SetValue(s->Value());
        }
}

// --- connections ----------------------------------------------------------------------

TCustomConnection::TCustomConnection(QObject *AOwner) : QObject(AOwner) {}

TCustomConnection::~TCustomConnection()
{
    // Backends disconnect in their own destructors; here the datasets only
    // lose their link (QPointer).
}

void TCustomConnection::SetConnected(bool AValue)
{
    if (AValue == Connected())
        return;
    if (AValue) {
        DoConnect();
    } else {
        // The datasets close while the connection is still up, because a backend's DoClose may
        // need it to release its statement.
        CloseDataSets();
        DoDisconnect();
    }
}

QString TCustomConnection::Description() const
{
    return QString::fromLatin1(metaObject()->className());
}

TCustomConnection *TCustomConnection::CloneClosed(QObject *AOwner) const
{
    // The copy is held by a unique_ptr until it is complete, so an exception while the properties
    // are assigned deletes it.
    std::unique_ptr<QObject> copy(CreateComponent(metaObject(), AOwner));
    AssignPublishedProperties(TPublishedObject(const_cast<TCustomConnection *>(this)), TPublishedObject(copy.get()),
                              [](const QString &, const QMetaProperty &AProperty, QVariant &AValue) {
                                  // Writing true to Connected would open the copy at once, so the
                                  // value is replaced before it is assigned.
                                  const QLatin1String name(AProperty.name());
                                  if (name == QLatin1String("Connected") || name == QLatin1String("LoginPrompt"))
                                      AValue = false;
                              });
    auto *result = qobject_cast<TCustomConnection *>(copy.get());
    VX_ASSERT(result != nullptr);
    copy.release();
    return result;
}

void TCustomConnection::RegisterDataSet(TDataSet *ADataSet)
{
    QMutexLocker lock(&fDataSetsLock);
    // SetConnection and the destructor of a dataset keep this list current. The check keeps a
    // dataset from being listed twice.
    if (!fDataSets.contains(ADataSet))
        fDataSets.append(ADataSet);
}

void TCustomConnection::UnregisterDataSet(TDataSet *ADataSet)
{
    QMutexLocker lock(&fDataSetsLock);
    fDataSets.removeAll(ADataSet);
}

void TCustomConnection::CloseDataSets()
{
    // Works on a copy and lets go of the lock before closing. The mutex is not recursive, so a
    // Close that came back to register or unregister a dataset would otherwise block forever.
    QList<TDataSet *> sets;
    {
        QMutexLocker lock(&fDataSetsLock);
        sets = fDataSets;
    }
    for (TDataSet *d : sets)
        d->Close();
}

// --- datasets -------------------------------------------------------------------------

TDataSet::TDataSet(QObject *AOwner) : QObject(AOwner) {}

TDataSet::~TDataSet()
{
    // Backends close in their own destructors (DoClose is theirs); the link
    // to the connection goes here.
    if (fConnection)
        fConnection->UnregisterDataSet(this);
}

void TDataSet::SetConnection(TCustomConnection *AValue)
{
    if (AValue == fConnection)
        return;
    // Closes while the old connection is still bound, since DoClose may use it. Binding the
    // connection that is already set returns above and leaves an open result alone.
    Close();
    if (fConnection)
        fConnection->UnregisterDataSet(this);
    fConnection = AValue;
    if (fConnection)
        fConnection->RegisterDataSet(this);
}

void TDataSet::SetCommandText(const QString &AValue)
{
    Close();
    fCommandText = AValue;
    // The old definitions describe the result of the old text. Without ParamCheck the parameter
    // list stays as the caller made it.
    fFieldDefs.Clear();
    if (fParamCheck)
        fParams.ParseSQL(AValue);
}

void TDataSet::SetParams(const TParams &AValue)
{
    Close();
    fParams = AValue;
}

void TDataSet::SetUniDirectional(bool AValue)
{
    Close();
    fUniDirectional = AValue;
}

TCustomConnection *TDataSet::RequireConnection()
{
    if (!fConnection)
        throw EDatabaseError(QStringLiteral("%1: no connection").arg(QString::fromLatin1(metaObject()->className())));
    // A closed connection is opened on demand, so Open, ExecSQL and UpdateFieldDefs may raise
    // connection errors as well as statement errors.
    if (!fConnection->Connected())
        fConnection->Open();
    return fConnection;
}

void TDataSet::Open()
{
    if (fActive)
        return;
    CheckStatementText(fCommandText);
    // DoOpen fills a local list, so a failure leaves the dataset closed with its former
    // definitions. DoClose is not called in that case: a backend that raises in DoOpen has to
    // release what it took itself.
    TFieldDefs defs;
    DoOpen(defs);
    fFieldDefs = defs;
    fFields.fItems.clear();
    for (int i = 0; i < defs.Count(); ++i)
        fFields.fItems.push_back(std::make_unique<TField>(this, defs[i], i));
    // Has to be set before the first fetch: if that raises, the Close below would return at once
    // on an inactive dataset and DoClose would never run.
    fActive = true;
    fRecNo = 0;
    fBof = true;
    try {
        Fetch();
    } catch (...) {
        Close();
        throw;
    }
}

void TDataSet::Close()
{
    if (!fActive)
        return;
    // Cleared first, so that a Close reached again from DoClose returns at once, and a DoClose
    // that raises still leaves the dataset closed. The field definitions outlive the result; the
    // fields do not.
    fActive = false;
    fRow.clear();
    fFields.fItems.clear();
    fEof = true;
    fBof = true;
    fRecNo = 0;
    DoClose();
}

void TDataSet::Fetch()
{
    // The row is read into a local, so a DoFetch that raises leaves the current row and its number
    // as they were.
    QVariantList row;
    if (DoFetch(row)) {
        fRow = std::move(row);
        ++fRecNo;
        fEof = false;
    } else {
        fRow.clear();
        fEof = true;
    }
}

void TDataSet::First()
{
    if (!fActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (fRecNo <= 1)
        return;
    // A unidirectional dataset is refused without asking the backend, even when the backend could
    // rewind.
    if (fUniDirectional || !DoRewind())
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    fRecNo = 0;
    fBof = true;
    Fetch();
}

void TDataSet::Next()
{
    if (!fActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (fEof)
        return;
    // Cleared even when no row follows. IsEmpty needs Bof and Eof together, so a result read to
    // its end is not mistaken for one without rows.
    fBof = false;
    Fetch();
}

void TDataSet::UpdateFieldDefs()
{
    // An open dataset already has the definitions of its result, and describing again could
    // disturb the running statement.
    if (fActive)
        return;
    CheckStatementText(fCommandText);
    TFieldDefs defs;
    DoDescribe(defs);
    fFieldDefs = defs;
}

int TDataSet::ExecSQL()
{
    // The open result goes first, as the backend may use the same statement for both. An exception
    // from DoExecute therefore leaves the dataset closed too.
    Close();
    CheckStatementText(fCommandText);
    return DoExecute(fCommandText, fParams);
}

int TDataSet::ExecuteStatement(const QString &ASQL, const TParams &AParams)
{
    Close();
    CheckStatementText(ASQL);
    return DoExecute(ASQL, AParams);
}

bool TDataSet::Cancel()
{
    // Touches no state of the dataset, since it may run beside an Open on another thread. A
    // DoCancel override has to guard what it shares with that thread.
    return DoCancel();
}

// --- the in-memory backend ----------------------------------------------------------------

namespace {

QMutex gMemDatabasesLock;
// The registry holds weak pointers, so a database lives as long as its creator or an open
// connection keeps it.
QHash<QString, std::weak_ptr<TMemDatabase>> gMemDatabases;

} // namespace

struct TMemDatabase::TState
{
    // Guards the members below; the registry has its own lock.
    mutable QMutex Lock;
    QHash<QString, TMemResult> Results;
    THandler Handler;
    QString Failure;
    QHash<QString, int> RunCounts;
    int Total = 0;
};

TMemDatabase::TMemDatabase(const QString &AName) : fName(AName), fState(std::make_shared<TState>()) {}

std::shared_ptr<TMemDatabase> TMemDatabase::Create(const QString &AName)
{
    auto result = std::make_shared<TMemDatabase>(AName);
    QMutexLocker lock(&gMemDatabasesLock);
    gMemDatabases.insert(AName, result);
    return result;
}

TMemDatabase::~TMemDatabase()
{
    QMutexLocker lock(&gMemDatabasesLock);
    auto it = gMemDatabases.find(fName);
    if (it != gMemDatabases.end()) {
        // The entry is expired by now when it was this database's.
        if (it->expired())
            gMemDatabases.erase(it);
    }
}

std::shared_ptr<TMemDatabase> TMemDatabase::Find(const QString &AName)
{
    QMutexLocker lock(&gMemDatabasesLock);
    // Gives null both for an unknown name and for a database that is already gone.
    return gMemDatabases.value(AName).lock();
}

void TMemDatabase::SetResult(const QString &ASQL, const TMemResult &AResult)
{
    QMutexLocker lock(&fState->Lock);
    fState->Results.insert(ASQL, AResult);
}

void TMemDatabase::SetHandler(THandler AHandler)
{
    QMutexLocker lock(&fState->Lock);
    fState->Handler = std::move(AHandler);
}

void TMemDatabase::SetFailure(const QString &AError)
{
    QMutexLocker lock(&fState->Lock);
    // An empty text ends the failure.
    fState->Failure = AError;
}

int TMemDatabase::RunCount(const QString &ASQL) const
{
    QMutexLocker lock(&fState->Lock);
    return fState->RunCounts.value(ASQL);
}

int TMemDatabase::TotalRunCount() const
{
    QMutexLocker lock(&fState->Lock);
    return fState->Total;
}

void TMemDatabase::CheckAvailable() const
{
    QMutexLocker lock(&fState->Lock);
    if (!fState->Failure.isEmpty())
        throw EDatabaseError(fState->Failure);
}

TMemResult TMemDatabase::Run(const QString &ASQL, const TParams &AParams)
{
    THandler handler;
    {
        QMutexLocker lock(&fState->Lock);
        // Counted before the checks, so a run that fails counts as well. The order after that is
        // fixed: the general failure, then the answer stored for exactly this text, then the
        // handler.
        fState->RunCounts[ASQL] += 1;
        fState->Total += 1;
        if (!fState->Failure.isEmpty())
            throw EDatabaseError(fState->Failure);
        auto it = fState->Results.constFind(ASQL);
        if (it != fState->Results.constEnd()) {
            if (!it->Error.isEmpty())
                throw EDatabaseError(it->Error);
            return *it;
        }
        // The handler is copied and called outside the lock, so it may call RunCount or SetResult
        // on this database without blocking itself.
        handler = fState->Handler;
    }
    TMemResult result;
    if (handler && handler(ASQL, AParams, result)) {
        if (!result.Error.isEmpty())
            throw EDatabaseError(result.Error);
        return result;
    }
    throw EDatabaseError(QStringLiteral("Unknown statement: %1").arg(ASQL));
}

TMemConnection::TMemConnection(QObject *AOwner) : TCustomConnection(AOwner) {}

TMemConnection::~TMemConnection()
{
    // Has to happen here and not in the base class: GetConnected and DoDisconnect are pure virtual
    // there and can no longer be reached once this destructor has finished.
    Close();
}

void TMemConnection::SetDatabaseName(const QString &AValue)
{
    // The open database belongs to the old name. The new one is looked up at the next Open.
    Close();
    fDatabaseName = AValue;
}

QString TMemConnection::Description() const
{
    return QStringLiteral("In-memory database %1").arg(fDatabaseName);
}

std::shared_ptr<TMemDatabase> TMemConnection::Database() const
{
    if (!fDatabase)
        throw EDatabaseError(QStringLiteral("Connection to %1 is not open").arg(fDatabaseName));
    return fDatabase;
}

void TMemConnection::DoConnect()
{
    auto db = TMemDatabase::Find(fDatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Unknown in-memory database '%1'").arg(fDatabaseName));
    db->CheckAvailable();
    // Set last, because this pointer is what GetConnected reports: an unknown or failing database
    // leaves the connection closed. A later Create under the same name does not affect it until it
    // is reopened.
    fDatabase = db;
}

void TMemConnection::DoDisconnect()
{
    fDatabase.reset();
}

TMemDataSet::TMemDataSet(QObject *AOwner) : TDataSet(AOwner) {}

TMemDataSet::~TMemDataSet()
{
    Close();
}

void TMemDataSet::SetData(const TFieldDefs &ADefs, const QList<QVariantList> &ARows)
{
    Close();
    // A flag of its own tells data without columns or rows from no data at all.
    fHasData = true;
    fData.Defs = ADefs;
    fData.Rows = ARows;
}

TMemResult TMemDataSet::Query(const QString &ASQL, const TParams &AParams)
{
    // A bound connection takes precedence over data from SetData. Without one the text and
    // parameters are ignored, and each command gets the same data.
    if (!Connection()) {
        if (!fHasData)
            throw EDatabaseError(QStringLiteral("TMemDataSet: no connection and no data"));
        return fData;
    }
    auto *connection = qobject_cast<TMemConnection *>(RequireConnection());
    if (!connection)
        throw EDatabaseError(QStringLiteral("TMemDataSet: the connection is not an in-memory connection"));
    return connection->Database()->Run(ASQL, AParams);
}

void TMemDataSet::DoOpen(TFieldDefs &ADefs)
{
    TMemResult result = Query(CommandText(), Params());
    ADefs = result.Defs;
    // The rows are a snapshot: a later SetResult does not change a result that is already open.
    fRows = result.Rows;
    fNext = 0;
}

bool TMemDataSet::DoFetch(QVariantList &ARow)
{
    if (fNext >= fRows.size())
        return false;
    ARow = fRows[fNext++];
    return true;
}

bool TMemDataSet::DoRewind()
{
    // The rows are still held, so going back does not run the command again and RunCount stays the
    // same.
    fNext = 0;
    return true;
}

void TMemDataSet::DoClose()
{
    fRows.clear();
    fNext = 0;
}

void TMemDataSet::DoDescribe(TFieldDefs &ADefs)
{
    // Describing runs the whole command, so UpdateFieldDefs followed by Open over a connection
    // adds 2 to the run count.
    ADefs = Query(CommandText(), Params()).Defs;
}

int TMemDataSet::DoExecute(const QString &ASQL, const TParams &AParams)
{
    return Query(ASQL, AParams).RowsAffected;
}

} // namespace vxplatform
