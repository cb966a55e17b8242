#pragma once
// FROM sources and joins.
//
//   TSQLFromSource                 base: join kind, ON condition, alias, column names
//     TSQLFromObject               a table, view or CTE reference (FromObj)
//     TSQLFromQuery                a derived table (SubQuery)
//     TSQLFromFunction             a table function or stored procedure
//       TSQLFromBuiltInFunction    a dialect's built-in table function
//     TSQLFromNodesList            a dialect source written from its nodes as they are
//     TSQLFromGroup                sources joined together; TSQLFromClause is the top one
//
// Each source after the first in a group carries its join kind (nil for a
// comma) and its ON condition:
//
//   auto *from = TSQLFromClause::Create(ctx);
//   from->Add(a);                                   // Orders o
//   b->JoinKind.Set(TSQLJoinKindLeft::Create(ctx));
//   b->JoinOn.Set(condition);
//   from->Add(b);                                   // LEFT JOIN Customers c ON ...
//
// A source also decides how the columns bound to it are qualified
// (BuildColumnPrefix / BuildColumnSuffix).

#include <QList>
#include <QString>

#include <memory>

#include "core/vxASTReferences.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"

class TSQLExpressionItem;
class TSQLExpressionsList;
class TSQLSubSelectStatement;
class TSQLWithClauseItem;
class TastAliasExpressionsList;
class TvxMetadataObject;
class TvxMetadataFieldsList;
class TvxMetadataContainer;

// ---------------------------------------------------------------------------
// Join kinds

class TSQLJoinKind : public TastNode
{
    VX_AST_CLASS(TSQLJoinKind, TastNode)

public:
    // A NATURAL join (written only where the dialect supports it).
    bool Natural = false;

    virtual bool IsLeftOuter() { return false; }
    virtual bool IsRightOuter() { return false; }

protected:
    // The keyword "Natural" and a space when Natural and the dialect
    // supports natural joins.
    void BuildNatural(TSQLBuilder *Builder);
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLJoinKindInner : public TSQLJoinKind
{
    VX_AST_CLASS(TSQLJoinKindInner, TSQLJoinKind)

public:
    // The INNER keyword was written or is wanted (true after creation).
    bool Inner = true;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// A cross join; never natural.
class TSQLJoinKindCross : public TSQLJoinKind
{
    VX_AST_CLASS(TSQLJoinKindCross, TSQLJoinKind)

public:
    // Written with the word INNER instead of CROSS.
    bool Inner = false;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLJoinKindCrossApply : public TSQLJoinKind
{
    VX_AST_CLASS(TSQLJoinKindCrossApply, TSQLJoinKind)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLJoinKindOuterApply : public TSQLJoinKind
{
    VX_AST_CLASS(TSQLJoinKindOuterApply, TSQLJoinKind)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// Base of LEFT, RIGHT and FULL joins.
class TSQLJoinKindOuter : public TSQLJoinKind
{
    VX_AST_CLASS(TSQLJoinKindOuter, TSQLJoinKind)

public:
    // The OUTER keyword was written.
    bool Outer = false;
    // An EXCEPTION join: the word EXCEPTION stands where OUTER would.
    bool Exception = false;

protected:
    // natural part, AWord, space, outer part, "Join"
    void BuildOuterJoin(TSQLBuilder *Builder, const QString &AWord);
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLJoinKindLeft : public TSQLJoinKindOuter
{
    VX_AST_CLASS(TSQLJoinKindLeft, TSQLJoinKindOuter)

public:
    bool IsLeftOuter() override { return true; }
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLJoinKindRight : public TSQLJoinKindOuter
{
    VX_AST_CLASS(TSQLJoinKindRight, TSQLJoinKindOuter)

public:
    bool IsRightOuter() override { return true; }
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLJoinKindFull : public TSQLJoinKindOuter
{
    VX_AST_CLASS(TSQLJoinKindFull, TSQLJoinKindOuter)

public:
    bool IsLeftOuter() override { return true; }
    bool IsRightOuter() override { return true; }
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// ---------------------------------------------------------------------------
// The alias of a FROM source

class TSQLAliasObjectAlias : public TastNode
{
    VX_AST_CLASS(TSQLAliasObjectAlias, TastNode)

public:
    // AS was written.
    bool AsKeyword = false;
    TastChild<TastTokenIdentifier> Alias;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // The alias identifier alone.
    void BuildAliasName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// ---------------------------------------------------------------------------
// TSQLFromSource

class TSQLFromSource : public TastNode
{
    VX_AST_CLASS(TSQLFromSource, TastNode)

protected:
    // Out of line: the catalog list the node owns is only declared here.
    explicit TSQLFromSource(TvxBaseSQLContext *ASQLContext);

public:
    ~TSQLFromSource() override;

    // The join kind before the source (nil for the first source of a group
    // and for a comma).
    TastChild<TSQLJoinKind> JoinKind;
    // The ON condition, or nil.
    TastChild<TSQLExpressionItem> JoinOn;
    TastChild<TSQLAliasObjectAlias> Alias;
    // The explicit column names after the alias: x(a, b).
    TastChild<TastAliasExpressionsList> ColumnNamesList;

    // The catalog object the source stands for; nil once the catalog no
    // longer holds it.
    TvxMetadataObject *MetadataObject() const;
    void SetMetadataObject(TvxMetadataObject *AValue) { fMetadataObject = AValue; }
    // The columns the source exposes (owned; never nil once created).
    TvxMetadataFieldsList *FieldsList() const { return fFieldsList.Get(SQLContext()); }
    // Copies the given list (unless it is the same object).
    void SetFieldsList(TvxMetadataFieldsList *AValue);

    // True when the source has an alias with an identifier.
    bool HasAlias() const;

    // Writes what qualifies a column bound to this source; true when
    // something was written (the caller then writes ".").
    virtual bool BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // Writes what follows a column bound to this source (a DB link).
    virtual void BuildColumnSuffix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The source without alias and column names.
    virtual void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) = 0;
    virtual void BuildAlias(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // Computes FieldsList, the columns the source exposes (called by the
    // column binding; ACTEList and AFromSourcesList are what it has gathered).
    // The base asks the server for the columns of the source's expression.
    virtual void CalcFieldsList(TastNodesList *ACTEList, TastNodesList *AFromSourcesList, QObject *AConnection);

    // The join words, or "," when there is no join kind.
    void BuildJoinOperator(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // "(names)" when ColumnNamesList is set.
    void BuildColumnNamesList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The expression written in one build of ASQLBuilder.
    QString GetSimpleExpression(TSQLBuilder *ASQLBuilder);

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

    TvxMetadataObject *fMetadataObject = nullptr;
    TastNodeFieldsList fFieldsList;
};

// ---------------------------------------------------------------------------
// TSQLFromObject

class TSQLFromObject : public TSQLFromSource
{
    VX_AST_CLASS(TSQLFromObject, TSQLFromSource)

public:
    // The object's qualified name; bound to this source once columns are bound.
    TastChild<TSQLDatabaseObject> FromObj;

    // The common table expression this source names (not owned), or nil.
    TSQLWithClauseItem *CTEObject() const { return fCTEObject; }
    void SetCTEObject(TSQLWithClauseItem *AValue) { fCTEObject = AValue; }

    bool BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildColumnSuffix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // Without an alias, an expanded virtual object gets one with its name.
    void BuildAlias(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void CalcFieldsList(TastNodesList *ACTEList, TastNodesList *AFromSourcesList, QObject *AConnection) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

private:
    TSQLWithClauseItem *fCTEObject = nullptr;
};

// ---------------------------------------------------------------------------
// TSQLFromQuery: a derived table

class TSQLFromQuery : public TSQLFromSource
{
    VX_AST_CLASS(TSQLFromQuery, TSQLFromSource)

public:
    TastChild<TSQLSubSelectStatement> SubQuery;

    // The alias when there is one; an unaliased derived table qualifies
    // nothing.
    bool BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // The result columns of the sub-query's first SELECT block.
    void CalcFieldsList(TastNodesList *ACTEList, TastNodesList *AFromSourcesList, QObject *AConnection) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// ---------------------------------------------------------------------------
// TSQLFromFunction: a table function or stored procedure

class TSQLFromFunction : public TSQLFromSource
{
    VX_AST_CLASS(TSQLFromFunction, TSQLFromSource)

public:
    // The function's name, bound to this source.
    TastChild<TSQLDatabaseObject> Name;
    TastChild<TSQLExpressionsList> Params;
    bool Lateral = false;

    bool BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void CalcFieldsList(TastNodesList *ACTEList, TastNodesList *AFromSourcesList, QObject *AConnection) override;

    // The parameters (without brackets) as the context's expression builder
    // writes them.
    QString ParamsExpression();
    // The text is parsed as an expression list by the context (a parse error
    // raises and leaves the parameters unchanged); Params then holds the
    // parsed list, or nothing for an empty text.
    void SetParamsExpression(const QString &AValue);

    // "Lateral" and a space when Lateral.
    void BuildLateral(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildFunctionNameExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildParamsExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The name part alone, written in one build of ASQLBuilder.
    QString GetFunctionNameExpression(TSQLBuilder *ASQLBuilder);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLFromBuiltInFunction : public TSQLFromFunction
{
    VX_AST_CLASS(TSQLFromBuiltInFunction, TSQLFromFunction)

public:
    // Written after "@@", as it was read, so that it reads back as a
    // built-in function and not as the user's function of that name. A
    // function named by a keyword (OPENQUERY) is written without it.
    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// ---------------------------------------------------------------------------
// TSQLFromNodesList: a dialect's source written from its nodes

class TSQLFromNodesList : public TSQLFromSource
{
    VX_AST_CLASS(TSQLFromNodesList, TSQLFromSource)

public:
    TastChild<TastNodeWithList> Items;

    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// ---------------------------------------------------------------------------
// TSQLFromGroup: sources joined together

class TSQLFromGroup : public TSQLFromSource
{
    VX_AST_CLASS(TSQLFromGroup, TSQLFromSource)

public:
    ~TSQLFromGroup() override;

    int Count() const { return static_cast<int>(fItems.size()); }
    TSQLFromSource *Items(int AIndex) const { return fItems.at(AIndex); }

    // Appends a source (the group owns it); returns its index.
    int Add(TSQLFromSource *Joined);
    int Add(TvxOwned<TSQLFromSource> Joined)
    {
        const int index = Add(Joined.get());
        Joined.release();
        return index;
    }
    int IndexOf(TSQLFromSource *fs) const { return static_cast<int>(fItems.indexOf(fs)); }
    // Removes and frees the source at AIndex.
    void Delete(int AIndex);
    // Take a source out without freeing it (nil when AItem is absent).
    TSQLFromSource *Extract(TSQLFromSource *AItem);
    TSQLFromSource *Extract(int AIndex);
    void Clear();

    void GetMyChildren(TastNodesList &AList) override;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // A group exposes no columns of its own (its sources do).
    void CalcFieldsList(TastNodesList *ACTEList, TastNodesList *AFromSourcesList, QObject *AConnection) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

private:
    TastItems<TSQLFromSource> fItems;
};

// The FROM clause of a SELECT block.
class TSQLFromClause : public TSQLFromGroup
{
    VX_AST_CLASS(TSQLFromClause, TSQLFromGroup)
};

// ---------------------------------------------------------------------------
// What the dialect answers while nodes are written: without a syntax provider
// every answer is false and both separators are ".".

struct TvxDialectAnswers
{
#define VX_DIALECT_ANSWER(AName) \
    static bool AName(TvxBaseSQLContext *AContext) \
    { \
        TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider(); \
        return provider && provider->AName(); \
    }

    VX_DIALECT_ANSWER(IsSupportNaturalJoin)
    VX_DIALECT_ANSWER(IsInnerKeywordInLinksMandatory)
    VX_DIALECT_ANSWER(IsOuterKeywordInLinksMandatory)
    VX_DIALECT_ANSWER(IsAsKeywordInObjectAliasMandatory)
    VX_DIALECT_ANSWER(IsAsKeywordInExpressionAliasMandatory)
    VX_DIALECT_ANSWER(IsBracketsInComplexJoinMandatory)
    VX_DIALECT_ANSWER(IsSupportEmptyBracketsInStoredProcs)
    VX_DIALECT_ANSWER(IsSupportSchemas)
    VX_DIALECT_ANSWER(GetUseObjectNamesAsDefaultAliases)
#undef VX_DIALECT_ANSWER

    static QString GetDatabaseNameSeparator(TvxBaseSQLContext *AContext)
    {
        TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
        return provider ? provider->GetDatabaseNameSeparator() : QStringLiteral(".");
    }
    static QString GetObjectNameSeparator(TvxBaseSQLContext *AContext)
    {
        TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
        return provider ? provider->GetObjectNameSeparator() : QStringLiteral(".");
    }
    // The dialect's wrapper around a stored-procedure call.
    static void BeginBuildWrapperForStoredProc(TvxBaseSQLContext *AContext, TSQLBuilder *Builder,
                                               TSQLBuilderSelectFormat *Format)
    {
        if (TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider())
            provider->BeginBuildWrapperForStoredProc(Builder, Format);
    }
    static void EndBuildWrapperForStoredProc(TvxBaseSQLContext *AContext, TSQLBuilder *Builder,
                                             TSQLBuilderSelectFormat *Format)
    {
        if (TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider())
            provider->EndBuildWrapperForStoredProc(Builder, Format);
    }
};
