// One road for every change on the projects screen: run it, refresh all project data, toast the
// success; a failure toasts its message (or the fallback) and is thrown on for the caller to show.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { show } from "../../shell/toast";
import { projectKeys } from "./queries";
import { failureText } from "../../core/failureText";

export function useProjectChange() {
  const cache = useQueryClient();
  return useCallback(
    async <T,>(work: () => Promise<T>, success: (result: T) => string | null, fallback: string): Promise<T> => {
      try {
        const result = await work();
        await cache.invalidateQueries({ queryKey: projectKeys.all });
        const text = success(result);
        if (text) show(text);
        return result;
      } catch (e) {
        show(failureText(e, fallback));
        throw e;
      }
    },
    [cache],
  );
}

/** A menu action's change: the failure is already toasted, nothing more to show. */
export function quietly(p: Promise<unknown>): void {
  p.catch(() => undefined);
}
