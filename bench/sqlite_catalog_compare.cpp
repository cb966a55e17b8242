// sqlite_catalog_compare [--tables N] [--rounds R] [--file F] [--per-table]
//                        [--only-load]
//
// The SQLite dialect's catalog load beside `sqlite3 FILE .schema` on the same
// file, alternately, R rounds (default 7). Without --file it writes a fresh
// file of N tables (default 2,000), each with seven columns and one foreign
// key (a tree of tables: table 1 refers to itself), in a temporary folder;
// --file uses that file as it stands (a fresh one is written there when it
// does not exist). One round runs the sqlite3 shell (found on PATH) with its
// output thrown away, then loads the catalog in this process through the
// SQLite syntax provider on a new connection: objects, the fields of every
// table and view, and every foreign key (the load must find N tables and N
// foreign keys on a generated file, else the tool stops with 1). --per-table
// also loads it the way each table was read before, one statement per table
// for its fields and one for its foreign keys. --only-load skips the shell
// (for callgrind). A load is timed from opening the connection to the loaded
// catalog (freeing it is not counted). Prints each round, then the medians of the clock and of
// the processor time (user and system) and their ratios to the shell's.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/vxSQLContext.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"
#include "platform/SqlDataSet.h"

extern char **environ;

namespace {

int Usage(const char *AError)
{
    std::fprintf(stderr,
                 "sqlite_catalog_compare: %s\nusage: sqlite_catalog_compare [--tables N] [--rounds R] [--file F] "
                 "[--per-table] [--only-load]\n",
                 AError);
    return 2;
}

struct TTimes
{
    double Clock = 0, Cpu = 0; // milliseconds
};

double Milliseconds(const timeval &AValue)
{
    return AValue.tv_sec * 1e3 + AValue.tv_usec / 1e3;
}

double ProcessCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Writes N tables with one foreign key each in one transaction.
bool Generate(const QString &APath, int ATables)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(APath);
        if (!db.open()) {
            std::fprintf(stderr, "sqlite_catalog_compare: %s\n", qPrintable(db.lastError().text()));
            return false;
        }
        QSqlQuery query(db);
        ok = query.exec(QStringLiteral("begin"));
        for (int i = 1; ok && i <= ATables; ++i) {
            const QString parent = QStringLiteral("t%1").arg(std::max(1, i / 2), 4, 10, QLatin1Char('0'));
            ok = query.exec(QStringLiteral("create table t%1(id integer primary key, parent_id integer references "
                                           "%2(id), name varchar(40) not null, amount numeric(10, 2), note text, "
                                           "created date, flag boolean)")
                                .arg(i, 4, 10, QLatin1Char('0'))
                                .arg(parent));
        }
        ok = ok && query.exec(QStringLiteral("commit"));
        if (!ok)
            std::fprintf(stderr, "sqlite_catalog_compare: %s\n", qPrintable(query.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// `sqlite3 FILE .schema` with its output thrown away: the clock, and the
// child's processor time.
bool RunShell(const QString &AShell, const QString &APath, TTimes &ATimes)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray shell = AShell.toLocal8Bit(), path = APath.toLocal8Bit();
    char schema[] = ".schema";
    char *argv[] = {const_cast<char *>(shell.constData()), const_cast<char *>(path.constData()), schema, nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, shell.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    ATimes.Clock = timer.nsecsElapsed() / 1e6;
    ATimes.Cpu = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TCounts
{
    int Tables = 0, Fields = 0, Relations = 0;
};

// The whole catalog through the SQLite syntax provider on a new connection.
TCounts LoadCatalog(const QString &APath, bool APerTable, TTimes &ATimes)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpu();
    TCounts counts;
    {
        vxplatform::TSqlConnection connection;
        connection.SetDriverName(QStringLiteral("QSQLITE"));
        connection.SetDatabaseName(APath);
        connection.SetCreateDatabase(false);
        connection.Open();
        TvxBaseMetadataProvider provider;
        provider.SetConnection(&connection);
        TvxSQLiteSyntaxProvider syntax;
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(&syntax);
        context.SetMetadataProvider(&provider);
        {
            TvxMetadataContainer catalog(nullptr, &context);
            context.LoadMetadataObjects(&connection, &catalog, nullptr, nullptr);
            if (APerTable) {
                syntax.TvxBaseSyntaxProvider::LoadMetadataFieldsForObjects(&context, &connection, &catalog, nullptr,
                                                                           nullptr);
                std::vector<TvxMetadataObject *> tables;
                for (int i = 0; i < catalog.Count(); ++i)
                    if (dynamic_cast<TvxMetadataTable *>(catalog.Items(i)))
                        tables.push_back(catalog.Items(i));
                for (TvxMetadataObject *table : tables)
                    SQLiteLoadTableRelations(&context, &connection, &catalog, table);
            } else {
                context.LoadMetadataFieldsForObjects(&connection, &catalog, nullptr, nullptr);
                context.LoadMetadataRelations(&connection, &catalog, nullptr, nullptr);
            }
            for (int i = 0; i < catalog.Count(); ++i) {
                TvxMetadataObject *object = catalog.Items(i);
                if (!object->System() && dynamic_cast<TvxMetadataTable *>(object)) {
                    ++counts.Tables;
                    counts.Fields += object->Fields()->Count();
                }
                counts.Relations += object->Relations()->Count();
            }
            // Loaded: freeing the catalog is not part of the load.
            ATimes.Clock = timer.nsecsElapsed() / 1e6;
            ATimes.Cpu = ProcessCpu() - cpu;
        }
        context.SetMetadataProvider(nullptr);
        context.SetSyntaxProvider(nullptr);
    }
    return counts;
}

double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0;
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int tables = 2000, rounds = 7;
    bool perTable = false, onlyLoad = false;
    QString file;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        bool ok = true;
        if ((a == QLatin1String("--tables") || a == QLatin1String("--rounds") || a == QLatin1String("--file")) &&
            i + 1 >= args.size())
            return Usage(qPrintable(a + QStringLiteral(" needs a value")));
        if (a == QLatin1String("--tables"))
            tables = args[++i].toInt(&ok);
        else if (a == QLatin1String("--rounds"))
            rounds = args[++i].toInt(&ok);
        else if (a == QLatin1String("--file"))
            file = args[++i];
        else if (a == QLatin1String("--per-table"))
            perTable = true;
        else if (a == QLatin1String("--only-load"))
            onlyLoad = true;
        else
            return Usage(qPrintable(QStringLiteral("unknown argument %1").arg(a)));
        if (!ok || tables < 1 || rounds < 1)
            return Usage(qPrintable(QStringLiteral("%1 needs a positive whole number").arg(a)));
    }
    const QString shell = onlyLoad ? QString() : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!onlyLoad && shell.isEmpty())
        return Usage("the sqlite3 shell is not on PATH (Debian: apt-get install sqlite3)");

    QTemporaryDir dir;
    bool generated = false;
    if (file.isEmpty()) {
        if (!dir.isValid())
            return Usage("no temporary folder");
        file = dir.filePath(QStringLiteral("catalog.db"));
    }
    if (!QFileInfo::exists(file)) {
        if (!Generate(file, tables))
            return 1;
        generated = true;
    }
    std::printf("file: %s%s\n", qPrintable(file),
                generated ? qPrintable(QStringLiteral(" (%1 tables, %1 foreign keys)").arg(tables)) : "");
    std::fflush(stdout);

    std::vector<double> shellClock, shellCpu, loadClock, loadCpu, oldClock, oldCpu;
    try {
        for (int round = 0; round < rounds; ++round) {
            TTimes s, l, o;
            if (!onlyLoad && !RunShell(shell, file, s)) {
                std::fprintf(stderr, "sqlite_catalog_compare: %s .schema failed\n", qPrintable(shell));
                return 1;
            }
            const TCounts counts = LoadCatalog(file, false, l);
            if (generated && (counts.Tables != tables || counts.Relations != tables || counts.Fields != 7 * tables)) {
                std::fprintf(stderr,
                             "sqlite_catalog_compare: loaded %d tables, %d fields and %d foreign keys, not %d, %d "
                             "and %d\n",
                             counts.Tables, counts.Fields, counts.Relations, tables, 7 * tables, tables);
                return 1;
            }
            if (perTable) {
                const TCounts old = LoadCatalog(file, true, o);
                if (old.Tables != counts.Tables || old.Fields != counts.Fields || old.Relations != counts.Relations) {
                    std::fprintf(stderr,
                                 "sqlite_catalog_compare: the per-table load found %d tables, %d fields and "
                                 "%d foreign keys\n",
                                 old.Tables, old.Fields, old.Relations);
                    return 1;
                }
                oldClock.push_back(o.Clock);
                oldCpu.push_back(o.Cpu);
            }
            shellClock.push_back(s.Clock);
            shellCpu.push_back(s.Cpu);
            loadClock.push_back(l.Clock);
            loadCpu.push_back(l.Cpu);
            std::printf("round %d: sqlite3 .schema %.1f ms (cpu %.1f); load %.1f ms (cpu %.1f; %d tables, %d fields, "
                        "%d foreign keys)",
                        round + 1, s.Clock, s.Cpu, l.Clock, l.Cpu, counts.Tables, counts.Fields, counts.Relations);
            if (perTable)
                std::printf("; per-table load %.1f ms (cpu %.1f)", o.Clock, o.Cpu);
            std::printf("\n");
            std::fflush(stdout);
        }
    } catch (const vxplatform::Exception &e) {
        std::fprintf(stderr, "sqlite_catalog_compare: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sqlite_catalog_compare: %s\n", e.what());
        return 1;
    }
    const double sc = Median(shellClock), su = Median(shellCpu), lc = Median(loadClock), lu = Median(loadCpu);
    if (!onlyLoad)
        std::printf("sqlite3 .schema: median %.1f ms, cpu %.1f ms\n", sc, su);
    std::printf("SQLite dialect load: median %.1f ms, cpu %.1f ms\n", lc, lu);
    if (!onlyLoad)
        std::printf("ratio to sqlite3 .schema: %.2f by the clock, %.2f by processor time\n", lc / sc, lu / su);
    if (perTable) {
        const double oc = Median(oldClock), ou = Median(oldCpu);
        std::printf("per-table load: median %.1f ms, cpu %.1f ms\n", oc, ou);
        if (!onlyLoad)
            std::printf("per-table ratio to sqlite3 .schema: %.2f by the clock, %.2f by processor time\n", oc / sc,
                        ou / su);
    }
    return 0;
}
