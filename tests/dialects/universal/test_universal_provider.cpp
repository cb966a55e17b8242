// Universal syntax provider: server descriptors, quoting and case folding,
// server detection, catalog forwarding, and parsing through the SQL context.
#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>

#include "core/vxASTStatements.h"
#include "core/vxLog.h"
#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"

using namespace vxplatform;

namespace {

// Tests a syntax provider that answers questions about quoting, identifier case, joins, databases
// and schemas through the descriptor of one server in use, and that can detect this server by
// probing. The fixture swaps the catalog SQL of each real server for lambdas, so detection and
// catalog loading run without a database. A test sets the answers, calls the provider, then reads
// the probe counts, the recorded loads and the captured log. Counts and log lines add up within a
// test, so they are cleared before a step that checks them afresh. The original catalog SQL is
// saved before it is replaced and put back after each test.
class TLinesLogger : public IvxLogger
{
public:
    void Debug(const QString &AMessage) override { Lines << AMessage; }
    void Info(const QString &AMessage) override { Lines << AMessage; }
    void Warn(const QString &AMessage) override { Lines << AMessage; }
    void Error(const QString &AMessage) override { Lines << AMessage; }
    void Fatal(const QString &AMessage) override { Lines << AMessage; }
    // The lines with the context prefix cut off at the operation name.
    QStringList Messages() const
    {
        QStringList out;
        for (const QString &line : Lines) {
            static const QString operation = QStringLiteral("TvxUniversalSyntaxProvider.DetectServerInternal: ");
            // The operation name is looked for anywhere in the line, because context text may
            // stand before it. A line without it gives -1 and is kept whole, so messages of other
            // operations still show up in a comparison.
            const int at = line.indexOf(operation);
            out << (at >= 0 ? line.mid(at + operation.size()) : line);
        }
        return out;
    }
    // All five levels append here, so messages keep their order across levels but lose the level
    // itself. Tests clear the list directly.
    QStringList Lines;
};

// A provider that is present but refuses SQL, which sends detection down a different branch from
// having no provider at all.
class TNoSQLMetadataProvider : public TvxBaseMetadataProvider
{
public:
    bool CanExecSQL() const override { return false; }
};

// Catalog SQL of every server replaced by probes with set answers, restored
// afterwards.
class UniversalProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TvxUniversalSyntaxProvider>();
        Logger = std::make_shared<TLinesLogger>();
        Provider->SetLogger(Logger);
        Context = std::make_unique<TvxBaseSQLContext>();
        Context->SetSyntaxProvider(Provider.get());
        // Relies on the server types being consecutive with ustUnknown right after the last real
        // one. The Unknown descriptor keeps its own catalog SQL, so its answers are never counted
        // as probes.
        for (int t = ustMSSQL; t < ustUnknown; ++t) {
            const auto type = static_cast<TvxUniversalSyntaxServerType>(t);
            // Must come before the registration below, or the probe itself would be saved and
            // later put back as the original.
            Saved[type] = ServerCatalogSQL(type);
            TvxServerCatalogSQL sql;
            // The type is captured by value, so each server's probe keeps its own. The fixture is
            // captured by pointer, so answers set after SetUp still take effect, and for the same
            // reason the lambda must not stay registered once the fixture is gone.
            sql.IsSupportConnectedServer = [this, type](TvxBaseMetadataProvider *, QObject *) {
                ++Probes[type];
                auto it = Answers.find(type);
                // A server without an entry answers scsNotSupport, so a test lists only the
                // servers that should answer otherwise.
                return it == Answers.end() ? scsNotSupport : it->second;
            };
            sql.LoadMetadataObjects = [this, type](TvxBaseSQLContext *, QObject *, TvxMetadataContainer *,
                                                   TvxMetadataFilter *, TSQLQualifiedName *) {
                // Records which server was asked to load, in call order, and reports success
                // without touching the container.
                Loaded << type;
                return true;
            };
            RegisterServerCatalogSQL(type, sql);
        }
    }
    void TearDown() override
    {
        // The registered lambdas point into this fixture, so leaving them in place would let a
        // later test call into a destroyed object.
        for (const auto &[type, sql] : Saved)
            RegisterServerCatalogSQL(type, sql);
        // The context was given a raw pointer to the provider, so it goes first. This also ends it
        // before MetadataProvider, which is declared later and would otherwise be destroyed
        // earlier than the context.
        Context.reset();
        Provider.reset();
    }

    // Reading Probes[type] in a test inserts a zero entry, which leaves this sum unchanged.
    int TotalProbes() const
    {
        int n = 0;
        for (const auto &[type, count] : Probes)
            n += count;
        return n;
    }

    std::unique_ptr<TvxUniversalSyntaxProvider> Provider;
    std::shared_ptr<TLinesLogger> Logger;
    std::unique_ptr<TvxBaseSQLContext> Context;
    TvxBaseMetadataProvider MetadataProvider;
    std::map<TvxUniversalSyntaxServerType, TvxServerCatalogSQL> Saved;
    std::map<TvxUniversalSyntaxServerType, TvxSyntaxSupportConectedServer> Answers;
    std::map<TvxUniversalSyntaxServerType, int> Probes;
    QList<TvxUniversalSyntaxServerType> Loaded;
};

} // namespace

TEST_F(UniversalProviderTest, FreshProvider)
{
    EXPECT_EQ(Provider->UsedServer(), ustMSSQL);
    EXPECT_EQ(Provider->PreferredServer(), ustMSSQL);
    EXPECT_TRUE(Provider->AutoDetectServer());
    EXPECT_EQ(Provider->QuoteBegin(), QStringLiteral("["));
    EXPECT_EQ(Provider->QuoteEnd(), QStringLiteral("]"));
    EXPECT_EQ(Provider->IdentCaseSens(), icsNonSensitive);
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("Generic Syntax"));
    // 10 is the value of utkString, the scanner's kind for string literals, so the two must change
    // together.
    EXPECT_EQ(Provider->GetStringTokenIds(), std::vector<int>{10});
    EXPECT_EQ(Provider->GetUpperCaseFunctionName(), QStringLiteral("upper"));
    EXPECT_EQ(Provider->IsSupportConnectedServer(&MetadataProvider, nullptr), scsDontKnow);
    // The published properties as the properties streaming sees them.
    EXPECT_EQ(Provider->property("PreferredServer").toInt(), int(ustMSSQL));
    EXPECT_TRUE(Provider->property("AutoDetectServer").toBool());
    EXPECT_EQ(Provider->property("BuiltinFunctionNames").toStringList().size(), 17);
    EXPECT_EQ(Provider->property("IdentCaseSens").toInt(), int(icsNonSensitive));

    auto scanner = Provider->CreateScanner();
    EXPECT_NE(dynamic_cast<UNIVERSALScanner *>(scanner.get()), nullptr);
    // The parser is given the scanner as a raw pointer. Locals are destroyed in reverse order, so
    // the parser goes before the scanner.
    auto parser = Provider->CreateParser(scanner.get(), Context.get());
    EXPECT_NE(dynamic_cast<UNIVERSALParser *>(parser.get()), nullptr);

    QStringList unions;
    Provider->GetUnionOperatorsList(unions);
    // Stops the test before a shorter list would give mid() a negative start. Only the last two
    // entries are compared, so others may come before them.
    ASSERT_GE(unions.size(), 2);
    EXPECT_EQ(unions.mid(unions.size() - 2), (QStringList{QStringLiteral("Except"), QStringLiteral("Intersect")}));
    QStringList builtins;
    Provider->GetBuiltinFunctionNames(builtins);
    // With fewer than 17 entries the slice below would not begin at the provider's own names, and
    // first() must not be called on an empty list.
    ASSERT_GE(builtins.size(), 17);
    EXPECT_EQ(builtins.mid(builtins.size() - 17).first(), QStringLiteral("Abs"));
    EXPECT_EQ(builtins.last(), QStringLiteral("Coalesce"));

    // The spellings mix upper, lower and capitalised words and include two-word types, so the
    // lookup has to ignore case and match the whole name.
    for (const char *sized : {"VARCHAR", "national character", "Char Varying", "varbinary"})
        EXPECT_FALSE(Provider->IsFixedSizeType(QString::fromLatin1(sized))) << sized;
    for (const char *fixed : {"int", "text", "datetime"})
        EXPECT_TRUE(Provider->IsFixedSizeType(QString::fromLatin1(fixed))) << fixed;
}

TEST_F(UniversalProviderTest, AnswersFollowTheDescriptorInUse)
{
    struct TRow
    {
        TvxUniversalSyntaxServerType Type;
        // Only the opening quote is stored; the closing one is derived in the loop.
        const char *Quote;
        TvxIdentCaseSensitivity Case;
        bool BinaryJoins, CrossJoin, Universal, Databases, Schemas;
    };
    const TRow rows[] = {
        {ustUnknown, "\"", icsNonSensitive, false, true, false, true, true},
        {ustMSSQL, "[", icsNonSensitive, false, true, false, true, true},
        {ustMSAccess, "[", icsNonSensitive, true, false, true, false, false},
        {ustMySQL, "`", icsNonSensitive, false, true, true, true, false},
        {ustOracle, "\"", icsSensitiveUpperCase, false, true, false, false, true},
        {ustPostgreSQL, "\"", icsSensitiveLowerCase, false, true, true, true, true},
        {ustFirebird, "\"", icsSensitiveUpperCase, false, false, false, false, false},
        {ustInterbase, "\"", icsSensitiveUpperCase, false, false, false, false, false},
        {ustDB2, "\"", icsSensitiveUpperCase, false, true, false, true, true},
        {ustSybase, "[", icsNonSensitive, false, true, false, true, true},
        {ustInformix, "\"", icsSensitiveUpperCase, false, true, false, true, true},
        {ustSQLite, "\"", icsNonSensitive, false, true, false, false, false},
    };
    for (const TRow &r : rows) {
        Provider->SetUsedServer(r.Type);
        const std::string name = UniversalServerTypeName(r.Type).toStdString();
        EXPECT_EQ(Provider->UsedServer(), r.Type) << name;
        EXPECT_EQ(Provider->ServerDescriptor()->ServerType(), r.Type) << name;
        EXPECT_EQ(Provider->QuoteBegin(), QString::fromLatin1(r.Quote)) << name;
        // Brackets are the one pair whose ends differ: "[" closes with "]", while a backquote or
        // double quote closes with itself.
        const QString close = r.Quote[0] == '[' ? QStringLiteral("]") : QString::fromLatin1(r.Quote);
        EXPECT_EQ(Provider->QuoteEnd(), close) << name;
        EXPECT_EQ(Provider->IdentCaseSens(), r.Case) << name;
        EXPECT_EQ(Provider->IsForceBinaryANSIJoins(), r.BinaryJoins) << name;
        EXPECT_EQ(Provider->IsSupportCrossJoin(), r.CrossJoin) << name;
        EXPECT_EQ(Provider->IsUniversalExpressions(), r.Universal) << name;
        EXPECT_EQ(Provider->IsSupportDatabases(), r.Databases) << name;
        EXPECT_EQ(Provider->IsSupportSchemas(), r.Schemas) << name;
    }
    // The name is the enumerator's own spelling, which the log lines expected by the detection
    // tests contain.
    EXPECT_EQ(UniversalServerTypeName(ustPostgreSQL), QStringLiteral("ustPostgreSQL"));

    // The stored flags change only the answers that read them.
    Provider->SetUsedServer(ustMSAccess);
    Provider->SetSupportDatabases(false);
    EXPECT_FALSE(Provider->SupportDatabases());
    EXPECT_FALSE(Provider->IsSupportDatabases());
    Provider->SetUsedServer(ustMSSQL);
    // The false written under ustMSAccess does not carry over to ustMSSQL. A flag has to be
    // written after the server is chosen, as the next call shows.
    EXPECT_TRUE(Provider->IsSupportDatabases());
    Provider->SetSupportDatabases(false);
    EXPECT_FALSE(Provider->IsSupportDatabases());
    Provider->SetSupportSchemas(false);
    EXPECT_FALSE(Provider->IsSupportSchemas());

    // 42 belongs to no descriptor, and the lookup throws instead of handing back a null pointer.
    EXPECT_THROW(Provider->FindServerDescriptorByServerType(static_cast<TvxUniversalSyntaxServerType>(42)),
                 Exception);
}

TEST_F(UniversalProviderTest, AssignCopiesTheServerChoice)
{
    TvxUniversalSyntaxProvider source;
    // The three server settings differ from those of a fresh provider and the two servers differ
    // from each other, so a setting left out or mixed up would show.
    source.SetAutoDetectServer(false);
    source.SetPreferredServer(ustOracle);
    source.SetUsedServer(ustPostgreSQL);
    source.SetBuiltinFunctionNames({QStringLiteral("Only")});
    Provider->Assign(&source);
    EXPECT_FALSE(Provider->AutoDetectServer());
    EXPECT_EQ(Provider->PreferredServer(), ustOracle);
    EXPECT_EQ(Provider->UsedServer(), ustPostgreSQL);
    // The source's one-name list is not taken over: the target keeps its own 17 names.
    EXPECT_EQ(Provider->BuiltinFunctionNames().size(), 17);
    // The preferred server changes alone, the one in use stays.
    Provider->SetPreferredServer(ustSQLite);
    EXPECT_EQ(Provider->UsedServer(), ustPostgreSQL);
}

TEST_F(UniversalProviderTest, DetectionWithoutSQLUsesThePreferredServer)
{
    // Differs from ustMSSQL, the server in use, so the result can only come from the preferred
    // setting.
    Provider->SetPreferredServer(ustMySQL);
    // No metadata provider.
    EXPECT_EQ(Provider->DetectServer(Context.get(), nullptr), ustMySQL);
    // One that cannot run SQL.
    TNoSQLMetadataProvider noSQL;
    Context->SetMetadataProvider(&noSQL);
    // Drops what the call without a provider logged, so the comparison below covers the second
    // call alone.
    Logger->Lines.clear();
    EXPECT_EQ(Provider->DetectServer(Context.get(), nullptr), ustMySQL);
    // noSQL is a local and dies before TearDown resets the context, so it is detached here.
    Context->SetMetadataProvider(nullptr);
    EXPECT_EQ(TotalProbes(), 0);
    EXPECT_EQ(Logger->Messages(),
              (QStringList{QStringLiteral("start syntax props detection"),
                           QStringLiteral("connection does not support queries execution - use preferred syntax "
                                          "without autodetection: ustMySQL"),
                           QStringLiteral("end syntax props detection")}));
    EXPECT_EQ(Provider->UsedServer(), ustMSSQL);
}

TEST_F(UniversalProviderTest, DetectionProbesInOrder)
{
    Context->SetMetadataProvider(&MetadataProvider);

    // A maybe never wins: the preferred server answers maybe, no one supports.
    Answers[ustMSSQL] = scsMaybeSupport;
    EXPECT_EQ(Provider->DetectServer(Context.get(), nullptr), ustUnknown);
    // In use == preferred: probed once; every other listed server once.
    for (int t = ustMSSQL; t < ustUnknown; ++t)
        EXPECT_EQ(Probes[static_cast<TvxUniversalSyntaxServerType>(t)], 1) << t;
    const QStringList lines = Logger->Messages();
    // The step for the server in use is logged even when it equals the preferred one, although the
    // counts above show a single probe for both.
    EXPECT_EQ(lines.count(QStringLiteral("2. check already used descriptor: ustMSSQL")), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("check ustMSSQL"))); // logged though not probed again
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("autodetect fail, use default descriptor: ustUnknown"),
                           QStringLiteral("end syntax props detection")}));
    EXPECT_EQ(Provider->UsedServer(), ustMSSQL); // DetectServer changes nothing

    // The first listed server that supports wins; the walk stops there.
    Probes.clear();
    Logger->Lines.clear();
    // Both servers would qualify, but ustPostgreSQL is listed before ustSybase, so the order of
    // the walk decides.
    Answers = {{ustPostgreSQL, scsSupport}, {ustSybase, scsSupport}};
    Provider->RedetectServer(Context.get(), nullptr);
    EXPECT_EQ(Provider->UsedServer(), ustPostgreSQL);
    EXPECT_EQ(Probes[ustSybase], 0);
    // On success the log ends with the choice; the closing "end syntax props detection" line of
    // the failed run does not follow.
    EXPECT_EQ(Logger->Messages().last(), QStringLiteral("supported, choose ustPostgreSQL"));

    // The server in use is asked second, before the walk.
    Probes.clear();
    Answers = {{ustPostgreSQL, scsSupport}};
    Provider->RedetectServer(Context.get(), nullptr);
    // One probe for the preferred ustMSSQL, which declines, and one for ustPostgreSQL, left in use
    // by the previous step.
    EXPECT_EQ(TotalProbes(), 2);
    EXPECT_EQ(Provider->UsedServer(), ustPostgreSQL);

    // Preferred Unknown: the Unknown descriptor answers don't-know, then every
    // listed server but the one in use is probed.
    Probes.clear();
    Answers.clear();
    Provider->SetPreferredServer(ustUnknown);
    EXPECT_EQ(Provider->DetectServer(Context.get(), nullptr), ustUnknown);
    EXPECT_EQ(Probes[ustPostgreSQL], 1); // as the server in use
    // One probe for ustPostgreSQL and ten for the other real servers; the Unknown descriptor is
    // not counted.
    EXPECT_EQ(TotalProbes(), 11);
    Context->SetMetadataProvider(nullptr);
}

TEST_F(UniversalProviderTest, CatalogLoadingChoosesTheServerFirst)
{
    Context->SetMetadataProvider(&MetadataProvider);
    TvxMetadataContainer catalog(nullptr, Context.get());

    // Without detection the preferred server goes in use without a probe.
    Provider->SetAutoDetectServer(false);
    Provider->SetPreferredServer(ustOracle);
    Provider->LoadMetadataObjects(Context.get(), nullptr, &catalog, nullptr, nullptr);
    EXPECT_EQ(TotalProbes(), 0);
    EXPECT_EQ(Provider->UsedServer(), ustOracle);
    EXPECT_EQ(Loaded, (QList<TvxUniversalSyntaxServerType>{ustOracle}));

    // With detection the detected server loads.
    Provider->SetAutoDetectServer(true);
    // Preferred and in-use server are both ustOracle by now and have no answer set, so ustSQLite
    // can be reached only by walking the list.
    Answers[ustSQLite] = scsSupport;
    Provider->LoadMetadataObjects(Context.get(), nullptr, &catalog, nullptr, nullptr);
    EXPECT_EQ(Provider->UsedServer(), ustSQLite);
    EXPECT_EQ(Loaded.last(), ustSQLite);
    Context->SetMetadataProvider(nullptr);
}

TEST_F(UniversalProviderTest, UnknownServerLearnsDatabasesAndSchemas)
{
    TvxMetadataContainer catalog(nullptr, Context.get());
    Provider->SetUsedServer(ustUnknown);
    Provider->NotifyMetadataObjectsLoaded(nullptr, &catalog, nullptr, nullptr);
    // An empty catalog turns both flags off, though the Unknown descriptor starts by answering yes
    // to both.
    EXPECT_FALSE(Provider->IsSupportDatabases());
    EXPECT_FALSE(Provider->IsSupportSchemas());

    catalog.AddTable(QString(), QStringLiteral("plain"), false, QString());
    catalog.AddTable(QStringLiteral("sales"), QStringLiteral("orders"), false, QString());
    Provider->NotifyMetadataObjectsLoaded(nullptr, &catalog, nullptr, nullptr);
    EXPECT_FALSE(Provider->IsSupportDatabases());
    // One object with a schema is enough, even beside "plain", which has none. Databases stay off
    // because neither table names one.
    EXPECT_TRUE(Provider->IsSupportSchemas());

    catalog.AddTable(QStringLiteral("dbo"), QStringLiteral("t"), false, QStringLiteral("db1"));
    Provider->NotifyMetadataObjectsLoaded(nullptr, &catalog, nullptr, nullptr);
    EXPECT_TRUE(Provider->IsSupportDatabases());
    EXPECT_TRUE(Logger->Lines.last().endsWith(
        QStringLiteral("TvxUnknownServerDescriptor.NotifyMetadataObjectsLoaded: set IsSupportSchemas to True")));

    // A host's write while the Unknown descriptor is in use sticks until the next load.
    Provider->SetSupportSchemas(false);
    EXPECT_FALSE(Provider->IsSupportSchemas());
}

TEST_F(UniversalProviderTest, ParsesThroughTheSQLContext)
{
    {
        std::unique_ptr<TSQLSelectStatement> st(
            Context->ParseSelect(QStringLiteral("SELECT [Order Details].x FROM [Order Details] WHERE a = 1")));
        ASSERT_TRUE(st);
        TSQLBuilderFast fast;
        fast.SetKeywordFormat(akfUpperCase);
        EXPECT_EQ(st->SimpleSQL(&fast), QStringLiteral("SELECT [Order Details].x FROM [Order Details] WHERE a = 1"));
        // Quoting follows the server in use.
        Provider->SetUsedServer(ustMySQL);
        // The same tree is printed again without a new parse, so quotes are chosen when the SQL is
        // built and not kept from the source text.
        EXPECT_EQ(st->SimpleSQL(&fast), QStringLiteral("SELECT `Order Details`.x FROM `Order Details` WHERE a = 1"));
    }
    try {
        std::unique_ptr<TSQLSelectStatement> bad(Context->ParseSelect(QStringLiteral("SELECT a FROM t\n  , )")));
        ADD_FAILURE() << "parsed";
    } catch (const EvxSQLError &e) {
        // Line and position count from 1: the second line is two blanks, a comma, a blank and then
        // the parenthesis at 5.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\")\" at line 2, pos 5"))) << e.Message().toStdString();
    }
    // The inner scope has already freed the first statement, so zero also shows that the failed
    // parse left no nodes behind.
    EXPECT_EQ(Context->AstNodesCount(), 0);
}

TEST(UniversalProviderRegistry, RegistersItsClass)
{
    TvxSyntaxProvidersList registry;
    RegisterUniversalSyntaxProvider(&registry);
    ASSERT_EQ(registry.Count(), 1);
    EXPECT_EQ(registry.FindClassByClassName(QStringLiteral("TvxUniversalSyntaxProvider")),
              &TvxUniversalSyntaxProvider::staticMetaObject);
    // newInstance works through the meta-object and needs an invokable constructor taking a
    // QObject pointer. Without one it returns null and the cast below fails the test. With no
    // parent, the unique_ptr is the sole owner.
    std::unique_ptr<QObject> made(registry.Items(0)->newInstance(Q_ARG(QObject *, nullptr)));
    EXPECT_NE(qobject_cast<TvxUniversalSyntaxProvider *>(made.get()), nullptr);
}
