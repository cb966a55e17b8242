// load_catalog over each metadata provider on the PostgreSQL fixture: the
// provider base class, the FireDAC provider over Qt Sql and the ADO provider
// over ODBC read the same catalog.

#include <gtest/gtest.h>

#include "../metadata/catalog/CatalogFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// ExitCode leaves -1 only after the tool has finished, so a run that could not start or ran out of
// time matches none of the codes 0, 1 and 2 the tests expect, and Errors says why.
struct TRun
{
    int ExitCode = -1;
    QString Output, Errors;
};

// Starts the built tool as a separate process and waits for it. The password is put into the
// child's environment, not added to its arguments; with no APassword given the variable is still
// set, to an empty text.
TRun RunLoadCatalog(const QStringList &AArguments, const QString &APassword = QString())
{
    TRun run;
#ifdef VXQB_LOAD_CATALOG
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VXQB_DB_PASSWORD"), APassword);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VXQB_LOAD_CATALOG), AArguments);
    // A false result also covers a program that failed to start. After two minutes (120000 ms) the
    // child is killed, and the second wait lets it end before the QProcess object is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.Errors = QStringLiteral("load_catalog did not end");
        return run;
    }
    run.ExitCode = process.exitCode();
    run.Output = QString::fromUtf8(process.readAllStandardOutput());
    run.Errors = QString::fromUtf8(process.readAllStandardError());
#else
    // Without the tool the code stays -1, so the tests that run it fail with this message instead
    // of being skipped.
    Q_UNUSED(AArguments);
    Q_UNUSED(APassword);
    run.Errors = QStringLiteral("load_catalog is not built (VXQB_BENCH is off)");
#endif
    return run;
}

// Objects, relations, and each user object's fields with their NOT NULL and
// key flags.
QStringList CatalogText(const QString &AXmlFile)
{
    TvxUniversalSyntaxProvider syntax;
    syntax.SetAutoDetectServer(false);
    syntax.SetPreferredServer(ustPostgreSQL);
    syntax.SetUsedServer(ustPostgreSQL);
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&syntax);
    QStringList text;
    {
        // The inner block destroys the catalog while its context still has a syntax provider; the
        // provider is detached just after that.
        TvxMetadataContainer catalog(nullptr, &context);
        catalog.LoadFromXMLFile(AXmlFile);
        text = catalogtest::ObjectsText(&catalog) + catalogtest::RelationsText(&catalog);
        for (int i = 0; i < catalog.Count(); ++i) {
            TvxMetadataObject *object = catalog.Items(i);
            if (object->System())
                continue;
            for (int f = 0; f < object->Fields()->Count(); ++f) {
                TvxMetadataField *field = object->Fields()->Items(f);
                // A key column id of public.customers that refuses nulls gives
                // "public.customers.id not null pk"; a nullable column outside the key gives its
                // name with nothing after it.
                text.append(object->SchemedNameStrNotQuoted() + QLatin1Char('.') + field->NameStrNotQuoted() +
                            (field->Nullable() ? QString() : QStringLiteral(" not null")) +
                            (field->PrimaryKey() ? QStringLiteral(" pk") : QString()));
            }
        }
    }
    context.SetSyntaxProvider(nullptr);
    return text;
}

// The count lines: "objects: N (...)", "fields: N ...", "relations: N".
QStringList Counts(const QString &AOutput)
{
    QStringList counts;
    // Keeps the text before the first " in ", so "relations: 7 in 12 ms" would count as
    // "relations: 7" and runs that differ after that point still compare equal. The order of the
    // output is kept, and LoadsThroughTheNamedSyntax indexes the result by it.
    for (const QString &line : AOutput.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("objects:")) || line.startsWith(QLatin1String("fields:")) ||
            line.startsWith(QLatin1String("relations:")))
            counts.append(line.section(QStringLiteral(" in "), 0, 0));
    return counts;
}

} // namespace

TEST(LoadCatalog, EveryProviderReadsTheSamePostgreSQLCatalog)
{
    RegisterCatalogSQLHelpers();
    const QString database = catalogtest::Setting(QStringLiteral("VXQB_PG_DATABASE"));
    ASSERT_FALSE(database.isEmpty()) << "PostgreSQL test server is not running: start it with scripts/test-servers "
                                        "start (no VXQB_PG_DATABASE)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList common = {"--driver", "QPSQL", "--host", catalogtest::Setting(QStringLiteral("VXQB_PG_HOST")),
                                "--port", catalogtest::Setting(QStringLiteral("VXQB_PG_PORT")), "--user",
                                catalogtest::Setting(QStringLiteral("VXQB_PG_USER")), "--database", database};
    const QString password = catalogtest::Setting(QStringLiteral("VXQB_PG_PASSWORD"));

    QStringList reference, referenceCounts;
    // The empty name means no --provider argument. It comes first because its catalog becomes the
    // reference for the other two.
    for (const QString &provider : {QString(), QStringLiteral("firedac"), QStringLiteral("ado")}) {
        SCOPED_TRACE(provider.isEmpty() ? "catalog SQL through the base provider" : provider.toStdString());
        // The runs write to files of their own, base.xml, firedac.xml and ado.xml, so a later run
        // cannot pass on what an earlier one wrote.
        const QString xml = dir.filePath((provider.isEmpty() ? QStringLiteral("base") : provider) + QStringLiteral(".xml"));
        QStringList arguments = common + QStringList{"--xml", xml};
        if (!provider.isEmpty())
            arguments += {QStringLiteral("--provider"), provider};
        const TRun run = RunLoadCatalog(arguments, password);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        EXPECT_TRUE(run.Output.startsWith(QLatin1String("server: ustPostgreSQL\nversion: 15."))) << run.Output.toStdString();
        const QStringList text = CatalogText(xml);
        // An empty reference marks the first pass. The two contains checks below also keep an
        // empty catalog from passing as the reference, and the pass ends there as there is nothing
        // to compare yet.
        if (reference.isEmpty()) {
            reference = text;
            referenceCounts = Counts(run.Output);
            EXPECT_TRUE(reference.contains(QStringLiteral("public.customers.id not null pk")));
            // Columns pair by position: p goes with b and q with a. A loader that lost the order
            // of the key columns would give another text.
            EXPECT_TRUE(reference.contains(QStringLiteral("fk2(p,q)->pk2(b,a)")));
            continue;
        }
        EXPECT_EQ(text.join(QLatin1Char('\n')).toStdString(), reference.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(Counts(run.Output), referenceCounts);
    }
}

// The tool refuses these arguments with exit code 2, apart from the 1 that the tests below expect
// when a load fails. None of the cases needs the test server's settings.
TEST(LoadCatalog, UsageErrors)
{
    struct TCase
    {
        QStringList Arguments;
        const char *Message;
    };
    const TCase cases[] = {
        {{"--driver", "QIBASE", "--database", "x.fdb", "--provider", "ado"}, "there is none for QIBASE"},
        {{"--driver", "QSQLITE", "--database", "x.db", "--provider", "dao"}, "--provider must be ado or firedac"},
        {{"--driver", "QSQLITE", "--database", "x.db", "--password", "p"}, "VXQB_DB_PASSWORD only"},
        {{"--driver", "QSQLITE", "--database", "x.db", "--syntax", "nope"}, "unknown syntax nope"},
    };
    for (const TCase &c : cases) {
        const TRun run = RunLoadCatalog(c.Arguments);
        EXPECT_EQ(run.ExitCode, 2) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.contains(QLatin1String(c.Message))) << run.Errors.toStdString();
    }
}

// A mistyped SQLite path is an error, through either provider, and no empty
// database is left behind.
TEST(LoadCatalog, AMissingSQLiteFileIsNotCreated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory is new, so a file of this name can come from the tool alone. SQLite by default
    // creates a missing database when it is opened, which is what the check after each run would
    // show.
    const QString path = dir.filePath(QStringLiteral("mistyped.db"));
    for (const QStringList &extra : {QStringList(), QStringList{"--provider", "ado"}}) {
        SCOPED_TRACE(extra.join(QLatin1Char(' ')).toStdString());
        const TRun run = RunLoadCatalog(QStringList{"--driver", "QSQLITE", "--database", path} + extra);
        EXPECT_EQ(run.ExitCode, 1) << run.Output.toStdString() << run.Errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// Values go into the ODBC connection string in braces: a ";" in the database
// name is part of the name, not the start of another key.
TEST(LoadCatalog, AdoValuesCannotAddKeys)
{
    const QString database = catalogtest::Setting(QStringLiteral("VXQB_PG_DATABASE"));
    ASSERT_FALSE(database.isEmpty()) << "PostgreSQL test server is not running: start it with scripts/test-servers "
                                        "start (no VXQB_PG_DATABASE)";
    // Read as a key of its own, ";Port=1" would send the connection to port 1, and the server
    // could not answer with the whole odd name.
    const QString injected = database + QStringLiteral(";Port=1");
    const TRun run = RunLoadCatalog({"--driver", "QPSQL", "--host", catalogtest::Setting(QStringLiteral("VXQB_PG_HOST")),
                                     "--port", catalogtest::Setting(QStringLiteral("VXQB_PG_PORT")), "--user",
                                     catalogtest::Setting(QStringLiteral("VXQB_PG_USER")), "--database", injected,
                                     "--provider", "ado"},
                                    catalogtest::Setting(QStringLiteral("VXQB_PG_PASSWORD")));
    EXPECT_EQ(run.ExitCode, 1);
    // The server was reached at its own port and refused the odd name.
    EXPECT_TRUE(run.Errors.contains(injected)) << run.Errors.toStdString();
}

// --syntax loads through another syntax provider: the standard dialect reads
// the same objects and relations through INFORMATION_SCHEMA.
TEST(LoadCatalog, LoadsThroughTheNamedSyntax)
{
    const QString database = catalogtest::Setting(QStringLiteral("VXQB_PG_DATABASE"));
    ASSERT_FALSE(database.isEmpty()) << "PostgreSQL test server is not running: start it with scripts/test-servers "
                                        "start (no VXQB_PG_DATABASE)";
    const QStringList common = {"--driver", "QPSQL", "--host", catalogtest::Setting(QStringLiteral("VXQB_PG_HOST")),
                                "--port", catalogtest::Setting(QStringLiteral("VXQB_PG_PORT")), "--user",
                                catalogtest::Setting(QStringLiteral("VXQB_PG_USER")), "--database", database};
    const QString password = catalogtest::Setting(QStringLiteral("VXQB_PG_PASSWORD"));
    QString relations;
    // The first pass stores its relations line and the later ones must repeat it. The output must
    // name PostgreSQL as the server even when the syntax is sql92.
    for (const char *syntax : {"universal", "sql92", "auto"}) {
        SCOPED_TRACE(syntax);
        const TRun run = RunLoadCatalog(common + QStringList{"--syntax", QString::fromLatin1(syntax)}, password);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        EXPECT_TRUE(run.Output.startsWith(QLatin1String("server: ustPostgreSQL\n"))) << run.Output.toStdString();
        const QStringList counts = Counts(run.Output);
        // Fatal, because the indexes below rely on three lines in the order objects, fields,
        // relations.
        ASSERT_EQ(counts.size(), 3) << run.Output.toStdString();
        EXPECT_FALSE(counts[1].startsWith(QLatin1String("fields: 0 "))) << run.Output.toStdString();
        if (relations.isEmpty())
            relations = counts[2];
        EXPECT_EQ(counts[2], relations);
    }
    // Three loads that all found no relations would agree with each other, so the shared count is
    // checked against zero too.
    EXPECT_NE(relations, QStringLiteral("relations: 0"));
}
