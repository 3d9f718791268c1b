// Build settings substituted by Vite (see vite.config.ts).
declare const __KESTROW_SERVICE_URL__: string;
declare const __KESTROW_PROVIDER_SIGNIN__: boolean;
declare const __KESTROW_VERSION__: string;
