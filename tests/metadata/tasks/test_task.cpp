// The task mechanism: states, outcome callbacks on the main thread,
// cancellation, and releasing a task at awkward moments.

#include "task_fixture.h"

#include "core/vxSQLContext.h"
#include "platform/Exception.h"

#include <QElapsedTimer>

#include <atomic>
#include <stdexcept>

namespace {

// A task whose work, cancel and preparation the test supplies.
class TestTask : public TvxTask
{
public:
    explicit TestTask(bool *ADestroyed = nullptr) : fDestroyed(ADestroyed) {}
    ~TestTask() override
    {
        if (fDestroyed)
            *fDestroyed = true;
    }

    std::function<void()> Body;
    std::function<void()> OnPrepare;
    std::function<bool()> Canceler;  // nil: cannot cancel
    std::atomic<int> BodyRuns{0};
    TGate Started;  // opened when the work begins

protected:
    bool GetCanCancel() const override { return bool(Canceler); }
    bool DoCancel() override { return Canceler(); }
    void Prepare() override
    {
        if (OnPrepare)
            OnPrepare();
    }
    void RunInternal() override
    {
        ++BodyRuns;
        Started.Open();
        if (Body)
            Body();
    }

private:
    bool *fDestroyed;
};

} // namespace

// Each case ends a task one way; the outcome, the callbacks (all on the main
// thread) and the fault are checked alike.
TEST(Task, OutcomesStatesAndCallbacks)
{
    struct Case
    {
        const char *Name;
        // Sets the task up, runs it and returns Cancel's answer when it cancels.
        std::function<void(TestTask &, TGate &)> Act;
        TvxTaskState State;
        QStringList Callbacks;
        QString Fault;
        int BodyRuns;
    };
    const Case cases[] = {
        {"work that ends", [](TestTask &t, TGate &) { t.Run(); }, vxtCompleted,
         {QStringLiteral("Completed"), QStringLiteral("Stopped")}, QString(), 1},
        {"work that raises",
         [](TestTask &t, TGate &) {
             t.Body = [] { throw std::runtime_error("disk on fire"); };
             t.Run();
         },
         vxtFaulted, {QStringLiteral("Faulted"), QStringLiteral("Stopped")}, QStringLiteral("disk on fire"), 1},
        {"preparation that raises, reported on the caller before Run returns",
         [](TestTask &t, TGate &) {
             t.OnPrepare = [] { throw EvxQueryBuilderError(QStringLiteral("no connection")); };
             TOutcomes seen;
             seen.Attach(&t);
             t.Run();
             EXPECT_EQ(seen.Names(), QStringList({QStringLiteral("Faulted"), QStringLiteral("Stopped")}));
             t.SetOnFaulted([](TvxTask *) {});
             t.SetOnStopped([](TvxTask *) {});
         },
         vxtFaulted, {}, QStringLiteral("no connection"), 0},
        {"cancel before Run, then Run starts nothing and reports on the caller",
         [](TestTask &t, TGate &) {
             EXPECT_TRUE(t.Cancel());
             EXPECT_EQ(t.State(), vxtCanceled);
             EXPECT_TRUE(t.Wait(0)) << "a canceled task has finished";
             TOutcomes seen;
             seen.Attach(&t);
             t.Run();
             EXPECT_EQ(seen.Names(), QStringList({QStringLiteral("Faulted"), QStringLiteral("Stopped")}));
             t.SetOnFaulted([](TvxTask *) {});
             t.SetOnStopped([](TvxTask *) {});
         },
         vxtCanceled, {}, QStringLiteral("TvxTask.Run: the task cannot run again (state vxtCanceled)"), 0},
        {"running work canceled: its failure is not reported",
         [](TestTask &t, TGate &gate) {
             t.Body = [&gate] {
                 gate.Wait();
                 throw std::runtime_error("interrupted");
             };
             t.Canceler = [&gate] {
                 gate.Open();
                 return true;
             };
             t.Run();
             ASSERT_TRUE(t.Started.Wait());
             EXPECT_FALSE(t.Wait(0)) << "still running";
             EXPECT_TRUE(t.Cancel());
         },
         vxtCanceled, {QStringLiteral("Canceled"), QStringLiteral("Stopped")}, QString(), 1},
        {"a task that cannot cancel runs on",
         [](TestTask &t, TGate &gate) {
             t.Body = [&gate] { gate.Wait(); };
             t.Run();
             EXPECT_FALSE(t.CanCancel());
             EXPECT_FALSE(t.Cancel());
             EXPECT_EQ(t.State(), vxtRunning);
             EXPECT_FALSE(t.Wait(0));
             gate.Open();
         },
         vxtCompleted, {QStringLiteral("Completed"), QStringLiteral("Stopped")}, QString(), 1},
        // The end of the work overtakes a cancel request that the backend
        // then refuses: the task stays canceled, it does not go back to
        // running after it has ended.
        {"a refused cancel overtaken by the end of the work",
         [](TestTask &t, TGate &gate) {
             t.Body = [&gate] { gate.Wait(); };
             t.Canceler = [&t, &gate] {
                 gate.Open();
                 EXPECT_TRUE(t.Wait(10000));
                 return false;
             };
             t.Run();
             ASSERT_TRUE(t.Started.Wait());
             EXPECT_TRUE(t.Cancel());
         },
         vxtCanceled, {QStringLiteral("Canceled"), QStringLiteral("Stopped")}, QString(), 1},
        {"a refused cancel overtaken by a failure of the work",
         [](TestTask &t, TGate &gate) {
             t.Body = [&gate] {
                 gate.Wait();
                 throw std::runtime_error("lost");
             };
             t.Canceler = [&t, &gate] {
                 gate.Open();
                 EXPECT_TRUE(t.Wait(10000));
                 return false;
             };
             t.Run();
             ASSERT_TRUE(t.Started.Wait());
             EXPECT_TRUE(t.Cancel());
         },
         vxtCanceled, {QStringLiteral("Canceled"), QStringLiteral("Stopped")}, QString(), 1},
        {"a thread-init hook that raises ends the task and releases waiters",
         [](TestTask &t, TGate &) {
             t.SetOnInitThread([](TvxTask *) { throw std::runtime_error("no COM today"); });
             t.Run();
             EXPECT_TRUE(t.Wait(10000));
         },
         vxtFaulted, {QStringLiteral("Faulted"), QStringLiteral("Stopped")}, QStringLiteral("no COM today"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TGate gate;
        std::shared_ptr<TestTask> task = TvxTask::New<TestTask>();
        TOutcomes outcomes;
        outcomes.Attach(task.get());
        c.Act(*task, gate);
        gate.Open();
        EXPECT_TRUE(task->Wait(10000));
        if (!c.Callbacks.isEmpty()) {
            EXPECT_TRUE(outcomes.WaitStopped());
        }
        EXPECT_EQ(task->State(), c.State) << TaskStateName(task->State()).toStdString();
        EXPECT_EQ(outcomes.Names(), c.Callbacks);
        EXPECT_EQ(task->FaultMessage(), c.Fault);
        EXPECT_EQ(task->BodyRuns.load(), c.BodyRuns);
        EXPECT_TRUE(task->Wait(0)) << "finished";
    }
}

TEST(Task, RunOnARunningTaskRaisesAndStartsNoSecondWorker)
{
    TGate gate;
    std::shared_ptr<TestTask> task = TvxTask::New<TestTask>();
    task->Body = [&gate] { gate.Wait(); };
    TOutcomes outcomes;
    outcomes.Attach(task.get());
    task->Run();
    try {
        task->Run();
        ADD_FAILURE() << "no error";
    } catch (const EvxQueryBuilderError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TvxTask.Run: the task is running already; a task runs once"));
    }
    EXPECT_EQ(task->State(), vxtRunning);
    EXPECT_FALSE(task->Wait(0)) << "the event is not signalled by the refused Run";
    EXPECT_TRUE(outcomes.Names().isEmpty());
    gate.Open();
    ASSERT_TRUE(outcomes.WaitStopped());
    EXPECT_EQ(task->BodyRuns.load(), 1);
    EXPECT_EQ(outcomes.Names(), QStringList({QStringLiteral("Completed"), QStringLiteral("Stopped")}));

    // A finished task reports the misuse as a fault of that Run and keeps its state.
    TOutcomes again;
    again.Attach(task.get());
    task->Run();
    EXPECT_EQ(again.Names(), QStringList({QStringLiteral("Faulted"), QStringLiteral("Stopped")}));
    EXPECT_EQ(task->State(), vxtCompleted);
    EXPECT_EQ(task->BodyRuns.load(), 1);
}

TEST(Task, ReleasingATaskNeverDeadlocksNorFreesItUnderItsFeet)
{
    {
        SCOPED_TRACE("never run: freed at once");
        bool destroyed = false;
        std::shared_ptr<TestTask> task = TvxTask::New<TestTask>(&destroyed);
        QElapsedTimer clock;
        clock.start();
        task.reset();
        EXPECT_TRUE(destroyed);
        EXPECT_LT(clock.elapsed(), 5000);
    }
    {
        // The worker is blocked in its call to OnCompleted; the main thread
        // releases the task without running its message loop.
        SCOPED_TRACE("released while the worker waits for the main thread");
        bool destroyed = false;
        std::shared_ptr<TestTask> task = TvxTask::New<TestTask>(&destroyed);
        TOutcomes outcomes;
        outcomes.Attach(task.get());
        task->Run();
        ASSERT_TRUE(task->Wait(10000));
        EXPECT_TRUE(outcomes.Names().isEmpty()) << "the callbacks wait for the main thread";
        task.reset();
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(outcomes.Names(), QStringList({QStringLiteral("Completed"), QStringLiteral("Stopped")}));
        QCoreApplication::processEvents();  // the stale message finds nothing to do
    }
    {
        SCOPED_TRACE("last reference released inside OnCompleted");
        bool destroyed = false;
        std::shared_ptr<TestTask> holder = TvxTask::New<TestTask>(&destroyed);
        TOutcomes outcomes;
        outcomes.Attach(holder.get());
        bool aliveAfterRelease = false;
        holder->SetOnCompleted([&](TvxTask *ATask) {
            holder.reset();
            aliveAfterRelease = !destroyed && ATask->State() == vxtCompleted;
            outcomes.Add(QStringLiteral("Completed"));
        });
        holder->Run();
        ASSERT_TRUE(PumpUntil([&] { return destroyed; }));
        EXPECT_TRUE(aliveAfterRelease);
        EXPECT_EQ(outcomes.Names(), QStringList({QStringLiteral("Completed"), QStringLiteral("Stopped")}));
    }
    {
        SCOPED_TRACE("last reference released inside OnFaulted of a Run that failed");
        bool destroyed = false;
        std::shared_ptr<TestTask> holder = TvxTask::New<TestTask>(&destroyed);
        holder->OnPrepare = [] { throw std::runtime_error("bad"); };
        bool stoppedWhileAlive = false;
        holder->SetOnFaulted([&](TvxTask *) { holder.reset(); });
        holder->SetOnStopped([&](TvxTask *ATask) { stoppedWhileAlive = !destroyed && ATask->State() == vxtFaulted; });
        holder->Run();
        EXPECT_TRUE(destroyed);
        EXPECT_TRUE(stoppedWhileAlive);
    }
    {
        // The cancel thread holds no reference: releasing the task waits for
        // it, so it never runs on a freed task (the sanitizer build sees it).
        SCOPED_TRACE("released while its cancel thread runs");
        bool destroyed = false;
        TGate gate;
        std::atomic<bool> cancelEnded{false};
        std::shared_ptr<TestTask> task = TvxTask::New<TestTask>(&destroyed);
        task->Body = [&gate] { gate.Wait(); };
        task->Canceler = [&gate, &cancelEnded, &destroyed] {
            gate.Open();
            // Still at work on the task after the work has ended.
            QThread::msleep(200);
            cancelEnded = !destroyed;
            return true;
        };
        TOutcomes outcomes;
        outcomes.Attach(task.get());
        task->Run();
        ASSERT_TRUE(task->Started.Wait());
        task->CancelAsync();
        task.reset();
        EXPECT_TRUE(destroyed);
        EXPECT_TRUE(cancelEnded);
        EXPECT_EQ(outcomes.Names(), QStringList({QStringLiteral("Canceled"), QStringLiteral("Stopped")}));
    }
}

// Every thread CancelAsync starts is joined by the time the task is freed:
// for a task that never ran, one whose work has ended, and one canceled many
// times (the threads of earlier cancels are freed as later ones start).
TEST(Task, CancelThreadsEndBeforeTheTaskIsFreed)
{
    const int before = threadCount();
    for (int cancels : {1, 20}) {
        for (bool run : {false, true}) {
            SCOPED_TRACE(std::to_string(cancels) + (run ? " cancels of a task that ran" : " cancels of a task never run"));
            bool destroyed = false;
            std::atomic<int> canceling{0};
            std::shared_ptr<TestTask> task = TvxTask::New<TestTask>(&destroyed);
            task->Canceler = [&canceling] {
                ++canceling;
                QThread::msleep(20);
                --canceling;
                return true;
            };
            if (run) {
                TOutcomes outcomes;
                outcomes.Attach(task.get());
                task->Run();
                ASSERT_TRUE(outcomes.WaitStopped());
            }
            for (int i = 0; i < cancels; ++i)
                task->CancelAsync();
            task.reset();
            EXPECT_TRUE(destroyed);
            EXPECT_EQ(canceling.load(), 0);
            // A joined thread leaves the process list a moment after it
            // reports its end; no event is processed meanwhile.
            QDeadlineTimer deadline(5000);
            while (threadCount() > before && !deadline.hasExpired())
                QThread::msleep(5);
            EXPECT_LE(threadCount(), before);
        }
    }
}
