import type { ReactNode } from "react";
import { Link } from "react-router";
import { Icon } from "../Icon";

/** The top row of a public page: the brand leading back to the welcome screen, then the page's own links. */
export function PublicTopRow({ children }: { children: ReactNode }) {
  return (
    <header className="public-top">
      <Link to="/welcome" className="public-brand" aria-label="Back to welcome">
        <Icon name="logo" />
        <span>HALCYR</span>
      </Link>
      <nav className="public-top__links" aria-label="Page">
        {children}
      </nav>
    </header>
  );
}
