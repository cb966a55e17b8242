// SQLite syntax provider: its answers, detection on a real SQLite file, the
// catalog read through sqlite_master and the table_info and foreign-key
// pragmas (composite keys, keys that name no referenced columns), paging,
// date literals and its word lists.
#include "SQLiteFile.h"
#include "SQLiteTree.h"

#include "common/server_settings.h"
#include "core/vxProviderRegistries.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/sqlite/SQLiteScan.h"
#include "dialects/sqlite/vxSQLiteNodes.h"
#include "dialects/vxStartup.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "platform/Resources.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using namespace sqlite_test;

namespace {

// Stands for a connection that cannot run statements, so that detection can be tried with nothing
// to query through.
class TNoSQLProvider : public TvxBaseMetadataProvider
{
public:
    bool CanExecSQL() const override { return false; }
};

// Joins the syntax-tree fixture to a real SQLite file. Open makes the file and hands its metadata
// provider to the context, and TearDown takes it back; tests that never call Open use the parser
// and the provider without a database.
class SQLiteProvider : public SQLiteTreeTest
{
protected:
    // File is a member of this class and is destroyed before the members of the base fixture, so
    // the context has to let go of File.Metadata first or it would be left with a pointer to a
    // dead object.
    void TearDown() override
    {
        Context->SetMetadataProvider(nullptr);
        SQLiteTreeTest::TearDown();
    }
    void Open(const QStringList &AStatements)
    {
        // A fatal assertion inside Create returns from Create alone. The macro makes Open return
        // too, so the context never gets a provider over a file that was not finished; the tests
        // wrap their call of Open for the same reason.
        ASSERT_NO_FATAL_FAILURE(File.Create(AStatements));
        Context->SetMetadataProvider(&File.Metadata);
    }
    // A null name gives an empty string, so an absent name shows up as a gap in the compared text
    // instead of a crash.
    QString Text(TSQLQualifiedName *AName) { return AName ? AName->SimpleSQL(Fast.get()) : QString(); }
    // Joins the names with commas in list order. That order matters for composite keys, whose
    // columns pair up by position. A null list gives an empty string, as the loop condition tests
    // the pointer first.
    QString Names(TvxMetadataQualifiedNamesList *AList)
    {
        QStringList parts;
        for (int i = 0; AList && i < AList->Count(); ++i)
            parts << Text(AList->Items(i));
        return parts.join(QLatin1Char(','));
    }

    TSQLiteFile File;
};

// A metadata provider that keeps the statements it runs.
class TRecordingProvider : public TvxBaseMetadataProvider
{
public:
    using TvxBaseMetadataProvider::ExecSQLDatasetUR;
    // The text is noted before the statement runs, so one that fails is recorded as well. The
    // catalog test relies on this when it counts the statement for the views, which fails because
    // of the broken view.
    TDataSetPtr ExecSQLDatasetUR(QObject *AConnection, const QString &ASQL, const TParams *AParams) override
    {
        Statements << ASQL;
        return TvxBaseMetadataProvider::ExecSQLDatasetUR(AConnection, ASQL, AParams);
    }
    // The statements that hold the text.
    int Count(const QString &AText) const { return int(Statements.filter(AText).size()); }

    // Grows with each statement until a test clears it; clear it just before the calls whose
    // statements are to be counted.
    QStringList Statements;
};

} // namespace

TEST(SQLiteProviderAnswers, WhatSQLiteSupports)
{
    // Built without a context or a connection: the answers below are fixed properties of the
    // dialect and need no server.
    TvxSQLiteSyntaxProvider p;
    EXPECT_EQ(p.ServerName(), QStringLiteral("SQLite"));
    EXPECT_EQ(p.IdentCaseSens(), icsNonSensitive);
    EXPECT_TRUE(p.IsSupportRightANSIJoin());
    EXPECT_TRUE(p.IsSupportFullANSIJoin());
    EXPECT_TRUE(p.IsSupportNaturalJoin());
    EXPECT_TRUE(p.IsSupportNullOrdering());
    EXPECT_FALSE(p.IsSupportBracketsInUnions());
    EXPECT_FALSE(p.IsSupportSubQueryBracketsInUnions());
    EXPECT_TRUE(p.IsSupportCTE());
    EXPECT_TRUE(p.IsSupportRecursiveCTE());
    EXPECT_TRUE(p.IsSupportSubQueryCTE());
    EXPECT_TRUE(p.IsSupportDatabases());
    EXPECT_FALSE(p.IsSupportSchemas());
    EXPECT_TRUE(p.IsSupportLimitOffset());
    EXPECT_TRUE(p.IsSupportLimitCount());
    EXPECT_TRUE(p.IsUniversalExpressions());
    EXPECT_FALSE(p.CanDetectServerVersion());
    EXPECT_TRUE(p.IsFixedSizeType(QStringLiteral("varchar")));
    EXPECT_EQ(p.GetStringTokenIds(), std::vector<int>({sqkString}));
    // With neither a metadata provider nor a connection the answer is that nothing is known, not
    // that the server is unsupported.
    EXPECT_EQ(p.IsSupportConnectedServer(nullptr, nullptr), scsDontKnow);

    // One list serves all the getters in turn. Each has to replace the content and not append to
    // it: after the seven aggregate names, the star aggregates must leave Count alone in the list.
    QStringList list;
    p.GetPrefixed1ParamAggregateNames(list);
    EXPECT_EQ(list.join(QLatin1Char(',')), QStringLiteral("Avg,Count,Group_Concat,Max,Min,Sum,Total"));
    p.GetStarAggregateNames(list);
    EXPECT_EQ(list, QStringList{QStringLiteral("Count")});
    p.GetComparisonOperators(list);
    EXPECT_EQ(list.join(QLatin1Char(' ')), QStringLiteral("= == <> != > >= < <="));
    p.GetUnionOperatorsList(list);
    EXPECT_EQ(list.join(QLatin1Char(',')), QStringLiteral("Union,Union All,Except,Intersect"));
    p.GetBuiltinFunctionNames(list);
    EXPECT_EQ(list.size(), 37);
    EXPECT_EQ(list.first(), QStringLiteral("Date"));
    EXPECT_EQ(list.last(), QStringLiteral("ZeroBlob"));

    const QStringList keywords = p.GetKeywords();
    // The size and both ends are fixed, so a word added, dropped or moved to an end of the list
    // shows up here.
    EXPECT_EQ(keywords.size(), 106);
    EXPECT_EQ(keywords.first(), QStringLiteral("avg"));
    EXPECT_EQ(keywords.last(), QStringLiteral("oid"));

    // An object the dialect does not know has no form for its properties, and the answer is an
    // empty string.
    QObject other;
    EXPECT_EQ(p.GetEditPropsFormClass(&other), QString());
}

TEST(SQLiteProviderAnswers, IsRegisteredAfterSQL89)
{
    // The registry is read after startup, which registers the dialects.
    StartupSyntaxCore();
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    // -1 means not found. The positions matter because the automatic provider probes the dialects
    // in the order of this list.
    int sql89 = -1, sqlite = -1;
    for (int i = 0; i < registry->Count(); ++i) {
        const QString name = QString::fromLatin1(registry->Items(i)->className());
        if (name == QStringLiteral("TvxSQL89SyntaxProvider"))
            sql89 = i;
        if (name == QStringLiteral("TvxSQLiteSyntaxProvider"))
            sqlite = i;
    }
    ASSERT_GE(sqlite, 0);
    EXPECT_GT(sqlite, sql89);
}

TEST(SQLiteProviderAnswers, FunctionListForCompletion)
{
    // The resource is plain text with four lines to an entry. The first line is the key looked up
    // here and the third the text to insert, where %CURSOR% marks the place of the caret.
    const QString text = QString::fromUtf8(vxplatform::LoadResource(QStringLiteral("FUNCTIONS"),
                                                        QStringLiteral("SQLITESYNTAXPROVIDER_FUNCTIONS")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A line break at the end of the text makes split return one empty string more, which would
    // give 217 lines instead of 54 * 4 = 216.
    if (lines.last().isEmpty())
        lines.removeLast();
    ASSERT_EQ(lines.size(), 54 * 4);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("avg"), QStringLiteral("avg"), QStringLiteral("avg(%CURSOR%)")}));
    const int join = lines.indexOf(QStringLiteral("***inner join"));
    ASSERT_GE(join, 0);
    // An index divisible by 4 shows that the match is the first line of an entry and not some line
    // within one.
    EXPECT_EQ(join % 4, 0);
    EXPECT_EQ(lines[join + 1], QStringLiteral("INNER JOIN"));
    EXPECT_EQ(lines[join + 2], QStringLiteral("INNER JOIN %CURSOR% ON"));
    // A function without arguments has no %CURSOR% between its brackets.
    EXPECT_EQ(lines[lines.indexOf(QStringLiteral("changes")) + 2], QStringLiteral("changes()"));
}

TEST_F(SQLiteProvider, DetectionOnARealFile)
{
    // One table is enough; what counts is that the file is a real database that answers
    // statements.
    ASSERT_NO_FATAL_FAILURE(Open({QStringLiteral("create table t(a)")}));
    EXPECT_EQ(Provider->IsSupportConnectedServer(&File.Metadata, &File.Connection), scsSupport);
    // The connection is the same open one, but this provider refuses to run SQL. The dialect must
    // then say that it does not know, since no statement could tell it what the server is.
    TNoSQLProvider noSQL;
    EXPECT_EQ(Provider->IsSupportConnectedServer(&noSQL, &File.Connection), scsDontKnow);
}

TEST_F(SQLiteProvider, LoadsTablesViewsFieldsAndForeignKeys)
{
    // The key of parent is declared as (b, a), the reverse of its column order, which exposes code
    // that pairs key columns by their place in the table. child refers to "odd name" before that
    // table exists; SQLite accepts this, as it does not look for the referenced table when it
    // creates the referring one.
    ASSERT_NO_FATAL_FAILURE(
        Open({QStringLiteral("create table parent(a integer, b text, c real not null, primary key(b, a))"),
              QStringLiteral("create table child(id integer primary key, pa integer, pb text, x text, "
                             "foreign key(pb, pa) references parent, foreign key(x) references \"odd name\"(k))"),
              QStringLiteral("create table \"odd name\"(k text primary key)"),
              QStringLiteral("create view v as select a from parent")}));
    // Filled in three steps that build on each other: the objects first, then the fields of one of
    // them, then the relations, which are attached to objects already in the container.
    TvxMetadataContainer catalog(nullptr, Ctx());
    Provider->LoadMetadataObjects(Ctx(), &File.Connection, &catalog, nullptr, nullptr);
    // Tables get a suffix and views do not, so a view loaded as a table would change the text.
    // Sorting keeps the order in which the catalog was read out of the comparison.
    QStringList objects;
    for (int i = 0; i < catalog.Count(); ++i)
        objects << catalog.Items(i)->NameStrNotQuoted() +
                       (dynamic_cast<TvxMetadataTable *>(catalog.Items(i)) ? QStringLiteral(":table") : QString());
    objects.sort();
    EXPECT_EQ(objects.join(QLatin1Char(' ')), QStringLiteral("child:table odd name:table parent:table v"));

    // Fields: types, nullability and the key.
    TvxMetadataObject *parent = nullptr;
    // The pointer found here still belongs to the container and is valid as long as catalog is.
    for (int i = 0; i < catalog.Count(); ++i)
        if (catalog.Items(i)->NameStrNotQuoted() == QStringLiteral("parent"))
            parent = catalog.Items(i);
    ASSERT_NE(parent, nullptr);
    // a and b are marked as key but not as "not null": in SQLite a primary key of several columns
    // does not forbid nulls by itself, so nullability has to come from the column and not be
    // derived from the key.
    Provider->LoadFieldsForObjectFromServer(Ctx(), &File.Connection, parent);
    QStringList fields;
    TvxMetadataFieldsList *list = parent->OwnFields();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->Count(); ++i)
        fields << list->Items(i)->NameStr() + QLatin1Char(' ') + list->Items(i)->FieldTypeName() +
                      (list->Items(i)->PrimaryKey() ? QStringLiteral(" key") : QString()) +
                      (list->Items(i)->Nullable() ? QString() : QStringLiteral(" not null"));
    EXPECT_EQ(fields.join(QStringLiteral(", ")), QStringLiteral("a INTEGER key, b TEXT key, c REAL not null"));

    // Foreign keys: the composite key names no columns of parent and pairs
    // with parent's key by position (pb with b, pa with a).
    Provider->LoadMetadataRelations(Ctx(), &File.Connection, &catalog, nullptr, nullptr);
    QStringList relations;
    for (int i = 0; i < catalog.Count(); ++i) {
        // A relation is kept on the table that owns the key, and ChildTable names the table that
        // refers to it. child therefore shows up on the right of the arrows and not as the object
        // holding the relation.
        TvxMetadataRelationsList *rels = catalog.Items(i)->Relations();
        // An object may have no relations list at all, so the pointer is tested before its count.
        for (int j = 0; rels && j < rels->Count(); ++j) {
            TvxMetadataRelation *r = rels->Items(j);
            relations << catalog.Items(i)->NameStrNotQuoted() + QLatin1Char('(') + Names(r->KeyFields()) +
                             QStringLiteral(") <- ") + Text(r->ChildTable()) + QLatin1Char('(') +
                             Names(r->ChildFields()) + QLatin1Char(')');
        }
    }
    relations.sort();
    EXPECT_EQ(relations.join(QStringLiteral("; ")),
              QStringLiteral("odd name(k) <- main.child(x); parent(b,a) <- main.child(pb,pa)"));
}

TEST_F(SQLiteProvider, DatabasesAreTheAttachedOnes)
{
    ASSERT_NO_FATAL_FAILURE(Open({QStringLiteral("create table t(a)")}));
    // The name returned belongs to the caller, hence the unique_ptr.
    std::unique_ptr<TSQLQualifiedName> main(Provider->GetDefaultDatabaseName(Ctx(), &File.Connection));
    EXPECT_EQ(Text(main.get()), QStringLiteral("main"));
    TSQLQualifiedNamesList databases(Ctx());
    Provider->GetDatabasesList(Ctx(), &File.Connection, &databases, nullptr);
    // At least one, as SQLite may list further databases beside the main one; main has to come
    // first.
    ASSERT_GE(databases.Count(), 1);
    EXPECT_EQ(Text(databases.Items(0)), QStringLiteral("main"));
}

TEST_F(SQLiteProvider, QueryLimitsAreRead)
{
    // The two spellings put the numbers in opposite order. After LIMIT with a comma the offset
    // comes first, so "LIMIT 20, 10" and "LIMIT 10 OFFSET 20" both mean offset 20 and count 10.
    struct
    {
        const char *Text;
        const char *Offset;
        const char *Count;
    } cases[] = {
        {"SELECT * FROM t LIMIT 20, 10", "20", "10"},
        {"SELECT * FROM t LIMIT 10 OFFSET 20", "20", "10"},
        {"SELECT * FROM t LIMIT 10", "", "10"},
        {"SELECT * FROM t", "", ""},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        // Both start as "x", so an expected empty string proves that the call wrote it and did not
        // just leave the variable alone.
        QString offset = QStringLiteral("x"), count = QStringLiteral("x");
        // A statement without LIMIT also succeeds, with two empty strings. False is the answer to
        // a null statement, as checked after the loop.
        EXPECT_TRUE(Provider->GetQueryLimits(st.get(), offset, count)) << c.Text;
        EXPECT_EQ(offset, QString::fromLatin1(c.Offset)) << c.Text;
        EXPECT_EQ(count, QString::fromLatin1(c.Count)) << c.Text;
    }
    QString offset, count;
    EXPECT_FALSE(Provider->GetQueryLimits(nullptr, offset, count));
}

TEST_F(SQLiteProvider, TransformQueryLimitsMakesAPagedCopy)
{
    // The statement already has a limit, offset 5 and count 6. The results below show that the new
    // one replaces it, and that the comma form is printed as LIMIT with OFFSET.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t order by a limit 5, 6"));
    ASSERT_TRUE(st);
    // Printed before the first call, to show at the end that the calls worked on copies and left
    // the source statement as it was.
    const QString original = Sql(st.get());
    struct
    {
        const char *Offset;
        const char *Count;
        const char *Result;
    } cases[] = {
        {"20", "10", "SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 20"},
        {"", "10", "SELECT a FROM t ORDER BY a LIMIT 10"},
        {"20", "", "SELECT a FROM t ORDER BY a LIMIT -1 OFFSET 20"}, // no OFFSET without LIMIT
        {" 3 ", " 4", "SELECT a FROM t ORDER BY a LIMIT 4 OFFSET 3"},
    };
    for (const auto &c : cases) {
        // The copy belongs to the caller. Spaces around a value are dropped, so " 3 " and " 4"
        // give LIMIT 4 OFFSET 3.
        std::unique_ptr<TSQLSubSelectStatement> copy(
            Provider->TransformQueryLimits(st.get(), QString::fromLatin1(c.Offset), QString::fromLatin1(c.Count)));
        ASSERT_TRUE(copy);
        EXPECT_EQ(Sql(copy.get()), QString::fromLatin1(c.Result));
    }
    EXPECT_EQ(Sql(st.get()), original); // never changed
    // Values are whole numbers, never text put into the statement.
    for (const char *bad : {"1; drop table t", "(select 1)", "-1", "1.5", "abc"}) {
        // Each bad text is tried as the count and then as the offset. "-1" is refused from the
        // caller although the provider itself writes LIMIT -1 when there is an offset and no
        // count.
        EXPECT_THROW(Provider->TransformQueryLimits(st.get(), QString(), QString::fromLatin1(bad)), EvxSQLError)
            << bad;
        // The count is valid here, so the error can come from the offset alone.
        EXPECT_THROW(Provider->TransformQueryLimits(st.get(), QString::fromLatin1(bad), QStringLiteral("1")),
                     EvxSQLError)
            << bad;
    }
    // A null statement gives a null result and raises no error.
    EXPECT_EQ(Provider->TransformQueryLimits(nullptr, QString(), QStringLiteral("1")), nullptr);
}

TEST_F(SQLiteProvider, DateLiteralsAreSQLiteFunctionCalls)
{
    // A time of exactly midnight is taken as no time, so the value is written with date(). With
    // 13:05 the next check gets datetime() and the seconds are filled in as 00.
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2020, 1, 31), QTime(0, 0))), QStringLiteral("date('2020-01-31')"));
    EXPECT_EQ(Provider->GetDateTimeString(QDateTime(QDate(2020, 1, 31), QTime(13, 5))),
              QStringLiteral("datetime('2020-01-31 13:05:00')"));
    EXPECT_EQ(Provider->GetTimeString(QTime(13, 5, 0)), QStringLiteral("time('13:05:00')"));
    auto date = Expr(QStringLiteral("date('2020-01-31')"));
    // The way back: the string inside the call is returned without its quotes. GetDateTime accepts
    // a date() call too and then returns the date without a time.
    EXPECT_EQ(Provider->GetDate(date.get()), QStringLiteral("2020-01-31"));
    EXPECT_EQ(Provider->GetDateTime(date.get()), QStringLiteral("2020-01-31"));
    // The readers know the function calls and not a CAST, for which they return an empty string
    // although it holds the same date.
    auto cast = Expr(QStringLiteral("CAST('2020-01-31' AS DATE)"));
    EXPECT_EQ(Provider->GetDate(cast.get()), QString());
    auto time = Expr(QStringLiteral("time('13:05:00')"));
    EXPECT_EQ(Provider->GetTime(time.get()), QStringLiteral("13:05:00"));
    // Brackets around the call and the mixed case of its name make no difference to the reader.
    auto dateTime = Expr(QStringLiteral("(DateTime('2020-01-31 13:05:00'))"));
    EXPECT_EQ(Provider->GetDateTime(dateTime.get()), QStringLiteral("2020-01-31 13:05:00"));
}

// The automatic provider probes the registered dialects in their order: the
// test servers' SQLite file is SQLite's.
TEST(SQLiteProviderAnswers, TheAutomaticProviderPicksSQLiteOnTheTestServersFile)
{
    StartupSyntaxCore();
    // The path comes from the settings of the test servers. Without it the test fails with a hint
    // on how to start them; it is not skipped.
    const QString database = vxqbtest::ServerSetting(QStringLiteral("VXQB_SQLITE_DATABASE"));
    ASSERT_FALSE(database.isEmpty()) << "SQLite test server is not running: start it with scripts/test-servers "
                                        "start (no VXQB_SQLITE_DATABASE)";
    vxplatform::TSqlConnection connection;
    connection.SetDriverName(QStringLiteral("QSQLITE"));
    connection.SetDatabaseName(database);
    connection.Open();
    TvxBaseMetadataProvider metadata;
    metadata.SetConnection(&connection);
    TvxAutoSyntaxProvider automatic;
    TvxBaseSQLContext context;
    // The context knows just the automatic provider, which holds the dialect it found behind
    // SyntaxProviderInternal.
    context.SetSyntaxProvider(&automatic);
    context.SetMetadataProvider(&metadata);
    TvxMetadataContainer catalog(nullptr, &context);
    // No call asks for detection by name: loading the objects through the context is what sets it
    // off, so the check for a detected provider has to come after this line.
    context.LoadMetadataObjects(&connection, &catalog, nullptr, nullptr);
    // An assertion and not an expectation, because the lines below use the detected provider.
    ASSERT_TRUE(automatic.IsSyntaxProviderDetected());
    EXPECT_NE(qobject_cast<TvxSQLiteSyntaxProvider *>(automatic.SyntaxProviderInternal()), nullptr)
        << automatic.SyntaxProviderInternal()->ClassName().toStdString();
    EXPECT_GT(catalog.Count(), 0);
    // The context was given the addresses of two locals, so it lets go of them while both still
    // exist.
    context.SetMetadataProvider(nullptr);
    context.SetSyntaxProvider(nullptr);
}

// The catalog read with one statement for the fields of all tables (and one
// for the views) and one for the foreign keys of each database is the one
// the statement of each table gives: main, an attached database whose name
// needs quotes and the temporary one, composite and self-referencing keys,
// keys that name no columns, a virtual table and a view whose table is gone
// (both read one by one).
TEST_F(SQLiteProvider, CatalogReadSetwiseEqualsTheStatementOfEachTable)
{
    // The pieces each hit one case. node refers to itself without naming a column, and "Mixed
    // Case" refers to itself in other letter case, which has to find the same table. A column name
    // holds a quote. Dropping gone after broken was created leaves a view that can no longer be
    // read, and docs is the virtual table.
    ASSERT_NO_FATAL_FAILURE(Open(
        {QStringLiteral("create table parent(a integer, b text, c real not null, primary key(b, a))"),
         QStringLiteral("create table node(id integer primary key, up integer references node, name varchar(40) not "
                        "null, amount numeric(10, 2))"),
         QStringLiteral("create table child(id integer primary key autoincrement, pa integer, pb text, x text, n "
                        "integer, foreign key(pb, pa) references parent, foreign key(x) references \"odd name\"(k), "
                        "foreign key(n) references node(id))"),
         QStringLiteral("create table \"odd name\"(k text primary key, \"it's\" int)"),
         QStringLiteral("create table pair(p1 integer, p2 text, foreign key(p2, p1) references parent(b, a))"),
         QStringLiteral("create table \"Mixed Case\"(id integer primary key, up integer references \"MIXED "
                        "CASE\"(id))"),
         QStringLiteral("create view v as select a, c from parent"),
         QStringLiteral("create table gone(a)"), QStringLiteral("create view broken as select a from gone"),
         QStringLiteral("drop table gone"), QStringLiteral("create virtual table docs using fts5(title, body)")}));
    // Works on the connection of File and not on one of its own, because attached databases and
    // temporary tables belong to the connection that made them.
    TRecordingProvider recording;
    recording.SetConnection(&File.Connection);
    // Puts the file's provider back when the test ends, however it ends. It is declared after
    // recording and so destroyed before it, which means the context never points to a recording
    // provider that is gone.
    struct TRestore {
        TvxBaseSQLContext *Context;
        TvxBaseMetadataProvider *Provider;
        ~TRestore() { Context->SetMetadataProvider(Provider); }
    } restore{Ctx(), &File.Metadata};
    Ctx()->SetMetadataProvider(&recording);
    // Placed beside test.db, so it goes away with the temporary folder. The path enters the
    // statement below as a quoted SQL literal.
    const QString aux = QFileInfo(File.Path()).dir().filePath(QStringLiteral("aux.db"));
    // The order counts: the database has to be attached before tables can be made in "aux 1", and
    // each view or reference comes after the table it uses.
    for (const QString &statement : QStringList{
             QStringLiteral("attach database ") + vxcatalog::SqlLiteral(aux) + QStringLiteral(" as \"aux 1\""),
          QStringLiteral("create table \"aux 1\".a(id integer primary key, up integer references a, code text not "
                         "null unique)"),
          QStringLiteral("create table \"aux 1\".b(x integer, y text, foreign key(x, y) references a(id, code))"),
          QStringLiteral("create temp table tt(id integer primary key, up integer references tt(id), label "
                         "varchar(20))"),
          QStringLiteral("create temp view tv as select label from tt")})
        recording.ExecSQL(&File.Connection, statement, nullptr);

    // Without a database name the provider loads main; the other two are asked for by name.
    // Objects of three databases end up in one container, which is why the relations are later
    // printed with their database.
    auto loadObjects = [&](TvxMetadataContainer &ACatalog) {
        Provider->LoadMetadataObjects(Ctx(), &File.Connection, &ACatalog, nullptr, nullptr);
        for (const QString &name : {QStringLiteral("aux 1"), QStringLiteral("temp")}) {
            std::unique_ptr<TSQLQualifiedName> database(TSQLQualifiedName::Create(Ctx()));
            database->AddName(name, false);
            Provider->LoadMetadataObjects(Ctx(), &File.Connection, &ACatalog, nullptr, database.get());
        }
    };
    // As the provider reads it.
    TvxMetadataContainer setwise(nullptr, Ctx());
    loadObjects(setwise);
    // Forgets the statements that attached the database and loaded the objects, so that the counts
    // below cover fields and foreign keys alone.
    recording.Statements.clear();
    Provider->LoadMetadataFieldsForObjects(Ctx(), &File.Connection, &setwise, nullptr, nullptr);
    Provider->LoadMetadataRelations(Ctx(), &File.Connection, &setwise, nullptr, nullptr);
    // A copy, because the table by table reading below goes through the same recording provider
    // and adds to its list.
    const QStringList statements = recording.Statements;
    // Table by table, with the statement of each.
    TvxMetadataContainer single(nullptr, Ctx());
    loadObjects(single);
    // The qualified name calls the base class version directly, past the override of the SQLite
    // provider, and so gives the reading object by object that the setwise one is compared with.
    Provider->TvxBaseSyntaxProvider::LoadMetadataFieldsForObjects(Ctx(), &File.Connection, &single, nullptr,
                                                                   nullptr);
    // Views are left out, as they have no foreign keys. The tables are gathered before the loop,
    // which then runs over a fixed list while relations are being loaded into the container.
    std::vector<TvxMetadataObject *> tables;
    for (int i = 0; i < single.Count(); ++i)
        if (dynamic_cast<TvxMetadataTable *>(single.Items(i)))
            tables.push_back(single.Items(i));
    for (TvxMetadataObject *table : tables)
        SQLiteLoadTableRelations(Ctx(), &File.Connection, &single, table);
    // The XML of the containers is compared as a whole, so a difference in any field or relation
    // it holds fails here; the checks below show what the shared result is.
    EXPECT_EQ(setwise.XML(), single.XML());

    // Every foreign key is there once.
    auto relationsOf = [&](TvxMetadataContainer &ACatalog) {
        // Sorted but not made unique, so a relation loaded twice would stand twice in the text.
        QStringList relations;
        for (int i = 0; i < ACatalog.Count(); ++i) {
            TvxMetadataRelationsList *rels = ACatalog.Items(i)->Relations();
            for (int j = 0; rels && j < rels->Count(); ++j) {
                TvxMetadataRelation *r = rels->Items(j);
                // The two sides are written differently: the key table by its bare name, the child
                // table as SQL with quotes where needed. That is why one relation reads main.Mixed
                // Case(id) <- main.[Mixed Case](up).
                relations << Text(ACatalog.Items(i)->Database()) + QLatin1Char('.') +
                                 ACatalog.Items(i)->NameStrNotQuoted() + QLatin1Char('(') + Names(r->KeyFields()) +
                                 QStringLiteral(") <- ") + Text(r->ChildTable()) + QLatin1Char('(') +
                                 Names(r->ChildFields()) + QLatin1Char(')');
            }
        }
        relations.sort();
        return relations.join(QStringLiteral("; "));
    };
    EXPECT_EQ(relationsOf(setwise),
              QStringLiteral("[aux 1].a(id) <- [aux 1].a(up); [aux 1].a(id,code) <- [aux 1].b(x,y); "
                             "[temp].tt(id) <- [temp].tt(up); main.Mixed Case(id) <- main.[Mixed Case](up); "
                             "main.node(id) <- main.child(n); main.node(id) <- main.node(up); "
                             "main.odd name(k) <- main.child(x); main.parent(b,a) <- main.child(pb,pa); "
                             "main.parent(b,a) <- main.pair(p2,p1)"));

    // Fields: every user table and view but the virtual table and the
    // broken view; those are read one by one (with v, whose statement is
    // the views' statement that failed).
    for (int i = 0; i < setwise.Count(); ++i) {
        // System objects are passed over, and so is broken, whose fields cannot be read now that
        // its table is gone. For the rest, Loaded tells that the fields were read and the count
        // that there are some.
        TvxMetadataObject *object = setwise.Items(i);
        const QString name = object->NameStrNotQuoted();
        if (object->System() || name == QStringLiteral("broken"))
            continue;
        EXPECT_TRUE(object->OwnFields()->Loaded()) << name.toStdString();
        EXPECT_GT(object->OwnFields()->Count(), 0) << name.toStdString();
    }
    // Names the objects that got a statement of their own. The pattern wants a quoted name inside
    // the call, whereas the setwise statements pass m.name and do not match. The temporary view tv
    // is absent from the set because the statement for the views of its database succeeded.
    QSet<QString> oneByOne;
    const QRegularExpression single1(QStringLiteral("from pragma_table_info\\('([^']*)'"));
    for (const QString &statement : statements)
        if (const QRegularExpressionMatch m = single1.match(statement); m.hasMatch())
            oneByOne.insert(m.captured(1));
    EXPECT_EQ(oneByOne, (QSet<QString>{QStringLiteral("docs"), QStringLiteral("v"), QStringLiteral("broken")}));
    // Tables of three databases and views of two (the attached one has
    // none); the foreign keys of main and the attached database, and those
    // of the only table of temp with the statement of that table.
    EXPECT_EQ(statements.filter(QStringLiteral("join pragma_table_info(m.name")).size(), 5);
    // One statement for main and one for "aux 1", however many tables they hold.
    EXPECT_EQ(statements.filter(QStringLiteral("pragma_foreign_key_list(m.name")).size(), 2);
    EXPECT_EQ(statements.filter(QStringLiteral("pragma_foreign_key_list('")).size(), 1);

    // A filter keeps the foreign keys of the other tables out (parent and
    // pair pass it, in one statement).
    TvxMetadataContainer filtered(nullptr, Ctx());
    loadObjects(filtered);
    TvxMetadataFilter filter;
    // The mask lets parent and pair through and stops child. The relation from child to parent is
    // then missing although parent, the owner of the key, passes: the filter applies to the
    // referring table as well.
    filter.Add()->SetObjectMask(QStringLiteral("p%"));
    recording.Statements.clear();
    Provider->LoadMetadataRelations(Ctx(), &File.Connection, &filtered, &filter, nullptr);
    EXPECT_EQ(relationsOf(filtered), QStringLiteral("main.parent(b,a) <- main.pair(p2,p1)"));
    // One statement serves both tables that pass, and no other database adds a second one, since
    // none of its tables starts with p.
    EXPECT_EQ(recording.Count(QStringLiteral("pragma_foreign_key_list(m.name")), 1);
}
