#include "core/vxASTStatements.h"

#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

// ---------------------------------------------------------------------------
// TSQLSubQueryExpression

VX_AST_DEFINE_CLASS(TSQLSubQueryExpression)

void TSQLSubQueryExpression::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLSubQueryExpression *>(ASource)) {
        fUnionOperator = source->fUnionOperator;
        fAll = source->fAll;
    }
}

void TSQLSubQueryExpression::BuildUnionOperator(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(fUnionOperator);
    if (fAll) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("All"));
    }
}

QString TSQLSubQueryExpression::GetSimpleUnionOperator(TSQLBuilder *ASQLBuilder)
{
    {
        TSQLBuildScope build(ASQLBuilder);
        BuildUnionOperator(ASQLBuilder, ASQLBuilder->MainQueryFormat());
    }
    return ASQLBuilder->Result();
}

// ---------------------------------------------------------------------------
// TSQLSubQuerySelectExpression

VX_AST_DEFINE_CLASS(TSQLSubQuerySelectExpression)

TSQLSubQuerySelectExpression::~TSQLSubQuerySelectExpression() = default;

void TSQLSubQuerySelectExpression::AfterConstruction()
{
    inherited::AfterConstruction();
}

void TSQLSubQuerySelectExpression::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SelectMode, &StaticClass());
    AList->Add(&SelectItems, &StaticClass());
    AList->Add(&From, &StaticClass());
    AList->Add(&Where, &StaticClass());
    AList->Add(&GroupBy, &StaticClass());
    AList->Add(&Having, &StaticClass());
    AList->Add(&Window, &StaticClass());
    AList->Add(&OrderBy, &StaticClass());
    AList->Add(&ResultOffset, &StaticClass());
    AList->Add(&FetchFirst, &StaticClass());
}

void TSQLSubQuerySelectExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSelectList(Builder, Format);
    BuildFromClause(Builder, Format);
    BuildWhereClause(Builder, Format);
    BuildGroupByClause(Builder, Format);
    BuildHavingClause(Builder, Format);
    BuildWindowClause(Builder, Format);
    BuildOrderByClause(Builder, Format);
    BuildResultOffsetClause(Builder, Format);
    BuildFetchFirstClause(Builder, Format);
}

void TSQLSubQuerySelectExpression::BuildSelectList(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildSelectMode(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildSelectListItems(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildFromClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildWhereClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildGroupByClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildHavingClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildWindowClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildOrderByClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildResultOffsetClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubQuerySelectExpression::BuildFetchFirstClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}

// ---------------------------------------------------------------------------
// TSQLSubQueryExpressions

VX_AST_DEFINE_CLASS(TSQLSubQueryExpressions)

TSQLSubQueryExpressions::~TSQLSubQueryExpressions()
{
    while (!fExpressions.isEmpty())
        delete fExpressions.takeLast();
}

TSQLSubQueryExpression *TSQLSubQueryExpressions::GetItems(int AIndex)
{
    return fExpressions.at(AIndex);
}

int TSQLSubQueryExpressions::GetCount()
{
    return static_cast<int>(fExpressions.size());
}

int TSQLSubQueryExpressions::Add(TSQLSubQueryExpression *ASubExpression)
{
    fExpressions.append(ASubExpression);
    return static_cast<int>(fExpressions.size()) - 1;
}

int TSQLSubQueryExpressions::Remove(TastNode *AItem)
{
    const int index = static_cast<int>(fExpressions.indexOf(static_cast<TSQLSubQueryExpression *>(AItem)));
    if (index >= 0)
        delete fExpressions.takeAt(index);
    return index;
}

void TSQLSubQueryExpressions::Delete(int AIndex)
{
    delete fExpressions.takeAt(AIndex);
}

TSQLSubQueryExpression *TSQLSubQueryExpressions::Extract(TSQLSubQueryExpression *AItem)
{
    const int index = static_cast<int>(fExpressions.indexOf(AItem));
    return index >= 0 ? fExpressions.takeAt(index) : nullptr;
}

TSQLSubQueryExpression *TSQLSubQueryExpressions::Extract(int AIndex)
{
    return fExpressions.takeAt(AIndex);
}

void TSQLSubQueryExpressions::Clear()
{
    while (!fExpressions.isEmpty())
        delete fExpressions.takeLast();
}

TSQLSubQuerySelectExpression *TSQLSubQueryExpressions::FirstUnionSubQuery()
{
    return nullptr;
}

void TSQLSubQueryExpressions::GetMyChildren(TastNodesList &AList)
{
    inherited::GetMyChildren(AList);
}

void TSQLSubQueryExpressions::BuildSQLDirect(TSQLBuilder *, TSQLBuilderSelectFormat *) {}

void TSQLSubQueryExpressions::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                  const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                  TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
}

// ---------------------------------------------------------------------------
// TSQLSubSelectStatement

VX_AST_DEFINE_CLASS(TSQLSubSelectStatement)

void TSQLSubSelectStatement::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&WithClause, &StaticClass());
    AList->Add(&OrderBy, &StaticClass());
    AList->Add(&ResultOffset, &StaticClass());
    AList->Add(&FetchFirst, &StaticClass());
}

void TSQLSubSelectStatement::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLSubSelectStatement *>(ASource))
        Lateral = source->Lateral;
}

void TSQLSubSelectStatement::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildWithClause(Builder, Format);
    BuildSelects(Builder, Format);
    BuildOrderByClause(Builder, Format);
    BuildResultOffsetClause(Builder, Format);
    BuildFetchFirstClause(Builder, Format);
}

void TSQLSubSelectStatement::BuildWithClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubSelectStatement::BuildSelects(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TSQLSubQueryExpressions::BuildSQLDirect(Builder, Format);
}
void TSQLSubSelectStatement::BuildOrderByClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubSelectStatement::BuildResultOffsetClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}
void TSQLSubSelectStatement::BuildFetchFirstClause(TSQLBuilder *, TSQLBuilderSelectFormat *) {}

void TSQLSubSelectStatement::BuildLateral(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    if (Lateral) {
        Builder->WriteKeyword(QStringLiteral("Lateral"));
        Builder->Space(3);
    }
}

// ---------------------------------------------------------------------------
// TSQLSelectStatement

VX_AST_DEFINE_CLASS(TSQLSelectStatement)

void TSQLSelectStatement::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLDirect(Builder, Format);
}

// ---------------------------------------------------------------------------
// TSQLSubSelectStatementProxy

VX_AST_DEFINE_CLASS(TSQLSubSelectStatementProxy)

TSQLSubSelectStatementProxy *TSQLSubSelectStatementProxy::CreateProxy(const TastNodeClass &AClass,
                                                                      TvxBaseSQLContext *ASQLContext, void *AParam,
                                                                      TastNodeBase *ASubQueryParent,
                                                                      TSQLSubSelectStatement *ASubQuery)
{
    VX_ASSERT(AClass.InheritsFrom(&StaticClass()));
    auto *proxy = static_cast<TSQLSubSelectStatementProxy *>(AClass.Create(ASQLContext));
    try {
        proxy->InitProxy(AParam, ASubQueryParent, ASubQuery);
    } catch (...) {
        delete proxy;
        throw;
    }
    return proxy;
}

void TSQLSubSelectStatementProxy::InitProxy(void *, TastNodeBase *, TSQLSubSelectStatement *) {}

TastNode *TSQLSubSelectStatementProxy::GetSubQueryAST(TvxBaseSQLContext *)
{
    throw EvxSubSelectStatementProxyError(QStringLiteral("GetSubQueryAST is not implemented"));
}

TastNodeBase *TSQLSubSelectStatementProxy::CloneInto(TvxBaseSQLContext *ASQLContext)
{
    return GetSubQueryAST(ASQLContext);
}

void TSQLSubSelectStatementProxy::GetMyChildren(TastNodesList &) {}

void TSQLSubSelectStatementProxy::BuildSQL(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    std::unique_ptr<TastNode> statement(GetSubQueryAST(SQLContext()));
    statement->BuildSQL(Builder, Format);
}

TSQLSubQueryExpression *TSQLSubSelectStatementProxy::GetItems(int) { return nullptr; }
int TSQLSubSelectStatementProxy::GetCount() { return 0; }
int TSQLSubSelectStatementProxy::Add(TSQLSubQueryExpression *) { return -1; }
int TSQLSubSelectStatementProxy::Remove(TastNode *) { return -1; }
void TSQLSubSelectStatementProxy::Delete(int) {}
TSQLSubQueryExpression *TSQLSubSelectStatementProxy::Extract(TSQLSubQueryExpression *) { return nullptr; }
TSQLSubQueryExpression *TSQLSubSelectStatementProxy::Extract(int) { return nullptr; }
void TSQLSubSelectStatementProxy::Clear() {}
TSQLSubQuerySelectExpression *TSQLSubSelectStatementProxy::FirstUnionSubQuery() { return nullptr; }

void TSQLSubSelectStatementProxy::DoConditionalAssign(TastNodeBase *, const TvxConditionalCloneCallback &,
                                                      const TvxConditionalCloneMappingCallback &, TastGarbage &)
{
    throw EvxSubSelectStatementProxyError(QStringLiteral("Assign can't be called with TSQLSubSelectStatementProxy"));
}
