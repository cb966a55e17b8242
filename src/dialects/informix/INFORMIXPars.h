#pragma once
// Parser of the Informix dialect. The grammar (INFORMIX.grammar, resource
// ":/GRAMMAR/INFORMIX") runs on the shared grammar engine. The rules it
// writes as other grammars do use the shared builders of src/dialects/common;
// the Informix forms (SKIP and FIRST / LIMIT / MIDDLE in a block, LIMIT and
// FOR after a statement, database prefixes, the postfix operators ::, . and
// [a,b], constructors, date-time literals and qualifiers, UNITS, sequences,
// statement-local variables and the data types) are built here. The
// parser's DoubleQuotedIdentifiers says whether "text" is a name or a
// string; ServerVersion (8 to 11) is set but read by no rule.

#include "INFORMIXGrammar.h"
#include "core/vxGrammarParser.h"
#include "dialects/common/vxAnsiParser.h"
#include "dialects/informix/INFORMIXScan.h"

class INFORMIXParser : public TvxGrammarParser
{
public:
    INFORMIXParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

#define INFORMIX_RULE_WAYCALC(name) \
    void name##WayCalc(TvxWayPointsList &ends) \
    { \
        RuleWayCalc(static_cast<int>(ir##name), ends); \
    }
    INFORMIX_GRAMMAR_RULES(INFORMIX_RULE_WAYCALC)
#undef INFORMIX_RULE_WAYCALC
};
