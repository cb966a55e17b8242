/*
 * Supplies Qt classes whose properties cover the kinds that the property functions must tell
 * apart. A builder owns a select format, which in turn owns a from format, so dotted paths have
 * two levels of objects to walk; a gadget held by value and a reference to a foreign object
 * complete it. Declared defaults are class infos named "default:" plus the property, and they are
 * separate from the initial field values. The order of declaration matters, since tests compare
 * lists and text output with it.
 */
#pragma once
// Classes with published properties for the property-access tests.

#include <QObject>
#include <QString>

// The innermost level of the nested formats. Only NewLineAfterJoin declares a default, so
// JoinIndent is written to the text form even while it is unchanged.
class TTestFromFormat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool NewLineAfterJoin READ NewLineAfterJoin WRITE SetNewLineAfterJoin)
    Q_PROPERTY(int JoinIndent READ JoinIndent WRITE SetJoinIndent)
    Q_CLASSINFO("default:NewLineAfterJoin", "True")

public:
    using QObject::QObject;
    bool NewLineAfterJoin() const { return fNewLineAfterJoin; }
    void SetNewLineAfterJoin(bool AValue) { fNewLineAfterJoin = AValue; }
    int JoinIndent() const { return fJoinIndent; }
    void SetJoinIndent(int AValue) { fJoinIndent = AValue; }

private:
    // Must match the declared default "True", or an unchanged object would no longer count as
    // default.
    bool fNewLineAfterJoin = true;
    int fJoinIndent = 2;
};

class TTestSelectFormat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TTestFromFormat *FromClauseFormat READ FromClauseFormat)
    Q_PROPERTY(int SelectListIndent READ SelectListIndent WRITE SetSelectListIndent)

public:
    // The nested format gets this object as parent, so Qt deletes it along with this one and no
    // destructor is needed.
    explicit TTestSelectFormat(QObject *AOwner = nullptr) : QObject(AOwner), fFrom(new TTestFromFormat(this)) {}
    TTestFromFormat *FromClauseFormat() const { return fFrom; }
    int SelectListIndent() const { return fIndent; }
    void SetSelectListIndent(int AValue) { fIndent = AValue; }

private:
    // Set once in the constructor and never replaced. The property has no WRITE function, so a
    // copy can only fill the existing object.
    TTestFromFormat *fFrom;
    int fIndent = 4;
};

// A value type without QObject: it can be copied and has no owner, yet its members can be reached
// as properties.
class TTestMargins
{
    Q_GADGET
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(bool Visible MEMBER Visible)

public:
    int Width = 10;
    bool Visible = false;
    // Lets the tests compare whole margins with EXPECT_EQ.
    bool operator==(const TTestMargins &AOther) const { return Width == AOther.Width && Visible == AOther.Visible; }
};

class TTestBuilder : public QObject
{
    Q_OBJECT
public:
    // The ordinals run from 0 to 3, and tests use these numbers directly, so new values belong at
    // the end.
    enum TAstKeywordFormat { akfAsIs, akfUpperCase, akfLowerCase, akfFirstUpper };
    Q_ENUM(TAstKeywordFormat)
    enum TTestOption { toFirst = 0x1, toSecond = 0x2, toThird = 0x4 };
    // Each option is one bit, so a set of them is a sum: toFirst and toThird give 5.
    Q_DECLARE_FLAGS(TTestOptions, TTestOption)
    Q_FLAG(TTestOptions)

private:
    // Properties can be reached through the meta-object even though this section is private.
    // Connection has a WRITE function and is copied as a reference, while MainQueryFormat has none
    // and is treated as an owned object.
    Q_PROPERTY(TAstKeywordFormat KeywordFormat READ KeywordFormat WRITE SetKeywordFormat)
    Q_PROPERTY(bool QuoteIdentifiers READ QuoteIdentifiers WRITE SetQuoteIdentifiers)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(TTestOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TTestSelectFormat *MainQueryFormat READ MainQueryFormat)
    Q_PROPERTY(QObject *Connection READ Connection WRITE SetConnection)
    Q_PROPERTY(TTestMargins Margins READ Margins WRITE SetMargins)
    Q_PROPERTY(int Transient READ Transient WRITE SetTransient STORED false)
    Q_PROPERTY(int Counter READ Counter)
    Q_CLASSINFO("default:RightMargin", "80")
    Q_CLASSINFO("default:KeywordFormat", "akfUpperCase")

public:
    // Q_INVOKABLE puts the constructor into the meta-object, so an object can be created from the
    // class description alone.
    Q_INVOKABLE explicit TTestBuilder(QObject *AOwner = nullptr)
        : QObject(AOwner), fMainQueryFormat(new TTestSelectFormat(this))
    {
    }

    TAstKeywordFormat KeywordFormat() const { return fKeywordFormat; }
    void SetKeywordFormat(TAstKeywordFormat AValue) { fKeywordFormat = AValue; }
    bool QuoteIdentifiers() const { return fQuoteIdentifiers; }
    void SetQuoteIdentifiers(bool AValue) { fQuoteIdentifiers = AValue; }
    int RightMargin() const { return fRightMargin; }
    void SetRightMargin(int AValue) { fRightMargin = AValue; }
    QString Caption() const { return fCaption; }
    void SetCaption(const QString &AValue) { fCaption = AValue; }
    double Ratio() const { return fRatio; }
    void SetRatio(double AValue) { fRatio = AValue; }
    TTestOptions Options() const { return fOptions; }
    void SetOptions(TTestOptions AValue) { fOptions = AValue; }
    TTestSelectFormat *MainQueryFormat() const { return fMainQueryFormat; }
    QObject *Connection() const { return fConnection; }
    void SetConnection(QObject *AValue) { fConnection = AValue; }
    // Returns a copy, so a change to one member must be written back with SetMargins.
    TTestMargins Margins() const { return fMargins; }
    void SetMargins(const TTestMargins &AValue) { fMargins = AValue; }
    int Transient() const { return fTransient; }
    void SetTransient(int AValue) { fTransient = AValue; }
    // Has no setter, so this is the read-only property; writing it by name must fail.
    int Counter() const { return 7; }

private:
    TAstKeywordFormat fKeywordFormat = akfUpperCase;
    bool fQuoteIdentifiers = false;
    // Equals the declared default "80", which keeps RightMargin out of the text form until it is
    // changed.
    int fRightMargin = 80;
    QString fCaption;
    double fRatio = 1.5;
    TTestOptions fOptions;
    TTestSelectFormat *fMainQueryFormat;
    // Not owned: it may be null, and whoever sets it must keep the object alive while it is in
    // use.
    QObject *fConnection = nullptr;
    TTestMargins fMargins;
    int fTransient = 0;
};

// Declares another default for RightMargin but leaves the field at 80, so a new object differs
// from its own default.
class TTestDerivedBuilder : public TTestBuilder
{
    Q_OBJECT
    Q_PROPERTY(int Extra READ Extra WRITE SetExtra)
    Q_CLASSINFO("default:RightMargin", "100")

public:
    Q_INVOKABLE explicit TTestDerivedBuilder(QObject *AOwner = nullptr) : TTestBuilder(AOwner) {}
    int Extra() const { return fExtra; }
    void SetExtra(int AValue) { fExtra = AValue; }

private:
    int fExtra = 0;
};

// Has no constructor that takes an owner: only a registered factory creates it.
class TTestFactoryOnly : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    // The extra first parameter prevents creation from an owner alone.
    TTestFactoryOnly(int AValue, QObject *AOwner) : QObject(AOwner), fValue(AValue) {}
    int Value() const { return fValue; }
    void SetValue(int AValue) { fValue = AValue; }

private:
    int fValue;
};
