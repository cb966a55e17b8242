#pragma once
// Debug logging and small text buffers.
//
// TvxLogHelper sends messages to a logger that the host program supplies
// (IvxLogger) and costs nothing when no logger is set: messages are formatted
// only when one is. Every object that logs keeps a TvxLogHelper and sets its
// Context to MakeContext(class name, this), "TClassName(0000XXXXXXXXXXXX).",
// which then prefixes every message.
//
// TvxSimpleStringBuilder collects output parts and joins them once;
// TvxSimpleCharBuffer collects the characters of one token for a scanner;
// TvxIntegerList is a list of integers that sorts.

#include "platform/Format.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <memory>
#include <vector>

// Implemented by host programs.
class IvxLogger
{
public:
    virtual ~IvxLogger() = default;
    virtual void Debug(const QString &AMessage) = 0;
    virtual void Info(const QString &AMessage) = 0;
    virtual void Warn(const QString &AMessage) = 0;
    virtual void Error(const QString &AMessage) = 0;
    virtual void Fatal(const QString &AMessage) = 0;
};

class TvxLogHelper
{
public:
    TvxLogHelper() = default;

    // The logger (shared with the host); nil switches logging off.
    const std::shared_ptr<IvxLogger> &Logger() const { return fLogger; }
    void SetLogger(std::shared_ptr<IvxLogger> AValue) { fLogger = std::move(AValue); }
    // Put before every message, with nothing in between.
    const QString &Context() const { return fContext; }
    void SetContext(const QString &AValue) { fContext = AValue; }
    // "AClassName(address)." as every logging object's context.
    static QString MakeContext(const QString &AClassName, const void *AObject);

    bool IsActive() const { return fLogger != nullptr; }

    void Debug(const QString &AMessage) const;
    void Info(const QString &AMessage) const;
    void Warn(const QString &AMessage) const;
    void Error(const QString &AMessage) const;
    void Fatal(const QString &AMessage) const;

    // AMessage formatted with AArgs (Format placeholders: %s %d %0:s %p ...).
    void Debug(const QString &AMessage, const QVariantList &AArgs) const;
    void Info(const QString &AMessage, const QVariantList &AArgs) const;
    void Warn(const QString &AMessage, const QVariantList &AArgs) const;
    void Error(const QString &AMessage, const QVariantList &AArgs) const;
    void Fatal(const QString &AMessage, const QVariantList &AArgs) const;

    // The same with the arguments given directly; nothing is converted when
    // no logger is set: Log.DebugFmt("%s: %d rows", AName, ACount).
    template <typename... TArgs>
    void DebugFmt(const QString &AMessage, const TArgs &...AArgs) const
    {
        if (fLogger)
            Debug(AMessage, QVariantList{vxplatform::FormatArg(AArgs)...});
    }
    template <typename... TArgs>
    void InfoFmt(const QString &AMessage, const TArgs &...AArgs) const
    {
        if (fLogger)
            Info(AMessage, QVariantList{vxplatform::FormatArg(AArgs)...});
    }
    template <typename... TArgs>
    void WarnFmt(const QString &AMessage, const TArgs &...AArgs) const
    {
        if (fLogger)
            Warn(AMessage, QVariantList{vxplatform::FormatArg(AArgs)...});
    }
    template <typename... TArgs>
    void ErrorFmt(const QString &AMessage, const TArgs &...AArgs) const
    {
        if (fLogger)
            Error(AMessage, QVariantList{vxplatform::FormatArg(AArgs)...});
    }
    template <typename... TArgs>
    void FatalFmt(const QString &AMessage, const TArgs &...AArgs) const
    {
        if (fLogger)
            Fatal(AMessage, QVariantList{vxplatform::FormatArg(AArgs)...});
    }

    // Error level: "APlace: Exception: <class name>; Message: <message>".
    void Exception(const QString &APlace, const std::exception &AException) const;

    // Info level, one line each: the object and its published properties in
    // text form ("object Name: TClass", "  Prop = Value", ..., "end"). Values
    // of properties whose names speak of passwords or connection strings are
    // masked, and so are password entries inside other texts.
    void Component(const QObject *AObject) const;
    // The same for an object without a name of its own: it is dumped as the
    // SavedPersistent property of a temporary holder named after its class.
    void Persistent(QObject *AObject) const;

    // The text form that Component logs.
    static QStringList ComponentText(const QObject *AObject);

private:
    std::shared_ptr<IvxLogger> fLogger;
    QString fContext;
};

// The holder with which TvxLogHelper::Persistent dumps an object.
class TvxInternalPersistentSaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *SavedPersistent READ SavedPersistent WRITE SetSavedPersistent)

public:
    explicit TvxInternalPersistentSaver(QObject *AParent = nullptr) : QObject(AParent) {}
    QObject *SavedPersistent() const { return fSavedPersistent; }
    void SetSavedPersistent(QObject *AValue) { fSavedPersistent = AValue; }

private:
    QObject *fSavedPersistent = nullptr;
};

// Collects parts and joins them once.
class TvxSimpleStringBuilder
{
public:
    TvxSimpleStringBuilder() = default;

    // An empty string is ignored.
    TvxSimpleStringBuilder &Append(const QString &AString);
    // Append (AString), then CR LF.
    TvxSimpleStringBuilder &AppendLine(const QString &AString);
    // Drops the parts (the part array keeps its capacity).
    void Clear();
    qsizetype GetLength() const { return fLength; }
    int Count() const { return fCount; }
    QString ToWideString() const;
    // The parts from AFirst (a Count taken earlier) on, as one text.
    QString PartsFrom(int AFirst) const;

private:
    int fCount = 0;
    qsizetype fLength = 0;
    std::vector<QString> fResult;
};

// The characters of one token; reused across tokens through Clear.
class TvxSimpleCharBuffer
{
public:
    TvxSimpleCharBuffer() { Clear(); }

    // Storage back to 64 characters, count 0.
    void Clear();
    TvxSimpleCharBuffer &Append(QChar AChar);
    TvxSimpleCharBuffer &Append(const QString &AString);
    QString ToWideString() const { return fResult.left(fCount); }
    int Count() const { return fCount; }
    int Capacity() const { return static_cast<int>(fResult.size()); }

private:
    int fCount = 0;
    QString fResult;
};

// A list of integers. Index errors raise "List index out of bounds (n)".
class TvxIntegerList
{
public:
    int Add(int AItem);
    int Get(int AIndex) const;
    void Put(int AIndex, int AItem);
    int Items(int AIndex) const { return Get(AIndex); }
    int operator[](int AIndex) const { return Get(AIndex); }
    int Count() const { return static_cast<int>(fItems.size()); }
    void Delete(int AIndex);
    void Clear() { fItems.clear(); }
    int IndexOf(int AItem) const;
    // Ascending numeric order.
    void Sort();
    QList<int> ToArray() const { return fItems; }

private:
    void CheckIndex(int AIndex) const;
    QList<int> fItems;
};
