import { Component, type ReactNode } from "react";

interface Props {
  /** A new key (the text being drawn) clears the failure and tries again. */
  resetKey: unknown;
  className?: string;
  children: ReactNode;
}

/** Contains a failure while drawing one text to that text. */
export class RenderFailure extends Component<Props, { error: unknown }> {
  state = { error: null as unknown };

  static getDerivedStateFromError(error: unknown) {
    return { error };
  }

  componentDidUpdate(previous: Props) {
    if (this.state.error !== null && previous.resetKey !== this.props.resetKey) this.setState({ error: null });
  }

  render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    const message = error instanceof Error ? error.message : String(error);
    return (
      <div className={["md-rich", "md-failed", this.props.className].filter(Boolean).join(" ")} role="alert">
        Failed to render this block: {message}
      </div>
    );
  }
}
