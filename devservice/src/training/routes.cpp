// Training rounds of an agent: the list, and proposing a round (idempotent by
// the proposal's Idempotency-Key: a repeat answers the same round, the same key
// with a different body or agent is refused).
#include "../routes/routes.h"
#include "../app.h"
#include "../crypto.h"
#include "../json_body.h"
#include "../knowledge/seeded_agents.h"
#include "../problem.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// A round without a topic has no topic key at all rather than a null one, while guidance is sent
// even when empty.
json round_json(const TrainingRound& r) {
  json j = {{"round_id", r.round_id},
            {"status", r.status},
            {"created_at", r.created_at},
            {"guidance", r.guidance}};
  if (r.topic) j["topic"] = *r.topic;
  return j;
}

// Gives both handlers the agent named in the path, or ends the request by throwing. The route
// pattern must contain {id}, as at() throws without it.
const SeededAgent& agent_or_404(const Request& request) {
  const std::string& id = request.params.at("id");
  const SeededAgent* agent = find_seeded_agent(id);
  if (!agent) throw not_found("There is no agent " + id + ".");
  return *agent;
}

Response list(App& app, Request& request) {
  const SeededAgent& agent = agent_or_404(request);
  json rounds = json::array();
  for (const auto& r : app.training().rounds(request.workspace_id, agent.id))
    rounds.push_back(round_json(r));
  return Response::json(200, {{"training_rounds", rounds}});
}

// Checks the header before the body's fields, and looks up the agent last. Only then does it
// consult the idempotency keys, so a request refused earlier leaves its key unused. A new round
// answers 201, a repeat 200.
Response propose(App& app, Request& request) {
  const json body = read_json_object(request);
  const std::string key = trim(request.header("Idempotency-Key"));
  if (key.empty() || key.size() > 255) {
    throw bad_request("Send an Idempotency-Key header (1 to 255 characters) with every proposal.");
  }
  BodyFields fields(body);
  auto guidance = fields.text("guidance", true, 8000);
  auto topic = fields.text("topic", false, 200);
  fields.finish();
  const SeededAgent& agent = agent_or_404(request);

  const TimeMs now = app.clock().now();
  // The body is dumped from parsed JSON with its keys sorted, so spacing and key order do not
  // matter to the comparison. Text inside values does: "x" and "x " are different proposals,
  // although both would be stored as "x".
  const std::string fingerprint = agent.id + "\n" + body.dump();
  if (auto earlier = app.training().proposal(request.workspace_id, request.sub, key, now)) {
    if (earlier->fingerprint != fingerprint) {
      throw Problem(
          422, "idempotency-key-reused", "Unprocessable Content",
          "This Idempotency-Key was already used for a different proposal; send a new key "
          "for a new round.");
    }
    // If the remembered round cannot be found, control falls through: a new round is made and
    // remember() overwrites the key's entry.
    auto round = app.training().find(request.workspace_id, earlier->agent_id, earlier->round_id);
    if (round) return Response::json(200, round_json(*round));
  }
  TrainingRound round;
  round.round_id = "tr_" + to_hex(random_bytes(6));
  round.status = "PROPOSED";
  round.created_at = format_iso8601(now);
  round.guidance = trim(*guidance);
  // A topic of blanks only is treated as if none had been sent.
  if (topic && !trim(*topic).empty()) round.topic = trim(*topic);
  // This reference points into the store's own list. It must be used before another round is added
  // for the same workspace and agent; remember() touches only the keys.
  const TrainingRound& stored =
      app.training().add(request.workspace_id, agent.id, std::move(round));
  app.training().remember(request.workspace_id, request.sub, key,
                          {agent.id, stored.round_id, fingerprint, now});
  return Response::json(201, round_json(stored));
}

}  // namespace

void add_training_routes(Router& router, App& app) {
  // The handlers capture app by reference, so it must outlive the router.
  router.add("GET", "/v1/agents/{id}/training-rounds", Access::workspace,
             [&app](Request& request) { return list(app, request); });
  router.add("POST", "/v1/agents/{id}/training-rounds", Access::workspace,
             [&app](Request& request) { return propose(app, request); });
}

}  // namespace halcyr
