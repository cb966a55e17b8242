// Look-ahead tables trained at build time: a thread starts from them only for
// the grammar they were made for, and parses exactly as it does from nothing.
#include "ToySql.h"
#include "common/vxSelectGenerator.h"
#include "core/vxASTStatements.h"
#include "core/vxGrammarLookahead_p.h"
#include "core/vxProviderRegistries.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"

#include "TrainedSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace toy;


using trained::Keep;
using trained::OnNewThread;

// The toy grammar with one more rule, of AVariant + 1 tokens: each variant
// has its own check value (the names of rules are not part of it), so blobs
// one test registers never meet another's.
QString ToyGrammar(int AVariant)
{
    QString rule = QStringLiteral("\n- `extra` = A");
    for (int i = 0; i < AVariant; ++i)
        rule += QStringLiteral(" B");
    return SqlGrammar() + rule + QLatin1Char('\n');
}

const QStringList &ToyTexts()
{
    static const QStringList texts = {
        QStringLiteral("select a, b.c, f(x, y) from t1 x1 where a = 1 and (b < 2 or c like 'x')"),
        QStringLiteral("select distinct a from t1 union all select b from t2 order by a desc"),
        QStringLiteral("select f(((((a))))) from t1 inner join t2 on t1.a = t2.b group by a having a > 1"),
        QStringLiteral("select a from t1 where a between 1 and 2 and b in (1, 2) and c is not null"),
        QStringLiteral("select from"),
        QStringLiteral("select a from t1 where (a = "),
        QStringLiteral("select a, from t1"),
    };
    return texts;
}

// The outcome of each text: the tree or the error.
QStringList ParseToy(const TvxGrammar &AGrammar, const QStringList &ATexts)
{
    QStringList outcomes;
    for (const QString &text : ATexts) {
        TToyScanner scanner;
        scanner.Init(text);
        TToyParser parser(&scanner, nullptr, AGrammar);
        try {
            auto tree = parser.ParseTree(AGrammar.RuleIndex(QStringLiteral("selectStatement")),
                                         QStringLiteral("Parse failed."));
            outcomes << QStringLiteral("ok ") + parser.WinningWay() + QLatin1Char(' ') + tree->Dump();
        } catch (const EvxSQLError &e) {
            outcomes << QStringLiteral("fail %1 %2:%3 %4")
                            .arg(e.ErrorTokenValue())
                            .arg(e.ErrorPos().line)
                            .arg(e.ErrorPos().col)
                            .arg(e.Message());
        }
    }
    return outcomes;
}

struct TTrainedRun
{
    QStringList Outcomes;
    bool Trained = false;
    size_t StatesBefore = 0; // when the thread's tables were made
    size_t StatesAfter = 0;  // after its parses
    std::string Blob;        // the tables after the parses
};

// A new thread's parses of ATexts (the toy texts unless given) with a
// grammar loaded from AText.
TTrainedRun RunToy(const QString &AText, const QStringList &ATexts = ToyTexts())
{
    TTrainedRun run;
    OnNewThread([&] {
        const TvxGrammar grammar(AText, Table(), SqlPredicates());
        TvxLookahead &tables = TvxLookahead::ForGrammar(grammar);
        run.Trained = tables.Trained();
        run.StatesBefore = tables.StateCount();
        run.Outcomes = ParseToy(grammar, ATexts);
        run.StatesAfter = tables.StateCount();
        run.Blob = tables.Save();
    });
    return run;
}

// The tables of a blob of Save, in the order it holds them: each one's
// bytes.
std::vector<std::string> BlobTables(const std::string &ABlob)
{
    // The head: seven words, then the item count of each table.
    constexpr size_t kTables = 17;
    constexpr size_t kItemSize[kTables] = {32, 4, 8, 4, 8, 4, 4, 4, 8, 4, 4, 4, 4, 4, 8, 4, 16};
    std::vector<std::string> tables;
    size_t at = 7 * 8 + kTables * 8;
    for (size_t t = 0; t < kTables; ++t) {
        uint64_t count = 0;
        std::memcpy(&count, ABlob.data() + 56 + t * 8, sizeof count);
        const size_t bytes = static_cast<size_t>(count) * kItemSize[t];
        tables.push_back(ABlob.substr(at, bytes));
        at += (bytes + 7) & ~size_t(7);
    }
    EXPECT_EQ(at, ABlob.size());
    return tables;
}

class TrainedLookahead : public ::testing::Test
{
protected:
    void TearDown() override { TvxLookahead::SetUseTrained(true); }
};

} // namespace

// Tables saved by one thread start another one's tables of a grammar loaded
// from the same text: the second thread makes no state of its own for the
// same texts, and answers as the first did; with trained tables switched off
// it makes them all again, with the same outcomes.
TEST_F(TrainedLookahead, AThreadStartsWhereTheTrainingLeftOff)
{
    const QString text = ToyGrammar(1);
    const TTrainedRun training = RunToy(text);
    ASSERT_FALSE(training.Trained);
    ASSERT_GT(training.StatesAfter, training.StatesBefore);
    TvxLookahead::AddTrained(Keep(training.Blob), training.Blob.size());

    const TTrainedRun trained = RunToy(text);
    EXPECT_TRUE(trained.Trained);
    EXPECT_EQ(trained.StatesBefore, training.StatesAfter);
    EXPECT_EQ(trained.StatesAfter, trained.StatesBefore);
    EXPECT_EQ(trained.Outcomes, training.Outcomes);
    // Saved again, the tables are the ones loaded.
    EXPECT_EQ(trained.Blob, training.Blob);

    TvxLookahead::SetUseTrained(false);
    const TTrainedRun untrained = RunToy(text);
    EXPECT_FALSE(untrained.Trained);
    EXPECT_EQ(untrained.StatesAfter, training.StatesAfter);
    EXPECT_EQ(untrained.Outcomes, training.Outcomes);
}

// A thread whose texts go past the training makes states, stacks and
// unions of its own after the trained ones and adds edges to trained states
// (whose tables it shares, unchanged, with every thread): it parses as a
// thread without trained tables that first parsed the training texts, makes
// the same states in the same order, and saves the same places, stacks and
// unions (only where edges and interning slots sit may differ).
TEST_F(TrainedLookahead, AThreadGrowsItsOwnTablesOnTopOfTrainedOnes)
{
    const QString text = ToyGrammar(10);
    const QStringList all = ToyTexts();
    // A small training that leaves most of the texts' states to be made,
    // on top of some the texts meet again.
    const QStringList training = {QStringLiteral("select f((a)) from t1"), all[4]};
    const TTrainedRun first = RunToy(text, training);
    ASSERT_FALSE(first.Trained);
    ASSERT_GT(first.StatesAfter, 0u);
    const std::string trainedCopy = first.Blob;
    const unsigned char *kept = Keep(first.Blob);
    TvxLookahead::AddTrained(kept, first.Blob.size());

    // Twice on new threads: what one thread made is not seen by the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const TTrainedRun onTop = RunToy(text);
        EXPECT_TRUE(onTop.Trained);
        EXPECT_EQ(onTop.StatesBefore, first.StatesAfter);
        EXPECT_GT(onTop.StatesAfter, onTop.StatesBefore);

        TvxLookahead::SetUseTrained(false);
        const TTrainedRun untrained = RunToy(text, training + all);
        TvxLookahead::SetUseTrained(true);
        EXPECT_FALSE(untrained.Trained);
        EXPECT_EQ(onTop.Outcomes, untrained.Outcomes.mid(training.size()));
        EXPECT_EQ(onTop.StatesAfter, untrained.StatesAfter);

        // The tables of the saved blobs that hold places, stacks and unions
        // by number (the configs and their starts, the states' hashes, the
        // final and start states, the stacks, the unions).
        const std::vector<std::string> a = BlobTables(onTop.Blob);
        const std::vector<std::string> b = BlobTables(untrained.Blob);
        for (int t : {2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(a[t].size(), b[t].size());
            EXPECT_TRUE(a[t] == b[t]);
        }
        // Edges were added to trained states (a state's edge count is its
        // third byte), stacks and unions made after the trained ones.
        const std::vector<std::string> trained = BlobTables(first.Blob);
        bool moreEdges = false;
        for (size_t at = 0; at < trained[0].size(); at += 32)
            moreEdges = moreEdges || a[0][at + 2] != trained[0][at + 2];
        EXPECT_TRUE(moreEdges);
        EXPECT_GT(a[8].size(), trained[8].size());
        EXPECT_GT(a[13].size(), trained[13].size());
        // The states: as many, with as many edges each, and the same
        // predictions; the edges of a state without an edge table (the
        // class at 8 + 2 i, the edge at 16 + 4 i) the same, in any order.
        ASSERT_EQ(a[0].size(), b[0].size());
        const auto edgesOf = [](const std::string &AStates, size_t AAt) {
            std::vector<std::pair<uint16_t, uint32_t>> edges;
            uint16_t count = 0;
            std::memcpy(&count, AStates.data() + AAt + 2, sizeof count);
            for (size_t i = 0; i < count && i < 4; ++i) {
                std::pair<uint16_t, uint32_t> e;
                std::memcpy(&e.first, AStates.data() + AAt + 8 + 2 * i, sizeof e.first);
                std::memcpy(&e.second, AStates.data() + AAt + 16 + 4 * i, sizeof e.second);
                edges.push_back(e);
            }
            std::sort(edges.begin(), edges.end());
            return edges;
        };
        for (size_t at = 0; at < a[0].size(); at += 32) {
            EXPECT_EQ(a[0].substr(at, 4), b[0].substr(at, 4)) << "state " << at / 32;
            EXPECT_EQ(edgesOf(a[0], at), edgesOf(b[0], at)) << "state " << at / 32;
        }
        // The trained tables were read, never written.
        EXPECT_EQ(std::memcmp(kept, trainedCopy.data(), trainedCopy.size()), 0);
    }
}

// A blob that does not fit the grammar loaded, or is damaged, is left
// alone: the thread makes its tables from nothing.
TEST_F(TrainedLookahead, ABlobThatDoesNotFitIsIgnored)
{
    // Offsets in a blob's head: the check value at 8, the blob's size at 16,
    // the grammar's node count at 24, the item counts of the tables from 56
    // (the fourth: the starts of the states' places, one more than the
    // states).
    const struct
    {
        int Trained;   // the variant of the grammar the blob is made with
        int Loaded;    // ... and of the grammar loaded after
        size_t Offset; // a word of the blob changed (0: none)
        size_t Cut;    // bytes cut off the blob's end
    } cases[] = {
        {2, 3, 0, 0}, // another grammar
        {4, 4, 24, 0},
        {5, 5, 56 + 3 * 8, 0},
        {6, 6, 16, 0},
        {7, 7, 0, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.Trained << " / " << c.Loaded << ", word at " << c.Offset
                                        << ", cut " << c.Cut);
        std::string blob = RunToy(ToyGrammar(c.Trained)).Blob;
        ASSERT_GT(blob.size(), 128u);
        if (c.Offset) {
            uint64_t word = 0;
            std::memcpy(&word, blob.data() + c.Offset, sizeof word);
            ++word;
            std::memcpy(blob.data() + c.Offset, &word, sizeof word);
        }
        blob.resize(blob.size() - c.Cut);
        TvxLookahead::AddTrained(Keep(blob), blob.size());

        const TTrainedRun loaded = RunToy(ToyGrammar(c.Loaded));
        EXPECT_FALSE(loaded.Trained);
        EXPECT_EQ(loaded.StatesBefore, 0u);
        TvxLookahead::SetUseTrained(false);
        EXPECT_EQ(loaded.Outcomes, RunToy(ToyGrammar(c.Loaded)).Outcomes);
        TvxLookahead::SetUseTrained(true);
    }
}

// A bundle registers its blobs by the check values of its index, without
// reading them: a blob whose head says otherwise is left alone when a
// grammar of the index's check value asks for it.
TEST_F(TrainedLookahead, ABundleIsReadByItsIndexAndCheckedAgainstEachBlob)
{
    const std::string blob = RunToy(ToyGrammar(8)).Blob;
    const std::string other = RunToy(ToyGrammar(9)).Blob;
    const std::string bundle = TvxLookahead::Bundle({blob});
    TvxLookahead::AddTrained(Keep(bundle), bundle.size());
    EXPECT_TRUE(RunToy(ToyGrammar(8)).Trained);

    // A blob of a grammar with as many nodes as variant 9, whose index
    // entry names variant 9 (the check value at 16, the first word of the
    // first entry; a blob's check value is its second word).
    QString sameSize = ToyGrammar(9);
    sameSize.replace(QStringLiteral(" B\n"), QStringLiteral(" C\n"));
    std::string wrong = TvxLookahead::Bundle({RunToy(sameSize).Blob});
    wrong.replace(16, 8, other.substr(8, 8));
    TvxLookahead::AddTrained(Keep(wrong), wrong.size());
    EXPECT_FALSE(RunToy(ToyGrammar(9)).Trained);
    EXPECT_FALSE(RunToy(sameSize).Trained);
}

// The tables every dialect's program starts from (trained by the build):
// each dialect's grammar has them, and its statements parse to the same
// text, or fail with the same message, as with tables made from nothing.
TEST_F(TrainedLookahead, EveryDialectParsesAsWithoutTrainedTables)
{
    StartupSyntaxCore();
    QStringList texts;
    TvxSelectGenerator generator(1);
    for (int i = 0; i < 60; ++i)
        texts << QString::fromStdString(generator.Statement());
    texts << QStringLiteral("SELECT f(") + QString(80, QLatin1Char('('))
          << QStringLiteral("SELECT f(((((a))))) FROM t WHERE (((b = 1)))")
          << QStringLiteral("SELECT a FROM t WHERE (b =") << QStringLiteral("SELECT a, FROM t")
          << QStringLiteral("SELECT FROM t");

    for (int p = 0; p < SyntaxProviders()->Count(); ++p) {
        TvxSyntaxProviderClass cls = SyntaxProviders()->Items(p);
        SCOPED_TRACE(cls->className());
        const auto run = [&](bool AUseTrained, bool &ATrained) {
            QStringList outcomes;
            TvxLookahead::SetUseTrained(AUseTrained);
            OnNewThread([&] {
                std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(cls));
                TvxBaseSQLContext context;
                context.SetSyntaxProvider(provider.get());
                TSQLBuilderFast builder;
                for (const QString &text : texts) {
                    try {
                        std::unique_ptr<TSQLSelectStatement> tree(context.ParseSelect(text));
                        outcomes << tree->SimpleSQL(&builder);
                    } catch (const vxplatform::Exception &e) {
                        outcomes << QStringLiteral("error: ") + e.Message();
                    }
                }
                ATrained = false;
                for (const TvxLookahead *t : TvxLookahead::OfThisThread())
                    ATrained = ATrained || t->Trained();
                context.SetSyntaxProvider(nullptr);
            });
            return outcomes;
        };
        bool trained = false, untrained = true;
        const QStringList withTables = run(true, trained);
        const QStringList withoutTables = run(false, untrained);
        EXPECT_TRUE(trained);
        EXPECT_FALSE(untrained);
        EXPECT_EQ(withTables, withoutTables);
    }
}
