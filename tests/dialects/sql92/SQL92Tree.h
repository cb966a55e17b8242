#pragma once
// Fixture of the syntax-tree tests of the SQL-92 dialect: a SQL context with
// the SQL-92 syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/sql92/vxSQL92SynProvider.h"

namespace sql92_test {

using SQL92TreeTest = TvxDialectTreeTest<TvxSQL92SyntaxProvider>;
using ::As;

} // namespace sql92_test
