#pragma once
// Where the tests find the checkout, the public SQL corpus, their build
// folder and the programs they run. Only test_paths.cpp is compiled with
// these paths, so that every other test source compiles to the same object
// in any checkout and the compiler cache serves a new clone.

#include <QString>

namespace vxqbtest {

// The checkout.
QString SourceDir();
// The public SQL corpus (TPC-H, TPC-DS): ../shared/corpus beside the
// checkout unless configured elsewhere (VXQB_CORPUS_DIR).
QString CorpusDir();
// The build folder.
QString BinaryDir();
// Where the widget tests' screenshots go: <build>/screenshots.
QString ScreenshotsDir();
// The grammar checker program.
QString GrammarGen();

} // namespace vxqbtest
