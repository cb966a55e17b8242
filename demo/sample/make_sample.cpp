// make_sample SCRIPT DATABASE XML
// Runs the SQL script into a fresh SQLite file and saves that file's catalog,
// read through the SQLite dialect (tables, views, fields, foreign keys), as a
// metadata XML file. The build makes the demonstration program's sample
// database and its offline catalog with it.

#include "core/vxSQLContext.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/vxStartup.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "platform/Exception.h"
#include "platform/SqlDataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace {

// The statements of a script: comment lines dropped, a statement ends with
// the line that ends in ";" (the script keeps no ";" inside a literal at a
// line's end).
QStringList Statements(const QString &AText)
{
    // The lines "CREATE TABLE t (", "id INTEGER" and ");" collect in current and become one
    // statement at the third line. A ";" followed by a comment on the same line does not end a
    // statement.
    QStringList result;
    QString current;
    for (const QString &line : AText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        // The untrimmed line is kept, so indentation and line breaks inside a statement survive.
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            result.append(current.trimmed());
            current.clear();
        }
    }
    // A last statement without a closing ";" still counts.
    if (!current.trimmed().isEmpty())
        result.append(current.trimmed());
    return result;
}

// Runs all the statements in one transaction and stops at the first error. The script is read
// before the old database is removed, so an unreadable script leaves that file alone.
bool RunScript(const QString &AScript, const QString &ADatabase)
{
    QFile script(AScript);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "make_sample: cannot read %s\n", qPrintable(AScript));
        return false;
    }
    const QStringList statements = Statements(QString::fromUtf8(script.readAll()));
    QFile::remove(ADatabase);
    bool ok = true;
    {
        // The inner block ends the lives of db and query before removeDatabase, which Qt requires
        // to find no handle of the connection in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make_sample"));
        db.setDatabaseName(ADatabase);
        if (!db.open()) {
            std::fprintf(stderr, "make_sample: %s\n", qPrintable(db.lastError().text()));
            ok = false;
        } else {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral("BEGIN"));
            for (const QString &statement : statements) {
                if (!ok)
                    break;
                if (!query.exec(statement)) {
                    std::fprintf(stderr, "make_sample: %s\nin: %s\n", qPrintable(query.lastError().text()),
                                 qPrintable(statement.left(200)));
                    ok = false;
                }
            }
            // Reached with ok false after an error, it skips COMMIT; SQLite then rolls the open
            // transaction back when the connection closes.
            ok = ok && query.exec(QStringLiteral("COMMIT"));
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make_sample"));
    return ok;
}

} // namespace

// Returns 2 for wrong usage, 1 for a failure and 0 on success. The program name is the first
// argument, hence the test for four.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: make_sample SCRIPT DATABASE XML\n");
        return 2;
    }
    // Work goes into ".part" files, so a failure while running the script or reading the catalog
    // leaves earlier results in place.
    const QString database = args.at(2) + QStringLiteral(".part");
    const QString xml = args.at(3) + QStringLiteral(".part");
    if (!RunScript(args.at(1), database))
        return 1;
    StartupSyntaxCore();
    RegisterCatalogSQLHelpers();
    try {
        // The declaration order matters: if an exception is thrown, locals are destroyed in
        // reverse, so the context goes before the syntax and metadata providers it refers to, and
        // the connection goes last.
        vxplatform::TSqlConnection connection;
        connection.SetDriverName(QStringLiteral("QSQLITE"));
        connection.SetDatabaseName(database);
        connection.SetCreateDatabase(false);
        connection.Open();
        TvxFireDACMetadataProvider provider;
        provider.SetConnection(&connection);
        TvxSQLiteSyntaxProvider syntax;
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(&syntax);
        context.SetMetadataProvider(&provider);
        {
            // The container is built on the context, so its block closes before the context loses
            // its providers. Objects are loaded first, then the fields for them, then the
            // relations.
            TvxMetadataContainer catalog(nullptr, &context);
            context.LoadMetadataObjects(&connection, &catalog, nullptr, nullptr);
            context.LoadMetadataFieldsForObjects(&connection, &catalog, nullptr, nullptr);
            context.LoadMetadataRelations(&connection, &catalog, nullptr, nullptr);
            QFile::remove(xml);
            catalog.SaveToXMLFile(xml);
        }
        // Links are undone from the user to the used: context first, then the provider's
        // connection, and only then is the connection closed.
        context.SetMetadataProvider(nullptr);
        context.SetSyntaxProvider(nullptr);
        provider.SetConnection(nullptr);
        connection.Close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_sample: %s\n", e.what());
        return 1;
    }
    // Both files appear together, or neither.
    QFile::remove(args.at(2));
    // QFile::rename does not overwrite an existing file, so both old results have to be gone
    // first.
    QFile::remove(args.at(3));
    if (!QFile::rename(database, args.at(2)) || !QFile::rename(xml, args.at(3))) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
