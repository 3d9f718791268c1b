import { useEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import "./viewer.css";

/** A dialog over the whole window; Escape, the close button or a click on the backdrop closes it. */
export function DiagramLightbox({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  const closeRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    closeRef.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      previous?.focus?.();
    };
  }, [onClose]);
  return createPortal(
    <div
      className="hcx-lightbox"
      role="dialog"
      aria-modal="true"
      aria-label="diagram"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="hcx-lightbox-content">
        <button ref={closeRef} type="button" className="hcx-lightbox-close" aria-label="close" title="close" onClick={onClose}>
          ✕
        </button>
        {children}
      </div>
    </div>,
    document.body,
  );
}
