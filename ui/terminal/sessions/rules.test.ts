import { describe, expect, it } from "vitest";
import type { ProjectSummary } from "../../org/projects/records";
import { closeView, showsClose, type CloseRecord } from "./closeProgress";
import { canStart, enterOnEpicStep, epicRows, featureName, footerText, pickerPlace, projectLine, projectRows, resumeRows } from "./pickerRules";
import { isFeatureName, slugify } from "./slug";

describe("slugs", () => {
  it.each([
    ["  Fix Login--Flow  ", "fix-login-flow"],
    ["-Leading and trailing-", "leading-and-trailing"],
    ["Über café_2", "ber-caf-2"],
    ["a".repeat(70), "a".repeat(63)],
    ["!!!", ""],
  ])("%j becomes %j", (text, slug) => expect(slugify(text)).toBe(slug));

  it.each([
    ["fix-login", true],
    ["0day", true],
    ["-x", false],
    ["Fix", false],
    ["", false],
    ["a".repeat(63), true],
    ["a".repeat(64), false],
  ])("feature %j valid: %s", (name, valid) => expect(isFeatureName(name)).toBe(valid));
});

const project = (key: string, name: string, epics: Array<{ id: string; status?: string }>): ProjectSummary => ({ key, name, kind: "code", epics });
const api = project("api", "Payments API", [
  { id: "EP-parked", status: "parked" },
  { id: "EP-live", status: "in-flight" },
  { id: "EP-new", status: "proposed" },
]);

describe("the picker's rows", () => {
  it("offers sessions to resume by slug, never reaped ones, and marks those already open", () => {
    const sessions = [
      { slug: "fix-login", branch: "ws/fix-login", status: "active" },
      { slug: "Old-Thing", branch: "ws/old", status: "dormant" },
      { slug: "gone", status: "reaped" },
      { status: "active" },
    ];
    expect(resumeRows(sessions, "", new Set(["fix-login"]))).toEqual([
      { slug: "fix-login", detail: "ws/fix-login · active · open" },
      { slug: "Old-Thing", detail: "ws/old · dormant" },
    ]);
    expect(resumeRows(sessions, "old", new Set()).map((r) => r.slug)).toEqual(["Old-Thing"]);
  });

  it("finds projects by name or key and counts their epics", () => {
    const web = project("web", "Storefront", [{ id: "EP-1" }]);
    expect(projectRows([api, web], "PAY").map((p) => p.key)).toEqual(["api"]);
    expect(projectRows([api, web], "we").map((p) => p.key)).toEqual(["web"]);
    expect([api, web].map(projectLine)).toEqual(["api · 3 epics", "web · 1 epic"]);
  });

  it("lists epics in status order, filtered by id", () => {
    expect(epicRows(api, "").map((e) => e.id)).toEqual(["EP-live", "EP-new", "EP-parked"]);
    expect(epicRows(api, "new").map((e) => e.id)).toEqual(["EP-new"]);
  });

  it.each<[string, object]>([
    ["", { kind: "none" }],
    ["ep-LIVE", { kind: "pick", epic: { id: "EP-live", status: "in-flight" } }],
    ["  Speed up checkout ", { kind: "create", title: "Speed up checkout", slug: "speed-up-checkout" }],
  ])("Enter on the epic step with %j", (text, expected) => expect(enterOnEpicStep(api, text)).toEqual(expected));

  it("names the feature from the text, else from the epic, and starts only a valid name", () => {
    expect(featureName("New Cart UI", "EP-live")).toBe("new-cart-ui");
    expect(featureName("  ", "EP-live")).toBe("ep-live");
    expect(canStart("", "EP-live")).toBe(true);
    expect(canStart("***", "!!!")).toBe(false);
  });

  it("says which step it is on and what Enter does", () => {
    expect(footerText(1)).toEqual(["step 1 of 3", "esc to close"]);
    expect(footerText(3)).toEqual(["step 3 of 3", "enter to create"]);
  });

  it.each([
    ["under the button", { left: 100, bottom: 40 }, { width: 1200, height: 800 }, 0, { left: 100, top: 46, width: 360, maxHeight: 480 }],
    ["kept inside on the right", { left: 1000, bottom: 40 }, { width: 1200, height: 800 }, 0, { left: 832, top: 46, width: 360, maxHeight: 480 }],
    ["right of an open drawer", { left: 20, bottom: 40 }, { width: 1200, height: 800 }, 280, { left: 288, top: 46, width: 360, maxHeight: 480 }],
    ["short window", { left: 20, bottom: 40 }, { width: 300, height: 300 }, 0, { left: 8, top: 46, width: 284, maxHeight: 246 }],
  ])("places the picker %s", (_name, anchor, win, drawer, place) => expect(pickerPlace(anchor, win, drawer)).toEqual(place));
});

describe("the close progress block", () => {
  const states = (r: CloseRecord) => closeView(r).steps.map((s) => s.state[0]).join("");

  it.each<[string, CloseRecord, string, string, boolean]>([
    ["requested", { close_state: "requested" }, "Close requested — starting", "ppppp", true],
    ["committing", { close_state: "committing" }, "Closing & finishing", "dappp", true],
    ["unknown state", { close_state: "warping" }, "Closing & finishing", "ppppp", true],
    ["stopped at publishing", { close_state: "error", close_meta: { failed_step: "publishing" } }, "Close stopped — nothing was deleted", "dddfp", false],
    ["stopped, step unknown", { close_state: "error" }, "Close stopped — nothing was deleted", "ppppp", false],
    ["lost its terminal", { close_state: "error", close_note: "pty-lost" }, "Interrupted — this session lost its terminal", "ppppp", false],
  ])("%s", (_name, record, header, steps, running) => {
    const view = closeView(record);
    expect(view.header).toBe(header);
    expect(states(record)).toBe(steps);
    expect(view.running).toBe(running);
  });

  it("shows only while a close runs or has stopped", () => {
    expect([{}, { close_state: "done" }, { close_state: "requested" }, { close_state: "error" }].map(showsClose)).toEqual([false, false, true, true]);
  });

  it("details each step from the close's metadata", () => {
    const view = closeView({
      close_state: "publishing",
      close_meta: {
        steps: { committing: { repos: [{ pushed: true }, { pushed: false }], files_committed: 1 } },
        published: { "a.md": { status: "ok" }, "b.md": { status: "ok" }, "c.md": { status: "escalated", mr_url: "https://git.example/mr/4", reason: "needs review" }, "d.md": { status: "privacy_rejected" } },
      },
    });
    const detail = Object.fromEntries(view.steps.map((s) => [s.key, s.detail]));
    expect(detail).toMatchObject({ committing: "1 file · 2 repos · 1 pushed", opening_mrs: null, publishing: "2 artifacts → brain · 1 waiting in queue · 1 refused" });
    expect(view.links).toEqual([{ label: "c.md — needs review", url: "https://git.example/mr/4" }]);
  });

  it.each<[string, object, string | null, string | null]>([
    ["nothing to publish, no merge request after the step finished", { steps: { opening_mrs: { finished_at: "t" } } }, "no branches to open", "no loose artifacts"],
    ["loose notes not yet published", { loose_artifacts: ["x.md"] }, null, null],
  ])("%s", (_name, meta, mrs, publishing) => {
    const detail = Object.fromEntries(closeView({ close_state: "teardown", close_meta: meta }).steps.map((s) => [s.key, s.detail]));
    expect(detail.opening_mrs).toBe(mrs);
    expect(detail.publishing).toBe(publishing);
  });

  it("links merge requests with their number, only over https", () => {
    const view = closeView({
      close_state: "done",
      close_meta: { merge_requests: { api: { url: "https://git.example/api/-/merge_requests/7", iid: 7 }, web: { url: "https://git.example/web/mr" }, evil: { url: "javascript:alert(1)", iid: 1 }, plain: { url: "http://git.example/x", iid: 2 } } },
    });
    expect(view.links).toEqual([
      { label: "api !7", url: "https://git.example/api/-/merge_requests/7" },
      { label: "web", url: "https://git.example/web/mr" },
    ]);
  });

  it.each<[CloseRecord, string[], string | null]>([
    [{ close_state: "requested" }, ["cancel"], null],
    [{ close_state: "finishing_turn" }, ["cancel"], null],
    [{ close_state: "committing" }, [], null],
    [{ close_state: "error", close_note: "push rejected", close_meta: { undelivered: { "notes/a.md": "too large" } } }, ["retry", "discard"], "push rejected"],
  ])("offers %j: %j", (record, actions, note) => {
    const view = closeView(record);
    expect(view.actions).toEqual(actions);
    expect(view.note).toBe(note);
    if (record.close_meta) expect(view.undelivered).toEqual([{ path: "notes/a.md", reason: "too large" }]);
  });
});
