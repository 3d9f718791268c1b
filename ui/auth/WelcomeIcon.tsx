// The welcome screen's own small icon set.
import { Glyph } from "../shell/Icon";

const PATHS = {
  logo: "M12 2.8 20 7.4v9.2L12 21.2 4 16.6V7.4Z M12 7.5l4 2.3v4.4l-4 2.3-4-2.3V9.8Z",
  arrow: "M5 12h14 M13 6l6 6-6 6",
  back: "M19 12H5 M11 6l-6 6 6 6",
  check: "M5 12.5l4.5 4.5L19 7.5",
  route: "M6 18.5a2 2 0 1 1 0-.1Z M18 5.5a2 2 0 1 1 0-.1Z M6 16.5V11a3 3 0 0 1 3-3h6 M18 7.5V13a3 3 0 0 1-3 3H9",
  layers: "M12 4 20 8.5 12 13 4 8.5Z M4 12.5l8 4.5 8-4.5 M4 16.5l8 4.5 8-4.5",
  send: "M4 11.5 20 4l-7.5 16-2-6.5Z M10.5 13.5 20 4",
  github:
    "M9 19c-4.3 1.4-4.3-2.5-6-3m12 5v-3.5c0-1 .1-1.4-.5-2 2.8-.3 5.5-1.4 5.5-6a4.6 4.6 0 0 0-1.3-3.2 4.2 4.2 0 0 0-.1-3.2s-1.1-.3-3.5 1.3a12.3 12.3 0 0 0-6.2 0C6.5 2.8 5.4 3.1 5.4 3.1a4.2 4.2 0 0 0-.1 3.2A4.6 4.6 0 0 0 4 9.5c0 4.6 2.7 5.7 5.5 6-.6.6-.6 1.2-.5 2V21",
  key: "M8 10.5a3.5 3.5 0 1 1 0 7 3.5 3.5 0 0 1 0-7Z M10.5 12.5l8.5-8.5 M16 7l2.5 2.5 M14 9l2 2",
  code: "M8.5 7.5 4 12l4.5 4.5 M15.5 7.5 20 12l-4.5 4.5 M13.5 5l-3 14",
  db: "M12 4c4 0 7 1.1 7 2.5S16 9 12 9 5 7.9 5 6.5 8 4 12 4Z M5 6.5v11C5 18.9 8 20 12 20s7-1.1 7-2.5v-11 M5 12c0 1.4 3 2.5 7 2.5s7-1.1 7-2.5",
  scan: "M4.5 8.5v-4h4 M15.5 4.5h4v4 M19.5 15.5v4h-4 M8.5 19.5h-4v-4 M7.5 12h9",
  agents: "M9 5.5a2.5 2.5 0 1 1 0 5 2.5 2.5 0 0 1 0-5Z M16.5 7a2 2 0 1 1 0 4 2 2 0 0 1 0-4Z M3.5 18.5c.6-3 2.7-4.8 5.5-4.8s4.9 1.8 5.5 4.8 M15 14c2.5-.4 4.7 1 5.5 4",
} as const;

export type WelcomeIconName = keyof typeof PATHS;

export function WelcomeIcon({ name, className }: { name: WelcomeIconName; className?: string }) {
  return <Glyph d={PATHS[name]} className={className} />;
}
