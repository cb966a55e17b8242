/*
 * Carries a component error's text as UTF-16 and converts it to UTF-8 only when what() asks.
 */
#include "platform/Exception.h"

#include <QFileInfo>

namespace vxplatform {

Exception::Exception(const QString &AMessage) : fMessage(AMessage) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &AValue)
{
    fMessage = AValue;
    // Drops the cached UTF-8 text, so the next what() converts the new message; pointers handed
    // out earlier may become invalid.
    fWhat.clear();
}

const char *Exception::what() const noexcept
{
    if (fWhat.isEmpty())
        fWhat = fMessage.toUtf8();
    return fWhat.constData();
}

EAssertionFailed::EAssertionFailed(const QString &AMessage, const char *AFile, int ALine)
    : Exception(AMessage), fFileName(QString::fromUtf8(AFile)), fLine(ALine)
{
}

void vxAssertionFailed(const char *ACondition, const QString &AMessage, const char *AFile, int ALine)
{
    // The text shows just the file name, while FileName() keeps the path as given.
    const QString file = QFileInfo(QString::fromUtf8(AFile)).fileName();
    QString text = AMessage.isEmpty() ? QStringLiteral("Assertion failed: %1").arg(QString::fromUtf8(ACondition))
                                      : AMessage;
    text += QStringLiteral(" (%1, line %2)").arg(file).arg(ALine);
    throw EAssertionFailed(text, AFile, ALine);
}

} // namespace vxplatform
