#pragma once
// Fixture of the syntax-tree tests of the MS Access dialect: a SQL context
// with the Access provider (see common/dialect_tree.h), Jet 4 unless a test
// sets Jet 3.

#include "common/dialect_tree.h"
#include "dialects/msaccess/ACCESSNodes.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"

namespace access_test {

class AccessTreeTest : public TvxDialectTreeTest<TvxMSAccessSyntaxProvider>
{
protected:
    // The text printed back, or "error: " and the message.
    QString Outcome(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select, bool AStrict = true)
    {
        try {
            std::unique_ptr<TastNode> node = ParseAny(AText, AEntry, AStrict);
            return node ? Sql(node.get()) : QStringLiteral("error: nothing");
        } catch (const EvxSQLError &E) {
            return QStringLiteral("error: ") + E.Message();
        }
    }
};

using ::As;

} // namespace access_test
