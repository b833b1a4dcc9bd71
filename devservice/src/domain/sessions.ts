// Sign-in sessions: issuing a bearer token for an account and recognising it later. Only the
// token's SHA-256 is stored, so a copied state file holds no usable token.
import type { SessionRecord, State, UserRecord } from "../store/state.ts";
import { newToken, sha256 } from "./ids.ts";

export interface SignedIn {
  user: UserRecord;
  session: SessionRecord;
}

export function issueSession(state: State, userId: string, now: number, ttlMs: number): string {
  state.sessions = state.sessions.filter((session) => session.expires_at > now);
  const token = newToken();
  state.sessions.push({ token_sha256: sha256(token), user_id: userId, created_at: now, expires_at: now + ttlMs, last_seen_at: now });
  return token;
}

export function findSession(state: State, token: string, now: number): SignedIn | undefined {
  if (token.length === 0 || token.length > 512) return undefined;
  const digest = sha256(token);
  const session = state.sessions.find((candidate) => candidate.token_sha256 === digest);
  if (!session || session.expires_at <= now) return undefined;
  const user = state.users.find((candidate) => candidate.id === session.user_id);
  return user ? { user, session } : undefined;
}

// "Authorization: Bearer <token>", case-insensitive scheme; anything else carries no token.
export function bearerToken(header: string | undefined): string | undefined {
  if (!header) return undefined;
  const match = /^Bearer\s+(\S+)\s*$/i.exec(header);
  return match?.[1];
}
