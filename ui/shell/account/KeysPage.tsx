/** Personal API keys: not offered by the service yet, so the page says so. */
export function KeysPage() {
  return (
    <div className="account-form">
      <h2>API keys</h2>
      <p className="account-page__lede">Keys live in your vault — Halcyr never sees the plaintext after creation.</p>
      <p className="account-keys__empty">Personal API keys aren’t available yet. Once the keys service ships, you’ll create, reveal, and revoke them here.</p>
      <button type="button" className="btn" disabled>
        Create new key — coming soon
      </button>
    </div>
  );
}
