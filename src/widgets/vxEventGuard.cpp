/*
 * Turns the exception being handled into a message and passes it to one replaceable handler, or to
 * the log when none is set.
 */
#include "widgets/vxEventGuard.h"

#include "core/vxQBTexts.h"
#include "platform/Exception.h"

#include <QDebug>

namespace {

TvxApplicationErrorHandler &ErrorHandler()
{
    // Local to the function, so it is constructed at first use, even during static initialisation
    // elsewhere.
    static TvxApplicationErrorHandler handler;
    return handler;
}

} // namespace

TvxApplicationErrorHandler SetApplicationErrorHandler(TvxApplicationErrorHandler AHandler)
{
    TvxApplicationErrorHandler previous = std::move(ErrorHandler());
    ErrorHandler() = std::move(AHandler);
    return previous;
}

QString CurrentExceptionMessage()
{
    try {
        // Rethrows the current exception to sort it by type; with none being handled, this ends
        // the program.
        throw;
    } catch (const vxplatform::Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return VXQB_MSG("vxQBUnknownError", "Unknown error");
    }
}

void HandleEventException() noexcept
{
    try {
        const QString message = CurrentExceptionMessage();
        if (ErrorHandler())
            ErrorHandler()(message);
        else
            qWarning().noquote() << "Unhandled error in an event handler:" << message;
    } catch (...) {
        // An exception leaving this noexcept function would end the program, so one from the
        // handler stops here.
        qWarning("The application's error handler raised an error");
    }
}
