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
    PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
    RetainWayPoint(root);
    struct TGuard
    {
        PvxWayPoint Root;
        ~TGuard() { ReleaseWayPoint(Root); }
    } guard{root};
    int bad = -1;
    {
        TvxPooledWayList ways;
        ways->Add(root);
        parser.ResetMemo();
        parser.EntryWayCalc(AEntry, *ways);
        parser.Expect(*ways, vxTokenEof);
        parser.ResetMemo();
        if (ways->IsEmpty())
            bad = parser.BadToken();
        else
            parser.UnrollWay(ways->First());
    }
    if (bad >= 0)
        throw EvxSQLError(QStringLiteral("Parse failed."), scanner.GetToken(bad), ekInvalidSelectStatement);
    parser.GetWayNode(); // the root
    switch (AEntry) {
    case TvxParseEntry::Select: return parser.ParseSelect();
    case TvxParseEntry::SubQuery: return parser.ParseSubQuery();
    case TvxParseEntry::ObjectName: return parser.ParseObjectName();
    case TvxParseEntry::Expression: return parser.ParseExpression();
    case TvxParseEntry::SelectItem: return parser.ParseSelectItem();
    case TvxParseEntry::LogicalExpression: return parser.ParseLogicalExpression();
    case TvxParseEntry::FromSource: return parser.ParseFromSource();
    case TvxParseEntry::Identifier: return parser.ParseIdentifier();
    case TvxParseEntry::ExpressionsList: return parser.ParseExpressionsList();
    }
    return nullptr;
}
