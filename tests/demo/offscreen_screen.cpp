// The demo's tests run on a screen of 1600 x 1000 pixels, as a person's
// desktop is, not on the offscreen platform's 800 x 600: the main window and
// its dialogs are sized for the former, and at twice the pixel ratio (800 x
// 500 logical pixels) they must fit it. Set before the test main makes the
// application; a platform chosen other than plain "offscreen" is kept.

#include "common/test_paths.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

const bool kScreenSet = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM",
                (QStringLiteral("offscreen:configfile=") + vxqbtest::SourceDir() +
                 QStringLiteral("/tests/demo/offscreen_screen.json"))
                    .toLocal8Bit());
    return true;
}();

} // namespace
