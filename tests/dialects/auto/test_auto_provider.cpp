// The automatic syntax provider: detection through the registry (recording
// dialects), the universal fallback, per-provider state, forwarding and
// assignment.
#include "recording_providers.h"

#include "core/vxASTStatements.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/sql89/vxSQL89SynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vxplatform;

namespace {

// Drives the automatic provider over a private registry of three recording dialects, so detection
// runs without a server. A test sets a metadata provider on the context, fixes what the three
// probes reply with Answer, starts detection, and then compares the inner provider with the order
// of names collected in TProbeRecord. Those records are static and shared by all tests, which is
// why SetUp clears them. Other tests skip detection and choose the inner provider by class, or
// copy it with Assign. Context is declared last, so it is destroyed before the providers it was
// given.
class AutoProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartupSyntaxCore();
        // Raise has to be reset here because the probe error test leaves it true. Answers is not
        // reset, so a test that lets the probes run has to call Answer first.
        TProbeRecord::Asked.clear();
        TProbeRecord::Raise = false;
        // Registration order is the order in which detection asks, and the expected "probe 1,probe
        // 2,probe 3" strings depend on it.
        Registry.RegisterSyntaxProvider(&TvxProbeOneSyntaxProvider::staticMetaObject);
        Registry.RegisterSyntaxProvider(&TvxProbeTwoSyntaxProvider::staticMetaObject);
        Registry.RegisterSyntaxProvider(&TvxProbeThreeSyntaxProvider::staticMetaObject);
        Auto.SetSyntaxProviders(&Registry);
        Context.SetSyntaxProvider(&Auto);
    }
    void TearDown() override
    {
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    // Sets the replies of the three probes by registration position. It also empties Asked, so a
    // second detection in the same test is compared with its own questions only.
    void Answer(TvxSyntaxSupportConectedServer AOne, TvxSyntaxSupportConectedServer ATwo,
                TvxSyntaxSupportConectedServer AThree)
    {
        TProbeRecord::Answers[0] = AOne;
        TProbeRecord::Answers[1] = ATwo;
        TProbeRecord::Answers[2] = AThree;
        TProbeRecord::Asked.clear();
    }
    // Null when the inner provider is of another class, so asserting the result is itself the
    // check that the universal fallback was chosen.
    TvxUniversalSyntaxProvider *Universal() const
    {
        return qobject_cast<TvxUniversalSyntaxProvider *>(Auto.SyntaxProviderInternal());
    }

    TvxSyntaxProvidersList Registry;
    TvxBaseMetadataProvider Metadata; // can run SQL; no server is asked here
    TvxAutoSyntaxProvider Auto;
    TvxBaseSQLContext Context;
};

} // namespace

TEST_F(AutoProviderTest, DetectionAsksTheRegistryInOrder)
{
    Context.SetMetadataProvider(&Metadata);
    // scsSupport ends the search at once, while scsMaybeSupport is only kept in reserve and the
    // first one wins. In row 1 probe 3 beats two earlier maybes; in row 2 nobody is certain, so
    // probe 1 is picked after all three were asked; in row 3 probe 2 is certain and probe 3 is
    // never asked.
    const struct
    {
        TvxSyntaxSupportConectedServer One, Two, Three;
        const char *Picked;
        const char *Asked;
    } cases[] = {
        {scsMaybeSupport, scsMaybeSupport, scsSupport, "probe 3", "probe 1,probe 2,probe 3"},
        {scsMaybeSupport, scsMaybeSupport, scsDontKnow, "probe 1", "probe 1,probe 2,probe 3"},
        {scsNotSupport, scsSupport, scsSupport, "probe 2", "probe 1,probe 2"},
        {scsDontKnow, scsNotSupport, scsMaybeSupport, "probe 3", "probe 1,probe 2,probe 3"},
    };
    for (const auto &c : cases) {
        Answer(c.One, c.Two, c.Three);
        // An explicit call detects again even though the previous row left a provider detected.
        Auto.DetectSyntaxProvider(&Context, nullptr);
        EXPECT_TRUE(Auto.IsSyntaxProviderDetected());
        EXPECT_EQ(Auto.ServerName(), QString::fromLatin1(c.Picked));
        EXPECT_EQ(TProbeRecord::Asked.join(QLatin1Char(',')), QString::fromLatin1(c.Asked));
    }
}

TEST_F(AutoProviderTest, NoDialectClaimsTheServerGivesTheUniversalFallback)
{
    // Nobody answers: the universal dialect, fixed to the server it
    // recognises; this metadata provider reaches no server, so none.
    Context.SetMetadataProvider(&Metadata);
    // Neither scsDontKnow nor scsNotSupport counts as a claim, so all three are asked and none is
    // kept in reserve.
    Answer(scsDontKnow, scsNotSupport, scsDontKnow);
    Auto.DetectSyntaxProvider(&Context, nullptr);
    ASSERT_TRUE(Universal());
    EXPECT_TRUE(Auto.IsSyntaxProviderDetected());
    EXPECT_FALSE(Universal()->AutoDetectServer());
    EXPECT_EQ(Universal()->UsedServer(), ustUnknown);
    EXPECT_EQ(TProbeRecord::Asked.size(), 3);
}

TEST_F(AutoProviderTest, WithoutSqlOrWithoutMetadataProviderTheUniversalDialectAnswersUnknown)
{
    // A metadata provider that cannot run SQL: no dialect is asked.
    TvxNoSqlMetadataProvider noSql;
    Context.SetMetadataProvider(&noSql);
    // Every probe would claim the server, so an empty Asked at the end shows that the missing SQL
    // ability kept them from being asked, not their replies.
    Answer(scsSupport, scsSupport, scsSupport);
    EXPECT_FALSE(Auto.IsSyntaxProviderDetected());
    TSQLQualifiedNamesList servers(&Context);
    Auto.GetServersList(&Context, nullptr, &servers); // a catalog operation detects first
    EXPECT_TRUE(Auto.IsSyntaxProviderDetected());
    ASSERT_TRUE(Universal());
    EXPECT_EQ(Universal()->PreferredServer(), ustUnknown);
    EXPECT_EQ(Universal()->UsedServer(), ustUnknown);
    EXPECT_FALSE(Universal()->AutoDetectServer());
    EXPECT_TRUE(TProbeRecord::Asked.isEmpty());

    // No metadata provider at all: the same, without a crash.
    Context.SetMetadataProvider(nullptr);
    // A fresh provider starts undetected, so its result owes nothing to what Auto found above.
    TvxAutoSyntaxProvider other;
    other.SetSyntaxProviders(&Registry);
    other.DetectSyntaxProvider(&Context, nullptr);
    auto *universal = qobject_cast<TvxUniversalSyntaxProvider *>(other.SyntaxProviderInternal());
    ASSERT_TRUE(universal);
    EXPECT_EQ(universal->UsedServer(), ustUnknown);
    // A null context is accepted as well and still ends in a detected state.
    other.DetectSyntaxProvider(nullptr, nullptr);
    EXPECT_TRUE(other.IsSyntaxProviderDetected());
    EXPECT_TRUE(TProbeRecord::Asked.isEmpty());
}

TEST_F(AutoProviderTest, AProbeErrorReachesTheCallerAndLeavesNothingDetected)
{
    Context.SetMetadataProvider(&Metadata);
    Answer(scsSupport, scsDontKnow, scsDontKnow);
    // A successful detection comes first, so that the failing one has an earlier result to lose.
    Auto.DetectSyntaxProvider(&Context, nullptr);
    ASSERT_TRUE(Auto.IsSyntaxProviderDetected());
    Answer(scsMaybeSupport, scsDontKnow, scsDontKnow);
    TProbeRecord::Raise = true;
    EXPECT_THROW(Auto.DetectSyntaxProvider(&Context, nullptr), Exception);
    // The earlier result is not restored after the exception; the provider answers through the
    // universal dialect again, hence the generic name below.
    EXPECT_FALSE(Auto.IsSyntaxProviderDetected());
    EXPECT_EQ(Auto.ServerName(), QStringLiteral("Generic Syntax"));
}

TEST_F(AutoProviderTest, UndetectedProvidersKeepTheirOwnState)
{
    // Before any detection each automatic provider answers through a
    // universal provider of its own: changing one changes no other.
    TvxAutoSyntaxProvider second;
    EXPECT_FALSE(Auto.IsSyntaxProviderDetected());
    EXPECT_EQ(Auto.ServerName(), QStringLiteral("Generic Syntax"));
    EXPECT_EQ(Auto.SyntaxProviderInternalClass(), &TvxUniversalSyntaxProvider::staticMetaObject);
    EXPECT_NE(Auto.SyntaxProviderInternal(), second.SyntaxProviderInternal());
    auto *own = qobject_cast<TvxUniversalSyntaxProvider *>(Auto.SyntaxProviderInternal());
    ASSERT_TRUE(own);
    own->SetPreferredServer(ustMySQL);
    own->SetUsedServer(ustMySQL);
    // The backtick comes from the MySQL setting made on Auto's own inner provider; the second one
    // still quotes with its untouched default.
    EXPECT_EQ(Auto.QuoteBegin(), QStringLiteral("`"));
    EXPECT_EQ(second.QuoteBegin(), QStringLiteral("["));
    Auto.SetAppendLimitsForFieldsQuery(false);
    // The returned query is ignored. The call matters because the setting is looked up in the
    // inner provider only after a fields query was built.
    Auto.GetQueryToLoadFieldsForTable(QStringLiteral("*"), QStringLiteral("t"));
    EXPECT_FALSE(Auto.SyntaxProviderInternal()->AppendLimitsForFieldsQuery());
    EXPECT_TRUE(second.SyntaxProviderInternal()->AppendLimitsForFieldsQuery());
}

TEST_F(AutoProviderTest, ForwardingAndTheProvidersOwnAnswers)
{
    // Choosing a class by hand counts as detection, and no metadata provider is needed for it.
    Auto.SetSyntaxProviderInternalClass(&TvxSQL89SyntaxProvider::staticMetaObject);
    ASSERT_TRUE(Auto.IsSyntaxProviderDetected());
    EXPECT_EQ(Auto.ServerName(), QStringLiteral("ANSI SQL89"));
    EXPECT_FALSE(Auto.IsSupportANSIJoins());
    EXPECT_EQ(Auto.GetStringTokenIds(), std::vector<int>({8}));
    // The keyword list stays the base provider's, whatever was detected.
    EXPECT_EQ(Auto.GetKeywords().size(), 226);
    // Parsing goes through the inner dialect's scanner and parser.
    std::unique_ptr<TSQLSelectStatement> st(Context.ParseSelect(QStringLiteral("select a from t, u where t.x = u.x")));
    ASSERT_TRUE(st);
    // The tree belongs to the caller, so delete frees it should the parse succeed against
    // expectation. The join fails because SQL89 has no ANSI joins, as asserted above.
    EXPECT_THROW(delete Context.ParseSelect(QStringLiteral("select a from t join u on t.x = u.x")), EvxSQLError);

    // The same class again keeps the inner provider; nil drops it.
    TvxBaseSyntaxProvider *inner = Auto.SyntaxProviderInternal();
    Auto.SetSyntaxProviderInternalClass(&TvxSQL89SyntaxProvider::staticMetaObject);
    EXPECT_EQ(Auto.SyntaxProviderInternal(), inner);
    Auto.SetSyntaxProviderInternalClass(nullptr);
    EXPECT_FALSE(Auto.IsSyntaxProviderDetected());
}

TEST_F(AutoProviderTest, AssignTakesTheInnerProviderClassAndSettings)
{
    Auto.SetSyntaxProviderInternalClass(&TvxSQL89SyntaxProvider::staticMetaObject);
    Auto.SetIdentCaseSens(icsSensitiveLowerCase);

    // From a detected provider: a new inner provider of its class, with its settings.
    TvxAutoSyntaxProvider target;
    target.Assign(&Auto);
    ASSERT_TRUE(target.IsSyntaxProviderDetected());
    // Two separate objects: later changes to one inner provider do not reach the other.
    EXPECT_NE(target.SyntaxProviderInternal(), Auto.SyntaxProviderInternal());
    EXPECT_EQ(target.ServerName(), QStringLiteral("ANSI SQL89"));
    EXPECT_EQ(target.IdentCaseSens(), icsSensitiveLowerCase);

    // From an undetected one: a new universal inner provider.
    TvxAutoSyntaxProvider undetected;
    // Unlike setting a null class, assigning from an undetected provider leaves the target
    // detected, with the universal class.
    target.Assign(&undetected);
    EXPECT_TRUE(target.IsSyntaxProviderDetected());
    EXPECT_EQ(target.SyntaxProviderInternalClass(), &TvxUniversalSyntaxProvider::staticMetaObject);
    EXPECT_EQ(target.ServerName(), QStringLiteral("Generic Syntax"));
}
