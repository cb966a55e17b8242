#pragma once
// Base of the syntax-tree tests of a dialect with a grammar: a SQL context
// with the dialect's provider, a one-line SQL builder, and parse helpers that
// run the provider's own scanner and parser through an entry, as the SQL
// context does.

#include "common/context_fixture.h"
#include "common/printers.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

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

// The items of a token list: "_" for a space node, else the token text.
template <class TList>
QString TokensText(TList *AList)
{
    QStringList parts;
    for (int i = 0; i < AList->Count(); ++i) {
        if (dynamic_cast<TastNodeSpace *>(AList->Items(i)))
            parts << QStringLiteral("_");
        else if (auto *token = dynamic_cast<TastToken *>(AList->Items(i)))
            parts << token->Token();
        else
            parts << QStringLiteral("?");
    }
    return parts.join(QLatin1Char(' '));
}

template <class TProvider>
class TvxDialectTreeTest : public TvxContextTest<TProvider>
{
protected:
    // The node of AText read from entry AEntry; raises EvxSQLError when the
    // text does not parse.
    std::unique_ptr<TastNode> ParseAny(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select,
                                       bool AStrict = true)
    {
        std::unique_ptr<TvxBaseScanner> scanner = this->Provider->CreateScanner();
        scanner->Init(AText);
        std::unique_ptr<TvxBaseParser> parser = this->Provider->CreateParser(scanner.get(), this->Ctx());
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
    QString Sql(TastNode *ANode) { return ANode->SimpleSQL(this->Fast.get()); }

    // Each CAST expression's standard type as its token list ("_" for a space).
    struct TTypeCase
    {
        const char *Text;
        const char *Tokens;
    };
    template <size_t N>
    void ExpectStandardTypes(const TTypeCase (&ACases)[N]);
};

template <class TProvider>
template <size_t N>
void TvxDialectTreeTest<TProvider>::ExpectStandardTypes(const TTypeCase (&ACases)[N])
{
    for (const TTypeCase &c : ACases) {
        auto cast = Parse<TSQLExpressionCast>(QString::fromLatin1(c.Text), TvxParseEntry::Expression);
        ASSERT_TRUE(cast) << c.Text;
        auto *type = dynamic_cast<TSQLTypeStandard *>(cast->CastToType.get());
        ASSERT_NE(type, nullptr) << c.Text;
        EXPECT_EQ(TokensText(type->Tokens.get()), QString::fromLatin1(c.Tokens)) << c.Text;
    }
}

template <class T>
T *As(TastNode *ANode)
{
    T *typed = dynamic_cast<T *>(ANode);
    EXPECT_NE(typed, nullptr) << (ANode ? ANode->ClassType().Name().toStdString() : std::string("nil"));
    return typed;
}

