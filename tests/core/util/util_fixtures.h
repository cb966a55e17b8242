/*
 * Supplies QObject classes whose published properties the cloning and XML tests reach by name
 * through Qt's meta-object system. The options and the connection each create a nested object in
 * their constructor and publish it without a setter, so a helper has to copy into the existing
 * object and not replace it. Defaults and constructors matter here: the tests set values that
 * differ from the defaults, and they need one class that cannot be created dynamically.
 */
#pragma once
// Components with published properties for the helper tests.

#include <QObject>
#include <QString>

// Options shaped like the SQL builder's: an enumeration, a Boolean, a number
// and an owned option object.
class TTestFormatOptions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool NewLineAfterJoin READ NewLineAfterJoin WRITE SetNewLineAfterJoin)

public:
    using QObject::QObject;
    bool NewLineAfterJoin() const { return fNewLineAfterJoin; }
    void SetNewLineAfterJoin(bool AValue) { fNewLineAfterJoin = AValue; }

private:
    // Starts as true so that a test can set false and see whether the nested value was carried
    // over.
    bool fNewLineAfterJoin = true;
};

class TTestBuilderOptions : public QObject
{
    Q_OBJECT
public:
    // The order is part of what the tests check, because values are stored as ordinals:
    // akfUpperCase must stay 1 and akfFirstUpper 3.
    enum TAstKeywordFormat { akfAsIs, akfUpperCase, akfLowerCase, akfFirstUpper };
    Q_ENUM(TAstKeywordFormat)

private:
    Q_PROPERTY(TAstKeywordFormat KeywordFormat READ KeywordFormat WRITE SetKeywordFormat)
    Q_PROPERTY(bool QuoteIdentifiers READ QuoteIdentifiers WRITE SetQuoteIdentifiers)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TTestFormatOptions *FromClauseFormat READ FromClauseFormat)

public:
    // Q_INVOKABLE lets the meta-object create an instance with a given owner, which cloning
    // depends on.
    Q_INVOKABLE explicit TTestBuilderOptions(QObject *AOwner = nullptr)
        : QObject(AOwner), fFrom(new TTestFormatOptions(this))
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
    TTestFormatOptions *FromClauseFormat() const { return fFrom; }

private:
    TAstKeywordFormat fKeywordFormat = akfAsIs;
    bool fQuoteIdentifiers = false;
    int fRightMargin = 80;
    QString fCaption;
    // Set once in the constructor and deleted by Qt as a child of this object, so it is not null
    // while the object lives.
    TTestFormatOptions *fFrom;
};

// The inherited constructors are not invokable, so the meta-object cannot create this class. The
// cloning test needs exactly that for its error case; an invokable constructor here would break
// it.
class TTestConnectionParams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsConnected READ IsConnected WRITE SetIsConnected)
    Q_PROPERTY(QString Server READ Server WRITE SetServer)

public:
    using QObject::QObject;
    bool IsConnected() const { return fIsConnected; }
    void SetIsConnected(bool AValue) { fIsConnected = AValue; }
    QString Server() const { return fServer; }
    void SetServer(const QString &AValue) { fServer = AValue; }

private:
    bool fIsConnected = false;
    QString fServer;
};

// Records whether it was ever opened, so a test can tell that a copy never was.
class TTestConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(bool loginprompt READ LoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TTestConnectionParams *Params READ Params)

public:
    Q_INVOKABLE explicit TTestConnection(QObject *AOwner = nullptr)
        : QObject(AOwner), fParams(new TTestConnectionParams(this))
    {
    }
    bool Connected() const { return fConnected; }
    // Opening leaves a lasting mark: after true and then false, fConnected is false but
    // fEverOpened stays true. Checking Connected alone could not reveal a copy that was opened
    // briefly and closed again.
    void SetConnected(bool AValue)
    {
        fConnected = AValue;
        fEverOpened = fEverOpened || AValue;
    }
    // Not a published property, so copying properties cannot carry the source's history into the
    // copy.
    bool EverOpened() const { return fEverOpened; }
    QString DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString &AValue) { fDatabaseName = AValue; }
    // Published as "loginprompt", all in lower case unlike this accessor, so code that finds the
    // property by name has to cope with that spelling.
    bool LoginPrompt() const { return fLoginPrompt; }
    void SetLoginPrompt(bool AValue) { fLoginPrompt = AValue; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool AValue) { fReadOnly = AValue; }
    TTestConnectionParams *Params() const { return fParams; }

private:
    bool fConnected = false;
    bool fEverOpened = false;
    QString fDatabaseName;
    // True by default, so a cloned connection shows false only if the flag was really cleared;
    // leaving the property out of the copy would not be enough.
    bool fLoginPrompt = true;
    bool fReadOnly = false;
    TTestConnectionParams *fParams;
};
