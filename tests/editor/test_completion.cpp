// The data of code completion: the ranking filters, the function lists of
// the dialects, the completion lists and the catalog look-up, over a builder
// with a small catalog.

#include <gtest/gtest.h>

#include "common/printers.h"
#include "core/vxSQLContext.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "dialects/sql89/vxSQL89SynProvider.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "editor/vxCompletionFields.h"
#include "editor/vxFindMetadata.h"
#include "editor/vxFunctionLists.h"
#include "editor/vxSuggestionObjectList.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QElapsedTimer>

#include <tuple>

namespace {

QString Spans(const TvxColorSpanDynArray &ASpans)
{
    QStringList parts;
    for (const TvxColorSpan &span : ASpans)
        parts << QStringLiteral("%1+%2").arg(span.Start).arg(span.Length);
    return parts.join(QLatin1Char(' '));
}

// "display -> insert [priority]" per item.
QStringList Rows(const TSuggestionObjectList &AList)
{
    QStringList rows;
    for (const TvxSuggestionObjectPtr &item : AList)
        rows << QStringLiteral("%1 -> %2 [%3]").arg(item->DisplayString, item->StringToInsert).arg(item->Priority);
    return rows;
}

QStringList Parts(const QString &ADotted)
{
    // Innermost first, as the editor collects them.
    QStringList parts = ADotted.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts;
}

} // namespace

// ---------------------------------------------------------------------------
// Filters

struct TFilterCase
{
    const char *Typed;
    const char *Text;
    int Algorithms; // faInclusion | faCamelCase
    bool Matches;
    int Priority;
    const char *Spans;
};

TEST(CompletionFilters, RankAndMarkWhatTheyMatch)
{
    const int all = faInclusion | faCamelCase;
    const TFilterCase cases[] = {
        {"count", "COUNT", all, true, 1000, "0+5"},         // exact, any letter case
        {"sel", "select", all, true, 100, "0+3"},           // prefix
        {"SEL", "select", all, true, 100, "0+3"},           // prefix ignores case
        {"", "select", all, true, 100, "0+0"},              // everything begins with nothing
        {"oun", "count", all, true, 50, "1+3"},             // substring
        {"oun", "count", faCamelCase, false, 7, ""},        // ... only with faInclusion
        {"od", "OrderDetails", all, true, 0, "0+1 5+1"},    // camel case
        {"ordde", "OrderDetails", all, true, 0, "0+3 5+2"}, // runs of characters are one span
        {"od", "OrderDetails", faInclusion, false, 7, ""},  // ... only with faCamelCase
        {"od", "orderdetails", all, false, 7, ""},          // no hump in a lower-case key
        {"ab", "alpha_beta", all, true, 0, "0+1 6+1"},      // after "_"
        {"sb", "dbo.sales[b]", all, true, 0, "4+1 10+1"},   // after "." and "["
        {"xyz", "count", all, false, 7, ""},
    };
    for (const TFilterCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.Typed, c.Text).toStdString());
        TvxFilterSuggestionList filters{TvxFiltrationAlgorythmsSet(c.Algorithms)};
        int priority = 7;
        TvxColorSpanDynArray spans;
        const bool matched = filters.Check(c.Typed, c.Text, priority, spans);
        EXPECT_EQ(matched, c.Matches);
        // A match that is not exact adds to the priority it was given.
        EXPECT_EQ(priority, c.Matches && c.Priority != 1000 ? 7 + c.Priority : c.Priority);
        EXPECT_EQ(Spans(spans), QString::fromLatin1(c.Spans));
    }
}

TEST(CompletionFilters, CamelCaseKeepsPositionsWhenUpperCaseWouldGrow)
{
    // "ß" becomes "SS" in upper case: the matched positions stay those of the text.
    TvxColorSpanDynArray spans;
    ASSERT_TRUE(TvxFilterSuggestionCamelCase().Check("st", QString::fromUtf8("Maß_Tabelle"), spans) == false);
    ASSERT_TRUE(TvxFilterSuggestionCamelCase().Check("mt", QString::fromUtf8("Maß_Tabelle"), spans));
    EXPECT_EQ(Spans(spans), "0+1 4+1");
}

TEST(CompletionLists, SortByPriorityThenKeyAndFindByDisplay)
{
    TSuggestionObjectList list;
    auto add = [&](const char *AKey, int APriority) {
        auto item = std::make_shared<TvxSuggestionObject>(sotKeyword, AKey, "keyword", QString(AKey).toUpper(), AKey,
                                                          QString(), 0, true);
        item->Priority = APriority;
        list.Add(item);
    };
    add("b", 0);
    add("a", 0);
    add("c", 100);
    add("B_", 0);
    list.Sort();
    EXPECT_EQ(Rows(list), (QStringList{"C -> c [100]", "A -> a [0]", "B -> b [0]", "B_ -> B_ [0]"}));
    EXPECT_EQ(list.IndexOf("b_"), 3);
    EXPECT_EQ(list.IndexOf("d"), -1);

    TSuggestionObjectList other;
    other.Move(list);
    EXPECT_EQ(other.Count(), 4);
    EXPECT_EQ(list.Count(), 0);
}

// ---------------------------------------------------------------------------
// Function lists

TEST(CompletionFunctionLists, ReaderTakesWholeGroupsOfFourLines)
{
    // A byte-order mark, CR LF line ends, the empty line after the last CR LF
    // and a trailing incomplete entry.
    const QByteArray text = "\xEF\xBB\xBF"
                            "avg\r\nAVG\r\nAVG(%CURSOR%)\r\nAVG ( x )\\nThe average.\r\n"
                            "***left join\r\nLEFT JOIN\r\nLEFT JOIN %CURSOR% ON\r\n\r\n"
                            "max\r\nMAX\r\n";
    const std::vector<TvxFunctionListEntry> entries = vxReadFunctionList(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Key, "avg");
    EXPECT_EQ(entries[0].Description, "AVG ( x )\\nThe average.");
    EXPECT_EQ(entries[0].TemplateType(), ttFunction);
    EXPECT_EQ(entries[1].InsertText, "LEFT JOIN %CURSOR% ON");
    EXPECT_EQ(entries[1].Description, "");
    EXPECT_EQ(entries[1].TemplateType(), ttCode);
    // Umlauts and the like are read as UTF-8.
    EXPECT_EQ(vxReadFunctionList(QString::fromUtf8("größe\nGRÖSSE\nGRÖSSE()\n\n").toUtf8())[0].Key,
              QString::fromUtf8("größe"));
}

TEST(CompletionFunctionLists, EachProviderFindsItsListOrAnAncestorsOrTheBaseList)
{
    const struct
    {
        const QMetaObject *Class;
        const char *Resource;
    } cases[] = {
        {&TvxUniversalSyntaxProvider::staticMetaObject, "UNIVERSALSYNTAXPROVIDER_FUNCTIONS"},
        {&TvxSQL2003SyntaxProvider::staticMetaObject, "SQL2003SYNTAXPROVIDER_FUNCTIONS"},
        {&TvxSQL92SyntaxProvider::staticMetaObject, "BASESYNTAXPROVIDER_FUNCTIONS"},
        {&TvxSQL89SyntaxProvider::staticMetaObject, "BASESYNTAXPROVIDER_FUNCTIONS"},
        {&TvxAutoSyntaxProvider::staticMetaObject, "BASESYNTAXPROVIDER_FUNCTIONS"},
        {&TvxBaseSyntaxProvider::staticMetaObject, "BASESYNTAXPROVIDER_FUNCTIONS"},
        {&TvxMSSQLSyntaxProvider::staticMetaObject, "MSSQLSYNTAXPROVIDER_FUNCTIONS"},
        {&TvxPGSQLSyntaxProvider::staticMetaObject, "PGSQLSYNTAXPROVIDER_FUNCTIONS"},
        {&TvxSQLiteSyntaxProvider::staticMetaObject, "SQLITESYNTAXPROVIDER_FUNCTIONS"},
        {&QObject::staticMetaObject, ""}, // not a provider: no list
    };
    for (const auto &c : cases)
        EXPECT_EQ(vxFunctionListResourceFor(c.Class), QString::fromLatin1(c.Resource)) << c.Class->className();
}

TEST(CompletionFunctionLists, TheAnsiListsHoldTheirEntries)
{
    const struct
    {
        const char *Resource;
        size_t Entries;
        int Templates;
        const char *First;
        const char *Last;
    } cases[] = {
        {"UNIVERSALSYNTAXPROVIDER_FUNCTIONS", 39, 16, "avg", "***case | end"},
        {"BASESYNTAXPROVIDER_FUNCTIONS", 38, 15, "avg", "***case | end"},
        {"SQL2003SYNTAXPROVIDER_FUNCTIONS", 82, 18, "grouping", "***case | end"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Resource);
        const QByteArray text = vxplatform::LoadResource("FUNCTIONS", c.Resource);
        const std::vector<TvxFunctionListEntry> entries = vxReadFunctionList(text);
        ASSERT_EQ(entries.size(), c.Entries);
        QSet<QString> keys;
        int templates = 0;
        for (const TvxFunctionListEntry &e : entries) {
            EXPECT_EQ(e.Key, e.Key.toLower());
            EXPECT_FALSE(keys.contains(e.Key)) << e.Key.toStdString();
            keys.insert(e.Key);
            EXPECT_FALSE(e.DisplayName.isEmpty());
            EXPECT_FALSE(e.InsertText.isEmpty());
            EXPECT_TRUE(e.Description.contains("\\n")) << e.Key.toStdString();
            templates += e.TemplateType() == ttCode;
        }
        EXPECT_EQ(templates, c.Templates);
        EXPECT_EQ(entries.front().Key, c.First);
        EXPECT_EQ(entries.back().Key, c.Last);
        // Every list ends its text with CR LF.
        EXPECT_TRUE(text.endsWith("\r\n"));
    }
    // The base list displays the last two templates by their first word.
    const std::vector<TvxFunctionListEntry> base =
        vxReadFunctionList(vxplatform::LoadResource("FUNCTIONS", "BASESYNTAXPROVIDER_FUNCTIONS"));
    EXPECT_EQ(base.back().DisplayName, "case");
    const std::vector<TvxFunctionListEntry> universal =
        vxReadFunctionList(vxplatform::LoadResource("FUNCTIONS", "UNIVERSALSYNTAXPROVIDER_FUNCTIONS"));
    EXPECT_EQ(universal.back().DisplayName, "case ... end");
    EXPECT_EQ(universal[14].InsertText, "POSITION(%CURSOR% IN )");
}

// Every dialect's list says of each function what it returns: a sentence
// shared by more than five functions is a category, not a description, and
// "The result of the NAME function." says nothing. Clause snippets and empty
// descriptions are left out. The PostgreSQL, Oracle and DB2 lists also give
// each function's arguments, never "NAME(...)".
TEST(CompletionFunctionLists, DescriptionsSayWhatEachFunctionReturns)
{
    const QStringList resources = QDir(QStringLiteral(":/FUNCTIONS")).entryList(QDir::Files, QDir::Name);
    for (const char *expected : {"PGSQLSYNTAXPROVIDER_FUNCTIONS", "ORACLESYNTAXPROVIDER_FUNCTIONS",
                                 "DB2SYNTAXPROVIDER_FUNCTIONS", "MYSQLSYNTAXPROVIDER_FUNCTIONS",
                                 "MSSQLSYNTAXPROVIDER_FUNCTIONS", "SYBASESYNTAXPROVIDER_FUNCTIONS"})
        ASSERT_TRUE(resources.contains(QLatin1String(expected))) << expected << " in " << resources.join(' ').toStdString();
    const QRegularExpression placeholder(QStringLiteral("^The result of the \\S+ function\\.$"));
    const QRegularExpression noArguments(QStringLiteral("^[A-Za-z_][\\w.]*\\(\\.\\.\\.\\)$"));
    const QStringList withArguments{"PGSQLSYNTAXPROVIDER_FUNCTIONS", "ORACLESYNTAXPROVIDER_FUNCTIONS",
                                    "DB2SYNTAXPROVIDER_FUNCTIONS"};
    for (const QString &resource : resources) {
        SCOPED_TRACE(resource.toStdString());
        QHash<QString, QStringList> users;
        for (const TvxFunctionListEntry &e : vxReadFunctionList(vxplatform::LoadResource("FUNCTIONS", resource))) {
            if (e.TemplateType() == ttCode || e.Description.isEmpty())
                continue;
            const qsizetype split = e.Description.indexOf(QLatin1String("\\n"));
            const QString signature = split < 0 ? QString() : e.Description.left(split);
            const QString sentence = split < 0 ? e.Description : e.Description.mid(split + 2);
            users[sentence] << e.Key;
            EXPECT_FALSE(placeholder.match(sentence).hasMatch()) << e.Key.toStdString() << ": " << sentence.toStdString();
            EXPECT_FALSE(sentence.trimmed().isEmpty()) << e.Key.toStdString();
            if (withArguments.contains(resource))
                EXPECT_FALSE(noArguments.match(signature).hasMatch()) << e.Key.toStdString() << ": " << signature.toStdString();
        }
        for (auto it = users.cbegin(); it != users.cend(); ++it)
            EXPECT_LE(it.value().size(), 5) << "\"" << it.key().toStdString() << "\" describes "
                                            << it.value().join(", ").toStdString();
    }
}

// ---------------------------------------------------------------------------
// The completion lists over a builder

namespace {

class TvxCompletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Provider.SetSupportDatabases(true);
        Provider.SetSupportSchemas(true);
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Provider);
    }
    void TearDown() override { Builder.reset(); }

    TvxMetadataContainer *Catalog() { return Builder->MetadataContainer(); }

    // app.Orders in the default schema, and sales.Orders, sales.OrderDetails,
    // sales.Customers, sales.v_totals, hr.Staff.
    void AddSalesCatalog()
    {
        Catalog()->SetDefaultSchemaNamesStr("app");
        Catalog()->AddTable("app.Orders");
        Catalog()->AddTable("sales.Orders");
        Catalog()->AddTable("sales.OrderDetails");
        Catalog()->AddTable("sales.Customers");
        Catalog()->AddView("sales.v_totals");
        Catalog()->AddTable("hr.Staff");
    }

    QStringList Lookup(const QString &ATyped, bool AExact = false, int ALimit = 100)
    {
        std::unique_ptr<TvxFindMetada> lookup = TvxFindMetada::New(AExact);
        lookup->Catalog = TvxCompletionCatalogSnapshot::Take(Builder.get());
        lookup->FilterCheck = Filters.AsFilterCheck();
        lookup->SuggestionMetadataMaxLineCount = ALimit;
        TSuggestionObjectList list;
        lookup->FindMetadata(Parts(ATyped), list, false);
        return Rows(list);
    }

    // The ranked list for a typed name, after the static and dynamic parts were loaded.
    QStringList Find(TvxSuggestionObjectList &AList, const QString &ATyped)
    {
        TSuggestionObjectList result;
        AList.Find(Parts(ATyped), result);
        return Rows(result);
    }

    TvxSQL92SyntaxProvider Provider;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    TvxFilterSuggestionList Filters;
};

} // namespace

TEST_F(TvxCompletionTest, KeywordsRankBelowFunctionsUnlessTypedOut)
{
    TvxSuggestionObjectList list;
    list.OnCustomizeFunctions = [](TvxSuggestionObjectList *, TvxTemplatesList &AFunctions) {
        AFunctions.AddOrSetValue("selectivity",
                                 new TvxTemplateInfo(ttFunction, "SELECTIVITY", "SELECTIVITY(%CURSOR%)", ""));
    };
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);
    ASSERT_GT(list.Keywords.Count(), 10);
    EXPECT_EQ(list.Functions.Count(), 39); // the base list and the host's function

    // A function that begins with "sel" (prefix, 100) before the keyword (prefix, 0).
    EXPECT_EQ(Find(list, "sel"), (QStringList{"SELECTIVITY -> SELECTIVITY(%CURSOR%) [100]", "select -> select [0]"}));
    // The keyword typed out, in any letter case.
    EXPECT_EQ(Find(list, "SELECT").first(), "select -> select [1000]");
    // Keywords match by prefix only, functions by substring too.
    EXPECT_EQ(Find(list, "oun"), (QStringList{"COUNT -> COUNT(%CURSOR%) [50]"}));
    TvxFilterSuggestionList prefixOnly{TvxFiltrationAlgorythmsSet()};
    list.FilterCheck = prefixOnly.AsFilterCheck();
    EXPECT_TRUE(Find(list, "oun").isEmpty());
}

TEST_F(TvxCompletionTest, AnEmptyNameOffersEveryKeywordAndFunction)
{
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);
    TSuggestionObjectList result;
    list.Find(QStringList{QString()}, result);
    int keywords = 0;
    int functions = 0;
    for (const TvxSuggestionObjectPtr &item : result) {
        if (item->ObjectType == sotKeyword) {
            ++keywords;
            EXPECT_EQ(item->Priority, 0);
            EXPECT_EQ(item->Color, vxplatform::clBlue);
        } else if (item->ObjectType == sotFunc) {
            ++functions;
            EXPECT_EQ(item->Priority, 100);
            EXPECT_EQ(item->Image(), item->DisplayString.startsWith("case") || item->DisplayString.contains(' ') ||
                                             item->Key.startsWith("is ") || item->Key.startsWith("exists") ||
                                             item->Key.startsWith("in ") || item->Key.startsWith("when")
                                         ? "template"
                                         : "function");
        }
    }
    EXPECT_EQ(keywords, list.Keywords.Count());
    EXPECT_EQ(functions, 38);
    EXPECT_EQ(result.Count(), list.StaticListCount());
}

TEST_F(TvxCompletionTest, KindsLeftOutOfTheContentAreNotOffered)
{
    TvxSuggestionObjectList list;
    list.SuggestionListContent &= ~TvxSuggestionTypeSet(SqlTextEditorEnums::stKeyword);
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);
    // Still known (the editor colours them), not offered.
    EXPECT_TRUE(list.Keywords.Contains("select"));
    EXPECT_TRUE(Find(list, "select").isEmpty());
    EXPECT_EQ(list.StaticListCount(), 38);

    list.SuggestionListContent = TvxSuggestionTypeSet(SqlTextEditorEnums::stFunc);
    AddSalesCatalog();
    list.SetQueryBuilder(Builder.get());
    // No catalog kinds offered: the template only.
    EXPECT_EQ(Find(list, "ord"), (QStringList{"ORDER BY -> ORDER BY %CURSOR%  [100]"}));
}

TEST_F(TvxCompletionTest, ObjectsOutsideTheDefaultSchemaShowTheirSchema)
{
    AddSalesCatalog();
    // The default schema's table plainly; the sales tables decorated and
    // inserted with their schema; camel case finds OrderDetails by "od".
    EXPECT_EQ(Lookup("ord"), (QStringList{"Orders -> Orders [100]", "Orders (sales) -> sales.Orders [100]",
                                          "OrderDetails (sales) -> sales.OrderDetails [100]"}));
    EXPECT_EQ(Lookup("od"), (QStringList{"OrderDetails (sales) -> sales.OrderDetails [0]"}));
    // Qualified: matched part by part, priority 0, no second prefix.
    EXPECT_EQ(Lookup("sales.ord"), (QStringList{"Orders -> Orders [0]", "OrderDetails -> OrderDetails [0]"}));
    // The schema as a namespace item, once; not again once typed out.
    EXPECT_EQ(Lookup("sal"), (QStringList{"sales -> sales [100]"}));
    EXPECT_EQ(Lookup("sales"), QStringList{});
    // A bare qualifier offers the schema's objects.
    EXPECT_EQ(Lookup("sales."), (QStringList{"Orders -> Orders [0]", "OrderDetails -> OrderDetails [0]",
                                             "Customers -> Customers [0]", "v_totals -> v_totals [0]"}));
    // An empty name offers the schemas and every object.
    EXPECT_EQ(Lookup("").size(), 6 + 3);
}

TEST_F(TvxCompletionTest, ExactLookupFindsTheObjectANameDenotes)
{
    AddSalesCatalog();
    Catalog()->SetDefaultDatabaseNameStr("shop");
    for (int i = 0; i < Catalog()->Count(); ++i)
        Catalog()->Items(i)->SetDatabaseStr("shop");
    const struct
    {
        const char *Typed;
        const char *Found;
    } cases[] = {
        {"orders", "Orders -> Orders [0]"}, // one part: the default schema's
        {"sales.orders", "Orders -> Orders [0]"},
        {"sales.orders.", "Orders -> Orders [0]"},
        {"shop.sales.orders", "Orders -> Orders [0]"},
        {"shop.sales.orders.", "Orders -> Orders [0]"},
        {"staff", ""},  // not in the default schema
        {"sales.ord", ""}, // not complete
        {"a.b.c.d.e", ""},
    };
    for (const auto &c : cases) {
        const QStringList found = Lookup(c.Typed, true);
        EXPECT_EQ(found.value(0), QString::fromLatin1(c.Found)) << c.Typed;
        EXPECT_LE(found.size(), 1) << c.Typed;
    }
    // The two-part name "sales.orders" names sales.Orders, not app.Orders.
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    TvxSuggestionObjectPtr item = list.FindExact(Parts("sales.orders"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->MetadataObject()->SchemaStr(), "sales");
    EXPECT_EQ(item->Image(), "table");
}

TEST_F(TvxCompletionTest, DatabasesAreNamespacesWhereThereAreNoSchemas)
{
    Provider.SetSupportSchemas(false);
    Catalog()->SetDefaultDatabaseNameStr("shop");
    Catalog()->AddTable("Orders")->SetDatabaseStr("shop");
    Catalog()->AddTable("Orders")->SetDatabaseStr("archive");
    Catalog()->AddTable("Staff")->SetDatabaseStr("archive");
    // A database-qualified name is read like a schema-qualified one.
    EXPECT_EQ(Lookup("archive.ord"), (QStringList{"Orders -> Orders [0]"}));
    EXPECT_EQ(Lookup("arc"), (QStringList{"archive -> archive [100]"}));
    EXPECT_EQ(Lookup("ord"), (QStringList{"Orders -> Orders [100]", "Orders -> archive.Orders [100]"}));
    EXPECT_EQ(Lookup("archive.staff", true), (QStringList{"Staff -> Staff [0]"}));

    // Neither databases nor schemas: no namespace items.
    Provider.SetSupportDatabases(false);
    EXPECT_EQ(Lookup("").size(), 3);
}

TEST_F(TvxCompletionTest, SystemObjectsOnlyWhenTheTreeShowsThem)
{
    Catalog()->AddTable("sys_tables", true);
    Catalog()->AddView("sys_views", true);
    EXPECT_EQ(Lookup("sys"), QStringList{});
    Builder->TreeOptionsMetadata()->SetShowSystemViews(true);
    EXPECT_EQ(Lookup("sys"), (QStringList{"sys_views -> sys_views [100]"}));
}

TEST_F(TvxCompletionTest, TheLimitStopsAfterTheObjectThatPassedIt)
{
    // Each object in a schema of its own: the first brings the default
    // database, its schema and itself, every other one its schema and itself.
    Catalog()->SetDefaultDatabaseNameStr("db");
    for (int i = 0; i < 200; ++i)
        Catalog()->AddTable(QStringLiteral("s%1.t%1").arg(i))->SetDatabaseStr("db");
    // 3 + 2 * 48 = 99 items are not over the limit: one more object, 101.
    EXPECT_EQ(Lookup("", false, 100).size(), 101);
    EXPECT_EQ(Lookup("", false, 10).size(), 11);
    // Objects alone: one item each.
    Provider.SetSupportDatabases(false);
    Provider.SetSupportSchemas(false);
    const QStringList objects = Lookup("t", false, 100);
    EXPECT_EQ(objects.size(), 101);
    EXPECT_LE(objects.size(), 103);
}

TEST_F(TvxCompletionTest, ASnapshotTakenInSlicesEqualsOneTakenAtOnce)
{
    // Schemas, databases, quoted names, alternative names and system
    // objects spread over many slices: the names kept once must come out the
    // same whatever slice first meets them.
    Catalog()->SetDefaultDatabaseNameStr("db");
    Catalog()->SetDefaultSchemaNamesStr("s0");
    for (int i = 0; i < 300; ++i) {
        TvxMetadataTable *table = Catalog()->AddTable(QStringLiteral("s%1.\"t %2\"").arg(i % 7).arg(i), i % 50 == 0);
        table->SetDatabaseStr(i % 3 ? "db" : "other db");
        if (i % 11 == 0)
            table->SetAltName(QStringLiteral("Alt %1").arg(i));
    }
    Catalog()->AddView("s1.v");
    const std::shared_ptr<const TvxCompletionCatalogSnapshot> whole = TvxCompletionCatalogSnapshot::Take(Builder.get());

    TvxCompletionCatalogSnapshotBuilder slices(Builder.get());
    int steps = 0;
    // A budget of nothing still copies a few objects a step.
    while (!slices.Step(0))
        ASSERT_LT(++steps, 1000) << "every step makes progress";
    EXPECT_GT(steps, 2);
    EXPECT_EQ(slices.Copied(), Catalog()->Count());
    const std::shared_ptr<const TvxCompletionCatalogSnapshot> sliced = slices.Take();

    ASSERT_TRUE(sliced->Valid);
    ASSERT_EQ(sliced->Objects.size(), whole->Objects.size());
    ASSERT_EQ(sliced->Databases.size(), whole->Databases.size());
    ASSERT_EQ(sliced->Schemas.size(), whole->Schemas.size());
    for (size_t i = 0; i < whole->Objects.size(); ++i) {
        const TvxCompletionCatalogEntry &a = sliced->Objects[i];
        const TvxCompletionCatalogEntry &b = whole->Objects[i];
        EXPECT_EQ(std::tie(a.NameStr, a.NameStrQu, a.AltName, a.AltNameQu, a.Database, a.Schema, a.System, a.Kind),
                  std::tie(b.NameStr, b.NameStrQu, b.AltName, b.AltNameQu, b.Database, b.Schema, b.System, b.Kind))
            << i;
        EXPECT_EQ(a.Object.data(), b.Object.data());
    }
    for (size_t i = 0; i < whole->Schemas.size(); ++i)
        EXPECT_EQ(std::tie(sliced->Schemas[i].StrQu, sliced->Schemas[i].IsDefault),
                  std::tie(whole->Schemas[i].StrQu, whole->Schemas[i].IsDefault));
    for (size_t i = 0; i < whole->Databases.size(); ++i)
        EXPECT_EQ(std::tie(sliced->Databases[i].StrQu, sliced->Databases[i].IsDefault),
                  std::tie(whole->Databases[i].StrQu, whole->Databases[i].IsDefault));
}

TEST_F(TvxCompletionTest, ASnapshotBeingTakenStopsWhenItsProviderGoes)
{
    for (int i = 0; i < 100; ++i)
        Catalog()->AddTable(QStringLiteral("t%1").arg(i));
    TvxCompletionCatalogSnapshotBuilder slices(Builder.get());
    EXPECT_FALSE(slices.Step(0));
    Builder->SetSyntaxProvider(nullptr);
    EXPECT_TRUE(slices.Step(0));
    EXPECT_TRUE(slices.Take()->Objects.empty()) << "no half snapshot of a catalog it can no longer name";
    Builder->SetSyntaxProvider(&Provider);

    // Without a provider from the start there is nothing to take.
    TvxCompletionCatalogSnapshotBuilder none(nullptr);
    EXPECT_TRUE(none.IsDone());
    EXPECT_FALSE(none.Take()->Valid);
}

TEST_F(TvxCompletionTest, SameNamesInTwoSchemasKeepOnlyTheFirstInTheRankedList)
{
    AddSalesCatalog();
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);
    // Both Orders get the key "orders" and priority 100: the first stays.
    EXPECT_EQ(Find(list, "orders"), (QStringList{"Orders -> Orders [1000]"}));
    const QStringList ord = Find(list, "ord");
    EXPECT_EQ(ord.count("Orders -> Orders [100]") + ord.count("Orders (sales) -> sales.Orders [100]"), 1);
    EXPECT_TRUE(ord.contains("OrderDetails (sales) -> sales.OrderDetails [100]"));
}

TEST_F(TvxCompletionTest, AliasesOfTheQueryAreOfferedOnceAndDenoteTheirObject)
{
    Catalog()->AddTable("orders")->Fields()->AddField("id");
    Catalog()->AddTable("customers")->Fields()->AddField("id");
    Builder->SetSQL("SELECT o.id AS total FROM orders o UNION SELECT o.id FROM customers o");
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);
    // One "o" item, however often the alias is used.
    int aliases = 0;
    for (const TvxSuggestionObjectPtr &item : list.DynamicList())
        aliases += item->Key == "o";
    EXPECT_EQ(aliases, 1);
    // Each search ranks the alias from scratch.
    EXPECT_TRUE(Find(list, "to").contains("total -> total [100]"));
    EXPECT_TRUE(Find(list, "to").contains("total -> total [100]"));

    TvxSuggestionObjectPtr alias = list.FindExact(QStringList{"o"});
    ASSERT_TRUE(alias);
    ASSERT_TRUE(alias->MetadataObject());
    EXPECT_EQ(alias->MetadataObject()->NameStr(), "orders");
    // The statistics part: the objects and their aliases.
    TSuggestionObjectList used;
    list.FindStatisticsObjects("", used);
    EXPECT_TRUE(Rows(used).contains("orders -> orders [0]"));
    EXPECT_TRUE(Rows(used).contains("o -> o [0]"));
}

TEST_F(TvxCompletionTest, AQualifierThatMatchesNothingElseOffersTheFieldsOfItsObject)
{
    TvxMetadataTable *orders = Catalog()->AddTable("orders");
    for (const char *field : {"id", "customer_id", "total"})
        orders->Fields()->AddField(field);
    Builder->SetSQL("SELECT * FROM orders o");
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);

    auto fields = [&](const QString &ATyped) {
        TSuggestionObjectList result;
        TvxFieldCompletionRequest request;
        if (vxComputeSuggestions(list, Parts(ATyped), result, request))
            EXPECT_EQ(vxAddObjectFields(request, Builder->SQLContext(), true, Filters.AsFilterCheck(), result),
                      TvxObjectFieldsResult::Added);
        return Rows(result);
    };
    EXPECT_EQ(fields("o."), (QStringList{"customer_id -> customer_id [100]", "id -> id [100]",
                                         "total -> total [100]"}));
    EXPECT_EQ(fields("o.to"), (QStringList{"total -> total [100]", "customer_id -> customer_id [50]"}));
    EXPECT_EQ(fields("orders.c"), (QStringList{"customer_id -> customer_id [100]"}));
    // Typed out already: nothing left to offer.
    EXPECT_EQ(fields("o.total"), QStringList{});
    EXPECT_EQ(fields("x.id"), QStringList{});
    EXPECT_EQ(fields("o.id.x"), QStringList{});

    // Fields not loaded yet are asked for; a freed object is gone.
    TvxMetadataTable *bare = Catalog()->AddTable("bare");
    list.SetQueryBuilder(Builder.get());
    TSuggestionObjectList result;
    TvxFieldCompletionRequest request;
    ASSERT_TRUE(vxComputeSuggestions(list, Parts("bare."), result, request));
    EXPECT_EQ(vxAddObjectFields(request, Builder->SQLContext(), true, Filters.AsFilterCheck(), result),
              TvxObjectFieldsResult::NotLoaded);
    Catalog()->Remove(bare);
    EXPECT_EQ(vxAddObjectFields(request, Builder->SQLContext(), true, Filters.AsFilterCheck(), result),
              TvxObjectFieldsResult::Gone);
}

// ShowOnlyActualObjects: the objects, aliases and output columns the query
// uses, in place of keywords, functions and the catalog; fields of a
// qualifier still come.
TEST_F(TvxCompletionTest, OnlyActualObjectsOffersWhatTheQueryUses)
{
    TvxMetadataTable *orders = Catalog()->AddTable("orders");
    for (const char *field : {"id", "total"})
        orders->Fields()->AddField(field);
    Catalog()->AddTable("customers")->Fields()->AddField("id");
    Builder->SetSQL("SELECT o.id AS total_id FROM orders o");
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);

    auto offered = [&](const QString &ATyped, bool AOnlyActual, bool *AFieldsAsked = nullptr) {
        TSuggestionObjectList result;
        TvxFieldCompletionRequest request;
        const bool fields = vxComputeSuggestions(list, Parts(ATyped), result, request, AOnlyActual);
        if (AFieldsAsked)
            *AFieldsAsked = fields;
        if (fields)
            EXPECT_EQ(vxAddObjectFields(request, Builder->SQLContext(), true, Filters.AsFilterCheck(), result),
                      TvxObjectFieldsResult::Added);
        return Rows(result);
    };
    // Without the option the catalog and the keywords are offered.
    EXPECT_TRUE(offered("cu", false).contains("customers -> customers [100]"));
    EXPECT_FALSE(offered("s", false).isEmpty());

    const struct
    {
        const char *Typed;
        QStringList Rows;
    } cases[] = {
        {"", {"o -> o [0]", "orders -> orders [0]", "total_id -> total_id [0]"}},
        {"o", {"o -> o [0]", "orders -> orders [0]"}},
        {"OR", {"orders -> orders [0]"}},
        {"cu", {}},  // in the catalog, not in the query
        {"s", {}},   // keywords and functions are not offered
        {"orders", {}},  // typed out
        {"o.", {"id -> id [100]", "total -> total [100]"}},  // the fields of the alias's table
        {"o.to", {"total -> total [100]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(offered(c.Typed, true), c.Rows);
    }
    // The items are copies: marking them leaves the list's own alone.
    TSuggestionObjectList result;
    TvxFieldCompletionRequest request;
    vxComputeSuggestions(list, Parts("or"), result, request, true);
    ASSERT_EQ(result.Count(), 1);
    EXPECT_EQ(Spans(result.Items(0)->ColorSpan), "0+2");
    TSuggestionObjectList used;
    list.FindStatisticsObjects("or", used);
    ASSERT_EQ(used.Count(), 1);
    EXPECT_NE(used.Items(0), result.Items(0));
    EXPECT_TRUE(used.Items(0)->ColorSpan.empty());
}

TEST_F(TvxCompletionTest, ASearchHandsOutItsOwnItems)
{
    TvxSuggestionObjectList list;
    list.SetQueryBuilder(Builder.get());
    list.ReloadSuggestionsData(true, true, true, false);
    TSuggestionObjectList first;
    list.Find(Parts("count"), first);
    ASSERT_GE(first.Count(), 1);
    EXPECT_EQ(first.Items(0)->Priority, 1000);
    // The next search ranks the same function otherwise; the first result
    // (perhaps on screen) keeps its rank and spans.
    TSuggestionObjectList second;
    list.Find(Parts("c"), second);
    EXPECT_EQ(first.Items(0)->Priority, 1000);
    EXPECT_EQ(Spans(first.Items(0)->ColorSpan), "0+5");
}

TEST_F(TvxCompletionTest, LettersOfOtherScriptsAndCasesStillMatch)
{
    // The quick character test never hides a match the filters would make.
    Catalog()->AddTable(QString::fromUtf8("Größe"));
    Catalog()->AddTable(QString::fromUtf8("KUNDEN_ÄNDERUNG"));
    Catalog()->AddTable(QString::fromUtf8("Iİıi"));
    EXPECT_EQ(Lookup(QString::fromUtf8("GRÖ")).size(), 1);
    EXPECT_EQ(Lookup(QString::fromUtf8("kä")).size(), 1);  // camel case after "_"
    EXPECT_EQ(Lookup(QString::fromUtf8("ände")).size(), 1); // substring
    EXPECT_EQ(Lookup(QString::fromUtf8("ı")).size(), 1);
}

TEST_F(TvxCompletionTest, TheListsMoveFromAPrivateListAndSearchesStopWhenTerminated)
{
    AddSalesCatalog();
    TvxSuggestionObjectList editor;
    TvxSuggestionObjectList reload;
    reload.SetQueryBuilder(Builder.get());
    reload.ReloadSuggestionsData(true, true, true, false);
    const int statics = reload.StaticListCount();
    reload.StaticListUpdate = true;
    editor.Move(reload);
    EXPECT_EQ(editor.StaticListCount(), statics);
    EXPECT_EQ(reload.StaticListCount(), 0);
    for (const TvxSuggestionObjectPtr &item : editor.StaticList())
        EXPECT_EQ(item->SuggestionObjectList, &editor);
    // A part not flagged stays where it is.
    reload.ReloadSuggestionsData(true, true, true, false);
    reload.StaticListUpdate = false;
    editor.StaticList().Clear();
    editor.Move(reload);
    EXPECT_EQ(editor.StaticListCount(), 0);

    editor.SetQueryBuilder(Builder.get());
    int asked = 0;
    editor.IsTerminated = [&asked] { return ++asked > 2; };
    TSuggestionObjectList result;
    editor.FindMetadata(QStringList{""}, result, false, false);
    EXPECT_LT(result.Count(), 6);
}

TEST_F(TvxCompletionTest, TheAutomaticProviderAnswersWithTheProviderItDetected)
{
    TvxAutoSyntaxProvider automatic;
    Builder->SetSyntaxProvider(&automatic);
    // Not detected yet: its own universal provider, and the universal list.
    std::shared_ptr<const TvxCompletionQuerySnapshot> query = TvxCompletionQuerySnapshot::Take(Builder.get());
    ASSERT_TRUE(query->Valid);
    EXPECT_STREQ(query->ProviderClass->className(), "TvxUniversalSyntaxProvider");
    automatic.SetSyntaxProviderInternalClass(&TvxSQL2003SyntaxProvider::staticMetaObject);
    query = TvxCompletionQuerySnapshot::Take(Builder.get());
    EXPECT_STREQ(query->ProviderClass->className(), "TvxSQL2003SyntaxProvider");
    Builder->SetSyntaxProvider(nullptr);
    EXPECT_FALSE(TvxCompletionQuerySnapshot::Take(Builder.get())->Valid);
    EXPECT_FALSE(TvxCompletionQuerySnapshot::Take(nullptr)->Valid);
}
