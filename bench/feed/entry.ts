// What the benchmark measures: the feed's own fold and status, as the terminal runs them.
export { foldEvent, foldEvents } from "../../ui/terminal/feed/foldEvent";
export { initialStatus, statusOnEvent } from "../../ui/terminal/feed/feedStatus";
