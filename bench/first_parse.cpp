// first_parse [--dialect NAME] [--nested N | --fresh [--again]] [--rounds R]
//
// The cost of a thread's first parses beside the same parses once the
// thread has made them before. The grammar is loaded first and one short
// statement parsed on the main thread (not counted); then, on a new thread
// with its own syntax provider and context:
//   --nested N (default 80): "SELECT f(" and N brackets, parsed once
//              ("first"), then again ("steady");
//   --fresh:   the first 100 statements of the generator (common/
//              vxSelectGenerator.h, seed 1, as `gen_select --seed 1`)
//              ("first"), statements 101 to 9,900 unmeasured, then
//              statements 9,901 to 10,000 ("steady"); with --again, the
//              first 100 once more right after them ("steady").
// Prints one line per phase: its thread CPU time in microseconds and the
// page faults the thread took in it, and the ratio of the times. With
// --rounds R the whole run is made R times, each on a new thread, and the
// medians are printed.
//
// Then the same phases once more on the process's main thread (where a
// program that parses on one thread does its first parses), printed after
// the others as "main first", "main steady" and "main ratio".
//
// Under callgrind (valgrind --tool=callgrind --collect-atstart=no), each
// phase on the new thread is collected on its own and dumped as "first" and
// "steady", so the two dumps give the instructions of each.

#include "common/vxSelectGenerator.h"
#include "core/vxASTStatements.h"
#include "core/vxProviderRegistries.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

long ThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double ThreadMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

void ParseAll(TvxBaseSQLContext &AContext, const QStringList &ATexts)
{
    for (const QString &text : ATexts) {
        try {
            std::unique_ptr<TSQLSelectStatement> tree(AContext.ParseSelect(text));
        } catch (const vxplatform::Exception &) {
        }
    }
}

struct TPhase
{
    double Microseconds = 0;
    long Faults = 0;
};

// Parses the texts of one phase; with a name, collected on its own under
// callgrind and dumped under that name.
TPhase Phase(TvxBaseSQLContext &AContext, const QStringList &ATexts, const char *AName)
{
    if (AName)
        CALLGRIND_TOGGLE_COLLECT;
    const long faults = ThreadFaults();
    const double start = ThreadMicroseconds();
    ParseAll(AContext, ATexts);
    TPhase result{ThreadMicroseconds() - start, ThreadFaults() - faults};
    if (AName) {
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(AName);
    }
    return result;
}

int Usage()
{
    std::fprintf(stderr, "usage: first_parse [--dialect NAME] [--nested N | --fresh [--again]] [--rounds R]\n");
    return 2;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dialect = QStringLiteral("universal");
    int nested = 80;
    bool fresh = false;
    bool again = false;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dialect") == 0 && i + 1 < argc)
            dialect = QString::fromUtf8(argv[++i]);
        else if (std::strcmp(argv[i], "--nested") == 0 && i + 1 < argc)
            nested = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--fresh") == 0)
            fresh = true;
        else if (std::strcmp(argv[i], "--again") == 0)
            again = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            return Usage();
    }

    StartupSyntaxCore();
    TvxSyntaxProviderClass cls = nullptr;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i) {
        QString name = QString::fromLatin1(SyntaxProviders()->Items(i)->className());
        if (name.compare(dialect, Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("Tvx") + dialect + QStringLiteral("SyntaxProvider"), Qt::CaseInsensitive) == 0)
            cls = SyntaxProviders()->Items(i);
    }
    if (!cls) {
        std::fprintf(stderr, "first_parse: unknown dialect \"%s\"\n", qPrintable(dialect));
        ShutdownSyntaxCore();
        return 2;
    }

    QStringList first, middle, steady;
    if (fresh) {
        TvxSelectGenerator generator(1);
        for (int i = 0; i < 10000; ++i) {
            QString text = QString::fromStdString(generator.Statement());
            (i < 100 ? first : i < 9900 ? middle : steady) << text;
        }
        if (again) {
            middle.clear();
            steady = first;
        }
    } else {
        first << QStringLiteral("SELECT f(") + QString(nested, QLatin1Char('('));
        steady = first;
    }
    // The grammar is loaded (and the main thread's tables made) first.
    std::unique_ptr<TvxBaseSyntaxProvider> mainProvider(CreateSyntaxProvider(cls));
    auto mainContext = std::make_unique<TvxBaseSQLContext>();
    mainContext->SetSyntaxProvider(mainProvider.get());
    ParseAll(*mainContext, QStringList{QStringLiteral("SELECT 1")});

    std::vector<double> firsts, steadies, firstFaults, steadyFaults;
    for (int r = 0; r < rounds; ++r) {
        std::thread worker([&] {
            std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(cls));
            TvxBaseSQLContext context;
            context.SetSyntaxProvider(provider.get());
            const TPhase a = Phase(context, first, "first");
            ParseAll(context, middle);
            const TPhase b = Phase(context, steady, "steady");
            firsts.push_back(a.Microseconds);
            firstFaults.push_back(double(a.Faults));
            steadies.push_back(b.Microseconds);
            steadyFaults.push_back(double(b.Faults));
            context.SetSyntaxProvider(nullptr);
        });
        worker.join();
    }
    const double f = Median(firsts);
    const double s = Median(steadies);
    std::printf("first: %.1f us, %.0f page faults\nsteady: %.1f us, %.0f page faults\nratio: %.2f\n", f,
                Median(firstFaults), s, Median(steadyFaults), s > 0 ? f / s : 0.0);

    // The main thread, in the state the grammar load left it (once: its
    // tables are made only once a process).
    const TPhase a = Phase(*mainContext, first, nullptr);
    ParseAll(*mainContext, middle);
    const TPhase b = Phase(*mainContext, steady, nullptr);
    std::printf("main first: %.1f us, %ld page faults\nmain steady: %.1f us, %ld page faults\nmain ratio: %.2f\n",
                a.Microseconds, a.Faults, b.Microseconds, b.Faults,
                b.Microseconds > 0 ? a.Microseconds / b.Microseconds : 0.0);
    mainContext->SetSyntaxProvider(nullptr);
    mainContext.reset();
    mainProvider.reset();
    ShutdownSyntaxCore();
    return 0;
}
