#pragma once
// The Markdown sections the simulated assistant answers with, one per kind.
#include <string_view>

#include "simulator.h"

namespace halcyr {

std::string_view fixture(AnswerKind kind);

}  // namespace halcyr
