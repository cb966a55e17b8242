#pragma once
// Fixture of the syntax-tree tests of the SQL-2003 dialect: a SQL context with
// the SQL-2003 syntax provider, a one-line SQL builder, and parse helpers that
// run the provider's own scanner and parser through an entry, as the SQL
// context does.

#include "common/context_fixture.h"
#include "common/printers.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxGrammarParser.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"

namespace sql2003_test {

class SQL2003TreeTest : public TvxContextTest<TvxSQL2003SyntaxProvider>
{
protected:
    // The node of AText read from entry AEntry; raises EvxSQLError when the
    // text does not parse.
    std::unique_ptr<TastNode> ParseAny(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select,
                                       bool AStrict = true)
    {
        std::unique_ptr<TvxBaseScanner> scanner = Provider->CreateScanner();
        scanner->Init(AText);
        std::unique_ptr<TvxBaseParser> parser = Provider->CreateParser(scanner.get(), Ctx());
        parser->SetStrictLogicalExpressions(AStrict);
        auto *grammarParser = dynamic_cast<TvxGrammarParser *>(parser.get());
        EXPECT_NE(grammarParser, nullptr);
        return grammarParser->ParseNode(AEntry);
    }
    template <class T = TastNode>
    std::unique_ptr<T> Parse(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select, bool AStrict = true)
    {
        std::unique_ptr<TastNode> node = ParseAny(AText, AEntry, AStrict);
        T *typed = dynamic_cast<T *>(node.get());
        EXPECT_NE(typed, nullptr) << AText.toStdString();
        if (!typed)
            return nullptr;
        node.release();
        return std::unique_ptr<T>(typed);
    }
    std::unique_ptr<TSQLExpressionItem> Logical(const QString &AText, bool AStrict = true)
    {
        return Parse<TSQLExpressionItem>(AText, TvxParseEntry::LogicalExpression, AStrict);
    }
    std::unique_ptr<TSQLExpressionItem> Expr(const QString &AText)
    {
        return Parse<TSQLExpressionItem>(AText, TvxParseEntry::Expression);
    }
    // The node's SQL on one line (upper-case keywords).
    QString Sql(TastNode *ANode) { return ANode->SimpleSQL(Fast.get()); }
};

template <class T>
T *As(TastNode *ANode)
{
    T *typed = dynamic_cast<T *>(ANode);
    EXPECT_NE(typed, nullptr) << (ANode ? ANode->ClassType().Name().toStdString() : std::string("nil"));
    return typed;
}

} // namespace sql2003_test
