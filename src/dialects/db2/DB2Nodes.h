#pragma once
// Syntax-tree nodes and extenders of the DB2 dialect:
// - the clauses DB2 writes after a SELECT statement: FOR UPDATE [OF ...],
//   FOR READ ONLY, FOR FETCH ONLY, OPTIMIZE FOR n ROWS and the isolation
//   clause WITH RR|RS|CS|UR [USE AND KEEP ... LOCKS];
// - the statement extender (registered for the top-level statement only),
//   which writes them after ORDER BY and FETCH FIRST;
// - the FROM-object extender (TABLESAMPLE) and the FROM-query extender
//   (LATERAL or TABLE and the RETURN DATA UNTIL continue handler).

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"

class TvxBaseSyntaxProvider;

// FOR UPDATE [OF column, ...]: the list holds the columns (TSQLObjectColumn).
class TDB2SQLForUpdateClause : public TastNodeWithList
{
    VX_AST_CLASS(TDB2SQLForUpdateClause, TastNodeWithList)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// FOR READ ONLY
class TDB2SQLForReadOnlyClause : public TastNode
{
    VX_AST_CLASS(TDB2SQLForReadOnlyClause, TastNode)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// FOR FETCH ONLY
class TDB2SQLForFetchOnlyClause : public TastNode
{
    VX_AST_CLASS(TDB2SQLForFetchOnlyClause, TastNode)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// OPTIMIZE FOR n ROW|ROWS ("Row" exactly when the count is written 1).
class TDB2SQLOptimizeForClause : public TastNode
{
    VX_AST_CLASS(TDB2SQLOptimizeForClause, TastNode)

public:
    TastChild<TastTokenNumber> Count;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// WITH RR|RS|CS|UR [USE AND KEEP SHARE|UPDATE|EXCLUSIVE LOCKS]
class TDB2SQLIsolationClause : public TastNode
{
    VX_AST_CLASS(TDB2SQLIsolationClause, TastNode)

public:
    TastChild<TastTokenKeyword> IsolationType;
    TastChild<TastTokenKeyword> LockType; // nil without USE AND KEEP

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// --- extenders ----------------------------------------------------------------------

// The top-level statement: WITH, the blocks, ORDER BY, OFFSET, FETCH FIRST,
// then the FOR clause, OPTIMIZE FOR and the isolation clause, within the
// format's global indent.
class TDB2SQLSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(TDB2SQLSelectStatementExtender, TastExtender)

public:
    // TDB2SQLForUpdateClause, TDB2SQLForReadOnlyClause or TDB2SQLForFetchOnlyClause.
    TastChild<TastNode> ForClause;
    TastChild<TDB2SQLOptimizeForClause> OptimizeForClause;
    TastChild<TDB2SQLIsolationClause> IsolationClause;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void BuildForClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildOptimizeForClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildIsolationClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
};

// A FROM object with its TABLESAMPLE clause (a token list).
class TDB2SQLFromObjectExtender : public TastExtender
{
    VX_AST_CLASS(TDB2SQLFromObjectExtender, TastExtender)

public:
    TastChild<TastNodeWithList> TableSample;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// A derived table written LATERAL (...) or TABLE (...), with the continue
// handler RETURN DATA UNTIL ... WITHIN before the sub-query.
class TDB2SQLFromQueryExtender : public TastExtender
{
    VX_AST_CLASS(TDB2SQLFromQueryExtender, TastExtender)

public:
    TastChild<TastTokenKeyword> Lateral; // "Lateral" or "Table"
    TastChild<TastNodeWithList> ContinueHandler;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The DB2 extenders, for the provider's constructor.
void RegisterDB2Extenders(TvxBaseSyntaxProvider *AProvider);

// The extender of a node when it is of class T (nil otherwise or without one).
template <class T>
T *DB2Extender(const TastNode *ANode)
{
    return ANode ? dynamic_cast<T *>(ANode->Extender()) : nullptr;
}
