import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";

// Waits are guards against a hang, not measures of speed: on a busy two-core machine a screen
// can take more than the library's default second to settle.
configure({ asyncUtilTimeout: 5000 });
