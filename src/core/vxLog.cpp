/*
 * Passes messages, prefixed with a context, to a logger set from outside, turns exceptions and
 * objects into log text, and implements small text and integer buffers. A message with arguments
 * is formatted first and then goes through the plain overload of its level, which adds the
 * context. An object dump runs from Component through ComponentText to two recursive helpers that
 * collect lines in one list and mask secrets on the way. The two text buffers keep a count beside
 * storage that may be larger, so the count tells what is in use.
 */
#include "core/vxLog.h"

#include "platform/Exception.h"

#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

using namespace vxplatform;

// ---------------------------------------------------------------------------
// TvxLogHelper

QString TvxLogHelper::MakeContext(const QString &AClassName, const void *AObject)
{
    return Format(QStringLiteral("%s(%p)."), QVariantList{AClassName, FormatArg(AObject)});
}

void TvxLogHelper::Debug(const QString &AMessage) const
{
    if (fLogger)
        fLogger->Debug(fContext + AMessage);
}

void TvxLogHelper::Info(const QString &AMessage) const
{
    if (fLogger)
        fLogger->Info(fContext + AMessage);
}

void TvxLogHelper::Warn(const QString &AMessage) const
{
    if (fLogger)
        fLogger->Warn(fContext + AMessage);
}

void TvxLogHelper::Error(const QString &AMessage) const
{
    if (fLogger)
        fLogger->Error(fContext + AMessage);
}

void TvxLogHelper::Fatal(const QString &AMessage) const
{
    if (fLogger)
        fLogger->Fatal(fContext + AMessage);
}

// Formats first and then calls the one-argument overload, so the context is added afterwards and a
// percent sign in it is never read as a placeholder.
void TvxLogHelper::Debug(const QString &AMessage, const QVariantList &AArgs) const
{
    if (fLogger)
        Debug(Format(AMessage, AArgs));
}

void TvxLogHelper::Info(const QString &AMessage, const QVariantList &AArgs) const
{
    if (fLogger)
        Info(Format(AMessage, AArgs));
}

void TvxLogHelper::Warn(const QString &AMessage, const QVariantList &AArgs) const
{
    if (fLogger)
        Warn(Format(AMessage, AArgs));
}

void TvxLogHelper::Error(const QString &AMessage, const QVariantList &AArgs) const
{
    if (fLogger)
        Error(Format(AMessage, AArgs));
}

void TvxLogHelper::Fatal(const QString &AMessage, const QVariantList &AArgs) const
{
    if (fLogger)
        Fatal(Format(AMessage, AArgs));
}

namespace {

// The platform's own exceptions name themselves; for others the name comes from the run-time type,
// so a std::runtime_error caught as std::exception is still reported as such.
QString ExceptionClassName(const std::exception &AException)
{
    if (const auto *own = dynamic_cast<const ::Exception *>(&AException))
        return own->ClassName();
    const char *mangled = typeid(AException).name();
    int status = 0;
    // __cxa_demangle returns a malloc buffer, or null on failure, when the mangled name serves
    // instead. The buffer is freed only after its text is in the QString.
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return result;
}

QString ExceptionMessage(const std::exception &AException)
{
    if (const auto *own = dynamic_cast<const ::Exception *>(&AException))
        return own->Message();
    return QString::fromUtf8(AException.what());
}

} // namespace

void TvxLogHelper::Exception(const QString &APlace, const std::exception &AException) const
{
    if (!fLogger)
        return;
    Error(QStringLiteral("%s: Exception: %s; Message: %s"),
          QVariantList{APlace, ExceptionClassName(AException), ExceptionMessage(AException)});
}

// --- component dumps

namespace {

const QString MaskedValue = QStringLiteral("'******'");

bool IsSecretName(const QString &AName)
{
    const QString name = AName.toLower();
    return name.contains(QLatin1String("password")) || name.contains(QLatin1String("pwd"))
           || name.contains(QLatin1String("connectionstring")) || name.contains(QLatin1String("connection string"))
           || name.contains(QLatin1String("connection_string"));
}

// Masks "password=..." and "pwd=..." entries inside a text (connection
// parameters kept in a property of another name).
QString MaskSecretsInText(const QString &AText)
{
    // The quoted and braced forms are tried before the plain one, so a semicolon inside them does
    // not end the value: Password="a;b";Port=1 becomes Password=******;Port=1. A plain value runs
    // to the next semicolon or line end.
    static const QRegularExpression secret(QStringLiteral("((?:password|pwd)\\s*=\\s*)(\"[^\"]*\"|'[^']*'|\\{[^}]*\\}|[^;\\r\\n]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString result = AText;
    result.replace(secret, QStringLiteral("\\1******"));
    return result;
}

// Single quotes are doubled first, because the next two steps insert quotes that must stay single.
// A line feed closes the literal and opens it again: a, line feed, b gives 'a'#10'b'.
QString QuoteText(const QString &AText)
{
    QString result = AText;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    result.replace(QLatin1Char('\r'), QLatin1String("'#13'"));
    result.replace(QLatin1Char('\n'), QLatin1String("'#10'"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

QObject *AsObject(const QVariant &AValue)
{
    if (AValue.metaType().flags() & QMetaType::PointerToQObject)
        return qvariant_cast<QObject *>(AValue);
    return nullptr;
}

// Enumerations are tested before the switch so that they print as key names. Texts are masked
// before they are quoted, since doubled quotes would change what the secret pattern sees.
QString ValueText(const QMetaProperty &AProperty, const QVariant &AValue)
{
    if (!AValue.isValid())
        return QStringLiteral("nil");
    if (AProperty.isEnumType()) {
        const QMetaEnum enumerator = AProperty.enumerator();
        const int value = AValue.toInt();
        // valueToKeys joins the keys with a bar, so a value with flags A and B prints as [A, B].
        if (AProperty.isFlagType())
            return QLatin1Char('[') + QString::fromLatin1(enumerator.valueToKeys(value)).replace(QLatin1Char('|'), QLatin1String(", "))
                   + QLatin1Char(']');
        const char *key = enumerator.valueToKey(value);
        return key ? QString::fromLatin1(key) : QString::number(value);
    }
    switch (AValue.metaType().id()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        return QuoteText(MaskSecretsInText(AValue.toString()));
    case QMetaType::QStringList: {
        QStringList items;
        for (const QString &item : AValue.toStringList())
            items.append(QuoteText(MaskSecretsInText(item)));
        return QLatin1Char('(') + items.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    default:
        break;
    }
    if (AValue.canConvert<QString>())
        return MaskSecretsInText(AValue.toString());
    return QStringLiteral("(%1)").arg(QString::fromLatin1(AValue.typeName()));
}

// Expands object-valued properties in place under a dotted name, such as Font.Size = 10. AVisited
// holds the objects on the path down to this one, so a property that leads back to one of them
// adds no lines instead of recursing without end.
void DumpProperties(const QObject *AObject, const QString &APrefix, const QString &AIndent, QStringList &ALines,
                    QList<const QObject *> &AVisited)
{
    if (AVisited.contains(AObject))
        return;
    AVisited.append(AObject);
    const QMetaObject *meta = AObject->metaObject();
    // From 1: property 0 is QObject's objectName, written as the object's name.
    for (int i = 1; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable())
            continue;
        const QString name = APrefix + QString::fromLatin1(property.name());
        // Tested before the read, so the value is not fetched and an object under such a name is
        // not entered.
        if (IsSecretName(name)) {
            ALines.append(AIndent + name + QStringLiteral(" = ") + MaskedValue);
            continue;
        }
        const QVariant value = property.read(AObject);
        if (value.metaType().flags() & QMetaType::PointerToQObject) {
            if (QObject *child = AsObject(value))
                DumpProperties(child, name + QLatin1Char('.'), AIndent, ALines, AVisited);
            else
                ALines.append(AIndent + name + QStringLiteral(" = nil"));
            continue;
        }
        ALines.append(AIndent + name + QStringLiteral(" = ") + ValueText(property, value));
    }
    // Takes the object off the path again. One reached through two separate properties is
    // therefore dumped under both; only a loop is cut.
    AVisited.removeLast();
}

void DumpObject(const QObject *AObject, const QString &AIndent, QStringList &ALines, QList<const QObject *> &AVisited)
{
    ALines.append(AIndent + QStringLiteral("object ") + AObject->objectName() + QStringLiteral(": ")
                  + QString::fromLatin1(AObject->metaObject()->className()));
    DumpProperties(AObject, QString(), AIndent + QStringLiteral("  "), ALines, AVisited);
    // Owned components with a name of their own follow as nested blocks.
    for (const QObject *child : AObject->children())
        if (!child->objectName().isEmpty() && !AVisited.contains(child))
            DumpObject(child, AIndent + QStringLiteral("  "), ALines, AVisited);
    ALines.append(AIndent + QStringLiteral("end"));
}

} // namespace

QStringList TvxLogHelper::ComponentText(const QObject *AObject)
{
    QStringList lines;
    if (!AObject)
        return lines;
    QList<const QObject *> visited;
    DumpObject(AObject, QString(), lines, visited);
    return lines;
}

void TvxLogHelper::Component(const QObject *AObject) const
{
    if (!fLogger)
        return;
    // The overload without arguments is used, so percent signs in property values are not taken as
    // placeholders.
    for (const QString &line : ComponentText(AObject))
        Info(line);
}

// The holder lives on the stack and only points to the object. A TFoo gives the heading "object
// TFoo: TvxInternalPersistentSaver" and lines such as SavedPersistent.Prop = Value. Children of
// the object are not listed, because only the holder's children are walked.
void TvxLogHelper::Persistent(QObject *AObject) const
{
    if (!fLogger || !AObject)
        return;
    TvxInternalPersistentSaver saver;
    saver.setObjectName(QString::fromLatin1(AObject->metaObject()->className()));
    saver.SetSavedPersistent(AObject);
    Component(&saver);
}

// ---------------------------------------------------------------------------
// TvxSimpleStringBuilder

TvxSimpleStringBuilder &TvxSimpleStringBuilder::Append(const QString &AString)
{
    if (AString.isEmpty())
        return *this;
    // Slots beyond fCount are spare, left by growth or by Clear. The array grows when none is
    // left: from 0 to 100, then to 300, then to 700.
    if (static_cast<size_t>(fCount) >= fResult.size())
        fResult.resize(static_cast<size_t>(fCount) * 2 + 100);
    fResult[static_cast<size_t>(fCount++)] = AString;
    fLength += AString.size();
    return *this;
}

// An empty AString adds one part, the line break; any other text adds two. This matters to callers
// that keep a Count for PartsFrom.
TvxSimpleStringBuilder &TvxSimpleStringBuilder::AppendLine(const QString &AString)
{
    Append(AString);
    return Append(QStringLiteral("\r\n"));
}

void TvxSimpleStringBuilder::Clear()
{
    for (int i = 0; i < fCount; ++i)
        fResult[static_cast<size_t>(i)] = QString();
    fCount = 0;
    fLength = 0;
}

// Measures first so that the result is reserved once. AFirst equal to Count gives an empty text;
// it must not be negative, since it indexes the array directly.
QString TvxSimpleStringBuilder::PartsFrom(int AFirst) const
{
    qsizetype length = 0;
    for (int i = AFirst; i < fCount; ++i)
        length += fResult[static_cast<size_t>(i)].size();
    QString result;
    result.reserve(length);
    for (int i = AFirst; i < fCount; ++i)
        result.append(fResult[static_cast<size_t>(i)]);
    return result;
}

QString TvxSimpleStringBuilder::ToWideString() const
{
    switch (fCount) {
    case 0:
        return QString();
    case 1:
        return fResult[0];
    case 2:
        return fResult[0] + fResult[1];
    default:
        break;
    }
    QString result;
    result.reserve(fLength);
    for (int i = 0; i < fCount; ++i)
        result.append(fResult[static_cast<size_t>(i)]);
    return result;
}

// ---------------------------------------------------------------------------
// TvxSimpleCharBuffer

void TvxSimpleCharBuffer::Clear()
{
    // Storage that a long token has grown is replaced by 64 fresh characters. At 64 already, the
    // old characters stay and are overwritten, as fCount marks the end.
    if (fResult.size() != 64)
        fResult = QString(64, QChar(0));
    fCount = 0;
}

TvxSimpleCharBuffer &TvxSimpleCharBuffer::Append(QChar AChar)
{
    // Doubles when full, so 64 goes to 128 and then 256.
    if (fCount >= fResult.size())
        fResult.resize(std::max<qsizetype>(fCount * 2, 64));
    fResult[fCount++] = AChar;
    return *this;
}

TvxSimpleCharBuffer &TvxSimpleCharBuffer::Append(const QString &AString)
{
    for (const QChar ch : AString)
        Append(ch);
    return *this;
}

// ---------------------------------------------------------------------------
// TvxIntegerList

void TvxIntegerList::CheckIndex(int AIndex) const
{
    // Count itself is already out of range, so an empty list rejects every index.
    if (AIndex < 0 || AIndex >= fItems.size())
        throw ::Exception(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

int TvxIntegerList::Add(int AItem)
{
    fItems.append(AItem);
    return static_cast<int>(fItems.size()) - 1;
}

int TvxIntegerList::Get(int AIndex) const
{
    CheckIndex(AIndex);
    return fItems.at(AIndex);
}

void TvxIntegerList::Put(int AIndex, int AItem)
{
    CheckIndex(AIndex);
    fItems[AIndex] = AItem;
}

void TvxIntegerList::Delete(int AIndex)
{
    CheckIndex(AIndex);
    fItems.removeAt(AIndex);
}

int TvxIntegerList::IndexOf(int AItem) const
{
    return static_cast<int>(fItems.indexOf(AItem));
}

void TvxIntegerList::Sort()
{
    std::sort(fItems.begin(), fItems.end());
}
