// The dialogs of the projects screen: a modal shell, a one-field text dialog, a confirmation,
// and a menu behind a "⋯" button. Each dialog keeps its inputs on failure and shows the error inline.
import { useRef, useState, type ReactNode } from "react";
import { useDismiss } from "../../core/useDismiss";
import { Icon } from "../../shell/Icon";
import { useModal } from "../../shell/trapFocus";
import { failureText } from "../../core/failureText";

export function Dialog({ title, subtitle, onClose, children }: { title: string; subtitle?: string; onClose: () => void; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  const id = `pj-dialog-${title.replace(/\W+/g, "-").toLowerCase()}`;
  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="overlay__panel" role="dialog" aria-modal="true" aria-labelledby={id}>
        <div className="overlay__head">
          <div>
            <h2 id={id}>{title}</h2>
            {subtitle && <p className="pj-muted">{subtitle}</p>}
          </div>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

export function DialogForm({
  error,
  onCancel,
  onSubmit,
  ready,
  busy,
  action,
  busyAction,
  children,
  danger,
}: {
  error: string | null;
  onCancel: () => void;
  onSubmit: () => void;
  ready: boolean;
  busy: boolean;
  action: string;
  busyAction: string;
  children?: ReactNode;
  danger?: boolean;
}) {
  return (
    <form
      className="overlay__body pj-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready && !busy) onSubmit();
      }}
    >
      {children}
      {error && (
        <p className="pj-error" role="alert">
          {error}
        </p>
      )}
      <div className="pj-actions">
        <button type="button" className="btn" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className={danger ? "btn btn--danger" : "btn btn--primary"} disabled={!ready || busy}>
          {busy ? busyAction : action}
        </button>
      </div>
    </form>
  );
}

/** A dialog with one text field: rename a project, product or epic; name a new channel. */
export function TextDialog({
  title,
  label,
  initial = "",
  placeholder,
  action,
  busyAction = "Saving…",
  changedOnly = false,
  onSave,
  onClose,
}: {
  title: string;
  label: string;
  initial?: string;
  placeholder?: string;
  action: string;
  busyAction?: string;
  /** Only enabled when the trimmed text differs from the initial one. */
  changedOnly?: boolean;
  /** Resolves when saved; a thrown error shows inline. */
  onSave: (text: string) => Promise<void>;
  onClose: () => void;
}) {
  const [text, setText] = useState(initial);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const trimmed = text.trim();
  const ready = trimmed !== "" && (!changedOnly || trimmed !== initial.trim());
  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      await onSave(trimmed);
      onClose();
    } catch (e) {
      setError(failureText(e, "Could not save"));
      setBusy(false);
    }
  };
  return (
    <Dialog title={title} onClose={onClose}>
      <DialogForm error={error} onCancel={onClose} onSubmit={() => void submit()} ready={ready} busy={busy} action={action} busyAction={busyAction}>
        <label className="pj-field">
          <span>{label}</span>
          <input autoFocus value={text} placeholder={placeholder} maxLength={120} onChange={(e) => setText(e.target.value)} />
        </label>
      </DialogForm>
    </Dialog>
  );
}

/** "Permanently delete …": the action button says what it deletes. */
export function ConfirmDialog({
  title,
  message,
  action,
  busyAction = "Deleting…",
  onConfirm,
  onClose,
}: {
  title: string;
  message: string;
  action: string;
  busyAction?: string;
  onConfirm: () => Promise<void>;
  onClose: () => void;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      await onConfirm();
      onClose();
    } catch (e) {
      setError(failureText(e, "Could not delete"));
      setBusy(false);
    }
  };
  return (
    <Dialog title={title} onClose={onClose}>
      <DialogForm error={error} onCancel={onClose} onSubmit={() => void submit()} ready busy={busy} action={action} busyAction={busyAction} danger>
        <p>{message}</p>
      </DialogForm>
    </Dialog>
  );
}

export interface MenuItem {
  label: string;
  onSelect?: () => void;
  /** A heading line, not an action. */
  heading?: boolean;
  checked?: boolean;
  disabled?: boolean;
}

/** A "⋯" button opening a menu of actions. */
export function ActionMenu({ label, items }: { label: string; items: MenuItem[] }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  useDismiss(open, () => setOpen(false), button, popover);
  return (
    <span className="pj-menu">
      <button
        ref={button}
        type="button"
        className="icon-button pj-menu__button"
        aria-label={label}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(e) => {
          e.stopPropagation();
          setOpen((o) => !o);
        }}
      >
        ⋯
      </button>
      {open && (
        <div ref={popover} className="pj-menu__list" role="menu" aria-label={label}>
          {items.map((item, i) =>
            item.heading ? (
              <div key={i} className="pj-menu__heading" role="presentation">
                {item.label}
              </div>
            ) : (
              <button
                key={i}
                type="button"
                role={item.checked === undefined ? "menuitem" : "menuitemradio"}
                aria-checked={item.checked}
                disabled={item.disabled}
                className="pj-menu__item"
                onClick={(e) => {
                  e.stopPropagation();
                  setOpen(false);
                  item.onSelect?.();
                }}
              >
                {item.checked !== undefined && <span className="pj-menu__check">{item.checked ? "✓" : ""}</span>}
                {item.label}
              </button>
            ),
          )}
        </div>
      )}
    </span>
  );
}
