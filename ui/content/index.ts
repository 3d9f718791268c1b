/**
 * The rich-text view and the small text rules other screens share. This entry stays light:
 * the renderer itself (`MarkdownRich`) is a lazy chunk behind `LazyMarkdownRich`.
 *
 * For the typed-out reveal, render `<LazyMarkdownRich text={revealedPrefix} />` and keep it
 * mounted while the prefix grows: only the growing last block is parsed again per tick.
 */
export { LazyMarkdownRich, preloadRichText, richTextLoaded } from "./LazyMarkdownRich";
export type { MarkdownRichProps } from "./MarkdownRich";
export { recognisePayload, stripFirstPayload, isPayloadObject, type TrackerPayload } from "./tracker-payload";
export { foldPreview, foldLabel, sizeText, type PreviewFold } from "./preview-fold";
export { DIAGRAM_GIVE_UP_MS } from "./fence-rules";
export { registerFenceHandoff, fenceHandoff, resetFenceHandoff, type FenceHandoff, type DiagramReady } from "./fence-handoff";
