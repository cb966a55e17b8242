// Values that try to leave their literal, typed into a criteria cell of the
// query builder and into a criteria item, find exactly the rows that hold
// them on every live test server: SQLite, PostgreSQL (also with
// standard_conforming_strings off), MariaDB with the MySQL dialect and with
// the generic one (also with NO_BACKSLASH_ESCAPES) and Firebird. The rows
// are written with bound parameters, so they hold the values whatever the
// literals say. A value read back from the SQL into a criteria item shows as
// typed. A server that did not start fails here with its name.

#include <QRegularExpression>

#include <functional>

#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "model/vxSubQuery.h"
#include "model/vxSelectList.h"
#include "model/vxUnionSubQuery.h"
#include "transformer/vxCriteriaItems.h"
#include "transformer_fixture.h"

using namespace providerstest;
using namespace transformertest;
using vxplatform::TParams;
using vxplatform::TSqlConnection;
using vxplatform::TSqlQuery;

namespace {

const QString kLong = QStringLiteral("ab\\'").repeated(2500); // 10,000 characters
const QString kRightToLeft = QString::fromUtf8("\u202B\u05E9\u05DC\u05D5\u05DD' OR '\u05D0'='\u05D0\u202C\u200F");

// The rows: the hostile values, and what a value would become were its
// backslashes or quotes read the wrong way.
const QStringList kRows = {
    QStringLiteral("\\' OR 1=1 -- "), QStringLiteral("\\"), QStringLiteral("a\\'b"),
    QStringLiteral("'; DROP TABLE x; --"), QStringLiteral("%_"), kLong, kRightToLeft,
    QStringLiteral("; DROP TABLE x; --"), QStringLiteral("'"), QStringLiteral("a'b"), QStringLiteral("ab"),
    QStringLiteral("plain"), QStringLiteral("back\\slash"), QStringLiteral("50\\'%_"),
};

const QStringList kHostile = {
    QStringLiteral("\\' OR 1=1 -- "), QStringLiteral("\\"), QStringLiteral("a\\'b"),
    QStringLiteral("'; DROP TABLE x; --"), QStringLiteral("%_"), kLong, kRightToLeft, QStringLiteral("back\\slash"),
};

// The numbers (1-based) of the rows whose value APredicate takes.
QStringList RowsWhere(const std::function<bool(const QString &)> &APredicate)
{
    QStringList numbers;
    for (int i = 0; i < kRows.size(); ++i)
        if (APredicate(kRows[i]))
            numbers << QString::number(i + 1);
    return numbers;
}

QStringList RowsHolding(const QString &AValue)
{
    return RowsWhere([&](const QString &s) { return s == AValue; });
}

// One server: a connection, a table of the rows, a builder over it in the
// given dialect, a transformer and a criteria core bound to the builder.
class TRun
{
public:
    TRun(const TServer &AServer, TvxBaseSyntaxProvider *ASyntax) : fServer(AServer)
    {
        SetUpQt(AServer, fConnection);
        fConnection.Open();
        fFirebird = QLatin1String(AServer.Prefix) == QLatin1String("FB");
        fTable = fFirebird ? QStringLiteral("HOSTILE_VALUES") : QStringLiteral("hostile_values");
        const QString n = fFirebird ? QStringLiteral("N") : QStringLiteral("n");
        const QString s = fFirebird ? QStringLiteral("S") : QStringLiteral("s");
        // A temporary table where the server has one; Firebird's is made and
        // dropped here (its blob holds the 10,000 characters in UTF-8).
        if (fFirebird) {
            DropFirebirdTable();
            Exec(QStringLiteral("create table HOSTILE_VALUES (N integer, S blob sub_type text character set utf8)"));
        } else if (QLatin1String(AServer.Prefix) == QLatin1String("MYSQL")) {
            Exec(QStringLiteral("create temporary table hostile_values (n integer, s varchar(12000)) "
                                "character set utf8mb4 collate utf8mb4_bin"));
        } else {
            Exec(QStringLiteral("create temporary table hostile_values (n integer, s varchar(12000))"));
        }
        for (int i = 0; i < kRows.size(); ++i) {
            TSqlQuery insert;
            insert.SetConnection(&fConnection);
            insert.SetCommandText(QStringLiteral("insert into %1 (%2, %3) values (:n, :s)").arg(fTable, n, s));
            insert.Params().ParamByName(QStringLiteral("n")).SetValue(i + 1);
            insert.Params().ParamByName(QStringLiteral("s")).SetValue(kRows[i]);
            insert.ExecSQL();
        }
        fProvider.SetConnection(&fConnection);
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(ASyntax);
        Builder->SetMetadataProvider(&fProvider);
        TvxMetadataTable *table = Builder->MetadataContainer()->AddTable(fTable);
        table->Fields()->AddField(n)->SetFieldType(vxplatform::ftInteger);
        table->Fields()->AddField(s)->SetFieldType(vxplatform::ftString);
        Builder->SetSQL(QStringLiteral("SELECT %1.%2, %1.%3 FROM %1").arg(fTable, n, s));
        Transformer = std::make_unique<TvxQueryTransformer>();
        Transformer->SetQueryBuilder(Builder.get());
        Transformer->OrderBy(Transformer->Columns()->GetItem(0), true);
        Criteria = std::make_unique<TvxCriteriaBuilderCore>();
        Criteria->SetQueryTransformer(Transformer.get());
    }
    ~TRun()
    {
        Criteria.reset();
        Transformer.reset();
        Builder.reset();
        fProvider.SetConnection(nullptr);
        if (fFirebird)
            DropFirebirdTable();
    }

    void Exec(const QString &ASql)
    {
        TSqlQuery query;
        query.SetConnection(&fConnection);
        query.ExecuteStatement(ASql, TParams());
    }
    // The first column of every row of ASql, the row numbers in order.
    QStringList Numbers(const QString &ASql, bool AMayFail = false)
    {
        TSqlQuery query;
        query.SetConnection(&fConnection);
        query.SetCommandText(ASql);
        try {
            query.Open();
        } catch (const vxplatform::Exception &e) {
            if (!AMayFail)
                ADD_FAILURE() << ASql.left(300).toStdString() << ": " << e.Message().toStdString();
            return {QStringLiteral("<error>")};
        }
        QStringList numbers;
        for (; !query.Eof(); query.Next())
            numbers << query.Fields()[0].AsString();
        std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        return numbers;
    }

    // The builder's query with AText typed into the text column's first
    // criteria cell; the rows it finds. The cell is emptied again.
    QStringList Cell(const QString &AText, QString *ACondition = nullptr)
    {
        TvxSelectItem *row = Builder->Query()->FirstSelect()->SelectList()->Items(1);
        row->SetConditionString(0, AText);
        const QString sql = Builder->SQL();
        if (ACondition)
            *ACondition = row->GetConditionString(0);
        row->SetConditionString(0, QString());
        return Numbers(sql, ACondition != nullptr);
    }

    // An "is equal to" item on the text column with AValue typed in; the
    // rows the transformer's query finds. The item stays.
    QStringList Item(const QString &AValue, TvxConditionOperator AOperator = coIsEqualTo)
    {
        Criteria->Root()->ClearItems();
        TvxConditionItem *item =
            Criteria->Root()->AddColumnCondition(Transformer->Columns()->GetItem(1)->ResultName(), vxplatform::ftString);
        item->SetConditionOperator(AOperator);
        item->Value1()->SetValue(AValue);
        return Numbers(Transformer->Sql());
    }

    TSqlConnection &Connection() { return fConnection; }
    const QString &Table() const { return fTable; }
    TvxBaseMetadataProvider *Metadata() { return &fProvider; }

    std::unique_ptr<TvxQueryBuilderCore> Builder;
    std::unique_ptr<TvxQueryTransformer> Transformer;
    std::unique_ptr<TvxCriteriaBuilderCore> Criteria;

private:
    void DropFirebirdTable()
    {
        try {
            Exec(QStringLiteral("drop table HOSTILE_VALUES"));
        } catch (const vxplatform::Exception &) {
            // not there
        }
    }

    const TServer &fServer;
    TSqlConnection fConnection;
    TvxFireDACMetadataProvider fProvider;
    bool fFirebird = false;
    QString fTable;
};

// Every hostile value in a cell and in an item finds exactly its own row.
void CheckHostileValues(TRun &ARun)
{
    for (const QString &value : kHostile) {
        SCOPED_TRACE(value.left(40).toStdString());
        EXPECT_EQ(ARun.Item(value), RowsHolding(value));
        // A cell reads "%" as a pattern and drops a lone leading quote; the
        // value typed as the server's literal is that value.
        EXPECT_EQ(ARun.Cell(QStringLiteral("= ") + ARun.Builder->SyntaxProvider()->QuoteStringValue(value)),
                  RowsHolding(value));
        if (value.contains(QLatin1Char('%'))) {
            // PostgreSQL's grammar reads "%" as a prefix operator: the cell
            // holds that expression, which the server refuses; elsewhere it
            // is a LIKE pattern.
            QString condition;
            const QStringList rows = ARun.Cell(value, &condition);
            if (qobject_cast<TvxPGSQLSyntaxProvider *>(ARun.Builder->SyntaxProvider()))
                EXPECT_EQ(condition, QStringLiteral("= %_"));
            else
                EXPECT_EQ(rows, RowsWhere([](const QString &s) { return !s.isEmpty(); })) << condition.toStdString();
        }
        else if (value.startsWith(QLatin1Char('\'')))
            EXPECT_EQ(ARun.Cell(value), RowsHolding(value.mid(1)));
        else
            EXPECT_EQ(ARun.Cell(value), RowsHolding(value));
    }
    // Nothing the values name was run.
    EXPECT_EQ(ARun.Numbers(QStringLiteral("select count(*) from ") + ARun.Table()),
              QStringList{QString::number(kRows.size())});
}

} // namespace

TEST(HostileValuesLive, FindExactlyTheirRowsOnEveryServer)
{
    TvxSQLiteSyntaxProvider sqlite;
    TvxPGSQLSyntaxProvider postgres;
    TvxMYSQLSyntaxProvider mysql;
    TvxUniversalSyntaxProvider generic;
    generic.SetAutoDetectServer(false);
    generic.SetPreferredServer(ustMySQL);
    generic.SetUsedServer(ustMySQL);
    TvxFirebirdSyntaxProvider firebird;
    const struct
    {
        const TServer *Server;
        TvxBaseSyntaxProvider *Syntax;
    } runs[] = {{&kSQLite, &sqlite}, {&kPostgreSQL, &postgres}, {&kMariaDB, &mysql},
                {&kMariaDB, &generic}, {&kFirebird, &firebird}};
    for (const auto &r : runs) {
        SCOPED_TRACE(std::string(r.Server->Name) + " " + r.Syntax->metaObject()->className());
        ASSERT_NO_FATAL_FAILURE(RequireServer(*r.Server));
        TRun run(*r.Server, r.Syntax);
        CheckHostileValues(run);
    }
}

// A NUL ends a text for the SQL reader and the client libraries: a value
// holding one fits no literal, so a criteria item leaves it out of the
// filter (it used to fail with an internal error), and a cell's statement
// holding its literal is refused whole by the data layer before anything
// runs (SQLite and Firebird), never cut short at the NUL into another
// statement.
TEST(HostileValuesLive, AValueWithANulIsRefusedWhole)
{
    TvxSQLiteSyntaxProvider sqlite;
    TvxFirebirdSyntaxProvider firebird;
    const struct
    {
        const TServer *Server;
        TvxBaseSyntaxProvider *Syntax;
    } runs[] = {{&kSQLite, &sqlite}, {&kFirebird, &firebird}};
    const QString value = QStringLiteral("plain") + QChar(u'\0') + QStringLiteral("' OR 1=1 -- ");
    for (const auto &r : runs) {
        SCOPED_TRACE(r.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*r.Server));
        TRun run(*r.Server, r.Syntax);
        const QString literal = r.Syntax->QuoteStringValue(value);
        EXPECT_TRUE(literal.contains(QChar(u'\0'))) << "the literal keeps the whole value";
        run.Criteria->Root()->ClearItems();
        TvxConditionItem *item = run.Criteria->Root()->AddColumnCondition(
            run.Transformer->Columns()->GetItem(1)->ResultName(), vxplatform::ftString);
        item->Value1()->SetValue(value);
        // As any value that fits no literal of its column: refused, and the
        // item is left out of the filter.
        EXPECT_FALSE(TvxConditionItem::IsValidValue(kotString, value));
        EXPECT_EQ(run.Transformer->Sql().indexOf(QStringLiteral("plain")), -1) << run.Transformer->Sql().toStdString();
        run.Criteria->Root()->ClearItems();
        QString condition;
        EXPECT_EQ(run.Cell(QStringLiteral("= ") + literal, &condition), QStringList{QStringLiteral("<error>")})
            << condition.toStdString();
        EXPECT_EQ(run.Numbers(QStringLiteral("select count(*) from ") + run.Table()),
                  QStringList{QString::number(kRows.size())});
    }
}

// The session's own string rules, read from the server, decide the
// literals: MariaDB with NO_BACKSLASH_ESCAPES (the MySQL dialect and the
// generic one), PostgreSQL with standard_conforming_strings off.
TEST(HostileValuesLive, TheSessionsStringRulesDecideTheLiterals)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kMariaDB));
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    TvxMYSQLSyntaxProvider mysql;
    TvxUniversalSyntaxProvider generic;
    generic.SetAutoDetectServer(false);
    generic.SetPreferredServer(ustMySQL);
    generic.SetUsedServer(ustMySQL);
    for (TvxBaseSyntaxProvider *syntax : std::initializer_list<TvxBaseSyntaxProvider *>{&mysql, &generic}) {
        SCOPED_TRACE(syntax->metaObject()->className());
        TRun run(kMariaDB, syntax);
        run.Exec(QStringLiteral("set session sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
        if (syntax == &mysql) {
            mysql.SetDetectServerVersion(true);
            mysql.DoDetectServerVersion(run.Metadata(), &run.Connection());
        } else {
            generic.DetectStringRules(run.Builder->SQLContext(), &run.Connection());
        }
        EXPECT_FALSE(syntax->IsBackslashEscapeInStrings());
        EXPECT_EQ(syntax->QuoteStringValue(QStringLiteral("a\\'b")), QStringLiteral("'a\\''b'"));
        CheckHostileValues(run);
    }

    TvxPGSQLSyntaxProvider postgres;
    TRun run(kPostgreSQL, &postgres);
    run.Exec(QStringLiteral("set standard_conforming_strings = off"));
    run.Exec(QStringLiteral("set escape_string_warning = off"));
    EXPECT_FALSE(postgres.IsBackslashEscapeInStrings());
    postgres.DetectStringRules(run.Builder->SQLContext(), &run.Connection());
    EXPECT_TRUE(postgres.IsBackslashEscapeInStrings());
    EXPECT_EQ(postgres.QuoteStringValue(QStringLiteral("a\\'b")), QStringLiteral("'a\\\\''b'"));
    CheckHostileValues(run);
}

// A value typed into a criteria item with a backslash, a quote and a "%"
// goes into the SQL and comes back into a new criteria tree unchanged (the
// dialect's escaping undone), and the query finds the row holding exactly
// that value.
TEST(HostileValuesLive, ValuesRoundTripThroughTheSqlOnMariaDB)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kMariaDB));
    TvxMYSQLSyntaxProvider mysql;
    TRun run(kMariaDB, &mysql);
    ASSERT_TRUE(mysql.IsBackslashEscapeInStrings());
    const struct
    {
        QString Value;
        TvxConditionOperator Operator;
        QStringList Rows;
    } cases[] = {
        {QStringLiteral("back\\slash"), coIsEqualTo, RowsHolding(QStringLiteral("back\\slash"))},
        {QStringLiteral("50\\'%_"), coIsEqualTo, RowsHolding(QStringLiteral("50\\'%_"))},
        {QStringLiteral("a\\'b"), coIsEqualTo, RowsHolding(QStringLiteral("a\\'b"))},
        {QStringLiteral("\\"), coIsEqualTo, RowsHolding(QStringLiteral("\\"))},
        {QStringLiteral("\\' OR 1=1 -- "), coIsEqualTo, RowsHolding(QStringLiteral("\\' OR 1=1 -- "))},
        {QStringLiteral("%_"), coIsEqualTo, RowsHolding(QStringLiteral("%_"))},
        {QStringLiteral("%_"), coIsNotEqualTo, RowsWhere([](const QString &s) { return s != QStringLiteral("%_"); })},
        {QStringLiteral("'; DROP"), coStartsWith,
         RowsWhere([](const QString &s) { return s.startsWith(QStringLiteral("'; DROP")); })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        EXPECT_EQ(run.Item(c.Value, c.Operator), c.Rows);
        // A new tree read from the transformer's filters shows what was typed.
        TvxCriteriaBuilderCore again;
        again.SetQueryTransformer(run.Transformer.get());
        ASSERT_EQ(again.Root()->Items()->Count(), 1);
        auto *item = qobject_cast<TvxConditionItem *>(again.Root()->Items()->GetItem(0));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ConditionOperator(), c.Operator);
        EXPECT_EQ(item->Value1()->Value(), c.Value);
        again.SetQueryTransformer(nullptr);
    }
}
