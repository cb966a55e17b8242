// Running a query with parameters: groups switched off and empty values
// prune their condition parts, and the SQL with its parameter collection.

#include <gtest/gtest.h>

#include "core/vxASTStatements.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxParametersTransformer.h"
#include "common/printers.h"
#include "model_fixture.h"

namespace {

// Checks how a query transformer turns a parsed query and its parameter values into SQL text and a
// parameter collection. Load parses a text into the inherited Builder and puts a new transformer
// over it, so it comes before Value and Group, which look inside that transformer for the pieces a
// test changes. Tests then read the outcome through Sql() as text, or through CreateSqlAndParams()
// as text plus entries. Where a value changes after the outcome has been read, the test calls
// SetResultAstInvalid() so that the next read works from the new value.
class TvxTransformerTest : public TvxModelTest
{
protected:
    void SetUp() override
    {
        // The base part comes first, since the rest of the setup works through the inherited
        // Builder.
        TvxModelTest::SetUp();
        TvxMetadataContainer *catalog = Builder->MetadataContainer();
        // Both tables get the same five integer columns, so the qualified names in the queries
        // below exist in the catalog.
        for (const char *table : {"t", "u"}) {
            TvxMetadataTable *object = catalog->AddTable(table);
            for (const char *field : {"a", "b", "c", "x", "id"})
                object->Fields()->AddField(field)->SetFieldType(vxplatform::ftInteger);
        }
    }

    void Load(const char *ASql)
    {
        // The source text is set before the transformer is built over it. On a repeated call the
        // previous transformer still exists during SetSQL and is destroyed by the assignment, so
        // tests fetch values and groups again after Load.
        Builder->SetSQL(ASql);
        Transformer = std::make_unique<TvxQueryParametersTransformer>(nullptr, Builder.get(), nullptr);
    }

    // Searches the current transformer on each call. Callers use the result without a null check,
    // so the name must occur in the loaded query.
    TvxParameterValue *Value(const char *AName) { return Transformer->ParameterValues()->GetItemByName(AName); }

    // The group whose expression is AExpression.
    TvxParametersGroup *Group(const QString &AExpression)
    {
        // The comparison is exact, including spaces, so callers pass the condition as Expression()
        // prints it, for example "t.b = :p + :q".
        TvxParametersGroupsList *groups = Transformer->Groups();
        for (int i = 0; i < groups->Count(); ++i)
            if (groups->GetItem(i)->Expression() == AExpression)
                return groups->GetItem(i);
        // ADD_FAILURE records the failure but does not leave the function, so the null return is
        // still needed.
        ADD_FAILURE() << "no group " << AExpression.toStdString();
        return nullptr;
    }

    // "name=value" per entry of the collection.
    static QStringList Entries(const vxplatform::TParams &AParams)
    {
        // Order and repeats are kept, so comparing the list also checks how often a parameter is
        // entered.
        QStringList lines;
        for (const vxplatform::TParam &p : AParams.List())
            lines << p.Name() + QLatin1Char('=') + p.Value().toString();
        return lines;
    }

    // Null until the first Load and replaced by the next one.
    std::unique_ptr<TvxQueryParametersTransformer> Transformer;
};

} // namespace

TEST_F(TvxTransformerTest, SwitchedOffGroupsLeaveTheQuery)
{
    Load("SELECT * FROM t WHERE t.a = :p AND t.b = :q");
    // With both values set nothing is pruned for being empty, so the later changes of the text
    // come from the Enabled flags alone.
    Value("p")->SetValue(1);
    Value("q")->SetValue(2);
    EXPECT_EQ(Transformer->Sql(), Builder->SQL());
    ASSERT_EQ(Transformer->Groups()->Count(), 2);

    int updates = 0;
    struct TCounter
    {
        int *Count;
        void Updated(QObject *) { ++*Count; }
    } counter{&updates};
    Transformer->OnSQLUpdatedEvent()->AddHandler(vxMethod<&TCounter::Updated>(&counter));
    Group("t.b = :q")->SetEnabled(false);
    // The result was already built by the earlier Sql() call; switching one group raises the event
    // once and needs no SetResultAstInvalid().
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Transformer->Sql().toStdString(), "SELECT * FROM t WHERE t.a = :p");
    Group("t.a = :p")->SetEnabled(false);
    EXPECT_EQ(Transformer->Sql().toStdString(), "SELECT * FROM t");
    // The source itself is untouched.
    EXPECT_EQ(Builder->SQL().toStdString(), "SELECT * FROM t WHERE t.a = :p AND t.b = :q");
    // The counter lives in this function while the transformer outlives it, so the handler has to
    // go before the function ends.
    Transformer->OnSQLUpdatedEvent()->RemoveHandler(vxMethod<&TCounter::Updated>(&counter));
}

TEST_F(TvxTransformerTest, UnassignedValuesPruneTheirConditionParts)
{
    // Names in Assigned get a value and the other parameters stay empty. An IN list loses single
    // items and disappears with its last one; an INNER JOIN whose whole ON condition is pruned
    // becomes a CROSS JOIN.
    struct TCase
    {
        const char *Sql;
        QStringList Assigned;
        const char *Pruned;
    } cases[] = {
        {"SELECT * FROM t WHERE t.c = 1 AND t.x IN (:a, :b)", {"a"}, "SELECT * FROM t WHERE t.c = 1 AND t.x IN (:a)"},
        {"SELECT * FROM t WHERE t.c = 1 AND t.x IN (:a, :b)", {}, "SELECT * FROM t WHERE t.c = 1"},
        {"SELECT * FROM t WHERE (t.a = :a OR t.b = :b) AND t.c = 1", {"b"},
         "SELECT * FROM t WHERE (t.b = :b) AND t.c = 1"},
        {"SELECT * FROM t WHERE NOT (t.a = :a) AND t.c = 1", {}, "SELECT * FROM t WHERE t.c = 1"},
        {"SELECT * FROM t INNER JOIN u ON t.id = u.id AND u.a = :a", {}, "SELECT * FROM t INNER JOIN u ON t.id = u.id"},
        {"SELECT * FROM t INNER JOIN u ON u.a = :a AND u.b = :b", {}, "SELECT * FROM t CROSS JOIN u"},
        {"SELECT * FROM t WHERE t.id IN (SELECT u.id FROM u WHERE u.a = :a AND u.b = :b)", {"b"},
         "SELECT * FROM t WHERE t.id IN (SELECT u.id FROM u WHERE u.b = :b)"},
        {"SELECT * FROM t WHERE t.id IN (SELECT u.id FROM u WHERE u.a = :a AND u.b = :b)", {},
         "SELECT * FROM t WHERE t.id IN (SELECT u.id FROM u)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Sql);
        Load(c.Sql);
        for (const QString &name : c.Assigned)
            Value(name.toUtf8().constData())->SetValue(1);
        EXPECT_EQ(Transformer->Sql().toStdString(), std::string(c.Pruned));
        // What is left runs: every remaining parameter has its value.
        QString sql;
        vxplatform::TParams params;
        EXPECT_NO_THROW(Transformer->CreateSqlAndParams(sql, params));
        // Each assigned name occurs once in its query, so entries and names are equal in number; a
        // name used twice would give two entries.
        EXPECT_EQ(params.Count(), c.Assigned.size());
    }
}

TEST_F(TvxTransformerTest, SqlAndParametersForTheServer)
{
    Load("SELECT * FROM t WHERE t.a = :p AND t.b = ? AND t.c = :p AND t.x = ?");
    Value("p")->SetValue(QStringLiteral("x' OR '1'='1"));
    // The two ? markers have no name to search by and are reached by index: item 1 is the one at
    // t.b, item 2 the one at t.x.
    Transformer->ParameterValues()->GetItem(1)->SetValue(5);
    Transformer->ParameterValues()->GetItem(2)->SetValue(6);
    QString sql;
    vxplatform::TParams params;
    Transformer->CreateSqlAndParams(sql, params);
    EXPECT_EQ(sql.toStdString(), "SELECT * FROM t WHERE t.a = :p AND t.b = :UnnamedParam0 AND t.c = :p AND t.x = :UnnamedParam1");
    // Named occurrences first (one entry each), then the unnamed ones; the
    // value never enters the text.
    EXPECT_EQ(Entries(params),
              (QStringList{"p=x' OR '1'='1", "p=x' OR '1'='1", "UnnamedParam0=5", "UnnamedParam1=6"}));
    // A value expression is written in place of the parameter and has no
    // entry.
    Value("p")->SetValueExpression("t.x + 1");
    // The tree from the previous call still holds :p, so it is marked stale before the expression
    // can show.
    Transformer->SetResultAstInvalid();
    Transformer->CreateSqlAndParams(sql, params);
    EXPECT_EQ(sql.toStdString(), "SELECT * FROM t WHERE t.a = t.x + 1 AND t.b = :UnnamedParam0 AND t.c = t.x + 1 AND "
                   "t.x = :UnnamedParam1");
    // The same collection is passed in again and the old p entries are gone: the call replaces its
    // content instead of appending.
    EXPECT_EQ(Entries(params), (QStringList{"UnnamedParam0=5", "UnnamedParam1=6"}));
    // Sql() keeps the ? markers; the generated names appear only in the text from
    // CreateSqlAndParams().
    EXPECT_EQ(Transformer->Sql().toStdString(), "SELECT * FROM t WHERE t.a = t.x + 1 AND t.b = ? AND t.c = t.x + 1 AND t.x = ?");
}

TEST_F(TvxTransformerTest, AnEmptyValueThatStaysFailsClearly)
{
    Load("SELECT * FROM t WHERE t.a = :p AND t.b = :q");
    Value("q")->SetValue(2);
    // With pruning off the empty p stays in the text. Sql() accepts that, and only
    // CreateSqlAndParams() insists on a value.
    Transformer->SetRemoveUnassignedParameters(false);
    EXPECT_EQ(Transformer->Sql().toStdString(), "SELECT * FROM t WHERE t.a = :p AND t.b = :q");
    // A marker text that must survive the exception, showing that the output is not changed on
    // failure.
    QString sql = "untouched";
    vxplatform::TParams params;
    try {
        Transformer->CreateSqlAndParams(sql, params);
        FAIL() << "no exception";
    } catch (const EvxParameterValueUnassigned &e) {
        EXPECT_EQ(e.Message(), "Value not assigned for parameter p");
        EXPECT_EQ(e.ParameterValue, Value("p"));
    }
    EXPECT_EQ(sql.toStdString(), "untouched");
    // A lone condition belongs to no group and is never pruned: with no
    // value it fails.
    Load("SELECT * FROM t WHERE t.a = :p");
    // This new transformer has pruning on by default, and the call still throws.
    EXPECT_THROW(Transformer->CreateSqlAndParams(sql, params), EvxParameterValueUnassigned);
}

TEST_F(TvxTransformerTest, GroupsValuesAndTheirLinks)
{
    Load("SELECT * FROM t WHERE t.a = :p AND t.b = :p + :q");
    TvxParametersGroupsList *groups = Transformer->Groups();
    ASSERT_EQ(groups->Count(), 2);
    TvxParametersGroup *second = Group("t.b = :p + :q");
    EXPECT_EQ(second->Count(), 2);
    EXPECT_EQ(Transformer->GetValues(second), (QList<TvxParameterValue *>{Value("p"), Value("q")}));
    EXPECT_EQ(Transformer->GetGroups(Value("p")), (QList<TvxParametersGroup *>{Group("t.a = :p"), second}));
    Value("p")->SetValue(1);
    // The second group needs p and q, and q is still empty; the first needs only p, which has just
    // been set.
    EXPECT_TRUE(Transformer->HasIncompleteValues(second));
    EXPECT_FALSE(Transformer->HasIncompleteValues(Group("t.a = :p")));
    // A change of the source rebuilds the groups (all enabled again) and the
    // pruned tree.
    second->SetEnabled(false);
    // The groups list is read again after this, but second came from the old groups and is not
    // used any more. Only the condition with p and q forms a group, as t.c = 1 has no parameter.
    Builder->SetSQL("SELECT * FROM t WHERE t.b = :p + :q AND t.c = 1");
    EXPECT_EQ(groups->Count(), 1);
    EXPECT_TRUE(groups->GetItem(0)->Enabled());
    EXPECT_EQ(Transformer->Sql().toStdString(), "SELECT * FROM t WHERE t.c = 1");
    // Setting q alone is enough to bring the condition back, so the value 1 given to p earlier has
    // survived the change of source.
    Value("q")->SetValue(2);
    Transformer->SetResultAstInvalid();
    EXPECT_EQ(Transformer->Sql().toStdString(), "SELECT * FROM t WHERE t.b = :p + :q AND t.c = 1");
    // One transformer can feed another.
    TvxQueryParametersTransformer outer(nullptr, Transformer.get(), nullptr);
    // The outer transformer has values of its own: p and q are set in the inner one, yet the
    // condition is pruned here until they are set on outer too.
    EXPECT_EQ(outer.Sql().toStdString(), "SELECT * FROM t WHERE t.c = 1");
    outer.ParameterValues()->GetItemByName("p")->SetValue(1);
    outer.ParameterValues()->GetItemByName("q")->SetValue(1);
    outer.SetResultAstInvalid();
    EXPECT_EQ(outer.Sql().toStdString(), "SELECT * FROM t WHERE t.b = :p + :q AND t.c = 1");
    // Without a source there is no tree.
    Transformer->SetQueryProvider(nullptr);
    EXPECT_EQ(Transformer->ResultAst(), nullptr);
    EXPECT_EQ(Transformer->Sql().toStdString(), "");
}
