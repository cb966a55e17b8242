#pragma once
// The server and standard dialects of the targets whose first input byte
// picks a dialect (its value modulo kDialectCount, in the order below), and
// a query model of each.
//
// In the order of the first byte: 0 SQL-89, 1 SQL-92, 2 SQL-2003, 3 SQLite,
// 4 MS SQL Server, 5 PostgreSQL, 6 MySQL, 7 InterBase, 8 Firebird, 9 Oracle,
// 10 Sybase, 11 DB2, 12 Informix, 13 MS Access. New dialects go at the end,
// so the first bytes of the kept findings still pick their dialect.
// scripts/fuzz seeds the targets in this order too.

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
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace vxfuzz {

using TDialectOf = TDialect &(*)();

inline const TDialectOf kDialects[] = {
    []() -> TDialect & { return Dialect<TvxSQL89SyntaxProvider>(":/GRAMMAR/SQL89"); },
    []() -> TDialect & { return Dialect<TvxSQL92SyntaxProvider>(":/GRAMMAR/SQL92"); },
    []() -> TDialect & { return Dialect<TvxSQL2003SyntaxProvider>(":/GRAMMAR/SQL2003"); },
    []() -> TDialect & { return Dialect<TvxSQLiteSyntaxProvider>(":/GRAMMAR/SQLite"); },
    []() -> TDialect & { return Dialect<TvxMSSQLSyntaxProvider>(":/GRAMMAR/MSSQL"); },
    []() -> TDialect & { return Dialect<TvxPGSQLSyntaxProvider>(":/GRAMMAR/PGSQL"); },
    []() -> TDialect & { return Dialect<TvxMYSQLSyntaxProvider>(":/GRAMMAR/MYSQL"); },
    []() -> TDialect & { return Dialect<TvxIBSyntaxProvider>(":/GRAMMAR/IB"); },
    []() -> TDialect & { return Dialect<TvxFirebirdSyntaxProvider>(":/GRAMMAR/FB"); },
    []() -> TDialect & { return Dialect<TvxOracleSyntaxProvider>(":/GRAMMAR/ORACLE"); },
    []() -> TDialect & { return Dialect<TvxSybaseSyntaxProvider>(":/GRAMMAR/Sybase"); },
    []() -> TDialect & { return Dialect<TvxDB2SyntaxProvider>(":/GRAMMAR/DB2"); },
    []() -> TDialect & { return Dialect<TvxInformixSyntaxProvider>(":/GRAMMAR/INFORMIX"); },
    []() -> TDialect & { return Dialect<TvxMSAccessSyntaxProvider>(":/GRAMMAR/ACCESS"); },
};

inline constexpr size_t kDialectCount = std::size(kDialects);

// The dialect a first byte picks.
inline TDialect &DialectOfByte(uint8_t AByte)
{
    return kDialects[AByte % kDialectCount]();
}

} // namespace vxfuzz
