// The layout document and the query-structure XML carry a query between
// sessions: what is written must load back to the same query. Window
// definitions of PostgreSQL, the order of the sub-queries, and text no
// document can hold.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/vxParser.h"
#include "core/vxSQLContext.h"
#include "dialects/db2/vxDB2SynProvider.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/informix/vxInformixSynProvider.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "dialects/sql89/vxSQL89SynProvider.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/sybase/vxSybaseSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryStatistics.h"
#include "platform/Exception.h"
#include "platform/FieldTypes.h"
#include "platform/XmlDom.h"

namespace {

// A builder over AProvider with tables t, u, v and w of integer fields a, b
// and c, so that the model qualifies the names it reads.
std::unique_ptr<TvxQueryBuilderCore> NewBuilder(TvxBaseSyntaxProvider *AProvider)
{
    auto builder = std::make_unique<TvxQueryBuilderCore>();
    builder->SetSyntaxProvider(AProvider);
    for (const char *table : {"t", "u", "v", "w"}) {
        TvxMetadataTable *object = builder->MetadataContainer()->AddTable(QString::fromLatin1(table));
        for (const char *field : {"a", "b", "c"})
            object->Fields()->AddField(QString::fromLatin1(field))->SetFieldType(vxplatform::ftInteger);
    }
    return builder;
}

struct TLoaded
{
    QString Layout;
    QString SQL;
};

// ASQL loaded, its layout document written and loaded into a fresh builder:
// the document and the SQL of each.
std::pair<TLoaded, TLoaded> LayoutRoundTrip(TvxBaseSyntaxProvider *AProvider, const QString &ASQL)
{
    auto first = NewBuilder(AProvider);
    first->SetSQL(ASQL);
    const TLoaded once{first->LayoutSQL(), first->SQL()};
    auto second = NewBuilder(AProvider);
    second->SetLayoutSQL(once.Layout);
    return {once, TLoaded{second->LayoutSQL(), second->SQL()}};
}

QString StatementOf(const QString &ALayout)
{
    vxplatform::IvxXMLDOMDocument document;
    EXPECT_TRUE(document.loadXML(ALayout)) << ALayout.toStdString();
    for (const vxplatform::IvxXMLDOMElement &child : document.documentElement().childElements())
        if (child.tagName() == QLatin1String("SQL"))
            return child.text();
    return QString();
}

// The SQL attributes of the layout's SubQuery elements, in document order.
QStringList SubQueriesOf(const QString &ALayout)
{
    vxplatform::IvxXMLDOMDocument document;
    EXPECT_TRUE(document.loadXML(ALayout)) << ALayout.toStdString();
    QStringList result;
    for (const vxplatform::IvxXMLDOMElement &element :
         document.documentElement().getElementsByTagName(QStringLiteral("SubQuery")))
        result << element.getAttribute(QStringLiteral("SQL"));
    return result;
}

} // namespace

// --- PostgreSQL window definitions

// The forms of a window call's definition (PARTITION BY, ORDER BY with its
// direction and NULLS, the frame units ROWS, RANGE and GROUPS, a bound or
// BETWEEN two, UNBOUNDED, CURRENT ROW, n PRECEDING and FOLLOWING, EXCLUDE,
// a named window), and the frames without their unit the dialect reads too:
// the document loads back to itself and to the same SQL. The model qualifies
// the names (a as t.a), which must not join a name to a frame after it.
TEST(LayoutDocumentRoundTrip, PostgreSQLWindowDefinitionsLoadBackAsWritten)
{
    TvxPGSQLSyntaxProvider postgres;
    const char *const windows[] = {
        "OVER ()",
        "OVER (PARTITION BY a)",
        "OVER (PARTITION BY a, b ORDER BY c DESC NULLS LAST)",
        "OVER (ORDER BY a ASC NULLS FIRST, b)",
        "OVER (ORDER BY a ROWS UNBOUNDED PRECEDING)",
        "OVER (ORDER BY a ROWS 2 PRECEDING)",
        "OVER (ORDER BY a ROWS CURRENT ROW)",
        "OVER (ORDER BY a RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)",
        "OVER (ORDER BY a ROWS BETWEEN 1 PRECEDING AND 1 FOLLOWING EXCLUDE CURRENT ROW)",
        "OVER (ORDER BY a GROUPS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING EXCLUDE GROUP)",
        "OVER (PARTITION BY b ORDER BY a RANGE BETWEEN 10 PRECEDING AND 10 FOLLOWING EXCLUDE TIES)",
        "OVER (ORDER BY a ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING EXCLUDE NO OTHERS)",
        "OVER (PARTITION BY a + 1 ORDER BY b * 2 ROWS BETWEEN (1) PRECEDING AND 2 + 3 FOLLOWING)",
        "OVER (PARTITION BY a.b . c ROWS 1 PRECEDING)",
        "OVER (PARTITION BY t.a ROWS (1) PRECEDING)",
        // A frame without its unit after a name the model qualifies.
        "OVER (ORDER BY a (1) PRECEDING)",
        "OVER (PARTITION BY a (1) FOLLOWING)",
        "OVER (PARTITION BY b, a (1) PRECEDING)",
        "OVER (ORDER BY b DESC, a (2) PRECEDING)",
        "OVER (ORDER BY a ::int PRECEDING)",
        "OVER (PARTITION BY a ::int FOLLOWING)",
        "OVER (ORDER BY a '1' PRECEDING)",
        "OVER (PARTITION BY a * 2 PRECEDING)",
        "OVER (ORDER BY a .b PRECEDING)",
        "OVER (ORDER BY a -1 PRECEDING)",
        "OVER (ORDER BY a UNBOUNDED PRECEDING)",
        "OVER (PARTITION BY c + a (1) PRECEDING)",
        "OVER (ORDER BY a ASC (1) PRECEDING)",
        "OVER (ORDER BY a BETWEEN 1 PRECEDING AND (2) FOLLOWING)",
    };
    for (const char *window : windows) {
        SCOPED_TRACE(window);
        const QString sql = QStringLiteral("SELECT Sum(t.c) %1 FROM t").arg(QLatin1String(window));
        const auto [once, twice] = LayoutRoundTrip(&postgres, sql);
        EXPECT_EQ(twice.Layout, once.Layout);
        EXPECT_EQ(twice.SQL, once.SQL);
    }
    // A window named in the WINDOW clause, and one that builds on it.
    const QString named = QStringLiteral("SELECT Sum(t.c) OVER w, Rank() OVER (w ORDER BY a (1) PRECEDING) FROM t "
                                         "WINDOW w AS (PARTITION BY a (1) PRECEDING)");
    const auto [once, twice] = LayoutRoundTrip(&postgres, named);
    EXPECT_EQ(twice.Layout, once.Layout);
    EXPECT_EQ(twice.SQL, once.SQL);
}

TEST(LayoutDocumentRoundTrip, AQualifiedNameBeforeAFrameWithoutItsUnitIsSetApart)
{
    TvxPGSQLSyntaxProvider postgres;
    // An ORDER BY item by its ASC; a PARTITION BY value in brackets, and its
    // bound too when it would go on from them.
    const std::pair<const char *, const char *> cases[] = {
        {"ORDER BY a (1) PRECEDING", "Order By t.a Asc (1) Preceding"},
        {"PARTITION BY a (1) FOLLOWING", "Partition By (t.a) (1) Following"},
        {"PARTITION BY a ::int FOLLOWING", "Partition By (t.a) ( ::int) Following"},
        // What reads back as written stays as it is.
        {"ORDER BY a -1 PRECEDING", "Order By t.a -1 Preceding"},
        {"ORDER BY a DESC (1) PRECEDING", "Order By t.a Desc (1) Preceding"},
        {"ORDER BY t .a(1) PRECEDING", "Order By t .a(1) Preceding"},
    };
    for (const auto &[window, written] : cases) {
        SCOPED_TRACE(window);
        auto builder = NewBuilder(&postgres);
        builder->SetSQL(QStringLiteral("SELECT Sum(t.c) OVER (%1) FROM t").arg(QLatin1String(window)));
        EXPECT_TRUE(StatementOf(builder->LayoutSQL()).contains(QLatin1String(written)))
            << StatementOf(builder->LayoutSQL()).toStdString();
    }
}

// --- the order of the sub-queries

// The model writes a row's conditions together (the EXISTS that stood among
// them goes after them): the layout lists the sub-queries in the order of the
// text it writes, so that the document loads back to itself.
TEST(LayoutDocumentRoundTrip, SubQueriesAreListedInTheOrderOfTheWrittenText)
{
    TvxInformixSyntaxProvider informix;
    TvxSQL92SyntaxProvider sql92;
    TvxPGSQLSyntaxProvider postgres;
    TvxMSSQLSyntaxProvider mssql;
    const QString sql = QStringLiteral(
        "SELECT t.a FROM t WHERE t.a = ANY (SELECT u.b FROM u) OR EXISTS (SELECT v.c FROM v) "
        "OR t.a IN (SELECT w.c FROM w) OR t.a > (SELECT Max(u.a) FROM u) OR NOT EXISTS (SELECT 1 FROM w)");
    for (TvxBaseSyntaxProvider *provider : std::initializer_list<TvxBaseSyntaxProvider *>{&informix, &sql92, &postgres, &mssql}) {
        SCOPED_TRACE(provider->metaObject()->className());
        const auto [once, twice] = LayoutRoundTrip(provider, sql);
        EXPECT_EQ(twice.Layout, once.Layout);
        EXPECT_EQ(twice.SQL, once.SQL);
        const QString statement = StatementOf(once.Layout);
        const QStringList subQueries = SubQueriesOf(once.Layout);
        ASSERT_EQ(subQueries.size(), 6) << once.Layout.toStdString();
        EXPECT_EQ(subQueries.first(), statement);
        qsizetype previous = -1;
        for (const QString &subQuery : subQueries.mid(1)) {
            const qsizetype at = statement.indexOf(QLatin1Char('(') + subQuery + QLatin1Char(')'));
            EXPECT_GT(at, previous) << subQuery.toStdString() << " in " << statement.toStdString();
            previous = at;
        }
    }
}

// A condition with no subject (EXISTS) stands in brackets while the model
// holds it; they are taken off again wherever it stands: in a row's group of
// conditions among the rows, under NOT, in brackets of the text read. Read
// back, the written text gives the same text again, not one more pair of
// brackets at each round, in every dialect.
TEST(LayoutDocumentRoundTrip, ConditionsWithoutSubjectGainNoBracketsAtEachRound)
{
    TvxSQL89SyntaxProvider sql89;
    TvxSQL92SyntaxProvider sql92;
    TvxSQL2003SyntaxProvider sql2003;
    TvxSQLiteSyntaxProvider sqlite;
    TvxMSSQLSyntaxProvider mssql;
    TvxPGSQLSyntaxProvider postgres;
    TvxMYSQLSyntaxProvider mysql;
    TvxIBSyntaxProvider interbase;
    TvxFirebirdSyntaxProvider firebird;
    TvxOracleSyntaxProvider oracle;
    TvxSybaseSyntaxProvider sybase;
    TvxDB2SyntaxProvider db2;
    TvxInformixSyntaxProvider informix;
    TvxMSAccessSyntaxProvider access;
    const char *const conditions[] = {
        "EXISTS (SELECT 1 FROM u WHERE u.a = t.a) AND t.b IN (SELECT u.b FROM u) OR t.c = (SELECT Max(u.c) FROM u) "
        "AND NOT EXISTS (SELECT u.b FROM u)",
        "t.a = 1 OR NOT (EXISTS (SELECT u.b FROM u))",
        "t.a = 1 OR NOT ((EXISTS (SELECT u.b FROM u))) AND ((EXISTS (SELECT v.c FROM v)))",
        "NOT EXISTS (SELECT u.b FROM u) OR t.a = 1 AND NOT (t.b = 2 OR EXISTS (SELECT v.c FROM v))",
        "NOT EXISTS (SELECT 1 FROM u) AND NOT (NOT EXISTS (SELECT 1 FROM u))",
    };
    for (TvxBaseSyntaxProvider *provider : std::initializer_list<TvxBaseSyntaxProvider *>{
             &sql89, &sql92, &sql2003, &sqlite, &mssql, &postgres, &mysql, &interbase, &firebird, &oracle, &sybase, &db2,
             &informix, &access}) {
        for (const char *condition : conditions) {
            SCOPED_TRACE(std::string(provider->metaObject()->className()) + ": " + condition);
            const QString sql = QStringLiteral("SELECT t.a FROM t WHERE ") + QString::fromLatin1(condition);
            const auto [once, twice] = LayoutRoundTrip(provider, sql);
            EXPECT_EQ(twice.SQL, once.SQL);
            EXPECT_EQ(twice.Layout, once.Layout);
            EXPECT_FALSE(once.SQL.contains(QStringLiteral("((Exists"), Qt::CaseInsensitive)) << once.SQL.toStdString();
            EXPECT_FALSE(once.SQL.contains(QStringLiteral("Not (Exists"), Qt::CaseInsensitive)) << once.SQL.toStdString();
        }
    }
}

// Two sub-queries of one text each keep their own boxes: the first in the
// text takes the first element, the second the second.
TEST(LayoutDocumentRoundTrip, SubQueriesOfOneTextKeepTheirOwnLayouts)
{
    TvxSQL92SyntaxProvider sql92;
    auto first = NewBuilder(&sql92);
    first->SetSQL(QStringLiteral("SELECT t.a FROM t WHERE EXISTS (SELECT u.b FROM u) AND t.b IN (SELECT u.b FROM u)"));
    const QString layout = first->LayoutSQL();
    vxplatform::IvxXMLDOMDocument document;
    ASSERT_TRUE(document.loadXML(layout));
    std::vector<vxplatform::IvxXMLDOMElement> boxes =
        document.documentElement().getElementsByTagName(QStringLiteral("DataSource"));
    ASSERT_EQ(boxes.size(), 3u) << layout.toStdString();
    boxes[1].setAttribute(QStringLiteral("X"), QStringLiteral("111"));
    boxes[2].setAttribute(QStringLiteral("X"), QStringLiteral("222"));
    auto second = NewBuilder(&sql92);
    second->SetLayoutSQL(document.xml());
    const QStringList xs = [&] {
        vxplatform::IvxXMLDOMDocument again;
        EXPECT_TRUE(again.loadXML(second->LayoutSQL()));
        QStringList result;
        for (const vxplatform::IvxXMLDOMElement &box :
             again.documentElement().getElementsByTagName(QStringLiteral("DataSource")))
            result << box.getAttribute(QStringLiteral("X"));
        return result;
    }();
    ASSERT_EQ(xs.size(), 3);
    EXPECT_EQ(xs[1], "111");
    EXPECT_EQ(xs[2], "222");
}

// --- text no document can hold

// No server reads a NUL in a statement and XML cannot hold one: every dialect
// refuses a text with one, wherever it stands, naming its line and column;
// the model keeps its query, and a criteria expression reports the error.
TEST(SQLTextWithNul, IsRefusedInEveryDialectNamingItsPlace)
{
    TvxSQL89SyntaxProvider sql89;
    TvxSQL92SyntaxProvider sql92;
    TvxSQL2003SyntaxProvider sql2003;
    TvxSQLiteSyntaxProvider sqlite;
    TvxMSSQLSyntaxProvider mssql;
    TvxPGSQLSyntaxProvider postgres;
    TvxMYSQLSyntaxProvider mysql;
    TvxIBSyntaxProvider interbase;
    TvxFirebirdSyntaxProvider firebird;
    TvxOracleSyntaxProvider oracle;
    TvxSybaseSyntaxProvider sybase;
    TvxDB2SyntaxProvider db2;
    TvxInformixSyntaxProvider informix;
    TvxMSAccessSyntaxProvider access;
    const QChar nul(u'\0');
    struct TCase
    {
        QString SQL;
        int Line, Column;
    };
    const TCase cases[] = {
        // A quoted name, a string, a comment, between tokens, on a later line.
        {QStringLiteral("SELECT \"a") + nul + QStringLiteral("b\" FROM t"), 1, 10},
        {QStringLiteral("SELECT 'x") + nul + QStringLiteral("' FROM t"), 1, 10},
        {QStringLiteral("SELECT a FROM t\n/* a") + nul + QStringLiteral(" */"), 2, 5},
        {QStringLiteral("SELECT a FROM t") + nul, 1, 16},
        {QStringLiteral("SELECT a\r\nFROM t\nWHERE b = ") + nul + QStringLiteral("1"), 3, 11},
    };
    for (TvxBaseSyntaxProvider *provider : std::initializer_list<TvxBaseSyntaxProvider *>{
             &sql89, &sql92, &sql2003, &sqlite, &mssql, &postgres, &mysql, &interbase, &firebird, &oracle, &sybase,
             &db2, &informix, &access}) {
        SCOPED_TRACE(provider->metaObject()->className());
        auto builder = NewBuilder(provider);
        builder->SetSQL(QStringLiteral("SELECT t.a FROM t"));
        const QString kept = builder->SQL();
        for (const TCase &c : cases) {
            SCOPED_TRACE(QString(c.SQL).replace(nul, QStringLiteral("<NUL>")).toStdString());
            try {
                builder->SQLContext()->ParseSelect(c.SQL);
                ADD_FAILURE() << "read";
            } catch (const EvxSQLError &e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("NUL character at line %1, pos %2").arg(c.Line).arg(c.Column)))
                    << e.Message().toStdString();
                EXPECT_EQ(e.ErrorPos().line, c.Line);
                EXPECT_EQ(e.ErrorPos().col, c.Column);
            }
            EXPECT_THROW(builder->SetSQL(c.SQL), vxplatform::Exception);
            EXPECT_EQ(builder->SQL(), kept);
        }
        QStringList errors;
        EXPECT_EQ(builder->SQLContext()->ParseExpression(QStringLiteral("'a") + nul + QStringLiteral("'"), &errors),
                  nullptr);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(QStringLiteral("NUL character at line 1, pos 3")))
            << errors.first().toStdString();
    }
}

// --- line ends and control characters in the layout document

// A quoted alias, a string and a name holding line ends, tabs or control
// characters load back from the layout document as written: a carriage
// return in the document's text is not read as a line feed.
TEST(LayoutDocumentRoundTrip, EveryCharacterOfTheStatementLoadsBack)
{
    TvxSQL92SyntaxProvider sql92;
    const QString values[] = {
        QStringLiteral("a\rb"), QStringLiteral("a\r\nb"), QStringLiteral("\r"),  QStringLiteral("a\tb"),
        QStringLiteral("a\nb"), QStringLiteral("\x01\x1f"),
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.toUtf8().toPercentEncoding().toStdString());
        const auto [once, twice] = LayoutRoundTrip(
            &sql92, QStringLiteral("SELECT t.a AS \"x%1\", 'y%1' FROM t AS \"z%1\" WHERE \"z%1\".b = 'w%1'").arg(value));
        ASSERT_FALSE(once.Layout.isEmpty());
        EXPECT_TRUE(once.SQL.contains(QStringLiteral("\"x") + value + QLatin1Char('"'))) << once.SQL.toStdString();
        EXPECT_TRUE(once.SQL.contains(QStringLiteral("'w") + value + QLatin1Char('\''))) << once.SQL.toStdString();
        EXPECT_EQ(twice.SQL, once.SQL);
        EXPECT_EQ(twice.Layout, once.Layout);
        EXPECT_TRUE(StatementOf(once.Layout).contains(QStringLiteral("'y") + value + QLatin1Char('\'')));
    }
}
