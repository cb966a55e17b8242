#pragma once
// The one pattern every background worker of the editor follows (colour
// spans, folding regions, completion loads).
//
//   Request()  cancels the run in progress and re-arms a one-shot timer, so
//              typing only pushes the work back.
//   timeout    on the main thread, Prepare takes an immutable snapshot of what
//              the work needs and returns the work over it;
//   worker     runs the work away from the main thread; it touches no live
//              object, polls its cancel flag and returns its result by value;
//   apply      back on the main thread the result is applied only when the
//              run was not cancelled and the owner's revision still equals
//              the revision of the snapshot.
//
// A job that is destroyed cancels its run and waits for a worker that has
// started; a worker that has not started yet never starts, and a result that
// arrives later finds the job gone and is dropped.
//
// Time and threads come from an IvxJobScheduler: the default one runs timers
// on the Qt event loop and workers on a thread pool; TvxManualJobScheduler
// lets a test (or a host that drives time itself) move the clock and run the
// work when it chooses.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A worker's own copy of a text it received shared with the main thread.
// Taking the copy at once, on the worker, gives the live text back to sole
// ownership, so the next edit on the main thread changes it in place instead
// of copying the whole text first.
inline void vxTakeOwnCopy(QString &AText)
{
    AText = QString(AText.constData(), AText.size());
}

// The cancel flag of one run, as the work sees it.
class TvxJobCancel
{
public:
    TvxJobCancel() : fFlag(std::make_shared<std::atomic<bool>>(false)) {}
    bool IsCancelled() const { return fFlag->load(std::memory_order_relaxed); }
    void Cancel() const { fFlag->store(true, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> fFlag;
};

// A one-shot timer of a scheduler; it calls back on the main thread.
class IvxJobTimer
{
public:
    virtual ~IvxJobTimer() = default;
    // (Re)starts the countdown.
    virtual void Start(int AMilliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class IvxJobScheduler
{
public:
    virtual ~IvxJobScheduler() = default;
    virtual std::unique_ptr<IvxJobTimer> CreateTimer(std::function<void()> AOnTimeout) = 0;
    // Runs AWork away from the main thread, then ADone on the main thread.
    virtual void Execute(std::function<void()> AWork, std::function<void()> ADone) = 0;
};

// Qt timers and a thread pool; results come back through the event loop of
// the application object (without one, nothing comes back).
IvxJobScheduler *vxDefaultJobScheduler();
// The same on a pool of its own, for short work a person waits for (code
// completion), so that it never queues behind a long parse of a large text.
IvxJobScheduler *vxInteractiveJobScheduler();

// A scheduler whose clock moves only when told. Timers fire inside Advance;
// work waits in a queue until RunPendingWork, or runs at once (work and
// completion) when RunWorkAtOnce is set.
class TvxManualJobScheduler : public IvxJobScheduler
{
public:
    TvxManualJobScheduler();
    ~TvxManualJobScheduler() override;

    std::unique_ptr<IvxJobTimer> CreateTimer(std::function<void()> AOnTimeout) override;
    void Execute(std::function<void()> AWork, std::function<void()> ADone) override;

    qint64 Now() const { return fNow; }
    // Moves the clock, firing every timer that falls due on the way in order.
    void Advance(qint64 AMilliseconds);
    int PendingWorkCount() const { return int(fPending.size()); }
    // Runs the queued work items and their completions, oldest first;
    // the number run.
    int RunPendingWork();
    bool RunWorkAtOnce() const { return fRunAtOnce; }
    void SetRunWorkAtOnce(bool AValue) { fRunAtOnce = AValue; }

private:
    class TTimer;
    struct TItem
    {
        std::function<void()> Work;
        std::function<void()> Done;
    };
    qint64 fNow = 0;
    bool fRunAtOnce = false;
    std::vector<TTimer *> fTimers;
    std::deque<TItem> fPending;
};

// Drops AValue on a worker of AScheduler: when it held the last reference,
// the value is freed there, so that freeing a large one (a catalog snapshot
// of many thousand objects) never holds the main thread. The work touches
// nothing else; a scheduler that never runs it frees the value with the
// work.
template <typename T>
void vxReleaseOnWorker(IvxJobScheduler *AScheduler, std::shared_ptr<T> AValue)
{
    if (!AValue)
        return;
    AScheduler->Execute([value = std::move(AValue)]() mutable { value.reset(); }, [] {});
}

// The untyped core of TvxBackgroundJob: timer, runs and their cancellation.
class TvxJobRunner
{
public:
    TvxJobRunner(IvxJobScheduler *AScheduler, int ADelay, std::function<void()> AOnTimeout);
    ~TvxJobRunner();
    TvxJobRunner(const TvxJobRunner &) = delete;
    TvxJobRunner &operator=(const TvxJobRunner &) = delete;

    void Request();
    void CancelRun();
    void Cancel();
    // Cancels as Cancel does, then waits for every worker that has started.
    void CancelAndWait();
    bool IsWaiting() const { return fTimer->IsActive(); }
    bool IsRunning() const { return fRun != nullptr; }
    int Delay() const { return fDelay; }
    void SetDelay(int AValue) { fDelay = AValue; }
    IvxJobScheduler *Scheduler() const { return fScheduler; }

    // Starts a run of AWork (given the run's cancel flag); ADone runs on the
    // main thread afterwards unless the runner is gone, with whether the run
    // was cancelled.
    void Launch(std::function<void(const TvxJobCancel &)> AWork, std::function<void(bool ACancelled)> ADone);

private:
    struct TRun;
    void WaitForRuns();

    IvxJobScheduler *fScheduler;
    int fDelay;
    std::unique_ptr<IvxJobTimer> fTimer;
    std::shared_ptr<TRun> fRun;
    std::vector<std::shared_ptr<TRun>> fRuns;
    std::shared_ptr<int> fAlive;
};

template <typename TResult>
class TvxBackgroundJob
{
public:
    // The work over a snapshot: runs on a worker, polls the flag.
    using TWork = std::function<TResult(const TvxJobCancel &ACancel)>;
    // On the main thread: the work over a snapshot of the live objects, or
    // an empty function when there is nothing to do.
    using TPrepare = std::function<TWork()>;
    using TApply = std::function<void(TResult &&AResult)>;
    using TRevision = std::function<quint64()>;

    TvxBackgroundJob(IvxJobScheduler *AScheduler, TPrepare APrepare, TApply AApply, TRevision ARevision,
                     int ADelay = 300)
        : fPrepare(std::move(APrepare)), fApply(std::move(AApply)), fRevision(std::move(ARevision)),
          fRunner(AScheduler ? AScheduler : vxDefaultJobScheduler(), ADelay, [this] { Start(); })
    {
    }

    // Cancels the run in progress and starts the delay again.
    void Request() { fRunner.Request(); }
    // Cancels the run in progress (the timer keeps running).
    void CancelRun() { fRunner.CancelRun(); }
    // Cancels the run and stops the timer.
    void Cancel() { fRunner.Cancel(); }
    // Starts at once, without the delay (cancelling a run in progress).
    void RunNow()
    {
        fRunner.Cancel();
        Start();
    }
    bool IsWaiting() const { return fRunner.IsWaiting(); }
    bool IsRunning() const { return fRunner.IsRunning(); }
    bool IsIdle() const { return !IsWaiting() && !IsRunning(); }
    IvxJobScheduler *Scheduler() const { return fRunner.Scheduler(); }

private:
    void Start()
    {
        TWork work = fPrepare();
        if (!work)
            return;
        const quint64 revision = fRevision ? fRevision() : 0;
        auto result = std::make_shared<std::optional<TResult>>();
        fRunner.Launch(
            [work = std::move(work), result](const TvxJobCancel &ACancel) {
                if (!ACancel.IsCancelled())
                    result->emplace(work(ACancel));
            },
            [this, result, revision](bool ACancelled) {
                if (ACancelled || !result->has_value() || (fRevision && fRevision() != revision))
                    return;
                fApply(std::move(**result));
            });
    }

    TPrepare fPrepare;
    TApply fApply;
    TRevision fRevision;
    TvxJobRunner fRunner;
};
