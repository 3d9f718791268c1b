import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { AuthError } from "../core/problem";
import { dismissSessionExpired, sessionExpiredNoted } from "../core/session";
import { fetchMe, requestCode, resendCode, updateProfile, verifyCode, type Profile } from "./authApi";
import { BrandPane, WordMark } from "./BrandPane";
import { CodeStep } from "./CodeStep";
import { emptyDigits, type CodeChange } from "./codeDigits";
import { EmailStep, type Provider } from "./EmailStep";
import { scheduleHandOver, type HandOverTimers } from "./handOver";
import { splitName, toggleFocus } from "./onboarding";
import { FocusStep, ProfileStep, ReadyStep, StepDots } from "./OnboardingSteps";
import { startProviderSignIn } from "./providerSignIn";
import { beginAccount, writeKnownUser, writeOnboarded } from "./userRecord";
import "./welcome.css";

export type Step = "email" | "code" | "verify" | "profile" | "focus" | "ready";
type Target = "app" | "profile";

export const RESEND_SECONDS = 30;

const ONBOARDING: Partial<Record<Step, 0 | 1 | 2>> = { profile: 0, focus: 1, ready: 2 };

export function WelcomeScreen() {
  const navigate = useNavigate();
  const location = useLocation();
  const onboard = Boolean((location.state as { onboard?: unknown } | null)?.onboard);

  // Read during render, dropped only once the screen is on show: a render that React throws away
  // (an interrupted navigation) must not take the note with it.
  const [sessionExpired] = useState(sessionExpiredNoted);
  useEffect(() => {
    if (sessionExpired) dismissSessionExpired();
  }, [sessionExpired]);
  const [step, setStep] = useState<Step>(onboard ? "verify" : "email");
  const [verified, setVerified] = useState(false);
  const [email, setEmail] = useState("");
  const [digits, setDigits] = useState(emptyDigits);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [resendLeft, setResendLeft] = useState(0);
  const [starting, setStarting] = useState<Provider | null>(null);
  const [sub, setSub] = useState("");
  const [name, setName] = useState("");
  const [role, setRole] = useState("");
  const [focus, setFocus] = useState<string[]>([]);

  const boxRefs = useRef<Array<HTMLInputElement | null>>([]);
  const verifying = useRef(false);
  const timers = useRef<HandOverTimers | null>(null);
  const meOnce = useRef<Promise<Profile | null> | null>(null);
  const [focusFirstBox, setFocusFirstBox] = useState(0);

  const handOver = useCallback(
    (target: Target) => {
      timers.current?.cancel();
      setVerified(false);
      setStep("verify");
      timers.current = scheduleHandOver(
        () => setVerified(true),
        () => {
          timers.current = null;
          if (target === "app") navigate("/");
          else setStep(target);
        },
      );
    },
    [navigate],
  );

  useEffect(() => () => timers.current?.cancel(), []);

  // Arriving from the provider callback as a new user: load the profile once, then onboard.
  useEffect(() => {
    if (!onboard) return;
    meOnce.current ??= fetchMe().catch(() => null);
    let live = true;
    void meOnce.current.then((me) => {
      if (!live) return;
      if (me) {
        if (typeof me.email === "string") setEmail(me.email);
        if (typeof me.sub === "string") setSub(me.sub);
        setName([me.firstName, me.lastName].filter((p) => typeof p === "string" && p !== "").join(" "));
      }
      handOver("profile");
    });
    return () => {
      live = false;
      timers.current?.cancel();
    };
  }, [onboard, handOver]);

  useEffect(() => {
    if (resendLeft <= 0) return;
    const t = setTimeout(() => setResendLeft((s) => Math.max(0, s - 1)), 1000);
    return () => clearTimeout(t);
  }, [resendLeft]);

  useEffect(() => {
    if (focusFirstBox > 0) boxRefs.current[0]?.focus();
  }, [focusFirstBox]);

  const submitEmail = async () => {
    setError("");
    const address = email.trim();
    setEmail(address);
    setBusy(true);
    try {
      await requestCode(address);
    } catch {
      setError("Could not send a code. Check your connection and try again.");
      setBusy(false);
      return;
    }
    // One render: the boxes must be enabled when the code step focuses the first one.
    setBusy(false);
    setDigits(emptyDigits());
    setStep("code");
    setResendLeft(RESEND_SECONDS);
  };

  const verify = async (code: string) => {
    if (verifying.current) return;
    verifying.current = true;
    setBusy(true);
    setError("");
    try {
      const result = await verifyCode(email, code);
      beginAccount(result.sub, email);
      setSub(result.sub);
      if (result.newUser) handOver("profile");
      else {
        writeKnownUser(result.sub, email);
        handOver("app");
      }
    } catch (e) {
      setError(e instanceof AuthError ? e.message : "Something went wrong. Please try again.");
      setDigits(emptyDigits());
      setFocusFirstBox((n) => n + 1);
    } finally {
      verifying.current = false;
      setBusy(false);
    }
  };

  const onDigits = (change: CodeChange) => {
    setDigits(change.digits);
    if (change.complete) void verify(change.digits.join(""));
  };

  const resend = () => {
    setResendLeft(RESEND_SECONDS);
    resendCode(email).catch(() => {});
  };

  const backToEmail = () => {
    setDigits(emptyDigits());
    setError("");
    setStep("email");
  };

  const startProvider = async (provider: Provider) => {
    setError("");
    setStarting(provider);
    try {
      await startProviderSignIn(provider);
    } catch {
      setError("Could not start sign-in. Check your connection and try again.");
      setStarting(null);
    }
  };

  const finish = async () => {
    setBusy(true);
    const trimmed = name.trim();
    writeOnboarded({ sub, email: email.trim(), name: trimmed, role, focus });
    const { firstName, lastName } = splitName(trimmed);
    if (firstName) await updateProfile(firstName, lastName).catch(() => {});
    setBusy(false);
    setStep("ready");
  };

  const dots = ONBOARDING[step];

  return (
    <div className="welcome">
      <BrandPane />
      <main className="form-pane">
        <WordMark />
        <div className="form-pane__center">
          {dots !== undefined && <StepDots current={dots} />}
          <div className="welcome-card" data-step={step}>
            {step === "email" && (
              <EmailStep
                email={email}
                busy={busy}
                error={error}
                sessionExpired={sessionExpired}
                starting={starting}
                onEmail={setEmail}
                onSubmit={() => void submitEmail()}
                onProvider={(p) => void startProvider(p)}
              />
            )}
            {step === "code" && (
              <CodeStep
                email={email}
                digits={digits}
                busy={busy}
                error={error}
                resendLeft={resendLeft}
                boxRefs={boxRefs}
                onDigits={onDigits}
                onResend={resend}
                onBack={backToEmail}
              />
            )}
            {step === "verify" && (
              <div className="verify" role="status" aria-live="polite">
                <div className={`verify__mark${verified ? " verify__mark--done" : ""}`} aria-hidden="true" />
                <h1 className="welcome-card__title">{verified ? "Verified" : "Verifying…"}</h1>
                <p className="welcome-card__lead">{verified ? "Welcome aboard." : "Checking your code."}</p>
              </div>
            )}
            {step === "profile" && <ProfileStep name={name} role={role} onName={setName} onRole={setRole} onContinue={() => setStep("focus")} />}
            {step === "focus" && (
              <FocusStep chosen={focus} saving={busy} onToggle={(k) => setFocus((f) => toggleFocus(f, k))} onFinish={() => void finish()} />
            )}
            {step === "ready" && <ReadyStep name={name.trim()} chosen={focus} onEnter={() => navigate("/")} />}
          </div>
        </div>
      </main>
    </div>
  );
}

export default WelcomeScreen;
