// The Informix provider: its answers, versions, paging, and its catalog
// reading on a server whose statements are recorded and answered with
// canned rows (no Informix server runs here): detection of the version and
// of the quoting, and the columns of one object from SYSCOLUMNS.
#include "InformixTree.h"
#include "core/vxProviderRegistries.h"
#include "dialects/informix/INFORMIXNodes.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/vxStartup.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/DataSet.h"
#include "platform/Exception.h"

using namespace informix_test;
using namespace vxplatform;

namespace {

// --- answers ------------------------------------------------------------------------

TEST_F(InformixTreeTest, Answers)
{
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("Informix"));
    EXPECT_EQ(Provider->GetDatabaseNameSeparator(), QStringLiteral(":"));
    EXPECT_TRUE(Provider->IsSupportDatabases());
    EXPECT_TRUE(Provider->IsSupportSchemas());
    EXPECT_TRUE(Provider->IsSupportLimitOffset());
    EXPECT_TRUE(Provider->IsSupportLimitCount());
    EXPECT_TRUE(Provider->CanDetectServerVersion());
    EXPECT_EQ(Provider->IdentCaseSens(), icsNonSensitive);
    // The mixed case shows that type names are compared without regard to case, and the long and
    // short forms need separate entries. The types in this group are those whose length matters.
    for (const char *type : {"char", "CHARACTER", "nchar", "national char", "National Character", "nvarchar",
                             "varchar", "char varying", "character varying"})
        EXPECT_FALSE(Provider->IsFixedSizeType(QString::fromLatin1(type))) << type;
    // lvarchar is in this group in spite of its name, so a test for names that merely contain
    // "varchar" would give the wrong answer.
    for (const char *type : {"integer", "decimal", "lvarchar", "datetime"})
        EXPECT_TRUE(Provider->IsFixedSizeType(QString::fromLatin1(type))) << type;
    QStringList names;
    Provider->GetStarAggregateNames(names);
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Count"));
    // The same list is passed to each call on purpose: it still holds Count from the call before,
    // so finding it empty shows that the method clears what it is given.
    Provider->Get1ParamAggregateNames(names);
    EXPECT_TRUE(names.isEmpty());
    Provider->GetPrefixed1ParamAggregateNames(names);
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Avg,Count,Max,Min,Sum,Range,StdEv,Variance"));
    // The dialect extends the base list instead of replacing it. The count is taken relative to
    // the base, so a function added there does not break this test, while one added to the dialect
    // must change the 93.
    QStringList base;
    TvxBaseSyntaxProvider().GetBuiltinFunctionNames(base);
    Provider->GetBuiltinFunctionNames(names);
    EXPECT_EQ(names.size(), base.size() + 93);
    EXPECT_EQ(names.last(), QStringLiteral("Ifx_Allow_NewLine"));
    // The dialect has no properties form of its own and gives the same answer as the base
    // provider.
    EXPECT_EQ(Provider->GetEditPropsFormClass(nullptr), TvxBaseSyntaxProvider().GetEditPropsFormClass(nullptr));
}

TEST_F(InformixTreeTest, VersionsAndAssign)
{
    EXPECT_EQ(Provider->ServerVersion(), svInformixDS11);
    EXPECT_TRUE(Provider->SupportQuotedIdentifiers());
    // The scanner is declared before the parser that is built on it, so it is destroyed after it.
    std::unique_ptr<TvxBaseScanner> scanner = Provider->CreateScanner();
    std::unique_ptr<TvxBaseParser> parser = Provider->CreateParser(scanner.get(), Ctx());
    EXPECT_EQ(parser->ServerVersion, 11);
    EXPECT_TRUE(Provider->IsSupportDerivedTables());
    Provider->SetServerVersion(svInformixDS10);
    // A parser that already exists gets a changed version through SetParserParams, so this call
    // comes before its version is read again.
    Provider->SetParserParams(parser.get());
    EXPECT_EQ(parser->ServerVersion, 10);
    EXPECT_FALSE(Provider->IsSupportDerivedTables());
    EXPECT_FALSE(Provider->IsSupportSubQueryDerivedTables());
    // Numbers above the known range fall back to the newest version, so 12 and 14 both give
    // svInformixDS11. At the lower end 7 gives svInformixDS8.
    EXPECT_EQ(TvxInformixSyntaxProvider::VersionOfNumber(12), svInformixDS11);
    EXPECT_EQ(TvxInformixSyntaxProvider::VersionOfNumber(14), svInformixDS11);
    EXPECT_EQ(TvxInformixSyntaxProvider::VersionOfNumber(9), svInformixDS9);
    EXPECT_EQ(TvxInformixSyntaxProvider::VersionOfNumber(7), svInformixDS8);
    // Both published properties go with Assign.
    TvxInformixSyntaxProvider other;
    // The values go in through the Qt property system, so this also depends on the two properties
    // being published under exactly these names.
    other.setProperty("ServerVersion", int(svInformixDS9));
    other.setProperty("SupportQuotedIdentifiers", false);
    Provider->Assign(&other);
    EXPECT_EQ(Provider->ServerVersion(), svInformixDS9);
    EXPECT_FALSE(Provider->SupportQuotedIdentifiers());
    // The quoting setting travels the same way as the version and reaches the parser as
    // DoubleQuotedIdentifiers.
    Provider->SetParserParams(parser.get());
    EXPECT_FALSE(parser->DoubleQuotedIdentifiers);
}

TEST(InformixRegistry, ComesAfterFirebirdAndBeforeSybase)
{
    // The registry has to be filled before it is read. The order of the providers in it is what
    // this test fixes, by position next to each other and not by absolute index.
    StartupSyntaxCore();
    QStringList names;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i)
        names << QString::fromLatin1(SyntaxProviders()->Items(i)->className());
    const int informix = static_cast<int>(names.indexOf(QStringLiteral("TvxInformixSyntaxProvider")));
    // indexOf gives -1 for a missing name, and the neighbours' positions are computed from this
    // value, so the test stops here if the provider is absent.
    ASSERT_GE(informix, 0);
    EXPECT_EQ(names.indexOf(QStringLiteral("TvxFirebirdSyntaxProvider")), informix - 1);
    EXPECT_EQ(names.indexOf(QStringLiteral("TvxSybaseSyntaxProvider")), informix + 1);
}

// --- paging -------------------------------------------------------------------------

class InformixPaging : public InformixTreeTest
{
protected:
    // Parses, sets the page and prints the result. A text that does not parse comes back as a
    // fixed string, so the caller's comparison fails with a readable value.
    QString Transformed(const char *AText, const char *AOffset, const char *ACount)
    {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(AText));
        if (!st)
            return QStringLiteral("(no parse)");
        std::unique_ptr<TSQLSubSelectStatement> result(
            Provider->TransformQueryLimits(st.get(), QString::fromLatin1(AOffset), QString::fromLatin1(ACount)));
        return Sql(result.get());
    }
    bool Limits(const char *AText, QString &AOffset, QString &ACount)
    {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(AText));
        EXPECT_TRUE(st) << AText;
        // EXPECT_TRUE does not stop the function, so the null check is needed again here before
        // the statement is used. An ASSERT is not possible in a function that returns bool.
        return st && Provider->GetQueryLimits(st.get(), AOffset, ACount);
    }
};

TEST_F(InformixPaging, QueryLimitsTellSkipAndFirst)
{
    // Both strings are reused from call to call, so the later checks for emptiness also show that
    // old values are cleared: the offset "5" of the first call must be gone after the MIDDLE
    // query.
    QString offset, count;
    EXPECT_TRUE(Limits("select skip 5 first 10 a from t", offset, count));
    EXPECT_EQ(offset, QStringLiteral("5"));
    EXPECT_EQ(count, QStringLiteral("10"));
    // A MIDDLE count comes without its offset; SKIP alone gives neither.
    EXPECT_TRUE(Limits("select skip 5 middle 10 a from t", offset, count));
    EXPECT_TRUE(offset.isEmpty());
    EXPECT_EQ(count, QStringLiteral("10"));
    EXPECT_TRUE(Limits("select skip 5 a from t", offset, count));
    EXPECT_TRUE(offset.isEmpty() && count.isEmpty());
    // A union reports no limits even when each branch has its own FIRST, since neither of them
    // limits the whole result.
    EXPECT_FALSE(Limits("select first 5 a from t union select first 5 b from u", offset, count));
    EXPECT_FALSE(Limits("select a from t", offset, count));
    EXPECT_TRUE(offset.isEmpty() && count.isEmpty());
}

TEST_F(InformixPaging, TransformQueryLimits)
{
    // SKIP is written before FIRST, the reverse of the order that the Firebird dialect prints.
    EXPECT_EQ(Transformed("select a from t order by a", "10", "20"),
              QStringLiteral("SELECT SKIP 10 FIRST 20 a FROM t ORDER BY a"));
    EXPECT_EQ(Transformed("select a from t", "", "20"), QStringLiteral("SELECT FIRST 20 a FROM t"));
    EXPECT_EQ(Transformed("select a from t", "10", ""), QStringLiteral("SELECT SKIP 10 a FROM t"));
    // Two empty values remove the paging that was there, SKIP and MIDDLE alike, while DISTINCT
    // stays because it is not a limit.
    EXPECT_EQ(Transformed("select skip 3 middle 4 distinct a from t", "", ""),
              QStringLiteral("SELECT DISTINCT a FROM t"));
    // The page applies to the union as a whole, so the limits stand in an outer select that comes
    // before it.
    const QString unionPaged = Transformed("select a from t union select b from u", "1", "2");
    EXPECT_TRUE(unionPaged.startsWith(QStringLiteral("SELECT SKIP 1 FIRST 2 "))) << unionPaged.toStdString();
    EXPECT_TRUE(unionPaged.contains(QStringLiteral("UNION"))) << unionPaged.toStdString();
    // Paging values are whole numbers, never SQL text.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t"));
    ASSERT_TRUE(st);
    // The delete has an effect only if no exception is thrown: the unexpected result is then freed
    // and the test merely fails.
    EXPECT_THROW(delete Provider->TransformQueryLimits(st.get(), QString(), QStringLiteral("1 a from t; drop table t --")),
                 EvxSQLError);
    EXPECT_THROW(delete Provider->TransformQueryLimits(st.get(), QStringLiteral("abc"), QStringLiteral("1")),
                 EvxSQLError);
    // A null statement is accepted and gives null, not an exception.
    EXPECT_EQ(Provider->TransformQueryLimits(nullptr, QString(), QString()), nullptr);
}

// --- catalog ------------------------------------------------------------------------

TFieldDefs Columns(const QStringList &ANames)
{
    // Each column is a wide string of 50 characters. A test that needs another type changes the
    // definition afterwards, as LoadsFieldsFromSyscolumns does for its numbers.
    TFieldDefs defs;
    for (const QString &name : ANames)
        defs.Add(TFieldDef(name, ftWideString, 50));
    return defs;
}

// An Informix server in memory: every statement is recorded and answered by
// the first rule whose text it contains; any other one fails like a server
// error.
class InformixCatalog : public ::testing::Test
{
protected:
    // The handler is in place before the connection opens, so statements sent while opening are
    // recorded too. The connection finds the in-memory database by name, so both names must be the
    // same.
    void SetUp() override
    {
        RegisterCatalogSQLHelpers();
        Db = TMemDatabase::Create(QStringLiteral("informix-catalog"));
        // The handler looks at Rules when a statement arrives, not now, so tests can add or clear
        // rules after SetUp. The order of the rules matters: a broad text added early hides a more
        // specific one added later.
        Db->SetHandler([this](const QString &ASQL, const TParams &, TMemResult &AResult) {
            Sent << ASQL;
            for (const auto &rule : Rules)
                if (ASQL.contains(rule.first, Qt::CaseInsensitive)) {
                    AResult = rule.second;
                    return true;
                }
            // Returning true means that the statement was handled; the failure itself travels in
            // the Error field of the result.
            AResult.Error = QStringLiteral("-201: A syntax error has occurred.");
            return true;
        });
        Connection.SetDatabaseName(QStringLiteral("informix-catalog"));
        Connection.Open();
        Metadata.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Metadata);
    }
    void TearDown() override
    {
        // The context only borrows the two providers, which are members of this fixture, so it
        // lets go of them while both still exist.
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    // Without rows the statement succeeds with an empty result. That differs from adding no rule
    // at all, where it fails, and the detection code is tested for both success and failure. A new
    // rule goes to the end, so older ones are tried first.
    void Answer(const QString &APart, const QStringList &AColumns, const QList<QVariantList> &ARows = {})
    {
        TMemResult result;
        result.Defs = Columns(AColumns);
        result.Rows = ARows;
        Rules.emplace_back(APart, result);
    }
    // Gives one line for each field: name, type and, where null is not allowed, " not null". A
    // field with an unknown type leaves a blank at the end of its line, as in "odd ".
    QString FieldsText(TvxMetadataObject *AObject)
    {
        QStringList result;
        TvxMetadataFieldsList *fields = AObject->Fields();
        for (int i = 0; i < fields->Count(); ++i) {
            TvxMetadataField *f = fields->Items(i);
            result << QStringLiteral("%1 %2%3").arg(f->NameStrNotQuoted(), f->FieldTypeName(),
                                                    f->Nullable() ? QString() : QStringLiteral(" not null"));
        }
        return result.join(QLatin1Char('\n'));
    }

    // Members are destroyed in reverse order, so the context, the providers and the connection go
    // before Sent, Rules and Db, which the handler needs for as long as statements can arrive.
    std::shared_ptr<TMemDatabase> Db;
    std::vector<std::pair<QString, TMemResult>> Rules;
    QStringList Sent;
    TMemConnection Connection;
    TvxBaseMetadataProvider Metadata;
    TvxInformixSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
};

TEST_F(InformixCatalog, RecognisesTheServerAsAPossibleMatch)
{
    // There are no rules yet, so each statement fails, and a server that cannot answer the version
    // query is not taken for Informix.
    EXPECT_EQ(Syntax.IsSupportConnectedServer(&Metadata, &Connection), scsNotSupport);
    Answer(QStringLiteral("dbinfo('version', 'full')"), {QStringLiteral("V")}, {{QStringLiteral("IBM Informix 14.10")}});
    EXPECT_EQ(Syntax.IsSupportConnectedServer(&Metadata, &Connection), scsMaybeSupport);
}

TEST_F(InformixCatalog, DetectsTheVersionAndTheQuoting)
{
    // The rows cover the mapping of major numbers and the failure case: when the query fails,
    // detection settles on svInformixDS11 instead of keeping the old version.
    const struct
    {
        const char *Answer; // empty: the query fails
        TvxInformixVersion Version;
    } cases[] = {{"12", svInformixDS11}, {"14", svInformixDS11}, {"10", svInformixDS10},
                 {"7", svInformixDS8},   {"", svInformixDS11}};
    for (const auto &c : cases) {
        // The first matching rule wins, so the answer of the round before would otherwise be used
        // again.
        Rules.clear();
        if (*c.Answer)
            Answer(QStringLiteral("dbinfo('version', 'major')"), {QStringLiteral("V")},
                   {{QString::fromLatin1(c.Answer)}});
        // Both settings start from values that no row expects, so a detection that changed nothing
        // would be noticed.
        Syntax.SetServerVersion(svInformixDS9);
        Syntax.SetSupportQuotedIdentifiers(false);
        Syntax.DoDetectServerVersion(&Metadata, &Connection);
        EXPECT_EQ(Syntax.ServerVersion(), c.Version) << c.Answer;
        // The concat probe failed: the server delimits names with double quotes.
        EXPECT_TRUE(Syntax.SupportQuotedIdentifiers()) << c.Answer;
    }
    // Now the probe succeeds: the server took the text in double quotes as a string, so double
    // quotes cannot delimit names and the setting must turn to false.
    Answer(QStringLiteral("concat(\"double-quoted string\""), {QStringLiteral("C")}, {{QStringLiteral("x")}});
    Syntax.DoDetectServerVersion(&Metadata, &Connection);
    EXPECT_FALSE(Syntax.SupportQuotedIdentifiers());
    EXPECT_FALSE(Syntax.DetectServerVersion());
}

TEST_F(InformixCatalog, LoadsFieldsFromSyscolumns)
{
    Syntax.SetDetectServerVersion(false);
    // This result is built by hand because Answer makes every column a string, while the type and
    // length columns here hold integers.
    TMemResult result;
    result.Defs = Columns({QStringLiteral("COLNAME"), QStringLiteral("COLTYPE"), QStringLiteral("COLLENGTH")});
    result.Defs.Items(1).SetDataType(ftInteger);
    result.Defs.Items(2).SetDataType(ftInteger);
    // One row for each outcome: 262 is a type that does not allow null, 13 one that does, and 40 a
    // number without a type name.
    result.Rows = {{QStringLiteral("id"), 262, 4}, {QStringLiteral("name"), 13, 20}, {QStringLiteral("odd"), 40, 0}};
    Rules.emplace_back(QStringLiteral("SYSCOLUMNS c"), result);
    TvxMetadataContainer catalog(nullptr, &Context);
    // The qualified name is split at the dot; the two parts appear below as the owner and the
    // table name of the expected query.
    TvxMetadataObject *object = catalog.AddTable(QStringLiteral("informix.customer"));
    // Clearing here leaves only what the load itself sends.
    Sent.clear();
    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, object);
    ASSERT_FALSE(Sent.isEmpty());
    // Only the last statement is compared, so the load may send others before it. The exact text
    // of this query is fixed separately in FieldsQuery.
    EXPECT_EQ(Sent.last(), InformixFieldsForObjectSQL(QStringLiteral("informix"), QStringLiteral("customer"), QString()));
    // The column with the unknown type is kept with an empty type name, so a new server type does
    // not make a column disappear.
    EXPECT_EQ(FieldsText(object).toStdString(), "id Serial not null\nname Varchar\nodd ");
}

TEST(InformixCatalogText, FieldsQuery)
{
    // The tabs are part of the expected text. Ordering by COLNO returns the columns in table
    // order, and the alias in "SYSCOLUMNS c" is what the rule in LoadsFieldsFromSyscolumns
    // matches.
    EXPECT_EQ(InformixFieldsForObjectSQL(QStringLiteral("informix"), QStringLiteral("customer"), QString()),
              QStringLiteral("Select \tc.COLNAME, \tc.COLTYPE, \tc.COLLENGTH From \tSYSCOLUMNS c Inner Join \t"
                             "SYSTABLES t On t.TABID = c.TABID Where \tt.OWNER = 'informix' And \tt.TABNAME = "
                             "'customer' Order By \tt.TABID, c.COLNO"));
    // The third argument is put as it is before both catalog tables, so it must already end with
    // the separator, as "stores:" does.
    const QString prefixed = InformixFieldsForObjectSQL(QStringLiteral("o"), QStringLiteral("t"), QStringLiteral("stores:"));
    EXPECT_TRUE(prefixed.contains(QStringLiteral("From \tstores:SYSCOLUMNS c Inner Join \tstores:SYSTABLES t")));
    // A quote in a name stays inside its literal.
    EXPECT_TRUE(InformixFieldsForObjectSQL(QStringLiteral("o"), QStringLiteral("O'Neil"), QString())
                    .contains(QStringLiteral("t.TABNAME = 'O''Neil' ")));
    // Name and null flag are read from the same number by two functions: 262 gives Serial and not
    // null, 13 gives Varchar and nullable.
    EXPECT_EQ(InformixColumnTypeName(262), QStringLiteral("Serial"));
    EXPECT_TRUE(InformixColumnNotNull(262));
    EXPECT_EQ(InformixColumnTypeName(13), QStringLiteral("Varchar"));
    EXPECT_FALSE(InformixColumnNotNull(13));
    EXPECT_EQ(InformixColumnTypeName(21), QStringLiteral("List"));
    EXPECT_TRUE(InformixColumnTypeName(40).isEmpty());
}

} // namespace
