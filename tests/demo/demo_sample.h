#pragma once
// The sample database the build makes beside the demo program, a way to let
// the events posted so far run, and a wait for the SQL text's colours.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <QWidget>

#include "common/test_paths.h"
#include "common/vxScreenshots.h"
#include "editor/vxBackgroundJob.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/widgets/vxSqlTextEditor.h"

namespace demotest {

inline const QString kSample = vxqbtest::BinaryDir() + QStringLiteral("/demo/sample.sqlite");

// Lets the events posted so far (layouts, deferred deletions) run.
inline void Settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Whether the colours of an SQL editor of ATop (or ATop itself) are still
// to come: the whole text is coloured by a parse on a worker once typing
// pauses, so right after the text changed its keywords are still plain.
inline bool SqlColoursPending(QWidget *ATop)
{
    QList<TvxSqlTextEditor *> editors = ATop->findChildren<TvxSqlTextEditor *>();
    if (auto *self = qobject_cast<TvxSqlTextEditor *>(ATop))
        editors.append(self);
    for (TvxSqlTextEditor *editor : editors)
        // Only the Qt scheduler runs by itself; a test's own scheduler is driven by that test.
        if (editor->Scheduler() == vxDefaultJobScheduler() && editor->SqlColorizer()->IsParsePending())
            return true;
    return false;
}

// Lets the SQL editors of ATop's window finish colouring their text (at
// most five seconds), as a person sees it a moment after a change: a
// screenshot taken at once shows the keywords still plain.
inline void WaitForSqlColours(QWidget *ATop)
{
    QWidget *top = ATop->window();
    QElapsedTimer clock;
    clock.start();
    while (SqlColoursPending(top) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    Settle();
}

// A screenshot of AWidget once the SQL text of its window is coloured.
inline void SaveShot(QWidget *AWidget, const QString &AName)
{
    WaitForSqlColours(AWidget);
    vxSaveScreenshot(AWidget, AName);
}

} // namespace demotest
