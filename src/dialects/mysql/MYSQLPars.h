#pragma once
// Parser of the MySQL dialect. The grammar (MYSQL.grammar, resource
// ":/GRAMMAR/MYSQL") runs on the shared grammar engine; the shape-free and
// matching builders of src/dialects/common are used where they fit, and the
// rules MySQL has on its own (select options, INTO OUTFILE, WITH ROLLUP,
// LIMIT, PROCEDURE, lock clauses, its predicates and operators, introducers
// and COLLATE, GROUP_CONCAT, CONVERT, INTERVAL, MATCH ... AGAINST and its
// data types) are built here.
//
// The parser reads the server version (ServerVersion, set by the provider:
// WITH from 80000 on) and the provider's DenyIntoClause.

#include "core/vxGrammarParser.h"
#include "MYSQLGrammar.h"
#include "dialects/mysql/MYSQLScan.h"

class MYSQLParser : public TvxGrammarParser
{
public:
    MYSQLParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

#define MYSQL_RULE_WAYCALC(name)                                                                                     \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(mr##name), ends); }
    MYSQL_GRAMMAR_RULES(MYSQL_RULE_WAYCALC)
#undef MYSQL_RULE_WAYCALC
};
