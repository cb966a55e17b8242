// Number literals next to other tokens in printed text: wherever the printer
// writes a number with nothing between it and a dot or a name ("4 .fn(-2)"
// as "4.fn(-2)", where "4." is a number), the text read back is another
// statement or none. Each dialect parses its statements, prints them with the
// one-line and the default builder and reads the print back as the same tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/vxAST.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxSQLBuilder.h"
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
#include "dialects/universal/vxUniversalSynProvider.h"

namespace {

template <class T>
std::unique_ptr<TvxBaseSyntaxProvider> MakeNumberDialect()
{
    return std::make_unique<T>();
}

struct TNumberDialect
{
    const char *Name;
    std::function<std::unique_ptr<TvxBaseSyntaxProvider>()> Make;
    // Statements of this dialect's own forms: each must parse.
    std::vector<const char *> Own;
};

// Statements that every dialect may read: those that a dialect does not
// parse are left out for it.
const char *const kEveryDialect[] = {
    "select 4 - -2, 4 - - 2, -(-2) from t",
    "select a from t where b between 1. and .5",
    "select 1.e5, 1.5e-3, 1 e5 from t",
    "select 1. e5 from t",
    "select 1. as e5, 2. as d, 3. as f from t",
    "select .5 as x, 5. as y from t",
    "select t1.c, t1.\"c\" from t1 where t1.c = 1.",
    "select 0x1F, 0x1F as e from t",
    "select x'1F', b'01' from t",
    "select a from t where a in (1., .5, 1.e2)",
};

} // namespace

TEST(PrintedNumbers, ReadBackAsTheSameTreeInEveryDialect)
{
    const TNumberDialect dialects[] = {
        {"db2", MakeNumberDialect<TvxDB2SyntaxProvider>, {}},
        {"firebird", MakeNumberDialect<TvxFirebirdSyntaxProvider>, {}},
        {"informix", MakeNumberDialect<TvxInformixSyntaxProvider>, {}},
        {"interbase", MakeNumberDialect<TvxIBSyntaxProvider>, {}},
        {"msaccess", MakeNumberDialect<TvxMSAccessSyntaxProvider>, {}},
        // A method called on a literal.
        {"mssql",
         MakeNumberDialect<TvxMSSQLSyntaxProvider>,
         {"select 4 .fn(-2) from t", "select 4. .fn(1), .5 .fn(1), 1e5 .fn(1) from t",
          "select 0x1F .fn(1), 1 .fn(1) .g(2) from t", "select 4 .fn(-2) as e from t"}},
        {"mysql", MakeNumberDialect<TvxMYSQLSyntaxProvider>, {}},
        {"oracle",
         MakeNumberDialect<TvxOracleSyntaxProvider>,
         {"select count(*), rEAR - 4 .fn(-2) from t", "select 4. .fn(1), .5 .fn(1), 1e5 .fn(1) from t",
          "select 1 .fn(1) .g(2), 1.5 d, 2f from dual", "select 4 .fn(-2) e from t",
          "select 1. d, 2. f from dual"}},
        {"postgresql", MakeNumberDialect<TvxPGSQLSyntaxProvider>, {}},
        {"sql2003", MakeNumberDialect<TvxSQL2003SyntaxProvider>, {}},
        {"sql89", MakeNumberDialect<TvxSQL89SyntaxProvider>, {}},
        {"sql92", MakeNumberDialect<TvxSQL92SyntaxProvider>, {}},
        {"sqlite", MakeNumberDialect<TvxSQLiteSyntaxProvider>, {}},
        {"sybase", MakeNumberDialect<TvxSybaseSyntaxProvider>, {}},
        {"universal", MakeNumberDialect<TvxUniversalSyntaxProvider>, {}},
    };
    TSQLBuilderFast fast;
    fast.SetParenthesizeANDGroups(false);
    TSQLBuilder plain;
    for (const TNumberDialect &d : dialects) {
        SCOPED_TRACE(d.Name);
        TvxBaseSQLContext context;
        std::unique_ptr<TvxBaseSyntaxProvider> provider = d.Make();
        context.SetSyntaxProvider(provider.get());
        std::vector<std::pair<QString, bool>> texts;
        for (const char *text : kEveryDialect)
            texts.emplace_back(QString::fromLatin1(text), false);
        for (const char *text : d.Own)
            texts.emplace_back(QString::fromLatin1(text), true);
        int parsed = 0;
        for (const auto &[text, own] : texts) {
            SCOPED_TRACE(text.toStdString());
            std::unique_ptr<TSQLSelectStatement> first;
            try {
                first.reset(context.ParseSelect(text));
            } catch (const EvxSQLError &e) {
                EXPECT_FALSE(own) << e.Message().toStdString();
                continue;
            }
            ++parsed;
            const QString shape = vxTreeShape(first.get());
            for (TSQLBuilder *builder : {static_cast<TSQLBuilder *>(&fast), &plain}) {
                const QString printed = first->SimpleSQL(builder);
                try {
                    std::unique_ptr<TSQLSelectStatement> second(context.ParseSelect(printed));
                    EXPECT_EQ(vxTreeShape(second.get()), shape) << printed.toStdString();
                } catch (const EvxSQLError &e) {
                    ADD_FAILURE() << printed.toStdString() << ": " << e.Message().toStdString();
                }
            }
        }
        // Trees were compared, not only errors.
        EXPECT_GE(parsed, 2);
        context.SetSyntaxProvider(nullptr);
    }
}
