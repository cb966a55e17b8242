// Test entry point: a private runtime folder and Qt's test-mode standard
// paths, one application object, then GoogleTest. Non-visual tests run under
// a QCoreApplication; widget tests (built with VXQB_WIDGET_TESTS) under a
// QApplication on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#ifdef VXQB_WIDGET_TESTS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char **argv)
{
#ifdef VXQB_WIDGET_TESTS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    QTemporaryDir runtimeDir;
    if (runtimeDir.isValid()) {
        ::chmod(QFile::encodeName(runtimeDir.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    }
    QStandardPaths::setTestModeEnabled(true);
    // A test reaches a session bus only where it runs in one of its own
    // (VXQB_TEST_SESSION_BUS): never the desktop's, and so never the person's
    // secret service.
    if (!qEnvironmentVariableIsSet("VXQB_TEST_SESSION_BUS"))
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    ::testing::InitGoogleTest(&argc, argv);
#ifdef VXQB_WIDGET_TESTS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
