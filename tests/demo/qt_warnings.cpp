// The demo's tests fail on the Qt warnings that mean a wrong call went by
// unnoticed: a method invoked by a name the object does not have, and an
// item view handed an editor it no longer owns. The messages still go to
// the log.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler gPreviousHandler = nullptr;

const char *const kFatalWarnings[] = {
    "No such method",
    "commitData called with an editor that does not belong to this view",
    "closeEditor called with an editor that does not belong to this view",
};

void FailOnWrongCalls(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage)
{
    if (AType == QtWarningMsg || AType == QtCriticalMsg)
        for (const char *pattern : kFatalWarnings)
            if (AMessage.contains(QLatin1String(pattern)))
                ADD_FAILURE() << "Qt warning: " << AMessage.toStdString();
    if (gPreviousHandler)
        gPreviousHandler(AType, AContext, AMessage);
}

const bool gInstalled = [] {
    gPreviousHandler = qInstallMessageHandler(FailOnWrongCalls);
    return true;
}();

} // namespace

// A test that the handler is in place: the warnings above make a test fail.
TEST(DemoQtWarnings, WrongCallsFailTheTest)
{
    ASSERT_TRUE(gInstalled);
    EXPECT_NONFATAL_FAILURE(qWarning("QMetaObject::invokeMethod: No such method TvxSqlTextEditor::selectAll()"),
                            "No such method");
    EXPECT_NONFATAL_FAILURE(
        qWarning("QAbstractItemView::commitData called with an editor that does not belong to this view"),
        "does not belong to this view");
}
