// Before a run: gathering context for a brief (one answer, or a stream of
// newline-delimited JSON as each source answers) and planning it.
#include "../app.h"
#include "../http/stream.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "intake.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// A brief after checking: task is trimmed and not empty, while epic and project are set only when
// they hold more than whitespace, so later code need not test for blanks.
struct Brief {
  std::string task;
  std::optional<std::string> epic, project;
};

// Shared by both gather routes, so they accept the same bodies. A task of "  fix login " becomes
// "fix login", and an epic of "   " becomes nullopt rather than an empty string.
Brief read_brief(const Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto task = fields.text("task", true, 20000);
  auto epic = fields.text("epic", false, 200);
  auto project = fields.text("project", false, 200);
  if (task && trim(*task).empty()) fields.fail("task", "must not be blank");
  fields.finish();
  // Dereferencing task here relies on finish() not returning once a failure such as a missing task
  // has been recorded.
  Brief brief{trim(*task), std::nullopt, std::nullopt};
  if (epic && !trim(*epic).empty()) brief.epic = trim(*epic);
  if (project && !trim(*project).empty()) brief.project = trim(*project);
  return brief;
}

// Writes each source's line after the time it takes, then the bundle (or
// nothing, when the stream is cut) and ends.
class GatherFeed : public StreamProducer {
 public:
  // Takes the gathered context by value and keeps it, since the stream is written after the
  // handler's own locals are gone.
  explicit GatherFeed(Gathered gathered) : gathered_(std::move(gathered)) {}

  void start(StreamWriter& out) override {
    const auto lines = gather_stream_lines(gathered_);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto pause = i < gathered_.sources.size() ? gathered_.sources[i].delay : std::chrono::milliseconds(0);
      out.write(lines[i], pause);
    }
    out.end();
  }
  // Nothing is left to do on a tick, because start() has already handed over every line with its
  // pause and ended the stream.
  void tick(StreamWriter&) override {}
  // An empty line: readers skip it.
  std::string keepalive() const override { return "\n"; }

 private:
  Gathered gathered_;
};

}  // namespace

void add_task_routes(Router& router, App&) {
  router.add("POST", "/v1/gather", Access::workspace, [](Request& request) {
    const Brief brief = read_brief(request);
    Gathered gathered = gather_context(brief.task, brief.epic, brief.project);
    // Only a cut gather becomes a 503. A bundle whose "ok" is false still goes out with status
    // 200, so clients have to look inside it.
    if (gathered.cut) {
      throw Problem(503, "gather-unavailable", "Service Unavailable", "The context sources did not answer; try again.");
    }
    return Response::json(200, gathered.bundle);
  });

  router.add("POST", "/v1/gather/stream", Access::workspace, [](Request& request) {
    const Brief brief = read_brief(request);
    Response r;
    r.status = 200;
    r.content_type = "application/x-ndjson";
    // The status is 200 whatever the gather yields, so a client learns of a cut only from the
    // stream ending without a bundle line.
    r.stream = std::make_shared<GatherFeed>(gather_context(brief.task, brief.epic, brief.project));
    return r;
  });

  router.add("POST", "/v1/plan", Access::workspace, [](Request& request) {
    const json body = read_json_object(request);
    BodyFields fields(body);
    auto task = fields.text("task", true, 20000);
    // Read only so that a bad value is reported with the other fields; the plan does not use it.
    fields.text("domain", false, 100);
    auto service = fields.text("class_of_service", false, 100);
    if (task && trim(*task).empty()) fields.fail("task", "must not be blank");
    fields.finish();
    return Response::json(200, plan_task(trim(*task), service.value_or("balanced")));
  });
}

}  // namespace halcyr
