// The server and standard dialects: the round trip of fuzz_roundtrip.h
// (parse, print, parse the print: the same tree, the same text). The first
// byte of the input picks the dialect (its value modulo the number of
// dialects, in the order of kDialects), the rest is the statement.
// scripts/fuzz seeds each dialect with its test cases.

#include "dialects/db2/vxDB2SynProvider.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/informix/vxInformixSynProvider.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "dialects/sql89/vxSQL89SynProvider.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/sybase/vxSybaseSynProvider.h"
#include "fuzz_roundtrip.h"

namespace {

using TContextOf = TvxBaseSQLContext *(*)();

// In the order of the first byte: 0 SQL-89, 1 SQL-92, 2 SQL-2003, 3 SQLite,
// 4 MS SQL Server, 5 PostgreSQL, 6 MySQL, 7 InterBase, 8 Firebird, 9 Oracle,
// 10 Sybase, 11 DB2, 12 Informix, 13 MS Access. New dialects go at the end,
// so the first bytes of the kept findings still pick their dialect.
const TContextOf kDialects[] = {
    [] { return vxfuzz::Dialect<TvxSQL89SyntaxProvider>(":/GRAMMAR/SQL89").Context.get(); },
    [] { return vxfuzz::Dialect<TvxSQL92SyntaxProvider>(":/GRAMMAR/SQL92").Context.get(); },
    [] { return vxfuzz::Dialect<TvxSQL2003SyntaxProvider>(":/GRAMMAR/SQL2003").Context.get(); },
    [] { return vxfuzz::Dialect<TvxSQLiteSyntaxProvider>(":/GRAMMAR/SQLite").Context.get(); },
    [] { return vxfuzz::Dialect<TvxMSSQLSyntaxProvider>(":/GRAMMAR/MSSQL").Context.get(); },
    [] { return vxfuzz::Dialect<TvxPGSQLSyntaxProvider>(":/GRAMMAR/PGSQL").Context.get(); },
    [] { return vxfuzz::Dialect<TvxMYSQLSyntaxProvider>(":/GRAMMAR/MYSQL").Context.get(); },
    [] { return vxfuzz::Dialect<TvxIBSyntaxProvider>(":/GRAMMAR/IB").Context.get(); },
    [] { return vxfuzz::Dialect<TvxFirebirdSyntaxProvider>(":/GRAMMAR/FB").Context.get(); },
    [] { return vxfuzz::Dialect<TvxOracleSyntaxProvider>(":/GRAMMAR/ORACLE").Context.get(); },
    [] { return vxfuzz::Dialect<TvxSybaseSyntaxProvider>(":/GRAMMAR/Sybase").Context.get(); },
    [] { return vxfuzz::Dialect<TvxDB2SyntaxProvider>(":/GRAMMAR/DB2").Context.get(); },
    [] { return vxfuzz::Dialect<TvxInformixSyntaxProvider>(":/GRAMMAR/INFORMIX").Context.get(); },
    [] { return vxfuzz::Dialect<TvxMSAccessSyntaxProvider>(":/GRAMMAR/ACCESS").Context.get(); },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 || ASize > 4097)
        return 0;
    TvxBaseSQLContext *context = kDialects[AData[0] % std::size(kDialects)]();
    vxfuzz::CheckRoundTrip(context, vxfuzz::Text(AData + 1, ASize - 1));
    return 0;
}
