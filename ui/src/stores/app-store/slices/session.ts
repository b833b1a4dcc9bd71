// Sign-in state: login, registration, sign-out, the start-up restore of a stored sign-in and
// the reaction to an expired one, and the session count that every sign-in and sign-out moves
// on, so that a reply asked for by an earlier session is dropped. The token itself is kept by
// AuthService.
import { tNow } from '@/i18n/use-i18n';
import { AuthService, type AuthReply, type ServiceUser } from '@/api/auth-service';
import { replyText } from '@/lib/reply-fields';
import { captureSession, type SessionCheck } from '@/lib/session-check';
import { StorageKeys, readText, removeKey } from '@/lib/storage';
import { GUEST_PROFILE, type PlanRecord, type TransactionRow, type UserProfile } from '@/types/account';
import type { SliceCreator } from '../types';
import type { ModalId } from './frame';

export interface SessionSlice {
  user: UserProfile;
  /** Moves on at every sign-in and sign-out. */
  sessionGeneration: number;
  /** Captures the current session before an await; the check tells afterwards whether a
   *  reply may still be written. */
  sessionCheck: () => SessionCheck;
  login: (email: string, password: string) => Promise<boolean>;
  register: (email: string, password: string) => Promise<boolean>;
  logout: () => void;
  restoreSession: () => Promise<void>;
  handleUnauthorized: () => void;
}

/** What sign-in and sign-out use of the frame and the account lists. */
type SessionReads = {
  activeModal: ModalId;
  plans: PlanRecord[];
  transactions: TransactionRow[];
  isLoadingPlans: boolean;
  isLoadingTransactions: boolean;
  setGatewayKey: (key: string) => void;
  loadUserSubscriptions: (email?: string, silent?: boolean) => Promise<void>;
  fetchTransactions: () => Promise<void>;
};

export function toBalance(value: unknown): number {
  const number = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(number) ? number : 0;
}

export function signedInProfile(user: ServiceUser, token: string): UserProfile {
  const email = replyText(user.email) ?? '';
  return {
    ...GUEST_PROFILE,
    id: replyText(user.id) ?? '',
    email,
    username: email.split('@')[0] ?? '',
    balance: toBalance(user.balance),
    token,
    isLoggedIn: true,
  };
}

export const createSessionSlice: SliceCreator<SessionSlice, SessionReads> = (set, get) => {
  const completeSignIn = async (reply: AuthReply): Promise<boolean> => {
    if (!reply.user || !reply.token) {
      // Signed in means a user record and a token: a reply missing either must not leave a
      // token behind, nor show a user whose requests the service would refuse.
      AuthService.logout();
      throw new Error(tNow('cockpit.pageMessages.signInIncomplete'));
    }
    const profile = signedInProfile(reply.user, reply.token);
    set((s) => ({ user: profile, activeModal: null, sessionGeneration: s.sessionGeneration + 1 }));
    await loadAccountData(profile.email);
    return true;
  };

  // The account lists after a sign-in or restore. Their own failures are reported where they
  // happen and never undo the sign-in.
  const loadAccountData = async (email: string) => {
    const loads = await Promise.allSettled([get().loadUserSubscriptions(email), get().fetchTransactions()]);
    for (const load of loads) {
      if (load.status === 'rejected') console.warn('加载账户数据失败', load.reason);
    }
  };

  // Loads still in flight belong to the session that ends here and will write nothing, so
  // their loading marks end here too. The local gateway forgets the account's key.
  const signOutLocally = () => {
    set((s) => ({
      user: { ...GUEST_PROFILE },
      plans: [],
      transactions: [],
      isLoadingPlans: false,
      isLoadingTransactions: false,
      sessionGeneration: s.sessionGeneration + 1,
    }));
    get().setGatewayKey('');
  };

  return {
    user: { ...GUEST_PROFILE },
    sessionGeneration: 0,
    sessionCheck: () => captureSession(() => get().sessionGeneration),

    login: async (email, password) => completeSignIn(await AuthService.login(email, password)),

    register: async (email, password) => completeSignIn(await AuthService.register(email, password)),

    logout: () => {
      AuthService.logout();
      removeKey(StorageKeys.clientSyncFingerprints);
      signOutLocally();
    },

    restoreSession: async () => {
      if (!AuthService.isAuthenticated()) return;
      const current = get().sessionCheck();
      let profile: UserProfile;
      try {
        const user = await AuthService.getCurrentUser();
        if (!current()) return;
        if (!user || typeof user !== 'object') throw new Error('empty user record');
        profile = signedInProfile(user, readText(StorageKeys.token) ?? '');
      } catch (error) {
        // A sign-in or sign-out made while the record was on its way has decided already.
        if (!current()) return;
        // Only the user record decides whether the stored sign-in still holds.
        console.warn('会话恢复失败或已失效', error);
        AuthService.logout();
        signOutLocally();
        return;
      }
      set({ user: profile });
      await loadAccountData(profile.email);
    },

    handleUnauthorized: () => {
      signOutLocally();
      set({ activeModal: 'auth' });
    },
  };
};
