#pragma once
// Fixture of the syntax-tree tests of the firebird dialect: a SQL context with
// its syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"

#include "dialects/firebird/vxFbSynProvider.h"

namespace fb_test {

using FBTreeTest = TvxDialectTreeTest<TvxFirebirdSyntaxProvider>;
using ::As;

} // namespace fb_test
