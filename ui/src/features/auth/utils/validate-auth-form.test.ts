// The sign-in dialog's checks and their order.
import { describe, expect, it } from 'vitest';
import { validateAuthForm, type AuthFormValues } from './validate-auth-form';

const base: AuthFormValues = { mode: 'register', email: 'a@b.c', password: '123456', agreed: true };

describe('validateAuthForm', () => {
  it.each<[Partial<AuthFormValues>, string | null]>([
    [{}, null],
    [{ email: '   ', password: '' }, 'cockpit.authModal.emailRequired'],
    [{ password: '' , agreed: false }, 'cockpit.authModal.pwdRequired'],
    [{ password: '12345', agreed: false }, 'cockpit.authModal.pwdMinLength'],
    [{ agreed: false }, 'cockpit.authModal.agreeRequired'],
    [{ mode: 'login', password: '12345', agreed: false }, null],
    [{ mode: 'login', password: ' ' }, null],
  ])('%j gives %s', (change, expected) => {
    expect(validateAuthForm({ ...base, ...change })).toBe(expected);
  });
});
