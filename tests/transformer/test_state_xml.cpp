// The transformer's state document: what is written, what reads back, and
// what is skipped (and logged) when it does not fit the current query.

#include "transformer_fixture.h"

using namespace transformertest;

TEST_F(TransformerTest, ANewTransformersState)
{
    Load("SELECT t.a, t.b FROM t");
    EXPECT_EQ(Transformer->StateXml(),
              "<transformer><columns_list><column name=\"a\" visible=\"1\"/><column name=\"b\" visible=\"1\"/>"
              "</columns_list><junction operator=\"or\"/></transformer>");
}

TEST_F(TransformerTest, TheStateReadsBack)
{
    Load("SELECT t.a, t.b, t.s FROM t");
    Column("b")->SetVisible(false);
    TvxFilterConditionJunction *none = TvxFilterFactory::Or_();
    Transformer->Where(none);
    none->SetNot_(true); // "None of the following"
    none->Add(Column("a")->Equal("1"));
    none->Add(Column("s")->Contains("x"));
    Transformer->Where("t.a < 100");
    Transformer->OrderBy(Column("s"), false).OrderBy("t.a + 1");
    Transformer->SetSelectMode(smDistinct);
    Transformer->Skip(2).Take(3);
    Transformer->Select(Column("a")->Sum(), "total");
    Transformer->SelectRecordsCount("n");
    const QString sql = Transformer->Sql();
    const QString state = Transformer->StateXml();
    EXPECT_EQ(state,
              "<transformer select_mode=\"distinct\" result_offset=\"2\" result_count=\"3\">"
              "<columns_list><column name=\"a\" visible=\"1\"/><column name=\"b\" visible=\"0\"/>"
              "<column name=\"s\" visible=\"1\"/></columns_list>"
              "<junction operator=\"or\"><junction operator=\"or\" not=\"1\">"
              "<column_condition column=\"a\" column_type=\"3\" expression=\"{column} = 1\"/>"
              "<column_condition column=\"s\" column_type=\"1\" expression=\"{column} like '%x%' escape '!'\"/>"
              "</junction><column_condition expression=\"t.a &lt; 100\"/></junction>"
              "<sort_list><sort expression=\"\" column=\"s\" type=\"desc\"/><sort expression=\"t.a + 1\" type=\"asc\"/>"
              "</sort_list><aggregation_list><aggregation column=\"a\" expression=\"Sum(a)\" alias=\"total\"/>"
              "<aggregation expression=\"Count(*)\" alias=\"n\"/></aggregation_list></transformer>");

    // Into a fresh transformer over the same query: the same state, the
    // same SQL ("None of the following" stays a negation).
    TvxQueryTransformer other;
    other.SetQueryBuilder(Builder.get());
    other.SetStateXml(state);
    EXPECT_EQ(other.StateXml(), state);
    EXPECT_TRUE(other.Filters()->GetItem(0)->Condition().startsWith("not ("));
    EXPECT_EQ(other.Sql(), sql);

    // A document without filters, sortings and aggregations clears them.
    Transformer->SetStateXml("<transformer><junction operator=\"or\"/></transformer>");
    EXPECT_EQ(Transformer->Filters()->Count(), 0);
    EXPECT_EQ(Transformer->Sortings()->Count(), 0);
    EXPECT_EQ(Transformer->Aggregations()->Count(), 0);
    EXPECT_EQ(Transformer->SelectMode(), smDefault);
    EXPECT_EQ(Transformer->ResultOffset(), "");
    EXPECT_EQ(Transformer->ResultCount(), "");
    EXPECT_FALSE(Column("b")->Visible()); // no columns_list: visibility stays
}

TEST_F(TransformerTest, StateThatDoesNotFitIsSkipped)
{
    Load("SELECT t.a, t.s, v.e FROM t, v"); // v is not in the catalog
    Transformer->SetStateXml(
        "<transformer><columns_list><!-- a comment --><column name=\"A\" visible=\"False\"/><other/>"
        "<column name=\"gone\" visible=\"0\"/></columns_list>"
        "<junction operator=\"and\"><!-- skipped -->"
        "<column_condition column=\"gone\" column_type=\"3\" expression=\"{column} = 1\"/>"
        "<column_condition column=\"s\" column_type=\"3\" expression=\"{column} = 1\"/>"
        "<column_condition column=\"a\" column_type=\"3\" expression=\"\"/>"
        "<column_condition column=\"a\" expression=\"{column} = 1\"/>"
        "<column_condition column=\"e\" column_type=\"6\" expression=\"{column} &gt; 2\"/>"
        "<column_condition column=\"a\" column_type=\"3\" expression=\"{column} = 5\"/>"
        "</junction>"
        "<sort_list><sort column=\"a\" expression=\"\" type=\"DESC\"/><sort column=\"gone\" "
        "expression=\"\"/></sort_list>"
        "</transformer>");
    EXPECT_FALSE(Column("a")->Visible());
    // The column of an unknown table had no type: it takes the document's.
    EXPECT_EQ(Column("e")->DataType(), vxplatform::ftFloat);
    EXPECT_EQ(Transformer->Filters()->Operator(), joAnd);
    // (a is hidden: the query is wrapped)
    EXPECT_EQ(Transformer->Filters()->Condition(), "(e > 2) and (a = 5)");
    ASSERT_EQ(Transformer->Sortings()->Count(), 1);
    EXPECT_EQ(Transformer->Sortings()->GetItem(0)->SortType(), stNone); // "DESC" is not "desc"
    EXPECT_EQ(LogLines(), (QStringList{
                              "info: Skip condition: column \"gone\" not found in current query",
                              "info: Skip condition: column have different type: loaded: 3, query: 1",
                              "error: Bad condition item: empty expression",
                              "error: Bad condition item: empty column type",
                          }));
}

TEST_F(TransformerTest, BadStateTextChangesNothing)
{
    Load("SELECT t.a FROM t");
    Transformer->Take(5);
    EXPECT_TRUE(Message([&] {
                    Transformer->SetStateXml("<transformer><junction></transformer>");
                }).startsWith("Error parsing XML: "));
    EXPECT_EQ(Message([&] { Transformer->SetStateXml("<transformer result_count=\"1; DROP TABLE t\"/>"); }),
              "A number of rows must be a whole number, 0 or more: \"1; DROP TABLE t\"");
    EXPECT_EQ(Transformer->ResultCount(), "5");
    EXPECT_EQ(Message([&] {
                  Transformer->SetStateXml("<transformer><columns_list><column name=\"a\" visible=\"maybe\"/>"
                                           "</columns_list></transformer>");
              }),
              "'maybe' is not a valid boolean value");
}

TEST_F(TransformerTest, EmptySortEntriesKeepTheQuerysOrderBy)
{
    // An entry that names neither a column nor an expression sorts by
    // nothing: the query's own ORDER BY stays, and what is written reads
    // back to the same state and the same SQL.
    Load("SELECT t.a, t.b FROM t ORDER BY t.b DESC");
    const QString plain = Transformer->Sql();
    ASSERT_TRUE(plain.contains("ORDER BY")) << plain.toStdString();
    for (const char *sortList : {"<sort_list><sort/></sort_list>",
                                 "<sort_list><sort expression=\"  \" type=\"asc\"/></sort_list>",
                                 "<sort_list><sort column=\"\" expression=\"\"/></sort_list>"}) {
        SCOPED_TRACE(sortList);
        Transformer->SetStateXml(QStringLiteral("<transformer>%1<junction operator=\"or\"/></transformer>")
                                     .arg(QLatin1String(sortList)));
        EXPECT_EQ(Transformer->Sql(), plain);
        const QString state = Transformer->StateXml();
        EXPECT_FALSE(state.contains("sort_list")) << state.toStdString();
        TvxQueryTransformer other;
        other.SetQueryBuilder(Builder.get());
        other.SetStateXml(state);
        EXPECT_EQ(other.StateXml(), state);
        EXPECT_EQ(other.Sql(), plain);
    }
    // Beside a real entry the empty one is dropped, the real one applies.
    Transformer->SetStateXml("<transformer><sort_list><sort/><sort column=\"a\" expression=\"\" type=\"asc\"/>"
                             "</sort_list><junction operator=\"or\"/></transformer>");
    EXPECT_EQ(Transformer->Sortings()->Count(), 1);
    EXPECT_TRUE(Transformer->Sql().contains("ORDER BY t.a")) << Transformer->Sql().toStdString();
}

// Conditions, sort expressions and aliases holding line ends, tabs and
// control characters read back exactly from the state document.
TEST_F(TransformerTest, TextsWithLineEndsAndControlCharactersReadBack)
{
    const QString values[] = {
        QStringLiteral("a\rb"), QStringLiteral("a\r\nb"), QStringLiteral("a\tb\nc"), QStringLiteral("\x01\x1f"),
        QString(QChar(0xFFFE)) + QChar(0xFFFF),
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.toUtf8().toPercentEncoding().toStdString());
        Load("SELECT t.a, t.s FROM t");
        Transformer->Where(QStringLiteral("t.s <> '%1'").arg(value));
        Transformer->OrderBy(QStringLiteral("t.s || '%1'").arg(value));
        Transformer->Select(Column("a")->Sum(), QStringLiteral("x%1").arg(value));
        const QString state = Transformer->StateXml();
        TvxQueryTransformer other;
        other.SetQueryBuilder(Builder.get());
        other.SetStateXml(state);
        EXPECT_EQ(other.StateXml(), state);
        EXPECT_EQ(other.Sql(), Transformer->Sql());
        EXPECT_TRUE(other.Sql().contains(value)) << other.Sql().toStdString();
    }
}
