// Model objects and their controls: made through the installed factory,
// handed state and refreshes through the control interfaces, and freed later
// through the builder's deferred calls.

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

#include "model_fixture.h"

namespace {

// A control as the widget library makes them: a QObject with the model's
// control interfaces. It records what the model asks of it.
class TvxRecordingControl : public QObject, public IvxUnionOperatorControl, public IvxStateSaver
{
public:
    TvxRecordingControl(QStringList *ALog, const QString &AName) : fLog(ALog), fName(AName) {}
    void RefreshFromOwner(TvxQueryBuilderControlOwner *) override { *fLog << fName + ".refresh"; }
    void SaveState(TvxQueryBuilderControlOwner *) override { *fLog << fName + ".save"; }
    void RestoreState(TvxQueryBuilderControlOwner *) override { *fLog << fName + ".restore"; }
    void SetOperator(const QString &AOperator) override { Operator = AOperator; }
    void SetAll(bool AAll) override { All = AAll; }

    bool Visible = false;
    bool Destroying = false;
    QString Operator;
    bool All = false;

private:
    QStringList *fLog;
    QString fName;
};

class TvxRecordingFactory : public IvxControlFactory
{
public:
    QObject *CreateControl(TvxQueryBuilderControlOwner *AOwner, int AIndex) override
    {
        const QString name = QStringLiteral("%1[%2]").arg(QString::fromLatin1(AOwner->metaObject()->className())).arg(AIndex);
        auto *control = new TvxRecordingControl(&Log, name);
        Made << control;
        return control;
    }
    void SetControlVisible(QObject *AControl, bool AVisible) override
    {
        static_cast<TvxRecordingControl *>(AControl)->Visible = AVisible;
    }
    void DetachControl(QObject *AControl) override { static_cast<TvxRecordingControl *>(AControl)->Visible = false; }
    void MarkControlDestroying(QObject *AControl) override
    {
        static_cast<TvxRecordingControl *>(AControl)->Destroying = true;
    }

    QStringList Log;
    QList<QPointer<QObject>> Made;
};

class TvxControlHandoffTest : public TvxModelTest
{
protected:
    void SetUp() override
    {
        TvxModelTest::SetUp();
        Builder->SetControlFactory(&Factory);
        Builder->SetControlsCreated(true);
    }
    void TearDown() override
    {
        Root()->DestroyControl();
        Builder->DestroyQueuedControlsNow();
        TvxModelTest::TearDown();
    }
    int Alive() const
    {
        int count = 0;
        for (const QPointer<QObject> &control : Factory.Made)
            count += control ? 1 : 0;
        return count;
    }

    TvxRecordingFactory Factory;
};

} // namespace

TEST_F(TvxControlHandoffTest, ControlsAreMadeOnceAndHandedTheirOwner)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u");
    int afterCreate = 0;
    Builder->OnAfterCreateControl = [&](TvxQueryBuilderCore *, TvxQueryBuilderControlOwner *, QObject *) { ++afterCreate; };
    Root()->CreateControl();
    Root()->CreateControl();
    // The query's page, then three controls and the columns grid per union
    // member and a box per data source.
    EXPECT_EQ(Factory.Made.size(), 11);
    EXPECT_EQ(afterCreate, 11);
    EXPECT_EQ(Factory.Log.mid(0, 2), QStringList({"TvxQuery[0].restore", "TvxQuery[0].refresh"}));

    auto *first = Root()->FirstSelect();
    auto *second = qobject_cast<TvxUnionSubQuery *>(Root()->GetItems(1));
    EXPECT_FALSE(static_cast<TvxRecordingControl *>(Root()->QueryPage())->Visible);
    EXPECT_FALSE(static_cast<TvxRecordingControl *>(first->UnionPage())->Visible);
    EXPECT_TRUE(static_cast<TvxRecordingControl *>(first->UnionButton())->Visible);
    // The first member's operator is hidden whatever it holds.
    EXPECT_FALSE(static_cast<TvxRecordingControl *>(first->UnionOperatorControl())->Visible);
    auto *secondOperator = static_cast<TvxRecordingControl *>(second->UnionOperatorControl());
    EXPECT_TRUE(secondOperator->Visible);
    EXPECT_EQ(secondOperator->Operator, "Union");

    second->SetUnionOperatorFull("EXCEPT ALL");
    EXPECT_EQ(secondOperator->Operator, "EXCEPT");
    EXPECT_TRUE(secondOperator->All);

    Factory.Log.clear();
    Root()->BindControlsRecursive();
    EXPECT_EQ(Factory.Log.size(), 11);
}

TEST_F(TvxControlHandoffTest, DestroyedControlsSaveStateAndWaitForTheDeferredCall)
{
    Root()->CreateControl();
    const int made = Factory.Made.size();
    ASSERT_EQ(made, 5);
    Factory.Log.clear();
    int posted = 0;
    Builder->OnDeferredCallPosted = [&] { ++posted; };
    Root()->DestroyControl();
    EXPECT_FALSE(Root()->ControlsCreated());
    EXPECT_EQ(Factory.Log.filter(".save").size(), made);
    EXPECT_EQ(Builder->QueuedControlsCount(), made);
    EXPECT_EQ(Alive(), made); // nothing is freed inside the current event
    EXPECT_EQ(posted, 1);

    // A kept control survives the deferred call and goes with a later one.
    QObject *kept = Factory.Made.first();
    Builder->KeepControl(kept);
    Builder->ProcessDeferredCalls();
    EXPECT_EQ(Alive(), 1);
    Builder->ReleaseKeptControl(kept);
    Builder->PostDestroyQueuedControls();
    Builder->ProcessDeferredCalls();
    EXPECT_EQ(Alive(), 0);

    Root()->DestroyControl(); // without controls: nothing
    EXPECT_EQ(Builder->PendingDeferredCalls(), 0);
}

TEST_F(TvxControlHandoffTest, FreeingAModelObjectDoesNotSaveItsControlsState)
{
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u");
    Root()->CreateControl();
    Factory.Log.clear();
    delete Root()->GetItems(1);
    EXPECT_TRUE(Factory.Log.filter(".save").isEmpty());
    // The member's page, button, operator and grid, and the box of u.
    EXPECT_EQ(Builder->QueuedControlsCount(), 5);
    Builder->ProcessDeferredCalls();
    EXPECT_EQ(Alive(), 6);
}
