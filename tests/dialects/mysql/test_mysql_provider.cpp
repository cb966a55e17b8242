// MySQL provider: the version text, the capability answers that follow the
// version, the scanner chosen by the quoting and escape modes, string values
// written as the session reads them, paging, date literals, the extenders'
// printing of nodes made by hand, and the registration order.
#include "MYSQLTree.h"

#include "core/vxProviderRegistries.h"
#include "dialects/mysql/MYSQLScan.h"
#include "dialects/mysql/vxMYSQLNodes.h"
#include "dialects/vxStartup.h"
#include "platform/Exception.h"
#include "platform/Resources.h"

#include <QDate>
#include <QDateTime>

using namespace mysql_test;

namespace {

// Checks a MySQL syntax provider in two ways. The MYSQLProviderAnswers tests build a provider of
// their own on the stack and compare its direct answers, so a setting changed in one of them does
// not reach another. The tests on this fixture go through the inherited helpers: Parse, ParseAny
// and Expr turn text into trees, the test inspects or edits the nodes, and Sql prints them back
// for comparison. The version and modes set on Provider take effect in later parsing and printing,
// so a test sets them before the call they should influence. Raw node pointers taken from a tree
// are valid only while the smart pointer holding that tree keeps it.
class MYSQLProvider : public MYSQLTreeTest
{
};

// Event target for the change notifications. Changed takes a QObject pointer to match the event's
// handler signature and ignores it, because only the number of calls matters.
struct TChangeCounter
{
    int Count = 0;
    void Changed(QObject *) { ++Count; }
};

// AText must be the whole literal as it stands in SQL, with its quotes and escapes, since the
// token is printed as given: passing 'f' with its quotes prints 'f'.
TvxOwned<TastTokenString> Literal(TvxBaseSQLContext *AContext, const char *AText)
{
    return TvxOwned<TastTokenString>(TastTokenString::Create(AContext, QString::fromLatin1(AText)));
}

} // namespace

TEST(MYSQLProviderAnswers, VersionTextReadAndWritten)
{
    TvxMYSQLSyntaxProvider p;
    EXPECT_EQ(p.ServerVersionInt(), 80012);
    EXPECT_EQ(p.GetServerVersion(), QStringLiteral("8.0.12"));
    // Number is the major part followed by two digits each for minor and patch, with a single
    // digit padded on the right. So 5.7.2 gives 5, 70, 20, or 57020, the same as 5.7.20, while
    // 4.01 gives 4, 01, 00, or 40100, and 4.1 gives 41000. Back drops the padding again: 50010 is
    // written 5.0.1, a zero patch is left out, and a leading zero stays because 5.05.05 would
    // otherwise read as a different number. A leading v and a suffix such as -log are skipped on
    // reading.
    const struct
    {
        const char *Text;
        int Number;
        const char *Back;
    } cases[] = {
        {"8.0.12", 80012, "8.0.12"},     {"5.7.20", 57020, "5.7.2"},  {"5.7.2", 57020, "5.7.2"},
        {"5.5", 55000, "5.5"},           {"4.1", 41000, "4.1"},       {"4.01", 40100, "4.01"},
        {"5.0.10", 50010, "5.0.1"},      {"5.05.05", 50505, "5.05.05"}, {"10.4.12-MariaDB", 104012, "10.4.12"},
        {"8.0.12-log", 80012, "8.0.12"}, {"v10.11.6", 101160, "10.11.6"}, {"10.11.06", 101106, "10.11.06"},
    };
    for (const auto &c : cases) {
        p.SetServerVersion(QString::fromLatin1(c.Text));
        EXPECT_EQ(p.ServerVersionInt(), c.Number) << c.Text;
        EXPECT_EQ(p.GetServerVersion(), QString::fromLatin1(c.Back)) << c.Text;
        // Formatting and reading invert each other.
        TvxMYSQLSyntaxProvider copy;
        copy.Assign(&p);
        EXPECT_EQ(copy.ServerVersionInt(), c.Number) << c.Text;
    }
    // Sets a known version first, so that the check after each refused text can show that a failed
    // call leaves the old number, 55000, in place.
    p.SetServerVersion(QStringLiteral("5.5"));
    for (const char *bad : {"abc", ""}) {
        try {
            p.SetServerVersion(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const vxplatform::Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(bad) + QStringLiteral(" is invalid version value"));
        }
        EXPECT_EQ(p.ServerVersionInt(), 55000);
    }
}

TEST(MYSQLProviderAnswers, CapabilitiesFollowTheVersion)
{
    TvxMYSQLSyntaxProvider p;
    // Each threshold is tested from both sides, with the last number that refuses and the first
    // that accepts. The numbers use the padded form, so 40000 is 4.0 and 50010 is 5.0.1.
    p.SetServerVersionInt(39999);
    EXPECT_FALSE(p.IsSupportUnions());
    p.SetServerVersionInt(40000);
    EXPECT_TRUE(p.IsSupportUnions());
    EXPECT_TRUE(p.IsSupportSubQueryUnions());
    p.SetServerVersionInt(40100);
    // At 40100 the two derived table answers differ: the subquery form is already supported while
    // the general one starts at 40101. They must not be folded into one check.
    EXPECT_FALSE(p.IsSupportDerivedTables());
    EXPECT_TRUE(p.IsSupportSubQueryDerivedTables());
    p.SetServerVersionInt(40101);
    EXPECT_TRUE(p.IsSupportDerivedTables());
    p.SetServerVersionInt(50009);
    EXPECT_FALSE(p.IsSupportViews());
    p.SetServerVersionInt(50010);
    EXPECT_TRUE(p.IsSupportViews());
    p.SetServerVersionInt(79999);
    EXPECT_FALSE(p.IsSupportCTE());
    EXPECT_FALSE(p.IsSupportSubQueryCTE());
    p.SetServerVersionInt(80000);
    EXPECT_TRUE(p.IsSupportCTE());
    EXPECT_TRUE(p.IsSupportSubQueryCTE());
    EXPECT_TRUE(p.IsSupportNaturalJoin());
    EXPECT_FALSE(p.IsSupportSchemas());
    EXPECT_FALSE(p.IsSupportBracketsInUnions());
    // VARCHAR and int are given in different letter case. A type whose length the user chooses is
    // not fixed, and a plain integer type is.
    EXPECT_FALSE(p.IsFixedSizeType(QStringLiteral("VARCHAR")));
    EXPECT_TRUE(p.IsFixedSizeType(QStringLiteral("int")));
    EXPECT_EQ(p.ServerName(), QStringLiteral("MySQL"));
    EXPECT_EQ(p.QuoteBegin(), QStringLiteral("`"));
    EXPECT_EQ(p.QuoteEnd(), QStringLiteral("`"));
}

TEST(MYSQLProviderAnswers, VersionChangesNotifyOnlyWhenTheyChangeSomething)
{
    TvxMYSQLSyntaxProvider p;
    TChangeCounter counter;
    // A reference, so each check below reads the current count and not a copy taken here.
    int &changes = counter.Count;
    p.OnChangedEvent()->AddHandler(vxMethod<&TChangeCounter::Changed>(&counter));
    // 80012 is what a new provider already holds, so setting it again must not notify.
    p.SetServerVersionInt(80012);
    EXPECT_EQ(changes, 0);
    p.SetServerVersion(QStringLiteral("5.7"));
    EXPECT_EQ(changes, 1);
    // The quoting mode is not part of the version, and changing it leaves the count at 1.
    p.SetAnsiQuotes(true);
    EXPECT_EQ(changes, 1);
}

TEST(MYSQLProviderAnswers, ScannerFollowsQuotingAndEscapeModes)
{
    TvxMYSQLSyntaxProvider p;
    // Makes a new scanner on each call, because the class is chosen from the modes at creation.
    // The temporary lives to the end of the checking expression, which is long enough for the cast
    // result to be tested for null.
    auto scannerOf = [&p] { return p.CreateScanner(); };
    EXPECT_TRUE(dynamic_cast<MYSQLScanner *>(scannerOf().get()));
    // A dynamic_cast also succeeds for derived classes, so the check above does not by itself rule
    // out the ANSI scanner. This one does.
    EXPECT_FALSE(dynamic_cast<MYSQLANSIScanner *>(scannerOf().get()));
    p.SetAnsiQuotes(true);
    EXPECT_TRUE(dynamic_cast<MYSQLANSIScanner *>(scannerOf().get()));
    p.SetNoBackslashEscapes(true);
    EXPECT_TRUE(dynamic_cast<MYSQLANSINoEscapesScanner *>(scannerOf().get()));
    // Turning ANSI quotes off while escapes stay disabled reaches the fourth combination, which
    // shows that the two modes are independent.
    p.SetAnsiQuotes(false);
    EXPECT_TRUE(dynamic_cast<MYSQLNoEscapesScanner *>(scannerOf().get()));
    EXPECT_EQ(p.GetStringTokenIds(), std::vector<int>{mykString});
}

TEST(MYSQLProviderAnswers, StringValuesAreWrittenAsTheSessionReadsThem)
{
    TvxMYSQLSyntaxProvider p;
    EXPECT_EQ(p.QuoteStringValue(QStringLiteral("it's C:\\")), QStringLiteral("'it''s C:\\\\'"));
    p.SetNoBackslashEscapes(true);
    EXPECT_EQ(p.QuoteStringValue(QStringLiteral("it's C:\\")), QStringLiteral("'it''s C:\\'"));
}

TEST(MYSQLProviderAnswers, NameListsAndDialog)
{
    TvxMYSQLSyntaxProvider p;
    // One list is passed to every getter below, so each check describes its contents after the
    // latest call.
    QStringList names;
    p.GetStarAggregateNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Count")});
    p.GetPrefixed1ParamAggregateNames(names);
    EXPECT_EQ(names.last(), QStringLiteral("Group_Concat"));
    p.Get1ParamAggregateNames(names);
    EXPECT_EQ(names.size(), 10);
    p.GetBuiltinFunctionNames(names);
    EXPECT_EQ(names.size(), 160);
    EXPECT_TRUE(names.contains(QStringLiteral("SubStr")));
    // The joined text has to match exactly, which shows that this call replaces the 160 function
    // names left in the list instead of adding to them.
    p.GetComparisonOperators(names);
    EXPECT_EQ(names.join(QLatin1Char(' ')), QStringLiteral("= <=> < <= > >= <> !="));
    QObject other;
    // Qt treats a null and an empty QString as equal, so either one passes as the answer for an
    // object that has no dialog here.
    EXPECT_EQ(p.GetEditPropsFormClass(&other), QString());
    // The resource holds one keyword per line with CRLF between them. Splitting keeps empty parts,
    // so a line break after the last keyword would add an empty entry and upset both the count and
    // the last-item check.
    const QStringList keywords =
        QString::fromUtf8(vxplatform::LoadResource(QStringLiteral("KEYWORDS"), QStringLiteral("MYSQLSYNTAXPROVIDER_KEYWORDS")))
            .split(QStringLiteral("\r\n"));
    EXPECT_EQ(keywords.size(), 321);
    EXPECT_EQ(keywords.first(), QStringLiteral("avg"));
    EXPECT_EQ(keywords.last(), QStringLiteral("timezone_minute"));
}

TEST(MYSQLProviderAnswers, IsRegisteredLast)
{
    // Registration happens in this call, so it has to come before the registry is read.
    StartupSyntaxCore();
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    // Stops the test on an empty registry, where Count() - 1 below would be the index -1.
    ASSERT_GT(registry->Count(), 0);
    EXPECT_EQ(QString::fromLatin1(registry->Items(registry->Count() - 1)->className()),
              QStringLiteral("TvxMYSQLSyntaxProvider"));
}

TEST_F(MYSQLProvider, QueryLimitsAreRead)
{
    // In the comma form the offset comes first, so limit 5, 10 gives count 10 and offset 5. For
    // the union the LIMIT does not count as the limit of a simple select, and the answer is false
    // with both texts empty.
    const struct
    {
        const char *Text;
        bool Found;
        const char *Count;
        const char *Offset;
    } cases[] = {
        {"select a from t limit 10", true, "10", ""},
        {"select a from t limit 10 offset 20", true, "10", "20"},
        {"select a from t limit 5, 10", true, "10", "5"},
        {"select a from t", false, "", ""},
        {"select a from t union select b from u limit 3", false, "", ""},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        // Both start as x so that an output left untouched is noticed. The call must clear them
        // even when it returns false.
        QString offset = QStringLiteral("x"), count = QStringLiteral("x");
        EXPECT_EQ(Provider->GetQueryLimits(st.get(), offset, count), c.Found) << c.Text;
        EXPECT_EQ(count, QString::fromLatin1(c.Count)) << c.Text;
        EXPECT_EQ(offset, QString::fromLatin1(c.Offset)) << c.Text;
    }
}

TEST_F(MYSQLProvider, TransformQueryLimitsMakesAPagedCopy)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t order by a limit 5, 6"));
    ASSERT_TRUE(st);
    const QString original = Sql(st.get());
    // The source already has limit 5, 6, and each result replaces it whole. No offset means LIMIT
    // 10 alone, and no count removes the LIMIT even when an offset of 20 is given.
    const struct
    {
        const char *Offset;
        const char *Count;
        const char *Result;
    } cases[] = {
        {"20", "10", "SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 20"},
        {"", "10", "SELECT a FROM t ORDER BY a LIMIT 10"},
        {"20", "", "SELECT a FROM t ORDER BY a"},
    };
    for (const auto &c : cases) {
        // The caller owns the returned copy, so it is put into a unique_ptr at once.
        std::unique_ptr<TSQLSubSelectStatement> copy(
            Provider->TransformQueryLimits(st.get(), QString::fromLatin1(c.Offset), QString::fromLatin1(c.Count)));
        ASSERT_TRUE(copy);
        EXPECT_EQ(Sql(copy.get()), QString::fromLatin1(c.Result));
    }
    // The three transformations above must have worked on copies and left the parsed statement as
    // it was.
    EXPECT_EQ(Sql(st.get()), original);
    // The count text is checked and not simply pasted into the query. Trailing SQL, a subquery, a
    // sign, a fraction and a bare name each throw EvxSQLError.
    for (const char *bad : {"1; drop table t", "(select 1)", "-1", "1.5", "abc"})
        EXPECT_THROW(Provider->TransformQueryLimits(st.get(), QString(), QString::fromLatin1(bad)), EvxSQLError)
            << bad;
    auto unionQuery = Parse<TSQLSelectStatement>(QStringLiteral("select a from t union select b from u"));
    // A union and a null statement give nullptr and no exception, so callers have to test the
    // result before using it.
    EXPECT_EQ(Provider->TransformQueryLimits(unionQuery.get(), QString(), QStringLiteral("1")), nullptr);
    EXPECT_EQ(Provider->TransformQueryLimits(nullptr, QString(), QStringLiteral("1")), nullptr);
}

TEST_F(MYSQLProvider, DateLiteralsAreStrToDateCalls)
{
    // A time of exactly midnight is left out, so this value is written with the date-only format.
    // A QDateTime at 00:00 therefore prints like a plain date.
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2024, 1, 31), QTime(0, 0))),
              QStringLiteral("str_to_date('2024-01-31', '%Y-%m-%d')"));
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2024, 1, 31), QTime(13, 45, 10))),
              QStringLiteral("str_to_date('2024-01-31 13:45:10', '%Y-%m-%d %H:%i:%s')"));
    EXPECT_EQ(Provider->GetTimeString(QTime(13, 45, 10)), QStringLiteral("str_to_date('13:45:10', '%H:%i:%s')"));
    // GetDate reads back the form that GetDateTimeString writes, and brackets around the call make
    // no difference.
    for (const char *text : {"str_to_date('2024-01-31', '%Y-%m-%d')", "(str_to_date('2024-01-31', '%Y-%m-%d'))"}) {
        auto e = Expr(QString::fromLatin1(text));
        ASSERT_TRUE(e);
        EXPECT_EQ(Provider->GetDate(e.get()), QStringLiteral("2024-01-31")) << text;
    }
    auto cast = Expr(QStringLiteral("cast('2024-01-31' as date)"));
    ASSERT_TRUE(cast);
    // An expression in another form gets the base class answer. The qualified name bypasses the
    // virtual call, so this compares the override with the base version on the same node.
    EXPECT_EQ(Provider->GetDate(cast.get()), Provider->TvxBaseSyntaxProvider::GetDate(cast.get()));
}

TEST_F(MYSQLProvider, ExtendersPrintInMySQLOrder)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a, b from t group by a, b order by a"));
    ASSERT_TRUE(st);
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    ASSERT_TRUE(q);
    // The extender carries the MySQL-only parts of a select: options, INTO OUTFILE, LIMIT and the
    // lock. It belongs to the node q, so e stays usable as long as st holds this tree.
    TMYSQLSubQuerySelectExpressionExtender *e = MySQLSelectExtender(q);
    ASSERT_TRUE(e);
    // Options in bit order, whatever the order of setting.
    e->SetOption(myopSQLNoCache, true);
    e->SetOption(myopHighPriority, true);
    // INTO OUTFILE with LINES only: no FIELDS keyword.
    TvxOwned<TMYSQLSelectIntoOutfile> out(TMYSQLSelectIntoOutfile::Create(Ctx()));
    out->FileName.Set(Literal(Ctx(), "'f'"));
    out->LinesTerminatedBy.Set(Literal(Ctx(), "'\\n'"));
    out->FieldsEnclosedByOptionally = true; // without ENCLOSED BY it writes nothing
    // The move hands the node over to the tree. The local variable must not be used after this,
    // which is why the second variant below builds a new one.
    e->IntoFile.Set(std::move(out));
    TvxOwned<TSQLLimit> limit(TSQLLimit::Create(Ctx()));
    // Expr returns a smart pointer of another kind, so the node is released from it and wrapped
    // again as a TSQLExpressionItem for the Limit slot.
    limit->Limit.Set(TvxOwned<TSQLExpressionItem>(Expr(QStringLiteral("10")).release()));
    e->Limit.Set(std::move(limit));
    e->Lock = mylmForUpdate;
    MySQLGroupByExtender(q->GroupBy.get())->WithRollup = true;
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT HIGH_PRIORITY SQL_NO_CACHE a, b INTO OUTFILE 'f' LINES TERMINATED "
                                            "BY '\\n' FROM t GROUP BY a, b WITH ROLLUP ORDER BY a LIMIT 10 FOR UPDATE"));
    // A copy keeps every part.
    std::unique_ptr<TSQLSelectStatement> copy(st->Clone(Ctx()));
    EXPECT_EQ(Sql(copy.get()), Sql(st.get()));

    TvxOwned<TMYSQLSelectIntoOutfile> enclosed(TMYSQLSelectIntoOutfile::Create(Ctx()));
    enclosed->FileName.Set(Literal(Ctx(), "'g'"));
    enclosed->FieldsEnclosedBy.Set(Literal(Ctx(), "'\"'"));
    enclosed->FieldsEnclosedByOptionally = true;
    // Replaces the earlier INTO target as a whole, so its LINES clause is gone from the next
    // print. With ENCLOSED BY present, both the FIELDS keyword and OPTIONALLY are written.
    e->IntoFile.Set(std::move(enclosed));
    e->Lock = mylmLockInShare;
    // Clears all option bits at once. ROLLUP and LIMIT are not touched and therefore show up again
    // in the expected text.
    e->Options = 0;
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a, b INTO OUTFILE 'g' FIELDS OPTIONALLY ENCLOSED BY '\"' FROM t "
                                            "GROUP BY a, b WITH ROLLUP ORDER BY a LIMIT 10 LOCK IN SHARE MODE"));

    auto s = Expr(QStringLiteral("'abc'"));
    ASSERT_TRUE(s);
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(s.get());
    ASSERT_TRUE(constant && constant->Count() == 1);
    TMYSQLastTokenStringExtender *se = MySQLStringExtender(constant->Items(0));
    ASSERT_TRUE(se);
    se->Collation.Set(TvxOwned<TastTokenIdentifier>(TastTokenIdentifier::Create(Ctx(), QStringLiteral("latin1_bin"))));
    EXPECT_EQ(Sql(s.get()), QStringLiteral("'abc' COLLATE latin1_bin"));
    // Set after the collation but printed before the literal, since the position comes from the
    // printer and not from the order of assignment. The introducer is stored with its leading
    // underscore and follows directly with no space before the quote.
    se->Charset.Set(TvxOwned<TastTokenIdentifier>(TastTokenIdentifier::Create(Ctx(), QStringLiteral("_utf8"))));
    EXPECT_EQ(Sql(s.get()), QStringLiteral("_utf8'abc' COLLATE latin1_bin"));
}

TEST_F(MYSQLProvider, TreesOfTheGrammar)
{
    // ORDER BY on the statement unless a LIMIT follows it in the block.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t order by a"));
    ASSERT_TRUE(st);
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    ASSERT_TRUE(q);
    EXPECT_TRUE(st->OrderBy || q->OrderBy);
    st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t order by a limit 5"));
    // Assigning a new tree to st destroyed the old one together with the node q pointed to, so q
    // has to be fetched again after every parse.
    q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    EXPECT_FALSE(st->OrderBy);
    EXPECT_TRUE(q->OrderBy);
    ASSERT_TRUE(MySQLSelectExtender(q)->Limit);

    // LIMIT forms.
    st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t limit 5, 10"));
    auto *offsetLimit = dynamic_cast<TSQLOffsetLimit *>(MySQLSelectExtender(st->Items(0))->Limit.get());
    ASSERT_TRUE(offsetLimit);
    // The comma form must not yield the class used for the OFFSET keyword. The check keeps the two
    // spellings apart in the tree, although both store the offset in a member named Offset.
    EXPECT_FALSE(dynamic_cast<TSQLLimitOffset *>(offsetLimit));
    EXPECT_EQ(Sql(offsetLimit->Offset.get()), QStringLiteral("5"));
    st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t limit 10 offset 5"));
    auto *limitOffset = dynamic_cast<TSQLLimitOffset *>(MySQLSelectExtender(st->Items(0))->Limit.get());
    ASSERT_TRUE(limitOffset);
    EXPECT_EQ(Sql(limitOffset->Offset.get()), QStringLiteral("5"));

    // WITH ROLLUP keeps the grouping type.
    st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t group by a, b with rollup"));
    q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    ASSERT_TRUE(q->GroupBy);
    EXPECT_EQ(q->GroupBy->Count(), 2);
    EXPECT_TRUE(MySQLGroupByExtender(q->GroupBy.get())->WithRollup);
    // The trailing WITH ROLLUP is recorded only as a flag on the extender, so code that looks at
    // GroupByType alone will not see it.
    EXPECT_EQ(q->GroupBy->GroupByType, gbtNone);

    // FROM a JOIN b JOIN c ON x: b and c grouped, joined to a on x.
    st = Parse<TSQLSelectStatement>(QStringLiteral("select * from a join b join c on x"));
    q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    ASSERT_EQ(q->From->Count(), 2);
    auto *group = dynamic_cast<TSQLFromGroup *>(q->From->Items(1));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Count(), 2);
    auto *inner = dynamic_cast<TSQLJoinKindInner *>(group->JoinKind.get());
    ASSERT_TRUE(inner);
    // The flag tells whether the word INNER was written. A plain JOIN with a condition is still an
    // inner join, but with the flag false.
    EXPECT_FALSE(inner->Inner);
    EXPECT_TRUE(group->JoinOn);
    // The join of b and c has no condition of its own, so it is kept as a cross join, and the
    // single ON goes to the group.
    EXPECT_TRUE(dynamic_cast<TSQLJoinKindCross *>(dynamic_cast<TSQLFromSource *>(group->Items(1))->JoinKind.get()));

    // Options: a word written twice sets its bit once.
    st = Parse<TSQLSelectStatement>(QStringLiteral("select sql_cache sql_no_cache sql_cache a"));
    EXPECT_EQ(MySQLSelectExtender(st->Items(0))->Options,
              MySQLOptionBit(myopSQLCache) | MySQLOptionBit(myopSQLNoCache));

    // An introducer and COLLATE on a string.
    auto e = Expr(QStringLiteral("_utf8'abc' collate utf8_bin"));
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(e.get());
    ASSERT_TRUE(constant);
    TMYSQLastTokenStringExtender *se = MySQLStringExtender(constant->Items(0));
    ASSERT_TRUE(se && se->Charset && se->Collation);
    EXPECT_EQ(se->Charset->Token(), QStringLiteral("_utf8"));
    EXPECT_EQ(se->Collation->Token(), QStringLiteral("utf8_bin"));
}

TEST_F(MYSQLProvider, WithIsRefusedBelowItsServerVersion)
{
    const QString text = QStringLiteral("with c as (select 1) select * from c");
    EXPECT_NO_THROW(ParseAny(text));
    // The version is changed on the provider already in use, and the next parse follows it. 79999
    // and 80000 are the two sides of the same threshold that IsSupportCTE uses.
    Provider->SetServerVersionInt(79999);
    EXPECT_THROW(ParseAny(text), EvxSQLError);
    // The outer query has no WITH here, so this covers the separate case of a WITH inside a
    // derived table.
    EXPECT_THROW(ParseAny(QStringLiteral("select * from (with c as (select 1) select * from c) d")), EvxSQLError);
    Provider->SetServerVersionInt(80000);
    EXPECT_NO_THROW(ParseAny(text));
}

TEST_F(MYSQLProvider, DenyIntoClauseRefusesIntoTargets)
{
    const QString text = QStringLiteral("select a into outfile 'f' from t");
    // The same text parses before the flag is set, so the later error comes from the flag and not
    // from the syntax.
    EXPECT_NO_THROW(ParseAny(text));
    Provider->SetDenyIntoClause(true);
    EXPECT_THROW(ParseAny(text), EvxSQLError);
}

TEST_F(MYSQLProvider, IntroducersStayBareWhenEveryNameIsQuoted)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select b _utf8'x', _latin1'y' collate latin1_bin from t"));
    ASSERT_TRUE(st);
    TSQLBuilderFast quoted;
    quoted.SetQuoteIdentifiers(icAll);
    const QString text = st->SimpleSQL(&quoted);
    // Names and the collation get backquotes, but _utf8 and _latin1 must stay bare. In backquotes
    // an introducer would be an ordinary identifier and no longer give the character set of the
    // string after it.
    EXPECT_EQ(text, QStringLiteral("Select `b` _utf8'x', _latin1'y' Collate `latin1_bin` From `t`"));
    auto again = Parse<TSQLSelectStatement>(text);
    ASSERT_TRUE(again) << text.toStdString();
    // Both trees are printed by the same helper, since the quoted text differs from it in letter
    // case and backquotes even when the trees agree.
    EXPECT_EQ(Sql(again.get()), Sql(st.get()));
}

TEST_F(MYSQLProvider, PrintedValuesReadBackAsOneLiteral)
{
    // A value that ends in a backslash, written for the session and read back.
    for (bool noEscapes : {false, true}) {
        // The mode has to be set before both printing and parsing, because the two must agree on
        // what a backslash means.
        Provider->SetNoBackslashEscapes(noEscapes);
        TvxOwned<TSQLExpressionConstant> c(TSQLExpressionConstant::Create(Ctx()));
        c->StringLiteral(QStringLiteral("C:\\dir\\"));
        const QString text = QStringLiteral("a in (") + Sql(c.get()) + QStringLiteral(", 'x')");
        auto e = Expr(text);
        ASSERT_TRUE(e) << text.toStdString();
        auto *in = dynamic_cast<TSQLExpressionInSet *>(e.get());
        ASSERT_TRUE(in) << text.toStdString();
        EXPECT_EQ(in->SetItems->Count(), 2) << text.toStdString();
    }
}

TEST_F(MYSQLProvider, DeepBracketsGiveTheTooComplexError)
{
    // Nests 3000 brackets around a single value. The parser has to stop with an ordinary
    // EvxSQLError before the recursion uses up the stack, and an exception of another type is not
    // caught below and fails the test.
    const QString text = QStringLiteral("select ") + QString(3000, QLatin1Char('(')) + QStringLiteral("1") +
                         QString(3000, QLatin1Char(')'));
    try {
        ParseAny(text);
        ADD_FAILURE() << "parsed";
    } catch (const EvxSQLError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("complex"), Qt::CaseInsensitive)) << e.Message().toStdString();
    }
}
