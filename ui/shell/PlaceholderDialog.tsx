import { useRef, type ReactNode } from "react";
import { Icon } from "./Icon";
import { useModal } from "./trapFocus";

interface Props {
  title: string;
  onClose: () => void;
  children?: ReactNode;
  variant?: "dialog" | "drawer";
}

/** A modal frame standing in for an overlay that is not built yet, naming it. */
export function PlaceholderDialog({ title, onClose, children, variant = "dialog" }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  return (
    <div className={`overlay overlay--${variant}`} onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className={`overlay__panel overlay__panel--${variant}`} role="dialog" aria-modal="true" aria-label={title}>
        <div className="overlay__head">
          <h2>{title}</h2>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </div>
        <div className="overlay__body">{children ?? <p>This part is on its way.</p>}</div>
      </div>
    </div>
  );
}
