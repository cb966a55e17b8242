/*
 * Runs one piece of work on a worker thread, lets other threads wait for it or cancel it, and
 * builds on that a task that executes a SQL query or statement through a metadata provider. Run
 * prepares on the caller's thread and starts the worker; Execute then does the work, settles the
 * state, wakes the waiters and hands the outcome callbacks to the main thread through a shared
 * call queue. State changes are compare-and-swap steps on one atomic value, so the worker and a
 * canceling thread can compete for the outcome without overwriting each other. SQL, parameters and
 * dataset options must be set before the work starts, and Shutdown must finish before a task is
 * deleted.
 */
#include "metadata/vxTask.h"

#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"
#include "platform/FieldTypes.h"
#include "platform/Format.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <chrono>

using namespace vxplatform;

namespace {

// A message template whose lines are joined with bare CRs (as the language
// files keep them), its lines joined with the platform's line end instead.
QString LinesOfPlatform(QString ATemplate)
{
    ATemplate.replace(QStringLiteral("\r\n"), vxLineEnd);
    ATemplate.replace(QLatin1Char('\r'), vxLineEnd);
    return ATemplate;
}

// Rethrows the stored exception to get its type back, since an exception_ptr cannot be inspected
// directly. A null pointer gives an empty string, so a task without a failure has an empty
// message.
QString messageOf(const std::exception_ptr &AError)
{
    if (!AError)
        return QString();
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception &e) {
        return vxExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

// The main thread, or nil when there is no application object.
QThread *mainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->thread() : nullptr;
}

} // namespace

QString TaskStateName(TvxTaskState AState)
{
    switch (AState) {
    case vxtCreated: return QStringLiteral("vxtCreated");
    case vxtRunning: return QStringLiteral("vxtRunning");
    case vxtCompleted: return QStringLiteral("vxtCompleted");
    case vxtCanceling: return QStringLiteral("vxtCanceling");
    case vxtCanceled: return QStringLiteral("vxtCanceled");
    case vxtFaulted: return QStringLiteral("vxtFaulted");
    }
    // Reached only by a value outside the enumeration, which is shown as its number.
    return QString::number(int(AState));
}

// The worker's calls into the main thread, shared with the messages posted
// to the main thread so that those outlive the task harmlessly.
struct TvxTask::TCallQueue
{
    struct TCall
    {
        std::function<void()> Proc;
        // Read and written under Lock; the worker that posted the call sleeps until it is true.
        bool Done = false;
    };
    std::mutex Lock;
    std::condition_variable Changed;
    // Calls run in the order they were posted. An entry is shared because the waiting worker still
    // reads Done after the entry has left the queue.
    std::deque<std::shared_ptr<TCall>> Calls;
    // Set once the worker will post no more calls; it is what lets a draining Shutdown stop.
    bool WorkerDone = false;
};

// ---------------------------------------------------------------------------
// Life

TvxTask::TvxTask(QObject *ATag) : fTag(ATag), fCalls(std::make_shared<TCallQueue>()) {}

TvxTask::~TvxTask()
{
    // Shutdown has waited for the worker and the cancel threads; the thread
    // objects only join here.
    if (fThread)
        fThread->wait();
    JoinCancelThreads(false);
}

TvxLogHelper &TvxTask::Log()
{
    if (!fLogContextSet) {
        fLogContextSet = true;
        fLog.SetContext(TvxLogHelper::MakeContext(ClassName(), this));
    }
    return fLog;
}

// Shutdown comes before delete because the worker runs members of the derived class, such as
// RunInternal. It has to end while the object is still whole, not once the derived destructor has
// begun.
void TvxTask::Dispose(TvxTask *ATask)
{
    // Without an application object, or when already on the main thread, the release happens
    // inline; otherwise it is queued and this call returns before the task is gone.
    QThread *main = mainThread();
    if (main && QThread::currentThread() != main) {
        // The worker's last calls can only run on the main thread: end there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ATask] {
                ATask->Shutdown();
                delete ATask;
            },
            Qt::QueuedConnection);
        return;
    }
    ATask->Shutdown();
    delete ATask;
}

void TvxTask::Shutdown()
{
    // A task that never ran has no worker to wait for.
    if (fStarted) {
        // The worker may be blocked in CallOnMainThread while this thread is busy here and not in
        // its message loop. Running the queued calls until WorkerDone is set lets it go on;
        // waiting for the thread first would deadlock.
        DrainCalls(*fCalls, true);
        fThread->wait();
    }
    // A cancel still running ends soon: the work it cancels is over.
    JoinCancelThreads(false);
}

// Waits for the cancel threads and frees them. With AFinishedOnly it takes just the ended ones: of
// three threads where only the second has finished, the first and third stay in the list.
void TvxTask::JoinCancelThreads(bool AFinishedOnly)
{
    // The threads are moved out under the lock but waited for outside it, so a long cancel does
    // not block another caller that needs the list. Their objects are freed when this vector goes
    // out of scope.
    std::vector<std::unique_ptr<TvxCancelTaskThread>> threads;
    {
        std::lock_guard lock(fCancelThreadsLock);
        for (auto it = fCancelThreads.begin(); it != fCancelThreads.end();) {
            if (!AFinishedOnly || (*it)->isFinished()) {
                threads.push_back(std::move(*it));
                it = fCancelThreads.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::unique_ptr<TvxCancelTaskThread> &thread : threads) {
        if (thread.get() == QThread::currentThread()) {
            // Freed from its own cancel thread (no application to hand the
            // release to): the thread cannot wait for itself and frees its
            // object when it ends.
            QObject::connect(thread.get(), &QThread::finished, thread.get(), &QObject::deleteLater);
            thread.release();
            continue;
        }
        thread->wait();
    }
}

// ---------------------------------------------------------------------------
// State

bool TvxTask::ChangeState(TvxTaskState AFrom, TvxTaskState ATo)
{
    // Succeeds only if the state is still AFrom. On failure the state found is written to the
    // local copy of AFrom and lost, so callers that need it load the state again.
    return fState.compare_exchange_strong(AFrom, ATo);
}

// Moves AFrom to vxtFaulted and stores the error as one step under the lock. A reader that already
// sees vxtFaulted and asks for the exception waits for the lock and so finds the error in place.
// Returns false and stores nothing when the state has moved on.
bool TvxTask::Fault(TvxTaskState AFrom, std::exception_ptr AError)
{
    std::lock_guard lock(fFaultLock);
    if (!ChangeState(AFrom, vxtFaulted))
        return false;
    fException = std::move(AError);
    return true;
}

std::exception_ptr TvxTask::FaultException() const
{
    std::lock_guard lock(fFaultLock);
    return fException;
}

QString TvxTask::FaultMessage() const
{
    return messageOf(FaultException());
}

void TvxTask::SignalEvent()
{
    {
        // The flag changes under the lock so that a waiter cannot test it, miss the notification
        // and then sleep on. It is not cleared here or in Wait, so later waits return at once.
        std::lock_guard lock(fEventLock);
        fSignalled = true;
    }
    fEventCond.notify_all();
}

// A negative timeout waits without limit, zero only looks at the flag, and a positive one is in
// milliseconds. False means that the time ran out. True means that the outcome is settled, not
// that the callbacks have run.
bool TvxTask::Wait(int ATimeout)
{
    std::unique_lock lock(fEventLock);
    if (ATimeout < 0) {
        fEventCond.wait(lock, [this] { return fSignalled; });
        return true;
    }
    return fEventCond.wait_for(lock, std::chrono::milliseconds(ATimeout), [this] { return fSignalled; });
}

// ---------------------------------------------------------------------------
// Callbacks

void TvxTask::DoStarting()
{
    if (fOnStarting)
        fOnStarting(this);
}

void TvxTask::DoCompleted()
{
    if (fOnCompleted)
        fOnCompleted(this);
}

void TvxTask::DoFaulted()
{
    if (fOnFaulted)
        fOnFaulted(this);
}

void TvxTask::DoCanceled()
{
    if (fOnCanceled)
        fOnCanceled(this);
}

void TvxTask::DoStopped()
{
    if (fOnStopped)
        fOnStopped(this);
}

void TvxTask::DoInitThread(QThread *AThread)
{
    // The hook runs for a TvxTaskThread only; another kind of thread passes through without it.
    if (fOnInitThread && dynamic_cast<TvxTaskThread *>(AThread))
        fOnInitThread(this);
}

// Logs what AProc throws and does not pass it on, so a failing callback neither changes the
// settled state nor keeps the steps after it from running.
void TvxTask::Guarded(const QString &APlace, const std::function<void()> &AProc)
{
    try {
        AProc();
    } catch (const std::exception &e) {
        Log().Exception(ClassName() + QLatin1Char('.') + APlace, e);
    } catch (...) {
        Log().Error(ClassName() + QLatin1Char('.') + APlace + QStringLiteral(": unknown exception"));
    }
}

// Runs queued calls on the current thread. With AUntilWorkerDone it also sleeps between calls
// until the worker has posted its last one; otherwise it returns as soon as the queue is empty.
void TvxTask::DrainCalls(TCallQueue &AQueue, bool AUntilWorkerDone)
{
    std::unique_lock lock(AQueue.Lock);
    for (;;) {
        if (!AQueue.Calls.empty()) {
            std::shared_ptr<TCallQueue::TCall> call = AQueue.Calls.front();
            AQueue.Calls.pop_front();
            // The lock is released during the call, because the call may take long or reach code
            // that needs the queue. A call must not throw: Done would stay false and its worker
            // would wait forever.
            lock.unlock();
            call->Proc();  // guarded by the caller
            lock.lock();
            call->Done = true;
            AQueue.Changed.notify_all();
            continue;
        }
        if (!AUntilWorkerDone || AQueue.WorkerDone)
            return;
        AQueue.Changed.wait(lock);
    }
}

// Runs AProc on the main thread and returns only after it has finished, so AProc may refer to the
// caller's locals. On the main thread itself, or without an application, it runs directly.
void TvxTask::CallOnMainThread(const std::function<void()> &AProc)
{
    QThread *main = mainThread();
    if (!main || QThread::currentThread() == main) {
        AProc();
        return;
    }
    auto call = std::make_shared<TCallQueue::TCall>();
    call->Proc = AProc;
    {
        std::lock_guard lock(fCalls->Lock);
        fCalls->Calls.push_back(call);
    }
    // Wakes a Shutdown that is already sleeping in DrainCalls; it runs the call without help from
    // the message loop.
    fCalls->Changed.notify_all();
    // The main thread's message loop runs the call, unless the task is being
    // released there: then the release drains the queue itself.
    std::weak_ptr<TvxTask> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, calls = fCalls] {
            // Alive until the calls have returned, even when one of them
            // releases the last reference.
            std::shared_ptr<TvxTask> self = weak.lock();
            // One message may drain several calls, and a later message then finds the queue empty.
            // When the last reference is gone the lock gives null and the message does nothing,
            // leaving the calls to Shutdown.
            if (self)
                DrainCalls(*calls, false);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(fCalls->Lock);
    fCalls->Changed.wait(lock, [&] { return call->Done; });
}

// ---------------------------------------------------------------------------
// Running

void TvxTask::Run()
{
    // The task outlives a callback of this call that releases it.
    std::shared_ptr<TvxTask> self = weak_from_this().lock();
    VX_ASSERT_MSG(self != nullptr, ClassName() + QStringLiteral(".Run: a task is made with TvxTask::New"));
    // The exchange lets one caller through even when two threads call Run together. A repeated
    // call throws while the task is pending or active. On a finished task it falls through to the
    // state check below, so that failure is reported through the callbacks and not thrown to the
    // caller.
    if (fRunClaimed.exchange(true)) {
        const TvxTaskState state = fState.load();
        if (state == vxtCreated || state == vxtRunning || state == vxtCanceling)
            throw EvxQueryBuilderError(
                QStringLiteral("%1.Run: the task is running already; a task runs once").arg(ClassName()));
    }
    try {
        const TvxTaskState state = fState.load();
        if (state != vxtCreated)
            throw EvxQueryBuilderError(QStringLiteral("%1.Run: the task cannot run again (state %2)")
                                           .arg(ClassName(), TaskStateName(state)));
        // Starting and preparing take place on the caller's thread with the state still
        // vxtCreated, so a Cancel can arrive meanwhile. It sets vxtCanceled, the state change
        // below then fails, and no worker is started.
        DoStarting();
        Prepare();
        if (!ChangeState(vxtCreated, vxtRunning))
            throw EvxQueryBuilderError(QStringLiteral("%1.Run: the task was canceled before it started (state %2)")
                                           .arg(ClassName(), TaskStateName(fState.load())));
        fThread = std::make_unique<TvxTaskThread>(this);
        // Tells Shutdown that there is a worker to drain and join; without it Shutdown would wait
        // for a WorkerDone that never comes.
        fStarted = true;
        fThread->start();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!Fault(vxtCreated, error)) {
            // The state stays (a finished or canceled task); the failure is
            // still there to read unless an earlier one is.
            std::lock_guard lock(fFaultLock);
            if (!fException)
                fException = error;
        }
        // No worker will signal in this case, so waiters are released here. The callbacks run on
        // the caller's thread.
        SignalEvent();
        Guarded(QStringLiteral("DoFaulted"), [this] { DoFaulted(); });
        Guarded(QStringLiteral("DoStopped"), [this] { DoStopped(); });
    }
}

// The worker's body. It settles the state first, then signals, then makes the callbacks, and marks
// the queue finished last.
void TvxTask::Execute(QThread *AThread)
{
    bool initialized = true;
    try {
        DoInitThread(AThread);
    } catch (...) {
        // No body; the waiters are released and the failure is reported.
        initialized = false;
        Log().Error(ClassName() + QStringLiteral(".Execute: the thread-init hook failed: ") +
                    messageOf(std::current_exception()));
        // The fault is refused if a cancel has already moved the state to vxtCanceling; the task
        // then ends as canceled.
        if (!Fault(vxtRunning, std::current_exception()))
            ChangeState(vxtCanceling, vxtCanceled);
    }
    if (initialized) {
        try {
            // A cancel may arrive between the thread's start and this point; the work is then
            // skipped.
            if (fState.load() == vxtRunning)
                RunInternal();
            // Normally vxtRunning becomes vxtCompleted. If a cancel is in progress the first
            // change fails and the second makes it vxtCanceled; if the canceling thread has
            // already set vxtCanceled, both fail and the state stays.
            if (!ChangeState(vxtRunning, vxtCompleted))
                ChangeState(vxtCanceling, vxtCanceled);
        } catch (...) {
            // A failure of a canceled task is the cancellation itself.
            if (!Fault(vxtRunning, std::current_exception()))
                ChangeState(vxtCanceling, vxtCanceled);
        }
    }
    // Must come before the callbacks. A main thread blocked in Wait could not run them, and the
    // worker would wait for the main thread in turn.
    SignalEvent();

    switch (fState.load()) {
    case vxtCompleted: CallOnMainThread([this] { Guarded(QStringLiteral("DoCompleted"), [this] { DoCompleted(); }); }); break;
    case vxtCanceled: CallOnMainThread([this] { Guarded(QStringLiteral("DoCanceled"), [this] { DoCanceled(); }); }); break;
    case vxtFaulted: CallOnMainThread([this] { Guarded(QStringLiteral("DoFaulted"), [this] { DoFaulted(); }); }); break;
    default: break;
    }
    // Runs after the outcome callback has returned, whatever the outcome was.
    CallOnMainThread([this] { Guarded(QStringLiteral("DoStopped"), [this] { DoStopped(); }); });
    // Unlike the callbacks above, this one runs on the worker thread itself, after they have
    // returned.
    if (fOnCleanupThread)
        Guarded(QStringLiteral("OnCleanupThread"), [this] { fOnCleanupThread(this); });

    {
        // Set under the lock so that DrainCalls cannot test the flag, miss the notification and
        // sleep on. No call may be posted after this, as Shutdown may already have stopped
        // draining.
        std::lock_guard lock(fCalls->Lock);
        fCalls->WorkerDone = true;
    }
    fCalls->Changed.notify_all();
}

// Returns true only if the task ended as canceled. The loop reads the state again whenever another
// thread changed it between the load and the swap.
bool TvxTask::Cancel()
{
    for (;;) {
        switch (fState.load()) {
        case vxtCanceled: return true;
        case vxtCreated:
            // Can fail only if Run or a fault moved the state first, so the new state is looked at
            // afresh. A task canceled here fires no callback from this call.
            if (!ChangeState(vxtCreated, vxtCanceled))
                continue;
            // Finished without running: nobody needs to wait for it.
            SignalEvent();
            return true;
        case vxtCanceling:
            Log().Info(QStringLiteral("TvxTask wait."));
            // Another thread is already canceling. This waits for the end of the work, so if that
            // attempt is refused and the work completes, the result is false.
            Wait(-1);
            return fState.load() == vxtCanceled;
        case vxtRunning: {
            if (!CanCancel())
                return false;
            if (!ChangeState(vxtRunning, vxtCanceling))
                continue;  // the work ended meanwhile
            bool canceled = false;
            try {
                canceled = DoCancel();
            } catch (...) {
                // The attempt failed and the work goes on, so the state returns to vxtRunning;
                // left at vxtCanceling, the work would later end as canceled.
                ChangeState(vxtCanceling, vxtRunning);
                throw;
            }
            // Fails without harm when the worker has already moved vxtCanceling to vxtCanceled,
            // which the load below then reports even if DoCancel returned false.
            ChangeState(vxtCanceling, canceled ? vxtCanceled : vxtRunning);
            // The work may have ended while canceling: that counts as canceled.
            return fState.load() == vxtCanceled;
        }
        default: return false;
        }
    }
}

// Cancels without blocking the caller, on a thread that the task owns. The result of that Cancel
// is not reported back.
void TvxTask::CancelAsync()
{
    VX_ASSERT_MSG(CanCancel(), ClassName() + QStringLiteral(" cannot be canceled"));
    // Threads of earlier cancels that have ended are freed here; the others
    // wait for Shutdown.
    JoinCancelThreads(true);
    auto thread = std::make_unique<TvxCancelTaskThread>(this);
    // The raw pointer is needed because the list takes ownership before the start. In that order a
    // running cancel thread is in the list, where Shutdown can find it.
    TvxCancelTaskThread *started = thread.get();
    {
        std::lock_guard lock(fCancelThreadsLock);
        fCancelThreads.push_back(std::move(thread));
    }
    started->start();
}

// Exceptions end here, since one that leaves a thread's run function would terminate the program.
void TvxCancelTaskThread::run()
{
    try {
        fTask->InitThread(this);
        fTask->Cancel();
    } catch (const std::exception &e) {
        fTask->Log().Exception(QStringLiteral("TvxCancelTaskThread"), e);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// SQL tasks

TvxAsyncSql::TvxAsyncSql(QObject *ATag, TvxBaseMetadataProvider *AMetadataProvider)
    : TvxTask(ATag), fMetadataProvider(AMetadataProvider)
{
    VX_ASSERT_MSG(AMetadataProvider != nullptr, QStringLiteral("TvxAsyncSql: no metadata provider"));
}

TvxAsyncSql::TvxAsyncSql(QObject *ATag, TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
    : TvxAsyncSql(ATag, AMetadataProvider)
{
    // A connection passed in stays the caller's: fOwnedConnection remains empty, so the destructor
    // does not free it.
    fConnection = AConnection;
}

TvxAsyncSql::~TvxAsyncSql()
{
    // The worker has ended (Shutdown): nothing uses the dataset any more.
    fDataset.reset();
    // Both datasets go before the connection they were created on is freed.
    fStatementDataset.reset();
    // A connection of the task's own goes back to the provider that made it;
    // without the provider the handle frees it.
    if (fOwnedConnection && fMetadataProvider) {
        try {
            fMetadataProvider->FreeConnection(fOwnedConnection.release());
        } catch (const std::exception &e) {
            Log().Exception(QStringLiteral("TvxAsyncSql.Destroy"), e);
        }
    }
}

// Tries to cancel a running task first, to shorten the wait. If the cancel is refused or fails,
// the base Shutdown still waits for the work to end by itself.
void TvxAsyncSql::Shutdown()
{
    Log().Info(QStringLiteral("TvxAsyncSql.Destroy: started."));
    TvxTaskState state = State();
    if (state == vxtRunning && CanCancel())
        Guarded(QStringLiteral("Destroy"), [this] { Cancel(); });
    state = State();
    if (state == vxtRunning || state == vxtCanceling)
        Log().Info(QStringLiteral("TvxAsyncSql.Destroy: wait."));
    TvxTask::Shutdown();
}

TvxBaseMetadataProvider *TvxAsyncSql::Provider() const
{
    VX_ASSERT_MSG(fMetadataProvider, QStringLiteral("TvxAsyncSql: the metadata provider is gone"));
    return fMetadataProvider.data();
}

// The state is still vxtCreated while DoStarting runs, so an OnStarting handler may set these
// properties; Prepare reads them right afterwards.
void TvxAsyncSql::CheckCreated(const char *AProperty) const
{
    VX_ASSERT_MSG(State() == vxtCreated, QStringLiteral("TvxAsyncSql.%1: can be set only before Run")
                                              .arg(QString::fromLatin1(AProperty)));
}

// A changed text replaces the parameters too, so parameter values have to be set after the SQL.
// Setting the same text again returns early and keeps them.
void TvxAsyncSql::SetSql(const QString &AValue)
{
    CheckCreated("Sql");
    if (AValue == fSql)
        return;
    fSql = AValue;
    if (!fDatasetCreationParams.ParseParams) {
        fParams.Clear();
        return;
    }
    TvxBaseMetadataProvider *provider = Provider();
    TvxBaseMetadataProvider::TDataSetPtr dataset;
    // With a connection, the provider's own dataset finds the parameters in the text; without a
    // connection or a dataset, the text is parsed here. The dataset is temporary and ends with
    // this call.
    if (provider->Connection())
        dataset = provider->CreateSQLDataset(provider->Connection(), fDatasetCreationParams);
    if (dataset) {
        provider->SetSQLDatasetCommand(dataset.get(), fSql);
        fParams = provider->GetSQLDatasetParams(dataset.get());
    } else {
        fParams.ParseSQL(fSql);
    }
}

void TvxAsyncSql::SetParams(const vxplatform::TParams &AValue)
{
    CheckCreated("Params");
    fParams = AValue;
}

void TvxAsyncSql::SetReturnResults(bool AValue)
{
    CheckCreated("ReturnResults");
    fReturnResults = AValue;
}

void TvxAsyncSql::SetUnidirectional(bool AValue)
{
    CheckCreated("Unidirectional");
    fDatasetCreationParams.UniDirectional = AValue;
}

void TvxAsyncSql::SetReadOnly(bool AValue)
{
    CheckCreated("ReadOnly");
    fDatasetCreationParams.ReadOnly = AValue;
}

bool TvxAsyncSql::GetCanCancel() const
{
    // Only the driver's own cancel: closing the connection from another
    // thread than the one that runs the query is not safe.
    return fMetadataProvider && fMetadataProvider->SupportCancelAsyncExecSql();
}

// Returns true when the driver accepted the cancel or the work has not entered the driver yet.
// Cancel has set vxtCanceling before calling this, and the handshake with EnterDriver depends on
// that.
bool TvxAsyncSql::DoCancel()
{
    // A statement runs in a dataset of its own where the provider makes one;
    // without it the request is refused.
    vxplatform::TDataSet *dataset = fDataset ? fDataset.get() : fStatementDataset.get();
    if (!dataset)
        return false;
    VX_ASSERT(fConnection != nullptr);
    TvxBaseMetadataProvider *provider = Provider();
    if (!provider->SupportCancelAsyncExecSql())
        return false;
    {
        // The lock pairs with EnterDriver. Either the worker entered first and fInDriver is seen
        // here, or it enters later and finds the state no longer vxtRunning, so a request cannot
        // slip between the two.
        std::lock_guard lock(fDriverLock);
        if (!fInDriver)
            return true;  // the worker sees the request and does not start
    }
    // The driver can stop a statement only once it runs: between the hand-over
    // and the start the request is repeated for a moment.
    QDeadlineTimer deadline(1000);
    for (;;) {
        if (provider->CancelSQLDatasetAsync(fConnection, dataset))
            return true;
        // The wait doubles as the pause and as a check that the work has ended. If it ended during
        // the cancel, the worker has already set vxtCanceled; false is returned here, yet Cancel
        // still reports true.
        if (Wait(5) || deadline.hasExpired())
            return false;
    }
}

// The worker's last chance to stop before driver code. False means that a cancel came first and
// the SQL must not be started.
bool TvxAsyncSql::EnterDriver()
{
    std::lock_guard lock(fDriverLock);
    if (State() != vxtRunning)
        return false;
    fInDriver = true;
    return true;
}

// Runs on the thread that called Run, before the worker exists, so the connection and datasets are
// in place when the worker or DoCancel reads them.
void TvxAsyncSql::Prepare()
{
    TvxBaseMetadataProvider *provider = Provider();
    if (!fConnection) {
        provider->CheckConnectionSet();
        // With no connection given, the task works on a copy that it owns, which the destructor
        // hands back to the provider.
        fOwnedConnection.reset(provider->CreateConnectionCopy());
        fConnection = fOwnedConnection.get();
        VX_ASSERT_MSG(fConnection != nullptr, QStringLiteral("TvxAsyncSql: the connection could not be copied"));
    }
    if (fReturnResults) {
        fDataset = provider->CreateSQLDataset(fConnection, fDatasetCreationParams);
        VX_ASSERT_MSG(fDataset != nullptr, QStringLiteral("TvxAsyncSql: the provider made no dataset"));
        provider->SetSQLDatasetCommand(fDataset.get(), fSql);
        provider->SetSQLDatasetParams(fDataset.get(), &fParams);
        if (fOnCustomizeDataset)
            fOnCustomizeDataset(this, fDataset.get());
        if (Log().IsActive()) {
            Log().Info(QStringLiteral("Dataset created:"));
            Log().Component(fDataset.get());
        }
    } else {
        fStatementDataset = provider->CreateSQLDataset(fConnection, true, true);
        // A dataset that cannot run SQL is dropped. RunInternal then uses ExecSQL, and DoCancel
        // refuses because it has no dataset to cancel.
        if (fStatementDataset && !fStatementDataset->IsSQLSupported())
            fStatementDataset.reset();
    }
}

void TvxAsyncSql::RunInternal()
{
    VX_ASSERT(fConnection != nullptr);
    VX_ASSERT(!fReturnResults || fDataset != nullptr);
    TvxBaseMetadataProvider *provider = Provider();
    if (!provider->IsConnectionConnected(fConnection)) {
        Log().Info(QStringLiteral("Connection is closed. Opening..."));
        provider->OpenConnection(fConnection);
        Log().Info(QStringLiteral("Connection opened"));
    }
    // Opening the connection above may take long, so the state is checked again here. Returning
    // without an error leaves it to Execute to settle the canceled state.
    if (!EnterDriver())
        return;
    try {
        if (fReturnResults) {
            Log().Info(QStringLiteral("Executing query..."));
            try {
                provider->OpenDataset(fDataset.get());
            } catch (const EAssertionFailed &) {
                throw;
            } catch (const std::exception &) {
                // One retry, and only if it is enabled, the connection is really down and no
                // cancel has come. Any other failure, such as an SQL error on a live connection,
                // is rethrown; a failure of the retry itself goes to the outer handlers.
                if (!fRetryOnConnectionFailure || provider->IsConnectionConnected(fConnection) ||
                    State() != vxtRunning)
                    throw;
                Log().Info(QStringLiteral("Connection is closed. Opening..."));
                provider->OpenConnection(fConnection);
                provider->OpenDataset(fDataset.get());
            }
            if (Log().IsActive()) {
                Log().Info(QStringLiteral("Success..."));
                const vxplatform::TFieldDefs &defs = fDataset->FieldDefs();
                Log().InfoFmt(QStringLiteral("Total %d fields:"), defs.Count());
                for (const vxplatform::TFieldDef &def : defs.List())
                    Log().InfoFmt(QStringLiteral("  Name = %s; DataType = %s; Size = %d; Precision = %d; Required = %s; "
                                                 "ReadOnly = %s"),
                                  def.Name(), FieldTypeIdentifier(def.DataType()), def.Size(), def.Precision(),
                                  def.Required() ? QStringLiteral("True") : QStringLiteral("False"),
                                  def.ReadOnly() ? QStringLiteral("True") : QStringLiteral("False"));
                Log().Info(QStringLiteral("End fields dump."));
            }
        } else if (fStatementDataset) {
            try {
                fStatementDataset->ExecuteStatement(fSql, fParams);
            } catch (const EAssertionFailed &) {
                throw;
            } catch (const std::exception &e) {
                const QString text = ErrorExecutingQueryText(vxExceptionMessage(e), fSql);
                // A lost connection keeps its own exception class so that callers can tell it from
                // a faulty statement; the text is the same either way.
                if (IsConnectionLost(e))
                    throw vxplatform::EDatabaseConnectionLost(text);
                throw EvxQueryBuilderError(text);
            }
        } else {
            provider->ExecSQL(fConnection, fSql, &fParams);
        }
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const vxplatform::Exception &e) {
        Log().Exception(QStringLiteral("TvxAsyncSql.RunInternal"), e);
        // The provider's statement error names the message and the SQL
        // already (a lost connection keeps its class).
        if (!fReturnResults && (dynamic_cast<const EvxQueryBuilderError *>(&e) || IsConnectionLost(e)))
            throw;
        throw EvxQueryBuilderError(Format(LinesOfPlatform(vxQBMsg::ErrorExecQuery()), {e.Message(), fSql}));
    } catch (const std::exception &e) {
        Log().Exception(QStringLiteral("TvxAsyncSql.RunInternal"), e);
        throw EvxQueryBuilderError(Format(LinesOfPlatform(vxQBMsg::ErrorExecQuery()), {vxExceptionMessage(e), fSql}));
    }
}

// Also runs the execute-thread hook, which may receive a null provider if that has gone. An
// exception from either hook on the worker makes Execute skip the SQL.
void TvxAsyncSql::DoInitThread(QThread *AThread)
{
    TvxTask::DoInitThread(AThread);
    if (fOnExecuteThread)
        fOnExecuteThread(fMetadataProvider.data(), AThread);
}
