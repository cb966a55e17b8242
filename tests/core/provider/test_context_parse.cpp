// The SQL context's parse entry points and their error rules, SELECT
// detection, FROM-source builders, and the metadata entry points.

#include "provider_fixture.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxParser.h"
#include "core/vxQualifiedName.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"

#include <thread>
#include <vector>

using namespace vxplatform;

namespace {

// The error a statement-level parse raises.
EvxSQLError ParseError(const std::function<void()> &AParse)
{
    // Catches EvxSQLError alone; an exception of another type passes through and fails the test by
    // itself.
    try {
        AParse();
    } catch (const EvxSQLError &e) {
        // Returned as a copy, because the caught object ends with the handler.
        return e;
    }
    // Marks the test as failed but goes on. The empty error lets the caller's remaining checks
    // run.
    ADD_FAILURE() << "no EvxSQLError";
    return EvxSQLError(QString(), QString());
}

// The trees of ACount parses of AText on each of four threads at once.
std::vector<std::unique_ptr<TSQLSelectStatement>> ParseOnFourThreads(TvxBaseSQLContext *AContext,
                                                                     const QString &AText, int ACount)
{
    // All four inner vectors exist before the first thread starts and the outer one does not grow,
    // so each thread's reference to its own vector stays valid. No two threads write to the same
    // vector, so no lock is needed here.
    std::vector<std::vector<std::unique_ptr<TSQLSelectStatement>>> trees(4);
    std::vector<std::thread> threads;
    for (auto &own : trees)
        threads.emplace_back([&] {
            for (int i = 0; i < ACount; ++i)
                own.emplace_back(AContext->ParseSelect(AText));
        });
    // The trees may be read only after every thread has been joined. Destroying a std::thread that
    // is still joinable would end the program.
    for (std::thread &thread : threads)
        thread.join();
    std::vector<std::unique_ptr<TSQLSelectStatement>> all;
    for (auto &own : trees)
        for (auto &tree : own)
            all.push_back(std::move(tree));
    // Holds 4 * ACount entries. An entry may be null, so callers check each one before printing
    // it.
    return all;
}

} // namespace

TEST_F(ProviderTest, SelectStatementsParseAndOtherStatementsAreRefused)
{
    // The parse returns a plain pointer that the caller owns, so each result goes straight into a
    // unique_ptr.
    std::unique_ptr<TSQLSelectStatement> plain(Ctx()->ParseSelect(QStringLiteral("select a from t where b = 1")));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Sql(plain.get()), QStringLiteral("SELECT a FROM t WHERE b = 1"));
    // Leading brackets, blanks and comments are stepped over by the check.
    std::unique_ptr<TSQLSelectStatement> bracketed(
        Ctx()->ParseSelect(QStringLiteral("  /* c */ ((select a from t) union (select b from u))")));
    EXPECT_NE(bracketed, nullptr);

    const struct
    {
        const char *Text;
        // The word the error must name. In "(update t set a = 1)" that is update and not the
        // bracket before it.
        const char *Token;
    } notSelects[] = {
        {"insert into t values (1)", "insert"},
        {"(update t set a = 1)", "update"},
        // WITH is checked for a following INSERT or UPDATE even where the
        // dialect has no common table expressions.
        {"with x as (select 1) update t set a = 1", "update"},
    };
    for (const auto &c : notSelects) {
        // The delete frees the tree if a parse succeeds against expectation, so the test fails in
        // ParseError without also leaving nodes behind in the context.
        const EvxSQLError e = ParseError([&] { delete Ctx()->ParseSelect(QString::fromLatin1(c.Text)); });
        EXPECT_EQ(e.ErrorKind(), ekNotSelectStatement) << c.Text;
        EXPECT_EQ(e.ErrorMessage(), QStringLiteral("Not a SELECT SQL statement.")) << c.Text;
        EXPECT_EQ(e.ErrorTokenValue(), QString::fromLatin1(c.Token)) << c.Text;
    }

    // A SELECT that ends early: the message names the end of the text.
    const EvxSQLError early = ParseError([&] { delete Ctx()->ParseSelect(QStringLiteral("select a from t where")); });
    // ErrorMessage() is the short text alone, while Message() also tells the unexpected token and
    // its position.
    EXPECT_EQ(early.ErrorMessage(), QStringLiteral("Invalid SELECT statement."));
    EXPECT_EQ(early.ErrorTokenValue(), QStringLiteral("EOF"));
    EXPECT_TRUE(early.Message().contains(QStringLiteral("Unexpected token \"EOF\" at line 1")));

    const EvxSQLError sub = ParseError([&] { delete Ctx()->ParseSubQuery(QStringLiteral("select a, , b from t")); });
    EXPECT_EQ(sub.ErrorMessage(), QStringLiteral("Invalid SELECT statement."));
    EXPECT_EQ(sub.ErrorTokenValue(), QStringLiteral(","));
    // In "select a, , b from t" the first comma is in column 9 and the second in column 11. The
    // second one is reported, since an expression should stand there.
    EXPECT_EQ(sub.ErrorPos().col, 11);
}

TEST_F(ProviderTest, UnionSubQueryMustBeOneSelectBlock)
{
    std::unique_ptr<TSQLSubQuerySelectExpression> block(
        Ctx()->ParseUnionSubQuery(QStringLiteral("select a from t order by a")));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->OrderBy.get(), nullptr); // the statement's ORDER BY came along
    EXPECT_EQ(Sql(block.get()), QStringLiteral("SELECT a FROM t ORDER BY a"));

    // Brackets around the two halves make no difference: both texts are unions and not one block.
    for (const char *text : {"select a from t union select b from u", "(select a from t) union all (select b from u)"}) {
        const EvxSQLError e = ParseError([&] { delete Ctx()->ParseUnionSubQuery(QString::fromLatin1(text)); });
        EXPECT_EQ(e.ErrorKind(), ekNotASingleSelectStatement) << text;
        EXPECT_EQ(e.Message(), QStringLiteral("SQL query must be single SELECT statement")) << text;
        // The text itself is valid SQL, so no token is to blame: the token value is empty and the
        // message carries no position.
        EXPECT_EQ(e.ErrorTokenValue(), QString()) << text;
    }
}

TEST_F(ProviderTest, ExpressionLevelFailuresGiveNilAndOneMessage)
{
    // One list serves the whole test. The parses append to it without clearing it, so its size
    // grows by one with each failure: 1, 2, 3.
    QStringList errors;
    std::unique_ptr<TSQLExpressionItem> good(Ctx()->ParseExpression(QStringLiteral("a + b * 2"), &errors));
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(errors.isEmpty());

    EXPECT_EQ(Ctx()->ParseExpression(QStringLiteral("a +"), &errors), nullptr);
    ASSERT_EQ(errors.size(), 1);
    // The text "a +" has three characters, so the end of text is at position 4. The leading blank
    // is part of the message.
    EXPECT_EQ(errors[0], QStringLiteral(" Unexpected token \"EOF\" at line 1, pos 4"));
    EXPECT_EQ(Ctx()->ParseExpression(QStringLiteral("a +")), nullptr); // no list: nothing to add

    std::unique_ptr<TSQLExpressionsList> list(Ctx()->ParseExpressionsList(QStringLiteral("1, x, 'y'"), &errors));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(Ctx()->ParseExpressionsList(QStringLiteral("1,"), &errors), nullptr);
    EXPECT_EQ(errors.size(), 2);

    // The two flags are strictness and whether boolean constants are allowed, in the order that
    // the options test further down goes through.
    std::unique_ptr<TSQLExpressionItem> condition(
        Ctx()->ParseLogicalExpression(QStringLiteral("a = 1 and b < 2"), true, false, &errors));
    ASSERT_NE(condition, nullptr);
    EXPECT_TRUE(condition->IsLogical());
    EXPECT_EQ(Ctx()->ParseLogicalExpression(QStringLiteral("a = "), true, false, &errors), nullptr);
    EXPECT_EQ(errors.size(), 3);

    // Name-level and select-item failures are silent.
    std::unique_ptr<TSQLSelectItem> item(Ctx()->ParseSelectItem(QStringLiteral("a + 1 as total")));
    EXPECT_NE(item, nullptr);
    // Takes no error list here, so the null result is the only sign of failure.
    EXPECT_EQ(Ctx()->ParseSelectItem(QStringLiteral("a +")), nullptr);

    // A FROM source is statement level.
    std::unique_ptr<TSQLFromSource> source(Ctx()->ParseDatasource(QStringLiteral("dbo.t x")));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Sql(source.get()), QStringLiteral("dbo.t x"));
    // Unlike the expression parses, an incomplete source throws EvxSQLError instead of returning
    // null.
    const EvxSQLError bad = ParseError([&] { delete Ctx()->ParseDatasource(QStringLiteral("dbo.")); });
    EXPECT_EQ(bad.ErrorMessage(), QStringLiteral("Invalid FROM object expression"));
}

TEST_F(ProviderTest, NamesAreReadByTheDialectsGrammar)
{
    // A keyword the grammar refuses as an identifier is no identifier.
    EXPECT_EQ(Ctx()->ParseIdentifier(QStringLiteral("select")), nullptr);
    // The whole text must be one identifier; a second word makes the parse fail instead of being
    // left over.
    EXPECT_EQ(Ctx()->ParseIdentifier(QStringLiteral("a b")), nullptr);
    EXPECT_EQ(Ctx()->ParseIdentifier(QStringLiteral("a /* c */")), nullptr); // no comments in names
    // Text that does not read as an identifier is taken whole as a quoted name. Quoting also makes
    // it case sensitive.
    std::unique_ptr<TastTokenIdentifier> spaced(Ctx()->ParseIdentifierQuoteIfNeed(QStringLiteral("a b")));
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->Token(), QStringLiteral("a b"));
    EXPECT_TRUE(spaced->CaseSensitive());
    std::unique_ptr<TastTokenIdentifier> keyword(Ctx()->ParseIdentifierQuoteIfNeed(QStringLiteral("select")));
    ASSERT_NE(keyword, nullptr);
    EXPECT_TRUE(keyword->CaseSensitive());
    std::unique_ptr<TastTokenIdentifier> withQuote(Ctx()->ParseIdentifierQuoteIfNeed(QStringLiteral("a\"b")));
    ASSERT_NE(withQuote, nullptr);
    // The quote inside the name survives in Token().
    EXPECT_EQ(withQuote->Token(), QStringLiteral("a\"b"));

    std::unique_ptr<TSQLDatabaseObject> object(Ctx()->ParseObjectName(QStringLiteral("db.\"My Schema\".t")));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Count(), 3);
    // Token() gives the part without its surrounding quotes, and the blank inside it stays.
    EXPECT_EQ(object->Items(1)->Token(), QStringLiteral("My Schema"));
    EXPECT_EQ(Ctx()->ParseObjectName(QStringLiteral("a b")), nullptr);
    std::unique_ptr<TSQLDatabaseObject> quoted(Ctx()->ParseObjectNameQuoteIfNeed(QStringLiteral("a b")));
    ASSERT_NE(quoted, nullptr);
    // "a b" does not parse as an object name, so it becomes one quoted part. It is not split at
    // the blank.
    EXPECT_EQ(quoted->Count(), 1);

    std::unique_ptr<TSQLQualifiedName> name(Ctx()->ParseQualifiedName(QStringLiteral("s.t")));
    ASSERT_NE(name, nullptr);
    // Compares the addresses of the class objects, so a derived kind of name would fail here as
    // well.
    EXPECT_EQ(&name->ClassType(), &TSQLQualifiedName::StaticClass());
    EXPECT_EQ(name->QualifiedName(), QStringLiteral("s.t"));
    EXPECT_EQ(Ctx()->ParseQualifiedName(QString()), nullptr);
    // Quoting does not help an empty text: it gives null, as the plain parse does.
    EXPECT_EQ(Ctx()->ParseQualifiedNameQuoteIfNeed(QString()), nullptr);
}

TEST_F(ProviderTest, WithoutASyntaxProvider)
{
    Ctx()->SetSyntaxProvider(nullptr);
    // Each of these calls needs the dialect and must throw the same message. The null arguments of
    // the last one do not matter, as the check on the provider comes first.
    for (auto parse : std::initializer_list<std::function<void()>>{
             [&] { delete Ctx()->ParseSelect(QStringLiteral("select 1")); },
             [&] { delete Ctx()->ParseExpression(QStringLiteral("1")); },
             [&] { Ctx()->IsSelectStatement(QStringLiteral("select 1")); },
             [&] { Ctx()->LoadMetadataObjects(nullptr, nullptr, nullptr, nullptr); }}) {
        try {
            parse();
            // Reached only when nothing was thrown. By default it records a failure without
            // throwing, so the handler below does not run for it.
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Syntax provider is not specified"));
        }
    }
    // The three name parses fall back to the text as written.
    std::unique_ptr<TastTokenIdentifier> id(Ctx()->ParseIdentifier(QStringLiteral("a b")));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Token(), QStringLiteral("a b"));
    // Taken as written but not as quoted, so it is not case sensitive, unlike the result of
    // ParseIdentifierQuoteIfNeed.
    EXPECT_FALSE(id->CaseSensitive());
    EXPECT_EQ(Ctx()->ParseIdentifier(QString()), nullptr);
    std::unique_ptr<TSQLDatabaseObject> object(Ctx()->ParseObjectName(QStringLiteral("x.y")));
    ASSERT_NE(object, nullptr);
    // With no grammar to split at the dot, "x.y" remains a single part.
    EXPECT_EQ(object->Count(), 1);
    EXPECT_EQ(Ctx()->ParseQualifiedName(QString()), nullptr);
}

TEST_F(ProviderTest, SelectDetectionOnTokenRanges)
{
    EXPECT_TRUE(Ctx()->IsSelectStatement(QStringLiteral("(select 1)")));
    EXPECT_FALSE(Ctx()->IsSelectStatement(QStringLiteral("delete from t")));
    // WITH counts only where the dialect has common table expressions.
    EXPECT_FALSE(Ctx()->IsSelectStatement(QStringLiteral("with x as (select 1) select * from x")));
    Provider->CTE = true;
    EXPECT_TRUE(Ctx()->IsSelectStatement(QStringLiteral("with x as (select 1) select * from x")));
    // Detection does not need a complete statement. WITH is enough as long as no INSERT or UPDATE
    // follows it.
    EXPECT_TRUE(Ctx()->IsSelectStatement(QStringLiteral("with")));

    UNIVERSALScanner scanner;
    scanner.Init(QStringLiteral("with x as (select 1) select * from x; update t set a = 1"));
    const TvxToken *error = nullptr;
    // The search does not end at the semicolon, so the UPDATE of the second statement is found.
    // The last argument says whether WITH may begin a SELECT, here without asking a provider.
    EXPECT_FALSE(TvxBaseSQLContext::IsSelectStatement(&scanner, error, true));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->val(), QStringLiteral("update"));
    // A stop before the UPDATE leaves it out.
    EXPECT_TRUE(TvxBaseSQLContext::IsSelectStatement(&scanner, 0, 10, error, true));
    // The pointer still held the update token from the call before, so a positive answer must
    // reset it to null.
    EXPECT_EQ(error, nullptr);
    EXPECT_FALSE(TvxBaseSQLContext::IsSelectStatement(&scanner, 0, -1, error, false));
    ASSERT_NE(error, nullptr);
    // With the last argument false, WITH itself is the refused word, and nothing behind it
    // matters.
    EXPECT_EQ(error->val(), QStringLiteral("with"));

    // After WITH every significant token is looked at, in any letter case;
    // words inside comments and strings, and longer or shorter words, are
    // none of INSERT and UPDATE. The error token is the word found.
    const struct
    {
        const char16_t *Text;
        const char16_t *Error; // nullptr: a SELECT
    } withCases[] = {
        {u"WITH x AS (SELECT 1) InSeRt INTO t SELECT 1", u"InSeRt"},
        {u"with x as (select 1)\n  -- update t\n  select /* insert */ 'update' from x", nullptr},
        {u"with x as (select 1) select inserted, updat, \"update\" from x", nullptr},
        {u"with x as (select 1) select 1 from x; UPDATE t set a = 1", u"UPDATE"},
        {u"  (  with x as (select 1) select 1 from x", nullptr},
    };
    // The last text passes although its outer bracket is never closed, because detection looks at
    // words and does not parse.
    for (const auto &c : withCases) {
        const QString text = QString::fromUtf16(c.Text);
        UNIVERSALScanner withScanner;
        withScanner.Init(text);
        // Reset for each text, so that a token from the scanner of the round before cannot be
        // mistaken for this round's result.
        error = nullptr;
        EXPECT_EQ(TvxBaseSQLContext::IsSelectStatement(&withScanner, error, true), c.Error == nullptr) << qPrintable(text);
        if (c.Error) {
            ASSERT_NE(error, nullptr) << qPrintable(text);
            EXPECT_EQ(error->val(), QString::fromUtf16(c.Error)) << qPrintable(text);
        } else {
            EXPECT_EQ(error, nullptr) << qPrintable(text);
        }
    }
    // A word with a unit beyond ASCII is upper-cased as Qt does it: a dotless
    // i upper-cases to I, so this text holds an INSERT wherever the scanner
    // reads it as one word.
    const QString dotless = QStringLiteral("with x as (select 1) \u0131nsert into t select 1");
    UNIVERSALScanner dotlessScanner;
    dotlessScanner.Init(dotless);
    // Whether the dotless i can begin a word is up to the scanner, so the test first finds out and
    // then derives the expected answer from it.
    bool oneWord = false;
    for (int i = 0; !dotlessScanner.GetToken(i)->IsEof(); ++i)
        oneWord = oneWord || dotlessScanner.GetToken(i)->val() == QStringLiteral("\u0131nsert");
    // If the word is read whole it upper-cases to INSERT and the text is refused. If it is split,
    // no piece equals INSERT and the text passes.
    EXPECT_EQ(TvxBaseSQLContext::IsSelectStatement(&dotlessScanner, error, true), !oneWord);
    // A stop between the tokens of a statement still ends the search there.
    UNIVERSALScanner stopScanner;
    stopScanner.Init(QStringLiteral("with x as (select 1) select 1 -- note\n update t set a = 1"));
    // Looks the index up instead of fixing a number, so the test does not depend on how blanks and
    // the comment are split into tokens. The loop relies on the text containing the word update.
    int updateAt = 0;
    while (stopScanner.GetToken(updateAt)->val() != QStringLiteral("update"))
        ++updateAt;
    // The stop index is inclusive: one before the UPDATE the text passes, and at the UPDATE it is
    // refused.
    EXPECT_TRUE(TvxBaseSQLContext::IsSelectStatement(&stopScanner, 0, updateAt - 1, error, true));
    EXPECT_FALSE(TvxBaseSQLContext::IsSelectStatement(&stopScanner, 0, updateAt, error, true));
}

TEST_F(ProviderTest, FromSourcesBuiltFromNamesAndCatalogObjects)
{
    std::unique_ptr<TSQLFromObject> named(Ctx()->CreateSQLFromObject(QStringLiteral("dbo.Orders"), QStringLiteral("o")));
    EXPECT_EQ(Sql(named.get()), QStringLiteral("dbo.Orders o"));
    // The name node must point back to the source that contains it.
    EXPECT_EQ(named->FromObj->Datasource, named.get());
    std::unique_ptr<TSQLFromObject> spaced(Ctx()->CreateSQLFromObject(QStringLiteral("Order Lines"), QString()));
    // A name with a blank becomes one quoted name; Lines is not taken for an alias.
    EXPECT_EQ(Sql(spaced.get()), QStringLiteral("\"Order Lines\""));
    try {
        // ParseIdentifierQuoteIfNeed accepts this same text, but building a source from it throws.
        delete Ctx()->CreateSQLFromObject(QStringLiteral("a\"b"), QString());
        FAIL();
    } catch (const EvxQueryBuilderError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid object name"));
    }

    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->SetMetadataContainer(&catalog);
    TvxMetadataProcedure *procedure = catalog.AddProcedure(QStringLiteral("dbo.report"));
    // The two parameters are added without names or values, and each turns into one NULL in the
    // call text.
    procedure->Parameters()->Add();
    procedure->Parameters()->Add();
    std::unique_ptr<TSQLFromSource> call(Ctx()->CreateSQLFromObject(procedure, nullptr));
    // No alias was given, so one is made from the procedure's own name: report becomes report_.
    EXPECT_EQ(Sql(call.get()), QStringLiteral("dbo.report(NULL, NULL) report_"));
    EXPECT_EQ(call->MetadataObject(), procedure);

    TvxMetadataTable *table = catalog.AddTable(QStringLiteral("dbo.items"));
    std::unique_ptr<TastTokenIdentifier> alias(TastTokenIdentifier::Create(Ctx(), QStringLiteral("i"), false));
    // The alias stays in the test's unique_ptr, so the call must not take ownership of it.
    std::unique_ptr<TSQLFromSource> tableSource(Ctx()->CreateSQLFromObject(table, alias.get()));
    EXPECT_EQ(Sql(tableSource.get()), QStringLiteral("dbo.items i"));
    EXPECT_EQ(tableSource->MetadataObject(), table);
    EXPECT_NE(dynamic_cast<TSQLFromObject *>(tableSource.get()), nullptr);
    // Both sources refer to objects in the catalog, so they go first. Then the context drops its
    // link, and the local catalog is destroyed at the end of the test. The context belongs to the
    // fixture and outlives the catalog.
    tableSource.reset();
    call.reset();
    Ctx()->SetMetadataContainer(nullptr);
}

namespace {

// Notes the name of each hook in call order and does not call the base class, so the null
// arguments the test passes are not used for any loading.
class TRecordingSyntaxProvider : public TvxGrammarTestSyntaxProvider
{
public:
    QStringList Calls;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *, TvxMetadataContainer *, TvxMetadataFilter *,
                             TSQLQualifiedName *) override
    {
        Calls << QStringLiteral("objects");
        // The caller passes no context of its own, so this checks that the context hands itself
        // on.
        EXPECT_NE(ASQLContext, nullptr);
    }
    void NotifyMetadataObjectsLoaded(QObject *, TvxMetadataContainer *, TvxMetadataFilter *,
                                     TSQLQualifiedName *) override
    {
        Calls << QStringLiteral("notified");
    }
    void LoadMetadataRelations(TvxBaseSQLContext *, QObject *, TvxMetadataContainer *, TvxMetadataFilter *,
                               TSQLQualifiedName *) override
    {
        Calls << QStringLiteral("relations");
    }
};

} // namespace

TEST_F(ProviderTest, MetadataEntryPointsGoThroughTheSyntaxProvider)
{
    TRecordingSyntaxProvider recording;
    Ctx()->SetSyntaxProvider(&recording);
    Ctx()->LoadMetadataObjects(nullptr, nullptr, nullptr, nullptr);
    Ctx()->LoadMetadataRelations(nullptr, nullptr, nullptr, nullptr);
    // Loading objects makes two entries, as the notification follows the load. Loading relations
    // makes one.
    EXPECT_EQ(recording.Calls, (QStringList{"objects", "notified", "relations"}));
    // The recording provider is a local of this test, so the fixture's provider is put back before
    // it goes away.
    Ctx()->SetSyntaxProvider(Provider.get());

    // The metadata provider link is dropped when that provider goes.
    auto metadata = std::make_unique<TvxBaseMetadataProvider>();
    Ctx()->SetMetadataProvider(metadata.get());
    EXPECT_EQ(Ctx()->MetadataProvider(), metadata.get());
    metadata.reset();
    EXPECT_EQ(Ctx()->MetadataProvider(), nullptr);
}

namespace {

// Records the options a logical-expression parse runs with.
struct TSeenOptions
{
    // Static, because the context makes the parser from its class and the test gets no pointer to
    // that instance.
    static inline bool Strict = false;
    static inline bool AllowBooleans = false;
    static inline int ParserParams = 0;
};

class TOptionsParser : public UNIVERSALParser
{
public:
    using UNIVERSALParser::UNIVERSALParser;
    void ParseLogicalExpressionWayCalc(TvxWayPointsList &ways) override
    {
        // The options are read while the parse is running, which shows that they were set before
        // it began. The base class then does the real work, so the parse still gives a tree.
        TSeenOptions::Strict = StrictLogicalExpressions();
        TSeenOptions::AllowBooleans = AllowBooleanConstants();
        UNIVERSALParser::ParseLogicalExpressionWayCalc(ways);
    }
};

class TOptionsProvider : public TvxGrammarTestSyntaxProvider
{
public:
    TvxBaseParserClass GetParserClass() const override { return vxParserClass<TOptionsParser>(); }
    void SetParserParams(TvxBaseParser *AParser) override
    {
        // Counts the parsers configured by this dialect, one call for each.
        ++TSeenOptions::ParserParams;
        AParser->ServerVersion = 7;
    }
};

} // namespace

TEST_F(ProviderTest, LogicalExpressionOptionsReachTheParser)
{
    TOptionsProvider options;
    Ctx()->SetSyntaxProvider(&options);
    // The context's own identifier parser is made once, on first use.
    EXPECT_TRUE(Ctx()->IsValidIdent(QStringLiteral("a")));
    // The call above has already made the context's own parser and raised the counter. Setting it
    // to zero here leaves just the parses below to be counted.
    TSeenOptions::ParserParams = 0;
    // Two values for each flag give four parses. Swapped arguments would show up in the rounds
    // where the flags differ.
    for (const bool strict : {true, false})
        for (const bool booleans : {true, false}) {
            std::unique_ptr<TSQLExpressionItem> e(
                Ctx()->ParseLogicalExpression(QStringLiteral("a = 1"), strict, booleans));
            EXPECT_NE(e, nullptr);
            EXPECT_EQ(TSeenOptions::Strict, strict);
            EXPECT_EQ(TSeenOptions::AllowBooleans, booleans);
        }
    // Every parse makes its own parser, configured by the dialect.
    EXPECT_EQ(TSeenOptions::ParserParams, 4);
    // The options provider is a local, so the context must let go of it before the test returns.
    Ctx()->SetSyntaxProvider(Provider.get());
}

// The dialect's aggregate lists are made by the first parse that meets a
// call, here on several threads at once (on a context of its own, so the
// lists are made during the test).
TEST_F(ProviderTest, AggregateListsFirstReadOnSeveralThreads)
{
    // Declared before the trees so that it is destroyed after them, since the nodes belong to this
    // context.
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(Provider.get());
    const QString text = QStringLiteral("select SUM(a), count(*), max(b) from t group by c");
    // Ten parses on each of four threads give 40 trees.
    const auto trees = ParseOnFourThreads(&context, text, 10);
    std::unique_ptr<TSQLSelectStatement> after(context.ParseSelect(text));
    ASSERT_NE(after, nullptr);
    // The expected text comes from a parse made after the threads have ended, when the lists
    // already exist. The trees from the first, overlapping parses must print the same.
    const QString expected = Sql(after.get());
    for (const auto &tree : trees) {
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(Sql(tree.get()), expected);
    }
}

// The context hands the scanner of one parse to the next; parses that overlap
// (on other threads) and a failed parse in between must not disturb it.
TEST_F(ProviderTest, ParsesInTurnAndOnSeveralThreadsGiveTheSameTrees)
{
    const QString text = QStringLiteral("select a, b from t where c = 1 and d = 'x' order by a");
    std::unique_ptr<TSQLSelectStatement> first(Ctx()->ParseSelect(text));
    ASSERT_NE(first, nullptr);
    const QString expected = Sql(first.get());
    // This one fails inside the grammar, while the UPDATE below is refused by the check for a
    // SELECT, so the context is left from two different points of failure.
    EXPECT_THROW(delete Ctx()->ParseSelect(QStringLiteral("select a from where")), EvxSQLError);
    EXPECT_THROW(delete Ctx()->ParseSelect(QStringLiteral("update t set a = 1")), EvxSQLError);
    std::unique_ptr<TSQLExpressionItem> between(Ctx()->ParseExpression(QStringLiteral("x + 1")));
    EXPECT_NE(between, nullptr);
    std::unique_ptr<TSQLSelectStatement> again(Ctx()->ParseSelect(text));
    ASSERT_NE(again, nullptr);
    // Equal text shows that nothing of the two failed parses or of the expression in between
    // reached this one.
    EXPECT_EQ(Sql(again.get()), expected);

    // 25 parses on each thread give 100 trees. The returned vector lives until the loop ends, so
    // the references into it stay valid.
    for (const auto &tree : ParseOnFourThreads(Ctx(), text, 25)) {
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(Sql(tree.get()), expected);
    }
}
