// The models screen: usage and spend, then every routable provider with its accounts and models.
import { useCallback, useEffect, useMemo, useState } from "react";
import { AccountRow } from "./AccountRow";
import { ConnectAccountSheet } from "./ConnectAccountSheet";
import { ProviderCard } from "./ProviderCard";
import { derivedProvider, groupProviders, providerName, type ProviderAccount } from "./providers";
import { useDeleteProviderKey, useDisconnectAccount, useModels, useProviderAccounts, useSetProviderRouting, useUpdateAccount } from "./queries";
import { UsagePanel } from "./UsagePanel";
import { failureText } from "../../core/failureText";
import "./models.css";

interface ActionError {
  accountId: string;
  text: string;
}

const messageOf = (error: unknown) => failureText(error, "the request failed");

export default function ModelsScreen() {
  const models = useModels();
  const accounts = useProviderAccounts();
  const setRouting = useSetProviderRouting();
  const updateAccount = useUpdateAccount();
  const disconnect = useDisconnectAccount();
  const deleteKey = useDeleteProviderKey();

  const [sheet, setSheet] = useState<{ provider: string | null } | null>(null);
  // Undefined until the operator opens or closes a card: then the first group is the open one.
  const [chosenCard, setChosenCard] = useState<string | null | undefined>(undefined);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [changing, setChanging] = useState<string | null>(null);
  const [lastError, setLastError] = useState<ActionError | null>(null);

  const groups = useMemo(() => (models.data ? groupProviders(models.data, accounts.data ?? []) : []), [models.data, accounts.data]);

  const openCard = chosenCard === undefined ? (groups[0]?.provider_id ?? null) : chosenCard;
  // Times (resets, the hourly grid) are read against the moment the answer arrived.
  const now = models.dataUpdatedAt;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.metaKey || e.ctrlKey) && e.key.toLowerCase() === "k" && !sheet) {
        e.preventDefault();
        setSheet({ provider: null });
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [sheet]);

  const refetchModels = models.refetch;
  const onConnected = useCallback(() => void refetchModels(), [refetchModels]);
  const closeSheet = useCallback(() => setSheet(null), []);

  const toggle = (account: ProviderAccount) => {
    const enabled = !account.enabled;
    const name = providerName(account.provider_id);
    setChanging(account.account_id);
    setLastError(null);
    const done = {
      onError: (error: unknown) =>
        setLastError({ accountId: account.account_id, text: `Could not ${enabled ? "resume" : "pause"} ${name} — ${messageOf(error)}. Its routing is unchanged.` }),
      onSettled: () => setChanging(null),
    };
    if (account.stored) updateAccount.mutate({ provider: account.provider_id, account: account.account_id, enabled }, done);
    else setRouting.mutate({ provider: derivedProvider(account), enabled }, done);
  };

  const remove = (account: ProviderAccount) => {
    const name = providerName(account.provider_id);
    const done = {
      onSuccess: () => setConfirming(null),
      onError: (error: unknown) =>
        setLastError({ accountId: account.account_id, text: `Could not disconnect ${name} — ${messageOf(error)}. Its credential is untouched.` }),
      onSettled: () => setChanging(null),
    };
    setLastError(null);
    if (account.stored) {
      setChanging(account.account_id);
      disconnect.mutate({ provider: account.provider_id, account: account.account_id }, done);
    } else if (account.account_id === `key:${account.provider_id}`) {
      setChanging(account.account_id);
      deleteKey.mutate(account.provider_id, done);
    } else {
      setConfirming(null);
    }
  };

  const renderAccount = (account: ProviderAccount) => (
    <AccountRowWithError
      key={account.account_id}
      account={account}
      now={now}
      busy={changing === account.account_id}
      confirming={confirming === account.account_id}
      error={lastError?.accountId === account.account_id ? lastError.text : null}
      onToggle={() => toggle(account)}
      onAskDelete={() => setConfirming(account.account_id)}
      onKeep={() => setConfirming(null)}
      onDelete={() => remove(account)}
    />
  );

  const anyAccount = groups.some((g) => g.accounts.length > 0);
  const seatConnected = groups.some((g) => g.accounts.some((a) => a.lane === "subscription" && !a.stored));

  return (
    <div className="models-screen">
      <div className="models-screen__backdrop" aria-hidden="true" />
      <header className="models-screen__head">
        <p className="models-screen__kicker">// models</p>
        <h1>
          Your accounts.
          <br />
          <span>Halcyr picks the model.</span>
        </h1>
        <button type="button" className="models-screen__connect" aria-keyshortcuts="Meta+K Control+K" onClick={() => setSheet({ provider: null })}>
          <strong>Connect an account</strong>
          <span>sign in or paste a key</span>
          <kbd>⌘ K</kbd>
        </button>
      </header>

      {models.isPending ? (
        <p className="models-screen__state" role="status">
          Reading the model registry…
        </p>
      ) : models.isError && !models.data ? (
        <div className="models-screen__state" role="alert">
          Could not read the model registry{models.error.message ? ` — ${models.error.message}` : ""}.{" "}
          <button type="button" onClick={() => void models.refetch()}>
            Retry
          </button>
        </div>
      ) : (
        <>
          <UsagePanel answer={models.data} groups={groups} now={now} />
          <div className="models-screen__providers-head">
            <h2>Providers</h2>
            <button type="button" aria-busy={models.isFetching} disabled={models.isFetching} onClick={() => void models.refetch()}>
              Refresh registry
            </button>
          </div>
          {accounts.isError && (
            <p className="models-screen__note" role="alert">
              {accounts.error.message}
            </p>
          )}
          {groups.length === 0 ? (
            <p className="models-screen__note">The registry lists no routable providers yet.</p>
          ) : (
            <>
              {!anyAccount && (
                <p className="models-screen__note">
                  Nothing is connected — Halcyr has no model it may route a step to. Connect an account to bring a vendor’s models on board.
                </p>
              )}
              {groups.map((g) => (
                <ProviderCard
                  key={g.provider_id}
                  group={g}
                  open={openCard === g.provider_id}
                  onToggleOpen={() => setChosenCard(openCard === g.provider_id ? null : g.provider_id)}
                  renderAccount={renderAccount}
                  onAddAccount={() => setSheet({ provider: g.provider_id })}
                />
              ))}
            </>
          )}
        </>
      )}

      {sheet && <ConnectAccountSheet initialProvider={sheet.provider} seatConnected={seatConnected} onConnected={onConnected} onClose={closeSheet} />}
    </div>
  );
}

function AccountRowWithError({ error, ...row }: Parameters<typeof AccountRow>[0] & { error: string | null }) {
  return (
    <>
      <AccountRow {...row} />
      {error && (
        <li className="account-row__error" role="alert">
          {error}
        </li>
      )}
    </>
  );
}
