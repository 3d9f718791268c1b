import type { ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import { Icon } from "../Icon";

/**
 * The bar above the deeper narrow screens: "Back" goes one step back in history, or home when
 * the screen was opened directly and there is no step inside the interface to go back to.
 */
export function BackHeader({ title, extra }: { title: string; extra?: ReactNode }) {
  const navigate = useNavigate();
  const location = useLocation();
  const goBack = () => {
    if (location.key === "default") navigate("/", { replace: true });
    else navigate(-1);
  };
  return (
    <header className="back-header">
      <button type="button" className="icon-button" aria-label="Back" onClick={goBack}>
        <Icon name="chev" className="back-header__chevron" />
      </button>
      <h1 className="back-header__title">{title}</h1>
      <span className="back-header__spacer" />
      {extra}
    </header>
  );
}
