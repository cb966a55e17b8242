// The syntax provider base: defaults, probe queries, keyword list, literals,
// notifications, errors and the catalog loading hooks.

#include "provider_fixture.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxLog.h"
#include "core/vxQualifiedName.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"

using namespace vxplatform;

namespace {

// Records the catalog calls that reach the metadata provider.
class TRecordingMetadataProvider : public TvxBaseMetadataProvider
{
public:
    // The answer of CanExecSQL(). The load test sets it to false midway to switch from the server
    // and driver steps to the provider's own LoadMetadataForTable().
    bool ExecSQL = true;
    // The calls in order of arrival. Tests compare the whole list, so each override appends
    // exactly one entry.
    QStringList Calls;

    bool CanExecSQL() const override { return ExecSQL; }
    // Only logs the call: the table gets no fields here.
    void LoadMetadataForTable(TvxBaseSQLContext *, QObject *, TvxMetadataTable *) override
    {
        Calls << QStringLiteral("LoadMetadataForTable");
    }
    // Also adds a field, so the table's list is no longer empty afterwards. The check that a
    // loaded list is left alone depends on this.
    void LoadFieldsForTableFromDriver(TvxBaseSQLContext *, QObject *, TvxMetadataTable *ATable) override
    {
        Calls << QStringLiteral("driver");
        ATable->OwnFields()->AddField(QStringLiteral("from_driver"));
    }
    void LoadParamsForProcedureFromDriver(TvxBaseSQLContext *, QObject *, TvxMetadataProcedure *) override
    {
        Calls << QStringLiteral("driver params");
    }
    void LoadFieldsForProcedureFromDriver(TvxBaseSQLContext *, QObject *, TvxMetadataProcedure *) override
    {
        Calls << QStringLiteral("driver fields");
    }
};

// A dialect whose server loader fails.
class TFailingServerProvider : public TvxGrammarTestSyntaxProvider
{
public:
    using TvxGrammarTestSyntaxProvider::TvxGrammarTestSyntaxProvider;
    // Throws on each call, so a field found in the table afterwards can only have come from the
    // driver step.
    void LoadFieldsForTableFromServer(TvxBaseSQLContext *, QObject *, TvxMetadataTable *) override
    {
        throw Exception(QStringLiteral("server down"));
    }
    // Neither throws nor adds anything, so the driver steps for procedures still have work to do.
    void LoadParamsForProcedureFromServer(TvxBaseSQLContext *, QObject *, TvxMetadataProcedure *) override {}
};

// Puts messages of every level into one list, so the tests check the text of a message and not the
// level it was logged at.
class TCollectingLogger : public IvxLogger
{
public:
    QStringList Lines;
    void Debug(const QString &AMessage) override { Lines << AMessage; }
    void Info(const QString &AMessage) override { Lines << AMessage; }
    void Warn(const QString &AMessage) override { Lines << AMessage; }
    void Error(const QString &AMessage) override { Lines << AMessage; }
    void Fatal(const QString &AMessage) override { Lines << AMessage; }
};

// Counts change notifications. The sender is ignored, because the tests only ask how often the
// event was raised.
struct TChangeCounter
{
    int Count = 0;
    void Changed(QObject *) { ++Count; }
};

// A dialect that can detect its server version.
class TDetectingProvider : public TvxGrammarTestSyntaxProvider
{
public:
    using TvxGrammarTestSyntaxProvider::TvxGrammarTestSyntaxProvider;
    // The one difference from the fixture's dialect. With it the detection option can be switched
    // on; without it a request to switch it on has no effect.
    bool CanDetectServerVersion() const override { return true; }
};

} // namespace

TEST_F(ProviderTest, BaseAnswersAndLists)
{
    // The bare base class and not the fixture's Provider, so that no dialect override can hide a
    // default.
    TvxBaseSyntaxProvider base;
    EXPECT_EQ(base.IdentCaseSens(), icsSensitiveUpperCase);
    EXPECT_EQ(base.QuoteBegin(), QStringLiteral("\""));
    EXPECT_EQ(base.QuoteEnd(), QStringLiteral("\""));
    EXPECT_FALSE(base.DenyIntoClause());
    EXPECT_TRUE(base.AppendLimitsForFieldsQuery());
    EXPECT_FALSE(base.DetectServerVersion());
    // The name follows the runtime class: the base object and the fixture's dialect each report
    // their own class name.
    EXPECT_EQ(base.ServerName(), QStringLiteral("TvxBaseSyntaxProvider"));
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("TvxGrammarTestSyntaxProvider"));
    EXPECT_EQ(base.GetSimpleEmptyFromSubquery(), QStringLiteral("(SELECT NULL)"));
    EXPECT_EQ(base.GetEditPropsFormClass(nullptr), QString());
    // Null arguments are answered with "don't know" and not with an error.
    EXPECT_EQ(base.IsSupportConnectedServer(nullptr, nullptr), scsDontKnow);

    // A sample of the capability table, both columns.
    EXPECT_TRUE(base.IsSupportANSIJoins());
    EXPECT_FALSE(base.IsSupportProcedures());
    EXPECT_TRUE(base.IsInnerKeywordInLinksMandatory());
    EXPECT_FALSE(base.IsSupportCTE());
    EXPECT_TRUE(base.IsSupportRecursiveCTE());
    EXPECT_TRUE(base.IsSupportSchemas());

    // The list starts with a stale entry to show which getters replace the caller's content.
    // "stale" disappears in the first call, the second call replaces "Count" by five names, and
    // the third leaves the list empty.
    QStringList names{QStringLiteral("stale")};
    base.GetStarAggregateNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Count")});
    base.GetPrefixed1ParamAggregateNames(names);
    EXPECT_EQ(names, (QStringList{"Avg", "Count", "Max", "Min", "Sum"}));
    base.Get1ParamAggregateNames(names);
    EXPECT_TRUE(names.isEmpty());
    // Filled again because the last call emptied the list. This getter leaves the caller's entries
    // in place, unlike the ones above, so a caller that reuses a list must clear it first.
    names = QStringList{QStringLiteral("kept")};
    base.GetMultiParamAggregateNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
    // Replaces the content again: "kept" is gone and only the operators remain.
    base.GetComparisonOperators(names);
    EXPECT_EQ(names, (QStringList{"=", ">", ">=", "<", "<=", "<>"}));

    // A recognised operator is matched whatever its case and returned in one spelling, so "union
    // all" becomes "Union All". "MINUS" comes back as it was passed.
    EXPECT_EQ(base.NormalizeUnionOperator(QStringLiteral("union all")), QStringLiteral("Union All"));
    EXPECT_EQ(base.NormalizeUnionOperator(QStringLiteral("MINUS")), QStringLiteral("MINUS"));
    // "minus" shares the icon of EXCEPT. The lookup ignores case, and a word that is no union
    // operator, such as "join", gives an empty name.
    EXPECT_EQ(TvxBaseSyntaxProvider::GetUnionOperatorIconName(QStringLiteral("minus")), QStringLiteral("VXQB_EXCEPT"));
    EXPECT_EQ(TvxBaseSyntaxProvider::GetUnionOperatorIconName(QStringLiteral("Intersect All")),
              QStringLiteral("VXQB_INTERSECTALL"));
    EXPECT_EQ(TvxBaseSyntaxProvider::GetUnionOperatorIconName(QStringLiteral("join")), QString());

    EXPECT_TRUE(base.IsVariablePrecisionType(QStringLiteral("NUMERIC")));
    EXPECT_FALSE(base.IsVariablePrecisionType(QStringLiteral("int")));

    // The caller owns the returned token, hence the unique_ptr.
    std::unique_ptr<TastTokenIdentifier> empty(base.GetEmptySchemaName(Ctx()));
    EXPECT_EQ(empty->Token(), QStringLiteral("default"));
    EXPECT_FALSE(empty->CaseSensitive());
}

TEST_F(ProviderTest, FieldsProbeQueries)
{
    // An empty field list becomes "*". The condition 0<>0 is false for every row, so the server
    // describes the columns without returning data.
    EXPECT_EQ(Provider->GetQueryToLoadFieldsForObject(QString(), QStringLiteral("dbo.t")),
              QStringLiteral("select * from dbo.t a where 0<>0"));
    // The arguments go in as field list and then object name. Swapping them would still build a
    // query, but the wrong one.
    EXPECT_EQ(Provider->GetQueryToLoadFieldsForTable(QStringLiteral("x"), QStringLiteral("t")),
              QStringLiteral("select x from t a where 0<>0"));
    // Procedures: brackets with parameters, and without when the dialect allows empty ones.
    EXPECT_EQ(Provider->GetQueryToLoadFieldsForProcedure(QString(), QStringLiteral("p"), QString()),
              QStringLiteral("select * from p() a where 0<>0"));
    // The parameter text is placed between the brackets as it is, so "1, 2" gives p(1, 2).
    EXPECT_EQ(Provider->GetQueryToLoadFieldsForProcedure(QString(), QStringLiteral("p"), QStringLiteral("1, 2")),
              QStringLiteral("select * from p(1, 2) a where 0<>0"));

    // Host templates in either notation give the same text.
    Provider->SetQueryToLoadFieldsTemplate(QStringLiteral("select {0} from {1} where 1=0"));
    // Kept for comparison with the result of the other notation below.
    const QString braces = Provider->GetQueryToLoadFieldsForObject(QString(), QStringLiteral("t"));
    Provider->SetQueryToLoadFieldsTemplate(QStringLiteral("select %0:s from %1:s where 1=0"));
    // {0} and %0:s both stand for the field list, {1} and %1:s for the object, so a host may use
    // either style.
    EXPECT_EQ(Provider->GetQueryToLoadFieldsForObject(QString(), QStringLiteral("t")), braces);
    EXPECT_EQ(braces, QStringLiteral("select * from t where 1=0"));
    EXPECT_TRUE(Provider->IsQueryToLoadFieldsTemplateStored());

    // Writing the default clears the host's template.
    Provider->SetQueryToLoadFieldsTemplate(Provider->QueryToLoadFieldsTemplateDefault());
    // "Stored" tells whether the host has a template of its own. Setting the default text counts
    // as having none, so the flag goes back to false.
    EXPECT_FALSE(Provider->IsQueryToLoadFieldsTemplateStored());
    // With no host template the getter falls back to the default, which is written in the %0:s
    // notation.
    EXPECT_EQ(Provider->QueryToLoadFieldsTemplate(), QStringLiteral("select %0:s from %1:s a where 0<>0"));

    // Without limits: no condition, and the template is not used.
    Provider->SetQueryToLoadFieldsTemplate(QStringLiteral("select {0} from {1} where 1=0"));
    // The host template set just above contains "where 1=0". Its absence from the result, and the
    // alias "a" which that template lacks, show that the template was bypassed.
    Provider->SetAppendLimitsForFieldsQuery(false);
    EXPECT_EQ(Provider->GetQueryToLoadFieldsForObject(QString(), QStringLiteral("dbo.t")),
              QStringLiteral("select * from dbo.t a"));
}

TEST_F(ProviderTest, KeywordListIsReadUpTheClassAncestry)
{
    const QStringList base = Provider->GetKeywords();
    // An ASSERT, because first() and last() must not be called on an empty QStringList. The count
    // is exact, so adding or removing a keyword means changing this number too.
    ASSERT_EQ(base.size(), 226);
    EXPECT_EQ(base.first(), QStringLiteral("avg"));
    EXPECT_EQ(base.last(), QStringLiteral("zone"));
    EXPECT_TRUE(base.contains(QStringLiteral("current_timestamp")));
    // Each word must already be trimmed and in lower case, so that a caller can look up a
    // lower-cased word directly.
    for (const QString &word : base)
        EXPECT_EQ(word, word.trimmed().toLower());

    // Neither test class has a list of its own: the base class's list is found.
    TvxGrammarTestChildSyntaxProvider child;
    EXPECT_EQ(child.GetKeywords(), base);
}

TEST_F(ProviderTest, TokensAsTheServerKnowsThem)
{
    // The same spelling unquoted and quoted, so that any difference in the results comes from the
    // quoting alone.
    std::unique_ptr<TastTokenIdentifier> plain(TastTokenIdentifier::Create(Ctx(), QStringLiteral("abc"), false));
    std::unique_ptr<TastTokenIdentifier> quoted(TastTokenIdentifier::Create(Ctx(), QStringLiteral("abc"), true));
    std::unique_ptr<TastTokenKeyword> keyword(TastTokenKeyword::Create(Ctx(), QStringLiteral("select")));
    // Only the unquoted identifier follows the mode: "abc" becomes "ABC" in the upper-case mode
    // and stays "abc" in the other two. The quoted name and the keyword must come out unchanged in
    // all three.
    const struct
    {
        TvxIdentCaseSensitivity Mode;
        const char *Plain;
    } cases[] = {{icsSensitiveUpperCase, "ABC"}, {icsSensitiveLowerCase, "abc"}, {icsNonSensitive, "abc"}};
    for (const auto &c : cases) {
        // The tokens were created before the mode was set, so the case is applied when the text is
        // asked for and not when the token is built.
        Provider->SetIdentCaseSens(c.Mode);
        EXPECT_EQ(Provider->TokenToString(plain.get()), QString::fromLatin1(c.Plain));
        EXPECT_EQ(Provider->TokenToString(quoted.get()), QStringLiteral("abc"));
        EXPECT_EQ(Provider->TokenToString(keyword.get()), QStringLiteral("select"));
    }
    // A null token gives an empty string, so callers need no check of their own.
    EXPECT_EQ(Provider->TokenToString(nullptr), QString());
}

TEST_F(ProviderTest, DateAndTimeLiterals)
{
    const QDate date(2024, 3, 7);
    // Month and day are padded to two digits: 2024, 3, 7 becomes 2024-03-07.
    EXPECT_EQ(Provider->GetDateString(date), QStringLiteral("cast('2024-03-07' as date)"));
    EXPECT_EQ(Provider->GetTimeString(QTime(13, 5, 9)), QStringLiteral("cast('13:05:09' as time)"));
    // A date without a time of day keeps the date form.
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(date, QTime(0, 0))), Provider->GetDateString(date));
    // A time of day other than midnight selects the timestamp form with both parts.
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(date, QTime(8, 30, 0))),
              QStringLiteral("cast('2024-03-07 08:30:00' as timestamp)"));
    // A quote inside the text is doubled, so it cannot end the literal early.
    EXPECT_EQ(Provider->QuoteDateLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));

    // Reading literals back out of parsed expressions.
    auto read = [&](const char *AText, auto AReader) {
        // The parsed tree is owned here and lives until the reader has returned. A failed parse
        // gives a marker text that equals none of the expected values, so the comparison fails as
        // well.
        std::unique_ptr<TSQLExpressionItem> e(Ctx()->ParseExpression(QString::fromLatin1(AText)));
        EXPECT_NE(e, nullptr) << AText;
        return e ? AReader(e.get()) : QStringLiteral("<parse failed>");
    };
    auto getDate = [&](TSQLExpressionItem *e) { return Provider->GetDate(e); };
    auto getTime = [&](TSQLExpressionItem *e) { return Provider->GetTime(e); };
    auto getDateTime = [&](TSQLExpressionItem *e) { return Provider->GetDateTime(e); };
    EXPECT_EQ(read("cast('2024-03-07' as date)", getDate), QStringLiteral("2024-03-07"));
    // Brackets around the cast and around the literal are both skipped, and CAST and DATE are
    // recognised in upper case too.
    EXPECT_EQ(read("((CAST(('2024-03-07') AS DATE)))", getDate), QStringLiteral("2024-03-07"));
    EXPECT_EQ(read("cast('10:00:00' as time)", getTime), QStringLiteral("10:00:00"));
    EXPECT_EQ(read("cast('2024-03-07 10:00:00' as timestamp)", getDateTime), QStringLiteral("2024-03-07 10:00:00"));
    // An empty result means "not a literal of this kind". The cast type must fit the getter, the
    // argument must be a string literal and not a column such as x, and a bare string without a
    // cast is not accepted.
    EXPECT_EQ(read("cast('2024-03-07' as time)", getDate), QString());
    EXPECT_EQ(read("cast(x as date)", getDate), QString());
    EXPECT_EQ(read("'2024-03-07'", getDate), QString());
    // The function name is compared without regard to case, so "ToDate" finds todate(...). The
    // doubled quote is undone on reading: 'it''s' gives it's. A different function gives an empty
    // string.
    auto fn = [&](TSQLExpressionItem *e) { return Provider->ExtractFunctionLiteral(e, QStringLiteral("ToDate")); };
    EXPECT_EQ(read("todate('it''s')", fn), QStringLiteral("it's"));
    EXPECT_EQ(read("other('x')", fn), QString());

    QDate parsedDate;
    EXPECT_TRUE(Provider->TryParseDate(QStringLiteral("2024-03-07"), parsedDate));
    EXPECT_EQ(parsedDate, date);
    EXPECT_FALSE(Provider->TryParseDate(QStringLiteral("not a date"), parsedDate));
    QTime parsedTime;
    EXPECT_TRUE(Provider->TryParseTime(QStringLiteral("13:05:09"), parsedTime));
    EXPECT_EQ(parsedTime, QTime(13, 5, 9));
    // Hour 25 and minute 99 are out of range, which is reported by the return value and not by an
    // exception.
    EXPECT_FALSE(Provider->TryParseTime(QStringLiteral("25:99"), parsedTime));
    QDateTime parsedDateTime;
    EXPECT_TRUE(Provider->TryParseDateTime(QStringLiteral("2024-03-07 08:30:00"), parsedDateTime));
    EXPECT_EQ(parsedDateTime, QDateTime(date, QTime(8, 30)));
    // Text without a time is read as midnight. This matches GetDateTimeString(), which writes
    // midnight in the date form.
    EXPECT_TRUE(Provider->TryParseDateTime(QStringLiteral("2024-03-07"), parsedDateTime));
    EXPECT_EQ(parsedDateTime, QDateTime(date, QTime(0, 0)));
}

TEST_F(ProviderTest, ChangesAreAnnouncedOnlyWhenAValueChanges)
{
    TChangeCounter counter;
    // A reference, so each check below reads the live count.
    int &changes = counter.Count;
    Provider->OnChangedEvent()->AddHandler(vxMethod<&TChangeCounter::Changed>(&counter));
    Provider->SetIdentCaseSens(icsSensitiveUpperCase); // unchanged
    EXPECT_EQ(changes, 0);
    Provider->SetIdentCaseSens(icsNonSensitive);
    EXPECT_EQ(changes, 1);
    Provider->SetDenyIntoClause(true); // stored without a notification
    EXPECT_EQ(changes, 1);
    // While notifications are prevented, even a new value raises no event: the count stays at 1.
    Provider->SetPreventNotifications(true);
    Provider->SetIdentCaseSens(icsSensitiveLowerCase);
    EXPECT_EQ(changes, 1);
    // Must be lifted before the next step. Otherwise the unchanged count there could be due to the
    // suppression and not to the refused value.
    Provider->SetPreventNotifications(false);

    // The version can be detected only where the dialect can detect it.
    Provider->SetDetectServerVersion(true);
    // The request is dropped: the option still reads false, no event is raised, and there is
    // nothing to store.
    EXPECT_FALSE(Provider->DetectServerVersion());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(Provider->IsDetectServerVersionStored());

    TDetectingProvider detecting;
    EXPECT_TRUE(detecting.DetectServerVersion()); // on after creation
    EXPECT_FALSE(detecting.IsServerVersionStored());
    TChangeCounter detectingCounter;
    int &detectingChanges = detectingCounter.Count;
    detecting.OnChangedEvent()->AddHandler(vxMethod<&TChangeCounter::Changed>(&detectingCounter));
    // Detection that switches itself off is a change of value like any other, so it is announced
    // exactly once.
    detecting.DoDetectServerVersion(nullptr, nullptr); // the base turns detection off
    EXPECT_FALSE(detecting.DetectServerVersion());
    EXPECT_EQ(detectingChanges, 1);

    // Assign copies the options (detection only where it can be on).
    detecting.SetIdentCaseSens(icsNonSensitive);
    detecting.SetDenyIntoClause(true);
    detecting.SetAppendLimitsForFieldsQuery(false);
    // Needed because DoDetectServerVersion() turned the option off above. With the source at
    // false, the false in the copy would prove nothing.
    detecting.SetDetectServerVersion(true);
    TvxGrammarTestSyntaxProvider copy;
    // The target's class cannot detect a version, so its option stays off although the source has
    // it on. The other three options take the source's values.
    copy.Assign(&detecting);
    EXPECT_EQ(copy.IdentCaseSens(), icsNonSensitive);
    EXPECT_TRUE(copy.DenyIntoClause());
    EXPECT_FALSE(copy.AppendLimitsForFieldsQuery());
    EXPECT_FALSE(copy.DetectServerVersion());
}

TEST_F(ProviderTest, OperationsTheBaseRefuses)
{
    TvxBaseSyntaxProvider base;
    // A dialect that names no scanner cannot parse.
    EXPECT_THROW(base.CreateScanner(), Exception);
    EXPECT_THROW(base.GetStringTokenIds(), Exception);

    try {
        base.TransformQueryLimits(nullptr, QString(), QString());
        // Reached only if the call did not throw. FAIL() records the failure and returns from the
        // test; it is not an exception, so the handler below does not catch it.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("This syntax does not support TransformQueryLimits"));
    }

    // Both capabilities are answered with false, which makes the getters for the default database
    // and the default schemas refuse with their own messages.
    class TNoDatabases : public TvxGrammarTestSyntaxProvider
    {
    public:
        bool IsSupportDatabases() const override { return false; }
        bool IsSupportSchemas() const override { return false; }
    } flat;
    try {
        flat.GetDefaultDatabaseName(Ctx(), nullptr);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The server doesn't support queries with objects from different databases."));
    }
    try {
        flat.GetDefaultSchemaNames(Ctx(), nullptr, nullptr);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The server doesn't support schemas."));
    }

    // Extenders register once per node class.
    Provider->RegisterExtender(TSQLExpressionColumn::StaticClass(), TSQLExpressionColumn::StaticClass());
    try {
        // The first argument is the key: a second registration for the same node class is refused
        // even though the extender class differs. The message names the node class.
        Provider->RegisterExtender(TSQLExpressionColumn::StaticClass(), TSQLExpressionItem::StaticClass());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Extender for \"TSQLExpressionColumn\" already registered!"));
    }
}

TEST_F(ProviderTest, CatalogLoadingNeedsAMetadataProvider)
{
    TvxMetadataContainer catalog(nullptr, Ctx());
    TvxMetadataTable *table = catalog.AddTable(QStringLiteral("t"));
    TvxMetadataFieldsList fields(nullptr, Ctx());
    // Both entry points must fail with the same message. std::function gives the two lambdas a
    // common type, so one loop can run them.
    for (auto call : std::initializer_list<std::function<void()>>{
             [&] { Ctx()->LoadMetadataForTable(nullptr, table); },
             [&] { Ctx()->LoadFieldsForQuery(nullptr, QStringLiteral("select 1"), &fields); }}) {
        try {
            call();
            // ADD_FAILURE() records the failure and goes on, so the second call is still tried
            // when the first does not throw.
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Metadata provider is not specified"));
        }
    }
}

TEST_F(ProviderTest, ObjectDetailsLoadFromServerThenDriverAndSurviveAFailingStep)
{
    TFailingServerProvider failing;
    // The load calls below go through the context, so it has to use the failing dialect and the
    // recording provider before the first load.
    Ctx()->SetSyntaxProvider(&failing);
    // Shared between the test and the dialect, so the lines can still be read here after they were
    // logged.
    auto logger = std::make_shared<TCollectingLogger>();
    failing.SetLogger(logger);
    TRecordingMetadataProvider metadata;
    Ctx()->SetMetadataProvider(&metadata);
    TvxMetadataContainer catalog(nullptr, Ctx());
    TvxMetadataTable *table = catalog.AddTable(QStringLiteral("t"));

    // The failing server step is logged; the driver step still runs.
    Ctx()->LoadMetadataForTable(nullptr, table);
    // One entry only: as long as CanExecSQL() is true, the provider's own LoadMetadataForTable()
    // is not used.
    EXPECT_EQ(metadata.Calls, QStringList{QStringLiteral("driver")});
    ASSERT_EQ(table->OwnFields()->Count(), 1);
    // The lines are joined so that the check does not depend on which entry holds the text. Both
    // the exception's message and the name of the failed step must be logged.
    EXPECT_TRUE(logger->Lines.join(QLatin1Char('\n')).contains(QStringLiteral("server down")));
    EXPECT_TRUE(logger->Lines.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("SyntaxProvider.LoadMetadataForTable: loading FIELDS from SERVER: ")));

    // A loaded list is left alone.
    Ctx()->LoadMetadataForTable(nullptr, table);
    // The table already holds "from_driver", so the second load makes no further call and the log
    // stays at one entry.
    EXPECT_EQ(metadata.Calls.size(), 1);

    // A procedure loads its parameters, then its fields.
    TvxMetadataProcedure *procedure = catalog.AddProcedure(QStringLiteral("p"));
    // The server step for parameters succeeds but brings nothing, so the driver is asked for both.
    // The log is not cleared between steps, which is why the expected list still starts with the
    // table's "driver".
    Ctx()->LoadMetadataForProcedure(nullptr, procedure);
    EXPECT_EQ(metadata.Calls,
              (QStringList{QStringLiteral("driver"), QStringLiteral("driver params"), QStringLiteral("driver fields")}));

    // A provider that cannot run SQL does the whole job itself.
    metadata.ExecSQL = false;
    // A new table is needed, since "t" already has its field and would be skipped.
    TvxMetadataTable *other = catalog.AddTable(QStringLiteral("u"));
    Ctx()->LoadMetadataForTable(nullptr, other);
    EXPECT_EQ(metadata.Calls.last(), QStringLiteral("LoadMetadataForTable"));

    // Restores the fixture's dialect, so the context is not left with a local object that is about
    // to be destroyed.
    Ctx()->SetSyntaxProvider(Provider.get());
}

TEST_F(ProviderTest, ColumnsOfAnObjectCountTheLeadingPartsThatNameIt)
{
    TvxMetadataContainer catalog(nullptr, Ctx());
    // The default names used to complete short references come from the context's container.
    Ctx()->SetMetadataContainer(&catalog);
    catalog.SetDefaultDatabaseNameStr(QStringLiteral("db"));
    // Two default schemas, separated by a semicolon.
    catalog.SetDefaultSchemaNamesStr(QStringLiteral("dbo;s2"));

    // Builds a column reference from dotted text without the parser. Each part becomes an unquoted
    // name, so the texts must not contain quoted parts with dots.
    auto column = [&](const char *AText) {
        auto result = std::unique_ptr<TSQLObjectColumn>(TSQLObjectColumn::Create(Ctx()));
        for (const QString &part : QString::fromLatin1(AText).split(QLatin1Char('.')))
            result->AddName(part, false);
        return result;
    };
    // The object lies in "s2", the second default schema. "t.a" can therefore match only if the
    // search goes on past the first default, "dbo".
    std::unique_ptr<TSQLDatabaseObject> object(Ctx()->ParseObjectName(QStringLiteral("db.s2.t")));
    const struct
    {
        const char *Column;
        // The number of leading parts of the column that name the object, or -1 for no match. For
        // "s2.t.a" the parts s2.t are completed to db.s2.t, which is the object, so the answer is
        // 2 and the rest, "a", is the field.
        int Expected;
    } cases[] = {
        {"db.s2.t.a", 3}, // the object's own parts
        {"s2.t.a", 2},    // completed with the default database
        {"t.a", 1},       // completed with the database and a default schema
        {"x.a", -1},
        {"a", -1},        // one part never names an object
        {"db.s2.t", -1},  // a prefix must be strict
    };
    for (const auto &c : cases) {
        auto col = column(c.Column);
        EXPECT_EQ(Provider->IsColumnOfDBObject(col.get(), object.get()), c.Expected) << c.Column;
    }

    // Fields are found by name, then a one-part column by alternate name.
    TvxMetadataFieldsList fields(nullptr, Ctx());
    fields.AddField(QStringLiteral("pk"));
    fields.AddField(QStringLiteral("amount"))->SetAltName(QStringLiteral("Total"));
    // Unquoted names are compared without regard to case, so "PK" finds "pk" at index 0.
    auto pk = column("PK");
    EXPECT_EQ(Provider->FindFieldInFieldsList(pk.get(), &fields), 0);
    // No field is called "total", but the alternate name "Total" of "amount" fits, which gives
    // index 1.
    auto total = column("total");
    EXPECT_EQ(Provider->FindFieldInFieldsList(total.get(), &fields), 1);
    // The same word with a prefix has two parts, so the alternate names are not tried and the
    // result is -1.
    auto prefixed = column("t.total");
    EXPECT_EQ(Provider->FindFieldInFieldsList(prefixed.get(), &fields), -1);

    // The container is a local object, so it is detached before it goes out of scope.
    Ctx()->SetMetadataContainer(nullptr);
}
