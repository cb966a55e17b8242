#pragma once
// Parser of the universal dialect. The grammar (UNIVERSAL.grammar, resource
// ":/GRAMMAR/UNIVERSAL") runs on the shared grammar engine; the conditions
// that the grammar text names as predicates and the builders of syntax-tree
// nodes per rule are registered here. The engine runs the nine entries.
//
// UNIVERSALGrammar.h is generated from the grammar at build time: the rule
// enumeration (urselectStatement, ...) and the named alternatives the
// builders compare decisions with (UNIVERSALGrammar::selectItem::kStar, ...).
// UNIVERSAL.choices holds the choice points as the builders read them; an edit
// of the grammar that changes them fails the build until both are updated.

#include "core/vxGrammarParser.h"
#include "UNIVERSALGrammar.h"
#include "dialects/universal/UNIVERSALScan.h"

#include <QString>

class UNIVERSALParser : public TvxGrammarParser
{
public:
    UNIVERSALParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names: notBeforePredicate, looseLeftOperand
    // and booleanComparison.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

    // The way calculation of every rule (selectStatementWayCalc, ...).
#define UNIVERSAL_RULE_WAYCALC(name)                                                                                 \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(ur##name), ends); }
    UNIVERSAL_GRAMMAR_RULES(UNIVERSAL_RULE_WAYCALC)
#undef UNIVERSAL_RULE_WAYCALC
};
