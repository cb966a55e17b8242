#pragma once
// Fixture of the syntax-tree tests of the DB2 dialect: a SQL context with
// its syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"
#include "dialects/db2/vxDB2SynProvider.h"

namespace db2_test {

using DB2TreeTest = TvxDialectTreeTest<TvxDB2SyntaxProvider>;
using ::As;

} // namespace db2_test
