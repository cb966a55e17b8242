#pragma once
// Fixture of the syntax-tree tests of the universal dialect: a SQL context
// with the universal syntax provider, a one-line SQL builder, and parse helpers that run
// the first pass, keep the winning way and build its nodes through the
// parser's entry operations, as the SQL context does.

#include "common/universal_outcome.h"
#include "common/context_fixture.h"
#include "common/universal_parse.h"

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
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"

namespace universal_test {

class UniversalTreeTest : public TvxContextTest<TvxUniversalSyntaxProvider>
{
protected:
    template <class T = TastNode>
    std::unique_ptr<T> Parse(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select, bool AStrict = true)
    {
        std::unique_ptr<TastNode> node(ParseNode(Ctx(), AText, AEntry, AStrict));
        T *typed = dynamic_cast<T *>(node.get());
        EXPECT_NE(typed, nullptr) << AText.toStdString();
        if (!typed)
            return nullptr;
        node.release();
        return std::unique_ptr<T>(typed);
    }
    std::unique_ptr<TastNode> ParseAny(const QString &AText, TvxParseEntry AEntry, bool AStrict = true)
    {
        return std::unique_ptr<TastNode>(ParseNode(Ctx(), AText, AEntry, AStrict));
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
    // Parse, print, parse the print, print again.
    std::pair<QString, QString> RoundTrip(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select,
                                          bool AStrict = true)
    {
        auto first = ParseAny(AText, AEntry, AStrict);
        const QString once = Sql(first.get());
        auto second = ParseAny(once, AEntry, AStrict);
        return {once, Sql(second.get())};
    }
};

} // namespace universal_test
