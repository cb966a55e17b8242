/*
 * Supplies the timers and threads behind delayed background work, and the runner that starts,
 * cancels and waits for it. A request arms a timer, and Launch gives the scheduler a pair of
 * closures, the work and its completion. Both closures share one TRun, whose lock settles whether
 * a cancel came before or after the work began. The runner points to the current run with fRun and
 * also lists it in fRuns, where superseded runs stay until they are seen to have ended or have
 * been waited for.
 */
#include "editor/vxBackgroundJob.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

// --- default scheduler ------------------------------------------------------------

namespace {

class TQtJobTimer : public IvxJobTimer
{
public:
    explicit TQtJobTimer(std::function<void()> AOnTimeout)
    {
        fTimer.setSingleShot(true);
        // With the timer itself as context, the callback runs on the timer's thread and the
        // connection ends with the timer.
        QObject::connect(&fTimer, &QTimer::timeout, &fTimer, std::move(AOnTimeout));
    }
    void Start(int AMilliseconds) override { fTimer.start(AMilliseconds); }
    void Stop() override { fTimer.stop(); }
    bool IsActive() const override { return fTimer.isActive(); }

private:
    QTimer fTimer;
};

class TQtJobScheduler : public IvxJobScheduler
{
public:
    // At most two work items run at once; a third waits in the pool's queue.
    TQtJobScheduler() { fPool.setMaxThreadCount(2); }

    std::unique_ptr<IvxJobTimer> CreateTimer(std::function<void()> AOnTimeout) override
    {
        return std::make_unique<TQtJobTimer>(std::move(AOnTimeout));
    }

    void Execute(std::function<void()> AWork, std::function<void()> ADone) override
    {
        // AWork must not let an exception escape onto the pool thread; the closure built in Launch
        // catches those of its own work.
        fPool.start([work = std::move(AWork), done = std::move(ADone)]() mutable {
            work();
            // The application object lives on the main thread for the whole
            // run; the completion guards itself against its owner being gone.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
        });
    }

private:
    QThreadPool fPool;
};

} // namespace

IvxJobScheduler *vxDefaultJobScheduler()
{
    static TQtJobScheduler scheduler;
    return &scheduler;
}

IvxJobScheduler *vxInteractiveJobScheduler()
{
    // A separate object from the static in vxDefaultJobScheduler, so default work cannot occupy
    // its threads.
    static TQtJobScheduler scheduler;
    return &scheduler;
}

// --- manual scheduler -------------------------------------------------------------

class TvxManualJobScheduler::TTimer : public IvxJobTimer
{
public:
    TTimer(TvxManualJobScheduler *AOwner, std::function<void()> AOnTimeout)
        : fOwner(AOwner), fOnTimeout(std::move(AOnTimeout))
    {
        fOwner->fTimers.push_back(this);
    }
    ~TTimer() override
    {
        // Timer and scheduler may be destroyed in either order: a scheduler that goes first clears
        // fOwner.
        if (fOwner)
            std::erase(fOwner->fTimers, this);
    }
    void Start(int AMilliseconds) override
    {
        fActive = true;
        // Due times are absolute: Start(300) at clock 100 gives 400.
        fDue = (fOwner ? fOwner->fNow : 0) + AMilliseconds;
    }
    void Stop() override { fActive = false; }
    bool IsActive() const override { return fActive; }

    TvxManualJobScheduler *fOwner;
    std::function<void()> fOnTimeout;
    bool fActive = false;
    qint64 fDue = 0;
};

TvxManualJobScheduler::TvxManualJobScheduler() = default;

TvxManualJobScheduler::~TvxManualJobScheduler()
{
    for (TTimer *timer : fTimers)
        timer->fOwner = nullptr;
}

std::unique_ptr<IvxJobTimer> TvxManualJobScheduler::CreateTimer(std::function<void()> AOnTimeout)
{
    return std::make_unique<TTimer>(this, std::move(AOnTimeout));
}

void TvxManualJobScheduler::Execute(std::function<void()> AWork, std::function<void()> ADone)
{
    if (fRunAtOnce) {
        AWork();
        ADone();
        return;
    }
    fPending.push_back(TItem{std::move(AWork), std::move(ADone)});
}

void TvxManualJobScheduler::Advance(qint64 AMilliseconds)
{
    // A negative step counts as zero, so the target never lies behind the clock; timers already
    // due still fire.
    const qint64 target = fNow + std::max<qint64>(AMilliseconds, 0);
    for (;;) {
        // The earliest active timer due by the target; a timer callback may
        // start or stop timers (itself included), so look again each time.
        TTimer *next = nullptr;
        // The strict comparison lets the timer created first win when two are due at the same
        // time.
        for (TTimer *timer : fTimers)
            if (timer->fActive && timer->fDue <= target && (!next || timer->fDue < next->fDue))
                next = timer;
        if (!next)
            break;
        // Callbacks see the clock at their own due time: with timers due at 100 and 250,
        // Advance(300) from 0 fires them at 100 and 250 and ends at 300.
        fNow = std::max(fNow, next->fDue);
        // Cleared before the callback, which may start this timer again; clearing it afterwards
        // would undo that.
        next->fActive = false;
        next->fOnTimeout();
    }
    fNow = target;
}

int TvxManualJobScheduler::RunPendingWork()
{
    int count = 0;
    while (!fPending.empty()) {
        // The item leaves the queue before it runs, since its work or completion may queue more;
        // such additions are run and counted by this same loop.
        TItem item = std::move(fPending.front());
        fPending.pop_front();
        item.Work();
        item.Done();
        ++count;
    }
    return count;
}

// --- runner -----------------------------------------------------------------------

struct TvxJobRunner::TRun
{
    TvxJobCancel Cancel;
    std::mutex Lock;
    std::condition_variable Finished;
    // Started and Done are guarded by Lock. A run cancelled while still queued ends with Done set
    // but Started false.
    bool Started = false;
    bool Done = false;
};

TvxJobRunner::TvxJobRunner(IvxJobScheduler *AScheduler, int ADelay, std::function<void()> AOnTimeout)
    : fScheduler(AScheduler), fDelay(ADelay), fAlive(std::make_shared<int>(0))
{
    fTimer = fScheduler->CreateTimer(std::move(AOnTimeout));
}

TvxJobRunner::~TvxJobRunner()
{
    // Expires the token first, so a completion delivered later returns without touching the
    // destroyed runner.
    fAlive.reset();
    fTimer->Stop();
    CancelRun();
    WaitForRuns();
}

void TvxJobRunner::Request()
{
    CancelRun();
    fTimer->Stop();
    // Each request restarts the full delay: with 300, requests at 0, 100 and 200 lead to one
    // timeout at 500. A changed delay takes effect here, at the next request.
    fTimer->Start(fDelay);
}

void TvxJobRunner::CancelRun()
{
    if (fRun) {
        std::lock_guard<std::mutex> lock(fRun->Lock);
        fRun->Cancel.Cancel();
    }
    // IsRunning turns false at once, though the worker may still be busy; fRuns keeps the run so
    // that it can be waited for.
    fRun.reset();
}

void TvxJobRunner::Cancel()
{
    fTimer->Stop();
    CancelRun();
}

void TvxJobRunner::CancelAndWait()
{
    Cancel();
    WaitForRuns();
}

void TvxJobRunner::WaitForRuns()
{
    for (const std::shared_ptr<TRun> &run : fRuns) {
        std::unique_lock<std::mutex> lock(run->Lock);
        run->Cancel.Cancel();
        // An unstarted run needs no wait: its flag was set under the lock, so the worker will see
        // it and skip the work. Waiting for it could block forever on a queue that nobody runs.
        run->Finished.wait(lock, [&run] { return !run->Started || run->Done; });
    }
    fRuns.clear();
}

void TvxJobRunner::Launch(std::function<void(const TvxJobCancel &)> AWork, std::function<void(bool)> ADone)
{
    CancelRun();
    // Runs that have ended are forgotten; the others are waited for on destruction.
    std::erase_if(fRuns, [](const std::shared_ptr<TRun> &ARun) {
        std::lock_guard<std::mutex> lock(ARun->Lock);
        return ARun->Done;
    });
    auto run = std::make_shared<TRun>();
    // Must be set before Execute, because a scheduler that runs work at once calls the completion,
    // which clears fRun, before Execute returns.
    fRun = run;
    fRuns.push_back(run);
    std::weak_ptr<int> alive = fAlive;
    fScheduler->Execute(
        [run, work = std::move(AWork)] {
            {
                // Checking the flag and setting Started under one lock leaves no gap in which a
                // waiter could miss a run about to begin.
                std::lock_guard<std::mutex> lock(run->Lock);
                if (run->Cancel.IsCancelled()) {
                    run->Done = true;
                    return;
                }
                run->Started = true;
            }
            try {
                work(run->Cancel);
            } catch (...) {
                // A failed run leaves no result; the owner keeps what it has.
                run->Cancel.Cancel();
            }
            std::lock_guard<std::mutex> lock(run->Lock);
            run->Done = true;
            run->Finished.notify_all();
        },
        [this, run, alive, done = std::move(ADone)] {
            if (alive.expired())
                return;
            const bool cancelled = run->Cancel.IsCancelled();
            // A newer run may have replaced this one, and its pointer must stay. Clearing comes
            // before done, so the callback can launch again without its new run being cleared.
            if (fRun == run)
                fRun.reset();
            done(cancelled);
        });
}
