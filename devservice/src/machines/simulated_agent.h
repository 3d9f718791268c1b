#pragma once
// The simulated host agent: what a daemon on a paired Mac would declare when
// it connects (its directories, the coding engines it found, its host facts).
#include <string>

#include "store.h"

namespace halcyr {

struct SimulatedMachine {
  bool declare_roots = true;  // false: a daemon whose configuration lists no directory
};

// The declaration of a machine named `display_name` (its host name follows
// from the name: "Ada's MacBook Pro" → "adas-macbook-pro.local").
Declaration simulated_declaration(const std::string& display_name, const SimulatedMachine& machine = {});

// "Ada's MacBook Pro" → "adas-macbook-pro"; "machine" when nothing usable is left.
std::string host_name_of(const std::string& display_name);

}  // namespace halcyr
