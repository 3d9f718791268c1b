// The desktop host's page-side bridge. Its presence means the interface runs inside the host.

export interface HostBridge {
  invoke(command: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    __KESTROW_HOST__?: HostBridge;
  }
}

export function hostBridge(): HostBridge | null {
  const bridge = typeof window === "undefined" ? undefined : window.__KESTROW_HOST__;
  return bridge && typeof bridge.invoke === "function" ? bridge : null;
}

export function isInsideHost(): boolean {
  return hostBridge() !== null;
}

/** Hands an address to the system browser through the host; false outside the host or when refused. */
export async function openExternal(url: string): Promise<boolean> {
  const bridge = hostBridge();
  if (!bridge) return false;
  try {
    await bridge.invoke("open_url", { url, with: null });
    return true;
  } catch {
    return false;
  }
}
