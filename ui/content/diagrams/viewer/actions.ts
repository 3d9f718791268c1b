import { useCallback, useEffect, useRef, useState } from "react";
import type { ExportResult } from "../export/save";

export const FLASH_MS = 1500;

/** Copies text to the clipboard; does nothing when there is no clipboard. */
export async function copyText(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/** A word shown on a button for 1500 ms after an action ("copied", "saved", "failed"). */
export function useFlash(): [string | null, (word: string) => void] {
  const [word, setWord] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const flash = useCallback((w: string) => {
    if (timer.current) clearTimeout(timer.current);
    setWord(w);
    timer.current = setTimeout(() => setWord(null), FLASH_MS);
  }, []);
  return [word, flash];
}

export function useCopyButton(text: () => string): [string, () => void] {
  const [word, flash] = useFlash();
  const onCopy = useCallback(() => {
    void copyText(text()).then((ok) => {
      if (ok) flash("copied");
    });
  }, [text, flash]);
  return [word ?? "copy", onCopy];
}

export function usePngButton(run: () => Promise<ExportResult> | null): [string, () => void] {
  const [word, flash] = useFlash();
  const busy = useRef(false);
  const onPng = useCallback(() => {
    if (busy.current) return;
    const pending = run();
    if (!pending) {
      flash("failed");
      return;
    }
    busy.current = true;
    void pending.then(flash, () => flash("failed")).finally(() => {
      busy.current = false;
    });
  }, [run, flash]);
  return [word ?? "png", onPng];
}
