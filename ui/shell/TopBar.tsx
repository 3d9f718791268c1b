import { Link, useLocation } from "react-router";
import { BackgroundStatus } from "../core/BackgroundStatus";
import { AccountMenu } from "./AccountMenu";
import { inboundTitle } from "./accountInitials";
import { Icon } from "./Icon";

const TABS = [
  { label: "Home", to: "/" },
  { label: "Terminal", to: "/terminal" },
  { label: "Projects", to: "/projects" },
  { label: "Flow", to: "/flow" },
  { label: "Agents", to: "/agents" },
  { label: "Models", to: "/models" },
];

interface Props {
  onHandoff: () => void;
  onInbound: () => void;
  inboundCount: number;
  onDrawerToggle: () => void;
  drawerOpen: boolean;
}

export function TopBar({ onHandoff, onInbound, inboundCount, onDrawerToggle, drawerOpen }: Props) {
  const { pathname } = useLocation();
  // The host moves the window on presses in a drag region and toggles maximise on a double-click.
  return (
    <header className="topbar" data-topbar data-kestrow-drag-region>
      <div className="topbar__row" data-kestrow-drag-region>
        <div className="topbar__brand">
          <button type="button" className="icon-button topbar__logo" aria-label="Workspaces" aria-expanded={drawerOpen} onClick={onDrawerToggle}>
            <Icon name="logo" />
          </button>
          <span className="topbar__wordmark" aria-hidden="true">
            H.A.L.C.Y.R.
          </span>
        </div>
        <nav className="topbar__tabs" aria-label="Main">
          {TABS.map((t) => (
            <Link key={t.to} to={t.to} className="topbar__tab" aria-current={pathname === t.to ? "page" : undefined}>
              {t.label}
            </Link>
          ))}
        </nav>
        <div className="topbar__right">
          <button type="button" className="icon-button topbar__inbound" aria-label={inboundTitle(inboundCount)} title={inboundTitle(inboundCount)} onClick={onInbound}>
            <Icon name="inbound" />
            {inboundCount > 0 && (
              <span className="badge" aria-hidden="true">
                {inboundCount}
              </span>
            )}
          </button>
          <button type="button" className="icon-button" aria-label="Hand off context" title="Hand off context" onClick={onHandoff}>
            <Icon name="handoff" />
          </button>
          <span className="topbar__divider" aria-hidden="true" />
          <BackgroundStatus />
          <AccountMenu />
        </div>
      </div>
    </header>
  );
}
