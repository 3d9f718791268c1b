// The one syntax highlighter of the interface, with every grammar it knows. The rich-text view
// highlights fences with it, and the chat's text previews colour attachments with it.
import { all, createLowlight } from "lowlight";

export const lowlight = createLowlight(all);
