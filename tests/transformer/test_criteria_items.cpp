// The criteria builder's item tree without widgets: value rules, items,
// junctions and the two-way binding to a transformer.

#include "transformer/vxCriteriaItems.h"

#include "core/vxASTTokens.h"
#include "metadata/vxMetadataStats.h"
#include "transformer_fixture.h"

using namespace transformertest;
using vxplatform::TFieldType;

namespace {

// Separates the members of a list held in one value text: "a" + US + "b" stands for the two
// strings a and b.
const QString US = QString(QChar(31));

// Adds a criteria core to the transformer fixture. Tests that work on the tree alone leave it
// unbound; Bind ties it to a query, after which changes to the items show up in Transformer->Sql()
// with no explicit save.
class CriteriaTest : public TransformerTest
{
protected:
    void SetUp() override
    {
        TransformerTest::SetUp();
        Core = std::make_unique<TvxCriteriaBuilderCore>();
    }
    void TearDown() override
    {
        // The core goes first, as it may still be bound to the transformer that the base class
        // takes down.
        Core.reset();
        TransformerTest::TearDown();
    }
    void Bind(const QString &ASql)
    {
        Load(ASql);
        Core->SetQueryTransformer(Transformer.get());
    }
    TvxBaseSQLContext *Ctx() { return Builder->SQLContext(); }
    QString Sql(TvxKindOfType AKind, const QString &AValue)
    {
        return TvxConditionItem::GetValueSql(AKind, AValue, Ctx());
    }
    std::unique_ptr<TvxCriteriaBuilderCore> Core;
};

} // namespace

TEST_F(CriteriaTest, ValuesBecomeLiteralsOfTheirKind)
{
    struct Case {
        TvxKindOfType Kind;
        const char *Value;
        const char *Sql;
    };
    // Spaces around a number are dropped, a quote in a string is doubled, and a kotDateTime value
    // with no time part is written as a plain date.
    const Case cases[] = {
        {kotNumericInt, "42", "42"},
        {kotNumericInt, " -7 ", "-7"},
        {kotNumericFrac, "1.5", "1.5"},
        {kotString, "O'Brien", "'O''Brien'"},
        {kotString, "", "''"},
        {kotBoolean, "True", "'True'"},
        {kotDate, "2024-02-29", "date('2024-02-29')"},
        {kotDateTime, "2024-02-29 13:45:00", "datetime('2024-02-29 13:45:00')"},
        {kotDateTime, "2024-02-29", "date('2024-02-29')"},
        {kotTime, "13:45:00", "time('13:45:00')"},
        // Unknown and blob kinds: a plain number stays one, anything else is a string.
        {kotUnknown, "12", "12"},
        {kotUnknown, "a; DROP TABLE t", "'a; DROP TABLE t'"},
        {kotUnknown, "t.a + 1", "'t.a + 1'"},
        {kotBlob, "x'00'", "'x''00'''"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sql(c.Kind, c.Value), c.Sql) << c.Value;
    EXPECT_EQ(TvxConditionItem::GetListOfValuesSql(kotString, "a" + US + "b", Ctx()), "'a','b'");
    // An empty list has no members and gives no text, unlike the single empty string above, which
    // is the literal ''.
    EXPECT_EQ(TvxConditionItem::GetListOfValuesSql(kotString, "", Ctx()), "");
}

TEST_F(CriteriaTest, ValuesThatDoNotFitTheirKindAreRefused)
{
    // Neither arithmetic (2024-02-30 is 1992 as an expression) nor a column
    // name ("abc") ever reaches the SQL.
    struct Case {
        TvxKindOfType Kind;
        const char *Value;
    };
    const Case cases[] = {{kotDate, "2024-02-30"},   {kotNumericInt, "abc"}, {kotNumericInt, "12a"},
                          {kotNumericInt, "1+1"},     {kotNumericFrac, "1,5"}, {kotTime, "25:00:00"},
                          {kotDateTime, "yesterday"}, {kotBoolean, "maybe"}, {kotNumericInt, ""}};
    for (const Case &c : cases) {
        // For the empty integer the second half is false, so this line accepts either answer of
        // IsValidValue; that an empty number gets no literal is checked by the next line.
        EXPECT_FALSE(TvxConditionItem::IsValidValue(c.Kind, c.Value) && QString(c.Value) != "") << c.Value;
        EXPECT_TRUE(Message([&] { Sql(c.Kind, c.Value); }).contains("does not fit the column's type")) << c.Value;
    }
    // A NUL ends the text for the SQL reader: no literal of any kind holds one.
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("' OR 1=1 --");
    for (TvxKindOfType kind : {kotString, kotBlob}) {
        EXPECT_FALSE(TvxConditionItem::IsValidValue(kind, withNul));
        EXPECT_TRUE(Message([&] { Sql(kind, withNul); }).contains("does not fit the column's type"));
    }
    // 9223372036854775807 is 2^63 - 1, the largest signed 64-bit integer; one more overflows and
    // is refused.
    EXPECT_TRUE(TvxConditionItem::ValidateNumericInt("9223372036854775807"));
    EXPECT_FALSE(TvxConditionItem::ValidateNumericInt("9223372036854775808"));
}

TEST_F(CriteriaTest, ConversionsFallBackWithoutRaising)
{
    EXPECT_EQ(TvxConditionItem::GetValueAsDate("12:30:00"), QDate::currentDate());
    const QTime time = TvxConditionItem::GetValueAsTime("x");
    EXPECT_EQ(time.second(), 0);
    EXPECT_EQ(TvxConditionItem::GetValueAsFloat("x"), 0);
    EXPECT_EQ(TvxConditionItem::GetFloatAsValue(1.5), "1.5");
    EXPECT_EQ(TvxConditionItem::ConvertVariantToValue(kotDate, QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 0)))),
              "2024-03-01");
    EXPECT_EQ(TvxConditionItem::ConvertVariantToValue(kotString, QVariant("a")), "a");
}

TEST_F(CriteriaTest, ANewConditionItemAndItsOperators)
{
    TvxConditionItem *item = Core->Root()->AddConditionItem();
    EXPECT_TRUE(item->ColumnName().isEmpty());
    EXPECT_EQ(item->ConditionOperator(), coIsEqualTo);
    EXPECT_FALSE(item->IsValid());

    item->SetColumn("s", vxplatform::ftString);
    EXPECT_EQ(item->ConditionOperator(), coIsEqualTo);
    EXPECT_EQ(item->Value1()->ErrorMessage(), "Value cannot be empty.");
    // "Is null" takes no value, so the empty Value1 no longer makes the item invalid.
    item->SetConditionOperator(coIsNull);
    EXPECT_TRUE(item->IsValid());

    // coIsNull is allowed for blobs too and therefore survives the change of type.
    item->SetColumnType(vxplatform::ftBlob);
    EXPECT_EQ(item->ConditionOperator(), coIsNull);
    item->SetConditionOperator(coIsEqualTo); // not allowed for blobs, but set directly
    // The detour through ftMemo makes the next call a real change of type, and that change
    // replaces the operator blobs do not allow with coIsNull.
    item->SetColumnType(vxplatform::ftMemo);
    item->SetColumnType(vxplatform::ftBlob);
    EXPECT_EQ(item->ConditionOperator(), coIsNull);

    EXPECT_EQ(vxCriteria::AllowedOperators(kotBoolean),
              (QList<TvxConditionOperator>{coIsEqualTo, coIsNotEqualTo, coIsNull, coIsNotNull}));
    EXPECT_EQ(vxCriteria::AllowedOperators(kotString).size(), 14);
}

TEST_F(CriteriaTest, ValidationOfValues)
{
    TvxConditionItem *item = Core->Root()->AddConditionItem();
    item->SetColumn("a", vxplatform::ftInteger);
    item->Value1()->SetValue("12a");
    EXPECT_EQ(item->Value1()->ErrorMessage(), "Invalid value.");
    item->Value1()->SetValue("12");
    EXPECT_FALSE(item->Value1()->ErrorState());

    // Between: Value2 is only looked at once Value1 is valid.
    item->SetConditionOperator(coIsBetween);
    item->Value2()->SetValue("x");
    EXPECT_TRUE(item->Value2()->ErrorState());
    item->Value1()->SetValue("bad");
    item->Value2()->SetValue("y");
    EXPECT_TRUE(item->Value1()->ErrorState());
    EXPECT_FALSE(item->IsValid());

    item->SetColumnType(vxplatform::ftFloat);
    item->SetConditionOperator(coIsEqualTo);
    // Values are kept with a point whatever the display uses, so the comma is refused for a float;
    // the decimal separator in DisplayTexts changes the shown text alone.
    item->Value1()->SetValue("1,5");
    EXPECT_TRUE(item->Value1()->ErrorState());
    item->Value1()->SetValue("1.5");
    EXPECT_FALSE(item->Value1()->ErrorState());
}

TEST_F(CriteriaTest, ListValues)
{
    TvxConditionItem *item = Core->Root()->AddConditionItem();
    item->SetColumn("s", vxplatform::ftString);
    item->SetConditionOperator(coIsInList);
    // A repeated member is dropped and the first one keeps its place: a, b, a becomes a, b.
    item->Value1()->SetValue("a" + US + "b" + US + "a");
    EXPECT_EQ(item->Value1()->Value(), "a" + US + "b");
    // Leaving the list operator cuts the value to its first member, since "is equal to" takes a
    // single one.
    item->SetConditionOperator(coIsEqualTo);
    EXPECT_EQ(item->Value1()->Value(), "a");
    EXPECT_EQ(item->GetShortRepresentation(), "s is equal to a");

    TvxConditionItem *numbers = Core->Root()->AddConditionItem();
    numbers->SetColumn("a", vxplatform::ftInteger);
    numbers->SetConditionOperator(coIsInList);
    // One member that does not fit the column puts the whole list in error.
    numbers->Value1()->SetValue("1" + US + "x");
    EXPECT_TRUE(numbers->Value1()->ErrorState());
}

TEST_F(CriteriaTest, JunctionsGroupsAndSelection)
{
    TvxJunctionItem *root = Core->Root();
    EXPECT_TRUE(root->IsValid());
    EXPECT_EQ(root->GetShortRepresentation(), "");
    // A new group takes its type from its parent: here jitAny, and jitNotAll once the parent is
    // jitNone.
    EXPECT_EQ(root->AddGroup()->JIType(), jitAny);
    root->SetJIType(jitNone);
    EXPECT_EQ(root->AddGroup()->JIType(), jitNotAll);
    root->ClearItems();
    root->SetJIType(jitAll);

    for (const char *name : {"a", "b", "c", "g"}) {
        TvxConditionItem *item = root->AddColumnCondition(name, vxplatform::ftInteger);
        item->SetConditionOperator(coIsNull);
    }
    EXPECT_EQ(root->GetShortRepresentation(), "(a is null) and (b is null) and (c is null) and (g is null)");

    // Shift with nothing selected takes every child; after a Ctrl-click on
    // item 3 a Shift-click on item 1 selects 3, 2, 1 with 3 first.
    root->SelectItem(2, scRange);
    EXPECT_EQ(root->SelectionItems().size(), 4);
    Core->ClearSelection();
    root->SelectItem(3, scToggle);
    root->SelectItem(1, scRange);
    ASSERT_EQ(root->SelectionItems().size(), 3);
    EXPECT_EQ(root->SelectionItems().first(), root->Items()->GetItem(3));

    // Wrapping items 1 and 2 gives an "any" group at index 1 holding them.
    Core->ClearSelection();
    root->SelectItem(1, scPlain);
    root->SelectItem(2, scToggle);
    EXPECT_TRUE(root->CanWrap(1));
    TvxJunctionItem *group = root->Wrap(1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->JIType(), jitAny);
    EXPECT_EQ(root->Items()->IndexOf(group), 1);
    EXPECT_EQ(group->Items()->Count(), 2);
    EXPECT_EQ(root->SelectionItems(), QList<TvxVisualItem *>{group});
    // The group lists its members in reverse, c before b, and g moves from index 3 to index 2 as
    // two items give way to one.
    EXPECT_EQ(root->GetShortRepresentation(), "(a is null) and ((c is null) or (b is null)) and (g is null)");

    // A selection in another junction forbids wrapping a selected item.
    group->SelectItem(0, scToggle);
    EXPECT_FALSE(root->CanWrap(1));
    EXPECT_TRUE(root->CanWrap(0));
    // The selected member lies inside the selected group and goes with it, which leaves a and g.
    Core->DeleteSelection();
    EXPECT_EQ(root->Items()->Count(), 2);
    EXPECT_TRUE(Core->GetSelection().isEmpty());
}

TEST_F(CriteriaTest, ForeignKeyOfAColumn)
{
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    TvxMetadataTable *customers = catalog->AddTable("Customers");
    customers->Fields()->AddField("ID")->SetFieldType(vxplatform::ftInteger);
    TvxMetadataTable *orders = catalog->AddTable("Orders");
    orders->Fields()->AddField("CustomerID")->SetFieldType(vxplatform::ftInteger);
    TvxMetadataQualifiedNamesList keys(nullptr, Ctx()), children(nullptr, Ctx());
    // Keys and children pair by position: Customers.ID is matched by Orders.CustomerID. The test
    // keeps ownership of the child identifier and hands over a bare pointer.
    keys.Add(QStringLiteral("ID"));
    children.Add(QStringLiteral("CustomerID"));
    std::unique_ptr<TastTokenIdentifier> child(Ctx()->ParseIdentifierQuoteIfNeed("Orders"));
    customers->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children, nullptr);

    Bind("SELECT Orders.CustomerID, Orders.CustomerID + 1 AS next FROM Orders");
    TvxConditionItem *item = Core->Root()->AddConditionItem();
    TSQLQualifiedName *table = nullptr, *column = nullptr;
    ASSERT_TRUE(item->GetTableByForeignKey("CustomerID", table, column));
    EXPECT_EQ(table->QualifiedNameWithoutQuotes(), "Customers");
    EXPECT_EQ(column->QualifiedNameWithoutQuotes(), "ID");
    // This column is an expression, not a plain field, so it has no foreign key to follow.
    EXPECT_FALSE(item->GetTableByForeignKey("next", table, column));
}

TEST_F(CriteriaTest, ItemsBuiltByCodeFilterTheTransformer)
{
    Bind("SELECT t.a, t.s FROM t");
    // The transformer's root is an "or" junction: the tree starts as "any".
    EXPECT_EQ(Core->Root()->JIType(), jitAny);
    // With jitAll the item and the group are joined by AND; left as loaded they would be joined by
    // OR.
    Core->Root()->SetJIType(jitAll);
    TvxConditionItem *a = Core->Root()->AddColumnCondition("a", vxplatform::ftInteger);
    a->SetConditionOperator(coIsBetween);
    a->Value1()->SetValue("10");
    a->Value2()->SetValue("20");
    TvxJunctionItem *group = Core->Root()->AddGroup();
    TvxConditionItem *s = group->AddColumnCondition("s", vxplatform::ftString);
    s->SetConditionOperator(coContains);
    // The "contains" operator puts % on both sides and the quote is doubled, so the whole text
    // stays inside one LIKE literal.
    s->Value1()->SetValue("x'; DROP TABLE t; --");
    TvxConditionItem *bad = group->AddColumnCondition("a", vxplatform::ftInteger);
    // "abc" is no integer, and with SkipInvalidValues on by default this condition is left out
    // while its neighbour s is kept.
    bad->Value1()->SetValue("abc");
    EXPECT_EQ(Transformer->Sql(),
              "SELECT t.a, t.s FROM t WHERE (t.a BETWEEN 10 AND 20) AND ((t.s LIKE '%x''; DROP TABLE t; --%'))");
    // A group whose conditions are all left out is not written.
    s->Value1()->SetValue("");
    s->SetConditionOperator(coIsEqualTo);
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.s FROM t WHERE t.a BETWEEN 10 AND 20");
    EXPECT_EQ(Transformer->Filters()->Count(), 1);
}

TEST_F(CriteriaTest, TheTreeLoadsFromTheTransformerAndWritesBackTheSame)
{
    Load("SELECT t.a, t.b, t.c, t.s FROM t");
    // joAnd makes the root load as jitAll; the five filters added below become its items 0 to 4 in
    // the same order.
    Transformer->Filters()->SetOperator(joAnd);
    Transformer->Where(Column("a")->Equal("1"));
    TvxFilterConditionJunction *none = TvxFilterFactory::Or_();
    // A negated "or" means that none of its members holds, and so it loads as jitNone.
    none->SetNot_(true);
    none->Add(Column("s")->Like("'%x%'"));
    none->Add(Column("c")->IsNull());
    Transformer->Where(none);
    Transformer->Where(Column("s")->Like("'x'"));
    Transformer->Where(Column("s")->Equal("''"));
    Transformer->Where(Column("b")->Not_In("(1,2)"));
    // Taken before the core is bound, as the text that the write-back must reproduce.
    const QString before = Transformer->Filters()->Condition();

    Core->SetQueryTransformer(Transformer.get());
    TvxJunctionItem *root = Core->Root();
    ASSERT_EQ(root->Items()->Count(), 5);
    EXPECT_EQ(root->JIType(), jitAll);
    auto *a = qobject_cast<TvxConditionItem *>(root->Items()->GetItem(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ColumnName(), "a");
    EXPECT_EQ(a->ConditionOperator(), coIsEqualTo);
    EXPECT_EQ(a->Value1()->Value(), "1");
    auto *group = qobject_cast<TvxJunctionItem *>(root->Items()->GetItem(1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->JIType(), jitNone);
    auto *contains = qobject_cast<TvxConditionItem *>(group->Items()->GetItem(0));
    ASSERT_NE(contains, nullptr);
    EXPECT_EQ(contains->ConditionOperator(), coContains);
    EXPECT_EQ(contains->Value1()->Value(), "x");
    EXPECT_EQ(qobject_cast<TvxConditionItem *>(group->Items()->GetItem(1))->ConditionOperator(), coIsNull);
    // The pattern 'x' has no wildcard, so the filter is not read as "contains" like the '%x%'
    // above but is kept as free text in a general condition.
    auto *general = qobject_cast<TvxGeneralConditionItem *>(root->Items()->GetItem(2));
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->Condition()->Value(), "t.s like 'x'");
    // Equality with the empty literal '' comes back as an operator of its own.
    EXPECT_EQ(qobject_cast<TvxConditionItem *>(root->Items()->GetItem(3))->ConditionOperator(), coIsEmptyString);
    auto *list = qobject_cast<TvxConditionItem *>(root->Items()->GetItem(4));
    EXPECT_EQ(list->ConditionOperator(), coIsNotInList);
    EXPECT_EQ(list->Value1()->Value(), "1" + US + "2");

    // Writing back gives the same structure (the LIKE without a wildcard
    // goes back as text without a column).
    Core->SaveToQueryTransformer();
    EXPECT_EQ(Transformer->Filters()->Condition(), before);

    // A change the core did not make reloads the tree; its own write does not.
    int reloads = 0;
    // The handler is a plain function with a data pointer, and &reloads comes back to it as
    // ACount.
    Core->OnTreeChangedEvent()->AddHandler(TvxNotifyMethod(&reloads, [](void *ACount, QObject *) {
        ++*static_cast<int *>(ACount);
    }));
    a->Value1()->SetValue("2");
    // The same pointer at index 0 shows that the tree was not rebuilt. After the Clear below the
    // old items have left the tree, so a, group, general and list must not be used any more.
    EXPECT_EQ(root->Items()->GetItem(0), a);
    Transformer->Filters()->Clear();
    EXPECT_EQ(root->Items()->Count(), 0);
    EXPECT_GE(reloads, 2);
}

TEST_F(CriteriaTest, GeneralConditionsAreOneSearchCondition)
{
    Bind("SELECT t.a, t.s FROM t");
    TvxGeneralConditionItem *item = Core->Root()->AddGeneralConditionItem();
    Core->Root()->SetJIType(jitAll);
    EXPECT_FALSE(item->IsValid());
    item->Condition()->SetValue("t.a > 1 OR t.s = 'x'");
    EXPECT_TRUE(item->IsValid());
    // The text goes into WHERE as it stands; as the sole condition it needs no parentheses around
    // its OR.
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.s FROM t WHERE t.a > 1 OR t.s = 'x'");

    // No statement stacking: the text is invalid and is not written.
    item->Condition()->SetValue("t.a > 1; DELETE FROM t");
    EXPECT_FALSE(item->IsValid());
    EXPECT_FALSE(item->Condition()->ErrorMessage().isEmpty());
    // An invalid text also takes the earlier condition out of the query instead of leaving the old
    // one in force.
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.s FROM t");

    // The host may forbid sub-queries and function calls.
    Core->Behaviour()->SetRestrictGeneralConditions(true);
    // With the restriction on, a sub-query in IN, one under EXISTS and a function call are all
    // invalid, although they are well-formed conditions.
    for (const char *text : {"t.a IN (SELECT u.a FROM u)", "EXISTS (SELECT 1 FROM u)", "length(t.s) > 2"}) {
        item->Condition()->SetValue(text);
        EXPECT_FALSE(item->IsValid()) << text;
    }
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.s FROM t");
    item->Condition()->SetValue("t.a = 3");
    EXPECT_TRUE(item->IsValid());
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.s FROM t WHERE t.a = 3");
}

TEST_F(CriteriaTest, DisplayTexts)
{
    EXPECT_EQ(Core->FormatValueForUi(kotUnknown, "a b", false), "\"a b\"");
    // "1,2" is no single integer and is shown quoted, while the 12 below is shown bare.
    EXPECT_EQ(Core->FormatValueForUi(kotNumericInt, "1,2", true), "\"1,2\"");
    EXPECT_EQ(Core->FormatValueForUi(kotNumericInt, "12", true), "12");
    EXPECT_EQ(Core->FormatValueForUi(kotString, "a", true), "\"a\"");
    Core->Appearance()->SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(Core->FormatValueForUi(kotNumericFrac, "1.5", false), "1,5");
    Core->Appearance()->SetDateFormat("dd.mm.yyyy");
    EXPECT_EQ(Core->FormatValueForUi(kotDate, "2024-03-01", false), "01.03.2024");
    // In these formats mm is the month and nn the minutes, so 14:05 comes from hh:nn.
    Core->Appearance()->SetDateTimeFormat("dd.mm.yyyy hh:nn");
    EXPECT_EQ(Core->FormatValueForUi(kotDateTime, "2024-03-01 14:05:00", false), "01.03.2024 14:05");

    EXPECT_EQ(Core->CollapsedText(), "Filter is empty");
    Core->Appearance()->SetRootJunctionPrefix("Where");
    Core->Root()->AddColumnCondition("a", vxplatform::ftInteger)->SetConditionOperator(coIsNull);
    EXPECT_EQ(Core->CollapsedText(), "Where (a is null)");
}

TEST_F(CriteriaTest, AppearanceIsCopiedWhole)
{
    TCBAppearance other;
    other.SetValueColor(0x123456);
    other.SetRootJunctionPrefix("If");
    other.SetDecimalSeparator(QLatin1Char(','));
    Core->SetAppearance(&other);
    EXPECT_EQ(Core->Appearance()->ValueColor(), 0x123456);
    EXPECT_EQ(Core->Appearance()->RootJunctionPrefix(), "If");
    EXPECT_EQ(Core->Appearance()->DecimalSeparator(), QLatin1Char(','));
    // Copying an appearance onto itself must keep it intact. LineSpacing is set nowhere here, so 4
    // is the default carried along.
    Core->SetAppearance(Core->Appearance());
    EXPECT_EQ(Core->Appearance()->LineSpacing(), 4);
    EXPECT_TRUE(Core->Behaviour()->SkipInvalidValues());
}

TEST_F(CriteriaTest, EditCounterFiresAtItsEnds)
{
    int changes = 0;
    Core->OnEditStateChanged = [&](QObject *) { ++changes; };
    // The counter goes 0, 1, 2, 1, 0 and the callback fires at the first step up and the last step
    // down, hence two changes for four calls. An EndEditing without its BeginEditing throws.
    Core->BeginEditing();
    Core->BeginEditing();
    EXPECT_TRUE(Core->IsEditing());
    Core->EndEditing();
    Core->EndEditing();
    EXPECT_FALSE(Core->IsEditing());
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(Core->EndEditing(), vxplatform::Exception);
}

TEST_F(CriteriaTest, DroppingItems)
{
    TvxJunctionItem *root = Core->Root();
    TvxConditionItem *a = root->AddColumnCondition("a", vxplatform::ftInteger);
    TvxJunctionItem *group = root->AddGroup();
    TvxConditionItem *b = group->AddColumnCondition("b", vxplatform::ftInteger);
    // The tree is now root [a, group [b, inner []]].
    TvxJunctionItem *inner = group->AddGroup();

    // A group never goes into itself or its own members.
    EXPECT_FALSE(Core->CanDrop(group, inner));
    EXPECT_FALSE(Core->CanDrop(group, group));
    EXPECT_TRUE(Core->CanDrop(a, inner));

    // A condition moves from one junction to another.
    Core->DropItem(a, group, 1);
    EXPECT_EQ(root->Items()->Count(), 1);
    EXPECT_EQ(group->Items()->IndexOf(a), 1);
    EXPECT_EQ(a->ParentItem(), group);
    // Within a junction it moves to the place it is dropped before.
    Core->DropItem(b, group, 3);
    EXPECT_EQ(group->Items()->IndexOf(b), 2);

    // A selection goes along with the dragged item and stays selected there.
    group->SelectItem(0, scPlain);
    group->SelectItem(2, scToggle);
    // Dragging a takes the selected b along; inner ends with both and group keeps just inner.
    Core->DropItem(a, inner, 0);
    EXPECT_EQ(inner->Items()->Count(), 2);
    EXPECT_EQ(inner->SelectionItems().size(), 2);
    EXPECT_EQ(group->Items()->Count(), 1);
    EXPECT_EQ(a->ParentItem(), inner);
}
