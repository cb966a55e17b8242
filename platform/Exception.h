#pragma once
// Base of every error the components raise. Messages are QString (UTF-16, as
// the component texts are); what() gives the UTF-8 form for std::exception users.

#include <QByteArray>
#include <QString>

#include <exception>

namespace vxplatform {

class Exception : public std::exception
{
public:
    explicit Exception(const QString &AMessage = QString());
    ~Exception() override;

    const QString &Message() const { return fMessage; }
    void SetMessage(const QString &AValue);

    // The class name as it appears in log lines ("%s: Exception: %s; Message: %s").
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

    const char *what() const noexcept override;

private:
    QString fMessage;
    mutable QByteArray fWhat;
};

// Raised by VX_ASSERT: an internal consistency check failed. The message names
// the source file and line; these checks are never compiled out.
class EAssertionFailed : public Exception
{
public:
    EAssertionFailed(const QString &AMessage, const char *AFile, int ALine);
    QString ClassName() const override { return QStringLiteral("EAssertionFailed"); }
    const QString &FileName() const { return fFileName; }
    int Line() const { return fLine; }

private:
    QString fFileName;
    int fLine;
};

// Raised for an argument outside what an operation accepts.
class EInvalidArgument : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInvalidArgument"); }
};

// The message of any caught exception: an Exception's own text, else what().
inline QString vxExceptionMessage(const std::exception &AError)
{
    if (const auto *error = dynamic_cast<const Exception *>(&AError))
        return error->Message();
    return QString::fromUtf8(AError.what());
}

[[noreturn]] void vxAssertionFailed(const char *ACondition, const QString &AMessage, const char *AFile,
                                    int ALine);

#define VX_ASSERT(cond) \
    do { \
        if (!(cond)) \
            ::vxplatform::vxAssertionFailed(#cond, QString(), __FILE__, __LINE__); \
    } while (false)

#define VX_ASSERT_MSG(cond, msg) \
    do { \
        if (!(cond)) \
            ::vxplatform::vxAssertionFailed(#cond, (msg), __FILE__, __LINE__); \
    } while (false)

} // namespace vxplatform
