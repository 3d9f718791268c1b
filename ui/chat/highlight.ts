// The highlighter for attachment text, loaded on first use with all its languages.
import type { ReactNode } from "react";

/** Texts longer than this are shown plain. */
export const HIGHLIGHT_LIMIT = 262144;

let loading: Promise<(text: string, language: string) => ReactNode | null> | null = null;

function load() {
  loading ??= Promise.all([import("lowlight"), import("hast-util-to-jsx-runtime"), import("react/jsx-runtime")]).then(
    ([{ all, createLowlight }, { toJsxRuntime }, runtime]) => {
      const lowlight = createLowlight(all);
      return (text: string, language: string) => {
        if (!lowlight.registered(language)) return null;
        return toJsxRuntime(lowlight.highlight(language, text), { Fragment: runtime.Fragment, jsx: runtime.jsx, jsxs: runtime.jsxs });
      };
    },
  );
  return loading;
}

/** The text coloured as `language`, or null when it stays plain (unknown language, too long, or a failure). */
export async function highlightText(text: string, language: string): Promise<ReactNode | null> {
  if (text.length > HIGHLIGHT_LIMIT) return null;
  try {
    return (await load())(text, language);
  } catch {
    return null;
  }
}
