#pragma once
// Parser of the SQL-92 dialect. The grammar (SQL92.grammar, resource
// ":/GRAMMAR/SQL92") runs on the shared grammar engine. Its rules build the
// same nodes as the universal dialect's rules of the same name and shape, so
// the builders come from src/dialects/common (AnsiBuilders); only the rules
// that SQL-92 has on its own (EXTRACT, its list of built-in function names)
// are built here.
//
// SQL92Grammar.h is generated from the grammar at build time: the rule
// enumeration (srselectStatement, ...) and the named alternatives the
// builders compare decisions with (SQL92Grammar::constant::kDATE, ...).

#include "core/vxGrammarParser.h"
#include "SQL92Grammar.h"
#include "dialects/sql92/SQL92Scan.h"

class SQL92Parser : public TvxGrammarParser
{
public:
    SQL92Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names: notBeforePredicate, looseLeftOperand
    // and booleanComparison.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

    // The way calculation of every rule (selectStatementWayCalc, ...).
#define SQL92_RULE_WAYCALC(name)                                                                                     \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(sr##name), ends); }
    SQL92_GRAMMAR_RULES(SQL92_RULE_WAYCALC)
#undef SQL92_RULE_WAYCALC
};
