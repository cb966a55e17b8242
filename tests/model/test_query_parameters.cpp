// The parameters of a query: their records, parents and groups, the values
// merged from them, value expressions and values kept across reloads.

#include <gtest/gtest.h>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTLogical.h"
#include "core/vxASTStatements.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxQueryParameters.h"
#include "common/printers.h"
#include "model_fixture.h"

namespace {

// Gives each test a fresh catalog with table t (integer a, b and x, wide string c) and table u
// (integer id and t_a). Tests load SQL through Builder and read back parameter records or the
// values merged from them. The order of creation matters: t is added first, and tests fetch it as
// Items(0).
class TvxQueryParametersTest : public TvxModelTest
{
protected:
    void SetUp() override
    {
        TvxModelTest::SetUp();
        TvxMetadataContainer *catalog = Builder->MetadataContainer();
        TvxMetadataTable *t = catalog->AddTable("t");
        struct
        {
            const char *Name;
            vxplatform::TFieldType Type;
        } fields[] = {{"a", vxplatform::ftInteger},
                      {"b", vxplatform::ftInteger},
                      {"c", vxplatform::ftWideString},
                      {"x", vxplatform::ftInteger}};
        // Column c is the only one that is not an integer, so comparing one parameter with both a
        // and c gives the conflicting types that the merge test needs.
        for (const auto &f : fields)
            t->Fields()->AddField(f.Name)->SetFieldType(f.Type);
        TvxMetadataTable *u = catalog->AddTable("u");
        u->Fields()->AddField("id")->SetFieldType(vxplatform::ftInteger);
        u->Fields()->AddField("t_a")->SetFieldType(vxplatform::ftInteger);
    }

    // "symbol|name|order|parent" per record.
    QStringList Records()
    {
        QStringList lines;
        TvxParametersList *list = Builder->Parameters();
        for (int i = 0; i < list->Count(); ++i) {
            TvxParameter *p = list->GetItem(i);
            // The parent expression is filled in last because it is free SQL text: a percent sign
            // followed by a digit in it would otherwise be taken for a marker by a later arg call.
            lines << QStringLiteral("%1|%2|%3|%4")
                         .arg(p->Symbol(), p->Name())
                         .arg(p->Order())
                         .arg(p->GetParentExpression());
        }
        return lines;
    }
};

} // namespace

TEST_F(TvxQueryParametersTest, OccurrencesMergeIntoOneValuePerNameAndOnePerUnnamedOccurrence)
{
    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p AND t.b = :p AND t.c = ?");
    // Order is the position in the whole query, counted from 0 across named and unnamed parameters
    // alike. An unnamed one has an empty name, hence the two adjacent bars.
    EXPECT_EQ(Records(), (QStringList{":|p|0|t.a = :p", ":|p|1|t.b = :p", "?||2|t.c = ?"}));
    TvxParameter *first = Builder->Parameters()->GetItem(0);
    EXPECT_EQ(first->FullName(), ":p");
    EXPECT_EQ(first->GroupParent(), first->Parent());
    EXPECT_EQ(Builder->Parameters()->IndexOf(first), 0);

    // Three records give two values: both :p occurrences fall into one, and the ? gets its own.
    // The list stays tied to the builder's parameters, so it also serves the SQL set further down.
    TvxParameterValuesListWithParametersSource values(Builder->Parameters());
    ASSERT_EQ(values.Count(), 2);
    TvxParameterValue *p = values.GetItem(0);
    EXPECT_EQ(p->Name(), "p");
    EXPECT_EQ(p->Count(), 2);
    // Both occurrences are compared with integer columns, so the merged value keeps that type.
    EXPECT_EQ(p->DataType(), vxplatform::ftInteger);
    EXPECT_FALSE(p->IsUnnamed());
    EXPECT_TRUE(values.GetItem(1)->IsUnnamed());
    EXPECT_EQ(values.FindValueByParameter(Builder->Parameters()->GetItem(2)), values.GetItem(1));
    EXPECT_EQ(values.GetItemByName("p"), p);
    EXPECT_EQ(Message([&] { values.GetItemByName("q"); }), "Parameter not found.");
    // Names are told apart by letter case.
    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p AND t.b = :P");
    EXPECT_EQ(values.Count(), 2);
    EXPECT_EQ(values.FindItemByName("P"), 1);
}

TEST_F(TvxQueryParametersTest, ParentsAndGroupParentsFollowTheConditionStructure)
{
    struct TCase
    {
        const char *Sql;
        // The parent of the first parameter, and whether the parameter is
        // its own group parent.
        const char *Parent;
        // True only where the parameter stands directly in the IN list. In ":a + 1" the addition
        // comes between, so the group parent is another node.
        bool SelfGroup;
        bool CanUseList;
    } cases[] = {
        {"SELECT * FROM t WHERE t.x IN (:a, :b) AND t.a = 1", "t.x IN (:a, :b)", true, true},
        {"SELECT * FROM t WHERE t.x IN (:a + 1, 2) AND t.a = 1", ":a + 1", false, false},
        {"SELECT * FROM t WHERE NOT (t.a = :a) AND t.b = 1", "NOT (t.a = :a)", false, false},
        {"SELECT t.a + :a AS s FROM t", "t.a + :a AS s", false, false},
        {"SELECT * FROM t ORDER BY t.a + :a", "t.a + :a", false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Sql);
        Builder->SetSQL(c.Sql);
        // Stops the test before GetItem(0) is called on an empty list.
        ASSERT_GE(Builder->Parameters()->Count(), 1);
        TvxParameter *p = Builder->Parameters()->GetItem(0);
        EXPECT_EQ(p->GetParentExpression(), c.Parent);
        EXPECT_EQ(p->GroupParent() == static_cast<TastNode *>(p->AstNode()), c.SelfGroup);
        TvxParameterValuesListWithParametersSource values(Builder->Parameters());
        EXPECT_EQ(values.GetItem(0)->CanUseListExpression(), c.CanUseList);
    }
    // The part description finds the parameter in its parent's text.
    Builder->SetSQL("SELECT * FROM t WHERE t.a = 1 AND t.b = :b");
    TvxExpressionPartDescription description;
    ASSERT_TRUE(Builder->Parameters()->GetItem(0)->GetParentExpressionDescription(description));
    EXPECT_EQ(description.Expression.toStdString(), "t.b = :b");
    // Positions count from one and the end is exclusive: in "t.b = :b" the parameter takes
    // characters 7 and 8, so PartEnd is 9.
    EXPECT_EQ(description.PartStart, 7);
    EXPECT_EQ(description.PartEnd, 9);
}

TEST_F(TvxQueryParametersTest, DataTypeAndCatalogLinksOfMergedOccurrences)
{
    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p AND t.c = :p");
    TvxParameterValuesListWithParametersSource values(Builder->Parameters());
    TvxParameterValue *p = values.GetItem(0);
    // An integer column and a wide string column leave no common type, yet both belong to t, so
    // the object is still known.
    EXPECT_EQ(p->DataType(), vxplatform::ftUnknown);
    TvxMetadataObject *t = Builder->MetadataContainer()->Items(0);
    EXPECT_EQ(p->MetadataObject(), t);
    // Two different fields: no common field.
    EXPECT_EQ(p->MetadataField(), nullptr);

    // The first occurrence has a column, the second none.
    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p AND 1 = :p");
    // The value is fetched again after SetSQL instead of reusing p. An occurrence without a column
    // leaves the object in place but is enough to clear the field.
    TvxParameterValue *q = values.GetItem(0);
    EXPECT_EQ(q->MetadataObject(), t);
    EXPECT_EQ(q->MetadataField(), nullptr);

    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p");
    ASSERT_NE(values.GetItem(0)->MetadataField(), nullptr);
    EXPECT_EQ(values.GetItem(0)->MetadataField()->NameStr(), "a");
}

TEST_F(TvxQueryParametersTest, ForeignKeyOfTheComparedColumn)
{
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    TvxMetadataObject *t = catalog->Items(0);
    TvxMetadataQualifiedNamesList keys(nullptr, Ctx()), children(nullptr, Ctx());
    keys.Add(QStringLiteral("a"));
    children.Add(QStringLiteral("t_a"));
    std::unique_ptr<TastTokenIdentifier> child(Ctx()->ParseIdentifierQuoteIfNeed("u"));
    // The relation is stored on t, the referenced table, while the query below reads only u.
    // Resolving :k therefore means finding, from u.t_a, a relation held by another object.
    t->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children, nullptr);

    Builder->SetSQL("SELECT * FROM u WHERE u.t_a = :k AND u.id = :i");
    TvxParameterValuesListWithParametersSource values(Builder->Parameters());
    TvxParameterValue *k = values.GetItemByName("k");
    EXPECT_TRUE(k->IsForeignKey());
    EXPECT_EQ(k->ReferencedObject(), t);
    ASSERT_NE(k->ReferencedField(), nullptr);
    EXPECT_EQ(k->ReferencedField()->NameStr(), "a");
    EXPECT_FALSE(values.GetItemByName("i")->IsForeignKey());
}

TEST_F(TvxQueryParametersTest, ValueExpressionsAreCheckedAndValuesSurviveReloads)
{
    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p AND t.b = ?");
    TvxParameterValuesListWithParametersSource values(Builder->Parameters());
    TvxParameterValue *p = values.GetItemByName("p");
    // Blanks are kept without parsing; a broken text is refused.
    p->SetValueExpression("  ");
    EXPECT_EQ(p->ValueExpression(), "  ");
    EXPECT_FALSE(p->IsEmpty());
    try {
        p->SetValueExpression("1 +");
        FAIL() << "no exception";
    } catch (const EvxInvalidParameterValueExpression &e) {
        // The exception carries the parameter value and the refused text besides the message, so a
        // handler can tell which input failed.
        EXPECT_EQ(e.Message(), "Invalid expression value for parameter p: 1 +.");
        EXPECT_EQ(e.ParameterValue, p);
        EXPECT_EQ(e.Expression, "1 +");
    }
    // A refused text leaves the earlier expression, here the two blanks, untouched.
    EXPECT_EQ(p->ValueExpression(), "  ");
    p->SetValueExpression("t.b + 1");
    p->SetValue(7);
    // Filled so that the emptiness check after the reload proves the value was dropped, not that
    // it was never set.
    values.GetItem(1)->SetValue(3);

    int reloaded = 0;
    values.OnParametersReloaded = [&](TvxParameterValuesListBase *) { ++reloaded; };
    // The two parameters swap places, so p can keep its value only by being matched on name, not
    // on position.
    Builder->SetSQL("SELECT * FROM t WHERE t.c = ? AND t.a = :p");
    TvxParameterValue *again = values.GetItemByName("p");
    EXPECT_EQ(again->Value(), QVariant(7));
    EXPECT_EQ(again->ValueExpression(), "t.b + 1");
    // An unnamed value belongs to its node: a new tree starts it empty.
    EXPECT_TRUE(values.GetItem(0)->IsUnnamed());
    EXPECT_TRUE(values.GetItem(0)->IsEmpty());
    EXPECT_EQ(reloaded, 1);
    again->ClearValue();
    // Blanks alone made the value non-empty earlier, so clearing has to drop the expression as
    // well as the 7.
    EXPECT_TRUE(again->IsEmpty());
}

TEST_F(TvxQueryParametersTest, TheListTurnsStaleOnAChangeAndReloadsOnRead)
{
    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p");
    TvxParametersList *list = Builder->Parameters();
    ASSERT_EQ(list->Count(), 1);
    int updates = 0;
    struct TCounter
    {
        int *Count;
        void Updated(QObject *) { ++*Count; }
    } counter{&updates};
    list->OnParametersUpdated()->AddHandler(vxMethod<&TCounter::Updated>(&counter));
    Builder->SetSQL("SELECT * FROM t WHERE t.a = :p AND t.b = :q");
    // Must be checked before Count(), which reloads a stale list. The handler runs once when the
    // list turns stale and once more on the reload, so the counter goes from 1 to 2.
    EXPECT_FALSE(list->ParametersValid());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(updates, 2);
    // The list belongs to the builder and outlives the local counter, so the handler must be
    // removed before the counter goes out of scope.
    list->OnParametersUpdated()->RemoveHandler(vxMethod<&TCounter::Updated>(&counter));

    // A list without a source is empty and valid; records can be read from
    // any tree.
    TvxParametersList standalone;
    EXPECT_EQ(standalone.Count(), 0);
    std::unique_ptr<TSQLSelectStatement> tree(Ctx()->ParseSelect("SELECT * FROM t WHERE t.a IN (?, ?, :z)"));
    standalone.ReloadParametersListFromAST(tree.get());
    // Each ? makes a record of its own, which puts z at index 2.
    EXPECT_EQ(standalone.Count(), 3);
    EXPECT_EQ(standalone.GetItem(2)->Name(), "z");
}

TEST(ParameterParentClasses, ListedClassesAndTheirDescendants)
{
    EXPECT_TRUE(IsParameterParentClass(TSQLExpressionAnd::StaticClass()));
    EXPECT_TRUE(IsParameterParentClass(TSQLExpressionNot::StaticClass()));
    EXPECT_TRUE(IsParameterParentClass(TSQLSelectItemExpression::StaticClass()));
    // Brackets do not count, in keeping with the NOT case above, where the reported parent is the
    // whole NOT text and not the bracketed part.
    EXPECT_FALSE(IsParameterParentClass(TSQLExpressionBrackets::StaticClass()));
    EXPECT_FALSE(IsParameterParentClass(TSQLExpressionParameter::StaticClass()));
}
