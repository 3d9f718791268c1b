// The connect-account sheet: provider → method → sign-in or key → verify → done. The sheet is
// mounted only while open, so a pasted key or code never outlives it.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { isInsideHost, openExternal } from "../../core/bridge";
import { useModal } from "../../shell/trapFocus";
import { checkKey, isHttpsAddress, keyPrefix } from "./keyCheck";
import { KNOWN_PROVIDERS, providerName } from "./providers";
import { ProviderMark } from "./ProviderMark";
import { completeProviderOAuth, discoveryQuery, modelKeys, startProviderOAuth, useConnectAccount, useSaveProviderKey, type SignInStart } from "./queries";
import { failureText } from "../../core/failureText";

export const MODEL_LINES: Record<string, string> = {
  anthropic: "Claude Opus · Sonnet · Haiku",
  openai: "GPT · o-series",
  deepseek: "DeepSeek chat · reasoner",
  google: "Gemini Pro · Flash",
};

type Step = "provider" | "method" | "oauth" | "key" | "verify" | "done";
type CheckState = "pending" | "run" | "ok" | "fail";
interface Check {
  id: "format" | "auth" | "discover";
  label: string;
  state: CheckState;
  note: string;
}

export interface ConnectAccountSheetProps {
  initialProvider: string | null;
  seatConnected: boolean;
  onConnected: () => void;
  onClose: () => void;
}

/** The providers whose name or model line holds the search text (case-insensitive). */
export function matchProviders(search: string) {
  const q = search.trim().toLowerCase();
  return KNOWN_PROVIDERS.filter((p) => !q || p.name.toLowerCase().includes(q) || (MODEL_LINES[p.id] ?? "").toLowerCase().includes(q));
}

const plural = (n: number, one: string) => `${n} ${n === 1 ? one : `${one}s`}`;

export function ConnectAccountSheet({ initialProvider, seatConnected, onConnected, onClose }: ConnectAccountSheetProps) {
  const cache = useQueryClient();
  const connect = useConnectAccount();
  const saveKey = useSaveProviderKey();
  const inHost = isInsideHost();
  const sheetRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useModal(sheetRef, onClose);

  const [step, setStep] = useState<Step>(initialProvider ? "method" : "provider");
  const [provider, setProvider] = useState<string | null>(initialProvider);
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [key, setKey] = useState("");
  const [owner, setOwner] = useState<"mine" | "workspace">("mine");
  const [checks, setChecks] = useState<Check[]>([]);
  const [verifyError, setVerifyError] = useState("");
  const [discovered, setDiscovered] = useState<string[] | null>(null);
  const [signIn, setSignIn] = useState<SignInStart | null>(null);
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [signInError, setSignInError] = useState("");
  const [seat, setSeat] = useState<{ label: string; plan: string } | null>(null);
  const [openerFailed, setOpenerFailed] = useState(false);
  const [copied, setCopied] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Each step hands the focus to its entry control (after the modal has taken it).
  useEffect(() => {
    sheetRef.current?.querySelector<HTMLElement>("[data-autofocus]")?.focus();
  }, [step, seat]);

  const name = provider ? providerName(provider) : "";
  const matches = matchProviders(search);
  const keyCheck = provider ? checkKey(provider, key) : null;
  const prefix = provider ? keyPrefix(provider) : "";

  const pick = (id: string) => {
    setProvider(id);
    setStep("method");
  };

  const startSignIn = useCallback(async (id: string) => {
    setSignInError("");
    setOpenerFailed(false);
    setCopied(false);
    setSignIn(null);
    setBusy(true);
    try {
      const started = await startProviderOAuth(id);
      if (alive.current) setSignIn(started);
    } catch (error) {
      if (alive.current) setSignInError(failureText(error, "could not start the sign-in"));
    } finally {
      if (alive.current) setBusy(false);
    }
  }, []);

  const completeSignIn = async () => {
    if (!provider || !signIn || busy || code.trim() === "") return;
    setSignInError("");
    setBusy(true);
    try {
      const account = await completeProviderOAuth(provider, code, signIn.state);
      if (!alive.current) return;
      setCode("");
      setSeat(account);
      await cache.invalidateQueries({ queryKey: modelKeys.accounts });
      onConnected();
    } catch (error) {
      if (alive.current) setSignInError(failureText(error, "could not complete the sign-in"));
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const openSignIn = async () => {
    if (!signIn) return;
    if (!isHttpsAddress(signIn.authorize_url)) {
      setSignInError("the service answered a sign-in address that is not https, so it is not opened");
      return;
    }
    if (!(await openExternal(signIn.authorize_url)) && alive.current) setOpenerFailed(true);
  };

  const setCheck = (id: Check["id"], state: CheckState, note = "") =>
    setChecks((all) => all.map((c) => (c.id === id ? { ...c, state, note } : c)));

  const verify = async () => {
    if (!provider || !keyCheck?.prefixOk || !keyCheck.lengthOk || saveKey.isPending) return;
    const typed = key.trim();
    setVerifyError("");
    setDiscovered(null);
    setStep("verify");
    setChecks([
      { id: "format", label: "key format", state: "ok", note: prefix ? `valid ${prefix} prefix` : "accepted" },
      { id: "auth", label: "authenticating", state: "run", note: "" },
      ...(owner === "workspace" ? [{ id: "discover" as const, label: "discovering models", state: "pending" as const, note: "" }] : []),
    ]);
    let validation;
    try {
      validation = owner === "mine" ? (await connect.mutateAsync({ provider, key: typed })).validation : await saveKey.mutateAsync({ provider, key: typed });
    } catch (error) {
      const message = failureText(error, "save failed");
      setCheck("auth", "fail", message);
      setVerifyError(message);
      return;
    }
    if (!validation?.ok) {
      const message = validation?.detail || "the provider rejected this key";
      setCheck("auth", "fail", message);
      setVerifyError(message);
      return;
    }
    setKey("");
    setCheck("auth", "ok", `${validation.latency_ms}ms${validation.resolved_model ? ` · ${validation.resolved_model}` : ""}`);
    if (owner === "mine") {
      setStep("done");
      return;
    }
    setCheck("discover", "run");
    try {
      const answer = await cache.fetchQuery({ ...discoveryQuery(provider), staleTime: 0 });
      if (!answer.ok) throw new Error(answer.detail || "listing failed");
      setDiscovered(answer.models.map((m) => m.id));
      setCheck("discover", "ok", plural(answer.models.length, "model"));
      setStep("done");
    } catch (error) {
      const message = failureText(error, "listing failed");
      setCheck("discover", "fail", message);
      setVerifyError(`connected, but the model catalog could not be read — ${message}`);
    }
  };

  const finish = () => {
    onConnected();
    onClose();
  };

  const another = () => {
    onConnected();
    setProvider(null);
    setKey("");
    setChecks([]);
    setVerifyError("");
    setDiscovered(null);
    setSignIn(null);
    setCode("");
    setSeat(null);
    setSearch("");
    setHighlight(0);
    setStep("provider");
  };

  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (matches.length === 0) return;
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setHighlight((h) => (h + 1) % matches.length);
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setHighlight((h) => (h - 1 + matches.length) % matches.length);
    } else if (e.key === "Enter") {
      e.preventDefault();
      pick(matches[Math.min(highlight, matches.length - 1)].id);
    }
  };

  const title =
    step === "provider" || !provider ? "Connect an account" : step === "verify" ? "Verifying" : step === "done" ? "Connected" : name;
  const counter = step === "provider" ? "1 / 2" : step === "method" ? "2 / 2" : null;
  const listId = `${titleId}-providers`;
  const okShare = checks.length ? checks.filter((c) => c.state === "ok").length / checks.length : 0;

  return (
    <div className="connect-sheet__scrim" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={sheetRef} className="connect-sheet" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <header className="connect-sheet__head">
          <h2 id={titleId}>{title}</h2>
          {counter && <span className="connect-sheet__counter">{counter}</span>}
          <button type="button" className="connect-sheet__close" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </header>

        {step === "provider" && (
          <div className="connect-sheet__body">
            <input
              data-autofocus
              className="connect-sheet__search"
              placeholder="Search providers…"
              aria-label="Search providers…"
              role="combobox"
              aria-expanded="true"
              aria-controls={listId}
              aria-activedescendant={matches.length ? `${listId}-${matches[Math.min(highlight, matches.length - 1)].id}` : undefined}
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setHighlight(0);
              }}
              onKeyDown={onSearchKey}
            />
            <ul id={listId} role="listbox" aria-label="Providers" className="connect-sheet__providers">
              {matches.map((p, i) => (
                <li
                  key={p.id}
                  id={`${listId}-${p.id}`}
                  role="option"
                  aria-selected={i === highlight}
                  className={i === highlight ? "is-highlighted" : undefined}
                  onMouseEnter={() => setHighlight(i)}
                  onClick={() => pick(p.id)}
                >
                  <ProviderMark id={p.id} label={p.name} />
                  <span className="connect-sheet__provider-name">{p.name}</span>
                  <span className="connect-sheet__line">{MODEL_LINES[p.id]}</span>
                </li>
              ))}
            </ul>
            {matches.length === 0 && <p className="connect-sheet__note">No provider matches that.</p>}
            <footer className="connect-sheet__foot" aria-hidden="true">
              <kbd>↑↓</kbd> navigate <kbd>↵</kbd> select <kbd>esc</kbd> close
            </footer>
          </div>
        )}

        {step === "method" && provider && (
          <div className="connect-sheet__body connect-sheet__methods">
            <button
              type="button"
              data-autofocus
              onClick={() => {
                setStep("oauth");
                void startSignIn(provider);
              }}
            >
              <strong>Sign in</strong>
              <span>use the subscription you already pay for</span>
            </button>
            <button type="button" onClick={() => setStep("key")}>
              <strong>Paste a key</strong>
              <span>pay per token · used when the seats are capped</span>
            </button>
          </div>
        )}

        {step === "oauth" && provider && (
          <div className="connect-sheet__body">
            {seat ? (
              <div className="connect-sheet__seat" role="status">
                <h3>Seat connected</h3>
                <p>
                  {seat.label}
                  {seat.plan ? ` · ${seat.plan} plan` : ""} is now a row in the {name} group — yours, pooled with your other accounts, spent in your
                  order. The credential lives server-side; this browser never saw it.
                </p>
                <div className="connect-sheet__actions">
                  <button type="button" className="connect-sheet__primary" data-autofocus onClick={finish}>
                    Done
                  </button>
                </div>
              </div>
            ) : (
              <>
                <h3>Sign in with {name}</h3>
                <p className="connect-sheet__note">
                  {seatConnected ? "The platform seat is already reporting — this adds a seat of YOUR own, pooled with your accounts. " : ""}
                  The sign-in opens in {inHost ? "your browser" : "a new tab"}. Approve there, copy the code the callback page shows, and paste it
                  below. Only that code returns here — the credential goes straight to the server and never touches this {inHost ? "app" : "browser"}.
                </p>
                {busy && !signIn && <p className="connect-sheet__note">Preparing the sign-in…</p>}
                {signIn &&
                  (inHost || !isHttpsAddress(signIn.authorize_url) ? (
                    <button type="button" className="connect-sheet__primary" onClick={() => void openSignIn()}>
                      Open {name} sign-in
                    </button>
                  ) : (
                    <a className="connect-sheet__primary" href={signIn.authorize_url} target="_blank" rel="noopener noreferrer">
                      Open {name} sign-in
                    </a>
                  ))}
                {openerFailed && signIn && (
                  <div className="connect-sheet__fallback">
                    <p>This app build cannot open a browser by itself — copy the sign-in address and open it yourself:</p>
                    <input readOnly aria-label="Sign-in address" value={signIn.authorize_url} onFocus={(e) => e.currentTarget.select()} />
                    <button
                      type="button"
                      onClick={() =>
                        void navigator.clipboard.writeText(signIn.authorize_url).then(
                          () => alive.current && setCopied(true),
                          () => undefined,
                        )
                      }
                    >
                      {copied ? "Copied" : "Copy"}
                    </button>
                  </div>
                )}
                {signIn && (
                  <div className="connect-sheet__field">
                    <label htmlFor={`${titleId}-code`}>code</label>
                    <input
                      id={`${titleId}-code`}
                      value={code}
                      placeholder="code#state"
                      autoComplete="off"
                      spellCheck={false}
                      aria-describedby={`${titleId}-code-hint`}
                      onChange={(e) => setCode(e.target.value)}
                      onKeyDown={(e) => {
                        if (e.key === "Enter") void completeSignIn();
                      }}
                    />
                    <small id={`${titleId}-code-hint`}>paste what the callback page shows</small>
                  </div>
                )}
                {busy && signIn && (
                  <p className="connect-sheet__note" role="status">
                    verifying the grant &amp; storing the seat <small>nothing is shown until the server confirms</small>
                  </p>
                )}
                {signInError && (
                  <p className="connect-sheet__error" role="alert">
                    {signInError}
                  </p>
                )}
                <div className="connect-sheet__actions">
                  <button type="button" disabled={busy && !!signIn} onClick={() => setStep("method")}>
                    Back
                  </button>
                  {signIn && (
                    <button type="button" className="connect-sheet__primary" disabled={busy || code.trim() === ""} onClick={() => void completeSignIn()}>
                      {busy ? "Completing…" : "Complete sign-in"}
                    </button>
                  )}
                  {!signIn && !busy && signInError && (
                    <button type="button" onClick={() => void startSignIn(provider)}>
                      Retry
                    </button>
                  )}
                </div>
              </>
            )}
          </div>
        )}

        {step === "key" && provider && keyCheck && (
          <div className="connect-sheet__body">
            <fieldset className="connect-sheet__owner">
              <legend>Who holds this key</legend>
              <label>
                <input type="radio" name="owner" checked={owner === "mine"} onChange={() => setOwner("mine")} />
                <strong>My account</strong> <span>pooled with your seats · only you see it</span>
              </label>
              <label>
                <input type="radio" name="owner" checked={owner === "workspace"} onChange={() => setOwner("workspace")} />
                <strong>Workspace-shared</strong> <span>one key the whole workspace routes through</span>
              </label>
            </fieldset>
            <div className={`connect-sheet__field${keyCheck.mark ? ` connect-sheet__field--${keyCheck.mark}` : ""}`}>
              <label htmlFor={`${titleId}-key`}>key</label>
              <input
                id={`${titleId}-key`}
                type="password"
                data-autofocus
                autoComplete="off"
                spellCheck={false}
                value={key}
                placeholder={prefix ? `${prefix}…` : ""}
                aria-invalid={keyCheck.mark === "bad"}
                aria-describedby={`${titleId}-key-hint ${titleId}-key-message`}
                onChange={(e) => setKey(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") void verify();
                }}
              />
              <small id={`${titleId}-key-hint`}>{prefix ? `starts with ${prefix}` : "paste from the provider console"}</small>
            </div>
            <p id={`${titleId}-key-message`} className="connect-sheet__key-message" aria-live="polite">
              {keyCheck.message}
            </p>
            <div className="connect-sheet__actions">
              <button type="button" onClick={() => setStep("method")}>
                Back
              </button>
              <button
                type="button"
                className="connect-sheet__primary"
                disabled={!keyCheck.prefixOk || !keyCheck.lengthOk || saveKey.isPending}
                onClick={() => void verify()}
              >
                Verify &amp; connect
              </button>
            </div>
          </div>
        )}

        {step === "verify" && (
          <div className="connect-sheet__body">
            <ul className="connect-sheet__checks">
              {checks.map((c) => (
                <li key={c.id} className={`connect-sheet__check connect-sheet__check--${c.state}`}>
                  <span className="connect-sheet__check-state">{c.state}</span> {c.label}
                  {c.note && <small> {c.note}</small>}
                </li>
              ))}
            </ul>
            <div className="connect-sheet__progress" role="progressbar" aria-label="Verification" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(okShare * 100)}>
              <span style={{ width: `${okShare * 100}%` }} />
            </div>
            {verifyError && (
              <>
                <p className="connect-sheet__error" role="alert">
                  {verifyError}
                </p>
                <div className="connect-sheet__actions">
                  <button type="button" onClick={() => setStep("key")}>
                    Back
                  </button>
                  <button type="button" className="connect-sheet__primary" onClick={finish}>
                    Done
                  </button>
                </div>
              </>
            )}
          </div>
        )}

        {step === "done" && provider && (
          <div className="connect-sheet__body connect-sheet__done">
            <div className="connect-sheet__wire" aria-hidden="true">
              <ProviderMark id={provider} label={name} />
              <span className="connect-sheet__wire-line" />
              <span className="connect-sheet__core">HALCYR</span>
            </div>
            <p className="connect-sheet__caption">wired into the router</p>
            <h3>{name}</h3>
            <p>
              account connected ·{" "}
              {discovered ? `+${plural(discovered.length, "model")}` : "your key, in your pool"}
              {!discovered && " · spend order applies"}
            </p>
            {discovered && discovered.length > 0 && (
              <ul className="connect-sheet__discovered">
                {discovered.slice(0, 8).map((id) => (
                  <li key={id}>
                    <code>{id}</code>
                  </li>
                ))}
              </ul>
            )}
            <div className="connect-sheet__actions">
              <button type="button" onClick={another}>
                + add another account
              </button>
              <button type="button" className="connect-sheet__primary" data-autofocus onClick={finish}>
                Done
              </button>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
