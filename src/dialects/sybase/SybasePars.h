#pragma once
// Parser of the Sybase dialect (SQL Anywhere and Adaptive Server Enterprise).
// The grammar (Sybase.grammar, resource ":/GRAMMAR/Sybase") runs on the shared
// grammar engine. Rules written as in the MS SQL Server grammar use its shared
// builders (dialects/mssql/MSSQLSharedBuilders.h), rules written as in the
// ANSI grammars those of src/dialects/common; SybaseBuilders.cpp builds the
// rest (FIRST and TOP ... START AT, IF ... ENDIF, joins without ON, "@@"
// sources and terms, names that are case-sensitive on Enterprise). The FOR and
// OPTION clauses and all hints are read and dropped.
//
// ServerVersion is 100 for SQL Anywhere and 0 for Adaptive Server Enterprise
// (the provider sets it): EXCEPT, INTERSECT and IS TRUE / FALSE / UNKNOWN need
// 9 or more; plain names are case-sensitive below 100.

#include "SybaseGrammar.h"
#include "core/vxGrammarParser.h"
#include "dialects/sybase/SybaseScan.h"

class SybaseParser : public TvxGrammarParser
{
public:
    SybaseParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

#define SYBASE_RULE_WAYCALC(name) \
    void name##WayCalc(TvxWayPointsList &ends) \
    { \
        RuleWayCalc(static_cast<int>(sr##name), ends); \
    }
    Sybase_GRAMMAR_RULES(SYBASE_RULE_WAYCALC)
#undef SYBASE_RULE_WAYCALC
};

namespace SybaseBuilders {
void Register(TvxRuleBuilders &ABuilders);
}
