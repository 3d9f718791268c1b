import { openExternal } from "../../../core/bridge";

/**
 * Links in the general renderer's drawings. A diagram may carry anchors (`click` directives, SVG
 * `<a>` with `href` or `xlink:href`, links in labels) and event-handler attributes; none of them
 * may navigate the window. After the renderer draws, anchors become plain groups: an https one
 * keeps its address as `data-hcx-href` and opens outside the window through `followDiagramLink`,
 * any other address is dropped. Handler attributes, animations of addresses or targets, scripts
 * and forms are removed.
 */

const SVG_NS = "http://www.w3.org/2000/svg";
const XLINK_NS = "http://www.w3.org/1999/xlink";

/** The attribute that carries a kept https address. */
export const DIAGRAM_LINK_ATTRIBUTE = "data-hcx-href";

const REMOVED_ELEMENTS = new Set(["script", "form", "iframe", "object", "embed", "area", "base", "meta"]);
const ANIMATIONS = new Set(["set", "animate", "animatemotion", "animatetransform", "animatecolor"]);
const LINK_ATTRIBUTES = ["href", "xlink:href", "target", "rel", "download", "ping", "referrerpolicy", "hreflang", "type"];

/** An absolute https address, normalised; null for anything else. */
export function keptDiagramAddress(address: string | null): string | null {
  if (!address) return null;
  const cleaned = address.replace(/[\t\n\r]/g, "").trim();
  if (!/^https:\/\/[^/\\\s]/i.test(cleaned)) return null;
  try {
    const url = new URL(cleaned);
    return url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

function addressOf(anchor: Element): string | null {
  return anchor.getAttribute("href") ?? anchor.getAttributeNS(XLINK_NS, "href") ?? anchor.getAttribute("xlink:href");
}

function replaceAnchor(doc: Document, anchor: Element): void {
  const inSvg = anchor.namespaceURI === SVG_NS;
  const group = inSvg ? doc.createElementNS(SVG_NS, "g") : doc.createElement("span");
  for (const attribute of Array.from(anchor.attributes)) {
    if (LINK_ATTRIBUTES.includes(attribute.name.toLowerCase())) continue;
    if (attribute.namespaceURI === XLINK_NS) continue;
    group.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
  }
  const address = keptDiagramAddress(addressOf(anchor));
  if (address) {
    group.setAttribute(DIAGRAM_LINK_ATTRIBUTE, address);
    group.setAttribute("role", "link");
    group.setAttribute("tabindex", "0");
    group.classList.add("hcx-diagram-link");
  }
  while (anchor.firstChild) group.appendChild(anchor.firstChild);
  anchor.replaceWith(group);
}

/** The renderer's SVG markup with every way to navigate taken out (see above). */
export function disarmDiagramSvg(svg: string): string {
  const doc = new DOMParser().parseFromString(`<!doctype html><body>${svg}`, "text/html");
  // Children before parents, so nested anchors are all found.
  const elements = Array.from(doc.body.querySelectorAll("*")).reverse();
  for (const element of elements) {
    const name = element.localName.toLowerCase();
    if (REMOVED_ELEMENTS.has(name)) {
      element.remove();
      continue;
    }
    if (ANIMATIONS.has(name)) {
      const animated = (element.getAttribute("attributeName") ?? element.getAttribute("attributename") ?? "").toLowerCase();
      if (/href|target/.test(animated) || name === "set") {
        element.remove();
        continue;
      }
    }
    for (const attribute of Array.from(element.attributes)) {
      if (attribute.name.toLowerCase().startsWith("on")) element.removeAttributeNode(attribute);
    }
    if (name === "a") replaceAnchor(doc, element);
  }
  return doc.body.innerHTML;
}

/**
 * Opens a kept address outside the window: through the host's opener, else (in a browser) in a
 * new browsing context without access back to this one.
 */
export async function openDiagramLink(address: string): Promise<void> {
  const kept = keptDiagramAddress(address);
  if (!kept) return;
  if (await openExternal(kept)) return;
  window.open(kept, "_blank", "noopener,noreferrer");
}

/** A click or Enter on a kept link inside a drawing: open it outside the window. */
export function followDiagramLink(event: { target: EventTarget | null; preventDefault(): void }): boolean {
  const target = event.target instanceof Element ? event.target : null;
  const link = target?.closest(`[${DIAGRAM_LINK_ATTRIBUTE}]`);
  const address = link?.getAttribute(DIAGRAM_LINK_ATTRIBUTE);
  if (!address) return false;
  event.preventDefault();
  void openDiagramLink(address);
  return true;
}
