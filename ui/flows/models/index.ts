// The catalogue of providers and accounts other screens route with.
export { groupProviders, providerName, KNOWN_PROVIDERS, type ProviderAccount, type ProviderGroup } from "./providers";
export { useModels, useProviderAccounts, useProviderModels } from "./queries";
