import { Icon, type IconName } from "../../shell/Icon";
import { resourceGlyph, type ResourceGlyph as Glyph } from "./levels";

const ICONS: Record<Glyph, IconName> = { branch: "branch", flag: "flag", doc: "doc", layers: "layers", db: "db", code: "code" };

export function ResourceGlyph({ icon }: { icon: string | null | undefined }) {
  return <Icon name={ICONS[resourceGlyph(icon)]} />;
}
