#pragma once
// Syntax-tree nodes and extenders of the MySQL dialect: what the shared tree
// has no place for. Nodes: the targets of SELECT ... INTO OUTFILE (with its
// FIELDS and LINES options) and INTO DUMPFILE. Extenders (attached by the
// provider to every node of their class):
// - TMYSQLSubQuerySelectExpressionExtender, of every SELECT block: the select
//   options (HIGH_PRIORITY ... SQL_CALC_FOUND_ROWS), the INTO target, LIMIT,
//   PROCEDURE and the lock clause, written in MySQL's clause order;
// - TMYSQLGroupByListExtender, of every GROUP BY list: WITH ROLLUP;
// - TMYSQLastTokenStringExtender, of every string literal: the character-set
//   introducer (_utf8'abc') and COLLATE.

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTTokens.h"

#include <cstdint>

class TSQLGroupByList;
class TSQLSubQuerySelectExpression;
class TSQLSubSelectStatement;

// The options after SELECT, by bit number.
enum TMYSQLSubQuerySelectOption : int {
    myopHighPriority = 0,
    myopStraightJoin = 1,
    myopSQLSmallResult = 2,
    myopSQLBigResult = 3,
    myopSQLBufferResult = 4,
    myopSQLCache = 5,
    myopSQLNoCache = 6,
    myopSQLCalcFoundRows = 7,
};
using TMYSQLSubQuerySelectOptions = uint8_t;
constexpr TMYSQLSubQuerySelectOptions MySQLOptionBit(TMYSQLSubQuerySelectOption AOption)
{
    return TMYSQLSubQuerySelectOptions(1u << AOption);
}

enum TMYSQLSubQueryLockMode : uint8_t {
    mylmNone = 0,
    mylmForUpdate = 1,   // FOR UPDATE
    mylmLockInShare = 2, // LOCK IN SHARE MODE
};

// The common base of the two INTO targets: the file name.
class TMYSQLSelectIntoFile : public TastNode
{
    VX_AST_CLASS(TMYSQLSelectIntoFile, TastNode)

public:
    TastChild<TastTokenString> FileName;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// INTO OUTFILE 'file' [FIELDS [TERMINATED BY ..] [[OPTIONALLY] ENCLOSED BY ..]
// [ESCAPED BY ..]] [LINES [STARTING BY ..] [TERMINATED BY ..]].
class TMYSQLSelectIntoOutfile : public TMYSQLSelectIntoFile
{
    VX_AST_CLASS(TMYSQLSelectIntoOutfile, TMYSQLSelectIntoFile)

public:
    TastChild<TastTokenString> FieldsTerminatedBy;
    bool FieldsEnclosedByOptionally = false;
    TastChild<TastTokenString> FieldsEnclosedBy;
    TastChild<TastTokenString> FieldsEscapedBy;
    TastChild<TastTokenString> LinesStartingBy;
    TastChild<TastTokenString> LinesTerminatedBy;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// INTO DUMPFILE 'file'.
class TMYSQLSelectIntoDumpFile : public TMYSQLSelectIntoFile
{
    VX_AST_CLASS(TMYSQLSelectIntoDumpFile, TMYSQLSelectIntoFile)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TMYSQLSubQuerySelectExpressionExtender : public TastExtender
{
    VX_AST_CLASS(TMYSQLSubQuerySelectExpressionExtender, TastExtender)

public:
    TMYSQLSubQuerySelectOptions Options = 0;
    TastChild<TMYSQLSelectIntoFile> IntoFile;
    TastChild<TSQLLimit> Limit;
    TastChild<TSQLExpressionItem> Proc; // the call after PROCEDURE
    TMYSQLSubQueryLockMode Lock = mylmNone;

    bool HasOption(TMYSQLSubQuerySelectOption AOption) const { return (Options & MySQLOptionBit(AOption)) != 0; }
    void SetOption(TMYSQLSubQuerySelectOption AOption, bool AOn)
    {
        if (AOn)
            Options |= MySQLOptionBit(AOption);
        else
            Options &= TMYSQLSubQuerySelectOptions(~MySQLOptionBit(AOption));
    }

    // SELECT [mode] [options] items [INTO] [FROM] [WHERE] [GROUP BY] [HAVING]
    // [WINDOW] [ORDER BY] [LIMIT] [PROCEDURE] [lock].
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

    void BuildIntoFile(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // While its statement prints: the statement whose ORDER BY this block
    // writes before its own LIMIT, PROCEDURE and lock clause (MySQL reads
    // those after ORDER BY); nil otherwise.
    TSQLSubSelectStatement *OuterOrderBy = nullptr;
    void BuildLimit(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildProc(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildLock(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TMYSQLGroupByListExtender : public TastExtender
{
    VX_AST_CLASS(TMYSQLGroupByListExtender, TastExtender)

public:
    bool WithRollup = false;

    // The grouping items, then WITH ROLLUP when set.
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TMYSQLastTokenStringExtender : public TastExtender
{
    VX_AST_CLASS(TMYSQLastTokenStringExtender, TastExtender)

public:
    TastChild<TastTokenIdentifier> Charset;   // the introducer before the quote
    TastChild<TastTokenIdentifier> Collation; // the name after COLLATE

    // [introducer]'text' [COLLATE name], introducer and quote adjacent.
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// Of every select item's alias: a string alias after a bare word is written
// after AS whatever the format asks. Without AS the server would read a bare
// DATE, TIME or TIMESTAMP before it (a column so named) as a typed literal
// with the string, and a bare character-set name before it as the string's
// introducer.
class TMYSQLAliasExpressionAliasExtender : public TastExtender
{
    VX_AST_CLASS(TMYSQLAliasExpressionAliasExtender, TastExtender)

public:
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// Of every statement and sub-query: when the last SELECT block ends in LIMIT,
// PROCEDURE or a lock clause and the ORDER BY is the statement's, the block
// writes that ORDER BY before them, so the text stays MySQL's order
// (SELECT ... ORDER BY a LIMIT 10, never ... LIMIT 10 ORDER BY a).
class TMYSQLSubSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(TMYSQLSubSelectStatementExtender, TastExtender)

public:
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void BuildStatement(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
};

class TMYSQLSelectStatementExtender : public TMYSQLSubSelectStatementExtender
{
    VX_AST_CLASS(TMYSQLSelectStatementExtender, TMYSQLSubSelectStatementExtender)

public:
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// The extenders of a node, or nil (not made under the MySQL provider).
TMYSQLSubQuerySelectExpressionExtender *MySQLSelectExtender(TastNode *ASelect);
TMYSQLGroupByListExtender *MySQLGroupByExtender(TastNode *AGroupBy);
TMYSQLastTokenStringExtender *MySQLStringExtender(TastNode *AString);
