// pg_select_check [--count N] [--seed S] [--foreign P] [--rows-every K] [--known FILE [--avoid]]
//                 [--write FILE] [--verbose]
//
// Checks the PostgreSQL dialect against the live PostgreSQL server on fresh
// statements of gen_pgselect's generator (vxPgSelectGenerator.h). Statements
// are generated until N (default 10000) of them are read by the server's
// parser; each goes to the server as PREPARE (a syntax error, SQLSTATE 42601,
// means its parser refuses the statement; another error means the parser
// read it and the analysis refused it) and to the dialect, which parses it,
// prints it and parses the print (round-trip stable as parse_corpus judges
// it: both prints equal and both trees of the same shape or meaning, where
// brackets the printer adds count as none). Of every K-th statement (default 20) that
// the server prepares and the dialect reads, the original and the print are
// run and their rows compared (as sorted lists of rows, each value as text).
//
// It prints the counts, then each form the generator names (Forms()) with the
// statements that use it and those of them the dialect refuses, then the
// refused statements that no form refused throughout explains (with the
// dialect's error), the round trips that are not stable, the statements
// whose rows differ, and the statements the server's parser refuses that the
// dialect reads, by form. --write FILE writes the statements the server's
// parser reads (one per statement, ";" at the end of its last line), for
// the speed tools. --verbose lists every refused statement. --known FILE
// names the forms the dialect does not read, one a line (text after a tab
// and lines starting with "#" are comments; pg_forms_not_read.txt): they,
// and not the forms refused throughout, explain a refusal; with --avoid the
// statements that use one of them are left out (generated and dropped).
//
// The server is the one of scripts/test-servers: VXQB_PG_HOST, VXQB_PG_PORT,
// VXQB_PG_USER, VXQB_PG_PASSWORD and VXQB_PG_DATABASE from its servers.env.
// Exit status 0 when every statement the server's parser reads is read,
// stable and its rows equal, else 1 (2 for usage, 3 without a server).

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/vxASTExpressions.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxProviderRegistries.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"
#include "platform/Exception.h"
#include "vxPgSelectGenerator.h"

using namespace vxplatform;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: pg_select_check [--count N] [--seed S] [--foreign P] [--rows-every K] "
                         "[--known FILE [--avoid]] [--write FILE] [--verbose]\n");
    return 2;
}

QString OneLine(QString AText)
{
    AText.replace(u'\n', u' ');
    return AText.simplified();
}

QString Short(const QString &AText, int ALength = 400)
{
    const QString line = OneLine(AText);
    return line.size() > ALength ? line.left(ALength) + QStringLiteral(" ...") : line;
}

QString Forms(const std::set<std::string> &AForms)
{
    QStringList list;
    for (const std::string &form : AForms)
        list << QString::fromStdString(form);
    return list.join(QStringLiteral(" | "));
}

enum class TServer { Prepared, AnalysisRefused, ParserRefused };

struct TServerAnswer
{
    TServer Outcome = TServer::Prepared;
    QString Error;
};

TServerAnswer AskServer(QSqlDatabase &ADb, const QString &AStatement)
{
    QSqlQuery query(ADb);
    TServerAnswer answer;
    if (query.exec(QStringLiteral("prepare vxqb_check as ") + AStatement)) {
        query.exec(QStringLiteral("deallocate vxqb_check"));
        return answer;
    }
    const QSqlError error = query.lastError();
    answer.Error = OneLine(error.databaseText());
    answer.Outcome =
        error.nativeErrorCode() == QStringLiteral("42601") ? TServer::ParserRefused : TServer::AnalysisRefused;
    return answer;
}

// The rows of a statement as sorted lines, or an error text in AError.
QStringList Rows(QSqlDatabase &ADb, const QString &AStatement, QString &AError)
{
    QSqlQuery query(ADb);
    query.setForwardOnly(true);
    QStringList rows;
    if (!query.exec(AStatement)) {
        AError = OneLine(query.lastError().databaseText());
        return rows;
    }
    while (query.next()) {
        QString row;
        const int n = query.record().count();
        for (int i = 0; i < n; ++i) {
            const QVariant value = query.value(i);
            row += (i ? QStringLiteral("\x1f") : QString()) +
                   (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        rows << row;
    }
    rows.sort();
    return rows;
}

// A tree's meaning, as parse_corpus judges a round trip: brackets around one
// expression (which the printer adds) leave no trace, keywords and function
// names count without their letter case.
void AppendMeaning(TastNodeBase *ANode, QString &AOut, bool AFunctionName = false)
{
    if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(ANode)) {
        TastNodesList inner;
        brackets->GetMyChildren(inner);
        if (inner.size() == 1) {
            AppendMeaning(inner[0], AOut);
            return;
        }
    }
    AOut += ANode->ClassName();
    if (auto *token = dynamic_cast<TastToken *>(ANode)) {
        AOut += QLatin1Char('[');
        AOut += dynamic_cast<TastTokenKeyword *>(ANode) || AFunctionName ? token->Token().toLower() : token->Token();
        AOut += QLatin1Char(']');
    } else if (auto *op = dynamic_cast<TSQLOperator *>(ANode)) {
        AOut += QLatin1Char('[') + op->OperatorName + QLatin1Char(']');
    }
    TastNodesList children;
    ANode->GetMyChildren(children);
    if (children.isEmpty())
        return;
    const bool call =
        dynamic_cast<TSQLExpressionFunction *>(ANode) != nullptr || dynamic_cast<TSQLExpressionAggregate *>(ANode);
    AOut += QLatin1Char('(');
    for (int i = 0; i < children.size(); ++i) {
        if (i > 0)
            AOut += QLatin1Char(' ');
        AppendMeaning(children[i], AOut,
                      AFunctionName || (call && dynamic_cast<TSQLQualifiedName *>(children[i]) != nullptr));
    }
    AOut += QLatin1Char(')');
}

QString TreeMeaning(TastNodeBase *ANode)
{
    QString out;
    if (ANode)
        AppendMeaning(ANode, out);
    return out;
}

struct TFormCount
{
    int With = 0;
    int Refused = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    long count = 10000, foreign = 0, rowsEvery = 20;
    unsigned long seed = 1;
    bool verbose = false, avoid = false;
    const char *writeFile = nullptr;
    std::set<std::string> known;
    for (int i = 1; i < argc; ++i) {
        char *end = nullptr;
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::strtol(argv[++i], &end, 10);
            if (*end || count < 1)
                return Usage();
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::strtoul(argv[++i], &end, 10);
            if (*end)
                return Usage();
        } else if (std::strcmp(argv[i], "--foreign") == 0 && i + 1 < argc) {
            foreign = std::strtol(argv[++i], &end, 10);
            if (*end || foreign < 0 || foreign > 100)
                return Usage();
        } else if (std::strcmp(argv[i], "--rows-every") == 0 && i + 1 < argc) {
            rowsEvery = std::strtol(argv[++i], &end, 10);
            if (*end || rowsEvery < 1)
                return Usage();
        } else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
            writeFile = argv[++i];
        } else if (std::strcmp(argv[i], "--known") == 0 && i + 1 < argc) {
            FILE *file = std::fopen(argv[++i], "r");
            if (!file) {
                std::fprintf(stderr, "pg_select_check: cannot read %s\n", argv[i]);
                return 2;
            }
            char line[512];
            while (std::fgets(line, sizeof line, file)) {
                std::string form(line);
                form = form.substr(0, form.find_first_of("\t\r\n"));
                if (!form.empty() && form[0] != '#')
                    known.insert(form);
            }
            std::fclose(file);
        } else if (std::strcmp(argv[i], "--avoid") == 0) {
            avoid = true;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else {
            return Usage();
        }
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
    db.setHostName(qEnvironmentVariable("VXQB_PG_HOST"));
    db.setPort(qEnvironmentVariableIntValue("VXQB_PG_PORT"));
    db.setUserName(qEnvironmentVariable("VXQB_PG_USER"));
    db.setPassword(qEnvironmentVariable("VXQB_PG_PASSWORD"));
    db.setDatabaseName(qEnvironmentVariable("VXQB_PG_DATABASE"));
    if (qEnvironmentVariable("VXQB_PG_DATABASE").isEmpty() || !db.open()) {
        std::fprintf(
            stderr, "pg_select_check: no PostgreSQL server (start scripts/test-servers and load its servers.env): %s\n",
            qPrintable(db.lastError().text()));
        return 3;
    }
    {
        QSqlQuery setup(db);
        setup.exec(QStringLiteral("set statement_timeout = 5000"));
    }
    FILE *out = nullptr;
    if (writeFile && !(out = std::fopen(writeFile, "w"))) {
        std::fprintf(stderr, "pg_select_check: cannot write %s\n", writeFile);
        return 2;
    }

    StartupSyntaxCore();
    TvxSyntaxProviderClass cls = SyntaxProviders()->FindClassByClassName(QStringLiteral("TvxPGSQLSyntaxProvider"));
    if (!cls) {
        std::fprintf(stderr, "pg_select_check: the PostgreSQL dialect is not registered\n");
        return 2;
    }
    std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(cls));
    int failures = 0;
    {
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(provider.get());
        TSQLBuilderFast builder;
        TvxPgSelectGenerator generator(static_cast<unsigned>(seed));
        generator.SetForeignPercent(static_cast<int>(foreign));

        long generated = 0, accepted = 0, prepared = 0, analysisRefused = 0, parserRefused = 0;
        long read = 0, refused = 0, stable = 0, rowsCompared = 0, rowsSame = 0, rowsSkipped = 0;
        long readOfRefused = 0, dropped = 0;
        std::map<std::string, TFormCount> forms, foreignForms;
        struct TRefusal
        {
            long Number;
            QString Text, Error;
            std::set<std::string> Forms;
        };
        std::vector<TRefusal> refusals, readButRefused, notMeant;
        QStringList unstable, rowDiffs;

        while (accepted < count && generated < count * 3) {
            const QString text = QString::fromStdString(generator.Statement());
            const std::set<std::string> used = generator.Forms();
            if (avoid &&
                std::any_of(used.begin(), used.end(), [&](const std::string &form) { return known.count(form) > 0; })) {
                if (++dropped > count * 1000)
                    break;
                continue;
            }
            ++generated;
            const TServerAnswer server = AskServer(db, text);

            bool ours = false;
            QString error, once;
            std::unique_ptr<TSQLSelectStatement> tree;
            try {
                tree.reset(context.ParseSelect(text));
                ours = true;
                once = tree->SimpleSQL(&builder);
            } catch (const Exception &e) {
                error = OneLine(e.Message());
            }

            if (server.Outcome == TServer::ParserRefused) {
                ++parserRefused;
                if (std::none_of(used.begin(), used.end(),
                                 [](const std::string &f) { return f.rfind("foreign:", 0) == 0; }))
                    notMeant.push_back({generated, text, server.Error, used});
                if (ours) {
                    ++readOfRefused;
                    readButRefused.push_back({generated, text, server.Error, used});
                    for (const std::string &form : used)
                        if (form.rfind("foreign:", 0) == 0)
                            ++foreignForms[form].Refused;
                }
                for (const std::string &form : used)
                    if (form.rfind("foreign:", 0) == 0)
                        ++foreignForms[form].With;
                continue;
            }
            ++accepted;
            if (server.Outcome == TServer::Prepared)
                ++prepared;
            else
                ++analysisRefused;
            if (out)
                std::fprintf(out, "%s;\n", text.toUtf8().constData());
            for (const std::string &form : used)
                ++forms[form].With;
            if (!ours) {
                ++refused;
                for (const std::string &form : used)
                    ++forms[form].Refused;
                refusals.push_back({generated, text, error, used});
                continue;
            }
            ++read;

            const QString shape = vxTreeShape(tree.get());
            const QString meaning = TreeMeaning(tree.get());
            tree.reset();
            try {
                std::unique_ptr<TSQLSelectStatement> again(context.ParseSelect(once));
                const QString twice = again->SimpleSQL(&builder);
                if (twice == once && (vxTreeShape(again.get()) == shape || TreeMeaning(again.get()) == meaning))
                    ++stable;
                else
                    unstable << QStringLiteral("statement %1: %2\n    %3\n    print: %4\n    again: %5")
                                    .arg(generated)
                                    .arg(twice == once ? QStringLiteral("the print reads back as another tree")
                                                       : QStringLiteral("the print prints otherwise"))
                                    .arg(Short(text), Short(once), Short(twice));
            } catch (const Exception &e) {
                unstable << QStringLiteral("statement %1: the print does not parse: %2\n    %3\n    print: %4")
                                .arg(generated)
                                .arg(OneLine(e.Message()), Short(text), Short(once));
            }

            if (server.Outcome == TServer::Prepared && read % rowsEvery == 0) {
                QString errorA, errorB;
                const QStringList a = Rows(db, text, errorA);
                const QStringList b = Rows(db, once, errorB);
                if (!errorA.isEmpty()) {
                    // A run-time error (division by zero, a time-out) says
                    // nothing of the print unless the print differs in it.
                    ++rowsSkipped;
                    if (errorB.isEmpty() || errorB != errorA)
                        rowDiffs << QStringLiteral("statement %1: the original fails (%2), the print %3\n    %4\n    "
                                                   "print: %5")
                                        .arg(generated)
                                        .arg(errorA, errorB.isEmpty() ? QStringLiteral("runs") : errorB, Short(text),
                                             Short(once));
                } else {
                    ++rowsCompared;
                    if (errorB.isEmpty() && a == b)
                        ++rowsSame;
                    else
                        rowDiffs << QStringLiteral("statement %1: rows differ (%2 against %3%4)\n    %5\n    print: %6")
                                        .arg(generated)
                                        .arg(a.size())
                                        .arg(b.size())
                                        .arg(errorB.isEmpty() ? QString() : QStringLiteral(", ") + errorB, Short(text),
                                             Short(once));
                }
            }
        }

        std::printf("generated: %ld, read by PostgreSQL's parser: %ld (prepared: %ld, refused by its analysis: %ld), "
                    "refused by its parser: %ld",
                    generated, accepted, prepared, analysisRefused, parserRefused);
        if (avoid)
            std::printf("; left out for a form not read: %ld", dropped);
        std::printf("\n");
        std::printf("the dialect reads: %ld of %ld, refuses: %ld; round-trip stable: %ld of %ld; rows compared: %ld, "
                    "same: %ld (originals that failed on the server: %ld)\n",
                    read, accepted, refused, stable, read, rowsCompared, rowsSame, rowsSkipped);
        std::printf("of the %ld the server's parser refuses, the dialect reads: %ld\n", parserRefused, readOfRefused);

        // The forms named as not read (--known) explain a refusal; without
        // them, the forms whose every statement the dialect refused do.
        std::set<std::string> unread = known;
        std::printf("\nforms (statements the server's parser reads that use it, of them refused by the dialect):\n");
        for (const auto &[form, n] : forms) {
            const bool all = n.Refused == n.With;
            if (all && known.empty())
                unread.insert(form);
            std::printf("  %-48s %6d %6d%s%s\n", form.c_str(), n.With, n.Refused,
                        all         ? "  never read"
                        : n.Refused ? "  sometimes refused"
                                    : "",
                        known.count(form) ? "  (named not read)" : "");
        }
        std::map<std::string, int> explainedBy;
        std::vector<const TRefusal *> unexplained;
        for (const TRefusal &r : refusals) {
            std::vector<std::string> why;
            for (const std::string &form : r.Forms)
                if (unread.count(form))
                    why.push_back(form);
            if (why.empty())
                unexplained.push_back(&r);
            else if (why.size() == 1)
                ++explainedBy[why.front()];
            else
                ++explainedBy["(several forms not read)"];
        }
        std::printf("\nrefused statements by the one form not read that they use:\n");
        for (const auto &[form, n] : explainedBy)
            std::printf("  %-48s %6d\n", form.c_str(), n);
        std::printf("\nrefused statements that no form not read explains: %zu\n", unexplained.size());
        for (const TRefusal *r : unexplained)
            std::printf("  statement %ld: %s\n    forms: %s\n    %s\n", r->Number, qPrintable(r->Error),
                        qPrintable(Forms(r->Forms)), qPrintable(Short(r->Text, 1200)));
        if (verbose)
            for (const TRefusal &r : refusals)
                std::printf("  refused %ld: %s\n    %s\n", r.Number, qPrintable(r.Error), qPrintable(Short(r.Text)));
        std::printf("\nround trips not stable: %lld\n", static_cast<long long>(unstable.size()));
        for (const QString &line : std::as_const(unstable))
            std::printf("  %s\n", qPrintable(line));
        std::printf("\nrows: %lld differences\n", static_cast<long long>(rowDiffs.size()));
        for (const QString &line : std::as_const(rowDiffs))
            std::printf("  %s\n", qPrintable(line));
        std::printf("\nforeign forms (statements the server's parser refuses, of them read by the dialect):\n");
        for (const auto &[form, n] : foreignForms)
            std::printf("  %-48s %6d %6d\n", form.c_str(), n.With, n.Refused);
        std::printf("\nread by the dialect, refused by the server's parser: %zu\n", readButRefused.size());
        for (const TRefusal &r : readButRefused)
            if (verbose || std::none_of(r.Forms.begin(), r.Forms.end(),
                                        [](const std::string &f) { return f.rfind("foreign:", 0) == 0; }))
                std::printf("  statement %ld: %s\n    forms: %s\n    %s\n", r.Number, qPrintable(r.Error),
                            qPrintable(Forms(r.Forms)), qPrintable(Short(r.Text, 1200)));
        std::printf("\nrefused by the server's parser without a foreign form (the generator's slips): %zu\n",
                    notMeant.size());
        for (const TRefusal &r : notMeant)
            std::printf("  statement %ld: %s\n    %s\n", r.Number, qPrintable(r.Error), qPrintable(Short(r.Text, 600)));
        failures = static_cast<int>(refused + unstable.size() + rowDiffs.size());
        context.SetSyntaxProvider(nullptr);
    }
    provider.reset();
    ShutdownSyntaxCore();
    if (out)
        std::fclose(out);
    db.close();
    return failures ? 1 : 0;
}
