// Checks of the sign-in dialog, in the order the user meets them; the first failing one names
// the message key shown in the dialog's error box.
import type { TranslationKey } from '@/i18n/translate';

export type AuthMode = 'login' | 'register';

export interface AuthFormValues {
  mode: AuthMode;
  email: string;
  password: string;
  agreed: boolean;
}

export const MIN_PASSWORD_LENGTH = 6;

export function validateAuthForm({ mode, email, password, agreed }: AuthFormValues): TranslationKey | null {
  if (!email.trim()) return 'cockpit.authModal.emailRequired';
  if (!password) return 'cockpit.authModal.pwdRequired';
  if (mode === 'register' && password.length < MIN_PASSWORD_LENGTH) return 'cockpit.authModal.pwdMinLength';
  if (mode === 'register' && !agreed) return 'cockpit.authModal.agreeRequired';
  return null;
}
