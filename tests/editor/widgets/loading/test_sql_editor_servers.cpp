// The SQL editor against the PostgreSQL test server: completion from the
// loaded catalog, fields fetched in the background for an alias and a dot,
// the editor destroyed while such a load runs, and the automatic provider
// detecting the dialect once. A server that did not start fails here with
// its name.

#include "common/vxScreenshots.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "core/vxASTStatements.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxQueryBuilderCore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include <future>

using namespace providerstest;

namespace {

// Timers on a manual clock; work at once, except work started from inside
// the completion of work that was itself started from a completion (the
// third step of a request: the field load), which goes to a worker thread
// that waits at a gate until the test opens it.
class TGatedScheduler : public IvxJobScheduler
{
public:
    TGatedScheduler() : fGate(fOpen.get_future().share()) {}
    ~TGatedScheduler() override { Open(); }
    std::unique_ptr<IvxJobTimer> CreateTimer(std::function<void()> AOnTimeout) override
    {
        return Clock.CreateTimer(std::move(AOnTimeout));
    }
    void Execute(std::function<void()> AWork, std::function<void()> ADone) override
    {
        if (fDepth >= 2) {
            ++Gated;
            vxDefaultJobScheduler()->Execute(
                [gate = fGate, work = std::move(AWork)] {
                    gate.wait();
                    work();
                },
                std::move(ADone));
            return;
        }
        ++fDepth;
        AWork();
        ADone();
        --fDepth;
    }
    void Open()
    {
        if (!fOpened) {
            fOpened = true;
            fOpen.set_value();
        }
    }

    TvxManualJobScheduler Clock;
    int Gated = 0;

private:
    int fDepth = 0;
    bool fOpened = false;
    std::promise<void> fOpen;
    std::shared_future<void> fGate;
};

class TSqlEditorServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartupSyntaxCore(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
        SetUpQt(kPostgreSQL, Connection);
        Provider.SetConnection(&Connection);
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Syntax);
        Builder->SetMetadataProvider(&Provider);
        Builder->LoadMetadata();
        Scheduler.SetRunWorkAtOnce(true);
    }

    void TearDown() override
    {
        Window.reset();
        Builder.reset();
        Provider.SetConnection(nullptr);
    }

    // An editor in an active window; AScheduler nil: real threads.
    void MakeEditor(IvxJobScheduler *AScheduler)
    {
        Window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(Window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        Editor = new TvxSqlTextEditor(Window.get(), AScheduler);
        Editor->TextEditorOptions()->SetFont(vxplatform::TFont(QStringLiteral("DejaVu Sans Mono"), 10));
        layout->addWidget(Editor);
        Window->resize(560, 300);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Editor->setFocus();
        ASSERT_TRUE(Editor->hasFocus());
        Editor->SetQueryBuilder(Builder.get());
    }

    QStringList Rows() const
    {
        QStringList rows;
        for (const TvxSuggestionItem &row : Editor->SuggestionWindow()->Items())
            rows << row.DisplayString;
        return rows;
    }

    bool PopupShown() const { return Editor->IsSuggestionWindowVisible() && Editor->SuggestionWindow()->isVisible(); }

    // Runs the event loop until the condition holds (30 s at most).
    template <typename F>
    bool WaitFor(F ACondition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!ACondition() && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return ACondition();
    }

    TvxMetadataObject *ClearFieldsOf(const QString &AName)
    {
        TvxMetadataObject *object = Builder->MetadataContainer()->FindObjectByFullName(AName);
        if (object) {
            object->Fields()->Clear();
            object->Fields()->SetLoaded(false);
        }
        return object;
    }

    vxplatform::TSqlConnection Connection;
    TvxFireDACMetadataProvider Provider;
    TvxPGSQLSyntaxProvider Syntax;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    TvxManualJobScheduler Scheduler;
    std::unique_ptr<QWidget> Window;
    TvxSqlTextEditor *Editor = nullptr;
};

} // namespace

TEST_F(TSqlEditorServerTest, TypedNamesOfTheCatalogAreOfferedAndInserted)
{
    ASSERT_NO_FATAL_FAILURE(MakeEditor(&Scheduler));
    // A schema's objects.
    QTest::keyClicks(Editor, QStringLiteral("SELECT * FROM sales.re"));
    Scheduler.Advance(400);
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(Rows().value(0), QStringLiteral("regions"));
    QTest::keyClick(Editor, Qt::Key_Return);
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM sales.regions"));

    // The default schema's, and the text parses.
    Editor->SetText(QString());
    QTest::keyClicks(Editor, QStringLiteral("SELECT * FROM or"));
    Scheduler.Advance(400);
    ASSERT_TRUE(PopupShown());
    ASSERT_TRUE(Rows().contains(QStringLiteral("orders"))) << Rows().join(", ").toStdString();
    ASSERT_TRUE(Editor->SuggestionWindow()->SetFilter(QStringList{QStringLiteral("orders")}));
    QTest::keyClick(Editor, Qt::Key_Return);
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM orders"));
    std::unique_ptr<TSQLSelectStatement> parsed(Builder->SQLContext()->ParseSelect(Editor->Text()));
    EXPECT_TRUE(parsed);
}

TEST_F(TSqlEditorServerTest, AnAliasAndADotFetchTheFieldsInTheBackground)
{
    ASSERT_NO_FATAL_FAILURE(MakeEditor(nullptr));
    Builder->SetSQL(QStringLiteral("SELECT * FROM sales.regions r"));
    TvxMetadataObject *regions = ClearFieldsOf(QStringLiteral("sales.regions"));
    ASSERT_TRUE(regions);
    Editor->SetText(QStringLiteral("SELECT * FROM sales.regions r WHERE "));
    Editor->SetSelection(Editor->TextLength() + 1, Editor->TextLength() + 1);
    QTest::keyClicks(Editor, QStringLiteral("r."));
    ASSERT_TRUE(WaitFor([this] { return PopupShown(); })) << "the fields did not arrive";
    EXPECT_EQ(Rows(), (QStringList{"id", "name"}));
    EXPECT_TRUE(regions->Fields()->Loaded());
}

// A catalog object the query does not use: its fields come from the
// background load alone.
TEST_F(TSqlEditorServerTest, AnObjectAndADotFetchTheFieldsInTheBackground)
{
    TGatedScheduler gated;
    ASSERT_NO_FATAL_FAILURE(MakeEditor(&gated));
    TvxMetadataObject *regions = ClearFieldsOf(QStringLiteral("sales.regions"));
    ASSERT_TRUE(regions);
    Editor->SetText(QStringLiteral("SELECT * FROM sales.shops WHERE "));
    Editor->SetSelection(Editor->TextLength() + 1, Editor->TextLength() + 1);
    QTest::keyClicks(Editor, QStringLiteral("sales.regions."));
    gated.Clock.Advance(400);
    ASSERT_TRUE(Editor->SuggestionController()->IsLoadingFields()) << "no field load started";
    EXPECT_FALSE(regions->Fields()->Loaded());
    EXPECT_FALSE(PopupShown());
    const auto snapshot = Editor->SuggestionObjects()->Catalog();
    gated.Open();
    ASSERT_TRUE(WaitFor([this] { return PopupShown(); })) << "the fields did not arrive";
    EXPECT_EQ(Rows(), (QStringList{"id", "name"}));
    EXPECT_TRUE(regions->Fields()->Loaded());
    // Fields copied in change no name: the catalog snapshot is kept.
    QTest::keyClicks(Editor, QStringLiteral("n"));
    gated.Clock.Advance(400);
    EXPECT_EQ(Editor->SuggestionObjects()->Catalog(), snapshot);
    EXPECT_EQ(Rows(), QStringList{"name"});
}

TEST_F(TSqlEditorServerTest, DestroyingTheEditorWhileFieldsLoadIsClean)
{
    TGatedScheduler gated;
    ASSERT_NO_FATAL_FAILURE(MakeEditor(&gated));
    ASSERT_TRUE(ClearFieldsOf(QStringLiteral("sales.shops")));
    Editor->SetText(QStringLiteral("SELECT * FROM sales.regions WHERE "));
    Editor->SetSelection(Editor->TextLength() + 1, Editor->TextLength() + 1);
    QTest::keyClicks(Editor, QStringLiteral("sales.shops."));
    gated.Clock.Advance(400);
    ASSERT_TRUE(Editor->SuggestionController()->IsLoadingFields()) << "no field load started";
    EXPECT_EQ(gated.Gated, 1);
    Window.reset();
    Editor = nullptr;
    // The load goes on with its own copies; what it reports finds the editor gone.
    gated.Open();
    QTest::qWait(300);
    QApplication::processEvents();
}

TEST_F(TSqlEditorServerTest, TheAutomaticProviderDetectsTheDialectOnce)
{
    TvxAutoSyntaxProvider automatic;
    Builder->SetSyntaxProvider(&automatic);
    ASSERT_NO_FATAL_FAILURE(MakeEditor(&Scheduler));
    ASSERT_TRUE(automatic.IsSyntaxProviderDetected());
    TvxBaseSyntaxProvider *detected = automatic.SyntaxProviderInternal();
    EXPECT_STREQ(detected->metaObject()->className(), "TvxPGSQLSyntaxProvider");
    EXPECT_EQ(Editor->SqlColorizer()->SyntaxProvider(), detected);
    EXPECT_GT(Editor->SuggestionObjects()->Functions.Count(), 200) << "the PostgreSQL function list";
    // Bound again, the detected dialect stays.
    Editor->SetQueryBuilder(nullptr);
    Editor->SetQueryBuilder(Builder.get());
    EXPECT_EQ(automatic.SyntaxProviderInternal(), detected);
    Editor->SetQueryBuilder(nullptr);
    Builder->SetSyntaxProvider(&Syntax);
}
