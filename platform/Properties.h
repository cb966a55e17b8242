#pragma once
// Published properties: reading and writing the Q_PROPERTYs of QObject
// components and Q_GADGET option classes by name, walking property paths
// through owned sub-objects, copying all published properties from one object
// to another, and creating components of a class given by its meta-object.
//
// Conventions
// - The published properties of a class are its Q_PROPERTYs, ancestors' first
//   in declaration order. QObject's own "objectName" is not one of them.
// - Enumerations (Q_ENUM) are read as their ordinal: enumerators are declared
//   in order from 0, so the numeric value is the ordinal. They are written from
//   an ordinal (a number, or a text that reads as a whole number 0 or above) or
//   from an enumerator name (compared without regard to case). Sets (Q_FLAG,
//   enumerators 1 << ordinal) are read as their bit mask and written from a
//   mask or from names ("[a,b]", "a|b"). Booleans are read as bool and written
//   from a bool, from 1 or 0, or from the names True and False. A value that is
//   not an enumerator raises EPropertyError.
// - A property of a pointer-to-QObject type is a sub-object. When the
//   sub-object's parent is the object itself it is owned (an option object):
//   property paths walk into it and copying assigns its properties. Otherwise
//   it is a reference to another component and copying copies the pointer.
//   Q_GADGET values held in properties are walked and copied as values.
// - A property path joins property names with "." ("MainQueryFormat.
//   FromClauseFormat.NewLineAfterJoin").
// - Defaults are declared with class info "default:<PropertyName>" whose value
//   is the default as text (an enumerator name or ordinal for enumerations,
//   1/0 or true/false for Booleans):
//       Q_CLASSINFO("default:RightMargin", "80")
//       Q_CLASSINFO("default:KeywordFormat", "akfUpperCase")
//   A derived class may redeclare a default; the most derived one counts. The
//   stored flag is Q_PROPERTY's STORED attribute (true unless declared false).
// - Property names are looked up exactly first and then without regard to case.
// - An unknown property raises EPropertyError "Property <name> does not exist";
//   writing a read-only one raises "Property <name> is read-only".

#include "platform/Exception.h"

#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;

namespace vxplatform {

class EPropertyError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EPropertyError"); }
};

class EComponentError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EComponentError"); }
};

// An object whose published properties are read and written: a QObject, or a
// Q_GADGET value given by its address and meta-object. It does not own the
// object. Implicitly made from a QObject pointer.
class TPublishedObject
{
public:
    TPublishedObject() = default;
    TPublishedObject(QObject *AObject);  // NOLINT: implicit by design
    TPublishedObject(void *AGadget, const QMetaObject *AMetaObject);
    template <typename T>
    static TPublishedObject Gadget(T &AGadget)
    {
        return TPublishedObject(&AGadget, &T::staticMetaObject);
    }

    bool IsNull() const { return fInstance == nullptr || fMetaObject == nullptr; }
    bool IsQObject() const { return fObject != nullptr; }
    QObject *Object() const { return fObject; }
    void *Instance() const { return fInstance; }
    const QMetaObject *MetaObject() const { return fMetaObject; }
    QString ClassName() const;

    // Raw access through one meta-property (no conversions).
    QVariant Read(const QMetaProperty &AProperty) const;
    bool Write(const QMetaProperty &AProperty, const QVariant &AValue) const;

private:
    QObject *fObject = nullptr;
    void *fInstance = nullptr;
    const QMetaObject *fMetaObject = nullptr;
};

// --- Listing and looking up --------------------------------------------------

// The published properties of a class, ancestors first.
QList<QMetaProperty> GetPublishedProperties(const QMetaObject *AMetaObject);
// The property of that name (exact, then case-insensitive); invalid when none.
QMetaProperty FindPublishedProperty(const QMetaObject *AMetaObject, const QString &APropName);
bool IsPublishedProp(const TPublishedObject &AObject, const QString &APropName);

// Kinds of a property's value as the streaming and the localizer see them.
bool IsEnumerationProperty(const QMetaProperty &AProperty);  // Q_ENUM or bool
bool IsSetProperty(const QMetaProperty &AProperty);          // Q_FLAG
bool IsBooleanProperty(const QMetaProperty &AProperty);
bool IsObjectProperty(const QMetaProperty &AProperty);       // pointer to a QObject
bool IsGadgetProperty(const QMetaProperty &AProperty);       // a Q_GADGET value or pointer

// --- Values ------------------------------------------------------------------

// The value of one published property: enumerations and sets as int (or as
// enumerator names when APreferStrings), Booleans as bool, sub-objects as
// QObject*, everything else as the property's own type.
QVariant GetPropValue(const TPublishedObject &AObject, const QString &APropName, bool APreferStrings = false);
QVariant GetPropValue(const TPublishedObject &AObject, const QMetaProperty &AProperty, bool APreferStrings = false);
// Sets one published property from a value (see the conventions above);
// other types take the value converted to the property's type.
void SetPropValue(const TPublishedObject &AObject, const QString &APropName, const QVariant &AValue);
void SetPropValue(const TPublishedObject &AObject, const QMetaProperty &AProperty, const QVariant &AValue);

// The enumerator name of an enumeration or Boolean property's current value.
QString GetEnumPropName(const TPublishedObject &AObject, const QString &APropName);

// Property paths through sub-objects and gadget values.
bool IsPublishedPropPath(const TPublishedObject &AObject, const QString &APath);
QVariant GetPropValueByPath(const TPublishedObject &AObject, const QString &APath, bool APreferStrings = false);
void SetPropValueByPath(const TPublishedObject &AObject, const QString &APath, const QVariant &AValue);

// --- Stored flag and defaults ------------------------------------------------

bool IsStoredProp(const TPublishedObject &AObject, const QString &APropName);
// The declared default as written in the class info, or nullopt.
std::optional<QString> GetPropDefaultText(const QMetaObject *AMetaObject, const QString &APropName);
// The declared default in the form GetPropValue answers (ordinals for
// enumerations, bool for Booleans, the property's type otherwise), or nullopt.
std::optional<QVariant> GetPropDefault(const QMetaObject *AMetaObject, const QString &APropName);
// True when a default is declared and the current value equals it.
bool IsDefaultPropValue(const TPublishedObject &AObject, const QString &APropName);

// --- Copying -----------------------------------------------------------------

// Called for every property value about to be written into the copy; may
// change AValue. APath is the property path from the copied object.
using TPropertyCopyFilter = std::function<void(const QString &APath, const QMetaProperty &AProperty, QVariant &AValue)>;

// Copies every stored, writable published property of ASource to ADest (which
// must be of ASource's class or derive from it), ancestors' properties first.
// Owned sub-objects are copied property by property (recursively), whether or
// not their property is writable; references to other components are copied as
// pointers; gadget values are copied whole.
void AssignPublishedProperties(const TPublishedObject &ASource, const TPublishedObject &ADest,
                               const TPropertyCopyFilter &AFilter = TPropertyCopyFilter());

// The text form of an object's published properties, for logs:
//     object <objectName, or the class name>: <class name>
//       RightMargin = 120
//       KeywordFormat = akfLowerCase
//       Caption = 'it''s'#13#10'two lines'
//       MainQueryFormat.FromClauseFormat.NewLineAfterJoin = False
//       Options = [toFirst, toThird]
//     end
// Only stored, writable properties are written, and not those equal to their
// declared default; owned sub-objects and gadget values appear as dotted
// names, other components by their objectName.
QString ComponentToText(const TPublishedObject &AObject);

// --- Creating components by class ---------------------------------------------

using TComponentFactory = std::function<QObject *(QObject *AOwner)>;

// Registers how to create instances of a class (replaces an earlier one).
void RegisterComponentClass(const QMetaObject *AMetaObject, TComponentFactory AFactory);
template <typename T>
void RegisterComponentClass()
{
    RegisterComponentClass(&T::staticMetaObject, [](QObject *AOwner) -> QObject * { return new T(AOwner); });
}
// A new instance of the class with AOwner as its parent: through the
// registered factory, else through a Q_INVOKABLE constructor taking the owner
// (QObject *), declared by the class itself (moc does not see inherited
// constructors). Raises EComponentError when neither exists.
QObject *CreateComponent(const QMetaObject *AMetaObject, QObject *AOwner);

} // namespace vxplatform
