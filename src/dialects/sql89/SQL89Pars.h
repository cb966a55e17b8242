#pragma once
// Parser of the SQL-89 dialect. The grammar (SQL89.grammar, resource
// ":/GRAMMAR/SQL89") runs on the shared grammar engine. Its rules build the
// same nodes as the SQL-92 rules of the same name and shape, so the builders
// come from src/dialects/common (AnsiBuilders); only the rules SQL-89 writes
// its own way (its short list of data types, TRIM as its one built-in
// function name) are built here.
//
// SQL89Grammar.h is generated from the grammar at build time: the rule
// enumeration and the named alternatives the builders compare decisions with
// (SQL89Grammar::SQLType::kFLOAT, ...).

#include "core/vxGrammarParser.h"
#include "SQL89Grammar.h"
#include "dialects/sql89/SQL89Scan.h"

class SQL89Parser : public TvxGrammarParser
{
public:
    SQL89Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names: notBeforePredicate, looseLeftOperand
    // and booleanComparison.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

    // The way calculation of every rule (selectStatementWayCalc, ...).
#define SQL89_RULE_WAYCALC(name)                                                                                     \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(sr##name), ends); }
    SQL89_GRAMMAR_RULES(SQL89_RULE_WAYCALC)
#undef SQL89_RULE_WAYCALC
};
