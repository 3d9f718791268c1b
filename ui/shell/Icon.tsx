import { FILLED_ICONS, ICON_PATHS, type IconName } from "./iconPaths";

export type { IconName } from "./iconPaths";

export function Icon({ name, className }: { name: IconName; className?: string }) {
  const filled = FILLED_ICONS.has(name);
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
      <path d={ICON_PATHS[name]} />
    </svg>
  );
}
