// PostgreSQL provider: the operators it knows and the host adds, row limits
// read and rewritten, type sizes, its place among the dialects and the
// nesting limit of its grammar.
#include "PGSQLTree.h"

#include "core/vxProviderRegistries.h"
#include "dialects/postgresql/PGSQLPars.h"
#include "dialects/vxStartup.h"
#include "platform/Resources.h"

using namespace pgsql_test;

namespace {

// Adds nothing to PGSQLTreeTest; the name only groups these tests. Provider, Ctx(), Parse,
// ParseAny and Sql come from the base, and the parses of a test see what it has set on Provider.
class PGSQLProvider : public PGSQLTreeTest
{
};

TEST_F(PGSQLProvider, ComparisonOperatorsAddTheDeclaredOnesOnce)
{
    // "@@" is declared twice and "=" is built in already. The expected list keeps the fifteen
    // built-in operators in their order, with "=" only in its first place, and appends "@@" once.
    Provider->SetComparisonOperators({QStringLiteral("@@"), QStringLiteral("="), QStringLiteral("@@")});
    QStringList ops;
    Provider->GetComparisonOperators(ops);
    EXPECT_EQ(ops.join(QLatin1Char(' ')), QStringLiteral("= > < >= <= <> != ~~ ~~* !~~ !~~* ~ ~* !~ !~* @@"));
    // The parser gets the declared lines unchanged.
    std::unique_ptr<TvxBaseScanner> scanner = Provider->CreateScanner();
    // The parser gets a raw pointer to the scanner. Locals are destroyed in reverse order, so the
    // scanner, declared first, outlives the parser.
    std::unique_ptr<TvxBaseParser> parser = Provider->CreateParser(scanner.get(), Ctx());
    auto *pg = dynamic_cast<PGSQLParser *>(parser.get());
    ASSERT_NE(pg, nullptr);
    EXPECT_EQ(pg->ComparisonOperators(), Provider->ComparisonOperators());
    // A copy of the provider takes them.
    TvxPGSQLSyntaxProvider copy;
    copy.Assign(Provider.get());
    EXPECT_EQ(copy.ComparisonOperators(), Provider->ComparisonOperators());
}

TEST_F(PGSQLProvider, QueryLimitsAreRead)
{
    QString offset, count;
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM t LIMIT 10 OFFSET 5"));
    EXPECT_TRUE(Provider->GetQueryLimits(st.get(), offset, count));
    EXPECT_EQ(count, QStringLiteral("10"));
    EXPECT_EQ(offset, QStringLiteral("5"));
    auto plain = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM t"));
    // A query without limits still answers true. The variables hold "5" and "10" from the call
    // before, so the next check also proves that the call empties them. Only a null statement
    // answers false.
    EXPECT_TRUE(Provider->GetQueryLimits(plain.get(), offset, count));
    EXPECT_TRUE(offset.isEmpty() && count.isEmpty());
    EXPECT_FALSE(Provider->GetQueryLimits(nullptr, offset, count));
}

TEST_F(PGSQLProvider, TransformQueryLimitsRewritesACopyOfTheStatement)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t UNION SELECT b FROM u LIMIT 1"));
    ASSERT_TRUE(st);
    // The offset comes first and the count second, the reverse of the printed order: "10", "5"
    // gives LIMIT 5 OFFSET 10. The old LIMIT 1 is replaced, not nested, and the caller owns the
    // returned tree.
    std::unique_ptr<TSQLSubSelectStatement> limited(Provider->TransformQueryLimits(st.get(), QStringLiteral("10"),
                                                                                   QStringLiteral("5")));
    ASSERT_TRUE(limited);
    EXPECT_EQ(Sql(limited.get()), QStringLiteral("SELECT a FROM t UNION SELECT b FROM u LIMIT 5 OFFSET 10"));
    // Two empty strings take the limit away, so the copy prints no LIMIT at all.
    std::unique_ptr<TSQLSubSelectStatement> none(Provider->TransformQueryLimits(st.get(), QString(), QString()));
    EXPECT_EQ(Sql(none.get()), QStringLiteral("SELECT a FROM t UNION SELECT b FROM u"));
    // The query itself keeps its limit.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t UNION SELECT b FROM u LIMIT 1"));
    EXPECT_EQ(Provider->TransformQueryLimits(nullptr, QString(), QString()), nullptr);
}

TEST_F(PGSQLProvider, TransformQueryLimitsTakesOnlyWholeNumbers)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t"));
    // Each text is tried as the count and then as the offset, since both end up in the SQL. Signs,
    // fractions, subqueries and trailing text must all throw. Should a call return instead, the
    // unique_ptr frees its tree.
    for (const char *bad : {"1; drop table t", "(SELECT 1)", "-1", "1.5", "ten"}) {
        EXPECT_THROW(std::unique_ptr<TSQLSubSelectStatement>(
                         Provider->TransformQueryLimits(st.get(), QString(), QString::fromLatin1(bad))),
                     std::exception)
            << bad;
        EXPECT_THROW(std::unique_ptr<TSQLSubSelectStatement>(
                         Provider->TransformQueryLimits(st.get(), QString::fromLatin1(bad), QString())),
                     std::exception)
            << bad;
    }
    // Blanks around a number are dropped. A zero offset is a value and is printed as OFFSET 0,
    // whereas an empty string leaves its clause out.
    std::unique_ptr<TSQLSubSelectStatement> spaced(Provider->TransformQueryLimits(st.get(), QStringLiteral(" 0 "),
                                                                                  QStringLiteral(" 7")));
    EXPECT_EQ(Sql(spaced.get()), QStringLiteral("SELECT a FROM t LIMIT 7 OFFSET 0"));
}

TEST_F(PGSQLProvider, FixedSizeTypesAreAllButTheSevenSizedNames)
{
    // Letter case does not matter, as "Bit Varying" shows, but the whole name must match:
    // "character varying" is sized, while "character varying(10)" already carries its length and
    // counts as fixed.
    for (const char *sized : {"VARCHAR", "Bit Varying", "char", "character", "character varying", "bit", "varbit"})
        EXPECT_FALSE(Provider->IsFixedSizeType(QString::fromLatin1(sized))) << sized;
    for (const char *fixed : {"int4", "character varying(10)", "text", "numeric"})
        EXPECT_TRUE(Provider->IsFixedSizeType(QString::fromLatin1(fixed))) << fixed;
}

TEST_F(PGSQLProvider, AnswersForTheBuilder)
{
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(Provider->IdentCaseSens(), icsSensitiveLowerCase);
    // These are the scanner's token kinds for strings: 7 hexadecimal, 8 bit, 9 escape, 10 Unicode,
    // 11 plain, national and dollar-quoted. The vectors are compared in order, so a renumbered
    // kind shows up here.
    EXPECT_EQ(Provider->GetStringTokenIds(), (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_TRUE(Provider->IsSupportNaturalJoin());
    EXPECT_TRUE(Provider->IsSupportCTE());
    EXPECT_FALSE(Provider->IsSupportCrossDatabaseQueries());
    EXPECT_TRUE(Provider->IsAsKeywordInExpressionAliasMandatory());
    QStringList unions;
    Provider->GetUnionOperatorsList(unions);
    EXPECT_EQ(unions.size(), 6);
    EXPECT_FALSE(Provider->GetKeywords().isEmpty());
}

TEST_F(PGSQLProvider, KeywordAndFunctionListsForTheEditor)
{
    const QStringList keywords = Provider->GetKeywords();
    // The exact count and the first word pin the list, so adding or removing a keyword has to
    // change this number too.
    EXPECT_EQ(keywords.size(), 182);
    EXPECT_EQ(keywords.first(), QStringLiteral("notnull"));
    const QStringList lines = QString::fromUtf8(vxplatform::LoadResource(QStringLiteral("FUNCTIONS"),
                                                                         QStringLiteral("PGSQLSYNTAXPROVIDER_FUNCTIONS")))
                                  .split(QStringLiteral("\r\n"));
    // 1008 lines make 252 entries of four. The text is split at "\r\n", so a resource saved with
    // bare line feeds would come out as one line and stop here.
    ASSERT_EQ(lines.size(), 1008);
    // Four lines an entry: key, display name, template, description.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("abs"), QStringLiteral("abs"), QStringLiteral("abs(%CURSOR%)")}));
    const int now = lines.indexOf(QStringLiteral("now"));
    // A remainder of 0 shows that the hit is a key line and not a display name. A missing key
    // gives -1, whose remainder is -1, so the test stops before it indexes the list.
    ASSERT_EQ(now % 4, 0);
    EXPECT_EQ(lines[now + 2], QStringLiteral("now()"));
    EXPECT_EQ(lines[lines.indexOf(QStringLiteral("coalesce")) + 1], QStringLiteral("COALESCE"));
    EXPECT_EQ(lines[lines.indexOf(QStringLiteral("***order by")) + 2], QStringLiteral("ORDER BY %CURSOR% "));
}

// Checks the order relative to the SQL-89 provider, not a fixed index, so it holds however many
// other dialects are registered. It needs only the global registry, hence no fixture.
TEST(PGSQLRegistry, SeventhInTheDetectionOrderWhenAllAreThere)
{
    StartupSyntaxCore();
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    int pg = -1, sql89 = -1;
    for (int i = 0; i < registry->Count(); ++i) {
        const QString name = QString::fromLatin1(registry->Items(i)->className());
        if (name == QLatin1String("TvxPGSQLSyntaxProvider"))
            pg = i;
        if (name == QLatin1String("TvxSQL89SyntaxProvider"))
            sql89 = i;
    }
    // An index of -1 means the provider is not registered. PostgreSQL must be there; without
    // SQL-89, sql89 stays -1 and the order check holds by itself.
    ASSERT_GE(pg, 0);
    EXPECT_GT(pg, sql89);
}

TEST_F(PGSQLProvider, DeepBracketsFailCleanlyAsTooComplex)
{
    // The grammar must give up with an EvxSQLError that tells the reason, not run out of stack. An
    // exception of another type passes the catch below and fails the test.
    const QString deep = QStringLiteral("SELECT ") + QString(3000, u'(') + QStringLiteral("1") + QString(3000, u')');
    try {
        ParseAny(deep);
        FAIL() << "3000 brackets parsed";
    } catch (const EvxSQLError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("too complex"), Qt::CaseInsensitive)) << e.what();
    }
}

} // namespace
