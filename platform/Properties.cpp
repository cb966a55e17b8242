/*
 * Reads, writes, copies and prints the properties that Qt's meta-object system knows of an object
 * or gadget, and creates components from their meta-objects. Callers name a property as text;
 * FindPublishedProperty turns the name into a QMetaProperty, GetPropValue and SetPropValue convert
 * between the stored type and plain ints, names or object pointers, and TPublishedObject does the
 * raw access. Dotted paths are walked recursively, and a gadget held by value is changed in a copy
 * that is written back on the way out. Copying and the text form are built on the same value
 * functions, so they share their conversions. The one state kept here is the map of component
 * factories, guarded by a mutex.
 */
#include "platform/Properties.h"

#include <QMetaEnum>
#include <QMetaType>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include <climits>
#include <map>
#include <mutex>

namespace vxplatform {

namespace {

// Properties of QObject itself (objectName) have the lowest indexes in each QObject class, so
// starting at QObject's property count hides them. A gadget has no such base and starts at 0.
int firstPublishedIndex(const QMetaObject *AMetaObject)
{
    return AMetaObject->inherits(&QObject::staticMetaObject) ? QObject::staticMetaObject.propertyCount() : 0;
}

[[noreturn]] void raiseUnknown(const QString &APropName)
{
    throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(APropName));
}

// Being noreturn lets toBoolean end on this call without a return value. The message shows the
// value through toString, so a value with no text form appears as "".
[[noreturn]] void raiseInvalid(const QMetaProperty &AProperty, const QVariant &AValue)
{
    throw EPropertyError(QStringLiteral("Invalid value \"%1\" for property %2")
                             .arg(AValue.toString(), QString::fromLatin1(AProperty.name())));
}

// Raises for a nil object and for an unknown name, so callers can use the result without testing
// isValid.
QMetaProperty requireProperty(const TPublishedObject &AObject, const QString &APropName)
{
    if (AObject.IsNull())
        throw EPropertyError(QStringLiteral("Property %1 of a nil object").arg(APropName));
    const QMetaProperty prop = FindPublishedProperty(AObject.MetaObject(), APropName);
    if (!prop.isValid())
        raiseUnknown(APropName);
    return prop;
}

// Bool and the enumeration types are not in this list; callers that accept them test for them
// separately.
bool isIntegral(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A text that reads as a whole number 0 or above.
bool readOrdinal(const QString &AText, qlonglong &AResult)
{
    // Surrounding blanks are dropped, but a sign is refused: "-1" does not count as a number here
    // and callers go on to treat it as a name.
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return false;
    // isDigit also accepts the digits of other scripts, so the range test keeps this to ASCII 0 to
    // 9.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    bool ok = false;
    // A run of digits too long for 64 bits fails here, and the caller must then ignore AResult.
    AResult = text.toLongLong(&ok);
    return ok;
}

// The numeric value held by a variant of an enumeration type.
qlonglong enumVariantToInt(const QVariant &AValue)
{
    bool ok = false;
    const qlonglong n = AValue.toLongLong(&ok);
    if (ok)
        return n;
    // When Qt offers no conversion to a number, the value is read straight from the variant's
    // storage with the width of the type, sign-extended. Any other width gives 0.
    const void *data = AValue.constData();
    switch (AValue.metaType().sizeOf()) {
    case 1: return *static_cast<const qint8 *>(data);
    case 2: return *static_cast<const qint16 *>(data);
    case 4: return *static_cast<const qint32 *>(data);
    case 8: return *static_cast<const qint64 *>(data);
    default: return 0;
    }
}

// Compares without regard to case, and the first matching key in declaration order wins. A key may
// well have the value 0, so only AOk tells a match from a failure.
int enumKeyValue(const QMetaEnum &AEnum, const QString &AKey, bool &AOk)
{
    const QString key = AKey.trimmed();
    for (int i = 0; i < AEnum.keyCount(); ++i) {
        if (key.compare(QLatin1String(AEnum.key(i)), Qt::CaseInsensitive) == 0) {
            AOk = true;
            return AEnum.value(i);
        }
    }
    AOk = false;
    return 0;
}

bool toBoolean(const QMetaProperty &AProperty, const QVariant &AValue)
{
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool();
    // Stays -1 when no branch below recognizes the type, which makes the final range test refuse
    // the value. A double counts only when it is whole: 1.0 gives true, while 0.5 truncates to 0,
    // differs from itself and leaves -1.
    qlonglong n = -1;
    if (isIntegral(AValue))
        n = AValue.toLongLong();
    else if (AValue.typeId() == QMetaType::Double && AValue.toDouble() == double(qlonglong(AValue.toDouble())))
        n = qlonglong(AValue.toDouble());
    else if (AValue.typeId() == QMetaType::QString || AValue.typeId() == QMetaType::QByteArray) {
        const QString text = AValue.toString().trimmed();
        // Digits go to the 0 or 1 test below, so "1" is true and "2" is refused. Other text has to
        // be True or False in any case.
        if (!readOrdinal(text, n)) {
            if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return true;
            if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return false;
            raiseInvalid(AProperty, AValue);
        }
    }
    if (n == 0 || n == 1)
        return n == 1;
    raiseInvalid(AProperty, AValue);
}

int toEnumValue(const QMetaProperty &AProperty, const QVariant &AValue)
{
    const QMetaEnum me = AProperty.enumerator();
    qlonglong n = -1;
    bool byNumber = false;
    // Three sources of a number are tried in turn: an integer or enumeration variant, a whole
    // double, and text made of digits. What is left is looked up as a key name.
    if (isIntegral(AValue) || AValue.metaType().flags().testFlag(QMetaType::IsEnumeration)) {
        n = enumVariantToInt(AValue);
        byNumber = true;
    } else if (AValue.typeId() == QMetaType::Double && AValue.toDouble() == double(qlonglong(AValue.toDouble()))) {
        n = qlonglong(AValue.toDouble());
        byNumber = true;
    } else {
        byNumber = readOrdinal(AValue.toString(), n);
    }
    if (!byNumber) {
        bool ok = false;
        const int v = enumKeyValue(me, AValue.toString(), ok);
        if (!ok)
            raiseInvalid(AProperty, AValue);
        return v;
    }
    // The range is tested before narrowing, since 4294967297 would otherwise be cut to 1 and could
    // pass as a valid key. A number that no key has is refused as well.
    if (n < INT_MIN || n > INT_MAX || me.valueToKey(int(n)) == nullptr)
        raiseInvalid(AProperty, AValue);
    return int(n);
}

int toSetValue(const QMetaProperty &AProperty, const QVariant &AValue)
{
    // The union of all keys is the mask of permitted bits. With keys 1, 2 and 4 it is 7, so 5 is
    // accepted and 8 is refused.
    const QMetaEnum me = AProperty.enumerator();
    int all = 0;
    for (int i = 0; i < me.keyCount(); ++i)
        all |= me.value(i);
    qlonglong n = 0;
    if (isIntegral(AValue) || AValue.metaType().flags().testFlag(QMetaType::IsEnumeration)
        || readOrdinal(AValue.toString(), n)) {
        // readOrdinal has already filled n when the value was text; a numeric variant skipped it
        // through the short-circuit and is read here.
        if (isIntegral(AValue) || AValue.metaType().flags().testFlag(QMetaType::IsEnumeration))
            n = enumVariantToInt(AValue);
        if (n < 0 || n > INT_MAX || (int(n) & ~all) != 0)
            raiseInvalid(AProperty, AValue);
        return int(n);
    }
    // Accepts both "[a, b]" and "a|b", the forms that writeProperties and GetPropValue produce.
    // Empty text and "[]" give no names and so the empty set, 0.
    QString text = AValue.toString().trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    int result = 0;
    // SkipEmptyParts drops only parts with no characters. Blanks around a name are trimmed by
    // enumKeyValue, but a part of blanks alone, as in "[a, ]", matches no key and raises.
    const QStringList names = text.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        bool ok = false;
        const int v = enumKeyValue(me, name, ok);
        if (!ok)
            raiseInvalid(AProperty, AValue);
        result |= v;
    }
    return result;
}

// The sub-object a path walks into from one property.
struct SubObject
{
    // When isGadgetValue is set, this points into the storage of gadgetValue, so the SubObject has
    // to stay alive for as long as the object is used.
    TPublishedObject object;
    QVariant gadgetValue;   // holds a gadget value while it is walked
    bool isGadgetValue = false;
};

// Returns false both for a nil pointer and for a property that is no object or gadget at all;
// callers treat the two alike.
bool subObjectOf(const TPublishedObject &AObject, const QMetaProperty &AProperty, SubObject &AResult)
{
    const QMetaType type = AProperty.metaType();
    if (IsObjectProperty(AProperty)) {
        QObject *sub = AObject.Read(AProperty).value<QObject *>();
        if (!sub)
            return false;
        AResult.object = TPublishedObject(sub);
        return true;
    }
    if (type.flags().testFlag(QMetaType::PointerToGadget)) {
        const QVariant v = AObject.Read(AProperty);
        // The variant stores the pointer itself, so constData is the address of that pointer. The
        // gadget is then walked in place, and changes to it need no writing back.
        void *p = *static_cast<void *const *>(v.constData());
        if (!p)
            return false;
        AResult.object = TPublishedObject(p, type.metaObject());
        return true;
    }
    if (type.flags().testFlag(QMetaType::IsGadget)) {
        // Reading a gadget by value yields a copy. Writes through AResult.object reach only this
        // copy until setByPath stores it in the owner.
        AResult.gadgetValue = AObject.Read(AProperty);
        AResult.isGadgetValue = true;
        AResult.object = TPublishedObject(AResult.gadgetValue.data(), type.metaObject());
        return true;
    }
    return false;
}

// An empty part raises, so "", ".a" and "a..b" are all refused before any property is read.
QStringList splitPath(const QString &APath)
{
    const QStringList parts = APath.split(QLatin1Char('.'));
    for (const QString &p : parts)
        if (p.isEmpty())
            throw EPropertyError(QStringLiteral("Invalid property path \"%1\"").arg(APath));
    return parts;
}

// Each step resolves one part and recurses while its SubObject is still on the stack, which keeps
// a gadget copy alive until the value below it has been read.
QVariant getByPath(const TPublishedObject &AObject, const QStringList &AParts, int AIndex, bool APreferStrings)
{
    const QMetaProperty prop = requireProperty(AObject, AParts.at(AIndex));
    if (AIndex == AParts.size() - 1)
        return GetPropValue(AObject, prop, APreferStrings);
    SubObject sub;
    if (!subObjectOf(AObject, prop, sub))
        throw EPropertyError(QStringLiteral("Property %1 holds no object").arg(AParts.mid(0, AIndex + 1).join(QLatin1Char('.'))));
    return getByPath(sub.object, AParts, AIndex + 1, APreferStrings);
}

void setByPath(const TPublishedObject &AObject, const QStringList &AParts, int AIndex, const QVariant &AValue)
{
    const QMetaProperty prop = requireProperty(AObject, AParts.at(AIndex));
    if (AIndex == AParts.size() - 1) {
        SetPropValue(AObject, prop, AValue);
        return;
    }
    SubObject sub;
    if (!subObjectOf(AObject, prop, sub))
        throw EPropertyError(QStringLiteral("Property %1 holds no object").arg(AParts.mid(0, AIndex + 1).join(QLatin1Char('.'))));
    setByPath(sub.object, AParts, AIndex + 1, AValue);
    // A gadget copy is put back after the deeper levels have changed it. For "Area.Min.X" with two
    // gadgets held by value, X is set in the copy of Min, Min is written into the copy of Area,
    // and Area into the object, so both properties have to be writable.
    if (sub.isGadgetValue) {
        if (!prop.isWritable())
            throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(QString::fromLatin1(prop.name())));
        AObject.Write(prop, sub.gadgetValue);
    }
}

// Recursive so that a gadget value read on the way stays alive while it is walked.
bool isPropPath(const TPublishedObject &AObject, const QStringList &AParts, int AIndex)
{
    if (AObject.IsNull() || AParts.at(AIndex).isEmpty())
        return false;
    const QMetaProperty prop = FindPublishedProperty(AObject.MetaObject(), AParts.at(AIndex));
    if (!prop.isValid())
        return false;
    if (AIndex == AParts.size() - 1)
        return true;
    SubObject sub;
    // A nil object on the way makes the path invalid rather than raising, so the answer depends on
    // the current values as well as on the classes.
    return subObjectOf(AObject, prop, sub) && isPropPath(sub.object, AParts, AIndex + 1);
}

void assignProperties(const TPublishedObject &ASource, const TPublishedObject &ADest,
                      const TPropertyCopyFilter &AFilter, const QString &APrefix)
{
    // The destination has to be of the source's class or a descendant, which guarantees that every
    // property listed from the source also exists in it.
    if (!ADest.MetaObject()->inherits(ASource.MetaObject()))
        throw EPropertyError(QStringLiteral("Cannot assign a %1 to a %2").arg(ASource.ClassName(), ADest.ClassName()));
    for (const QMetaProperty &prop : GetPublishedProperties(ASource.MetaObject())) {
        if (!prop.isStored())
            continue;
        const QString path = APrefix + QString::fromLatin1(prop.name());
        if (IsObjectProperty(prop)) {
            QObject *source = ASource.Read(prop).value<QObject *>();
            // A sub-object whose parent is the source belongs to it, so its properties are copied
            // into the destination's own sub-object instead of sharing the pointer. This comes
            // before the isWritable test because the property itself is not written. If the
            // destination holds none, the sub-object is skipped.
            if (source && ASource.IsQObject() && source->parent() == ASource.Object()) {
                QObject *dest = ADest.Read(prop).value<QObject *>();
                if (dest)
                    assignProperties(TPublishedObject(source), TPublishedObject(dest), AFilter, path + QLatin1Char('.'));
                continue;
            }
            if (!prop.isWritable())
                continue;
            // An object owned elsewhere, or nil, is copied as a reference: the destination
            // receives the same pointer.
            QVariant value = QVariant::fromValue(source);
            if (AFilter)
                AFilter(path, prop, value);
            SetPropValue(ADest, prop, value);
            continue;
        }
        if (!prop.isWritable())
            continue;
        // A gadget is copied whole, so the filter is called once for it and not for its inner
        // properties. For a pointer to a gadget the pointer is what gets passed on.
        if (IsGadgetProperty(prop)) {
            QVariant value = ASource.Read(prop);
            if (AFilter)
                AFilter(path, prop, value);
            ADest.Write(prop, value);
            continue;
        }
        // Enumerations and sets arrive here as plain ints, which is also how the filter receives
        // them; SetPropValue checks them and converts them back.
        QVariant value = GetPropValue(ASource, prop);
        if (AFilter)
            AFilter(path, prop, value);
        SetPropValue(ADest, prop, value);
    }
}

// A text in the quoted form of the component text: printable runs in single
// quotes (quotes doubled), other characters as #code.
QString quotedText(const QString &AText)
{
    // The loop would produce nothing at all for an empty text, so the empty pair of quotes is
    // returned here.
    if (AText.isEmpty())
        return QStringLiteral("''");
    QString result;
    // Tracks whether a quoted run is open, so that quotes are written only where runs begin and
    // end. The text It's, a line feed and x become 'It''s'#10'x'.
    bool inQuotes = false;
    for (QChar c : AText) {
        if (c.unicode() < 32) {
            if (inQuotes)
                result += QLatin1Char('\'');
            inQuotes = false;
            result += QLatin1Char('#') + QString::number(c.unicode());
            continue;
        }
        if (!inQuotes)
            result += QLatin1Char('\'');
        inQuotes = true;
        result += c;
        if (c == QLatin1Char('\''))
            result += c;
    }
    if (inQuotes)
        result += QLatin1Char('\'');
    return result;
}

void writeProperties(const TPublishedObject &AObject, const QString &APrefix, QStringList &ALines)
{
    for (const QMetaProperty &prop : GetPublishedProperties(AObject.MetaObject())) {
        if (!prop.isStored())
            continue;
        const QString name = APrefix + QString::fromLatin1(prop.name());
        if (IsObjectProperty(prop) || IsGadgetProperty(prop)) {
            SubObject sub;
            if (!subObjectOf(AObject, prop, sub))
                continue;
            // The gadget test has to come first: a gadget has no QObject behind it, and the
            // short-circuit keeps Object()->parent() from being called for one.
            const bool owned = IsGadgetProperty(prop)
                               || (AObject.IsQObject() && sub.object.Object()->parent() == AObject.Object());
            // An owned object is written out property by property, while one owned elsewhere
            // appears only by its object name and is left out when it has none.
            if (owned)
                writeProperties(sub.object, name + QLatin1Char('.'), ALines);
            else if (!sub.object.Object()->objectName().isEmpty())
                ALines << QStringLiteral("  %1 = %2").arg(name, sub.object.Object()->objectName());
            continue;
        }
        if (!prop.isWritable())
            continue;
        // A property that still has its declared default is omitted. Both sides are fetched
        // without APreferStrings, so enumerations and sets are compared as ints.
        const std::optional<QVariant> def = GetPropDefault(AObject.MetaObject(), QString::fromLatin1(prop.name()));
        if (def && GetPropValue(AObject, prop) == *def)
            continue;
        QString text;
        const QVariant value = GetPropValue(AObject, prop, true);
        // Set names arrive joined by "|" and are rewritten as "[a, b]". Enumeration and boolean
        // names stay unquoted, which is why they are tested before the general string case. A
        // value with no text form is left out.
        if (IsSetProperty(prop))
            text = QLatin1Char('[') + value.toString().split(QLatin1Char('|'), Qt::SkipEmptyParts).join(QStringLiteral(", "))
                   + QLatin1Char(']');
        else if (IsEnumerationProperty(prop))
            text = value.toString();
        else if (value.typeId() == QMetaType::QString)
            text = quotedText(value.toString());
        else if (value.typeId() == QMetaType::QStringList) {
            QStringList items;
            for (const QString &item : value.toStringList())
                items << quotedText(item);
            text = QStringLiteral("(") + items.join(QLatin1Char(' ')) + QStringLiteral(")");
        } else if (value.canConvert<QString>())
            text = value.toString();
        else
            continue;
        ALines << QStringLiteral("  %1 = %2").arg(name, text);
    }
}

// Held for every access to the map returned by factories().
std::mutex gFactoriesLock;
// The map is a local static, built on first use, so a class can be registered during static
// initialization whatever the order of the source files.
std::map<const QMetaObject *, TComponentFactory> &factories()
{
    static std::map<const QMetaObject *, TComponentFactory> map;
    return map;
}

}  // namespace

// --- TPublishedObject --------------------------------------------------------

TPublishedObject::TPublishedObject(QObject *AObject)
    : fObject(AObject), fInstance(AObject), fMetaObject(AObject ? AObject->metaObject() : nullptr)
{
}

// Stores only the pointer, so the gadget has to outlive this object. fObject is not set here, and
// Read and Write choose gadget access when it is null.
TPublishedObject::TPublishedObject(void *AGadget, const QMetaObject *AMetaObject)
    : fInstance(AGadget), fMetaObject(AMetaObject)
{
}

QString TPublishedObject::ClassName() const
{
    return fMetaObject ? QString::fromLatin1(fMetaObject->className()) : QString();
}

QVariant TPublishedObject::Read(const QMetaProperty &AProperty) const
{
    return fObject ? AProperty.read(fObject) : AProperty.readOnGadget(fInstance);
}

bool TPublishedObject::Write(const QMetaProperty &AProperty, const QVariant &AValue) const
{
    return fObject ? AProperty.write(fObject, AValue) : AProperty.writeOnGadget(fInstance, AValue);
}

// --- Listing -------------------------------------------------------------------

QList<QMetaProperty> GetPublishedProperties(const QMetaObject *AMetaObject)
{
    QList<QMetaProperty> result;
    if (!AMetaObject)
        return result;
    for (int i = firstPublishedIndex(AMetaObject); i < AMetaObject->propertyCount(); ++i)
        result << AMetaObject->property(i);
    return result;
}

// An exact match is tried first, so it wins over an earlier name that differs only in case.
// indexOfProperty gives -1 for no match and an index below first for QObject's own properties;
// both go on to the search without regard to case.
QMetaProperty FindPublishedProperty(const QMetaObject *AMetaObject, const QString &APropName)
{
    if (!AMetaObject || APropName.isEmpty())
        return QMetaProperty();
    const int first = firstPublishedIndex(AMetaObject);
    const int exact = AMetaObject->indexOfProperty(APropName.toLatin1().constData());
    if (exact >= first)
        return AMetaObject->property(exact);
    for (int i = first; i < AMetaObject->propertyCount(); ++i) {
        const QMetaProperty prop = AMetaObject->property(i);
        if (APropName.compare(QLatin1String(prop.name()), Qt::CaseInsensitive) == 0)
            return prop;
    }
    return QMetaProperty();
}

bool IsPublishedProp(const TPublishedObject &AObject, const QString &APropName)
{
    return !AObject.IsNull() && FindPublishedProperty(AObject.MetaObject(), APropName).isValid();
}

bool IsBooleanProperty(const QMetaProperty &AProperty)
{
    return AProperty.metaType().id() == QMetaType::Bool;
}

// Booleans count as enumerations, with the names True and False. Flag types are excluded and
// belong to IsSetProperty.
bool IsEnumerationProperty(const QMetaProperty &AProperty)
{
    return IsBooleanProperty(AProperty) || (AProperty.isEnumType() && !AProperty.isFlagType());
}

bool IsSetProperty(const QMetaProperty &AProperty)
{
    return AProperty.isEnumType() && AProperty.isFlagType();
}

bool IsObjectProperty(const QMetaProperty &AProperty)
{
    return AProperty.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

bool IsGadgetProperty(const QMetaProperty &AProperty)
{
    const QMetaType::TypeFlags flags = AProperty.metaType().flags();
    return flags.testFlag(QMetaType::IsGadget) || flags.testFlag(QMetaType::PointerToGadget);
}

// --- Values --------------------------------------------------------------------

QVariant GetPropValue(const TPublishedObject &AObject, const QMetaProperty &AProperty, bool APreferStrings)
{
    // Booleans come back as bool, enumerations and sets as int, and object pointers as plain
    // QObject *, whatever the declared type. With APreferStrings the first three become names, a
    // set's joined by "|"; an enumeration value that has no key gives an empty text.
    const QVariant value = AObject.Read(AProperty);
    if (IsBooleanProperty(AProperty)) {
        if (APreferStrings)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toBool();
    }
    if (AProperty.isEnumType()) {
        const int n = int(enumVariantToInt(value));
        if (APreferStrings) {
            const QMetaEnum me = AProperty.enumerator();
            return AProperty.isFlagType() ? QString::fromLatin1(me.valueToKeys(n)) : QString::fromLatin1(me.valueToKey(n));
        }
        return n;
    }
    if (IsObjectProperty(AProperty))
        return QVariant::fromValue(value.value<QObject *>());
    return value;
}

QVariant GetPropValue(const TPublishedObject &AObject, const QString &APropName, bool APreferStrings)
{
    return GetPropValue(AObject, requireProperty(AObject, APropName), APreferStrings);
}

// Brings the value to the property's exact type before writing. A read-only property, a value that
// cannot be converted and a write that Qt refuses all raise EPropertyError.
void SetPropValue(const TPublishedObject &AObject, const QMetaProperty &AProperty, const QVariant &AValue)
{
    if (!AProperty.isWritable())
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(QString::fromLatin1(AProperty.name())));
    QVariant value;
    if (IsBooleanProperty(AProperty)) {
        value = toBoolean(AProperty, AValue);
    } else if (AProperty.isEnumType()) {
        const int n = AProperty.isFlagType() ? toSetValue(AProperty, AValue) : toEnumValue(AProperty, AValue);
        value = QVariant(n);
        // A failed convert clears the variant, so the number is put back and Write gets the plain
        // int.
        if (!value.convert(AProperty.metaType()))
            value = QVariant(n);
    } else if (IsObjectProperty(AProperty)) {
        QObject *object = AValue.value<QObject *>();
        // nil is accepted for any object property; otherwise the object has to be of the
        // property's class or a descendant.
        if (object && !object->metaObject()->inherits(AProperty.metaType().metaObject()))
            raiseInvalid(AProperty, AValue);
        // Built with the declared pointer type rather than QObject *, so the variant matches the
        // property exactly.
        value = QVariant(AProperty.metaType(), &object);
    } else {
        value = AValue;
        // A property of type QVariant takes the value unchanged. The error reports AValue, because
        // a failed convert has already cleared the local copy.
        if (value.metaType() != AProperty.metaType() && AProperty.metaType().id() != QMetaType::QVariant
            && !value.convert(AProperty.metaType()))
            raiseInvalid(AProperty, AValue);
    }
    if (!AObject.Write(AProperty, value))
        raiseInvalid(AProperty, AValue);
}

void SetPropValue(const TPublishedObject &AObject, const QString &APropName, const QVariant &AValue)
{
    SetPropValue(AObject, requireProperty(AObject, APropName), AValue);
}

// Also accepts booleans and sets: the result is then True or False, or the set's names joined by
// "|".
QString GetEnumPropName(const TPublishedObject &AObject, const QString &APropName)
{
    const QMetaProperty prop = requireProperty(AObject, APropName);
    if (!IsEnumerationProperty(prop) && !IsSetProperty(prop))
        throw EPropertyError(QStringLiteral("Property %1 is not an enumeration").arg(APropName));
    return GetPropValue(AObject, prop, true).toString();
}

// Splits the path itself instead of using splitPath, so a malformed path gives false where
// GetPropValueByPath raises.
bool IsPublishedPropPath(const TPublishedObject &AObject, const QString &APath)
{
    return isPropPath(AObject, APath.split(QLatin1Char('.')), 0);
}

QVariant GetPropValueByPath(const TPublishedObject &AObject, const QString &APath, bool APreferStrings)
{
    return getByPath(AObject, splitPath(APath), 0, APreferStrings);
}

void SetPropValueByPath(const TPublishedObject &AObject, const QString &APath, const QVariant &AValue)
{
    setByPath(AObject, splitPath(APath), 0, AValue);
}

// --- Stored flag and defaults ------------------------------------------------

bool IsStoredProp(const TPublishedObject &AObject, const QString &APropName)
{
    return requireProperty(AObject, APropName).isStored();
}

std::optional<QString> GetPropDefaultText(const QMetaObject *AMetaObject, const QString &APropName)
{
    const QMetaProperty prop = FindPublishedProperty(AMetaObject, APropName);
    if (!prop.isValid())
        raiseUnknown(APropName);
    // Defaults are declared as Q_CLASSINFO entries such as "default:Width" with the value as text.
    // The key uses the declared name, so the entry is found even if APropName differs in case. Qt
    // searches the base classes too, and the entry of the most derived class wins.
    const QByteArray key = QByteArrayLiteral("default:") + prop.name();
    const int index = AMetaObject->indexOfClassInfo(key.constData());
    if (index < 0)
        return std::nullopt;
    return QString::fromUtf8(AMetaObject->classInfo(index).value());
}

// Converts the text by the same rules as SetPropValue, giving a result that can be compared with
// GetPropValue. No entry gives nullopt, an unknown property or unconvertible text raises.
std::optional<QVariant> GetPropDefault(const QMetaObject *AMetaObject, const QString &APropName)
{
    const std::optional<QString> text = GetPropDefaultText(AMetaObject, APropName);
    if (!text)
        return std::nullopt;
    const QMetaProperty prop = FindPublishedProperty(AMetaObject, APropName);
    if (IsBooleanProperty(prop))
        return QVariant(toBoolean(prop, *text));
    if (prop.isEnumType())
        return QVariant(prop.isFlagType() ? toSetValue(prop, *text) : toEnumValue(prop, *text));
    QVariant value(*text);
    if (prop.metaType().id() != QMetaType::QString && !value.convert(prop.metaType()))
        raiseInvalid(prop, *text);
    return value;
}

// A property with no declared default is never at its default, so the result is false for it.
bool IsDefaultPropValue(const TPublishedObject &AObject, const QString &APropName)
{
    const std::optional<QVariant> def = GetPropDefault(AObject.MetaObject(), APropName);
    return def && GetPropValue(AObject, APropName) == *def;
}

// --- Copying -------------------------------------------------------------------

void AssignPublishedProperties(const TPublishedObject &ASource, const TPublishedObject &ADest,
                               const TPropertyCopyFilter &AFilter)
{
    VX_ASSERT(!ASource.IsNull() && !ADest.IsNull());
    assignProperties(ASource, ADest, AFilter, QString());
}

// Gives an "object name: class" line, one indented line for each property written and a closing
// "end". An object with no name, and any gadget, uses its class name in place of the name.
QString ComponentToText(const TPublishedObject &AObject)
{
    VX_ASSERT(!AObject.IsNull());
    const QString objectName = AObject.IsQObject() ? AObject.Object()->objectName() : QString();
    QStringList lines;
    lines << QStringLiteral("object %1: %2").arg(objectName.isEmpty() ? AObject.ClassName() : objectName,
                                                 AObject.ClassName());
    writeProperties(AObject, QString(), lines);
    lines << QStringLiteral("end");
    return lines.join(QLatin1Char('\n'));
}

// --- Creating components -------------------------------------------------------

void RegisterComponentClass(const QMetaObject *AMetaObject, TComponentFactory AFactory)
{
    VX_ASSERT(AMetaObject != nullptr);
    std::lock_guard<std::mutex> lock(gFactoriesLock);
    // Registering a class again replaces its earlier factory.
    factories()[AMetaObject] = std::move(AFactory);
}

QObject *CreateComponent(const QMetaObject *AMetaObject, QObject *AOwner)
{
    VX_ASSERT(AMetaObject != nullptr);
    // The factory is copied under the lock and called after its release. The mutex is not
    // recursive, so a factory that creates or registers another component would otherwise block on
    // it.
    TComponentFactory factory;
    {
        std::lock_guard<std::mutex> lock(gFactoriesLock);
        const auto it = factories().find(AMetaObject);
        if (it != factories().end())
            factory = it->second;
    }
    // Without a factory, newInstance needs a Q_INVOKABLE constructor taking a QObject * and
    // returns null if there is none.
    QObject *result = factory ? factory(AOwner) : AMetaObject->newInstance(Q_ARG(QObject *, AOwner));
    // The result has to be of exactly the requested class. A factory that returns a descendant
    // fails too, and its object is deleted before the error is raised.
    if (!result || result->metaObject() != AMetaObject) {
        delete result;
        throw EComponentError(QStringLiteral("Cannot create an instance of class %1")
                                  .arg(QString::fromLatin1(AMetaObject->className())));
    }
    return result;
}

} // namespace vxplatform
