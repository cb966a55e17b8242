// The DB2 provider: its answers, paging, and its catalog reading on a server
// whose statements are recorded and answered with canned rows (no DB2 server
// runs here): the SYSIBM catalog, and the QSYS2 catalog where only that one
// is accessible.
#include <functional>

#include "DB2Tree.h"
#include "core/vxProviderRegistries.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/vxStartup.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/DataSet.h"
#include "platform/Exception.h"

using namespace db2_test;
using namespace vxplatform;

namespace {

// --- answers ------------------------------------------------------------------------

TEST_F(DB2TreeTest, Answers)
{
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("IBM DB2"));
    EXPECT_TRUE(Provider->IsSupportCTE());
    EXPECT_TRUE(Provider->IsSupportNullOrdering());
    EXPECT_TRUE(Provider->IsFromClauseMandatory());
    // This answer and the separator below hold for SQL naming; under system naming both change, to
    // true and "/".
    EXPECT_FALSE(Provider->GetUseObjectNamesAsDefaultAliases());
    EXPECT_EQ(Provider->GetObjectNameSeparator(), QStringLiteral("."));
    // FROM is mandatory here, so even a subquery without data has to name a table;
    // SYSIBM.SYSDUMMY1 is the one DB2 supplies for that.
    EXPECT_EQ(Provider->GetSimpleEmptyFromSubquery(), QStringLiteral("(SELECT NULL FROM SYSIBM.SYSDUMMY1)"));
    EXPECT_EQ(Provider->CreateWrapperForStoredProc(QStringLiteral("P(1)")), QStringLiteral("TABLE(P(1))"));
    // The mixed spellings show that the type name is compared without regard to case.
    for (const char *type : {"char", "CHARACTER", "VarChar", "graphic", "vargraphic"})
        EXPECT_FALSE(Provider->IsFixedSizeType(QString::fromLatin1(type))) << type;
    for (const char *type : {"integer", "decimal", "clob"})
        EXPECT_TRUE(Provider->IsFixedSizeType(QString::fromLatin1(type))) << type;
    QStringList names;
    Provider->GetUnionOperatorsList(names);
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("Union,Union All,Except,Except All,Intersect,Intersect All"));
    // The same list is passed again without clearing it, so the method must replace the contents,
    // not append to the union names.
    Provider->GetStarAggregateNames(names);
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Count,Count_Big"));
    EXPECT_EQ(Provider->GetEditPropsFormClass(nullptr), TvxBaseSyntaxProvider().GetEditPropsFormClass(nullptr));
    // The naming convention is a published property and goes with Assign.
    TvxDB2SyntaxProvider other;
    // Setting by name works only for a declared Qt property. With an undeclared name Qt would just
    // attach a dynamic property, the member would keep its default, and the checks after Assign
    // would fail.
    other.setProperty("NamingConvention", int(db2ncSystem));
    other.setProperty("ObeySchemaListFromDriver", false);
    Provider->Assign(&other);
    EXPECT_EQ(Provider->NamingConvention(), db2ncSystem);
    EXPECT_FALSE(Provider->ObeySchemaListFromDriver());
}

// Detection asks dialects in registry order and stops at the first firm claim, so a dialect's
// position is part of its behaviour.
TEST(DB2Registry, ComesAfterFirebirdAndBeforeMySQL)
{
    StartupSyntaxCore();
    QStringList names;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i)
        names << QString::fromLatin1(SyntaxProviders()->Items(i)->className());
    // indexOf gives -1 for an absent name, which the assertion below turns into a failure before
    // positions are compared.
    const int db2 = static_cast<int>(names.indexOf(QStringLiteral("TvxDB2SyntaxProvider")));
    ASSERT_GE(db2, 0);
    EXPECT_LT(names.indexOf(QStringLiteral("TvxFirebirdSyntaxProvider")), db2);
    EXPECT_GT(names.indexOf(QStringLiteral("TvxMYSQLSyntaxProvider")), db2);
}

// --- paging -------------------------------------------------------------------------

class DB2Paging : public DB2TreeTest
{
protected:
    // Parses the text, applies the paging values and prints the outcome. An empty string means
    // that value is not given. A text that does not parse yields a marker string, so the
    // comparison fails readably instead of a null tree being passed on.
    QString Transformed(const char *AText, const char *AOffset, const char *ACount)
    {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(AText));
        if (!st)
            return QStringLiteral("(no parse)");
        // The transformed statement is a separate tree owned by the caller; the parsed one is
        // still freed by its own pointer.
        std::unique_ptr<TSQLSubSelectStatement> result(
            Provider->TransformQueryLimits(st.get(), QString::fromLatin1(AOffset), QString::fromLatin1(ACount)));
        return Sql(result.get());
    }
};

TEST_F(DB2Paging, QueryLimitsTellTheFetchFirstCount)
{
    // Filled with junk on purpose: the empty strings expected later prove that the method writes
    // both values, also when it returns false.
    QString offset = QStringLiteral("x"), count = QStringLiteral("y");
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM T FETCH FIRST 5 ROWS ONLY"));
    ASSERT_TRUE(st);
    EXPECT_TRUE(Provider->GetQueryLimits(st.get(), offset, count));
    EXPECT_EQ(count, QStringLiteral("5"));
    EXPECT_TRUE(offset.isEmpty());
    // No plain count can be reported for these: the first limits a union, the second gives no
    // number, the third has no limit at all. Each must return false and clear what the previous
    // call left.
    for (const char *text : {"SELECT * FROM T UNION SELECT * FROM U FETCH FIRST 5 ROWS ONLY",
                             "SELECT * FROM T FETCH FIRST ROW ONLY", "SELECT * FROM T"}) {
        st = Parse<TSQLSelectStatement>(QString::fromLatin1(text));
        ASSERT_TRUE(st) << text;
        EXPECT_FALSE(Provider->GetQueryLimits(st.get(), offset, count)) << text;
        EXPECT_TRUE(count.isEmpty() && offset.isEmpty()) << text;
    }
}

TEST_F(DB2Paging, TransformQueryLimits)
{
    // With both values empty the call removes an existing limit.
    EXPECT_EQ(Transformed("SELECT A FROM T FETCH FIRST 5 ROWS ONLY", "", ""), QStringLiteral("SELECT A FROM T"));
    EXPECT_EQ(Transformed("SELECT A FROM T", "", "20"), QStringLiteral("SELECT A FROM T FETCH FIRST 20 ROWS ONLY"));
    // An offset cannot be expressed by FETCH FIRST here, so the query is wrapped and its rows
    // numbered. Offset 5 and count 10 keep row numbers above 5 and up to 5 + 10, that is rows 6 to
    // 15, and the old limit of 3 disappears.
    const QString paged = Transformed("SELECT A FROM T FETCH FIRST 3 ROWS ONLY", "5", "10");
    EXPECT_FALSE(paged.contains(QStringLiteral("FETCH FIRST"))) << paged.toStdString();
    EXPECT_TRUE(paged.contains(QStringLiteral("ROW_NUMBER() OVER () AS RNColumn"))) << paged.toStdString();
    EXPECT_TRUE(paged.contains(QStringLiteral("WHERE (q.RNColumn > 5) AND (q.RNColumn <= 5 + 10)")))
        << paged.toStdString();
    // Without a count there is no upper bound: everything from row 6 on is kept.
    const QString offsetOnly = Transformed("SELECT A FROM T", "5", "");
    EXPECT_TRUE(offsetOnly.contains(QStringLiteral("WHERE (q.RNColumn > 5)"))) << offsetOnly.toStdString();
    EXPECT_FALSE(offsetOnly.contains(QStringLiteral("<="))) << offsetOnly.toStdString();
    // A count alone needs no row numbers, even for a union; the limit goes behind the whole
    // statement.
    const QString unionPaged = Transformed("SELECT A FROM T UNION SELECT A FROM U", "", "7");
    EXPECT_TRUE(unionPaged.endsWith(QStringLiteral("FETCH FIRST 7 ROWS ONLY"))) << unionPaged.toStdString();
    EXPECT_TRUE(unionPaged.contains(QStringLiteral("UNION"))) << unionPaged.toStdString();
    // Paging values are whole numbers, never SQL text.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT A FROM T"));
    ASSERT_TRUE(st);
    // The values end up in the SQL text, so anything but a number has to be refused. The delete
    // frees the tree if no exception comes.
    EXPECT_THROW(delete Provider->TransformQueryLimits(st.get(), QString(), QStringLiteral("1; DROP TABLE T")),
                 EvxSQLError);
    // The offset is checked too, although the count beside it is valid.
    EXPECT_THROW(delete Provider->TransformQueryLimits(st.get(), QStringLiteral("abc"), QStringLiteral("1")),
                 EvxSQLError);
}

// --- catalog ------------------------------------------------------------------------

TFieldDefs Columns(const QStringList &ANames)
{
    // Each column starts as a 50 character string; AnswerFields changes the type of those that
    // carry numbers.
    TFieldDefs defs;
    for (const QString &name : ANames)
        defs.Add(TFieldDef(name, ftWideString, 50));
    return defs;
}

// A DB2 server in memory: every statement is recorded and answered by the
// first rule whose text it contains; any other one fails like a server
// error.
class DB2Catalog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterCatalogSQLHelpers();
        Db = TMemDatabase::Create(QStringLiteral("db2-catalog"));
        // The handler captures the fixture and reads Rules at the time of each statement, so a
        // test can add answers after the connection is open.
        Db->SetHandler([this](const QString &ASQL, const TParams &, TMemResult &AResult) {
            // Recorded before the rules are tried, so refused statements appear in Sent as well.
            Sent << ASQL;
            // The first match wins, so the order of Rules matters when a statement contains the
            // text of more than one.
            for (const auto &rule : Rules)
                if (ASQL.contains(rule.first, Qt::CaseInsensitive)) {
                    AResult = rule.second;
                    return true;
                }
            // A statement without a rule gets this error. Tests rely on it to make a catalog
            // inaccessible: they simply give no answer for it.
            AResult.Error = QStringLiteral("SQL0204N not found");
            return true;
        });
        // Has to be the name passed to Create above, as it leads the connection to this in-memory
        // database.
        Connection.SetDatabaseName(QStringLiteral("db2-catalog"));
        Connection.Open();
        Metadata.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Metadata);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
        // The in-memory driver lists no objects of its own.
        Syntax.SetObeySchemaListFromDriver(false);
        // One column and no rows: the foreign key query succeeds and finds nothing, rather than
        // failing.
        Answer(QStringLiteral("from sqlforeignkeys"), {QStringLiteral("PKTABLE_SCHEM")});
        Answer(QStringLiteral("select CURRENT SQLID as DEF_SCHEMA"), {QStringLiteral("DEF_SCHEMA")},
               {{QStringLiteral("APP")}});
        Answer(QStringLiteral("select CURRENT_SERVER as CATALOG_NAME"), {QStringLiteral("CATALOG_NAME")},
               {{QStringLiteral("SAMPLE")}});
    }
    void TearDown() override
    {
        // The catalog was built on Context, so it goes before the context loses its providers.
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    // Adds the rule at the end, where an earlier matching rule still takes precedence. Without
    // rows the statement succeeds with an empty result.
    void Answer(const QString &APart, const QStringList &AColumns, const QList<QVariantList> &ARows = {})
    {
        TMemResult result;
        result.Defs = Columns(AColumns);
        result.Rows = ARows;
        Rules.emplace_back(APart, result);
    }
    // The rule text ends in ") as q", so it matches the object list query and not the access probe
    // on the same table. The schema is stored as "APP " with a trailing blank, while the fields
    // query is later expected with 'APP': loading has to trim it.
    void AnswerObjects(const QString &ACatalogTable)
    {
        Answer(ACatalogTable + QStringLiteral(") as q"),
               {QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE"),
                QStringLiteral("REF_TABLE_SCHEMA"), QStringLiteral("REF_TABLE_NAME")},
               {{QStringLiteral("APP "), QStringLiteral("ORDERS"), QStringLiteral("T"), VarNull(), VarNull()}});
    }
    void AnswerFields(const QString &AStart)
    {
        const QStringList columns = {QStringLiteral("COLNO"),  QStringLiteral("NAME"),     QStringLiteral("COLTYPE"),
                                     QStringLiteral("LENGTH"), QStringLiteral("SCALE"),    QStringLiteral("NULLS"),
                                     QStringLiteral("KEYSEQ"), QStringLiteral("IDENTITY"), QStringLiteral("GENERATED"),
                                     QStringLiteral("REMARKS")};
        TMemResult result;
        result.Defs = Columns(columns);
        // LENGTH, SCALE and KEYSEQ, by their position in the column list; reordering the columns
        // means changing these numbers.
        for (int i : {3, 4, 6})
            result.Defs.Items(i).SetDataType(ftInteger);
        // The first row has NULLS N, KEYSEQ 1 and GENERATED A, which FieldsText shows as "not null
        // pk generated"; the second has none of the three and shows just name and type.
        result.Rows = {{0, QStringLiteral("ID"), QStringLiteral("INTEGER"), 4, 0, QStringLiteral("N"), 1,
                        QStringLiteral("Y"), QStringLiteral("A"), QStringLiteral("the key")},
                       {1, QStringLiteral("NOTE"), QStringLiteral("\"APP\".\"TEXT\""), 100, 0, QStringLiteral("Y"), 0,
                        QStringLiteral("N"), QStringLiteral(" "), VarNull()}};
        // Placed in front, so this answer wins over every rule added earlier.
        Rules.insert(Rules.begin(), {AStart, result});
    }
    // Null when the load produced no such table. The object belongs to Catalog, so the pointer
    // ends with it.
    TvxMetadataObject *Orders()
    {
        for (int i = 0; i < Catalog->Count(); ++i)
            if (Catalog->Items(i)->NameStrNotQuoted() == QStringLiteral("ORDERS"))
                return Catalog->Items(i);
        return nullptr;
    }
    // One line per field, with a flag left out when it does not apply. The texts go in through a
    // single arg call, so a percent sign inside a name is not taken for a placeholder.
    QString FieldsText(TvxMetadataObject *AObject)
    {
        QStringList result;
        TvxMetadataFieldsList *fields = AObject->Fields();
        for (int i = 0; i < fields->Count(); ++i) {
            TvxMetadataField *f = fields->Items(i);
            result << QStringLiteral("%1 %2%3%4%5")
                          .arg(f->NameStrNotQuoted(), f->FieldTypeName(),
                               f->Nullable() ? QString() : QStringLiteral(" not null"),
                               f->PrimaryKey() ? QStringLiteral(" pk") : QString(),
                               f->ReadOnly() ? QStringLiteral(" generated") : QString());
        }
        return result.join(QLatin1Char('\n'));
    }
    bool SentContains(const QString &APart) const
    {
        for (const QString &s : Sent)
            if (s.contains(APart, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // Declared before Connection and therefore destroyed after it.
    std::shared_ptr<TMemDatabase> Db;
    std::vector<std::pair<QString, TMemResult>> Rules;
    QStringList Sent;
    TMemConnection Connection;
    TvxBaseMetadataProvider Metadata;
    TvxDB2SyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

TEST_F(DB2Catalog, RecognisesTheServerByItsDummyTable)
{
    // The probe has no rule yet and gets an SQL error, which must come back as scsNotSupport and
    // not as an exception. The second call, with a rule added, shows that the first reply is not
    // remembered.
    EXPECT_EQ(Syntax.IsSupportConnectedServer(&Metadata, &Connection), scsNotSupport);
    Answer(QStringLiteral("select USER as USER_NAME from SYSIBM.SYSDUMMY1"), {QStringLiteral("USER_NAME")},
           {{QStringLiteral("DB2INST1")}});
    EXPECT_EQ(Syntax.IsSupportConnectedServer(&Metadata, &Connection), scsSupport);
}

TEST_F(DB2Catalog, SysibmCatalog)
{
    // This probe succeeding is what keeps the load on the SYSIBM catalog.
    Answer(QStringLiteral("from SYSIBM.SYSTABLES a fetch first row only"), {QStringLiteral("DUMMY_VALUE")}, {{1}});
    AnswerObjects(QStringLiteral("sysibm.systables"));
    // The blanks count: the rule matches by substring, so it has to repeat the spacing of the real
    // query.
    AnswerFields(QStringLiteral("select   colno, name"));
    Context.LoadMetadataObjects(&Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_FALSE(Syntax.UseQsys2());
    EXPECT_FALSE(SentContains(QStringLiteral("from qsys2.systables) as q")));
    TvxMetadataObject *orders = Orders();
    ASSERT_NE(orders, nullptr);
    // Cleared so that the last entry below can only come from loading the fields.
    Sent.clear();
    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, orders);
    ASSERT_FALSE(Sent.isEmpty());
    EXPECT_EQ(Sent.last(), DB2FieldsQuery(QStringLiteral("APP"), QStringLiteral("ORDERS"), false));
    EXPECT_EQ(FieldsText(orders).toStdString(), "ID INTEGER not null pk generated\nNOTE APP\".\"TEXT");
}

// Where SYSIBM.SYSTABLES cannot be read and QSYS2.SYSTABLES can, objects and
// fields come from the QSYS2 views; the choice is made again at every load.
TEST_F(DB2Catalog, Qsys2CatalogWhereSysibmIsNotAccessible)
{
    Answer(QStringLiteral("from QSYS2.SYSTABLES a fetch first row only"), {QStringLiteral("DUMMY_VALUE")}, {{1}});
    // No rows are returned, so the TABLE_TEXT column is all that can be learned from this answer.
    Answer(QStringLiteral("select * from qsys2.systables"), {QStringLiteral("TABLE_TEXT")});
    AnswerObjects(QStringLiteral("qsys2.systables"));
    AnswerFields(QStringLiteral("select  SC.colno, name"));
    Context.LoadMetadataObjects(&Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_TRUE(Syntax.UseQsys2());
    EXPECT_TRUE(SentContains(QStringLiteral("from qsys2.systables) as q")));
    TvxMetadataObject *orders = Orders();
    ASSERT_NE(orders, nullptr);
    Sent.clear();
    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, orders);
    ASSERT_FALSE(Sent.isEmpty());
    EXPECT_EQ(Sent.last(), DB2FieldsQuery(QStringLiteral("APP"), QStringLiteral("ORDERS"), true));
    EXPECT_TRUE(Sent.last().contains(QStringLiteral("from QSYS2.syscolumns SC LEFT OUTER JOIN")));
    EXPECT_EQ(FieldsText(orders).toStdString(), "ID INTEGER not null pk generated\nNOTE APP\".\"TEXT");

    // SYSIBM answers now: the next load goes back to it.
    Answer(QStringLiteral("from SYSIBM.SYSTABLES a fetch first row only"), {QStringLiteral("DUMMY_VALUE")}, {{1}});
    AnswerObjects(QStringLiteral("sysibm.systables"));
    // The old container frees its objects, so the pointer taken above must not be used from here
    // on. The QSYS2 rules are still present: with both catalogs readable, SYSIBM is preferred.
    Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    Context.LoadMetadataObjects(&Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_FALSE(Syntax.UseQsys2());
}

TEST(DB2CatalogText, FieldQueriesKeepNamesInsideTheirLiterals)
{
    const QString sysibm = DB2FieldsQuery(QStringLiteral("APP"), QStringLiteral("O'NEIL"), false);
    EXPECT_TRUE(sysibm.contains(QStringLiteral("where tbcreator='APP' and tbname='O''NEIL' ")));
    EXPECT_TRUE(sysibm.endsWith(QStringLiteral("order by colno FOR FETCH ONLY")));
    // The name occurs twice in the query, and the quote must be doubled in both places.
    EXPECT_EQ(sysibm.count(QStringLiteral("tbname='O''NEIL'")), 2);
    const QString qsys2 = DB2FieldsQuery(QStringLiteral("LIB"), QStringLiteral("T"), true);
    // The QSYS2 form filters the schema by dbname where the SYSIBM form uses tbcreator.
    EXPECT_TRUE(qsys2.contains(QStringLiteral("where dbname='LIB' and tbname='T' ")));
    EXPECT_TRUE(qsys2.contains(QStringLiteral(" AND (TYPESCHEMA IS NULL OR TYPESCHEMA=' ') ")));
    EXPECT_TRUE(qsys2.endsWith(QStringLiteral("order by colno")));
}

} // namespace
