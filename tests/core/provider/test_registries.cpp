// Provider registries, dialect detection and the start-up of the syntax core.

#include "provider_fixture.h"
#include "registry_fixture.h"

#include "core/vxProviderRegistries.h"
#include "core/vxQBLocalizer.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataProvider.h"

using namespace vxplatform;

namespace {

// Each test gets its own registry holding three classes in a fixed order. What those classes
// answer when probed is scripted through the static members of TDetectionScript, which also count
// the instances made and still alive.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script is static and outlives a test, so it is reset here; otherwise the answers of
        // the previous test would carry over.
        TDetectionScript::First = TDetectionScript::Second = TDetectionScript::Third = scsDontKnow;
        TDetectionScript::Created = 0;
        Registry.RegisterSyntaxProvider(&TvxFirstTestSyntaxProvider::staticMetaObject);
        Registry.RegisterSyntaxProvider(&TvxSecondTestSyntaxProvider::staticMetaObject);
        Registry.RegisterSyntaxProvider(&TvxThirdTestSyntaxProvider::staticMetaObject);
    }
    // Checked after each test: detection makes provider instances, and none may be left when it is
    // over.
    void TearDown() override { EXPECT_EQ(TDetectionScript::Alive, 0); }

    // Only sets the script, one answer per class in registration order. Detection is run
    // separately by DetectSyntaxProviderClass, and the value returned here is a constant that the
    // tests ignore.
    TvxSyntaxSupportConectedServer Detect(TvxSyntaxSupportConectedServer AFirst, TvxSyntaxSupportConectedServer ASecond,
                                          TvxSyntaxSupportConectedServer AThird)
    {
        TDetectionScript::First = AFirst;
        TDetectionScript::Second = ASecond;
        TDetectionScript::Third = AThird;
        return scsDontKnow;
    }

    TvxSyntaxProvidersList Registry;
    TvxTestMetadataProvider Metadata;
};

} // namespace

TEST_F(RegistryTest, ClassesAreKeptInRegistrationOrderAndFoundByNameIgnoringCase)
{
    ASSERT_EQ(Registry.Count(), 3);
    EXPECT_EQ(Registry.Items(1), &TvxSecondTestSyntaxProvider::staticMetaObject);
    // Returns the class description itself, so comparing addresses is enough; an unknown name
    // gives null.
    EXPECT_EQ(Registry.FindClassByClassName(QStringLiteral("tvxsecondtestsyntaxprovider")),
              &TvxSecondTestSyntaxProvider::staticMetaObject);
    EXPECT_EQ(Registry.FindClassByClassName(QStringLiteral("TvxNoSuchSyntaxProvider")), nullptr);
    // Duplicates are allowed; the first one is found.
    Registry.RegisterSyntaxProvider(&TvxFirstTestSyntaxProvider::staticMetaObject);
    EXPECT_EQ(Registry.Count(), 4);

    TvxMetadataProvidersList metadata;
    metadata.RegisterMetadataProvider(&TvxTestMetadataProvider::staticMetaObject);
    EXPECT_EQ(metadata.FindClassByClassName(QStringLiteral("TVXTESTMETADATAPROVIDER")),
              &TvxTestMetadataProvider::staticMetaObject);
    // The list holds class descriptions, not objects; the instance made from one belongs to the
    // caller.
    std::unique_ptr<TvxBaseMetadataProvider> made(CreateMetadataProvider(metadata.Items(0)));
    EXPECT_NE(qobject_cast<TvxTestMetadataProvider *>(made.get()), nullptr);
}

TEST_F(RegistryTest, DetectionWalksTheRegistryInOrder)
{
    const QMetaObject *first = &TvxFirstTestSyntaxProvider::staticMetaObject;
    const QMetaObject *second = &TvxSecondTestSyntaxProvider::staticMetaObject;
    const QMetaObject *third = &TvxThirdTestSyntaxProvider::staticMetaObject;
    const struct
    {
        TvxSyntaxSupportConectedServer First, Second, Third;
        const QMetaObject *Expected;
        const char *Why;
    } cases[] = {
        {scsDontKnow, scsDontKnow, scsDontKnow, nullptr, "nobody knows"},
        {scsMaybeSupport, scsMaybeSupport, scsDontKnow, first, "two maybes: the first registered"},
        {scsMaybeSupport, scsSupport, scsMaybeSupport, second, "a later support beats an earlier maybe"},
        {scsDontKnow, scsNotSupport, scsMaybeSupport, third, "a single maybe"},
        {scsSupport, scsSupport, scsSupport, first, "the first support stops the walk"},
    };
    // Support wins wherever it stands, while a maybe is only remembered: in the third row the walk
    // passes the first class's maybe and ends with the second class.
    for (const auto &c : cases) {
        Detect(c.First, c.Second, c.Third);
        // Reset for each row, so after the loop the counter speaks of the last row alone. The row
        // where the first class supports must therefore stay last.
        TDetectionScript::Created = 0;
        EXPECT_EQ(DetectSyntaxProviderClass(Registry, &Metadata, nullptr), c.Expected) << c.Why;
        EXPECT_EQ(TDetectionScript::Alive, 0) << c.Why;
    }
    // The first support stops the walk: only one instance was made.
    EXPECT_EQ(TDetectionScript::Created, 1);
}

TEST_F(RegistryTest, DetectionWithoutSqlCreatesNothingAndProbeErrorsPropagate)
{
    // All three classes would claim support, so the null result can only come from the metadata
    // provider being unable to run SQL.
    Metadata.ExecSQL = false;
    Detect(scsSupport, scsSupport, scsSupport);
    EXPECT_EQ(DetectSyntaxProviderClass(Registry, &Metadata, nullptr), nullptr);
    EXPECT_EQ(TDetectionScript::Created, 0);

    // A probe that raises: the error passes, every instance made so far is freed.
    Metadata.ExecSQL = true;
    Detect(scsMaybeSupport, scsDontKnow, scsNotSupport);
    // The maybe already given by the first class does not rescue the call: the exception wins over
    // a possible result.
    EXPECT_THROW(DetectSyntaxProviderClass(Registry, &Metadata, nullptr), Exception);
    EXPECT_EQ(TDetectionScript::Alive, 0);
}

TEST(SyntaxCoreStartup, StartsOnceAndShutsDownCleanly)
{
    // The test really shuts the core down, so the state found at the start is kept in order to
    // restore it at the end.
    const bool wasStarted = IsSyntaxCoreStarted();
    StartupSyntaxCore();
    ASSERT_TRUE(IsSyntaxCoreStarted());
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    ASSERT_NE(MetadataProviders(), nullptr);
    ASSERT_NE(GlobalLocalizer(), nullptr);
    EXPECT_EQ(GlobalLocalizer()->SectionName(), QStringLiteral("Zentiq"));
    StartupSyntaxCore(); // again: nothing changes
    // The same object is still there, so classes registered before a repeated start are not lost.
    EXPECT_EQ(SyntaxProviders(), registry);

    // The process-wide registry takes classes like any other.
    const int before = registry->Count();
    registry->RegisterSyntaxProvider(&TvxGrammarTestSyntaxProvider::staticMetaObject);
    EXPECT_EQ(registry->FindClassByClassName(QStringLiteral("TvxGrammarTestSyntaxProvider")),
              &TvxGrammarTestSyntaxProvider::staticMetaObject);
    TvxTestMetadataProvider metadata;
    metadata.ExecSQL = false;
    // The overload without a registry argument works on the process-wide one.
    EXPECT_EQ(DetectSyntaxProviderClass(&metadata, nullptr), nullptr);

    // Starts are not counted: one shutdown undoes both calls above. The registry pointer must not
    // be used from here on.
    ShutdownSyntaxCore();
    EXPECT_FALSE(IsSyntaxCoreStarted());
    // After shutdown the accessor raises instead of returning null.
    EXPECT_THROW(SyntaxProviders(), EAssertionFailed);
    ShutdownSyntaxCore(); // again: nothing to do

    // Leave the process as it was found.
    if (wasStarted)
        StartupSyntaxCore();
    (void)before;
}

TEST(SyntaxCoreStartup, FreeAndNilObject)
{
    int *value = new int(3);
    // Takes the pointer by reference, which is how it can set the caller's variable to null; the
    // second call shows that null is accepted.
    FreeAndNilObject(value);
    EXPECT_EQ(value, nullptr);
    FreeAndNilObject(value);
    EXPECT_EQ(value, nullptr);
}

