import { lazy, Suspense } from "react";
import type { MarkdownRichProps } from "./MarkdownRich";
import { RenderFailure } from "./RenderFailure";

type RichModule = typeof import("./MarkdownRich");

let loading: Promise<RichModule> | null = null;
let loaded = false;

/**
 * Starts loading the rich-text view (boot calls this once; screens may call it before showing
 * long text). Loads once per process; a failed load stays failed until the interface reloads.
 */
export function preloadRichText(): Promise<RichModule> {
  if (loading === null) {
    loading = import("./MarkdownRich").then((module) => {
      loaded = true;
      return module;
    });
    // A boot-time preload has no one waiting on it; the view reports the failure when drawn.
    loading.catch(() => undefined);
  }
  return loading;
}

/** Whether the rich-text view has loaded. */
export function richTextLoaded(): boolean {
  return loaded;
}

const LazyRich = lazy(() => preloadRichText().then((module) => ({ default: module.MarkdownRich })));

/** The rich-text view; an empty placeholder holds its place while the renderer loads. */
export function LazyMarkdownRich(props: MarkdownRichProps) {
  const placeholder = <div className={props.className ? `md-rich ${props.className}` : "md-rich"} aria-busy="true" />;
  return (
    <RenderFailure resetKey={props.text} className={props.className}>
      <Suspense fallback={placeholder}>
        <LazyRich {...props} />
      </Suspense>
    </RenderFailure>
  );
}
