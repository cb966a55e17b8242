/*
 * Answers each path question with a string literal fixed at compile time by a build macro; nothing
 * is looked up at run time.
 */
#include "common/test_paths.h"

namespace vxqbtest {

QString SourceDir()
{
    return QStringLiteral(VXQB_SOURCE_DIR);
}

QString CorpusDir()
{
    return QStringLiteral(VXQB_CORPUS_DIR);
}

QString BinaryDir()
{
    return QStringLiteral(VXQB_BINARY_DIR);
}

QString ScreenshotsDir()
{
    return QStringLiteral(VXQB_BINARY_DIR "/screenshots");
}

QString GrammarGen()
{
    return QStringLiteral(VXQB_GRAMMARGEN);
}

} // namespace vxqbtest
