// SQL-2003 syntax provider: its answers, the TABLE( ) wrapper of a
// stored-procedure call (as text and as printed from a FROM source), what it
// shares with the SQL-92 provider, and its place in the registry.
#include "SQL2003Tree.h"

#include "core/vxProviderRegistries.h"
#include "dialects/sql2003/SQL2003Scan.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"

using namespace sql2003_test;

// The provider is built alone, with no context and no loaded catalog, so the support flags read
// here are its starting answers. A metadata load can change them: IsSupportDatabases is true here
// and turns false in SupportFlagsFollowTheLoadedObjects.
TEST(SQL2003Provider, Answers)
{
    TvxSQL2003SyntaxProvider p;
    EXPECT_EQ(p.ServerName(), QStringLiteral("ANSI SQL2003"));
    EXPECT_EQ(p.IdentCaseSens(), icsNonSensitive);
    EXPECT_FALSE(p.UseInformationSchema());
    EXPECT_TRUE(p.IsSupportDatabases());
    EXPECT_TRUE(p.IsSupportSchemas());
    EXPECT_TRUE(p.IsSupportCTE());
    EXPECT_TRUE(p.IsSupportNullOrdering());
    EXPECT_FALSE(p.IsUniversalExpressions());
    EXPECT_EQ(p.IsSupportConnectedServer(nullptr, nullptr), scsDontKnow);
    EXPECT_EQ(p.GetStringTokenIds(), std::vector<int>({7, 8, 9, 10}));

    QStringList functions;
    p.GetBuiltinFunctionNames(functions);
    EXPECT_EQ(functions.size(), 31);
    EXPECT_EQ(functions.first(), QStringLiteral("Position"));
    EXPECT_EQ(functions.last(), QStringLiteral("Set"));
    EXPECT_TRUE(functions.contains(QStringLiteral("LocalTime")));
    EXPECT_FALSE(functions.contains(QStringLiteral("Bit_Length")));
    EXPECT_FALSE(functions.contains(QStringLiteral("Current_Date")));

    QStringList unions;
    p.GetUnionOperatorsList(unions);
    EXPECT_EQ(unions.join(QLatin1Char(',')), QStringLiteral("Union,Union All,Except,Intersect"));

    // The keyword list: the keyword check's words without the ODBC escape
    // words and "~", in its order.
    const QStringList keywords = p.GetKeywords();
    // The count follows from the 305 texts of the scanner's keyword check, which already lack
    // END-EXEC: minus "~" and the five escape words d, t, ts, guid and fn leaves 299. A new
    // scanner keyword moves both numbers.
    EXPECT_EQ(keywords.size(), 299);
    EXPECT_EQ(keywords.first(), QStringLiteral("abs"));
    EXPECT_EQ(keywords.last(), QStringLiteral("zone"));
    for (const char *escape : {"d", "t", "ts", "guid", "fn", "~", "end-exec"})
        EXPECT_FALSE(keywords.contains(QString::fromLatin1(escape))) << escape;
    EXPECT_TRUE(keywords.contains(QStringLiteral("nulls")));

    EXPECT_FALSE(p.IsFixedSizeType(QStringLiteral("national character varying")));
    EXPECT_TRUE(p.IsFixedSizeType(QStringLiteral("integer")));
}

TEST(SQL2003Provider, StringKindsAreTheScannersStrings)
{
    TvxSQL2003SyntaxProvider p;
    std::unique_ptr<TvxBaseScanner> scanner = p.CreateScanner();
    scanner->Init(QStringLiteral("'a' N'b' U&'c' X'0D'"));
    std::vector<int> kinds;
    // The end-of-text token stops the loop and spaces are skipped, so four kinds remain in text
    // order. The vectors are compared element by element, so the provider must list its kinds in
    // the order plain, N, U&, X.
    for (int i = 0; !scanner->Token(i)->IsEof(); ++i)
        if (scanner->Token(i)->kind() != vxTokenSpace)
            kinds.push_back(scanner->Token(i)->kind());
    EXPECT_EQ(kinds, p.GetStringTokenIds());
}

TEST(SQL2003Provider, SupportFlagsFollowTheLoadedObjects)
{
    TvxBaseSQLContext context;
    TvxSQL2003SyntaxProvider p;
    context.SetSyntaxProvider(&p);
    {
        TvxMetadataContainer catalog(nullptr, &context);
        // The table has a schema name but an empty database name, so the load keeps schema support
        // and switches database support off.
        catalog.AddTable(QStringLiteral("s"), QStringLiteral("t"), false, QString());
        p.NotifyMetadataObjectsLoaded(nullptr, &catalog, nullptr, nullptr);
        EXPECT_FALSE(p.IsSupportDatabases());
        EXPECT_TRUE(p.IsSupportSchemas());
    }
    // The provider is declared after the context and is therefore destroyed first; detaching it
    // keeps the context from holding a pointer to a dead object.
    context.SetSyntaxProvider(nullptr);
}

TEST(SQL2003Provider, RegisteredAfterTheSQL92Dialect)
{
    // Remembered so that the core is shut down at the end only if this test started it.
    const bool wasStarted = IsSyntaxCoreStarted();
    StartupSyntaxCore();
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    ASSERT_NE(registry, nullptr);
    QStringList names;
    for (int i = 0; i < registry->Count(); ++i)
        names << QString::fromLatin1(registry->Items(i)->className());
    const qsizetype sql92 = names.indexOf(QStringLiteral("TvxSQL92SyntaxProvider"));
    const qsizetype sql2003 = names.indexOf(QStringLiteral("TvxSQL2003SyntaxProvider"));
    // A missing name gives -1. Without this check, a registry lacking SQL-92 but with SQL-2003 at
    // index 0 would pass the next comparison, as -1 + 1 is 0.
    ASSERT_GE(sql92, 0) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(sql2003, sql92 + 1) << names.join(QLatin1Char(',')).toStdString();
    if (!wasStarted)
        ShutdownSyntaxCore();
}

// The wrapper as text, and as a table-function source prints it.
TEST_F(SQL2003TreeTest, StoredProcedureCallsAreWrappedInTable)
{
    EXPECT_EQ(Provider->CreateWrapperForStoredProc(QStringLiteral("dbo.p(1)")), QStringLiteral("TABLE(dbo.p(1))"));
    auto source = Parse<TSQLFromFunction>(QStringLiteral("table(dbo.p(1)) as x"), TvxParseEntry::FromSource);
    ASSERT_TRUE(source);
    EXPECT_EQ(Sql(source.get()), QStringLiteral("TABLE(dbo.p(1)) AS x"));
    ASSERT_TRUE(source->Params);
    // The parameters are those of the inner call, here the single 1; TABLE( ) itself adds none.
    EXPECT_EQ(source->Params->Count(), 1);
    // The same tree is printed again without parsing, so keyword case is decided at printing:
    // TABLE and AS change, the names do not.
    Fast->SetKeywordFormat(akfFirstUpper);
    EXPECT_EQ(Sql(source.get()), QStringLiteral("Table(dbo.p(1)) As x"));
}
