#pragma once
// Syntax-tree nodes and extenders of the Oracle dialect.
//
// The shared tree has no place for FOR UPDATE with NOWAIT or WAIT, the
// subquery restriction (WITH READ ONLY / WITH CHECK OPTION), hierarchical
// queries (START WITH / CONNECT BY), partitions, SAMPLE, ONLY, the MODEL
// clause, SEARCH and CYCLE of a common table expression and the PARTITION BY
// of a partitioned outer join. The dialect keeps them in node classes of its
// own and in five extenders, which the provider attaches to shared nodes
// (RegisterOracleExtenders) and which write the whole node in the server's
// clause order.

#include <QString>

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"

class TvxBaseSyntaxProvider;

enum ToraSQLForUpdateWaitMode { owmDefault, owmNoWait, owmWait, owmSkipLocked };
enum ToraSQLSubQueryRestrictionType { osrWithReadOnly, osrWithCheckOption };
enum ToraPartitionType { opPartition, opSubPartition };
enum ToraNavType { ntNone, ntIgnore, ntKeep };
enum ToraUniqueType { uqtNone, uqtDimension, uqtSingleReference };
enum ToraReturnRowsType { rrAll, rrUpdated };
enum ToraSQLModelUpdateType { utNone, utUpdate, utUpsert, utUpsertAll };
enum ToraSQLModelOrderType { otNone, otAutomatic, otSequental };

// FOR UPDATE [ OF columns ] [ NOWAIT | WAIT n ]; the columns are the list.
class ToraSQLForUpdateClause : public TastNodeWithList
{
    VX_AST_CLASS(ToraSQLForUpdateClause, TastNodeWithList)

public:
    ToraSQLForUpdateWaitMode WaitMode = owmDefault;
    int WaitTime = 0;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// WITH READ ONLY | WITH CHECK OPTION [ CONSTRAINT c ].
class ToraSQLSubQueryRestrictionClause : public TastNode
{
    VX_AST_CLASS(ToraSQLSubQueryRestrictionClause, TastNode)

public:
    ToraSQLSubQueryRestrictionType RestrictionType = osrWithReadOnly;
    TastChild<TSQLExpressionItem> Constraint;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// [ START WITH condition ] CONNECT BY [ NOCYCLE ] condition.
class ToraSQLHierarchicalQueryClause : public TastNode
{
    VX_AST_CLASS(ToraSQLHierarchicalQueryClause, TastNode)

public:
    TastChild<TSQLExpressionItem> StartWith;
    TastChild<TSQLExpressionItem> ConnectBy;
    bool NoCycle = false;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildStartWith(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildConnectBy(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The conditions stay when a FROM source goes: they are the query's own.
    void RemoveFieldsReferencingDatasource(TastNodeBase *) override {}

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// CONNECT BY ... START WITH ..., written in that order.
class ToraSQLHierarchicalQueryClause2 : public ToraSQLHierarchicalQueryClause
{
    VX_AST_CLASS(ToraSQLHierarchicalQueryClause2, ToraSQLHierarchicalQueryClause)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// ONLY ( object ).
class ToraSQLFromObjectOnly : public TSQLFromObject
{
    VX_AST_CLASS(ToraSQLFromObjectOnly, TSQLFromObject)

public:
    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// PARTITION ( name ) | SUBPARTITION ( name ).
class ToraSQLPartitionClause : public TastNode
{
    VX_AST_CLASS(ToraSQLPartitionClause, TastNode)

public:
    ToraPartitionType PartitionType = opPartition;
    TastChild<TastTokenIdentifier> Partition;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// SAMPLE [ BLOCK ] ( percent ) [ SEED ( seed ) ]; the numbers as written.
class ToraSQLSampleClause : public TastNode
{
    VX_AST_CLASS(ToraSQLSampleClause, TastNode)

public:
    bool Block = false;
    QString Percent;
    QString Seed;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// --- MODEL ---------------------------------------------------------------------------

class ToraSQLModelCellReferenceOptions : public TastNode
{
    VX_AST_CLASS(ToraSQLModelCellReferenceOptions, TastNode)

public:
    ToraNavType NavType = ntNone;
    ToraUniqueType UniqueType = uqtNone;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class ToraSQLModelReturnRowsClause : public TastNode
{
    VX_AST_CLASS(ToraSQLModelReturnRowsClause, TastNode)

public:
    ToraReturnRowsType ReturnRows = rrAll;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// expression [ [ AS ] alias ] of DIMENSION BY or MEASURES.
class ToraSQLModelColumn : public TastNode
{
    VX_AST_CLASS(ToraSQLModelColumn, TastNode)

public:
    TastChild<TSQLExpressionItem> Expression;
    TastChild<TSQLAliasExpression> Alias;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// Model columns, written with "," and a space between them.
class ToraSQLModelColumnsList : public TastNodeWithList
{
    VX_AST_CLASS(ToraSQLModelColumnsList, TastNodeWithList)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// [ PARTITION BY ... [ alias ] ] DIMENSION BY ( ... ) MEASURES ( ... ).
class ToraSQLModelColumnClauses : public TastNode
{
    VX_AST_CLASS(ToraSQLModelColumnClauses, TastNode)

public:
    // PARTITION BY (a x, b): its columns with their aliases; or, as the
    // form with one alias after the brackets reads, the clause as read and
    // that alias.
    TastChild<ToraSQLModelColumnsList> PartitionColumns;
    TastChild<TastNodeWithList> Partition;
    TastChild<TastTokenIdentifier> PartitionAlias;
    TastChild<ToraSQLModelColumnsList> Columns1;
    TastChild<ToraSQLModelColumnsList> Columns2;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// measure [ dimension values ]; the values are the list.
class ToraSQLModelCellAssignment : public TastNodeWithList
{
    VX_AST_CLASS(ToraSQLModelCellAssignment, TastNodeWithList)

public:
    TastChild<TSQLObjectColumn> MeasureColumn;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// [ UPDATE | UPSERT [ ALL ] ] cell [ ORDER BY ... ] = expression.
class ToraSQLModelRuleItem : public TastNode
{
    VX_AST_CLASS(ToraSQLModelRuleItem, TastNode)

public:
    ToraSQLModelUpdateType UpdateType = utNone;
    TastChild<ToraSQLModelCellAssignment> CellAssignment;
    TastChild<TSQLOrderByClause> OrderByClause;
    TastChild<TSQLExpressionItem> Expression;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// RULES [ UPDATE | UPSERT [ ALL ] ] [ AUTOMATIC | SEQUENTIAL ORDER ]
// [ ITERATE ( n ) [ UNTIL ( condition ) ] ] ( rules ); the rules are the list.
class ToraSQLModelRulesClause : public TastNodeWithList
{
    VX_AST_CLASS(ToraSQLModelRulesClause, TastNodeWithList)

public:
    ToraSQLModelUpdateType UpdateType = utNone;
    ToraSQLModelOrderType OrderType = otNone;
    TastChild<TastTokenNumber> IterateCount;
    TastChild<TSQLExpressionItem> IterateUntil;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// REFERENCE name ON ( sub-query ) column clauses [ cell reference options ].
class ToraSQLModelReference : public TastNode
{
    VX_AST_CLASS(ToraSQLModelReference, TastNode)

public:
    TastChild<TastTokenIdentifier> Name;
    TastChild<TSQLSubSelectStatement> SubQuery;
    TastChild<ToraSQLModelColumnClauses> ColumnClauses;
    TastChild<ToraSQLModelCellReferenceOptions> CellReferenceOptions;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// [ MAIN name ] column clauses [ cell reference options ] rules.
class ToraSQLModelMain : public TastNode
{
    VX_AST_CLASS(ToraSQLModelMain, TastNode)

public:
    TastChild<TastTokenIdentifier> Name;
    TastChild<ToraSQLModelColumnClauses> ColumnClauses;
    TastChild<ToraSQLModelCellReferenceOptions> CellReferenceOptions;
    TastChild<ToraSQLModelRulesClause> RulesClause;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// MODEL [ options ] [ RETURN ... ROWS ] { reference } main; the reference
// models are the list.
class ToraSQLModelClause : public TastNodeWithList
{
    VX_AST_CLASS(ToraSQLModelClause, TastNodeWithList)

public:
    TastChild<ToraSQLModelCellReferenceOptions> CellReferenceOptions;
    TastChild<ToraSQLModelReturnRowsClause> ReturnRows;
    TastChild<ToraSQLModelMain> MainModel;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// --- extenders -------------------------------------------------------------------

// Each SELECT block: CONNECT BY after WHERE, MODEL after HAVING.
class ToraSQLSubQueryExtender : public TastExtender
{
    VX_AST_CLASS(ToraSQLSubQueryExtender, TastExtender)

public:
    TastChild<ToraSQLHierarchicalQueryClause> HierarchicalQueryClause;
    TastChild<ToraSQLModelClause> ModelClause;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// Every FROM source: PARTITION, SAMPLE and a flashback query (AS OF,
// VERSIONS BETWEEN) before the alias, the PARTITION BY of a partitioned
// outer join after it.
class ToraSQLFromSourceExtender : public TastExtender
{
    VX_AST_CLASS(ToraSQLFromSourceExtender, TastExtender)

public:
    TastChild<ToraSQLPartitionClause> Partition;
    TastChild<ToraSQLSampleClause> Sample;
    TastChild<TastNodeWithList> QueryPartition;
    TastChild<TastNodeWithList> Flashback;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void BuildQueryPartition(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
};

// A derived table: the restriction inside its brackets. It keeps the FROM
// source's fields too, so a partitioned outer join after a derived table is
// written back.
class ToraSQLFromQueryExtender : public ToraSQLFromSourceExtender
{
    VX_AST_CLASS(ToraSQLFromQueryExtender, ToraSQLFromSourceExtender)

public:
    TastChild<ToraSQLSubQueryRestrictionClause> SubQueryRestriction;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// A common table expression: SEARCH and CYCLE after it.
class ToraWithClauseItemExtender : public TastExtender
{
    VX_AST_CLASS(ToraWithClauseItemExtender, TastExtender)

public:
    TastChild<TastNodeWithList> SearchClause;
    TastChild<TastNodeWithList> CycleClause;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The top-level statement: FOR UPDATE and the restriction after ORDER BY,
// OFFSET and FETCH.
class ToraSQLSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(ToraSQLSelectStatementExtender, TastExtender)

public:
    TastChild<ToraSQLForUpdateClause> ForUpdate;
    TastChild<ToraSQLSubQueryRestrictionClause> SubQueryRestriction;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The extenders of the node classes above, for the provider's constructor.
void RegisterOracleExtenders(TvxBaseSyntaxProvider *AProvider);

// The extender of a node when it is of class T (nil otherwise or without one).
template <class T>
T *OracleExtender(const TastNode *ANode)
{
    return ANode ? dynamic_cast<T *>(ANode->Extender()) : nullptr;
}
