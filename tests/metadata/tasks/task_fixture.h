#pragma once
// Helpers for background tasks: a gate that a worker waits at, a recorder of
// outcome callbacks with the thread they ran on, and a wait that keeps the
// main thread's message loop going.

#include <gtest/gtest.h>

#include "metadata/vxTask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString &AText, std::ostream *AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

inline void PrintTo(const QStringList &AList, std::ostream *AStream)
{
    *AStream << '[' << AList.join(QStringLiteral(", ")).toStdString() << ']';
}

// Threads of this process.
inline int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Closed until Open; Wait returns false when it stayed closed for ATimeout ms.
class TGate
{
public:
    void Open()
    {
        {
            std::lock_guard lock(fLock);
            fOpen = true;
        }
        fCond.notify_all();
    }
    bool Wait(int ATimeout = 10000)
    {
        std::unique_lock lock(fLock);
        return fCond.wait_for(lock, std::chrono::milliseconds(ATimeout), [this] { return fOpen; });
    }
    bool IsOpen()
    {
        std::lock_guard lock(fLock);
        return fOpen;
    }

private:
    std::mutex fLock;
    std::condition_variable fCond;
    bool fOpen = false;
};

// Runs the main thread's messages until APredicate holds or ATimeout ms pass.
inline bool PumpUntil(const std::function<bool()> &APredicate, int ATimeout = 10000)
{
    QDeadlineTimer deadline(ATimeout);
    while (!APredicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The outcome callbacks of a task in order, each marked "(other thread)"
// when it did not run on the main thread.
class TOutcomes
{
public:
    void Attach(IvxTask *ATask)
    {
        ATask->SetOnCompleted([this](TvxTask *) { Add(QStringLiteral("Completed")); });
        ATask->SetOnFaulted([this](TvxTask *) { Add(QStringLiteral("Faulted")); });
        ATask->SetOnCanceled([this](TvxTask *) { Add(QStringLiteral("Canceled")); });
        ATask->SetOnStopped([this](TvxTask *) { Add(QStringLiteral("Stopped")); });
    }
    void Add(const QString &AName)
    {
        std::lock_guard lock(fLock);
        fNames.append(QThread::currentThread() == QCoreApplication::instance()->thread()
                          ? AName
                          : AName + QStringLiteral(" (other thread)"));
    }
    QStringList Names()
    {
        std::lock_guard lock(fLock);
        return fNames;
    }
    bool Stopped()
    {
        std::lock_guard lock(fLock);
        return !fNames.isEmpty() && fNames.last().startsWith(QStringLiteral("Stopped"));
    }
    // Until OnStopped has run on the main thread.
    bool WaitStopped(int ATimeout = 10000)
    {
        return PumpUntil([this] { return Stopped(); }, ATimeout);
    }

private:
    std::mutex fLock;
    QStringList fNames;
};
