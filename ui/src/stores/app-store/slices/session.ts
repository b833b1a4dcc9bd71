// Sign-in state: login, registration, sign-out, the start-up restore of a stored sign-in and
// the reaction to an expired one. The token itself is kept by AuthService.
import { AuthService, type AuthReply, type ServiceUser } from '@/api/auth-service';
import { StorageKeys, readText, removeKey } from '@/lib/storage';
import { GUEST_PROFILE, type UserProfile } from '@/types/account';
import type { SliceCreator } from '../types';

export interface SessionSlice {
  user: UserProfile;
  login: (email: string, password: string) => Promise<boolean>;
  register: (email: string, password: string) => Promise<boolean>;
  logout: () => void;
  restoreSession: () => Promise<void>;
  handleUnauthorized: () => void;
}

export function toBalance(value: unknown): number {
  const number = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(number) ? number : 0;
}

export function signedInProfile(user: ServiceUser, token: string): UserProfile {
  const email = String(user.email ?? '');
  return {
    ...GUEST_PROFILE,
    id: String(user.id ?? ''),
    email,
    username: email.split('@')[0] ?? '',
    balance: toBalance(user.balance),
    token,
    isLoggedIn: true,
  };
}

export const createSessionSlice: SliceCreator<SessionSlice> = (set, get) => {
  const completeSignIn = async (reply: AuthReply): Promise<boolean> => {
    if (!reply.user) {
      // A sign-in without a user record must not leave a token behind that the page
      // would treat as signed in.
      AuthService.logout();
      throw new Error('服务返回的登录信息不完整，请稍后重试');
    }
    const profile = signedInProfile(reply.user, reply.token ?? '');
    set({ user: profile, activeModal: null });
    await Promise.all([get().loadUserSubscriptions(profile.email), get().fetchTransactions()]);
    return true;
  };

  const signOutLocally = () => set({ user: { ...GUEST_PROFILE }, plans: [], transactions: [] });

  return {
    user: { ...GUEST_PROFILE },

    login: async (email, password) => completeSignIn(await AuthService.login(email, password)),

    register: async (email, password) => completeSignIn(await AuthService.register(email, password)),

    logout: () => {
      AuthService.logout();
      removeKey(StorageKeys.clientSyncFingerprints);
      signOutLocally();
    },

    restoreSession: async () => {
      if (!AuthService.isAuthenticated()) return;
      try {
        const user = await AuthService.getCurrentUser();
        if (!user || typeof user !== 'object') throw new Error('empty user record');
        const profile = signedInProfile(user, readText(StorageKeys.token) ?? '');
        set({ user: profile });
        await Promise.all([get().loadUserSubscriptions(profile.email), get().fetchTransactions()]);
      } catch (error) {
        console.warn('会话恢复失败或已失效', error);
        AuthService.logout();
        set({ user: { ...GUEST_PROFILE }, transactions: [] });
      }
    },

    handleUnauthorized: () => {
      signOutLocally();
      set({ activeModal: 'auth' });
    },
  };
};
