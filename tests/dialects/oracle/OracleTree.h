#pragma once
// Fixture of the syntax-tree tests of the Oracle dialect: a SQL context with
// its syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"
#include "dialects/oracle/vxOracleSynProvider.h"

namespace oracle_test {

using OracleTreeTest = TvxDialectTreeTest<TvxOracleSyntaxProvider>;
using ::As;

} // namespace oracle_test
