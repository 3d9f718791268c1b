/*
 * Redeems a pairing code straight in the service's SQLite file, without a request to the service
 * itself. Arguments are checked first, then the form of the code, then the file; only after that
 * is the database opened and migrated and the code handed to HostAgents::redeem with a simulated
 * declaration. Each failure prints its reason to err and returns at once.
 */
#include "pair_command.h"

#include <filesystem>
#include <ostream>

#include "../store/migrations.h"
#include "pairing_code.h"
#include "simulated_agent.h"
#include "store.h"

namespace halcyr {

std::string pair_usage_text() {
  return "usage: halcyr-devservice pair CODE [--data PATH]\n"
         "  Redeems a machine pairing code as the host agent of that machine would, in the\n"
         "  data file of a running (or stopped) devservice. The machine then shows as online.\n"
         "  --data PATH   the service's SQLite file (default "
         "$XDG_DATA_HOME/halcyr-kestrow/devservice.sqlite3)\n";
}

int run_pair_command(const std::vector<std::string>& args, const EnvLookup& env, std::ostream& out,
                     std::ostream& err) {
  std::string code;
  std::optional<std::string> data;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      out << pair_usage_text();
      return 0;
    }
    if (args[i] == "--data") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        err << "halcyr-devservice pair: --data needs a file path\n\n" << pair_usage_text();
        return 2;
      }
      // Takes the next word whatever it looks like, even one starting with a dash; when --data is
      // repeated, the last path wins.
      data = args[++i];
    } else if (code.empty() && !args[i].starts_with("-")) {
      // Only the first bare word becomes the code, so a code typed with blanks must be quoted in
      // the shell.
      code = args[i];
    } else {
      err << "halcyr-devservice pair: unexpected \"" << args[i] << "\"\n\n" << pair_usage_text();
      return 2;
    }
  }
  if (code.empty()) {
    err << "halcyr-devservice pair: give the pairing code shown on the Machines screen\n\n" << pair_usage_text();
    return 2;
  }
  // Only the form is tested here; redeem normalizes the typed text again before it looks for a
  // machine.
  if (!normalize_pairing_code(code)) {
    err << "halcyr-devservice pair: that is not a pairing code (twelve letters and digits, like 7KQ4-M2XD-9HTW)\n";
    return 1;
  }
  if (!data) data = default_data_path(env);
  if (!data) {
    err << "halcyr-devservice pair: no data file: set XDG_DATA_HOME or HOME, or use --data\n";
    return 2;
  }
  // Never create a data file: a missing one means the service is elsewhere.
  std::error_code ec;
  // The error_code overload returns false on a failed lookup instead of throwing, which matters
  // because the try block only starts below.
  if (!std::filesystem::is_regular_file(*data, ec)) {
    err << "halcyr-devservice pair: there is no devservice data file at " << *data
        << " (a service started with --memory cannot be paired from outside; use --data)\n";
    return 2;
  }
  try {
    Database db(*data);
    migrate(db);
    const auto result = HostAgents(db).redeem(
        code, [](const std::string& name) { return simulated_declaration(name); }, system_now_ms());
    // Tested before the missing agent, because an expired code also leaves result.agent empty and
    // would get the wrong message.
    if (result.error == RedeemError::expired) {
      err << "halcyr-devservice pair: that pairing code expired before it was used; pair the machine again\n";
      return 1;
    }
    if (!result.agent) {
      err << "halcyr-devservice pair: no machine is waiting for that pairing code (it may have been used or revoked)\n";
      return 1;
    }
    const auto& a = *result.agent;
    out << "paired \"" << a.display_name << "\" (" << a.host_agent_id << "): online as "
        << a.capabilities->value("host_facts", nlohmann::json::object()).value("hostname", "") << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "halcyr-devservice pair: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace halcyr
