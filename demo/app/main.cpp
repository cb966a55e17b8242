// The demonstration program. Opens on the sample database (a query window
// over the sample's saved connection) and otherwise works as its main
// window's menus say.
//
//     vxqb_demo                      run it
//     vxqb_demo --screenshot FILE    run without a screen (offscreen), save the
//                                    main window as a PNG after start-up, quit

#include "demo/fuZKDDemoMain.h"
#include "demo/fuZKDBuilder.h"
#include "demo/uSampleConnection.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/vxStartup.h"
#include "widgets/vxEventGuard.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(FILE *AOut)
{
    std::fprintf(AOut,
                 "usage: vxqb_demo [--screenshot FILE]\n"
                 "  --screenshot FILE  start on Qt's offscreen platform (no screen needed), save the main\n"
                 "                     window to FILE (PNG) once the sample query window is open, and quit\n");
}

} // namespace

int main(int argc, char **argv)
{
    QString screenshot;
    // Arguments that match no option are skipped without a message, and when --screenshot is given
    // twice the last file name wins.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintUsage(stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--screenshot")) {
            if (i + 1 >= argc) {
                PrintUsage(stderr);
                return 2;
            }
            // The increment consumes the file name, so the loop does not read it as an option:
            // after "--screenshot --help" the picture goes to a file named --help.
            screenshot = QString::fromLocal8Bit(argv[++i]);
        }
    }
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!screenshot.isEmpty()) {
        // Qt picks its platform plugin while QApplication is constructed, so the variable has to
        // be set before that. A platform the caller has already chosen is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!hasDisplay) {
        // QApplication aborts the process when it finds no usable display, so this leaves first,
        // with a readable hint and the same code 2 as a usage error.
        std::fprintf(stderr,
                     "vxqb_demo: no display. Run it on a desktop, under a virtual one\n"
                     "  (xvfb-run -a vxqb_demo), or save a picture of it without one:\n"
                     "  vxqb_demo --screenshot demo.png\n");
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vxqb-demo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zentiq Demo"));
    StartupSyntaxCore();
    RegisterCatalogSQLHelpers();
    SetApplicationErrorHandler([](const QString &AMessage) { zkddemo::ShowError(AMessage); });
    if (!screenshot.isEmpty()) {
        // No modal box may wait for a person.
        zkddemo::Prompts().ShowMessage = [](const QString &AText) {
            std::fprintf(stderr, "vxqb_demo: %s\n", qPrintable(AText));
        };
        zkddemo::Prompts().Confirm = [](const QString &) { return false; };
        zkddemo::Prompts().SyntaxParams = [](QObject *) { return false; };
    }

    zkddemo::CreateProcessForms();
    TMainForm *main = zkddemo::MainForm();
    main->show();
    vxGuardEvent([main] { zkddemo::OpenSampleQueryWindow(main); });

    // The timer's callback writes this through a reference, so it has to live until app.exec()
    // returns.
    int status = 0;
    if (!screenshot.isEmpty()) {
        // The delay leaves the event loop about 1.5 seconds to lay out and paint the window. With
        // main as the context object, the callback is dropped if the window is destroyed first.
        QTimer::singleShot(1500, main, [main, screenshot, &status] {
            const QPixmap shot = main->grab();
            if (shot.isNull() || !shot.save(screenshot, "PNG")) {
                std::fprintf(stderr, "vxqb_demo: cannot save the screenshot to %s\n", qPrintable(screenshot));
                status = 1;
            } else {
                std::printf("vxqb_demo: screenshot saved to %s\n", qPrintable(screenshot));
            }
            QApplication::quit();
        });
    }
    const int result = app.exec();
    // The forms go while the QApplication still exists, as Qt requires of widgets, and before the
    // syntax core, which was started ahead of them.
    zkddemo::FreeProcessForms();
    ShutdownSyntaxCore();
    // quit() makes exec() return 0, so a failed save is reported through status, which wins when
    // it is 1.
    return status ? status : result;
}
