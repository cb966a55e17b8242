#pragma once
// Parser of the SQL-2003 dialect. The grammar (SQL2003.grammar, resource
// ":/GRAMMAR/SQL2003") runs on the shared grammar engine. Rules that build
// the same nodes as the SQL-92 rules of the same name use the shared builders
// of src/dialects/common (AnsiBuilders); the rules SQL-2003 has on its own
// (WITH, derived column lists, OVERLAPS, its constants and interval literals,
// its data types) are built here.
//
// SQL2003Grammar.h is generated from the grammar at build time: the rule
// enumeration and the named alternatives the builders compare decisions with
// (SQL2003Grammar::constant::kIntervalLiteral, ...).

#include "core/vxGrammarParser.h"
#include "SQL2003Grammar.h"
#include "dialects/sql2003/SQL2003Scan.h"

class SQL2003Parser : public TvxGrammarParser
{
public:
    SQL2003Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names: notBeforePredicate, looseLeftOperand
    // and booleanComparison.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

    // The way calculation of every rule (selectStatementWayCalc, ...).
#define SQL2003_RULE_WAYCALC(name)                                                                                   \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(sr##name), ends); }
    SQL2003_GRAMMAR_RULES(SQL2003_RULE_WAYCALC)
#undef SQL2003_RULE_WAYCALC
};
