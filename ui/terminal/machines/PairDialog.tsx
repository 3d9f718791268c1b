// "Pair a machine": name the machine, get a one-time code and the command to run
// on it. The code lives only in this dialog's memory and is gone once it closes.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { useFocusTrap } from "../../shell/trapFocus";
import { copyWithToast } from "./copyText";
import { failureMessage } from "./messages";
import { usePairMachine } from "./queries";
import type { Pairing } from "./records";
import { expiryLine, pairCommand, secondsLeft } from "./rules";
import { useNow } from "./useNow";

const NAME_MAX = 120;

export function PairDialog({ onClose }: { onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [pairing, setPairing] = useState<Pairing | null>(null);
  useFocusTrap(ref, true);
  // Each step puts the focus on its own control (after the trap has focused the dialog).
  useEffect(() => {
    ref.current?.querySelector<HTMLElement>("[data-autofocus]")?.focus();
  }, [pairing]);
  // Escape closes the dialog only while no code is shown: the code cannot be shown again.
  const onKeyDown = useCallback(
    (e: React.KeyboardEvent) => {
      if (e.key === "Escape" && !pairing) {
        e.stopPropagation();
        onClose();
      }
    },
    [pairing, onClose],
  );
  return (
    <div className="machines-backdrop">
      <div
        ref={ref}
        className="machines-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="pair-title"
        onKeyDown={onKeyDown}
      >
        {pairing ? <CodeStep pairing={pairing} onDone={onClose} /> : <NameStep onPaired={setPairing} onCancel={onClose} />}
      </div>
    </div>
  );
}

function NameStep({ onPaired, onCancel }: { onPaired: (p: Pairing) => void; onCancel: () => void }) {
  const [name, setName] = useState("");
  const pair = usePairMachine();
  const trimmed = name.trim();
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!trimmed || pair.isPending) return;
    pair.mutate(trimmed, { onSuccess: onPaired });
  };
  return (
    <form onSubmit={submit}>
      <h2 id="pair-title">Pair a machine</h2>
      <p className="machines-muted" id="pair-help">
        Name the machine so you can tell it apart later. You will get a code to run on it.
      </p>
      <label className="machines-field">
        <span className="machines-sr">Machine name</span>
        <input
          data-autofocus
          value={name}
          maxLength={NAME_MAX}
          placeholder="MacBook Pro"
          aria-describedby="pair-help"
          onChange={(e) => setName(e.target.value)}
        />
      </label>
      {pair.isError && (
        <p className="machines-error" role="alert">
          {failureMessage(pair.error, "Could not open a pairing.")}
        </p>
      )}
      <div className="machines-dialog__actions">
        <button type="button" className="machines-button" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="machines-button machines-button--primary" disabled={!trimmed || pair.isPending}>
          {pair.isPending ? "Opening…" : "Get a code"}
        </button>
      </div>
    </form>
  );
}

export function CodeStep({ pairing, onDone }: { pairing: Pairing; onDone: () => void }) {
  const now = useNow(1000);
  const command = pairCommand(pairing.install_hint, pairing.pairing_code);
  const expired = secondsLeft(pairing.expires_at, now) === 0;
  return (
    <div>
      <h2 id="pair-title">Pair this code with your machine</h2>
      <div className="machines-code">
        <code aria-label="Pairing code" className="machines-code__value">
          {pairing.pairing_code}
        </code>
        <button type="button" className="machines-button" onClick={() => void copyWithToast(pairing.pairing_code, "Code")}>
          Copy
        </button>
      </div>
      <p className={expired ? "machines-expiry machines-expiry--over" : "machines-expiry"} role={expired ? "alert" : "timer"}>
        {expiryLine(pairing.expires_at, now)}
      </p>
      <p>Run this on the machine you want to add:</p>
      <div className="machines-code">
        <code aria-label="Command" className="machines-code__command">
          {command}
        </code>
        <button type="button" className="machines-button" onClick={() => void copyWithToast(command, "Command")}>
          Copy
        </button>
      </div>
      <p className="machines-warning">
        This code is shown once. Closing this window is the last chance to read it — only its hash is stored, so it cannot be
        shown again. The command above contains the code, so treat it as secret too.
      </p>
      <div className="machines-dialog__actions">
        <button type="button" className="machines-button machines-button--primary" onClick={onDone} data-autofocus>
          Done
        </button>
      </div>
    </div>
  );
}
