// One provider: its accounts, its models in tier order and, on request, the vendor's own catalogue.
import { useId, useState, type ReactNode } from "react";
import { cardSummary, strengthText, type ProviderAccount, type ProviderGroup } from "./providers";
import { ProviderMark } from "./ProviderMark";
import { VendorCatalog } from "./VendorCatalog";

export const TOP_MODELS = 3;

export interface ProviderCardProps {
  group: ProviderGroup;
  open: boolean;
  onToggleOpen: () => void;
  /** One row per account, made by the screen (it owns the actions and their errors). */
  renderAccount: (account: ProviderAccount) => ReactNode;
  onAddAccount: () => void;
}

export function ProviderCard({ group, open, onToggleOpen, renderAccount, onAddAccount }: ProviderCardProps) {
  const [allModels, setAllModels] = useState(false);
  const [catalog, setCatalog] = useState(false);
  const bodyId = useId();
  const shown = allModels ? group.models : group.models.slice(0, TOP_MODELS);
  const known = new Set(group.models.map((m) => m.model_id));
  const allShown = shown.length === group.models.length;
  return (
    <section className={`provider-card${open ? " provider-card--open" : ""}`} aria-label={group.label}>
      <h3 className="provider-card__title">
        <button type="button" className="provider-card__head" aria-expanded={open} aria-controls={bodyId} onClick={onToggleOpen}>
          <ProviderMark id={group.provider_id} label={group.label} />
          <span className="provider-card__name">{group.label}</span>
          <span className="provider-card__summary">{cardSummary(group)}</span>
        </button>
      </h3>
      {open && (
        <div id={bodyId} className="provider-card__body">
          <h4 className="provider-card__kicker">accounts</h4>
          {group.accounts.length === 0 ? (
            <p className="provider-card__empty">Nothing connected yet — its models stay out of the routable set.</p>
          ) : (
            <ul className="provider-card__accounts">{group.accounts.map(renderAccount)}</ul>
          )}
          <button type="button" className="provider-card__add" onClick={onAddAccount}>
            + another account
          </button>
          {group.accounts.length > 0 && (
            <>
              <h4 className="provider-card__kicker">models available</h4>
              <ul className="provider-card__models">
                {shown.map((m) => (
                  <li key={m.model_id}>
                    <span className="provider-card__model" title={m.vendor_line}>
                      {m.label}
                    </span>
                    <span className="provider-card__desc">{m.description}</span>
                    <span className="provider-card__strength">{strengthText(m.role)}</span>
                  </li>
                ))}
              </ul>
              <div className="provider-card__more">
                {group.models.length > TOP_MODELS && (
                  <button type="button" onClick={() => setAllModels((v) => !v)}>
                    {allModels ? `show top ${TOP_MODELS} only` : `show all ${group.models.length} models`}
                  </button>
                )}
                {allShown && (
                  <button type="button" aria-expanded={catalog} onClick={() => setCatalog((v) => !v)}>
                    {catalog ? "hide vendor catalog" : "browse vendor catalog…"}
                  </button>
                )}
              </div>
              {allShown && catalog && <VendorCatalog provider={group.provider_id} known={known} />}
            </>
          )}
        </div>
      )}
    </section>
  );
}
