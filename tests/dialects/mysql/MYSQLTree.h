#pragma once
// Fixture of the syntax-tree tests of the MySQL dialect: a SQL context with
// the MySQL syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/mysql/vxMYSQLSynProvider.h"

namespace mysql_test {

using MYSQLTreeTest = TvxDialectTreeTest<TvxMYSQLSyntaxProvider>;
using ::As;

} // namespace mysql_test
