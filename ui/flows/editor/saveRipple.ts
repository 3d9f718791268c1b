// When the flow was last saved: the editor spreads a ripple from the task card for a moment.
import { createStore } from "../../core/store";

export const savedAt = createStore<number | null>(null);
