import type { ReactNode } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { cacheForWorkspace } from "./queryCache";
import { useSession } from "./useSession";

/** Always provides the cache of the active workspace, following the session live. */
export function CacheProvider({ children }: { children: ReactNode }) {
  const { activeWorkspaceId } = useSession();
  return <QueryClientProvider client={cacheForWorkspace(activeWorkspaceId)}>{children}</QueryClientProvider>;
}
