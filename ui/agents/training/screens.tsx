// The training view and the forge intake as routed screens of their own.
import { useParams } from "react-router";
import { ForgeIntake } from "./ForgeIntake";
import { TrainingView } from "./TrainingView";

export function TrainingScreen() {
  const { agentId } = useParams();
  return <TrainingView agentId={agentId ?? ""} />;
}

export function ForgeScreen() {
  return <ForgeIntake />;
}
