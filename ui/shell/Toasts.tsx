import { useToast } from "./toast";

/** The toast area: a pill centred at the bottom of the window, announced politely. */
export function Toasts() {
  const message = useToast();
  return (
    <div className="toast-area" role="status" aria-live="polite">
      {message && (
        <div className="toast" key={message}>
          {message}
        </div>
      )}
    </div>
  );
}
