// The small mark of a provider: its initial on the provider's colour.
const COLOURS: Record<string, string> = {
  anthropic: "#c8794f",
  openai: "#3a9a7a",
  deepseek: "#4d6bd6",
  google: "#d4a13a",
};

export function providerColour(id: string): string {
  return COLOURS[id] ?? "#8a8f98";
}

export function ProviderMark({ id, label }: { id: string; label: string }) {
  return (
    <span className="provider-mark" aria-hidden="true" style={{ background: providerColour(id) }}>
      {label.slice(0, 1).toUpperCase()}
    </span>
  );
}
