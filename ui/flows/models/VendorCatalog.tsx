// A vendor's own catalogue, read through discovery, with "add to registry" for models not yet listed.
import { useState } from "react";
import { useAddToRegistry, useProviderModels } from "./queries";

export function VendorCatalog({ provider, known }: { provider: string; known: ReadonlySet<string> }) {
  const discovery = useProviderModels(provider);
  const add = useAddToRegistry();
  const [adding, setAdding] = useState<string | null>(null);

  let body;
  if (discovery.isFetching) body = <p className="vendor-catalog__note">asking the vendor for its catalog…</p>;
  else if (discovery.isError || (discovery.data && !discovery.data.ok)) {
    const why = discovery.error?.message || discovery.data?.detail || "listing failed";
    body = <p className="vendor-catalog__note vendor-catalog__note--bad">the vendor catalog could not be read — {why}</p>;
  } else if (!discovery.data || discovery.data.models.length === 0) {
    body = <p className="vendor-catalog__note">the vendor reported an empty catalog</p>;
  } else {
    body = (
      <ul className="vendor-catalog__list">
        {discovery.data.models.map(({ id }) => (
          <li key={id}>
            <code>{id}</code>
            {known.has(id) ? (
              <span className="vendor-catalog__in">in registry</span>
            ) : (
              <button
                type="button"
                disabled={adding !== null}
                onClick={() => {
                  setAdding(id);
                  add.mutate({ provider, modelId: id }, { onSettled: () => setAdding(null) });
                }}
              >
                {adding === id ? "adding…" : "add to registry"}
              </button>
            )}
          </li>
        ))}
      </ul>
    );
  }
  return (
    <div className="vendor-catalog">
      {body}
      {add.isError && (
        <p className="vendor-catalog__note vendor-catalog__note--bad" role="alert">
          {add.error.message}
        </p>
      )}
    </div>
  );
}
