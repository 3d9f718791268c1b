import { useEffect, useRef } from "react";
import { useModal } from "../shell/trapFocus";

/**
 * "Open ↗" where no other window may open (the desktop window): the artifact's script-free
 * viewer page shown in place, over the console, in a frame that runs no script. Escape, the
 * close button or a click beside the panel closes it; the object address is released then.
 */
export function ArtifactViewer({ url, label, onClose }: { url: string; label: string; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  useEffect(() => () => URL.revokeObjectURL(url), [url]);
  return (
    <div className="artifact-viewer" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="artifact-viewer__panel" role="dialog" aria-modal="true" aria-label={label}>
        <header className="artifact-viewer__head">
          <span className="artifact-viewer__title">{label}</span>
          <button type="button" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <iframe className="artifact-viewer__frame" sandbox="" title={label} src={url} />
      </div>
    </div>
  );
}
