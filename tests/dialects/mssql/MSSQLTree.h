#pragma once
// Fixture of the syntax-tree tests of the MS SQL Server dialect: a SQL
// context with the MS SQL Server provider (see common/dialect_tree.h), whose
// server version a test may set.

#include "common/dialect_tree.h"

#include "dialects/mssql/MSSQLNodes.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"

namespace mssql_test {

class MSSQLTreeTest : public TvxDialectTreeTest<TvxMSSQLSyntaxProvider>
{
protected:
    // Parses at the server version AVersion (7 ... 16; 0 for Auto).
    std::unique_ptr<TastNode> ParseAt(int AVersion, const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select,
                                      bool AStrict = true)
    {
        Provider->SetServerVersion(AVersion == 0 ? svMSSQLAuto
                                                 : TvxMSSQLSyntaxProvider::ServerVersionOfMajor(AVersion));
        return ParseAny(AText, AEntry, AStrict);
    }
    // Whether AText parses at the version; the error text otherwise.
    QString Outcome(int AVersion, const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select,
                    bool AStrict = true)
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

} // namespace mssql_test
