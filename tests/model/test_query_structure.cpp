// What a query uses (objects, columns, output columns) as the builder's
// statistics give it, and the query-structure XML.

#include "common/test_paths.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryStatistics.h"
#include "model/vxQueryXML.h"
#include "common/printers.h"
#include "model_fixture.h"
#include "platform/XmlDom.h"

namespace {

// A missing name part gives an empty string, so a test can print the schema or database of an
// object without checking the pointer first.
QString NameText(TSQLQualifiedName *AName)
{
    return AName ? AName->QualifiedNameWithoutQuotes() : QString();
}

// "full name[ aliases]" per used object.
QStringList UsedObjects(TvxQueryStatistics *AStatistics)
{
    QStringList lines;
    TvxStatisticsDatabaseObjectsList *objects = AStatistics->UsedDatabaseObjects();
    for (int i = 0; i < objects->Count(); ++i) {
        TvxStatisticsDatabaseObject *o = objects->Items(i);
        QStringList aliases;
        for (int a = 0; a < o->Aliases()->Count(); ++a)
            aliases << o->Aliases()->Items(a)->Token();
        // The aliases are sorted before they are joined, so a table used twice reads "nation
        // n1,n2" in whatever order the statistics met the two aliases.
        std::sort(aliases.begin(), aliases.end());
        lines << (NameText(o->FullName()) + (aliases.isEmpty() ? QString() : " " + aliases.join(',')));
    }
    // Sorting the finished lines makes the result independent of the order in which the statistics
    // collect objects. Expected lists have to be written in the same sorted order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// "object.column" per used column, "*" after it when a select item uses it
// (left out with AFlags false).
QStringList UsedColumns(TvxQueryStatistics *AStatistics, bool AFlags = true)
{
    QStringList lines;
    TvxStatisticsColumnsList *columns = AStatistics->UsedDatabaseObjectColumns();
    for (int i = 0; i < columns->Count(); ++i) {
        TvxStatisticsColumn *c = columns->Items(i);
        // The mark is added before sorting and is part of the compared text: for SELECT o.x ...
        // WHERE p.y = 1 over one table t, x gives "t.x*" and y gives "t.y".
        lines << NameText(c->FullName()) + (AFlags && c->Selected() ? "*" : "");
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The fixture sets up no catalog or dialect of its own. Each test fills the catalog it needs
// before it sets its SQL, either through UseTpch or by adding tables by hand, or works without
// one.
class TvxQueryStatisticsTest : public TvxModelTest
{
protected:
    // Has to run before SetSQL. The TPC-H queries name their columns without a table, and the
    // catalog is what ties s_acctbal to supplier; it also supplies the fields a * expands to.
    void UseTpch()
    {
        Builder->SetSyntaxProvider(&Sql2003);
        TvxMetadataContainer *catalog = Builder->MetadataContainer();
        // Column prefixes differ from table to table (p_, ps_, s_ and so on), so an unqualified
        // column belongs to exactly one table here. A field left out of this table would also go
        // missing from the expansion of a *.
        const struct
        {
            const char *Table;
            QStringList Fields;
        } tables[] = {
            {"part", {"p_partkey", "p_name", "p_mfgr", "p_brand", "p_type", "p_size", "p_container", "p_retailprice",
                      "p_comment"}},
            {"supplier", {"s_suppkey", "s_name", "s_address", "s_nationkey", "s_phone", "s_acctbal", "s_comment"}},
            {"partsupp", {"ps_partkey", "ps_suppkey", "ps_availqty", "ps_supplycost", "ps_comment"}},
            {"customer", {"c_custkey", "c_name", "c_address", "c_nationkey", "c_phone", "c_acctbal", "c_mktsegment",
                          "c_comment"}},
            {"orders", {"o_orderkey", "o_custkey", "o_orderstatus", "o_totalprice", "o_orderdate", "o_orderpriority",
                        "o_clerk", "o_shippriority", "o_comment"}},
            {"lineitem", {"l_orderkey", "l_partkey", "l_suppkey", "l_linenumber", "l_quantity", "l_extendedprice",
                          "l_discount", "l_tax", "l_returnflag", "l_linestatus", "l_shipdate", "l_commitdate",
                          "l_receiptdate", "l_shipinstruct", "l_shipmode", "l_comment"}},
            {"nation", {"n_nationkey", "n_name", "n_regionkey", "n_comment"}},
            {"region", {"r_regionkey", "r_name", "r_comment"}},
        };
        for (const auto &t : tables) {
            TvxMetadataTable *table = catalog->AddTable(t.Table);
            for (const QString &field : t.Fields)
                table->Fields()->AddField(field);
        }
    }

    // The SELECT of a TPC-H query file (without its closing semicolon).
    static QString Tpch(const char *AName)
    {
        QFile file((vxqbtest::CorpusDir() + QStringLiteral("/tpch/")) + QLatin1String(AName));
        // A file that cannot be opened gives the same empty text as an empty file. The caller
        // asserts that the text is not empty, which turns a missing corpus into a readable
        // failure.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // Trimming comes first so that a line end after the semicolon does not hide it: "...;\n"
        // becomes "...;" and then loses its last character.
        QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        return text;
    }

    // A member and not a local of UseTpch, because the builder is given its address and parses
    // with it after that method has returned.
    TvxSQL2003SyntaxProvider Sql2003;
};

} // namespace

// Three queries cover different ways of reaching a table: q02 lists plain columns of several
// tables, q07 joins nation to itself inside a derived table, and q21 uses lineitem under three
// aliases with EXISTS sub-queries. Objects and columns are compared as sorted text, and the output
// columns of q02 in their own order.
TEST_F(TvxQueryStatisticsTest, TpchQueriesListTheirObjectsAndColumns)
{
    UseTpch();
    struct TCase
    {
        const char *File;
        // Written as UsedObjects prints them: sorted, with the aliases after a space and separated
        // by commas. A table used without an alias stands alone.
        QStringList Objects;
        // Written as UsedColumns prints them: sorted, one entry per column however many aliases
        // reach it. The n_name of both n1 and n2 in q07 is the single entry nation.n_name.
        QStringList Columns;
        // The outer select items of q07 read a derived table: which base
        // columns count as selected through its computed columns is the
        // statistics pass's matter, not checked here.
        bool Flags = true;
    } cases[] = {
        {"q02.sql",
         {"nation", "part", "partsupp", "region", "supplier"},
         {"nation.n_name*", "nation.n_nationkey", "nation.n_regionkey", "part.p_mfgr*", "part.p_partkey*",
          "part.p_size", "part.p_type", "partsupp.ps_partkey", "partsupp.ps_suppkey", "partsupp.ps_supplycost",
          "region.r_name", "region.r_regionkey", "supplier.s_acctbal*", "supplier.s_address*", "supplier.s_comment*",
          "supplier.s_name*", "supplier.s_nationkey", "supplier.s_phone*", "supplier.s_suppkey"}},
        {"q07.sql",
         {"customer", "lineitem", "nation n1,n2", "orders", "supplier"},
         {"customer.c_custkey", "customer.c_nationkey", "lineitem.l_discount", "lineitem.l_extendedprice",
          "lineitem.l_orderkey", "lineitem.l_shipdate", "lineitem.l_suppkey", "nation.n_name", "nation.n_nationkey",
          "orders.o_custkey", "orders.o_orderkey", "supplier.s_nationkey", "supplier.s_suppkey"},
         false},
        {"q21.sql",
         {"lineitem l1,l2,l3", "nation", "orders", "supplier"},
         // The EXISTS sub-queries select * from lineitem: every column of it.
         {"lineitem.l_comment", "lineitem.l_commitdate", "lineitem.l_discount", "lineitem.l_extendedprice",
          "lineitem.l_linenumber", "lineitem.l_linestatus", "lineitem.l_orderkey", "lineitem.l_partkey",
          "lineitem.l_quantity", "lineitem.l_receiptdate", "lineitem.l_returnflag", "lineitem.l_shipdate",
          "lineitem.l_shipinstruct", "lineitem.l_shipmode", "lineitem.l_suppkey", "lineitem.l_tax", "nation.n_name",
          "nation.n_nationkey", "orders.o_orderkey", "orders.o_orderstatus", "supplier.s_name*",
          "supplier.s_nationkey", "supplier.s_suppkey"}},
    };
    // All cases run on one builder, so a pass also shows that nothing of the query before is left
    // in the statistics.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.File);
        const QString sql = Tpch(c.File);
        // Stops the whole test, since without the text the comparisons below would only report
        // misleading differences.
        ASSERT_FALSE(sql.isEmpty()) << "no TPC-H corpus at " << vxqbtest::CorpusDir().toStdString();
        Builder->SetSQL(sql);
        TvxQueryStatistics *statistics = Builder->QueryStatistics();
        // Joining both lists into one standard string lets a failure print the two texts in full.
        // Both sides must be in the same order for this to match.
        EXPECT_EQ(UsedObjects(statistics).join(' ').toStdString(), c.Objects.join(' ').toStdString());
        EXPECT_EQ(UsedColumns(statistics, c.Flags).join(' ').toStdString(), c.Columns.join(' ').toStdString());
        // Every object is the catalog's.
        for (int i = 0; i < statistics->UsedDatabaseObjects()->Count(); ++i)
            EXPECT_NE(statistics->UsedDatabaseObjects()->Items(i)->MetadataObject(), nullptr);
    }
    // The output columns of q02, in order.
    Builder->SetSQL(Tpch("q02.sql"));
    // Not sorted, unlike the helpers above: the order of the select list is what is being checked.
    // The columns come back with their table in front although the query leaves it out.
    QStringList outputs;
    TvxStatisticsOutputColumnsList *columns = Builder->QueryStatistics()->OutputColumns();
    for (int i = 0; i < columns->Count(); ++i)
        outputs << columns->Items(i)->Expression();
    EXPECT_EQ(outputs.join(' ').toStdString(),
              "supplier.s_acctbal supplier.s_name nation.n_name part.p_partkey part.p_mfgr supplier.s_address "
              "supplier.s_phone supplier.s_comment");
}

// Follows one statistics object through two queries: names that no catalog knows are still split
// and merged, and a new query makes the loaded lists stale until one of them is read.
TEST_F(TvxQueryStatisticsTest, StatisticsFollowTheQuery)
{
    Builder->SetSQL("SELECT o.x FROM db.sch.t AS o, db.sch.t AS p WHERE p.y = 1");
    TvxQueryStatistics *statistics = Builder->QueryStatistics();
    // Already valid before any list has been read, so the lists need no separate load call.
    EXPECT_TRUE(statistics->StatisticsValid());
    // The same table under two aliases is one used object. Both aliases hang on it, and the
    // columns reached through o and through p are listed under the full table name.
    ASSERT_EQ(statistics->UsedDatabaseObjects()->Count(), 1);
    TvxStatisticsDatabaseObject *t = statistics->UsedDatabaseObjects()->Items(0);
    // Unknown to the catalog: the name is split by the dialect's rules.
    EXPECT_EQ(t->MetadataObject(), nullptr);
    EXPECT_EQ(t->Name()->Token(), "t");
    EXPECT_EQ(t->Schema()->Token(), "sch");
    // The database is a qualified name, not a single token like the name and the schema, so it
    // goes through NameText.
    EXPECT_EQ(NameText(t->Database()), "db");
    EXPECT_EQ(UsedObjects(statistics), QStringList{"db.sch.t o,p"});
    // x is in the select list and carries the mark; y occurs only in the WHERE clause and does
    // not.
    EXPECT_EQ(UsedColumns(statistics), (QStringList{"db.sch.t.x*", "db.sch.t.y"}));

    // A change marks the statistics stale; the next read loads them again.
    Builder->SetSQL("SELECT q.z FROM q");
    // Has to come before the next read, which loads the lists again. It asks the pointer already
    // held, because calling QueryStatistics() could itself refresh the statistics and hide the
    // stale state.
    EXPECT_FALSE(statistics->StatisticsValid());
    EXPECT_EQ(UsedObjects(statistics), QStringList{"q"});
    EXPECT_TRUE(statistics->StatisticsValid());
    // The output columns were reloaded together with the objects: there is one, from the new
    // query.
    EXPECT_EQ(statistics->OutputColumns()->Count(), 1);
    EXPECT_EQ(statistics->OutputColumns()->Items(0)->Expression(), "q.z");
}

namespace {

// The texts of the nodes an XPath expression selects, "|"-joined.
QString Select(const vxplatform::IvxXMLDOMDocument &ADocument, const QString &AXPath)
{
    // No match gives an empty string, just as one node with empty text does. Where the difference
    // matters the tests use CountOf. The separator shows number and order: three columns read
    // "a|x|y".
    QStringList texts;
    for (const vxplatform::IvxXMLDOMNode &node : ADocument.selectNodes(AXPath))
        texts << node.text();
    return texts.join('|');
}

// The cast gives a signed number that compares with plain int literals without a signedness
// warning.
int CountOf(const vxplatform::IvxXMLDOMDocument &ADocument, const QString &AXPath)
{
    return static_cast<int>(ADocument.selectNodes(AXPath).size());
}

} // namespace

// Walks through the clauses of a single SELECT, from the statement element down to the parts of a
// parameter, then loads a second query to see how a lone condition is written.
TEST_F(TvxQueryStatisticsTest, StructureXmlOfASimpleQuery)
{
    TvxMetadataTable *t = Builder->MetadataContainer()->AddTable("t");
    for (const char *field : {"a", "x", "y"})
        t->Fields()->AddField(field);
    Builder->SetSQL("SELECT t.a FROM t WHERE t.x = 1 AND t.y = :p ORDER BY t.a DESC");
    vxplatform::IvxXMLDOMDocument doc;
    // An assertion, because the checks that follow all read this document.
    ASSERT_TRUE(doc.loadXML(Builder->QueryStatistics()->QueryStructureXML()));
    const QString u = "/statement/union_subquery";
    EXPECT_EQ(doc.documentElement().tagName(), "statement");
    EXPECT_EQ(doc.documentElement().getAttribute("sql"), "SELECT t.a FROM t WHERE t.x = 1 AND t.y = :p ORDER BY t.a DESC");
    EXPECT_EQ(Select(doc, "/statement/used_objects/used_object/@object_name"), "t");
    EXPECT_EQ(Select(doc, "/statement/used_objects/used_object/name"), "t");
    EXPECT_EQ(Select(doc, "/statement/used_columns/used_column/@column_name"), "a|x|y");
    // The predicate also demands an sql attribute on the sub-query. The sub-query has its own
    // used_objects element besides the one of the statement.
    EXPECT_EQ(CountOf(doc, u + "[@sql]/used_objects"), 1);
    EXPECT_EQ(Select(doc, u + "/select_clause/select_item[@type='expression']/expression/@sql"), "t.a");
    EXPECT_EQ(Select(doc, u + "/from_clause/from_item[@type='object']/name"), "t");
    // Each AND term is a separate element, in the order written, so two texts come back.
    EXPECT_EQ(Select(doc, u + "/where_clause/and/@sql"), "t.x = 1|t.y = :p");
    // XPath positions start at 1, so and[2] is the second term, t.y = :p. The parameter is split
    // into its symbol ":" and its name "p".
    EXPECT_EQ(Select(doc, u + "/where_clause/and[2]/param_symbol"), ":");
    EXPECT_EQ(Select(doc, u + "/where_clause/and[2]/param_name"), "p");
    EXPECT_EQ(Select(doc, u + "/order_by_clause/order_by_item[@sort_type='desc']/@sql"), "t.a DESC");

    // A comparison alone is the WHERE element itself.
    Builder->SetSQL("SELECT t.a AS b FROM t WHERE t.x = 1");
    ASSERT_TRUE(doc.loadXML(Builder->QueryStatistics()->QueryStructureXML()));
    EXPECT_EQ(Select(doc, u + "/where_clause/@sql"), "t.x = 1");
    EXPECT_EQ(Select(doc, u + "/select_clause/select_item/expression_alias"), "b");
}

// Nests the structures into one another: a common table expression, a derived table, and a
// bracketed union inside a union. The checks fix where each one sits and which element carries the
// union operator.
TEST_F(TvxQueryStatisticsTest, StructureXmlOfUnionsCommonTableExpressionsAndDerivedTables)
{
    UseCteDialect();
    // Once the C++ escapes are read, the alias is "q""<&>" in SQL. The doubled quote stands for
    // one, so the name is q"<&>.
    Builder->SetSQL("SELECT d.x FROM (SELECT c.x FROM c) AS d "
                    "UNION (SELECT 2 AS \"q\"\"<&>\" FROM c UNION ALL SELECT 3 FROM c) ORDER BY 1");
    // The common table expression is added through the model after the query is set, so it has to
    // reach the XML without being parsed as part of the statement.
    Root()->AddNewCTE("SELECT 1 AS x", "c");
    vxplatform::IvxXMLDOMDocument doc;
    const QString xml = Builder->QueryStatistics()->QueryStructureXML();
    ASSERT_TRUE(doc.loadXML(xml)) << xml.toStdString();
    EXPECT_EQ(CountOf(doc, "/statement/with_clause/with_item/with_name"), 1);
    EXPECT_EQ(Select(doc, "/statement/with_clause/with_item/with_name"), "c");
    EXPECT_EQ(CountOf(doc, "/statement/with_clause/with_item/with_subquery/union_subquery"), 1);
    EXPECT_EQ(CountOf(doc, "/statement/union_subquery[1]/from_clause/from_item[@type='derived_table']/derived_table"
                           "/union_subquery/from_clause/from_item[@type='object']"),
              1);
    EXPECT_EQ(CountOf(doc, "//subquery"), 0);
    // The bracketed part is a group with its operator; its members follow.
    EXPECT_EQ(Select(doc, "/statement/union_group/@union_operator"), "UNION");
    // The group has two members but one operator comes back: the first member carries none. If it
    // did, the text would hold a "|".
    EXPECT_EQ(Select(doc, "/statement/union_group/union_subquery/@union_operator"), "UNION ALL");
    EXPECT_EQ(CountOf(doc, "/statement/union_subquery[1]/@union_operator"), 0);
    // The statement's ORDER BY comes after the union.
    EXPECT_EQ(doc.documentElement().lastChild().nodeName(), "order_by_clause");
    // Quotes and <&> come back exactly as printed (the universal dialect
    // quotes with brackets).
    EXPECT_EQ(Select(doc, "/statement/union_group/union_subquery[1]/select_clause/select_item/@sql").toStdString(),
              "2 AS [q\"<&>]");
    // Looks at the raw text, since reading the document turns the entities back and would not show
    // how they were written.
    EXPECT_TRUE(xml.contains("&lt;&amp;&gt;"));
    EXPECT_TRUE(doc.documentElement().getAttribute("sql").contains("[q\"<&>]"));
}

TEST_F(TvxQueryStatisticsTest, StructureXmlEscapesQuotesAndMarkupInNames)
{
    // An object and a column of the catalog, and an alias, whose names hold
    // both quotes and the characters XML reserves.
    TvxMetadataTable *t = Builder->MetadataContainer()->AddTable("o\"'<&>");
    t->Fields()->AddField("c\"'<&>");
    // The literal '<&>''' ends in a doubled quote, so its value is <&>' and it puts both markup
    // characters and a quote into the WHERE text.
    Builder->SetSQL("SELECT [o\"'<&>].[c\"'<&>] AS [a\"'<&>] FROM [o\"'<&>] WHERE [o\"'<&>].[c\"'<&>] = '<&>'''");
    const QString xml = Builder->QueryStatistics()->QueryStructureXML();
    vxplatform::IvxXMLDOMDocument doc;
    ASSERT_TRUE(doc.loadXML(xml)) << xml.toStdString();
    // Every "<&>" of the names and the literal must appear escaped, so the bare sequence may not
    // occur anywhere in the document.
    EXPECT_FALSE(xml.contains("<&>")) << xml.toStdString();
    const QString u = "/statement/union_subquery";
    // Names are written as the dialect prints them, quoted where they need it.
    EXPECT_EQ(Select(doc, "/statement/used_objects/used_object/name").toStdString(), "[o\"'<&>]");
    EXPECT_EQ(Select(doc, "/statement/used_objects/used_object/@object_name").toStdString(), "[o\"'<&>]");
    EXPECT_EQ(Select(doc, "/statement/used_columns/used_column/column").toStdString(), "[c\"'<&>]");
    EXPECT_EQ(Select(doc, u + "/from_clause/from_item/name").toStdString(), "[o\"'<&>]");
    // The alias is written as its bare token, without the brackets that the object and column
    // names above keep.
    EXPECT_EQ(Select(doc, u + "/select_clause/select_item/expression_alias").toStdString(), "a\"'<&>");
    EXPECT_EQ(Select(doc, u + "/where_clause/@sql").toStdString(), "[o\"'<&>].[c\"'<&>] = '<&>'''");
}

// Names, aliases and values holding line ends, tabs and control characters
// read back from the XML exactly as the model prints them: the reader does
// not turn a carriage return into a line feed, nor a tab in an attribute
// into a space.
TEST_F(TvxQueryStatisticsTest, StructureXmlReadsBackEveryCharacter)
{
    // An XML reader normally turns "\r\n" and a lone "\r" into "\n", and a tab in an attribute
    // into a space, so these values survive only if they are written in an escaped form. The
    // characters 0x01 and 0x1F are not allowed in XML 1.0 at all, so here writer and reader have
    // to agree on them.
    const QString values[] = {
        QStringLiteral("a\rb"),  QStringLiteral("a\r\nb"),  QStringLiteral("\r"),
        QStringLiteral("a\tb"),  QStringLiteral("a\nb "),   QStringLiteral("\x01\x1f"),
        QStringLiteral("2020-01\r01"),
    };
    for (const QString &value : values) {
        // Percent encoding makes the invisible characters readable in a failure: "a\rb" shows as
        // a%0Db.
        SCOPED_TRACE(value.toUtf8().toPercentEncoding().toStdString());
        // The prefixes keep the table, column and alias names apart while all three contain the
        // value under test.
        const QString o = QStringLiteral("o") + value, c = QStringLiteral("c") + value;
        TvxMetadataTable *t = Builder->MetadataContainer()->AddTable(QStringLiteral("[") + o + QStringLiteral("]"));
        t->Fields()->AddField(c);
        // One arg call with all three strings replaces the markers in a single pass, so a value is
        // not searched for markers itself. For a tab value the table part reads [oa<tab>b].
        Builder->SetSQL(QStringLiteral("SELECT [%1].[%2] AS [a%3] FROM [%1] WHERE [%1].[%2] = '%3'").arg(o, c, value));
        const QString xml = Builder->QueryStatistics()->QueryStructureXML();
        vxplatform::IvxXMLDOMDocument doc;
        ASSERT_TRUE(doc.loadXML(xml)) << xml.toStdString();
        // What is read back writes the same text again.
        EXPECT_EQ(doc.xml(), xml);
        const QString u = "/statement/union_subquery";
        // Compared with what the builder prints, not with the text passed in, because the
        // attribute holds the model's own printing of the query.
        EXPECT_EQ(doc.documentElement().getAttribute("sql"), Builder->SQL());
        EXPECT_EQ(Select(doc, u + "/select_clause/select_item/expression_alias"), QStringLiteral("a") + value);
        EXPECT_EQ(Select(doc, u + "/from_clause/from_item/name"), QStringLiteral("[") + o + QStringLiteral("]"));
        EXPECT_EQ(Select(doc, u + "/where_clause/@sql"),
                  QStringLiteral("[%1].[%2] = '%3'").arg(o, c, value));
        // Cleared at the end of the pass, so the table is still in the catalog during the checks
        // and the next value starts without it.
        Builder->MetadataContainer()->Clear();
    }
}
