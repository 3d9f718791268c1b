import { show } from "../../shell/toast";

/** Copies `value` and says so in a toast: "Code copied", or how to copy it by hand. */
export async function copyWithToast(value: string, what: "Code" | "Command"): Promise<void> {
  try {
    await navigator.clipboard.writeText(value);
    show(`${what} copied`);
  } catch {
    show(`Could not copy. Select the ${what.toLowerCase()} and copy it by hand.`);
  }
}
