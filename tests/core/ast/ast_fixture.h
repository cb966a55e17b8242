/*
 * Supplies small node classes whose written text shows the tree's shape, so a test can compare
 * strings instead of walking nodes. Child slots are registered with the node base, which copies,
 * walks and frees them through that table, while plain members such as a tag or a source pointer
 * need their own handling. Extenders attach to nodes through the syntax provider, so a test calls
 * UseProvider() and registers them before it creates the nodes. Nodes held by locals of a test
 * body are gone before TearDown() counts what is left.
 */
#pragma once
// Shared fixture of the syntax-tree tests: a small dialect, a few node and
// extender classes, and a context whose registry must be empty after each test.

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <ostream>

#include "common/printers.h"
#include "core/vxAST.h"
#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

// A dialect whose reserved words may not stand unquoted.
class TTestSyntaxProvider : public TvxBaseSyntaxProvider
{
public:
    using TvxBaseSyntaxProvider::TvxBaseSyntaxProvider;
    bool IsValidIdentInternal(const QString &AIdent) const override
    {
        static const QStringList reserved{QStringLiteral("select"), QStringLiteral("from"),
                                          QStringLiteral("order")};
        // Compares whole words without regard to case: "Select" is refused, "selects" is accepted.
        return !reserved.contains(AIdent, Qt::CaseInsensitive);
    }
};

// A node with two children; TTestB adds a third.
class TTestA : public TastNode
{
    VX_AST_CLASS(TTestA, TastNode)

public:
    TastChild<TastNode> Left;
    TastChild<TastNode> Right;
    QString Tag;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override
    {
        // The tag is joined to the opening bracket as one symbol, so a childless node tagged n
        // writes <n>.
        Builder->WriteSymbol(QStringLiteral("<") + Tag);
        if (Left)
            Left->BuildSQL(Builder, Format);
        if (Right)
            Right->BuildSQL(Builder, Format);
        Builder->WriteSymbol(QStringLiteral(">"));
    }

protected:
    void RegisterASTFields(TastFieldsList *AList) override
    {
        // The inherited slots must come first, because tests rely on the indexes: 0 is the
        // extender slot, 1 is Left, 2 is Right, and TTestB's Extra is 3.
        inherited::RegisterASTFields(AList);
        AList->Add(&Left, &StaticClass());
        AList->Add(&Right, &StaticClass());
    }
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override
    {
        inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
        // Tag is no registered slot, so it is copied by hand; a source of an unrelated class
        // leaves it unchanged.
        if (auto *source = dynamic_cast<TTestA *>(ASource))
            Tag = source->Tag;
    }
    // Receives the arguments that follow the context in Create(); without them Tag stays empty.
    void Init(const QString &ATag) { Tag = ATag; }
};

class TTestB : public TTestA
{
    VX_AST_CLASS(TTestB, TTestA)

public:
    TastChild<TastNode> Extra;

protected:
    void RegisterASTFields(TastFieldsList *AList) override
    {
        inherited::RegisterASTFields(AList);
        AList->Add(&Extra, &StaticClass());
    }
};

// Stands for a FROM source; TTestRef references one.
class TTestSource : public TastNode
{
    VX_AST_CLASS(TTestSource, TastNode)
};

class TTestRef : public TastNode
{
    VX_AST_CLASS(TTestRef, TastNode)

public:
    // Borrowed, not owned: it is not a registered slot, so freeing this node leaves the source
    // alive.
    TastNodeBase *Source = nullptr;

    void GetReferencedDatasources(TastNodesList &AList) override
    {
        if (Source)
            AList.append(Source);
    }
    bool ReplaceReferencesToDatasource(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                       TvxFieldRenames *AFieldRenames) override
    {
        // Matches by pointer identity, and the result tells the caller whether this node changed.
        if (Source != fsFrom)
            return false;
        Source = fsTo;
        return true;
    }

protected:
    void Init(TastNodeBase *ASource) { Source = ASource; }
};

// Extenders: one writes brackets around the node, one carries a child slot.
class TTestExtender : public TastExtender
{
    VX_AST_CLASS(TTestExtender, TastExtender)

public:
    TastChild<TastNode> Note;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override
    {
        Builder->WriteSymbol(QStringLiteral("["));
        // Calls the direct writer so that only the node's own text lands between the brackets: <n>
        // becomes [<n>].
        n->BuildSQLDirect(Builder, Format);
        Builder->WriteSymbol(QStringLiteral("]"));
    }

protected:
    void RegisterASTFields(TastFieldsList *AList) override
    {
        inherited::RegisterASTFields(AList);
        // Registered under TastExtender, as in TTestExtender2, so that Note counts as a shared
        // field and survives when one extender class replaces the other.
        AList->Add(&Note, &TastExtender::StaticClass());
    }
};

// Leaves BuildSQLForNode() alone, so a node carrying it writes <n> without brackets.
class TTestExtender2 : public TastExtender
{
    VX_AST_CLASS(TTestExtender2, TastExtender)

public:
    TastChild<TastNode> Note;

protected:
    void RegisterASTFields(TastFieldsList *AList) override
    {
        inherited::RegisterASTFields(AList);
        AList->Add(&Note, &TastExtender::StaticClass());
    }
};

class AstTest : public ::testing::Test
{
protected:
    void SetUp() override { Context = std::make_unique<TvxBaseSQLContext>(); }
    void TearDown() override
    {
        // Every test frees what it created: nothing may stay registered.
        EXPECT_EQ(Context->AstNodesCount(), 0);
        // The context goes while its provider still exists; plain member destruction would free
        // Provider first, as it is declared last.
        Context.reset();
        Provider.reset();
    }

    // The fixture keeps ownership; the returned pointer is valid until the next call or
    // TearDown().
    TvxBaseSyntaxProvider *UseProvider(TvxIdentCaseSensitivity ACaseSens = icsSensitiveUpperCase)
    {
        Provider = std::make_unique<TTestSyntaxProvider>();
        Provider->SetIdentCaseSens(ACaseSens);
        Context->SetSyntaxProvider(Provider.get());
        return Provider.get();
    }

    // The SQL of ANode written by the context's expression builder.
    QString Sql(TastNode *ANode) { return ANode->SimpleSQL(Context->SQLBuilderExpression()); }

    std::unique_ptr<TvxBaseSQLContext> Context;
    std::unique_ptr<TvxBaseSyntaxProvider> Provider;
};
