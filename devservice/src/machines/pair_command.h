#pragma once
// `halcyr-devservice pair CODE [--data PATH]`: plays the host agent of a Mac
// for a person. It redeems a pairing code in the service's data file, so the
// machine shows as online with what the simulated daemon declares.
#include <iosfwd>
#include <string>
#include <vector>

#include "../options.h"

namespace halcyr {

// `args` are the words after "pair". Returns the process exit status: 0 paired,
// 1 the code was refused, 2 a usage or data-file problem.
int run_pair_command(const std::vector<std::string>& args, const EnvLookup& env, std::ostream& out,
                     std::ostream& err);

std::string pair_usage_text();

}  // namespace halcyr
