#pragma once
// Shared fixture of the column-binding tests: a SQL context with a plain
// dialect whose GROUP BY / ORDER BY alias and CTE answers can be switched, a
// small catalog read from data/catalog.xml, and parsing with the universal
// grammar. After each test nothing may stay registered in the context.

#include "common/test_paths.h"
#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "common/printers.h"
#include "common/universal_parse.h"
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
#include "core/vxQueryFixup.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"

namespace binding_test {

class TBindingProvider : public TvxBaseSyntaxProvider
{
public:
    using TvxBaseSyntaxProvider::TvxBaseSyntaxProvider;

    bool GroupByAlias = false;
    bool OrderByAlias = true;
    bool CTEColumnNamesMandatory = false;

    bool IsSupportGroupByAlias() const override { return GroupByAlias; }
    bool IsSupportOrderByAlias() const override { return OrderByAlias; }
    bool IsCTEColumnNamesMandatory() const override { return CTEColumnNamesMandatory; }
};

class BindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Context = std::make_unique<TvxBaseSQLContext>();
        Provider = std::make_unique<TBindingProvider>();
        Provider->SetIdentCaseSens(icsNonSensitive);
        Context->SetSyntaxProvider(Provider.get());
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, Ctx());
        Catalog->SetWorkOffline(true);
        Catalog->LoadFromXMLFile((vxqbtest::SourceDir() + QStringLiteral("/tests/core/binding/data/catalog.xml")));
        Context->SetMetadataContainer(Catalog.get());
        Fast = std::make_unique<TSQLBuilderFast>();
        Fast->SetKeywordFormat(akfUpperCase);
    }
    void TearDown() override
    {
        Context->SetMetadataContainer(nullptr);
        Catalog.reset();
        // Every node made by a test has been freed with its tree.
        EXPECT_EQ(Context->AstNodesCount(), 0);
        Context.reset();
        Provider.reset();
    }

    TvxBaseSQLContext *Ctx() const { return Context.get(); }

    std::unique_ptr<TSQLSelectStatement> Parse(const QString &AText)
    {
        auto *node = ParseNode(Ctx(), AText, TvxParseEntry::Select);
        auto *statement = dynamic_cast<TSQLSelectStatement *>(node);
        EXPECT_NE(statement, nullptr) << AText.toStdString();
        if (!statement)
            delete node;
        return std::unique_ptr<TSQLSelectStatement>(statement);
    }
    std::unique_ptr<TSQLSubSelectStatement> ParseSub(const QString &AText)
    {
        auto *node = ParseNode(Ctx(), AText, TvxParseEntry::SubQuery);
        auto *statement = dynamic_cast<TSQLSubSelectStatement *>(node);
        EXPECT_NE(statement, nullptr) << AText.toStdString();
        if (!statement)
            delete node;
        return std::unique_ptr<TSQLSubSelectStatement>(statement);
    }
    // Parsed and bound.
    std::unique_ptr<TSQLSelectStatement> Bind(const QString &AText)
    {
        auto statement = Parse(AText);
        if (statement)
            statement->PrepareAndFixupRecursive();
        return statement;
    }

    QString Sql(TastNode *ANode) { return ANode->SimpleSQL(Fast.get()); }

    // Nodes as a parser builds them, for trees built by hand.
    template <class T>
    T *Name(std::initializer_list<const char *> AParts)
    {
        T *name = T::Create(Ctx());
        for (const char *part : AParts)
            name->AddName(QString::fromLatin1(part), false);
        return name;
    }
    TSQLExpressionColumn *Col(std::initializer_list<const char *> AParts)
    {
        return TSQLExpressionColumn::Create(Ctx(), Name<TSQLObjectColumn>(AParts));
    }
    TSQLFromObject *TableSource(std::initializer_list<const char *> AName, const char *AAlias = nullptr)
    {
        auto *source = TSQLFromObject::Create(Ctx());
        source->FromObj.Set(Name<TSQLDatabaseObject>(AName));
        if (AAlias) {
            auto *alias = TSQLAliasObjectAlias::Create(Ctx());
            alias->Alias.Set(TastTokenIdentifier::Create(Ctx(), QString::fromLatin1(AAlias), false));
            source->Alias.Set(alias);
        }
        return source;
    }

    TvxMetadataObject *Table(const char *AName) { return Catalog->FindObjectByFullName(QString::fromLatin1(AName)); }

    // The column references of a subtree in walk order.
    static QList<TSQLObjectColumn *> Columns(TastNodeBase *ARoot)
    {
        QList<TSQLObjectColumn *> result;
        ARoot->TraverseASTTreeDepthFirst([&result](TastNodeBase *ANode) {
            if (auto *column = dynamic_cast<TSQLObjectColumn *>(ANode))
                result.append(column);
        });
        return result;
    }
    // The column reference whose name (as it stands) reads AName; nil when
    // there is none. With AIndex, the AIndex-th of them.
    static TSQLObjectColumn *Column(TastNodeBase *ARoot, const QString &AName, int AIndex = 0)
    {
        for (TSQLObjectColumn *column : Columns(ARoot))
            if (column->NonQualifiedNameNames() == AName && AIndex-- == 0)
                return column;
        return nullptr;
    }
    template <class T>
    static QList<T *> Nodes(TastNodeBase *ARoot)
    {
        QList<T *> result;
        ARoot->TraverseASTTreeDepthFirst([&result](TastNodeBase *ANode) {
            if (auto *node = dynamic_cast<T *>(ANode))
                result.append(node);
        });
        return result;
    }
    // The FROM source whose alias (or, without one, object name) reads AName.
    static TSQLFromSource *Source(TastNodeBase *ARoot, const QString &AName, int AIndex = 0)
    {
        for (TSQLFromSource *source : Nodes<TSQLFromSource>(ARoot)) {
            QString name;
            if (source->HasAlias())
                name = source->Alias->Alias->Token();
            else if (auto *object = dynamic_cast<TSQLFromObject *>(source); object && object->FromObj)
                name = object->FromObj->NonQualifiedNameNames();
            if (name == AName && AIndex-- == 0)
                return source;
        }
        return nullptr;
    }
    // The names of a fields list, joined by ",".
    static QString FieldNames(TvxMetadataFieldsList *AFields)
    {
        QStringList names;
        for (int i = 0; i < AFields->Count(); ++i)
            names << AFields->Items(i)->NameStr();
        return names.join(QLatin1Char(','));
    }

    std::unique_ptr<TvxBaseSQLContext> Context;
    std::unique_ptr<TBindingProvider> Provider;
    std::unique_ptr<TvxMetadataContainer> Catalog;
    std::unique_ptr<TSQLBuilderFast> Fast;
};

} // namespace binding_test
