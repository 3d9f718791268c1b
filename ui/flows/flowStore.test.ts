import { describe, expect, it } from "vitest";
import { flowStoreFor } from "./flowStore";
import { addStep, setCurrentFlowId } from "./graph/flowState";

describe("flowStoreFor", () => {
  it("keeps each workspace's open flow apart and returns the same store for the same workspace", () => {
    const a = flowStoreFor("ws_a");
    const b = flowStoreFor("ws_b");
    const id = a.apply((s) => addStep(s, 0, 0));
    a.update((s) => setCurrentFlowId(s, "flow_of_a"));
    expect(flowStoreFor("ws_a").get().flow.nodes.some((n) => n.id === id)).toBe(true);
    expect(b.get().currentFlowId).toBeNull();
    expect(b.get().flow.nodes.some((n) => n.id === id)).toBe(false);
  });
});
