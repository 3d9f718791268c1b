// The two legal documents, fixed in the build.

export type LegalKind = "terms" | "privacy";

export interface LegalDocument {
  title: string;
  intro: string;
  sections: Array<{ title: string; body: string }>;
}

export const LEGAL_UPDATED = "June 24, 2026";

export const LEGAL_NOTE =
  "This is an operational policy document for the Halcyr dev rollout. It is not a substitute for review by counsel before public production launch.";

export const LEGAL_DOCUMENTS: Record<LegalKind, LegalDocument> = {
  terms: {
    title: "Terms of Use",
    intro: "These terms describe how this Halcyr workspace may be used during development and rollout.",
    sections: [
      {
        title: "Use of Halcyr",
        body: "Halcyr is an orchestration workspace for planning, routing, executing, and reviewing software and infrastructure work. You are responsible for the prompts, repositories, credentials, data sources, and deployment targets you connect to the system.",
      },
      {
        title: "Development Environment",
        body: "This dev environment is intended for evaluation, smoke testing, and internal rollout work. It may use development identity flows, echo model providers, diagnostic logging, and non-production service settings. Do not treat the dev environment as a production system or a durable archive.",
      },
      {
        title: "Accounts and Access",
        body: "You must use your own account and keep access tokens, API keys, SSH keys, object-storage credentials, and provider credentials confidential. Do not share secrets in chat, issue descriptions, screenshots, or plaintext configuration.",
      },
      {
        title: "Connected Services",
        body: "Halcyr may interact with GitLab, Kubernetes, ArgoCD, Postgres, Kafka/Redpanda, object storage, SMTP, model providers, and other integrations you configure. You confirm that you have the right to connect those services and authorize Halcyr to perform the actions you request.",
      },
      {
        title: "Outputs and Review",
        body: "Halcyr can generate plans, code, configuration, and operational actions. You remain responsible for reviewing outputs before relying on them, especially for deployments, infrastructure changes, security settings, legal text, financial decisions, or user-facing releases.",
      },
      {
        title: "Availability",
        body: "The dev environment is provided as-is. Services may be restarted, rebuilt, cleaned, or reconfigured during rollout. Data in dev may be deleted as part of clean-room deployment or test cleanup.",
      },
      {
        title: "Prohibited Use",
        body: "Do not use Halcyr to access systems without authorization, exfiltrate secrets, bypass security controls, deploy malicious code, violate third-party terms, or process regulated production data unless the environment has been approved for that purpose.",
      },
    ],
  },
  privacy: {
    title: "Privacy Policy",
    intro: "This policy describes what the Halcyr dev workspace processes and how that data should be handled.",
    sections: [
      {
        title: "Data We Process",
        body: "Halcyr processes workspace identifiers, account identifiers, prompts, task descriptions, run metadata, execution traces, artifacts, logs, integration status, and configuration needed to operate the workspace.",
      },
      {
        title: "Secrets and Credentials",
        body: "Secrets should be stored only in approved secret stores or Kubernetes Secrets, not in UI text fields unless the field is explicitly designed for one-time secret submission. Provider keys and object-storage credentials are used to operate the requested integration and should never be exposed in screenshots or logs.",
      },
      {
        title: "Artifacts",
        body: "Run artifacts may be written to the configured S3-compatible object storage. In this dev environment, the target object storage is Hetzner Object Storage when configured by the cluster secret. Artifacts may include generated reports, execution outputs, and related metadata.",
      },
      {
        title: "Logs and Diagnostics",
        body: "The dev stack records service logs, HTTP status codes, run identifiers, timing, and operational errors for debugging. Logs should be treated as internal engineering data and may be rotated or deleted during rollout.",
      },
      {
        title: "Model Providers",
        body: "When real model providers are enabled, prompts and context sent to those providers are processed under the provider configuration and its applicable terms. The current dev smoke path may use an echo provider that avoids sending prompts to external model APIs.",
      },
      {
        title: "Retention",
        body: "Development data is retained only as long as needed for testing and rollout. The team may delete dev namespaces, databases, queues, object-storage artifacts, and logs during cleanup or redeployment.",
      },
      {
        title: "Contact",
        body: "For access, deletion, security, or configuration questions, contact the Halcyr platform owner or the infrastructure owner responsible for the dev namespace.",
      },
    ],
  },
};
