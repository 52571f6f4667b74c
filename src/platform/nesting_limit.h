#pragma once

namespace korvala {

// Deepest nesting of lists and maps accepted from any file, answer or message. Readers and
// writers of such values recurse, so a deeper value would end the program on its stack.
inline constexpr int kMaxNestingDepth = 64;

}  // namespace korvala
