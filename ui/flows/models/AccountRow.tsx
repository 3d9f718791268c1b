// One account of a provider card: lane, label, status, the pause switch and the delete control.
import { accountDescription, fiveHourText, providerName, type ProviderAccount } from "./providers";

export interface AccountRowProps {
  account: ProviderAccount;
  now: number;
  busy: boolean;
  confirming: boolean;
  onToggle: () => void;
  onAskDelete: () => void;
  onKeep: () => void;
  onDelete: () => void;
}

function statusText(account: ProviderAccount, now: number): string {
  if (!account.enabled) return "paused";
  const window = account.usage?.five_hour;
  if (window) return fiveHourText(window, now);
  return account.status === "live" ? "standby" : account.status;
}

export function AccountRow({ account, now, busy, confirming, onToggle, onAskDelete, onKeep, onDelete }: AccountRowProps) {
  const provider = providerName(account.provider_id);
  const seat = account.lane === "subscription";
  const verb = account.enabled ? "Pause" : "Resume";
  const deletable = account.lane === "key" || account.stored;
  const seatTip =
    seat && !account.stored
      ? "This seat is the signed-in session the bridge holds — there is nothing here to delete. Pause is the control that applies."
      : undefined;
  return (
    <li className={`account-row${account.enabled ? "" : " account-row--paused"}`} title={seatTip}>
      <span className={`account-row__lane account-row__lane--${account.lane}`}>{seat ? "SUB" : "KEY"}</span>
      <span className="account-row__who">
        <span className="account-row__label">{account.label}</span>
        <span className="account-row__desc">{accountDescription(account)}</span>
      </span>
      <span className="account-row__status">{statusText(account, now)}</span>
      <button
        type="button"
        role="switch"
        aria-checked={account.enabled}
        className="account-row__switch"
        aria-label={`${verb} ${provider} routing`}
        title={`${verb} routing to ${provider}`}
        disabled={busy}
        onClick={onToggle}
      >
        <span className="account-row__knob" />
      </button>
      {deletable && !confirming && (
        <button
          type="button"
          className="account-row__delete"
          title={seat ? "Forget this seat" : "Disconnect"}
          aria-label={`${seat ? "Forget" : "Disconnect"} ${account.label}`}
          disabled={busy}
          onClick={onAskDelete}
        >
          ×
        </button>
      )}
      {confirming && (
        <span className="account-row__confirm" role="group" aria-label="Confirm">
          <span>{seat ? "forget this seat? the grant is deleted here; the subscription stays valid at the vendor" : "disconnect this account?"}</span>
          <button type="button" onClick={onKeep} disabled={busy}>
            keep
          </button>
          <button type="button" className="account-row__danger" onClick={onDelete} disabled={busy}>
            {busy ? "removing…" : seat ? "forget" : "disconnect"}
          </button>
        </span>
      )}
    </li>
  );
}
