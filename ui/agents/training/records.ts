// Training records as the training view reads them.
import type { components } from "../../core/api-types";

export type TrainingRound = components["schemas"]["TrainingRound"];
