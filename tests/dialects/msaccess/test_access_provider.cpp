// MS Access provider and trees: the engine generations, DenyIntoClause, the
// trees of the dialect's own forms (TOP, INTO, "!" names, joins nested before
// ON), row limits, date literals, quoting, the resources and detection
// answered with canned rows (no Access engine runs here).
#include <map>

#include <QDateTime>

#include "AccessTree.h"
#include "core/vxProviderRegistries.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "platform/DataSet.h"
#include "platform/Resources.h"

using namespace access_test;
using namespace vxplatform;

namespace {

class AccessProviderTest : public AccessTreeTest
{
protected:
    // Parses the text, applies the limits and prints the result. An empty string means that the
    // parse gave no statement, while a limit that is refused leaves as an exception. Two owners
    // are needed: one for the parsed query and one for the separate statement that the
    // transformation returns.
    QString Limited(const QString &AText, const QString &AOffset, const QString &ACount)
    {
        auto st = Parse<TSQLSelectStatement>(AText);
        if (!st)
            return QString();
        std::unique_ptr<TSQLSubSelectStatement> result(Provider->TransformQueryLimits(st.get(), AOffset, ACount));
        return Sql(result.get());
    }
    // The cast gives null for an item of another class. Several tests use the result without
    // checking it, which holds only as long as their text is a plain SELECT.
    static TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
    {
        return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(AIndex));
    }
    // The message of a failed parse, or "parsed".
    QString Failure(const QString &AText)
    {
        // The tree is dropped at once, since callers compare only the outcome. Tests use this to
        // parse the same text before and after changing an option.
        try {
            ParseAny(AText);
            return QStringLiteral("parsed");
        } catch (const EvxSQLError &E) {
            return E.Message();
        }
    }
};

} // namespace

TEST_F(AccessProviderTest, DefaultsAndCapabilities)
{
    // The defaults are read first, because setters further down change the same provider.
    EXPECT_EQ(Provider->ServerVersion(), svMSJET4);
    EXPECT_TRUE(Provider->LoadLinkedTables());
    EXPECT_FALSE(Provider->LoadQueriesWithParameters());
    EXPECT_FALSE(Provider->BracketsInComplexJoinMandatory());
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("MS Access"));
    EXPECT_EQ(Provider->QuoteBegin(), QStringLiteral("["));
    EXPECT_EQ(Provider->QuoteEnd(), QStringLiteral("]"));
    EXPECT_EQ(Provider->GetUpperCaseFunctionName(), QStringLiteral("UCase"));
    // The setter accepts the value, but the property still reads back as not case sensitive: this
    // dialect does not let the setting change.
    Provider->SetIdentCaseSens(icsSensitiveUpperCase);
    EXPECT_EQ(Provider->IdentCaseSens(), icsNonSensitive);
    EXPECT_TRUE(Provider->IsForceBinaryANSIJoins());
    EXPECT_FALSE(Provider->IsSupportCrossJoin());
    EXPECT_FALSE(Provider->IsSupportFullANSIJoin());
    EXPECT_FALSE(Provider->IsSupportOrderByAlias());
    EXPECT_FALSE(Provider->IsSupportDatabases());
    EXPECT_FALSE(Provider->IsSupportSchemas());
    EXPECT_TRUE(Provider->IsAsKeywordInExpressionAliasMandatory());
    EXPECT_TRUE(Provider->IsUniversalExpressions());
    // TOP can say how many rows to take but not how many to skip, so a count is supported and an
    // offset is not.
    EXPECT_TRUE(Provider->IsSupportLimitCount());
    EXPECT_FALSE(Provider->IsSupportLimitOffset());
    EXPECT_TRUE(Provider->IsSupportDerivedTables());
    // The option was false above. Once set, it must also show in the capability query.
    Provider->SetBracketsInComplexJoinMandatory(true);
    EXPECT_TRUE(Provider->IsBracketsInComplexJoinMandatory());

    QStringList names;
    // The size and both ends of the list are checked, so an added or lost name is noticed, and so
    // is a change of order that moves the first or last one.
    Provider->GetBuiltinFunctionNames(names);
    EXPECT_EQ(names.size(), 120);
    EXPECT_EQ(names.first(), QStringLiteral("Rank"));
    EXPECT_EQ(names.last(), QStringLiteral("Year"));
    // The same list is passed again while it still holds 120 names. The exact five that come back
    // show that the call replaces the contents and does not append to them.
    Provider->Get1ParamAggregateNames(names);
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Count,Avg,Max,Min,Sum"));
    Provider->GetComparisonOperators(names);
    EXPECT_EQ(names.join(QLatin1Char(' ')), QStringLiteral("= <> > >= < <="));
    EXPECT_EQ(Provider->GetEditPropsFormClass(nullptr), QString());
}

TEST_F(AccessProviderTest, AssignCopiesTheVersionAndLoadingOptionsOnly)
{
    // Each option is given the opposite of its default, so a value that was copied can be told
    // from one that was left alone.
    TvxMSAccessSyntaxProvider source;
    source.SetServerVersion(svMSJET3);
    source.SetLoadLinkedTables(false);
    source.SetLoadQueriesWithParameters(true);
    source.SetBracketsInComplexJoinMandatory(true);
    source.SetDenyIntoClause(true);
    Provider->Assign(&source);
    EXPECT_EQ(Provider->ServerVersion(), svMSJET3);
    EXPECT_FALSE(Provider->LoadLinkedTables());
    EXPECT_TRUE(Provider->LoadQueriesWithParameters());
    // DenyIntoClause travels with the version and the loading options.
    // BracketsInComplexJoinMandatory does not: the source holds true and the target keeps its
    // false.
    EXPECT_TRUE(Provider->DenyIntoClause());
    EXPECT_FALSE(Provider->BracketsInComplexJoinMandatory());
    // The published property reads and writes the generation by its ordinal.
    EXPECT_EQ(Provider->property("ServerVersion").toInt(), 0);
    // Writing 1 selects Jet 4, as reading 0 stood for Jet 3. The order of the enum values is
    // therefore part of the property's meaning, and reordering them would change what a written
    // number selects.
    Provider->setProperty("ServerVersion", 1);
    EXPECT_EQ(Provider->ServerVersion(), svMSJET4);
}

// Jet 3 has no derived tables: FROM ( SELECT fails at SELECT.
TEST_F(AccessProviderTest, JetThreeRefusesDerivedTables)
{
    // The same text is parsed under Jet 4, Jet 3 and Jet 4 again. The version must therefore take
    // effect at the next parse, in both directions, without a new provider.
    const QString text = QStringLiteral("SELECT * FROM (SELECT a FROM t) x");
    EXPECT_EQ(Failure(text), QStringLiteral("parsed"));
    Provider->SetServerVersion(svMSJET3);
    EXPECT_FALSE(Provider->IsSupportDerivedTables());
    const QString message = Failure(text);
    // Positions count from 1. The opening bracket at 15 is accepted because it may start a
    // bracketed join, so the error falls on the word after it, at 16.
    EXPECT_TRUE(message.contains(QStringLiteral("Unexpected token \"SELECT\" at line 1, pos 16")))
        << message.toStdString();
    // A bracketed join stays.
    EXPECT_EQ(Failure(QStringLiteral("SELECT * FROM (a INNER JOIN b ON a.k = b.k)")), QStringLiteral("parsed"));
    Provider->SetServerVersion(svMSJET4);
    EXPECT_EQ(Failure(text), QStringLiteral("parsed"));
}

TEST_F(AccessProviderTest, DenyIntoClauseFailsAtInto)
{
    const QString text = QStringLiteral("SELECT a INTO [New Table] FROM t");
    auto st = Parse<TSQLSelectStatement>(text);
    ASSERT_TRUE(st);
    auto *ext = AccessSelectExtender(Block(st.get()));
    ASSERT_TRUE(ext && ext->Into);
    ASSERT_EQ(ext->Into->Count(), 1);
    // The token of a bracketed name holds the text without its brackets, and the part is marked
    // case sensitive.
    EXPECT_EQ(ext->Into->Items(0)->Token(), QStringLiteral("New Table"));
    auto *part = dynamic_cast<TastTokenIdentifier *>(ext->Into->Items(0));
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->CaseSensitive());
    EXPECT_TRUE(Provider->IsQueryWithIntoClause(st.get()));
    // Both questions about INTO accept a null query and answer false, so callers need no check of
    // their own.
    EXPECT_FALSE(Provider->IsQueryWithIntoClause(nullptr));
    EXPECT_FALSE(Provider->IsUnionSubQueryWithInto(nullptr));

    // The option affects parsing. The next parse of the text must stop at INTO itself, at position
    // 10 right after "SELECT a ", and not at the table name.
    Provider->SetDenyIntoClause(true);
    const QString message = Failure(text);
    EXPECT_TRUE(message.contains(QStringLiteral("Unexpected token \"INTO\" at line 1, pos 10")))
        << message.toStdString();
    Provider->SetDenyIntoClause(false);
    EXPECT_EQ(Failure(text), QStringLiteral("parsed"));
}

TEST_F(AccessProviderTest, AnAliasNeedsAs)
{
    QString message;
    try {
        // The context's own ParseSelect is called here, because the message must open with its
        // general sentence about the statement and also carry the position. The word b stands at
        // position 10.
        std::unique_ptr<TSQLSelectStatement> st(Ctx()->ParseSelect(QStringLiteral("SELECT a b FROM t")));
        message = QStringLiteral("parsed");
    } catch (const EvxSQLError &E) {
        message = E.Message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Invalid SELECT statement."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Unexpected token \"b\" at line 1, pos 10"))) << message.toStdString();
}

TEST_F(AccessProviderTest, TopAndUnionTrees)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT TOP 10 PERCENT * FROM t ORDER BY a"));
    ASSERT_TRUE(st);
    auto *q = Block(st.get());
    ASSERT_NE(q, nullptr);
    // A star follows PERCENT here, and it can start the select list, so PERCENT belongs to TOP.
    // The statement further down has FROM in that place, and there the same word becomes the only
    // select item.
    auto *top = dynamic_cast<TSQLSubQueryTopPercent *>(AccessSelectExtender(q)->Top.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Sql(top->Count.get()), QStringLiteral("10"));
    EXPECT_NE(dynamic_cast<TSQLSelectItemAllColumns *>(q->SelectItems->Items(0)), nullptr);
    // ORDER BY is kept on the statement and not on the block, while TOP is reached through the
    // block.
    EXPECT_TRUE(st->OrderBy);

    // TOP 10 with the column PERCENT: the empty alternative ranks first.
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT TOP 10 PERCENT FROM t"));
    ASSERT_TRUE(st);
    auto *rows = AccessSelectExtender(Block(st.get()))->Top.get();
    // The class is compared by its exact name, because a cast would also accept an object of a
    // derived class.
    EXPECT_EQ(rows->ClassType().Name(), QStringLiteral("TSQLSubQueryTopRows"));
    EXPECT_EQ(Block(st.get())->SelectItems->Count(), 1);

    st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT a FROM t1 UNION ALL SELECT b FROM t2 union SELECT c FROM t3"));
    ASSERT_TRUE(st);
    // The three SELECTs form one flat list and are not nested in pairs. Each ALL flag again
    // belongs to the block on the right of its operator, so only the second block has it.
    ASSERT_EQ(st->Count(), 3);
    EXPECT_TRUE(st->Items(1)->All());
    EXPECT_FALSE(st->Items(2)->All());
}

// The count after TOP is a whole expression (comparisons, predicates, AND and
// OR included); the select list starts where no operator can go on.
TEST_F(AccessProviderTest, TopCountTrees)
{
    // Count is the printed expression after TOP and Items is the length of the select list. In "x
    // NOT BETWEEN 1 AND 2 y, z" the AND belongs to BETWEEN, so two items remain. "10 = 5 FROM" is
    // all count and leaves no items, and "5 ASC FROM" makes ASC a column. "a (b) FROM" gives the
    // count a with the item (b), but "a(b) c" gives the count a(b).
    const struct
    {
        const char *Text;
        const char *Count;
        int Items;
    } cases[] = {
        {"SELECT TOP a = b c FROM t", "a = b", 1},
        {"SELECT TOP 1 OR 2 a FROM t", "1 OR 2", 1},
        {"SELECT TOP x NOT BETWEEN 1 AND 2 y, z FROM t", "x NOT BETWEEN 1 AND 2", 2},
        {"SELECT TOP a IN (1, 2) b FROM t", "a IN (1, 2)", 1},
        {"SELECT TOP a IS NOT NULL b FROM t", "a IS NOT NULL", 1},
        {"SELECT TOP -5 + 3 * 2 a FROM t", "-5 + 3 * 2", 1},
        {"SELECT TOP a (b) FROM t", "a", 1},
        {"SELECT TOP a(b) c FROM t", "a(b)", 1},
        {"SELECT TOP 10 = 5 FROM t", "10 = 5", 0},
        {"SELECT TOP 5 ASC FROM t", "5", 1},
        {"SELECT TOP 5 t.* FROM t", "5", 1},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        auto *q = Block(st.get());
        ASSERT_NE(q, nullptr) << c.Text;
        auto *top = dynamic_cast<TSQLSubQueryTopRows *>(AccessSelectExtender(q)->Top.get());
        ASSERT_NE(top, nullptr) << c.Text;
        EXPECT_EQ(Sql(top->Count.get()), QString::fromLatin1(c.Count)) << c.Text;
        // SelectItems may be null when nothing follows the count, so a missing list is read as 0
        // items. The row "10 = 5" expects 0.
        EXPECT_EQ(q->SelectItems ? q->SelectItems->Count() : 0, c.Items) << c.Text;
    }
    // Where the count cannot end, the statement fails at the token after it.
    const QString message = Failure(QStringLiteral("SELECT TOP 5 a b FROM t"));
    EXPECT_TRUE(message.contains(QStringLiteral("Unexpected token \"b\" at line 1, pos 16"))) << message.toStdString();
}

TEST_F(AccessProviderTest, NameTrees)
{
    // Forms!Orders!Total and Forms.Orders.Total: three parts, column first.
    for (const char *text : {"Forms!Orders!Total", "Forms.Orders.Total"}) {
        auto e = Parse<TSQLExpressionColumn>(QString::fromLatin1(text), TvxParseEntry::Expression);
        ASSERT_TRUE(e && e->Column) << text;
        ASSERT_EQ(e->Column->Count(), 3);
        // Parts are stored from the innermost outwards, so the column's name is at index 0 however
        // many qualifiers were written. The outermost part, Forms, comes last.
        EXPECT_EQ(e->Column->Items(0)->Token(), QStringLiteral("Total"));
        EXPECT_EQ(e->Column->Items(2)->Token(), QStringLiteral("Forms"));
    }
    auto o = Parse<TSQLDatabaseObject>(QStringLiteral("a.b.c.d"), TvxParseEntry::ObjectName);
    ASSERT_TRUE(o);
    // Object names keep the same order: a.b.c.d has four parts and d is the first of them.
    ASSERT_EQ(o->Count(), 4);
    EXPECT_EQ(o->Items(0)->Token(), QStringLiteral("d"));

    // Names of built-in functions take their written form.
    for (const char *text : {"Left$(s, 2)", "LEFT$(s, 2)"}) {
        auto f = Parse<TSQLExpressionFunction>(QString::fromLatin1(text), TvxParseEntry::Expression);
        ASSERT_TRUE(f) << text;
        EXPECT_EQ(Sql(f->Name.get()), QStringLiteral("Left$")) << text;
    }
    // DISTINCT is a prefix only when an argument follows it. Alone between the brackets it is a
    // column of that name: the prefix stays ppAll, and the print puts the name in square brackets
    // so that it cannot be read as the keyword.
    auto count = Parse<TSQLExpressionAggregate>(QStringLiteral("Count(DISTINCT x)"), TvxParseEntry::Expression);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->Prefix, ppDistinct);
    count = Parse<TSQLExpressionAggregate>(QStringLiteral("Count(DISTINCT)"), TvxParseEntry::Expression);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->Prefix, ppAll);
    EXPECT_EQ(Sql(count.get()), QStringLiteral("Count([DISTINCT])"));
    count = Parse<TSQLExpressionAggregate>(QStringLiteral("Count(*)"), TvxParseEntry::Expression);
    ASSERT_TRUE(count);
    // The star is not kept as a parameter. Params is null for Count(*), and code that goes through
    // the arguments must allow for that.
    EXPECT_FALSE(count->Params);

    auto p = Parse<TSQLExpressionParameter>(QStringLiteral("?[Start date]"), TvxParseEntry::Expression);
    ASSERT_TRUE(p && p->Name);
    // The parameter's token keeps its square brackets, unlike the table name after INTO, whose
    // token has none.
    EXPECT_EQ(p->Name->Token(), QStringLiteral("[Start date]"));
}

TEST_F(AccessProviderTest, JoinsNestedBeforeOn)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM a INNER JOIN (b LEFT OUTER JOIN c ON b.k = c.k) ON a.k = b.k"));
    ASSERT_TRUE(st);
    TSQLFromClause *from = Block(st.get())->From.get();
    // FROM has two items, the table a and the bracketed group. The group as a whole carries the
    // INNER join to a, and inside it the LEFT join sits on c, its second item.
    ASSERT_EQ(from->Count(), 2);
    auto *group = dynamic_cast<TSQLFromGroup *>(from->Items(1));
    ASSERT_NE(group, nullptr);
    EXPECT_NE(dynamic_cast<TSQLJoinKindInner *>(group->JoinKind.get()), nullptr);
    ASSERT_EQ(group->Count(), 2);
    auto *left = dynamic_cast<TSQLJoinKindLeft *>(group->Items(1)->JoinKind.get());
    ASSERT_NE(left, nullptr);
    // The optional word OUTER is kept as a flag of the join kind, so that it is not lost in the
    // tree.
    EXPECT_TRUE(left->Outer);

    // Without brackets, the first ON closes the nearest join, b with c, and the last ON joins that
    // pair to a. The result is again a group of two, with the outer condition in the group's own
    // JoinOn.
    st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM a INNER JOIN b INNER JOIN c ON b.k = c.k ON a.k = b.k"));
    ASSERT_TRUE(st);
    from = Block(st.get())->From.get();
    ASSERT_EQ(from->Count(), 2);
    group = dynamic_cast<TSQLFromGroup *>(from->Items(1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Count(), 2);
    EXPECT_TRUE(group->JoinOn);
}

TEST_F(AccessProviderTest, QueryLimits)
{
    QString offset = QStringLiteral("x"), count = QStringLiteral("x");
    EXPECT_FALSE(Provider->GetQueryLimits(nullptr, offset, count));
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT TOP 10 PERCENT * FROM t"));
    ASSERT_TRUE(st);
    // A percentage counts as a limit here: the 10 of TOP 10 PERCENT comes back as the count, and
    // nothing in the answer says that it is a percentage. The offset is emptied, since TOP has
    // none.
    EXPECT_TRUE(Provider->GetQueryLimits(st.get(), offset, count));
    EXPECT_EQ(count, QStringLiteral("10"));
    EXPECT_TRUE(offset.isEmpty());
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM t"));
    EXPECT_FALSE(Provider->GetQueryLimits(st.get(), offset, count));
    // A TOP in the first block limits only that block's rows and not those of the union, so the
    // statement as a whole has no limit to report.
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT TOP 3 a FROM t UNION SELECT b FROM u"));
    EXPECT_FALSE(Provider->GetQueryLimits(st.get(), offset, count));

    // A null query gives a null result and no exception.
    EXPECT_EQ(Provider->TransformQueryLimits(nullptr, QString(), QStringLiteral("5")), nullptr);
    EXPECT_EQ(Limited(QStringLiteral("SELECT a FROM t ORDER BY a"), QString(), QStringLiteral("5")),
              QStringLiteral("SELECT TOP 5 a FROM t ORDER BY a"));
    // TOP belongs to a single block, so the union becomes the derived table q and the new outer
    // block gets the TOP. ORDER BY moves outside with it, so that the five rows are the first ones
    // of the sorted union.
    EXPECT_EQ(Limited(QStringLiteral("SELECT a FROM t UNION SELECT b FROM u ORDER BY 1"), QString(),
                      QStringLiteral("5")),
              QStringLiteral("SELECT TOP 5 * FROM (SELECT a FROM t UNION SELECT b FROM u) q ORDER BY 1"));
    // With an empty count the existing TOP goes, PERCENT included. The offset 7 leaves no trace,
    // because the dialect has no way to write it.
    EXPECT_EQ(Limited(QStringLiteral("SELECT TOP 3 PERCENT a FROM t"), QStringLiteral("7"), QString()),
              QStringLiteral("SELECT a FROM t"));
    // The old TOP 3 is replaced by the new count of 2 and not combined with it, and the offset is
    // dropped again.
    EXPECT_EQ(Limited(QStringLiteral("SELECT TOP 3 a FROM t"), QStringLiteral("7"), QStringLiteral("2")),
              QStringLiteral("SELECT TOP 2 a FROM t"));
    // The count is a number, never SQL text.
    auto plain = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t"));
    // A sign or a decimal point is enough to be refused: -1 and 2.5 throw just as the letter and
    // the text with a second statement do.
    for (const char *bad : {"1; DROP TABLE t", "a", "-1", "2.5"})
        EXPECT_THROW(Provider->TransformQueryLimits(plain.get(), QString(), QString::fromLatin1(bad)), EvxSQLError)
            << bad;
}

TEST_F(AccessProviderTest, DateLiteralsAndQuoting)
{
    const QDate date(2024, 1, 31);
    EXPECT_EQ(Provider->GetDateString(date), QStringLiteral("#2024-01-31#"));
    EXPECT_EQ(Provider->GetTimeString(QTime(13, 5, 9)), QStringLiteral("#13:05:09#"));
    // A time of midnight is left out, so such a value prints as a date alone; with any other time
    // here the date and the time share one pair of # signs.
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(date, QTime(0, 0))), QStringLiteral("#2024-01-31#"));
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(date, QTime(13, 5, 9))), QStringLiteral("#2024-01-31 13:05:09#"));
    EXPECT_EQ(Provider->QuoteDateLiteral(QStringLiteral("2024-01-31")), QStringLiteral("#2024-01-31#"));
    // Reading a date back takes off the # signs, the brackets around them or the quotes, and all
    // three texts give the same plain date.
    for (const char *text : {"#2024-01-31#", "(#2024-01-31#)", "'2024-01-31'"}) {
        auto e = Expr(QString::fromLatin1(text));
        ASSERT_TRUE(e) << text;
        EXPECT_EQ(Provider->GetDate(e.get()), QStringLiteral("2024-01-31")) << text;
    }
    auto s = Expr(QStringLiteral("'it''s'"));
    // The value is only unquoted, with the doubled quote made single again. It is not checked to
    // be a date, so callers may get other text back.
    EXPECT_EQ(Provider->GetDateTime(s.get()), QStringLiteral("it's"));
    EXPECT_EQ(Provider->GetDate(nullptr), QString());

    // An underscore is enough to make a bare name invalid here, while the same name already in
    // square brackets passes. This check decides the quoting in the print below.
    EXPECT_TRUE(Provider->IsValidIdentInternal(QStringLiteral("OrderId")));
    EXPECT_FALSE(Provider->IsValidIdentInternal(QStringLiteral("order_id")));
    EXPECT_TRUE(Provider->IsValidIdentInternal(QStringLiteral("[order_id]")));
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT order_id, OrderId FROM t"));
    ASSERT_TRUE(st);
    // The source had no brackets around order_id. The print adds them because the bare name is not
    // valid, and leaves OrderId as it was.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT [order_id], OrderId FROM t"));
}

TEST_F(AccessProviderTest, NestedBracketsUpToTheDepthLimit)
{
    // Two levels around "a = 1" end the text with "WHERE ((a = 1))". The brackets always match, so
    // only their depth can make the parse fail.
    auto text = [](int ALevels, const char *ABefore, const char *AInner) -> QString {
        return QString::fromLatin1(ABefore) + QString(ALevels, QLatin1Char('(')) + QString::fromLatin1(AInner) +
               QString(ALevels, QLatin1Char(')'));
    };
    // The first text is a plain value and the second a comparison. Both may stand as the whole
    // WHERE condition in this dialect, and both must respect the same limit.
    for (const char *inner : {"a + 1", "a = 1"}) {
        EXPECT_NE(ParseAny(text(200, "SELECT * FROM t WHERE ", inner)), nullptr) << inner;
        try {
            ParseAny(text(3000, "SELECT * FROM t WHERE ", inner));
            ADD_FAILURE() << "3,000 brackets parsed: " << inner;
        } catch (const EvxSQLError &E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The statement is too complex to parse.")))
                << E.Message().toStdString();
        }
    }
    // As many names side by side as there were brackets in the failing texts: 3,000 columns parse,
    // because the length of a list does not add to the depth.
    QStringList items;
    for (int i = 0; i < 3000; ++i)
        items << QStringLiteral("c%1").arg(i);
    EXPECT_NE(ParseAny(QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from t")),
              nullptr);
}

// The keyword and function lists are resources the editor reads.
TEST(AccessResources, KeywordAndFunctionLists)
{
    TvxMSAccessSyntaxProvider provider;
    const QStringList keywords = provider.GetKeywords();
    ASSERT_EQ(keywords.size(), 292);
    // With 292 words, the last four start at index 288. Checking both ends fixes the order of the
    // list as well as its size.
    EXPECT_EQ(keywords.mid(0, 5).join(QLatin1Char(' ')), QStringLiteral("stdev stdevp var varp absolute"));
    EXPECT_EQ(keywords.mid(288).join(QLatin1Char(' ')), QStringLiteral("zone distinctrow on mod"));
    EXPECT_TRUE(keywords.contains(QStringLiteral("ofoleobject")));
    // The name count is absent from the keywords although it is one of the aggregate functions.
    EXPECT_FALSE(keywords.contains(QStringLiteral("count")));

    const QString text = QString::fromUtf8(
        LoadResource(QStringLiteral("FUNCTIONS"), QStringLiteral("MSACCESSSYNTAXPROVIDER_FUNCTIONS")));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The 300 lines form 75 records of four. The exact number is asserted before the loop, which
    // steps by four and reads up to lines[i + 2].
    ASSERT_EQ(lines.size(), 300);
    for (int i = 0; i < lines.size(); i += 4) {
        // The first line of a record must be in lower case and the next two must not be empty. The
        // fourth is not checked.
        EXPECT_EQ(lines[i], lines[i].toLower()) << lines[i].toStdString();
        EXPECT_FALSE(lines[i + 1].isEmpty()) << lines[i].toStdString();
        EXPECT_FALSE(lines[i + 2].isEmpty()) << lines[i].toStdString();
    }
    EXPECT_EQ(lines.first(), QStringLiteral("asc"));
    // The last record starts four lines before the end, at index 296.
    EXPECT_EQ(lines[lines.size() - 4], QStringLiteral("***case | end"));
}

// --- detection, answered with canned rows ----------------------------------------------

namespace {

// Stands in for a server: a database in memory whose handler looks up each statement in Answers
// and notes it in Sent. A test fills Answers and then sees both what was sent and what the
// provider makes of the reply.
class AccessCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name given here is the one the connection opens below, and the handler is in place
        // before that happens.
        Db = TMemDatabase::Create(QStringLiteral("access-catalog"));
        Db->SetHandler([this](const QString &ASQL, const TParams &, TMemResult &AResult) {
            Sent << ASQL;
            // The lookup is by the exact SQL text, so one different blank counts as an unknown
            // statement. The handler returns true in both cases; a failure travels in
            // AResult.Error.
            auto it = Answers.find(ASQL);
            if (it == Answers.end()) {
                AResult.Error = QStringLiteral("no such statement");
                return true;
            }
            AResult = it->second;
            return true;
        });
        Connection.SetDatabaseName(QStringLiteral("access-catalog"));
        Connection.Open();
        Metadata.SetConnection(&Connection);
    }
    // Members are destroyed in reverse order. The connection therefore goes before the answers and
    // the list that the handler uses, and the metadata provider, which was given the connection's
    // address, goes before the connection.
    std::shared_ptr<TMemDatabase> Db;
    std::map<QString, TMemResult> Answers;
    QStringList Sent;
    TMemConnection Connection;
    TvxBaseMetadataProvider Metadata;
    TvxMSAccessSyntaxProvider Syntax;
};

} // namespace

TEST_F(AccessCatalogTest, DetectionRunsTheDateProbe)
{
    // No answer has been prepared yet, so the probe fails. Detection must turn that error into
    // "not supported" and not let it out as an exception.
    EXPECT_EQ(Syntax.IsSupportConnectedServer(&Metadata, &Connection), scsNotSupport);
    ASSERT_FALSE(Sent.isEmpty());
    EXPECT_EQ(Sent.first(), QStringLiteral("select #01/01/01# as AccessDate"));
    TMemResult result;
    result.Defs.Add(TFieldDef(QStringLiteral("AccessDate"), ftWideString, 50));
    // One row is now prepared for the very statement that was sent before. Nothing else changes
    // between the two calls, so the new outcome comes from this reply, and the earlier refusal was
    // not remembered.
    result.Rows = {{QStringLiteral("2001-01-01")}};
    Answers[QStringLiteral("select #01/01/01# as AccessDate")] = result;
    EXPECT_EQ(Syntax.IsSupportConnectedServer(&Metadata, &Connection), scsSupport);
}

// The ODBC provider learns the loading options from the dialect's probe.
TEST(AccessDialectProbe, AnswersForTheAccessProvider)
{
    StartupSyntaxCore();
    TvxMSAccessSyntaxProvider access;
    // Both options are set to the opposite of their defaults, so the answer can match only if it
    // was read from this provider.
    access.SetLoadLinkedTables(false);
    access.SetLoadQueriesWithParameters(true);
    TvxADOAccessDialect answer = ADOAccessDialectOf(&access);
    EXPECT_TRUE(answer.IsAccess);
    EXPECT_FALSE(answer.LoadLinkedTables);
    EXPECT_TRUE(answer.LoadQueriesWithParameters);
    access.SetLoadLinkedTables(true);
    // The provider is asked again after the change, which shows that the options are read at each
    // call and not remembered from the first one.
    EXPECT_TRUE(ADOAccessDialectOf(&access).LoadLinkedTables);
    // A null provider is accepted and answered as not being Access. The variable gives the null
    // pointer its type.
    TvxMSAccessSyntaxProvider *none = nullptr;
    EXPECT_FALSE(ADOAccessDialectOf(none).IsAccess);
}
