/** The message of a failure as the service or the wire worded it, else the given words. */
export const failureText = (error: unknown, otherwise: string): string => (error instanceof Error && error.message !== "" ? error.message : otherwise);
