import { useEffect, type RefObject } from "react";
import { PROVIDER_SIGNIN } from "../core/config";
import { CodeBoxes } from "./CodeBoxes";
import type { CodeChange, Digits } from "./codeDigits";
import { WelcomeIcon } from "./WelcomeIcon";

interface Props {
  email: string;
  digits: Digits;
  busy: boolean;
  error: string;
  resendLeft: number;
  boxRefs: RefObject<Array<HTMLInputElement | null>>;
  onDigits: (change: CodeChange) => void;
  onResend: () => void;
  onBack: () => void;
}

export function CodeStep({ email, digits, busy, error, resendLeft, boxRefs, onDigits, onResend, onBack }: Props) {
  useEffect(() => boxRefs.current[0]?.focus(), [boxRefs]);
  return (
    <>
      <h1 className="welcome-card__title">Check your inbox</h1>
      <p className="welcome-card__lead">
        We sent a 6-digit code to <strong>{email}</strong>. Enter it below.
      </p>
      {PROVIDER_SIGNIN.devCodeHint && <p className="welcome-hint">Dev codes are captured in MailHog, not sent to external inboxes.</p>}
      <CodeBoxes digits={digits} disabled={busy} boxRefs={boxRefs} onChange={onDigits} />
      {error && (
        <p className="field-error" role="alert">
          {error}
        </p>
      )}
      <p className="welcome-resend">
        Didn’t get it?{" "}
        <button type="button" className="link-button" disabled={resendLeft > 0} onClick={onResend}>
          {resendLeft > 0 ? `Resend in ${resendLeft}s` : "Resend code"}
        </button>
      </p>
      <button type="button" className="link-button welcome-back" onClick={onBack}>
        <WelcomeIcon name="back" className="btn__icon" />
        Use a different email
      </button>
    </>
  );
}
