#pragma once
// Fixture of the syntax-tree tests of the PostgreSQL dialect: a SQL context
// with the PostgreSQL syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/postgresql/vxPGSQLNodes.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"

namespace pgsql_test {

using PGSQLTreeTest = TvxDialectTreeTest<TvxPGSQLSyntaxProvider>;
using ::As;

} // namespace pgsql_test
