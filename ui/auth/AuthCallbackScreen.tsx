import { useEffect, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { getSession } from "../core/session";
import { completeProviderSignIn, type SignInResult } from "./authApi";
import { WordMark } from "./BrandPane";
import { markOnboarded } from "./userRecord";
import "./welcome.css";

type Outcome = { kind: "home" } | { kind: "onboard" } | { kind: "failed"; message: string };

async function complete(): Promise<Outcome> {
  if (getSession().accessToken) {
    markOnboarded();
    return { kind: "home" };
  }
  let result: SignInResult | null;
  try {
    result = await completeProviderSignIn();
  } catch (error) {
    return { kind: "failed", message: error instanceof Error ? error.message : "Sign-in failed." };
  }
  if (!result) return { kind: "failed", message: "No active sign-in session was found. Please try again." };
  if (result.newUser) return { kind: "onboard" };
  markOnboarded(result.sub);
  return { kind: "home" };
}

/** Where the identity provider returns the browser; completes the sign-in once per visit. */
export function AuthCallbackScreen() {
  const navigate = useNavigate();
  const once = useRef<Promise<Outcome> | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    once.current ??= complete();
    let live = true;
    void once.current.then((outcome) => {
      if (!live) return;
      if (outcome.kind === "home") navigate("/", { replace: true });
      else if (outcome.kind === "onboard") navigate("/welcome", { replace: true, state: { onboard: true } });
      else setFailure(outcome.message);
    });
    return () => {
      live = false;
    };
  }, [navigate]);

  return (
    <main className="callback">
      <WordMark />
      <div className="welcome-card" role={failure ? "alert" : "status"}>
        {failure === null ? (
          <h1 className="welcome-card__title">Completing sign-in…</h1>
        ) : (
          <>
            <h1 className="welcome-card__title">Sign-in failed</h1>
            <p className="welcome-card__lead">{failure}</p>
            <Link className="btn btn--primary btn--block" to="/welcome">
              Back to sign-in
            </Link>
          </>
        )}
      </div>
    </main>
  );
}

export default AuthCallbackScreen;
