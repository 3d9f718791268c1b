import { Link } from "react-router";
import { LEGAL_DOCUMENTS, LEGAL_NOTE, LEGAL_UPDATED, type LegalKind } from "./legalDocuments";
import { PublicTopRow } from "./PublicTopRow";
import "./public.css";

/** The terms of use or the privacy policy, drawn without the application frame. */
export function LegalPage({ kind }: { kind: LegalKind }) {
  const doc = LEGAL_DOCUMENTS[kind];
  return (
    <div className="public-page">
      <PublicTopRow>
        <Link to="/welcome">Back</Link>
      </PublicTopRow>
      <main className="legal">
        <p className="legal__date">Last updated {LEGAL_UPDATED}</p>
        <h1>{doc.title}</h1>
        <p className="legal__intro">{doc.intro}</p>
        {doc.sections.map((section) => (
          <section key={section.title}>
            <h2>{section.title}</h2>
            <p>{section.body}</p>
          </section>
        ))}
        <p className="legal__note">{LEGAL_NOTE}</p>
      </main>
    </div>
  );
}

export function TermsPage() {
  return <LegalPage kind="terms" />;
}

export function PrivacyPage() {
  return <LegalPage kind="privacy" />;
}
