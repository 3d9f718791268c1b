import { Component, type ErrorInfo, type ReactNode } from "react";
import { reloadOnceForStaleAssets } from "./staleAssets";

interface Props {
  children: ReactNode;
  /** A small message instead of the full card. */
  inline?: boolean;
  /** A change of this value clears a caught error. */
  resetKey?: unknown;
}

interface State {
  error: unknown;
  resetKey: unknown;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error ?? new Error("Unknown failure") };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (!Object.is(props.resetKey, state.resetKey)) return { error: null, resetKey: props.resetKey };
    return null;
  }

  componentDidCatch(error: unknown, _info: ErrorInfo): void {
    reloadOnceForStaleAssets(error);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    if (this.props.inline) {
      return (
        <p className="boundary-inline" role="alert">
          Failed to render this block: {messageOf(error)}
        </p>
      );
    }
    return (
      <div className="boundary-card" role="alert">
        <h2>Something broke on this screen</h2>
        <p className="boundary-card__message">{messageOf(error)}</p>
        <div className="boundary-card__actions">
          <button type="button" className="btn btn--primary" onClick={() => this.setState({ error: null })}>
            Try again
          </button>
          <button type="button" className="btn" onClick={() => window.location.assign("/")}>
            Reload app
          </button>
        </div>
      </div>
    );
  }
}
