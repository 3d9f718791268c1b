// What the benchmark measures: the client's own stream decoder and fold.
export { RunEventDecoder } from "../../ui/runs/events";
export { applyRunEvent, emptyTranscript } from "../../ui/runs/transcript";
