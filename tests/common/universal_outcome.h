/*
 * Runs the universal scanner and parser on a text and records the result as plain values, so a
 * test can compare a rejected text as easily as an accepted one. Parse does the work and fills a
 * TOutcome, which the stream operator prints in failure messages.
 */
#pragma once
// Parsing helpers for the universal dialect tests.

#include "common/printers.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"

#include <QString>

#include <ostream>

namespace universal_test {

// A successful parse leaves the error fields at their defaults; a failed one leaves Way and Tree
// empty.
struct TOutcome
{
    bool Ok = false;
    QString Way;        // decisions of the winning way, root first
    QString Tree;       // concrete tree of the winning way
    QString ErrorToken; // on failure
    TvxPos ErrorPos;
    QString Message;
};

inline std::ostream &operator<<(std::ostream &AOut, const TOutcome &AValue)
{
    if (AValue.Ok)
        return AOut << "parsed " << AValue.Tree.toStdString();
    return AOut << "failed at \"" << AValue.ErrorToken.toStdString() << "\" " << AValue.ErrorPos.line << ":"
                << AValue.ErrorPos.col;
}

inline TOutcome Parse(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select, bool AStrict = true)
{
    UNIVERSALScanner scanner;
    scanner.Init(AText);
    UNIVERSALParser parser(&scanner, nullptr);
    parser.SetStrictLogicalExpressions(AStrict);
    TOutcome out;
    // Only EvxSQLError becomes a failed outcome; an exception of another type goes on to the test.
    try {
        auto tree = parser.ParseEntryTree(AEntry, QStringLiteral("Parse failed."));
        out.Ok = true;
        out.Way = parser.WinningWay();
        out.Tree = tree->Dump();
    } catch (const EvxSQLError &e) {
        out.ErrorToken = e.ErrorTokenValue();
        out.ErrorPos = e.ErrorPos();
        out.Message = e.Message();
    }
    return out;
}

inline TOutcome ParseLogical(const QString &AText, bool AStrict)
{
    return Parse(AText, TvxParseEntry::LogicalExpression, AStrict);
}

} // namespace universal_test
