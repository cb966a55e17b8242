// Fetchers over in-memory rows: objects, relations, fields, database and
// schema names.

#include "dataset_fixture.h"

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "metadata/vxMetadataFetchers.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataStats.h"

using namespace vxplatform;

// Feeds the metadata fetchers with rows built in memory and checks what they put into the catalog,
// a field list or a name list. Usually Rows opens a data set, a fetcher receives it through
// SetDataset, and the test binds column names and matching values before it starts the load.
// Fetchers that run a query take their rows from results registered on Db instead. The outcome is
// read back as text with ObjectsText, Describe or FieldNames, so one comparison covers both
// content and order. RelationsTest builds on this with two tables that must be in the catalog
// before relations are loaded.
class FetcherTest : public DatasetFixture
{
protected:
    // A dataset over rows given directly.
    TMemDataSet *Rows(const QStringList &AColumns, const QList<QVariantList> &ARows)
    {
        // Owner is the parent, so callers must not delete the returned data set.
        auto *ds = new TMemDataSet(&Owner);
        TFieldDefs defs;
        for (const QString &c : AColumns)
            defs.Add(TFieldDef(c, ftWideString));
        // The columns are all declared as wide text, even where a test passes integers or NULL in
        // the rows.
        ds->SetData(defs, ARows);
        ds->Open();
        return ds;
    }

    // Gives one entry per catalog object, in catalog order: the kind tag, the name with its schema
    // and, for system objects, the word "system". A table ORDERS in schema dbo reads "table
    // dbo.ORDERS".
    QStringList ObjectsText()
    {
        QStringList result;
        for (int i = 0; i < Catalog->Count(); ++i) {
            TvxMetadataObject *o = Catalog->Items(i);
            result.append(QStringLiteral("%1 %2%3").arg(o->GetXMLTagName(), o->SchemedNameStrNotQuoted(),
                                                         o->System() ? QStringLiteral(" system") : QString()));
        }
        return result;
    }

    // Parent of the data sets made by Rows. It outlives the test body, so fetchers that are local
    // to a test are gone before the data sets they read.
    QObject Owner;
};

// --- objects -------------------------------------------------------------------------------

TEST_F(FetcherTest, ObjectKindsAndSystemFlagsByValue)
{
    // Each row probes one rule. Ten rows give nine objects, because the last one has no name and
    // is passed over.
    TMemDataSet *ds = Rows({QStringLiteral("SCHEMA_NAME"), QStringLiteral("NAME"), QStringLiteral("KIND"),
                            QStringLiteral("IS_USER")},
                           {
                               {QStringLiteral("dbo"), QStringLiteral("ORDERS"), QStringLiteral("T"), 1},
                               {QStringLiteral("dbo"), QStringLiteral("V_ORDERS"), QStringLiteral("V"), 1},
                               {QStringLiteral("dbo"), QStringLiteral("TAB_SYS"), QStringLiteral("ST"), VarNull()},
                               {QStringLiteral("dbo"), QStringLiteral("ODD"), QStringLiteral("X"), 1},
                               {QStringLiteral("dbo"), QStringLiteral("NULLKIND"), VarNull(), 1},
                               {QStringLiteral("dbo"), QStringLiteral("NOT_USER"), QStringLiteral("T"), 0},
                               {QStringLiteral("dbo"), QStringLiteral("SYS_ORDERS"), QStringLiteral("T"), 1},
                               {QStringLiteral("sys"), QStringLiteral("OBJECTS"), QStringLiteral("V"), 1},
                               {QStringLiteral("DEFAULT"), QStringLiteral("PLAIN"), QStringLiteral("T"), 1},
                               {QStringLiteral("dbo"), QString(), QStringLiteral("T"), 1},
                           });
    TvxMetadataObjectFetcherFromDataset f(&Context, &Connection);
    f.SetDataset(ds);
    f.SchemaFieldName = QStringLiteral("SCHEMA_NAME");
    f.NameFieldName = QStringLiteral("NAME");
    f.TypeFieldName = QStringLiteral("KIND");
    f.UserFieldName = QStringLiteral("IS_USER");
    f.TableType = QStringLiteral("T");
    f.SystemTableType = QStringLiteral("ST");
    // An array lets several column values stand for one kind; a row matching any element becomes a
    // view.
    f.ViewType = VarArrayOf({QStringLiteral("V"), QStringLiteral("MV")});
    // A row whose user column differs from this value is a system object, whatever its kind.
    // NOT_USER has the plain table kind T but the value 0, so it is flagged.
    f.UserFieldValue = 1;
    // The prefix is compared without regard to case: "sys_" catches SYS_ORDERS even though its
    // IS_USER is 1.
    f.SetSystemObjectPrefix(QStringLiteral("sys_"));
    // Membership in a listed schema is enough by itself, as sys.OBJECTS shows with IS_USER 1.
    f.SetSystemSchemaNamesStr({QStringLiteral("sys")});
    // This class is used for rows whose kind matches none of the configured values. Both the
    // unknown kind X and the NULL kind therefore become procedures.
    f.SetDefaultObjectClass(&TvxMetadataProcedure::StaticClass());
    f.LoadMetadata(Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(ObjectsText(), QStringList({
                                 QStringLiteral("table dbo.ORDERS"),
                                 QStringLiteral("view dbo.V_ORDERS"),
                                 // NULL user value: matches nothing, so system
                                 QStringLiteral("table dbo.TAB_SYS system"),
                                 QStringLiteral("procedure dbo.ODD"),
                                 QStringLiteral("procedure dbo.NULLKIND"),
                                 QStringLiteral("table dbo.NOT_USER system"),
                                 QStringLiteral("table dbo.SYS_ORDERS system"),
                                 QStringLiteral("view sys.OBJECTS system"),
                                 // the dialect's empty-schema name is stored empty
                                 QStringLiteral("table PLAIN"),
                             }));
}

TEST_F(FetcherTest, RowsOfNoKindAreSkippedWithoutADefaultClass)
{
    TMemDataSet *ds = Rows({QStringLiteral("NAME"), QStringLiteral("KIND")},
                           {{QStringLiteral("A"), QStringLiteral("T")}, {QStringLiteral("B"), QStringLiteral("?")}});
    TvxMetadataObjectFetcherFromDataset f(&Context, &Connection);
    f.SetDataset(ds);
    f.NameFieldName = QStringLiteral("NAME");
    f.TypeFieldName = QStringLiteral("KIND");
    f.TableType = QStringLiteral("T");
    // With no class to fall back on, row B of kind "?" produces no object and no error.
    f.SetDefaultObjectClass(nullptr);
    f.LoadMetadata(Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(ObjectsText(), QStringList({QStringLiteral("table A")}));

    // This fetcher is bound to a column that the data set lacks. That is an error rather than an
    // empty result, and the message has to name the column.
    TvxMetadataObjectFetcherFromDataset missing(&Context, &Connection);
    missing.SetDataset(ds);
    missing.NameFieldName = QStringLiteral("OBJECT_NAME");
    try {
        missing.LoadMetadata(Catalog.get(), nullptr, nullptr);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("OBJECT_NAME")));
    }
    // The exception left the load half way, so this checks that the catalog's update was closed
    // all the same. A catalog stuck in updating state would affect whatever uses it next.
    EXPECT_FALSE(Catalog->IsUpdating());
}

TEST_F(FetcherTest, FilterMarkersBecomeConditions)
{
    TvxMetadataObjectFetcherFromQuery f(&Context, &Connection);
    f.SchemaFieldName = QStringLiteral("S");
    f.NameFieldName = QStringLiteral("N");
    // A lower-case copy of the tables marker, which has to come through the replacement unchanged.
    const QString tail = QStringLiteral(" or ") + TablesFilterMarker.toLower();
    // The tables marker appears twice so that replacing only its first occurrence would be
    // noticed. Five markers in proper case give five conditions.
    f.Query = QStringLiteral("select S, N from t where ") + TablesFilterMarker + QStringLiteral(" or ") +
              ViewsFilterMarker + QStringLiteral(" or ") + ProceduresFilterMarker + QStringLiteral(" or ") +
              SynonymsFilterMarker + QStringLiteral(" or ") + TablesFilterMarker + tail;
    EXPECT_EQ(f.QueryWithFilterConditions(),
              QStringLiteral("select S, N from t where (0=0) or (0=0) or (0=0) or (0=0) or (0=0)") + tail)
        << "without a filter every marker is always true; other letter case is left alone";

    // The filter has a single item and it applies to tables only, so the view, procedure and
    // synonym markers still turn into (0=0).
    TvxMetadataFilter filter;
    TvxMetadataFilterItem *item = filter.Add();
    item->SetApplyFor(mfTables);
    item->SetObjectMask(QStringLiteral("ORD%"));
    // The markers' conditions carry the fetcher's LIKE escape character.
    const QString condition = filter.CreatePrefilterCondition(&Context, QStringLiteral("S"), QStringLiteral("N"),
                                                              mfTables, QStringLiteral("%"), QStringLiteral("_"),
                                                              f.LikeEscape);
    // An empty condition would make the SQL text registered below malformed and the rest of the
    // test pointless.
    ASSERT_FALSE(condition.isEmpty());
    // Only the tables marker has a condition; the other kinds are not filtered.
    Db->SetResult(QStringLiteral("select S, N from t where ") + condition +
                      QStringLiteral(" or (0=0) or (0=0) or (0=0) or ") + condition + tail,
                  MemRows(TextDefs({QStringLiteral("S"), QStringLiteral("N")}),
                          {{QString(), QStringLiteral("ORDERS")}, {QString(), QStringLiteral("ITEMS")}}));
    // The registered answer contains ITEMS although the mask ORD% excludes it. Its absence from
    // the catalog therefore comes from the check on each object, not from the SQL.
    f.LoadMetadata(Catalog.get(), &filter, nullptr);
    // The query ran with the conditions; the filter then also checks each object.
    EXPECT_EQ(ObjectsText(), QStringList({QStringLiteral("table ORDERS")}));
    EXPECT_FALSE(f.IsDatasetCreated()) << "the dataset is freed after the load";
}

TEST_F(FetcherTest, AFailingQueryRaisesAndAddsNothing)
{
    Db->SetResult(QStringLiteral("select broken"), MemError(QStringLiteral("no such table: x")));
    TvxMetadataObjectFetcherFromQuery f(&Context, &Connection);
    f.NameFieldName = QStringLiteral("N");
    f.Query = QStringLiteral("select broken");
    // The database's error text reaches the caller as EvxQueryBuilderError here, whereas a missing
    // column in a given data set is caught above as EDatabaseError.
    EXPECT_THROW(f.LoadMetadata(Catalog.get(), nullptr, nullptr), EvxQueryBuilderError);
    EXPECT_EQ(Catalog->Count(), 0);
    // As with a missing column, a failed load must not leave the catalog's update open.
    EXPECT_FALSE(Catalog->IsUpdating());
}

TEST_F(FetcherTest, StringListsWithOnlyAllObjectsAreUserObjects)
{
    // Nothing in AllObjects says which entries are system objects, so none is flagged when it is
    // the only list filled.
    TvxMetadataObjectsFetcherFromStringLists all(&Context, &Connection);
    all.AllObjects = QStringList({QStringLiteral("S.A"), QStringLiteral("B")});
    all.LoadMetadata(Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(ObjectsText(), QStringList({QStringLiteral("table S.A"), QStringLiteral("table B")}));

    // Without clearing, the objects of the first load would show up in the second comparison.
    Catalog->Clear();
    TvxMetadataObjectsFetcherFromStringLists split(&Context, &Connection);
    split.UserObjects = QStringList({QStringLiteral("U")});
    // The list an entry comes from decides its flag: Y is marked as system, U is not, and both
    // become tables.
    split.SystemObjects = QStringList({QStringLiteral("Y")});
    split.LoadMetadata(Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(ObjectsText(), QStringList({QStringLiteral("table U"), QStringLiteral("table Y system")}));
}

// --- relations -------------------------------------------------------------------------------

class RelationsTest : public FetcherTest
{
protected:
    // Relations attach to objects already in the catalog, so both tables have to be there before a
    // fetcher runs.
    void SetUp() override
    {
        Customers = AddTable(QStringLiteral("CUSTOMERS"));
        Orders = AddTable(QStringLiteral("ORDERS"));
    }

    // Writes each relation as (key fields)->child(child fields), with " inverted" added where that
    // applies, and joins them with blanks in list order. Two fields on each side read like
    // "(ID,REGION)->ORDERS(CUST_ID,CUST_REGION)". Keeping the order lets tests see where a
    // replaced relation ends up.
    static QString Describe(TvxMetadataObject *AObject)
    {
        QStringList result;
        TvxMetadataRelationsList *relations = AObject->Relations();
        for (int i = 0; i < relations->Count(); ++i) {
            TvxMetadataRelation *r = relations->Items(i);
            QStringList keys, children;
            for (int k = 0; k < r->KeyFields()->Count(); ++k)
                keys.append(r->KeyFields()->Items(k)->QualifiedNameWithoutQuotes());
            for (int k = 0; k < r->ChildFields()->Count(); ++k)
                children.append(r->ChildFields()->Items(k)->QualifiedNameWithoutQuotes());
            result.append(QStringLiteral("(%1)->%2(%3)%4")
                              .arg(keys.join(QLatin1Char(',')), r->ChildNameStrNotQuoted(),
                                   children.join(QLatin1Char(',')),
                                   r->Inverted() ? QStringLiteral(" inverted") : QString()));
        }
        return result.join(QLatin1Char(' '));
    }

    // Binds the four columns that all relation tests share. Ordinal, separator and foreign key id
    // stay unset, so a test that needs one must set it before loading. The returned pointer is
    // only borrowed, as Fetchers owns the object.
    TvxMetadataRelationsFetcherFromDataset *Fetcher(TMemDataSet *ADataset)
    {
        auto *f = new TvxMetadataRelationsFetcherFromDataset(&Context, &Connection);
        Fetchers.emplace_back(f);
        f->SetDataset(ADataset);
        f->PkNameFieldName = QStringLiteral("PK_TABLE");
        f->PkFieldName = QStringLiteral("PK_COL");
        f->FkNameFieldName = QStringLiteral("FK_TABLE");
        f->FkFieldName = QStringLiteral("FK_COL");
        return f;
    }

    TvxMetadataTable *Customers = nullptr;
    TvxMetadataTable *Orders = nullptr;
    // Owns the fetchers made by Fetcher. Being a member of the derived class, it is destroyed
    // before Owner and the base fixture's connection, context and catalog, so no fetcher outlives
    // what it was built on.
    std::vector<std::unique_ptr<TvxMetadataRelationsFetcherFromDataset>> Fetchers;
};

TEST_F(RelationsTest, RowPerFieldPairWithOrdinalsAndAMissingPrimaryObject)
{
    TMemDataSet *ds = Rows({QStringLiteral("PK_TABLE"), QStringLiteral("PK_COL"), QStringLiteral("FK_TABLE"),
                            QStringLiteral("FK_COL"), QStringLiteral("SEQ")},
                           {
                               {QStringLiteral("CUSTOMERS"), QStringLiteral("ID"), QStringLiteral("ORDERS"),
                                QStringLiteral("CUST_ID"), 1},
                               {QStringLiteral("CUSTOMERS"), QStringLiteral("REGION"), QStringLiteral("ORDERS"),
                                QStringLiteral("CUST_REGION"), 2},
                               // primary object not in the catalog: both rows passed over
                               {QStringLiteral("GHOSTS"), QStringLiteral("ID"), QStringLiteral("ORDERS"),
                                QStringLiteral("GHOST_ID"), 1},
                               {QStringLiteral("GHOSTS"), QStringLiteral("K"), QStringLiteral("ORDERS"),
                                QStringLiteral("GHOST_K"), 2},
                               {QStringLiteral("ORDERS"), QStringLiteral("ID"), QStringLiteral("CUSTOMERS"),
                                QStringLiteral("LAST_ORDER"), 1},
                           });
    auto *f = Fetcher(ds);
    // Rows with SEQ 1 and 2 are gathered into one relation with two field pairs. The GHOSTS row
    // with SEQ 2 must not be appended to the CUSTOMERS relation read before it, and the ORDERS row
    // after it has to start afresh.
    f->OrdinalFieldName = QStringLiteral("SEQ");
    f->LoadMetadata(Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(Describe(Customers), QStringLiteral("(ID,REGION)->ORDERS(CUST_ID,CUST_REGION)"));
    EXPECT_EQ(Describe(Orders), QStringLiteral("(ID)->CUSTOMERS(LAST_ORDER)"));
}

TEST_F(RelationsTest, SeparatedFieldListsALaterDuplicateAndInvertedStorage)
{
    const QList<QVariantList> rows = {
        // Trailing padding is dropped; a leading blank would belong to a name.
        {QStringLiteral("CUSTOMERS"), QStringLiteral("A;B"), QStringLiteral("ORDERS"), QStringLiteral("X ;Y ")},
        {QStringLiteral("CUSTOMERS"), QStringLiteral("K"), QStringLiteral("ORDERS"), QStringLiteral("Z")},
        {QStringLiteral("CUSTOMERS"), QStringLiteral("A;B"), QStringLiteral("ORDERS"), QStringLiteral("X;Y")},
    };
    const QStringList columns = {QStringLiteral("PK_TABLE"), QStringLiteral("PK_COL"), QStringLiteral("FK_TABLE"),
                                 QStringLiteral("FK_COL")};
    auto *f = Fetcher(Rows(columns, rows));
    // One row now carries a whole relation. "A;B" and "X ;Y " are both split at the separator and
    // paired by position, A with X and B with Y.
    f->FieldsSeparator = QStringLiteral(";");
    f->LoadMetadata(Catalog.get(), nullptr, nullptr);
    // The later A;B copy replaced the first one, so it now stands last.
    EXPECT_EQ(Describe(Customers), QStringLiteral("(K)->ORDERS(Z) (A,B)->ORDERS(X,Y)"));
    ASSERT_EQ(Customers->Relations()->Count(), 2);

    // From here on a load also stores the relation on the child side. Seen from ORDERS the sides
    // swap: X,Y become the key fields and A,B the child fields.
    Catalog->SetLoadInvertedRelations(true);
    // One row is enough here, so the expected text for ORDERS holds a single relation.
    auto *inverted = Fetcher(Rows(columns, {rows[0]}));
    inverted->FieldsSeparator = QStringLiteral(";");
    inverted->LoadMetadata(Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(Describe(Orders), QStringLiteral("(X,Y)->CUSTOMERS(A,B) inverted"));
}

TEST_F(RelationsTest, ForeignKeyIdsSeparateRelations)
{
    TMemDataSet *ds = Rows({QStringLiteral("PK_TABLE"), QStringLiteral("PK_COL"), QStringLiteral("FK_TABLE"),
                            QStringLiteral("FK_COL"), QStringLiteral("FK_ID")},
                           {
                               {QStringLiteral("CUSTOMERS"), QStringLiteral("ID"), QStringLiteral("ORDERS"),
                                QStringLiteral("C1"), QStringLiteral("fk1")},
                               {QStringLiteral("CUSTOMERS"), QStringLiteral("ID"), QStringLiteral("ORDERS"),
                                QStringLiteral("C2"), QStringLiteral("fk2")},
                           });
    auto *f = Fetcher(ds);
    // Both rows join the same tables through the same key column ID. Their ids fk1 and fk2 keep
    // them apart, giving two relations of one pair each, neither merged nor dropped as a
    // duplicate.
    f->ForeignKeyIdFieldName = QStringLiteral("FK_ID");
    f->LoadMetadata(Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(Describe(Customers), QStringLiteral("(ID)->ORDERS(C1) (ID)->ORDERS(C2)"));
}

// --- fields ---------------------------------------------------------------------------------

TEST_F(FetcherTest, FieldsTakeTypeNamesSizesAndFlagsFromRows)
{
    TvxMetadataTable *table = AddTable(QStringLiteral("T"));
    {
        // The scope object ends the list's update at the closing brace, before the fetcher works
        // on the same list.
        TvxUpdateScope scope(table->Fields());
        TvxMetadataField *known = table->Fields()->AddField(QStringLiteral("CODE"));
        // Description and size are both preset to show that they are treated differently: the
        // description already present survives the load, while the size 3 gives way to 50.
        known->SetShortDescription(QStringLiteral("from the catalog"));
        known->SetSize(3);
    }
    // Clearing the flag ensures that the Loaded check at the end reflects the fetch and not the
    // manual setup above.
    table->Fields()->SetLoaded(false);
    TFieldDefs defs = TextDefs({QStringLiteral("NAME"), QStringLiteral("TYPE"), QStringLiteral("SIZE"),
                                QStringLiteral("DESCR"), QStringLiteral("PK")});
    TMemDataSet ds;
    ds.SetData(defs, {
                         {QStringLiteral("CODE"), QStringLiteral("varchar(50)"), 50, QStringLiteral("from rows"),
                          QStringLiteral("Y")},
                         {QStringLiteral("QTY"), QStringLiteral(" numeric (10,2)"), QString(), VarNull(),
                          QStringLiteral("N")},
                     });
    ds.Open();
    TvxMetadataFieldsFetcherFromDataset f(&Context, &Connection);
    f.SetDataset(&ds);
    f.NameFieldName = QStringLiteral("NAME");
    // Only the name part of the type text is kept, without its arguments or surrounding blanks:
    // "varchar(50)" becomes varchar and " numeric (10,2)" becomes numeric.
    f.ServerTypeFieldName = QStringLiteral("TYPE");
    // QTY has an empty size, which gives 0. The 10 in its type text is not used in its place.
    f.SizeFieldName = QStringLiteral("SIZE");
    f.ShortDescriptionFieldName = QStringLiteral("DESCR");
    f.PrimaryFieldName = QStringLiteral("PK");
    // A field belongs to the primary key when its column equals this value, so "N" leaves QTY out.
    f.PrimaryValue = QStringLiteral("Y");
    // CODE is matched by name with the field already in the list and updated in place, so the
    // result is two fields and not three.
    f.LoadFields(table->Fields());
    TvxMetadataFieldsList *fields = table->Fields();
    ASSERT_EQ(FieldNames(fields), QStringList({QStringLiteral("CODE"), QStringLiteral("QTY")}));
    EXPECT_EQ(fields->Items(0)->FieldTypeName(), QStringLiteral("varchar"));
    EXPECT_EQ(fields->Items(0)->Size(), 50) << "a bound size column overwrites";
    EXPECT_EQ(fields->Items(0)->ShortDescription(), QStringLiteral("from the catalog"));
    EXPECT_TRUE(fields->Items(0)->PrimaryKey());
    EXPECT_EQ(fields->Items(1)->FieldTypeName(), QStringLiteral("numeric"));
    EXPECT_EQ(fields->Items(1)->Size(), 0);
    EXPECT_FALSE(fields->Items(1)->PrimaryKey());
    EXPECT_TRUE(fields->Loaded()) << "appending QTY marks the list loaded";
}

TEST_F(FetcherTest, NullableValueMatching)
{
    // An empty variant in either value column means that value is not configured. With
    // NullableValue set, only a match makes the field nullable, so NO and NULL both give false.
    // With NonNullableValue set to 1, the value 0 gives true. With neither, the value is read as a
    // Boolean, and NULL or unreadable text such as "maybe" leaves the field nullable.
    struct Case
    {
        const char *Name;
        QVariant Value;
        QVariant NullableValue;
        QVariant NonNullableValue;
        bool Nullable;
    };
    const Case cases[] = {
        {"Boolean false, nothing configured", false, {}, {}, false},
        {"Boolean true, nothing configured", true, {}, {}, true},
        {"Boolean false, NullableValue true", false, true, {}, false},
        {"Boolean true, NullableValue true", true, true, {}, true},
        {"YES matches NullableValue", QStringLiteral("YES"), QStringLiteral("YES"), {}, true},
        {"NO does not", QStringLiteral("NO"), QStringLiteral("YES"), {}, false},
        {"1 matches NonNullableValue", 1, {}, 1, false},
        {"0 does not match NonNullableValue", 0, {}, 1, true},
        {"NULL with NullableValue matches nothing", VarNull(), QStringLiteral("YES"), {}, false},
        {"NULL without values keeps nullable", VarNull(), {}, {}, true},
        {"text that is no Boolean keeps nullable", QStringLiteral("maybe"), {}, {}, true},
        {"numeric text", QStringLiteral("0"), {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The catalog gains a table in every pass, so its count gives each case a fresh name and
        // an empty field list.
        TvxMetadataTable *table = AddTable(QStringLiteral("N_%1").arg(Catalog->Count()));
        TFieldDefs defs;
        defs.Add(TFieldDef(QStringLiteral("NAME"), ftWideString));
        // The cases put Booleans, integers, text and NULL into this column, hence the variant
        // type.
        defs.Add(TFieldDef(QStringLiteral("NULLS"), ftVariant));
        TMemDataSet ds;
        ds.SetData(defs, {{QStringLiteral("C"), c.Value}});
        ds.Open();
        TvxMetadataFieldsFetcherFromDataset f(&Context, &Connection);
        f.SetDataset(&ds);
        f.NameFieldName = QStringLiteral("NAME");
        f.NullableFieldName = QStringLiteral("NULLS");
        f.NullableValue = c.NullableValue;
        f.NonNullableValue = c.NonNullableValue;
        f.LoadFields(table->Fields());
        // Stops before Items(0) is read from a list that might be empty.
        ASSERT_EQ(table->Fields()->Count(), 1);
        EXPECT_EQ(table->Fields()->Items(0)->Nullable(), c.Nullable);
    }
}

// --- names --------------------------------------------------------------------------------

TEST_F(FetcherTest, SchemaNamesHaveNoDuplicatesDatabaseNamesKeepThem)
{
    // The repeated dbo is what separates the two kinds of target list below.
    const QList<QVariantList> rows = {{QStringLiteral("dbo")}, {QStringLiteral("sales")}, {QStringLiteral("dbo")}};
    // Create hands back a raw pointer, which the unique_ptr takes over.
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
    TvxIdentifiersFetcherFromDataset ids(&Context, &Connection);
    ids.SetDataset(Rows({QStringLiteral("N")}, rows));
    ids.NameFieldName = QStringLiteral("N");
    ids.Load(schemas.get());
    // The second dbo is dropped and the first keeps its place, so sales stands at index 1.
    ASSERT_EQ(schemas->Count(), 2);
    EXPECT_EQ(schemas->Items(1)->Token(), QStringLiteral("sales"));

    TSQLQualifiedNamesList databases(&Context);
    TvxQualifiedNamesFetcherFromDataset names(&Context, &Connection);
    names.SetDataset(Rows({QStringLiteral("N")}, rows));
    names.NameFieldName = QStringLiteral("N");
    names.Load(&databases);
    // The same three rows give three entries, since this list does not look for repeats.
    EXPECT_EQ(databases.Count(), 3);

    TvxIdentifiersFetcherFromQuery none(&Context, &Connection);
    none.NameFieldName = QStringLiteral("N");
    none.Load(schemas.get());
    EXPECT_EQ(schemas->Count(), 2) << "an empty query yields nothing and no error";

    // Unlike the identifiers fetcher just above, this one treats a query that was never set as an
    // error.
    TvxQualifiedNamesFetcherFromQuery emptyNames(&Context, &Connection);
    emptyNames.NameFieldName = QStringLiteral("N");
    EXPECT_THROW(emptyNames.Load(&databases), Exception);

    TvxIdentifiersFetcherFromStringList list(&Context, &Connection);
    list.Schemas = QStringList({QStringLiteral("hr"), QStringLiteral("dbo")});
    list.Load(schemas.get());
    // Load adds to what the collection already holds: dbo and sales are there, hr is new and dbo
    // is a repeat, which makes three.
    EXPECT_EQ(schemas->Count(), 3);
}
