// Catalog objects, the container, the name hash and the look-ups.

#include "MetadataFixture.h"

#include <QPointer>

#include <vector>

using namespace vxplatform;

namespace {

// Turns each candidate name into dotted text. Parts are stored innermost first, so the inner loop
// runs backwards to print the database first, and an empty middle part shows up as two dots, as in
// "DB..T". The candidates belong to the caller, so each one is deleted once its text is taken.
QStringList CandidateTexts(TvxMetadataContainer *ACatalog, TSQLQualifiedName *AName)
{
    QStringList result;
    for (TSQLQualifiedName *candidate : ACatalog->GetFullNameCandidates(AName)) {
        QStringList parts;
        for (int i = candidate->Count() - 1; i >= 0; --i)
            parts.append(candidate->Items(i)->Token());
        result.append(parts.join(QLatin1Char('.')));
        delete candidate;
    }
    return result;
}

} // namespace

// --- names of objects ---------------------------------------------------------------

TEST_F(MetadataFixture, FullNameOfAnObjectWithoutSchemaHoldsAnEmptySchemaPart)
{
    TvxMetadataTable *t = AddTable("DB", "", "T");
    EXPECT_EQ(Parts(t->FullName()), "DB..T");
    // The empty schema still counts as a part, which keeps the database at index 2. SchemedName
    // has no outer part to hold in place, so it drops the empty schema.
    EXPECT_EQ(t->FullName()->Count(), 3);
    EXPECT_EQ(Parts(t->SchemedName()), "T");

    // The caches follow name changes.
    t->SetSchemaStr("s");
    // Both names were read before the schema changed, so a cached value that SetSchemaStr left in
    // place would show up here.
    EXPECT_EQ(Parts(t->FullName()), "DB.s.T");
    EXPECT_EQ(Parts(t->SchemedName()), "s.T");
}

TEST_F(MetadataFixture, GetNameAsObjectSkipsDefaultPrefixes)
{
    Catalog->SetDefaultDatabaseNameStr("DB");
    Catalog->DefaultSchemaNames()->AddIdentifier("dbo");
    TvxMetadataTable *inDefaults = AddTable("DB", "dbo", "T");
    TvxMetadataTable *noSchema = AddTable("DB", "", "U");
    TvxMetadataTable *linked = AddTable("DB", "dbo", "V");
    linked->SetDBLinkStr("srv");

    struct Case
    {
        TvxMetadataTable *Object;
        TvxObjectPrefixSkipping Skipping;
        const char *Expected;
    };
    // With "DB" and "dbo" as defaults, opsSkipAll shortens DB.dbo.T to T and opsSkipDatabase drops
    // only DB. An empty schema is kept only while a database stands before it: DB..U becomes U,
    // not .U. A database link keeps the whole prefix even under opsSkipAll.
    const std::vector<Case> cases = {
        {inDefaults, opsSkipAll, "T"},
        {inDefaults, opsSkipDatabase, "DBO.T"},
        {inDefaults, opsSkipNone, "DB.DBO.T"},
        {noSchema, opsSkipNone, "DB..U"},
        {noSchema, opsSkipDatabase, "U"},
        {linked, opsSkipAll, "DB.DBO.V@SRV"},
    };
    for (const Case &c : cases) {
        // The returned name is a new object owned by the caller. The text is upper-cased before
        // comparing, so the expected values are written in capitals whatever case the name parts
        // have.
        std::unique_ptr<TSQLQualifiedName> name(c.Object->GetNameAsObject(true, true, true, c.Skipping));
        EXPECT_EQ(Parts(name.get()).toUpper(), QString::fromLatin1(c.Expected))
            << c.Object->NameStrNotQuoted().toStdString() << " skipping " << c.Skipping;
    }
    // With all three flags off the call asserts instead of handing back an empty name.
    EXPECT_THROW(inDefaults->GetNameAsObject(false, false, false, opsSkipNone), EAssertionFailed);
}

TEST_F(MetadataFixture, DatabaseStrWriterIgnoresTheSameTextClearsOnEmptyAndRejectsGarbage)
{
    TvxMetadataTable *t = AddTable("DB", "", "T");
    int updates = 0;
    // Counts the notifications of one table. The handler is bound to the address of this local
    // object, while the table lives on in the fixture's catalog, so it has to be removed before
    // the test body ends.
    struct Counter
    {
        int *Count;
        void Updated(QObject *) { ++*Count; }
    } counter{&updates};
    t->OnUpdated()->AddHandler(vxMethod<&Counter::Updated>(&counter));

    // Writing back the text just read is no change, so no notification goes out.
    t->SetDatabaseStr(t->DatabaseStr());
    EXPECT_EQ(updates, 0);
    // Text that does not parse as a name throws and leaves the old value in place. The count of 1
    // further down also shows that the failed call notified nobody.
    EXPECT_THROW(t->SetDatabaseStr("a b.\"c"), EvxMetadataError);
    EXPECT_EQ(t->DatabaseStrNotQuoted(), "DB");
    // Empty text is a valid value that removes all parts of the database name, and it counts as a
    // real change.
    t->SetDatabaseStr("");
    EXPECT_EQ(t->Database()->Count(), 0);
    EXPECT_EQ(updates, 1);
    t->OnUpdated()->RemoveHandler(vxMethod<&Counter::Updated>(&counter));
    // Without a database the table is reachable by its bare name, so the look-up has followed the
    // change.
    EXPECT_EQ(Catalog->FindObjectByFullName(Name({"T"}).get()), t);
}

// --- the name hash ----------------------------------------------------------------------

TEST_F(MetadataFixture, HashOfTextsAndTheirBuckets)
{
    EXPECT_EQ(TvxMetadataObjectHash::CalcHash("A"), 0x41u);
    // The hash ignores letter case, so "AB" and "ab" give the same value. 0x146 is 326 in decimal,
    // and the bucket index checked below is that same number.
    EXPECT_EQ(TvxMetadataObjectHash::CalcHash("AB"), 0x146u);
    EXPECT_EQ(TvxMetadataObjectHash::CalcHash("ab"), 0x146u);
    EXPECT_EQ(Catalog->NamesHash()->BucketIndexOf(QStringLiteral("AB")), 326u);

    TvxMetadataTable *ab = AddTable("", "", "AB");
    // PeekBucket can answer null, hence the fatal assertion before the bucket is used.
    ASSERT_NE(Catalog->NamesHash()->PeekBucket(326), nullptr);
    EXPECT_EQ(Catalog->NamesHash()->PeekBucket(326)->Items(0), ab);

    // An object with an empty name is hashed too. It lands in bucket 1023 and an empty identifier
    // finds it, which makes two used buckets together with 326.
    TvxMetadataTable *unnamed = AddTable("", "", "");
    ASSERT_NE(Catalog->NamesHash()->PeekBucket(1023), nullptr);
    EXPECT_EQ(Catalog->NamesHash()->PeekBucket(1023)->Items(0), unnamed);
    auto empty = Id("");
    EXPECT_EQ(Catalog->FindObjectByName(empty.get(), nullptr, nullptr), unnamed);
    EXPECT_EQ(Catalog->CalcUsedBuckets(), 2);
}

TEST_F(MetadataFixture, NamesDifferingInCaseShareABucketAndTheDialectDecides)
{
    Provider.SetIdentCaseSens(icsNonSensitive);
    TvxMetadataTable *lower = AddTable("", "", "order");
    TvxMetadataTable *upper = AddTable("", "", "ORDER");
    EXPECT_EQ(lower->Name()->Token(), "order");
    // When case does not matter both tables match "Order", and the one added first is returned.
    EXPECT_EQ(Catalog->FindObjectByName(Id("Order").get(), nullptr, nullptr), lower);

    Provider.SetIdentCaseSens(icsSensitiveUpperCase);
    // The names are created again as quoted identifiers after the switch, and SetName puts them on
    // the existing tables, so the look-ups below run against names that differ only in case.
    auto quotedLower = Id("order", true);
    auto quotedUpper = Id("ORDER", true);
    lower->SetName(quotedLower.get());
    upper->SetName(quotedUpper.get());
    EXPECT_EQ(Catalog->FindObjectByName(Id("order", true).get(), nullptr, nullptr), lower);
    EXPECT_EQ(Catalog->FindObjectByName(Id("ORDER", true).get(), nullptr, nullptr), upper);
    // "Order" has the same hash as the other two, yet it matches neither. The bucket only narrows
    // the search, and the comparison of identifiers decides.
    EXPECT_EQ(Catalog->FindObjectByName(Id("Order", true).get(), nullptr, nullptr), nullptr);
}

TEST_F(MetadataFixture, FullNameCandidatesCompletePartialNames)
{
    Catalog->SetDefaultDatabaseNameStr("DB");
    Catalog->SetDefaultSchemaNamesStr("dbo;sales");

    // The order of candidates is the order of preference: the name as written, then the default
    // database with each default schema in turn, and last the default database with an empty
    // schema.
    EXPECT_EQ(CandidateTexts(Catalog.get(), Name({"T"}).get()),
              QStringList({"T", "DB.dbo.T", "DB.sales.T", "DB..T"}));
    EXPECT_EQ(CandidateTexts(Catalog.get(), Name({"sales", "T"}).get()), QStringList({"sales.T", "DB.sales.T"}));
    // A name that is already complete has nothing to fill in, yet it comes out twice. Callers must
    // not expect the list to be free of duplicates.
    EXPECT_EQ(CandidateTexts(Catalog.get(), Name({"X", "sales", "T"}).get()),
              QStringList({"X.sales.T", "X.sales.T"}));
    // An empty schema part is treated as missing, so each default schema is tried in its place.
    // The database X was given and is not replaced by the default DB.
    EXPECT_EQ(CandidateTexts(Catalog.get(), Name({"X", "", "T"}).get()),
              QStringList({"X..T", "X.dbo.T", "X.sales.T", "X..T"}));

    // An object reached through the second candidate wins over the third.
    TvxMetadataTable *dbo = AddTable("DB", "dbo", "T");
    AddTable("DB", "sales", "T");
    // T stands for T, DB.dbo.T, DB.sales.T and DB..T. Both middle ones exist, and dbo wins because
    // it was listed first in the defaults.
    EXPECT_EQ(Catalog->FindObjectByFullName(Name({"T"}).get()), dbo);
    EXPECT_EQ(Catalog->FindTableByFullName(QStringLiteral("sales.T"))->SchemaStrNotQuoted(), "sales");
    // The schema "other" was given explicitly, so the candidates do not fall back to the default
    // schemas, and the tables in dbo and sales stay out of reach.
    EXPECT_EQ(Catalog->FindObjectByFullName(Name({"other", "T"}).get()), nullptr);
}

// The setter adds to the list instead of replacing it and skips names already present. Writing
// back the list's own text therefore leaves two names, while "x" makes three.
TEST_F(MetadataFixture, DefaultSchemaNamesStrAppendsSegments)
{
    Catalog->SetDefaultSchemaNamesStr("dbo;s");
    ASSERT_EQ(Catalog->DefaultSchemaNames()->Count(), 2);
    EXPECT_EQ(Catalog->DefaultSchemaNames()->Items(0)->Token(), "dbo");
    EXPECT_EQ(Catalog->DefaultSchemaNames()->Items(1)->Token(), "s");
    const QString text = Catalog->DefaultSchemaNamesStr();
    Catalog->SetDefaultSchemaNamesStr(text);
    EXPECT_EQ(Catalog->DefaultSchemaNames()->Count(), 2);
    Catalog->SetDefaultSchemaNamesStr("x");
    ASSERT_EQ(Catalog->DefaultSchemaNames()->Count(), 3);
    EXPECT_EQ(Catalog->DefaultSchemaNames()->Items(2)->Token(), "x");

    // A ";" inside quotes belongs to the name.
    Catalog->SetDefaultSchemaNamesStr("\"a;b\";c");
    // The text adds two names to the three present: a;b at index 3 and c at index 4. Splitting at
    // every semicolon would have given three new ones.
    ASSERT_EQ(Catalog->DefaultSchemaNames()->Count(), 5);
    EXPECT_EQ(Catalog->DefaultSchemaNames()->Items(3)->Token(), "a;b");
    EXPECT_TRUE(Catalog->DefaultSchemaNames()->Items(3)->CaseSensitive());
}

TEST_F(MetadataFixture, LookupsTestTheKindAndKeepNamesAndAlternateNamesApart)
{
    TvxMetadataView *view = Catalog->AddView("s.v");
    view->SetAltName("Sales view");
    TvxMetadataTable *table = Catalog->AddTable("s.t");

    // The name resolves, but to a view, so the look-up for tables answers null instead of
    // returning an object of the wrong kind.
    EXPECT_EQ(Catalog->FindTableByFullName(QStringLiteral("s.v")), nullptr);
    EXPECT_EQ(Catalog->FindObjectByFullName(QStringLiteral("s.v")), view);
    EXPECT_EQ(Catalog->FindViewByName("v", "s", ""), view);
    EXPECT_EQ(Catalog->FindTableByName("t", "s", ""), table);
    // Empty text is not an error here and simply finds nothing.
    EXPECT_EQ(Catalog->FindObjectByFullName(QStringLiteral("")), nullptr);

    EXPECT_EQ(Catalog->FindViewByAltName("Sales view", false), view);
    EXPECT_EQ(Catalog->FindTableByAltName("Sales view", false), nullptr);
    // The table has no alternate name, and an empty search text must not match it for that reason.
    EXPECT_EQ(Catalog->FindObjectByAltName("", false), nullptr);
    // Names and alternate names are separate keys: the alternate name cannot be used as a full
    // name, and the next line shows that the plain name v is not found as an alternate one.
    EXPECT_EQ(Catalog->FindObjectByFullName(QStringLiteral("\"Sales view\"")), nullptr);
    EXPECT_EQ(Catalog->FindObjectByAltName("V", false), nullptr);

    view->SetAltName("");
    // Clearing the alternate name must also take the view out of the look-up, or the old text
    // would still lead to it.
    EXPECT_EQ(Catalog->FindObjectByAltName("Sales view", false), nullptr);

    // A name whose innermost part is not an identifier finds nothing.
    std::unique_ptr<TSQLQualifiedName> odd(TSQLQualifiedName::Create(&Context));
    odd->AddName(TastTokenString::Create(&Context, QStringLiteral("'v'")));
    EXPECT_EQ(Catalog->FindObjectByFullName(odd.get()), nullptr);
}

// --- the container --------------------------------------------------------------------

TEST_F(MetadataFixture, ClearNotifiesLastFirstAndKeepsCustomAggregates)
{
    Catalog->SetDefaultDatabaseNameStr("DB");
    Catalog->SetDefaultSchemaNamesStr("dbo");
    Catalog->CustomAggregateFunctions()->Add(QStringLiteral("my_agg"));
    AddTable("", "", "A");
    AddTable("", "", "B");
    QStringList removed;
    // The object is still alive and readable when the handler runs, but it has already left the
    // name look-up. A handler has to work with the object it is given and cannot search for it by
    // name.
    Catalog->OnMetadataObjectRemoving = [&](TvxMetadataContainer *, TvxMetadataObject *AObject) {
        removed.append(AObject->NameStrNotQuoted());
        EXPECT_EQ(Catalog->FindObjectByName(AObject->NameStrNotQuoted(), "", ""), nullptr);
    };
    // Checked first so that the false value after Clear is known to come from Clear.
    ASSERT_TRUE(Catalog->Loaded());
    Catalog->Clear();
    // Objects are removed from the end of the list, so B, added last, is reported first.
    EXPECT_EQ(removed, QStringList({"B", "A"}));
    EXPECT_EQ(Catalog->Count(), 0);
    EXPECT_FALSE(Catalog->Loaded());
    EXPECT_EQ(Catalog->DefaultDatabaseName()->Count(), 0);
    EXPECT_EQ(Catalog->DefaultSchemaNames()->Count(), 0);
    // Clear resets the defaults along with the objects, but the custom aggregate functions stay
    // registered.
    EXPECT_EQ(Catalog->CustomAggregateFunctions()->Count(), 1);
}

TEST_F(MetadataFixture, ExtractHandsTheObjectOverAndRemoveFreesIt)
{
    TvxMetadataTable *a = AddTable("", "", "A");
    TvxMetadataTable *b = AddTable("", "", "B");
    int extracting = 0, removing = 0;
    Catalog->OnMetadataObjectExtracting = [&](TvxMetadataContainer *, TvxMetadataObject *) { ++extracting; };
    // This event takes a data pointer together with a plain function. The address of the counter
    // arrives as void pointer and is cast back inside the lambda, which therefore needs no
    // capture.
    Catalog->OnMetadataObjectRemovingEvent()->AddHandler(
        TvxMethod<TvxMetadataContainer *, TvxMetadataObject *>(&removing, [](void *ACount, TvxMetadataContainer *,
                                                                             TvxMetadataObject *) {
            ++*static_cast<int *>(ACount);
        }));

    // Extract raises the extracting event, not the removing one, and passes ownership to the
    // caller. The object stays alive although the catalog no longer finds it.
    std::unique_ptr<TvxMetadataObject> extracted(Catalog->Extract(a));
    EXPECT_EQ(extracting, 1);
    EXPECT_EQ(removing, 0);
    EXPECT_TRUE(extracted->IsAlive());
    EXPECT_EQ(Catalog->FindObjectByName("A", "", ""), nullptr);
    EXPECT_EQ(Catalog->IndexOf(a), -1);

    QPointer<TvxMetadataTable> weak(b);
    // Remove returns the index the object had. B moved from 1 to 0 when A was extracted, so the
    // result is 0.
    EXPECT_EQ(Catalog->Remove(b), 0);
    EXPECT_EQ(removing, 1);
    // The weak pointer was set before the call and turns null only through destruction, so it
    // shows that Remove frees the object as well as unlinking it.
    EXPECT_TRUE(weak.isNull());
    EXPECT_FALSE(TvxMetadataBase::IsAssignedAndAlive(b));
    // An extracted object is no longer an item of the catalog, so removing it is a broken
    // precondition and not a silent no-op.
    EXPECT_THROW(Catalog->Remove(extracted.get()), EAssertionFailed);
}

TEST_F(MetadataFixture, AddRejectsObjectsOfAnotherContainer)
{
    TvxMetadataContainer other(nullptr, &Context);
    // The container given to the constructor is the only one that may hold the object. A rejected
    // Add takes no ownership, so the test deletes the object itself.
    auto *stranger = new TvxMetadataTable(&other, &Context);
    EXPECT_THROW(Catalog->Add(stranger), EAssertionFailed);
    delete stranger;
    // The owner is checked while the table is being constructed, so a list of aggregate functions
    // is refused at once.
    EXPECT_THROW(TvxMetadataTable(Catalog->CustomAggregateFunctions(), &Context), EAssertionFailed);
}

TEST_F(MetadataFixture, ObjectsUpdatedIsSeenByUpdateListenersOnceAndThenCleared)
{
    bool seen = false;
    int calls = 0;
    struct Listener
    {
        TvxMetadataContainer *Catalog;
        bool *Seen;
        int *Calls;
        void Updated(QObject *)
        {
            ++*Calls;
            *Seen = Catalog->ObjectsUpdated();
        }
    } listener{Catalog.get(), &seen, &calls};
    Catalog->OnUpdated()->AddHandler(vxMethod<&Listener::Updated>(&listener));
    {
        // Notifications are held back while the scope is open. Its end sends one for both tables,
        // which is why the count is 1 and not 2.
        TvxUpdateScope scope(Catalog.get());
        AddTable("", "", "A");
        AddTable("", "", "B");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen);
    // The flag is meant to be read inside the handler. Once the notification is over it is false
    // again.
    EXPECT_FALSE(Catalog->ObjectsUpdated());

    // A change inside an object that leaves its names alone is reported
    // without ObjectsUpdated.
    Catalog->Items(0)->OwnFields()->AddField(QStringLiteral("x"));
    // A change to a field travels up to the catalog and raises its event, here for the second
    // time.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(seen);
    Catalog->OnUpdated()->RemoveHandler(vxMethod<&Listener::Updated>(&listener));
}

TEST_F(MetadataFixture, LoadingByMaskWithoutMetadataProviderFailsButCountsAsLoaded)
{
    Catalog->Clear();
    ASSERT_FALSE(Catalog->Loaded());
    try {
        // The cast selects an overload, since a bare null pointer would fit both the name and the
        // string version.
        Catalog->LoadMetadataByMask("%", "%", static_cast<TSQLQualifiedName *>(nullptr), true);
        FAIL() << "no error";
    } catch (const EvxMetadataError &e) {
        EXPECT_EQ(e.Message(), "Metadata provider is not specified");
    }
    // Loaded turns true although the call threw, so it tells that loading was attempted, not that
    // it succeeded.
    EXPECT_TRUE(Catalog->Loaded());

    TvxBaseSQLContext bare;
    TvxMetadataContainer catalog(nullptr, &bare);
    EXPECT_THROW(catalog.LoadMetadataByMask("%", "%", QString(), true), EvxMetadataError);
}

TEST_F(MetadataFixture, ClearByMaskRemovesMatchingObjectsOfTheGivenDatabaseOnly)
{
    AddTable("", "sys", "a");
    AddTable("", "dbo", "a");
    AddTable("DB", "sys", "b");
    Catalog->AddView("sys.v");
    // The schema mask ignores case, so SYS matches sys. The null database limits the call to
    // objects without one: sys.a and the view sys.v go, while DB.sys.b stays.
    Catalog->ClearMetadataByMask("%", "SYS", static_cast<TSQLQualifiedName *>(nullptr), false);
    QStringList left;
    for (int i = 0; i < Catalog->Count(); ++i)
        left.append(Parts(Catalog->Items(i)->FullName()));
    EXPECT_EQ(left, QStringList({"dbo.a", "DB.sys.b"}));

    // Now the database is given and both masks match everything, so only DB.sys.b goes and dbo.a
    // is left.
    Catalog->ClearMetadataByMask("%", "%", QStringLiteral("DB"), true);
    ASSERT_EQ(Catalog->Count(), 1);
    EXPECT_EQ(Catalog->Items(0)->NameStrNotQuoted(), "a");
}

TEST_F(MetadataFixture, VisibilityComesFromTheHandlerOnly)
{
    TvxMetadataTable *t = AddTable("", "", "T");
    t->SetVisible(false);
    // The object's own flag has no effect by itself. Without a handler the catalog reports the
    // hidden table as visible.
    EXPECT_TRUE(Catalog->IsMetadataObjectVisible(t));
    // The handler answers through the reference parameter, and here it passes on the object's
    // flag.
    Catalog->GetMetadataObjectVisible = [](TvxMetadataContainer *, TvxMetadataObject *AObject, bool &AVisible) {
        AVisible = AObject->Visible();
    };
    EXPECT_FALSE(Catalog->IsMetadataObjectVisible(t));
}

TEST_F(MetadataFixture, AssignCopiesObjectsAndRebuildsTheHash)
{
    Catalog->SetDefaultDatabaseNameStr("DB");
    TvxMetadataTable *t = AddTable("", "s", "T");
    t->SetAltName("Alt");
    t->OwnFields()->AddField(QStringLiteral("id"))->SetPrimaryKey(true);
    Catalog->AddSynonym("s.syn", "s.T");

    TvxMetadataContainer copy(nullptr, &Context);
    copy.Assign(Catalog.get());
    ASSERT_EQ(copy.Count(), 2);
    TvxMetadataObject *copied = copy.FindObjectByFullName(QStringLiteral("s.T"));
    ASSERT_NE(copied, nullptr);
    // The copy holds its own objects, so changes to one catalog do not reach the other's tables.
    EXPECT_NE(copied, t);
    EXPECT_EQ(copy.FindObjectByAltName("Alt", false), copied);
    EXPECT_TRUE(copied->OwnFields()->Items(0)->PrimaryKey());
    EXPECT_EQ(Parts(copy.DefaultDatabaseName()), "DB");
    auto *synonym = copy.FindSynonymByFullName(QStringLiteral("s.syn"));
    ASSERT_NE(synonym, nullptr);
    // The synonym resolves inside the copy. A pointer carried over from the source would lead to t
    // and dangle once the source is cleared.
    EXPECT_EQ(synonym->ReferencedObject(), copied);
}

// --- aliveness ------------------------------------------------------------------------

TEST_F(MetadataFixture, AlivenessOfFreedItemsIsAnsweredWithoutTouchingThem)
{
    TvxMetadataTable *t = AddTable("", "", "T");
    TvxMetadataField *f = t->OwnFields()->AddField(QStringLiteral("a"));
    TvxMetadataRef<TvxMetadataField> ref(f);
    EXPECT_TRUE(TvxMetadataBase::IsAssignedAndAlive(t));
    EXPECT_TRUE(TvxMetadataBase::IsAssignedAndAlive(f));
    EXPECT_FALSE(TvxMetadataBase::IsAssignedAndAlive(nullptr));
    // Clearing frees the table and with it the field. From here on t and f are dangling, and they
    // may be passed only to checks that do not dereference them.
    Catalog->Clear();
    EXPECT_FALSE(TvxMetadataBase::IsAssignedAndAlive(t));
    EXPECT_FALSE(TvxMetadataBase::IsAssignedAndAlive(f));
    // The reference clears itself when its field is freed, unlike the raw pointer f.
    EXPECT_TRUE(ref.isNull());
    EXPECT_THROW(TvxMetadataBase::CheckIsAlive(f), EAssertionFailed);
}

// --- fields -----------------------------------------------------------------------------

TEST_F(MetadataFixture, FieldTypeNameAndSize)
{
    TvxMetadataField *f = AddTable("", "", "T")->OwnFields()->AddField(QStringLiteral("a"));
    struct Case
    {
        const char *TypeName;
        int Size, Precision, Scale;
        const char *Expected;
    };
    // The base dialect treats every type as fixed-size and decimal and
    // numeric as variable-precision.
    const std::vector<Case> cases = {
        {"numeric", 0, 10, 2, "numeric(10,2)"},
        {"NUMERIC", 0, 10, 0, "NUMERIC(10)"},
        {"decimal", 8, 0, 0, "decimal"},
        {"varchar", 50, 0, 0, "varchar"},
        {"", 4, 0, 0, ""},
        {"int", 0, 10, 0, "int"},
    };
    for (const Case &c : cases) {
        // One field serves all cases, so all four properties are set each time. Otherwise a
        // precision from an earlier row would leak into a later one.
        f->SetFieldTypeName(QString::fromLatin1(c.TypeName));
        f->SetSize(c.Size);
        f->SetPrecision(c.Precision);
        f->SetScale(c.Scale);
        EXPECT_EQ(f->GetFieldTypeNameAndSize(), QString::fromLatin1(c.Expected)) << c.TypeName;
    }
}

TEST_F(MetadataFixture, AddFieldQuotesNamesThatNeedIt)
{
    TvxMetadataFieldsList *fields = AddTable("", "", "T")->OwnFields();
    // The text is taken as a plain name, not parsed as SQL. The space forces quoting, which makes
    // the name case-sensitive, so a later search needs the quoted form.
    TvxMetadataField *f = fields->AddField(QStringLiteral("a b"));
    ASSERT_EQ(f->Name()->Count(), 1);
    auto *part = dynamic_cast<TastTokenIdentifier *>(f->Name()->Items(0));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Token(), "a b");
    EXPECT_TRUE(part->CaseSensitive());
    EXPECT_EQ(fields->FindFieldByName(QStringLiteral("\"a b\"")), 0);
    EXPECT_EQ(fields->FindFieldByName(QStringLiteral("A B")), -1);

    std::unique_ptr<TastTokenString> literal(TastTokenString::Create(&Context, QStringLiteral("'it''s'")));
    TvxMetadataField *fromString = fields->AddField(literal.get());
    // The name is the value of the literal: the outer quotes are gone and the doubled quote has
    // become one.
    EXPECT_EQ(fromString->Name()->Items(0)->Token(), "it's");
    EXPECT_EQ(fields->FindFieldByName(static_cast<TastToken *>(fromString->Name()->Items(0))), 1);
    // A missing field gives -1, but an empty name is a caller's error and asserts.
    EXPECT_THROW(fields->FindFieldByName(QString()), EAssertionFailed);
}

TEST_F(MetadataFixture, FieldOrderHelpers)
{
    TvxMetadataFieldsList *fields = AddTable("", "", "T")->OwnFields();
    for (const char *name : {"A", "K1", "B", "K2"})
        fields->AddField(QString::fromLatin1(name))->SetPrimaryKey(name[0] == 'K');
    // The move is stable: A, K1, B, K2 becomes K1, K2, A, B, with both groups keeping their inner
    // order.
    fields->MovePrimaryKeysToBegin();
    QStringList order;
    for (int i = 0; i < fields->Count(); ++i)
        order.append(fields->Items(i)->NameStr());
    EXPECT_EQ(order, QStringList({"K1", "K2", "A", "B"}));

    TvxMetadataFieldsList *list = AddTable("", "", "U")->OwnFields();
    TvxMetadataFieldsList *sample = AddTable("", "", "V")->OwnFields();
    for (const char *name : {"A", "B", "C"})
        list->AddField(QString::fromLatin1(name));
    for (const char *name : {"C", "A"})
        sample->AddField(QString::fromLatin1(name));
    // Fields named in the sample come first in the sample's order, and the rest follow. With
    // sample C, A the list A, B, C becomes C, A, B.
    list->SortBySample(sample);
    order.clear();
    for (int i = 0; i < list->Count(); ++i)
        order.append(list->Items(i)->NameStr());
    EXPECT_EQ(order, QStringList({"C", "A", "B"}));

    list->Sort(CompareMetadataFieldsByName);
    EXPECT_EQ(list->Items(0)->NameStr(), "A");
}

TEST_F(MetadataFixture, ClearingALoadedFieldsListKeepsItLoaded)
{
    TvxMetadataTable *t = AddTable("", "", "T");
    int events = 0;
    Catalog->OnObjectMetadataLoading = [&](TvxMetadataContainer *, TvxMetadataObject *) { ++events; };
    Catalog->OnObjectMetadataLoaded = [&](TvxMetadataContainer *, TvxMetadataObject *) { ++events; };

    // Not loaded, offline and no metadata provider: both events, nothing fetched.
    Catalog->SetWorkOffline(true);
    t->LoadFieldsIfOnline(nullptr);
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(t->OwnFields()->Loaded());

    // Adding and then clearing leaves an empty list that counts as loaded, which is different from
    // a list that was never loaded.
    t->OwnFields()->AddField(QStringLiteral("a"));
    t->OwnFields()->Clear();
    EXPECT_TRUE(t->OwnFields()->Loaded());
    EXPECT_EQ(t->OwnFields()->Count(), 0);
    t->LoadFields(nullptr);
    // LoadFields returns early for a loaded list, so neither event fires again and the count stays
    // at 2.
    EXPECT_EQ(events, 2);
}

// --- relations -----------------------------------------------------------------------

class MetadataRelations : public MetadataFixture, public ::testing::WithParamInterface<bool>
{
};

// Orders.CustomerID references Customers.ID, stored at Customers (normal) or
// at Orders (inverted): the answers are the same.
TEST_P(MetadataRelations, QueriesAnswerTheSameForBothStorages)
{
    const bool inverted = GetParam();
    TvxMetadataTable *customers = AddTable("", "s", "Customers");
    TvxMetadataTable *orders = AddTable("", "s", "Orders");
    TvxMetadataTable *other = AddTable("", "s", "Other");
    TvxMetadataTable *stored = inverted ? orders : customers;

    TvxMetadataQualifiedNamesList keys(nullptr, &Context), children(nullptr, &Context);
    // Key fields belong to the table that stores the relation and child fields to the table it
    // names. Storing it at Orders therefore swaps both lists as well as the child name.
    keys.Add(inverted ? QStringLiteral("CustomerID") : QStringLiteral("ID"));
    children.Add(inverted ? QStringLiteral("ID") : QStringLiteral("CustomerID"));
    auto schema = Id("s");
    auto childName = Id(inverted ? "Customers" : "Orders");
    TvxMetadataRelation *relation =
        stored->OwnRelations()->AddRelation(&keys, schema.get(), childName.get(), &children, nullptr);
    relation->SetInverted(inverted);
    // These two accessors follow the storage, not the direction of the reference, so they change
    // with the parameter. The queries below take the inverted flag into account and do not.
    EXPECT_EQ(relation->ChildMetadataObject(), inverted ? customers : orders);
    EXPECT_EQ(relation->KeyMetadataObject(), stored);

    EXPECT_EQ(customers->GetReferencingObjects(), QList<TvxMetadataObject *>({orders}));
    EXPECT_EQ(orders->GetReferencedObjects(), QList<TvxMetadataObject *>({customers}));
    EXPECT_TRUE(customers->GetReferencedObjects().isEmpty());
    EXPECT_TRUE(orders->GetReferencingObjects().isEmpty());
    EXPECT_EQ(customers->GetReferencingRelations(), QList<TvxMetadataRelation *>({relation}));
    EXPECT_EQ(orders->GetReferencedRelations(), QList<TvxMetadataRelation *>({relation}));
    EXPECT_TRUE(other->GetReferencingRelations().isEmpty());

    // A child that is not in the catalog takes part in nothing.
    relation->SetChildNameStr("Missing");
    // The child is looked up by name, so renaming it is enough to take the relation out of the
    // answers on both sides, even though it is still stored.
    EXPECT_TRUE(customers->GetReferencingObjects().isEmpty());
    EXPECT_TRUE(orders->GetReferencedObjects().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Storage, MetadataRelations, ::testing::Values(false, true));

TEST_F(MetadataFixture, FindRelationComparesFieldsInOrder)
{
    TvxMetadataTable *t = AddTable("", "", "T");
    TvxMetadataQualifiedNamesList ab(nullptr, &Context), ba(nullptr, &Context), xy(nullptr, &Context);
    ab.Add(QStringLiteral("a"));
    ab.Add(QStringLiteral("b"));
    ba.Add(QStringLiteral("b"));
    ba.Add(QStringLiteral("a"));
    xy.Add(QStringLiteral("x"));
    xy.Add(QStringLiteral("y"));
    auto child = Id("C");
    t->OwnRelations()->AddRelation(&ab, nullptr, child.get(), &xy, nullptr);
    EXPECT_EQ(t->OwnRelations()->FindRelation(&ab, nullptr, child.get(), &xy, nullptr), 0);
    // Fields are paired by position. The stored relation joins a with x and b with y, while this
    // one would join b with x, so it is a different relation.
    EXPECT_EQ(t->OwnRelations()->FindRelation(&ba, nullptr, child.get(), &xy, nullptr), -1);
    EXPECT_EQ(t->OwnRelations()->FindRelation(&ab, nullptr, Id("D").get(), &xy, nullptr), -1);
    EXPECT_EQ(Parts(t->OwnRelations()->Items(0)->ChildTable()), "C");
}

// --- synonyms ----------------------------------------------------------------------------

TEST_F(MetadataFixture, SynonymsUseTheirTargetsListsAndNeverLoop)
{
    TvxMetadataTable *t = AddTable("", "s", "T");
    t->OwnFields()->AddField(QStringLiteral("a"));
    TvxMetadataSynonym *synonym = Catalog->AddSynonym("s.syn", "");
    EXPECT_EQ(synonym->ReferencedObject(), nullptr);
    // With no target to borrow from, a synonym falls back to its own lists.
    EXPECT_EQ(synonym->Fields(), synonym->OwnFields());

    synonym->SetReferencedFullName(Name({"s", "T"}).get());
    EXPECT_EQ(synonym->ReferencedObject(), t);
    // This is the target's list itself, not a copy, so a change made through the synonym changes
    // the table.
    EXPECT_EQ(synonym->Fields(), t->OwnFields());
    EXPECT_EQ(Parts(synonym->ReferencedFullName()), "s.T");

    // A synonym of itself, and two synonyms of each other.
    TvxMetadataSynonym *self = Catalog->AddSynonym("s.me", "s.me");
    EXPECT_EQ(self->ReferencedObject(), nullptr);
    EXPECT_EQ(self->Fields(), self->OwnFields());
    TvxMetadataSynonym *a = Catalog->AddSynonym("s.a", "s.b");
    TvxMetadataSynonym *b = Catalog->AddSynonym("s.b", "s.a");
    // s.b did not exist when this synonym was created. The target is found when asked for, so the
    // order of creation does not matter.
    EXPECT_EQ(a->ReferencedObject(), b);
    // Following the targets from a leads back to a, so the search for a list gives up and returns
    // the synonym's own.
    EXPECT_EQ(a->Fields(), a->OwnFields());
    EXPECT_EQ(b->Relations(), b->OwnRelations());
    // There is nothing to compare here: the check is that the call returns despite the cycle.
    a->LoadFields(nullptr);
}

// --- statistics and name lists -------------------------------------------------------

TEST_F(MetadataFixture, StatisticsEntriesMergeByObjectOrByName)
{
    TvxMetadataTable *t = AddTable("", "s", "T");
    TvxStatsObjects stats(&Context);
    auto x = Id("x");
    auto y = Id("y");
    // The result is the number of entries added. The next two calls name the table differently but
    // pass the same object, so they return 0 and only contribute the alias y, which is kept once.
    EXPECT_EQ(stats.AddObjectIfNotExists(t, Name({"s", "T"}).get(), x.get()), 1);
    EXPECT_EQ(stats.AddObjectIfNotExists(t, Name({"T"}).get(), y.get()), 0);
    EXPECT_EQ(stats.AddObjectIfNotExists(t, Name({"T"}).get(), y.get()), 0);
    ASSERT_EQ(stats.Count(), 1);
    EXPECT_EQ(stats.Items(0)->Aliases()->Count(), 2);

    // Unresolved names merge by name; a resolved entry stays apart.
    EXPECT_EQ(stats.AddObjectIfNotExists(nullptr, Name({"U"}).get(), nullptr), 1);
    EXPECT_EQ(stats.AddObjectIfNotExists(nullptr, Name({"u"}).get(), nullptr), 0);
    // The name equals that of the first entry, but that one is tied to an object and this one is
    // not, so they are not merged.
    EXPECT_EQ(stats.AddObjectIfNotExists(nullptr, Name({"s", "T"}).get(), nullptr), 1);
    EXPECT_EQ(stats.Count(), 3);
    EXPECT_THROW(stats.AddObjectIfNotExists(nullptr, Name({}).get(), nullptr), EAssertionFailed);

    TvxStatsObjects assigned(&Context), merged(&Context);
    assigned.Assign(stats);
    EXPECT_EQ(assigned.Count(), 3);
    // Assign copies the entries without their aliases, whereas AddObjects below carries them over.
    EXPECT_EQ(assigned.Items(0)->Aliases()->Count(), 0);
    EXPECT_EQ(merged.AddObjects(&stats), 3);
    EXPECT_EQ(merged.Items(0)->Aliases()->Count(), 2);
    EXPECT_EQ(merged.AddObjects(&stats), 0);
}

TEST_F(MetadataFixture, StatisticsColumnsMatchByTheFirstRuleThatApplies)
{
    TvxMetadataTable *t = AddTable("", "", "T");
    TvxMetadataField *a = t->OwnFields()->AddField(QStringLiteral("a"));
    TvxMetadataField *b = t->OwnFields()->AddField(QStringLiteral("b"));
    TvxStatsColumns columns(&Context);
    auto tName = Name({"T"});
    columns.AddColumn(t, tName.get(), a, Name({"a"}).get());
    columns.AddColumn(nullptr, tName.get(), nullptr, Name({"c"}).get());

    // Object and field: identities only, the name is not compared.
    EXPECT_NE(columns.FindColumn(t, nullptr, a, Name({"zzz"}).get()), nullptr);
    // The name fits the stored column, but the field is a different one, and with both object and
    // field given only identity counts.
    EXPECT_EQ(columns.FindColumn(t, nullptr, b, Name({"a"}).get()), nullptr);
    // Object without field: the column name counts.
    EXPECT_NE(columns.FindColumn(t, nullptr, nullptr, Name({"A"}).get()), nullptr);
    EXPECT_EQ(columns.FindColumn(t, nullptr, nullptr, Name({"b"}).get()), nullptr);
    // Field without object: object name and field.
    EXPECT_NE(columns.FindColumn(nullptr, tName.get(), a, nullptr), nullptr);
    // Neither: both names.
    EXPECT_NE(columns.FindColumn(nullptr, tName.get(), nullptr, Name({"c"}).get()), nullptr);
    EXPECT_EQ(columns.AddColumnIfNotExists(nullptr, tName.get(), nullptr, Name({"c"}).get()), 0);
    EXPECT_EQ(columns.AddColumnIfNotExists(nullptr, tName.get(), nullptr, Name({"d"}).get()), 1);

    TvxStatsColumns other(&Context);
    // Three columns are taken over, for a, c and d. Adding them again finds each one present, and
    // a null list adds nothing.
    EXPECT_EQ(other.AddColumns(&columns), 3);
    EXPECT_EQ(other.AddColumns(&columns), 0);
    EXPECT_EQ(other.AddColumns(nullptr), 0);
}

TEST_F(MetadataFixture, QualifiedNamesListStoresPartsInnermostFirst)
{
    TvxMetadataQualifiedNamesList names(nullptr, &Context);
    EXPECT_EQ(names.Add(QStringLiteral("a.b")), 0);
    ASSERT_EQ(names.Items(0)->Count(), 2);
    EXPECT_EQ(names.Items(0)->Items(0)->Token(), "b");
    EXPECT_EQ(names.Items(0)->Items(1)->Token(), "a");
    // Names are compared without regard to case but must match in full, so b alone does not find
    // a.b.
    EXPECT_EQ(names.FindByName(QStringLiteral("A.B")), 0);
    EXPECT_EQ(names.FindByName(QStringLiteral("b")), -1);
    EXPECT_THROW(names.Add(QString()), EAssertionFailed);
    EXPECT_THROW(names.Add(static_cast<TastTokenIdentifier *>(nullptr)), EAssertionFailed);
    EXPECT_THROW(names.Add(Id("").get()), EAssertionFailed);
    names.Add(Id("c").get());
    // The rejected calls above left nothing behind, so c sits at index 1 and can be moved to the
    // front.
    names.Move(1, 0);
    EXPECT_EQ(Parts(names.Items(0)), "c");
}

TEST_F(MetadataFixture, QueriesThatLoadFields)
{
    TvxMetadataTable *t = Catalog->AddTable("dbo.t");
    // The condition is false for every row, so the query yields the columns without any data.
    EXPECT_EQ(t->GetQueryToLoadFields(QString()), "select * from dbo.t a where 0<>0");
    TvxMetadataProcedure *p = Catalog->AddProcedure("dbo.p");
    EXPECT_TRUE(p->GetQueryToLoadFields(QString()).contains("dbo.p"));
    EXPECT_FALSE(p->GetQueryToLoadFields(QString()).contains("null"));
    p->Parameters()->Add();
    p->Parameters()->Add();
    // A null is passed for each parameter, so two parameters give (null,null). Without parameters
    // the text holds no null at all.
    EXPECT_TRUE(p->GetQueryToLoadFields(QStringLiteral("x")).contains("dbo.p(null,null)"));
}
