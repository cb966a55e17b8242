// The Oracle provider's procedure loaders on a server whose statements are
// recorded and answered with canned rows (no Oracle server runs here): the
// input parameters of a procedure, the fields of the object type a table
// function returns, and names with a quote where the server refuses bound
// parameters.
#include <gtest/gtest.h>

#include "core/vxASTTokens.h"
#include "core/vxSQLContext.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/DataSet.h"

#include <functional>
#include <memory>
#include <vector>

using namespace vxcatalog;
using namespace vxplatform;

namespace {

TFieldDefs Columns(const QStringList &ANames)
{
    TFieldDefs defs;
    for (const QString &name : ANames)
        defs.Add(TFieldDef(name, ftWideString, 50));
    return defs;
}

// An Oracle server in memory: each statement is recorded with its bound
// values and answered by the first rule that takes it; any other statement
// fails like a server error. With RejectParams, a statement that carries
// bound values fails as well (a driver that cannot bind).
class OracleProcedureCatalog : public ::testing::Test
{
protected:
    using TRule = std::function<bool(const QString &ASQL, const TParams &AParams, TMemResult &AResult)>;

    void SetUp() override
    {
        StartupSyntaxCore();
        Db = TMemDatabase::Create(QStringLiteral("oracle-catalog"));
        Db->SetHandler([this](const QString &ASQL, const TParams &AParams, TMemResult &AResult) {
            QString sent = ASQL;
            for (int i = 0; i < AParams.Count(); ++i)
                sent += QStringLiteral(" [%1=%2]").arg(AParams.Items(i).Name(), AParams.Items(i).Value().toString());
            Sent << sent;
            if (RejectParams && AParams.Count() > 0) {
                AResult.Error = QStringLiteral("ORA-01008: not all variables bound");
                return true;
            }
            for (const TRule &rule : Rules)
                if (rule(ASQL, AParams, AResult))
                    return true;
            AResult.Error = QStringLiteral("ORA-00942: table or view does not exist");
            return true;
        });
        Connection.SetDatabaseName(QStringLiteral("oracle-catalog"));
        Connection.Open();
        Metadata.SetConnection(&Connection);
        Syntax.SetServerVersion(svOracle19);
        Syntax.SetDetectServerVersion(false);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Metadata);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    void TearDown() override
    {
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    // Rows for the statements that contain APart, whose name values (bound,
    // or inline in the text) include AValue when one is given.
    void Answer(const QString &APart, const QString &AValue, const QStringList &AColumns,
                const QList<QVariantList> &ARows)
    {
        TMemResult result;
        result.Defs = Columns(AColumns);
        result.Rows = ARows;
        Rules.push_back([=](const QString &ASQL, const TParams &AParams, TMemResult &AResult) {
            if (!ASQL.contains(APart, Qt::CaseInsensitive))
                return false;
            if (!AValue.isEmpty()) {
                bool found = ASQL.contains(QLatin1Char('\'') + QString(AValue).replace(QLatin1Char('\''), "''") +
                                           QLatin1Char('\''));
                for (int i = 0; i < AParams.Count(); ++i)
                    found = found || AParams.Items(i).Value().toString() == AValue;
                if (!found)
                    return false;
            }
            AResult = result;
            return true;
        });
    }
    void AnswerTypeAttributes(const QString &AType, const QList<QVariantList> &ARows)
    {
        Answer(QStringLiteral("from all_type_attrs"), AType,
               {QStringLiteral("ATTR_NAME"), QStringLiteral("ATTR_TYPE_NAME"), QStringLiteral("LENGTH"),
                QStringLiteral("PRECISION"), QStringLiteral("SCALE")},
               ARows);
    }
    static QString ParamNames(TvxMetadataProcedure *AProcedure)
    {
        QStringList names;
        for (int i = 0; i < AProcedure->Parameters()->Count(); ++i)
            names << AProcedure->Parameters()->Items(i)->Name()->Token();
        return names.join(QLatin1Char(','));
    }
    static QString FieldsText(TvxMetadataProcedure *AProcedure)
    {
        QStringList result;
        TvxMetadataFieldsList *fields = AProcedure->Fields();
        for (int i = 0; i < fields->Count(); ++i)
            result << fields->Items(i)->NameStrNotQuoted() + QLatin1Char(' ') + fields->Items(i)->FieldTypeName();
        return result.join(QLatin1Char(','));
    }
    int SentCount(const QString &APart) const
    {
        int n = 0;
        for (const QString &s : Sent)
            n += s.contains(APart, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }

    std::shared_ptr<TMemDatabase> Db;
    std::vector<TRule> Rules;
    QStringList Sent;
    bool RejectParams = false;
    TMemConnection Connection;
    TvxBaseMetadataProvider Metadata;
    TvxOracleSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

TEST_F(OracleProcedureCatalog, InputParametersInPositionOrderWithTheNamesBound)
{
    Answer(QStringLiteral("select ARGUMENT_NAME from ALL_ARGUMENTS"), QString(), {QStringLiteral("ARGUMENT_NAME")},
           {{QStringLiteral("P_DEPT")}, {QStringLiteral("P_FROM")}});
    TvxMetadataProcedure *proc = Catalog->AddProcedure(QStringLiteral("HR.GET_EMPS"));
    ASSERT_NE(proc, nullptr);
    Syntax.LoadParamsForProcedureFromServer(&Context, &Connection, proc);
    EXPECT_EQ(ParamNames(proc), QStringLiteral("P_DEPT,P_FROM"));
    ASSERT_EQ(Sent.size(), 1);
    EXPECT_TRUE(Sent[0].startsWith(OracleProcedureParamsSQL(QStringLiteral("GET_EMPS"), QStringLiteral("HR"), false)))
        << Sent[0].toStdString();
    EXPECT_TRUE(Sent[0].contains(QStringLiteral("IN_OUT='IN' order by POSITION")));
    EXPECT_TRUE(Sent[0].contains(QStringLiteral("[ObjectSchema=HR]"))) << Sent[0].toStdString();
    EXPECT_TRUE(Sent[0].contains(QStringLiteral("[ObjectName=GET_EMPS]"))) << Sent[0].toStdString();
    EXPECT_FALSE(Sent[0].contains(QStringLiteral("'GET_EMPS'")));
}

// A pipelined function returning a table of EMP_ROW_T lists the collection
// type first (no attributes) and then the row type: the fields come from the
// first type that has attributes, and no later type is asked for.
TEST_F(OracleProcedureCatalog, TableFunctionFieldsFromTheFirstTypeWithAttributes)
{
    Answer(QStringLiteral("a.argument_name is null"), QString(), {QStringLiteral("TYPE_OWNER"), QStringLiteral("TYPE_NAME")},
           {{QStringLiteral("HR"), QStringLiteral("EMP_TAB_T")},
            {QStringLiteral("HR"), QStringLiteral("EMP_ROW_T")},
            {QStringLiteral("HR"), QStringLiteral("NEVER_ASKED_T")}});
    AnswerTypeAttributes(QStringLiteral("EMP_TAB_T"), {});
    AnswerTypeAttributes(QStringLiteral("EMP_ROW_T"),
                         {{QStringLiteral("EMPNO"), QStringLiteral("NUMBER"), VarNull(), 4, 0},
                          {QStringLiteral("ENAME"), QStringLiteral("VARCHAR2"), 10, VarNull(), VarNull()}});
    TvxMetadataProcedure *proc = Catalog->AddProcedure(QStringLiteral("HR.EMPS_OF"));
    ASSERT_NE(proc, nullptr);
    Syntax.LoadFieldsForProcedureFromServer(&Context, &Connection, proc);
    EXPECT_EQ(FieldsText(proc), QStringLiteral("EMPNO NUMBER,ENAME VARCHAR2"));
    EXPECT_EQ(SentCount(QStringLiteral("from all_type_attrs")), 2);
    EXPECT_EQ(SentCount(QStringLiteral("NEVER_ASKED_T")), 0);
    ASSERT_FALSE(Sent.isEmpty());
    EXPECT_TRUE(Sent[0].contains(QStringLiteral("[ObjectSchema=HR]"))) << Sent[0].toStdString();
    EXPECT_TRUE(Sent.last().contains(QStringLiteral("order by ta.attr_no [TypeOwner=HR] [TypeName=EMP_ROW_T]")))
        << Sent.last().toStdString();
}

// Where the driver cannot bind, each statement runs again with the names as
// literals, their quotes doubled, so a name never ends the literal early.
TEST_F(OracleProcedureCatalog, NamesInlineWithQuotesDoubledWhereBindingFails)
{
    RejectParams = true;
    Answer(QStringLiteral("select ARGUMENT_NAME from ALL_ARGUMENTS"), QStringLiteral("O'NEIL_F"), {QStringLiteral("ARGUMENT_NAME")},
           {{QStringLiteral("P_ID")}});
    Answer(QStringLiteral("a.argument_name is null"), QStringLiteral("O'NEIL_F"),
           {QStringLiteral("TYPE_OWNER"), QStringLiteral("TYPE_NAME")}, {{QStringLiteral("HR"), QStringLiteral("R'T")}});
    AnswerTypeAttributes(QStringLiteral("R'T"), {{QStringLiteral("ID"), QStringLiteral("NUMBER"), VarNull(), 9, 0}});
    TvxMetadataProcedure *proc = Catalog->AddProcedure(QStringLiteral("HR.\"O'NEIL_F\""));
    ASSERT_NE(proc, nullptr);
    Syntax.LoadParamsForProcedureFromServer(&Context, &Connection, proc);
    Syntax.LoadFieldsForProcedureFromServer(&Context, &Connection, proc);
    EXPECT_EQ(ParamNames(proc), QStringLiteral("P_ID"));
    EXPECT_EQ(FieldsText(proc), QStringLiteral("ID NUMBER"));
    EXPECT_EQ(SentCount(QStringLiteral("OBJECT_NAME='O''NEIL_F'")), 2) << Sent.join('\n').toStdString();
    EXPECT_EQ(SentCount(QStringLiteral("ta.type_name='R''T'")), 1) << Sent.join('\n').toStdString();
    EXPECT_EQ(SentCount(QStringLiteral("O'NEIL_F' ")), 0);
}

// A catalog that cannot be read leaves both lists empty, without an error.
TEST_F(OracleProcedureCatalog, UnreadableCatalogLeavesTheListsEmpty)
{
    ClearCatalogError();
    TvxMetadataProcedure *proc = Catalog->AddProcedure(QStringLiteral("HR.GET_EMPS"));
    ASSERT_NE(proc, nullptr);
    EXPECT_NO_THROW(Syntax.LoadParamsForProcedureFromServer(&Context, &Connection, proc));
    EXPECT_NO_THROW(Syntax.LoadFieldsForProcedureFromServer(&Context, &Connection, proc));
    EXPECT_EQ(proc->Parameters()->Count(), 0);
    EXPECT_EQ(proc->Fields()->Count(), 0);
    EXPECT_FALSE(CatalogError().isEmpty());
}

} // namespace
