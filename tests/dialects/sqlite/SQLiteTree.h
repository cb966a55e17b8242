#pragma once
// Fixture of the syntax-tree tests of the SQLite dialect: a SQL context with
// the SQLite syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/sqlite/vxSQLiteSynProvider.h"

namespace sqlite_test {

using SQLiteTreeTest = TvxDialectTreeTest<TvxSQLiteSyntaxProvider>;
using ::As;

} // namespace sqlite_test
