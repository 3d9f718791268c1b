// The desktop notification sent on delivery. The desktop host has no notification command of
// its own, so both the window and the browser use the web notification interface. Best
// effort: a refused permission or a missing facility sends nothing and reports nothing.

interface NotificationFacility {
  permission: NotificationPermission;
  requestPermission(): Promise<NotificationPermission>;
  new (title: string, options?: NotificationOptions): unknown;
}

function facility(): NotificationFacility | null {
  const n = (globalThis as { Notification?: NotificationFacility }).Notification;
  return typeof n === "function" ? n : null;
}

export async function notifyDesktop(title: string, body: string): Promise<void> {
  const Notice = facility();
  if (!Notice) return;
  try {
    let permission = Notice.permission;
    if (permission === "default") permission = await Notice.requestPermission();
    if (permission === "granted") new Notice(title, { body });
  } catch {
    // Nothing to report: the delivery itself already succeeded.
  }
}
