// MS SQL Server provider: defaults, server versions and their detection, the
// version-dependent answers, row limits (TOP, ROW_NUMBER, OFFSET / FETCH),
// date literals, and the catalog statements answered with canned rows (no
// SQL Server runs here).
#include "MSSQLTree.h"

#include "core/vxQBHelper.h"
#include "core/vxProviderRegistries.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/vxStartup.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataStats.h"
#include "platform/DataSet.h"
#include "platform/Resources.h"

#include <map>

using namespace mssql_test;
using namespace vxplatform;

namespace {

// Adds one helper to the MSSQL tree fixture: it parses a statement, applies row limits at a chosen
// server version and returns the printed SQL, so each test compares plain text.
class MSSQLProviderTest : public MSSQLTreeTest
{
protected:
    // The limited statement's SQL at a version.
    QString Limited(TvxQBServerVersionMSSQL AVersion, const QString &AText, const QString &AOffset,
                    const QString &ACount)
    {
        // The version stays set on the fixture's Provider after the call, so a later check in the
        // same test must pass or set its own.
        Provider->SetServerVersion(AVersion);
        auto st = Parse<TSQLSelectStatement>(AText);
        // A statement that does not parse as a SELECT gives an empty string, which fails the
        // caller's comparison instead of dereferencing null.
        if (!st)
            return QString();
        // The limited statement is a separate object owned here, while the parsed one stays owned
        // by st, which outlives it because it was declared first.
        std::unique_ptr<TSQLSubSelectStatement> result(Provider->TransformQueryLimits(st.get(), AOffset, ACount));
        return Sql(result.get());
    }
};

} // namespace

// Uses a provider of its own instead of the fixture's, so nothing the fixture sets up can hide a
// changed default.
TEST_F(MSSQLProviderTest, FreshProviderDefaults)
{
    TvxMSSQLSyntaxProvider p;
    EXPECT_EQ(p.ServerVersion(), svMSSQLAuto);
    EXPECT_TRUE(p.DetectServerVersion());
    EXPECT_EQ(p.IdentCaseSens(), icsNonSensitive);
    EXPECT_EQ(p.DefaultSchema(), QStringLiteral("dbo"));
    EXPECT_EQ(p.QuoteBegin(), QStringLiteral("["));
    EXPECT_EQ(p.QuoteEnd(), QStringLiteral("]"));
    // TOP 0 makes the server describe the columns without sending a row. {0} takes the field list
    // and {1} the object, which gets the alias a.
    EXPECT_EQ(p.QueryToLoadFieldsTemplate(), QStringLiteral("select top 0 {0} from {1} a"));
    EXPECT_EQ(p.ServerName(), QStringLiteral("MS SQL Server"));
    EXPECT_FALSE(p.DenyIntoClause());
    EXPECT_EQ(p.GetEditPropsFormClass(nullptr), QString());
    QStringList names;
    p.GetBuiltinFunctionNames(names);
    // This size and the keyword count below are exact, so adding or removing a built-in function
    // or a keyword means changing the number here too.
    EXPECT_EQ(names.size(), 160);
    EXPECT_EQ(p.GetKeywords().size(), 237);
}

// Version and detection flag are two views of one state: Auto means "still to detect", and a
// concrete version means detection is off. Each setter has to keep the other in step.
TEST_F(MSSQLProviderTest, VersionAndDetectionGoTogether)
{
    TvxMSSQLSyntaxProvider p;
    // With detection off the provider cannot stay at Auto, so it falls back to a concrete version,
    // 2008.
    p.SetDetectServerVersion(false);
    EXPECT_EQ(p.ServerVersion(), svMSSQL2008);
    p.SetServerVersion(svMSSQLAuto);
    EXPECT_TRUE(p.DetectServerVersion());
    p.SetServerVersion(svMSSQL2012);
    EXPECT_FALSE(p.DetectServerVersion());
    TvxMSSQLSyntaxProvider copy;
    // Assign has to carry both halves of the state; a fresh copy would otherwise still report Auto
    // with detection on.
    copy.Assign(&p);
    EXPECT_EQ(copy.ServerVersion(), svMSSQL2012);
    EXPECT_FALSE(copy.DetectServerVersion());
}

TEST_F(MSSQLProviderTest, AnswersThatFollowTheVersion)
{
    // Each row holds a version and its expected answers. Auto answers like 7 and 2000 on unions
    // and offsets, yet it refuses their star joins and maps to parser 14, the major number that
    // the detection test ties to 2017.
    const struct
    {
        TvxQBServerVersionMSSQL Version;
        int Unions;
        bool Offset, StarJoins;
        int Parser;
    } cases[] = {
        {svMSSQLAuto, 2, false, false, 14}, {svMSSQL7, 2, false, true, 7},     {svMSSQL2000, 2, false, true, 8},
        {svMSSQL2005, 4, true, false, 9},   {svMSSQL2008, 4, true, false, 10}, {svMSSQL2012, 4, true, false, 11},
        {svMSSQL2022, 4, true, false, 16},
    };
    for (const auto &c : cases) {
        Provider->SetServerVersion(c.Version);
        QStringList unions;
        Provider->GetUnionOperatorsList(unions);
        EXPECT_EQ(unions.size(), c.Unions) << c.Version;
        EXPECT_EQ(Provider->IsSupportLimitOffset(), c.Offset) << c.Version;
        // Limiting by count alone holds for each version in the table, as TOP serves them all;
        // only offsets depend on the version.
        EXPECT_TRUE(Provider->IsSupportLimitCount());
        EXPECT_EQ(Provider->IsSupportTransactSQLJoins(), c.StarJoins) << c.Version;
        EXPECT_EQ(TvxMSSQLSyntaxProvider::ParserServerVersion(c.Version), c.Parser);
    }
    // The loop leaves Provider at 2022, so these two type answers are checked at that version
    // only.
    EXPECT_FALSE(Provider->IsFixedSizeType(QStringLiteral("NVarChar")));
    EXPECT_TRUE(Provider->IsFixedSizeType(QStringLiteral("int")));
}

// The query already has TOP 50, and the new count replaces it: the result is TOP 10, neither a
// second TOP nor a wrapped query. An empty offset keeps even 2012 and 2022 on TOP instead of
// OFFSET / FETCH.
TEST_F(MSSQLProviderTest, CountAloneIsTopOnEveryVersion)
{
    for (auto version : {svMSSQLAuto, svMSSQL7, svMSSQL2000, svMSSQL2005, svMSSQL2012, svMSSQL2022})
        EXPECT_EQ(Limited(version, QStringLiteral("select top 50 a from t order by a"), QString(), QStringLiteral("10")),
                  QStringLiteral("SELECT TOP 10 a FROM t ORDER BY a"))
            << version;
}

// Covers the two ways to skip rows and the wrapping of unions. The modern forms are compared as
// whole text, the wrapped ones by the fragments that matter, so their layout may change without
// breaking the test.
TEST_F(MSSQLProviderTest, OffsetFormsPerVersion)
{
    // 2012 on: OFFSET / FETCH, with an ORDER BY where the query has none.
    EXPECT_EQ(Limited(svMSSQL2012, QStringLiteral("select a from t"), QStringLiteral("20"), QStringLiteral("10")),
              QStringLiteral("SELECT a FROM t ORDER BY @@Version OFFSET 20 ROWS FETCH FIRST 10 ROWS ONLY"));
    // With an offset and no count the FETCH part is left out, and the query's own ORDER BY is kept
    // rather than replaced.
    EXPECT_EQ(Limited(svMSSQL2016, QStringLiteral("select a from t order by a desc"), QStringLiteral("5"), QString()),
              QStringLiteral("SELECT a FROM t ORDER BY a DESC OFFSET 5 ROWS"));
    // 2005 and 2008: ROW_NUMBER() in a wrapped query; the row number is no output column.
    const QString rowNumber = Limited(svMSSQL2008, QStringLiteral("select a, b from t order by b"),
                                      QStringLiteral("20"), QStringLiteral("10"));
    // The query's ORDER BY moves into the window, since the numbering must follow the order the
    // rows were asked for in.
    EXPECT_TRUE(rowNumber.contains(QStringLiteral("Row_Number() OVER (ORDER BY b)"))) << rowNumber.toStdString();
    // The bounds are exclusive below and inclusive above: offset 20 and count 10 keep row numbers
    // 21 to 30, so the upper bound is 20 + 10 = 30.
    EXPECT_TRUE(rowNumber.contains(QStringLiteral("RNColumn > 20"))) << rowNumber.toStdString();
    EXPECT_TRUE(rowNumber.contains(QStringLiteral("RNColumn <= 30"))) << rowNumber.toStdString();
    EXPECT_FALSE(rowNumber.contains(QStringLiteral("OFFSET"))) << rowNumber.toStdString();
    // An outer SELECT * would also return RNColumn, so the outer query has to name its columns.
    EXPECT_FALSE(rowNumber.startsWith(QStringLiteral("SELECT *"))) << rowNumber.toStdString();
    // A union is wrapped before the limit.
    const QString unionTop = Limited(svMSSQL2012, QStringLiteral("select a from t union select a from u"),
                                     QString(), QStringLiteral("3"));
    // TOP must stand on the outer query. Put on the first member of the union, it would limit that
    // member's rows only.
    EXPECT_TRUE(unionTop.startsWith(QStringLiteral("SELECT TOP 3 "))) << unionTop.toStdString();
    EXPECT_TRUE(unionTop.contains(QStringLiteral("UNION"))) << unionTop.toStdString();
}

TEST_F(MSSQLProviderTest, OffsetsBefore2005AndBadValuesAreRefused)
{
    // Auto is refused along with 7 and 2000: as long as the version is unknown, the provider does
    // not assume that the server can skip rows.
    for (auto version : {svMSSQLAuto, svMSSQL7, svMSSQL2000})
        EXPECT_THROW(Limited(version, QStringLiteral("select a from t"), QStringLiteral("5"), QStringLiteral("10")),
                     EvxSQLError)
            << version;
    // Limits arrive as text and end up in the statement, so the whole string has to be a
    // non-negative whole number. "1; drop table t" shows that a valid leading digit is not enough,
    // and "1.5" that a fraction is refused too.
    for (const char *bad : {"1; drop table t", "x", "-1", "1.5"}) {
        // Each bad value is tried first as the count and then as the offset, with the other one
        // empty, so the exception can only come from the argument under test.
        EXPECT_THROW(Limited(svMSSQL2012, QStringLiteral("select a from t"), QString(), QString::fromLatin1(bad)),
                     EvxSQLError)
            << bad;
        EXPECT_THROW(Limited(svMSSQL2012, QStringLiteral("select a from t"), QString::fromLatin1(bad), QString()),
                     EvxSQLError)
            << bad;
    }
}

// The reverse of TransformQueryLimits: reads the offset and count that a parsed query already
// carries.
TEST_F(MSSQLProviderTest, QueryLimitsAreReadBack)
{
    // An empty string stands for a limit that is not given. TOP 5 PERCENT reads back as a plain 5,
    // so the caller is not told about the percent. A TOP inside one member of a union does not
    // count as a limit of the whole query.
    const struct
    {
        const char *Text;
        bool Found;
        const char *Offset, *Count;
    } cases[] = {
        {"select top 10 a from t", true, "", "10"},
        {"select top 5 percent a from t", true, "", "5"},
        {"select a from t order by a offset 20 rows fetch next 10 rows only", true, "20", "10"},
        {"select a from t", false, "", ""},
        {"select top 1 a from t union select b from u", false, "", ""},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        // Declared inside the loop, so a value left from an earlier case cannot pass for the
        // result of this one.
        QString offset, count;
        EXPECT_EQ(Provider->GetQueryLimits(st.get(), offset, count), c.Found) << c.Text;
        EXPECT_EQ(offset, QString::fromLatin1(c.Offset)) << c.Text;
        EXPECT_EQ(count, QString::fromLatin1(c.Count)) << c.Text;
    }
}

// A query with INTO or with FOR XML counts as not transformable; the plain SELECT is the control
// that shows the answer is not simply fixed.
TEST_F(MSSQLProviderTest, IntoAndForClauses)
{
    auto into = Parse<TSQLSelectStatement>(QStringLiteral("select a into x from t"));
    EXPECT_TRUE(Provider->IsQueryWithIntoClause(into.get()));
    EXPECT_FALSE(Provider->IsQueryTransformable(into.get()));
    auto forXml = Parse<TSQLSelectStatement>(QStringLiteral("select a from t for xml auto"));
    EXPECT_TRUE(Provider->IsQueryWithForClause(forXml.get()));
    EXPECT_FALSE(Provider->IsQueryTransformable(forXml.get()));
    auto plain = Parse<TSQLSelectStatement>(QStringLiteral("select a from t"));
    EXPECT_FALSE(Provider->IsQueryWithIntoClause(plain.get()));
    EXPECT_TRUE(Provider->IsQueryTransformable(plain.get()));
    // Null is accepted and answered as a query without INTO, so callers need not test for it
    // first.
    EXPECT_FALSE(Provider->IsQueryWithIntoClause(nullptr));
}

// Checks both directions: values printed as CONVERT calls, and literals read back from parsed
// expressions. Reading is more lenient than printing, as it takes other letter case, outer
// brackets and CAST.
TEST_F(MSSQLProviderTest, DateLiterals)
{
    EXPECT_EQ(Provider->GetDateString(QDate(2020, 1, 2)), QStringLiteral("convert(datetime, '2020-01-02', 120)"));
    EXPECT_EQ(Provider->GetTimeString(QTime(13, 5, 9)), QStringLiteral("convert(time, '13:05:09', 108)"));
    // A time of exactly midnight is dropped, so the literal is the same as that of the bare date;
    // 10:30:00 below is kept.
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2020, 1, 2), QTime(0, 0))),
              QStringLiteral("convert(datetime, '2020-01-02', 120)"));
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2020, 1, 2), QTime(10, 30, 0))),
              QStringLiteral("convert(datetime, '2020-01-02 10:30:00', 120)"));
    auto convert = Expr(QStringLiteral("CONVERT(DateTime, '2020-01-02', 120)"));
    EXPECT_EQ(Provider->GetDate(convert.get()), QStringLiteral("2020-01-02"));
    auto time = Expr(QStringLiteral("(convert(time, '10:11:12', 108))"));
    EXPECT_EQ(Provider->GetTime(time.get()), QStringLiteral("10:11:12"));
    auto cast = Expr(QStringLiteral("CAST('2020-01-02' AS Date)"));
    EXPECT_EQ(Provider->GetDate(cast.get()), QStringLiteral("2020-01-02")); // the base's reading
    // The target type decides: a conversion to int is no date, even with style 120 and a string
    // argument, and the answer is an empty string.
    auto other = Expr(QStringLiteral("CONVERT(int, '2020', 120)"));
    EXPECT_EQ(Provider->GetDate(other.get()), QString());
}

// Pins the place of the provider in the registry, directly behind the SQL89 one. Registering
// another provider between the two breaks this test.
TEST(MSSQLRegistry, DetectionOrderPlacesTheDialectAfterSQL89)
{
    // The registry has to be filled before it is read.
    StartupSyntaxCore();
    QStringList names;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i)
        names << QString::fromLatin1(SyntaxProviders()->Items(i)->className());
    const int mssql = names.indexOf(QStringLiteral("TvxMSSQLSyntaxProvider"));
    // indexOf answers -1 for a missing class, so this stops the test with the list of registered
    // names before positions are compared.
    ASSERT_GE(mssql, 0) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(mssql, names.indexOf(QStringLiteral("TvxSQL89SyntaxProvider")) + 1);
}

// The editor's completion list: records of four CR LF lines (key, display name,
// insert template, description). A stray line break anywhere would shift every
// later record, so each record is checked for its shape.
TEST(MSSQLFunctionList, RecordsLoadFromTheResource)
{
    const QString text = QString::fromUtf8(
        LoadResource(QStringLiteral("FUNCTIONS"), QStringLiteral("MSSQLSYNTAXPROVIDER_FUNCTIONS")));
    ASSERT_FALSE(text.isEmpty());
    // The text must end in CR LF, because the split then yields one empty last element, which
    // removeLast drops. Without the final break, that call would drop a real description line.
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    ASSERT_EQ(lines.size() % 4, 0);
    // An exact count: 215 records of four lines make 860 lines. A new completion entry means
    // raising it.
    EXPECT_EQ(lines.size() / 4, 215);

    // Maps each key to the index of its first line, so display name, template and description are
    // found at +1, +2 and +3.
    std::map<QString, int> records;
    for (int i = 0; i < lines.size(); i += 4) {
        const QString &key = lines[i];
        SCOPED_TRACE(key.toStdString());
        // The text was split at CR LF only, so a lone LF would still sit inside a line and shows
        // up here.
        EXPECT_FALSE(key.contains(QLatin1Char('\n')));
        EXPECT_EQ(key, key.toLower());
        EXPECT_FALSE(lines[i + 1].isEmpty());
        EXPECT_FALSE(lines[i + 2].isEmpty());
        // The description holds a backslash followed by the letter n, two characters and not a
        // line break, which keeps it on one line of the record.
        EXPECT_TRUE(lines[i + 3].contains(QStringLiteral("\\n"))); // syntax, then the summary
        // emplace inserts nothing when the key exists and reports false, which is how a duplicate
        // is found.
        EXPECT_TRUE(records.emplace(key, i).second) << "duplicate key";
    }

    struct Known
    {
        const char *key, *display, *insert;
    };
    // A sample of the different shapes of entry: calls with and without arguments, @@ names, a
    // schema-qualified function, and constructs whose key starts with ***. The %CURSOR% mark is
    // optional, as GETDATE() and @@ROWCOUNT show.
    const Known known[] = {
        {"count_big", "COUNT_BIG", "COUNT_BIG(%CURSOR%)"},
        {"approx_percentile_cont", "APPROX_PERCENTILE_CONT",
         "APPROX_PERCENTILE_CONT(%CURSOR%) WITHIN GROUP (ORDER BY )"},
        {"row_number", "ROW_NUMBER", "ROW_NUMBER() OVER (%CURSOR%)"},
        {"datediff", "DATEDIFF", "DATEDIFF(%CURSOR%)"},
        {"cast", "CAST", "CAST(%CURSOR% AS )"},
        {"@@rowcount", "@@ROWCOUNT", "@@ROWCOUNT"},
        {"getdate", "GETDATE", "GETDATE()"},
        {"current_timestamp", "CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"sys.fn_builtin_permissions", "sys.fn_builtin_permissions", "sys.fn_builtin_permissions(%CURSOR%)"},
        {"***try...catch", "BEGIN TRY ... END CATCH", "BEGIN TRY %CURSOR% END TRY BEGIN CATCH END CATCH"},
        {"***inner join", "INNER JOIN", "INNER JOIN %CURSOR% ON"},
    };
    for (const Known &k : known) {
        const auto it = records.find(QString::fromLatin1(k.key));
        // Must be an ASSERT, since the next lines dereference the iterator.
        ASSERT_NE(it, records.end()) << k.key;
        EXPECT_EQ(lines[it->second + 1], QString::fromLatin1(k.display)) << k.key;
        EXPECT_EQ(lines[it->second + 2], QString::fromLatin1(k.insert)) << k.key;
    }
    EXPECT_EQ(lines.first(), QStringLiteral("approx_count_distinct"));
    // The last record's key stands four lines before the end: 860 - 4 = 856.
    EXPECT_EQ(lines[lines.size() - 4], QStringLiteral("***case | end"));
}

// --- catalog statements answered with canned rows -------------------------------------

namespace {

// Builds column definitions from names alone. Each column is declared as a wide string of 50, even
// where the canned rows hold numbers, so tests rely on the names and the row values, not on the
// declared type.
TFieldDefs Columns(const QStringList &ANames)
{
    TFieldDefs defs;
    for (const QString &name : ANames)
        defs.Add(TFieldDef(name, ftWideString, 50));
    return defs;
}

// Runs the provider's catalog code against an in-memory database. A test first registers the
// result of each statement it expects with Answer, then calls the provider and checks what reached
// the catalog. Statements are matched by their exact text, so a changed space or letter in the
// provider's SQL counts as an unknown statement.
class MSSQLCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterCatalogSQLHelpers();
        Db = TMemDatabase::Create(QStringLiteral("mssql-catalog"));
        // The handler captures this and writes to the fixture's members, so it must not be called
        // once the fixture is gone.
        Db->SetHandler([this](const QString &ASQL, const TParams &AParams, TMemResult &AResult) {
            Sent << ASQL;
            // Parameters are logged as Name=value, the form the tests search for in SentParams.
            for (int i = 0; i < AParams.Count(); ++i)
                SentParams << AParams.Items(i).Name() + QLatin1Char('=') + AParams.Items(i).Value().toString();
            auto it = Answers.find(ASQL);
            if (it == Answers.end()) {
                // A statement without an answer comes back as a database error. Tests use this on
                // purpose, removing an answer to make a statement fail.
                AResult.Error = QStringLiteral("no such statement");
                return true;
            }
            AResult = it->second;
            return true;
        });
        // The same name as the one given to Create above.
        Connection.SetDatabaseName(QStringLiteral("mssql-catalog"));
        Connection.Open();
        Metadata.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Metadata);
        // Created last, when the context already has both of its providers.
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    void TearDown() override
    {
        // The catalog was built on Context, so it goes first; the context then lets go of its
        // providers before the members are destroyed.
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    // Registers the result for one exact statement. Without rows it is a successful but empty
    // result, unlike a statement that was never registered, which fails.
    void Answer(const QString &ASQL, const QStringList &AColumns, const QList<QVariantList> &ARows = {})
    {
        TMemResult result;
        result.Defs = Columns(AColumns);
        result.Rows = ARows;
        // Replaces an earlier answer for the same text, which lets a test change the reported
        // version inside a loop.
        Answers[ASQL] = result;
    }
    void AnswerVersion(int AMajor)
    {
        // This text has to equal the provider's version probe character by character. The division
        // moves the top byte down and the mask keeps it: 0x0B000000 / 0x1000000 = 0x0B, major
        // version 11.
        Answer(QStringLiteral("SELECT (@@microsoftversion / 0x1000000) & 0xff AS [VersionMajor]"),
               {QStringLiteral("VersionMajor")}, {{AMajor}});
    }

    std::shared_ptr<TMemDatabase> Db;
    std::map<QString, TMemResult> Answers;
    QStringList Sent, SentParams;
    TMemConnection Connection;
    TvxBaseMetadataProvider Metadata;
    TvxMSSQLSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    // Declared after Context, so it would also be destroyed before it if TearDown had not already
    // reset it.
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

} // namespace

TEST_F(MSSQLCatalogTest, DetectionMapsTheMajorVersion)
{
    // The ends of the range are clamped: major 5 reads as 7, the oldest version, and 17, beyond
    // the last one listed, as 2022.
    const struct
    {
        int Major;
        TvxQBServerVersionMSSQL Version;
    } cases[] = {{5, svMSSQL7}, {8, svMSSQL2000}, {11, svMSSQL2012}, {14, svMSSQL2017}, {16, svMSSQL2022},
                 {17, svMSSQL2022}};
    for (const auto &c : cases) {
        AnswerVersion(c.Major);
        // Each detection fixes the version and switches itself off, so Auto has to be set again
        // before the next case.
        Syntax.SetServerVersion(svMSSQLAuto);
        Syntax.DoDetectServerVersion(&Metadata, &Connection);
        EXPECT_EQ(Syntax.ServerVersion(), c.Version) << c.Major;
        EXPECT_FALSE(Syntax.DetectServerVersion());
    }
    // A failing probe reads as 2017.
    Answers.clear();
    // The cleared answers make the probe fail with an error. Detection must not pass that error on
    // but settle on a version.
    Syntax.SetServerVersion(svMSSQLAuto);
    Syntax.DoDetectServerVersion(&Metadata, &Connection);
    EXPECT_EQ(Syntax.ServerVersion(), svMSSQL2017);
}

TEST_F(MSSQLCatalogTest, FieldsOfAnObjectPerVersion)
{
    AnswerVersion(9);
    std::unique_ptr<TSQLQualifiedName> name(Context.ParseQualifiedName(QStringLiteral("dbo.orders")));
    TvxMetadataObject *orders = Catalog->AddTable(name.get());
    // The first argument picks the catalog views or the older system tables, and the second is put
    // directly before the schema name. With "." alone the database part stays empty, giving
    // .sys.objects.
    const QString since2005 = MSSQLFieldsForObjectSQL(true, QStringLiteral("."));
    EXPECT_TRUE(since2005.contains(QStringLiteral("FROM .sys.objects AS tbl")));
    EXPECT_TRUE(since2005.contains(QStringLiteral("(tbl.name=:ObjectName and sh.name=:ObjectSchema)")));
    const QString before2005 = MSSQLFieldsForObjectSQL(false, QStringLiteral("[shop]."));
    EXPECT_TRUE(before2005.contains(QStringLiteral("FROM [shop].dbo.sysobjects AS tbl")));
    EXPECT_TRUE(before2005.contains(QStringLiteral("ORDER BY CAST(clmns.colid AS int) ASC")));
    const QStringList columns = {QStringLiteral("Name"),       QStringLiteral("InPrimaryKey"),
                                 QStringLiteral("IsForeignKey"), QStringLiteral("DataType"),
                                 QStringLiteral("SystemType"), QStringLiteral("Length"),
                                 QStringLiteral("NumericPrecision"), QStringLiteral("NumericScale"),
                                 QStringLiteral("Nullable"),   QStringLiteral("Computed"),
                                 QStringLiteral("Description")};
    // The values follow the order of the column names above, so id is a primary key that is not
    // nullable, and note is a nullable nvarchar of length 50 with a description.
    Answer(since2005, columns,
           {{QStringLiteral("id"), 1, 0, QStringLiteral("int"), QStringLiteral("int"), 4, 10, 0, 0, 0, QVariant()},
            {QStringLiteral("note"), 0, 0, QStringLiteral("nvarchar"), QStringLiteral("nvarchar"), 50, 0, 0, 1, 0,
             QStringLiteral("free text")}});
    // Fixing the version at 2005 makes the provider send the since2005 text. Any other form would
    // find no answer and load no fields.
    Syntax.SetServerVersion(svMSSQL2005);
    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, orders);
    // Stops the test before the indexed reads below if the fields did not load.
    ASSERT_EQ(orders->Fields()->Count(), 2);
    EXPECT_TRUE(orders->Fields()->Items(0)->PrimaryKey());
    EXPECT_FALSE(orders->Fields()->Items(0)->Nullable());
    EXPECT_TRUE(orders->Fields()->Items(1)->Nullable());
    EXPECT_EQ(orders->Fields()->Items(1)->Size(), 50);
    // The object and schema names travel as parameters matching :ObjectName and :ObjectSchema, not
    // as part of the statement text.
    EXPECT_TRUE(SentParams.contains(QStringLiteral("ObjectName=orders")));
    EXPECT_TRUE(SentParams.contains(QStringLiteral("ObjectSchema=dbo")));
}

TEST_F(MSSQLCatalogTest, CustomAggregatesOfADatabase)
{
    AnswerVersion(13);
    // The name holds a space, so it needs brackets here and in the statement's prefix, but it
    // appears without them in the result.
    std::unique_ptr<TSQLQualifiedName> shop(Context.ParseQualifiedName(QStringLiteral("[my shop]")));
    const QString statement = MSSQLCustomAggregatesSQL(QStringLiteral("[my shop]."));
    EXPECT_TRUE(statement.contains(QStringLiteral("FROM [my shop].sys.objects o")));
    EXPECT_TRUE(statement.contains(QStringLiteral("o.type = 'AF'")));
    // The same aggregate is returned twice on purpose: the list must end up with a single entry.
    Answer(statement, {QStringLiteral("SCHEMA_NAME"), QStringLiteral("OBJECT_NAME")},
           {{QStringLiteral("dbo"), QStringLiteral("Concat Agg")}, {QStringLiteral("dbo"), QStringLiteral("Concat Agg")}});
    Syntax.LoadMetadataCustomAggregateNames(&Context, &Connection, Catalog.get(), shop.get());
    ASSERT_EQ(Catalog->CustomAggregateFunctions()->Count(), 1);
    // The row supplies only schema and name; the database part, my shop, comes from the name
    // passed to the load call.
    EXPECT_EQ(Catalog->CustomAggregateFunctions()->Items(0)->QualifiedNameWithoutQuotes(),
              QStringLiteral("my shop.dbo.Concat Agg"));
    // A failing statement is swallowed; the list keeps what it had.
    Answers.erase(statement);
    EXPECT_NO_THROW(Syntax.LoadMetadataCustomAggregateNames(&Context, &Connection, Catalog.get(), shop.get()));
    EXPECT_EQ(Catalog->CustomAggregateFunctions()->Count(), 1);
}

TEST_F(MSSQLCatalogTest, DefaultSchemasEndWithDbo)
{
    // Only the version probe is answered, so any other statement sent while the schemas are
    // collected fails, and dbo must still be in the list.
    AnswerVersion(15);
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
    Syntax.GetDefaultSchemaNames(&Context, &Connection, schemas.get());
    ASSERT_GE(schemas->Count(), 1);
    // Counted without regard to case, so a second dbo spelled differently would be noticed as well
    // as a missing one.
    int dbo = 0;
    for (int i = 0; i < schemas->Count(); ++i)
        if (schemas->Items(i)->Token().compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
            ++dbo;
    EXPECT_EQ(dbo, 1);
}
