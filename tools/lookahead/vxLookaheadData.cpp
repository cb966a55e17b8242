// The look-ahead tables trained at build time (vxqb_lookahead_train), linked
// into the programs as read-only data and handed to the core as the program
// starts. The file is taken in whole by the assembler: its bytes are never
// copied into the program's writable memory.

#include "core/vxGrammarLookahead_p.h"

#include <cstddef>

#ifndef VXQB_LOOKAHEAD_BLOBS
#error "VXQB_LOOKAHEAD_BLOBS names the file of trained tables"
#endif

extern "C" const unsigned char vxqb_lookahead_blobs[];
extern "C" const unsigned char vxqb_lookahead_blobs_end[];

asm(".pushsection .rodata.vxqb_lookahead, \"a\"\n"
    ".balign 64\n"
    ".globl vxqb_lookahead_blobs\n"
    ".hidden vxqb_lookahead_blobs\n"
    "vxqb_lookahead_blobs:\n"
    ".incbin \"" VXQB_LOOKAHEAD_BLOBS "\"\n"
    ".globl vxqb_lookahead_blobs_end\n"
    ".hidden vxqb_lookahead_blobs_end\n"
    "vxqb_lookahead_blobs_end:\n"
    ".byte 0\n"
    ".popsection\n");

namespace {

[[maybe_unused]] const bool registered = [] {
    TvxLookahead::AddTrained(vxqb_lookahead_blobs,
                             static_cast<size_t>(vxqb_lookahead_blobs_end - vxqb_lookahead_blobs));
    return true;
}();

} // namespace
