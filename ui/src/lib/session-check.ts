// Replies belong to the session that asked for them. The store counts sessions (every sign-in
// and sign-out starts a new one); work that awaits a reply captures the count first and, once
// the reply is in, writes nothing when another session has started meanwhile. Without this a
// slow reply of a signed-out account would bring its plans and key back.

/** Tells, after an await, whether the session the work started in is still the current one. */
export type SessionCheck = () => boolean;

/** Captures the session now; `readGeneration` gives the current session count. */
export function captureSession(readGeneration: () => number): SessionCheck {
  const startedIn = readGeneration();
  return () => readGeneration() === startedIn;
}

/** A check that always holds: for work with no session to follow. */
export const ANY_SESSION: SessionCheck = () => true;
