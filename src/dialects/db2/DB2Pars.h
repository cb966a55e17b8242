#pragma once
// Parser of the DB2 dialect. The grammar (DB2.grammar, resource
// ":/GRAMMAR/DB2") runs on the shared grammar engine. The rules it writes as
// other grammars do use the shared builders of src/dialects/common; the DB2
// forms (the trailing FOR / OPTIMIZE FOR / isolation clauses, FETCH FIRST in
// a query block, LIB/OBJECT names, LATERAL and TABLE derived tables with a
// continue handler, VALUES lists, TABLESAMPLE, labeled durations, special
// registers, POSITION, LISTAGG, OVER, the data types of CAST) are built
// here. The dialect has no server versions: ServerVersion stays 0.

#include "DB2Grammar.h"
#include "core/vxGrammarParser.h"
#include "dialects/common/vxAnsiParser.h"
#include "dialects/db2/DB2Scan.h"

class DB2Parser : public TvxGrammarParser
{
public:
    DB2Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

#define DB2_RULE_WAYCALC(name) \
    void name##WayCalc(TvxWayPointsList &ends) \
    { \
        RuleWayCalc(static_cast<int>(dr##name), ends); \
    }
    DB2_GRAMMAR_RULES(DB2_RULE_WAYCALC)
#undef DB2_RULE_WAYCALC
};
