#pragma once
// Parser of the InterBase dialect. The grammar (IB.grammar, resource
// ":/GRAMMAR/IB") runs on the shared grammar engine. The rules it writes as
// the Firebird grammar does are built by IBBuilders.h (shared with the
// Firebird dialect), the rest of the ANSI-shaped rules by the builders of
// src/dialects/common; only the InterBase PLAN expression is built here.
// The dialect has no server versions: ServerVersion stays 0.

#include "core/vxGrammarParser.h"
#include "IBGrammar.h"
#include "dialects/common/vxAnsiParser.h"
#include "dialects/interbase/IBScan.h"

class IBParser : public TvxGrammarParser
{
public:
    IBParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

#define IB_RULE_WAYCALC(name)                                                                                        \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(ir##name), ends); }
    IB_GRAMMAR_RULES(IB_RULE_WAYCALC)
#undef IB_RULE_WAYCALC
};

// The predicates of the InterBase-family grammars: notBeforePredicate,
// booleanComparison and looseLeftOperand, whose predicate starts include the
// given words (CONTAINING, STARTING, SIMILAR) beside the ANSI ones.
TvxPredicateTable MakeIBFamilyPredicates(const TvxAnsiPredicateKinds &AKinds, const std::vector<int> &AMoreStarts);
