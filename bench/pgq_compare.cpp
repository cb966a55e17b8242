// pgq_compare [--dialect NAME] FILE...
//
// Compares which statements of SQL files a dialect (default: postgresql)
// accepts with what PostgreSQL's own parser (libpg_query) accepts. Each file
// is split into statements at semicolons outside strings, quoted names,
// dollar quotes and comments (lines starting with "#" are left out, as the
// corpus files write directives there); each statement goes to both parsers.
// Per file it prints one summary line
//   FILE: statements N, both accept B, only PostgreSQL accepts P, only the dialect accepts D, neither X
// followed by one line per statement that only one side accepts:
//   only PostgreSQL: statement K (line L): <the dialect's error>
//   only dialect: statement K (line L): <PostgreSQL's error>
// Built only where libpg_query (libpg-query-dev) is installed.

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/vxASTStatements.h"
#include "core/vxProviderRegistries.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"

extern "C" {
#include <pg_query.h>
}

namespace {

// Cuts each SQL file into statements, gives every statement to both a dialect's parser and
// pg_query_parse, and counts who accepts what. Split yields these records, and main walks them in
// file order, treating an empty error string from a parser as acceptance. The syntax provider
// found in the registry outlives the context that uses it, and both are gone before the syntax
// core is shut down. Number and Line serve only to locate a statement in the report.
struct TStatement
{
    QString Text;
    int Number = 0;
    int Line = 0;
};

// False when the text holds nothing but spaces and comments, so a stray semicolon or a trailing
// remark doesn't count as a statement. An unterminated block comment swallows the rest and also
// gives false.
bool HasContent(const QString &AText)
{
    QString text = AText;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isSpace())
            continue;
        if (text.mid(i, 2) == QStringLiteral("--")) {
            while (i < text.size() && text[i] != u'\n')
                ++i;
            continue;
        }
        if (text.mid(i, 2) == QStringLiteral("/*")) {
            const int end = text.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return false;
            // Lands on the closing slash; the loop's own increment then steps past it.
            i = end + 1;
            continue;
        }
        return true;
    }
    return false;
}

// One pass over the text, with start and startLine marking where the current statement began.
// Quotes, dollar quotes and comments are jumped over whole, so a semicolon inside them never
// reaches the branch that ends a statement.
std::vector<TStatement> Split(const QString &AFileText)
{
    QStringList lines = AFileText.split(u'\n');
    // Directive lines are emptied rather than removed, so the line numbers reported still match
    // the file.
    for (QString &line : lines)
        if (line.startsWith(u'#'))
            line.clear();
    const QString text = lines.join(u'\n');
    std::vector<TStatement> result;
    int start = 0, line = 1, startLine = 1, number = 0;
    auto flush = [&](int AEnd) {
        const QString statement = text.mid(start, AEnd - start);
        if (!HasContent(statement))
            return;
        int firstLine = startLine;
        for (int k = 0; k < statement.size() && statement[k].isSpace(); ++k)
            if (statement[k] == u'\n')
                ++firstLine;
        result.push_back(TStatement{statement.trimmed(), ++number, firstLine});
    };
    // Moves to AEnd, the last character of the skipped part, or to the end of the text when AEnd
    // is negative. The main loop won't see the line breaks in between, so they are counted here.
    auto skipTo = [&](int &i, int AEnd) {
        const int stop = AEnd < 0 ? text.size() - 1 : AEnd;
        line += static_cast<int>(QStringView(text).mid(i, stop - i + 1).count(u'\n'));
        i = stop;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
        } else if (c == u'\'' || c == u'"') {
            // A doubled quote needs no case of its own: 'it''s' is read as two strings side by
            // side and ends at the same place.
            skipTo(i, text.indexOf(c, i + 1));
        } else if (c == u'$') {
            // $tag$ ... $tag$
            int k = i + 1;
            while (k < text.size() && (text[k].isLetterOrNumber() || text[k] == u'_'))
                ++k;
            // A digit straight after the dollar sign rules out a tag, so parameters such as $1 are
            // passed over as plain text. An empty tag, $$, is allowed.
            if (k < text.size() && text[k] == u'$' && !(k > i + 1 && text[i + 1].isDigit())) {
                const QString tag = text.mid(i, k - i + 1);
                // The search begins after the opening tag so that it can't match itself. Without a
                // closing tag the dollar sign is treated as an ordinary character.
                const int end = text.indexOf(tag, k + 1);
                if (end >= 0)
                    skipTo(i, end + static_cast<int>(tag.size()) - 1);
            }
        } else if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            // Stops one short of the line break, so the main loop still meets it and counts the
            // line.
            while (i + 1 < text.size() && text[i + 1] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            const int end = text.indexOf(QStringLiteral("*/"), i + 2);
            skipTo(i, end < 0 ? -1 : end + 1);
        } else if (c == u';') {
            flush(i);
            start = i + 1;
            startLine = line;
        }
    }
    // The last statement may lack a semicolon.
    flush(text.size());
    return result;
}

QString OneLine(QString AText)
{
    AText.replace(u'\n', u' ');
    return AText.simplified();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dialect = QStringLiteral("postgresql");
    QStringList files;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // A trailing --dialect without a value falls through and is taken as a file name.
        if (args[i] == QStringLiteral("--dialect") && i + 1 < args.size())
            dialect = args[++i];
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: pgq_compare [--dialect NAME] FILE...\n");
        return 2;
    }
    StartupSyntaxCore();
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    std::unique_ptr<TvxBaseSyntaxProvider> provider;
    for (int i = 0; i < registry->Count() && !provider; ++i) {
        std::unique_ptr<QObject> instance(registry->Items(i)->newInstance());
        auto *candidate = qobject_cast<TvxBaseSyntaxProvider *>(instance.get());
        // Spaces in the server name are ignored, so a name of several words can be given as one
        // argument; the class name works too, and case doesn't matter.
        if (candidate && (candidate->ServerName().remove(u' ').compare(dialect, Qt::CaseInsensitive) == 0 ||
                          QString::fromLatin1(registry->Items(i)->className()).compare(dialect, Qt::CaseInsensitive) == 0)) {
            // Ownership passes from instance to provider, so the object is deleted once;
            // candidates that don't match are freed at the end of their turn.
            instance.release();
            provider.reset(candidate);
        }
    }
    if (!provider) {
        std::fprintf(stderr, "pgq_compare: unknown dialect \"%s\"\n", qPrintable(dialect));
        return 2;
    }
    int code = 0;
    {
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(provider.get());
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "pgq_compare: cannot read %s\n", qPrintable(path));
                // An unreadable file sets the exit code but the remaining files are still
                // compared. Disagreements between the parsers leave the code at 0.
                code = 2;
                continue;
            }
            int both = 0, onlyPg = 0, onlyDialect = 0, neither = 0;
            QStringList details;
            const std::vector<TStatement> statements = Split(QString::fromUtf8(file.readAll()));
            for (const TStatement &st : statements) {
                QString dialectError;
                try {
                    // Only whether parsing throws matters; the tree is freed at once.
                    std::unique_ptr<TSQLSelectStatement> tree(context.ParseSelect(st.Text));
                } catch (const std::exception &e) {
                    dialectError = OneLine(QString::fromUtf8(e.what()));
                }
                const QByteArray utf8 = st.Text.toUtf8();
                PgQueryParseResult pg = pg_query_parse(utf8.constData());
                // The message is copied before the result that owns it is freed.
                const QString pgError = pg.error ? QString::fromUtf8(pg.error->message) : QString();
                pg_query_free_parse_result(pg);
                const QString where = QStringLiteral("statement %1 (line %2)").arg(st.Number).arg(st.Line);
                if (dialectError.isEmpty() && pgError.isEmpty())
                    ++both;
                else if (pgError.isEmpty()) {
                    ++onlyPg;
                    details << QStringLiteral("  only PostgreSQL: %1: %2").arg(where, dialectError);
                } else if (dialectError.isEmpty()) {
                    ++onlyDialect;
                    details << QStringLiteral("  only dialect: %1: %2").arg(where, pgError);
                } else
                    ++neither;
            }
            std::printf("%s: statements %d, both accept %d, only PostgreSQL accepts %d, only the dialect accepts %d, "
                        "neither %d\n",
                        qPrintable(path), int(statements.size()), both, onlyPg, onlyDialect, neither);
            for (const QString &line : details)
                std::printf("%s\n", qPrintable(line));
        }
        // Detached while the provider is still alive, as the context is destroyed at the end of
        // this block and the provider just after it.
        context.SetSyntaxProvider(nullptr);
    }
    provider.reset();
    ShutdownSyntaxCore();
    return code;
}
