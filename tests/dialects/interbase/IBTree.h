#pragma once
// Fixture of the syntax-tree tests of the interbase dialect: a SQL context with
// its syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/interbase/vxIBSynProvider.h"

namespace ib_test {

using IBTreeTest = TvxDialectTreeTest<TvxIBSyntaxProvider>;
using ::As;

} // namespace ib_test
