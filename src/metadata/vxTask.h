#pragma once
// Background tasks: one unit of work on a worker thread of its own, reported
// back to the main thread.
//
//   std::shared_ptr<IvxAsyncSql> task = provider->CreateSqlAsync(nullptr);
//   task->SetSql("select * from orders where id = :id");
//   task->Params()[0].SetValue(5);
//   task->SetOnCompleted([](TvxTask *ATask) { ... read the dataset ... });
//   task->Run();            // returns at once
//   ...
//   task->Cancel();         // any thread; the driver's own cancel
//
// A task moves through TvxTaskState: Created -> Running -> Completed, Faulted
// or (through Canceling) Canceled; Cancel before Run gives Canceled at once.
// Every state change is one compare-and-exchange, so a cancel and the end of
// the work never both win. Once the work is over the task's event is
// signalled (Wait returns true), and then the outcome callback (completed,
// canceled or faulted) and OnStopped run on the main thread while the worker
// waits for them. Those calls go through a queue of the task that the main
// thread also drains while it waits for the worker to end, so releasing a
// task from the main thread at any time cannot deadlock.
//
// Tasks are reference-counted: make them with TvxTask::New (or a provider's
// CreateSqlAsync) and hold them through std::shared_ptr. Releasing the last
// reference waits for a running worker to end (an SQL task cancels it
// first); a task that never ran is freed at once. A callback may release the
// last reference: the task lives until the callback has returned. Releasing
// the last reference on another thread hands the release to the main thread.

#include "core/vxLog.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TvxTask;

enum TvxTaskState : int { vxtCreated, vxtRunning, vxtCompleted, vxtCanceling, vxtCanceled, vxtFaulted };

// "vxtCreated" ...
QString TaskStateName(TvxTaskState AState);

// The sender is the task.
using TvxTaskNotifyEvent = std::function<void(TvxTask *ASender)>;
using TvxTaskDatasetEvent = std::function<void(TvxTask *ASender, vxplatform::TDataSet *ADataset)>;

class IvxTask
{
public:
    virtual ~IvxTask() = default;

    virtual TvxTaskState State() const = 0;
    virtual bool CanCancel() const = 0;
    // The failure that faulted the task (null otherwise).
    virtual std::exception_ptr FaultException() const = 0;
    // Its message, "" without one.
    virtual QString FaultMessage() const = 0;
    virtual QObject *Tag() const = 0;
    virtual TvxTaskNotifyEvent OnStarting() const = 0;
    virtual void SetOnStarting(TvxTaskNotifyEvent AValue) = 0;
    virtual TvxTaskNotifyEvent OnCompleted() const = 0;
    virtual void SetOnCompleted(TvxTaskNotifyEvent AValue) = 0;
    virtual TvxTaskNotifyEvent OnFaulted() const = 0;
    virtual void SetOnFaulted(TvxTaskNotifyEvent AValue) = 0;
    virtual TvxTaskNotifyEvent OnCanceled() const = 0;
    virtual void SetOnCanceled(TvxTaskNotifyEvent AValue) = 0;
    virtual TvxTaskNotifyEvent OnStopped() const = 0;
    virtual void SetOnStopped(TvxTaskNotifyEvent AValue) = 0;
    // Runs the thread-init hooks for a thread that works for the task.
    virtual void InitThread(QThread *AThread) = 0;
    virtual TvxTaskNotifyEvent OnInitThread() const = 0;
    virtual void SetOnInitThread(TvxTaskNotifyEvent AValue) = 0;
    virtual TvxTaskNotifyEvent OnCleanupThread() const = 0;
    virtual void SetOnCleanupThread(TvxTaskNotifyEvent AValue) = 0;
    virtual std::shared_ptr<IvxLogger> Logger() const = 0;
    virtual void SetLogger(std::shared_ptr<IvxLogger> AValue) = 0;
    // Starts the work on the worker thread and returns. A failure to start
    // faults the task and fires OnFaulted and OnStopped on this thread; a
    // task that is running already raises EvxQueryBuilderError.
    virtual void Run() = 0;
    // True when the task is (now) canceled.
    virtual bool Cancel() = 0;
    // Cancel on a thread of its own.
    virtual void CancelAsync() = 0;
    // True when the work ended within ATimeout milliseconds (-1: no limit).
    virtual bool Wait(int ATimeout) = 0;
};

class TvxTaskThread;
class TvxCancelTaskThread;

class TvxTask : public virtual IvxTask, public std::enable_shared_from_this<TvxTask>
{
public:
    explicit TvxTask(QObject *ATag = nullptr);
    ~TvxTask() override;
    TvxTask(const TvxTask &) = delete;
    TvxTask &operator=(const TvxTask &) = delete;

    // A new task of class T, reference-counted with the task's own release.
    template <typename T, typename... TArgs>
    static std::shared_ptr<T> New(TArgs &&...AArgs)
    {
        std::shared_ptr<T> task(new T(std::forward<TArgs>(AArgs)...), [](T *ATask) { Dispose(ATask); });
        task->Log();  // the log context names the most derived class
        return task;
    }

    TvxTaskState State() const override { return fState.load(); }
    bool CanCancel() const override { return GetCanCancel(); }
    std::exception_ptr FaultException() const override;
    QString FaultMessage() const override;
    QObject *Tag() const override { return fTag; }
    TvxTaskNotifyEvent OnStarting() const override { return fOnStarting; }
    void SetOnStarting(TvxTaskNotifyEvent AValue) override { fOnStarting = std::move(AValue); }
    TvxTaskNotifyEvent OnCompleted() const override { return fOnCompleted; }
    void SetOnCompleted(TvxTaskNotifyEvent AValue) override { fOnCompleted = std::move(AValue); }
    TvxTaskNotifyEvent OnFaulted() const override { return fOnFaulted; }
    void SetOnFaulted(TvxTaskNotifyEvent AValue) override { fOnFaulted = std::move(AValue); }
    TvxTaskNotifyEvent OnCanceled() const override { return fOnCanceled; }
    void SetOnCanceled(TvxTaskNotifyEvent AValue) override { fOnCanceled = std::move(AValue); }
    TvxTaskNotifyEvent OnStopped() const override { return fOnStopped; }
    void SetOnStopped(TvxTaskNotifyEvent AValue) override { fOnStopped = std::move(AValue); }
    void InitThread(QThread *AThread) override { DoInitThread(AThread); }
    TvxTaskNotifyEvent OnInitThread() const override { return fOnInitThread; }
    void SetOnInitThread(TvxTaskNotifyEvent AValue) override { fOnInitThread = std::move(AValue); }
    TvxTaskNotifyEvent OnCleanupThread() const override { return fOnCleanupThread; }
    void SetOnCleanupThread(TvxTaskNotifyEvent AValue) override { fOnCleanupThread = std::move(AValue); }
    std::shared_ptr<IvxLogger> Logger() const override { return fLog.Logger(); }
    void SetLogger(std::shared_ptr<IvxLogger> AValue) override { fLog.SetLogger(std::move(AValue)); }
    void Run() override;
    bool Cancel() override;
    void CancelAsync() override;
    bool Wait(int ATimeout) override;

    TvxLogHelper &Log();
    virtual QString ClassName() const { return QStringLiteral("TvxTask"); }

protected:
    virtual bool GetCanCancel() const { return false; }
    // Asks the work to stop (any thread); true when it was stopped.
    virtual bool DoCancel() { return false; }
    // On the caller's thread inside Run, before the worker starts.
    virtual void Prepare() {}
    // The work, on the worker thread.
    virtual void RunInternal() {}
    virtual void DoStarting();
    virtual void DoCompleted();
    virtual void DoFaulted();
    virtual void DoCanceled();
    virtual void DoStopped();
    // OnInitThread for the task's worker thread.
    virtual void DoInitThread(QThread *AThread);
    // Before the task is freed, with the task still whole: waits for a
    // worker to end (running the calls it makes into the main thread), then
    // for the threads CancelAsync started.
    virtual void Shutdown();

    bool Started() const { return fStarted.load(); }
    // A callback guarded: a failure is logged, never passed on.
    void Guarded(const QString &APlace, const std::function<void()> &AProc);

private:
    friend class TvxTaskThread;
    struct TCallQueue;

    static void Dispose(TvxTask *ATask);
    // The worker thread's procedure.
    void Execute(QThread *AThread);
    bool ChangeState(TvxTaskState AFrom, TvxTaskState ATo);
    // Keeps AError as the fault when the state moves AFrom -> vxtFaulted.
    bool Fault(TvxTaskState AFrom, std::exception_ptr AError);
    void SignalEvent();
    // Runs AProc on the main thread and waits for it (directly when this is
    // the main thread or there is no application).
    void CallOnMainThread(const std::function<void()> &AProc);
    static void DrainCalls(TCallQueue &AQueue, bool AUntilWorkerDone);
    // Waits for the cancel threads (all of them, or only those that have
    // ended when AFinishedOnly) and frees them.
    void JoinCancelThreads(bool AFinishedOnly);

    QObject *fTag;
    std::unique_ptr<TvxTaskThread> fThread;
    std::atomic<TvxTaskState> fState{vxtCreated};
    std::atomic<bool> fRunClaimed{false};
    std::atomic<bool> fStarted{false};
    mutable std::mutex fFaultLock;
    std::exception_ptr fException;
    // The manual-reset event.
    mutable std::mutex fEventLock;
    std::condition_variable fEventCond;
    bool fSignalled = false;
    std::shared_ptr<TCallQueue> fCalls;
    // The threads CancelAsync started, joined by Shutdown.
    std::mutex fCancelThreadsLock;
    std::vector<std::unique_ptr<TvxCancelTaskThread>> fCancelThreads;
    TvxTaskNotifyEvent fOnStarting, fOnCompleted, fOnFaulted, fOnCanceled, fOnStopped;
    TvxTaskNotifyEvent fOnInitThread, fOnCleanupThread;
    TvxLogHelper fLog;
    bool fLogContextSet = false;
};

// The worker thread of a task.
class TvxTaskThread : public QThread
{
public:
    explicit TvxTaskThread(TvxTask *AOwner) : fOwner(AOwner) {}

protected:
    void run() override { fOwner->Execute(this); }

private:
    TvxTask *fOwner;
};

// A thread that cancels a task (CancelAsync). The task owns it and joins it
// before the task is freed (Shutdown), so the thread never outlives the task
// or what the task's cancel uses.
class TvxCancelTaskThread : public QThread
{
public:
    explicit TvxCancelTaskThread(TvxTask *ATask) : fTask(ATask) {}

protected:
    void run() override;

private:
    TvxTask *fTask;
};

class IvxAsyncSql : public virtual IvxTask
{
public:
    virtual QString Sql() const = 0;
    virtual void SetSql(const QString &AValue) = 0;
    virtual vxplatform::TParams &Params() = 0;
    virtual void SetParams(const vxplatform::TParams &AValue) = 0;
    virtual bool ReturnResults() const = 0;
    virtual void SetReturnResults(bool AValue) = 0;
    virtual bool Unidirectional() const = 0;
    virtual void SetUnidirectional(bool AValue) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool AValue) = 0;
    virtual TvxBaseMetadataProvider *MetadataProvider() const = 0;
    virtual QObject *Connection() const = 0;
    virtual vxplatform::TDataSet *Dataset() const = 0;
    // Called in Run with the dataset that is about to open.
    virtual TvxTaskDatasetEvent OnCustomizeDataset() const = 0;
    virtual void SetOnCustomizeDataset(TvxTaskDatasetEvent AValue) = 0;
    virtual bool RetryOnConnectionFailure() const = 0;
    virtual void SetRetryOnConnectionFailure(bool AValue) = 0;
    virtual TvxDatasetCreationParams &DatasetCreationParams() = 0;
    virtual TvxBaseMetadataProvider::TvxExecuteThreadEvent OnExecuteThread() const = 0;
    virtual void SetOnExecuteThread(TvxBaseMetadataProvider::TvxExecuteThreadEvent AValue) = 0;
};

// SQL on a connection of its own: opens a dataset (ReturnResults) or runs a
// statement through a metadata provider. The setters work only before Run.
class TvxAsyncSql : public TvxTask, public IvxAsyncSql
{
public:
    // The task will run on a closed copy of the provider's connection.
    TvxAsyncSql(QObject *ATag, TvxBaseMetadataProvider *AMetadataProvider);
    // The task runs on AConnection itself (not owned; it must not be in use
    // by another thread while the task runs).
    TvxAsyncSql(QObject *ATag, TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection);
    ~TvxAsyncSql() override;

    QString ClassName() const override { return QStringLiteral("TvxAsyncSql"); }

    QString Sql() const override { return fSql; }
    // Also finds the parameters in the text (see DatasetCreationParams().ParseParams).
    void SetSql(const QString &AValue) override;
    vxplatform::TParams &Params() override { return fParams; }
    void SetParams(const vxplatform::TParams &AValue) override;
    bool ReturnResults() const override { return fReturnResults; }
    void SetReturnResults(bool AValue) override;
    bool Unidirectional() const override { return fDatasetCreationParams.UniDirectional; }
    void SetUnidirectional(bool AValue) override;
    bool ReadOnly() const override { return fDatasetCreationParams.ReadOnly; }
    void SetReadOnly(bool AValue) override;
    TvxBaseMetadataProvider *MetadataProvider() const override { return fMetadataProvider.data(); }
    QObject *Connection() const override { return fConnection; }
    vxplatform::TDataSet *Dataset() const override { return fDataset.get(); }
    TvxTaskDatasetEvent OnCustomizeDataset() const override { return fOnCustomizeDataset; }
    void SetOnCustomizeDataset(TvxTaskDatasetEvent AValue) override
    {
        fOnCustomizeDataset = std::move(AValue);
    }
    bool RetryOnConnectionFailure() const override { return fRetryOnConnectionFailure; }
    void SetRetryOnConnectionFailure(bool AValue) override { fRetryOnConnectionFailure = AValue; }
    TvxDatasetCreationParams &DatasetCreationParams() override { return fDatasetCreationParams; }
    TvxBaseMetadataProvider::TvxExecuteThreadEvent OnExecuteThread() const override { return fOnExecuteThread; }
    void SetOnExecuteThread(TvxBaseMetadataProvider::TvxExecuteThreadEvent AValue) override
    {
        fOnExecuteThread = std::move(AValue);
    }

protected:
    bool GetCanCancel() const override;
    bool DoCancel() override;
    void Prepare() override;
    void RunInternal() override;
    void DoInitThread(QThread *AThread) override;
    void Shutdown() override;

private:
    void CheckCreated(const char *AProperty) const;
    TvxBaseMetadataProvider *Provider() const;
    // False when the task was canceled before its SQL reached the driver.
    bool EnterDriver();

    // Whether the worker has handed the SQL to the driver; a cancel before
    // that stops the task without the driver.
    std::mutex fDriverLock;
    bool fInDriver = false;

    QString fSql;
    vxplatform::TParams fParams;
    bool fReturnResults = true;
    QPointer<TvxBaseMetadataProvider> fMetadataProvider;
    // The connection the SQL runs on: the caller's, or fOwnedConnection.
    QObject *fConnection = nullptr;
    // The copy of the provider's connection the task made for itself, when
    // it was given none (freed before the members above, after the dataset).
    std::unique_ptr<QObject> fOwnedConnection;
    TvxBaseMetadataProvider::TDataSetPtr fDataset;
    // The dataset that runs a statement (ReturnResults false), so that a
    // cancel reaches the driver as it does for a query.
    TvxBaseMetadataProvider::TDataSetPtr fStatementDataset;
    TvxTaskDatasetEvent fOnCustomizeDataset;
    bool fRetryOnConnectionFailure = false;
    TvxDatasetCreationParams fDatasetCreationParams;
    TvxBaseMetadataProvider::TvxExecuteThreadEvent fOnExecuteThread;
};
