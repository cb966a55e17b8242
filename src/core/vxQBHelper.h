#pragma once
// Small shared helpers: wide-string arrays, SQL string literals, text tests,
// variant and field-type conversions used when the metadata XML is read,
// rectangles, and copies of components through their published properties.
// (The screen, bitmap and shell helpers belong to the widget library.)

#include "platform/Exception.h"
#include "platform/FieldTypes.h"

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

// A dynamic array of wide strings: a QStringList (index from 0, count()).
using TvxWideStringArray = QStringList;
// A dynamic array of integers.
using TvxIntegerArray = QList<int>;

// Raised when a variant cannot be converted to the type asked for.
class EVariantTypeCastError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EVariantTypeCastError"); }
};

// --- Strings and arrays --------------------------------------------------------

// The pieces of S between separators. Adjacent separators give empty pieces,
// the empty text gives one empty piece, and a separator in the last position of
// S stays at the end of the last piece.
TvxWideStringArray SplitWideString(const QString &S, QChar ASeparator);
// The items in order, with the separator before an item only when the text
// built so far is not empty.
QString JoinWideStrings(const TvxWideStringArray &AArray, QChar ASeparator);
// Index of the first item after AIndex equal to item AIndex, or -1.
int FindNextEqualItem(const TvxWideStringArray &AArray, int AIndex);
// Removes item AIndex; an index outside the array changes nothing.
void DeleteArrayItem(TvxWideStringArray &AArray, int AIndex);
bool IntInArray(int AValue, const TvxIntegerArray &AValues);
TvxIntegerArray CopyIntArray(const TvxIntegerArray &AValues);

QString EscapeSingleQuotes(const QString &S);
QString QuoteSQLString(const QString &S);
// For a text longer than one character between single quotes: the text between
// them with every doubled quote made single. Any other text is returned as is.
QString UnquoteSQLString(const QString &S);

// Case-insensitive prefix and suffix tests; an empty prefix or suffix is true.
bool StartsWithText(const QString &APrefix, const QString &S);
bool EndsWithText(const QString &ASuffix, const QString &S);

enum TReplaceFlag : unsigned { rfReplaceAll = 0x1, rfIgnoreCase = 0x2 };
using TReplaceFlags = unsigned;
// Replaces the first (or, with rfReplaceAll, every) occurrence of AOldPattern.
QString WideReplace(const QString &S, const QString &AOldPattern, const QString &ANewPattern, TReplaceFlags AFlags);

bool IsLetterChar(QChar C);
bool IsUpperCaseChar(QChar C);
bool IsDigitChar(QChar C);
bool IsLetterOrDigitChar(QChar C);

// --- Variants and field types ----------------------------------------------------

// A null variant gives ADefault; a text is read as an integer (ADefault when it
// is not one); any other variant is converted (EVariantTypeCastError on failure).
int VarToIntDef(const QVariant &V, int ADefault);
// Empty or null gives 0; a text gives its number, or FieldTypeByDbTypeName of it;
// any other variant is converted to an integer.
int VarToFieldTypeCode(const QVariant &V);
// Field type of a .NET DbType name (compared in upper case); 0 when unknown.
int FieldTypeByDbTypeName(const QString &AName);
// Field type of a JDBC type number; 0 when unknown.
int FieldTypeByJdbcType(int ACode);
// The name shown in field lists for a field type 0..37; empty otherwise.
QString FieldTypeName(int AFieldType);
// Whether AValue equals ACandidates or, when ACandidates is a list, one of its
// elements. An empty (invalid) candidate matches nothing. AValue must not be a
// list (assertion). Numbers compare numerically, also against numeric text.
bool VarMatches(const QVariant &AValue, const QVariant &ACandidates);
// The same day, hour and minute with seconds and milliseconds zero.
QDateTime TruncateToMinutes(const QDateTime &ADateTime);

// The rectangle whose left/top are the smaller and right/bottom the larger
// coordinates of the points (QRect's right() and bottom() give those corners).
QRect RectFromPoints(const QPoint &P1, const QPoint &P2);

// --- Components --------------------------------------------------------------------

// A new component of AComponent's class with owner (parent) AOwner and a copy of
// its published properties (owned sub-objects are copied property by property).
// The class must be creatable by CreateComponent (platform/Properties.h): a
// registered factory or a Q_INVOKABLE constructor taking the owner. The caller
// owns the result when AOwner is null.
QObject *CloneComponent(const QObject *AComponent, QObject *AOwner);
template <typename T>
T *CloneComponent(const T *AComponent, QObject *AOwner)
{
    return static_cast<T *>(CloneComponent(static_cast<const QObject *>(AComponent), AOwner));
}
// CloneComponent for connections: every Boolean property named Connected,
// IsConnected or LoginPrompt (in any case, at any depth) is False in the copy,
// so the copy is closed and does not prompt for a login.
QObject *CloneConnectionComponent(const QObject *AComponent, QObject *AOwner);
template <typename T>
T *CloneConnectionComponent(const T *AComponent, QObject *AOwner)
{
    return static_cast<T *>(CloneConnectionComponent(static_cast<const QObject *>(AComponent), AOwner));
}
