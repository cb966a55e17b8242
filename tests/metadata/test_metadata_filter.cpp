// Metadata filters: SQL conditions and filtering catalog objects.

#include "MetadataFixture.h"

#include "metadata/vxMetadataFilter.h"

#include <vector>

namespace {

// One row of a test table, copied by Fill into one filter item. The tables brace-initialise it by
// position, so reordering these members would silently swap masks or flags of the same type.
struct Rule
{
    TvxMetadataFilterApplyForSet ApplyFor;
    const char *SchemaMask;
    bool SchemaCaseSensitive;
    const char *ObjectMask;
    bool ObjectCaseSensitive;
    bool Exclude;
};

// Appends one item per rule in the given order and leaves items already in the filter alone, so
// callers start from an empty filter. Masks go through fromUtf8 because the tables hold plain C
// strings.
void Fill(TvxMetadataFilter &AFilter, const std::vector<Rule> &ARules)
{
    for (const Rule &rule : ARules) {
        TvxMetadataFilterItem *item = AFilter.Add();
        item->SetApplyFor(rule.ApplyFor);
        item->SetSchemaMask(QString::fromUtf8(rule.SchemaMask));
        item->SetSchemaMaskCaseSensitive(rule.SchemaCaseSensitive);
        item->SetObjectMask(QString::fromUtf8(rule.ObjectMask));
        item->SetObjectMaskCaseSensitive(rule.ObjectCaseSensitive);
        item->SetExclude(rule.Exclude);
    }
}

} // namespace

// A freshly added item is an include rule that matches everything, which
// ClearByFilterStopsWhenAborted relies on when it calls Add() and sets nothing.
TEST_F(MetadataFixture, FilterItemDefaults)
{
    TvxMetadataFilter filter;
    TvxMetadataFilterItem *item = filter.Add();
    EXPECT_EQ(item->ApplyFor(), mfAllKinds);
    EXPECT_EQ(item->SchemaMask(), "%");
    EXPECT_EQ(item->ObjectMask(), "%");
    EXPECT_TRUE(item->SchemaMaskCaseSensitive());
    EXPECT_TRUE(item->ObjectMaskCaseSensitive());
    EXPECT_FALSE(item->Exclude());

    TvxMetadataFilter copy;
    Fill(copy, {{mfViews, "a", false, "b", false, true}});
    // Assign replaces and does not append: the filter already holds the default item, and the
    // count below stays 1 instead of becoming 2.
    filter.Assign(copy);
    ASSERT_EQ(filter.Count(), 1);
    EXPECT_EQ(filter.Items(0)->ApplyFor(), TvxMetadataFilterApplyForSet(mfViews));
    EXPECT_EQ(filter.Items(0)->SchemaMask(), "a");
    EXPECT_TRUE(filter.Items(0)->Exclude());
}

TEST_F(MetadataFixture, PrefilterConditions)
{
    struct Case
    {
        std::vector<Rule> Rules;
        const char *Expected;
    };
    // A mask of "%" or an empty one contributes no term, and a case-insensitive mask wraps both
    // sides in upper(). Include rules are joined by "or", exclude rules by "and". Excluding schema
    // s with name t means not (s and t), so inside that rule the two negated terms are joined by
    // "or"; joining them by "and" would also drop s.other.
    const std::vector<Case> cases = {
        {{{mfAllKinds, "dbo", true, "a%", false, false}},
         "((TABLE_SCHEMA like 'dbo') and (upper(TABLE_NAME) like upper('a%')))"},
        {{{mfAllKinds, "sys", true, "%", true, true}}, "(TABLE_SCHEMA not like 'sys')"},
        {{{mfAllKinds, "a", true, "", true, false}, {mfAllKinds, "%", true, "b_", true, false}},
         "(TABLE_SCHEMA like 'a')or(TABLE_NAME like 'b_')"},
        {{{mfAllKinds, "a", true, "%", true, false}, {mfAllKinds, "s", false, "t", true, true}},
         "((TABLE_SCHEMA like 'a'))and(((upper(TABLE_SCHEMA) not like upper('s')) or (TABLE_NAME not like 't')))"},
        {{{mfAllKinds, "x", true, "%", true, true}, {mfAllKinds, "y", true, "%", true, true}},
         "(TABLE_SCHEMA not like 'x')and(TABLE_SCHEMA not like 'y')"},
        // Literal runs keep their wildcards; quotes are doubled in the literal.
        {{{mfAllKinds, "%", true, "[a_b]c_\"%\"", true, false}}, "(TABLE_NAME like 'a_bc_%')"},
        {{{mfAllKinds, "o'b", true, "%", true, false}}, "(TABLE_SCHEMA like 'o''b')"},
        // Rules for other kinds and rules for no kind add nothing.
        {{{mfViews, "v", true, "%", true, false}, {TvxMetadataFilterApplyForSet(), "w", true, "%", true, true}}, ""},
        {{}, ""},
    };
    for (const Case &c : cases) {
        TvxMetadataFilter filter;
        Fill(filter, c.Rules);
        // The condition is built for tables, so a rule that covers only views yields an empty
        // string. The last two arguments are the wildcards of the target SQL, here the same as
        // those of the masks.
        EXPECT_EQ(filter.CreatePrefilterCondition(&Context, "TABLE_SCHEMA", "TABLE_NAME", mfTables, "%", "_"),
                  QString::fromUtf8(c.Expected));
    }

    TvxMetadataFilter filter;
    Fill(filter, {{mfAllKinds, "%", true, "a%_", true, false}});
    // With other wildcards the mask is translated: in "a%_" the percent sign becomes "*" and the
    // underscore "?", giving 'a*?'.
    EXPECT_EQ(filter.CreatePrefilterCondition(&Context, "s", "n", mfProcedures, "*", "?"), "(n like 'a*?')");
}

// With an escape character, a mask ending in a backslash stays a plain
// character, literal runs match their wildcards as themselves, and the
// escape character in a mask is doubled.
TEST_F(MetadataFixture, PrefilterConditionsWithAnEscapeClause)
{
    struct Case
    {
        std::vector<Rule> Rules;
        const char *Expected;
    };
    // In [a_b]c_"%" the bracketed and the quoted runs are literal, so their wildcards get the
    // escape character while the bare underscore after c stays a wildcard: a!_bc_!%. The same mask
    // without an escape character gives a_bc_% in the test above, which matches more names. The
    // escape clause follows the closing parenthesis of upper() when the case is ignored.
    const std::vector<Case> cases = {
        {{{mfAllKinds, "%", true, "back\\", true, false}}, "(TABLE_NAME like 'back\\' escape '!')"},
        {{{mfAllKinds, "%", true, "[a_b]c_\"%\"", true, false}}, "(TABLE_NAME like 'a!_bc_!%' escape '!')"},
        {{{mfAllKinds, "%", true, "wow!", true, false}}, "(TABLE_NAME like 'wow!!' escape '!')"},
        {{{mfAllKinds, "o'b", false, "%", true, true}},
         "(upper(TABLE_SCHEMA) not like upper('o''b') escape '!')"},
    };
    for (const Case &c : cases) {
        TvxMetadataFilter filter;
        Fill(filter, c.Rules);
        EXPECT_EQ(filter.CreatePrefilterCondition(&Context, "TABLE_SCHEMA", "TABLE_NAME", mfTables, "%", "_", "!"),
                  QString::fromUtf8(c.Expected));
    }
}

TEST_F(MetadataFixture, FilteringObjectsByKindSchemaAndName)
{
    TvxMetadataTable *salesOrders = Catalog->AddTable("sales.orders");
    TvxMetadataTable *sysTables = Catalog->AddTable("sys.tables");
    TvxMetadataView *salesView = Catalog->AddView("sales.v_orders");
    TvxMetadataProcedure *proc = Catalog->AddProcedure("dbo.p");
    TvxMetadataSynonym *synonym = Catalog->AddSynonym("dbo.syn", "");

    TvxMetadataFilter none;
    // A filter without items accepts everything; having no include rule is not the same as
    // including nothing.
    EXPECT_TRUE(none.FilterMetadataObject(sysTables));

    // An include rule for tables only leaves the other kinds alone.
    TvxMetadataFilter tablesOfSales;
    Fill(tablesOfSales, {{mfTables, "sales", true, "%", true, false}});
    EXPECT_TRUE(tablesOfSales.FilterMetadataObject(salesOrders));
    EXPECT_FALSE(tablesOfSales.FilterMetadataObject(sysTables));
    // No include rule covers procedures or synonyms, so they pass although neither is in the
    // schema sales. Only kinds named by an include rule have to match one.
    EXPECT_TRUE(tablesOfSales.FilterMetadataObject(proc));
    EXPECT_TRUE(tablesOfSales.FilterMetadataObject(synonym));

    // Exclude by schema, names case-insensitively.
    TvxMetadataFilter noSys;
    Fill(noSys, {{mfAllKinds, "SYS", false, "%", true, true}});
    EXPECT_FALSE(noSys.FilterMetadataObject(sysTables));
    EXPECT_TRUE(noSys.FilterMetadataObject(salesOrders));

    // Include by name mask, then exclude one of them.
    TvxMetadataFilter ordersButViews;
    Fill(ordersButViews, {{mfTables | mfViews, "%", true, "%orders", true, false},
                          {mfViews, "%", true, "v\\_%", true, true}});
    // Replaces the mask given to Fill. The brackets make the underscore literal, so "v[_]%"
    // matches v_orders but would not match a name such as "vxorders".
    ordersButViews.Items(1)->SetObjectMask("v[_]%");
    EXPECT_TRUE(ordersButViews.FilterMetadataObject(salesOrders));
    // The view passes the include mask, since v_orders ends in "orders", and is still rejected: a
    // matching exclude rule wins over a matching include rule.
    EXPECT_FALSE(ordersButViews.FilterMetadataObject(salesView));
    EXPECT_FALSE(ordersButViews.FilterMetadataObject(sysTables));

    // A clear removes exactly the objects the filter accepts (a load by the
    // same filter would have brought them): here all but sys.tables.
    Catalog->ClearMetadataByFilter(&tablesOfSales, nullptr);
    QStringList left;
    for (int i = 0; i < Catalog->Count(); ++i)
        left.append(Catalog->Items(i)->FullNameStrNotQuoted());
    EXPECT_EQ(left, QStringList({"sys.tables"}));
    // The object behind proc has been destroyed by the clear, so the pointer may only be handed to
    // this check and not dereferenced.
    EXPECT_FALSE(TvxMetadataBase::IsAssignedAndAlive(proc));
}

TEST_F(MetadataFixture, ClearByFilterStopsWhenAborted)
{
    for (const char *name : {"a", "b", "c"})
        Catalog->AddTable(QString::fromLatin1(name));
    TvxMetadataFilter all;
    all.Add();
    // Aborts from inside the first removal. The object being removed still goes and the loop stops
    // after it, so of three tables two are left.
    Catalog->OnMetadataObjectRemoving = [this](TvxMetadataContainer *, TvxMetadataObject *) {
        Catalog->AbortMetadataLoading();
    };
    Catalog->ClearMetadataByFilter(&all, nullptr);
    EXPECT_EQ(Catalog->Count(), 2);
    // The abort flag outlasts the call, so a caller can tell a stopped clear from a finished one.
    EXPECT_TRUE(Catalog->MetadataLoadingAborted());
    // The handler captures the fixture and aborts on each removal, so it is taken off before the
    // catalog is used or torn down further.
    Catalog->OnMetadataObjectRemoving = nullptr;
}
