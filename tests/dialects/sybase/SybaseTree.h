#pragma once
// Fixture of the syntax-tree tests of the Sybase dialect: a SQL context with
// the Sybase provider (see common/dialect_tree.h), SQL Anywhere unless a test
// sets Enterprise.

#include "common/dialect_tree.h"
#include "dialects/sybase/SybaseNodes.h"
#include "dialects/sybase/vxSybaseSynProvider.h"

namespace sybase_test {

class SybaseTreeTest : public TvxDialectTreeTest<TvxSybaseSyntaxProvider>
{
protected:
    std::unique_ptr<TastNode> ParseAt(TvxQBServerVersionSybase AVersion, const QString &AText,
                                      TvxParseEntry AEntry = TvxParseEntry::Select, bool AStrict = true)
    {
        Provider->SetServerVersion(AVersion);
        return ParseAny(AText, AEntry, AStrict);
    }
    // The text printed back, or "error: " and the message.
    QString Outcome(TvxQBServerVersionSybase AVersion, const QString &AText,
                    TvxParseEntry AEntry = TvxParseEntry::Select, bool AStrict = true)
    {
        try {
            std::unique_ptr<TastNode> node = ParseAt(AVersion, AText, AEntry, AStrict);
            return node ? Sql(node.get()) : QStringLiteral("error: nothing");
        } catch (const EvxSQLError &E) {
            return QStringLiteral("error: ") + E.Message();
        }
    }
};

using ::As;

} // namespace sybase_test
