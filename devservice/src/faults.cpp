/*
 * Reads fault descriptions from request bodies and hands them out to matching requests.
 * parse_fault checks the fields and their combinations, the table's add gives the result an id,
 * and take picks a fault for a request, counting the use. Faults are tried in the order they were
 * added, and one with a limited number of uses disappears after its last.
 */
#include "faults.h"

#include <cctype>

#include "json_body.h"
#include "problem.h"

namespace halcyr {

nlohmann::json Fault::to_json() const {
  nlohmann::json j = {{"id", id},     {"path", path}, {"latency_ms", latency_ms},
                      {"body", body}, {"drop", drop}, {"hits", hits}};
  // Optional settings are left out of the JSON when unset, so a missing times means unlimited.
  if (method) j["method"] = *method;
  if (status) j["status"] = *status;
  if (retry_after) j["retry_after"] = *retry_after;
  if (times) j["times"] = *times;
  return j;
}

Fault parse_fault(const nlohmann::json& body) {
  BodyFields f(body);
  Fault fault;
  if (auto m = f.text("method", false, 16)) {
    fault.method = *m;
    // take compares methods exactly, so the stored one is brought to upper case here.
    for (char& c : *fault.method)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (auto p = f.text("path", true, 512)) {
    if (p->empty() || p->front() != '/') {
      f.fail("path", "must start with /");
    } else if (p->starts_with("/_dev")) {
      f.fail("path", "the test controls cannot be faulted");
    }
    fault.path = *p;
  }
  if (auto l = f.integer("latency_ms", false, 0, 60000)) fault.latency_ms = static_cast<int>(*l);
  if (auto s = f.integer("status", false, 100, 599)) fault.status = static_cast<int>(*s);
  if (auto b = f.text("body", false, 16)) {
    if (*b != "problem" && *b != "empty" && *b != "text" && *b != "json") {
      f.fail("body", "must be one of problem, empty, text, json");
    }
    fault.body = *b;
  }
  if (auto r = f.text("retry_after", false, 64)) {
    if (!is_safe_header_value(*r)) {
      f.fail("retry_after", "must be printable text on one line (seconds or an HTTP date)");
    }
    fault.retry_after = *r;
  }
  if (auto d = f.boolean("drop", false)) fault.drop = *d;
  if (auto t = f.integer("times", false, 1, 1000000)) fault.times = static_cast<int>(*t);
  // Problems are noted with fail and thrown together by finish, so the checks go on after a bad
  // field.
  if (fault.retry_after && !fault.status) f.fail("retry_after", "needs a status");
  // Asks the request and not fault.body, which defaults to "problem" and would look given every
  // time.
  if (body.contains("body") && !fault.status) f.fail("body", "needs a status");
  if (!fault.status && !fault.drop && fault.latency_ms == 0 && f.has("path")) {
    f.fail("path", "the fault does nothing: give latency_ms, status or drop");
  }
  if (fault.status && fault.drop) f.fail("drop", "cannot be combined with status");
  f.finish();
  return fault;
}

Fault FaultTable::add(Fault fault) {
  // An id or hit count set by the caller is overwritten. clear() does not reset the counter, so
  // ids are not reused within a table.
  fault.id = next_id_++;
  fault.hits = 0;
  faults_.push_back(fault);
  return fault;
}

std::optional<Fault> FaultTable::take(std::string_view method, std::string_view path,
                                      std::string_view route_template) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->method && *it->method != method) continue;
    // A fault may name the concrete path or the route's template. With an empty template, only the
    // concrete path can match.
    if (it->path != path && (route_template.empty() || it->path != route_template)) continue;
    it->hits += 1;
    // Copied before the erase below, which would leave the iterator invalid. The copy includes
    // this hit, but its times is the value before the decrement: a last use returns 1.
    Fault used = *it;
    if (it->times) {
      *it->times -= 1;
      if (*it->times <= 0) faults_.erase(it);
    }
    return used;
  }
  return std::nullopt;
}

}  // namespace halcyr
