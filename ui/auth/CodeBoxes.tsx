import type { ClipboardEvent, KeyboardEvent, RefObject } from "react";
import { applyInput, applyPaste, type CodeChange, type Digits } from "./codeDigits";

interface Props {
  digits: Digits;
  disabled: boolean;
  boxRefs: RefObject<Array<HTMLInputElement | null>>;
  onChange: (change: CodeChange) => void;
}

/** Six one-digit boxes with paste and one-time-code autofill. */
export function CodeBoxes({ digits, disabled, boxRefs, onChange }: Props) {
  const focusBox = (i: number | null) => {
    if (i !== null) boxRefs.current[i]?.focus();
  };
  const apply = (change: CodeChange | null) => {
    if (!change) return;
    onChange(change);
    focusBox(change.focus);
  };
  const onPaste = (e: ClipboardEvent<HTMLDivElement>) => {
    e.preventDefault();
    apply(applyPaste(e.clipboardData.getData("text")));
  };
  const onKeyDown = (i: number) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Backspace" && digits[i] === "" && i > 0) {
      e.preventDefault();
      focusBox(i - 1);
    }
  };
  return (
    <div className="code-boxes" role="group" aria-label="Verification code" onPaste={onPaste}>
      {digits.map((d, i) => (
        <input
          key={i}
          ref={(el) => {
            boxRefs.current[i] = el;
          }}
          className="code-box"
          type="text"
          inputMode="numeric"
          pattern="[0-9]*"
          autoComplete={i === 0 ? "one-time-code" : "off"}
          aria-label={`Digit ${i + 1}`}
          value={d}
          disabled={disabled}
          onChange={(e) => apply(applyInput(digits, i, e.target.value))}
          onKeyDown={onKeyDown(i)}
          onFocus={(e) => e.target.select()}
        />
      ))}
    </div>
  );
}
