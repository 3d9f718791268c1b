// The editor's save button, its hint and the saved-flows picker beside it.
import { useEffect, useState, type ReactNode } from "react";
import { Icon } from "../../shell/Icon";
import { useSaveFlow } from "../flowApi";
import type { FlowStore } from "../flowStore";
import { rootFlow, setCurrentFlowId } from "../graph/flowState";
import { savedAt } from "./saveRipple";

export const SAVED_MS = 1700;

interface Props {
  store: FlowStore;
  epic: string | null;
  /** The saved-flows picker of the flow screen. */
  picker?: ReactNode;
}

export function FlowSaveControl({ store, epic, picker }: Props) {
  const save = useSaveFlow();
  const [saved, setSaved] = useState(false);
  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), SAVED_MS);
    return () => clearTimeout(timer);
  }, [saved]);

  const onSave = () => {
    const state = store.get();
    save.mutate(
      { flowId: state.currentFlowId, doc: rootFlow(state), epic },
      {
        onSuccess: (record) => {
          store.update((s) => setCurrentFlowId(s, record.flow_id));
          setSaved(true);
          savedAt.set(Date.now());
        },
      },
    );
  };

  return (
    <div className="flow-save">
      <span className="flow-save__hint">drag blocks to arrange · drag a node’s right port onto another to connect · click chips to set agent &amp; model</span>
      <button type="button" className="flow-save__button" onClick={onSave} disabled={save.isPending}>
        {save.isPending ? (
          "Saving…"
        ) : saved ? (
          <>
            <Icon name="check" /> Saved
          </>
        ) : (
          "⤓ Save flow"
        )}
      </button>
      {save.isError && !save.isPending && (
        <span className="flow-save__error" role="alert">
          Could not save flow — changes kept locally.
        </span>
      )}
      {picker && (
        <>
          <span aria-hidden="true">·</span>
          {picker}
        </>
      )}
    </div>
  );
}
