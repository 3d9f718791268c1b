// The flow store the flow screen and the graph editor share. One store per
// workspace, so a flow opened in one workspace is never saved or run in
// another; each lives for the life of the interface.
import { useEffect, useMemo } from "react";
import { createStore, useStore, type Store } from "../core/store";
import { useSession } from "../core/useSession";
import { useModels, useProviderAccounts } from "./models";
import { enabledProviders, modelTargets } from "./graph/catalog";
import { initialFlowState, setModelTargets, type FlowState } from "./graph/flowState";

export type FlowStore = Store<FlowState> & {
  /** Applies one operation of `flowState` and returns its answer, if any. */
  apply<R>(op: (s: FlowState) => [FlowState, R]): R;
  update(op: (s: FlowState) => FlowState): void;
};

function createFlowStore(): FlowStore {
  const store = createStore<FlowState>(initialFlowState());
  return {
    ...store,
    apply(op) {
      const [next, result] = op(store.get());
      store.set(next);
      return result;
    },
    update(op) {
      store.set(op(store.get()));
    },
  };
}

const stores = new Map<string, FlowStore>();

/** The flow store of a workspace (created on first use). */
export function flowStoreFor(workspaceId: string | null): FlowStore {
  const key = workspaceId ?? "";
  let store = stores.get(key);
  if (!store) {
    store = createFlowStore();
    stores.set(key, store);
  }
  return store;
}

/** The active workspace's flow store and its state. */
export function useFlowStore(): [FlowStore, FlowState] {
  const { activeWorkspaceId } = useSession();
  const store = flowStoreFor(activeWorkspaceId);
  return [store, useStore(store)];
}

/**
 * Keeps the store's model targets in step with the models answer and the
 * enabled providers: recomputed when either changes. Until the accounts load
 * (or when they cannot be read) every routable model is offered.
 */
export function useModelTargets(store: FlowStore): { accountsFailed: boolean } {
  const models = useModels();
  const accounts = useProviderAccounts();
  const subscription = models.data?.subscription?.available ?? false;
  const enabled = useMemo(() => (accounts.data ? enabledProviders(accounts.data, subscription) : null), [accounts.data, subscription]);
  const enabledKey = enabled ? [...enabled].sort().join(",") : null;
  useEffect(() => {
    if (!models.data) return;
    store.update((s) => setModelTargets(s, modelTargets(models.data.models, enabled)));
    // `enabledKey` stands for the set's contents.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store, models.data, enabledKey]);
  return { accountsFailed: accounts.isError };
}
