#pragma once
// Parser of the Oracle dialect. The grammar (ORACLE.grammar, resource
// ":/GRAMMAR/ORACLE") runs on the shared grammar engine; the conditions it
// names (server versions, non-strict conditions) are predicates registered
// here, the rules that build the same nodes as the ANSI rules of the same
// name use the shared builders of src/dialects/common, and the dialect's own
// rules are built in ORACLEBuilders.cpp.
//
// ServerVersion is the server's major version (7, 8, 9, 10, 11, 12, 18, 19);
// the provider sets it.

#include "ORACLEGrammar.h"
#include "core/vxGrammarParser.h"
#include "dialects/oracle/ORACLEScan.h"

class ORACLEParser : public TvxGrammarParser
{
public:
    ORACLEParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

#define ORACLE_RULE_WAYCALC(name) \
    void name##WayCalc(TvxWayPointsList &ends) \
    { \
        RuleWayCalc(static_cast<int>(or ##name), ends); \
    }
    ORACLE_GRAMMAR_RULES(ORACLE_RULE_WAYCALC)
#undef ORACLE_RULE_WAYCALC
};

namespace ORACLEBuilders {
void Register(TvxRuleBuilders &ABuilders);
// The fixed spelling of an Oracle keyword ("varchar2" -> "VarChar2",
// "dense_rank" -> "Dense_Rank").
QString KeywordSpelling(const QString &AWord);
} // namespace ORACLEBuilders
