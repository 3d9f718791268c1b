// What the benchmark measures: the feed store's own handling of stored events, as the terminal
// runs it (the fold, the status line, the tracker, background jobs and the restore phase).
export { applyStoredBatch, emptyFeed } from "../../ui/terminal/screen/feedStore";
