/*
 * Supplies small stateless helpers in four groups: string arrays and SQL literals, text tests and
 * replacement, loose conversions between variants and field type codes, and copies of components.
 * Two chains matter when changing them. A field type held in a variant goes through
 * VarToFieldTypeCode, which tries VarToIntDef for a number and then FieldTypeByDbTypeName for a
 * name, while VarMatches applies one equality rule, varEquals, to a value and its candidates. Both
 * clone functions end in cloneWith and differ in the filter they hand to it.
 */
#include "core/vxQBHelper.h"

#include "platform/Properties.h"

#include <QTime>

#include <climits>
#include <memory>

using namespace vxplatform;

// --- Strings and arrays --------------------------------------------------------

TvxWideStringArray SplitWideString(const QString &S, QChar ASeparator)
{
    TvxWideStringArray result;
    qsizetype start = 0;
    // Stops one short of the end, so the last character is not tested as a separator: "a,b," split
    // at the comma gives "a" and "b,".
    for (qsizetype i = 0; i + 1 < S.size(); ++i) {
        if (S.at(i) == ASeparator) {
            result << S.mid(start, i - start);
            start = i + 1;
        }
    }
    result << S.mid(start);
    return result;
}

QString JoinWideStrings(const TvxWideStringArray &AArray, QChar ASeparator)
{
    QString result;
    for (const QString &item : AArray) {
        // Tests the text built so far, not the item's position, so leading empty items leave no
        // trace: "", "a", "", "b" joined with a comma gives "a,,b". Joining is therefore not an
        // exact inverse of SplitWideString.
        if (!result.isEmpty())
            result += ASeparator;
        result += item;
    }
    return result;
}

int FindNextEqualItem(const TvxWideStringArray &AArray, int AIndex)
{
    if (AIndex < 0 || AIndex >= AArray.size())
        return -1;
    // The comparison is case-sensitive. Feeding each result back in as AIndex walks through all
    // later duplicates until -1.
    for (qsizetype i = AIndex + 1; i < AArray.size(); ++i)
        if (AArray.at(i) == AArray.at(AIndex))
            return int(i);
    return -1;
}

void DeleteArrayItem(TvxWideStringArray &AArray, int AIndex)
{
    if (AIndex >= 0 && AIndex < AArray.size())
        AArray.removeAt(AIndex);
}

bool IntInArray(int AValue, const TvxIntegerArray &AValues)
{
    return AValues.contains(AValue);
}

TvxIntegerArray CopyIntArray(const TvxIntegerArray &AValues)
{
    // Built from a range of iterators, so the result has a buffer of its own at once instead of
    // sharing one until the first write.
    return TvxIntegerArray(AValues.cbegin(), AValues.cend());
}

QString EscapeSingleQuotes(const QString &S)
{
    // QString::replace works in place, so it is given a copy and the caller's text stays as it
    // was.
    QString result = S;
    return result.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString QuoteSQLString(const QString &S)
{
    // The quotes inside are doubled before the outer ones are added: it's becomes 'it''s'.
    return QLatin1Char('\'') + EscapeSingleQuotes(S) + QLatin1Char('\'');
}

QString UnquoteSQLString(const QString &S)
{
    // The length test keeps out a lone quote, which both starts and ends with a quote but encloses
    // nothing.
    if (S.size() > 1 && S.startsWith(QLatin1Char('\'')) && S.endsWith(QLatin1Char('\''))) {
        QString inner = S.mid(1, S.size() - 2);
        // Pairs are taken from left to right and the result is not scanned again, so four quotes
        // inside become two, not one.
        return inner.replace(QLatin1String("''"), QLatin1String("'"));
    }
    return S;
}

bool StartsWithText(const QString &APrefix, const QString &S)
{
    if (APrefix.isEmpty())
        return true;
    // The prefix is the first argument here, the reverse of S.startsWith(prefix); swapping the two
    // still compiles.
    return S.size() >= APrefix.size() && QStringView(S).left(APrefix.size()).compare(APrefix, Qt::CaseInsensitive) == 0;
}

bool EndsWithText(const QString &ASuffix, const QString &S)
{
    if (ASuffix.isEmpty())
        return true;
    return S.size() >= ASuffix.size()
           && QStringView(S).right(ASuffix.size()).compare(ASuffix, Qt::CaseInsensitive) == 0;
}

QString WideReplace(const QString &S, const QString &AOldPattern, const QString &ANewPattern, TReplaceFlags AFlags)
{
    // An empty pattern would be found at position 0, or between all characters with rfReplaceAll,
    // and the new text would be inserted there.
    if (AOldPattern.isEmpty())
        return S;
    const Qt::CaseSensitivity cs = (AFlags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (AFlags & rfReplaceAll) {
        QString result = S;
        return result.replace(AOldPattern, ANewPattern, cs);
    }
    const qsizetype at = S.indexOf(AOldPattern, 0, cs);
    if (at < 0)
        return S;
    // Replaces one occurrence only, cutting out as many characters as the pattern has, whatever
    // their letter case in S.
    return S.left(at) + ANewPattern + S.mid(at + AOldPattern.size());
}

bool IsLetterChar(QChar C) { return C.isLetter(); }
bool IsUpperCaseChar(QChar C) { return C.isUpper(); }
bool IsDigitChar(QChar C) { return C.isDigit(); }
bool IsLetterOrDigitChar(QChar C) { return C.isLetter() || C.isDigit(); }

// --- Variants and field types ----------------------------------------------------

namespace {

bool isText(const QVariant &V)
{
    return V.typeId() == QMetaType::QString || V.typeId() == QMetaType::QByteArray
           || V.typeId() == QMetaType::QChar;
}

bool isNumber(const QVariant &V)
{
    // Bool counts as a number, so in varEquals True equals 1 and also the text "1", but not the
    // text "true", which does not parse as a number.
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isArray(const QVariant &V)
{
    return V.typeId() == QMetaType::QVariantList || V.typeId() == QMetaType::QStringList;
}

bool varEquals(const QVariant &A, const QVariant &B)
{
    // Settles nulls before any conversion, which could turn a null into 0 or an empty text. Two
    // valid nulls are equal; an invalid variant equals nothing, not even another invalid one.
    if (A.isNull() || B.isNull())
        return A.isNull() && B.isNull() && A.isValid() && B.isValid();
    if (isNumber(A) && isNumber(B))
        return A.toDouble() == B.toDouble();
    // A number against a text compares by value: 5 equals " 5.0 ". Text that is not a number makes
    // them unequal rather than raising an error.
    if ((isNumber(A) && isText(B)) || (isText(A) && isNumber(B))) {
        const QVariant &number = isNumber(A) ? A : B;
        const QVariant &text = isNumber(A) ? B : A;
        bool ok = false;
        const double d = text.toString().trimmed().toDouble(&ok);
        return ok && d == number.toDouble();
    }
    // Two values of the same type compare by that type's own rule, so the texts "5" and "5.0"
    // differ although each equals the number 5.
    if (A.metaType() == B.metaType())
        return A == B;
    return A.toString() == B.toString();
}

}  // namespace

int VarToIntDef(const QVariant &V, int ADefault)
{
    if (!V.isValid() || V.isNull())
        return ADefault;
    if (isText(V)) {
        bool ok = false;
        // Text outside the range of int fails to parse and gives ADefault: "3000000000" returns
        // the default, while the number 3000000000 raises the error below.
        const int n = V.toString().trimmed().toInt(&ok);
        return ok ? n : ADefault;
    }
    bool ok = false;
    // Converted through 64 bits so that a value too large for int is still visible to the range
    // check instead of wrapping.
    const qlonglong n = V.toLongLong(&ok);
    if (!ok || n < INT_MIN || n > INT_MAX)
        throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                                        .arg(QString::fromLatin1(V.typeName())));
    return int(n);
}

int VarToFieldTypeCode(const QVariant &V)
{
    if (!V.isValid() || V.isNull())
        return ftUnknown;
    if (isText(V)) {
        // -1 marks "not a number", so the text "-1" is looked up as a name too and ends as
        // ftUnknown. "4" gives 4 and "Int32" gives ftInteger.
        const int n = VarToIntDef(V, -1);
        return n != -1 ? n : FieldTypeByDbTypeName(V.toString());
    }
    return VarToIntDef(V, 0);
}

int FieldTypeByDbTypeName(const QString &AName)
{
    struct Entry
    {
        const char *name;
        int type;
    };
    static const Entry kTable[] = {
        {"OBJECT", ftUnknown},   {"ANSISTRING", ftString}, {"INT16", ftSmallint},  {"INT32", ftInteger},
        {"UINT16", ftWord},      {"BOOLEAN", ftBoolean},   {"DOUBLE", ftFloat},    {"CURRENCY", ftCurrency},
        {"DECIMAL", ftBCD},      {"DATE", ftDate},         {"TIME", ftTime},       {"DATETIME", ftDateTime},
        {"BINARY", ftBlob},      {"ANSISTRINGFIXEDLENGTH", ftFixedChar},           {"STRING", ftWideString},
        {"INT64", ftLargeint},   {"GUID", ftGuid},
    };
    // The table is in upper case, so the name is raised once before the search. "OBJECT" maps to
    // ftUnknown, the same result as an unlisted name, so a caller cannot tell the two apart.
    const QString name = AName.toUpper();
    for (const Entry &e : kTable)
        if (name == QLatin1String(e.name))
            return e.type;
    return ftUnknown;
}

int FieldTypeByJdbcType(int ACode)
{
    // Several codes share one result, as the three character types do with ftString, so the JDBC
    // code cannot be recovered from the field type.
    switch (ACode) {
    case 1:      // CHAR
    case 12:     // VARCHAR
    case -1:     // LONGVARCHAR
        return ftString;
    case 2:      // NUMERIC
    case 6:      // FLOAT
    case 7:      // REAL
    case 8:      // DOUBLE
        return ftFloat;
    case 3: return ftBCD;          // DECIMAL
    case 4: return ftInteger;      // INTEGER
    case 5: return ftSmallint;     // SMALLINT
    case 16: return ftBoolean;     // BOOLEAN
    case 70: return ftDataSet;     // DATALINK
    case 91: return ftDate;        // DATE
    case 92: return ftTime;        // TIME
    case 93: return ftTimeStamp;   // TIMESTAMP
    case 1111:                     // OTHER
    case 2000:                     // JAVA_OBJECT
        return ftObject;
    case 2003: return ftArray;     // ARRAY
    case 2004: return ftBlob;      // BLOB
    case 2005:                     // CLOB
    case 2011:                     // NCLOB
        return ftOraClob;
    case 2006: return ftReference; // REF
    case -16:                      // LONGNVARCHAR
    case -15:                      // NCHAR
    case -9:                       // NVARCHAR
        return ftWideString;
    case -6: return ftByte;        // TINYINT
    case -5: return ftLargeint;    // BIGINT
    case -4:                       // LONGVARBINARY
    case -3:                       // VARBINARY
        return ftVarBytes;
    case -2: return ftBytes;       // BINARY
    default: return ftUnknown;     // BIT, NULL and the rest
    }
}

QString FieldTypeName(int AFieldType)
{
    static const char *const kNames[] = {
        "",          "String",   "Smallint",    "Integer",   "Word",       "Boolean",  "Float",    "Currency",
        "BCD",       "Date",     "Time",        "Datetime",  "Bytes",      "Varbytes", "Autoinc",  "Blob",
        "Memo",      "Graphic",  "FmtMemo",     "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor", "FixedChar",
        "WideString", "Largeint", "ATD",        "Array",     "Reference",  "Dataset",  "Blob",     "Clob",
        "Variant",   "Interface", "IDispatch",  "Guid",      "Timestamp",  "FmtBcd",
    };
    // The field type is the index into kNames, so the order of the names must follow the numbering
    // of the constants. The assertion checks the length of the table but not its order.
    constexpr int count = int(sizeof(kNames) / sizeof(kNames[0]));
    static_assert(count == ftFMTBcd + 1);
    if (AFieldType < 0 || AFieldType >= count)
        return QString();
    return QString::fromLatin1(kNames[AFieldType]);
}

bool VarMatches(const QVariant &AValue, const QVariant &ACandidates)
{
    VX_ASSERT(!isArray(AValue));
    if (!isArray(ACandidates)) {
        // This concerns an invalid candidate; a valid null one goes on to varEquals and matches a
        // null value.
        if (!ACandidates.isValid())
            return false;
        return varEquals(AValue, ACandidates);
    }
    // toList also turns a string list into variants, so both kinds of list share this loop. An
    // empty list matches nothing.
    const QVariantList list = ACandidates.toList();
    for (const QVariant &candidate : list)
        if (varEquals(AValue, candidate))
            return true;
    return false;
}

QDateTime TruncateToMinutes(const QDateTime &ADateTime)
{
    // Changing a copy keeps the date and the time zone: 10:42:37.250 becomes 10:42:00.000 on the
    // same day.
    QDateTime result = ADateTime;
    const QTime t = ADateTime.time();
    result.setTime(QTime(t.hour(), t.minute(), 0, 0));
    return result;
}

QRect RectFromPoints(const QPoint &P1, const QPoint &P2)
{
    // QRect counts both corners as inside, so the width is one more than the difference: (5,8) and
    // (2,3) give left 2, top 3, right 5, bottom 8, width 4 and height 6.
    return QRect(QPoint(qMin(P1.x(), P2.x()), qMin(P1.y(), P2.y())), QPoint(qMax(P1.x(), P2.x()), qMax(P1.y(), P2.y())));
}

// --- Components --------------------------------------------------------------------

namespace {

QObject *cloneWith(const QObject *AComponent, QObject *AOwner, const TPropertyCopyFilter &AFilter)
{
    VX_ASSERT(AComponent != nullptr);
    // Deleting a half-made copy also takes it out of its owner.
    std::unique_ptr<QObject> copy(CreateComponent(AComponent->metaObject(), AOwner));
    AssignPublishedProperties(TPublishedObject(const_cast<QObject *>(AComponent)), TPublishedObject(copy.get()),
                              AFilter);
    // Must stay the last step: after release an exception would no longer delete the copy.
    return copy.release();
}

}  // namespace

QObject *CloneComponent(const QObject *AComponent, QObject *AOwner)
{
    return cloneWith(AComponent, AOwner, TPropertyCopyFilter());
}

QObject *CloneConnectionComponent(const QObject *AComponent, QObject *AOwner)
{
    return cloneWith(AComponent, AOwner, [](const QString &, const QMetaProperty &AProperty, QVariant &AValue) {
        // Leaves a property of another type alone even when it bears one of the names below, since
        // False would be a wrong value for it.
        if (!IsBooleanProperty(AProperty))
            return;
        const QLatin1String name(AProperty.name());
        if (name.compare(QLatin1String("Connected"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("IsConnected"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("LoginPrompt"), Qt::CaseInsensitive) == 0)
            AValue = false;
    });
}
