// Identifier comparison, quoting and name lookup: the context's name services
// and the process-wide name routines.

#include "provider_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxIdentifiers.h"
#include "core/vxQualifiedName.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataStats.h"

using namespace vxplatform;

namespace {

// A dialect that keeps reserved words the grammar accepts from standing unquoted.
class TVetoProvider : public TvxGrammarTestSyntaxProvider
{
public:
    // Matched ignoring case, so an entry "abc" also refuses "ABC"; an empty list refuses nothing.
    QStringList Reserved;
    // This can only take words away: a word outside the list gets true here, but the context still
    // says yes only if the grammar reads the text as an identifier too.
    bool IsValidIdentInternal(const QString &AIdent) const override
    {
        return !Reserved.contains(AIdent, Qt::CaseInsensitive);
    }
};

} // namespace

TEST_F(ProviderTest, ValidIdentifiersAreWhatTheGrammarReadsAndTheDialectAllows)
{
    // A row is valid only when the whole text is one bare identifier, so "a.b" and "a--b" fail
    // although both begin with one.
    const struct
    {
        const char *Text;
        bool Valid;
    } cases[] = {
        {"abc_1", true}, {"select", false}, // a keyword the grammar refuses as an identifier
        {"a b", false},  {"\"abc\"", false}, // already quoted
        {"", false},     {"1abc", false},    {"a.b", false}, {"a--b", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ctx()->IsValidIdent(QString::fromLatin1(c.Text)), c.Valid) << c.Text;

    // The context is handed a plain pointer to this local, so the fixture's provider has to be
    // back in place before the test returns.
    TVetoProvider veto;
    // The word is listed before the dialect is installed, so no answer can be given under this
    // dialect without it.
    veto.Reserved << QStringLiteral("abc");
    Ctx()->SetSyntaxProvider(&veto);
    // The grammar alone would accept both words; "abc" falls to the veto, while "abd" shows that
    // the veto is not a blanket refusal.
    EXPECT_FALSE(Ctx()->IsValidIdent(QStringLiteral("abc")));
    EXPECT_TRUE(Ctx()->IsValidIdent(QStringLiteral("abd")));

    // Identifiers made under one dialect are re-checked under the next one,
    // already while the change is announced to the nodes.
    std::unique_ptr<TastTokenIdentifier> abc(TastTokenIdentifier::Create(Ctx(), QStringLiteral("abc"), false));
    // The node was made while the veto was in force, so it starts out invalid. The same object is
    // then asked again after each switch, without being made anew: its validity belongs to the
    // current dialect and not to the moment of creation.
    EXPECT_FALSE(abc->ValidIdentifier());
    Ctx()->SetSyntaxProvider(Provider.get());
    EXPECT_TRUE(abc->ValidIdentifier());
    Ctx()->SetSyntaxProvider(&veto);
    EXPECT_FALSE(abc->ValidIdentifier());
    Ctx()->SetSyntaxProvider(Provider.get());
}

TEST_F(ProviderTest, QuotingFoldsAsTheDialectFoldsUnquotedNames)
{
    const struct
    {
        TvxIdentCaseSensitivity Mode;
        const char *Text;
        // True keeps the text as written; false lets Mode fold it first, so "abc" becomes "ABC"
        // under icsSensitiveUpperCase and "AbC" stays as it is under icsNonSensitive.
        bool CaseSensitive;
        const char *Quoted;
    } cases[] = {
        {icsSensitiveUpperCase, "abc", false, "\"ABC\""},
        {icsSensitiveUpperCase, "abc", true, "\"abc\""},
        {icsSensitiveLowerCase, "AbC", false, "\"abc\""},
        {icsNonSensitive, "AbC", false, "\"AbC\""},
        {icsSensitiveUpperCase, "a\"b", true, "\"a\"\"b\""},
    };
    for (const auto &c : cases) {
        // The mode is changed on the provider already installed, and the context must follow it at
        // once, without another SetSyntaxProvider.
        Provider->SetIdentCaseSens(c.Mode);
        EXPECT_EQ(Ctx()->QuoteIdentifier(QString::fromLatin1(c.Text), c.CaseSensitive), QString::fromLatin1(c.Quoted))
            << c.Text;
    }
}

TEST(IdentifierTexts, QuoteAndUnquote)
{
    const QString q = QStringLiteral("\"");
    // A quote inside the text is doubled, so a"b grows from three characters to six: two outer
    // quotes and one extra inner one.
    EXPECT_EQ(QuoteIdentText(QStringLiteral("a\"b"), q, q), QStringLiteral("\"a\"\"b\""));
    // When the two quotes differ, it is the closing one that must be doubled inside the text; a
    // single ] would end the identifier after x.
    EXPECT_EQ(QuoteIdentText(QStringLiteral("x]y"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("[x]]y]"));
    // Unquoting needs both quotes around the text. "[x]]y]" loses its outer brackets, and the ]]
    // left inside shrinks to one ], which undoes the quoting above.
    const struct
    {
        const char *Text;
        const char *Begin;
        const char *End;
        const char *Expected;
    } unquote[] = {
        {"\"a\"\"b\"", "\"", "\"", "a\"b"},
        {"abc", "\"", "\"", "abc"},         // not quoted: unchanged
        {"\"", "\"", "\"", "\""},           // too short for both quotes
        {"[x]]y]", "[", "]", "x]y"},
        {"u&\"x\"", "U&\"", "\"", "x"},     // the begin quote compares ignoring case
    };
    for (const auto &c : unquote)
        EXPECT_EQ(UnquoteIdentText(QString::fromLatin1(c.Text), QString::fromLatin1(c.Begin),
                                   QString::fromLatin1(c.End)),
                  QString::fromLatin1(c.Expected))
            << c.Text;
    // An empty text is a broken precondition, not a name that needs no quotes, so it raises
    // instead of coming back unchanged.
    EXPECT_THROW(UnquoteIdentText(QString(), q, q), EAssertionFailed);
    // The closing quote may not be two characters long, whereas the opening one may be longer, as
    // U&" in the table shows.
    EXPECT_THROW(UnquoteIdentText(QStringLiteral("a"), q, QStringLiteral("\"\"")), EAssertionFailed);
    EXPECT_THROW(QuoteIdentText(QString(), q, q), EAssertionFailed);
}

TEST_F(ProviderTest, QualifiedNamesCompareByTheDialectsRules)
{
    // Returns an owner. Used as name("a").get() inside an expectation, the temporary lives until
    // the end of that full statement, so the raw pointer stays valid for the comparison.
    auto name = [&](const char *AText) {
        return std::unique_ptr<TSQLQualifiedName>(Ctx()->ParseQualifiedName(QString::fromLatin1(AText)));
    };
    // A name without parts; it counts as equal to a null pointer, so callers may use either for
    // "no name".
    std::unique_ptr<TSQLQualifiedName> empty(TSQLQualifiedName::Create(Ctx()));
    EXPECT_TRUE(Ctx()->IsQualifiedNamesEqual(nullptr, empty.get()));
    EXPECT_TRUE(Ctx()->IsQualifiedNamesEqual(nullptr, nullptr));
    EXPECT_FALSE(Ctx()->IsQualifiedNamesEqual(nullptr, name("a").get()));
    // Equality needs the same number of parts: a shared last part does not make s.t equal to t.
    EXPECT_FALSE(Ctx()->IsQualifiedNamesEqual(name("s.t").get(), name("t").get()));
    EXPECT_TRUE(Ctx()->IsQualifiedNamesEqual(name("S.T").get(), name("s.t").get()));
    EXPECT_FALSE(Ctx()->IsQualifiedNamesEqual(name("\"t\"").get(), name("t").get())); // "t" is not T
    // Together with the line before, this fixes the folding direction: unquoted t is read as T, so
    // the quoted upper-case form matches and the quoted lower-case form does not.
    EXPECT_TRUE(Ctx()->IsQualifiedNamesEqual(name("\"T\"").get(), name("t").get()));
    EXPECT_TRUE(Ctx()->IsQualifiedNamesFullEqual(name("a.b").get(), name("A.B").get()));
    EXPECT_FALSE(Ctx()->IsQualifiedNamesFullEqual(name("a.b").get(), nullptr));
    // Fewer parts first; then the object name decides before its prefixes.
    EXPECT_LT(Ctx()->CompareQualifiedNames(name("z").get(), name("a.b").get()), 0);
    // Both have two parts, so the last ones are compared first: a comes before b, and the prefixes
    // z and a, which would give the opposite order, are not reached.
    EXPECT_LT(Ctx()->CompareQualifiedNames(name("z.a").get(), name("a.b").get()), 0);

    // Orderings for display: links first, then part counts, then parts from the last.
    EXPECT_LT(CompareNamesForOrder(name("z").get(), name("a.b").get()), 0);
    // Here the leftmost part decides, unlike in CompareQualifiedNames: b against A, ignoring case,
    // puts b.a after A.B although its object name a comes before B.
    EXPECT_GT(CompareNamesForOrder(name("b.a").get(), name("A.B").get()), 0);
    // Case does not count even as a tie-breaker; the result is exactly 0.
    EXPECT_EQ(CompareNamesForOrder(name("x.Y").get(), name("X.y").get()), 0);
    std::unique_ptr<TSQLQualifiedName> linked(name("a"));
    // The link is itself a qualified name, here with the single part lnk.
    linked->DBLink.Set(TSQLQualifiedName::Create(Ctx()));
    linked->DBLink->AddName(QStringLiteral("lnk"), false);
    // The link outweighs the part count: the linked name has one part and still sorts after z.z.z
    // with its three.
    EXPECT_GT(CompareNamesForOrder(linked.get(), name("z.z.z").get()), 0);
}

TEST_F(ProviderTest, NameCandidatesAndNameParts)
{
    // Supplies the defaults that complete short names. The context gets only its address, so it
    // must be detached before this local is destroyed.
    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->SetMetadataContainer(&catalog);
    catalog.SetDefaultDatabaseNameStr(QStringLiteral("db"));
    // The semicolon separates two schemas, and their order here is the order in which candidates
    // appear.
    catalog.SetDefaultSchemaNamesStr(QStringLiteral("dbo;s2"));
    // Flattens the candidate list to texts, so that both the content and the order are compared.
    // The returned list belongs to the caller.
    auto candidates = [&](const char *AText) {
        std::unique_ptr<TSQLQualifiedName> name(Ctx()->ParseQualifiedName(QString::fromLatin1(AText)));
        std::unique_ptr<TSQLQualifiedNamesList> list(GetNameCandidates(name.get()));
        QStringList result;
        for (int i = 0; i < list->Count(); ++i)
            result << list->Items(i)->QualifiedName();
        return result;
    };
    // The name as written comes first, then one completed name for each default schema: 1 + 2 = 3
    // entries.
    EXPECT_EQ(candidates("t"), (QStringList{"t", "db.dbo.t", "db.s2.t"}));
    // With a schema given, the default schemas play no part and only the database is added.
    EXPECT_EQ(candidates("s.t"), (QStringList{"s.t", "db.s.t"}));
    // Nothing is missing from a three-part name, yet the completed form is still listed after the
    // written one; duplicates are not removed, so callers must put up with them.
    EXPECT_EQ(candidates("x.s.t"), (QStringList{"x.s.t", "x.s.t"}));

    // Parts are counted from the right: the last is the name and the one before it the schema.
    // Whatever stands further left is the database, joined by dots, so srv.x.s.t gives srv.x.
    EXPECT_EQ(Ctx()->ExtractNameFromFullName(QStringLiteral("x.s.t")), QStringLiteral("t"));
    EXPECT_EQ(Ctx()->ExtractSchemaFromFullName(QStringLiteral("x.s.t")), QStringLiteral("s"));
    EXPECT_EQ(Ctx()->ExtractDatabaseFromFullName(QStringLiteral("srv.x.s.t")), QStringLiteral("srv.x"));
    // A part that is absent gives an empty string and no error.
    EXPECT_EQ(Ctx()->ExtractSchemaFromFullName(QStringLiteral("t")), QString());
    EXPECT_EQ(Ctx()->ExtractDatabaseFromFullName(QStringLiteral("s.t")), QString());
    EXPECT_EQ(Ctx()->ExtractNameFromFullName(QStringLiteral("a\"b")), QString()); // not a name

    // Custom aggregates of the catalog are found through the candidates.
    catalog.CustomAggregateFunctions()->Add(QStringLiteral("db.dbo.median"));
    std::unique_ptr<TSQLQualifiedName> median(Ctx()->ParseQualifiedName(QStringLiteral("MEDIAN")));
    // MEDIAN is completed to db.dbo.MEDIAN by the defaults and then matches the entry ignoring
    // case; as a bare name it would not match.
    EXPECT_TRUE(Ctx()->IsNameOfCustomAggregate(median.get()));
    // Rewrites the name in place, and not only its case: the one-part name takes over the three
    // parts of the catalog's entry.
    Ctx()->AggregateNormalize(median.get());
    EXPECT_EQ(median->QualifiedName(), QStringLiteral("db.dbo.median"));
    std::unique_ptr<TSQLQualifiedName> mode(Ctx()->ParseQualifiedName(QStringLiteral("mode")));
    EXPECT_FALSE(Ctx()->IsNameOfCustomAggregate(mode.get()));
    catalog.CustomAggregateFunctions()->Clear();
    // Detached while the catalog still exists, so the context is not left with a pointer to a dead
    // local.
    Ctx()->SetMetadataContainer(nullptr);
}

TEST_F(ProviderTest, AggregateAndFunctionListsFollowTheDialect)
{
    // Built part by part: aggregate names are keywords of the test grammar.
    auto name = [&](const char *AText) {
        std::unique_ptr<TSQLQualifiedName> result(TSQLQualifiedName::Create(Ctx()));
        result->AddName(QString::fromLatin1(AText), false);
        return result;
    };
    EXPECT_TRUE(Ctx()->IsNameOfPrefixedAggregate(name("sum").get()));
    EXPECT_TRUE(Ctx()->IsNameOfStarAggregate(name("COUNT").get()));
    EXPECT_FALSE(Ctx()->IsNameOfStarAggregate(name("max").get()));
    EXPECT_FALSE(Ctx()->IsNameOfAggregate(name("max").get())); // the one-parameter list is empty
    EXPECT_FALSE(Ctx()->IsNameOfBuiltinFunction(name("upper").get()));
    std::unique_ptr<TSQLQualifiedName> count(name("count"));
    Ctx()->AggregateNormalize(count.get());
    // The name was given as count and takes the spelling of the dialect's list.
    EXPECT_EQ(count->QualifiedName(), QStringLiteral("Count"));
    EXPECT_EQ(*Ctx()->ComparisonOperators(), (QStringList{"=", ">", ">=", "<", "<=", "<>"}));

    // A dialect change rebuilds the lists from the new dialect.
    class TFunctions : public TvxGrammarTestSyntaxProvider
    {
    public:
        // Assigns the whole list instead of appending, so whatever the caller passed in is
        // dropped.
        void GetBuiltinFunctionNames(QStringList &Names) override { Names = QStringList{QStringLiteral("Upper")}; }
        void GetComparisonOperators(QStringList &sl) override { sl = QStringList{QStringLiteral("==")}; }
    } functions;
    // Nothing asks for a rebuild explicitly; changing the provider is enough to make the lists
    // gathered from the earlier dialect go out of use.
    Ctx()->SetSyntaxProvider(&functions);
    std::unique_ptr<TSQLQualifiedName> upper(name("UPPER"));
    EXPECT_TRUE(Ctx()->IsNameOfBuiltinFunction(upper.get()));
    Ctx()->BuiltinFunctionNormalize(upper.get());
    EXPECT_EQ(upper->QualifiedName(), QStringLiteral("Upper"));
    EXPECT_EQ(*Ctx()->ComparisonOperators(), QStringList{QStringLiteral("==")});
    // The functions object is a local too, so the fixture's provider returns before it dies. The
    // name now reads Upper, and it is still not found, because the list it came from is gone.
    Ctx()->SetSyntaxProvider(Provider.get());
    EXPECT_FALSE(Ctx()->IsNameOfBuiltinFunction(upper.get()));
}

TEST_F(ProviderTest, IdentifierChecksMayRunOnSeveralThreads)
{
    // The threads only count mismatches; the single expectation after the joins reports them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // All four threads ask for the same 200 names, col_0 to col_199, so they meet on
                // the same texts while the refused ones are asked for in between.
                if (!Ctx()->IsValidIdent(QStringLiteral("col_%1").arg(i)))
                    ++wrong;
                if (Ctx()->IsValidIdent(QStringLiteral("select")) || Ctx()->IsValidIdent(QStringLiteral("a b")))
                    ++wrong;
            }
        });
    // Joining comes before the count is read, and before the vector goes: destroying a std::thread
    // that is still joinable ends the process.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The name lists are made by whichever thread asks first, while the other
// threads go on making nodes of their own: every thread sees the whole lists,
// and the context's count of nodes leaves the lists' nodes out exactly.
TEST_F(ProviderTest, NameListsMadeWhileOtherThreadsMakeNodes)
{
    class TFunctions : public TvxGrammarTestSyntaxProvider
    {
    public:
        void GetBuiltinFunctionNames(QStringList &Names) override
        {
            // With 200 entries, a thread that saw the list half made would miss names near its
            // end, such as Fn199.
            for (int i = 0; i < 200; ++i)
                Names << QStringLiteral("Fn%1").arg(i);
        }
    } functions;
    // Each round takes a fresh context, because the first request that makes the lists happens
    // only once per context and dialect.
    for (int round = 0; round < 5; ++round) {
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(&functions);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(&context));
                    // Thread 0 asks for FN0 to FN49 and thread 3 for FN150 to FN199, so together
                    // they cover the whole list, in a case that differs from its entries.
                    name->AddName(QStringLiteral("FN%1").arg((t * 50 + i) % 200), false);
                    std::unique_ptr<TSQLQualifiedName> sum(TSQLQualifiedName::Create(&context));
                    sum->AddName(QStringLiteral("sum"), false);
                    if (!context.IsNameOfBuiltinFunction(name.get()) || !context.IsNameOfPrefixedAggregate(sum.get()))
                        ++wrong;
                }
            });
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0);
        // The threads' own names were freed by their unique_ptrs, so anything above 0 would be a
        // list node counted by mistake, and a negative count one subtracted too often.
        EXPECT_EQ(context.AstNodesCount(), 0);
        context.SetSyntaxProvider(nullptr);
    }
}

TEST(TextAnswers, KeepsOneAnswerPerExactText)
{
    // Find has three results: -1 for a text never inserted, 0 for a stored false and 1 for a
    // stored true.
    TvxTextAnswers answers;
    EXPECT_EQ(answers.Find(u"a"), -1);
    // Texts that differ only in their last unit, in length, in case, or
    // beyond the basic plane; many of them, so the table grows.
    QStringList texts{QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ab"),
                      QStringLiteral("abcd"), QStringLiteral("abce"), QStringLiteral("abcde"),
                      QStringLiteral("l_extendedprice"), QStringLiteral("l_extendedpricf"),
                      QString::fromUtf8("stra\u00dfe"), QString::fromUtf8("\U0001F600x")};
    // Together with the 11 texts above this makes 511, all different.
    for (int i = 0; i < 500; ++i)
        texts << QStringLiteral("name_%1").arg(i);
    // Even positions store true and odd ones false, so neighbours such as "abcd" and "abce" hold
    // opposite answers and a mix-up between them shows.
    for (int i = 0; i < texts.size(); ++i)
        answers.Insert(texts[i], i % 2 == 0);
    // Holds only if no two texts share an entry; the empty text counts as one, and "a" and "A" as
    // two.
    EXPECT_EQ(answers.Count(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(answers.Find(texts[i]), i % 2 == 0 ? 1 : 0) << texts[i].toStdString();
    // Never inserted, though "ab" and "abcd" were: neither a shorter nor a longer relative may
    // answer for it.
    EXPECT_EQ(answers.Find(u"abc"), -1);
    EXPECT_EQ(answers.Find(u"name_500"), -1);

    // A second answer for a text replaces the first; clearing forgets all.
    answers.Insert(QStringLiteral("a"), true);
    // "a" stood at position 1 and so held false until now; the count stays at 511.
    EXPECT_EQ(answers.Find(u"a"), 1);
    EXPECT_EQ(answers.Count(), texts.size());
    answers.Clear();
    EXPECT_EQ(answers.Count(), 0);
    EXPECT_EQ(answers.Find(u"a"), -1);
}

TEST_F(ProviderTest, AggregateLookUpsFollowCaseRulesAndListChanges)
{
    // The text goes in as one part without being parsed, so keywords and letters the grammar might
    // refuse can be used.
    auto name = [&](const QString &AText) {
        std::unique_ptr<TSQLQualifiedName> result(TSQLQualifiedName::Create(Ctx()));
        result->AddName(AText, false);
        return result;
    };
    // Gives the spelling after normalizing, which is the given text itself when no list holds it.
    auto normalized = [&](const QString &AText) {
        std::unique_ptr<TSQLQualifiedName> n(name(AText));
        Ctx()->AggregateNormalize(n.get());
        return n->QualifiedName();
    };
    // Entries that differ only in case, letters beyond ASCII (a final sigma,
    // a letter outside the basic plane) and names of one first letter but
    // two lengths.
    class TAggregates : public TvxGrammarTestSyntaxProvider
    {
    public:
        // A list left unset stays empty, so a dialect answers no for that kind of aggregate.
        QStringList Prefixed, OneParam, Star, Multi;
        void GetPrefixed1ParamAggregateNames(QStringList &Names) override { Names = Prefixed; }
        void Get1ParamAggregateNames(QStringList &Names) override { Names = OneParam; }
        void GetStarAggregateNames(QStringList &Names) override { Names = Star; }
        void GetMultiParamAggregateNames(QStringList &Names) override { Names = Multi; }
    } first, second;
    // Each of these letters takes two UTF-16 units, so the pair matches only if case is folded by
    // whole characters and not unit by unit.
    const QString deseretUpper = QString::fromUcs4(U"\U00010400X");
    const QString deseretLower = QString::fromUcs4(U"\U00010428x");
    // Summ shares its first three letters with Sum and stands before it, so a match on the
    // beginning alone would give the wrong entry; SUM is never chosen, because Sum precedes it.
    first.Prefixed = {QStringLiteral("Summ"), QStringLiteral("Sum"), QStringLiteral("SUM")};
    first.OneParam = {QStringLiteral("Median"), QString::fromUtf8("Äggr"), deseretUpper};
    first.Star = {QString::fromUtf8("ΣΥΣ")};
    // sum is also in the prefixed list, which makes it an aggregate of both kinds with two
    // spellings to choose from.
    first.Multi = {QStringLiteral("Corr"), QStringLiteral("sum")};
    second.OneParam = {QStringLiteral("Mode")};
    second.Multi = {QStringLiteral("COVAR")};

    Ctx()->SetSyntaxProvider(&first);
    const struct {
        QString text;
        bool prefixed, oneParam, star, multi;
        QString normalized;
    } cases[] = {
        {QStringLiteral("sum"), true, false, false, true, QStringLiteral("Sum")}, // first match, prefixed list first
        {QStringLiteral("SUMM"), true, false, false, false, QStringLiteral("Summ")},
        {QStringLiteral("su"), false, false, false, false, QStringLiteral("su")},
        {QStringLiteral("MEDIAN"), false, true, false, false, QStringLiteral("Median")},
        {QString::fromUtf8("äGGR"), false, true, false, false, QString::fromUtf8("Äggr")},
        {deseretLower, false, true, false, false, deseretUpper},
        {QString::fromUtf8("σύς"), false, false, false, false, QString::fromUtf8("σύς")}, // an accent is not case
        {QString::fromUtf8("σΥς"), false, false, true, false, QString::fromUtf8("ΣΥΣ")},
        {QString::fromUtf8("συ"), false, false, false, false, QString::fromUtf8("συ")},
        {QStringLiteral("corr"), false, false, false, true, QStringLiteral("Corr")},
        {QStringLiteral("mode"), false, false, false, false, QStringLiteral("mode")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Ctx()->IsNameOfPrefixedAggregate(name(c.text).get()), c.prefixed);
        EXPECT_EQ(Ctx()->IsNameOfAggregate(name(c.text).get()), c.oneParam);
        EXPECT_EQ(Ctx()->IsNameOfStarAggregate(name(c.text).get()), c.star);
        EXPECT_EQ(Ctx()->IsNameOfMultiparamAggregate(name(c.text).get()), c.multi);
        EXPECT_EQ(normalized(c.text), c.normalized);
        // A new name is needed because the call may rewrite it. With all four flags set, the
        // result must agree with the four separate questions, and the spelling with
        // AggregateNormalize.
        std::unique_ptr<TSQLQualifiedName> all(name(c.text));
        EXPECT_EQ(Ctx()->NormalizeIfAggregate(all.get(), TvxBaseSQLContext::alPrefixed | TvxBaseSQLContext::alOneParam |
                                                             TvxBaseSQLContext::alStar |
                                                             TvxBaseSQLContext::alMultiParam),
                  c.prefixed || c.oneParam || c.star || c.multi);
        EXPECT_EQ(all->QualifiedName(), c.normalized);
    }
    // A name looked for in some lists only is an aggregate when one of them
    // or the catalog's custom aggregates hold it; it is then spelled as the
    // first list holding it spells it (asked for or not), else as the
    // catalog does.
    {
        TvxMetadataContainer catalog(nullptr, Ctx());
        Ctx()->SetMetadataContainer(&catalog);
        // Clashes on purpose with the dialect's Corr, to show whose spelling wins.
        catalog.CustomAggregateFunctions()->Add(QStringLiteral("CORR"));
        catalog.CustomAggregateFunctions()->Add(QStringLiteral("Mean"));
        using C = TvxBaseSQLContext;
        const struct {
            QString text;
            // Flags joined by |, naming the lists whose membership counts as a yes.
            unsigned lists;
            bool aggregate;
            QString spelled;
        } some[] = {
            {QStringLiteral("sum"), C::alOneParam | C::alMultiParam, true, QStringLiteral("Sum")},
            {QStringLiteral("SUMM"), C::alOneParam | C::alStar, false, QStringLiteral("SUMM")},
            {QStringLiteral("corr"), C::alPrefixed | C::alOneParam, true, QStringLiteral("Corr")},
            {QStringLiteral("MEAN"), C::alPrefixed, true, QStringLiteral("Mean")},
            {QStringLiteral("median"), C::alStar, false, QStringLiteral("median")},
            {QStringLiteral("median"), C::alOneParam, true, QStringLiteral("Median")},
        };
        // For corr neither list asked for holds it, so the yes comes from the catalog's CORR, yet
        // the spelling Corr comes from the multi-parameter list. SUMM is only in the prefixed
        // list, which is not asked for, so the answer is no and the text stays untouched.
        for (const auto &c : some) {
            SCOPED_TRACE(c.text.toStdString());
            std::unique_ptr<TSQLQualifiedName> n(name(c.text));
            EXPECT_EQ(Ctx()->NormalizeIfAggregate(n.get(), c.lists), c.aggregate);
            EXPECT_EQ(n->QualifiedName(), c.spelled);
        }
        catalog.CustomAggregateFunctions()->Clear();
        Ctx()->SetMetadataContainer(nullptr);
    }
    // Two-part names never equal one-part entries of the same first part.
    std::unique_ptr<TSQLQualifiedName> qualified(name(QStringLiteral("sum")));
    qualified->AddName(QStringLiteral("x"), false);
    EXPECT_FALSE(Ctx()->IsNameOfPrefixedAggregate(qualified.get()));

    // Another dialect's lists replace the first's, look-ups included.
    Ctx()->SetSyntaxProvider(&second);
    EXPECT_FALSE(Ctx()->IsNameOfPrefixedAggregate(name(QStringLiteral("sum")).get()));
    EXPECT_FALSE(Ctx()->IsNameOfAggregate(name(QStringLiteral("median")).get()));
    EXPECT_TRUE(Ctx()->IsNameOfAggregate(name(QStringLiteral("MODE")).get()));
    EXPECT_EQ(normalized(QStringLiteral("covar")), QStringLiteral("COVAR"));
    // Coming back to a dialect reads its lists anew.
    second.OneParam = {QStringLiteral("Median")};
    Ctx()->SetSyntaxProvider(Provider.get());
    Ctx()->SetSyntaxProvider(&second);
    EXPECT_TRUE(Ctx()->IsNameOfAggregate(name(QStringLiteral("median")).get()));
    EXPECT_FALSE(Ctx()->IsNameOfAggregate(name(QStringLiteral("mode")).get()));
    // Both dialects are locals of this test, so the context must let go of them before it ends.
    Ctx()->SetSyntaxProvider(Provider.get());
}
