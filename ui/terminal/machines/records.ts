// The machine (host-agent) records as the service sends them. Every field is read
// defensively: unknown states and presences read as "unknown".
import type { components } from "../../core/api-types";

type Wire = components["schemas"];

/** A machine as read from the list; the service may send values this client does not know. */
export type HostAgent = Omit<Wire["HostAgent"], "state" | "presence" | "capabilities"> & {
  state?: string;
  presence?: string;
  capabilities?: HostAgentCapabilities;
};

export interface HostAgentCapabilities {
  roots?: Array<Partial<Wire["HostAgentRoot"]>>;
  engines?: Array<Partial<Wire["HostAgentEngine"]>>;
  host_facts?: Record<string, unknown>;
  observed_at?: string;
}

export type Pairing = Wire["Pairing"];

export type MachineState = "pending" | "active" | "revoked" | "unknown";
export type Presence = "online" | "offline" | "sleeping" | "unknown";
