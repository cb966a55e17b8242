#pragma once
// Fixture of the syntax-tree tests of the SQL-89 dialect: a SQL context with
// the SQL-89 syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/sql89/vxSQL89SynProvider.h"

namespace sql89_test {

using SQL89TreeTest = TvxDialectTreeTest<TvxSQL89SyntaxProvider>;

} // namespace sql89_test
