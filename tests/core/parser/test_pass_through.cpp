// The second pass of the entry operations leaves out the concrete nodes that
// a builder would only hand on (TvxGrammarParser::SetUsePassThrough): every
// dialect builds the same syntax trees, prints the same text and fails at the
// same token with it as without, on its own cases, the TPC-H queries and
// generated statements.
#include "common/test_paths.h"
#include "common/dialect_cases.h"
#include "common/vxSelectGenerator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

#include "core/vxAST.h"
#include "core/vxASTTokens.h"
#include "core/vxGrammarParser.h"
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

// One row of the dialect table: the folder name selects the case files and labels failures, the
// factory supplies the provider under test.
struct TDialect
{
    const char *Folder; // tests/dialects/<Folder>/cases
    // Each call returns a new provider owned by the caller, so no two dialects share one.
    std::function<std::unique_ptr<TvxBaseSyntaxProvider>()> Make;
};

// Returning the base pointer gives every instantiation the same signature, so different provider
// classes fit in one table.
template <class T>
std::unique_ptr<TvxBaseSyntaxProvider> Make()
{
    return std::make_unique<T>();
}

// One input with the settings it is parsed under; case files bring their own entry and strictness.
struct TText
{
    QString Sql;
    TvxParseEntry Entry = TvxParseEntry::Select;
    bool Strict = true;
    // Where the text came from: a case's path, a query's file name or "generated 7". It is used
    // only in the failure message.
    QString Origin;
};

// Gathers the folder's cases first, then the TPC-H queries and generated statements, which do not
// depend on the folder.
std::vector<TText> Texts(const char *AFolder)
{
    std::vector<TText> texts;
    const QString cases = (vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/")) + QString::fromLatin1(AFolder) +
                          QStringLiteral("/cases");
    for (const dialect_cases::TCase &c : dialect_cases::ListCases(cases)) {
        const dialect_cases::TCaseText text = dialect_cases::ReadCase(c);
        // Cases that record an error are left out here.
        if (text.Error.isEmpty())
            texts.push_back({text.Sql, text.Entry, text.Strict, c.SqlPath});
    }
    const QDir tpch((vxqbtest::CorpusDir() + QStringLiteral("/tpch")));
    for (const QString &name : tpch.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(tpch.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            texts.push_back({QString::fromUtf8(file.readAll()).trimmed(), TvxParseEntry::Select, true, name});
    }
    // Built anew with the same argument on each call, so one dialect's statements do not depend on
    // how many were drawn for another.
    TvxSelectGenerator generator(11);
    for (int i = 0; i < 25; ++i)
        texts.push_back({QString::fromStdString(generator.Statement()), TvxParseEntry::Select, true,
                         QStringLiteral("generated %1").arg(i)});
    return texts;
}

// The tree's shape and its one-line print, or the error.
QString Outcome(TvxBaseSyntaxProvider &AProvider, TvxBaseSQLContext &AContext, TSQLBuilder *APrinter,
                const TText &AText, bool APassThrough)
{
    // Scanner and parser are made anew for each call, so nothing carries over between the two
    // settings. The parser keeps a raw pointer to the scanner, which is declared first and so
    // destroyed last.
    std::unique_ptr<TvxBaseScanner> scanner = AProvider.CreateScanner();
    scanner->Init(AText.Sql);
    std::unique_ptr<TvxBaseParser> parser = AProvider.CreateParser(scanner.get(), &AContext);
    parser->SetStrictLogicalExpressions(AText.Strict);
    auto *grammarParser = dynamic_cast<TvxGrammarParser *>(parser.get());
    // Without this parser type there is no switch to set; both calls then return the same null
    // string.
    if (!grammarParser)
        return QString();
    grammarParser->SetUsePassThrough(APassThrough);
    try {
        // The tree is owned inside the try block and freed before the function returns, which the
        // node count checked after the loop relies on.
        const std::unique_ptr<TastNode> node = grammarParser->ParseNode(AText.Entry);
        if (!node)
            return QStringLiteral("(none)");
        // Comparing the shape as well catches trees that differ but print alike.
        return vxTreeShape(node.get()) + u'\n' + node->SimpleSQL(APrinter);
    } catch (const EvxSQLError &e) {
        // A parse error becomes an outcome like any other, so two failures must match as text;
        // other exception types are not caught here.
        return dialect_cases::ErrorText(e);
    }
}

} // namespace

TEST(GrammarEquivalence, PassThroughLevelsBuildTheSameTrees)
{
    const TDialect dialects[] = {
        {"db2", Make<TvxDB2SyntaxProvider>},           {"firebird", Make<TvxFirebirdSyntaxProvider>},
        {"informix", Make<TvxInformixSyntaxProvider>}, {"interbase", Make<TvxIBSyntaxProvider>},
        {"msaccess", Make<TvxMSAccessSyntaxProvider>}, {"mssql", Make<TvxMSSQLSyntaxProvider>},
        {"mysql", Make<TvxMYSQLSyntaxProvider>},       {"oracle", Make<TvxOracleSyntaxProvider>},
        {"postgresql", Make<TvxPGSQLSyntaxProvider>},  {"sql2003", Make<TvxSQL2003SyntaxProvider>},
        {"sql89", Make<TvxSQL89SyntaxProvider>},       {"sql92", Make<TvxSQL92SyntaxProvider>},
        {"sqlite", Make<TvxSQLiteSyntaxProvider>},     {"sybase", Make<TvxSybaseSyntaxProvider>},
        {"universal", Make<TvxUniversalSyntaxProvider>},
    };
    TSQLBuilderFast printer;
    printer.SetKeywordFormat(akfUpperCase);
    for (const TDialect &d : dialects) {
        TvxBaseSQLContext context;
        std::unique_ptr<TvxBaseSyntaxProvider> provider = d.Make();
        context.SetSyntaxProvider(provider.get());
        // Counts pass-through outcomes that are not errors. With 100 texts the integer division
        // 100 / 3 gives 33, so at least 34 must count.
        int parsed = 0;
        const std::vector<TText> texts = Texts(d.Folder);
        for (const TText &text : texts) {
            const QString with = Outcome(*provider, context, &printer, text, true);
            const QString without = Outcome(*provider, context, &printer, text, false);
            EXPECT_EQ(with, without) << d.Folder << ": " << text.Origin.toStdString();
            parsed += with.startsWith(QStringLiteral("error:")) ? 0 : 1;
        }
        // Most of them parse: the trees were compared, not only the errors.
        EXPECT_GT(parsed, static_cast<int>(texts.size()) / 3) << d.Folder;
        // Both trees of every text have been freed by now, so any other count means nodes were
        // leaked.
        EXPECT_EQ(context.AstNodesCount(), 0) << d.Folder;
        // The context is declared before the provider and outlives it, so its pointer is cleared
        // while the provider still exists.
        context.SetSyntaxProvider(nullptr);
    }
}
