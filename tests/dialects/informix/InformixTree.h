#pragma once
// Fixture of the syntax-tree tests of the Informix dialect: a SQL context
// with its syntax provider (see common/dialect_tree.h).

#include "common/dialect_tree.h"
#include "dialects/informix/vxInformixSynProvider.h"

namespace informix_test {

using InformixTreeTest = TvxDialectTreeTest<TvxInformixSyntaxProvider>;
using ::As;

} // namespace informix_test
