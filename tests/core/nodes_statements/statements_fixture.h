#pragma once
// Shared fixture of the statement-node tests: a context with a plain dialect,
// the two builders that print trees, and short helpers that build the nodes
// a parser would build. After each test nothing may stay registered.

#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <memory>
#include <ostream>

#include "common/printers.h"
#include "common/context_fixture.h"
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
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"

// The base dialect's answers over the universal scanner and parser (names
// and identifiers given as text are parsed by the dialect).
class TStatementsTestProvider : public TvxBaseSyntaxProvider
{
public:
    using TvxBaseSyntaxProvider::TvxBaseSyntaxProvider;
    TvxBaseScannerClass GetScannerClass() const override { return vxScannerClass<UNIVERSALScanner>(); }
    TvxBaseParserClass GetParserClass() const override { return vxParserClass<UNIVERSALParser>(); }
    std::vector<int> GetStringTokenIds() const override { return {utkString}; }
};

class StatementsTest : public TvxContextTest<TStatementsTestProvider>
{
protected:
    void SetUp() override
    {
        TvxContextTest::SetUp();
        Lines = std::make_unique<TSQLBuilder>();
        Lines->SetKeywordFormat(akfUpperCase);
    }

    // The node's SQL on one line (upper-case keywords).
    QString Sql(TastNode *ANode) { return ANode->SimpleSQL(Fast.get()); }
    // The node's SQL with the explicit line breaks of the plain builder.
    QString SqlLines(TastNode *ANode) { return ANode->SimpleSQL(Lines.get()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    // A qualified name from its parts, outermost first: Name<T>({"db", "dbo", "T"}).
    template <class T>
    T *Name(std::initializer_list<const char *> AParts)
    {
        // Each new part becomes the innermost one.
        T *name = T::Create(Ctx());
        for (const char *part : AParts)
            name->AddName(QString::fromLatin1(part), false);
        return name;
    }

    TSQLExpressionColumn *Col(std::initializer_list<const char *> AParts)
    {
        return TSQLExpressionColumn::Create(Ctx(), Name<TSQLObjectColumn>(AParts));
    }
    TSQLExpressionConstant *Num(const char *AValue)
    {
        auto *c = TSQLExpressionConstant::Create(Ctx());
        c->AddNumber(QString::fromLatin1(AValue));
        return c;
    }
    TSQLExpressionOperatorBinary *Eq(TSQLExpressionItem *L, TSQLExpressionItem *R)
    {
        return TSQLExpressionOperatorBinary::Create(Ctx(), L, QStringLiteral("="), R);
    }

    TSQLSelectItemExpression *Item(TSQLExpressionItem *AExpression, const char *AAlias = nullptr, bool AAs = false)
    {
        auto *item = TSQLSelectItemExpression::Create(Ctx(), AExpression);
        if (AAlias) {
            auto *alias = TSQLAliasExpressionAlias::Create(Ctx());
            alias->AsKeyword = AAs;
            alias->Alias.Set(TastTokenIdentifier::Create(Ctx(), QString::fromLatin1(AAlias), false));
            item->Alias.Set(alias);
        }
        return item;
    }

    TSQLAliasObjectAlias *ObjAlias(const char *AAlias, bool AAs = false)
    {
        auto *alias = TSQLAliasObjectAlias::Create(Ctx());
        alias->AsKeyword = AAs;
        alias->Alias.Set(TastTokenIdentifier::Create(Ctx(), QString::fromLatin1(AAlias), false));
        return alias;
    }

    // A FROM object; with AAlias, aliased.
    TSQLFromObject *Table(std::initializer_list<const char *> AName, const char *AAlias = nullptr)
    {
        auto *source = TSQLFromObject::Create(Ctx());
        source->FromObj.Set(Name<TSQLDatabaseObject>(AName));
        if (AAlias)
            source->Alias.Set(ObjAlias(AAlias));
        return source;
    }

    // SELECT <columns> [FROM <tables>]: the columns are one-part names.
    TSQLSubQuerySelectExpression *Block(std::initializer_list<const char *> AColumns,
                                        std::initializer_list<const char *> ATables = {})
    {
        auto *block = TSQLSubQuerySelectExpression::Create(Ctx());
        block->SelectItems.Set(TSQLSelectItems::Create(Ctx()));
        for (const char *column : AColumns)
            block->SelectItems->Add(Item(Col({column})));
        if (ATables.size() > 0) {
            block->From.Set(TSQLFromClause::Create(Ctx()));
            for (const char *table : ATables)
                block->From->Add(Table({table}));
        }
        return block;
    }

    template <class T = TSQLSelectStatement>
    T *Statement(std::initializer_list<TSQLSubQueryExpression *> AParts)
    {
        T *statement = T::Create(Ctx());
        for (TSQLSubQueryExpression *part : AParts)
            statement->Add(part);
        return statement;
    }

    std::unique_ptr<TSQLBuilder> Lines;
};
