/** How links, images and tables of model-written text are drawn. */
import { useEffect, useState, type ComponentProps, type MouseEvent } from "react";
import { Link, useInRouterContext } from "react-router";
import { imageName, isExternal, isInApp, keepAddress, mayLoadImage } from "./addresses";

type AnchorProps = ComponentProps<"a">;

/**
 * A link: external http(s) addresses open outside the app without a referrer, in-app paths
 * navigate inside it, and any other address leaves a dead link.
 */
export function RichLink({ href, children, target: _target, rel: _rel, ...rest }: AnchorProps) {
  const address = keepAddress(href);
  const inRouter = useInRouterContext();
  if (address === "") {
    return (
      <a {...rest} className="md-link md-link--dead">
        {children}
      </a>
    );
  }
  if (isExternal(address)) {
    return (
      <a {...rest} href={address} target="_blank" rel="noopener noreferrer" className="md-link">
        {children}
      </a>
    );
  }
  if (address.startsWith("#")) {
    // Ids of the text carry the sanitiser's prefix; the page's own address stays as it is.
    const jump = (event: MouseEvent<HTMLAnchorElement>) => {
      event.preventDefault();
      const id = decodeURIComponent(address.slice(1));
      document.getElementById(`user-content-${id}`)?.scrollIntoView({ block: "center" });
    };
    return (
      <a {...rest} href={address} onClick={jump} className="md-link">
        {children}
      </a>
    );
  }
  if (isInApp(address) && inRouter) {
    return (
      <Link {...rest} to={address} className="md-link">
        {children}
      </Link>
    );
  }
  return (
    <a {...rest} href={address} className="md-link">
      {children}
    </a>
  );
}

function ImageIcon() {
  return (
    <svg className="md-chip-icon" viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
      <rect x="1.5" y="2.5" width="13" height="11" rx="2" fill="none" stroke="currentColor" />
      <circle cx="5.5" cy="6" r="1.3" fill="currentColor" />
      <path d="M2 12l3.8-3.6 2.6 2.3 2.2-2 3.4 3.3" fill="none" stroke="currentColor" />
    </svg>
  );
}

/**
 * An image is never drawn inline: a chip names it and, for an in-app image, shows its size
 * once loaded in the background. Images of other origins are never fetched.
 */
export function ImageChip({ src, alt }: ComponentProps<"img">) {
  const address = keepAddress(typeof src === "string" ? src : "");
  const text = alt ?? "";
  const [size, setSize] = useState<{ address: string; text: string } | null>(null);
  useEffect(() => {
    if (!mayLoadImage(address)) return;
    const probe = new Image();
    probe.onload = () => setSize({ address, text: `${probe.naturalWidth}×${probe.naturalHeight}` });
    probe.src = address;
    return () => {
      probe.onload = null;
    };
  }, [address]);
  const hint = text.trim() || address;
  return (
    <span className="md-image-chip" title={hint || undefined}>
      <ImageIcon />
      <span className="md-chip-name">{imageName(address, text)}</span>
      {size && size.address === address && <span className="md-chip-size">{size.text}</span>}
    </span>
  );
}

export function ScrollTable(props: ComponentProps<"table">) {
  return (
    <div className="md-table-scroll">
      <table {...props} />
    </div>
  );
}
