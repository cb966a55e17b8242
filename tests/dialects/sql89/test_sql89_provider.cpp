// SQL-89 syntax provider: its answers, schema support learnt from a catalog
// load, and its place in the registry.
#include "core/vxProviderRegistries.h"
#include "core/vxSQLContext.h"
#include "dialects/sql89/vxSQL89SynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

// No context or catalog is attached, so the schema answer is the starting value, true;
// SchemaSupportFollowsTheLoadedObjects shows a load turning it off.
TEST(SQL89Provider, Answers)
{
    TvxSQL89SyntaxProvider p;
    EXPECT_EQ(p.ServerName(), QStringLiteral("ANSI SQL89"));
    EXPECT_EQ(p.IdentCaseSens(), icsSensitiveUpperCase);
    EXPECT_FALSE(p.IsSupportANSIJoins());
    EXPECT_FALSE(p.IsSupportCrossJoin());
    EXPECT_TRUE(p.IsSupportSchemas());
    EXPECT_TRUE(p.IsSupportDatabases());
    EXPECT_EQ(p.IsSupportConnectedServer(nullptr, nullptr), scsDontKnow);
    // Token kinds are numbered per dialect: 8 is the plain string here, but the N'...' string in
    // SQL-2003. Kinds must not be carried from one scanner to another.
    EXPECT_EQ(p.GetStringTokenIds(), std::vector<int>({8}));
    EXPECT_EQ(p.QuoteBegin(), QStringLiteral("\""));

    // The base lists: no built-in functions, UNION and UNION ALL.
    QStringList functions;
    p.GetBuiltinFunctionNames(functions);
    EXPECT_TRUE(functions.isEmpty()) << functions.join(QLatin1Char(',')).toStdString();
    QStringList unions;
    p.GetUnionOperatorsList(unions);
    EXPECT_EQ(unions.join(QLatin1Char(',')), QStringLiteral("Union,Union All"));

    // The base provider's keyword list.
    const QStringList keywords = p.GetKeywords();
    // The scanner of this dialect knows only 87 keywords, so a word in this list of 226 need not
    // be a keyword token here.
    EXPECT_EQ(keywords.size(), 226);
    EXPECT_EQ(keywords.first(), QStringLiteral("avg"));
    EXPECT_EQ(keywords.last(), QStringLiteral("zone"));

    // No query dialog: only links and data sources have one.
    QObject plain;
    EXPECT_EQ(p.GetEditPropsFormClass(nullptr), QString());
    EXPECT_EQ(p.GetEditPropsFormClass(&plain), QString());

    for (const char *sized : {"CHARACTER VARYING", "national character", "Char", "varbinary"})
        EXPECT_FALSE(p.IsFixedSizeType(QString::fromLatin1(sized))) << sized;
    for (const char *fixed : {"INTEGER", "float", ""})
        EXPECT_TRUE(p.IsFixedSizeType(QString::fromLatin1(fixed))) << fixed;
}

TEST(SQL89Provider, SchemaSupportFollowsTheLoadedObjects)
{
    TvxSQL89SyntaxProvider p;
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&p);
    {
        TvxMetadataContainer catalog(nullptr, &context);
        // Each notification judges the catalog as it stands. The three calls give false, false and
        // true, so the flag can come back on after a load has switched it off.
        p.NotifyMetadataObjectsLoaded(nullptr, &catalog, nullptr, nullptr);
        EXPECT_FALSE(p.IsSupportSchemas()) << "an empty catalog";
        catalog.AddTable(QString(), QStringLiteral("t"), false, QStringLiteral("db"));
        p.NotifyMetadataObjectsLoaded(nullptr, &catalog, nullptr, nullptr);
        EXPECT_FALSE(p.IsSupportSchemas()) << "database names play no part";
        // One table with a schema name is enough, although t still has none.
        catalog.AddTable(QStringLiteral("s"), QStringLiteral("u"), false, QString());
        p.NotifyMetadataObjectsLoaded(nullptr, &catalog, nullptr, nullptr);
        EXPECT_TRUE(p.IsSupportSchemas());
    }
    context.SetSyntaxProvider(nullptr);
}

TEST(SQL89Provider, RegisteredAfterSQL92)
{
    const bool wasStarted = IsSyntaxCoreStarted();
    StartupSyntaxCore();
    QStringList names;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i)
        names << QString::fromLatin1(SyntaxProviders()->Items(i)->className());
    const qsizetype sql92 = names.indexOf(QStringLiteral("TvxSQL92SyntaxProvider"));
    const qsizetype sql89 = names.indexOf(QStringLiteral("TvxSQL89SyntaxProvider"));
    // A missing name has index -1, so without this check SQL-89 at index 0 would count as
    // registered after an absent SQL-92.
    ASSERT_GE(sql92, 0) << names.join(QLatin1Char(',')).toStdString();
    // Only the order is required, not the next place: the SQL-2003 provider test claims the slot
    // directly after SQL-92, so SQL-89 comes at least two places later.
    EXPECT_GT(sql89, sql92) << names.join(QLatin1Char(',')).toStdString();
    // Shut down only what was started here, so tests that run later in the same process find the
    // core as it was.
    if (!wasStarted)
        ShutdownSyntaxCore();
}
