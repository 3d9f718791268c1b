// Feature and epic slugs of work sessions: what a typed name becomes, and what a valid one is.

export const SLUG_LIMIT = 63;
const FEATURE = /^[a-z0-9][a-z0-9-]{0,62}$/;

/** Lower case; every run of other characters one "-"; no "-" at either end; at most 63 characters. */
export function slugify(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9-]+/g, "-")
    .replace(/-+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, SLUG_LIMIT);
}

export const isFeatureName = (name: string): boolean => FEATURE.test(name);

export const FEATURE_RULE = "feature: lowercase letters, digits, dashes";
