// The local mail outbox and the test controls.
#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "routes.h"

namespace halcyr {

namespace {

nlohmann::json clock_json(const Clock& clock) {
  return {{"now", format_iso8601(clock.now())}, {"offset_ms", clock.offset_ms()}};
}

// Lists the accepted scenario names too, so a test can see what it may post back.
nlohmann::json scenario_json(const StatusScenario& scenario) {
  return {{"brain", scenario.brain},
          {"overrides", scenario.overrides},
          {"available", brain_scenario_names()}};
}

Response outbox(App& app, Request& request) {
  const auto to = request.query.find("to");
  // Normalised like the addresses in read_email, so the filter matches in whatever case it is
  // typed. A missing or blank filter lists every mail.
  const std::string wanted =
      to == request.query.end() ? std::string() : lower_ascii(trim(to->second));
  auto mails = nlohmann::json::array();
  for (const auto& m : app.outbox().mails()) {
    if (!wanted.empty() && m.to != wanted) continue;
    mails.push_back({{"id", m.id},
                     {"to", m.to},
                     {"subject", m.subject},
                     {"code", m.code},
                     {"sent_at", format_iso8601(m.sent_at)}});
  }
  return Response::json(200, {{"mails", mails}});
}

Response set_clock(App& app, Request& request) {
  const auto body = read_json_object(request);
  BodyFields fields(body);
  // The three flags add up as 0 or 1 each, so none given (0) and two given (2) both fail. Parsing
  // goes on, letting finish() deal with the field errors as well.
  const int given = fields.has("advance_ms") + fields.has("now") + fields.has("reset");
  if (given != 1) fields.fail_body("give exactly one of advance_ms, now, reset");
  // The range is 2^50 ms either way, about 35,700 years. Negative steps are allowed, so time can
  // run backwards, a case that WindowLimiter::record handles by inserting in order.
  const auto advance = fields.integer("advance_ms", false, -(1LL << 50), 1LL << 50);
  const auto now_text = fields.text("now", false, 64);
  std::optional<TimeMs> at;
  if (now_text) {
    at = parse_iso8601(*now_text);
    if (!at) fields.fail("now", "must be an ISO 8601 time like 2027-01-01T00:00:00Z");
  }
  const auto reset = fields.boolean("reset", false);
  // A false value would count as the one field given yet ask for nothing, so it is refused.
  if (reset && !*reset) fields.fail("reset", "must be true");
  fields.finish();
  // The clock is touched only once finish() has passed, and just one of these three branches runs,
  // since exactly one field was given.
  if (advance) app.clock().advance(*advance);
  if (at) app.clock().set(*at);
  if (reset) app.clock().reset();
  return Response::json(200, clock_json(app.clock()));
}

Response reset(App& app, Request& request) {
  const auto body = read_json_object(request, true);
  BodyFields fields(body);
  // Without a seed in the body, the reset goes back to the one the service was started with.
  Seed seed = app.options().seed;
  if (auto name = fields.text("seed", false, 16)) {
    if (auto parsed = parse_seed(*name)) {
      seed = *parsed;
    } else {
      // seed still holds the default here, so finish() has to stop the request before app.reset()
      // wipes anything.
      fields.fail("seed", "must be demo or empty");
    }
  }
  fields.finish();
  app.reset(seed);
  return Response::json(200, {{"seed", seed_name(seed)}});
}

Response set_scenario(App& app, Request& request) {
  const auto body = read_json_object(request);
  BodyFields fields(body);
  auto brain = fields.text("brain", true, 64);
  if (brain && !is_brain_scenario(*brain)) fields.fail("brain", "is not a known brain scenario");
  auto overrides = fields.object("overrides", false);
  fields.finish();
  // Replaces the whole scenario. Leaving out overrides clears the earlier ones to an empty object
  // instead of keeping them.
  app.scenario() = StatusScenario{*brain, overrides ? *overrides : nlohmann::json::object()};
  return Response::json(200, scenario_json(app.scenario()));
}

}  // namespace

// The outbox is open, so a sign-in code can be read before there is any token. The other routes
// here require Access::test_control.
void add_dev_routes(Router& router, App& app) {
  router.add("GET", "/_dev/outbox", Access::open, [&app](Request& r) { return outbox(app, r); });

  router.add("GET", "/_dev/faults", Access::test_control, [&app](Request&) {
    auto list = nlohmann::json::array();
    for (const auto& f : app.faults().list()) list.push_back(f.to_json());
    return Response::json(200, {{"faults", list}});
  });
  router.add("POST", "/_dev/faults", Access::test_control, [&app](Request& r) {
    // The body is parsed before anything is added, and the reply describes the fault as add()
    // returned it.
    return Response::json(201, app.faults().add(parse_fault(read_json_object(r))).to_json());
  });
  router.add("DELETE", "/_dev/faults", Access::test_control, [&app](Request&) {
    app.faults().clear();
    return Response::no_content();
  });

  router.add("GET", "/_dev/clock", Access::test_control,
             [&app](Request&) { return Response::json(200, clock_json(app.clock())); });
  router.add("POST", "/_dev/clock", Access::test_control,
             [&app](Request& r) { return set_clock(app, r); });

  router.add("POST", "/_dev/reset", Access::test_control,
             [&app](Request& r) { return reset(app, r); });

  router.add("GET", "/_dev/scenario", Access::test_control,
             [&app](Request&) { return Response::json(200, scenario_json(app.scenario())); });
  router.add("POST", "/_dev/scenario", Access::test_control,
             [&app](Request& r) { return set_scenario(app, r); });
}

}  // namespace halcyr
