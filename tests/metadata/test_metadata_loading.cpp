// Lazy field loading through the metadata provider, and the answers that
// depend on the dialect's capabilities.

#include "MetadataFixture.h"

#include "metadata/vxMetadataProvider.h"

using namespace vxplatform;

namespace {

// A driver that lists two fields for every table it is asked about (or
// fails when told to), counting the calls and remembering the connection.
class TCountingMetadataProvider : public TvxBaseMetadataProvider
{
public:
    bool CanExecSQL() const override { return true; }
    void LoadFieldsForTableFromDriver(TvxBaseSQLContext *, QObject *AConnection,
                                      TvxMetadataTable *AMetadataTable) override
    {
        // Counted before the failure check, so a failed attempt counts as a call too.
        ++Calls;
        LastConnection = AConnection;
        // Thrown before a field is added, so a failed load leaves no partial list behind.
        if (Fail)
            throw Exception(QStringLiteral("driver failed"));
        AMetadataTable->OwnFields()->AddField(QStringLiteral("id"))->SetPrimaryKey(true);
        AMetadataTable->OwnFields()->AddField(QStringLiteral("name"));
    }

    int Calls = 0;
    QObject *LastConnection = nullptr;
    bool Fail = false;
};

class TNoSchemaProvider : public TvxBaseSyntaxProvider
{
public:
    bool IsSupportSchemas() const override { return false; }
};

class TVarcharProvider : public TvxBaseSyntaxProvider
{
public:
    // Reports each type but varchar, in any letter case, as fixed size, so varchar is the one type
    // whose size should be displayed.
    bool IsFixedSizeType(const QString &ATypeName) override
    {
        return ATypeName.compare(QLatin1String("varchar"), Qt::CaseInsensitive) != 0;
    }
};

} // namespace

// Puts the counting driver behind the fixture's context and counts the catalog's loading events,
// so a test can tell a driver call from a mere load request.
class MetadataLoading : public MetadataFixture
{
protected:
    MetadataLoading()
    {
        // The connection used when a caller passes nullptr to LoadFields.
        Driver.SetConnection(&Connection);
        Context.SetMetadataProvider(&Driver);
        Catalog->OnObjectMetadataLoading = [this](TvxMetadataContainer *, TvxMetadataObject *) { ++Loading; };
        Catalog->OnObjectMetadataLoaded = [this](TvxMetadataContainer *, TvxMetadataObject *) { ++Loaded; };
    }
    // The driver and the counters are members of this class and die before the inherited catalog
    // and context would. So the handlers that capture this go first, then the catalog, and last
    // the context's pointer to the driver.
    ~MetadataLoading() override
    {
        Catalog->OnObjectMetadataLoading = nullptr;
        Catalog->OnObjectMetadataLoaded = nullptr;
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
    }

    QObject Connection;
    TCountingMetadataProvider Driver;
    int Loading = 0;
    int Loaded = 0;
};

TEST_F(MetadataLoading, FieldsLoadOnceOnFirstUse)
{
    TvxMetadataTable *t = Catalog->AddTable("dbo.t");
    t->LoadFields(nullptr);
    EXPECT_EQ(Driver.Calls, 1);
    EXPECT_EQ(Driver.LastConnection, &Connection);
    EXPECT_TRUE(t->OwnFields()->Loaded());
    EXPECT_EQ(t->OwnFields()->Count(), 2);
    EXPECT_EQ(Loading, 1);
    EXPECT_EQ(Loaded, 1);

    // The list is already marked as loaded, so neither call reaches the driver or raises the
    // events again.
    t->LoadFields(nullptr);
    t->LoadFieldsIfOnline(nullptr);
    EXPECT_EQ(Driver.Calls, 1);
    EXPECT_EQ(Loading, 1);

    QObject other;
    // A connection passed by the caller takes precedence over the one set on the driver.
    Catalog->AddTable("dbo.u")->LoadFields(&other);
    EXPECT_EQ(Driver.LastConnection, &other);
}

TEST_F(MetadataLoading, OfflineCatalogLoadsOnlyWhenForced)
{
    Catalog->SetWorkOffline(true);
    TvxMetadataTable *t = Catalog->AddTable("dbo.t");
    // Offline, the request still raises both events, but the driver is not asked and the list
    // stays unloaded, so a later forced load can fill it.
    t->LoadFieldsIfOnline(nullptr);
    EXPECT_EQ(Driver.Calls, 0);
    EXPECT_EQ(Loading, 1);
    EXPECT_EQ(Loaded, 1);
    EXPECT_FALSE(t->OwnFields()->Loaded());
    t->LoadFields(nullptr);
    EXPECT_EQ(Driver.Calls, 1);
    EXPECT_TRUE(t->OwnFields()->Loaded());

    // The container's LoadFields forces the objects that are not loaded.
    Catalog->AddTable("dbo.u");
    Catalog->AddTable("dbo.v");
    Catalog->LoadFields(nullptr);
    // One call for dbo.t earlier plus one each for dbo.u and dbo.v; dbo.t is already loaded and is
    // skipped.
    EXPECT_EQ(Driver.Calls, 3);
}

TEST_F(MetadataLoading, AFailedLoadIsTriedAgain)
{
    TvxMetadataTable *t = Catalog->AddTable("dbo.t");
    Driver.Fail = true;
    try {
        t->LoadFields(nullptr);
    } catch (const Exception &) {
        // The syntax provider may log and swallow driver errors; either
        // way the list must not count as loaded.
    }
    EXPECT_FALSE(t->OwnFields()->Loaded());
    Driver.Fail = false;
    t->LoadFields(nullptr);
    // Two fields and not more: the retry fills a list that the failed attempt left empty.
    EXPECT_EQ(t->OwnFields()->Count(), 2);
}

TEST_F(MetadataLoading, ASynonymLoadsItsTargetAndCopiesTheFields)
{
    TvxMetadataTable *t = Catalog->AddTable("dbo.t");
    TvxMetadataSynonym *synonym = Catalog->AddSynonym("dbo.syn", "dbo.t");
    // The driver is asked once, for the target table and not for the synonym.
    synonym->LoadFields(nullptr);
    EXPECT_EQ(Driver.Calls, 1);
    EXPECT_TRUE(t->OwnFields()->Loaded());
    EXPECT_EQ(synonym->OwnFields()->Count(), 2);
    // Fields() of a resolved synonym is the target's own list, the same pointer, while OwnFields()
    // holds the copied fields.
    EXPECT_EQ(synonym->Fields(), t->OwnFields());
}

TEST_F(MetadataLoading, SavingAnOnlineCatalogFetchesMissingFields)
{
    Catalog->AddTable("dbo.t");
    // Writing the XML of an online catalog loads the missing fields first. Tests that need lists
    // to stay unloaded therefore switch the catalog offline.
    const QString xml = Catalog->XML();
    EXPECT_EQ(Driver.Calls, 1);
    EXPECT_TRUE(xml.contains("<fields>"));
}

TEST(MetadataDialects, WithoutSchemasNamesHaveNoSchemaPart)
{
    // Declared in the order provider, context, catalog, so they are destroyed in reverse and the
    // catalog goes while the context and provider it uses still exist.
    TNoSchemaProvider provider;
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&provider);
    TvxMetadataContainer catalog(nullptr, &context);
    catalog.SetDefaultDatabaseNameStr("DB");
    std::unique_ptr<TSQLQualifiedName> database(TSQLQualifiedName::Create(&context));
    database->AddName(QStringLiteral("DB"), false);
    std::unique_ptr<TastTokenIdentifier> name(TastTokenIdentifier::Create(&context, QStringLiteral("T"), false));
    TvxMetadataTable *t = catalog.AddTable(nullptr, name.get(), false, database.get());
    // Database and name only: no empty schema part is put between them.
    EXPECT_EQ(t->FullName()->Count(), 2);

    std::unique_ptr<TSQLQualifiedName> lookup(TSQLQualifiedName::Create(&context));
    lookup->AddName(QStringLiteral("T"), false);
    QStringList candidates;
    // The caller owns the returned names, so each is deleted once its text has been taken.
    for (TSQLQualifiedName *candidate : catalog.GetFullNameCandidates(lookup.get())) {
        candidates.append(candidate->QualifiedNameWithoutQuotes());
        delete candidate;
    }
    // The name as written comes first, then the one completed with the default database. The table
    // is stored as DB.T, so the second candidate is the one that finds it.
    EXPECT_EQ(candidates, QStringList({"T", "DB.T"}));
    EXPECT_EQ(catalog.FindObjectByFullName(lookup.get()), t);
}

TEST(MetadataDialects, SizeIsShownForTypesThatAreNotFixedSize)
{
    TVarcharProvider provider;
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&provider);
    TvxMetadataContainer catalog(nullptr, &context);
    TvxMetadataField *f = catalog.AddTable("t")->OwnFields()->AddField(QStringLiteral("a"));
    f->SetFieldTypeName("varchar");
    f->SetSize(50);
    EXPECT_EQ(f->GetFieldTypeNameAndSize(), "varchar(50)");
    // The size of 50 is still set on the field; it is left out because the provider calls char a
    // fixed-size type.
    f->SetFieldTypeName("char");
    EXPECT_EQ(f->GetFieldTypeNameAndSize(), "char");
}
