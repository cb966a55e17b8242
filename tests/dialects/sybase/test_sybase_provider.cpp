// Sybase provider and trees: the two products and what follows from them
// (parser version, CTEs, set operators, case of names), the trees of the
// dialect's own forms, row limits (FIRST, TOP ... START AT), the resources,
// and detection and field loading answered with canned rows (no Sybase server
// runs here).
#include <map>

#include "SybaseTree.h"
#include "core/vxProviderRegistries.h"
#include "dialects/sybase/SybaseScan.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/vxStartup.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/DataSet.h"
#include "platform/Resources.h"

using namespace sybase_test;
using namespace vxplatform;

namespace {

// Trees parsed into a local `unique_ptr` die with that variable, while those passed through `Keep`
// live until `TearDown`. A test that switches `Provider` to Enterprise keeps that product for its
// later parses, since `Parse` and `ParseAny` take no version and `ParseAt` sets one.
class SybaseProviderTest : public SybaseTreeTest
{
protected:
    // Keeps a parsed node for the rest of the test.
    TastNode *Keep(std::unique_ptr<TastNode> ANode)
    {
        Kept.push_back(std::move(ANode));
        return Kept.back().get();
    }
    // Owns the nodes through pointers, so growth of the vector moves the pointers and not the
    // nodes. Addresses returned by `Keep` stay valid.
    std::vector<std::unique_ptr<TastNode>> Kept;
    void TearDown() override
    {
        // The nodes go before the base `TearDown` runs, so no node destructor runs after whatever
        // the base class releases.
        Kept.clear();
        SybaseTreeTest::TearDown();
    }

    // Parses the text, has the provider rewrite its row limits and prints the new statement. An
    // empty offset or count means that limit is not asked for. A parse that gives nothing returns
    // an empty string, which then fails the caller's comparison.
    QString Limited(const QString &AText, const QString &AOffset, const QString &ACount)
    {
        auto st = Parse<TSQLSelectStatement>(AText);
        if (!st)
            return QString();
        // The caller owns the returned statement. `st` is declared earlier and so outlives it,
        // which keeps the source tree alive until the result has been printed and freed.
        std::unique_ptr<TSQLSubSelectStatement> result(Provider->TransformQueryLimits(st.get(), AOffset, ACount));
        return Sql(result.get());
    }
    // Looks at the first item of the statement alone, so in a union it sees the prefix of the
    // first select. The pointer belongs to the statement's tree and must not be used after that
    // statement is freed or reassigned. Null means the select has no extender or no prefix.
    TSQLSubQueryTopPart *TopOf(TSQLSelectStatement *AStatement)
    {
        auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
        auto *ext = SybaseSelectExtender(q);
        return ext ? ext->Top.get() : nullptr;
    }
};

} // namespace

// No product is set here, so these are the answers of an untouched provider. Code that relies on
// SQL Anywhere being the default depends on them.
TEST_F(SybaseProviderTest, AnywhereIsTheDefault)
{
    EXPECT_EQ(Provider->ServerVersion(), svSybaseASA);
    EXPECT_TRUE(Provider->DetectServerVersion());
    EXPECT_TRUE(Provider->IsSupportCTE());
    EXPECT_EQ(Provider->IdentCaseSens(), icsNonSensitive);
    QStringList ops;
    Provider->GetUnionOperatorsList(ops);
    EXPECT_EQ(ops.join(QLatin1Char(',')), QStringLiteral("Union,Union All,Except,Intersect"));
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("Sybase ASA/ASE"));
    EXPECT_EQ(Provider->QueryToLoadFieldsTemplate(), QStringLiteral("select top 1 {0} from {1} a"));
    EXPECT_EQ(Provider->DefaultSchema(), QStringLiteral("dbo"));
    EXPECT_TRUE(Provider->IsSupportTransactSQLJoins());
    EXPECT_TRUE(Provider->IsInnerKeywordInLinksMandatory());
    EXPECT_FALSE(Provider->IsSupportCrossApply());
    EXPECT_FALSE(Provider->IsSupportLimitOffset());
    // A count can be limited although LIMIT ... OFFSET is not supported: the provider writes the
    // count as a TOP prefix, as the `TransformQueryLimits` test shows.
    EXPECT_TRUE(Provider->IsSupportLimitCount());
    EXPECT_FALSE(Provider->GetUseObjectNamesAsDefaultAliases());
    EXPECT_EQ(Provider->GetStringTokenIds(), std::vector<int>{int(stkString)});
    EXPECT_FALSE(Provider->IsFixedSizeType(QStringLiteral("NVarChar")));
    EXPECT_TRUE(Provider->IsFixedSizeType(QStringLiteral("int")));
}

TEST_F(SybaseProviderTest, EnterpriseChangesTheAnswersButNotDetection)
{
    Provider->SetServerVersion(svSybaseASE);
    EXPECT_TRUE(Provider->DetectServerVersion()) << "setting the product leaves detection as it was";
    EXPECT_FALSE(Provider->IsSupportCTE());
    Provider->SetIdentCaseSens(icsNonSensitive);
    EXPECT_EQ(Provider->IdentCaseSens(), icsSensitiveUpperCase) << "the product decides, whatever was set";
    QStringList ops;
    Provider->GetUnionOperatorsList(ops);
    EXPECT_EQ(ops.join(QLatin1Char(',')), QStringLiteral("Union,Union All"));

    // Enterprise is not the default product, so an `Assign` that left the product out would be
    // noticed here.
    TvxSybaseSyntaxProvider copy;
    copy.Assign(Provider.get());
    EXPECT_EQ(copy.ServerVersion(), svSybaseASE);
}

// `Outcome` sets the product before each parse and turns an `EvxSQLError` into text, so the checks
// do not depend on their order. Where a quoted word is looked for, the message must name the token
// that the product refuses.
TEST_F(SybaseProviderTest, VersionGatesTheGrammar)
{
    const QString except = QStringLiteral("select a from t except select a from u");
    EXPECT_EQ(Outcome(svSybaseASA, except), QStringLiteral("SELECT a FROM t EXCEPT SELECT a FROM u"));
    EXPECT_TRUE(Outcome(svSybaseASE, except).contains(QStringLiteral("\"except\"")))
        << Outcome(svSybaseASE, except).toStdString();
    EXPECT_TRUE(Outcome(svSybaseASE, QStringLiteral("select a from t intersect select a from u"))
                    .startsWith(QStringLiteral("error")));
    EXPECT_TRUE(
        Outcome(svSybaseASE, QStringLiteral("select a from t where a is true")).contains(QStringLiteral("\"true\"")));
    // The counterpart of the check above: IS NULL still parses on Enterprise, so it is TRUE that
    // is refused there and not IS.
    EXPECT_FALSE(
        Outcome(svSybaseASE, QStringLiteral("select a from t where a is null")).startsWith(QStringLiteral("error")));
    // UNION ALL stays available on both products, in line with the operator list Enterprise gives.
    EXPECT_FALSE(Outcome(svSybaseASE, QStringLiteral("select a from t union all select b from u"))
                     .startsWith(QStringLiteral("error")));
}

TEST_F(SybaseProviderTest, PlainNamesAreCaseSensitiveOnEnterprise)
{
    for (auto version : {svSybaseASA, svSybaseASE}) {
        auto id = As<TastTokenIdentifier>(Keep(ParseAt(version, QStringLiteral("Orders"), TvxParseEntry::Identifier)));
        ASSERT_TRUE(id);
        // A plain name takes its case rule from the product: `Orders` is case-sensitive on
        // Enterprise and not on SQL Anywhere.
        EXPECT_EQ(id->CaseSensitive(), version == svSybaseASE);
        // Quoting with brackets or double quotes makes the name case-sensitive on both products.
        // `Token()` gives the name without its quotes, so both spellings yield `Orders`.
        for (const char *quoted : {"[Orders]", "\"Orders\""}) {
            auto q =
                As<TastTokenIdentifier>(Keep(ParseAt(version, QString::fromLatin1(quoted), TvxParseEntry::Identifier)));
            ASSERT_TRUE(q);
            EXPECT_TRUE(q->CaseSensitive()) << quoted;
            EXPECT_EQ(q->Token(), QStringLiteral("Orders"));
        }
    }
}

TEST_F(SybaseProviderTest, TopAndFirstGoToTheExtender)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select top 10 start at 5 a from t"));
    ASSERT_TRUE(st);
    auto *top = dynamic_cast<TSQLSubQueryTopRows *>(TopOf(st.get()));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Sql(top->Count.get()), QStringLiteral("10"));
    EXPECT_EQ(Sql(top->Start.get()), QStringLiteral("5"));

    // Assigning the new statement frees the first tree, so `top` must not be used from here on.
    st = Parse<TSQLSelectStatement>(QStringLiteral("select first a from t"));
    ASSERT_TRUE(st);
    auto *first = dynamic_cast<TSQLSubQueryFirstSkipClause *>(TopOf(st.get()));
    ASSERT_NE(first, nullptr);
    // FIRST without a number leaves both fields null, so code that reads `Count` has to allow for
    // that. The count of 1 is supplied by `GetQueryLimits`.
    EXPECT_FALSE(first->Count);
    EXPECT_FALSE(first->Skip);
}

// The count after TOP and the row after START AT are whole expressions, but
// where a sign or a bracket may also start the first select item, the
// shorter count wins.
TEST_F(SybaseProviderTest, TopCountTrees)
{
    // In `top 1 - 1 a` the count is 1 and `- 1 a` becomes the first select item. In `start at 5 +
    // 1 a, b` the start is 5, leaving the items `+ 1 a` and `b`, hence 2. A `*` cannot be split
    // off this way, so `2 * 3` and `5 * 2` are taken whole. In `avg (x)` the bracket starts the
    // item, so `avg` alone is the count.
    const struct
    {
        const char *Text;
        const char *Count;
        const char *Start;
        int Items;
    } cases[] = {
        {"select top 1 - 1 a from t", "1", "", 1},
        {"select top (1 - 1) a from t", "(1 - 1)", "", 1},
        {"select top a ^ b | c || d e from t", "a ^ b | c || d", "", 1},
        {"select top avg (x) from t", "avg", "", 1},
        {"select top avg(x) y from t", "avg", "", 1},
        {"select top 2 * 3 a from t", "2 * 3", "", 1},
        {"select top 10 start at 5 + 1 a, b from t", "10", "5", 2},
        {"select top 10 start at 5 * 2 a from t", "10", "5 * 2", 1},
        {"select top case when a = 1 then 2 end b from t", "CASE WHEN a = 1 THEN 2 END", "", 1},
        {"select top 5 x = 1 from t", "5", "", 1},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        auto *top = dynamic_cast<TSQLSubQueryTopRows *>(TopOf(st.get()));
        ASSERT_NE(top, nullptr) << c.Text;
        EXPECT_EQ(Sql(top->Count.get()), QString::fromLatin1(c.Count)) << c.Text;
        // An empty expected text stands for a missing START AT. Qt treats a null and an empty
        // `QString` as equal, so the null string used for an absent node matches it.
        EXPECT_EQ(top->Start ? Sql(top->Start.get()) : QString(), QString::fromLatin1(c.Start)) << c.Text;
        auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
        ASSERT_NE(q, nullptr) << c.Text;
        // The item count shows that what was left out of the TOP count went into the select list
        // and was not lost.
        EXPECT_EQ(q->SelectItems->Count(), c.Items) << c.Text;
    }
}

TEST_F(SybaseProviderTest, JoinTrees)
{
    // LEFT is read as the join, not as a's alias.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select * from a LEFT JOIN b ON a.x = b.x"));
    ASSERT_TRUE(st);
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    ASSERT_TRUE(q && q->From);
    // The tables of a join are siblings in the FROM list, and the kind of join is stored on the
    // right-hand one. `a LEFT JOIN b` therefore gives two items, with the kind on item 1.
    ASSERT_EQ(q->From->Count(), 2);
    EXPECT_FALSE(q->From->Items(0)->Alias);
    EXPECT_NE(dynamic_cast<TSQLJoinKindLeft *>(q->From->Items(1)->JoinKind.get()), nullptr);

    // JOIN without ON is a comma; with ON an inner join.
    st = Parse<TSQLSelectStatement>(QStringLiteral("select * from a join b"));
    ASSERT_TRUE(st);
    q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    ASSERT_EQ(q->From->Count(), 2);
    // A null `JoinKind` is how the tree represents a comma.
    EXPECT_FALSE(q->From->Items(1)->JoinKind);
    st = Parse<TSQLSelectStatement>(QStringLiteral("select * from a join b on a.x = b.x"));
    ASSERT_TRUE(st);
    q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    ASSERT_EQ(q->From->Count(), 2);
    EXPECT_NE(dynamic_cast<TSQLJoinKindInner *>(q->From->Items(1)->JoinKind.get()), nullptr);

    // A JOIN without ON between a join and its ON: a comma inside the group
    // the ON belongs to.
    st = Parse<TSQLSelectStatement>(QStringLiteral("select * from a join b join c on x = y"));
    ASSERT_TRUE(st);
    q = dynamic_cast<TSQLSubQuerySelectExpression *>(st->Items(0));
    // The list holds `a` and one group, and the group holds `b` and `c`. The single ON is stored
    // on the group, so it joins `a` to the pair, while `b` and `c` have only a comma between them.
    ASSERT_EQ(q->From->Count(), 2);
    auto *group = dynamic_cast<TSQLFromGroup *>(q->From->Items(1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Count(), 2);
    EXPECT_FALSE(group->Items(1)->JoinKind);
    EXPECT_TRUE(group->JoinOn);
}

TEST_F(SybaseProviderTest, ExpressionTrees)
{
    auto e = Parse<TSQLExpressionItem>(QStringLiteral("1 + 2 * 3"), TvxParseEntry::Expression);
    auto *plus = dynamic_cast<TSQLExpressionOperatorBinary *>(e.get());
    ASSERT_NE(plus, nullptr);
    // The right operand is itself binary, which gives 1 + (2 * 3). Grouping from the left would
    // leave the plain number 3 there.
    EXPECT_NE(dynamic_cast<TSQLExpressionOperatorBinary *>(plus->RExpression.get()), nullptr);

    // The space decides the meaning: `~` is a name character to the scanner, so `~ a` is a prefix
    // operator on `a`, while `~a` on the next check is a single column name.
    EXPECT_NE(As<TSQLExpressionOperatorPrefix>(Keep(ParseAny(QStringLiteral("~ a"), TvxParseEntry::Expression))),
              nullptr);
    EXPECT_NE(As<TSQLExpressionColumn>(Keep(ParseAny(QStringLiteral("~a"), TvxParseEntry::Expression))), nullptr);
    // The space matters here too. `@@` standing alone is a keyword and leads to a variable, while
    // `@@version` is scanned as one parameter token, split into the symbol `@` and the name
    // `@version`.
    EXPECT_NE(As<TSQLExpressionVariable>(Keep(ParseAny(QStringLiteral("@@ version"), TvxParseEntry::Expression))),
              nullptr);
    auto param = As<TSQLExpressionParameter>(Keep(ParseAny(QStringLiteral("@@version"), TvxParseEntry::Expression)));
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->Symbol->Token(), QStringLiteral("@"));
    EXPECT_EQ(param->Name->Token(), QStringLiteral("@version"));
    EXPECT_NE(As<TSQLExpressionIfExpression>(
                  Keep(ParseAny(QStringLiteral("if a = 1 then 2 else 3 endif"), TvxParseEntry::Expression))),
              nullptr);
    // `char` without a length is read as a user type, and only the form with a length, `char(10)`,
    // gives a standard type. Code that inspects cast targets has to handle both classes.
    auto cast = As<TSQLExpressionCast>(Keep(ParseAny(QStringLiteral("cast(x as char)"), TvxParseEntry::Expression)));
    ASSERT_NE(cast, nullptr);
    EXPECT_NE(dynamic_cast<TSQLTypeUser *>(cast->CastToType.get()), nullptr);
    cast = As<TSQLExpressionCast>(Keep(ParseAny(QStringLiteral("cast(x as char(10))"), TvxParseEntry::Expression)));
    ASSERT_NE(cast, nullptr);
    EXPECT_NE(dynamic_cast<TSQLTypeStandard *>(cast->CastToType.get()), nullptr);
}

// Reading back reports a count and no offset: START AT 10 is not returned. A TOP in the first
// select of a union limits that select and not the whole result, so it counts as no limit found.
TEST_F(SybaseProviderTest, QueryLimitsAreReadBack)
{
    const struct
    {
        const char *Text;
        bool Found;
        const char *Count;
    } cases[] = {
        {"select top 5 start at 10 a from t", true, "5"},
        {"select first a from t", true, "1"},
        {"select a from t", false, ""},
        {"select top 1 a from t union select b from u", false, ""},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        // The offset starts as a non-empty text, so the check below proves that the call clears
        // it, also when it returns false.
        QString offset = QStringLiteral("x"), count;
        EXPECT_EQ(Provider->GetQueryLimits(st.get(), offset, count), c.Found) << c.Text;
        EXPECT_TRUE(offset.isEmpty()) << c.Text;
        EXPECT_EQ(count, QString::fromLatin1(c.Count)) << c.Text;
    }
}

// The prefix already in the query is replaced and not combined: FIRST becomes TOP 20, and TOP 5
// START AT 2 becomes TOP 20 with the start dropped.
TEST_F(SybaseProviderTest, TransformQueryLimitsPutsTopOnOneSelect)
{
    EXPECT_EQ(Limited(QStringLiteral("select first a from t order by a"), QString(), QStringLiteral("20")),
              QStringLiteral("SELECT TOP 20 a FROM t ORDER BY a"));
    EXPECT_EQ(Limited(QStringLiteral("select top 5 start at 2 a from t"), QString(), QStringLiteral("20")),
              QStringLiteral("SELECT TOP 20 a FROM t"));
    EXPECT_EQ(Limited(QStringLiteral("select top 5 a from t"), QStringLiteral("10"), QString()),
              QStringLiteral("SELECT a FROM t"))
        << "an offset alone only removes the prefix";
    // A union has no single select that could carry the limit, so the result is an outer select
    // with TOP 3 around it. Only the start and the presence of UNION are checked, which leaves the
    // exact form of the wrapper open.
    const QString wrapped =
        Limited(QStringLiteral("select a from t union select a from u"), QString(), QStringLiteral("3"));
    EXPECT_TRUE(wrapped.startsWith(QStringLiteral("SELECT TOP 3 "))) << wrapped.toStdString();
    EXPECT_TRUE(wrapped.contains(QStringLiteral("UNION"))) << wrapped.toStdString();
    // The count comes in as text that ends up in the statement, so these values must throw and not
    // be printed. Even `(5)` is refused, although the grammar accepts a bracketed count after TOP.
    for (const char *bad : {"1; drop table t", "x", "-1", "(5)"})
        EXPECT_THROW(Limited(QStringLiteral("select a from t"), QString(), QString::fromLatin1(bad)), EvxSQLError)
            << bad;
    EXPECT_EQ(Provider->TransformQueryLimits(nullptr, QString(), QStringLiteral("1")), nullptr);
}

TEST(SybaseRegistry, DetectionOrderPlacesTheDialectAfterFirebirdAndBeforeMySQL)
{
    StartupSyntaxCore();
    QStringList names;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i)
        names << QString::fromLatin1(SyntaxProviders()->Items(i)->className());
    const int sybase = names.indexOf(QStringLiteral("TvxSybaseSyntaxProvider"));
    // `indexOf` gives -1 for a name that is not registered, so the test stops here before
    // positions are compared with it.
    ASSERT_GE(sybase, 0) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(names.indexOf(QStringLiteral("TvxFirebirdSyntaxProvider")), sybase);
    EXPECT_GT(names.indexOf(QStringLiteral("TvxMYSQLSyntaxProvider")), sybase);
}

// The keyword and function lists are resources the editor reads.
TEST(SybaseResources, KeywordAndFunctionLists)
{
    TvxSybaseSyntaxProvider provider;
    const QStringList keywords = provider.GetKeywords();
    // The exact size is checked, so adding or removing a keyword in the resource means changing
    // this number as well.
    EXPECT_EQ(keywords.size(), 173);
    EXPECT_TRUE(keywords.contains(QStringLiteral("starting")));
    EXPECT_TRUE(keywords.contains(QStringLiteral("endif")));

    const QString text =
        QString::fromUtf8(LoadResource(QStringLiteral("FUNCTIONS"), QStringLiteral("SYBASESYNTAXPROVIDER_FUNCTIONS")));
    // The text must end with a line break, because the split then yields an empty last element.
    // `removeLast` drops that one and would otherwise remove a real line.
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    // Each function takes four lines, so 239 functions make 956 lines. A single missing or extra
    // line would shift every later record.
    ASSERT_EQ(lines.size() % 4, 0);
    EXPECT_EQ(lines.size() / 4, 239);
    for (int i = 0; i < lines.size(); i += 4) {
        // The first line of a record must be lower case and the next two must be filled. The
        // fourth is not checked and may be empty.
        EXPECT_EQ(lines[i], lines[i].toLower()) << lines[i].toStdString();
        EXPECT_FALSE(lines[i + 1].isEmpty()) << lines[i].toStdString();
        EXPECT_FALSE(lines[i + 2].isEmpty()) << lines[i].toStdString();
    }
    EXPECT_EQ(lines.first(), QStringLiteral("abs"));
    // Four lines before the end is the first line of the last record.
    EXPECT_EQ(lines[lines.size() - 4], QStringLiteral("***case | end"));
}

// --- detection and fields, answered with canned rows -----------------------------------

namespace {

// Runs the provider's own statements against an in-memory database. A test stores replies with
// `Answer`, calls the provider, then checks both the outcome and the statements and parameters
// recorded on the way.
class SybaseCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterCatalogSQLHelpers();
        // The connection below is opened under the same name, which is what ties it to this
        // database and its handler.
        Db = TMemDatabase::Create(QStringLiteral("sybase-catalog"));
        Db->SetHandler([this](const QString &ASQL, const TParams &AParams, TMemResult &AResult) {
            // Recorded before the lookup, so statements without a stored reply show up in `Sent`
            // too.
            Sent << ASQL;
            for (int i = 0; i < AParams.Count(); ++i)
                SentParams << AParams.Items(i).Name() + QLatin1Char('=') + AParams.Items(i).Value().toString();
            // The whole text is the key, so a statement differing by a single space finds no
            // reply. It then gets an error and not an empty result, which keeps the two cases
            // apart.
            auto it = Answers.find(ASQL);
            if (it == Answers.end()) {
                AResult.Error = QStringLiteral("no such statement");
                return true;
            }
            AResult = it->second;
            return true;
        });
        Connection.SetDatabaseName(QStringLiteral("sybase-catalog"));
        Connection.Open();
        Metadata.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Metadata);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    void TearDown() override
    {
        // The catalog was built on `Context` and goes first. The context then lets go of the two
        // providers, which are members of the fixture and not its property.
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    // Stores the reply for one exact statement and replaces an earlier one for the same text.
    // Every column is declared as a wide string, even where a row holds a number. Without rows the
    // statement succeeds with an empty result.
    void Answer(const QString &ASQL, const QStringList &AColumns, const QList<QVariantList> &ARows = {})
    {
        TMemResult result;
        for (const QString &name : AColumns)
            result.Defs.Add(TFieldDef(name, ftWideString, 50));
        result.Rows = ARows;
        Answers[ASQL] = result;
    }

    std::shared_ptr<TMemDatabase> Db;
    std::map<QString, TMemResult> Answers;
    // Both lists grow over the whole test, with parameters kept as `Name=value` in the order bound
    // and not separated by statement. Clear them before checking a second call.
    QStringList Sent, SentParams;
    TMemConnection Connection;
    TvxBaseMetadataProvider Metadata;
    TvxSybaseSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

} // namespace

TEST_F(SybaseCatalogTest, DetectionReadsTheProductName)
{
    Answer(QStringLiteral("select xp_msver('ProductName')"), {QStringLiteral("x")},
           {{QStringLiteral("Adaptive Server Enterprise")}});
    Syntax.DoDetectServerVersion(&Metadata, &Connection);
    EXPECT_EQ(Syntax.ServerVersion(), svSybaseASE);
    EXPECT_FALSE(Syntax.DetectServerVersion()) << "a detection runs once";

    // Replaces the first reply, since the statement text is the same. The direct call below still
    // asks the server although `DetectServerVersion()` is now false, so that flag does not block
    // it.
    Answer(QStringLiteral("select xp_msver('ProductName')"), {QStringLiteral("x")}, {{QStringLiteral("SQL Anywhere")}});
    Syntax.DoDetectServerVersion(&Metadata, &Connection);
    EXPECT_EQ(Syntax.ServerVersion(), svSybaseASA);
}

TEST_F(SybaseCatalogTest, FieldsFollowTheProductAndBindTheName)
{
    // With detection off, the product stays what the test makes it: first the default SQL
    // Anywhere, later Enterprise.
    Syntax.SetDetectServerVersion(false);
    auto schema =
        std::unique_ptr<TastTokenIdentifier>(TastTokenIdentifier::Create(&Context, QStringLiteral("DBA"), true));
    // The apostrophe makes the difference between binding and pasting visible: a bound name
    // arrives as `a'b` in the parameters and leaves the statement text untouched.
    auto name =
        std::unique_ptr<TastTokenIdentifier>(TastTokenIdentifier::Create(&Context, QStringLiteral("a'b"), true));
    TvxMetadataTable *table = Catalog->AddTable(schema.get(), name.get(), false, nullptr);
    ASSERT_NE(table, nullptr);
    // The reply is stored under the text that `SybaseFieldsForObjectSQL` builds, so the one field
    // below appears only if the provider sends exactly that statement.
    Answer(SybaseFieldsForObjectSQL(true, QString()),
           {QStringLiteral("cname"), QStringLiteral("coltype"), QStringLiteral("length"), QStringLiteral("nulls"),
            QStringLiteral("in_primary_key")},
           {{QStringLiteral("id"), QStringLiteral("integer"), 4, QStringLiteral("N"), QStringLiteral("Y")}});
    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, table);
    ASSERT_EQ(table->Fields()->Count(), 1);
    EXPECT_EQ(SentParams.join(QLatin1Char(',')), QStringLiteral("ObjectSchema=DBA,ObjectName=a'b"));
    EXPECT_FALSE(Sent.join(QString()).contains(QStringLiteral("a'b")));

    Sent.clear();
    SentParams.clear();
    // For Enterprise the checks cover what was sent and not the fields loaded. Schema and name
    // travel as one parameter, `DBA.a'b`, where SQL Anywhere takes two.
    Syntax.SetServerVersion(svSybaseASE);
    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, table);
    ASSERT_EQ(Sent.size(), 1);
    EXPECT_TRUE(Sent.first().contains(QStringLiteral("from dbo.syscolumns C"))) << Sent.first().toStdString();
    EXPECT_EQ(SentParams.join(QLatin1Char(',')), QStringLiteral("ObjectFullName=DBA.a'b"));
}

// 200 nested brackets and a long list parse; 3,000 brackets fail with the
// clean "too complex" error.
TEST_F(SybaseProviderTest, NestedBracketsUpToTheDepthLimit)
{
    // Builds the nested text: two levels around `a + 1` after `SELECT ` give `SELECT ((a + 1))`.
    auto text = [](int ALevels, const char *ABefore, const char *AInner, const char *AAfter) -> QString {
        return QString::fromLatin1(ABefore) + QString(ALevels, QLatin1Char('(')) + QString::fromLatin1(AInner) +
               QString(ALevels, QLatin1Char(')')) + QString::fromLatin1(AAfter);
    };
    // The brackets are tried around a select item, a condition and an operand. In the last case
    // only the ` = 2` after the closing brackets shows that they held a value and not a condition.
    const struct
    {
        const char *Before, *Inner, *After;
    } cases[] = {
        {"SELECT ", "a + 1", ""},
        {"SELECT a FROM t WHERE ", "a = 1", ""},
        {"SELECT a FROM t WHERE ", "a + 1", " = 2"},
    };
    for (const auto &c : cases) {
        EXPECT_NE(ParseAny(text(200, c.Before, c.Inner, c.After)), nullptr) << c.Before << c.Inner;
        // Too deep a nesting has to end in an `EvxSQLError` with this message. Parsing it
        // successfully counts as a failure, and an exception of another type would leave the
        // handler and fail the test.
        try {
            ParseAny(text(3000, c.Before, c.Inner, c.After));
            ADD_FAILURE() << "3,000 brackets parsed: " << c.Before << c.Inner;
        } catch (const EvxSQLError &E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The statement is too complex to parse.")))
                << E.Message().toStdString();
        }
    }
    // 3,000 items, `c0` to `c2999`, are as many as the brackets that fail above, but they lie side
    // by side. The limit must count depth and not the length of a list.
    QStringList items;
    for (int i = 0; i < 3000; ++i)
        items << QStringLiteral("c%1").arg(i);
    EXPECT_NE(ParseAny(QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from t")),
              nullptr);
}
