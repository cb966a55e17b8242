#pragma once
// Parser of the PostgreSQL dialect. The grammar (PGSQL.grammar, resource
// ":/GRAMMAR/PGSQL") runs on the shared grammar engine; the rules that build
// the same nodes as the ANSI grammars use the shape-free builders of
// src/dialects/common, the others are built here (PGSQLPars.cpp: statements,
// sources and conditions; PGSQLParsValues.cpp: value expressions, calls,
// literals and types).
//
// ComparisonOperators holds the comparison operators the host declared on
// the provider (copied before every parse): an operand never starts with one
// of them, so a criteria cell may begin with one ("~~ 'a%'").

#include "core/vxGrammarParser.h"
#include "PGSQLGrammar.h"
#include "dialects/postgresql/PGSQLScan.h"

#include <QStringList>

class PGSQLParser : public TvxGrammarParser
{
public:
    PGSQLParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

    const QStringList &ComparisonOperators() const { return fComparisonOperators; }
    // Copies the lines (the caller keeps its list).
    void SetComparisonOperators(const QStringList &AValue) { fComparisonOperators = AValue; }

#define PGSQL_RULE_WAYCALC(name)                                                                                     \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(pr##name), ends); }
    PGSQL_GRAMMAR_RULES(PGSQL_RULE_WAYCALC)
#undef PGSQL_RULE_WAYCALC

private:
    QStringList fComparisonOperators;
};

// Builders of the value rules (PGSQLParsValues.cpp), registered with the others.
void RegisterPGSQLValueBuilders(TvxRuleBuilders &ABuilders);
// The spelling of a built-in function of the dialect's list, given in any
// letter case; empty when it is none (vxPGSQLSynProvider.cpp).
QString PGSQLBuiltinFunctionSpelling(const QString &AName);
