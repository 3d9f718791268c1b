import { chatStore, useChat } from "./liveChatStore";

/** The store's last failure, shown until dismissed or replaced. */
export function ErrorBar() {
  const error = useChat((s) => s.error);
  if (!error) return null;
  return (
    <div className="error-bar" role="alert">
      <span className="error-bar__text">{error}</span>
      <button type="button" className="icon-button icon-button--small" aria-label="dismiss error" onClick={chatStore.dismissError}>
        ×
      </button>
    </div>
  );
}
