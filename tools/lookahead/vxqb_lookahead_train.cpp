// vxqb_lookahead_train --output FILE [--cases DIR] [--count N] [--seed S] [--nested N]
//                      [--max-states N] [--run-count N] [--run-min N] [--verbose]
//
// Trains the look-ahead tables (core/vxGrammarLookahead_p.h) and the kept
// runs (core/vxGrammarRuns_p.h) of every dialect's grammar and writes them
// to FILE as a bundle of blobs (TvxLookahead::Bundle, which
// TvxLookahead::AddTrained takes). The programs link FILE as read-only data
// (vxqb_lookahead_data), so their threads start parsing with the tables and
// runs made here instead of making them during their first parses.
//
// Each dialect is trained on a thread of its own, which parses:
//   - the .sql files under DIR/<dialect folder> (the dialect's test cases),
//     split into statements at lines ending in ";";
//   - "SELECT f(" followed by 1 to --nested (default 80) open brackets;
//   - N (default 1000) statements of the SELECT generator
//     (common/vxSelectGenerator.h) with seed S (default 3).
// A grammar's training stops once its tables hold N states (--max-states,
// default 10,000: half of what a thread's tables may hold, the rest left for
// the text each thread meets). Then every table the thread made is saved; a
// grammar that two dialects share is saved once. The thread then parses
// --run-count (default 0) more statements of the generator for the kept
// runs alone, and saves each of its run tables (one per grammar, parser
// options and settled predicates the default options lead to) with the
// runs the parses took from it at least --run-min times (default 1): a run
// kept once and never met again is left out, which keeps the runs a fifth
// of what the thread kept. FILE is rewritten only when its content changes.
//
// The tables are exact whatever text trained them (a state answers only by
// its places, a run holds only what the grammar decided on the kinds of its
// tokens), so the choice of text decides only how much a thread still has
// to make itself.

#include "common/vxSelectGenerator.h"
#include "core/vxASTStatements.h"
#include "core/vxGrammarLookahead_p.h"
#include "core/vxGrammarRuns_p.h"
#include "core/vxProviderRegistries.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The test folder of each dialect, by its provider's class.
struct TDialectFolder
{
    const char *Class;
    const char *Folder;
};
constexpr TDialectFolder kFolders[] = {
    {"TvxUniversalSyntaxProvider", "universal"}, {"TvxMSAccessSyntaxProvider", "msaccess"},
    {"TvxSQL92SyntaxProvider", "sql92"},         {"TvxSQL2003SyntaxProvider", "sql2003"},
    {"TvxSQL89SyntaxProvider", "sql89"},         {"TvxMSSQLSyntaxProvider", "mssql"},
    {"TvxPGSQLSyntaxProvider", "postgresql"},    {"TvxSQLiteSyntaxProvider", "sqlite"},
    {"TvxIBSyntaxProvider", "interbase"},        {"TvxOracleSyntaxProvider", "oracle"},
    {"TvxFirebirdSyntaxProvider", "firebird"},   {"TvxInformixSyntaxProvider", "informix"},
    {"TvxSybaseSyntaxProvider", "sybase"},       {"TvxDB2SyntaxProvider", "db2"},
    {"TvxMYSQLSyntaxProvider", "mysql"},
};

// Statements of the generator parsed after the look-ahead tables are saved,
// for the kept runs alone, and how often a run must have been taken in the
// training to be saved.
constexpr long kRunCount = 0;
constexpr uint32_t kRunMin = 1;

int Usage()
{
    std::fprintf(stderr, "usage: vxqb_lookahead_train --output FILE [--cases DIR] [--count N] [--seed S] "
                         "[--nested N] [--max-states N] [--run-count N] [--run-min N] [--verbose]\n");
    return 2;
}

// The statements of the .sql files under AFolder (sorted by path, so the
// training does not depend on the order the file system lists them in).
QStringList CaseStatements(const QString &AFolder)
{
    QStringList files;
    QDirIterator it(AFolder, QStringList{QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QStringList statements;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        QString current;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            current += line + QLatin1Char('\n');
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                statements << current.trimmed();
                current.clear();
            }
        }
        if (!current.trimmed().isEmpty())
            statements << current.trimmed();
    }
    return statements;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *output = nullptr;
    QString cases;
    long count = 1000;
    unsigned long seed = 3;
    int nested = 80;
    size_t maxStates = 10000;
    long runCount = kRunCount;
    uint32_t runMin = kRunMin;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (std::strcmp(argv[i], "--cases") == 0 && i + 1 < argc)
            cases = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
            count = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--nested") == 0 && i + 1 < argc)
            nested = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--max-states") == 0 && i + 1 < argc)
            maxStates = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--run-count") == 0 && i + 1 < argc)
            runCount = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--run-min") == 0 && i + 1 < argc)
            runMin = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            return Usage();
    }
    if (!output)
        return Usage();

    StartupSyntaxCore();
    QStringList generated;
    QStringList runTexts; // parsed for the kept runs alone
    {
        for (int n = 1; n <= nested; ++n)
            generated << QStringLiteral("SELECT f(") + QString(n, QLatin1Char('('));
        TvxSelectGenerator generator(static_cast<unsigned>(seed));
        for (long i = 0; i < count; ++i)
            generated << QString::fromStdString(generator.Statement());
        for (long i = 0; i < runCount; ++i)
            runTexts << QString::fromStdString(generator.Statement());
    }

    std::vector<std::string> blobs;
    std::set<uint64_t> saved;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i) {
        TvxSyntaxProviderClass cls = SyntaxProviders()->Items(i);
        const char *name = cls->className();
        QStringList texts;
        if (!cases.isEmpty())
            for (const TDialectFolder &d : kFolders)
                if (std::strcmp(d.Class, name) == 0)
                    texts = CaseStatements(cases + QLatin1Char('/') + QString::fromLatin1(d.Folder));
        texts += generated;
        // A thread of its own: its tables are made from nothing, by this
        // text alone.
        std::thread worker([&] {
            TvxLookahead::SetUseTrained(false);
            TvxRunTable::SetCountTaken(true);
            std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(cls));
            TvxBaseSQLContext context;
            context.SetSyntaxProvider(provider.get());
            size_t parsed = 0;
            for (const QString &text : texts) {
                ++parsed;
                try {
                    std::unique_ptr<TSQLSelectStatement> tree(context.ParseSelect(text));
                } catch (const vxplatform::Exception &) {
                }
                // Room is left for the states each thread makes itself.
                bool full = false;
                for (const TvxLookahead *t : TvxLookahead::OfThisThread())
                    full = full || t->StateCount() >= maxStates;
                if (full)
                    break;
            }
            for (TvxLookahead *t : TvxLookahead::OfThisThread()) {
                if (!t->Usable() || !saved.insert(t->Check()).second)
                    continue;
                const std::string blob = t->Save();
                if (verbose)
                    std::fprintf(stderr, "%s: %zu of %zu statements, %zu states, %zu bytes\n", name, parsed,
                                 static_cast<size_t>(texts.size()), t->StateCount(), blob.size());
                blobs.push_back(blob);
            }
            // The look-ahead tables are saved: more text trains the runs
            // alone (the tables it adds to are not saved).
            for (const QString &text : runTexts) {
                try {
                    std::unique_ptr<TSQLSelectStatement> tree(context.ParseSelect(text));
                } catch (const vxplatform::Exception &) {
                }
            }
            // The runs the parses kept, per key of the thread's tables.
            for (TvxRunTable *t : TvxRunTable::OfThisThread()) {
                const std::string blob = t->Save(runMin);
                if (blob.empty() || !saved.insert(t->Check()).second)
                    continue;
                if (verbose)
                    std::fprintf(stderr, "%s: %zu nodes, %zu runs kept, those taken in %zu bytes\n", name,
                                 t->NodeCount(), t->RunCount(), blob.size());
                blobs.push_back(blob);
            }
            context.SetSyntaxProvider(nullptr);
            TvxRunTable::ForgetThisThread();
            TvxLookahead::ForgetThisThread();
        });
        worker.join();
    }
    ShutdownSyntaxCore();

    const std::string bundle = TvxLookahead::Bundle(blobs);
    {
        std::ifstream in(output, std::ios::binary);
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in && old == bundle)
            return 0;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bundle.data(), static_cast<std::streamsize>(bundle.size()));
    if (!out) {
        std::fprintf(stderr, "vxqb_lookahead_train: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
