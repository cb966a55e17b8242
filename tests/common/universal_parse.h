#pragma once
// Builds syntax-tree nodes from text with the universal grammar, the way the
// SQL context does: the first pass chooses the winning way, the second builds
// the nodes of the entry through the parser's entry operations.

#include <QString>

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"

// The node of AText read from entry AEntry in AContext (the caller owns it).
// Raises EvxSQLError when the text does not parse.
inline TastNode *ParseNode(TvxBaseSQLContext *AContext, const QString &AText, TvxParseEntry AEntry,
                           bool AStrict = true)
{
    UNIVERSALScanner scanner;
    scanner.Init(AText);
    UNIVERSALParser parser(&scanner, AContext);
    parser.SetStrictLogicalExpressions(AStrict);
    return parser.ParseNode(AEntry).release();
}
