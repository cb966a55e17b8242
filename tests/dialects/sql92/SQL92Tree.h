#pragma once
// Fixture of the syntax-tree tests of the SQL-92 dialect: a SQL context with the
// SQL-92 syntax provider (common/dialect_tree_fixture.h).

#include "common/dialect_tree_fixture.h"
#include "dialects/sql92/vxSQL92SynProvider.h"

namespace sql92_test {

using SQL92TreeTest = TvxDialectTreeTest<TvxSQL92SyntaxProvider>;

} // namespace sql92_test
