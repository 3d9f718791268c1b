// A believable recorded engine stream: turns of the message dialect (text, tool calls with
// results, nested sub-agent work, token progress, results) alternating with turns of the item
// dialect (deltas, command executions with streamed output), plus meters and checklists.
// Every frame is the agent channel's text as it arrives: {"t":"ev","seq":N,"e":{…}}.
export function engineStream(total) {
  const frames = [];
  let seq = 0;
  const push = (e) => frames.length < total && frames.push(JSON.stringify({ t: "ev", seq: ++seq, e }));
  const words = "The change reads the worktree, runs the tests and reports what moved. ";
  for (let turn = 0; frames.length < total; turn++) {
    push({ type: "user", message: { content: [{ type: "text", text: `Turn ${turn}: carry on with the next part of the change.` }] } });
    if (turn % 2 === 0) {
      for (let k = 0; k < 3; k++) {
        const tool = `toolu_${turn}_${k}`;
        push({ type: "assistant", message: { content: [{ type: "text", text: words.repeat(3) }, { type: "tool_use", id: tool, name: k === 0 ? "Read" : "Bash", input: k === 0 ? { file_path: "src/app.ts" } : { command: "npm test" } }], usage: { input_tokens: 12000 + turn, cache_read_input_tokens: 4000, cache_creation_input_tokens: 0 } } });
        for (let p = 0; p < 40; p++) push({ type: "token_progress", output_tokens: 20 * p, approx: true });
        // A sub-agent's work nested under the call.
        for (let n = 0; n < 4; n++) push({ type: "assistant", parent_tool_use_id: tool, message: { content: [{ type: "text", text: words }] } });
        push({ type: "user", message: { content: [{ type: "tool_result", tool_use_id: tool, content: "ok  src/app.test.ts (12 tests)\n".repeat(8), is_error: false }] } });
      }
      push({ type: "context_usage", used: 40000 + turn * 10, budget: 200000 });
      push({ type: "checklist", checklist_id: `c${turn % 7}`, title: "Plan", items: [{ id: "a", label: "Read", state: "done" }, { id: "b", label: "Change", state: "now" }, { id: "c", label: "Test", state: "pend" }] });
      push({ type: "result", modelUsage: { opus: { contextWindow: 200000 } } });
    } else {
      push({ type: "turn_started" });
      const message = `m${turn}`;
      for (let d = 0; d < 120; d++) push({ type: "assistant_delta", item_id: message, text: "word " });
      const command = `cmd${turn}`;
      push({ type: "item_started", item_id: command, item_type: "commandExecution", item: { type: "commandExecution", command: "git status", cwd: "/work" } });
      for (let d = 0; d < 80; d++) push({ type: "tool_output_delta", item_id: command, text: " M src/app.ts\n" });
      push({ type: "item_completed", item_id: command, item_type: "commandExecution", item: { type: "commandExecution", command: "git status", exitCode: 0, status: "completed", aggregatedOutput: " M src/app.ts\n" } });
      push({ type: "usage_limits", five_hour: { pct: 12, resets_at: "2026-12-15T23:00:00Z" }, seven_day: { pct: 40, resets_at: "2026-12-20T00:00:00Z" } });
      push({ type: "turn_completed" });
    }
  }
  return frames;
}
