// Colours attachment text with the interface's one highlighter, loaded on first use; a rare
// grammar is loaded before its text is coloured.
import type { ReactNode } from "react";

/** Texts longer than this are shown plain. */
export const HIGHLIGHT_LIMIT = 262144;

let loading: Promise<(text: string, language: string) => Promise<ReactNode | null>> | null = null;

function load() {
  loading ??= Promise.all([import("../content/highlighter"), import("hast-util-to-jsx-runtime"), import("react/jsx-runtime")]).then(
    ([{ grammarLoaded, lowlight }, { toJsxRuntime }, runtime]) =>
      async (text: string, language: string) => {
        const grammar = await grammarLoaded(language);
        if (grammar === null) return null;
        return toJsxRuntime(lowlight.highlight(grammar, text), { Fragment: runtime.Fragment, jsx: runtime.jsx, jsxs: runtime.jsxs });
      },
  );
  return loading;
}

/** The text coloured as `language`, or null when it stays plain (unknown language, too long, or a failure). */
export async function highlightText(text: string, language: string): Promise<ReactNode | null> {
  if (text.length > HIGHLIGHT_LIMIT) return null;
  try {
    return await (await load())(text, language);
  } catch {
    return null;
  }
}
