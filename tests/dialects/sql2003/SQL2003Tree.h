#pragma once
// Fixture of the syntax-tree tests of the SQL-2003 dialect: a SQL context
// with the SQL-2003 syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/sql2003/vxSQL2003SynProvider.h"

namespace sql2003_test {

using SQL2003TreeTest = TvxDialectTreeTest<TvxSQL2003SyntaxProvider>;
using ::As;

} // namespace sql2003_test
