// Connection addresses and sign-in switches are fixed when the interface is built.

/** Base address of the product API (`/v1`) and of the terminal channels. */
export const SERVICE_BASE_URL: string = __KESTROW_SERVICE_URL__.replace(/\/+$/, "");

const env = import.meta.env as Record<string, string | undefined>;

/** Address of the external identity provider; used only when provider sign-in is on. */
export const IDENTITY_PROVIDER_URL: string = (env.VITE_KESTROW_IDP_URL ?? "http://127.0.0.1:4433").replace(/\/+$/, "");

export interface ProviderSignInSettings {
  enabled: boolean;
  /** Lower-cased union of the provider list and the single provider. */
  providers: string[];
  devCodeHint: boolean;
}

export function readProviderSettings(
  enabled: boolean,
  list: string | undefined,
  single: string | undefined,
  devHint: string | undefined,
): ProviderSignInSettings {
  const names = (list ?? "").split(",").concat(single ?? "").map((s) => s.trim().toLowerCase()).filter(Boolean);
  const hint = (devHint ?? "").trim().toLowerCase();
  return { enabled, providers: [...new Set(names)], devCodeHint: hint === "1" || hint === "true" };
}

export const PROVIDER_SIGNIN: ProviderSignInSettings = readProviderSettings(
  __KESTROW_PROVIDER_SIGNIN__,
  env.VITE_KESTROW_SIGNIN_PROVIDERS,
  env.VITE_KESTROW_SIGNIN_PROVIDER,
  env.VITE_KESTROW_DEV_CODE_HINT,
);

export function providerEnabled(settings: ProviderSignInSettings, provider: string): boolean {
  return settings.enabled && settings.providers.includes(provider);
}
