// Kept runs trained at build time: a thread's run table starts from them
// only where their check value matches, never writes them, and parses as a
// table that starts empty.
#include "common/vxSelectGenerator.h"
#include "core/vxASTStatements.h"
#include "core/vxGrammarLookahead_p.h"
#include "core/vxGrammarRuns_p.h"
#include "core/vxProviderRegistries.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"

#include "TrainedSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {


using trained::Keep;
using trained::OnNewThread;

class TrainedRuns : public ::testing::Test
{
protected:
    void SetUp() override { StartupSyntaxCore(); }
    void TearDown() override { TvxLookahead::SetUseTrained(true); }
};

QStringList Statements(unsigned ASeed, int ACount)
{
    QStringList texts;
    TvxSelectGenerator generator(ASeed);
    for (int i = 0; i < ACount; ++i)
        texts << QString::fromStdString(generator.Statement());
    return texts;
}

// The outcome of each text with a dialect's provider on a new thread: the
// printed statement, or the error with its position.
struct TDialectRun
{
    QStringList Outcomes;
    bool Trained = false;  // some run table of the thread started from trained runs
    size_t TrainedRuns = 0; // of those tables, before the parses
    size_t Runs = 0;        // and after them
    uint64_t Check = 0;     // of the first table that started from trained runs
};

TDialectRun ParseDialect(TvxSyntaxProviderClass AClass, const QStringList &ATexts)
{
    TDialectRun run;
    OnNewThread([&] {
        std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(AClass));
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(provider.get());
        TSQLBuilderFast builder;
        for (const QString &text : ATexts) {
            try {
                std::unique_ptr<TSQLSelectStatement> tree(context.ParseSelect(text));
                run.Outcomes << tree->SimpleSQL(&builder);
            } catch (const EvxSQLError &e) {
                run.Outcomes << QStringLiteral("error %1:%2 %3: %4")
                                    .arg(e.ErrorPos().line)
                                    .arg(e.ErrorPos().col)
                                    .arg(e.ErrorTokenValue(), e.Message());
            } catch (const vxplatform::Exception &e) {
                run.Outcomes << QStringLiteral("error: ") + e.Message();
            }
            if (!run.Trained)
                for (const TvxRunTable *t : TvxRunTable::OfThisThread())
                    if (t->Trained()) {
                        run.Trained = true;
                        run.Check = t->Check();
                        run.TrainedRuns = t->RunCount();
                        break;
                    }
        }
        for (const TvxRunTable *t : TvxRunTable::OfThisThread())
            if (t->Trained() && t->Check() == run.Check)
                run.Runs = t->RunCount();
        context.SetSyntaxProvider(nullptr);
    });
    return run;
}

uint64_t Hash(const unsigned char *AData, size_t ASize)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char *>(AData), ASize));
}

} // namespace

// Every dialect's statements, good and bad, print the same text or fail at
// the same place with the same message with the trained runs as without.
TEST_F(TrainedRuns, EveryDialectParsesAsWithoutTrainedRuns)
{
    QStringList texts = Statements(5, 40);
    texts << QStringLiteral("SELECT a FROM t WHERE (b =") << QStringLiteral("SELECT a, FROM t")
          << QStringLiteral("SELECT FROM t") << QStringLiteral("SELECT a FROM t t1 t2")
          << QStringLiteral("SELECT a + FROM t") << QStringLiteral("SELECT f(((((a))))) FROM t WHERE (((b = 1)))")
          << QStringLiteral("SELECT a FROM t ORDER BY");
    for (int p = 0; p < SyntaxProviders()->Count(); ++p) {
        TvxSyntaxProviderClass cls = SyntaxProviders()->Items(p);
        SCOPED_TRACE(cls->className());
        TvxLookahead::SetUseTrained(true);
        const TDialectRun trained = ParseDialect(cls, texts);
        TvxLookahead::SetUseTrained(false);
        const TDialectRun untrained = ParseDialect(cls, texts);
        EXPECT_TRUE(trained.Trained);
        EXPECT_FALSE(untrained.Trained);
        EXPECT_EQ(trained.Outcomes, untrained.Outcomes);
    }
}

// A thread that keeps runs of its own on top of the trained ones leaves the
// trained bytes as they were, and parses as a thread without them.
TEST_F(TrainedRuns, AThreadAddsRunsWithoutWritingTheTrainedOnes)
{
    TvxSyntaxProviderClass universal = nullptr;
    for (int p = 0; p < SyntaxProviders()->Count(); ++p)
        if (std::strcmp(SyntaxProviders()->Items(p)->className(), "TvxUniversalSyntaxProvider") == 0)
            universal = SyntaxProviders()->Items(p);
    ASSERT_NE(universal, nullptr);
    const QStringList texts = Statements(11, 3000);

    const TDialectRun first = ParseDialect(universal, Statements(11, 1));
    ASSERT_TRUE(first.Trained);
    size_t size = 0;
    const unsigned char *blob = TvxLookahead::TrainedBlob(first.Check, size);
    ASSERT_NE(blob, nullptr);
    const uint64_t before = Hash(blob, size);

    const TDialectRun trained = ParseDialect(universal, texts);
    EXPECT_GT(trained.Runs, trained.TrainedRuns);
    EXPECT_EQ(Hash(blob, size), before);

    TvxLookahead::SetUseTrained(false);
    const TDialectRun untrained = ParseDialect(universal, texts);
    EXPECT_EQ(trained.Outcomes, untrained.Outcomes);
}

// A blob registered for a table's check value whose head does not fit it
// (another rule count, a size other than the blob's) is ignored: the table
// starts empty and parses as one without trained runs. The trained runs
// registered last are the ones taken.
TEST_F(TrainedRuns, ABlobThatDoesNotFitIsIgnored)
{
    TvxSyntaxProviderClass universal = nullptr;
    for (int p = 0; p < SyntaxProviders()->Count(); ++p)
        if (std::strcmp(SyntaxProviders()->Items(p)->className(), "TvxUniversalSyntaxProvider") == 0)
            universal = SyntaxProviders()->Items(p);
    ASSERT_NE(universal, nullptr);
    const QStringList texts = Statements(13, 30) << QStringLiteral("SELECT a FROM t WHERE (b =");
    const TDialectRun trained = ParseDialect(universal, texts);
    ASSERT_TRUE(trained.Trained);
    size_t size = 0;
    const unsigned char *blob = TvxLookahead::TrainedBlob(trained.Check, size);
    ASSERT_NE(blob, nullptr);
    const std::string good(reinterpret_cast<const char *>(blob), size);

    std::string wrongRules = good;
    wrongRules[24] ^= 1; // the rule count
    std::string wrongSize = good.substr(0, good.size() - 8);
    std::string wrongMagic = good;
    wrongMagic[0] ^= 1;
    for (const std::string *bad : {&wrongRules, &wrongSize, &wrongMagic}) {
        const std::string bundle = TvxLookahead::Bundle({*bad});
        TvxLookahead::AddTrained(Keep(bundle), bundle.size());
        const TDialectRun run = ParseDialect(universal, texts);
        EXPECT_FALSE(run.Trained);
        EXPECT_EQ(run.Outcomes, trained.Outcomes);
    }

    // The runs as built, registered again.
    const std::string bundle = TvxLookahead::Bundle({good});
    TvxLookahead::AddTrained(Keep(bundle), bundle.size());
    const TDialectRun again = ParseDialect(universal, texts);
    EXPECT_TRUE(again.Trained);
    EXPECT_EQ(again.Outcomes, trained.Outcomes);
}
