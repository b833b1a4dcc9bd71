// AuthService: sign-in, registration and the current user record. The token lives in local
// storage; the page counts as signed in exactly while one is stored.
import { apiRequest, jsonBody } from '@/lib/api-client';
import { StorageKeys, readText, removeKey, writeText } from '@/lib/storage';

export interface ServiceUser {
  id: string | number;
  email: string;
  balance?: number | string;
}

export interface AuthReply {
  token?: string;
  user?: ServiceUser;
}

export class AuthService {
  static async register(email: string, password: string): Promise<AuthReply> {
    return AuthService.authenticate('/api/v1/auth/register', email, password);
  }

  static async login(email: string, password: string): Promise<AuthReply> {
    return AuthService.authenticate('/api/v1/auth/login', email, password);
  }

  static async getCurrentUser(): Promise<ServiceUser> {
    return apiRequest<ServiceUser>('/api/v1/user/me');
  }

  static logout(): void {
    removeKey(StorageKeys.token);
  }

  static isAuthenticated(): boolean {
    return Boolean(readText(StorageKeys.token));
  }

  private static async authenticate(path: string, email: string, password: string): Promise<AuthReply> {
    const reply = await apiRequest<AuthReply | undefined>(path, {
      method: 'POST',
      body: jsonBody({ email: email.trim(), password }),
    });
    if (reply && typeof reply.token === 'string' && reply.token) writeText(StorageKeys.token, reply.token);
    return reply ?? {};
  }
}
