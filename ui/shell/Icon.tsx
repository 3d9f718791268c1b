import { FILLED_ICONS, ICON_PATHS, type IconName } from "./iconPaths";

export type { IconName } from "./iconPaths";

/** One decorative 24 × 24 glyph drawn from a path, stroked unless `filled`. */
export function Glyph({ d, filled = false, className }: { d: string; filled?: boolean; className?: string }) {
  return (
    <svg
      className={className ? `icon ${className}` : "icon"}
      viewBox="0 0 24 24"
      width="24"
      height="24"
      aria-hidden="true"
      focusable="false"
      fill={filled ? "currentColor" : "none"}
      stroke={filled ? "none" : "currentColor"}
      strokeWidth={1.7}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d={d} />
    </svg>
  );
}

export function Icon({ name, className }: { name: IconName; className?: string }) {
  return <Glyph d={ICON_PATHS[name]} filled={FILLED_ICONS.has(name)} className={className} />;
}
